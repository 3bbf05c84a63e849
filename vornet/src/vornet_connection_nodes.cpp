// The node side of a connection: its control node and the class exchange
// over it, and the node section of node-data packets (deletions,
// announcements, updates) with what settling such a packet means.
#include <algorithm>

#include "vornet/vornet.h"
#include "vornet/vornet_node.h"
#include "vornet/vornet_replicator.h"

#include "vornet_assert.h"
#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_log.h"
#include "vornet_node_private.h"
#include "vornet_node_walk.h"
#include "vornet_packet.h"

namespace Vornet_Private {

namespace {

unsigned significantBits(uint32_t value)
{
    unsigned bits = 0;
    while (value >> bits) ++bits;
    return bits;
}

unsigned bytePosition(const VNet_BitStream* stream)
{
    return (stream->getBitCount() + 7) / 8;
}

}  // namespace

void NodeRecords::clear()
{
    for (Event* event : events) spareEvents.give(event, INT32_MAX);
    data.clear();
    wideSets.clear();
    events.clear();
    announced.clear();
    deleted.clear();
    roles.clear();
    updates.clear();
}

void NodeRecords::noteSet(Data& entry, const BitArray& set, uint16_t replicators)
{
    entry.low = uint64_t(set.word(0)) | (uint64_t(set.word(1)) << 32);
    if (replicators <= 64) return;
    entry.wide = wideSets.append(set) ? uint32_t(wideSets.count()) : kEveryReplicator;
}

BitArray NodeRecords::setOf(const Data& entry) const
{
    BitArray set;
    if (entry.wide == kEveryReplicator) {
        set.fill();
    } else if (entry.wide) {
        set = wideSets.at(int32_t(entry.wide - 1));
    } else {
        for (int32_t bit = 0; bit < 64; ++bit) {
            if ((entry.low >> bit) & 1u) set.set(bit);
        }
    }
    return set;
}

bool NodeRecords::addEvent(uint32_t localId, uint32_t eventId, uint8_t order, uint32_t epoch, bool fresh)
{
    Event* event = spareEvents.take();
    if (!event) event = new Event;
    if (!event) return false;
    event->localId = localId;
    event->eventId = eventId;
    event->order = order;
    event->epoch = epoch;
    event->fresh = fresh;
    if (events.append(event)) return true;
    spareEvents.give(event, INT32_MAX);
    return false;
}

// ---------------------------------------------------------------------------
// The control node

void VNet_Connection::createControlNode()
{
    m_controlNode = new VNet_Node;
    if (!m_controlNode) {
        log(LogError, "out of memory(cn)");
        return;
    }
    VNet_Node_Private* node = VNet_Node_Private::of(m_controlNode);
    // Which applies it to every level.
    node->flags |= NodeControlNode;
    node->setPrivate(true);
    node->setMustSync(true, 0);
    node->updatePriority = 32000;
}

void VNet_Connection::registerControlNode(eVNet_NodeRole role)
{
    if (!m_controlNode || m_controlNode->getControl()) return;
    if (!m_controlNode->registerNodeByTag(m_control->controlClassId, m_id, role, m_control->owner)) return;
    if (role == eVNet_RoleAuthority) m_controlNode->setOwner(m_id, true);
    log(LogVerbose, "registered connection control node");
}

VNet_Node_Private* VNet_Connection::controlNodeBlock() const
{
    return m_controlNode ? VNet_Node_Private::of(m_controlNode) : nullptr;
}

void VNet_Connection::destroyControlNode()
{
    delete m_controlNode;
    m_controlNode = nullptr;
}

bool VNet_Connection::sendControlEvent(VNet_BitStream* stream)
{
    return m_controlNode->sendEventDirect(eVNet_ReliableOrdered, stream, m_id);
}

void VNet_Connection::handleControlNodeEvents()
{
    if (!m_controlNode) return;
    while (m_controlNode->checkEventWaiting()) {
        eVNet_Event kind = eVNet_EventNone;
        unsigned connection = 0;
        VNet_BitStream* stream = m_controlNode->getNextEvent(&kind, nullptr, &connection, nullptr);
        if (connection != m_id) continue;
        if (kind == eVNet_EventSyncRequest && !m_isOpener) sendClassTable();
        if (kind == eVNet_EventUser && stream && m_isOpener) readClassEntry(stream);
        if (kind == eVNet_EventUser && stream && !m_isOpener) readClassAnswer(stream);
    }
}

// Every class whose id the peer's announced width can carry, the last one
// marked.
void VNet_Connection::sendClassTable()
{
    const VNet_ClassDict* classes = m_control->classDict;
    const uint32_t count = classes->getClassCount();
    uint32_t last = 0;
    for (uint32_t id = 1; id < count; ++id) {
        if (significantBits(id) <= m_classIdWidth) last = id;
    }
    for (uint32_t id = 1; id <= last; ++id) {
        auto* entry = new VNet_BitStream(32);
        if (!entry) fatalError("VNet_Connection: out of memory");
        entry->addString(classes->getClassName(id));
        entry->addInt(id, m_classIdWidth);
        entry->addBool(id == last);
        sendControlEvent(entry);
    }
    if (last + 1 < count)
        log(LogError, "classes from id %u on do not fit the peer's %u-bit class ids - their nodes are not sent",
            unsigned(last + 1), unsigned(m_classIdWidth));
}

void VNet_Connection::readClassEntry(VNet_BitStream* stream)
{
    const char* name = stream->getStringStatic();
    const uint32_t remote = stream->getInt(m_classIdWidth);
    const bool last = stream->getBool();
    const uint32_t local = m_control->classDict->findClass(name);
    if (!local) {
        log(LogError, "unknown class [%s] requested by server", name);
        auto* answer = new VNet_BitStream(8);
        if (!answer) fatalError("VNet_Connection: out of memory");
        answer->addInt(remote, m_classIdWidth);
        sendControlEvent(answer);
    } else if (m_classIdMap) {
        m_classIdMap->set(local, remote);
    }
    if (!last) return;
    auto* done = new VNet_BitStream(8);
    if (!done) fatalError("VNet_Connection: out of memory");
    done->addInt(0, m_classIdWidth);
    sendControlEvent(done);
}

void VNet_Connection::readClassAnswer(VNet_BitStream* stream)
{
    const uint32_t id = stream->getInt(m_classIdWidth);
    if (id == 0) {
        m_controlNode->setSyncResult(m_id, true, nullptr);
        return;
    }
    const char* name = m_control->classDict->getClassName(id);
    log(LogError, "unknown class on client: %s", name ? name : "");
    m_classSyncFailed = true;
    m_controlNode->setSyncResult(m_id, false, nullptr);
}

// ---------------------------------------------------------------------------
// Writing the node section

// The rate's bytes per packet, the size the packet stream was allocated
// for; the stream's own size hint is only what it holds so far.
unsigned VNet_Connection::packetBudget() const
{
    return static_cast<unsigned>(m_sendRate.bytesPerPacket);
}

uint32_t VNet_Connection::wireId(const VNet_Node_Private* node) const
{
    if (!m_isOpener) return node->localId;
    return m_nodeIdMap ? m_nodeIdMap->forward(node->localId) : 0;
}

bool VNet_Connection::sendNodeData()
{
    const bool onlyWithContent = sparesNumbers();
    VNet_Packet* packet = newPacket(KindNodeData, ModeSequenced, onlyWithContent);
    if (!packet) return false;
    if (writeNodes(packet->getHistory(), packet->getStream()) || !onlyWithContent) return true;
    withdrawLast(packet);
    if (m_ackOwed) queueAckOnly();
    return false;
}

// Whether a node has anything for the peer: a deletion, an announcement,
// values or events, or replicators that may send as they are asked. A node
// ranks on its past waits with none of these, and would only be passed by.
// Found by the walk that writing the section starts with, which the packet
// of this opportunity then takes over.
bool VNet_Connection::nodesWaiting()
{
    Collected& collected = m_collected;
    collected = Collected{0, 0, 0};
    collected.largest = collectNodes(Vornet::getTime(), &collected.updates, &collected.deletions);
    if (collected.deletions > 0) return true;
    for (int32_t i = 0; i < collected.updates; ++i) {
        const Candidate& candidate = m_candidates[i];
        if (!candidate.state->peerKnows() || candidate.node->mayWriteFor(candidate.state)) return true;
    }
    return false;
}

// The lists nodesWaiting collected, or, when none wait to be used, the
// lists as they are now.
uint32_t VNet_Connection::takeCollected(int32_t* updates, int32_t* deletions)
{
    if (m_collected.updates < 0) return collectNodes(Vornet::getTime(), updates, deletions);
    const Collected collected = m_collected;
    m_collected = Collected{};
    *updates = collected.updates;
    *deletions = collected.deletions;
    return collected.largest;
}

// A connection starts with a chain of exchanges, each waiting for the
// answer to the one before: the class table, the node sync, the level and
// the announcements. Until enough trips are measured, a number is used
// again only four longest trips after its last use (reuseWait). On a slow
// path that is longer than the window's eight numbers last at the send
// pace: spent at every send opportunity on packets that carry nothing,
// they were gone within the first trip (on an in-process link within the
// first few steps), and each exchange then waited out the reuse: the start
// took seconds longer. So while numbers rather than the pace hold the
// connection back, a node-data packet with nothing in it goes only when no
// numbered packet of ours is on its way: the peer still hears from us once
// a trip and the trips are measured; the acknowledgements owed go on their
// own. Where the numbers come round faster than the pace uses them, an
// empty packet costs nothing and goes as ever.
bool VNet_Connection::sparesNumbers() const
{
    if (m_state != StateConnected || tripsTrusted() || inFlight() == 0) return false;
    return reuseWait() > kWindow * intervalMs(m_sendRate.packetsPerSecond);
}

// Takes back the last packet queued, not yet numbered (newPacket with
// numberLater).
void VNet_Connection::withdrawLast(VNet_Packet* packet)
{
    (void)VNET_CHECK(m_outgoing.last() && m_outgoing.last()->payload == packet, "withdrawLast");
    m_outgoing.remove(m_outgoing.last());
    dropPacket(packet);
}

bool VNet_Connection::writeNodes(HistoryRecord* record, VNet_BitStream* stream)
{
    const unsigned limit = stream->getBitCount() + payloadLimitBits() - kClosingBits;
    NodeRecords* records = m_spareNodeRecords.take();
    int32_t updates = 0;
    int32_t deletions = 0;
    const uint32_t largest = records ? takeCollected(&updates, &deletions) : 0;
    const unsigned width = significantBits(largest);
    stream->addInt(width, 4);
    int32_t ordered = orderLeaders(updates);
    // The deletions leave the leading node's waiting event the room it has
    // in a packet of its own, so that every event accepted goes.
    const unsigned reserve = updates ? leadingEventBits(m_candidates[0]) : 0;
    if (records) writeDeletions(deletions, stream, width, limit > reserve ? limit - reserve : 0, records);
    stream->addBool(false);
    // Values that waited for room were due in an earlier packet: leading
    // this one, they take none of its budget from the entries behind them.
    // Else a node whose values and events keep taking turns at the head
    // (its values stepping back for each large event, which then waits
    // behind them) would shut every other node out for as long as its
    // events keep coming.
    unsigned budget = packetBudget() * 8;
    const unsigned entriesStart = stream->getBitCount();
    const bool deleting = records && records->deleted.count() > 0;
    for (int32_t i = 0; i < updates && bytePosition(stream) * 8 <= budget; ++i) {
        const bool leads = stream->getBitCount() == entriesStart;
        if (i == ordered) {
            updates = orderRest(i, updates, leads ? 0 : budget - std::min(budget, stream->getBitCount()), &ordered);
            if (i == updates) break;
        }
        if (!leads && roomTooSmallFor(m_candidates[i], stream->getBitCount(), budget)) continue;
        if (!stillLinked(m_candidates[i])) continue;
        VNet_BitStream::BitPos before;
        stream->saveWriteState(before);
        EntryRoom room;
        room.limitBits = limit;
        room.budgetBits = budget;
        room.leads = leads;
        room.lone = !deleting && leads;
        room.entryStartBits = stream->getBitCount();
        unsigned carried = 0;
        const bool written = writeUpdate(m_candidates[i], stream, width, room, records, &carried);
        if (!written) stream->restoreWriteState(before);
        budget += carried;
        if (stillLinked(m_candidates[i])) noteRoom(m_candidates[i], stream->getBitCount(), budget, written);
    }
    stream->addBool(false);
    if (records && records->empty()) {
        recycleNodeRecords(records);
        records = nullptr;
    }
    if (records) m_control->holdNodeIds(*records, 1);
    record->nodes = records;
    return records != nullptr;
}

// The node that has waited longest leads; what of it waited goes first. Its
// wait alone ranks it, whether something of it found no room in an earlier
// packet or it was not reached: ranked first, a node that had no room would
// lead every packet that holds one entry, and the nodes not reached behind
// it would never have a turn. Among equals the first registered goes first:
// the order they were collected in, kept without the buffer a stable sort
// would allocate.
bool VNet_Connection::ranksBefore(const Candidate& a, const Candidate& b)
{
    return a.priority != b.priority ? a.priority > b.priority : a.registration < b.registration;
}

namespace {

// More entries than a packet mostly holds.
constexpr int32_t kLeaders = 64;

}  // namespace

// Most packets are full after a few entries, and the many nodes behind them
// are passed by: only the leaders are put in order at first.
int32_t VNet_Connection::orderLeaders(int32_t count)
{
    return count ? orderNext(0, count, kLeaders) : 0;
}

// Puts the `size` best of the candidates from `from` to count in order at
// `from`; where the order now ends.
int32_t VNet_Connection::orderNext(int32_t from, int32_t count, int32_t size)
{
    Candidate* first = &m_candidates[0];
    const auto inOrder = [](const Candidate& a, const Candidate& b) { return ranksBefore(a, b); };
    if (count - from <= size) {
        std::sort(first + from, first + count, inOrder);
        return count;
    }
    std::nth_element(first + from, first + from + size, first + count, inOrder);
    std::sort(first + from, first + from + size, inOrder);
    return from + size;
}

// With left bits of the budget left once entries went (0 while none did),
// the candidates from `from` on that the walk would pass by there (they
// found no room in as much) are dropped: what is left only shrinks, so it
// would pass them by wherever they ranked. As many of the rest as were put
// in order so far are put in order next; the new count, and in `ordered`
// where the order ends.
int32_t VNet_Connection::orderRest(int32_t from, int32_t count, unsigned left, int32_t* ordered)
{
    Candidate* first = &m_candidates[0];
    int32_t kept = count;
    if (left > 0) {
        kept = from;
        for (int32_t i = from; i < count; ++i) {
            if (!roomTooSmallFor(first[i], 0, left)) first[kept++] = first[i];
        }
    }
    *ordered = orderNext(from, kept, std::max(from, kLeaders));
    return kept;
}

// Once a packet is nearly full, most nodes behind it cannot go in what is
// left; asking each for its data (a movement's plan, its values) at every
// packet would cost the walk as much for the nodes that wait as for those
// that go. A node that found no room in as much of the budget as is left
// now is passed by: it waits, and rises, as it would have. What is kept is
// a lower bound of what the node needs (values that passed the datagram's
// end needed more than the budget's room, which ends before it), so no
// node is passed by that would have gone, unless what it has to send
// became smaller meanwhile.
bool VNet_Connection::roomTooSmallFor(const Candidate& candidate, unsigned position, unsigned budget)
{
    const unsigned left = budget > position ? budget - position : 0;
    return candidate.roomTooSmall && left <= candidate.roomTooSmall;
}

void VNet_Connection::noteRoom(const Candidate& candidate, unsigned position, unsigned budget, bool went)
{
    NodeConnState* state = candidate.state;
    if (!state->waitsForRoom()) {
        state->roomTooSmall = 0;
        return;
    }
    // The entry's items noted what they needed (writeQueuedEvents): of an
    // entry left out whole, that holds for the next one too. Of an entry
    // that went, the items that wait start behind what went, and only what
    // was left is known to be too small.
    const unsigned left = budget > position ? budget - position : 1;
    const unsigned needed = went ? 0 : state->roomTooSmall;
    state->roomTooSmall = uint16_t(std::min(std::max({left, needed, 1u}), 0xFFFFu));
}

unsigned VNet_Connection::leadingEventBits(const Candidate& candidate) const
{
    const NodeConnState* state = candidate.state;
    if (!(state->flags & StateEventWaits) || state->roomWaiting) return 0;
    const unsigned item = candidate.node->headEventBits(state);
    return item ? item + loneEntryBits() - kClosingBits : 0;
}

// One walk over the registered nodes: the update candidates go to
// m_candidates, the nodes whose deletion is due to m_deletions. Returns the
// largest wire id among them.
uint32_t VNet_Connection::collectNodes(uint32_t now, int32_t* updates, int32_t* deletions)
{
    const auto keep = [](ARRAY<Candidate>& list, int32_t* count, const Candidate& entry) {
        if (*count >= list.getCount()) list.resize(*count ? *count * 2 : 64);
        list[(*count)++] = entry;
    };
    uint32_t largest = 0;
    m_removalsCollected = m_control->removals;
    m_stateRemovalsCollected = m_control->stateRemovals;
    forEachNodeOf(*m_control, this, [&](VNet_Node_Private* node) {
        NodeConnState* state = node->linkedState(m_id);
        if (!state) return;
        const uint32_t priority = node->priority(state, now, false, packetBudget() * 8);
        state->flags &= ~StateHandled;
        bool candidate = priority != 0 && !(state->flags & StateDeleteWritten);
        bool deleting = false;
        uint32_t rank = priority;
        if (state->flags & StateWithdrawn) {
            const int32_t pending = state->queued();
            if (pending)
                logRaw("[%s/%d] trying to delete %d, but %d events pending, priority: %d",
                       m_control->debugName.getBuffer() ? m_control->debugName.getBuffer() : "", int(m_id),
                       int(node->networkId), int(pending), int(priority));
            // The deletion waits for the events the peer's copy was sent:
            // those queued go first, whatever the relevance, and the
            // deletion follows once every one of them is acknowledged (or
            // the connection ends). A relevance of 0 does not hold them
            // back: they rise with the time they wait. A peer that has not
            // got the node (deleted before its announcement was written, or
            // while the packet announcing it was lost) is announced it with
            // them.
            const bool peerKnows = state->peerKnows();
            candidate = pending && (peerKnows || node->eventsAnnounce(state)) && !(state->flags & StateDeleteWritten);
            deleting = !candidate && peerKnows && !state->eventsUnsettled;
            if (candidate) rank = std::max(priority, now - state->lastUpdateTime + 1);
        }
        if (!candidate && !deleting) return;
        largest = std::max(largest, wireId(node));
        keep(candidate ? m_candidates : m_deletions, candidate ? updates : deletions,
             Candidate{node, state, rank, node->localId, uint32_t(node->registration), state->roomTooSmall});
    });
    return largest;
}

bool VNet_Connection::stillLinked(const Candidate& candidate) const
{
    // Nothing left the registry and no state ended since the walk began:
    // every state collected stands.
    const bool nodeRemoved = m_control->removals != m_removalsCollected;
    if (!nodeRemoved && m_control->stateRemovals == m_stateRemovalsCollected) return true;
    if (nodeRemoved) {
        // Registrations are never numbered twice: a node registered since
        // under the same id, at the same address even, is not the one
        // collected.
        const VNet_Node_Private* node = m_control->nodeByLocalId(candidate.localId);
        if (node != candidate.node || uint32_t(node->registration) != candidate.registration) return false;
    }
    return candidate.node->linkedState(m_id) == candidate.state;
}

void VNet_Connection::writeDeletions(int32_t count, VNet_BitStream* stream, unsigned width, unsigned limit,
                                     NodeRecords* records)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!stillLinked(m_deletions[i])) continue;
        VNet_Node_Private* node = m_deletions[i].node;
        NodeConnState* state = m_deletions[i].state;
        if (state->flags & StateDeleteWritten) continue;
        if (bytePosition(stream) > packetBudget() || stream->getBitCount() + 32 > limit) break;
        if (!records->deleted.append(node->localId)) break;
        state->flags |= StateDeleteWritten;
        if (node->replicationInterceptor && node->handle)
            node->replicationInterceptor->outPreDelete(node->handle, m_id, state->remoteRole);
        stream->addBool(true);
        stream->addInt(wireId(node), uint8_t(width));
    }
}

