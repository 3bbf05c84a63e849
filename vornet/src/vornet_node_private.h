#pragma once

#include <cstdint>

#include "vornet/vornet_node.h"
#include "vornet_array.h"
#include "vornet_bitarray.h"
#include "vornet_fresh_data.h"
#include "vornet_idhandler.h"
#include "vornet_intrusive_list.h"
#include "vornet_kept_array.h"
#include "vornet_list.h"
#include "vornet_memory.h"
#include "vornet_node_state_table.h"
#include "vornet_replicator_flags.h"
#include "vornet_replicator_sets.h"
#include "vornet_spare_stock.h"

class VNet_BitStream;
class VNet_Replicator;
class VNet_ReplicatorBasic;
class VNet_Control_Private;
struct VNet_FileTransInfo;

namespace Vornet_Private {

class FileTransfers;
class NodeFileTransfer;

// Node flags.
enum : uint16_t {
    NodePrivate = 0x0001,
    NodeMustSync = 0x0002,
    NodeHasDependencies = 0x0008,
    NodeSetupOpen = 0x0010,
    NodeHasAdvanced = 0x0020,
    NodeTimed = 0x0200,
    NodeUnregistering = 0x0400,
    NodeControlNode = 0x1000,
    NodeAutoSync = 0x2000,
    NodeNotifyInit = 0x4000,
    NodeNotifyRemoval = 0x8000
};

// Flags of a node's state on one connection.
enum : uint16_t {
    StateAnnounceDue = 0x0001,
    StateKnown = 0x0002,
    StateAnnounceWritten = 0x0004,
    StateHandled = 0x0008,
    StateSparseDirty = 0x0010,
    StateNormalDirty = 0x0020,
    StateDirty = 0x0030,
    StateWithdrawn = 0x0040,
    StateDeleteWritten = 0x0080,
    StateRemoveAfterDelete = 0x0100,
    // The remote role changed after the peer knew the node: an update must
    // carry the owner bool even when nothing else is due.
    StateRoleDue = 0x0200,
    StateSynced = 0x0400,
    StatePlaceholder = 0x0800,
    // An event waits for room: the walk over the queue stopped at one that
    // did not fit what was left of the packet.
    StateEventWaits = 0x1000,
    StateFirstUpdate = 0x4000,
    StateAnnouncedBefore = 0x8000
};

enum NodeRegistration : uint32_t { RegisterUnique = 0, RegisterByTag = 1, RegisterDynamic = 2 };

// An event of a node: outgoing ones are shared by the connection queues that
// refer to them, incoming ones wait for the application.
struct NodeEvent : HookAllocated {
    // Outgoing: entries that still refer to it.
    uint32_t references = 0;
    // Incoming: the connection it came from.
    uint32_t connectionId = 0;
    VNet_BitStream* stream = nullptr;
    int32_t mode = 0;
    eVNet_NodeRole remoteRole = eVNet_RoleUndefined;
    uint8_t order = 255;
    // Posted by this side (a notice, or the end of a transfer it sent or
    // aborted), not received from the peer.
    bool local = false;
    // Handed back to an advanced replicator for notify-mode data.
    uint32_t userValue = 0;
    uint16_t replicator = 0;
    eVNet_Event kind = eVNet_EventNone;
    uint32_t estimatedSendTime = 0;
    // Outgoing: when it was given.
    uint32_t givenAt = 0;
};

// What ranks a node by an entry of its outgoing event queue (see
// VNet_Node_Private::eventWait), kept with the entry.
struct EntryRank {
    // The state's capHeld when it was queued.
    uint32_t capHeldAtQueue = 0;
    // Where it was queued among the state's entries (NodeConnState::
    // nextPlace): the queue's two lists keep between them the order the
    // entries were given in.
    uint32_t place = 0;
    // Of its event, copied when queued, so that the wait is had from the
    // entry alone: when it was given, the bits of its payload (of fresh
    // data, those it had when queued; no payload a packet carries passes
    // 24 bits) and its kind (an eVNet_Event).
    uint32_t givenAt = 0;
    uint32_t payloadBits : 24 = 0;
    uint32_t kind : 8 = eVNet_EventNone;
};

// An entry of a connection's outgoing event queue.
struct NodeEventRef : HookAllocated {
    // Of fresh data, the index of the replicator that makes it.
    uint32_t eventId = 0;
    uint8_t order = 255;
    bool resend = false;
    // Data a replicator makes as it is written (FreshData): it waits as
    // the node's values do, not as an event. A server has one waiting for
    // about every object and client: the entry alone stands for it, and
    // nothing else of it is held until it is written, nor after.
    bool fresh = false;
    // An eVNet_SendMode; a byte, so that an entry with its links keeps to
    // the 48-byte blocks an entry without them took.
    int8_t mode = 0;
    EntryRank rank;
    // An entry is queued or kept for the next one (SpareStock), never both:
    // next links it in its queue's list, nextSpare in the spare stock.
    union {
        NodeEventRef* next = nullptr;
        NodeEventRef* nextSpare;
    };
    NodeEventRef* prev = nullptr;
};

// Frees a spare entry for good (SpareStock).
void discardEventRef(NodeEventRef* ref);

// The maker of a replicator's fresh data, while that replicator holds its
// slot in the node's table: queue entries and packet records of fresh data
// name it by that slot.
struct FreshSource {
    const VNet_Replicator* owner = nullptr;
    FreshData* source = nullptr;
};

// Entries of a connection's outgoing event queue, linked through their own
// fields: a server has one queued for about every object and client.
using NodeEventList = IntrusiveList<NodeEventRef>;
// Such a list made on first use.
struct MadeEventList : NodeEventList, HookAllocated {};
// Received ordered events that came before their turn, in a list made on
// first use: a server keeps a record for every object and client, and most
// of them never receive one.
struct ReceivedEventList : LIST<NodeEvent*>, HookAllocated {};

// A node's record of one linked connection.
struct NodeConnState : HookAllocated {
    ~NodeConnState();

