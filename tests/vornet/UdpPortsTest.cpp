// Who holds a UDP port, over real UDP on 127.0.0.1. A control's own port is
// its process's alone: a second program asking for it is refused with a
// line, and the clients' datagrams go on reaching the first. Discovery
// listeners of several programs share their port, and a port this process
// let go of opens again at once. Beside that, the socket reader drains a
// control's socket while the control's sends fail, which ThreadSanitizer
// watches.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ControlSupport.h"
#include "platform/NameLookup.h"
#include "platform/UdpSocket.h"
#include "tests/support/ChildProcess.h"

namespace {

using namespace control_test;
using quillow::test::ChildProcess;

constexpr uint32_t kAnnounceLimitMs = 20000;
constexpr uint32_t kMessages = 20;
// 127.255.255.255: the loopback network's broadcast address, which every
// socket on the port gets, as on a real network.
constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFF;

// The port holder program in a role on a port, once it has said whether it
// holds it.
struct Holder {
    std::unique_ptr<ChildProcess> program;
    // The port it holds; 0 when it was refused or said nothing in time.
    unsigned short port = 0;

    std::string output() const { return program->output(); }
    bool said(const std::string& text) const { return output().find(text) != std::string::npos; }
    // Its "message N" lines, without the library's lines between them.
    std::string messages() const
    {
        std::istringstream lines(output());
        std::string text;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("message ", 0) == 0) text += line + "\n";
        }
        return text;
    }
};

// Waits for the program's first line about the port, as a user would read
// it.
Holder startHolder(const std::string& name, const std::string& role, unsigned short port)
{
    Holder holder;
    holder.program =
        std::make_unique<ChildProcess>(std::vector<std::string>{QUILLOW_PORT_HOLDER, role, std::to_string(port), "60"},
                                       quillow::test::outputFileFor(name));
    const uint32_t end = Vornet::getTime() + kAnnounceLimitMs;
    for (;;) {
        const std::string output = holder.output();
        const size_t at = output.find(" on UDP port ");
        if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
            if (output.find("holding " + role) != std::string::npos) {
                holder.port = static_cast<unsigned short>(std::strtoul(output.c_str() + at + 13, nullptr, 10));
            }
            return holder;
        }
        if (holder.program->exited() || Vornet::getTime() >= end) return holder;
        Vornet::Sleep(5);
    }
}

// A port that nobody held a moment ago, for a listener, which cannot have
// the system pick one (listeners on a picked port would never meet).
// Another test may take it meanwhile: the caller tries again then.
unsigned short recentlyFreePort()
{
    platform::UdpSocket probe;
    if (!probe.open() || !probe.bind(platform::kAnyAddress, 0)) return 0;
    return probe.localPort();
}

// Answers discovery requests and records the answers it gets.
class DiscoveringClient : public RecordingControl {
public:
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return true; }
    std::vector<unsigned short> answerPorts;
    void onDiscoverAnswer(const VNet_Address& answerer, VNet_BitStream*) override
    {
        answerPorts.push_back(answerer.getPort());
    }
    std::set<unsigned short> distinctAnswers() const { return {answerPorts.begin(), answerPorts.end()}; }
};

class UdpPorts : public LibraryFixture {
protected:
    void SetUp() override
    {
        platform::replaceLocalInterfaces({{platform::kLoopbackAddress, kLoopbackBroadcast}});
        LibraryFixture::SetUp();
        startClient();
    }
    void TearDown() override
    {
        client.reset();
        library.Clear();
        platform::replaceLocalInterfaces({});
    }

public:
    // A new client on a port the system picks; the one before goes.
    void startClient()
    {
        client = std::make_unique<DiscoveringClient>();
        clientPort = openOnAnyUdpPort(*client);
        ASSERT_NE(clientPort, 0);
    }
    Vornet& libraryObject() { return library; }

protected:
    // Steps the client, and the other controls, every millisecond until
    // the condition holds, for at most twenty seconds; whether it holds.
    template <typename Condition>
    bool runUntil(Condition done, std::vector<RecordingControl*> others = {})
    {
        const uint32_t end = Vornet::getTime() + 20000;
        while (!done() && Vornet::getTime() < end) {
            client->step();
            for (RecordingControl* other : others) other->step();
            Vornet::Sleep(1);
        }
        return done();
    }

