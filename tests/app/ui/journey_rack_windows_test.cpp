// The rack's tool windows as a musician works in them: the rack window's own menus and buttons,
// a card's parameters, properties and editor windows, the oscilloscope, the CPU monitor, the
// stream to disk and the plug-in explorer, each opened from the menu a user opens it from and
// every command of its menus and buttons chosen in turn (prompts answered on their cancel
// side); then the paths a musician relies on, checked on the model and on the files written.
// The windows are taken in groups, so the groups run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include "app/ui/main_window.h"
#include "dsp/mp_envelope_data.h"
#include "foundation/folders.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/value_array_editor.h"
#include "dsp/value_maps.h"
#include "modal_answerer.h"
#include "plugins/card_hooks.h"
#include "plugins/ui/dsp_editor_window.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_plugin.h"
#include "rack/card_panel.h"
#include "structure/design_card.h"
#include "structure/design_host.h"
#include "structure/sp_master.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/panel_window.h"
#include "structure/ui/design_window.h"
#include "themes/theme_editor_model.h"
#include "themes/ui/theme_editor_window.h"
#include "widgets/ui/audio_edit.h"
#include "rack/card_parameter_list.h"
#include "rack/cpu_usage.h"
#include "rack/rack_connections.h"
#include "rack/synth.h"
#include "rack/ui/card_parameters_window.h"
#include "rack/ui/cpu_usage_window.h"
#include "rack/ui/oscilloscope_window.h"
#include "rack/ui/output_windows.h"
#include "rack/ui/plugin_explorer_dialog.h"
#include "rack/ui/stream_to_disk_window.h"
#include "rack/ui/synth_form.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "require_tools.h"
#include "restore_hooks.h"
#include "test_files.h"
#include "ui/journey/design_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/rack_steps.h"
#include "ui/journey/song_steps.h"

namespace {

// Every prompt on its cancel side, its text kept.
class Prompts : public journey::CancelEverything {
public:
    // The text is kept before the base class answers, so Said() finds a prompt whichever way it
    // was answered. The answer goes by the inherited Confirm, which a step raises around a command
    // that has to be agreed to and lowers right after it.
    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons, int32_t help) override
    {
        Texts.push_back(text);
        return CancelEverything::MessageDialog(text, kind, buttons, help);
    }
    // Searches everything kept since Texts was last cleared. A step that must know a message is
    // its own clears Texts first, or an older prompt with the same words would answer for it.
    bool Said(const std::string& part) const
    {
        for (const std::string& t : Texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    // A file name the save chooser hands back; empty: cancelled.
    bool ChooseSaveFile(const plat::FileDialogOptions&, std::string& name) override
    {
        if (SaveAs.empty()) return false;
        name = SaveAs;
        return true;
    }
    // With no name set the chooser counts as cancelled, so a sweep that comes across an Open
    // command loads nothing. File choosers leave no entry in Texts.
    bool ChooseOpenFile(const plat::FileDialogOptions&, std::string& name) override
    {
        if (OpenFile.empty()) return false;
        name = OpenFile;
        return true;
    }
    bool AskText(const std::string& caption, const std::string& prompt, std::string& value) override
    {
        // Kept before the answer is looked at, so a question that is then cancelled can still be
        // found. Caption and prompt share one entry: a caption "A" and a prompt "B" give "A / B",
        // and either part can be searched for.
        Texts.push_back(caption + " / " + prompt);
        if (Answer.empty()) return false;
        value = Answer;
        return true;
    }
    std::vector<std::string> Texts;
    // Each of these stays in force until it is cleared. The steps empty them straight after the
    // command they were set for, because a name left behind would be handed to the next chooser or
    // question, and the sweeps open many of those.
    std::string SaveAs, OpenFile, Answer;
};

// What a group works on, alive only while the studio runs. Rack is bound once, to the rack the
// project has at the start; after opening a song, ModulationEditors asks the project for its rack
// again instead of using this reference.
struct Journey {
    TAForm_Main* Main;
    TSynth& Rack;
    Prompts& Ui;
    journey::Home& Home;
};

// Run is a plain function pointer, so a group carries no state of its own from one test to
// another. Name ends up in the test's name, where googletest takes only letters, digits and
// underscores and wants each one once.
struct Group {
    const char* Name;
    void (*Run)(Journey&);
};

// Googletest finds this by the argument's type. Without it a parameter would be printed as its raw
// bytes, which hold two pointers and so differ from run to run.
void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

class JourneyRackWindows : public ::testing::TestWithParam<Group> {};

// For failure messages: the paths {Scale, All} and {Copy} come out as "Scale/All" "Copy", each
// with a space before it.
std::string Joined(const std::vector<QStringList>& items)
{
    std::string out;
    for (const QStringList& i : items)
        out += " \"" + i.join(QLatin1Char('/')).toStdString() + "\"";
    return out;
}

// The card of that item of the rack's add menu, an instrument's track offer declined.
TRizudUdivRecord* AddCard(Journey& j, const QStringList& path)
{
    JOURNEY_STEP("add " + path.join(QLatin1Char('/')).toStdString() + " from the rack's menu");
    // Emptied first, so that a menu item that adds nothing leaves null here and not the card of an
    // earlier step.
    j.Rack.LastAdded = nullptr;
    journey::ChooseAndClose([&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup(path); },
                            [](QWidget*) {}, 100);
    // A function that returns a value cannot use ASSERT, so the failure is noted and the pointer
    // goes back as it is. Callers have to check it for null before they touch the card.
    EXPECT_TRUE(j.Rack.LastAdded && j.Rack.LastAdded->Panel) << "no card came";
    return j.Rack.LastAdded;
}

// The first card of the add menu under that path ("Native/Effects/Delay").
TRizudUdivRecord* AddFirstUnder(Journey& j, const QString& prefix)
{
    // The slash added to the prefix makes it end at a whole menu name: "Native/Synths/Synth" takes
    // "Native/Synths/Synth/X" but not "Native/Synths/Synthetic/X". The paths are listed from one
    // opening of the menu, and AddCard opens it again to choose.
    for (const QStringList& path : journey::PopupItems([&] { return journey::OpenRackMenu(j.Main); }))
        if (path.join(QLatin1Char('/')).startsWith(prefix + QLatin1Char('/'))) return AddCard(j, path);
    ADD_FAILURE() << "no card under " << prefix.toStdString();
    return nullptr;
}

// The card's box in the rack window's view.
QPoint BoxPoint(Journey& j, TRizudUdivRecord& record)
{
    const auto* panel = static_cast<TRizudUdivPanel*>(record.Panel);
    // A panel's place is counted in the whole rack area, a click in the visible part of it. With
    // Left 100 and the area scrolled by 40, the click goes to 100 - 40 + 8 = 68, that is 8 pixels
    // inside the box's left edge. Scrolling later makes the point stale, so it is worked out for
    // each click.
    const TPoint scroll = j.Main->RackWindow()->Area().ScrollOffset();
    return {panel->Left - scroll.X + 8, panel->Top - scroll.Y + 8};
}

// The card's editor, by a double click on its box.
TDSPEditorWindow* OpenEditor(Journey& j, TRizudUdivRecord& record)
{
    JOURNEY_STEP("a double click on the card's box");
    journey::DoubleClick(j.Main->RackWindow()->Area().viewport(), BoxPoint(j, record));
    TDSPEditorWindow* window = nullptr;
    // The condition stores what it finds as it polls, so window holds the editor once the wait
    // succeeds and null when it runs out. The caller gets that null with the failure already
    // noted.
    if (!journey::PumpUntil([&] { return bool(window = journey::Shown<TDSPEditorWindow>()); }))
        ADD_FAILURE() << "no editor came; windows:" << journey::ShownWindows();
    return window;
}

// ---- the rack window ----

void RackWindow(Journey& j)
{
    TAForm_Synth* form = journey::ShowRack(j.Main);
    ASSERT_TRUE(form);
    const int32_t cards = j.Rack.Cards.Count();
    EXPECT_FALSE(journey::SweepButtonMenu(form, "QuickButton1").empty()) << "the routing menu had no commands";
    EXPECT_FALSE(journey::SweepButtonMenu(form, "QuickButton2").empty()) << "the channel menu had no commands";
    journey::ClickEach(form, {"SpeedButton1", "QuickButton3"});

    JOURNEY_STEP("every command of the rack's own menu but the cards it adds");
    // The names are compared with the first step of a path, so a whole submenu is left out by its
    // top name. Adding cards is what the other groups do one at a time.
    const QStringList adders{"Standard", "Other", "Experimental", "Native", "VST", "Custom", "Recent Plugin"};
    journey::Sweep sweep;
    // The list is read from a real opening of the menu, and Choose opens it once more for each
    // command, because a popup closes when something in it is chosen.
    sweep.List = [&] { return journey::PopupItems([&] { return journey::OpenRackMenu(j.Main); }); };
    sweep.Choose = [&](const QStringList& steps) {
        return journey::ChooseAndClose([&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup(steps); },
                                       [](QWidget*) {}, 80);
    };
    sweep.LeaveOut = [&](const QStringList& steps) { return adders.contains(steps.front()); };
    sweep.After = [&](const QStringList&) {
        EXPECT_TRUE(form->isVisible()) << "the rack window went";
        // At least one and not the count from the start: a swept command may change the rack, but
        // the master card has to stay through all of them.
        EXPECT_GE(j.Rack.Cards.Count(), 1) << "the master card went";
    };
    const std::vector<QStringList> chosen = journey::SweepItems(sweep);
    // A floor, so that a menu that came up nearly empty cannot pass by having had nothing to run.
    EXPECT_GE(chosen.size(), 15u) << Joined(chosen);
    (void)cards;
}

// ---- a wire's menu ----

// A point on a wire from the card into another, in the rack window's view; none: (-1, -1).
QPoint WirePoint(Journey& j, int32_t sourceId)
{
    QWidget* view = j.Main->RackWindow()->Area().viewport();
    const TPoint scroll = j.Main->RackWindow()->Area().ScrollOffset();
    // Goes over the view row by row in steps of 2 pixels and stops at the first hit. The rack is
    // asked in its own coordinates, which include the scroll, while the point returned is one of
    // the view, ready for a click.
    for (int y = 2; y < view->height(); y += 2)
        for (int x = 2; x < view->width(); x += 2) {
            const TPoint at{x + scroll.X, y + scroll.Y};
            bool onBox = false;
            // A point on a card's box, or within 4 pixels of it, is passed over: a wire runs up to
            // the boxes, and a right-click there would be meant for the card and not for the wire.
            // The loop ends at the first box that covers the point.
            for (int32_t i = 0; i < j.Rack.Cards.Count() && !onBox; ++i)
                if (const auto* panel = static_cast<TRizudUdivPanel*>(j.Rack.Cards.RecordAt(i)->Panel)) {
                    const KRect box = panel->BoundsRect();
                    onBox =
                        at.X >= box.Left - 4 && at.X < box.Right + 4 && at.Y >= box.Top - 4 && at.Y < box.Bottom + 4;
                }
            // A wire is known by the card it comes from. Another card's wire lying under the same
            // point does not count, and the scan goes on.
            const TSynth::WireRecord wire = j.Rack.WireAtPoint(at.X, at.Y);
            if (!onBox && wire.Valid && wire.SourceId == sourceId) return {x, y};
        }
    return {-1, -1};
}

void Wires(Journey& j)
{
    TRizudUdivRecord* synth = AddFirstUnder(j, "Native/Synths/Synth");
    ASSERT_TRUE(synth);
    // Kept as a number, because the wire is looked for again by it after its connection was
    // deleted.
    const int32_t id = synth->Card()->PortNumber;
    QWidget* view = j.Main->RackWindow()->Area().viewport();
    journey::Pump();
    // Found once and clicked for each opening of the wire's menu below. That holds as long as no
    // card is moved and the view is not scrolled in between.
    const QPoint on = WirePoint(j, id);
    ASSERT_NE(on.x(), -1) << "the new synth has no wire to the master";
    const auto open = [&]() -> QMenu* {
        journey::Click(view, on, Qt::RightButton);
        return journey::OpenPopup();
    };
    const std::vector<QStringList> items = journey::PopupItems(open);
    // An exact count, as each of the three is chosen below: Oscilloscope, Stream To Disk and
    // Delete Connection. A fourth command needs a step of its own here.
    ASSERT_EQ(items.size(), 3u) << Joined(items);
    struct Case {
        const char* Item;
        std::function<QWidget*()> Shown;
    };
    for (const Case& c : {Case{"Oscilloscope", [] { return journey::Shown<TfrmOscilloscope1>(); }},
                          Case{"Stream To Disk", [] { return journey::Shown<TAForm_StreamToDisk>(); }}}) {
        SCOPED_TRACE(c.Item);
        bool came = false;
        // The callback sees the windows that the choice brings, one after another. The result is
        // gathered with "or", so a later window of another kind does not undo the one that was
        // waited for.
        ASSERT_TRUE(journey::ChooseAndClose([&] { return open() && journey::ChoosePopup(c.Item); },
                                            [&](QWidget* w) { came = came || w == c.Shown(); }, 100));
        EXPECT_TRUE(came) << "no window came";
    }
    // A window may be freed some time after it closed, so the events are run until both pointers
    // are empty. The wait's own result is dropped, since the check after it says the same with a
    // message.
    journey::PumpUntil([] { return !rack::ui::ScopeWindow() && !rack::ui::StreamWindow(); });
    EXPECT_FALSE(rack::ui::ScopeWindow() || rack::ui::StreamWindow()) << "a closed window was kept";

    JOURNEY_STEP("the master's parameters show the wire's level first");
    // The cast rests on the condition passed along: it returns a window of this one type or null.
    auto* parameters = static_cast<TAForm_RizudUdiv*>(journey::OpenFromCardMenu(
        j.Main, *j.Rack.MasterRecord, "Parameters", [] { return journey::Shown<TAForm_RizudUdiv>(); }));
    ASSERT_TRUE(parameters);
    ASSERT_GE(parameters->List().ConnectionRows(), 1);
    // The list puts the rows of the incoming wires before the card's own parameters, so row 0 is a
    // wire as soon as there is one. The row is a copy: the level after the click has to be read
    // from a fresh RowAt(0).
    const rack::CardParameterList::Row wireRow = parameters->List().RowAt(0);
    EXPECT_TRUE(wireRow.Connection);
    EXPECT_NE(wireRow.Name.find(" - Inp. Vol"), std::string::npos) << wireRow.Name;
    {
        JOURNEY_STEP("\"<<\" on the wire's row lowers the wire's level");
        using List = rack::CardParameterList;
        const float before = wireRow.BarValue;
        // Half a row height down is the middle of row 0, the wire's row; 5 pixels to the right of
        // the button's left edge is inside it.
        QTest::mouseClick(parameters->Rows(), Qt::LeftButton, {},
                          QPoint(List::kStepDownLeft + 5, List::kRowHeight / 2));
        EXPECT_LT(parameters->List().RowAt(0).BarValue, before) << parameters->List().RowAt(0).ValueText;
    }
    parameters->close();

    JOURNEY_STEP("Delete Connection");
    ASSERT_TRUE(journey::ChooseAndClose([&] { return open() && journey::ChoosePopup("Delete Connection"); },
                                        [](QWidget*) {}, 60));
    journey::Pump();
    // The same scan that found the wire now has to go over the whole view in vain, which tells
    // that neither the old place nor a new one shows it.
    EXPECT_EQ(WirePoint(j, id).x(), -1) << "the wire is still drawn";
}

// ---- the card parameters window ----

void CardParameters(Journey& j)
{
    TRizudUdivRecord* record = AddFirstUnder(j, "Native/Effects/Delay");
    ASSERT_TRUE(record);
    TDSPPLuginX& card = *record->Card();
    // Parameters below kFirstOwnParameter belong to the framework. The drag needs one after them,
    // so the count has to be greater than that index.
    ASSERT_GT(card.ParameterCount, rack::CardParameterList::kFirstOwnParameter);
    auto* window = static_cast<TAForm_RizudUdiv*>(
        journey::OpenFromCardMenu(j.Main, *record, "Parameters", [] { return journey::Shown<TAForm_RizudUdiv>(); }));
    ASSERT_TRUE(window);
    ASSERT_EQ(window->List().Card(), &card);

    JOURNEY_STEP("a drag across the bar of the card's first own parameter");
    using List = rack::CardParameterList;
    const int32_t index = List::kFirstOwnParameter;
    // The rows of incoming wires come first, so parameter i is drawn that many rows further down:
    // with 2 wires, parameter 5 is on row 7.
    const int row = window->List().ConnectionRows() + index;
    const int y = row * List::kRowHeight + List::kRowHeight / 2;
    QWidget* rows = window->Rows();
    // The press alone already sets the value, before any move or release: the left end of the bar
    // gives 0.
    QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(List::kBarLeft, y));
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(index), 0.0f) << "the bar's left end is the parameter's least";
    // The move ends 30 pixels below the row where the press was made. The parameter must still
    // follow it, as a drag stays with the row it began on. The event names the left button as
    // held, which is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(List::kBarRight, y + 30),
                     rows->mapToGlobal(QPointF(List::kBarRight, y + 30)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(List::kBarRight, y + 30));
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(index), 1.0f)
        << "the bar's right end is the parameter's most, on the row the drag began on";
    // The drag left the value at its top, so a step down has room to show. At 0 the same click
    // could change nothing.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(List::kStepDownLeft + 5, y));
    EXPECT_LT(card.GetParameterNormalized(index), 1.0f) << "\"<<\" stepped nothing down";

    JOURNEY_STEP("a program chosen from the list");
    // A card with a single program has no other to choose, and the step is passed over.
    if (window->Programs()->count() > 1) {
        window->Programs()->setCurrentIndex(1);
        journey::Pump();
        EXPECT_EQ(card.CurrentProgram, 1);
    }

    JOURNEY_STEP("\"All\" leaves the framework's parameters");
    // Read before the button is pressed and compared one by one after it. Only the framework's
    // parameters are held to their values; what the button does to the card's own is not looked
    // at.
    std::vector<float> framework;
    for (int32_t i = 0; i < List::kFirstOwnParameter; ++i)
        framework.push_back(card.GetParameterNormalized(i));
    journey::ClickEach(window, {"Button1"});
    for (int32_t i = 0; i < List::kFirstOwnParameter; ++i)
        EXPECT_FLOAT_EQ(card.GetParameterNormalized(i), framework[size_t(i)]) << "parameter " << i;
    // These three only have to run. Nothing is compared after them, and the preset step below sets
    // its parameter again before it relies on it.
    journey::ClickEach(window, {"btnSetDefault", "btnRandom", "SpeedButton1"});

    JOURNEY_STEP("Save Preset, a value changed, Load Preset gives it back");
    {
        const auto tools = [&](const char* item) {
            return journey::OpenButtonMenu(journey::Child<QPushButton>(window, "SpeedButton2")) &&
                   journey::ChoosePopup(item);
        };
        // The value goes 0, saved, then 1, then loaded. Without the change to 1 in between, a Load
        // Preset that did nothing would pass as well.
        QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(List::kBarLeft, y));
        ASSERT_FLOAT_EQ(card.GetParameterNormalized(index), 0.0f);
        const std::string preset = j.Home.File("dark.fxp");
        j.Ui.SaveAs = preset;
        ASSERT_TRUE(tools("Save Preset"));
        journey::Pump();
        // Cleared before the tools menu is swept further down, as Save Preset is among the
        // commands there and should then find its chooser cancelled.
        j.Ui.SaveAs.clear();
        ASSERT_TRUE(std::filesystem::exists(preset)) << "no preset file was written";
        // Saving names the program after the file, without folder and extension: dark.fxp gives
        // "dark".
        EXPECT_EQ(card.GetProgramName(card.CurrentProgram), "dark");
        QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(List::kBarRight, y));
        ASSERT_FLOAT_EQ(card.GetParameterNormalized(index), 1.0f);
        j.Ui.OpenFile = preset;
        ASSERT_TRUE(tools("Load Preset"));
        journey::Pump();
        j.Ui.OpenFile.clear();
        EXPECT_FLOAT_EQ(card.GetParameterNormalized(index), 0.0f) << "the loaded preset did not give the value back";

        j.Ui.Answer = "Warm Pad";
        ASSERT_TRUE(tools("Rename Preset"));
        journey::Pump();
        j.Ui.Answer.clear();
        EXPECT_EQ(card.GetProgramName(card.CurrentProgram), "Warm Pad");
        // The name is checked in two places, since the card can hold the new one while the list
        // still shows the old.
        EXPECT_TRUE(window->Programs()->itemText(card.CurrentProgram).contains("Warm Pad"))
            << "the program list shows " << window->Programs()->itemText(card.CurrentProgram).toStdString();
    }
    EXPECT_FALSE(journey::SweepButtonMenu(window, "SpeedButton2").empty()) << "the tools menu had no commands";
    window->close();
    journey::Pump();
    // The window is looked at after it was closed, and again in the loop below, so the journey
    // relies on close() hiding this window and not deleting it.
    EXPECT_FALSE(window->isVisible());

    // Each round puts a new card into the parameters window and then takes that card out of the
    // rack, once alone and once with the others. A window that went on using the card would read
    // freed memory at its next paint.
    for (const char* clear : {"Delete", "Clear Plugins"}) {
        SCOPED_TRACE(std::string("the shown card goes by ") + clear);
        TRizudUdivRecord* shown = AddFirstUnder(j, "Native/Effects/Delay");
        ASSERT_TRUE(shown);
        ASSERT_TRUE(
            journey::OpenFromCardMenu(j.Main, *shown, "Parameters", [] { return journey::Shown<TAForm_RizudUdiv>(); }));
        j.Ui.Confirm = true;
        // The last function picks the windows that stay open. Without it the parameters window
        // would be closed along with what the command brings, and its state after the card went
        // could not be seen.
        if (std::string(clear) == "Delete")
            ASSERT_TRUE(journey::ChooseAndClose([&] { return journey::ChooseCardMenu(j.Main, *shown, "Delete"); },
                                                [](QWidget*) {}, 60, [window](QWidget* w) { return w == window; }));
        else
            ASSERT_TRUE(journey::ChooseAndClose(
                [&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup("Clear Plugins"); }, [](QWidget*) {},
                60, [window](QWidget* w) { return w == window; }));
        j.Ui.Confirm = false;
        // The window may stay up, on a card that is there.
        if (window->isVisible()) {
            // The rack is asked whether it has a card at that address, so a pointer to a card that
            // went is compared and not followed. The repaint after it makes the window read its
            // card at once and not at some later step.
            EXPECT_TRUE(j.Rack.ContainsCard(window->List().Card())) << "the window shows a card that went";
            window->Rows()->repaint();
            journey::Pump();
        }
        window->close();
    }
}

