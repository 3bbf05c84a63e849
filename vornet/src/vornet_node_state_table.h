#pragma once

#include <cstdint>
#include <cstring>

#include "vornet_memory.h"

namespace Vornet_Private {

struct NodeConnState;

// A node's states for the connections linked to it, by connection id.
// Connection ids are never reused, so a table indexed by id would grow with
// every connection the control ever had, in every node; this one holds as
// many entries as the node has states, sorted by id.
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
    const NodeConnState* firstState() const { return m_count ? m_entries[0].state : nullptr; }

    NodeConnState* find(uint32_t connectionId) const
    {
        const int32_t at = lowerBound(connectionId);
        return at < m_count && m_entries[at].id == connectionId ? m_entries[at].state : nullptr;
    }

    // False, the table unchanged, when the id has a state already or memory
    // runs out.
    bool insert(uint32_t connectionId, NodeConnState* state)
    {
        const int32_t at = lowerBound(connectionId);
        if (!state || (at < m_count && m_entries[at].id == connectionId)) return false;
        if (m_count == m_capacity && !grow()) return false;
        std::memmove(&m_entries[at + 1], &m_entries[at], sizeof(Entry) * size_t(m_count - at));
        m_entries[at] = Entry{connectionId, state};
        ++m_count;
        return true;
    }

    // The state leaves the table; its owner destroys it.
    void remove(uint32_t connectionId)
    {
        const int32_t at = lowerBound(connectionId);
        if (at == m_count || m_entries[at].id != connectionId) return;
        --m_count;
        std::memmove(&m_entries[at], &m_entries[at + 1], sizeof(Entry) * size_t(m_count - at));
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
    struct Entry {
        uint32_t id;
        NodeConnState* state;
    };

    int32_t lowerBound(uint32_t connectionId) const
    {
        // A node's connections mostly came one after another, so their ids
        // run without gaps: where such a run puts the id is tried first,
        // which spares the search on every packet's walk over the nodes.
        if (m_count > 0) {
            const uint32_t guess = connectionId - m_entries[0].id;
            if (guess < uint32_t(m_count) && m_entries[guess].id == connectionId) return int32_t(guess);
        }
        int32_t low = 0;
        int32_t high = m_count;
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
        if (at >= m_count) return nullptr;
        iterator = m_entries[at].id;
        return m_entries[at].state;
    }

    bool grow()
    {
        const int32_t capacity = m_capacity ? m_capacity * 2 : 4;
        if (!widenArray(m_entries, size_t(m_count), size_t(capacity))) return false;
        m_capacity = capacity;
        return true;
    }

    Entry* m_entries = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

}  // namespace Vornet_Private
