// A client that comes back on the address of a connection that is gone: its
// link went dead, its control went without a word, and a new control on the
// same port sends a request that reads bit for bit as the first one. It gets
// in and receives the server's nodes; the server reports the old connection
// closed; a copy of the opening request on a live connection, late or held
// back, still does nothing. End to end in-process with the stepped clock and
// over UDP with a fixed client port, then against a peer written by hand.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "NodeSupport.h"

namespace {

using namespace node_test;

constexpr int kThings = 10;
constexpr uint32_t kTimeoutMs = 20000;

// ---------------------------------------------------------------------------
// A server with nodes, a client that stays and one that comes back

struct ComebackCase {
    const char* name;
    bool udp;
    // How long the leaving client's outgoing link is dead before its
    // control goes and the new one connects.
    uint32_t silenceMs;
};

void PrintTo(const ComebackCase& c, std::ostream* out)
{
    *out << c.name;
}

class Comeback : public LibraryFixture, public ::testing::WithParamInterface<ComebackCase> {
protected:
    static constexpr unsigned short kServerPort = 2;
    static constexpr unsigned short kReturnPort = 1;
    static constexpr unsigned short kStayerPort = 3;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        if (!GetParam().udp) clock.emplace();
        server = std::make_unique<NodeControl>();
        if (GetParam().udp) {
            serverAddress = transport_test::loopback(openOnAnyUdpPort(*server));
            ASSERT_NE(serverAddress.getPort(), 0);
            // Held throughout, so that the port stays ours between the two
            // controls that use it.
            returnPort.emplace();
            ASSERT_NE(returnPort->port(), 0);
        } else {
            ASSERT_TRUE(server->VNet_initSockets(false, 0, kServerPort, 0));
            serverAddress = transport_test::localPort(kServerPort);
        }
        for (int i = 0; i < kThings; ++i) {
            things.push_back(std::make_unique<Thing>());
            things.back()->set(1, i);
            ASSERT_TRUE(things.back()->node.registerNodeDynamic(server->thingClass, server.get()));
        }
    }
    void TearDown() override
    {
        returning.reset();
        stayer.reset();
        things.clear();
        server.reset();
        returnPort.reset();
        library.Clear();
        clock.reset();
    }

    std::unique_ptr<NodeControl> makeClient(bool onReturnPort)
    {
        auto client = std::make_unique<NodeControl>();
        bool opened;
        if (!GetParam().udp) {
            opened = client->VNet_initSockets(false, 0, onReturnPort ? kReturnPort : kStayerPort, 0);
        } else if (onReturnPort) {
            opened = client->VNet_initSockets(true, returnPort->port(), 0, 0);
        } else {
            opened = openOnAnyUdpPort(*client) != 0;
        }
        EXPECT_TRUE(opened);
        return client;
    }

    // Connects the client and asks for level 1; its connection id.
    unsigned join(NodeControl& client)
    {
        const unsigned id = client.VNet_Connect(serverAddress, nullptr);
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(runFor(kTimeoutMs, [&] { return client.find("result") != nullptr; }));
        EXPECT_TRUE(client.VNet_requestVornMode(id, 1));
        return id;
    }

    void step()
    {
        for (NodeControl* client : {returning.get(), stayer.get()}) {
            if (client) client->step();
        }
        server->step();
        for (NodeControl* client : {returning.get(), stayer.get()}) {
            if (client) client->pollProxies();
        }
        if (clock) {
            clock->advance(5);
        } else {
            Vornet::Sleep(1);
        }
    }

    // Steps until the condition holds or the library clock has moved on by
    // the time given; whether it held.
    template <typename Condition>
    bool runFor(uint32_t ms, Condition done)
    {
        const uint32_t start = Vornet::getTime();
        while (!done()) {
            if (Vornet::getTime() - start > ms) return false;
            step();
        }
        return true;
    }

    std::optional<TestClock> clock;
    std::optional<HeldUdpPort> returnPort;
    VNet_Address serverAddress;
    std::unique_ptr<NodeControl> server;
    std::unique_ptr<NodeControl> returning;
    std::unique_ptr<NodeControl> stayer;
    std::vector<std::unique_ptr<Thing>> things;
};

