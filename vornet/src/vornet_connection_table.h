#pragma once

#include <cstdint>

#include "vornet/vornet_address.h"
#include "vornet_idhandler.h"
#include "vornet_key_index.h"
#include "vornet_list.h"
#include "vornet_memory.h"

namespace Vornet_Private {

class VNet_Connection;
using ConnectionList = LIST<VNet_Connection*>;

// The connections of one control, found by peer address and by id, and
// listed per vornlevel so that nodes reach every connection at a level.
// Finding one, which every datagram does, reads the index slot and the
// connection, however many connections there are.
class ConnectionTable : public HookAllocated {
public:
    // Room for that many connections before the indexes grow; false from
    // isValid when it could not be allocated.
    explicit ConnectionTable(int32_t expectedConnections);
    ~ConnectionTable();
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;

    bool isValid() const { return m_valid; }
    bool insert(VNet_Connection* connection);
    void remove(VNet_Connection* connection);
    VNet_Connection* findByAddress(const VNet_Address& address) const;
    // Asks for the line a findByAddress of the address reads first.
    void prefetchByAddress(const VNet_Address& address) const;
    VNet_Connection* findById(uint32_t id) const;
    // Files the connection under its peer's current address, which has
    // changed since it was filed.
    void rehash(VNet_Connection* connection);
    // Moves the connection between level lists; either step may be skipped.
    void setLevel(VNet_Connection* connection, int8_t level, bool skipLeaving, bool skipJoining);
    // Null when no connection ever entered the level.
    const ConnectionList* connectionsAtLevel(int8_t level) const;

private:
    ConnectionList* levelList(int8_t level, bool create);
    // Files the connection under its peer's address and keeps the key it
    // used, which later changes of the address cannot alter.
    bool fileByAddress(VNet_Connection* connection);
    // Removes the connection from its level's list.
    void leaveLevel(VNet_Connection* connection);

    bool m_valid = true;
    KeyIndex<VNet_Connection> m_byAddress;
    KeyIndex<VNet_Connection> m_byId;
    IdHandler<ConnectionList*> m_byLevel;
};

}  // namespace Vornet_Private
