// UDP ports for tests that run beside many others. A port is never chosen
// as free and bound later: in between, another test could take it, and the
// test would be refused its port. Sockets are opened on port 0, where the
// system picks a port nobody holds, and the port is read back.
//
// Used by the test programs and by the peer programs of the soaks, which
// link the shared library: beside its exported calls only the socket's
// inline port is read here.
#pragma once

#include "vornet/src/vornet_socket.h"
#include "vornet/vornet.h"
#include "vornet/vornet_control.h"

namespace port_test {

// Opens the control's UDP socket on a port the system picks and returns
// that port; 0 when the socket cannot be opened. The library opens a socket
// on port 0 and the control asks for its port by number, so it shares that
// very socket: the port is never free in between.
inline unsigned short openOnAnyUdpPort(VNet_Control& control, unsigned char controlIdSize = 0)
{
    VNet_Socket* socket = Vornet::requestSocket(eVNet_AddressUDP, 0, false);
    if (!socket) return 0;
    const unsigned short port = socket->getPort();
    const bool opened = control.VNet_initSockets(true, port, 0, controlIdSize);
    Vornet::releaseSocket(socket);
    return opened ? port : 0;
}

// Opens the control's UDP socket on the port, or on one the system picks
// when it is 0; the port it is on, 0 when it cannot be opened.
inline unsigned short openUdpPort(VNet_Control& control, unsigned short port)
{
    if (port == 0) return openOnAnyUdpPort(control);
    return control.VNet_initSockets(true, port, 0, 0) ? port : 0;
}

// A UDP socket of the library on a port the system picked, for a port that
// is not a control's own (a discovery listener's). The socket is held until
// this object goes, so whatever asks the library for the port by number in
// the meantime shares this socket instead of binding the port anew. Goes
// before the library's sockets are cleared.
class HeldUdpPort {
public:
    HeldUdpPort() : m_socket(Vornet::requestSocket(eVNet_AddressUDP, 0, false)) {}
    ~HeldUdpPort() { Vornet::releaseSocket(m_socket); }
    HeldUdpPort(const HeldUdpPort&) = delete;
    HeldUdpPort& operator=(const HeldUdpPort&) = delete;

    // 0 when the socket could not be opened.
    unsigned short port() const { return m_socket ? m_socket->getPort() : 0; }

private:
    VNet_Socket* m_socket;
};

}  // namespace port_test
