/*
 * Works the rack, its card menus and its card editors with mouse clicks, then waits for the window
 * that should come. The two sweeps fill the hooks of a Sweep and leave the loop to SweepItems,
 * with ChooseAndClose clearing up after each choice. For the Universal card, the Show functions
 * click through its page buttons and check that the editor is on screen, while their counterparts
 * read the card's state directly. Those pairs rely on the same indices on both sides, so that a
 * test compares an editor with its own data.
 */
#include "ui/journey/rack_steps.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtTest/QTest>

#include "app/ui/main_window.h"
#include "cards/pam/pam_editor.h"
#include "cards/pam/pam_state.h"
#include "cards/pam/pam_synth.h"
#include "plugins/ui/dsp_editor_window.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/value_array_editor.h"
#include "rack/card_panel.h"
#include "rack/synth.h"
#include "rack/ui/synth_form.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"

namespace journey {

namespace {

void Nothing(QWidget*) {}

// The tool window under test stays up while its own commands run.
std::function<bool(QWidget*)> Keep(QWidget* window)
{
    return [window](QWidget* w) { return w == window; };
}

} // namespace

QStringList AddMenuPath(TAForm_Main* main, const QString& card)
{
    // The listing closes the menu again, so the item still has to be chosen by the path returned.
    // The first item with that last caption wins, whichever submenu holds it.
    for (const QStringList& path : PopupItems([&] { return OpenRackMenu(main); }))
        if (path.back() == card) return path;
    ADD_FAILURE() << "the rack's menu has no card " << card.toStdString();
    return {};
}

TRizudUdivRecord* AddCard(TAForm_Main* main, const QString& card)
{
    const QStringList path = AddMenuPath(main, card);
    return path.isEmpty() ? nullptr : AddFromRackMenu(main, path.join(QLatin1Char('/')));
}

TDSPEditorWindow* OpenCardEditor(TAForm_Main* main, TRizudUdivRecord& record)
{
    JOURNEY_STEP("a double click on the box of " + record.Caption);
    TAForm_Synth* rack = ShowRack(main);
    if (!rack) return nullptr;
    const auto* panel = static_cast<TRizudUdivPanel*>(record.Panel);
    // The panel's place is in the scrolled area's coordinates and the click goes to the viewport,
    // so the scroll is taken off: with Left 300 and a scroll of 120 the click lands at x = 188, 8
    // pixels inside the box.
    const TPoint scroll = rack->Area().ScrollOffset();
    DoubleClick(rack->Area().viewport(), {panel->Left - scroll.X + 8, panel->Top - scroll.Y + 8});
    TDSPEditorWindow* window = nullptr;
    for (int i = 0; i < 40 && !window; ++i) {
        Pump(50);
        // Matching by card passes over editors that other cards have open; one already open for
        // this card counts. The outer loop gives it 40 rounds of 50 ms, about two seconds.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<TDSPEditorWindow*>(w);
                e && e->isVisible() && e->Panel()->Card() == record.Card())
                window = e;
    }
    if (!window) ADD_FAILURE() << "no editor came; windows:" << ShownWindows();
    return window;
}

QWidget* OpenFromCardMenu(TAForm_Main* main, TRizudUdivRecord& card, const QString& item,
                          const std::function<QWidget*()>& shown)
{
    JOURNEY_STEP(item.toStdString() + " from the card's menu");
    if (!ChooseCardMenu(main, card, item)) return nullptr;
    QWidget* window = nullptr;
    // The assignment is meant: each poll stores what `shown` gives, and a null keeps it waiting,
    // for up to 2000 ms.
    PumpUntil([&] { return bool(window = shown()); }, 2000);
    if (!window) ADD_FAILURE() << item.toStdString() << " showed no window; windows:" << ShownWindows();
    return window;
}

bool ChooseBarCommand(QWidget* window, const QString& caption)
{
    auto* bar = window->findChild<QMenuBar*>();
    if (bar)
        for (QAction* a : bar->actions())
            if (!a->menu() && PlainCaption(a->text()).trimmed() == caption) {
                // An action is no widget, so the click goes to the bar at the action's place. True
                // tells that the click was sent, not that the command ran.
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
                return true;
            }
    ADD_FAILURE() << "no command " << caption.toStdString() << " on the menu bar of "
                  << window->windowTitle().toStdString();
    return false;
}

