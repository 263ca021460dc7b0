// The sampler window driven as a musician drives it: opened from the studio's View menu, a
// small SoundFont opened through the window's own command, then every command of its menus
// (the Sampler Menu and Command buttons' menus, the right-click menus of the sample and zone
// lists) and its buttons chosen in turn, first with every prompt cancelled and then with every
// prompt taken as offered (input boxes with their default text, questions with Yes, dialogs
// with OK). The window must stay up and every loaded bank whole after each command. The
// sweeps run in groups, each in a studio of its own. The window keeps no undo list, so there
// is no undo round trip to make. A zone edited in the zone editor by typing is saved with the
// window's Save Bank As, opened again and found as edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sampler/sampler_bank.h"
#include "sampler/ui/sampler_form.h"
#include "sampler/zone_bindings.h"
#include "sampler/zone_params.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"
#include "song/sequencer.h"
#include "test_files.h"
#include "ui/journey/ferrolyn_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/sampler_steps.h"
#include "ui/journey/song_steps.h"

namespace {

// The tests here drive the sampler window inside a running studio and compare what it shows with
// the banks, zones and samples in memory. Each one makes a small SoundFont in a home of its own
// and passes its steps to RunStudio, which must return 0. The menu sweeps go through Sweeper,
// which turns a kind such as "Zone menu" into callbacks that list and choose commands, readies the
// window before a command and checks the banks after it. The other tests edit zones, move the
// editor's controls and open further banks. SamplerAnswers is shared state: files and answers are
// set before a command and taken back afterwards, so that no later prompt uses them.
constexpr int kSettleMs = 60;

// These three are compared with Group::Page to decide which steps apply, so a group must use the
// constants and not a text of its own.
const QString kBankPage = QStringLiteral("Bank");
const QString kSamplesPage = QStringLiteral("Samples");
const QString kZonesPage = QStringLiteral("Instruments And Presets");

// The buttons a sweep presses, by their object names.
const char* const kSampleButtons[] = {"btnOpenSample", "btnExportSample", "btnDeleteSample", "btnPurgeSamples",
                                      "btnEditSample", "btnNewSample",    "btnPlaySample",   "btnStopSample"};
const char* const kZoneButtons[] = {"btnAddSample", "btnRemoveSample", "btnDuplicateISample", "btnISampleUp",
                                    "btnISampleDown"};
const char* const kBankButtons[] = {"QuickButton1"};

// One row of the sweep table. Each entry of Sweeps is run twice on Page, first cancelling and then
// accepting, and the commands that ran are compared with Central at the end.
struct Group {
    const char* Name;
    QString Page;
    // Read only for groups on the zones page, because Ready returns before it chooses a level on
    // the others. The bank and sample groups carry 0 with no effect.
    int Level; // 0 instruments, 1 presets
    // "Sampler Menu", "Samples menu", "Sample buttons", "Bank buttons", "Command", "Zone menu",
    // "Zone buttons"
    std::vector<const char*> Sweeps;
    // Commands that must have run, noted as "Command/Other/Sort Presets By Name".
    std::vector<const char*> Central;
    // The bank saved in the own format before the sweeps, and the song playing during them.
    bool Own = false, Playing = false;
};

void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

// Commands that take the bank away or change what every later command may do come last.
std::vector<QStringList> LastTheSweeping(std::vector<QStringList> items)
{
    // The last step names the command and the first its submenu. {"Save Bank As"} gets 0,
    // {"Options", "Why warn before saving?"} gets 1, {"Clear Bank"} gets 2 and {"Clear All Banks"}
    // gets 3, so clearing everything ends the sweep.
    const auto rank = [](const QStringList& steps) {
        const QString last = steps.back();
        if (last == QStringLiteral("Clear All Banks")) return 3;
        if (last == QStringLiteral("Clear Bank")) return 2;
        if (steps.front() == QStringLiteral("Options")) return 1;
        return 0;
    };
    // The sort is stable to keep the menu's own order within a rank. Commands that build on an
    // earlier one, as a paste does on a copy, would otherwise lose their footing.
    std::stable_sort(items.begin(), items.end(),
                     [&](const QStringList& a, const QStringList& b) { return rank(a) < rank(b); });
    return items;
}

// Sampler Menu > Save Bank As with the file (the SoundFont's question answered Yes): the bank
// is then that file's, in the file's format.
void SaveBankAs(TAForm_Sampler& window, journey::SamplerAnswers& ui, const std::string& file)
{
    // The pointer is taken before saving because the same bank object must bear the new name
    // afterwards; the command is not to load a second one.
    TSamplerBank* bank = window.CurrentBank();
    ASSERT_TRUE(bank);
    ui.SaveFiles = {file};
    // Yes is given for this one command only. The flag goes back to false below, so later
    // questions are not confirmed by accident.
    ui.Confirm = true;
    ASSERT_TRUE(journey::DropMenuAndChoose(window.findChild<QAbstractButton*>(QStringLiteral("SpeedButton3")),
                                           {"Save Bank As"}));
    ui.Confirm = false;
    ASSERT_EQ(bank->FileName, file);
    // The extension decides the kind expected: Edited.sf2 must give 1, while Own.lb2 must give 0.
    ASSERT_EQ(bank->FileKind(), std::filesystem::path(file).extension() == ".sf2" ? 1 : 0);
}

// Runs one kind of command after another on the same window and gathers the names of those that
// ran. It keeps references to the answers and the group, so both must outlive it, but watches the
// window through a QPointer because a command could close it.
class Sweeper {
public:
    // file must be the name the bank bears now, after any Save Bank As, since OwnBank finds the
    // bank by comparing names.
    Sweeper(TAForm_Sampler& window, journey::SamplerAnswers& ui, const Group& group, std::string file)
        : window_(&window), ui_(ui), group_(group), file_(std::move(file))
    {
    }

