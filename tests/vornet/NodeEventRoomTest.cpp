// Events up to the largest a packet carries, over UDP on 127.0.0.1, on a
// node whose values change at every step beside two other busy nodes: every
// event accepted arrives whole, the values of all three keep coming, and an
// event one bit larger is refused at once with a line that names both sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NodeSupport.h"

namespace {

using namespace node_test;

// A node with a counter set to the step and as many one-bit values,
// flipped at every step.
struct Bits {
    static constexpr int kMost = 200;
    VNet_Node node;
    int counter = 0;
    bool bits[kMost] = {};

    explicit Bits(int count)
    {
        node.beginReplicationSetup(uint16_t(count + 1));
        node.addReplicationInt(&counter, 20, false, kPlainFlags, kRules);
        for (int i = 0; i < count; ++i) node.addReplicationBool(&bits[i], kPlainFlags, kRules);
        node.endReplicationSetup();
    }
    void step(int step)
    {
        counter = step & 0xFFFFF;
        for (bool& bit : bits) bit = !bit;
    }
};

// What a proxy was handed: the first value of an event and its size.
struct Arrival {
    unsigned networkId;
    uint32_t value;
    unsigned bits;
};

// Makes a Bits proxy of the announced class's count and keeps its events.
class BitsControl : public NodeControl {
public:
    static constexpr int kCounts[] = {0, 120, 200};
    std::map<unsigned, int> countOfClass;
    std::map<unsigned, std::unique_ptr<Bits>> bits;
    std::vector<Arrival> arrivals;

    BitsControl()
    {
        for (int count : kCounts) countOfClass[VNet_registerClass(("Bits" + std::to_string(count)).c_str(), 0)] = count;
    }
    unsigned classOf(int count) const
    {
        for (const auto& [id, c] : countOfClass) {
            if (c == count) return id;
        }
        return 0;
    }
    void onDynamicNodeRequest(unsigned int id, unsigned int classId, VNet_BitStream* announce, eVNet_NodeRole role,
                              unsigned int networkId) override
    {
        auto it = countOfClass.find(classId);
        if (it == countOfClass.end()) return NodeControl::onDynamicNodeRequest(id, classId, announce, role, networkId);
        auto proxy = std::make_unique<Bits>(it->second);
        if (proxy->node.registerRequestedNode(classId, this)) bits[networkId] = std::move(proxy);
    }
    void poll()
    {
        for (auto& [networkId, proxy] : bits) {
            while (proxy->node.checkEventWaiting()) {
                eVNet_Event kind = eVNet_EventNone;
                VNet_BitStream* stream = proxy->node.getNextEvent(&kind, nullptr, nullptr, nullptr);
                if (kind == eVNet_EventUser && stream)
                    arrivals.push_back({networkId, stream->getInt(32), stream->getBitCount()});
            }
        }
    }
};

// An event of exactly the given size in bits (100 at least): its number,
// one-bit values, and one int of a few bits that makes up the rest. The
// checking build tags every item, and the tags count too.
VNet_BitStream* eventOfSize(uint32_t number, unsigned size)
{
    const unsigned boolBits = 1 + VNet_BitStream::getTagOverheadBool();
    const unsigned intTag = VNet_BitStream::getTagOverheadInt();
    auto* stream = new VNet_BitStream(uint16_t(size / 8 + 8));
    stream->addInt(number, 32);
    const unsigned left = size - stream->getBitCount();
    // The int at the end takes from 1 + its tag up to a bool more.
    const unsigned bools = (left - (1 + intTag)) / boolBits;
    for (unsigned i = 0; i < bools; ++i) stream->addBool(i % 3 == 0);
    stream->addInt(1, uint8_t(size - stream->getBitCount() - intTag));
    return stream;
}

class EventRoom : public LibraryFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        server = std::make_unique<BitsControl>();
        client = std::make_unique<BitsControl>();
        serverPort = openOnAnyUdpPort(*server);
        ASSERT_NE(serverPort, 0);
        ASSERT_NE(openOnAnyUdpPort(*client), 0);
    }
    void TearDown() override
    {
        nodes.clear();
        client.reset();
        server.reset();
        library.Clear();
    }
    // One step of 1 ms: every node changes, both sides run.
    void step()
    {
        ++steps;
        for (auto& node : nodes) node->step(steps);
        client->step();
        server->step();
        client->poll();
        Vornet::Sleep(1);
        for (size_t i = 0; i < nodes.size(); ++i) {
            auto it = client->bits.find(nodes[i]->node.getNetworkID());
            const int seen = it == client->bits.end() ? -1 : it->second->counter;
            if (seen != lastSeen[i]) {
                lastSeen[i] = seen;
                lastChange[i] = steps;
            }
            longestStill[i] = std::max(longestStill[i], steps - lastChange[i]);
        }
    }
    template <typename Condition>
    bool stepUntil(Condition done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i) step();
        return done();
    }

    std::unique_ptr<BitsControl> server;
    std::unique_ptr<BitsControl> client;
    unsigned short serverPort = 0;
    std::vector<std::unique_ptr<Bits>> nodes;
    int steps = 0;
    int lastSeen[3] = {-1, -1, -1};
    int lastChange[3] = {};
    int longestStill[3] = {};
};

