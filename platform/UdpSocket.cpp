/*
 * Wraps an IPv4 datagram socket: endpoints travel in host order and are converted at each system
 * call, and every call returns its errno in a SocketResult instead of keeping it in the socket.
 * waitReadable polls a list of handles once.
 */
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace {

sockaddr_in toSockaddr(uint32_t address, uint16_t port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(port);
    return result;
}

// The outcome of a system call that returned `succeeded`.
SocketResult outcome(bool succeeded)
{
    // Must be called straight after the system call, before anything else can change errno.
    return SocketResult(succeeded ? 0 : errno);
}

SocketResult setFlag(int handle, int option, bool on)
{
    const int value = on ? 1 : 0;
    return outcome(setsockopt(handle, SOL_SOCKET, option, &value, sizeof value) == 0);
}

}  // namespace

UdpSocket::~UdpSocket()
{
    close();
}

SocketResult UdpSocket::open()
{
    close();
    // SOCK_CLOEXEC sets no-inherit in the same call that creates the handle.
    handle_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return outcome(handle_ >= 0);
}

void UdpSocket::close()
{
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
}

SocketResult UdpSocket::setNonBlocking()
{
    const int flags = fcntl(handle_, F_GETFL, 0);
    // The flags are read first so adding O_NONBLOCK keeps the others.
    return outcome(flags >= 0 && fcntl(handle_, F_SETFL, flags | O_NONBLOCK) == 0);
}

SocketResult UdpSocket::setReuseAddress(bool on)
{
    return setFlag(handle_, SO_REUSEADDR, on);
}

SocketResult UdpSocket::setBroadcast()
{
    return setFlag(handle_, SO_BROADCAST, true);
}

SocketResult UdpSocket::bind(uint32_t address, uint16_t port)
{
    const sockaddr_in local = toSockaddr(address, port);
    return outcome(::bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0);
}

uint16_t UdpSocket::localPort() const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // 0 also when getsockname fails, as on a closed handle.
    if (getsockname(handle_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
    return ntohs(local.sin_port);
}

SocketResult UdpSocket::sendTo(const void* bytes, size_t length, const Ipv4Endpoint& to)
{
    if (to.address == kAnyAddress) return SocketResult(EDESTADDRREQ);
    const sockaddr_in target = toSockaddr(to.address, to.port);
    // MSG_NOSIGNAL turns a broken-connection send into an error code rather than SIGPIPE.
    const ssize_t sent = ::sendto(handle_, bytes, length, MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (sent < 0) return SocketResult(errno);
    // A datagram goes whole or not at all; a short count would be a fault.
    return SocketResult(sent == static_cast<ssize_t>(length) ? 0 : EMSGSIZE);
}

ReceiveStatus UdpSocket::receiveFrom(void* buffer, size_t capacity, size_t* length, Ipv4Endpoint* from)
{
    sockaddr_in source{};
    socklen_t size = sizeof source;
    // MSG_TRUNC makes the call return the datagram's real length, so one
    // longer than the buffer is recognised instead of silently cut.
    const ssize_t received = ::recvfrom(handle_, buffer, capacity, MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&source), &size);
    // Empty and Failed leave *length and *from untouched.
    if (received < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveStatus::Empty : ReceiveStatus::Failed;
    if (from) *from = {ntohl(source.sin_addr.s_addr), ntohs(source.sin_port)};
    // Example: a 1500-byte datagram into a 1024-byte buffer returns 1500, above capacity, so
    // Truncated; *from is set but *length is not.
    if (static_cast<size_t>(received) > capacity) return ReceiveStatus::Truncated;
    *length = static_cast<size_t>(received);
    return ReceiveStatus::Received;
}

int waitReadable(const int* handles, size_t count, int timeoutMs, bool* ready)
{
    // One pollfd per handle in the same order, so ready[i] matches handles[i].
    std::vector<pollfd> polled(count);
    for (size_t i = 0; i < count; ++i) polled[i] = {handles[i], POLLIN, 0};
    const int result = ::poll(polled.data(), polled.size(), timeoutMs);
    for (size_t i = 0; i < count; ++i) {
        // Errors and hang-ups count as ready so the caller's read reports them; on time-out or
        // error every entry is false.
        ready[i] = result > 0 && (polled[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    }
    return result;
}

}  // namespace platform
