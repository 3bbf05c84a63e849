// The library's private containers: STRING, ARRAY, BitArray, IdHandler,
// IdMap, LIST, a node's table of connection states and the key index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "vornet/src/vornet_array.h"
#include "vornet/src/vornet_bitarray.h"
#include "vornet/src/vornet_idhandler.h"
#include "vornet/src/vornet_intrusive_list.h"
#include "vornet/src/vornet_key_index.h"
#include "vornet/src/vornet_list.h"
#include "vornet/src/vornet_node_state_table.h"
#include "vornet/src/vornet_string.h"
#include "vornet/vornet.h"

namespace {

using namespace Vornet_Private;

// Holds every log line the library has emitted since the current WithLog test began, in order, so
// a test can compare the exact sequence of warnings. It is global because the log callback is a
// plain function pointer with no context argument.
std::vector<std::string> logLines;

// Log callback handed to the Vornet instance in WithLog; it copies each line, so the pointer the
// library passes need not outlive the call.
void captureLog(const char* line)
{
    logLines.push_back(line);
}

// Log callback for the death tests. It writes each line to stderr wrapped in brackets, and
// EXPECT_EXIT matches its regexes against that stderr, which is why some expected messages begin
// with an escaped "\\[".
void printLine(const char* line)
{
    std::fprintf(stderr, "[%s]\n", line);
}

// Fixture for tests that check warnings. The Vornet member is built with captureLog before SetUp
// runs, so clearing in SetUp also drops anything logged while the member was constructed.
class WithLog : public testing::Test {
protected:
    void SetUp() override { logLines.clear(); }
    Vornet library{captureLog};
};

std::string text(const STRING& s)
{
    return s.getBuffer() ? s.getBuffer() : "<none>";
}

// --- STRING ---------------------------------------------------------------

TEST(StringBuffer, AssignmentAllocatesExactlyAndReusesLargerBuffers)
{
    STRING s;
    EXPECT_EQ(s.getBuffer(), nullptr);
    // An empty string is expected to allocate nothing, so the buffer stays null.
    s = "";
    EXPECT_EQ(s.getBuffer(), nullptr);
    // Three characters plus the terminator gives exactly 4 bytes.
    s = "abc";
    EXPECT_EQ(s.getAllocatedSize(), 4);
    // "ab" needs 3 bytes and fits in the existing 4, so the buffer is kept rather than shrunk.
    s = "ab";
    EXPECT_EQ(s.getAllocatedSize(), 4);
    EXPECT_EQ(text(s), "ab");
    // Seven characters need 8 bytes, more than the current 4, so a new buffer of exactly 8 is
    // expected.
    s = "abcdefg";
    EXPECT_EQ(s.getAllocatedSize(), 8);
    // Assigning null releases the buffer entirely, so both the pointer and the size go back to
    // empty.
    s = nullptr;
    EXPECT_EQ(s.getBuffer(), nullptr);
    EXPECT_EQ(s.getAllocatedSize(), 0);
}

TEST(StringBuffer, MaximumLengthClampsAssignAndAppend)
{
    // The maximum counts the terminator: a limit of 4 leaves room for 3 characters. Once "abcdef"
    // is cut to "abc", the append, the += and appendChar are each expected to add nothing, and the
    // size stays 4.
    STRING s;
    s.setMaxLength(4, false);
    s = "abcdef";
    EXPECT_EQ(text(s), "abc");
    s += "xy";
    EXPECT_EQ(text(s), "abc");
    s.appendChar('z');
    EXPECT_EQ(text(s), "abc");
    EXPECT_EQ(s.getAllocatedSize(), 4);
}

TEST(StringBuffer, ZeroSizesWriteNothing)
{
    // A copyTo size counts the terminator. Size 0 leaves the destination untouched, and size 3
    // writes "ab" plus a zero. The null destination call is expected to return without writing or
    // crashing.
    STRING s("abc");
    char out[4] = {'u', 'u', 'u', 0};
    s.copyTo(out, 0);
    EXPECT_STREQ(out, "uuu");
    s.copyTo(out, 3);
    EXPECT_STREQ(out, "ab");
    s.copyTo(nullptr, 4);
    // A maximum of 0 with reallocation frees the buffer. After that, neither assignment nor append
    // may allocate again.
    s.setMaxLength(0, true);
    EXPECT_EQ(s.getBuffer(), nullptr);
    s = "refused";
    EXPECT_EQ(s.getBuffer(), nullptr);
    s.append("refused");
    EXPECT_EQ(s.getBuffer(), nullptr);
}

TEST(StringBuffer, SetMaxLengthWithReallocateCutsTheText)
{
    // With reallocation, a limit of 3 shrinks the buffer to 3 bytes, so "abcdef" becomes "ab". A
    // limit of -1 then lifts the bound, and appending is expected to work without a cap again.
    STRING s("abcdef");
    s.setMaxLength(3, true);
    EXPECT_EQ(s.getAllocatedSize(), 3);
    EXPECT_EQ(text(s), "ab");
    s.setMaxLength(-1, false);
    s += "cdef";
    EXPECT_EQ(text(s), "abcdef");
}

TEST(StringBuffer, AppendingGrowsToExactlyTheNeed)
{
    // "ab" occupies 3 bytes; appending "cd" is expected to grow to exactly 5 (4 characters plus
    // the terminator), with no spare room.
    STRING s("ab");
    s += "cd";
    EXPECT_EQ(s.getAllocatedSize(), 5);
    s += 'e';
    EXPECT_EQ(text(s), "abcde");
    // Appending a string to itself must read the source before it is reallocated; the expected
    // result is the text doubled.
    s += s;
    EXPECT_EQ(text(s), "abcdeabcde");
    // The length argument counts the terminator, as in copyTo: 3 bytes take only "xy". The
    // constructor call STRING("abcdef", 3) below follows the same rule.
    s.append("xyz", 3);
    EXPECT_EQ(text(s), "abcdeabcdexy");
    STRING c;
    c = 'q';
    EXPECT_EQ(text(c), "q");
    EXPECT_EQ(text(STRING("a") + "b"), "ab");
    EXPECT_EQ(text("a" + STRING("b")), "ab");
    EXPECT_EQ(text(STRING("a") + 'c'), "ac");
    EXPECT_EQ(text(STRING(-42)), "-42");
    EXPECT_EQ(text(STRING("abcdef", 3)), "ab");
}

struct SubstringCase {
    const char* name;
    STRING (*take)(const STRING&);
    const char* expected;
};

TEST(StringBuffer, Substrings)
{
    // Cases on "abc". getRight(1) yields "bc", and getRight(4), past the buffer, yields no buffer.
    // Lengths beyond the text are clamped, as in getLeft(5) and getMid(1, 9), while getLeft(0)
    // yields no buffer at all.
    const SubstringCase cases[] = {
        {"right 1", [](const STRING& s) { return s.getRight(1); }, "bc"},
        {"right past buffer", [](const STRING& s) { return s.getRight(4); }, "<none>"},
        {"left 5", [](const STRING& s) { return s.getLeft(5); }, "abc"},
        {"left 2", [](const STRING& s) { return s.getLeft(2); }, "ab"},
        {"left 0", [](const STRING& s) { return s.getLeft(0); }, "<none>"},
        {"mid 1 1", [](const STRING& s) { return s.getMid(1, 1); }, "b"},
        {"mid 1 9", [](const STRING& s) { return s.getMid(1, 9); }, "bc"},
    };
    const STRING abc("abc");
    for (const SubstringCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.take(abc)), c.expected);
    }
}

