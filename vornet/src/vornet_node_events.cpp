// A node's events: sending to connections, the event items of a packet,
// in-order delivery, acknowledgement and loss, and the incoming queue.
#include <algorithm>

#include "vornet/vornet.h"
#include "vornet/vornet_replicator.h"

#include "vornet_assert.h"
#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_log.h"
#include "vornet_node_private.h"

using namespace Vornet_Private;

namespace {

// Significant bits of a replicator table size: the width of a replicator
// index in an event item.
unsigned indexWidth(uint16_t size)
{
    // Counts shifts until nothing is left of the size: a size of 5 (binary 101) gives 3 bits, 4
    // gives 3, 1 gives 1, and 0 gives 0. With 0 bits a replicator item carries no index at all,
    // and eventItemBits then adds no index bits either.
    unsigned bits = 0;
    while (size >> bits) ++bits;
    return bits;
}

// Only this one of the three valid modes (0 to 2) carries an order number in an item. The other
// modes are written with order 255, which the receiver hands over at once.
bool ordered(int32_t mode)
{
    return mode == eVNet_ReliableOrdered;
}

}  // namespace

namespace {

// Room the fresh data stream starts with, enough for a movement update in
// three dimensions with the checking build's tags: it grows no more once
// the largest of them went in.
constexpr unsigned short kFreshStreamBytes = 64;

}  // namespace

// Deletes the entry outright. It is never given back to the control's spare stock.
void Vornet_Private::discardEventRef(NodeEventRef* ref)
{
    delete ref;
}

// A null event is ignored. The event owns its payload stream, so the stream is destroyed together
// with it.
void VNet_Node_Private::freeEvent(NodeEvent* event)
{
    if (!event) return;
    destroyStream(event->stream);
    delete event;
}

// Hands out the control's spare stock only while the node is registered and the control keeps
// spares. Otherwise it returns null, and that null is passed on to newRef, dropRef, unqueue and
// clearOutgoing.
SpareStock<NodeEventRef>* VNet_Node_Private::entrySpares() const
{
    return control && control->keepsSpares() ? &control->entrySpares : nullptr;
}

// Empties both directions of a connection: the outgoing queue entries first, then the received
// ordered events that wait for earlier numbers.
void VNet_Node_Private::freeQueuedEvents(NodeConnState* state)
{
    state->clearOutgoing(entrySpares());
    freePendingEvents(state);
}

// Frees each held event, then empties the list. The list object itself stays on the state for
// later out-of-order arrivals.
void VNet_Node_Private::freePendingEvents(NodeConnState* state)
{
    if (!state->pending) return;
    for (auto* n = state->pending->first(); n; n = n->next) freeEvent(n->payload);
    state->pending->clear();
}

// Ids that are not in use (already freed or never set) are ignored. Each queue entry and each
// packet record holds one reference. An event queued to three connections starts at 3, and only
// the third release frees it and returns its id.
void VNet_Node_Private::releaseEventRef(uint32_t eventId)
{
    // Ids that are not in use are ignored, so a record that arrives after its event was freed
    // costs nothing.
    if (!outgoingEvents || outgoingEvents->getState(eventId) != IdHandler<NodeEvent*>::Used) return;
    NodeEvent* event = outgoingEvents->get(eventId);
    if (event->references > 1) {
        --event->references;
        return;
    }
    freeEvent(event);
    outgoingEvents->remove(eventId);
    dropIdleEventTable();
}

// The id table is deleted only when no event id is used and no connection state is left. While any
// connection remains, the table is kept for the next send.
void VNet_Node_Private::dropIdleEventTable()
{
    if (!outgoingEvents || outgoingEvents->getUsedCount() > 0) return;
    if (connectionStates && connectionStates->count() > 0) return;
    delete outgoingEvents;
    outgoingEvents = nullptr;
}

// ---------------------------------------------------------------------------
// Sending

NodeEvent* VNet_Node_Private::newOutgoingEvent(eVNet_Event kind, int32_t mode, VNet_BitStream* stream, uint32_t* id)
{
    // If no id can be had, the bare event is deleted with delete, not freeEvent. The stream
    // therefore stays with the caller, and every caller destroys it itself.
    auto* event = new NodeEvent;
    if (event && !addOutgoingEvent(event, kind, mode, stream, id)) {
        delete event;
        return nullptr;
    }
    return event;
}

bool VNet_Node_Private::addOutgoingEvent(NodeEvent* event, eVNet_Event kind, int32_t mode, VNet_BitStream* stream,
                                         uint32_t* id)
{
    // The table is made lazily on the first send, with 16 as its starting size. A negative
    // reservation means no id is free, and the event is refused.
    if (!outgoingEvents) outgoingEvents = new IdHandler<NodeEvent*>(16);
    const int32_t reserved = outgoingEvents ? outgoingEvents->reserveNext() : -1;
    if (reserved < 0) return false;
    event->kind = kind;
    event->mode = mode;
    event->stream = stream;
    // The time the event was given is ranked by eventWait: the longer an event has waited, the
    // more urgent its connection becomes.
    event->givenAt = Vornet::getTime();
    outgoingEvents->set(uint32_t(reserved), event);
    *id = uint32_t(reserved);
    return true;
}

// Copies into the entry what eventWait needs about the event, so ranking the queue head never
// looks the event up. A stream-less event counts as 0 payload bits.
void VNet_Node_Private::noteEvent(NodeEventRef* ref, const NodeEvent* event)
{
    ref->rank.givenAt = event->givenAt;
    ref->rank.kind = event->kind;
    ref->rank.payloadBits = event->stream ? event->stream->getBitCount() : 0;
}

// The event id must be in use. The reference count rises only after the entry is really queued. A
// failed enqueue gives the entry back and leaves the count as it was, so the caller can tell by a
// count of 0 that nobody holds the event.
bool VNet_Node_Private::queueEvent(NodeConnState* state, uint32_t eventId, int32_t mode)
{
    NodeEventRef* ref = state->newRef(entrySpares());
    if (!ref) return false;
    NodeEvent* event = outgoingEvents->get(eventId);
    ref->eventId = eventId;
    ref->mode = mode;
    // The cap's hold time at queueing is kept so eventWait can later subtract the time the
    // eight-in-flight cap held this entry back.
    ref->rank.capHeldAtQueue = state->capHeld(Vornet::getTime());
    noteEvent(ref, event);
    if (!state->enqueue(ref)) {
        state->dropRef(ref, entrySpares());
        return false;
    }
    ++event->references;
    return true;
}

