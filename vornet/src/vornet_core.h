#pragma once

#include <atomic>
#include <cstdint>

#include "platform/NameLookup.h"
#include "platform/ReadableWatch.h"
#include "platform/Thread.h"
#include "vornet/vornet_types.h"
#include "vornet_key_index.h"
#include "vornet_list.h"
#include "vornet_memory.h"
#include "vornet_socket_reader.h"

class VNet_Control_Private;
class VNet_Socket;

namespace Vornet_Private {

// The library object's private block. One per process is published; the
// sockets find it through currentCore(). A second library object's block
// replaces the published one; each block's reader goes on reading the
// sockets its own registry lists.
class Core : public HookAllocated {
public:
    enum SocketType { SocketLocal = 0, SocketUnused = 1, SocketUDP = 2, SocketTypeCount = 3 };
    // Longest wait of the socket reader between two looks at its stop flag.
    static constexpr unsigned kReaderWaitMs = 200;

    // Publishes the block and starts the socket reader.
    Core();
    // Stops and joins the reader, closes the sockets still registered and
    // retracts the published pointer if it still names this block.
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Closes every registered socket, whatever its reference count, and
    // empties the registry. A socket that no control holds is destroyed;
    // one a control holds goes when the control lets go of it. untilInit:
    // no socket opens again before reopenSockets. Returns how many controls
    // that still exist this block has cut off from their sockets, now or
    // before.
    int32_t closeSockets(bool untilInit);
    // Done with counting them, at the block's end.
    void forgetCutOffControls();
    void reopenSockets();
    // The host's IPv4 interfaces with their broadcast addresses, found on
    // first use; loopback is always among them.
    const LIST<platform::LocalInterface>& getLocalInterfaces();

    // Registered sockets by type, all guarded by registryMutex.
    LIST<VNet_Socket*> sockets[SocketTypeCount];
    // The local sockets again, by port: every in-process packet finds its
    // target's socket here, at a cost that does not grow with the sockets
    // there are. Under registryMutex.
    KeyIndex<VNet_Socket> localSocketsByPort;
    // The first local socket registered on the port; under registryMutex.
    VNet_Socket* findLocalSocket(uint16_t port) const;
    platform::Mutex registryMutex;
    // The handles of the registered UDP sockets, which the reader waits on.
    // A socket enters it once registered and leaves it before its handle
    // closes; both under registryMutex.
    platform::ReadableWatch readable;
    // Vornet::Clear stopped the sockets and Vornet::Init has not started
    // them again; under registryMutex.
    bool socketsCleared = false;
    // Moves on after every batch of datagrams the reader has queued; a
    // blocking hasPacket waits for it.
    platform::Notifier readBatches;
    std::atomic<bool> stopReader{false};
    // Wakes the reader from its idle wait: to stop, or to read a socket
    // that was just registered.
    platform::Notifier readerWake;
    bool localAddressesDiscovered = false;
    LIST<platform::LocalInterface> localInterfaces;

private:
    SocketReader m_reader{*this};
};

// The published private block: the newest library object's, null once
// that one has ended.
Core* currentCore();
// Whether any library object's private block exists, published or not: the
// log writes only then.
bool libraryObjectExists();

// A control's holds on its sockets: Vornet::requestSocket and
// Vornet::releaseSocket for a control, whose holds also keep a socket,
// closed, past Vornet::Clear and the library object's end, until the
// control lets go. holdSocket shares a UDP socket already open on the port,
// unless it is open to other processes and the use is a control's own;
// letGoOfSocket ends a hold of holdSocket by the same control.
// holdSocketAgain is one more hold, for a while, on a socket the control
// has: letGoOfSocket with no control ends it.
VNet_Socket* holdSocket(eVNet_AddressType type, uint16_t port, const VNet_Control_Private* control,
                        UdpPortUse use = UdpPortUse::ControlOwn);
void holdSocketAgain(VNet_Socket* socket);
void letGoOfSocket(VNet_Socket* socket, const VNet_Control_Private* control);

// Process-wide connection time-out in milliseconds.
uint32_t connectionTimeout();
void setConnectionTimeout(uint32_t milliseconds);

}  // namespace Vornet_Private
