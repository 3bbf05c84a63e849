// What a server holds for its clients, counted through the library's
// allocation hooks over the server's own calls (its objects made and
// giving their state, its input, output and replicator steps): once every
// client has left, the server holds about what it held before the first
// came, whatever the clients needed while they were there; and rounds of
// clients joining and leaving do not make it hold more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "ControlSupport.h"
#include "HookedMemory.h"
#include "MovingCrowd.h"
#include "vornet/src/vornet_connection.h"

namespace {

using MemoryCase = moving_crowd::Shape;

// Long enough for the updates in flight and waiting to reach what the
// motion needs of them.
constexpr uint32_t kMovingMs = 4000;
// Rounds of every client joining, moving with the objects and leaving,
// after the first.
constexpr int kRounds = 2;
// The share of what the server held for its clients that it may still
// hold once they have left: a table that grew to a peak of the motion
// stays grown. The packets the sockets kept for the connections go with
// the last of them.
constexpr double kLeftShare = 0.25;
// The share of what the clients needed that the later rounds may add to
// what the first left behind: a lossy round may take a table or the
// packets kept to a higher peak than the first did. An update kept for
// good by each object and client would be many times this.
constexpr double kRoundsShare = 0.1;
// The most bytes an object-client pair may hold: its node's record of the
// client (the largest part), the replicator's record of it, the entry that
// stands for an update waiting, and its share of the packets on the way,
// at any packet size, loss or lag.
constexpr double kPairBytes = 450;
constexpr uint32_t kLossSeed = 5150;

class ServerMemory : public ::testing::Test, public ::testing::WithParamInterface<MemoryCase> {
protected:
    void SetUp() override { HookedMemory::mark(false); }
    void TearDown() override
    {
        crowd.reset();
        library.reset();
        HookedMemory::mark(true);
    }

    // Makes the crowd and its objects; what the server holds then.
    int64_t open() { return open(objects()); }
    int64_t open(int objects)
    {
        const MemoryCase& shape = GetParam();
        crowd = std::make_unique<moving_crowd::Crowd>(objects, shape.clients, shape.link(),
                                                      [&](uint32_t ms) { clock.advance(ms); });
        crowd->markServerCalls(HookedMemory::mark);
        EXPECT_TRUE(crowd->open());
        return HookedMemory::liveBytes();
    }
    // The clients move with the objects for a while and then all leave;
    // what the server holds once it saw them go.
    int64_t moveAndLeave(int64_t* with = nullptr)
    {
        const uint32_t until = crowd->now() + kMovingMs;
        while (crowd->now() < until) crowd->frame(true);
        EXPECT_GT(crowd->arrivals().updates, 0u) << "the clients received no update";
        if (with) *with = HookedMemory::liveBytes();
        EXPECT_TRUE(crowd->clientsLeave()) << "the server did not see every client leave";
        return HookedMemory::liveBytes();
    }
    int objects() const { return control_test::objectsOnThisBuild(GetParam().objects); }
    double pairs() const { return double(objects()) * GetParam().clients; }

    HookedMemory hooks;
    control_test::TestClock clock;
    std::unique_ptr<Vornet> library = std::make_unique<Vornet>(transport_test::LogLines::capture);
    std::unique_ptr<moving_crowd::Crowd> crowd;
};

TEST_P(ServerMemory, WhatClientsNeededIsGivenBackOnceTheyLeave)
{
    ASSERT_TRUE(library->Init());
    library->setLogLevel(2);
    const int64_t before = open();
    ASSERT_TRUE(crowd->start()) << "not every client got every object";
    int64_t with = 0;
    const int64_t left = moveAndLeave(&with);
    const double share = double(left - before) / double(with - before);
    EXPECT_LE(share, kLeftShare) << before << " bytes held before the clients came, " << with
                                 << " while they were there, " << left << " after they left";
    std::printf("%s: %lld bytes before the clients, %lld with them, %lld after they left: %.3f of what they needed "
                "stays, %.1f bytes per object and client\n",
                GetParam().name, static_cast<long long>(before), static_cast<long long>(with),
                static_cast<long long>(left), share, double(left - before) / pairs());
}

// What the server holds with its clients beyond what it held with its
// objects alone, for a crowd of half the objects and for the whole one:
// the difference over the pairs of an object and a client that the whole
// crowd has more is what each pair holds, the connections' own share left
// out. A pair holds its node's record of the client, the replicator's, and
// a share of what is on the way or waits for room; nothing that stays with
// it unused.
TEST_P(ServerMemory, WhatAPairHoldsHasABound)
{
    ASSERT_TRUE(library->Init());
    library->setLogLevel(2);
    // Both crowds lose the same datagrams of their first packets: what
    // the loss leaves on the way differs less between them than between
    // two runs.
    const auto needed = [&](int objects) {
        Vornet_Private::seedLossSimulation(kLossSeed);
        const int64_t before = open(objects);
        EXPECT_TRUE(crowd->start()) << "not every client got every object";
        int64_t with = 0;
        moveAndLeave(&with);
        crowd.reset();
        return with - before;
    };
    const int half = objects() / 2;
    const int64_t fewer = needed(half);
    const int64_t all = needed(objects());
    Vornet_Private::seedLossSimulation(0);
    const double perPair = double(all - fewer) / (double(objects() - half) * GetParam().clients);
    EXPECT_LE(perPair, kPairBytes) << fewer << " bytes for " << half << " objects' clients, " << all
                                             << " for " << objects();
    std::printf("%s: %.1f bytes per object and client\n", GetParam().name, perPair);
}

TEST_P(ServerMemory, RoundsOfClientsJoiningAndLeavingHoldNoMore)
{
    ASSERT_TRUE(library->Init());
    library->setLogLevel(2);
    const int64_t before = open();
    ASSERT_TRUE(crowd->start()) << "not every client got every object";
    int64_t with = 0;
    const int64_t first = moveAndLeave(&with);
    int64_t most = first;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(crowd->clientsRejoin()) << "not every client got every object again in round " << round;
        most = std::max(most, moveAndLeave());
    }
    const double share = double(most - first) / double(with - before);
    EXPECT_LE(share, kRoundsShare) << first << " bytes held after the first round, at most " << most
                                   << " after a later one, " << with - before << " needed by the clients";
    std::printf("%s: %lld bytes after the first round, at most %lld after %d more: %.3f of what the clients "
                "needed\n",
                GetParam().name, static_cast<long long>(first), static_cast<long long>(most), kRounds, share);
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, ServerMemory,
    ::testing::Values(MemoryCase{"objects300clients8defaultPackets", 300, 8, 0},
                      MemoryCase{"objects300clients8bytes1200", 300, 8, 1200},
                      MemoryCase{"objects150clients24bytes300", 150, 24, 300},
                      MemoryCase{"objects200clients8bytes1200loss10", 200, 8, 1200, 0.1f},
                      MemoryCase{"objects150clients12bytes600lag300", 150, 12, 600, 0, 300}),
    [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

}  // namespace
