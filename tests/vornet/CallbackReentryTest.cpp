// Callbacks that change their own control: destroy it, shut it down, open
// its UDP socket on another port, or release or move its discovery
// listener, from inside every callback that VNet_processInput,
// VNet_processOutput and VNet_processReplicators raise. The control's
// connections run in process and its discovery over real UDP on 127.0.0.1.
// Under the sanitizers a socket read after it was released, or a control's
// block used after it was freed, shows as a use after free. After each case
// the process goes on: a newcomer connects over UDP to the control, or to
// the one that replaced it.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "NodeSupport.h"
#include "platform/NameLookup.h"
#include "vornet/src/vornet_control_private.h"
#include "vornet/src/vornet_packet.h"
#include "vornet/src/vornet_socket.h"
#include "vornet/src/vornet_socket_udp.h"

namespace {

using namespace node_test;

enum class Hook {
    ConnectionRequest,
    ConnectResult,
    Established,
    Closed,
    ApplicationData,
    LevelRequest,
    LevelResult,
    DynamicNode,
    TagNode,
    DiscoverRequest,
    DiscoverAnswer,
    // The replication interceptor of a node of the control: as the node
    // section is written, and as it is read.
    NodeOutPreUpdate,
    NodeInPreUpdate,
    // The event interceptor of a proxy, as an event arrives.
    NodeUserEvent,
    // A replicator's own step in VNet_processReplicators.
    ReplicatorProcess,
};

enum class Action { Destroy, Shutdown, Reopen, ReleaseListener, MoveListener };

// What the callback does, once.
struct Trigger {
    Hook hook;
    std::function<bool()> act;
    bool fired = false;
    bool result = false;

    void fire(Hook reached)
    {
        if (reached != hook || fired) return;
        fired = true;
        result = act();
    }
};

// Lets every update through and tells the trigger of it.
class WatchingInterceptor : public VNet_NodeReplicationInterceptor {
public:
    explicit WatchingInterceptor(Trigger& trigger) : m_trigger(trigger) {}
    void outPreAnnounce(VNet_Node*, unsigned, eVNet_NodeRole) override {}
    void outPreDelete(VNet_Node*, unsigned, eVNet_NodeRole) override {}
    bool outPreUpdate(VNet_Node*, unsigned, eVNet_NodeRole) override
    {
        m_trigger.fire(Hook::NodeOutPreUpdate);
        return true;
    }
    bool outPreUpdateItem(VNet_Node*, unsigned, eVNet_NodeRole, VNet_Replicator*) override { return true; }
    void outUpdated(VNet_Node*, unsigned, eVNet_NodeRole, unsigned, unsigned, unsigned) override {}
    bool inPreUpdate(VNet_Node*, unsigned, eVNet_NodeRole) override
    {
        m_trigger.fire(Hook::NodeInPreUpdate);
        return true;
    }
    bool inPreUpdateItem(VNet_Node*, unsigned, eVNet_NodeRole, VNet_Replicator*, unsigned) override { return true; }
    void inUpdated(VNet_Node*, unsigned, eVNet_NodeRole, unsigned, unsigned, unsigned) override {}

private:
    Trigger& m_trigger;
};

// Takes every event and tells the trigger of the application's own.
class WatchingEvents : public VNet_NodeEventInterceptor {
public:
    explicit WatchingEvents(Trigger& trigger) : m_trigger(trigger) {}
    bool recUserEvent(VNet_Node*, unsigned, eVNet_NodeRole, VNet_BitStream*, unsigned) override
    {
        m_trigger.fire(Hook::NodeUserEvent);
        return true;
    }
    bool recInit(VNet_Node*, unsigned, eVNet_NodeRole) override { return true; }
    bool recSyncRequest(VNet_Node*, unsigned, eVNet_NodeRole) override { return true; }
    bool recRemoved(VNet_Node*, unsigned, eVNet_NodeRole) override { return true; }
    bool recFileIncoming(VNet_Node*, unsigned, eVNet_NodeRole, unsigned, VNet_BitStream*) override { return true; }
    bool recFileData(VNet_Node*, unsigned, eVNet_NodeRole, unsigned) override { return true; }
    bool recFileAborted(VNet_Node*, unsigned, eVNet_NodeRole, unsigned) override { return true; }
    bool recFileComplete(VNet_Node*, unsigned, eVNet_NodeRole, unsigned) override { return true; }

private:
    Trigger& m_trigger;
};

// A replicator of the application's whose own step tells the trigger.
class WatchingReplicator : public VNet_ReplicatorBasic {
public:
    explicit WatchingReplicator(Trigger& trigger)
        : VNet_ReplicatorBasic(new VNet_ReplicatorSetup(kPlainFlags | VNET_REPFLAG_OWNEDSETUP, kRules)),
          m_trigger(trigger)
    {
        m_flags |= VNET_REPLICATOR_INITIALIZED | VNET_REPLICATOR_PROCESS;
    }
    void* peekData() override { return nullptr; }
    void clearPeekData() override {}
    void Process(eVNet_NodeRole, unsigned) override { m_trigger.fire(Hook::ReplicatorProcess); }
    bool checkState() override { return false; }
    void packData(VNet_BitStream* stream) override { stream->addInt(0, 8); }
    void unpackData(VNet_BitStream* stream, bool, unsigned) override { stream->getInt(8); }

private:
    Trigger& m_trigger;
};

// A private object of the control, which no peer is shown.
struct Watched {
    VNet_Node node;
    WatchingReplicator replicator;

