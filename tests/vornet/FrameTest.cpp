// The library object's frame: levelled log, fatal errors, clock, per-thread
// block and the published private block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vornet/src/vornet_clock.h"
#include "vornet/src/vornet_core.h"
#include "vornet/src/vornet_log.h"
#include "vornet/src/vornet_tls.h"
#include "vornet/vornet.h"

namespace {

using namespace Vornet_Private;

// Every line the capture callback receives, in order; a test clears it before the calls it checks,
// since it is shared by all the tests in this file.
std::vector<std::string> captured;

void capture(const char* line)
{
    captured.push_back(line);
}

// Each test gets a fresh library object whose log goes to capture; TearDown puts the filter
// setting back to 1, under which normal lines pass and verbose ones do not.
class LogCapture : public ::testing::Test {
protected:
    void SetUp() override { captured.clear(); }
    void TearDown() override { library.setLogLevel(1); }
    Vornet library{capture};
};

struct FilterCase {
    uint8_t setting;
    int level;
    // Null means the filter must drop the line, so capture receives nothing.
    const char* expected;  // null: dropped
};

TEST_F(LogCapture, LevelsPassTheFilterWithTheirPrefixes)
{
    // Read by setting: 0 passes only errors and warnings, 1 adds normal lines, and 2 adds verbose
    // ones. Setting 7 still passes a warning, so a setting above 2 does not close the filter. Only
    // errors and warnings get a prefix.
    const FilterCase cases[] = {
        {0, LogNormal, nullptr},        {0, LogVerbose, nullptr},
        {0, LogError, "! ERROR: text"}, {0, LogWarning, "! WARNING: text"},
        {1, LogNormal, "text"},         {1, LogVerbose, nullptr},
        {1, LogError, "! ERROR: text"}, {1, LogWarning, "! WARNING: text"},
        {2, LogNormal, "text"},         {2, LogVerbose, "text"},
        {2, LogError, "! ERROR: text"}, {7, LogWarning, "! WARNING: text"},
    };
    for (const FilterCase& c : cases) {
        captured.clear();
        library.setLogLevel(c.setting);
        // logMessage is a free function, yet the line reaches this fixture's callback; with no
        // library object alive it reaches nothing, as NoLibraryObjectMeansNoLine shows.
        logMessage(c.level, "%s", "text");
        SCOPED_TRACE(testing::Message() << "setting " << int(c.setting) << " level " << c.level);
        if (c.expected) {
            ASSERT_EQ(captured.size(), 1u);
            EXPECT_EQ(captured[0], c.expected);
        } else {
            EXPECT_TRUE(captured.empty());
        }
    }
}

// Raw lines carry no level and no prefix. Setting 0 drops them, while 1 passes "raw 2" as written.
TEST_F(LogCapture, RawLinesNeedANonZeroSetting)
{
    library.setLogLevel(0);
    logRaw("raw %d", 1);
    EXPECT_TRUE(captured.empty());
    library.setLogLevel(1);
    logRaw("raw %d", 2);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0], "raw 2");
}

// The two kinds are cut at different lengths. An error line, prefix included, ends between 1000
// and 1024 characters, while a raw line of 3000 characters comes through whole, under 4096.
TEST_F(LogCapture, LongMessagesAreCutToTheBuffer)
{
    const std::string longText(3000, 'x');
    logMessage(LogError, "%s", longText.c_str());
    logRaw("%s", longText.c_str());
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].substr(0, 9), "! ERROR: ");
    EXPECT_LT(captured[0].size(), 1024u);
    EXPECT_GT(captured[0].size(), 1000u);
    EXPECT_LT(captured[1].size(), 4096u);
    EXPECT_GT(captured[1].size(), 2999u);
}

TEST(LogSinks, NoLibraryObjectMeansNoLine)
{
    captured.clear();
    // The test only holds when no library object from another test is still alive at this point.
    ASSERT_EQ(currentCore(), nullptr);
    logMessage(LogError, "nobody hears this");
    EXPECT_TRUE(captured.empty());
}

