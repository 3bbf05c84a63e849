// Movement replicators used as a game uses them, over in-process sockets
// with the library's lag and loss simulation and the library clock stepped
// by the test: clients that join while objects move, and an owner that
// gives input for a while and then none.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "WireSupport.h"
#include "vornet/src/vornet_replicator_movement_private.h"
#include "vornet/vornet_replicator_movement.h"
#include "vornet/vornet_replicator_numeric.h"

namespace {

using namespace wire_test;

constexpr unsigned char kBits = 16;
constexpr unsigned char kRules = VNET_RULE_AUTHORITY_TO_PROXY | VNET_RULE_OWNER_TO_AUTHORITY;
constexpr uint32_t kStepMs = 5;

struct Listener : VNet_MoveUpdateListener<float> {
    void onInputReceived(VNet_BitStream* stream, bool hasInput, unsigned int time, unsigned int) override
    {
        ++handed;
        if (hasInput) inputs.insert(stream->getInt(32));
        times.insert(time);
    }
    void onLocalInput(VNet_BitStream*) override {}
    void onCorrection(float* position, float*, float*, bool, unsigned int) override
    {
        ++corrections;
        corrected = {position[0], position[1]};
        if (onCorrected) onCorrected();
    }
    void onUpdateReceived(VNet_BitStream*, float* position, float*, float*, unsigned int) override
    {
        ++updates;
        received = {position[0], position[1]};
    }

    // Entries handed over, inputs (their values) and input times heard.
    int handed = 0;
    std::set<uint32_t> inputs;
    std::set<unsigned> times;
    int corrections = 0;
    int updates = 0;
    std::array<float, 2> received{};
    std::array<float, 2> corrected{};
    std::function<void()> onCorrected;
};

struct Mover {
    // withNumber: a 32-bit number beside the motion, as a game's object
    // carries its health or its score.
    explicit Mover(bool withNumber = false)
    {
        movement = new VNet_Replicate_Movement<float, 2>(kBits, 0x01, kRules, 0, -1, -1);
        movement->setUpdateListener(&listener);
        node.beginReplicationSetup(withNumber ? 2 : 1);
        node.addReplicator(movement, true);
        if (withNumber)
            node.addReplicator(new VNet_Replicate_Numeric<int*, 1>(&number, 32, 0x01, VNET_RULE_AUTHORITY_TO_PROXY,
                                                                  0, -1, -1),
                               true);
        node.endReplicationSetup();
    }
    float threshold() const
    {
        return static_cast<VNet_RSetupMovement<float>*>(movement->getSetup())->getConstantErrorThreshold();
    }
    // Entries held for replay, each with the value of its input.
    std::vector<std::pair<unsigned, uint32_t>> history()
    {
        std::vector<std::pair<unsigned, uint32_t>> entries;
        void* iterator = nullptr;
        unsigned time = 0;
        while (VNet_BitStream* input = movement->getNextInputHistoryEntry(&time, &iterator))
            entries.emplace_back(time, input->getBitCount() ? input->getInt(32) : 0u);
        return entries;
    }

    int number = 7;
    VNet_Node node;
    Listener listener;
    VNet_Replicate_Movement<float, 2>* movement;
};

using Control = ObjectControl<Mover>;

struct LinkCase {
    const char* name;
    uint32_t lagMs;
    float loss;
};

void PrintTo(const LinkCase& link, std::ostream* out)
{
    *out << link.name;
}

// A server holding the objects with authority and clients that connect to
// it on ports of their own, every one stepped with the same clock.
class Session : public LibraryFixture {
protected:
    static constexpr unsigned short kServerPort = 2;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        // The same simulated losses in every run.
        Vornet_Private::seedLossSimulation(20261210);
        server = std::make_unique<Control>();
        ASSERT_TRUE(server->VNet_initSockets(false, 0, kServerPort, 0));
    }
    void TearDown() override
    {
        objects.clear();
        clients.clear();
        server.reset();
        library.Clear();
        Vornet_Private::seedLossSimulation(0);
        EXPECT_FALSE(LogLines::contains("Assertion")) << LogLines::all();
    }

