// A crowd of moving objects on a server and their proxies on several
// clients, over in-process sockets with the library's lag simulation and
// the library clock stepped frame by frame. Every object moves along x at
// a constant speed, so the x an update carries tells when its state was
// taken, and on a sine along y, so its velocity changes every frame; it
// gives its state every frame, as a game would. The crowd keeps the age
// of the updates its proxies receive and the length of the server's queue
// of items waiting for each object and client. On a thin link the clients
// ask for small packets, each object may carry a number set every frame
// beside its motion, and a further object that stays still may send an
// event at a steady pace, a second one larger events; the link may lose
// datagrams. The crowd then keeps how far the numbers trail, how stale the
// state is that each proxy holds, and how long each event took and whether
// it came once and in turn. Many further still objects may each send small
// events at a pace of their own, as a game's doors and pickups do; of them
// the crowd counts only what its clients took. Shared by the tests and the
// node benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "AcceptingEndpoint.h"
#include "OrderedEventLog.h"
#include "vornet/src/vornet_node_private.h"
#include "vornet/vornet.h"
#include "vornet/vornet_control.h"
#include "vornet/vornet_node.h"
#include "vornet/vornet_replicator_movement.h"
#include "vornet/vornet_replicator_numeric.h"

namespace moving_crowd {

constexpr uint32_t kFrameMs = 16;
// Units per millisecond along x.
constexpr float kSpeed = 0.1f;
constexpr float kSwing = 200.0f;
constexpr float kSwingMs = 500.0f;
constexpr unsigned char kBits = 16;
// The proxy's error the authority lets pass without an update.
constexpr float kThreshold = 25.0f;
// The payload of the second still object's events: about a thin link's
// whole packet, so that one goes in a packet of its own.
constexpr size_t kLargeEventBytes = 54;

// Traffic that pauses and goes on again, over and over: the crowd turns
// from one spell to the other every everyMs, beginning in a pause. In a
// pause the movers may stand still where they are, and the link may lose
// datagrams at a chance of its own, each way, which pauses what is settled.
struct Pauses {
    uint32_t everyMs = 0;
    bool still = false;
    float loss = 0;
};

// What the server's link to its clients is like.
struct Link {
    uint32_t lagMs = 100;
    // What each client asks for; 0 keeps the connection's default.
    unsigned short bytesPerPacket = 0;
    // Each object carries a 32-bit number beside its motion, set every
    // frame to the time it is set.
    bool numbers = false;
    // A further object, standing still, sends each client a reliable
    // ordered event this often; 0 for none.
    uint32_t eventEveryMs = 0;
    // Another still object sends each client a reliable ordered event of
    // kLargeEventBytes this often; 0 for none.
    uint32_t largeEventEveryMs = 0;
    // The chance that a datagram is lost, each way.
    float loss = 0;
    // Of the objects' movement, 2 or 3.
    unsigned dimensions = 2;
    // This often a tenth of the objects is deleted and as many new ones
    // made, while they move; 0 for never.
    uint32_t churnEveryMs = 0;
    // This many further still objects each send every client a small
    // reliable ordered event every eventNodeEveryMs, their first sends
    // spread over that time.
    uint32_t eventNodes = 0;
    uint32_t eventNodeEveryMs = 500;
    // The server sends each client a small ordered message this often, as
    // a game sends its scores or chat beside the objects; 0 for none.
    uint32_t messageEveryMs = 0;
    // Once started, the traffic pauses this way (trafficFrame); never
    // when everyMs is 0.
    Pauses pauses = {};
};

// A crowd of a table of cases: how many objects and clients, on what link.
struct Shape {
    const char* name;
    int objects;
    int clients;
    // 0 keeps the connection's default.
    unsigned short bytesPerPacket;
    float loss = 0;
    uint32_t lagMs = 100;
    Pauses pauses = {};

    Link link() const
    {
        Link made;
        made.lagMs = lagMs;
        made.bytesPerPacket = bytesPerPacket;
        made.loss = loss;
        made.pauses = pauses;
        return made;
    }
};

inline void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.name;
}