TEST(StringBuffer, ComparisonsNeedBuffers)
{
    // Equality needs a buffer on both sides. Two empty strings compare unequal, and so do an empty
    // string and "", because assigning "" allocates nothing. Ordering with an empty side is false
    // as well.
    STRING empty, other, abc("abc"), abd("abd");
    EXPECT_FALSE(empty == other);
    EXPECT_FALSE(empty == "");
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(abc == STRING("abc"));
    EXPECT_TRUE(abc < abd);
    EXPECT_TRUE(abd > abc);
    EXPECT_FALSE(empty < abc);
    // find returns the index of the first match, or -1 when the character is absent or there is no
    // buffer.
    EXPECT_EQ(abc.find('c'), 2);
    EXPECT_EQ(abc.find('x'), -1);
    EXPECT_EQ(empty.find('a'), -1);
    STRING mixed("MiXed1");
    mixed.toUpper();
    EXPECT_EQ(text(mixed), "MIXED1");
    mixed.toLower();
    EXPECT_EQ(text(mixed), "mixed1");
}

TEST(StringBuffer, IndexingGrowsWithoutMaximum)
{
    // Without a maximum, writing index 10 on the 4-byte "abc" grows the buffer to 11 bytes and
    // zero-fills bytes 4 to 9. The terminator at index 3 is untouched, so the text still reads
    // "abc".
    STRING s("abc");
    s[10] = 'z';
    EXPECT_EQ(s.getAllocatedSize(), 11);
    for (int i = 4; i < 10; ++i) EXPECT_EQ(s[i], 0);
    EXPECT_EQ(text(s), "abc");
}

TEST(StringBuffer, ShiftLeftMovesTowardTheStart)
{
    // Expected results: (2, 2) turns "abcdef" into "cdef", and (0, 3) turns it into "def". In the
    // second case the last byte of the buffer is zeroed as well.
    STRING s("abcdef");
    s.shiftLeft(2, 2);
    EXPECT_EQ(text(s), "cdef");
    STRING t("abcdef");
    t.shiftLeft(0, 3);  // starts at index 3 so the target is the buffer's start
    EXPECT_EQ(text(t), "def");
    EXPECT_EQ(t[t.getAllocatedSize() - 1], 0);
}

TEST(StringBuffer, FormatKeepsAtMost2047Characters)
{
    STRING s;
    // format writes printf-style output; text longer than 2047 characters is cut to 2047.
    s.format("%s-%d", "n", 7);
    EXPECT_EQ(text(s), "n-7");
    s.format("%s", std::string(3000, 'k').c_str());
    EXPECT_EQ(s.getLength(), 2047);
    // A null format string is expected to leave the previous 2047-character text unchanged.
    s.format(nullptr);
    EXPECT_EQ(s.getLength(), 2047);
}

// One fatal misuse: a label, a captureless lambda that performs the misuse, and a regex that the
// child's stderr must match.
struct FatalCase {
    const char* name;
    void (*misuse)();
    const char* message;
};

// Each case runs in its own death-test child process. The child builds a Vornet with printLine
// first so the library has somewhere to report the error, then performs the misuse; the child must
// exit with code 1 and print a match for the message. Brackets and parentheses in the messages are
// escaped because they are regexes.
template <size_t N>
void expectEachEndsTheProcess(const FatalCase (&cases)[N])
{
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                Vornet library(printLine);
                c.misuse();
            },
            testing::ExitedWithCode(1), c.message);
    }
}

TEST(StringBufferDeath, MisuseEndsTheProcess)
{
    // With a maximum of 4, only indices 0 to 3 are valid. Writing index 4 is fatal here, whereas
    // without a maximum it would grow the buffer.
    const FatalCase cases[] = {
        {"index past maximum",
         [] {
             STRING s("abc");
             s.setMaxLength(4, false);
             s[4] = 'x';
         },
         "\\[! ERROR: !ERROR: STRING::operator\\[\\]: out of boundary read at 4\\[\"abc\"\\]\\]"},
        {"negative left", [] { STRING("abc").getLeft(-1); }, "STRING::getLeft\\(-1\\): invalid argument"},
        {"negative right", [] { STRING("abc").getRight(-2); }, "STRING::getRight\\(-2\\): invalid argument"},
        {"negative mid", [] { STRING("abc").getMid(1, -1); }, "STRING::getMid\\(1, -1\\): invalid argument"},
        {"shift outside", [] { STRING("abc").shiftLeft(4, 1); },
         "!ERROR: STRING\\(\"abc\"\\)::shiftLeft\\(4, 1\\): invalid access"},
    };
    expectEachEndsTheProcess(cases);
}

// --- ARRAY and BitArray -----------------------------------------------------

