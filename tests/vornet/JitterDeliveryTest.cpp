// Ordered messages over real UDP on 127.0.0.1 through the impairment relay,
// on paths whose delay varies by more than the delay itself, so that
// datagrams overtake each other by up to a hundred milliseconds: each
// datagram waits 2 +/- 100 ms (cut at no wait), with and without loss and
// duplicates, 150 +/- 100 ms, and a path whose delay steps from 2 ms up to
// 400 +/- 100 ms while the messages flow. Both sides send numbered messages
// with a checksum, at most 40 waiting for the far side at a time; every
// message must arrive once, in order and intact, and neither side may wait
// ten seconds for its next message.
//
// Several runs with different relay seeds go at once, each pair of controls
// with a relay thread of its own. The seeds are printed; to repeat or
// stretch the runs:
//   QUILLOW_RELAY_SEED=<first seed>  QUILLOW_JITTER_RUNS=<runs>
//   QUILLOW_JITTER_MESSAGES=<messages each way>  QUILLOW_JITTER_AT_ONCE=<runs at once>
//   QUILLOW_JITTER_STEP_MS=<when the stepping path steps>
// Each run prints its messages per second each way. The suite runs few and
// short runs, the stepping path stepping early; the longer runs above are
// for a change to the connection's timing.
//
// The same runs through a link that goes down for a while (every datagram
// dropped both ways) or whose delay jumps for a second, as a radio link
// does on a hand-over, so that the datagrams sent then are overtaken by
// those sent after: see LinkOutages and DelaySpikes below.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ControlSupport.h"
#include "tests/support/ImpairmentRelay.h"

namespace {

using namespace control_test;
using quillow::test::Impairment;
using quillow::test::ImpairmentRelay;

// Messages the application has handed over that the far side has not yet
// received.
constexpr uint32_t kOutstanding = 40;
// The longest a side may wait for its next message.
constexpr uint32_t kLongestPauseMs = 10000;
// After its last message a side listens this much longer, so that a late
// copy delivered twice is caught too.
constexpr uint32_t kQuietTailMs = 1000;
constexpr uint32_t kHandshakeLimitMs = 30000;
// After a message delivered wrong, how long a run waits for the connection
// to end on both sides: the time-out, and as long again for the far side.
constexpr uint32_t kCloseAfterWrongDeliveryMs = 45000;


unsigned long fromEnvironment(const char* name, unsigned long fallback)
{
    const char* given = std::getenv(name);
    return given ? std::strtoul(given, nullptr, 10) : fallback;
}

// ---------------------------------------------------------------------------
// Messages: index, a length and bytes that follow from the index, and a
// checksum of all of it, so that a message delivered in another's place,
// cut short or altered is seen.

uint16_t messageLength(uint32_t index)
{
    return static_cast<uint16_t>((index * 53u) % 180u);
}

uint8_t messageByte(uint32_t index, uint32_t at)
{
    return static_cast<uint8_t>(index * 29u + at * 11u + 3u);
}

uint32_t checksum(uint32_t index, const std::vector<uint8_t>& bytes)
{
    uint32_t sum = 2166136261u ^ index;
    for (uint8_t byte : bytes) sum = (sum ^ byte) * 16777619u;
    return sum;
}

VNet_BitStream* message(uint32_t index)
{
    const uint16_t length = messageLength(index);
    std::vector<uint8_t> bytes(length);
    for (uint32_t at = 0; at < length; ++at) bytes[at] = messageByte(index, at);
    auto* stream = new VNet_BitStream(static_cast<unsigned short>(length + 16));
    stream->addInt(index, 32);
    stream->addInt(length, 16);
    if (length > 0) stream->addBuffer(reinterpret_cast<char*>(bytes.data()), length);
    stream->addInt(checksum(index, bytes), 32);
    return stream;
}

// One end of a run: sends its messages as the far side takes them and
// checks what it receives.
class Side : public RecordingControl {
public:
    Side(const char* name, uint32_t messages) : m_name(name), m_messages(messages) {}

