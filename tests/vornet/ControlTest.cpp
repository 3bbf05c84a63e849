// Two controls in one process over in-process sockets, with the library
// clock under the test's hand: handshake outcomes, disconnects, time-outs,
// application data, levels and management calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ControlSupport.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_control_private.h"
#include "vornet/src/vornet_core.h"

namespace {

using namespace control_test;

constexpr unsigned short kScriptPort = 9;

class Controls : public InProcessControls<RecordingControl> {
protected:
    void TearDown() override
    {
        InProcessControls::TearDown();
        // Both builds read what they wrote, item for item.
        EXPECT_FALSE(LogLines::contains("Asymmetrical"));
    }

    unsigned connect(uint32_t requestValue = 0)
    {
        return client->VNet_Connect(transport_test::localPort(kServerPort),
                                    requestValue ? valueStream(requestValue) : nullptr);
    }
};

// ---------------------------------------------------------------------------
// Handshake outcomes

struct HandshakeCase {
    const char* name;
    bool accept;
    uint32_t reply;
    unsigned clientResult;
    int established;
};

class Handshake : public Controls, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(Handshake, EachSideHearsItsOutcome)
{
    const HandshakeCase& c = GetParam();
    server->acceptRequests = c.accept;
    server->replyValue = c.reply;
    const unsigned id = connect(0x1234);
    ASSERT_EQ(id, 1u);
    pump();

    const Event* request = server->find("request");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->id, 1u);
    EXPECT_TRUE(request->hasValue);
    EXPECT_EQ(request->value, 0x1234u);

    const Event* result = client->find("result");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->id, id);
    EXPECT_EQ(result->code, c.clientResult);
    EXPECT_EQ(result->hasValue, c.reply != 0);
    if (c.reply) {
        EXPECT_EQ(result->value, c.reply);
    }
    EXPECT_EQ(client->count("result"), 1);
    EXPECT_EQ(server->count("established"), c.established);
    EXPECT_EQ(server->count("closed") + client->count("closed"), 0);
    EXPECT_EQ(client->VNet_getPeer(id) != nullptr, c.accept);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Handshake,
                         ::testing::Values(HandshakeCase{"accept", true, 0, eVNet_ConnectAccepted, 1},
                                           HandshakeCase{"acceptWithReply", true, 77, eVNet_ConnectAccepted, 1},
                                           HandshakeCase{"denyWithReply", false, 99, eVNet_ConnectDenied, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, DeniedConnectionsAreRemovedOnBothSides)
{
    server->acceptRequests = false;
    const unsigned id = connect();
    pump(20);
    EXPECT_EQ(client->VNet_getPeer(id), nullptr);
    EXPECT_EQ(server->VNet_getPeer(1), nullptr);
    EXPECT_EQ(server->VNet_getGroupManager().getGroupSize(VNET_CONNGROUP_ALL), 0u);
}

TEST_F(Controls, ConnectingToNobodyTimesOutAtTheBoundary)
{
    // A socket that takes the request and never answers.
    ScriptedPeer silent(kScriptPort, kClientPort);
    const unsigned id = client->VNet_Connect(transport_test::localPort(kScriptPort), nullptr);
    ASSERT_NE(id, 0u);
    client->step();
    // The request was sent at this time; the time-out counts from it.
    clock.advance(1000);
    client->step();
    EXPECT_EQ(client->count("result"), 0) << "exactly the time-out has passed, not more";
    clock.advance(1);
    client->step();
    const Event* result = client->find("result");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, unsigned(eVNet_ConnectTimedOut));
    EXPECT_EQ(client->VNet_getPeer(id), nullptr);
    // It kept asking while it waited.
    int requests = 0;
    for (const Wire& wire : silent.drain()) requests += wire.kind == 2;
    EXPECT_GT(requests, 1);
}

