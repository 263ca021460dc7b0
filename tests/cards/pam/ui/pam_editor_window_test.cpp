// The Universal card's editor in the card's real window, offscreen: the top row and an
// oscillator's column switch pages by mouse clicks, and a page draws the same image every time.
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "cards/pam/pam_editor.h"
#include "cards/pam/pam_placement.h"
#include "cards/zrp/zrp_services.h"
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

// Delivers one mouse event straight to the widget. sendEvent is synchronous, so the handler has
// already run when this returns. Button is the one that caused the event and Held the ones down
// afterwards, so a left press passes LeftButton in both places.
void Send(QWidget& Widget, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
{
    // Qt wants the same point in local and in global coordinates; deriving one from the other
    // keeps them in agreement wherever the offscreen window lies.
    QMouseEvent e(Type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(&Widget, &e);
}

// Clicks the middle of a themed control. These controls are not widgets of their own: the events
// go to the drawn panel at the control's absolute position, so a control at left 100 with width 50
// is hit at x = 125.
void ClickAt(QWidget& Widget, const TSPThemeGUIControl& C)
{
    const QPoint at(C.AbsLeft + C.Width / 2, C.AbsTop + C.Height / 2);
    Send(Widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // On a release Qt leaves the released button out of the held set, hence NoButton last.
    Send(Widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // Queued work, such as a repaint the click asked for, runs here before the test looks at the
    // result.
    QApplication::processEvents();
}

// Hashes the pixels of a control's rectangle as the widget draws them now. The rectangle is read
// at the call, whether or not the control is showing, so a hidden page can still name the area to
// compare.
size_t HashOf(QWidget& Widget, const TSPThemeGUIControl& C)
{
    // The image has to stay in a local: the string_view below points into its bytes.
    const QImage image = Widget.grab(QRect(C.AbsLeft, C.AbsTop, C.Width, C.Height)).toImage();
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(image.constBits()), size_t(image.sizeInBytes())));
}

// Opens cards in real editor windows. The sampler scope is a member, so it is built before SetUp
// and freed after TearDown; windows are therefore closed while the sampler still exists. Cards are
// locals of the test bodies and go before TearDown.
class UniversalEditorWindow : public testing::Test {
protected:
    void SetUp() override { cards::InstallEditorWindows(); }
    void TearDown() override { cards::CloseEditorWindows(); }
    // A new card with its editor window open; the window's drawn panel, or null.
    QWidget* Open(std::unique_ptr<pam_test::EditorCard<true>>& Card)
    {
        // The caller owns the card, and the card owns the window through Editor, so the returned
        // panel pointer is good until Editor is reset. The card is initialised before its editor
        // is shown.
        Card = std::make_unique<pam_test::EditorCard<true>>();
        Card->Initialize();
        Card->ShowEditor();
        auto* window = dynamic_cast<TDSPEditorWindow*>(Card->Editor.get());
        QApplication::processEvents();
        return window ? window->Panel() : nullptr;
    }
    GlobalSamplerScope global;
};

TEST_F(UniversalEditorWindow, ClickingOsc3ThenEnvShowsThatPage)
{
    std::unique_ptr<pam_test::EditorCard<true>> card;
    QWidget* drawn = Open(card);
    ASSERT_NE(drawn, nullptr);
    QWidget& panel = *drawn;
    // Caption alone is not enough to pick a button here, so the group key must match too: "Env" is
    // looked for in the first group of oscillator 3.
    auto find = [&](const char* Caption, int32_t Group) -> TSPThemeGUINoteBookButton* {
        for (TSPThemeGUINoteBookButton* b : card->EditorUi.Buttons)
            if (b->Caption == Caption && b->GroupKey == Group) return b;
        return nullptr;
    };
    // Turns a page slot and oscillator number into an index into the card's panel list.
    auto page = [&](int32_t Slot, int32_t Osc) { return card->Panels[size_t(card->EditorUi.Panels.Of(Slot, Osc))]; };
    TSPThemeGUINoteBookButton* osc3 = find("Osc3", kTopGroup);
    TSPThemeGUINoteBookButton* env = find("Env", OscGroup(3, 0));
    ASSERT_NE(osc3, nullptr);
    ASSERT_NE(env, nullptr);
    // The starting state is checked first, so that the expectations after the click prove a
    // change.
    EXPECT_TRUE(page(kMainPage, 1)->IsShowing());
    EXPECT_FALSE(page(kOscPage, 3)->IsShowing());

    ClickAt(panel, *osc3);
    EXPECT_TRUE(page(kOscPage, 3)->IsShowing());
    EXPECT_FALSE(page(kMainPage, 1)->IsShowing());
    EXPECT_TRUE(page(kOscWavePage, 3)->IsShowing());
    // The wave page's rectangle serves for all three hashes, also after the page is hidden, so the
    // last one compares the same area with other contents.
    const TSPThemeGUIPanel& wave = *page(kOscWavePage, 3);
    // Invalidating before each of the two hashes forces a fresh drawing, so equal hashes mean that
    // the drawing repeats and not that old pixels were kept.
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
    // Oscillator 2 has an envelope page too; it must stay hidden, which shows that the click
    // reached the column of oscillator 3.
    EXPECT_FALSE(page(kOscEnvPage, 2)->IsShowing());
    QApplication::processEvents();
    EXPECT_NE(HashOf(panel, wave), waveHash);
    // The window goes first, while the card it shows is still whole.
    card->Editor.reset();
}

// The window's Menu button > "Copy Preset To Index" copies the drawn envelopes, value maps and
// texts of the program along with its parameters.
TEST_F(UniversalEditorWindow, CopyPresetFromTheWindowTakesTheProgramsDrawnDataAlong)
{
    auto card = std::make_unique<pam_test::EditorCard<true>>();
    card->Initialize();
    // Program 3 gets hand-made data of each kind, an envelope point, a value map entry, a text and
    // a name, before the editor opens. Without it the copied program could look right with nothing
    // carried over.
    card->State.GetEnvelope(3, 1, 3, true)->AddPoint(0.5f, 120.0f);
    card->State.GetValueMap(3, 1, 1, true)->Values[7] = 0.75f;
    card->ProgramTexts[3] = "drawn by hand";
    card->SetProgramName(3, "Lead");
    card->SetProgram(3);
    // The written program block serves as the measure of equality: comparing its bytes covers
    // whatever the block stores.
    const auto program = [&](int32_t P) {
        TMemoryStream m;
        card->State.WriteProgramBlock(P, m);
        return m.Bytes();
    };
    ASSERT_FALSE(program(3).empty());
    // If 7 already equalled 3, the equality at the end would hold without a copy having been made.
    ASSERT_NE(program(7), program(3));
    card->ShowEditor();
    auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
    ASSERT_NE(window, nullptr);
    auto* menuButton = window->findChild<QPushButton*>("btnMenu");
    ASSERT_NE(menuButton, nullptr);
    menuButton->click();
    QApplication::processEvents();
    QMenu* tools = nullptr;
    // The click has just opened the tools menu, so it is found as a visible menu among the
    // window's children.
    for (QMenu* m : window->findChildren<QMenu*>())
        if (m->isVisible()) tools = m;
    ASSERT_NE(tools, nullptr);
    QAction* copy = tlv_test::MenuItem(tools, QStringLiteral("Copy Preset To Index"));
    ASSERT_NE(copy, nullptr);
    // The scripted answer has to be in place before the action is triggered, because the action
    // asks for the target index while it runs.
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectAskText("Where", true, "7");
    copy->trigger();
    tools->close();
    EXPECT_TRUE(ui.AllAnswered());
    // Copying also moves the card from program 3 to the target program.
    EXPECT_EQ(card->CurrentProgram, 7);
    EXPECT_EQ(program(7), program(3));
    EXPECT_EQ(card->ProgramTexts[7], "drawn by hand");
    // A copy of its own, not the same objects.
    EXPECT_NE(card->State.GetEnvelope(7, 1, 3, false), card->State.GetEnvelope(3, 1, 3, false));
    card->Editor.reset();
}

// "VModX" in the top row shows the extended-modulation area; each of its six page buttons shows
// its page at the page's place, and each entry button its own editor panel, with no two
// buttons of a page on each other.
TEST_F(UniversalEditorWindow, ClickingThroughTheExtendedModulationPagesShowsEachInItsPlace)
{
    std::unique_ptr<pam_test::EditorCard<true>> card;
    QWidget* drawn = Open(card);
    ASSERT_NE(drawn, nullptr);
    QWidget& panel = *drawn;
    auto rect = [](const TSPThemeGUIControl& C) {
        return std::array<int32_t, 4>{C.AbsLeft, C.AbsTop, C.Width, C.Height};
    };
    // Strict comparisons let neighbours share an edge: with one control at left 0, width 10 and
    // the next at left 10, the test 10 < 0 + 10 fails and they do not meet.
    auto meet = [](const TSPThemeGUIControl& A, const TSPThemeGUIControl& B) {
        return A.AbsLeft < B.AbsLeft + B.Width && B.AbsLeft < A.AbsLeft + A.Width && A.AbsTop < B.AbsTop + B.Height &&
               B.AbsTop < A.AbsTop + A.Height;
    };
    TSPThemeGUINoteBookButton* vmodx = nullptr;
    for (TSPThemeGUINoteBookButton* b : card->UiButtons)
        if (b && b->Caption == "VModX") vmodx = b;
    ASSERT_NE(vmodx, nullptr);
    // ModX is an index into Panels, and the cast to size_t below would turn a negative one into a
    // huge number.
    ASSERT_GE(card->Ui.ModX, 0);
    TSPThemeGUIPanel& area = *card->Panels[size_t(card->Ui.ModX)];
    EXPECT_FALSE(area.IsShowing());
    ClickAt(panel, *vmodx);
    ASSERT_TRUE(area.IsShowing());
    const TSPThemeGUIPanel& master = *card->Panels[size_t(card->Ui.Master)];
    const int32_t top = master.AbsTop + master.Height + 21; // the card's page area
    // As wide as the body from the master panel's left, ending at the editor's edge.
    EXPECT_EQ(rect(area), (std::array<int32_t, 4>{master.AbsLeft, top, card->EditorWidth - master.AbsLeft, 240}));

    const char* pages[] = {"Env..10", "Env..20", "Env..30", "Maps1", "Maps2", "Dual.."};
    for (int32_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(pages[k]);
        std::vector<TSPThemeGUINoteBookButton*> selectors, entries;
        // Group 500 holds the six page selectors; the entry buttons of page k carry 400 + k.
        for (TSPThemeGUINoteBookButton* b : card->ModXButtons)
            (b->GroupKey == 500 ? selectors : entries).push_back(b);
        TSPThemeGUINoteBookButton* selector = nullptr;
        for (TSPThemeGUINoteBookButton* b : selectors)
            if (b->Caption == pages[k]) selector = b;
        ASSERT_NE(selector, nullptr);
        ClickAt(panel, *selector);
        TSPThemeGUIPanel& page = *card->Panels[size_t(card->Ui.ModXPages[size_t(k)])];
        ASSERT_TRUE(page.IsShowing());
        // The page sits 64 pixels right of the area's left edge, past the selectors, and 2 below
        // its top; 2 + 235 = 237 stays within the area's height of 240.
        EXPECT_EQ(rect(page), (std::array<int32_t, 4>{area.AbsLeft + 64, area.AbsTop + 2, 713, 235}));
        for (int32_t o = 0; o < 6; ++o)
            if (o != k) {
                EXPECT_FALSE(card->Panels[size_t(card->Ui.ModXPages[size_t(o)])]->IsShowing()) << o;
            }
        std::vector<TSPThemeGUINoteBookButton*> shown;
        for (TSPThemeGUINoteBookButton* b : card->ModXButtons)
            if (b->IsShowing()) shown.push_back(b);
        // Six selectors stay visible beside the open page's entries: 6 + 10 = 16 buttons on the
        // first five pages, 6 + 6 = 12 on "Dual..".
        EXPECT_EQ(shown.size(), 6u + (k == 5 ? 6u : 10u));
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE(meet(*shown[a], *shown[b])) << shown[a]->Caption << " / " << shown[b]->Caption;
        // Each entry's button shows its own editor panel, below the row of buttons.
        int32_t j = 0;
        // j counts the entries of page k as they come, so the order of ModXButtons within a group
        // has to match the numbering of ModXEntry.
        for (TSPThemeGUINoteBookButton* b : entries) {
            if (b->GroupKey != 400 + k) continue;
            ClickAt(panel, *b);
            TSPThemeGUIPanel& entry = *card->Panels[size_t(card->ModXEntry(k, j))];
            EXPECT_TRUE(entry.IsShowing()) << b->Caption;
            EXPECT_EQ(rect(entry), (std::array<int32_t, 4>{page.AbsLeft + 2, page.AbsTop + 20, 706, 212}));
            EXPECT_FALSE(meet(*b, entry)) << b->Caption;
            if (j > 0) {
                EXPECT_FALSE(card->Panels[size_t(card->ModXEntry(k, j - 1))]->IsShowing()) << b->Caption;
            }
            ++j;
        }
        EXPECT_EQ(j, k == 5 ? 6 : 10);
    }
    // The pads page: each pad's controller sits on its own pad panel, and a drag on the first
    // moves that pad's X and Y. (The drag starts off the pad's centre: a fader of the always
    // shown "Rozu" panel lies there.)
    for (int32_t pad = 0; pad < 6; ++pad) {
        const TSPThemeGUIControl* c = card->PadControllers[size_t(pad)];
        ASSERT_NE(c, nullptr) << pad;
        EXPECT_EQ(c->Parent, card->Panels[size_t(card->Ui.Pads[size_t(pad)])]) << pad;
        EXPECT_EQ(c->Left, 8);
        EXPECT_EQ(c->Top, 8);
    }
    // The loop above ended on "Dual.." with its last entry open, so the first pad has to be
    // brought up before it can be dragged.
    for (TSPThemeGUINoteBookButton* b : card->ModXButtons)
        if (b->Caption == "ModXY1") ClickAt(panel, *b);
    TSPThemeGUIControl& pad = *card->PadControllers[0];
    ASSERT_TRUE(pad.IsShowing());
    const auto [rx, ry] = zrp::PadRoles(card->Roles, 0);
    const int32_t px = card->Roles.ParamOf(rx), py = card->Roles.ParamOf(ry);
    // The drag runs from a quarter across and three quarters down to three quarters across and a
    // quarter down. Y grows upwards on the pad, so both values should end near 0.75.
    const QPoint from(pad.AbsLeft + pad.Width / 4, pad.AbsTop + pad.Height * 3 / 4);
    const QPoint at(pad.AbsLeft + pad.Width * 3 / 4, pad.AbsTop + pad.Height / 4);
    const float x0 = card->GetParameterNormalized(px), y0 = card->GetParameterNormalized(py);
    Send(panel, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move is caused by no button, but the left one is still held; that is what makes it a drag.
    Send(panel, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    Send(panel, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    // The tolerance takes up the rounding of the end point to whole pixels. The starting value is
    // printed on failure, to tell a pad that did not move from one that moved wrongly.
    EXPECT_NEAR(card->GetParameterNormalized(px), 0.75f, 0.02f) << x0;
    EXPECT_NEAR(card->GetParameterNormalized(py), 0.75f, 0.02f) << y0;
    card->Editor.reset();
}

// "Seq64" in the title row shows the sequencer page in place of the instrument page: the Rozu
// page and its controls, none of the oscillator pages or the lower notebook; "Seq64x1" turns to
// the first sequencer's page, and "Instr" brings the instrument page back.
TEST_F(UniversalEditorWindow, ClickingSeq64ShowsTheRozuPageInPlaceOfTheInstrumentPageAndInstrBringsItBack)
{
    std::unique_ptr<pam_test::EditorCard<true>> card;
    QWidget* drawn = Open(card);
    ASSERT_NE(drawn, nullptr);
    QWidget& panel = *drawn;
    auto titleButton = [&](const char* Caption) -> TSPThemeGUINoteBookButton* {
        const TSPThemeGUIPanel& title = *card->Panels[size_t(card->TitlePanelIndex)];
        // The title panel holds other kinds of children as well; the cast gives null for those and
        // they are passed over.
        for (int32_t i = 0; i < title.Children.Count(); ++i)
            if (auto* b = dynamic_cast<TSPThemeGUINoteBookButton*>(title.Children[i]); b && b->Caption == Caption)
                return b;
        return nullptr;
    };
    TSPThemeGUINoteBookButton* seq64 = titleButton("Seq64");
    TSPThemeGUINoteBookButton* instr = titleButton("Instr");
    ASSERT_NE(seq64, nullptr);
    ASSERT_NE(instr, nullptr);
    ASSERT_NE(card->SeqPageButtons[0], nullptr);
    auto shows = [&](int32_t Index) { return card->Panels[size_t(Index)]->IsShowing(); };
    // The steps control is found by its parameter number and stands for the Rozu page's contents:
    // it must appear and vanish with the page.
    TSPThemeGUIControl* steps = card->Body->FindControl(pam::kFirstSeq64Player + synth::kRozuSteps);
    ASSERT_NE(steps, nullptr);
    const int32_t instrumentPages[] = {card->Ui.Container, card->EditorUi.Panels.Of(kMainPage), card->Ui.Filters};
    auto instrumentShows = [&] {
        for (int32_t p : instrumentPages)
            if (!shows(p)) return false;
        return true;
    };
    // Not the plain opposite of instrumentShows: that one needs all three panels visible, this one
    // needs all three hidden and the lower notebook's two panels as well. A half-switched page
    // fails both.
    auto instrumentHidden = [&] {
        for (int32_t p : instrumentPages)
            if (shows(p)) return false;
        return !shows(card->ReverbPanel) && !shows(card->Seq1Panel);
    };
    EXPECT_TRUE(instrumentShows());
    EXPECT_FALSE(shows(card->SeqContainer));
    EXPECT_FALSE(steps->IsShowing());

    ClickAt(panel, *seq64);
    EXPECT_TRUE(shows(card->SeqContainer));
    EXPECT_TRUE(shows(card->RozuPanel));
    EXPECT_TRUE(shows(card->ArpPanel));
    EXPECT_TRUE(steps->IsShowing());
    EXPECT_FALSE(shows(card->SeqPanels[0]));
    EXPECT_TRUE(instrumentHidden());
    EXPECT_TRUE(shows(card->Ui.Master)); // the master row stays above both pages

    ClickAt(panel, *card->SeqPageButtons[0]);
    EXPECT_TRUE(shows(card->SeqPanels[0]));
    EXPECT_FALSE(shows(card->RozuPanel));
    EXPECT_FALSE(steps->IsShowing());

    ClickAt(panel, *instr);
    EXPECT_TRUE(instrumentShows());
    EXPECT_FALSE(shows(card->SeqContainer));
    // The sequencer page was the one selected when "Instr" was clicked, so it must go out of sight
    // along with its container.
    EXPECT_FALSE(shows(card->SeqPanels[0]));
    card->Editor.reset();
}

} // namespace
