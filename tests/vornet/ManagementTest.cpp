// Connection management around the protocol: ids, groups, the class
// dictionary, socket set-up and control ids, data to groups, user data and
// statistics of unknown connections.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "ControlSupport.h"
#include "vornet/src/vornet_classdict.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_core.h"
#include "vornet/src/vornet_idhandler.h"

namespace {

using namespace control_test;

// Clients take local ports 10 plus their count (11 for the first, 12 for the second), so none of
// them lands on this port.
constexpr unsigned short kServerPort = 2;

// One RecordingControl server on kServerPort and any number of clients from addClient, all driven
// together by pump on the stepped clock.
class Management : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        server = std::make_unique<RecordingControl>();
        server->VNet_setDebugName("server");
        // A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(server->VNet_initSockets(false, 0, kServerPort, 0));
    }
    // The controls are destroyed before the library is cleared: clients first, then the server.
    void TearDown() override
    {
        clients.clear();
        server.reset();
        library.Clear();
    }

    // A new client on its own local port, connected to the server.
    RecordingControl& addClient()
    {
        // The client is pushed first, so clients.size() already counts it: the first client binds
        // port 11.
        clients.push_back(std::make_unique<RecordingControl>());
        RecordingControl& client = *clients.back();
        // EXPECT, not ASSERT, because ASSERT_* can only be used in functions returning void, and
        // this one returns a reference.
        EXPECT_TRUE(client.VNet_initSockets(false, 0, static_cast<unsigned short>(10 + clients.size()), 0));
        client.VNet_Connect(transport_test::localPort(kServerPort), nullptr);
        // The default pump of 10 steps gives the handshake 100 ms of clock.
        pump();
        return client;
    }

    // Each step runs every client, then the server, then moves the clock 10 ms. pump(n) therefore
    // covers n × 10 ms.
    void pump(int steps = 10)
    {
        for (int i = 0; i < steps; ++i) {
            for (auto& client : clients) client->step();
            server->step();
            clock.advance(10);
        }
    }

    TestClock clock;
    std::unique_ptr<RecordingControl> server;
    std::vector<std::unique_ptr<RecordingControl>> clients;
};

// ---------------------------------------------------------------------------
// Groups

TEST(Groups, IdsSlotsAndIteration)
{
    VNet_ConnGroupManager groups;
    EXPECT_FALSE(groups.checkGroupExists(0));
    // Group ids start at 1. The argument passed does not change the numbering: 0 and 4 give 1 and
    // 2.
    const unsigned first = groups.createGroup(0);
    const unsigned second = groups.createGroup(4);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_TRUE(groups.addConnection(second, 7));
    // Adding an id that is already there succeeds and takes another slot, so the size counts 7
    // twice.
    EXPECT_TRUE(groups.addConnection(second, 7));
    EXPECT_TRUE(groups.addConnection(second, 9));
    EXPECT_EQ(groups.getGroupSize(second), 3u);
    // Only one of the two 7s goes, and the other stays.
    EXPECT_TRUE(groups.removeConnection(second, 7));
    EXPECT_EQ(groups.getGroupSize(second), 2u);
    EXPECT_FALSE(groups.removeConnection(second, 8));
    // Group 5 was never created, so adding to it fails.
    EXPECT_FALSE(groups.addConnection(5, 1));
    // Members come in slot order; the freed slot 0 is handed out after the
    // never-used slot 3.
    for (unsigned i = 0; i < 4; ++i) groups.addConnection(second, 20 + i);
    std::vector<unsigned> members;
    unsigned iterator = 0;
    // Worked trace: slots were 7, 7, 9, and removing 7 emptied slot 0. Then 20 goes to slot 3, 21
    // to the freed slot 0, and 22 and 23 to slots 4 and 5. Walking the slots in order gives 21, 7,
    // 9, 20, 22, 23.
    for (unsigned id = groups.getFirstConnection(second, iterator); id; id = groups.getNextConnection(second, iterator))
        members.push_back(id);
    EXPECT_EQ(members, (std::vector<unsigned>{21, 7, 9, 20, 22, 23}));
    // Destroying an id that names no group is tolerated.
    groups.destroyGroup(99);
    groups.destroyGroup(first);
    EXPECT_FALSE(groups.checkGroupExists(first));
    EXPECT_EQ(groups.createGroup(0), 3u) << "never-used ids come before freed ones";
    groups.Clear();
    EXPECT_FALSE(groups.checkGroupExists(0));
    EXPECT_FALSE(groups.checkGroupExists(second));
    EXPECT_EQ(groups.getGroupSize(second), 0u);
    // After Clear the numbering starts again at 1.
    EXPECT_EQ(groups.createGroup(0), 1u);
}

