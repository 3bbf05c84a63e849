/*
 * Keeps a group's connection ids in IdHandler slots and, while each id is in the group once, an
 * open-addressed hash from id to slot plus one. add takes a slot before touching the hash. Finding
 * the id already hashed switches the group to walking and empties the hash. remove then walks the
 * slots until the group is empty, after which hashing starts over.
 */
#include "vornet_connection_group.h"

namespace Vornet_Private {

bool ConnectionGroup::add(uint32_t connectionId)
{
    const int32_t slot = m_members.reserveNext();
    if (slot < 0) return false;
    m_members.set(static_cast<uint32_t>(slot), connectionId);
    if (m_repeats) return true;
    // Grows before the insert that would take more than half: from nothing, 2 > 0 gives 32
    // entries; with 16 of 32 taken, the 17th gives 34 > 32 and the hash doubles to 64.
    if (2 * (m_hashed + 1) > m_hash.getCount()) growHash();
    // The id's slot is already set, so the group keeps both copies even as the hash is dropped.
    if (m_hash[findEntry(connectionId)].slotPlusOne != 0) {
        m_repeats = true;
        m_hash.fill(Entry{0, 0});
        m_hashed = 0;
        return true;
    }
    noteSlot(connectionId, static_cast<uint32_t>(slot));
    return true;
}

bool ConnectionGroup::remove(uint32_t connectionId)
{
    bool removed = false;
    if (m_repeats) {
        removed = removeByWalk(connectionId);
    } else if (m_hashed > 0) {
        const int32_t index = findEntry(connectionId);
        removed = m_hash[index].slotPlusOne != 0;
        if (removed) {
            m_members.remove(m_hash[index].slotPlusOne - 1);
            forgetEntry(index);
        }
    }
    // With no slots used no repeat is left, and the hash emptied at the switch serves again.
    if (m_members.getUsedCount() == 0) m_repeats = false;
    return removed;
}

int32_t ConnectionGroup::findEntry(uint32_t connectionId)
{
    const uint32_t mask = uint32_t(m_hash.getCount()) - 1;
    uint32_t index = home(connectionId);
    // The hash is never more than half full, so this probe always reaches an empty entry.
    while (m_hash[int32_t(index)].slotPlusOne != 0 && m_hash[int32_t(index)].connectionId != connectionId)
        index = (index + 1) & mask;
    return int32_t(index);
}

void ConnectionGroup::noteSlot(uint32_t connectionId, uint32_t slot)
{
    m_hash[findEntry(connectionId)] = Entry{connectionId, slot + 1};
    ++m_hashed;
}

// Linear probing without tombstones: the entries behind the emptied one
// that could not sit in their own place move up into the gap, so that
// every probe still ends at the first empty entry.
void ConnectionGroup::forgetEntry(int32_t index)
{
    const uint32_t mask = uint32_t(m_hash.getCount()) - 1;
    uint32_t gap = uint32_t(index);
    for (uint32_t next = (gap + 1) & mask; m_hash[int32_t(next)].slotPlusOne != 0; next = (next + 1) & mask) {
        const uint32_t own = home(m_hash[int32_t(next)].connectionId);
        // Whether its own place lies cyclically in (gap, next]: then the
        // entry cannot move up.
        const bool staysPut = gap <= next ? (gap < own && own <= next) : (gap < own || own <= next);
        if (staysPut) continue;
        m_hash[int32_t(gap)] = m_hash[int32_t(next)];
        gap = next;
    }
    m_hash[int32_t(gap)] = Entry{0, 0};
    --m_hashed;
}

void ConnectionGroup::growHash()
{
    if (m_hash.getCount() == 0) {
        m_hash.setSize(1 << kFirstHashBits);
        m_hashBits = kFirstHashBits;
        return;
    }
    ARRAY<Entry> old;
    old.setSize(m_hash.getCount());
    for (int32_t i = 0; i < m_hash.getCount(); ++i) old[i] = m_hash[i];
    m_hash.setSize(2 * old.getCount());
    // The bits rise before the entries go back in, because home places them by m_hashBits.
    // m_hashed restarts at 0 because noteSlot counts each entry again.
    ++m_hashBits;
    m_hashed = 0;
    for (int32_t i = 0; i < old.getCount(); ++i) {
        if (old[i].slotPlusOne != 0) noteSlot(old[i].connectionId, old[i].slotPlusOne - 1);
    }
}

bool ConnectionGroup::removeByWalk(uint32_t connectionId)
{
    uint32_t slot = 0;
    // Slots are visited in order, so the lowest slot holding the id is the one emptied.
    for (uint32_t member = m_members.first(slot); slot < m_members.getSlotCount(); member = m_members.next(slot)) {
        if (member == connectionId) {
            m_members.remove(slot);
            return true;
        }
    }
    return false;
}

}  // namespace Vornet_Private
