/*
 * Opens and binds one non-blocking system UDP socket, frames outgoing packets with a bit-level
 * header and reads that header back from incoming datagrams. The reader thread calls readPackets,
 * which turns each waiting datagram into a packet and queues it on the socket. hasPacket waits on
 * the core's readBatches counter for such batches. sendPacket serialises a packet and sends it
 * either to its destination or as a broadcast on every local interface. A table of listeners,
 * guarded by m_tableMutex, lets parseHeader answer discovery requests with the port of the
 * matching listener.
 */
#include "vornet_socket_udp.h"

#include "platform/NameLookup.h"
#include "vornet/vornet.h"
#include "vornet_core.h"
#include "vornet_log.h"
#include "vornet_packet.h"
#include "vornet_stream_reader.h"

using namespace Vornet_Private;

namespace {

platform::Ipv4Endpoint endpointOf(const VNet_Address& address)
{
    return {address.getIP(), address.getPort()};
}

// Fallback destination for a broadcast when no local interface is known, sent from this socket
// itself.
constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFFu;

}  // namespace

VNet_SocketUDP::VNet_SocketUDP() : VNet_Socket(eVNet_AddressUDP)
{
}

VNet_SocketUDP::~VNet_SocketUDP()
{
    m_socket.close();
}

// The order is open, non-blocking, reuse, broadcast, bind. Each fatal step closes the handle
// again, so a false return leaves no open system socket behind.
bool VNet_SocketUDP::initSocket(uint16_t port, UdpPortUse use)
{
    if (const platform::SocketResult opened = m_socket.open(); !opened) {
        logMessage(LogError, "VNet_SocketUDP::initSocket(): INVALID_SOCKET, errorcode %d (did you call Vornet::Init?)",
                   opened.error());
        return false;
    }
    if (!m_socket.setNonBlocking()) {
        logMessage(LogError, "VNet_SocketUDP::initSocket(): failed setting non-blocking I/O");
        m_socket.close();
        return false;
    }
    // Without address reuse the bind below fails on a port that any other
    // socket holds, so a control's port is never split with another
    // process. Listeners turn reuse on, which lets them share with other
    // listeners only. A port the system picks gets none: with reuse on, the
    // system could pick one that a listener already has.
    m_openToOtherProcesses = use == UdpPortUse::DiscoveryListening && port != 0;
    if (m_openToOtherProcesses && !m_socket.setReuseAddress()) {
        logMessage(LogWarning, "VNet_SocketUDP::initSocket(): enabling SO_REUSEADDR failed");
    }
    // A refused broadcast option is not fatal here; only sendPacket's marked packets are refused
    // later.
    m_broadcastAvailable = static_cast<bool>(m_socket.setBroadcast());
    if (!m_broadcastAvailable) logMessage(LogWarning, "VNet_SocketUDP::initSocket(): enabling SO_BROADCAST failed");
    if (const platform::SocketResult bound = m_socket.bind(platform::kAnyAddress, port); !bound) {
        logMessage(LogError, "VNet_SocketUDP::initSocket(): unable to bind socket to port %d, errorcode %d", int(port),
                   bound.error());
        m_socket.close();
        return false;
    }
    // With port 0 the system picks the port, so it is read back to make getPort report the real
    // one.
    m_ownAddress.setPort(m_socket.localPort());
    return true;
}

void VNet_SocketUDP::close()
{
    VNet_Socket::close();
    m_socket.close();
}

