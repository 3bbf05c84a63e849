// Nodes with a backlog of events of many sizes, more than the link takes at
// once, sent over in-process sockets at several packet sizes and seeds: a
// node whose next item found no room in what a packet had left is passed
// by where no more is left. The walk asks a node for an entry (the
// replication interceptor sees each ask) in vain at most once after each
// entry of it that went, however many packets it waits through with a
// little more room left than it found too small; and every event arrives
// once, also where datagrams are lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <vector>

#include "NodeSupport.h"
#include "PassingInterceptor.h"

namespace {

using namespace node_test;

// Counts the walk's asks (every entry the server's walk begins for the
// node) and the entries that went.
class Asks : public PassingInterceptor {
public:
    bool outPreUpdate(VNet_Node*, unsigned, eVNet_NodeRole) override
    {
        ++count;
        return true;
    }

    void outUpdated(VNet_Node*, unsigned, eVNet_NodeRole, unsigned, unsigned, unsigned) override { ++went; }

    uint64_t count = 0;
    uint64_t went = 0;
};

struct Backlog {
    // What the client asks for; 0 keeps the connection's default.
    unsigned short bytesPerPacket;
    unsigned nodes;
    unsigned eventsPerNode;
    // The payloads' sizes in bits, drawn evenly from this range.
    unsigned smallestBits;
    unsigned largestBits;
    uint32_t seed;
    // The chance that a datagram is lost, each way.
    float loss = 0;
};

std::ostream& operator<<(std::ostream& out, const Backlog& b)
{
    return out << b.bytesPerPacket << " B packets, " << b.nodes << " nodes x " << b.eventsPerNode << " events of "
               << b.smallestBits << "-" << b.largestBits << " bits, seed " << b.seed << ", loss " << b.loss;
}

// A payload of about that many bits that carries the value first.
VNet_BitStream* payload(uint32_t value, unsigned bits)
{
    auto* stream = new VNet_BitStream(uint16_t(bits / 8 + 8));
    stream->addInt(value, 32);
    for (unsigned left = bits > 32 ? bits - 32 : 0; left > 0;) {
        const unsigned take = std::min(left, 32u);
        stream->addInt(0x5A5A5A5Au & ((take == 32 ? 0u : 1u << take) - 1u), uint8_t(take));
        left -= take;
    }
    return stream;
}

class NodeRoomWait : public NodeFixture, public ::testing::WithParamInterface<Backlog> {
protected:
    // Makes the nodes, each counted by its interceptor, and lets the
    // client get them all before the link turns slow and lossy.
    void SetUp() override
    {
        NodeFixture::SetUp();
        const Backlog& b = GetParam();
        asks.resize(b.nodes);
        for (unsigned i = 0; i < b.nodes; ++i) addThing().node.setReplicationInterceptor(&asks[i]);
        const unsigned id = connect();
        if (b.bytesPerPacket) client->VNet_requestDownstreamLimit(id, 15, b.bytesPerPacket);
        ASSERT_GE(runUntil([&] { return converged(); }), 0);
        server->VNet_simulateLag(0, 50);
        client->VNet_simulateLag(0, 50);
        if (b.loss > 0) {
            server->VNet_simulateLoss(0, b.loss);
            client->VNet_simulateLoss(0, b.loss);
        }
        for (Asks& a : asks) a.count = a.went = 0;
    }

    // Gives every node its backlog at once, then waits until the client
    // took as many events; whether every event given arrived once.
    void sendBacklog()
    {
        const Backlog& b = GetParam();
        std::mt19937 random(b.seed);
        std::uniform_int_distribution<unsigned> size(b.smallestBits, b.largestBits);
        std::multiset<uint32_t> given;
        for (unsigned e = 0; e < b.eventsPerNode; ++e) {
            for (unsigned i = 0; i < b.nodes; ++i) {
                const uint32_t value = i * 1000 + e;
                ASSERT_TRUE(things[i]->node.sendEvent(eVNet_ReliableUnordered, kRules, payload(value, size(random))));
                given.insert(value);
            }
        }
        client->userEvents.clear();
        ASSERT_GE(runUntil([&] { return client->userEvents.size() >= given.size(); }), 0)
            << client->userEvents.size() << " of " << given.size() << " arrived";
        std::multiset<uint32_t> arrived;
        for (const auto& event : client->userEvents) arrived.insert(event.second);
        EXPECT_EQ(arrived, given);
    }

    std::vector<Asks> asks;
};

using NodeRoomWaitUnderLoss = NodeRoomWait;

TEST_P(NodeRoomWait, AWaitingNodeIsAskedForWhatItSendsNotForEveryPacket)
{
    sendBacklog();
    // A node that found too little room is asked again where less is left
    // only once what it has to send changed: at most once in vain after
    // each of its entries that went, and once before the first.
    for (unsigned i = 0; i < GetParam().nodes; ++i) {
        const uint64_t inVain = asks[i].count - asks[i].went;
        EXPECT_LE(inVain, asks[i].went + 1) << "node " << i << ": " << asks[i].count << " asks, " << asks[i].went
                                            << " entries went";
    }
}

// A lost item goes again ahead of its node's queue, and what the node needs
// changes without an entry of it going: the node may be passed by where it
// would fit now, until it leads a packet. Every event still arrives once.
TEST_P(NodeRoomWaitUnderLoss, EveryEventArrivesOnce)
{
    sendBacklog();
}

std::vector<Backlog> backlogs(float loss)
{
    std::vector<Backlog> all;
    for (uint32_t seed : {1u, 2u, 3u}) {
        all.push_back({0, 40, 12, 40, 400, seed, loss});
        all.push_back({100, 30, 10, 40, 300, seed, loss});
        all.push_back({600, 60, 12, 40, 1200, seed, loss});
        all.push_back({1200, 60, 20, 100, 2400, seed, loss});
        all.push_back({0, 60, 10, 60, 120, seed, loss});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Sizes, NodeRoomWait, ::testing::ValuesIn(backlogs(0)));
INSTANTIATE_TEST_SUITE_P(Sizes, NodeRoomWaitUnderLoss, ::testing::ValuesIn(backlogs(0.1f)));

}  // namespace
