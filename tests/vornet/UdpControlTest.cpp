// Two controls over real UDP on 127.0.0.1 with the real clock: handshake,
// data both ways, disconnect and hostile datagrams from a raw socket.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ControlSupport.h"
#include "platform/UdpSocket.h"

namespace {

using namespace control_test;

// Runs controls that record their events over real UDP on the loopback address with the real
// clock, stepping them every millisecond with a one-millisecond sleep until a condition holds or a
// time limit passes. SetUp opens the server and the client on free ports. Tests that need a
// connection call connect first, then check the recorded events, data and log lines. Other tests
// bring extra sockets or controls of their own: a raw socket sending malformed datagrams, controls
// sharing one port told apart by ids, and several clients sharing the server's upstream limit.
VNet_Address loopback(unsigned short port)
{
    return transport_test::loopback(port);
}

class UdpControls : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        server = std::make_unique<RecordingControl>();
        client = std::make_unique<RecordingControl>();
        serverPort = openOnAnyUdpPort(*server);
        // A failed ASSERT ends SetUp, and gtest then skips the test body, so tests can use
        // serverPort and both controls without checking them.
        ASSERT_NE(serverPort, 0);
        ASSERT_NE(openOnAnyUdpPort(*client), 0);
    }
    void TearDown() override
    {
        client.reset();
        server.reset();
        library.Clear();
    }

    // Steps both controls every millisecond until the condition holds, for
    // at most the given real time.
    template <typename Condition>
    bool runUntil(Condition done, int limitMs = 10000)
    {
        return stepInRealTimeUntil(*client, *server, done, limitMs);
    }

    // Returns the client's id for the connection, or 0 if after 10 s the client has no result or
    // the server has no established event. Any result counts here, accepted or not, so callers
    // check its code themselves.
    unsigned connect()
    {
        const unsigned id = client->VNet_Connect(loopback(serverPort), valueStream(11));
        if (!runUntil([&] { return client->find("result") && server->count("established"); })) return 0;
        return id;
    }

    std::unique_ptr<RecordingControl> server;
    std::unique_ptr<RecordingControl> client;
    unsigned short serverPort = 0;
};

TEST_F(UdpControls, ConnectExchangeAndDisconnect)
{
    // The server answers with 22, which the client's result event carries back. The 11 sent by
    // connect shows up as the value of the server's request event.
    server->replyValue = 22;
    const unsigned id = connect();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(client->find("result")->code, unsigned(eVNet_ConnectAccepted));
    EXPECT_EQ(client->find("result")->value, 22u);
    EXPECT_EQ(server->find("request")->value, 11u);
    // The server numbers its first connection 1, and every server-side call in this test uses that
    // id.
    const VNet_Address* peer = server->VNet_getPeer(1);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->getIP(), platform::kLoopbackAddress);

    // Twenty messages go each way before any stepping. Because they are reliable and ordered, they
    // arrive in send order, which the index-by-index check below relies on.
    for (uint32_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered));
        ASSERT_TRUE(server->VNet_sendData(1, valueStream(100 + i), eVNet_ReliableOrdered));
    }
    ASSERT_TRUE(runUntil([&] { return server->data.size() == 20 && client->data.size() == 20; }));
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(server->data[i], i);
        EXPECT_EQ(client->data[i], 100 + i);
    }
    const VNet_ConnStats& stats = client->VNet_getConnectionStats(id);
    EXPECT_GT(stats.totalBytesSent, 0u);
    EXPECT_GT(stats.totalBytesReceived, 0u);

    // The value 33 sent with the disconnect comes back as the value of the client's closed event.
    ASSERT_TRUE(server->VNet_Disconnect(1, valueStream(33)));
    ASSERT_TRUE(runUntil([&] { return client->find("closed") && server->find("closed"); }));
    EXPECT_EQ(client->find("closed")->value, 33u);
    // This is waited for rather than checked at once, so the client gets more steps after its
    // closed event before the peer must be gone.
    EXPECT_TRUE(runUntil([&] { return client->VNet_getPeer(id) == nullptr; }));
}

TEST_F(UdpControls, RawDataReachesARawSocket)
{
    // Binding to port 0 lets the system choose the port. Non-blocking mode lets receiveFrom return
    // Empty at once, so the loop below can poll.
    platform::UdpSocket raw;
    ASSERT_TRUE(raw.open());
    ASSERT_TRUE(raw.bind(platform::kLoopbackAddress, 0));
    ASSERT_TRUE(raw.setNonBlocking());
    VNet_Address to = loopback(raw.localPort());
    // sizeof counts the terminating zero, so 6 bytes are sent and 6 must arrive.
    char bytes[] = "plain";
    ASSERT_TRUE(client->VNet_sendDataRaw(to, bytes, sizeof bytes));
    char buffer[64];
    size_t length = 0;
    platform::Ipv4Endpoint from;
    platform::ReceiveStatus status = platform::ReceiveStatus::Empty;
    for (int i = 0; i < 1000 && status != platform::ReceiveStatus::Received; ++i) {
        status = raw.receiveFrom(buffer, sizeof buffer, &length, &from);
        if (status != platform::ReceiveStatus::Received) Vornet::Sleep(1);
    }
    ASSERT_EQ(status, platform::ReceiveStatus::Received);
    EXPECT_EQ(length, sizeof bytes);
}

