/*
 * Checks value maps from their stream format up to the dialogs that load and save them. Save and
 * Load pass a map through a memory stream, while ByteWriter spells out expected or damaged bytes
 * by hand, so the format is pinned apart from the writer. Lookups, shapes, smoothing and
 * assignment are tested on maps held in memory. The last test uses real files: InitValueMapUnit
 * sets the clipboard path, the scripted user interface answers the dialogs, and
 * FinalizeValueMapUnit clears the folder again.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/value_maps.h"
#include "foundation/system_utils.h"
#include "platform/ini_file.h"
#include "scripted_user_interface.h"
#include "support/byte_writer.h"
#include "support/scoped_windows_folder.h"
#include "test_files.h"

namespace {

using dsp_test::ByteWriter;

std::vector<uint8_t> Save(const TValueMap& m)
{
    TMemoryStream s;
    m.WriteToStream(s);
    return s.Bytes();
}

int64_t Load(TValueMap& m, const std::vector<uint8_t>& bytes)
{
    TMemoryStream s(bytes);
    return m.ReadFromStream(s);
}

// Writes a block up to its caption; each test appends the value count and the values itself. The
// interpolated byte exists from version 2 on, so a version 1 header is one byte shorter. The four
// bounds differ, so swapped fields would show.
ByteWriter Header(uint16_t version, bool isSigned, int32_t range)
{
    ByteWriter w;
    w.Tag("MaPD").U16(version).U8(isSigned ? 1 : 0);
    if (version >= 2) w.U8(1);
    w.I32(range).U8(0xFD).U8(10).U8(90).U8(20).U8(110).Short("cap");
    return w;
}

// The stored count is the index of the last value that differs from the default, plus one: a
// change at 40 writes 41 values, forty zeros and then 0.25, and an untouched map writes none.
// Saving the reloaded map must give the same bytes again.
TEST(ValueMaps, BlocksStoreValuesUpToTheLastChangedOne)
{
    const struct {
        const char* name;
        int32_t changed; // -1: none
        int32_t n;
    } cases[] = {{"default", -1, 0}, {"first only", 0, 1}, {"last only", 127, 128}, {"middle", 40, 41}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUnsignedValueMap m;
        m.Range = 3;
        m.Caption = "cap";
        if (c.changed >= 0) m.Values[size_t(c.changed)] = 0.25f;
        const std::vector<uint8_t> bytes = Save(m);
        ByteWriter w;
        w.Tag("MaPD").U16(2).U8(0).U8(0).I32(3).U8(0).U8(0).U8(127).U8(0).U8(127).Short("cap").I32(c.n);
        for (int32_t i = 0; i < c.n; ++i)
            w.F32(i == c.changed ? 0.25f : 0.0f);
        EXPECT_EQ(bytes, w.bytes);

        TUnsignedValueMap back;
        EXPECT_EQ(Load(back, bytes), int64_t(bytes.size()));
        EXPECT_EQ(back.Values, m.Values);
        EXPECT_EQ(Save(back), bytes);
    }
}

TEST(ValueMaps, ReaderHandlesVersionsAdjustableFlagsAndLongCounts)
{
    // Version 1 without the interpolated byte; N beyond Count is consumed.
    ByteWriter v1 = Header(1, true, 4);
    // Values 128 and 129 have no slot in the map. If the reader stopped at 128, the returned size
    // would fall eight bytes short of the "next" tag.
    v1.I32(130);
    for (int32_t i = 0; i < 130; ++i)
        v1.F32(float(i) / 200);
    v1.Tag("next");
    TUnsignedValueMap m;
    m.Interpolated = true;
    TMemoryStream s(v1.bytes);
    EXPECT_EQ(m.ReadFromStream(s), int64_t(v1.bytes.size()) - 4);
    EXPECT_FALSE(m.Interpolated);
    EXPECT_TRUE(m.Signed);
    EXPECT_EQ(m.Range, 4);
    EXPECT_EQ(m.MarkStep, -3); // sign-extended
    EXPECT_EQ(m.KeyMin, 10);
    EXPECT_EQ(m.KeyMax, 90);
    EXPECT_EQ(m.VelocityMin, 20);
    EXPECT_EQ(m.VelocityMax, 110);
    EXPECT_EQ(m.Caption, "cap");
    EXPECT_FLOAT_EQ(m.Values[127], 127.0f / 200);

    ByteWriter v2 = Header(2, true, 9);
    v2.I32(1).F32(0.75f);
    TSignedValueMap fixed;
    // The block says signed with range 9, but both settings are marked as not adjustable, so the
    // map keeps false and 1. The interpolated flag still follows the block. Only one value is
    // stored, so index 1 has the signed map's default of 0.5.
    fixed.Signed = false;
    fixed.SignedAdjustable = false;
    fixed.RangeAdjustable = false;
    EXPECT_EQ(Load(fixed, v2.bytes), int64_t(v2.bytes.size()));
    EXPECT_FALSE(fixed.Signed);
    EXPECT_EQ(fixed.Range, 1);
    EXPECT_TRUE(fixed.Interpolated);
    EXPECT_EQ(fixed.Values[0], 0.75f);
    EXPECT_EQ(fixed.Values[1], 0.5f);
}

TEST(ValueMaps, DamagedBlocksFailCleanlyAndLeaveTheMapReset)
{
    TUnsignedValueMap source;
    source.Values[100] = 0.5f;
    source.Caption = "x";
    const std::vector<uint8_t> good = Save(source);
    ByteWriter huge = Header(2, false, 1);
    huge.I32(0x7fffffff);
    ByteWriter negative = Header(2, false, 1);
    negative.I32(-5);
    std::vector<std::vector<uint8_t>> damaged = {huge.bytes, negative.bytes};
    // Every prefix is longer than the four-byte tag, so it is recognised as a map and then ends
    // too early. Stopping below good.size() keeps the complete block out of the list.
    for (size_t n = 5; n < good.size(); n += 3)
        damaged.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(n));
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        TUnsignedValueMap m;
        // Changing a value before the read shows that a failed load resets the map instead of
        // leaving the old contents. The stream goes back to where the block began.
        m.Values[3] = 0.9f;
        TMemoryStream s(bytes);
        EXPECT_THROW(m.ReadFromStream(s), EReadError);
        EXPECT_EQ(s.Position(), 0);
        EXPECT_TRUE(m.IsDefault());
    }
    // Mutated bytes either load or fail cleanly.
    dsp_test::LoadMutatedCopies(good, 4, 5, [](const std::vector<uint8_t>& bytes) {
        THarmonicsValueMap h;
        Load(h, bytes);
    });
    TUnsignedValueMap m;
    m.Values[3] = 0.9f;
    // A foreign tag is no error: the read returns 0 and the stream doesn't move, yet the map is
    // still reset.
    TMemoryStream foreign(ByteWriter().Tag("MpeD").bytes);
    EXPECT_EQ(m.ReadFromStream(foreign), 0);
    EXPECT_EQ(foreign.Position(), 0);
    EXPECT_TRUE(m.IsDefault());
}

TEST(ValueMaps, HarmonicsExtensionAndDefaultTest)
{
    THarmonicsValueMap h;
    EXPECT_EQ(h.Values[0], 1.0f);
    EXPECT_TRUE(h.IsDefault()); // the fundamental a reset stores counts as default
    h.Values[0] = 0.75f;
    EXPECT_FALSE(h.IsDefault());
    h.HarmonicMode = 6;
    h.HarmonicFunction = 2;
    h.HarmonicScaleHigh = 1;
    const std::vector<uint8_t> bytes = Save(h);
    const std::vector<uint8_t> tail(bytes.end() - 5, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{'H', 'm', 6, 2, 1}));
    THarmonicsValueMap back;
    EXPECT_EQ(Load(back, bytes), int64_t(bytes.size()));
    EXPECT_EQ(back.Values[0], 0.75f);
    EXPECT_EQ(back.HarmonicMode, 6);
    EXPECT_EQ(back.HarmonicFunction, 2);
    EXPECT_EQ(back.HarmonicScaleHigh, 1);

    // A block without the extension leaves the settings reset and the stream after the block.
    TSignedValueMap plain;
    std::vector<uint8_t> block = Save(plain);
    // These two bytes stand where an extension would begin and must stay unread. Mode 6 is still
    // in back from the load above, so the 0 below proves a reset.
    block.push_back('X');
    block.push_back('y');
    TMemoryStream s(block);
    EXPECT_EQ(back.ReadFromStream(s), int64_t(block.size()) - 2);
    EXPECT_EQ(back.HarmonicMode, 0);
    EXPECT_EQ(s.Position(), int64_t(block.size()) - 2);
}

TEST(ValueMaps, DefaultTestsByClass)
{
    TUnsignedValueMap u;
    TSignedValueMap s;
    EXPECT_TRUE(u.IsDefault());
    EXPECT_TRUE(s.IsDefault());
    u.Signed = true;
    s.Signed = false;
    EXPECT_FALSE(u.IsDefault());
    EXPECT_FALSE(s.IsDefault());
    s.RestoreDefaults();
    EXPECT_TRUE(s.IsDefault());
    u.RestoreDefaults();
    u.MarkStep = 2;
    EXPECT_FALSE(u.IsDefault());
}

TEST(ValueMaps, Lookups)
{
    TUnsignedValueMap u;
    for (int32_t i = 0; i < 128; ++i)
        u.Values[size_t(i)] = float(i) / 128;
    u.Range = 2;
    // Position 0.5 falls on 63.5, which rounds to index 64 and gives 64/128 times range 2, or 1.0.
    // Positions outside 0 to 1 are clamped, so 2.0 reads index 127 just as 1.0 does.
    const struct {
        float position, expected;
    } cases[] = {{1.0f, 127.0f / 64}, {0.5f, 64.0f / 64}, {0.0f, 0.0f}, {2.0f, 127.0f / 64}, {-1.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(u.ValueAtPosition(c.position), c.expected) << c.position;
    EXPECT_EQ(u.ValueAtPosition(std::nanf("")), 0.0f);
    // Interpolation takes the point halfway between indexes 63 and 64 instead of rounding, so the
    // same position now gives 63.5/64.
    u.Interpolated = true;
    EXPECT_FLOAT_EQ(u.ValueAtPosition(0.5f), 63.5f / 64);
    EXPECT_FLOAT_EQ(u.ValueAtPosition(1.0f), 127.0f / 64);

    TSignedValueMap s;
    // Signed maps store 0.5 as their zero, so the untouched index 11 reads as 0 while a stored 1.0
    // reads as 1.
    s.Values[10] = 1.0f;
    EXPECT_EQ(s.ValueAt(10), 1.0f);
    EXPECT_EQ(s.ValueAt(11), 0.0f);

    // A shorter map never reads past its end.
    TUnsignedValueMap small;
    small.SetCount(16);
    small.Values[15] = 1.0f;
    EXPECT_EQ(small.ValueAtPosition(1.0f), 1.0f);
    // At position 1.0 the upper neighbour for blending would be index 16, one past the last value.
    small.Interpolated = true;
    EXPECT_EQ(small.ValueAtPosition(1.0f), 1.0f);
}

TEST(ValueMaps, MarksKeyRangeAndCaption)
{
    // Step 1 is the special case: it marks the odd indexes, while 2 and 3 mark their multiples and
    // 0 marks everything.
    const struct {
        int32_t step;
        std::vector<int32_t> marked; // among 0..6
    } cases[] = {{0, {0, 1, 2, 3, 4, 5, 6}}, {1, {1, 3, 5}}, {2, {0, 2, 4, 6}}, {3, {0, 3, 6}}};
    for (const auto& c : cases) {
        TUnsignedValueMap m;
        m.MarkStep = c.step;
        std::vector<int32_t> marked;
        for (int32_t i = 0; i < 7; ++i)
            if (m.IsMarkedIndex(i)) marked.push_back(i);
        EXPECT_EQ(marked, c.marked) << c.step;
    }
    TUnsignedValueMap m;
    // Blanks are trimmed before the cut to 24 characters. Cutting first would leave only "thirty
    // characters lon".
    m.SetCaption("   thirty characters long text!!  ");
    EXPECT_EQ(m.Caption, "thirty characters long t");
    m.SetKeyMin(20);
    m.SetVelocityMax(100);
    EXPECT_TRUE(m.InKeyVelRange(20, 100));
    EXPECT_FALSE(m.InKeyVelRange(19, 50));
    EXPECT_FALSE(m.InKeyVelRange(60, 101));
}

TEST(ValueMaps, ComposedShapes)
{
    // The shapes run over 128 steps, so index 127 lies one step short of the end: the rising line
    // of kind 4 stops at 127/128 = 0.9921875, and kind 6, its square, at 0.984436. Index 64 is
    // exactly the middle.
    const struct {
        int32_t kind;
        float at0, at64, at127;
    } cases[] = {
        {0, 0.5f, 0.5f, 0.475466f},  {1, 0.5f, 1.0f, 0.512270f},   {3, 0.5f, 0.5f, 0.450991f},
        {4, 0.0f, 0.5f, 0.9921875f}, {5, 1.0f, 0.5f, 0.0078125f},  {6, 0.0f, 0.25f, 0.984436f},
        {9, 1.0f, 0.0625f, 3.8e-9f}, {10, 0.0f, 0.75f, 0.999939f}, {13, 1.0f, 1.0f, 0.023315f},
        {17, 0.0f, 0.0f, 1.0f},      {18, 1.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TUnsignedValueMap m;
        m.Compose(c.kind);
        EXPECT_NEAR(m.Values[0], c.at0, 1e-5f);
        EXPECT_NEAR(m.Values[64], c.at64, 1e-5f);
        EXPECT_NEAR(m.Values[127], c.at127, 1e-5f);
    }
    for (int32_t kind : {14, 15, 16}) {
        TUnsignedValueMap m;
        m.Compose(kind);
        for (float v : m.Values) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    }
    TUnsignedValueMap m;
    m.Values[5] = 3.0f;
    m.Values[6] = std::nanf("");
    m.Compose(99); // unknown kind: only the clamp
    EXPECT_EQ(m.Values[5], 1.0f);
    EXPECT_EQ(m.Values[6], 0.0f);
}

TEST(ValueMaps, SmoothingBlendsWithTheNextValueAndWrapsRound)
{
    TUnsignedValueMap m;
    m.Values[0] = 1.0f;
    m.Values[10] = 1.0f;
    // Each value becomes 0.9 of itself plus 0.1 of its right neighbour, going from left to right.
    // Index 9 gets its 0.1 while index 10 still holds 1.0, and index 127 gets a tenth of the 0.9
    // now at index 0.
    m.SmoothOrRoughen(0, 1);
    EXPECT_FLOAT_EQ(m.Values[0], 0.9f);
    EXPECT_FLOAT_EQ(m.Values[9], 0.1f);
    EXPECT_FLOAT_EQ(m.Values[10], 0.9f);
    EXPECT_FLOAT_EQ(m.Values[127], 0.09f); // blended with the already smoothed first value

    TUnsignedValueMap r;
    r.Compose(4);
    const std::vector<float> before = r.Values;
    r.SmoothOrRoughen(1, 3);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_LE(std::fabs(r.Values[i] - before[i]), 0.15f + 1e-6f);
        EXPECT_GE(r.Values[i], 0.0f);
    }
}

TEST(ValueMaps, AssignCopiesSettingsAndValues)
{
    THarmonicsValueMap source;
    // With ten values in the source, index 9 is the last one copied, and index 10 of the target
    // keeps its default of 0.5.
    source.SetCount(10);
    source.Range = 7;
    source.HarmonicMode = 3;
    source.KeyMax = 64;
    source.Values[9] = 0.1f;
    TSignedValueMap target;
    target.Assign(&source);
    EXPECT_EQ(target.Range, 7);
    EXPECT_EQ(target.HarmonicMode, 3);
    EXPECT_EQ(target.KeyMax, 64);
    EXPECT_EQ(target.Values[9], 0.1f);
    EXPECT_EQ(target.Values[10], 0.5f);
    target.Assign(nullptr);
    EXPECT_EQ(target.Range, 7);
}

TEST(ValueMaps, FilesClipboardAndDialogs)
{
    tlv_test::TempDir dir;
    // The Windows folder has to be redirected before InitValueMapUnit, which builds the clipboard
    // path below it.
    dsp_test::ScopedWindowsFolder windows(dir.Path());
    dsp::InitValueMapUnit();
    EXPECT_EQ(dsp::ValueMapClipboardFile, dir.Path() + "/temp/DSPValueMapClipboard.map");
    EXPECT_FALSE(ValueMapClipboardHasData());

    TSignedValueMap m;
    m.Compose(4);
    TSignedValueMap target;
    target.PasteFromClipboard();
    EXPECT_TRUE(target.IsDefault());
    ASSERT_TRUE(m.CopyToClipboard());
    EXPECT_TRUE(ValueMapClipboardHasData());
    target.PasteFromClipboard();
    EXPECT_EQ(target.Values, m.Values);

    std::filesystem::create_directories(dir.Path() + "/maps");
    dsp::SetValueMapFolder(dir.Path() + "/maps");
    const std::string file = dir.File("mine.map");
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectSaveFile(true, file).ExpectOpenFile(true, file).ExpectOpenFile(false);
        m.Values[3] = 0.125f;
        EXPECT_TRUE(m.SaveWithDialog());
        TSignedValueMap back;
        EXPECT_TRUE(back.OpenWithDialog());
        EXPECT_EQ(back.Values, m.Values);
        EXPECT_FALSE(back.OpenWithDialog());
        ASSERT_GE(ui.Prompts().size(), 2u);
        EXPECT_EQ(ui.Prompts()[0].text, "Save Map");
        EXPECT_EQ(ui.Prompts()[1].text, "Open Map");
    }
    // The ini file sits in the map folder, but the directory it remembers is that of the chosen
    // file, one level up.
    EXPECT_EQ(plat::IniFile(dir.Path() + "/maps/maps.ini").ReadString("MAPS", "CURRENTDIR", ""), dir.Path() + "/");
    {
        // A damaged file and a failed write are told to the user and change nothing.
        const std::string damaged = dir.File("damaged.map");
        tlv_test::WriteFileBytes(damaged, {'M', 'a', 'P', 'D', 2, 0, 1});
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, damaged)
            .ExpectMessage("Could not read", mrOk, mtError)
            .ExpectSaveFile(true, dir.File("no/such/folder.map"))
            .ExpectMessage("Could not save", mrOk, mtError);
        TSignedValueMap back;
        EXPECT_FALSE(back.OpenWithDialog());
        EXPECT_TRUE(back.IsDefault());
        EXPECT_FALSE(m.SaveWithDialog());
    }
    const std::vector<float> kept = target.Values;
    target.LoadFromFile(dir.File("missing.map"));
    EXPECT_EQ(target.Values, kept);
    dsp::FinalizeValueMapUnit();
    EXPECT_TRUE(dsp::ValueMapFolder.empty());
}

} // namespace
