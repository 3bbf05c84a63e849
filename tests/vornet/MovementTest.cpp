// The movement replicator's dead reckoning, input history and messages,
// driven through its state apart from any node: the test is the clock and
// the network in between.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <set>
#include <vector>

#include "BitStringSupport.h"
#include "ControlSupport.h"
#include "vornet/src/vornet_replicator_movement_private.h"
#include "vornet/vornet.h"

namespace {

using namespace Vornet_Private;
using namespace bit_strings;

// A listener that keeps what it was told.
template <typename T>
struct Recorder : VNet_MoveUpdateListener<T> {
    // Called once per history entry the authority reads. Only the first 8-bit value of an input is
    // taken, which matches the one-byte streams built by inputOf; -1 marks an entry that arrived
    // without an input of its own.
    void onInputReceived(VNet_BitStream* stream, bool hasInput, unsigned int time, unsigned int) override
    {
        inputTimes.push_back(time);
        inputValues.push_back(hasInput ? int(stream->getInt(8)) : -1);
    }
    void onLocalInput(VNet_BitStream*) override { ++localInputs; }
    // Only the first coordinate of position and velocity is kept, so the tests that use this check
    // dimension 0 alone; the forced flag is overwritten on every call, so only the latest
    // correction's flag is visible.
    void onCorrection(T* position, float* velocity, float*, bool forced, unsigned int) override
    {
        corrections.push_back(position[0]);
        correctionVelocity = velocity[0];
        lastForced = forced;
    }
    // Each state update the proxy accepts appends its first coordinate here, so an empty vector
    // means no update reached the listener.
    void onUpdateReceived(VNet_BitStream*, T* position, float*, float*, unsigned int) override
    {
        updates.push_back(position[0]);
    }

    // Public and in call order, so tests compare whole sequences directly against expected
    // vectors.
    std::vector<unsigned int> inputTimes;
    std::vector<int> inputValues;
    int localInputs = 0;
    std::vector<T> corrections;
    float correctionVelocity = 0;
    bool lastForced = false;
    std::vector<T> updates;
};

// ---------------------------------------------------------------------------
// Clock and extrapolation

TEST(MovementState, ExtrapolatesFromTheLastStateOnceSmoothingEnded)
{
    // The first process call sets the clock to 100 before the update, so the state's base time is
    // 100. The second call moves the clock to 200, which ends the 100-unit interpolation. The
    // expected 11 is 10 + 0.01 × 100 elapsed, and an offset of 50 adds 0.01 × 50 = 0.5 more,
    // giving 11.5.
    MovementCore<float, 1> core;
    core.process(100, 100);
    const float position = 10.0f, velocity = 0.01f;
    core.updateState(&position, &velocity, nullptr, false);
    core.process(100, 100);
    float out;
    core.extrapolatedPosition(0, &out, 100);
    EXPECT_FLOAT_EQ(out, 11.0f);
    core.extrapolatedPosition(50, &out, 100);
    EXPECT_FLOAT_EQ(out, 11.5f);
}

TEST(MovementState, ShowsTheSplineWhileSmoothing)
{
    // The update arrives at clock 0 with interpolation 100. At 99 units the first coordinate still
    // reads 0 even with a large look-ahead offset. One more unit completes the interpolation, and
    // the exact state 40, 50 shows.
    MovementCore<int, 2> core;
    const int position[2] = {40, 50};
    core.updateState(position, nullptr, nullptr, false);
    int out[2];
    core.process(99, 100);
    core.extrapolatedPosition(500, out, 100);
    EXPECT_EQ(out[0], 0);
    core.process(1, 100);
    core.extrapolatedPosition(0, out, 100);
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[1], 50);
    // Without an interpolation time there is no smoothing at all.
    MovementCore<int, 2> direct;
    // Passing 0 as the interpolation time to extrapolatedPosition gives the new position at once,
    // without any process call in between.
    direct.updateState(position, nullptr, nullptr, false);
    direct.extrapolatedPosition(0, out, 0);
    EXPECT_EQ(out[1], 50);
}

TEST(MovementState, IntegerPositionsRoundHalfUpThenTruncate)
{
    // The base time is 100 and the query adds an offset of 100, so 100 units elapse. Forward:
    // 0.025 × 100 = 2.5, plus 0.5 is 3.0, which becomes 3. Backward: -0.017 × 100 = -1.7, plus 0.5
    // is -1.2, which truncates toward zero to -1 rather than flooring to -2.
    MovementCore<int, 1> core;
    core.process(100, 100);
    const float velocity = 0.025f;
    const int zero = 0;
    core.updateState(&zero, &velocity, nullptr, false);
    int out;
    core.extrapolatedPosition(100, &out, 100);
    EXPECT_EQ(out, 3);  // 2.5
    const float backward = -0.017f;
    core.updateState(&zero, &backward, nullptr, false);
    core.extrapolatedPosition(100, &out, 100);
    EXPECT_EQ(out, -1);  // -1.7
}

TEST(MovementState, TimeScaleAppliesInsideOnly)
{
    // The stored velocity is the given one times timeScale (3 × 2 = 6). unscaled divides it back
    // out, giving the caller's 3, so code reading state directly sees scaled values.
    MovementCore<float, 1> core;
    core.timeScale = 2.0f;
    const float velocity = 3.0f;
    core.updateState(nullptr, &velocity, nullptr, false);
    EXPECT_EQ(core.state.velocity[0], 6.0f);
    float out;
    core.unscaled(core.state.velocity, &out);
    EXPECT_EQ(out, 3.0f);
}

TEST(MovementState, UpdateWithNothingStillMovesTheBaseTime)
{
    // With all three pointers null, updateState still stamps the state with the current clock
    // (70). The clock offset stays 0, so now() equals the sum of the process calls.
    MovementCore<float, 1> core;
    core.process(70, 100);
    core.updateState(nullptr, nullptr, nullptr, false);
    EXPECT_EQ(core.state.baseTime, 70u);
    EXPECT_EQ(core.clockOffset, 0);
    EXPECT_EQ(core.now(), 70u);
}

// ---------------------------------------------------------------------------
// Codings and tables