// The object that had a callback is gone before the plain one is made; the plain one, given
// neither callback nor file name, drops the line.
TEST(LogSinks, PlainLibraryObjectLogsNowhere)
{
    { Vornet withCallback(capture); }
    captured.clear();
    Vornet library;
    logMessage(LogError, "nowhere");
    EXPECT_TRUE(captured.empty());
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogSinks, FileIsReplacedAndGetsOneLinePerCall)
{
    // Both builds' tests run at once: each needs a file of its own.
    const std::string name = testing::TempDir() + "vornet_log_test_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream old(name);
        old << "stale content\n";
    }
    {
        Vornet library(name.c_str());
        logMessage(LogNormal, "first");
        logMessage(LogWarning, "second %d", 2);
        // A line at the buffer's length still ends with its newline.
        logMessage(LogError, "%s", std::string(2000, 'y').c_str());
    }
    const std::string text = readFile(name);
    // The first 28 characters are "first\n" (6) and "! WARNING: second 2\n" (20), then the "! " of
    // the error line. The stale content is therefore gone: the file was emptied, not appended to.
    EXPECT_EQ(text.substr(0, 28), "first\n! WARNING: second 2\n! ");
    EXPECT_EQ(text.back(), '\n');
    // Three calls, three newlines: the 2000-character line, though cut, still ends in a newline
    // and adds no second one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    std::remove(name.c_str());
}

TEST(LogSinks, TheFileStaysOpenFromLineToLine)
{
    const std::string name = testing::TempDir() + "vornet_log_open_" + std::to_string(getpid()) + ".txt";
    const std::string moved = name + ".moved";
    {
        Vornet library(name.c_str());
        logMessage(LogNormal, "first");
        // The rename happens between two lines; both reach the moved file, so the library writes
        // through the descriptor it opened at the start and does not reopen the name.
        ASSERT_EQ(std::rename(name.c_str(), moved.c_str()), 0);
        logMessage(LogNormal, "second");
    }
    EXPECT_EQ(readFile(moved), "first\nsecond\n");
    EXPECT_FALSE(std::ifstream(name).good()) << "nothing opened the name again";
    std::remove(moved.c_str());
}

// A folder of its own for each test, both builds' tests running at once.
class LogFileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name make the folder unique, so parallel runs and the cases
        // within one run do not share files.
        folder = std::filesystem::path(testing::TempDir()) /
                 ("vornet_log_names_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(std::filesystem::create_directories(folder));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Logs three lines through a library object given the name, and returns
    // what the standard error stream got meanwhile.
    static std::string logThreeLinesTo(const std::filesystem::path& name)
    {
        // Standard error is captured across the object's whole life, its destruction included, so
        // messages written when the object ends are counted too.
        testing::internal::CaptureStderr();
        {
            Vornet library(name.c_str());
            logMessage(LogNormal, "first");
            logMessage(LogNormal, "second");
            logMessage(LogNormal, "third");
        }
        return testing::internal::GetCapturedStderr();
    }

    static int count(const std::string& text, const std::string& part)
    {
        int found = 0;
        // Searching again from at + 1 counts matches that overlap.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    }

    std::filesystem::path folder;
};

struct NameCase {
    const char* what;
    // Makes what the name names before the library object is made.
    void (*make)(const std::filesystem::path& name, const std::filesystem::path& folder);
    // The kind the name must still name afterwards (symlink: the link
    // itself); regular means the lines were written to a new file.
    std::filesystem::file_type kept;
};

void makeFolder(const std::filesystem::path& name, const std::filesystem::path&)
{
    std::filesystem::create_directory(name);
}

void makePipe(const std::filesystem::path& name, const std::filesystem::path&)
{
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
}

void makeLinkToFolder(const std::filesystem::path& name, const std::filesystem::path& folder)
{
    std::filesystem::create_directory(folder / "elsewhere");
    std::filesystem::create_directory_symlink(folder / "elsewhere", name);
}

void makeLinkToFile(const std::filesystem::path& name, const std::filesystem::path& folder)
{
    std::ofstream(folder / "target.txt") << "not the log's\n";
    std::filesystem::create_symlink(folder / "target.txt", name);
}

void makeDanglingLink(const std::filesystem::path& name, const std::filesystem::path& folder)
{
    std::filesystem::create_symlink(folder / "missing.txt", name);
}

void makeFile(const std::filesystem::path& name, const std::filesystem::path&)
{
    std::ofstream(name) << "stale content\n";
}

TEST_F(LogFileNames, OnlyARegularFileIsReplaced)
{
    using std::filesystem::file_type;
    const NameCase cases[] = {
        {"an ordinary file", makeFile, file_type::regular},
        {"an empty folder", makeFolder, file_type::directory},
        {"a named pipe nobody reads", makePipe, file_type::fifo},
        {"a link to a folder", makeLinkToFolder, file_type::symlink},
        {"a link to an ordinary file", makeLinkToFile, file_type::regular},
        {"a link leading nowhere", makeDanglingLink, file_type::regular},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so what one case made cannot become another's
        // target.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::filesystem::path name = folder / "net.log";
        c.make(name, folder);

        const std::string errors = logThreeLinesTo(name);
        // symlink_status looks at the name itself and not at what a link leads to. A link to a
        // file and a dangling link both become a regular file, while a link to a folder stays a
        // link.
        EXPECT_EQ(std::filesystem::symlink_status(name).type(), c.kept);
        if (c.kept == file_type::regular) {
            EXPECT_EQ(readFile(name), "first\nsecond\nthird\n");
            EXPECT_EQ(errors, "");
        } else {
            // Said once, naming the file and why.
            EXPECT_EQ(count(errors, "Vornet: cannot open the log file \"" + name.string() + "\" ("), 1) << errors;
        }
    }
}

// The link is replaced by a file of its own; the file it pointed to keeps its one line.
TEST_F(LogFileNames, ALinksTargetKeepsItsContentWhenTheLinkIsReplaced)
{
    const std::filesystem::path name = folder / "net.log";
    makeLinkToFile(name, folder);
    logThreeLinesTo(name);
    EXPECT_EQ(readFile(folder / "target.txt"), "not the log's\n");
    EXPECT_EQ(readFile(name), "first\nsecond\nthird\n");
}

TEST_F(LogFileNames, AFolderLeftInPlaceKeepsWhatItHolds)
{
    const std::filesystem::path name = folder / "net.log";
    std::filesystem::create_directory(name);
    std::ofstream(name / "inside.txt") << "kept\n";
    logThreeLinesTo(name);
    EXPECT_EQ(readFile(name / "inside.txt"), "kept\n");
    // The library carries on: the next object logs to a file as before.
    const std::filesystem::path file = folder / "next.log";
    EXPECT_EQ(logThreeLinesTo(file), "");
    EXPECT_EQ(readFile(file), "first\nsecond\nthird\n");
}

// A reader that goes away leaves the program running: writing to a pipe
// nobody reads raises a signal that ends a program by default.
TEST_F(LogFileNames, ANamedPipeGetsTheLinesWhileItsReaderIsThere)
{
    const std::filesystem::path name = folder / "net.pipe";
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    // The read end is opened first, and without blocking, so that the library's later open for
    // writing finds a reader. Under POSIX, opening a FIFO for writing with no reader either blocks
    // or fails.
    const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        Vornet library(name.c_str());
        logMessage(LogNormal, "through the pipe %d", 1);
        char got[64] = {};
        // "through the pipe 1\n" is 19 bytes, so the line arrives whole, newline included, before
        // the object ends.
        EXPECT_EQ(read(reader, got, sizeof got - 1), 19);
        EXPECT_STREQ(got, "through the pipe 1\n");
        close(reader);
        logMessage(LogNormal, "nobody reads this");
        logMessage(LogNormal, "nor this");
    }
    EXPECT_EQ(std::filesystem::symlink_status(name).type(), std::filesystem::file_type::fifo);
}