// Datagrams no peer of ours would send, from a raw socket.
TEST_F(UdpControls, HostileDatagramsAreDroppedAndTheConnectionGoesOn)
{
    const unsigned id = connect();
    ASSERT_NE(id, 0u);
    platform::UdpSocket raw;
    ASSERT_TRUE(raw.open());
    ASSERT_TRUE(raw.bind(platform::kLoopbackAddress, 0));
    const platform::Ipv4Endpoint target{platform::kLoopbackAddress, serverPort};
    // Fixed datagrams from one byte up to 1400 bytes. The cut-down requests are added to this list
    // below.
    std::vector<std::vector<unsigned char>> datagrams = {
        {0x00},
        {0x08},
        {0x18, 0xFF},
        {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        std::vector<unsigned char>(1024, 0xFF),
        std::vector<unsigned char>(1400, 0x5A),
    };
    // A well-formed request cut at every length.
    VNet_BitStream request(64);
    // The fields are written in this order so the serialized bytes form a request the server
    // accepts whole, as checked below.
    request.addBool(true);
    request.addBool(true);
    request.addInt(0, 32);
    request.addBool(false);
    request.addBool(true);
    writeKindCode(request, 2);
    request.addInt(0, 4);
    request.addInt(8, 4);
    for (int i = 0; i < 8; ++i) request.addBool(true);
    requestBody(request, 3, 0, 0xFFFF);
    char whole[256];
    // size starts as the buffer's capacity. After Serialize it is used as the number of bytes
    // written.
    unsigned short size = sizeof whole;
    ASSERT_TRUE(request.Serialize(whole, &size, sizeof whole));
    // Cuts run from 1 to size - 1, so each datagram is a strict prefix of the request.
    for (unsigned short cut = 1; cut < size; ++cut) {
        std::vector<unsigned char> part(whole, whole + cut);
        // The low three bits are kept, bit 3 is set, and cut - 1 goes above them. For cut 3 that
        // adds 0x20 | 0x08. From cut 17 on, the shifted value passes 8 bits and the cast keeps
        // only the low byte: cut 17 gives 0x100, which truncates to 0.
        part[0] = static_cast<unsigned char>((part[0] & 0x07) | ((cut - 1) << 4) | 0x08);
        datagrams.push_back(part);
    }
    // Every datagram is sent before the server is stepped, so it reads them all in its following
    // steps.
    for (const auto& datagram : datagrams) ASSERT_TRUE(raw.sendTo(datagram.data(), datagram.size(), target));
    // The whole request opens a second connection: the server survived it
    // all and still takes requests.
    ASSERT_TRUE(raw.sendTo(whole, size, target));
    // Two requests in total: the client's from connect and the raw socket's whole one.
    ASSERT_TRUE(runUntil([&] { return server->count("request") == 2; }));

    // The first connection still carries data after the garbage, and the client never saw it
    // close.
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(5), eVNet_ReliableOrdered));
    ASSERT_TRUE(runUntil([&] { return !server->data.empty(); }));
    EXPECT_EQ(server->data.front(), 5u);
    EXPECT_EQ(client->count("closed"), 0);
}


// ---------------------------------------------------------------------------
// Controls sharing one port, told apart by their ids

TEST_F(UdpControls, ControlsSharingAPortTakeOnlyTheirOwnPackets)
{
    RecordingControl first;
    RecordingControl second;
    RecordingControl opener;
    // The second control binds the very port the first one got, with the same last argument, 2.
    const unsigned short shared = openOnAnyUdpPort(first, 2);
    ASSERT_NE(shared, 0);
    ASSERT_TRUE(second.VNet_initSockets(true, shared, 0, 2));
    first.VNet_setControlID(1);
    second.VNet_setControlID(2);
    ASSERT_NE(openOnAnyUdpPort(opener, 2), 0);
    VNet_Address target = loopback(shared);
    // Only the control whose id is 2 should take this request, so first must record none.
    target.setControlID(2);
    opener.VNet_Connect(target, nullptr);
    // This loop is written out because runUntil steps only the fixture's client and server.
    for (int ms = 0; ms < 10000 && !opener.find("result"); ++ms) {
        opener.step();
        first.step();
        second.step();
        Vornet::Sleep(1);
    }
    ASSERT_NE(opener.find("result"), nullptr);
    EXPECT_EQ(opener.find("result")->code, unsigned(eVNet_ConnectAccepted));
    EXPECT_EQ(second.count("request"), 1);
    EXPECT_EQ(first.count("request"), 0);
}

