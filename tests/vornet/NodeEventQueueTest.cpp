// A node's outgoing event queue behind the cap of eight ordered events in
// flight, with a backlog of new ordered events the cap holds back: the
// node's wait and the first item's size are those of what the walk would
// write now, the walk writes what the cap lets through in the order given,
// resent events lead, and the backlog drains in order, eight at most in
// flight, however long it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "NodeSupport.h"
#include "vornet/src/vornet_node_private.h"

namespace {

using namespace node_test;
using Vornet_Private::EntryRoom;
using Vornet_Private::NodeConnState;
using Vornet_Private::NodeRecords;

constexpr uint32_t kConnection = 7;

class NodeEventQueue : public NodeFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        ASSERT_TRUE(priv()->addConnection(kConnection));
    }

    VNet_Node_Private* priv() { return VNet_Node_Private::of(&node); }
    NodeConnState* state() { return priv()->linkedState(kConnection); }
    uint32_t now() { return Vornet::getTime(); }

    // Gives an event carrying the value; the time it was given is kept.
    void give(eVNet_SendMode mode, uint32_t value)
    {
        auto* stream = new VNet_BitStream(4);
        stream->addInt(value, 32);
        ASSERT_TRUE(node.sendEventDirect(mode, stream, kConnection));
        givenAt[value] = now();
    }

    // What one walk writes into a packet of that room: the values in the
    // order written, their records kept for settling.
    std::vector<uint32_t> write(unsigned roomBits = 6000)
    {
        VNet_BitStream packet(1000);
        NodeRecords records;
        EntryRoom room;
        room.limitBits = room.budgetBits = roomBits;
        priv()->writeEvents(state(), &packet, room, &records, nullptr);
        std::vector<uint32_t> values;
        forEachRecord(records.events, [&](const NodeRecords::Event& record) {
            const uint32_t value = valueOf(record.eventId);
            values.push_back(value);
            inFlight.push_back(Written{value, record});
            EXPECT_EQ(record.order == 255, value >= kUnordered) << value;
        });
        return values;
    }

    // The packet's event records in the order written, in a linked list or
    // in an array that can be walked as a range.
    template <typename Records, typename Visit>
    static void forEachRecord(const Records& records, Visit visit)
    {
        if constexpr (requires { records.begin(); }) {
            for (const NodeRecords::Event* record : records) visit(*record);
        } else {
            for (auto* n = records.first(); n; n = n->next) visit(*n->payload);
        }
    }

    // Settles the packet entry of the value; lost, a reliable event is
    // queued again.
    void settle(uint32_t value, bool delivered)
    {
        auto it = std::find_if(inFlight.begin(), inFlight.end(), [&](const Written& w) { return w.value == value; });
        ASSERT_NE(it, inFlight.end()) << value;
        const NodeRecords::Event record = it->record;
        inFlight.erase(it);
        priv()->eventSettled(kConnection, record, delivered);
    }

    int orderedInFlight() { return __builtin_popcount(state()->ordersInFlight); }

    uint32_t valueOf(uint32_t eventId)
    {
        VNet_BitStream* stream = priv()->outgoingEvents->get(eventId)->stream;
        VNet_BitStream::BitPos at;
        stream->saveReadState(at);
        stream->resetReadState();
        const uint32_t value = stream->getInt(32);
        stream->restoreReadState(at);
        return value;
    }

    // The wait of the value's event alone, its speed left at one (no
    // budget), and the bits of its item.
    uint32_t waitOf(uint32_t value) { return now() - givenAt.at(value); }
    static unsigned itemBits(eVNet_SendMode mode)
    {
        // The checking build tags what the payload holds.
        VNet_BitStream payload(4);
        payload.addInt(0, 32);
        return Vornet_Private::eventItemBits(eVNet_EventUser, mode, 0, payload.getBitCount());
    }

    // Ordered events carry values from 0, unordered ones from here.
    static constexpr uint32_t kUnordered = 1000000;

    struct Written {
        uint32_t value;
        NodeRecords::Event record;
    };
    VNet_Node node;
    std::map<uint32_t, uint32_t> givenAt;
    std::vector<Written> inFlight;
};