// ---- the card properties dialog ----

// Runs "Properties" from the card's menu with `edit` done in the dialog as it comes up.
void RunProperties(Journey& j, TRizudUdivRecord& record, const std::function<void(QWidget*)>& edit)
{
    // The answer is queued before the menu is chosen, because the dialog runs modally. The edit
    // has to close the dialog itself, with Ok or Cancel, or the wait below runs to its end.
    tlv_test::ModalAnswerer answerer;
    answerer.Then(edit);
    ASSERT_TRUE(journey::ChooseCardMenu(j.Main, record, "Properties"));
    // Two conditions: the edit has run, and the dialog it worked in is gone. With the first alone,
    // the caller could look at the card while the dialog was still closing.
    journey::PumpUntil([&] { return answerer.Answered() == 1 && !QApplication::activeModalWidget(); });
    EXPECT_EQ(answerer.Answered(), 1) << "no properties dialog came";
}

void Type(QWidget* dialog, const char* name, const QString& text)
{
    if (auto* line = journey::Child<QLineEdit>(dialog, name)) {
        // The old text is selected, so the typing replaces it and does not add to it. The text
        // goes in as key presses, which makes the field report the edits as it does for a user.
        line->selectAll();
        QTest::keyClicks(line, text);
    }
}

void CardProperties(Journey& j)
{
    TRizudUdivRecord* record = AddFirstUnder(j, "Native/Effects/Delay");
    ASSERT_TRUE(record);
    TDSPPLuginX& card = *record->Card();
    ASSERT_FALSE(card.Properties.empty()) << "the card has no properties to edit";
    // A copy, since the dialog changes the card's own list in place.
    const std::vector<TDSPPLuginX::Property> before = card.Properties;

    JOURNEY_STEP("caption, description and the first property edited, Ok");
    RunProperties(j, *record, [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Plugin Properties");
        Type(dialog, "edtCaption", "Long Echo");
        if (auto* memo = journey::Child<QPlainTextEdit>(dialog, "moDescription"))
            memo->setPlainText("Echo of the lead");
        // The first property may be shown by a number box or by a list, and the one that is not
        // there is no failure; findChild is therefore asked for both in turn. The list goes to
        // entry 1 from 0 and to entry 0 from any other, so it always changes. The number typed is
        // 3, and the check further down needs the old value to be another one.
        if (auto* spin = dialog->findChild<QSpinBox*>("property0")) {
            spin->selectAll();
            QTest::keyClicks(spin, "3");
        } else if (auto* combo = dialog->findChild<QComboBox*>("property0")) {
            combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
        }
        tlv_test::ClickChild(dialog, "Ok");
    });
    EXPECT_EQ(card.ProductString, "Long Echo");
    EXPECT_EQ(record->Caption, "Long Echo") << "the card's box does not show the new caption";
    EXPECT_EQ(card.Description, "Echo of the lead");
    // Only the first property was edited, so it alone is compared with its old value.
    EXPECT_NE(card.Properties.front().Value, before.front().Value) << "the property's edit was not kept";
    const std::vector<TDSPPLuginX::Property> kept = card.Properties;

    JOURNEY_STEP("everything edited again, Cancel");
    RunProperties(j, *record, [](QWidget* dialog) {
        Type(dialog, "edtCaption", "Short Echo");
        // Only a number box is edited a second time. When the first property is a list, the
        // caption is the one edit that Cancel has to drop.
        if (auto* spin = dialog->findChild<QSpinBox*>("property0")) {
            spin->selectAll();
            QTest::keyClicks(spin, "7");
        }
        tlv_test::ClickChild(dialog, "Cancel");
    });
    EXPECT_EQ(card.ProductString, "Long Echo");
    ASSERT_EQ(card.Properties.size(), kept.size());
    // All properties are compared and not just the first, so a Cancel that put back one edit and
    // disturbed another value is noticed.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(card.Properties[i].Value, kept[i].Value) << "Cancel kept an edit of " << kept[i].Name;

    JOURNEY_STEP("an empty caption is refused");
    bool stayed = false;
    RunProperties(j, *record, [&](QWidget* dialog) {
        if (auto* line = journey::Child<QLineEdit>(dialog, "edtCaption")) {
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Backspace);
        }
        tlv_test::ClickChild(dialog, "Ok");
        // Read between the two clicks: Ok has been refused if the dialog is still up at this
        // moment. The Cancel after it is needed to end the dialog, which RunProperties waits for.
        stayed = dialog->isVisible();
        tlv_test::ClickChild(dialog, "Cancel");
    });
    EXPECT_TRUE(stayed) << "Ok with an empty caption closed the dialog";
    EXPECT_TRUE(j.Ui.Said("Must have a caption"));
    EXPECT_EQ(card.ProductString, "Long Echo");

    JOURNEY_STEP("the edits kept through a rack file");
    // The card is freed when the rack is cleared, and record and card go with it. The number is a
    // plain copy and is what finds the loaded card again.
    const int32_t id = card.PortNumber;
    const std::string file = j.Home.File("echo.dsc");
    j.Ui.SaveAs = file;
    ASSERT_TRUE(journey::ChooseAndClose(
        [&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup("Save plugins setup"); }, [](QWidget*) {},
        100));
    j.Ui.SaveAs.clear();
    // Stays up over both commands, Clear and Load, since either may ask before it drops the rack's
    // cards, and is lowered after the load.
    j.Ui.Confirm = true;
    ASSERT_TRUE(journey::ChooseAndClose(
        [&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup("Clear Plugins"); }, [](QWidget*) {}, 100));
    // The card has to be gone before the file is read. Otherwise the old card would satisfy the
    // checks below without anything having been loaded.
    ASSERT_EQ(j.Rack.Cards.RecordById(id), nullptr);
    j.Ui.OpenFile = file;
    ASSERT_TRUE(journey::ChooseAndClose(
        [&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup("Load plugins setup"); }, [](QWidget*) {},
        200));
    j.Ui.Confirm = false;
    j.Ui.OpenFile.clear();
    const TDSPPLuginX* loaded = j.Rack.Cards.CardById(id);
    ASSERT_TRUE(loaded) << "the loaded rack has no card " << id;
    EXPECT_EQ(j.Rack.Cards.RecordById(id)->Caption, "Long Echo") << "the caption was not kept";
    ASSERT_EQ(loaded->Properties.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(loaded->Properties[i].Value, kept[i].Value) << kept[i].Name;

    JOURNEY_STEP("a damaged rack file is told and leaves the rack");
    const std::string bytes = tlv_test::ReadFileText(file);
    // One cut falls in the middle of the data, the other close to the start: a file of 1000 bytes
    // is tried with its first 500 and then its first 12. The cast gives both numbers one type,
    // which the braced list needs.
    for (const size_t cut : {bytes.size() / 2, size_t(12)}) {
        SCOPED_TRACE(cut);
        const std::string damaged = j.Home.File("damaged.dsc");
        tlv_test::WriteFileText(damaged, bytes.substr(0, cut));
        const int32_t cards = j.Rack.Cards.Count();
        j.Ui.OpenFile = damaged;
        j.Ui.Confirm = true;
        // Emptied so that what is found after the load was said during this round.
        j.Ui.Texts.clear();
        ASSERT_TRUE(journey::ChooseAndClose(
            [&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup("Load plugins setup"); },
            [](QWidget*) {}, 200));
        j.Ui.Confirm = false;
        j.Ui.OpenFile.clear();
        EXPECT_FALSE(j.Ui.Texts.empty()) << "a damaged rack file was read in silence";
        EXPECT_EQ(j.Rack.Cards.Count(), cards) << "a damaged rack file changed the rack";
        // The count alone would also fit a rack that was emptied and filled with other cards, so
        // the edited card is asked for by its number.
        EXPECT_TRUE(j.Rack.Cards.CardById(id)) << "a damaged rack file took the card";
    }
}