bool VNet_Connection::writeAnnouncement(VNet_Node_Private* node, NodeConnState* state, VNet_BitStream* stream,
                                        unsigned width)
{
    if ((node->flags & NodeHasDependencies) && !node->dependenciesKnown(m_id)) return false;
    if (significantBits(node->classId) > m_classIdWidth) {
        log(LogError, "class id %u of node %u does not fit the peer's %u-bit class ids - node not sent",
            unsigned(node->classId), unsigned(node->localId), unsigned(m_classIdWidth));
        node->removeConnection(m_id, true);
        m_control->releaseIfOrphan(node);
        return false;
    }
    state->flags |= StateAnnounceWritten | StateHandled;
    if (node->replicationInterceptor && node->handle)
        node->replicationInterceptor->outPreAnnounce(node->handle, m_id, state->remoteRole);
    stream->addBool(true);
    if (node->registrationKind == RegisterDynamic) {
        stream->addBool(true);
    } else {
        stream->addBool(false);
        stream->addBool(node->registrationKind == RegisterByTag);
        if (node->registrationKind == RegisterByTag) stream->addInt(node->tag, 32);
    }
    stream->addInt(node->classId, m_classIdWidth);
    stream->addInt(node->localId, uint8_t(width));
    stream->addBool(state->remoteRole == eVNet_RoleOwner);
    if (node->registrationKind != RegisterUnique &&
        (m_control->classDict->getClassFlags(node->classId) & VNET_CLASSFLAG_ANNOUNCEDATA)) {
        (void)VNET_CHECK(node->announceData, "VNET_CLASSFLAG_ANNOUNCEDATA set, but no data found");
        // Data the packet's stream cannot hold leaves the entry out whole,
        // as data too large for the packet does.
        if (node->announceData && !stream->addBitStream(node->announceData)) {
            state->flags &= ~(StateAnnounceWritten | StateHandled);
            return false;
        }
    }
    return true;
}