// Eight ordered events fill the window; a backlog of the size given waits
// behind the cap, and an unordered event is given after it.
TEST_P(NodeEventQueue, HeldOrderedEventsLeaveTheWaitToWhatTheCapLetsGo)
{
    const uint32_t backlog = uint32_t(GetParam());
    for (uint32_t v = 0; v < 8; ++v) give(eVNet_ReliableOrdered, v);
    const uint32_t capStart = now();
    ASSERT_EQ(write().size(), 8u);
    ASSERT_TRUE(state()->orderedWindowFull());
    clock.advance(100);
    for (uint32_t v = 8; v < 8 + backlog; ++v) give(eVNet_ReliableOrdered, v);
    clock.advance(50);
    give(eVNet_ReliableUnordered, kUnordered);
    clock.advance(30);

    // Held back by the cap, the backlog neither ranks the node nor sizes
    // its first item: the unordered event behind it does.
    EXPECT_EQ(priv()->eventWait(state(), now(), 0), waitOf(kUnordered));
    EXPECT_EQ(priv()->headEventBits(state()), itemBits(eVNet_ReliableUnordered));
    EXPECT_EQ(write(), std::vector<uint32_t>{kUnordered});
    EXPECT_EQ(state()->queued(), int32_t(backlog));
    EXPECT_EQ(priv()->eventWait(state(), now(), 0), 0u);
    EXPECT_EQ(priv()->headEventBits(state()), 0u);
    EXPECT_EQ(write(), std::vector<uint32_t>{});

    // The first of the eight settles: the backlog's head goes next, its
    // wait counted from when the cap let it go.
    clock.advance(40);
    settle(0, true);
    const uint32_t capEnd = now();
    ASSERT_GT(capEnd, capStart);
    clock.advance(20);
    EXPECT_EQ(priv()->eventWait(state(), now(), 0), backlog ? now() - capEnd : 0u);
    EXPECT_EQ(priv()->headEventBits(state()), backlog ? itemBits(eVNet_ReliableOrdered) : 0u);
    EXPECT_EQ(write(), backlog ? std::vector<uint32_t>{8} : std::vector<uint32_t>{});

    // A lost ordered event is sent again ahead of the backlog, the cap
    // full or not, and ranks the node by the wait it has had since given.
    clock.advance(10);
    settle(3, false);
    EXPECT_EQ(priv()->eventWait(state(), now(), 0), waitOf(3));
    EXPECT_EQ(priv()->headEventBits(state()), itemBits(eVNet_ReliableOrdered));
    EXPECT_EQ(write(), std::vector<uint32_t>{3});
}

// Settled a packet at a time, the backlog drains in the order given, each
// event once, never more than eight in flight.
TEST_P(NodeEventQueue, TheBacklogDrainsInOrderEightAtMostInFlight)
{
    const uint32_t total = 8 + uint32_t(GetParam());
    for (uint32_t v = 0; v < total; ++v) give(eVNet_ReliableOrdered, v);
    std::vector<uint32_t> sent;
    for (int round = 0; round < int(total) + 10 && sent.size() < total; ++round) {
        for (uint32_t v : write()) sent.push_back(v);
        EXPECT_LE(orderedInFlight(), 8);
        // Every third round loses the oldest in flight, and it goes again
        // before anything new.
        std::vector<Written> settling = inFlight;
        for (size_t i = 0; i < settling.size(); ++i) settle(settling[i].value, i != 0 || round % 3 != 2);
        if (round % 3 == 2 && !settling.empty()) {
            const std::vector<uint32_t> again = write();
            ASSERT_FALSE(again.empty());
            EXPECT_EQ(again.front(), settling.front().value);
            sent.insert(sent.end(), again.begin() + 1, again.end());
            for (const Written& w : std::vector<Written>(inFlight)) settle(w.value, true);
        }
        clock.advance(50);
    }
    ASSERT_EQ(sent.size(), total);
    for (uint32_t v = 0; v < total; ++v) EXPECT_EQ(sent[v], v);
    EXPECT_EQ(state()->queued(), 0);
}

// Ordered and unordered events given in turns go in the order given while
// the cap lets the ordered ones through; once it is full the unordered
// ones behind go on, and the held ordered ones follow in turn when it
// opens.
TEST_P(NodeEventQueue, MixedEventsGoInTheOrderGivenPastWhatTheCapHolds)
{
    const uint32_t ordered = 8 + uint32_t(GetParam());
    std::vector<uint32_t> given;
    for (uint32_t v = 0; v < ordered; ++v) {
        give(eVNet_ReliableOrdered, v);
        given.push_back(v);
        if (v % 2 == 0) {
            give(eVNet_ReliableUnordered, kUnordered + v);
            given.push_back(kUnordered + v);
        }
        clock.advance(1);
    }
    // What goes in the first packet: the given order, with every ordered
    // event after the eighth left out.
    std::vector<uint32_t> expected;
    for (uint32_t v : given) {
        if (v < 8 || v >= kUnordered) expected.push_back(v);
    }
    const std::vector<uint32_t> first = write(200000);
    EXPECT_EQ(first, expected);
    // With the cap full and every unordered event gone, nothing ranks the
    // node.
    EXPECT_EQ(priv()->eventWait(state(), now(), 0), 0u);
    std::vector<uint32_t> rest;
    while (rest.size() < ordered - 8) {
        for (const Written& w : std::vector<Written>(inFlight)) settle(w.value, true);
        const std::vector<uint32_t> next = write(200000);
        ASSERT_FALSE(next.empty());
        rest.insert(rest.end(), next.begin(), next.end());
    }
    for (uint32_t i = 0; i < rest.size(); ++i) EXPECT_EQ(rest[i], 8 + i);
}

INSTANTIATE_TEST_SUITE_P(Backlogs, NodeEventQueue, ::testing::Values(0, 1, 7, 8, 61, 3000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Held" + std::to_string(info.param);
                         });

}  // namespace