// ---- the card editor window ----

void CardEditor(Journey& j)
{
    TRizudUdivRecord* record = AddFirstUnder(j, "Native/Effects/Delay");
    ASSERT_TRUE(record);
    TDSPPLuginX& card = *record->Card();
    JOURNEY_STEP("a double click on the card's box");
    TDSPEditorWindow* window = OpenEditor(j, *record);
    ASSERT_TRUE(window);

    JOURNEY_STEP("\"<\" on the first program wraps to the last, \">\" back");
    const int programs = window->Programs()->count();
    // With a single program, first and last are the same and the wrap could not be told from a
    // button that does nothing.
    ASSERT_GT(programs, 1);
    // From program 0 the "<" button has nowhere to go but round: with 8 programs it lands on 7,
    // and ">" brings it back to 0.
    window->Programs()->setCurrentIndex(0);
    journey::Pump();
    ASSERT_EQ(card.CurrentProgram, 0);
    journey::ClickEach(window, {"QuickButton2"});
    EXPECT_EQ(card.CurrentProgram, programs - 1);
    journey::ClickEach(window, {"QuickButton3"});
    EXPECT_EQ(card.CurrentProgram, 0);

    // These buttons only have to run without taking the window away; nothing is compared after
    // them.
    journey::ClickEach(window, {"QuickButton1", "QuickButton4", "QuickButton5"});
    // Close is left out because it would take the window from under the commands that follow it in
    // the sweep. It is chosen by itself further down.
    const std::vector<QStringList> chosen = journey::SweepButtonMenu(
        window, "btnMenu", [](const QStringList& steps) { return steps.back() == QStringLiteral("Close"); });
    EXPECT_GE(chosen.size(), 10u) << Joined(chosen);

    JOURNEY_STEP("Change Plugin Port from the tools menu");
    // Sets the answer, runs the command and takes the answer back. Texts is emptied each time, so
    // a refusal found afterwards belongs to the number just typed.
    const auto changePort = [&](const char* answer) {
        j.Ui.Answer = answer;
        j.Ui.Texts.clear();
        EXPECT_TRUE(journey::OpenButtonMenu(journey::Child<QPushButton>(window, "btnMenu")) &&
                    journey::ChoosePopup("Change Plugin Port"));
        journey::Pump();
        j.Ui.Answer.clear();
    };
    const int32_t port = card.PortNumber;
    // A track without a card holds -1: no card may take it, nor 0.
    for (const char* bad : {"-1", "0"}) {
        SCOPED_TRACE(bad);
        // A refusal has two sides, checked together: the card keeps its number and the user is
        // told which text was not accepted.
        changePort(bad);
        EXPECT_EQ(card.PortNumber, port);
        EXPECT_TRUE(j.Ui.Said("\"" + std::string(bad) + "\" is not a port number.")) << "nothing said";
    }
    changePort("77");
    EXPECT_EQ(card.PortNumber, 77);
    // The rack has to find the card under its new number too. A number changed in the card alone
    // would leave lookups by port going wrong.
    EXPECT_EQ(j.Rack.Cards.CardById(77), &card);

    JOURNEY_STEP("moved off the screen, Close from the tools menu");
    // Far outside the screen, so that the place the window remembers is one where a user could not
    // reach it.
    window->move(5000, 5000);
    journey::Pump();
    ASSERT_TRUE(journey::OpenButtonMenu(journey::Child<QPushButton>(window, "btnMenu")));
    ASSERT_TRUE(journey::ChoosePopup("Close"));
    // From here on the old pointer is not used again; the window is looked for among those shown,
    // and OpenEditor gives a new pointer below.
    journey::PumpUntil([] { return !journey::Shown<TDSPEditorWindow>(); });
    EXPECT_FALSE(journey::Shown<TDSPEditorWindow>()) << "Close left the window up";

    JOURNEY_STEP("opened again, it comes back on the screen");
    window = OpenEditor(j, *record);
    ASSERT_TRUE(window);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Any overlap with the screen is enough, with the window's frame counted in. The exact place
    // is left open.
    EXPECT_TRUE(screen.intersects(window->frameGeometry()))
        << "the editor reopened at " << window->x() << "," << window->y() << " outside the screen";
    window->close();
}

// ---- the oscilloscope and the CPU monitor ----

void ScopeAndCpu(Journey& j)
{
    TRizudUdivRecord* record = j.Rack.MasterRecord;
    ASSERT_TRUE(record);
    // Gives the CPU monitor below a card to list beside the master.
    ASSERT_TRUE(AddFirstUnder(j, "Native/Effects/Delay"));
    // Taken before the first opening. Each closed scope has to bring the count back to this value,
    // or the rack goes on handing audio to a window that is gone.
    const int32_t listeners = j.Rack.ScopeListeners;
    // The second round is there for what the first leaves behind: its window has to be freed, its
    // place off the screen has to be put right, and the display kind its sweep ended on has to be
    // changed back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first opening" : "opened again");
        auto* scope = static_cast<TfrmOscilloscope1*>(journey::OpenFromCardMenu(
            j.Main, *record, "Oscilloscope", [] { return journey::Shown<TfrmOscilloscope1>(); }));
        ASSERT_TRUE(scope);
        EXPECT_EQ(scope->Source(), record->Card());
        // The first opening's sweep left the display on its last kind.
        ASSERT_TRUE(journey::ChooseMenu(scope, "Settings/Amplitude Scope"));
        // Waits for real audio to go from the engine through the master card into the scope, so it
        // takes running the events and not one look.
        EXPECT_TRUE(journey::PumpUntil([&] { return scope->Analysis().FloatsToDraw() > 0; }, 5000))
            << "the scope drew no audio of the card";
        const std::vector<QStringList> chosen = journey::SweepMenuBar(scope);
        EXPECT_GE(chosen.size(), 20u) << Joined(chosen);
        // The sweep went through the commands that pause and continue, and may have ended on
        // either. Pausing only a running scope makes sure that it stands still now, since Save As
        // is offered only then.
        if (scope->Analysis().Running) journey::ChooseBarCommand(scope, "Pause");
        {
            JOURNEY_STEP("paused, File/Save As...");
            EXPECT_TRUE(scope->SaveAsAction()->isEnabled());
            const std::string picture = j.Home.File("scope" + std::to_string(round) + ".bmp");
            j.Ui.SaveAs = picture;
            ASSERT_TRUE(journey::ChooseMenu(scope, "File/Save As..."));
            j.Ui.SaveAs.clear();
            // The picture is read back from disk. An image that cannot be read has an empty size
            // and fails here, and the two letters checked after it are the ones a BMP file starts
            // with.
            const QImage saved(QString::fromStdString(picture));
            EXPECT_EQ(saved.size(), scope->Display().size()) << "the saved picture is not the display";
            EXPECT_EQ(tlv_test::ReadFileText(picture).substr(0, 2), "BM");
        }
        journey::ChooseBarCommand(scope, "Continue");
        EXPECT_FALSE(scope->SaveAsAction()->isEnabled()) << "Save As is offered while the scope runs";
        // Left outside the screen, it comes back at the top left.
        if (round == 0) scope->move(5000, 5000);
        if (round == 1) EXPECT_EQ(scope->pos(), QPoint(0, 0)) << "the scope reopened outside the screen";
        JOURNEY_STEP("File/Exit");
        ASSERT_TRUE(journey::ChooseMenu(scope, "File/Exit"));
        // Closing and freeing may be apart, so the events run until the rack's pointer to the
        // scope is empty.
        journey::PumpUntil([] { return !rack::ui::ScopeWindow(); });
        EXPECT_EQ(rack::ui::ScopeWindow(), nullptr) << "the scope was not freed";
        EXPECT_EQ(j.Rack.ScopeListeners, listeners) << "the rack still feeds a closed scope";
    }

    // The order counts: the first monitor starts with a period of 200 ms and leaves 700 in the
    // settings file, and the second has to come up with those 700.
    for (const char* from : {"rack", "studio"}) {
        SCOPED_TRACE(std::string("CPU Monitor from the ") + from + "'s menu");
        if (std::string(from) == "rack")
            ASSERT_TRUE(journey::OpenRackMenu(j.Main) && journey::ChoosePopup("CPU Monitor"));
        else
            ASSERT_TRUE(journey::ChooseMenu(j.Main, "View/CPU Monitor"));
        rack::CpuUsageWindow* cpu = nullptr;
        ASSERT_TRUE(journey::PumpUntil([&] { return bool(cpu = journey::Shown<rack::CpuUsageWindow>()); }));
        QTableWidget* grid = cpu->Grid();
        // One row more than there are cards, for the headings in row 0: 3 cards make 4 rows. The
        // rows may come with an update of the monitor, so the count is waited for.
        EXPECT_TRUE(journey::PumpUntil([&] { return grid->rowCount() == j.Rack.Cards.Count() + 1; }, 3000))
            << "the monitor lists " << grid->rowCount() - 1 << " cards of " << j.Rack.Cards.Count();
        EXPECT_EQ(grid->item(0, 3) ? grid->item(0, 3)->text().toStdString() : "", "CPU%");
        auto* free = journey::Child<QLabel>(cpu, "lblAvailCPU");
        EXPECT_TRUE(free && free->text().startsWith("CPU % Free = ")) << (free ? free->text().toStdString() : "");
        JOURNEY_STEP("CPU Monitor again while it shows");
        ASSERT_TRUE(journey::ChooseMenu(j.Main, "View/CPU Monitor"));
        journey::Pump();
        int shown = 0;
        // Counts the monitors that show and keeps the one found. The second command may have put a
        // new window in place of the first, and the steps below have to work on the one that is
        // there.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = dynamic_cast<rack::CpuUsageWindow*>(w); c && c->isVisible()) shown += 1, cpu = c;
        EXPECT_EQ(shown, 1) << "the rack shows more than one CPU monitor";
        auto* period = journey::Child<QSpinBox>(cpu, "aeUpdatePeriod");
        ASSERT_TRUE(period);
        // The period the last monitor closed with; 200 ms the first time.
        EXPECT_EQ(period->value(), std::string(from) == "rack" ? 200 : 700);
        // The new period reaches the running timer at once. The settings file is read only after
        // the window has closed.
        period->setValue(700);
        EXPECT_EQ(cpu->Timer().interval(), 700);
        // A QPointer turns null when its object is deleted, so it can tell a freed window from a
        // hidden one. The plain pointer could not be asked after the close.
        QPointer<rack::CpuUsageWindow> gone(cpu);
        cpu->close();
        journey::PumpUntil([&] { return gone.isNull(); });
        EXPECT_TRUE(gone.isNull()) << "the closed monitor was not freed";
        EXPECT_EQ(rack::ReadCpuUpdatePeriod(rack::CpuSettingsFileName()), 700)
            << "the period was not kept in " << rack::CpuSettingsFileName();
    }
}

