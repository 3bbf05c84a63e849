// Datagram header, local sockets, the socket registry and the discovery
// table of UDP sockets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TransportSupport.h"
#include "vornet/src/vornet_core.h"
#include "vornet/src/vornet_socket_local.h"
#include "vornet/src/vornet_socket_udp.h"

namespace {

using namespace transport_test;
using Vornet_Private::Core;
using Vornet_Private::currentCore;

// Fixture for the socket tests: each test starts with an empty log capture and an initialised
// library, and TearDown's Clear destroys every socket the library still holds, so tests that never
// release their sockets leave nothing behind.
class Sockets : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogLines::clear();
        // An ASSERT in SetUp stops the test before its body, so no test runs against a library
        // that failed to start.
        ASSERT_TRUE(library.Init());
    }
    void TearDown() override { library.Clear(); }

    // Requests an unshared UDP socket on port 0, so the system picks the port, then sets how many
    // bits each control id takes in its headers. The null check passes a failed request on to the
    // caller's ASSERT instead of crashing here.
    VNet_SocketUDP* udp(unsigned char width)
    {
        auto* socket = static_cast<VNet_SocketUDP*>(Vornet::requestSocket(eVNet_AddressUDP, 0, false));
        if (socket) socket->setControlIDSize(width);
        return socket;
    }
    // Unlike udp(), there is no null check: every caller needs the request to succeed, and a
    // failure crashes on setControlIDSize.
    VNet_SocketLocal* local(unsigned short port, unsigned char width)
    {
        auto* socket = static_cast<VNet_SocketLocal*>(Vornet::requestSocket(eVNet_AddressLocal, port, false));
        socket->setControlIDSize(width);
        return socket;
    }

    // Passing LogLines::capture routes the library's log lines into LogLines, which the tests
    // search with contains().
    Vornet library{LogLines::capture};
};

// ---------------------------------------------------------------------------
// Datagram header

struct Item {
    // A flag is read back with getBool and counts one bit plus the bool tag overhead; otherwise
    // the item is an integer of `bits` bits plus the int tag overhead.
    bool isBool;
    unsigned bits;  // for integers
    // The expected value; kOwnPort is swapped for the sending socket's real port when the case is
    // checked.
    uint32_t value;
};

// A one-bit boolean item; value is stored as 0 or 1 and compared as `value != 0`.
Item flag(bool value)
{
    return {true, 1, value};
}
Item integer(unsigned bits, uint32_t value)
{
    return {false, bits, value};
}
// Stands for the sending socket's port.
constexpr uint32_t kOwnPort = 0xFFFFFFFF;

// One header layout: the control-id width and raw flags handed to addPacketHeader, the source and
// destination ids, every item the header must hold in write order, and the mark a same-width
// socket gives it on parsing.
struct HeaderCase {
    const char* what;
    unsigned char width;
    // Given as raw numbers; each case's name says which header kind the value selects, and the
    // last case sets two of them at once.
    uint32_t flags;
    uint8_t source;
    uint8_t destination;
    std::vector<Item> items;
    VNet_Packet::Mark parsedMark;  // with a listener registered for the source
};

// The items show the order of a header. For "connection request, width 3": true, true, the width 3
// as 32 bits, destination 5 in 3 bits, source 2 in 3 bits, then false. Destination always precedes
// source. A width of 0 drops both ids, yet a connection request still writes its 32-bit width,
// here 0. A discovery request repeats the source id and adds the socket's 16-bit port.
const std::vector<HeaderCase>& headerCases()
{
    // Built once on first call and shared by both header tests, so they check the same layouts.
    static const std::vector<HeaderCase> cases = {
        {"plain, width 0", 0, 0, 0, 0, {flag(false)}, VNet_Packet::MarkNone},
        {"plain, width 3", 3, 0, 2, 5, {flag(false), integer(3, 5), integer(3, 2)}, VNet_Packet::MarkNone},
        {"connection request, width 3", 3, 8, 2, 5,
         {flag(true), flag(true), integer(32, 3), integer(3, 5), integer(3, 2), flag(false)}, VNet_Packet::MarkNone},
        {"connection request, width 0", 0, 8, 0, 0, {flag(true), flag(true), integer(32, 0), flag(false)},
         VNet_Packet::MarkNone},
        {"discovery request, width 3", 3, 1, 2, 5,
         {flag(true), flag(true), integer(32, 3), integer(3, 5), integer(3, 2), flag(true), flag(true), integer(3, 2),
          integer(16, kOwnPort)},
         VNet_Packet::MarkDiscoverRequest},
        {"discovery request, width 0", 0, 1, 0, 0,
         {flag(true), flag(true), integer(32, 0), flag(true), flag(true), integer(16, kOwnPort)},
         VNet_Packet::MarkDiscoverRequest},
        {"discovery answer, width 3", 3, 2, 0, 5,
         {flag(true), flag(false), integer(3, 5), integer(3, 0), flag(true), flag(false)},
         VNet_Packet::MarkDiscoverAnswer},
        {"request and answer flags: the request rules", 3, 3, 1, 4,
         {flag(true), flag(true), integer(32, 3), integer(3, 4), integer(3, 1), flag(true), flag(true), integer(3, 1),
          integer(16, kOwnPort)},
         VNet_Packet::MarkDiscoverRequest},
    };
    return cases;
}

