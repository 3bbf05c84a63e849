/*
 * Keeps each connection of a control findable by peer address and by id, and lists it under its
 * level. insert files a connection in the address index, then the id index, then the level list,
 * and undoes the earlier filings when a later one fails, so a connection ends up in all three or
 * in none. The connection carries its own address key and level-list node, which remove, rehash
 * and setLevel use to take it out of the place it was put. The table creates the level lists on
 * first use and owns them; it does not own the connections.
 */
#include "vornet_connection_table.h"

#include "vornet_address_key.h"
#include "vornet_connection.h"

namespace Vornet_Private {

ConnectionTable::ConnectionTable(int32_t expectedConnections)
{
    // If either reserve fails, isValid is false and the other methods return at once. A failed
    // address reserve also skips reserving the id index.
    m_valid = m_byAddress.reserve(expectedConnections) && m_byId.reserve(expectedConnections);
}

ConnectionTable::~ConnectionTable()
{
    uint32_t level = 0;
    // Visits only used slots, since first and next advance level themselves. Only the lists are
    // deleted, never the connections in them.
    for (ConnectionList* list = m_byLevel.first(level); level < m_byLevel.getSlotCount(); list = m_byLevel.next(level))
        delete list;
}

ConnectionList* ConnectionTable::levelList(int8_t level, bool create)
{
    // A negative level has no list, so a connection at such a level is in no level list.
    if (level < 0) return nullptr;
    const uint32_t slot = static_cast<uint32_t>(level);
    if (m_byLevel.getState(slot) == IdHandler<ConnectionList*>::Used) return m_byLevel.get(slot);
    if (!create) return nullptr;
    auto* list = new ConnectionList;
    if (!list || m_byLevel.reserve(slot) < 0) {
        delete list;
        return nullptr;
    }
    m_byLevel.set(slot, list);
    return list;
}

const ConnectionList* ConnectionTable::connectionsAtLevel(int8_t level) const
{
    return const_cast<ConnectionTable*>(this)->levelList(level, false);
}

bool ConnectionTable::insert(VNet_Connection* connection)
{
    if (!m_valid) return false;
    // The level list is made first, so its failure needs no undo. It stays afterwards, empty, even
    // when a later step fails.
    ConnectionList* level = levelList(connection->getLevel(), true);
    if (!level || !fileByAddress(connection)) return false;
    if (!m_byId.insert(connection->getId(), connection)) {
        m_byAddress.erase(connection->addressKey, connection);
        return false;
    }
    connection->levelItem = level->append(connection);
    if (!connection->levelItem) {
        m_byAddress.erase(connection->addressKey, connection);
        m_byId.erase(connection->getId(), connection);
        return false;
    }
    return true;
}

bool ConnectionTable::fileByAddress(VNet_Connection* connection)
{
    // The key is stored on the connection so that remove and rehash erase under the key it was
    // filed with, not under the peer's current address.
    connection->addressKey = addressKey(connection->getPeer());
    // No lookup ever finds such a peer, so it takes no slot.
    if (connection->addressKey == kMatchlessAddressKey) return true;
    if (m_byAddress.insert(connection->addressKey, connection)) return true;
    // On failure the connection counts as unresolved, so a later erase does not use a key it was
    // never filed under.
    connection->addressKey = kMatchlessAddressKey;
    return false;
}

void ConnectionTable::remove(VNet_Connection* connection)
{
    if (!m_valid) return;
    m_byAddress.erase(connection->addressKey, connection);
    m_byId.erase(connection->getId(), connection);
    leaveLevel(connection);
}

void ConnectionTable::leaveLevel(VNet_Connection* connection)
{
    // The list is found from the connection's current level, so this must run before that level
    // changes. Clearing levelItem makes a second call do nothing.
    ConnectionList* list = levelList(connection->getLevel(), false);
    if (list && connection->levelItem) list->remove(static_cast<ConnectionList::Node*>(connection->levelItem));
    connection->levelItem = nullptr;
}

VNet_Connection* ConnectionTable::findByAddress(const VNet_Address& address) const
{
    const uint64_t key = addressKey(address);
    if (!m_valid || key == kMatchlessAddressKey) return nullptr;
    return m_byAddress.find(key);
}

void ConnectionTable::prefetchByAddress(const VNet_Address& address) const
{
    if (m_valid) m_byAddress.prefetch(addressKey(address));
}

VNet_Connection* ConnectionTable::findById(uint32_t id) const
{
    // Id 0 never finds a connection.
    if (!m_valid || id == 0) return nullptr;
    return m_byId.find(id);
}

// Out of memory the connection is left unfindable by address, as an
// unresolved one is, rather than under a key that no longer fits it.
void ConnectionTable::rehash(VNet_Connection* connection)
{
    if (!m_valid) return;
    m_byAddress.erase(connection->addressKey, connection);
    (void)fileByAddress(connection);
}

void ConnectionTable::setLevel(VNet_Connection* connection, int8_t level, bool skipLeaving, bool skipJoining)
{
    if (!skipLeaving) leaveLevel(connection);
    if (skipJoining) return;
    // If no list can be made, levelItem stays as leaveLevel left it (null), yet the new level is
    // still recorded.
    if (ConnectionList* list = levelList(level, true)) connection->levelItem = list->append(connection);
    connection->setLevel(level);
}

}  // namespace Vornet_Private