// What the proxies of one client saw; the age is in milliseconds.
struct Arrivals {
    uint32_t updates = 0;
    float oldest = 0;
    double totalAge = 0;
    // The longest time between two updates of any of the client's proxies.
    uint32_t longestGap = 0;
    uint32_t lastAt = 0;
    // Updates that carried an older state than one their proxy had
    // received before.
    uint32_t wentBack = 0;
};

// The server's share of the frames measured: the processor time of its
// work, and that of each frame's output step, in microseconds of the clock
// given; with a count of the allocations made so far (the library's
// allocation hooks counting them), also the allocations its work made.
struct ServerLoad {
    uint64_t (*clock)() = nullptr;
    uint64_t cpuMicros = 0;
    std::vector<uint32_t> outputMicros;
    uint64_t (*allocationsSoFar)() = nullptr;
    uint64_t allocations = 0;
};

// An object's movement replicator, on either side. It moves in the plane;
// an object of three dimensions keeps its third at 0, which still takes
// its bits in every update, as in a game whose objects move on the ground.
struct Mover : VNet_MoveUpdateListener<float> {
    // motionStart: the clock time x counts from; arrivals: where a proxy
    // counts what it receives.
    Mover(const uint32_t* motionStart, Arrivals* arrivals, bool numbers = false, unsigned dimensions = 2)
        : motionStart(motionStart), arrivals(arrivals)
    {
        node.beginReplicationSetup(numbers ? 2 : 1);
        if (dimensions == 3)
            movement3d = addMovement<3>();
        else
            movement = addMovement<2>();
        if (numbers)
            node.addReplicator(new VNet_Replicate_Numeric<int*, 1>(&number, 32, 0x01, VNET_RULE_AUTHORITY_TO_PROXY,
                                                                  0, -1, -1),
                               true);
        node.endReplicationSetup();
    }

    // The object's state in the plane, without acceleration.
    void setState(const float* position, const float* velocity)
    {
        float at[3] = {position[0], position[1], 0};
        float speed[3] = {velocity[0], velocity[1], 0};
        float acceleration[3] = {0, 0, 0};
        if (movement)
            movement->updateState(at, speed, acceleration, false);
        else
            movement3d->updateState(at, speed, acceleration, false);
    }
    // Where a proxy shows its object in the plane.
    void shownAt(float* at) const
    {
        float shown[3] = {0, 0, 0};
        if (movement)
            movement->getExtrapolatedPosition(0, shown);
        else
            movement3d->getExtrapolatedPosition(0, shown);
        at[0] = shown[0];
        at[1] = shown[1];
    }

    void onInputReceived(VNet_BitStream*, bool, unsigned int, unsigned int) override {}
    void onLocalInput(VNet_BitStream*) override {}
    void onCorrection(float*, float*, float*, bool, unsigned int) override {}
    void onUpdateReceived(VNet_BitStream*, float* position, float*, float*, unsigned int) override
    {
        if (!arrivals) return;
        // Finer than a frame, coarser than what the wire rounds positions
        // to.
        constexpr float kSameStateMs = 1.0f;
        if (position[0] / kSpeed < heldStateAt - kSameStateMs) ++arrivals->wentBack;
        heldStateAt = std::max(heldStateAt, position[0] / kSpeed);
        const float age = float(Vornet::getTime() - *motionStart) - position[0] / kSpeed;
        if (arrivals->updates) arrivals->longestGap = std::max(arrivals->longestGap, Vornet::getTime() - arrivals->lastAt);
        arrivals->lastAt = Vornet::getTime();
        ++arrivals->updates;
        ++received;
        arrivals->totalAge += age;
        arrivals->oldest = std::max(arrivals->oldest, age);
    }

