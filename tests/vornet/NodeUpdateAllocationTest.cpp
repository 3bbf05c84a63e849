// What a server allocates for the movement updates it writes and settles
// once its crowd moves steadily: counted through the library's allocation
// hooks over the server's own calls (its objects giving their state, its
// input, output and replicator steps), against the updates its clients
// received. A steady stream of updates reuses what the ones before it left
// behind; it allocates nothing of its own, whatever the packets carry, on
// a lossy link too.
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
// the size the motion needs; then the count starts.
constexpr uint32_t kWarmMs = 6000;
constexpr uint32_t kMeasuredMs = 4000;
// What may still come now and then beside the updates: a table that grows
// once more to a peak of the motion, a packet kept for the simulated lag
// or loss beyond what the spares hold. One allocation for each update, or
// for each packet of the small ones, is several times this.
constexpr double kAllocationsPerUpdate = 0.25;

class UpdateAllocations : public ::testing::Test, public ::testing::WithParamInterface<AllocationCase> {
protected:
    void SetUp() override { Vornet::overrideMemoryHandlers(countingAllocate, countingFree); }
    void TearDown() override
    {
        library.reset();
        Vornet::overrideMemoryHandlers(nullptr, nullptr);
    }

    control_test::TestClock clock;
    std::unique_ptr<Vornet> library = std::make_unique<Vornet>(transport_test::LogLines::capture);
};

TEST_P(UpdateAllocations, WrittenAndSettledUpdatesAllocateNothing)
{
    const AllocationCase& shape = GetParam();
    ASSERT_TRUE(library->Init());
    library->setLogLevel(2);
    moving_crowd::Crowd crowd(control_test::objectsOnThisBuild(shape.objects), shape.clients, shape.link(),
                              [&](uint32_t ms) { clock.advance(ms); });
    ASSERT_TRUE(crowd.start()) << "not every client got every object";
    const uint32_t first = crowd.now();
    while (crowd.now() < first + kWarmMs) crowd.frame(true);

    moving_crowd::ServerLoad load;
    load.clock = allocationsSoFar;
    crowd.measureServer(&load);
    crowd.restartArrivals();
    while (crowd.now() < first + kWarmMs + kMeasuredMs) crowd.frame(true);
    crowd.measureServer(nullptr);

    const uint32_t updates = crowd.arrivals().updates;
    ASSERT_GT(updates, 0u);
    const double perUpdate = double(load.cpuMicros) / double(updates);
    EXPECT_LE(perUpdate, kAllocationsPerUpdate)
        << load.cpuMicros << " allocations of the server for " << updates << " updates received";
    std::printf("%s: %llu allocations of the server for %u updates received, %.4f per update\n", shape.name,
                static_cast<unsigned long long>(load.cpuMicros), updates, perUpdate);
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, UpdateAllocations,
    ::testing::Values(AllocationCase{"objects300clients4bytes1200", 300, 4, 1200},
                      AllocationCase{"objects300clients4defaultPackets", 300, 4, 0},
                      AllocationCase{"objects300clients4bytes100", 300, 4, 100},
                      AllocationCase{"objects150clients8bytes600lag300", 150, 8, 600, 0, 300},
                      AllocationCase{"objects200clients2bytes1200loss10", 200, 2, 1200, 0.1f}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

}  // namespace
