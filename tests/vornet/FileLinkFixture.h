// The link under the file tests: a server control and a client control,
// in-process with a stepped clock or over UDP on 127.0.0.1 with the real
// one, the folders files go from and to, and the endpoints on the two
// nodes that the fixture built on it links.
#pragma once

#include <memory>

#include "ControlSupport.h"
#include "FileTransferSupport.h"

namespace file_test {

template <typename Control>
class FileLinkFixture : public control_test::LibraryFixture {
protected:
    // Makes both controls and opens their sockets, and the address the
    // client connects to.
    void openSockets(bool udp)
    {
        server = std::make_unique<Control>();
        client = std::make_unique<Control>();
        if (udp) {
            const unsigned short port = control_test::openOnAnyUdpPort(*server);
            ASSERT_NE(port, 0);
            ASSERT_NE(control_test::openOnAnyUdpPort(*client), 0);
            serverAddress = transport_test::loopback(port);
        } else {
            clock = std::make_unique<control_test::TestClock>();
            ASSERT_TRUE(server->VNet_initSockets(false, 0, 2, 0));
            ASSERT_TRUE(client->VNet_initSockets(false, 0, 1, 0));
            serverAddress = transport_test::localPort(2);
        }
    }

    // Connects the client and asks for the server's nodes.
    void connect()
    {
        clientSide = client->VNet_Connect(serverAddress, nullptr);
        ASSERT_TRUE(run([&] { return client->find("result") && server->count("established") == 1; }));
        serverSide = server->find("established")->id;
        ASSERT_TRUE(client->VNet_requestVornMode(clientSide, 1));
    }

    // Steps both sides (5 ms apart on the stepped clock, 1 ms on the real
    // one) until the condition holds; false when it never did.
    template <typename Condition>
    bool run(Condition done, int limit = 40000)
    {
        for (int step = 0; step < limit; ++step) {
            if (done()) return true;
            client->step();
            server->step();
            if (sender && pollSender) sender->poll();
            if (receiver) receiver->poll();
            if (clock) {
                clock->advance(5);
            } else {
                Vornet::Sleep(1);
            }
        }
        return done();
    }

    TempFolder outbox;
    TempFolder inbox;
    std::unique_ptr<control_test::TestClock> clock;
    std::unique_ptr<Control> server;
    std::unique_ptr<Control> client;
    VNet_Address serverAddress;
    std::unique_ptr<FileEndpoint> sender;
    std::unique_ptr<FileEndpoint> receiver;
    unsigned clientSide = 0;
    unsigned serverSide = 0;
    // Whether the sender's node events are drained while stepping.
    bool pollSender = true;
};

}  // namespace file_test