// ---- stream to disk ----

struct WaveInfo {
    // Stays at -1 when nothing could be read, which no real file gives.
    int64_t Frames = -1;
    int Rate = 0, Channels = 0;
};

// What sox makes of the file.
WaveInfo SoxInfo(const std::string& file)
{
    // Runs soxi once for each value: -s for the samples of one channel, -r for the rate and -c for
    // the channels. A run that fails gives -1, which no comparison below accepts.
    const auto ask = [&](const char* option) -> int64_t {
        std::string out;
        if (tlv_test::RunProgram({"soxi", option, file}, &out) != 0) return -1;
        return std::atoll(out.c_str());
    };
    return {ask("-s"), int(ask("-r")), int(ask("-c"))};
}

void StreamToDisk(Journey& j)
{
    // Without soxi the journey still runs, and only the comparisons with what soxi reads are left
    // out.
    const bool sox = tlv_test::CanCheckWith({"soxi"});
    TRizudUdivRecord* record = j.Rack.MasterRecord;
    ASSERT_TRUE(record);
    auto* window = static_cast<TAForm_StreamToDisk*>(journey::OpenFromCardMenu(
        j.Main, *record, "Stream To Disk", [] { return journey::Shown<TAForm_StreamToDisk>(); }));
    ASSERT_TRUE(window);
    EXPECT_NE(window->windowTitle().indexOf(" , Master Output"), -1) << window->windowTitle().toStdString();
    rack::StreamToDisk& model = window->Model();
    const std::string file = j.Home.File("take.wav");

    JOURNEY_STEP("the buttons and boxes while idle");
    // The level button is pressed twice, so it ends as it began. The file button finds its chooser
    // cancelled, as no name is set yet.
    journey::ClickEach(window, {"btnFilename", "btnVUOnOff", "btnVUOnOff"});
    for (const char* box : {"cbxSilentStream", "cbxCueToProject", "cbxRamStream", "cbxAutoImport", "cbxAutoEdit"})
        if (auto* b = journey::Child<QCheckBox>(window, box)) {
            // The click goes 6 pixels from the left edge, on the box itself: the widget can be
            // wider than its text, and its middle may then take no click. Each box is clicked
            // twice to leave its setting as it was, which the rack's being audible confirms for
            // the silent one.
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        }
    EXPECT_TRUE(j.Rack.Audible);

    JOURNEY_STEP("a name from Browse is not asked about; Silent Stream silences the rack while it shows");
    {
        // The file is there already, so a start that asks about used names would have reason to
        // ask. The chooser has settled that question for a name that came from it.
        tlv_test::WriteFileText(file, "old");
        j.Ui.SaveAs = file;
        journey::ClickEach(window, {"btnFilename"});
        j.Ui.SaveAs.clear();
        EXPECT_EQ(journey::Child<QLineEdit>(window, "edtStreamFile")->text().toStdString(), file);
        auto* silent = journey::Child<QCheckBox>(window, "cbxSilentStream");
        QTest::mouseClick(silent, Qt::LeftButton, {}, QPoint(6, silent->height() / 2));
        EXPECT_FALSE(j.Rack.Audible);
        auto* control = journey::Child<QPushButton>(window, "btnControl");
        j.Ui.Texts.clear();
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_TRUE(model.Streaming());
        EXPECT_FALSE(j.Ui.Said("The filename is already being used")) << "a chosen name was asked about";
        // The same button stops the take. The silent box is then cleared again, and the rack has
        // to be heard as before.
        QTest::mouseClick(control, Qt::LeftButton);
        QTest::mouseClick(silent, Qt::LeftButton, {}, QPoint(6, silent->height() / 2));
        EXPECT_TRUE(j.Rack.Audible);
        // Removed so that the first take below meets no file. The check there expects the question
        // about a used name from the second take on.
        std::filesystem::remove(file);
    }

    // How one take is made: Ram holds the audio in memory while it streams, and Overwrite false
    // adds to a file that is there.
    struct Take {
        bool Ram;
        bool Overwrite;
    };
    int64_t total = 0;
    // The order matters, as both takes go to one file. The first writes it anew and the second is
    // added behind it, so total has to be the length of both: 50000 samples and then 160000 make
    // 210000, or 105000 frames in stereo.
    for (const Take take : {Take{false, true}, Take{true, false}}) {
        SCOPED_TRACE(take.Ram ? "a RAM stream appended" : "a disk stream");
        auto* edit = journey::Child<QLineEdit>(window, "edtStreamFile");
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(file));
        auto* ram = journey::Child<QCheckBox>(window, "cbxRamStream");
        auto* overwrite = journey::Child<QCheckBox>(window, "cbxOverwrite");
        ASSERT_TRUE(ram && overwrite);
        ram->setChecked(take.Ram);
        overwrite->setChecked(take.Overwrite);
        // The appended take goes into the song's audio files when it stops.
        auto* import = journey::Child<QCheckBox>(window, "cbxAutoImport");
        ASSERT_TRUE(import);
        import->setChecked(take.Ram);
        auto* control = journey::Child<QPushButton>(window, "btnControl");
        ASSERT_TRUE(control);
        j.Ui.Texts.clear();
        // The file is there from the first take: it is asked about, and taken.
        j.Ui.Confirm = total > 0;
        // Confirm is up for this click alone, and only when the file is already there.
        QTest::mouseClick(control, Qt::LeftButton);
        j.Ui.Confirm = false;
        EXPECT_EQ(j.Ui.Said("The filename is already being used"), total > 0);
        ASSERT_TRUE(model.Streaming()) << "Start Streaming did not start; said:"
                                       << (j.Ui.Texts.empty() ? "" : j.Ui.Texts.back());
        EXPECT_EQ(control->text(), "Stop Streaming");
        // The card's host information may be absent; 44100 then stands in for the rate.
        const int32_t rate = record->Card()->Info ? record->Card()->Info->SampleRate : 44100;
        // Half a second of stereo to disk; in RAM, more than one 200,000-byte buffer.
        const int64_t enough = take.Ram ? 150000 : rate;
        // SamplesWritten counts both channels. At a rate of 44100, that many samples are 22050
        // frames, half a second; the 150000 samples of the RAM take are 300000 bytes at 2 bytes
        // each, so a second buffer has been begun.
        EXPECT_TRUE(journey::PumpUntil([&] { return model.Streamer().SamplesWritten() >= enough; }, 10000));

        JOURNEY_STEP("closing while streaming is refused");
        // Closing now would take the window from a running take. It has to say no, stay up and go
        // on streaming, and the take is then ended with its button.
        window->close();
        journey::Pump();
        EXPECT_TRUE(window->isVisible()) << "the window closed while streaming";
        EXPECT_TRUE(j.Ui.Said("Not during streaming!"));

        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_FALSE(model.Streaming());
        EXPECT_EQ(control->text(), "Start Streaming");
        // Read after the stop, because samples still come in between the wait above and the click.
        const int64_t written = model.Streamer().SamplesWritten();
        EXPECT_GT(written, 0);
        total += written;
        TSeqWaves* pool = j.Main->Project().Sequencer()->AudioPool();
        ASSERT_TRUE(pool);
        // Checked both ways: the first take was made without the import and must not be in the
        // song's audio files, the second must.
        EXPECT_EQ(pool->FindIdByFileName(file) > 0, take.Ram) << "Import into audio files did as it was not told";
        if (!sox) continue;
        const WaveInfo info = SoxInfo(file);
        EXPECT_EQ(info.Rate, rate);
        EXPECT_EQ(info.Channels, 2);
        // Halved because the stream counts samples and soxi counts frames, one for the left and
        // right sample together. The total is of both takes, so a second take that replaced the
        // first would come out too short.
        EXPECT_EQ(info.Frames, total / 2) << "sox reads another length than was streamed";
    }

    JOURNEY_STEP("Cue to project: the song's play and stop start and stop the take, into one file");
    {
        const std::string cued = j.Home.File("cued.wav");
        TSequencer& song = *j.Main->Project().Sequencer();
        // A song plays with a track in it.
        TRizudUdivRecord* synth = AddFirstUnder(j, "Native/Synths/Synth");
        ASSERT_TRUE(synth && journey::CreateTrackForCard(j.Main, *synth));
        // The steps before it worked in the rack window, so the stream window is brought to the
        // front again.
        window->raise();
        auto* edit = journey::Child<QLineEdit>(window, "edtStreamFile");
        auto* control = journey::Child<QPushButton>(window, "btnControl");
        ASSERT_TRUE(edit && control);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(cued));
        // Put back from the RAM take of the loop above, which had both switched on.
        for (const char* box : {"cbxRamStream", "cbxAutoImport"})
            journey::Child<QCheckBox>(window, box)->setChecked(false);
        journey::Child<QCheckBox>(window, "cbxCueToProject")->setChecked(true);
        // With the cue on, the button opens the file and then waits for the song. The check after
        // it is therefore for an open file and not for a running stream.
        QTest::mouseClick(control, Qt::LeftButton);
        ASSERT_TRUE(model.Streamer().IsOpen());
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first play" : "played again");
            // The count runs on over both plays, since they go into one file. Each pass is
            // measured from where the one before it ended.
            const int64_t before = model.Streamer().SamplesWritten();
            ASSERT_TRUE(journey::ChooseMenu(j.Main, "Transport/Play"));
            j.Ui.Texts.clear();
            EXPECT_TRUE(journey::PumpUntil([&] { return song.Playing && song.PlayTick > 0; }, 3000))
                << "the song did not play; said: " << (j.Ui.Texts.empty() ? "" : j.Ui.Texts.front());
            EXPECT_TRUE(journey::PumpUntil([&] { return model.Streamer().SamplesWritten() > before + 4096; }, 5000))
                << "playing wrote nothing";
            ASSERT_TRUE(journey::ChooseMenu(j.Main, "Transport/Stop (Space)"));
            EXPECT_TRUE(journey::PumpUntil([&] { return !model.Streaming(); }, 3000))
                << "the song's stop went on streaming";
            EXPECT_TRUE(model.Streamer().IsOpen()) << "the song's stop closed the file";
            // The first wait lets blocks that were under way at the stop be written. Only then is
            // the count taken, and the 300 ms after it may not raise it.
            journey::Pump(200);
            const int64_t stopped = model.Streamer().SamplesWritten();
            journey::Pump(300);
            EXPECT_EQ(model.Streamer().SamplesWritten(), stopped) << "a stopped song went on writing";
        }
        // The song has stopped, but the take has not: the file is open and waits for another play,
        // so the button still offers to stop.
        EXPECT_EQ(control->text(), "Stop Streaming");
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_FALSE(model.Streamer().IsOpen());
        journey::Child<QCheckBox>(window, "cbxCueToProject")->setChecked(false);
        // The count can still be read after the file was closed, and it covers both plays.
        if (sox) EXPECT_EQ(SoxInfo(cued).Frames, model.Streamer().SamplesWritten() / 2);
    }
    window->close();
    journey::PumpUntil([] { return !rack::ui::StreamWindow(); });
    EXPECT_EQ(rack::ui::StreamWindow(), nullptr);
}

