/*
 * Checks when edits and combos report a change that is safe to act on, as opposed to the plain
 * change event. A manual clock replaces real time: tests advance it and call the control's timer
 * step themselves, so nothing waits. Typing must pause before the report, while Enter, paste,
 * combo arrows and changes from code report at once.
 */
#include <gtest/gtest.h>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include "widgets/tick_source.h"
#include "widgets/ui/key_safe_edit.h"
#include "widgets/ui/quick_controls.h"

namespace {

// Counts both events of a key-safe control and keeps the text at the last key-safe change.
template <class Control> struct Watch {
    int changes = 0, safe = 0;
    QString safeText;
    // The handlers keep this object's address, so it must not be copied or moved while the control
    // can still fire them.
    explicit Watch(Control& c, std::function<QString()> text)
    {
        c.OnChange = [this](QWidget&) { ++changes; };
        c.OnKeySafeChange = [this, text](QWidget&) {
            ++safe;
            safeText = text();
        };
    }
};

TEST(KeySafeEdit, QuickTypingReportsOnceAfterThePause)
{
    kit::ManualTickSource clock;
    TKeySafeEdit edit;
    Watch<TKeySafeEdit> w(edit, [&] { return edit.text(); });
    for (char c : {'a', 'b', 'c'}) {
        QTest::keyClick(&edit, c);
        clock.Advance(100);
        edit.TimerTick();
    }
    EXPECT_EQ(w.changes, 3);
    EXPECT_EQ(w.safe, 0);
    EXPECT_TRUE(edit.TimerActive());
    // The last key came at tick 200 and the clock stood at 300. At 600, 400 ticks after that key,
    // nothing is reported; at 800, 600 ticks after it, the report comes once and the timer stops.
    clock.Advance(300);
    edit.TimerTick();
    EXPECT_EQ(w.safe, 0);
    clock.Advance(200);
    edit.TimerTick();
    EXPECT_EQ(w.safe, 1);
    EXPECT_EQ(w.safeText, "abc");
    EXPECT_FALSE(edit.TimerActive());
}

TEST(KeySafeEdit, EnterPasteAndCodeChangesReportAtOnce)
{
    kit::ManualTickSource clock;
    TKeySafeEdit edit;
    Watch<TKeySafeEdit> w(edit, [&] { return edit.text(); });

    QTest::keyClick(&edit, Qt::Key_Return); // no change: still reports, at key up
    EXPECT_EQ(w.changes, 1);
    EXPECT_EQ(w.safe, 1);

    QGuiApplication::clipboard()->setText("Kick 01");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.safe, 2);
    EXPECT_EQ(w.safeText, "Kick 01");

    // Moves well past the last key, so setText counts as a change from code. After the 'x' below
    // the clock stands still, and the same call is held back.
    clock.Advance(1000);
    edit.setText("From code");
    EXPECT_EQ(w.safe, 3);
    EXPECT_EQ(w.safeText, "From code");

    QTest::keyClick(&edit, 'x');
    edit.setText("Too soon after a key");
    EXPECT_EQ(w.safe, 3);
}

TEST(KeySafeCombo, UpAndDownReportTheNewSelectionAtOnce)
{
    kit::ManualTickSource clock;
    TKeySafeCombo combo;
    combo.addItems({"Saw", "Square", "Sine"});
    Watch<TKeySafeCombo> w(combo, [&] { return combo.currentText(); });
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(w.safe, 1);
    EXPECT_EQ(w.safeText, "Square");
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(w.safe, 2);
    EXPECT_EQ(w.safeText, "Saw");
}

TEST(KeySafeEdit, DestroyedWhileTypingReportsNothing)
{
    kit::ManualTickSource clock;
    int safe = 0;
    {
        TKeySafeEdit edit;
        edit.OnKeySafeChange = [&](QWidget&) { ++safe; };
        QTest::keyClick(&edit, 'a');
        clock.Advance(1000);
    }
    EXPECT_EQ(safe, 0);
}

} // namespace
