#include "vornet_socket_reader.h"

#include "vornet_core.h"
#include "vornet_log.h"

namespace Vornet_Private {

namespace {

constexpr unsigned kIdleSleepMs = 100;

}  // namespace

bool SocketReader::hasUdpSockets()
{
    platform::MutexLock lock(m_core.registryMutex);
    return m_core.sockets[Core::SocketUDP].count() > 0;
}

// A socket whose handle was reported ready is drained; one released in the
// meantime is no longer in the list.
void SocketReader::readReadySockets(int readyCount)
{
    platform::MutexLock lock(m_core.registryMutex);
    for (auto* node = m_core.sockets[Core::SocketUDP].first(); node; node = node->next) {
        auto* socket = static_cast<VNet_SocketUDP*>(node->payload);
        for (int i = 0; i < readyCount; ++i) {
            if (m_ready[i] == socket->handle()) {
                socket->readPackets(m_buffer);
                break;
            }
        }
    }
}

void SocketReader::run()
{
    if (!m_core.readable.isOpen()) {
        logMessage(LogError, "Vornet: the system gave no watch on sockets - nothing is received over UDP");
    }
    for (;;) {
        // Noted before the stop flag is read, so a wake-up in between is
        // not missed by the idle wait.
        const uint64_t wakes = m_core.readerWake.count();
        if (m_core.stopReader.load()) return;
        if (!m_core.readable.isOpen() || !hasUdpSockets()) {
            m_core.readerWake.waitChange(wakes, kIdleSleepMs);
            continue;
        }
        const int ready = m_core.readable.wait(Core::kReaderWaitMs, m_ready, kReadyPerWait);
        if (ready <= 0) continue;
        readReadySockets(ready);
        m_core.readBatches.notifyAll();
    }
}

}  // namespace Vornet_Private
