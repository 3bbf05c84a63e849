// A node's replicators: their set-up, change tests, the replicator section
// of a packet, the marking of lost data, and the priorities by which
// dependencies are announced first.
#include <algorithm>

#include "vornet/vornet.h"
#include "vornet/vornet_replicator.h"
#include "vornet/vornet_replicator_bool.h"
#include "vornet/vornet_replicator_interpolate.h"
#include "vornet/vornet_replicator_numeric.h"
#include "vornet/vornet_replicator_string.h"

#include "vornet_assert.h"
#include "vornet_connection.h"
#include "vornet_control_private.h"
#include "vornet_log.h"
#include "vornet_node_private.h"
#include "vornet_replicator_skipper.h"
#include "vornet_stream_refusal.h"
#include "vornet_tls.h"

using namespace Vornet_Private;

namespace {

// Every per-connection bit set has one bit per replicator index.
constexpr uint16_t kMaxReplicators = BitArray::bitCount;
// When the table is full it grows by this many slots at a time, up to kMaxReplicators: a full
// table of 4 slots becomes one of 14.
constexpr uint16_t kGrowth = 10;

// Table slots can be null (not yet filled, or emptied by forgetForeignReplicators), so the test is
// null-safe and a null slot counts as not basic.
bool isBasic(const VNet_Replicator* r)
{
    return r && (r->getFlags() & VNET_REPLICATOR_BASIC);
}

// The add calls work only while the set-up is open; missing flags or rules
// are reported and the replicator is added anyway.
bool acceptsAddCall(VNet_Node_Private& node, unsigned char flags, unsigned char rules)
{
    // Outside an open set-up the add call returns without a log line, so the set-up message of
    // replicatorRefusal is never reached through these calls.
    if (!(node.flags & NodeSetupOpen)) return false;
    if (!flags || !rules) node.log(LogError, nullptr, "Replication flags or rules missing");
    return true;
}

uint8_t setupFlags(const VNet_Replicator* r)
{
    // With no setup object the flags read as 0, so every setup-flag test made through this helper
    // is false.
    return r->getSetup() ? r->getSetup()->getFlags() : 0;
}

}  // namespace

// Gives how many bits of the stream have been read so far, without moving the read position: the
// byte position times 8 plus the bit within that byte, so byte 3, bit 5 gives 29.
unsigned readPosition(const VNet_BitStream* stream)
{
    VNet_BitStream::BitPos at;
    stream->saveReadState(at);
    return at.pos * 8u + at.bit;
}

// ---------------------------------------------------------------------------
// Set-up

bool VNet_Node_Private::beginSetup(uint16_t expected)
{
    // Set-up is refused once the node is registered; the table stays as it was.
    if (!VNET_CHECK(!isRegistered(), "No replication setup after node registration allowed") || isRegistered()) {
        log(LogError, "beginReplicationSetup()", "No replication setup after node registration allowed");
        return false;
    }
    // A thread-local flag marks a set-up in progress on this thread: a second begin before
    // endSetup fails, and so does a begin when no thread data is available.
    tlsdat* tls = getTlsData();
    if (!tls || tls->replicator_building) {
        log(LogError, "beginReplicationSetup()", "began setup while previous one didn't end");
        return false;
    }
    // The bound is one bit per replicator in each per-connection bit set; a request of 600 is
    // logged and cut to 512 slots.
    if (expected > kMaxReplicators) {
        log(LogError, "beginReplicationSetup()", "at most %d replicators per node - %d asked for",
            int(kMaxReplicators), int(expected));
        expected = kMaxReplicators;
    }
    // Any earlier table is discarded first, deleting the replicators the node owns, so a repeated
    // set-up starts empty.
    clearReplicators();
    // With expected 0 the table stays null with size 0, and the first add grows it by kGrowth
    // through makeRoomForReplicator.
    if (expected) {
        replicators = allocateArray<VNet_Replicator*>(expected);
        if (!replicators) {
            log(LogError, "beginReplicationSetup()", "out of memory allocating %d bytes",
                int(expected * sizeof(VNet_Replicator*)));
            return false;
        }
        // Slots start null: normal entries fill from the front, sparse ones from the back, and the
        // gap between them must read as empty.
        for (uint16_t i = 0; i < expected; ++i) replicators[i] = nullptr;
    }
    replicators_size = expected;
    tls->replicator_building = true;
    flags |= NodeSetupOpen;
    return true;
}

// Closes the set-up (clearing the thread flag only if this node had it open) and renumbers every
// filled slot with its own index.
bool VNet_Node_Private::endSetup()
{
    if (flags & NodeSetupOpen) {
        if (tlsdat* tls = getTlsData()) tls->replicator_building = false;
    }
    flags &= ~NodeSetupOpen;
    // makeRoomForReplicator moves sparse entries to the end of the grown table without updating
    // m_id, so the ids are set from the final positions here.
    for (uint16_t i = 0; i < replicators_size; ++i) {
        if (replicators[i]) replicators[i]->m_id = i;
    }
    return true;
}