TEST_F(Controls, UnresolvableHostReportsLater)
{
    ASSERT_TRUE(client->VNet_initSockets(true, 0, kClientPort, 0));
    VNet_Address address;
    ASSERT_TRUE(address.setAddress(eVNet_AddressUDP, 0, "no-such-host.invalid:4000"));
    const unsigned id = client->VNet_Connect(address, nullptr);
    ASSERT_NE(id, 0u) << "the failure arrives later";
    for (int i = 0; i < 1000 && client->count("result") == 0; ++i) {
        client->step();
        Vornet::Sleep(10);
    }
    const Event* result = client->find("result");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, unsigned(eVNet_ConnectUnresolved));
}

TEST_F(Controls, DisconnectWhileTheNameIsLookedUpEndsAtOnce)
{
    ASSERT_TRUE(client->VNet_initSockets(true, 0, kClientPort, 0));
    VNet_Address address;
    ASSERT_TRUE(address.setAddress(eVNet_AddressUDP, 0, "localhost:4000"));
    const unsigned id = client->VNet_Connect(address, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(client->VNet_Disconnect(id, valueStream(1)));
    client->step();
    EXPECT_EQ(client->VNet_getPeer(id), nullptr) << "nothing was sent: nobody to tell";
    for (int i = 0; i < 50; ++i) {
        client->step();
        clock.advance(10);
    }
    EXPECT_EQ(client->count("result") + client->count("closed"), 0) << "the application ended it itself";
}

TEST_F(Controls, ConnectWithoutAddressFailsAtOnce)
{
    ASSERT_TRUE(client->VNet_initSockets(true, 0, kClientPort, 0));
    VNet_Address nowhere;
    nowhere.setType(eVNet_AddressUDP);
    nowhere.setPort(4000);
    EXPECT_EQ(client->VNet_Connect(nowhere, valueStream(1)), 0u);
    // Ids are never reused, failed attempts included.
    EXPECT_EQ(connect(), 2u);
}

TEST_F(Controls, WrongVersionIsAnsweredAndReported)
{
    // A hand-built request of version 2 is answered with WrongVersion.
    ScriptedPeer peer(kScriptPort, kServerPort);
    peer.send(Wire{true, 2, 0, 8, 0xFF, 0, false, [](VNet_BitStream& s) { requestBody(s, 2); }}, 8);
    server->step();
    Wire answer;
    ASSERT_TRUE(peer.receive(&answer));
    EXPECT_EQ(answer.kind, 4);
    EXPECT_EQ(server->count("request"), 0);

    // A real opener told so by a peer hears result 4.
    ScriptedPeer acceptor(kScriptPort + 1, kClientPort);
    const unsigned id = client->VNet_Connect(transport_test::localPort(kScriptPort + 1), nullptr);
    client->step();
    Wire request;
    ASSERT_TRUE(acceptor.receive(&request));
    ASSERT_EQ(request.kind, 2);
    acceptor.send(Wire{true, 4, 0, 9, 0xFF, 0, false, {}});
    client->step();
    const Event* result = client->find("result");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, unsigned(eVNet_ConnectWrongVersion));
    EXPECT_EQ(client->VNet_getPeer(id), nullptr);
}

TEST_F(Controls, RequestWithWrongMarkerIsDroppedSilently)
{
    ScriptedPeer peer(kScriptPort, kServerPort);
    peer.send(Wire{true, 2, 0, 8, 0xFF, 0, false, [](VNet_BitStream& s) {
                       for (int i = 0; i < 7; ++i) s.addBool(true);
                       s.addInt(3, 16);
                   }},
              8);
    server->step();
    Wire answer;
    EXPECT_FALSE(peer.receive(&answer));
    EXPECT_EQ(server->count("request"), 0);
}