    // Sweeps one kind of command. The kind selects a List callback that gathers what can be chosen
    // now and a Choose callback that does it as a user would; Ready and Check are hung on either
    // side, and SweepItems hands back the commands it ran.
    void Run(const char* what, bool accept)
    {
        const QString kind = QString::fromLatin1(what);
        // Input boxes and questions follow the same flag as the dialogs met below, so a pass
        // either accepts throughout or declines throughout.
        ui_.AcceptText = accept;
        ui_.Confirm = accept;
        journey::Sweep sweep;
        sweep.Before = [this] { Ready(); };
        sweep.After = [this](const QStringList&) { Check(); };
        // Both branches end up as one function pointer type, since a lambda without captures
        // converts to it. The empty one leaves a dialog as it is, so no OK is pressed.
        const auto met = accept ? journey::AcceptWithOk : [](QWidget*) {};
        if (kind == QStringLiteral("Sampler Menu") || kind == QStringLiteral("Command")) {
            // Two objects are needed: the menu is read to list the commands, while the button is
            // what gets clicked to drop it.
            const char* menu = kind == QStringLiteral("Command") ? "pmCommand" : "pmSampler";
            const char* button = kind == QStringLiteral("Command") ? "btnCommand" : "SpeedButton3";
            // The list is built from the live widgets whenever it is asked for, so it follows
            // commands that come and go. With the window gone or the button hidden or disabled it
            // is empty, and there is nothing to choose.
            sweep.List = [this, menu, button] {
                auto* b = window_ ? window_->findChild<QAbstractButton*>(QString::fromLatin1(button)) : nullptr;
                std::vector<QStringList> items;
                if (b && b->isVisible() && b->isEnabled())
                    journey::LeafItems(window_->findChild<QMenu*>(QString::fromLatin1(menu)), {}, items);
                return LastTheSweeping(items);
            };
            // button and met are captured by value because the callback is kept in sweep and
            // called later. The inner lambda may capture by reference, as it is used up within the
            // ChooseAndClose call.
            sweep.Choose = [this, button, met](const QStringList& steps) {
                return journey::ChooseAndClose(
                    [&] {
                        return journey::DropMenuAndChoose(
                            window_->findChild<QAbstractButton*>(QString::fromLatin1(button)), steps);
                    },
                    met, kSettleMs);
            };
        } else if (kind == QStringLiteral("Samples menu") || kind == QStringLiteral("Zone menu")) {
            // These menus have no button: the right-click goes to the list widget, and the QMenu
            // is only read for its commands.
            const bool zones = kind == QStringLiteral("Zone menu");
            const QString list = zones ? QStringLiteral("lbISamples") : QStringLiteral("lbSamples");
            const QString menu = zones ? QStringLiteral("pmInstr") : QStringLiteral("pmSamples");
            sweep.List = [this, list, menu] {
                std::vector<QStringList> items;
                auto* l = window_ ? window_->findChild<QListWidget*>(list) : nullptr;
                // A user cannot right-click a hidden or disabled list, so its menu counts as
                // having no commands then.
                if (l && l->isVisible() && l->isEnabled())
                    journey::LeafItems(window_->findChild<QMenu*>(menu), {}, items);
                return items;
            };
            sweep.Choose = [this, list, met](const QStringList& steps) {
                return journey::ChooseAndClose(
                    [&] { return journey::ContextMenuAndChoose(window_->findChild<QListWidget*>(list), steps); }, met,
                    kSettleMs);
            };
        } else {
            // Any kind not named in the branches above lands here, and the sample buttons are the
            // default. A misspelt kind in the table would therefore press these instead of
            // failing.
            std::vector<const char*> names(std::begin(kSampleButtons), std::end(kSampleButtons));
            if (kind == QStringLiteral("Zone buttons")) names.assign(std::begin(kZoneButtons), std::end(kZoneButtons));
            if (kind == QStringLiteral("Bank buttons")) names.assign(std::begin(kBankButtons), std::end(kBankButtons));
            // names is copied into the callback. A button becomes a path of one step, its object
            // name, and those hidden or disabled at the moment are passed over.
            sweep.List = [this, names] {
                std::vector<QStringList> items;
                for (const char* name : names)
                    if (auto* b = window_ ? window_->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
                        b && b->isVisible() && b->isEnabled())
                        items.push_back({QString::fromLatin1(name)});
                return items;
            };
            sweep.Choose = [this, met](const QStringList& steps) {
                return journey::ChooseAndClose(
                    [&] {
                        // Looked up again at the time of the click, because an earlier command may
                        // have rebuilt the page. False tells ChooseAndClose that nothing was
                        // pressed.
                        auto* b = window_->findChild<QPushButton*>(steps.front());
                        if (!b) return false;
                        QTest::mouseClick(b, Qt::LeftButton);
                        return true;
                    },
                    met, kSettleMs);
            };
        }
        // The kind is put in front of the joined steps, so the button btnNewSample is noted as
        // "Sample buttons/btnNewSample". Group::Central has to be spelled in the same way to
        // match.
        for (const QStringList& steps : journey::SweepItems(sweep))
            Ran.push_back(kind + QLatin1Char('/') + steps.join(QLatin1Char('/')));
        // A sound that the last command did not import must not be left for the next chooser.
        ui_.OpenFiles.clear();
    }

    // Grows over all calls of Run, so a command that ran in both passes is listed twice, and one
    // that ran in either pass satisfies Central.
    std::vector<QString> Ran;
    // A sound the accepting sweeps of the sample list import (and replace a sample with), and
    // the file their exports write.
    std::string Sound, Exported;

private:
    // Searches by file name instead of keeping a pointer, which would dangle once Clear Bank has
    // removed the bank. Null means that the bank is no longer loaded.
    TSamplerBank* OwnBank() const
    {
        TSampler& sampler = window_->Sampler();
        for (int32_t i = 0; i < sampler.Banks.Count(); ++i)
            if (sampler.Banks.Get(i)->FileName == file_) return sampler.Banks.Get(i);
        return nullptr;
    }

