// Events at the largest size a call accepts, from a node whose values stand
// still beside them, with small node ids and ids of the widest kind: for
// every way an event is queued (the send calls, an advanced replicator's
// data, a file offer, the file messages the library queues itself) the
// largest size accepted and each of the 30 below it reach the client, one
// bit more is refused with a line that names both sizes, and the deletions
// of the nodes that follow reach the client too. The sweep runs over
// in-process sockets; file offers, direct events and replicator data also
// over UDP on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "FileLinkFixture.h"
#include "FileTransferSupport.h"
#include "ListeningReplicator.h"
#include "NodeSupport.h"
#include "PassingInterceptor.h"
#include "vornet/src/vornet_file_messages.h"
#include "vornet/src/vornet_node_private.h"

namespace {

using namespace node_test;
using namespace file_test;
namespace FileMessages = Vornet_Private::FileMessages;

unsigned significantBits(unsigned value)
{
    unsigned bits = 0;
    while (value >> bits) ++bits;
    return bits;
}

// Fills the stream up to exactly the given size in bits, 100 at least past
// what it holds. The checking build tags every item, and the tags count
// too.
VNet_BitStream* filledTo(VNet_BitStream* stream, unsigned size)
{
    const unsigned boolBits = 1 + VNet_BitStream::getTagOverheadBool();
    const unsigned intTag = VNet_BitStream::getTagOverheadInt();
    while (size - stream->getBitCount() > 2 * (32 + intTag)) stream->addInt(0xA5A5A5A5u, 32);
    // The int at the end takes from 1 + its tag up to a bool more.
    const unsigned bools = (size - stream->getBitCount() - (1 + intTag)) / boolBits;
    for (unsigned i = 0; i < bools; ++i) stream->addBool(i % 3 == 0);
    stream->addInt(1, uint8_t(size - stream->getBitCount() - intTag));
    return stream;
}

// A stream of exactly the given size in bits, which it holds as its first
// value.
VNet_BitStream* streamOfSize(unsigned size)
{
    auto* stream = new VNet_BitStream(uint16_t(size / 8 + 8));
    stream->addInt(size, 32);
    return filledTo(stream, size);
}

// A file message of exactly the given size in bits that names no transfer
// (ids start at 1) and reads whole: a chunk of no bytes, a refusal or an
// end, with bits behind it that no reader takes.
VNet_BitStream* fileMessageOfSize(eVNet_Event kind, unsigned size)
{
    auto* stream = new VNet_BitStream(uint16_t(size / 8 + 8));
    stream->addInt(0, 32);
    if (kind == eVNet_EventFileData) stream->addInt(0, 16);
    if (kind == eVNet_EventFileAborted) stream->addBool(false);
    return filledTo(stream, size);
}

// Outlives the replicators that use it: a replicator's destructor looks at
// its set-up.
VNet_ReplicatorSetup talkSetup(kPlainFlags, kRules);

// An advanced replicator that sends what it is handed and keeps the size of
// each item that arrives, read from the item's first value.
class Talk : public ListeningReplicator {
public:
    Talk() : ListeningReplicator(&talkSetup) {}
    void onDataReceived(unsigned, eVNet_NodeRole, VNet_BitStream& stream, bool, unsigned) override
    {
        const unsigned size = stream.getInt(32);
        stream.skipBits(size - 32 - VNet_BitStream::getTagOverheadInt());
        arrived.push_back(size);
    }

    std::vector<unsigned> arrived;
};

// Keeps the bits of the event items of each update a node receives.
class ItemBits : public PassingInterceptor {
public:
    void inUpdated(VNet_Node*, unsigned, eVNet_NodeRole, unsigned, unsigned eventBits, unsigned) override
    {
        if (eventBits) updates.push_back(eventBits);
    }

    std::vector<unsigned> updates;
};

// A replicated object whose values stand still while it sends: a flag and
// a text beside an advanced replicator. Its proxy keeps the event bits of
// every update it receives.
struct Talker {
    ItemBits items;
    VNet_Node node;
    bool flag = true;
    char text[32] = "standing still";
    Talk* talk = new Talk;

