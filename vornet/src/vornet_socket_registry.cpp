#include <new>

#include "vornet/vornet.h"
#include "vornet_core.h"
#include "vornet_log.h"
#include "vornet_socket_local.h"
#include "vornet_socket_udp.h"

using namespace Vornet_Private;

namespace {

VNet_Socket* findUdpSocket(Core& core, unsigned short port)
{
    for (auto* node = core.sockets[Core::SocketUDP].first(); node; node = node->next) {
        if (node->payload->getPort() == port) return node->payload;
    }
    return nullptr;
}

VNet_Socket* createSocket(Core& core, eVNet_AddressType type, unsigned short port, UdpPortUse use)
{
    if (type == eVNet_AddressLocal) {
        auto* socket = new VNet_SocketLocal(port);
        if (!socket) fatalError("VNet_SocketLocal(): out of memory");
        return socket;
    }
    auto* socket = new VNet_SocketUDP;
    if (!socket) fatalError("VNet_SocketUDP:: out of memory");
    if (socket->initSocket(port, use) && core.readable.add(socket->handle())) return socket;
    delete socket;
    logMessage(LogError, "Vornet::requestSocket(): failed to initialize socket");
    return nullptr;
}

// A socket opened for discovery listeners may have listeners of other
// processes beside it, which would get a control's datagrams: it is not
// made a control's own port later.
bool servesUse(const VNet_Socket& socket, UdpPortUse use)
{
    if (use != UdpPortUse::ControlOwn || socket.getType() != eVNet_AddressUDP) return true;
    if (!static_cast<const VNet_SocketUDP&>(socket).isOpenToOtherProcesses()) return true;
    logMessage(LogError, "Vornet::requestSocket(): UDP port %d is open to discovery listeners of other processes - "
                         "not taken as a control's own port",
               int(socket.getPort()));
    return false;
}

// Before the socket's handle closes: the reader watches it no more.
void stopReading(Core& core, VNet_Socket& socket)
{
    if (socket.getType() == eVNet_AddressUDP) core.readable.remove(static_cast<VNet_SocketUDP&>(socket).handle());
}

// Counts one more holder of a socket; a control's hold (control not null)
// also keeps the socket, closed, past Vornet::Clear and the library
// object's end.
VNet_Socket* addHolder(eVNet_AddressType type, unsigned short port, bool share, const VNet_Control_Private* control,
                       UdpPortUse use)
{
    Core* core = currentCore();
    if (!core) return nullptr;
    if (type != eVNet_AddressLocal && type != eVNet_AddressUDP) {
        logMessage(LogError, "Vornet::requestSocket(): invalid socket type %d", int(type));
        return nullptr;
    }
    // Held from the search to the registration, so two requests for one
    // port never open two sockets.
    platform::MutexLock lock(core->registryMutex);
    if (core->socketsCleared) {
        logMessage(LogError, "Vornet::requestSocket(): Vornet::Clear() closed the sockets - call Vornet::Init() "
                             "before opening new ones");
        return nullptr;
    }
    VNet_Socket* socket = type == eVNet_AddressUDP ? findUdpSocket(*core, port) : nullptr;
    if (socket) {
        if (!share || !servesUse(*socket, use)) return nullptr;
        socket->setReferenceCount(socket->getReferenceCount() + 1);
    } else {
        socket = createSocket(*core, type, port, use);
        if (!socket) return nullptr;
        if (!core->sockets[type].append(socket)) fatalError("Vornet::requestSocket(): out of memory");
        if (type == eVNet_AddressLocal && !core->localSocketsByPort.insert(port, socket))
            fatalError("Vornet::requestSocket(): out of memory");
        socket->setReferenceCount(1);
        socket->list(core);
        if (type == eVNet_AddressUDP) core->readerWake.notifyAll();
    }
    if (control) {
        socket->addControlHold();
        socket->noteHoldingControl(control);
    }
    return socket;
}

// One holder fewer of a socket the registry lists, found at the node of
// its list; under the registry mutex. The last holder takes it off the
// registry.
void releaseListed(Core& core, LIST<VNet_Socket*>& list, LIST<VNet_Socket*>::Node* node, bool byControl)
{
    VNet_Socket* socket = node->payload;
    socket->setReferenceCount(socket->getReferenceCount() - 1);
    // The listing keeps the socket, so a control's hold is never the last.
    if (byControl) (void)socket->dropControlHold();
    if (socket->getReferenceCount() > 0) return;
    list.remove(node);
    stopReading(core, *socket);
    if (&list == &core.sockets[Core::SocketLocal]) core.localSocketsByPort.erase(socket->getPort(), socket);
    if (socket->unlist()) delete socket;
}

// Searched by pointer only: a socket the application lets go of may be
// gone already, so nothing is read from it before it is found in a list.
// Under the registry mutex; false when no list holds it.
bool releaseRegistered(Core& core, VNet_Socket* socket)
{
    for (auto& list : core.sockets) {
        if (auto* node = list.find(socket)) {
            releaseListed(core, list, node, false);
            return true;
        }
    }
    return false;
}

void releaseByApplication(VNet_Socket* socket)
{
    if (!socket) return;
    if (Core* core = currentCore()) {
        platform::MutexLock lock(core->registryMutex);
        if (releaseRegistered(*core, socket)) return;
    }
    logMessage(LogWarning, "Vornet::releaseSocket(): socket not found");
}

// The holds of controls on sockets that a registry closed while they held
// them, until the control lets go: a library object's Clear() and end name
// the controls that it cut off and that still exist, and no other.
// Process-wide, because a socket outlives the registry that closed it, and
// never destroyed, because a control may let go of such a socket while the
// process ends. Its mutex is taken under a registry mutex or alone.
struct CutOffHold {
    const Core* closer;
    const VNet_Control_Private* control;
    const VNet_Socket* socket;
};

struct CutOffTable {
    platform::Mutex mutex;
    LIST<CutOffHold> holds;
};

CutOffTable& cutOff()
{
    alignas(CutOffTable) static unsigned char storage[sizeof(CutOffTable)];
    static CutOffTable* const table = new (storage) CutOffTable;
    return *table;
}

// Under the closing registry's mutex, before it closes the socket.
void noteCutOff(const Core* closer, const VNet_Socket& socket)
{
    platform::MutexLock lock(cutOff().mutex);
    for (auto* holder = socket.holdingControls().first(); holder; holder = holder->next) {
        if (!cutOff().holds.append(CutOffHold{closer, holder->payload, &socket}))
            fatalError("Vornet: out of memory");
    }
}

void forgetCutOff(const VNet_Control_Private* control, const VNet_Socket* socket)
{
    platform::MutexLock lock(cutOff().mutex);
    auto& holds = cutOff().holds;
    for (auto* node = holds.first(); node; node = node->next) {
        if (node->payload.control == control && node->payload.socket == socket) {
            holds.remove(node);
            return;
        }
    }
}

// A control cut off from several sockets, or holding one twice, counts once.
int32_t controlsCutOffBy(const Core* closer)
{
    platform::MutexLock lock(cutOff().mutex);
    int32_t controls = 0;
    for (auto* node = cutOff().holds.first(); node; node = node->next) {
        if (node->payload.closer != closer) continue;
        bool countedBefore = false;
        for (auto* earlier = cutOff().holds.first(); earlier != node && !countedBefore; earlier = earlier->next) {
            countedBefore = earlier->payload.closer == closer && earlier->payload.control == node->payload.control;
        }
        if (!countedBefore) ++controls;
    }
    return controls;
}

}  // namespace

