/*
 * Wraps an epoll instance: handles are registered for input readiness, and each wait reports the
 * ready ones by descriptor number.
 */
#include "platform/ReadableWatch.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace platform {

namespace {

// Ready handles taken from the system per wait; the rest stay ready for
// the next one.
constexpr int kMostPerWait = 64;

}  // namespace

ReadableWatch::ReadableWatch() : handle_(epoll_create1(EPOLL_CLOEXEC))
{
}

ReadableWatch::~ReadableWatch()
{
    if (handle_ >= 0) ::close(handle_);
}

bool ReadableWatch::add(int handle)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = handle;
    return handle_ >= 0 && epoll_ctl(handle_, EPOLL_CTL_ADD, handle, &event) == 0;
}

void ReadableWatch::remove(int handle)
{
    if (handle_ >= 0) epoll_ctl(handle_, EPOLL_CTL_DEL, handle, nullptr);
}

int ReadableWatch::wait(int timeoutMs, int* ready, size_t capacity)
{
    // A failed creation or zero capacity returns -1 without waiting.
    if (handle_ < 0 || capacity == 0) return -1;
    // The stack buffer caps each wait at kMostPerWait handles, however large capacity is.
    epoll_event events[kMostPerWait];
    // Example: capacity 10 asks for at most 10; capacity 200 for 64.
    const int most = capacity < size_t(kMostPerWait) ? int(capacity) : kMostPerWait;
    const int count = epoll_wait(handle_, events, most, timeoutMs);
    // On error count is -1, so nothing is written to ready.
    for (int i = 0; i < count; ++i) ready[i] = events[i].data.fd;
    return count;
}

}  // namespace platform