    void impair(Control& control, const LinkCase& link)
    {
        control.VNet_simulateLag(0, link.lagMs);
        control.VNet_simulateLoss(0, link.loss);
    }

    Mover& addObject(bool withNumber = false)
    {
        objects.push_back(std::make_unique<Mover>(withNumber));
        EXPECT_TRUE(objects.back()->node.registerNodeDynamic(server->objectClass, server.get()));
        return *objects.back();
    }

    // A new client on a port of its own, in the objects' level.
    Control& join(const LinkCase& link)
    {
        clients.push_back(std::make_unique<Control>());
        Control& client = *clients.back();
        EXPECT_TRUE(client.VNet_initSockets(false, 0, static_cast<unsigned short>(10 + clients.size()), 0));
        impair(client, link);
        const int established = server->count("established");
        const unsigned id = client.VNet_Connect(transport_test::localPort(kServerPort), nullptr);
        EXPECT_TRUE(runUntil([&] { return client.find("result") && server->count("established") > established; }));
        EXPECT_TRUE(client.VNet_requestVornMode(id, 1));
        EXPECT_TRUE(runUntil([&] { return client.find("levelResult") != nullptr; }));
        return client;
    }

    Mover* proxyOf(Control& client, const Mover& object)
    {
        auto it = client.proxies.find(object.node.getNetworkID());
        return it == client.proxies.end() ? nullptr : it->second.get();
    }

    void step()
    {
        for (auto& client : clients) client->step();
        server->step();
        clock.advance(kStepMs);
        for (auto& client : clients) client->VNet_processReplicators(kStepMs);
        server->VNet_processReplicators(kStepMs);
        elapsed += kStepMs;
        if (afterStep) afterStep();
    }

    template <typename Condition>
    bool runUntil(Condition done, int limit = 4000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }

    TestClock clock;
    std::unique_ptr<Control> server;
    std::vector<std::unique_ptr<Control>> clients;
    std::vector<std::unique_ptr<Mover>> objects;
    // Milliseconds handed to the replicator steps so far.
    uint32_t elapsed = 0;
    // What a test looks at after every step.
    std::function<void()> afterStep;
};

// ---------------------------------------------------------------------------
// Joining while objects move

struct JoinCase {
    const char* name;
    uint32_t joinAfterMs;
    uint32_t lagMs;
    // Each object carries a number beside its motion.
    bool numbers = false;
};

void PrintTo(const JoinCase& join, std::ostream* out)
{
    *out << join.name;
}

// Twenty objects given their velocity once, at the start; a first client
// then a second one some seconds later.
class LateJoiner : public Session, public testing::WithParamInterface<JoinCase> {
protected:
    static constexpr int kObjects = 20;
    static constexpr float kSpeed = 0.05f;
    static constexpr uint32_t kInterpolationMs = 100;
    // The steps between an update's sending, its reading and the look.
    static constexpr uint32_t kSlackMs = 4 * kStepMs;

    // An update may wait for room in the first packets of a connection,
    // where every object is announced at once; no longer than this.
    static constexpr uint32_t kLongestWaitMs = 1000;

    // Per client and object: when its proxy was created; how old its last
    // update was when it arrived, and how long the proxy's clock held still
    // then. The proxy shows the object that much later than the authority.
    struct Seen {
        uint32_t createdAt;
        int updates = 0;
        uint32_t age = 0;
        uint32_t hold = 0;
    };

    void startObjects(int count = kObjects, bool withNumber = false)
    {
        givenAt = elapsed;
        for (int i = 0; i < count; ++i) {
            Mover& object = addObject(withNumber);
            const float angle = 0.3f * float(i);
            start.push_back({10.0f * float(i), -5.0f * float(i)});
            velocity.push_back({kSpeed * std::cos(angle), kSpeed * std::sin(angle)});
            object.movement->updateState(start.back().data(), velocity.back().data(), nullptr, false);
        }
    }

