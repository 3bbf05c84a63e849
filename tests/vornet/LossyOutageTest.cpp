// A link that goes down while ordered messages flow both ways, on slow and
// lossy paths: every datagram sent during the outage is lost, both ways.
// An outage shorter than the connection time-out ends no connection, however
// long the ordered data then waits for a message that went missing just
// before it, and every message arrives once and in order after it. An
// outage longer than the time-out ends the connection on both sides as
// timed out, and the line says that nothing came.
//
// Many seeds of the library's loss and lag simulation, in-process and on the
// stepped clock. To run more seeds, or to repeat one with the library's
// log of each run that goes wrong:
//   QUILLOW_LOSSY_OUTAGE_SEEDS=<seeds a path>  QUILLOW_LOSSY_OUTAGE_SEED=<first seed>
//   QUILLOW_LOSSY_OUTAGE_LOG=1
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "ControlSupport.h"
#include "SeedTable.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_core.h"

namespace {

using namespace control_test;

constexpr uint32_t kStepMs = 10;
constexpr uint32_t kDefaultTimeoutMs = 20000;
// Ordered messages flow this long before the link goes down, and are handed
// over all along, one each way every so often, until this long after it is
// back.
constexpr uint32_t kTalkBeforeMs = 4000;
constexpr uint32_t kTalkAfterMs = 4000;
constexpr uint32_t kSendEveryMs = 250;
// After the last message is handed over, how long the two sides may take
// to deliver every message.
constexpr uint32_t kDeliverWithinMs = 60000;
constexpr uint32_t kConnectWithinMs = 60000;

// Seeds a path, and the first: QUILLOW_LOSSY_OUTAGE_SEEDS and
// QUILLOW_LOSSY_OUTAGE_SEED run others by hand.
uint32_t seedsPerPath()
{
    return seed_table::seedsPerCase("QUILLOW_LOSSY_OUTAGE_SEEDS", {100, 100, 10});
}

uint32_t firstSeed()
{
    return seed_table::firstSeed("QUILLOW_LOSSY_OUTAGE_SEED");
}

struct OutageCase {
    float loss;
    // Each way, all along.
    uint32_t lagMs;
    uint32_t outageMs;
    uint32_t timeoutMs = kDefaultTimeoutMs;
};

std::string nameOf(const OutageCase& c)
{
    return "Loss" + std::to_string(int(c.loss * 100 + 0.5f)) + "Lag" + std::to_string(c.lagMs) + "Outage" +
           std::to_string(c.outageMs / 1000) + "s" + (c.outageMs % 1000 ? std::to_string(c.outageMs % 1000 / 100) : "") +
           (c.timeoutMs == kDefaultTimeoutMs ? "" : "Timeout" + std::to_string(c.timeoutMs / 1000) + "s");
}

void PrintTo(const OutageCase& c, std::ostream* out)
{
    *out << nameOf(c);
}

class LossyOutage : public LibraryFixture, public ::testing::WithParamInterface<OutageCase> {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        Vornet_Private::setConnectionTimeout(GetParam().timeoutMs);
    }
    void TearDown() override
    {
        client.reset();
        server.reset();
        library.Clear();
        Vornet_Private::seedLossSimulation(0);
        Vornet_Private::setConnectionTimeout(kDefaultTimeoutMs);
        EXPECT_FALSE(LogLines::contains("Assertion"));
    }

    void step()
    {
        client->step();
        server->step();
        clock.advance(kStepMs);
    }

    void setLoss(float loss)
    {
        for (ConnectingControl* side : {client.get(), server.get()}) side->VNet_simulateLoss(0, loss);
    }

