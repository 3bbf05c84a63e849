#pragma once

#include <cstdint>

#include "vornet/vornet_address.h"
#include "vornet/vornet_bitstream.h"
#include "vornet/vornet_control.h"
#include "vornet_array.h"
#include "vornet_idhandler.h"
#include "vornet_kept_array.h"
#include "vornet_list.h"
#include "vornet_memory.h"
#include "vornet_spare_list.h"
#include "vornet_stall_watch.h"

class VNet_Control_Private;
class VNet_Node;
class VNet_Node_Private;
class VNet_Packet;
class VNet_Socket;

namespace Vornet_Private {

struct NodeConnState;
struct NodeRecords;
struct EntryRoom;

// Frees a stream the library owns (its lock bit cleared first).
void destroyStream(VNet_BitStream* stream);

// Fixes where the loss simulation's runs start, for the connections made
// from now on, so that a run can be repeated; 0 draws a new base from the
// system, as at start.
void seedLossSimulation(uint32_t base);

// A pair of rates, sent on the wire as two unsigned 16-bit fields.
struct RateLimit {
    int16_t packetsPerSecond = 15;
    int16_t bytesPerPacket = 200;
};

enum ConnectionState : int32_t {
    StateNew = 0,
    StateDead = 1,
    StateRequestReceived = 2,
    StateDenySent = 3,
    StateResolving = 4,
    StateHandshake = 5,
    StateConnected = 6,
    StateDisconnectPending = 7,
    StateDisconnectSent = 8,
    StateClosing = 9
};

enum PacketKind : int32_t {
    KindRawData = 0,
    KindNodeData = 1,
    KindConnectRequest = 2,
    KindDisconnect = 3,
    KindWrongVersion = 4,
    KindLevelRequest = 5,
    KindLevelResult = 6,
    KindRateRequest = 7,
    KindAccept = 8,
    KindDeny = 9,
    KindAppData = 10,
    KindAckOnly = 11
};

enum PacketMode : int32_t { ModeSequenced = 1, ModeRaw = 2 };

// Events the connection reports to its control, which maps them to the
// application's callbacks.
enum ConnectionEvent : int32_t {
    EventClosed = 0,
    EventTimedOut = 1,
    EventReset = 2,
    EventConnectTimedOut = 3,
    EventUnresolved = 4,
    EventDenied = 5,
    EventAccepted = 6,
    EventEstablished = 7,
    EventApplicationData = 8,
    EventWrongVersion = 9
};

// What a sent sequenced packet carried, kept under its sequence number until
// the peer's acknowledgements settle it.
struct HistoryRecord : HookAllocated {
    // The stream a lost packet must carry again (request, reply, reason,
    // level result, ordered data).
    VNet_BitStream* keptStream = nullptr;
    // Order number of ordered data, or the level of a level request.
    uint8_t orderOrLevel = 0;
    // Which of this side's level requests, or of its level results, the
    // packet carried (counted mod 256): a lost one that a later one has
    // overtaken is not sent again.
    uint8_t levelSerial = 0;
    // The whole transmitted stream, for the time-out resend.
    VNet_BitStream* savedCopy = nullptr;
    // 0: free.
    int32_t kind = 0;
    uint32_t sendTime = 0;
    // The sequence number the record stands under.
    uint8_t number = 0;
    // What a node-data packet carried for the nodes; settling frees it.
    NodeRecords* nodes = nullptr;
};

// Outgoing application data waiting for a send opportunity.
struct DataItem : HookAllocated {
    // The application's disconnect, waiting behind the data queued before
    // it; its stream is the reason.
    static constexpr int32_t kDisconnect = -1;
    VNet_BitStream* stream = nullptr;
    int32_t mode = 0;
    // -1 until an order number is assigned.
    int8_t order = -1;
    bool resent = false;
};

// Received ordered data waiting for its turn.
struct HeldItem : HookAllocated {
    VNet_BitStream* stream = nullptr;
    int8_t order = 0;
};

// One ack section: the first number and eight received flags.
struct AckSection {
    uint8_t first = 0;
    uint8_t received = 0;  // bit i: number first + i
    uint8_t last() const { return static_cast<uint8_t>((first + 7) & 15); }
};

void writeAckSection(VNet_BitStream* stream, const AckSection& section);

// The loss and lag simulation of a connection: its own loss and lag (0
// for the control's) and the state of its run of random numbers.
struct SimulatedLink {
    float loss = 0.0f;
    uint32_t lag = 0;
    uint32_t random = 1;

