#pragma once

#include <cstdint>

#include "vornet/vornet_address.h"
#include "vornet_connection.h"
#include "vornet_list.h"
#include "vornet_memory.h"

class VNet_Control_Private;
class VNet_Packet;

namespace Vornet_Private {

// Short records of the connections a control ended because the peer
// disconnected. The acknowledgement of the peer's disconnect went once, and
// the connection is gone: were it lost, the peer would send its disconnect
// again and again and end by its time-out. So for as long as the peer may
// keep trying, its disconnect, and copies of the packets the connection
// took, are acknowledged again (answerTo).
class EndedConnections {
public:
    // Records kept at most: when more connections end at once, the oldest
    // record goes; its peer, should its acknowledgement be lost, times out.
    static constexpr int32_t kMostRecords = 256;

    EndedConnections() = default;
    ~EndedConnections();
    EndedConnections(const EndedConnections&) = delete;
    EndedConnections& operator=(const EndedConnections&) = delete;

    void keep(const VNet_Address& peer, const AckSection& section, const SimulatedLink& link, uint32_t now);
    // Whether the datagram, from no connection's peer, came from the peer of
    // an ended connection and is taken care of: a numbered packet is
    // answered, a raw one dropped. A connection request is not: the peer
    // started anew, and its record goes.
    bool answer(VNet_Packet* packet, VNet_Control_Private* control);
    // Drops the records whose peers have given up by now.
    void expire(uint32_t now);
    int32_t count() const { return m_records.count(); }

private:
    struct Record : HookAllocated {
        VNet_Address peer;
        uint64_t key = 0;
        AckSection section;
        SimulatedLink link;
        uint32_t endedAt = 0;
    };

    Record* find(uint64_t key) const;
    void drop(Record* record);
    static bool answerTo(const Record& record, int32_t kind, uint8_t number, AckSection* section);
    void sendSection(Record& record, const AckSection& section, VNet_Control_Private* control);

    LIST<Record*> m_records;
};

}  // namespace Vornet_Private