    // A fresh pair of controls connected on the path, its losses fixed by
    // the seed, and a fresh run; false when they did not get through.
    bool connect(uint32_t seed)
    {
        handedOver = 0;
        refused = false;
        downAt = 0;
        Vornet_Private::seedLossSimulation(seed * 2654435761u + 12345u);
        server = std::make_unique<ConnectingControl>();
        client = std::make_unique<ConnectingControl>();
        server->VNet_setDebugName("server");
        client->VNet_setDebugName("client");
        if (!server->VNet_initSockets(false, 0, 2, 0) || !client->VNet_initSockets(false, 0, 1, 0)) return false;
        for (ConnectingControl* side : {client.get(), server.get()}) side->VNet_simulateLag(0, GetParam().lagMs);
        setLoss(GetParam().loss);
        client->VNet_Connect(transport_test::localPort(2), nullptr);
        for (uint32_t ms = 0; ms < kConnectWithinMs && !(client->connection && server->find("established"));
             ms += kStepMs) {
            step();
        }
        if (!client->connection || !server->find("established")) return false;
        serverSide = server->find("established")->id;
        return true;
    }

    // The next message each way, numbered from 0, while both sides are
    // connected; a refusal then is noted.
    void handOver()
    {
        if (client->count("closed") + server->count("closed") > 0) return;
        refused |= !client->VNet_sendData(client->connection, valueStream(handedOver), eVNet_ReliableOrdered);
        refused |= !server->VNet_sendData(serverSide, valueStream(handedOver), eVNet_ReliableOrdered);
        ++handedOver;
    }

    // Messages flow for a while, the link goes down for the outage and comes
    // back with its former loss, and messages go on being handed over for
    // a while after; over early when both sides have closed. The time the
    // link went down is kept in downAt.
    void talkThroughOutage()
    {
        const OutageCase c = GetParam();
        const uint32_t handOverUntil = kTalkBeforeMs + c.outageMs + kTalkAfterMs;
        for (uint32_t ms = 0; ms < handOverUntil; ms += kStepMs) {
            if (ms == kTalkBeforeMs) {
                setLoss(1.0f);
                downAt = Vornet::getTime();
            }
            if (ms == kTalkBeforeMs + c.outageMs) setLoss(c.loss);
            if (ms % kSendEveryMs == 0) handOver();
            step();
            if (closedOnBothSides()) return;
        }
    }

    bool closedOnBothSides() const { return client->count("closed") > 0 && server->count("closed") > 0; }

    static bool receivedInOrder(const ConnectingControl& side, uint32_t messages)
    {
        if (side.data.size() != messages) return false;
        for (uint32_t i = 0; i < messages; ++i) {
            if (side.data[i] != i) return false;
        }
        return true;
    }

    static std::string closeOf(const ConnectingControl& side)
    {
        const Event* closed = side.find("closed");
        return closed ? "reason " + std::to_string(closed->code) : "open";
    }

    TestClock clock;
    std::unique_ptr<ConnectingControl> server;
    std::unique_ptr<ConnectingControl> client;
    unsigned serverSide = 0;
    uint32_t handedOver = 0;
    bool refused = false;
    uint32_t downAt = 0;
};

// Shorter than the time-out: no connection ends, and every message handed
// over before, during and after the outage arrives once and in order.
class OutageShorterThanTheTimeOut : public LossyOutage {};

TEST_P(OutageShorterThanTheTimeOut, EndsNoConnectionAndEveryMessageArrivesOnceInOrder)
{
    const OutageCase c = GetParam();
    const uint32_t seeds = seedsPerPath();
    std::ostringstream wrong;
    uint32_t ended = 0;
    uint32_t slowest = 0;
    for (uint32_t seed = firstSeed(); seed < firstSeed() + seeds; ++seed) {
        ASSERT_TRUE(connect(seed)) << nameOf(c) << ", seed " << seed;
        LogLines::clear();
        talkThroughOutage();
        const uint32_t lastHandedOver = Vornet::getTime();
        for (uint32_t ms = 0; ms < kDeliverWithinMs && !closedOnBothSides() &&
                              !(client->data.size() >= handedOver && server->data.size() >= handedOver);
             ms += kStepMs) {
            step();
        }
        slowest = std::max(slowest, Vornet::getTime() - lastHandedOver);
        const bool closed = client->count("closed") + server->count("closed") > 0;
        ended += closed;
        if (closed || refused || !receivedInOrder(*client, handedOver) || !receivedInOrder(*server, handedOver)) {
            wrong << "seed " << seed << ": client " << closeOf(*client) << ", " << client->data.size()
                  << " messages; server " << closeOf(*server) << ", " << server->data.size() << " messages; of "
                  << handedOver << (refused ? "; a message refused" : "")
                  << (LogLines::contains("made no progress") ? "; ended as stalled" : "") << "\n";
            if (std::getenv("QUILLOW_LOSSY_OUTAGE_LOG")) wrong << LogLines::all();
        }
    }
    std::printf("%s: %u of %u seeds ended a connection; the slowest delivered everything %.1f s after the last "
                "message was handed over\n",
                nameOf(c).c_str(), ended, seeds, double(slowest) / 1000.0);
    EXPECT_EQ(wrong.str(), "") << nameOf(c);
}

