// A server and a client over UDP, one program: run it with "server 4000" in
// one terminal and with "127.0.0.1:4000" in another. The client sends 42
// once it is connected; the server prints it and ends the connection, and
// both programs end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vornet/vornet.h"
#include "vornet/vornet_control.h"

// The control object: the eleven callbacks are pure virtual.
class Peer : public VNet_Control {
public:
    bool ended = false;
    bool failed = false;

    bool onConnectionRequest(unsigned, VNet_BitStream*, VNet_BitStream*) override
    {
        return true;  // accept; what is written into the reply reaches the client
    }
    void onConnectResult(unsigned id, unsigned result, VNet_BitStream*) override
    {
        if (result != eVNet_ConnectAccepted) {
            std::printf("client: no connection (result %u)\n", result);
            failed = ended = true;
            return;
        }
        // Connected: data may go from now on.
        VNet_BitStream* message = new VNet_BitStream;
        message->addInt(42, 32);
        VNet_sendData(id, message, eVNet_ReliableOrdered);  // the library's from now on
    }
    void onApplicationData(unsigned id, VNet_BitStream* stream) override
    {
        std::printf("server: %u arrived\n", stream->getInt(32));  // read in the order it was written
        std::fflush(stdout);
        VNet_Disconnect(id, nullptr);  // goes once the client has had what was sent before
    }
    void onConnectionClosed(unsigned, unsigned reason, VNet_BitStream*) override
    {
        failed = reason != eVNet_CloseDisconnected;  // 1: timed out, 2: reset
        ended = true;
    }
    void onConnectionEstablished(unsigned) override {}  // the server's side is up
    // Levels, nodes and discovery, unused here.
    bool onVornLevelRequest(unsigned, unsigned char, VNet_BitStream*) override { return false; }
    void onVornLevelResult(unsigned, unsigned char, unsigned char, VNet_BitStream*) override {}
    void onDynamicNodeRequest(unsigned, unsigned, VNet_BitStream*, eVNet_NodeRole, unsigned) override {}
    void onTagNodeRequest(unsigned, unsigned, VNet_BitStream*, eVNet_NodeRole, unsigned) override {}
    bool onDiscoverRequest(const VNet_Address&, VNet_BitStream*, VNet_BitStream*) override { return false; }
    void onDiscoverAnswer(const VNet_Address&, VNet_BitStream*) override {}
};

int main(int argc, char** argv)
{
    const bool server = argc == 3 && std::strcmp(argv[1], "server") == 0;
    if (!server && argc != 2) {
        std::fprintf(stderr, "usage: %s server PORT | %s HOST:PORT\n", argv[0], argv[0]);
        return 2;
    }
    Vornet library(server ? "server.log" : "client.log");  // first made, last gone; a log of its own
    library.Init();
    Peer* peer = new Peer;
    bool ready = false;
    if (server) {
        ready = peer->VNet_initSockets(true, (unsigned short)std::atoi(argv[2]), 0, 0);  // UDP on that port
    } else {
        VNet_Address address;  // UDP, control id 0
        ready = peer->VNet_initSockets(true, 0, 0, 0) &&  // UDP on a port the system picks
                address.setAddress(eVNet_AddressUDP, 0, argv[1]) && peer->VNet_Connect(address, nullptr) != 0;
    }
    while (ready && !peer->ended) {
        peer->VNet_processInput(eVNet_NoBlock);  // receive; the callbacks run here
        peer->VNet_processOutput();              // send, resend, time out
        Vornet::Sleep(5);
    }
    const bool failed = !ready || peer->failed;
    delete peer;      // tells the connected peers it goes
    library.Clear();  // after the controls, before the library object
    return failed ? 1 : 0;
}
