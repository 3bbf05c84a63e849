// An advanced replicator for tests that care only about what arrives: every
// other callback does nothing.
#pragma once

#include "vornet/vornet_replicator.h"

// A replicator whose whole reaction to the library is to do nothing. Tests that need a registered
// replicator, but only look at what arrives, use it.
class ListeningReplicator : public VNet_ReplicatorAdvanced {
public:
    explicit ListeningReplicator(VNet_ReplicatorSetup* setup) : VNet_ReplicatorAdvanced(setup)
    {
        // The flag is ORed into m_flags, so whatever flags the base constructor set are kept, and
        // this one is added on top.
        m_flags |= VNET_REPLICATOR_INITIALIZED;
    }
    // peekData always answers nullptr, and clearPeekData has nothing to clear.
    void* peekData() override { return nullptr; }
    void clearPeekData() override {}
    // Process and each on-callback below ignore every argument they are given.
    void Process(eVNet_NodeRole, unsigned) override {}
    void onPreSendData(unsigned, eVNet_NodeRole, unsigned*) override {}
    void onDataAcked(unsigned, unsigned, VNet_BitStream*) override {}
    void onDataLost(unsigned, unsigned, VNet_BitStream*) override {}
    void onPacketReceived(unsigned) override {}
    void onConnectionAdded(unsigned, eVNet_NodeRole) override {}
    void onConnectionRemoved(unsigned, eVNet_NodeRole) override {}
    void onLocalRoleChanged(eVNet_NodeRole, eVNet_NodeRole) override {}
    void onRemoteRoleChanged(unsigned, eVNet_NodeRole, eVNet_NodeRole) override {}
};