    // Whether the next packet is lost, at this link's loss or else the
    // control's; moves the run on.
    bool drops(float controlLoss);
    uint32_t lagOr(uint32_t controlLag) const { return lag > 0 ? lag : controlLag; }
};

// The library's link to one peer of one control: handshake, states,
// time-outs, sequenced packets with acknowledgements and resend, ordered
// application data, vornlevels and statistics.
class VNet_Connection : public HookAllocated {
public:
    static constexpr int kSequenceCount = 16;
    static constexpr int kWindow = 8;
    static constexpr uint16_t kProtocolVersion = 3;
    static constexpr uint8_t kNoLevel = 255;
    static constexpr uint8_t kMaxLevel = 127;
    // The round trip taken for the path before any is measured.
    static constexpr uint32_t kFirstTripGuessMs = 200;
    // The resend time-out grows no further than this by backing off, but
    // when answers come only to packets sent again (resendTimeout).
    static constexpr uint32_t kLongestBackedOffResendMs = 1000;
    // The least silence of a peer, but for copies of its opening request,
    // after which the request is taken for that of the peer started anew,
    // and how far apart two such copies must come: half the pace at which
    // an opener sends its request again (peerStartedAnew).
    static constexpr uint32_t kLeastRestartSilenceMs = 2000;
    static constexpr uint32_t kRequestRepeatMs = kFirstTripGuessMs / 2;

    explicit VNet_Connection(VNet_Control_Private* control);
    ~VNet_Connection();
    VNet_Connection(const VNet_Connection&) = delete;
    VNet_Connection& operator=(const VNet_Connection&) = delete;

    // ---- Handshake and lifecycle (vornet_connection.cpp)
    void setPeer(const VNet_Address& address);
    bool connect(VNet_BitStream* request);
    bool handleRequest(VNet_Packet* packet);
    // The output step; false after a time-out or a failed resolution.
    bool tick();
    // False, the reason deleted, when the connection is ending already.
    bool disconnect(VNet_BitStream* reason, bool announce);
    // The application or the peer has ended the connection, or the
    // application's disconnect waits for the data queued before it: the
    // connection takes no more calls.
    bool isEnding() const;
    // Answers a request parsed by handleRequest: the reply stream goes with
    // an Accept or a Deny and is resent with it.
    void answerRequest(bool accepted, VNet_BitStream* reply);
    // Sends the Disconnect of a pending disconnect at once, outside the
    // output step, when the control goes down.
    void sendFarewell();
    void setDownstreamLimit(uint16_t packetsPerSecond, uint16_t bytesPerPacket);
    void log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // ---- Packets (vornet_connection_packets.cpp)
    bool handlePacket(VNet_Packet* packet, bool fromUnknownSource);

    // ---- Application data and levels (vornet_connection_data.cpp)
    bool queueData(VNet_BitStream* stream, int32_t mode);
    bool forceLevel(uint8_t level);
    bool sendLevelRequest(uint8_t level);
    void syncResult(bool success, VNet_BitStream* stream);
    // Registers the connection's control node, tagged with its id.
    void registerControlNode(eVNet_NodeRole role);
    // The block of the connection's control node; null without one.
    VNet_Node_Private* controlNodeBlock() const;
    // Asks for the memory an output step of this connection reads, one
    // layer of pointers a stage: stage 0 is the connection itself, and
    // each later stage follows pointers that the one before brought in
    // (see VNet_Control_Private::processOutput).
    static constexpr int kPrefetchStages = 6;
    void prefetchStage(int stage) const;

    // ---- Fields the control reads and writes
    uint32_t getId() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    const VNet_Address& getPeer() const { return m_peer; }
    const VNet_Socket* socket() const { return m_socket; }
    ConnectionState getState() const { return m_state; }
    bool isOpener() const { return m_isOpener; }
    int8_t getLevel() const { return m_level; }
    void setLevel(int8_t level) { m_level = level; }
    uint8_t getRequestedLevel() const { return m_requestedLevel; }
    VNet_ConnStats& stats() { return m_stats; }
    RateLimit& sendRate() { return m_sendRate; }
    const RateLimit& peerRequestedRate() const { return m_peerRequestedRate; }
    void setSimulatedLag(uint32_t ms) { m_link.lag = ms; }
    void setSimulatedLoss(float probability) { m_link.loss = probability; }
    void* userData() const { return m_userData; }
    void setUserData(void* data) { m_userData = data; }
    // The node of the control's connection list that holds this connection,
    // and that of its level's list in the connection table.
    void* listItem = nullptr;
    void* levelItem = nullptr;
    // The key the connection table filed the peer under: a host name that
    // resolves changes the peer before the table is told.
    uint64_t addressKey = 0;

