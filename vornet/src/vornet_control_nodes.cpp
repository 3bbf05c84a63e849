// The control's node registry: nodes enter and leave it, are found by local
// id, network id, class and tag, and are linked to the connections of their
// vornlevels; must-sync nodes form each level's sync groups.
#include "vornet/vornet.h"

#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_log.h"
#include "vornet_node_private.h"
#include "vornet_node_walk.h"

using namespace Vornet_Private;

namespace {

// The largest node id the node section's 4-bit width field can describe.
constexpr uint32_t kMaxNodeId = (1u << kNodeIdBits) - 1;

// A connection's control node belongs to that connection alone.
bool belongsTo(const VNet_Node_Private* node, const VNet_Connection* connection)
{
    return !(node->flags & NodeControlNode) || node->tag == connection->getId();
}

// Calls visit for every connection at the level that the node may be linked
// to: for a control node its own connection alone, found by the id it is
// tagged with rather than among all the others.
template <class Visit>
void forEachConnectionAt(const VNet_Control_Private& control, const VNet_Node_Private* node, uint8_t level,
                         Visit visit)
{
    if (node->flags & NodeControlNode) {
        VNet_Connection* own = control.findConnectionById(node->tag);
        if (own && own->getLevel() == int8_t(level)) visit(own);
        return;
    }
    const ConnectionList* list =
        control.connectionTable ? control.connectionTable->connectionsAtLevel(int8_t(level)) : nullptr;
    for (auto* n = list ? list->first() : nullptr; n; n = n->next) visit(n->payload);
}

// Calls visit with each level at which the node meets connections. A
// control node applies for every level, yet meets only its own connection,
// at that connection's level: looking for it at every level would cost a
// search per level for every connection taken in.
template <class Visit>
void forEachLevelMet(const VNet_Control_Private& control, const VNet_Node_Private* node, Visit visit)
{
    if (!(node->flags & NodeControlNode)) {
        node->forEachLevel(visit);
        return;
    }
    const VNet_Connection* own = control.findConnectionById(node->tag);
    if (own && node->hasLevel(uint8_t(own->getLevel()))) visit(uint8_t(own->getLevel()));
}

}  // namespace

bool VNet_Control_Private::insertNode(VNet_Node_Private* node)
{
    if (!node) return false;
    const char* className = classDict ? classDict->getClassName(node->classId) : nullptr;
    if (!className) {
        controlLog(LogError, "insertNode", "Unknown classid %u - node not registered", unsigned(node->classId));
        return false;
    }
    const int32_t id = nodesById.reserveNext();
    if (id < 0 || uint32_t(id) > kMaxNodeId) {
        if (id >= 0) nodesById.remove(uint32_t(id));
        controlLog(LogError, "insertNode", "no node id left below %u - node not registered", unsigned(kMaxNodeId + 1));
        return false;
    }
    node->localId = uint32_t(id);
    node->registration = ++registrations;
    auto* item = nodeList.append(node);
    if (!item) {
        nodesById.remove(node->localId);
        controlLog(LogError, "insertNode", "out of memory");
        return false;
    }
    node->controlListItem = item;
    if (!(node->flags & NodeControlNode)) {
        node->sharedListItem = sharedNodes.append(node);
        if (!node->sharedListItem) {
            nodeList.remove(item);
            node->controlListItem = nullptr;
            nodesById.remove(node->localId);
            controlLog(LogError, "insertNode", "out of memory");
            return false;
        }
    }
    nodesById.set(node->localId, node);
    node->control = this;
    if (node->role == eVNet_RoleAuthority) enterNetworkId(node, node->localId);
    logRaw("[%s]: inserting node of class [%s]", debugName.getBuffer() ? debugName.getBuffer() : "", className);
    forEachLevelMet(*this, node, [&](uint8_t level) { applyNodeToLevel(node, level); });
    lastInsertedNodeId = node->localId;
    return true;
}