    explicit Watched(Trigger& trigger) : replicator(trigger)
    {
        node.beginReplicationSetup(1);
        node.addReplicator(&replicator, false);
        node.endReplicationSetup();
        node.setPrivate(true);
    }
};

constexpr const char* kMarkerClass = "Marker";

// Answers discovery and records answers; keeps the objects announced to it.
class Endpoint : public NodeControl {
public:
    unsigned markerClass = 0;
    int discoverAnswers = 0;
    // The port the latest answer named.
    unsigned short answeredPort = 0;

    Endpoint() { markerClass = VNet_registerClass(kMarkerClass, 0); }

    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return true; }
    void onDiscoverAnswer(const VNet_Address& answerer, VNet_BitStream*) override
    {
        ++discoverAnswers;
        answeredPort = answerer.getPort();
    }
    unsigned short udpPort() const
    {
        const VNet_SocketUDP* socket = VNet_Control_Private::of(const_cast<Endpoint*>(this))->udpSocket;
        return socket ? socket->getPort() : 0;
    }
};

// The control under test: every callback is recorded, then may act. What
// follows the action touches nothing of the object, which may be gone. The
// interceptor of its proxies is the application's and outlives it.
class Subject : public Endpoint {
public:
    Subject(Trigger& trigger, VNet_NodeReplicationInterceptor& interceptor, VNet_NodeEventInterceptor& events)
        : m_trigger(trigger), m_interceptor(interceptor), m_events(events)
    {
    }