    const uint32_t* motionStart;
    Arrivals* arrivals;
    // Updates received since the arrivals were last restarted.
    uint32_t received = 0;
    // When, in milliseconds since the motion started, the newest state a
    // proxy received was taken; a proxy that received none holds nothing
    // newer than the start.
    float heldStateAt = 0;
    const uint32_t madeAt = Vornet::getTime();
    int number = 0;
    VNet_Node node;
    // One of the two, owned by the node.
    VNet_Replicate_Movement<float, 2>* movement = nullptr;
    VNet_Replicate_Movement<float, 3>* movement3d = nullptr;

private:
    template <unsigned N>
    VNet_Replicate_Movement<float, N>* addMovement()
    {
        auto* made = new VNet_Replicate_Movement<float, N>(kBits, 0x01, VNET_RULE_AUTHORITY_TO_PROXY, 0, -1, -1);
        made->setUpdateListener(this);
        static_cast<VNet_RSetupMovement<float>*>(made->getSetup())->setConstantErrorThreshold(kThreshold);
        node.addReplicator(made, true);
        return made;
    }
};

class Endpoint : public AcceptingEndpoint<Mover> {
public:
    Endpoint(const uint32_t* motionStart, bool numbers, unsigned dimensions = 2)
        : motionStart(motionStart), numbers(numbers), dimensions(dimensions)
    {
    }

    const uint32_t* motionStart;
    const bool numbers;
    const unsigned dimensions;
    const unsigned classId = VNet_registerClass("CrowdMover", 0);
    Arrivals arrivals;
    uint64_t messages = 0;

    void onApplicationData(unsigned int, VNet_BitStream*) override { ++messages; }

protected:
    std::unique_ptr<Mover> makeProxy() override
    {
        return std::make_unique<Mover>(motionStart, &arrivals, numbers, dimensions);
    }
};

// The crowd; the library must be initialised before it is made, and its
// clock is moved by advance.
class Crowd {
public:
    Crowd(int objects, int clients, uint32_t lagMs, std::function<void(uint32_t)> advance)
        : Crowd(objects, clients, Link{lagMs}, std::move(advance))
    {
    }
    Crowd(int objects, int clients, const Link& link, std::function<void(uint32_t)> advance)
        : m_objectCount(objects),
          m_link(link),
          m_advance(std::move(advance)),
          m_server(&m_motionStart, link.numbers, link.dimensions)
    {
        for (int i = 0; i < clients; ++i)
            m_clients.push_back(std::make_unique<Endpoint>(&m_motionStart, link.numbers, link.dimensions));
    }
    ~Crowd()
    {
        for (auto& client : m_clients) client->proxies.clear();
        for (EventSender& sender : m_senders) sender.still.reset();
        m_eventNodes.clear();
        m_objects.clear();
    }

    enum class EventSize { Small, Large };

    // From now on the server's own calls are marked: mark(true) before each
    // and mark(false) after it, as a count of the server's memory needs.
    // Set before start, so that what the server makes as it starts counts.
    void markServerCalls(void (*mark)(bool inside)) { m_markServer = mark; }

    // Opens the sockets and makes the objects, no client connected yet;
    // whether the sockets opened. start does it when it was not done.
    bool open()
    {
        bool opened = false;
        serverCall([&] {
            opened = m_server.VNet_initSockets(false, 0, 1, 0);
            m_motionStart = Vornet::getTime();
            for (int i = 0; opened && i < m_objectCount; ++i) {
                m_objects.push_back(makeMover());
                m_objects.back()->node.registerNodeDynamic(m_server.classId, &m_server);
                give(i, true);
            }
            addSender(EventSize::Small, m_link.eventEveryMs, 4);
            addSender(EventSize::Large, m_link.largeEventEveryMs, kLargeEventBytes);
            addEventNodes();
        });
        if (!opened) return false;
        for (size_t i = 0; i < m_clients.size(); ++i) {
            if (!m_clients[i]->VNet_initSockets(false, 0, static_cast<unsigned short>(2 + i), 0)) return false;
        }
        m_opened = true;
        return true;
    }

