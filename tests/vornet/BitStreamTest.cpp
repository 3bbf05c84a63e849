// Bit stream wire format, round trips, skips and hostile input. The checking
// build tags every item, so each vector has one layout per build.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vornet/vornet.h"
#include "vornet/vornet_bitstream.h"

namespace {

#ifdef VORNET_TEST_CHECKING
// True when the build defines VNET_TEST_CHECKING. Every expectation that depends on tag bits picks
// its value from this constant, so one test body serves both builds.
constexpr bool checking = true;
#else
constexpr bool checking = false;
#endif

using Bytes = std::vector<unsigned>;

// Expected result of one encoding case: the serialised data bytes with the header left off, and
// the write position after the item. fillBit is the bit within the byte and fillByte the byte
// index, compared with BitPos.bit and BitPos.pos.
struct Layout {
    Bytes bytes;
    uint16_t fillBit;
    uint16_t fillByte;
};

// One item written into an empty stream. It has a release layout and a tagged layout, and the test
// picks one of them with checking.
struct EncodingCase {
    const char* name;
    std::function<void(VNet_BitStream&)> write;
    Layout release;
    Layout tagged;
};

// Buffer sources for the encoding cases. 0xFF needs the char cast because a braced initializer
// would otherwise narrow it where char is signed.
char bytes1234[] = {0x12, 0x34};
char bytesFF00[] = {char(0xFF), 0x00};

// Each case starts from a fresh stream. The last two write one bit first, so the buffer and the
// nested stream start at bit 1 instead of on a byte boundary.
const EncodingCase encodingCases[] = {
    {"unsigned 5 in 3 bits", [](VNet_BitStream& s) { s.addInt(5, 3); }, {{0x05}, 3, 0}, {{0x1A, 0x00, 0x28}, 6, 2}},
    {"unsigned 0xABCD in 16 bits", [](VNet_BitStream& s) { s.addInt(0xABCD, 16); }, {{0xCD, 0xAB}, 0, 2},
     {{0x82, 0x00, 0x68, 0x5E, 0x05}, 3, 4}},
    {"signed -3 in 4 bits", [](VNet_BitStream& s) { s.addSignedInt(-3, 4); }, {{0x13}, 5, 0},
     {{0x21, 0x00, 0x98}, 0, 3}},
    {"signed 100 in 7 bits", [](VNet_BitStream& s) { s.addSignedInt(100, 7); }, {{0x64}, 0, 1},
     {{0x39, 0x00, 0x20, 0x03}, 3, 3}},
    {"bool true", [](VNet_BitStream& s) { s.addBool(true); }, {{0x01}, 1, 0}, {{0x08}, 4, 0}},
    {"float 1.0 with 23 bits", [](VNet_BitStream& s) { s.addFloat(1.0f, 23); }, {{0x00, 0x00, 0x00, 0xFE}, 0, 4},
     {{0xBB, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}, 6, 6}},
    {"float -1.5 with 2 bits", [](VNet_BitStream& s) { s.addFloat(-1.5f, 2); }, {{0xF3, 0x07}, 3, 1},
     {{0x13, 0x00, 0xC0, 0xFC, 0x01}, 1, 4}},
    {"float 2.0 with 0 bits", [](VNet_BitStream& s) { s.addFloat(2.0f, 0); }, {{0x02, 0x00}, 1, 1},
     {{0x03, 0x00, 0x80, 0x00}, 7, 3}},
    {"string Hi", [](VNet_BitStream& s) { s.addString("Hi"); }, {{0x02, 0x90, 0xD2, 0x00}, 1, 3},
     {{0x54, 0x02, 0x80, 0x00, 0xA4, 0x34}, 7, 5}},
    {"wide string A", [](VNet_BitStream& s) { s.addStringW(L"A"); }, {{0x02, 0x82, 0x00, 0x00}, 1, 3},
     {{0x54, 0x02, 0x80, 0x80, 0x20, 0x00}, 7, 5}},
    {"buffer 12 34", [](VNet_BitStream& s) { s.addBuffer(bytes1234, 2); }, {{0x12, 0x34}, 0, 2},
     {{0x15, 0x00, 0x90, 0xA0, 0x01}, 3, 4}},
    {"buffer after one bit",
     [](VNet_BitStream& s) {
         // The leading bit is what makes the buffer unaligned.
         s.addBool(true);
         s.addBuffer(bytesFF00, 2);
     },
     {{0xFF, 0x01, 0x00}, 1, 2},
     {{0x58, 0x01, 0x80, 0x7F, 0x00}, 7, 4}},
    {"nested stream after one bit",
     [](VNet_BitStream& s) {
         // The inner stream holds 3 + 1 = 4 bits in the release build. After the outer's single
         // false bit this gives 5 bits, which matches that case's release fill of bit 5 in byte 0.
         VNet_BitStream inner;
         inner.addInt(5, 3);
         inner.addBool(true);
         s.addBool(false);
         s.addBitStream(&inner);
     },
     {{0x1A}, 5, 0},
     {{0xA0, 0x01, 0x80, 0x22}, 6, 3}},
};

// Serialises the stream and returns only its data bytes. The header is one byte while fewer than
// 16 whole data bytes are written and two bytes from 16 on. With fill 15.3 (123 bits), 123 / 8 =
// 15, so the header is one byte even though 16 data bytes follow.
Bytes writtenBytes(VNet_BitStream& stream)
{
    char out[128];
    // Nonzero on entry so that Serialize stores the written size. A zero size on entry is left
    // unchanged, as the too-small-target test checks.
    unsigned short size = 1;
    EXPECT_TRUE(stream.Serialize(out, &size, sizeof(out)));
    const unsigned header = stream.getBitCount() / 8 < 16 ? 1 : 2;
    Bytes bytes;
    // Read through unsigned char so bytes above 0x7F compare as 128..255 instead of negative
    // values.
    for (unsigned i = header; i < size; ++i) bytes.push_back(static_cast<unsigned char>(out[i]));
    return bytes;
}

TEST(BitStreamEncoding, ItemsHaveTheirExactBits)
{
    for (const EncodingCase& c : encodingCases) {
        SCOPED_TRACE(c.name);
        VNet_BitStream stream;
        c.write(stream);
        // The expected layout depends on the build, because the checking build adds a tag before
        // each item.
        const Layout& expected = checking ? c.tagged : c.release;
        EXPECT_EQ(writtenBytes(stream), expected.bytes);
        VNet_BitStream::BitPos fill;
        // The write position after the item. A partly filled last byte shows up as a nonzero bit.
        stream.saveWriteState(fill);
        EXPECT_EQ(fill.bit, expected.fillBit);
        EXPECT_EQ(fill.pos, expected.fillByte);
    }
}

TEST(BitStreamEncoding, TagOverheadMatchesTheBuild)
{
    // In the checking build an int costs a 3-bit type plus a 16-bit size (19 bits). A float adds 3
    // more for its tagged sign bool (22). A bool carries only the type (3). The release build adds
    // nothing.
    EXPECT_EQ(VNet_BitStream::getTagOverheadInt(), checking ? 19u : 0u);
    EXPECT_EQ(VNet_BitStream::getTagOverheadBool(), checking ? 3u : 0u);
    EXPECT_EQ(VNet_BitStream::getTagOverheadFloat(), checking ? 22u : 0u);
    EXPECT_EQ(VNet_BitStream::getTagOverheadString(), checking ? 22u : 0u);
    EXPECT_EQ(VNet_BitStream::getTagOverheadBuffer(), checking ? 19u : 0u);
}

// A write position and the header bytes Serialize is expected to put in front of the data.
struct HeaderCase {
    uint16_t fillBit;
    uint16_t fillByte;
    Bytes header;
};

TEST(BitStreamSerialisedForm, HeaderSwitchesToTwoBytesAtByteSixteen)
{
    const HeaderCase cases[] = {
        {0, 0, {0x08}},         {5, 0, {0x0D}},         {0, 15, {0xF8}},
        {3, 15, {0xFB}},        {0, 16, {0x00, 0x01}},  {5, 16, {0x05, 0x01}},
        {7, 4095, {0xF7, 0xFF}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fillByte << "." << c.fillBit);
        // The capacity of 4096 lets restoreWriteState put the fill as far as byte 4095 without
        // writing any items.
        VNet_BitStream stream(4096);
        stream.restoreWriteState({c.fillBit, c.fillByte});
        // A partly filled byte counts as a whole data byte. Fill 16.5 gives 17 data bytes, and
        // with a two-byte header getSizeHint is 19.
        const unsigned dataBytes = c.fillByte + (c.fillBit ? 1 : 0);
        EXPECT_EQ(stream.getSizeHint(), c.header.size() + dataBytes);
        std::vector<char> out(stream.getSizeHint());
        unsigned short size = 1;
        ASSERT_TRUE(stream.Serialize(out.data(), &size, static_cast<unsigned short>(out.size())));
        EXPECT_EQ(size, out.size());
        for (size_t i = 0; i < c.header.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(out[i]), c.header[i]);

        VNet_BitStream received;
        // Each header must also parse back into a stream equal to the one that was serialised.
        ASSERT_TRUE(received.Deserialize(out.data(), size));
        EXPECT_TRUE(received.isEqual(stream));
    }
}

TEST(BitStreamSerialisedForm, SerializeRefusesTooSmallTargetsAndHugeStreams)
{
    VNet_BitStream stream;
    stream.addInt(0x12345678, 32);
    char out[16];
    unsigned short size = 0;
    // One byte less than getSizeHint is refused.
    EXPECT_FALSE(stream.Serialize(out, &size, stream.getSizeHint() - 1));
    EXPECT_TRUE(stream.Serialize(out, &size, stream.getSizeHint()));
    EXPECT_EQ(size, 0u);  // a zero size on entry is left alone
    // A null target is refused even when the size limit is large enough.
    EXPECT_FALSE(stream.Serialize(nullptr, &size, 5));

    // 4096 data bytes are refused even with 8192 bytes of room. The largest header case above
    // holds 4095.
    VNet_BitStream huge(8192);
    huge.restoreWriteState({0, 4096});
    std::vector<char> big(8192);
    size = 1;
    EXPECT_FALSE(huge.Serialize(big.data(), &size, 8192));
}

// Items whose write, read and skip must mirror each other.
struct RoundTrip {
    // Shown in SCOPED_TRACE and used by the one-bit-short test to recognise strings and bools by
    // their name.
    const char* name;
    std::function<void(VNet_BitStream&)> write;
    std::function<void(VNet_BitStream&)> readAndCheck;
    std::function<void(VNet_BitStream&)> skip;
};

// Floats are compared by their bits, so -0.0 and NaN payloads are checked exactly, which == could
// not do.
uint32_t floatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

float floatOf(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Writes the float with the given mantissa width, checks the read bits against expected, and skips
// with the same width.
RoundTrip floatTrip(const char* name, uint32_t bits, unsigned char mantissa, uint32_t expected)
{
    return {name, [=](VNet_BitStream& s) { s.addFloat(floatOf(bits), mantissa); },
            [=](VNet_BitStream& s) { EXPECT_EQ(floatBits(s.getFloat(mantissa)), expected); },
            [=](VNet_BitStream& s) { s.skipFloat(mantissa); }};
}

// Writes value in the given number of bits; expected is what a read of that width gives back.
RoundTrip unsignedTrip(const char* name, unsigned value, unsigned char bits, unsigned expected)
{
    return {name, [=](VNet_BitStream& s) { s.addInt(value, bits); },
            [=](VNet_BitStream& s) { EXPECT_EQ(s.getInt(bits), expected); },
            [=](VNet_BitStream& s) { s.skipInt(bits); }};
}

// A signed item of width n takes n + 1 bits. For example, -3 in 4 bits ends at fill bit 5 in the
// encoding table.
RoundTrip signedTrip(const char* name, int value, unsigned char bits, int expected)
{
    return {name, [=](VNet_BitStream& s) { s.addSignedInt(value, bits); },
            [=](VNet_BitStream& s) { EXPECT_EQ(s.getSignedInt(bits), expected); },
            [=](VNet_BitStream& s) { s.skipSignedInt(bits); }};
}

// getString() hands back an array that the caller frees with delete[].
RoundTrip stringTrip(const char* name, std::string text, std::string expected)
{
    return {name, [=](VNet_BitStream& s) { s.addString(text.c_str()); },
            [=](VNet_BitStream& s) {
                char* read = s.getString();
                // A failing ASSERT leaves only this lambda, so the offset test still goes on to
                // its skip check.
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(std::string(read), expected);
                delete[] read;
            },
            [](VNet_BitStream& s) { s.skipString(); }};
}

// Includes a byte with only the top bit set and an all-ones byte, so sign handling of char cannot
// change the bytes.
char bufferData[] = {'\x01', '\x80', '\xFF'};

std::vector<RoundTrip> roundTrips()
{
    // Widths above 32 are clamped, and value bits above the width are dropped. A float keeps its
    // sign and exponent and loses its low 23 - mantissa bits. With 10 bits the mask is 0x1FFF,
    // 3.75 with 0 bits reads as 2.0, and NaN 0x7FC00001 cut to 10 bits reads 0x7FC00000. Narrow
    // strings stop at 511 bytes and wide strings at 255 characters.
    return {
        unsignedTrip("unsigned 0", 0, 1, 0),
        unsignedTrip("unsigned maximum", 0xFFFFFFFFu, 32, 0xFFFFFFFFu),
        unsignedTrip("unsigned clamped to 32 bits", 0x80000001u, 200, 0x80000001u),
        unsignedTrip("unsigned high bits dropped", 0x1FF, 8, 0xFF),
        signedTrip("signed 0", 0, 5, 0),
        signedTrip("signed maximum", INT_MAX, 31, INT_MAX),
        signedTrip("signed INT_MIN", INT_MIN, 31, INT_MIN),
        signedTrip("signed -2^n", -16, 4, -16),
        signedTrip("signed -1", -1, 1, -1),
        {"bool true", [](VNet_BitStream& s) { s.addBool(true); },
         [](VNet_BitStream& s) { EXPECT_TRUE(s.getBool()); }, [](VNet_BitStream& s) { s.skipBool(); }},
        {"bool false", [](VNet_BitStream& s) { s.addBool(false); },
         [](VNet_BitStream& s) { EXPECT_FALSE(s.getBool()); }, [](VNet_BitStream& s) { s.skipBool(); }},
        floatTrip("float -0.0", 0x80000000u, 23, 0x80000000u),
        floatTrip("float NaN bits", 0x7FC00001u, 23, 0x7FC00001u),
        floatTrip("float NaN cut to 10 bits", 0x7FC00001u, 10, 0x7FC00000u),
        floatTrip("float 1.1 with 10 bits", floatBits(1.1f), 10, floatBits(1.1f) & ~0x1FFFu),
        floatTrip("float 3.75 with 0 bits", floatBits(3.75f), 0, floatBits(2.0f)),
        floatTrip("float 0.1 lossless", floatBits(0.1f), 23, floatBits(0.1f)),
        floatTrip("float -inf", 0xFF800000u, 5, 0xFF800000u),
        stringTrip("empty string", "", ""),
        stringTrip("string", "hello world", "hello world"),
        stringTrip("string cut to 511 bytes", std::string(600, 'q'), std::string(511, 'q')),
        {"wide string", [](VNet_BitStream& s) { s.addStringW(L"Gr\u00fc\u00dfe \u20ac"); },
         [](VNet_BitStream& s) {
             wchar_t out[32];
             // getStringW with a capacity of 32 has room for the whole seven-character string plus
             // its terminator.
             s.getStringW(out, 32);
             EXPECT_EQ(std::wstring(out), L"Gr\u00fc\u00dfe \u20ac");
         },
         [](VNet_BitStream& s) { s.skipString(); }},
        {"wide string beyond 16 bits", [](VNet_BitStream& s) { s.addStringW(L"a\U0001F600b"); },
         [](VNet_BitStream& s) { EXPECT_EQ(std::wstring(s.getStringWStatic()), L"a\uFFFDb"); },
         [](VNet_BitStream& s) { s.skipString(); }},
        {"wide string cut to 255 characters", [](VNet_BitStream& s) { s.addStringW(std::wstring(300, L'w').c_str()); },
         [](VNet_BitStream& s) {
             EXPECT_EQ(s.getStringWLength(), 255u);
             EXPECT_EQ(std::wstring(s.getStringWStatic()), std::wstring(255, L'w'));
         },
         [](VNet_BitStream& s) { s.skipString(); }},
        {"buffer", [](VNet_BitStream& s) { s.addBuffer(bufferData, 3); },
         [](VNet_BitStream& s) {
             char out[3] = {};
             EXPECT_EQ(s.getBuffer(out, 3), 3);
             EXPECT_EQ(std::memcmp(out, bufferData, 3), 0);
         },
         [](VNet_BitStream& s) { s.skipBuffer(3); }},
    };
}

// The parameter is the bit within byte 0 at which the item is written.
class BitOffsets : public testing::TestWithParam<uint16_t> {};

TEST_P(BitOffsets, ItemsRoundTripAndSkipsEndWhereReadsEnd)
{
    const uint16_t offset = GetParam();
    for (const RoundTrip& trip : roundTrips()) {
        SCOPED_TRACE(trip.name);
        VNet_BitStream stream;
        // Moving the write position to bit offset in byte 0 puts every item at every alignment
        // without writing anything first.
        stream.restoreWriteState({offset, 0});
        trip.write(stream);
        VNet_BitStream::BitPos itemEnd;
        stream.saveWriteState(itemEnd);
        // A 7-bit sentinel after the item shows that the read stopped exactly at the item's end
        // and not past it.
        stream.addInt(0x5A, 7);

        stream.restoreReadState({offset, 0});
        trip.readAndCheck(stream);
        VNet_BitStream::BitPos afterRead;
        stream.saveReadState(afterRead);
        // Positions are compared as absolute bit counts, pos * 8 + bit.
        EXPECT_EQ(afterRead.pos * 8 + afterRead.bit, itemEnd.pos * 8 + itemEnd.bit);
        EXPECT_EQ(stream.getInt(7), 0x5Au);

        stream.restoreReadState({offset, 0});
        // Skipping from the same start must consume exactly what a read consumes.
        trip.skip(stream);
        VNet_BitStream::BitPos afterSkip;
        stream.saveReadState(afterSkip);
        EXPECT_EQ(afterSkip.pos * 8 + afterSkip.bit, itemEnd.pos * 8 + itemEnd.bit);
    }
}

// Range excludes its end, so the offsets are 0 through 7.
INSTANTIATE_TEST_SUITE_P(EveryStartBit, BitOffsets, testing::Range<uint16_t>(0, 8));

TEST(BitStreamStrings, CopyingReadsCutButConsumeTheWholeString)
{
    VNet_BitStream stream;
    stream.addString("hello");
    stream.addStringW(L"abcdefgh");
    stream.addStringW(L"abcdefgh");
    stream.addString("skipped");
    stream.addInt(9, 4);

    char narrow[4];
    // A capacity of 4 copies three characters and a terminator, but the whole of "hello" is
    // consumed.
    stream.getString(narrow, 4);
    EXPECT_STREQ(narrow, "hel");
    wchar_t wide[10];
    // Filling the array with 'x' shows that a terminator is written right after the eight
    // characters, at index 8.
    std::wmemset(wide, L'x', 10);
    stream.getStringW(wide, 10);
    EXPECT_EQ(wide[8], L'\0');
    EXPECT_EQ(std::wstring(wide), L"abcdefgh");
    wchar_t cut[4];
    stream.getStringW(cut, 4);
    EXPECT_EQ(std::wstring(cut), L"abc");
    char untouched[4] = {'u', 'u', 'u', 0};
    // A capacity of zero writes nothing, yet it still consumes "skipped". That is why the next
    // getInt(4) reads the 9 written after it.
    stream.getString(untouched, 0);
    EXPECT_STREQ(untouched, "uuu");
    EXPECT_EQ(stream.getInt(4), 9u);
}

TEST(BitStreamStrings, SizeQueriesPeekWithoutMoving)
{
    VNet_BitStream stream;
    stream.addString("four");
    // Both size queries leave the read position where it is. Only getStringStatic moves it past
    // the string.
    EXPECT_EQ(stream.getStringSize(), 4u);
    EXPECT_EQ(stream.getStringLength(), 4u);
    EXPECT_STREQ(stream.getStringStatic(), "four");
    EXPECT_EQ(stream.getStringSize(), 0u);  // nothing left
}

TEST(BitStreamPositions, EndOfStreamOneBitPastTheFill)
{
    VNet_BitStream stream;
    // A single bit is written, so the second bool read lies beyond the fill.
    stream.addBool(true);
    EXPECT_TRUE(stream.getBool());
    // Reading exactly up to the fill does not count as the end of the stream.
    EXPECT_FALSE(stream.endOfStream());
    EXPECT_FALSE(stream.getBool());
    // A bool read off the end returns false and leaves the read position one bit past the fill.
    // endOfStream reports that position.
    EXPECT_TRUE(stream.endOfStream());
    // Further reads past the end stay put one bit past the fill.
    EXPECT_FALSE(stream.getBool());
    // Even a skip far past the end leaves the read position at fill + 1.
    stream.skipBits(1000);
    VNet_BitStream::BitPos read;
    stream.saveReadState(read);
    EXPECT_EQ(read.pos * 8u + read.bit, stream.getBitCount() + 1);
}

TEST(BitStreamPositions, BufferMaxAndLimits)
{
    // A capacity of 4 bytes, with 20 bits written and reading started at byte 3. The expectations
    // differ between the builds because the tags change how much is written.
    VNet_BitStream stream(4);
    stream.addInt(0xFFFFFF, 20);
    stream.restoreReadState({3, 0});
    EXPECT_EQ(stream.getBufferMax(), checking ? 4 : 2);
    EXPECT_FALSE(stream.checkFull());
    EXPECT_FALSE(stream.checkMax(64));
    EXPECT_EQ(stream.checkMax(8), !checking);
}

// Numbers bits from the least significant bit of each byte, so position 10 is bit 2 of byte 1. The
// overwrite test relies on this matching the stream's own bit positions.
bool bitAt(const Bytes& bytes, unsigned position)
{
    return (bytes[position / 8] >> (position % 8)) & 1;
}

// An integer written over earlier bits (the way a field is filled in after
// what follows it), at every offset and across every byte and word
// boundary, changes its own bits and no other.
TEST(BitStreamPositions, OverwritesChangeOnlyTheirOwnBits)
{
    VNet_BitStream original;
    // Twelve 32-bit words, so starts 0..159 reach across several byte and word boundaries.
    for (unsigned i = 0; i < 12; ++i) original.addInt(0x9E3779B9u * (i + 1), 32);
    VNet_BitStream::BitPos end;
    // Overwriting moves the write position to the end of the new item. This end is restored
    // afterwards so that the whole original is serialised again.
    original.saveWriteState(end);
    const Bytes before = writtenBytes(original);
    for (unsigned width : {1u, 3u, 10u, 16u, 32u}) {
        for (unsigned start = 0; start < 160; ++start) {
            SCOPED_TRACE(testing::Message() << width << " bits at " << start);
            // Each case works on a fresh copy of the unmodified stream.
            VNet_BitStream stream(original);
            const unsigned value = 0x5A5A5A5Au ^ start;
            stream.restoreWriteState({static_cast<uint16_t>(start % 8), static_cast<uint16_t>(start / 8)});
            stream.addInt(value, static_cast<unsigned char>(width));
            // Right after the write, getBitCount is the item's end, tag bits included in the
            // checking build. The bits between start and here are the only ones allowed to change.
            const unsigned itemEnd = stream.getBitCount();
            stream.restoreWriteState(end);
            const Bytes after = writtenBytes(stream);
            ASSERT_EQ(after.size(), before.size());
            for (unsigned bit = 0; bit < before.size() * 8; ++bit) {
                if (bit >= start && bit < itemEnd) continue;
                ASSERT_EQ(bitAt(after, bit), bitAt(before, bit)) << "bit " << bit;
            }
            stream.restoreReadState({static_cast<uint16_t>(start % 8), static_cast<uint16_t>(start / 8)});
            // Widths below 32 are masked because 1u << 32 is undefined. For width 10 the expected
            // value is value & 0x3FF.
            EXPECT_EQ(stream.getInt(static_cast<unsigned char>(width)), width == 32 ? value : value & ((1u << width) - 1));
        }
    }
}

// A stream holding one item of every kind, for the hostile-input tests.
VNet_BitStream fullStream()
{
    // One item of each scalar kind, then a string, a buffer and a bool, read back by
    // readEverything in the same order.
    VNet_BitStream stream;
    stream.addInt(77, 12);
    stream.addSignedInt(-5, 6);
    stream.addFloat(3.5f, 16);
    stream.addString("text");
    stream.addBuffer(bufferData, 3);
    stream.addBool(true);
    return stream;
}

// Reads every item in the order fullStream writes them, then keeps reading past the end. The
// results are ignored; the tests that call it check only that reading finishes, and where
// asserted, that endOfStream holds.
void readEverything(VNet_BitStream& stream)
{
    stream.getInt(12);
    stream.getSignedInt(6);
    stream.getFloat(16);
    char text[8];
    stream.getString(text, 8);
    char buffer[3];
    stream.getBuffer(buffer, 3);
    stream.getBool();
    // The owned copies from getString and getBitStream are freed even when they are null.
    delete[] stream.getString();
    stream.getStringStatic();
    stream.getStringWStatic();
    delete stream.getBitStream(40);
    stream.skipBuffer(200);
    // A skip of the largest unsigned count still has to stop inside the stream.
    stream.skipBits(0xFFFFFFFF);
}

TEST(BitStreamHostileInput, EveryTruncationReadsZerosAndStaysInside)
{
    VNet_BitStream whole = fullStream();
    std::vector<char> wire(whole.getSizeHint());
    unsigned short size = 1;
    ASSERT_TRUE(whole.Serialize(wire.data(), &size, static_cast<unsigned short>(wire.size())));
    // The data bytes without the header, using the same header-size rule as writtenBytes.
    const std::vector<char> data(wire.begin() + (whole.getBitCount() / 8 < 16 ? 1 : 2), wire.end());
    for (unsigned keep = 0; keep < data.size(); ++keep) {
        SCOPED_TRACE(keep);
        // A truncated datagram with a header that matches its length.
        std::vector<char> cut;
        // The one-byte header holds the count in its high four bits with bit 3 set, so keep 3
        // gives 0x38. The two-byte form puts the low four bits of the count in the first byte's
        // high nibble and the rest in the second, so keep 20 gives 0x40, 0x01.
        if (keep < 16) {
            cut.push_back(static_cast<char>(0x08 | (keep << 4)));
        } else {
            cut.push_back(static_cast<char>((keep << 4) & 0xF0));
            cut.push_back(static_cast<char>(keep >> 4));
        }
        cut.insert(cut.end(), data.begin(), data.begin() + keep);
        VNet_BitStream stream;
        // Every truncation must still be accepted, because its header matches its length.
        ASSERT_TRUE(stream.Deserialize(cut.data(), static_cast<unsigned short>(cut.size())));
        readEverything(stream);
        // readEverything reads past the cut, so the stream must end up marked as ended.
        EXPECT_TRUE(stream.endOfStream());
    }
}

TEST(BitStreamHostileInput, ReadsPastTheEndReturnZeroAndDoNotMove)
{
    VNet_BitStream stream;
    stream.addInt(3, 2);
    // The read position is now at the fill.
    stream.getInt(2);
    EXPECT_EQ(stream.getInt(8), 0u);
    EXPECT_EQ(stream.getSignedInt(8), 0);
    EXPECT_EQ(stream.getFloat(23), 0.0f);
    EXPECT_EQ(stream.getString(), nullptr);
    char out[4] = "xyz";
    stream.getString(out, 4);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(stream.getBuffer(out, 1), 0);
    EXPECT_EQ(stream.getBitStream(1), nullptr);
    // None of these reads moved, so the position is still at the fill. Only a bool read past the
    // end marks the stream as ended.
    EXPECT_FALSE(stream.endOfStream());
    // A read position moved far beyond the data cannot make a buffer read wrap.
    stream.restoreReadState({0, 60000});
    EXPECT_EQ(stream.getBuffer(out, 4), 0);
}

TEST(BitStreamHostileInput, ItemsOneBitShortAreNotRead)
{
    // Each item with its last bit cut off: skipping it (which reads it)
    // does not move, counting every tag the item carries. Strings are left
    // out: their length is consumed even when their bytes are missing.
    for (const RoundTrip& trip : roundTrips()) {
        // Strings are left out because a cut string still consumes its length.
        if (std::string(trip.name).find("string") != std::string::npos) continue;
        SCOPED_TRACE(trip.name);
        VNet_BitStream stream;
        trip.write(stream);
        const unsigned bits = stream.getBitCount();
        // Moves the fill back one bit, which cuts off the item's last bit.
        stream.restoreWriteState({static_cast<uint16_t>((bits - 1) % 8), static_cast<uint16_t>((bits - 1) / 8)});
        trip.skip(stream);
        VNet_BitStream::BitPos read;
        stream.saveReadState(read);
        // A bool read off the end marks the stream as ended instead.
        const bool isBool = std::string(trip.name).rfind("bool", 0) == 0;
        // For a bool read off the end the expected position is getBitCount() + 1. In the release
        // build that is 0 + 1 = 1.
        EXPECT_EQ(read.pos * 8u + read.bit, isBool ? stream.getBitCount() + 1 : 0u);
    }
    VNet_BitStream stream;
    stream.addFloat(1.5f, 10);
    const unsigned bits = stream.getBitCount();
    stream.restoreWriteState({static_cast<uint16_t>((bits - 1) % 8), static_cast<uint16_t>((bits - 1) / 8)});
    // The cut float reads as zero and leaves the read position at 0.
    EXPECT_EQ(stream.getFloat(10), 0.0f);
    stream.restoreWriteState({static_cast<uint16_t>(bits % 8), static_cast<uint16_t>(bits / 8)});
    // With the fill restored, the same bits read as 1.5 from position 0. This shows the failed
    // read did not move.
    EXPECT_EQ(stream.getFloat(10), 1.5f);
}

TEST(BitStreamHostileInput, AnnouncedStringLongerThanTheData)
{
    VNet_BitStream whole;
    // 300 bytes makes the serialised form long enough to have a two-byte header.
    whole.addString(std::string(300, 's').c_str());
    std::vector<char> wire(whole.getSizeHint());
    unsigned short size = 1;
    ASSERT_TRUE(whole.Serialize(wire.data(), &size, static_cast<unsigned short>(wire.size())));
    // Keep the length and ten of its bytes.
    wire.resize(2 + 10);
    // The two-byte header form with a count of 10, which Deserialize accepts.
    wire[0] = static_cast<char>(10 << 4);
    wire[1] = 0;
    VNet_BitStream stream;
    ASSERT_TRUE(stream.Deserialize(wire.data(), static_cast<unsigned short>(wire.size())));
    // The size query reports the announced length of 300, even though only ten bytes arrived.
    EXPECT_EQ(stream.getStringSize(), 300u);
    EXPECT_EQ(stream.getString(), nullptr);
    stream.resetReadState();
    // After a reset, the static read of the same short string gives an empty string.
    EXPECT_EQ(std::string(stream.getStringStatic()), "");
}

TEST(BitStreamHostileInput, DeserializeRejectsMismatchedSizesAndClears)
{
    const std::vector<std::vector<unsigned char>> bad = {
        {0x28, 0x01},              // says 2 data bytes, has 1
        {0x18, 0x01, 0x02},        // says 1 data byte, has 2
        {0x00},                    // long header cut after its first byte
        {0xF7, 0xFF, 0x00, 0x00},  // says 4096 data bytes
    };
    for (const auto& datagram : bad) {
        VNet_BitStream stream;
        // Prefilled with 16 bits so that a rejected datagram must visibly clear them.
        stream.addInt(0xFFFF, 16);
        std::vector<char> data(datagram.begin(), datagram.end());
        EXPECT_FALSE(stream.Deserialize(data.data(), static_cast<unsigned short>(data.size())));
        EXPECT_EQ(stream.getBitCount(), 0u);
        EXPECT_EQ(stream.getInt(8), 0u);
    }
    VNet_BitStream stream;
    // Null data is rejected whatever the size.
    EXPECT_FALSE(stream.Deserialize(nullptr, 3));
}

TEST(BitStreamHostileInput, ReusedStreamKeepsNothingOfTheLastDatagram)
{
    VNet_BitStream stream;
    char first[] = {0x28, 0x11, 0x22};
    // Two data bytes, so 16 bits.
    ASSERT_TRUE(stream.Deserialize(first, 3));
    EXPECT_EQ(stream.getBitCount(), 16u);
    char empty[] = {0x08};
    ASSERT_TRUE(stream.Deserialize(empty, 1));
    EXPECT_EQ(stream.getBitCount(), 0u);
    // Nothing of the first datagram can be read back after the empty one.
    stream.resetReadState();
    EXPECT_EQ(stream.getInt(8), 0u);
}

TEST(BitStreamHostileInput, RandomDatagramsReadSafely)
{
    uint32_t seed = 12345;
    // A fixed seed makes every run produce the same datagrams.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        const unsigned length = 1 + next() % 40;
        std::vector<char> data(length);
        for (char& byte : data) byte = static_cast<char>(next() >> 16);
        // Make about half of them well-formed so the reads reach the data.
        if (round % 2) data[0] = static_cast<char>(0x08 | (((length - 1) & 0x0F) << 4));
        VNet_BitStream stream;
        // Only accepted datagrams are read. A rejected one leaves nothing to read.
        if (stream.Deserialize(data.data(), static_cast<unsigned short>(length))) readEverything(stream);
    }
}

TEST(BitStreamGrowth, GrowsToTheSixteenBitLimitAndNoFurther)
{
    // A capacity of zero forces the stream to grow from nothing.
    VNet_BitStream stream(0);
    std::vector<char> block(30000, '\x5C');
    ASSERT_TRUE(stream.addBuffer(block.data(), 30000));
    ASSERT_TRUE(stream.addBuffer(block.data(), 30000));
    VNet_BitStream::BitPos last;
    stream.saveWriteState(last);
    // This int lies just past the 60000 buffered bytes, after their tags in the checking build.
    stream.addInt(0xA5, 8);
    stream.restoreReadState(last);
    EXPECT_EQ(stream.getInt(8), 0xA5u);
    // Past 65535 bytes the item is refused and the stream stays as it was.
    const VNet_BitStream before(stream);
    std::vector<char> more(6000, 1);
    // 60000 bytes plus the int plus 6000 more would pass 65535 bytes.
    EXPECT_FALSE(stream.addBuffer(more.data(), 6000));
    EXPECT_TRUE(stream.isEqual(before));
    stream.restoreReadState(last);
    EXPECT_EQ(stream.getInt(8), 0xA5u);
}

TEST(BitStreamCopies, CopyAssignAndDuplicateKeepBitsAndPositions)
{
    VNet_BitStream source = fullStream();
    // The read position now sits after the first item. The copies must carry it over, which is why
    // their next read is the signed -5.
    source.getInt(12);
    VNet_BitStream copy(source);
    EXPECT_TRUE(copy.isEqual(source));
    EXPECT_EQ(copy.getSignedInt(6), -5);
    // Starts with a small capacity that assignment must replace.
    VNet_BitStream assigned(3);
    assigned = source;
    EXPECT_TRUE(assigned.isEqual(source));
    // Duplicate returns a new stream that the caller deletes.
    VNet_BitStream* duplicate = source.Duplicate();
    ASSERT_NE(duplicate, nullptr);
    EXPECT_TRUE(duplicate->isEqual(source));
    EXPECT_EQ(duplicate->getSignedInt(6), -5);
    delete duplicate;
}

TEST(BitStreamCopies, BitStreamSlicesAndNestsAtAnyOffset)
{
    VNet_BitStream source = fullStream();
    const unsigned bits = source.getBitCount();
    for (unsigned start = 0; start < 8; ++start) {
        VNet_BitStream outer;
        // start one-bit ints shift the nested stream to every bit alignment.
        for (unsigned i = 0; i < start; ++i) outer.addInt(1, 1);
        outer.addBitStream(&source);
        outer.restoreReadState({0, 0});
        // Each prefix int costs 1 + getTagOverheadInt() bits. For start 3 that is 3 bits in the
        // release build and 60 in the checking build.
        outer.skipBits(start * (1 + VNet_BitStream::getTagOverheadInt()));
        // Returns a new stream of bits bits that the caller deletes. Reading it begins at its own
        // first item.
        VNet_BitStream* slice = outer.getBitStream(bits);
        ASSERT_NE(slice, nullptr);
        EXPECT_TRUE(slice->isEqual(source));
        EXPECT_EQ(slice->getInt(12), 77u);
        delete slice;
    }
}

// Collects every line the library logs, for the log tests.
std::vector<std::string> logLines;

void captureLog(const char* line)
{
    logLines.push_back(line);
}

class BitStreamLog : public testing::Test {
protected:
    // The Vornet member is built before SetUp runs, so any line it logs while starting is cleared
    // here.
    void SetUp() override { logLines.clear(); }
    Vornet library{captureLog};
};

TEST_F(BitStreamLog, DuplicateRefusesALentStream)
{
    VNet_BitStream stream;
    stream.addBool(true);
    // With this flag set, Duplicate returns null and logs one error line.
    stream.setFlag(VNET_BS_NODUPLICATE_FLAG, true);
    EXPECT_EQ(stream.Duplicate(), nullptr);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0], "! ERROR: VNet_BitStream::Duplicate(): this bitstream may not be duplicated");
}