    // The fields are ordered so that none leaves a gap: a server keeps one
    // record for every object and client.
    uint32_t connectionId = 0;
    uint32_t lastUpdateTime = 0;
    ReplicatorFlags dirty;
    // Per-replicator last send times; only with per-connection timing.
    ARRAY<uint32_t>* lastSend = nullptr;
    float relevance = 1.0f;
    uint32_t accumulatedPriority = 0;
    void* userData = nullptr;
    eVNet_NodeRole remoteRole = eVNet_RoleUndefined;
    uint16_t flags = 0;
    // The entries of outgoing that are fresh: while they are all it holds,
    // no event waits, and the node's priority is had without a walk over
    // the queue.
    uint16_t freshQueued = 0;
    // Replicator sets of the sent packets not yet settled, oldest first.
    ReplicatorSets inFlight;
    // The outgoing queue is two lists. New ordered events wait in
    // newOrdered, in the order given: they take their order numbers as
    // they are written, at most eight in flight, and while the cap holds
    // them back the walk and the node's wait have no step to take over
    // them, however many the application gave. Every other entry waits in
    // outgoing: resent ordered events lead it, in order. Made on first
    // use, since most nodes send no ordered events.
    NodeEventList outgoing;
    MadeEventList* newOrdered = nullptr;
    // The rank of newOrdered's first entry, copied as it changes; its kind
    // none while newOrdered is empty. A backlog's first entry waited long
    // enough to have left the processor's caches: the walk over the nodes
    // reads the node's wait from the state alone.
    EntryRank orderedHead;
    // The place the next entry queued takes.
    uint32_t nextPlace = 0;
    // Received ordered events waiting for their turn.
    ReceivedEventList* pending = nullptr;
    // Replicators that stayed due because their data did not fit what was
    // left of a packet (made when the first one does), and how many.
    BitArray* roomWait = nullptr;
    uint16_t roomWaiting = 0;
    // The most of a packet's budget, in bits, that the node's last entry
    // found too small for something it had (0 once all went): what was
    // left for it, or, for an entry left out whole for an item that passed
    // the budget, one bit less than the entry took up to that item's end.
    // The walk passes the node by where no more is left, without asking it
    // for anything.
    uint16_t roomTooSmall = 0;
    uint8_t nextOrderOut = 0;
    uint8_t nextOrderIn = 0;
    uint16_t ordersInFlight = 0;
    // The time the cap of ordered events in flight held new ones back, in
    // all (capHeld adds the hold under way, which began at capHeldSince):
    // what a new ordered event waited for the cap is left out of its wait
    // for the packets.
    uint32_t capHeldMs = 0;
    uint32_t capHeldSince = 0;
    // Items of this stream in packets not yet settled, and which stream it
    // is: it starts anew once the peer's copy of the node is gone, and
    // what settles later of an older stream is given up, not resent.
    uint32_t eventsUnsettled = 0;
    uint32_t epoch = 0;
    // The files moving over this connection (created on first use).
    FileTransfers* files = nullptr;

