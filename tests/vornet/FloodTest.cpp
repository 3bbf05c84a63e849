// A server under a flood of connection requests over UDP on 127.0.0.1: a
// real client's request is sent once from each of thousands of source
// ports while an established client exchanges ordered messages with the
// server. The server's steps stay short, the client's echoes keep coming,
// the memory the library holds stays bounded, a new client gets in once the
// flood is over, and no source that never acknowledged anything draws back
// more than three times the bytes it sent.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "UdpPortSupport.h"
#include "platform/OpenFiles.h"
#include "platform/UdpSocket.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_control_private.h"
#include "vornet/src/vornet_socket_udp.h"
#include "vornet/vornet.h"
#include "vornet/vornet_control.h"

namespace {

// What the library holds through its allocation hooks, from every thread,
// and the most it held since the last reset.
std::atomic<int64_t> heldBytes{0};
std::atomic<int64_t> mostHeldBytes{0};

void noteHeld(int64_t held)
{
    int64_t most = mostHeldBytes.load();
    while (held > most && !mostHeldBytes.compare_exchange_weak(most, held)) {
    }
}

// Sizes are read back from the allocator, so that a block allocated before
// the hooks were set can be freed through them.
void* countingAllocate(unsigned int bytes)
{
    void* memory = std::malloc(bytes);
    if (!memory) return nullptr;
    const auto size = int64_t(malloc_usable_size(memory));
    noteHeld(heldBytes.fetch_add(size) + size);
    return memory;
}

void countingFree(void* memory)
{
    if (memory) heldBytes.fetch_sub(int64_t(malloc_usable_size(memory)));
    std::free(memory);
}

std::atomic<int> logLines{0};

void countLine(const char*)
{
    ++logLines;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Endpoint : public VNet_Control {
public:
    bool accept = true;
    // 32-bit words written into the reply to a request.
    unsigned replyWords = 0;
    bool echo = false;
    unsigned connection = 0;
    unsigned established = 0;
    unsigned lastEstablished = 0;
    unsigned echoes = 0;
    Clock::time_point lastEcho;

    void onConnectResult(unsigned int id, unsigned int result, VNet_BitStream*) override
    {
        if (result == eVNet_ConnectAccepted) connection = id;
    }
    bool onConnectionRequest(unsigned int, VNet_BitStream*, VNet_BitStream* reply) override
    {
        for (unsigned i = 0; i < replyWords; ++i) reply->addInt(i, 32);
        return accept;
    }
    void onConnectionEstablished(unsigned int id) override
    {
        ++established;
        lastEstablished = id;
    }
    void onConnectionClosed(unsigned int id, unsigned int, VNet_BitStream*) override
    {
        if (id == connection) connection = 0;
    }
    bool onVornLevelRequest(unsigned int, unsigned char, VNet_BitStream*) override { return true; }
    void onVornLevelResult(unsigned int, unsigned char, unsigned char, VNet_BitStream*) override {}
    void onDynamicNodeRequest(unsigned int, unsigned int, VNet_BitStream*, eVNet_NodeRole, unsigned int) override {}
    void onTagNodeRequest(unsigned int, unsigned int, VNet_BitStream*, eVNet_NodeRole, unsigned int) override {}
    void onApplicationData(unsigned int id, VNet_BitStream* stream) override
    {
        const uint32_t value = stream->getInt(32);
        if (!echo) {
            ++echoes;
            lastEcho = Clock::now();
            return;
        }
        auto* answer = new VNet_BitStream(8);
        answer->addInt(value, 32);
        VNet_sendData(id, answer, eVNet_ReliableOrdered);
    }
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return false; }
    void onDiscoverAnswer(const VNet_Address&, VNet_BitStream*) override {}

    void step()
    {
        VNet_processInput(eVNet_NoBlock);
        VNet_processOutput();
    }
};

VNet_Address loopback(unsigned short port)
{
    VNet_Address address;
    address.setType(eVNet_AddressUDP);
    address.setIP(127, 0, 0, 1);
    address.setPort(port);
    return address;
}

// One forged opener: a socket of its own, so a port of its own, and what
// came back to it from the server it sent to. Its port is one the system
// picked, and may have been another program's a moment before: a peer of
// that program may still be sending to it, and that is not the server's
// answer.
struct Source {
    platform::UdpSocket socket;
    platform::Ipv4Endpoint server;
    size_t bytesBack = 0;
};

constexpr int kRequests = 5000;
// Besides the sources: the standard streams, the endpoints' sockets, the
// catcher and whatever the test runner left open.
constexpr uint64_t kOtherDescriptors = 100;
constexpr int kRequestsPerSecond = 1000;
constexpr double kMessageIntervalMs = 150;
// Short, so that the connections the flood leaves time out within the test
// and what they sent over their whole life is seen.
constexpr uint32_t kConnectionTimeoutMs = 3000;

class Flood : public ::testing::Test {
protected:
    void SetUp() override
    {
        Vornet::overrideMemoryHandlers(countingAllocate, countingFree);
        library = std::make_unique<Vornet>(countLine);
        ASSERT_TRUE(library->Init());
        library->setConnectionTimeout(kConnectionTimeoutMs);
        server = std::make_unique<Endpoint>();
        client = std::make_unique<Endpoint>();
        server->echo = true;
        serverPort = port_test::openOnAnyUdpPort(*server);
        ASSERT_NE(serverPort, 0);
        ASSERT_NE(port_test::openOnAnyUdpPort(*client), 0);
    }