    // Before each command: the group's page of the bank opened at the start, at its level, the
    // first two zones selected, as a user readies the window for the next command.
    void Ready()
    {
        ASSERT_TRUE(window_) << "the sampler window went";
        ui_.OpenFiles.clear();
        // Supplied afresh before every command, since the answers are emptied after the one before
        // and the sample list must have a sound to import each time.
        if (!Sound.empty()) ui_.OpenFiles = {Sound};
        ui_.SaveFiles.clear();
        if (!Exported.empty()) ui_.SaveFiles = {Exported};
        TSampler& sampler = window_->Sampler();
        TSamplerBank* own = OwnBank();
        auto* banks = window_->findChild<QComboBox*>(QStringLiteral("cbBanks"));
        // A command may have opened or created another bank and left it shown. When the starting
        // bank is gone the combo box is left alone, and the sweep goes on with whatever bank is
        // current.
        if (own && banks && banks->currentIndex() != sampler.Banks.IndexOf(own)) {
            banks->setFocus();
            const int want = sampler.Banks.IndexOf(own);
            // Steps with the arrow keys as a user would, Down while the index is too small and Up
            // otherwise. The limit of twice the entries, 6 presses for 3 banks, ends the loop if
            // the box does not follow the keys.
            for (int k = 0; k < 2 * banks->count() && banks->currentIndex() != want; ++k)
                QTest::keyClick(banks, banks->currentIndex() < want ? Qt::Key_Down : Qt::Key_Up);
        }
        // With no bank left, as after Clear All Banks, there is no page content to prepare. The
        // next command must then cope with the empty window.
        if (!window_->CurrentBank()) return;
        journey::ShowPage(*window_, group_.Page);
        // While every prompt is taken, a key is held on the PC keyboard, which plays what the
        // window shows, as the commands change it.
        if (ui_.Confirm && window_->Sampler().AuditionNote) window_->Sampler().AuditionNote(60, 100, 1);
        // Levels and zones exist on this page only, so the bank and sample groups are ready here.
        if (group_.Page != kZonesPage) return;
        journey::ChooseLevel(*window_, group_.Level);
        auto* zones = window_->findChild<QListWidget*>(QStringLiteral("lbISamples"));
        if (zones && zones->count() > 0) {
            // Row 1 is added only when it exists: an entry with a single zone gets that one
            // selected, and an entry with none keeps its empty selection.
            std::vector<int> rows{0};
            if (zones->count() > 1) rows.push_back(1);
            journey::SelectZones(*window_, rows);
        }
    }

    void Check()
    {
        // Emptied here as well as in Ready, so that nothing running between two commands can pick
        // up the file.
        ui_.OpenFiles.clear();
        // Must come before any use of window_, which is null once the window has been deleted. The
        // fatal form leaves Check at once.
        ASSERT_TRUE(window_) << "the sampler window went";
        EXPECT_TRUE(window_->isVisible()) << "the sampler window is no longer shown";
        TSampler& sampler = window_->Sampler();
        for (int32_t i = 0; i < sampler.Banks.Count(); ++i) {
            TSamplerBank& bank = *sampler.Banks.Get(i);
            // BankFault answers with a text that is empty for a whole bank. All loaded banks are
            // examined, not just the one shown, because a command could damage a neighbour.
            const std::string fault = journey::BankFault(bank);
            EXPECT_TRUE(fault.empty()) << "the bank " << bank.FileName << ": " << fault;
        }
        auto* banks = window_->findChild<QComboBox*>(QStringLiteral("cbBanks"));
        ASSERT_TRUE(banks);
        // Catches a command that adds or removes a bank without refreshing the combo box. Ready
        // relies on the two having the same order when it uses a bank's index as the box's.
        EXPECT_EQ(banks->count(), sampler.Banks.Count()) << "the bank list does not list the loaded banks";
    }

