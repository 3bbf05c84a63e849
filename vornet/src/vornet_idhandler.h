#pragma once

#include <cstdint>
#include <cstring>

#include "vornet_log.h"
#include "vornet_memory.h"

namespace Vornet_Private {

class STRING;

// Table of identifiers. Free ids wait in a queue in the order they became
// free, so a released id comes back only after every id queued before it.
// The queue is linked through the slots themselves: a table costs one
// allocation however many ids it holds, and every connection builds
// several.
//
// The ids grow 32 at a time, which sets the order they are handed out in;
// the storage behind them at least doubles when it must move, so that a
// table filled one id at a time, as a server's node table is by its
// connections, copies each slot a bounded number of times rather than once
// for every 32 ids after it.
template <typename T>
class IdHandler : public HookAllocated {
public:
    enum SlotState : int32_t { Free = 0, Used = 1, Reserved = 2 };

    IdHandler() { grow(16); }
    // Starts with this many free ids.
    explicit IdHandler(uint32_t initialIds) { grow(initialIds); }
    ~IdHandler() { release(m_slots); }
    IdHandler(const IdHandler&) = delete;
    IdHandler& operator=(const IdHandler&) = delete;

    uint32_t getSlotCount() const { return m_slotCount; }
    int32_t getUsedCount() const { return m_usedCount; }
    int32_t getState(uint32_t id) const { return id < m_slotCount ? m_slots[id].state : Free; }

    // Adds n free ids at the end; false, table unchanged, when memory fails.
    bool grow(uint32_t n)
    {
        if (n == 0 || n > static_cast<uint32_t>(INT32_MAX) - m_slotCount) return false;
        if (!makeRoom(m_slotCount + n)) return false;
        std::memset(static_cast<void*>(m_slots + m_slotCount), 0, sizeof(Slot) * n);
        const uint32_t first = m_slotCount;
        m_slotCount += n;
        for (uint32_t id = first; id < m_slotCount; ++id) queueFree(id);
        return true;
    }

    // The oldest free id, marked reserved; -1 when the table cannot grow.
    int32_t reserveNext()
    {
        if (m_oldestFree == kNoId) grow(32);
        if (m_oldestFree == kNoId) return -1;
        const uint32_t id = m_oldestFree;
        markReserved(id);
        return static_cast<int32_t>(id);
    }

    // Reserves exactly this id, growing the table as needed; -1 when it
    // cannot be made to fit.
    int32_t reserve(uint32_t id)
    {
        if (id >= m_slotCount) {
            const uint32_t needed = id - m_slotCount + 1;
            grow(needed > 32 ? needed : 32);
            if (id >= m_slotCount) return -1;
        }
        if (m_slots[id].state != Free) remove(id);
        markReserved(id);
        return static_cast<int32_t>(id);
    }

    void set(uint32_t id, T payload)
    {
        if (id >= m_slotCount) return;
        if (m_slots[id].state != Reserved) {
            logMessage(LogWarning, "IdHandler: id not reserved: %d", static_cast<int>(id));
            return;
        }
        m_slots[id].payload = payload;
        m_slots[id].state = Used;
    }

    T get(uint32_t id) const { return id < m_slotCount ? m_slots[id].payload : T{}; }

    void remove(uint32_t id)
    {
        if (id >= m_slotCount) return;
        if (m_slots[id].state == Free) {
            logMessage(LogWarning, "IdHandler: tried to remove unused: %d", static_cast<int>(id));
            return;
        }
        m_slots[id].payload = T{};
        m_slots[id].state = Free;
        queueFree(id);
        --m_usedCount;
    }

    // Empties a used slot but keeps its id out of circulation (reserved)
    // until remove().
    void vacate(uint32_t id)
    {
        if (id >= m_slotCount || m_slots[id].state != Used) return;
        m_slots[id].payload = T{};
        m_slots[id].state = Reserved;
    }

