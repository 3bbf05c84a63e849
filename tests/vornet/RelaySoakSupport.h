// The soaks between two processes: the impairment relay's seed, which a
// run prints so that a failure can be repeated, and the ports the peer
// program and the relay announce.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "ControlSupport.h"
#include "tests/support/ChildProcess.h"

namespace relay_soak {

// QUILLOW_RELAY_SEED=<seed> repeats a run; otherwise each run differs.
inline uint64_t relaySeed()
{
    if (const char* given = std::getenv("QUILLOW_RELAY_SEED")) return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

// The seed of this run, printed so that a failure can be repeated.
inline uint64_t announcedSeed()
{
    const uint64_t seed = relaySeed();
    std::printf("impairment relay seed %llu (QUILLOW_RELAY_SEED=%llu repeats it)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    return seed;
}

// What the peer programs and the relay print in front of their port.
inline constexpr const char* kPeerPortText = "listening on UDP port ";
inline constexpr const char* kRelayPortText = "impairment relay: 127.0.0.1:";

// The port a program the test started announces on a line of its output,
// right after the given text: the peer programs and the relay open their
// sockets on ports the system picks and say which. 0 when the program
// exits or has not said so within the time.
inline unsigned short announcedPort(quillow::test::ChildProcess& program, const std::string& before,
                                    uint32_t limitMs)
{
    const uint32_t end = Vornet::getTime() + limitMs;
    for (;;) {
        const std::string output = program.output();
        const size_t at = output.find(before);
        // Only a whole line: the number could still be on its way.
        if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
            const unsigned long port = std::strtoul(output.c_str() + at + before.size(), nullptr, 10);
            return port <= 0xFFFF ? static_cast<unsigned short>(port) : 0;
        }
        if (program.exited() || Vornet::getTime() >= end) return 0;
        Vornet::Sleep(10);
    }
}

}  // namespace relay_soak