// The summed bit count must equal what the stream holds, so a header with any item more or fewer
// than the table lists fails even if every listed item reads back right. For "plain, width 3" that
// is 1+3+3 bits plus one bool and two int tag overheads.
TEST_F(Sockets, HeaderItemsForEachFlagCombination)
{
    for (const HeaderCase& c : headerCases()) {
        SCOPED_TRACE(c.what);
        VNet_SocketUDP* socket = udp(c.width);
        ASSERT_NE(socket, nullptr);
        VNet_Packet packet(static_cast<unsigned short>(64));
        ASSERT_TRUE(socket->addPacketHeader(&packet, c.source, c.destination, c.flags));
        // With width 0 no ids are written, so there is no source id to compare.
        if (c.width > 0) {
            EXPECT_EQ(packet.getSource().getControlID(), c.source);
        }

        VNet_BitStream& stream = *packet.getStream();
        unsigned expectedBits = 0;
        for (const Item& item : c.items) {
            // The socket asked for port 0, so its real port is only known here.
            const uint32_t value = item.value == kOwnPort ? socket->getPort() : item.value;
            if (item.isBool) {
                EXPECT_EQ(stream.getBool(), value != 0);
                expectedBits += 1 + VNet_BitStream::getTagOverheadBool();
            } else {
                EXPECT_EQ(stream.getInt(static_cast<unsigned char>(item.bits)), value);
                expectedBits += item.bits + VNet_BitStream::getTagOverheadInt();
            }
        }
        EXPECT_EQ(stream.getBitCount(), expectedBits);
        // Released at the end of each case, so the next case gets a new socket of its own width.
        Vornet::releaseSocket(socket);
    }
}

// Serialises the packet's stream and reads it back as the reader would.
std::unique_ptr<VNet_Packet> received(VNet_Packet& sent, VNet_SocketUDP& at, unsigned short fromPort)
{
    // Large enough for the 64-byte packets these tests build.
    char bytes[2048];
    // Serialize takes the size both ways: the packet's size on input and the byte count written on
    // output, which then sizes the new packet.
    unsigned short size = static_cast<unsigned short>(sent.getSize());
    EXPECT_TRUE(sent.getStream()->Serialize(bytes, &size, size));
    auto packet = std::make_unique<VNet_Packet>(static_cast<unsigned short>(size));
    EXPECT_TRUE(packet->getStream()->Deserialize(bytes, size));
    // Set before parsing, because the parser takes the sender's port and IP from the source
    // address, as from a received datagram.
    packet->setSource(loopback(fromPort));
    // On a refused header the unique_ptr frees the packet, so callers only compare with nullptr.
    if (!at.parseHeader(packet.get())) return nullptr;
    return packet;
}

// For each table case a header goes from one socket to another of equal width and is parsed there,
// and the payload must start right after it.
TEST_F(Sockets, HeadersParseBackOnASocketOfTheSameWidth)
{
    for (const HeaderCase& c : headerCases()) {
        SCOPED_TRACE(c.what);
        VNet_SocketUDP* sender = udp(c.width);
        VNet_SocketUDP* receiver = udp(c.width);
        // Registers a discovery listener for the case's source id with port 4321; without it a
        // discovery request parses as an ordinary packet.
        receiver->registerListener(c.source, true, 4321);

        VNet_Packet packet(static_cast<unsigned short>(64));
        ASSERT_TRUE(sender->addPacketHeader(&packet, c.source, c.destination, c.flags));
        // A discovery answer carries a 16-bit port after its header, which the parser reads as the
        // answering source's port (5555 below).
        if (c.flags == VNet_Socket::FlagDiscoverAnswer) packet.getStream()->addInt(5555, 16);
        // A known marker: reading it back shows the parser stopped exactly at the end of the
        // header.
        packet.getStream()->addInt(0xABCD, 16);

        auto parsed = received(packet, *receiver, 9999);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(parsed->getMark(), c.parsedMark);
        EXPECT_EQ(parsed->getSource().getControlID(), c.source);
        // The rest of the stream is the payload.
        EXPECT_EQ(parsed->getStream()->getInt(16), 0xABCDu);
        switch (c.parsedMark) {
        case VNet_Packet::MarkDiscoverRequest:
            // The reply goes to the requester's socket and control.
            EXPECT_EQ(parsed->getDestination().getPort(), sender->getPort());
            EXPECT_EQ(parsed->getDestination().getIP(), 0x7F000001u);
            EXPECT_EQ(parsed->getDestination().getControlID(), c.source);
            EXPECT_EQ(parsed->getDiscoverRequestPort(), 4321);
            break;
        case VNet_Packet::MarkDiscoverAnswer:
            EXPECT_EQ(parsed->getSource().getPort(), 5555);
            EXPECT_EQ(parsed->getDestination().getControlID(), c.destination);
            break;
        default:
            EXPECT_EQ(parsed->getSource().getPort(), 9999);
            EXPECT_EQ(parsed->getDestination().getControlID(), c.destination);
        }
        Vornet::releaseSocket(sender);
        Vornet::releaseSocket(receiver);
    }
}

