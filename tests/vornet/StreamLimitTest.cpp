// A stream an application wrote past its largest size (65535 bytes), as
// thirty thousand 32-bit ints make it: every call that sends a stream
// refuses it as it refuses any stream too large for a packet, the
// connection goes on, and so does the process. In-process, with the
// library clock stepped by the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NodeSupport.h"
#include "vornet/vornet_replicator_memblock.h"

namespace {

using namespace node_test;

constexpr unsigned short kNewcomerPort = 5;

// What the application built: thirty thousand ints, of which only those
// that fit went in.
VNet_BitStream* overfullStream()
{
    auto* stream = new VNet_BitStream;
    for (unsigned i = 0; i < 30000; ++i) stream->addInt(0xC0FFEE00u + i, 32);
    return stream;
}

// Within the largest size but larger than any in-process packet carries.
VNet_BitStream* tooLargeForAPacket()
{
    auto* stream = new VNet_BitStream;
    while (stream->getBitCount() < 65480u * 8) stream->addInt(0xC0FFEE00u, 32);
    return stream;
}

class StreamLimits : public NodeFixture {
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        thing = &addThing();
        clientId = connect();
        ASSERT_GE(runUntil([&] { return converged(); }), 0);
    }

    unsigned serverId() const { return 1; }

    // The user events and application data the client has received.
    size_t received()
    {
        client->pollProxies();
        return client->userEvents.size() + client->data.size();
    }

    Thing* thing = nullptr;
    unsigned clientId = 0;
};

struct SendingCall {
    const char* name;
    // The call's result for the stream, which it takes.
    std::function<bool(StreamLimits&, VNet_BitStream*)> send;
};

class EverySendingCall : public StreamLimits, public ::testing::WithParamInterface<SendingCall> {
public:
    // The fixture's parts, for the calls of the table.
    NodeControl& serverControl() { return *server; }
    NodeControl& clientControl() { return *client; }
    VNet_Node& node() { return thing->node; }
    unsigned clientSide() const { return clientId; }
};

const SendingCall sendingCalls[] = {
    {"ConnectRequest",
     [](StreamLimits&, VNet_BitStream* s) {
         RecordingControl newcomer;
         EXPECT_TRUE(newcomer.VNet_initSockets(false, 0, kNewcomerPort, 0));
         return newcomer.VNet_Connect(transport_test::localPort(2), s) != 0;
     }},
    {"SendDataOrdered",
     [](StreamLimits& f, VNet_BitStream* s) {
         auto& t = static_cast<EverySendingCall&>(f);
         return t.clientControl().VNet_sendData(t.clientSide(), s, eVNet_ReliableOrdered);
     }},
    {"SendDataUnordered",
     [](StreamLimits& f, VNet_BitStream* s) {
         auto& t = static_cast<EverySendingCall&>(f);
         return t.serverControl().VNet_sendData(1, s, eVNet_ReliableUnordered);
     }},
    {"SendDataUnreliable",
     [](StreamLimits& f, VNet_BitStream* s) {
         auto& t = static_cast<EverySendingCall&>(f);
         return t.serverControl().VNet_sendData(1, s, eVNet_Unreliable);
     }},
    {"SendDataToGroup",
     [](StreamLimits& f, VNet_BitStream* s) {
         auto& t = static_cast<EverySendingCall&>(f);
         return t.serverControl().VNet_sendDataToGroup(VNET_CONNGROUP_ALL, s, eVNet_ReliableOrdered);
     }},
    {"SendEvent",
     [](StreamLimits& f, VNet_BitStream* s) {
         return static_cast<EverySendingCall&>(f).node().sendEvent(eVNet_ReliableOrdered, 0x03, s);
     }},
    {"SendEventDirect",
     [](StreamLimits& f, VNet_BitStream* s) {
         return static_cast<EverySendingCall&>(f).node().sendEventDirect(eVNet_ReliableOrdered, s, 1);
     }},
    {"SendEventToGroup",
     [](StreamLimits& f, VNet_BitStream* s) {
         return static_cast<EverySendingCall&>(f).node().sendEventToGroup(eVNet_Unreliable, s, VNET_CONNGROUP_ALL);
     }},
    {"SendFileUserData",
     [](StreamLimits& f, VNet_BitStream* s) {
         const std::string path = ::testing::TempDir() + "stream_limit_offer.bin";
         std::FILE* file = std::fopen(path.c_str(), "wb");
         EXPECT_NE(file, nullptr);
         if (file) {
             std::fputs("offered", file);
             std::fclose(file);
         }
         const unsigned id = static_cast<EverySendingCall&>(f).node().sendFile(path.c_str(), "offer.bin", 1, s, 1.0f);
         std::remove(path.c_str());
         return id != 0;
     }},
};

