/*
 * Runs one control: the private block owns its class dictionary, connection table, node tables,
 * group manager and up to three sockets, and the exported VNet_Control passes each call on to it.
 * processInput drains each held socket a batch at a time and hands every datagram to the broadcast
 * handler, a known connection, the record of ended connections or a new half-open connection.
 * processOutput runs the nodes and each connection's tick, deletes dead connections and sends
 * delayed packets whose time has come. Ending is deferred: while m_callDepth is nonzero, release
 * and shutdown only mark m_ending, and finishEnding completes it.
 */
#include "vornet/vornet_control.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "vornet/vornet.h"
#include "vornet_assert.h"
#include "vornet_connection.h"
#include "vornet_connection_lookahead.h"
#include "vornet_core.h"
#include "vornet_control_private.h"
#include "vornet_packet_lookahead.h"
#include "vornet_node_private.h"
#include "vornet_log.h"
#include "vornet_packet.h"
#include "vornet_socket.h"
#include "vornet_socket_udp.h"

using namespace Vornet_Private;

namespace {

// Registered as the first local class; its id is kept as controlClassId.
constexpr const char* kInternalClass = "VN3T";

// Keeps a socket whose batch is being handled: a callback may let go of
// it, and the batch's packets go back to its pool.
class SocketHold {
public:
    // The destructor lets go of this extra hold with no control named, unlike releaseSocket, which
    // names this control.
    explicit SocketHold(VNet_Socket* socket) : m_socket(socket) { holdSocketAgain(socket); }
    ~SocketHold() { letGoOfSocket(m_socket, nullptr); }
    SocketHold(const SocketHold&) = delete;
    SocketHold& operator=(const SocketHold&) = delete;

private:
    VNet_Socket* m_socket;
};

// The packet is taken either way: with no socket it is deleted here and the send counts as failed.
bool sendThrough(VNet_Socket* socket, VNet_Packet* packet)
{
    if (!socket) {
        delete packet;
        return false;
    }
    return socket->sendPacket(packet);
}

}  // namespace

// ---------------------------------------------------------------------------
// Private block

VNet_Control_Private::VNet_Control_Private(VNet_Control* handle)
    : owner(handle), entrySpares(discardEventRef)
{
    // A failed allocation is only logged; the class calls below test classDict for null.
    classDict = new VNet_ClassDict(true);
    connectionTable = new ConnectionTable(kConnectionRoom);
    if (!classDict || !connectionTable || !connectionTable->isValid()) {
        controlLog(LogError, "VNet_Control", "out of memory");
    }
    if (classDict) controlClassId = classDict->addLocalClass(kInternalClass, 0);
    nodesById.reserve(0);
    nodesByNetworkId.reserve(0);
    debugName.format("%p", static_cast<void*>(this));
    // The first group created is expected to take the id VNET_CONNGROUP_ALL, as the check below
    // states.
    [[maybe_unused]] const unsigned int all = groupManager.createGroup(16);
    (void)VNET_CHECK(all == VNET_CONNGROUP_ALL, "gid == VNET_CONNGROUP_ALL");
}

VNet_Control_Private::~VNet_Control_Private()
{
    teardown();
}

// The farewells wait as well: a packet that a running call is writing
// would go out unfinished.
void VNet_Control_Private::release()
{
    // owner is cleared at once because the handle is going away; while a call is running, the
    // deletion waits for finishEnding.
    m_ending = Ending::Destroyed;
    owner = nullptr;
    if (m_callDepth == 0) finishEnding();
}

void VNet_Control_Private::shutdown()
{
    // Outside any call the teardown is immediate; inside one, ShutdownDue is set only when no
    // ending is set yet, so a pending Destroyed is never turned into a shutdown.
    if (m_callDepth == 0) {
        teardown();
        return;
    }
    if (m_ending == Ending::None) m_ending = Ending::ShutdownDue;
}