    // Connects every client and waits until each has a proxy of every
    // object; whether they all did.
    bool start()
    {
        if (!m_opened && !open()) return false;
        if (!connectClients()) return false;
        m_server.VNet_simulateLag(0, m_link.lagMs);
        for (auto& client : m_clients) client->VNet_simulateLag(0, m_link.lagMs);
        setLoss(m_link.loss);
        for (EventSender& sender : m_senders) sender.nextAt = now();
        for (size_t i = 0; i < m_eventNodes.size(); ++i)
            m_eventNodes[i].nextAt = now() + uint32_t(i * m_link.eventNodeEveryMs / m_eventNodes.size());
        m_nextChurnAt = now() + m_link.churnEveryMs;
        m_nextMessageAt = now();
        m_started = true;
        m_startedAt = now();
        restartArrivals();
        return true;
    }

    // Every client ends its connection and drops its proxies; whether the
    // server and every client saw the connections end, stepping on with the
    // objects still moving.
    bool clientsLeave()
    {
        std::vector<unsigned> leaving;
        for (auto& client : m_clients) {
            leaving.push_back(client->connected);
            if (client->connected) client->VNet_Disconnect(client->connected, nullptr);
        }
        const auto gone = [&] {
            for (size_t c = 0; c < m_clients.size(); ++c) {
                if (m_clients[c]->VNet_getPeer(leaving[c])) return false;
            }
            return allLeft();
        };
        for (int i = 0; i < 5000 && !gone(); ++i) frame(true);
        for (auto& client : m_clients) {
            client->connected = 0;
            client->proxies.clear();
            client->levelReached = false;
        }
        return gone();
    }
    // Every client connects again, on the link's lag and loss, and waits
    // until it has a proxy of every object; whether they all did.
    bool clientsRejoin()
    {
        if (!connectClients()) return false;
        restartArrivals();
        return true;
    }

    // One frame: every object gives its state (moving, or stopped where it
    // is), every control steps, the clock moves on.
    void frame(bool moving)
    {
        if (moving) m_stoppedAt = now();
        uint64_t serverTime = serverWork([&] { serverGives(moving); });
        for (auto& client : m_clients) {
            client->VNet_processInput(eVNet_NoBlock);
            client->VNet_processOutput();
        }
        serverTime += serverWork([&] { serverInput(); });
        const uint64_t outputTime = serverWork([&] { serverOutput(); });
        for (auto& client : m_clients) client->VNet_processReplicators(kFrameMs);
        serverTime += outputTime + serverWork([&] { serverReplicators(); });
        if (m_load) {
            m_load->cpuMicros += serverTime;
            m_load->outputMicros.push_back(uint32_t(outputTime));
        }
        takeEvents();
        noteQueues();
        noteNumbers();
        noteTraffic();
        m_advance(kFrameMs);
    }

    // From now on the server's own work of each frame (its objects giving
    // their state and its steps) is measured into the load, on its clock.
    void measureServer(ServerLoad* load) { m_load = load; }

    // Milliseconds since the motion started.
    uint32_t now() const { return Vornet::getTime() - m_motionStart; }

    // Forgets the ages seen so far.
    void restartArrivals()
    {
        m_restartedAt = Vornet::getTime();
        for (auto& client : m_clients) {
            client->arrivals = Arrivals{};
            for (auto& proxy : client->proxies) proxy.second->received = 0;
        }
        m_numbersBehind = 0;
        m_eventNodeEventsTaken = 0;
    }
    // The fewest and the most updates a proxy of one moving object made
    // before the last restart received since then.
    uint32_t fewestUpdates() const
    {
        uint32_t fewest = UINT32_MAX;
        forEachMovingProxy([&](const Mover& proxy) { fewest = std::min(fewest, proxy.received); });
        return fewest;
    }
    uint32_t mostUpdates() const
    {
        uint32_t most = 0;
        forEachMovingProxy([&](const Mover& proxy) { most = std::max(most, proxy.received); });
        return most;
    }
    // The updates the proxies of the moving objects received since the
    // last restart, all together.
    uint32_t moverUpdates() const
    {
        uint32_t all = 0;
        forEachMovingProxy([&](const Mover& proxy) { all += proxy.received; });
        return all;
    }
    // The events of the event nodes the clients took since the last
    // restart, all together.
    uint64_t eventNodeEventsTaken() const { return m_eventNodeEventsTaken; }
    // The server's messages the clients took so far, all together.
    uint64_t messagesTaken() const
    {
        uint64_t all = 0;
        for (const auto& client : m_clients) all += client->messages;
        return all;
    }
    // How far the numbers of the proxies trailed the numbers set on the
    // server since the last restart, at most (milliseconds).
    uint32_t numbersBehind() const { return m_numbersBehind; }

