#include "vornet_address_key.h"

namespace Vornet_Private {

// Only the fields operator== compares for the type go in; the type and the
// control id in the top bytes, which a known type never fills with ones.
uint64_t addressKey(const VNet_Address& address)
{
    const eVNet_AddressType type = address.getType();
    uint64_t key = (uint64_t(uint8_t(type)) << 56) | (uint64_t(address.getControlID()) << 48);
    switch (type) {
    case eVNet_AddressLocal:
        return key | address.getPort();
    case eVNet_AddressUnused:
    case eVNet_AddressUDP:
        return key | (uint64_t(address.getIP()) << 16) | address.getPort();
    case eVNet_AddressBoth:
        return key;
    default:
        return kMatchlessAddressKey;
    }
}

}  // namespace Vornet_Private
