#pragma once

#include <algorithm>
#include <cstdint>

namespace Vornet_Private {

// How many spares a stock needs to hold to serve its takers, judged over
// the last kWindow periods rather than the last one: a game's traffic
// pauses (its objects stand still between rounds, a lossy spell ends) and
// what was given back as the pause began is taken again, all at once, when
// it ends. A stock that kept only what one quiet period used would give it
// all back in the pause and make it all again after.
//
// The need is the deepest the stock was drawn in the window: the most that
// was taken, from a moment on, beyond what was given back since, counting
// takes the stock could not serve as well. It is found from a level that
// only takes and gives move, so that what the stock discards does not look
// like use, and across the periods' ends, so that a draw that began in one
// period and went on in the next counts whole. Once the window has passed
// over a need, what is kept for it halves each period, so a pause a little
// longer than the window still finds much of it.
class SpareNeed {
public:
    // Periods the need of one is remembered for: longer than a game's
    // usual pauses, short enough that what fewer clients no longer need
    // goes back within half a minute.
    static constexpr int32_t kWindow = 16;

    void taken()
    {
        --m_level;
        m_now.lowest = std::min(m_now.lowest, m_level);
        m_now.deepest = std::max(m_now.deepest, m_now.highest - m_level);
    }
    void given()
    {
        ++m_level;
        m_now.highest = std::max(m_now.highest, m_level);
    }

    // Ends a period: how many spares to keep.
    int32_t endPeriod()
    {
        m_periods[m_next] = m_now;
        m_next = (m_next + 1) % kWindow;
        if (m_filled < kWindow) ++m_filled;
        m_now = Period{m_level, m_level, 0};
        m_kept = std::max(windowNeed(), m_kept / 2);
        return m_kept;
    }
    // Forgets all use: the next takers' need is not this one's.
    void forget() { *this = SpareNeed(); }

private:
    struct Period {
        int64_t highest = 0;
        int64_t lowest = 0;
        // The deepest draw from a level reached earlier in the period.
        int64_t deepest = 0;
    };

    int32_t windowNeed() const
    {
        int64_t deepest = 0;
        int64_t highestBefore = INT64_MIN;
        for (int32_t age = m_filled; age > 0; --age) {
            const Period& period = m_periods[(m_next + kWindow - age) % kWindow];
            deepest = std::max(deepest, period.deepest);
            if (highestBefore != INT64_MIN) deepest = std::max(deepest, highestBefore - period.lowest);
            highestBefore = std::max(highestBefore, period.highest);
        }
        return int32_t(std::min<int64_t>(deepest, INT32_MAX));
    }

    // Gives less takes since the stock began; only differences count.
    int64_t m_level = 0;
    Period m_now;
    Period m_periods[kWindow];
    int32_t m_next = 0;
    int32_t m_filled = 0;
    int32_t m_kept = 0;
};

}  // namespace Vornet_Private