bool VNet_Connection::writeUpdate(const Candidate& candidate, VNet_BitStream* stream, unsigned width,
                                  const EntryRoom& room, NodeRecords* records, unsigned* carriedBits)
{
    VNet_Node_Private* node = candidate.node;
    NodeConnState* state = candidate.state;
    bool announced = false;
    // What this entry finds too small is noted anew (noteRoom); the walk
    // reads the candidate's copy.
    state->roomTooSmall = 0;
    // Only the accepting side tells a peer its role in an update.
    if (m_isOpener) state->flags &= ~StateRoleDue;
    const bool roleDue = (state->flags & StateRoleDue) != 0;
    stream->addBool(true);
    if (m_isOpener) {
        if (!(state->flags & StateKnown)) return false;
        stream->addInt(wireId(node), uint8_t(width));
    } else if (state->peerKnows()) {
        if (!(state->flags & StateKnown)) return false;
        stream->addBool(false);
        stream->addInt(node->localId, uint8_t(width));
        stream->addBool(state->remoteRole == eVNet_RoleOwner);
    } else {
        if (!writeAnnouncement(node, state, stream, width)) return false;
        if (stream->getBitCount() > room.limitBits || !records->announced.append(node->localId)) {
            state->flags &= ~(StateAnnounceWritten | StateHandled);
            return false;
        }
        announced = true;
    }
    VNet_NodeReplicationInterceptor* interceptor = node->handle ? node->replicationInterceptor : nullptr;
    const bool allowed = !interceptor || interceptor->outPreUpdate(node->handle, m_id, state->remoteRole);
    const unsigned start = stream->getBitCount();
    unsigned replicatorBits = 0;
    unsigned eventBits = 0;
    stream->addBool(true);
    bool packed = false;
    // A node whose handle is gone no longer has its application's values.
    const bool packs = node->replicators_size && allowed && node->handle;
    VNet_BitStream::BitPos valuesAt;
    stream->saveWriteState(valuesAt);
    const unsigned valuesBit = stream->getBitCount();
    stream->addBool(packs);
    EntryRoom entryRoom = room;
    entryRoom.lone = room.lone && !announced;
    // Leading a packet with nothing it may write, the node has nothing to
    // wait for.
    if (room.leads && !allowed)
        state->forgetRoomWaits();
    else if (room.leads && !packs)
        state->forgetReplicatorWaits();
    // Leading with an event that waited and no values that did, the event
    // goes in this packet: the values step back when it does not fit
    // beside them, and lead the node's next entry. So do the flags the
    // values section holds when none of the values goes: left in, they
    // would keep out for good an event as large as a packet of its own
    // carries.
    const bool eventFirst = room.leads && allowed && (state->flags & StateEventWaits) && !state->roomWaiting;
    // Leading with values that waited, those values alone go (see
    // packReplicators): they are carried over from an earlier packet.
    const bool carries = room.leads && packs && state->roomWaiting;
    // The replicators whose values go, until the packet's record keeps them
    // as compactly as their count allows.
    BitArray sent;
    if (packs) {
        // The record goes first: without it no values go (out of memory).
        NodeRecords::Data* data =
            records->data.append(NodeRecords::Data{node->localId}) ? &records->data.last() : nullptr;
        if (data) packed = node->packReplicators(state, stream, entryRoom, sent, &replicatorBits);
        if (eventFirst && !eventFitsAfter(node, state, stream, valuesBit, entryRoom)) {
            if (packed) node->replicatorsStepBack(state, sent);
            stream->restoreWriteState(valuesAt);
            stream->addBool(false);
            replicatorBits = 0;
            packed = false;
        }
        if (data && !packed) records->data.removeLast();
        if (packed) records->noteSet(*data, sent, node->replicators_size);
    }
    if (packed && carries) {
        *carriedBits = stream->getBitCount() - valuesBit;
        entryRoom.budgetBits += *carriedBits;
    }
    stream->addBool(true);
    bool events = false;
    entryRoom.lone = entryRoom.lone && !packed;
    if (allowed)
        events = node->writeEvents(state, stream, entryRoom, records, &eventBits);
    else
        stream->addBool(false);
    // Behind other entries, an entry that leaves part of its node's data
    // waiting for room steps back whole, and the node leads a later packet
    // with all it has:
    // - values beside an item that waits: rather than taking an entry's
    //   cost in this packet and again in that one, at every turn, while
    //   the nodes behind it wait for both;
    // - an announcement without all its node's first values and items: a
    //   proxy made without them shows the object as it is not until they
    //   come, a round trip later (they wait for the announcement to be
    //   acknowledged).
    const bool partValues = packed && (state->flags & StateEventWaits);
    const bool partAnnouncement = announced && state->waitsForRoom();
    if (!events && !room.leads && (partValues || partAnnouncement)) {
        if (packed) {
            node->replicatorsStepBack(state, sent);
            if (records->data.last().wide && records->data.last().wide != NodeRecords::kEveryReplicator)
                records->wideSets.removeLast();
            records->data.removeLast();
        }
        if (announced) {
            records->announced.removeLast();
            state->flags &= ~(StateAnnounceWritten | StateHandled);
        }
        return false;
    }
    stream->addBool(true);
    // An entry rolled back is no update: the node's priority keeps growing
    // until it is the first entry of a packet, where all that can fit does.
    // So does it while values of it wait for room, however much else of it
    // goes. Its events that wait rank it by their own wait: counted from
    // an update that took none of them, a node whose events keep coming
    // would rank as if nothing of it had gone for as long as they come.
    if (!announced && !packed && !events && !roleDue) return false;
    if (!state->valuesWaitForRoom()) {
        const uint32_t now = Vornet::getTime();
        // Without the record a lost update leaves the node at the back.
        (void)records->updates.append(NodeRecords::Update{node->localId, now, state->lastUpdateTime});
        state->lastUpdateTime = now;
    }
    if (roleDue && records->roles.append(node->localId)) state->flags &= ~StateRoleDue;
    if (interceptor)
        interceptor->outUpdated(node->handle, m_id, state->remoteRole, replicatorBits, eventBits,
                                stream->getBitCount() - start - replicatorBits - eventBits);
    return true;
}

