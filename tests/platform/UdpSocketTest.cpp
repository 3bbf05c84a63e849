/*
 * Tests the platform's UDP socket and name-lookup helpers on the real loopback interface. The
 * socket tests open their sockets through openLoopback and send datagrams between them. Because
 * the sockets are non-blocking, a read before a datagram arrives returns Empty, so each test
 * blocks in waitFor until the receiving socket is readable before it reads. The name-lookup tests
 * cover three things: parsing and formatting dotted addresses, resolving localhost, and finding
 * the loopback address among the local interfaces.
 */
#include "platform/NameLookup.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using platform::Ipv4Endpoint;
using platform::ReceiveStatus;
using platform::UdpSocket;

// A non-blocking socket bound to a port the system picks on 127.0.0.1.
void openLoopback(UdpSocket& socket)
{
    ASSERT_TRUE(socket.open());
    ASSERT_TRUE(socket.setNonBlocking());
    ASSERT_TRUE(socket.setReuseAddress());
    // Port 0 lets the system pick a free port, and the check after it shows that localPort reports
    // the port actually bound.
    ASSERT_TRUE(socket.bind(platform::kLoopbackAddress, 0));
    ASSERT_NE(socket.localPort(), 0);
}

bool waitFor(const UdpSocket& socket)
{
    const int handle = socket.handle();
    bool ready = false;
    // True only when waitReadable reports one ready handle within 2000 ms and sets the flag; on a
    // timeout it returns 0 and leaves ready false.
    return platform::waitReadable(&handle, 1, 2000, &ready) == 1 && ready;
}

TEST(UdpSocket, DatagramsCrossTheLoopbackWithTheirSender)
{
    UdpSocket a, b;
    openLoopback(a);
    openLoopback(b);
    const std::string text = "hello over udp";
    ASSERT_TRUE(a.sendTo(text.data(), text.size(), {platform::kLoopbackAddress, b.localPort()}));
    ASSERT_TRUE(waitFor(b));
    char buffer[2048];
    size_t length = 0;
    Ipv4Endpoint from;
    ASSERT_EQ(b.receiveFrom(buffer, sizeof buffer, &length, &from), ReceiveStatus::Received);
    EXPECT_EQ(std::string(buffer, length), text);
    EXPECT_EQ(from.address, platform::kLoopbackAddress);
    EXPECT_EQ(from.port, a.localPort());
    // The one datagram has been taken, so a second non-blocking read finds nothing instead of
    // waiting.
    EXPECT_EQ(b.receiveFrom(buffer, sizeof buffer, &length, &from), ReceiveStatus::Empty);
}

TEST(UdpSocket, ALongerDatagramThanTheBufferIsReportedNotCut)
{
    UdpSocket a, b;
    openLoopback(a);
    openLoopback(b);
    // 3000 bytes exceed the 2048-byte buffer, so the first read reports Truncated. The read after
    // it returns "next" whole, which shows the oversized datagram was taken off the queue entirely
    // rather than left half read.
    const std::string big(3000, 'x');
    const std::string small = "next";
    ASSERT_TRUE(a.sendTo(big.data(), big.size(), {platform::kLoopbackAddress, b.localPort()}));
    ASSERT_TRUE(a.sendTo(small.data(), small.size(), {platform::kLoopbackAddress, b.localPort()}));
    ASSERT_TRUE(waitFor(b));
    char buffer[2048];
    size_t length = 0;
    EXPECT_EQ(b.receiveFrom(buffer, sizeof buffer, &length, nullptr), ReceiveStatus::Truncated);
    ASSERT_EQ(b.receiveFrom(buffer, sizeof buffer, &length, nullptr), ReceiveStatus::Received);
    EXPECT_EQ(std::string(buffer, length), small);
}

TEST(UdpSocket, RefusesTheUnspecifiedAddressWithItsReason)
{
    UdpSocket a;
    openLoopback(a);
    // The unspecified address cannot be sent to, so sendTo fails and its result carries the errno
    // EDESTADDRREQ as the reason.
    const platform::SocketResult sent = a.sendTo("x", 1, {platform::kAnyAddress, 9});
    EXPECT_FALSE(sent);
    EXPECT_EQ(sent.error(), EDESTADDRREQ);
}

// A port is shared only when both sockets have address reuse on at the
// time of the second bind; the reason of a refusal comes with it.
TEST(UdpSocket, APortIsSharedOnlyWithReuseOnBothSides)
{
    struct Case {
        const char* name;
        bool firstReuse;
        bool secondReuse;
        bool shared;
    } cases[] = {
        {"both with reuse", true, true, true},
        {"first without", false, true, false},
        {"second without", true, false, false},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UdpSocket first, second;
        ASSERT_TRUE(first.open());
        ASSERT_TRUE(first.setReuseAddress(c.firstReuse));
        ASSERT_TRUE(first.bind(platform::kLoopbackAddress, 0));
        ASSERT_TRUE(second.open());
        ASSERT_TRUE(second.setReuseAddress(c.secondReuse));
        const platform::SocketResult bound = second.bind(platform::kLoopbackAddress, first.localPort());
        EXPECT_EQ(static_cast<bool>(bound), c.shared);
        // error() is 0 on success, so each case checks the reason as well as the outcome.
        EXPECT_EQ(bound.error(), c.shared ? 0 : EADDRINUSE);
    }
}

TEST(UdpSocket, WaitTimesOutWithNothingToRead)
{
    UdpSocket a;
    openLoopback(a);
    const int handle = a.handle();
    bool ready = true;
    // ready starts true so that the test sees waitReadable clear it on a timeout rather than leave
    // it untouched.
    EXPECT_EQ(platform::waitReadable(&handle, 1, 10, &ready), 0);
    EXPECT_FALSE(ready);
}

TEST(NameLookup, DottedAddressesParseAndFormat)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t address;
    } cases[] = {
        {"127.0.0.1", true, 0x7F000001},  {"10.1.2.3", true, 0x0A010203},
        {"255.255.255.255", true, 0xFFFFFFFF}, {"0.0.0.0", true, 0},
        {"256.0.0.1", false, 0},          {"localhost", false, 0},
        {"1.2.3", false, 0},              {"", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t address = 0;
        // The refused forms are an octet above 255, a name, three octets and the empty string; the
        // address is compared only when parsing succeeds. Formatting must give back the exact
        // input text, for example 0x0A010203 back to 10.1.2.3.
        EXPECT_EQ(platform::parseDottedIPv4(c.text, &address), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(platform::formatDottedIPv4(address), c.text);
        }
    }
}

TEST(NameLookup, LocalhostResolvesAndLoopbackIsALocalInterface)
{
    uint32_t address = 0;
    ASSERT_TRUE(platform::resolveHostIPv4("localhost", &address));
    // Only the top octet is checked, so any address in 127.x.x.x that the resolver returns for
    // localhost passes.
    EXPECT_EQ(address >> 24, 127u);
    // A name with a space and an exclamation mark is no valid host name, so resolution has to
    // fail.
    EXPECT_FALSE(platform::resolveHostIPv4("no such host!", &address));
    bool loopback = false;
    for (const platform::LocalInterface& i : platform::localInterfaces()) {
        if (i.address == platform::kLoopbackAddress) loopback = true;
    }
    EXPECT_TRUE(loopback);
    EXPECT_FALSE(platform::localHostName().empty());
}

}  // namespace
