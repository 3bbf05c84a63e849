// Finding controls on the local network: a request broadcast to a port,
// answered by the controls that listen there under the requester's id.
#include <algorithm>

#include "vornet/vornet.h"
#include "vornet/vornet_control.h"
#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_core.h"
#include "vornet_log.h"
#include "vornet_packet.h"
#include "vornet_socket_udp.h"
#include "vornet_stream_reader.h"

using namespace Vornet_Private;

namespace {

// Starting size for the reply and empty lent streams made in answerRequest and takeAnswer.
constexpr unsigned short kReplySizeHint = 64;

// Clamps a byte count to the 16-bit size hint a packet takes: 70000 becomes 65535.
unsigned short sizeHint(unsigned bytes)
{
    return static_cast<unsigned short>(std::min(bytes, 0xFFFFu));
}

bool hasUnreadBits(const VNet_BitStream& stream)
{
    // Compares the read position in bits with the stream's bit count. A read position of byte 3,
    // bit 2 is 26 bits, so a 30-bit stream still has 4 bits unread.
    VNet_BitStream::BitPos read;
    stream.saveReadState(read);
    return read.pos * 8u + read.bit < stream.getBitCount();
}

}  // namespace

// ---------------------------------------------------------------------------
// Listening

void VNet_Control_Private::answerDiscovery(bool answer)
{
    // Does nothing without a discovery socket, when already in the asked state, or when asked to
    // answer without a UDP socket, whose port is what gets registered with the listener;
    // withdrawing registers port 0.
    if (!discoverSocket || answer == discoverAnswering || (answer && !udpSocket)) return;
    discoverSocket->registerListener(controlId, answer, answer ? udpSocket->getPort() : 0);
    discoverAnswering = answer;
}

// Takes a shared socket on the port for discoverSocket; false, none held,
// with the reason logged.
bool VNet_Control_Private::listenForDiscovery(uint16_t port)
{
    VNet_Socket* socket = holdSocket(eVNet_AddressUDP, port, this, UdpPortUse::DiscoveryListening);
    if (!socket) {
        controlLog(LogError, "VNet_setDiscoverListener", "unable to request socket");
        return false;
    }
    // The header layout depends on the width: a socket that other controls
    // read with another width cannot be shared.
    const unsigned char width = udpSocket->getControlIDSize();
    if (socket->isControlIDSizeSet() && socket->getControlIDSize() != width) {
        controlLog(LogError, "VNet_setDiscoverListener",
                   "socket on port %d already uses control id size %d, not %d", int(port),
                   int(socket->getControlIDSize()), int(width));
        letGoOfSocket(socket, this);
        return false;
    }
    // The first user fixes the width, which later sharers are checked against above. The control
    // id is attached as a receiver and the socket is kept as the discovery socket.
    socket->setControlIDSize(width);
    socket->attachReceiver(controlId);
    discoverSocket = static_cast<VNet_SocketUDP*>(socket);
    return true;
}

bool VNet_Control_Private::setDiscoverListener(eVNet_DiscoverOpt option, uint16_t port)
{
    const char* function = "VNet_setDiscoverListener";
    if (!udpSocket) {
        controlLog(LogError, function, "need initialised UDP socket first, call initSockets()");
        return false;
    }
    VNet_Socket* held = discoverSocket;
    switch (option) {
    case eVNet_DiscoverEnable:
        if (refusedWithoutSockets(function)) return false;
        // Enabling on another port first withdraws and releases the old socket; on the same port
        // the held socket is reused and only answering is switched on.
        if (held && held->getPort() != port) {
            answerDiscovery(false);
            releaseSocket(held);
            discoverSocket = nullptr;
        }
        if (!discoverSocket && !listenForDiscovery(port)) return false;
        answerDiscovery(true);
        return true;
    case eVNet_DiscoverDisable:
        // Disabling keeps the socket held and only stops answering, so a later enable on the same
        // port needs no new socket. With no socket held it fails.
        if (!held) return false;
        answerDiscovery(false);
        return true;
    case eVNet_DiscoverRelease:
        if (!held) return false;
        // Withdrawn first: the socket lives on while others hold it, and
        // this control would otherwise go on answering through it.
        answerDiscovery(false);
        releaseSocket(held);
        discoverSocket = nullptr;
        return true;
    default:
        controlLog(LogError, function, "invalid option");
        return false;
    }
}

// ---------------------------------------------------------------------------
// Requesting