// Walks a group until getNextConnection answers 0, so id 0 marks the end of the walk.
std::vector<unsigned> membersOf(const VNet_ConnGroupManager& groups, unsigned group)
{
    std::vector<unsigned> members;
    unsigned iterator = 0;
    for (unsigned id = groups.getFirstConnection(group, iterator); id; id = groups.getNextConnection(group, iterator))
        members.push_back(id);
    return members;
}

// A group of thousands finds a leaving connection without walking its
// slots; what it holds must stay what walking them would leave: the first
// slot holding the id empties, whatever ids came twice, came and went, or
// crowd one another in the group's lookup. The reference is the plain walk.
TEST(Groups, RemovalEmptiesTheFirstSlotOfTheIdAsAWalkWould)
{
    // Fresh ids are added in turn, as a control numbers its connections;
    // otherwise any id of the range, so that ids come twice.
    struct Case {
        // Used in assertion messages and in the scoped trace.
        const char* name;
        // When true, adds take ids in turn (1, 1+step, 1+2·step, ...) instead of drawing them.
        bool fresh;
        // Ids drawn for non-fresh cases lie in 1..idRange.
        unsigned idRange;
        // Spacing between consecutive fresh ids.
        unsigned step;
    };
    const Case cases[] = {
        {"few ids, many twice", false, 12, 1},
        {"thousands of ids, some twice", false, 20000, 1},
        {"thousands of fresh ids", true, 0, 1},
        {"fresh ids far apart", true, 0, 65536},
    };
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            VNet_ConnGroupManager groups;
            const unsigned group = groups.createGroup(0);
            // The reference store gets a new slot through reserveNext for each add. It is walked
            // first to next until slot reaches getSlotCount.
            Vornet_Private::IdHandler<uint32_t> reference(16);
            std::mt19937 random(seed);
            unsigned added = 0;
            for (int op = 0; op < 20000; ++op) {
                // Adding more often than removing, so that the group grows
                // to thousands, then shrinks again.
                const bool adding = op < 12000 ? random() % 5 < 3 : random() % 5 < 1;
                const unsigned range = c.fresh ? added + 1 : c.idRange;
                // Fresh adds give 1 + added·step and then count up. With step 65536 that is 1,
                // then 65537. A fresh removal draws from 0..added, so it can pick 1 + added·step,
                // an id not yet added, and that removal must fail.
                const unsigned id = 1 + (c.fresh && adding ? added++ : random() % range) * c.step;
                if (adding) {
                    ASSERT_TRUE(groups.addConnection(group, id));
                    reference.set(uint32_t(reference.reserveNext()), id);
                } else {
                    bool found = false;
                    uint32_t slot = 0;
                    // Removes the first slot holding the id and stops, as the group must.
                    for (uint32_t member = reference.first(slot); slot < reference.getSlotCount();
                         member = reference.next(slot)) {
                        if (member == id) {
                            reference.remove(slot);
                            found = true;
                            break;
                        }
                    }
                    // The group's own removal must succeed exactly when the walk found the id.
                    ASSERT_EQ(groups.removeConnection(group, id), found) << "op " << op << ", id " << id;
                }
                // The full membership, in slot order, is compared every 997 ops and after the last
                // one.
                if (op % 997 == 0 || op == 19999) {
                    std::vector<unsigned> expected;
                    uint32_t slot = 0;
                    for (uint32_t member = reference.first(slot); slot < reference.getSlotCount();
                         member = reference.next(slot))
                        expected.push_back(member);
                    ASSERT_EQ(membersOf(groups, group), expected) << "op " << op;
                }
            }
        }
    }
}

TEST_F(Management, EveryConnectionIsInGroupAllWithIdsFromOne)
{
    VNet_ConnGroupManager& groups = server->VNet_getGroupManager();
    // The group of all connections exists before anyone connects.
    EXPECT_TRUE(groups.checkGroupExists(VNET_CONNGROUP_ALL));
    EXPECT_EQ(groups.getGroupSize(VNET_CONNGROUP_ALL), 0u);
    addClient();
    addClient();
    unsigned iterator = 0;
    // The two clients hold ids 1 and 2, in the order they connected.
    EXPECT_EQ(groups.getFirstConnection(VNET_CONNGROUP_ALL, iterator), 1u);
    EXPECT_EQ(groups.getNextConnection(VNET_CONNGROUP_ALL, iterator), 2u);
    EXPECT_EQ(groups.getNextConnection(VNET_CONNGROUP_ALL, iterator), 0u);
    // New groups number after the group of all connections, so the first one gets 2.
    EXPECT_EQ(groups.createGroup(0), 2u);

    // A closed connection leaves group 1; its id is never given again.
    clients.front()->VNet_disconnectAll(nullptr);
    // 200 ms for the close to reach the server.
    pump(20);
    EXPECT_EQ(groups.getGroupSize(VNET_CONNGROUP_ALL), 1u);
    addClient();
    iterator = 0;
    // The third client got id 3, so id 1 was not reused.
    EXPECT_EQ(groups.getFirstConnection(VNET_CONNGROUP_ALL, iterator), 2u);
    EXPECT_EQ(groups.getNextConnection(VNET_CONNGROUP_ALL, iterator), 3u);
}

