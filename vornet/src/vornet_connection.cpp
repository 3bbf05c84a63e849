// Connection lifecycle: handshake, states, time-outs, disconnection,
// statistics and the output step.
#include "vornet_connection.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/Random.h"
#include "vornet/vornet.h"
#include "vornet_assert.h"
#include "vornet_control_private.h"
#include "vornet_core.h"
#include "vornet_log.h"
#include "vornet_node_private.h"
#include "vornet_packet.h"
#include "vornet_socket.h"
#include "vornet_socket_udp.h"
#include "vornet_stream_reader.h"

namespace Vornet_Private {

namespace {

// Each character gives one bool of a connection request's marker.
const char* const connectionRequestMarker = "1100101";

// Values a peer sends are bounded before use: a rate of 0 packets per second
// would divide by zero, and a packet larger than a datagram cannot be sent.
constexpr int kMinPacketsPerSecond = 1;
constexpr int kMaxPacketsPerSecond = 1000;
constexpr int kMinBytesPerPacket = 1;
constexpr int kMaxBytesPerPacket = VNet_SocketUDP::kMaxPacketBytes;
// Largest packet on an in-process link: what a stream can hold, less room
// for the framing.
constexpr unsigned kMaxLocalPacketBytes = 65535 - 64;

int16_t clampRate(uint32_t value, int low, int high)
{
    if (value < static_cast<uint32_t>(low)) return static_cast<int16_t>(low);
    if (value > static_cast<uint32_t>(high)) return static_cast<int16_t>(high);
    return static_cast<int16_t>(value);
}

unsigned significantBits(uint32_t value)
{
    unsigned bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// Loss simulation: every connection draws its own run of numbers. The runs
// start from a base that differs between processes unless a test fixes it.
std::atomic<uint32_t> lossSeedBase{0};
std::atomic<bool> lossSeedFixed{false};

uint32_t nextSeed()
{
    // The entropy source is asked once per process, not once per
    // connection: opening it costs more than the rest of a connection's
    // set-up.
    if (!lossSeedFixed.load() && lossSeedBase.load() == 0) {
        uint32_t unset = 0;
        lossSeedBase.compare_exchange_strong(unset, platform::randomSeed() | 1u);
    }
    // Golden-ratio steps keep the connections' runs apart; xorshift must
    // not start from 0.
    return lossSeedBase.fetch_add(0x9E3779B9u) | 1u;
}

}  // namespace

void seedLossSimulation(uint32_t base)
{
    lossSeedFixed.store(base != 0);
    lossSeedBase.store(base);
}

void destroyStream(VNet_BitStream* stream)
{
    if (!stream) return;
    stream->setFlag(VNET_BS_LOCKED_FLAG, false);
    delete stream;
}

// ---------------------------------------------------------------------------
// Construction and destruction

VNet_Connection::VNet_Connection(VNet_Control_Private* control) : m_control(control)
{
    m_link.random = nextSeed();
    m_history.setSize(kSequenceCount);
    for (int n = 0; n < kSequenceCount; ++n) {
        m_history[n] = new HistoryRecord;
        if (!m_history[n]) fatalError("VNet_Connection(): out of memory");
        m_history[n]->number = static_cast<uint8_t>(n);
        m_received[n] = true;
        m_sendWindow[n] = SendEntry{false, -1, false};
    }
    const uint32_t now = Vornet::getTime();
    m_lastTickTime = now;
    m_stats.lastSecondStart = now;
    createControlNode();
}

VNet_Connection::~VNet_Connection()
{
    m_destroying = true;
    for (int n = 0; n < kSequenceCount; ++n) {
        if (m_history[n]->kind != 0) resolvePacket(true, n, false, 0);
    }
    // Packets the lag simulation holds went out as far as the peer can
    // tell: they still arrive, as on the wire.
    for (auto* node = m_delayed.first(); node; node = node->next) m_control->keepInFlight(node->payload);
    // Queued packets before the records: a deferred one still holds a
    // spare record.
    for (auto* node = m_outgoing.first(); node; node = node->next) dropPacket(node->payload);
    for (int n = 0; n < kSequenceCount; ++n) releaseRecord(m_history[n]);
    for (auto* node = m_dataQueue.first(); node; node = node->next) {
        destroyStream(node->payload->stream);
        delete node->payload;
    }
    for (auto* node = m_holdList.first(); node; node = node->next) {
        destroyStream(node->payload->stream);
        delete node->payload;
    }
    dropDoubtfulLosses();
    destroyStream(m_pendingStream);
    destroyStream(m_openingRequest);
    delete m_classIdMap;
    delete m_nodeIdMap;
    // Its packets and copies are back; the control lets go of its sockets
    // only after its connections.
    useSocket(nullptr);
    // Unlinked while its control node can still be told from those of the
    // other connections, which never hold this one.
    m_control->unlinkConnection(this);
    destroyControlNode();
}

void VNet_Connection::log(int level, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    const char* name = m_control ? m_control->debugName.getBuffer() : nullptr;
    logMessage(level, "[%s/%u]: %s", name ? name : "", m_id, text);
}

// Callers set the state first: calls the application makes from the
// callback find the connection as it now is, an ended one ending.
void VNet_Connection::notify(int32_t event, VNet_BitStream* stream)
{
    m_control->notifyConnectionEvent(event, this, stream);
}

void VNet_Connection::setPeer(const VNet_Address& address)
{
    m_peer = address;
    useSocket(m_control->socketForAddress(address));
}

// The socket's pool keeps spares in proportion to the connections that
// send through it.
void VNet_Connection::useSocket(VNet_Socket* socket)
{
    if (socket == m_socket) return;
    if (m_socket) m_socket->packets().removeUser();
    m_socket = socket;
    if (m_socket) m_socket->packets().addUser();
}

void VNet_Connection::setDownstreamLimit(uint16_t packetsPerSecond, uint16_t bytesPerPacket)
{
    m_ownRequestedRate.packetsPerSecond = clampRate(packetsPerSecond, kMinPacketsPerSecond, kMaxPacketsPerSecond);
    m_ownRequestedRate.bytesPerPacket = clampRate(bytesPerPacket, kMinBytesPerPacket, kMaxBytesPerPacket);
    m_rateRequestSent = false;
}

void VNet_Connection::setPeerRates(uint32_t packetsPerSecond, uint32_t bytesPerPacket)
{
    m_peerRequestedRate.packetsPerSecond = clampRate(packetsPerSecond, kMinPacketsPerSecond, kMaxPacketsPerSecond);
    m_peerRequestedRate.bytesPerPacket = clampRate(bytesPerPacket, kMinBytesPerPacket, kMaxBytesPerPacket);
}

unsigned VNet_Connection::payloadLimitBits() const
{
    const unsigned packetBytes = m_peer.getType() == eVNet_AddressLocal ? kMaxLocalPacketBytes : VNet_SocketUDP::kMaxPacketBytes;
    // Framing: datagram header with both control ids, kind, sequence number,
    // acknowledgements, hold time and order number, each with its tag in
    // the checking build; 2 bytes of stream header.
    const unsigned width = m_socket ? m_socket->getControlIDSize() : 0;
    const unsigned intTag = VNet_BitStream::getTagOverheadInt();
    const unsigned boolTag = VNet_BitStream::getTagOverheadBool();
    const unsigned bools = 4 + 9 + 8;
    const unsigned framing = bools * (1 + boolTag) + 2 * (width + intTag) + (4 + intTag) * 3 + (16 + intTag);
    return (packetBytes - 2) * 8 - framing;
}

// ---------------------------------------------------------------------------
// Opening

bool VNet_Connection::connect(VNet_BitStream* request)
{
    const char* name = m_peer.getAddressHostname();
    if (m_peer.getType() == eVNet_AddressLocal) {
        log(LogNormal, "connecting to LOCAL: %d (control id: %d)", int(m_peer.getPort()), int(m_peer.getControlID()));
    } else {
        log(LogNormal, "connecting to UDP: %s (control id: %d)", name ? name : m_peer.getAddressIP(eVNet_IPWithPort),
            int(m_peer.getControlID()));
    }
    if (request && request->getBitCount() > payloadLimitBits()) {
        log(LogError, "connection request too large for one packet: %u bits", request->getBitCount());
        return false;
    }
    bool resolving = false;
    if (m_peer.getType() == eVNet_AddressUDP && m_peer.getIP() == 0) {
        if (!name || !m_peer.resolveHostname(true, 0)) return false;
        resolving = true;
    }
    destroyStream(m_pendingStream);
    setState(StateResolving);
    m_pendingStream = request;
    m_isOpener = true;
    if (resolving) return true;
    if (!sendRequest(false)) {
        m_pendingStream = nullptr;
        setState(StateNew);
        return false;
    }
    return true;
}

bool VNet_Connection::sendRequest(bool resend)
{
    log(LogVerbose, "preparing connection request");
    if (!resend) {
        // Fresh tables for what the acceptor will announce.
        delete m_classIdMap;
        delete m_nodeIdMap;
        m_classIdMap = new IdMap;
        m_nodeIdMap = new IdMap;
        if (!m_classIdMap || !m_nodeIdMap) return false;
        m_classIdMap->set(m_control->controlClassId, m_control->controlClassId);
    }
    VNet_Packet* packet = newPacket(KindConnectRequest, ModeSequenced);
    if (!packet) return false;
    VNet_BitStream* stream = packet->getStream();
    for (const char* marker = connectionRequestMarker; *marker; ++marker) stream->addBool(*marker == '1');
    stream->addInt(kProtocolVersion, 16);
    stream->addBool(true);
    stream->addInt(static_cast<uint16_t>(m_ownRequestedRate.packetsPerSecond), 16);
    stream->addInt(static_cast<uint16_t>(m_ownRequestedRate.bytesPerPacket), 16);
    m_pacingAsked = m_ownRequestedRate.packetsPerSecond;
    m_classIdWidth = static_cast<uint8_t>(
        significantBits(m_control->classDict ? m_control->classDict->getClassCount() : 0));
    stream->addInt(m_classIdWidth, 5);
    const unsigned width = m_socket->getControlIDSize();
    if (width > 0) stream->addInt(m_control->controlId, static_cast<unsigned char>(width));
    if (m_pendingStream && !stream->addBitStream(m_pendingStream)) log(LogError, "unable to attach request");
    m_rateRequestSent = true;
    if (m_state == StateResolving) m_stats.lastReceiveTime = Vornet::getTime();
    setState(StateHandshake);
    HistoryRecord* record = packet->getHistory();
    if (VNET_CHECK(record, "hist")) {
        destroyStream(record->keptStream);
        record->keptStream = m_pendingStream;
        m_pendingStream = nullptr;
    }
    log(LogVerbose, "connection request queued for sending");
    if (!resend) registerControlNode(eVNet_RoleProxy);
    return true;
}

// ---------------------------------------------------------------------------
// Accepting

bool VNet_Connection::handleRequest(VNet_Packet* packet)
{
    if (!handlePacket(packet, true)) return false;
    m_peer = packet->getSource();
    VNet_BitStream& stream = *packet->getStream();
    StreamReader reader(stream);
    for (const char* marker = connectionRequestMarker; *marker; ++marker) {
        if (reader.getBool() != (*marker == '1')) return false;
    }
    const uint32_t version = reader.getInt(16);
    const bool versionFlag = reader.getBool();
    if (!reader.complete()) return false;
    if (version != kProtocolVersion || !versionFlag) {
        sendWrongVersion();
        return false;
    }
    return parseRequestBody(stream) && (setState(StateRequestReceived), true);
}

bool VNet_Connection::parseRequestBody(VNet_BitStream& stream)
{
    StreamReader reader(stream);
    const uint32_t packetsPerSecond = reader.getInt(16);
    const uint32_t bytesPerPacket = reader.getInt(16);
    const uint32_t classIdWidth = reader.getInt(5);
    const unsigned width = m_socket ? m_socket->getControlIDSize() : 0;
    const uint32_t peerControlId = reader.getInt(width);
    if (!reader.complete()) return false;
    setPeerRates(packetsPerSecond, bytesPerPacket);
    m_sendRate = m_peerRequestedRate;
    m_classIdWidth = static_cast<uint8_t>(classIdWidth);
    m_peer.setControlID(static_cast<uint8_t>(peerControlId));
    m_control->redistributePending = true;
    m_bytesPerSecond = static_cast<uint16_t>(m_sendRate.packetsPerSecond * m_sendRate.bytesPerPacket);
    m_isOpener = false;
    delete m_classIdMap;
    delete m_nodeIdMap;
    m_classIdMap = m_nodeIdMap = nullptr;
    // Kept whole for the connection's life: the opener resends this very
    // datagram until answered, and the network may still hand over a copy
    // once the connection stands.
    destroyStream(m_openingRequest);
    m_openingRequest = new VNet_BitStream(stream);
    return true;
}

void VNet_Connection::sendWrongVersion()
{
    // Sent before the control discards the connection, so that the opener
    // learns why.
    if (newPacket(KindWrongVersion, ModeSequenced)) flushOutgoing();
}

void VNet_Connection::answerRequest(bool accepted, VNet_BitStream* reply)
{
    if (reply && reply->getBitCount() > payloadLimitBits()) {
        log(LogError, "reply too large for one packet: %u bits - not sent", reply->getBitCount());
        reply->Clear();
    }
    setState(accepted ? StateHandshake : StateDenySent);
    VNet_Packet* packet = newPacket(accepted ? KindAccept : KindDeny, ModeSequenced);
    if (!packet) {
        destroyStream(reply);
        return;
    }
    if (reply) packet->getStream()->addBitStream(reply);
    HistoryRecord* record = packet->getHistory();
    destroyStream(record->keptStream);
    record->keptStream = reply;
}

bool VNet_Connection::isHalfOpen() const
{
    return !m_isOpener && (m_state == StateNew || m_state == StateRequestReceived || m_state == StateHandshake ||
                           m_state == StateDenySent);
}

// A request that reads bit for bit as the one that opened the connection is
// either a copy of that datagram (the opener's resend, or one the network
// held back) or the first request of a peer that started anew on the same
// address, say a client with a fixed port, or behind a NAT that kept its
// mapping. Only a copy is dropped; the restarted peer resets the connection.
bool VNet_Connection::isDuplicateRequest(const VNet_BitStream& stream)
{
    if (!m_openingRequest || !m_openingRequest->isEqual(stream)) return false;
    return answeringRequest() || !peerStartedAnew(Vornet::getTime());
}

// Once the connection stands, its peer never sends the request again: a
// copy can only come from the network. A copy held back arrives among the
// peer's other packets, or in one burst with the packets held with it. A
// restarted peer sends nothing but its request, again at every resend of
// its handshake, and copies of the request prove nothing alive here. So the
// peer counts as started anew only when it has been silent but for such
// copies for a good part of the time-out, longer than any pause of a live
// peer, and the copies kept coming during the silence, more than one and
// apart. Otherwise the copy is dropped; were the peer gone for good, the
// connection would time out as ever.
bool VNet_Connection::peerStartedAnew(uint32_t now)
{
    const uint32_t lastAlive = m_stats.lastReceiveTime;
    if (int32_t(m_requestDuringSilenceAt - lastAlive) <= 0) {
        m_requestDuringSilenceAt = now;
        return false;
    }
    return now - lastAlive >= restartSilence() && now - m_requestDuringSilenceAt >= kRequestRepeatMs;
}

// A live peer is heard at its send rate, never below a packet a second, and
// while its window waits, at each resend of its oldest packet; the silence
// asked for is well beyond both, and a quarter of the time-out.
uint32_t VNet_Connection::restartSilence() const
{
    return std::max({connectionTimeout() / 4, 2 * resendTimeout(), kLeastRestartSilenceMs});
}

bool VNet_Connection::answeringRequest() const
{
    return m_state == StateRequestReceived || m_state == StateHandshake || m_state == StateDenySent;
}

bool VNet_Connection::awaitingAnswer() const
{
    return m_isOpener && (m_state == StateResolving || m_state == StateHandshake);
}

void VNet_Connection::resetBySecondRequest()
{
    // A connection whose end the application has heard of already (the
    // peer's disconnect or deny, told as the state became Closing) is
    // not told of it twice.
    const bool established =
        m_state == StateRequestReceived || (m_state >= StateConnected && m_state != StateClosing);
    // The application waits for the outcome of its connect.
    const bool connecting = awaitingAnswer();
    log(LogNormal, "received new connection request from same source - resetting connection");
    setState(StateDead);
    if (established) {
        notify(EventReset);
    } else if (connecting) {
        notify(EventConnectTimedOut);
    }
}

// ---------------------------------------------------------------------------
// Handshake replies and disconnects

void VNet_Connection::handleAccept(VNet_BitStream* stream)
{
    if (m_state != StateHandshake || !m_isOpener) {
        log(LogWarning, "received invalid accept packet - ignored");
        return;
    }
    setState(StateConnected);
    log(LogNormal, "peer accepted connection request");
    notify(EventAccepted, stream);
}

void VNet_Connection::handleDeny(VNet_BitStream* stream)
{
    if (m_state != StateHandshake || !m_isOpener) {
        log(LogWarning, "received invalid deny packet - ignored");
        return;
    }
    log(LogNormal, "peer denied connection request");
    setState(StateClosing);
    notify(EventDenied, stream);
}

void VNet_Connection::handleWrongVersion()
{
    if (m_state != StateHandshake || !m_isOpener) {
        log(LogWarning, "received invalid 'wrong version' packet - ignored");
        return;
    }
    log(LogNormal, "peer reported wrong version");
    setState(StateDead);
    notify(EventWrongVersion);
}

// The peer's end is ours too when our own disconnect is still on its way:
// each side ends on the first disconnect it takes, so neither waits for an
// acknowledgement from a peer that may be gone already.
bool VNet_Connection::takesDisconnect() const
{
    return m_state == StateConnected || m_state == StateDisconnectPending || m_state == StateDisconnectSent;
}

void VNet_Connection::handleDisconnect(VNet_BitStream* stream)
{
    if (!takesDisconnect()) {
        log(LogWarning, "received invalid disconnect packet - ignored");
        return;
    }
    log(LogNormal, "peer announced disconnect");
    setState(StateClosing);
    m_tookDisconnect = true;
    acknowledgeEnd();
    notify(EventClosed, stream);
}

// The peer waits for the acknowledgement of its end. A numbered packet may
// have to wait for our window, and an application that quits destroys its
// control right after it hears of the end: the section goes on its own, at
// once, before the application is told.
void VNet_Connection::acknowledgeEnd()
{
    queueAckOnly();
    flushOutgoing();
}

bool VNet_Connection::disconnect(VNet_BitStream* reason, bool announce)
{
    if (isEnding()) {
        destroyStream(reason);
        return false;
    }
    log(LogNormal, "disconnect requested by application");
    // Nothing went to a peer whose name is still being looked up: there is
    // nobody to tell, and no receive time would ever end the wait.
    if (!announce || m_state == StateResolving) {
        setState(StateDead);
        destroyStream(reason);
        return true;
    }
    if (reason && reason->getBitCount() > payloadLimitBits()) {
        log(LogError, "disconnect reason too large for one packet: %u bits - not sent", reason->getBitCount());
        destroyStream(reason);
        reason = nullptr;
    }
    if ((m_dataQueue.count() > 0 || m_ordersInFlight != 0) && queueDisconnect(reason)) return true;
    destroyStream(m_pendingStream);
    setState(StateDisconnectPending);
    m_pendingStream = reason;
    return true;
}

bool VNet_Connection::isEnding() const
{
    return endingState() || disconnectQueued();
}

bool VNet_Connection::endingState() const
{
    switch (m_state) {
    case StateDead:
    case StateDenySent:
    case StateDisconnectPending:
    case StateDisconnectSent:
    case StateClosing:
        return true;
    default:
        return false;
    }
}

// The peer hears of the end only after the data sent before it: the
// disconnect waits behind that data in the queue, and goes once all of it
// is delivered (sendQueuedData). Sent at once, it could overtake the data,
// and the peer would take the end first and the data no more. Without
// memory for the item, the disconnect goes at once as it used to.
bool VNet_Connection::queueDisconnect(VNet_BitStream* reason)
{
    DataItem* item = m_spareItems.take();
    if (!item || !m_dataQueue.append(item)) {
        recycleDataItem(item);
        return false;
    }
    item->stream = reason;
    item->mode = DataItem::kDisconnect;
    return true;
}

// Nothing is queued after the disconnect, and resent data goes before it:
// it stays the last item.
bool VNet_Connection::disconnectQueued() const
{
    const auto* last = m_dataQueue.last();
    return last && last->payload->mode == DataItem::kDisconnect;
}

void VNet_Connection::takeQueuedDisconnect()
{
    auto* last = m_dataQueue.last();
    DataItem* item = last->payload;
    m_dataQueue.remove(last);
    destroyStream(m_pendingStream);
    m_pendingStream = item->stream;
    item->stream = nullptr;
    recycleDataItem(item);
    setState(StateDisconnectPending);
}

bool VNet_Connection::sendDisconnectPacket()
{
    VNet_Packet* packet = newPacket(KindDisconnect, ModeSequenced);
    if (!packet) return false;
    if (m_pendingStream) packet->getStream()->addBitStream(m_pendingStream);
    HistoryRecord* record = packet->getHistory();
    destroyStream(record->keptStream);
    record->keptStream = m_pendingStream;
    m_pendingStream = nullptr;
    setState(StateDisconnectSent);
    return true;
}

// Nothing follows the farewell, so it waits for nothing: not for the data
// queued before it, not for the window. What the window holds back never
// went out, and is dropped; what the lag simulation holds went out, and
// goes first. The farewell takes the number after the last that went out,
// which the peer takes as new unless it has had none of the packets in
// flight; then it takes the disconnect all the same (handlePacket).
void VNet_Connection::sendFarewell()
{
    if (!m_socket) return;
    if (!endingState() && disconnectQueued()) takeQueuedDisconnect();
    if (m_state == StateClosing) {
        m_farewell = true;
        acknowledgeEnd();
        return;
    }
    if (m_state != StateDisconnectPending) return;
    m_farewell = true;
    dropUnnumbered();
    releaseDelayed(Vornet::getTime(), true);
    if (sendDisconnectPacket()) flushOutgoing();
}

void VNet_Connection::dropUnnumbered()
{
    for (auto* node = m_outgoing.first(); node;) {
        VNet_Packet* packet = node->payload;
        if (!packet->getHeaderStream()) {
            node = node->next;
            continue;
        }
        node = m_outgoing.remove(node);
        dropPacket(packet);
    }
}

// ---------------------------------------------------------------------------
// Output step

void VNet_Connection::checkResolution(uint32_t, bool* alive)
{
    const eVNet_HostnameResult result = m_peer.checkHostname();
    if (result == eVNet_HostnameFailed) {
        setState(StateDead);
        *alive = false;
        notify(EventUnresolved);
        return;
    }
    if (result != eVNet_HostnameResolved) return;
    m_control->rehashConnection(this);
    if (!sendRequest(false)) {
        // Without a request the connection would wait for ever.
        setState(StateDead);
        *alive = false;
        notify(EventConnectTimedOut);
    }
}

// A half-open connection waits less: an honest opener sends its request
// again and again until answered, and answers at once, while a flood of
// requests fills the connections waiting for their handshake (see
// VNet_Control_Private::acceptNewConnection) until they time out.
bool VNet_Connection::checkTimeout(uint32_t now)
{
    const uint32_t timeout = isHalfOpen() ? std::min(connectionTimeout(), kHalfOpenTimeoutMs) : connectionTimeout();
    if (m_stats.lastReceiveTime == 0 || now - m_stats.lastReceiveTime <= timeout) return false;
    int32_t event = -1;
    switch (m_state) {
    case StateRequestReceived:
    case StateConnected:
    case StateDisconnectPending:
    case StateDisconnectSent:
    case StateClosing:
        event = EventTimedOut;
        break;
    case StateResolving:
    case StateHandshake:
        event = EventConnectTimedOut;
        break;
    default:
        break;
    }
    log(LogWarning, "connection timeout");
    setState(StateDead);
    if (event >= 0) notify(event);
    return true;
}

// Packets that keep arriving keep a connection from timing out; yet if its
// ordered data stands still all the while in either direction (ours never
// acknowledged, or the peer's held for a message that never comes or
// refused again and again), the application would wait for ever on a
// connection that looks well. Each direction is watched on its own, so
// that data moving one way does not hide data standing still the other
// way. Such a connection times out too, after as long, with a line that
// says which way stood still and for how long in all.
bool VNet_Connection::checkStalledData(uint32_t now)
{
    noteSilence();
    const bool connected = m_state == StateConnected;
    if (!connected || m_ordersInFlight == 0) m_outgoingStall.moved(now);
    if (!connected || !incomingDataWaits(now)) m_incomingStall.moved(now);
    if (!connected) return false;
    if (stoodStillWhileHeard(m_outgoingStall, now)) {
        endStalled("outgoing", now - m_outgoingStall.movedAt());
    } else if (stoodStillWhileHeard(m_incomingStall, now)) {
        endStalled("incoming", now - m_incomingStall.movedAt());
    } else {
        return false;
    }
    return true;
}

// A peer heard again after a pause longer than a live one leaves
// (silenceAllowance) was cut off, or the link was down: nothing could move
// then, so the pause beyond the allowance is taken off the time the data
// stood still. Looked at once a step, a burst after the pause counts from
// the step it came in.
void VNet_Connection::noteSilence()
{
    const uint32_t heardAt = m_stats.lastReceiveTime;
    if (heardAt == m_stallHeardAt) return;
    const uint32_t silentFrom = m_stallHeardAt + silenceAllowance();
    if (m_stallHeardAt != 0 && static_cast<int32_t>(heardAt - silentFrom) > 0) {
        m_outgoingStall.silence(silentFrom, heardAt);
        m_incomingStall.silence(silentFrom, heardAt);
    }
    m_stallHeardAt = heardAt;
}

// A live peer is heard at its send rate, never below a packet a second,
// and while its window waits, at each resend of its oldest packet; under
// loss a few of those go missing in a row. A pause longer than twice the
// longer of the two, and two seconds at least, is no live peer's: a peer
// that keeps sending while the data stands still is heard more often than
// that, so its stall still ends a time-out after the data last moved.
uint32_t VNet_Connection::silenceAllowance() const
{
    return std::max(2 * resendTimeout(), kLeastRestartSilenceMs);
}

// Ordered data stood still while the peer was heard once it stood still
// for longer than a time-out, the peer's silences not counted
// (noteSilence). Under loss its last progress may be much older than the
// last packet: a peer that falls silent meanwhile times out as silent
// (checkTimeout), and the line says so. A peer heard only now and then
// pauses again and again: what one stall leaves out is bounded by what one
// outage that the time-out lets pass leaves out, so such a stall ends
// within twice the time-out after the data last moved.
bool VNet_Connection::stoodStillWhileHeard(const StallWatch& watch, uint32_t now) const
{
    const uint32_t timeout = connectionTimeout();
    const uint32_t allowance = silenceAllowance();
    const uint32_t uncountedLimit = timeout > allowance ? timeout - allowance : 0;
    return watch.stillFor(now, m_stats.lastReceiveTime, uncountedLimit) > timeout;
}

// The peer's ordered data waits here when some is held for its turn, or
// when more than a window of it was refused lately: the sides no longer
// agree on what is due.
bool VNet_Connection::incomingDataWaits(uint32_t now) const
{
    const bool refusedLately = m_refusedOrdered > kSequenceCount / 2 && now - m_refusedOrderedAt <= connectionTimeout();
    return m_holdList.count() > 0 || refusedLately;
}

void VNet_Connection::endStalled(const char* direction, uint32_t stalledMs)
{
    log(LogWarning, "%s ordered data made no progress for %u ms - connection timeout", direction, stalledMs);
    endTimedOut();
}

void VNet_Connection::endMixedUp()
{
    log(LogWarning, "a packet came after its sequence number came round - connection timeout");
    endTimedOut();
}

// Ends the connection as timed out. The peer is told as of any other end,
// with a disconnect sent once, at once; when none can go (the window is
// full), it times out on its own.
void VNet_Connection::endTimedOut()
{
    setState(StateDisconnectPending);
    destroyStream(m_pendingStream);
    m_pendingStream = nullptr;
    notify(EventTimedOut);
    sendFarewell();
    setState(StateDead);
}

bool VNet_Connection::hasSendOpportunity(uint32_t now)
{
    const auto interval = static_cast<uint16_t>(intervalMs(m_sendRate.packetsPerSecond));
    m_sendCredit = static_cast<uint16_t>(m_sendCredit + static_cast<uint16_t>(now - m_lastTickTime));
    m_lastTickTime = now;
    if (m_sendCredit > 3 * interval) m_sendCredit = interval;
    if (m_state < StateConnected) return false;
    if (m_sendCredit < interval && m_peer.getType() != eVNet_AddressLocal) return false;
    m_sendCredit = static_cast<uint16_t>(m_sendCredit - interval);
    return true;
}

void VNet_Connection::useSendOpportunity()
{
    switch (m_state) {
    case StateConnected:
        if (!m_rateRequestSent) {
            sendRateRequest();
        } else {
            shareSendOpportunity();
        }
        break;
    case StateDisconnectPending:
        sendDisconnectPacket();
        break;
    case StateDisconnectSent:
    case StateClosing:
        sendNodeData();
        break;
    default:
        break;
    }
}

// Queued data takes a whole opportunity, so data given as fast as the pace
// or faster would shut the node section out for as long as it comes: the
// class table and the sync on the control node, and with them every level
// change, and every node's values and events. So once the data had an
// opportunity, the node section has the next if a node has anything to
// send; the data queued meanwhile all goes at the one after. A node-data
// packet is made only when it can take a number at once, while the data's
// packets wait for theirs in the queue: so where the numbers hold the data
// back, as in the first seconds of a slow path, the node section keeps its
// turn until a number is free for it.
void VNet_Connection::shareSendOpportunity()
{
    takeSharedOpportunity();
    // The lists were collected for this opportunity's packet alone.
    m_collected = Collected{};
}

void VNet_Connection::takeSharedOpportunity()
{
    const bool dataWaits = m_dataQueue.count() > 0;
    if (dataWaits && m_nodesTurn && nodesWaiting()) {
        if (numberWaits()) return;
        m_nodesTurn = false;
        sendNodeData();
        return;
    }
    m_nodesTurn = dataWaits && sendQueuedData();
    if (!m_nodesTurn) sendNodeData();
}

void VNet_Connection::rollStatistics(uint32_t now)
{
    if (now - m_stats.lastSecondStart < 1000) return;
    m_stats.lastSecondStart = now;
    m_stats.bytesSentLastSecond = m_stats.bytesSentThisSecond;
    m_stats.bytesReceivedLastSecond = m_stats.bytesReceivedThisSecond;
    m_stats.packetsSentLastSecond = m_stats.packetsSentThisSecond;
    m_stats.packetsReceivedLastSecond = m_stats.packetsReceivedThisSecond;
    m_stats.lostLastSecond = m_stats.lostThisSecond;
    m_stats.bytesSentThisSecond = m_stats.bytesReceivedThisSecond = 0;
    m_stats.packetsSentThisSecond = m_stats.packetsReceivedThisSecond = 0;
    m_stats.lostThisSecond = 0;
    if (m_stats.packetsSentLastSecond == 0) {
        m_stats.lossPercent = 100;
        return;
    }
    const uint32_t percent = m_stats.lostLastSecond * 100u / m_stats.packetsSentLastSecond;
    m_stats.lossPercent = static_cast<uint8_t>(percent > 100 ? 100 : percent);
}

void VNet_Connection::releaseDelayed(uint32_t now, bool all)
{
    const bool overtaking = m_control->simulatedOvertaking;
    for (auto* node = m_delayed.first(); node;) {
        VNet_Packet* packet = node->payload;
        if (!all && static_cast<int32_t>(now - packet->getTime()) < 0) {
            if (!overtaking) return;
            node = node->next;
            continue;
        }
        node = m_delayed.remove(node);
        m_control->routePacket(packet);
    }
}

bool VNet_Connection::tick()
{
    const uint32_t now = Vornet::getTime();
    if (m_state == StateResolving) {
        bool alive = true;
        checkResolution(now, &alive);
        if (!alive) return false;
    }
    if (checkTimeout(now) || checkStalledData(now)) return false;
    settleOverdueLosses(now);
    checkResend(now);
    // The start is a chain of exchanges on the control node (the class
    // table, its answer, the sync): what the input of this step asks goes
    // with this step's packet rather than a send interval later.
    handleControlNodeEvents();
    if (hasSendOpportunity(now)) {
        useSendOpportunity();
        acknowledgeWhileBlocked();
    }
    rollStatistics(now);
    flushOutgoing();
    releaseDelayed(now);
    return true;
}

}  // namespace Vornet_Private
