/*
 * Keeps the control's table of connections, shares the upstream out among them, and carries the
 * application's calls that act on a connection by id or address. registerConnection gives a
 * connection the next id and puts it in the lookup table, the ordered connection list and the
 * all-connections group. unregisterConnection undoes each of these and also takes the connection
 * off the half-open list. Half-open connections sit on their own list until connectionEstablished,
 * which marks the upstream for redistribution. Exported calls that take a stream own it: on every
 * path it is either handed on, itself or as copies, after lockHandedStream, or destroyed.
 */
#include "vornet/vornet.h"
#include "vornet/vornet_control.h"
#include "vornet_assert.h"
#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_log.h"
#include "vornet_socket_udp.h"

using namespace Vornet_Private;

// ---------------------------------------------------------------------------
// The connection table

uint32_t VNet_Control_Private::registerConnection(VNet_Connection* connection)
{
    // Without a table nothing can be registered; 0 is the failure result that VNet_Connect checks.
    if (!connectionTable) return 0;
    // The id is set before insert so the table can file the connection under it. lastConnectionId
    // advances only after both insert and append succeed, so a failed attempt leaves the same id
    // for the next one.
    connection->setId(lastConnectionId + 1);
    if (!connectionTable->insert(connection)) return 0;
    auto* item = connectionList.append(connection);
    // If the list cannot take the connection, the table entry is undone so that it is in neither.
    if (!item) {
        connectionTable->remove(connection);
        return 0;
    }
    ++lastConnectionId;
    connection->listItem = item;
    groupManager.addConnection(VNET_CONNGROUP_ALL, connection->getId());
    return connection->getId();
}

void VNet_Control_Private::unregisterConnection(VNet_Connection* connection)
{
    // Taken off the half-open list first, so a connection dropped before it was established leaves
    // no node behind there.
    leaveHalfOpen(connection);
    groupManager.removeConnection(VNET_CONNGROUP_ALL, connection->getId());
    if (connectionTable) connectionTable->remove(connection);
    if (connection->listItem) {
        connectionList.remove(static_cast<ConnectionList::Node*>(connection->listItem));
        connection->listItem = nullptr;
    }
    // Spare entries are trimmed here too, with the current time as the period clock.
    trimSpares(Vornet::getTime());
}

VNet_Connection* VNet_Control_Private::findConnection(const VNet_Address* address, uint32_t id) const
{
    if (!connectionTable) return nullptr;
    return address ? connectionTable->findByAddress(*address) : connectionTable->findById(id);
}

VNet_Connection* VNet_Control_Private::findConnectionById(uint32_t id) const
{
    return findConnection(nullptr, id);
}

void VNet_Control_Private::rehashConnection(VNet_Connection* connection)
{
    if (connectionTable) connectionTable->rehash(connection);
}

void VNet_Control_Private::setConnectionLevel(VNet_Connection* connection, int8_t level, bool skipLeaving,
                                              bool skipJoining)
{
    if (connectionTable) connectionTable->setLevel(connection, level, skipLeaving, skipJoining);
}

void VNet_Control_Private::answerConnectionRequest(uint32_t id, bool accepted, VNet_BitStream* reply)
{
    VNet_Connection* connection = findConnectionById(id);
    // Only a connection still waiting for its answer may be answered; otherwise the reply stream,
    // which this call owns, is destroyed here.
    if (!connection || connection->getState() != StateRequestReceived) {
        destroyStream(reply);
        return;
    }
    connection->answerRequest(accepted, reply);
}

void VNet_Control_Private::enterHalfOpen(VNet_Connection* connection)
{
    connection->halfOpenItem = halfOpen.append(connection);
}

void VNet_Control_Private::leaveHalfOpen(VNet_Connection* connection)
{
    // The stored node lets the connection be unlinked without a search; a null node makes this a
    // no-op, so it is safe to call for connections that were never half-open.
    if (!connection->halfOpenItem) return;
    halfOpen.remove(static_cast<ConnectionList::Node*>(connection->halfOpenItem));
    connection->halfOpenItem = nullptr;
}

void VNet_Control_Private::connectionEstablished(VNet_Connection* connection)
{
    leaveHalfOpen(connection);
    // From now on it has its share of the upstream.
    redistributePending = true;
}

// ---------------------------------------------------------------------------
// Upstream distribution: the total upstream is shared out among the
// connections, each capped, and what a connection does not want goes to
// those that want more.