// ---- the plug-in explorer ----

void PluginExplorer(Journey& j)
{
    // Also the place of the first new card: the cards inserted below are looked up from this index
    // on.
    const int32_t before = j.Rack.Cards.Count();
    int inserted = 0;
    bool refused = false;
    tlv_test::ModalAnswerer answerer;
    // The dialog is modal, so everything done in it has to happen in this one answer, and the
    // results are carried out by reference and checked after it has closed.
    answerer.Then([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Select Plugin");
        auto* tree = dialog->findChild<QTreeWidget*>("tv");
        ASSERT_TRUE(tree);
        for (const char* b : {"Contract", "Expand"})
            tlv_test::ClickChild(dialog, b);
        QTreeWidgetItem* leaf = nullptr;
        QTreeWidgetItem* group = tree->topLevelItem(0);
        // Only an item without children is a plug-in. A group can have the same word in its name,
        // and Insert on it would be refused.
        for (QTreeWidgetItemIterator it(tree); *it && !leaf; ++it)
            if ((*it)->childCount() == 0 && (*it)->text(0).contains("Delay")) leaf = *it;
        ASSERT_TRUE(leaf && group);
        tree->setCurrentItem(leaf);
        // Inserted three times with the selection left alone, to see that the dialog stays open
        // and that each card gets a place of its own.
        for (int k = 0; k < 3; ++k) {
            tlv_test::ClickChild(dialog, "Insert");
            ++inserted;
        }
        // The first item of the tree is a group. Insert has to refuse it with a message and add
        // nothing, so it is not counted in inserted.
        tree->setCurrentItem(group);
        j.Ui.Texts.clear();
        tlv_test::ClickChild(dialog, "Insert");
        refused = j.Ui.Said("The item selected is not a plugin.");
        tlv_test::ClickChild(dialog, "Close");
    });
    ASSERT_TRUE(journey::OpenRackMenu(j.Main) && journey::ChoosePopup("Plugin Explorer"));
    journey::PumpUntil([&] { return answerer.Answered() == 1 && !QApplication::activeModalWidget(); });
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_TRUE(refused) << "Insert on a group said nothing";
    ASSERT_EQ(j.Rack.Cards.Count(), before + inserted) << "Insert added another number of cards";
    const auto* first = static_cast<TRizudUdivPanel*>(j.Rack.Cards.RecordAt(before)->Panel);
    for (int k = 1; k < inserted; ++k) {
        const auto* panel = static_cast<TRizudUdivPanel*>(j.Rack.Cards.RecordAt(before + k)->Panel);
        ASSERT_TRUE(first && panel);
        // Each further card is placed 32 pixels to the right of and below the one before, so the
        // third sits 64 and 64 away from the first and no box hides another.
        EXPECT_EQ(panel->Left - first->Left, 32 * k) << "card " << k;
        EXPECT_EQ(panel->Top - first->Top, 32 * k) << "card " << k;
    }

    JOURNEY_STEP("Replace from a card's menu: the explorer closes after the first insert");
    TRizudUdivRecord& replaced = *j.Rack.Cards.RecordAt(before);
    // Kept only to be compared with the addresses in the rack afterwards. The card behind it may
    // be freed by the exchange and must not be used through it.
    const TDSPPLuginX* old = replaced.Card();
    const int32_t cards = j.Rack.Cards.Count();
    bool closedItself = false;
    tlv_test::ModalAnswerer exchange;
    exchange.Then([&](QWidget* dialog) {
        auto* tree = dialog->findChild<QTreeWidget*>("tv");
        ASSERT_TRUE(tree);
        tlv_test::ClickChild(dialog, "Expand");
        QTreeWidgetItem* leaf = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !leaf; ++it)
            if ((*it)->childCount() == 0 && (*it)->text(0).contains("Chorus")) leaf = *it;
        ASSERT_TRUE(leaf);
        tree->setCurrentItem(leaf);
        tlv_test::ClickChild(dialog, "Insert");
        // Seen right after Insert, before anything else can close the dialog. If it is still up it
        // is closed here, so that the journey goes on and reports the failure and does not hang in
        // the dialog.
        closedItself = !dialog->isVisible();
        if (!closedItself) tlv_test::ClickChild(dialog, "Close");
    });
    ASSERT_TRUE(journey::ChooseCardMenu(j.Main, replaced, "Replace"));
    journey::PumpUntil([&] { return exchange.Answered() == 1 && !QApplication::activeModalWidget(); });
    EXPECT_TRUE(closedItself) << "the explorer stayed open after the card was replaced";
    EXPECT_EQ(j.Rack.Cards.Count(), cards) << "Replace changed the number of cards";
    bool oldThere = false;
    // Goes over the whole rack, since the new card need not have taken the old one's index.
    for (int32_t i = 0; i < j.Rack.Cards.Count(); ++i)
        oldThere = oldThere || j.Rack.Cards.RecordAt(i)->Card() == old;
    EXPECT_FALSE(oldThere) << "the replaced card is still in the rack";
}

// ---- the envelope editor of a card's panel ----

// What a musician sees of an envelope.
struct EnvelopeLook {
    // The members stand in the order in which Look fills them. A member added in between moves the
    // values after it, so both places have to change together.
    bool Signed = false, Sync = false;
    int32_t Range = 0, Snap = 0, ReleaseMode = 0;
    int Mode = 0, Smoothing = 0, KeyMin = 0, VelMax = 0;
    std::string Caption;
    std::vector<std::pair<int32_t, float>> Points;
    // Compares every member, with the levels exactly equal and not just close. An envelope read
    // back from a file therefore has to give the same floats as the one that was saved.
    bool operator==(const EnvelopeLook&) const = default;
};

EnvelopeLook Look(const TMPEnvelopeData& e)
{
    // A copy by value: the envelope can be edited or freed afterwards and the look stays as it
    // was. The empty braces at the end are the points, which the loop then fills.
    EnvelopeLook l{e.Signed, e.SyncToTempo, e.Range,   e.Snap, e.ReleaseMode, e.Mode, e.Smoothing,
                   e.KeyMin, e.VelocityMax, e.Caption, {}};
    for (int32_t i = 0; i < e.Count(); ++i)
        l.Points.emplace_back(e.GetPoint(i)->Time, e.GetPoint(i)->Level);
    return l;
}

std::ostream& operator<<(std::ostream& out, const EnvelopeLook& l)
{
    out << "signed " << l.Signed << " sync " << l.Sync << " range " << l.Range << " snap " << l.Snap << " release "
        << l.ReleaseMode << " mode " << l.Mode << " smooth " << l.Smoothing << " key min " << l.KeyMin << " vel max "
        << l.VelMax << " caption \"" << l.Caption << "\" points";
    for (const auto& [t, v] : l.Points)
        out << " " << t << ":" << v;
    return out;
}

// A Universal card added from the rack's menu, with its editor open.
struct UniversalCard {
    // The groups take this apart by position, as [record, card, window], so the order of the three
    // members is part of how it is used.
    TRizudUdivRecord* Record = nullptr;
    TDSPPLuginX* Card = nullptr;
    TDSPEditorWindow* Window = nullptr;
};

UniversalCard AddUniversal(Journey& j)
{
    UniversalCard u;
    // The paths are all read from the menu before a card is added, so a menu that changes with the
    // new card does not disturb the loop.
    for (const QStringList& path : journey::PopupItems([&] { return journey::OpenRackMenu(j.Main); }))
        if (path.back() == QStringLiteral("Universal")) u.Record = AddCard(j, path);
    EXPECT_TRUE(u.Record && journey::IsUniversal(u.Record->Card())) << "no Universal card came";
    // The failure is noted above; the empty struct goes back, and the callers stop at its null
    // Window.
    if (!u.Record) return u;
    u.Card = u.Record->Card();
    u.Window = OpenEditor(j, *u.Record);
    return u;
}

// The right-click menu of a control on a card's panel, opened and chosen from as a user does, and
// swept (see journey::Sweep).
struct ControlMenu {
    // Works on the window by pointer and on a fixed point inside it. It can be used as long as
    // that window is open and the control stays where it was on the panel, and not after the
    // window was closed.
    TDSPEditorWindow* Window;
    QPoint Inside;
    const char* What;