// Starts at one second, and the test moves it forward by whole seconds to control when repeats are
// summed up.
std::atomic<uint64_t> steppedMicros{1000000};

TEST(LogRepeats, LinesThatDifferOnlyInNumbersAreCountedAndSummedUp)
{
    setClockSource([] { return steppedMicros.load(); });
    captured.clear();
    {
        Vornet library(capture);
        // The lines differ only in the first number, so they count as one kind: the first ten are
        // written and the other 90 are counted. "another line" is a different kind and is written
        // at once, which gives 11 lines.
        for (int i = 0; i < 100; ++i) logMessage(LogError, "wrong size: %d, expected: %d", i, 16);
        logMessage(LogError, "another line");
        EXPECT_EQ(captured.size(), 11u) << "ten of a kind, then counted";
        // Once a second has passed, the next log call first writes the summary of the 90, carrying
        // the last line's numbers, and then its own line.
        steppedMicros += 1000000;
        logMessage(LogError, "another line");
        ASSERT_EQ(captured.size(), 13u);
        EXPECT_EQ(captured[11], "! ERROR: wrong size: 99, expected: 16 (and 90 more like it)");
        EXPECT_EQ(captured[12], "! ERROR: another line");
        // Quiet for a second, the kind is written again.
        logMessage(LogError, "wrong size: %d, expected: %d", 1, 16);
        EXPECT_EQ(captured.size(), 14u);
        for (int i = 0; i < 20; ++i) logMessage(LogError, "wrong size: %d, expected: %d", i, 16);
    }
    // The library's end sums up what was still counted.
    EXPECT_EQ(captured.back(), "! ERROR: wrong size: 19, expected: 16 (and 11 more like it)");
    // Puts back the real clock, so later tests do not read the stepped one.
    setClockSource(nullptr);
}

