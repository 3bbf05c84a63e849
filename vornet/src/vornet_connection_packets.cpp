// The packet layer of a connection: framing, 4-bit sequence numbers with a
// window of 8, acknowledgements, settling, the time-out resend and the
// loss and lag simulation.
#include <algorithm>

#include "vornet/vornet.h"
#include "vornet_assert.h"
#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_core.h"
#include "vornet_log.h"
#include "vornet_packet.h"
#include "vornet_socket.h"
#include "vornet_stream_reader.h"

namespace Vornet_Private {

namespace {

// Kinds whose code is 0, 1 and then this many zeros ended by a 1; seven
// zeros without a 1 mean a rate request.
constexpr int32_t kRunKinds[] = {KindConnectRequest, KindAccept,       KindDeny,       KindDisconnect,
                                 KindWrongVersion,   KindLevelRequest, KindLevelResult};
constexpr int kRunKindCount = sizeof kRunKinds / sizeof kRunKinds[0];

int wrap(int n)
{
    return n & 15;
}

// The resend time-out grows no further than this when answers come only
// to packets sent again, nor more than this many times (resendTimeout).
constexpr uint32_t kLongestPathResendMs = 4000;
constexpr uint8_t kMostResendBackoffs = 4;

// Copies from a cycle before, less than a time-out apart, that end the
// connection (noteStaleCopy).
constexpr uint8_t kStaleCopiesToEnd = 2;

}  // namespace

// ---------------------------------------------------------------------------
// Kind codes

void VNet_Connection::writeKind(VNet_BitStream* stream, int32_t kind)
{
    if (kind == KindNodeData) {
        stream->addBool(true);
        return;
    }
    stream->addBool(false);
    if (kind == KindAppData) {
        stream->addBool(false);
        return;
    }
    stream->addBool(true);
    for (int zeros = 0; zeros < kRunKindCount; ++zeros) {
        if (kRunKinds[zeros] == kind) {
            stream->addBool(true);
            return;
        }
        stream->addBool(false);
    }
}

int32_t VNet_Connection::readKind(VNet_BitStream* stream)
{
    if (stream->getBool()) return KindNodeData;
    if (!stream->getBool()) return KindAppData;
    for (int zeros = 0; zeros < kRunKindCount; ++zeros) {
        if (stream->getBool()) return kRunKinds[zeros];
    }
    return KindRateRequest;
}

// ---------------------------------------------------------------------------
// Records

HistoryRecord* VNet_Connection::takeSpareRecord()
{
    HistoryRecord* record = m_spareRecords.take();
    if (!record) fatalError("VNet_Connection: out of memory");
    return record;
}

void VNet_Connection::releaseRecord(HistoryRecord* record)
{
    destroyStream(record->keptStream);
    destroyStream(record->savedCopy);
    delete record;
}

void VNet_Connection::recycleRecord(HistoryRecord* record)
{
    destroyStream(record->keptStream);
    destroyStream(record->savedCopy);
    *record = HistoryRecord{};
    m_spareRecords.give(record);
}

// The datagram as sent, for the time-out resend: its bits only, in a
// stream of their size, from the socket's spares.
VNet_BitStream* VNet_Connection::copyForResend(VNet_BitStream& stream)
{
    VNet_BitStream* copy = m_socket ? m_socket->packets().makeStream(stream.getSizeHint()) : nullptr;
    if (!copy) return nullptr;
    copy->addBitStream(&stream);
    return copy;
}

void VNet_Connection::dropSavedCopy(HistoryRecord* record)
{
    // A connection going away may outlive its socket's slot in the control.
    if (m_socket && !m_destroying) {
        m_socket->packets().recycle(record->savedCopy);
    } else {
        destroyStream(record->savedCopy);
    }
    record->savedCopy = nullptr;
}

void VNet_Connection::dropPacket(VNet_Packet* packet)
{
    // A deferred packet still holds its spare record.
    if (HistoryRecord* record = packet->getHistory()) {
        packet->setHistory(nullptr);
        if (record != m_history[record->number]) releaseRecord(record);
    }
    delete packet;
}

bool VNet_Connection::windowFull() const
{
    // The farewell of a control that goes down cannot wait; nothing
    // follows it (sendFarewell).
    if (m_farewell) return false;
    if (inFlight() >= kWindow || spanFull()) return true;
    // The peer takes any number up to eight past the last one it took as
    // new, and we take a section that names one of our numbers sent and not
    // yet named (sectionCanBeNewest). So a number's older use can be misread
    // as the new one in two ways, each closed by a wait of the longest way a
    // datagram takes (reuseWait):
    // - A copy of our packet a cycle before (late, duplicated or resent)
    //   arriving once the peer has taken a number from the one eight before
    //   ours on. A number goes out only once every copy of the one eight
    //   before it can have arrived; so no copy of the one sixteen before
    //   comes after the peer took the one eight before.
    // - A section the peer wrote when it had last taken the number a cycle
    //   before ours, arriving once ours went out. The peer wrote no such
    //   section after it took the number fifteen before ours; its section
    //   that settled that number here was written later still. So a number
    //   goes out only once every section written before that one came.
    // A number whose packet was reported missing or sent again may have a
    // copy on its way that the first trips say little of
    // (doubtfulCopiesWait); after a late answer, copies are waited for as
    // long as that one took (lateCopiesWait).
    const int older = wrap(m_nextOut - kWindow);
    const uint32_t wait = reuseWait();
    const uint32_t now = Vornet::getTime();
    const uint32_t copiesSent = m_lastSentAt[older];
    const uint32_t copiesWait =
        std::max(m_doubtfulCopies[older] ? doubtfulCopiesWait() : wait, lateCopiesWait(copiesSent, now));
    if (copiesWait == 0) return false;
    const uint32_t sectionsWritten = m_settledAt[wrap(m_nextOut + 1)];
    return (copiesSent != 0 && now - copiesSent < copiesWait) || (sectionsWritten != 0 && now - sectionsWritten < wait);
}

uint32_t VNet_Connection::intervalMs(int16_t packetsPerSecond)
{
    return 1000u / uint32_t(std::max<int16_t>(packetsPerSecond, 1));
}

int VNet_Connection::inFlight() const
{
    return m_oldest >= 0 ? wrap(m_nextOut - m_oldest) : 0;
}

// Sixteen numbers past the one the peer's newest numbered packet names, a
// section naming our newest number could not be told from one naming the
// number a cycle before (takeAckSection).
bool VNet_Connection::spanFull() const
{
    return ackSpan() >= kSequenceCount - 1;
}

// A packet goes again no sooner than the longest trip measured lately: on a
// path slower than the time-out every packet would go twice or more before
// its answer came, and a packet sent again gives no round-trip sample, so
// that the average ping and the time-out would never learn the path. On a
// path whose trips vary, the longest sampled falls short of the longest
// the path takes, and a packet sent again just before its answer comes
// holds the number eight after it back for a whole reuse wait (windowFull):
// half the spread of the trips goes on top.
//
// Each time-out resend doubles the time-out until a packet sent once is
// answered, up to a second or the time-out itself: a report that comes
// after a packet went again gives no trip unless it can only answer the
// last sending, so on a path slower than the time-out the trips are
// learned from the packets sent once that the longer time-out lets be
// answered. On a path whose round trip is longer than a second, that
// takes a time-out past the second (answersOutlastTimeout). During an
// outage each packet not answered still goes every second, so that the
// connection moves again soon after the link is back.
uint32_t VNet_Connection::resendTimeout() const
{
    const uint32_t base = m_stats.averagePing > 100 ? 2u * m_stats.averagePing : kFirstTripGuessMs;
    const uint32_t timeout = std::max(base, longestTripBound());
    const uint32_t longest = answersOutlastTimeout() ? kLongestPathResendMs : kLongestBackedOffResendMs;
    return std::min(timeout << m_resendBackoff, std::max(timeout, longest));
}

int VNet_Connection::ackSpan() const
{
    return wrap(m_nextOut - 1 - m_peerAckLast);
}

// ---------------------------------------------------------------------------
// Building

// A numbered packet made now would wait for its number: the window is full,
// or packets queued before it wait or go first.
bool VNet_Connection::numberWaits() const
{
    return windowFull() || m_outgoing.count() > 0;
}

VNet_Packet* VNet_Connection::newPacket(int32_t kind, int32_t mode, bool numberLater)
{
    const bool blocked = mode == ModeSequenced && numberWaits();
    if (blocked && kind == KindNodeData) return nullptr;
    const bool deferred = blocked || (mode == ModeSequenced && numberLater);
    if (!m_socket) {
        log(LogError, "unable to add packet header");
        return nullptr;
    }
    const auto sizeHint = static_cast<unsigned short>(m_sendRate.bytesPerPacket);
    VNet_Packet* packet = m_socket->packets().makePacket(sizeHint);
    if (!packet) {
        log(LogError, "out of memory(np)");
        return nullptr;
    }
    packet->setDestination(m_peer);
    packet->setMode(mode);
    packet->setKind(kind);
    const uint32_t flags = kind == KindConnectRequest ? uint32_t(VNet_Socket::FlagConnectionRequest) : 0u;
    if (!m_socket->addPacketHeader(packet, m_control->controlId, m_peer.getControlID(), flags)) {
        log(LogError, "unable to add packet header");
        delete packet;
        return nullptr;
    }
    if (!m_outgoing.append(packet)) {
        log(LogError, "out of memory(np)");
        delete packet;
        return nullptr;
    }
    VNet_BitStream* stream = packet->getStream();
    if (mode == ModeRaw) {
        stream->addBool(false);
        stream->addBool(kind == KindAckOnly);
        return packet;
    }
    stream->addBool(true);
    writeKind(stream, kind);
    if (!deferred) {
        writeSequence(stream);
        HistoryRecord* record = m_history[m_current];
        record->sendTime = Vornet::getTime();
        packet->setHistory(record);
        return packet;
    }
    // Numbered when the window allows: the bits so far wait in the header
    // stream, the body goes into a stream of its own.
    auto* body = new VNet_BitStream(sizeHint);
    if (!body) fatalError("VNet_Connection: out of memory");
    packet->setHeaderStream(nullptr);
    VNet_BitStream* header = new VNet_BitStream(*stream);
    if (!header) fatalError("VNet_Connection: out of memory");
    packet->setStream(body);
    packet->setHeaderStream(header);
    HistoryRecord* spare = takeSpareRecord();
    spare->kind = 0;
    packet->setHistory(spare);
    return packet;
}

void VNet_Connection::writeSequence(VNet_BitStream* stream)
{
    stream->addInt(static_cast<uint32_t>(m_nextOut), 4);
    m_current = m_nextOut;
    m_sendWindow[m_current] = SendEntry{true, -1, false};
    writeAcks(stream);
    if (m_current == 8) {
        // How long the last packet received waited for its first section,
        // which went out just now or on its own before (see
        // acknowledgeWhileBlocked): a section on its own answers it as well.
        const int64_t hold = m_lastReceived < 0 ? 0 : int64_t(m_answeredAt) - m_receiveTimes[m_lastReceived];
        stream->addInt(uint32_t(hold < 0 ? 0 : hold > 0xFFFF ? 0xFFFF : hold), 16);
    }
    m_nextOut = static_cast<int8_t>(wrap(m_nextOut + 1));
    if (m_oldest < 0) m_oldest = 0;
    HistoryRecord* record = m_history[m_current];
    destroyStream(record->keptStream);
    record->keptStream = nullptr;
}

void writeAckSection(VNet_BitStream* stream, const AckSection& section)
{
    stream->addInt(section.first, 4);
    for (int i = 0; i < VNet_Connection::kWindow; ++i) stream->addBool((section.received >> i) & 1);
}

AckSection VNet_Connection::currentSection() const
{
    AckSection section;
    section.first = static_cast<uint8_t>(m_lastReceived < 0 ? 8 : wrap(m_lastReceived - 7));
    for (int i = 0; i < kWindow; ++i) {
        if (m_received[wrap(section.first + i)]) section.received |= static_cast<uint8_t>(1u << i);
    }
    return section;
}

void VNet_Connection::writeAcks(VNet_BitStream* stream)
{
    if (m_newestUnanswered) m_answeredAt = m_lastTickTime;
    m_newestUnanswered = m_ackOwed = false;
    writeAckSection(stream, currentSection());
    if (m_state == StateClosing) setState(StateDead);
}

// Before any packet of the peer is taken, the section reads as every number
// received: it would tell the peer nothing true, and a connection the peer
// still keeps for a former control on our address would take it for a sign
// of life, and neither time out nor make way for our request.
void VNet_Connection::queueAckOnly()
{
    if (m_lastReceived < 0) return;
    if (VNet_Packet* packet = newPacket(KindAckOnly, ModeRaw)) writeAcks(packet->getStream());
}

// How long we hold the peer's packets before a section names them is part
// of every trip the peer measures, and so of the peer's reuse wait. While
// our own numbered packets wait (window or reuse wait), none carries a
// section; were the acknowledgements to wait with them, our wait would
// lengthen the peer's trips and its wait, and with it ours. So a send
// opportunity that no numbered packet can use acknowledges on its own.
void VNet_Connection::acknowledgeWhileBlocked()
{
    if (m_state == StateConnected && m_ackOwed && windowFull()) queueAckOnly();
}

// ---------------------------------------------------------------------------
// Acknowledgements

bool VNet_Connection::readAckSection(VNet_BitStream* stream, AckSection* section) const
{
    StreamReader reader(*stream);
    section->first = static_cast<uint8_t>(reader.getInt(4));
    section->received = 0;
    for (int i = 0; i < kWindow; ++i) {
        if (reader.getBool()) section->received |= static_cast<uint8_t>(1u << i);
    }
    return reader.complete();
}

// The peer copies a lost packet unchanged when it resends it, so the
// section a datagram carries can be much older than the datagram. Numbered
// packets are taken only in the order the peer numbered them, and the peer
// writes the section when it numbers a packet, so a numbered packet never
// names an older number than the one taken before it, and no number goes
// out sixteen past the one named last (spanFull). A section is therefore
// read as naming a number from that one up to our newest: an old copy is
// read as the old number it names, never as one a cycle newer.
// Returns whether the section is one the peer can have written; sets the
// send time of the last number when that round trip can be measured.
bool VNet_Connection::sectionCanBeNewest(const AckSection& section) const
{
    return wrap(section.last() - m_peerAckLast) <= ackSpan();
}

// An acknowledgement-only packet has no number to tell a copy the network
// kept back from a new one, and by the time a late copy arrives our numbers
// may have come round, so that it names packets just sent as received. A
// copy of a section seen before cannot acknowledge anything sent after that
// earlier arrival; such a copy is dropped. A copy that could be taken
// renews the memory: while the peer repeats a section and the network
// echoes it, the copies keep coming, and the one that comes after our
// numbers come round must still be known for one. The memory lasts a few
// of the shortest trips and one of the peer's send intervals, the longest
// it goes without repeating a section it has nothing newer for. A fresh
// section that happens to read the same is dropped too until the memory
// fades, which only delays it; the delay lengthens the trips measured, so
// the memory does not follow the longest trip, or it would lengthen
// itself.
bool VNet_Connection::isLateCopy(const AckSection& section, uint32_t now)
{
    const uint32_t memory = 4 * shortestTrip() + intervalMs(m_pacingAsked);
    SeenSection* oldest = &m_seenAckOnly[0];
    for (SeenSection& seen : m_seenAckOnly) {
        const bool remembered = seen.arrival != 0 && now - seen.arrival < memory;
        if (remembered && seen.section.first == section.first && seen.section.received == section.received) {
            if (reportsSentSince(section, seen.arrival)) return true;
            seen.arrival = now;
            return false;
        }
        if (now - seen.arrival > now - oldest->arrival) oldest = &seen;
    }
    *oldest = SeenSection{section, now};
    return false;
}

// Whether the section reports received one of our outstanding numbers for
// which test holds.
template <class Test>
bool VNet_Connection::reportsOutstanding(const AckSection& section, Test test) const
{
    for (int i = 0; i < kWindow; ++i) {
        const int n = wrap(section.first + i);
        const bool received = (section.received >> i) & 1;
        if (received && m_sendWindow[n].outstanding && test(n)) return true;
    }
    return false;
}

bool VNet_Connection::reportsSentSince(const AckSection& section, uint32_t since) const
{
    return reportsOutstanding(section, [&](int n) { return int32_t(m_lastSentAt[n] - since) > 0; });
}

bool VNet_Connection::takeAckSection(const AckSection& section, bool numbered, uint32_t receiveTime,
                                     uint32_t* sendTime)
{
    *sendTime = 0;
    if (!sectionCanBeNewest(section)) return false;
    const int reach = wrap(section.last() - m_peerAckLast);
    const int span = ackSpan();
    if (numbered) m_peerAckLast = static_cast<int8_t>(section.last());
    // Numbers below the oldest unsettled one are settled already, and
    // their slots may hold packets in flight now.
    if (reach < span - inFlight()) return true;
    *sendTime = applyAcks(section, receiveTime);
    if (!numbered) noteUnanswered(receiveTime);
    return true;
}

uint32_t VNet_Connection::applyAcks(const AckSection& section, uint32_t receiveTime)
{
    const int last = section.last();
    const bool lastOutstanding = m_sendWindow[last].outstanding;
    const uint32_t sendTime = m_sendTimes[last];
    followAcknowledged(section, receiveTime);
    for (int i = 0; i < kWindow; ++i) {
        const int n = wrap(section.first + i);
        if ((section.received >> i) & 1) {
            if (m_lostAhead[n] >= 0) noteReceived(n, receiveTime);
            ackPacket(true, n, receiveTime);
        } else if (takeMissingReport(n, last)) {
            ackPacket(false, n, receiveTime);
        }
    }
    return lastOutstanding && (section.received & 0x80) ? sendTime : 0;
}

void VNet_Connection::ackPacket(bool delivered, int n, uint32_t now)
{
    if (!m_sendWindow[n].outstanding) return;
    if (n != m_oldest) {
        m_sendWindow[n].buffered = delivered ? 1 : 0;
        return;
    }
    resolvePacket(delivered, n, true, now);
    while (m_oldest >= 0 && m_oldest != m_nextOut && m_sendWindow[m_oldest].outstanding &&
           m_sendWindow[m_oldest].buffered >= 0) {
        const SendEntry entry = m_sendWindow[m_oldest];
        resolvePacket(entry.buffered == 1, m_oldest, !entry.noResend, now);
    }
}

void VNet_Connection::countLost()
{
    if (m_stats.lostThisSecond < 0xFF) ++m_stats.lostThisSecond;
}

void VNet_Connection::resolvePacket(bool delivered, int n, bool resendAllowed, uint32_t now)
{
    HistoryRecord* record = m_history[n];
    if (record->kind == 0) return;
    if (!delivered) {
        countLost();
        m_doubtfulCopies[n] = true;
    }
    dropSavedCopy(record);
    m_oldest = static_cast<int8_t>(wrap(m_oldest + 1));
    m_sendWindow[n] = SendEntry{false, -1, false};
    m_settledAt[n] = now;
    settleKind(record, delivered, resendAllowed, now);
}

void VNet_Connection::settleKind(HistoryRecord* record, bool delivered, bool resendAllowed, uint32_t now)
{
    const int32_t kind = record->kind;
    record->kind = 0;
    VNet_BitStream* kept = record->keptStream;
    record->keptStream = nullptr;
    switch (kind) {
    case KindNodeData:
        settleNodeData(record, delivered);
        break;
    case KindConnectRequest:
        // A request that is already answered needs no resend.
        if (!delivered && m_state == StateHandshake && m_isOpener) {
            destroyStream(m_pendingStream);
            m_pendingStream = kept;
            if (resendAllowed) sendRequest(true);
            return;
        }
        break;
    case KindDisconnect:
    case KindDeny:
        if (delivered) {
            if (!m_destroying) {
                const bool established = m_state >= StateConnected;
                setState(StateDead);
                if (established) notify(EventClosed, kept);
            }
            break;
        }
        if (kind == KindDisconnect && m_state == StateDisconnectSent) {
            destroyStream(m_pendingStream);
            m_pendingStream = kept;
            setState(StateDisconnectPending);
            return;
        }
        if (kind == KindDeny && m_state == StateDenySent) {
            answerRequest(false, kept);
            return;
        }
        break;
    case KindAccept:
        if (delivered) {
            if (!m_destroying && m_state == StateHandshake) {
                setState(StateConnected);
                m_control->connectionEstablished(this);
                notify(EventEstablished);
            }
            break;
        }
        if (m_state == StateHandshake) {
            answerRequest(true, kept);
            return;
        }
        break;
    case KindLevelRequest:
        settleLevelRequest(record, delivered);
        break;
    case KindLevelResult:
        if (settleLevelResult(record, delivered, kept)) return;
        break;
    case KindRateRequest:
        if (delivered) {
            peerTookRate();
        } else {
            m_rateRequestSent = false;
        }
        break;
    case KindAppData:
        if (delivered) {
            orderDelivered(record->orderOrLevel, now);
            break;
        }
        settleLostData(record->number, record->orderOrLevel, kept);
        return;
    default:
        break;
    }
    destroyStream(kept);
}

// ---------------------------------------------------------------------------
// Transmission

bool SimulatedLink::drops(float controlLoss)
{
    const float p = loss > 0.0f ? loss : controlLoss;
    if (p <= 0.0f) return false;
    // xorshift32: cheap, and the same run for the same seed.
    uint32_t& x = random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const uint32_t r = x % 1000;
    // A draw of 0 would pass the comparison at a loss of 1.0: a dead link
    // lets nothing through.
    return p >= 1.0f || (1.0f - p) * 1000.0f < static_cast<float>(r);
}

bool VNet_Connection::simulateLoss()
{
    return m_link.drops(m_control->simulatedLoss);
}

void VNet_Connection::countSent(unsigned bytes, uint32_t now)
{
    m_stats.bytesSentThisSecond += bytes;
    m_stats.totalBytesSent += bytes;
    ++m_stats.packetsSentThisSecond;
    m_stats.lastSendTime = now;
}

bool VNet_Connection::transmit(VNet_Packet* packet, HistoryRecord* resent)
{
    const uint32_t now = Vornet::getTime();
    const bool sequenced = packet->getMode() == ModeSequenced;
    HistoryRecord* record = resent ? resent : packet->getHistory();
    packet->setHistory(nullptr);
    if (sequenced && VNET_CHECK(record, "_hist") && record) {
        dropSavedCopy(record);
        record->savedCopy = copyForResend(*packet->getStream());
        record->sendTime = now;
        record->kind = packet->getKind();
        // A resent packet gives no round-trip sample: its acknowledgement
        // may answer either sending.
        m_sendTimes[record->number] = resent ? 0 : now;
        m_lastSentAt[record->number] = now;
        m_doubtfulCopies[record->number] = resent != nullptr;
        if (!resent) {
            // The number is given again: a loss kept under it stands.
            confirmLoss(record->number);
            m_firstSentAt[record->number] = now;
            m_lostAhead[record->number] = -1;
        }
    }
    const unsigned bytes = packet->getSize();
    // Held back rather than lost: the saved copy goes with a later resend,
    // or as the answer to the opener's next copy of its request, each of
    // which makes room for more.
    if (!withinAnswerBudget(bytes)) {
        delete packet;
        return true;
    }
    if (simulateLoss()) {
        delete packet;
        countSent(bytes, now);
        return true;
    }
    const uint32_t lag = m_link.lagOr(m_control->simulatedLag);
    if (lag > 0 && m_delayed.append(packet)) {
        packet->setTime(now + lag);
        countSent(bytes, now);
        return true;
    }
    if (!m_control->routePacket(packet)) {
        if (sequenced && record) {
            // Settled in order like an acknowledgement would be: only the
            // oldest packet may move the window.
            const int n = record->number;
            if (n == m_oldest) {
                resolvePacket(false, n, false, now);
            } else if (m_sendWindow[n].outstanding) {
                m_sendWindow[n].buffered = 0;
                m_sendWindow[n].noResend = true;
            }
        }
        return false;
    }
    countSent(bytes, now);
    return true;
}

bool VNet_Connection::withinAnswerBudget(unsigned bytes) const
{
    if (!isHalfOpen()) return true;
    return uint64_t(m_stats.totalBytesSent) + bytes <= uint64_t(kAnswerFactor) * m_stats.totalBytesReceived;
}

void VNet_Connection::numberDeferred(VNet_Packet* packet)
{
    VNet_BitStream* header = packet->takeHeaderStream();
    writeSequence(header);
    HistoryRecord* spare = packet->getHistory();
    recycleRecord(m_history[m_current]);
    m_history[m_current] = spare;
    spare->number = static_cast<uint8_t>(m_current);
    header->addBitStream(packet->getStream());
    packet->setStream(header);
}

void VNet_Connection::flushOutgoing()
{
    // Packets queued while flushing (the answers to a failed route) wait
    // for the next step.
    auto* last = m_outgoing.last();
    bool blocked = false;
    for (auto* node = m_outgoing.first(); node;) {
        const bool isLast = node == last;
        VNet_Packet* packet = node->payload;
        const bool sequenced = packet->getMode() == ModeSequenced;
        if (sequenced && !blocked && packet->getHeaderStream()) {
            if (windowFull()) {
                blocked = true;
            } else {
                numberDeferred(packet);
            }
        }
        if (sequenced && blocked) {
            node = isLast ? nullptr : node->next;
            continue;
        }
        node = m_outgoing.remove(node);
        transmit(packet, nullptr);
        if (isLast) break;
    }
}

// ---------------------------------------------------------------------------
// Time-out resend

void VNet_Connection::checkResend(uint32_t now)
{
    // Also while the handshake runs: a lost request or answer is sent again
    // instead of waiting for the connection time-out.
    if (m_state < StateHandshake || m_oldest < 0) return;
    if (m_oldest == m_nextOut) {
        // Nothing to resend, yet no number may go out until the peer numbers
        // a packet of its own, which may wait for our acknowledgements.
        if (spanFull() && now - m_lastAckOnly > resendTimeout()) {
            m_lastAckOnly = now;
            queueAckOnly();
        }
        return;
    }
    const uint32_t timeout = resendTimeout();
    // Once the oldest packet went again and still no answer came, the
    // packets behind it that the peer has not answered within the longer
    // time-out go again too, not the oldest alone: were they to wait for
    // it to settle, each going again a time-out after the one before, a run
    // of losses would hold the window, and whatever waits for a number
    // behind it, for as many time-outs as it has packets. The peer takes
    // each copy in order, drops it as one it has, or as one behind a later
    // number it took, which its section then reports missing. Until the
    // time-out backs off, the oldest goes alone: on a path slower than the
    // time-out guessed, the whole window would go twice.
    const int behind = m_resendBackoff > 0 ? inFlight() : 1;
    // The handshake keeps its pace: with no trip measured yet there is no
    // path to learn, and a lossy link would stretch each new attempt. A
    // connection that is ending backs off too: its disconnect may wait
    // behind a packet the peer never took, and a peer that has ended
    // answers a copy of the disconnect only.
    if (overdue(m_oldest, now, timeout) && m_state >= StateConnected && m_resendBackoff < kMostResendBackoffs)
        ++m_resendBackoff;
    resendOverdue(now, timeout, behind);
}

// Sends again the overdue packets among the count numbers from the oldest.
void VNet_Connection::resendOverdue(uint32_t now, uint32_t timeout, int count)
{
    const int oldest = m_oldest;
    bool resent = false;
    for (int i = 0; i < count; ++i) {
        const int n = wrap(oldest + i);
        if (!overdue(n, now, timeout)) continue;
        // An acknowledgement of its request would have the opener stop
        // sending it again; yet its copies are what lets a half-open
        // connection answer once more.
        if (!resent && !isHalfOpen()) queueAckOnly();
        resent = true;
        countLost();
        m_history[n]->sendTime = now;
        resendNumber(n);
    }
}

// A number whose packet the peer has neither reported received nor missing
// within the time-out.
bool VNet_Connection::overdue(int n, uint32_t now, uint32_t timeout)
{
    const HistoryRecord* record = m_history[n];
    const SendEntry& entry = m_sendWindow[n];
    return record->kind != 0 && entry.outstanding && entry.buffered < 0 && now - record->sendTime > timeout;
}

// While answering, a copy of the request tells that the opener did not
// get the answer yet, and is still there: the half-open connection lives
// on, and the answer goes again as soon as the copies have made room for
// it (withinAnswerBudget). An answer larger than three copies of the
// request needs several, and under loss more than one round of them.
void VNet_Connection::answerCopy(uint32_t now)
{
    m_stats.lastReceiveTime = now;
    if (inFlight() > 0) resendNumber(m_oldest);
}

void VNet_Connection::resendNumber(int n)
{
    HistoryRecord* record = m_history[n];
    if (!record->savedCopy) return;
    log(LogVerbose, "packet timed out - resending...");
    auto* packet = new VNet_Packet(record->savedCopy);
    if (!packet) return;
    record->savedCopy = nullptr;
    packet->setDestination(m_peer);
    packet->setMode(ModeSequenced);
    packet->setKind(record->kind);
    transmit(packet, record);
}

// ---------------------------------------------------------------------------
// Receiving

// What tells one packet of the peer from another under the same number: a
// copy, by the network or by the peer's resend, is the very datagram, with
// the same kind, section and length.
uint32_t VNet_Connection::packetDigest(int32_t kind, const AckSection& section, const VNet_BitStream& stream)
{
    return (stream.getBitCount() & 0xFFFFu) << 16 | uint32_t(section.received) << 8 | uint32_t(section.first) << 4 |
           uint32_t(kind & 15);
}

// Whether a packet under a number of the window that was taken already is
// a copy of the one taken. Another packet under that number is one from a
// cycle before, and so was the one taken, or is to be: taken for the
// other, data was delivered wrong or will be taken for delivered without
// having come, and the connection ends.
bool VNet_Connection::sameAsTaken(int s, uint32_t digest)
{
    if (m_state != StateConnected || !m_received[s] || m_receivedDigests[s] == digest) return true;
    endMixedUp();
    return false;
}

// A copy from a cycle before came later than any wait before a number is
// used again. One alone is refused and does no harm. Two within a time-out
// tell of a sudden rise of the delay, as on a radio link during a
// hand-over: their fellows, sent about the same time, are read as new
// packets or as reports on ours where their sections happen to fit, and
// which were is beyond telling. The connection ends rather than deliver
// wrong data or wait for data it took for delivered.
// Until the peer's numbers have come round past the packet's, there was no
// cycle before for it to come from: it is a packet of this cycle overtaken
// by more than the window, as when a new connection numbers its first
// burst faster than its first trips can tell. It is refused, no more.
void VNet_Connection::noteStaleCopy(int s, uint32_t now)
{
    if (m_state != StateConnected) return;
    // The packet's number was last used behind the peer's newest by the
    // distance below, and a cycle before that by sixteen more: the peer
    // numbered that many packets after it only if it passed more numbers.
    if (m_peerNumbersPassed <= wrap(m_lastReceived - s) + kSequenceCount) return;
    if (now - m_staleCopyAt > connectionTimeout()) m_staleCopies = 0;
    m_staleCopyAt = now;
    if (++m_staleCopies >= kStaleCopiesToEnd) endMixedUp();
}

void VNet_Connection::notePeerNumbersPassed(int s)
{
    // Two cycles tell all there is to tell: the count stops there.
    const int passed = m_lastReceived < 0 ? 1 : wrap(s - m_lastReceived);
    m_peerNumbersPassed = static_cast<uint8_t>(std::min(m_peerNumbersPassed + passed, 2 * kSequenceCount));
}

bool VNet_Connection::isNewNumber(int s) const
{
    if (m_state < StateResolving) return true;
    const int l = m_lastReceived;
    if (s == l) return false;
    const int distance = l < s ? s - l : s - l + 16;
    return distance <= kWindow;
}

void VNet_Connection::skipTo(int s)
{
    if (m_state < StateResolving) return;
    for (int k = wrap(m_lastReceived + 1); k != s; k = wrap(k + 1)) m_received[k] = false;
}

// Ordered data overtaken on the way by a newer packet: taken when its
// number is still in the window and missing, so that reordering alone does
// not cost a resend. Its acknowledgements are older than those taken and
// are left. It is reported received also when it carries data delivered
// already: that is how a resend usually comes, since the packets numbered
// after it in the same burst tend to overtake it, and reporting it missing
// would have it resent for ever while the ordered window stands still. A
// copy from a cycle before cannot be behind in the window: its number went
// out again only after the reuse wait (windowFull), twice over.
bool VNet_Connection::takeLateData(int s, VNet_BitStream* stream, uint32_t digest)
{
    if (m_state != StateConnected || !takeLate(s, digest)) return false;
    receiveOrderedData(stream);
    return true;
}

// A packet overtaken on the way, under a number in the window that is
// still missing, is reported received from now on.
bool VNet_Connection::takeLate(int s, uint32_t digest)
{
    if (m_lastReceived < 0) return false;
    const int behind = wrap(m_lastReceived - s);
    if (behind == 0 || behind >= kWindow || m_received[s]) return false;
    m_stats.lastReceiveTime = Vornet::getTime();
    m_received[s] = true;
    m_receivedDigests[s] = digest;
    return true;
}

bool VNet_Connection::handlePacket(VNet_Packet* packet, bool fromUnknownSource)
{
    const uint32_t now = Vornet::getTime();
    VNet_BitStream* stream = packet->getStream();
    m_stats.bytesReceivedThisSecond += packet->getSize();
    m_stats.totalBytesReceived += packet->getSize();
    ++m_stats.packetsReceivedThisSecond;

    StreamReader reader(*stream);
    const bool sequenced = reader.getBool();
    // Only a numbered request opens a connection; anything raw from a
    // stranger, such as an acknowledgement that overtook the request, is
    // laid out otherwise and not read as one.
    if (!sequenced && fromUnknownSource) return false;
    noteArrival(packet->getTime());
    if (!sequenced) {
        const bool ackOnly = reader.getBool();
        if (!reader.complete()) return false;
        if (!ackOnly) {
            m_stats.lastReceiveTime = now;
            notify(EventApplicationData, stream);
            return true;
        }
        // Only the answer ends an opener's handshake, and it carries its
        // section; a section alone may come from a connection the peer
        // still keeps for a former control on our address, and settle the
        // request, which then would never go again.
        if (awaitingAnswer()) return false;
        AckSection section;
        uint32_t sendTime = 0;
        if (!readAckSection(stream, &section) || isLateCopy(section, now) ||
            !takeAckSection(section, false, packet->getTime(), &sendTime)) {
            return false;
        }
        // Sections go on their own while the peer's numbered packets wait,
        // and may settle our newest number before a numbered packet names
        // it: the round trip is measured here then.
        if (sendTime > 0) measureRoundTrip(packet->getTime(), sendTime);
        m_stats.lastReceiveTime = now;
        return true;
    }
    const int32_t kind = readKind(stream);
    if (kind == KindConnectRequest && m_state > StateDead) {
        if (isDuplicateRequest(*stream)) {
            // Later it is a copy the network kept back.
            if (answeringRequest()) answerCopy(now);
            return false;
        }
        resetBySecondRequest();
        return false;
    }
    if (awaitingAnswer() && kind != KindAccept && kind != KindDeny && kind != KindWrongVersion) {
        log(LogVerbose, "ignored packet while still connecting");
        return false;
    }
    const int s = static_cast<int>(reader.getInt(4));
    AckSection section;
    const bool acks = readAckSection(stream, &section);
    const uint32_t hold = s == 8 ? reader.getInt(16) : 0;
    if (!acks || !reader.complete() || stream->endOfStream()) return false;
    // A packet we have already, sent again, tells that our sections did not
    // reach the peer: it waits for one as much as a new packet.
    m_ackOwed = true;
    const uint32_t digest = packetDigest(kind, section, *stream);
    if (!isNewNumber(s)) {
        // The farewell of a peer whose control went down with its window
        // full comes under a number past our window when none of the
        // packets before it came. A connection sends one disconnect, at
        // its end, so whatever its number it means the end. Overtaken, it
        // is reported received, so that our acknowledgement names it.
        if (kind == KindDisconnect && takesDisconnect()) {
            takeLate(s, digest);
            handleDisconnect(stream);
            return true;
        }
        if (!sameAsTaken(s, digest)) return false;
        return kind == KindAppData && takeLateData(s, stream, digest);
    }
    // The peer wrote this section after the one of the packet taken last,
    // which it numbered before: a section that cannot be newer is that of a
    // copy from a cycle before, whose number came round (noteStaleCopy).
    if (!sectionCanBeNewest(section)) {
        noteStaleCopy(s, now);
        return false;
    }
    m_newestUnanswered = true;
    notePeerNumbersPassed(s);
    skipTo(s);
    // Only a packet in the window proves the peer alive: replays do not.
    m_stats.lastReceiveTime = now;
    m_receiveTimes[s] = packet->getTime();
    m_lastReceived = static_cast<int8_t>(s);
    m_received[s] = true;
    m_receivedDigests[s] = digest;
    uint32_t sendTime = 0;
    takeAckSection(section, true, packet->getTime(), &sendTime);
    if (s == 8) m_peerHoldTime = static_cast<uint16_t>(hold);
    if (sendTime > 0) measureRoundTrip(packet->getTime(), sendTime);
    if (fromUnknownSource) return kind == KindConnectRequest;
    // A packet whose content was refused is reported missing.
    if (!dispatch(kind, packet)) m_received[s] = false;
    return true;
}

bool VNet_Connection::dispatch(int32_t kind, VNet_Packet* packet)
{
    VNet_BitStream* stream = packet->getStream();
    switch (kind) {
    case KindNodeData:
        if (m_state == StateConnected) return readNodes(stream, packet->getTime());
        break;
    case KindDisconnect:
        handleDisconnect(stream);
        break;
    case KindWrongVersion:
        handleWrongVersion();
        break;
    case KindAccept:
        handleAccept(stream);
        break;
    case KindDeny:
        handleDeny(stream);
        break;
    case KindLevelRequest:
        if (m_state == StateConnected) handleLevelRequest(stream);
        break;
    case KindLevelResult:
        if (m_state == StateConnected) handleLevelResult(stream);
        break;
    case KindRateRequest:
        if (m_state == StateConnected) handleRateRequest(stream);
        break;
    case KindAppData:
        if (m_state == StateConnected) receiveOrderedData(stream);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace Vornet_Private
