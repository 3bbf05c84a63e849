// A replication interceptor for tests that watch one or two of its calls:
// it lets every announcement, update and item through and notes nothing.
#pragma once

#include "vornet/vornet_node.h"

class PassingInterceptor : public VNet_NodeReplicationInterceptor {
public:
    void outPreAnnounce(VNet_Node*, unsigned, eVNet_NodeRole) override {}
    void outPreDelete(VNet_Node*, unsigned, eVNet_NodeRole) override {}
    bool outPreUpdate(VNet_Node*, unsigned, eVNet_NodeRole) override { return true; }
    bool outPreUpdateItem(VNet_Node*, unsigned, eVNet_NodeRole, VNet_Replicator*) override { return true; }
    void outUpdated(VNet_Node*, unsigned, eVNet_NodeRole, unsigned, unsigned, unsigned) override {}
    bool inPreUpdate(VNet_Node*, unsigned, eVNet_NodeRole) override { return true; }
    bool inPreUpdateItem(VNet_Node*, unsigned, eVNet_NodeRole, VNet_Replicator*, unsigned) override { return true; }
    void inUpdated(VNet_Node*, unsigned, eVNet_NodeRole, unsigned, unsigned, unsigned) override {}
};
