#pragma once

#include <cstdint>
#include <memory>

#include "vornet/vornet_bitstream.h"
#include "vornet/vornet_control.h"
#include "vornet_array.h"
#include "vornet_assert.h"
#include "vornet_classdict.h"
#include "vornet_connection_table.h"
#include "vornet_ended_connections.h"
#include "vornet_list.h"
#include "vornet_memory.h"
#include "vornet_spare_stock.h"
#include "vornet_string.h"

class VNet_Node_Private;
class VNet_Packet;
class VNet_Socket;
class VNet_SocketUDP;

namespace Vornet_Private {

struct NodeRecords;
struct NodeEvent;
struct NodeEventRef;

// The callbacks' streams stay the library's: the application may read them
// but not duplicate them while it holds them.
class LentStream {
public:
    explicit LentStream(VNet_BitStream* stream) : m_stream(stream), m_wasSet(VNET_BS_NODUPLICATE(stream))
    {
        m_stream->setFlag(VNET_BS_NODUPLICATE_FLAG, true);
    }
    ~LentStream() { m_stream->setFlag(VNET_BS_NODUPLICATE_FLAG, m_wasSet); }
    LentStream(const LentStream&) = delete;
    LentStream& operator=(const LentStream&) = delete;

private:
    VNet_BitStream* m_stream;
    bool m_wasSet;
};

// A stream handed to the library must not be one it already owns.
inline bool checkNotLocked([[maybe_unused]] VNet_BitStream* stream, [[maybe_unused]] const char* message)
{
    return !stream || VNET_CHECK(!VNET_BS_LOCKED(stream), message);
}

// Marks a stream handed to the library as the library's.
inline void lockHandedStream(VNet_BitStream* stream)
{
    if (stream && checkingBuild) stream->setFlag(VNET_BS_LOCKED_FLAG, true);
}

#define VNET_LOCK_MESSAGE(name) \
    "!VNET_BS_LOCKED(" name ") && \"This bitstream object has been locked somewhere else. Make sure to not use any bitstream more than once!\""

}  // namespace Vornet_Private

// Everything a control holds: its sockets, its connections, its class
// dictionary and its groups.
class VNet_Control_Private : public Vornet_Private::HookAllocated {
public:
    // Connections the table holds before its indexes first grow.
    static constexpr int32_t kConnectionRoom = 8;
    // At most this many accepted connections wait for their peers' first
    // acknowledgement (acceptNewConnection).
    static constexpr int32_t kMostHalfOpen = 1024;

    explicit VNet_Control_Private(VNet_Control* owner);
    static VNet_Control_Private* of(VNet_Control* control) { return control->m_priv; }
    ~VNet_Control_Private();
    VNet_Control_Private(const VNet_Control_Private&) = delete;
    VNet_Control_Private& operator=(const VNet_Control_Private&) = delete;

    // Held by every library call that may raise callbacks. A callback may
    // shut its control down or destroy it: the calls still running below it
    // go on with the control whole, raise no further callback and leave
    // their loops; the outermost of them does the teardown as it returns.
    class CallScope {
    public:
        explicit CallScope(VNet_Control_Private* control) : m_control(control) { ++control->m_callDepth; }
        ~CallScope()
        {
            if (--m_control->m_callDepth == 0) m_control->finishEnding();
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        VNet_Control_Private* m_control;
    };
    // The application's object, while it may be called back: not once it
    // was destroyed or has shut the control down.
    VNet_Control* application() const { return m_ending == Ending::None ? owner : nullptr; }
    bool ending() const { return m_ending != Ending::None; }
    // The public object is going: frees this block now, or when the
    // running library call returns.
    void release();
    void shutdown();

