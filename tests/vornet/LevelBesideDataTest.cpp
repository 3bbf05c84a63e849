// A client that asks for its level as it connects and sends ordered
// messages from then on, one a frame, as a game sends its input: the
// level's answer and its objects come all the same, and every message
// arrives once and in order. Some cases have the server send as many
// messages back.
//
// The answer rides on the node section (the class table and the sync go as
// events of the connection's control node), while queued messages take a
// whole send opportunity: a frame that queues one for every opportunity
// must not shut the node section out. In-process a peer has an opportunity
// at every step, over UDP one an interval of the pace.
//
// The change is three exchanges, each waiting for the one before: the
// class table, its answer and the sync, and the level's answer. With the
// client sending, the answer comes within half a second and three round
// trips of the request on a lossless path, and on a lossy one without lag
// within two resend time-outs more. On a lossy path with lag the first
// seconds' resends rule its time, and where both sides send on a path with
// lag, the numbers of the first seconds, which both sides' data shares:
// there the answer must come. Library clock stepped by the test; in-process
// with the library's loss and lag simulation, and over UDP on 127.0.0.1,
// where the datagrams take time the clock does not see and only the answer
// and the messages are checked. Seeds a lossy case:
// QUILLOW_LEVEL_DATA_SEEDS, the first QUILLOW_LEVEL_DATA_SEED.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "NodeSupport.h"
#include "SeedTable.h"
#include "vornet/src/vornet_connection.h"

namespace {

using namespace node_test;

constexpr int kObjects = 20;
// Messages go on this long after the level's answer, then stop.
constexpr uint32_t kTalkAfterLevelMs = 2000;
// Far beyond what any case takes: the runs end on what they wait for.
constexpr uint32_t kGiveUpMs = 30000;
// What the answer may take beyond three round trips, and beyond that on a
// lossy path: two losses in the exchange, each found out by the resend
// time-out of a path without lag.
constexpr uint32_t kLevelWithinMs = 500;
constexpr uint32_t kTwoResendsMs = 2 * 200;

struct DataCase {
    const char* name;
    uint32_t messagesPerSecond;
    // Both sides ask for packets of this many bytes; 0 keeps the default.
    unsigned short bytesPerPacket;
    float loss;
    // Each way.
    uint32_t lagMs;
    bool serverSends = false;
    bool udp = false;
};

void PrintTo(const DataCase& c, std::ostream* out)
{
    *out << c.name;
}

uint32_t seedsPerCase(const DataCase& c)
{
    if (c.loss == 0.0f) return 1;
    return seed_table::seedsPerCase("QUILLOW_LEVEL_DATA_SEEDS", {8, 4, 2});
}

// A peer that sends one ordered message a frame from the moment its
// connection is up, and keeps what it was sent.
class TalkingControl : public NodeControl {
public:
    unsigned connection = 0;
    bool talking = false;
    uint32_t sent = 0;

    void talk()
    {
        if (talking && connection) VNet_sendData(connection, valueStream(sent++), eVNet_ReliableOrdered);
    }
    void onConnectionEstablished(unsigned int id) override
    {
        NodeControl::onConnectionEstablished(id);
        connection = id;
    }
};

// The client asks for level 1 as soon as it hears it is accepted, as the
// README's example does, and notes when it asked and when it was answered.
class EagerClient : public TalkingControl {
public:
    uint32_t askedAt = 0;
    uint32_t answeredAt = 0;
    unsigned answer = 0;