void VNet_Node_Private::clearReplicators()
{
    // Read nothing of a replicator the application owns: it may be gone
    // together with the handle.
    for (uint16_t i = 0; i < replicators_size; ++i) {
        VNet_Replicator* r = replicators[i];
        // Foreign replicators are only compared by address, never touched, before the node's own
        // are deleted.
        if (r && !isForeign(r)) delete r;
    }
    // Skippers are created by the node, so they are deleted here; a skipper already moved into the
    // table was removed from this list then and is deleted by the loop above as node-owned.
    for (auto* n = foreignReplicators.first(); n; n = n->next) delete n->payload.skipper;
    foreignReplicators.clear();
    release(replicators);
    replicators = nullptr;
    replicators_size = replicatorCount = replicator_normal_count = 0;
    flags &= ~(NodeHasAdvanced | NodeTimed);
}

bool VNet_Node_Private::isForeign(const VNet_Replicator* replicator) const
{
    for (auto* n = foreignReplicators.first(); n; n = n->next) {
        if (n->payload.replicator == replicator) return true;
    }
    return false;
}

// For each slot, finds the matching foreign entry whose having a skipper equals basic; the slot
// takes the skipper (or null when there is none), the skipper becomes node-owned with the slot's
// index, and the entry leaves the list.
void VNet_Node_Private::forgetForeignReplicators(bool basic)
{
    for (uint16_t i = 0; i < replicators_size; ++i) {
        for (auto* n = foreignReplicators.first(); n; n = n->next) {
            if (n->payload.replicator != replicators[i] || (n->payload.skipper != nullptr) != basic) continue;
            replicators[i] = n->payload.skipper;
            if (replicators[i]) {
                replicators[i]->m_flags |= VNET_REPLICATOR_NODEOWNED;
                replicators[i]->m_id = i;
            }
            foreignReplicators.remove(n);
            break;
        }
    }
}

void VNet_Node_Private::addOwnedReplicator(VNet_Replicator* replicator, const char* context)
{
    // A null replicator is reported as out of memory and nothing is added.
    if (!replicator) {
        log(LogError, context, "out of memory");
        return;
    }
    addReplicator(replicator, true);
}

// Why the replicator cannot go into the table now; null when it can.
const char* VNet_Node_Private::replicatorRefusal(const VNet_Replicator* replicator) const
{
    // The tests run in order: set-up open, replicator initialized with a setup, flag combination,
    // then the count bound; the first failing one names the reason.
    if (!(flags & NodeSetupOpen)) {
        return isRegistered() ? "No replication setup after node registration allowed"
                              : "replication set-up not open: add replicators between beginReplicationSetup() and "
                                "endReplicationSetup()";
    }
    if (!(replicator->getFlags() & VNET_REPLICATOR_INITIALIZED) || !replicator->getSetup()) {
        (void)VNET_CHECK(false, "Replicator not initialized properly");
        return "Replicator not initialized (->Init() not called";
    }
    const uint8_t setup = setupFlags(replicator);
    if ((setup & VNET_REPFLAG_STARTCLEAN) && (setup & VNET_REPFLAG_ONLYONCE))
        return "VNET_REPFLAG_STARTCLEAN and VNET_REPFLAG_ONLYONCE cannot be used together";
    static_assert(kMaxReplicators == 512, "the refusal names the bound");
    // Counts at 512 or more are refused, so makeRoomForReplicator, capped at the same bound,
    // always finds a free slot afterwards.
    if (replicatorCount >= kMaxReplicators) return "no more than 512 replicators per node";
    return nullptr;
}

// A replicator handed to the node to own is the library's from the call
// on, refused or not: the application lets go of it.
void VNet_Node_Private::refuseReplicator(VNet_Replicator* replicator, bool owns, const char* reason)
{
    log(LogError, "addReplicator", "%s - replicator refused%s", reason, owns ? " and deleted" : "");
    // Only an owned replicator is deleted; a foreign one stays with the application.
    if (owns) delete replicator;
}

void VNet_Node_Private::addReplicator(VNet_Replicator* replicator, bool owns)
{
    if (!replicator) return;
    if (const char* reason = replicatorRefusal(replicator)) {
        refuseReplicator(replicator, owns, reason);
        return;
    }
    // Room is made before ownership is taken, so a failed allocation still ends with the owned
    // replicator deleted by refuseReplicator.
    if (!makeRoomForReplicator()) {
        refuseReplicator(replicator, owns, "out of memory");
        return;
    }
    if (owns) {
        replicator->m_flags |= VNET_REPLICATOR_NODEOWNED;
    } else {
        // A foreign replicator is recorded in foreignReplicators so clearing never deletes it; a
        // basic one also gets a skipper that forgetForeignReplicators can put into its slot.
        VNet_ReplicatorBasic* skipper = nullptr;
        if (replicator->getFlags() & VNET_REPLICATOR_BASIC) {
            skipper = static_cast<VNet_ReplicatorBasic*>(replicator)->createSkipper();
            // Data that nothing can pass by ends the reading of its packet.
            if (!skipper) skipper = new DataSkipper(*replicator, nullptr, 0);
        }
        // A basic foreign replicator is kept only with a skipper, and any foreign one only if its
        // entry could be appended; otherwise the skipper is deleted and the replicator refused.
        const bool kept = (skipper || !(replicator->getFlags() & VNET_REPLICATOR_BASIC)) &&
                          foreignReplicators.append({replicator, skipper});
        if (!kept) {
            delete skipper;
            refuseReplicator(replicator, owns, "out of memory");
            return;
        }
    }
    // A replicator whose setup has VNET_REPFLAG_SPARSE goes to the back of the table, every other
    // one to the front.
    insertReplicator(replicator, (setupFlags(replicator) & VNET_REPFLAG_SPARSE) != 0);
    // An advanced replicator marks the node with NodeHasAdvanced, which keeps mayWriteFor true,
    // and learns the node's handle.
    if (replicator->getFlags() & VNET_REPLICATOR_ADVANCED) {
        flags |= NodeHasAdvanced;
        static_cast<VNet_ReplicatorAdvanced*>(replicator)->setNode(handle);
    }
}

