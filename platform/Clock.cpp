/*
 * Measures time against a steady-clock start point taken when this file's statics initialise, as
 * wrapping 32-bit milliseconds and 64-bit microseconds, and reads thread and process processor
 * time; tests can replace only the millisecond reading.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point processStart = SteadyClock::now();

std::function<uint32_t()>& overrideSource()
{
    // A function-local static, so the override exists on first call whatever order statics are
    // built in.
    static std::function<uint32_t()> source;
    return source;
}

}  // namespace

uint32_t milliseconds()
{
    // An installed override answers alone; microseconds() keeps reading the real clock.
    if (const auto& source = overrideSource()) return source();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        SteadyClock::now() - processStart);
    // 64-bit arithmetic, then the 32-bit wrap that callers expect.
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed.count()) + 1u);
}

uint64_t microseconds()
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        SteadyClock::now() - processStart);
    return static_cast<uint64_t>(elapsed.count());
}

namespace {

uint64_t cpuMicroseconds(clockid_t clock)
{
    timespec now{};
    // A failed read gives 0 rather than an error.
    if (clock_gettime(clock, &now) != 0) return 0;
    // Example: 2 s and 500000 ns give 2000500 µs.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

uint64_t threadCpuMicroseconds()
{
    return cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
}

uint64_t processCpuMicroseconds()
{
    return cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
}

void setMillisecondSource(std::function<uint32_t()> source)
{
    overrideSource() = std::move(source);
}

}  // namespace platform
