/*
 * Runs the relay loop. runFor waits on the socket no longer than the time until the next pending
 * datagram is due, takes in everything that has arrived, then sends whatever has come due.
 * receiveAll uses the seeded generator to decide, datagram by datagram, whether to drop or
 * duplicate it and how long it waits. schedule files each copy in pending_ by due time. The step,
 * outage and spike windows are all measured from openedAt_, which open sets, so open must come
 * before runFor.
 */
#include "tests/support/ImpairmentRelay.h"

#include "platform/Clock.h"

namespace quillow::test {

namespace {

// Longest datagram relayed: more than any peer sends.
constexpr size_t kMaxDatagram = 65536;
// The longest wait for a datagram while nothing is due, so the deadline is
// seen in time.
constexpr int kIdleWaitMs = 50;

uint64_t nowMs()
{
    return platform::microseconds() / 1000;
}

}  // namespace

ImpairmentRelay::ImpairmentRelay(uint16_t peerA, uint16_t peerB, const Impairment& impairment, uint64_t seed)
    : peerA_(peerA), peerB_(peerB), impairment_(impairment), random_(seed)
{
}

bool ImpairmentRelay::open(uint16_t port)
{
    openedAt_ = nowMs();
    return socket_.open() && socket_.setNonBlocking() && socket_.bind(platform::kLoopbackAddress, port);
}

void ImpairmentRelay::runFor(uint32_t milliseconds)
{
    const uint64_t end = nowMs() + milliseconds;
    for (uint64_t now = nowMs(); now < end; now = nowMs()) {
        const int handle = socket_.handle();
        bool ready = false;
        // The return value is ignored; ready alone decides whether to read.
        platform::waitReadable(&handle, 1, msUntilNextDue(now), &ready);
        // The clock is read again after the wait, so receiving and delivery use the time the wait
        // ended, not the time it began.
        now = nowMs();
        if (ready) receiveAll(now);
        deliverDue(now);
    }
}

void ImpairmentRelay::receiveAll(uint64_t now)
{
    std::vector<uint8_t> buffer(kMaxDatagram);
    for (;;) {
        size_t length = 0;
        platform::Ipv4Endpoint from;
        const platform::ReceiveStatus status = socket_.receiveFrom(buffer.data(), buffer.size(), &length, &from);
        if (status == platform::ReceiveStatus::Empty || status == platform::ReceiveStatus::Failed) return;
        // A Truncated or other status skips the datagram without counting it.
        if (status != platform::ReceiveStatus::Received) continue;
        ++counts_.received;
        const bool fromA = from.address == platform::kLoopbackAddress && from.port == peerA_;
        const bool fromB = from.address == platform::kLoopbackAddress && from.port == peerB_;
        if (!fromA && !fromB) {
            ++counts_.strangers;
            continue;
        }
        // The drop draw is taken for every datagram from a peer, even during an outage, and the
        // duplicate draw only for those kept. So with one seed, the same arrivals give the same
        // sequence of decisions.
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        const bool drop = chance(random_) < impairment_.dropProbability;
        if (drop || within(now, impairment_.outageAfterMs, impairment_.outageMs)) {
            ++counts_.dropped;
            continue;
        }
        const uint16_t toPort = fromA ? peerB_ : peerA_;
        // The copy gets its own delayAt draw, so it may arrive before or after the first one.
        schedule(now, toPort, buffer.data(), length);
        if (chance(random_) < impairment_.duplicateProbability) {
            ++counts_.duplicated;
            schedule(now, toPort, buffer.data(), length);
        }
    }
}

void ImpairmentRelay::schedule(uint64_t now, uint16_t toPort, const uint8_t* bytes, size_t length)
{
    pending_.emplace(now + delayAt(now), Datagram{toPort, std::vector<uint8_t>(bytes, bytes + length)});
}

// The wait of a datagram taken in now: the path's delay plus or minus its
// spread, never below none.
uint64_t ImpairmentRelay::delayAt(uint64_t now)
{
    if (within(now, impairment_.spikeAfterMs, impairment_.spikeMs)) return impairment_.spikeDelayMs;
    const bool stepped = impairment_.stepAfterMs > 0 && now - openedAt_ >= impairment_.stepAfterMs;
    const int64_t base = stepped ? impairment_.steppedDelayMs : impairment_.delayMs;
    const int64_t jitter = stepped ? impairment_.steppedJitterMs : impairment_.jitterMs;
    std::uniform_int_distribution<int64_t> offset(-jitter, jitter);
    const int64_t delay = base + offset(random_);
    // Negative sums are cut to 0. Example: with delay 2 and jitter 100, offsets run from -100 to
    // 100, and any offset at or below -2 gives no wait.
    return static_cast<uint64_t>(delay > 0 ? delay : 0);
}

bool ImpairmentRelay::within(uint64_t now, uint32_t afterMs, uint32_t lengthMs) const
{
    // Example: afterMs 1000 and lengthMs 500 cover 1000 through 1499 ms after opening. The sum is
    // widened to 64 bits so that it cannot wrap.
    return lengthMs > 0 && now - openedAt_ >= afterMs && now - openedAt_ < uint64_t(afterMs) + lengthMs;
}

void ImpairmentRelay::deliverDue(uint64_t now)
{
    while (!pending_.empty() && pending_.begin()->first <= now) {
        const Datagram& datagram = pending_.begin()->second;
        // A failed send is not counted as delivered, but the datagram still leaves pending_.
        if (socket_.sendTo(datagram.bytes.data(), datagram.bytes.size(),
                           {platform::kLoopbackAddress, datagram.toPort})) {
            ++counts_.delivered;
        }
        pending_.erase(pending_.begin());
    }
}

int ImpairmentRelay::msUntilNextDue(uint64_t now) const
{
    if (pending_.empty()) return kIdleWaitMs;
    const uint64_t due = pending_.begin()->first;
    // Capped at kIdleWaitMs so that the end of runFor is checked at least that often, and 0 when
    // something is already overdue.
    return due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, kIdleWaitMs));
}

}  // namespace quillow::test
