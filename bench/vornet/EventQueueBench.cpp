// Nodes that send their clients small reliable ordered events, beside
// moving objects or alone, on a server with C in-process clients at 100 ms
// lag, on the stepped clock. Given faster than the cap of eight ordered
// events in flight lets through, the events queue up for as long as they
// come: the server's output step must cost as much once thousands wait as
// when few do. Measured: the server's processor time per second of game
// time, its output step per second in the two seconds before 5, 20 and 30 s
// and its 99th percentile per frame, the events and movement updates the
// clients took, and the events still waiting at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/vornet/FrameFigures.h"
#include "platform/Clock.h"
#include "tests/vornet/AcceptingEndpoint.h"
#include "tests/vornet/TestClock.h"
#include "vornet/vornet.h"
#include "vornet/vornet_node.h"
#include "vornet/vornet_replicator_movement.h"

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr float kThreshold = 25.0f;

// An object moving in the plane, or standing still and sending events; on
// a client, its proxy, counting what it takes.
struct Thing : VNet_MoveUpdateListener<float> {
    explicit Thing(uint64_t* updates = nullptr) : updates(updates)
    {
        node.beginReplicationSetup(1);
        movement = new VNet_Replicate_Movement<float, 2>(16, 0x01, VNET_RULE_AUTHORITY_TO_PROXY, 0, -1, -1);
        movement->setUpdateListener(this);
        static_cast<VNet_RSetupMovement<float>*>(movement->getSetup())->setConstantErrorThreshold(kThreshold);
        node.addReplicator(movement, true);
        node.endReplicationSetup();
    }
    void place(float x, float y, float vx, float vy)
    {
        float at[3] = {x, y, 0};
        float speed[3] = {vx, vy, 0};
        float acceleration[3] = {0, 0, 0};
        movement->updateState(at, speed, acceleration, false);
    }
    void onInputReceived(VNet_BitStream*, bool, unsigned int, unsigned int) override {}
    void onLocalInput(VNet_BitStream*) override {}
    void onCorrection(float*, float*, float*, bool, unsigned int) override {}
    void onUpdateReceived(VNet_BitStream*, float*, float*, float*, unsigned int) override
    {
        if (updates) ++*updates;
    }

    uint64_t* updates;
    VNet_Node node;
    VNet_Replicate_Movement<float, 2>* movement = nullptr;
};

class Endpoint : public AcceptingEndpoint<Thing> {
public:
    const unsigned classId = VNet_registerClass("EventQueueThing", 0);
    uint64_t updates = 0;
    uint64_t events = 0;

    // Takes every event its proxies hold.
    void takeEvents()
    {
        for (auto& proxy : proxies) {
            while (proxy.second->node.checkEventWaiting()) {
                eVNet_Event kind = eVNet_EventNone;
                proxy.second->node.getNextEvent(&kind, nullptr, nullptr, nullptr);
                if (kind == eVNet_EventUser) ++events;
            }
        }
    }

protected:
    std::unique_ptr<Thing> makeProxy() override { return std::make_unique<Thing>(&updates); }
};

struct Shape {
    int movers;
    int senders;
    int clients;
    uint32_t eventsPerSecond;
    uint32_t seconds;
};

class Server {
public:
    Server(const Shape& shape, stepped_clock::TestClock& clock) : m_shape(shape), m_clock(clock)
    {
        for (int i = 0; i < shape.clients; ++i) m_clients.push_back(std::make_unique<Endpoint>());
    }
    ~Server()
    {
        for (auto& client : m_clients) client->proxies.clear();
        m_things.clear();
    }

    bool start()
    {
        if (!m_server.VNet_initSockets(false, 0, 1, 0)) return false;
        for (size_t i = 0; i < m_clients.size(); ++i) {
            if (!m_clients[i]->VNet_initSockets(false, 0, static_cast<unsigned short>(2 + i), 0)) return false;
        }
        for (int i = 0; i < m_shape.movers + m_shape.senders; ++i) {
            m_things.push_back(std::make_unique<Thing>());
            m_things.back()->node.registerNodeDynamic(m_server.classId, &m_server);
            m_things.back()->place(0, float(i) * 100.0f, 0, 0);
        }
        VNet_Address address;
        address.setType(eVNet_AddressLocal);
        address.setPort(1);
        for (auto& client : m_clients) client->VNet_Connect(address, nullptr);
        for (int i = 0; i < 5000 && !allProxiesMade(); ++i) {
            for (auto& client : m_clients) {
                if (client->connected && !client->levelReached && i % 50 == 0)
                    client->VNet_requestVornMode(client->connected, 1);
            }
            frame(nullptr);
        }
        if (!allProxiesMade()) return false;
        m_server.VNet_simulateLag(0, 100);
        for (auto& client : m_clients) client->VNet_simulateLag(0, 100);
        m_start = Vornet::getTime();
        for (auto& client : m_clients) client->updates = client->events = 0;
        return true;
    }