bool VNet_Control_Private::removeNode(VNet_Node_Private* node)
{
    if (!node || node->control != this) return false;
    const char* className = classDict ? classDict->getClassName(node->classId) : nullptr;
    logRaw("[%s]: deleting node with network id: %d [class: %s][local id: %d]",
           debugName.getBuffer() ? debugName.getBuffer() : "", int(node->networkId), className ? className : "",
           int(node->localId));
    const bool held = node->localId < uint32_t(nodeIdHolds.getCount()) && nodeIdHolds[int32_t(node->localId)];
    if (held)
        nodesById.vacate(node->localId);
    else
        nodesById.remove(node->localId);
    releaseNetworkId(node);
    nodeList.remove(static_cast<LIST<VNet_Node_Private*>::Node*>(node->controlListItem));
    node->controlListItem = nullptr;
    sharedNodes.remove(static_cast<LIST<VNet_Node_Private*>::Node*>(node->sharedListItem));
    node->sharedListItem = nullptr;
    if (node->flags & NodeMustSync) {
        node->forEachLevel([&](uint8_t level) { unlistNodeAtLevel(node, level); });
    }
    node->control = nullptr;
    ++removals;
    if (!node->handle) delete node;
    return true;
}

void VNet_Control_Private::releaseIfOrphan(VNet_Node_Private* node)
{
    if (!node->handle && (!node->connectionStates || node->connectionStates->count() == 0)) removeNode(node);
}

void VNet_Control_Private::releaseNetworkId(VNet_Node_Private* node)
{
    if (nodesByNetworkId.getState(node->networkId) == IdHandler<VNet_Node_Private*>::Used &&
        nodesByNetworkId.get(node->networkId) == node)
        nodesByNetworkId.remove(node->networkId);
}

void VNet_Control_Private::enterNetworkId(VNet_Node_Private* node, uint32_t networkId)
{
    if (node->networkId != networkId) releaseNetworkId(node);
    node->networkId = networkId;
    if (networkId == 0 || nodesByNetworkId.reserve(networkId) < 0) return;
    nodesByNetworkId.set(networkId, node);
}

VNet_Node_Private* VNet_Control_Private::nodeByLocalId(uint32_t localId) const
{
    if (localId == 0 || nodesById.getState(localId) != IdHandler<VNet_Node_Private*>::Used) return nullptr;
    return nodesById.get(localId);
}

VNet_Node_Private* VNet_Control_Private::nodeByNetworkId(uint32_t networkId) const
{
    if (nodesByNetworkId.getState(networkId) != IdHandler<VNet_Node_Private*>::Used) return nullptr;
    VNet_Node_Private* node = nodesByNetworkId.get(networkId);
    return node && node->networkId == networkId ? node : nullptr;
}

// A node on its way out answers no announcement: no connection can take it
// up any more, and the application's new node of that class or tag is the
// one meant.
VNet_Node_Private* VNet_Control_Private::nodeByTag(uint32_t classId, uint32_t tag) const
{
    for (auto* n = nodeList.first(); n; n = n->next) {
        VNet_Node_Private* node = n->payload;
        if (node->registrationKind == RegisterByTag && node->classId == classId && node->tag == tag &&
            !(node->flags & NodeUnregistering))
            return node;
    }
    return nullptr;
}

VNet_Node_Private* VNet_Control_Private::uniqueNode(uint32_t classId) const
{
    for (auto* n = nodeList.first(); n; n = n->next) {
        const VNet_Node_Private* node = n->payload;
        if (node->registrationKind == RegisterUnique && node->classId == classId &&
            !(node->flags & NodeUnregistering))
            return n->payload;
    }
    return nullptr;
}

void VNet_Control_Private::holdNodeIds(const NodeRecords& records, int32_t delta)
{
    const auto hold = [&](uint32_t id) {
        if (id >= uint32_t(nodeIdHolds.getCount())) {
            if (delta < 0) return;
            nodeIdHolds.resize(int32_t(id < 32 ? 64 : id * 2));
        }
        uint32_t& count = nodeIdHolds[int32_t(id)];
        count += uint32_t(delta);
        // The last record naming a removed node's id has settled.
        if (count == 0 && nodesById.getState(id) == IdHandler<VNet_Node_Private*>::Reserved) nodesById.remove(id);
    };
    for (const uint32_t localId : records.announced) hold(localId);
    for (const uint32_t localId : records.deleted) hold(localId);
    for (const uint32_t localId : records.roles) hold(localId);
    for (const NodeRecords::Data& data : records.data) hold(data.localId);
    for (const NodeRecords::Event* event : records.events) hold(event->localId);
}

