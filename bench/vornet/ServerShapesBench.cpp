// A game server in the shapes it has, on the stepped clock: moving objects
// seen by 16 (or 64) in-process clients at 100 ms lag, at the connections'
// default packets and at 100 to 1,200 bytes a packet; the same beside 200 still
// objects that each send two small reliable ordered events a second, or
// beside small ordered messages to each client, one a frame or 20 a
// second; and a
// backlog, 200 objects each sending eight a second, more than the links
// take, for 30 s; and movers whose traffic pauses, standing still for
// 2 s and moving for 2 s, or 2 s at 40% loss and 2 s at none, over and
// over. Each reports the server's own processor time per game
// second (its objects giving their state, its input, output and replicator
// steps, on the thread's processor clock), the 99th percentile of its
// output step, what its clients received each second, and the allocations
// the server's own calls made through the library's allocation hooks per
// update or event received. The backlog also reports its output step's
// time per game second in the first, a middle and the last 5 s, so that a
// frame's cost can be seen to follow the backlog or not. The movers'
// memory runs of their own report beside these figures the bytes the
// server holds of what its own calls made, counted through the hooks, at
// the end of the 20 s, once its clients have all left and 30 s later, and
// what it holds at the end beyond what it held with its objects registered
// before any client came, over the object-client pairs: what a pair holds.
// Counting the bytes costs processor time, which the other runs measure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/vornet/CountedAllocations.h"
#include "bench/vornet/FrameFigures.h"
#include "platform/Clock.h"
#include "tests/vornet/MovingCrowd.h"
#include "tests/vornet/TestClock.h"

