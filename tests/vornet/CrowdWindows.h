// A crowd's motion cut into windows of equal length, and what the proxies
// of its moving objects saw in each: the updates they received, and how
// stale the state was that they held, taken every frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "MovingCrowd.h"

namespace moving_crowd {

struct Window {
    // Milliseconds since the motion started.
    uint32_t from = 0;
    uint32_t to = 0;
    // Updates received by the proxies of all moving objects together, and
    // the fewest one proxy received.
    uint32_t updates = 0;
    uint32_t fewestUpdates = 0;
    // How stale the proxies' state was (milliseconds): the stalest proxy's
    // at the worst frame and at the median frame, which a proxy left
    // without updates drives, and the mean over the proxies and frames,
    // which the proxies' shares drive.
    float stalest = 0;
    float typicalStalest = 0;
    double meanStaleness = 0;
};

inline float median(std::vector<float> values)
{
    if (values.empty()) return 0;
    const auto middle = values.begin() + ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Moves the crowd for one window of that length from now on.
inline Window moveThroughWindow(Crowd& crowd, uint32_t lengthMs)
{
    Window window;
    window.from = crowd.now();
    window.to = window.from + lengthMs;
    crowd.restartArrivals();
    std::vector<float> stalest;
    double staleness = 0;
    while (crowd.now() < window.to) {
        crowd.frame(true);
        const Crowd::Staleness now = crowd.staleness();
        stalest.push_back(now.stalest);
        staleness += now.mean;
    }
    if (!stalest.empty()) {
        window.stalest = *std::max_element(stalest.begin(), stalest.end());
        window.meanStaleness = staleness / double(stalest.size());
    }
    window.typicalStalest = median(stalest);
    window.updates = crowd.moverUpdates();
    window.fewestUpdates = crowd.fewestUpdates();
    return window;
}

inline std::vector<Window> moveThroughWindows(Crowd& crowd, uint32_t lengthMs, int count)
{
    std::vector<Window> windows;
    for (int i = 0; i < count; ++i) windows.push_back(moveThroughWindow(crowd, lengthMs));
    return windows;
}

}  // namespace moving_crowd