// Mirrors writeEventItem field by field. With no tag overhead, an unordered user item of 80
// payload bits is 2 + 1 for the flags, then 1 + 8 + 3 for the size, plus 80, which gives 95 bits.
// Made ordered, it gains 4 bits and comes to 99.
unsigned Vornet_Private::eventItemBits(eVNet_Event kind, int32_t mode, unsigned indexWidth, unsigned payloadBits)
{
    const unsigned boolBits = 1 + VNet_BitStream::getTagOverheadBool();
    const unsigned intTag = VNet_BitStream::getTagOverheadInt();
    unsigned bits = 2 * boolBits;
    if (ordered(mode)) bits += 4 + intTag;
    if (kind == eVNet_EventUser)
        bits += boolBits;
    else if (kind == eVNet_EventReplicator)
        bits += 2 * boolBits + (indexWidth ? indexWidth + intTag : 0);
    else
        bits += 2 * boolBits + 2 + intTag;
    // The size field widens from 8 to 16 bits at 255 whole bytes. For example, 2039 bits (254
    // bytes) use 8, and 2040 bits use 16.
    const bool big = payloadBits / 8 >= 255;
    bits += boolBits + (big ? 16 : 8) + intTag + 3 + intTag;
    return bits + payloadBits;
}

unsigned Vornet_Private::loneEntryBits()
{
    const unsigned boolBits = 1 + VNet_BitStream::getTagOverheadBool();
    const unsigned intTag = VNet_BitStream::getTagOverheadInt();
    // The section's node id width and the end of its deletions; the entry's
    // bool, its known-node bool, the widest id and the owner bool; the
    // marker, the values bool (none) and the marker before the items; and
    // what is kept free behind the items and behind the section.
    const unsigned section = 4 + intTag + boolBits;
    const unsigned entry = 3 * boolBits + kNodeIdBits + intTag;
    // The fixed part of a packet section that carries a single entry. What is left of the
    // connection's payload after it is the room for one item.
    return section + entry + 3 * boolBits + 2 * kClosingBits;
}

// Returns ~0u for an unknown connection, so it never lowers a minimum taken over several
// recipients. It returns 0 when even the fixed part fills the payload, so no non-empty stream can
// go.
unsigned Vornet_Private::largestEventBits(VNet_Control_Private* control, uint32_t connectionId, eVNet_Event kind,
                                          int32_t mode, unsigned indexWidth)
{
    VNet_Connection* connection = control ? control->findConnectionById(connectionId) : nullptr;
    if (!connection) return ~0u;
    const unsigned payload = connection->payloadLimitBits();
    const unsigned fixed = loneEntryBits();
    if (payload <= fixed) return 0;
    const unsigned room = payload - fixed;
    // The size field widens for payloads of 255 bytes and more.
    constexpr unsigned kWide = 255 * 8;
    const unsigned wideHead = eventItemBits(kind, mode, indexWidth, kWide) - kWide;
    // With no tag overhead, a user unordered item has a wide head of 23 bits and a narrow head of
    // 15. A room of 3000 bits holds a wide item and gives 2977 bits. A room of 1000 bits gives
    // 985.
    if (room >= wideHead + kWide) return room - wideHead;
    const unsigned head = eventItemBits(kind, mode, indexWidth, 0);
    // Below the wide size, the narrow head applies, but the result is capped at 2039 bits: at 2040
    // bits the field would widen. A room of 2060 bits gives 2039 here, not 2045.
    return room > head ? std::min(room - head, kWide - 1) : 0;
}

unsigned VNet_Node_Private::largestItemBits(uint32_t connectionId, eVNet_Event kind, int32_t mode) const
{
    // The index width comes from this node's current replicator table, so the bound changes when
    // that table grows.
    return largestEventBits(control, connectionId, kind, mode, indexWidth(replicators_size));
}

// Only refuses and logs. On false, the caller still owns the stream and destroys it.
bool VNet_Node_Private::fitsOnePacket(const char* call, uint32_t connectionId, eVNet_Event kind, int32_t mode,
                                      const VNet_BitStream* payload)
{
    const unsigned bits = payload->getBitCount();
    const unsigned largest = largestItemBits(connectionId, kind, mode);
    if (bits <= largest) return true;
    log(LogError, call,
        "VNet_Node::%s(): event of %u bits cannot fit one packet to connection %d (at most %u bits) - not sent", call,
        bits, int(connectionId), largest);
    return false;
}

bool VNet_Node_Private::refusedWithoutSockets(const char* call)
{
    // Without a control nothing is refused here. The checks that follow handle the unregistered
    // case.
    return control && control->refusedWithoutSockets(call);
}

// Takes the stream on every path except a null one: it is either destroyed or owned by the new
// event. A recipient must take events, and the peer must know the node or the node must be
// relevant to it.
bool VNet_Node_Private::sendEvent(int32_t mode, uint8_t roleMask, VNet_BitStream* stream)
{
    if (refusedWithoutSockets("VNet_Node::sendEvent")) {
        destroyStream(stream);
        return false;
    }
    if (mode < 0 || mode > 2) {
        log(LogError, nullptr, "VNet_Node::sendEvent(): invalid eventmode: %d", int(mode));
        destroyStream(stream);
        return false;
    }
    if (!stream) {
        log(LogError, nullptr, "VNet_Node::sendEvent(): called with _data = NULL");
        return false;
    }
    LIST<NodeConnState*> recipients;
    unsigned largest = ~0u;
    forEachLinked([&](NodeConnState* s) {
        if (!s->takesEvents() || !(s->peerKnows() || s->relevance > 0.0f)) return;
        // For an authority node, mask bit 0x01 selects proxies and bit 0x02 selects owners. For an
        // owner node, bit 0x04 selects the authority. A node in any other role wants no recipient,
        // so the send ends in the no-recipient branch.
        const bool wanted = role == eVNet_RoleAuthority
                                ? ((roleMask & 0x01) && s->remoteRole == eVNet_RoleProxy) ||
                                      ((roleMask & 0x02) && s->remoteRole == eVNet_RoleOwner)
                                : role == eVNet_RoleOwner && (roleMask & 0x04) && s->remoteRole == eVNet_RoleAuthority;
        if (!wanted) return;
        // The smallest limit among the recipients decides. With no recipients it stays ~0u, so the
        // size check passes and the empty case below answers.
        largest = std::min(largest, largestItemBits(s->connectionId, eVNet_EventUser, mode));
        recipients.append(s);
    });
    // Accepted, an event goes: one that no packet of a recipient can carry
    // is refused now rather than held back for ever.
    if (stream->getBitCount() > largest) {
        log(LogError, "sendEvent",
            "VNet_Node::sendEvent(): event of %u bits cannot fit one packet (at most %u bits) - not sent",
            stream->getBitCount(), largest);
        destroyStream(stream);
        return false;
    }
    // Having no recipient counts as success. The stream is destroyed and true is returned.
    if (!recipients.count()) {
        if (checkingBuild)
            log(LogWarning, "sendEvent",
                "no recipient(s) found. only connections for which an init event has been received (if enabled) are "
                "valid recipients");
        destroyStream(stream);
        return true;
    }
    uint32_t id = 0;
    if (!newOutgoingEvent(eVNet_EventUser, mode, stream, &id)) {
        log(LogError, nullptr, "VNet_Node::sendData(): out of memory");
        destroyStream(stream);
        return false;
    }
    // The stream is flagged only once it belongs to the registered event. Streams refused above
    // were destroyed unflagged.
    stream->setFlag(VNET_BS_LOCKED_FLAG, true);
    bool all = true;
    // queueEvent is evaluated before the &&, so every recipient is still tried after one fails.
    for (auto* n = recipients.first(); n; n = n->next) all = queueEvent(n->payload, id, mode) && all;
    // A reference count still at 0 means no queue took the event. Nothing would ever release it,
    // so it is freed and its id returned here.
    if (outgoingEvents->get(id)->references == 0) {
        freeEvent(outgoingEvents->get(id));
        outgoingEvents->remove(id);
    }
    if (!all) log(LogError, nullptr, "VNet_Node::sendData(): out of memory");
    return all;
}

