// Objects and clients that come and go: the server replaces a share of its
// objects every half second while clients connect, stay a while and leave
// (saying goodbye, destroying their control, or vanishing without a word),
// beside one client that stays throughout. What a leaving client holds,
// the node objects and ids the server keeps and the memory in use must
// level off, and every connection must end.
//
// The suite runs 24 s of the library's stepped clock over in-process
// sockets. By hand: QUILLOW_CHURN_SECONDS sets the length,
// QUILLOW_CHURN_UDP=1 runs over real UDP on 127.0.0.1 with the real clock,
// QUILLOW_CHURN_TIMEOUT_MS sets the connection time-out (3000 by default),
// and QUILLOW_CHURN_SEED repeats a run.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "NodeSupport.h"
#include "vornet/src/vornet_control_private.h"
#include "vornet/src/vornet_core.h"
#include "vornet/src/vornet_node_private.h"

namespace {

using namespace node_test;

constexpr int kObjects = 300;
constexpr int kReplacedPerRound = 15;
constexpr int kChangedPerRound = 30;
constexpr int kInFlight = 2 * kReplacedPerRound;
constexpr uint32_t kRoundMs = 500;
constexpr int kVisitors = 24;
constexpr uint32_t kShortestStayMs = 500;
constexpr uint32_t kLongestStayMs = 3000;
constexpr uint32_t kStepMs = 10;

// Bytes the library holds right now, counted through its allocation hooks
// from every thread.
std::atomic<long long> libraryBytes{0};

void* countedAllocate(unsigned int bytes)
{
    void* memory = std::malloc(bytes);
    if (memory) libraryBytes += static_cast<long long>(malloc_usable_size(memory));
    return memory;
}

void countedFree(void* memory)
{
    if (memory) libraryBytes -= static_cast<long long>(malloc_usable_size(memory));
    std::free(memory);
}

// The log keeps only the lines that tell of a fault: a run writes many
// thousands of others, which would grow the memory measured.
void captureFaultLine(const char* line)
{
    const std::string text(line);
    if (text.find("Disconnecting") == std::string::npos && text.find("IdHandler") == std::string::npos &&
        text.find("already in use") == std::string::npos && text.find("not in use") == std::string::npos)
        return;
    if (transport_test::LogLines::count() < 100) transport_test::LogLines::capture(line);
}

long residentKilobytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory says something only without a sanitizer's own heap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

struct Settings {
    uint32_t seconds = 24;
    bool udp = false;
    uint32_t timeoutMs = 3000;
    uint64_t seed = 0;
};

Settings settingsFromEnvironment()
{
    Settings settings;
    if (const char* value = std::getenv("QUILLOW_CHURN_SECONDS")) settings.seconds = std::strtoul(value, nullptr, 10);
    if (const char* value = std::getenv("QUILLOW_CHURN_UDP")) settings.udp = std::atoi(value) != 0;
    if (const char* value = std::getenv("QUILLOW_CHURN_TIMEOUT_MS"))
        settings.timeoutMs = std::strtoul(value, nullptr, 10);
    const char* seed = std::getenv("QUILLOW_CHURN_SEED");
    settings.seed = seed ? std::strtoull(seed, nullptr, 10) : std::random_device{}();
    settings.seconds = std::max<uint32_t>(settings.seconds, 6);
    return settings;
}

// The server: tells its connections apart by the number each client sends
// with its request, and notes which have ended.
class ChurnServer : public NodeControl {
public:
    std::map<unsigned, unsigned> connectionOf;
    std::set<unsigned> closed;

