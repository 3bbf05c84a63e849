#pragma once

#include <cstdint>
#include <cstring>

#include "vornet_memory.h"

namespace Vornet_Private {

// Objects filed under 64-bit keys in one flat array of slots, for the
// lookups every datagram makes: a key's slot sits in the line its hash
// names or in the next few, so a lookup reads about one line besides the
// object it finds, however many objects there are.
//
// Linear probing at most half full; a removal shifts the slots after it
// back instead of leaving a tombstone, so that steady churn never lengthens
// the probes. A key may hold several objects: find returns the one filed
// first among those still there, as removals and growth keep their order.
template <typename T>
class KeyIndex : public HookAllocated {
public:
    KeyIndex() = default;
    ~KeyIndex() { release(m_slots); }
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    int32_t getCount() const { return m_count; }

    // Makes room for that many objects without growing. False when memory
    // ran out; the index is then as it was, as after every failed call.
    bool reserve(int32_t count)
    {
        uint32_t capacity = kSmallestCapacity;
        while (capacity / 2 < static_cast<uint32_t>(count)) {
            if (capacity > kLargestCapacity / 2) return false;
            capacity *= 2;
        }
        return capacity <= slotCount() || rebuild(capacity);
    }

    // The object must not be null.
    bool insert(uint64_t key, T* object)
    {
        if (!reserve(m_count + 1)) return false;
        place(Slot{key, object});
        ++m_count;
        return true;
    }

    T* find(uint64_t key) const
    {
        if (!m_slots) return nullptr;
        for (uint32_t i = home(key); m_slots[i].object; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key) return m_slots[i].object;
        }
        return nullptr;
    }

    // Asks for the line of the key's home slot ahead of a find.
    void prefetch(uint64_t key) const
    {
        if (m_slots) __builtin_prefetch(&m_slots[home(key)]);
    }

    // False when the object was not filed under the key.
    bool erase(uint64_t key, const T* object)
    {
        if (!m_slots) return false;
        for (uint32_t i = home(key); m_slots[i].object; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key && m_slots[i].object == object) {
                vacate(i);
                return true;
            }
        }
        return false;
    }

    // Keeps the slots for the objects to come.
    void clear()
    {
        if (m_slots) std::memset(static_cast<void*>(m_slots), 0, sizeof(Slot) * slotCount());
        m_count = 0;
    }

private:
    // Empty while the object is null.
    struct Slot {
        uint64_t key;
        T* object;
    };

    static constexpr uint32_t kSmallestCapacity = 16;
    static constexpr uint32_t kLargestCapacity = uint32_t{1} << 30;

    uint32_t slotCount() const { return m_slots ? m_mask + 1 : 0; }

    // Keys that differ in any bit, low or high, land apart: ids that follow
    // one another as well as addresses that differ in their control id only.
    static uint64_t spread(uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        key *= 0xC4CEB9FE1A85EC53ull;
        return key ^ (key >> 33);
    }
    uint32_t home(uint64_t key) const { return static_cast<uint32_t>(spread(key)) & m_mask; }

    // Behind every object of its key that came before; needs a free slot.
    void place(const Slot& slot)
    {
        uint32_t i = home(slot.key);
        while (m_slots[i].object) i = (i + 1) & m_mask;
        m_slots[i] = slot;
    }

    // Each slot after the freed one moves back into the gap unless that
    // would put it before its home, until a free slot ends the run.
    void vacate(uint32_t gap)
    {
        for (uint32_t i = (gap + 1) & m_mask; m_slots[i].object; i = (i + 1) & m_mask) {
            const uint32_t probed = (i - home(m_slots[i].key)) & m_mask;
            if (probed >= ((i - gap) & m_mask)) {
                m_slots[gap] = m_slots[i];
                gap = i;
            }
        }
        m_slots[gap] = Slot{};
        --m_count;
    }

    // Refiles every object in a new array. Starting behind a free slot, each
    // run is copied front to back, so the objects of a key keep their order.
    bool rebuild(uint32_t capacity)
    {
        Slot* slots = allocateArray<Slot>(capacity);
        if (!slots) return false;
        std::memset(static_cast<void*>(slots), 0, sizeof(Slot) * capacity);
        Slot* old = m_slots;
        const uint32_t oldCount = slotCount();
        m_slots = slots;
        m_mask = capacity - 1;
        uint32_t start = 0;
        while (start < oldCount && old[start].object) ++start;
        for (uint32_t n = 1; n <= oldCount; ++n) {
            const Slot& slot = old[(start + n) % oldCount];
            if (slot.object) place(slot);
        }
        release(old);
        return true;
    }

    Slot* m_slots = nullptr;
    // The slot count less one; the count is a power of two.
    uint32_t m_mask = 0;
    int32_t m_count = 0;
};

}  // namespace Vornet_Private
