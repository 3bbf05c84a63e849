// A connection whose request went more than once, because the answer came
// late or the first datagrams were lost, moves its data at full pace from
// the start, both ways: as fast as after a clean start on the same link.
// In-process with the library's loss and lag simulations and the library
// clock under the test's hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "ControlSupport.h"
#include "vornet/src/vornet_core.h"

namespace {

using namespace control_test;

constexpr uint32_t kStepMs = 10;
constexpr uint32_t kMessages = 200;
constexpr uint32_t kGiveUpMs = 60000;

// How the start goes wrong: the server takes no step for a while after the
// client's first request (a busy server, or an answer held up), or the link
// loses everything for a while at first.
struct StartCase {
    const char* name;
    uint32_t serverLateMs;
    uint32_t linkDeadMs;
    // Each way, all along.
    uint32_t lagMs;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

// A control that echoes the messages it gets when told to, so that both
// directions are timed.
class EchoControl : public RecordingControl {
public:
    unsigned connection = 0;
    bool echo = false;

    void onConnectResult(unsigned int id, unsigned int result, VNet_BitStream* reply) override
    {
        RecordingControl::onConnectResult(id, result, reply);
        if (result == eVNet_ConnectAccepted) connection = id;
    }
    void onApplicationData(unsigned int id, VNet_BitStream* stream) override
    {
        RecordingControl::onApplicationData(id, stream);
        if (echo) VNet_sendData(id, valueStream(data.back()), eVNet_ReliableOrdered);
    }
};

// Library time from the moment the client heard it was accepted and sent
// its messages: until the server had them all, and until the client had
// all their echoes.
struct Pace {
    uint32_t oneWayMs = 0;
    uint32_t bothWaysMs = 0;
};

class StartPace : public LibraryFixture, public ::testing::WithParamInterface<StartCase> {
protected:
    void TearDown() override { library.Clear(); }

    static void setLink(EchoControl& side, uint32_t lagMs, float loss)
    {
        side.VNet_simulateLag(0, lagMs);
        side.VNet_simulateLoss(0, loss);
    }

    // A fresh pair of controls connected under the case's trouble.
    Pace run(const StartCase& c)
    {
        auto server = std::make_unique<EchoControl>();
        auto client = std::make_unique<EchoControl>();
        Pace pace;
        if (!server->VNet_initSockets(false, 0, 2, 0) || !client->VNet_initSockets(false, 0, 1, 0)) return pace;
        server->echo = true;
        for (EchoControl* side : {client.get(), server.get()}) setLink(*side, c.lagMs, c.linkDeadMs > 0 ? 1.0f : 0.0f);
        client->VNet_Connect(transport_test::localPort(2), nullptr);
        for (uint32_t ms = 0; ms < kGiveUpMs && !client->connection; ms += kStepMs) {
            if (ms == c.linkDeadMs) {
                for (EchoControl* side : {client.get(), server.get()}) setLink(*side, c.lagMs, 0.0f);
            }
            client->step();
            if (ms >= c.serverLateMs) server->step();
            clock.advance(kStepMs);
        }
        if (!client->connection) return pace;
        for (uint32_t i = 0; i < kMessages; ++i)
            client->VNet_sendData(client->connection, valueStream(i), eVNet_ReliableOrdered);
        for (uint32_t ms = kStepMs; ms < kGiveUpMs && client->data.size() < kMessages; ms += kStepMs) {
            client->step();
            server->step();
            clock.advance(kStepMs);
            if (!pace.oneWayMs && server->data.size() == kMessages) pace.oneWayMs = ms;
            if (client->data.size() == kMessages) pace.bothWaysMs = ms;
        }
        EXPECT_EQ(client->data.size(), size_t(kMessages)) << c.name;
        for (uint32_t i = 0; i < client->data.size(); ++i) EXPECT_EQ(client->data[i], i) << c.name;
        EXPECT_FALSE(LogLines::contains("connection timeout")) << c.name;
        return pace;
    }

    TestClock clock;
};

TEST_P(StartPace, TwoHundredMessagesTakeAtMostTwiceAsLongAsAfterACleanStartAndASecond)
{
    const StartCase c = GetParam();
    const Pace clean = run(StartCase{"clean", 0, 0, c.lagMs});
    ASSERT_GT(clean.bothWaysMs, 0u);
    const Pace troubled = run(c);
    ASSERT_GT(troubled.bothWaysMs, 0u);
    std::printf("%s: %u ms one way, %u both ways; clean start: %u and %u\n", c.name, troubled.oneWayMs,
                troubled.bothWaysMs, clean.oneWayMs, clean.bothWaysMs);
    EXPECT_LE(troubled.oneWayMs, 2 * clean.oneWayMs + 1000);
    EXPECT_LE(troubled.bothWaysMs, 2 * clean.bothWaysMs + 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, StartPace,
    ::testing::Values(StartCase{"AnswerOneSecondLate", 1000, 0, 0}, StartCase{"AnswerThreeSecondsLate", 3000, 0, 0},
                      StartCase{"FirstSecondLost", 0, 1000, 0}, StartCase{"FirstTwoSecondsLost", 0, 2000, 0},
                      StartCase{"AnswerOneSecondLateLag100", 1000, 0, 100},
                      StartCase{"FirstSecondLostLag100", 0, 1000, 100},
                      StartCase{"AnswerThreeSecondsLateLag300", 3000, 0, 300},
                      StartCase{"FirstSecondLostLag300", 0, 1000, 300}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