    bool onConnectionRequest(unsigned int id, VNet_BitStream* request, VNet_BitStream*) override
    {
        if (request && request->getBitCount() >= 32) connectionOf[request->getInt(32)] = id;
        return true;
    }
    void onConnectionClosed(unsigned int id, unsigned int, VNet_BitStream*) override { closed.insert(id); }
};

enum class Way { Goodbye, Destroyed, Vanished };

// A client that comes, stays a while and goes.
struct Visitor {
    std::unique_ptr<NodeControl> control;
    unsigned number = 0;
    unsigned id = 0;
    bool holding = false;
    bool leaving = false;
    // Holding: when it leaves; leaving: when it stops waiting for the end.
    uint32_t until = 0;
    Way way = Way::Goodbye;
};

// One reading of the server and the process.
struct Sample {
    uint32_t at = 0;
    int objects = 0;
    int serverNodes = 0;
    unsigned connections = 0;
    int idsInUse = 0;
    uint32_t idSlots = 0;
    long long bytes = 0;
    long residentKb = 0;
};

class Churn : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = settingsFromEnvironment();
        std::printf("churn: %u s over %s, time-out %u ms, QUILLOW_CHURN_SEED=%llu\n", settings.seconds,
                    settings.udp ? "UDP" : "in-process sockets", settings.timeoutMs,
                    static_cast<unsigned long long>(settings.seed));
        random.seed(settings.seed);
        Vornet::overrideMemoryHandlers(countedAllocate, countedFree);
        transport_test::LogLines::clear();
        library.emplace(captureFaultLine);
        ASSERT_TRUE(library->Init());
        // Every line would be kept: only errors.
        library->setLogLevel(2);
        Vornet_Private::setConnectionTimeout(settings.timeoutMs);
        if (!settings.udp) clock.emplace();
        server = std::make_unique<ChurnServer>();
        // Each connection gets the rate its client asks for.
        server->VNet_setUpstreamLimit(0, 0);
        ASSERT_TRUE(openSockets(*server, true));
        stayer = std::make_unique<NodeControl>();
        ASSERT_TRUE(openSockets(*stayer, false));
    }
    void TearDown() override
    {
        objects.clear();
        visitors.clear();
        ghosts.clear();
        stayer.reset();
        server.reset();
        if (library) library->Clear();
        library.reset();
        clock.reset();
        Vornet_Private::setConnectionTimeout(20000);
        Vornet::overrideMemoryHandlers(nullptr, nullptr);
    }

    bool openSockets(NodeControl& control, bool isServer)
    {
        if (settings.udp) {
            if (!isServer) return control.VNet_initSockets(true, 0, 0, 0);
            const unsigned short port = openOnAnyUdpPort(control);
            serverAddress = transport_test::loopback(port);
            return port != 0;
        }
        if (isServer) {
            serverAddress = transport_test::localPort(1);
            return control.VNet_initSockets(false, 0, 1, 0);
        }
        return control.VNet_initSockets(false, 0, nextLocalPort++, 0);
    }

    uint32_t now() const { return Vornet::getTime() - start; }

    void addObject()
    {
        objects.push_back(std::make_unique<Thing>());
        objects.back()->set(round, int(objects.size()));
        EXPECT_TRUE(objects.back()->node.registerNodeDynamic(server->thingClass, server.get()));
    }

    void replaceAndChange()
    {
        ++round;
        for (int i = 0; i < kReplacedPerRound; ++i) {
            objects.erase(objects.begin() + pick(0, objects.size() - 1));
            addObject();
        }
        for (int i = 0; i < kChangedPerRound; ++i) objects[pick(0, objects.size() - 1)]->set(round, i);
    }

    size_t pick(size_t lowest, size_t highest) { return std::uniform_int_distribution<size_t>(lowest, highest)(random); }

    // Connects; the visitor enters level 1 once accepted.
    void arrive(Visitor& visitor)
    {
        visitor = Visitor{};
        visitor.control = std::make_unique<NodeControl>();
        visitor.number = ++arrivals;
        visitor.way = static_cast<Way>(visitor.number % 3);
        ASSERT_TRUE(openSockets(*visitor.control, false));
        visitor.id = visitor.control->VNet_Connect(serverAddress, valueStream(visitor.number));
        ASSERT_NE(visitor.id, 0u);
        visitor.until = now() + 10000;
    }

    void advance(Visitor& visitor)
    {
        NodeControl& control = *visitor.control;
        if (!visitor.holding && !visitor.leaving) {
            const Event* result = control.find("result");
            if (result && result->code == eVNet_ConnectAccepted) {
                control.VNet_requestDownstreamLimit(visitor.id, 60, 1024);
                control.VNet_requestVornMode(visitor.id, 1);
                visitor.holding = true;
                visitor.until = now() + uint32_t(pick(kShortestStayMs, kLongestStayMs));
            } else if (result || int32_t(now() - visitor.until) > 0) {
                ADD_FAILURE() << "visitor " << visitor.number << " was not let in";
                arrive(visitor);
            }
            return;
        }
        if (visitor.holding && int32_t(now() - visitor.until) >= 0) return leave(visitor);
        if (visitor.leaving && (control.find("closed") || int32_t(now() - visitor.until) > 0)) arrive(visitor);
    }

    void leave(Visitor& visitor)
    {
        const size_t held = visitor.control->proxies.size();
        heldSum += held;
        ++leavers;
        mostHeld = std::max(mostHeld, held);
        // Beside the objects there are, only those whose deletion is on its
        // way: one round's, or two just after a round.
        if (held > objects.size() + kInFlight) ++heldTooMany;
        visitor.holding = false;
        switch (visitor.way) {
        case Way::Goodbye:
            visitor.control->VNet_Disconnect(visitor.id, nullptr);
            visitor.leaving = true;
            visitor.until = now() + 5000;
            return;
        case Way::Destroyed:
            break;
        case Way::Vanished:
            ghosts.emplace(visitor.number, std::move(visitor.control));
            break;
        }
        arrive(visitor);
    }

    // A vanished client's control goes once the server has let go of it.
    void buryGhosts()
    {
        for (auto it = ghosts.begin(); it != ghosts.end();) {
            auto connection = server->connectionOf.find(it->first);
            const bool ended = connection == server->connectionOf.end() || server->closed.count(connection->second);
            it = ended ? ghosts.erase(it) : std::next(it);
        }
    }

    void step()
    {
        // Removals are looked for every few steps: walking every proxy's
        // events each step would cost more than the rest of the run.
        const bool poll = ++steps % 4 == 0;
        server->step();
        stayer->step();
        if (poll) stayer->pollProxies();
        for (Visitor& visitor : visitors) {
            if (!visitor.control) continue;
            visitor.control->step();
            if (poll) visitor.control->pollProxies();
        }
        if (settings.udp)
            Vornet::Sleep(1);
        else
            clock->advance(kStepMs);
    }

    Sample sample()
    {
        Sample reading;
        reading.at = now();
        reading.objects = int(objects.size());
        VNet_Control_Private* inside = VNet_Control_Private::of(server.get());
        for (auto* n = inside->nodeList.first(); n; n = n->next) reading.serverNodes += n->payload->classId == server->thingClass;
        reading.connections = server->VNet_getGroupManager().getGroupSize(VNET_CONNGROUP_ALL);
        reading.idsInUse = inside->nodesById.getUsedCount();
        reading.idSlots = inside->nodesById.getSlotCount();
        reading.bytes = libraryBytes.load();
        reading.residentKb = residentKilobytes();
        return reading;
    }

    void print(const Sample& reading, const char* what)
    {
        const double held = leavers ? double(heldSum) / double(leavers) : 0.0;
        std::printf("%6.1f s %s: %d objects, server nodes %d, connections %u, ids in use %d of %u, library %.1f MB, "
                    "resident %.1f MB; %d clients left holding %.1f proxies on average, at most %zu\n",
                    reading.at / 1000.0, what, reading.objects, reading.serverNodes, reading.connections,
                    reading.idsInUse, reading.idSlots, reading.bytes / 1048576.0, reading.residentKb / 1024.0,
                    leavers, held, mostHeld);
        std::fflush(stdout);
    }

    Settings settings;
    std::mt19937_64 random;
    std::optional<Vornet> library;
    std::optional<TestClock> clock;
    std::unique_ptr<ChurnServer> server;
    std::unique_ptr<NodeControl> stayer;
    std::vector<std::unique_ptr<Thing>> objects;
    std::vector<Visitor> visitors;
    std::map<unsigned, std::unique_ptr<NodeControl>> ghosts;
    VNet_Address serverAddress;
    unsigned short nextLocalPort = 2;
    uint32_t start = 0;
    int round = 0;
    unsigned steps = 0;
    unsigned arrivals = 0;
    size_t heldSum = 0;
    int leavers = 0;
    size_t mostHeld = 0;
    int heldTooMany = 0;
};

