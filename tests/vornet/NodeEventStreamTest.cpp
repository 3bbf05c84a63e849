// A node's stream of events to one peer across the ends of the peer's copy,
// under loss: an event sent just before the node is deleted arrives before
// the deletion, and a node withdrawn and announced again over and over keeps
// every ordered event sent while it was announced, once and in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NodeSupport.h"
#include "vornet/src/vornet_connection.h"

namespace {

using namespace node_test;

using NodeEventStreams = NodeFixture;

// The values of user events that the client's proxies of one network id
// handed over, in order.
std::vector<uint32_t> arrivedFor(const NodeControl& client, unsigned networkId)
{
    std::vector<uint32_t> values;
    for (const auto& [id, value] : client.userEvents) {
        if (id == networkId) values.push_back(value);
    }
    return values;
}

// The application sends an ordered event and deletes the node a step later,
// 200 times over a link that loses a fifth of the packets each way: the
// event's packet may be lost after the deletion would have gone. Every one
// arrives, and before the deletion, for the proxy is dropped at the
// deletion.
TEST_F(NodeEventStreams, AGoodbyeEventSentBeforeTheDeletionArrivesUnderLoss)
{
    connect();
    server->VNet_simulateLoss(0, 0.2f);
    client->VNet_simulateLoss(0, 0.2f);
    server->VNet_simulateLag(0, 20);
    client->VNet_simulateLag(0, 20);
    std::vector<uint32_t> missing;
    for (uint32_t round = 0; round < 200; ++round) {
        Thing& thing = addThing();
        thing.set(int(round), 0);
        const unsigned networkId = thing.node.getNetworkID();
        ASSERT_GE(runUntil([&] { return client->proxies.count(networkId) == 1; }), 0) << "round " << round;
        ASSERT_TRUE(thing.node.sendEvent(eVNet_ReliableOrdered, 0x01, valueStream(round)));
        runUntil([] { return false; }, 1);
        things.pop_back();
        ASSERT_GE(runUntil([&] { return client->proxies.count(networkId) == 0; }), 0) << "round " << round;
        const std::vector<uint32_t> arrived = arrivedFor(*client, networkId);
        if (std::count(arrived.begin(), arrived.end(), round) != 1) missing.push_back(round);
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " goodbye events never came, the first in round "
                                 << missing.front();
    // Every node has gone from the server too, once its deletion was through.
    EXPECT_GE(runUntil([&] { return server->count("closed") == 0 && client->proxies.empty(); }), 0);
}

// Nodes made and deleted in quick succession in a connection's first
// second, over a link that loses a fifth of the packets each way, beside
// five nodes that stay: each ephemeral node lives up to 200 ms and sends an
// ordered goodbye just before it is deleted. Many are deleted before the
// client has them, some while the packet announcing them is still out (and
// may be lost, which the connection learns only once its first trips are
// measured). Every goodbye arrives once, on the proxy of its own node, and
// every ephemeral proxy is gone in the end. The clock is stepped, so that a
// seed's run is the same however busy the machine is.
class EphemeralGoodbyes : public NodeFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void TearDown() override
    {
        NodeFixture::TearDown();
        Vornet_Private::seedLossSimulation(0);
    }

    // One run; the goodbyes that did not arrive exactly once on their node.
    std::vector<std::string> run(uint32_t seed)
    {
        constexpr uint32_t kEphemeral = 200;
        Vornet_Private::seedLossSimulation(seed);
        std::mt19937 random(seed);
        for (int k = 0; k < 5; ++k) addThing().set(0, k);
        server->VNet_simulateLoss(0, 0.2f);
        client->VNet_simulateLoss(0, 0.2f);
        server->VNet_simulateLag(0, 20);
        client->VNet_simulateLag(0, 20);
        connect();
        struct Ephemeral {
            std::unique_ptr<Thing> thing;
            unsigned networkId;
            int deleteAt;
        };
        std::vector<Ephemeral> living;
        std::vector<std::pair<unsigned, uint32_t>> goodbyes;
        uint32_t made = 0;
        for (int step = 0; made < kEphemeral || !living.empty(); ++step) {
            for (int n = int(random() % 4); n > 0 && made < kEphemeral; --n, ++made) {
                auto thing = std::make_unique<Thing>();
                EXPECT_TRUE(thing->node.registerNodeDynamic(server->thingClass, server.get()));
                thing->set(int(made), 0);
                const unsigned networkId = thing->node.getNetworkID();
                living.push_back({std::move(thing), networkId, step + int(random() % 40)});
            }
            for (auto it = living.begin(); it != living.end();) {
                if (it->deleteAt > step) {
                    ++it;
                    continue;
                }
                const uint32_t value = uint32_t(goodbyes.size());
                EXPECT_TRUE(it->thing->node.sendEvent(eVNet_ReliableOrdered, 0x01, valueStream(value)));
                goodbyes.emplace_back(it->networkId, value);
                it = living.erase(it);
            }
            runUntil([] { return false; }, 1);
        }
        // Within half a minute every goodbye has come and every ephemeral
        // proxy has gone; a while longer, so that nothing comes twice.
        EXPECT_GE(runUntil([&] { return client->userEvents.size() >= goodbyes.size() && converged(); }, 6000), 0);
        runUntil([] { return false; }, 400);
        std::vector<std::string> wrong;
        for (const auto& goodbye : goodbyes) {
            const auto times = std::count(client->userEvents.begin(), client->userEvents.end(), goodbye);
            if (times != 1)
                wrong.push_back("goodbye " + std::to_string(goodbye.second) + " of node " +
                                std::to_string(goodbye.first) + " arrived " + std::to_string(times) + " times");
        }
        return wrong;
    }
};

TEST_P(EphemeralGoodbyes, EachArrivesOnceOnItsNode)
{
    const std::vector<std::string> wrong = run(GetParam());
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of 200 wrong, the first " << (wrong.empty() ? "" : wrong.front());
    EXPECT_EQ(client->userEvents.size(), 200u);
    EXPECT_EQ(client->find("closed"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(LossSeeds, EphemeralGoodbyes, ::testing::Range(uint32_t(1), uint32_t(201), uint32_t(2)),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

// Busy nodes send an ordered event at every step while their relevance for
// the client switches between 1 and 0 every period steps, over a lossy,
// late link. The client gets exactly the events sent while a node was
// announced (relevance 1), each once and in sending order, though each
// withdrawal deletes its proxy and each announcement makes a new one; at
// the end every proxy holds its node's values.
class RelevanceSwitching : public NodeFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RelevanceSwitching, KeepsTheOrderedEventsSentWhileAnnouncedWholeAndInOrder)
{
    constexpr int kNodes = 3;
    constexpr int kSteps = 4000;
    const int period = GetParam();
    for (int k = 0; k < kNodes; ++k) addThing().set(0, k);
    connect();
    ASSERT_GE(runUntil([&] { return converged(); }), 0);
    const unsigned serverSide = server->find("established")->id;
    server->VNet_simulateLoss(0, 0.2f);
    client->VNet_simulateLoss(0, 0.2f);
    server->VNet_simulateLag(0, 20);
    client->VNet_simulateLag(0, 20);

    std::vector<std::vector<uint32_t>> expected(kNodes);
    std::vector<bool> relevant(kNodes, true);
    uint32_t next = 0;
    for (int step = 1; step <= kSteps; ++step) {
        for (int k = 0; k < kNodes; ++k) {
            // The nodes switch out of step with each other.
            if ((step + k * 3) % period == 0) {
                relevant[k] = !relevant[k];
                things[k]->node.setConnectionSpecificRelevance(serverSide, relevant[k] ? 1.0f : 0.0f);
            }
            things[k]->set(step, k);
            const uint32_t value = next++;
            ASSERT_TRUE(things[k]->node.sendEvent(eVNet_ReliableOrdered, 0x01, valueStream(value)));
            if (relevant[k]) expected[k].push_back(value);
        }
        runUntil([] { return false; }, 1);
    }
    for (int k = 0; k < kNodes; ++k) things[k]->node.setConnectionSpecificRelevance(serverSide, 1.0f);
    const auto allArrived = [&] {
        for (int k = 0; k < kNodes; ++k) {
            if (arrivedFor(*client, things[k]->node.getNetworkID()).size() < expected[k].size()) return false;
        }
        return true;
    };
    EXPECT_GE(runUntil([&] { return converged() && allArrived(); }, 20000), 0);
    // A while longer: nothing may come twice.
    runUntil([] { return false; }, 400);
    for (int k = 0; k < kNodes; ++k) {
        const std::vector<uint32_t> arrived = arrivedFor(*client, things[k]->node.getNetworkID());
        EXPECT_EQ(arrived.size(), expected[k].size()) << "node " << k;
        size_t same = 0;
        while (same < arrived.size() && same < expected[k].size() && arrived[same] == expected[k][same]) ++same;
        EXPECT_EQ(same, expected[k].size()) << "node " << k << ": the stream differs from the "
                                            << same << "th event on";
    }
    EXPECT_TRUE(converged());
    EXPECT_EQ(client->find("closed"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Periods, RelevanceSwitching, ::testing::Values(10, 20),
                         [](const auto& info) { return "Every" + std::to_string(info.param) + "Steps"; });

}  // namespace