    // An acceptor whose peer has acknowledged nothing yet. The source of
    // its request may be forged: what goes back to it is held to
    // kAnswerFactor times what came from it, so that the library cannot be
    // made to flood a third party.
    bool isHalfOpen() const;
    static constexpr uint32_t kAnswerFactor = 3;
    // How long a half-open connection waits for its peer's acknowledgement
    // at most.
    static constexpr uint32_t kHalfOpenTimeoutMs = 5000;
    // The node of the control's list of half-open connections that holds
    // this one.
    void* halfOpenItem = nullptr;

    // The peer's disconnect ended the connection: its peer may send it
    // again, should our acknowledgement be lost (EndedConnections).
    bool endedByPeer() const { return m_tookDisconnect; }
    // The acknowledgement section as the connection writes it now.
    AckSection currentSection() const;
    const SimulatedLink& simulatedLink() const { return m_link; }
    // The late copies of ours concluded from answers so far (noteLateAnswer).
    uint32_t lateCopiesConcluded() const { return m_lateCopiesConcluded; }
    // How long after its sending at sentAt a copy of ours is still waited
    // for as one that may come late (noteLateAnswer); 0 for none.
    uint32_t lateCopiesWait(uint32_t sentAt, uint32_t now) const;
    static int32_t readKind(VNet_BitStream* stream);

    // The largest stream one packet to this peer can carry after its
    // framing, in bits.
    unsigned payloadLimitBits() const;
    unsigned packetBudget() const;

private:
    // vornet_connection.cpp
    void useSocket(VNet_Socket* socket);
    bool sendRequest(bool resend);
    bool parseRequestBody(VNet_BitStream& stream);
    // Takes the rates the peer asks for, bounded.
    void setPeerRates(uint32_t packetsPerSecond, uint32_t bytesPerPacket);
    void sendWrongVersion();
    void checkResolution(uint32_t now, bool* alive);
    bool checkTimeout(uint32_t now);
    bool checkStalledData(uint32_t now);
    bool incomingDataWaits(uint32_t now) const;
    void noteSilence();
    uint32_t silenceAllowance() const;
    bool stoodStillWhileHeard(const StallWatch& watch, uint32_t now) const;
    void endStalled(const char* direction, uint32_t stalledMs);
    void endMixedUp();
    void noteStaleCopy(int s, uint32_t now);
    void notePeerNumbersPassed(int s);
    void endTimedOut();
    void useSendOpportunity();
    void shareSendOpportunity();
    void takeSharedOpportunity();
    void rollStatistics(uint32_t now);
    // Sends the packets the lag simulation holds that are due, or all.
    void releaseDelayed(uint32_t now, bool all = false);
    bool isDuplicateRequest(const VNet_BitStream& stream);
    bool peerStartedAnew(uint32_t now);
    uint32_t restartSilence() const;
    bool answeringRequest() const;
    // An opener whose request has no answer yet.
    bool awaitingAnswer() const;
    void resetBySecondRequest();
    bool sendDisconnectPacket();
    bool endingState() const;
    bool queueDisconnect(VNet_BitStream* reason);
    bool disconnectQueued() const;
    // The disconnect that waited in the data queue goes next.
    void takeQueuedDisconnect();
    void handleAccept(VNet_BitStream* stream);
    void handleDeny(VNet_BitStream* stream);
    void handleWrongVersion();
    bool takesDisconnect() const;
    void handleDisconnect(VNet_BitStream* stream);
    void acknowledgeEnd();
    // Drops the packets that wait for a number.
    void dropUnnumbered();
    void notify(int32_t event, VNet_BitStream* stream = nullptr);
    void setState(ConnectionState state) { m_state = state; }
    bool hasSendOpportunity(uint32_t now);