TEST(TimeDelta, WidthsByRange)
{
    // Every bool and the single int in a time delta pays its tag overhead, and the table's bit
    // counts exclude it. For a delta of 64 that is 2 × (1 + boolTag) + 9 + intTag bits.
    const unsigned int boolTag = VNet_BitStream::getTagOverheadBool();
    const unsigned int intTag = VNet_BitStream::getTagOverheadInt();
    struct Row {
        uint32_t delta;
        unsigned int bools, bits;
    } const table[] = {{0, 1, 6}, {63, 1, 6}, {64, 2, 9}, {511, 2, 9}, {512, 2, 32}, {0xFFFFFFFF, 2, 32}};
    for (const Row& row : table) {
        VNet_BitStream stream;
        writeTimeDelta(stream, row.delta);
        EXPECT_EQ(stream.getBitCount(), row.bools * (1 + boolTag) + row.bits + intTag) << row.delta;
        EXPECT_EQ(readTimeDelta(stream), row.delta);
    }
}

TEST(ClockHold, FromPacketsPerSecond)
{
    // The first argument is packets per second and the second an interpolation time. In the rows
    // shown, the smoothing equals interpolation minus hold, floored at zero: 100 - 75 = 25, 100 -
    // 25 = 75, and with 60 the result is 0.
    EXPECT_EQ(clockHold(20, 100).hold, 75u);
    EXPECT_EQ(clockHold(20, 100).smoothing, 25u);
    EXPECT_EQ(clockHold(20, 60).smoothing, 0u);
    EXPECT_EQ(clockHold(3, 100).hold, 358u);
    // No packet counted yet (every connection's first second): no division.
    EXPECT_EQ(clockHold(0, 100).hold, 25u);
    EXPECT_EQ(clockHold(0, 100).smoothing, 75u);
}

