// A mono-synth card's editor window, opened as the rack opens it: the card made by its library
// name asks for its editor; a drag on a knob sets the parameter and the "Cmd" button's menu
// runs its command.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include "cards/mono/velmora_cards.h"
#include "plugins/ui/dsp_editor_window.h"
#include "support/card_rig.h"
#include "themes/button_controls.h"

namespace {

void Send(QWidget& Widget, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
{
    QMouseEvent e(Type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(&Widget, &e);
}

QPoint Centre(const TSPThemeGUIControl& C) { return {C.AbsLeft + C.Width / 2, C.AbsTop + C.Height / 2}; }

class MonoEditorWindow : public testing::Test {
protected:
    void SetUp() override { cards::InstallEditorWindows(); }
    void TearDown() override { cards::CloseEditorWindows(); }
};

TEST_F(MonoEditorWindow, KnobsAndTheCmdMenuReachTheCard)
{
    mono_test::PlayRig<mono::TVelmoraBase> rig("SPVELMORA_VER1XYZ.DLL", 44100);
    ASSERT_TRUE(rig.Card);
    mono::TVelmoraBase& card = *rig.Card;
    card.ShowEditor();
    auto* window = dynamic_cast<TDSPEditorWindow*>(card.Editor.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QWidget& panel = *window->Panel();
    EXPECT_GE(panel.width(), card.EditorWidth);
    EXPECT_GE(panel.height(), card.EditorHeight);

    // A drag upwards on oscillator 10's level knob raises it.
    const int32_t amp = card.Layout.Amp(10);
    const TSPThemeGUIControl* knob = card.Body->FindControl(amp);
    ASSERT_NE(knob, nullptr);
    const float before = card.GetParameterNormalized(amp);
    const QPoint from = Centre(*knob);
    Send(panel, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        Send(panel, QEvent::MouseMove, from - QPoint(0, 10 * step), Qt::NoButton, Qt::LeftButton);
    Send(panel, QEvent::MouseButtonRelease, from - QPoint(0, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(card.GetParameterNormalized(amp), before);

    // A click on "Cmd" pops its menu up; its item sets every level.
    ASSERT_NE(card.CommandButton, nullptr);
    const QPoint cmd = Centre(*card.CommandButton);
    Send(panel, QEvent::MouseButtonPress, cmd, Qt::LeftButton, Qt::LeftButton);
    Send(panel, QEvent::MouseButtonRelease, cmd, Qt::LeftButton, Qt::NoButton);
    QMenu* menu = panel.findChild<QMenu*>(QStringLiteral("PopupMenu"));
    ASSERT_NE(menu, nullptr);
    QAction* half = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Reset Osc Amplitudes - 0.5")) half = a;
    ASSERT_NE(half, nullptr);
    half->trigger();
    for (int32_t n = 1; n <= card.Layout.N; ++n)
        EXPECT_EQ(card.GetParameterInt(card.Layout.Amp(n)), 500) << n;
    menu->close();
}

} // namespace