// Unlike sendEvent, a null stream is checked before the socket check. Any other refusal destroys
// the stream.
bool VNet_Node_Private::sendEventDirect(int32_t mode, VNet_BitStream* stream, uint32_t connectionId)
{
    if (!stream) {
        log(LogError, nullptr, "VNet_Node::sendEventDirect(): called with _data = NULL");
        return false;
    }
    if (refusedWithoutSockets("VNet_Node::sendEventDirect")) {
        destroyStream(stream);
        return false;
    }
    // The target must be linked to this node and take events. There is no role or relevance filter
    // here, unlike sendEvent.
    NodeConnState* state = linkedState(connectionId);
    bool accepted = false;
    if (!state || !state->takesEvents()) {
        log(LogWarning, nullptr, "VNet_Node::sendEventDirect(): node not linked to target connection: %d",
            int(connectionId));
    } else if (mode < 0 || mode > 2) {
        log(LogError, nullptr, "VNet_Node::sendEventDirect(): invalid eventmode: %d", int(mode));
    } else {
        accepted = fitsOnePacket("sendEventDirect", connectionId, eVNet_EventUser, mode, stream);
    }
    if (!accepted) {
        destroyStream(stream);
        return false;
    }
    // On failure queueEventFor has already destroyed the stream, either directly or through
    // freeEvent.
    if (queueEventFor(state, eVNet_EventUser, mode, stream)) return true;
    log(LogError, nullptr, "VNet_Node::sendEventDirect(): out of memory");
    return false;
}

// Always takes the stream. If the event cannot be registered, the stream is destroyed. If it
// cannot be queued, the event and its stream are freed and the id returned.
bool VNet_Node_Private::queueEventFor(NodeConnState* state, eVNet_Event kind, int32_t mode, VNet_BitStream* stream)
{
    uint32_t id = 0;
    if (!newOutgoingEvent(kind, mode, stream, &id)) {
        destroyStream(stream);
        return false;
    }
    stream->setFlag(VNET_BS_LOCKED_FLAG, true);
    if (queueEvent(state, id, mode)) return true;
    freeEvent(outgoingEvents->get(id));
    outgoingEvents->remove(id);
    return false;
}

// Runs in two passes over the group. The first finds the smallest limit among its linked
// connections. The second sends each linked one its own duplicate through sendEventDirect, which
// checks everything again. The original stream is always destroyed at the end.
bool VNet_Node_Private::sendEventToGroup(int32_t mode, VNet_BitStream* stream, uint32_t group)
{
    if (!stream) return false;
    if (!control) {
        log(LogError, nullptr, "VNet_Node::sendEventToGroup(): node not registered");
        destroyStream(stream);
        return false;
    }
    if (refusedWithoutSockets("VNet_Node::sendEventToGroup")) {
        destroyStream(stream);
        return false;
    }
    VNet_ConnGroupManager& groups = control->groupManager;
    if (!groups.checkGroupExists(group)) {
        log(LogError, nullptr, "VNet_Node::sendEventToGroup(): group does not exist: %d", int(group));
        destroyStream(stream);
        return false;
    }
    if (mode < 0 || mode > 2) {
        log(LogError, nullptr, "VNet_Node::sendEventToGroup(): invalid eventmode: %d", int(mode));
        destroyStream(stream);
        return false;
    }
    unsigned it = 0;
    unsigned largest = ~0u;
    // Group members not linked to this node are left out of the bound. The second pass warns about
    // them and skips them.
    for (unsigned id = groups.getFirstConnection(group, it); id; id = groups.getNextConnection(group, it)) {
        const NodeConnState* state = linkedState(id);
        if (state && state->takesEvents())
            largest = std::min(largest, largestItemBits(id, eVNet_EventUser, mode));
    }
    if (stream->getBitCount() > largest) {
        log(LogError, "sendEventToGroup",
            "VNet_Node::sendEventToGroup(): event of %u bits cannot fit one packet (at most %u bits) - not "
            "sent",
            stream->getBitCount(), largest);
        destroyStream(stream);
        return false;
    }
    bool ok = true;
    for (unsigned id = groups.getFirstConnection(group, it); id; id = groups.getNextConnection(group, it)) {
        NodeConnState* state = linkedState(id);
        if (!state || !state->takesEvents()) {
            log(LogWarning, nullptr, "VNet_Node::sendEventToGroup(): node not linked to target connection %d[connection group: %d]",
                int(id), int(group));
            continue;
        }
        // If a copy cannot be made, the loop stops. Connections later in the group get nothing,
        // and the call reports failure.
        VNet_BitStream* copy = stream->Duplicate();
        if (!copy) {
            log(LogError, nullptr, "VNet_Node::sendEventToGroup(): out of memory");
            ok = false;
            break;
        }
        // sendEventDirect is called before ok is tested, so a failure to one member does not stop
        // the sends to the rest.
        ok = sendEventDirect(mode, copy, id) && ok;
    }
    destroyStream(stream);
    return ok;
}

