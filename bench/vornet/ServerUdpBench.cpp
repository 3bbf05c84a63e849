// A game server over real UDP on 127.0.0.1: N moving objects (moving as the
// moving crowd's do, their velocity changing every frame) in this process,
// C clients in another (vornet_server_udp_peer) that ask for P packets a
// second of B bytes (none asked for at 0 bytes: the connections' default),
// both stepping every 16 ms of the real clock. After the clients have
// settled for 12 s, 30 s are measured: the processor time of this whole
// process per second, the 99th percentile of the server's output step
// (thread processor time), the movement updates the clients received each
// second, the allocations made through the library's allocation hooks per
// update received.
//
// What a pair holds: the bytes held 20 s after the clients' process started
// beyond what was held with the objects registered before the clients came,
// for each object and client. It is read while every client is there: by
// the time the clients' process says it has measured, its clients are
// leaving. The process's figure (malloc's own count) is given in every run;
// it is the server's alone where the bytes are not counted, as counting
// keeps a table entry for every block held. With the bytes counted (which
// costs processor time) the library's figure, counted through its hooks,
// is given too.
//
// QUILLOW_UDP_PEER_CORE=N pins the clients' process to that core, so that
// it does not share the server's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "bench/vornet/CountedAllocations.h"
#include "bench/vornet/FrameFigures.h"
#include "platform/Clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/vornet/MovingCrowd.h"
#include "tests/vornet/UdpPortSupport.h"

namespace {

constexpr uint32_t kSettleSeconds = 12;
constexpr uint32_t kMeasureSeconds = 30;
// How long the clients' process may take to say it measured, beyond the
// time it measures.
constexpr uint32_t kPeerSlackMs = 20000;
// When what a pair holds is read, after the clients' process started.
constexpr uint32_t kHeldAfterMs = 20000;

// The server's objects, moving along x at a constant speed and on a sine
// along y.
class Movers {
public:
    Movers(int count, moving_crowd::Endpoint& server)
    {
        for (int i = 0; i < count; ++i) {
            m_movers.push_back(std::make_unique<moving_crowd::Mover>(&m_motionStart, nullptr));
            m_movers.back()->node.registerNodeDynamic(server.classId, &server);
        }
        give();
    }

