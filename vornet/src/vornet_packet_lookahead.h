#pragma once

#include <cstdint>

#include "vornet_connection.h"
#include "vornet_connection_table.h"
#include "vornet_packet.h"
#include "vornet_prefetch.h"

namespace Vornet_Private {

// A server takes in a packet for each of thousands of connections a step,
// and each packet's connection has gone cold since its last one. While one
// packet is handled, those behind it in the batch have their memory asked
// for, one layer of pointers a turn: the packet, its streams, the slot
// that names its connection, then the connection's own stages. A
// connection is found anew at each stage, so that none is read that a
// packet before has let go of.
class PacketLookahead {
public:
    static constexpr int kDepth = 3 + VNet_Connection::kPrefetchStages;

    PacketLookahead(const ConnectionTable* connections, VNet_Packet* const* batch, int32_t count)
        : m_connections(connections), m_batch(batch), m_count(count)
    {
    }

    // Before the packet at `index` is handled: each packet ahead gets the
    // stage of its distance, the nearest the deepest.
    void prefetchFor(int32_t index) const
    {
        for (int distance = 1; distance <= kDepth && index + distance < m_count; ++distance)
            prefetchStage(m_batch[index + distance], kDepth - distance);
    }

private:
    void prefetchStage(const VNet_Packet* packet, int stage) const
    {
        if (stage == 0) {
            prefetchBlock(packet, sizeof(VNet_Packet));
        } else if (stage == 1) {
            prefetchBlock(packet->getStream(), kCacheLine);
            prefetchBlock(packet->getHeaderStream(), kCacheLine);
        } else if (m_connections && packet->getMark() == VNet_Packet::MarkNone) {
            if (stage == 2) {
                m_connections->prefetchByAddress(packet->getSource());
            } else if (const VNet_Connection* connection = m_connections->findByAddress(packet->getSource())) {
                connection->prefetchStage(stage - 3);
            }
        }
    }

    const ConnectionTable* m_connections;
    VNet_Packet* const* m_batch;
    int32_t m_count;
};

}  // namespace Vornet_Private