    void onApplicationData(unsigned int, VNet_BitStream* stream) override
    {
        const uint32_t index = stream->getInt(32);
        const uint16_t length = static_cast<uint16_t>(stream->getInt(16));
        std::vector<uint8_t> bytes(length);
        const bool read = length == 0 || stream->getBuffer(reinterpret_cast<char*>(bytes.data()), length) == length;
        const uint32_t sum = stream->getInt(32);
        if (!read || length != messageLength(index) || sum != checksum(index, bytes)) {
            fail("message " + std::to_string(index) + " damaged when " + std::to_string(m_received) + " was due");
        } else if (index < m_received) {
            fail(std::to_string(index) + " again when " + std::to_string(m_received) + " was due");
        } else if (index != m_received) {
            fail(std::to_string(index) + " delivered when " + std::to_string(m_received) + " was due");
        }
        ++m_delivered;
        if (!m_failure.empty()) return;
        ++m_received;
        noteDelivery(Vornet::getTime());
    }

    // Hands over as many messages as the far side leaves room for.
    void send(unsigned id, uint32_t farReceived)
    {
        if (m_firstSend == 0) m_firstSend = m_lastDelivery = Vornet::getTime();
        while (m_sent < m_messages && m_sent - farReceived < kOutstanding) {
            if (!VNet_sendData(id, message(m_sent), eVNet_ReliableOrdered)) {
                fail("message " + std::to_string(m_sent) + " refused");
                return;
            }
            ++m_sent;
        }
    }

    // Notes a pause while messages are due.
    void watch(uint32_t now)
    {
        // The first message may have been handed over after the step began.
        const auto pause = static_cast<int32_t>(now - m_lastDelivery);
        if (m_firstSend != 0 && !complete() && pause > 0) m_longestPause = std::max(m_longestPause, uint32_t(pause));
        watchAfterLinkBack(now);
    }

    // From the given moment on, how long until messages flow again and the
    // longest pause after that are noted apart.
    void expectLinkBackAt(uint32_t at) { m_linkBackAt = at; }
    // Whether messages were still due when the link came back.
    bool dueAtLinkBack() const { return m_dueAtLinkBack; }
    uint32_t resumedAfter() const { return m_resumedAfter; }
    uint32_t longestPauseAfterResuming() const { return m_longestPauseAfter; }

    void fail(const std::string& what)
    {
        if (!m_failure.empty()) return;
        m_failure = std::string(m_name) + ": " + what;
        m_failedAt = Vornet::getTime();
    }
    uint32_t failedAt() const { return m_failedAt; }

    bool complete() const { return m_received == m_messages; }
    // Messages the library delivered, right or wrong.
    uint32_t delivered() const { return m_delivered; }
    uint32_t received() const { return m_received; }
    const std::string& failure() const { return m_failure; }
    uint32_t longestPause() const { return m_longestPause; }
    // Messages per second from the first handed over to the last received.
    double rate() const
    {
        const uint32_t span = m_lastDelivery - m_firstSend;
        return span == 0 ? 0.0 : 1000.0 * m_received / span;
    }

private:
    void noteDelivery(uint32_t now)
    {
        m_longestPause = std::max(m_longestPause, now - m_lastDelivery);
        if (m_dueAtLinkBack && m_resumedAt == 0) m_resumedAt = now;
        m_lastDelivery = now;
    }

    void watchAfterLinkBack(uint32_t now)
    {
        if (m_linkBackAt == 0 || static_cast<int32_t>(now - m_linkBackAt) < 0) return;
        if (!m_linkBackSeen) {
            m_linkBackSeen = true;
            m_dueAtLinkBack = !complete();
        }
        if (!m_dueAtLinkBack) return;
        if (m_resumedAt == 0) {
            m_resumedAfter = now - m_linkBackAt;
        } else {
            m_resumedAfter = m_resumedAt - m_linkBackAt;
            const uint32_t pause = complete() ? 0 : now - m_lastDelivery;
            m_longestPauseAfter = std::max(m_longestPauseAfter, pause);
        }
    }