TEST_F(BitStreamLog, SizeMismatchNamesExpectedAndGiven)
{
    VNet_BitStream stream;
    char data[] = {0x28, 0x01};
    // 0x28 announces two data bytes, so the expected total is 3 bytes against the 2 given.
    stream.Deserialize(data, 2);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0], "!ERROR: VNet_BitStream::deserialize(): size doesn't match (3 <> 2)");
}

TEST_F(BitStreamLog, AsymmetricalReadsAreReportedOnlyByTheCheckingBuild)
{
    VNet_BitStream stream;
    stream.addInt(5, 32);
    // An int read as a float. Only the checking build sees the type mismatch.
    stream.getFloat(8);
    if (checking) {
        ASSERT_GE(logLines.size(), 2u);
        EXPECT_EQ(logLines[0], "Asymmetrical read detected - wrong type: 2, expected: 3");
        EXPECT_NE(logLines[1].find("(type == eTypeFloat)"), std::string::npos);
    }
    logLines.clear();
    stream.resetReadState();
    // Reading 7 bits of the 32-bit int gives its low bits, 5. In the checking build the width
    // mismatch is also logged.
    EXPECT_EQ(stream.getInt(7), 5u);
    if (!checking) {
        EXPECT_TRUE(logLines.empty());
        return;
    }
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_EQ(logLines[0], "Asymmetrical read detected - wrong size: 32, expected: 7");
    EXPECT_NE(logLines[1].find("(bits == _bits)"), std::string::npos);
}

