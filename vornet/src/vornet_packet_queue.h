#pragma once

#include <cstdint>

#include "vornet_packet.h"

namespace Vornet_Private {

// Received packets in the order they arrived, chained through the packets
// themselves: a socket that takes in a packet for every connection on
// every step allocates nothing to queue them. A packet is in one queue at
// most; the queue owns none of them, and its owner guards it.
class PacketQueue {
public:
    PacketQueue() = default;
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    int32_t count() const { return m_count; }

    void append(VNet_Packet* packet)
    {
        packet->setNextQueued(nullptr);
        if (m_last) {
            m_last->setNextQueued(packet);
        } else {
            m_first = packet;
        }
        m_last = packet;
        ++m_count;
    }

    template <typename Test>
    bool contains(Test accepts) const
    {
        for (VNet_Packet* packet = m_first; packet; packet = packet->nextQueued()) {
            if (accepts(packet)) return true;
        }
        return false;
    }

    // Unlinks up to `most` of the oldest packets the test accepts into
    // `out`, oldest first, in one pass; returns how many.
    template <typename Test>
    int32_t takeUpTo(Test accepts, VNet_Packet** out, int32_t most)
    {
        int32_t taken = 0;
        VNet_Packet* previous = nullptr;
        for (VNet_Packet* packet = m_first; packet && taken < most;) {
            VNet_Packet* next = packet->nextQueued();
            if (accepts(packet)) {
                out[taken++] = unlink(previous, packet);
            } else {
                previous = packet;
            }
            packet = next;
        }
        return taken;
    }

    // Unlinks every packet the test accepts, oldest first, and hands each
    // to `take`; one pass however many there are.
    template <typename Test, typename Take>
    void takeEvery(Test accepts, Take take)
    {
        VNet_Packet* previous = nullptr;
        for (VNet_Packet* packet = m_first; packet;) {
            VNet_Packet* next = packet->nextQueued();
            if (accepts(packet)) {
                take(unlink(previous, packet));
            } else {
                previous = packet;
            }
            packet = next;
        }
    }

private:
    // Takes the packet out from behind its predecessor (null for the first).
    VNet_Packet* unlink(VNet_Packet* previous, VNet_Packet* packet)
    {
        if (previous) {
            previous->setNextQueued(packet->nextQueued());
        } else {
            m_first = packet->nextQueued();
        }
        if (m_last == packet) m_last = previous;
        packet->setNextQueued(nullptr);
        --m_count;
        return packet;
    }

    VNet_Packet* m_first = nullptr;
    VNet_Packet* m_last = nullptr;
    int32_t m_count = 0;
};

}  // namespace Vornet_Private
