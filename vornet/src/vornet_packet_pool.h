#pragma once

#include <cstdint>

#include "platform/Thread.h"
#include "vornet_memory.h"

class VNet_BitStream;
class VNet_Packet;

namespace Vornet_Private {

// A socket's spare packets and streams, kept with their buffers for the
// next datagram, so that sending and receiving in steady state allocate
// nothing. A packet the socket sends over UDP, or that a control has
// handled after taking it from the socket, comes back here; the socket
// reader and the connections that send through the socket take from here.
// Those run on two threads, so the pool has a mutex of its own, taken
// after any other lock and never together with the queue's.
//
// A server socket's packets go out and come back once per step for every
// connection on it, so the pool keeps room in proportion to the
// connections that use the socket; what comes back beyond that is freed.
// Once no connection uses the socket, what it keeps is what a request to
// connect and the answer to it need: the window the connections had is
// given back with them.
class PacketPool {
public:
    // Enough for a full window of packets and their resend copies in each
    // direction, while any connection uses the socket.
    static constexpr int32_t kKept = 48;
    // While none does.
    static constexpr int32_t kKeptUnused = 2;
    // A connection's packet on its way out and the one coming back.
    static constexpr int32_t kKeptPerUser = 2;

    PacketPool();
    ~PacketPool();
    PacketPool(const PacketPool&) = delete;
    PacketPool& operator=(const PacketPool&) = delete;

    // A packet as new, with an empty stream as new of the size hint; null
    // when memory runs out.
    VNet_Packet* makePacket(unsigned short sizeHint);
    VNet_BitStream* makeStream(unsigned short sizeHint);
    // Takes back a packet (without history record) and its streams, or a
    // stream; what the pool has no room for is freed.
    void recycle(VNet_Packet* packet);
    void recycle(VNet_BitStream* stream);

    // A connection starts or stops sending through the socket. Stopping
    // frees the spares the smaller bound no longer allows.
    void addUser();
    void removeUser();
    // The most packets, and the most streams, kept.
    int32_t keptMost();

private:
    int32_t bound() const;
    // The bound, or the room when memory kept the shelves smaller.
    int32_t limit() const;
    // Room for the bound, doubled as it grows so that connections arriving
    // one by one seldom move the shelves; under the mutex.
    void makeRoom();
    // One spare past the bound, taken off its shelf; false when none is.
    bool takeSurplus(void*& packetMemory, VNet_BitStream*& stream);

    platform::Mutex m_mutex;
    // Memory of destroyed packets, and streams that wait to be emptied, on
    // shelves of m_room places each.
    void** m_packetMemory = nullptr;
    int32_t m_packetCount = 0;
    VNet_BitStream** m_streams = nullptr;
    int32_t m_streamCount = 0;
    int32_t m_room = 0;
    int32_t m_users = 0;
};

}  // namespace Vornet_Private