    void TearDown() override
    {
        otherServers.clear();
        latecomer.reset();
        client.reset();
        server.reset();
        if (library) library->Clear();
        library.reset();
        Vornet::overrideMemoryHandlers(nullptr, nullptr);
    }

    // The datagram a real client sends to open a connection, caught on a
    // plain socket.
    std::vector<char> captureRequest()
    {
        platform::UdpSocket catcher;
        if (!catcher.open() || !catcher.bind(platform::kLoopbackAddress, 0) || !catcher.setNonBlocking()) return {};
        Endpoint opener;
        if (!port_test::openOnAnyUdpPort(opener)) return {};
        opener.VNet_Connect(loopback(catcher.localPort()), nullptr);
        std::vector<char> datagram(2048);
        for (int ms = 0; ms < 5000; ++ms) {
            opener.step();
            size_t length = 0;
            platform::Ipv4Endpoint from;
            if (catcher.receiveFrom(datagram.data(), datagram.size(), &length, &from) ==
                platform::ReceiveStatus::Received) {
                datagram.resize(length);
                return datagram;
            }
            Vornet::Sleep(1);
        }
        return {};
    }

    // Every source holds its socket to the end, so the flood needs that many
    // descriptors at once; a smaller flood would not be the one asked for.
    static void needOpenFiles(uint64_t needed)
    {
        const uint64_t limit = platform::raiseOpenFileLimit();
        ASSERT_GE(limit, needed) << "the limit on open files (RLIMIT_NOFILE) is " << limit << " even at its hard limit; "
                                 << "this test holds " << needed << " descriptors at once";
    }

    // Sends the request once from a new source; false when no socket could
    // be had.
    bool sendFromNewSource(const std::vector<char>& request, unsigned short port)
    {
        auto source = std::make_unique<Source>();
        const platform::Ipv4Endpoint target{platform::kLoopbackAddress, port};
        if (!source->socket.open() || !source->socket.bind(platform::kLoopbackAddress, 0) ||
            !source->socket.setNonBlocking() || !source->socket.sendTo(request.data(), request.size(), target))
            return false;
        source->server = target;
        sources.push_back(std::move(source));
        return true;
    }

    void readReplies()
    {
        char buffer[2048];
        size_t length = 0;
        platform::Ipv4Endpoint from;
        for (auto& source : sources) {
            while (source->socket.receiveFrom(buffer, sizeof buffer, &length, &from) ==
                   platform::ReceiveStatus::Received) {
                if (from.address == source->server.address && from.port == source->server.port) {
                    source->bytesBack += length;
                } else {
                    ++foreignDatagrams;
                }
            }
        }
    }