TEST(Array, PutFirstFreeDoublesWhenFull)
{
    ARRAY<int> a;
    // After fill(7), none of the four slots holds the free value 0.
    a.setSize(4);
    a.fill(7);
    // With no slot equal to the free value, the array is expected to double from 4 to 8, store 9
    // at index 4 and zero indices 5 to 7. Index 5 is then the first free slot for the next call.
    EXPECT_EQ(a.putFirstFree(9, 0), 4);
    ASSERT_EQ(a.getCount(), 8);
    EXPECT_EQ(a[4], 9);
    for (int i = 5; i < 8; ++i) EXPECT_EQ(a[i], 0);
    EXPECT_EQ(a[3], 7);
    EXPECT_EQ(a.putFirstFree(5, 0), 5);

    // An array with no storage grows to one slot, and the value goes at index 0.
    ARRAY<int> none;
    EXPECT_EQ(none.putFirstFree(3, 0), 0);
    EXPECT_EQ(none.getCount(), 1);
}

TEST(Array, ResizeKeepsTheFront)
{
    // Shrinking keeps the leading elements. Growing back keeps them too, and the new slots read 0.
    ARRAY<int> a;
    a.setSize(3);
    a[0] = 1;
    a[2] = 3;
    a.resize(2);
    EXPECT_EQ(a.getCount(), 2);
    EXPECT_EQ(a[0], 1);
    a.resize(5);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[4], 0);
}

TEST(ArrayDeath, BadIndicesAndSizesEndTheProcess)
{
    // The fatal messages give the index and the last valid index: for a size of 3 that is "-1/2"
    // or "3/2". Indexing with no storage, a size of 0 and a negative resize are all fatal.
    const FatalCase cases[] = {
        {"index -1",
         [] {
             ARRAY<int> a;
             a.setSize(3);
             a[-1] = 0;
         },
         "\\[! ERROR: !ERROR: ARRAY::operator\\[\\]: out of boundary access at -1/2\\]"},
        {"index count",
         [] {
             ARRAY<int> a;
             a.setSize(3);
             a[3] = 0;
         },
         "out of boundary access at 3/2"},
        {"no storage", [] { ARRAY<int>()[0] = 1; }, "ARRAY::operator\\[\\]: array not allocated"},
        {"size 0", [] { ARRAY<int>().setSize(0); }, "ARRAY::setSize\\(0\\): invalid size"},
        {"resize -2", [] { ARRAY<int>().resize(-2); }, "ARRAY::resize\\(-2\\): invalid size"},
    };
    expectEachEndsTheProcess(cases);
}

TEST_F(WithLog, BitArrayWarnsAboutBitsOutside)
{
    // Words are 32 bits with bit 0 as the lowest, so bit 31 is the top bit of word 0 and bit 32 is
    // the lowest bit of word 1.
    BitArray bits;
    bits.set(31);
    bits.set(32);
    EXPECT_EQ(bits.word(0), 0x80000000u);
    EXPECT_EQ(bits.word(1), 1u);
    EXPECT_TRUE(bits.get(32));
    EXPECT_FALSE(bits.get(33));
    // Bit 512 and bit 600 lie outside the array. Each call only logs a warning, and get returns
    // false.
    bits.set(512);
    EXPECT_FALSE(bits.get(600));
    EXPECT_EQ(logLines,
              (std::vector<std::string>{"!WARNING: BitArray::set(512): invalid bit",
                                        "!WARNING: BitArray::get(600): invalid bit"}));
    // clear resets every bit to 0.
    bits.clear();
    EXPECT_FALSE(bits.get(31));
}

// --- IdHandler and IdMap ----------------------------------------------------

TEST(IdHandlerTable, HandsOutTheOldestFreeIdAndGrowsByThirtyTwo)
{
    // A new table starts with 16 free ids. Freeing id 1 puts it at the back of the free queue,
    // behind 3 to 15. The 47 following reservations are therefore 3 to 15, then 1, then 16 to 47
    // from the first growth by 32 (to 48 slots), then 48, which forces a second growth to 80.
    IdHandler<void*> ids;
    EXPECT_EQ(ids.reserveNext(), 0);
    EXPECT_EQ(ids.reserveNext(), 1);
    EXPECT_EQ(ids.reserveNext(), 2);
    ids.remove(1);
    std::vector<int> order;
    for (int i = 0; i < 15 + 32; ++i) order.push_back(ids.reserveNext());
    std::vector<int> expected;
    for (int id = 3; id <= 15; ++id) expected.push_back(id);
    expected.push_back(1);
    for (int id = 16; id <= 48; ++id) expected.push_back(id);
    expected.resize(order.size());
    EXPECT_EQ(order, expected);
    EXPECT_EQ(ids.getSlotCount(), 48u + 32u);
}

TEST(IdHandlerTable, ReservingHighIdsGrowsAsNeeded)
{
    // reserve(20) on 16 slots needs 5 more but grows by at least 32, giving 48. reserve(100) needs
    // 85, which is more than 32, so it grows to exactly 101.
    IdHandler<int> small;
    EXPECT_EQ(small.reserve(20), 20);
    EXPECT_EQ(small.getSlotCount(), 48u);
    IdHandler<int> large;
    EXPECT_EQ(large.reserve(100), 100);
    EXPECT_EQ(large.getSlotCount(), 101u);
    // The reserved id left the free queue: the next ids skip it.
    for (int id = 0; id < 100; ++id) EXPECT_EQ(large.reserveNext(), id);
    EXPECT_EQ(large.reserveNext(), 101);
}

TEST(IdHandlerTable, SetGetIterate)
{
    IdHandler<int> ids;
    // Reserves ids 0 to 4. Only 1 and 3 then receive values.
    for (int i = 0; i < 5; ++i) ids.reserveNext();
    ids.set(1, 11);
    ids.set(3, 33);
    EXPECT_EQ(ids.get(3), 33);
    EXPECT_EQ(ids.get(2), 0);  // reserved, not used
    // An id past the table reads as 0 rather than failing.
    EXPECT_EQ(ids.get(1000), 0);
    uint32_t it = 0;
    // Iteration skips ids that hold no value: starting from id 0, it lands on 1. next moves `it`
    // on to 3, then returns 0 when nothing is left.
    EXPECT_EQ(ids.first(it), 11);
    EXPECT_EQ(it, 1u);
    EXPECT_EQ(ids.next(it), 33);
    EXPECT_EQ(ids.next(it), 0);
    // The used count counts reservations, not stored values: 5 here, with only 2 set.
    EXPECT_EQ(ids.getUsedCount(), 5);
    ids.reserve(3);  // a used slot is released first, then reserved again
    EXPECT_EQ(ids.get(3), 0);
    EXPECT_EQ(ids.getUsedCount(), 5);
}

