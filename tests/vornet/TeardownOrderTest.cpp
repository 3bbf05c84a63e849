// The library object, its controls and their nodes torn down in the orders
// an application gets wrong: a library object that goes before its
// controls, Clear() while they live, Clear() twice, a control made after
// Clear(). Whatever the order, nothing touches freed memory (run under the
// sanitizers), a control whose sockets went sends nothing and refuses the
// calls that need them, and the log says what the application did wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "FileTransferSupport.h"
#include "NodeSupport.h"

namespace {

using namespace node_test;
using namespace file_test;

constexpr unsigned short kServerPort = 2;
constexpr unsigned short kClientPort = 1;
// What the library says when the application breaks the documented order.
constexpr const char* kClearedEarly = "Vornet::Clear(): 2 control objects still exist";
constexpr const char* kDestroyedEarly = "Vornet::~Vornet(): 2 control objects still exist";
constexpr const char* kRefused = "its sockets were closed by Vornet::Clear() or the library object's end";

// What the two controls are busy with when the teardown begins.
enum class Load { Connection, ConnectionOverUdp, FileOnItsWay, Nodes };
// The order in which the application tears them down.
enum class Order { ClearThenControls, LibraryFirst, ClearLibraryThenSteps, ClearTwice };

const char* const kLoadNames[] = {"Connection", "ConnectionOverUdp", "FileOnItsWay", "Nodes"};
const char* const kOrderNames[] = {"ClearThenControls", "LibraryFirst", "ClearLibraryThenSteps", "ClearTwice"};

void PrintTo(Load load, std::ostream* out)
{
    *out << kLoadNames[int(load)];
}

void PrintTo(Order order, std::ostream* out)
{
    *out << kOrderNames[int(order)];
}

// A server and a client over in-process sockets with a stepped clock, or
// over UDP on 127.0.0.1 with the real one, whose library object may go
// before them.
class Teardown : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogLines::clear();
        library = std::make_unique<Vornet>(LogLines::capture);
        ASSERT_TRUE(library->Init());
        library->setLogLevel(2);
    }
    void TearDown() override
    {
        Vornet_Private::setConnectionTimeout(20000);
        sender.reset();
        receiver.reset();
        things.clear();
        client.reset();
        server.reset();
        library.reset();
        clock.reset();
    }

    void openControls(bool udp)
    {
        server = std::make_unique<NodeControl>();
        client = std::make_unique<NodeControl>();
        server->VNet_setDebugName("server");
        client->VNet_setDebugName("client");
        if (udp) {
            const unsigned short port = openOnAnyUdpPort(*server);
            ASSERT_NE(port, 0);
            ASSERT_NE(openOnAnyUdpPort(*client), 0);
            serverAddress = transport_test::loopback(port);
        } else {
            clock = std::make_unique<TestClock>();
            ASSERT_TRUE(server->VNet_initSockets(false, 0, kServerPort, 0));
            ASSERT_TRUE(client->VNet_initSockets(false, 0, kClientPort, 0));
            serverAddress = transport_test::localPort(kServerPort);
        }
    }

    // Connects the client, enters level 1 and waits for a proxy of every
    // object the server has.
    void connect()
    {
        clientSide = client->VNet_Connect(serverAddress, nullptr);
        ASSERT_TRUE(run([&] { return client->find("result") && server->count("established") == 1; }));
        serverSide = server->find("established")->id;
        ASSERT_TRUE(client->VNet_requestVornMode(clientSide, 1));
        ASSERT_TRUE(run([&] { return client->find("levelResult") && client->proxies.size() == things.size(); }));
    }

    void addThings(int count)
    {
        for (int i = 0; i < count; ++i) {
            things.push_back(std::make_unique<Thing>());
            things.back()->set(1, i);
            ASSERT_TRUE(things.back()->node.registerNodeDynamic(server->thingClass, server.get()));
        }
    }

    // Offers a file from the first object to its proxy, and waits until
    // some of it has arrived.
    void startFile()
    {
        sender = std::make_unique<FileEndpoint>(things.front()->node, outbox.path());
        receiver = std::make_unique<FileEndpoint>(client->proxies.begin()->second->node, inbox.path());
        writeFile(outbox / "map.bin", patternBytes(400000, 7));
        ASSERT_NE(sender->send(serverSide, outbox / "map.bin", "map.bin"), 0u);
        ASSERT_TRUE(run([&] {
            sender->poll();
            receiver->poll();
            return receiver->chunkLengths.size() >= 3;
        }));
        ASSERT_FALSE(receiver->has("complete map.bin"));
    }

    void prepare(Load load)
    {
        openControls(load == Load::ConnectionOverUdp);
        if (HasFatalFailure()) return;
        if (load == Load::FileOnItsWay) addThings(1);
        if (load == Load::Nodes) addThings(5);
        connect();
        if (HasFatalFailure() || load != Load::FileOnItsWay) return;
        startFile();
    }

    // One step of whichever controls are left; the clock moves 5 ms, or
    // 1 ms passes on the real one.
    void step()
    {
        for (NodeControl* control : {client.get(), server.get()}) {
            if (control) control->step();
        }
        if (clock) {
            clock->advance(5);
        } else {
            Vornet::Sleep(1);
        }
    }

    template <typename Condition>
    bool run(Condition done, int limit = 40000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // Steps for the milliseconds of library time given.
    void stepFor(uint32_t ms)
    {
        const uint32_t start = Vornet::getTime();
        while (Vornet::getTime() - start < ms) step();
    }

    // The calls that need a socket, made by a control whose sockets were
    // taken while a log still exists: each is refused, saying why.
    void expectSocketCallsRefused()
    {
        LogLines::clear();
        EXPECT_EQ(client->VNet_Connect(serverAddress, nullptr), 0u);
        EXPECT_TRUE(LogLines::contains(std::string("[client]: VNet_Connect(): ") + kRefused)) << LogLines::all();
        auto* message = new VNet_BitStream(8);
        message->addInt(42, 32);
        EXPECT_FALSE(client->VNet_sendData(clientSide, message, eVNet_ReliableOrdered));
        EXPECT_TRUE(LogLines::contains(std::string("[client]: VNet_sendData(): ") + kRefused)) << LogLines::all();
    }

    // Clear() while both controls exist, which the log says is too early.
    void clearTooEarly()
    {
        LogLines::clear();
        library->Clear();
        EXPECT_TRUE(LogLines::contains(kClearedEarly)) << LogLines::all();
    }

    void destroyControls()
    {
        client.reset();
        server.reset();
    }

    std::unique_ptr<Vornet> library;
    std::unique_ptr<TestClock> clock;
    std::unique_ptr<NodeControl> server;
    std::unique_ptr<NodeControl> client;
    VNet_Address serverAddress;
    unsigned clientSide = 0;
    unsigned serverSide = 0;
    std::vector<std::unique_ptr<Thing>> things;
    TempFolder outbox;
    TempFolder inbox;
    std::unique_ptr<FileEndpoint> sender;
    std::unique_ptr<FileEndpoint> receiver;
};