TEST_F(Controls, SecondRequestFromTheSamePeerResetsTheConnection)
{
    const unsigned id = connect();
    pump();
    ASSERT_EQ(server->count("established"), 1);
    // Another request from the client's own address: a restarted opener.
    ScriptedPeer restarted(kClientPort, kServerPort);
    restarted.send(Wire{true, 2, 0, 8, 0xFF, 0, false, [](VNet_BitStream& s) { requestBody(s, 3, 20); }}, 8);
    server->step();
    const Event* closed = server->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseReset));
    EXPECT_EQ(server->count("request"), 1) << "the resetting request itself is dropped";
    (void)id;
}

TEST_F(Controls, OpenerResetByTheSamePeerStillHearsItsResult)
{
    ScriptedPeer peer(kScriptPort, kClientPort);
    const unsigned id = client->VNet_Connect(transport_test::localPort(kScriptPort), nullptr);
    client->step();
    peer.drain();
    // The peer opens towards the client at the same moment.
    peer.send(Wire{true, 2, 0, 8, 0xFF, 0, false, [](VNet_BitStream& s) { requestBody(s); }}, 8);
    client->step();
    const Event* result = client->find("result");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->id, id);
    EXPECT_EQ(result->code, unsigned(eVNet_ConnectTimedOut));
}

// ---------------------------------------------------------------------------
// Established connections

TEST_F(Controls, DisconnectIsAnnouncedAndHeardOnBothSides)
{
    const unsigned id = connect();
    pump();
    ASSERT_TRUE(client->VNet_Disconnect(id, valueStream(0xBEEF)));
    pump();
    const Event* serverClosed = server->find("closed");
    ASSERT_NE(serverClosed, nullptr);
    EXPECT_EQ(serverClosed->code, unsigned(eVNet_CloseDisconnected));
    EXPECT_TRUE(serverClosed->hasValue);
    EXPECT_EQ(serverClosed->value, 0xBEEFu);
    const Event* clientClosed = client->find("closed");
    ASSERT_NE(clientClosed, nullptr);
    EXPECT_EQ(clientClosed->code, unsigned(eVNet_CloseDisconnected));
    EXPECT_EQ(client->VNet_getPeer(id), nullptr);
    EXPECT_EQ(server->VNet_getPeer(1), nullptr);
    EXPECT_FALSE(client->VNet_Disconnect(id, valueStream(1))) << "the id names no connection any more";
}

// A crowd large enough for the server's connection indexes to grow several
// times: every datagram reaches the connection of the client that sent it
// and data for an id reaches that id's client, while clients come and go.
TEST_F(Controls, EachOfACrowdOfClientsKeepsItsOwnConnection)
{
    constexpr unsigned short kFirstPort = 100;
    constexpr int kCount = 150;
    std::vector<std::unique_ptr<RecordingControl>> crowd;
    for (int i = 0; i < kCount; ++i) {
        crowd.push_back(std::make_unique<RecordingControl>());
        ASSERT_TRUE(crowd.back()->VNet_initSockets(false, 0, static_cast<unsigned short>(kFirstPort + i), 0));
    }
    auto pumpCrowd = [&] {
        for (int step = 0; step < 10; ++step) {
            for (auto& member : crowd) member->step();
            server->step();
            clock.advance(10);
        }
    };
    // The server's id of each member's connection, 0 while there is none.
    std::vector<unsigned> serverIds(kCount, 0);
    auto connectMembers = [&](int first) {
        server->events.clear();
        for (int i = first; i < kCount; i += 2)
            ASSERT_NE(crowd[i]->VNet_Connect(transport_test::localPort(kServerPort), nullptr), 0u);
        pumpCrowd();
        for (const Event& event : server->events) {
            if (event.name != "established") continue;
            const VNet_Address* peer = server->VNet_getPeer(event.id);
            ASSERT_NE(peer, nullptr);
            serverIds[peer->getPort() - kFirstPort] = event.id;
        }
    };
    // Data both ways carries the member's port.
    auto expectExchange = [&] {
        server->data.clear();
        for (int i = 0; i < kCount; ++i) {
            crowd[i]->data.clear();
            if (!serverIds[i]) continue;
            ASSERT_TRUE(server->VNet_sendData(serverIds[i], valueStream(kFirstPort + i), eVNet_ReliableOrdered));
            ASSERT_TRUE(crowd[i]->VNet_sendData(crowd[i]->find("result")->id, valueStream(kFirstPort + i),
                                                eVNet_ReliableOrdered));
        }
        pumpCrowd();
        std::vector<uint32_t> expected;
        for (int i = 0; i < kCount; ++i) {
            if (!serverIds[i]) continue;
            expected.push_back(kFirstPort + i);
            EXPECT_EQ(crowd[i]->data, std::vector<uint32_t>{uint32_t(kFirstPort + i)}) << i;
        }
        std::sort(server->data.begin(), server->data.end());
        EXPECT_EQ(server->data, expected);
    };

    connectMembers(0);
    connectMembers(1);
    for (int i = 0; i < kCount; ++i) ASSERT_NE(serverIds[i], 0u) << i;
    expectExchange();

    for (int i = 0; i < kCount; i += 2) {
        ASSERT_TRUE(crowd[i]->VNet_Disconnect(crowd[i]->find("result")->id, nullptr));
        crowd[i]->events.clear();
    }
    pumpCrowd();
    for (int i = 0; i < kCount; i += 2) {
        EXPECT_EQ(server->VNet_getPeer(serverIds[i]), nullptr) << i;
        serverIds[i] = 0;
    }
    expectExchange();

    // Back from the same addresses, under new ids.
    connectMembers(0);
    for (int i = 0; i < kCount; i += 2) EXPECT_GT(serverIds[i], unsigned(kCount)) << i;
    expectExchange();
    crowd.clear();
}

