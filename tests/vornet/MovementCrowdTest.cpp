// Many moving objects at the connection's default limits, more than its
// packets carry an update of each every frame: what proxies receive stays
// fresh however long the objects move, the server keeps only a few items
// waiting for each object and client, and once the objects stop every
// proxy shows them where they stopped within a few seconds.
#include <gtest/gtest.h>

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

class StoppingMovingObjects : public control_test::LibraryFixture, public ::testing::WithParamInterface<CrowdCase> {
protected:
    control_test::TestClock clock;
};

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