    // One frame; with a load, the server's share is measured into it.
    struct Load {
        uint64_t cpuMicros = 0;
        std::vector<uint32_t> outputMicros;
    };
    void frame(Load* load)
    {
        const auto timed = [&](auto work) {
            const uint64_t start = load ? platform::threadCpuMicroseconds() : 0;
            work();
            return load ? platform::threadCpuMicroseconds() - start : 0;
        };
        uint64_t cpu = timed([&] { give(load != nullptr); });
        for (auto& client : m_clients) {
            client->VNet_processInput(eVNet_NoBlock);
            client->VNet_processOutput();
        }
        cpu += timed([&] { m_server.VNet_processInput(eVNet_NoBlock); });
        const uint64_t output = timed([&] { m_server.VNet_processOutput(); });
        for (auto& client : m_clients) client->VNet_processReplicators(kFrameMs);
        cpu += output + timed([&] { m_server.VNet_processReplicators(kFrameMs); });
        for (auto& client : m_clients) client->takeEvents();
        if (load) {
            load->cpuMicros += cpu;
            load->outputMicros.push_back(uint32_t(output));
        }
        m_clock.advance(kFrameMs);
    }

    uint32_t now() const { return Vornet::getTime() - m_start; }
    uint64_t updates() const
    {
        uint64_t all = 0;
        for (auto& client : m_clients) all += client->updates;
        return all;
    }
    uint64_t eventsTaken() const
    {
        uint64_t all = 0;
        for (auto& client : m_clients) all += client->events;
        return all;
    }
    uint64_t eventsSent() const { return m_sent * m_clients.size(); }

private:
    bool allProxiesMade() const
    {
        for (auto& client : m_clients) {
            if (client->proxies.size() != m_things.size()) return false;
        }
        return true;
    }

    // The movers give their state every frame; each sender its events at
    // its pace, the senders spread over the period.
    void give(bool sending)
    {
        const float t = float(now());
        for (int i = 0; i < m_shape.movers; ++i) {
            const float phase = t / 500.0f + float(i);
            m_things[size_t(i)]->place(0.1f * t, 200.0f * std::sin(phase) + float(i) * 100.0f, 0.1f,
                                       0.4f * std::cos(phase));
        }
        if (!sending || !m_shape.eventsPerSecond) return;
        const uint32_t period = 1000 / m_shape.eventsPerSecond;
        for (int s = 0; s < m_shape.senders; ++s) {
            const uint32_t offset = uint32_t(s) * period / uint32_t(m_shape.senders);
            const uint32_t due = now() >= offset ? (now() - offset) / period + 1 : 0;
            Thing& sender = *m_things[size_t(m_shape.movers + s)];
            while (m_given.size() <= size_t(s)) m_given.push_back(0);
            for (; m_given[size_t(s)] < due; ++m_given[size_t(s)]) {
                auto* stream = new VNet_BitStream(4);
                stream->addInt(now(), 32);
                sender.node.sendEvent(eVNet_ReliableOrdered, 0x01, stream);
                ++m_sent;
            }
        }
    }

    const Shape m_shape;
    stepped_clock::TestClock& m_clock;
    Endpoint m_server;
    std::vector<std::unique_ptr<Endpoint>> m_clients;
    std::vector<std::unique_ptr<Thing>> m_things;
    std::vector<uint32_t> m_given;
    uint64_t m_sent = 0;
    uint32_t m_start = 0;
};

// The output step's milliseconds per second of game time over the two
// seconds before endMs.
double outputBefore(const std::vector<uint32_t>& frames, uint32_t endMs)
{
    const size_t end = std::min(frames.size(), size_t(endMs / kFrameMs));
    const size_t begin = end - std::min(end, size_t(2000 / kFrameMs));
    uint64_t micros = 0;
    for (size_t i = begin; i < end; ++i) micros += frames[i];
    const double seconds = double(end - begin) * kFrameMs / 1000.0;
    return seconds > 0 ? double(micros) / 1000.0 / seconds : 0;
}

void EventQueueServerLoad(benchmark::State& state)
{
    const Shape shape{int(state.range(0)), int(state.range(1)), int(state.range(2)), uint32_t(state.range(3)),
                      uint32_t(state.range(4))};
    Server::Load load;
    uint64_t updates = 0;
    uint64_t taken = 0;
    uint64_t sent = 0;
    for (auto _ : state) {
        stepped_clock::TestClock clock;
        Vornet library;
        Server server(shape, clock);
        if (!library.Init() || !server.start()) {
            state.SkipWithError("the clients did not receive every object");
            return;
        }
        load = Server::Load{};
        while (server.now() < shape.seconds * 1000) server.frame(&load);
        updates = server.updates();
        taken = server.eventsTaken();
        sent = server.eventsSent();
    }
    const std::vector<uint32_t>& frames = load.outputMicros;
    const double gameSeconds = double(frames.size()) * kFrameMs / 1000.0;
    state.counters["server_cpu_ms_per_game_s"] = cpuMsPerGameSecond(load.cpuMicros, frames.size(), kFrameMs);
    for (uint32_t at : {5u, 20u, 30u}) {
        if (at <= shape.seconds) state.counters["output_ms_per_s_at_" + std::to_string(at)] = outputBefore(frames, at * 1000);
    }
    state.counters["output_p99_ms"] = percentile99Ms(frames);
    state.counters["updates_per_s"] = gameSeconds > 0 ? double(updates) / gameSeconds : 0;
    state.counters["events_per_s"] = gameSeconds > 0 ? double(taken) / gameSeconds : 0;
    state.counters["events_waiting"] = double(sent - taken);
}

BENCHMARK(EventQueueServerLoad)
    // A backlog: more than the cap lets through.
    ->Args({0, 200, 16, 8, 30})
    // Movers beside nodes with a few events a second.
    ->Args({1000, 200, 16, 2, 20})
    ->ArgNames({"movers", "senders", "clients", "events_per_s", "seconds"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
