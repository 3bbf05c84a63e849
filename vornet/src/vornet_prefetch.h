#pragma once

#include <cstddef>

namespace Vornet_Private {

constexpr size_t kCacheLine = 64;

// Asks the processor for the lines of a block ahead of use. A prefetch
// never faults, so a stale pointer costs nothing but the request; a null
// one asks for nothing (stepping past null is undefined).
inline void prefetchBlock(const void* block, size_t bytes)
{
    if (!block) return;
    const char* at = static_cast<const char*>(block);
    for (size_t offset = 0; offset < bytes; offset += kCacheLine) __builtin_prefetch(at + offset);
}

}  // namespace Vornet_Private