TEST_F(Management, DataToAGroupSkipsMembersThatAreGone)
{
    RecordingControl& first = addClient();
    RecordingControl& second = addClient();
    VNet_ConnGroupManager& groups = server->VNet_getGroupManager();
    const unsigned group = groups.createGroup(0);
    groups.addConnection(group, 1);
    // Id 42 names no connection. The send below still succeeds, and only the invalid member is
    // reported.
    groups.addConnection(group, 42);
    groups.addConnection(group, 2);
    EXPECT_TRUE(server->VNet_sendDataToGroup(group, valueStream(8), eVNet_ReliableOrdered));
    EXPECT_FALSE(server->VNet_sendDataToGroup(77, valueStream(8), eVNet_ReliableOrdered));
    EXPECT_TRUE(LogLines::contains("[server]: VNet_sendDataToGroup(): group does not exist: 77"));
    pump();
    // The invalid member is logged only after pumping, not when sendDataToGroup is called.
    EXPECT_TRUE(LogLines::contains("[server]: VNet_sendDataToGroup(): invalid connection 42 in group " +
                                   std::to_string(group)));
    EXPECT_EQ(first.data, (std::vector<uint32_t>{8}));
    EXPECT_EQ(second.data, (std::vector<uint32_t>{8}));
}

// ---------------------------------------------------------------------------
// Unknown ids and per-connection values

TEST_F(Management, CallsOnUnknownIdsFailQuietly)
{
    addClient();
    // User data is kept for connection 1, the one client.
    server->VNet_setUserData(1, this);
    EXPECT_EQ(server->VNet_getUserData(1), this);
    server->VNet_setUserData(9, this);
    // For unknown id 9 the set is dropped and the get answers nullptr.
    EXPECT_EQ(server->VNet_getUserData(9), nullptr);
    EXPECT_EQ(server->VNet_getPeer(9), nullptr);
    EXPECT_FALSE(server->VNet_sendData(9, valueStream(1), eVNet_ReliableOrdered));
    EXPECT_FALSE(server->VNet_Disconnect(9, valueStream(1)));
    EXPECT_FALSE(server->VNet_requestVornMode(9, 1));
    // These calls return nothing to check; the test only needs them to return.
    server->VNet_requestDownstreamLimit(9, 10, 10);
    server->VNet_simulateLag(9, 10);
    server->VNet_simulateLoss(9, 0.5f);
    // Statistics of an unknown id read as zero.
    const VNet_ConnStats& unknown = server->VNet_getConnectionStats(9);
    EXPECT_EQ(unknown.totalBytesSent, 0u);
    EXPECT_EQ(unknown.lastReceiveTime, 0u);
    const VNet_ConnStats& known = server->VNet_getConnectionStats(1);
    EXPECT_GT(known.totalBytesReceived, 0u);
    // Packets can fall in either statistics second, so the two counters are summed.
    EXPECT_GT(known.packetsReceivedLastSecond + known.packetsReceivedThisSecond, 0u);
}

TEST_F(Management, LagDelaysEveryPacketButStillDelivers)
{
    RecordingControl& client = addClient();
    // Lag set with id 0 holds back the packet to connection 1. It has not arrived after 150 ms,
    // but has after 250 ms.
    server->VNet_simulateLag(0, 200);
    ASSERT_TRUE(server->VNet_sendData(1, valueStream(4), eVNet_ReliableOrdered));
    pump(15);  // 150 ms
    EXPECT_TRUE(client.data.empty());
    pump(10);
    EXPECT_EQ(client.data, (std::vector<uint32_t>{4}));
}

