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

VNet_Socket* createSocket(eVNet_AddressType type, unsigned short port)
{
    if (type == eVNet_AddressLocal) {
        auto* socket = new VNet_SocketLocal(port);
        if (!socket) fatalError("VNet_SocketLocal(): out of memory");
        return socket;
    }
    auto* socket = new VNet_SocketUDP;
    if (!socket) fatalError("VNet_SocketUDP:: out of memory");
    if (socket->initSocket(port)) return socket;
    delete socket;
    logMessage(LogError, "Vornet::requestSocket(): failed to initialize socket");
    return nullptr;
}

// Counts one more holder of a socket; a control's hold also keeps the
// socket, closed, past Vornet::Clear and the library object's end.
VNet_Socket* addHolder(eVNet_AddressType type, unsigned short port, bool share, bool byControl)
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
        if (!share) return nullptr;
        socket->setReferenceCount(socket->getReferenceCount() + 1);
    } else {
        socket = createSocket(type, port);
        if (!socket) return nullptr;
        if (!core->sockets[type].append(socket)) fatalError("Vornet::requestSocket(): out of memory");
        if (type == eVNet_AddressLocal && !core->localSocketsByPort.insert(port, socket))
            fatalError("Vornet::requestSocket(): out of memory");
        socket->setReferenceCount(1);
        socket->list(core);
        if (type == eVNet_AddressUDP) core->readerWake.notifyAll();
    }
    if (byControl) socket->addControlHold();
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

}  // namespace

VNet_Socket* Vornet::requestSocket(eVNet_AddressType type, unsigned short port, bool share)
{
    return addHolder(type, port, share, false);
}

void Vornet::releaseSocket(VNet_Socket* socket)
{
    releaseByApplication(socket);
}

namespace Vornet_Private {

VNet_Socket* holdSocket(eVNet_AddressType type, uint16_t port)
{
    return addHolder(type, port, true, true);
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
void letGoOfSocket(VNet_Socket* socket)
{
    if (!socket) return;
    if (Core* registry = socket->listedBy()) {
        platform::MutexLock lock(registry->registryMutex);
        // Unless the registry's Clear() or end took it off meanwhile.
        if (socket->listedBy() == registry) {
            auto& list = registry->sockets[socket->getType()];
            releaseListed(*registry, list, list.find(socket), true);
            return;
        }
    }
    if (socket->dropControlHold()) delete socket;
}

void Core::closeSockets(bool untilInit)
{
    platform::MutexLock lock(registryMutex);
    for (auto& list : sockets) {
        for (auto* node = list.first(); node; node = node->next) {
            VNet_Socket* socket = node->payload;
            socket->close();
            // A control that still holds it may let go of it on its own
            // thread from here on.
            if (socket->unlist()) delete socket;
        }
        list.clear();
    }
    localSocketsByPort.clear();
    socketsCleared = untilInit;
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