    Talker()
    {
        node.beginReplicationSetup(3);
        node.addReplicationBool(&flag, kPlainFlags, kRules);
        node.addReplicationString(text, sizeof text, kPlainFlags, kRules);
        node.addReplicator(talk, true);
        node.endReplicationSetup();
        node.setReplicationInterceptor(&items);
    }
};

// Makes a Talker for each Talker node announced to it.
class TalkControl : public NodeControl {
public:
    unsigned talkerClass = VNet_registerClass("Talker", 0);
    std::map<unsigned, std::unique_ptr<Talker>> talkers;

    void onDynamicNodeRequest(unsigned int id, unsigned int classId, VNet_BitStream* announce, eVNet_NodeRole role,
                              unsigned int networkId) override
    {
        if (classId != talkerClass) return NodeControl::onDynamicNodeRequest(id, classId, announce, role, networkId);
        RecordingControl::onDynamicNodeRequest(id, classId, announce, role, networkId);
        keepRequested(talkers, classId, networkId);
    }
};

struct Path {
    const char* name;
    bool udp;
    // Significant bits of the sending node's id.
    unsigned idBits;
};

void PrintTo(const Path& path, std::ostream* out)
{
    *out << path.name;
}

const Path kInProcessSmallIds{"InProcessSmallIds", false, 2};
const Path kInProcessWideIds{"InProcessWideIds", false, 15};
const Path kUdpSmallIds{"UdpSmallIds", true, 2};
const Path kUdpWideIds{"UdpWideIds", true, 15};

// A server with two Talkers and a client with their proxies, in-process
// with a stepped clock or over UDP with the real one. The Talkers' ids
// have the width the path asks for: nodes registered and dropped before
// them take the ids below.
class LimitFixture : public FileLinkFixture<TalkControl> {
protected:
    void start(const Path& path)
    {
        openSockets(path.udp);
        if (HasFatalFailure()) return;
        if (path.udp) server->VNet_setUpstreamLimit(100000, 100000);
        takeIdsBelow(path.idBits);
        talker = std::make_unique<Talker>();
        other = std::make_unique<Talker>();
        ASSERT_TRUE(talker->node.registerNodeDynamic(server->talkerClass, server.get()));
        ASSERT_TRUE(other->node.registerNodeDynamic(server->talkerClass, server.get()));
        ASSERT_EQ(significantBits(talker->node.getNetworkID()), path.idBits);
        ASSERT_EQ(significantBits(other->node.getNetworkID()), path.idBits);
        connect();
        if (HasFatalFailure()) return;
        if (path.udp) client->VNet_requestDownstreamLimit(clientSide, 100, 1000);
        ASSERT_TRUE(run([&] { return client->talkers.size() == 2; }));
        sender = std::make_unique<FileEndpoint>(talker->node, outbox.path());
        receiver = std::make_unique<FileEndpoint>(proxy().node, inbox.path());
        writeFile(outbox / "small.bin", patternBytes(100, 7));
    }
    void TearDown() override
    {
        EXPECT_FALSE(LogLines::contains("Assertion")) << LogLines::all();
        sender.reset();
        receiver.reset();
        talker.reset();
        other.reset();
        client.reset();
        server.reset();
        clock.reset();
        library.Clear();
    }

    // Nodes registered and dropped again, so that the next node registered
    // gets an id of that many significant bits: dropped ids are handed out
    // again only after every id not yet used.
    void takeIdsBelow(unsigned bits)
    {
        std::vector<std::unique_ptr<VNet_Node>> fillers;
        for (;;) {
            fillers.push_back(std::make_unique<VNet_Node>());
            ASSERT_TRUE(fillers.back()->registerNodeDynamic(server->talkerClass, server.get()));
            if (significantBits(fillers.back()->getNetworkID() + 1) >= bits) break;
        }
    }

    Talker& proxy() { return *client->talkers.at(talker->node.getNetworkID()); }
    bool proxyGone(unsigned networkId) const
    {
        auto it = client->talkers.find(networkId);
        return it == client->talkers.end() || it->second->node.getRelevantConnectionCount() == 0;
    }

