// The rack's tool windows as a musician works in them: the rack window's own menus and buttons,
// a card's parameters, properties and editor windows, the oscilloscope, the CPU monitor, the
// stream to disk and the plug-in explorer, each opened from the menu a user opens it from and
// every command of its menus and buttons chosen in turn (prompts answered on their cancel
// side); then the paths a musician relies on, checked on the model and on the files written.
// The windows are taken in groups, so the groups run side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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
#include "modal_answerer.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/card_panel.h"
#include "rack/card_parameter_list.h"
#include "rack/synth.h"
#include "rack/ui/card_parameters_window.h"
#include "rack/ui/cpu_usage_window.h"
#include "rack/ui/oscilloscope_window.h"
#include "rack/ui/output_windows.h"
#include "rack/ui/plugin_explorer_dialog.h"
#include "rack/ui/stream_to_disk_window.h"
#include "rack/ui/synth_form.h"
#include "require_tools.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/rack_steps.h"
#include "ui/journey/song_steps.h"

namespace {

// Every prompt on its cancel side, its text kept.
class Prompts : public journey::CancelEverything {
public:
    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons, int32_t help) override
    {
        Texts.push_back(text);
        return CancelEverything::MessageDialog(text, kind, buttons, help);
    }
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
    bool ChooseOpenFile(const plat::FileDialogOptions&, std::string& name) override
    {
        if (OpenFile.empty()) return false;
        name = OpenFile;
        return true;
    }
    std::vector<std::string> Texts;
    std::string SaveAs, OpenFile;
};

struct Journey {
    TAForm_Main* Main;
    TSynth& Rack;
    Prompts& Ui;
    journey::Home& Home;
};

struct Group {
    const char* Name;
    void (*Run)(Journey&);
};

void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

class JourneyRackWindows : public ::testing::TestWithParam<Group> {};

std::string Joined(const std::vector<QStringList>& items)
{
    std::string out;
    for (const QStringList& i : items)
        out += " \"" + i.join(QLatin1Char('/')).toStdString() + "\"";
    return out;
}

// The first card of the add menu under that path ("Native/Effects/Delay"), an instrument's
// track offer declined.
TRizudUdivRecord* AddFirstUnder(Journey& j, const QString& prefix)
{
    for (const QStringList& path : journey::PopupItems([&] { return journey::OpenRackMenu(j.Main); }))
        if (path.join(QLatin1Char('/')).startsWith(prefix + QLatin1Char('/'))) {
            JOURNEY_STEP("add " + path.join(QLatin1Char('/')).toStdString() + " from the rack's menu");
            j.Rack.LastAdded = nullptr;
            journey::ChooseAndClose([&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup(path); },
                                    [](QWidget*) {}, 100);
            EXPECT_TRUE(j.Rack.LastAdded && j.Rack.LastAdded->Panel) << "no card came";
            return j.Rack.LastAdded;
        }
    ADD_FAILURE() << "no card under " << prefix.toStdString();
    return nullptr;
}

// The card's box in the rack window's view.
QPoint BoxPoint(Journey& j, TRizudUdivRecord& record)
{
    const auto* panel = static_cast<TRizudUdivPanel*>(record.Panel);
    const TPoint scroll = j.Main->RackWindow()->Area().ScrollOffset();
    return {panel->Left - scroll.X + 8, panel->Top - scroll.Y + 8};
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
    const QStringList adders{"Standard", "Other", "Experimental", "Native", "VST", "Custom", "Recent Plugin"};
    journey::Sweep sweep;
    sweep.List = [&] { return journey::PopupItems([&] { return journey::OpenRackMenu(j.Main); }); };
    sweep.Choose = [&](const QStringList& steps) {
        return journey::ChooseAndClose([&] { return journey::OpenRackMenu(j.Main) && journey::ChoosePopup(steps); },
                                       [](QWidget*) {}, 80);
    };
    sweep.LeaveOut = [&](const QStringList& steps) { return adders.contains(steps.front()); };
    sweep.After = [&](const QStringList&) {
        EXPECT_TRUE(form->isVisible()) << "the rack window went";
        EXPECT_GE(j.Rack.Cards.Count(), 1) << "the master card went";
    };
    const std::vector<QStringList> chosen = journey::SweepItems(sweep);
    EXPECT_GE(chosen.size(), 15u) << Joined(chosen);
    (void)cards;
}