void VNet_Node_Private::sendReplicatorData(VNet_BitStream* stream, uint16_t index, uint8_t rules,
                                           uint32_t connectionId, int32_t mode, uint32_t value)
{
    // Replicator data never goes ordered: the check reports the request, and the data is sent
    // reliable unordered instead.
    if (mode == eVNet_ReliableOrdered) {
        (void)VNET_CHECK(false, "ReliableOrdered not support in VNet_Advanced::sendData()");
        mode = eVNet_ReliableUnordered;
    }
    // Always takes the stream. It either becomes the event's payload or is destroyed.
    LIST<NodeConnState*> recipients;
    unsigned largest = ~0u;
    forEachLinked([&](NodeConnState* s) {
        if (!s->isLive() || !s->peerKnows()) return;
        // A non-zero connection id picks exactly that connection, as long as it is live and known
        // to the peer. A zero id selects by the rule bits and the two roles, as sendEvent does
        // with its mask.
        if (connectionId ? s->connectionId != connectionId
                         : !((role == eVNet_RoleAuthority &&
                              (((rules & VNET_RULE_AUTHORITY_TO_PROXY) && s->remoteRole == eVNet_RoleProxy) ||
                               ((rules & VNET_RULE_AUTHORITY_TO_OWNER) && s->remoteRole == eVNet_RoleOwner))) ||
                             (role == eVNet_RoleOwner && (rules & VNET_RULE_OWNER_TO_AUTHORITY) &&
                              s->remoteRole == eVNet_RoleAuthority)))
            return;
        largest = std::min(largest, largestItemBits(s->connectionId, eVNet_EventReplicator, mode));
        recipients.append(s);
    });
    const bool fits = stream->getBitCount() <= largest;
    if (!fits)
        log(LogError, "sendReplicatorEvent",
            "VNet_Replicator::sendData(): data of %u bits cannot fit one packet (at most %u bits) - not sent",
            stream->getBitCount(), largest);
    uint32_t id = 0;
    // The event is made only when the data fits and someone receives it. A null result then means
    // either refusal or an allocation failure.
    NodeEvent* event = fits && recipients.count() ? newOutgoingEvent(eVNet_EventReplicator, mode, stream, &id) : nullptr;
    if (!event) {
        // The out-of-memory message is logged only when both conditions held, so the null came
        // from the allocation itself.
        if (fits && recipients.count()) log(LogError, "sendReplicatorEvent", "VNet_Replicator::sendEvent(): out of memory");
        destroyStream(stream);
        return;
    }
    stream->setFlag(VNET_BS_LOCKED_FLAG, true);
    event->replicator = index;
    // The user value travels only with notify data. It is handed back in onDataAcked or onDataLost
    // when the packet settles.
    if (mode == eVNet_UnreliableNotify) event->userValue = value;
    // Failures to queue are not reported. The reference count below catches the case where every
    // queue refused.
    for (auto* n = recipients.first(); n; n = n->next) queueEvent(n->payload, id, mode);
    if (event->references == 0) {
        freeEvent(event);
        outgoingEvents->remove(id);
    }
}

// Fresh data is queued by replicator index, not by an event id, and is made only when a packet
// writes it. A connection holds at most one fresh entry per replicator, and a replicator that is
// not in the table is refused.
bool VNet_Node_Private::queueFreshData(const VNet_Replicator* replicator, uint32_t connectionId, FreshData* source)
{
    NodeConnState* state = linkedState(connectionId);
    if (!state || !state->isLive() || !state->peerKnows()) return false;
    uint16_t index = 0;
    while (index < replicators_size && replicators[index] != replicator) ++index;
    if (index == replicators_size || !noteFreshSource(index, replicator, source)) return false;
    // The scan runs only while the connection has fresh entries queued. A repeat request for a
    // replicator already queued succeeds without a second entry.
    for (auto* n = state->outgoing.first(); n && state->freshQueued; n = n->next) {
        if (n->fresh && n->eventId == index) return true;
    }
    NodeEventRef* ref = state->newRef(entrySpares());
    if (!ref) return false;
    ref->eventId = index;
    ref->mode = eVNet_UnreliableNotify;
    ref->fresh = true;
    ref->rank.capHeldAtQueue = state->capHeld(Vornet::getTime());
    ref->rank.givenAt = Vornet::getTime();
    ref->rank.kind = eVNet_EventReplicator;
    if (!state->enqueue(ref)) {
        state->dropRef(ref, entrySpares());
        return false;
    }
    ++state->freshQueued;
    return true;
}

// Grows the array to at least the replicator table's size, and past it if the index requires. New
// slots are zeroed, so they name no owner.
bool VNet_Node_Private::noteFreshSource(uint16_t index, const VNet_Replicator* owner, FreshData* source)
{
    if (index >= freshSourceCount) {
        const size_t count = replicators_size > index ? replicators_size : size_t(index) + 1;
        if (!widenArray(freshSources, freshSourceCount, count)) return false;
        for (size_t i = freshSourceCount; i < count; ++i) freshSources[i] = FreshSource{};
        freshSourceCount = uint16_t(count);
    }
    // The owner is kept with the source. A later replicator in the same slot then cannot be handed
    // a source that belonged to an earlier one.
    freshSources[index] = FreshSource{owner, source};
    return true;
}

// Returns null without a handle, for an index outside either table, or when the slot's replicator
// is no longer the one that noted the source.
FreshData* VNet_Node_Private::freshSource(uint16_t index) const
{
    if (!handle || index >= freshSourceCount || index >= replicators_size) return nullptr;
    const FreshSource& noted = freshSources[index];
    return noted.owner && replicators[index] == noted.owner ? noted.source : nullptr;
}

// Every build writes into the control's single shared stream, rewound to 64 bytes. The returned
// pointer is valid only until the next build, or until freshSettled rewinds the same stream.
VNet_BitStream* VNet_Node_Private::buildFresh(uint16_t index, uint32_t connectionId)
{
    FreshData* source = freshSource(index);
    if (!source || !control) return nullptr;
    std::unique_ptr<VNet_BitStream>& stream = control->freshStream;
    if (!stream) stream.reset(new VNet_BitStream(kFreshStreamBytes));
    if (!stream) return nullptr;
    stream->rewind(kFreshStreamBytes);
    return source->build(connectionId, *stream) ? stream.get() : nullptr;
}

// Callers pass only live entries: a non-fresh entry's event is looked up without a check. Fresh
// data is measured by the bits its source expects to build, and by 0 when no source is left.
unsigned VNet_Node_Private::entryItemBits(const NodeConnState* state, const NodeEventRef* ref) const
{
    const unsigned width = indexWidth(replicators_size);
    if (ref->fresh) {
        const FreshData* source = freshSource(uint16_t(ref->eventId));
        const unsigned expected = source ? source->bitsToBuild(state->connectionId) : 0;
        return eventItemBits(eVNet_EventReplicator, ref->mode, width, expected);
    }
    const NodeEvent* event = outgoingEvents->get(ref->eventId);
    return eventItemBits(event->kind, ref->mode, width, event->stream ? event->stream->getBitCount() : 0);
}

uint32_t VNet_Node_Private::eventWait(const NodeConnState* state, uint32_t now, unsigned budgetBits) const
{
    // Resent events lead the queue; those a replicator makes as they are
    // written are its values and wait as values do. A new ordered event
    // waits for the packets only while the cap of eight in flight lets it
    // go: ranked by the time the cap held it, a stream given faster than
    // the cap lets through would rank ever higher and take every packet it
    // could, however long the other nodes waited.
    // Every entry holds a reference to its event, and what of it the wait
    // needs: the walk's first entry tells it without a look at the event.
    if (!state->eventQueued()) return 0;
    // The mode of the queue's first event entry comes back through this pointer. It selects
    // whether the ordered field is counted in the head item.
    int32_t mode = 0;
    const EntryRank* head = state->firstEventRank(&mode);
    if (!head) return 0;
    const unsigned item = eventItemBits(eVNet_Event(head->kind), mode, indexWidth(replicators_size), head->payloadBits);
    // Speed counts how many head items the budget holds, between 1 and kEventUrgency. A budget of
    // 1200 bits and an item of 100 bits give 12, if the cap allows that many.
    const uint32_t speed = std::clamp(budgetBits / std::max(item, 1u), 1u, kEventUrgency);
    uint32_t waited = now - head->givenAt;
    // For a new ordered head, the time the cap held it since queueing is taken off. The result
    // never goes below zero, so an entry held the whole time counts as not waiting.
    if (head == &state->orderedHead) waited -= std::min(waited, state->capHeld(now) - head->capHeldAtQueue);
    return waited * speed;
}

