#pragma once

#include <cstdint>

#include "vornet_bitarray.h"
#include "vornet_memory.h"

namespace Vornet_Private {

// The replicators a node's entries carried in the packets still on the way
// to one connection, oldest first. A server keeps one for every object and
// client, and most objects have a replicator or two: a set takes one word
// while its node has at most 64 replicators, and a 512-bit set only for a
// node that has more. The sets lie in one ring that keeps its room as
// packets come and go, so that a steady stream of them allocates nothing.
class ReplicatorSets {
public:
    ReplicatorSets() = default;
    ~ReplicatorSets() { release(m_words); }
    ReplicatorSets(const ReplicatorSets&) = delete;
    ReplicatorSets& operator=(const ReplicatorSets&) = delete;

    int32_t count() const { return m_count; }

    // Keeps the set, of a node with that many replicators, as the newest;
    // false, nothing kept, when memory runs out.
    bool push(const BitArray& set, uint16_t replicators)
    {
        const uint32_t width = replicators > 64 ? kWideWords : 1;
        if (width > m_width && !widen(width)) return false;
        if (m_count == m_capacity && (m_capacity == kMostSets || !grow())) return false;
        uint64_t* slot = words(m_count);
        for (uint32_t w = 0; w < m_width; ++w) slot[w] = wordOf(set, w);
        ++m_count;
        return true;
    }
    void dropOldest()
    {
        if (!m_count) return;
        m_head = uint16_t((m_head + 1) % m_capacity);
        --m_count;
    }
    void dropNewest()
    {
        if (m_count) --m_count;
    }
    void clear() { m_head = m_count = 0; }
    // Whether any of the sets holds the bit.
    bool anyHolds(int32_t bit) const
    {
        if (bit < 0 || uint32_t(bit) >= m_width * 64) return false;
        for (uint32_t i = 0; i < m_count; ++i) {
            if ((words(i)[bit / 64] >> (bit % 64)) & 1u) return true;
        }
        return false;
    }

private:
    static constexpr uint32_t kWideWords = BitArray::bitCount / 64;
    static constexpr uint16_t kMostSets = 1u << 15;

    static uint64_t wordOf(const BitArray& set, uint32_t w)
    {
        return uint64_t(set.word(int32_t(2 * w))) | (uint64_t(set.word(int32_t(2 * w + 1))) << 32);
    }
    // The words of the i-th set from the oldest.
    uint64_t* words(uint32_t i) const { return m_words + ((m_head + i) % m_capacity) * m_width; }

    bool grow()
    {
        const uint32_t wider = m_capacity ? m_capacity * 2 : 2;
        return relayout(wider, m_width);
    }
    // A node that gained replicators past 64 while sets were on the way.
    bool widen(uint32_t width) { return relayout(m_capacity ? m_capacity : 2, width); }
    bool relayout(uint32_t capacity, uint32_t width)
    {
        uint64_t* laid = allocateArray<uint64_t>(size_t(capacity) * width);
        if (!laid) return false;
        for (uint32_t i = 0; i < m_count; ++i) {
            for (uint32_t w = 0; w < width; ++w) laid[i * width + w] = w < m_width ? words(i)[w] : 0;
        }
        release(m_words);
        m_words = laid;
        m_capacity = uint16_t(capacity);
        m_width = uint16_t(width);
        m_head = 0;
        return true;
    }

    uint64_t* m_words = nullptr;
    uint16_t m_head = 0;
    uint16_t m_count = 0;
    uint16_t m_capacity = 0;
    uint16_t m_width = 1;
};

}  // namespace Vornet_Private