class TeardownOrders : public Teardown, public ::testing::WithParamInterface<std::tuple<Order, Load>> {};

// The objects stay registered through all of it: their nodes outlive the
// controls, which is one more thing done out of order.
TEST_P(TeardownOrders, TouchNothingFreedAndTheLogSaysWhatWentWrong)
{
    prepare(std::get<1>(GetParam()));
    if (HasFatalFailure()) return;
    // The file's endpoints read nodes that the controls take along.
    sender.reset();
    receiver.reset();
    switch (std::get<0>(GetParam())) {
    case Order::ClearThenControls:
        clearTooEarly();
        expectSocketCallsRefused();
        destroyControls();
        break;
    case Order::LibraryFirst:
        library.reset();
        EXPECT_TRUE(LogLines::contains(kDestroyedEarly)) << LogLines::all();
        stepFor(50);
        destroyControls();
        break;
    case Order::ClearLibraryThenSteps:
        clearTooEarly();
        library.reset();
        stepFor(200);
        destroyControls();
        break;
    case Order::ClearTwice:
        clearTooEarly();
        stepFor(50);
        clearTooEarly();
        expectSocketCallsRefused();
        destroyControls();
        LogLines::clear();
        library->Clear();
        EXPECT_FALSE(LogLines::contains("still exist")) << "no control is left to warn of";
        break;
    }
    EXPECT_FALSE(LogLines::contains("Assertion")) << LogLines::all();
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Order, Load>>& info)
{
    return std::string(kOrderNames[int(std::get<0>(info.param))]) + "_" + kLoadNames[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeardownOrders,
    ::testing::Combine(::testing::Values(Order::ClearThenControls, Order::LibraryFirst, Order::ClearLibraryThenSteps,
                                         Order::ClearTwice),
                       ::testing::Values(Load::Connection, Load::ConnectionOverUdp, Load::FileOnItsWay, Load::Nodes)),
    caseName);

class ClearedSockets : public Teardown, public ::testing::WithParamInterface<bool> {};

// The controls that held the sockets stay silent however long they are
// stepped, while a control made after Clear() opens none until Init() and
// then reaches the same port. The library object then goes before all of
// them.
TEST_P(ClearedSockets, SilenceTheirControlsAndOpenAgainOnlyAfterInit)
{
    const bool udp = GetParam();
    prepare(udp ? Load::ConnectionOverUdp : Load::Connection);
    if (HasFatalFailure()) return;
    library->setConnectionTimeout(1000);
    library->Clear();

    auto late = std::make_unique<NodeControl>();
    late->VNet_setDebugName("late");
    const auto openLate = [&] { return udp ? openOnAnyUdpPort(*late) != 0 : late->VNet_initSockets(false, 0, 3, 0); };
    EXPECT_FALSE(openLate());
    EXPECT_TRUE(LogLines::contains("Vornet::requestSocket(): Vornet::Clear() closed the sockets - call Vornet::Init()"))
        << LogLines::all();
    ASSERT_TRUE(library->Init());
    ASSERT_TRUE(openLate());

    // Taken on the server's port once it is free, as a stranger would: the
    // socket reader may still be waiting on the closed socket for a moment.
    const eVNet_AddressType type = udp ? eVNet_AddressUDP : eVNet_AddressLocal;
    VNet_Socket* listener = nullptr;
    ASSERT_TRUE(run([&] { return (listener = Vornet::requestSocket(type, serverAddress.getPort(), false)); }))
        << LogLines::all();
    listener->attachReceiver(0);
    stepFor(udp ? 300 : 2000);
    EXPECT_FALSE(listener->hasPacket(true, 0)) << "a control whose sockets were closed sent a datagram";
    EXPECT_TRUE(LogLines::contains("[client]: processOutput(): its sockets were closed by Vornet::Clear()"))
        << LogLines::all();
    // Its connection hears nothing more, and ends as any silent one does.
    ASSERT_TRUE(run([&] { return client->find("closed") != nullptr; }));
    EXPECT_EQ(client->find("closed")->code, unsigned(eVNet_CloseTimedOut));

    EXPECT_NE(late->VNet_Connect(serverAddress, nullptr), 0u);
    EXPECT_TRUE(run([&] {
        late->step();
        return listener->hasPacket(true, 0);
    }));
    listener->detachReceiver(0);
    Vornet::releaseSocket(listener);

    library.reset();
    EXPECT_TRUE(LogLines::contains("Vornet::~Vornet(): 3 control objects still exist")) << LogLines::all();
    late->step();
    late.reset();
}

INSTANTIATE_TEST_SUITE_P(Links, ClearedSockets, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Udp" : "InProcess"; });

class NodeSendsAfterClear : public Teardown, public ::testing::WithParamInterface<bool> {};

// A node sends through its control's sockets: once Clear() closed them
// while the control lived, each call of the node that sends is refused with
// the line the control's own calls give, and frees the stream it was
// handed. Each is taken before Clear().
TEST_P(NodeSendsAfterClear, AreRefusedWithTheControlsLine)
{
    openControls(GetParam());
    if (HasFatalFailure()) return;
    addThings(1);
    connect();
    if (HasFatalFailure()) return;
    writeFile(outbox / "map.bin", patternBytes(1000, 3));
    const std::string path = (outbox / "map.bin").string();
    VNet_Node& node = things.front()->node;
    const auto stream = [] {
        auto* made = new VNet_BitStream(8);
        made->addInt(7, 8);
        return made;
    };
    const std::vector<std::pair<std::string, std::function<bool()>>> sends = {
        {"VNet_Node::sendEvent", [&] { return node.sendEvent(eVNet_ReliableOrdered, 0x01, stream()); }},
        {"VNet_Node::sendEventDirect",
         [&] { return node.sendEventDirect(eVNet_ReliableOrdered, stream(), serverSide); }},
        {"VNet_Node::sendEventToGroup",
         [&] { return node.sendEventToGroup(eVNet_ReliableOrdered, stream(), VNET_CONNGROUP_ALL); }},
        {"VNet_Node::sendFile", [&] { return node.sendFile(path.c_str(), "map.bin", serverSide, stream(), 1.0f) != 0; }},
    };
    for (const auto& [call, send] : sends) EXPECT_TRUE(send()) << call << "\n" << LogLines::all();

    clearTooEarly();
    for (const auto& [call, send] : sends) {
        LogLines::clear();
        EXPECT_FALSE(send()) << call;
        EXPECT_TRUE(LogLines::contains("[server]: " + call + "(): " + kRefused)) << call << "\n" << LogLines::all();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, NodeSendsAfterClear, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Udp" : "InProcess"; });

// Over UDP or in-process; whether the first library object goes before the
// second.
class SecondLibraryObject : public Teardown, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

// A second library object replaces the published one while the first's
// controls hold its sockets. A control destroyed then lets go of a socket
// that the first still lists, whose reader watches it and whose end closes
// it: the socket stays until the first lets go of it too, whichever library
// object goes first.
TEST_P(SecondLibraryObject, FreesNoSocketTheFirstStillLists)
{
    const bool udp = std::get<0>(GetParam());
    const bool firstGoesFirst = std::get<1>(GetParam());
    prepare(udp ? Load::ConnectionOverUdp : Load::Connection);
    if (HasFatalFailure()) return;
    library->setConnectionTimeout(1000);
    auto second = std::make_unique<Vornet>(LogLines::capture);
    ASSERT_TRUE(second->Init());

    client.reset();
    // The server goes on sending to the client's port, which the first
    // library object's reader watches, until its connection ends.
    ASSERT_TRUE(run([&] { return server->find("closed") != nullptr; })) << LogLines::all();
    server.reset();
    if (firstGoesFirst) library.reset();
    second.reset();
    library.reset();
    EXPECT_FALSE(LogLines::contains("socket not found")) << LogLines::all();
    EXPECT_FALSE(LogLines::contains("still exist")) << LogLines::all();
}

INSTANTIATE_TEST_SUITE_P(Orders, SecondLibraryObject, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Udp" : "InProcess") +
                                    (std::get<1>(info.param) ? "_FirstGoesFirst" : "_SecondGoesFirst");
                         });

}  // namespace

// Whose controls hold sockets when the second library object ends: those
// made while only the first existed, those made after the second replaced
// it, or both.
enum class Holders { First, Second, Both };
// How the second library object ends: Clear() and then its end, or its end
// alone.
enum class Ending { ClearThenEnd, EndAlone };

const char* const kHolderNames[] = {"FirstsControls", "SecondsControls", "BothsControls"};
const char* const kEndingNames[] = {"ClearThenEnd", "EndAlone"};

void PrintTo(Holders holders, std::ostream* out)
{
    *out << kHolderNames[int(holders)];
}

void PrintTo(Ending ending, std::ostream* out)
{
    *out << kEndingNames[int(ending)];
}

using SecondEndCase = std::tuple<bool, Holders, Ending>;

class SecondLibraryObjectEnding : public Teardown, public ::testing::WithParamInterface<SecondEndCase> {
protected:
    static constexpr unsigned short kLateServerPort = 4;
    static constexpr unsigned short kLateClientPort = 3;

    // A server and a client on the sockets of the library object that is
    // published now, connected; false when they could not be.
    bool openLatePair(bool udp)
    {
        lateServer = std::make_unique<NodeControl>();
        lateClient = std::make_unique<NodeControl>();
        lateServer->VNet_setDebugName("lateServer");
        lateClient->VNet_setDebugName("lateClient");
        VNet_Address address;
        if (udp) {
            const unsigned short port = openOnAnyUdpPort(*lateServer);
            if (port == 0 || openOnAnyUdpPort(*lateClient) == 0) return false;
            address = transport_test::loopback(port);
        } else {
            if (!lateServer->VNet_initSockets(false, 0, kLateServerPort, 0)) return false;
            if (!lateClient->VNet_initSockets(false, 0, kLateClientPort, 0)) return false;
            address = transport_test::localPort(kLateServerPort);
        }
        lateClientSide = lateClient->VNet_Connect(address, nullptr);
        return lateClientSide != 0 && runAll([&] { return lateServer->count("established") == 1; });
    }

    // Steps every control there is until the condition holds.
    template <typename Condition>
    bool runAll(Condition done, int limit = 40000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            for (NodeControl* control : {lateClient.get(), lateServer.get()}) {
                if (control) control->step();
            }
            step();
        }
        return done();
    }

    // Ordered messages from the client of the first pair to its server all
    // arrive, in order.
    void expectMessagesArrive(int count)
    {
        server->data.clear();
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(client->VNet_sendData(clientSide, control_test::valueStream(uint32_t(i)), eVNet_ReliableOrdered));
        }
        ASSERT_TRUE(runAll([&] { return server->data.size() >= size_t(count); })) << LogLines::all();
        std::vector<uint32_t> expected;
        for (int i = 0; i < count; ++i) expected.push_back(uint32_t(i));
        EXPECT_EQ(server->data, expected);
    }

    std::unique_ptr<NodeControl> lateServer;
    std::unique_ptr<NodeControl> lateClient;
    unsigned lateClientSide = 0;
};

