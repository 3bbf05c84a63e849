#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

constexpr uint32_t kAnyAddress = 0;
constexpr uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1

// Outcome of one receive on a non-blocking socket.
enum class ReceiveStatus {
    Received,   // a whole datagram is in the buffer
    Empty,      // nothing more to read now
    Truncated,  // the datagram was longer than the buffer and is dropped
    Failed,     // a socket error
};

// What a call on a socket came to: the system's error code, 0 when it did
// what was asked. It travels with the call's result rather than staying in
// the socket, because one socket is used by two threads at once: the
// reader receives while the application sends.
class SocketResult {
public:
    SocketResult() = default;
    explicit SocketResult(int error) : error_(error) {}
    explicit operator bool() const { return error_ == 0; }
    int error() const { return error_; }

private:
    int error_ = 0;
};

// A BSD datagram socket over IPv4. -1 is the closed handle (0 is a valid
// descriptor here). The handle is not inherited by programs the process
// starts: a child would otherwise keep the port after this socket closes.
class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    SocketResult open();
    void close();
    bool isOpen() const { return handle_ >= 0; }
    int handle() const { return handle_; }

    SocketResult setNonBlocking();
    // With address reuse on, a bind succeeds on a port that sockets with
    // reuse on hold already, in this process or another; without it, only
    // on a port nobody holds.
    SocketResult setReuseAddress(bool on = true);
    SocketResult setBroadcast();
    // Port 0 lets the system choose one; localPort() tells which.
    SocketResult bind(uint32_t address, uint16_t port);
    uint16_t localPort() const;

    // Sends one datagram; refuses the unspecified address 0.0.0.0.
    SocketResult sendTo(const void* bytes, size_t length, const Ipv4Endpoint& to);
    ReceiveStatus receiveFrom(void* buffer, size_t capacity, size_t* length, Ipv4Endpoint* from);

private:
    int handle_ = -1;
};

// Waits up to timeoutMs for any of the handles to become readable; ready[i]
// tells which. Returns the number of ready handles, 0 on time-out, -1 on error.
int waitReadable(const int* handles, size_t count, int timeoutMs, bool* ready);

}  // namespace platform