bool VNet_Node_Private::makeRoomForReplicator()
{
    // replicatorCount below the table size means a free slot remains between the normal front and
    // the sparse back.
    if (replicatorCount < replicators_size) return true;
    if (checkingBuild)
        log(LogWarning, "addReplicator()",
            "performance warning: adding more replicators than indicated, reallocation needed");
    // Example: size 4 with normal entries at 0 and 1 and sparse ones at 3 and 2 grows to 14; the
    // normal ones stay at 0 and 1, the sparse ones move to 13 and 12.
    uint32_t grown = uint32_t(replicators_size) + kGrowth;
    if (grown > kMaxReplicators) grown = kMaxReplicators;
    auto** table = allocateArray<VNet_Replicator*>(grown);
    if (!table) return false;
    const uint16_t sparseCount = uint16_t(replicatorCount - replicator_normal_count);
    for (uint32_t i = 0; i < grown; ++i) table[i] = nullptr;
    for (uint16_t i = 0; i < replicator_normal_count; ++i) table[i] = replicators[i];
    // Sparse entries are copied from the old end to the new end, keeping their order counted from
    // the back.
    for (uint16_t i = 0; i < sparseCount; ++i) table[grown - 1 - i] = replicators[replicators_size - 1 - i];
    release(replicators);
    replicators = table;
    replicators_size = uint16_t(grown);
    return true;
}

void VNet_Node_Private::insertReplicator(VNet_Replicator* replicator, bool sparse)
{
    const VNet_ReplicatorSetup* setup = replicator->getSetup();
    // Any min or max delay other than -1 marks the node timed, so mayWriteFor keeps it writable
    // with nothing dirty.
    if (setup->getMinDelay() != -1 || setup->getMaxDelay() != -1) flags |= NodeTimed;
    uint16_t index;
    if (sparse) {
        // Sparse slots count down from the end: size 14, count 5 and 3 normal gives 2 sparse
        // already, so index 11.
        index = uint16_t(replicators_size - 1 - (replicatorCount - replicator_normal_count));
    } else {
        index = replicator_normal_count++;
    }
    replicators[index] = replicator;
    replicator->m_id = index;
    ++replicatorCount;
}

void VNet_Node::addReplicationBool(bool* data, unsigned char flags, unsigned char rules, short minDelay,
                                   short maxDelay)
{
    // Every add call below checks the open set-up, builds a replicator with the node's interceptId
    // and hands it to the node to own; a refusal deletes it.
    if (!acceptsAddCall(*m_priv, flags, rules)) return;
    m_priv->addOwnedReplicator(
        new VNet_Replicate_Boolp(data, flags, rules, m_priv->interceptId, minDelay, maxDelay), "addReplicationBool()");
}

void VNet_Node::addReplicationInt(int* data, unsigned char bits, bool isSigned, unsigned char flags,
                                  unsigned char rules, short minDelay, short maxDelay)
{
    if (!acceptsAddCall(*m_priv, flags, rules)) return;
    const unsigned char id = m_priv->interceptId;
    // isSigned picks the signed or unsigned numeric replicator; the unsigned one works on the same
    // int storage read as unsigned.
    VNet_Replicator* replicator =
        isSigned ? static_cast<VNet_Replicator*>(
                       new VNet_Replicate_Numeric<int*, 1>(data, bits, flags, rules, id, minDelay, maxDelay))
                 : new VNet_Replicate_Numeric<unsigned int*, 1>(reinterpret_cast<unsigned int*>(data), bits, flags,
                                                                rules, id, minDelay, maxDelay);
    m_priv->addOwnedReplicator(replicator, "addReplicationInt()");
}

void VNet_Node::addReplicationFloat(float* data, unsigned char mantissaBits, unsigned char flags, unsigned char rules,
                                    short minDelay, short maxDelay)
{
    if (!acceptsAddCall(*m_priv, flags, rules)) return;
    m_priv->addOwnedReplicator(new VNet_Replicate_Numeric<float*, 1>(data, mantissaBits, flags, rules,
                                                                     m_priv->interceptId, minDelay, maxDelay),
                               "addReplicationFloat()");
}