VNet_Socket* Vornet::requestSocket(eVNet_AddressType type, unsigned short port, bool share)
{
    return addHolder(type, port, share, nullptr, UdpPortUse::ControlOwn);
}

void Vornet::releaseSocket(VNet_Socket* socket)
{
    releaseByApplication(socket);
}

namespace Vornet_Private {

VNet_Socket* holdSocket(eVNet_AddressType type, uint16_t port, const VNet_Control_Private* control, UdpPortUse use)
{
    return addHolder(type, port, true, control, use);
}

void holdSocketAgain(VNet_Socket* socket)
{
    // The control holds it already, so it cannot go meanwhile.
    socket->addControlHold();
    Core* registry = socket->listedBy();
    if (!registry) return;
    platform::MutexLock lock(registry->registryMutex);
    if (socket->listedBy() == registry) socket->setReferenceCount(socket->getReferenceCount() + 1);
}

// The control's hold keeps the socket, so it is read without a search: the
// registry that lists it need not be the published one.
void letGoOfSocket(VNet_Socket* socket, const VNet_Control_Private* control)
{
    if (!socket) return;
    if (Core* registry = socket->listedBy()) {
        platform::MutexLock lock(registry->registryMutex);
        // Unless the registry's Clear() or end took it off meanwhile.
        if (socket->listedBy() == registry) {
            if (control) socket->forgetHoldingControl(control);
            auto& list = registry->sockets[socket->getType()];
            releaseListed(*registry, list, list.find(socket), true);
            return;
        }
    }
    if (control) forgetCutOff(control, socket);
    if (socket->dropControlHold()) delete socket;
}

int32_t Core::closeSockets(bool untilInit)
{
    platform::MutexLock lock(registryMutex);
    for (auto& list : sockets) {
        for (auto* node = list.first(); node; node = node->next) {
            VNet_Socket* socket = node->payload;
            noteCutOff(this, *socket);
            stopReading(*this, *socket);
            socket->close();
            // A control that still holds it may let go of it on its own
            // thread from here on.
            if (socket->unlist()) delete socket;
        }
        list.clear();
    }
    localSocketsByPort.clear();
    socketsCleared = untilInit;
    return controlsCutOffBy(this);
}

void Core::forgetCutOffControls()
{
    platform::MutexLock lock(cutOff().mutex);
    auto& holds = cutOff().holds;
    for (auto* node = holds.first(); node;) {
        node = node->payload.closer == this ? holds.remove(node) : node->next;
    }
}

void Core::reopenSockets()
{
    platform::MutexLock lock(registryMutex);
    socketsCleared = false;
}

VNet_Socket* Core::findLocalSocket(uint16_t port) const
{
    return localSocketsByPort.find(port);
}

const LIST<platform::LocalInterface>& Core::getLocalInterfaces()
{
    platform::MutexLock lock(registryMutex);
    if (localAddressesDiscovered) return localInterfaces;
    for (const platform::LocalInterface& found : platform::localInterfaces()) {
        VNet_Address address;
        address.setType(eVNet_AddressUDP);
        address.setIP(found.address);
        logRaw("Discovered local IP: %s", address.toString());
        localInterfaces.append(found);
    }
    localAddressesDiscovered = true;
    return localInterfaces;
}

}  // namespace Vornet_Private