// ---- the card parameters window ----

void CardParameters(Journey& j)
{
    TRizudUdivRecord* record = AddFirstUnder(j, "Native/Effects/Delay");
    ASSERT_TRUE(record);
    TDSPPLuginX& card = *record->Card();
    ASSERT_GT(card.ParameterCount, rack::CardParameterList::kFirstOwnParameter);
    auto* window = static_cast<TAForm_RizudUdiv*>(journey::OpenFromCardMenu(
        j.Main, *record, "Parameters", [] { return journey::ShownWindow<TAForm_RizudUdiv>(); }));
    ASSERT_TRUE(window);
    ASSERT_EQ(window->List().Card(), &card);

    JOURNEY_STEP("a drag across the bar of the card's first own parameter");
    using List = rack::CardParameterList;
    const int32_t index = List::kFirstOwnParameter;
    const int row = window->List().ConnectionRows() + index;
    const int y = row * List::kRowHeight + List::kRowHeight / 2;
    QWidget* rows = window->Rows();
    QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(List::kBarLeft, y));
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(index), 0.0f) << "the bar's left end is the parameter's least";
    QMouseEvent move(QEvent::MouseMove, QPointF(List::kBarRight, y + 30),
                     rows->mapToGlobal(QPointF(List::kBarRight, y + 30)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &move);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(List::kBarRight, y + 30));
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(index), 1.0f)
        << "the bar's right end is the parameter's most, on the row the drag began on";
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(List::kStepDownLeft + 5, y));
    EXPECT_LT(card.GetParameterNormalized(index), 1.0f) << "\"<<\" stepped nothing down";

    JOURNEY_STEP("a program chosen from the list");
    if (window->Programs()->count() > 1) {
        window->Programs()->setCurrentIndex(1);
        journey::Pump();
        EXPECT_EQ(card.CurrentProgram, 1);
    }

    JOURNEY_STEP("\"All\" leaves the framework's parameters");
    std::vector<float> framework;
    for (int32_t i = 0; i < List::kFirstOwnParameter; ++i)
        framework.push_back(card.GetParameterNormalized(i));
    journey::ClickEach(window, {"Button1"});
    for (int32_t i = 0; i < List::kFirstOwnParameter; ++i)
        EXPECT_FLOAT_EQ(card.GetParameterNormalized(i), framework[size_t(i)]) << "parameter " << i;
    journey::ClickEach(window, {"btnSetDefault", "btnRandom", "SpeedButton1"});
    EXPECT_FALSE(journey::SweepButtonMenu(window, "SpeedButton2").empty()) << "the tools menu had no commands";
    window->close();
    journey::Pump();
    EXPECT_FALSE(window->isVisible());
}

// ---- the card properties dialog ----

// Runs "Properties" from the card's menu with `edit` done in the dialog as it comes up.
void RunProperties(Journey& j, TRizudUdivRecord& record, const std::function<void(QWidget*)>& edit)
{
    tlv_test::ModalAnswerer answerer;
    answerer.Then(edit);
    ASSERT_TRUE(journey::ChooseCardMenu(j.Main, record, "Properties"));
    journey::PumpUntil([&] { return answerer.Answered() == 1 && !QApplication::activeModalWidget(); });
    EXPECT_EQ(answerer.Answered(), 1) << "no properties dialog came";
}

