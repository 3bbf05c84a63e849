// The acknowledgement of a disconnect goes once, and the side that took the
// disconnect is gone right after: when that acknowledgement is lost, the
// disconnecting side sends its disconnect again, and the ended connection's
// record answers it, so that both sides end with reason 0 soon, not by the
// time-out. In-process with the library's loss and lag simulations and the
// library clock under the test's hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "ControlSupport.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_control_private.h"
#include "vornet/src/vornet_core.h"

namespace {

using namespace control_test;

constexpr uint32_t kStepMs = 5;

// A control that notes the library time of its first close.
class TimedControl : public RecordingControl {
public:
    uint32_t closedAt = 0;

    void onConnectionClosed(unsigned int id, unsigned int reason, VNet_BitStream* stream) override
    {
        RecordingControl::onConnectionClosed(id, reason, stream);
        if (!closedAt) closedAt = Vornet::getTime();
    }
    bool closed() const { return find("closed") != nullptr; }
    unsigned closeReason() const { return find("closed")->code; }
    size_t endedRecords() const { return VNet_Control_Private::of(const_cast<TimedControl*>(this))->endedConnections.count(); }
};

class EndingLink : public InProcessControls<TimedControl> {
protected:
    void SetUp() override
    {
        InProcessControls::SetUp();
        // The default: an end by time-out shows as one.
        Vornet_Private::setConnectionTimeout(20000);
    }
    void TearDown() override
    {
        Vornet_Private::seedLossSimulation(0);
        InProcessControls::TearDown();
    }

    static void setLink(TimedControl& side, uint32_t lagMs, float loss)
    {
        side.VNet_simulateLag(0, lagMs);
        side.VNet_simulateLoss(0, loss);
    }

    // A fresh client, connected to the server; false when it did not get
    // in. The ids of the connection on both sides.
    bool connectNewClient(unsigned* clientId, unsigned* serverId)
    {
        client = std::make_unique<TimedControl>();
        if (!client->VNet_initSockets(false, 0, kClientPort, 0)) return false;
        client->VNet_setDebugName("client");
        server->events.clear();
        server->closedAt = 0;
        *clientId = client->VNet_Connect(transport_test::localPort(kServerPort), nullptr);
        for (int i = 0; i < 4000 && !(server->find("established") && client->find("result")); ++i) step();
        const Event* established = server->find("established");
        *serverId = established ? established->id : 0;
        return established && client->find("result") && client->find("result")->code == eVNet_ConnectAccepted;
    }

    void step()
    {
        client->step();
        server->step();
        clock.advance(kStepMs);
    }

    struct LossyEnd {
        bool closed = false;
        unsigned clientReason = 0;
        unsigned serverReason = 0;
        // From the disconnect call to the later of the two closes.
        uint32_t lastCloseMs = 0;
        bool clean() const
        {
            return clientReason == eVNet_CloseDisconnected && serverReason == eVNet_CloseDisconnected;
        }
    };

    // A new client over a link that loses 30% each way, with these lags and
    // the loss simulation's run fixed by the seed; one side ends the
    // connection at once, and both are stepped until they have closed, for
    // 20 s at most. The client's port is free for the next one after.
    LossyEnd endOverLossyLink(uint32_t serverLag, uint32_t clientLag, uint32_t seed, bool clientEnds)
    {
        constexpr float kLoss = 0.3f;
        LossyEnd end;
        Vornet_Private::seedLossSimulation(seed);
        setLink(*server, serverLag, kLoss);
        unsigned clientId = 0;
        unsigned serverId = 0;
        if (!connectNewClient(&clientId, &serverId)) return end;
        setLink(*client, clientLag, kLoss);
        const uint32_t start = Vornet::getTime();
        const bool asked = clientEnds ? client->VNet_Disconnect(clientId, nullptr)
                                      : server->VNet_Disconnect(serverId, nullptr);
        stepUntilBothClosed(20000);
        end.closed = asked && client->closed() && server->closed();
        if (end.closed) {
            end.clientReason = client->closeReason();
            end.serverReason = server->closeReason();
            end.lastCloseMs = std::max(client->closedAt, server->closedAt) - start;
        }
        for (int i = 0; i < 10; ++i) step();
        client.reset();
        return end;
    }

