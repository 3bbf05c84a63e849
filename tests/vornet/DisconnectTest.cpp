// How a connection ends when the application ends it: the ordered data it
// sent before VNet_Disconnect reaches the peer before the close, and calls
// on a connection that is ending or has ended fail. In-process with the
// library clock under the test's hand, and over real UDP with loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ControlSupport.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_core.h"

namespace {

using namespace control_test;

constexpr unsigned short kNobodyPort = 7;

// Records application data among the other callbacks, so that their order
// shows, and runs what the test asks from inside the callbacks.
class EndingControl : public RecordingControl {
public:
    std::function<void(unsigned id, uint32_t value)> onData;
    // What calls on the connection returned from inside the callbacks that
    // tell of its end: true when any of them reported success.
    std::vector<bool> callsAtTheEnd;

    void onApplicationData(unsigned int id, VNet_BitStream* stream) override
    {
        RecordingControl::onApplicationData(id, stream);
        events.push_back(Event{"data", id, 0, true, data.back()});
        if (onData) onData(id, data.back());
    }
    void onConnectionClosed(unsigned int id, unsigned int reason, VNet_BitStream* stream) override
    {
        RecordingControl::onConnectionClosed(id, reason, stream);
        callsAtTheEnd.push_back(anyCallSucceeds(id));
    }
    void onConnectResult(unsigned int id, unsigned int result, VNet_BitStream* reply) override
    {
        RecordingControl::onConnectResult(id, result, reply);
        if (result != eVNet_ConnectAccepted) callsAtTheEnd.push_back(anyCallSucceeds(id));
    }

    bool anyCallSucceeds(unsigned id)
    {
        const bool sent = VNet_sendData(id, valueStream(1), eVNet_ReliableOrdered);
        const bool disconnected = VNet_Disconnect(id, valueStream(2));
        const bool level = VNet_requestVornMode(id, 1);
        return sent || disconnected || level;
    }

    // Where the callback of that name came among all, -1 when it did not.
    int position(const std::string& name) const
    {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].name == name) return int(i);
        }
        return -1;
    }
    int lastPosition(const std::string& name) const
    {
        int last = -1;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].name == name) last = int(i);
        }
        return last;
    }
};

// Two recording controls that run what the case asks from inside their
// callbacks. Open to the cases that end a connection.
class Ending : public InProcessControls<EndingControl> {
public:
    // Twice the steps of a plain pump: enough for a close to go both ways.
    void pump(int steps = 20, uint32_t ms = 10) { InProcessControls::pump(steps, ms); }

    // The client's id of a new connection, established on both sides.
    unsigned connect()
    {
        const int established = server->count("established");
        const unsigned id = client->VNet_Connect(transport_test::localPort(kServerPort), nullptr);
        pump();
        EXPECT_EQ(server->count("established"), established + 1);
        return id;
    }
};

// ---------------------------------------------------------------------------
// The data goes before the close

class DataBeforeTheClose : public Ending, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(DataBeforeTheClose, ArrivesWholeAndInOrderBeforeThePeerHearsOfTheEnd)
{
    const uint32_t messages = GetParam();
    const unsigned id = connect();
    for (uint32_t i = 0; i < messages; ++i) ASSERT_TRUE(client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered));
    ASSERT_TRUE(client->VNet_Disconnect(id, valueStream(0xBEEF)));
    pump(40);

    ASSERT_EQ(server->data.size(), size_t(messages));
    for (uint32_t i = 0; i < messages; ++i) EXPECT_EQ(server->data[i], i);
    const Event* closed = server->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseDisconnected));
    EXPECT_EQ(closed->value, 0xBEEFu) << "the reason travels with the disconnect";
    EXPECT_GT(server->position("closed"), server->lastPosition("data"));
    ASSERT_NE(client->find("closed"), nullptr);
    EXPECT_EQ(client->find("closed")->code, unsigned(eVNet_CloseDisconnected));
    EXPECT_EQ(client->VNet_getPeer(id), nullptr);
    EXPECT_FALSE(LogLines::contains("connection timeout"));
}

// One message, a few, and more than the eight that may be in flight at once.
INSTANTIATE_TEST_SUITE_P(Counts, DataBeforeTheClose, ::testing::Values(1u, 3u, 20u));

