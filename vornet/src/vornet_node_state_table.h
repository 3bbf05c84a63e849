#pragma once

#include <cstdint>
#include <cstring>

#include "vornet_memory.h"

namespace Vornet_Private {

struct NodeConnState;

// A node's states for the connections linked to it, by connection id.
// Connection ids are never reused, so a table indexed by id would grow with
// every connection the control ever had, in every node; this one holds the
// node's states in entries sorted by id.
//
// A removed state leaves its entry behind as a hole, and the holes are
// squeezed out together once they outnumber the states. Connections mostly
// go in the order they came, so closing the first of a node seen by every
// connection would otherwise move all the entries after it, and closing
// them all would cost the square of their number.
class NodeStateTable : public HookAllocated {
public:
    NodeStateTable() = default;
    ~NodeStateTable() { release(m_entries); }
    NodeStateTable(const NodeStateTable&) = delete;
    NodeStateTable& operator=(const NodeStateTable&) = delete;

    int32_t count() const { return m_count; }
    // For asking for the entries ahead of use: their block, and the state
    // of the first (a control node's only one).
    const void* entryBlock() const { return m_entries; }
    const NodeConnState* firstState() const { return m_used ? m_entries[0].state : nullptr; }

    NodeConnState* find(uint32_t connectionId) const
    {
        const int32_t at = lowerBound(connectionId);
        return at < m_used && m_entries[at].id == connectionId ? m_entries[at].state : nullptr;
    }

    // False, the table unchanged, when the id has a state already or memory
    // runs out.
    bool insert(uint32_t connectionId, NodeConnState* state)
    {
        if (!state) return false;
        int32_t at = lowerBound(connectionId);
        if (at < m_used && m_entries[at].id == connectionId) {
            if (m_entries[at].state) return false;
            m_entries[at].state = state;
            ++m_count;
            return true;
        }
        if (m_used == m_capacity) {
            // Squeezing out a few holes would leave the table full again
            // for the next state, and a node whose connections come and go
            // at a steady count would move every entry each time.
            if (holes() > 0 && holes() >= m_used / 4) {
                squeeze();
                at = lowerBound(connectionId);
            } else if (!grow()) {
                return false;
            }
        }
        std::memmove(&m_entries[at + 1], &m_entries[at], sizeof(Entry) * size_t(m_used - at));
        m_entries[at] = Entry{connectionId, state};
        ++m_used;
        ++m_count;
        return true;
    }

    // The state leaves the table; its owner destroys it.
    void remove(uint32_t connectionId)
    {
        const int32_t at = lowerBound(connectionId);
        if (at == m_used || m_entries[at].id != connectionId || !m_entries[at].state) return;
        m_entries[at].state = nullptr;
        --m_count;
        if (holes() > m_count) squeeze();
    }

    // The states in ascending id order, null after the last. The iterator
    // holds the id of the state returned, so the walk may remove that state
    // and go on.
    NodeConnState* first(uint32_t& iterator) const { return from(0, iterator); }
    NodeConnState* next(uint32_t& iterator) const
    {
        return iterator == UINT32_MAX ? nullptr : from(lowerBound(iterator + 1), iterator);
    }

private:
    // A hole when the state is null: the id's state was removed.
    struct Entry {
        uint32_t id;
        NodeConnState* state;
    };

    int32_t holes() const { return m_used - m_count; }

    // Moves the states together over the holes, in their order.
    void squeeze()
    {
        int32_t kept = 0;
        for (int32_t at = 0; at < m_used; ++at) {
            if (m_entries[at].state) m_entries[kept++] = m_entries[at];
        }
        m_used = kept;
    }

    int32_t lowerBound(uint32_t connectionId) const
    {
        // A node's connections mostly came one after another, so their ids
        // run without gaps: where such a run puts the id is tried first,
        // which spares the search on every packet's walk over the nodes.
        if (m_used > 0) {
            const uint32_t guess = connectionId - m_entries[0].id;
            if (guess < uint32_t(m_used) && m_entries[guess].id == connectionId) return int32_t(guess);
        }
        int32_t low = 0;
        int32_t high = m_used;
        while (low < high) {
            const int32_t middle = (low + high) / 2;
            if (m_entries[middle].id < connectionId)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    NodeConnState* from(int32_t at, uint32_t& iterator) const
    {
        while (at < m_used && !m_entries[at].state) ++at;
        if (at >= m_used) return nullptr;
        iterator = m_entries[at].id;
        return m_entries[at].state;
    }

    bool grow()
    {
        const int32_t capacity = m_capacity ? m_capacity * 2 : 4;
        if (!widenArray(m_entries, size_t(m_used), size_t(capacity))) return false;
        m_capacity = capacity;
        return true;
    }

    Entry* m_entries = nullptr;
    // Entries in use, holes included, and the states among them.
    int32_t m_used = 0;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

}  // namespace Vornet_Private