// The field order written here must match parseHeader bit for bit. Example with width 8 and
// FlagDiscoverRequest: 1+1+32 bits for flags and width, 8+8 for the ids, 1+1 for the discovery and
// request bits, 8 for the requester id and 16 for the port, 76 bits in all.
bool VNet_SocketUDP::addPacketHeader(VNet_Packet* packet, uint8_t sourceId, uint8_t destinationId, uint32_t flags)
{
    VNet_BitStream* stream = packet ? packet->getStream() : nullptr;
    if (!stream) {
        logMessage(LogError, "VNet_Socket::addPacketHeader(): no data in packet!");
        return false;
    }
    const unsigned width = getControlIDSize();
    const bool request = (flags & FlagDiscoverRequest) != 0;
    const bool discovery = (flags & (FlagDiscoverRequest | FlagDiscoverAnswer)) != 0;
    const bool carriesWidth = (flags & (FlagDiscoverRequest | FlagConnectionRequest)) != 0;

    // Packets without flags pay only this one bit; with width 8 their header is 1+8+8 = 17 bits.
    stream->addBool(flags != 0);
    if (flags != 0) stream->addBool(carriesWidth);
    if (carriesWidth) stream->addInt(width, 32);
    if (width > 0) {
        stream->addInt(destinationId, width);
        stream->addInt(sourceId, width);
        packet->getSource().setControlID(sourceId);
    }
    if (flags != 0) stream->addBool(discovery);
    if (discovery) stream->addBool(request);
    if (request) {
        if (width > 0) stream->addInt(sourceId, width);
        // A broadcast leaves through temporary sockets; answers must come
        // back to this one.
        stream->addInt(getPort(), 16);
    }
    return true;
}

bool VNet_SocketUDP::parseHeader(VNet_Packet* packet)
{
    VNet_BitStream& stream = *packet->getStream();
    StreamReader header(stream);
    const unsigned width = getControlIDSize();

    const bool extended = header.getBool();
    if (extended && header.getBool()) {
        const uint32_t announced = header.getInt(32);
        // The check is only made on a complete read; a truncated header is rejected at the end
        // instead.
        if (header.complete() && (announced > kMaxControlIdWidth || announced != width)) {
            logMessage(LogError, "VNet_Socket:: received UDP packet with invalid control id size: %u - should be %u",
                       announced, width);
            return false;
        }
    }
    uint32_t sourceId = 0;
    if (width > 0) {
        packet->getDestination().setControlID(static_cast<uint8_t>(header.getInt(width)));
        sourceId = header.getInt(width);
        packet->getSource().setControlID(static_cast<uint8_t>(sourceId));
    }
    // A request is turned around in place: its destination becomes the sender's address with the
    // reply port and the requester's id, ready to be answered. Without a matching listener the
    // bits are still consumed, but the packet stays unmarked.
    if (extended && header.getBool()) {
        if (header.getBool()) {
            const uint32_t requesterId = width > 0 ? header.getInt(width) : 0;
            const uint16_t replyPort = static_cast<uint16_t>(header.getInt(16));
            uint16_t listenerPort = 0;
            // With width 0 the source id is always 0, and findListener then matches any listener.
            if (header.complete() && findListener(sourceId, &listenerPort)) {
                packet->setMark(VNet_Packet::MarkDiscoverRequest);
                packet->setDestination(packet->getSource());
                packet->getDestination().setPort(replyPort);
                packet->getDestination().setControlID(static_cast<uint8_t>(requesterId));
                packet->setDiscoverRequestPort(listenerPort);
            }
        } else {
            packet->setMark(VNet_Packet::MarkDiscoverAnswer);
            packet->getSource().setPort(static_cast<uint16_t>(header.getInt(16)));
        }
    }
    if (!header.complete()) {
        logMessage(LogError, "VNet_Socket:: received UDP packet with a truncated header (%u bits)",
                   stream.getBitCount());
        return false;
    }
    return true;
}