TEST(IdHandlerTable, FindsStrings)
{
    STRING alpha("alpha"), beta("beta");
    IdHandler<STRING*> names;
    // Id 0 is reserved first so that the ids handed out start at 1, leaving 0 free to mean "not
    // found" from findString. alpha gets 1 and beta gets 2, and the search compares text, not
    // pointers.
    names.reserve(0);
    names.set(names.reserveNext(), &alpha);
    names.set(names.reserveNext(), &beta);
    EXPECT_EQ(names.findString(STRING("beta")), 2u);
    EXPECT_EQ(names.findString(STRING("gamma")), 0u);
}

TEST_F(WithLog, IdHandlerWarnsAboutMisuse)
{
    // On a fresh table, id 5 was never reserved. The set is expected to log a warning and store
    // nothing, and the remove logs a second warning. Note that the prefix here is "! WARNING:",
    // which differs from BitArray's.
    IdHandler<int> ids;
    ids.set(5, 1);
    ids.remove(5);
    EXPECT_EQ(ids.get(5), 0);
    EXPECT_EQ(logLines, (std::vector<std::string>{"! WARNING: IdHandler: id not reserved: 5",
                                                  "! WARNING: IdHandler: tried to remove unused: 5"}));
}

// The free ids' order, as the table promises it: a deque of free ids and
// the state of each id.
class ReferenceIds {
public:
    // Free ids are queued in the order they were created or freed. Each slot's state is 0 when
    // free and 2 when reserved.
    explicit ReferenceIds(uint32_t initialIds) { grow(initialIds); }

    uint32_t slotCount() const { return uint32_t(m_states.size()); }
    int32_t usedCount() const { return m_used; }
    int32_t state(uint32_t id) const { return id < slotCount() ? m_states[id] : 0; }
    const std::deque<uint32_t>& freeIds() const { return m_free; }

    // New ids join the back of the free queue in ascending order, after any ids already waiting
    // there.
    void grow(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            m_free.push_back(slotCount());
            m_states.push_back(0);
        }
    }
    // Grows by 32 only when the queue is empty; otherwise it takes the oldest free id.
    int32_t reserveNext()
    {
        if (m_free.empty()) grow(32);
        const uint32_t id = m_free.front();
        take(id);
        return int32_t(id);
    }
    // Growth covers the id and is at least 32: on 16 slots, id 20 grows by 32, while id 100 grows
    // by 85. Re-reserving a taken id first frees it, which queues it at the back, and take then
    // removes it again, so the queue order of the other ids is unchanged.
    int32_t reserve(uint32_t id)
    {
        if (id >= slotCount()) grow(std::max(id - slotCount() + 1, 32u));
        if (m_states[id] != 0) remove(id);
        take(id);
        return int32_t(id);
    }
    // Freeing an id that is already free is a no-op, so the same id can never be queued twice.
    void remove(uint32_t id)
    {
        if (state(id) == 0) return;
        m_states[id] = 0;
        m_free.push_back(id);
        --m_used;
    }

private:
    // Precondition: the id is in the free queue. Every caller frees it or gets it from the queue
    // first, so the find never returns end.
    void take(uint32_t id)
    {
        m_free.erase(std::find(m_free.begin(), m_free.end(), id));
        m_states[id] = 2;
        ++m_used;
    }

    std::vector<int32_t> m_states;
    std::deque<uint32_t> m_free;
    int32_t m_used = 0;
};

// Thousands of random reservations, releases, reservations of given ids
// (free ones from the middle of the queue, taken ones, ones past the end)
// and growth while ids wait: the table hands out ids in the reference's
// order, and its free queue drains in that order at the end.
TEST(IdHandlerTable, FreeIdsComeBackInTheOrderTheyWereFreed)
{
    // Both tables start with 16 slots. Of every 20 actions: 7 call reserveNext, 6 remove a random
    // id, 3 reserve an id inside the table, 1 reserves one past the end, 1 grows by 1 to 40 slots,
    // and 2 store a value and vacate it. Slot and used counts are compared after every step.
    IdHandler<int> ids(16);
    ReferenceIds expected(16);
    std::mt19937 random(5);
    for (int step = 0; step < 5000; ++step) {
        const unsigned action = random() % 20;
        const uint32_t slots = expected.slotCount();
        if (action < 7) {
            ASSERT_EQ(ids.reserveNext(), expected.reserveNext()) << step;
        } else if (action < 13) {
            const uint32_t id = random() % slots;
            if (expected.state(id) == 0) continue;  // a warning, checked elsewhere
            ids.remove(id);
            expected.remove(id);
        } else if (action < 16) {
            const uint32_t id = random() % slots;
            ASSERT_EQ(ids.reserve(id), expected.reserve(id)) << step;
        } else if (action < 17) {
            const uint32_t id = slots + random() % 50;
            ASSERT_EQ(ids.reserve(id), expected.reserve(id)) << step;
        } else if (action < 18) {
            const uint32_t n = 1 + random() % 40;
            ASSERT_TRUE(ids.grow(n));
            expected.grow(n);
        } else {
            // Only ids that the reference holds as reserved can take a value without a warning.
            const uint32_t id = random() % slots;
            if (expected.state(id) != 2) continue;
            ids.set(id, int(step));
            ids.vacate(id);  // used, then reserved again: no change to the queue
        }
        ASSERT_EQ(ids.getSlotCount(), expected.slotCount()) << step;
        ASSERT_EQ(ids.getUsedCount(), expected.usedCount()) << step;
    }
    // At the end, the free/taken state of every slot must agree. The remaining free ids must then
    // come out in the reference's queue order, and more than 100 of them must remain for this to
    // test anything.
    for (uint32_t id = 0; id < expected.slotCount(); ++id) ASSERT_EQ(ids.getState(id) == 0, expected.state(id) == 0);
    const std::deque<uint32_t> order = expected.freeIds();
    ASSERT_GT(order.size(), 100u) << "too few free ids left to show their order";
    for (uint32_t id : order) ASSERT_EQ(ids.reserveNext(), int32_t(id));
    // Draining only the ids already free must not grow the table.
    EXPECT_EQ(ids.getSlotCount(), expected.slotCount()) << "drained without growing";
}

