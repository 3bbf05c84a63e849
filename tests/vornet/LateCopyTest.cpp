// Late copies: a copy of ours that the network held back longer than the
// trips the connection knows, found from the peer's answers, holds every
// sequence number back for as long.
//
// On a lossy path whose delay never changes no copy can come late, so every
// late copy concluded there is a misreading, which slows the connection for
// seconds. Many seeds of the library's loss and lag simulation on such
// paths, up to a second each way, in-process and on the stepped clock: a
// hundred ordered messages of 32 bytes sent right after connecting, or
// after ten seconds idle, must conclude no late copy on either side, and no
// run may take more than twice as long as the slowest hundredth of its
// path's runs. Each path prints the median, the 99th percentile and the
// longest of its runs. To run more seeds, or to repeat one:
//   QUILLOW_FIXED_DELAY_SEEDS=<seeds a path>  QUILLOW_FIXED_DELAY_SEED=<first seed>
//
// Where the delay does rise while ordered messages flow both ways, the late
// copies are found on every run, and every message still arrives once and
// in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ControlSupport.h"
#include "SeedTable.h"
#include "vornet/vornet_node.h"
#include "vornet/vornet_replicator.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_control_private.h"

namespace {

using namespace control_test;

constexpr uint32_t kStepMs = 5;
constexpr uint32_t kMessages = 100;
constexpr uint32_t kMessageBytes = 32;
constexpr uint32_t kIdleMs = 10000;
constexpr uint32_t kGiveUpMs = 120000;

// Seeds a path, and the first: QUILLOW_FIXED_DELAY_SEEDS and
// QUILLOW_FIXED_DELAY_SEED run others by hand.
uint32_t seedsPerPath()
{
    return seed_table::seedsPerCase("QUILLOW_FIXED_DELAY_SEEDS", {1000, 400, 60});
}

uint32_t firstSeed()
{
    return seed_table::firstSeed("QUILLOW_FIXED_DELAY_SEED");
}

struct PathCase {
    const char* name;
    float loss;
    // Each way, all along.
    uint32_t lagMs;
    // Of the seeds a path, the share run on this one: a slow path takes
    // many times the simulated time of a fast one.
    uint32_t seedShare = 1;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

// A message of that many bytes: its index, then bytes that follow from it.
VNet_BitStream* message(uint32_t index, uint32_t bytes = kMessageBytes)
{
    auto* stream = new VNet_BitStream(bytes + 8);
    stream->addInt(index, 32);
    for (uint32_t at = 4; at < bytes; ++at) stream->addInt(uint8_t(index * 13u + at), 8);
    return stream;
}

// An object whose node replicates a counter that only rises.
struct Counter {
    VNet_Node node;
    int value = 0;

    Counter()
    {
        node.beginReplicationSetup(1);
        node.addReplicationInt(&value, 32, false, 0x01, VNET_RULE_AUTHORITY_TO_PROXY);
        node.endReplicationSetup();
    }
};

class CounterControl : public ConnectingControl {
public:
    unsigned counterClass = 0;
    std::unique_ptr<Counter> proxy;

    CounterControl() { counterClass = VNet_registerClass("Counter", 0); }

    void onDynamicNodeRequest(unsigned int id, unsigned int classId, VNet_BitStream* announce, eVNet_NodeRole role,
                              unsigned int networkId) override
    {
        RecordingControl::onDynamicNodeRequest(id, classId, announce, role, networkId);
        if (classId != counterClass || proxy) return;
        auto counter = std::make_unique<Counter>();
        if (counter->node.registerRequestedNode(classId, this)) proxy = std::move(counter);
    }

    // The proxy's events drained; its counter, or -1 without a proxy.
    int proxyValue()
    {
        if (!proxy) return -1;
        while (proxy->node.checkEventWaiting()) {
            eVNet_Event kind = eVNet_EventNone;
            proxy->node.getNextEvent(&kind, nullptr, nullptr, nullptr);
        }
        return proxy->value;
    }
};

// What one run saw: how long the messages took, and the late copies the
// two sides concluded.
struct RunResult {
    uint32_t messagesMs = 0;
    uint32_t lateCopies = 0;
};

struct Figures {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Figures figuresOf(std::vector<uint32_t> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return double(times[size_t(q * double(times.size() - 1) + 0.5)]) / 1000.0; };
    return Figures{at(0.5), at(0.99), double(times.back()) / 1000.0};
}

class LateCopies : public LibraryFixture {
protected:
    void TearDown() override
    {
        library.Clear();
        Vornet_Private::seedLossSimulation(0);
    }