void VNet_Node::addInterpolationInt(int* data, unsigned char bits, bool isSigned, unsigned char flags,
                                    unsigned char rules, int errorThreshold, int* reference, short minDelay,
                                    short maxDelay, float factor)
{
    if (!acceptsAddCall(*m_priv, flags, rules)) return;
    const unsigned char id = m_priv->interceptId;
    // The unsigned variant also reads the threshold and the reference value as unsigned.
    VNet_Replicator* replicator =
        isSigned ? static_cast<VNet_Replicator*>(new VNet_Interpolate<int*, 1>(
                       data, bits, flags, rules, errorThreshold, reference, id, minDelay, maxDelay, factor))
                 : new VNet_Interpolate<unsigned int*, 1>(
                       reinterpret_cast<unsigned int*>(data), bits, flags, rules,
                       static_cast<unsigned int>(errorThreshold), reinterpret_cast<unsigned int*>(reference), id,
                       minDelay, maxDelay, factor);
    m_priv->addOwnedReplicator(replicator, "addInterpolationInt()");
}

void VNet_Node::addInterpolationFloat(float* data, unsigned char mantissaBits, unsigned char flags,
                                      unsigned char rules, float errorThreshold, float* reference, short minDelay,
                                      short maxDelay, float factor)
{
    if (!acceptsAddCall(*m_priv, flags, rules)) return;
    m_priv->addOwnedReplicator(new VNet_Interpolate<float*, 1>(data, mantissaBits, flags, rules, errorThreshold,
                                                               reference, m_priv->interceptId, minDelay, maxDelay,
                                                               factor),
                               "addInterpolationFloat()");
}

void VNet_Node::addReplicationString(char* data, unsigned short maxLength, unsigned char flags, unsigned char rules,
                                     short minDelay, short maxDelay)
{
    if (!acceptsAddCall(*m_priv, flags, rules)) return;
    m_priv->addOwnedReplicator(
        new VNet_Replicate_Stringp(data, maxLength, flags, rules, m_priv->interceptId, minDelay, maxDelay),
        "addReplicationString()");
}

void VNet_Node::addReplicationStringW(wchar_t* data, unsigned short maxLength, unsigned char flags,
                                      unsigned char rules, short minDelay, short maxDelay)
{
    if (!acceptsAddCall(*m_priv, flags, rules)) return;
    m_priv->addOwnedReplicator(
        new VNet_Replicate_StringWp(data, maxLength, flags, rules, m_priv->interceptId, minDelay, maxDelay),
        "addReplicationStringW()");
}

// ---------------------------------------------------------------------------
// Change tests

void VNet_Node_Private::markDirty(NodeConnState* state, uint16_t index)
{
    // Besides the bit, the state records whether the dirty slot lies in the sparse part, which
    // packReplicators reads to decide whether the sparse part is written at all.
    state->dirty.set(index);
    state->flags |= index > replicator_normal_count ? StateSparseDirty : StateNormalDirty;
}

void VNet_Node_Private::markDirty(uint16_t index)
{
    // Applies to every linked connection, so each peer will get the value.
    forEachLinked([&](NodeConnState* s) { markDirty(s, index); });
}

void VNet_Node_Private::checkChanges()
{
    for (uint16_t i = 0; i < replicators_size; ++i) {
        VNet_Replicator* r = replicators[i];
        // ONLYONCE replicators are never re-tested for changes here, so after their first sending
        // they are not marked dirty by this loop.
        if (!isBasic(r) || (setupFlags(r) & VNET_REPFLAG_ONLYONCE)) continue;
        if (!static_cast<VNet_ReplicatorBasic*>(r)->checkState()) continue;
        // VNET_REPLICATOR_CHANGED is set but not cleared in this code; markFirstUpdate later reads
        // it for new connections.
        r->m_flags |= VNET_REPLICATOR_CHANGED;
        markDirty(i);
    }
}

// Runs once per connection, as the flag is cleared first: a STARTCLEAN replicator goes to the new
// peer only if it has been flagged changed at some point.
void VNet_Node_Private::markFirstUpdate(NodeConnState* state)
{
    state->flags &= ~StateFirstUpdate;
    for (uint16_t i = 0; i < replicators_size; ++i) {
        VNet_Replicator* r = replicators[i];
        if (isBasic(r) && (setupFlags(r) & VNET_REPFLAG_STARTCLEAN) && (r->getFlags() & VNET_REPLICATOR_CHANGED))
            markDirty(state, i);
    }
}

bool VNet_Node_Private::replicationRule(const VNet_Replicator* r, eVNet_NodeRole remoteRole) const
{
    const uint8_t rules = r->getSetup() ? r->getSetup()->getRules() : 0;
    // An authority sends to a proxy or an owner as the rules allow; an owner sends only to the
    // authority with VNET_RULE_OWNER_TO_AUTHORITY; a proxy never sends.
    if (role == eVNet_RoleAuthority) {
        return (remoteRole == eVNet_RoleProxy && (rules & VNET_RULE_AUTHORITY_TO_PROXY)) ||
               (remoteRole == eVNet_RoleOwner && (rules & VNET_RULE_AUTHORITY_TO_OWNER));
    }
    return role == eVNet_RoleOwner && remoteRole == eVNet_RoleAuthority && (rules & VNET_RULE_OWNER_TO_AUTHORITY);
}