// ---------------------------------------------------------------------------
// Levels

void VNet_Control_Private::applyNodeToLevel(VNet_Node_Private* node, uint8_t level)
{
    forEachConnectionAt(*this, node, level, [&](VNet_Connection* connection) {
        if (belongsTo(node, connection) && !node->staysLinked(connection->getId()))
            node->addConnection(connection->getId());
    });
    if (node->flags & NodeMustSync) listNodeAtLevel(node, level);
}

void VNet_Control_Private::removeNodeFromLevel(VNet_Node_Private* node, uint8_t level)
{
    forEachConnectionAt(*this, node, level, [&](VNet_Connection* connection) {
        if (node->anyState(connection->getId())) node->removeConnection(connection->getId(), false);
    });
    if (node->flags & NodeMustSync) unlistNodeAtLevel(node, level);
}

void VNet_Control_Private::listNodeAtLevel(VNet_Node_Private* node, uint8_t level)
{
    if (node->role != eVNet_RoleAuthority || level >= 128 || (node->flags & NodeControlNode)) return;
    LIST<VNet_Node_Private*>*& list = syncLists[level];
    if (!list) list = new LIST<VNet_Node_Private*>;
    if (!list || list->find(node)) return;
    auto* n = list->first();
    while (n && n->payload->syncOrder < node->syncOrder) n = n->next;
    if (n)
        list->insertBefore(n, node);
    else
        list->append(node);
}

void VNet_Control_Private::unlistNodeAtLevel(VNet_Node_Private* node, uint8_t level)
{
    if (level < 128 && syncLists[level] && !(node->flags & NodeControlNode)) syncLists[level]->removeValue(node);
}

// The connection's control node as the first sync group of the level, when
// it syncs there as a listed node would.
const VNet_Node_Private* VNet_Control_Private::ownSyncNode(VNet_Connection* connection, uint8_t level) const
{
    const VNet_Node_Private* own = connection->controlNodeBlock();
    if (!own || own->control != this || own->role != eVNet_RoleAuthority || !(own->flags & NodeMustSync))
        return nullptr;
    return own->hasLevel(level) ? own : nullptr;
}

bool VNet_Control_Private::nextSyncOrder(VNet_Connection* connection, uint8_t level, int32_t after,
                                         int32_t* order) const
{
    if (level >= 128) return false;
    bool found = false;
    if (const VNet_Node_Private* own = ownSyncNode(connection, level); own && int32_t(own->syncOrder) > after) {
        *order = own->syncOrder;
        found = true;
    }
    for (auto* n = syncLists[level] ? syncLists[level]->first() : nullptr; n; n = n->next) {
        const int32_t listed = n->payload->syncOrder;
        if (listed <= after) continue;
        if (!found || listed < *order) *order = listed;
        return true;
    }
    return found;
}

// Links the node to the connection for a sync; whether it now syncs there.
bool VNet_Control_Private::joinSyncGroup(VNet_Node_Private* node, VNet_Connection* connection)
{
    const uint32_t id = connection->getId();
    if (!node->staysLinked(id)) node->addConnection(id);
    NodeConnState* state = node->linkedState(id);
    // A private node that this peer does not own is never announced to
    // it, so it cannot sync there.
    if (!state || (state->flags & StateSynced) || !state->isLive()) return false;
    if ((node->flags & NodePrivate) && state->remoteRole != eVNet_RoleOwner) return false;
    state->flags |= StateAnnounceDue;
    return true;
}