    // vornet_connection_packets.cpp
    // A sequenced packet is numbered at once when the window allows, or
    // else (or when numberLater asks) as it leaves (flushOutgoing).
    VNet_Packet* newPacket(int32_t kind, int32_t mode, bool numberLater = false);
    void writeSequence(VNet_BitStream* stream);
    void writeAcks(VNet_BitStream* stream);
    bool readAckSection(VNet_BitStream* stream, AckSection* section) const;
    bool sectionCanBeNewest(const AckSection& section) const;
    bool takeAckSection(const AckSection& section, bool numbered, uint32_t receiveTime, uint32_t* sendTime);
    int ackSpan() const;
    uint32_t applyAcks(const AckSection& section, uint32_t receiveTime);
    void ackPacket(bool delivered, int n, uint32_t now);
    // vornet_connection_losses.cpp: ordered data reported missing
    bool takeMissingReport(int n, int newest);
    // Settles the ordered data of a packet settled as lost.
    void settleLostData(int n, uint8_t order, VNet_BitStream* stream);
    void settleOverdueLosses(uint32_t now);
    void noteReceived(int n, uint32_t now);
    void confirmLoss(int n);
    void dropDoubtfulLosses();
    void resolvePacket(bool delivered, int n, bool resendAllowed, uint32_t now);
    void settleKind(HistoryRecord* record, bool delivered, bool resendAllowed, uint32_t now);
    bool transmit(VNet_Packet* packet, HistoryRecord* record);
    // Whether a datagram of that size may go to the peer (isHalfOpen).
    bool withinAnswerBudget(unsigned bytes) const;
    bool simulateLoss();
    void flushOutgoing();
    void numberDeferred(VNet_Packet* packet);
    void checkResend(uint32_t now);
    bool overdue(int n, uint32_t now, uint32_t timeout);
    void resendOverdue(uint32_t now, uint32_t timeout, int count);
    void resendNumber(int n);
    // A copy of the opening request came while the answer is out.
    void answerCopy(uint32_t now);
    void queueAckOnly();
    void acknowledgeWhileBlocked();
    bool numberWaits() const;
    bool isNewNumber(int s) const;
    void skipTo(int s);
    bool takeLateData(int s, VNet_BitStream* stream, uint32_t digest);
    bool takeLate(int s, uint32_t digest);
    static uint32_t packetDigest(int32_t kind, const AckSection& section, const VNet_BitStream& stream);
    bool sameAsTaken(int s, uint32_t digest);
    // vornet_connection_trips.cpp: round trips and the longest one
    void measureRoundTrip(uint32_t receiveTime, uint32_t sendTime);
    void followAcknowledged(const AckSection& section, uint32_t receiveTime);
    uint32_t answeredSending(int n, uint32_t receiveTime) const;
    bool answeredLate(int n) const;
    void noteUnanswered(uint32_t receiveTime);
    void noteArrival(uint32_t now);
    void noteLateAnswer(uint32_t now, uint32_t firstSentAt, int64_t trip);
    void noteSentOnceAnswered(uint32_t sentAt);
    void noteTripAfterLateAnswer(uint32_t sentAt);
    uint32_t lateTripHeld(uint32_t now) const;
    void followTrip(uint32_t now, uint32_t trip, bool resent);
    void noteResentAnswered(int n, uint32_t now);
    uint32_t resentCopiesBound() const;
    void rollTripSpans(uint32_t now);
    void rollResentBounds(uint32_t now);
    bool answersOutlastTimeout() const;
    void peerTookRate();
    uint32_t longestTrip() const;
    uint32_t reuseWait() const;
    // Enough trips are measured for the longest to be taken for the path.
    bool tripsTrusted() const;
    // The longest trip measured lately, and half their spread beyond it.
    uint32_t longestTripBound() const;
    uint32_t doubtfulCopiesWait() const;
    uint32_t shortestTrip() const;
    bool isLateCopy(const AckSection& section, uint32_t now);
    template <class Test>
    bool reportsOutstanding(const AckSection& section, Test test) const;
    bool reportsSentSince(const AckSection& section, uint32_t since) const;
    // False when the packet's content was refused whole: it is reported
    // missing, so that the peer sends it again.
    bool dispatch(int32_t kind, VNet_Packet* packet);
    static void writeKind(VNet_BitStream* stream, int32_t kind);
    HistoryRecord* takeSpareRecord();
    void recycleRecord(HistoryRecord* record);
    bool windowFull() const;
    // The numbers given since the oldest the peer has not settled.
    int inFlight() const;
    uint32_t resendTimeout() const;
    // The time between two packets at a pace of that many a second.
    static uint32_t intervalMs(int16_t packetsPerSecond);
    bool spanFull() const;
    void releaseRecord(HistoryRecord* record);
    VNet_BitStream* copyForResend(VNet_BitStream& stream);
    void dropSavedCopy(HistoryRecord* record);
    void dropPacket(VNet_Packet* packet);
    void countSent(unsigned bytes, uint32_t now);
    void countLost();

