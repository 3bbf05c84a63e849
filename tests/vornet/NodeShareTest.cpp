// Reliable ordered events beside a crowd of moving objects, seen by one
// client over a thin, slow or lossy link: one still object sends small
// events at a steady pace, and may have beside it another that sends
// events about as large as a thin link's whole packet. While the events
// come, every node keeps its share of the packets: the movers get entries
// in every window, neither how stale the state is that their proxies hold
// nor how long the events wait grows with the clock, and every event
// arrives once and in turn. Where a case gives one node more
// ordered events than the eight it may have in flight per round trip let
// through, that cap rather than the share is their limit: their waits
// grow by design, and instead they must go at no less than half the cap's
// pace and their queue must drain once the sending stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ControlSupport.h"
#include "CrowdWindows.h"
#include "MovingCrowd.h"
#include "vornet/src/vornet_connection.h"

namespace {

using moving_crowd::Crowd;
using moving_crowd::OrderedEventLog;
using moving_crowd::Window;
using EventSize = Crowd::EventSize;

struct ShareCase {
    const char* name;
    int movers;
    unsigned dimensions;
    unsigned short bytesPerPacket;
    uint32_t lagMs;
    int lossPercent;
    uint32_t smallPerSecond;
    // Large events a second from the other still object; 0 for none.
    uint32_t largePerSecond;
    // The checking build's tags make every entry two to three times as
    // large, and a small event then fills a thin link's packet alone:
    // unless the case says otherwise, that build moves a third of the
    // movers and gives half the small events, so that its link carries what
    // it is given as this one's does. (Twenty small events a second need
    // twenty packets there, more than the link sends.)
    bool fullSizeWhenChecking = false;
};

ShareCase onThisBuild(ShareCase path)
{
    if (path.fullSizeWhenChecking) return path;
    path.movers = control_test::objectsOnThisBuild(path.movers);
#ifdef VORNET_TEST_CHECKING
    path.smallPerSecond /= 2;
#endif
    return path;
}

void PrintTo(const ShareCase& path, std::ostream* out)
{
    *out << path.name;
}

constexpr uint32_t kWindowMs = 5000;
// The windows right after the start are not compared, though the movers
// must get entries in them too: every proxy then still holds the state its
// announcement brought a moment before, fresher than any it holds once the
// link is shared out, and the events' queue starts empty. The motion
// settles once every mover has had its turns: two rounds of them at the
// pace the link gives them, and no fewer than two windows. A thin link
// carries a round of 200 movers in half a minute.
constexpr int kSettlingWindows = 2;
constexpr int kMostSettlingWindows = 12;
constexpr int kComparedWindows = 4;
// What lets a later window pass the first without a trend: a few frames
// of a different mix of entries, and a tenth more, as the movers' and the
// events' shares of the packets move by a few entries with that mix.
constexpr uint32_t kDriftMs = 100;
constexpr double kDriftShare = 0.1;
// What the stalest proxy may gain from the first window compared to a
// later one: a proxy left without updates ages by a whole window, while
// updates lost here and there wait for their movers' next turns.
constexpr uint32_t kStalestDriftMs = kWindowMs;
// Once the sending stops, events that kept their pace are through within
// this.
constexpr uint32_t kDrainMs = 10000;
// Ordered events of one node in flight on one connection, at most.
constexpr uint32_t kOrderedInFlight = 8;
// A round trip beyond the lag each way: the peer answers in its next
// packet, a few frames on.
constexpr uint32_t kAnswerMs = 3 * moving_crowd::kFrameMs;

uint32_t roundTripMs(const ShareCase& path)
{
    return 2 * path.lagMs + kAnswerMs;
}

// The events a second that the cap lets one node's stream carry.
double capPace(const ShareCase& path)
{
    return kOrderedInFlight * 1000.0 / roundTripMs(path);
}

bool limitedByCap(const ShareCase& path, uint32_t perSecond)
{
    return perSecond > capPace(path);
}

// On a lossy link an entry lost is noticed about a round trip later and
// goes again a round trip on; one window may hold an entry lost twice that
// the other does not, or a packet that the time-out resend found, whose
// back-off reaches a second.
constexpr uint32_t kLongestResendBackOffMs = 1000;

uint32_t lossDriftMs(const ShareCase& path)
{
    return path.lossPercent ? 4 * roundTripMs(path) + kLongestResendBackOffMs : 0;
}

moving_crowd::Link linkOf(const ShareCase& path)
{
    moving_crowd::Link link;
    link.lagMs = path.lagMs;
    link.bytesPerPacket = path.bytesPerPacket;
    link.loss = float(path.lossPercent) / 100.0f;
    link.dimensions = path.dimensions;
    link.eventEveryMs = 1000 / path.smallPerSecond;
    link.largeEventEveryMs = path.largePerSecond ? 1000 / path.largePerSecond : 0;
    return link;
}

// One still object's events as a case sends them.
struct Stream {
    EventSize size;
    const char* name;
    uint32_t perSecond;
};

std::vector<Stream> streamsOf(const ShareCase& path)
{
    std::vector<Stream> streams{{EventSize::Small, "small", path.smallPerSecond}};
    if (path.largePerSecond) streams.push_back({EventSize::Large, "large", path.largePerSecond});
    return streams;
}

// The case's one client's record of a stream.
const OrderedEventLog& logOf(const Crowd& crowd, const Stream& stream)
{
    return crowd.eventLogs(stream.size).front();
}

// How long the queues may take to drain once the sending stops: as long as
// the events waited at the end, whose waits do not grow, and a stream the
// cap holds back carries what it has queued at half the cap's pace.
uint32_t drainBoundMs(const Crowd& crowd, const ShareCase& path, const Window& last)
{
    uint32_t bound = kDrainMs;
    for (const Stream& stream : streamsOf(path)) {
        if (!limitedByCap(path, stream.perSecond))
            bound = std::max(bound, kDrainMs + logOf(crowd, stream).longestWait(last.from, last.to, crowd.now()));
        if (!limitedByCap(path, stream.perSecond)) continue;
        bound += uint32_t(double(logOf(crowd, stream).missing()) * 1000.0 / (capPace(path) / 2));
    }
    return bound;
}

// Moves the crowd with its events coming, window by window, then stops the
// events and moves it until every event arrived or the drain bound passed;
// the windows, and how long the drain took.
struct SharingRun {
    std::vector<Window> windows;
    uint32_t drainBoundMs = 0;
    uint32_t drainedMs = 0;