// The buffer belongs to the reader thread and is reused for each datagram. The loop stops only on
// Empty or Failed, so one call drains everything the system has queued.
void VNet_SocketUDP::readPackets(char* buffer)
{
    for (;;) {
        size_t length = 0;
        platform::Ipv4Endpoint from;
        const platform::ReceiveStatus status = m_socket.receiveFrom(buffer, kReceiveBufferBytes, &length, &from);
        if (status == platform::ReceiveStatus::Empty || status == platform::ReceiveStatus::Failed) return;
        // An oversized datagram is dropped and the loop moves on to the next one.
        if (status == platform::ReceiveStatus::Truncated) {
            logMessage(LogError, "VNet_SocketUDP:: dropped datagram longer than %u bytes from %s",
                       kReceiveBufferBytes, platform::formatDottedIPv4(from.address).c_str());
            continue;
        }
        receiveOne(buffer, static_cast<unsigned>(length), from);
    }
}

// One datagram becomes a packet in the queue, or is dropped with a reason.
void VNet_SocketUDP::receiveOne(char* buffer, unsigned length, const platform::Ipv4Endpoint& from)
{
    // The packet is sized to the datagram. The sender's address is set before deserialising, so
    // replies can reach it.
    VNet_Packet* packet = packets().makePacket(static_cast<unsigned short>(length));
    if (!packet) {
        logMessage(LogError, "VNet_SocketUDP:: could not receive packet - out of mem");
        return;
    }
    VNet_BitStream* stream = packet->getStream();
    packet->setTime(Vornet::getTime());
    packet->getSource().setType(eVNet_AddressUDP);
    packet->getSource().setIP(from.address);
    packet->getSource().setPort(from.port);
    if (!stream->Deserialize(buffer, static_cast<unsigned short>(length))) {
        logMessage(LogError, "VNet_SocketUDP:: unable to deserialize stream");
        packets().recycle(packet);
        return;
    }
    stream->resetReadState();
    stream->setFlag(VNET_BS_LOCKED_FLAG, true);
    // A bad header, or a queue already holding kMostQueued packets, hands the packet back to the
    // pool.
    if (!parseHeader(packet) || !enqueue(packet, kMostQueued)) packets().recycle(packet);
}

bool VNet_SocketUDP::hasPacket(bool noBlock, uint8_t controlId)
{
    for (;;) {
        Core* core = currentCore();
        uint64_t seen = 0;
        {
            platform::MutexLock lock(m_queueMutex);
            if (hasQueued(controlId)) return true;
            // Nothing comes to a closed socket any more.
            if (noBlock || !core || isClosed()) return false;
            // Noted under the queue lock: a batch queued after the check
            // moves the count on, so the wait below cannot miss it.
            seen = core->readBatches.count();
        }
        // The wait runs outside the queue lock. It ends when the reader finishes a batch for any
        // socket, or after kReaderWaitMs, and the loop then checks the queue and the closed state
        // again.
        core->readBatches.waitChange(seen, Core::kReaderWaitMs);
    }
}

bool VNet_SocketUDP::sendDatagram(const char* bytes, unsigned length, const platform::Ipv4Endpoint& to)
{
    return static_cast<bool>(m_socket.sendTo(bytes, length, to));
}

bool VNet_SocketUDP::sendPacket(VNet_Packet* packet)
{
    // Every path below consumes the packet, so the caller must not use it after the call.
    if (!packet) return false;
    if (isClosed()) {
        packets().recycle(packet);
        return false;
    }
    const unsigned size = packet->getSize();
    if (size > kMaxPacketBytes) {
        logMessage(LogError, "VNet_SocketUDP::sendPacket(): packet greater than 1024b: %db", int(size));
        delete packet;
        return false;
    }
    char bytes[kMaxPacketBytes];
    unsigned short written = static_cast<unsigned short>(size);
    const bool serialised = packet->getStream()->Serialize(bytes, &written, static_cast<unsigned short>(size));
    // The mark and destination are copied out because the packet is recycled before anything is
    // sent.
    const VNet_Packet::Mark mark = packet->getMark();
    const platform::Ipv4Endpoint target = endpointOf(packet->getDestination());
    packets().recycle(packet);
    if (!serialised) {
        logMessage(LogError, "VNet_SocketUDP::sendPacket(): send failed");
        return false;
    }
    // An unmarked packet goes to its destination. Any mark makes it a broadcast to the
    // destination's port, with the destination's IP ignored.
    if (mark == VNet_Packet::MarkNone) {
        if (sendDatagram(bytes, size, target)) return true;
        logMessage(LogError, "VNet_SocketUDP::sendPacket(): send failed");
        return false;
    }
    if (!m_broadcastAvailable) {
        logMessage(LogError, "VNet_SocketUDP::sendPacket(): broadcasting not available");
        return false;
    }
    broadcast(bytes, size, target.port);
    return true;
}