TEST_F(BitStreamLog, DeletingALockedStreamIsReportedByTheCheckingBuild)
{
    auto* stream = new VNet_BitStream;
    // With this flag set, deleting the stream logs one line in the checking build and nothing in
    // release.
    stream->setFlag(VNET_BS_LOCKED_FLAG, true);
    delete stream;
    EXPECT_EQ(logLines.size(), checking ? 1u : 0u);
}

// ---------------------------------------------------------------------------
// The largest stream: 65535 bytes, the width of its size. Item sizes in bits
// as the format gives them: release, then with the checking build's tags (a
// 3-bit type, and a 16-bit size for all but bools and strings; a float's
// sign is a tagged bool, a string's length a tagged 9-bit int).

constexpr unsigned kLargestBits = 65535u * 8;

// Splits an absolute bit count into bit and byte. 21 gives bit 5 of byte 2.
VNet_BitStream::BitPos bitPosition(unsigned bits)
{
    return {static_cast<uint16_t>(bits % 8), static_cast<uint16_t>(bits / 8)};
}

char bufferBytes[] = {1, 2, 3, 4, 5};

// An item together with its cost in each build. write returns whether the item was accepted.
struct LimitCase {
    const char* name;
    unsigned releaseBits;
    unsigned taggedBits;
    std::function<bool(VNet_BitStream&)> write;
    std::function<void(VNet_BitStream&)> readAndCheck;
};