    // ---- vornet_control.cpp
    bool initSockets(bool useUdp, uint16_t udpPort, uint16_t localPort, uint8_t controlIdSize);
    void setControlId(uint8_t id);
    void processInput(eVNet_BlockMode mode);
    void processOutput();
    void processPacket(VNet_Packet* packet);
    // Reports a connection event to the application through its callback.
    // A stream handed in stays the caller's.
    void notifyConnectionEvent(int32_t event, Vornet_Private::VNet_Connection* connection, VNet_BitStream* stream);
    // Sends a finished packet to its destination; always consumes it.
    bool routePacket(VNet_Packet* packet);
    VNet_Socket* socketForAddress(const VNet_Address& address) const;
    // Whether Vornet::Clear or the library object's end closed the sockets
    // while this control existed: it can send nothing any more.
    bool socketsClosed() const;
    // Refuses a call that needs the sockets once they are closed, saying
    // so in the log.
    bool refusedWithoutSockets(const char* call);
    void controlLog(int level, const char* function, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Destroys connections, gives the sockets back, drops the tables.
    void teardown();
    // Sends every pending Disconnect once, at once.
    void sendFarewells();
    // Takes over a packet the lag simulation holds for a connection that
    // goes away: on the wire it would still be on its way.
    void keepInFlight(VNet_Packet* packet);
    // Sends the packets kept so that are due, or all of them.
    void releaseInFlight(bool all);

    // ---- vornet_control_connections.cpp
    uint32_t registerConnection(Vornet_Private::VNet_Connection* connection);
    void unregisterConnection(Vornet_Private::VNet_Connection* connection);
    Vornet_Private::VNet_Connection* findConnection(const VNet_Address* address, uint32_t id) const;
    Vornet_Private::VNet_Connection* findConnectionById(uint32_t id) const;
    // The connection's peer changed since it was registered.
    void rehashConnection(Vornet_Private::VNet_Connection* connection);
    void setConnectionLevel(Vornet_Private::VNet_Connection* connection, int8_t level, bool skipLeaving,
                            bool skipJoining);
    void answerConnectionRequest(uint32_t id, bool accepted, VNet_BitStream* reply);
    // Enters an accepted connection among the half-open ones.
    void enterHalfOpen(Vornet_Private::VNet_Connection* connection);
    void leaveHalfOpen(Vornet_Private::VNet_Connection* connection);
    // The acceptor's first answer was acknowledged.
    void connectionEstablished(Vornet_Private::VNet_Connection* connection);
    void distributeUpstream();
    void destroyConnection(Vornet_Private::VNet_Connection* connection);

    // ---- vornet_control_discovery.cpp
    bool setDiscoverListener(eVNet_DiscoverOpt option, uint16_t port);
    bool discover(const VNet_Address& target, VNet_BitStream* request);
    // A packet the socket marked as discovery request or answer.
    void handleBroadcast(VNet_Packet* packet);
    // Enters or withdraws this control's id in the listening socket's table;
    // each control enters its id at most once.
    void answerDiscovery(bool answer);

    // ---- vornet_control_nodes.cpp: the node registry, and what the
    // connections ask of it.
    bool insertNode(VNet_Node_Private* node);
    // Frees a node whose handle let go of it.
    bool removeNode(VNet_Node_Private* node);
    // Deletes an unregistering node once no connection holds it.
    void releaseIfOrphan(VNet_Node_Private* node);
    void releaseNetworkId(VNet_Node_Private* node);
    // Gives a proxy the network id its authority announced.
    void enterNetworkId(VNet_Node_Private* node, uint32_t networkId);
    VNet_Node_Private* nodeByLocalId(uint32_t localId) const;
    VNet_Node_Private* nodeByNetworkId(uint32_t networkId) const;
    // The first registered node of that class and tag, and the registered
    // node of a unique class; neither is one on its way out.
    VNet_Node_Private* nodeByTag(uint32_t classId, uint32_t tag) const;
    VNet_Node_Private* uniqueNode(uint32_t classId) const;
    void applyNodeToLevel(VNet_Node_Private* node, uint8_t level);
    void removeNodeFromLevel(VNet_Node_Private* node, uint8_t level);
    void listNodeAtLevel(VNet_Node_Private* node, uint8_t level);
    void unlistNodeAtLevel(VNet_Node_Private* node, uint8_t level);
    // The per-frame step of every shared node and the sync requests it
    // raises; processNode is that of one node.
    void processNodes();
    void processNode(VNet_Node_Private* node);
    void processReplicators(unsigned elapsed);
    void teardownNodes();
    // The lowest sync order above `after` among the must-sync nodes of the
    // level that the connection syncs; false when there is none.
    bool nextSyncOrder(Vornet_Private::VNet_Connection* connection, uint8_t level, int32_t after,
                       int32_t* order) const;
    // Links the must-sync nodes of that order at the level to the
    // connection; the number of nodes that now sync.
    uint16_t linkSyncGroup(Vornet_Private::VNet_Connection* connection, uint8_t level, int32_t order);
    // The connection's control node, when it syncs at the level.
    const VNet_Node_Private* ownSyncNode(Vornet_Private::VNet_Connection* connection, uint8_t level) const;
    // Links the node for a sync; whether it now syncs with the connection.
    bool joinSyncGroup(VNet_Node_Private* node, Vornet_Private::VNet_Connection* connection);
    // Unlinks the nodes not applied to the level from the connection.
    void dropForeignNodes(Vornet_Private::VNet_Connection* connection, int8_t level);
    // Links the nodes applied to the connection's level that it lacks.
    void activateLevelNodes(Vornet_Private::VNet_Connection* connection);
    // Unlinks a dying connection from every node.
    void unlinkConnection(Vornet_Private::VNet_Connection* connection);
    // A sent node-data packet's record names these nodes until it settles;
    // delta +1 when it is sent, -1 when it settles.
    void holdNodeIds(const Vornet_Private::NodeRecords& records, int32_t delta);

    VNet_SocketUDP* udpSocket = nullptr;
    VNet_Socket* localSocket = nullptr;
    VNet_SocketUDP* discoverSocket = nullptr;
    // Whether this control's id is entered in discoverSocket's table. The
    // table counts entries per id for all controls that share the socket.
    bool discoverAnswering = false;
    Vornet_Private::ConnectionTable* connectionTable = nullptr;
    Vornet_Private::ConnectionList connectionList;
    // The accepted connections whose peers have acknowledged nothing yet,
    // oldest first.
    Vornet_Private::ConnectionList halfOpen;
    uint32_t lastConnectionId = 0;
    Vornet_Private::VNet_ClassDict* classDict = nullptr;
    uint32_t controlClassId = 0;
    VNet_Control* owner;
    Vornet_Private::STRING debugName;
    int32_t upstreamTotal = 3000;
    int32_t upstreamPerConnection = 3000;
    bool redistributePending = false;
    uint32_t lastRedistribution = 0;
    VNet_ConnGroupManager groupManager;
    float simulatedLoss = 0.0f;
    uint32_t simulatedLag = 0;
    // Whether each datagram the lag simulation holds goes once its own
    // delay is over, rather than behind those held before it: when the lag
    // falls, the datagrams sent after overtake those sent before, as on a
    // link whose delay varies from one datagram to the next. For tests; the
    // interface offers one lag for every datagram.
    bool simulatedOvertaking = false;
    uint8_t controlId = 0;
    // Node registry: local ids from 1, authority network ids equal to
    // them, registration order, and per level the must-sync authorities in
    // sync order.
    Vornet_Private::IdHandler<VNet_Node_Private*> nodesById;
    Vornet_Private::IdHandler<VNet_Node_Private*> nodesByNetworkId;
    Vornet_Private::LIST<VNet_Node_Private*> nodeList;
    // The registered nodes that more than one connection may see: all but
    // the connections' control nodes, each of which its own connection
    // alone sees. What is done for one connection walks these and its own
    // control node, so that it costs the same however many connections
    // there are.
    Vornet_Private::LIST<VNet_Node_Private*> sharedNodes;
    // Nodes registered so far, which numbers their registrations.
    uint64_t registrations = 0;
    // Nodes taken out of the registry so far: a walk that raises callbacks
    // learns from it whether a node it collected may be gone.
    uint64_t removals = 0;
    // Node states ended so far (a node's link to a connection): with the
    // removals, a walk learns whether the states it collected still stand.
    uint64_t stateRemovals = 0;
    // Per local id, the unsettled packet records that name it. A removed
    // node's id stays reserved while any does: settling must not reach a
    // node registered later under the same id.
    Vornet_Private::ARRAY<uint32_t> nodeIdHolds;
    // Per level the must-sync authorities in sync order, control nodes
    // aside: each is its own connection's first sync group at every level
    // (nextSyncOrder), and listing it would have every connection's level
    // change pass the control nodes of all the others.
    Vornet_Private::LIST<VNet_Node_Private*>* syncLists[128] = {};
    uint32_t lastInsertedNodeId = 0;
    // Outgoing queue entries that the nodes gave back, kept for the next
    // ones: a steady stream of updates allocates none, and no node or
    // connection state holds spares of its own. Nothing is kept once no
    // connection is left to take it.
    Vornet_Private::SpareStock<Vornet_Private::NodeEventRef> entrySpares;
    // Where the nodes make fresh data as it is written, one item at a time:
    // it is copied into the packet at once (made on first use).
    std::unique_ptr<VNet_BitStream> freshStream;
    // When the period of the spares' use began (SpareStock).
    uint32_t sparesPeriodStart = 0;
    bool keepsSpares() const { return connectionList.count() > 0; }
    // Gives back, as each period ends, the spares beyond what the traffic of
    // the last periods needed, and all of them once no connection is left.
    void trimSpares(uint32_t now);
    // Set only while onDynamicNodeRequest runs: nodes registered
    // dynamically then are the peer's proxies.
    bool dynamicNodesRequested = false;
    // Returned for unknown connection ids, cleared on every such call.
    VNet_ConnStats noStats = {};
    // Packets of connections gone that the lag simulation still holds, in
    // the order they were sent.
    Vornet_Private::LIST<VNet_Packet*> inFlight;
    Vornet_Private::EndedConnections endedConnections;

private:
    enum class Ending : uint8_t { None, ShutdownDue, ShutDown, Destroyed };
    int32_t m_callDepth = 0;
    Ending m_ending = Ending::None;
    // The log was told once that the sockets were closed under this control.
    bool m_toldOfClosedSockets = false;

    void finishEnding();
    // Whether the control still reads the socket that a drain started on.
    bool holdsSocket(const VNet_Socket* socket) const;
    void releaseSocket(VNet_Socket*& socket);
    bool socketInUse(const VNet_Socket* socket) const;
    bool takeSocket(VNet_Socket*& slot, eVNet_AddressType type, uint16_t port, uint8_t controlIdSize,
                    const char* failure, const char* widthConflict);
    void drainSocket(VNet_Socket* socket, bool waitFirst);
    // Gives back the packets of a batch that is read no further.
    void dropUnread(VNet_Socket* socket, VNet_Packet* const* packets, int32_t count);
    void acceptNewConnection(VNet_Packet* packet);
    void logIncomingRequest(const VNet_Address& peer);
    // vornet_control_discovery.cpp
    bool listenForDiscovery(uint16_t port);
    void answerRequest(VNet_Packet* request);
    void takeAnswer(VNet_Packet* answer);
};