    // vornet_connection_data.cpp
    bool sendQueuedData();
    bool sendDataItem(DataItem* item);
    void recycleDataItem(DataItem* item);
    bool orderFree(int order) const;
    void orderDelivered(uint8_t order, uint32_t now);
    // The data of a packet settled as lost, which last went out at the
    // given time, goes again under its order number.
    void requeueLostData(uint8_t order, VNet_BitStream* stream, uint32_t lostSentAt);
    // Whether the data was delivered or is held for its turn.
    bool receiveOrderedData(VNet_BitStream* stream);
    bool holdOrderedData(VNet_BitStream* stream, int8_t order);
    void refuseOrderedData(uint32_t now);
    void deliverHeldData();
    void sendRateRequest();
    void handleRateRequest(VNet_BitStream* stream);
    void handleLevelRequest(VNet_BitStream* stream);
    void handleLevelResult(VNet_BitStream* stream);
    void settleLevelRequest(const HistoryRecord* record, bool delivered);
    // Whether the lost result went again; a result overtaken is dropped.
    bool settleLevelResult(const HistoryRecord* record, bool delivered, VNet_BitStream* body);
    bool queueLevelRequest(uint8_t level, uint8_t serial);
    bool queueLevelResult(VNet_BitStream* body);
    bool sendLevelResult(uint8_t level, uint8_t result, VNet_BitStream* stream);
    void syncNextGroup();
    void levelReached();
    void dropForeignNodes(int8_t level);

    // vornet_connection_nodes.cpp: the node section
    // Kept small: every packet's walk sorts all of them.
    struct Candidate {
        VNet_Node_Private* node;
        NodeConnState* state;
        uint32_t priority;
        // Name the node in the registry without reading it: a callback of
        // the walk may have freed it. The registration's low bits suffice:
        // a walk does not last four billion registrations.
        uint32_t localId;
        uint32_t registration;
        // The state's roomTooSmall when collected.
        uint16_t roomTooSmall;
    };
    // The walk's order.
    static bool ranksBefore(const Candidate& a, const Candidate& b);
    void createControlNode();
    void destroyControlNode();
    // False when the packet carries no deletion and no entry.
    bool writeNodes(HistoryRecord* record, VNet_BitStream* stream);
    uint32_t wireId(const VNet_Node_Private* node) const;
    uint32_t collectNodes(uint32_t now, int32_t* updates, int32_t* deletions);
    // The room the candidate's waiting event needs when it leads a packet
    // with nothing else of its node: its item and its entry's framing; 0
    // when no event of it waits first.
    unsigned leadingEventBits(const Candidate& candidate) const;
    // Whether the collected node is still registered and holds the same
    // state for this connection: writing an entry may end the state (a
    // class the peer cannot name), and the callbacks it raises may end
    // others or free their nodes.
    bool stillLinked(const Candidate& candidate) const;
    // Whether the node's next event item goes behind the values just
    // packed from valuesBit on, or would not go without them either.
    bool eventFitsAfter(const VNet_Node_Private* node, const NodeConnState* state, const VNet_BitStream* stream,
                        unsigned valuesBit, const EntryRoom& room) const;
    void writeDeletions(int32_t count, VNet_BitStream* stream, unsigned width, unsigned limit, NodeRecords* records);
    // carriedBits receives the bits of values that waited for room and led
    // the entry: they do not count against the packet's budget.
    bool writeUpdate(const Candidate& candidate, VNet_BitStream* stream, unsigned width, const EntryRoom& room,
                     NodeRecords* records, unsigned* carriedBits);
    // Puts the first candidates of the walk in order; how many.
    int32_t orderLeaders(int32_t count);
    int32_t orderNext(int32_t from, int32_t count, int32_t size);
    // Puts more of the rest in order once the walk reaches them; the new
    // count.
    int32_t orderRest(int32_t from, int32_t count, unsigned left, int32_t* ordered);
    // Whether the candidate, not leading the packet, cannot go in what is
    // left of the budget: an event of it found no room in as much before.
    static bool roomTooSmallFor(const Candidate& candidate, unsigned position, unsigned budget);
    // Notes, after the candidate's turn, whether an event of it found no
    // room in what was left of the budget, and how much it found too small;
    // went: whether its entry stayed in the packet.
    static void noteRoom(const Candidate& candidate, unsigned position, unsigned budget, bool went);
    bool writeAnnouncement(VNet_Node_Private* node, NodeConnState* state, VNet_BitStream* stream, unsigned width);
    // False when the section was refused whole (unreadableData).
    bool readNodes(VNet_BitStream* stream, uint32_t receiveTime);
    // Replicator data and events of one entry; false ends the section.
    bool readUpdateBody(VNet_Node_Private* node, NodeConnState* state, VNet_BitStream* stream, uint32_t estimated);
    bool malformedEntry(const VNet_Node_Private* node);
    // Data for a node whose handle is gone that nothing can pass by: the
    // entries after it cannot be found. Unless part of the section has been
    // taken already, the packet is refused whole; else the connection ends.
    void unreadableData(const VNet_Node_Private* node, uint16_t index);
    bool readDeletion(VNet_BitStream* stream, unsigned width);
    VNet_Node_Private* readAnnouncement(VNet_BitStream* stream, unsigned width);
    VNet_Node_Private* findAnnounced(uint32_t kind, uint32_t classId, uint32_t tag, uint32_t networkId, bool owner,
                                     VNet_BitStream* stream);
    // A by-tag node that exists here, announced again with announce data:
    // the node once the data is passed by, null when it cannot be.
    VNet_Node_Private* passAnnounceData(VNet_Node_Private* node, const char* name, uint32_t tag,
                                        VNet_BitStream* stream);
    void disconnectFromReader();
    void settleNodeData(HistoryRecord* record, bool delivered);
    // Of the nodes named, those withdrawn for good whose announcement
    // never arrived: there is no deletion to confirm, so they let go of
    // this connection now.
    void releaseNeverKnown(const KeptArray<uint32_t>& localIds);
    // The nodes whose update a lost packet carried wait as they did before
    // it, where no later one was written.
    void restoreWaits(const NodeRecords& records);
    void recycleNodeRecords(NodeRecords* records);
    bool sendNodeData();
    bool nodesWaiting();
    uint32_t takeCollected(int32_t* updates, int32_t* deletions);
    bool sparesNumbers() const;
    void withdrawLast(VNet_Packet* packet);
    // The class exchange over the control node.
    void handleControlNodeEvents();
    void sendClassTable();
    void readClassEntry(VNet_BitStream* stream);
    void readClassAnswer(VNet_BitStream* stream);
    bool sendControlEvent(VNet_BitStream* stream);

