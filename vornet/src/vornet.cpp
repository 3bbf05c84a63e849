#include "vornet/vornet.h"

#include <atomic>

#include "platform/LogFile.h"
#include "platform/Thread.h"
#include "vornet_clock.h"
#include "vornet_core.h"
#include "vornet_log.h"

namespace Vornet_Private {

namespace {

std::atomic<Core*> publishedCore{nullptr};
std::atomic<int32_t> coresAlive{0};
std::atomic<uint32_t> connectionTimeoutMs{20000};

}  // namespace

Core::Core()
{
    ++coresAlive;
    publishedCore.store(this);
    // Without a reader thread the library runs without reception.
    m_reader.start(true);
}

Core::~Core()
{
    stopReader.store(true);
    readerWake.notifyAll();
    m_reader.join();
    // Sockets that were never given back would outlive their registry.
    closeSockets(true);
    forgetCutOffControls();
    // A second library object may have replaced this one; its block stays.
    Core* self = this;
    publishedCore.compare_exchange_strong(self, nullptr);
    --coresAlive;
}

Core* currentCore()
{
    return publishedCore.load();
}

bool libraryObjectExists()
{
    return coresAlive.load() > 0;
}

uint32_t connectionTimeout()
{
    return connectionTimeoutMs.load();
}

void setConnectionTimeout(uint32_t milliseconds)
{
    connectionTimeoutMs.store(milliseconds);
}

}  // namespace Vornet_Private

VNET_DEFINE_HOOK_ALLOCATION(Vornet)

void Vornet::build()
{
    m_priv = new Vornet_Private::Core;
}

Vornet::Vornet()
{
    build();
    if (!m_priv) return;
    Vornet_Private::setLogFile(nullptr);
    Vornet_Private::setLogCallback(nullptr);
}

Vornet::Vornet(const char* logFileName)
{
    build();
    if (!m_priv) return;
    // Only a regular file is replaced: a device, a named pipe or a folder
    // of that name is the system's or someone else's, and is written to as
    // it is.
    if (logFileName && *logFileName) platform::LogFile::removeIfRegular(logFileName);
    Vornet_Private::setLogFile(logFileName);
    Vornet_Private::setLogCallback(nullptr);
}

Vornet::Vornet(LogCallback logCallback)
{
    build();
    if (!m_priv) return;
    Vornet_Private::setLogCallback(logCallback);
}

namespace {

// The documented order has every control gone before the library's
// sockets are: the application is told that it came too late. Only the
// controls that still exist and whose sockets this library object closed,
// now or by an earlier Clear(), are counted: another library object's
// controls keep theirs.
void warnOfCutOffControls(int32_t controls, const char* call, const char* advice)
{
    if (controls == 0) return;
    Vornet_Private::logMessage(Vornet_Private::LogWarning,
                               "%s: %d control %s - %s; their sockets are closed now: they send nothing and refuse the "
                               "calls that need a socket",
                               call, int(controls), controls == 1 ? "object still exists" : "objects still exist",
                               advice);
}

}  // namespace

Vornet::~Vornet()
{
    if (m_priv) {
        warnOfCutOffControls(m_priv->closeSockets(true), "Vornet::~Vornet()",
                             "destroy them, then call Vornet::Clear(), before the library object");
    }
    delete m_priv;
    m_priv = nullptr;
    Vornet_Private::setLogFile(nullptr);
}

bool Vornet::Init()
{
    if (!m_priv) return false;
    m_priv->reopenSockets();
    return true;
}

void Vornet::Clear()
{
    if (!m_priv) return;
    warnOfCutOffControls(m_priv->closeSockets(true), "Vornet::Clear()", "destroy them before Vornet::Clear()");
}

void Vornet::setConnectionTimeout(uint32_t milliseconds)
{
    Vornet_Private::setConnectionTimeout(milliseconds);
}

void Vornet::setResendTimeout(uint32_t)
{
}

void Vornet::setLogLevel(uint8_t level)
{
    Vornet_Private::setLogLevel(level);
}

uint32_t Vornet::getTime()
{
    return Vornet_Private::clockMilliseconds();
}

void Vornet::Sleep(uint32_t milliseconds)
{
    platform::sleepMilliseconds(milliseconds);
}
