// The node section of a server whose moving objects need more than the
// connections' default limits carry: N objects seen by 2 in-process
// clients at 100 ms lag, 20 s of motion on a stepped clock. Beside the
// time the run takes, what the server's packets carried and how old the
// updates were that the proxies received in the last 5 s, and the most
// items that waited for one object and client. On a thin link, 200
// objects seen by one client that asks for 60 or 100 bytes per packet, at
// 50 ms lag, beside a still object that sends it an event every 250 ms:
// also the fewest and most updates one object's proxy received in the
// last 5 s and the longest wait of an event.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/vornet/FrameFigures.h"
#include "platform/Clock.h"
#include "tests/vornet/MovingCrowd.h"
#include "tests/vornet/TestClock.h"

namespace {

constexpr uint32_t kMotionMs = 20000;
constexpr uint32_t kMeasuredMs = 5000;

// What the server's packets carried in the last kMeasuredMs of the motion,
// how old the updates were that arrived then, and the longest queue.
struct Traffic {
    double bytesPerPacket = 0;
    moving_crowd::Arrivals arrivals;
    size_t longestQueue = 0;
};

// Runs the crowd's motion until endMs after it started, its arrivals
// counted over the last kMeasuredMs alone.
Traffic moveAndMeasure(moving_crowd::Crowd& crowd, uint32_t endMs = kMotionMs)
{
    while (crowd.now() < endMs - kMeasuredMs) crowd.frame(true);
    crowd.restartArrivals();
    const uint64_t bytes = crowd.bytesSent();
    const uint64_t packets = crowd.packetsSent();
    while (crowd.now() < endMs) crowd.frame(true);
    Traffic traffic;
    traffic.bytesPerPacket = double(crowd.bytesSent() - bytes) / double(crowd.packetsSent() - packets);
    traffic.arrivals = crowd.arrivals();
    traffic.longestQueue = crowd.longestQueue();
    return traffic;
}

void reportTraffic(benchmark::State& state, const Traffic& traffic)
{
    const moving_crowd::Arrivals& arrivals = traffic.arrivals;
    state.counters["bytes_per_packet"] = traffic.bytesPerPacket;
    state.counters["update_age_mean_ms"] = arrivals.updates ? arrivals.totalAge / arrivals.updates : 0;
    state.counters["update_age_max_ms"] = arrivals.oldest;
    state.counters["longest_queue"] = double(traffic.longestQueue);
}

// Makes a crowd of that size on that link, on a stepped clock, and once
// its clients have every object hands it to measure; false, the benchmark
// skipped, when they did not get them.
template <typename Measure>
bool withStartedCrowd(benchmark::State& state, int objects, int clients, const moving_crowd::Link& link,
                      Measure measure)
{
    stepped_clock::TestClock clock;
    Vornet library;
    bool started = library.Init();
    moving_crowd::Crowd crowd(objects, clients, link, [&](uint32_t ms) { clock.advance(ms); });
    started = started && crowd.start();
    if (!started) {
        state.SkipWithError("the clients did not receive every object");
        return false;
    }
    measure(crowd);
    return true;
}

void NodeSectionMovingObjects(benchmark::State& state)
{
    Traffic traffic;
    for (auto _ : state) {
        const bool ran = withStartedCrowd(state, int(state.range(0)), 2, moving_crowd::Link{100},
                                          [&](moving_crowd::Crowd& crowd) { traffic = moveAndMeasure(crowd); });
        if (!ran) return;
    }
    reportTraffic(state, traffic);
    state.counters["updates_per_s"] = traffic.arrivals.updates / (kMeasuredMs / 1000.0);
}

BENCHMARK(NodeSectionMovingObjects)
    ->Arg(20)
    ->Arg(100)
    ->Arg(400)
    ->ArgNames({"objects"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void NodeSectionThinLink(benchmark::State& state)
{
    Traffic traffic;
    uint32_t fewest = 0;
    uint32_t most = 0;
    uint32_t eventWait = 0;
    size_t eventsMissing = 0;
    moving_crowd::Link link;
    link.lagMs = 50;
    link.bytesPerPacket = static_cast<unsigned short>(state.range(0));
    link.eventEveryMs = 250;
    for (auto _ : state) {
        const bool ran = withStartedCrowd(state, 200, 1, link, [&](moving_crowd::Crowd& crowd) {
            traffic = moveAndMeasure(crowd);
            fewest = crowd.fewestUpdates();
            most = crowd.mostUpdates();
            eventWait = crowd.longestEventWait(0, kMotionMs);
            eventsMissing = crowd.eventsMissing();
        });
        if (!ran) return;
    }
    reportTraffic(state, traffic);
    state.counters["updates_fewest"] = fewest;
    state.counters["updates_most"] = most;
    state.counters["event_wait_max_ms"] = eventWait;
    state.counters["events_missing"] = double(eventsMissing);
}

BENCHMARK(NodeSectionThinLink)
    ->Arg(60)
    ->Arg(100)
    ->ArgNames({"bytes_per_packet"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A game server's load: N objects seen by C in-process clients at 100 ms
// lag, at the connections' default packets or at 100 bytes, 20 s of motion
// on the stepped clock. What is measured is the server's own processor
// time (its objects giving their state, its input, output and replicator
// steps) per second of game time, and the 99th percentile of its output
// step per frame, beside the updates its clients received.
void NodeSectionServerLoad(benchmark::State& state)
{
    Traffic traffic;
    moving_crowd::ServerLoad load;
    moving_crowd::Link link;
    link.lagMs = 100;
    link.bytesPerPacket = static_cast<unsigned short>(state.range(2));
    for (auto _ : state) {
        const bool ran =
            withStartedCrowd(state, int(state.range(0)), int(state.range(1)), link, [&](moving_crowd::Crowd& crowd) {
                load = moving_crowd::ServerLoad{};
                load.clock = platform::threadCpuMicroseconds;
                crowd.measureServer(&load);
                traffic = moveAndMeasure(crowd, crowd.now() + kMotionMs);
            });
        if (!ran) return;
    }
    state.counters["server_cpu_ms_per_game_s"] =
        cpuMsPerGameSecond(load.cpuMicros, load.outputMicros.size(), moving_crowd::kFrameMs);
    state.counters["output_p99_ms"] = percentile99Ms(load.outputMicros);
    state.counters["updates_per_s"] = traffic.arrivals.updates / (kMeasuredMs / 1000.0);
    state.counters["update_age_mean_ms"] =
        traffic.arrivals.updates ? traffic.arrivals.totalAge / traffic.arrivals.updates : 0;
}

BENCHMARK(NodeSectionServerLoad)
    ->Args({1000, 16, 0})
    ->Args({1000, 16, 100})
    ->Args({2000, 16, 0})
    ->Args({2000, 16, 100})
    ->Args({1000, 1, 0})
    ->ArgNames({"objects", "clients", "bytes_per_packet"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
