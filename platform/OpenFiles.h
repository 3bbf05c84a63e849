#pragma once

#include <cstdint>

namespace platform {

// Raises the process's soft limit on open descriptors to its hard limit, for
// a program that holds many sockets at once, and returns the limit now in
// force (0 when the system does not say).
uint64_t raiseOpenFileLimit();

}  // namespace platform