    // Connects to the port and sends numbered messages in order; whether
    // the connection was accepted.
    bool connectAndSend(unsigned short port)
    {
        const unsigned id = client->VNet_Connect(transport_test::loopback(port), nullptr);
        if (id == 0 || !runUntil([&] { return client->find("result") != nullptr; })) return false;
        if (client->find("result")->code != unsigned(eVNet_ConnectAccepted)) return false;
        for (uint32_t i = 0; i < kMessages; ++i) {
            if (!client->VNet_sendData(id, valueStream(i), eVNet_ReliableOrdered)) return false;
        }
        return true;
    }

    // Broadcasts a discovery request to the port and waits for `expected`
    // more answers.
    bool discover(unsigned short port, size_t expected, std::vector<RecordingControl*> listeners = {})
    {
        const size_t before = client->answerPorts.size();
        if (!client->VNet_Discover(transport_test::loopback(port), nullptr)) return false;
        return runUntil([&] { return client->answerPorts.size() >= before + expected; }, listeners);
    }

    std::unique_ptr<DiscoveringClient> client;
    unsigned short clientPort = 0;
};

// ---------------------------------------------------------------------------
// Two programs asking for one port

struct TwoHoldersCase {
    const char* name;
    const char* first;
    const char* second;
    // Empty when the second shares the port; else the line of its refusal.
    const char* refusal;
};

class TwoPrograms : public UdpPorts, public ::testing::WithParamInterface<TwoHoldersCase> {};

TEST_P(TwoPrograms, AControlsPortIsItsProgramsAloneAndListenersShare)
{
    const TwoHoldersCase& c = GetParam();
    Holder first;
    for (int attempt = 0; attempt < 5 && first.port == 0; ++attempt) {
        first = startHolder("port-holder-first", c.first, recentlyFreePort());
    }
    ASSERT_NE(first.port, 0) << first.output();
    Holder second = startHolder("port-holder-second", c.second, first.port);
    const bool shares = std::string(c.refusal).empty();
    if (shares) {
        ASSERT_EQ(second.port, first.port) << second.output();
    } else {
        EXPECT_EQ(second.port, 0) << second.output();
        EXPECT_TRUE(second.said("refused " + std::string(c.second) + " on UDP port " + std::to_string(first.port)));
        EXPECT_TRUE(second.said("VNet_SocketUDP::initSocket(): unable to bind socket to port " +
                                std::to_string(first.port)))
            << second.output();
        EXPECT_TRUE(second.said(c.refusal)) << second.output();
    }

    if (std::string(c.first) == "control") {
        // Every message reaches the first program, once and in order.
        ASSERT_TRUE(connectAndSend(first.port)) << LogLines::all();
        const std::string last = "message " + std::to_string(kMessages - 1) + "\n";
        ASSERT_TRUE(runUntil([&] { return first.said(last); })) << first.output();
        std::string expected;
        for (uint32_t i = 0; i < kMessages; ++i) expected += "message " + std::to_string(i) + "\n";
        EXPECT_EQ(first.messages(), expected) << first.output();
        EXPECT_EQ(second.messages(), "") << second.output();
    } else {
        // Each program that listens answers, the first whatever the second
        // did; a second round shows no third answerer.
        const size_t answerers = shares ? 2 : 1;
        ASSERT_TRUE(discover(first.port, answerers)) << LogLines::all();
        ASSERT_TRUE(discover(first.port, answerers)) << LogLines::all();
        EXPECT_EQ(client->distinctAnswers().size(), answerers);
    }
    EXPECT_FALSE(first.program->exited()) << first.output();
}