namespace {

// Whether data the peer in that role sent may be stored by a node in this
// role: the mirror of the sending rule.
bool receiveRule(const VNet_Replicator* r, eVNet_NodeRole localRole, eVNet_NodeRole remoteRole)
{
    const uint8_t rules = r->getSetup() ? r->getSetup()->getRules() : 0;
    // Example: data from an authority is stored by a local proxy only with
    // VNET_RULE_AUTHORITY_TO_PROXY.
    if (remoteRole == eVNet_RoleAuthority) {
        return (localRole == eVNet_RoleProxy && (rules & VNET_RULE_AUTHORITY_TO_PROXY)) ||
               (localRole == eVNet_RoleOwner && (rules & VNET_RULE_AUTHORITY_TO_OWNER));
    }
    return remoteRole == eVNet_RoleOwner && localRole == eVNet_RoleAuthority &&
           (rules & VNET_RULE_OWNER_TO_AUTHORITY);
}

}  // namespace

// ---------------------------------------------------------------------------
// The replicator section

bool VNet_Node_Private::packReplicators(NodeConnState* state, VNet_BitStream* stream, const EntryRoom& room,
                                        BitArray& sent, unsigned* bits)
{
    // Bits kept free for each replicator still to come: its one flag bit plus the stream's tag
    // overhead for a bool.
    const unsigned boolBits = 1 + VNet_BitStream::getTagOverheadBool();
    const uint32_t now = Vornet::getTime();
    // An empty table has nothing to write, so the node stops counting as dirty for this
    // connection.
    if (replicators_size == 0) {
        state->flags &= ~StateDirty;
        return false;
    }
    if (state->flags & StateFirstUpdate) markFirstUpdate(state);
    // At the head of a packet values that waited for room go before the
    // rest of the node's values, which wait for the next packet: whatever
    // else keeps changing, the wait ends there. (An event that waited does
    // not hold the values back: it takes their place only when it does not
    // fit beside them, see replicatorsStepBack.)
    const bool waitedFirst = room.leads && state->roomWaiting;
    bool any = false;
    bool heldBack = false;
    for (uint16_t i = 0; i < replicators_size; ++i) {
        VNet_Replicator* r = replicators[i];
        if (!isBasic(r)) continue;
        const bool rule = replicationRule(r, state->remoteRole);
        bool send = rule && state->dirty.get(i);
        // Delays apply only where the connection keeps last-send times; -1 turns either limit off,
        // and elapsed is an unsigned difference of the clock values.
        if (rule && state->lastSend) {
            const uint32_t elapsed = now - (*state->lastSend)[i];
            const int16_t minDelay = r->getSetup()->getMinDelay();
            const int16_t maxDelay = r->getSetup()->getMaxDelay();
            // Example: minDelay 100 and a last send 40 ago holds the value back; heldBack keeps
            // StateDirty so the node is visited again.
            if (send && minDelay != -1 && elapsed < uint32_t(uint16_t(minDelay))) {
                send = false;
                heldBack = true;
            }
            // Example: maxDelay 500 and a last send 600 ago sends the value even when it is not
            // dirty.
            if (!send && maxDelay != -1 && elapsed > uint32_t(uint16_t(maxDelay))) send = true;
        }
        // Read before stopWaiting below clears it.
        const bool waited = state->waitedForRoom(i);
        // Leading a packet, every value that waited has its turn now; one
        // that no longer goes waits no more.
        if (room.leads) state->stopWaiting(i);
        // A value that did not wait stays dirty for the next packet, so only the waiting values
        // take this leading packet.
        if (send && waitedFirst && !waited) {
            markDirty(state, i);
            heldBack = true;
            send = false;
        }
        // The interceptor may veto the sending of an intercepted value; the flag bit written next
        // records the veto as not sent.
        if (send && replicationInterceptor && handle && (setupFlags(r) & VNET_REPFLAG_INTERCEPT))
            send = replicationInterceptor->outPreUpdateItem(handle, state->connectionId, state->remoteRole, r);
        VNet_BitStream::BitPos unsent;
        // The position before the flag bit lets an oversized value be taken back and replaced by a
        // single false bit.
        stream->saveWriteState(unsent);
        stream->addBool(send);
        if (send) {
            const unsigned before = stream->getBitCount();
            stream->setFlag(kStreamRefusedFlag, false);
            static_cast<VNet_ReplicatorBasic*>(r)->packData(stream);
            // A true bit follows every value's data; unpackReplicators consumes it after reading
            // the value.
            stream->addBool(true);
            // Data the stream refused in part is too large for any packet.
            const bool refused = (stream->getFlags() & kStreamRefusedFlag) != 0;
            // The flags of the replicators after it and the sparse marker
            // must still fit.
            if (refused || stream->getBitCount() + (replicators_size - i) * boolBits > room.limitBits) {
                stream->restoreWriteState(unsent);
                stream->addBool(false);
                send = false;
                // Alone in its packet with nothing else written, the value can never fit, so it is
                // dropped for good; otherwise it waits for room.
                if (room.lone && !any) {
                    refuseOversized(state, i);
                } else {
                    // Still due: a later packet takes it, at the latest
                    // the first one its node leads.
                    markDirty(state, i);
                    state->keepForRoom(i);
                    heldBack = true;
                }
            }
            if (send) {
                state->stopWaiting(i);
                sent.set(i);
                state->dirty.reset(i);
                // The count covers the value's data and its trailing bit, measured from before
                // packData.
                if (bits) *bits += stream->getBitCount() - before;
                if (state->lastSend) (*state->lastSend)[i] = now;
                any = true;
            }
        }
        // At this slot one more bit says whether any sparse value is dirty; without it the walk
        // ends and the remaining slots cost no bits. unpackReplicators reads the bit at the same
        // slot.
        if (i == replicator_normal_count) {
            const bool more = (state->flags & StateSparseDirty) != 0;
            stream->addBool(more);
            if (!more) break;
            state->flags &= ~StateSparseDirty;
        }
    }
    // Out of memory the set is not kept: a loss of the packet then leaves
    // its values as they are, as a later packet's would.
    if (any) (void)state->inFlight.push(sent, replicators_size);
    // Clears the node's dirty state only when no value was held back by a delay or a lack of room.
    if (!heldBack) state->flags &= ~StateDirty;
    return any;
}

