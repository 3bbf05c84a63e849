// Round trips of a connection: the ping statistics, and the longest recent
// trip that the reuse of sequence numbers waits for (windowFull).
//
// A packet of ours that the peer reports received gives a trip, from its
// sending to the arrival of the report: longer than the way of the copy
// that reached the peer and longer than the way of the report, so each
// trip bounds a one-way journey in either direction. The peer's hold
// before it answers is in it too; that hold stays short because a side
// whose own numbered packets wait still acknowledges at every send
// opportunity (acknowledgeWhileBlocked).
//
// A trip is taken only where the report can answer nothing but the last
// sending of its packet, and where no silence of the link lies between
// (answeredSending): a packet sent again during an outage and answered
// once the link is back, or one whose reports were all lost in it, would
// read as a trip as long as the outage, and the resend time-out and the
// reuse wait, which follow the longest trip, would slow the connection
// to the outage's pace long after it ended.
#include <algorithm>

#include "vornet/vornet.h"
#include "vornet_connection.h"

namespace Vornet_Private {

namespace {

// How long the longest round trip is remembered: it is the longest of this
// span and the one before.
constexpr uint32_t kTripSpanMs = 1000;

// A trip no longer counts as none: within it lie the clock's grain and the
// time a busy machine keeps either side from its next step rather than the
// way of a datagram, and a wait of a few milliseconds on each cycle of
// numbers would halve a fast connection. The price: on a path whose every
// trip is this short, a copy held back longer than its answer took is not
// waited for.
constexpr uint32_t kShortTripMs = 10;

// The sections that must have given trips before the longest of them is
// taken for the path (reuseWait). On a path where half the datagrams pass
// at once and the rest wait up to a hundred milliseconds, a few trips can
// all read near nothing, and sixteen can all fall short of the slowest
// copy; thirty-two such sections are as good as never all short.
constexpr uint8_t kSectionsToTrust = 32;

// Nothing from the peer for this long, at the least, is an outage of the
// link (noteArrival).
constexpr uint32_t kSilenceMs = 1000;

// How long a late answer holds numbers back at the most, should no trip
// show the path as it is since (noteLateAnswer).
constexpr uint32_t kLateTripMemoryMs = 10000;

// Packets answered in a row only once sent again, none sent once, before
// their answers bound the copies on their way (noteResentAnswered). On a
// path that loses packets, one sent once is answered among the next few,
// and a packet lost once and answered as it went again bounds nothing but
// the time-out it waited.
constexpr uint8_t kResentAnswersToBound = VNet_Connection::kWindow / 2;

int64_t clampTrip(int64_t milliseconds)
{
    return milliseconds < 0 ? 0 : milliseconds > 0xFFFF ? 0xFFFF : milliseconds;
}

// A trip as the reuse wait counts it.
uint32_t countedTrip(int64_t milliseconds)
{
    const uint32_t trip = uint32_t(clampTrip(milliseconds));
    return trip <= kShortTripMs ? 0 : trip;
}

}  // namespace

void VNet_Connection::measureRoundTrip(uint32_t receiveTime, uint32_t sendTime)
{
    // A trip across a silence of the link measures the silence.
    if (int32_t(sendTime - m_linkBackAt) < 0) return;
    const int64_t sample = clampTrip(int64_t(receiveTime) - m_peerHoldTime - sendTime);
    m_stats.lastPing = static_cast<uint16_t>(sample);
    m_stats.averagePing = static_cast<uint16_t>(double(sample) * double(0.02f) + double(m_stats.averagePing) * double(0.98f));
}

// The first report of a number only: a later one says nothing new and
// would count the time the report was on its way again. Packets sent once
// are taken first, so that the shortest trip a number sent again is judged
// by includes those of the same section (answeredSending).
void VNet_Connection::followAcknowledged(const AckSection& section, uint32_t receiveTime)
{
    // Bit i: number first + i, reported received here for the first time.
    uint8_t sentOnce = 0;
    uint8_t sentAgain = 0;
    for (int i = 0; i < kWindow; ++i) {
        const int n = (section.first + i) & (kSequenceCount - 1);
        const SendEntry& entry = m_sendWindow[n];
        if (!((section.received >> i) & 1) || !entry.outstanding || entry.buffered >= 0 || m_firstSentAt[n] == 0) {
            continue;
        }
        (m_sendTimes[n] == 0 ? sentAgain : sentOnce) |= static_cast<uint8_t>(1u << i);
    }
    if ((sentOnce | sentAgain) == 0) return;
    const uint8_t inTurn[2] = {sentOnce, sentAgain};
    bool measured = false;
    for (int turn = 0; turn < 2; ++turn) {
        const bool resent = turn == 1;
        for (int i = 0; i < kWindow; ++i) {
            if (!((inTurn[turn] >> i) & 1)) continue;
            const int n = (section.first + i) & (kSequenceCount - 1);
            const uint32_t sentAt = answeredSending(n, receiveTime);
            const bool sentSinceSilence = int32_t(m_firstSentAt[n] - m_linkBackAt) >= 0;
            if (resent && answeredLate(n) && sentSinceSilence && m_history[n]->kind != KindConnectRequest) {
                noteLateAnswer(receiveTime, m_firstSentAt[n], int64_t(receiveTime) - m_firstSentAt[n]);
            }
            if (resent) {
                noteResentAnswered(n, receiveTime);
            } else {
                noteSentOnceAnswered(m_lastSentAt[n]);
            }
            if (sentAt == 0) continue;
            followTrip(receiveTime, countedTrip(int64_t(receiveTime) - sentAt), resent);
            measured = true;
        }
    }
    if (measured && m_sectionsMeasured < kSectionsToTrust) ++m_sectionsMeasured;
}

// The sending of packet n that a report arriving at receiveTime answers; 0
// when it may answer an earlier one, or when the link fell silent after
// the sending. A report that comes sooner after the last sending than the
// shortest trip may answer an earlier one, held up beyond the resend
// time-out or taken in time with its reports lost; a later one cannot
// answer an earlier sending, which went at least the resend time-out, and
// so the longest trip, before the last.
uint32_t VNet_Connection::answeredSending(int n, uint32_t receiveTime) const
{
    const uint32_t sentAt = m_lastSentAt[n];
    if (int32_t(sentAt - m_linkBackAt) < 0) return 0;
    const bool resent = m_sendTimes[n] == 0;
    return resent && int32_t(receiveTime - sentAt) < int32_t(shortestTrip()) ? 0 : sentAt;
}

// Whether the answer to packet n, sent again, comes from a copy of ours that
// was on its way for longer than the path's trips: the peer had not taken
// the packet when it wrote a section that came more than the longest trip
// after the last sending, by when any copy would have been taken on the
// path as measured. The time of the answer alone says nothing of the kind.
// One that comes sooner after the last sending than the shortest trip may
// answer an earlier sending that came in time and whose reports were lost,
// and the shortest trip is itself stretched by lost reports and the peer's
// hold: on a lossy path of fixed delay, the answer to the one sending that
// got through of a packet lost on each before read as a late copy, and
// every number waited that long before its reuse, for seconds. Until a
// packet sent once is answered, the trips say nothing sure of the path:
// before any trip the longest is a guess, and on a path whose trip is
// longer than the resend time-out every packet goes again before its
// answer comes, which then reads as the trip of the last sending, shorter
// than the path's; on a path of a second each way, the next section on
// its own read as a late one on every run.
bool VNet_Connection::answeredLate(int n) const
{
    const uint32_t unanswered = m_unansweredAt[n];
    return m_tripOfSentOnce && unanswered != 0 &&
           int32_t(unanswered - m_lastSentAt[n]) > int32_t(std::max(longestTripBound(), kShortTripMs));
}

// The packets still waiting for a report when an acknowledgement-only
// section came, which it did not report received (answeredLate). Only such
// a section tells what the peer had taken when the datagram left: the peer
// copies a lost numbered packet unchanged when it sends it again, section
// and all, and it sends those copies ahead of the section on its own that
// goes with them (resendOverdue).
void VNet_Connection::noteUnanswered(uint32_t receiveTime)
{
    if (m_oldest < 0) return;
    for (int n = m_oldest; n != m_nextOut; n = (n + 1) & (kSequenceCount - 1)) {
        const SendEntry& entry = m_sendWindow[n];
        if (entry.outstanding && entry.buffered < 0) m_unansweredAt[n] = receiveTime;
    }
}

// Packets come at the pace the peer was asked for, or their reports at
// least at every send opportunity; when none came for much longer than a
// trip and a few of the peer's send intervals, the link was down.
void VNet_Connection::noteArrival(uint32_t now)
{
    const uint32_t gap = now - m_lastArrivalAt;
    const bool silent = m_lastArrivalAt != 0 && gap > kSilenceMs;
    m_lastArrivalAt = now;
    if (!silent) return;
    if (gap <= 2 * longestTripBound() || gap <= 4 * intervalMs(m_pacingAsked)) return;
    m_linkBackAt = now;
    // Copies sent before the silence were lost in it or have come since.
    m_resentBoundIn[0] = m_resentBoundIn[1] = 0;
}

// A report of a packet sent again that came late (answeredLate) tells that
// a copy of ours was on its way for up to that long, as after a sudden rise
// of the delay; a number is not used again while a copy as late may still
// come (windowFull). Only copies sent before the trips caught up with the
// rise can: once a packet sent after the late answer gives a trip, the
// trips are those of the path as it is, and the reuse wait, which follows
// them, covers every copy sent from then on. So a delay that rose and fell
// again holds numbers back for no longer than its own copies may come,
// and one that rose for good holds them back by the longest trip. A late
// answer from a copy that the hold covers already says nothing new.
// The answer to our connection request says nothing of the kind: it goes
// again every guessed trip until answered, so its answer comes late
// whenever the peer was busy, a first sending was lost or the trip is
// longer than the guess, and a copy of it, however late, is never taken for
// another packet (the peer tells it by its kind, isDuplicateRequest). Taken
// for a late copy, it held every number back by that long, for seconds,
// at the start of each such connection (followAcknowledged).
void VNet_Connection::noteLateAnswer(uint32_t now, uint32_t firstSentAt, int64_t trip)
{
    const uint32_t late = uint32_t(clampTrip(trip));
    ++m_lateCopiesConcluded;
    if (late <= lateCopiesWait(firstSentAt, now)) return;
    // The copies an earlier answer holds back are still held as long.
    m_lateTrip = std::max(late, lateTripHeld(now));
    m_lateTripAt = now;
    m_tripsCaughtUpFrom = 0;
}

// A packet sent once and answered shows the path as it is, whatever lay
// between: the time-out is long enough for its answer, and copies sent
// after it are covered by the trips. One sent again may have gone before
// its first sending could be answered; its answer then reads as a trip
// shorter than the path's, and says nothing of copies on their way.
void VNet_Connection::noteSentOnceAnswered(uint32_t sentAt)
{
    m_resentAnswered = 0;
    noteTripAfterLateAnswer(sentAt);
}

// The first packet sent once after the last late answer that is answered.
void VNet_Connection::noteTripAfterLateAnswer(uint32_t sentAt)
{
    if (m_lateTrip != 0 && m_tripsCaughtUpFrom == 0 && int32_t(sentAt - m_lateTripAt) > 0) {
        m_tripsCaughtUpFrom = sentAt;
    }
}

uint32_t VNet_Connection::lateCopiesWait(uint32_t sentAt, uint32_t now) const
{
    const bool caughtUp = m_tripsCaughtUpFrom != 0 && int32_t(sentAt - m_tripsCaughtUpFrom) >= 0;
    return caughtUp ? 0 : lateTripHeld(now);
}

// The late trip that still holds some copy back; 0 once every copy it
// holds, those sent before the trips caught up, can have come.
uint32_t VNet_Connection::lateTripHeld(uint32_t now) const
{
    if (m_lateTrip == 0 || now - m_lateTripAt > kLateTripMemoryMs) return 0;
    const bool over = m_tripsCaughtUpFrom != 0 && now - m_tripsCaughtUpFrom > m_lateTrip;
    return over ? 0 : m_lateTrip;
}

// A rate of ours that the peer has taken changes how long it holds our
// packets before it answers: the trips measured at its former pace are
// forgotten, and the next one replaces them.
void VNet_Connection::peerTookRate()
{
    if (m_ownRequestedRate.packetsPerSecond == m_pacingAsked) return;
    m_pacingAsked = m_ownRequestedRate.packetsPerSecond;
    m_tripMeasured = false;
}

// A packet sent again may have gone again before the answer to its first
// sending could come: its answer, whichever sending it answers, then reads
// as a trip shorter than the path's, and says only that the copy answered
// took no longer than the time since the first sending. On a path whose
// delay rose past the longest time-out, every packet goes again before its
// answer comes, and that bound is all the connection learns of the copies
// still on their way until the time-out backs off past a second and a
// packet sent once is answered (doubtfulCopiesWait): copies sent while the
// delay was high, overtaken once it falls, would come after their numbers
// came round. A bound within the longest time-out says nothing the trips
// do not soon say: the time-out backs off past it within a few resends,
// a packet sent once is answered and its trip shows the path, and a copy
// held back longer than that is told by its late answer (noteLateAnswer).
// Taken all the same, such a bound, a whole round trip and the time-outs
// waited before the answer, held numbers back after each rise of a path
// whose delay rose and fell every few seconds, for twice as long as a copy
// took on its way. Packets first sent before a silence of the link bound
// nothing but the silence.
void VNet_Connection::noteResentAnswered(int n, uint32_t now)
{
    const uint32_t firstSentAt = m_firstSentAt[n];
    if (int32_t(firstSentAt - m_linkBackAt) < 0 || m_history[n]->kind == KindConnectRequest) return;
    if (m_resentAnswered < kWindow) ++m_resentAnswered;
    rollResentBounds(now);
    const uint32_t bound = uint32_t(clampTrip(int64_t(now) - firstSentAt));
    if (m_resentAnswered < kResentAnswersToBound || bound <= kLongestBackedOffResendMs) return;
    m_resentBoundIn[0] = std::max(m_resentBoundIn[0], bound);
}

// The bound of the copies of packets sent again, lately.
uint32_t VNet_Connection::resentCopiesBound() const
{
    return std::max(m_resentBoundIn[0], m_resentBoundIn[1]);
}

// Whether the time-out may back off past a second: the peer is heard, yet
// a window's worth of packets were each answered only once sent again,
// none of those sent once. On a path whose round trip is longer than the
// time-out, every packet goes again before its answer can come, and only
// a longer time-out lets one be answered as it went, which gives the trip.
// On a path that loses packets, one sent once is answered among the next
// few. During an outage nothing is heard, and each packet still goes every
// second.
bool VNet_Connection::answersOutlastTimeout() const
{
    const bool heard = Vornet::getTime() - m_lastArrivalAt <= kSilenceMs;
    return heard && m_resentAnswered >= kWindow;
}

// The longest trip must never count short (windowFull): on a path whose
// trips vary, the longest ones are rare, and a trip as long comes again. So
// it is the longest of the trips measured in the current span of time and
// the span before, not an average that fades with every shorter trip. The
// first trip replaces the starting guess. The shortest is taken from
// packets sent once: an answer that comes soon after a packet went again
// is often the answer to its first sending, and would read as a trip
// shorter than any the path takes.
void VNet_Connection::followTrip(uint32_t now, uint32_t trip, bool resent)
{
    const uint32_t shortest = resent ? UINT32_MAX : trip;
    if (!resent) m_resendBackoff = 0;
    if (!m_tripMeasured) {
        m_longestTripIn[0] = m_longestTripIn[1] = trip;
        m_shortestTripIn[0] = m_shortestTripIn[1] = shortest;
        m_tripSpanStart = now;
        m_tripMeasured = true;
        m_tripOfSentOnce = !resent;
        m_sectionsMeasured = 0;
        return;
    }
    // A trip read from a packet sent again is no more than a bound from
    // below: it may lengthen the longest trip, never age out the trips
    // that showed the path.
    if (!resent) {
        m_tripOfSentOnce = true;
        rollTripSpans(now);
        rollResentBounds(now);
    } else if (now - m_tripSpanStart >= kTripSpanMs) {
        // A whole span of trips is as good as enough sections, whichever
        // kind the last one is (reuseWait).
        m_sectionsMeasured = kSectionsToTrust;
    }
    m_longestTripIn[0] = std::max(m_longestTripIn[0], trip);
    m_shortestTripIn[0] = std::min(m_shortestTripIn[0], shortest);
}

// Every answer moves the bounds' spans on, so that the bound of copies
// sent while the delay was high is forgotten once they can all have come.
void VNet_Connection::rollResentBounds(uint32_t now)
{
    if (now - m_resentBoundSpanStart < kTripSpanMs) return;
    m_resentBoundIn[1] = m_resentBoundIn[0];
    m_resentBoundIn[0] = 0;
    m_resentBoundSpanStart = now;
}

void VNet_Connection::rollTripSpans(uint32_t now)
{
    if (!m_tripMeasured || now - m_tripSpanStart < kTripSpanMs) return;
    m_longestTripIn[1] = m_longestTripIn[0];
    m_longestTripIn[0] = 0;
    m_shortestTripIn[1] = m_shortestTripIn[0];
    m_shortestTripIn[0] = UINT32_MAX;
    m_tripSpanStart = now;
    m_sectionsMeasured = kSectionsToTrust;
}

uint32_t VNet_Connection::longestTrip() const
{
    return std::max(m_longestTripIn[0], m_longestTripIn[1]);
}

// The longest trip measured is a sample: the real longest of a path whose
// delay varies lies beyond it, the further the wider the trips spread. When
// only one direction varies, a trip is little more than that direction's
// delay, and the longest sampled can fall just short of the longest copy.
// Half the spread on top covers that. The first sections measured, each
// often one trip for a burst of packets, say too little of the path: until
// enough have come, or a whole span of time has passed, the wait is four
// times the longest.
uint32_t VNet_Connection::reuseWait() const
{
    const uint32_t longest = longestTrip();
    const uint32_t wait = longestTripBound();
    return tripsTrusted() ? wait : std::max(wait, 4 * longest);
}

bool VNet_Connection::tripsTrusted() const
{
    return m_sectionsMeasured >= kSectionsToTrust;
}

uint32_t VNet_Connection::longestTripBound() const
{
    const uint32_t longest = longestTrip();
    return longest + (longest - shortestTrip()) / 2;
}

// A packet reported missing has often been overtaken rather than lost, and
// one sent again goes twice: a copy of either may still be on its way. On
// a path that passes some datagrams at once and holds others back, the
// first trips can all read near nothing while such a copy takes a hundred
// milliseconds; until enough trips are measured, the wait after such a
// packet is never less than the guess made before any trip. Once a cycle
// of numbers' worth of sections has given trips that all read near
// nothing, the path is taken for a fast one: there a loss is a loss, and a
// wait would stall the connection after each one. A few such trips say
// nothing: on a path that passes half its datagrams at once, each reads
// near nothing one time in four.
uint32_t VNet_Connection::doubtfulCopiesWait() const
{
    const uint32_t wait = std::max(reuseWait(), resentCopiesBound());
    if (tripsTrusted()) return wait;
    const bool fastPath = longestTrip() == 0 && m_sectionsMeasured >= kWindow;
    return fastPath ? wait : std::max(wait, kFirstTripGuessMs);
}

// The shortest of the same spans; the starting guess until a trip is
// measured.
uint32_t VNet_Connection::shortestTrip() const
{
    return std::min({m_shortestTripIn[0], m_shortestTripIn[1], longestTrip()});
}

}  // namespace Vornet_Private