    // The point is the middle of the control: edges at 100 and 300 give 200.
    ControlMenu(TDSPEditorWindow& window, const KRect& r, const char* what)
        : Window(&window), Inside((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), What(what)
    {
    }
    QMenu* Open() const
    {
        // When no menu comes, null goes back and the "and" in Choose stops there, so nothing is
        // chosen from some other popup.
        QTest::mouseClick(Window->Panel(), Qt::RightButton, {}, Inside);
        QMenu* menu = journey::OpenPopup();
        if (!menu) ADD_FAILURE() << "a right-click on " << What << " opened no menu";
        return menu;
    }
    bool Choose(const QString& path) const
    {
        SCOPED_TRACE(path.toStdString());
        return journey::ChooseAndClose([&] { return Open() && journey::ChoosePopup(path); }, [](QWidget*) {}, 40);
    }
    journey::Sweep Sweep() const
    {
        // The functions put into the sweep hold on to this object, so the ControlMenu has to live
        // until the sweep has been run. The groups keep it in a local variable for that.
        journey::Sweep sweep;
        sweep.List = [this] { return journey::PopupItems([this] { return Open(); }); };
        sweep.Choose = [this](const QStringList& steps) { return Choose(steps.join(QLatin1Char('/'))); };
        // A split's 512 notes and velocities: the journeys choose a few of them themselves.
        sweep.LeaveOut = [](const QStringList& steps) {
            return steps.front() == QStringLiteral("Split") && steps.size() > 2;
        };
        sweep.After = [this](const QStringList&) { EXPECT_TRUE(Window->isVisible()) << "the editor went"; };
        return sweep;
    }
};

// The rack saved to that file from the rack's menu, cleared and loaded again: its Universal card
// as it came back, or null with a failure.
TDSPPLuginX* UniversalThroughRackFile(Journey& j, const std::string& file)
{
    // Opens the rack's menu afresh for each command and then gives the studio the stated time to
    // finish it.
    const auto rackMenu = [&](const char* item, int settleMs) {
        return journey::ChooseAndClose([&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup(item); },
                                       [](QWidget*) {}, settleMs);
    };
    j.Ui.SaveAs = file;
    EXPECT_TRUE(rackMenu("Save plugins setup", 100));
    j.Ui.SaveAs.clear();
    EXPECT_TRUE(std::filesystem::exists(file)) << "no rack file was written";
    // Covers Clear and Load, either of which may ask about the cards it drops.
    j.Ui.Confirm = true;
    EXPECT_TRUE(rackMenu("Clear Plugins", 100));
    // No Universal card may be left now. That is what makes the card found after the load one that
    // came from the file. Pointers the caller has to the old card, its envelopes or its controls
    // are dead from here on.
    for (int32_t i = 0; i < j.Rack.Cards.Count(); ++i)
        EXPECT_FALSE(journey::IsUniversal(j.Rack.Cards.RecordAt(i)->Card())) << "Clear Plugins left the card";
    j.Ui.OpenFile = file;
    EXPECT_TRUE(rackMenu("Load plugins setup", 200));
    j.Ui.Confirm = false;
    j.Ui.OpenFile.clear();
    // Another object than before, and often at another index, so it is found by its kind.
    for (int32_t i = 0; i < j.Rack.Cards.Count(); ++i)
        if (journey::IsUniversal(j.Rack.Cards.RecordAt(i)->Card())) return j.Rack.Cards.RecordAt(i)->Card();
    ADD_FAILURE() << "the loaded rack has no Universal card";
    return nullptr;
}

void Envelope(Journey& j)
{
    const auto [record, card, window] = AddUniversal(j);
    ASSERT_TRUE(window);
    TSPThemeGUIEnvelopeEditor* editor = journey::ShowAmpEnvelope(*window, *card);
    ASSERT_TRUE(editor);
    const ControlMenu menu(*window, editor->BoundsRect(), "the envelope");
    // Asked for anew at each use, because a command can make the envelope, or put another in its
    // place.
    const auto envelope = [&] { return journey::AmpEnvelope(*card); };

    JOURNEY_STEP("every command of the envelope's menu");
    const std::vector<QStringList> chosen = journey::SweepItems(menu.Sweep());
    // A floor that the menu passes only with its submenus gone through; the single notes and
    // velocities of Split are not in it.
    EXPECT_GE(chosen.size(), 100u) << Joined(chosen);
    ASSERT_TRUE(envelope()) << "the commands made no envelope";

    JOURNEY_STEP("the commands do as their names say");
    // After the sweep the envelope is in whatever state the last commands left. The reset gives
    // the cases a known start.
    ASSERT_TRUE(menu.Choose("Reset All"));
    // Held through the rest of the group until the rack is cleared. Each case checks that the card
    // still has its envelope at this address, since a replaced one would leave this reference
    // dangling.
    TMPEnvelopeData& e = *envelope();
    const EnvelopeLook reset = Look(e);
    struct Case {
        const char* Path;
        std::function<bool(const EnvelopeLook& before, const EnvelopeLook& now)> Holds;
    };
    // The cases run in this order on one envelope, each on what the last one left. Toggles are
    // compared with the look just before; the others have a fixed outcome. Scale/All/0.5 puts
    // every level at 0.5, so Scale/Level/x0.5 after it has to give 0.25.
    const Case cases[] = {
        {"Signed", [](auto& b, auto& n) { return n.Signed == !b.Signed; }},
        {"Range/4", [](auto&, auto& n) { return n.Range == 4; }},
        {"Synch To Tempo", [](auto& b, auto& n) { return n.Sync == !b.Sync; }},
        {"Env Mode/Enveloped LFO", [](auto&, auto& n) { return n.Mode == 1; }},
        {"Loop+Release/Release - Jump to sustain point", [](auto&, auto& n) { return n.ReleaseMode == 1; }},
        {"Snap/Quarter", [](auto&, auto& n) { return n.Snap == 120; }},
        {"Smooth/Slow", [](auto&, auto& n) { return n.Smoothing == 3; }},
        {"Split/Key Min/C 2 - 24", [](auto&, auto& n) { return n.KeyMin == 24; }},
        {"Split/VelMax/100", [](auto&, auto& n) { return n.VelMax == 100; }},
        {"Scale/All/0.5",
         [](auto&, auto& n) {
             for (const auto& p : n.Points)
                 if (std::fabs(p.second - 0.5f) > 1e-6f) return false;
             return !n.Points.empty();
         }},
        {"Scale/Level/x0.5",
         [](auto& b, auto& n) {
             // Without points the loop below would hold for nothing at all, so an empty envelope
             // counts as a failure.
             if (b.Points.size() != n.Points.size() || b.Points.empty()) return false;
             for (size_t i = 0; i < b.Points.size(); ++i)
                 if (std::fabs(n.Points[i].second - b.Points[i].second * 0.5f) > 1e-5f) return false;
             return true;
         }},
        {"Scale/Time/x2",
         [](auto& b, auto& n) {
             if (b.Points.size() != n.Points.size() || b.Points.size() < 2) return false;
             // Only the direction is checked: the last point has to lie later than before, by
             // whatever amount.
             return n.Points.back().first > b.Points.back().first;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const EnvelopeLook before = Look(e);
        // The key menu's captions carry the note's name: found by the number after it.
        QString path = QString::fromLatin1(c.Path);
        // The search is for an ending of " - 24" with its space and dash, so a key such as 124
        // does not match. If no item fits, the path stays as written and the choice fails by name.
        if (path.startsWith("Split/Key Min/")) {
            for (const QStringList& item : journey::PopupItems([&] { return menu.Open(); }))
                if (item.size() == 3 && item[1] == "Key Min" && item[2].endsWith(" - 24")) path = item.join('/');
        }
        ASSERT_TRUE(menu.Choose(path));
        ASSERT_EQ(envelope(), &e) << "the command replaced the envelope";
        EXPECT_TRUE(c.Holds(before, Look(e))) << "before: " << before << "\nnow: " << Look(e);
    }
    j.Ui.Answer = "Lead Swell";
    ASSERT_TRUE(menu.Choose("Caption"));
    j.Ui.Answer.clear();
    EXPECT_EQ(e.Caption, "Lead Swell");
    // The edited envelope has to differ from a reset one. If it did not, the reads from file below
    // could not tell a loaded envelope from a fresh one.
    EXPECT_NE(Look(e), reset);
    const EnvelopeLook edited = Look(e);

    JOURNEY_STEP("Save as a file, Reset All, Open it again; a damaged file changes nothing");
    {
        const std::string saved = j.Home.File("swell.mnv");
        j.Ui.SaveAs = saved;
        ASSERT_TRUE(menu.Choose("Save"));
        j.Ui.SaveAs.clear();
        ASSERT_TRUE(std::filesystem::exists(saved)) << "no envelope file was written";
        ASSERT_TRUE(menu.Choose("Reset All"));
        // The reset has to be seen to work first, as otherwise an Open that did nothing would
        // pass.
        EXPECT_NE(Look(e), edited);
        j.Ui.OpenFile = saved;
        ASSERT_TRUE(menu.Choose("Open"));
        EXPECT_EQ(Look(e), edited) << "the envelope read back is not the one saved";
        std::string bytes = tlv_test::ReadFileText(saved);
        const std::string damaged = j.Home.File("damaged.mnv");
        // Half the file, so the data ends in the middle. Open has to say so and leave the envelope
        // as the good file had made it, with no part of the damaged one taken over.
        tlv_test::WriteFileText(damaged, bytes.substr(0, bytes.size() / 2));
        j.Ui.OpenFile = damaged;
        j.Ui.Texts.clear();
        ASSERT_TRUE(menu.Choose("Open"));
        j.Ui.OpenFile.clear();
        EXPECT_FALSE(j.Ui.Texts.empty()) << "a damaged file was read in silence";
        EXPECT_EQ(Look(e), edited) << "a damaged file changed the envelope";
    }

    JOURNEY_STEP("Copy here, Paste on the pitch envelope");
    ASSERT_TRUE(menu.Choose("Copy"));
    TSPThemeGUIEnvelopeEditor* pitch = journey::ShowPitchEnvelope(*window, *card);
    ASSERT_TRUE(pitch);
    const KRect pr = pitch->BoundsRect();
    // Worked out for the pitch envelope's own control, so the right-click goes to the middle of
    // that one. The menu helper above stays with the amp envelope.
    const QPoint onPitch((pr.Left + pr.Right) / 2, (pr.Top + pr.Bottom) / 2);
    ASSERT_TRUE(journey::ChooseAndClose(
        [&] {
            QTest::mouseClick(window->Panel(), Qt::RightButton, {}, onPitch);
            return journey::OpenPopup() && journey::ChoosePopup("Paste");
        },
        [](QWidget*) {}, 40));
    ASSERT_TRUE(journey::PitchEnvelope(*card)) << "Paste made no pitch envelope";
    // Only the points are compared here, not the other settings. The check after it makes sure
    // that the two envelopes do not share their data.
    EXPECT_EQ(Look(*journey::PitchEnvelope(*card)).Points, edited.Points) << "Paste did not give the copied points";
    EXPECT_EQ(Look(e), edited) << "Paste on the pitch envelope changed the amp envelope";

    JOURNEY_STEP("the rack saved, cleared and loaded again");
    // The editor is closed before the rack is cleared. The window, its controls, card and e all
    // belong to the card that goes then, and none of them is used after this point.
    window->close();
    journey::Pump();
    TDSPPLuginX* again = UniversalThroughRackFile(j, j.Home.File("swell.dsc"));
    ASSERT_TRUE(again);
    const TMPEnvelopeData* loaded = journey::AmpEnvelope(*again);
    ASSERT_TRUE(loaded) << "the loaded card has no envelope";
    EXPECT_EQ(Look(*loaded), edited);
}

// ---- the drawing editors of the extended-modulation pages ----

// Clicks the notebook buttons of the captions in turn, wherever on the card's panel they sit.
bool ShowModXPage(TDSPEditorWindow& window, TDSPPLuginX& card, const std::vector<std::string>& path)
{
    // Held in a std::function so that it can call itself. It searches depth first and gives back
    // the first button with that caption, shown or not.
    const std::function<TSPThemeGUINoteBookButton*(TSPThemeGUIControl&, const std::string&)> find =
        [&find](TSPThemeGUIControl& under, const std::string& caption) -> TSPThemeGUINoteBookButton* {
        TSPThemeGUIPanel* p = under.AsPanel();
        // A control that is no panel has no children: p is null there, and the loop ends before it
        // is used.
        for (int32_t i = 0; p && i < p->Children.Count(); ++i) {
            if (auto* b = dynamic_cast<TSPThemeGUINoteBookButton*>(p->Children[i]); b && b->Caption == caption)
                return b;
            if (TSPThemeGUINoteBookButton* b = find(*p->Children[i], caption)) return b;
        }
        return nullptr;
    };
    // Each caption is looked up only after the click on the one before has been worked through,
    // because that click is what brings the next row of buttons into view.
    for (const std::string& caption : path) {
        TSPThemeGUINoteBookButton* b = find(*card.Body, caption);
        // The comma lets one statement note the failure and return false. A button that exists on
        // a hidden page is refused as well, as a click at its place would hit something else.
        if (!b || !b->IsShowing()) return ADD_FAILURE() << "no button " << caption << " shown", false;
        const KRect r = b->BoundsRect();
        QTest::mouseClick(window.Panel(), Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        journey::Pump(20);
    }
    return true;
}

void ModulationEditors(Journey& j)
{
    // Not const, unlike in the other groups: window is set again when the editor is reopened.
    auto [record, card, window] = AddUniversal(j);
    ASSERT_TRUE(window);
    const std::vector<std::string> envelopePage = {"VModX", "Env..10", "MEnv1"};

    JOURNEY_STEP("the song saved first, so that the drawing counts as its change");
    TSequencer& song = *j.Main->Project().Sequencer();
    const std::string songFile = j.Home.File("modulation.spj");
    j.Ui.SaveAs = songFile;
    ASSERT_TRUE(journey::ChooseMenu(j.Main, "File/Save As ..."));
    journey::Pump();
    j.Ui.SaveAs.clear();
    ASSERT_TRUE(std::filesystem::exists(songFile)) << "Save As wrote no file";
    // The save has to clear the mark first. Only then does finding it set after the click show
    // that the drawing itself set it.
    ASSERT_FALSE(song.Modified);

    JOURNEY_STEP("VModX, Env..10 and MEnv1, then a click high in the unassigned envelope");
    ASSERT_TRUE(ShowModXPage(*window, *card, envelopePage));
    TSPThemeGUIEnvelopeEditor* envelope = journey::ModEnvEditor(*card);
    ASSERT_TRUE(envelope && envelope->IsShowing()) << "the first modulation envelope's editor is not shown";
    const KRect g = envelope->GraphRect;
    // A third of the way across and a tenth down: in a graph of 300 by 100 pixels the click lands
    // 100 to the right of and 10 below its corner, well away from the edges.
    QTest::mouseClick(window->Panel(), Qt::LeftButton, {}, QPoint(g.Left + g.Width() / 3, g.Top + g.Height() / 10));
    journey::Pump(20);
    TMPEnvelopeData* shape = journey::ModEnvShape(*card);
    // The envelope is unassigned until the click, so the one click has to do two things: give the
    // card an envelope and put a point into it.
    ASSERT_TRUE(shape) << "the click assigned no envelope";
    EXPECT_EQ(shape->Count(), 3) << "the click added no point";
    EXPECT_TRUE(song.Modified) << "the drawn envelope does not count as a change of the song";
    // A copy, since the shape itself goes with its card when the rack is cleared.
    const EnvelopeLook drawn = Look(*shape);

    JOURNEY_STEP("Maps1 and Map1, then a click high in the bars");
    // The path starts at Maps1, without VModX, as the page with these buttons is already open from
    // the step before.
    ASSERT_TRUE(ShowModXPage(*window, *card, {"Maps1", "Map1"}));
    TSPThemeGUIValueArrayEditor* bars = journey::ValueMapEditor(*card);
    ASSERT_TRUE(bars && bars->IsShowing()) << "the first value map's editor is not shown";
    QTest::mouseClick(window->Panel(), Qt::LeftButton, {},
                      QPoint(bars->BarRect.Left + bars->BarRect.Width() / 4, bars->BarRect.Top + 4));
    journey::Pump(20);
    ASSERT_TRUE(journey::ValueMapOf(*card)) << "the click made no map";
    // Copied for the same reason: the map belongs to the card, and the values are compared with
    // two later cards.
    const std::vector<float> values = journey::ValueMapOf(*card)->Values;

    JOURNEY_STEP("Dual.. and ModXY1, then the pad's text typed");
    ASSERT_TRUE(ShowModXPage(*window, *card, {"Dual..", "ModXY1"}));
    TSPThemeGUITextEditor* text = journey::PadTextEditor(*card);
    ASSERT_TRUE(text && text->IsShowing()) << "the first pad's text is not shown";
    // The click on the text asks for a new one through AskText, so the answer has to be in place
    // before the click.
    j.Ui.Answer = "Sweep up";
    QTest::mouseClick(window->Panel(), Qt::LeftButton, {},
                      QPoint(text->AbsLeft + text->Width / 2, text->AbsTop + text->Height / 2));
    journey::Pump(20);
    j.Ui.Answer.clear();
    EXPECT_EQ(journey::PadText(*card), "Sweep up");

    JOURNEY_STEP("the window closed and opened again shows the envelope");
    window->close();
    journey::Pump();
    window = OpenEditor(j, *record);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowModXPage(*window, *card, envelopePage));
    journey::Pump(20);
    // The same address and not just the same points: the window was closed, but the card lives on
    // with its envelope, and the new editor has to be attached to that very one.
    EXPECT_EQ(journey::ModEnvEditor(*card)->CurrentEnvelope, shape) << "the editor opened again shows another envelope";

    JOURNEY_STEP("the rack saved, cleared and loaded again");
    // Closed first, as the window's controls belong to the card that the next step clears from the
    // rack.
    window->close();
    journey::Pump();
    TDSPPLuginX* again = UniversalThroughRackFile(j, j.Home.File("modulation.dsc"));
    ASSERT_TRUE(again);
    ASSERT_TRUE(journey::ModEnvShape(*again)) << "the loaded card has no envelope";
    EXPECT_EQ(Look(*journey::ModEnvShape(*again)), drawn);
    ASSERT_TRUE(journey::ValueMapOf(*again)) << "the loaded card has no map";
    EXPECT_EQ(journey::ValueMapOf(*again)->Values, values);
    EXPECT_EQ(journey::PadText(*again), "Sweep up");

    JOURNEY_STEP("the song saved and opened again from File > Open");
    // Saved once more under the same name, because the first save was made before anything had
    // been drawn.
    j.Ui.SaveAs = songFile;
    ASSERT_TRUE(journey::ChooseMenu(j.Main, "File/Save As ..."));
    journey::Pump();
    j.Ui.SaveAs.clear();
    // A mark the file does not hold, left without telling the song: gone when the song comes back.
    journey::ModEnvShape(*again)->Caption = "not saved";
    j.Ui.OpenFile = songFile;
    ASSERT_TRUE(journey::ChooseMenu(j.Main, "File/Open"));
    journey::Pump(200);
    j.Ui.OpenFile.clear();
    // Asked from the project again, after the song was opened, and not taken from j.Rack.
    TSynth& rack = *j.Main->Project().Synth();
    TDSPPLuginX* reopened = nullptr;
    for (int32_t i = 0; i < rack.Cards.Count(); ++i)
        if (journey::IsUniversal(rack.Cards.RecordAt(i)->Card())) reopened = rack.Cards.RecordAt(i)->Card();
    ASSERT_TRUE(reopened) << "the reopened song has no Universal card";
    ASSERT_TRUE(journey::ModEnvShape(*reopened)) << "the reopened card has no envelope";
    // The drawing has now gone through two kinds of file, the rack's and the song's, and has to be
    // equal to the first look in every value.
    EXPECT_EQ(Look(*journey::ModEnvShape(*reopened)), drawn);
    ASSERT_TRUE(journey::ValueMapOf(*reopened)) << "the reopened card has no map";
    EXPECT_EQ(journey::ValueMapOf(*reopened)->Values, values);
    EXPECT_EQ(journey::PadText(*reopened), "Sweep up");
}

// ---- the value-array editor of a card's panel ----

void ValueArray(Journey& j)
{
    const auto [record, card, window] = AddUniversal(j);
    ASSERT_TRUE(window);
    TSPThemeGUIValueArrayEditor* editor = journey::ShowHarmonicAmps(*window, *card);
    ASSERT_TRUE(editor);
    const KRect r = editor->BoundsRect();
    const ControlMenu menu(*window, r, "the bars");

    JOURNEY_STEP("every command of the bars' menu");
    const std::vector<QStringList> chosen = journey::SweepItems(menu.Sweep());
    EXPECT_GE(chosen.size(), 10u) << Joined(chosen);

    JOURNEY_STEP("Reset, then a line drawn across the bars");
    // The sweep left the bars in an unknown state. The reset makes them known, and the drawing is
    // compared with them.
    ASSERT_TRUE(menu.Choose("Reset"));
    TValueMap* map = journey::HarmonicAmps(*card);
    ASSERT_TRUE(map) << "the commands made no map";
    const std::vector<float> reset = map->Values;
    // The line stays inside the control, 2 pixels from the left, 30 from the right and 4 from top
    // and bottom: a control from 0 to 230 is drawn on from 2 to 200.
    const int left = r.Left + 2, right = r.Right - 30, top = r.Top + 4, bottom = r.Bottom - 4;
    QWidget* panel = window->Panel();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(left, bottom));
    // Eight even steps from the bottom left to the top right. With left at 2 and right at 202,
    // step 4 is at x = 2 + 200 * 4 / 8 = 102, half way, and step 8 is exactly the end. The moves
    // carry the pressed left button, without which they would not be a drag.
    for (int k = 1; k <= 8; ++k) {
        const QPoint at(left + (right - left) * k / 8, bottom - (bottom - top) * k / 8);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), panel->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
    }
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(right, top));
    // Drawing has to change the map in place. The pointer is used again below, which a map made
    // anew would turn stale.
    ASSERT_EQ(journey::HarmonicAmps(*card), map);
    EXPECT_NE(map->Values, reset) << "drawing changed no bar";
    // A line up to the right: the bars rise along it.
    const int32_t n = map->Count;
    // More than 8 bars, so that the two indexes differ: with 64 bars they are 8 and 32, and the
    // line is lower at the first.
    ASSERT_GT(n, 8);
    EXPECT_LT(map->Values[size_t(n / 8)], map->Values[size_t(n / 2)]);
    const std::vector<float> drawn = map->Values;
    const bool signedMap = map->Signed;