bool VNet_Control_Private::discover(const VNet_Address& target, VNet_BitStream* request)
{
    const char* function = "VNet_Discover";
    (void)checkNotLocked(request, VNET_LOCK_MESSAGE("_request"));
    // Each failure below destroys the request, since the call owns it from entry.
    if (refusedWithoutSockets(function)) {
        destroyStream(request);
        return false;
    }
    if (!udpSocket) {
        controlLog(LogError, function, "unable to discover without udp socket");
        destroyStream(request);
        return false;
    }
    if (!udpSocket->isBroadcastAvailable()) {
        controlLog(LogError, function, "broadcasting not available on this socket (check permissions)");
        destroyStream(request);
        return false;
    }
    // Fixed room is added to the request's own size hint and the sum is clamped to 16 bits;
    // without a request, only the fixed room is used.
    auto* packet = new VNet_Packet(sizeHint((request ? request->getSizeHint() + 2u : 0u) + 4u));
    if (!packet) {
        controlLog(LogError, function, "out of memory");
        destroyStream(request);
        return false;
    }
    // Only the type and the target's port are set on the destination here.
    packet->getDestination().setType(eVNet_AddressUDP);
    packet->getDestination().setPort(target.getPort());
    // The header carries this control's id and the target's, flagged as a discovery request.
    if (!udpSocket->addPacketHeader(packet, controlId, target.getControlID(), VNet_Socket::FlagDiscoverRequest)) {
        controlLog(LogError, function, "unable to write packet header");
        delete packet;
        destroyStream(request);
        return false;
    }
    packet->setMark(VNet_Packet::MarkDiscoverRequest);
    VNet_BitStream& stream = *packet->getStream();
    // This marker is what answerRequest reads first to learn whether request data follows.
    stream.addBool(request != nullptr);
    // A request the packet's stream cannot hold is not sent without it.
    const bool written = !request || stream.addBitStream(request);
    // The request is destroyed once it is copied or refused, so the paths below have nothing left
    // to free.
    destroyStream(request);
    if (!written) {
        controlLog(LogError, function, "request too large - not sent");
        delete packet;
        return false;
    }
    return udpSocket->sendPacket(packet);
}

// ---------------------------------------------------------------------------
// Receiving

void VNet_Control_Private::handleBroadcast(VNet_Packet* packet)
{
    // Packets with any other mark are ignored.
    switch (packet->getMark()) {
    case VNet_Packet::MarkDiscoverRequest:
        answerRequest(packet);
        break;
    case VNet_Packet::MarkDiscoverAnswer:
        takeAnswer(packet);
        break;
    default:
        break;
    }
}

void VNet_Control_Private::answerRequest(VNet_Packet* request)
{
    const char* function = "handleBroadcast";
    VNet_BitStream& stream = *request->getStream();
    StreamReader reader(stream);
    const bool hasData = reader.getBool();
    // A request too short to hold even the marker is dropped before the application sees it.
    if (!reader.complete()) {
        controlLog(LogError, function, "dropped discovery request without its data marker");
        return;
    }
    // Made per request: controls of other threads may be answering too.
    VNet_BitStream empty(kReplySizeHint);
    VNet_BitStream reply(kReplySizeHint);
    // With data, the application reads on from the packet's stream past the marker; without it,
    // the application gets an empty stream, never null. The lend lasts only for the callback.
    VNet_BitStream* lent = hasData ? &stream : &empty;
    bool answer = false;
    if (VNet_Control* application = this->application()) {
        LentStream lend(lent);
        answer = application->onDiscoverRequest(request->getDestination(), lent, &reply);
    }
    // No reply is sent unless the application accepts the request and a UDP socket exists.
    if (!answer || !udpSocket) return;

    auto* packet = new VNet_Packet(sizeHint(reply.getSizeHint() + 8u));
    if (!packet) {
        controlLog(LogError, function, "out of memory");
        return;
    }
    packet->setDestination(request->getDestination());
    // The answer's header carries 0 as this side's control id and is addressed by the control id
    // of the request's destination. The 16-bit request port goes first, then the application's
    // reply.
    udpSocket->addPacketHeader(packet, 0, request->getDestination().getControlID(), VNet_Socket::FlagDiscoverAnswer);
    packet->getStream()->addInt(request->getDiscoverRequestPort(), 16);
    // An empty reply adds nothing, leaving just the port.
    if (reply.getBitCount() > 0 && !packet->getStream()->addBitStream(&reply)) {
        controlLog(LogError, function, "reply too large - not sent");
        delete packet;
        return;
    }
    if (!routePacket(packet)) controlLog(LogError, function, "failed sending reply");
}

void VNet_Control_Private::takeAnswer(VNet_Packet* answer)
{
    VNet_BitStream empty(kReplySizeHint);
    // The answer's payload is whatever follows the part already read; if nothing is left, the
    // application gets an empty stream instead of the spent one.
    VNet_BitStream* lent = hasUnreadBits(*answer->getStream()) ? answer->getStream() : &empty;
    LentStream lend(lent);
    if (VNet_Control* application = this->application()) application->onDiscoverAnswer(answer->getSource(), lent);
}

// ---------------------------------------------------------------------------
// The exported calls

bool VNet_Control::VNet_setDiscoverListener(eVNet_DiscoverOpt option, unsigned short port)
{
    // Both exported calls forward unchanged to the private control.
    return m_priv->setDiscoverListener(option, port);
}

bool VNet_Control::VNet_Discover(const VNet_Address& target, VNet_BitStream* request)
{
    return m_priv->discover(target, request);
}