    // One frame of the link's traffic: moving, unless the link's pauses
    // hold the movers still now, at the loss of the spell it is in.
    void trafficFrame()
    {
        const Pauses& pauses = m_link.pauses;
        const bool paused = m_started && pauses.everyMs && (now() - m_startedAt) / pauses.everyMs % 2 == 0;
        setLoss(paused ? pauses.loss : m_link.loss);
        frame(!paused || !pauses.still);
    }

    // From now on the still objects send no more events; the others go on
    // moving.
    void stopEvents() { m_eventsStopped = true; }
    // What each client took of the events of one size, in the clients'
    // order; none when no still object sends them.
    const std::vector<OrderedEventLog>& eventLogs(EventSize size) const { return sender(size).logs; }
    // The longest wait of the events of one size sent in [from, to)
    // milliseconds since the motion started; an event not yet taken counts
    // as waiting until now.
    uint32_t longestEventWait(uint32_t from, uint32_t to, EventSize size = EventSize::Small) const
    {
        uint32_t longest = 0;
        for (const OrderedEventLog& log : eventLogs(size))
            longest = std::max(longest, log.longestWait(from, to, now()));
        return longest;
    }
    // Events of either size sent and not yet taken, for all clients
    // together.
    size_t eventsMissing() const
    {
        size_t missing = 0;
        for (const EventSender& sender : m_senders) {
            for (const OrderedEventLog& log : sender.logs) missing += log.missing();
        }
        return missing;
    }

    // How stale the state is that the proxies of the moving objects hold
    // now: how long ago it was taken, at most and on average
    // (milliseconds).
    struct Staleness {
        float stalest = 0;
        double mean = 0;
    };
    Staleness staleness() const
    {
        Staleness staleness;
        double total = 0;
        size_t proxies = 0;
        forEachMovingProxy([&](const Mover& proxy) {
            const float age = float(now()) - proxy.heldStateAt;
            staleness.stalest = std::max(staleness.stalest, age);
            total += double(age);
            ++proxies;
        });
        staleness.mean = proxies ? total / double(proxies) : 0;
        return staleness;
    }
    // The oldest update any proxy received since the last restart, and the
    // number of updates.
    Arrivals arrivals() const
    {
        Arrivals all;
        for (const auto& client : m_clients) {
            all.updates += client->arrivals.updates;
            all.totalAge += client->arrivals.totalAge;
            all.oldest = std::max(all.oldest, client->arrivals.oldest);
            all.longestGap = std::max(all.longestGap, client->arrivals.longestGap);
            all.wentBack += client->arrivals.wentBack;
        }
        return all;
    }

    // The proxies farther than the threshold from where their object is.
    int unsettled() const
    {
        int count = 0;
        for (int i = 0; i < m_objectCount; ++i) {
            const float* at = where(i, m_stoppedAt);
            for (const auto& client : m_clients) {
                auto it = client->proxies.find(m_objects[size_t(i)]->node.getNetworkID());
                if (it == client->proxies.end()) {
                    ++count;
                    continue;
                }
                float shown[2];
                it->second->shownAt(shown);
                if (std::hypot(shown[0] - at[0], shown[1] - at[1]) > kThreshold) ++count;
            }
        }
        return count;
    }

    // The most items that ever waited for one object and client, and the
    // most waiting at once for all of them together.
    size_t longestQueue() const { return m_longestQueue; }
    size_t mostQueued() const { return m_mostQueued; }

    // The round trip the server measures to its first client, smoothed
    // (milliseconds).
    uint32_t roundTripMs()
    {
        return m_server.established.empty() ? 0 : m_server.VNet_getConnectionStats(m_server.established[0]).averagePing;
    }

