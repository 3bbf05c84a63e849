// The line that ends a connection by time-out names the cause. A peer that
// falls silent, while ordered data goes both ways over a lossy link, is
// logged as gone silent ("connection timeout"), though under loss the last
// acknowledgement of our ordered data is older than its last packet. Many
// runs of the library's loss simulation over in-process sockets, the clock
// under the test's hand.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "ControlSupport.h"
#include "vornet/src/vornet_connection.h"
#include "vornet/src/vornet_core.h"

namespace {

using namespace control_test;

constexpr uint32_t kStepMs = 5;
constexpr uint32_t kTimeoutMs = 3000;
constexpr int kSeeds = 30;

struct Link {
    float loss;
    uint32_t lagMs;
};

void PrintTo(const Link& link, std::ostream* out)
{
    *out << int(link.loss * 100) << "% loss, " << link.lagMs << " ms lag";
}

class SilentPeer : public InProcessControls<RecordingControl>, public ::testing::WithParamInterface<Link> {
protected:
    void SetUp() override
    {
        InProcessControls::SetUp();
        Vornet_Private::setConnectionTimeout(kTimeoutMs);
        client.reset();
    }
    void TearDown() override
    {
        Vornet_Private::seedLossSimulation(0);
        InProcessControls::TearDown();
    }

    void step(bool clientToo)
    {
        if (clientToo) client->step();
        server->step();
        clock.advance(kStepMs);
    }

    // A fresh client connected to the server over the link, its losses
    // fixed by the seed; the server's id of the connection, 0 when the
    // client did not get in.
    unsigned connect(uint32_t seed)
    {
        Vornet_Private::seedLossSimulation(seed);
        server->events.clear();
        for (RecordingControl* side : {server.get(), client.get()}) {
            side->VNet_simulateLag(0, GetParam().lagMs);
            side->VNet_simulateLoss(0, GetParam().loss);
        }
        clientSide = client->VNet_Connect(transport_test::localPort(kServerPort), nullptr);
        for (int i = 0; i < 4000 && !(server->find("established") && client->find("result")); ++i) step(true);
        const Event* established = server->find("established");
        return established && client->find("result") && client->find("result")->code == eVNet_ConnectAccepted
                   ? established->id
                   : 0;
    }

    // Ordered messages both ways, one each 50 ms, for two seconds.
    void talk(unsigned serverSide)
    {
        for (uint32_t ms = 0; ms < 2000; ms += kStepMs) {
            if (ms % 50 == 0) {
                EXPECT_TRUE(server->VNet_sendData(serverSide, valueStream(ms), eVNet_ReliableOrdered));
                EXPECT_TRUE(client->VNet_sendData(clientSide, valueStream(ms), eVNet_ReliableOrdered));
            }
            step(true);
        }
    }

    unsigned clientSide = 0;
};

// The client stops in the middle of the talk and is never stepped again:
// the server ends the connection as timed out once a time-out has passed
// since it last heard from the client, and says that nothing came.
TEST_P(SilentPeer, IsLoggedAsGoneSilent)
{
    std::ostringstream wrong;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        client = std::make_unique<RecordingControl>();
        client->VNet_setDebugName("client");
        ASSERT_TRUE(client->VNet_initSockets(false, 0, kClientPort, 0));
        const unsigned serverSide = connect(seed);
        ASSERT_NE(serverSide, 0u) << "seed " << seed;
        talk(serverSide);

        LogLines::clear();
        const uint32_t silentFrom = Vornet::getTime();
        while (!server->find("closed") && Vornet::getTime() - silentFrom < 2 * kTimeoutMs) step(false);
        const uint32_t closedAfter = Vornet::getTime() - silentFrom;
        const Event* closed = server->find("closed");
        if (!closed || closed->code != unsigned(eVNet_CloseTimedOut) || !LogLines::contains("]: connection timeout") ||
            LogLines::contains("made no progress") || closedAfter > kTimeoutMs + GetParam().lagMs + 2 * kStepMs) {
            wrong << "seed " << seed << ": closed after " << closedAfter << " ms, reason "
                  << (closed ? int(closed->code) : -1) << (LogLines::contains("made no progress") ? ", as stalled" : "")
                  << "\n";
        }
        client.reset();
        for (int i = 0; i < 20; ++i) step(false);
    }
    EXPECT_EQ(wrong.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, SilentPeer,
                         ::testing::Values(Link{0.1f, 40}, Link{0.2f, 40}, Link{0.1f, 20}, Link{0.0f, 40}),
                         [](const auto& info) {
                             return "Loss" + std::to_string(int(info.param.loss * 100)) + "Lag" +
                                    std::to_string(info.param.lagMs);
                         });

}  // namespace