bool VNet_Connection::eventFitsAfter(const VNet_Node_Private* node, const NodeConnState* state,
                                     const VNet_BitStream* stream, unsigned valuesBit, const EntryRoom& room) const
{
    const unsigned item = node->headEventBits(state);
    if (!item) return true;
    const unsigned boolBits = 1 + VNet_BitStream::getTagOverheadBool();
    const unsigned alone = valuesBit + 2 * boolBits + item + kClosingBits;
    // Behind the values only when it would go there; when it cannot go
    // even without them (an announcement or deletions before it), they go.
    return stream->getBitCount() + boolBits + item + kClosingBits <= room.limitBits || alone > room.limitBits;
}

// ---------------------------------------------------------------------------
// Reading the node section

void VNet_Connection::disconnectFromReader()
{
    if (m_state >= StateDisconnectPending || m_state == StateDead) return;
    log(LogNormal, "disconnect requested by application");
    destroyStream(m_pendingStream);
    m_pendingStream = nullptr;
    setState(StateDisconnectPending);
}

bool VNet_Connection::readNodes(VNet_BitStream* stream, uint32_t receiveTime)
{
    m_sectionTaken = false;
    m_sectionRefused = false;
    forEachNodeOf(*m_control, this, [&](VNet_Node_Private* node) {
        if (!(node->flags & NodeHasAdvanced) || !node->handle) return;
        for (uint16_t i = 0; i < node->replicators_size; ++i) {
            VNet_Replicator* r = node->replicators[i];
            if (r && (r->getFlags() & VNET_REPLICATOR_ADVANCED))
                static_cast<VNet_ReplicatorAdvanced*>(r)->onPacketReceived(m_id);
        }
    });
    const uint32_t estimated = receiveTime - (m_stats.averagePing + 1u) / 2u;
    const unsigned width = stream->getInt(4);
    while (stream->getBool()) {
        if (!readDeletion(stream, width)) return true;
    }
    while (stream->getBool() && !stream->endOfStream()) {
        VNet_Node_Private* node = nullptr;
        NodeConnState* state = nullptr;
        if (m_isOpener && stream->getBool()) {
            m_sectionTaken = true;
            node = readAnnouncement(stream, width);
            if (!node) return true;
            state = node->linkedState(m_id);
        } else {
            const uint32_t id = stream->getInt(uint8_t(width));
            const bool owner = m_isOpener ? stream->getBool() : false;
            if (stream->endOfStream()) return true;
            const uint32_t local = !m_isOpener ? id : m_nodeIdMap ? m_nodeIdMap->backward(id) : 0;
            node = m_control->nodeByLocalId(local);
            state = node ? node->linkedState(m_id) : nullptr;
            if (!state) {
                log(LogNormal, "node not found[%d]! Disconnecting!", int(id));
                disconnectFromReader();
                return true;
            }
            if (node->role != eVNet_RoleAuthority) node->role = owner ? eVNet_RoleOwner : eVNet_RoleProxy;
        }
        if (!readUpdateBody(node, state, stream, estimated)) return !m_sectionRefused;
    }
    return true;
}