INSTANTIATE_TEST_SUITE_P(
    Roles, TwoPrograms,
    ::testing::Values(
        TwoHoldersCase{"ControlThenControl", "control", "control", "initSockets(): unable to create UDP socket"},
        TwoHoldersCase{"ListenerThenControl", "listener", "control", "initSockets(): unable to create UDP socket"},
        TwoHoldersCase{"ControlThenListener", "control", "listener",
                       "VNet_setDiscoverListener(): unable to request socket"},
        TwoHoldersCase{"ListenerThenListener", "listener", "listener", ""}),
    [](const ::testing::TestParamInfo<TwoHoldersCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// One process

// A port that listeners of other programs may share cannot become a
// control's own afterwards, even in the process that opened it.
TEST_F(UdpPorts, AListenersPortIsNotTakenAsAControlsOwn)
{
    DiscoveringClient listening;
    RecordingControl late;
    ASSERT_NE(openOnAnyUdpPort(listening), 0);
    unsigned short port = 0;
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
        port = recentlyFreePort();
        if (!listening.VNet_setDiscoverListener(eVNet_DiscoverEnable, port)) port = 0;
    }
    ASSERT_NE(port, 0) << LogLines::all();
    LogLines::clear();
    EXPECT_FALSE(late.VNet_initSockets(true, port, 0, 0));
    EXPECT_TRUE(LogLines::contains("Vornet::requestSocket(): UDP port " + std::to_string(port) +
                                   " is open to discovery listeners of other processes"))
        << LogLines::all();
    EXPECT_TRUE(LogLines::contains("initSockets(): unable to create UDP socket")) << LogLines::all();
    // Listening there goes on.
    ASSERT_TRUE(discover(port, 1, {&listening})) << LogLines::all();
}

// What lets go of a control's port, and what opens it again.
struct ReopenCase {
    const char* name;
    // Lets go of the port that `holder` holds. May replace the library's
    // sockets.
    std::function<void(UdpPorts&, std::unique_ptr<RecordingControl>& holder, unsigned short port)> letGo;
};

class ReopenedPort : public UdpPorts, public ::testing::WithParamInterface<ReopenCase> {};

// The reader never keeps a closed socket's port taken: it is bound again
// at once, without address reuse, and what arrives there is read.
TEST_P(ReopenedPort, OpensAgainAtOnceAndIsRead)
{
    auto holder = std::make_unique<RecordingControl>();
    const unsigned short port = openOnAnyUdpPort(*holder);
    ASSERT_NE(port, 0);
    GetParam().letGo(*this, holder, port);
    LogLines::clear();
    auto server = std::make_unique<RecordingControl>();
    ASSERT_TRUE(server->VNet_initSockets(true, port, 0, 0)) << LogLines::all();

    ASSERT_NE(client->VNet_Connect(transport_test::loopback(port), valueStream(5)), 0u);
    ASSERT_TRUE(runUntil([&] { return client->find("result") && server->count("established") == 1; }, {server.get()}))
        << LogLines::all();
    EXPECT_EQ(client->find("result")->code, unsigned(eVNet_ConnectAccepted));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReopenedPort,
    ::testing::Values(
        ReopenCase{"ItsControlEnded",
                   [](UdpPorts&, std::unique_ptr<RecordingControl>& holder, unsigned short) { holder.reset(); }},
        ReopenCase{"ItsControlMovedToAnotherPort",
                   [](UdpPorts&, std::unique_ptr<RecordingControl>& holder, unsigned short) {
                       ASSERT_TRUE(holder->VNet_initSockets(true, 0, 0, 0));
                   }},
        ReopenCase{"ClearedAndStartedAgain",
                   [](UdpPorts& test, std::unique_ptr<RecordingControl>& holder, unsigned short) {
                       holder.reset();
                       test.libraryObject().Clear();
                       ASSERT_TRUE(test.libraryObject().Init());
                       // The client's sockets went with Clear().
                       test.startClient();
                   }},
        ReopenCase{"ARequestedSocketReleased",
                   [](UdpPorts&, std::unique_ptr<RecordingControl>& holder, unsigned short port) {
                       holder.reset();
                       VNet_Socket* socket = Vornet::requestSocket(eVNet_AddressUDP, port, false);
                       ASSERT_NE(socket, nullptr) << LogLines::all();
                       Vornet::releaseSocket(socket);
                   }}),
    [](const ::testing::TestParamInfo<ReopenCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The reader beside failed sends

// One control used from one thread, as a game uses it: each step it
// connects to 127.0.0.1:0, whose request fails to send, while a stranger's
// datagrams keep the socket reader draining that control's socket. Under
// ThreadSanitizer a state of the socket that both threads write shows as a
// data race.
TEST_F(UdpPorts, ReaderDrainsASocketBesideItsFailedSends)
{
    platform::UdpSocket stranger;
    ASSERT_TRUE(stranger.open());
    ASSERT_TRUE(stranger.bind(platform::kLoopbackAddress, 0));
    library.setConnectionTimeout(500);
    const VNet_Address nowhere = transport_test::loopback(0);
    for (int round = 0; round < 1000; ++round) {
        ASSERT_TRUE(stranger.sendTo("?", 1, {platform::kLoopbackAddress, clientPort}));
        client->VNet_Connect(nowhere, nullptr);
        client->step();
    }
    EXPECT_TRUE(LogLines::contains("VNet_SocketUDP::sendPacket(): send failed")) << LogLines::all();
    // The socket still carries a connection.
    RecordingControl server;
    const unsigned short port = openOnAnyUdpPort(server);
    ASSERT_NE(port, 0);
    ASSERT_NE(client->VNet_Connect(transport_test::loopback(port), nullptr), 0u) << LogLines::all();
    ASSERT_TRUE(runUntil([&] { return server.count("established") == 1; }, {&server})) << LogLines::all();
}

}  // namespace