// Counts the allocations the library makes while countIdTableAllocation is installed as its
// allocator.
size_t idTableAllocations = 0;

void* countIdTableAllocation(unsigned int bytes)
{
    ++idTableAllocations;
    return std::malloc(bytes);
}

// A server's node table gains an id for every connection it takes in. The
// ids still come 32 at a time, in order, but the storage under them must
// not move for every 32: filling the table would then copy it over and
// over, the cost of each connection growing with those before it.
TEST(IdHandlerTable, FillingOneIdAtATimeMovesTheStorageRarely)
{
    // 16 + 32 × 2047 = 65520 ids. If storage moved at every growth by 32, that would be 2047
    // allocations; the test allows at most 16.
    constexpr int kIds = 16 + 32 * 2047;  // the first 16, then full steps of 32
    Vornet::overrideMemoryHandlers(countIdTableAllocation, nullptr);
    idTableAllocations = 0;
    {
        IdHandler<void*> ids;
        for (int id = 0; id < kIds; ++id) ASSERT_EQ(ids.reserveNext(), id);
        EXPECT_EQ(ids.getSlotCount(), uint32_t(kIds));
        ids.remove(7);
        // A freed id is handed out again before the table grows. The next id after it is 65520,
        // and only then do the slots step up by exactly 32.
        EXPECT_EQ(ids.reserveNext(), 7) << "a freed id before growth";
        EXPECT_EQ(ids.reserveNext(), kIds);
        EXPECT_EQ(ids.getSlotCount(), uint32_t(kIds + 32));
    }
    // The default handlers are restored before the check, so later tests allocate normally.
    Vornet::overrideMemoryHandlers(nullptr, nullptr);
    EXPECT_LE(idTableAllocations, 16u);
}

TEST(IdMapTable, MapsBothWaysAndNeverUsesZero)
{
    // set records both directions; remove clears both, after which each lookup returns 0, the
    // value meaning "no mapping".
    IdMap map;
    map.set(3, 40);
    EXPECT_EQ(map.forward(3), 40u);
    EXPECT_EQ(map.backward(40), 3u);
    map.remove(3);
    EXPECT_EQ(map.forward(3), 0u);
    EXPECT_EQ(map.backward(40), 0u);
}

// --- LIST -------------------------------------------------------------------

std::vector<int> contents(const LIST<int>& list)
{
    // Reads the payloads from first to last by following next pointers.
    std::vector<int> values;
    for (auto* node = list.first(); node; node = node->next) values.push_back(node->payload);
    return values;
}

TEST(LinkedList, InsertionsKeepOrderAndEnds)
{
    LIST<int> list;
    // append returns the new node and makes it the cursor. insertAfter leaves the cursor where it
    // was.
    auto* two = list.append(2);
    EXPECT_EQ(list.cursor(), two);
    list.prepend(1);
    list.append(4);
    list.insertAfter(two, 3);
    EXPECT_EQ(list.cursor(), two);
    list.insertBefore(list.first(), 0);
    list.insertAfter(list.last(), 5);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.first()->payload, 0);
    EXPECT_EQ(list.last()->payload, 5);
    EXPECT_EQ(list.last()->prev->payload, 4);
    EXPECT_EQ(list.count(), 6);
}

TEST(LinkedList, RemovingTheCursorMovesItToTheSuccessor)
{
    LIST<int> list;
    for (int i = 0; i < 4; ++i) list.append(i);
    auto* second = list.first()->next;
    list.setCursor(second);
    // remove returns the removed node's successor, and if the removed node was the cursor, the
    // cursor moves there too.
    auto* successor = list.remove(second);
    EXPECT_EQ(successor->payload, 2);
    EXPECT_EQ(list.cursor(), successor);
    // Removing another node leaves the cursor alone.
    EXPECT_EQ(list.remove(list.first())->payload, 2);
    EXPECT_EQ(list.cursor(), successor);
    // removeValue returns the successor too. It is null both when 3 was the last node and when no
    // node holds 9.
    EXPECT_EQ(list.removeValue(3), nullptr);
    EXPECT_EQ(list.removeValue(9), nullptr);
    EXPECT_EQ(contents(list), (std::vector<int>{2}));
    EXPECT_EQ(list.remove(list.first()), nullptr);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.cursor(), nullptr);
    EXPECT_EQ(list.count(), 0);
    // Removing null is a no-op that returns null.
    EXPECT_EQ(list.remove(nullptr), nullptr);
}

// Counts the allocations the library makes while countListAllocation is installed as its
// allocator.
unsigned listAllocations = 0;

void* countListAllocation(unsigned int bytes)
{
    ++listAllocations;
    return std::malloc(bytes);
}

// A queue that fills and drains, as the packet and data queues do, takes
// its nodes from the ones it gave back: only the first fill allocates, and
// a node that comes back carries nothing of its last element.
TEST(LinkedList, QueueInSteadyStateReusesItsNodes)
{
    // Across 50 rounds of four appends and four removals, only the first round may allocate;
    // removed nodes are kept for reuse. clear also hands its node back, and the reused node that
    // prepend takes must have next reset to null. In all, four allocations are expected.
    Vornet::overrideMemoryHandlers(countListAllocation, nullptr);
    listAllocations = 0;
    {
        LIST<int> list;
        for (int round = 0; round < 50; ++round) {
            for (int i = 0; i < 4; ++i) list.append(round * 10 + i);
            EXPECT_EQ(contents(list), (std::vector<int>{round * 10, round * 10 + 1, round * 10 + 2, round * 10 + 3}));
            while (list.first()) list.remove(list.first());
        }
        list.append(7);
        list.clear();
        EXPECT_EQ(list.prepend(8)->next, nullptr);
        EXPECT_EQ(contents(list), (std::vector<int>{8}));
    }
    Vornet::overrideMemoryHandlers(nullptr, nullptr);
    EXPECT_EQ(listAllocations, 4u);
}

