#pragma once

#include <cstdint>

class VNet_BitStream;

namespace Vornet_Private {

// Data of one of the library's replicators for one connection that is made
// as it is written, not as it is queued: however long it waits for room,
// the peer gets the newest state, and the replicator reckons with what the
// peer got from the moment it went. One item waits per replicator and
// connection; what the replicator gives meanwhile goes into it.
class FreshData {
public:
    // The bits build would write now, known without writing them; 0 when
    // that is not known (the data is then made to be measured).
    virtual unsigned bitsToBuild(uint32_t connectionId) const = 0;
    // Writes the data as it stands now into the empty stream; false when
    // there is nothing to send any more (the item is then dropped).
    virtual bool build(uint32_t connectionId, VNet_BitStream& stream) = 0;
    // What the last build wrote went into a packet.
    virtual void written(uint32_t connectionId) = 0;

protected:
    ~FreshData() = default;
};

}  // namespace Vornet_Private