    // Entries of the outgoing queue are kept for reuse in the spares given
    // (the control's), so that a node whose updates come and go steadily
    // allocates none; without spares they are allocated and freed.
    using Spares = SpareStock<NodeEventRef>;
    // An entry for the outgoing queue, blank; null when memory runs out.
    static NodeEventRef* newRef(Spares* spares)
    {
        NodeEventRef* ref = spares ? spares->take() : nullptr;
        return ref ? ref : new NodeEventRef;
    }
    // An entry that is in no queue any more.
    static void dropRef(NodeEventRef* ref, Spares* spares)
    {
        if (!spares) {
            delete ref;
            return;
        }
        *ref = NodeEventRef{};
        spares->give(ref);
    }
    static bool isNewOrdered(const NodeEventRef* ref) { return ref->mode == eVNet_ReliableOrdered && !ref->resend; }
    // The entries queued, in both lists.
    int32_t queued() const { return outgoing.count() + (newOrdered ? newOrdered->count() : 0); }
    // Puts the entry at the back of the queue; false, the entry not taken,
    // when memory runs out.
    bool enqueue(NodeEventRef* ref)
    {
        if (isNewOrdered(ref) && !newOrdered) newOrdered = new MadeEventList;
        NodeEventList* list = isNewOrdered(ref) ? newOrdered : &outgoing;
        if (!list) return false;
        ref->rank.place = nextPlace;
        list->append(ref);
        ++nextPlace;
        if (list == newOrdered && newOrdered->count() == 1) noteOrderedHead();
        return true;
    }
    // Takes the entry out of the queue and frees it; the entry after it in
    // its list.
    NodeEventRef* unqueue(NodeEventRef* entry, Spares* spares)
    {
        const bool ordered = isNewOrdered(entry);
        NodeEventList& list = ordered ? *newOrdered : outgoing;
        if (entry->fresh) --freshQueued;
        NodeEventRef* next = list.remove(entry);
        dropRef(entry, spares);
        if (ordered) noteOrderedHead();
        return next;
    }
    static void dropAll(NodeEventList& list, Spares* spares)
    {
        for (NodeEventRef* n = list.first(); n;) {
            NodeEventRef* next = n->next;
            dropRef(n, spares);
            n = next;
        }
        list.clear();
    }
    void clearOutgoing(Spares* spares)
    {
        dropAll(outgoing, spares);
        if (newOrdered) dropAll(*newOrdered, spares);
        noteOrderedHead();
        freshQueued = 0;
    }
    void noteOrderedHead()
    {
        const NodeEventRef* head = newOrdered ? newOrdered->first() : nullptr;
        orderedHead = head ? head->rank : EntryRank{};
    }
    // Whether anything is queued, had without a look at the lists.
    bool anyQueued() const { return outgoing.count() || orderedHead.kind != eVNet_EventNone; }
    // Calls visit with every entry queued.
    template <typename F>
    void forEachQueued(F&& visit) const
    {
        for (const NodeEventRef* n = outgoing.first(); n; n = n->next) visit(n);
        for (const NodeEventRef* n = newOrdered ? newOrdered->first() : nullptr; n; n = n->next) visit(n);
    }
    // Of an entry of outgoing and one of newOrdered (either may be null),
    // the one the queue holds first: a resent ordered event leads, the rest
    // go as they were queued. While the cap holds new ordered events back,
    // the one of outgoing.
    template <typename E>
    E* earlier(E* other, E* ordered) const
    {
        if (!ordered || orderedWindowFull()) return other;
        if (!other) return ordered;
        return before(other, ordered->rank.place) ? other : ordered;
    }
    // Whether the entry of outgoing goes before the new ordered event queued
    // at that place.
    static bool before(const NodeEventRef* other, uint32_t orderedPlace)
    {
        const bool leads = other->resend && other->mode == eVNet_ReliableOrdered;
        return leads || int32_t(other->rank.place - orderedPlace) < 0;
    }
    // Whether an event other than fresh data is queued.
    bool eventQueued() const { return outgoing.count() > freshQueued || orderedHead.kind != eVNet_EventNone; }
    // The rank of the first entry the walk would take now that is not fresh
    // data (orderedHead when it is a new ordered event), and its mode; null
    // when none. Fresh data is at most one entry for each replicator: the
    // steps over it do not grow with what the application gives.
    const EntryRank* firstEventRank(int32_t* mode) const
    {
        const NodeEventRef* other = outgoing.first();
        while (other && other->fresh) other = other->next;
        const bool ordered = orderedHead.kind != eVNet_EventNone && !orderedWindowFull();
        if (ordered && (!other || !before(other, orderedHead.place))) {
            *mode = eVNet_ReliableOrdered;
            return &orderedHead;
        }
        if (!other) return nullptr;
        *mode = other->mode;
        return &other->rank;
    }

