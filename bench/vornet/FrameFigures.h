// What the server benchmarks read off the server's frames: the per-frame
// microseconds of a step, and the processor time over the frames measured.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The 99th percentile of the frames' microseconds, in milliseconds; 0
// without frames.
inline double percentile99Ms(std::vector<uint32_t> micros)
{
    if (micros.empty()) return 0;
    std::sort(micros.begin(), micros.end());
    return micros[std::min(micros.size() - 1, micros.size() * 99 / 100)] / 1000.0;
}

// Processor milliseconds per second of game time, over that many frames of
// frameMs each; 0 without frames.
inline double cpuMsPerGameSecond(uint64_t cpuMicros, size_t frames, uint32_t frameMs)
{
    const double gameSeconds = double(frames) * frameMs / 1000.0;
    return gameSeconds > 0 ? double(cpuMicros) / 1000.0 / gameSeconds : 0;
}