    const char* m_name;
    uint32_t m_messages;
    uint32_t m_sent = 0;
    uint32_t m_received = 0;
    uint32_t m_delivered = 0;
    uint32_t m_firstSend = 0;
    uint32_t m_lastDelivery = 0;
    uint32_t m_longestPause = 0;
    std::string m_failure;
    uint32_t m_failedAt = 0;
    uint32_t m_linkBackAt = 0;
    bool m_linkBackSeen = false;
    bool m_dueAtLinkBack = false;
    uint32_t m_resumedAt = 0;
    uint32_t m_resumedAfter = 0;
    uint32_t m_longestPauseAfter = 0;
};

// What a run must come to.
enum class Outcome {
    // Every message once, in order and intact, and the connection up.
    Delivered,
    // That, or the connection ends on both sides (after a message
    // delivered twice, out of order or damaged, or none at all).
    DeliveredOrClosed,
    // The connection ends on both sides, timed out.
    TimedOut
};

// Two controls on their own UDP ports and the relay between them, which
// runs in a thread of its own until the run ends.
class PairRun {
public:
    PairRun(const Impairment& impairment, uint64_t seed, uint32_t messages, Outcome outcome = Outcome::Delivered)
        : m_seed(seed), m_outcome(outcome), m_messages(messages), m_client("client", messages), m_server("server", messages)
    {
        const unsigned short clientPort = openOnAnyUdpPort(m_client);
        const unsigned short serverPort = openOnAnyUdpPort(m_server);
        m_relay = std::make_unique<ImpairmentRelay>(clientPort, serverPort, impairment, seed);
        if (clientPort == 0 || serverPort == 0 || !m_relay->open(0)) {
            m_client.fail("cannot open the UDP ports");
            return;
        }
        m_relayThread = std::thread([this] {
            while (!m_stop) m_relay->runFor(20);
        });
        m_clientId = m_client.VNet_Connect(transport_test::loopback(m_relay->port()), nullptr);
        m_started = Vornet::getTime();
        if (impairment.outageMs > 0) {
            m_client.expectLinkBackAt(m_started + impairment.outageAfterMs + impairment.outageMs);
            m_server.expectLinkBackAt(m_started + impairment.outageAfterMs + impairment.outageMs);
        }
    }
    ~PairRun()
    {
        m_stop = true;
        if (m_relayThread.joinable()) m_relayThread.join();
        m_client.Shutdown();
        m_server.Shutdown();
    }
    PairRun(const PairRun&) = delete;
    PairRun& operator=(const PairRun&) = delete;

    // One step of both controls; false once the run has ended.
    bool step(uint32_t limitMs)
    {
        if (ended()) return false;
        m_client.step();
        m_server.step();
        const uint32_t now = Vornet::getTime();
        if (m_serverId == 0) return awaitHandshake(now);
        // A connection that ended takes nothing more.
        if (m_client.count("closed") == 0) m_client.send(m_clientId, m_server.delivered());
        if (m_server.count("closed") == 0) m_server.send(m_serverId, m_client.delivered());
        m_client.watch(now);
        m_server.watch(now);
        if (m_outcome == Outcome::Delivered) {
            for (Side* side : {&m_client, &m_server}) {
                if (side->count("closed") > 0) side->fail("connection closed, reason " + std::to_string(side->find("closed")->code));
            }
        } else if (closedOnBothSides() && m_closedAt == 0) {
            m_closedAt = now;
        }
        const bool handedOver = m_client.delivered() >= m_messages && m_server.delivered() >= m_messages;
        if (m_doneAt == 0 && ((m_client.complete() && m_server.complete()) || (m_outcome != Outcome::Delivered && handedOver))) {
            m_doneAt = now;
        }
        if (now - m_started > limitMs) m_timedOut = true;
        return !ended();
    }