// Sent and disconnected before the peer has even answered: the data waits
// for the connection, and the disconnect for the data.
TEST_F(Ending, DataSentWhileConnectingArrivesBeforeTheClose)
{
    const unsigned id = client->VNet_Connect(transport_test::localPort(kServerPort), nullptr);
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(8), eVNet_ReliableOrdered));
    ASSERT_TRUE(client->VNet_Disconnect(id, valueStream(6)));
    pump(40);
    EXPECT_EQ(server->data, (std::vector<uint32_t>{8}));
    ASSERT_NE(server->find("closed"), nullptr);
    EXPECT_EQ(server->find("closed")->value, 6u);
    EXPECT_GT(server->position("closed"), server->position("data"));
    ASSERT_NE(client->find("result"), nullptr);
    EXPECT_EQ(client->find("result")->code, unsigned(eVNet_ConnectAccepted));
    EXPECT_EQ(client->count("closed"), 1);
}

TEST_F(Ending, AReplySentJustBeforeADisconnectFromTheDataCallbackArrives)
{
    const unsigned id = connect();
    std::vector<bool> answered;
    server->onData = [&](unsigned serverId, uint32_t value) {
        answered.push_back(server->VNet_sendData(serverId, valueStream(value + 100), eVNet_ReliableOrdered));
        answered.push_back(server->VNet_Disconnect(serverId, valueStream(77)));
    };
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(5), eVNet_ReliableOrdered));
    pump(40);

    EXPECT_EQ(answered, (std::vector<bool>{true, true}));
    ASSERT_EQ(client->data, (std::vector<uint32_t>{105}));
    const Event* closed = client->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseDisconnected));
    EXPECT_EQ(closed->value, 77u);
    EXPECT_GT(client->position("closed"), client->position("data"));
    ASSERT_NE(server->find("closed"), nullptr);
    EXPECT_EQ(server->find("closed")->code, unsigned(eVNet_CloseDisconnected));
}

// Until its disconnect goes, the connection carries the peer's data as
// before: the application can read what crosses its disconnect, but not
// answer it.
TEST_F(Ending, ThePeersDataStillArrivesWhileTheDisconnectWaits)
{
    const unsigned id = connect();
    for (uint32_t i = 0; i < 12; ++i) ASSERT_TRUE(client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered));
    ASSERT_TRUE(client->VNet_Disconnect(id, nullptr));
    ASSERT_TRUE(server->VNet_sendData(1, valueStream(500), eVNet_ReliableOrdered));
    pump(40);
    EXPECT_EQ(server->data.size(), 12u);
    EXPECT_EQ(client->data, (std::vector<uint32_t>{500}));
    EXPECT_EQ(client->count("closed"), 1);
    EXPECT_EQ(server->count("closed"), 1);
}

TEST_F(Ending, BothSidesDisconnectingAtOnceHearOneCloseEachAndTheirData)
{
    const unsigned id = connect();
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered));
        ASSERT_TRUE(server->VNet_sendData(1, valueStream(10 + i), eVNet_ReliableOrdered));
    }
    ASSERT_TRUE(client->VNet_Disconnect(id, nullptr));
    ASSERT_TRUE(server->VNet_Disconnect(1, nullptr));
    pump(40);
    EXPECT_EQ(server->data, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(client->data, (std::vector<uint32_t>{10, 11, 12}));
    for (EndingControl* side : {client.get(), server.get()}) {
        ASSERT_EQ(side->count("closed"), 1);
        EXPECT_EQ(side->find("closed")->code, unsigned(eVNet_CloseDisconnected));
    }
    EXPECT_FALSE(LogLines::contains("connection timeout"));
}

// The peer ends the connection while our disconnect waits for our data:
// its end is ours, at once, instead of a time-out.
TEST_F(Ending, APeerThatEndsFirstEndsAWaitingDisconnect)
{
    const unsigned id = connect();
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(1), eVNet_ReliableOrdered));
    ASSERT_TRUE(client->VNet_Disconnect(id, valueStream(3)));
    // The server's disconnect goes before the client's data has come.
    ASSERT_TRUE(server->VNet_Disconnect(1, valueStream(4)));
    server->step();
    pump(10);
    const Event* closed = client->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseDisconnected));
    EXPECT_EQ(closed->value, 4u) << "the server's reason";
    EXPECT_EQ(client->count("closed"), 1);
    EXPECT_EQ(client->VNet_getPeer(id), nullptr);
    EXPECT_FALSE(LogLines::contains("connection timeout"));
}

