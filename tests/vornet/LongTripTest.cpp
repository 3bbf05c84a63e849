// Paths whose round trip is longer than a second: on such a path a packet
// goes again before its answer can come unless the resend time-out grows
// past the second, and a packet sent again gives no round trip.
//
// Ordered messages flow both ways, one each way every 400 ms, over the
// library's loss and lag simulation, in-process and on the stepped clock.
// Without loss, ten seconds after connecting both sides report the round
// trip (lastPing) within a quarter of the path's, and from then on no
// packet is counted lost. With loss, every message arrives once and in
// order and no connection ends. Each case prints what both sides report
// at ten seconds and at the end. To run more seeds, or to repeat one:
//   QUILLOW_LONG_TRIP_SEEDS=<seeds a case>  QUILLOW_LONG_TRIP_SEED=<first seed>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "ControlSupport.h"
#include "SeedTable.h"
#include "vornet/src/vornet_connection.h"

namespace {

using namespace control_test;

constexpr uint32_t kStepMs = 5;
// Below what eight ordered messages in flight a round trip carry on the
// slowest path.
constexpr uint32_t kSendEveryMs = 400;
constexpr uint32_t kSettleMs = 10000;
constexpr uint32_t kTalkMs = 30000;
constexpr uint32_t kDeliverWithinMs = 120000;
constexpr uint32_t kConnectWithinMs = 60000;

uint32_t seedsPerCase()
{
    return seed_table::seedsPerCase("QUILLOW_LONG_TRIP_SEEDS", {4, 2, 1});
}

uint32_t firstSeed()
{
    return seed_table::firstSeed("QUILLOW_LONG_TRIP_SEED");
}

struct LongPathCase {
    const char* name;
    float loss;
    // Each way, all along.
    uint32_t lagMs;
};

void PrintTo(const LongPathCase& c, std::ostream* os)
{
    *os << c.name;
}

// The packets a side counted lost, followed step by step across the
// statistics' seconds.
class LossCount {
public:
    void follow(const VNet_ConnStats& stats)
    {
        const bool rolled = stats.lastSecondStart != m_secondStart;
        m_total += rolled ? uint32_t(stats.lostLastSecond - m_thisSecond) + stats.lostThisSecond
                          : uint32_t(stats.lostThisSecond - m_thisSecond);
        m_secondStart = stats.lastSecondStart;
        m_thisSecond = stats.lostThisSecond;
    }
    uint32_t total() const { return m_total; }

private:
    uint32_t m_secondStart = 0;
    uint8_t m_thisSecond = 0;
    uint32_t m_total = 0;
};

class LongTrips : public LibraryFixture, public ::testing::WithParamInterface<LongPathCase> {
protected:
    void TearDown() override
    {
        client.reset();
        server.reset();
        library.Clear();
        Vornet_Private::seedLossSimulation(0);
    }

    void step()
    {
        client->step();
        server->step();
        clock.advance(kStepMs);
    }

    bool connect(uint32_t seed)
    {
        Vornet_Private::seedLossSimulation(seed * 2654435761u + 12345u);
        server = std::make_unique<ConnectingControl>();
        client = std::make_unique<ConnectingControl>();
        if (!server->VNet_initSockets(false, 0, 2, 0) || !client->VNet_initSockets(false, 0, 1, 0)) return false;
        for (ConnectingControl* side : {client.get(), server.get()}) {
            side->VNet_simulateLag(0, GetParam().lagMs);
            side->VNet_simulateLoss(0, GetParam().loss);
        }
        client->VNet_Connect(transport_test::localPort(2), nullptr);
        for (uint32_t ms = 0; ms < kConnectWithinMs && !(client->connection && server->find("established"));
             ms += kStepMs) {
            step();
        }
        if (!client->connection || !server->find("established")) return false;
        serverSide = server->find("established")->id;
        return true;
    }

    const VNet_ConnStats& clientStats() { return client->VNet_getConnectionStats(client->connection); }
    const VNet_ConnStats& serverStats() { return server->VNet_getConnectionStats(serverSide); }

    static ::testing::AssertionResult receivedInOrder(const ConnectingControl& side, uint32_t messages)
    {
        if (side.data.size() != messages) return ::testing::AssertionFailure() << side.data.size() << " messages";
        for (uint32_t i = 0; i < messages; ++i) {
            if (side.data[i] != i) return ::testing::AssertionFailure() << "got " << side.data[i] << ", expected " << i;
        }
        return ::testing::AssertionSuccess();
    }