    void onConnectResult(unsigned int id, unsigned int result, VNet_BitStream* reply) override
    {
        TalkingControl::onConnectResult(id, result, reply);
        if (result != eVNet_ConnectAccepted) return;
        connection = id;
        askedAt = Vornet::getTime();
        EXPECT_TRUE(VNet_requestVornMode(id, 1));
    }
    void onVornLevelResult(unsigned int id, unsigned char result, unsigned char level, VNet_BitStream* stream) override
    {
        TalkingControl::onVornLevelResult(id, result, level, stream);
        if (answeredAt) return;
        answeredAt = Vornet::getTime();
        answer = result * 1000u + level;
    }
};

// Whether the values came once each and in the order they were sent.
std::string inOrder(const std::vector<uint32_t>& got, uint32_t sent, const char* side)
{
    std::ostringstream text;
    if (got.size() != sent) text << side << " got " << got.size() << " of " << sent << " messages; ";
    for (uint32_t i = 0; i < got.size(); ++i) {
        if (got[i] == i) continue;
        text << side << " got message " << got[i] << " in place " << i;
        break;
    }
    return text.str();
}

class LevelBesideData : public LibraryFixture, public ::testing::WithParamInterface<DataCase> {
protected:
    void TearDown() override
    {
        finish();
        library.Clear();
    }

    void finish()
    {
        things.clear();
        client.reset();
        server.reset();
        Vornet_Private::seedLossSimulation(0);
    }

    // One run; "" when all went right, else what went wrong.
    std::string run(const DataCase& c, uint32_t seed)
    {
        finish();
        LogLines::clear();
        Vornet_Private::seedLossSimulation(seed);
        server = std::make_unique<TalkingControl>();
        client = std::make_unique<EagerClient>();
        const std::string opened = open(c);
        if (!opened.empty()) return opened;
        for (int i = 0; i < kObjects; ++i) addThing(i);
        for (TalkingControl* side : {static_cast<TalkingControl*>(client.get()), server.get()}) {
            side->VNet_simulateLoss(0, c.loss);
            side->VNet_simulateLag(0, c.lagMs);
        }
        client->talking = true;
        server->talking = c.serverSends;
        const uint32_t frameMs = 1000 / c.messagesPerSecond;
        const uint32_t start = Vornet::getTime();
        bool limitsAsked = false;
        while (!client->answeredAt && Vornet::getTime() - start < kGiveUpMs) {
            if (!limitsAsked && client->connection && server->connection) limitsAsked = askLimits(c);
            frame(c, frameMs);
        }
        if (!client->answeredAt) return "no level answer within " + std::to_string(kGiveUpMs) + " ms";
        levelMs = client->answeredAt - client->askedAt;
        const uint32_t talkUntil = Vornet::getTime() + kTalkAfterLevelMs;
        while (Vornet::getTime() < talkUntil) frame(c, frameMs);
        client->talking = server->talking = false;
        const uint32_t quiet = Vornet::getTime();
        while (!delivered() && Vornet::getTime() - quiet < kGiveUpMs) frame(c, frameMs);
        std::string wrong;
        if (client->answer != 1) wrong += "answer " + std::to_string(client->answer) + "; ";
        if (!proxiesMatch(*client, things)) wrong += "the level's objects did not all come; ";
        wrong += inOrder(server->data, client->sent, "server");
        wrong += inOrder(client->data, server->sent, "client");
        if (LogLines::contains("connection timeout")) wrong += "a connection timed out; ";
        return wrong;
    }

    std::string open(const DataCase& c)
    {
        if (c.udp) {
            const unsigned short port = openOnAnyUdpPort(*server);
            if (!port || !openOnAnyUdpPort(*client)) return "no UDP socket";
            client->VNet_Connect(transport_test::loopback(port), nullptr);
            return "";
        }
        if (!server->VNet_initSockets(false, 0, 2, 0) || !client->VNet_initSockets(false, 0, 1, 0))
            return "no in-process socket";
        client->VNet_Connect(transport_test::localPort(2), nullptr);
        return "";
    }

    bool askLimits(const DataCase& c)
    {
        if (!c.bytesPerPacket) return true;
        client->VNet_requestDownstreamLimit(client->connection, 15, c.bytesPerPacket);
        server->VNet_requestDownstreamLimit(server->connection, 15, c.bytesPerPacket);
        return true;
    }

    void addThing(int index)
    {
        things.push_back(std::make_unique<Thing>());
        things.back()->set(1, index);
        EXPECT_TRUE(things.back()->node.registerNodeDynamic(server->thingClass, server.get()));
    }