// A 13-bit inner stream, so nesting it costs 13 bits in the release build.
VNet_BitStream nested()
{
    VNet_BitStream inner;
    inner.addInt(0x1ABC, 13);
    return inner;
}

const LimitCase limitCases[] = {
    {"addInt", 32, 3 + 16 + 32, [](VNet_BitStream& s) { return s.addInt(0xDEADBEEF, 32); },
     [](VNet_BitStream& s) { EXPECT_EQ(s.getInt(32), 0xDEADBEEFu); }},
    {"addSignedInt", 32, 3 + 16 + 32, [](VNet_BitStream& s) { return s.addSignedInt(-77, 31); },
     [](VNet_BitStream& s) { EXPECT_EQ(s.getSignedInt(31), -77); }},
    {"addBool", 1, 3 + 1, [](VNet_BitStream& s) { return s.addBool(true); },
     [](VNet_BitStream& s) { EXPECT_TRUE(s.getBool()); }},
    {"addFloat", 1 + 23 + 8, 3 + 16 + 3 + 1 + 23 + 8, [](VNet_BitStream& s) { return s.addFloat(-2.5f, 23); },
     [](VNet_BitStream& s) { EXPECT_EQ(s.getFloat(23), -2.5f); }},
    {"addString", 9 + 3 * 8, 3 + 3 + 16 + 9 + 3 * 8, [](VNet_BitStream& s) { return s.addString("abc"); },
     [](VNet_BitStream& s) { EXPECT_STREQ(s.getStringStatic(), "abc"); }},
    {"addStringW", 9 + 2 * 16, 3 + 3 + 16 + 9 + 2 * 16, [](VNet_BitStream& s) { return s.addStringW(L"ab"); },
     [](VNet_BitStream& s) { EXPECT_STREQ(s.getStringWStatic(), L"ab"); }},
    {"addBuffer", 5 * 8, 3 + 16 + 5 * 8, [](VNet_BitStream& s) { return s.addBuffer(bufferBytes, 5); },
     [](VNet_BitStream& s) {
         char out[5] = {};
         EXPECT_EQ(s.getBuffer(out, 5), 5);
         EXPECT_EQ(std::memcmp(out, bufferBytes, 5), 0);
     }},
    {"addBitStream", 13, 3 + 16 + 13,
     [](VNet_BitStream& s) {
         VNet_BitStream inner = nested();
         return s.addBitStream(&inner);
     },
     [](VNet_BitStream& s) { EXPECT_EQ(s.getInt(13), 0x1ABCu); }},
};