bool VNet_Node_Private::hasEventFor(const NodeConnState* state) const
{
    // A connection also has something to send when only a file chunk is ready, even with an empty
    // event queue.
    return state->anyQueued() || hasFileChunkFor(state);
}

// ---------------------------------------------------------------------------
// Event items

void VNet_Node_Private::writeEventItem(eVNet_Event kind, uint16_t replicator, VNet_BitStream* payload,
                                       int32_t mode, uint8_t order, VNet_BitStream* stream)
{
    // Writes one item: a bool that says another item follows, the ordered flag with a 4-bit order,
    // the kind code, the replicator index for replicator data, the size, and then the payload.
    const bool isOrdered = ordered(mode);
    stream->addBool(true);
    stream->addBool(isOrdered);
    if (isOrdered) stream->addInt(order, 4);
    if (kind == eVNet_EventUser) {
        stream->addBool(true);
    } else if (kind == eVNet_EventReplicator) {
        stream->addBool(false);
        stream->addBool(true);
    } else {
        stream->addBool(false);
        stream->addBool(false);
        // Kinds other than user and replicator fit in 2 bits as kind minus 4, which works only for
        // enum values 4 to 7. readEvents adds the 4 back.
        stream->addInt(unsigned(kind) - 4, 2);
    }
    if (kind == eVNet_EventReplicator) stream->addInt(replicator, uint8_t(indexWidth(replicators_size)));
    const unsigned length = payload ? payload->getBitCount() : 0;
    const bool big = length / 8 >= 255;
    stream->addBool(big);
    // The length goes as whole bytes plus a 3-bit remainder. For example, 2045 bits are written as
    // the wide flag, 255 in 16 bits, and then 5.
    stream->addInt(length / 8, big ? 16 : 8);
    stream->addInt(length % 8, 3);
    if (payload) stream->addBitStream(payload, kind != eVNet_EventReplicator);
}

bool VNet_Node_Private::writeEvents(NodeConnState* state, VNet_BitStream* stream, const EntryRoom& room,
                                    NodeRecords* records, unsigned* bits)
{
    // Before any item is written, each advanced replicator is told a send to this connection is
    // coming, with its per-connection last-send slot if one exists. A proxy node, or a node
    // without a handle, skips this.
    if (role != eVNet_RoleProxy && handle) {
        for (uint16_t i = 0; i < replicators_size; ++i) {
            VNet_Replicator* r = replicators[i];
            if (!r || !(r->getFlags() & VNET_REPLICATOR_ADVANCED)) continue;
            unsigned* last = state->lastSend ? reinterpret_cast<unsigned*>(&(*state->lastSend)[i]) : nullptr;
            static_cast<VNet_ReplicatorAdvanced*>(r)->onPreSendData(state->connectionId, state->remoteRole, last);
        }
    }
    EntryRoom left = room;
    // At the head of a packet only an item that waited for room may cross
    // the budget.
    left.leads = room.leads && (state->flags & StateEventWaits);
    // The waiting flag is cleared here, and writeQueuedEvents sets it again if an item still waits
    // at the end.
    state->flags &= ~StateEventWaits;
    bool any = writeQueuedEvents(state, stream, left, records, bits);
    // A file's next chunk fills what room is left.
    if (queueFileChunk(state, stream, room.limitBits))
        any = writeQueuedEvents(state, stream, left, records, bits) || any;
    // The closing false ends the item list, and readEvents' loop stops on it. The kClosingBits
    // kept free in each check leave room for it.
    stream->addBool(false);
    return any;
}