namespace {

// The upstream a connection wants, in bytes per second, is the peer's requested bytes per packet
// times this side's packets per second: 200 bpp at 30 pps wants 6000.
int32_t want(VNet_Connection* connection)
{
    return int32_t(connection->peerRequestedRate().bytesPerPacket) * connection->sendRate().packetsPerSecond;
}

// Turns a bytes-per-second allotment back into bytes per packet at the connection's packet rate,
// truncating: 6000 at 30 pps gives 200, and 1000 at 30 pps gives 33.
void allot(VNet_Connection* connection, int32_t allotted)
{
    connection->sendRate().bytesPerPacket = static_cast<int16_t>(allotted / connection->sendRate().packetsPerSecond);
}

}  // namespace

// Half-open connections take no share: a flood of requests would otherwise
// starve the connections that stand.
void VNet_Control_Private::distributeUpstream()
{
    int32_t count = 0;
    for (auto* node = connectionList.first(); node; node = node->next) count += node->payload->isHalfOpen() ? 0 : 1;
    if (count > 0) {
        // With a per-connection limit, cap is that limit and share is lowered to it; without one,
        // cap equals share. A total of 9000 over 3 connections gives a share of 3000; with a limit
        // of 2000, both share and cap become 2000.
        int32_t share = upstreamTotal / count;
        int32_t cap = share;
        if (upstreamPerConnection > 0) {
            cap = upstreamPerConnection;
            if (share > cap) share = cap;
        }
        int32_t spare = 0;
        LIST<VNet_Connection*> wanting;
        for (auto* node = connectionList.first(); node; node = node->next) {
            VNet_Connection* connection = node->payload;
            if (connection->isHalfOpen()) continue;
            // The packet rate is raised to at least 1 so that allot never divides by zero.
            if (connection->sendRate().packetsPerSecond <= 0) connection->sendRate().packetsPerSecond = 1;
            // Local peers get their requested packet size outright and take nothing from the
            // total.
            if (connection->getPeer().getType() == eVNet_AddressLocal) {
                connection->sendRate().bytesPerPacket = connection->peerRequestedRate().bytesPerPacket;
                continue;
            }
            const int32_t wanted = want(connection);
            // share is 0 when total divided by count is 0, as with a total of 0. With no
            // per-connection limit either, each connection gets its requested size unbounded;
            // otherwise the limit alone bounds it, so a want of 6000 with a limit of 2000 is
            // allotted 2000.
            if (share == 0) {
                if (cap == 0) {
                    connection->sendRate().bytesPerPacket = connection->peerRequestedRate().bytesPerPacket;
                    continue;
                }
                allot(connection, wanted > cap ? cap : wanted);
            } else if (wanted <= share) {
                spare += share - wanted;
                allot(connection, wanted);
            } else if (share >= 1) {
                wanting.append(connection);
                allot(connection, share);
            }
        }
        // Each round splits the spare by integer division over the connections still listed, and
        // lists again those whose want exceeds that portion. The loop ends when none is listed or
        // the spare is 1 or less.
        while (wanting.count() > 0 && spare > 1) {
            const int32_t extra = spare / wanting.count();
            spare = 0;
            LIST<VNet_Connection*> still;
            for (auto* node = wanting.first(); node; node = node->next) {
                VNet_Connection* connection = node->payload;
                const int32_t wanted = want(connection);
                if (wanted <= extra) {
                    spare = extra - wanted;
                    allot(connection, wanted);
                } else {
                    still.append(connection);
                    allot(connection, extra);
                }
            }
            wanting.clear();
            for (auto* node = still.first(); node; node = node->next) wanting.append(node->payload);
        }
    }
    const char* name = debugName.getBuffer() ? debugName.getBuffer() : "";
    for (auto* node = connectionList.first(); node; node = node->next) {
        VNet_Connection* connection = node->payload;
        if (connection->isHalfOpen()) continue;
        logRaw("[%s]: new outgoing bandwidth for %d: %d bpp / %d pps", name, int(connection->getId()),
               int(connection->sendRate().bytesPerPacket), int(connection->sendRate().packetsPerSecond));
    }
    // Clears the flag set by connectionEstablished and VNet_setUpstreamLimit, and stamps the time
    // of this distribution.
    redistributePending = false;
    lastRedistribution = Vornet::getTime();
}

// ---------------------------------------------------------------------------
// Exported calls