    bool ended() const
    {
        if (m_timedOut || m_closedAt != 0 || stillUpAfterWrongDelivery()) return true;
        const bool mayGoOn = m_outcome != Outcome::Delivered;
        return (!mayGoOn && !failure().empty()) || (m_doneAt != 0 && Vornet::getTime() - m_doneAt >= kQuietTailMs);
    }

    // A message delivered wrong, and no close on both sides in the time
    // either side could take to see the connection standing still.
    bool stillUpAfterWrongDelivery() const
    {
        if (m_outcome != Outcome::DeliveredOrClosed || closedOnBothSides()) return false;
        const uint32_t now = Vornet::getTime();
        for (const Side* side : {&m_client, &m_server}) {
            if (!side->failure().empty() && now - side->failedAt() > kCloseAfterWrongDeliveryMs) return true;
        }
        return false;
    }

    // What went wrong against the outcome expected; empty for nothing.
    std::string failure() const
    {
        std::string seen = m_client.failure().empty() ? m_server.failure() : m_client.failure();
        switch (m_outcome) {
        case Outcome::Delivered:
            break;
        case Outcome::DeliveredOrClosed:
            if (closedOnBothSides()) return "";
            if (m_client.count("closed") > 0 || m_server.count("closed") > 0) {
                seen = "connection closed on one side only; " + seen;
            } else if (!seen.empty()) {
                seen = "connection still up after a message was delivered wrong; " + seen;
            }
            break;
        case Outcome::TimedOut:
            if (!seen.empty()) break;
            if (!closedOnBothSides()) {
                seen = "connection not closed on both sides";
            } else if (m_client.find("closed")->code != eVNet_CloseTimedOut ||
                       m_server.find("closed")->code != eVNet_CloseTimedOut) {
                seen = "connection closed, reasons " + std::to_string(m_client.find("closed")->code) + " and " +
                       std::to_string(m_server.find("closed")->code);
            }
            break;
        }
        if (seen.empty() && m_timedOut) seen = "run not done in time";
        return seen;
    }

    bool closedOnBothSides() const { return m_client.count("closed") > 0 && m_server.count("closed") > 0; }
    const Side& client() const { return m_client; }
    const Side& server() const { return m_server; }

    std::string summary() const
    {
        char line[256];
        std::snprintf(line, sizeof line,
                      "seed %llu: %u and %u messages, %.1f and %.1f msg/s, longest pause %u ms and %u ms",
                      static_cast<unsigned long long>(m_seed), m_server.received(), m_client.received(),
                      m_server.rate(), m_client.rate(), m_server.longestPause(), m_client.longestPause());
        std::string text = line;
        if (m_server.dueAtLinkBack() || m_client.dueAtLinkBack()) {
            std::snprintf(line, sizeof line, "; after the link came back: moving after %u and %u ms, then pauses of %u and %u ms",
                          m_server.resumedAfter(), m_client.resumedAfter(), m_server.longestPauseAfterResuming(),
                          m_client.longestPauseAfterResuming());
            text += line;
        }
        for (const Side* side : {&m_client, &m_server}) {
            if (!side->failure().empty()) text += "; " + side->failure();
            if (const Event* closed = side->find("closed")) {
                text += std::string("; ") + (side == &m_client ? "client" : "server") + " closed, reason " +
                        std::to_string(closed->code);
            }
        }
        return text;
    }

    uint32_t longestPause() const { return std::max(m_client.longestPause(), m_server.longestPause()); }
    double slowerRate() const { return std::min(m_client.rate(), m_server.rate()); }

private:
    bool awaitHandshake(uint32_t now)
    {
        if (const Event* result = m_client.find("result")) {
            if (result->code != eVNet_ConnectAccepted) m_client.fail("connection refused");
        }
        if (const Event* established = m_server.find("established")) m_serverId = established->id;
        if (now - m_started > kHandshakeLimitMs) m_client.fail("no handshake");
        return !ended();
    }