TEST_P(EventRoom, EveryEventAcceptedArrivesAndTheValuesBesideItKeepComing)
{
    const int count = GetParam();
    nodes.push_back(std::make_unique<Bits>(count));
    nodes.push_back(std::make_unique<Bits>(0));
    nodes.push_back(std::make_unique<Bits>(0));
    ASSERT_TRUE(nodes[0]->node.registerNodeDynamic(server->classOf(count), server.get()));
    for (size_t i = 1; i < nodes.size(); ++i)
        ASSERT_TRUE(nodes[i]->node.registerNodeDynamic(server->classOf(0), server.get()));
    const unsigned clientSide = client->VNet_Connect(transport_test::loopback(serverPort), nullptr);
    ASSERT_TRUE(stepUntil([&] { return client->find("result") && server->count("established") == 1; }, 20000));
    ASSERT_TRUE(client->VNet_requestVornMode(clientSide, 1));
    ASSERT_TRUE(stepUntil([&] { return client->bits.size() == nodes.size(); }, 20000)) << LogLines::all();
    const unsigned serverSide = server->find("established")->id;

    // What no packet carries is refused at once, and the line says the
    // size and the most a packet carries; that most is nearly a datagram.
    LogLines::clear();
    ASSERT_FALSE(nodes[0]->node.sendEvent(eVNet_ReliableOrdered, 0x01, eventOfSize(0, 9000)));
    unsigned largest = 0;
    const std::string log = LogLines::all();
    const size_t at = log.find("cannot fit one packet (at most ");
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "cannot fit one packet (at most %u bits)", &largest), 1);
    EXPECT_TRUE(LogLines::contains("event of 9000 bits cannot fit one packet")) << log;
    EXPECT_GE(largest, 7000u);
    EXPECT_LT(largest, 8192u);
    LogLines::clear();
    EXPECT_FALSE(nodes[0]->node.sendEventDirect(eVNet_ReliableOrdered, eventOfSize(0, largest + 1), serverSide));
    EXPECT_TRUE(LogLines::contains("event of " + std::to_string(largest + 1) + " bits cannot fit one packet to connection " +
                                   std::to_string(serverSide) + " (at most " + std::to_string(largest) + " bits)"))
        << LogLines::all();

    // Each size in turn while everything keeps changing; how long each
    // node's proxy stands still is watched from here on.
    std::fill(std::begin(lastChange), std::end(lastChange), steps);
    std::fill(std::begin(longestStill), std::end(longestStill), 0);
    const unsigned sizes[] = {100, 1000, 1700, 2100, 4000, 6000, largest - 200, largest - 1, largest};
    const unsigned networkId = nodes[0]->node.getNetworkID();
    std::vector<int> took;
    for (uint32_t number = 1; number <= std::size(sizes); ++number) {
        const unsigned size = sizes[number - 1];
        ASSERT_TRUE(nodes[0]->node.sendEvent(eVNet_ReliableOrdered, 0x01, eventOfSize(number, size))) << size;
        const int sent = steps;
        ASSERT_TRUE(stepUntil([&] { return client->arrivals.size() == number; }, 5000))
            << "an event of " << size << " bits never came\n" << LogLines::all();
        took.push_back(steps - sent);
        const Arrival& arrival = client->arrivals.back();
        EXPECT_EQ(arrival.networkId, networkId);
        EXPECT_EQ(arrival.value, number);
        EXPECT_EQ(arrival.bits, size);
    }
    // Every node's proxy follows once more after the last event.
    const int end = steps;
    ASSERT_TRUE(stepUntil([&] { return std::min({lastChange[0], lastChange[1], lastChange[2]}) > end; }, 2000));

    std::string figures = "values: " + std::to_string(count) + ", largest event " + std::to_string(largest) +
                          " bits; steps each event took:";
    for (int t : took) figures += " " + std::to_string(t);
    figures += "; longest stand-still (node with the events, the two others): " + std::to_string(longestStill[0]) +
               " " + std::to_string(longestStill[1]) + " " + std::to_string(longestStill[2]);
    std::printf("%s\n", figures.c_str());
    RecordProperty("figures", figures);
    // At 15 packets a second a packet goes every 66 ms, and a step lasts
    // 1 ms at least: a packet goes at most every 67 steps (a loaded machine
    // only makes that fewer). No node's values stand still much longer
    // than the longest event took: the node with the events takes turns
    // between its events and its values, and the others go beside its
    // values, not after its last event.
    constexpr int kMostStepsPerPacket = 67;
    const int longestEvent = *std::max_element(took.begin(), took.end());
    for (int still : longestStill) EXPECT_LE(still, longestEvent + 3 * kMostStepsPerPacket) << figures;
    EXPECT_EQ(server->find("closed"), nullptr);
    EXPECT_EQ(client->find("closed"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ValuesBeside, EventRoom, ::testing::Values(0, 120, 200),
                         [](const auto& info) { return std::to_string(info.param) + "Values"; });

}  // namespace
