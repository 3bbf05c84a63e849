/*
 * Hands out packets and bit streams from two mutex-guarded shelves of spares, and takes them back
 * after use. makePacket takes a stream first, then packet memory, and builds the packet in that
 * memory; recycle takes a packet apart, shelving its streams and its memory separately. The number
 * of users sets the bound on each shelf. The shelves' room only grows, and removeUser trims the
 * spares back down to the bound.
 */
#include "vornet_packet_pool.h"

#include <new>

#include "vornet/vornet_bitstream.h"
#include "vornet_log.h"
#include "vornet_packet.h"

namespace Vornet_Private {

namespace {

void freeStream(VNet_BitStream* stream)
{
    stream->setFlag(VNET_BS_LOCKED_FLAG, false);
    delete stream;
}

}  // namespace

PacketPool::PacketPool()
{
    // No users yet, so this gives room for kKeptUnused places on each shelf.
    makeRoom();
}

PacketPool::~PacketPool()
{
    // Shelved packet memory holds no live packet; it is released without running a destructor.
    for (int32_t i = 0; i < m_packetCount; ++i) release(m_packetMemory[i]);
    for (int32_t i = 0; i < m_streamCount; ++i) freeStream(m_streams[i]);
    release(m_packetMemory);
    release(m_streams);
}

int32_t PacketPool::bound() const
{
    // For example, 10 users allow 48 + 2 * 10 = 68 spares per shelf; with none, only 2.
    return m_users > 0 ? kKept + kKeptPerUser * m_users : kKeptUnused;
}

int32_t PacketPool::limit() const
{
    return bound() < m_room ? bound() : m_room;
}

void PacketPool::makeRoom()
{
    if (m_room >= bound()) return;
    // For example, room 68 and a bound rising to 70 give room 136, while room 0 jumps straight to
    // the bound.
    const int32_t room = m_room * 2 > bound() ? m_room * 2 : bound();
    // When memory fails the pool keeps what fits in the room it has: a
    // wider packet shelf alone changes nothing.
    const auto widened = [&](auto*& shelf, int32_t count) {
        return widenArray(shelf, static_cast<size_t>(count), static_cast<size_t>(room));
    };
    if (widened(m_packetMemory, m_packetCount) && widened(m_streams, m_streamCount)) m_room = room;
}

int32_t PacketPool::keptMost()
{
    platform::MutexLock lock(m_mutex);
    return limit();
}

void PacketPool::addUser()
{
    platform::MutexLock lock(m_mutex);
    ++m_users;
    makeRoom();
}

void PacketPool::removeUser()
{
    {
        platform::MutexLock lock(m_mutex);
        if (m_users > 0) --m_users;
    }
    // Spares are taken one at a time under the lock and freed outside it, so the mutex is never
    // held while freeing.
    void* memory = nullptr;
    VNet_BitStream* stream = nullptr;
    while (takeSurplus(memory, stream)) {
        release(memory);
        if (stream) freeStream(stream);
    }
}

bool PacketPool::takeSurplus(void*& packetMemory, VNet_BitStream*& stream)
{
    platform::MutexLock lock(m_mutex);
    packetMemory = m_packetCount > bound() ? m_packetMemory[--m_packetCount] : nullptr;
    stream = m_streamCount > bound() ? m_streams[--m_streamCount] : nullptr;
    return packetMemory || stream;
}

VNet_Packet* PacketPool::makePacket(unsigned short sizeHint)
{
    VNet_BitStream* stream = makeStream(sizeHint);
    if (!stream) return nullptr;
    void* memory = nullptr;
    {
        platform::MutexLock lock(m_mutex);
        if (m_packetCount > 0) memory = m_packetMemory[--m_packetCount];
    }
    if (!memory) memory = allocate(sizeof(VNet_Packet));
    if (!memory) {
        // No packet memory could be had, so the stream is freed here rather than shelved.
        freeStream(stream);
        return nullptr;
    }
    return ::new (memory) VNet_Packet(stream);
}

VNet_BitStream* PacketPool::makeStream(unsigned short sizeHint)
{
    VNet_BitStream* stream = nullptr;
    {
        platform::MutexLock lock(m_mutex);
        if (m_streamCount > 0) stream = m_streams[--m_streamCount];
    }
    if (!stream) return new VNet_BitStream(sizeHint);
    // A reused stream keeps its buffer and is reset to the new size hint.
    stream->rewind(sizeHint);
    return stream;
}

void PacketPool::recycle(VNet_Packet* packet)
{
    if (!packet) return;
    // The streams come off first, so the destructor finds none to free and they can go onto the
    // stream shelf.
    recycle(packet->takeStream());
    recycle(packet->takeHeaderStream());
    packet->~VNet_Packet();
    {
        platform::MutexLock lock(m_mutex);
        // The check uses limit, not bound, because the shelf has only m_room places.
        if (m_packetCount < limit()) {
            m_packetMemory[m_packetCount++] = packet;
            return;
        }
    }
    release(packet);
}

void PacketPool::recycle(VNet_BitStream* stream)
{
    if (!stream) return;
    {
        platform::MutexLock lock(m_mutex);
        if (m_streamCount < limit()) {
            m_streams[m_streamCount++] = stream;
            return;
        }
    }
    freeStream(stream);
}

}  // namespace Vornet_Private
