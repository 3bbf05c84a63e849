#pragma once

#include "platform/Thread.h"
#include "vornet_memory.h"
#include "vornet_socket_udp.h"

namespace Vornet_Private {

class Core;

// The one thread that receives the datagrams of every registered UDP socket
// of a library object and queues them on their sockets. It runs at
// above-normal priority so that datagrams leave the system quickly while
// the application is busy, and it checks its owner's stop flag at least
// every Core::kReaderWaitMs.
class SocketReader : public platform::Thread {
public:
    explicit SocketReader(Core& core) : m_core(core) {}

protected:
    void run() override;

private:
    // Ready handles taken per wait; more stay ready for the next.
    static constexpr unsigned kReadyPerWait = 64;

    bool hasUdpSockets();
    void readReadySockets(int readyCount);

    Core& m_core;
    int m_ready[kReadyPerWait] = {};
    char m_buffer[VNet_SocketUDP::kReceiveBufferBytes];
};

}  // namespace Vornet_Private
