#pragma once

#include <cstddef>

namespace platform {

// Handles watched for readability over many waits, by one waiting thread
// while others add and remove handles. Unlike a wait on a list of handles,
// a thread waiting here holds no socket open: a watched socket that is
// closed frees its port at once, not when the wait ends, so the port can
// be bound again straight away without address reuse.
class ReadableWatch {
public:
    ReadableWatch();
    ~ReadableWatch();
    ReadableWatch(const ReadableWatch&) = delete;
    ReadableWatch& operator=(const ReadableWatch&) = delete;

    // False when the system gave no watch; nothing is watched then.
    bool isOpen() const { return handle_ >= 0; }
    bool add(int handle);
    // Before the handle is closed: a copy of it in a child process would
    // otherwise keep it watched under a number that may be reused.
    void remove(int handle);
    // Waits up to timeoutMs for watched handles to become readable and
    // writes up to `capacity` of them to `ready`. Returns how many, 0 on
    // time-out, -1 on error.
    int wait(int timeoutMs, int* ready, size_t capacity);

private:
    int handle_ = -1;
};

}  // namespace platform
