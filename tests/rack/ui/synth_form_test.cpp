// The rack's window: the active-card label follows a click on a box, the routing menu checks
// the sequencer's mode and sets it, and the window refuses to close.
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include "rack/ui/synth_form.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// Drives a shown rack form with synthetic mouse events and reads back its label, popup menu and
// visibility. Action finds a menu entry by its exact text and gives null for a null menu or an
// absent entry, so the test asserts on the first lookup before it dereferences one.
QAction* Action(QMenu* Menu, const QString& Text)
{
    for (QAction* a : Menu ? Menu->actions() : QList<QAction*>())
        if (a->text() == Text) return a;
    return nullptr;
}

} // namespace

TEST(SynthForm, ActiveCardLabelRoutingMenuAndNoClosing)
{
    RackFixture f;
    TAForm_Synth form(*f.Rack);
    form.show();
    TRizudUdivRecord* card = f.Add(MakeEffect, false, 100, 100);
    ASSERT_NE(card, nullptr);
    card->Card()->ProductString = "Echo";
    rack::RackAreaWidget& area = form.Area();
    area.viewport()->repaint();
    const QPoint inBox(110, 110);
    // Press and release are sent by hand at a point inside the card placed at 100, 100. Qt reports
    // the buttons still held after the event, hence the left button on press and none on release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(inBox), area.viewport()->mapToGlobal(QPointF(inBox)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area.viewport(), &e);
    }
    EXPECT_EQ(form.ActiveCardLabel()->text(), "Active Plugin: Echo");

    int32_t mode = rack::kActivePlugin;
    // Both hooks capture the local mode by reference, so the triggered entry's choice can be read
    // straight from it.
    area.Commands().GetRoutingMode = [&] { return mode; };
    area.Commands().SetRoutingMode = [&](int32_t Mode) { mode = Mode; };
    QTest::mouseClick(form.findChild<QPushButton*>("QuickButton1"), Qt::LeftButton);
    ASSERT_NE(Action(form.PopupMenu(), "MIDI to active plugin"), nullptr);
    EXPECT_TRUE(Action(form.PopupMenu(), "MIDI to active plugin")->isChecked());
    EXPECT_FALSE(Action(form.PopupMenu(), "MIDI Auto")->isChecked());
    Action(form.PopupMenu(), "MIDI to tracks by channel")->trigger();
    EXPECT_EQ(mode, rack::kTracksByChannel);

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
}