// The overfull stream gets the answer a stream too large for a packet gets;
// for every call but the group send, which reports only the group, that is
// a refusal. Nothing of it arrives, and what is sent next does.
TEST_P(EverySendingCall, RefusesAnOverfullStreamAsAnyTooLargeForAPacket)
{
    const SendingCall& call = GetParam();
    const bool tooLarge = call.send(*this, tooLargeForAPacket());
    LogLines::clear();
    const bool overfull = call.send(*this, overfullStream());
    EXPECT_EQ(overfull, tooLarge);
    if (std::string(call.name) != "SendDataToGroup") {
        EXPECT_FALSE(overfull);
    }
    EXPECT_TRUE(LogLines::contains("too large") || LogLines::contains("cannot fit")) << LogLines::all();

    ASSERT_TRUE(thing->node.sendEvent(eVNet_ReliableOrdered, 0x03, valueStream(7)));
    ASSERT_TRUE(server->VNet_sendData(serverId(), valueStream(8), eVNet_ReliableOrdered));
    ASSERT_GE(runUntil([&] { return received() >= 2; }), 0);
    runUntil([] { return false; }, 50);
    ASSERT_EQ(client->userEvents.size(), 1u);
    EXPECT_EQ(client->userEvents[0].second, 7u);
    EXPECT_EQ(client->data, (std::vector<uint32_t>{8}));
    EXPECT_EQ(client->count("closed") + server->count("closed"), 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, EverySendingCall, ::testing::ValuesIn(sendingCalls),
                         [](const ::testing::TestParamInfo<SendingCall>& info) { return std::string(info.param.name); });

// A disconnect whose reason is overfull still ends the connection on both
// sides; the reason is not sent.
TEST_F(StreamLimits, DisconnectWithAnOverfullReasonStillCloses)
{
    client->VNet_Disconnect(clientId, overfullStream());
    ASSERT_GE(runUntil([&] { return client->find("closed") && server->find("closed"); }), 0);
    EXPECT_FALSE(server->find("closed")->hasValue);
}

// ---------------------------------------------------------------------------
// What the library writes for the application into a packet's stream: a
// replicator's data, a node's announce data. Where it would take the packet
// past the largest stream it is left out whole, as data too large for a
// packet is, and nothing is sent in part.

constexpr unsigned short kLargestBlock = 65535;

// A node with a block as large as a stream, between two small values.
struct HugeThing {
    VNet_Node node;
    bool flag = false;
    std::vector<unsigned char> block = std::vector<unsigned char>(kLargestBlock, 0x5A);
    int after = 0;

    HugeThing()
    {
        node.beginReplicationSetup(3);
        node.addReplicationBool(&flag, kPlainFlags, kRules);
        node.addReplicator(new VNet_Replicate_Memblock(block.data(), kLargestBlock, kPlainFlags, kRules, 0, -1, -1),
                           true);
        node.addReplicationInt(&after, 32, false, kPlainFlags, kRules);
        node.endReplicationSetup();
    }
};

class LimitControl : public NodeControl {
public:
    unsigned hugeClass = VNet_registerClass("HugeThing", 0);
    unsigned announcingClass = VNet_registerClass("Announcing", VNET_CLASSFLAG_ANNOUNCEDATA);
    std::map<unsigned, std::unique_ptr<HugeThing>> huge;
    int announcements = 0;

    void onDynamicNodeRequest(unsigned int id, unsigned int classId, VNet_BitStream* announce, eVNet_NodeRole role,
                              unsigned int networkId) override
    {
        if (classId == hugeClass) {
            keepRequested(huge, classId, networkId);
        } else if (classId == announcingClass) {
            ++announcements;
        } else {
            NodeControl::onDynamicNodeRequest(id, classId, announce, role, networkId);
        }
    }
};

class LibraryWrites : public NodeFixture {
protected:
    std::unique_ptr<NodeControl> makeControl() override { return std::make_unique<LimitControl>(); }
    LimitControl& serverSide() { return static_cast<LimitControl&>(*server); }
    LimitControl& clientSide() { return static_cast<LimitControl&>(*client); }
};

TEST_F(LibraryWrites, AReplicatorWrittenPastTheLargestStreamIsLeftOutWhole)
{
    addThing().set(1, 1);
    HugeThing huge;
    huge.flag = true;
    huge.block.assign(kLargestBlock, 0xA5);
    huge.after = 0x13572468;
    ASSERT_TRUE(huge.node.registerNodeDynamic(serverSide().hugeClass, server.get()));
    connect();
    ASSERT_GE(runUntil([&] {
                  const auto it = clientSide().huge.find(huge.node.getNetworkID());
                  return converged() && it != clientSide().huge.end() && it->second->after == huge.after;
              }),
              0)
        << LogLines::all();
    const HugeThing& proxy = *clientSide().huge.begin()->second;
    EXPECT_TRUE(proxy.flag);
    EXPECT_EQ(proxy.block[0], 0x5A) << "the block never fits a packet";
    EXPECT_TRUE(LogLines::contains("replicator 1 of node")) << LogLines::all();
    EXPECT_TRUE(LogLines::contains("is larger than a packet"));
    EXPECT_FALSE(LogLines::contains("Asymmetrical"));
    EXPECT_FALSE(LogLines::contains("not enough data"));

    // The values beside it keep coming.
    huge.after = 99;
    things[0]->set(2, 1);
    ASSERT_GE(runUntil([&] { return converged() && clientSide().huge.begin()->second->after == 99; }), 0);
}

TEST_F(LibraryWrites, AnnounceDataPastTheLargestStreamIsNeverAnnouncedInPart)
{
    Thing announcing;
    announcing.node.setAnnounceData(overfullStream());
    ASSERT_TRUE(announcing.node.registerNodeDynamic(serverSide().announcingClass, server.get()));
    addThing().set(1, 1);
    connect();
    ASSERT_GE(runUntil([&] { return converged(); }), 0);
    runUntil([] { return false; }, 200);
    EXPECT_EQ(clientSide().announcements, 0);
    things[0]->set(2, 1);
    ASSERT_GE(runUntil([&] { return converged(); }), 0);
    EXPECT_FALSE(LogLines::contains("Asymmetrical"));
}

}  // namespace
