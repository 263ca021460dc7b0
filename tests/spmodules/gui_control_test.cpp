/*
 * Exercises a bare panel controller: preset slots, range conversion, MIDI binding, grid snapping,
 * design and preset streams, and repaint requests. Tests that need a host add the controller to a
 * PanelLevel, which supplies the current program and the taken MIDI numbers and records parameter
 * calls and paints. Values are held normalised from 0 to 1, so the range is set before a value in
 * range units goes in. Repaints wait in the dispatcher until a test pumps it.
 */
#include "spmodules/gui_control.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "post_back_test.h"
#include "platform/dispatcher.h"
#include "support/panel_level.h"

namespace {

// A controller as faders and switches build on it: the base adds nothing that drives a value.
class TestController : public TSPGuiController {};

using spm_test::PanelLevel;

// Slot -1 stands for the level's current program. With presets on, the write at program 3 grows
// the array to {0.75, 0.75, 0.75, 0.5}; the write to program 1000000000 lands in slot 0, which
// leaves {0.125, 0.75, 0.75, 0.5} and a size of 4.
TEST(GuiControl, PresetSlotsFollowInPresets)
{
    PanelLevel level;
    auto& c = level.Add<TestController>();
    c.SetNormalized(-1, 0.25f);
    level.Program = 3;
    c.SetNormalized(-1, 0.75f);
    // Off: one value whatever the program.
    EXPECT_EQ(c.GetNormalized(-1), 0.75f);
    EXPECT_EQ(c.GetNormalized(0), 0.75f);
    EXPECT_EQ(c.Values().size(), 1u);

    c.SetInPresets(true);
    c.SetNormalized(-1, 0.5f); // program 3
    level.Program = 0;
    EXPECT_EQ(c.GetNormalized(-1), 0.75f);
    EXPECT_EQ(c.GetNormalized(3), 0.5f);
    // Slots grown on the way take slot 0's value; a slot never written reads slot 0.
    EXPECT_EQ(c.GetNormalized(1), 0.75f);
    EXPECT_EQ(c.GetNormalized(40), 0.75f);
    // A program number no program list has stays on slot 0 instead of growing the array.
    c.SetNormalized(1000000000, 0.125f);
    EXPECT_EQ(c.GetNormalized(0), 0.125f);
    EXPECT_EQ(c.Values().size(), 4u);
}

TEST(GuiControl, ValuesConvertAndClamp)
{
    struct Case {
        float Min, Max, In, Normalized;
    };
    // The first row is (5 + 10) / 20 = 0.75. A range of no width would divide 0 by 0, so it has to
    // give 0, and NaN must become 0 as well because plain comparisons would not clamp it.
    const Case cases[] = {
        {-10, 10, 5, 0.75f},
        {0, 100, 150, 1.0f},
        {0, 100, -3, 0.0f},
        {2, 2, 2, 0.0f},
        {0, 1, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& k : cases) {
        TestController c;
        c.Minimum = k.Min;
        c.Maximum = k.Max;
        c.SetValue(0, k.In);
        EXPECT_FLOAT_EQ(c.GetNormalized(0), k.Normalized) << k.Min << ".." << k.Max << " " << k.In;
    }
    TestController c;
    c.SetMinText("-");
    c.SetMaxText("junk");
    c.SetStepText(std::string(40, '1'));
    EXPECT_EQ(c.Minimum, 0.0f);
    EXPECT_EQ(c.Maximum, 0.0f);
    EXPECT_EQ(c.StepText().size(), spm::kRangeTextLength);
}

TEST(GuiControl, PanelChangesGoThroughTheHost)
{
    PanelLevel level;
    auto& c = level.Add<TestController>();
    c.SetInPresets(true);
    c.ParameterIndex = 4;
    c.SetMinText("-12");
    c.SetMaxText("12");
    level.Program = 2;
    // One call does three things: it reports parameter 4 to the level, converts (6 + 12) / 24 =
    // 0.75, and stores that in the slot of program 2. Slot 0 keeps its 0.
    c.SetValueFromPanel(6.0f);
    EXPECT_EQ(level.ParameterCalls, std::vector<int32_t>{4});
    EXPECT_FLOAT_EQ(c.GetNormalized(2), 0.75f);
    EXPECT_FLOAT_EQ(c.GetValue(-1), 6.0f);
    EXPECT_EQ(c.GetNormalized(0), 0.0f);
}

// The lowest number not in Used replaces one that does not suit the type, so 200 for a controller
// becomes 2. NRPN and both aftertouch types are stored as RPN, where 500 and 16383 are valid but
// 20000 is not. Pitch bend turns 5 into 2 yet keeps 0 although 0 is taken, so being taken does not
// by itself replace a number.
TEST(GuiControl, PropertiesMakeTheMidiBindingValid)
{
    struct Case {
        uint8_t Type;
        int32_t Number;
        uint8_t StoredType;
        int32_t StoredNumber;
    };
    // Numbers 0, 1 and 3 are taken elsewhere in the design.
    const Case cases[] = {
        {spm::kMidiTypeController, 200, spm::kMidiTypeController, 2},
        {spm::kMidiTypeController, 127, spm::kMidiTypeController, 127},
        {spm::kMidiTypeNRPN, 500, spm::kMidiTypeRPN, 500},
        {spm::kMidiTypeKeyAftertouch, 20000, spm::kMidiTypeRPN, 2},
        {spm::kMidiTypeChannelAftertouch, 7, spm::kMidiTypeRPN, 7},
        {spm::kMidiTypeRPN, 16383, spm::kMidiTypeRPN, 16383},
        {spm::kMidiTypePitchBend, 5, spm::kMidiTypePitchBend, 2},
        {spm::kMidiTypePitchBend, 0, spm::kMidiTypePitchBend, 0},
        {99, -1, 99, 2},
    };
    for (const Case& k : cases) {
        PanelLevel level;
        level.Used = {0, 1, 3};
        auto& c = level.Add<TestController>();
        c.SetMidiType(k.Type);
        c.SetMidiNumber(k.Number);
        c.PropertiesChanged();
        EXPECT_EQ(c.MidiType, k.StoredType) << int(k.Type) << " " << k.Number;
        EXPECT_EQ(c.MidiNumber, k.StoredNumber) << int(k.Type) << " " << k.Number;
    }
    // With every number up to kHighestMidiNumber taken the search finds nothing free, and the
    // result is 1.
    PanelLevel full;
    for (int32_t n = 0; n <= spm::kHighestMidiNumber; ++n)
        full.Used.push_back(n);
    auto& c = full.Add<TestController>();
    c.SetMidiNumber(300);
    c.PropertiesChanged();
    EXPECT_EQ(c.MidiNumber, 1);
}

// Positions and sizes move up to the next multiple of 8: 13 becomes 16 and 33 becomes 40, while 0
// and 496 (62 times 8) are on the grid and stay.
TEST(GuiControl, SnapRaisesToTheGrid)
{
    TestController c;
    c.PanelLeft = 13;
    c.PanelTop = 0;
    c.ControlWidth = 496;
    c.ControlHeight = 33;
    c.SnapToGrid(8);
    EXPECT_EQ(c.PanelLeft, 16);
    EXPECT_EQ(c.PanelTop, 0);
    EXPECT_EQ(c.ControlWidth, 496);
    EXPECT_EQ(c.ControlHeight, 40);
}

std::vector<uint8_t> Bytes(TMemoryStream& S) { return std::vector<uint8_t>(S.Memory(), S.Memory() + S.Size()); }

// Writing, reading back and writing again must give the same bytes, which also covers fields that
// have no check of their own.
TEST(GuiControl, DesignDataRoundTrips)
{
    TestController a;
    a.ControlHeight = 40;
    a.ControlWidth = 120;
    a.SetMinText("-6");
    a.SetMaxText("6");
    a.SetStepText("0.5");
    a.SetValue(0, 3.0f);
    a.Slider = true;
    a.ValueEdit = true;
    a.MidiNumber = 7;
    a.MidiType = spm::kMidiTypeRPN;
    a.ControlOrder = 5;
    a.InPresets = true;
    a.DataType = 25;
    a.StyleIndex = 3;
    TMemoryStream s;
    a.WriteDataToStream(s);

    TestController b;
    s.Seek(0, soBeginning);
    b.ReadDataFromStream(s, "2.10");
    EXPECT_EQ(s.Position(), s.Size());
    TMemoryStream again;
    b.WriteDataToStream(again);
    EXPECT_EQ(Bytes(again), Bytes(s));
    // Equal bytes would not reveal a field that neither direction handles, so some fields are
    // compared directly as well.
    EXPECT_FLOAT_EQ(b.GetValue(0), 3.0f);
    EXPECT_EQ(b.MinText(), "-6");
    EXPECT_TRUE(b.ValueEdit);
    EXPECT_EQ(b.ControlOrder, 5);
    EXPECT_EQ(b.StyleIndex, 3);
}

TEST(GuiControl, OlderDesignLayouts)
{
    // Before 1.72 the value stood in range units beside the three numbers.
    {
        TMemoryStream s;
        WriteInt32(s, 24);
        WriteInt32(s, 48);
        // The order is value, minimum, maximum, step: 5 in 0 to 10 becomes 0.5, and the texts "10"
        // and "0.25" are made from the floats.
        for (float f : {5.0f, 0.0f, 10.0f, 0.25f})
            WriteFloat(s, f);
        for (uint8_t b : {0, 1, 1, 0})
            WriteByte(s, b);
        WriteInt32(s, 9);
        WriteByte(s, spm::kMidiTypeController);
        WriteInt32(s, 2);
        WriteByte(s, 1);
        WriteInt32(s, 8);
        WriteInt32(s, 1);
        TestController c;
        s.Seek(0, soBeginning);
        c.ReadDataFromStream(s, "1.64");
        EXPECT_EQ(s.Position(), s.Size());
        EXPECT_EQ(c.MaxText(), "10");
        EXPECT_EQ(c.StepText(), "0.25");
        EXPECT_FLOAT_EQ(c.GetNormalized(0), 0.5f);
        EXPECT_FALSE(c.ShowCaption);
        EXPECT_TRUE(c.Slider);
        EXPECT_EQ(c.ControlOrder, 2);
        EXPECT_EQ(c.StyleIndex, 1);
    }
    // Up to 2.02 the value was a text; a minimum of "-" reads 0.
    {
        TMemoryStream s;
        WriteInt32(s, 24);
        WriteInt32(s, 48);
        // The value text comes first, then minimum, maximum and step. With "-" taken as 0, 3 in 0
        // to 4 gives 0.75.
        WriteShortStr(s, "3");
        WriteShortStr(s, "-");
        WriteShortStr(s, "4");
        WriteShortStr(s, "1");
        for (int i = 0; i < 5; ++i)
            WriteByte(s, 1);
        for (int i = 0; i < 5; ++i)
            WriteInt32(s, 0);
        TestController c;
        s.Seek(0, soBeginning);
        c.ReadDataFromStream(s, "2.00");
        EXPECT_EQ(c.MinText(), "0");
        EXPECT_EQ(c.Minimum, 0.0f);
        EXPECT_FLOAT_EQ(c.GetNormalized(0), 0.75f);
        EXPECT_TRUE(c.ValueEdit);
    }
    // 1.50: size and web link survive, the range stays the constructor's.
    {
        TMemoryStream s;
        WriteInt32(s, 64);
        WriteInt32(s, 16);
        // The values of the fields from here to the link are not compared, but their widths
        // matter: one wrong width shifts all that follows, and the link at the end no longer reads
        // back.
        for (int i = 0; i < 2; ++i) {
            WriteInt32(s, 0x123456);
            WriteByte(s, 1);
        }
        WriteInt16(s, 1);
        WriteInt32(s, 2);
        WriteInt16(s, 3);
        WriteInt32(s, 4);
        for (int i = 0; i < 8; ++i)
            WriteInt16(s, int16_t(i));
        FontSpec font;
        WriteFontBlock(s, font);
        WriteFontBlock(s, font);
        for (int i = 0; i < 4; ++i)
            WriteByte(s, 1);
        WriteInt32(s, 5);
        WriteInt16(s, 6);
        WriteInt32(s, 7);
        WriteInt16(s, 8);
        for (int i = 0; i < 4; ++i)
            WriteInt16(s, 9);
        for (int i = 0; i < 4; ++i)
            WriteByte(s, 0);
        for (int i = 0; i < 4; ++i)
            WriteInt32(s, 10);
        WriteTrimmedStr16(s, "mailto:a@b.c");
        TestController fresh;
        TestController c;
        s.Seek(0, soBeginning);
        c.ReadDataFromStream(s, "1.50");
        EXPECT_EQ(s.Position(), s.Size());
        EXPECT_EQ(c.ControlHeight, 64);
        EXPECT_EQ(c.ControlWidth, 16);
        EXPECT_EQ(c.WebLink, "mailto:a@b.c");
        EXPECT_EQ(c.Minimum, fresh.Minimum);
        EXPECT_EQ(c.Maximum, fresh.Maximum);
        EXPECT_EQ(c.MaxText(), fresh.MaxText());
    }
    // 1.44 and before: nothing of the control.
    {
        TMemoryStream s;
        // 64 differs from the 32 a new control has, so an unwanted read would show in the height
        // as well as in the position.
        WriteInt32(s, 64);
        TestController c;
        s.Seek(0, soBeginning);
        c.ReadDataFromStream(s, "1.44");
        EXPECT_EQ(s.Position(), 0);
        EXPECT_EQ(c.ControlHeight, 32);
    }
}

// A control outside presets adds no bytes to a program; inside, it adds one float of 4 bytes,
// already normalised.
TEST(GuiControl, PresetDataIsTheNormalisedValueWhenInPresets)
{
    PanelLevel level;
    auto& c = level.Add<TestController>();
    c.SetMaxText("10");
    c.SetStepText("1");
    TMemoryStream off;
    c.WritePresetData(off, 0);
    EXPECT_EQ(off.Size(), 0);

    c.SetInPresets(true);
    c.SetNormalized(2, 0.5f);
    TMemoryStream on;
    c.WritePresetData(on, 2);
    ASSERT_EQ(on.Size(), 4);
    on.Seek(0, soBeginning);
    EXPECT_EQ(ReadFloat(on), 0.5f);

    on.Seek(0, soBeginning);
    c.ReadPresetData(on, 5);
    EXPECT_EQ(c.GetNormalized(5), 0.5f);
    TMemoryStream old;
    // Old preset data holds range units, so 2 of a maximum of 10 becomes 0.2.
    WriteFloat(old, 2.0f);
    old.Seek(0, soBeginning);
    c.ReadOldPresetData(old, 6);
    EXPECT_FLOAT_EQ(c.GetNormalized(6), 0.2f);
}

TEST(GuiControl, DamagedDesignDataFailsCleanly)
{
    TestController a;
    a.WebLink = "http://x";
    TMemoryStream s;
    a.WriteDataToStream(s);
    // The bytes have the layout read as 2.10, so for the older versions even undamaged input is
    // out of step with the reader.
    for (const char* version : {"2.10", "2.00", "1.64", "1.50"}) {
        tlv_test::FuzzInChild(Bytes(s), 7, tlv_test::FuzzRounds(200), [version](const std::vector<uint8_t>& bytes) {
            TestController c;
            TMemoryStream in(bytes);
            // Running out of data may raise EReadError. The values are still checked afterwards,
            // because a read that stops halfway must not leave one outside 0 to 1; the negated
            // test also rejects NaN.
            try {
                c.ReadDataFromStream(in, version);
            } catch (const EReadError&) {
            }
            for (float v : c.Values())
                if (!(v >= 0.0f && v <= 1.0f)) return false;
            return true;
        });
    }
}

class RepaintTest : public tlv_test::PostBackTest {};

// The three calls share one pending request and one paint, recorded as false though the last call
// passed true. Pumping handles the request, and after that a new call posts again.
TEST_F(RepaintTest, QuickInvalidatesPostOneRequest)
{
    PanelLevel level;
    auto& c = level.Add<TestController>();
    c.Invalidate(false);
    c.SetNormalized(0, 0.5f); // a value change repaints too
    c.Invalidate(true);
    EXPECT_EQ(plat::Dispatcher::Instance().PendingCount(), 1u);
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(level.Paints, std::vector<bool>{false});
    // Handled: the next one posts again, fully this time.
    c.Invalidate(true);
    plat::Dispatcher::Instance().Pump();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(level.Paints, (std::vector<bool>{false, true}));
}

TEST_F(RepaintTest, DestroyedControlsCancelTheirRequest)
{
    PanelLevel level;
    auto& c = level.Add<TestController>();
    c.Invalidate(true);
    // Removal destroys the control, so c must not be used from here on. Its queued request has to
    // go with it, or Pump would call into a control that no longer exists.
    level.Remove(c);
    EXPECT_EQ(plat::Dispatcher::Instance().PendingCount(), 0u);
    plat::Dispatcher::Instance().Pump();
    EXPECT_TRUE(level.Paints.empty());
}

TEST(GuiControl, ResetAndHookNotifications)
{
    PanelLevel level;
    auto& c = level.Add<TestController>();
    c.RepaintPending = false;
    c.Notify(&level, spm::kNotifyResetRuntime, 0, 0, 0);
    EXPECT_TRUE(c.RepaintPending);
    EXPECT_TRUE(c.IsPanelControl());
    const float* out = nullptr;
    EXPECT_TRUE(c.GetOutputPointer(out, 0, 0));
}

} // namespace
