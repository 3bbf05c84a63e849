// The clients' side of the server benchmark over UDP: a process of its own
// with CLIENTS controls, each on a UDP port of its own, that connect to the
// server on 127.0.0.1:PORT, ask it for PACKETS a second of BYTES each, enter
// its level and keep a proxy of every moving object it sends, stepping
// every 16 ms of the real clock. After SETTLE seconds it says "measuring"
// and counts the movement updates its proxies receive for MEASURE seconds,
// then says "updates N proxies P" and exits.
//   vornet_server_udp_peer PORT CLIENTS BYTES PACKETS SETTLE MEASURE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/vornet/MovingCrowd.h"
#include "tests/vornet/UdpPortSupport.h"

namespace {

struct Settings {
    unsigned short port = 0;
    int clients = 0;
    unsigned short bytesPerPacket = 0;
    unsigned short packetsPerSecond = 0;
    uint32_t settleMs = 0;
    uint32_t measureMs = 0;
};

bool parse(int argc, char** argv, Settings* settings)
{
    if (argc != 7) return false;
    settings->port = static_cast<unsigned short>(std::strtoul(argv[1], nullptr, 10));
    settings->clients = std::atoi(argv[2]);
    settings->bytesPerPacket = static_cast<unsigned short>(std::strtoul(argv[3], nullptr, 10));
    settings->packetsPerSecond = static_cast<unsigned short>(std::strtoul(argv[4], nullptr, 10));
    settings->settleMs = uint32_t(std::strtoul(argv[5], nullptr, 10)) * 1000;
    settings->measureMs = uint32_t(std::strtoul(argv[6], nullptr, 10)) * 1000;
    return settings->port && settings->clients > 0 && settings->measureMs > 0;
}

// A client that, once connected, asks for its packets and its level until
// it has them.
class Client {
public:
    Client(const Settings& settings, const uint32_t* motionStart)
        : m_settings(settings), m_endpoint(motionStart, false)
    {
    }

    bool connect()
    {
        if (!port_test::openOnAnyUdpPort(m_endpoint)) return false;
        VNet_Address server;
        server.setType(eVNet_AddressUDP);
        server.setIP(127, 0, 0, 1);
        server.setPort(m_settings.port);
        return m_endpoint.VNet_Connect(server, nullptr) != 0;
    }

    void step(uint32_t frame)
    {
        m_endpoint.VNet_processInput(eVNet_NoBlock);
        // Asking for no bytes keeps the connection's default packets.
        if (m_endpoint.connected && !m_asked && m_settings.bytesPerPacket) {
            m_endpoint.VNet_requestDownstreamLimit(m_endpoint.connected, m_settings.packetsPerSecond,
                                                   m_settings.bytesPerPacket);
            m_asked = true;
        }
        if (m_endpoint.connected && !m_endpoint.levelReached && frame % 50 == 0)
            m_endpoint.VNet_requestVornMode(m_endpoint.connected, 1);
        m_endpoint.VNet_processOutput();
        m_endpoint.VNet_processReplicators(moving_crowd::kFrameMs);
    }

    moving_crowd::Endpoint& endpoint() { return m_endpoint; }

private:
    const Settings& m_settings;
    moving_crowd::Endpoint m_endpoint;
    bool m_asked = false;
};

int run(const Settings& settings)
{
    const uint32_t motionStart = Vornet::getTime();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < settings.clients; ++i) {
        clients.push_back(std::make_unique<Client>(settings, &motionStart));
        if (!clients.back()->connect()) {
            std::printf("cannot connect client %d\n", i);
            return 1;
        }
    }
    const uint32_t measureAt = Vornet::getTime() + settings.settleMs;
    const uint32_t endAt = measureAt + settings.measureMs;
    bool measuring = false;
    for (uint32_t frame = 0;; ++frame) {
        const uint32_t frameStart = Vornet::getTime();
        if (frameStart >= endAt) break;
        if (!measuring && frameStart >= measureAt) {
            for (auto& client : clients) client->endpoint().arrivals = moving_crowd::Arrivals{};
            measuring = true;
            std::printf("measuring\n");
            std::fflush(stdout);
        }
        for (auto& client : clients) client->step(frame);
        const uint32_t spent = Vornet::getTime() - frameStart;
        if (spent < moving_crowd::kFrameMs) Vornet::Sleep(moving_crowd::kFrameMs - spent);
    }
    uint64_t updates = 0;
    size_t proxies = 0;
    for (auto& client : clients) {
        updates += client->endpoint().arrivals.updates;
        proxies += client->endpoint().proxies.size();
    }
    std::printf("updates %llu proxies %zu\n", static_cast<unsigned long long>(updates), proxies);
    std::fflush(stdout);
    for (auto& client : clients) client->endpoint().proxies.clear();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!parse(argc, argv, &settings)) {
        std::fprintf(stderr, "usage: %s PORT CLIENTS BYTES PACKETS SETTLE MEASURE\n", argv[0]);
        return 2;
    }
    Vornet library;
    if (!library.Init()) return 1;
    library.setLogLevel(0);
    const int result = run(settings);
    library.Clear();
    return result;
}