    JOURNEY_STEP("the rack saved, cleared and loaded again");
    window->close();
    journey::Pump();
    TDSPPLuginX* again = UniversalThroughRackFile(j, j.Home.File("harmonics.dsc"));
    ASSERT_TRUE(again);
    const TValueMap* loaded = journey::HarmonicAmps(*again);
    ASSERT_TRUE(loaded) << "the loaded card has no map";
    EXPECT_EQ(loaded->Values, drawn);
    EXPECT_EQ(loaded->Signed, signedMap);
}

// ---- the theme editor ----

constexpr int32_t kKnobs = 2;

// The knobs' entries of a theme: names and their background's border width.
std::vector<std::pair<std::string, int>> Knobs(TSPTheme& theme)
{
    std::vector<std::pair<std::string, int>> out;
    // A theme without a list for knobs gives an empty result, the same as one whose list has no
    // entries.
    if (const TSPThemeControlList* list = themes::ThemeEditorModel(theme).ListOfType(kKnobs))
        for (int32_t i = 0; i < list->Count(); ++i)
            out.emplace_back(list->Items(i)->Name, list->Items(i)->Background.BorderWidth);
    return out;
}

void ThemeEditor(Journey& j)
{
    TRizudUdivRecord* record = journey::AddFromRackMenu(j.Main, "New Plugin");
    // The record may be null when no card came, so it is tested before it is followed; the
    // assertion then covers both a card that did not come and one of another kind.
    auto* card = record ? dynamic_cast<TRizudUdivDesignHost*>(record->Card()) : nullptr;
    ASSERT_TRUE(card) << "New Plugin made no design card";
    TSPStructureDlgBase* designer = sct::DesignWindowOf(*card);
    ASSERT_TRUE(designer && designer->isVisible()) << "New Plugin opened no designer";
    TAForm_SPPanelDlg* panel = journey::OpenPanelWindow(*designer);
    ASSERT_TRUE(panel);
    TSPMaster& master = card->Master();
    sct::PanelWidget& view = panel->PanelView();
    // Makes the function that opens the panel's menu and chooses a Skin command. The item is held
    // by copy, because the function runs after this call has returned; the view is held by
    // reference and lives as long as the panel window.
    const auto skin = [&](const QString& item) {
        return [&view, item] {
            journey::Click(&view, {view.width() / 2, view.height() / 2}, Qt::RightButton);
            return journey::OpenPopup() && journey::ChoosePopup("Skin/" + item);
        };
    };

    {
        JOURNEY_STEP("Design Mode from the panel's menu");
        auto* menu = journey::Child<QPushButton>(panel, "btnMenu");
        ASSERT_TRUE(menu);
        // The panel window is named as one to leave open, as the skin steps after this are made
        // from its own menu.
        ASSERT_TRUE(journey::ChooseAndClose(
            [&] { return journey::OpenButtonMenu(menu) && journey::ChoosePopup(QStringLiteral("Design Mode")); },
            [](QWidget*) {}, 60, [panel](QWidget* w) { return w == panel; }));
    }

    JOURNEY_STEP("Skin/Edit Skin: a knob's border widened, a knob added and renamed, Ok");
    std::vector<std::pair<std::string, int>> edited;
    // In place before the editor opens: Rename asks for the name while the modal editor is up,
    // when this function cannot step in.
    j.Ui.Answer = "Journey Knob";
    ASSERT_TRUE(journey::ChooseAndClose(
        skin("Edit Skin"),
        [&](QWidget* modal) {
            auto* editor = dynamic_cast<TAForm_SPThemeEditor*>(modal);
            ASSERT_TRUE(editor) << "Edit Skin opened no theme editor";
            EXPECT_EQ(editor->windowTitle(), "Plugin Skin Editor");
            // The type comes first, then the control, since the second list holds the entries of
            // the chosen type.
            editor->cmbxType->setCurrentIndex(kKnobs);
            editor->cmbxControl->setCurrentIndex(0);
            ASSERT_TRUE(editor->ePanel->isVisible()) << "the knob's style is not shown";
            editor->aeBorderWidth->SetValue(7);
            // To the foreground page and back: the background's edit is taken.
            editor->nbStyle->setCurrentIndex(1);
            editor->nbStyle->setCurrentIndex(0);
            EXPECT_EQ(editor->aeBorderWidth->Value(), 7) << "the edit was lost on the way to the other page";
            // The new knob goes to the end of the list, so it is selected as the last entry before
            // Rename acts on it.
            tlv_test::ClickChild(editor, "QuickToolButton1"); // New
            editor->cmbxControl->setCurrentIndex(editor->cmbxControl->count() - 1);
            tlv_test::ClickChild(editor, "QuickToolButton3"); // Rename
            // Read from the editor's model as the last thing before Ok. The design's own skin has
            // to equal this afterwards.
            edited = Knobs(editor->Model().Theme);
            tlv_test::ClickChild(editor, "btnOk");
        },
        150));
    j.Ui.Answer.clear();
    ASSERT_FALSE(edited.empty());
    EXPECT_EQ(edited.front().second, 7);
    EXPECT_EQ(edited.back().first, "Journey Knob");
    ASSERT_EQ(master.OwnThemes.Count(), 1) << "Ok left the design without its own skin";
    EXPECT_EQ(Knobs(*master.OwnThemes.Items(0)), edited);

    JOURNEY_STEP("Skin/Edit Skin again, edited and cancelled");
    ASSERT_TRUE(journey::ChooseAndClose(
        skin("Edit Skin"),
        [&](QWidget* modal) {
            auto* editor = dynamic_cast<TAForm_SPThemeEditor*>(modal);
            ASSERT_TRUE(editor);
            editor->cmbxType->setCurrentIndex(kKnobs);
            editor->cmbxControl->setCurrentIndex(0);
            // Another number than the 7 that was kept, and the change of page after it makes the
            // editor take it over. Cancel thus has a real edit to drop.
            editor->aeBorderWidth->SetValue(3);
            editor->nbStyle->setCurrentIndex(1);
            tlv_test::ClickChild(editor, "btnCancel");
        },
        150));
    ASSERT_EQ(master.OwnThemes.Count(), 1);
    EXPECT_EQ(Knobs(*master.OwnThemes.Items(0)), edited) << "Cancel kept an edit";

    JOURNEY_STEP("the skin saved as a file, dropped and loaded again");
    const std::string file = j.Home.File("journey.skn");
    j.Ui.SaveAs = file;
    ASSERT_TRUE(journey::ChooseAndClose(
        skin("Save Current Skin To Disk"), [](QWidget*) {}, 100));
    j.Ui.SaveAs.clear();
    ASSERT_TRUE(std::filesystem::exists(file)) << "no skin file was written";
    j.Ui.Confirm = true;
    ASSERT_TRUE(journey::ChooseAndClose(
        skin("Clear Custom Skin"), [](QWidget*) {}, 100));
    j.Ui.Confirm = false;
    // With no own skin left, the one found after the load can only have come from the file.
    EXPECT_EQ(master.OwnThemes.Count(), 0) << "Clear Custom Skin kept the skin";
    j.Ui.OpenFile = file;
    ASSERT_TRUE(journey::ChooseAndClose(
        skin("Load Custom Skin"), [](QWidget*) {}, 100));
    j.Ui.OpenFile.clear();
    ASSERT_EQ(master.OwnThemes.Count(), 1) << "Load Custom Skin took no skin";
    EXPECT_EQ(Knobs(*master.OwnThemes.Items(0)), edited) << "the skin read back is not the one saved";

    JOURNEY_STEP("a damaged skin file leaves the design's own skin");
    {
        const std::string bytes = tlv_test::ReadFileText(file);
        const std::string damaged = j.Home.File("damaged.skn");
        // A third of the file. The design has its own skin again by now, so there is something for
        // a failed load to leave alone.
        tlv_test::WriteFileText(damaged, bytes.substr(0, bytes.size() / 3));
        j.Ui.OpenFile = damaged;
        j.Ui.Texts.clear();
        ASSERT_TRUE(journey::ChooseAndClose(
            skin("Load Custom Skin"), [](QWidget*) {}, 100));
        j.Ui.OpenFile.clear();
        EXPECT_FALSE(j.Ui.Texts.empty()) << "a damaged skin was read in silence";
        ASSERT_EQ(master.OwnThemes.Count(), 1) << "a damaged skin file dropped the design's own skin";
        EXPECT_EQ(Knobs(*master.OwnThemes.Items(0)), edited);
    }

    JOURNEY_STEP("a knob on the panel, then every knob of the skin deleted");
    // Put there while the skin still has knobs. Once they are deleted, this module has to be drawn
    // without a style of its own kind.
    ASSERT_TRUE(journey::AddModule(*designer, {20, 130}, "Panel Controls/Knob"));
    journey::Pump();
    j.Ui.Confirm = true;
    ASSERT_TRUE(journey::ChooseAndClose(
        skin("Edit Skin"),
        [&](QWidget* modal) {
            auto* editor = dynamic_cast<TAForm_SPThemeEditor*>(modal);
            ASSERT_TRUE(editor);
            editor->cmbxType->setCurrentIndex(kKnobs);
            // Deletes the first entry until none is left. The guard ends the loop after 100 turns,
            // so a Delete that does nothing fails the check below and does not hang the journey.
            for (int guard = 0; editor->cmbxControl->count() > 0 && guard < 100; ++guard) {
                editor->cmbxControl->setCurrentIndex(0);
                tlv_test::ClickChild(editor, "QuickToolButton2"); // Delete
            }
            EXPECT_EQ(editor->cmbxControl->count(), 0) << "Delete left knobs";
            tlv_test::ClickChild(editor, "btnOk");
        },
        150));
    j.Ui.Confirm = false;
    ASSERT_EQ(master.OwnThemes.Count(), 1);
    EXPECT_TRUE(Knobs(*master.OwnThemes.Items(0)).empty());
    // Repaints at once and not at some later event, so drawing a knob whose skin has none is tried
    // here, with the window still there to be looked at.
    view.repaint();
    panel->repaint();
    journey::Pump(100);
    EXPECT_TRUE(panel->isVisible());
}

