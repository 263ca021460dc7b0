// The Universal card's editor in the card's real window, offscreen: the top row and an
// oscillator's column switch pages by mouse clicks, and a page draws the same image every time.
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cards/pam/pam_editor.h"
#include "foundation/streams.h"
#include "scripted_user_interface.h"
#include "menu_items.h"
#include "pam_editor_card.h"
#include "plugins/ui/dsp_editor_window.h"
#include "sampler/sampler.h"
#include "themes/button_controls.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

void Send(QWidget& Widget, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
{
    QMouseEvent e(Type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(&Widget, &e);
}

void ClickAt(QWidget& Widget, const TSPThemeGUIControl& C)
{
    const QPoint at(C.AbsLeft + C.Width / 2, C.AbsTop + C.Height / 2);
    Send(Widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(Widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
}

size_t HashOf(QWidget& Widget, const TSPThemeGUIControl& C)
{
    const QImage image = Widget.grab(QRect(C.AbsLeft, C.AbsTop, C.Width, C.Height)).toImage();
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(image.constBits()), size_t(image.sizeInBytes())));
}

class UniversalEditorWindow : public testing::Test {
protected:
    void SetUp() override { cards::InstallEditorWindows(); }
    void TearDown() override { cards::CloseEditorWindows(); }
    GlobalSamplerScope global;
};

TEST_F(UniversalEditorWindow, ClickingOsc3ThenEnvShowsThatPage)
{
    auto card = std::make_unique<pam_test::EditorCard<true>>();
    card->Initialize();
    card->ShowEditor();
    auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
    ASSERT_NE(window, nullptr);
    QWidget& panel = *window->Panel();
    QApplication::processEvents();
    auto find = [&](const char* Caption, int32_t Group) -> TSPThemeGUINoteBookButton* {
        for (TSPThemeGUINoteBookButton* b : card->EditorUi.Buttons)
            if (b->Caption == Caption && b->GroupKey == Group) return b;
        return nullptr;
    };
    auto page = [&](int32_t Slot, int32_t Osc) { return card->Panels[size_t(card->EditorUi.Panels.Of(Slot, Osc))]; };
    TSPThemeGUINoteBookButton* osc3 = find("Osc3", kTopGroup);
    TSPThemeGUINoteBookButton* env = find("Env", OscGroup(3, 0));
    ASSERT_NE(osc3, nullptr);
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(page(kMainPage, 1)->IsShowing());
    EXPECT_FALSE(page(kOscPage, 3)->IsShowing());

    ClickAt(panel, *osc3);
    EXPECT_TRUE(page(kOscPage, 3)->IsShowing());
    EXPECT_FALSE(page(kMainPage, 1)->IsShowing());
    EXPECT_TRUE(page(kOscWavePage, 3)->IsShowing());
    const TSPThemeGUIPanel& wave = *page(kOscWavePage, 3);
    card->Body->Invalidate(true);
    QApplication::processEvents();
    const size_t waveHash = HashOf(panel, wave);
    card->Body->Invalidate(true);
    QApplication::processEvents();
    EXPECT_EQ(HashOf(panel, wave), waveHash);

    ClickAt(panel, *env);
    EXPECT_TRUE(page(kOscEnvPage, 3)->IsShowing());
    EXPECT_TRUE(page(kOscAmpEnvPanel, 3)->IsShowing());
    EXPECT_FALSE(page(kOscWavePage, 3)->IsShowing());
    EXPECT_FALSE(page(kOscEnvPage, 2)->IsShowing());
    QApplication::processEvents();
    EXPECT_NE(HashOf(panel, wave), waveHash);
    card->Editor.reset();
}

// The window's Menu button > "Copy Preset To Index" copies the drawn envelopes, value maps and
// texts of the program along with its parameters.
TEST_F(UniversalEditorWindow, CopyPresetFromTheWindowTakesTheProgramsDrawnDataAlong)
{
    auto card = std::make_unique<pam_test::EditorCard<true>>();
    card->Initialize();
    card->State.GetEnvelope(3, 1, 3, true)->AddPoint(0.5f, 120.0f);
    card->State.GetValueMap(3, 1, 1, true)->Values[7] = 0.75f;
    card->ProgramTexts[3] = "drawn by hand";
    card->SetProgramName(3, "Lead");
    card->SetProgram(3);
    const auto program = [&](int32_t P) {
        TMemoryStream m;
        card->State.WriteProgramBlock(P, m);
        return m.Bytes();
    };
    ASSERT_FALSE(program(3).empty());
    ASSERT_NE(program(7), program(3));
    card->ShowEditor();
    auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
    ASSERT_NE(window, nullptr);
    auto* menuButton = window->findChild<QPushButton*>("btnMenu");
    ASSERT_NE(menuButton, nullptr);
    menuButton->click();
    QApplication::processEvents();
    QMenu* tools = nullptr;
    for (QMenu* m : window->findChildren<QMenu*>())
        if (m->isVisible()) tools = m;
    ASSERT_NE(tools, nullptr);
    QAction* copy = tlv_test::MenuItem(tools, QStringLiteral("Copy Preset To Index"));
    ASSERT_NE(copy, nullptr);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectAskText("Where", true, "7");
    copy->trigger();
    tools->close();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(card->CurrentProgram, 7);
    EXPECT_EQ(program(7), program(3));
    EXPECT_EQ(card->ProgramTexts[7], "drawn by hand");
    // A copy of its own, not the same objects.
    EXPECT_NE(card->State.GetEnvelope(7, 1, 3, false), card->State.GetEnvelope(3, 1, 3, false));
    card->Editor.reset();
}

} // namespace