// Sends on every local interface to its directed broadcast address, from a
// temporary socket bound to that interface.
void VNet_SocketUDP::broadcast(const char* bytes, unsigned length, uint16_t port)
{
    Core* core = currentCore();
    // getLocalInterfaces discovers the interfaces once under the registry mutex and then returns
    // the cached list.
    const LIST<platform::LocalInterface>* interfaces = core ? &core->getLocalInterfaces() : nullptr;
    if (!interfaces || interfaces->count() == 0) {
        if (!sendDatagram(bytes, length, {kLimitedBroadcast, port})) {
            logMessage(LogError, "VNet_SocketUDP::sendPacket(): send broadcast failed");
        }
        return;
    }
    for (auto* node = interfaces->first(); node; node = node->next) {
        platform::UdpSocket temporary;
        // An interface whose temporary socket cannot be opened is skipped. A failed bind is only
        // logged and the send is still tried, with the system choosing the binding.
        if (!temporary.open()) continue;
        if (!temporary.setBroadcast()) logMessage(LogWarning, "VNet_SocketUDP::initSocket(): enabling SO_BROADCAST failed");
        if (const platform::SocketResult bound = temporary.bind(node->payload.address, 0); !bound) {
            logMessage(LogError, "VNet_SocketUDP::initSocket(): unable to bind socket, errorcode %d", bound.error());
        }
        if (!temporary.sendTo(bytes, length, {node->payload.broadcast, port})) {
            logMessage(LogError, "VNet_SocketUDP::sendPacket(): send broadcast failed");
        }
    }
}

bool VNet_SocketUDP::sendRawPacket(const VNet_Address& address, const char* bytes, unsigned length)
{
    if (isClosed()) return false;
    if (bytes && sendDatagram(bytes, length, endpointOf(address))) return true;
    logMessage(LogError, "VNet_SocketUDP::sendRawPacket(): send failed");
    return false;
}

// Listeners are counted per key. Example: adding id 3 with port 5000 and then with port 5001
// leaves count 2 and port 5001; one removal leaves count 1 and the entry stays.
void VNet_SocketUDP::registerListener(uint8_t controlId, bool add, uint16_t port)
{
    platform::MutexLock lock(m_tableMutex);
    const uint8_t key = listenerKey(controlId);
    auto* node = m_listeners.first();
    while (node && node->payload.key != key) node = node->next;
    if (add) {
        if (node) {
            ++node->payload.count;
            node->payload.port = port;
        } else if (!m_listeners.append(Listener{key, port, 1})) {
            logMessage(LogWarning, "IdHandler: id not reserved: %d", int(key));
        }
        return;
    }
    if (!node) {
        logMessage(LogWarning, "IdHandler: tried to remove unused: %d", int(key));
        return;
    }
    // The entry goes only when its count falls to zero, so every add needs a matching remove.
    if (--node->payload.count == 0) m_listeners.remove(node);
}

bool VNet_SocketUDP::findListener(uint32_t sourceId, uint16_t* port)
{
    platform::MutexLock lock(m_tableMutex);
    for (auto* node = m_listeners.first(); node; node = node->next) {
        // With width 0 the first entry in the list answers any request; otherwise the stored key
        // must equal the received source id.
        if (getControlIDSize() == 0 || node->payload.key == sourceId) {
            *port = node->payload.port;
            return true;
        }
    }
    return false;
}