bool VNet_Node_Private::writeQueuedEvents(NodeConnState* state, VNet_BitStream* stream, EntryRoom& room,
                                          NodeRecords* records, unsigned* bits)
{
    // Items go while the packet keeps within the connection's budget; one
    // past it waits, and the items behind it wait for it. The node then
    // rises until it leads a packet, where that item goes first and may
    // pass the budget, as may the first item of a lone entry (one larger
    // than the budget would never go otherwise); nothing passes the
    // datagram.
    // At most eight ordered events in flight: a new one waits while the
    // number eight behind it is unsettled, and the walk goes on past the
    // new ordered events then (NodeConnState::earlier).
    bool any = false;
    // The walk merges two lists. The first holds resent and other entries. The second holds new
    // ordered events, which join only while orderedHead carries a kind. earlier picks whichever
    // entry goes next.
    NodeEventRef* other = state->outgoing.first();
    NodeEventRef* newer = state->orderedHead.kind != eVNet_EventNone ? state->newOrdered->first() : nullptr;
    NodeEventRef* n = nullptr;
    // Each entry the walk takes is the first of its list: it is written and
    // taken out, or the walk ends.
    const auto takeOut = [&] {
        if (n == other)
            other = state->unqueue(n, entrySpares());
        else
            newer = state->unqueue(n, entrySpares());
    };
    // The loop runs against the hard limit, not the budget. Each step leaves room for the closing
    // bits.
    while ((n = state->earlier(other, newer)) && stream->getBitCount() + kClosingBits <= room.limitBits) {
        NodeEventRef* ref = n;
        // Entries whose event was freed, or whose fresh source has gone, are dropped without
        // writing anything.
        if (!liveEntry(ref)) {
            takeOut();
            continue;
        }
        const bool isOrdered = ordered(ref->mode);
        // Unordered items carry 255. A resent ordered item keeps the number it first went out
        // with. A new one takes the connection's next outgoing number.
        const uint8_t order = !isOrdered ? 255 : ref->resend ? ref->order : state->nextOrderOut;
        NodeEvent* event = ref->fresh ? nullptr : outgoingEvents->get(ref->eventId);
        const eVNet_Event kind = event ? event->kind : eVNet_EventReplicator;
        const uint16_t replicator = event ? event->replicator : uint16_t(ref->eventId);
        // Past the room the item waits for the next packet. It is measured
        // rather than written and taken back: an in-process packet's stream
        // cannot hold a second item as large as the packet. Fresh data is
        // measured before it is made, so that what finds no room costs no
        // making, however many packets it waits for.
        const unsigned start = stream->getBitCount();
        const bool mayCross = room.lone || room.leads;
        const auto itemBits = [&](unsigned payloadBits) {
            return eventItemBits(kind, ref->mode, indexWidth(replicators_size), payloadBits);
        };
        // An item past the budget tells how much room the entry needs: a
        // node whose entry is left out whole for it is passed by wherever
        // less is left (VNet_Connection::noteRoom). Of a backlog of waiting
        // nodes, each then costs the walk one ask, not one at every packet
        // that has a little more room left than it had.
        const auto fits = [&](unsigned payloadBits) {
            const unsigned end = start + itemBits(payloadBits) + kClosingBits;
            if (end <= room.limitBits && (end <= room.budgetBits || mayCross)) return true;
            // Remembers how far past the entry's start the item would reach, less one, capped at
            // 0xFFFF. An entry that began at bit 100, with an item ending at bit 700, records 599.
            if (end > room.budgetBits && end > room.entryStartBits)
                state->roomTooSmall = uint16_t(std::min(end - room.entryStartBits - 1, 0xFFFFu));
            return false;
        };
        VNet_BitStream* payload = event ? event->stream : nullptr;
        if (ref->fresh) {
            // An expected size of 0 means the source cannot say in advance. The data is then
            // built, and only its real size is checked.
            const unsigned expected = freshSource(replicator)->bitsToBuild(state->connectionId);
            if (expected && !fits(expected)) break;
            payload = buildFresh(replicator, state->connectionId);
            // If the source builds nothing, the entry is dropped. This packet carries no fresh
            // data for that replicator.
            if (!payload) {
                takeOut();
                continue;
            }
        }
        const unsigned payloadBits = payload ? payload->getBitCount() : 0;
        // Checked again on the real size, which for fresh data may differ from the expected one.
        if (!fits(payloadBits)) break;
        const bool recorded = ref->mode != eVNet_Unreliable;
        // Out of memory: the item waits too, and the packet keeps no record
        // of it.
        if (recorded && !records->addEvent(localId, ref->eventId, order, state->epoch, ref->fresh)) break;
        writeEventItem(kind, replicator, payload, ref->mode, order, stream);
        (void)VNET_CHECK(stream->getBitCount() == start + itemBits(payloadBits),
                         "an event item takes the bits it was measured at");
        // The source is told its data went out to this connection, after the bits are in the
        // packet.
        if (ref->fresh) freshSource(replicator)->written(state->connectionId);
        if (recorded) ++state->eventsUnsettled;
        // Advances the ordered state. The second argument says whether this is a new number or one
        // going out again.
        if (isOrdered) state->orderOut(order, !ref->resend, Vornet::getTime());
        if (bits) *bits += payloadBits;
        any = true;
        // Only the first item of a packet or lone entry may pass the budget. Every item after it
        // must fit.
        room.lone = false;
        room.leads = false;
        // No record will ever settle an unreliable item, so the queue entry's reference is
        // released now, while it is taken out.
        if (ref->mode == eVNet_Unreliable) releaseEventRef(ref->eventId);
        takeOut();
    }
    // The walk stopped on an entry with no room. The flag lets it lead, and pass the budget, at
    // this connection's next packet.
    if (n) state->flags |= StateEventWaits;
    return any;
}

bool VNet_Node_Private::liveEntry(const NodeEventRef* ref) const
{
    // A fresh entry lives while its replicator's source does. Any other entry lives while its
    // event id is still in use.
    if (ref->fresh) return freshSource(uint16_t(ref->eventId)) != nullptr;
    return outgoingEvents && outgoingEvents->getState(ref->eventId) == IdHandler<NodeEvent*>::Used;
}

unsigned VNet_Node_Private::headEventBits(const NodeConnState* state) const
{
    // The walk's first item, fresh data included: refs of freed events and
    // new ordered events the window holds back are passed by.
    const NodeEventRef* other = state->outgoing.first();
    while (other && !liveEntry(other)) other = other->next;
    const NodeEventRef* ordered = state->newOrdered ? state->newOrdered->first() : nullptr;
    while (ordered && !state->orderedWindowFull() && !liveEntry(ordered)) ordered = ordered->next;
    const NodeEventRef* head = state->earlier(other, ordered);
    return head ? entryItemBits(state, head) : 0;
}

bool VNet_Node_Private::readEvents(NodeConnState* state, VNet_BitStream* stream, uint32_t estimatedTime,
                                   unsigned* bits)
{
    bool intact = true;
    // Reads items until the closing false. Every field is read in writeEventItem's order, with the
    // same index width, so both sides must have replicator tables of the same size.
    for (bool more = stream->getBool(); more && intact; more = stream->getBool()) {
        const bool isOrdered = stream->getBool();
        const uint8_t order = isOrdered ? uint8_t(stream->getInt(4)) : 255;
        eVNet_Event kind = eVNet_EventUser;
        if (!stream->getBool()) kind = stream->getBool() ? eVNet_EventReplicator : eVNet_Event(stream->getInt(2) + 4);
        const unsigned index = kind == eVNet_EventReplicator ? stream->getInt(uint8_t(indexWidth(replicators_size))) : 0;
        const bool big = stream->getBool();
        const unsigned bytes = stream->getInt(big ? 16 : 8);
        const unsigned length = bytes * 8 + stream->getInt(3);
        const unsigned end = readPosition(stream) + length;
        // An item whose size runs past the packet, or a read past the end, stops the packet. Items
        // already handed over stay delivered.
        if (stream->endOfStream() || end > stream->getBitCount()) {
            log(LogError, nullptr, "stream extraction error");
            return false;
        }
        if (bits) *bits += length;
        if (kind != eVNet_EventReplicator) {
            // Every non-replicator item becomes an incoming event owning its own payload copy.
            // Only reliable modes are seen here, because the wire tells only ordered or not.
            VNet_BitStream* payload = stream->getBitStream(length, true);
            auto* event = payload ? new NodeEvent : nullptr;
            if (!event) {
                destroyStream(payload);
                log(LogError, nullptr, "stream extraction error");
                return false;
            }
            event->connectionId = state->connectionId;
            event->stream = payload;
            event->mode = isOrdered ? eVNet_ReliableOrdered : eVNet_ReliableUnordered;
            event->remoteRole = state->remoteRole;
            event->order = order;
            event->kind = kind;
            event->estimatedSendTime = estimatedTime;
            deliverInOrder(event, state);
            continue;
        }
        VNet_Replicator* r = index < replicators_size ? replicators[index] : nullptr;
        // Without the handle the slot may be empty: the application's
        // replicator has left it.
        if (index >= replicators_size || (handle && (!r || !(r->getFlags() & VNET_REPLICATOR_ADVANCED)))) {
            log(LogError, index >= replicators_size ? "ere1" : "ere2", "stream extraction error");
            return false;
        }
        if (handle) {
            // The replicator reads straight from the packet stream. A handler that reads more or
            // less than its item is logged, not refused.
            static_cast<VNet_ReplicatorAdvanced*>(r)->onDataReceived(state->connectionId, state->remoteRole, *stream,
                                                                     true, estimatedTime);
            if (readPosition(stream) != end)
                log(LogError, "ere3",
                    "VNet_Replicator advanced (id: %d) in class %d, localrole: %d, remoterole: %d produced an "
                    "asynchronous read",
                    int(index), int(classId), int(role), int(state->remoteRole));
        } else {
            log(LogNormal, "ere4", "skippits");
        }
        // Whatever the handler read, the next item starts where this one
        // ends.
        VNet_BitStream::BitPos at;
        // The read position is set to the item's end from its stored bit count. For example, bit
        // 1003 is byte 125, bit 3.
        at.pos = uint16_t(end / 8);
        at.bit = uint16_t(end % 8);
        stream->restoreReadState(at);
    }
    // Events that arrived ahead of their turn are released once every item of the packet is in.
    // This covers items whose gap this packet filled.
    deliverPending(state);
    // A read that ran past the stream's end makes the whole packet count as broken.
    return intact && !stream->endOfStream();
}