TEST_F(Ending, DataThatCannotGoEndsTheConnectionByTheTimeOut)
{
    const unsigned id = connect();
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(1), eVNet_ReliableOrdered));
    ASSERT_TRUE(client->VNet_Disconnect(id, nullptr));
    // The server no longer answers.
    for (int i = 0; i < 150; ++i) {
        client->step();
        clock.advance(10);
    }
    const Event* closed = client->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseTimedOut));
    EXPECT_EQ(client->VNet_getPeer(id), nullptr);
    EXPECT_TRUE(LogLines::contains("connection timeout"));
}

TEST_F(Ending, AControlDestroyedWhileItsDisconnectWaitsStillSaysGoodbye)
{
    const unsigned id = connect();
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(1), eVNet_ReliableOrdered));
    client->step();
    ASSERT_TRUE(client->VNet_Disconnect(id, valueStream(9)));
    client.reset();
    for (int i = 0; i < 5; ++i) {
        server->step();
        clock.advance(10);
    }
    const Event* closed = server->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseDisconnected));
    EXPECT_EQ(closed->value, 9u);
}

// ---------------------------------------------------------------------------
// Both sides ending while the client quits

// A client with messages queued disconnects; the server disconnects a
// little later, while the client's disconnect still waits or is on its
// way; the client's application destroys its control as soon as it hears
// of the end, as a program that quits does. The server must hear of the end
// by an announced disconnect, soon: not time out, and not keep the client's
// address taken for a client that comes back.
struct CrossingCase {
    uint32_t messages;
    uint32_t serverLagMs;
    uint32_t clientLagMs;
};

void PrintTo(const CrossingCase& c, std::ostream* os)
{
    *os << c.messages << " messages, lag " << c.serverLagMs << " ms server, " << c.clientLagMs << " ms client";
}

class QuittingClient : public Ending, public ::testing::WithParamInterface<CrossingCase> {
protected:
    static constexpr uint32_t kStepMs = 5;

    void SetUp() override
    {
        Ending::SetUp();
        // The default: an end by time-out shows as one.
        Vornet_Private::setConnectionTimeout(20000);
    }

    // A fresh client connected to the server; the server's id of it.
    unsigned connectNewClient(unsigned* clientId)
    {
        client = std::make_unique<EndingControl>();
        if (!client->VNet_initSockets(false, 0, kClientPort, 0)) return 0;
        client->VNet_simulateLag(0, GetParam().clientLagMs);
        server->events.clear();
        *clientId = client->VNet_Connect(transport_test::localPort(kServerPort), nullptr);
        for (int i = 0; i < 1000 && !server->find("established"); ++i) step();
        const Event* established = server->find("established");
        return established ? established->id : 0;
    }

    // One step of both, the client destroyed right after the step in which
    // it heard of the end.
    void step()
    {
        if (client) {
            client->step();
            if (client->find("closed")) client.reset();
        }
        server->step();
        clock.advance(kStepMs);
    }
};

TEST_P(QuittingClient, LeavesTheServerClosedByItsDisconnectWithinTwoSeconds)
{
    const CrossingCase c = GetParam();
    server->VNet_simulateLag(0, c.serverLagMs);
    uint32_t longestWaitMs = 0;
    // The server's disconnect follows the client's at many points of the
    // client's window and of the packets on their way.
    for (uint32_t delayMs = 0; delayMs <= 600; delayMs += 3 * kStepMs) {
        unsigned clientId = 0;
        const unsigned serverId = connectNewClient(&clientId);
        ASSERT_NE(serverId, 0u) << "delay " << delayMs;
        for (uint32_t i = 0; i < c.messages; ++i)
            ASSERT_TRUE(client->VNet_sendData(clientId, valueStream(i), eVNet_ReliableOrdered));
        ASSERT_TRUE(client->VNet_Disconnect(clientId, valueStream(1)));
        for (uint32_t ms = 0; ms < delayMs; ms += kStepMs) step();
        if (!server->VNet_Disconnect(serverId, valueStream(2))) {
            // The client's disconnect came first.
            ASSERT_NE(server->find("closed"), nullptr) << "delay " << delayMs;
        }
        uint32_t waitedMs = 0;
        while (!server->find("closed") && waitedMs < 20000) {
            step();
            waitedMs += kStepMs;
        }
        const Event* closed = server->find("closed");
        ASSERT_NE(closed, nullptr) << "delay " << delayMs;
        EXPECT_EQ(closed->code, unsigned(eVNet_CloseDisconnected)) << "delay " << delayMs;
        EXPECT_LE(waitedMs, 2000u) << "delay " << delayMs;
        longestWaitMs = std::max(longestWaitMs, waitedMs);
        EXPECT_EQ(server->count("closed"), 1) << "delay " << delayMs;
        // The client hears of the end by the first disconnect, and then
        // goes.
        for (int i = 0; i < 400 && client; ++i) step();
        EXPECT_EQ(client, nullptr) << "delay " << delayMs;
        client.reset();
    }
    std::printf("longest wait for the close: %u ms\n", longestWaitMs);
    EXPECT_FALSE(LogLines::contains("connection timeout"));
}