unsigned int VNet_Control::VNet_Connect(const VNet_Address& address, VNet_BitStream* request)
{
    (void)checkNotLocked(request, VNET_LOCK_MESSAGE("_request"));
    // When the control refuses calls without sockets, no connection is made and the request is
    // destroyed below.
    auto* connection = m_priv->refusedWithoutSockets("VNet_Connect") ? nullptr : new VNet_Connection(m_priv);
    if (!connection) {
        destroyStream(request);
        return 0;
    }
    connection->setPeer(address);
    // Registration returns 0 on failure; the stream is marked as handed before connect takes it.
    const uint32_t id = m_priv->registerConnection(connection);
    lockHandedStream(request);
    if (id && connection->connect(request)) return id;
    // On failure the registration, if any, is undone first, so the table, list and group drop the
    // connection before it is deleted.
    if (id) m_priv->unregisterConnection(connection);
    delete connection;
    destroyStream(request);
    return 0;
}

bool VNet_Control::VNet_Disconnect(unsigned int connectionId, VNet_BitStream* reason)
{
    (void)checkNotLocked(reason, VNET_LOCK_MESSAGE("_reason"));
    VNet_Connection* connection = m_priv->findConnectionById(connectionId);
    if (!connection) {
        destroyStream(reason);
        return false;
    }
    lockHandedStream(reason);
    return connection->disconnect(reason, true);
}

void VNet_Control::VNet_disconnectAll(VNet_BitStream* reason)
{
    (void)checkNotLocked(reason, VNET_LOCK_MESSAGE("_reason"));
    for (auto* node = m_priv->connectionList.first(); node; node = node->next) {
        // Each connection gets its own copy of the reason, as each disconnect takes what it is
        // given, and the original is destroyed after the walk. A null reason hands each connection
        // a null.
        VNet_BitStream* copy = reason ? reason->Duplicate() : nullptr;
        lockHandedStream(copy);
        node->payload->disconnect(copy, true);
    }
    destroyStream(reason);
}

bool VNet_Control::VNet_sendData(unsigned int connectionId, VNet_BitStream* stream, eVNet_SendMode mode)
{
    (void)checkNotLocked(stream, VNET_LOCK_MESSAGE("_stream"));
    VNet_Connection* connection =
        m_priv->refusedWithoutSockets("VNet_sendData") ? nullptr : m_priv->findConnectionById(connectionId);
    if (!connection) {
        destroyStream(stream);
        return false;
    }
    lockHandedStream(stream);
    return connection->queueData(stream, mode);
}

bool VNet_Control::VNet_sendDataToGroup(unsigned int group, VNet_BitStream* stream, eVNet_SendMode mode)
{
    (void)checkNotLocked(stream, VNET_LOCK_MESSAGE("_stream"));
    VNet_ConnGroupManager& groups = m_priv->groupManager;
    if (m_priv->refusedWithoutSockets("VNet_sendDataToGroup")) {
        destroyStream(stream);
        return false;
    }
    if (!groups.checkGroupExists(group)) {
        m_priv->controlLog(LogError, "VNet_sendDataToGroup", "group does not exist: %d", int(group));
        destroyStream(stream);
        return false;
    }
    // Counted first: a member id 0 must not end the walk early.
    const unsigned int members = groups.getGroupSize(group);
    unsigned int slot = 0;
    for (unsigned int i = 0; i < members; ++i) {
        const unsigned int id = i == 0 ? groups.getFirstConnection(group, slot) : groups.getNextConnection(group, slot);
        VNet_Connection* connection = m_priv->findConnectionById(id);
        // A member id with no live connection is logged and skipped; the call still returns true.
        if (!connection) {
            m_priv->controlLog(LogWarning, "VNet_sendDataToGroup", "invalid connection %d in group %d", int(id),
                               int(group));
            continue;
        }
        // A null stream still walks the group but queues nothing.
        if (!stream) continue;
        VNet_BitStream* copy = stream->Duplicate();
        lockHandedStream(copy);
        connection->queueData(copy, mode);
    }
    // Every member got its own duplicate, so the original is destroyed whatever happened above.
    destroyStream(stream);
    return true;
}