class StreamLimit : public testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override { logLines.clear(); }
    // Same log capture as BitStreamLog, for the parameterised limit tests.
    Vornet library{captureLog};
};

// One bit short of room, the item is refused whole: no tag or part of it
// stays, the call says false and the log says why. With exactly its room
// left, the same item goes in and ends the stream at its largest size.
TEST_P(StreamLimit, AnItemPastTheLargestSizeIsRefusedWholeAndOneThatFitsGoesIn)
{
    const LimitCase& c = GetParam();
    const unsigned bits = checking ? c.taggedBits : c.releaseBits;
    // 65535 bytes of capacity, so the stream can reach its largest size without growing.
    VNet_BitStream stream(65535);
    // Leaves one bit less than the item needs.
    stream.restoreWriteState(bitPosition(kLargestBits - bits + 1));
    const VNet_BitStream before(stream);
    EXPECT_FALSE(c.write(stream));
    // A refused item leaves the bit count where it was.
    EXPECT_EQ(stream.getBitCount(), kLargestBits - bits + 1);
    EXPECT_TRUE(stream.isEqual(before));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].rfind("! ERROR: VNet_BitStream::check_size(): stream full: ", 0), 0u) << logLines[0];

    // Leaves exactly the item's cost, so the write ends at kLargestBits.
    stream.restoreWriteState(bitPosition(kLargestBits - bits));
    ASSERT_TRUE(c.write(stream));
    EXPECT_EQ(stream.getBitCount(), kLargestBits);
    stream.restoreReadState(bitPosition(kLargestBits - bits));
    c.readAndCheck(stream);
    // Reading does not change the bit count.
    EXPECT_EQ(stream.getBitCount(), kLargestBits);
    // The accepted write adds no log line.
    EXPECT_EQ(logLines.size(), 1u);
}