TEST_P(Comeback, TheClientGetsInAndTheOldConnectionIsReportedClosed)
{
    returning = makeClient(true);
    stayer = makeClient(false);
    const unsigned leaverId = join(*returning);
    join(*stayer);
    ASSERT_TRUE(runFor(kTimeoutMs, [&] { return proxiesMatch(*returning, things) && proxiesMatch(*stayer, things); }));
    ASSERT_EQ(server->count("established"), 2);

    // The outgoing link dies, and then the control goes: its goodbye
    // cannot get through.
    const uint32_t silentFrom = Vornet::getTime();
    returning->VNet_simulateLoss(leaverId, 1.0f);
    runFor(GetParam().silenceMs, [] { return false; });
    returning.reset();
    returning = makeClient(true);
    const uint32_t comingBack = Vornet::getTime();
    ASSERT_NE(returning->VNet_Connect(serverAddress, nullptr), 0u);
    ASSERT_TRUE(runFor(kTimeoutMs, [&] { return returning->find("result") != nullptr; }))
        << "no answer to the request for a time-out";
    EXPECT_EQ(returning->find("result")->code, unsigned(eVNet_ConnectAccepted));
    ASSERT_TRUE(returning->VNet_requestVornMode(returning->find("result")->id, 1));
    ASSERT_TRUE(runFor(kTimeoutMs, [&] { return proxiesMatch(*returning, things); }));
    const uint32_t tookMs = Vornet::getTime() - comingBack;
    RecordProperty("msUntilTheNodesAreHeld", std::to_string(tookMs));
    RecordProperty("msSinceTheLinkDied", std::to_string(Vornet::getTime() - silentFrom));
    EXPECT_LT(Vornet::getTime() - silentFrom, 45000u);

    ASSERT_EQ(server->count("closed"), 1) << "the old connection, and it alone";
    EXPECT_EQ(server->find("closed")->code, unsigned(eVNet_CloseReset));
    EXPECT_EQ(server->find("closed")->id, 1u);
    EXPECT_EQ(server->count("established"), 3);
    EXPECT_EQ(returning->count("result"), 1);
    EXPECT_EQ(returning->count("closed"), 0);
    EXPECT_EQ(stayer->count("closed"), 0);
    EXPECT_TRUE(proxiesMatch(*stayer, things));
}

