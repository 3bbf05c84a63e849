#pragma once

#include <cstdint>

#include "vornet_spare_chain.h"
#include "vornet_spare_need.h"

namespace Vornet_Private {

// Objects kept for reuse by all the nodes of a control, and no more than
// the reuse needs. Kept for each node or connection state instead, what one
// of them once held would stay with it for good, however many of them
// there are; kept here, what one gives back another takes. As a period
// ends, what lies beyond the need of the last periods (SpareNeed) is given
// back, and the owner gives back everything once nothing can take it.
// Chained through the objects' own nextSpare, so that keeping one
// allocates nothing; discard frees one for good.
template <typename T>
class SpareStock {
public:
    explicit SpareStock(void (*discard)(T*)) : m_discard(discard) {}
    ~SpareStock() { clear(); }
    SpareStock(const SpareStock&) = delete;
    SpareStock& operator=(const SpareStock&) = delete;

    int32_t count() const { return m_chain.count(); }

    // A kept object, or null when none is kept; the taker then makes one.
    T* take()
    {
        m_need.taken();
        return m_chain.take();
    }
    void give(T* item)
    {
        m_need.given();
        m_chain.give(item, INT32_MAX);
    }
    // Gives back what the traffic of the last periods did not need.
    void endPeriod()
    {
        for (int32_t unneeded = m_chain.count() - m_need.endPeriod(); unneeded > 0; --unneeded)
            m_discard(m_chain.take());
    }
    // Gives back everything and forgets what was needed.
    void clear()
    {
        while (T* item = m_chain.take()) m_discard(item);
        m_need.forget();
    }

private:
    SpareChain<T> m_chain;
    SpareNeed m_need;
    void (*m_discard)(T*);
};

}  // namespace Vornet_Private
