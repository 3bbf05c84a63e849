/*
 * Maps small integer ids to connection groups, each a set of connection ids, and offers create,
 * destroy, membership, size and iteration calls on them. The manager owns one GroupTable, which
 * owns every Group it holds. Every call looks its group up through find, which gives null for any
 * id whose slot is not in use, so a call on an unknown id returns 0 or false or does nothing.
 * Iteration is by slot: getFirstConnection sets the caller's iterator and getNextConnection moves
 * it on until the members' slot count is passed.
 */
#include "vornet/vornet_conngroup.h"

#include "vornet_connection_group.h"
#include "vornet_idhandler.h"
#include "vornet_log.h"
#include "vornet_memory.h"

namespace Vornet_Private {

using Group = ConnectionGroup;

// The groups by id; id 0 is reserved so that it never names a group.
class GroupTable : public HookAllocated {
public:
    GroupTable() { groups.reserve(0); }
    ~GroupTable()
    {
        uint32_t id = 0;
        // first and next write the slot they land on into id, and the loop ends once id reaches
        // the slot count, so the group of each used slot is deleted once.
        for (Group* group = groups.first(id); id < groups.getSlotCount(); group = groups.next(id)) delete group;
    }

    Group* find(uint32_t id) const
    {
        // Only a slot in the Used state yields its group; an id in any other state gives null.
        return groups.getState(id) == IdHandler<Group*>::Used ? groups.get(id) : nullptr;
    }

    IdHandler<Group*> groups;
};

}  // namespace Vornet_Private

using Vornet_Private::Group;
using Vornet_Private::GroupTable;

VNET_DEFINE_HOOK_ALLOCATION(VNet_ConnGroupManager)

VNet_ConnGroupManager::VNet_ConnGroupManager() : m_table(new GroupTable)
{
    if (!m_table) Vornet_Private::logMessage(Vornet_Private::LogError, "VNet_ConnGroupManager:: out of memory");
}

VNet_ConnGroupManager::~VNet_ConnGroupManager()
{
    delete m_table;
}

unsigned int VNet_ConnGroupManager::createGroup(unsigned int sizeHint)
{
    if (!m_table) return 0;
    // A hint of 0 becomes 16.
    auto* group = new Group(sizeHint ? sizeHint : 16);
    if (!group || !group->isValid()) {
        delete group;
        return 0;
    }
    // The id is reserved only after the group proved valid, so a failed group takes no slot; a
    // negative result means no id could be reserved, and the group is deleted.
    const int32_t id = m_table->groups.reserveNext();
    if (id < 0) {
        delete group;
        return 0;
    }
    m_table->groups.set(static_cast<uint32_t>(id), group);
    return static_cast<unsigned int>(id);
}

void VNet_ConnGroupManager::destroyGroup(unsigned int id)
{
    Group* group = m_table ? m_table->find(id) : nullptr;
    if (!group) return;
    // The group is deleted first and its slot freed after, so find no longer reaches the deleted
    // pointer.
    delete group;
    m_table->groups.remove(id);
}

bool VNet_ConnGroupManager::addConnection(unsigned int id, unsigned int connectionId)
{
    Group* group = m_table ? m_table->find(id) : nullptr;
    return group && group->add(connectionId);
}

bool VNet_ConnGroupManager::removeConnection(unsigned int id, unsigned int connectionId)
{
    Group* group = m_table ? m_table->find(id) : nullptr;
    return group && group->remove(connectionId);
}

bool VNet_ConnGroupManager::checkGroupExists(unsigned int id) const
{
    return m_table && m_table->find(id) != nullptr;
}

unsigned int VNet_ConnGroupManager::getGroupSize(unsigned int id) const
{
    Group* group = m_table ? m_table->find(id) : nullptr;
    // The size is the members' used count, not their slot count; an unknown id also gives 0.
    return group ? static_cast<unsigned int>(group->members().getUsedCount()) : 0;
}

unsigned int VNet_ConnGroupManager::getFirstConnection(unsigned int id, unsigned int& iterator) const
{
    Group* group = m_table ? m_table->find(id) : nullptr;
    if (!group) return 0;
    const auto& members = group->members();
    uint32_t slot = 0;
    // first writes the slot of the first member into slot; a slot at or past the slot count means
    // the group is empty, reported as 0.
    const uint32_t member = members.first(slot);
    iterator = slot;
    return slot < members.getSlotCount() ? member : 0;
}

unsigned int VNet_ConnGroupManager::getNextConnection(unsigned int id, unsigned int& iterator) const
{
    Group* group = m_table ? m_table->find(id) : nullptr;
    // An iterator already at or past the end stays there and keeps returning 0.
    if (!group || iterator >= group->members().getSlotCount()) return 0;
    const auto& members = group->members();
    uint32_t slot = iterator;
    const uint32_t member = members.next(slot);
    iterator = slot;
    return slot < members.getSlotCount() ? member : 0;
}

void VNet_ConnGroupManager::Clear()
{
    delete m_table;
    // Every group goes with the old table, including any created at start; ids are then handed out
    // from the fresh table.
    m_table = new GroupTable;
    if (!m_table) Vornet_Private::logMessage(Vornet_Private::LogError, "VNet_ConnGroupManager:: out of memory");
}
