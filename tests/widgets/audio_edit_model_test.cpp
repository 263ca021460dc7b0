/*
 * Checks the value model behind a numeric edit field: how it limits and words a value, which typed
 * text and keys it takes, and how the spin buttons repeat. Values reach the model by two routes.
 * SetValue and SetAudioEditKind act as code and stay silent, while TakeText and the spin calls act
 * as the user and fire OnChange. The tables hold one row per case, and a fresh model is built for
 * each row so that no value or count carries over.
 */
#include <gtest/gtest.h>

#include <string>

#include "widgets/audio_edit_model.h"

namespace {

using kit::AudioEditModel;

// Counts OnChange calls. The callback captures this, so an instance has to stay where it was
// built; a copy's callback would go on counting in the first object.
struct Counted : AudioEditModel {
    int changes = 0;
    Counted()
    {
        OnChange = [this] { ++changes; };
    }
};

TEST(AudioEditModel, EveryKindsRangeStepAndText)
{
    // Expected step, limits and wording for one kind. Two rows fix how halves are rounded: 2.5
    // shows as "2" and 3.5 as "4", so ties go to the even number. Note text counts octaves from 0,
    // so 61 = 5 * 12 + 1 reads "C#5".
    struct Case {
        TAudioEditKind kind;
        double big, min, max;
        double shown;
        const char* text;
        const char* accepted; // characters the kind lets through
    };
    // aekNormal keeps the bounds it had (the default 0..1000).
    const Case cases[] = {
        {aekReal, 10, -100000000, 100000000, 2.25, "2.25", "-."},
        {aekInteger, 12, -2147483647, 2147483647, 2.5, "2", "-"},
        {aekNote, 12, -24, 127, 61, "C#5", "-#AaGg"},
        {aekTick, 10, 0, 1919, 7, "007", ""},
        {aekBar, 16, 1, 16834, 12, "12", ""},
        {aekBeat, 1, 1, 99, 3, "03", ""},
        {aekChannel, 4, 1, 16, 3.5, "4", "-"},
        {aekWheel, 128, -8192, 8191, -3, "-3", "-"},
        {aekRPNorNRPN, 127, 0, 16383, 5, "5", "-"},
        {aekController, 10, 0, 127, 64, "64", "-"},
        {aekLargeController, 127, 0, 16383, 5, "5", "-"},
        {aekPatchBank, 127, 0, 16383, 5, "5", "-"},
        {aekTempo, 10, 10, 255, 120.5, "120.50", "-."},
        {aekPercentage, 10, 1, 200, 50, "50%", ""},
        {aekAudioCommon, 12, -256, 255, -5, "-5", "-"},
        {aekLargePercentage, 10, 1, 1000, 999, "999%", ""},
        {aekScaleVel, 10, 0, 500, 100, "100", ""},
        {aekCtrlPrecision, 2, 1, 16, 2, "2", ""},
        {aekNormal, 10, 0, 1000, 7, "7", "-"},
        {aekInChannel, 4, 0, 16, 0, "0", "-"},
    };
    // Stops the build when a kind is added without a row here, as the loop below would otherwise
    // leave it untested.
    static_assert(std::size(cases) == kit::kAudioEditKindCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Counted m;
        m.SetAudioEditKind(c.kind);
        EXPECT_EQ(m.BigIncrement(), c.big);
        EXPECT_EQ(m.MinValue(), c.min);
        EXPECT_EQ(m.MaxValue(), c.max);
        // Overshoots by 1000 on both sides, so the result must be the limit itself. The sums are
        // done in double, so even the integer kind's 2147483647 + 1000 does not overflow.
        m.SetValue(c.max + 1000);
        EXPECT_EQ(m.Value(), c.max);
        m.SetValue(c.min - 1000);
        EXPECT_EQ(m.Value(), c.min);
        m.SetValue(c.shown);
        EXPECT_EQ(m.Text(), c.text);
        // Three SetValue calls and a change of kind have run by now, and none of them may count as
        // a user change.
        EXPECT_EQ(m.changes, 0);
        // Besides the digits, signs and note letters, the string holds 'H', 'x' and '%', which no
        // row accepts. The percent kinds write a '%' themselves but do not let it be typed.
        for (const char ch : std::string("0123456789-.#AaGgHx%")) {
            const bool want = (ch >= '0' && ch <= '9') || std::string(c.accepted).find(ch) != std::string::npos;
            EXPECT_EQ(kit::AudioEditKindAccepts(c.kind, ch), want) << ch;
        }
    }
}

TEST(AudioEditModel, CodeChangesFireNothingUserChangesFireOnce)
{
    Counted m;
    m.SetValue(2000);
    EXPECT_EQ(m.Value(), 1000);
    m.SetAudioEditKind(aekController);
    m.SetValue(100);
    // Changing the kind applies the new range to the value already held: 100 is valid for a
    // controller, but a channel ends at 16.
    m.SetAudioEditKind(aekChannel);
    EXPECT_EQ(m.Value(), 16);
    EXPECT_EQ(m.changes, 0);
    EXPECT_TRUE(m.TakeText("5"));
    EXPECT_EQ(m.changes, 1);
    // Showing the value is marked as setting from code, so the field's echo is ignored.
    bool nestedWhileShown = false;
    // OnShow runs inside SetValue, so the flag has to be read there; it is down again once the
    // call returns.
    m.OnShow = [&] { nestedWhileShown = m.SettingValue(); };
    m.SetValue(3);
    EXPECT_TRUE(nestedWhileShown);
    EXPECT_FALSE(m.SettingValue());
}

TEST(AudioEditModel, SpinStepsAtOnceThenRepeatsAfterHalfASecond)
{
    Counted m;
    bool timer = false;
    m.RunTimer = [&](bool on) { timer = on; };
    // The first argument picks the direction and the second the big step. The press itself steps
    // from 0 to 1 and starts the timer.
    m.SpinPress(true, false);
    EXPECT_EQ(m.Value(), 1);
    EXPECT_TRUE(timer);
    // Timer ticks every 100 ms: ticks 1 to 4 wait, from tick 5 on each tick steps.
    for (int tick = 1; tick <= 4; ++tick)
        m.RepeatTick();
    EXPECT_EQ(m.Value(), 1);
    m.RepeatTick();
    EXPECT_EQ(m.Value(), 2);
    m.RepeatTick();
    EXPECT_EQ(m.Value(), 3);
    m.SpinRelease();
    EXPECT_FALSE(timer);
    // A tick that arrives after the release must not step, since a timer event can still be on its
    // way when the timer is stopped.
    m.RepeatTick();
    EXPECT_EQ(m.Value(), 3);
    // One change from the press and one each from ticks 5 and 6; the four waiting ticks and the
    // late one add nothing.
    EXPECT_EQ(m.changes, 3);

    m.SpinPress(false, true); // the right button steps by BigIncrement
    EXPECT_EQ(m.Value(), 0);  // 3 - 10, held at the minimum
    for (int tick = 1; tick <= 5; ++tick)
        m.RepeatTick();
    EXPECT_EQ(m.Value(), 0);
    m.SpinRelease();
}

TEST(AudioEditModel, TypedTextTakenOver)
{
    struct Case {
        TAudioEditKind kind;
        const char* text;
        bool taken;
        double value; // the value afterwards; the edit starts at 7
    };
    // Unfinished input such as "-" or "1." is refused and leaves the value alone. Complete numbers
    // outside the range are taken and limited: "0" percent becomes 1, and 99999999999 becomes
    // 2147483647. Notes may be given by name or number, so "c#4" is 4 * 12 + 1 = 49.
    const Case cases[] = {
        {aekReal, "1.5", true, 1.5},
        {aekReal, "1.", false, 7},
        {aekReal, ".5", true, 0.5},
        {aekReal, "-", false, 7},
        {aekReal, "-.", false, 7},
        {aekReal, "-2.5", true, -2.5},
        {aekReal, "1-2", false, 7},
        {aekReal, "1e5", false, 7},
        {aekReal, " 3 ", true, 3},
        {aekNote, "c#4", true, 49},
        {aekNote, "64", true, 64},
        {aekPercentage, "120", true, 120},
        {aekPercentage, "120%", true, 120},
        {aekPercentage, "0", true, 1},
        {aekPercentage, "%", false, 7},
        {aekInteger, "-", false, 7},
        {aekInteger, "-12", true, -12},
        {aekInteger, "12a", false, 7},
        {aekInteger, "99999999999", true, 2147483647},
        {aekTempo, "99.5", true, 99.5},
        {aekBar, "", false, 7},
        {aekBar, ".", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.text == std::string("1.")) {
            Counted left;
            left.SetValue(7);
            EXPECT_TRUE(left.TakeText("1.", true)); // leaving the field takes it
            EXPECT_EQ(left.Value(), 1);
        }
        Counted m;
        m.SetAudioEditKind(c.kind);
        // The kind must be set first, because its range applies to the 7. Tempo starts at 10, so
        // its row really begins at 10; a refused tempo row would have to expect 10.
        m.SetValue(7);
        EXPECT_EQ(m.TakeText(c.text), c.taken);
        EXPECT_EQ(m.Value(), c.value);
        // A refused text must not notify, and neither must one that leaves the value at 7.
        EXPECT_EQ(m.changes, c.taken && c.value != 7 ? 1 : 0);
    }
}

TEST(AudioEditModel, KeysThatPass)
{
    struct Case {
        TAudioEditKind kind;
        char c;
        bool ctrl, passes;
    };
    // With Ctrl held, the codes 3 and 22 pass while 1 does not, and a digit the kind accepts is
    // refused. Backspace passes although it is no character of the kind; Enter and Escape do not.
    const Case cases[] = {
        {aekInteger, 'a', false, false}, {aekInteger, '-', false, true},     {aekInteger, '\b', false, true},
        {aekInteger, 22, true, true},    {aekInteger, 3, true, true},        {aekInteger, 1, true, false},
        {aekInteger, '5', true, false},  {aekInteger, '\r', false, false},   {aekInteger, 27, false, false},
        {aekNote, 'd', false, true},     {aekPercentage, '%', false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::AudioEditKeyPasses(c.kind, c.c, c.ctrl), c.passes) << int(c.c) << " " << c.ctrl;
}

} // namespace
