// Addresses: parsing, texts, equality, hashing and lookup keys, host-name
// lookup on a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vornet/src/vornet_address_key.h"
#include "vornet/vornet.h"
#include "vornet/vornet_address.h"

namespace {

using Vornet_Private::addressKey;
using Vornet_Private::kMatchlessAddressKey;

// Turns a null C string into "(null)", so comparisons and failure messages never build a
// std::string from a null pointer.
std::string text(const char* value)
{
    return value ? value : "(null)";
}

struct ParseCase {
    eVNet_AddressType type;
    const char* input;
    bool accepted;
    uint32_t ip;
    unsigned short port;
    bool needsResolving;  // tells getAddressHostname's null from its text
    const char* asString;
};

TEST(Address, SetAddressParsesTheAcceptedFormsAndRefusesTheOthers)
{
    // Each case gives the IP and port parsed, whether a host name was kept, and the text toString
    // makes. Trailing characters after the port are ignored. Ports wrap into 16 bits, 65537 to 1
    // and -1 to 65535, and the 20-digit number also comes out as 65535. A local address prints
    // only its port, and eVNet_AddressBoth parses yet prints "invalid address".
    const ParseCase cases[] = {
        {eVNet_AddressUDP, "127.0.0.1:5000", true, 0x7F000001, 5000, false, "[udp]:127.0.0.1:5000"},
        {eVNet_AddressUDP, "10.1.2.3:80", true, 0x0A010203, 80, false, "[udp]:10.1.2.3:80"},
        {eVNet_AddressUDP, "myhost:80", true, 0, 80, true, "[udp]:myhost:80"},
        // The classic conversion's error value is taken for a host name.
        {eVNet_AddressUDP, "255.255.255.255:9", true, 0, 9, true, "[udp]:255.255.255.255:9"},
        {eVNet_AddressUDP, "1.2.3.4:80abc", true, 0x01020304, 80, false, "[udp]:1.2.3.4:80"},
        {eVNet_AddressUDP, "1.2.3.4:65537", true, 0x01020304, 1, false, "[udp]:1.2.3.4:1"},
        {eVNet_AddressUDP, "1.2.3.4:-1", true, 0x01020304, 65535, false, "[udp]:1.2.3.4:65535"},
        {eVNet_AddressUDP, "1.2.3.4:99999999999999999999", true, 0x01020304, 65535, false, "[udp]:1.2.3.4:65535"},
        {eVNet_AddressLocal, "localhost:12", true, 0, 12, true, "[local]::12"},
        {eVNet_AddressUDP, "127.0.0.1", false, 0, 0, false, nullptr},
        {eVNet_AddressUDP, "127.0.0.1:", false, 0, 0, false, nullptr},
        {eVNet_AddressUDP, ":5000", false, 0, 5000, false, nullptr},
        {eVNet_AddressUDP, "", false, 0, 0, false, nullptr},
        {eVNet_AddressBoth, "1.2.3.4:5", true, 0x01020304, 5, false, "invalid address"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.input);
        VNet_Address address;
        // The type and control id 7 are stored even when parsing fails, and parsing by itself
        // never starts a host-name lookup.
        EXPECT_EQ(address.setAddress(c.type, 7, c.input), c.accepted);
        EXPECT_EQ(address.getType(), c.type);
        EXPECT_EQ(address.getControlID(), 7);
        EXPECT_EQ(address.checkHostname(), eVNet_HostnameNotStarted);
        if (!c.accepted) {
            // A refused input can still leave the port it reached: ":5000" is refused for its
            // missing IP yet keeps port 5000.
            EXPECT_EQ(address.getPort(), c.port);
            continue;
        }
        EXPECT_EQ(address.getIP(), c.ip);
        EXPECT_EQ(address.getPort(), c.port);
        EXPECT_EQ(address.getAddressHostname() != nullptr, c.needsResolving);
        EXPECT_EQ(text(address.toString()), c.asString);
    }
}

TEST(Address, TextsOfANumericAndANamedAddress)
{
    VNet_Address numeric;
    ASSERT_TRUE(numeric.setAddress(eVNet_AddressUDP, 0, "127.0.0.1:5000"));
    EXPECT_EQ(numeric.getAddressHostname(), nullptr);
    // eVNet_IPWithPort and eVNet_IPOnly give the dotted IP with and without the port.
    EXPECT_EQ(text(numeric.getAddressIP(eVNet_IPWithPort)), "127.0.0.1:5000");
    EXPECT_EQ(text(numeric.getAddressIP(eVNet_IPOnly)), "127.0.0.1");

    VNet_Address named;
    ASSERT_TRUE(named.setAddress(eVNet_AddressUDP, 0, "myhost:80"));
    EXPECT_EQ(text(named.getAddressHostname()), "myhost:80");
    EXPECT_EQ(text(named.getAddressIP(eVNet_IPWithPort)), "0.0.0.0:80");
}

TEST(Address, LongHostNamesAreCutToTheTextBuffer)
{
    // A 400-character name is longer than the text buffer, so toString and getAddressHostname both
    // come back at 255 characters, with the "[udp]:" prefix kept at the front.
    const std::string name(400, 'n');
    VNet_Address address;
    ASSERT_TRUE(address.setAddress(eVNet_AddressUDP, 0, (name + ":80").c_str()));
    const std::string asString = text(address.toString());
    EXPECT_EQ(asString.size(), 255u);
    EXPECT_EQ(asString.rfind("[udp]:nnn", 0), 0u);
    EXPECT_EQ(text(address.getAddressHostname()).size(), 255u);
}

TEST(Address, OctetsAndSetters)
{
    VNet_Address address;
    address.setIP(10, 1, 2, 3);
    EXPECT_EQ(address.getIP(), 0x0A010203u);
    EXPECT_EQ(address.getIP(0), 10);
    EXPECT_EQ(address.getIP(3), 3);
    // Octet indexes outside 0 to 3 give 0.
    EXPECT_EQ(address.getIP(4), 0);
    EXPECT_EQ(address.getIP(-1), 0);

    ASSERT_TRUE(address.setAddress(eVNet_AddressUDP, 0, "myhost:80"));
    address.setIP(1, 2, 3, 4);  // forgets the host name
    EXPECT_EQ(address.getAddressHostname(), nullptr);
    EXPECT_EQ(text(address.toString()), "[udp]:1.2.3.4:80");
}

// Builds an address field by field through the setters, without parsing, so that the tests can
// reach types and values setAddress never produces.
VNet_Address make(eVNet_AddressType type, unsigned char controlId, uint32_t ip, unsigned short port)
{
    VNet_Address address;
    address.setType(type);
    address.setControlID(controlId);
    address.setIP(ip);
    address.setPort(port);
    return address;
}

// Matchless keys find nothing, not even their own address.
bool keysMatch(const VNet_Address& left, const VNet_Address& right)
{
    const uint64_t key = addressKey(left);
    return key != kMatchlessAddressKey && key == addressKey(right);
}

struct EqualityCase {
    const char* what;
    VNet_Address left;
    VNet_Address right;
    bool equal;
};

TEST(Address, EqualityFollowsTheType)
{
    // Equality depends on the type. Local addresses ignore the IP but not the port. UDP, and type
    // 1 like it, compare IP, port and control id. Both compares only the control id. An unknown
    // type is never equal, even to an identical address, and type 256 is not taken for local
    // although its low byte matches.
    const EqualityCase cases[] = {
        {"local, same port, other IPs", make(eVNet_AddressLocal, 1, 1, 5), make(eVNet_AddressLocal, 1, 2, 5), true},
        {"local, other port", make(eVNet_AddressLocal, 1, 1, 5), make(eVNet_AddressLocal, 1, 1, 6), false},
        {"local and UDP", make(eVNet_AddressLocal, 1, 1, 5), make(eVNet_AddressUDP, 1, 1, 5), false},
        {"UDP, same", make(eVNet_AddressUDP, 1, 9, 5), make(eVNet_AddressUDP, 1, 9, 5), true},
        {"UDP, other IP", make(eVNet_AddressUDP, 1, 9, 5), make(eVNet_AddressUDP, 1, 8, 5), false},
        {"UDP, other control id", make(eVNet_AddressUDP, 1, 9, 5), make(eVNet_AddressUDP, 2, 9, 5), false},
        {"type 1 like UDP", make(eVNet_AddressUnused, 0, 9, 5), make(eVNet_AddressUnused, 0, 9, 5), true},
        {"both, anything else differs", make(eVNet_AddressBoth, 3, 1, 2), make(eVNet_AddressBoth, 3, 7, 8), true},
        {"both, other control id", make(eVNet_AddressBoth, 3, 1, 2), make(eVNet_AddressBoth, 4, 1, 2), false},
        {"unknown type", make(eVNet_AddressType(9), 0, 1, 2), make(eVNet_AddressType(9), 0, 1, 2), false},
        {"unknown type whose low byte is local's", make(eVNet_AddressType(256), 0, 1, 2),
         make(eVNet_AddressLocal, 0, 1, 2), false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both argument orders are checked so that == is shown to be symmetric, and the lookup
        // keys must agree with == in every case.
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.right == c.left, c.equal);
        EXPECT_EQ(keysMatch(c.left, c.right), c.equal);
    }
}

// Every pair of addresses whose fields differ or not, at the values where
// one field could spill into another's bits: the lookup keys match exactly
// when the addresses are equal.
TEST(Address, LookupKeysMatchExactlyTheEqualAddresses)
{
    // Types -1 and 256 lie outside a byte, and the IPs include 0x10000, just past 16 bits, beside
    // the zero and maximum values of each field.
    const eVNet_AddressType types[] = {eVNet_AddressLocal, eVNet_AddressUnused,    eVNet_AddressUDP,
                                       eVNet_AddressBoth,  eVNet_AddressType(9),   eVNet_AddressType(-1),
                                       eVNet_AddressType(256)};
    std::vector<VNet_Address> addresses;
    for (eVNet_AddressType type : types) {
        for (unsigned char controlId : {0, 1, 255}) {
            for (uint32_t ip : {0u, 1u, 0x10000u, 0x7F000001u, 0xFFFFFFFFu}) {
                // 7 types × 3 ids × 5 IPs × 3 ports give 315 addresses, so the loop below checks
                // 99,225 ordered pairs.
                for (unsigned short port : {0, 1, 65535}) addresses.push_back(make(type, controlId, ip, port));
            }
        }
    }
    int equalPairs = 0;
    for (const VNet_Address& left : addresses) {
        for (const VNet_Address& right : addresses) {
            const bool equal = left == right;
            equalPairs += equal;
            // ASSERT stops at the first mismatch instead of reporting thousands. The right-hand
            // address is printed field by field, while the left uses toString.
            ASSERT_EQ(keysMatch(left, right), equal) << left.toString() << " / " << right.getType() << ' '
                                                     << int(right.getControlID()) << ' ' << right.getIP() << ':'
                                                     << right.getPort();
        }
    }
    // The self-pairs of the four named types alone give 180 equal pairs, above the bound of 157. A
    // == that was always false would fail this check even though it agrees with keys that never
    // match.
    EXPECT_GT(equalPairs, int(addresses.size()) / 2);
}

// A host name that resolves later keys the address by the IP it then has,
// as equality compares it.
TEST(Address, AHostNameKeysByTheIpItHasSoFar)
{
    VNet_Address named;
    ASSERT_TRUE(named.setAddress(eVNet_AddressUDP, 2, "some.host.invalid:80"));
    // The name has not resolved, so the key uses IP 0 with port 80, and port 81 no longer matches.
    EXPECT_TRUE(keysMatch(named, make(eVNet_AddressUDP, 2, 0, 80)));
    EXPECT_FALSE(keysMatch(named, make(eVNet_AddressUDP, 2, 0, 81)));
}

TEST(Address, HashKeysByType)
{
    // The expected values fit three rules. UDP and type 1 take IP plus port modulo the bucket
    // count (1 + 2 = 3 mod 16). Local takes the port alone (53 mod 53 = 0, where 1000 + 53 would
    // give 46). Both gives 0.
    EXPECT_EQ(make(eVNet_AddressUDP, 0, 1, 2).computeHashKey(16), 3u);
    EXPECT_EQ(make(eVNet_AddressUnused, 0, 1, 2).computeHashKey(16), 3u);
    EXPECT_EQ(make(eVNet_AddressLocal, 0, 1000, 53).computeHashKey(53), 0u);
    EXPECT_EQ(make(eVNet_AddressUDP, 0, 0xFFFFFFFF, 2).computeHashKey(7), 1u % 7);  // wraps in 32 bits
    EXPECT_EQ(make(eVNet_AddressBoth, 0, 1, 2).computeHashKey(16), 0u);
    EXPECT_EQ(make(eVNet_AddressUDP, 0, 1, 2).computeHashKey(0), 0u);  // counts as one bucket
}

TEST(Address, CopiesTakeTheValuesButNotTheLookup)
{
    VNet_Address original;
    ASSERT_TRUE(original.setAddress(eVNet_AddressUDP, 4, "myhost:80"));
    // The copy keeps the type, control id, port and host name, so it compares equal and prints the
    // same text.
    VNet_Address copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(text(copy.toString()), "[udp]:myhost:80");
    EXPECT_EQ(text(copy.getAddressHostname()), "myhost:80");
    EXPECT_EQ(copy.getControlID(), 4);
}

// Collects every line the library's log callback receives. It is cleared before each Resolving
// test, so wasLogged sees only that test's lines.
std::vector<std::string> logged;

bool wasLogged(const std::string& line)
{
    return std::find(logged.begin(), logged.end(), line) != logged.end();
}

// Lookups report on the owner's thread when it takes their result.
class Resolving : public ::testing::Test {
protected:
    void SetUp() override { logged.clear(); }
    // Each Resolving test gets a library object whose log callback appends to logged.
    Vornet library{[](const char* line) { logged.push_back(line); }};
};

TEST_F(Resolving, LocalhostResolves)
{
    VNet_Address address;
    ASSERT_TRUE(address.setAddress(eVNet_AddressUDP, 0, "localhost:4000"));
    // Asked with false, the lookup has finished when the call returns: the state is Resolved
    // straight after.
    EXPECT_TRUE(address.resolveHostname(false, 10000));
    EXPECT_EQ(address.checkHostname(), eVNet_HostnameResolved);
    EXPECT_EQ(address.getIP(), 0x7F000001u);
    EXPECT_EQ(text(address.toString()), "[udp]:127.0.0.1:4000");
    EXPECT_TRUE(wasLogged("VNet_Address: resolved hostname 'localhost' to 127.0.0.1"));
    // Still a named address: a second lookup may run.
    EXPECT_EQ(text(address.getAddressHostname()), "localhost:4000");
}

TEST_F(Resolving, AsynchronousLookupIsInProgressAtOnce)
{
    VNet_Address address;
    ASSERT_TRUE(address.setAddress(eVNet_AddressUDP, 0, "localhost:4000"));
    // Asked with true, the call returns at once. The lookup may already have finished, so both
    // states are accepted.
    ASSERT_TRUE(address.resolveHostname(true, 0));
    const eVNet_HostnameResult first = address.checkHostname();
    EXPECT_TRUE(first == eVNet_HostnameInProgress || first == eVNet_HostnameResolved);
    if (first == eVNet_HostnameInProgress) {
        // A second request while one is running is refused and logged.
        EXPECT_FALSE(address.resolveHostname(true, 0));
        EXPECT_TRUE(wasLogged("! ERROR: VNet_Address::resolveHostname(): already in progress"));
    }
    while (address.checkHostname() == eVNet_HostnameInProgress) Vornet::Sleep(1);
    EXPECT_EQ(address.checkHostname(), eVNet_HostnameResolved);
}

TEST_F(Resolving, AnUnresolvableNameFails)
{
    // A label longer than 63 characters is refused before any query leaves.
    const std::string name = std::string(70, 'x') + ".invalid:80";
    VNet_Address address;
    ASSERT_TRUE(address.setAddress(eVNet_AddressUDP, 0, name.c_str()));
    // The overlong label makes the failure certain without any network, and the IP stays 0.
    EXPECT_FALSE(address.resolveHostname(false, 10000));
    EXPECT_EQ(address.checkHostname(), eVNet_HostnameFailed);
    EXPECT_EQ(address.getIP(), 0u);
    // The logged name leaves out the trailing ":80", three characters, so only the host part
    // appears in the message.
    EXPECT_TRUE(wasLogged("! ERROR: VNet_Address: failed to resolve hostname: '" + name.substr(0, name.size() - 3) + "'"));
}

TEST_F(Resolving, NumericAddressesHaveNothingToResolve)
{
    VNet_Address address;
    ASSERT_TRUE(address.setAddress(eVNet_AddressUDP, 0, "127.0.0.1:80"));
    // A numeric address has no name to look up, so the request fails. The state stays NotStarted,
    // and an error naming the IP is logged.
    EXPECT_FALSE(address.resolveHostname(false, 100));
    EXPECT_EQ(address.checkHostname(), eVNet_HostnameNotStarted);
    EXPECT_TRUE(wasLogged("! ERROR: VNet_Address::resolveHostname(): nothing to resolve: 127.0.0.1"));
}

TEST_F(Resolving, AddressesReassignedOrDestroyedDuringALookupStayClean)
{
    // Twenty rounds give a lookup on another thread many chances to finish while its address is
    // deleted, parsed again or overwritten.
    for (int round = 0; round < 20; ++round) {
        auto* destroyed = new VNet_Address;
        ASSERT_TRUE(destroyed->setAddress(eVNet_AddressUDP, 0, "localhost:1"));
        ASSERT_TRUE(destroyed->resolveHostname(true, 0));
        // Deleted while its lookup may still be running.
        delete destroyed;

        VNet_Address reset;
        ASSERT_TRUE(reset.setAddress(eVNet_AddressUDP, 0, "localhost:1"));
        ASSERT_TRUE(reset.resolveHostname(true, 0));
        // Parsing a numeric address leaves the pending lookup behind: afterwards the state is
        // NotStarted and the IP is 10.0.0.1.
        ASSERT_TRUE(reset.setAddress(eVNet_AddressUDP, 0, "10.0.0.1:2"));

        VNet_Address assigned;
        ASSERT_TRUE(assigned.setAddress(eVNet_AddressUDP, 0, "localhost:1"));
        ASSERT_TRUE(assigned.resolveHostname(true, 0));
        // Assigning from reset replaces the named address and its lookup state with reset's
        // numeric one.
        assigned = reset;

        Vornet::Sleep(2);
        // The old lookups have had time to finish; their results reach nobody.
        for (VNet_Address* address : {&reset, &assigned}) {
            EXPECT_EQ(address->checkHostname(), eVNet_HostnameNotStarted);
            EXPECT_EQ(address->getIP(), 0x0A000001u);
            EXPECT_EQ(text(address->toString()), "[udp]:10.0.0.1:2");
        }
    }
    EXPECT_TRUE(logged.empty());  // abandoned lookups report nothing
}

}  // namespace