// A socket keeps spare packets for each connection on it for as long as
// the connection stands, whichever way it ends, and a window of them only
// while some connection stands.
TEST_F(Controls, ConnectionsWidenTheirSocketsSparesWhileTheyStand)
{
    using Vornet_Private::PacketPool;
    auto spares = [](RecordingControl& control) {
        return VNet_Control_Private::of(&control)->localSocket->packets().keptMost();
    };
    const unsigned opened = connect();
    pump();
    ASSERT_NE(server->VNet_getPeer(1), nullptr);
    EXPECT_EQ(spares(*server), PacketPool::kKept + PacketPool::kKeptPerUser);
    EXPECT_EQ(spares(*client), PacketPool::kKept + PacketPool::kKeptPerUser);
    ASSERT_TRUE(client->VNet_Disconnect(opened, nullptr));
    pump();
    ASSERT_EQ(server->VNet_getPeer(1), nullptr);
    EXPECT_EQ(spares(*server), PacketPool::kKeptUnused);
    EXPECT_EQ(spares(*client), PacketPool::kKeptUnused);

    server->acceptRequests = false;
    const unsigned denied = connect();
    pump(20);
    ASSERT_EQ(client->VNet_getPeer(denied), nullptr);
    EXPECT_EQ(spares(*server), PacketPool::kKeptUnused);
    EXPECT_EQ(spares(*client), PacketPool::kKeptUnused);
}

TEST_F(Controls, AControlWithAnIdOfItsOwnIsReachedOverSocketsWithoutIds)
{
    // Without ids in the header every datagram is for whoever reads.
    server->VNet_setControlID(5);
    connect();
    pump();
    EXPECT_EQ(server->count("established"), 1);
    ASSERT_NE(client->find("result"), nullptr);
    EXPECT_EQ(client->find("result")->code, unsigned(eVNet_ConnectAccepted));
}

TEST_F(Controls, IdleConnectionStaysUpAndSilentPeerTimesOut)
{
    const unsigned id = connect();
    pump(300, 10);  // three seconds, three time-outs long
    EXPECT_EQ(client->count("closed") + server->count("closed"), 0);
    ASSERT_NE(client->VNet_getPeer(id), nullptr);
    EXPECT_GT(client->VNet_getConnectionStats(id).packetsSentLastSecond, 0u);

    // The server stops processing: the client times out after 1000 ms.
    for (int i = 0; i < 120; ++i) {
        client->step();
        clock.advance(10);
    }
    const Event* closed = client->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseTimedOut));
}