    void give()
    {
        const float t = float(Vornet::getTime() - m_motionStart);
        for (size_t i = 0; i < m_movers.size(); ++i) {
            const float phase = t / moving_crowd::kSwingMs + float(i);
            const float position[2] = {moving_crowd::kSpeed * t,
                                       moving_crowd::kSwing * std::sin(phase) + float(i) * 100.0f};
            const float velocity[2] = {moving_crowd::kSpeed,
                                       moving_crowd::kSwing / moving_crowd::kSwingMs * std::cos(phase)};
            m_movers[i]->setState(position, velocity);
        }
    }

private:
    const uint32_t m_motionStart = Vornet::getTime();
    std::vector<std::unique_ptr<moving_crowd::Mover>> m_movers;
};

// What the measured seconds saw.
struct Measured {
    uint64_t cpuMicros = 0;
    uint64_t allocations = 0;
    std::vector<uint32_t> outputMicros;
    double seconds = 0;
    uint64_t updates = 0;
    size_t proxies = 0;
    // The library's bytes held, and the process's, before the clients
    // came and while they were there.
    int64_t liveBefore = 0;
    int64_t liveWith = 0;
    int64_t mallocBefore = 0;
    int64_t mallocWith = 0;
};

// Bytes the process holds in blocks malloc made and has not had back.
int64_t processMallocBytes()
{
    return int64_t(mallinfo2().uordblks);
}

std::vector<std::string> peerCommand(unsigned short port, benchmark::State& state)
{
    std::vector<std::string> command;
    if (const char* core = std::getenv("QUILLOW_UDP_PEER_CORE")) command = {"/usr/bin/taskset", "-c", core};
    const std::vector<std::string> arguments = {QUILLOW_SERVER_UDP_PEER,
                                                std::to_string(port),
                                                std::to_string(state.range(1)),
                                                std::to_string(state.range(2)),
                                                std::to_string(state.range(3)),
                                                std::to_string(kSettleSeconds),
                                                std::to_string(kMeasureSeconds)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Whether the clients' process has said the text so far; its output is
// read at most every 100 ms, so that reading it costs the server little.
class PeerOutput {
public:
    explicit PeerOutput(quillow::test::ChildProcess& peer) : m_peer(peer) {}
    bool says(const char* text, bool readNow = false)
    {
        if (readNow || Vornet::getTime() >= m_nextReadAt) {
            m_nextReadAt = Vornet::getTime() + 100;
            m_output = m_peer.output();
        }
        return m_output.find(text) != std::string::npos;
    }
    const std::string& last() const { return m_output; }

private:
    quillow::test::ChildProcess& m_peer;
    uint32_t m_nextReadAt = 0;
    std::string m_output;
};

// Steps the server every 16 ms until the clients' process has measured;
// false with the reason when it failed.
bool serve(moving_crowd::Endpoint& server, Movers& movers, quillow::test::ChildProcess& peer, Measured& measured,
           std::string& failure)
{
    PeerOutput output(peer);
    bool measuring = false;
    uint64_t cpuAtStart = 0;
    uint64_t allocationsAtStart = 0;
    uint32_t measureStart = 0;
    const uint32_t deadline = Vornet::getTime() + (kSettleSeconds + kMeasureSeconds) * 1000 + kPeerSlackMs;
    const uint32_t heldAt = Vornet::getTime() + kHeldAfterMs;
    bool held = false;
    // The server's window runs from when it reads that the clients measure
    // to when it reads that they have, both read at the same pace.
    while (!output.says("updates ")) {
        const uint32_t frameStart = Vornet::getTime();
        // It may have said its last line and exited since it was last read.
        if ((frameStart >= deadline || peer.exited()) && !output.says("updates ", true)) {
            failure = "the clients' process did not finish: " + output.last();
            return false;
        }
        if (!measuring && output.says("measuring")) {
            measuring = true;
            cpuAtStart = platform::processCpuMicroseconds();
            allocationsAtStart = CountedAllocations::soFar();
            measureStart = frameStart;
        }
        if (!held && frameStart >= heldAt) {
            held = true;
            measured.liveWith = CountedAllocations::liveBytes();
            measured.mallocWith = processMallocBytes();
        }
        movers.give();
        server.VNet_processInput(eVNet_NoBlock);
        const uint64_t outputStart = platform::threadCpuMicroseconds();
        server.VNet_processOutput();
        if (measuring) measured.outputMicros.push_back(uint32_t(platform::threadCpuMicroseconds() - outputStart));
        server.VNet_processReplicators(moving_crowd::kFrameMs);
        const uint32_t spent = Vornet::getTime() - frameStart;
        if (spent < moving_crowd::kFrameMs) Vornet::Sleep(moving_crowd::kFrameMs - spent);
    }
    if (measuring) {
        measured.cpuMicros = platform::processCpuMicroseconds() - cpuAtStart;
        measured.allocations = CountedAllocations::soFar() - allocationsAtStart;
        measured.seconds = double(Vornet::getTime() - measureStart) / 1000.0;
    }
    const std::string& said = output.last();
    const size_t at = said.find("updates ");
    unsigned long long updates = 0;
    size_t proxies = 0;
    if (std::sscanf(said.c_str() + at, "updates %llu proxies %zu", &updates, &proxies) != 2 || measured.seconds == 0) {
        failure = "the clients' process said: " + said;
        return false;
    }
    measured.updates = updates;
    measured.proxies = proxies;
    return true;
}

// N moving objects, C clients asking for P packets a second of B bytes;
// the bytes counted or not.
void ServerOverUdp(benchmark::State& state)
{
    Measured measured;
    for (auto _ : state) {
        CountedAllocations counted(state.range(4) != 0);
        Vornet library;
        if (!library.Init()) {
            state.SkipWithError("the library did not start");
            return;
        }
        library.setLogLevel(0);
        std::string failure;
        {
            uint32_t motionStart = Vornet::getTime();
            moving_crowd::Endpoint server(&motionStart, false);
            const unsigned short port = port_test::openOnAnyUdpPort(server);
            // The clients' requests alone set what goes to each, as on the
            // in-process links.
            server.VNet_setUpstreamLimit(0, 0);
            Movers movers(int(state.range(0)), server);
            const std::string outputPath =
                (std::filesystem::temp_directory_path() / ("vornet_server_udp_peer." + std::to_string(getpid()))).string();
            measured = Measured{};
            measured.liveBefore = CountedAllocations::liveBytes();
            measured.mallocBefore = processMallocBytes();
            quillow::test::ChildProcess peer(peerCommand(port, state), outputPath);
            if (!port || !peer.started())
                failure = "the server's port or the clients' process did not open";
            else
                serve(server, movers, peer, measured, failure);
            peer.stop(5000);
        }
        library.Clear();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    const double seconds = measured.seconds;
    state.counters["server_process_cpu_ms_per_s"] = double(measured.cpuMicros) / 1000.0 / seconds;
    state.counters["output_p99_ms"] = percentile99Ms(measured.outputMicros);
    state.counters["updates_per_s"] = double(measured.updates) / double(kMeasureSeconds);
    state.counters["proxies"] = double(measured.proxies);
    state.counters["allocs_per_s"] = double(measured.allocations) / seconds;
    state.counters["allocs_per_received"] =
        measured.updates ? double(measured.allocations) / seconds / (double(measured.updates) / kMeasureSeconds) : 0;
    state.counters["measured_s"] = seconds;
    const double pairs = double(state.range(0)) * double(state.range(1));
    state.counters["malloc_bytes_per_pair"] = double(measured.mallocWith - measured.mallocBefore) / pairs;
    if (!state.range(4)) return;
    state.counters["live_mb"] = double(measured.liveWith) / 1e6;
    state.counters["live_bytes_per_pair"] = double(measured.liveWith - measured.liveBefore) / pairs;
}

BENCHMARK(ServerOverUdp)
    ->ArgsProduct({{1000, 2000, 4000}, {16}, {1200}, {60}, {0, 1}})
    ->ArgsProduct({{1000, 2000, 4000}, {16}, {0}, {0}, {0, 1}})
    ->ArgsProduct({{1000}, {64}, {1200}, {60}, {0, 1}})
    ->ArgsProduct({{1000}, {64}, {0}, {0}, {0, 1}})
    ->ArgNames({"objects", "clients", "bytes_per_packet", "packets_per_s", "bytes_counted"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
