#pragma once

#include <cstdint>

namespace Vornet_Private {

// Objects kept for reuse, chained through their own nextSpare: unlike a
// SpareList, keeping one allocates nothing, however many come and go at
// once. The owner resets an object when it takes it; what is kept is
// deleted with the chain unless the owner took it back before.
template <typename T>
class SpareChain {
public:
    SpareChain() = default;
    ~SpareChain()
    {
        while (T* item = take()) delete item;
    }
    SpareChain(const SpareChain&) = delete;
    SpareChain& operator=(const SpareChain&) = delete;

    int32_t count() const { return m_count; }

    // A kept object, or null when none is kept.
    T* take()
    {
        T* item = m_first;
        if (!item) return nullptr;
        m_first = item->nextSpare;
        item->nextSpare = nullptr;
        --m_count;
        return item;
    }
    // False, the object not kept, once limit objects are kept.
    bool give(T* item, int32_t limit)
    {
        if (m_count >= limit) return false;
        item->nextSpare = m_first;
        m_first = item;
        ++m_count;
        return true;
    }

private:
    T* m_first = nullptr;
    int32_t m_count = 0;
};

}  // namespace Vornet_Private
