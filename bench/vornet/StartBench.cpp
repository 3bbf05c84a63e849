// The first seconds of a connection: the time until the first 200 ordered
// messages have arrived, after a clean start and after starts whose
// request went more than once (an answer that came late, a link that lost
// its first second, a round trip longer than the request's pace), in
// process on a stepped clock and over loopback UDP with the real one; and
// the time until a client that joins a server with moving objects, on a
// link with 300 ms lag each way, has its first proxy and all of them. The
// counters are milliseconds of the library clock.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tests/vornet/AcceptingEndpoint.h"
#include "tests/vornet/MovingCrowd.h"
#include "tests/vornet/TestClock.h"
#include "tests/vornet/UdpPortSupport.h"
#include "vornet/vornet.h"
#include "vornet/vornet_control.h"
#include "vornet/vornet_node.h"

namespace {

constexpr uint32_t kMessages = 200;
constexpr uint32_t kStepMs = 10;
// Longer than any start takes, so that a run that stalls ends.
constexpr uint32_t kGiveUpMs = 60000;

// A node for each the server announces; the message benchmarks' server
// announces none.
struct PlainProxy {
    VNet_Node node;
};

// Lets every peer in; counts the messages that arrive.
class Endpoint : public AcceptingEndpoint<PlainProxy> {
public:
    uint32_t received = 0;

    void onApplicationData(unsigned int, VNet_BitStream*) override { ++received; }
    void step()
    {
        VNet_processInput(eVNet_NoBlock);
        VNet_processOutput();
    }

protected:
    std::unique_ptr<PlainProxy> makeProxy() override { return std::make_unique<PlainProxy>(); }
};

// How the start goes: the server takes no step for a while after the
// client's first request, the link loses everything at first, or lags.
struct Start {
    uint32_t serverLateMs;
    uint32_t linkDeadMs;
    uint32_t lagMs;
};

const Start kStarts[] = {{0, 0, 0}, {1000, 0, 0}, {3000, 0, 0}, {0, 1000, 0}, {0, 0, 300}};

void setLink(Endpoint& side, uint32_t lagMs, float loss)
{
    side.VNet_simulateLag(0, lagMs);
    side.VNet_simulateLoss(0, loss);
}

// What a start took, in library time: from the client's request until it
// was accepted, and from then until the server had the messages the client
// sent at that moment; 0 when they never all came.
struct Times {
    uint32_t acceptedMs = 0;
    uint32_t messagesMs = 0;
};

template <typename Wait>
Times firstMessages(Endpoint& client, Endpoint& server, const VNet_Address& address, const Start& start, Wait wait)
{
    for (Endpoint* side : {&client, &server}) setLink(*side, start.lagMs, start.linkDeadMs > 0 ? 1.0f : 0.0f);
    const uint32_t begin = Vornet::getTime();
    client.VNet_Connect(address, nullptr);
    bool linkBack = start.linkDeadMs == 0;
    auto elapsed = [&] { return Vornet::getTime() - begin; };
    while (!client.connected && elapsed() < kGiveUpMs) {
        if (!linkBack && elapsed() >= start.linkDeadMs) {
            for (Endpoint* side : {&client, &server}) setLink(*side, start.lagMs, 0.0f);
            linkBack = true;
        }
        client.step();
        if (elapsed() >= start.serverLateMs) server.step();
        wait();
    }
    Times times;
    times.acceptedMs = elapsed();
    for (uint32_t i = 0; i < kMessages && client.connected; ++i) {
        auto* message = new VNet_BitStream(8);
        message->addInt(i, 32);
        client.VNet_sendData(client.connected, message, eVNet_ReliableOrdered);
    }
    while (server.received < kMessages && elapsed() < kGiveUpMs) {
        client.step();
        server.step();
        wait();
    }
    if (server.received == kMessages) times.messagesMs = elapsed() - times.acceptedMs;
    return times;
}

void report(benchmark::State& state, const Times& times)
{
    if (times.messagesMs == 0) state.SkipWithError("the messages did not all arrive");
    state.counters["accepted_ms"] = times.acceptedMs;
    state.counters["messages_ms"] = times.messagesMs;
}

void FirstMessagesInProcess(benchmark::State& state)
{
    const Start start = kStarts[state.range(0)];
    Times times;
    for (auto _ : state) {
        stepped_clock::TestClock clock;
        Vornet library;
        library.Init();
        auto server = std::make_unique<Endpoint>();
        auto client = std::make_unique<Endpoint>();
        server->VNet_initSockets(false, 0, 2, 0);
        client->VNet_initSockets(false, 0, 1, 0);
        VNet_Address address;
        address.setType(eVNet_AddressLocal);
        address.setPort(2);
        times = firstMessages(*client, *server, address, start, [&] { clock.advance(kStepMs); });
        client.reset();
        server.reset();
    }
    report(state, times);
}

void FirstMessagesUdp(benchmark::State& state)
{
    const Start start = kStarts[state.range(0)];
    Times times;
    for (auto _ : state) {
        Vornet library;
        library.Init();
        auto server = std::make_unique<Endpoint>();
        auto client = std::make_unique<Endpoint>();
        const unsigned short port = port_test::openOnAnyUdpPort(*server);
        port_test::openOnAnyUdpPort(*client);
        VNet_Address address;
        address.setType(eVNet_AddressUDP);
        address.setIP(127, 0, 0, 1);
        address.setPort(port);
        times = firstMessages(*client, *server, address, start, [] { Vornet::Sleep(1); });
        client.reset();
        server.reset();
    }
    report(state, times);
}

void startArgs(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"start"});
    for (int i = 0; i < int(sizeof kStarts / sizeof kStarts[0]); ++i) bench->Arg(i);
    bench->Iterations(1)->Unit(benchmark::kMillisecond);
}