void VNet_Control_Private::finishEnding()
{
    if (m_ending == Ending::Destroyed) {
        // The peers would otherwise only learn of the end by time-out.
        sendFarewells();
        // delete this runs the destructor, whose teardown removes the connections only after their
        // farewells have gone out.
        delete this;
    } else if (m_ending == Ending::ShutdownDue) {
        teardown();
        // ShutDown marks the ending as done, so a later finishEnding finds no branch to take.
        m_ending = Ending::ShutDown;
    }
}

void VNet_Control_Private::controlLog(int level, const char* function, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a longer message to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    const char* name = debugName.getBuffer() ? debugName.getBuffer() : "";
    // Without a function name the "name(): " part is left out of the line.
    if (function && *function) {
        logMessage(level, "[%s]: %s(): %s", name, function, text);
    } else {
        logMessage(level, "[%s]: %s", name, text);
    }
}

// ---------------------------------------------------------------------------
// Sockets

void VNet_Control_Private::releaseSocket(VNet_Socket*& socket)
{
    if (!socket) return;
    // A socket keeps what arrives for a control id only while a control
    // claims it.
    socket->detachReceiver(controlId);
    // Letting go names this control, unlike the extra hold a SocketHold takes.
    letGoOfSocket(socket, this);
    // The slot is cleared through the reference, so the caller's pointer never outlives the hold.
    socket = nullptr;
}

bool VNet_Control_Private::socketsClosed() const
{
    for (const VNet_Socket* socket : {localSocket, static_cast<VNet_Socket*>(udpSocket),
                                      static_cast<VNet_Socket*>(discoverSocket)}) {
        // One closed socket is enough for the whole control to count as closed.
        if (socket && socket->isClosed()) return true;
    }
    return false;
}

bool VNet_Control_Private::refusedWithoutSockets(const char* call)
{
    // Callers refuse their work when this returns true; the error is logged on each refused call.
    if (!socketsClosed()) return false;
    controlLog(LogError, call,
               "its sockets were closed by Vornet::Clear() or the library object's end while it existed - refused; "
               "destroy controls before Vornet::Clear()");
    return true;
}

// Replaces the socket in the slot; false, slot empty, with the failure
// logged, when none can be had or it was set up with another id width.
bool VNet_Control_Private::takeSocket(VNet_Socket*& slot, eVNet_AddressType type, uint16_t port,
                                      uint8_t controlIdSize, const char* failure, const char* widthConflict)
{
    // The old socket is let go first, so after any failure below the slot stays empty and is not
    // restored.
    releaseSocket(slot);
    VNet_Socket* socket = holdSocket(type, port, this);
    if (!socket) {
        controlLog(LogError, "initSockets", "%s", failure);
        return false;
    }
    // A socket that already has a width keeps it; asking for a different one is refused.
    if (socket->isControlIDSizeSet() && socket->getControlIDSize() != controlIdSize) {
        letGoOfSocket(socket, this);
        controlLog(LogError, "initSockets", widthConflict, int(port), int(controlIdSize));
        return false;
    }
    if (!socket->setControlIDSize(controlIdSize)) {
        letGoOfSocket(socket, this);
        controlLog(LogError, "initSockets", "%s", failure);
        return false;
    }
    // The receiver is attached only once the width is settled, so a refused socket never holds a
    // claim for this control.
    socket->attachReceiver(controlId);
    slot = socket;
    return true;
}

// A connection sends through the socket it was opened on, and makes its
// packets from that socket's pool, until it is destroyed.
bool VNet_Control_Private::socketInUse(const VNet_Socket* socket) const
{
    if (!socket) return false;
    for (auto* node = connectionList.first(); node; node = node->next) {
        if (node->payload->socket() == socket) return true;
    }
    return false;
}