    // Every proxy there is, against where its object is now; the error
    // beyond the allowance, or 0.
    void look()
    {
        for (size_t c = 0; c < clients.size(); ++c) {
            const Event* result = clients[c]->find("result");
            if (!result) continue;
            const unsigned packets = clients[c]->VNet_getConnectionStats(result->id).packetsReceivedLastSecond;
            for (size_t i = 0; i < objects.size(); ++i) {
                Mover* proxy = proxyOf(*clients[c], *objects[i]);
                if (proxy) look(c, i, *proxy, packets);
            }
        }
    }

    void look(size_t client, size_t object, Mover& proxy, unsigned packets)
    {
        Seen& proxySeen = seen.emplace(std::make_pair(client, object), Seen{elapsed}).first->second;
        if (proxy.listener.updates != proxySeen.updates) {
            proxySeen.updates = proxy.listener.updates;
            proxySeen.age = elapsed - movedTo(object, proxy.listener.received);
            proxySeen.hold = Vornet_Private::clockHold(packets, kInterpolationMs).hold;
            if (proxySeen.age > GetParam().lagMs + kLongestWaitMs && failures++ == 0)
                ADD_FAILURE() << "client " << client << ", object " << object << ": an update " << proxySeen.age
                              << " ms old";
        }
        if (elapsed - proxySeen.createdAt < 2000) return;
        const float late = float(proxySeen.age + proxySeen.hold + kSlackMs);
        const float t = float(elapsed - givenAt);
        float shown[2];
        proxy.movement->getExtrapolatedPosition(0, shown);
        const float error =
            std::hypot(shown[0] - (start[object][0] + velocity[object][0] * t),
                       shown[1] - (start[object][1] + velocity[object][1] * t));
        const float allowed = objects[object]->threshold() + kSpeed * late;
        if (error <= allowed || failures++ > 0) return;
        ADD_FAILURE() << "client " << client << ", object " << object << ": " << error << " away, " << allowed
                      << " allowed, " << elapsed - proxySeen.createdAt << " ms after its creation, clock hold "
                      << proxySeen.hold << " ms";
    }

    // When an object was where a proxy was told it is.
    uint32_t movedTo(size_t object, const std::array<float, 2>& position) const
    {
        const float along = (position[0] - start[object][0]) * velocity[object][0] +
                            (position[1] - start[object][1]) * velocity[object][1];
        return givenAt + uint32_t(std::lround(along / (kSpeed * kSpeed)));
    }

    uint32_t givenAt = 0;
    // Where each object was when it was given its velocity, and that.
    std::vector<std::array<float, 2>> start, velocity;
    std::map<std::pair<size_t, size_t>, Seen> seen;
    int failures = 0;
};

// Each proxy shows its object where the authority has it, give or take
// what the object moves in the update's age and the proxy's clock hold,
// from at most 2 s after it was created on; an update is as old as the lag
// and the wait for room. One update each is enough: nothing changes.
TEST_P(LateJoiner, ProxiesShowWhereTheObjectsAre)
{
    const LinkCase link{"", GetParam().lagMs, 0.0f};
    impair(*server, link);
    startObjects();
    afterStep = [this] { look(); };
    join(link);
    while (elapsed - givenAt < GetParam().joinAfterMs) step();
    join(link);
    for (uint32_t ms = 0; ms < 4000; ms += kStepMs) step();
    afterStep = nullptr;
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(seen.size(), clients.size() * kObjects);
    for (auto& client : clients) {
        for (auto& object : objects) EXPECT_LE(proxyOf(*client, *object)->listener.updates, 2);
    }
}

// A client that joins later over a slow link: from 3 s after it asked to
// connect, it shows every object within the threshold plus what the object
// moves in the lag and one send interval (and the steps of the look). The
// update that shows it may have waited for room: made as it is written, it
// carries where the object is then, and the authority reckons from then.
// Until the first trips are measured, a sequence number comes round only
// after four of the longest, so the start's exchanges and announcements
// have the window's eight numbers for about two seconds at 300 ms each
// way: three packets of announcements after the level's answer. The
// checking build's tags make an announcement and its update two to three
// times as large; those three packets carry a third of the objects.
class LateJoinerShown : public LateJoiner {};