// start: 0 clean, 1 answer 1 s late, 2 answer 3 s late, 3 first second
// lost, 4 lag 300 ms each way.
BENCHMARK(FirstMessagesInProcess)->Apply(startArgs);
BENCHMARK(FirstMessagesUdp)->Apply(startArgs);

// ---------------------------------------------------------------------------
// A late joiner

constexpr int kObjects = 20;
constexpr uint32_t kJoinLagMs = 300;

// Objects given one constant velocity once; a client joins after the
// given time; the library time from its request to its first proxy and to
// the last.
void LateJoinerProxies(benchmark::State& state)
{
    const auto joinAfterMs = uint32_t(state.range(0));
    uint32_t firstMs = 0;
    uint32_t allMs = 0;
    for (auto _ : state) {
        stepped_clock::TestClock clock;
        Vornet library;
        library.Init();
        uint32_t motionStart = Vornet::getTime();
        {
            moving_crowd::Endpoint server(&motionStart, false);
            moving_crowd::Endpoint client(&motionStart, false);
            server.VNet_initSockets(false, 0, 1, 0);
            client.VNet_initSockets(false, 0, 2, 0);
            server.VNet_simulateLag(0, kJoinLagMs);
            client.VNet_simulateLag(0, kJoinLagMs);
            std::vector<std::unique_ptr<moving_crowd::Mover>> objects;
            for (int i = 0; i < kObjects; ++i) {
                objects.push_back(std::make_unique<moving_crowd::Mover>(&motionStart, nullptr));
                objects.back()->node.registerNodeDynamic(server.classId, &server);
                float position[2] = {0, float(i) * 100.0f};
                float velocity[2] = {moving_crowd::kSpeed, 0};
                float acceleration[2] = {0, 0};
                objects.back()->movement->updateState(position, velocity, acceleration, false);
            }
            auto frame = [&](bool withClient) {
                if (withClient) {
                    client.VNet_processInput(eVNet_NoBlock);
                    client.VNet_processOutput();
                }
                server.VNet_processInput(eVNet_NoBlock);
                server.VNet_processOutput();
                if (withClient) client.VNet_processReplicators(moving_crowd::kFrameMs);
                server.VNet_processReplicators(moving_crowd::kFrameMs);
                clock.advance(moving_crowd::kFrameMs);
            };
            while (Vornet::getTime() - motionStart < joinAfterMs) frame(false);
            VNet_Address address;
            address.setType(eVNet_AddressLocal);
            address.setPort(1);
            const uint32_t join = Vornet::getTime();
            client.VNet_Connect(address, nullptr);
            bool asked = false;
            firstMs = allMs = 0;
            while (client.proxies.size() < size_t(kObjects) && Vornet::getTime() - join < kGiveUpMs) {
                if (client.connected && !asked) asked = client.VNet_requestVornMode(client.connected, 1);
                frame(true);
                if (!firstMs && !client.proxies.empty()) firstMs = Vornet::getTime() - join;
            }
            if (client.proxies.size() == size_t(kObjects)) allMs = Vornet::getTime() - join;
            client.proxies.clear();
            objects.clear();
        }
    }
    if (allMs == 0) state.SkipWithError("the client did not receive every object");
    state.counters["first_proxy_ms"] = firstMs;
    state.counters["all_proxies_ms"] = allMs;
}

BENCHMARK(LateJoinerProxies)
    ->ArgNames({"join_after_ms"})
    ->Arg(3000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
