#pragma once

#include <cstdint>

#include "vornet_bitarray.h"
#include "vornet_log.h"
#include "vornet_memory.h"

namespace Vornet_Private {

// Which of a node's replicators are due on one connection. A server keeps
// one for every object and client, and most objects have a replicator or
// two: the first 64 take a word, and the rest, up to 512, a block made only
// for a node that has more.
class ReplicatorFlags {
public:
    ReplicatorFlags() = default;
    ~ReplicatorFlags() { release(m_more); }
    ReplicatorFlags(const ReplicatorFlags&) = delete;
    ReplicatorFlags& operator=(const ReplicatorFlags&) = delete;

    bool get(int32_t bit) const
    {
        if (bit >= 0 && bit < 64) return (m_low >> bit) & 1u;
        return inRange(bit) && m_more && ((m_more[bit / 64 - 1] >> (bit % 64)) & 1u);
    }
    void set(int32_t bit)
    {
        if (bit >= 0 && bit < 64) {
            m_low |= uint64_t(1) << bit;
        } else if (inRange(bit) && makeMore()) {
            m_more[bit / 64 - 1] |= uint64_t(1) << (bit % 64);
        }
    }
    void reset(int32_t bit)
    {
        if (bit >= 0 && bit < 64) {
            m_low &= ~(uint64_t(1) << bit);
        } else if (inRange(bit) && m_more) {
            m_more[bit / 64 - 1] &= ~(uint64_t(1) << (bit % 64));
        }
    }
    // Every replicator of a node of that many due; false when memory runs
    // out for a node of more than 64.
    bool fill(uint16_t replicators)
    {
        m_low = ~uint64_t(0);
        if (replicators <= 64 && !m_more) return true;
        if (!makeMore()) return false;
        for (uint32_t w = 0; w < kMoreWords; ++w) m_more[w] = ~uint64_t(0);
        return true;
    }

private:
    static constexpr uint32_t kMoreWords = BitArray::bitCount / 64 - 1;

    static bool inRange(int32_t bit)
    {
        if (bit >= 0 && bit < BitArray::bitCount) return true;
        logRaw("!WARNING: ReplicatorFlags(%d): invalid bit", bit);
        return false;
    }
    bool makeMore()
    {
        if (m_more) return true;
        m_more = allocateArray<uint64_t>(kMoreWords);
        if (!m_more) return false;
        for (uint32_t w = 0; w < kMoreWords; ++w) m_more[w] = 0;
        return true;
    }

    uint64_t m_low = 0;
    uint64_t* m_more = nullptr;
};

}  // namespace Vornet_Private