// Names each instance after its case, such as addFloat.
INSTANTIATE_TEST_SUITE_P(EveryWritingCall, StreamLimit, testing::ValuesIn(limitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// An application that writes far more than a stream holds: the items that
// fit go in and read back, every later one is refused, and the process goes
// on with a stream that is whole up to its last accepted item.
TEST_F(BitStreamLog, ThirtyThousandIntsFillTheStreamAndTheRestAreRefused)
{
    VNet_BitStream stream;
    unsigned accepted = 0;
    bool refusedBefore = false;
    for (unsigned i = 0; i < 30000; ++i) {
        // 30000 32-bit ints are 960000 bits, far beyond the 524280 a stream holds.
        const bool added = stream.addInt(i * 2654435761u, 32);
        // Once an item has been refused, no later item may go in.
        EXPECT_FALSE(added && refusedBefore) << "item " << i << " went in after a refusal";
        refusedBefore = refusedBefore || !added;
        accepted += added;
    }
    const unsigned item = checking ? 3 + 16 + 32 : 32;
    // In the release build, 524280 / 32 = 16383 ints fit. In the checking build each int costs 51
    // bits, and 524280 / 51 = 10280 exactly.
    EXPECT_EQ(accepted, kLargestBits / item);
    EXPECT_EQ(stream.getBitCount(), accepted * item);
    for (unsigned i = 0; i < accepted; ++i) ASSERT_EQ(stream.getInt(32), i * 2654435761u) << "item " << i;
    // The read past the last accepted item returns zero.
    EXPECT_EQ(stream.getInt(32), 0u);
    EXPECT_FALSE(logLines.empty());
    EXPECT_NE(logLines[0].find("VNet_BitStream::check_size(): stream full"), std::string::npos);
}

}  // namespace