// A loss of 1.0 stands for a dead link: of the thousands of packets that
// a server sends to its clients at 60 a second until they time out, not
// one gets through, whatever the draws.
TEST_F(Management, FullLossLetsNothingThrough)
{
    // A fixed seed makes the draws repeatable. It is reset to 0 at the end so later tests are not
    // affected.
    Vornet_Private::seedLossSimulation(20261212);
    for (int i = 0; i < 4; ++i) {
        RecordingControl& client = addClient();
        // The client takes its own connection id from its "result" event.
        client.VNet_requestDownstreamLimit(client.find("result")->id, 60, 200);
        pump(100);
    }
    server->VNet_simulateLoss(0, 1.0f);
    // 2100 steps of 10 ms is 21 s of clock, enough for every client to record exactly one close.
    for (int step = 0; step < 2100; ++step) {
        // Server ids 1..n match the clients, because they connected one after another and ids
        // count from 1.
        for (unsigned id = 1; id <= clients.size(); ++id) server->VNet_sendData(id, valueStream(7), eVNet_Unreliable);
        pump(1);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_TRUE(clients[i]->data.empty()) << "client " << i << " got " << clients[i]->data.size();
        EXPECT_EQ(clients[i]->count("closed"), 1) << "client " << i;
    }
    Vornet_Private::seedLossSimulation(0);
}

TEST_F(Management, ClosingALocalConnectionNeedsNoRedistribution)
{
    RecordingControl& client = addClient();
    pump(120);
    // 1.2 s of pumping gives the server time to log the bandwidth it gives connection 1.
    ASSERT_TRUE(LogLines::contains("[server]: new outgoing bandwidth for 1: 200 bpp / 15 pps"));
    LogLines::clear();
    client.VNet_disconnectAll(nullptr);
    // 2.4 s after the client leaves, the server must log no new share for anyone.
    pump(240);
    EXPECT_FALSE(LogLines::contains("new outgoing bandwidth"));
}

// ---------------------------------------------------------------------------
// Class dictionary

TEST(ClassDictionary, IdsNamesAndFlags)
{
    // With true, duplicate names are refused; with false they are accepted (see anyNames).
    Vornet_Private::VNet_ClassDict dict(true);
    EXPECT_EQ(dict.getClassCount(), 1u) << "id 0 is reserved";
    EXPECT_EQ(dict.addLocalClass("VN3T", 0), 1u);
    EXPECT_EQ(dict.addLocalClass("Ship", 1), 2u);
    // A second "Ship" is refused with 0.
    EXPECT_EQ(dict.addLocalClass("Ship", 0), 0u);
    // Lookup is case-sensitive.
    EXPECT_EQ(dict.findClass("ship"), 0u);
    // Flags read back as given when the class was added.
    EXPECT_EQ(dict.getClassFlags(2), 1u);
    // Id 3 was never handed out.
    EXPECT_EQ(dict.getClassName(3), nullptr);
    Vornet_Private::VNet_ClassDict anyNames(false);
    anyNames.addLocalClass("a", 0);
    EXPECT_EQ(anyNames.addLocalClass("a", 0), 2u);
}

TEST_F(Management, ControlRegistersClassesAfterItsOwn)
{
    // Id 1 is taken by the control's own class, so application classes start at 2.
    EXPECT_STREQ(server->VNet_getClassName(1), "VN3T");
    EXPECT_EQ(server->VNet_registerClass("Ship", 0xFF), 2u);
    EXPECT_EQ(server->VNet_registerClass("Ship", 0), 0u);
    EXPECT_TRUE(LogLines::contains("a class with this name already exists: Ship"));
    EXPECT_EQ(server->VNet_registerClass("", 0), 0u);
    // An empty name and a null name both give 0, and "no name given" is logged.
    EXPECT_EQ(server->VNet_registerClass(nullptr, 0), 0u);
    EXPECT_TRUE(LogLines::contains("VNet_Control::VNet_registerClass(): no name given"));
    EXPECT_EQ(server->VNet_getClassID("Ship"), 2u);
    EXPECT_EQ(server->VNet_getClassID("SHIP"), 0u);
    EXPECT_TRUE(LogLines::contains("[server]: VNet_getClassID(): unknown class: SHIP "));
}

// The width of class ids that a request announces follows the number of
// classes.
struct WidthCase {
    int applicationClasses;
    uint32_t width;
};

