#pragma once

#include <cstdint>

#include "vornet/vornet_address.h"

namespace Vornet_Private {

// Given to every address that operator== finds equal to none, itself
// included: a lookup by such an address must find nothing, so none is made.
constexpr uint64_t kMatchlessAddressKey = ~uint64_t{0};

// The address as one number for the lookup indexes: two addresses other
// than the matchless ones have the same key exactly when operator== holds,
// so a key match needs no look at the address it was made from.
uint64_t addressKey(const VNet_Address& address);

}  // namespace Vornet_Private