INSTANTIATE_TEST_SUITE_P(
    Lags, QuittingClient,
    ::testing::Values(CrossingCase{2000, 200, 0}, CrossingCase{2000, 200, 200}, CrossingCase{2000, 50, 120},
                      CrossingCase{0, 200, 0}, CrossingCase{0, 200, 200}, CrossingCase{3, 100, 100}),
    [](const ::testing::TestParamInfo<CrossingCase>& info) {
        return "messages" + std::to_string(info.param.messages) + "ServerLag" +
               std::to_string(info.param.serverLagMs) + "ClientLag" + std::to_string(info.param.clientLagMs);
    });

// ---------------------------------------------------------------------------
// A control destroyed with its window full

// Eight ordered messages in flight, unacknowledged, fill the window when the
// client's control is destroyed. The server hears the disconnect in its
// next step: after the messages in flight when they arrive, and by itself
// when none of them does.
struct FullWindowCase {
    const char* name;
    uint32_t lagMs;
    float loss;
    size_t delivered;
};

void PrintTo(const FullWindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullWindow : public Ending, public ::testing::WithParamInterface<FullWindowCase> {};

TEST_P(FullWindow, TheDestroyedControlsPeerHearsTheDisconnectAtOnce)
{
    const FullWindowCase c = GetParam();
    const unsigned id = connect();
    client->VNet_simulateLag(id, c.lagMs);
    client->VNet_simulateLoss(id, c.loss);
    for (uint32_t i = 0; i < 20; ++i) ASSERT_TRUE(client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered));
    client->step();
    client->step();
    ASSERT_EQ(server->data.size(), 0u);
    // The link lets the farewell through.
    client->VNet_simulateLoss(id, 0.0f);
    client.reset();
    server->step();

    const Event* closed = server->find("closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->code, unsigned(eVNet_CloseDisconnected));
    ASSERT_EQ(server->data.size(), c.delivered);
    for (uint32_t i = 0; i < c.delivered; ++i) EXPECT_EQ(server->data[i], i);
    EXPECT_GT(server->position("closed"), server->lastPosition("data"));
}

INSTANTIATE_TEST_SUITE_P(Ways, FullWindow,
                         ::testing::Values(FullWindowCase{"InFlightArrive", 0, 0.0f, 8},
                                           FullWindowCase{"InFlightHeldByLag", 300, 0.0f, 8},
                                           FullWindowCase{"InFlightLost", 0, 1.0f, 0}),
                         [](const ::testing::TestParamInfo<FullWindowCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Calls on an ending connection

// With data waiting the disconnect waits too; without, it goes at once.
class CallsAfterDisconnect : public Ending, public ::testing::WithParamInterface<bool> {};

TEST_P(CallsAfterDisconnect, Fail)
{
    const bool dataWaits = GetParam();
    const unsigned id = connect();
    if (dataWaits) {
        ASSERT_TRUE(client->VNet_sendData(id, valueStream(1), eVNet_ReliableOrdered));
    }
    ASSERT_TRUE(client->VNet_Disconnect(id, nullptr));
    for (int step = 0; step < 3 && client->VNet_getPeer(id); ++step) {
        EXPECT_FALSE(client->VNet_sendData(id, valueStream(2), eVNet_ReliableOrdered)) << "step " << step;
        EXPECT_FALSE(client->VNet_sendData(id, valueStream(3), eVNet_Unreliable)) << "step " << step;
        EXPECT_FALSE(client->VNet_Disconnect(id, valueStream(4))) << "step " << step;
        EXPECT_FALSE(client->VNet_requestVornMode(id, 1)) << "step " << step;
        client->step();
        server->step();
        clock.advance(10);
    }
    pump();
    EXPECT_EQ(server->data, dataWaits ? std::vector<uint32_t>{1} : std::vector<uint32_t>{});
    EXPECT_EQ(server->count("closed"), 1);
}

INSTANTIATE_TEST_SUITE_P(DataWaits, CallsAfterDisconnect, ::testing::Bool());

TEST_F(Ending, AGroupSendSkipsAConnectionThatIsEnding)
{
    const unsigned id = connect();
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(1), eVNet_ReliableOrdered));
    ASSERT_TRUE(client->VNet_Disconnect(id, nullptr));
    EXPECT_TRUE(client->VNet_sendDataToGroup(VNET_CONNGROUP_ALL, valueStream(2), eVNet_ReliableOrdered));
    pump(40);
    EXPECT_EQ(server->data, (std::vector<uint32_t>{1}));
}

// Each way a connection ends, and the calls made from the callback that
// tells of it.
struct EndCase {
    const char* name;
    std::function<void(Ending&)> end;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class CallsAtTheEnd : public Ending, public ::testing::WithParamInterface<EndCase> {};

// Steps the client alone, its peer silent, until the callback comes.
void stepAlone(Ending& f, const char* callback)
{
    for (int i = 0; i < 150 && !f.client->find(callback); ++i) {
        f.client->step();
        f.clock.advance(10);
    }
}

TEST_P(CallsAtTheEnd, Fail)
{
    GetParam().end(*this);
    const size_t told = client->callsAtTheEnd.size() + server->callsAtTheEnd.size();
    ASSERT_GT(told, 0u) << "no callback told of an end";
    for (bool succeeded : client->callsAtTheEnd) EXPECT_FALSE(succeeded) << "client";
    for (bool succeeded : server->callsAtTheEnd) EXPECT_FALSE(succeeded) << "server";
    EXPECT_LE(client->count("closed"), 1);
    EXPECT_LE(server->count("closed"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CallsAtTheEnd,
    ::testing::Values(
        // The server's own disconnect acknowledged, and the client told by it.
        EndCase{"Disconnected",
                [](Ending& f) {
                    f.connect();
                    ASSERT_TRUE(f.server->VNet_Disconnect(1, nullptr));
                    f.pump();
                }},
        EndCase{"TimedOut",
                [](Ending& f) {
                    f.connect();
                    stepAlone(f, "closed");
                    ASSERT_NE(f.client->find("closed"), nullptr);
                }},
        EndCase{"Reset",
                [](Ending& f) {
                    f.connect();
                    ScriptedPeer restarted(Ending::kClientPort, Ending::kServerPort);
                    restarted.send(Wire{true, 2, 0, 8, 0xFF, 0, false,
                                        [](VNet_BitStream& s) { requestBody(s, 3, 20); }},
                                   8);
                    f.server->step();
                    ASSERT_NE(f.server->find("closed"), nullptr);
                    EXPECT_EQ(f.server->find("closed")->code, unsigned(eVNet_CloseReset));
                }},
        EndCase{"Refused",
                [](Ending& f) {
                    f.server->acceptRequests = false;
                    const unsigned id = f.client->VNet_Connect(transport_test::localPort(Ending::kServerPort), nullptr);
                    for (int i = 0; i < 20 && !f.client->find("result"); ++i) f.pump(1);
                    ASSERT_NE(f.client->find("result"), nullptr);
                    EXPECT_EQ(f.client->find("result")->code, unsigned(eVNet_ConnectDenied));
                    EXPECT_FALSE(f.client->VNet_Disconnect(id, nullptr)) << "after the callback too";
                }},
        EndCase{"ConnectTimedOut",
                [](Ending& f) {
                    f.client->VNet_Connect(transport_test::localPort(kNobodyPort), nullptr);
                    stepAlone(f, "result");
                    ASSERT_NE(f.client->find("result"), nullptr);
                    EXPECT_EQ(f.client->find("result")->code, unsigned(eVNet_ConnectTimedOut));
                }}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Over UDP with loss

// Two controls over real UDP on 127.0.0.1 with the real clock, every
// packet of both dropped at the given rate.
class LossyUdpEnding : public LibraryFixture {
protected:
    static constexpr float kLoss = 0.25f;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        server = std::make_unique<EndingControl>();
        serverPort = openOnAnyUdpPort(*server);
        ASSERT_NE(serverPort, 0);
        server->VNet_simulateLoss(0, kLoss);
    }
    void TearDown() override
    {
        client.reset();
        server.reset();
        Vornet_Private::seedLossSimulation(0);
        library.Clear();
    }

    template <typename Condition>
    bool runUntil(Condition done, int limitMs = 20000)
    {
        for (int ms = 0; ms < limitMs; ++ms) {
            if (done()) return true;
            if (client) client->step();
            server->step();
            Vornet::Sleep(1);
        }
        return done();
    }

    // A new client on a port of its own, connected: the one before may
    // still be waiting for the acknowledgement of its last packet.
    unsigned connectNewClient(uint32_t seed)
    {
        Vornet_Private::seedLossSimulation(seed);
        client = std::make_unique<EndingControl>();
        if (openOnAnyUdpPort(*client) == 0) return 0;
        client->VNet_simulateLoss(0, kLoss);
        const int established = server->count("established");
        const unsigned id = client->VNet_Connect(transport_test::loopback(serverPort), nullptr);
        if (!runUntil([&] { return client->find("result") && server->count("established") > established; })) return 0;
        return client->find("result")->code == eVNet_ConnectAccepted ? id : 0;
    }

    std::unique_ptr<EndingControl> server;
    std::unique_ptr<EndingControl> client;
    unsigned short serverPort = 0;
};

constexpr uint32_t kSeeds[] = {11u, 4242u, 900001u};
constexpr uint32_t kLossyMessages = 12;

TEST_F(LossyUdpEnding, DataSentBeforeTheDisconnectArrivesFirst)
{
    for (uint32_t seed : kSeeds) {
        server->events.clear();
        server->data.clear();
        const unsigned id = connectNewClient(seed);
        ASSERT_NE(id, 0u) << "seed " << seed;
        for (uint32_t i = 0; i < kLossyMessages; ++i)
            ASSERT_TRUE(client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered));
        ASSERT_TRUE(client->VNet_Disconnect(id, valueStream(0xBEEF)));
        ASSERT_TRUE(runUntil([&] { return server->find("closed") != nullptr; })) << "seed " << seed;
        EXPECT_EQ(server->find("closed")->code, unsigned(eVNet_CloseDisconnected)) << "seed " << seed;
        EXPECT_EQ(server->find("closed")->value, 0xBEEFu) << "seed " << seed;
        ASSERT_EQ(server->data.size(), size_t(kLossyMessages)) << "seed " << seed;
        for (uint32_t i = 0; i < kLossyMessages; ++i) EXPECT_EQ(server->data[i], i) << "seed " << seed;
        EXPECT_GT(server->position("closed"), server->lastPosition("data")) << "seed " << seed;
    }
}

TEST_F(LossyUdpEnding, AReplySentJustBeforeADisconnectArrivesFirst)
{
    server->onData = [&](unsigned serverId, uint32_t value) {
        if (value + 1 != kLossyMessages) return;
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(server->VNet_sendData(serverId, valueStream(100 + i), eVNet_ReliableOrdered));
        EXPECT_TRUE(server->VNet_Disconnect(serverId, valueStream(77)));
    };
    for (uint32_t seed : kSeeds) {
        const unsigned id = connectNewClient(seed);
        ASSERT_NE(id, 0u) << "seed " << seed;
        for (uint32_t i = 0; i < kLossyMessages; ++i)
            ASSERT_TRUE(client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered));
        ASSERT_TRUE(runUntil([&] { return client->find("closed") != nullptr; })) << "seed " << seed;
        EXPECT_EQ(client->find("closed")->code, unsigned(eVNet_CloseDisconnected)) << "seed " << seed;
        EXPECT_EQ(client->find("closed")->value, 77u) << "seed " << seed;
        EXPECT_EQ(client->data, (std::vector<uint32_t>{100, 101, 102})) << "seed " << seed;
        EXPECT_GT(client->position("closed"), client->lastPosition("data")) << "seed " << seed;
    }
}

}  // namespace