    void stepBoth(CounterControl& client, CounterControl& server)
    {
        client.step();
        server.step();
        clock.advance(kStepMs);
    }

    static uint32_t lateCopiesOf(CounterControl& control, unsigned id)
    {
        const Vornet_Private::VNet_Connection* connection = VNet_Control_Private::of(&control)->findConnectionById(id);
        return connection ? connection->lateCopiesConcluded() : 0;
    }

    // Whether every message came once and in order.
    static ::testing::AssertionResult receivedInOrder(const CounterControl& side)
    {
        if (side.data.size() != kMessages) return ::testing::AssertionFailure() << side.data.size() << " messages";
        for (uint32_t i = 0; i < kMessages; ++i) {
            if (side.data[i] != i) return ::testing::AssertionFailure() << "got " << side.data[i] << ", expected " << i;
        }
        return ::testing::AssertionSuccess();
    }

    // A fresh pair of controls, connected on the path with that seed.
    void connect(uint32_t seed, float loss, uint32_t lagMs)
    {
        Vornet_Private::seedLossSimulation(seed * 2654435761u + 12345u);
        server = std::make_unique<CounterControl>();
        client = std::make_unique<CounterControl>();
        ASSERT_TRUE(server->VNet_initSockets(false, 0, 2, 0));
        ASSERT_TRUE(client->VNet_initSockets(false, 0, 1, 0));
        setLag(lagMs);
        for (CounterControl* side : {client.get(), server.get()}) side->VNet_simulateLoss(0, loss);
        client->VNet_Connect(transport_test::localPort(2), nullptr);
        for (uint32_t ms = 0; ms < kGiveUpMs && !(client->connection && server->find("established")); ms += kStepMs) {
            stepBoth(*client, *server);
        }
        ASSERT_NE(client->connection, 0u) << "seed " << seed;
        ASSERT_NE(server->find("established"), nullptr) << "seed " << seed;
        serverSide = server->find("established")->id;
    }

    void setLag(uint32_t lagMs)
    {
        for (CounterControl* side : {client.get(), server.get()}) side->VNet_simulateLag(0, lagMs);
    }

    uint32_t lateCopies() { return lateCopiesOf(*client, client->connection) + lateCopiesOf(*server, serverSide); }