void VNet_Node_Private::refuseOversized(NodeConnState* state, uint16_t index)
{
    // The value leaves the dirty set and the wait list, so it is not tried again until it changes.
    state->dirty.reset(index);
    state->stopWaiting(index);
    const char* name = control ? control->classDict->getClassName(classId) : nullptr;
    log(LogError, nullptr,
        "VNet_Node: replicator %u of node [%u] (class <%s>) is larger than a packet - its value is not sent",
        unsigned(index), unsigned(networkId), name ? name : "");
}

bool VNet_Node_Private::unpackReplicators(NodeConnState* state, VNet_BitStream* stream, bool store, unsigned* bits,
                                          uint32_t estimatedTime, int32_t* unreadable)
{
    tlsdat* tls = getTlsData();
    // The stream is published in thread data while reading so that an interceptor can peek at the
    // values.
    if (tls) tls->peekStream = stream;
    bool intact = true;
    for (uint16_t i = 0; i < replicators_size && intact; ++i) {
        VNet_Replicator* r = replicators[i];
        if (!isBasic(r)) continue;
        if (stream->getBool()) {
            // Only a node without a handle meets this case; its index goes to *unreadable when the
            // caller asked for it.
            if (!handle && (r->getFlags() & kReplicatorUnreadable)) {
                // Nothing knows where its data ends; the connection decides
                // what becomes of the packet.
                if (unreadable) *unreadable = i;
                intact = false;
                break;
            }
            auto* basic = static_cast<VNet_ReplicatorBasic*>(r);
            const unsigned before = readPosition(stream);
            // A value is stored only with a handle, when storing was asked for and the receive
            // rule allows; unpackData is called either way and reads the value.
            bool keep = handle && store && receiveRule(r, role, state->remoteRole);
            if (keep && replicationInterceptor && (setupFlags(r) & VNET_REPFLAG_INTERCEPT) && tls) {
                // The interceptor may peek at the value or save a read position; afterwards any
                // peeked data is cleared and the saved position restored, so unpackData reads from
                // the value's start.
                tls->peekPosSaved = false;
                keep = replicationInterceptor->inPreUpdateItem(handle, state->connectionId, state->remoteRole, r,
                                                              estimatedTime);
                if (tls->peekValue) {
                    r->clearPeekData();
                    tls->peekValue = nullptr;
                }
                if (tls->peekPosSaved) stream->restoreReadState(tls->peekReadPos);
                tls->peekPosSaved = false;
            }
            basic->unpackData(stream, keep, estimatedTime);
            if (bits) *bits += readPosition(stream) - before;
            // On the authority a stored value that checkState sees as changed is marked dirty for
            // every linked connection, so it is sent on.
            if (keep && role == eVNet_RoleAuthority && basic->checkState()) {
                r->m_flags |= VNET_REPLICATOR_CHANGED;
                markDirty(i);
            }
            stream->getBool();
        }
        // Running out of stream in the middle of the walk marks the section broken and stops the
        // loop.
        if (stream->endOfStream()) intact = false;
        if (intact && i == replicator_normal_count && !stream->getBool()) break;
    }
    // The receive time is recorded even when the section proves broken.
    lastUpdateReceived = Vornet::getTime();
    if (tls) tls->peekStream = nullptr;
    return intact && !stream->endOfStream();
}

const char* VNet_Node_Private::replicatorClass(uint16_t index) const
{
    // Out-of-range indices and replicators that are not a DataSkipper give an empty string.
    const VNet_Replicator* r = index < replicators_size ? replicators[index] : nullptr;
    const auto* skipper = dynamic_cast<const DataSkipper*>(r);
    return skipper ? skipper->replicatorClass() : "";
}

void VNet_Node_Private::replicatorsDelivered(uint32_t connectionId)
{
    NodeConnState* state = linkedState(connectionId);
    // Each delivery or loss report takes the oldest in-flight record, so reports are consumed in
    // the order packPackets pushed them.
    if (state) state->inFlight.dropOldest();
}