std::vector<QStringList> SweepMenuBar(QWidget* window, const LeaveOutItem& leaveOut)
{
    JOURNEY_STEP("every command of the menus of " + window->windowTitle().toStdString());
    auto* bar = window->findChild<QMenuBar*>();
    // The comma records the failure and then returns its right side.
    if (!bar) return ADD_FAILURE() << "no menu bar", std::vector<QStringList>{};
    Sweep sweep;
    sweep.List = [bar] {
        std::vector<QStringList> items;
        // An entry without a menu gives a path of one caption, menu items give two or more; Choose
        // tells the two apart by that length.
        for (QAction* top : bar->actions())
            if (top->menu() && top->isVisible())
                LeafItems(top->menu(), {PlainCaption(top->text()).trimmed()}, items);
            else if (!top->menu() && top->isVisible() && top->isEnabled())
                items.push_back({PlainCaption(top->text()).trimmed()});
        return items;
    };
    sweep.Choose = [window](const QStringList& steps) {
        return ChooseAndClose(
            [&] { return steps.size() > 1 ? ChooseMenu(window, steps) : ChooseBarCommand(window, steps.front()); },
            Nothing, 60, Keep(window));
    };
    sweep.LeaveOut = [leaveOut](const QStringList& steps) {
        return steps.back() == QStringLiteral("Exit") || (leaveOut && leaveOut(steps));
    };
    // A window that went is reported, then shown again so that the rest of the sweep has something
    // to click.
    sweep.After = [window](const QStringList&) {
        EXPECT_TRUE(window->isVisible()) << "the window went";
        if (!window->isVisible()) window->show();
    };
    return SweepItems(sweep);
}

std::vector<QStringList> SweepButtonMenu(QWidget* window, const char* name, const LeaveOutItem& leaveOut)
{
    JOURNEY_STEP(std::string("every command of the menu of the button ") + name);
    auto* button = Child<QPushButton>(window, name);
    if (!button) return {};
    Sweep sweep;
    // Each round that chooses an item clicks the button twice: once here to list the menu, which
    // is closed again, and once in Choose.
    sweep.List = [button] { return PopupItems([button] { return OpenButtonMenu(button); }); };
    sweep.Choose = [window, button](const QStringList& steps) {
        return ChooseAndClose([&] { return OpenButtonMenu(button) && ChoosePopup(steps); }, Nothing, 60, Keep(window));
    };
    sweep.LeaveOut = leaveOut;
    sweep.After = [window](const QStringList&) {
        EXPECT_TRUE(window->isVisible()) << "the window went";
        if (!window->isVisible()) window->show();
    };
    return SweepItems(sweep);
}

void ClickEach(QWidget* window, const std::vector<const char*>& buttons)
{
    for (const char* name : buttons) {
        JOURNEY_STEP(std::string("the button ") + name);
        auto* button = Child<QPushButton>(window, name);
        // A missing button is passed over and the others are still clicked; a disabled one is
        // reported, yet clicked too.
        if (!button) continue;
        EXPECT_TRUE(button->isEnabled()) << name << " is disabled";
        ChooseAndClose(
            [button] {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            },
            Nothing, 60, Keep(window));
        ClosePopups();
        EXPECT_TRUE(window->isVisible()) << "the window went";
    }
}

bool IsUniversal(const TDSPPLuginX* card) { return dynamic_cast<const pam::TPAMSynth*>(card) != nullptr; }

