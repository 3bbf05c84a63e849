// A second process on a UDP port, for the tests of who may hold a port.
// ROLE "control" opens a control's UDP socket on PORT (0: the system
// picks); ROLE "listener" opens a control on a port the system picks and
// listens for discovery on PORT. The first line says which port it holds
// ("holding control on UDP port N", "holding listener on UDP port N") or
// that it was refused ("refused control on UDP port N"), after the
// library's own lines. Then it accepts connections, prints each message
// that arrives ("message N") and answers discovery requests, until it is
// ended or SECONDS have passed.
//   vornet_port_holder ROLE PORT SECONDS
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "UdpPortSupport.h"
#include "vornet/vornet.h"
#include "vornet/vornet_bitstream.h"
#include "vornet/vornet_control.h"

namespace {

class Holder : public VNet_Control {
public:
    void onConnectResult(unsigned int, unsigned int, VNet_BitStream*) override {}
    bool onConnectionRequest(unsigned int, VNet_BitStream*, VNet_BitStream*) override { return true; }
    void onConnectionEstablished(unsigned int) override {}
    void onConnectionClosed(unsigned int, unsigned int, VNet_BitStream*) override {}
    bool onVornLevelRequest(unsigned int, unsigned char, VNet_BitStream*) override { return true; }
    void onVornLevelResult(unsigned int, unsigned char, unsigned char, VNet_BitStream*) override {}
    void onDynamicNodeRequest(unsigned int, unsigned int, VNet_BitStream*, eVNet_NodeRole, unsigned int) override {}
    void onTagNodeRequest(unsigned int, unsigned int, VNet_BitStream*, eVNet_NodeRole, unsigned int) override {}
    void onApplicationData(unsigned int, VNet_BitStream* stream) override
    {
        std::printf("message %u\n", stream->getInt(32));
    }
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return true; }
    void onDiscoverAnswer(const VNet_Address&, VNet_BitStream*) override {}
};

void printLine(const char* line)
{
    const size_t length = std::strlen(line);
    std::printf("%s%s", line, length > 0 && line[length - 1] == '\n' ? "" : "\n");
}

// The port held, 0 when refused.
unsigned short hold(Holder& holder, bool listener, unsigned short port)
{
    if (!listener) return port_test::openUdpPort(holder, port);
    if (port == 0 || port_test::openOnAnyUdpPort(holder) == 0) return 0;
    return holder.VNet_setDiscoverListener(eVNet_DiscoverEnable, port) ? port : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool listener = argc == 4 && std::strcmp(argv[1], "listener") == 0;
    if (argc != 4 || (!listener && std::strcmp(argv[1], "control") != 0)) {
        std::fprintf(stderr, "usage: %s control|listener PORT SECONDS\n", argv[0]);
        return 2;
    }
    // Each line reaches the test as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto port = static_cast<unsigned short>(std::strtoul(argv[2], nullptr, 10));
    const uint32_t deadline = Vornet::getTime() + static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) * 1000;

    Vornet library{printLine};
    if (!library.Init()) return 1;
    int status = 0;
    {
        Holder holder;
        const unsigned short held = hold(holder, listener, port);
        std::printf("%s %s on UDP port %u\n", held ? "holding" : "refused", argv[1], unsigned(held ? held : port));
        if (held == 0) status = 3;
        while (held != 0 && Vornet::getTime() < deadline) {
            holder.VNet_processInput(eVNet_NoBlock);
            holder.VNet_processOutput();
            Vornet::Sleep(1);
        }
    }
    library.Clear();
    return status;
}
