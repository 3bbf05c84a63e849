#pragma once

#include <cstdint>

namespace Vornet_Private {

// How long a connection's ordered data has stood still in one direction
// while the peer was heard. A link that goes down for most of the time-out
// holds ordered data back through no fault of either side: the time in
// which nothing came from the peer does not count, or data that waited a
// moment before the outage would count as stalled soon after the link is
// back. The connection tells of each silence once it is over (silence); a
// peer that keeps sending and never lets the data move leaves none, so its
// stall still counts in full.
//
// One outage that the time-out lets pass leaves a silence shorter than the
// time-out. A peer heard only now and then leaves many, each of which
// looks like one, and together they could keep a stall from ever counting:
// so once the peer has paused during a stall, no more than a limit of
// silence is left out in all, and a stall ends a time-out and that limit
// after the data last moved, whatever the peer's pauses.
class StallWatch {
public:
    // The data moved on, or none waited.
    void moved(uint32_t now)
    {
        m_movedAt = now;
        m_silentMs = 0;
    }

    // Nothing came from the peer from one time to the other: what of it
    // came after the data last moved does not count.
    void silence(uint32_t from, uint32_t to)
    {
        const uint32_t start = after(from, m_movedAt) ? from : m_movedAt;
        if (after(to, start)) m_silentMs += to - start;
    }

    // How long the data has stood still by now, less the silences that are
    // over and the one since the peer was last heard, which may yet turn
    // out to be an outage. The first silence of a stall is left out whole:
    // should it last, the connection times out as silent. Once the peer has
    // paused before, at most uncountedLimit is left out in all.
    uint32_t stillFor(uint32_t now, uint32_t heardAt, uint32_t uncountedLimit) const
    {
        if (!after(now, m_movedAt)) return 0;
        const uint32_t since = after(heardAt, m_movedAt) ? heardAt : m_movedAt;
        uint32_t uncounted = m_silentMs + (after(now, since) ? now - since : 0);
        if (m_silentMs > 0 && uncounted > uncountedLimit) uncounted = uncountedLimit;
        const uint32_t span = now - m_movedAt;
        return span > uncounted ? span - uncounted : 0;
    }

    uint32_t movedAt() const { return m_movedAt; }

private:
    static bool after(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

    uint32_t m_movedAt = 0;
    uint32_t m_silentMs = 0;
};

}  // namespace Vornet_Private