// The line a library object's Clear() or end gives counts the controls whose
// sockets that object closed, and no other: a second library object that
// ends says nothing of the first one's controls, which go on over UDP, and
// the first one's end counts them when it closes their sockets. The second
// one's controls are refused from then on.
TEST_P(SecondLibraryObjectEnding, CountsOnlyTheControlsWhoseSocketsItClosed)
{
    const auto [udp, holders, ending] = GetParam();
    const bool firstHolds = holders != Holders::Second;
    const bool secondHolds = holders != Holders::First;
    if (firstHolds) {
        prepare(udp ? Load::ConnectionOverUdp : Load::Connection);
        if (HasFatalFailure()) return;
    } else if (!udp) {
        clock = std::make_unique<TestClock>();
    }
    auto second = std::make_unique<Vornet>(LogLines::capture);
    ASSERT_TRUE(second->Init());
    if (secondHolds) {
        ASSERT_TRUE(openLatePair(udp)) << LogLines::all();
    }

    // Clear() and the end that follows it each name the controls that the
    // second object cut off and that still exist.
    const auto expectLine = [&](const std::string& call) {
        if (secondHolds) {
            EXPECT_TRUE(LogLines::contains(call + "2 control objects still exist")) << LogLines::all();
        } else {
            EXPECT_FALSE(LogLines::contains("still exist")) << LogLines::all();
        }
        LogLines::clear();
    };
    LogLines::clear();
    if (ending == Ending::ClearThenEnd) {
        second->Clear();
        expectLine("Vornet::Clear(): ");
    }
    second.reset();
    expectLine("Vornet::~Vornet(): ");
    if (secondHolds) {
        EXPECT_FALSE(lateClient->VNet_sendData(lateClientSide, control_test::valueStream(7), eVNet_ReliableOrdered));
        EXPECT_TRUE(LogLines::contains(std::string("[lateClient]: VNet_sendData(): ") + kRefused)) << LogLines::all();
        lateClient.reset();
        lateServer.reset();
        LogLines::clear();
    }

    // The first one's controls over UDP never needed the second.
    if (firstHolds && udp) {
        expectMessagesArrive(20);
        EXPECT_FALSE(LogLines::contains(kRefused)) << LogLines::all();
    }
    LogLines::clear();
    library.reset();
    if (firstHolds) {
        EXPECT_TRUE(LogLines::contains("Vornet::~Vornet(): 2 control objects still exist")) << LogLines::all();
    } else {
        EXPECT_FALSE(LogLines::contains("still exist")) << LogLines::all();
    }
}