    int settling = kSettlingWindows;

    const Window& first() const { return windows[size_t(settling)]; }
    std::vector<Window>::const_iterator compared() const { return windows.begin() + settling; }
};

// How long the link takes to give every mover one update, at the pace of
// the window.
double roundMs(const Window& window, int movers)
{
    return double(movers) * kWindowMs / std::max(1u, window.updates);
}

SharingRun runCase(Crowd& crowd, const ShareCase& path)
{
    SharingRun run;
    run.windows = moving_crowd::moveThroughWindows(crowd, kWindowMs, kSettlingWindows);
    while (run.settling < kMostSettlingWindows &&
           double(run.settling) * kWindowMs < 2 * roundMs(run.windows.back(), path.movers))
        run.windows.push_back(moving_crowd::moveThroughWindow(crowd, kWindowMs)), ++run.settling;
    for (int i = 0; i < kComparedWindows; ++i) run.windows.push_back(moving_crowd::moveThroughWindow(crowd, kWindowMs));
    crowd.stopEvents();
    const uint32_t stoppedAt = crowd.now();
    run.drainBoundMs = drainBoundMs(crowd, path, run.windows.back());
    while (crowd.eventsMissing() > 0 && crowd.now() - stoppedAt < run.drainBoundMs) crowd.frame(true);
    run.drainedMs = crowd.now() - stoppedAt;
    return run;
}

void expectMoversGetEntriesInEveryWindow(const SharingRun& run)
{
    for (const Window& window : run.windows)
        EXPECT_GT(window.updates, 0u) << "no mover's proxy got an update in [" << window.from << ", " << window.to
                                      << ") ms";
}

// The compared window after the first where the measure is highest.
template <typename Measure>
const Window& worstAfterFirst(const SharingRun& run, Measure measure)
{
    auto later = run.compared() + 1;
    return *std::max_element(later, run.windows.end(),
                             [&](const Window& a, const Window& b) { return measure(a) < measure(b); });
}

// No window compared after the first, the last among them, is worse than
// the first by the measure beyond the drift: nothing grows with the clock.
template <typename Measure>
void expectNoWindowWorseThanFirst(const SharingRun& run, double driftMs, Measure measure, const std::string& what)
{
    const Window& worst = worstAfterFirst(run, measure);
    const double first = double(measure(run.first()));
    EXPECT_LE(double(measure(worst)), first + driftMs)
        << what << " in [" << worst.from << ", " << worst.to << ") ms, against " << first << " in the first window";
}

template <typename Measure>
void expectNoTrend(const SharingRun& run, const ShareCase& path, Measure measure, const std::string& what)
{
    const double first = double(measure(run.first()));
    expectNoWindowWorseThanFirst(run, kDriftMs + kDriftShare * first + lossDriftMs(path), measure, what);
}

void expectStalenessDoesNotGrow(const SharingRun& run, const ShareCase& path)
{
    expectNoTrend(run, path, [](const Window& w) { return w.meanStaleness; },
                  "ms the movers' proxies' state was old on average");
    expectNoWindowWorseThanFirst(run, kStalestDriftMs, [](const Window& w) { return w.typicalStalest; },
                                 "ms the stalest mover's proxy state was old at the median frame");
}

void expectEveryEventOnceInTurn(const OrderedEventLog& log, const Stream& stream, const SharingRun& run)
{
    EXPECT_EQ(log.missing(), 0u) << stream.name << " events still missing " << run.drainedMs
                                 << " ms after the sending stopped, of " << log.events().size();
    EXPECT_EQ(log.duplicates(), 0u) << stream.name << " events that arrived twice";
    EXPECT_EQ(log.outOfTurn(), 0u) << stream.name << " events that arrived out of turn";
    EXPECT_EQ(log.strangers(), 0u) << stream.name << " events that arrived but were never sent";
}

void expectWaitsDoNotGrow(const OrderedEventLog& log, const Stream& stream, const SharingRun& run,
                          const ShareCase& path, uint32_t now)
{
    expectNoTrend(run, path, [&](const Window& w) { return log.longestWait(w.from, w.to, now); },
                  std::string("ms the longest wait of the ") + stream.name + " events sent");
}

// The events a second that arrived in the compared window slowest for
// them.
double slowestPace(const OrderedEventLog& log, const SharingRun& run)
{
    const auto arrived = [&](const Window& w) { return log.arrivedIn(w.from, w.to); };
    const auto slower = [&](const Window& a, const Window& b) { return arrived(a) < arrived(b); };
    const Window& slowest = *std::min_element(run.compared(), run.windows.end(), slower);
    return double(arrived(slowest)) * 1000.0 / kWindowMs;
}

// The cap of eight ordered events in flight, not the share of the
// packets, limits this stream: its queue grows while the events come, and
// so do their waits. They must still go on at half the cap's pace, the
// rest of which the movers and the losses may take.
void expectCapPaceKept(const OrderedEventLog& log, const Stream& stream, const SharingRun& run, const ShareCase& path)
{
    EXPECT_GE(slowestPace(log, run), capPace(path) / 2)
        << stream.name << " events a second in the slowest window, held back by the cap of " << kOrderedInFlight
        << " in flight to " << capPace(path);
}

std::string waitsLine(const Crowd& crowd, const Stream& stream, const SharingRun& run, const ShareCase& path)
{
    const OrderedEventLog& log = logOf(crowd, stream);
    const auto wait = [&](const Window& w) { return log.longestWait(w.from, w.to, crowd.now()); };
    char capped[80] = "";
    if (limitedByCap(path, stream.perSecond))
        std::snprintf(capped, sizeof capped, " (held back by the cap of %.1f a second, at least %.1f a second)",
                      capPace(path), slowestPace(log, run));
    char line[240];
    std::snprintf(line, sizeof line, "; %s events waited %u -> %u ms%s, %zu of %zu missing", stream.name,
                  unsigned(wait(run.first())), unsigned(wait(worstAfterFirst(run, wait))), capped, log.missing(),
                  log.events().size());
    return line;
}

// One line per case: each measure in the first window compared, then in
// the worst one after it.
void printFigures(Crowd& crowd, const SharingRun& run, const ShareCase& path, const std::string& name)
{
    const auto stalest = [](const Window& w) { return w.typicalStalest; };
    const auto mean = [](const Window& w) { return w.meanStaleness; };
    const auto updates = [](const Window& a, const Window& b) { return a.updates < b.updates; };
    const auto fewest = std::min_element(run.windows.begin(), run.windows.end(), updates)->updates;
    const auto most = std::max_element(run.windows.begin(), run.windows.end(), updates)->updates;
    std::string events;
    for (const Stream& stream : streamsOf(path)) events += waitsLine(crowd, stream, run, path);
    std::printf("%s: movers' staleness %.0f -> %.0f ms on average, %.0f -> %.0f ms for the stalest, %u to %u mover "
                "updates a window%s, after %u ms of draining; round trip %u ms\n",
                name.c_str(), mean(run.first()), mean(worstAfterFirst(run, mean)), double(stalest(run.first())),
                double(stalest(worstAfterFirst(run, stalest))), unsigned(fewest), unsigned(most), events.c_str(),
                unsigned(run.drainedMs), unsigned(crowd.roundTripMs()));
}

// A case on a link and the seed of its loss simulation, which draws the
// same run every time. A lossy case runs with a few seeds, so that no one
// run of losses decides it.
using SharedLink = std::tuple<ShareCase, uint32_t>;

class SharedLinks : public control_test::LibraryFixture, public ::testing::WithParamInterface<SharedLink> {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        Vornet_Private::seedLossSimulation(std::get<1>(GetParam()));
    }
    void TearDown() override { Vornet_Private::seedLossSimulation(0); }