// A header written with 2-bit ids must be refused by a socket expecting 3 bits, and so must a
// header that ends before its ids; both cases leave a log line.
TEST_F(Sockets, HeadersWithAnotherWidthOrCutShortAreRefused)
{
    VNet_SocketUDP* narrow = udp(2);
    VNet_SocketUDP* wide = udp(3);
    VNet_Packet request(static_cast<unsigned short>(64));
    // A connection request is used because it carries the writer's width in its 32-bit field,
    // which lets the reader log both widths.
    narrow->addPacketHeader(&request, 1, 1, VNet_Socket::FlagConnectionRequest);
    EXPECT_EQ(received(request, *wide, 1), nullptr);
    EXPECT_TRUE(LogLines::contains("received UDP packet with invalid control id size: 2 - should be 3"));

    VNet_Packet cut(static_cast<unsigned short>(64));
    cut.getStream()->addBool(false);  // plain header, the ids missing
    EXPECT_EQ(received(cut, *wide, 1), nullptr);
    EXPECT_TRUE(LogLines::contains("received UDP packet with a truncated header"));
}

TEST_F(Sockets, DiscoveryListenersAreCountedPerControlId)
{
    VNet_SocketUDP* requester = udp(3);
    VNet_SocketUDP* listener = udp(3);
    // Returns Mark(-1) when parsing fails, a value no expected mark has, so a refusal never passes
    // as MarkNone.
    auto marks = [&](uint8_t controlId) {
        VNet_Packet request(static_cast<unsigned short>(64));
        requester->addPacketHeader(&request, controlId, 0, VNet_Socket::FlagDiscoverRequest);
        auto parsed = received(request, *listener, 1);
        return parsed ? parsed->getMark() : VNet_Packet::Mark(-1);
    };
    EXPECT_EQ(marks(2), VNet_Packet::MarkNone);  // nobody listens: an ordinary packet

    // Two additions and one removal leave one listener for id 2, so the request is still marked;
    // id 3 never had one.
    listener->registerListener(2, true, 700);
    listener->registerListener(2, true, 700);
    listener->registerListener(2, false, 0);
    EXPECT_EQ(marks(2), VNet_Packet::MarkDiscoverRequest);
    EXPECT_EQ(marks(3), VNet_Packet::MarkNone);

    // The second removal brings the count for id 2 to zero, so requests parse as plain packets
    // again and findListener reports none.
    listener->registerListener(2, false, 0);
    EXPECT_EQ(marks(2), VNet_Packet::MarkNone);
    // The starting value only needs a defined state; the test checks the result, not the port.
    uint16_t port = 1;
    EXPECT_FALSE(listener->findListener(2, &port));

    // A third removal, past zero, is only logged.
    listener->registerListener(2, false, 0);
    EXPECT_TRUE(LogLines::contains("tried to remove unused: 2"));
}

// At width 0 every id counts as 0: the listener registered for 9 answers a lookup for 0, and
// removing id 4 removes that same listener.
TEST_F(Sockets, WithoutControlIdsAnyListenerAnswers)
{
    VNet_SocketUDP* socket = udp(0);
    socket->registerListener(9, true, 801);  // the id counts as 0
    uint16_t port = 0;
    EXPECT_TRUE(socket->findListener(0, &port));
    EXPECT_EQ(port, 801);
    socket->registerListener(4, false, 0);
    EXPECT_FALSE(socket->findListener(0, &port));
}

TEST_F(Sockets, HeaderNeedsAStream)
{
    VNet_SocketUDP* socket = udp(0);
    VNet_SocketLocal* localSocket = local(1, 0);
    // The cast selects the constructor taking a stream pointer, giving a packet with no stream at
    // all.
    VNet_Packet empty(static_cast<VNet_BitStream*>(nullptr));
    // Both socket kinds refuse a packet without a stream and log it, and the packet's size stays
    // 0.
    EXPECT_FALSE(socket->addPacketHeader(&empty, 0, 0, 0));
    EXPECT_TRUE(LogLines::contains("VNet_Socket::addPacketHeader(): no data in packet!"));
    EXPECT_FALSE(localSocket->addPacketHeader(&empty, 0, 0, 0));
    EXPECT_TRUE(LogLines::contains("VNet_SocketLocal::addPacketHeader(): no data in packet!"));
    EXPECT_EQ(empty.getSize(), 0u);
}

// ---------------------------------------------------------------------------
// Local sockets

TEST_F(Sockets, LocalPacketsReachTheControlTheyAreAddressedTo)
{
    // 8-bit ids let control id 200 be addressed. As used here, makePacket gets the destination,
    // the source control id, the destination control id and a payload value.
    VNet_SocketLocal* sender = local(1, 8);
    VNet_SocketLocal* receiver = local(2, 8);
    receiver->attachReceiver(200);
    ASSERT_TRUE(sender->sendPacket(makePacket(*sender, localPort(2), 3, 200, 77)));
    // The packet is queued under id 200 only; a query for 199 finds nothing.
    EXPECT_TRUE(receiver->hasPacket(false, 200));
    EXPECT_FALSE(receiver->hasPacket(true, 199));
    VNet_Packet* packet = receiver->popPacket(200);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->getSource().getType(), eVNet_AddressLocal);
    EXPECT_EQ(packet->getSource().getPort(), 1);
    EXPECT_EQ(packet->getSource().getControlID(), 3);  // the sender's id stays
    // The arrival time is stamped on delivery, so a non-zero value shows the receiving side set
    // it.
    EXPECT_NE(packet->getTime(), 0u);
    EXPECT_EQ(takeValue(packet), 77u);
    // The single packet is gone after one pop.
    EXPECT_EQ(receiver->popPacket(200), nullptr);
}