TEST_F(UdpControls, AControlGivenItsIdBeforeItsSocketsIsReached)
{
    // Sockets without ids in the header: the id the control has does not
    // matter to what it receives.
    RecordingControl late;
    // The id is set before openOnAnyUdpPort, which is called here without the extra argument the
    // shared-port test passes.
    late.VNet_setControlID(5);
    const unsigned short port = openOnAnyUdpPort(late);
    ASSERT_NE(port, 0);
    client->VNet_Connect(loopback(port), nullptr);
    for (int ms = 0; ms < 10000 && !(client->find("result") && late.count("established")); ++ms) {
        client->step();
        late.step();
        Vornet::Sleep(1);
    }
    ASSERT_NE(client->find("result"), nullptr);
    EXPECT_EQ(client->find("result")->code, unsigned(eVNet_ConnectAccepted));
    EXPECT_EQ(late.count("established"), 1);
}

// ---------------------------------------------------------------------------
// Upstream distribution

struct DistributionCase {
    // Also used as the test's name by the generator at the end of the file.
    const char* name;
    unsigned total;
    unsigned perConnection;
    // Downstream limits the clients ask for (packets per second, bytes per
    // packet); 0 keeps the default.
    std::vector<std::pair<unsigned short, unsigned short>> clients;
    // Log lines expected after the limit is set again. The last one is waited for, then all are
    // checked.
    std::vector<std::string> lines;
};

class Distribution : public UdpControls, public ::testing::WithParamInterface<DistributionCase> {};

TEST_P(Distribution, SharesTheUpstreamAsAsked)
{
    const DistributionCase& c = GetParam();
    server->VNet_setDebugName("server");
    server->VNet_setUpstreamLimit(c.total, c.perConnection);
    std::vector<std::unique_ptr<RecordingControl>> clients;
    for (const auto& limit : c.clients) {
        clients.push_back(std::make_unique<RecordingControl>());
        ASSERT_NE(openOnAnyUdpPort(*clients.back()), 0);
        const unsigned id = clients.back()->VNet_Connect(loopback(serverPort), nullptr);
        // A pair starting with 0 asks for nothing. Otherwise the pair is packets per second, then
        // bytes per packet, matching the order in the log text matched below.
        if (limit.first) clients.back()->VNet_requestDownstreamLimit(id, limit.first, limit.second);
    }
    auto run = [&](auto done) {
        for (int ms = 0; ms < 10000 && !done(); ++ms) {
            for (auto& client : clients) client->step();
            server->step();
            Vornet::Sleep(1);
        }
        return done();
    };
    // Waits until every client is established and the server has logged each quality a client
    // asked for.
    ASSERT_TRUE(run([&] {
        size_t asked = 0;
        for (const auto& limit : c.clients) {
            asked += !limit.first || LogLines::contains("peer requested new connection quality: " +
                                                        std::to_string(limit.second) + " bpp/" +
                                                        std::to_string(limit.first) + " pps");
        }
        return server->count("established") == int(c.clients.size()) && asked == c.clients.size();
    }));
    // Clearing the log and setting the same limit again makes the server log its shares afresh,
    // after every request has arrived.
    LogLines::clear();
    server->VNet_setUpstreamLimit(c.total, c.perConnection);
    EXPECT_TRUE(run([&] { return LogLines::contains(c.lines.back()); }));
    for (const std::string& line : c.lines) EXPECT_TRUE(LogLines::contains(line)) << line;
}

// threeEqual gives each of three connections 66 × 15 = 990 bytes a second, 2970 in all. In
// spareGoesToTheHungry the first client gets what it asked (50 × 10 = 500), and the second, which
// asked for 5000, gets 100 × 10 = 1000. With limits of 0 each client gets exactly what it asked.
INSTANTIATE_TEST_SUITE_P(
    Examples, Distribution,
    ::testing::Values(
        DistributionCase{"threeEqual",
                         3000,
                         3000,
                         {{0, 0}, {0, 0}, {0, 0}},
                         {"[server]: new outgoing bandwidth for 1: 66 bpp / 15 pps",
                          "[server]: new outgoing bandwidth for 2: 66 bpp / 15 pps",
                          "[server]: new outgoing bandwidth for 3: 66 bpp / 15 pps"}},
        DistributionCase{"spareGoesToTheHungry",
                         3000,
                         3000,
                         {{10, 50}, {10, 500}},
                         {"[server]: new outgoing bandwidth for 1: 50 bpp / 10 pps",
                          "[server]: new outgoing bandwidth for 2: 100 bpp / 10 pps"}},
        DistributionCase{"unlimited",
                         0,
                         0,
                         {{10, 50}, {10, 500}},
                         {"[server]: new outgoing bandwidth for 1: 50 bpp / 10 pps",
                          "[server]: new outgoing bandwidth for 2: 500 bpp / 10 pps"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
