// A control that lets every peer in and into every level, and keeps a
// proxy of every node it is sent, made by the subclass; for tests and
// benchmarks whose subject is what the nodes carry, not who gets in.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "vornet/vornet_control.h"

template <typename Proxy>
class AcceptingEndpoint : public VNet_Control {
public:
    unsigned connected = 0;
    // On the accepting side: the connections in the order they came.
    std::vector<unsigned> established;
    // Of those, how many have ended since.
    size_t closed = 0;
    bool levelReached = false;
    // By network id.
    std::map<unsigned, std::unique_ptr<Proxy>> proxies;

    void onConnectResult(unsigned int id, unsigned int result, VNet_BitStream*) override
    {
        if (result == eVNet_ConnectAccepted) connected = id;
    }
    bool onConnectionRequest(unsigned int, VNet_BitStream*, VNet_BitStream*) override { return true; }
    void onConnectionEstablished(unsigned int id) override
    {
        connected = id;
        established.push_back(id);
    }
    void onConnectionClosed(unsigned int id, unsigned int, VNet_BitStream*) override
    {
        if (std::find(established.begin(), established.end(), id) != established.end()) ++closed;
        connected = 0;
    }
    bool onVornLevelRequest(unsigned int, unsigned char, VNet_BitStream*) override { return true; }
    void onVornLevelResult(unsigned int, unsigned char, unsigned char, VNet_BitStream*) override
    {
        levelReached = true;
    }
    void onDynamicNodeRequest(unsigned int, unsigned int requested, VNet_BitStream*, eVNet_NodeRole,
                              unsigned int networkId) override
    {
        std::unique_ptr<Proxy> proxy = makeProxy();
        if (proxy->node.registerRequestedNode(requested, this)) proxies[networkId] = std::move(proxy);
    }
    void onTagNodeRequest(unsigned int, unsigned int, VNet_BitStream*, eVNet_NodeRole, unsigned int) override {}
    void onApplicationData(unsigned int, VNet_BitStream*) override {}
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return false; }
    void onDiscoverAnswer(const VNet_Address&, VNet_BitStream*) override {}

protected:
    virtual std::unique_ptr<Proxy> makeProxy() = 0;
};
