// What a node is handed to own is the library's from the call on: when the
// call is refused, the replicator or stream is freed at once and the log
// says why. Freed is told by the allocation hooks, through which all of it
// comes, and LeakSanitizer checks the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "TransportSupport.h"
#include "vornet/vornet.h"
#include "vornet/vornet_control.h"
#include "vornet/vornet_node.h"
#include "vornet/vornet_replicator_memblock.h"

namespace {

using transport_test::LogLines;

constexpr unsigned char kRules = VNET_RULE_AUTHORITY_TO_PROXY;
constexpr unsigned char kFlags = 0x01;

int liveBlocks = 0;

void* countingAllocate(unsigned int bytes)
{
    ++liveBlocks;
    return std::malloc(bytes);
}

void countingFree(void* memory)
{
    if (memory) --liveBlocks;
    std::free(memory);
}

// A control that does nothing but name the class its nodes register with.
class QuietControl : public VNet_Control {
public:
    unsigned thingClass = VNet_registerClass("Thing", 0);

    bool onConnectionRequest(unsigned, VNet_BitStream*, VNet_BitStream*) override { return false; }
    void onConnectResult(unsigned, unsigned, VNet_BitStream*) override {}
    void onConnectionEstablished(unsigned) override {}
    void onConnectionClosed(unsigned, unsigned, VNet_BitStream*) override {}
    void onApplicationData(unsigned, VNet_BitStream*) override {}
    bool onVornLevelRequest(unsigned, unsigned char, VNet_BitStream*) override { return false; }
    void onVornLevelResult(unsigned, unsigned char, unsigned char, VNet_BitStream*) override {}
    void onDynamicNodeRequest(unsigned, unsigned, VNet_BitStream*, eVNet_NodeRole, unsigned) override {}
    void onTagNodeRequest(unsigned, unsigned, VNet_BitStream*, eVNet_NodeRole, unsigned) override {}
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return false; }
    void onDiscoverAnswer(const VNet_Address&, VNet_BitStream*) override {}
};

// The library object, a control and a node, with every allocation of the
// library counted from the start of each case.
class Refusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogLines::clear();
        Vornet::overrideMemoryHandlers(countingAllocate, countingFree);
        library = new Vornet(LogLines::capture);
        control = new QuietControl;
        node = new VNet_Node;
    }
    void TearDown() override
    {
        delete node;
        delete control;
        delete library;
        Vornet::overrideMemoryHandlers(nullptr, nullptr);
    }

    // Whether the blocks the call was handed, and any it made on the way,
    // are all free again once it returns.
    template <typename Make, typename Call>
    bool leavesNothing(Make make, Call call)
    {
        const int before = liveBlocks;
        call(make());
        return liveBlocks == before;
    }

    Vornet* library = nullptr;
    QuietControl* control = nullptr;
    VNet_Node* node = nullptr;
};

// ---------------------------------------------------------------------------
// Replicators

struct ReplicatorCase {
    const char* name;
    // Brings the node to where the call is refused.
    std::function<void(VNet_Node&, QuietControl&)> prepare;
    unsigned char flags;
    // Its data: without it the replicator is not initialised.
    bool withData;
    const char* reason;
};

void PrintTo(const ReplicatorCase& refused, std::ostream* out)
{
    *out << refused.name;
}

void noSetup(VNet_Node&, QuietControl&) {}

void setupEnded(VNet_Node& node, QuietControl&)
{
    node.beginReplicationSetup(1);
    node.endReplicationSetup();
}

void registered(VNet_Node& node, QuietControl& control)
{
    setupEnded(node, control);
    ASSERT_TRUE(node.registerNodeDynamic(control.thingClass, &control));
}

void setupOpen(VNet_Node& node, QuietControl&)
{
    node.beginReplicationSetup(1);
}

unsigned char fullBlock[4];

void setupFull(VNet_Node& node, QuietControl&)
{
    node.beginReplicationSetup(512);
    for (int i = 0; i < 512; ++i)
        node.addReplicator(new VNet_Replicate_Memblock(fullBlock, sizeof fullBlock, kFlags, kRules, 0, -1, -1), true);
}