INSTANTIATE_TEST_SUITE_P(Links, Comeback,
                         ::testing::Values(ComebackCase{"InProcessAtOnce", false, 300},
                                           ComebackCase{"InProcessAfterThreeSeconds", false, 3000},
                                           ComebackCase{"InProcessNearTheTimeOut", false, 15000},
                                           ComebackCase{"Udp", true, 3000}),
                         [](const ::testing::TestParamInfo<ComebackCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Copies of the opening request against a server, from a peer written by hand

constexpr int kNodeData = 1;
constexpr int kRequest = 2;
constexpr int kAccept = 8;

Wire openingRequest()
{
    return Wire{true, kRequest, 0, 8, 0xFF, 0, false, [](VNet_BitStream& s) { requestBody(s); }};
}

struct CopyCase {
    const char* name;
    // How long the peer sends nothing but copies of its opening request.
    uint32_t quietMs;
    // One copy every so often while quiet, or 0: three at once at the end,
    // as a network lets go of what it held back.
    uint32_t copyEveryMs;
    bool reset;
};

void PrintTo(const CopyCase& c, std::ostream* out)
{
    *out << c.name;
}

class RequestCopies : public ControlAgainstScriptedPeer, public ::testing::WithParamInterface<CopyCase> {
protected:
    static constexpr uint32_t kStepMs = 20;

    // The request, the server's accept, and the peer's first numbered
    // packet that acknowledges it.
    void establish()
    {
        peer->send(openingRequest(), 8);
        server->step();
        collect();
        clock.advance(kStepMs);
        sendNext();
        server->step();
        ASSERT_EQ(server->count("established"), 1);
    }

    // The peer's next node-data packet, acknowledging all the server sent.
    void sendNext()
    {
        Wire wire;
        wire.kind = kNodeData;
        wire.seq = seq;
        wire.ackFirst = (serverLast - 7) & 15;
        wire.body = [](VNet_BitStream& s) {
            s.addInt(0, 4);
            s.addBool(false);
            s.addBool(false);
        };
        peer->send(wire);
        seq = (seq + 1) & 15;
    }

    // What the server sent; notes its newest number and its accepts.
    void collect()
    {
        for (const Wire& wire : peer->drain()) {
            if (wire.sequenced) serverLast = wire.seq;
            if (wire.kind == kAccept) ++accepts;
        }
    }

    // Steps the server for the time given; each step the peer sends a
    // copy of its request when one is due, and its next packet when live.
    void run(uint32_t ms, bool live, uint32_t copyEveryMs)
    {
        for (uint32_t elapsed = kStepMs; elapsed <= ms; elapsed += kStepMs) {
            if (copyEveryMs && elapsed % copyEveryMs == 0) peer->send(openingRequest(), 8);
            if (live && elapsed % 100 == 0) sendNext();
            server->step();
            collect();
            clock.advance(kStepMs);
        }
    }

    int seq = 1;
    int accepts = 0;
};

// Copies held back by the network come among live traffic, or after a
// pause in one burst: the connection stands and takes what follows. A peer
// that sends its request again and again through a long silence started
// anew: its connection ends as reset, and its next request opens a new one.
TEST_P(RequestCopies, OnlyAPeerRepeatingItsRequestThroughALongSilenceResetsTheConnection)
{
    establish();
    // Live for longer than the time-out, with a late copy every second.
    run(kTimeoutMs + 5000, true, 1000);
    ASSERT_EQ(server->count("closed"), 0) << "copies among live traffic";
    const CopyCase& c = GetParam();
    run(c.quietMs, false, c.copyEveryMs);
    if (c.copyEveryMs == 0) {
        for (int i = 0; i < 3; ++i) peer->send(openingRequest(), 8);
    }
    if (!c.reset) {
        run(kTimeoutMs / 2, true, 0);
        EXPECT_EQ(server->count("closed"), 0);
        EXPECT_EQ(accepts, 1) << "a copy is not answered once the connection stands";
        return;
    }
    ASSERT_EQ(server->count("closed"), 1);
    EXPECT_EQ(server->find("closed")->code, unsigned(eVNet_CloseReset));
    EXPECT_TRUE(LogLines::contains("received new connection request from same source - resetting connection"));
    run(1000, false, 200);
    EXPECT_EQ(server->count("request"), 2) << "the request after the reset opens a new connection";
    EXPECT_GT(accepts, 1);
}

INSTANTIATE_TEST_SUITE_P(Copies, RequestCopies,
                         ::testing::Values(CopyCase{"RepeatedThroughAShortSilence", 4000, 200, false},
                                           CopyCase{"HeldBackAndLetGoAfterALongSilence", 8000, 0, false},
                                           CopyCase{"RepeatedThroughALongSilence", 5200, 200, true}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// An opener's handshake against a peer written by hand

class Opener : public LibraryFixture {
protected:
    static constexpr unsigned short kClientPort = 1;
    static constexpr unsigned short kPeerPort = 9;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        client = std::make_unique<RecordingControl>();
        ASSERT_TRUE(client->VNet_initSockets(false, 0, kClientPort, 0));
        peer = std::make_unique<ScriptedPeer>(kPeerPort, kClientPort);
        ASSERT_NE(client->VNet_Connect(transport_test::localPort(kPeerPort), nullptr), 0u);
    }
    void TearDown() override
    {
        peer.reset();
        client.reset();
        library.Clear();
    }

    // Steps the client for the time given; the packets it sent.
    std::vector<Wire> run(uint32_t ms)
    {
        std::vector<Wire> sent;
        for (uint32_t elapsed = 0; elapsed < ms; elapsed += 10) {
            client->step();
            for (const Wire& wire : peer->drain()) sent.push_back(wire);
            clock.advance(10);
        }
        return sent;
    }

    static int requests(const std::vector<Wire>& sent)
    {
        int count = 0;
        for (const Wire& wire : sent) count += wire.sequenced && wire.kind == kRequest && wire.seq == 0;
        return count;
    }

    TestClock clock;
    std::unique_ptr<RecordingControl> client;
    std::unique_ptr<ScriptedPeer> peer;
};

// Before it has taken a packet of the peer, a section would read as every
// number received: a former connection on the peer's side took that for a
// sign of life. Only the request goes, again and again.
TEST_F(Opener, SendsNothingButItsRequestUntilAnswered)
{
    const std::vector<Wire> sent = run(2000);
    EXPECT_GE(requests(sent), 5);
    EXPECT_EQ(requests(sent), int(sent.size())) << "no acknowledgement-only packet";
}

// A section alone, as a former connection of ours on the peer's side sends,
// may name the request received; it goes again all the same until the
// answer comes, and the answer is taken.
TEST_F(Opener, ASectionAloneDoesNotStopTheRequestGoingAgain)
{
    run(50);
    Wire section;
    section.sequenced = false;
    section.ackOnly = true;
    section.ackFirst = (0 - 7) & 15;
    peer->send(section);
    EXPECT_GE(requests(run(1000)), 3);
    peer->send(Wire{true, kAccept, 0, (0 - 7) & 15, 0xFF, 0, false, nullptr});
    run(50);
    ASSERT_NE(client->find("result"), nullptr);
    EXPECT_EQ(client->find("result")->code, unsigned(eVNet_ConnectAccepted));
}

}  // namespace
