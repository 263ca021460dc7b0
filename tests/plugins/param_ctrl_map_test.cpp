/*
 * Checks a card's controller map: the curves that shape a controller value, the chunk the map is
 * stored in, and the events that move parameters. Most tests start from an initialised card, add
 * mappings and compare either the written bytes or the resulting parameter values. Comparing whole
 * chunks before and after an operation shows whether anything at all in the stored map has
 * changed. Code that edits a mapping through its pointer calls Changed() before it relies on the
 * edit in the map.
 */
#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "scripted_user_interface.h"
#include "support/test_card.h"
#include "test_files.h"

using namespace cards_test;

namespace {
// Serves as a fingerprint: two maps that write the same bytes hold the same stored state.
std::vector<uint8_t> Written(const TParamCtrlMap& map)
{
    TMemoryStream s;
    map.Write(s);
    return s.Bytes();
}
// Bytes of the map's chunk with nothing in it.
constexpr size_t kEmptyChunk = 4 + 2 + 3 * 4 + 3 + 3 * 4 + 3;

// SetUp must run before map() is used, since map() dereferences the card's CtrlMap without a
// check.
struct CtrlMap : testing::Test {
    void SetUp() override { card.Initialize(); }
    TestCard card;
    TParamCtrlMap& map() { return *card.CtrlMap; }
};
} // namespace