    // The other Talker's deletion, and then the sending one's, reach the
    // client.
    void expectDeletionsReachTheClient()
    {
        const unsigned otherId = other->node.getNetworkID();
        other.reset();
        EXPECT_TRUE(run([&] { return proxyGone(otherId); })) << LogLines::all();
        const unsigned talkerId = talker->node.getNetworkID();
        sender.reset();
        talker.reset();
        EXPECT_TRUE(run([&] { return proxyGone(talkerId); })) << LogLines::all();
    }

    // Offers the small file under a name of fixed length with user data of
    // the given size; the name, or an empty one when sendFile refused it.
    std::string offer(unsigned userBits)
    {
        const std::string name = "offer" + std::to_string(1000 + offers) + ".bin";
        if (!sender->send(serverSide, outbox / "small.bin", name, 1.0f, streamOfSize(userBits))) return "";
        ++offers;
        offered[name] = userBits;
        return name;
    }
    // Whether every offer accepted so far came with its user data, and the
    // transfer ended as the receiver answered.
    bool allOffered()
    {
        for (const auto& [name, bits] : offered) {
            const bool ended = receiver->has("complete " + name) || receiver->has("aborted " + name);
            if (!ended || receiver->offerValues[name] != bits) return false;
        }
        return true;
    }

    std::unique_ptr<Talker> talker;
    std::unique_ptr<Talker> other;
    int offers = 0;
    std::map<std::string, unsigned> offered;
};

// ---------------------------------------------------------------------------
// The largest file offer, found by offering

class LargestOffers : public LimitFixture, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override
    {
        LimitFixture::SetUp();
        start(GetParam());
    }

    // The largest user data sendFile accepts, found by offering: every size
    // tried and accepted is offered for real.
    unsigned largestOffer()
    {
        unsigned accepted = 200;
        unsigned refused = 65480 * 8;
        EXPECT_TRUE(offer(refused).empty());
        EXPECT_FALSE(offer(accepted).empty());
        while (refused - accepted > 1) {
            const unsigned size = accepted + (refused - accepted) / 2;
            (offer(size).empty() ? refused : accepted) = size;
        }
        return accepted;
    }
};

TEST_P(LargestOffers, ReachTheClientAndTheDeletionsAfterThemDoToo)
{
    // Each size tried on the way goes as well.
    const unsigned largest = largestOffer();
    ASSERT_TRUE(run([&] { return allOffered(); })) << "largest offer " << largest << " bits\n" << LogLines::all();
    // At the head of the queue, the largest offer and the deletions behind
    // it, of the other node first.
    const std::string last = offer(largest);
    ASSERT_FALSE(last.empty());
    expectDeletionsReachTheClient();
    EXPECT_TRUE(receiver->has("offered " + last));
    EXPECT_EQ(receiver->offerValues[last], largest);
    std::printf("%s: largest offer %u bits of user data\n", GetParam().name, largest);
    RecordProperty("largest", std::to_string(largest));
}