namespace {

// How long the crowd moves before the server is measured, and for how long.
struct Run {
    uint32_t settleMs = 4000;
    uint32_t measuredMs = 16000;
};

// What one run measured.
struct Measured {
    moving_crowd::ServerLoad load;
    uint32_t updates = 0;
    uint64_t events = 0;
    uint64_t messages = 0;
    double seconds = 0;
    // With the bytes counted: the bytes the server holds with its objects
    // registered and no client yet, with its clients, after they have left
    // and 30 s later; the pairs of objects and clients.
    int64_t liveBytesNoClient = 0;
    int64_t liveBytes = 0;
    int64_t liveBytesLeft = 0;
    int64_t liveBytesLongLeft = 0;
    double pairs = 0;
};

// Makes a crowd of that size on that link, on a stepped clock, lets it
// move for the run's settling time and then measures the server, and with
// the bytes counted, what it holds then, once its clients have left and
// after its objects moved on alone for 30 s;
// false, the benchmark skipped, when the clients did not get every object
// or the server did not see them leave.
bool measureCrowd(benchmark::State& state, int objects, int clients, const moving_crowd::Link& link, const Run& run,
                  Measured& measured, bool countBytes = false)
{
    CountedAllocations counted(countBytes);
    stepped_clock::TestClock clock;
    Vornet library;
    bool started = library.Init();
    HookedMemory::mark(false);
    moving_crowd::Crowd crowd(objects, clients, link, [&](uint32_t ms) { clock.advance(ms); });
    crowd.markServerCalls(HookedMemory::mark);
    started = started && crowd.open();
    const int64_t liveBytesNoClient = CountedAllocations::liveBytes();
    started = started && crowd.start();
    if (!started) {
        state.SkipWithError("the clients did not receive every object");
        return false;
    }
    const uint32_t measureFrom = crowd.now() + run.settleMs;
    while (crowd.now() < measureFrom) crowd.trafficFrame();
    measured = Measured{};
    measured.liveBytesNoClient = liveBytesNoClient;
    measured.load.clock = platform::threadCpuMicroseconds;
    measured.load.allocationsSoFar = CountedAllocations::soFar;
    crowd.restartArrivals();
    const uint64_t messagesBefore = crowd.messagesTaken();
    crowd.measureServer(&measured.load);
    while (crowd.now() < measureFrom + run.measuredMs) crowd.trafficFrame();
    crowd.measureServer(nullptr);
    measured.updates = crowd.arrivals().updates;
    measured.events = crowd.eventNodeEventsTaken();
    measured.messages = crowd.messagesTaken() - messagesBefore;
    measured.seconds = double(measured.load.outputMicros.size()) * moving_crowd::kFrameMs / 1000.0;
    if (!countBytes) return true;
    measured.liveBytes = CountedAllocations::liveBytes();
    measured.pairs = double(objects + int(link.eventNodes)) * clients;
    if (!crowd.clientsLeave()) {
        state.SkipWithError("the server did not see every client leave");
        return false;
    }
    measured.liveBytesLeft = CountedAllocations::liveBytes();
    const uint32_t leftAt = crowd.now();
    while (crowd.now() < leftAt + 30000) crowd.frame(true);
    measured.liveBytesLongLeft = CountedAllocations::liveBytes();
    return true;
}

// The output step's milliseconds per game second over the frames of
// [fromMs, toMs) of the measured time.
double outputMsPerSecond(const std::vector<uint32_t>& micros, uint32_t fromMs, uint32_t toMs)
{
    const size_t first = std::min(micros.size(), size_t(fromMs / moving_crowd::kFrameMs));
    const size_t last = std::min(micros.size(), size_t(toMs / moving_crowd::kFrameMs));
    if (last <= first) return 0;
    uint64_t total = 0;
    for (size_t i = first; i < last; ++i) total += micros[i];
    return double(total) / 1000.0 / (double(last - first) * moving_crowd::kFrameMs / 1000.0);
}

void report(benchmark::State& state, const Measured& measured)
{
    const moving_crowd::ServerLoad& load = measured.load;
    const double seconds = measured.seconds > 0 ? measured.seconds : 1;
    const double received = double(measured.updates) + double(measured.events);
    state.counters["server_cpu_ms_per_game_s"] = double(load.cpuMicros) / 1000.0 / seconds;
    state.counters["output_ms_per_game_s"] = outputMsPerSecond(load.outputMicros, 0, UINT32_MAX);
    state.counters["output_p99_ms"] = percentile99Ms(load.outputMicros);
    state.counters["updates_per_s"] = double(measured.updates) / seconds;
    state.counters["events_per_s"] = double(measured.events) / seconds;
    if (measured.messages) state.counters["messages_per_s"] = double(measured.messages) / seconds;
    state.counters["allocs_per_game_s"] = double(load.allocations) / seconds;
    state.counters["allocs_per_received"] = received > 0 ? double(load.allocations) / received : 0;
    if (measured.pairs == 0) return;
    state.counters["live_mb"] = double(measured.liveBytes) / 1e6;
    state.counters["live_mb_clients_left"] = double(measured.liveBytesLeft) / 1e6;
    state.counters["live_mb_30s_after_left"] = double(measured.liveBytesLongLeft) / 1e6;
    state.counters["live_bytes_per_pair"] = double(measured.liveBytes - measured.liveBytesNoClient) / measured.pairs;
}

moving_crowd::Link gameLink(int64_t bytesPerPacket)
{
    moving_crowd::Link link;
    link.lagMs = 100;
    link.bytesPerPacket = static_cast<unsigned short>(bytesPerPacket);
    return link;
}

// N moving objects seen by C clients that ask for that many bytes a packet
// (0: the connections' default).
void ServerShapesMovers(benchmark::State& state)
{
    Measured measured;
    for (auto _ : state) {
        if (!measureCrowd(state, int(state.range(0)), int(state.range(1)), gameLink(state.range(2)), Run{},
                          measured))
            return;
    }
    report(state, measured);
}

BENCHMARK(ServerShapesMovers)
    ->Args({1000, 16, 1200})
    ->Args({1000, 16, 600})
    ->Args({1000, 16, 300})
    ->Args({1000, 16, 100})
    ->Args({1000, 16, 0})
    ->Args({2000, 16, 100})
    ->Args({2000, 16, 0})
    ->ArgNames({"objects", "clients", "bytes_per_packet"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same with the server's bytes counted, at 16 and 64 clients.
void ServerShapesMoversMemory(benchmark::State& state)
{
    Measured measured;
    for (auto _ : state) {
        if (!measureCrowd(state, int(state.range(0)), int(state.range(1)), gameLink(state.range(2)), Run{},
                          measured, true))
            return;
    }
    report(state, measured);
}

BENCHMARK(ServerShapesMoversMemory)
    ->Args({1000, 16, 0})
    ->Args({1000, 16, 1200})
    ->Args({2000, 16, 0})
    ->Args({2000, 16, 1200})
    ->Args({1000, 64, 0})
    ->Args({1000, 64, 1200})
    ->Args({4000, 16, 0})
    ->Args({4000, 16, 1200})
    ->ArgNames({"objects", "clients", "bytes_per_packet"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// N moving objects seen by C clients that ask for that many bytes a
// packet, their traffic pausing every 2 s: the movers stand still for 2 s
// (pause 0), or the link loses 40% of the datagrams each way for 2 s
// (pause 1), then they move on a clean link for 2 s. The measured 16 s
// are four whole rounds, from the start of a pause.
void ServerShapesMoversPausing(benchmark::State& state)
{
    moving_crowd::Link link = gameLink(state.range(2));
    link.pauses.everyMs = 2000;
    link.pauses.still = state.range(3) == 0;
    link.pauses.loss = state.range(3) == 1 ? 0.4f : 0;
    Measured measured;
    for (auto _ : state) {
        if (!measureCrowd(state, int(state.range(0)), int(state.range(1)), link, Run{}, measured)) return;
    }
    report(state, measured);
}

BENCHMARK(ServerShapesMoversPausing)
    ->Args({1000, 16, 1200, 0})
    ->Args({1000, 16, 1200, 1})
    ->Args({1000, 16, 0, 0})
    ->ArgNames({"objects", "clients", "bytes_per_packet", "pause"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 1,000 moving objects and E still ones, each of those sending every client
// a small reliable ordered event every P ms, seen by 16 clients that ask
// for that many bytes a packet (0: the connections' default).
void ServerShapesMoversBesideEvents(benchmark::State& state)
{
    moving_crowd::Link link = gameLink(state.range(2));
    link.eventNodes = uint32_t(state.range(0));
    link.eventNodeEveryMs = uint32_t(state.range(1));
    Measured measured;
    for (auto _ : state) {
        if (!measureCrowd(state, 1000, 16, link, Run{}, measured)) return;
    }
    report(state, measured);
}

BENCHMARK(ServerShapesMoversBesideEvents)
    ->Args({200, 500, 1200})
    ->Args({200, 500, 0})
    ->ArgNames({"event_nodes", "every_ms", "bytes_per_packet"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 1,000 moving objects seen by 16 clients that ask for that many bytes a
// packet (0: the connections' default), and the server sends each client a
// small ordered message every P ms: at 16 ms one a frame, so that messages
// wait at every send opportunity of the in-process links.
void ServerShapesMoversBesideMessages(benchmark::State& state)
{
    moving_crowd::Link link = gameLink(state.range(1));
    link.messageEveryMs = uint32_t(state.range(0));
    Measured measured;
    for (auto _ : state) {
        if (!measureCrowd(state, 1000, 16, link, Run{}, measured)) return;
    }
    report(state, measured);
}

BENCHMARK(ServerShapesMoversBesideMessages)
    ->Args({16, 1200})
    ->Args({16, 0})
    ->Args({50, 0})
    ->ArgNames({"every_ms", "bytes_per_packet"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// E still objects each sending 16 clients a small reliable ordered event
// every P ms at the connections' default packets, more than the eight
// ordered events a round trip lets through: the queues grow for the whole
// 30 s measured from the first event.
void ServerShapesEventBacklog(benchmark::State& state)
{
    moving_crowd::Link link = gameLink(0);
    link.eventNodes = uint32_t(state.range(0));
    link.eventNodeEveryMs = uint32_t(state.range(1));
    Run run;
    run.settleMs = 0;
    run.measuredMs = 30000;
    Measured measured;
    for (auto _ : state) {
        if (!measureCrowd(state, 0, 16, link, run, measured)) return;
    }
    report(state, measured);
    const std::vector<uint32_t>& output = measured.load.outputMicros;
    const double early = outputMsPerSecond(output, 0, 5000);
    const double late = outputMsPerSecond(output, 25000, 30000);
    state.counters["output_ms_per_s_0_5"] = early;
    state.counters["output_ms_per_s_15_20"] = outputMsPerSecond(output, 15000, 20000);
    state.counters["output_ms_per_s_25_30"] = late;
    state.counters["output_late_over_early"] = early > 0 ? late / early : 0;
}

BENCHMARK(ServerShapesEventBacklog)
    ->Args({200, 125})
    ->ArgNames({"event_nodes", "every_ms"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