TEST_F(Controls, DestroyingAControlTellsItsPeers)
{
    connect();
    pump();
    client.reset();
    server->step();
    const Event* closed = server->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseDisconnected));
}

TEST_F(Controls, OrderedAndUnreliableDataArrive)
{
    const unsigned id = connect();
    pump();
    for (uint32_t i = 0; i < 40; ++i) ASSERT_TRUE(client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered));
    pump(40);
    ASSERT_EQ(server->data.size(), 40u);
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(server->data[i], i);

    server->data.clear();
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(5), eVNet_Unreliable));
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(6), eVNet_ReliableUnordered));
    pump();
    EXPECT_EQ(server->data, (std::vector<uint32_t>{5, 6}));
}

TEST_F(Controls, DataThatCannotTravelIsRefused)
{
    const unsigned id = connect();
    pump();
    EXPECT_FALSE(client->VNet_sendData(id, nullptr, eVNet_ReliableOrdered));
    EXPECT_FALSE(client->VNet_sendData(id, valueStream(1), eVNet_UnreliableNotify));
    EXPECT_FALSE(client->VNet_sendData(0, valueStream(1), eVNet_ReliableOrdered));
    // More than any packet can carry, even in-process.
    auto* huge = new VNet_BitStream(8);
    for (int i = 0; i < 65480 / 4; ++i) huge->addBool(true);
    for (int i = 0; huge->getBitCount() < 65480u * 8; ++i) huge->addInt(0xFFFFFFFFu, 32);
    EXPECT_FALSE(client->VNet_sendData(id, huge, eVNet_ReliableOrdered));
    // Nothing stuck: data after the refusals still flows.
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(3), eVNet_ReliableOrdered));
    pump();
    EXPECT_EQ(server->data, (std::vector<uint32_t>{3}));
}

TEST_F(Controls, LevelChangesAreAskedAndAnswered)
{
    const unsigned id = connect();
    pump();
    // The opener asks; the acceptor's application decides.
    ASSERT_TRUE(client->VNet_requestVornMode(id, 4));
    pump();
    const Event* asked = server->find("levelRequest");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->code, 4u);
    const Event* told = client->find("levelResult");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->code, 4u) << "result 0 at level 4";

    server->acceptLevels = false;
    client->events.clear();
    ASSERT_TRUE(client->VNet_requestVornMode(id, 5));
    pump();
    told = client->find("levelResult");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->code, 1005u) << "refused";

    // Levels above 127 are refused with result 1, nothing else happens.
    client->events.clear();
    server->events.clear();
    ASSERT_TRUE(client->VNet_requestVornMode(id, 200));
    pump();
    EXPECT_EQ(server->count("levelRequest"), 0);
    told = client->find("levelResult");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->code, 1200u);

    // The acceptor sets levels directly.
    EXPECT_TRUE(server->VNet_requestVornMode(1, 7));
    EXPECT_FALSE(server->VNet_requestVornMode(1, 128));
    EXPECT_FALSE(server->VNet_requestVornMode(99, 1));
}

// ---------------------------------------------------------------------------
// An answer larger than the requests under loss

// A server whose answer to every request is long: 1,000 bytes. Until the
// opener acknowledges it, the server sends back no more than three times
// the bytes that came from it, so the answer waits for several copies of
// the request, and once more when it is lost.
class LongAnswerControl : public RecordingControl {
public:
    static constexpr unsigned short kAnswerBytes = 1000;
    bool longAnswer = false;