uint16_t VNet_Control_Private::linkSyncGroup(VNet_Connection* connection, uint8_t level, int32_t order)
{
    if (level >= 128) return 0;
    uint16_t syncing = 0;
    if (const VNet_Node_Private* own = ownSyncNode(connection, level); own && int32_t(own->syncOrder) == order)
        syncing += joinSyncGroup(connection->controlNodeBlock(), connection) ? 1 : 0;
    for (auto* n = syncLists[level] ? syncLists[level]->first() : nullptr; n; n = n->next) {
        VNet_Node_Private* node = n->payload;
        if (int32_t(node->syncOrder) == order && joinSyncGroup(node, connection)) ++syncing;
    }
    return syncing;
}

void VNet_Control_Private::dropForeignNodes(VNet_Connection* connection, int8_t level)
{
    const uint32_t id = connection->getId();
    forEachNodeOf(*this, connection, [&](VNet_Node_Private* node) {
        if (node->role != eVNet_RoleAuthority || (level > 0 && node->hasLevel(uint8_t(level)))) return;
        if (node->anyState(id) && !(node->anyState(id)->flags & StatePlaceholder)) node->removeConnection(id, false);
    });
}

void VNet_Control_Private::activateLevelNodes(VNet_Connection* connection)
{
    const int8_t level = connection->getLevel();
    if (level <= 0) return;
    forEachNodeOf(*this, connection, [&](VNet_Node_Private* node) {
        if (node->role == eVNet_RoleAuthority && node->hasLevel(uint8_t(level)) &&
            !node->staysLinked(connection->getId()))
            node->addConnection(connection->getId());
    });
}

void VNet_Control_Private::unlinkConnection(VNet_Connection* connection)
{
    const uint32_t id = connection->getId();
    forEachNodeOf(*this, connection, [&](VNet_Node_Private* node) {
        if (!node->anyState(id)) return;
        node->removeConnection(id, true);
        releaseIfOrphan(node);
    });
}

// ---------------------------------------------------------------------------
// Processing

// The control nodes are not among them: each is stepped with its own
// connection (see processOutput), whose memory that step has at hand, so
// that the nodes of thousands of idle connections are not walked apart.
void VNet_Control_Private::processNodes()
{
    for (auto* n = sharedNodes.first(); n && !ending(); n = n->next) processNode(n->payload);
}

void VNet_Control_Private::processNode(VNet_Node_Private* node)
{
    // A node whose handle is gone no longer has its application's values.
    if (node->handle && node->connectionStates && node->connectionStates->count()) node->checkChanges();
    if (node->role != eVNet_RoleAuthority || !(node->flags & NodeMustSync)) return;
    node->forEachLinked([&](NodeConnState* s) {
        if ((s->flags & (StateAnnounceDue | StateKnown)) != (StateAnnounceDue | StateKnown)) return;
        VNet_Connection* connection = findConnectionById(s->connectionId);
        if (!connection || connection->getRequestedLevel() == VNet_Connection::kNoLevel ||
            connection->getRequestedLevel() == uint8_t(connection->getLevel()))
            return;
        s->flags &= ~StateAnnounceDue;
        node->requestSync(s->connectionId);
    });
}

void VNet_Control_Private::processReplicators(unsigned elapsed)
{
    const CallScope scope(this);
    for (auto* n = nodeList.first(); n && !ending(); n = n->next) {
        if (n->payload->handle) n->payload->processReplicators(elapsed);
    }
    trimSpares(Vornet::getTime());
}

void VNet_Control_Private::trimSpares(uint32_t now)
{
    if (!keepsSpares()) {
        entrySpares.clear();
        return;
    }
    // A second holds many rounds of updates written and settled.
    constexpr uint32_t kSparesPeriodMs = 1000;
    if (now - sparesPeriodStart < kSparesPeriodMs) return;
    sparesPeriodStart = now;
    entrySpares.endPeriod();
}

void VNet_Control_Private::teardownNodes()
{
    while (auto* first = nodeList.first()) {
        VNet_Node_Private* node = first->payload;
        if (node->handle) node->handle->unregisterNode();
        // Whatever still holds it goes with the control.
        if (nodeList.first() == first) {
            node->handle = nullptr;
            removeNode(node);
        }
    }
    for (auto*& list : syncLists) {
        delete list;
        list = nullptr;
    }
}