    bool onConnectionRequest(unsigned int id, VNet_BitStream* request, VNet_BitStream* reply) override
    {
        const bool accepted = Endpoint::onConnectionRequest(id, request, reply);
        m_trigger.fire(Hook::ConnectionRequest);
        return accepted;
    }
    void onConnectResult(unsigned int id, unsigned int result, VNet_BitStream* reply) override
    {
        Endpoint::onConnectResult(id, result, reply);
        m_trigger.fire(Hook::ConnectResult);
    }
    void onConnectionEstablished(unsigned int id) override
    {
        Endpoint::onConnectionEstablished(id);
        m_trigger.fire(Hook::Established);
    }
    void onConnectionClosed(unsigned int id, unsigned int reason, VNet_BitStream* stream) override
    {
        Endpoint::onConnectionClosed(id, reason, stream);
        m_trigger.fire(Hook::Closed);
    }
    void onApplicationData(unsigned int id, VNet_BitStream* stream) override
    {
        Endpoint::onApplicationData(id, stream);
        m_trigger.fire(Hook::ApplicationData);
    }
    bool onVornLevelRequest(unsigned int id, unsigned char level, VNet_BitStream* reply) override
    {
        const bool accepted = Endpoint::onVornLevelRequest(id, level, reply);
        m_trigger.fire(Hook::LevelRequest);
        return accepted;
    }
    void onVornLevelResult(unsigned int id, unsigned char result, unsigned char level, VNet_BitStream* stream) override
    {
        Endpoint::onVornLevelResult(id, result, level, stream);
        m_trigger.fire(Hook::LevelResult);
    }
    void onDynamicNodeRequest(unsigned int id, unsigned int classId, VNet_BitStream* announce, eVNet_NodeRole role,
                              unsigned int networkId) override
    {
        Endpoint::onDynamicNodeRequest(id, classId, announce, role, networkId);
        auto proxy = proxies.find(networkId);
        if (proxy != proxies.end()) {
            proxy->second->node.setReplicationInterceptor(&m_interceptor);
            proxy->second->node.setEventInterceptor(&m_events);
        }
        m_trigger.fire(Hook::DynamicNode);
    }
    void onTagNodeRequest(unsigned int id, unsigned int classId, VNet_BitStream* announce, eVNet_NodeRole role,
                          unsigned int tag) override
    {
        Endpoint::onTagNodeRequest(id, classId, announce, role, tag);
        m_trigger.fire(Hook::TagNode);
    }
    bool onDiscoverRequest(const VNet_Address& requester, VNet_BitStream* request, VNet_BitStream* reply) override
    {
        const bool answer = Endpoint::onDiscoverRequest(requester, request, reply);
        m_trigger.fire(Hook::DiscoverRequest);
        return answer;
    }
    void onDiscoverAnswer(const VNet_Address& answerer, VNet_BitStream* stream) override
    {
        Endpoint::onDiscoverAnswer(answerer, stream);
        m_trigger.fire(Hook::DiscoverAnswer);
    }

private:
    Trigger& m_trigger;
    VNet_NodeReplicationInterceptor& m_interceptor;
    VNet_NodeEventInterceptor& m_events;
};

constexpr unsigned short kSubjectPort = 2;
constexpr unsigned short kPeerPort = 1;
constexpr int kRealTimeLimitMs = 10000;

// The subject opens the connection for the callbacks an opener hears, the
// peer for those an acceptor hears.
bool subjectOpens(Hook hook)
{
    switch (hook) {
    case Hook::ConnectResult:
    case Hook::Closed:
    case Hook::ApplicationData:
    case Hook::LevelResult:
    case Hook::DynamicNode:
    case Hook::TagNode:
    case Hook::NodeInPreUpdate:
    case Hook::NodeUserEvent:
        return true;
    default:
        return false;
    }
}

struct ReentryCase {
    const char* name;
    Hook hook;
    Action action;
};

class CallbackReentry : public LibraryFixture, public ::testing::WithParamInterface<ReentryCase> {
protected:
    void SetUp() override
    {
        platform::replaceLocalInterfaces({{platform::kLoopbackAddress, platform::kLoopbackAddress}});
        LibraryFixture::SetUp();
        trigger.hook = GetParam().hook;
        trigger.act = [this] { return act(GetParam().action); };
        subject = std::make_unique<Subject>(trigger, interceptor, events);
        peer = std::make_unique<Endpoint>();
        subject->VNet_setDebugName("subject");
        peer->VNet_setDebugName("peer");
        ASSERT_TRUE(subject->VNet_initSockets(false, 0, kSubjectPort, 0));
        ASSERT_TRUE(peer->VNet_initSockets(false, 0, kPeerPort, 0));
        ASSERT_NE(openOnAnyUdpPort(*subject), 0);
        ASSERT_NE(openOnAnyUdpPort(*peer), 0);
        subjectListener = heldListener.front().port();
        peerListener = heldListener.back().port();
        ASSERT_TRUE(subject->VNet_setDiscoverListener(eVNet_DiscoverEnable, subjectListener));
        ASSERT_TRUE(peer->VNet_setDiscoverListener(eVNet_DiscoverEnable, peerListener));
        // From now on each listener's socket is its control's alone: let
        // go of, it is closed.
        heldListener.clear();
    }
    void TearDown() override
    {
        things.clear();
        watched.reset();
        marker.reset();
        newcomer.reset();
        replacement.reset();
        subject.reset();
        peer.reset();
        library.Clear();
        platform::replaceLocalInterfaces({});
        EXPECT_FALSE(LogLines::contains("Assertion"));
    }