    // Turns null by itself when the window is destroyed, which lets Ready and Check report the
    // loss instead of reading freed memory.
    QPointer<TAForm_Sampler> window_;
    journey::SamplerAnswers& ui_;
    const Group& group_;
    std::string file_;
};

class JourneySamplerMenus : public ::testing::TestWithParam<Group> {};

TEST_P(JourneySamplerMenus, EveryCommandRunsAndTheBanksStayWhole)
{
    // GetParam's object lives as long as the test, so Sweeper may hold on to this reference.
    const Group& group = GetParam();
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = journey::SmallSoundFont(home);
    ASSERT_FALSE(file.empty());
    const std::string sound = journey::TwoToneSound(home);
    const std::string exported = home.File("Exported.wav");
    journey::SamplerAnswers ui;
    std::vector<QString> ran;
    // Asked for only where a song is played; the remaining groups run without the Python module.
    if (group.Playing)
        TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
    const int rc = journey::RunStudio(ui, [&] {
        journey::SamplerOpened opened;
        if (group.Playing) {
            JOURNEY_STEP("open a song whose cards play the General MIDI bank, and the bank beside it");
            // The song has to come first. Opening it puts its own bank in place of those in the
            // sampler, which would take away the small bank if that were already open.
            ASSERT_TRUE(journey::OpenThreePartSong(journey::StudioMain(), home));
        }
        // A fatal check inside a helper returns only from that helper. This wrapper makes the
        // lambda stop too, so opened is not used half filled.
        ASSERT_NO_FATAL_FAILURE(journey::AwaitSamplerWithBank(ui, file, opened));
        if (group.Page == kSamplesPage) {
            JOURNEY_STEP("right-clicks on the wave view and the sample's properties open no menu");
            ASSERT_TRUE(journey::ShowPage(*opened.Window, kSamplesPage));
            for (const char* name : {"pbwave1", "edtSampleName", "cbxLoopType", "tbsSampleScale"}) {
                auto* w = opened.Window->findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_TRUE(w && w->isVisible()) << name;
                // Aimed at the middle of the widget, where the user would be pointing at its
                // content and not at its edge.
                journey::Click(w, w->rect().center(), Qt::RightButton);
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr)
                    << "a right-click on " << name << " opened a menu";
                // Closes whatever did come up, so that one failure does not swallow the click on
                // the next widget.
                journey::ClosePopups();
            }
            auto* wave = opened.Window->findChild<QWidget*>(QStringLiteral("pbwave1"));
            journey::Click(wave, wave->rect().center());
            // A plain click on the wave view must leave the choice alone, so the first sample is
            // still the current one.
            EXPECT_EQ(opened.Window->CurrentSample(), opened.Bank->Samples.Get(0));
            JOURNEY_STEP("every sample chosen in the list shows in the wave view and the properties");
            auto* samples = opened.Window->findChild<QListWidget*>(QStringLiteral("lbSamples"));
            auto* length = opened.Window->findChild<QLabel*>(QStringLiteral("lblLength"));
            ASSERT_TRUE(samples && length);
            for (int row = 0; row < samples->count(); ++row) {
                // visualItemRect gives a place outside the viewport for a row that is scrolled
                // away, and the click would miss it.
                samples->scrollToItem(samples->item(row));
                journey::Click(samples->viewport(), samples->visualItemRect(samples->item(row)).center());
                // The window's current sample is compared by pointer with the bank's sample at the
                // same row, which holds only while the list keeps the bank's order.
                TSBSample* chosen = opened.Window->CurrentSample();
                ASSERT_EQ(chosen, opened.Bank->Samples.Get(row)) << "a click on entry " << row << " chose another";
                EXPECT_EQ(length->text().toStdString(),
                          "Length: " + std::to_string(chosen->Header.Length) + " samples");
                // grab renders the widget, so the drawing code is run with the data of every
                // sample in the list.
                EXPECT_FALSE(wave->grab().isNull());
            }
        }
        // The name under which the bank is found again. It changes when the bank is saved in the
        // own format, and Sweeper must be given the changed one.
        std::string own = file;
        if (group.Own) {
            JOURNEY_STEP("save the bank in the own format");
            own = home.File("Own.lb2");
            ASSERT_NO_FATAL_FAILURE(SaveBankAs(*opened.Window, ui, own));
        }
        if (group.Playing) {
            JOURNEY_STEP("play the song");
            ASSERT_TRUE(journey::ChooseMenu(journey::StudioMain(), "Transport/Play"));
            // Checked before waiting for playback: the Playing flag polled next says something
            // about this song only if both hold the same sequencer.
            ASSERT_EQ(opened.Window->Sequencer(), journey::StudioMain()->Project().Sequencer())
                << "the sampler window is not attached to the song";
            ASSERT_TRUE(journey::PumpUntil([&] { return opened.Window->Sequencer()->Playing.load(); }))
                << "the song did not play";
        }
        // One object serves both passes, so that Ran holds the commands of each.
        Sweeper sweeper(*opened.Window, ui, group, own);
        // Cancelling goes first because the accepting pass really deletes and clears, which could
        // leave the other with little to choose from.
        for (bool accept : {false, true})
            for (const char* what : group.Sweeps) {
                JOURNEY_STEP(std::string(what) + (accept ? ", taking every prompt" : ", cancelling every prompt"));
                // The file choosers of the bank and sample commands get the sound: an import takes
                // it, and a bank command is to refuse it with a message.
                sweeper.Sound = accept && std::string(what).rfind("Sample", 0) == 0 ? sound : std::string();
                // Outside the samples page no file name is offered, so the save choosers met there
                // have nothing to write to.
                sweeper.Exported = accept && group.Page == kSamplesPage ? exported : std::string();
                sweeper.Run(what, accept);
            }
        if (group.Page == kSamplesPage) {
            JOURNEY_STEP("the exported sample is a wave file another reader takes");
            std::string frames;
            // Python's reader shares no code with the exporter, so a header that only the program
            // itself understands would fail here. The path goes in as an argument and needs no
            // quoting.
            ASSERT_EQ(
                tlv_test::RunProgram({tlv_test::kSystemPython, "-c",
                                      "import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes())", exported},
                                     &frames),
                0)
                << "Python's wave module does not read " << exported;
            // atoi yields 0 for text that is no number, so garbled output fails in the same way as
            // an empty file.
            EXPECT_GT(std::atoi(frames.c_str()), 0) << "the exported sample holds no frames";
        }
        // Copied out because sweeper dies with this lambda. If a fatal check ends the lambda
        // earlier, ran stays empty and the central commands are reported as missing too.
        ran = sweeper.Ran;
        // The last sweep accepted everything. The flag is taken back before the studio closes, so
        // that questions asked on the way out are not answered Yes.
        ui.Confirm = false;
        if (group.Playing) EXPECT_TRUE(journey::ChooseMenu(journey::StudioMain(), "Transport/Stop (Space)"));
    });
    EXPECT_EQ(rc, 0);
    // Guards against a sweep that passes because it found little to do: a command that was hidden
    // or disabled in both passes shows up here by name.
    for (const char* command : group.Central)
        EXPECT_NE(std::find(ran.begin(), ran.end(), QString::fromLatin1(command)), ran.end())
            << command << " was not among the commands that ran";
}