    // What the server sent to its clients in the whole seconds counted so
    // far (the connections count by the second).
    uint64_t bytesSent() const { return m_bytes; }
    uint64_t packetsSent() const { return m_packets; }

private:
    // A still object that sends every client a reliable ordered event at a
    // steady pace, each carrying the time it was sent, and what each client
    // took of them.
    struct EventSender {
        uint32_t everyMs = 0;
        size_t payloadBytes = 0;
        std::unique_ptr<Mover> still;
        uint32_t nextAt = 0;
        // By client, in the clients' order.
        std::vector<OrderedEventLog> logs;
    };

    // One of the many still objects that send small events at a pace of
    // their own.
    struct EventNode {
        std::unique_ptr<Mover> still;
        uint32_t nextAt = 0;
    };

    const EventSender& sender(EventSize size) const { return m_senders[size_t(size)]; }

    // Every endpoint loses datagrams at that chance from now on.
    void setLoss(float loss)
    {
        if (loss == m_loss) return;
        m_loss = loss;
        m_server.VNet_simulateLoss(0, loss);
        for (auto& client : m_clients) client->VNet_simulateLoss(0, loss);
    }

    void addEventNodes()
    {
        const float zero[2] = {0, 0};
        for (uint32_t i = 0; i < m_link.eventNodes; ++i) {
            EventNode added;
            added.still = makeMover();
            added.still->node.registerNodeDynamic(m_server.classId, &m_server);
            added.still->setState(zero, zero);
            m_eventNodes.push_back(std::move(added));
        }
    }

    void addSender(EventSize size, uint32_t everyMs, size_t payloadBytes)
    {
        if (!everyMs) return;
        EventSender& sender = m_senders[size_t(size)];
        sender.everyMs = everyMs;
        sender.payloadBytes = payloadBytes;
        sender.logs.resize(m_clients.size());
        sender.still = makeMover();
        sender.still->node.registerNodeDynamic(m_server.classId, &m_server);
        const float zero[2] = {0, 0};
        sender.still->setState(zero, zero);
    }

    std::unique_ptr<Mover> makeMover() const
    {
        return std::make_unique<Mover>(&m_motionStart, nullptr, m_link.numbers, m_link.dimensions);
    }

    // Connects every client that has no connection and waits until each
    // has a proxy of every object; whether they all did.
    bool connectClients()
    {
        VNet_Address address;
        address.setType(eVNet_AddressLocal);
        address.setPort(1);
        for (auto& client : m_clients) {
            if (!client->connected) client->VNet_Connect(address, nullptr);
        }
        std::vector<bool> asked(m_clients.size(), false);
        for (int i = 0; i < 5000 && !allProxiesMade(); ++i) {
            for (size_t c = 0; c < m_clients.size(); ++c) {
                Endpoint& client = *m_clients[c];
                if (client.connected && m_link.bytesPerPacket && !asked[c]) {
                    client.VNet_requestDownstreamLimit(client.connected, 15, m_link.bytesPerPacket);
                    asked[c] = true;
                }
                if (client.connected && !client.levelReached && i % 50 == 0)
                    client.VNet_requestVornMode(client.connected, 1);
            }
            frame(true);
        }
        return allProxiesMade();
    }

    // Whether the server saw every connection it took end.
    bool allLeft() const { return m_server.closed == m_server.established.size(); }

    bool allProxiesMade() const
    {
        size_t expected = size_t(m_objectCount);
        for (const EventSender& sender : m_senders) expected += sender.still ? 1 : 0;
        expected += m_eventNodes.size();
        for (const auto& client : m_clients) {
            if (client->proxies.size() != expected) return false;
        }
        return true;
    }

    template <typename Visit>
    void forEachMovingProxy(Visit visit) const
    {
        for (const auto& client : m_clients) {
            for (const auto& object : m_objects) {
                if (int32_t(object->madeAt - m_restartedAt) > 0) continue;
                auto it = client->proxies.find(object->node.getNetworkID());
                if (it != client->proxies.end()) visit(*it->second);
            }
        }
    }