    bool act(Action action)
    {
        switch (action) {
        case Action::Destroy:
            delete subject.release();
            return true;
        case Action::Shutdown:
            subject->Shutdown();
            return true;
        case Action::Reopen:
            return subject->VNet_initSockets(true, 0, 0, 0);
        case Action::ReleaseListener:
            return subject->VNet_setDiscoverListener(eVNet_DiscoverRelease, 0);
        case Action::MoveListener:
            return subject->VNet_setDiscoverListener(eVNet_DiscoverEnable, movedListener.port());
        }
        return false;
    }

    // Every control there is takes a step, and real time moves on a
    // millisecond for the datagrams on their way.
    void stepAll()
    {
        // The subject may go in any of its steps.
        if (subject) subject->VNet_processInput(eVNet_NoBlock);
        if (subject) subject->VNet_processOutput();
        if (subject) subject->VNet_processReplicators(1);
        for (Endpoint* control : {peer.get(), replacement.get(), static_cast<Endpoint*>(newcomer.get())}) {
            if (control) control->step();
        }
        Vornet::Sleep(1);
    }

    template <typename Condition>
    bool runUntil(Condition done)
    {
        for (int ms = 0; ms < kRealTimeLimitMs; ++ms) {
            if (done()) return true;
            stepAll();
        }
        return done();
    }

    // Waits for the condition unless the trigger fired first; whether the
    // script may go on.
    template <typename Condition>
    bool awaitUnlessFired(Condition done)
    {
        EXPECT_TRUE(runUntil([&] { return trigger.fired || done(); }));
        return !trigger.fired;
    }

    Endpoint& opener() { return subjectOpens(trigger.hook) ? *subject : *peer; }
    Endpoint& acceptor() { return subjectOpens(trigger.hook) ? *peer : *subject; }

    // The events of the objects that reached the opener. They travel in a
    // node-data packet, which can wait behind the data for a sequence number
    // to come free (the longer, the longer the trips: on a busy machine, tens
    // of milliseconds); a disconnect queued meanwhile goes first, and the
    // opener reads no node data once it has it. So the acceptor disconnects
    // only once the opener has them.
    size_t eventsHeard()
    {
        opener().pollProxies();
        return opener().userEvents.size();
    }

    // Drives the two controls through what raises the case's callback: a
    // connection, a level with objects on the acceptor's side, data and the
    // acceptor's disconnect, or a discovery.
    void reachCallback()
    {
        if (trigger.hook == Hook::DiscoverRequest) {
            ASSERT_TRUE(peer->VNet_Discover(transport_test::loopback(subjectListener), nullptr));
            return;
        }
        if (trigger.hook == Hook::DiscoverAnswer) {
            ASSERT_TRUE(subject->VNet_Discover(transport_test::loopback(peerListener), nullptr));
            return;
        }
        Endpoint& server = acceptor();
        for (int i = 0; i < 3; ++i) {
            things.push_back(std::make_unique<Thing>());
            ASSERT_TRUE(things.back()->node.registerNodeDynamic(server.thingClass, &server));
            things.back()->set(1, i);
            if (&server == subject.get()) things.back()->node.setReplicationInterceptor(&interceptor);
        }
        if (trigger.hook == Hook::TagNode) {
            marker.emplace();
            ASSERT_TRUE(marker->registerNodeByTag(server.markerClass, 7, eVNet_RoleAuthority, &server));
        }
        const unsigned short serverPort = &server == subject.get() ? kSubjectPort : kPeerPort;
        const unsigned id = opener().VNet_Connect(transport_test::localPort(serverPort), nullptr);
        ASSERT_NE(id, 0u);
        if (!awaitUnlessFired([&] { return opener().find("result") && acceptor().count("established"); })) return;
        ASSERT_TRUE(opener().VNet_requestVornMode(id, 1));
        if (!awaitUnlessFired([&] { return opener().find("levelResult") && opener().proxies.size() == 3; })) return;
        for (auto& thing : things) thing->node.sendEvent(eVNet_ReliableOrdered, 0xFF, valueStream(3));
        if (trigger.hook == Hook::ReplicatorProcess) {
            watched.emplace(trigger);
            ASSERT_TRUE(watched->node.registerNodeDynamic(subject->thingClass, subject.get()));
        }
        const unsigned serverSideId = acceptor().find("established")->id;
        ASSERT_TRUE(server.VNet_sendData(serverSideId, valueStream(5), eVNet_ReliableOrdered));
        if (!awaitUnlessFired([&] { return !opener().data.empty() && eventsHeard() == things.size(); })) return;
        ASSERT_TRUE(server.VNet_Disconnect(serverSideId, nullptr));
    }