TEST(ConnectionTable, GrowsByDoublingAndReusesFreedSlots)
{
    // Capacity doubles only when the table is full, which gives the recorded sequence 1, 2, 4, 4,
    // 8, 8, 8, 8, 16 for nine inserts. Tables store pointers, so the values array must outlive the
    // table.
    ConnectionTable<int> table;
    int values[9];
    std::vector<unsigned> capacities;
    for (uint32_t id = 1; id <= 9; ++id) {
        ASSERT_TRUE(table.insert(id, &values[id - 1]));
        capacities.push_back(table.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<unsigned>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(table.find(7), &values[6]);
    // Removing id 3 makes find return null and drops the count to 8. Inserting a new id afterwards
    // leaves the capacity at 16.
    table.remove(3);
    EXPECT_EQ(table.find(3), nullptr);
    EXPECT_EQ(table.count(), 8);
    int extra;
    ASSERT_TRUE(table.insert(40, &extra));
    EXPECT_EQ(table.capacity(), 16);
    EXPECT_EQ(table.find(40), &extra);
    // Id 0 is refused, so it cannot be used as a connection key.
    EXPECT_FALSE(table.insert(0, &extra));
}

// ---------------------------------------------------------------------------
// Input history

VNet_BitStream* inputOf(int value)
{
    // Builds a stream holding one 8-bit value. Callers take ownership and hand it on to
    // updateInput or a history entry.
    auto* stream = new VNet_BitStream(8);
    stream->addInt(unsigned(value), 8);
    return stream;
}

// A negative value builds an entry with no input stream and noInput set, which is the case the
// history must fill from earlier entries.
void addEntry(InputHistory& history, uint32_t time, int value)
{
    auto* entry = new InputEntry;
    entry->time = time;
    if (value >= 0) {
        entry->input = inputOf(value);
        entry->input->setFlag(VNET_BS_LOCKED_FLAG, true);
    }
    entry->noInput = value < 0;
    // Inside a void helper, a failed ASSERT returns from the helper only. The calling test keeps
    // running with a shorter history.
    ASSERT_TRUE(history.append(entry));
}

// (time, input value) pairs of a whole replay walk, and the time at its end.
std::vector<std::pair<unsigned, int>> replay(InputHistory& history, unsigned* endTime = nullptr)
{
    std::vector<std::pair<unsigned, int>> seen;
    // A null iterator starts a fresh walk. next advances it and writes each entry's time until it
    // returns null.
    void* iterator = nullptr;
    unsigned time = 0;
    // The guard caps a walk at 1000 steps, so a history whose iterator never ends fails the
    // comparison instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
        VNet_BitStream* input = history.next(&time, &iterator);
        if (!input) break;
        // A stream with no bits is the empty input handed out when no earlier entry had one. It is
        // recorded as -1, the same marker Recorder uses.
        seen.emplace_back(time, input->getBitCount() ? int(input->getInt(8)) : -1);
    }
    if (endTime) *endTime = time;
    return seen;
}

TEST(InputHistory, ReplayRepeatsTheInputInForce)
{
    InputHistory history;
    // end starts at 99 so the test can see that an empty walk still writes the end time, which
    // reads 0.
    unsigned end = 99;
    EXPECT_TRUE(replay(history, &end).empty());
    EXPECT_EQ(end, 0u);

    addEntry(history, 10, 1);
    addEntry(history, 20, -1);
    addEntry(history, 30, 2);
    using Seen = std::vector<std::pair<unsigned, int>>;
    // The entry at 20 has no input, so the walk hands out the input in force from the entry at 10
    // (value 1) again, at time 20.
    EXPECT_EQ(replay(history, &end), (Seen{{10, 1}, {20, 1}, {30, 2}}));
    EXPECT_EQ(end, 30u);
    // A second walk reads each input from its start again.
    EXPECT_EQ(replay(history), (Seen{{10, 1}, {20, 1}, {30, 2}}));
}

TEST(InputHistory, TrimHandsTheLastDroppedInputToTheFirstKeptEntry)
{
    InputHistory history;
    addEntry(history, 10, 1);
    addEntry(history, 20, -1);
    addEntry(history, 30, 2);
    addEntry(history, 40, -1);
    using Seen = std::vector<std::pair<unsigned, int>>;
    // Trimming at 25 drops the entries at 10 and 20. The entry at 30 keeps its own input 2, and 40
    // repeats it.
    history.trim(25);
    EXPECT_EQ(replay(history), (Seen{{30, 2}, {40, 2}}));
    // Trimming at 35 drops the entry at 30. The entry at 40, which had no input, now replays 2,
    // the last dropped input. Trimming past every entry empties the history.
    history.trim(35);
    EXPECT_EQ(replay(history), (Seen{{40, 2}}));
    history.trim(41);
    EXPECT_TRUE(replay(history).empty());
}

TEST(InputHistory, EntryWithoutAnyInputBeforeItReplaysAnEmptyInput)
{
    InputHistory history;
    // The first entry has no input and nothing precedes it, so the walk yields an empty stream
    // (-1) rather than skipping the entry.
    addEntry(history, 5, -1);
    addEntry(history, 6, 3);
    using Seen = std::vector<std::pair<unsigned, int>>;
    EXPECT_EQ(replay(history), (Seen{{5, -1}, {6, 3}}));
    // The input handed out last went with its entry; the next walk does not
    // hand it out again.
    history.trim(7);
    // This entry is appended after trim(7) removed both earlier entries. Input 3 left with entry
    // 6, so entry 8 replays empty.
    addEntry(history, 8, -1);
    EXPECT_EQ(replay(history), (Seen{{8, -1}}));
}

// ---------------------------------------------------------------------------
// Owner input over a lossy link

struct Link {
    // One packet in flight. arrival is the clock value at which the test delivers it, userValue
    // carries the input entry's time for checking, and lost is decided when the packet is sent.
    struct Message {
        uint32_t arrival;
        VNet_BitStream* stream;
        uint32_t userValue;
        bool lost;
    };
    // Deletes streams still queued when a test ends. Messages popped during a test are deleted by
    // the test itself.
    ~Link()
    {
        for (auto& message : queue) delete message.stream;
    }
    std::deque<Message> queue;
};

TEST(OwnerInput, ReachesTheAuthorityAtEveryInputTimeUnderLoss)
{
    // With a fixed seed (7) the 30 % loss pattern repeats on every run, so any failure can be
    // reproduced. The owner ticks every 10, gives input every 100 and sends every 30, and each
    // packet takes 50 to arrive.
    constexpr unsigned char bits = 16;
    MovementCore<float, 2> owner, authority;
    Recorder<float> ownerListener, authorityListener;
    owner.updateListener = &ownerListener;
    authority.updateListener = &authorityListener;
    std::mt19937 random(7);
    std::bernoulli_distribution loss(0.3);
    Link link;
    std::set<unsigned> given;
    const float position[2] = {1, 2};

    constexpr uint32_t tick = 10, inputEvery = 100, sendEvery = 30, lag = 50;
    for (uint32_t now = tick; now <= 5000; now += tick) {
        // Only the owner's clock is advanced. The authority side only reads packets and never asks
        // for the time.
        owner.process(tick, 100);
        if (now % inputEvery == 0) {
            // The input value is the input's index, modulo 256 so it fits the 8 bits inputOf
            // writes.
            owner.updateInput(position, inputOf(int(now / inputEvery) % 256));
            given.insert(owner.inputTime);
        }
        // No input packet is written before the first updateInput has set inputStarted.
        if (now % sendEvery == 0 && owner.inputStarted) {
            auto* stream = new VNet_BitStream(64);
            InputEntry* entry = owner.writeInputPacket(*stream, bits);
            ASSERT_NE(entry, nullptr);
            // Each packet's entry is marked sent before anything is known about its delivery. Only
            // a delivered packet leads to inputAcknowledged, which releases history.
            owner.inputSent(entry);
            link.queue.push_back({now + lag, stream, entry->time, loss(random)});
        }
        while (!link.queue.empty() && link.queue.front().arrival <= now) {
            Link::Message message = link.queue.front();
            link.queue.pop_front();
            if (!message.lost) {
                uint32_t inputTime;
                float ownerPosition[2];
                // Each delivered packet must decode. The reported input time must equal the entry
                // time the owner stamped, and the owner position's second coordinate must come
                // through as given.
                EXPECT_TRUE(authority.readInputPacket(*message.stream, bits, 0, inputTime, ownerPosition));
                EXPECT_EQ(inputTime, message.userValue);
                EXPECT_EQ(ownerPosition[1], 2.0f);
                // The acknowledgement comes back at once, for simplicity.
                owner.inputAcknowledged(message.userValue);
            }
            delete message.stream;
        }
    }
    const std::set<unsigned> received(authorityListener.inputTimes.begin(), authorityListener.inputTimes.end());
    for (unsigned time : given) {
        // Inputs given within 200 of the end may still be in flight or awaiting a resend when the
        // loop stops, so only earlier ones are required.
        if (time + 2 * inputEvery >= 5000) continue;
        EXPECT_TRUE(received.count(time)) << time;
    }
    EXPECT_GT(ownerListener.localInputs, 0);
    // Acknowledgements keep the history short.
    EXPECT_LT(owner.history.entries().count(), 20);
}

TEST(OwnerInput, HistoryInOnePacketIsCapped)
{
    constexpr unsigned char bits = 16;
    MovementCore<int, 1> owner, authority;
    Recorder<int> listener;
    authority.updateListener = &listener;
    const int position = 4;
    VNet_BitStream* last = nullptr;
    uint32_t lastTime = 0;
    for (int i = 0; i < 500; ++i) {
        // The clock advances 16 before each input, so consecutive entries are 16 apart. Nothing is
        // ever acknowledged, so the history only grows.
        owner.process(16, 100);
        auto* input = new VNet_BitStream(16);
        // Eight copies of the low byte of i make each input 64 bits, so the history quickly
        // exceeds what one packet may carry.
        for (int k = 0; k < 8; ++k) input->addInt(unsigned(i) & 0xFF, 8);
        owner.updateInput(&position, input);
        // Only the packet from the last iteration is kept. Each earlier one is deleted before the
        // next is written.
        delete last;
        last = new VNet_BitStream(64);
        InputEntry* entry = owner.writeInputPacket(*last, bits);
        ASSERT_NE(entry, nullptr);
        lastTime = entry->time;
    }
    // The packet may go past the history budget by up to 1024 bits, which leaves room for the
    // newest input and the position.
    EXPECT_LE(last->getBitCount(), inputHistoryBudgetBits + 1024u);
    uint32_t inputTime;
    int ownerPosition;
    // The listener reads only the first byte of each input; here every
    // entry is read through a listener that knows the input's size.
    struct WholeInput : Recorder<int> {
        void onInputReceived(VNet_BitStream* stream, bool hasInput, unsigned int time, unsigned int) override
        {
            inputTimes.push_back(time);
            // Reads all eight bytes of each input, keeping the read position aligned with the next
            // entry in the packet.
            for (int k = 0; hasInput && k < 8; ++k) stream->getInt(8);
        }
    } whole;
    authority.updateListener = &whole;
    ASSERT_TRUE(authority.readInputPacket(*last, bits, 0, inputTime, &ownerPosition));
    EXPECT_EQ(inputTime, lastTime);
    EXPECT_EQ(ownerPosition, 4);
    ASSERT_GT(whole.inputTimes.size(), 10u);
    // Between 10 and 100 entries arrive out of 500 given. A constant gap of 16 ending at lastTime
    // shows the packet keeps the newest entries and drops the oldest.
    EXPECT_LT(whole.inputTimes.size(), 100u);
    // The newest entries, in order and without gaps.
    for (size_t i = 1; i < whole.inputTimes.size(); ++i) EXPECT_EQ(whole.inputTimes[i] - whole.inputTimes[i - 1], 16u);
    EXPECT_EQ(whole.inputTimes.back(), lastTime);
    delete last;
}

TEST(OwnerInput, CorrectionsTrimTheHistoryAndStaleOnesAreDropped)
{
    // The owner gives inputs 1 to 5 at times 10 to 50, with each sent once and none acknowledged.
    constexpr unsigned char bits = 20;
    MovementCore<int, 1> owner, authority;
    Recorder<int> listener;
    owner.updateListener = &listener;
    const int position = 0;
    for (int i = 1; i <= 5; ++i) {
        owner.process(10, 100);
        owner.updateInput(&position, inputOf(i));
        VNet_BitStream packet;
        owner.inputSent(owner.writeInputPacket(packet, bits));
    }
    const int truth = 42;
    const float velocity = 0.5f;
    // The last argument marks the state as forced, and the correction carries that flag to the
    // owner's listener.
    authority.updateState(&truth, &velocity, nullptr, true);
    // The owner reports 0 while the authority holds 42, a drift of 42 against a threshold of 25,
    // so a correction is due.
    EXPECT_TRUE(authority.correctionDue(&position, bits, 25.0f, 0, 0));

    VNet_BitStream correction;
    // The correction names input time 30. On receipt the owner drops history entries before 30 and
    // keeps 30, 40 and 50 for replay.
    authority.writeCorrection(correction, 30, bits);
    ASSERT_TRUE(owner.receiveCorrection(correction, bits, 0));
    EXPECT_EQ(listener.corrections, (std::vector<int>{42}));
    EXPECT_EQ(listener.correctionVelocity, 0.5f);
    EXPECT_TRUE(listener.lastForced);
    using Seen = std::vector<std::pair<unsigned, int>>;
    EXPECT_EQ(replay(owner.history), (Seen{{30, 3}, {40, 4}, {50, 5}}));

    VNet_BitStream stale;
    // Time 20 is older than the correction already applied at 30. It is refused, the listener is
    // not called, and the history keeps its three entries.
    authority.writeCorrection(stale, 20, bits);
    EXPECT_FALSE(owner.receiveCorrection(stale, bits, 0));
    EXPECT_EQ(listener.corrections.size(), 1u);
    EXPECT_EQ(replay(owner.history).size(), 3u);
}

TEST(OwnerInput, CorrectionOnlyBeyondTheThresholdAndNotTooOften)
{
    MovementCore<float, 2> authority;
    const float truth[2] = {3, 4};
    authority.updateState(truth, nullptr, nullptr, false);
    const float exact[2] = {0, 0};
    const float near[2] = {3, 4};
    // The drift is the straight-line distance: from 0,0 to 3,4 it is √(9 + 16) = 5. Since 5
    // against a threshold of 5 is not due but 4.9 is, drift must strictly exceed the threshold.
    EXPECT_FALSE(authority.correctionDue(near, 23, 25.0f, 1000, 0));
    EXPECT_FALSE(authority.correctionDue(exact, 23, 5.0f, 1000, 0));  // drift 5 equals the threshold
    EXPECT_TRUE(authority.correctionDue(exact, 23, 4.9f, 1000, 0));
    authority.lastCorrectionTime = 900;
    // With the last correction at 900 and the fourth argument at 1000, a fifth argument of 50
    // holds the correction back while 49 lets it through.
    EXPECT_FALSE(authority.correctionDue(exact, 23, 4.9f, 1000, 50));
    EXPECT_TRUE(authority.correctionDue(exact, 23, 4.9f, 1000, 49));
}

// A position the wire rounds by more than the threshold: the owner at rest
// where the authority holds the object reports the rounded position, and a
// correction could carry nothing else.
TEST(OwnerInput, NoCorrectionForWhatTheWireCannotTell)
{
    constexpr unsigned char bits = 10;
    MovementCore<float, 1> authority;
    const float truth = 2000.7f;
    authority.updateState(&truth, nullptr, nullptr, false);
    const float received = 2000.0f;  // 2000.7 with ten mantissa bits
    // The raw difference 0.7 exceeds the threshold 0.5, yet no correction is due. A report of 2002
    // differs from any rounded truth by more than the threshold, so it triggers one.
    EXPECT_FALSE(authority.correctionDue(&received, bits, 0.5f, 1000, 0));
    const float away = 2002.0f;
    EXPECT_TRUE(authority.correctionDue(&away, bits, 0.5f, 1000, 0));
}

// An owner and an authority of one dimension, the test carrying the input
// packets between them.
template <typename T>
struct InputPair {
    // Wide enough for the positions and inputs these tests use, and shared by both sides so writer
    // and reader agree on the layout.
    static constexpr unsigned char bits = 16;

    // Only the authority gets a listener. Tests inspect what it heard, not what the owner was
    // told.
    InputPair() { authority.updateListener = &heard; }

    // The owner's next input packet; the entry it added (null when memory
    // failed).
    InputEntry* send(VNet_BitStream& packet)
    {
        // A null entry is returned unchanged and never marked sent, so a failed write leaves the
        // owner's sent state as it was.
        InputEntry* entry = owner.writeInputPacket(packet, bits);
        if (entry) owner.inputSent(entry);
        return entry;
    }
    bool receive(VNet_BitStream& packet)
    {
        uint32_t inputTime;
        T ownerPosition;
        // The reported input time and owner position are read into locals and discarded. Only the
        // listener's record and the success flag matter to callers.
        return authority.readInputPacket(packet, bits, 0, inputTime, &ownerPosition);
    }

    MovementCore<T, 1> owner, authority;
    Recorder<T> heard;
};

// Right after a hand-over the new owner's clock reads 0. Nothing has been
// acknowledged yet, so an input given then is resent like any other.
TEST(OwnerInput, InputGivenAtClockZeroIsResentUntilAcknowledged)
{
    InputPair<float> pair;
    const float position = 0;
    // No process call has run, so the owner's clock and the input's time are both 0.
    pair.owner.updateInput(&position, inputOf(77));
    ASSERT_EQ(pair.owner.inputTime, 0u);
    // Five packets are written and dropped unread, so the input at time 0 has never reached the
    // authority.
    for (int lost = 0; lost < 5; ++lost) {
        VNet_BitStream packet;
        ASSERT_NE(pair.send(packet), nullptr);
    }
    for (int step = 1; step <= 300; ++step) {
        pair.owner.process(10, 100);
        if (step % 50 == 0) pair.owner.updateInput(&position, inputOf(step / 50));
        VNet_BitStream packet;
        InputEntry* entry = pair.send(packet);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(pair.receive(packet));
        // Acknowledging each entry right after it arrives trims the history. The test passes only
        // if the time-0 input was carried in one of these delivered packets.
        pair.owner.inputAcknowledged(entry->time);
    }
    bool heard = false;
    for (size_t i = 0; i < pair.heard.inputTimes.size(); ++i)
        heard |= pair.heard.inputTimes[i] == 0 && pair.heard.inputValues[i] == 77;
    EXPECT_TRUE(heard);
}

// The input stream the owner holds, handed in again: refused, and what is
// sent is still that input.
class OwnerInputStream : public control_test::LibraryFixture {};

TEST_F(OwnerInputStream, HandedInTwiceIsRefusedAndStaysValid)
{
    InputPair<int> pair;
    const int position = 3;
    VNet_BitStream* input = inputOf(123);
    pair.owner.updateInput(&position, input);
    // The second call passes the stream the owner already holds. The owner keeps that same pointer
    // and still has an input, so the call changes nothing.
    pair.owner.updateInput(&position, input);
    EXPECT_EQ(pair.owner.inputStream, input);
    EXPECT_TRUE(pair.owner.hasInput);
    // Only the checking build says why.
    EXPECT_EQ(control_test::LogLines::contains("used already"), kTagged) << control_test::LogLines::all();
    VNet_BitStream packet;
    pair.send(packet);
    ASSERT_TRUE(pair.receive(packet));
    // Only one input, 123, is heard: the repeated call did not queue a second copy.
    EXPECT_EQ(pair.heard.inputValues, (std::vector<int>{123}));
    // A new stream still replaces it.
    pair.owner.updateInput(&position, inputOf(124));
    VNet_BitStream next;
    pair.send(next);
    ASSERT_TRUE(pair.receive(next));
    EXPECT_EQ(pair.heard.inputValues.back(), 124);
}

// An input as large as a stream holds (thirty thousand ints written into
// it): no input packet is written with it in part, the log says why, and
// the next input goes as any other.
TEST_F(OwnerInputStream, InputPastWhatThePacketHoldsIsNotSentInPart)
{
    InputPair<int> pair;
    const int position = 3;
    auto* huge = new VNet_BitStream;
    // 30000 × 32 = 960000 bits of input, far past what an input packet carries.
    for (int i = 0; i < 30000; ++i) huge->addInt(0xC0FFEE, 32);
    pair.owner.updateInput(&position, huge);
    VNet_BitStream packet;
    // A null entry means no packet was produced, so the oversized input cannot arrive in part.
    EXPECT_EQ(pair.send(packet), nullptr);
    EXPECT_TRUE(control_test::LogLines::contains("VNet_Replicate_Movement::updateInput(): input too large - not sent"))
        << control_test::LogLines::all();
    pair.owner.updateInput(&position, inputOf(124));
    VNet_BitStream next;
    ASSERT_NE(pair.send(next), nullptr);
    ASSERT_TRUE(pair.receive(next));
    // Only 124 is heard, so the oversized input never reached the authority, not even later.
    EXPECT_EQ(pair.heard.inputValues, (std::vector<int>{124}));
}

// ---------------------------------------------------------------------------
// Dead reckoning between an authority and a proxy

template <typename T, unsigned int N>
struct Reckoning {
    // Shared by both sides. The proxy's clock hold derives from these two values through
    // clockHold.
    static constexpr uint32_t interpolation = 100;
    static constexpr uint32_t packetsPerSecond = 30;

    Reckoning() { proxy.updateListener = &listener; }

    // One send opportunity of the authority; the message arrives after lag
    // or, when lost, its loss is known after twice the lag.
    void opportunity(uint32_t now, bool lost, uint32_t lag)
    {
        // All traffic runs over one connection, id 1. Its record holds what the proxy was last
        // sent, the force flag and loss marks, and planUpdate compares the current state against
        // it.
        auto* record = authority.recordFor(1);
        ASSERT_NE(record, nullptr);
        const unsigned plan = authority.planUpdate(*record, bits, threshold, false);
        // A plan without the send bit means the proxy's extrapolation is still within the
        // threshold, so nothing is written and sent is not counted.
        if (!(plan & updateSend)) return;
        auto* stream = new VNet_BitStream(12);
        authority.writeStateUpdate(*stream, plan, record->force, bits);
        // The record is updated as soon as the update is written, before delivery is known. A
        // later loss report through markLost is what triggers a resend.
        authority.recordSent(*record, plan, bits);
        ++sent;
        // A lost message stays queued until twice the lag, so the authority only learns of the
        // loss after a realistic round trip.
        link.queue.push_back({now + (lost ? 2 * lag : lag), stream, 0, lost});
    }

    void deliver(uint32_t now)
    {
        while (!link.queue.empty() && link.queue.front().arrival <= now) {
            Link::Message message = link.queue.front();
            link.queue.pop_front();
            if (message.lost) {
                // Loss is reported against the connection's record, so the next planUpdate can
                // include everything again.
                authority.markLost(*authority.recordFor(1));
            } else {
                EXPECT_TRUE(proxy.receiveStateUpdate(*message.stream, bits, interpolation, packetsPerSecond, 0));
            }
            delete message.stream;
        }
    }

    void tick(uint32_t elapsed)
    {
        // Both clocks advance by the same amount, so any difference between the sides comes only
        // from lag and the proxy's clock hold.
        authority.process(elapsed, interpolation);
        proxy.process(elapsed, interpolation);
    }

    float proxyError(const T* truth)
    {
        T shown[N];
        // An offset of 0 gives what the proxy shows now, smoothing included, which is compared
        // against the authority's true position.
        proxy.extrapolatedPosition(0, shown, interpolation);
        return positionDrift<T, N>(shown, truth);
    }

    // Defaults for most tests. Tests that probe precision or thresholds change them before the
    // first opportunity.
    unsigned char bits = 16;
    float threshold = 25.0f;
    MovementCore<T, N> authority, proxy;
    Recorder<T> listener;
    Link link;
    int sent = 0;
};

TEST(DeadReckoning, ConstantVelocitySendsOneUpdate)
{
    Reckoning<float, 2> r;
    const float velocity[2] = {0.05f, -0.02f};
    // The position is exactly the start plus velocity × time, so after the first forced update the
    // proxy's extrapolation matches the truth and no further update is planned. With lag 0 each
    // update is delivered in the tick it was sent.
    for (uint32_t now = 10; now <= 3000; now += 10) {
        r.tick(10);
        const float position[2] = {100 + velocity[0] * now, 50 + velocity[1] * now};
        r.authority.updateState(position, velocity, nullptr, false);
        r.opportunity(now, false, 0);
        r.deliver(now);
    }
    EXPECT_EQ(r.sent, 1);
}

TEST(DeadReckoning, ConstantAccelerationSendsOneUpdate)
{
    Reckoning<int, 1> r;
    const float velocity = 0.01f, acceleration = 0.0002f;
    for (uint32_t now = 10; now <= 3000; now += 10) {
        r.tick(10);
        // t counts from the first frame, so at now = 10 the position is 0 and the given velocity
        // and acceleration describe the motion from there.
        const float t = float(now - 10);
        const int position = int(std::lround(velocity * t + acceleration * t * t / 2));
        // The true position each frame; velocity and acceleration as given
        // at the start.
        if (now == 10) {
            r.authority.updateState(&position, &velocity, &acceleration, false);
        } else {
            // Later frames pass only the position. Only one update is sent over 3000 units, so the
            // proxy keeps extrapolating with the first frame's velocity and acceleration.
            r.authority.updateState(&position, nullptr, nullptr, false);
        }
        r.opportunity(now, false, 0);
        r.deliver(now);
    }
    EXPECT_EQ(r.sent, 1);
}

TEST(DeadReckoning, EachDirectionChangeSendsAboutOneMore)
{
    Reckoning<unsigned int, 2> r;
    // Starting at 10000 keeps the coordinates far from zero; the path moves at most 0.1 × 6000 =
    // 600, so the unsigned casts below never see a negative value.
    float position[2] = {10000, 10000};
    int changes = 0;
    float velocity[2] = {0.1f, 0};
    for (uint32_t now = 10; now <= 6000; now += 10) {
        r.tick(10);
        // Turns fall at 1000, 2000, …, 6000, six in all, so 7 to 13 updates are allowed.
        if (now % 1000 == 0) {
            // A quarter turn.
            const float x = velocity[0];
            velocity[0] = -velocity[1];
            velocity[1] = x;
            ++changes;
        }
        for (int i = 0; i < 2; ++i) position[i] += velocity[i] * 10;
        // The unsigned conversion truncates toward zero, so the reported position can trail the
        // exact one by under a unit.
        const unsigned int at[2] = {unsigned(position[0]), unsigned(position[1])};
        r.authority.updateState(at, velocity, nullptr, false);
        r.opportunity(now, false, 0);
        r.deliver(now);
    }
    EXPECT_GE(r.sent, 1 + changes);
    EXPECT_LE(r.sent, 1 + 2 * changes);
}

TEST(DeadReckoning, ProxyErrorStaysBoundedUnderLossAndLag)
{
    for (float threshold : {25.0f, 5.0f}) {
        SCOPED_TRACE(threshold);
        Reckoning<float, 2> r;
        r.threshold = threshold;
        // Seed 11 and a 10 % loss rate fix the loss pattern. Both thresholds run over the same
        // pattern and path.
        std::mt19937 random(11);
        std::bernoulli_distribution loss(0.1);
        constexpr uint32_t lag = 50, tick = 10, sendEvery = 30;
        constexpr float speed = 0.1f;
        float position[2] = {0, 0};
        float velocity[2] = {speed, 0};
        float worst = 0;
        for (uint32_t now = tick; now <= 20000; now += tick) {
            r.tick(tick);
            // A quarter turn every 700 gives about 28 turns over 20000 units, so the proxy keeps
            // having to be corrected.
            if (now % 700 == 0) {
                const float x = velocity[0];
                velocity[0] = -velocity[1];
                velocity[1] = x;
            }
            for (int i = 0; i < 2; ++i) position[i] += velocity[i] * tick;
            r.authority.updateState(position, velocity, nullptr, false);
            if (now % sendEvery == 0) r.opportunity(now, loss(random), lag);
            r.deliver(now);
            // The first 1000 units are skipped so that start-up, before the proxy holds any
            // update, does not count toward the worst error.
            if (now > 1000) worst = std::max(worst, r.proxyError(position));
        }
        // The proxy shows the object as it was a lag, a clock hold and one
        // send interval ago; a turn adds the smoothing time at twice the
        // speed (the change of velocity of a quarter turn is below that).
        const float hold = float(clockHold(Reckoning<float, 2>::packetsPerSecond, 100).hold);
        // At speed 0.1 the fixed part is 0.1 × (50 + 30) + 0.2 × 100 = 8 + 20 = 28, plus a tenth
        // of the clock hold for 30 packets a second.
        const float allowance = speed * (lag + hold + sendEvery) + 2 * speed * 100;
        EXPECT_LE(worst, threshold + allowance);
        EXPECT_GT(r.sent, 1);
    }
}

// A threshold finer than the wire's rounding: the proxy holds the rounded
// position, and another update would carry the same.
TEST(DeadReckoning, RestBelowTheWirePrecisionSendsOnce)
{
    Reckoning<float, 1> r;
    // Ten mantissa bits round 2000.7 to 2000, an error larger than the 0.5 threshold.
    r.bits = 10;
    r.threshold = 0.5f;
    const float position = 2000.7f;
    // A thousand 1-unit ticks, each with an opportunity, at rest.
    for (uint32_t now = 1; now <= 1000; ++now) {
        r.tick(1);
        r.authority.updateState(&position, nullptr, nullptr, false);
        r.opportunity(now, false, 0);
        r.deliver(now);
    }
    EXPECT_EQ(r.sent, 1);
    // Moving on by more than the threshold still sends.
    const float moved = 2002.0f;
    r.authority.updateState(&moved, nullptr, nullptr, false);
    // No tick or delivery is needed here: the count rises as soon as planUpdate asks for a send.
    r.opportunity(1001, false, 0);
    EXPECT_EQ(r.sent, 2);
}

TEST(DeadReckoning, LostUpdateResendsEverythingWithForce)
{
    Reckoning<int, 1> r;
    r.tick(10);
    const int position = 5;
    const float velocity = 0.001f;
    r.authority.updateState(&position, &velocity, nullptr, false);
    auto* record = r.authority.recordFor(1);
    // The first plan on the connection sends the velocity, which differs from the zero the peer
    // starts with, and sets force. The acceleration is zero on both sides, so it is left out.
    unsigned plan = r.authority.planUpdate(*record, 16, 25.0f, false);
    EXPECT_EQ(plan, updateSend | updateVelocity);
    EXPECT_TRUE(record->force);
    r.authority.recordSent(*record, plan, 16);
    // Right after recordSent nothing differs from the record, so the plan is 0.
    EXPECT_EQ(r.authority.planUpdate(*record, 16, 25.0f, false), 0u);

    r.authority.markLost(*record);
    plan = r.authority.planUpdate(*record, 16, 25.0f, false);
    // After a loss the acceleration is included as well, because the authority cannot tell what
    // the proxy holds.
    EXPECT_EQ(plan, updateSend | updateVelocity | updateAcceleration);
    VNet_BitStream stream;
    r.authority.writeStateUpdate(stream, plan, record->force, 16);
    ASSERT_TRUE(r.proxy.receiveStateUpdate(stream, 16, 100, 30, 0));
    // A forced update skips smoothing: the spline parameter is already at its end value of 1.
    EXPECT_EQ(r.proxy.splineParameter, 1.0f);
    EXPECT_EQ(r.listener.updates, (std::vector<int>{5}));
}

TEST(DeadReckoning, UnchangedMotionSendsOnlyThePositionAndTheFlags)
{
    MovementCore<float, 1> authority;
    authority.process(10, 100);
    const float position = 1, velocity = 0.5f;
    authority.updateState(&position, &velocity, nullptr, false);
    VNet_BitStream stream;
    // Only the send bit is passed with force off, so neither velocity nor acceleration is written.
    authority.writeStateUpdate(stream, updateSend, false, 10);
    const unsigned int boolBits = 1 + VNet_BitStream::getTagOverheadBool();
    // 19 bits is one float at 10 mantissa bits: a sign, 10 mantissa and 8 exponent bits, as in the
    // layouts further down. The three bools are the velocity flag, the acceleration flag and the
    // force flag.
    EXPECT_EQ(stream.getBitCount(), 19 + VNet_BitStream::getTagOverheadFloat() + 3 * boolBits);
}

TEST(DeadReckoning, ProxyRefusesNonFiniteMotionForIntegerPositions)
{
    MovementCore<int, 1> authority, proxy;
    Recorder<int> listener;
    proxy.updateListener = &listener;
    const int position = 7;
    const float velocity = __builtin_nanf("");
    authority.updateState(&position, &velocity, nullptr, false);
    VNet_BitStream stream;
    authority.writeStateUpdate(stream, updateSend | updateVelocity, true, 16);
    // A NaN velocity for an integer position is refused as a whole: the listener is not called and
    // the proxy's position stays at its initial 0.
    EXPECT_FALSE(proxy.receiveStateUpdate(stream, 16, 100, 30, 0));
    EXPECT_TRUE(listener.updates.empty());
    EXPECT_EQ(proxy.state.position[0], 0);

    VNet_BitStream cut;
    // Three bits are far shorter than any update, and reading past them makes receiveStateUpdate
    // fail.
    cut.addInt(1, 3);
    EXPECT_FALSE(proxy.receiveStateUpdate(cut, 16, 100, 30, 0));
}

TEST(DeadReckoning, NonFiniteFloatPositionJumpsInsteadOfBlending)
{
    MovementCore<float, 1> authority, proxy;
    Recorder<float> listener;
    proxy.updateListener = &listener;
    const float position = __builtin_inff();
    authority.updateState(&position, nullptr, nullptr, false);
    VNet_BitStream stream;
    authority.writeStateUpdate(stream, updateSend, false, 23);
    // A float position may be infinite and is accepted, but it is not blended; the spline
    // parameter jumps straight to 1.
    ASSERT_TRUE(proxy.receiveStateUpdate(stream, 23, 100, 30, 0));
    EXPECT_EQ(proxy.splineParameter, 1.0f);
}

TEST(DeadReckoning, ProxyClockHoldsAndTheSplineSpansTheUpdate)
{
    MovementCore<float, 1> proxy;
    Recorder<float> listener;
    proxy.updateListener = &listener;
    // The clock stands at 1000 before the update, so the hold is applied from there.
    proxy.process(1000, 100);
    const float position = 10, velocity = 0.1f;
    // With 20 packets a second and interpolation 100, clockHold gives a hold of 75 and smoothing
    // of 25. The clock offset becomes -75 and the spline starts at 0.
    proxy.applyStateUpdate(&position, &velocity, nullptr, false, 100, 20);
    EXPECT_EQ(proxy.clockOffset, -75);
    EXPECT_EQ(proxy.splineParameter, 0.0f);
    float p2, p3;
    proxy.spline.getControlPoint(2, &p2);
    proxy.spline.getControlPoint(3, &p3);
    // The control points follow the velocity over the smoothing time D: 10 + 0.1 × 25 = 12.5, and
    // 10 + 0.1 × 50 = 15 one D further on.
    EXPECT_FLOAT_EQ(p2, 12.5f);  // D = 25
    EXPECT_FLOAT_EQ(p3, 15.0f);

    // With interpolation 60 the smoothing from clockHold(20, 60) is 0, so D = 0 and both control
    // points sit on the position, 10.
    proxy.applyStateUpdate(&position, &velocity, nullptr, false, 60, 20);
    proxy.spline.getControlPoint(2, &p2);
    proxy.spline.getControlPoint(3, &p3);
    EXPECT_EQ(p2, 10.0f);
    EXPECT_EQ(p3, 10.0f);
}

TEST(DeadReckoning, OverrideIsUndoneByTheNextUpdateThatLacksMotion)
{
    MovementCore<float, 1> proxy;
    const float position = 0, velocity = 2.0f;
    // A forced update sets the velocity to 2.
    proxy.applyStateUpdate(&position, &velocity, nullptr, true, 100, 20);
    const float stop = 0;
    // The override sets the state's velocity to 0, but the velocity last received is kept apart.
    proxy.overrideState(nullptr, &stop, nullptr, 0);
    EXPECT_EQ(proxy.state.velocity[0], 0.0f);
    // This update carries no velocity, so the proxy restores the received 2 rather than keeping
    // the overridden 0, and nothing remains pending.
    proxy.applyStateUpdate(&position, nullptr, nullptr, true, 100, 20);
    EXPECT_EQ(proxy.state.velocity[0], 2.0f);
    EXPECT_FALSE(proxy.pending);
}

// ---------------------------------------------------------------------------
// The three messages against their layouts, bit by bit; each layout is also
// read back by the receiving side.

// The first update on a connection: the velocity differs from what the peer
// holds, the acceleration does not, and the force bit is set.
TEST(MovementMessages, StateUpdateLayout)
{
    constexpr unsigned char bits = 10;
    MovementCore<float, 2> authority;
    const float position[2] = {1.0f, -2.5f};
    const float velocity[2] = {0.5f, 0.0f};
    authority.updateState(position, velocity, nullptr, false);
    auto* record = authority.recordFor(1);
    ASSERT_NE(record, nullptr);
    // A fresh record makes this a first update, so the plan includes the velocity and the record's
    // force is set, as the golden layout shows.
    const unsigned plan = authority.planUpdate(*record, bits, 25.0f, false);
    ASSERT_TRUE(plan & updateSend);
    VNet_BitStream stream;
    authority.writeStateUpdate(stream, plan, record->force, bits);
    const std::string golden = floatItem(false, "0000000000", "01111111") +  // 1.0
                               floatItem(true, "0100000000", "10000000") +   // -2.5
                               boolItem(true) +                              // velocity follows
                               floatItem(false, "0000000000", "01111110") +  // 0.5
                               floatItem(false, "0000000000", "00000000") +  // 0.0
                               boolItem(false) +                             // no acceleration
                               boolItem(true);                               // force
    EXPECT_EQ(bitsOf(stream), golden);

    MovementCore<float, 2> proxy;
    Recorder<float> listener;
    proxy.updateListener = &listener;
    // The proxy decodes the expected bits rather than the written stream, so both sides are
    // checked against the same layout.
    VNet_BitStream wire = streamOfBits(golden);
    ASSERT_TRUE(proxy.receiveStateUpdate(wire, bits, 100, 20, 0));
    EXPECT_EQ(listener.updates, (std::vector<float>{1.0f}));
    EXPECT_EQ(proxy.state.position[1], -2.5f);
    EXPECT_EQ(proxy.state.velocity[0], 0.5f);
    // The listener sees the first coordinate. The state holds the rest exactly, since all these
    // values fit 10 mantissa bits.
    EXPECT_EQ(proxy.splineParameter, 1.0f) << "forced: no smoothing";
}

// The third input packet of an owner: two history entries (the first with
// its input, the second repeating it), then the new input.
TEST(MovementMessages, InputPacketLayout)
{
    constexpr unsigned char bits = 8;
    MovementCore<int, 1> owner;
    const int first = 3, second = -4;
    // The first input is given at clock 100, so its entry time is 100.
    owner.process(100, 100);
    owner.updateInput(&first, inputOf(5));
    VNet_BitStream one, two, stream;
    owner.inputSent(owner.writeInputPacket(one, bits));
    owner.process(20, 100);
    // This second packet, at clock 120, carries no new input; its entry repeats time 100, so the
    // golden bits show a delta of 0.
    owner.inputSent(owner.writeInputPacket(two, bits));
    owner.process(280, 100);
    // The clock now reads 400 (100 + 20 + 280). The new input is 300 after the last entry, which
    // falls in the 9-bit delta range of the TimeDelta table.
    owner.updateInput(&second, inputOf(2));
    owner.inputSent(owner.writeInputPacket(stream, bits));
    // The first entry's time is written in full 32 bits. Later entries use the short deltas: 0
    // takes one bool and 6 bits, 300 takes two bools and 9 bits. The trailing bool is present only
    // in tagged builds.
    const std::string golden =
        boolItem(true) + uintItem("00100110000000000000000000000000") +  // entry at 100
        boolItem(false) + uintItem("10100000") +                          // its input, 5
        boolItem(true) + boolItem(false) + uintItem("000000") +           // entry 0 ms later
        boolItem(true) +                                                  // without new input
        boolItem(false) +                                                 // end of entries
        boolItem(true) + boolItem(false) + uintItem("001101001") +        // the new input, 300 ms later
        intItem("00100000", true) +                                       // position -4
        boolItem(false) + uintItem("01000000") +                          // its input, 2
        (kTagged ? boolItem(true) : "");
    EXPECT_EQ(bitsOf(stream), golden);

    MovementCore<int, 1> authority;
    Recorder<int> listener;
    authority.updateListener = &listener;
    VNet_BitStream wire = streamOfBits(golden);
    uint32_t inputTime = 0;
    int ownerPosition = 0;
    ASSERT_TRUE(authority.readInputPacket(wire, bits, 0, inputTime, &ownerPosition));
    EXPECT_EQ(inputTime, 400u);
    EXPECT_EQ(ownerPosition, -4);
    // The authority reports every entry: 100 with input 5, 100 again without input (-1), and 400
    // with input 2.
    EXPECT_EQ(listener.inputTimes, (std::vector<unsigned>{100, 100, 400}));
    EXPECT_EQ(listener.inputValues, (std::vector<int>{5, -1, 2}));
}

TEST(MovementMessages, CorrectionLayout)
{
    // With unsigned positions the 6-bit position has no sign bit, unlike the float velocity and
    // acceleration that follow.
    constexpr unsigned char bits = 6;
    MovementCore<unsigned int, 1> authority;
    const unsigned int position = 9;
    const float velocity = -0.25f;
    // The last argument true makes the correction forced, and that flag is the final bit in the
    // layout.
    authority.updateState(&position, &velocity, nullptr, true);
    VNet_BitStream stream;
    // The input time is written in full 32 bits, not as a delta.
    authority.writeCorrection(stream, 1000, bits);
    const std::string golden = uintItem("00010111110000000000000000000000") +  // input time 1000
                               uintItem("100100") +                            // position 9
                               floatItem(true, "000000", "01111101") +         // velocity -0.25
                               floatItem(false, "000000", "00000000") +        // acceleration 0
                               boolItem(true);                                 // forced
    EXPECT_EQ(bitsOf(stream), golden);

    MovementCore<unsigned int, 1> owner;
    Recorder<unsigned int> listener;
    owner.updateListener = &listener;
    VNet_BitStream wire = streamOfBits(golden);
    ASSERT_TRUE(owner.receiveCorrection(wire, bits, 0));
    EXPECT_EQ(listener.corrections, (std::vector<unsigned int>{9}));
    EXPECT_EQ(listener.correctionVelocity, -0.25f);
    EXPECT_TRUE(listener.lastForced);
    // Receiving a correction records its input time. Corrections with earlier times are then
    // refused, as the stale case above shows.
    EXPECT_EQ(owner.lastCorrectionTime, 1000u);
}

}  // namespace