    // One step of the whole scene; the server's step is timed.
    void step()
    {
        const auto start = Clock::now();
        server->step();
        longestServerStepMs = std::max(longestServerStepMs, millisecondsSince(start));
        client->step();
        if (latecomer) latecomer->step();
        for (auto& other : otherServers) other->step();
        if (client->connection && millisecondsSince(lastMessage) >= kMessageIntervalMs) {
            auto* message = new VNet_BitStream(8);
            message->addInt(++messages, 32);
            client->VNet_sendData(client->connection, message, eVNet_ReliableOrdered);
            lastMessage = Clock::now();
        }
        if (client->echoes > 0) longestEchoPauseMs = std::max(longestEchoPauseMs, millisecondsSince(client->lastEcho));
        Vornet::Sleep(1);
    }

    template <typename Condition>
    bool stepUntil(Condition done, double limitMs)
    {
        const auto start = Clock::now();
        while (!done()) {
            if (millisecondsSince(start) > limitMs) return false;
            step();
        }
        return true;
    }

    std::unique_ptr<Vornet> library;
    std::unique_ptr<Endpoint> server;
    std::unique_ptr<Endpoint> client;
    std::unique_ptr<Endpoint> latecomer;
    std::vector<std::unique_ptr<Endpoint>> otherServers;
    unsigned short serverPort = 0;
    std::vector<std::unique_ptr<Source>> sources;
    // Datagrams that came to a source from elsewhere than its server.
    int foreignDatagrams = 0;
    double longestServerStepMs = 0;
    double longestEchoPauseMs = 0;
    uint32_t messages = 0;
    Clock::time_point lastMessage = Clock::now();
};

TEST_F(Flood, ServerStandsAFloodOfRequestsFromForgedSources)
{
    ASSERT_NO_FATAL_FAILURE(needOpenFiles(kRequests + kOtherDescriptors));
    const std::vector<char> request = captureRequest();
    ASSERT_FALSE(request.empty());
    client->VNet_Connect(loopback(serverPort), nullptr);
    ASSERT_TRUE(stepUntil([&] { return client->connection != 0 && server->established == 1; }, 5000));
    // The client's messages flow before the flood starts.
    ASSERT_TRUE(stepUntil([&] { return client->echoes >= 3; }, 5000));
    longestServerStepMs = 0;
    longestEchoPauseMs = 0;
    const int64_t before = heldBytes.load();
    mostHeldBytes = before;
    const int linesBefore = logLines.load();

    const auto floodStart = Clock::now();
    auto lastRead = floodStart;
    while (int(sources.size()) < kRequests) {
        const int due = std::min(kRequests, int(millisecondsSince(floodStart) * kRequestsPerSecond / 1000) + 1);
        while (int(sources.size()) < due) ASSERT_TRUE(sendFromNewSource(request, serverPort));
        step();
        if (millisecondsSince(lastRead) > 250) {
            readReplies();
            lastRead = Clock::now();
        }
    }
    const double floodMs = millisecondsSince(floodStart);
    // The upstream was shared out again during the flood: the connections
    // waiting for their handshake took nothing of the established client's
    // share, all it asks for.
    Vornet_Private::VNet_Connection* established =
        VNet_Control_Private::of(server.get())->findConnectionById(server->lastEstablished);
    ASSERT_NE(established, nullptr);
    const int bytesPerPacket = established->sendRate().bytesPerPacket;
    const int askedBytesPerPacket = established->peerRequestedRate().bytesPerPacket;
    // Until every connection the flood opened has timed out.
    const auto after = Clock::now();
    while (millisecondsSince(after) < kConnectionTimeoutMs + 1000) step();
    const int64_t grownBytes = mostHeldBytes.load() - before;
    const int linesLogged = logLines.load() - linesBefore;

    latecomer = std::make_unique<Endpoint>();
    ASSERT_NE(port_test::openOnAnyUdpPort(*latecomer), 0);
    latecomer->VNet_Connect(loopback(serverPort), nullptr);
    EXPECT_TRUE(stepUntil([&] { return latecomer->connection != 0; }, 5000)) << "a new client was not let in";
    readReplies();

    size_t mostBack = 0;
    for (const auto& source : sources) mostBack = std::max(mostBack, source->bytesBack);
    std::printf("flood: %d requests of %zu bytes in %.0f ms; longest server step %.1f ms; longest echo pause %.0f ms; "
                "library memory grew by %.1f MB at most; %d log lines; most bytes back to one source %zu; "
                "datagrams from elsewhere %d\n",
                kRequests, request.size(), floodMs, longestServerStepMs, longestEchoPauseMs,
                double(grownBytes) / (1024 * 1024), linesLogged, mostBack, foreignDatagrams);

    EXPECT_EQ(bytesPerPacket, askedBytesPerPacket);
    EXPECT_LE(longestServerStepMs, 500.0);
    EXPECT_LE(longestEchoPauseMs, 1000.0);
    EXPECT_LE(grownBytes, int64_t(32) << 20);
    EXPECT_LE(mostBack, 3 * request.size());
    // The lines about the requests are summed up, not written one by one.
    EXPECT_LT(linesLogged, kRequests / 10);
    EXPECT_NE(client->connection, 0u);
}

// What goes back to a source before it acknowledges anything, over the
// whole life of its connection: an accepted request, a denied one, and one
// whose reply is too long to go back for a single copy of the request. An
// honest client still gets in through the long reply: each copy of its
// request lets a part more go.
TEST_F(Flood, AnswersToSourcesThatNeverAcknowledgeStayWithinThreeTimesTheirBytes)
{
    const std::vector<char> request = captureRequest();
    ASSERT_FALSE(request.empty());
    struct Case {
        const char* name;
        bool accept;
        unsigned replyWords;
    };
    const Case cases[] = {{"accepted", true, 0}, {"denied", false, 0}, {"accepted with a long reply", true, 30}};
    constexpr int kSourcesPerCase = 20;
    unsigned short port = 0;
    for (const Case& c : cases) {
        otherServers.push_back(std::make_unique<Endpoint>());
        otherServers.back()->accept = c.accept;
        otherServers.back()->replyWords = c.replyWords;
        port = port_test::openOnAnyUdpPort(*otherServers.back());
        ASSERT_NE(port, 0);
        for (int i = 0; i < kSourcesPerCase; ++i) ASSERT_TRUE(sendFromNewSource(request, port));
    }
    // To the last server, the one with the long reply.
    latecomer = std::make_unique<Endpoint>();
    ASSERT_NE(port_test::openOnAnyUdpPort(*latecomer), 0);
    latecomer->VNet_Connect(loopback(port), nullptr);
    EXPECT_TRUE(stepUntil([&] { return latecomer->connection != 0; }, 5000))
        << "an honest client did not get the long reply";
    const auto start = Clock::now();
    while (millisecondsSince(start) < kConnectionTimeoutMs + 1000) {
        step();
        readReplies();
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        const Case& c = cases[i / kSourcesPerCase];
        EXPECT_LE(sources[i]->bytesBack, 3 * request.size()) << c.name;
        if (c.replyWords == 0) {
            EXPECT_GT(sources[i]->bytesBack, 0u) << c.name << ": no answer went";
        }
    }
}

// Datagrams that come faster than the application takes them, or while it
// takes none, wait in a bounded queue; the rest are dropped.
TEST_F(Flood, DatagramsNobodyTakesWaitInABoundedQueue)
{
    const std::vector<char> request = captureRequest();
    ASSERT_FALSE(request.empty());
    platform::UdpSocket raw;
    ASSERT_TRUE(raw.open());
    ASSERT_TRUE(raw.bind(platform::kLoopbackAddress, 0));
    const platform::Ipv4Endpoint target{platform::kLoopbackAddress, serverPort};
    constexpr int kSent = 3 * VNet_SocketUDP::kMostQueued;
    for (int i = 0; i < kSent; ++i) {
        ASSERT_TRUE(raw.sendTo(request.data(), request.size(), target));
        // In bursts the system's buffer takes whole.
        if (i % 100 == 99) Vornet::Sleep(1);
    }
    Vornet::Sleep(500);
    VNet_SocketUDP* socket = VNet_Control_Private::of(server.get())->udpSocket;
    int queued = 0;
    while (VNet_Packet* packet = socket->popPacket(0)) {
        ++queued;
        socket->packets().recycle(packet);
    }
    EXPECT_GT(queued, 0);
    EXPECT_LE(queued, VNet_SocketUDP::kMostQueued);
}

}  // namespace
