#pragma once

#include <cstdint>

#include "vornet_spare_chain.h"

namespace Vornet_Private {

// Objects kept for reuse by all the nodes of a control, and no more than
// the reuse needs. Kept for each node or connection state instead, what one
// of them once held would stay with it for good, however many of them
// there are; kept here, what one gives back another takes. What lay unused
// through a whole period (the fewest kept at any moment of it) is given
// back as the period ends, and the owner gives back everything once nothing
// can take it. Chained through the objects' own nextSpare, so that keeping
// one allocates nothing; discard frees one for good.
template <typename T>
class SpareStock {
public:
    explicit SpareStock(void (*discard)(T*)) : m_discard(discard) {}
    ~SpareStock() { clear(); }
    SpareStock(const SpareStock&) = delete;
    SpareStock& operator=(const SpareStock&) = delete;

    int32_t count() const { return m_chain.count(); }

    // A kept object, or null when none is kept.
    T* take()
    {
        T* item = m_chain.take();
        if (m_chain.count() < m_fewest) m_fewest = m_chain.count();
        return item;
    }
    void give(T* item) { m_chain.give(item, INT32_MAX); }
    // Gives back what none took since the last period ended.
    void endPeriod()
    {
        for (int32_t unused = m_fewest; unused > 0; --unused) m_discard(m_chain.take());
        m_fewest = m_chain.count();
    }
    void clear()
    {
        while (T* item = m_chain.take()) m_discard(item);
        m_fewest = 0;
    }

private:
    SpareChain<T> m_chain;
    int32_t m_fewest = 0;
    void (*m_discard)(T*);
};

}  // namespace Vornet_Private
