// The allocations the library makes, counted through its allocation hooks
// while an object of this class lives: made before the library object and
// gone after it, as the hooks must be set before any library object exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "vornet/vornet.h"

class CountedAllocations {
public:
    CountedAllocations() { Vornet::overrideMemoryHandlers(allocate, release); }
    ~CountedAllocations() { Vornet::overrideMemoryHandlers(nullptr, nullptr); }
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    // Allocations made through the hooks since the process started; a
    // plain function, for whatever reads it around the work it measures.
    static uint64_t soFar() { return count().load(std::memory_order_relaxed); }

private:
    // Atomic: the library's threads of a UDP socket may allocate too.
    static std::atomic<uint64_t>& count()
    {
        static std::atomic<uint64_t> made{0};
        return made;
    }
    static void* allocate(unsigned int bytes)
    {
        count().fetch_add(1, std::memory_order_relaxed);
        return std::malloc(bytes);
    }
    static void release(void* memory) { std::free(memory); }
};