void Type(QWidget* dialog, const char* name, const QString& text)
{
    if (auto* line = journey::Child<QLineEdit>(dialog, name)) {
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
    const std::vector<TDSPPLuginX::Property> before = card.Properties;

    JOURNEY_STEP("caption, description and the first property edited, Ok");
    RunProperties(j, *record, [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Plugin Properties");
        Type(dialog, "edtCaption", "Long Echo");
        if (auto* memo = journey::Child<QPlainTextEdit>(dialog, "moDescription"))
            memo->setPlainText("Echo of the lead");
        if (auto* spin = dialog->findChild<QSpinBox*>("property0")) {
            spin->selectAll();
            QTest::keyClicks(spin, "3");
        } else if (auto* combo = dialog->findChild<QComboBox*>("property0")) {
            combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
        }
        tlv_test::ClickChild(dialog, "Ok");
    });
    EXPECT_EQ(card.ProductString, "Long Echo");
    EXPECT_EQ(card.Description, "Echo of the lead");
    EXPECT_NE(card.Properties.front().Value, before.front().Value) << "the property's edit was not kept";
    const std::vector<TDSPPLuginX::Property> kept = card.Properties;

    JOURNEY_STEP("everything edited again, Cancel");
    RunProperties(j, *record, [](QWidget* dialog) {
        Type(dialog, "edtCaption", "Short Echo");
        if (auto* spin = dialog->findChild<QSpinBox*>("property0")) {
            spin->selectAll();
            QTest::keyClicks(spin, "7");
        }
        tlv_test::ClickChild(dialog, "Cancel");
    });
    EXPECT_EQ(card.ProductString, "Long Echo");
    ASSERT_EQ(card.Properties.size(), kept.size());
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
        stayed = dialog->isVisible();
        tlv_test::ClickChild(dialog, "Cancel");
    });
    EXPECT_TRUE(stayed) << "Ok with an empty caption closed the dialog";
    EXPECT_TRUE(j.Ui.Said("Must have a caption"));
    EXPECT_EQ(card.ProductString, "Long Echo");
}

// ---- the card editor window ----

void CardEditor(Journey& j)
{
    TRizudUdivRecord* record = AddFirstUnder(j, "Native/Effects/Delay");
    ASSERT_TRUE(record);
    TDSPPLuginX& card = *record->Card();
    JOURNEY_STEP("a double click on the card's box");
    journey::DoubleClick(j.Main->RackWindow()->Area().viewport(), BoxPoint(j, *record));
    TDSPEditorWindow* window = nullptr;
    ASSERT_TRUE(journey::PumpUntil([&] { return bool(window = journey::ShownWindow<TDSPEditorWindow>()); }))
        << "no editor came; windows:" << journey::ShownWindows();

    JOURNEY_STEP("\"<\" on the first program wraps to the last, \">\" back");
    const int programs = window->Programs()->count();
    ASSERT_GT(programs, 1);
    window->Programs()->setCurrentIndex(0);
    journey::Pump();
    ASSERT_EQ(card.CurrentProgram, 0);
    journey::ClickEach(window, {"QuickButton2"});
    EXPECT_EQ(card.CurrentProgram, programs - 1);
    journey::ClickEach(window, {"QuickButton3"});
    EXPECT_EQ(card.CurrentProgram, 0);

    journey::ClickEach(window, {"QuickButton1", "QuickButton4", "QuickButton5"});
    const std::vector<QStringList> chosen = journey::SweepButtonMenu(
        window, "btnMenu", [](const QStringList& steps) { return steps.back() == QStringLiteral("Close"); });
    EXPECT_GE(chosen.size(), 10u) << Joined(chosen);

    JOURNEY_STEP("Close from the tools menu");
    ASSERT_TRUE(journey::OpenButtonMenu(journey::Child<QPushButton>(window, "btnMenu")));
    ASSERT_TRUE(journey::ChoosePopup("Close"));
    journey::PumpUntil([] { return !journey::ShownWindow<TDSPEditorWindow>(); });
    EXPECT_FALSE(journey::ShownWindow<TDSPEditorWindow>()) << "Close left the window up";
}

// ---- the oscilloscope and the CPU monitor ----

