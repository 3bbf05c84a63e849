// The library's memory seen through its allocation hooks while an object
// of this class lives (made before the library object and gone after it,
// as the hooks must be set before any library object exists): how many
// allocations were made, and how many bytes are still held of the blocks
// made while the calls marked ran. A server and its in-process clients
// share the hooks; marking the server's own calls tells its memory apart.
// Every block counts until marking starts. Counting the bytes looks each
// block up as it is made and freed: it is asked for, so that a run that
// measures processor time can do without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "vornet/vornet.h"

class HookedMemory {
public:
    explicit HookedMemory(bool countBytes = true)
    {
        countingBytes().store(countBytes, std::memory_order_relaxed);
        Vornet::overrideMemoryHandlers(allocate, release);
    }
    ~HookedMemory() { Vornet::overrideMemoryHandlers(nullptr, nullptr); }
    HookedMemory(const HookedMemory&) = delete;
    HookedMemory& operator=(const HookedMemory&) = delete;

    // Allocations made through the hooks since the process started.
    static uint64_t allocationsSoFar() { return madeCount().load(std::memory_order_relaxed); }
    // Bytes held now of the blocks made while marked.
    static int64_t liveBytes()
    {
        std::lock_guard<std::mutex> lock(blocks().guard);
        return blocks().live;
    }
    // Whether the blocks made from now on count in liveBytes; a plain
    // function, for whatever marks the calls it measures.
    static void mark(bool counted) { marked().store(counted, std::memory_order_relaxed); }

private:
    // The blocks counted, by address, with their size: a block made before
    // the hooks were set, or while unmarked, is freed without a trace.
    struct Blocks {
        std::mutex guard;
        std::unordered_map<void*, uint32_t> sizes;
        int64_t live = 0;
    };
    static Blocks& blocks()
    {
        static Blocks* kept = new Blocks;  // outlives every static that frees a block
        return *kept;
    }
    // Atomic: the library's threads of a UDP socket allocate too.
    static std::atomic<uint64_t>& madeCount()
    {
        static std::atomic<uint64_t> made{0};
        return made;
    }
    static std::atomic<bool>& marked()
    {
        static std::atomic<bool> on{true};
        return on;
    }
    static std::atomic<bool>& countingBytes()
    {
        static std::atomic<bool> on{true};
        return on;
    }
    // Blocks in the table: while none is, a block freed needs no look-up.
    static std::atomic<int64_t>& tracked()
    {
        static std::atomic<int64_t> count{0};
        return count;
    }
    static void* allocate(unsigned int bytes)
    {
        madeCount().fetch_add(1, std::memory_order_relaxed);
        void* memory = std::malloc(bytes);
        if (memory && countingBytes().load(std::memory_order_relaxed) && marked().load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> lock(blocks().guard);
            blocks().sizes[memory] = bytes;
            blocks().live += bytes;
            tracked().fetch_add(1, std::memory_order_relaxed);
        }
        return memory;
    }
    static void release(void* memory)
    {
        if (!memory) return;
        if (tracked().load(std::memory_order_relaxed) > 0) {
            std::lock_guard<std::mutex> lock(blocks().guard);
            auto it = blocks().sizes.find(memory);
            if (it != blocks().sizes.end()) {
                blocks().live -= it->second;
                blocks().sizes.erase(it);
                tracked().fetch_sub(1, std::memory_order_relaxed);
            }
        }
        std::free(memory);
    }
};