// The slow and lossy paths at the default time-out, a shorter and a longer
// outage on the slowest, and shorter time-outs with outages to match.
INSTANTIATE_TEST_SUITE_P(Paths, OutageShorterThanTheTimeOut,
                         ::testing::Values(OutageCase{0.0f, 50, 18000}, OutageCase{0.1f, 50, 18000},
                                           OutageCase{0.2f, 50, 18000}, OutageCase{0.0f, 200, 18000},
                                           OutageCase{0.1f, 200, 18000}, OutageCase{0.2f, 200, 18000},
                                           OutageCase{0.0f, 400, 18000}, OutageCase{0.1f, 400, 18000},
                                           OutageCase{0.2f, 400, 18000}, OutageCase{0.2f, 400, 10000},
                                           OutageCase{0.2f, 400, 17000}, OutageCase{0.2f, 400, 7000, 10000},
                                           OutageCase{0.2f, 200, 3000, 5000}, OutageCase{0.1f, 50, 1000, 3000}),
                         [](const auto& info) { return nameOf(info.param); });

// Longer than the time-out: both sides end the connection as timed out, one
// time-out after the last datagram came through, before the link is back,
// and say that nothing came.
class OutageLongerThanTheTimeOut : public LossyOutage {};

TEST_P(OutageLongerThanTheTimeOut, EndsTheConnectionOnBothSidesAsTimedOut)
{
    const OutageCase c = GetParam();
    const uint32_t seeds = seedsPerPath();
    std::ostringstream wrong;
    for (uint32_t seed = firstSeed(); seed < firstSeed() + seeds; ++seed) {
        ASSERT_TRUE(connect(seed)) << nameOf(c) << ", seed " << seed;
        LogLines::clear();
        talkThroughOutage();
        const uint32_t closedAfter = Vornet::getTime() - downAt;
        const bool timedOut = closeOf(*client) == "reason " + std::to_string(unsigned(eVNet_CloseTimedOut)) &&
                              closeOf(*server) == "reason " + std::to_string(unsigned(eVNet_CloseTimedOut));
        if (!timedOut || closedAfter > c.timeoutMs + c.lagMs + 2 * kStepMs || LogLines::contains("made no progress") ||
            !LogLines::contains("]: connection timeout")) {
            wrong << "seed " << seed << ": client " << closeOf(*client) << ", server " << closeOf(*server)
                  << ", " << closedAfter << " ms after the link went down"
                  << (LogLines::contains("made no progress") ? ", as stalled" : "") << "\n";
        }
    }
    EXPECT_EQ(wrong.str(), "") << nameOf(c);
}

INSTANTIATE_TEST_SUITE_P(Paths, OutageLongerThanTheTimeOut,
                         ::testing::Values(OutageCase{0.0f, 50, 25000}, OutageCase{0.2f, 50, 25000},
                                           OutageCase{0.1f, 200, 25000}, OutageCase{0.0f, 400, 25000},
                                           OutageCase{0.2f, 400, 25000}, OutageCase{0.2f, 400, 8000, 5000}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
