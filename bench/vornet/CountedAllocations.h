// The allocations the library makes, counted through its allocation hooks
// while an object of this class lives: made before the library object and
// gone after it, as the hooks must be set before any library object exists.
// The bytes held of the blocks made in the calls marked are counted too
// when asked for (HookedMemory); counting them costs processor time.
#pragma once

#include <cstdint>

#include "tests/vornet/HookedMemory.h"

class CountedAllocations {
public:
    explicit CountedAllocations(bool countBytes = false) : m_hooks(countBytes) {}
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    // Allocations made through the hooks since the process started; a
    // plain function, for whatever reads it around the work it measures.
    static uint64_t soFar() { return HookedMemory::allocationsSoFar(); }
    // Bytes held now of the blocks made in the calls marked.
    static int64_t liveBytes() { return HookedMemory::liveBytes(); }

private:
    HookedMemory m_hooks;
};