TEST_F(Sockets, PopTakesTheOldestPacketOfItsControlAndLeavesTheOthersInOrder)
{
    VNet_SocketLocal* sender = local(1, 3);
    VNet_SocketLocal* receiver = local(2, 3);
    receiver->attachReceiver(5);
    receiver->attachReceiver(7);
    // Controls 5 and 7 alternate with payloads 0 to 4, so 7 must get 1 then 3 and 5 must get 0, 2,
    // 4, whatever the order of the pops.
    const uint8_t ids[] = {5, 7, 5, 7, 5};
    for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(sender->sendPacket(makePacket(*sender, localPort(2), 1, ids[i], i)));
    EXPECT_EQ(takeValue(receiver->popPacket(7)), 1u);
    EXPECT_EQ(takeValue(receiver->popPacket(5)), 0u);
    EXPECT_EQ(takeValue(receiver->popPacket(5)), 2u);
    EXPECT_EQ(takeValue(receiver->popPacket(7)), 3u);
    EXPECT_EQ(takeValue(receiver->popPacket(5)), 4u);
    EXPECT_EQ(receiver->popPacket(5), nullptr);
}

TEST_F(Sockets, LocalSendAlwaysConsumesThePacket)
{
    VNet_SocketLocal* sender = local(1, 3);
    VNet_SocketLocal* receiver = local(2, 3);
    // No local socket on that port: refused, and the packet is gone (the
    // sanitizer build would report it otherwise).
    EXPECT_FALSE(sender->sendPacket(makePacket(*sender, localPort(99), 1, 5, 0)));
    // Nobody receives control id 5 there: dropped on arrival.
    EXPECT_TRUE(sender->sendPacket(makePacket(*sender, localPort(2), 1, 5, 0)));
    // A packet for an unclaimed id is not held back: attaching control 5 afterwards still finds
    // nothing.
    EXPECT_FALSE(receiver->hasPacket(true, 5));
    receiver->attachReceiver(5);
    EXPECT_EQ(receiver->popPacket(5), nullptr);
}

TEST_F(Sockets, ADuplicateGoesThroughASecondSocket)
{
    VNet_SocketLocal* sender = local(1, 3);
    VNet_SocketLocal* first = local(2, 3);
    VNet_SocketLocal* second = local(3, 3);
    first->attachReceiver(5);
    second->attachReceiver(5);

    VNet_Packet* packet = makePacket(*sender, localPort(2), 1, 5, 31);
    // Kind and mode are set before duplicating, so the copy is checked to carry them as well as
    // the payload.
    packet->setKind(4);
    packet->setMode(1);
    VNet_Packet* copy = packet->duplicate();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(sender->sendPacket(packet));
    // The copy stays whole while the original sits in another queue.
    copy->getDestination().setPort(3);
    ASSERT_TRUE(sender->sendPacket(copy));
    for (VNet_SocketLocal* receiver : {first, second}) {
        VNet_Packet* received = receiver->popPacket(5);
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received->getKind(), 4);
        EXPECT_EQ(received->getMode(), 1);
        EXPECT_EQ(takeValue(received), 31u);
    }
}