    static ::testing::AssertionResult nearRoundTrip(const char* side, const VNet_ConnStats& stats, uint32_t lagMs)
    {
        const uint32_t trip = 2 * lagMs;
        if (stats.lastPing >= trip * 3 / 4 && stats.lastPing <= trip * 5 / 4) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << side << " reports lastPing " << stats.lastPing << " ms (average "
                                             << stats.averagePing << ") on a round trip of " << trip << " ms";
    }

    TestClock clock;
    std::unique_ptr<ConnectingControl> server;
    std::unique_ptr<ConnectingControl> client;
    unsigned serverSide = 0;
};

TEST_P(LongTrips, TheRoundTripIsMeasuredAndEveryMessageArrivesOnceInOrder)
{
    const LongPathCase c = GetParam();
    const uint32_t seeds = c.loss > 0 ? seedsPerCase() : 1;
    for (uint32_t seed = firstSeed(); seed < firstSeed() + seeds; ++seed) {
        ASSERT_TRUE(connect(seed)) << c.name << " seed " << seed;
        uint32_t handedOver = 0;
        LossCount clientLost;
        LossCount serverLost;
        uint32_t lostAtSettle = 0;
        for (uint32_t ms = 0; ms < kTalkMs; ms += kStepMs) {
            if (ms % kSendEveryMs == 0) {
                client->VNet_sendData(client->connection, valueStream(handedOver), eVNet_ReliableOrdered);
                server->VNet_sendData(serverSide, valueStream(handedOver), eVNet_ReliableOrdered);
                ++handedOver;
            }
            step();
            clientLost.follow(clientStats());
            serverLost.follow(serverStats());
            if (ms + kStepMs != kSettleMs) continue;
            std::printf("%s seed %u at 10 s: lastPing %u/%u, averagePing %u/%u\n", c.name, seed,
                        clientStats().lastPing, serverStats().lastPing, clientStats().averagePing,
                        serverStats().averagePing);
            lostAtSettle = clientLost.total() + serverLost.total();
            if (c.loss > 0) continue;
            EXPECT_TRUE(nearRoundTrip("client", clientStats(), c.lagMs)) << c.name;
            EXPECT_TRUE(nearRoundTrip("server", serverStats(), c.lagMs)) << c.name;
        }
        for (uint32_t ms = 0; ms < kDeliverWithinMs && (client->data.size() < handedOver || server->data.size() < handedOver);
             ms += kStepMs) {
            step();
            clientLost.follow(clientStats());
            serverLost.follow(serverStats());
        }
        const uint32_t lostAfter = clientLost.total() + serverLost.total() - lostAtSettle;
        std::printf("%s seed %u at the end: lastPing %u/%u, averagePing %u/%u; lost %u before 10 s, %u after\n",
                    c.name, seed, clientStats().lastPing, serverStats().lastPing, clientStats().averagePing,
                    serverStats().averagePing, lostAtSettle, lostAfter);
        if (c.loss == 0) {
            EXPECT_EQ(lostAfter, 0u) << c.name << ": packets counted lost after 10 s";
        }
        EXPECT_TRUE(receivedInOrder(*server, handedOver)) << c.name << " seed " << seed;
        EXPECT_TRUE(receivedInOrder(*client, handedOver)) << c.name << " seed " << seed;
        EXPECT_EQ(client->count("closed") + server->count("closed"), 0) << c.name << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LongTrips,
                         ::testing::Values(LongPathCase{"lag600", 0.0f, 600}, LongPathCase{"lag800", 0.0f, 800},
                                           LongPathCase{"lag1000", 0.0f, 1000}, LongPathCase{"lag1250", 0.0f, 1250},
                                           LongPathCase{"lag600Loss10", 0.1f, 600},
                                           LongPathCase{"lag800Loss10", 0.1f, 800},
                                           LongPathCase{"lag1000Loss10", 0.1f, 1000},
                                           LongPathCase{"lag1250Loss10", 0.1f, 1250}),
                         [](const ::testing::TestParamInfo<LongPathCase>& info) { return std::string(info.param.name); });

}  // namespace