    control_test::TestClock clock;
};

std::string nameOf(const SharedLink& link)
{
    const ShareCase& path = std::get<0>(link);
    return std::string(path.name) + (path.lossPercent ? "Seed" + std::to_string(std::get<1>(link)) : "");
}

TEST_P(SharedLinks, EveryNodeKeepsItsShareAndEveryEventArrivesOnceInTurn)
{
    const ShareCase path = onThisBuild(std::get<0>(GetParam()));
    Crowd crowd(path.movers, 1, linkOf(path), [&](uint32_t ms) { clock.advance(ms); });
    ASSERT_TRUE(crowd.start()) << "the client did not get every object";
    const SharingRun run = runCase(crowd, path);

    expectMoversGetEntriesInEveryWindow(run);
    expectStalenessDoesNotGrow(run, path);
    for (const Stream& stream : streamsOf(path)) {
        const OrderedEventLog& log = logOf(crowd, stream);
        expectEveryEventOnceInTurn(log, stream, run);
        if (limitedByCap(path, stream.perSecond))
            expectCapPaceKept(log, stream, run, path);
        else
            expectWaitsDoNotGrow(log, stream, run, path, crowd.now());
    }
    printFigures(crowd, run, path, nameOf(GetParam()));
}

std::string testNameOf(const ::testing::TestParamInfo<SharedLink>& info)
{
    return nameOf(info.param);
}