// ---------------------------------------------------------------------------
// Delivery

void VNet_Node_Private::deliverInOrder(NodeEvent* event, NodeConnState* state)
{
    // Unordered events are handed over at once. The next expected number is handed over too and
    // advances it modulo 16, so 15 is followed by 0.
    if (event->order == 255) {
        handOver(event, state);
        return;
    }
    if (event->order == state->nextOrderIn) {
        state->nextOrderIn = uint8_t((state->nextOrderIn + 1) & 15);
        handOver(event, state);
        return;
    }
    // Only numbers one to seven ahead can be unsettled on the sender; any
    // other number, or one held already, is a stale duplicate.
    const unsigned ahead = (event->order - state->nextOrderIn) & 15;
    bool held = false;
    for (auto* n = state->pending ? state->pending->first() : nullptr; n && !held; n = n->next)
        held = n->payload->order == event->order;
    if (ahead == 0 || ahead > 7 || held) {
        freeEvent(event);
        return;
    }
    // The pending list is made on the first early arrival. If it cannot be made, the event is
    // dropped.
    if (!state->pending) state->pending = new ReceivedEventList;
    if (!state->pending) {
        freeEvent(event);
        return;
    }
    LIST<NodeEvent*>& pending = *state->pending;
    auto* n = pending.last();
    while (n && ((event->order - n->payload->order) & 15) > 7) n = n->prev;
    if (!(n ? pending.insertAfter(n, event) : pending.prepend(event))) freeEvent(event);
}

void VNet_Node_Private::deliverPending(NodeConnState* state)
{
    // Hands over the run of consecutive numbers at the list's head. With 14 just delivered and
    // pending holding 15, 0 and 1, all three go, and 2 is expected next.
    while (state->pending && state->pending->first() &&
           state->pending->first()->payload->order == state->nextOrderIn) {
        NodeEvent* event = state->pending->first()->payload;
        state->pending->remove(state->pending->first());
        state->nextOrderIn = uint8_t((state->nextOrderIn + 1) & 15);
        handOver(event, state);
    }
}

void VNet_Node_Private::handOver(NodeEvent* event, NodeConnState* state)
{
    bool keep = true;
    // File events go to the file code, which decides whether to keep them. Every other event goes
    // to the interceptor, when one is set and the node has a handle.
    if (event->kind >= eVNet_EventFileIncoming && event->kind <= eVNet_EventFileComplete) {
        keep = takeFileEvent(event, state);
    } else if (eventInterceptor && handle) {
        const uint32_t id = event->connectionId;
        const eVNet_NodeRole remote = event->remoteRole;
        switch (event->kind) {
        case eVNet_EventUser: {
            VNet_BitStream empty(8);
            // A missing payload is shown to the interceptor as an empty stream, so the handler
            // never gets null.
            VNet_BitStream* stream = event->stream ? event->stream : &empty;
            VNet_BitStream::BitPos at;
            // The read position is saved and restored, so the application later reads the payload
            // from where the interceptor found it.
            stream->saveReadState(at);
            keep = eventInterceptor->recUserEvent(handle, id, remote, stream, event->estimatedSendTime);
            stream->restoreReadState(at);
            break;
        }
        case eVNet_EventInit:
            keep = eventInterceptor->recInit(handle, id, remote);
            break;
        case eVNet_EventSyncRequest:
            keep = eventInterceptor->recSyncRequest(handle, id, remote);
            break;
        case eVNet_EventRemoved:
            keep = eventInterceptor->recRemoved(handle, id, remote);
            break;
        default:
            break;
        }
    }
    // An interceptor that returns false consumes the event. An event that cannot join the incoming
    // queue is freed as well.
    if (keep && !incomingEvents.append(event)) keep = false;
    if (!keep) freeEvent(event);
}

void VNet_Node_Private::postLocalEvent(eVNet_Event kind, uint32_t connectionId, eVNet_NodeRole remoteRole)
{
    // Builds a local event without payload or order number and passes it through handOver, so the
    // interceptor sees it like a received one. There is no connection state, and the send time is
    // now.
    auto* event = new NodeEvent;
    if (!event) {
        log(LogError, nullptr, "out of memory");
        return;
    }
    event->connectionId = connectionId;
    event->remoteRole = remoteRole;
    event->kind = kind;
    event->estimatedSendTime = Vornet::getTime();
    handOver(event, nullptr);
}

// ---------------------------------------------------------------------------
// Settling

void VNet_Node_Private::eventSettled(uint32_t connectionId, const NodeRecords::Event& record, bool delivered)
{
    NodeConnState* state = linkedState(connectionId);
    // Settles without a state as well, when the connection has been unlinked. The epoch check is
    // skipped then, and a lost reliable event is released rather than queued again.
    if (state && state->epoch != record.epoch) {
        // The stream it belonged to has ended: its numbers mean other
        // events now. Given up, as every item of that stream was.
        eventGivenUp(record);
        return;
    }
    if (record.fresh)
        freshSettled(state, connectionId, uint16_t(record.eventId), delivered);
    else if (delivered)
        eventDelivered(state, connectionId, record.eventId, record.order);
    else
        eventLost(state, connectionId, record.eventId, record.order);
}

void VNet_Node_Private::eventGivenUp(const NodeRecords::Event& record)
{
    // Fresh records hold no reference to any event, so nothing needs releasing for them.
    if (!record.fresh) releaseEventRef(record.eventId);
}

void VNet_Node_Private::freshSettled(NodeConnState* state, uint32_t connectionId, uint16_t index, bool delivered)
{
    // No copy of fresh data is kept. The replicator gets the shared stream, rewound and empty,
    // with a user value of 0.
    if (state && state->eventsUnsettled) --state->eventsUnsettled;
    // Nothing is reported if the source is gone or the shared stream was never made.
    if (!freshSource(index) || !control || !control->freshStream) return;
    auto* replicator = static_cast<VNet_ReplicatorAdvanced*>(replicators[index]);
    VNet_BitStream* none = control->freshStream.get();
    none->rewind(kFreshStreamBytes);
    if (delivered)
        replicator->onDataAcked(connectionId, 0, none);
    else
        replicator->onDataLost(connectionId, 0, none);
}