    struct SendEntry {
        bool outstanding;
        // -1: none; 0 lost, 1 delivered: an outcome that arrived before the
        // outcome of an older number.
        int8_t buffered;
        // Settling a buffered loss must not resend a connection request
        // (the route to the peer failed).
        bool noResend;
    };

    // Rates
    uint16_t m_bytesPerSecond = 0;
    RateLimit m_sendRate;
    RateLimit m_peerRequestedRate;
    RateLimit m_ownRequestedRate;
    bool m_rateRequestSent = false;
    // Whether the node section has the next send opportunity while data
    // waits (shareSendOpportunity).
    bool m_nodesTurn = false;
    uint16_t m_sendCredit = 0;
    // Sequenced packets
    ARRAY<HistoryRecord*> m_history;
    // Kept history records: one for each deferred packet and a few more.
    SpareList<HistoryRecord> m_spareRecords{6};
    bool m_received[kSequenceCount];
    // For each number taken, what tells its packet from another under the
    // same number (packetDigest).
    uint32_t m_receivedDigests[kSequenceCount] = {};
    SendEntry m_sendWindow[kSequenceCount];
    // Application data
    LIST<DataItem*> m_dataQueue;
    SpareList<DataItem> m_spareItems{kWindow};
    // The records of the packets in flight, kept for the next ones.
    SpareList<NodeRecords> m_spareNodeRecords{kWindow};
    LIST<HeldItem*> m_holdList;
    int8_t m_nextOrderOut = 0;
    int8_t m_nextOrderIn = 0;
    // When ordered data last moved on in each direction: ours settled as
    // delivered, the peer's delivered here; or when none waited; and the
    // peer's silences since (checkStalledData).
    StallWatch m_outgoingStall;
    StallWatch m_incomingStall;
    // When the peer was last heard as the stall guard last looked.
    uint32_t m_stallHeardAt = 0;
    // Ordered data of the peer refused (delivered already, or beyond what
    // the peer can have in flight) since it last moved on, and when the
    // last was: more than a stray late copy means the two sides disagree
    // on the order numbers.
    uint8_t m_refusedOrdered = 0;
    uint32_t m_refusedOrderedAt = 0;
    // Copies of the peer's packets from a cycle of numbers before, and when
    // the last came (noteStaleCopy).
    uint8_t m_staleCopies = 0;
    uint32_t m_staleCopyAt = 0;
    // How far the peer's numbers have moved on since its first packet taken
    // here, up to a bound: a copy from a cycle before needs a cycle before
    // (noteStaleCopy).
    uint8_t m_peerNumbersPassed = 0;
    uint16_t m_ordersInFlight = 0;
    // For each order number, when a packet that carried it and was settled
    // as lost last went out; 0 when none has since the number was given.
    uint32_t m_lostCarrierSentAt[kSequenceCount] = {};
    uint32_t m_lastTickTime = 0;
    uint8_t m_classIdWidth = 0;
    VNet_Address m_peer;
    VNet_Control_Private* m_control;
    VNet_Socket* m_socket = nullptr;
    uint32_t m_id = 0;
    IdMap* m_classIdMap = nullptr;
    IdMap* m_nodeIdMap = nullptr;
    VNet_Node* m_controlNode = nullptr;
    // Scratch lists of the node section: update candidates, due deletions.
    ARRAY<Candidate> m_candidates;
    ARRAY<Candidate> m_deletions;
    // The lists as collected by nodesWaiting for the packet of the same
    // send opportunity; updates is -1 when none waits to be used.
    struct Collected {
        int32_t updates = -1;
        int32_t deletions = 0;
        uint32_t largest = 0;
    };
    Collected m_collected;
    // The control's node removals when the lists were collected.
    uint64_t m_removalsCollected = 0;
    uint64_t m_stateRemovalsCollected = 0;
    // While a node section is read: whether something has been taken from
    // it that reading it again would take twice (an announcement, an event,
    // a deletion on the acceptor), and whether it is refused whole.
    bool m_sectionTaken = false;
    bool m_sectionRefused = false;
    bool m_destroying = false;
    int8_t m_nextOut = 0;
    int8_t m_current = -1;
    int8_t m_lastReceived = -1;
    int8_t m_oldest = -1;
    // The number the peer's newest numbered packet named as the last it had
    // received from us; 15 (one before 0) while it has named none.
    int8_t m_peerAckLast = 15;
    uint32_t m_sendTimes[kSequenceCount] = {};
    uint32_t m_receiveTimes[kSequenceCount] = {};
    // When the packet under each number last went out, first sending or
    // resend; 0 before the number was first used.
    uint32_t m_lastSentAt[kSequenceCount] = {};
    // When the packet under each number first went out; resends keep it.
    uint32_t m_firstSentAt[kSequenceCount] = {};
    // When the last packet from the peer came, and when the first came
    // after a silence of the link (noteArrival): trips of packets sent
    // before then are not taken.
    uint32_t m_lastArrivalAt = 0;
    uint32_t m_linkBackAt = 0;
    // The longest way a copy of ours was seen to take by a late answer,
    // and when (noteLateAnswer).
    uint32_t m_lateTrip = 0;
    uint32_t m_lateTripAt = 0;
    // The sending of the first packet after the last late answer that gave
    // a trip; 0 while none has. Copies sent from then on are not held for
    // the late ones.
    uint32_t m_tripsCaughtUpFrom = 0;
    uint32_t m_lateCopiesConcluded = 0;
    // When an acknowledgement-only section last came that did not report
    // the packet under each number received while it waited for a report
    // (answeredLate).
    uint32_t m_unansweredAt[kSequenceCount] = {};
    // Time-out resends since a packet sent once was answered: each doubles
    // the resend time-out, up to a bound (resendTimeout).
    uint8_t m_resendBackoff = 0;
    // Packets answered only once sent again since a packet sent once was,
    // up to a window's worth (answersOutlastTimeout).
    uint8_t m_resentAnswered = 0;
    // Whether the packet under each number was reported missing or sent
    // again (doubtfulCopiesWait).
    bool m_doubtfulCopies[kSequenceCount] = {};
    // For each number the peer reported missing and we took for lost: how
    // much later than its last sending the newest packet the peer had taken
    // was first sent; -1 for none since the number was last given.
    int32_t m_lostAhead[kSequenceCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // How much later than ordered data reported missing the newest packet
    // the peer had taken must have gone out for the data to be lost at once
    // (takeMissingReport); 0 while no packet of ours has been seen
    // overtaken.
    uint32_t m_reorderWindow = 0;
    // The ordered data of a packet settled as lost that may only have been
    // overtaken, kept under its number until the peer reports it received
    // or its time runs out (vornet_connection_losses.cpp).
    struct DoubtfulLoss {
        // When the loss stands unless reported received first; 0 for none.
        uint32_t dueAt = 0;
        VNet_BitStream* stream = nullptr;
        uint8_t order = 0;
        uint32_t sentAt = 0;
    };
    DoubtfulLoss m_doubtfulLosses[kSequenceCount];
    // When the packet under each number was settled; 0 before the first.
    uint32_t m_settledAt[kSequenceCount] = {};
    // The longest round trip of this span of time and of the span before, in
    // milliseconds (longestTrip); the resend time-out until the first trip
    // is measured (see windowFull).
    uint32_t m_longestTripIn[2] = {kFirstTripGuessMs, kFirstTripGuessMs};
    uint32_t m_tripSpanStart = 0;
    // The shortest round trip of the same spans (reuseWait).
    uint32_t m_shortestTripIn[2] = {UINT32_MAX, UINT32_MAX};
    // The longest time from the first sending of a packet sent again to
    // its answer, in this span of time and the one before, and when this
    // span began (noteResentAnswered).
    uint32_t m_resentBoundIn[2] = {};
    uint32_t m_resentBoundSpanStart = 0;
    // False while the next trip replaces what is remembered.
    bool m_tripMeasured = false;
    // Whether a packet sent once gave a trip since then (answeredLate).
    bool m_tripOfSentOnce = false;
    // The sections that gave trips since then, up to the count that is
    // trusted (reuseWait); that count once a span of time has passed.
    uint8_t m_sectionsMeasured = 0;
    // A numbered packet of the peer has come since our last section.
    bool m_ackOwed = false;
    // Whether a section has named the peer's newest packet, and when the
    // first did (the hold reported on packet 8).
    bool m_newestUnanswered = false;
    uint32_t m_answeredAt = 0;
    // The packets per second the peer was last asked for, which its
    // packets to us are paced at.
    int16_t m_pacingAsked = RateLimit{}.packetsPerSecond;
    // Acknowledgement-only sections lately taken in, with when each last
    // came while it could be taken (see isLateCopy).
    struct SeenSection {
        AckSection section;
        uint32_t arrival = 0;
    };
    SeenSection m_seenAckOnly[4];
    // When an acknowledgement-only packet last went out while nothing could.
    uint32_t m_lastAckOnly = 0;
    uint16_t m_peerHoldTime = 0;
    SimulatedLink m_link;
    LIST<VNet_Packet*> m_delayed;
    LIST<VNet_Packet*> m_outgoing;
    VNet_ConnStats m_stats = {};
    ConnectionState m_state = StateNew;
    VNet_BitStream* m_pendingStream = nullptr;
    // The datagram that opened an accepted connection: an identical one is
    // the opener's resend, answered again while the answer is out, or a
    // copy the network held back; it resets the connection only when it
    // comes from the peer started anew (peerStartedAnew).
    VNet_BitStream* m_openingRequest = nullptr;
    // When the first copy of the opening request came after the peer's
    // last sign of life (peerStartedAnew).
    uint32_t m_requestDuringSilenceAt = 0;
    bool m_isOpener = false;
    bool m_tookDisconnect = false;
    // The connection's last packet goes: it waits for nothing. The loss
    // and lag simulations stand for the network and take it as any other.
    bool m_farewell = false;
    // Vornlevels
    int8_t m_level = 0;
    uint8_t m_requestedLevel = kNoLevel;
    uint8_t m_waitingLevel = kNoLevel;
    // Counts of the level requests and results this side has made: only
    // the latest of each is sent again when lost.
    uint8_t m_levelRequests = 0;
    uint8_t m_levelResults = 0;
    // The opener's latest request has reached the peer: a result that names
    // its level, or a failure, comes after the peer had it and answers it.
    bool m_latestRequestTaken = false;
    uint16_t m_syncing = 0;
    bool m_classSyncFailed = false;
    int32_t m_syncOrder = -1;
    void* m_userData = nullptr;
};

}  // namespace Vornet_Private