TEST(LogSinks, SecondLibraryObjectKeepsThePointerWhenTheFirstGoes)
{
    auto* first = new Vornet(capture);
    auto* second = new Vornet(capture);
    // Whichever object is published after both are made, it stays published when the first is
    // deleted; it is cleared only when the second goes.
    const Core* published = currentCore();
    delete first;
    EXPECT_EQ(currentCore(), published);
    captured.clear();
    logMessage(LogNormal, "still logging");
    EXPECT_EQ(captured.size(), 1u);
    delete second;
    EXPECT_EQ(currentCore(), nullptr);
}

// Brackets each line and sends it to standard error, where EXPECT_EXIT's pattern is matched.
void printLine(const char* line)
{
    std::fprintf(stderr, "[%s]\n", line);
}

TEST(FatalError, LogsOnceAsErrorAndExitsWithOne)
{
    // The text is passed as an argument, so its "100%" is printed as it is and not read as a
    // format.
    EXPECT_EXIT(
        {
            Vornet library(printLine);
            fatalError("broken %s", "100% sure");
        },
        testing::ExitedWithCode(1), "\\[! ERROR: broken 100% sure\\]");
}

TEST(FatalError, NullFormatExitsSilently)
{
    // With a null format nothing is logged; the exit code is still 1 and standard error stays
    // empty.
    EXPECT_EXIT(
        {
            Vornet library(printLine);
            fatalError(nullptr);
        },
        testing::ExitedWithCode(1), "^$");
}

uint64_t fakeMicroseconds = 0;

uint64_t fakeSource()
{
    return fakeMicroseconds;
}

class InjectedClock : public ::testing::Test {
protected:
    void SetUp() override { setClockSource(fakeSource); }
    void TearDown() override { setClockSource(nullptr); }
};

TEST_F(InjectedClock, StartsAtOneAndRoundsToTheNearestMillisecond)
{
    // Whatever the source reads at the first call counts as time 1 ms. 1.5 s later the result is
    // 1501, and 499 µs more still rounds down.
    fakeMicroseconds = 123456000;
    EXPECT_EQ(Vornet::getTime(), 1u);
    fakeMicroseconds += 1500000;
    EXPECT_EQ(Vornet::getTime(), 1501u);
    fakeMicroseconds += 499;
    EXPECT_EQ(Vornet::getTime(), 1501u);
    // 500 µs past a millisecond rounds up: 1501.5 becomes 1502.
    fakeMicroseconds += 1;
    EXPECT_EQ(Vornet::getTime(), 1502u);
}

TEST_F(InjectedClock, WrapsAfterFortyNineDays)
{
    fakeMicroseconds = 0;
    EXPECT_EQ(Vornet::getTime(), 1u);
    // That is 2^32 − 1 ms after the first reading, and 1 + 2^32 − 1 wraps to 0.
    fakeMicroseconds = (uint64_t{1} << 32) * 1000 - 1000;
    EXPECT_EQ(Vornet::getTime(), 0u);
    fakeMicroseconds += 5000;
    const uint32_t after = Vornet::getTime();
    EXPECT_EQ(after, 5u);
    // Unsigned subtraction across the wrap still yields the gap: 5 − 4294967295 is 6 in 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(after - 4294967295u), 6u);
}

TEST(PerThreadBlock, CreatedZeroFilledOnlyWhenAskedFor)
{
    bool hadBlockBefore = true;
    bool zeroFilled = false;
    bool sameOnSecondCall = false;
    // A thread that has never asked for its block has none, so a fresh thread shows the state
    // before the first call. An ASSERT inside the lambda only leaves the lambda, and the flags
    // then stay false or true as initialised.
    std::thread worker([&] {
        hadBlockBefore = hasTlsData();
        tlsdat* block = getTlsData();
        ASSERT_NE(block, nullptr);
        // All four checks read fields the thread never wrote, so they show the block starts
        // zero-filled.
        zeroFilled = block->peekStream == nullptr && !block->replicator_building &&
                     block->stringBuffer.narrow[0] == 0 && block->textBuffer[255] == 0;
        block->textBuffer[0] = 'x';
        // The 'x' written through the first pointer is seen through the second call, so the second
        // call returns the same block and does not make a new one.
        sameOnSecondCall = getTlsData() == block && block->textBuffer[0] == 'x';
    });
    worker.join();
    EXPECT_FALSE(hadBlockBefore);
    EXPECT_TRUE(zeroFilled);
    EXPECT_TRUE(sameOnSecondCall);
}

TEST(PerThreadBlock, EachThreadHasItsOwn)
{
    tlsdat* mine = getTlsData();
    tlsdat* theirs = nullptr;
    // The worker's block is taken on another thread, so it must differ from the main thread's
    // block.
    std::thread worker([&] { theirs = getTlsData(); });
    worker.join();
    EXPECT_NE(mine, theirs);
}

}  // namespace
