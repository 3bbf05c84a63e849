#pragma once

#include <cstdint>

namespace Vornet_Private {

// How long a connection's ordered data has stood still in one direction
// while the peer was heard. A link that goes down for most of the time-out
// holds ordered data back through no fault of either side: the time in
// which nothing came from the peer does not count, or data that waited a
// moment before the outage would count as stalled soon after the link is
// back. The connection tells of each silence (silence); a peer that keeps
// sending and never lets the data move leaves none, so its stall still
// counts in full.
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
        const uint32_t start = static_cast<int32_t>(from - m_movedAt) > 0 ? from : m_movedAt;
        if (static_cast<int32_t>(to - start) > 0) m_silentMs += to - start;
    }

    // How long the data stood still before the peer was last heard, less
    // the silences; 0 when the data moved after that.
    uint32_t stillWhileHeard(uint32_t heardAt) const
    {
        const auto span = static_cast<int32_t>(heardAt - m_movedAt);
        return span > 0 && static_cast<uint32_t>(span) > m_silentMs ? static_cast<uint32_t>(span) - m_silentMs : 0;
    }

    uint32_t movedAt() const { return m_movedAt; }

private:
    uint32_t m_movedAt = 0;
    uint32_t m_silentMs = 0;
};

}  // namespace Vornet_Private
