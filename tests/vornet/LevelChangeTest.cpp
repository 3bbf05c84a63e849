// Level changes as a game makes them, under loss and lag: a server whose
// objects sit on levels 1 to 3 and come and go every 100 ms, and clients
// that keep asking for another level. Once the requests stop and the link
// settles, each client must hold exactly the objects of the level it last
// asked for, with their current values, and the last level result it was
// given must name that level with result 0. The results a client is given
// must be changes its server made, in the order it made them.
//
// Over in-process sockets with the library's loss and lag simulation and
// the library clock stepped by the test. The seeds are printed; to repeat
// a run: QUILLOW_LEVELS_SEED=<seed> QUILLOW_LEVELS_RUNS=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "NodeSupport.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_control_private.h"
#include "vornet/src/vornet_node_private.h"

namespace {

using namespace node_test;

constexpr uint32_t kStepMs = 10;
constexpr uint32_t kRoundMs = 100;
constexpr int kReplacedPerRound = 3;
constexpr int kChangedPerRound = 4;
constexpr uint32_t kAskingMs = 12000;
constexpr uint32_t kShortestAskMs = 300;
constexpr uint32_t kLongestAskMs = 1800;
// Within this much of the rest every client is right: however long a run
// of losses fills a window, the packets behind its oldest go again at the
// same pace as it, and the last request and its result are not held back
// for a time-out per packet ahead of them. A run ends as soon as all are
// right, mostly within 15 s.
constexpr uint32_t kRestMs = 25000;
// Every client holds the nodes of the level the server has it at within
// this much of the rest or of the server's change to that level: each node
// has its share of the link however many others wait for room, and none is
// starved for as long as an announcement takes to settle.
constexpr uint32_t kNodesSettleMs = 25000;
constexpr uint8_t kLevels = 3;

struct PathCase {
    const char* name;
    int clients;
    float loss;
    uint32_t lagMs;
    int runs;
    // What each client asks for; 0 keeps the default.
    unsigned short bytesPerPacket = 0;
};

void PrintTo(const PathCase& path, std::ostream* out)
{
    *out << path.name;
}

uint64_t fromEnvironment(const char* name, uint64_t fallback)
{
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

// The server: tells its connections apart by the number each client sends
// with its request, and keeps the level results of each, as it gives them.
class LevelServer : public NodeControl {
public:
    std::map<unsigned, unsigned> connectionOf;
    std::map<unsigned, std::vector<unsigned>> results;

    bool onConnectionRequest(unsigned int id, VNet_BitStream* request, VNet_BitStream*) override
    {
        if (request && request->getBitCount() >= 32) connectionOf[request->getInt(32)] = id;
        return true;
    }
    void onVornLevelResult(unsigned int id, unsigned char result, unsigned char level, VNet_BitStream*) override
    {
        results[id].push_back(result * 1000u + level);
    }
};

struct Placed {
    std::unique_ptr<Thing> thing;
    uint8_t level = 0;
};

struct Client {
    std::unique_ptr<NodeControl> control;
    unsigned id = 0;
    uint8_t asked = 0;
    uint32_t nextAsk = 0;
};

class LevelChanges : public LibraryFixture, public ::testing::WithParamInterface<PathCase> {
protected:
    void TearDown() override
    {
        finish();
        library.Clear();
    }

    void finish()
    {
        objects.clear();
        clients.clear();
        server.reset();
        Vornet_Private::seedLossSimulation(0);
    }

    // One run of the scenario; "" when every client ended right, else what
    // each wrong one holds.
    std::string run(const PathCase& path, uint64_t seed)
    {
        const std::string failure = connectAll(path, seed);
        if (!failure.empty()) return failure;
        askWhileObjectsChange();
        const uint32_t restStart = now();
        nodesSettledMs = 0;
        std::vector<Waiting> waiting(clients.size(), Waiting{restStart});
        while (!allRight() && now() - restStart < kRestMs) {
            noteNodesOfServerLevel(waiting);
            step();
        }
        noteNodesOfServerLevel(waiting);
        settledMs = now() - restStart;
        for (const Waiting& client : waiting) {
            if (!client.held) nodesSettledMs = std::max(nodesSettledMs, now() - client.since);
        }
        return wrongClients();
    }

    // Per client, while the objects rest: the level the server has its
    // connection at, since when, and whether the client has held exactly
    // that level's objects, with their values, since then.
    struct Waiting {
        uint32_t since = 0;
        int8_t level = -1;
        bool held = false;
    };

    // The longest any client waited for the objects of the level the server
    // has it at, counted from the rest or from the server's change to that
    // level, whichever came later: what the node section owes it, whatever
    // level requests are still on the way.
    void noteNodesOfServerLevel(std::vector<Waiting>& waiting)
    {
        for (size_t i = 0; i < clients.size(); ++i) {
            const int8_t level = serverLevelOf(i);
            if (level < 0) continue;
            Waiting& client = waiting[i];
            if (level != client.level) client = Waiting{client.level < 0 ? client.since : now(), level};
            if (client.held || !holdsLevel(clients[i], uint8_t(level), nullptr)) continue;
            client.held = true;
            nodesSettledMs = std::max(nodesSettledMs, now() - client.since);
        }
    }

    std::string connectAll(const PathCase& path, uint64_t seed)
    {
        finish();
        LogLines::clear();
        random.seed(seed);
        Vornet_Private::seedLossSimulation(uint32_t(seed) | 1u);
        server = std::make_unique<LevelServer>();
        if (!server->VNet_initSockets(false, 0, 1, 0)) return "no server socket";
        impair(*server, path);
        const int count = int(pick(60, 80));
        for (int i = 0; i < count; ++i) addObject();
        clients.resize(size_t(path.clients));
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            client.control = std::make_unique<NodeControl>();
            if (!client.control->VNet_initSockets(false, 0, static_cast<unsigned short>(2 + i), 0))
                return "no client socket";
            impair(*client.control, path);
            client.id = client.control->VNet_Connect(transport_test::localPort(1), valueStream(unsigned(i)));
            if (client.id == 0) return "no connection";
        }
        start = Vornet::getTime();
        while (!allConnected() && now() < 20000) step();
        if (!allConnected()) return "not every client got in";
        for (Client& client : clients) {
            if (path.bytesPerPacket) client.control->VNet_requestDownstreamLimit(client.id, 15, path.bytesPerPacket);
        }
        return "";
    }

    void askWhileObjectsChange()
    {
        start = Vornet::getTime();
        for (Client& client : clients) client.nextAsk = uint32_t(pick(0, kLongestAskMs));
        uint32_t nextRound = kRoundMs;
        while (now() < kAskingMs) {
            if (now() >= nextRound) {
                replaceAndChange();
                nextRound += kRoundMs;
            }
            for (Client& client : clients) {
                if (now() < client.nextAsk) continue;
                client.asked = uint8_t(pick(1, kLevels));
                EXPECT_TRUE(client.control->VNet_requestVornMode(client.id, client.asked));
                client.nextAsk = now() + uint32_t(pick(kShortestAskMs, kLongestAskMs));
            }
            step();
        }
    }

    void impair(VNet_Control& control, const PathCase& path)
    {
        control.VNet_simulateLoss(0, path.loss);
        control.VNet_simulateLag(0, path.lagMs);
    }

    uint32_t now() const { return Vornet::getTime() - start; }
    uint64_t pick(uint64_t lowest, uint64_t highest)
    {
        return std::uniform_int_distribution<uint64_t>(lowest, highest)(random);
    }

    void addObject()
    {
        Placed placed{std::make_unique<Thing>(), uint8_t(pick(1, kLevels))};
        placed.thing->set(round, int(objects.size()));
        VNet_Node& node = placed.thing->node;
        EXPECT_TRUE(node.registerNodeDynamic(server->thingClass, server.get()));
        node.applyForVornLevel(placed.level);
        if (placed.level != 1) node.removeFromVornLevel(1);
        objects.push_back(std::move(placed));
    }

    void replaceAndChange()
    {
        ++round;
        for (int i = 0; i < kReplacedPerRound; ++i) {
            objects.erase(objects.begin() + long(pick(0, objects.size() - 1)));
            addObject();
        }
        for (int i = 0; i < kChangedPerRound; ++i) objects[pick(0, objects.size() - 1)].thing->set(round, i);
    }

    void step()
    {
        server->step();
        for (Client& client : clients) {
            client.control->step();
            client.control->pollProxies();
        }
        clock.advance(kStepMs);
    }

    bool allConnected() const
    {
        for (const Client& client : clients) {
            const Event* result = client.control->find("result");
            if (!result || result->code != eVNet_ConnectAccepted) return false;
        }
        return server->count("established") == int(clients.size());
    }

    // The level results a client was given, as result * 1000 + level.
    static std::vector<unsigned> resultsOf(const Client& client)
    {
        std::vector<unsigned> told;
        for (const Event& event : client.control->events) {
            if (event.name == "levelResult") told.push_back(event.code);
        }
        return told;
    }

    bool holdsLevel(const Client& client, uint8_t level, std::string* why) const
    {
        int expected = 0;
        int held = 0;
        int stale = 0;
        for (const Placed& placed : objects) {
            if (placed.level != level) continue;
            ++expected;
            auto it = client.control->proxies.find(placed.thing->node.getNetworkID());
            if (it == client.control->proxies.end()) continue;
            ++held;
            stale += !it->second->sameAs(*placed.thing);
        }
        const int other = int(client.control->proxies.size()) - held;
        if (held == expected && other == 0 && stale == 0) return true;
        if (why) {
            std::ostringstream text;
            text << "holds " << held << " of the " << expected << " objects of level " << int(level) << " ("
                 << stale << " with old values) and " << other << " others";
            *why = text.str();
        }
        return false;
    }

    bool clientRight(const Client& client, std::string* why) const
    {
        const std::vector<unsigned> told = resultsOf(client);
        const unsigned expected = client.asked;
        if (told.empty() || told.back() != expected) {
            if (why) {
                *why = "last result " +
                       (told.empty() ? std::string("none")
                                     : std::to_string(told.back() / 1000) + " for level " +
                                           std::to_string(told.back() % 1000));
            }
            return false;
        }
        return holdsLevel(client, client.asked, why);
    }

    bool allRight() const
    {
        for (const Client& client : clients) {
            if (!clientRight(client, nullptr)) return false;
        }
        return true;
    }

    // Whether every result the client was given is one its server gave, in
    // the order it gave them.
    bool resultsInServerOrder(size_t index, std::string* why) const
    {
        auto connection = server->connectionOf.find(unsigned(index));
        if (connection == server->connectionOf.end()) return false;
        auto given = server->results.find(connection->second);
        const std::vector<unsigned> none;
        const std::vector<unsigned>& sent = given == server->results.end() ? none : given->second;
        const std::vector<unsigned> told = resultsOf(clients[index]);
        size_t at = 0;
        for (unsigned result : told) {
            while (at < sent.size() && sent[at] != result) ++at;
            if (at == sent.size()) {
                std::ostringstream text;
                text << "was told";
                for (unsigned r : told) text << " " << r;
                text << "; the server gave";
                for (unsigned r : sent) text << " " << r;
                *why = text.str();
                return false;
            }
            ++at;
        }
        return true;
    }

    // The level the server has the client's connection at; -1 once the
    // server has no such connection (it timed out), which the client's own
    // checks then report.
    int8_t serverLevelOf(size_t client) const
    {
        const auto* connection =
            VNet_Control_Private::of(server.get())->findConnectionById(server->connectionOf.at(unsigned(client)));
        return connection ? connection->getLevel() : -1;
    }

    std::string wrongClients() const
    {
        std::ostringstream text;
        for (size_t i = 0; i < clients.size(); ++i) {
            const Client& client = clients[i];
            std::string why;
            const int8_t level = serverLevelOf(i);
            if (!clientRight(client, &why) || !resultsInServerOrder(i, &why))
                text << "client " << i << " asked for level " << int(client.asked) << " (at level " << int(level)
                     << " on the server): " << why << "\n";
        }
        return text.str();
    }

    TestClock clock;
    std::mt19937_64 random;
    std::unique_ptr<LevelServer> server;
    std::vector<Client> clients;
    std::vector<Placed> objects;
    uint32_t start = 0;
    uint32_t settledMs = 0;
    uint32_t nodesSettledMs = 0;
    int round = 0;
};

TEST_P(LevelChanges, EveryClientEndsWithTheNodesAndResultOfTheLevelItLastAskedFor)
{
    const PathCase& path = GetParam();
    const auto runs = fromEnvironment("QUILLOW_LEVELS_RUNS", uint64_t(path.runs));
    const uint64_t firstSeed = fromEnvironment("QUILLOW_LEVELS_SEED", std::random_device{}());
    for (uint64_t seed = firstSeed; seed < firstSeed + runs; ++seed) {
        const std::string wrong = run(path, seed);
        std::printf("%s, QUILLOW_LEVELS_SEED=%llu: %s after %.1f s of rest, the nodes of a level held within %.1f s\n",
                    path.name, static_cast<unsigned long long>(seed),
                    wrong.empty() ? "every client right" : "clients wrong", settledMs / 1000.0,
                    nodesSettledMs / 1000.0);
        EXPECT_EQ(wrong, "") << "QUILLOW_LEVELS_SEED=" << seed;
        EXPECT_LE(nodesSettledMs, kNodesSettleMs) << "QUILLOW_LEVELS_SEED=" << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LevelChanges,
                         ::testing::Values(PathCase{"clients16Loss40Lag300", 16, 0.4f, 300, 3},
                                           PathCase{"clients16Loss40Lag300Bytes100", 16, 0.4f, 300, 3, 100},
                                           PathCase{"clients8Lag150Bytes60", 8, 0.0f, 150, 3, 60},
                                           PathCase{"clients8Loss30Lag150", 8, 0.3f, 150, 3},
                                           PathCase{"clients8Lag150", 8, 0.0f, 150, 3}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// One server and one client, the changes made one at a time.

class LevelSteps : public NodeFixture {
protected:
    unsigned serverSide() const { return server->find("established")->id; }
    int8_t serverLevel() const
    {
        return VNet_Control_Private::of(server.get())->findConnectionById(serverSide())->getLevel();
    }
    Thing& addThingAt(uint8_t level)
    {
        Thing& thing = addThing();
        thing.set(0, int(things.size()));
        if (level != 1) {
            thing.node.applyForVornLevel(level);
            thing.node.removeFromVornLevel(1);
        }
        return thing;
    }
    // Whether the client holds exactly the given objects, with their values.
    bool holdsOnly(const std::vector<const Thing*>& expected) const
    {
        if (client->proxies.size() != expected.size()) return false;
        for (const Thing* thing : expected) {
            auto it = client->proxies.find(thing->node.getNetworkID());
            if (it == client->proxies.end() || !it->second->sameAs(*thing)) return false;
        }
        return true;
    }
};

// The server leaves level 1 and comes back to it while the client still has
// the objects of level 1: before their deletion is written, or while it is
// on its way. They stay, or are announced anew once the deletion arrived;
// the object of level 2 is not left behind.
TEST_F(LevelSteps, ObjectsOfALevelLeftAndReturnedToStay)
{
    const Thing& stays = addThingAt(1);
    const Thing& away = addThingAt(2);
    connect();
    ASSERT_GE(runUntil([&] { return holdsOnly({&stays}); }), 0);
    server->VNet_simulateLag(0, 100);
    for (int stepsAway : {0, 1, 4, 30}) {
        ASSERT_TRUE(server->VNet_requestVornMode(serverSide(), 2));
        for (int i = 0; i < stepsAway; ++i) runUntil([] { return false; }, 1);
        ASSERT_TRUE(server->VNet_requestVornMode(serverSide(), 1));
        ASSERT_EQ(serverLevel(), 1);
        ASSERT_GE(runUntil([&] { return holdsOnly({&stays}); }), 0) << stepsAway << " steps away";
        // Long after every deletion and announcement has settled.
        runUntil([] { return false; }, 400);
        EXPECT_TRUE(holdsOnly({&stays})) << stepsAway << " steps away: holds " << client->proxies.size();
        EXPECT_EQ(stays.node.getRelevantConnectionCount(), 1u);
        EXPECT_EQ(away.node.getRelevantConnectionCount(), 0u);
    }
}

// An object's announcement is lost while its deletion, written as the
// connection left the object's level, is on its way. The connection comes
// back to the level, leaves and comes back again at once, and leaves for
// good as the deletion settles. The object's state for the connection
// stays until the deletion settles, so that the deletion is not taken for
// that of an announcement made meanwhile: the client ends without the
// object. (Made anew, the state was announced, lost that announcement to
// the old deletion's settling, and was dropped as unknown to the peer when
// the connection left, while the announcement still went on its way.)
TEST_F(LevelSteps, AnAnnouncementLostWhileTheDeletionIsOnItsWayLeavesNoObjectBehind)
{
    using namespace Vornet_Private;
    const Thing& stays = addThingAt(1);
    const Thing& away = addThingAt(2);
    connect();
    ASSERT_GE(runUntil([&] { return holdsOnly({&stays}); }), 0);
    // The client's reports come late: the deletion settles long after the
    // announcement was reported missing.
    server->VNet_simulateLag(0, 100);
    client->VNet_simulateLag(0, 300);
    // Long enough for the connection to trust its round trips.
    runUntil([] { return false; }, 400);
    const VNet_Node_Private* node = VNet_Node_Private::of(&away.node);
    auto flags = [&] {
        const NodeConnState* state = node->linkedState(serverSide());
        return state ? state->flags : uint16_t(0);
    };

    server->VNet_simulateLoss(0, 1.0f);
    ASSERT_TRUE(server->VNet_requestVornMode(serverSide(), 2));
    ASSERT_GE(runUntil([&] { return (flags() & StateAnnounceWritten) != 0; }), 0);
    server->VNet_simulateLoss(0, 0.0f);
    runUntil([] { return false; }, 60);
    ASSERT_TRUE(server->VNet_requestVornMode(serverSide(), 1));
    ASSERT_GE(runUntil([&] { return (flags() & StateDeleteWritten) != 0; }), 0);
    ASSERT_TRUE(flags() & StateAnnounceWritten) << "the deletion was written before the announcement settled";
    ASSERT_GE(runUntil([&] { return !(flags() & StateAnnounceWritten); }), 0);
    ASSERT_TRUE(flags() & StateDeleteWritten) << "the announcement settled lost before the deletion";

    for (uint8_t level : {2, 1, 2}) ASSERT_TRUE(server->VNet_requestVornMode(serverSide(), level));
    EXPECT_TRUE(flags() & StateDeleteWritten) << "the deletion on its way was forgotten";
    // The deletion settles (the object's event stream starts anew) and the
    // connection leaves at once.
    const uint32_t epoch = node->linkedState(serverSide())->epoch;
    ASSERT_GE(runUntil([&] { return node->linkedState(serverSide())->epoch != epoch; }), 0);
    ASSERT_TRUE(server->VNet_requestVornMode(serverSide(), 1));
    runUntil([] { return false; }, 400);
    EXPECT_TRUE(holdsOnly({&stays})) << "holds " << client->proxies.size();
    EXPECT_EQ(away.node.getRelevantConnectionCount(), 0u);
}

// A request that waits behind a change that fails is answered by the
// failure: the connection stays where it is, and the request is not taken
// up by a later change.
TEST_F(LevelSteps, AFailedChangeAnswersTheRequestWaitingBehindIt)
{
    const Thing& first = addThingAt(1);
    Thing& guard = addThingAt(2);
    guard.node.setMustSync(true, 1);
    addThingAt(3);
    const unsigned id = connect();
    const unsigned serverId = serverSide();
    ASSERT_TRUE(client->VNet_requestVornMode(id, 2));
    ASSERT_GE(runUntil([&] { return guard.node.checkEventWaiting(); }), 0);
    ASSERT_TRUE(client->VNet_requestVornMode(id, 3));
    // The request for level 3 has reached the server and waits there.
    runUntil([] { return false; }, 100);
    while (guard.node.checkEventWaiting()) guard.node.getNextEvent(nullptr, nullptr, nullptr, nullptr);
    guard.node.setSyncResult(serverId, false, nullptr);
    ASSERT_GE(runUntil([&] { return client->events.back().name == "levelResult"; }), 0);
    EXPECT_EQ(client->events.back().code, 3001u) << "failure 3 at level 1";
    runUntil([] { return false; }, 400);
    EXPECT_EQ(serverLevel(), 1);
    EXPECT_TRUE(holdsOnly({&first}));

    // Level 2 reached later is where the connection stays.
    ASSERT_TRUE(client->VNet_requestVornMode(id, 2));
    ASSERT_GE(runUntil([&] { return guard.node.checkEventWaiting(); }), 0);
    while (guard.node.checkEventWaiting()) guard.node.getNextEvent(nullptr, nullptr, nullptr, nullptr);
    guard.node.setSyncResult(serverId, true, nullptr);
    ASSERT_GE(runUntil([&] { return client->events.back().code == 2u && holdsOnly({&guard}); }), 0)
        << "last result " << client->events.back().code;
    runUntil([] { return false; }, 400);
    EXPECT_EQ(serverLevel(), 2);
    EXPECT_EQ(client->events.back().code, 2u);
    EXPECT_TRUE(holdsOnly({&guard}));
}

}  // namespace