    // Iteration over used slots; the caller keeps the index.
    T first(uint32_t& iterator) const { return scanFrom(0, iterator); }
    T next(uint32_t& iterator) const { return scanFrom(iterator + 1, iterator); }

    // For tables of STRING pointers: the id of the first used slot whose
    // string equals the given one, 0 when none does.
    uint32_t findString(const STRING& text) const
    {
        for (uint32_t id = 0; id < m_slotCount; ++id) {
            if (m_slots[id].state == Used && m_slots[id].payload && *m_slots[id].payload == text) return id;
        }
        return 0;
    }

private:
    static constexpr uint32_t kNoId = UINT32_MAX;

    struct Slot {
        T payload;
        int32_t state;
        // The ids freed just before and just after this one while it is
        // free, so that taking any one id out of the queue costs the same
        // however long it is.
        uint32_t earlierFree;
        uint32_t laterFree;
    };

    // Storage for this many slots, moved to a block twice as large (or as
    // large as asked, when that is more) only when it runs out.
    bool makeRoom(uint32_t slots)
    {
        if (slots <= m_capacity) return true;
        const uint32_t doubled = m_capacity > static_cast<uint32_t>(INT32_MAX) / 2 ? INT32_MAX : m_capacity * 2;
        const uint32_t capacity = slots > doubled ? slots : doubled;
        if (!widenArray(m_slots, m_slotCount, capacity)) return false;
        m_capacity = capacity;
        return true;
    }

    void queueFree(uint32_t id)
    {
        m_slots[id].earlierFree = m_newestFree;
        m_slots[id].laterFree = kNoId;
        (m_newestFree == kNoId ? m_oldestFree : m_slots[m_newestFree].laterFree) = id;
        m_newestFree = id;
    }

    void unqueueFree(uint32_t id)
    {
        const uint32_t earlier = m_slots[id].earlierFree;
        const uint32_t later = m_slots[id].laterFree;
        (earlier == kNoId ? m_oldestFree : m_slots[earlier].laterFree) = later;
        (later == kNoId ? m_newestFree : m_slots[later].earlierFree) = earlier;
        m_slots[id].earlierFree = m_slots[id].laterFree = kNoId;
    }

    // Only ever for a free id.
    void markReserved(uint32_t id)
    {
        unqueueFree(id);
        m_slots[id].state = Reserved;
        ++m_usedCount;
    }

    T scanFrom(uint32_t start, uint32_t& iterator) const
    {
        for (uint32_t id = start; id < m_slotCount; ++id) {
            if (m_slots[id].state == Used) {
                iterator = id;
                return m_slots[id].payload;
            }
        }
        iterator = m_slotCount;
        return T{};
    }

    Slot* m_slots = nullptr;
    uint32_t m_slotCount = 0;
    uint32_t m_capacity = 0;
    int32_t m_usedCount = 0;
    uint32_t m_oldestFree = kNoId;
    uint32_t m_newestFree = kNoId;
};

// Maps ids both ways: set(a, b) enters b -> a in the first table and a -> b
// in the second. Id 0 is reserved in both, so it never names a mapping.
class IdMap : public HookAllocated {
public:
    IdMap()
    {
        m_first.reserve(0);
        m_second.reserve(0);
    }

    void set(uint32_t a, uint32_t b)
    {
        m_first.reserve(b);
        m_first.set(b, a);
        m_second.reserve(a);
        m_second.set(a, b);
    }

    void remove(uint32_t a)
    {
        const uint32_t b = m_second.get(a);
        m_second.remove(a);
        m_first.remove(b);
    }

    // b for a, 0 when none.
    uint32_t forward(uint32_t a) const { return m_second.get(a); }
    // a for b, 0 when none.
    uint32_t backward(uint32_t b) const { return m_first.get(b); }

private:
    IdHandler<uint32_t> m_first;
    IdHandler<uint32_t> m_second;
};

}  // namespace Vornet_Private
