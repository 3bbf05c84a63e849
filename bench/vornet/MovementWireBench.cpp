// The movement replicator over the wire: 100 moving objects on a server and
// their proxies on a client, over in-process sockets with the library clock
// stepped by the simulation (30 packets a second, 50 ms lag each way).
// Bytes per second per object as the server's connection counts them, and
// the proxies' RMS error, by threshold and loss, against nodes that send
// their position as two floats whenever it changed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "MovementPath.h"
#include "tests/vornet/AcceptingEndpoint.h"
#include "vornet/src/vornet_clock.h"
#include "vornet/vornet.h"
#include "vornet/vornet_control.h"
#include "vornet/vornet_node.h"
#include "vornet/vornet_replicator_movement.h"

namespace {

using movement_bench::Path;

// Each step is one 16 ms frame, so the 20000 ms run is 1250 steps.
constexpr int kObjects = 100;
constexpr uint32_t kTick = 16;
constexpr uint32_t kDuration = 20000;
// Set as lag on both endpoints, so each way of the trip carries it.
constexpr uint32_t kLag = 50;
// The same bit width is used for the movement replicator and for each position float, so both
// kinds of node are compared at equal precision.
constexpr unsigned char kBits = 16;
constexpr float kSpeed = 0.1f;

// This is the library clock while a run is on: step() advances it by one frame and report() resets
// it to one second before each run.
std::atomic<uint64_t> simulatedMicros{0};

uint64_t simulatedClock()
{
    return simulatedMicros.load();
}

// Has empty callbacks, so the movement replicator has a listener that does nothing.
struct Quiet : VNet_MoveUpdateListener<float> {
    void onInputReceived(VNet_BitStream*, bool, unsigned int, unsigned int) override {}
    void onLocalInput(VNet_BitStream*) override {}
    void onCorrection(float*, float*, float*, bool, unsigned int) override {}
    void onUpdateReceived(VNet_BitStream*, float*, float*, float*, unsigned int) override {}
};

// A moving object: by dead reckoning with the given error threshold, or,
// with threshold 0, its position as two replicated floats.
struct Mover {
    // A threshold above 0 picks the movement replicator with a constant error threshold. At 0 the
    // node gets one float replicator for each of the two position elements.
    explicit Mover(float threshold)
    {
        node.beginReplicationSetup(2);
        if (threshold > 0) {
            movement = new VNet_Replicate_Movement<float, 2>(kBits, 0x01, VNET_RULE_AUTHORITY_TO_PROXY, 0, -1, -1);
            movement->setUpdateListener(&quiet);
            static_cast<VNet_RSetupMovement<float>*>(movement->getSetup())->setConstantErrorThreshold(threshold);
            node.addReplicator(movement, true);
        } else {
            for (float& element : position) node.addReplicationFloat(&element, kBits, 0x01, VNET_RULE_AUTHORITY_TO_PROXY);
        }
        node.endReplicationSetup();
    }

    // Velocity is handed over only when the path starts a new arc; otherwise it is null. The
    // const_casts exist because updateState takes non-const pointers.
    void move(const Path& path, bool newArc)
    {
        if (movement) {
            float* velocity = newArc ? const_cast<float*>(path.velocity) : nullptr;
            movement->updateState(const_cast<float*>(path.position), velocity, nullptr, false);
        } else {
            position[0] = path.position[0];
            position[1] = path.position[1];
        }
    }

    // On a proxy this gives what the client would show: the extrapolated position, or the two
    // received floats.
    void shown(float* out)
    {
        if (movement) {
            movement->getExtrapolatedPosition(0, out);
        } else {
            out[0] = position[0];
            out[1] = position[1];
        }
    }

    VNet_Node node;
    Quiet quiet;
    VNet_Replicate_Movement<float, 2>* movement = nullptr;
    float position[2] = {0, 0};
};

class Endpoint : public AcceptingEndpoint<Mover> {
public:
    explicit Endpoint(float threshold) : threshold(threshold) {}

    const float threshold;
    const unsigned classId = VNet_registerClass("Mover", 0);

protected:
    // Proxies are built with the endpoint's own threshold, so their replicator layout matches the
    // server's objects.
    std::unique_ptr<Mover> makeProxy() override { return std::make_unique<Mover>(threshold); }
};

struct Outcome {
    double bytesPerSecondPerObject = 0;
    double rmsError = 0;
    bool ready = false;
};

// Everything of one run; the members go in reverse order, the library last.
struct Run {
    explicit Run(float threshold) : server(threshold), client(threshold) {}

    Vornet library;
    Endpoint server;
    Endpoint client;
    std::vector<std::unique_ptr<Mover>> objects;
    std::vector<Path> paths;

    // The client and the server each read, then write, then run their replicators. Only then does
    // the shared clock move 16000 µs, so every call in one step sees the same time.
    void step()
    {
        client.VNet_processInput(eVNet_NoBlock);
        client.VNet_processOutput();
        server.VNet_processInput(eVNet_NoBlock);
        server.VNet_processOutput();
        client.VNet_processReplicators(kTick);
        server.VNet_processReplicators(kTick);
        simulatedMicros += kTick * 1000u;
    }

