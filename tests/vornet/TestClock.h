// The library clock of a test or a benchmark, moved only when told: what
// the library does then depends on the steps alone, not on how busy the
// machine is.
#pragma once

#include <atomic>
#include <cstdint>

#include "vornet/src/vornet_clock.h"

namespace stepped_clock {

// The library clock in tests: moves only when told.
class TestClock {
public:
    TestClock()
    {
        micros() = 1000000;
        Vornet_Private::setClockSource(&source);
    }
    ~TestClock() { Vornet_Private::setClockSource(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void advance(uint32_t ms) { micros() += uint64_t(ms) * 1000; }

private:
    static uint64_t source() { return micros().load(); }
    static std::atomic<uint64_t>& micros()
    {
        static std::atomic<uint64_t> value{0};
        return value;
    }
};

}  // namespace stepped_clock
