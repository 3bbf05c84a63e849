// Two controls talking over in-process sockets on a library clock moved
// by hand, the server sharing objects of several classes: the control
// target starts each input from them, and the seed program records what
// they say to each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "vornet/vornet.h"
#include "vornet/vornet_control.h"
#include "vornet/vornet_node.h"
#include "vornet/vornet_replicator.h"
#include "vornet_clock.h"

namespace fuzz::control {

constexpr unsigned short kClientPort = 1;
constexpr unsigned short kServerPort = 2;

// The connection states an input starts from.
enum class ConnectionStage : uint8_t {
    // No connection: the datagrams come from a stranger.
    Fresh,
    // The client's request is answered; neither side is connected yet.
    Handshake,
    Connected,
    // The client has sent data and its Disconnect; the server has not read them.
    Disconnecting,
    // The server has read the Disconnect.
    Closing
};
constexpr uint8_t kStages = 5;

inline std::atomic<uint64_t> clockMicros{1000000};

inline uint64_t fuzzClock()
{
    return clockMicros.load();
}

inline void advance(uint32_t milliseconds)
{
    clockMicros += uint64_t(milliseconds) * 1000;
}

// A shared object: a number and a flag, laid out alike on both sides.
struct WorldObject {
    static constexpr unsigned char kRules = VNET_RULE_AUTHORITY_TO_PROXY | VNET_RULE_AUTHORITY_TO_OWNER;
    VNet_Node node;
    int value = 0;
    bool flag = false;

    WorldObject()
    {
        node.beginReplicationSetup(2);
        node.addReplicationInt(&value, 16, false, 0x01, kRules);
        node.addReplicationBool(&flag, 0x01, kRules);
        node.endReplicationSetup();
    }
};

// The classes of the server's objects. With its control class the server
// has ids 1 to 7: a client that connects knowing none of them asks for
// 2-bit ids, which name the first two alone.
constexpr const char* kWorldClasses[] = {"Crate", "Door", "Lamp", "Banner", "Gate", "Flag"};
constexpr int kWorldClassCount = int(sizeof kWorldClasses / sizeof kWorldClasses[0]);

// Accepts whatever is asked and reads what it is given, as an application
// would; keeps the objects announced to it.
class FuzzControl : public VNet_Control {
public:
    unsigned connection = 0;
    std::vector<std::unique_ptr<WorldObject>> proxies;

    // Registers the first classes of the server's objects.
    void learnClasses(int count)
    {
        for (int i = 0; i < count && i < kWorldClassCount; ++i) VNet_registerClass(kWorldClasses[i], 0);
    }

    void onConnectResult(unsigned int id, unsigned int, VNet_BitStream* reply) override
    {
        connection = id;
        if (reply) reply->getInt(32);
    }
    bool onConnectionRequest(unsigned int, VNet_BitStream* request, VNet_BitStream* reply) override
    {
        if (request) request->getInt(32);
        reply->addInt(7, 32);
        return true;
    }
    void onConnectionEstablished(unsigned int id) override { connection = id; }
    void onConnectionClosed(unsigned int, unsigned int, VNet_BitStream* stream) override
    {
        if (stream) stream->getStringStatic();
    }
    bool onVornLevelRequest(unsigned int, unsigned char, VNet_BitStream*) override { return true; }
    void onVornLevelResult(unsigned int, unsigned char, unsigned char, VNet_BitStream*) override {}
    void onDynamicNodeRequest(unsigned int, unsigned int classId, VNet_BitStream*, eVNet_NodeRole,
                              unsigned int) override
    {
        auto proxy = std::make_unique<WorldObject>();
        if (proxy->node.registerRequestedNode(classId, this)) proxies.push_back(std::move(proxy));
    }
    void onTagNodeRequest(unsigned int, unsigned int, VNet_BitStream*, eVNet_NodeRole, unsigned int) override {}
    void onApplicationData(unsigned int, VNet_BitStream* stream) override { stream->getInt(32); }
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return false; }
    void onDiscoverAnswer(const VNet_Address&, VNet_BitStream*) override {}

    void step()
    {
        VNet_processInput(eVNet_NoBlock);
        VNet_processOutput();
    }
};

inline VNet_Address localAddress(unsigned short port)
{
    VNet_Address address;
    address.setType(eVNet_AddressLocal);
    address.setPort(port);
    return address;
}

// The server's objects, two of each class at first. At every tick their
// values change; every other tick one sends an event; every sixth one
// object's relevance for the server's connection turns to 0 or back; every
// eighth the oldest object goes and one of the next class comes.
class World {
public:
    explicit World(FuzzControl& server) : server_(server)
    {
        for (const char* name : kWorldClasses) classes_.push_back(server.VNet_registerClass(name, 0));
        for (int i = 0; i < 2 * kWorldClassCount; ++i) add();
    }
    ~World() { objects_.clear(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void tick()
    {
        ++ticks_;
        for (size_t i = 0; i < objects_.size(); ++i) {
            objects_[i]->value = int((ticks_ * 7 + i) & 0xFFFF);
            objects_[i]->flag = (ticks_ + i) % 3 == 0;
        }
        if (ticks_ % 2 == 0) {
            auto* event = new VNet_BitStream(8);
            event->addInt(ticks_, 32);
            objects_[ticks_ % objects_.size()]->node.sendEvent(eVNet_ReliableOrdered, 0xFF, event);
        }
        if (ticks_ % 6 == 0 && server_.connection) {
            const float relevance = (ticks_ / 6) % 2 ? 0.0f : 1.0f;
            objects_[(ticks_ / 6) % objects_.size()]->node.setConnectionSpecificRelevance(server_.connection,
                                                                                        relevance);
        }
        if (ticks_ % 8 == 0) {
            objects_.pop_front();
            add();
        }
    }

private:
    void add()
    {
        auto object = std::make_unique<WorldObject>();
        if (!object->node.registerNodeDynamic(classes_[added_++ % classes_.size()], &server_)) return;
        objects_.push_back(std::move(object));
    }

    FuzzControl& server_;
    std::vector<unsigned> classes_;
    std::deque<std::unique_ptr<WorldObject>> objects_;
    uint32_t ticks_ = 0;
    uint32_t added_ = 0;
};

// The two controls, stepped 5 ms apart; the client on its own port or
// another one.
struct Pair {
    std::unique_ptr<FuzzControl> client = std::make_unique<FuzzControl>();
    std::unique_ptr<FuzzControl> server = std::make_unique<FuzzControl>();
    std::unique_ptr<World> world;

    explicit Pair(unsigned short clientPort = kClientPort)
    {
        server->VNet_initSockets(false, 0, kServerPort, 0);
        client->VNet_initSockets(false, 0, clientPort, 0);
        world = std::make_unique<World>(*server);
    }
    void step()
    {
        client->step();
        server->step();
        world->tick();
        advance(5);
    }
    bool connected() const { return client->connection != 0 && server->connection != 0; }
    void runUntilConnected()
    {
        for (int i = 0; i < 100 && !connected(); ++i) step();
    }
};

}  // namespace fuzz::control
