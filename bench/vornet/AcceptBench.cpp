// The cost of taking a connection in and letting it go as a server's
// connections grow: N in-process clients connect to one server and then
// disconnect, each iteration all of them. The counters are the time per
// connection, all in all and in the server's steps alone; a server that
// searches its connections or nodes for every one it takes in or lets go
// shows them growing with N.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "vornet/vornet.h"
#include "vornet/vornet_control.h"

namespace {

// Keeps the ids of the connections that stood.
class Endpoint : public VNet_Control {
public:
    std::vector<unsigned> connections;

    void onConnectResult(unsigned int id, unsigned int result, VNet_BitStream*) override
    {
        if (result == eVNet_ConnectAccepted) connections.push_back(id);
    }
    bool onConnectionRequest(unsigned int, VNet_BitStream*, VNet_BitStream*) override { return true; }
    void onConnectionEstablished(unsigned int id) override { connections.push_back(id); }
    void onConnectionClosed(unsigned int, unsigned int, VNet_BitStream*) override {}
    bool onVornLevelRequest(unsigned int, unsigned char, VNet_BitStream*) override { return true; }
    void onVornLevelResult(unsigned int, unsigned char, unsigned char, VNet_BitStream*) override {}
    void onDynamicNodeRequest(unsigned int, unsigned int, VNet_BitStream*, eVNet_NodeRole, unsigned int) override {}
    void onTagNodeRequest(unsigned int, unsigned int, VNet_BitStream*, eVNet_NodeRole, unsigned int) override {}
    void onApplicationData(unsigned int, VNet_BitStream*) override {}
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return false; }
    void onDiscoverAnswer(const VNet_Address&, VNet_BitStream*) override {}

    void step()
    {
        VNet_processInput(eVNet_NoBlock);
        VNet_processOutput();
    }

    // Whether every connection that stood has gone from the control.
    bool allGone()
    {
        for (unsigned id : connections) {
            if (VNet_getPeer(id)) return false;
        }
        return true;
    }
};

constexpr unsigned short kServerPort = 1;
constexpr size_t kBatches = 8;

struct Crowd {
    explicit Crowd(int count)
    {
        library.Init();
        server.VNet_initSockets(false, 0, kServerPort, 0);
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<Endpoint>());
            clients.back()->VNet_initSockets(false, 0, static_cast<unsigned short>(kServerPort + 1 + i), 0);
        }
    }

    // Steps the first clients and the server until the test holds; false
    // when it never did.
    template <class Test>
    bool stepUntil(size_t clientCount, Test test)
    {
        const uint32_t start = Vornet::getTime();
        while (!test()) {
            if (Vornet::getTime() - start > 30000) return false;
            for (size_t i = 0; i < clientCount; ++i) clients[i]->step();
            const std::clock_t serverStart = std::clock();
            server.step();
            serverSeconds += double(std::clock() - serverStart) / CLOCKS_PER_SEC;
        }
        return true;
    }

    // In as many batches whatever the number of clients, each smaller than
    // the number of connections a server lets wait for their handshake.
    bool connectAll()
    {
        VNet_Address address;
        address.setType(eVNet_AddressLocal);
        address.setPort(kServerPort);
        server.connections.clear();
        const size_t batch = (clients.size() + kBatches - 1) / kBatches;
        for (size_t from = 0; from < clients.size(); from += batch) {
            const size_t to = std::min(clients.size(), from + batch);
            for (size_t i = from; i < to; ++i) {
                clients[i]->connections.clear();
                clients[i]->VNet_Connect(address, nullptr);
            }
            const bool opened = stepUntil(to, [&] {
                if (server.connections.size() != to) return false;
                for (size_t i = from; i < to; ++i) {
                    if (clients[i]->connections.empty()) return false;
                }
                return true;
            });
            if (!opened) return false;
        }
        return true;
    }

    // Until both sides have let every connection go, so that the next
    // round's requests meet none of them.
    bool disconnectAll()
    {
        for (auto& client : clients) client->VNet_Disconnect(client->connections.front(), nullptr);
        return stepUntil(clients.size(), [&] {
            if (!server.allGone()) return false;
            for (auto& client : clients) {
                if (!client->allGone()) return false;
            }
            return true;
        });
    }

    // Declared first, so it goes last.
    Vornet library;
    Endpoint server;
    std::vector<std::unique_ptr<Endpoint>> clients;
    // Spent in the server's steps: its part of the work, without the
    // clients'.
    double serverSeconds = 0;
};

// Counted in processor time, which a machine busy with other work does not
// stretch as it does the real time.
void BM_AcceptAndClose(benchmark::State& state)
{
    const int count = int(state.range(0));
    Crowd crowd(count);
    // Untimed: the first round pays once in a server's life for the memory
    // its tables grow to, which would weigh on the small counts most.
    if (!crowd.connectAll() || !crowd.disconnectAll()) {
        state.SkipWithError("connections did not open and close");
        return;
    }
    crowd.serverSeconds = 0;
    int rounds = 0;
    for (auto _ : state) {
        if (!crowd.connectAll() || !crowd.disconnectAll()) {
            state.SkipWithError("connections did not open and close");
            return;
        }
        ++rounds;
    }
    state.counters["per_connection"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["server_us_per_connection"] = crowd.serverSeconds * 1e6 / double(rounds) / double(count);
}
// Every count takes in as many connections all in all, so that each figure
// is the mean over as many.
constexpr int kConnectionsPerFigure = 24000;

const bool registered = [] {
    for (int count : {500, 2000, 8000}) {
        benchmark::RegisterBenchmark("BM_AcceptAndClose", BM_AcceptAndClose)
            ->Arg(count)
            ->Iterations(kConnectionsPerFigure / count)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