// The largest reading of each kind among the samples in [from, to).
Sample largest(const std::vector<Sample>& samples, uint32_t from, uint32_t to)
{
    Sample most;
    for (const Sample& s : samples) {
        if (s.at < from || s.at >= to) continue;
        most.at = s.at;
        most.serverNodes = std::max(most.serverNodes, s.serverNodes);
        most.idsInUse = std::max(most.idsInUse, s.idsInUse);
        most.idSlots = std::max(most.idSlots, s.idSlots);
        most.bytes = std::max(most.bytes, s.bytes);
        most.residentKb = std::max(most.residentKb, s.residentKb);
    }
    return most;
}

TEST_F(Churn, LeavesNoNodeConnectionOrMemoryBehind)
{
    for (int i = 0; i < kObjects; ++i) addObject();
    start = Vornet::getTime();
    const unsigned stayerId = stayer->VNet_Connect(serverAddress, valueStream(0));
    while (!stayer->find("result") && now() < 10000) step();
    ASSERT_NE(stayer->find("result"), nullptr) << transport_test::LogLines::all();
    stayer->VNet_requestDownstreamLimit(stayerId, 60, 1024);
    ASSERT_TRUE(stayer->VNet_requestVornMode(stayerId, 1));
    while (!proxiesMatch(*stayer, objects) && now() < 20000) step();
    ASSERT_TRUE(proxiesMatch(*stayer, objects)) << transport_test::LogLines::all();

    const Sample before = sample();
    print(before, "before the visitors");

    start = Vornet::getTime();
    const uint32_t length = settings.seconds * 1000;
    visitors.resize(kVisitors);
    for (Visitor& visitor : visitors) arrive(visitor);
    std::vector<Sample> samples;
    uint32_t nextRound = kRoundMs;
    uint32_t nextSample = 1000;
    while (now() < length && !HasFatalFailure()) {
        if (now() >= nextRound) {
            replaceAndChange();
            nextRound += kRoundMs;
        }
        for (Visitor& visitor : visitors) advance(visitor);
        buryGhosts();
        step();
        if (now() >= nextSample) {
            samples.push_back(sample());
            if (nextSample % 10000 == 0) print(samples.back(), "churning");
            nextSample += 1000;
        }
    }

    // Winding down: the visitors say goodbye, the ghosts time out, and the
    // client that stayed has exactly the objects there are.
    for (Visitor& visitor : visitors) {
        if (!visitor.holding) continue;
        visitor.way = Way::Goodbye;
        leave(visitor);
    }
    const uint32_t windDown = now();
    const auto settled = [&] {
        return server->VNet_getGroupManager().getGroupSize(VNET_CONNGROUP_ALL) == 1 && ghosts.empty() &&
               proxiesMatch(*stayer, objects) && sample().serverNodes == kObjects;
    };
    for (Visitor& visitor : visitors) {
        if (!visitor.leaving) visitor.control.reset();
    }
    while (!settled() && now() - windDown < settings.timeoutMs + 20000) {
        for (Visitor& visitor : visitors) {
            if (visitor.control && (visitor.control->find("closed") || int32_t(now() - visitor.until) > 0))
                visitor.control.reset();
        }
        buryGhosts();
        step();
    }
    const Sample end = sample();
    print(end, "settled");
    EXPECT_TRUE(settled()) << "connections " << end.connections << ", ghosts " << ghosts.size() << ", server nodes "
                           << end.serverNodes << ", stayer holds " << stayer->proxies.size();
    EXPECT_EQ(stayer->count("closed"), 0);
    // As many objects and connections as before: about as much memory,
    // tables grown for the busiest moment aside.
    EXPECT_LE(end.bytes, before.bytes * 2);

    // Levelling off: the last three seconds against the three before the
    // first third.
    const uint32_t third = length / 3;
    const Sample early = largest(samples, third - 3000, third);
    const Sample late = largest(samples, length - 3000, length + 1);
    print(early, "most in the seconds before the first third");
    print(late, "most in the last seconds");
    EXPECT_LE(late.serverNodes, early.serverNodes * 3 / 2);
    EXPECT_LE(late.idsInUse, early.idsInUse * 3 / 2);
    EXPECT_LE(late.idSlots, early.idSlots * 3 / 2);
    EXPECT_LE(late.bytes, early.bytes * 3 / 2);
    if (kResidentMemoryTells) {
        EXPECT_LE(late.residentKb, early.residentKb * 3 / 2);
    }
    EXPECT_GT(leavers, kVisitors);
    EXPECT_EQ(heldTooMany, 0) << "clients left holding more than " << kObjects + kInFlight
                              << " proxies, at most " << mostHeld;
    EXPECT_EQ(transport_test::LogLines::all(), "");
}

}  // namespace