    // One frame of the game on both sides: a message each, then the
    // library's steps. Over UDP the datagrams of the frame are given a
    // moment to come in.
    void frame(const DataCase& c, uint32_t frameMs)
    {
        client->talk();
        server->talk();
        client->step();
        server->step();
        client->pollProxies();
        if (c.udp) Vornet::Sleep(1);
        clock.advance(frameMs);
    }

    bool delivered() const
    {
        return server->data.size() == client->sent && client->data.size() == server->sent &&
               proxiesMatch(*client, things);
    }

    TestClock clock;
    std::unique_ptr<TalkingControl> server;
    std::unique_ptr<EagerClient> client;
    std::vector<std::unique_ptr<Thing>> things;
    uint32_t levelMs = 0;
};

// The bound on the answer, where the case has one: a packet given in a
// frame goes in its output step and is read in the next frame's input
// step, each way.
uint32_t answerBoundMs(const DataCase& c)
{
    if (c.udp || (c.lagMs > 0 && (c.loss > 0.0f || c.serverSends))) return 0;
    const uint32_t frameMs = 1000 / c.messagesPerSecond;
    const uint32_t roundTripMs = 2 * (c.lagMs + frameMs);
    return kLevelWithinMs + 3 * roundTripMs + (c.loss > 0.0f ? kTwoResendsMs : 0);
}

TEST_P(LevelBesideData, TheLevelAnswerAndObjectsComeAndEveryMessageOnceInOrder)
{
    const DataCase& c = GetParam();
    const uint32_t bound = answerBoundMs(c);
    const uint32_t first = seed_table::firstSeed("QUILLOW_LEVEL_DATA_SEED");
    uint32_t longest = 0;
    for (uint32_t seed = first; seed < first + seedsPerCase(c); ++seed) {
        const std::string wrong = run(c, seed);
        EXPECT_EQ(wrong, "") << "QUILLOW_LEVEL_DATA_SEED=" << seed;
        if (!wrong.empty()) continue;
        if (bound) {
            EXPECT_LE(levelMs, bound) << "QUILLOW_LEVEL_DATA_SEED=" << seed;
        }
        longest = std::max(longest, levelMs);
    }
    std::printf("%s: the level's answer within %u ms of the request (bound %u)\n", c.name, longest, bound);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LevelBesideData,
    ::testing::Values(DataCase{"rate20", 20, 0, 0.0f, 0}, DataCase{"rate20Loss10", 20, 0, 0.1f, 0},
                      DataCase{"rate20Bytes1200", 20, 1200, 0.0f, 0},
                      DataCase{"rate20Bytes1200Loss10", 20, 1200, 0.1f, 0}, DataCase{"rate50", 50, 0, 0.0f, 0},
                      DataCase{"rate50Loss10", 50, 0, 0.1f, 0}, DataCase{"rate50Bytes1200", 50, 1200, 0.0f, 0},
                      DataCase{"rate50Bytes1200Loss10", 50, 1200, 0.1f, 0}, DataCase{"rate20Lag100", 20, 0, 0.0f, 100},
                      DataCase{"rate50Lag50", 50, 0, 0.0f, 50}, DataCase{"rate5Lag600", 5, 0, 0.0f, 600},
                      DataCase{"rate20Loss10Lag100", 20, 0, 0.1f, 100},
                      DataCase{"rate50Bytes1200Loss10Lag50", 50, 1200, 0.1f, 50},
                      DataCase{"rate50BothWays", 50, 0, 0.0f, 0, true},
                      DataCase{"rate20Bytes1200Lag100BothWays", 20, 1200, 0.0f, 100, true},
                      DataCase{"rate20Bytes1200Loss10Lag100BothWays", 20, 1200, 0.1f, 100, true},
                      DataCase{"rate5Loss10Lag500BothWays", 5, 0, 0.1f, 500, true},
                      DataCase{"udpRate20", 20, 0, 0.0f, 0, false, true},
                      DataCase{"udpRate50Bytes1200BothWays", 50, 1200, 0.0f, 0, true, true}),
    [](const ::testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

}  // namespace