    bool isLive() const { return !(flags & (StateWithdrawn | StateDeleteWritten | StateRemoveAfterDelete)); }
    // Whether the application's events may be queued: also while a node
    // announced again waits for its deletion to settle; they go once it
    // has, to the peer's copy that is there then.
    bool takesEvents() const { return !(flags & (StateWithdrawn | StateRemoveAfterDelete)); }
    bool peerKnows() const { return (flags & (StateKnown | StateAnnounceWritten)) != 0; }
    // Something of the node was kept back for lack of room: the node's
    // last update time stands, so that it rises until it leads a packet,
    // where what waited goes first.
    bool waitsForRoom() const { return roomWaiting || (flags & StateEventWaits); }
    // Values or fresh data (see NodeEventRef::fresh) that wait: their wait
    // is the node's since its last update. An event that waits has a wait
    // of its own, since it was given (eventWait).
    bool valuesWaitForRoom() const { return roomWaiting || freshQueued; }
    bool waitedForRoom(uint16_t index) const { return roomWaiting && roomWait->get(index); }
    void keepForRoom(uint16_t index)
    {
        if (!roomWait) roomWait = new BitArray;
        if (!roomWait || roomWait->get(index)) return;
        roomWait->set(index);
        ++roomWaiting;
    }
    void stopWaiting(uint16_t index)
    {
        if (!waitedForRoom(index)) return;
        roomWait->reset(index);
        --roomWaiting;
    }
    void forgetReplicatorWaits()
    {
        if (roomWaiting) roomWait->clear();
        roomWaiting = 0;
    }
    void forgetRoomWaits()
    {
        forgetReplicatorWaits();
        flags &= ~StateEventWaits;
    }
    // Whether a new ordered event would go out now: nothing waits in the
    // queue and fewer than eight ordered events are unsettled.
    bool orderedWindowOpen() const { return !anyQueued() && !orderedWindowFull(); }
    // Whether a new ordered event is held back: the one eight before it is
    // unsettled.
    bool orderedWindowFull() const { return (ordersInFlight & (1u << ((nextOrderOut + 8) & 15))) != 0; }
    uint32_t capHeld(uint32_t now) const { return capHeldMs + (orderedWindowFull() ? now - capHeldSince : 0); }
    // Marks an ordered event's order in flight, a new one's (next) taking
    // the next order, or settled.
    void orderOut(uint8_t order, bool next, uint32_t now)
    {
        const bool held = orderedWindowFull();
        if (next) nextOrderOut = uint8_t((nextOrderOut + 1) & 15);
        ordersInFlight |= uint16_t(1u << order);
        if (!held && orderedWindowFull()) capHeldSince = now;
    }
    void orderSettled(uint8_t order, uint32_t now)
    {
        const bool held = orderedWindowFull();
        ordersInFlight &= uint16_t(~(1u << order));
        if (held && !orderedWindowFull()) capHeldMs += now - capHeldSince;
    }
};

// A transfer whose last event the application took; released with the
// delivered events. Named, not pointed to: unlinking the connection may
// have freed it meanwhile.
struct FinishedTransfer {
    uint32_t connectionId;
    uint32_t transferId;
};

// A replicator the application owns, and what takes its place in the
// node's table once the handle is gone (null for an advanced one).
struct ForeignReplicator {
    VNet_Replicator* replicator;
    VNet_ReplicatorBasic* skipper;
};

// The bools that close an event list, a node entry and the node section,
// tags included, kept free at the end of a node-data packet.
constexpr unsigned kClosingBits = 64;

// How many times faster than a node's values its oldest waiting event
// raises its update priority, at most: small events, a small share of the
// link, go at about the pace they are given, not once per round of every
// node with values; an event as large as a packet takes its turn as the
// values of any node do.
constexpr uint32_t kEventUrgency = 16;

// The widest node id a node section carries: its 4-bit width field counts
// at most 15 bits, so no node gets an id of more.
constexpr unsigned kNodeIdBits = 15;

// The most payload bits one event item of that kind and mode carries to the
// connection: what is left of a packet whose node section holds nothing but
// that item's node entry, without values, at the widest node id. Without
// such a connection, any size (the largest unsigned).
unsigned largestEventBits(VNet_Control_Private* control, uint32_t connectionId, eVNet_Event kind, int32_t mode,
                          unsigned indexWidth);
// The bits of an event item with its payload, tags included.
unsigned eventItemBits(eVNet_Event kind, int32_t mode, unsigned indexWidth, unsigned payloadBits);
// What a lone node entry costs around its event items, with what opens the
// node section before it and what closes both, at the widest node id: the
// section's id width is that of the largest id it names, whichever node
// that is.
unsigned loneEntryBits();

// What a node-data packet carried for the nodes, kept until the packet is
// settled.
struct NodeRecords : HookAllocated {
    // A node's values in the packet: the replicators they were of, in a
    // word while the node has at most 64, else in a set of wideSets (wide
    // is its index plus one; kEveryReplicator when there was no room for
    // it, which stands for all).
    struct Data {
        uint32_t localId = 0;
        uint32_t wide = 0;
        uint64_t low = 0;
    };
    static constexpr uint32_t kEveryReplicator = UINT32_MAX;
    struct Event : HookAllocated {
        uint32_t localId = 0;
        // Of fresh data, the index of the replicator that made it.
        uint32_t eventId = 0;
        uint8_t order = 255;
        bool fresh = false;
        // The event stream of the connection state it went out on.
        uint32_t epoch = 0;
        // Kept for a later packet's record (SpareChain).
        Event* nextSpare = nullptr;
    };
    // A node's update time that the packet set, and the one it replaced.
    struct Update {
        uint32_t localId;
        uint32_t writtenAt;
        uint32_t waitedSince;
    };
    ~NodeRecords() { clear(); }
    // Empties the lists; they keep their room, and the event records
    // themselves, for the next packet.
    void clear();
    // False, nothing recorded, when memory runs out.
    bool addEvent(uint32_t localId, uint32_t eventId, uint8_t order, uint32_t epoch, bool fresh);
    // Notes in the entry the set of replicators it carried, of a node with
    // that many.
    void noteSet(Data& entry, const BitArray& set, uint16_t replicators);
    BitArray setOf(const Data& entry) const;
    bool empty() const
    {
        return !data.count() && !events.count() && !announced.count() && !deleted.count() && !roles.count();
    }

