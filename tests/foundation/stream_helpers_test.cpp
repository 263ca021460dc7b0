/*
 * Checks the stream helpers' binary encodings: the exact bytes written, values read back, older
 * layouts, and what malformed input does to the stream and the caller's variables. Small builders
 * assemble the expected bytes, and writers and readers are passed as lambdas over TStream, so one
 * loop can run a table of cases on memory streams. Reads must follow the order of the writes, and
 * a sentinel byte or a position check shows whether a reader consumed exactly its own bytes.
 * Project settings are compared by byte offset and width.
 */
#include "foundation/stream_helpers.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the writer on a new memory stream starting at position 0 and returns the bytes by value, so
// the result outlives the stream.
Bytes Written(const std::function<void(TStream&)>& write)
{
    TMemoryStream m;
    write(m);
    return m.Bytes();
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Joins the parts in the given order. A braced list such as {6, 0, 5} converts to Bytes, so raw
// numbers and Str() text can be mixed in one call.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Round trips alone would miss a change made to both writer and reader, so the bytes themselves
// are pinned here. Integers are little-endian: -2 is 0xFFFE and is stored as FE FF. A Str16 count
// includes the length byte, so "abc" gives count 4, length 3, then the text. The ten extended
// bytes are a 64-bit mantissa with an explicit top bit, then sign and exponent: -2.5 is -1.25 *
// 2^1, giving mantissa byte A0 and the final word 0xC000.
TEST(StreamHelpers, GoldenByteLayouts)
{
    struct Case {
        const char* name;
        std::function<void(TStream&)> write;
        Bytes expected;
    };
    const Case cases[] = {
        {"int16", [](TStream& s) { WriteInt16(s, -2); }, {0xFE, 0xFF}},
        {"int32", [](TStream& s) { WriteInt32(s, 0x01020304); }, {4, 3, 2, 1}},
        {"ShortStr", [](TStream& s) { WriteShortStr(s, "ab"); }, {2, 'a', 'b'}},
        {"trimmed Str16", [](TStream& s) { WriteTrimmedStr16(s, "  abc "); }, {4, 0, 3, 'a', 'b', 'c'}},
        {"empty Str16", [](TStream& s) { WriteTrimmedStr16(s, "   "); }, {1, 0, 0}},
        {"LongStr", [](TStream& s) { WriteLongStr(s, "xy"); }, {2, 0, 0, 0, 'x', 'y'}},
        {"char array", [](TStream& s) { WriteCharArray(s, {9}); }, {1, 0, 0, 0, 9}},
        {"extended 1.0", [](TStream& s) { WriteExtended(s, 1.0f); }, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {"extended -2.5", [](TStream& s) { WriteExtended(s, -2.5f); }, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {"extended 0", [](TStream& s) { WriteExtended(s, 0.0f); }, Bytes(10, 0)},
        {"font block",
         [](TStream& s) {
             // The tagged form stores bold with strikeout as 2 | 16, whereas the untagged form
             // read further down uses 3 for bold with italic. The style numbering therefore
             // depends on the form.
             WriteFontBlock(s, FontSpec{"Arial", 10, fsBold | fsStrikeOut, 0x00112233, 0});
         },
         Cat({Str("XfNt"), {6, 0, 5}, Str("Arial"), {10, 0, 0x33, 0x22, 0x11, 0x00, 2 | 16, 0, 0}})},
        {"picture block without name",
         [](TStream& s) {
             // The name is trimmed first, so a single space counts as no name. The block then ends
             // after the empty Str16, and the two picture bytes are not written.
             WritePictureBlock(s, TPictureFile{{1, 2}}, " ");
         },
         Cat({Str("ZRPPICTX"), {1, 0, 0}})},
        {"picture block",
         [](TStream& s) {
             WritePictureBlock(s, TPictureFile{{1, 2}}, "p.bmp");
         },
         Cat({Str("ZRPPICTX"), {6, 0, 5}, Str("p.bmp"), {2, 0, 0, 0, 1, 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.write), c.expected);
    }
}

// Everything goes through one stream, so a reader that takes a byte too many or too few also
// breaks the values after it.
TEST(StreamHelpers, EncodingsRoundTrip)
{
    TMemoryStream m;
    const std::string longText(300, 'x');
    WriteByte(m, 200);
    WriteInt16(m, -12345);
    WriteInt32(m, -7);
    WriteExtended(m, 3.14159f);
    // Extended has a wider exponent range than float, so even this value must come back bit for
    // bit; the comparison below is exact.
    WriteExtended(m, 1e-40f); // a denormal float
    WriteExtended(m, -INFINITY);
    WriteShortStr(m, "short");
    WriteTrimmedStr16(m, longText); // cut to 255
    WriteLongStr(m, longText);
    WriteCharArray(m, {1, 2, 3});
    WriteFontBlock(m, FontSpec{"Tahoma", 12, fsItalic | fsUnderline, 0x00ABCDEF, 2});
    WritePictureBlock(m, TPictureFile{{7, 8, 9}}, "  dir/pic.png ");

    // Writing leaves the position at the end, so the stream has to be rewound before the first
    // read.
    m.SetPosition(0);
    uint8_t b = 0;
    EXPECT_EQ(ReadByte(m, b), 200);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(ReadInt16(m), -12345);
    EXPECT_EQ(ReadInt32(m), -7);
    EXPECT_EQ(ReadExtended(m), 3.14159f);
    EXPECT_EQ(ReadExtended(m), 1e-40f);
    EXPECT_EQ(ReadExtended(m), -INFINITY);
    EXPECT_EQ(ReadShortStr(m), "short");
    // A Str16 keeps its text length in one byte, hence the cut from 300 to 255 characters. LongStr
    // has a 32-bit length and returns all 300.
    EXPECT_EQ(ReadStr16(m), std::string(255, 'x'));
    EXPECT_EQ(ReadLongStr(m), longText);
    Bytes arr;
    ReadCharArray(m, arr);
    EXPECT_EQ(arr, (Bytes{1, 2, 3}));
    FontSpec font;
    ReadFontBlock(m, font);
    EXPECT_EQ(font, (FontSpec{"Tahoma", 12, fsItalic | fsUnderline, 0x00ABCDEF, 2}));
    TPictureFile pic;
    std::string name;
    // An assertion, because the name and bytes checked next mean something only when the block was
    // recognised.
    ASSERT_TRUE(ReadPictureBlock(m, pic, name));
    EXPECT_EQ(name, "dir/pic.png");
    EXPECT_EQ(pic.Bytes, (Bytes{7, 8, 9}));
    // Zero bytes left proves that the readers together consumed exactly what the writers produced.
    EXPECT_EQ(m.Remaining(), 0);
}

// The first bytes are a Str16 count instead of the XfNt tag, so the reader has to take the older
// form: name "Sys", size 8, a four-byte colour of 1, style 3. The brush follows directly, and its
// colour comes out right only if the font reader stopped at the correct byte.
TEST(StreamHelpers, OlderFontBlockAndBrush)
{
    TMemoryStream m(Cat({{4, 0, 3}, Str("Sys"), {8, 0, 1, 0, 0, 0, 3}, {0x44, 0x33, 0x22, 0x11, 4}}));
    FontSpec font;
    // A value preset by the caller, to show that the older form leaves the member alone instead of
    // resetting it.
    font.Charset = 77;
    ReadFontBlock(m, font);
    EXPECT_EQ(font.Name, "Sys");
    EXPECT_EQ(font.Size, 8);
    EXPECT_EQ(font.Style, fsBold | fsItalic);
    EXPECT_EQ(font.Charset, 77); // the older form has none
    TBrush brush;
    ReadBrush(m, brush);
    EXPECT_EQ(brush.Color, 0x11223344u);
    EXPECT_EQ(brush.Style, bsFDiagonal);
}

TEST(StreamHelpers, MissingPictureTagLeavesEverythingAsItWas)
{
    TMemoryStream m(Str("NOTAPICTURE"));
    // Starting at 2 instead of 0 separates restoring the caller's position from merely rewinding
    // to the beginning.
    m.SetPosition(2);
    TPictureFile pic{{5}};
    std::string name = "old";
    EXPECT_FALSE(ReadPictureBlock(m, pic, name));
    EXPECT_EQ(m.Position(), 2);
    EXPECT_EQ(pic.Bytes, Bytes{5});
    EXPECT_EQ(name, "old");
}

// A zero count does not clear the destination, unlike ReadFloatList, which replaces the old
// values. Code that reuses an array across reads has to allow for leftovers.
TEST(StreamHelpers, CharArrayOfCountZeroKeepsThePreviousContent)
{
    TMemoryStream m(Bytes{0, 0, 0, 0});
    Bytes arr{4, 5};
    ReadCharArray(m, arr);
    EXPECT_EQ(arr, (Bytes{4, 5}));
}

// A count is checked against its limit or the bytes left, and EReadError is the one exception type
// expected. Str16 bytes 01 02 mean 513, above the limit of 256 (a length byte plus 255
// characters). Three records of two bytes need 6 bytes where 5 remain.
TEST(StreamHelpers, CorruptCountsFailCleanly)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(TStream&)> read;
    };
    const Case cases[] = {
        {"Str16 count above 256", {0x01, 0x02, 0xFF}, [](TStream& s) { ReadStr16(s); }},
        {"Str16 negative count", {0xFF, 0xFF}, [](TStream& s) { ReadStr16(s); }},
        {"ShortStr past the end", {10, 'a'}, [](TStream& s) { ReadShortStr(s); }},
        {"LongStr huge", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, [](TStream& s) { ReadLongStr(s); }},
        {"LongStr negative", {0xFF, 0xFF, 0xFF, 0xFF}, [](TStream& s) { ReadLongStr(s); }},
        {"char array huge",
         {0x00, 0x00, 0x00, 0x40},
         [](TStream& s) {
             Bytes b;
             ReadCharArray(s, b);
         }},
        {"picture size huge", Cat({Str("ZRPPICTX"), {2, 0, 1, 'a', 0xFF, 0xFF, 0xFF, 0x7F}}),
         [](TStream& s) {
             TPictureFile p;
             std::string n;
             ReadPictureBlock(s, p, n);
         }},
        {"int32 short", {1, 2}, [](TStream& s) { ReadInt32(s); }},
        {"count negative", {0xFF, 0xFF, 0xFF, 0xFF}, [](TStream& s) { ReadCount(s, 1, "count"); }},
        {"count one record too many", {3, 0, 0, 0, 1, 2, 3, 4, 5}, [](TStream& s) { ReadCount(s, 2, "count"); }},
        {"float list huge",
         {0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0},
         [](TStream& s) {
             // The count 0x3FFFFFFF times four bytes is 0xFFFFFFFC, which is -4 in signed 32-bit
             // arithmetic, so a size check done in 32 bits would let it pass.
             std::vector<float> v;
             ReadFloatList(s, v, "floats");
         }},
        {"PSET size huge", Cat({Str("PSET"), {2, 0, 0xFF, 0xFF, 0, 0}, Bytes(55, 0)}),
         [](TStream& s) {
             // The 55 bytes present would fill the record, but the declared size is 65535, so the
             // read must fail on the size and not accept the part it can use.
             TProjectSettings p;
             ReadProjectSettings(s, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream m(c.bytes);
        EXPECT_THROW(c.read(m), EReadError);
    }
}

// The boundary next to the failing case above: two records of two bytes need exactly the 4 bytes
// left. ReadCount consumes just the count, so the position stays at the first record.
TEST(StreamHelpers, CountThatFitsExactlyIsKeptAndFloatListReplacesValues)
{
    TMemoryStream counted(Bytes{2, 0, 0, 0, 1, 2, 3, 4});
    EXPECT_EQ(ReadCount(counted, 2, "count"), 2);
    EXPECT_EQ(counted.Position(), 4);

    TMemoryStream m(Written([](TStream& s) {
        WriteInt32(s, 2);
        WriteFloat(s, 0.25f);
        WriteFloat(s, -1.5f);
    }));
    // Longer than the incoming list, so both appending and overwriting without shrinking would
    // show.
    std::vector<float> values{9.0f, 9.0f, 9.0f};
    ReadFloatList(m, values, "floats");
    EXPECT_EQ(values, (std::vector<float>{0.25f, -1.5f}));
}

// The field width includes the length byte: 5 covers length 2, "ab" and the padding "xy". In the
// next field, width 3 leaves room for two characters, so a length byte of 9 is cut to 2. A field
// that runs past the end of the stream throws instead.
TEST(StreamHelpers, ShortStrFieldSkipsItsPaddingAndKeepsOnlyWhatTheFieldHolds)
{
    TMemoryStream m(Bytes{2, 'a', 'b', 'x', 'y', 9, 'c', 'd', 7});
    EXPECT_EQ(ReadShortStrField(m, 5), "ab");
    EXPECT_EQ(m.Position(), 5);
    EXPECT_EQ(ReadShortStrField(m, 3), "cd") << "a length byte beyond the field";
    TMemoryStream shortField(Bytes{3, 'a'});
    EXPECT_THROW(ReadShortStrField(shortField, 4), EReadError);
}

// Count 3 covers the length byte and two characters. The length byte claims 200, but the count
// decides how much is stored, so no later bytes are pulled in.
TEST(StreamHelpers, Str16LengthByteBeyondItsCountKeepsOnlyStoredCharacters)
{
    TMemoryStream m(Bytes{3, 0, 200, 'a', 'b'});
    EXPECT_EQ(ReadStr16(m), "ab");
}

// One expected setting: its byte offset in the record, its width in bytes (1, 2 or 4) and its
// value.
struct Field {
    int offset, width, value;
};

// Any width other than 1 or 2 is read as an Int32, so a mistyped width in a table is not reported.
int FieldValue(const TProjectSettings& p, const Field& f)
{
    return f.width == 1 ? p.Byte(f.offset) : f.width == 2 ? p.Int16(f.offset) : p.Int32(f.offset);
}

TEST(ProjectSettings, DefaultsAndChunkRoundTrip)
{
    TProjectSettings p;
    InitProjectSettings(p);
    const Field defaults[] = {{0, 1, 3},  {4, 2, 1},  {6, 2, 1},  {8, 1, 0},    {9, 1, 1},
                              {16, 1, 1}, {17, 1, 1}, {18, 1, 0}, {26, 4, 500}, {30, 1, 0},
                              {31, 1, 2}, {38, 2, 1}, {40, 1, 2}, {41, 1, 1},   {52, 2, 8}};
    for (const Field& f : defaults) {
        EXPECT_EQ(FieldValue(p, f), f.value) << "offset " << f.offset;
    }

    p.SetByte(0, 1);
    p.SetInt32(32, 123456);
    p.SetInt16(22, 99); // run-time field: cleared on load
    p.SetByte(44, 1);
    const Bytes chunk = Written([&](TStream& s) { WriteProjectSettings(s, p); });
    // The ten-byte header is the tag, a 16-bit version of 2 and a 32-bit payload size of 55.
    EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + 10), Cat({Str("PSET"), {2, 0, 55, 0, 0, 0}}));
    ASSERT_EQ(chunk.size(), 10u + 55u);

    TMemoryStream m(chunk);
    TProjectSettings back;
    ReadProjectSettings(m, back);
    TProjectSettings expected = p;
    expected.SetInt16(22, 0);
    EXPECT_EQ(back, expected);
}

// Byte 0 is stored as 1 but reads back as 3, and byte 44 is cleared; the version 2 round trip
// above keeps both.
TEST(ProjectSettings, VersionOneForcesAutomaticInputAndLongChunksAreSkipped)
{
    TProjectSettings p;
    InitProjectSettings(p);
    p.SetByte(0, 1);
    p.SetByte(44, 1);
    // The declared size of 57 exceeds the 55-byte record, so the reader must skip by the declared
    // size to reach 0x42.
    Bytes v1 = Cat({Str("PSET"), {1, 0, 57, 0, 0, 0}, Bytes(p.Bytes, p.Bytes + 55), {0xEE, 0xEE}, {0x42}});
    TMemoryStream m(v1);
    TProjectSettings back;
    ReadProjectSettings(m, back);
    EXPECT_EQ(back.Byte(0), 3);
    EXPECT_EQ(back.Byte(44), 0);
    EXPECT_EQ(ReadByte(m), 0x42); // the two extra bytes were skipped, not stored
}

// Without the PSET tag the reader falls back to a fixed sequence whose fields are not in offset
// order. Each trailing number names the offset a value belongs at.
TEST(ProjectSettings, LegacyLayoutReadsIntoTheRightOffsets)
{
    TMemoryStream m;
    // Sixteen three-byte entries, 48 bytes in all, come before the first setting; the reader
    // passes over them.
    for (int i = 0; i < 16; ++i) {
        WriteByte(m, 0xAA);
        WriteInt16(m, 0x5555);
    }
    WriteByte(m, 9);     // 0: above 3 becomes 3
    WriteByte(m, 1);     // 1
    WriteByte(m, 1);     // 2
    WriteByte(m, 1);     // 3
    WriteInt16(m, 250);  // 4
    WriteInt16(m, 3);    // 6
    WriteByte(m, 0);     // 9
    WriteByte(m, 0);     // 17
    WriteByte(m, 1);     // 18
    WriteInt16(m, 17);   // 20
    WriteInt16(m, 5);    // 22 (cleared)
    WriteInt16(m, 6);    // 24 (cleared)
    WriteInt32(m, 777);  // 26
    WriteByte(m, 4);     // 19
    WriteByte(m, 0xCC);  // skipped
    WriteByte(m, 1);     // 30
    WriteByte(m, 3);     // 31
    WriteInt32(m, -100); // 32
    WriteInt16(m, 24);   // 36
    WriteByte(m, 1);     // 40
    WriteInt16(m, 2);    // 38
    WriteByte(m, 5);     // 41
    WriteByte(m, 0xFE);  // 42
    WriteByte(m, 0x03);  // 43
    WriteByte(m, 1);     // 54 (cleared)
    WriteByte(m, 1);     // 44 (cleared)
    WriteByte(m, 1);     // 45 (cleared)
    WriteByte(m, 1);     // 46 (cleared)
    WriteInt16(m, 0);    // 52: 0 becomes 8
    WriteByte(m, 0);     // 13
    // The value for 48 comes before the flag at 47 that decides whether it is kept, so the
    // clearing can happen only after both are read.
    WriteInt32(m, 4242); // 48: cleared, as 47 is 0
    WriteByte(m, 0);     // 47
    for (int i = 0; i < 38; ++i)
        WriteByte(m, 0xBB);
    // A list count, then a count and items per list: the first holds the single item 111, the
    // second is empty. The reader must walk these to find the end of the record.
    WriteInt16(m, 2); // two lists
    WriteInt16(m, 1);
    WriteInt16(m, 111);
    WriteInt16(m, 0);
    WriteByte(m, 0x42); // what follows the record
    m.SetPosition(0);

    TProjectSettings p;
    ReadProjectSettings(m, p);
    const Field expected[] = {
        {0, 1, 3},     {1, 1, 1},  {2, 1, 1},     {3, 1, 1},   {4, 2, 250}, {6, 2, 3},    {9, 1, 0},
        {17, 1, 0},    {18, 1, 1}, {20, 2, 17},   {22, 2, 0},  {24, 2, 0},  {26, 4, 777}, {19, 1, 4},
        {30, 1, 1},    {31, 1, 3}, {32, 4, -100}, {36, 2, 24}, {40, 1, 1},  {38, 2, 2},   {41, 1, 5},
        {42, 1, 0xFE}, {43, 1, 3}, {54, 1, 0},    {44, 1, 0},  {45, 1, 0},  {46, 1, 0},   {52, 2, 8},
        {13, 1, 0},    {48, 4, 0}, {47, 1, 0},    {10, 1, 1},  {8, 1, 0}, // not in the layout: defaults stay
    };
    for (const Field& f : expected) {
        EXPECT_EQ(FieldValue(p, f), f.value) << "offset " << f.offset;
    }
    EXPECT_EQ(ReadByte(m), 0x42);
}

// An unknown resource name gives a null pointer, not an exception, so callers have to test the
// result.
TEST(StreamHelpers, LoadRCDataStream)
{
    auto noise = LoadRCDataStream("XWAVE_NOISE");
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->Position(), 0);
    EXPECT_EQ(noise->Size(), 80000);
    EXPECT_EQ(LoadRCDataStream("NO_SUCH_RESOURCE"), nullptr);
}

} // namespace