    uint64_t m_seed;
    Outcome m_outcome;
    uint32_t m_messages;
    Side m_client;
    Side m_server;
    std::unique_ptr<ImpairmentRelay> m_relay;
    std::thread m_relayThread;
    std::atomic<bool> m_stop{false};
    unsigned m_clientId = 0;
    unsigned m_serverId = 0;
    uint32_t m_started = 0;
    uint32_t m_doneAt = 0;
    uint32_t m_closedAt = 0;
    bool m_timedOut = false;
};

// ---------------------------------------------------------------------------
// The paths

struct PathCase {
    const char* name;
    Impairment impairment;
    // Messages each way of a run in the suite.
    uint32_t messages;
    // Runs of the suite, all at once.
    uint32_t runs;
};

Impairment path(uint32_t delayMs, uint32_t jitterMs, double loss, double duplicates)
{
    Impairment impairment;
    impairment.dropProbability = loss;
    impairment.delayMs = delayMs;
    impairment.jitterMs = jitterMs;
    impairment.duplicateProbability = duplicates;
    return impairment;
}

// 2 ms, then 400 +/- 100 from the given moment.
Impairment steppingPath(uint32_t stepAfterMs)
{
    Impairment impairment = path(2, 0, 0.2, 0.05);
    impairment.stepAfterMs = stepAfterMs;
    impairment.steppedDelayMs = 400;
    impairment.steppedJitterMs = 100;
    return impairment;
}

class JitterDelivery : public LibraryFixture, public ::testing::WithParamInterface<PathCase> {
protected:
    void TearDown() override { library.Clear(); }
};

TEST_P(JitterDelivery, OrderedMessagesArriveOnceInOrderAndIntactBothWays)
{
    PathCase path = GetParam();
    if (path.impairment.stepAfterMs > 0) {
        const uint32_t stepAfterMs = path.impairment.stepAfterMs;
        path.impairment.stepAfterMs = static_cast<uint32_t>(fromEnvironment("QUILLOW_JITTER_STEP_MS", stepAfterMs));
    }
    const auto runs = static_cast<uint32_t>(fromEnvironment("QUILLOW_JITTER_RUNS", path.runs));
    const auto messages = static_cast<uint32_t>(fromEnvironment("QUILLOW_JITTER_MESSAGES", path.messages));
    const auto atOnce = static_cast<uint32_t>(fromEnvironment("QUILLOW_JITTER_AT_ONCE", runs));
    const uint64_t firstSeed = fromEnvironment("QUILLOW_RELAY_SEED", std::random_device{}());
    std::printf("%s: seeds %llu to %llu (QUILLOW_RELAY_SEED=%llu repeats them)\n", path.name,
                static_cast<unsigned long long>(firstSeed), static_cast<unsigned long long>(firstSeed + runs - 1),
                static_cast<unsigned long long>(firstSeed));
    // Bounds that only a stalled run reaches: a run ends as soon as it is done.
    const uint32_t limitMs = 60000 + messages * 1000;
    double slowest = 0.0;
    double total = 0.0;
    for (uint32_t first = 0; first < runs; first += atOnce) {
        std::vector<std::unique_ptr<PairRun>> batch;
        for (uint32_t i = first; i < std::min(runs, first + atOnce); ++i) {
            batch.push_back(std::make_unique<PairRun>(path.impairment, firstSeed + i, messages));
        }
        for (bool going = true; going;) {
            going = false;
            for (auto& run : batch) going = run->step(limitMs) || going;
            Vornet::Sleep(1);
        }
        for (auto& run : batch) {
            std::printf("  %s\n", run->summary().c_str());
            EXPECT_EQ(run->failure(), "") << run->summary();
            EXPECT_LE(run->longestPause(), kLongestPauseMs) << run->summary();
            total += run->slowerRate();
            slowest = slowest == 0.0 ? run->slowerRate() : std::min(slowest, run->slowerRate());
        }
    }
    std::printf("%s: %u runs, %u messages each way, slower direction %.1f msg/s on average, %.1f at worst\n",
                path.name, runs, messages, total / runs, slowest);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, JitterDelivery,
    ::testing::Values(PathCase{"spread100", path(2, 100, 0.0, 0.0), 48, 8},
                      PathCase{"spread100Loss20Duplicates5", path(2, 100, 0.2, 0.05), 32, 8},
                      PathCase{"delay150Spread100Loss20Duplicates5", path(150, 100, 0.2, 0.05), 16, 8},
                      PathCase{"stepTo400Spread100Loss20Duplicates5", steppingPath(1000), 24, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A link that goes down for a while, and one whose delay jumps

constexpr uint32_t kLinkChangeAtMs = 5000;
// Once the link is back, ordered data flows again within this long, and
// then at the pace it had before.
constexpr uint32_t kResumeLimitMs = 3000;
constexpr uint32_t kPauseAfterResumingLimitMs = 2000;

// 50 +/- 40 ms each way, nothing lost.
Impairment steadyPath()
{
    return path(50, 40, 0.0, 0.0);
}

Impairment outage(uint32_t lengthMs)
{
    Impairment impairment = steadyPath();
    impairment.outageAfterMs = static_cast<uint32_t>(fromEnvironment("QUILLOW_LINK_CHANGE_AT_MS", kLinkChangeAtMs));
    impairment.outageMs = lengthMs;
    return impairment;
}

// The datagrams sent in one second wait three.
Impairment delaySpike()
{
    Impairment impairment = steadyPath();
    impairment.spikeAfterMs = static_cast<uint32_t>(fromEnvironment("QUILLOW_LINK_CHANGE_AT_MS", kLinkChangeAtMs));
    impairment.spikeMs = 1000;
    impairment.spikeDelayMs = 3000;
    return impairment;
}

struct LinkCase {
    std::string name;
    Impairment impairment;
    Outcome outcome;
};

std::vector<uint32_t> listFromEnvironment(const char* name, const char* fallback)
{
    const char* given = std::getenv(name);
    std::vector<uint32_t> values;
    for (const char* at = given ? given : fallback; *at;) {
        char* end = nullptr;
        values.push_back(static_cast<uint32_t>(std::strtoul(at, &end, 10)));
        at = *end ? end + 1 : end;
    }
    return values;
}

class LinkChanges : public LibraryFixture {
protected:
    void TearDown() override { library.Clear(); }

    // Runs every case with each of the seeds, all at once; hands each run
    // to check once all have ended.
    template <typename Check>
    void runAll(const std::vector<LinkCase>& cases, uint32_t runs, uint32_t messages, uint32_t limitMs, Check check)
    {
        const uint64_t firstSeed = fromEnvironment("QUILLOW_RELAY_SEED", std::random_device{}());
        std::printf("seeds %llu to %llu (QUILLOW_RELAY_SEED=%llu repeats them), %u messages each way\n",
                    static_cast<unsigned long long>(firstSeed), static_cast<unsigned long long>(firstSeed + runs - 1),
                    static_cast<unsigned long long>(firstSeed), messages);
        std::vector<std::unique_ptr<PairRun>> batch;
        for (const LinkCase& linkCase : cases) {
            for (uint32_t i = 0; i < runs; ++i) {
                batch.push_back(std::make_unique<PairRun>(linkCase.impairment, firstSeed + i, messages, linkCase.outcome));
            }
        }
        for (bool going = true; going;) {
            going = false;
            for (auto& run : batch) going = run->step(limitMs) || going;
            Vornet::Sleep(1);
        }
        for (size_t i = 0; i < batch.size(); ++i) {
            const LinkCase& linkCase = cases[i / runs];
            std::printf("  %s, %s\n", linkCase.name.c_str(), batch[i]->summary().c_str());
            EXPECT_EQ(batch[i]->failure(), "") << linkCase.name << ", " << batch[i]->summary();
            check(linkCase, *batch[i]);
        }
    }
};

// Outages shorter than the connection time-out cost their own length and
// little more: no message is lost, repeated or reordered, the connection
// stays up, and once the link is back messages flow again within a few
// seconds at their former pace. A longer outage ends the connection on
// both sides as timed out. To run more seeds and other lengths (seconds):
//   QUILLOW_OUTAGE_RUNS=<runs a length>  QUILLOW_OUTAGE_SECONDS=4,8,14,18
//   QUILLOW_OUTAGE_MESSAGES=<messages each way>  QUILLOW_RELAY_SEED=<first seed>
TEST_F(LinkChanges, OutagesShorterThanTheTimeOutCostTheirLengthAndLittleMore)
{
    const auto runs = static_cast<uint32_t>(fromEnvironment("QUILLOW_OUTAGE_RUNS", 3));
    const auto messages = static_cast<uint32_t>(fromEnvironment("QUILLOW_OUTAGE_MESSAGES", 300));
    std::vector<LinkCase> cases;
    for (uint32_t seconds : listFromEnvironment("QUILLOW_OUTAGE_SECONDS", "4,8,18")) {
        cases.push_back({"outage of " + std::to_string(seconds) + " s", outage(seconds * 1000), Outcome::Delivered});
    }
    const uint32_t beyondTimeOut = 25000;
    cases.push_back({"outage of 25 s", outage(beyondTimeOut), Outcome::TimedOut});
    runAll(cases, runs, messages, 60000 + beyondTimeOut + messages * 100, [](const LinkCase& linkCase, const PairRun& run) {
        if (linkCase.outcome != Outcome::Delivered) return;
        for (const Side* side : {&run.client(), &run.server()}) {
            if (!side->dueAtLinkBack()) continue;
            EXPECT_LE(side->resumedAfter(), kResumeLimitMs) << linkCase.name << ", " << run.summary();
            EXPECT_LE(side->longestPauseAfterResuming(), kPauseAfterResumingLimitMs) << linkCase.name << ", " << run.summary();
        }
    });
}

// After a delay spike, copies sent before it arrive among packets sent
// after it. With four bits to number packets, such a copy cannot always be
// told from a new packet: a message may be delivered in another's place
// before the connection sees what happened. It must then end on both
// sides, never go on or stand still while it looks well; the runs that
// delivered a message wrong before the end are counted. To run more seeds:
//   QUILLOW_SPIKE_RUNS=<runs>  QUILLOW_OUTAGE_MESSAGES=<messages each way>
TEST_F(LinkChanges, DelaySpikesEndInEverythingDeliveredOrAClosedConnection)
{
    const auto runs = static_cast<uint32_t>(fromEnvironment("QUILLOW_SPIKE_RUNS", 6));
    const auto messages = static_cast<uint32_t>(fromEnvironment("QUILLOW_OUTAGE_MESSAGES", 300));
    int delivered = 0;
    int closed = 0;
    int wrongBeforeClosing = 0;
    runAll({{"delay spike of 3 s", delaySpike(), Outcome::DeliveredOrClosed}}, runs, messages,
           100000 + messages * 100, [&](const LinkCase&, const PairRun& run) {
               const bool wrong = !run.client().failure().empty() || !run.server().failure().empty();
               if (run.closedOnBothSides()) {
                   ++closed;
                   wrongBeforeClosing += wrong ? 1 : 0;
               } else if (run.failure().empty()) {
                   ++delivered;
               }
           });
    std::printf("delay spike: %u runs, %d delivered everything, %d closed on both sides (%d of them after a message "
                "delivered wrong)\n",
                runs, delivered, closed, wrongBeforeClosing);
}

}  // namespace