TEST(LinkedList, ScanThatRemovesAsItGoes)
{
    LIST<int> list;
    for (int i = 0; i < 6; ++i) list.append(i);
    // The pattern for removing during a walk: remove moves the cursor to the successor, and
    // otherwise the loop advances the cursor itself. The loop ends when the cursor passes the last
    // node and becomes null.
    list.setCursor(list.first());
    while (auto* node = list.cursor()) {
        if (node->payload % 2) {
            list.remove(node);
        } else {
            list.setCursor(node->next);
        }
    }
    EXPECT_EQ(contents(list), (std::vector<int>{0, 2, 4}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.first(), nullptr);
}

// --- IntrusiveList ----------------------------------------------------------

struct Linked {
    int value = 0;
    Linked* next = nullptr;
    Linked* prev = nullptr;
};

// The values read front to back, and checked back to front against them.
std::vector<int> contents(const IntrusiveList<Linked>& list)
{
    // Walks forward by next, then backward by prev, and requires both orders and the count to
    // agree. This catches a link that was updated in only one direction.
    std::vector<int> values;
    for (const Linked* item = list.first(); item; item = item->next) values.push_back(item->value);
    std::vector<int> backwards;
    for (const Linked* item = list.last(); item; item = item->prev) backwards.push_back(item->value);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(values, backwards);
    EXPECT_EQ(list.count(), int(values.size()));
    return values;
}

// Insertions anywhere and removals of any item, against a std::deque: the
// links hold both ways, the ends and the count follow, and a removal hands
// back the item after it.
TEST(IntrusiveList, ChurnAgainstADeque)
{
    // 64 items are reused over 5000 steps. An item already listed is removed, and the removal must
    // return its successor in the deque and clear both of its links. An item not listed is
    // inserted at a random position.
    std::mt19937 random(7);
    std::vector<Linked> items(64);
    IntrusiveList<Linked> list;
    std::deque<Linked*> reference;
    std::vector<int> expected;
    for (int step = 0; step < 5000; ++step) {
        Linked* item = &items[random() % items.size()];
        auto listed = std::find(reference.begin(), reference.end(), item);
        if (listed != reference.end()) {
            Linked* after = std::next(listed) == reference.end() ? nullptr : *std::next(listed);
            EXPECT_EQ(list.remove(item), after);
            EXPECT_EQ(item->next, nullptr);
            EXPECT_EQ(item->prev, nullptr);
            reference.erase(listed);
        } else {
            item->value = step;
            // When the position is the end, before is null. Half of those inserts use
            // insertBefore(null), which the test expects to append, and the other half use append.
            const size_t at = reference.empty() ? 0 : random() % (reference.size() + 1);
            Linked* before = at < reference.size() ? reference[at] : nullptr;
            if (before || random() % 2)
                list.insertBefore(before, item);
            else
                list.append(item);
            reference.insert(reference.begin() + std::ptrdiff_t(at), item);
        }
        expected.clear();
        for (const Linked* listedItem : reference) expected.push_back(listedItem->value);
        ASSERT_EQ(contents(list), expected) << "step " << step;
    }
    list.clear();
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.count(), 0);
}

// Records the largest single allocation the library makes while noteLargestAllocation is
// installed.
size_t largestAllocation = 0;

void* noteLargestAllocation(unsigned int bytes)
{
    largestAllocation = std::max<size_t>(largestAllocation, bytes);
    return std::malloc(bytes);
}

// Stand-ins: the table only keeps the pointers.
NodeConnState* fakeState(int index)
{
    // Each index gives a different address inside one static array, so states can be told apart by
    // pointer. Indices must stay below 16.
    static char places[16];
    return reinterpret_cast<NodeConnState*>(&places[index]);
}

std::vector<uint32_t> walk(const NodeStateTable& table)
{
    // first and next set `it` to the id of the state they return; the walk ends when they return
    // null.
    std::vector<uint32_t> ids;
    uint32_t it = 0;
    for (NodeConnState* s = table.first(it); s; s = table.next(it)) ids.push_back(it);
    return ids;
}

// Connection ids are never reused: however large they grow, the table
// holds only its entries, in id order, one per id.
TEST(NodeStates, HoldOnlyTheirEntriesHoweverLargeTheIds)
{
    Vornet::overrideMemoryHandlers(noteLargestAllocation, nullptr);
    largestAllocation = 0;
    {
        NodeStateTable table;
        EXPECT_EQ(walk(table), std::vector<uint32_t>{});
        // Ids are inserted out of order and span the whole 32-bit range. A duplicate id and a null
        // state are both refused, and the walk must come out in ascending id order.
        const uint32_t ids[] = {900000, 3, 4000000000u, 77, 1, 0xFFFFFFFFu};
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(table.insert(ids[i], fakeState(i)));
        EXPECT_FALSE(table.insert(77, fakeState(9))) << "one state per connection";
        EXPECT_FALSE(table.insert(5, nullptr));
        EXPECT_EQ(table.count(), 6);
        EXPECT_EQ(walk(table), (std::vector<uint32_t>{1, 3, 77, 900000, 4000000000u, 0xFFFFFFFFu}));
        EXPECT_EQ(table.find(77), fakeState(3));
        EXPECT_EQ(table.find(0xFFFFFFFFu), fakeState(5));
        EXPECT_EQ(table.find(78), nullptr);
        // 0 was never inserted, so its lookup is expected to find nothing.
        EXPECT_EQ(table.find(0), nullptr);
        table.remove(78);
        EXPECT_EQ(table.count(), 6);
    }
    Vornet::overrideMemoryHandlers(nullptr, nullptr);
    // With six entries, no allocation may exceed 128 bytes. Memory must follow the number of
    // entries, not the size of the ids.
    EXPECT_LE(largestAllocation, 8 * 16u);
}