void ScopeAndCpu(Journey& j)
{
    TRizudUdivRecord* record = j.Rack.MasterRecord;
    ASSERT_TRUE(record);
    ASSERT_TRUE(AddFirstUnder(j, "Native/Effects/Delay"));
    const int32_t listeners = j.Rack.ScopeListeners;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first opening" : "opened again");
        auto* scope = static_cast<TfrmOscilloscope1*>(journey::OpenFromCardMenu(
            j.Main, *record, "Oscilloscope", [] { return journey::ShownWindow<TfrmOscilloscope1>(); }));
        ASSERT_TRUE(scope);
        EXPECT_EQ(scope->Source(), record->Card());
        // The first opening's sweep left the display on its last kind.
        ASSERT_TRUE(journey::ChooseMenu(scope, "Settings/Amplitude Scope"));
        EXPECT_TRUE(journey::PumpUntil([&] { return scope->Analysis().FloatsToDraw() > 0; }, 5000))
            << "the scope drew no audio of the card";
        const std::vector<QStringList> chosen = journey::SweepMenuBar(scope);
        EXPECT_GE(chosen.size(), 20u) << Joined(chosen);
        if (!scope->Analysis().Running) journey::ChooseMenu(scope, QStringList{"Continue"});
        JOURNEY_STEP("File/Exit");
        ASSERT_TRUE(journey::ChooseMenu(scope, "File/Exit"));
        journey::PumpUntil([] { return !rack::ui::ScopeWindow(); });
        EXPECT_EQ(rack::ui::ScopeWindow(), nullptr) << "the scope was not freed";
        EXPECT_EQ(j.Rack.ScopeListeners, listeners) << "the rack still feeds a closed scope";
    }

    for (const char* from : {"rack", "studio"}) {
        SCOPED_TRACE(std::string("CPU Monitor from the ") + from + "'s menu");
        if (std::string(from) == "rack")
            ASSERT_TRUE(journey::OpenRackMenu(j.Main) && journey::ChoosePopup("CPU Monitor"));
        else
            ASSERT_TRUE(journey::ChooseMenu(j.Main, "View/CPU Monitor"));
        rack::CpuUsageWindow* cpu = nullptr;
        ASSERT_TRUE(journey::PumpUntil([&] { return bool(cpu = journey::ShownWindow<rack::CpuUsageWindow>()); }));
        QTableWidget* grid = cpu->Grid();
        EXPECT_TRUE(journey::PumpUntil([&] { return grid->rowCount() == j.Rack.Cards.Count() + 1; }, 3000))
            << "the monitor lists " << grid->rowCount() - 1 << " cards of " << j.Rack.Cards.Count();
        EXPECT_EQ(grid->item(0, 3) ? grid->item(0, 3)->text().toStdString() : "", "CPU%");
        auto* free = journey::Child<QLabel>(cpu, "lblAvailCPU");
        EXPECT_TRUE(free && free->text().startsWith("CPU % Free = ")) << (free ? free->text().toStdString() : "");
        QPointer<rack::CpuUsageWindow> gone(cpu);
        cpu->close();
        journey::PumpUntil([&] { return gone.isNull(); });
        EXPECT_TRUE(gone.isNull()) << "the closed monitor was not freed";
    }
}

// ---- stream to disk ----

struct WaveInfo {
    int64_t Frames = -1;
    int Rate = 0, Channels = 0;
};

// What sox makes of the file.
WaveInfo SoxInfo(const std::string& file)
{
    const auto ask = [&](const char* option) -> int64_t {
        std::string out;
        if (tlv_test::RunProgram({"soxi", option, file}, &out) != 0) return -1;
        return std::atoll(out.c_str());
    };
    return {ask("-s"), int(ask("-r")), int(ask("-c"))};
}