// Packets and streams come back from a socket's spares as new: nothing of
// their last use may reach the wire or the next reader.
TEST_F(Sockets, RecycledPacketsAndStreamsAreAsNew)
{
    VNet_SocketLocal* socket = local(1, 3);
    // The pool the socket keeps its spare packets in; the test recycles straight into it.
    Vornet_Private::PacketPool& pool = socket->packets();
    VNet_Packet* used = pool.makePacket(64);
    ASSERT_NE(used, nullptr);
    VNet_BitStream* stream = used->getStream();
    // Fills 1280 bits with ones, so any leftover bit would later show in the serialised bytes.
    for (int i = 0; i < 40; ++i) stream->addInt(0xFFFFFFFFu, 32);
    // Bits past the fill position after going back stay in the buffer.
    stream->restoreWriteState({0, 2});
    stream->getInt(5);
    stream->setFlag(VNET_BS_LOCKED_FLAG | VNET_BS_NODUPLICATE_FLAG, true);
    used->getSource().setPort(77);
    used->getDestination().setControlID(4);
    used->setTime(123);
    used->setMark(VNet_Packet::MarkDiscoverAnswer);
    used->setMode(1);
    used->setKind(10);
    // The packet goes back to the pool with all this state, and the next makePacket may hand it
    // out again.
    pool.recycle(used);

    // Asks for 16 bytes, less than the 64 the recycled packet had, so the reused stream must also
    // behave as one of 16 bytes.
    VNet_Packet* packet = pool.makePacket(16);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->getSource().getPort(), 0);
    EXPECT_EQ(packet->getDestination().getControlID(), 0);
    EXPECT_EQ(packet->getTime(), 0u);
    EXPECT_EQ(packet->getMark(), VNet_Packet::MarkNone);
    EXPECT_EQ(packet->getMode(), 0);
    EXPECT_EQ(packet->getKind(), 0);
    // A recycled packet must not keep a header stream from its last use.
    EXPECT_EQ(packet->getHeaderStream(), nullptr);
    VNet_BitStream& reused = *packet->getStream();
    VNet_BitStream fresh(16);
    EXPECT_EQ(reused.getFlags(), 0);
    EXPECT_EQ(reused.getBitCount(), 0u);
    // Checked just below and at 16 bytes, so the reused stream takes as many bits as a fresh
    // 16-byte one.
    EXPECT_EQ(reused.checkMax(15 * 8), fresh.checkMax(15 * 8));
    EXPECT_EQ(reused.checkMax(16 * 8), fresh.checkMax(16 * 8));
    EXPECT_FALSE(reused.endOfStream());
    // The same three bits written to both; differing bytes would show leftover ones from the fill.
    for (VNet_BitStream* s : {&reused, &fresh}) s->addInt(5, 3);
    // Zeroed so the buffers start equal; only the first size bytes are compared.
    char reusedBytes[8] = {};
    char freshBytes[8] = {};
    unsigned short reusedSize = sizeof reusedBytes;
    unsigned short freshSize = sizeof freshBytes;
    ASSERT_TRUE(reused.Serialize(reusedBytes, &reusedSize, sizeof reusedBytes));
    ASSERT_TRUE(fresh.Serialize(freshBytes, &freshSize, sizeof freshBytes));
    ASSERT_EQ(reusedSize, freshSize);
    EXPECT_EQ(std::vector<char>(reusedBytes, reusedBytes + reusedSize),
              std::vector<char>(freshBytes, freshBytes + freshSize));
    pool.recycle(packet);
    Vornet::releaseSocket(socket);
}

TEST_F(Sockets, DetachingTheLastReceiverDropsItsQueuedPackets)
{
    VNet_SocketLocal* sender = local(1, 3);
    VNet_SocketLocal* receiver = local(2, 3);
    // Control 5 is claimed twice and 6 once, and one packet is queued for each.
    receiver->attachReceiver(5);
    receiver->attachReceiver(5);
    receiver->attachReceiver(6);
    sender->sendPacket(makePacket(*sender, localPort(2), 1, 5, 50));
    sender->sendPacket(makePacket(*sender, localPort(2), 1, 6, 60));
    // Claims are counted: the queued packet for 5 stays until the last claim is gone, and 6's
    // packet is untouched.
    receiver->detachReceiver(5);
    EXPECT_TRUE(receiver->hasPacket(true, 5));  // one claim on 5 remains
    receiver->detachReceiver(5);
    EXPECT_FALSE(receiver->hasPacket(true, 5));
    EXPECT_EQ(takeValue(receiver->popPacket(6)), 60u);
}

TEST_F(Sockets, WithoutControlIdsEveryPacketIsForControlZero)
{
    // Width 0 carries no ids, so the sender's 4 and 9 are not on the wire and the packet is queued
    // for control 0.
    VNet_SocketLocal* sender = local(1, 0);
    VNet_SocketLocal* receiver = local(2, 0);
    receiver->attachReceiver(0);
    ASSERT_TRUE(sender->sendPacket(makePacket(*sender, localPort(2), 4, 9, 11)));
    // Any id asked for maps to 0 at this width, so a query and pop for 3 reach the packet.
    EXPECT_TRUE(receiver->hasPacket(true, 3));
    EXPECT_EQ(takeValue(receiver->popPacket(3)), 11u);
}

TEST_F(Sockets, WithoutControlIdsAControlOfAnyIdReceives)
{
    VNet_SocketLocal* sender = local(1, 0);
    VNet_SocketLocal* receiver = local(2, 0);
    // At width 0 the claim on 5 counts as a claim on 0, which is why the packet sent to 9 arrives.
    receiver->attachReceiver(5);
    ASSERT_TRUE(sender->sendPacket(makePacket(*sender, localPort(2), 4, 9, 11)));
    EXPECT_EQ(takeValue(receiver->popPacket(5)), 11u);
    // The last claim withdrawn, nothing is kept for nobody.
    ASSERT_TRUE(sender->sendPacket(makePacket(*sender, localPort(2), 4, 9, 12)));
    receiver->detachReceiver(5);
    EXPECT_FALSE(receiver->hasPacket(true, 5));
}

// A socket whose queue the test fills directly, as a socket's reader does,
// with or without a bound.
class QueueSocket : public VNet_Socket {
public:
    // A local-type socket with 3-bit ids that is never registered with the library, so its queue
    // can be driven without any transport.
    QueueSocket() : VNet_Socket(eVNet_AddressLocal) { setControlIDSize(3); }
    // Like the local sockets, it takes ownership of every packet it is sent, even on refusal.
    bool sendPacket(VNet_Packet* packet) override
    {
        delete packet;
        return false;
    }
    bool addPacketHeader(VNet_Packet*, uint8_t, uint8_t, uint32_t) override { return false; }
    using VNet_Socket::enqueue;
};