// Ids that run without gaps are found where the run puts them; a gap, an
// id below the first or one past the last must still be told apart.
TEST(NodeStates, FindEveryIdOfRunsAndGapsAndNoOther)
{
    // The cases are an unbroken run, runs with gaps, evenly spaced ids, a run from 0 followed by a
    // far outlier, and a run ending at the top of the range.
    const std::vector<std::vector<uint32_t>> cases = {
        {1, 2, 3, 4, 5, 6, 7, 8},
        {5, 6, 8, 9, 10},
        {2, 4, 6, 8},
        {0, 1, 2, 1000},
        {0xFFFFFFFCu, 0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu},
    };
    for (const auto& ids : cases) {
        NodeStateTable table;
        // Inserted out of order: where the run puts an id holds only once
        // the table is sorted.
        for (size_t i = ids.size(); i-- > 0;) ASSERT_TRUE(table.insert(ids[i], fakeState(int(i))));
        EXPECT_EQ(walk(table), ids);
        for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(table.find(ids[i]), fakeState(int(i))) << ids[i];
        // The unsigned arithmetic wraps on purpose. For {0, 1, 2, 1000}, front() - 1 is
        // 0xFFFFFFFF, and for the last case back() + 1 is 0, so both ends of the range are probed.
        // Probes that are actually held are skipped.
        for (uint32_t probe : {ids.front() - 1, ids.back() + 1, ids.front() + 1000u, 3u, 7u}) {
            const bool held = std::find(ids.begin(), ids.end(), probe) != ids.end();
            if (!held) {
                EXPECT_EQ(table.find(probe), nullptr) << probe;
            }
        }
    }
}

// Walks that unlink the state they stand on go on with the next one.
TEST(NodeStates, WalkOnPastTheStateTheyRemove)
{
    NodeStateTable table;
    // Ids 1, 11, …, 71. Those with id % 20 == 1 (1, 21, 41, 61) are removed during the walk.
    for (int i = 0; i < 8; ++i) table.insert(uint32_t(10 * i + 1), fakeState(i));
    uint32_t it = 0;
    std::vector<uint32_t> seen;
    for (NodeConnState* s = table.first(it); s; s = table.next(it)) {
        seen.push_back(it);
        if (it % 20 == 1) table.remove(it);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 11, 21, 31, 41, 51, 61, 71}));
    EXPECT_EQ(walk(table), (std::vector<uint32_t>{11, 31, 51, 71}));
    // Emptied while walking.
    for (NodeConnState* s = table.first(it); s; s = table.next(it)) table.remove(it);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.first(it), nullptr);
}

// Removals leave holes that are squeezed out later: against a map, through
// thousands of inserts (mostly new ids at the end, some in the middle or
// again after their removal), removals (mostly the oldest, as connections
// go) and walks that remove as they go, the table finds, counts and walks
// exactly the states it holds.
TEST(NodeStates, ChurnAgainstAMap)
{
    NodeStateTable table;
    std::map<uint32_t, NodeConnState*> reference;
    std::mt19937 random(11);
    // 64 shared addresses picked by id % 64. Different ids may share one, and that is fine because
    // the table stores a pointer per id.
    static char places[64];
    const auto stateFor = [](uint32_t id) { return reinterpret_cast<NodeConnState*>(&places[id % 64]); };
    // Of every 10 actions: 4 insert, 3 remove the lowest id, 1 removes a random id, 1 probes find,
    // and 1 walks with random removals. An empty map always forces an insert, so begin() is never
    // taken on an empty map.
    uint32_t nextId = 1;
    for (int step = 0; step < 20000; ++step) {
        const unsigned action = random() % 10;
        if (action < 4 || reference.empty()) {
            // Action 0 re-inserts an id from 1 to nextId, which may still be held (and must be
            // refused), may have been removed, or may equal nextId. In that last case the later
            // nextId++ produces an id already present, and that insert is refused as well.
            const uint32_t id = action == 0 && nextId > 1 ? 1 + random() % nextId : nextId++;
            const bool fresh = !reference.count(id);
            ASSERT_EQ(table.insert(id, stateFor(id)), fresh) << step;
            if (fresh) reference[id] = stateFor(id);
        } else if (action < 8) {
            const auto victim = action < 7 ? reference.begin() : std::next(reference.begin(), random() % reference.size());
            table.remove(victim->first);
            table.remove(victim->first);  // twice: the hole is not a state
            reference.erase(victim);
        } else if (action < 9) {
            // The probe range runs up to nextId + 1, so ids that were never issued are checked
            // too.
            const uint32_t probe = random() % (nextId + 2);
            const auto held = reference.find(probe);
            ASSERT_EQ(table.find(probe), held == reference.end() ? nullptr : held->second) << step;
        } else {
            uint32_t it = 0;
            std::vector<uint32_t> seen;
            for (NodeConnState* s = table.first(it); s; s = table.next(it)) {
                ASSERT_EQ(s, reference.at(it));
                seen.push_back(it);
                if (random() % 8 == 0) {
                    table.remove(it);
                    reference.erase(it);
                }
            }
            // The walk must not return any id twice, even after a removal during the walk.
            ASSERT_EQ(seen.size(), std::set<uint32_t>(seen.begin(), seen.end()).size()) << "each state once";
        }
        ASSERT_EQ(table.count(), int32_t(reference.size())) << step;
    }
    std::vector<uint32_t> expected;
    for (const auto& [id, state] : reference) expected.push_back(id);
    EXPECT_EQ(walk(table), expected);
}

// --- KeyIndex -------------------------------------------------------------

// The index against a map of each key's objects in filing order, through
// growth to thousands of objects and back, over key families that differ
// only in their low bits, only in their high bits or anywhere.
struct KeyFamily {
    // Label used in the generated test names.
    const char* name;
    // Maps a counter to a 64-bit key. The families below vary the low bits, the high bits, both
    // halves apart, counting down from the top, or all bits through a multiply.
    uint64_t (*key)(uint64_t n);
};

const KeyFamily keyFamilies[] = {
    {"consecutive", [](uint64_t n) { return n; }},
    {"high bits only", [](uint64_t n) { return n << 40; }},
    {"control id over port", [](uint64_t n) { return ((n & 0xFF) << 48) | ((n >> 8) << 16); }},
    {"from the top", [](uint64_t n) { return ~n; }},
    {"scattered", [](uint64_t n) -> uint64_t { return (n + 1) * 0x9E3779B97F4A7C15ull; }},
};

// Parameterised by key family and random seed. Every filing goes both into the index and into the
// reference map, and the two are compared throughout.
class KeyIndexChurn : public testing::TestWithParam<std::tuple<KeyFamily, uint32_t>> {
protected:
    using Index = KeyIndex<int>;
    // One filing: a key and the object filed under it.
    struct Entry {
        uint64_t key;
        int* object;
    };