    // The control that stands after the case: the subject, or one made in
    // its place on its in-process port.
    Endpoint& standing()
    {
        if (subject && GetParam().action != Action::Shutdown) return *subject;
        replacement = std::make_unique<Endpoint>();
        replacement->VNet_setDebugName("replacement");
        EXPECT_TRUE(replacement->VNet_initSockets(false, 0, kSubjectPort, 0));
        EXPECT_NE(openOnAnyUdpPort(*replacement), 0);
        return *replacement;
    }

    // A control of its own connects over UDP and sends a value.
    void newcomerConnects(Endpoint& target)
    {
        newcomer = std::make_unique<Endpoint>();
        newcomer->VNet_setDebugName("newcomer");
        ASSERT_NE(openOnAnyUdpPort(*newcomer), 0);
        const size_t established = target.count("established");
        const unsigned id = newcomer->VNet_Connect(transport_test::loopback(target.udpPort()), nullptr);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(runUntil(
            [&] { return newcomer->find("result") && size_t(target.count("established")) > established; }));
        EXPECT_EQ(newcomer->find("result")->code, unsigned(eVNet_ConnectAccepted));
        const size_t before = target.data.size();
        ASSERT_TRUE(newcomer->VNet_sendData(id, valueStream(77), eVNet_ReliableOrdered));
        ASSERT_TRUE(runUntil([&] { return target.data.size() > before; }));
        EXPECT_EQ(target.data.back(), 77u);
    }

    Trigger trigger;
    WatchingInterceptor interceptor{trigger};
    WatchingEvents events{trigger};
    std::list<HeldUdpPort> heldListener = std::list<HeldUdpPort>(2);
    unsigned short subjectListener = 0;
    unsigned short peerListener = 0;
    HeldUdpPort movedListener;
    std::unique_ptr<Subject> subject;
    std::unique_ptr<Endpoint> peer;
    std::unique_ptr<Endpoint> replacement;
    std::unique_ptr<Endpoint> newcomer;
    std::vector<std::unique_ptr<Thing>> things;
    std::optional<VNet_Node> marker;
    std::optional<Watched> watched;
};

TEST_P(CallbackReentry, LibraryTouchesNothingFreedAndTheProcessGoesOn)
{
    const unsigned short udpBefore = subject->udpPort();
    reachCallback();
    ASSERT_TRUE(runUntil([&] { return trigger.fired; }));
    switch (GetParam().action) {
    case Action::Destroy:
        EXPECT_EQ(subject, nullptr);
        break;
    case Action::Shutdown:
        // Its sockets are given back once the call that ran the callback
        // has returned.
        EXPECT_EQ(subject->udpPort(), 0);
        break;
    case Action::Reopen:
        // No connection runs over UDP here: the socket is opened anew.
        ASSERT_TRUE(trigger.result);
        EXPECT_NE(subject->udpPort(), udpBefore);
        break;
    case Action::ReleaseListener:
    case Action::MoveListener:
        EXPECT_TRUE(trigger.result);
        break;
    }
    Endpoint& target = standing();
    newcomerConnects(target);
    if (GetParam().action == Action::MoveListener || GetParam().action == Action::Reopen) {
        // The listener answers on the port it moved to, and names the port
        // the control is open on.
        const unsigned short listener =
            GetParam().action == Action::MoveListener ? movedListener.port() : subjectListener;
        ASSERT_TRUE(newcomer->VNet_Discover(transport_test::loopback(listener), nullptr));
        EXPECT_TRUE(runUntil([&] { return newcomer->discoverAnswers > 0; }));
        EXPECT_EQ(newcomer->answeredPort, target.udpPort());
    }
}

