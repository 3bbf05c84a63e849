// A node's links to connections: linking and unlinking, owner and privacy,
// relevance, vornlevels and synchronisation.
#include "vornet/vornet.h"
#include "vornet/vornet_replicator.h"

#include "vornet_assert.h"
#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_file_transfers.h"
#include "vornet_log.h"
#include "vornet_node_private.h"

using namespace Vornet_Private;

NodeConnState::~NodeConnState()
{
    // Closes every file of the connection; a received one left unfinished
    // is deleted.
    delete files;
    delete lastSend;
    delete roomWait;
    delete newOrdered;
    delete pending;
}

NodeConnState* VNet_Node_Private::anyState(uint32_t connectionId) const
{
    return connectionStates ? connectionStates->find(connectionId) : nullptr;
}

NodeConnState* VNet_Node_Private::linkedState(uint32_t connectionId) const
{
    NodeConnState* state = anyState(connectionId);
    return state && !(state->flags & StatePlaceholder) ? state : nullptr;
}

namespace {

NodeConnState* createState(NodeStateTable*& table, uint32_t connectionId)
{
    if (!table) table = new NodeStateTable;
    if (!table) return nullptr;
    auto* state = new NodeConnState;
    if (!state) return nullptr;
    if (!table->insert(connectionId, state)) {
        delete state;
        return nullptr;
    }
    state->connectionId = connectionId;
    return state;
}

}  // namespace

bool VNet_Node_Private::addConnection(uint32_t connectionId)
{
    // A node on its way out only waits for the peers that knew it to
    // confirm its deletion. Taken up by a connection now (one that reaches
    // its level, say), it would be announced as a husk without values and
    // be kept alive by that connection, and by the next that joins.
    if (flags & NodeUnregistering) return false;
    NodeConnState* state = anyState(connectionId);
    if (state && (state->flags & StateRemoveAfterDelete)) {
        takeBack(state);
        return true;
    }
    if (state && !(state->flags & StatePlaceholder)) {
        log(LogNormal, nullptr, "VNet_Node_Private::addConnection(): this connection is already in use: %d!",
            int(connectionId));
        return false;
    }
    if (state) {
        if (role != eVNet_RoleAuthority && state->remoteRole != eVNet_RoleAuthority)
            log(LogError, nullptr, "VNet_Node: role conflict! setOwner() called on non-authority node?");
        state->flags &= ~StatePlaceholder;
    } else {
        state = createState(connectionStates, connectionId);
        if (!state) return false;
        state->remoteRole = role == eVNet_RoleAuthority ? eVNet_RoleProxy : eVNet_RoleAuthority;
    }
    state->flags |= 0x4031;
    if (!state->dirty.fill(replicators_size)) {
        destroyState(connectionId);
        return false;
    }
    if (flags & NodeTimed) {
        state->lastSend = new ARRAY<uint32_t>;
        if (!state->lastSend) {
            destroyState(connectionId);
            return false;
        }
        state->lastSend->setSize(replicators_size ? replicators_size : 1);
    }
    state->relevance = defaultRelevance;
    state->lastUpdateTime = Vornet::getTime() - 100;
    state->epoch = ++eventEpochs;
    if (flags & NodeHasDependencies) recomputePriorities(connectionId, 0);
    for (uint16_t i = 0; i < replicators_size; ++i) {
        VNet_Replicator* r = replicators[i];
        if (!r) continue;
        if (r->getFlags() & VNET_REPLICATOR_ADVANCED) {
            if (handle) static_cast<VNet_ReplicatorAdvanced*>(r)->onConnectionAdded(connectionId, state->remoteRole);
        } else if (r->getSetup() && (r->getSetup()->getFlags() & VNET_REPFLAG_STARTCLEAN)) {
            state->dirty.reset(i);
        }
    }
    if (flags & NodeNotifyInit) postLocalEvent(eVNet_EventInit, connectionId, state->remoteRole);
    return true;
}

bool VNet_Node_Private::staysLinked(uint32_t connectionId) const
{
    const NodeConnState* state = linkedState(connectionId);
    return state && !(state->flags & StateRemoveAfterDelete);
}

// A connection that comes back to the node's level before the peer has its
// deletion keeps its state: unlinked once the deletion arrived, the node
// would be missing there for good.
void VNet_Node_Private::takeBack(NodeConnState* state)
{
    state->flags &= ~StateRemoveAfterDelete;
    // Withdrawn for a reason of its own before, it stays withdrawn.
    const bool hidden = (registrationKind == RegisterDynamic && state->relevance == 0.0f) ||
                        ((flags & NodePrivate) && state->remoteRole != eVNet_RoleOwner);
    if (!hidden) reannounce(state);
}

