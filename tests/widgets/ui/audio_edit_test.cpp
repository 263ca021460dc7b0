/*
 * Drives a number edit with Qt mouse and key events, then checks its value, its text and how often
 * OnChange fired. Typed text becomes the value either when the typing pause has run out or when
 * the field loses focus. The tests move a manual clock and call the timer handlers themselves, so
 * no test waits for real time.
 */
#include <gtest/gtest.h>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include "widgets/tick_source.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"

namespace {

// The OnChange handler captures this, so an Edit must not be copied or moved.
struct Edit {
    TAudioEdit edit;
    int changes = 0;
    Edit()
    {
        edit.OnChange = [this](TAudioEdit&) { ++changes; };
    }
    // Types the text and lets the typing pause run out.
    void Type(const char* text, kit::ManualTickSource& clock)
    {
        edit.Field().clear();
        QTest::keyClicks(&edit.Field(), text);
        // Both steps are needed: the clock makes the pause long enough, and the tick makes the
        // field look at it. Time stands still between the keys, so half-typed text is not taken
        // over on the way.
        clock.Advance(1000);
        edit.Field().TimerTick();
    }
    QString Shown() const { return edit.Field().text(); }
};

TEST(AudioEdit, SpinButtonsStepRepeatAndTakeTheRightButtonsBigStep)
{
    Edit e;
    EXPECT_EQ(e.edit.UpButton().Tag, 553);
    EXPECT_EQ(e.edit.DownButton().Tag, 554);
    QTest::mousePress(&e.edit.UpButton(), Qt::LeftButton);
    EXPECT_TRUE(e.edit.RepeatRunning());
    EXPECT_EQ(e.edit.Value(), 1);
    for (int tick = 0; tick < 4; ++tick)
        e.edit.RepeatTick();
    // The press itself steps once. Four repeat ticks then pass without effect, and only the fifth
    // steps again.
    EXPECT_EQ(e.edit.Value(), 1);
    e.edit.RepeatTick();
    EXPECT_EQ(e.edit.Value(), 2);
    QTest::mouseRelease(&e.edit.UpButton(), Qt::LeftButton);
    EXPECT_FALSE(e.edit.RepeatRunning());
    QTest::mousePress(&e.edit.UpButton(), Qt::RightButton);
    QTest::mouseRelease(&e.edit.UpButton(), Qt::RightButton);
    // The right button adds the big step: 2 + 10 = 12.
    EXPECT_EQ(e.edit.Value(), 12);
    EXPECT_EQ(e.Shown(), "12");
    // One change each for the left press, the fifth repeat tick and the right press; releasing a
    // button adds none.
    EXPECT_EQ(e.changes, 3);

    // Keys: Up steps by Increment, Page Down by BigIncrement.
    QTest::keyClick(&e.edit.Field(), Qt::Key_Up);
    QTest::keyClick(&e.edit.Field(), Qt::Key_PageDown);
    // 12 + 1 - 10 = 3.
    EXPECT_EQ(e.edit.Value(), 3);
    EXPECT_FALSE(e.edit.RepeatRunning());
}

TEST(AudioEdit, CodeSetsShowWithoutOnChange)
{
    Edit e;
    e.edit.SetValue(2000);
    // 2000 is held at the default maximum of 1000.
    EXPECT_EQ(e.Shown(), "1000");
    e.edit.SetAudioEditKind(aekPercentage);
    e.edit.SetValue(50);
    EXPECT_EQ(e.Shown(), "50%");
    e.edit.SetAudioEditKind(aekNote);
    e.edit.SetValue(61);
    // Notes count twelve to an octave: 61 = 5 * 12 + 1, the second semitone of octave 5. Likewise
    // the D#3 typed further down is 3 * 12 + 3 = 39.
    EXPECT_EQ(e.Shown(), "C#5");
    EXPECT_EQ(e.changes, 0);
}

TEST(AudioEdit, TypedTextIsFilteredAndTakenOverAfterThePause)
{
    kit::ManualTickSource clock;
    struct Case {
        TAudioEditKind kind;
        const char* typed;
        QString shownAfter;
        double value;
    };
    // Unfinished numbers such as "1." and "-" stay on screen and leave the value at 0, so the user
    // can go on typing. Characters that do not fit the kind are dropped, which turns "1a2b" into
    // 12.
    const Case cases[] = {
        {aekReal, "1.5", "1.5", 1.5},   {aekReal, "1.", "1.", 0},     {aekReal, ".5", "0.5", 0.5},
        {aekReal, "-", "-", 0},         {aekNote, "d#3", "D#3", 39},  {aekPercentage, "120%", "120%", 120},
        {aekInteger, "1a2b", "12", 12}, {aekInteger, "-7", "-7", -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Edit e;
        e.edit.SetAudioEditKind(c.kind);
        e.edit.SetValue(0);
        e.Type(c.typed, clock);
        EXPECT_EQ(e.Shown(), c.shownAfter);
        EXPECT_EQ(e.edit.Value(), c.value);
    }
}

TEST(AudioEdit, LeavingTheFieldTakesTheTextOver)
{
    Edit e;
    // Unlike the typing pause, losing the focus does take the unfinished "1." over, as 1.
    e.edit.Field().setText("1.");
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&e.edit.Field(), &out);
    EXPECT_EQ(e.edit.Value(), 1);
    EXPECT_EQ(e.changes, 1);
}

TEST(AudioEdit, OnlyPasteAndCopyPassWithCtrl)
{
    Edit e;
    e.edit.SetAudioEditKind(aekInteger);
    e.edit.Field().clear();
    QGuiApplication::clipboard()->setText("42");
    QTest::keyClick(&e.edit.Field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.Shown(), "42");
    // Had Ctrl+A got through, everything would be selected and Backspace would empty the field.
    // That only the 2 disappears shows the key was swallowed.
    QTest::keyClick(&e.edit.Field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&e.edit.Field(), Qt::Key_Backspace);
    EXPECT_EQ(e.Shown(), "4");
}

TEST(AudioEdit, EnabledSwitchesFieldAndButtonsTogether)
{
    TAudioEdit edit;
    edit.resize(100, 30);
    edit.show();
    // The height stays at 20 although 30 was asked for; only the width follows resize.
    EXPECT_EQ(edit.height(), 20);
    EXPECT_EQ(edit.Field().geometry(), QRect(1, 1, 100 - 18 - 5, 18));
    EXPECT_EQ(edit.UpButton().parentWidget()->geometry(), QRect(100 - 18 - 3, 0, 21, 20));
    edit.SetEnabled(false);
    EXPECT_FALSE(edit.Field().isEnabled());
    EXPECT_FALSE(edit.UpButton().isEnabled());
    // SetEnabled reaches the field and the buttons but not the edit's own Qt flag, so isEnabled()
    // on the edit does not tell whether it can be used.
    EXPECT_TRUE(edit.isEnabled());
}

} // namespace