void StreamToDisk(Journey& j)
{
    const bool sox = tlv_test::CanCheckWith({"soxi"});
    TRizudUdivRecord* record = j.Rack.MasterRecord;
    ASSERT_TRUE(record);
    auto* window = static_cast<TAForm_StreamToDisk*>(journey::OpenFromCardMenu(
        j.Main, *record, "Stream To Disk", [] { return journey::ShownWindow<TAForm_StreamToDisk>(); }));
    ASSERT_TRUE(window);
    EXPECT_NE(window->windowTitle().indexOf(" , Master Output"), -1) << window->windowTitle().toStdString();
    rack::StreamToDisk& model = window->Model();
    const std::string file = j.Home.File("take.wav");

    JOURNEY_STEP("the buttons and boxes while idle");
    journey::ClickEach(window, {"btnFilename", "btnVUOnOff", "btnVUOnOff"});
    for (const char* box : {"cbxSilentStream", "cbxCueToProject", "cbxRamStream", "cbxAutoImport", "cbxAutoEdit"})
        if (auto* b = journey::Child<QCheckBox>(window, box)) {
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        }
    EXPECT_TRUE(j.Rack.Audible);

    struct Take {
        bool Ram;
        bool Overwrite;
    };
    int64_t total = 0;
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
        auto* control = journey::Child<QPushButton>(window, "btnControl");
        ASSERT_TRUE(control);
        j.Ui.Texts.clear();
        // The file is there from the first take: it is asked about, and taken.
        j.Ui.Confirm = total > 0;
        QTest::mouseClick(control, Qt::LeftButton);
        j.Ui.Confirm = false;
        EXPECT_EQ(j.Ui.Said("The filename is already being used"), total > 0);
        ASSERT_TRUE(model.Streaming()) << "Start Streaming did not start; said:"
                                       << (j.Ui.Texts.empty() ? "" : j.Ui.Texts.back());
        EXPECT_EQ(control->text(), "Stop Streaming");
        const int32_t rate = record->Card()->Info ? record->Card()->Info->SampleRate : 44100;
        // Half a second of stereo.
        EXPECT_TRUE(journey::PumpUntil([&] { return model.Streamer().SamplesWritten() >= rate || take.Ram; }, 10000));
        if (take.Ram) journey::Pump(500);

        JOURNEY_STEP("closing while streaming is refused");
        window->close();
        journey::Pump();
        EXPECT_TRUE(window->isVisible()) << "the window closed while streaming";
        EXPECT_TRUE(j.Ui.Said("Not during streaming!"));

        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_FALSE(model.Streaming());
        EXPECT_EQ(control->text(), "Start Streaming");
        const int64_t written = model.Streamer().SamplesWritten();
        EXPECT_GT(written, 0);
        total += written;
        if (!sox) continue;
        const WaveInfo info = SoxInfo(file);
        EXPECT_EQ(info.Rate, rate);
        EXPECT_EQ(info.Channels, 2);
        EXPECT_EQ(info.Frames, total / 2) << "sox reads another length than was streamed";
    }
    window->close();
    journey::PumpUntil([] { return !rack::ui::StreamWindow(); });
    EXPECT_EQ(rack::ui::StreamWindow(), nullptr);
}

// ---- the plug-in explorer ----

void PluginExplorer(Journey& j)
{
    const int32_t before = j.Rack.Cards.Count();
    int inserted = 0;
    bool refused = false;
    tlv_test::ModalAnswerer answerer;
    answerer.Then([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Select Plugin");
        auto* tree = dialog->findChild<QTreeWidget*>("tv");
        ASSERT_TRUE(tree);
        for (const char* b : {"Contract", "Expand"})
            tlv_test::ClickChild(dialog, b);
        QTreeWidgetItem* leaf = nullptr;
        QTreeWidgetItem* group = tree->topLevelItem(0);
        for (QTreeWidgetItemIterator it(tree); *it && !leaf; ++it)
            if ((*it)->childCount() == 0 && (*it)->text(0).contains("Delay")) leaf = *it;
        ASSERT_TRUE(leaf && group);
        tree->setCurrentItem(leaf);
        for (int k = 0; k < 3; ++k) {
            tlv_test::ClickChild(dialog, "Insert");
            ++inserted;
        }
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
        EXPECT_EQ(panel->Left - first->Left, 32 * k) << "card " << k;
        EXPECT_EQ(panel->Top - first->Top, 32 * k) << "card " << k;
    }
}

TEST_P(JourneyRackWindows, EveryCommandOfTheWindowRunsAndItsWorkIsKept)
{
    journey::Home home;
    home.AsAfterFirstStart();
    Prompts ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::ShowRack(main));
        Journey j{main, *main->Project().Synth(), ui, home};
        GetParam().Run(j);
        journey::ClosePopups();
    });
    EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(Groups, JourneyRackWindows,
                         ::testing::Values(Group{"RackWindow", RackWindow}, Group{"CardParameters", CardParameters},
                                           Group{"CardProperties", CardProperties}, Group{"CardEditor", CardEditor},
                                           Group{"ScopeAndCpu", ScopeAndCpu}, Group{"StreamToDisk", StreamToDisk},
                                           Group{"PluginExplorer", PluginExplorer}),
                         [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

} // namespace