std::string secondEndName(const ::testing::TestParamInfo<SecondEndCase>& info)
{
    return std::string(std::get<0>(info.param) ? "Udp" : "InProcess") + "_" +
           kHolderNames[int(std::get<1>(info.param))] + "_" + kEndingNames[int(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondLibraryObjectEnding,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(Holders::First, Holders::Second, Holders::Both),
                                            ::testing::Values(Ending::ClearThenEnd, Ending::EndAlone)),
                         secondEndName);

// Where the second library object's log goes while it lives.
enum class SecondLog { Callback, File };

void PrintTo(SecondLog log, std::ostream* out)
{
    *out << (log == SecondLog::Callback ? "Callback" : "File");
}

// Rounds of a second library object, by default a few hundred; more by hand
// with QUILLOW_SECOND_LIBRARY_ROUNDS.
int secondLibraryRounds()
{
    const char* value = std::getenv("QUILLOW_SECOND_LIBRARY_ROUNDS");
    const int rounds = value ? std::atoi(value) : 0;
    return rounds > 0 ? rounds : 300;
}

class SecondLibraryObjectRounds : public Teardown, public ::testing::WithParamInterface<SecondLog> {};

// A second library object made and ended again and again while the first
// one's socket reader logs: a datagram on a socket that no control takes is
// reported from the reader thread. Nothing of the second object that its
// end frees may be in use by that thread then (ThreadSanitizer watches this
// test); the reader goes on logging and reading all along.
TEST_P(SecondLibraryObjectRounds, LeaveTheFirstsReaderLoggingSafely)
{
    // Taken from the first library object: once a second one has ended, no
    // socket can be had until the first ends. Its end closes them.
    VNet_Socket* unclaimed = Vornet::requestSocket(eVNet_AddressUDP, 0, false);
    VNet_Socket* heard = Vornet::requestSocket(eVNet_AddressUDP, 0, false);
    ASSERT_TRUE(unclaimed && heard);
    heard->attachReceiver(0);
    VNet_Socket* sender = Vornet::requestSocket(eVNet_AddressUDP, 0, false);
    ASSERT_TRUE(sender);
    const auto sendTo = [&](VNet_Socket* socket) {
        return sender->sendPacket(transport_test::makePacket(*sender, transport_test::loopback(socket->getPort()), 0, 0, 1));
    };
    TempFolder logs;
    const std::string logFile = (logs / "second.log").string();

    const int rounds = secondLibraryRounds();
    for (int round = 0; round < rounds; ++round) {
        auto second = GetParam() == SecondLog::Callback ? std::make_unique<Vornet>(LogLines::capture)
                                                        : std::make_unique<Vornet>(logFile.c_str());
        // The unclaimed socket was registered first, so the reader has
        // drained it, logging, by the time the heard one's datagram waits.
        ASSERT_TRUE(sendTo(unclaimed) && sendTo(heard));
        const uint32_t start = Vornet::getTime();
        while (!heard->hasPacket(true, 0)) {
            ASSERT_LT(Vornet::getTime() - start, 20000u) << "the first one's reader stopped, round " << round;
            Vornet::Sleep(1);
        }
        delete heard->popPacket(0);
        // The reader logs these while the second object ends.
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(sendTo(unclaimed));
        second.reset();
    }
    heard->detachReceiver(0);
}

INSTANTIATE_TEST_SUITE_P(Logs, SecondLibraryObjectRounds, ::testing::Values(SecondLog::Callback, SecondLog::File),
                         [](const auto& info) { return std::string(info.param == SecondLog::Callback ? "Callback" : "File"); });
