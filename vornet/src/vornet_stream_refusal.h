#pragma once

#include <cstdint>

namespace Vornet_Private {

// Set on a stream when it refuses an item that would take it past its
// largest size; only the library clears it. Where an application writes into
// a stream of the library through a call that returns nothing (a
// replicator's packData), the library tells from it that something is
// missing from what was written.
constexpr uint8_t kStreamRefusedFlag = 0x04;

}  // namespace Vornet_Private