    KeptArray<Data> data;
    KeptArray<BitArray> wideSets;
    KeptArray<Event*> events;
    // As many as a packet held at most.
    SpareChain<Event> spareEvents;
    KeptArray<uint32_t> announced;
    KeptArray<uint32_t> deleted;
    // Nodes whose update told the peer its changed role.
    KeptArray<uint32_t> roles;
    // Each of them names a node of the lists above.
    KeptArray<Update> updates;
};

// Where one node's entry in a node-data packet has to end.
struct EntryRoom {
    // Nothing is written past this bit of the stream: the datagram, less
    // what closes the entry and the section.
    unsigned limitBits = 0;
    // Events stop at this bit of the stream: the connection's bytes per
    // packet.
    unsigned budgetBits = 0;
    // Nothing comes before the entry in the packet but the section's own
    // start, and the entry announces nothing: what does not fit it now
    // fits no packet.
    bool lone = false;
    // The entry is the packet's first update (deletions may come before
    // it): what its node kept back for room goes first, and an event that
    // waited may cross the budget.
    bool leads = false;
    // The bit of the stream the entry starts at.
    unsigned entryStartBits = 0;
};

}  // namespace Vornet_Private

// The stream's read position in bits.
unsigned readPosition(const VNet_BitStream* stream);

// Everything a node holds. Its tables are created on first use, so a node
// that is never registered costs this one block and nothing else.
class VNet_Node_Private : public Vornet_Private::HookAllocated {
public:
    using NodeConnState = Vornet_Private::NodeConnState;
    using NodeEvent = Vornet_Private::NodeEvent;

    explicit VNet_Node_Private(VNet_Node* handle);
    ~VNet_Node_Private();
    VNet_Node_Private(const VNet_Node_Private&) = delete;
    VNet_Node_Private& operator=(const VNet_Node_Private&) = delete;

    static VNet_Node_Private* of(const VNet_Node* node) { return node->m_priv; }