// The packet is heap-allocated; if enqueue accepts it, the queue owns it, and a refused one must
// be deleted by the caller.
VNet_Packet* packetFor(uint8_t controlId, uint32_t value)
{
    auto* packet = new VNet_Packet(static_cast<unsigned short>(8));
    packet->getDestination().setControlID(controlId);
    packet->getStream()->addInt(value, 32);
    return packet;
}

// The queue against a list of what went in, over a long random mix of
// arrivals, pops for each control, a bound that fills and claims that are
// withdrawn: every pop is the oldest of its control, wherever it stands in
// the queue. What is left at the end goes with the socket.
TEST_F(Sockets, QueueHandsEachControlItsOldestPacketUnderAnyMix)
{
    // A fixed seed keeps the 6000 steps the same on every run. Of each 20 draws, 14 enqueue, 5 pop
    // and 1 withdraws and re-adds a claim.
    constexpr int32_t kBound = 40;
    const uint8_t ids[] = {1, 2, 3};
    QueueSocket socket;
    for (uint8_t id : ids) socket.attachReceiver(id);
    std::deque<std::pair<uint8_t, uint32_t>> expected;
    std::mt19937 random(11);
    int refusedFull = 0;
    for (uint32_t value = 0; value < 6000; ++value) {
        const uint8_t id = ids[random() % 3];
        const unsigned action = random() % 20;
        if (action < 14) {
            // The bound counts every waiting packet, whatever its control: with 40 waiting, the
            // 41st is refused and stays the caller's.
            const bool fits = expected.size() < size_t(kBound);
            VNet_Packet* packet = packetFor(id, value);
            ASSERT_EQ(socket.enqueue(packet, kBound), fits) << value;
            if (fits) {
                expected.emplace_back(id, value);
            } else {
                ++refusedFull;
                delete packet;
            }
        } else if (action < 19) {
            // One at a time, or a few under one lock as a control drains.
            const size_t most = 1 + random() % 4;
            std::vector<uint32_t> oldest;
            // The model answer: walk from the front and take up to `most` entries of this control,
            // oldest first, erasing them as they go.
            for (auto entry = expected.begin(); entry != expected.end() && oldest.size() < most;) {
                if (entry->first != id) {
                    ++entry;
                    continue;
                }
                oldest.push_back(entry->second);
                entry = expected.erase(entry);
            }
            ASSERT_EQ(socket.hasPacket(true, id), !oldest.empty());
            VNet_Packet* taken[4] = {};
            // With one wanted, popPacket is used and a non-null result counts as 1; otherwise
            // popPackets fills `taken` and returns how many it gave.
            const int32_t count = most == 1 ? (taken[0] = socket.popPacket(id)) != nullptr
                                            : socket.popPackets(id, taken, int32_t(most));
            ASSERT_EQ(count, int32_t(oldest.size())) << value;
            for (int32_t i = 0; i < count; ++i) ASSERT_EQ(takeValue(taken[i]), oldest[size_t(i)]) << value;
        } else {
            // The last claim withdrawn drops the control's packets; claimed
            // again, it starts empty.
            socket.detachReceiver(id);
            // The model drops the same entries the socket should drop on the detach.
            std::erase_if(expected, [&](const auto& entry) { return entry.first == id; });
            EXPECT_FALSE(socket.hasPacket(true, id));
            socket.attachReceiver(id);
        }
        // Checked after every step, so a leak or double removal shows at the step where it
        // happens.
        ASSERT_EQ(socket.queuedCount(), int32_t(expected.size())) << value;
    }
    // Guards the test itself: without refusals the bound path was never exercised.
    EXPECT_GT(refusedFull, 0) << "the bound was never reached";
    // Leftover packets make the socket's destruction free a non-empty queue.
    EXPECT_FALSE(expected.empty()) << "nothing left for the socket to free";
}

TEST_F(Sockets, QueueRefusesPacketsNobodyTakesAndWithoutABoundTakesAny)
{
    QueueSocket socket;
    socket.attachReceiver(4);
    // Nobody claims control 5, so the queue refuses it and the caller still owns it.
    VNet_Packet* stray = packetFor(5, 1);
    EXPECT_FALSE(socket.enqueue(stray));
    delete stray;
    // Called without a bound, the queue takes all 500, which is more than the limit given later.
    for (uint32_t value = 0; value < 500; ++value) ASSERT_TRUE(socket.enqueue(packetFor(4, value)));
    EXPECT_EQ(socket.queuedCount(), 500);
    // Bound below what waits: nothing more goes in, nothing is lost.
    VNet_Packet* late = packetFor(4, 500);
    // A bound of 100 with 500 already waiting: refused and logged, and the 500 stay in order.
    EXPECT_FALSE(socket.enqueue(late, 100));
    delete late;
    EXPECT_TRUE(LogLines::contains("VNet_Socket:: dropped packet: 100 packets wait to be taken"));
    for (uint32_t value = 0; value < 500; ++value) ASSERT_EQ(takeValue(socket.popPacket(4)), value);
    EXPECT_EQ(socket.queuedCount(), 0);
    // Emptied from the end, the queue appends behind its new last packet.
    ASSERT_TRUE(socket.enqueue(packetFor(4, 7)));
    ASSERT_TRUE(socket.enqueue(packetFor(4, 8)));
    EXPECT_EQ(takeValue(socket.popPacket(4)), 7u);
    EXPECT_EQ(takeValue(socket.popPacket(4)), 8u);
}