TEST(CtrlCurve, ShapesMatchTheirDefinitions)
{
    struct Case {
        uint8_t curve;
        float x, y;
    };
    // Curves 0, 1 and 11 return x unchanged here. Curve 2 squares it and 4 takes the fourth power,
    // 0.5 giving 0.0625. Curve 5 bends around the middle: 2 * 0.25 * 0.25 = 0.125 below it and 1 -
    // 2 * 0.25 * 0.25 = 0.875 above.
    const Case cases[] = {{1, 0.3f, 0.3f},    {0, 0.3f, 0.3f},    {11, 0.3f, 0.3f},      {2, 0.5f, 0.25f},
                          {4, 0.5f, 0.0625f}, {5, 0.25f, 0.125f}, {5, 0.75f, 0.875f},    {6, 0.25f, 0.0625f},
                          {8, 0.25f, 0.375f}, {8, 0.75f, 0.625f}, {10, 0.75f, 0.53125f}, {7, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << int(c.curve) << " x " << c.x);
        EXPECT_FLOAT_EQ(cards::CtrlCurve(c.curve, c.x), c.y);
    }
    TParamCtrl m;
    m.RangeMin = 1000;
    m.RangeMax = 3000;
    // Map works on values prepared by ComputeFloats, so each change to the integer fields needs a
    // new call. The results fit an output range of 0.25 to 0.75: 0.25 + 0.5 * 0.5 = 0.5 for the
    // middle, and 0.75 at the top.
    m.ComputeFloats();
    EXPECT_FLOAT_EQ(m.Map(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(m.Map(1.0f), 0.75f);
    m.CurveAmount = 4000;
    m.ComputeFloats();
    // Only the limits are checked here: with a strong curve amount the result must still stay
    // within 0 and 1.
    for (float x = 0; x <= 1; x += 0.01f)
        EXPECT_TRUE(m.Map(x) >= 0 && m.Map(x) <= 1);
}

TEST_F(CtrlMap, RecordSizesFollowTheCurveAndTargetKind)
{
    const size_t empty = Written(map()).size();
    EXPECT_EQ(empty, kEmptyChunk);
    map().AddMapping(cards::kKindCC, cards::kTargetParameter, 7, kLevel);
    // A plain parameter mapping takes 16 bytes. A sub-target adds 4, and a curve speed adds 8
    // more, which gives the 20 and 28 below.
    EXPECT_EQ(Written(map()).size(), empty + 16);
    // Clearing brings the chunk back to its empty size, so the next record is measured from the
    // same base.
    map().Clear();
    map().AddMapping(cards::kKindCC, cards::kTargetSubTarget, 7, 1);
    EXPECT_EQ(Written(map()).size(), empty + 20);
    map().GetMapping(cards::kKindCC, 7, 0)->CurveSpeed = 2000;
    map().Changed();
    EXPECT_EQ(Written(map()).size(), empty + 28);
}

TEST_F(CtrlMap, ChunkRoundTripsByteExact)
{
    // The mappings cover five controller kinds and four target kinds, with some optional fields
    // set, so each record form checked for size above also gets read back here, apart from the one
    // with a curve speed.
    auto* a = map().AddMapping(cards::kKindCC, cards::kTargetParameter, 74, kCutoff);
    a->Curve = 5;
    a->RangeMin = 400;
    a->MapAsInteger = 1;
    map().AddSubMapping(cards::kKindNRPN, cards::kTargetSubTarget, 300, 2, 5)->Extra = 9;
    map().AddMapping(cards::kKindRPN, cards::kTargetController, 0, 131);
    map().AddMapping(cards::kKindPitchBend, cards::kTargetParameter, 0, kDepth);
    map().AddMapping(cards::kKindChannelPressure, cards::kTargetAlias, 0, 3);
    map().GetController(cards::kKindCC, 74)->Label = "Brightness";
    map().GetController(cards::kKindPitchBend, 0)->Label = "Bend";
    const auto first = Written(map());

    TestCard other;
    other.Initialize();
    TMemoryStream s(first);
    // Read returns the number of bytes it consumed, which must be the whole chunk.
    EXPECT_EQ(other.CtrlMap->Read(s), int64_t(first.size()));
    EXPECT_EQ(Written(*other.CtrlMap), first);
    EXPECT_EQ(other.CtrlMap->GetMapping(cards::kKindCC, 74, 0)->Curve, 5);
    EXPECT_EQ(other.CtrlMap->GetController(cards::kKindPitchBend, 0)->Label, "Bend");
    // The list of used NRPNs is filled again by reading, not just the records themselves.
    EXPECT_EQ(other.CtrlMap->UsedNRPNs.size(), 1u);
}

TEST_F(CtrlMap, VersionOneRecordsHaveNoIntegerFlag)
{
    // The record is written by hand and takes 15 bytes: 4 + 1 + 4 + 1 + 4 + 1. The current form
    // has 16, the extra byte being the integer flag. A reader that expected the flag here would
    // shift all fields that follow it.
    TMemoryStream s;
    WriteTag(s, "PcMp");
    WriteInt16(s, 1);
    WriteInt32(s, 1);
    WriteInt32(s, 10); // controller 10
    WriteByte(s, 0);
    WriteInt32(s, kLevel);
    WriteByte(s, 1); // automatic
    WriteInt32(s, 0);
    WriteByte(s, 255);
    for (int i = 0; i < 2; ++i)
        WriteInt32(s, 0);
    for (int i = 0; i < 3; ++i)
        WriteByte(s, 0);
    for (int i = 0; i < 3; ++i)
        WriteInt32(s, 0);
    for (int i = 0; i < 3; ++i)
        WriteByte(s, 0);
    // Writing leaves the position at the end, so the stream must be rewound before reading.
    s.SetPosition(0);
    ASSERT_EQ(map().Read(s), s.Size());
    const TParamCtrl* m = map().GetMapping(cards::kKindCC, 10, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MapAsInteger, 0);
    EXPECT_EQ(m->Automatic, 1);
    EXPECT_EQ(m->Target, kLevel);
}

TEST_F(CtrlMap, DamagedChunksChangeNothing)
{
    map().AddMapping(cards::kKindCC, cards::kTargetParameter, 1, kLevel);
    const auto before = Written(map());
    auto good = before;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto huge = good;
    // Offset 6 follows the 4-byte tag and the 2-byte version, so it holds the first count. Low
    // byte first, these bytes make 0x7FFFFFFF, far more records than the data can hold.
    huge[6] = 0xFF, huge[7] = 0xFF, huge[8] = 0xFF, huge[9] = 0x7F;
    std::vector<Case> cases = {{"huge count", huge}};
    // Cutting starts at 5 so that the 4-byte tag stays whole. The data is then recognised as a map
    // and found too short, and is not taken for something foreign.
    for (size_t cut = 5; cut < good.size(); cut += 3)
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s(c.bytes);
        EXPECT_THROW(map().Read(s), EReadError);
        // A failed read puts the stream back where it began and leaves the map as it was, so the
        // caller can go on using both.
        EXPECT_EQ(s.Position(), 0);
        EXPECT_EQ(Written(map()), before);
    }
    TMemoryStream foreign(std::vector<uint8_t>{'X', 'X', 'X', 'X', 0, 0});
    // An unknown tag is no error: Read returns 0 without throwing and consumes nothing.
    EXPECT_EQ(map().Read(foreign), 0);
    EXPECT_EQ(foreign.Position(), 0);
}

TEST_F(CtrlMap, ForeignCcmFileIsReportedAndChangesNothing)
{
    tlv_test::TempDir dir;
    map().AddMapping(cards::kKindCC, cards::kTargetParameter, 1, kLevel);
    const auto before = Written(map());
    tlv_test::WriteFileText(dir.File("foreign.ccm"), "not a controller map at all");
    EXPECT_FALSE(map().LoadFromFile(dir.File("foreign.ccm")));
    EXPECT_EQ(Written(map()), before);
    ASSERT_TRUE(map().SaveToFile(dir.File("mine.ccm")));
    map().Clear();
    EXPECT_TRUE(map().LoadFromFile(dir.File("mine.ccm")));
    EXPECT_EQ(Written(map()), before);
}

TEST_F(CtrlMap, DefaultNrpnMapLeavesOutTheLastParameter)
{
    TestCard twenty;
    // The parameter count and the name are set before the descriptor key is built, and the
    // descriptors are sized before the map is reset, since the default mapping needs the
    // parameters in place.
    twenty.SetParameterCount(20);
    twenty.EffectName = "Twenty";
    twenty.BuildDescriptorKey();
    twenty.SetParamInfoCount(20);
    twenty.AutoMapNRPN = true;
    twenty.ResetControllerMap();
    // NRPN 0 maps to parameter 10 and NRPN 8 to parameter 18. Of the 20 parameters, number 19 gets
    // no mapping.
    ASSERT_EQ(twenty.CtrlMap->UsedNRPNs.size(), 9u);
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(twenty.CtrlMap->GetMapping(cards::kKindNRPN, n, 0)->Target, 10 + n);
}

TEST_F(CtrlMap, FreeNumbersRunOut)
{
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(map().FirstFreeNumber(cards::kKindCC), i);
        map().AddMapping(cards::kKindCC, 0, i, kLevel);
    }
    EXPECT_EQ(map().FirstFreeNumber(cards::kKindCC), -1);
    // The bulk adds are bracketed as one update; the free number is asked for only after
    // EndUpdate.
    map().BeginUpdate();
    for (int i = 0; i < cards::kMaxFreeNumberSpace; ++i)
        map().AddMapping(cards::kKindNRPN, 0, i, kLevel);
    map().EndUpdate();
    EXPECT_EQ(map().FirstFreeNumber(cards::kKindNRPN), -1);
    // Pitch bend has a single place, number 0, so one mapping already uses it up.
    EXPECT_EQ(map().FirstFreeNumber(cards::kKindPitchBend), 0);
    map().AddMapping(cards::kKindPitchBend, 0, 0, kLevel);
    EXPECT_EQ(map().FirstFreeNumber(cards::kKindPitchBend), -1);
    // An unknown kind is refused by return value, -1 or a null pointer, so callers of AddMapping
    // must check the pointer before using it.
    EXPECT_EQ(map().FirstFreeNumber(99), -1);
    EXPECT_EQ(map().AddMapping(99, 0, 0, kLevel), nullptr);
    // Returns the number it chose. The mapping is marked Automatic, which tells it from one added
    // by hand.
    EXPECT_EQ(map().MapToFreeRPN(0, kDepth), 0);
    EXPECT_EQ(map().GetMapping(cards::kKindRPN, 0, 0)->Automatic, 1);
}