std::vector<ReentryCase> allCases()
{
    const std::pair<const char*, Hook> hooks[] = {
        {"ConnectionRequest", Hook::ConnectionRequest},
        {"ConnectResult", Hook::ConnectResult},
        {"Established", Hook::Established},
        {"Closed", Hook::Closed},
        {"ApplicationData", Hook::ApplicationData},
        {"LevelRequest", Hook::LevelRequest},
        {"LevelResult", Hook::LevelResult},
        {"DynamicNode", Hook::DynamicNode},
        {"TagNode", Hook::TagNode},
        {"DiscoverRequest", Hook::DiscoverRequest},
        {"DiscoverAnswer", Hook::DiscoverAnswer},
        {"NodeOutPreUpdate", Hook::NodeOutPreUpdate},
        {"NodeInPreUpdate", Hook::NodeInPreUpdate},
        {"NodeUserEvent", Hook::NodeUserEvent},
        {"ReplicatorProcess", Hook::ReplicatorProcess},
    };
    const std::pair<const char*, Action> actions[] = {
        {"Destroy", Action::Destroy},
        {"Shutdown", Action::Shutdown},
        {"Reopen", Action::Reopen},
        {"ReleaseListener", Action::ReleaseListener},
        {"MoveListener", Action::MoveListener},
    };
    static std::vector<std::string> names;
    std::vector<ReentryCase> cases;
    names.reserve(std::size(hooks) * std::size(actions));
    for (const auto& [hookName, hook] : hooks) {
        for (const auto& [actionName, action] : actions) {
            names.push_back(std::string(hookName) + "_" + actionName);
            cases.push_back({names.back().c_str(), hook, action});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCallback, CallbackReentry, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<ReentryCase>& info) {
                             return std::string(info.param.name);
                         });

// Two hundred discovery answers wait on the control's UDP socket; the
// first one's callback opens the socket on another port, or destroys the
// control. The rest of the batch is not handed out: it was read from the
// socket let go of.
struct BatchCase {
    const char* name;
    Action action;
};

class AnswerBatch : public LibraryFixture, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(AnswerBatch, EndsWithTheCallbackThatLetGoOfItsSocket)
{
    constexpr int kAnswers = 200;
    Trigger trigger{Hook::DiscoverAnswer, nullptr};
    WatchingInterceptor interceptor(trigger);
    WatchingEvents events(trigger);
    auto subject = std::make_unique<Subject>(trigger, interceptor, events);
    trigger.act = [&] {
        if (GetParam().action == Action::Destroy) {
            delete subject.release();
            return true;
        }
        return subject->VNet_initSockets(true, 0, 0, 0);
    };
    const unsigned short port = openOnAnyUdpPort(*subject);
    ASSERT_NE(port, 0);
    VNet_Socket* socket = VNet_Control_Private::of(subject.get())->udpSocket;

    // Forged from a plain socket: header and the answerer's port alone.
    VNet_Socket* forger = Vornet::requestSocket(eVNet_AddressUDP, 0, false);
    ASSERT_NE(forger, nullptr);
    for (int i = 0; i < kAnswers; ++i) {
        auto* answer = new VNet_Packet(static_cast<unsigned short>(16));
        answer->setDestination(transport_test::loopback(port));
        ASSERT_TRUE(forger->addPacketHeader(answer, 0, 0, VNet_Socket::FlagDiscoverAnswer));
        answer->getStream()->addInt(4000 + i, 16);
        ASSERT_TRUE(forger->sendPacket(answer));
    }
    for (int ms = 0; ms < kRealTimeLimitMs && socket->queuedCount() < kAnswers; ++ms) Vornet::Sleep(1);
    ASSERT_EQ(socket->queuedCount(), kAnswers);

    subject->VNet_processInput(eVNet_NoBlock);
    ASSERT_TRUE(trigger.fired);
    EXPECT_TRUE(trigger.result);
    const std::string dropped = std::to_string(kAnswers - 1) + " datagrams dropped unread";
    EXPECT_TRUE(LogLines::contains("reading stopped by a callback - " + dropped));
    if (subject) {
        EXPECT_NE(subject->udpPort(), port);
        subject->VNet_processInput(eVNet_NoBlock);
        EXPECT_EQ(subject->discoverAnswers, 1);
    }
    Vornet::releaseSocket(forger);
    subject.reset();
    library.Clear();
}

INSTANTIATE_TEST_SUITE_P(Actions, AnswerBatch,
                         ::testing::Values(BatchCase{"Reopen", Action::Reopen}, BatchCase{"Destroy", Action::Destroy}),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// A connection over UDP is established; in the callback that tells of it
// the control asks for another UDP port. The socket is the connection's:
// the call is refused with its line, and the connection goes on.
class RefusedInACallback : public LibraryFixture {};

TEST_F(RefusedInACallback, LeavesTheSocketOfTheConnectionAndItsDataGoOn)
{
    Trigger trigger{Hook::Established, nullptr};
    WatchingInterceptor interceptor(trigger);
    WatchingEvents events(trigger);
    Subject server(trigger, interceptor, events);
    trigger.act = [&] { return server.VNet_initSockets(true, 0, 0, 0); };
    Endpoint client;
    ASSERT_NE(openOnAnyUdpPort(server), 0);
    ASSERT_NE(openOnAnyUdpPort(client), 0);
    const unsigned short port = server.udpPort();
    const unsigned id = client.VNet_Connect(transport_test::loopback(port), nullptr);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(stepInRealTimeUntil(client, server, [&] { return trigger.fired; }, kRealTimeLimitMs));
    EXPECT_FALSE(trigger.result);
    EXPECT_TRUE(LogLines::contains("initSockets(): SocketUDP in use by open connections"));
    EXPECT_EQ(server.udpPort(), port);
    ASSERT_TRUE(client.VNet_sendData(id, valueStream(12), eVNet_ReliableOrdered));
    ASSERT_TRUE(stepInRealTimeUntil(client, server, [&] { return !server.data.empty(); }, kRealTimeLimitMs));
    EXPECT_EQ(server.data.back(), 12u);
}

// A game that tears its network object down when its connection closes,
// many times over: the release build crashed here most of the time.
class ClosedThenDestroyed : public LibraryFixture {};

TEST_F(ClosedThenDestroyed, RepeatedlyLeavesNothingBehind)
{
    for (int round = 0; round < 20; ++round) {
        Trigger trigger{Hook::Closed, nullptr};
        WatchingInterceptor interceptor(trigger);
        WatchingEvents events(trigger);
        std::unique_ptr<Subject> client = std::make_unique<Subject>(trigger, interceptor, events);
        trigger.act = [&] {
            delete client.release();
            return true;
        };
        Endpoint server;
        ASSERT_TRUE(server.VNet_initSockets(false, 0, kSubjectPort, 0));
        ASSERT_TRUE(client->VNet_initSockets(false, 0, kPeerPort, 0));
        ASSERT_NE(client->VNet_Connect(transport_test::localPort(kSubjectPort), nullptr), 0u);
        const auto step = [&] {
            if (client) client->VNet_processInput(eVNet_NoBlock);
            if (client) client->VNet_processOutput();
            server.step();
        };
        for (int i = 0; i < 1000 && !server.count("established"); ++i) step();
        ASSERT_EQ(server.count("established"), 1);
        ASSERT_TRUE(server.VNet_Disconnect(server.find("established")->id, nullptr));
        for (int i = 0; i < 1000 && !trigger.fired; ++i) step();
        ASSERT_TRUE(trigger.fired);
        EXPECT_EQ(client, nullptr);
    }
}

}  // namespace