bool VNet_Connection::readUpdateBody(VNet_Node_Private* node, NodeConnState* state, VNet_BitStream* stream,
                                     uint32_t estimated)
{
    VNet_NodeReplicationInterceptor* interceptor = node->handle ? node->replicationInterceptor : nullptr;
    const bool store = !interceptor || interceptor->inPreUpdate(node->handle, m_id, state->remoteRole);
    unsigned replicatorBits = 0;
    unsigned eventBits = 0;
    // The three markers are always written as 1. A 0 means the entry is
    // read out of step with its writer (announce data read to a wrong
    // length, or a forged section), and nothing after it can be trusted.
    if (!stream->getBool()) return malformedEntry(node);
    int32_t unreadable = -1;
    if (stream->getBool() &&
        !node->unpackReplicators(state, stream, store, &replicatorBits, estimated, &unreadable)) {
        if (unreadable >= 0) unreadableData(node, uint16_t(unreadable));
        return false;
    }
    if (!stream->getBool()) return malformedEntry(node);
    // Events are handed over as they are read: a section with any is taken.
    const unsigned eventsAt = readPosition(stream);
    const bool read = node->readEvents(state, stream, estimated, &eventBits);
    if (readPosition(stream) - eventsAt > 1 + VNet_BitStream::getTagOverheadBool()) m_sectionTaken = true;
    if (!read) return false;
    if (!stream->getBool() || stream->endOfStream()) return malformedEntry(node);
    if (interceptor) interceptor->inUpdated(node->handle, m_id, state->remoteRole, replicatorBits, eventBits, 0);
    return true;
}