    void churn(bool moving)
    {
        if (!m_link.churnEveryMs || !m_started || !moving || now() < m_nextChurnAt) return;
        m_nextChurnAt += m_link.churnEveryMs;
        for (int n = 0; n < std::max(1, m_objectCount / 10); ++n) {
            m_churned = (m_churned + 7) % m_objectCount;
            auto& object = m_objects[size_t(m_churned)];
            object = makeMover();
            object->node.registerNodeDynamic(m_server.classId, &m_server);
        }
    }

    void sendEvents(bool moving)
    {
        if (!m_started || !moving || m_eventsStopped) return;
        for (EventSender& sender : m_senders) {
            if (sender.still && now() >= sender.nextAt) send(sender);
        }
        for (EventNode& node : m_eventNodes) {
            if (now() < node.nextAt) continue;
            node.nextAt += m_link.eventNodeEveryMs;
            auto* stream = new VNet_BitStream(4);
            stream->addInt(now(), 32);
            node.still->node.sendEvent(eVNet_ReliableOrdered, 0x01, stream);
        }
    }

    void sendMessages()
    {
        if (!m_link.messageEveryMs || !m_started || now() < m_nextMessageAt) return;
        m_nextMessageAt += m_link.messageEveryMs;
        for (const unsigned id : m_server.established) {
            auto* stream = new VNet_BitStream(4);
            stream->addInt(now(), 32);
            m_server.VNet_sendData(id, stream, eVNet_ReliableOrdered);
        }
    }

    // The event carries the time it was sent, in milliseconds since the
    // motion started, and filler up to the sender's size.
    void send(EventSender& sender)
    {
        sender.nextAt += sender.everyMs;
        auto* stream = new VNet_BitStream(static_cast<unsigned short>(sender.payloadBytes));
        stream->addInt(now(), 32);
        for (size_t byte = 4; byte < sender.payloadBytes; ++byte) stream->addInt(unsigned(byte), 8);
        sender.still->node.sendEvent(eVNet_ReliableOrdered, 0x01, stream);
        for (OrderedEventLog& log : sender.logs) log.sent(now());
    }

    void takeEvents()
    {
        for (EventSender& sender : m_senders) {
            if (!sender.still) continue;
            for (size_t c = 0; c < m_clients.size(); ++c) {
                auto it = m_clients[c]->proxies.find(sender.still->node.getNetworkID());
                if (it != m_clients[c]->proxies.end()) take(it->second->node, sender.logs[c]);
            }
        }
        for (const EventNode& node : m_eventNodes) {
            for (auto& client : m_clients) {
                auto it = client->proxies.find(node.still->node.getNetworkID());
                if (it == client->proxies.end()) continue;
                while (it->second->node.checkEventWaiting()) {
                    eVNet_Event kind = eVNet_EventNone;
                    it->second->node.getNextEvent(&kind, nullptr, nullptr, nullptr);
                    if (kind == eVNet_EventUser) ++m_eventNodeEventsTaken;
                }
            }
        }
    }

    void take(VNet_Node& proxy, OrderedEventLog& log)
    {
        while (proxy.checkEventWaiting()) {
            eVNet_Event kind = eVNet_EventNone;
            VNet_BitStream* stream = proxy.getNextEvent(&kind, nullptr, nullptr, nullptr);
            if (kind == eVNet_EventUser && stream) log.arrived(stream->getInt(32), now());
        }
    }

    void noteNumbers()
    {
        if (!m_link.numbers) return;
        forEachMovingProxy([&](const Mover& proxy) {
            m_numbersBehind = std::max(m_numbersBehind, now() - uint32_t(proxy.number));
        });
    }

    // Where object i is at that time since the motion started.
    const float* where(int i, uint32_t t) const
    {
        static thread_local float at[2];
        at[0] = kSpeed * float(t);
        at[1] = kSwing * std::sin(float(t) / kSwingMs + float(i)) + float(i) * 100.0f;
        return at;
    }