TEST_P(LateJoinerShown, AJoinerShowsEveryObjectWithinTheLagSoon)
{
    constexpr uint32_t kShownWithinMs = 3000;
    constexpr uint32_t kWatchMs = 1000;
    // The connection's default pace: 15 packets a second.
    constexpr uint32_t kSendIntervalMs = 1000 / 15;
    const LinkCase link{"", GetParam().lagMs, 0.0f};
    impair(*server, link);
    startObjects(objectsOnThisBuild(kObjects), GetParam().numbers);
    while (elapsed - givenAt < GetParam().joinAfterMs) step();
    const uint32_t joinedAt = elapsed;
    clients.push_back(std::make_unique<Control>());
    Control& client = *clients.back();
    client.makeProxy = [numbers = GetParam().numbers] { return std::make_unique<Mover>(numbers); };
    ASSERT_TRUE(client.VNet_initSockets(false, 0, 11, 0));
    impair(client, link);
    const unsigned id = client.VNet_Connect(transport_test::localPort(kServerPort), nullptr);
    bool asked = false;
    for (; elapsed - joinedAt < kShownWithinMs; step()) {
        if (asked || !client.find("result")) continue;
        asked = true;
        EXPECT_TRUE(client.VNet_requestVornMode(id, 1));
    }
    const float allowed =
        objects[0]->threshold() + kSpeed * float(GetParam().lagMs + kSendIntervalMs + kSlackMs);
    float worst = 0;
    int missing = 0;
    for (; elapsed - joinedAt < kShownWithinMs + kWatchMs; step()) {
        const float t = float(elapsed - givenAt);
        for (size_t i = 0; i < objects.size(); ++i) {
            Mover* proxy = proxyOf(client, *objects[i]);
            if (!proxy) {
                ++missing;
                continue;
            }
            float shown[2];
            proxy->movement->getExtrapolatedPosition(0, shown);
            worst = std::max(worst, std::hypot(shown[0] - (start[i][0] + velocity[i][0] * t),
                                               shown[1] - (start[i][1] + velocity[i][1] * t)));
        }
    }
    EXPECT_EQ(missing, 0) << "looks at objects without a proxy";
    EXPECT_LE(worst, allowed) << "the farthest a proxy was from its object";
    std::printf("%s: %zu proxies, the farthest %.1f from its object, %.1f allowed\n", GetParam().name,
                client.proxies.size(), double(worst), double(allowed));
}

const auto kJoins = testing::Values(JoinCase{"after3s", 3000, 0}, JoinCase{"after3sLag300", 3000, 300},
                                    JoinCase{"after20s", 20000, 0}, JoinCase{"after20sLag300", 20000, 300});
const auto kJoinName = [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Joins, LateJoiner, kJoins, kJoinName);
INSTANTIATE_TEST_SUITE_P(Joins, LateJoinerShown, kJoins, kJoinName);
INSTANTIATE_TEST_SUITE_P(OtherLags, LateJoinerShown,
                         testing::Values(JoinCase{"after3sLag100", 3000, 100}, JoinCase{"after20sLag200", 20000, 200}),
                         kJoinName);
// The first update of a number and of the motion go with the announcement,
// or the announcement waits with them.
INSTANTIATE_TEST_SUITE_P(NumbersBeside, LateJoinerShown,
                         testing::Values(JoinCase{"after3sLag300", 3000, 300, true},
                                         JoinCase{"after20sLag300", 20000, 300, true}),
                         kJoinName);

// ---------------------------------------------------------------------------
// An owner that stops giving input

class IdleOwner : public Session, public testing::WithParamInterface<LinkCase> {
protected:
    // The client's owner object of a new object of the server's.
    Mover& ownerOf(Mover& authority)
    {
        Control& client = join(GetParam());
        EXPECT_TRUE(runUntil([&] { return proxyOf(client, authority) != nullptr; }));
        authority.node.setOwner(server->find("established")->id, true);
        Mover& owner = *proxyOf(client, authority);
        EXPECT_TRUE(runUntil([&] { return owner.node.getRole() == eVNet_RoleOwner; }));
        return owner;
    }
};