    bool start(unsigned seed)
    {
        // The server listens on local port 1 and the client uses port 2.
        if (!server.VNet_initSockets(false, 0, 1, 0) || !client.VNet_initSockets(false, 0, 2, 0)) return false;
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(std::make_unique<Mover>(server.threshold));
            objects.back()->node.registerNodeDynamic(server.classId, &server);
            // The seeds differ for each object and each run; for example, seed 2 and object 7 give
            // 2007.
            paths.emplace_back(seed * 1000 + unsigned(i), kTick, kSpeed);
        }
        VNet_Address address;
        address.setType(eVNet_AddressLocal);
        address.setPort(1);
        client.VNet_Connect(address, nullptr);
        // This runs for up to 20000 steps until all 100 proxies exist. While connected and not at
        // level, the client repeats its downstream limit and mode requests every 50 steps.
        for (int i = 0; i < 20000 && client.proxies.size() < size_t(kObjects); ++i) {
            if (client.connected && !client.levelReached && i % 50 == 0) {
                client.VNet_requestDownstreamLimit(client.connected, 30, 1024);
                client.VNet_requestVornMode(client.connected, 1);
            }
            step();
        }
        return client.proxies.size() == size_t(kObjects);
    }

    Outcome simulate(double lossRate)
    {
        Outcome outcome;
        // Loss and lag are set only after every proxy exists, so the connection setup runs without
        // them.
        server.VNet_simulateLoss(0, float(lossRate));
        client.VNet_simulateLoss(0, float(lossRate));
        server.VNet_simulateLag(0, kLag);
        client.VNet_simulateLag(0, kLag);
        const uint32_t bytesBefore = server.VNet_getConnectionStats(server.connected).totalBytesSent;
        double squaredError = 0;
        long samples = 0;
        // The now values are 16, 32, ..., 20000, which is 1250 steps.
        for (uint32_t now = kTick; now <= kDuration; now += kTick) {
            for (int i = 0; i < kObjects; ++i) {
                const bool arc = paths[size_t(i)].advance(now);
                // On the first step velocity is forced as well, so the replicator starts with one.
                objects[size_t(i)]->move(paths[size_t(i)], arc || now == kTick);
            }
            step();
            // Error is sampled only from 1000 ms on: the first 62 steps (up to 992 ms) are
            // skipped. That leaves 1188 steps × 100 objects = 118800 samples.
            if (now < 1000) continue;
            for (int i = 0; i < kObjects; ++i) {
                float shown[2];
                // Proxies are found by the authority node's network ID.
                client.proxies[objects[size_t(i)]->node.getNetworkID()]->shown(shown);
                const Path& path = paths[size_t(i)];
                squaredError += std::pow(shown[0] - path.position[0], 2) + std::pow(shown[1] - path.position[1], 2);
                ++samples;
            }
        }
        const uint32_t bytes = server.VNet_getConnectionStats(server.connected).totalBytesSent - bytesBefore;
        // The bytes are spread over 100 objects and 20 s; for example, 400000 bytes gives 200
        // bytes per second per object.
        outcome.bytesPerSecondPerObject = bytes / double(kObjects) / (kDuration / 1000.0);
        outcome.rmsError = std::sqrt(squaredError / double(samples));
        outcome.ready = true;
        return outcome;
    }
};

// Each iteration gets a fresh Run and a clock restarted at one second. The counters report the
// last iteration's outcome.
void report(benchmark::State& state, float threshold)
{
    Outcome outcome;
    unsigned seed = 1;
    for (auto _ : state) {
        simulatedMicros = 1000000;
        Vornet_Private::setClockSource(simulatedClock);
        {
            Run run(threshold);
            // The loss argument is in percent, so 10 becomes a rate of 0.1.
            if (run.library.Init() && run.start(seed++)) outcome = run.simulate(state.range(1) / 100.0);
            // Proxies and server objects are dropped first, so the nodes go while their endpoints
            // and the library still exist.
            run.client.proxies.clear();
            run.objects.clear();
        }
        // This runs after the Run is destroyed, so its teardown still reads the simulated clock.
        Vornet_Private::setClockSource(nullptr);
        if (!outcome.ready) {
            state.SkipWithError("the client did not receive every object");
            return;
        }
    }
    state.counters["bytes_per_s_per_object"] = outcome.bytesPerSecondPerObject;
    state.counters["rms_error"] = outcome.rmsError;
}

void DeadReckoningOverTheWire(benchmark::State& state)
{
    // The threshold is range(0): 25, 5 or 1.
    report(state, static_cast<float>(state.range(0)));
}

void PositionFloatsOverTheWire(benchmark::State& state)
{
    report(state, 0);
}

// Three thresholds times two loss rates give six single-iteration runs.
BENCHMARK(DeadReckoningOverTheWire)
    ->ArgsProduct({{25, 5, 1}, {0, 10}})
    ->ArgNames({"threshold", "loss_percent"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// A threshold of 0 makes every Mover replicate plain floats, run with and without 10% loss.
BENCHMARK(PositionFloatsOverTheWire)
    ->ArgsProduct({{0}, {0, 10}})
    ->ArgNames({"", "loss_percent"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

