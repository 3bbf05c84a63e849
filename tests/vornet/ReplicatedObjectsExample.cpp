// A server and a client in one program, over in-process sockets: three
// balls move in level 1 and a fourth lives in level 2 alone. The client
// shows the three, moves to level 2, where they go and the fourth comes.
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "vornet/vornet.h"
#include "vornet/vornet_control.h"
#include "vornet/vornet_node.h"
#include "vornet/vornet_replicator_movement.h"

constexpr unsigned char kFlags = 0x01;  // flags and rules must both be set
constexpr unsigned char kRules = VNET_RULE_AUTHORITY_TO_PROXY;

// A ball: the server's (the authority) and the client's copy (a proxy)
// build the same replicators in the same order, before registering.
class Ball : public VNet_MoveUpdateListener<float> {
public:
    Ball()
    {
        node.beginReplicationSetup(2);
        // A position of two floats sent with 16 mantissa bits.
        motion = new VNet_Replicate_Movement<float, 2>(16, kFlags, kRules, 0, -1, -1);
        motion->setUpdateListener(this);
        node.addReplicator(motion, true);  // the node owns it now
        node.addReplicationInt(&heading, 9, false, kFlags, kRules);  // 0 to 511
        node.endReplicationSetup();
    }
    // The server moves its ball round a circle, each at its own pace.
    void move(int index)
    {
        const float turn = 0.002f * float(index + 1);  // radians per millisecond
        const float angle = turn * float(Vornet::getTime());
        float position[2] = {100 * std::cos(angle), 100 * std::sin(angle)};
        float velocity[2] = {-100 * turn * std::sin(angle), 100 * turn * std::cos(angle)};  // per millisecond
        motion->updateState(position, velocity, nullptr, false);
        heading = (int(angle * 57.3f) + 90) % 360;
    }
    void print(const char* side)
    {
        float at[2];
        motion->getExtrapolatedPosition(0, at);
        std::printf("%s: ball %u at (%6.1f, %6.1f) heading %d\n", side, node.getNetworkID(), at[0], at[1], heading);
    }
    // A proxy took an update; the other three serve an owner's input.
    void onUpdateReceived(VNet_BitStream*, float*, float*, float*, unsigned) override { ++updates; }
    void onInputReceived(VNet_BitStream*, bool, unsigned, unsigned) override {}
    void onLocalInput(VNet_BitStream*) override {}
    void onCorrection(float*, float*, float*, bool, unsigned) override {}

    VNet_Node node;
    VNet_Replicate_Movement<float, 2>* motion;
    int heading = 0;
    int updates = 0;
};

class Peer : public VNet_Control {
public:
    const unsigned ballClass = VNet_registerClass("Ball", 0);  // by name on every side
    std::map<unsigned, std::unique_ptr<Ball>> proxies;         // the client's, by network id
    bool connected = false;

    // The server announced an object: make its proxy and register it here,
    // inside the callback. A proxy not registered ends the connection.
    void onDynamicNodeRequest(unsigned, unsigned classId, VNet_BitStream*, eVNet_NodeRole, unsigned id) override
    {
        auto ball = std::make_unique<Ball>();
        if (classId == ballClass && ball->node.registerRequestedNode(classId, this)) proxies[id] = std::move(ball);
    }
    // A proxy whose object went, or whose level the client left, says so
    // with an event: the application deletes it.
    void dropRemovedProxies()
    {
        for (auto it = proxies.begin(); it != proxies.end();) {
            bool removed = false;
            while (it->second->node.checkEventWaiting()) {
                eVNet_Event kind = eVNet_EventNone;
                it->second->node.getNextEvent(&kind, nullptr, nullptr, nullptr);
                removed = removed || kind == eVNet_EventRemoved;
            }
            it = removed ? proxies.erase(it) : std::next(it);
        }
    }
    bool onConnectionRequest(unsigned, VNet_BitStream*, VNet_BitStream*) override { return true; }
    void onConnectResult(unsigned, unsigned result, VNet_BitStream*) override { connected = result == 0; }
    bool onVornLevelRequest(unsigned, unsigned char, VNet_BitStream*) override { return true; }
    void onVornLevelResult(unsigned, unsigned char, unsigned char, VNet_BitStream*) override {}
    void onConnectionEstablished(unsigned) override {}
    void onConnectionClosed(unsigned, unsigned, VNet_BitStream*) override {}
    void onApplicationData(unsigned, VNet_BitStream*) override {}
    void onTagNodeRequest(unsigned, unsigned, VNet_BitStream*, eVNet_NodeRole, unsigned) override {}
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return false; }
    void onDiscoverAnswer(const VNet_Address&, VNet_BitStream*) override {}
};

int main()
{
    Vornet library([](const char* line) { std::fprintf(stderr, "%s\n", line); });
    library.setLogLevel(0);  // errors and warnings only
    library.Init();
    auto* server = new Peer;
    auto* client = new Peer;
    server->VNet_initSockets(false, 0, 2, 0);  // in-process ports 2 and 1
    client->VNet_initSockets(false, 0, 1, 0);

    std::vector<std::unique_ptr<Ball>> balls;
    for (int i = 0; i < 4; ++i) {
        balls.push_back(std::make_unique<Ball>());
        balls[i]->node.registerNodeDynamic(server->ballClass, server);  // in level 1 from now on
    }
    balls[3]->node.applyForVornLevel(2);  // the fourth in level 2 alone
    balls[3]->node.removeFromVornLevel(1);

    VNet_Address address;
    address.setPort(2);
    const unsigned id = client->VNet_Connect(address, nullptr);
    int level = 0;
    for (int frame = 0; frame < 1000 && level < 3; ++frame) {
        for (int i = 0; i < 4; ++i) balls[i]->move(i);
        for (Peer* peer : {server, client}) {
            peer->VNet_processInput(eVNet_NoBlock);
            peer->VNet_processReplicators(16);  // every frame on every side, or proxies stand still
            peer->VNet_processOutput();
        }
        client->dropRemovedProxies();
        int moving = 0;
        for (auto& proxy : client->proxies) moving += proxy.second->updates >= 3;
        if (level == 0 && client->connected) {
            level = client->VNet_requestVornMode(id, 1) ? 1 : 3;
        } else if (level == 1 && moving == 3 && client->proxies.size() == 3) {
            for (int i = 0; i < 3; ++i) balls[i]->print("server");
            for (auto& proxy : client->proxies) proxy.second->print("client");
            level = client->VNet_requestVornMode(id, 2) ? 2 : 3;
        } else if (level == 2 && client->proxies.count(balls[3]->node.getNetworkID()) == 1 &&
                   client->proxies.size() == 1) {
            client->proxies.begin()->second->print("client in level 2");
            level = 4;
        }
        Vornet::Sleep(16);
    }
    // Nodes, then controls, then Clear(), then the library object.
    client->proxies.clear();
    balls.clear();
    delete client;
    delete server;
    library.Clear();
    return level == 4 ? 0 : 1;
}
