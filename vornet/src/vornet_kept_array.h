#pragma once

#include <cstdint>
#include <type_traits>

#include "vornet_memory.h"

namespace Vornet_Private {

// Plain records in one block that keeps its size when emptied: a list that
// fills and empties again and again, as a packet's records do from one
// packet to the next, allocates only until it has held the most it holds.
// Its first record is reached as a LIST's is, through first()->payload.
template <typename T>
class KeptArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "KeptArray holds integers and small plain records");

public:
    struct Entry {
        T payload;
    };
    class Iterator {
    public:
        explicit Iterator(const Entry* at) : m_at(at) {}
        const T& operator*() const { return m_at->payload; }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

    private:
        const Entry* m_at;
    };

    KeptArray() = default;
    ~KeptArray() { release(m_data); }
    KeptArray(const KeptArray&) = delete;
    KeptArray& operator=(const KeptArray&) = delete;

    int32_t count() const { return m_count; }
    Iterator begin() const { return Iterator(m_data); }
    Iterator end() const { return Iterator(m_data + m_count); }
    // Null when empty.
    const Entry* first() const { return m_count ? m_data : nullptr; }
    T& last() { return m_data[m_count - 1].payload; }
    const T& at(int32_t index) const { return m_data[index].payload; }

    // False, the array unchanged, when memory runs out.
    bool append(const T& item)
    {
        if (m_count == m_capacity) {
            const int32_t wider = m_capacity ? m_capacity * 2 : 8;
            if (!widenArray(m_data, size_t(m_count), size_t(wider))) return false;
            m_capacity = wider;
        }
        m_data[m_count++].payload = item;
        return true;
    }
    void removeLast()
    {
        if (m_count > 0) --m_count;
    }
    void clear() { m_count = 0; }

private:
    Entry* m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

}  // namespace Vornet_Private