    bool isRegistered() const { return control != nullptr; }
    bool isAuthorityOrUndefined() const { return role == eVNet_RoleAuthority || role == eVNet_RoleUndefined; }
    void log(int level, const char* context, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // ---- vornet_node.cpp: registration
    bool registerAs(uint32_t kind, uint32_t classId, uint32_t tag, eVNet_NodeRole role, VNet_Control* control);
    // Unlinks every connection; the control deletes the block once none
    // is left.
    void unregister();

    // ---- vornet_node_connections.cpp
    // The linked (not placeholder) state of the connection, or null.
    NodeConnState* linkedState(uint32_t connectionId) const;
    // Any state of the connection, placeholders included.
    NodeConnState* anyState(uint32_t connectionId) const;
    // Links the connection; one that is being unlinked (its deletion on
    // the way to the peer) is taken back.
    bool addConnection(uint32_t connectionId);
    // Whether the connection is linked and is not being unlinked.
    bool staysLinked(uint32_t connectionId) const;
    bool removeConnection(uint32_t connectionId, bool force);
    // Whether events queued for the connection are to announce the node to
    // a peer that has not got it: an accepted event goes, also on a node
    // deleted before its announcement was written or arrived, wherever this
    // side announces nodes and the relevance and privacy let the peer know
    // it.
    bool eventsAnnounce(const NodeConnState* state) const;
    void setOwner(uint32_t connectionId, bool owner);
    void setPrivate(bool on);
    void setRelevance(uint32_t connectionId, float relevance);
    void withdraw(NodeConnState* state);
    void reannounce(NodeConnState* state);
    void takeBack(NodeConnState* state);
    void applyForLevel(uint8_t level);
    void removeFromLevel(uint8_t level);
    bool hasLevel(uint8_t level) const;
    // Calls visit with each level the node applied for, in that order.
    template <class Visit>
    void forEachLevel(Visit visit) const
    {
        if (flags & Vornet_Private::NodeControlNode) {
            for (unsigned level = 1; level <= kHighestLevel; ++level) visit(uint8_t(level));
            return;
        }
        for (auto* n = vornLevels.first(); n; n = n->next) visit(n->payload);
    }
    uint32_t levelCount() const;
    // The index-th level in that order; 0 past the last.
    uint8_t levelAt(uint32_t index) const;
    void setMustSync(bool must, uint16_t order);
    void setSyncResult(uint32_t connectionId, bool success, VNet_BitStream* reason);
    // The control asks the node to sync with a connection.
    void requestSync(uint32_t connectionId);
    // Each linked state in id order; placeholders passed by.
    template <typename F>
    void forEachLinked(F&& visit) const
    {
        if (!connectionStates) return;
        uint32_t it = 0;
        for (NodeConnState* s = connectionStates->first(it); s; s = connectionStates->next(it)) {
            if (!(s->flags & Vornet_Private::StatePlaceholder)) visit(s);
        }
    }

    // ---- vornet_node_replication.cpp
    bool beginSetup(uint16_t expected);
    bool endSetup();
    void addOwnedReplicator(VNet_Replicator* replicator, const char* context);
    // A replicator the node owns is deleted when it is refused.
    void addReplicator(VNet_Replicator* replicator, bool owns);
    const char* replicatorRefusal(const VNet_Replicator* replicator) const;
    void refuseReplicator(VNet_Replicator* replicator, bool owns, const char* reason);
    void clearReplicators();
    // The replicators of the application's leave the table, the basic ones
    // for their skippers: once the handle is gone nothing reads or writes
    // them again.
    void forgetForeignReplicators(bool basic);
    bool isForeign(const VNet_Replicator* replicator) const;
    // The per-frame step: change test of every basic replicator.
    void checkChanges();
    bool replicationRule(const VNet_Replicator* replicator, eVNet_NodeRole remoteRole) const;
    // Writes the replicator section; true when something was packed. A
    // replicator whose data would pass the room's limit stays due for a
    // later packet; one that would pass it even in a lone entry is refused.
    bool packReplicators(NodeConnState* state, VNet_BitStream* stream, const Vornet_Private::EntryRoom& room,
                         Vornet_Private::BitArray& sent, unsigned* bits);
    // A replicator whose data fits no packet: no longer due on the
    // connection until its value changes again, and said in the log.
    void refuseOversized(NodeConnState* state, uint16_t index);
    // False when reading must stop: the section ended early, or it holds
    // data that nothing here can pass by, whose replicator index is then
    // set in unreadable.
    bool unpackReplicators(NodeConnState* state, VNet_BitStream* stream, bool store, unsigned* bits,
                           uint32_t estimatedTime, int32_t* unreadable = nullptr);
    // The class of the replicator at the index, for messages: the
    // application's class of one that cannot be passed by.
    const char* replicatorClass(uint16_t index) const;
    void replicatorsDelivered(uint32_t connectionId);
    void replicatorsLost(uint32_t connectionId, const Vornet_Private::BitArray& set);
    // Takes back what packReplicators just packed, for a packet it did not
    // fit: the set is due again.
    void replicatorsUnsent(uint32_t connectionId, const Vornet_Private::BitArray& set);
    // Takes back what packReplicators just packed to make room for an
    // event that waited: the set is due again and waits for room, so that
    // it leads the node's next entry.
    void replicatorsStepBack(NodeConnState* state, const Vornet_Private::BitArray& set);
    void markFirstUpdate(NodeConnState* state);
    void processReplicators(unsigned elapsed);
    unsigned* lastSendTime(uint32_t connectionId, uint16_t index);
    // Whether this node, directly or through others, depends on the node.
    bool dependsOnTransitively(const VNet_Node_Private* node) const;
    bool addDependency(VNet_Node_Private* other);
    void removeDependency(VNet_Node_Private* other);
    bool recomputePriorities(uint32_t connectionId, uint32_t value);
    void recomputeAllPriorities();
    // Whether every node this one depends on is known on the connection.
    bool dependenciesKnown(uint32_t connectionId) const;
    // With the budget of the connection's packets, a waiting event raises
    // the priority faster (see eventWait).
    uint32_t priority(const NodeConnState* state, uint32_t now, bool withoutBase, unsigned budgetBits = 0) const;
    // Whether values, a changed role or events of the node wait for the
    // connection.
    bool hasDataFor(const NodeConnState* state) const;
    // Whether an update of the node for the connection may carry anything:
    // data waits, or replicators that decide as they are asked (advanced
    // or timed ones) may send.
    bool mayWriteFor(const NodeConnState* state) const;

    // ---- vornet_node_events.cpp
    // The node sends through its control's sockets: once Vornet::Clear or
    // the library object's end closed them, a call that sends is refused
    // with the control's own line (the call named as "VNet_Node::sendFile").
    bool refusedWithoutSockets(const char* call);
    bool sendEvent(int32_t mode, uint8_t roleMask, VNet_BitStream* stream);
    bool sendEventDirect(int32_t mode, VNet_BitStream* stream, uint32_t connectionId);
    bool sendEventToGroup(int32_t mode, VNet_BitStream* stream, uint32_t group);
    void sendReplicatorData(VNet_BitStream* stream, uint16_t index, uint8_t rules, uint32_t connectionId,
                            int32_t mode, uint32_t value);
    bool hasEventFor(const NodeConnState* state) const;
    // How long the oldest event queued for the connection has waited since
    // it was given, sped up by as many times as its item fits the packet
    // budget (at most kEventUrgency); 0 when none waits.
    uint32_t eventWait(const NodeConnState* state, uint32_t now, unsigned budgetBits) const;
    // Queues data of the replicator for the connection that the source
    // makes as it is written, unless such an item of that source waits
    // unwritten already. False when the connection takes none (not linked,
    // not known to the peer, being unlinked) or memory runs out.
    bool queueFreshData(const VNet_Replicator* replicator, uint32_t connectionId,
                        Vornet_Private::FreshData* source);
    // The most payload bits one item of this node, of that kind and mode,
    // carries to the connection in a packet of its own (largestEventBits at
    // the node's replicator index width).
    unsigned largestItemBits(uint32_t connectionId, eVNet_Event kind, int32_t mode) const;
    // Whether the payload, queued as an item of that kind and mode, goes to
    // the connection in a packet of its own: what would wait there for
    // ever is refused, and the log says so on behalf of the call named
    // (its name alone, say "sendFile").
    // The kind and mode are those the item is queued with.
    bool fitsOnePacket(const char* call, uint32_t connectionId, eVNet_Event kind, int32_t mode,
                       const VNet_BitStream* payload);
    // Writes the event items due on the connection while they keep within
    // the room's budget; the first one goes past it in a lone entry.
    bool writeEvents(NodeConnState* state, VNet_BitStream* stream, const Vornet_Private::EntryRoom& room,
                     Vornet_Private::NodeRecords* records, unsigned* bits);
    bool readEvents(NodeConnState* state, VNet_BitStream* stream, uint32_t estimatedTime, unsigned* bits);
    void eventDelivered(uint32_t connectionId, uint32_t eventId, uint8_t order);
    void eventLost(uint32_t connectionId, uint32_t eventId, uint8_t order);
    // The same with the connection's linked state (null when none) looked
    // up once for the whole settling.
    void eventDelivered(NodeConnState* state, uint32_t connectionId, uint32_t eventId, uint8_t order);
    void eventLost(NodeConnState* state, uint32_t connectionId, uint32_t eventId, uint8_t order);
    // A packet's event entry settled: as above while its stream lasts; one
    // of a stream that has ended is given up.
    void eventSettled(uint32_t connectionId, const Vornet_Private::NodeRecords::Event& record, bool delivered);
    // A packet's event entry given up unsettled: what it held of an event
    // is let go.
    void eventGivenUp(const Vornet_Private::NodeRecords::Event& record);
    // The bits of the first item the walk over the connection's queue would
    // write now, 0 when none.
    unsigned headEventBits(const NodeConnState* state) const;
    // The peer's copy of the node is gone: the connection's event stream
    // starts anew, order numbers from 0; resends of the old stream are
    // given up, new events stay queued for the next copy.
    void restartEvents(NodeConnState* state);
    void postLocalEvent(eVNet_Event kind, uint32_t connectionId, eVNet_NodeRole remoteRole);
    bool checkEventWaiting();
    VNet_BitStream* nextEvent(eVNet_Event* kind, eVNet_NodeRole* role, unsigned* connectionId, unsigned* time);
    void releaseEventRef(uint32_t eventId);
    // With no connection state left and no event given out, the table of
    // outgoing events is given back: it grows with the events in flight
    // to all the connections, and would hold that peak for the node's
    // whole life.
    void dropIdleEventTable();
    void freeQueuedEvents(NodeConnState* state);
    // Frees the received ordered events that wait for their turn.
    void freePendingEvents(NodeConnState* state);

    // ---- vornet_node_files.cpp
    uint32_t sendFile(const char* path, const char* name, uint32_t connectionId, VNet_BitStream* userData,
                      float share);
    void acceptFile(uint32_t connectionId, uint32_t transferId, const char* path, bool accept);
    const VNet_FileTransInfo& fileInfo(uint32_t connectionId, uint32_t transferId);
    // Queues a file message for the peer, in order; takes the stream.
    bool queueFileMessage(NodeConnState* state, eVNet_Event kind, VNet_BitStream* stream);
    // The streaming step of writing a node's events: queues the next chunk
    // of the running transfer, sized to the room left in the packet, or its
    // end. True when something was queued.
    bool queueFileChunk(NodeConnState* state, const VNet_BitStream* packet, unsigned limitBits);
    bool hasFileChunkFor(const NodeConnState* state) const;
    // A file message handed over: acts on it; true when the application is
    // to see it.
    bool takeFileEvent(NodeEvent* event, NodeConnState* state);
    // The application took the last event of the transfer.
    void noteFinishedTransfer(const NodeEvent* event);
    void releaseFinishedTransfers();

    // Per-connection states keyed by connection id (created on first link).
    Vornet_Private::NodeStateTable* connectionStates = nullptr;
    // Outgoing events keyed by event id (created on first event).
    Vornet_Private::IdHandler<NodeEvent*>* outgoingEvents = nullptr;
    // By replicator index, those that queued fresh data (made then).
    Vornet_Private::FreshSource* freshSources = nullptr;
    uint16_t freshSourceCount = 0;
    Vornet_Private::LIST<NodeEvent*> incomingEvents;
    Vornet_Private::LIST<NodeEvent*> deliveredEvents;
    Vornet_Private::LIST<Vornet_Private::FinishedTransfer> finishedTransfers;
    Vornet_Private::LIST<VNet_Node_Private*> dependants;
    Vornet_Private::LIST<VNet_Node_Private*> dependencies;
    VNet_Node* handle;
    uint32_t localId = 0;
    uint32_t networkId = 0;
    uint32_t registrationKind = 0;
    uint32_t tag = 0;
    uint32_t classId = 0;
    uint8_t interceptId = 0;
    float defaultRelevance = 1.0f;
    uint16_t flags = 0;
    int16_t updatePriority = 1;
    uint16_t syncOrder = 0;
    eVNet_NodeRole role = eVNet_RoleUndefined;
    // The levels applied for. A control node is applied to every level
    // from 1 to kHighestLevel and lists none: one for each connection, the
    // entries would be much of what a connection holds.
    static constexpr uint8_t kHighestLevel = 127;
    Vornet_Private::LIST<uint8_t> vornLevels;
    VNet_Replicator** replicators = nullptr;
    uint16_t replicators_size = 0;
    uint16_t replicatorCount = 0;
    uint16_t replicator_normal_count = 0;
    // Told apart by address alone: the application may have deleted them.
    Vornet_Private::LIST<Vornet_Private::ForeignReplicator> foreignReplicators;
    VNet_Control_Private* control = nullptr;
    void* controlListItem = nullptr;
    // Its place among the control's shared nodes; none for a control node.
    void* sharedListItem = nullptr;
    // Tells the registration order of nodes kept in different lists.
    uint64_t registration = 0;
    uint32_t lastUpdateReceived = 0;
    VNet_NodeEventInterceptor* eventInterceptor = nullptr;
    VNet_NodeReplicationInterceptor* replicationInterceptor = nullptr;
    void* userData = nullptr;
    VNet_BitStream* announceData = nullptr;
    // The bits of announce data that the request handler read when the
    // peer's announcement made this node; -1 while none did. Announce data
    // travels without its length, so only this lets a later announcement
    // of the same node pass its data by.
    int32_t announceBitsRead = -1;
    // The last event stream begun on any connection state of this node.
    uint32_t eventEpochs = 0;

private:
    Vornet_Private::FileTransfers* transfersOf(NodeConnState* state);
    Vornet_Private::NodeFileTransfer* findTransfer(const NodeConnState* state, uint32_t transferId) const;
    unsigned chunkRoom(const NodeConnState* state, const VNet_BitStream* packet, unsigned limitBits) const;
    void offerFile(NodeConnState* state, Vornet_Private::NodeFileTransfer* transfer);
    void offerNextFile(NodeConnState* state);
    void endSentFile(NodeConnState* state, Vornet_Private::NodeFileTransfer* transfer);
    void abortTransfer(NodeConnState* state, Vornet_Private::NodeFileTransfer* transfer);
    void postLocalFileEvent(NodeConnState* state, eVNet_Event kind, VNet_BitStream* stream);
    bool takeOffer(NodeEvent* event, NodeConnState* state);
    bool takeChunk(NodeEvent* event, NodeConnState* state);
    bool takeAnswer(NodeEvent* event, NodeConnState* state);
    bool takeEnd(NodeEvent* event, NodeConnState* state);
    bool fileEventKept(NodeEvent* event, uint32_t transferId);
    bool reportFileEnd(NodeEvent* event, uint32_t transferId);
    bool writeQueuedEvents(NodeConnState* state, VNet_BitStream* stream, Vornet_Private::EntryRoom& room,
                           Vornet_Private::NodeRecords* records, unsigned* bits);
    void destroyState(uint32_t connectionId);
    void handOver(NodeEvent* event, NodeConnState* state);
    void deliverInOrder(NodeEvent* event, NodeConnState* state);
    void deliverPending(NodeConnState* state);
    NodeEvent* newOutgoingEvent(eVNet_Event kind, int32_t mode, VNet_BitStream* stream, uint32_t* id);
    // Gives the event an outgoing id; false when the table cannot grow.
    bool addOutgoingEvent(NodeEvent* event, eVNet_Event kind, int32_t mode, VNet_BitStream* stream, uint32_t* id);
    // Notes who makes the fresh data of the replicator at the index; false
    // when memory runs out.
    bool noteFreshSource(uint16_t index, const VNet_Replicator* owner, Vornet_Private::FreshData* source);
    // The maker of the fresh data of the replicator at the index; null once
    // that replicator has left its slot or the handle is gone.
    Vornet_Private::FreshData* freshSource(uint16_t index) const;
    // Fresh data of the replicator at the index settled: its replicator is
    // told, with an empty stream, as what was made was not kept.
    void freshSettled(NodeConnState* state, uint32_t connectionId, uint16_t index, bool delivered);
    // Where the entries of the outgoing queues are kept for reuse; null
    // when none are kept.
    Vornet_Private::SpareStock<Vornet_Private::NodeEventRef>* entrySpares() const;
    bool queueEvent(NodeConnState* state, uint32_t eventId, int32_t mode);
    // Copies to the queue entry, its mode set, what the node's wait needs
    // of its event.
    void noteEvent(Vornet_Private::NodeEventRef* ref, const NodeEvent* event);
    // A new event for the stream, queued for the one connection; false, the
    // stream freed, when memory runs out.
    bool queueEventFor(NodeConnState* state, eVNet_Event kind, int32_t mode, VNet_BitStream* stream);
    void requeueLost(NodeConnState* state, uint32_t eventId, uint8_t order, int32_t mode);
    // The item of an event of that kind (a replicator's, of the replicator
    // at the index) with its payload (none when null).
    void writeEventItem(eVNet_Event kind, uint16_t replicator, VNet_BitStream* payload, int32_t mode,
                        uint8_t order, VNet_BitStream* stream);
    // Fresh data of the replicator at the index made now, in the control's
    // stream for it; null when it is to be dropped.
    VNet_BitStream* buildFresh(uint16_t index, uint32_t connectionId);
    // The bits of the item the entry is written as, known without making
    // fresh data (0 when that is not known).
    unsigned entryItemBits(const NodeConnState* state, const Vornet_Private::NodeEventRef* ref) const;
    // Whether what the entry stands for is still there to be written: its
    // event, or the replicator that makes its fresh data.
    bool liveEntry(const Vornet_Private::NodeEventRef* ref) const;
    // Grows a full table; false when memory runs out.
    bool makeRoomForReplicator();
    void insertReplicator(VNet_Replicator* replicator, bool sparse);
    void markDirty(uint16_t index);
    void markDirty(NodeConnState* state, uint16_t index);
    void freeEvent(NodeEvent* event);
};