    bool onConnectionRequest(unsigned int id, VNet_BitStream* request, VNet_BitStream* reply) override
    {
        const bool accepted = RecordingControl::onConnectionRequest(id, request, reply);
        if (longAnswer) {
            char bytes[kAnswerBytes] = {};
            reply->addBuffer(bytes, kAnswerBytes);
        }
        return accepted;
    }
    void onConnectResult(unsigned int id, unsigned int result, VNet_BitStream* reply) override
    {
        RecordingControl::onConnectResult(id, result, nullptr);
        char bytes[kAnswerBytes] = {};
        answerBytes = reply->getBuffer(bytes, kAnswerBytes);
    }

    // The bytes of the answer the opener got.
    unsigned short answerBytes = 0;
};

class LongAnswers : public InProcessControls<LongAnswerControl> {
protected:
    static constexpr unsigned short kFirstOpenerPort = 100;
    static constexpr int kOpeners = 30;
    static constexpr float kLoss = 0.2f;
    static constexpr uint32_t kStepMs = 5;

    void SetUp() override
    {
        InProcessControls::SetUp();
        // The half-open connection keeps its five seconds. The opener waits
        // for the answer no longer than the connection time-out, and an
        // answer of 1,000 bytes to a request of 12 needs 28 copies of it,
        // about six seconds, more for each copy lost and a round more for
        // each answer lost: three times the default, as the library's guide advises
        // for long answers on lossy links.
        Vornet_Private::setConnectionTimeout(60000);
        Vornet_Private::seedLossSimulation(54);
    }
    void TearDown() override
    {
        openers.clear();
        Vornet_Private::seedLossSimulation(0);
        InProcessControls::TearDown();
    }

    void stepAll()
    {
        for (auto& opener : openers) opener->step();
        server->step();
        clock.advance(kStepMs);
    }

    std::vector<std::unique_ptr<LongAnswerControl>> openers;
};

// Each client asks once and waits for its answer, one after another, with a
// fifth of the packets lost each way. Every copy of a request that comes
// keeps its half-open connection alive and makes room for the answer, so
// the application is asked once per client, however many rounds the answer
// takes.
TEST_F(LongAnswers, UnderLossEveryClientGetsInAndTheServerIsAskedOnceForEach)
{
    server->longAnswer = true;
    server->VNet_simulateLoss(0, kLoss);
    std::vector<uint32_t> handshakeMs;
    for (int i = 0; i < kOpeners; ++i) {
        openers.push_back(std::make_unique<LongAnswerControl>());
        LongAnswerControl& opener = *openers.back();
        ASSERT_TRUE(opener.VNet_initSockets(false, 0, static_cast<unsigned short>(kFirstOpenerPort + i), 0));
        opener.VNet_simulateLoss(0, kLoss);
        const uint32_t start = Vornet::getTime();
        opener.VNet_Connect(transport_test::localPort(kServerPort), nullptr);
        while (!opener.find("result") && Vornet::getTime() - start < 70000) stepAll();
        const Event* result = opener.find("result");
        ASSERT_NE(result, nullptr) << "client " << i;
        EXPECT_EQ(result->code, unsigned(eVNet_ConnectAccepted)) << "client " << i;
        EXPECT_EQ(opener.answerBytes, LongAnswerControl::kAnswerBytes) << "client " << i;
        handshakeMs.push_back(Vornet::getTime() - start);
        EXPECT_EQ(server->count("request"), i + 1) << "client " << i;
    }
    for (int i = 0; i < 1000 && server->count("established") < kOpeners; ++i) stepAll();
    EXPECT_EQ(server->count("established"), kOpeners);
    EXPECT_EQ(server->count("request"), kOpeners);
    EXPECT_EQ(server->count("closed"), 0);
    std::sort(handshakeMs.begin(), handshakeMs.end());
    std::printf("1,000-byte answer, %.0f%% loss each way: handshake median %u ms, 90th percentile %u ms, longest %u ms\n",
                kLoss * 100, handshakeMs[handshakeMs.size() / 2], handshakeMs[handshakeMs.size() * 9 / 10],
                handshakeMs.back());
}

}  // namespace
