// How many seeds a many-seed table of runs takes, and from which one: as
// many as each build runs in a few seconds unless the environment names
// more, so that a longer run by hand needs no rebuild.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace seed_table {

// Seeds a case for the release build, the checking build and the
// sanitizer builds.
struct SeedCounts {
    uint32_t release;
    uint32_t checking;
    uint32_t sanitized;
};

// The count the variable names (at least 1), or this build's default.
inline uint32_t seedsPerCase(const char* variable, SeedCounts defaults)
{
    if (const char* text = std::getenv(variable)) return uint32_t(std::max(1, std::atoi(text)));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return defaults.sanitized;
#elif defined(VORNET_TEST_CHECKING)
    return defaults.checking;
#else
    return defaults.release;
#endif
}

// The seed the variable names, to repeat a run, or 1.
inline uint32_t firstSeed(const char* variable)
{
    const char* text = std::getenv(variable);
    return text ? uint32_t(std::strtoul(text, nullptr, 10)) : 1;
}

}  // namespace seed_table