INSTANTIATE_TEST_SUITE_P(Paths, LargestOffers,
                         ::testing::Values(kInProcessSmallIds, kInProcessWideIds, kUdpSmallIds, kUdpWideIds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Every way an event is queued, from the largest size down

class LargestEvents;

// One way of queueing an event: it sends a payload of the given size (a
// file offer: user data of that size) and tells whether it was accepted.
struct Way {
    const char* name;
    bool (LargestEvents::*send)(unsigned bits);
    // The sizes that arrived, as the client's side of the way sees them.
    std::vector<unsigned> (LargestEvents::*arrived)();
};

class LargestEvents : public LimitFixture, public ::testing::WithParamInterface<std::tuple<Way, Path>> {
public:
    bool sendEventOrdered(unsigned bits)
    {
        return talker->node.sendEvent(eVNet_ReliableOrdered, 0x01, streamOfSize(bits));
    }
    bool sendEventDirectUnordered(unsigned bits) { return direct(eVNet_ReliableUnordered, bits); }
    bool sendEventDirectOrdered(unsigned bits) { return direct(eVNet_ReliableOrdered, bits); }
    bool sendEventDirectUnreliable(unsigned bits) { return direct(eVNet_Unreliable, bits); }
    bool sendEventToGroupOrdered(unsigned bits)
    {
        return talker->node.sendEventToGroup(eVNet_ReliableOrdered, streamOfSize(bits), group);
    }
    bool replicatorUnordered(unsigned bits) { return replicatorData(eVNet_ReliableUnordered, bits); }
    bool replicatorUnreliable(unsigned bits) { return replicatorData(eVNet_Unreliable, bits); }
    bool replicatorNotify(unsigned bits) { return replicatorData(eVNet_UnreliableNotify, bits); }
    bool replicatorDirect(unsigned bits)
    {
        const size_t before = queued();
        talker->talk->sendDataDirect(eVNet_ReliableUnordered, serverSide, streamOfSize(bits), 0);
        return queued() > before;
    }
    bool fileOffer(unsigned bits) { return !offer(bits).empty(); }
    bool fileChunk(unsigned bits) { return fileMessage(eVNet_EventFileData, bits); }
    bool fileAnswer(unsigned bits) { return fileMessage(eVNet_EventFileAborted, bits); }
    bool fileEnd(unsigned bits) { return fileMessage(eVNet_EventFileComplete, bits); }

    std::vector<unsigned> userEvents() { return receiver->userEventBits; }
    std::vector<unsigned> replicatorItems() { return proxy().talk->arrived; }
    std::vector<unsigned> offerUserData()
    {
        std::vector<unsigned> sizes;
        for (const auto& [name, bits] : offered) {
            if (receiver->has("offered " + name)) sizes.push_back(receiver->offerValues[name]);
        }
        return sizes;
    }
    // The library's own messages reach no application when their transfer
    // is unknown: the items of the updates the proxy received show them.
    std::vector<unsigned> eventItems() { return proxy().items.updates; }

protected:
    void SetUp() override
    {
        LimitFixture::SetUp();
        start(std::get<1>(GetParam()));
        if (HasFatalFailure()) return;
        receiver->answer = [](const std::string&) { return FileEndpoint::Answer::Refuse; };
        group = server->VNet_getGroupManager().createGroup(0);
        ASSERT_TRUE(server->VNet_getGroupManager().addConnection(group, serverSide));
    }

    const Way& way() const { return std::get<0>(GetParam()); }
    bool send(unsigned bits) { return (this->*way().send)(bits); }
    std::vector<unsigned> arrived() { return (this->*way().arrived)(); }

    // The payload bits the refusal line names for a size the way is given.
    unsigned payloadBits(unsigned bits) const
    {
        if (way().send != &LargestEvents::fileOffer) return bits;
        VNet_BitStream offerHead(64);
        FileMessages::writeOffer(offerHead, "offer1000.bin", 100, 0, nullptr);
        return offerHead.getBitCount() + bits;
    }

    // The most bits the refusal of an event too large for any packet names.
    unsigned largestNamed()
    {
        LogLines::clear();
        EXPECT_FALSE(send(65480 * 8));
        const std::string log = LogLines::all();
        const size_t line = log.find("bits cannot fit one packet");
        const size_t at = log.find("(at most ", line);
        unsigned largest = 0;
        if (line == std::string::npos || at == std::string::npos ||
            std::sscanf(log.c_str() + at, "(at most %u bits)", &largest) != 1)
            ADD_FAILURE() << "no refusal line\n" << log;
        return largest;
    }

    VNet_Node_Private* sending() { return VNet_Node_Private::of(&talker->node); }
    size_t queued() { return sending()->linkedState(serverSide)->outgoing.count(); }

    unsigned group = 0;

private:
    bool direct(eVNet_SendMode mode, unsigned bits)
    {
        return talker->node.sendEventDirect(mode, streamOfSize(bits), serverSide);
    }
    bool replicatorData(eVNet_SendMode mode, unsigned bits)
    {
        const size_t before = queued();
        talker->talk->sendData(mode, streamOfSize(bits), 0);
        return queued() > before;
    }
    bool fileMessage(eVNet_Event kind, unsigned bits)
    {
        return sending()->queueFileMessage(sending()->linkedState(serverSide), kind, fileMessageOfSize(kind, bits));
    }
};

TEST_P(LargestEvents, FromTheLargestAcceptedDownGoAndOneBitMoreIsRefused)
{
    const unsigned named = largestNamed();
    const unsigned largest = named - payloadBits(0);
    ASSERT_GT(largest, 1000u);

    LogLines::clear();
    EXPECT_FALSE(send(largest + 1));
    const std::string refusal = "of " + std::to_string(payloadBits(largest + 1)) + " bits cannot fit one packet";
    EXPECT_TRUE(LogLines::contains(refusal)) << refusal << "\n" << LogLines::all();
    EXPECT_TRUE(LogLines::contains("(at most " + std::to_string(named) + " bits)")) << LogLines::all();

    std::vector<unsigned> sent;
    for (unsigned size = largest; size + 30 >= largest; --size) {
        ASSERT_TRUE(send(size)) << size << " bits, the largest accepted " << largest << "\n" << LogLines::all();
        sent.push_back(size);
    }
    const auto largestFirst = [](std::vector<unsigned> sizes) {
        std::sort(sizes.begin(), sizes.end(), std::greater<unsigned>());
        return sizes;
    };
    EXPECT_TRUE(run([&] { return largestFirst(arrived()) == sent; }))
        << arrived().size() << " of " << sent.size() << " arrived\n" << LogLines::all();
    // Each once, whole, in an update of its own.
    std::vector<unsigned> payloads;
    for (unsigned size : sent) payloads.push_back(payloadBits(size));
    EXPECT_EQ(largestFirst(proxy().items.updates), payloads);
    expectDeletionsReachTheClient();

    const std::string figures =
        std::string(way().name) + " " + std::get<1>(GetParam()).name + ": largest " + std::to_string(largest) + " bits";
    std::printf("%s\n", figures.c_str());
    RecordProperty("figures", figures);
}

const Way kWays[] = {
    {"SendEventOrdered", &LargestEvents::sendEventOrdered, &LargestEvents::userEvents},
    {"SendEventDirectUnordered", &LargestEvents::sendEventDirectUnordered, &LargestEvents::userEvents},
    {"SendEventDirectOrdered", &LargestEvents::sendEventDirectOrdered, &LargestEvents::userEvents},
    {"SendEventDirectUnreliable", &LargestEvents::sendEventDirectUnreliable, &LargestEvents::userEvents},
    {"SendEventToGroupOrdered", &LargestEvents::sendEventToGroupOrdered, &LargestEvents::userEvents},
    {"ReplicatorDataUnordered", &LargestEvents::replicatorUnordered, &LargestEvents::replicatorItems},
    {"ReplicatorDataUnreliable", &LargestEvents::replicatorUnreliable, &LargestEvents::replicatorItems},
    {"ReplicatorDataNotify", &LargestEvents::replicatorNotify, &LargestEvents::replicatorItems},
    {"ReplicatorDataDirect", &LargestEvents::replicatorDirect, &LargestEvents::replicatorItems},
    {"FileOffer", &LargestEvents::fileOffer, &LargestEvents::offerUserData},
    {"FileChunk", &LargestEvents::fileChunk, &LargestEvents::eventItems},
    {"FileAnswer", &LargestEvents::fileAnswer, &LargestEvents::eventItems},
    {"FileEnd", &LargestEvents::fileEnd, &LargestEvents::eventItems},
};

void PrintTo(const Way& way, std::ostream* out)
{
    *out << way.name;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Way, Path>>& info)
{
    return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(InProcess, LargestEvents,
                         ::testing::Combine(::testing::ValuesIn(kWays),
                                            ::testing::Values(kInProcessSmallIds, kInProcessWideIds)),
                         caseName);

// Over UDP: ordered direct events, replicator data and file offers.
INSTANTIATE_TEST_SUITE_P(Udp, LargestEvents,
                         ::testing::Combine(::testing::Values(kWays[2], kWays[5], kWays[9]),
                                            ::testing::Values(kUdpSmallIds, kUdpWideIds)),
                         caseName);

}  // namespace