TEST_F(CtrlMap, EventsDriveTheirTargetsThroughTheCurve)
{
    map().AddMapping(cards::kKindPitchBend, cards::kTargetParameter, 0, kDepth);
    auto* m = map().AddMapping(cards::kKindCC, cards::kTargetParameter, 20, kMode);
    m->MapAsInteger = 1;
    map().Changed();
    struct Case {
        int16_t value;
        float expected;
    };
    // The bend range is uneven, with 8192 steps below zero and 8191 above, so the middle may land
    // slightly off 0.5. The tolerance allows for that.
    for (const Case c : {Case{-8192, 0.0f}, Case{8191, 1.0f}, Case{0, 0.5f}}) {
        SCOPED_TRACE(c.value);
        map().ApplyEvent({cards::kKindPitchBend, 0, c.value, 0});
        EXPECT_NEAR(card.GetParameterNormalized(kDepth), c.expected, 1e-4);
    }
    // EventInput itself is negative for the lowest bend, although the parameter ends at exactly
    // the bottom. The value must therefore be limited after this step.
    EXPECT_LT(TParamCtrlMap::EventInput({cards::kKindPitchBend, 0, -8192, 0}), 0.0f);
    map().ApplyEvent({cards::kKindCC, 20, 0, 0});
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(kMode), 0.0f);
    // With MapAsInteger the event value is taken as a position and not scaled, so 5 has no place
    // on the switch and is dropped instead of being limited to the last one.
    map().ApplyEvent({cards::kKindCC, 20, 5, 0}); // outside the switch's range: ignored
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(kMode), 0.0f);
}

TEST_F(CtrlMap, MovingOntoAnOccupiedPlaceAsksFirst)
{
    map().AddMapping(cards::kKindCC, 0, 1, kLevel);
    map().AddMapping(cards::kKindCC, 0, 2, kDepth);
    {
        // The scripted answers cover only the move that has to ask. The later move to the unused
        // NRPN 500 runs outside this block and needs no answer.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("already allocated", mrNo);
        EXPECT_FALSE(map().MoveController(cards::kKindCC, 1, cards::kKindCC, 2));
    }
    // Answering no leaves the occupant of the target place untouched.
    EXPECT_EQ(map().GetMapping(cards::kKindCC, 2, 0)->Target, kDepth);
    EXPECT_TRUE(map().MoveController(cards::kKindCC, 1, cards::kKindNRPN, 500));
    EXPECT_EQ(map().GetController(cards::kKindCC, 1), nullptr);
    EXPECT_EQ(map().GetMapping(cards::kKindNRPN, 500, 0)->Target, kLevel);
    std::vector<std::string> lines;
    map().ListControllers(cards::kKindNRPN, lines);
    EXPECT_EQ(lines, std::vector<std::string>{"500=Level"});
}