// ---------------------------------------------------------------------------
// Spare packets

// What the library allocates and frees through its hooks.
int allocations = 0;
// Counts only non-null frees, so the tests see blocks actually given back.
int releases = 0;

// Counts every call, so make() can tell a reused spare from a fresh block.
void* countingAllocate(unsigned int bytes)
{
    ++allocations;
    return std::malloc(bytes);
}

void countingFree(void* memory)
{
    if (memory) ++releases;
    std::free(memory);
}

class SparePackets : public ::testing::TestWithParam<int> {
protected:
    // The hooks are installed for each test and restored with nullptr afterwards, so other suites
    // use the default handlers. No library object is needed: the pool is used directly.
    void SetUp() override { Vornet::overrideMemoryHandlers(countingAllocate, countingFree); }
    void TearDown() override { Vornet::overrideMemoryHandlers(nullptr, nullptr); }

    // How many allocations making this many packets took.
    int make(Vornet_Private::PacketPool& pool, int count, std::vector<VNet_Packet*>& made)
    {
        // The difference in calls gives the allocations made by this batch alone; 0 means every
        // packet came from spares.
        const int before = allocations;
        for (int i = 0; i < count; ++i) made.push_back(pool.makePacket(64));
        return allocations - before;
    }
    // How many blocks giving back all the packets freed.
    int giveBack(Vornet_Private::PacketPool& pool, std::vector<VNet_Packet*>& made)
    {
        // Likewise the frees caused by this batch; 0 means every packet fitted among the spares.
        const int before = releases;
        for (VNet_Packet* packet : made) pool.recycle(packet);
        made.clear();
        return releases - before;
    }
};

// Each connection that sends through a socket widens its spares by two;
// what comes back beyond that is freed, and so is what the connections
// that leave no longer allow: once the last has left, the window kept for
// them goes too.
TEST_P(SparePackets, KeptInProportionToTheSocketsUsers)
{
    using Vornet_Private::PacketPool;
    // With no users the pool keeps kKeptUnused; each user adds kKeptPerUser to kKept, so with 7
    // users it keeps kKept + 7 * kKeptPerUser.
    const int users = GetParam();
    const int bound = users > 0 ? PacketPool::kKept + PacketPool::kKeptPerUser * users : PacketPool::kKeptUnused;
    PacketPool pool;
    for (int i = 0; i < users; ++i) pool.addUser();
    EXPECT_EQ(pool.keptMost(), bound);
    std::vector<VNet_Packet*> made;
    // The first batch is allocated; given back, it fits exactly, and the same count comes out
    // again without allocating.
    make(pool, bound, made);
    EXPECT_EQ(giveBack(pool, made), 0) << "all of them fit";
    EXPECT_EQ(make(pool, bound, made), 0) << "all of them come back as they were";
    EXPECT_GT(make(pool, 3, made), 0);
    EXPECT_GT(giveBack(pool, made), 0) << "three past the bound";
    // All spares are out when the users leave, so there is nothing to free yet; the smaller bound
    // shows only when they come back.
    for (int i = 0; i < bound; ++i) made.push_back(pool.makePacket(64));
    const int beforeLeaving = releases;
    for (int i = 0; i < users; ++i) pool.removeUser();
    EXPECT_EQ(releases - beforeLeaving, 0) << "nothing kept beyond the smaller bound yet";
    EXPECT_EQ(pool.keptMost(), PacketPool::kKeptUnused);
    // With users the old bound exceeded kKeptUnused, so returning that many frees the rest; with
    // none the two bounds are equal and nothing is freed.
    EXPECT_EQ(giveBack(pool, made) > 0, users > 0);
    // The spares of a full pool, for users that then leave.
    for (int i = 0; i < users; ++i) pool.addUser();
    make(pool, bound, made);
    giveBack(pool, made);
    const int beforeShrinking = releases;
    for (int i = 0; i < users; ++i) pool.removeUser();
    EXPECT_EQ(releases - beforeShrinking > 0, users > 0);
    // Exactly kKeptUnused spares remain: that many come without allocation and one more needs a
    // new block.
    EXPECT_EQ(make(pool, PacketPool::kKeptUnused, made), 0);
    EXPECT_GT(make(pool, 1, made), 0) << "the kept spares are what the bound allows, no more";
    giveBack(pool, made);
}

// From no users up to 300, each run named after its user count.
INSTANTIATE_TEST_SUITE_P(Users, SparePackets, ::testing::Values(0, 1, 7, 300),
                         [](const auto& info) { return std::to_string(info.param) + "_users"; });

// ---------------------------------------------------------------------------
// Registry