void VNet_Node_Private::replicatorsLost(uint32_t connectionId, const BitArray& set)
{
    NodeConnState* state = linkedState(connectionId);
    if (!state) {
        log(LogWarning, nullptr, "VNet_Node(): handle lost data, connection unknown: %d", int(connectionId));
        return;
    }
    state->inFlight.dropOldest();
    for (uint16_t i = 0; i < replicators_size; ++i) {
        // Skipped: values already dirty, and values a newer packet still in flight carries, since
        // that packet may yet deliver them.
        if (!set.get(i) || state->dirty.get(i)) continue;
        if (state->inFlight.anyHolds(i)) continue;
        markDirty(state, i);
        // A last-send time of 0 makes elapsed the whole clock value, so any max delay forces the
        // value and no min delay holds it back.
        if (state->lastSend) (*state->lastSend)[i] = 0;
    }
}

void VNet_Node_Private::replicatorsStepBack(NodeConnState* state, const BitArray& set)
{
    replicatorsUnsent(state->connectionId, set);
    for (uint16_t i = 0; i < replicators_size; ++i) {
        // Besides being due again, the values wait for room, so the next packet the node leads
        // takes them ahead of the rest.
        if (set.get(i)) state->keepForRoom(i);
    }
}

void VNet_Node_Private::replicatorsUnsent(uint32_t connectionId, const BitArray& set)
{
    NodeConnState* state = linkedState(connectionId);
    if (!state) return;
    // Its record is the newest one in flight. The packets before it carry
    // older values, so none of them makes the set's values arrive: every
    // one is due again, however many of those packets are still on the way.
    state->inFlight.dropNewest();
    for (uint16_t i = 0; i < replicators_size; ++i) {
        if (!set.get(i)) continue;
        markDirty(state, i);
        if (state->lastSend) (*state->lastSend)[i] = 0;
    }
}

void VNet_Node_Private::processReplicators(unsigned elapsed)
{
    for (uint16_t i = 0; i < replicators_size; ++i) {
        VNet_Replicator* r = replicators[i];
        // Every filled slot that asks for it is processed, basic or not, with the node's role and
        // the elapsed time.
        if (r && r->callProcess()) r->Process(role, elapsed);
    }
}

unsigned* VNet_Node_Private::lastSendTime(uint32_t connectionId, uint16_t index)
{
    NodeConnState* state = linkedState(connectionId);
    // No pointer is given without a connection state, without last-send times, or for a state
    // marked to be removed after deletion.
    if (!state || !state->lastSend || (state->flags & StateRemoveAfterDelete)) return nullptr;
    if (!VNET_ASSERT(index < state->lastSend->getCount(), "getId() < conn->item_last_updated->getSize()"))
        return nullptr;
    return reinterpret_cast<unsigned*>(&(*state->lastSend)[index]);
}

// ---------------------------------------------------------------------------
// Priorities and dependencies

uint32_t VNet_Node_Private::priority(const NodeConnState* state, uint32_t now, bool withoutBase,
                                     unsigned budgetBits) const
{
    if (!state) return 0;
    // A private node on the authority ranks 0 for every peer but its owner.
    if ((flags & NodePrivate) && role == eVNet_RoleAuthority && state->remoteRole != eVNet_RoleOwner) return 0;
    // A node the peer must have for its sync goes before all others while
    // something of it is to go. Once the peer has it all and the sync
    // waits for the peer's answer (the class exchange of a control node,
    // say), it ranks as any node: ranked first, it would lead every packet
    // and write nothing.
    if ((flags & NodeMustSync) && !(state->flags & StateSynced) && (!state->peerKnows() || hasDataFor(state)))
        return (now - state->lastUpdateTime) * 1000u;
    // With nothing to write, a node ranks only by the priority its dependants pushed onto it, or 0
    // without the base.
    if (!mayWriteFor(state)) return withoutBase ? 0 : state->accumulatedPriority;
    // The node's wait, or that of its oldest event sped up: a small event
    // rises over nodes whose values have waited many times as long.
    const uint32_t elapsed = std::max(now - state->lastUpdateTime, eventWait(state, now, budgetBits));
    const uint32_t base = withoutBase ? 0 : state->accumulatedPriority * elapsed;
    // A relevance below 0 is kept as the application gave it, but rates
    // like 0: a negative product has no unsigned value.
    const float relevance = state->relevance > 0.0f ? state->relevance : 0.0f;
    // Example: updatePriority 10, a wait of 50, relevance 0.5 and accumulated priority 2 give 2*50
    // + 250 = 350.
    return base + uint32_t(float(uint32_t(int32_t(updatePriority) * elapsed)) * relevance);
}

bool VNet_Node_Private::hasDataFor(const NodeConnState* state) const
{
    return (state->flags & (StateDirty | StateRoleDue)) || hasEventFor(state);
}

bool VNet_Node_Private::mayWriteFor(const NodeConnState* state) const
{
    // A node with advanced or timed replicators counts as writable even with nothing dirty.
    return hasDataFor(state) || (flags & (NodeHasAdvanced | NodeTimed));
}

bool VNet_Node_Private::dependsOnTransitively(const VNet_Node_Private* node) const
{
    for (auto* n = dependencies.first(); n; n = n->next) {
        // Recursion ends because addDependency refuses every link that would close a cycle.
        if (n->payload == node || n->payload->dependsOnTransitively(node)) return true;
    }
    return false;
}

