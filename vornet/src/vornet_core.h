#pragma once

#include <atomic>
#include <cstdint>

#include "platform/NameLookup.h"
#include "platform/Thread.h"
#include "vornet/vornet_types.h"
#include "vornet_key_index.h"
#include "vornet_list.h"
#include "vornet_memory.h"
#include "vornet_socket_reader.h"

class VNet_Socket;

namespace Vornet_Private {

// The library object's private block. One per process is published; the
// sockets, the reader and the log find it through currentCore().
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
    // no socket opens again before reopenSockets.
    void closeSockets(bool untilInit);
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
    // Vornet::Clear stopped the sockets and Vornet::Init has not started
    // them again; under registryMutex.
    bool socketsCleared = false;
    // Moves on after every batch of datagrams the reader has queued; a
    // blocking hasPacket waits for it.
    platform::Notifier readBatches;
    std::atomic<bool> stopReader{false};
    // Wakes the reader from its idle wait: to stop, or to watch a socket
    // that was just registered.
    platform::Notifier readerWake;
    // Innermost lock: makes each log line whole.
    platform::Mutex logMutex;
    bool localAddressesDiscovered = false;
    LIST<platform::LocalInterface> localInterfaces;

private:
    SocketReader m_reader{*this};
};

// The published private block, null while no library object exists.
Core* currentCore();

// A control's holds on its sockets: Vornet::requestSocket and
// Vornet::releaseSocket for a control, whose holds also keep a socket,
// closed, past Vornet::Clear and the library object's end, until the
// control lets go. holdSocket shares a UDP socket already open on the port;
// holdSocketAgain is one more hold on a socket the control has.
VNet_Socket* holdSocket(eVNet_AddressType type, uint16_t port);
void holdSocketAgain(VNet_Socket* socket);
void letGoOfSocket(VNet_Socket* socket);

// Control objects that exist in the process, counted so that a library
// object cleared or destroyed before them can say so.
int32_t liveControls();

// Process-wide connection time-out in milliseconds.
uint32_t connectionTimeout();
void setConnectionTimeout(uint32_t milliseconds);

}  // namespace Vornet_Private