// The fields are filled by position: name, page, level, sweeps, central commands, Own, Playing.
// The last two stay false when left out, so a group that only plays a song has to write false,
// true. A new group needs a unique name of letters and digits, as it becomes part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    Groups, JourneySamplerMenus,
    ::testing::Values(
        Group{"SamplerMenu",
              kBankPage,
              0,
              {"Bank buttons", "Sampler Menu"},
              {"Sampler Menu/New Sampler Bank.../SoundFont (.sf2)", "Sampler Menu/New Sampler Bank.../Lyrabank (.lb2)",
               "Sampler Menu/Open Sampler Bank", "Sampler Menu/Save Bank As", "Sampler Menu/Save Sampler Config",
               "Sampler Menu/Options/Why warn before saving?", "Sampler Menu/Clear All Banks",
               "Bank buttons/QuickButton1"}},
        Group{"Samples",
              kSamplesPage,
              0,
              {"Samples menu", "Sample buttons"},
              {"Samples menu/Import Sample/s", "Samples menu/Sort Samples By Name",
               "Samples menu/Name Zones From Samples", "Samples menu/Replace Sample", "Samples menu/Delete Sample",
               "Samples menu/Edit", "Samples menu/New", "Sample buttons/btnEditSample", "Sample buttons/btnNewSample",
               "Sample buttons/btnPlaySample", "Sample buttons/btnExportSample"}},
        Group{"InstrumentCommands",
              kZonesPage,
              0,
              {"Command"},
              {"Command/New Instrument", "Command/Copy Instrument", "Command/Paste New", "Command/Paste Mix",
               "Command/Retune Instrument", "Command/Other/Sort Instruments By Name",
               "Command/Other/Create Instruments For Samples...", "Command/Delete Instrument"}},
        Group{"PresetCommands",
              kZonesPage,
              1,
              {"Command"},
              {"Command/New Preset", "Command/Copy Preset", "Command/Paste Insert", "Command/Paste Replace",
               "Command/Other/Sort Presets By Bank And Patch",
               "Command/Other/Auto Number Preset Bank And Patch Numbers",
               "Command/Other/Clear Presets And Create A Preset For Each Instrument", "Command/Delete Preset"}},
        Group{"InstrumentZones",
              kZonesPage,
              0,
              {"Zone menu", "Zone buttons"},
              {"Zone menu/Number Sequentially (Key Splits)", "Zone menu/Tune", "Zone menu/Default Values",
               "Zone menu/Put Global Zone", "Zone menu/Change Sample", "Zone buttons/btnAddSample",
               "Zone buttons/btnDuplicateISample", "Zone buttons/btnISampleDown", "Zone buttons/btnRemoveSample"}},
        Group{"InstrumentZonesOwn",
              kZonesPage,
              0,
              {"Zone menu", "Zone buttons", "Command"},
              {"Zone menu/Scale Volumes", "Zone menu/Put Global Zone", "Zone buttons/btnDuplicateISample",
               "Command/Paste Mix", "Command/Other/Normalize Volume For Instruments And Samples"},
              true},
        Group{"SamplesOwnWhilePlaying",
              kSamplesPage,
              0,
              {"Samples menu", "Sample buttons"},
              {"Samples menu/Delete Sample", "Samples menu/Sort Samples By Name", "Sample buttons/btnPlaySample"},
              true,
              true},
        Group{"PresetsWhilePlaying",
              kZonesPage,
              1,
              {"Command", "Zone menu", "Zone buttons"},
              {"Command/New Preset", "Command/Paste Insert", "Zone menu/Default Values", "Zone buttons/btnAddSample"},
              false,
              true},
        Group{"PresetZones",
              kZonesPage,
              1,
              {"Zone menu", "Zone buttons"},
              {"Zone menu/Default Values", "Zone menu/Put Global Zone", "Zone buttons/btnAddSample",
               "Zone buttons/btnDuplicateISample", "Zone buttons/btnISampleUp", "Zone buttons/btnRemoveSample"}}),
    [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

// A zone's key range and tuning typed into the zone editor, the bank saved from the window in
// the own format or as a SoundFont and opened again: the reopened bank's zone, and the editor,
// show the edit.
class JourneySamplerZoneEdit : public ::testing::TestWithParam<const char*> {};

TEST_P(JourneySamplerZoneEdit, AKeyRangeAndTuneTypedInSurviveSavingAndOpeningAgain)
{
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = journey::SmallSoundFont(home);
    ASSERT_FALSE(file.empty());
    // The parameter is the extension with its dot, so the files are Edited.lb2 and Edited.sf2, and
    // SaveBankAs expects the format from it.
    const std::string saved = home.File(std::string("Edited") + GetParam());
    journey::SamplerAnswers ui;
    const int rc = journey::RunStudio(ui, [&] {
        journey::SamplerOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitSamplerWithBank(ui, file, opened));
        TAForm_Sampler* window = opened.Window;
        TSamplerBank* bank = opened.Bank;
        {
            JOURNEY_STEP("type the key range and the tune of the second zone of the second instrument");
            ASSERT_TRUE(journey::ShowPage(*window, kZonesPage));
            ASSERT_TRUE(journey::ChooseLevel(*window, 0));
            // Entries and rows count from 0, so 1 and {1} mean the second instrument and its
            // second zone. That is the zone read below as Get(1)->Get(1).
            ASSERT_TRUE(journey::ChooseListEntry(*window, 1));
            ASSERT_TRUE(journey::SelectZones(*window, {1}));
            ASSERT_TRUE(journey::TypeInto(*window, "aeiRangeMin", "40"));
            ASSERT_TRUE(journey::TypeInto(*window, "aeiRangeMax", "52"));
            ASSERT_TRUE(journey::TypeInto(*window, "aeiTune", "-7"));
            // Read from the bank itself and not from the editor, to show that the typed values
            // reached the zone before anything is saved. The reference ends with this block, ahead
            // of the clearing that removes the zone.
            const TSBZoneParams& p = bank->Instruments.Get(1)->Get(1)->Params;
            EXPECT_EQ(int(p.KeyLow), 40);
            EXPECT_EQ(int(p.KeyHigh), 52);
            // Going through int8_t reads the low eight bits as signed: a byte of 249 and a plain
            // -7 both come out as -7.
            EXPECT_EQ(int(int8_t(p.Tune)), -7);
            EXPECT_TRUE(bank->HasUnsavedChanges());
        }
        {
            JOURNEY_STEP("save the bank as a new file, clear it and open the file again");
            ASSERT_NO_FATAL_FAILURE(SaveBankAs(*window, ui, saved));
            ASSERT_TRUE(std::filesystem::exists(saved)) << "Save Bank As wrote no file";
            // Saving must also reset the mark set by the edits, which the first step found set.
            EXPECT_FALSE(bank->HasUnsavedChanges());
            // Clearing asks a question that has to be answered Yes, or the bank would stay and the
            // reopened values would prove nothing.
            ui.Confirm = true;
            ASSERT_TRUE(journey::DropMenuAndChoose(window->findChild<QAbstractButton*>(QStringLiteral("SpeedButton3")),
                                                   {"Clear Bank"}));
            ui.Confirm = false;
            ASSERT_EQ(window->Sampler().Banks.Count(), 0) << "Clear Bank left the bank loaded";
            // The old pointer is of no use once the bank is cleared. From here bank is the object
            // built from the file.
            bank = journey::OpenBankFromWindow(*window, ui, saved);
            ASSERT_TRUE(bank);
            // Get(1) needs at least two entries. Both counts are checked first, so a file that
            // lost an instrument or a zone fails with a message and not with a bad access.
            ASSERT_GT(bank->Instruments.Count(), 1);
            ASSERT_GT(bank->Instruments.Get(1)->Count(), 1);
            const TSBZoneParams& p = bank->Instruments.Get(1)->Get(1)->Params;
            EXPECT_EQ(int(p.KeyLow), 40);
            EXPECT_EQ(int(p.KeyHigh), 52);
            EXPECT_EQ(int(int8_t(p.Tune)), -7);
        }
        {
            JOURNEY_STEP("the zone editor shows the reopened zone as edited");
            ASSERT_TRUE(journey::ShowPage(*window, kZonesPage));
            // The level is not chosen again, so this relies on the window still showing the
            // instruments from the first step.
            ASSERT_TRUE(journey::ChooseListEntry(*window, 1));
            ASSERT_TRUE(journey::SelectZones(*window, {1}));
            // The values in memory were compared above. This reads the controls, which could still
            // show numbers from before the bank was cleared.
            EXPECT_EQ(window->findChild<TAudioEdit*>(QStringLiteral("aeiRangeMin"))->GetIntValue(), 40);
            EXPECT_EQ(window->findChild<TAudioEdit*>(QStringLiteral("aeiTune"))->GetIntValue(), -7);
        }
    });
    EXPECT_EQ(rc, 0);
}

} // namespace