bool VNet_Node_Private::addDependency(VNet_Node_Private* other)
{
    if (other == this || other->dependsOnTransitively(this)) {
        log(LogError, nullptr, "VNet_Node::dependsOn(): node %d cannot depend on node %d - that would close a cycle",
            int(networkId), int(other->networkId));
        return false;
    }
    // A duplicate is logged only in checking builds and is appended all the same.
    if (checkingBuild && dependencies.find(other))
        log(LogError, nullptr, "VNet_Node::dependsOn(nodeid: %d -> nid: %d): this dependency exists already",
            int(networkId), int(other->networkId));
    if (!dependencies.append(other)) return false;
    if (!other->dependants.append(this)) {
        // If the back link cannot be stored, the forward link just appended is removed, so the two
        // lists stay matched.
        dependencies.remove(dependencies.last());
        return false;
    }
    flags |= NodeHasDependencies;
    other->flags |= NodeHasDependencies;
    recomputeAllPriorities();
    return true;
}

void VNet_Node_Private::removeDependency(VNet_Node_Private* other)
{
    if (!dependencies.find(other)) return;
    dependencies.removeValue(other);
    other->dependants.removeValue(this);
    // Each node loses NodeHasDependencies only when it has neither dependencies nor dependants
    // left.
    if (!dependencies.count() && !dependants.count()) flags &= ~NodeHasDependencies;
    if (!other->dependencies.count() && !other->dependants.count()) other->flags &= ~NodeHasDependencies;
    // The former dependency forgets the priority pushed onto it and rebuilds it from its remaining
    // dependants.
    other->forEachLinked([](NodeConnState* s) { s->accumulatedPriority = 0; });
    other->recomputeAllPriorities();
}

void VNet_Node_Private::recomputeAllPriorities()
{
    forEachLinked([&](NodeConnState* s) { recomputePriorities(s->connectionId, 0); });
}

bool VNet_Node_Private::recomputePriorities(uint32_t connectionId, uint32_t value)
{
    NodeConnState* state = linkedState(connectionId);
    // A node the peer already knows takes no part, and returns false so its dependencies are not
    // reached through it.
    if (!state || (state->flags & StateKnown)) return false;
    // Starting with nothing, the dependants are asked first; when any took part they have already
    // pushed their priority down to this node, so the walk stops here.
    if (dependants.count() && value == 0 && state->accumulatedPriority == 0) {
        bool tookPart = false;
        for (auto* n = dependants.first(); n; n = n->next)
            tookPart = n->payload->recomputePriorities(connectionId, 0) || tookPart;
        if (tookPart) return true;
    }
    // The accumulated priority only rises: the highest value pushed by any dependant is kept.
    if (value > state->accumulatedPriority) state->accumulatedPriority = value;
    if (value == 0) value = state->accumulatedPriority;
    if (!(flags & NodeHasDependencies)) return true;
    // Each dependency receives this node's own priority as if one time unit had passed, plus its
    // accumulated value, plus 1, so it ranks above the node that needs it: own 10 and value 0 push
    // 11.
    const uint32_t p = priority(state, state->lastUpdateTime + 1, true) + value + 1;
    for (auto* n = dependencies.first(); n; n = n->next) n->payload->recomputePriorities(connectionId, p);
    return true;
}

bool VNet_Node_Private::dependenciesKnown(uint32_t connectionId) const
{
    // Every dependency must have a state on this connection and be known, or be announced and
    // handled there; with no dependencies the answer is true.
    for (auto* n = dependencies.first(); n; n = n->next) {
        const NodeConnState* s = n->payload->linkedState(connectionId);
        if (!s) return false;
        const bool known = (s->flags & StateKnown) ||
                           ((s->flags & StateAnnounceWritten) && (s->flags & StateHandled));
        if (!known) return false;
    }
    return true;
}

namespace {

// The first linked connection to the authority, or on the authority to
// the owner.
VNet_Connection* rateConnection(const VNet_Node_Private* node)
{
    // A connection id of 0 stands for none found, as the search stops at the first non-zero id.
    uint32_t found = 0;
    node->forEachLinked([&](NodeConnState* s) {
        if (found) return;
        if (s->remoteRole == eVNet_RoleAuthority ||
            (node->role == eVNet_RoleAuthority && s->remoteRole == eVNet_RoleOwner))
            found = s->connectionId;
    });
    return found && node->control ? node->control->findConnectionById(found) : nullptr;
}

}  // namespace

int VNet_Node::getEstimatedTimeUntilPossibleUpdate() const
{
    VNet_Connection* connection = rateConnection(m_priv);
    // -1 without a rate connection or when it received no packet in the last second.
    if (!connection || connection->stats().packetsReceivedLastSecond == 0) return -1;
    const VNet_ConnStats& stats = connection->stats();
    // Example: 20 packets a second give a gap of 50; with the last receive 30 ago, 20 is left; a
    // due time in the past gives 0.
    const int64_t due = int64_t(stats.lastReceiveTime) + 1000 / stats.packetsReceivedLastSecond;
    const int64_t left = due - int64_t(Vornet::getTime());
    return left < 0 ? 0 : int(left);
}

unsigned int VNet_Node::getCurrentUpdateRate() const
{
    VNet_Connection* connection = rateConnection(m_priv);
    // The rate is the packets sent in the last second on the rate connection, 0 without one.
    return connection ? connection->stats().packetsSentLastSecond : 0;
}