bool VNet_Control_Private::initSockets(bool useUdp, uint16_t udpPort, uint16_t localPort, uint8_t controlIdSize)
{
    // Replacing a socket would free it under its connections: the call is
    // refused whole, before either socket changes.
    const bool localBusy = localPort != 0 && socketInUse(localSocket);
    // A localPort of 0 leaves the local socket as it is, so its use only matters when it would be
    // replaced; likewise for UDP.
    const bool udpBusy = useUdp && socketInUse(udpSocket);
    if (localBusy || udpBusy) {
        controlLog(LogError, "initSockets", "%s in use by open connections: close them first - sockets unchanged",
                   localBusy ? "SocketLocal" : "SocketUDP");
        return false;
    }
    if (localPort != 0 &&
        !takeSocket(localSocket, eVNet_AddressLocal, localPort, controlIdSize, "unable to create localhost socket",
                    "SocketLocal already initialized with a different controlIDsize: port: %d size: %d")) {
        return false;
    }
    if (!useUdp) return true;
    // A discovery answer names the UDP port to connect to: the listener is
    // entered anew with the new socket's.
    const bool answering = discoverAnswering;
    // Answering is switched off before the UDP socket is replaced and restored to its earlier
    // setting afterwards, even when taking the socket failed.
    answerDiscovery(false);
    VNet_Socket* udp = udpSocket;
    // A local copy is passed because udpSocket has the derived type while the reference needs a
    // VNet_Socket*.
    const bool taken = takeSocket(udp, eVNet_AddressUDP, udpPort, controlIdSize, "unable to create UDP socket",
                                  "SocketUDP already initialized with a different controlIDsize");
    udpSocket = static_cast<VNet_SocketUDP*>(udp);
    answerDiscovery(answering);
    // On a false result the local socket may already have been replaced.
    return taken;
}

void VNet_Control_Private::setControlId(uint8_t id)
{
    if (udpSocket) {
        const unsigned width = udpSocket->getControlIDSize();
        // Only the UDP socket's width is checked. With a width of 2, ids 0 to 3 fit and 4 is
        // refused; at width 8 every uint8_t id fits.
        if (width < 8 && id >= (1u << width)) {
            controlLog(LogWarning, "setControlIDSize", "id does not fit into control_id_size: %d", int(id));
            return;
        }
    }
    const bool answering = discoverAnswering;
    answerDiscovery(false);
    // Claims first, so a socket held twice never drops what is queued.
    VNet_Socket* sockets[] = {localSocket, udpSocket, discoverSocket != udpSocket ? discoverSocket : nullptr};
    for (VNet_Socket* socket : sockets) {
        if (socket) socket->attachReceiver(id);
    }
    for (VNet_Socket* socket : sockets) {
        if (socket) socket->detachReceiver(controlId);
    }
    controlId = id;
    answerDiscovery(answering);
}