// Test names may not contain a dot. Adding 1 to the pointer skips it, so ".lb2" names the test
// lb2.
INSTANTIATE_TEST_SUITE_P(Formats, JourneySamplerZoneEdit, ::testing::Values(".lb2", ".sf2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param + 1); });

namespace {

// A place in the zone editor: the level, the instrument or preset at that level, and the rows to
// select there. The test moves every control it finds with this selection.
struct EditorCase {
    const char* Name;
    // Level is 0 for instruments and 1 for presets, and Entry is the row in that level's list,
    // counted from 0.
    int Level, Entry;
    // Must not be empty: the test takes the largest row from it to work out how many zones have to
    // exist.
    std::vector<int> Zones;
    // The bank saved in the own format first, which has the controls a SoundFont has not.
    bool Own = false;
};

void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.Name; }

class JourneySamplerZoneEditor : public ::testing::TestWithParam<EditorCase> {};

// The zones a change of the zone editor reaches: every zone when the global zone alone is
// selected, else the selected ones.
std::vector<TSBZone*> Targets(TAForm_Sampler& window, const std::vector<int>& rows)
{
    std::vector<TSBZone*> zones;
    TSBInstrument* instrument = window.CurrentInstrument();
    TSBPreset* preset = window.CurrentPreset();
    // A current preset goes before an instrument, and with neither the count is 0. The function
    // expects one of the two to be current when rows names a zone.
    const int32_t count = preset ? preset->Count() : instrument ? instrument->Count() : 0;
    // Presets and instruments hold different zone types. The stated return type and the cast bring
    // both to TSBZone, so the code below needs no second branch.
    const auto at = [&](int32_t i) -> TSBZone* {
        return preset ? static_cast<TSBZone*>(preset->Get(i)) : instrument->Get(i);
    };
    // With rows {0} and a global zone at 0 in an instrument of three zones, all three are
    // returned, the global one included. With rows {0, 1} the same instrument gives just those
    // two, since the global zone is not alone.
    const bool all = rows.size() == 1 && at(rows[0]) && at(rows[0])->Global;
    for (int32_t i = 0; i < count; ++i)
        if (all || std::find(rows.begin(), rows.end(), i) != rows.end()) zones.push_back(at(i));
    return zones;
}

} // namespace

// Every control of every page of the zone editor moved as a user moves it (a track bar by a
// page, a number edit by its spin key, a check box clicked, a combo box stepped): the control
// keeps the place it was moved to once the window has shown the stored value again, and every
// zone the change reaches holds the same value.
TEST_P(JourneySamplerZoneEditor, EveryControlKeepsWhatItWasMovedToInEveryZoneItReaches)
{
    const EditorCase& c = GetParam();
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = journey::SmallSoundFont(home);
    ASSERT_FALSE(file.empty());
    journey::SamplerAnswers ui;
    // Counts the controls moved over all pages. It also varies the key that is played and shows at
    // the end that the loop did real work.
    int moved = 0;
    const int rc = journey::RunStudio(ui, [&] {
        journey::SamplerOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitSamplerWithBank(ui, file, opened));
        TAForm_Sampler& window = *opened.Window;
        if (c.Own) {
            JOURNEY_STEP("save the bank in the own format");
            ASSERT_NO_FATAL_FAILURE(SaveBankAs(window, ui, home.File("Own.lb2")));
        }
        ASSERT_TRUE(journey::ShowPage(window, kZonesPage));
        ASSERT_TRUE(journey::ChooseLevel(window, c.Level));
        ASSERT_TRUE(journey::ChooseListEntry(window, c.Entry));
        auto* zoneList = window.findChild<QListWidget*>(QStringLiteral("lbISamples"));
        // The highest row plus one: {0, 1} needs 2 zones and {0} needs 1.
        const int needed = *std::max_element(c.Zones.begin(), c.Zones.end()) + 1;
        // Duplicates until there are enough zones, at most four times, so a button that does
        // nothing cannot hang the test. The check after the loop then reports the shortage.
        for (int k = 0; k < 4 && zoneList->count() < needed; ++k) {
            JOURNEY_STEP("duplicate the last zone for a second one to select");
            ASSERT_TRUE(journey::SelectZones(window, {zoneList->count() - 1}));
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnDuplicateISample")), Qt::LeftButton);
        }
        ASSERT_GE(zoneList->count(), needed);
        auto* notebook = window.findChild<QTabWidget*>(QStringLiteral("PG_InstrSample"));
        ASSERT_TRUE(notebook);
        for (int page = 0; page < notebook->count(); ++page) {
            QTabBar* bar = notebook->tabBar();
            // The tab is clicked because controls on a page that is not in front are not visible
            // and would be skipped below.
            journey::Click(bar, bar->tabRect(page).center());
            ASSERT_EQ(notebook->currentIndex(), page);
            // Direct children only: the inner parts of a composite control, such as the text field
            // of a TAudioEdit, are not to be taken for controls of their own.
            for (QWidget* w : notebook->widget(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Stays null for a widget whose object name is not in the binding table, such as a
                // label. Otherwise it points into that table, which is read again after the move.
                const smp::ZoneBinding* b = nullptr;
                for (const smp::ZoneBinding& each : smp::ZoneBindings())
                    if (w->objectName() == QString::fromLatin1(each.Control)) b = &each;
                // Leaves out what a user cannot move at the moment, along with controls that are
                // bound to no zone field.
                if (!b || b->Type == smp::ZoneFieldType::None || !w->isVisible() || !w->isEnabled()) continue;
                const std::string what = notebook->tabText(page).toStdString() + "/" + b->Control;
                SCOPED_TRACE(what);
                // Selected anew for each control, so that the window writes to the very rows that
                // Targets is asked about afterwards.
                ASSERT_TRUE(journey::SelectZones(window, c.Zones));
                // A key is played on the PC keyboard as each control moves: its voice reads the
                // zones the move writes.
                const int key = 48 + moved % 24;
                if (window.Sampler().AuditionNote) window.Sampler().AuditionNote(key, 100, 1);
                // want is worked out before the key or click, now is read right after it.
                double want = 0, now = 0;
                if (auto* slider = qobject_cast<QSlider*>(w)) {
                    const bool up = slider->value() < slider->maximum();
                    // One page up, or down when the bar already stands at its end, so that there
                    // is always somewhere to go. On a bar from 0 to 127 with a page of 10, 64 goes
                    // to 74, 125 is held at 127, and 127 goes down to 117.
                    want = std::clamp(slider->value() + (up ? 1 : -1) * slider->pageStep(), slider->minimum(),
                                      slider->maximum());
                    slider->setFocus();
                    QTest::keyClick(slider, up ? Qt::Key_PageUp : Qt::Key_PageDown);
                    now = slider->value();
                } else if (auto* edit = qobject_cast<TAudioEdit*>(w)) {
                    if (!edit->Enabled()) continue;
                    const bool up = edit->Value() < edit->MaxValue();
                    // One increment up, or down from the maximum, which is what a single press of
                    // the arrow key is expected to do.
                    want = edit->Value() + (up ? 1 : -1) * edit->Increment();
                    edit->Field().setFocus();
                    // Sent to the inner field, which is what has the focus while a user types, and
                    // not to the control around it.
                    QTest::keyClick(&edit->Field(), up ? Qt::Key_Up : Qt::Key_Down);
                    now = edit->Value();
                } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
                    want = box->isChecked() ? 0 : 1;
                    // Near the left edge at half height, where the box itself is drawn. The middle
                    // of a wide check box can lie beyond its text, where a click does nothing.
                    journey::Click(box, QPoint(8, box->height() / 2));
                    now = box->isChecked() ? 1 : 0;
                } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                    const bool up = combo->currentIndex() + 1 < combo->count();
                    // The last entry has none after it, so the box is stepped back from there.
                    want = combo->currentIndex() + (up ? 1 : -1);
                    combo->setFocus();
                    QTest::keyClick(combo, up ? Qt::Key_Down : Qt::Key_Up);
                    now = combo->currentIndex();
                } else {
                    continue;
                }
                journey::Pump(5);
                if (window.Sampler().AuditionNote) window.Sampler().AuditionNote(key, 0, 0);
                ++moved;
                // Times are stored in whole milliseconds: below some 90 ms a page of a time's
                // track bar is less than one, and the bar goes back to the time stored.
                if (b->Rule != smp::ZoneRule::Time)
                    EXPECT_NEAR(now, want, 1.0) << "the control does not keep the place it was moved to";
                // Worked out after the move, from the same rows that were selected before it.
                const std::vector<TSBZone*> zones = Targets(window, c.Zones);
                ASSERT_FALSE(zones.empty());
                // The stored values are compared with those of the first zone, not with want,
                // because a control's scale and the stored field's can differ. A zone the change
                // did not reach stands out by holding another value.
                for (TSBZone* z : zones)
                    EXPECT_EQ(smp::ZoneFieldValue(*b, z->Params), smp::ZoneFieldValue(*b, zones.front()->Params))
                        << "the zone " << z->Name << " did not take the change";
            }
        }
        // After all the moves the bank as a whole must still hold together, beyond the single
        // fields looked at above.
        const std::string fault = journey::BankFault(*opened.Bank);
        EXPECT_TRUE(fault.empty()) << fault;
    });
    EXPECT_EQ(rc, 0);
    // Controls without a binding, hidden or disabled are skipped silently. This floor of 31 keeps
    // a run that skipped nearly everything from passing.
    EXPECT_GT(moved, 30) << "few controls were moved";
}