void VNet_Connection::unreadableData(const VNet_Node_Private* node, uint16_t index)
{
    const char* name = m_control->classDict->getClassName(node->classId);
    if (!m_sectionTaken) {
        // Nothing of the packet is kept: reported missing, its content
        // comes again, and once the peer has our deletion of the node,
        // without that node's data.
        log(LogError,
            "data of replicator %u (class %s) of node [%u] (class <%s>) cannot be passed by once its node handle "
            "is gone - the packet is refused and comes again",
            unsigned(index), node->replicatorClass(index), unsigned(node->networkId), name ? name : "");
        m_sectionRefused = true;
        return;
    }
    log(LogError,
        "data of replicator %u (class %s) of node [%u] (class <%s>) cannot be passed by once its node handle is "
        "gone, and the packet it came in has been taken in part - the entries after it cannot be read! "
        "Disconnecting!",
        unsigned(index), node->replicatorClass(index), unsigned(node->networkId), name ? name : "");
    disconnectFromReader();
}

bool VNet_Connection::malformedEntry(const VNet_Node_Private* node)
{
    log(LogError, "node section entry of node [%d] read out of step! Disconnecting!", int(node->networkId));
    disconnectFromReader();
    return false;
}

bool VNet_Connection::readDeletion(VNet_BitStream* stream, unsigned width)
{
    const uint32_t id = stream->getInt(uint8_t(width));
    if (stream->endOfStream()) return false;
    // The opener drops the id's mapping as it reads a deletion, and the
    // peer keeps the id until the packet is settled: read again, the
    // deletion finds nothing. On the acceptor it would unlink the node
    // again, whatever has been linked since.
    if (!m_isOpener) m_sectionTaken = true;
    uint32_t local = id;
    if (m_isOpener) {
        local = m_nodeIdMap ? m_nodeIdMap->backward(id) : 0;
        if (local) m_nodeIdMap->remove(local);
    }
    VNet_Node_Private* node = m_control->nodeByLocalId(local);
    NodeConnState* state = node ? node->linkedState(m_id) : nullptr;
    if (!state) {
        log(LogNormal, "node not found: local id[%d]", int(local));
        return true;
    }
    state->flags &= ~(StateKnown | StateAnnounceWritten);
    node->removeConnection(m_id, false);
    if (m_isOpener && node->role != eVNet_RoleAuthority) m_control->releaseNetworkId(node);
    m_control->releaseIfOrphan(node);
    return true;
}