TEST_F(Sockets, UdpSocketsAreSharedByPortAndCounted)
{
    // Shared, on port 0: the system picks the port, which must be non-zero afterwards.
    VNet_Socket* first = Vornet::requestSocket(eVNet_AddressUDP, 0, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getType(), eVNet_AddressUDP);
    const unsigned short port = first->getPort();
    EXPECT_NE(port, 0);

    // A shared request for a taken port gives the same socket and one more reference; an unshared
    // request for it gets null and leaves the count as it is.
    VNet_Socket* second = Vornet::requestSocket(eVNet_AddressUDP, port, true);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(Vornet::requestSocket(eVNet_AddressUDP, port, false), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 2);

    // The core's per-type socket lists, checked directly to see when the registry lets the socket
    // go.
    Core& core = *currentCore();
    Vornet::releaseSocket(first);
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(core.sockets[Core::SocketUDP].count(), 1);
    // The last reference removes it from the list without a "socket not found" log; the pointer is
    // not used after this.
    Vornet::releaseSocket(first);
    EXPECT_EQ(core.sockets[Core::SocketUDP].count(), 0);
    EXPECT_FALSE(LogLines::contains("socket not found"));
}

TEST_F(Sockets, EachLocalRequestMakesANewSocket)
{
    // Even with sharing asked for, two requests on local port 7 give two distinct sockets, each
    // with one reference.
    VNet_Socket* first = Vornet::requestSocket(eVNet_AddressLocal, 7, true);
    VNet_Socket* second = Vornet::requestSocket(eVNet_AddressLocal, 7, true);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getPort(), 7);
    EXPECT_EQ(first->getType(), eVNet_AddressLocal);
    EXPECT_EQ(first->getReferenceCount(), 1);
}

// Enough sockets for the port index to grow several times; a released
// socket's port takes no more packets, and of two sockets on one port the
// one registered first receives while it is there.
TEST_F(Sockets, LocalPacketsFindTheirPortAmongManySockets)
{
    // 1200 ports from 1000 up, each with its own socket claiming control 5, plus a second socket
    // on 1000 registered last.
    constexpr unsigned short kFirstPort = 1000;
    constexpr int kCount = 1200;
    VNet_SocketLocal* sender = local(1, 3);
    std::vector<VNet_SocketLocal*> receivers;
    for (int i = 0; i < kCount; ++i) {
        receivers.push_back(local(static_cast<unsigned short>(kFirstPort + i), 3));
        receivers.back()->attachReceiver(5);
    }
    VNet_SocketLocal* later = local(kFirstPort, 3);
    later->attachReceiver(5);
    auto send = [&](int i) {
        return sender->sendPacket(makePacket(*sender, localPort(static_cast<unsigned short>(kFirstPort + i)), 1, 5,
                                             uint32_t(i)));
    };
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(send(i));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(takeValue(receivers[i]->popPacket(5)), uint32_t(i));
    // The earlier socket on port 1000 took packet 0, so the later one has nothing.
    EXPECT_EQ(later->popPacket(5), nullptr);

    for (int i = 0; i < kCount; i += 2) {
        // The claim is withdrawn before release, so each even socket leaves with an empty queue.
        receivers[i]->detachReceiver(5);
        Vornet::releaseSocket(receivers[i]);
    }
    for (int i = 0; i < kCount; ++i) {
        // Sends to released ports fail, except port 1000, where the later socket is still
        // registered and now receives.
        if (i % 2 == 0 && i != 0) {
            EXPECT_FALSE(send(i)) << i;
            continue;
        }
        ASSERT_TRUE(send(i));
        VNet_SocketLocal* receiver = i == 0 ? later : receivers[i];
        EXPECT_EQ(takeValue(receiver->popPacket(5)), uint32_t(i));
    }
    EXPECT_FALSE(LogLines::contains("socket not found"));
}

TEST_F(Sockets, ReleasingWhatTheRegistryDoesNotHoldChangesNothing)
{
    // A stack socket the registry never handed out: releasing it only logs.
    VNet_SocketLocal stranger(5);
    Vornet::releaseSocket(&stranger);
    EXPECT_TRUE(LogLines::contains("Vornet::releaseSocket(): socket not found"));
    // A null release is expected to pass quietly, and a request for the raw type value 1 yields no
    // socket.
    Vornet::releaseSocket(nullptr);
    EXPECT_EQ(Vornet::requestSocket(eVNet_AddressType(1), 5, true), nullptr);
}

TEST_F(Sockets, ClearDestroysEverySocketWhateverItsUsers)
{
    // An unshared local socket and a UDP socket with two references; Clear must empty every list
    // anyway.
    Vornet::requestSocket(eVNet_AddressLocal, 1, false);
    VNet_Socket* shared = Vornet::requestSocket(eVNet_AddressUDP, 0, true);
    Vornet::requestSocket(eVNet_AddressUDP, shared->getPort(), true);
    library.Clear();
    for (const auto& list : currentCore()->sockets) EXPECT_EQ(list.count(), 0);
}

TEST(Registry, WorksOnlyWhileALibraryObjectExists)
{
    // No library object exists yet, so the registry hands out nothing.
    EXPECT_EQ(Vornet::requestSocket(eVNet_AddressUDP, 0, true), nullptr);
    VNet_Socket* socket = nullptr;
    {
        // Built without the log capture and never cleared; its destruction is what ends the
        // socket.
        Vornet library;
        socket = Vornet::requestSocket(eVNet_AddressUDP, 0, true);
        ASSERT_NE(socket, nullptr);
        // The library object goes without Clear: it takes the socket along.
    }
    // A late release, as from a control that outlived the library object,
    // must not touch the socket.
    Vornet::releaseSocket(socket);
}

}  // namespace