bool VNet_Node_Private::removeConnection(uint32_t connectionId, bool force)
{
    NodeConnState* state = anyState(connectionId);
    if (!state) {
        logMessage(LogWarning, "[%s/%p]VNet_Node_Private::removeConnection(): this connection is not in use: %d!",
                   control && control->debugName.getBuffer() ? control->debugName.getBuffer() : "", static_cast<void*>(this), int(connectionId));
        return false;
    }
    // A state whose deletion is on its way stays until that settles, as
    // one the peer knows does: settled, the deletion is applied to the
    // node's state for the connection, which must be the one it was
    // written for, not one made meanwhile when the node came back to the
    // peer's level and announced again (the settle would take that
    // announcement for gone, and the peer would keep the node for good).
    const bool deletionOut = (state->flags & StateDeleteWritten) != 0;
    if (!force && !(state->flags & StatePlaceholder) && (state->peerKnows() || deletionOut || eventsAnnounce(state))) {
        state->flags |= StateWithdrawn | StateRemoveAfterDelete;
        return true;
    }
    const eVNet_NodeRole remoteRole = state->remoteRole;
    if (!(state->flags & StatePlaceholder)) {
        if ((flags & NodeNotifyRemoval) || remoteRole == eVNet_RoleAuthority)
            postLocalEvent(eVNet_EventRemoved, connectionId, remoteRole);
        for (uint16_t i = 0; handle && i < replicators_size; ++i) {
            VNet_Replicator* r = replicators[i];
            if (r && (r->getFlags() & VNET_REPLICATOR_ADVANCED))
                static_cast<VNet_ReplicatorAdvanced*>(r)->onConnectionRemoved(connectionId, remoteRole);
        }
    }
    destroyState(connectionId);
    return true;
}

bool VNet_Node_Private::eventsAnnounce(const NodeConnState* state) const
{
    if (!state->queued() || state->relevance <= 0.0f || role != eVNet_RoleAuthority) return false;
    if ((flags & NodePrivate) && state->remoteRole != eVNet_RoleOwner) return false;
    // Only the side that accepted the connection announces nodes.
    const VNet_Connection* connection = control ? control->findConnectionById(state->connectionId) : nullptr;
    return connection && !connection->isOpener();
}

void VNet_Node_Private::destroyState(uint32_t connectionId)
{
    NodeConnState* state = anyState(connectionId);
    if (!state) return;
    state->forEachQueued([&](const NodeEventRef* ref) {
        if (!ref->fresh) releaseEventRef(ref->eventId);
    });
    freeQueuedEvents(state);
    delete state;
    connectionStates->remove(connectionId);
    if (control) ++control->stateRemovals;
    dropIdleEventTable();
}

void VNet_Node_Private::setOwner(uint32_t connectionId, bool owner)
{
    if (!VNET_CHECK(isAuthorityOrUndefined(), "setOwner only valid on authority node") || !isAuthorityOrUndefined())
        return;
    NodeConnState* state = anyState(connectionId);
    if (!state) {
        state = createState(connectionStates, connectionId);
        if (!state) {
            logMessage(LogError, "VNet_Node:: out of memory");
            return;
        }
        state->flags = StatePlaceholder;
    }
    const eVNet_NodeRole old = state->remoteRole;
    state->remoteRole = owner ? eVNet_RoleOwner : eVNet_RoleProxy;
    if (state->flags & StatePlaceholder) return;
    if (old != state->remoteRole) {
        if (state->peerKnows()) state->flags |= StateRoleDue;
        for (uint16_t i = 0; handle && i < replicators_size; ++i) {
            VNet_Replicator* r = replicators[i];
            if (r && (r->getFlags() & VNET_REPLICATOR_ADVANCED))
                static_cast<VNet_ReplicatorAdvanced*>(r)->onRemoteRoleChanged(connectionId, old, state->remoteRole);
        }
    }
    if (!(flags & NodePrivate)) return;
    if (old == eVNet_RoleOwner && !owner) withdraw(state);
    if (old != eVNet_RoleOwner && owner && state->relevance > 0.0f) reannounce(state);
}

void VNet_Node_Private::setPrivate(bool on)
{
    if (!isAuthorityOrUndefined() || on == ((flags & NodePrivate) != 0)) return;
    flags = on ? (flags | NodePrivate) : (flags & ~NodePrivate);
    forEachLinked([&](NodeConnState* s) {
        if (on && s->remoteRole != eVNet_RoleOwner) withdraw(s);
        if (!on && s->relevance > 0.0f) reannounce(s);
    });
}

void VNet_Node_Private::withdraw(NodeConnState* state)
{
    state->flags |= StateWithdrawn;
}

void VNet_Node_Private::reannounce(NodeConnState* state)
{
    if (!(state->flags & StateDeleteWritten) && (state->flags & StateKnown)) {
        state->flags &= ~StateWithdrawn;
        return;
    }
    state->flags &= ~StateWithdrawn;
    // With its deletion on the way the peer may still have its copy: the
    // node is announced anew once the deletion has arrived, and kept as it
    // is should it be lost.
    if (state->flags & StateDeleteWritten) return;
    if (!(state->flags & StateAnnouncedBefore)) return;
    // The flags were made for all the node's replicators when it was
    // linked: nothing to run out of.
    (void)state->dirty.fill(replicators_size);
    state->flags = (state->flags & 0x3FCF) | 0x4030;
    state->lastUpdateTime = Vornet::getTime() - 100;
    state->inFlight.clear();
    // The order numbers started anew when the deletion arrived
    // (restartEvents): events queued since keep their turn.
    if (state->lastSend) state->lastSend->fill(0);
    if (flags & NodeHasDependencies) recomputePriorities(state->connectionId, 0);
}