class ClassIdWidth : public Management, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ClassIdWidth, CountsEveryClassAndTheReservedId)
{
    // A scripted acceptor on port 9 that captures the opener's first datagram raw.
    ScriptedPeer acceptor(9, 20);
    RecordingControl opener;
    ASSERT_TRUE(opener.VNet_initSockets(false, 0, 20, 0));
    for (int i = 0; i < GetParam().applicationClasses; ++i)
        opener.VNet_registerClass(("Class" + std::to_string(i)).c_str(), 0);
    opener.VNet_Connect(transport_test::localPort(9), nullptr);
    // One step is enough for the request to be sent.
    opener.step();
    Wire request;
    VNet_BitStream* body = nullptr;
    ASSERT_TRUE(acceptor.receive(&request, &body));
    ASSERT_EQ(request.kind, 2);
    EXPECT_EQ(request.ackFirst, 8) << "nothing received yet";
    EXPECT_EQ(request.ackBits, 0xFF);
    // Skips seven leading flags, then reads fixed fields before the 5-bit width.
    for (int i = 0; i < 7; ++i) body->getBool();
    EXPECT_EQ(body->getInt(16), 3u);
    EXPECT_TRUE(body->getBool());
    EXPECT_EQ(body->getInt(16), 15u);
    EXPECT_EQ(body->getInt(16), 200u);
    // The width is the number of bits needed to write the class count, where the count includes
    // reserved id 0 and VN3T. 0 extra classes gives 2 classes, width 2. 2 extra gives 4, width 3.
    // 6 extra gives 8, width 4.
    EXPECT_EQ(body->getInt(5), GetParam().width);
    delete body;
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassIdWidth,
                         ::testing::Values(WidthCase{0, 2}, WidthCase{1, 2}, WidthCase{2, 3}, WidthCase{6, 4}));

// ---------------------------------------------------------------------------
// Sockets and control ids

TEST_F(Management, ControlIdMustFitTheSocketsWidth)
{
    RecordingControl narrow;
    // A control id width of 2 holds 0..3, so 3 is accepted and 4 is logged.
    ASSERT_TRUE(narrow.VNet_initSockets(true, 0, 0, 2));
    narrow.VNet_setDebugName("narrow");
    narrow.VNet_setControlID(3);
    narrow.VNet_setControlID(4);
    EXPECT_TRUE(LogLines::contains("[narrow]: setControlIDSize(): id does not fit into control_id_size: 4"));
    RecordingControl none;
    ASSERT_TRUE(none.VNet_initSockets(true, 0, 0, 0));
    // Clearing the log lets the check see only this control's message.
    LogLines::clear();
    none.VNet_setControlID(1);
    // With width 0, even id 1 does not fit.
    EXPECT_TRUE(LogLines::contains("id does not fit into control_id_size: 1"));
}

TEST_F(Management, SharedUdpPortNeedsOneWidth)
{
    RecordingControl first;
    RecordingControl second;
    const unsigned short port = openOnAnyUdpPort(first, 2);
    ASSERT_NE(port, 0);
    // The UDP port was already opened with width 2, so opening it again with width 3 fails.
    EXPECT_FALSE(second.VNet_initSockets(true, port, 0, 3));
    EXPECT_TRUE(LogLines::contains("SocketUDP already initialized with a different controlIDsize"));
    second.VNet_setControlID(7);  // no UDP socket: nothing to check against
    VNet_Address anywhere = transport_test::loopback(port);
    // With no socket open, a raw send fails.
    EXPECT_FALSE(second.VNet_sendDataRaw(anywhere, nullptr, 0));
}

TEST_F(Management, DeprecatedStreamCallsStillWork)
{
    VNet_BitStream* stream = VNet_Control::VNet_createBitStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(LogLines::contains("VNet_createBitStream is deprecated"));
    VNet_Control::VNet_deleteBitStream(stream);
    EXPECT_TRUE(LogLines::contains("VNet_deleteBitStream is deprecated"));
    // The static time call reads the same clock as Vornet::getTime.
    EXPECT_EQ(VNet_Control::VNet_getCurrentTime(), Vornet::getTime());
    // The server has no connection in this test, so there is no node for id 1.
    EXPECT_EQ(server->VNet_getNode(1), nullptr);
}

TEST(ControlWithoutSockets, DoesNothingOnTheNetwork)
{
    // A library of its own rather than the fixture, and no sockets are opened.
    Vornet library;
    ASSERT_TRUE(library.Init());
    RecordingControl control;
    control.step();
    control.VNet_processInput(eVNet_Block);  // no UDP socket: nothing to wait for
    // Connect answers 0 instead of a connection id.
    EXPECT_EQ(control.VNet_Connect(transport_test::localPort(5), nullptr), 0u);
    control.Shutdown();
    // After Shutdown, registering a class gives 0.
    EXPECT_EQ(control.VNet_registerClass("x", 0), 0u);
    EXPECT_EQ(control.VNet_getPeer(1), nullptr);
}

}  // namespace
