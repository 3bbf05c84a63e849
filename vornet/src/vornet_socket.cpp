/*
 * Implements the socket's shared parts: a queue of received packets, keyed by destination control
 * id, guarded by one mutex, plus per-id receiver counts and the keeper count that decides who
 * frees the socket. The reader thread calls enqueue, which refuses packets that no receiver would
 * take or that exceed the bound, while controls pop by id under the same mutex. With a width of 0
 * every packet keys to 0, so any receiver pops any packet. Closing and destruction delete whatever
 * is still queued.
 */
#include "vornet_socket.h"

#include "vornet_log.h"
#include "vornet_packet.h"

using namespace Vornet_Private;

VNet_Socket::VNet_Socket(eVNet_AddressType type) : m_type(type)
{
    m_ownAddress.setType(type);
}

VNet_Socket::~VNet_Socket()
{
    dropQueued();
}

void VNet_Socket::close()
{
    m_closed = true;
    dropQueued();
}

void VNet_Socket::list(Core* registry)
{
    // Being listed counts as one keeper, like a control hold, so the decrement in unlist balances
    // it.
    ++m_keepers;
    m_registry = registry;
}

bool VNet_Socket::unlist()
{
    m_registry = nullptr;
    return --m_keepers == 0;
}

void VNet_Socket::noteHoldingControl(const VNet_Control_Private* control)
{
    // Running out of memory here is fatal, so callers never see a failed note.
    if (!m_holdingControls.append(control)) fatalError("VNet_Socket::noteHoldingControl(): out of memory");
}

void VNet_Socket::forgetHoldingControl(const VNet_Control_Private* control)
{
    m_holdingControls.removeValue(control);
}

void VNet_Socket::dropQueued()
{
    platform::MutexLock lock(m_queueMutex);
    m_queue.takeEvery([](const VNet_Packet*) { return true; }, [](VNet_Packet* packet) { delete packet; });
}

bool VNet_Socket::setControlIDSize(unsigned char width)
{
    if (width > kMaxControlIdWidth) {
        logMessage(LogError, "VNet_Socket::setControlIDSize(): invalid control id size %d", int(width));
        return false;
    }
    m_width = width;
    m_widthSet = true;
    return true;
}

uint8_t VNet_Socket::queueKey(const VNet_Packet* packet) const
{
    // With width 0 the header carries no id: a packet addressed to id 5 still keys to 0.
    return m_width == 0 ? 0 : packet->getDestination().getControlID();
}

bool VNet_Socket::popsWith(const VNet_Packet* packet, uint8_t controlId) const
{
    return m_width == 0 || queueKey(packet) == controlId;
}

bool VNet_Socket::hasReceiverFor(uint8_t key) const
{
    // Without ids in the header a packet belongs to whichever control reads
    // the socket, whatever id that control has.
    return m_width == 0 ? m_receiverCount > 0 : m_receivers[key] > 0;
}

void VNet_Socket::attachReceiver(uint8_t controlId)
{
    platform::MutexLock lock(m_queueMutex);
    ++m_receivers[controlId];
    ++m_receiverCount;
}

void VNet_Socket::detachReceiver(uint8_t controlId)
{
    platform::MutexLock lock(m_queueMutex);
    // A detach with no matching attach is ignored, so the counts never underflow.
    if (m_receivers[controlId] == 0) return;
    --m_receivers[controlId];
    --m_receiverCount;
    // With width 0, attaching ids 3 and 7 then detaching 3 leaves one receiver for key 0, so
    // nothing queued is dropped.
    const uint8_t key = m_width == 0 ? 0 : controlId;
    if (hasReceiverFor(key)) return;
    m_queue.takeEvery([&](const VNet_Packet* packet) { return queueKey(packet) == key; },
                      [](VNet_Packet* packet) { delete packet; });
}

bool VNet_Socket::enqueue(VNet_Packet* packet, int32_t most)
{
    platform::MutexLock lock(m_queueMutex);
    const uint8_t key = queueKey(packet);
    if (!hasReceiverFor(key)) {
        logMessage(LogVerbose, "VNet_Socket:: dropped packet for control id %d: no control receives it", int(key));
        return false;
    }
    // A bound of 0 or less means the queue is unbounded.
    if (most > 0 && m_queue.count() >= most) {
        logMessage(LogWarning, "VNet_Socket:: dropped packet: %d packets wait to be taken", int(most));
        return false;
    }
    // The queue owns the packet from here; after a false return the caller still owns it.
    m_queue.append(packet);
    return true;
}

bool VNet_Socket::hasQueued(uint8_t controlId)
{
    platform::MutexLock lock(m_queueMutex);
    return m_queue.contains([&](const VNet_Packet* packet) { return popsWith(packet, controlId); });
}

// The base socket never waits, so noBlock is ignored.
bool VNet_Socket::hasPacket(bool, uint8_t controlId)
{
    return hasQueued(controlId);
}

int32_t VNet_Socket::queuedCount()
{
    platform::MutexLock lock(m_queueMutex);
    return m_queue.count();
}

VNet_Packet* VNet_Socket::popPacket(uint8_t controlId)
{
    VNet_Packet* packet = nullptr;
    // Reuses the batch pop with room for a single packet.
    return popPackets(controlId, &packet, 1) ? packet : nullptr;
}

int32_t VNet_Socket::popPackets(uint8_t controlId, VNet_Packet** out, int32_t most)
{
    platform::MutexLock lock(m_queueMutex);
    return m_queue.takeUpTo([&](const VNet_Packet* packet) { return popsWith(packet, controlId); }, out, most);
}