// The fields are name, level, entry, rows and Own. The cases with rows {0} reach every zone only
// if row 0 is a global zone; otherwise Targets narrows the check to that one zone.
INSTANTIATE_TEST_SUITE_P(Cases, JourneySamplerZoneEditor,
                         ::testing::Values(EditorCase{"InstrumentZones", 0, 1, {0, 1}},
                                           EditorCase{"InstrumentGlobalZone", 0, 0, {0}},
                                           EditorCase{"PresetZones", 1, 1, {0, 1}},
                                           EditorCase{"PresetGlobalZone", 1, 1, {0}},
                                           EditorCase{"InstrumentZonesOwn", 0, 1, {0, 1}, true},
                                           EditorCase{"InstrumentGlobalZoneOwn", 0, 0, {0}, true},
                                           EditorCase{"PresetZonesOwn", 1, 1, {0, 1}, true}),
                         [](const ::testing::TestParamInfo<EditorCase>& info) { return std::string(info.param.Name); });

namespace {

// What the sampler window lists: the entries of its bank list.
std::vector<std::string> ListedBanks(TAForm_Sampler& window)
{
    std::vector<std::string> listed;
    auto* banks = window.findChild<QComboBox*>(QStringLiteral("cbBanks"));
    // The null test sits in the loop condition, so a window without the combo box gives an empty
    // list, which the size check of the caller then reports.
    for (int i = 0; banks && i < banks->count(); ++i)
        listed.push_back(banks->itemText(i).toStdString());
    return listed;
}

// The names the sampler's banks should be listed under, in the sampler's order: a bank from
// Second.sf2 gives "Second". Keeping the order lets the caller compare entry by entry.
std::vector<std::string> LoadedBanks(TSampler& sampler)
{
    std::vector<std::string> loaded;
    for (int32_t i = 0; i < sampler.Banks.Count(); ++i)
        loaded.push_back(std::filesystem::path(sampler.Banks.Get(i)->FileName).stem().string());
    return loaded;
}

} // namespace