VNet_Node_Private* VNet_Connection::readAnnouncement(VNet_BitStream* stream, unsigned width)
{
    uint32_t kind = RegisterUnique;
    uint32_t tag = 0;
    if (stream->getBool()) {
        kind = RegisterDynamic;
    } else if (stream->getBool()) {
        kind = RegisterByTag;
        tag = stream->getInt(32);
    }
    const uint32_t remoteClass = stream->getInt(m_classIdWidth);
    const uint32_t networkId = stream->getInt(uint8_t(width));
    const bool owner = stream->getBool();
    if (stream->endOfStream()) return nullptr;
    const uint32_t classId = m_classIdMap ? m_classIdMap->backward(remoteClass) : 0;
    VNet_Node_Private* node = findAnnounced(kind, classId, tag, networkId, owner, stream);
    if (!node) {
        disconnectFromReader();
        return nullptr;
    }
    if (!node->linkedState(m_id) && !node->addConnection(m_id)) {
        log(LogNormal, "node [%d] unable to create connection state! Disconnecting!", int(networkId));
        disconnectFromReader();
        return nullptr;
    }
    node->linkedState(m_id)->flags |= StateKnown;
    if (m_nodeIdMap) m_nodeIdMap->set(node->localId, networkId);
    if (node->role != eVNet_RoleAuthority) {
        node->role = owner ? eVNet_RoleOwner : eVNet_RoleProxy;
        m_control->enterNetworkId(node, networkId);
    }
    const char* name = m_control->classDict->getClassName(classId);
    log(LogNormal, "node[local id: %d] = network id: %d [class: %s]", int(node->localId), int(networkId),
        name ? name : "");
    return node;
}

VNet_Node_Private* VNet_Connection::findAnnounced(uint32_t kind, uint32_t classId, uint32_t tag, uint32_t networkId,
                                                  bool owner, VNet_BitStream* stream)
{
    const char* name = m_control->classDict->getClassName(classId);
    if (!name) {
        log(LogNormal, "announced node [%d] has an unknown class! Disconnecting!", int(networkId));
        return nullptr;
    }
    const bool withData = kind != RegisterUnique &&
                          (m_control->classDict->getClassFlags(classId) & VNET_CLASSFLAG_ANNOUNCEDATA);
    VNet_BitStream* announce = withData ? stream : nullptr;
    const eVNet_NodeRole role = owner ? eVNet_RoleOwner : eVNet_RoleProxy;
    if (kind == RegisterUnique) {
        VNet_Node_Private* node = m_control->uniqueNode(classId);
        if (!node) log(LogNormal, "no instance of unique class <%s> found! Disconnecting!", name);
        return node;
    }
    if (kind == RegisterByTag) {
        // The peer tags its control node with its own id for this
        // connection, which need not be ours: the class alone names it.
        if (classId == m_control->controlClassId) {
            if (!m_controlNode) log(LogNormal, "no control node for this connection! Disconnecting!");
            return m_controlNode ? VNet_Node_Private::of(m_controlNode) : nullptr;
        }
        VNet_Node_Private* node = m_control->nodeByTag(classId, tag);
        if (node && announce) return passAnnounceData(node, name, tag, stream);
        if (!node) {
            const unsigned before = readPosition(stream);
            m_control->lastInsertedNodeId = 0;
            if (VNet_Control* application = m_control->application())
                application->onTagNodeRequest(m_id, classId, announce, role, tag);
            node = m_control->nodeByLocalId(m_control->lastInsertedNodeId);
            if (node && announce) node->announceBitsRead = int32_t(readPosition(stream) - before);
        }
        if (!node || node->classId != classId || node->tag != tag) {
            log(LogNormal, "no instance of class <%s> with tag [%d] found! Disconnecting!", name, int(tag));
            return nullptr;
        }
        return node;
    }
    m_control->lastInsertedNodeId = 0;
    m_control->dynamicNodesRequested = true;
    if (VNet_Control* application = m_control->application())
        application->onDynamicNodeRequest(m_id, classId, announce, role, networkId);
    m_control->dynamicNodesRequested = false;
    VNet_Node_Private* node = m_control->nodeByLocalId(m_control->lastInsertedNodeId);
    if (!node) {
        log(LogNormal, "requested dynamic node [%d] has not been found for class [%d]", int(networkId), int(classId));
    } else if (node->classId != classId) {
        log(LogNormal, "requested dynamic node [%d] has wrong class [%d], expected [%d]", int(networkId),
            int(node->classId), int(classId));
        node = nullptr;
    }
    return node;
}