const ReplicatorCase kReplicatorCases[] = {
    {"SetupNotBegun", noSetup, kFlags, true, "replication set-up not open"},
    {"SetupEnded", setupEnded, kFlags, true, "replication set-up not open"},
    {"NodeRegistered", registered, kFlags, true, "No replication setup after node registration allowed"},
    {"StartCleanAndOnlyOnce", setupOpen, VNET_REPFLAG_STARTCLEAN | VNET_REPFLAG_ONLYONCE, true,
     "VNET_REPFLAG_STARTCLEAN and VNET_REPFLAG_ONLYONCE cannot be used together"},
    {"NotInitialised", setupOpen, kFlags, false, "Replicator not initialized"},
    {"NodeFull", setupFull, kFlags, true, "no more than 512 replicators per node"},
};

class RefusedReplicators : public Refusals,
                           public ::testing::WithParamInterface<std::tuple<ReplicatorCase, bool>> {};

// A replicator the node was to own is deleted; one it was not stays the
// application's, whole, for the application to delete.
TEST_P(RefusedReplicators, AreDeletedWhenTheNodeWasToOwnThem)
{
    const ReplicatorCase& refused = std::get<0>(GetParam());
    const bool owns = std::get<1>(GetParam());
    refused.prepare(*node, *control);
    if (HasFatalFailure()) return;
    unsigned char block[4] = {};
    VNet_Replicate_Memblock* replicator = nullptr;
    const bool freed = leavesNothing(
        [&] {
            replicator = new VNet_Replicate_Memblock(refused.withData ? block : nullptr, sizeof block, refused.flags,
                                                     kRules, 0, -1, -1);
            return replicator;
        },
        [&](VNet_Replicator* made) { node->addReplicator(made, owns); });
    EXPECT_EQ(freed, owns);
    if (!owns) {
        EXPECT_EQ(replicator->getId(), 0xFFFF) << "the node kept it all the same";
        delete replicator;
    }
    EXPECT_TRUE(LogLines::contains(std::string(refused.reason))) << LogLines::all();
    EXPECT_TRUE(LogLines::contains(owns ? "replicator refused and deleted" : "replicator refused")) << LogLines::all();
    node->endReplicationSetup();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedReplicators,
                         ::testing::Combine(::testing::ValuesIn(kReplicatorCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Owned" : "_Foreign");
                         });

// ---------------------------------------------------------------------------
// Streams

struct StreamCase {
    const char* name;
    std::function<void(VNet_Node&, VNet_BitStream*)> call;
    const char* reason;
};

const StreamCase kStreamCases[] = {
    {"SendEvent", [](VNet_Node& node, VNet_BitStream* s) { node.sendEvent(eVNet_ReliableOrdered, 0x01, s); },
     nullptr},
    {"SendEventDirect", [](VNet_Node& node, VNet_BitStream* s) { node.sendEventDirect(eVNet_ReliableOrdered, s, 1); },
     "node not linked to target connection"},
    {"SendEventToGroup", [](VNet_Node& node, VNet_BitStream* s) { node.sendEventToGroup(eVNet_ReliableOrdered, s, 0); },
     "VNet_Node::sendEventToGroup(): node not registered"},
    {"SetSyncResult", [](VNet_Node& node, VNet_BitStream* s) { node.setSyncResult(1, true, s); },
     "setSyncResult() is only valid for authority nodes"},
    {"SendFile", [](VNet_Node& node, VNet_BitStream* s) { node.sendFile("/nonexistent", "x", 1, s, 1.0f); },
     "VNet_Node::sendFile(): unknown connection"},
};

void PrintTo(const StreamCase& refused, std::ostream* out)
{
    *out << refused.name;
}

class RefusedStreams : public Refusals, public ::testing::WithParamInterface<StreamCase> {};

// A node that no control holds refuses every call that sends: the stream
// handed in goes with the refusal.
TEST_P(RefusedStreams, AreFreedByTheCallThatRefusesThem)
{
    const StreamCase& refused = GetParam();
    EXPECT_TRUE(leavesNothing(
        [] {
            auto* stream = new VNet_BitStream(8);
            stream->addInt(7, 32);
            return stream;
        },
        [&](VNet_BitStream* stream) { refused.call(*node, stream); }));
    if (refused.reason) {
        EXPECT_TRUE(LogLines::contains(refused.reason)) << LogLines::all();
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, RefusedStreams, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