// The sampler window open on a bank while a MIDI file is opened, whose conversion puts the
// General MIDI bank in the sampler in place of the banks there: the window shows the banks the
// sampler holds now, and its commands work on them.
TEST(JourneySamplerWindowFollows, ASongThatBringsItsOwnBank)
{
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = journey::SmallSoundFont(home);
    ASSERT_FALSE(file.empty());
    journey::SamplerAnswers ui;
    const int rc = journey::RunStudio(ui, [&] {
        journey::SamplerOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitSamplerWithBank(ui, file, opened));
        TAForm_Sampler& window = *opened.Window;
        ASSERT_TRUE(journey::ShowPage(window, kZonesPage));
        // The window is already open on the old bank at this point, so its lists have to be
        // refreshed by the change and not by being opened.
        ASSERT_TRUE(journey::OpenThreePartSong(journey::StudioMain(), home));
        // Lets pending events run, so that the window has the chance to rebuild its lists before
        // they are read.
        journey::Pump(100);
        TSampler& sampler = window.Sampler();
        ASSERT_GT(sampler.Banks.Count(), 0);
        const std::vector<std::string> loaded = LoadedBanks(sampler);
        const std::vector<std::string> listed = ListedBanks(window);
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(listed.size(), loaded.size()) << "the window lists other banks than the sampler holds";
        // Looks for the file's name within the entry and not for equality, so an entry may hold
        // more than the name, such as a number.
        for (size_t i = 0; i < loaded.size(); ++i)
            EXPECT_NE(listed[i].find(loaded[i]), std::string::npos) << listed[i] << " is not " << loaded[i];
        auto* instruments = window.findChild<QComboBox*>(QStringLiteral("cbInstr"));
        // Must hold before the next check. A window still tied to a bank that was replaced would
        // show the old number of instruments.
        ASSERT_TRUE(window.CurrentBank());
        EXPECT_EQ(instruments->count(), window.CurrentBank()->Instruments.Count())
            << "the instrument list is not the shown bank's";
    });
    EXPECT_EQ(rc, 0);
}

// A second bank opened from the window with the number the window offers: it comes in beside
// the first, which stays loaded with its edits.
TEST(JourneySamplerWindowFollows, ASecondBankOpensBesideTheFirst)
{
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = journey::SmallSoundFont(home);
    ASSERT_FALSE(file.empty());
    const std::string second = home.File("Second.sf2");
    // The same content under another name, so that the sampler has to tell the banks apart by file
    // and number rather than by what is in them.
    std::filesystem::copy_file(file, second);
    journey::SamplerAnswers ui;
    const int rc = journey::RunStudio(ui, [&] {
        journey::SamplerOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitSamplerWithBank(ui, file, opened));
        // Marks the first bank as edited without changing it. If opening the second were to reload
        // or replace the first, the mark would be lost and the check below would fail.
        opened.Bank->SetModified(true);
        TSamplerBank* next = journey::OpenBankFromWindow(*opened.Window, ui, second);
        ASSERT_TRUE(next);
        TSampler& sampler = opened.Window->Sampler();
        // Fatal because the next checks take the first bank from position 0 and compare the new
        // one with it.
        ASSERT_EQ(sampler.Banks.Count(), 2) << "the second bank took the first one's place";
        // The number offered for the second bank must differ from the first one's, or both would
        // claim the same place in the sampler.
        EXPECT_NE(next->RootBank, sampler.Banks.Get(0)->RootBank);
        EXPECT_TRUE(sampler.Banks.Get(0)->HasUnsavedChanges());
        // The window must move on to the bank just opened, while the first stays loaded behind it.
        EXPECT_EQ(opened.Window->CurrentBank(), next);
    });
    EXPECT_EQ(rc, 0);
}