    void give(int i, bool moving)
    {
        const uint32_t t = moving ? now() : m_stoppedAt;
        float position[2] = {where(i, t)[0], where(i, t)[1]};
        float velocity[2] = {0, 0};
        if (moving) {
            velocity[0] = kSpeed;
            velocity[1] = kSwing / kSwingMs * std::cos(float(t) / kSwingMs + float(i));
        }
        m_objects[size_t(i)]->setState(position, velocity);
        m_objects[size_t(i)]->number = int(now());
    }

    void noteQueues()
    {
        size_t all = 0;
        for (const auto& object : m_objects) {
            const VNet_Node_Private* node = VNet_Node_Private::of(&object->node);
            for (const unsigned id : m_server.established) {
                const Vornet_Private::NodeConnState* state = node->linkedState(id);
                const size_t queued = state ? size_t(state->queued()) : 0;
                m_longestQueue = std::max(m_longestQueue, queued);
                all += queued;
            }
        }
        m_mostQueued = std::max(m_mostQueued, all);
    }

    void noteTraffic()
    {
        m_secondStarts.resize(m_server.established.size());
        for (size_t i = 0; i < m_server.established.size(); ++i) {
            const VNet_ConnStats& stats = m_server.VNet_getConnectionStats(m_server.established[i]);
            if (stats.lastSecondStart == m_secondStarts[i]) continue;
            m_secondStarts[i] = stats.lastSecondStart;
            m_bytes += stats.bytesSentLastSecond;
            m_packets += stats.packetsSentLastSecond;
        }
    }

    // The server's parts of a frame, each a function of its own so that a
    // profiler can tell them from the clients' (the same library calls).
    [[gnu::noinline]] void serverGives(bool moving)
    {
        churn(moving);
        for (int i = 0; i < m_objectCount; ++i) give(i, moving);
        sendEvents(moving);
        sendMessages();
    }
    [[gnu::noinline]] void serverInput() { m_server.VNet_processInput(eVNet_NoBlock); }
    [[gnu::noinline]] void serverOutput() { m_server.VNet_processOutput(); }
    [[gnu::noinline]] void serverReplicators() { m_server.VNet_processReplicators(kFrameMs); }

    // The time the work takes on the load's clock, 0 when nothing is
    // measured; its allocations are added to the load's when it counts
    // them.
    template <typename Work>
    uint64_t serverWork(Work work)
    {
        if (!m_load) {
            serverCall(work);
            return 0;
        }
        const uint64_t start = m_load->clock();
        const uint64_t allocated = m_load->allocationsSoFar ? m_load->allocationsSoFar() : 0;
        serverCall(work);
        if (m_load->allocationsSoFar) m_load->allocations += m_load->allocationsSoFar() - allocated;
        return m_load->clock() - start;
    }

    // The work, marked as the server's own call when the calls are marked.
    template <typename Work>
    void serverCall(Work work)
    {
        if (m_markServer) m_markServer(true);
        work();
        if (m_markServer) m_markServer(false);
    }

    void (*m_markServer)(bool) = nullptr;
    const int m_objectCount;
    const Link m_link;
    std::function<void(uint32_t)> m_advance;
    uint32_t m_motionStart = 0;
    uint32_t m_stoppedAt = 0;
    Endpoint m_server;
    std::vector<std::unique_ptr<Endpoint>> m_clients;
    std::vector<std::unique_ptr<Mover>> m_objects;
    EventSender m_senders[2];
    std::vector<EventNode> m_eventNodes;
    uint64_t m_eventNodeEventsTaken = 0;
    bool m_opened = false;
    bool m_started = false;
    uint32_t m_startedAt = 0;
    float m_loss = 0;
    bool m_eventsStopped = false;
    uint32_t m_nextChurnAt = 0;
    uint32_t m_nextMessageAt = 0;
    int m_churned = 0;
    uint32_t m_restartedAt = 0;
    uint32_t m_numbersBehind = 0;
    std::vector<uint32_t> m_secondStarts;
    uint64_t m_bytes = 0;
    uint64_t m_packets = 0;
    size_t m_longestQueue = 0;
    size_t m_mostQueued = 0;
    ServerLoad* m_load = nullptr;
};

}  // namespace moving_crowd
