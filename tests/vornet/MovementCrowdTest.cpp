// Many moving objects at the connection's default limits, more than its
// packets carry an update of each every frame: what proxies receive stays
// fresh however long the objects move, the server keeps only a few items
// waiting for each object and client, and once the objects stop every
// proxy shows them where they stopped within a few seconds. Through loss
// and objects replaced, no update carries an older state than the one
// before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "ControlSupport.h"
#include "MovingCrowd.h"

namespace {

using moving_crowd::Crowd;

struct CrowdCase {
    const char* name;
    int objects;
    int clients;
    uint32_t lagMs;
    uint32_t motionMs;
};

void PrintTo(const CrowdCase& crowd, std::ostream* out)
{
    *out << crowd.name;
}

// Items waiting for one object and client: the update being written and
// one given since, with room to spare.
constexpr size_t kQueueBound = 4;
constexpr uint32_t kSettleMs = 3000;
// The lag each way, and what a connection at its default rate takes to
// carry an update of every object once.
constexpr float kAgeSlackMs = 300;

// A crowd on the stepped library clock, one run per case.
template <typename Case>
class SteppedCrowd : public control_test::LibraryFixture, public ::testing::WithParamInterface<Case> {
protected:
    control_test::TestClock clock;
};

class StoppingMovingObjects : public SteppedCrowd<CrowdCase> {};

TEST_P(StoppingMovingObjects, UpdatesStayFreshAndEveryProxySettles)
{
    const CrowdCase& path = GetParam();
    Crowd crowd(path.objects, path.clients, path.lagMs, [&](uint32_t ms) { clock.advance(ms); });
    ASSERT_TRUE(crowd.start()) << "not every client got every object";
    while (crowd.now() < path.motionMs - 2000) crowd.frame(true);
    crowd.restartArrivals();
    while (crowd.now() < path.motionMs) crowd.frame(true);
    const moving_crowd::Arrivals lastMoves = crowd.arrivals();
    EXPECT_GT(lastMoves.updates, 0u);
    EXPECT_LE(lastMoves.oldest, 2.0f * float(path.lagMs) + kAgeSlackMs)
        << "in the last 2 s of motion an update arrived this many ms after its state was taken";

    const uint32_t stop = crowd.now();
    while (crowd.unsettled() > 0 && crowd.now() - stop <= kSettleMs + 2000) crowd.frame(false);
    EXPECT_LE(crowd.now() - stop, kSettleMs) << crowd.unsettled() << " proxies still not where their object stopped";
    EXPECT_LE(crowd.longestQueue(), kQueueBound);
    std::printf("%s: oldest update %.0f ms, settled after %u ms, at most %zu items for one object and client, "
                "%zu in all\n",
                path.name, double(lastMoves.oldest), unsigned(crowd.now() - stop), crowd.longestQueue(),
                crowd.mostQueued());
}

INSTANTIATE_TEST_SUITE_P(Crowds, StoppingMovingObjects,
                         ::testing::Values(CrowdCase{"objects100clients2lag100", 100, 2, 100, 40000},
                                           CrowdCase{"objects20clients8lag300", 20, 8, 300, 40000}),
                         [](const ::testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using moving_crowd::Link;

struct ThinLinkCase {
    const char* name;
    int objects;
    unsigned short bytesPerPacket;
    bool numbers;
    uint32_t eventEveryMs;
    uint32_t churnEveryMs = 0;
    uint32_t lagMs = 50;
};

void PrintTo(const ThinLinkCase& link, std::ostream* out)
{
    *out << link.name;
}

constexpr uint32_t kThinMotionMs = 20000;
constexpr uint32_t kThinMeasuredMs = 5000;
constexpr uint32_t kWindowMs = 5000;
constexpr size_t kUpdatesWaiting = 2;
constexpr float kOldestUpdateMs = 1500;
constexpr uint32_t kNumbersBehindMs = 2000;
// Objects move all the time: some update goes in nearly every packet, also
// while new objects' announcements are on their way; the packets of a round
// trip may go at its start, where the window of unacknowledged packets
// allows.
constexpr uint32_t kGapBeyondRoundTripMs = 250;
constexpr uint32_t kEventWaitMs = 2000;
// What lets the longest wait of the last window pass that of the first
// without a trend: a few frames of a different mix of entries.
constexpr uint32_t kWaitDriftMs = 100;

class ThinLinks : public SteppedCrowd<ThinLinkCase> {};

// One client asks for small packets at 50 ms lag; the objects need many
// times what it carries. Each object's updates wait at most one per client,
// made as they are written; the numbers beside them keep up; the still
// object's events go at the pace they are sent, their wait bounded rather
// than growing with time; every object has its turn.
TEST_P(ThinLinks, EveryObjectAndEventHasItsShareAndNothingGrowsOld)
{
    const ThinLinkCase& path = GetParam();
    Link link;
    link.lagMs = path.lagMs;
    link.bytesPerPacket = path.bytesPerPacket;
    link.numbers = path.numbers;
    link.eventEveryMs = path.eventEveryMs;
    link.churnEveryMs = path.churnEveryMs;
    Crowd crowd(control_test::objectsOnThisBuild(path.objects), 1, link, [&](uint32_t ms) { clock.advance(ms); });
    ASSERT_TRUE(crowd.start()) << "the client did not get every object";
    const uint32_t first = crowd.now();
    while (crowd.now() < first + kThinMotionMs - kThinMeasuredMs) crowd.frame(true);
    const uint32_t numbersBehind = crowd.numbersBehind();
    crowd.restartArrivals();
    const uint64_t bytes = crowd.bytesSent();
    const uint64_t packets = crowd.packetsSent();
    while (crowd.now() < first + kThinMotionMs) crowd.frame(true);
    const moving_crowd::Arrivals lastMoves = crowd.arrivals();
    const uint32_t end = crowd.now();
    const uint32_t firstWait = crowd.longestEventWait(first, first + kWindowMs);
    const uint32_t lastWait = crowd.longestEventWait(end - kWindowMs, end);
    const uint32_t longestWait = crowd.longestEventWait(first, end);

    EXPECT_LE(crowd.longestQueue(), kUpdatesWaiting) << "items waiting for one object and client";
    EXPECT_LE(lastMoves.oldest, kOldestUpdateMs) << "ms between an update's state and its arrival";
    EXPECT_LE(lastMoves.longestGap, 2 * path.lagMs + kGapBeyondRoundTripMs) << "ms without an update of any object";
    EXPECT_GE(crowd.fewestUpdates(), 1u) << "an object's proxy got no update in the last " << kThinMeasuredMs << " ms";
    EXPECT_LE(std::max(numbersBehind, crowd.numbersBehind()), kNumbersBehindMs) << "ms a proxy's number trailed";
    EXPECT_LE(longestWait, kEventWaitMs) << "ms an event waited";
    EXPECT_LE(lastWait, firstWait + kWaitDriftMs) << "the longest wait of an event grew from " << firstWait;
    std::printf("%s: oldest update %.0f ms, %u to %u updates per object in %u ms, numbers %u ms behind, events "
                "waited at most %u ms (%u in the first %u ms, %u in the last), %.1f bytes per packet, at most %u ms without an update\n",
                path.name, double(lastMoves.oldest), crowd.fewestUpdates(), crowd.mostUpdates(), kThinMeasuredMs,
                std::max(numbersBehind, crowd.numbersBehind()), longestWait, firstWait, kWindowMs, lastWait,
                double(crowd.bytesSent() - bytes) / double(std::max<uint64_t>(1, crowd.packetsSent() - packets)),
                lastMoves.longestGap);
}

INSTANTIATE_TEST_SUITE_P(Links, ThinLinks,
                         ::testing::Values(ThinLinkCase{"objects20bytes60numbers", 20, 60, true, 250},
                                           ThinLinkCase{"objects200bytes100numbers", 200, 100, true, 250},
                                           ThinLinkCase{"objects200bytes60events4", 200, 60, false, 250},
                                           ThinLinkCase{"objects200bytes60events10", 200, 60, false, 100},
                                           ThinLinkCase{"objects100bytes200numbersEvents10", 100, 200, true, 100},
                                           ThinLinkCase{"objects200bytes60events4Churn", 200, 60, false, 250, 3000},
                                           ThinLinkCase{"objects40bytes60lag300Churn", 40, 60, false, 250, 500, 300}),
                         [](const ::testing::TestParamInfo<ThinLinkCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using moving_crowd::Link;

// A crowd, and how often a tenth of its objects is replaced (0: never).
struct TurnCase : moving_crowd::Shape {
    uint32_t churnEveryMs = 0;
};

constexpr uint32_t kTurnMotionMs = 6000;
// Loss may take the last updates of an object that stopped, and the next
// try a round trip later: a bound, not a pace; the test stops once all
// settled.
constexpr uint32_t kTurnSettleMs = 8000;

class UpdatesInTurn : public SteppedCrowd<TurnCase> {};

// Objects move while datagrams are lost and a tenth of them is replaced
// every so often. An update is made as it is written, whether the entry
// that stood for it was new or one given back by an update before it: each
// one a proxy receives carries a state no older than the one before it,
// and once the objects stop every proxy shows its object where the server
// has it.
TEST_P(UpdatesInTurn, NoUpdateCarriesAnOlderStateAndEveryProxyEndsWhereTheServerIs)
{
    const TurnCase& path = GetParam();
    Link link = path.link();
    link.churnEveryMs = path.churnEveryMs;
    Crowd crowd(control_test::objectsOnThisBuild(path.objects), path.clients, link,
                [&](uint32_t ms) { clock.advance(ms); });
    ASSERT_TRUE(crowd.start()) << "not every client got every object";
    while (crowd.now() < kTurnMotionMs) crowd.frame(true);
    const moving_crowd::Arrivals moved = crowd.arrivals();
    EXPECT_GT(moved.updates, 0u);
    EXPECT_EQ(moved.wentBack, 0u) << "updates carried an older state than their proxy had received";

    const uint32_t stop = crowd.now();
    while (crowd.unsettled() > 0 && crowd.now() - stop <= kTurnSettleMs) crowd.frame(false);
    EXPECT_EQ(crowd.unsettled(), 0) << "proxies not where the server has their object " << crowd.now() - stop
                                    << " ms after the objects stopped";
    EXPECT_EQ(crowd.arrivals().wentBack, 0u) << "updates carried an older state while the objects stood still";
    std::printf("%s: %u updates, settled %u ms after the objects stopped\n", path.name, moved.updates,
                unsigned(crowd.now() - stop));
}

INSTANTIATE_TEST_SUITE_P(
    ChurnAndLoss, UpdatesInTurn,
    ::testing::Values(TurnCase{{"objects200clients4defaultPacketsLoss20Churn", 200, 4, 0, 0.2f}, 500},
                      TurnCase{{"objects200clients4bytes1200Loss10Churn", 200, 4, 1200, 0.1f}, 500},
                      TurnCase{{"objects100clients8bytes300Loss20", 100, 8, 300, 0.2f}, 0},
                      TurnCase{{"objects300clients4defaultPacketsChurn", 300, 4, 0}, 300}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

}  // namespace