bool VNet_Control::VNet_sendDataRaw(VNet_Address& address, void* data, unsigned int size)
{
    if (m_priv->refusedWithoutSockets("VNet_sendDataRaw")) return false;
    if (!m_priv->udpSocket) {
        logMessage(LogError, "VNet_Control::VNet_sendDataRaw(): no socket initialized");
        return false;
    }
    // A UDP address with IP 0 is unresolved. It must carry a hostname, which is resolved in place
    // on the caller's address before sending.
    if (address.getType() == eVNet_AddressUDP && address.getIP() == 0) {
        if (!address.getAddressHostname() || !address.resolveHostname(false, 2000)) {
            logMessage(LogError, "VNet_Control::VNet_sendDataRaw(): unable to resolve hostname");
            return false;
        }
    }
    return m_priv->udpSocket->sendRawPacket(address, static_cast<const char*>(data), size);
}

void VNet_Control::VNet_setUpstreamLimit(unsigned int total, unsigned int perConnection)
{
    // The limits are stored as int32_t and take effect at the next distributeUpstream, which the
    // pending flag asks for.
    m_priv->upstreamTotal = static_cast<int32_t>(total);
    m_priv->upstreamPerConnection = static_cast<int32_t>(perConnection);
    m_priv->redistributePending = true;
}

void VNet_Control::VNet_requestDownstreamLimit(unsigned int connectionId, unsigned short packetsPerSecond,
                                               unsigned short bytesPerPacket)
{
    if (VNet_Connection* connection = m_priv->findConnectionById(connectionId))
        connection->setDownstreamLimit(packetsPerSecond, bytesPerPacket);
}

void VNet_Control::VNet_simulateLag(unsigned int connectionId, unsigned int milliseconds)
{
    // Id 0 sets the control-wide value; any other id sets it on that connection alone, and an
    // unknown id is ignored. Loss below follows the same rule.
    if (connectionId == 0) {
        m_priv->simulatedLag = milliseconds;
    } else if (VNet_Connection* connection = m_priv->findConnectionById(connectionId)) {
        connection->setSimulatedLag(milliseconds);
    }
}

void VNet_Control::VNet_simulateLoss(unsigned int connectionId, float probability)
{
    if (connectionId == 0) {
        m_priv->simulatedLoss = probability;
    } else if (VNet_Connection* connection = m_priv->findConnectionById(connectionId)) {
        connection->setSimulatedLoss(probability);
    }
}

void* VNet_Control::VNet_getUserData(unsigned int connectionId)
{
    VNet_Connection* connection = m_priv->findConnectionById(connectionId);
    return connection ? connection->userData() : nullptr;
}

void VNet_Control::VNet_setUserData(unsigned int connectionId, void* data)
{
    if (VNet_Connection* connection = m_priv->findConnectionById(connectionId)) connection->setUserData(data);
}

const VNet_ConnStats& VNet_Control::VNet_getConnectionStats(unsigned int connectionId)
{
    if (VNet_Connection* connection = m_priv->findConnectionById(connectionId)) return connection->stats();
    // An unknown id yields zeroed statistics held by the control and reset on each such call, so
    // the returned reference stays valid.
    m_priv->noStats = VNet_ConnStats{};
    return m_priv->noStats;
}

const VNet_Address* VNet_Control::VNet_getPeer(unsigned int connectionId)
{
    VNet_Connection* connection = m_priv->findConnectionById(connectionId);
    return connection ? &connection->getPeer() : nullptr;
}

bool VNet_Control::VNet_requestVornMode(unsigned int connectionId, unsigned char level)
{
    // Reaching the level at once tells the application of it.
    const VNet_Control_Private::CallScope scope(m_priv);
    if (m_priv->refusedWithoutSockets("VNet_requestVornMode")) return false;
    VNet_Connection* connection = m_priv->findConnectionById(connectionId);
    if (!connection) return false;
    // A connection the application or the peer has ended changes no more.
    const bool open = !connection->isEnding();
    // When isOpener holds, the peer is asked for the level and the result says whether the request
    // went out; otherwise the level is forced here. An ending connection gives false either way.
    if (connection->isOpener()) return open && connection->sendLevelRequest(level);
    const bool forced = open && connection->forceLevel(level);
    if (forced) {
        logRaw("VNet_Control::VNet_requestVornMode(): forcing connection %d to vornlevel %d", int(connectionId),
               int(level));
    } else {
        // Any refusal, including one from an ending connection, is logged as an error.
        logMessage(LogError, "VNet_Control::VNet_requestVornMode(): setting vornmode %d failed", int(level));
    }
    return forced;
}