// The owner gives input every 16 to 33 ms for 5 s, each with a value of its
// own, and reports positions ever further from where the authority holds
// the object, so that it is corrected; then it gives none for 20 s. Every
// input it sends reaches the authority; the history, which a replay walks in time
// order, stays short while the owner is idle and ends with the last input
// alone; the authority is handed no more than an idle report every quarter
// of a second.
TEST_P(IdleOwner, HistoryStaysShortAndTheAuthorityHearsLittle)
{
    impair(*server, GetParam());
    Mover& authority = addObject();
    const float held[2] = {0, 0};
    authority.movement->updateState(const_cast<float*>(held), nullptr, nullptr, false);
    Mover& owner = ownerOf(authority);
    ASSERT_EQ(owner.node.getRole(), eVNet_RoleOwner);
    bool replayInOrder = true;
    owner.listener.onCorrected = [&] {
        const auto entries = owner.history();
        for (size_t i = 1; i < entries.size(); ++i) replayInOrder &= entries[i - 1].first <= entries[i].first;
    };

    std::mt19937 random(5);
    std::uniform_int_distribution<uint32_t> gap(16, 33);
    // Every input the owner's history ever held: the inputs given between
    // two of its packets go as one, the newest.
    std::set<uint32_t> given;
    uint32_t value = 0;
    float position[2] = {0, 0};
    const uint32_t movingUntil = elapsed + 5000;
    for (uint32_t next = elapsed; elapsed < movingUntil;) {
        if (elapsed >= next) {
            next = elapsed + gap(random);
            position[0] += 1.0f;
            owner.movement->updateInput(position, valueStream(++value));
        }
        step();
        for (const auto& entry : owner.history()) given.insert(entry.second);
    }
    ASSERT_GT(given.size(), 3u);
    if (GetParam().loss == 0.0f) {
        EXPECT_GT(owner.listener.corrections, 0);
    }

    size_t longest = 0;
    int handedAfterFiveSeconds = 0;
    const uint32_t idleFrom = elapsed;
    while (elapsed - idleFrom < 20000) {
        step();
        const auto held = owner.history();
        longest = std::max(longest, held.size());
        for (const auto& entry : held) given.insert(entry.second);
        if (elapsed - idleFrom == 5000) handedAfterFiveSeconds = authority.listener.handed;
    }
    EXPECT_LT(longest, 64u);
    // Beside the last input, only idle reports not yet acknowledged, which
    // a replay hands out as that same input at its time.
    const auto entries = owner.history();
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.first, entries[0].first);
        EXPECT_EQ(entry.second, value);
    }
    // Each idle report hands over its one entry; 15 s hold 60 quarters.
    EXPECT_LE(authority.listener.handed - handedAfterFiveSeconds, 60);
    for (uint32_t input : given) EXPECT_EQ(authority.listener.inputs.count(input), 1u) << input;
    EXPECT_TRUE(replayInOrder);
}

// An authority that moves the object of an idle owner with force: the owner
// is corrected all the same, also where the forced correction is lost.
TEST_P(IdleOwner, AForcedMoveReachesTheIdleOwner)
{
    impair(*server, GetParam());
    Mover& authority = addObject();
    float position[2] = {0, 0};
    authority.movement->updateState(position, nullptr, nullptr, false);
    Mover& owner = ownerOf(authority);
    ASSERT_EQ(owner.node.getRole(), eVNet_RoleOwner);
    for (uint32_t value = 1; value <= 20; ++value) {
        owner.movement->updateInput(position, valueStream(value));
        for (int i = 0; i < 4; ++i) step();
    }
    ASSERT_TRUE(runUntil([&] { return owner.history().size() <= 2; }));
    for (int i = 0; i < 1000; ++i) step();

    float teleported[2] = {500, 500};
    authority.movement->updateState(teleported, nullptr, nullptr, true);
    const std::array<float, 2> expected{500, 500};
    EXPECT_TRUE(runUntil([&] { return owner.listener.corrected == expected; }));
}

INSTANTIATE_TEST_SUITE_P(Links, IdleOwner,
                         testing::Values(LinkCase{"clean", 0, 0.0f}, LinkCase{"lag150", 150, 0.0f},
                                         LinkCase{"loss10Lag100", 100, 0.1f}, LinkCase{"loss30", 0, 0.3f},
                                         LinkCase{"loss30Lag300", 300, 0.3f}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