void VNet_Node_Private::restartEvents(NodeConnState* state)
{
    // The new epoch makes every record of earlier packets settle as given up. Both order counters
    // start again at 0.
    state->epoch = ++eventEpochs;
    state->eventsUnsettled = 0;
    // A hold under way ends with the stream.
    state->capHeldMs = state->capHeld(Vornet::getTime());
    state->nextOrderOut = 0;
    state->nextOrderIn = 0;
    state->ordersInFlight = 0;
    state->flags &= ~StateEventWaits;
    freePendingEvents(state);
    // Resent entries hold the reference that moved from a packet, and their old numbers mean
    // nothing in the new stream, so they go. New entries stay and will take numbers from 0.
    for (auto* n = state->outgoing.first(); n;) {
        if (!n->resend) {
            n = n->next;
            continue;
        }
        releaseEventRef(n->eventId);
        n = state->unqueue(n, entrySpares());
    }
}

void VNet_Node_Private::eventDelivered(uint32_t connectionId, uint32_t eventId, uint8_t order)
{
    // Finds the connection's state by id and settles through the state-taking overload.
    eventDelivered(linkedState(connectionId), connectionId, eventId, order);
}

void VNet_Node_Private::eventDelivered(NodeConnState* state, uint32_t connectionId, uint32_t eventId, uint8_t order)
{
    // The unsettled count never drops below 0, so a settle that arrives after restartEvents is
    // harmless.
    if (state && state->eventsUnsettled) --state->eventsUnsettled;
    if (!outgoingEvents || outgoingEvents->getState(eventId) != IdHandler<NodeEvent*>::Used) return;
    NodeEvent* event = outgoingEvents->get(eventId);
    // Notify replicator data reports its arrival, with the stream read from its start and the user
    // value it was sent with.
    if (event->kind == eVNet_EventReplicator && event->mode == eVNet_UnreliableNotify && handle &&
        event->replicator < replicators_size && replicators[event->replicator]) {
        event->stream->resetReadState();
        static_cast<VNet_ReplicatorAdvanced*>(replicators[event->replicator])
            ->onDataAcked(connectionId, event->userValue, event->stream);
    }
    releaseEventRef(eventId);
    if (order == 255) return;
    // The replicator's handler may have unlinked the connection meanwhile.
    if (NodeConnState* linked = linkedState(connectionId)) linked->orderSettled(order, Vornet::getTime());
}

void VNet_Node_Private::eventLost(uint32_t connectionId, uint32_t eventId, uint8_t order)
{
    // Finds the connection's state by id and settles the loss through the state-taking overload.
    eventLost(linkedState(connectionId), connectionId, eventId, order);
}

void VNet_Node_Private::eventLost(NodeConnState* state, uint32_t connectionId, uint32_t eventId, uint8_t order)
{
    if (state && state->eventsUnsettled) --state->eventsUnsettled;
    if (!outgoingEvents || outgoingEvents->getState(eventId) != IdHandler<NodeEvent*>::Used) return;
    NodeEvent* event = outgoingEvents->get(eventId);
    // Notify data, or data to a connection no longer linked, is reported lost and released. A
    // reliable event to a linked connection is queued again instead.
    if (event->mode == eVNet_UnreliableNotify || !state) {
        if (event->kind == eVNet_EventReplicator && handle && event->replicator < replicators_size &&
            replicators[event->replicator]) {
            event->stream->resetReadState();
            static_cast<VNet_ReplicatorAdvanced*>(replicators[event->replicator])
                ->onDataLost(connectionId, event->userValue, event->stream);
        }
        releaseEventRef(eventId);
        return;
    }
    // The packet's reference is not released: it moves to the new queue entry.
    requeueLost(state, eventId, order, event->mode);
}

void VNet_Node_Private::requeueLost(NodeConnState* state, uint32_t eventId, uint8_t order, int32_t mode)
{
    // If no entry can be had, the event is given up for this connection, and its reference
    // released.
    NodeEventRef* ref = state->newRef(entrySpares());
    if (!ref) {
        log(LogError, nullptr, "out of memory");
        releaseEventRef(eventId);
        return;
    }
    ref->eventId = eventId;
    ref->order = order;
    ref->resend = true;
    ref->mode = mode;
    noteEvent(ref, outgoingEvents->get(eventId));
    // The reference moves from the packet to the queue entry.
    if (!ordered(mode)) {
        if (!state->enqueue(ref)) {
            state->dropRef(ref, entrySpares());
            releaseEventRef(eventId);
        }
        return;
    }
    // Resent ordered events lead the queue, among themselves in order.
    NodeEventRef* n = state->outgoing.first();
    // Skips the resent ordered entries that come 1 to 7 numbers before this one. With resends 5
    // and 6 queued, a lost 4 goes before 5, and a lost 7 goes after 6.
    while (n && n->resend && ordered(n->mode) && ((order - n->order) & 15) > 0 && ((order - n->order) & 15) <= 7)
        n = n->next;
    state->outgoing.insertBefore(n, ref);
}

// ---------------------------------------------------------------------------
// The application's queue

bool VNet_Node_Private::checkEventWaiting()
{
    // Events returned by nextEvent stay alive until this call, so their streams can be read
    // between the two calls.
    for (auto* n = deliveredEvents.first(); n; n = n->next) freeEvent(n->payload);
    deliveredEvents.clear();
    releaseFinishedTransfers();
    return incomingEvents.count() > 0;
}

VNet_BitStream* VNet_Node_Private::nextEvent(eVNet_Event* kind, eVNet_NodeRole* remoteRole, unsigned* connectionId,
                                             unsigned* time)
{
    // An empty queue answers with kind None and a null stream.
    auto* front = incomingEvents.first();
    if (!front) {
        if (kind) *kind = eVNet_EventNone;
        return nullptr;
    }
    NodeEvent* event = front->payload;
    incomingEvents.remove(front);
    // The handed-out event is kept until the next checkEventWaiting, which frees it. The returned
    // stream belongs to the node, not the caller.
    if (!deliveredEvents.append(event)) {
        // Cannot keep it for the next check: it is dropped instead of
        // leaking.
        freeEvent(event);
        if (kind) *kind = eVNet_EventNone;
        return nullptr;
    }
    // A finished or aborted transfer is noted, so releaseFinishedTransfers can free it at the next
    // check.
    if (event->kind == eVNet_EventFileAborted || event->kind == eVNet_EventFileComplete) noteFinishedTransfer(event);
    if (kind) *kind = event->kind;
    if (remoteRole) *remoteRole = event->remoteRole;
    if (connectionId) *connectionId = event->connectionId;
    if (time) *time = event->estimatedSendTime;
    return event->stream;
}
