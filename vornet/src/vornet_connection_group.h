#pragma once

#include <cstdint>

#include "vornet_array.h"
#include "vornet_idhandler.h"
#include "vornet_memory.h"

namespace Vornet_Private {

// The connection ids of one group, each in a slot of its own. A hash of the
// ids tells each one's slot, so that a connection leaves the group that
// holds all of a server's connections as fast as it leaves a group of two.
// Once an id is in the group twice, the hash no longer tells which of its
// slots comes first: it is dropped and the slots are walked, as they are
// until the group is empty again.
class ConnectionGroup : public HookAllocated {
public:
    explicit ConnectionGroup(uint32_t sizeHint) : m_members(sizeHint) {}
    ConnectionGroup(const ConnectionGroup&) = delete;
    ConnectionGroup& operator=(const ConnectionGroup&) = delete;

    // False when the slots could not be allocated.
    bool isValid() const { return m_members.getSlotCount() != 0; }
    bool add(uint32_t connectionId);
    // Empties the first slot that holds the id; false when none does.
    bool remove(uint32_t connectionId);
    const IdHandler<uint32_t>& members() const { return m_members; }

private:
    struct Entry {
        uint32_t connectionId;
        // 0 marks an empty entry.
        uint32_t slotPlusOne;
    };

    static constexpr uint32_t kFirstHashBits = 5;

    // The id's own entry: the top bits of a product that spreads ids which
    // follow one another, or differ only in their high bits, over the whole
    // hash.
    uint32_t home(uint32_t connectionId) const { return (connectionId * 2654435761u) >> (32 - m_hashBits); }
    // The entry of the id, or the empty one where it would go.
    int32_t findEntry(uint32_t connectionId);
    void noteSlot(uint32_t connectionId, uint32_t slot);
    void forgetEntry(int32_t index);
    // Doubles the hash, so that at most half of it is taken.
    void growHash();
    bool removeByWalk(uint32_t connectionId);

    IdHandler<uint32_t> m_members;
    ARRAY<Entry> m_hash;
    int32_t m_hashed = 0;
    uint32_t m_hashBits = 0;
    bool m_repeats = false;
};

}  // namespace Vornet_Private