VNet_Node_Private* VNet_Connection::passAnnounceData(VNet_Node_Private* node, const char* name, uint32_t tag,
                                                     VNet_BitStream* stream)
{
    // Announce data travels without its length: only the request handler
    // knows how much of the packet it takes. A node that such a handler
    // made here is announced again with the same data, so what the handler
    // read then is passed by now. Without that measure, reading on would
    // take the data for the entries after it.
    if (node->announceBitsRead < 0) {
        log(LogError,
            "announce data of class <%s> with tag [%d] cannot be passed by for a node that exists here! "
            "Disconnecting!",
            name, int(tag));
        return nullptr;
    }
    stream->skipBits(unsigned(node->announceBitsRead));
    return stream->endOfStream() ? nullptr : node;
}

// ---------------------------------------------------------------------------
// Settling

void VNet_Connection::settleNodeData(HistoryRecord* record, bool delivered)
{
    NodeRecords* records = record->nodes;
    record->nodes = nullptr;
    if (!records) return;
    for (const uint32_t localId : records->announced) {
        VNet_Node_Private* node = m_control->nodeByLocalId(localId);
        NodeConnState* state = node ? node->linkedState(m_id) : nullptr;
        if (!state) continue;
        state->flags &= ~StateAnnounceWritten;
        if (delivered) {
            state->flags |= StateKnown | StateAnnouncedBefore;
            state->accumulatedPriority = 0;
        } else {
            state->flags |= StateNormalDirty;
        }
    }
    for (const uint32_t localId : records->roles) {
        VNet_Node_Private* node = m_control->nodeByLocalId(localId);
        NodeConnState* state = node ? node->linkedState(m_id) : nullptr;
        if (state && !delivered) state->flags |= StateRoleDue;
    }
    for (const NodeRecords::Data& data : records->data) {
        VNet_Node_Private* node = m_control->nodeByLocalId(data.localId);
        if (!node) continue;
        if (delivered)
            node->replicatorsDelivered(m_id);
        else
            node->replicatorsLost(m_id, records->setOf(data));
    }
    for (const NodeRecords::Event* event : records->events) {
        VNet_Node_Private* node = m_control->nodeByLocalId(event->localId);
        if (!node) continue;
        if (m_destroying)
            node->eventGivenUp(*event);
        else
            node->eventSettled(m_id, *event, delivered);
    }
    for (const uint32_t localId : records->deleted) {
        VNet_Node_Private* node = m_control->nodeByLocalId(localId);
        NodeConnState* state = node ? node->linkedState(m_id) : nullptr;
        if (!state) continue;
        if (!delivered) {
            state->flags &= ~StateDeleteWritten;
            continue;
        }
        state->flags &= ~(StateKnown | StateAnnounceWritten | StateDeleteWritten);
        if (state->flags & StateRemoveAfterDelete) {
            node->removeConnection(m_id, true);
            m_control->releaseIfOrphan(node);
            continue;
        }
        // The peer's copy is gone: a later one starts a new event stream.
        // Announced again meanwhile, the node is announced anew now.
        node->restartEvents(state);
        if (!(state->flags & StateWithdrawn)) node->reannounce(state);
    }
    if (!delivered) {
        restoreWaits(*records);
        releaseNeverKnown(records->announced);
        releaseNeverKnown(records->deleted);
    }
    m_control->holdNodeIds(*records, -1);
    recycleNodeRecords(records);
}

// A lost update did not end its node's wait: the node ranks by the wait it
// had before, unless a later update was written since. Counted from the
// lost one, a node that lost an update would wait a whole round of the
// others before it went again, and its proxy would show what it showed two
// rounds before.
void VNet_Connection::restoreWaits(const NodeRecords& records)
{
    for (const NodeRecords::Update& update : records.updates) {
        VNet_Node_Private* node = m_control->nodeByLocalId(update.localId);
        NodeConnState* state = node ? node->linkedState(m_id) : nullptr;
        if (state && state->lastUpdateTime == update.writtenAt) state->lastUpdateTime = update.waitedSince;
    }
}

void VNet_Connection::releaseNeverKnown(const KeptArray<uint32_t>& localIds)
{
    for (const uint32_t localId : localIds) {
        VNet_Node_Private* node = m_control->nodeByLocalId(localId);
        NodeConnState* state = node ? node->linkedState(m_id) : nullptr;
        if (!state || !(state->flags & StateRemoveAfterDelete) || state->peerKnows() ||
            (state->flags & StateDeleteWritten))
            continue;
        // Events waiting for such a node are what announces it again.
        if (node->eventsAnnounce(state)) continue;
        node->removeConnection(m_id, true);
        m_control->releaseIfOrphan(node);
    }
}

void VNet_Connection::recycleNodeRecords(NodeRecords* records)
{
    records->clear();
    m_spareNodeRecords.give(records);
}

}  // namespace Vornet_Private