    // Each call takes a fresh object, so at most 40000 insertions can happen per test. The
    // reference keeps a key's objects in filing order, and find is expected to return the earliest
    // still filed.
    void insert(uint64_t key)
    {
        ASSERT_LT(nextObject, objects.size());
        int* object = &objects[nextObject++];
        ASSERT_TRUE(index.insert(key, object));
        reference[key].push_back(object);
        filed.push_back({key, object});
    }

    // Picks a random filing and removes it from filed by moving the last entry into its slot.
    // Erasing it under the next key, or erasing an object that was never filed, must be refused.
    // When a key's last object goes, the key leaves the map so that expectFinds expects null.
    void eraseOne(std::mt19937& random)
    {
        const size_t at = random() % filed.size();
        const Entry entry = filed[at];
        filed[at] = filed.back();
        filed.pop_back();
        // Under another key, or not filed at all: refused.
        EXPECT_FALSE(index.erase(entry.key + 1, entry.object));
        EXPECT_FALSE(index.erase(entry.key, &unfiled));
        ASSERT_TRUE(index.erase(entry.key, entry.object));
        auto& objectsOfKey = reference[entry.key];
        objectsOfKey.erase(std::find(objectsOfKey.begin(), objectsOfKey.end(), entry.object));
        if (objectsOfKey.empty()) reference.erase(entry.key);
    }

    void expectFinds(uint64_t key) const
    {
        auto found = reference.find(key);
        // An absent key must give null; otherwise the result must be the front of that key's list.
        EXPECT_EQ(index.find(key), found == reference.end() ? nullptr : found->second.front()) << key;
    }

    void expectAll(const KeyFamily& family, uint64_t keySpace) const
    {
        // Probes keys 0 to keySpace + 7. The first keySpace keys are the ones being filed for this
        // target, and the 8 beyond them check lookups near the edge of the key space. Each result
        // is checked against the reference, whether the key is held or not.
        ASSERT_EQ(index.getCount(), int32_t(filed.size()));
        for (uint64_t n = 0; n < keySpace + 8; ++n) expectFinds(family.key(n));
    }

    Index index;
    std::unordered_map<uint64_t, std::vector<int*>> reference;
    std::vector<Entry> filed;
    // One each, so that an object is filed under one key only.
    std::vector<int> objects = std::vector<int>(40000);
    size_t nextObject = 0;
    int unfiled = 0;
};

TEST_P(KeyIndexChurn, AgreesWithAReferenceMap)
{
    const KeyFamily family = std::get<0>(GetParam());
    std::mt19937 random(std::get<1>(GetParam()));
    // Rises and falls between sizes, each time through several growths;
    // the key space is smaller than the count, so keys hold several objects.
    const size_t targets[] = {40, 700, 3, 6000, 100, 2500, 0};
    for (size_t target : targets) {
        const uint64_t keySpace = std::max<uint64_t>(8, target * 2 / 3);
        while (filed.size() != target) {
            const bool grow = filed.size() < target;
            // Mostly toward the target, with steps the other way between.
            if ((random() % 4 != 0) == grow || filed.empty()) {
                insert(family.key(random() % keySpace));
            } else {
                eraseOne(random);
            }
            // A failed ASSERT inside a helper returns only from that helper, so the test stops
            // here instead.
            if (HasFatalFailure()) return;
            expectFinds(family.key(random() % (keySpace + 8)));
        }
        expectAll(family, keySpace);
    }
    // After target 0 every filing is erased, so even the first key must be gone.
    EXPECT_EQ(index.find(family.key(0)), nullptr);
}

// 5 families × 4 seeds give 20 tests. Spaces in a family name become underscores because test
// names must be identifiers, for example "high_bits_only_seed2".
INSTANTIATE_TEST_SUITE_P(FamiliesAndSeeds, KeyIndexChurn,
                         testing::Combine(testing::ValuesIn(keyFamilies), testing::Values(1u, 2u, 3u, 4u)),
                         [](const testing::TestParamInfo<KeyIndexChurn::ParamType>& info) {
                             std::string name = std::get<0>(info.param).name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name + "_seed" + std::to_string(std::get<1>(info.param));
                         });

// -1 allows every allocation, 0 refuses the next one, and a positive value allows that many more.
int allocationsLeft = -1;

void* failAfterAllowance(unsigned int bytes)
{
    if (allocationsLeft == 0) return nullptr;
    if (allocationsLeft > 0) --allocationsLeft;
    return std::malloc(bytes);
}

// Out of memory, growth is refused and the index goes on as it was.
TEST(KeyIndex, RefusedGrowthLeavesEverythingFindable)
{
    // With no allocation allowed, the first insert fails and leaves nothing filed.
    Vornet::overrideMemoryHandlers(failAfterAllowance, nullptr);
    allocationsLeft = 0;
    {
        KeyIndex<int> index;
        int objects[9] = {};
        EXPECT_FALSE(index.insert(1, &objects[0]));
        EXPECT_EQ(index.getCount(), 0);
        EXPECT_EQ(index.find(1), nullptr);
        // One allocation is enough for eight objects. The ninth insert needs growth and is
        // refused, and so is reserve(100). All eight objects must still be found afterwards.
        allocationsLeft = 1;
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(index.insert(uint64_t(i), &objects[i]));
        EXPECT_FALSE(index.insert(8, &objects[8]));
        EXPECT_FALSE(index.reserve(100));
        EXPECT_EQ(index.getCount(), 8);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(index.find(uint64_t(i)), &objects[i]);
        EXPECT_EQ(index.find(8), nullptr);
        // Once allocations are allowed again, the refused insert succeeds, and clear empties the
        // index.
        allocationsLeft = -1;
        EXPECT_TRUE(index.insert(8, &objects[8]));
        EXPECT_EQ(index.find(8), &objects[8]);
        index.clear();
        EXPECT_EQ(index.getCount(), 0);
        EXPECT_EQ(index.find(3), nullptr);
    }
    // Restores the default handlers before the next test.
    Vornet::overrideMemoryHandlers(nullptr, nullptr);
}

}  // namespace
