/*
 * Checks an editable envelope and its wave-data relative: the binary block they are stored in, the
 * editing rules for points and flags, and the clipboard, preset menu and dialogs built on them.
 * Several tests fill an object with MakeFull, pass it through Save and Load and compare bytes, so
 * Save doubles as an equality test for the stored state. Expected blocks are written by hand with
 * ByteWriter, and VersionOneBlock supplies the older layout. The clipboard and dialog tests also
 * touch state kept outside the objects, so they set up folders first and call
 * FinalizeMPEnvelopeUnit at the end.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/mp_envelope_data.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "platform/ini_file.h"
#include "platform/user_interface.h"
#include "support/byte_writer.h"
#include "support/scoped_windows_folder.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

using dsp_test::ByteWriter;

std::vector<uint8_t> Save(const TMPEnvelopeData& e)
{
    TMemoryStream m;
    e.SaveToStream(m);
    return m.Bytes();
}

// Returns the number of bytes the block took, which the tests compare with the block's size to
// show that nothing was left unread.
int64_t Load(TMPEnvelopeData& e, const std::vector<uint8_t>& bytes)
{
    TMemoryStream m(bytes);
    return e.LoadFromStream(m);
}

// Every stored field away from its default, with all three flags and a long caption.
void MakeFull(TMPEnvelopeData& e)
{
    e.SetLFOSpeed(0.3f);
    e.SetLFOPhase(0.1f);
    e.SetLFOSkew(0.2f);
    e.SetLFOCurve(0.7f);
    e.SetLFOPulseWidth(0.9f);
    e.SetAllowRelease(false);
    e.SetSlidePoints(false);
    e.SetCurveOverride(true);
    e.SetSyncToTempo(true);
    e.SetSigned(true);
    e.SetMaintainState(true);
    e.SetRange(5);
    e.SetViewOffset(-12);
    e.SetSnap(30);
    e.SetZoom(777);
    e.SetMode(4);
    e.SetLoopDirection(2);
    e.SetCurveMode(3);
    e.SetReleaseMode(1);
    e.SetSmoothing(4);
    e.SetContinueMode(513);
    e.SetContinueMods(2);
    e.SetKeyMin(10);
    e.SetKeyMax(100);
    e.SetVelocityMin(5);
    e.SetVelocityMax(99);
    // Assigned to the field, not passed through SetCaption, so no rule of the setter can touch the
    // text.
    e.Caption = "A caption longer than twenty-four";
    e.SetFixedOffset("0.25");
    e.SetFixedSpeed("2.5");
    e.SetFixedAmp("-1.5");
    // Starts again from the default points at 0 and 1000; the two added below land between them as
    // indices 1 and 2.
    e.ResetPoints();
    // Snapping is off while the points go in, so their times are stored as given. The 30 set again
    // afterwards is the value the layout test expects in the block.
    e.SetSnap(0);
    e.AddPoint(0.5f, 300)->CurveType = 2;
    e.AddPoint(0.25f, 600)->CurveAmount = 0.9f;
    e.SetSnap(30);
    // Decay before loop start before sustain satisfies the flag rules: a sustain point must lie
    // after the decay point, and the last point cannot be a loop start.
    e.ToggleDecayPoint(1);
    e.ToggleLoopStart(2);
    e.ToggleSustainPoint(3);
}

TEST(MPEnvelopeData, DefaultEnvelopesWriteTheTenByteShortFormAndReadItBack)
{
    // Tag, version and end mark: 4 + 2 + 4 = 10 bytes, with no field values at all.
    const std::vector<uint8_t> shortForm = ByteWriter().Tag("MpeD").U16(7).Tag("aLlX").bytes;
    TMPEnvelopeData env;
    TMPOscWaveData wave;
    EXPECT_EQ(Save(env), shortForm);
    EXPECT_EQ(Save(wave), shortForm);

    // Both objects are moved off their defaults first, so the short form has to reset every field
    // rather than leave it alone.
    MakeFull(env);
    MakeFull(wave);
    EXPECT_EQ(Load(env, shortForm), 10);
    EXPECT_EQ(Load(wave, shortForm), 10);
    EXPECT_TRUE(env.IsDefault());
    EXPECT_TRUE(wave.IsDefault());
    // The same ten bytes give different results, because the defaults come from the object's own
    // class: the last point is at 1000 in one and 256 in the other.
    EXPECT_EQ(env.GetPoint(1)->Time, 1000);
    EXPECT_EQ(wave.GetPoint(1)->Time, 256);
    EXPECT_TRUE(wave.Signed);
    EXPECT_EQ(wave.Zoom, 20);
}

TEST(MPEnvelopeData, FullBlockFollowsTheLayoutAndRoundTripsByteForByte)
{
    TMPEnvelopeData e;
    MakeFull(e);
    const std::vector<uint8_t> saved = Save(e);

    ByteWriter w;
    w.Tag("MpeD").U16(7).F32(0.3f).F32(0.1f).F32(0.2f).F32(0.7f).F32(0.9f);
    // The two zeros are AllowRelease and SlidePoints, which MakeFull turns off; the four ones are
    // the flags it turns on. Range, view offset, snap and zoom follow as 32-bit values.
    w.U8(0).U8(0).U8(1).U8(1).U8(1).U8(1).I32(5).I32(-12).I32(30).I32(777);
    // ContinueMode takes two bytes. 513 is 0x0201, so a field cut to one byte, or written in the
    // wrong byte order, would show here.
    w.U8(4).U8(2).U8(3).U8(1).U8(4).U16(513).U8(2).U8(10).U8(100).U8(5).U8(99);
    // The three fixed values are stored as their texts only. The closing 4 is the point count, and
    // it must match the records that follow.
    w.Short("A caption longer than twenty-four").Short("0.25").Short("2.5").Short("-1.5").I32(4);
    // One row per point, in the stored order of its fields; a record takes 4 + 4 + 1 + 1 + 1 + 4 +
    // 1 = 16 bytes.
    const struct {
        float level, amount;
        uint8_t loop, decay, sustain;
        int32_t time;
        uint8_t type;
    } points[] = {{1, 0.5f, 0, 0, 0, 0, 0},
                  {0.5f, 0.5f, 0, 1, 0, 300, 2},
                  {0.25f, 0.9f, 1, 0, 0, 600, 0},
                  {1, 0.5f, 0, 0, 1, 1000, 0}};
    for (const auto& p : points)
        w.F32(p.level).F32(p.amount).U8(p.loop).U8(p.decay).U8(p.sustain).I32(p.time).U8(p.type);
    EXPECT_EQ(saved, w.bytes);

    TMPEnvelopeData back;
    EXPECT_EQ(Load(back, saved), int64_t(saved.size()));
    // Saving the loaded copy again compares every stored field at once, including those that have
    // no check of their own.
    EXPECT_EQ(Save(back), saved);
    EXPECT_EQ(back.Caption, "A caption longer than twenty-four"); // a loaded caption is not cut
    // Neither this number nor the smoothing coefficient is in the block: loading has to derive
    // them, from the text "-1.5" and from Smoothing 4.
    EXPECT_FLOAT_EQ(back.FixedAmp, -1.5f);
    EXPECT_EQ(back.SmoothingCoefficient, 0.125f);
}

// A version-1 block: no maintain, smoothing, continue fields or amp text.
std::vector<uint8_t> VersionOneBlock(int32_t points)
{
    // With no points the count is the last four bytes of the block, which the damaged-block test
    // relies on. Point times are 0, 100, 200 and so on.
    ByteWriter w;
    w.Tag("MpeD").U16(1).F32(0.125f).F32(0).F32(0.5f).F32(0.5f).F32(0.5f);
    w.U8(1).U8(1).U8(0).U8(0).U8(0).I32(3).I32(0).I32(0).I32(250);
    w.U8(0).U8(0).U8(0).U8(3).U8(20).U8(90).U8(0).U8(127).Short("old").Short("").Short("2").I32(points);
    for (int32_t i = 0; i < points; ++i)
        w.F32(0.5f).F32(0.5f).U8(0).U8(0).U8(0).I32(i * 100).U8(1);
    return w.bytes;
}

TEST(MPEnvelopeData, VersionOneBlockLoadsWithTheLaterFieldsAtTheirDefaults)
{
    TMPEnvelopeData e;
    // The fields this version lacks now hold other values, so the checks below fail if loading
    // merely skips them.
    MakeFull(e);
    const std::vector<uint8_t> block = VersionOneBlock(3);
    EXPECT_EQ(Load(e, block), int64_t(block.size()));
    EXPECT_EQ(e.Smoothing, 0);
    EXPECT_FALSE(e.MaintainState);
    EXPECT_EQ(e.FixedAmpText, "1");
    EXPECT_EQ(e.ContinueMode, 0);
    EXPECT_EQ(e.ContinueModifiers, 0);
    EXPECT_EQ(e.FixedOffsetText, "0"); // zero-length text keeps the default
    EXPECT_EQ(e.FixedSpeedText, "2");
    EXPECT_EQ(e.ReleaseMode, 3);
    EXPECT_EQ(e.KeyMin, 20);
    EXPECT_EQ(e.KeyMax, 90);
    EXPECT_EQ(e.Caption, "old");
    ASSERT_EQ(e.Count(), 3);
    EXPECT_EQ(e.GetPoint(2)->Time, 200);
}

// A stored count of zero must not leave an empty list: the loader puts back the points at 0 and
// 1000, in place of the four that MakeFull made.
TEST(MPEnvelopeData, NoPointsInABlockGiveTheTwoDefaultPoints)
{
    TMPEnvelopeData e;
    MakeFull(e);
    Load(e, VersionOneBlock(0));
    ASSERT_EQ(e.Count(), 2);
    EXPECT_EQ(e.GetPoint(0)->Time, 0);
    EXPECT_EQ(e.GetPoint(1)->Time, 1000);
    EXPECT_EQ(e.GetPoint(1)->Level, 1.0f);
}

TEST(MPEnvelopeData, DamagedBlocksThrowAndChangeNothing)
{
    TMPEnvelopeData full;
    MakeFull(full);
    const std::vector<uint8_t> good = Save(full);
    TMPEnvelopeData e;
    // Makes the target differ from a default envelope, so a load that reset it before failing
    // would be noticed.
    e.SetCaption("keep");
    const std::vector<uint8_t> before = Save(e);

    std::vector<uint8_t> huge = VersionOneBlock(0);
    // Drops the point count, the last four bytes of a block without points, to put a huge one in
    // its place. No records follow it, so the loader must report a read error and not act on the
    // number.
    huge.resize(huge.size() - 4);
    ByteWriter tail;
    tail.I32(0x7fffffff);
    huge.insert(huge.end(), tail.bytes.begin(), tail.bytes.end());
    std::vector<std::vector<uint8_t>> damaged = {huge};
    // Starts at 6 because tag and version take 4 + 2 bytes. Each shorter copy ends inside a field
    // or between two fields, and both must count as damage.
    for (size_t n = 6; n < good.size(); ++n) // every truncation past the tag
        damaged.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(n));
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        // The stream is made here and not through Load, because its position after the exception
        // is part of the check: it must be back at the start of the block.
        TMemoryStream m(bytes);
        EXPECT_THROW(e.LoadFromStream(m), EReadError);
        EXPECT_EQ(m.Position(), 0);
        EXPECT_EQ(Save(e), before);
    }
    // Mutated bytes either load or fail cleanly.
    dsp_test::LoadMutatedCopies(good, 6, 11, [](const std::vector<uint8_t>& bytes) {
        // A new object for each copy, so no load depends on the one before. The result is ignored,
        // since changed bytes can still form a valid block.
        TMPEnvelopeData m;
        Load(m, bytes);
    });
}

TEST(MPEnvelopeData, AForeignTagReadsNothingButStillNotifies)
{
    TMPEnvelopeData e;
    std::vector<std::string> calls;
    e.OnBeforeChange = [&] { calls.push_back("before"); };
    e.OnAfterChange = [&] { calls.push_back("after"); };
    // The stream has to stay at the tag, so that a reader of another format could still start
    // there.
    TMemoryStream m(ByteWriter().Tag("MaPD").U16(2).bytes);
    EXPECT_EQ(e.LoadFromStream(m), 0);
    EXPECT_EQ(m.Position(), 0);
    // Listeners get one matched pair in this order even though no field changed; code that opens
    // something in the first call can close it in the second.
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(e.IsDefault());
}

TEST(MPEnvelopeData, FixedTextsFallBackAndLongStoredTextsAreCut)
{
    // Pointers to members let one loop drive three setters; text_ and value_ are what the text and
    // number fields must hold afterwards.
    struct Case {
        void (TMPEnvelopeData::*set)(const std::string&);
        std::string TMPEnvelopeData::*text;
        float TMPEnvelopeData::*value;
        std::string input, text_;
        float value_;
    } cases[] = {
        {&TMPEnvelopeData::SetFixedSpeed, &TMPEnvelopeData::FixedSpeedText, &TMPEnvelopeData::FixedSpeed, "250", "64",
         64},
        {&TMPEnvelopeData::SetFixedSpeed, &TMPEnvelopeData::FixedSpeedText, &TMPEnvelopeData::FixedSpeed, "-3", "1", 1},
        {&TMPEnvelopeData::SetFixedSpeed, &TMPEnvelopeData::FixedSpeedText, &TMPEnvelopeData::FixedSpeed, "abc", "1",
         1},
        {&TMPEnvelopeData::SetFixedSpeed, &TMPEnvelopeData::FixedSpeedText, &TMPEnvelopeData::FixedSpeed, "0.5", "0.5",
         0.5f},
        {&TMPEnvelopeData::SetFixedOffset, &TMPEnvelopeData::FixedOffsetText, &TMPEnvelopeData::FixedOffset, "x", "0",
         0},
        {&TMPEnvelopeData::SetFixedOffset, &TMPEnvelopeData::FixedOffsetText, &TMPEnvelopeData::FixedOffset, "nan", "0",
         0},
        {&TMPEnvelopeData::SetFixedAmp, &TMPEnvelopeData::FixedAmpText, &TMPEnvelopeData::FixedAmp, "1,5", "1", 1},
        {&TMPEnvelopeData::SetFixedAmp, &TMPEnvelopeData::FixedAmpText, &TMPEnvelopeData::FixedAmp, "-2", "-2", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TMPEnvelopeData e;
        (e.*c.set)(c.input);
        // The stored text is corrected along with the number: "250" becomes "64" and 64. A speed
        // of "-3" goes to the default 1, not to a lower limit, and "nan" counts as no number.
        EXPECT_EQ(e.*c.text, c.text_);
        EXPECT_EQ(e.*c.value, c.value_);
    }

    // A 40-character offset text in a block: the first 36 are kept, the rest consumed.
    std::vector<uint8_t> block = VersionOneBlock(1);
    const std::string longText = "0.000000000000000000000000000000000001"; // 38 characters
    // 4 tag + 2 version + 20 floats + 5 flags + 16 integers + 8 bytes = 55, and "old" with its
    // length byte takes 4 more, giving 59.
    const size_t at = 59; // the offset text of the version-1 block, after "old"
    // The empty offset text is a single zero length byte, so removing one byte removes the whole
    // field before the long one goes in.
    block.erase(block.begin() + std::ptrdiff_t(at), block.begin() + std::ptrdiff_t(at + 1));
    std::vector<uint8_t> text = ByteWriter().Short(longText).bytes;
    block.insert(block.begin() + std::ptrdiff_t(at), text.begin(), text.end());
    TMPEnvelopeData e;
    // If the characters past the 36th were left in the stream, the speed text and the point count
    // would be read from the wrong place, and neither the size nor the single point would match.
    EXPECT_EQ(Load(e, block), int64_t(block.size()));
    EXPECT_EQ(e.FixedOffsetText, longText.substr(0, 36));
    EXPECT_EQ(e.Count(), 1);
}

TEST(MPEnvelopeData, SnapMovesToTheNearerMultipleWithHalvesDown)
{
    // With snap 30, 44 is 14 from 30 and 16 from 60, so it goes down; 45 is a tie and also goes
    // down; 46 goes up. Snap 0 leaves the time alone.
    const struct {
        int32_t snap, time, expected;
    } cases[] = {{30, 44, 30}, {30, 45, 30}, {30, 46, 60}, {30, 0, 0}, {120, 61, 120}, {0, 47, 47}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.snap << " " << c.time);
        TMPEnvelopeData e;
        e.SetSnap(c.snap);
        EXPECT_EQ(e.SnapTime(c.time), c.expected);
        // The fraction must be dropped before snapping: 45.4 is nearer to 60 than to 30, yet the
        // expected time is 30, as for 45.
        EXPECT_EQ(e.AddPoint(0.5f, float(c.time) + 0.4f)->Time, c.expected);
    }
}

TEST(MPEnvelopeData, MovingPointsKeepsTheOrder)
{
    // Without sliding, a point stops at its neighbours' times. With sliding, the later points
    // shift by the distance really moved: -20 is held at 0, so point 1 moves by -100 and 200, 300
    // become 100, 200.
    const struct {
        const char* name;
        bool slide;
        int32_t index;
        float time;
        std::vector<int32_t> times;
    } cases[] = {
        {"first keeps its time", true, 0, 50, {0, 100, 200, 300}},
        {"stops at the previous point", false, 2, 40, {0, 100, 100, 300}},
        {"stops at the next point", false, 1, 250, {0, 200, 200, 300}},
        {"slide shifts later points", true, 1, 150, {0, 150, 250, 350}},
        {"negative time clamps to the previous point", true, 1, -20, {0, 0, 100, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMPEnvelopeData e;
        // Removes the default points too, so the list holds exactly the four times added below.
        e.Clear();
        for (int32_t t : {0, 100, 200, 300})
            e.AddPoint(0.5f, float(t));
        e.SetSlidePoints(c.slide);
        e.MovePoint(e.GetPoint(c.index), c.time, 0.75f);
        std::vector<int32_t> times;
        for (int32_t i = 0; i < e.Count(); ++i)
            times.push_back(e.GetPoint(i)->Time);
        EXPECT_EQ(times, c.times);
        // The level is applied in every case, even where the time was refused or held back.
        EXPECT_EQ(e.GetPoint(c.index)->Level, 0.75f);
    }
    // A pointer that is not one of the envelope's own points must be ignored, so the envelope is
    // still at its defaults.
    TMPEnvelopeData e;
    TMPEBreakPoint stranger;
    e.MovePoint(&stranger, 10, 0); // not in the list: nothing
    EXPECT_TRUE(e.IsDefault());
}

TEST(MPEnvelopeData, AddAndDeleteKeepPointsSorted)
{
    TMPEnvelopeData e;
    e.AddPoint(0.2f, 500);
    e.AddPoint(0.3f, 1500);
    e.AddPoint(0.4f, 500); // after the equal time
    std::vector<float> levels;
    for (int32_t i = 0; i < e.Count(); ++i)
        levels.push_back(e.GetPoint(i)->Level);
    // The default points with level 1 sit at 0 and 1000, so 1500 goes behind the old last point
    // and the second 500 goes behind the first.
    EXPECT_EQ(levels, (std::vector<float>{1, 0.2f, 0.4f, 1, 0.3f}));
    EXPECT_FALSE(e.CanDeletePoint(0));
    EXPECT_TRUE(e.CanDeletePoint(4));
    // Indices outside the list are ignored; the count of 5 below shows that neither call removed a
    // point.
    e.DeletePoint(7);
    e.DeletePoint(-1);
    EXPECT_EQ(e.Count(), 5);
    e.DeletePoint(1);
    EXPECT_EQ(e.GetPoint(1)->Level, 0.4f);
    // After the deletion four points are left, so index 3 is the last and has no successor. A null
    // argument asks for the first point.
    EXPECT_EQ(e.NextPoint(e.GetPoint(3)), nullptr);
    EXPECT_EQ(e.NextPoint(nullptr), e.GetPoint(0));
}

TEST(MPEnvelopeData, FlagRulesAndStageMarks)
{
    TMPEnvelopeData e;
    e.AddPoint(1, 100);
    e.AddPoint(1, 200);
    ASSERT_EQ(e.Count(), 4);

    e.ToggleSustainPoint(2);
    std::vector<int> marks;
    for (int32_t i = 0; i < 4; ++i)
        marks.push_back(e.GetPoint(i)->StageMark);
    // Without a decay point the marks begin at 2 and reach 3 on the sustain point itself.
    EXPECT_EQ(marks, (std::vector<int>{2, 2, 3, 3}));
    EXPECT_EQ(e.Settings->LoopKind, 2);

    EXPECT_FALSE(e.CanSetDecayPoint(3)); // after the sustain point
    // Toggling goes through the same rule as CanSetDecayPoint, so a refused point stays unmarked.
    e.ToggleDecayPoint(3);
    EXPECT_FALSE(e.GetPoint(3)->DecayPoint);
    EXPECT_FALSE(e.CanSetLoopStart(2));
    EXPECT_FALSE(e.CanSetSustainPoint(0));

    e.ToggleDecayPoint(1);
    marks.clear();
    for (int32_t i = 0; i < 4; ++i)
        marks.push_back(e.GetPoint(i)->StageMark);
    // With decay on point 1 the marks begin at 1, turn to 2 there, and reach 3 only on the point
    // after the sustain point.
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(e.Settings->DecayIndex, 1);
    EXPECT_FALSE(e.CanSetSustainPoint(1)); // not on or before the decay point

    e.ToggleDecayPoint(1); // a second click removes it
    EXPECT_FALSE(e.GetPoint(1)->DecayPoint);
    EXPECT_EQ(e.Settings->DecayIndex, -1);

    // Sustain is still on point 2 from the start of the test, so kind 3 means loop start together
    // with sustain; kind 2 above was sustain alone.
    e.ToggleLoopStart(1);
    EXPECT_EQ(e.Settings->LoopKind, 3);
    EXPECT_EQ(e.Settings->LoopStartIndex, 1);
    EXPECT_TRUE(e.IsLooping());
    // This second toggle takes the sustain mark off again, which leaves a loop start alone: kind
    // 4.
    e.ToggleSustainPoint(2);
    EXPECT_EQ(e.Settings->LoopKind, 4);
    EXPECT_FALSE(e.CanSetLoopStart(3)); // the last point
}

TEST(MPEnvelopeData, CurveKindsFollowTheCurveMode)
{
    // Type 0 takes the kind of the mode (0 and 2 give 1, 1 gives 0, 3 gives 2), while types 1 and
    // 2 keep their own. Override forces the mode's kind on all points, and the unknown mode 9
    // gives 1 for every type.
    const struct {
        uint8_t mode;
        bool override_;
        std::vector<int> kinds; // for curve types 0, 1, 2
    } cases[] = {{0, false, {1, 1, 2}}, {1, false, {0, 1, 2}}, {1, true, {0, 0, 0}}, {2, true, {1, 1, 1}},
                 {2, false, {1, 1, 2}}, {3, false, {2, 1, 2}}, {3, true, {2, 2, 2}}, {9, false, {1, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TMPEnvelopeData e;
        e.AddPoint(1, 500);
        for (int32_t i = 0; i < 3; ++i)
            e.GetPoint(i)->CurveType = uint8_t(i);
        e.SetCurveOverride(c.override_);
        e.SetCurveMode(c.mode);
        // The curve types were written straight into the points, past any setter, so CurveKind has
        // to be refreshed before it is read.
        e.UpdateStageMarks();
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(e.GetPoint(i)->CurveKind, c.kinds[size_t(i)]) << i;
    }
}

TEST(MPEnvelopeData, BulkEditsAndZoomFraction)
{
    TMPEnvelopeData e;
    e.AddPoint(0.25f, 400);
    e.ScaleLevels(2);
    // Doubling 1.0 is held at 1.0, the top of the level range, while 0.25 becomes 0.5.
    EXPECT_EQ(e.GetPoint(0)->Level, 1.0f);
    EXPECT_EQ(e.GetPoint(1)->Level, 0.5f);
    e.SetCurveAmounts(1.0f); // rising segments get x, falling ones 1 - x
    // An amount belongs to the segment that leaves its point. Levels are now 1, 0.5, 1: the first
    // segment falls and gets 1 - 1 = 0, the second rises and gets 1, and the last point, with no
    // segment after it, gets 1 as well.
    EXPECT_EQ(e.GetPoint(0)->CurveAmount, 0.0f);
    EXPECT_EQ(e.GetPoint(1)->CurveAmount, 1.0f);
    EXPECT_EQ(e.GetPoint(2)->CurveAmount, 1.0f);
    e.ScaleTimes(-1);
    // A negative factor would put 1000 at -1000; times are held at 0.
    EXPECT_EQ(e.GetPoint(2)->Time, 0);
    e.SetAllLevels(0.25f);
    EXPECT_EQ(e.GetPoint(2)->Level, 0.25f);

    // The fraction is taken of 3840 and the result held between 1 and 3840, so a fraction of 0
    // gives a zoom of 1, never 0.
    const struct {
        float fraction;
        int32_t zoom;
    } zooms[] = {{0, 1}, {1, 3840}, {0.5f, 1920}, {2, 3840}, {-1, 1}};
    for (const auto& z : zooms) {
        e.SetZoomFraction(z.fraction);
        EXPECT_EQ(e.Zoom, z.zoom) << z.fraction;
    }
}

TEST(MPEnvelopeData, RandomComposeFillsTheViewWithLevelsInRange)
{
    for (int32_t roughness : {0, 1, 2}) {
        TMPEnvelopeData e;
        e.SetMode(1);
        // The result is random, so only limits are checked: point count, level range, time order
        // and the view's end at Zoom * 16.
        e.ComposeRandom(roughness);
        ASSERT_GE(e.Count(), 2);
        for (int32_t i = 0; i < e.Count(); ++i) {
            EXPECT_GE(e.GetPoint(i)->Level, 0.0f);
            EXPECT_LE(e.GetPoint(i)->Level, 1.0f);
            if (i > 0) {
                EXPECT_GE(e.GetPoint(i)->Time, e.GetPoint(i - 1)->Time);
            }
            // The walk stops at the view's end; a time rounded from just below it can be the end.
            EXPECT_LE(e.GetPoint(i)->Time, e.Zoom * 16);
        }
        EXPECT_LE(e.LFOSpeed, 0.5f);
    }
}

TEST(MPEnvelopeData, ClipboardGoesThroughItsFileAndAMissingFileChangesNothing)
{
    tlv_test::TempDir dir;
    // The folder must be redirected before InitMPEnvelopeUnit, which builds the clipboard path
    // from it.
    dsp_test::ScopedWindowsFolder windows(dir.Path());
    dsp::InitMPEnvelopeUnit();
    EXPECT_EQ(EnvelopeClipboardFile, dir.Path() + "/temp/MPEnvClipboard.mnv");
    EXPECT_FALSE(EnvelopeClipboardHasData());

    TMPEnvelopeData source, target;
    MakeFull(source);
    // Pasting before anything was copied finds no file and must leave the target as it was.
    target.PasteFromClipboard();
    EXPECT_TRUE(target.IsDefault());
    ASSERT_TRUE(source.CopyToClipboard());
    EXPECT_TRUE(EnvelopeClipboardHasData());
    target.PasteFromClipboard();
    EXPECT_EQ(Save(target), Save(source));

    // The target now holds pasted data, so this also shows that a missing file does not reset a
    // filled envelope.
    target.LoadFromFile(dir.File("missing.mnv"));
    EXPECT_EQ(Save(target), Save(source));
    dsp::FinalizeMPEnvelopeUnit();
    EXPECT_TRUE(EnvelopeClipboardFile.empty());
}

TEST(MPEnvelopeData, PresetMenuListsSortedFilesAndLeavesEmptyFoldersOut)
{
    tlv_test::TempDir dir;
    const std::string root = dir.Path() + "/";
    for (const char* folder : {"b", "a", "empty", "a/deep"})
        std::filesystem::create_directories(root + folder);
    // The files are empty, since the menu goes by names alone. "m.MNV" must be listed despite its
    // capitals, and "note.txt" must not.
    for (const char* file : {"z.mnv", "m.MNV", "note.txt", "b/two.mnv", "b/one.mnv", "a/deep/x.mnv"})
        tlv_test::WriteFileText(root + file, "");
    int clicks = 0;
    TMenuItemModel menu;
    BuildEnvelopePresetMenu(
        menu, [&](const TMenuItemModel&) { ++clicks; }, dir.Path());

    std::vector<std::string> captions;
    for (const auto& item : menu.Items)
        captions.push_back(item->Caption);
    // Folders come before files, each group sorted, and files lose their extension. "a" has no
    // envelope of its own but stays because of "a/deep"; "empty" goes.
    EXPECT_EQ(captions, (std::vector<std::string>{"a", "b", "m", "z"}));
    ASSERT_EQ(menu.Items[0]->Items.size(), 1u);
    EXPECT_EQ(menu.Items[0]->Items[0]->Caption, "deep");
    EXPECT_EQ(menu.Items[0]->Items[0]->Items[0]->Hint, root + "a/deep/x.mnv");
    EXPECT_EQ(menu.Items[1]->Items[0]->Caption, "one");
    EXPECT_EQ(menu.Items[3]->Hint, root + "z.mnv");
    // The item is passed to its own handler, so a shared handler can read the path from Hint.
    menu.Items[3]->OnClick(*menu.Items[3]);
    EXPECT_EQ(clicks, 1);

    // Neither a missing folder nor an empty handler may fail; the menu just stays empty.
    TMenuItemModel none;
    BuildEnvelopePresetMenu(none, {}, dir.File("nowhere"));
    EXPECT_TRUE(none.Items.empty());
    // An unset folder is not the root of the file system.
    BuildEnvelopePresetMenu(none, {}, "");
    EXPECT_TRUE(none.Items.empty());
}

// Records what the choosers were asked to show.
class RecordingChooser : public plat::HeadlessUserInterface {
public:
    std::string answer;
    std::vector<plat::FileDialogOptions> asked;
    bool ChooseOpenFile(const plat::FileDialogOptions& o, std::string& name) override { return Answer(o, name); }
    bool ChooseSaveFile(const plat::FileDialogOptions& o, std::string& name) override { return Answer(o, name); }

private:
    // Shared by both choosers. An empty answer stands for a cancelled dialog: the request is still
    // recorded, but the result is false.
    bool Answer(const plat::FileDialogOptions& o, std::string& name)
    {
        asked.push_back(o);
        name = answer;
        return !answer.empty();
    }
};

TEST(MPEnvelopeData, DialogsStartInTheLastFolderAndRememberTheChosenOne)
{
    tlv_test::TempDir dir;
    const std::string presets = dir.Path() + "/mpenv/";
    std::filesystem::create_directories(presets);
    std::filesystem::create_directories(dir.Path() + "/mine");
    // Given without a trailing slash, while the dialogs are expected to start in the same path
    // with one.
    dsp::SetEnvelopeFolder(dir.Path() + "/mpenv");
    const std::string file = dir.Path() + "/mine/e.mnv";

    TMPEnvelopeData e;
    MakeFull(e);
    RecordingChooser chooser;
    // The pointer refers to a local object, so the previous interface is put back before the fatal
    // check below could leave the test.
    plat::UserInterface* previous = plat::InstallUserInterface(&chooser);
    chooser.answer = file;
    EXPECT_TRUE(e.SaveWithDialog());
    TMPEnvelopeData back;
    EXPECT_TRUE(back.OpenWithDialog());
    chooser.answer.clear();
    EXPECT_FALSE(back.OpenWithDialog());
    plat::InstallUserInterface(previous);

    // Three requests: the save, the open that succeeded and the one that was cancelled.
    ASSERT_EQ(chooser.asked.size(), 3u);
    const plat::FileDialogOptions& save = chooser.asked[0];
    EXPECT_EQ(save.title, "Save Envelope");
    EXPECT_EQ(save.filter, "MPEnv Files(*.mnv)|*.mnv");
    EXPECT_EQ(save.defaultExt, "mnv");
    EXPECT_EQ(save.initialDir, presets);
    EXPECT_TRUE(save.overwritePrompt);
    EXPECT_EQ(chooser.asked[1].title, "Open Envelope");
    EXPECT_TRUE(chooser.asked[1].mustExist);
    // The save moved the starting folder from the presets to that of the chosen file, so the open
    // begins there.
    EXPECT_EQ(chooser.asked[1].initialDir, dir.Path() + "/mine/");
    // The remembered folder is kept in an ini file inside the envelope folder, not beside the
    // chosen file.
    EXPECT_EQ(plat::IniFile(presets + "mpenv.ini").ReadString("MPENVELOPE", "CURRENTDIR", ""), dir.Path() + "/mine/");
    EXPECT_EQ(Save(back), Save(e));

    {
        tlv_test::ScriptedUserInterface ui;
        // Here the dialog is accepted but the file does not exist, so the result must be false as
        // it is for a cancel.
        ui.ExpectOpenFile(true, dir.File("vanished.mnv"));
        EXPECT_FALSE(back.OpenWithDialog());
    }
    dsp::FinalizeMPEnvelopeUnit();
}

} // namespace