    // A new client that connects and ends the connection at once, on a
    // clean link: whether both sides closed, the server keeping its record.
    bool clientEndsAtOnce()
    {
        unsigned clientId = 0;
        unsigned serverId = 0;
        if (!connectNewClient(&clientId, &serverId) || !client->VNet_Disconnect(clientId, nullptr)) return false;
        stepUntilBothClosed(5000);
        return client->closed() && server->closed();
    }

    // Steps until both have closed or the time is up; the time taken.
    uint32_t stepUntilBothClosed(uint32_t limitMs)
    {
        uint32_t ms = 0;
        for (; ms < limitMs && !(client->closed() && server->closed()); ms += kStepMs) step();
        return ms;
    }
};

// ---------------------------------------------------------------------------
// Every acknowledgement of the taken disconnect lost

struct LostAckCase {
    bool clientEnds;
    uint32_t lagMs;
};

void PrintTo(const LostAckCase& c, std::ostream* os)
{
    *os << (c.clientEnds ? "client" : "server") << " ends, lag " << c.lagMs << " ms";
}

class LostAcknowledgement : public EndingLink, public ::testing::WithParamInterface<LostAckCase> {};

// The side that takes the disconnect loses everything it sends from then
// on until its connection is gone: the acknowledgement on its own and the
// one more packet that carries it.
TEST_P(LostAcknowledgement, TheDisconnectingSideEndsWithReasonZeroWithinTwoSeconds)
{
    const LostAckCase c = GetParam();
    setLink(*server, c.lagMs, 0.0f);
    unsigned clientId = 0;
    unsigned serverId = 0;
    ASSERT_TRUE(connectNewClient(&clientId, &serverId));
    setLink(*client, c.lagMs, 0.0f);
    TimedControl& ending = c.clientEnds ? *client : *server;
    TimedControl& taking = c.clientEnds ? *server : *client;
    ASSERT_TRUE(ending.VNet_Disconnect(c.clientEnds ? clientId : serverId, valueStream(5)));
    setLink(taking, c.lagMs, 1.0f);
    uint32_t ms = 0;
    for (; ms < 20000 && !taking.closed(); ms += kStepMs) step();
    ASSERT_TRUE(taking.closed());
    EXPECT_EQ(taking.closeReason(), unsigned(eVNet_CloseDisconnected));
    EXPECT_EQ(taking.find("closed")->value, 5u);
    // Gone with the step after the close; its record answers from then on.
    step();
    ASSERT_EQ(taking.VNet_getPeer(c.clientEnds ? serverId : clientId), nullptr);
    setLink(taking, c.lagMs, 0.0f);
    for (ms = 0; ms < 20000 && !ending.closed(); ms += kStepMs) step();
    ASSERT_TRUE(ending.closed());
    EXPECT_EQ(ending.closeReason(), unsigned(eVNet_CloseDisconnected));
    EXPECT_LE(ending.closedAt - taking.closedAt, 2000u);
    EXPECT_FALSE(LogLines::contains("connection timeout"));
    EXPECT_EQ(client->count("closed") + server->count("closed"), 2);
}

INSTANTIATE_TEST_SUITE_P(Sides, LostAcknowledgement,
                         ::testing::Values(LostAckCase{true, 0}, LostAckCase{true, 100}, LostAckCase{true, 300},
                                           LostAckCase{false, 0}, LostAckCase{false, 300}),
                         [](const ::testing::TestParamInfo<LostAckCase>& info) {
                             return std::string(info.param.clientEnds ? "Client" : "Server") + "EndsLag" +
                                    std::to_string(info.param.lagMs);
                         });

// ---------------------------------------------------------------------------
// A lossy, slow link

// 30% loss each way and 100 to 300 ms lag, a different pair of lags and a
// different run of the loss simulation each time, the client and the
// server taking turns to end the connection. The bound is the issue's: at
// most one run in twenty may end otherwise.
TEST_F(EndingLink, AtThirtyPercentLossBothSidesEndWithReasonZeroWithinFiveSeconds)
{
    constexpr int kRuns = 20;
    int clean = 0;
    for (int run = 0; run < kRuns; ++run) {
        const uint32_t serverLag = 100 + uint32_t(run * 37) % 201;
        const uint32_t clientLag = 100 + uint32_t(run * 71 + 50) % 201;
        const bool clientEnds = run % 2 == 0;
        const LossyEnd end = endOverLossyLink(serverLag, clientLag, 1000u + uint32_t(run) * 7919u, clientEnds);
        ASSERT_TRUE(end.closed) << "run " << run;
        std::printf("run %d (%s ends, lag %u/%u ms): client %u, server %u, both closed after %u ms\n", run,
                    clientEnds ? "client" : "server", clientLag, serverLag, end.clientReason, end.serverReason,
                    end.lastCloseMs);
        clean += end.clean() && end.lastCloseMs <= 5000 ? 1 : 0;
    }
    EXPECT_GE(clean, kRuns - 1);
}

// Ended right after the start, a side's disconnect can wait behind a packet
// of the start the peer never took, as the rate request; the peer, gone
// once it took the disconnect, answers a copy of the disconnect only. Over
// many runs of the loss simulation at 30% each way, the ending side sends
// its disconnect again and both sides end with reason 0, not by the
// time-out.
TEST_F(EndingLink, EndedRightAfterTheStartBothSidesEndWithReasonZero)
{
    constexpr int kRuns = 200;
    uint32_t slowest = 0;
    for (int run = 0; run < kRuns; ++run) {
        const uint32_t lag = 100 + uint32_t(run * 53) % 201;
        const LossyEnd end = endOverLossyLink(lag, lag, 77u + uint32_t(run) * 104729u, run % 2 == 1);
        ASSERT_TRUE(end.closed) << "run " << run;
        EXPECT_TRUE(end.clean()) << "run " << run << ": client " << end.clientReason << ", server "
                                 << end.serverReason;
        slowest = std::max(slowest, end.lastCloseMs);
    }
    std::printf("the slowest end: %u ms\n", slowest);
}

// ---------------------------------------------------------------------------
// The record of an ended connection

// The server took the client's disconnect and keeps a record of it; the
// client comes back on its address at once and gets in.
TEST_F(EndingLink, AClientBackOnItsAddressGetsInPastTheRecord)
{
    ASSERT_TRUE(clientEndsAtOnce());
    ASSERT_EQ(server->endedRecords(), 1u);
    unsigned clientId = 0;
    unsigned serverId = 0;
    ASSERT_TRUE(connectNewClient(&clientId, &serverId));
    EXPECT_EQ(server->endedRecords(), 0u) << "the request of the peer started anew drops its record";
    ASSERT_TRUE(client->VNet_sendData(clientId, valueStream(42), eVNet_ReliableOrdered));
    for (int i = 0; i < 100 && server->data.empty(); ++i) step();
    EXPECT_EQ(server->data, (std::vector<uint32_t>{42}));
}

// Datagrams from the ended connection's peer that are no packet of it,
// or a packet cut short, are answered with nothing and open nothing; the
// record lasts as long as the peer may try, and no longer.
TEST_F(EndingLink, ForgedAndTruncatedDatagramsFromTheEndedPeerOpenNothing)
{
    ASSERT_TRUE(clientEndsAtOnce());
    client.reset();
    ASSERT_EQ(server->endedRecords(), 1u);
    const int requests = server->count("request");
    ScriptedPeer forger(kClientPort, kServerPort);
    // Nothing after the header; a numbered bit and nothing more; raw data;
    // a numbered packet whose kind runs off the end; and one well formed.
    forger.sendBits([](VNet_BitStream&) {});
    forger.sendBits([](VNet_BitStream& s) { s.addBool(true); });
    forger.sendBits([](VNet_BitStream& s) {
        s.addBool(false);
        s.addBool(false);
        s.addInt(7, 32);
    });
    forger.sendBits([](VNet_BitStream& s) {
        s.addBool(true);
        s.addBool(false);
        s.addBool(true);
    });
    forger.send(Wire{true, 1, 3, 0, 0xFF, 0, false, nullptr});
    server->step();
    EXPECT_EQ(server->count("request"), requests);
    EXPECT_TRUE(server->data.empty());
    int answers = 0;
    for (const Wire& wire : forger.drain()) answers += !wire.sequenced && wire.ackOnly ? 1 : 0;
    EXPECT_LE(answers, 1) << "one answer for the one numbered packet, at most";
    for (uint32_t ms = 0; ms <= Vornet_Private::connectionTimeout(); ms += 100) {
        server->step();
        clock.advance(100);
    }
    server->step();
    EXPECT_EQ(server->endedRecords(), 0u);
}

}  // namespace