// The studio quit while a take streams: the take ends as a whole file and nothing is left
// behind for the gone rack.
std::string gQuitTake;

void QuitWhileStreaming(Journey& j)
{
    auto* window = static_cast<TAForm_StreamToDisk*>(journey::OpenFromCardMenu(
        j.Main, *j.Rack.MasterRecord, "Stream To Disk", [] { return journey::Shown<TAForm_StreamToDisk>(); }));
    ASSERT_TRUE(window);
    // The name is kept outside the journey because the file can be judged only after the studio
    // has quit, when the Journey and its windows are gone. The test reads it there.
    gQuitTake = j.Home.File("last.wav");
    auto* edit = journey::Child<QLineEdit>(window, "edtStreamFile");
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(gQuitTake));
    QTest::mouseClick(journey::Child<QPushButton>(window, "btnControl"), Qt::LeftButton);
    ASSERT_TRUE(window->Model().Streaming());
    // The function returns with the take still running, and the quit has to end it. 20000 samples
    // are 10000 stereo frames, the number that the test asks of the finished file.
    EXPECT_TRUE(journey::PumpUntil([&] { return window->Model().Streamer().SamplesWritten() > 20000; }, 5000));
}

// A plug-in with an editor, opened with "Open VST...": its box's menu offers its editor right
// after Delete, and choosing it asks the program's editor window for the plug-in (which cannot
// show here, without X11).
void PluginEditorMenu(Journey& j)
{
    const char* plugin = "/usr/lib/vst/3BandEQ-vst.so";
    TLV_NEED(std::filesystem::exists(plugin), std::string(plugin) + " (dpf-plugins-vst)");
    // A copy of the function that the start-up put in, kept so that the counting one below can
    // pass the call on.
    const auto installed = cards::Hooks().CreateVstEditor;
    ASSERT_TRUE(installed) << "the start-up installed no plug-in editor window";
    // Puts the hooks back when this function is left, at a failed assertion too. The function set
    // next refers to the local counter and must not stay in place after it.
    const tlv_test::RestoreHooks<cards::CardHooks> restore(cards::Hooks());
    int asked = 0;
    cards::Hooks().CreateVstEditor = [&](TVSTPlugin& Host) {
        ++asked;
        return installed(Host);
    };
    // An effect: no track is offered for it.
    j.Ui.OpenFile = plugin;
    // Emptied so that a card from before cannot pass for the one the plug-in should bring.
    j.Rack.LastAdded = nullptr;
    ASSERT_TRUE(journey::OpenRackMenu(j.Main) && journey::ChoosePopup("Open VST..."));
    journey::Pump();
    j.Ui.OpenFile.clear();
    TRizudUdivRecord* record = j.Rack.LastAdded;
    ASSERT_TRUE(record) << "Open VST... added no card";
    auto* vst = dynamic_cast<TVSTPluginMaster*>(record->Card());
    ASSERT_TRUE(vst) << "Open VST... made no plug-in card";
    ASSERT_TRUE(vst->HasPluginEditor);
    const QString item = QString::fromStdString("Show VST Editor for " + vst->Host->Name);
    JOURNEY_STEP("the box's menu offers the plug-in's editor after Delete");
    const std::vector<QStringList> items = journey::PopupItems([&] { return journey::OpenCardMenu(j.Main, *record); });
    // Looks for the path with the one step "Delete", so an item of that name in a submenu does not
    // match. The item after it is read only once it is known that Delete is not the last.
    const auto del = std::find(items.begin(), items.end(), QStringList{QStringLiteral("Delete")});
    ASSERT_NE(del, items.end());
    ASSERT_NE(del + 1, items.end());
    EXPECT_EQ(*(del + 1), QStringList{item});
    JOURNEY_STEP("choosing it opens the editor");
    EXPECT_TRUE(
        journey::ChooseAndClose([&] { return journey::ChooseCardMenu(j.Main, *record, item); }, [](QWidget*) {}));
    // Exactly one call: none would mean that the menu item leads nowhere, two that one choice
    // asked twice.
    EXPECT_EQ(asked, 1);
}

// "Write Controllers To Track" of the parameters window's tools menu: the card's only track
// takes the card's own parameters at the time typed.
void ParametersToTrack(Journey& j)
{
    TRizudUdivRecord* record = AddFirstUnder(j, "Native/Effects/Delay");
    ASSERT_TRUE(record);
    TDSPPLuginX& card = *record->Card();
    // The command writes to the track that plays this card, so one has to be made first.
    TSequencerTrack* track = journey::CreateTrackForCard(j.Main, *record);
    ASSERT_TRUE(track);
    auto* window = static_cast<TAForm_RizudUdiv*>(
        journey::OpenFromCardMenu(j.Main, *record, "Parameters", [] { return journey::Shown<TAForm_RizudUdiv>(); }));
    ASSERT_TRUE(window);
    JOURNEY_STEP("Write Controllers To Track at bar 2, without volume, pan, mute and solo");
    // Counted before the command, so that only the events it adds are compared.
    const int32_t before = track->Events.Count();
    j.Ui.Answer = "2:1";
    ASSERT_TRUE(journey::OpenButtonMenu(journey::Child<QPushButton>(window, "SpeedButton2")) &&
                journey::ChoosePopup("Write Controllers To Track"));
    journey::Pump();
    j.Ui.Answer.clear();
    // Confirm is down, so this question is answered on its cancel side, and the framework's
    // parameters are left out. What remains is one event for each own parameter: with 20 in all
    // and the own ones starting at 8, that would be 12.
    EXPECT_TRUE(j.Ui.Said("Write Volume,Pan,Mute And Solo ?"));
    EXPECT_EQ(track->Events.Count() - before, card.ParameterCount - rack::CardParameterList::kFirstOwnParameter)
        << "the track did not take the card's own parameters";
    window->close();
}

TEST_P(JourneyRackWindows, EveryCommandOfTheWindowRunsAndItsWorkIsKept)
{
    journey::Home home;
    home.AsAfterFirstStart();
    Prompts ui;
    // Filled in while the studio runs, when the settings folder is the one of this home, and used
    // after the quit, by which time the file has to be there.
    std::string layout;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::ShowRack(main));
        // The studio's window settings go beside those of its other windows.
        layout = fnd::ConfigPath("Config/envLayout.env");
        Journey j{main, *main->Project().Synth(), ui, home};
        // A failed ASSERT in a group leaves that group's function only. The lines after it still
        // run, and the studio quits in the usual way.
        GetParam().Run(j);
        // A popup left open by a step that broke off is closed here, before the studio goes on to
        // quit.
        journey::ClosePopups();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(std::filesystem::exists(layout)) << "the studio kept no window layout in " << layout;
    // Only the group that quits during a take sets this name; for the others it is empty and the
    // block is passed over.
    if (!gQuitTake.empty()) {
        EXPECT_FALSE(rack::ui::StreamWindow()) << "the stream window outlived the studio";
        if (tlv_test::CanCheckWith({"soxi"})) {
            // The length soxi reads comes from the file's header. In 16-bit stereo a frame takes 4
            // bytes after the 44 of the header, so 12000 frames have to make a file of 48044
            // bytes.
            const WaveInfo info = SoxInfo(gQuitTake);
            EXPECT_EQ(info.Channels, 2) << "the take is not a whole file";
            EXPECT_GT(info.Frames, 10000) << "the take lost its audio";
            // The header tells the audio that is there.
            EXPECT_EQ(int64_t(std::filesystem::file_size(gQuitTake)), 44 + info.Frames * 4);
        }
        // Emptied for the tests that may follow in the same process, which would otherwise look
        // for a file of a home that is gone.
        gQuitTake.clear();
    }
}

// One test for each group, named after it, as in
// Groups/JourneyRackWindows.EveryCommandOfTheWindowRunsAndItsWorkIsKept/Wires, so that a group can
// be run alone with a filter. A new group needs its function above and an entry here; without the
// entry it is not run.
INSTANTIATE_TEST_SUITE_P(Groups, JourneyRackWindows,
                         ::testing::Values(Group{"RackWindow", RackWindow}, Group{"Wires", Wires},
                                           Group{"CardParameters", CardParameters},
                                           Group{"CardProperties", CardProperties}, Group{"CardEditor", CardEditor},
                                           Group{"ScopeAndCpu", ScopeAndCpu}, Group{"StreamToDisk", StreamToDisk},
                                           Group{"PluginExplorer", PluginExplorer}, Group{"Envelope", Envelope},
                                           Group{"ValueArray", ValueArray},
                                           Group{"ModulationEditors", ModulationEditors},
                                           Group{"ThemeEditor", ThemeEditor},
                                           Group{"QuitWhileStreaming", QuitWhileStreaming},
                                           Group{"PluginEditorMenu", PluginEditorMenu},
                                           Group{"ParametersToTrack", ParametersToTrack}),
                         [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

} // namespace