    TestClock clock;
    std::unique_ptr<CounterControl> server;
    std::unique_ptr<CounterControl> client;
    unsigned serverSide = 0;
};

class FixedDelayPace : public LateCopies, public ::testing::WithParamInterface<PathCase> {
protected:
    // The client's messages sent once it is accepted, or after the idle
    // time.
    RunResult run(const PathCase& c, uint32_t seed, uint32_t idleMs)
    {
        RunResult run;
        connect(seed, c.loss, c.lagMs);
        if (HasFatalFailure()) return run;
        for (uint32_t ms = 0; ms < idleMs; ms += kStepMs) stepBoth(*client, *server);
        for (uint32_t i = 0; i < kMessages; ++i)
            client->VNet_sendData(client->connection, message(i), eVNet_ReliableOrdered);
        uint32_t ms = 0;
        while (ms < kGiveUpMs && server->data.size() < kMessages) {
            stepBoth(*client, *server);
            ms += kStepMs;
        }
        run.messagesMs = ms;
        EXPECT_TRUE(receivedInOrder(*server)) << c.name << " seed " << seed;
        run.lateCopies = lateCopies();
        return run;
    }
};

TEST_P(FixedDelayPace, NoLateCopyIsConcludedAndNoRunTakesTwiceTheSlowestHundredth)
{
    const PathCase c = GetParam();
    const uint32_t seeds = std::max(1u, seedsPerPath() / c.seedShare);
    struct Start {
        const char* name;
        uint32_t idleMs;
    };
    for (const Start start : {Start{"after connecting", 0}, Start{"after 10 s idle", kIdleMs}}) {
        std::vector<uint32_t> times;
        uint32_t runsWithLateCopies = 0;
        uint32_t slowestSeed = 0;
        for (uint32_t seed = firstSeed(); seed < firstSeed() + seeds; ++seed) {
            const RunResult r = run(c, seed, start.idleMs);
            if (times.empty() || r.messagesMs > *std::max_element(times.begin(), times.end())) slowestSeed = seed;
            times.push_back(r.messagesMs);
            runsWithLateCopies += r.lateCopies > 0;
            EXPECT_EQ(r.lateCopies, 0u) << c.name << ", " << start.name << ", seed " << seed << ": "
                                        << r.messagesMs << " ms";
        }
        const Figures f = figuresOf(times);
        std::printf("%s, %s, %u seeds: median %.2f s, p99 %.2f s, max %.2f s; late copies in %u runs\n", c.name,
                    start.name, seeds, f.median, f.p99, f.max, runsWithLateCopies);
        EXPECT_LE(f.max, 2 * f.p99) << c.name << ", " << start.name << ": the slowest run is seed " << slowestSeed;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FixedDelayPace,
                         ::testing::Values(PathCase{"loss10Lag20", 0.1f, 20}, PathCase{"loss10Lag40", 0.1f, 40},
                                           PathCase{"loss20Lag20", 0.2f, 20}, PathCase{"loss20Lag40", 0.2f, 40}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Paths slower than a game's, where a trip is near a second or two and a
// datagram lost takes a backed-off resend: a twentieth of the seeds.
INSTANTIATE_TEST_SUITE_P(SlowPaths, FixedDelayPace,
                         ::testing::Values(PathCase{"loss5Lag400", 0.05f, 400, 20},
                                           PathCase{"loss10Lag400", 0.1f, 400, 20},
                                           PathCase{"loss20Lag400", 0.2f, 400, 20},
                                           PathCase{"loss0Lag1000", 0.0f, 1000, 20},
                                           PathCase{"loss5Lag1000", 0.05f, 1000, 20},
                                           PathCase{"loss10Lag1000", 0.1f, 1000, 20},
                                           PathCase{"loss20Lag1000", 0.2f, 1000, 20}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// A delay that rises for good while messages flow both ways: from the given
// lag each way to the higher one, a second after the messages were handed
// over.
struct RiseCase {
    const char* name;
    uint32_t fromMs;
    uint32_t toMs;
};

void PrintTo(const RiseCase& c, std::ostream* os)
{
    *os << c.name;
}

class DelayRise : public LateCopies, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(DelayRise, LateCopiesAreFoundAndEveryMessageArrivesOnceInOrder)
{
    const RiseCase c = GetParam();
    constexpr uint32_t kSeeds = 10;
    constexpr uint32_t kRiseAfterMs = 1000;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        connect(seed, 0.0f, c.fromMs);
        if (HasFatalFailure()) return;
        for (uint32_t i = 0; i < kMessages; ++i) {
            client->VNet_sendData(client->connection, message(i), eVNet_ReliableOrdered);
            server->VNet_sendData(serverSide, message(i), eVNet_ReliableOrdered);
        }
        for (uint32_t ms = 0; ms < kGiveUpMs && (server->data.size() < kMessages || client->data.size() < kMessages);
             ms += kStepMs) {
            if (ms == kRiseAfterMs) setLag(c.toMs);
            stepBoth(*client, *server);
        }
        EXPECT_TRUE(receivedInOrder(*server)) << c.name << " seed " << seed;
        EXPECT_TRUE(receivedInOrder(*client)) << c.name << " seed " << seed;
        EXPECT_EQ(client->count("closed") + server->count("closed"), 0) << c.name << " seed " << seed;
        EXPECT_GT(lateCopies(), 0u) << c.name << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Rises, DelayRise,
                         ::testing::Values(RiseCase{"from20To200", 20, 200}, RiseCase{"from20To400", 20, 400},
                                           RiseCase{"from40To1000", 40, 1000}),
                         [](const ::testing::TestParamInfo<RiseCase>& info) { return std::string(info.param.name); });


// A delay that swings while ordered messages flow both ways: from the low
// lag each way to the high one a little after the messages were handed
// over, and back and forth every period. The copies that go while the
// delay is high come late, but once the path's trips show that it fell, a
// copy sent then comes no later than they: no number is held back for the
// high delay's copies any longer (lateCopiesWait for a copy sent now). Many
// seeds of the loss simulation; each case prints the median time until
// both sides have every message, the longest, and the runs that concluded
// a late copy. To run more seeds, or to repeat one:
//   QUILLOW_DELAY_SWING_SEEDS=<seeds a case>  QUILLOW_DELAY_SWING_SEED=<first seed>
struct SwingCase {
    const char* name;
    float loss;
    uint32_t lowMs;
    uint32_t highMs;
    uint32_t periodMs;
};

void PrintTo(const SwingCase& c, std::ostream* os)
{
    *os << c.name;
}

uint32_t swingSeeds()
{
    return seed_table::seedsPerCase("QUILLOW_DELAY_SWING_SEEDS", {100, 40, 8});
}

uint32_t firstSwingSeed()
{
    return seed_table::firstSeed("QUILLOW_DELAY_SWING_SEED");
}

class DelaySwing : public LateCopies, public ::testing::WithParamInterface<SwingCase> {
protected:
    static constexpr uint32_t kSwingAfterMs = 100;

    // The delay of the path at ms after the messages were handed over.
    static uint32_t lagAt(const SwingCase& c, uint32_t ms)
    {
        if (ms < kSwingAfterMs) return c.lowMs;
        return ((ms - kSwingAfterMs) / c.periodMs) % 2 == 0 ? c.highMs : c.lowMs;
    }

    // When the copies sent before the fall have all come, and a trip has
    // had time to show the path as it is: the copies sent before the fall
    // arrive within the high delay, their reports within as long again,
    // and a trip then needs a packet and its report to pass the loss and
    // no silence of a second to lie between, which can take two seconds of
    // resends.
    static uint32_t settleMs(const SwingCase& c) { return 2 * c.highMs + 2000; }

    // What one side's messages did since the delay last fell: whether the
    // peer took one of them once the copies sent before the fall had all
    // come, and whether one of the peer's came back after that, with the
    // report of ours. Until then no trip can show the path as it is: a
    // side whose messages are stuck behind losses may well hold on.
    struct SinceFall {
        size_t peerHad = 0;
        size_t ownHad = 0;
        bool took = false;
        bool answered = false;
        bool checked = false;
    };

    static void follow(SinceFall& since, const CounterControl& own, const CounterControl& peer)
    {
        if (!since.took && peer.data.size() > since.peerHad) {
            since.took = true;
            since.ownHad = own.data.size();
        } else if (since.took && own.data.size() > since.ownHad) {
            since.answered = true;
        }
    }

    // Once a trip could show the path and the settling time is over, a copy
    // this side sends now must not be held for the late ones.
    void checkHeld(const SwingCase& c, uint32_t seed, uint32_t sinceFallMs, SinceFall& since,
                   CounterControl& control, unsigned id)
    {
        if (since.checked || !since.answered || sinceFallMs < settleMs(c)) return;
        since.checked = true;
        EXPECT_EQ(heldNow(control, id), 0u) << c.name << " seed " << seed << ": " << sinceFallMs
                                            << " ms after the delay fell, a copy sent now is held for late ones";
    }

    // Milliseconds a copy sent now would still be held for the late ones.
    uint32_t heldNow(CounterControl& control, unsigned id)
    {
        const Vornet_Private::VNet_Connection* connection = VNet_Control_Private::of(&control)->findConnectionById(id);
        const uint32_t now = Vornet::getTime();
        return connection ? connection->lateCopiesWait(now, now) : 0;
    }

    // Every message both ways, with the delay swinging; the time until both
    // sides have them all.
    // Runs every seed of the case, checks each run, and prints the case's
    // median and longest time and the runs that concluded a late copy.
    template <typename Check>
    void runSeeds(const char* way, Check check)
    {
        const SwingCase c = GetParam();
        const uint32_t seeds = swingSeeds();
        std::vector<uint32_t> times;
        uint32_t runsWithLateCopies = 0;
        for (uint32_t seed = firstSwingSeed(); seed < firstSwingSeed() + seeds; ++seed) {
            const RunResult r = run(c, seed);
            times.push_back(r.messagesMs);
            runsWithLateCopies += r.lateCopies > 0;
            check(r, seed);
        }
        const Figures f = figuresOf(times);
        std::printf("%s%s, %u seeds: median %.2f s, max %.2f s; late copies in %u runs\n", c.name, way, seeds, f.median,
                    f.max, runsWithLateCopies);
    }

    RunResult run(const SwingCase& c, uint32_t seed)
    {
        RunResult run;
        connect(seed, c.loss, c.lowMs);
        if (HasFatalFailure()) return run;
        for (uint32_t i = 0; i < kMessages; ++i) {
            client->VNet_sendData(client->connection, message(i), eVNet_ReliableOrdered);
            server->VNet_sendData(serverSide, message(i), eVNet_ReliableOrdered);
        }
        uint32_t ms = 0;
        uint32_t fellAt = 0;
        SinceFall clientSince;
        SinceFall serverSince;
        while (ms < kGiveUpMs && (server->data.size() < kMessages || client->data.size() < kMessages)) {
            const uint32_t lag = lagAt(c, ms);
            if (ms == 0 || lag != lagAt(c, ms - kStepMs)) setLag(lag);
            if (ms >= kSwingAfterMs && lag == c.lowMs && lag != lagAt(c, ms - kStepMs)) fellAt = ms;
            if (fellAt != 0 && lag == c.lowMs) {
                const uint32_t sinceFall = ms - fellAt;
                if (sinceFall == c.highMs) {
                    clientSince = SinceFall{server->data.size(), 0, false, false, false};
                    serverSince = SinceFall{client->data.size(), 0, false, false, false};
                } else if (sinceFall > c.highMs) {
                    follow(clientSince, *client, *server);
                    follow(serverSince, *server, *client);
                    checkHeld(c, seed, sinceFall, clientSince, *client, client->connection);
                    checkHeld(c, seed, sinceFall, serverSince, *server, serverSide);
                }
            }
            stepBoth(*client, *server);
            ms += kStepMs;
        }
        run.messagesMs = ms;
        EXPECT_TRUE(receivedInOrder(*server)) << c.name << " seed " << seed;
        EXPECT_TRUE(receivedInOrder(*client)) << c.name << " seed " << seed;
        EXPECT_EQ(client->count("closed") + server->count("closed"), 0) << c.name << " seed " << seed;
        run.lateCopies = lateCopies();
        return run;
    }
};

TEST_P(DelaySwing, NoNumberIsHeldForLateCopiesOnceTheDelayFell)
{
    runSeeds("", [](const RunResult&, uint32_t) {});
}

INSTANTIATE_TEST_SUITE_P(
    Swings, DelaySwing,
    ::testing::Values(SwingCase{"lag20To400Every3sLoss0", 0.0f, 20, 400, 3000},
                      SwingCase{"lag20To400Every3sLoss5", 0.05f, 20, 400, 3000},
                      SwingCase{"lag20To400Every3sLoss10", 0.1f, 20, 400, 3000},
                      SwingCase{"lag20To400Every3sLoss20", 0.2f, 20, 400, 3000},
                      SwingCase{"lag20To400Every5sLoss0", 0.0f, 20, 400, 5000},
                      SwingCase{"lag20To400Every5sLoss5", 0.05f, 20, 400, 5000},
                      SwingCase{"lag20To400Every5sLoss10", 0.1f, 20, 400, 5000},
                      SwingCase{"lag20To400Every5sLoss20", 0.2f, 20, 400, 5000},
                      SwingCase{"lag20To200Every3sLoss0", 0.0f, 20, 200, 3000},
                      SwingCase{"lag20To200Every3sLoss5", 0.05f, 20, 200, 3000},
                      SwingCase{"lag20To200Every3sLoss10", 0.1f, 20, 200, 3000},
                      SwingCase{"lag20To200Every3sLoss20", 0.2f, 20, 200, 3000}),
    [](const ::testing::TestParamInfo<SwingCase>& info) { return std::string(info.param.name); });

// The same both ways on slow paths whose delay never changes (the low and
// the high delay alike), where no copy can come late: none may be
// concluded. Each way at once, the packets of both sides wait behind the
// peer's, and a trip read against a packet sent again is shorter than the
// path's.
class FixedDelayBothWays : public DelaySwing {};

TEST_P(FixedDelayBothWays, NoLateCopyIsConcluded)
{
    runSeeds(" both ways", [this](const RunResult& r, uint32_t seed) {
        EXPECT_EQ(r.lateCopies, 0u) << GetParam().name << " seed " << seed << ": " << r.messagesMs << " ms";
    });
}

INSTANTIATE_TEST_SUITE_P(SlowPaths, FixedDelayBothWays,
                         ::testing::Values(SwingCase{"loss0Lag400", 0.0f, 400, 400, 3000},
                                           SwingCase{"loss5Lag400", 0.05f, 400, 400, 3000},
                                           SwingCase{"loss10Lag400", 0.1f, 400, 400, 3000},
                                           SwingCase{"loss20Lag400", 0.2f, 400, 400, 3000},
                                           SwingCase{"loss0Lag1000", 0.0f, 1000, 1000, 3000},
                                           SwingCase{"loss5Lag1000", 0.05f, 1000, 1000, 3000},
                                           SwingCase{"loss10Lag1000", 0.1f, 1000, 1000, 3000},
                                           SwingCase{"loss20Lag1000", 0.2f, 1000, 1000, 3000}),
                         [](const ::testing::TestParamInfo<SwingCase>& info) { return std::string(info.param.name); });

// A delay that steps while ordered messages flow both ways and a node's
// counter rises, each datagram with the delay in force when it went: when
// the delay falls, the datagrams sent after overtake those still on their
// way. The delay is one high for three seconds, the low one for a gap, the
// second high for three seconds, the low one for the gap, and so round
// again; the high delays give round trips longer than a second, on which a
// packet goes again before its answer can come. A hundred ordered messages
// of 36 bytes each way, then one each way every 100 ms, and the server's
// counter one higher every 100 ms. Without loss no connection may end, no
// message may arrive twice or out of order, and the counter the client
// sees may never go back; with loss, a run in a hundred at most may go
// wrong and about one in eight end. Each case prints the runs that ended
// and those that went wrong. To run more seeds, or to repeat one:
//   QUILLOW_DELAY_STEPS_SEEDS=<seeds a case>  QUILLOW_DELAY_STEPS_SEED=<first seed>
struct StepCase {
    const char* name;
    float loss;
    uint32_t firstHighMs;
    uint32_t secondHighMs;
    uint32_t gapMs;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

uint32_t stepSeeds()
{
    return seed_table::seedsPerCase("QUILLOW_DELAY_STEPS_SEEDS", {12, 4, 2});
}

uint32_t firstStepSeed()
{
    return seed_table::firstSeed("QUILLOW_DELAY_STEPS_SEED");
}

class DelaySteps : public LateCopies, public ::testing::WithParamInterface<StepCase> {
protected:
    static constexpr uint32_t kLowMs = 20;
    static constexpr uint32_t kHighForMs = 3000;
    static constexpr uint32_t kCycles = 2;
    static constexpr uint32_t kEveryMs = 100;
    static constexpr uint32_t kStepMessageBytes = 36;

    static uint32_t cycleMs(const StepCase& c) { return 2 * (kHighForMs + c.gapMs); }

    static uint32_t lagAt(const StepCase& c, uint32_t ms)
    {
        if (ms >= kCycles * cycleMs(c)) return kLowMs;
        uint32_t at = ms % cycleMs(c);
        if (at < kHighForMs) return c.firstHighMs;
        at -= kHighForMs + c.gapMs;
        if (int32_t(at) < 0) return kLowMs;
        return at < kHighForMs ? c.secondHighMs : kLowMs;
    }

    // What went wrong in one run, on either side.
    struct StepRun {
        bool ended = false;
        // Messages that came twice or out of order, and times the
        // counter went back, while the connection was open.
        uint32_t wrongMessages = 0;
        uint32_t counterBack = 0;
    };

    static uint32_t outOfOrder(const CounterControl& side)
    {
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < side.data.size(); ++i) wrong += side.data[i] != i;
        return wrong;
    }

    bool ended() const { return client->count("closed") + server->count("closed") > 0; }

    // Connected on the low delay, the client at level 1 with a proxy of the
    // server's counter.
    void enter(uint32_t seed, float loss)
    {
        LogLines::clear();
        connect(seed, loss, kLowMs);
        if (HasFatalFailure()) return;
        for (CounterControl* side : {client.get(), server.get()})
            VNet_Control_Private::of(side)->simulatedOvertaking = true;
        counter = std::make_unique<Counter>();
        ASSERT_TRUE(counter->node.registerNodeDynamic(server->counterClass, server.get()));
        ASSERT_TRUE(client->VNet_requestVornMode(client->connection, 1));
        for (uint32_t ms = 0; ms < kGiveUpMs && client->proxyValue() < 0 && !ended(); ms += kStepMs) {
            stepBoth(*client, *server);
        }
        ASSERT_GE(client->proxyValue(), 0) << GetParam().name << " seed " << seed;
    }

    StepRun run(const StepCase& c, uint32_t seed)
    {
        StepRun run;
        enter(seed, c.loss);
        if (HasFatalFailure()) return run;
        uint32_t handedOver = 0;
        const auto handOver = [&] {
            client->VNet_sendData(client->connection, message(handedOver, kStepMessageBytes), eVNet_ReliableOrdered);
            server->VNet_sendData(serverSide, message(handedOver, kStepMessageBytes), eVNet_ReliableOrdered);
            ++handedOver;
        };
        for (uint32_t i = 0; i < kMessages; ++i) handOver();
        int seen = client->proxyValue();
        const uint32_t handOverUntil = kCycles * cycleMs(c);
        const auto allCame = [&] { return server->data.size() >= handedOver && client->data.size() >= handedOver; };
        for (uint32_t ms = 0; ms < handOverUntil + kGiveUpMs && !ended(); ms += kStepMs) {
            if (ms >= handOverUntil && allCame()) break;
            const uint32_t lag = lagAt(c, ms);
            if (ms == 0 || lag != lagAt(c, ms - kStepMs)) setLag(lag);
            if (ms < handOverUntil && ms % kEveryMs == 0) {
                ++counter->value;
                if (ms > 0) handOver();
            }
            stepBoth(*client, *server);
            const int value = client->proxyValue();
            run.counterBack += value < seen;
            seen = std::max(seen, value);
        }
        run.ended = ended();
        run.wrongMessages = outOfOrder(*client) + outOfOrder(*server);
        counter.reset();
        client->proxy.reset();
        return run;
    }

    std::unique_ptr<Counter> counter;
};

TEST_P(DelaySteps, NothingArrivesWrongAndNoConnectionEndsWithoutLoss)
{
    const StepCase c = GetParam();
    const uint32_t seeds = stepSeeds();
    uint32_t endedRuns = 0;
    uint32_t wrongRuns = 0;
    for (uint32_t seed = firstStepSeed(); seed < firstStepSeed() + seeds; ++seed) {
        const StepRun r = run(c, seed);
        if (HasFatalFailure()) return;
        endedRuns += r.ended;
        wrongRuns += r.wrongMessages + r.counterBack > 0;
        if (c.loss > 0.0f) continue;
        EXPECT_EQ(r.wrongMessages, 0u) << c.name << " seed " << seed << ": messages out of order or twice";
        EXPECT_EQ(r.counterBack, 0u) << c.name << " seed " << seed << ": the counter went back";
        EXPECT_FALSE(r.ended) << c.name << " seed " << seed << ":\n" << LogLines::all();
    }
    std::printf("%s, %u seeds: ended %u, wrong %u\n", c.name, seeds, endedRuns, wrongRuns);
    // Under loss a copy sent again while the delay was high can still
    // come after its number came round, rarely: the connection then ends,
    // or once in hundreds of runs takes it for a new packet.
    EXPECT_LE(wrongRuns, seeds / 100) << c.name;
    EXPECT_LE(endedRuns, seeds / 8 + 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DelaySteps,
    ::testing::Values(StepCase{"high400And800Gap2sLoss0", 0.0f, 400, 800, 2000},
                      StepCase{"high400And800Gap2sLoss5", 0.05f, 400, 800, 2000},
                      StepCase{"high400And800Gap2sLoss10", 0.1f, 400, 800, 2000},
                      StepCase{"high400And800Gap2sLoss20", 0.2f, 400, 800, 2000},
                      StepCase{"high400And800Gap3sLoss0", 0.0f, 400, 800, 3000},
                      StepCase{"high400And800Gap3sLoss5", 0.05f, 400, 800, 3000},
                      StepCase{"high400And800Gap3sLoss10", 0.1f, 400, 800, 3000},
                      StepCase{"high400And800Gap3sLoss20", 0.2f, 400, 800, 3000},
                      StepCase{"high400Gap2sLoss0", 0.0f, 400, 400, 2000},
                      StepCase{"high400Gap2sLoss10", 0.1f, 400, 400, 2000},
                      StepCase{"high400Gap3sLoss0", 0.0f, 400, 400, 3000},
                      StepCase{"high400Gap3sLoss10", 0.1f, 400, 400, 3000}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

}  // namespace