void VNet_Node_Private::setRelevance(uint32_t connectionId, float relevance)
{
    if (role != eVNet_RoleAuthority) {
        log(LogWarning, nullptr, "setting connection relevance on non-authority node.");
        return;
    }
    NodeConnState* state = linkedState(connectionId);
    if (!state) {
        log(LogWarning, "setConnectionSpecificRelevance",
            "connection [%d] is unknown to node. node must be registered and applied to the same vornlevel as the "
            "connection",
            int(connectionId));
        return;
    }
    const float old = state->relevance;
    if (registrationKind == RegisterDynamic && relevance == 0.0f && old > 0.0f) {
        withdraw(state);
    } else if (registrationKind == RegisterDynamic && relevance > 0.0f && old == 0.0f) {
        if (state->remoteRole == eVNet_RoleOwner || !(flags & NodePrivate)) reannounce(state);
    } else if (flags & NodeHasDependencies) {
        recomputePriorities(connectionId, 0);
    }
    state->relevance = relevance;
}

bool VNet_Node_Private::hasLevel(uint8_t level) const
{
    if (flags & NodeControlNode) return level >= 1 && level <= kHighestLevel;
    return vornLevels.find(level) != nullptr;
}

uint32_t VNet_Node_Private::levelCount() const
{
    return (flags & NodeControlNode) ? kHighestLevel : uint32_t(vornLevels.count());
}

uint8_t VNet_Node_Private::levelAt(uint32_t index) const
{
    if (flags & NodeControlNode) return index < kHighestLevel ? uint8_t(index + 1) : 0;
    auto* n = vornLevels.first();
    for (uint32_t i = 0; n && i < index; ++i) n = n->next;
    return n ? n->payload : 0;
}

void VNet_Node_Private::applyForLevel(uint8_t level)
{
    if (!isAuthorityOrUndefined() || level == 0 || level > kHighestLevel || hasLevel(level)) return;
    if (!vornLevels.append(level)) return;
    if (control) control->applyNodeToLevel(this, level);
}

void VNet_Node_Private::removeFromLevel(uint8_t level)
{
    if (!isAuthorityOrUndefined() || !hasLevel(level) || (flags & NodeControlNode)) return;
    if (control) control->removeNodeFromLevel(this, level);
    vornLevels.removeValue(level);
}

void VNet_Node_Private::setMustSync(bool must, uint16_t order)
{
    if (!isAuthorityOrUndefined()) return;
    if (order == 0 && !(flags & NodeControlNode)) order = 1;
    if (control && (flags & NodeMustSync))
        forEachLevel([&](uint8_t level) { control->unlistNodeAtLevel(this, level); });
    syncOrder = order;
    flags = must ? (flags | NodeMustSync) : (flags & ~NodeMustSync);
    if (control && must) forEachLevel([&](uint8_t level) { control->listNodeAtLevel(this, level); });
}

void VNet_Node_Private::setSyncResult(uint32_t connectionId, bool success, VNet_BitStream* reason)
{
    if (role != eVNet_RoleAuthority) {
        log(LogWarning, nullptr, "setSyncResult() is only valid for authority nodes");
        destroyStream(reason);
        return;
    }
    NodeConnState* state = linkedState(connectionId);
    if (!state) {
        log(LogError, nullptr, "VNet_Node::setSyncResult(): unknown connection ID: %d", int(connectionId));
        destroyStream(reason);
        return;
    }
    if (success && (state->flags & StateSynced)) {
        const char* name = control ? control->classDict->getClassName(classId) : nullptr;
        log(LogWarning, nullptr, "VNet_Node::setSyncResult(): already successfully synced, class name: %s, node ID: %d",
            name ? name : "<not available>", int(networkId));
        destroyStream(reason);
        return;
    }
    state->flags = success ? (state->flags | StateSynced) : (state->flags & ~StateSynced);
    VNet_Connection* connection = control ? control->findConnectionById(connectionId) : nullptr;
    if (!connection) {
        log(LogError, nullptr, "VNet_Node::setSyncResult(): can't retrieve connection: %d", int(connectionId));
        destroyStream(reason);
        return;
    }
    if (reason) reason->setFlag(VNET_BS_LOCKED_FLAG, true);
    connection->syncResult(success, reason);
}

void VNet_Node_Private::requestSync(uint32_t connectionId)
{
    NodeConnState* state = linkedState(connectionId);
    if (!state) return;
    if (flags & NodeAutoSync)
        setSyncResult(connectionId, true, nullptr);
    else
        postLocalEvent(eVNet_EventSyncRequest, connectionId, state->remoteRole);
}
