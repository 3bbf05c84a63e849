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

// Runs the crowd's motion to its end, its arrivals counted over the last
// kMeasuredMs alone.
Traffic moveAndMeasure(moving_crowd::Crowd& crowd)
{
    while (crowd.now() < kMotionMs - kMeasuredMs) crowd.frame(true);
    crowd.restartArrivals();
    const uint64_t bytes = crowd.bytesSent();
    const uint64_t packets = crowd.packetsSent();
    while (crowd.now() < kMotionMs) crowd.frame(true);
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

void NodeSectionMovingObjects(benchmark::State& state)
{
    Traffic traffic;
    for (auto _ : state) {
        stepped_clock::TestClock clock;
        {
            Vornet library;
            bool started = library.Init();
            moving_crowd::Crowd crowd(int(state.range(0)), 2, 100, [&](uint32_t ms) { clock.advance(ms); });
            started = started && crowd.start();
            if (!started) {
                state.SkipWithError("the clients did not receive every object");
                return;
            }
            traffic = moveAndMeasure(crowd);
        }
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
    for (auto _ : state) {
        stepped_clock::TestClock clock;
        {
            Vornet library;
            bool started = library.Init();
            moving_crowd::Link link;
            link.lagMs = 50;
            link.bytesPerPacket = static_cast<unsigned short>(state.range(0));
            link.eventEveryMs = 250;
            moving_crowd::Crowd crowd(200, 1, link, [&](uint32_t ms) { clock.advance(ms); });
            started = started && crowd.start();
            if (!started) {
                state.SkipWithError("the client did not receive every object");
                return;
            }
            traffic = moveAndMeasure(crowd);
            fewest = crowd.fewestUpdates();
            most = crowd.mostUpdates();
            eventWait = crowd.longestEventWait(0, kMotionMs);
            eventsMissing = crowd.eventsMissing();
        }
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

}  // namespace