bool ShowUniversalPage(TDSPEditorWindow& window, TDSPPLuginX& card,
                       const std::vector<std::pair<const char*, int32_t>>& path)
{
    auto* pam = dynamic_cast<pam::TPAMSynth*>(&card);
    if (!pam) return ADD_FAILURE() << "not a Universal card", false;
    // Order counts: a button is looked up only after the ones before it were clicked, and must be
    // showing by then. `window` has to be the editor of this same card, since the button's bounds
    // are taken as places on its panel.
    for (const auto& [caption, group] : path) {
        TSPThemeGUINoteBookButton* button = nullptr;
        for (TSPThemeGUINoteBookButton* b : pam->EditorUi.Buttons)
            if (b->Caption == caption && b->GroupKey == group) button = b;
        if (!button || !button->IsShowing()) return ADD_FAILURE() << "no button " << caption << " shown", false;
        const KRect r = button->BoundsRect();
        QTest::mouseClick(window.Panel(), Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        Pump(20);
    }
    return true;
}

namespace {

// The first oscillator's envelope of that editor (0 amp, 1 pitch), its page shown.
TSPThemeGUIEnvelopeEditor* ShowEnvelope(TDSPEditorWindow& window, TDSPPLuginX& card, size_t editor)
{
    // `editor` picks a row of kEnvelopeEditors, and Envelope() takes its slot from the same row,
    // so editor and data belong together.
    const char* page = pam::kEnvelopeEditors[editor].Panel == pam::kOscAmpEnvPanel ? "Amp" : "Pitch";
    JOURNEY_STEP(std::string("Osc1, Env and ") + page + " on the card's panel");
    auto* pam = dynamic_cast<pam::TPAMSynth*>(&card);
    if (!pam) return ADD_FAILURE() << "not a Universal card", nullptr;
    if (!ShowUniversalPage(window, *pam,
                           {{"Osc1", pam::kTopGroup}, {"Env", pam::OscGroup(1, 0)}, {page, pam::OscGroup(1, 2)}}))
        return nullptr;
    TSPThemeGUIEnvelopeEditor* shown = pam->EditorUi.Envelopes[0][editor];
    if (!shown || !shown->IsShowing()) return ADD_FAILURE() << "the " << page << " envelope is not shown", nullptr;
    return shown;
}

// Reads the state of the current program without touching the screen, so a change of program can
// give another envelope. Another kind of card gives null with no failure recorded.
TMPEnvelopeData* Envelope(TDSPPLuginX& card, size_t editor)
{
    auto* pam = dynamic_cast<pam::TPAMSynth*>(&card);
    return pam ? pam->PamState->Envelope(pam->CurrentProgram, 0, pam::kEnvelopeEditors[editor].Slot) : nullptr;
}

} // namespace

TSPThemeGUIEnvelopeEditor* ShowAmpEnvelope(TDSPEditorWindow& window, TDSPPLuginX& card)
{
    return ShowEnvelope(window, card, 0);
}

TSPThemeGUIEnvelopeEditor* ShowPitchEnvelope(TDSPEditorWindow& window, TDSPPLuginX& card)
{
    return ShowEnvelope(window, card, 1);
}

TMPEnvelopeData* AmpEnvelope(TDSPPLuginX& card) { return Envelope(card, 0); }

TMPEnvelopeData* PitchEnvelope(TDSPPLuginX& card) { return Envelope(card, 1); }

TSPThemeGUIValueArrayEditor* ShowHarmonicAmps(TDSPEditorWindow& window, TDSPPLuginX& card)
{
    JOURNEY_STEP("Osc1, Wave and Harmonic on the card's panel");
    auto* pam = dynamic_cast<pam::TPAMSynth*>(&card);
    if (!pam) return ADD_FAILURE() << "not a Universal card", nullptr;
    if (!ShowUniversalPage(
            window, *pam, {{"Osc1", pam::kTopGroup}, {"Wave", pam::OscGroup(1, 0)}, {"Harmonic", pam::OscGroup(1, 1)}}))
        return nullptr;
    // The same pair of indices as in HarmonicAmps; a change to one needs the other.
    TSPThemeGUIValueArrayEditor* editor = pam->EditorUi.ValueArrays[0][0];
    if (!editor || !editor->IsShowing()) return ADD_FAILURE() << "the harmonic amplitudes are not shown", nullptr;
    return editor;
}

TValueMap* HarmonicAmps(TDSPPLuginX& card)
{
    auto* pam = dynamic_cast<pam::TPAMSynth*>(&card);
    return pam ? pam->PamState->ValueMap(pam->CurrentProgram, 0, 0) : nullptr;
}

namespace {

// What get reads of the card when it is a Universal card; nothing otherwise.
template <class Get> auto OfUniversal(TDSPPLuginX& card, Get&& get)
{
    auto* pam = dynamic_cast<pam::TPAMSynth*>(&card);
    // The braces make an empty value of whatever type `get` returns: a null pointer for the
    // editors and shapes, an empty string for the text. `get` is not run then, as decltype only
    // looks at its type.
    return pam ? get(*pam) : decltype(get(*pam)){};
}

} // namespace

// Unlike ShowAmpEnvelope, nothing is clicked or checked for showing, so an editor returned may be
// off screen.
TSPThemeGUIEnvelopeEditor* ModEnvEditor(TDSPPLuginX& card)
{
    return OfUniversal(card, [](pam::TPAMSynth& u) { return u.ModEnvEditors[0]; });
}

TMPEnvelopeData* ModEnvShape(TDSPPLuginX& card)
{
    return OfUniversal(card, [](pam::TPAMSynth& u) { return u.GetModEnvForEditor(0, false); });
}

TSPThemeGUIValueArrayEditor* ValueMapEditor(TDSPPLuginX& card)
{
    return OfUniversal(card, [](pam::TPAMSynth& u) { return u.MapEditors[0]; });
}

TValueMap* ValueMapOf(TDSPPLuginX& card)
{
    return OfUniversal(card, [](pam::TPAMSynth& u) -> TValueMap* { return u.GetValueMapForEditor(0, false); });
}

TSPThemeGUITextEditor* PadTextEditor(TDSPPLuginX& card)
{
    return OfUniversal(card, [](pam::TPAMSynth& u) { return u.TextEditors[0]; });
}

// Empty text and a card of another kind look the same to the caller.
std::string PadText(TDSPPLuginX& card)
{
    return OfUniversal(card, [](pam::TPAMSynth& u) { return u.GetTextSlotForEditor(0); });
}

} // namespace journey