// Names: movers and their dimensions, bytes per packet, lag each way (ms),
// loss (%), small and large events a second. Each packet size meets each
// event pace, each lag comes with and without loss, large events go
// beside small ones at each packet size, and movers have two and three
// dimensions.
const ShareCase kClearLinks[] = {
    // Events every 100 ms beside 50 movers at 300 ms lag, at 60 and at 30
    // bytes a packet.
    {"movers50x3dBytes60Lag300Small10", 50, 3, 60, 300, 0, 10, 0, true},
    {"movers50x3dBytes30Lag300Small10", 50, 3, 30, 300, 0, 10, 0},
    // A few events beside 200 movers at 50 ms lag, full size in both
    // builds.
    {"movers200x3dBytes60Lag50Small4", 200, 3, 60, 50, 0, 4, 0, true},
    {"movers50x2dBytes60Lag300Small10", 50, 2, 60, 300, 0, 10, 0},
    {"movers200x3dBytes30Lag0Small20", 200, 3, 30, 0, 0, 20, 0},
    {"movers200x3dBytes30Lag100Small10Large2", 200, 3, 30, 100, 0, 10, 2},
    {"movers200x3dBytes100Lag200Small10Large2", 200, 3, 100, 200, 0, 10, 2},
    {"movers50x3dBytes60Lag200Small4Large2", 50, 3, 60, 200, 0, 4, 2},
    // More events than the cap lets through at 300 ms lag.
    {"movers200x2dBytes60Lag300Small20", 200, 2, 60, 300, 0, 20, 0},
};

const ShareCase kLossyLinks[] = {
    // Small and large events beside 200 movers.
    {"movers200x3dBytes60Lag100Loss10Small20Large2", 200, 3, 60, 100, 10, 20, 2},
    {"movers50x3dBytes100Lag0Loss10Small10", 50, 3, 100, 0, 10, 10, 0},
    {"movers200x3dBytes100Lag50Loss10Small4", 200, 3, 100, 50, 10, 4, 0},
    {"movers50x3dBytes30Lag100Loss10Small4Large2", 50, 3, 30, 100, 10, 4, 2},
    {"movers200x2dBytes30Lag200Loss10Small10", 200, 2, 30, 200, 10, 10, 0},
    // More events than the cap lets through at 300 ms lag.
    {"movers200x3dBytes100Lag300Loss10Small20Large2", 200, 3, 100, 300, 10, 20, 2},
};

INSTANTIATE_TEST_SUITE_P(ClearLinks, SharedLinks,
                         ::testing::Combine(::testing::ValuesIn(kClearLinks), ::testing::Values(1u)), testNameOf);
INSTANTIATE_TEST_SUITE_P(LossyLinks, SharedLinks,
                         ::testing::Combine(::testing::ValuesIn(kLossyLinks), ::testing::Values(1001u, 2002u, 3003u)),
                         testNameOf);

}  // namespace
