// What a server allocates for the movement updates it writes and settles
// once its crowd moves steadily: counted through the library's allocation
// hooks over the server's own calls (its objects giving their state, its
// input, output and replicator steps), against the updates its clients
// received. A steady stream of updates reuses what the ones before it left
// behind; it allocates nothing of its own, whatever the packets carry, on
// a lossy link too, and so does one that pauses and goes on again: the
// movers standing still for a while, or a lossy spell that holds back what
// is settled, then a clean one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <string>

#include "ControlSupport.h"
#include "MovingCrowd.h"

namespace {

std::atomic<uint64_t> allocations{0};

void* countingAllocate(unsigned int bytes)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(bytes);
}

void countingFree(void* memory)
{
    std::free(memory);
}

// The crowd's load is measured on this clock: what it adds up over the
// server's calls is their allocations.
uint64_t allocationsSoFar()
{
    return allocations.load(std::memory_order_relaxed);
}

using AllocationCase = moving_crowd::Shape;

// Long enough for every queue, table and spare list of the server to reach
// the size the motion needs; then the count starts. Traffic that pauses
// is counted over whole rounds of a pause and what follows it, from the
// start of a pause, the first such round among the warming ones.
constexpr uint32_t kWarmMs = 6000;
constexpr uint32_t kMeasuredMs = 4000;

uint32_t wholeRounds(uint32_t ms, const moving_crowd::Pauses& pauses)
{
    const uint32_t round = 2 * pauses.everyMs;
    return round ? (ms + round - 1) / round * round : ms;
}

// What may still come now and then beside the updates: a table that grows
// once more to a peak of the motion, a packet kept for the simulated lag
// or loss beyond what the spares hold. One allocation for each update, or
// for each packet of the small ones, is several times this.
constexpr double kAllocationsPerUpdate = 0.25;
// Traffic that pauses takes again, as it goes on, what it gave back as it
// paused. What may come beside: the packets a lossy spell holds beyond
// what the socket keeps of them, which come per packet, not per update; a
// checking build moves a third of the objects, so a third of the updates
// share them. Making again all that a pause gave back would be about one
// allocation for every two updates, ten times this.
double pausingAllocationsPerUpdate()
{
    return 0.05 * 3 / control_test::objectsOnThisBuild(3);
}

class UpdateAllocations : public ::testing::Test, public ::testing::WithParamInterface<AllocationCase> {
protected:
    void SetUp() override { Vornet::overrideMemoryHandlers(countingAllocate, countingFree); }
    void TearDown() override
    {
        library.reset();
        Vornet::overrideMemoryHandlers(nullptr, nullptr);
    }

    // The crowd of the case moves and is counted; the bound its
    // allocations per update received keep to.
    void expectAllocationsPerUpdate(double bound)
    {
        const AllocationCase& shape = GetParam();
        ASSERT_TRUE(library->Init());
        library->setLogLevel(2);
        moving_crowd::Crowd crowd(control_test::objectsOnThisBuild(shape.objects), shape.clients, shape.link(),
                                  [&](uint32_t ms) { clock.advance(ms); });
        ASSERT_TRUE(crowd.start()) << "not every client got every object";
        const uint32_t first = crowd.now();
        const uint32_t warmMs = wholeRounds(kWarmMs, shape.pauses);
        const uint32_t measuredMs = wholeRounds(kMeasuredMs, shape.pauses);
        while (crowd.now() < first + warmMs) crowd.trafficFrame();

        moving_crowd::ServerLoad load;
        load.clock = allocationsSoFar;
        crowd.measureServer(&load);
        crowd.restartArrivals();
        while (crowd.now() < first + warmMs + measuredMs) crowd.trafficFrame();
        crowd.measureServer(nullptr);

        const uint32_t updates = crowd.arrivals().updates;
        ASSERT_GT(updates, 0u);
        const double perUpdate = double(load.cpuMicros) / double(updates);
        EXPECT_LE(perUpdate, bound) << load.cpuMicros << " allocations of the server for " << updates
                                    << " updates received";
        std::printf("%s: %llu allocations of the server for %u updates received, %.4f per update\n", shape.name,
                    static_cast<unsigned long long>(load.cpuMicros), updates, perUpdate);
    }

    control_test::TestClock clock;
    std::unique_ptr<Vornet> library = std::make_unique<Vornet>(transport_test::LogLines::capture);
};

TEST_P(UpdateAllocations, WrittenAndSettledUpdatesAllocateNothing)
{
    expectAllocationsPerUpdate(kAllocationsPerUpdate);
}

class PausingUpdateAllocations : public UpdateAllocations {};

TEST_P(PausingUpdateAllocations, UpdatesAfterAPauseTakeWhatThePauseGaveBack)
{
    expectAllocationsPerUpdate(pausingAllocationsPerUpdate());
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, UpdateAllocations,
    ::testing::Values(AllocationCase{"objects300clients4bytes1200", 300, 4, 1200},
                      AllocationCase{"objects300clients4defaultPackets", 300, 4, 0},
                      AllocationCase{"objects300clients4bytes100", 300, 4, 100},
                      AllocationCase{"objects150clients8bytes600lag300", 150, 8, 600, 0, 300},
                      AllocationCase{"objects200clients2bytes1200loss10", 200, 2, 1200, 0.1f}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

// Standing still or losing much for whole seconds, then moving on a clean
// link, over and over; the pauses as long as a few of the periods in which
// the server gives back spares, or as one.
INSTANTIATE_TEST_SUITE_P(
    Crowds, PausingUpdateAllocations,
    ::testing::Values(AllocationCase{"objects300clients4bytes1200still2s", 300, 4, 1200, 0, 100, {2000, true}},
                      AllocationCase{"objects300clients4defaultPacketsStill1s", 300, 4, 0, 0, 100, {1000, true}},
                      AllocationCase{"objects150clients8bytes600lag300still5s", 150, 8, 600, 0, 300, {5000, true}},
                      AllocationCase{"objects600clients8bytes1200loss40for2s", 600, 8, 1200, 0, 100,
                                     {2000, false, 0.4f}},
                      AllocationCase{"objects600clients12bytes1200lag300loss20for1s", 600, 12, 1200, 0, 300,
                                     {1000, false, 0.2f}}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

}  // namespace