VNet_Socket* VNet_Control_Private::socketForAddress(const VNet_Address& address) const
{
    switch (address.getType()) {
    case eVNet_AddressLocal:
        return localSocket;
    case eVNet_AddressUDP:
        return udpSocket;
    default:
        // Any other address type has no single socket; routePacket handles eVNet_AddressBoth by
        // itself.
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Input

bool VNet_Control_Private::holdsSocket(const VNet_Socket* socket) const
{
    return socket == localSocket || socket == udpSocket || socket == discoverSocket;
}

// Takes what is queued when it starts and no more: datagrams that come
// faster than they are handled, as in a flood, would keep the step from
// ever ending. Those that come meanwhile wait for the next step. Reading
// stops where a callback let go of the socket or ended the control: what
// the batch holds beyond is dropped unread.
void VNet_Control_Private::drainSocket(VNet_Socket* socket, bool waitFirst)
{
    // hasPacket gets waitFirst inverted; processInput sets waitFirst only for the UDP socket, and
    // only in eVNet_Block mode.
    if (!socket->hasPacket(!waitFirst, controlId)) return;
    const SocketHold hold(socket);
    constexpr int32_t kBatch = 256;
    VNet_Packet* batch[kBatch];
    // The queued count is read once, so at most that many packets are popped across the batches:
    // with 600 queued, the batches are 256, 256 and 88.
    for (int32_t left = socket->queuedCount(); left > 0;) {
        const int32_t taken = socket->popPackets(controlId, batch, left < kBatch ? left : kBatch);
        // An empty pop ends the drain even while left is still above zero.
        if (taken == 0) return;
        left -= taken;
        const PacketLookahead ahead(connectionTable, batch, taken);
        for (int32_t i = 0; i < taken; ++i) {
            ahead.prefetchFor(i);
            processPacket(batch[i]);
            // Each packet goes back to the pool of the socket it came from as soon as it is
            // handled.
            socket->packets().recycle(batch[i]);
            if (ending() || !holdsSocket(socket)) {
                // batch + i + 1 is the first packet not yet handled: with 256 taken and a stop at
                // i = 9, the last 246 are dropped.
                dropUnread(socket, batch + i + 1, taken - i - 1);
                return;
            }
        }
    }
}

void VNet_Control_Private::dropUnread(VNet_Socket* socket, VNet_Packet* const* packets, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) socket->packets().recycle(packets[i]);
    if (count > 0)
        controlLog(LogNormal, "processInput", "reading stopped by a callback - %d datagrams dropped unread",
                   int(count));
}

void VNet_Control_Private::processInput(eVNet_BlockMode mode)
{
    const CallScope scope(this);
    if (localSocket) drainSocket(localSocket, false);
    if (udpSocket && !ending()) drainSocket(udpSocket, mode == eVNet_Block);
    // The discovery socket is drained by itself only when it is not the UDP socket, whose queue
    // was already read.
    if (discoverSocket && discoverSocket != udpSocket && !ending()) drainSocket(discoverSocket, false);
}

void VNet_Control_Private::processPacket(VNet_Packet* packet)
{
    // A marked packet is a broadcast and never reaches a connection.
    if (packet->getMark() != VNet_Packet::MarkNone) {
        handleBroadcast(packet);
        return;
    }
    if (VNet_Connection* connection = findConnection(&packet->getSource(), 0)) {
        connection->handlePacket(packet, false);
        return;
    }
    // A datagram from a peer whose connection ended is answered from the ended record and opens no
    // new connection.
    if (endedConnections.answer(packet, this)) return;
    acceptNewConnection(packet);
}

void VNet_Control_Private::logIncomingRequest(const VNet_Address& peer)
{
    if (peer.getType() == eVNet_AddressUDP) {
        const char* name = peer.getAddressHostname();
        controlLog(LogNormal, nullptr, "incoming connection request from UDP: %s (control id: %d)",
                   name ? name : peer.getAddressIP(eVNet_IPWithPort), int(peer.getControlID()));
    } else if (peer.getType() == eVNet_AddressLocal) {
        controlLog(LogNormal, nullptr, "incoming connection request from LOCAL: %d (control id: %d)",
                   int(peer.getPort()), int(peer.getControlID()));
    }
}

// A flood of requests from forged sources must not take memory without
// bound: at the bound, a datagram from an unknown source is dropped
// unread. The connections waiting for their handshake stay as they are;
// none whose answer went out is dropped, which would leave its opener
// taken for connected. An honest opener sends its request again, and gets
// in once the half-open connections have timed out (kHalfOpenTimeoutMs).
void VNet_Control_Private::acceptNewConnection(VNet_Packet* packet)
{
    controlLog(LogVerbose, nullptr, "incoming packet from unknown source");
    // Only the half-open set is bounded here; connections that finished their handshake do not
    // count against kMostHalfOpen.
    if (halfOpen.count() >= kMostHalfOpen) {
        const VNet_Address& source = packet->getSource();
        if (source.getType() == eVNet_AddressLocal) {
            controlLog(LogWarning, nullptr, "%d connections wait for their handshake - dropped request from LOCAL: %d",
                       int(kMostHalfOpen), int(source.getPort()));
        } else {
            controlLog(LogWarning, nullptr, "%d connections wait for their handshake - dropped request from UDP: %s",
                       int(kMostHalfOpen), source.getAddressIP(eVNet_IPWithPort));
        }
        return;
    }
    auto* connection = new VNet_Connection(this);
    if (!connection) {
        controlLog(LogError, "processPacket", "out of memory accepting new connection");
        return;
    }
    connection->setPeer(packet->getSource());
    // A datagram that is not a valid request is dropped along with the connection, before anything
    // is registered or logged.
    if (!connection->handleRequest(packet)) {
        delete connection;
        return;
    }
    logIncomingRequest(connection->getPeer());
    const uint32_t id = registerConnection(connection);
    // An id of 0 means registration failed: the connection then skips the half-open set and the
    // control node, gets no reply stream and is deleted below.
    if (id) enterHalfOpen(connection);
    // The control node is tagged with the connection's id.
    if (id) connection->registerControlNode(eVNet_RoleAuthority);
    auto* reply = id ? new VNet_BitStream(64) : nullptr;
    if (!reply) {
        // A failed reply allocation also undoes a registration that did succeed.
        if (id) unregisterConnection(connection);
        delete connection;
        return;
    }
    bool accepted = false;
    // With no application the request is answered with accepted left false.
    if (VNet_Control* application = this->application()) {
        LentStream lent(packet->getStream());
        accepted = application->onConnectionRequest(id, packet->getStream(), reply);
    }
    answerConnectionRequest(id, accepted, reply);
}

// ---------------------------------------------------------------------------
// Output

void VNet_Control_Private::processOutput()
{
    const CallScope scope(this);
    // m_toldOfClosedSockets makes this error appear once per control instead of on every step.
    if (!m_toldOfClosedSockets && socketsClosed()) {
        m_toldOfClosedSockets = true;
        controlLog(LogError, "processOutput",
                   "its sockets were closed by Vornet::Clear() or the library object's end while it existed - it "
                   "sends and receives nothing, and its connections end by time-out; destroy controls before "
                   "Vornet::Clear()");
    }
    const uint32_t now = Vornet::getTime();
    // Unsigned subtraction keeps the gap right when the clock wraps: now 5 and a last time of
    // 0xFFFFFF00 give 261, short of the 1000 needed.
    if (redistributePending && now - lastRedistribution > 1000) distributeUpstream();
    processNodes();
    if (ending()) return;
    ConnectionLookahead ahead(connectionList.first());
    for (auto* node = connectionList.first(); node;) {
        ahead.prefetch();
        VNet_Connection* connection = node->payload;
        VNet_Node_Private* own = connection->controlNodeBlock();
        // Only a control node that belongs to this control is processed here.
        if (own && own->control == this) processNode(own);
        if (ending()) return;
        connection->tick();
        if (ending()) return;
        // The next node is taken before a dead connection is unregistered and deleted, which
        // unlinks its own node.
        node = node->next;
        ahead.advance();
        if (connection->getState() == StateDead) {
            // Only a connection ended by its peer goes into the ended record, with its section and
            // link, so that processPacket can answer later datagrams from that peer.
            if (connection->endedByPeer()) {
                endedConnections.keep(connection->getPeer(), connection->currentSection(),
                                      connection->simulatedLink(), now);
            }
            unregisterConnection(connection);
            delete connection;
        }
    }
    endedConnections.expire(now);
    // Only packets whose time has come are sent; the rest wait for a later step.
    releaseInFlight(false);
}

void VNet_Control_Private::notifyConnectionEvent(int32_t event, VNet_Connection* connection, VNet_BitStream* stream)
{
    VNet_BitStream* temporary = nullptr;
    if (!stream) {
        temporary = stream = new VNet_BitStream(64);
        if (!stream) fatalError("VNet_Control::notifyConnectionEvent(): out of memory");
    }
    const uint32_t id = connection->getId();
    VNet_Control* application = this->application();
    if (application) {
        LentStream lent(stream);
        switch (event) {
        case EventClosed:
        case EventTimedOut:
        case EventReset:
            // Closing a connection that is not local sets a redistribution that processOutput runs
            // once more than 1000 ms have passed since the last.
            if (connection->getPeer().getType() != eVNet_AddressLocal) redistributePending = true;
            application->onConnectionClosed(id, static_cast<unsigned>(event), stream);
            break;
        case EventConnectTimedOut:
        case EventUnresolved:
            // Connect failures are reported only on the side that opened the connection.
            if (connection->isOpener())
                application->onConnectResult(id, event == EventConnectTimedOut ? 2 : 3, stream);
            break;
        case EventDenied:
            application->onConnectResult(id, eVNet_ConnectDenied, stream);
            break;
        case EventAccepted:
            application->onConnectResult(id, eVNet_ConnectAccepted, stream);
            break;
        case EventEstablished:
            application->onConnectionEstablished(id);
            break;
        case EventApplicationData:
            application->onApplicationData(id, stream);
            break;
        case EventWrongVersion:
            application->onConnectResult(id, eVNet_ConnectWrongVersion, stream);
            break;
        // Any other event reaches no callback, though a stream made here is still freed.
        default:
            break;
        }
    }
    // Only a stream made here is deleted; a stream passed in stays with the caller.
    delete temporary;
}

bool VNet_Control_Private::routePacket(VNet_Packet* packet)
{
    if (!packet) return false;
    // Every outgoing packet carries this control's current id as its source.
    packet->getSource().setControlID(controlId);
    switch (packet->getDestination().getType()) {
    case eVNet_AddressLocal:
        return sendThrough(localSocket, packet);
    case eVNet_AddressUDP:
        return sendThrough(udpSocket, packet);
    case eVNet_AddressBoth: {
        // Sending consumes the packet: the UDP socket gets its own copy.
        VNet_Packet* copy = packet->duplicate();
        const bool local = sendThrough(localSocket, packet);
        const bool udp = copy ? sendThrough(udpSocket, copy) : false;
        return local && udp;
    }
    default:
        delete packet;
        // A destination of any other type is deleted and reported as sent.
        return true;
    }
}

// ---------------------------------------------------------------------------
// Teardown

void VNet_Control_Private::sendFarewells()
{
    // Each listed connection sends its own farewell; the list itself is not changed here.
    for (auto* node = connectionList.first(); node; node = node->next) node->payload->sendFarewell();
}

void VNet_Control_Private::keepInFlight(VNet_Packet* packet)
{
    // Once appended the packet belongs to the list; if it cannot be appended it is deleted.
    if (!inFlight.append(packet)) delete packet;
}

// The lag is the same for every packet of a connection, not across
// connections: each kept packet is looked at.
void VNet_Control_Private::releaseInFlight(bool all)
{
    const uint32_t now = Vornet::getTime();
    for (auto* node = inFlight.first(); node;) {
        VNet_Packet* packet = node->payload;
        // The signed difference tells whether the packet's time is still ahead: a time 10 ms in
        // the future gives -10 and is kept, even across clock wrap.
        if (!all && int32_t(now - packet->getTime()) < 0) {
            node = node->next;
            continue;
        }
        // remove returns the following node, so the walk goes on from there.
        node = inFlight.remove(node);
        routePacket(packet);
    }
}

void VNet_Control_Private::teardown()
{
    // Connections go first, while the sockets they send through are still held.
    while (connectionList.first()) {
        VNet_Connection* connection = connectionList.first()->payload;
        unregisterConnection(connection);
        delete connection;
    }
    // What was sent goes before the sockets do: the control going down
    // does not call back what is on its way.
    releaseInFlight(true);
    releaseSocket(localSocket);
    // releaseSocket needs a VNet_Socket*&, so the derived pointer is copied and udpSocket is
    // cleared by hand.
    VNet_Socket* udp = udpSocket;
    releaseSocket(udp);
    udpSocket = nullptr;
    // Discovery answering is switched off before the discovery socket is let go.
    answerDiscovery(false);
    VNet_Socket* discover = discoverSocket;
    releaseSocket(discover);
    discoverSocket = nullptr;
    teardownNodes();
    delete classDict;
    classDict = nullptr;
    delete connectionTable;
    connectionTable = nullptr;
}

// ---------------------------------------------------------------------------
// The exported object

VNET_DEFINE_HOOK_ALLOCATION(VNet_Control)

VNet_Control::VNet_Control() : m_priv(new VNet_Control_Private(this))
{
    if (!m_priv) fatalError("VNet_Control(): out of memory");
}

VNet_Control::~VNet_Control()
{
    // Connections are dropped while the handle still exists; release then marks the ending, and
    // the private block is deleted once no call is running.
    VNet_disconnectAll(nullptr);
    m_priv->release();
    m_priv = nullptr;
}

void VNet_Control::Shutdown()
{
    m_priv->shutdown();
}

bool VNet_Control::VNet_initSockets(bool useUdp, unsigned short udpPort, unsigned short localPort,
                                    unsigned char controlIdSize)
{
    return m_priv->initSockets(useUdp, udpPort, localPort, controlIdSize);
}

void VNet_Control::VNet_setControlID(unsigned char id)
{
    m_priv->setControlId(id);
}

void VNet_Control::VNet_processInput(eVNet_BlockMode mode)
{
    m_priv->processInput(mode);
}

void VNet_Control::VNet_processOutput()
{
    m_priv->processOutput();
}

void VNet_Control::VNet_processReplicators(unsigned int elapsedMs)
{
    m_priv->processReplicators(elapsedMs);
}

void VNet_Control::VNet_setDebugName(const char* name)
{
    // A null name becomes empty; debugName starts every controlLog line.
    m_priv->debugName = name ? name : "";
}

VNet_ConnGroupManager& VNet_Control::VNet_getGroupManager()
{
    return m_priv->groupManager;
}

VNet_Node* VNet_Control::VNet_getNode(unsigned int networkId)
{
    VNet_Node_Private* node = m_priv->nodeByNetworkId(networkId);
    // An unknown network id gives null.
    return node ? node->handle : nullptr;
}

uint32_t VNet_Control::VNet_getCurrentTime()
{
    return Vornet::getTime();
}

VNet_BitStream* VNet_Control::VNet_createBitStream()
{
    logMessage(LogWarning, "VNet_Control::VNet_createBitStream is deprecated. Just 'new VNet_BitStream' instead.");
    return new VNet_BitStream(64);
}

void VNet_Control::VNet_deleteBitStream(VNet_BitStream* stream)
{
    logMessage(LogWarning, "VNet_Control::VNet_deleteBitStream is deprecated. Just 'delete bs' instead.");
    delete stream;
}

unsigned int VNet_Control::VNet_registerClass(const char* name, unsigned int flags)
{
    if (!name || !*name) {
        logMessage(LogError, "VNet_Control::VNet_registerClass(): no name given");
        return 0;
    }
    if (!m_priv->classDict) return 0;
    // Of the flags, only VNET_CLASSFLAG_ANNOUNCEDATA is kept; any other bit is dropped.
    return m_priv->classDict->addLocalClass(name, flags & VNET_CLASSFLAG_ANNOUNCEDATA);
}

unsigned int VNet_Control::VNet_getClassID(const char* name) const
{
    const uint32_t id = m_priv->classDict ? m_priv->classDict->findClass(name) : 0;
    // An unknown name is logged as a warning and 0 is returned.
    if (id == 0) m_priv->controlLog(LogWarning, "VNet_getClassID", "unknown class: %s ", name ? name : "");
    return id;
}

const char* VNet_Control::VNet_getClassName(unsigned int classId) const
{
    // Null when there is no class dictionary.
    return m_priv->classDict ? m_priv->classDict->getClassName(classId) : nullptr;
}
