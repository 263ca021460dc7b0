/*
 * Opens the track settings dialog with ExecuteTrackParamsDialog and plays the user from inside it.
 * Each test queues a lambda on a ModalAnswerer before the call, since the dialog holds control
 * until it is closed; the lambda finds widgets by object name, changes them and clicks Ok or
 * Cancel. The test then compares the track's fields and the undo count with what was entered.
 * Volume, channel, bank and record source reach the track while the dialog is open and outlast
 * Cancel, whereas the name waits for Ok.
 */
#include <string>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <gtest/gtest.h>

#include "../playback/support/short_sink.h"
#include "../song/support/project_song.h"
#include "foundation/application.h"
#include "rack/synth.h"
#include "modal_answerer.h"
#include "test_files.h"
#include "seqtools/record_options.h"
#include "seqtools/ui/track_params_dialog.h"
#include "song/dialog_launcher.h"
#include "song/track_tree.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// Answers true to IsAudioChannelCard; with this card as its plugin, a synth track gets a visible
// record source box in the dialog.
class ChannelStripCard : public song_test::CaptureCard {
public:
    using CaptureCard::CaptureCard;
    bool IsAudioChannelCard() const override { return true; }
};

// A rack card that names three programs.
class NamedProgramsCard : public TDSPPLuginX {
public:
    // ProgramCount has to agree with the three SetProgramName calls in the test and with its
    // expected four patch items, one being the dash entry.
    NamedProgramsCard()
    {
        EffectName = "Named Programs";
        Kind = cards::kKindInstrument;
        SetUniqueId('n', 'P', 'r', 'g');
        ProgramCount = 3;
    }
};
TDSPPLuginX** MakeNamedProgramsCard() { return (new NamedProgramsCard)->GetHandle(); }

// Adds exactly one source, so the record source box holds two items: the default at index 0 and
// this one at index 1.
void OneSource(TXRecordSources* list, void*) { list->push_back({0, "Line In", 0, 1}); }

// Gives each test one MIDI and one synth track in a new song. The MIDI track sits on port 2, which
// the expected message in the volume test and the instrument mapping in the bank test both rely
// on.
struct TrackParamsDialog : ::testing::Test {
    song_test::DataFolderScope folders;
    song_test::ProjectSong song;
    song_test::ShortSink sink;
    TSequencerTrack* midi = nullptr;
    TSequencerTrack* synth = nullptr;
    void SetUp() override
    {
        tools::InstallTrackParamsDialog();
        midi = song.AddTrack("Lead", ttMidi, 0, {});
        midi->Port = 2;
        synth = song.AddTrack("Pad", ttSynth, 0, {});
    }
    // The launcher is reached through a global function and outlives the fixture, so its dialog
    // pointer is cleared after each test.
    void TearDown() override { song::Launcher().ExecuteTrackParamsDialog = nullptr; }
    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one. The streamed name tells which widget was not found.
    template <typename W> static W* Child(QWidget* modal, const char* name)
    {
        auto* w = modal->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

} // namespace

TEST_F(TrackParamsDialog, VolSendsAtOnceAndCancelKeepsItWithoutAStep)
{
    ModalAnswerer answers;
    answers.Then([this](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Track");
        EXPECT_TRUE(Child<QWidget>(modal, "pnlFolder")->isHidden());
        // Drops whatever was sent up to here, so the size check counts only the slider move.
        sink.sent.clear();
        Child<QSlider>(modal, "tbVolume")->setValue(90);
        ASSERT_EQ(sink.sent.size(), 1u);
        // Port 2 from SetUp, 0xB0 for a control change on the first MIDI channel, controller 7 for
        // volume, then the slider's 90.
        EXPECT_EQ(sink.sent[0], (song_test::SentShort{2, 0xB0, 7, 90}));
        Child<QComboBox>(modal, "cmbChannel")->setCurrentIndex(15);
        // A numbered bank is typed first so that the dash entry has something to undo; Bank must
        // end at -1, which stands for no bank.
        Child<QComboBox>(modal, "cmbBank")->setEditText("7 - Strings");
        Child<QComboBox>(modal, "cmbBank")->setEditText("  ---  ");
        Child<QLineEdit>(modal, "edtName")->setText("Renamed");
        ClickChild(modal, "btnCancel");
    });
    EXPECT_FALSE(ExecuteTrackParamsDialog(*midi));
    EXPECT_EQ(midi->Volume, 90);
    EXPECT_EQ(midi->MIDIChannel, 15);
    EXPECT_EQ(midi->Bank, -1);
    EXPECT_EQ(midi->Name, "Lead") << "the name is taken only on Ok";
    EXPECT_EQ(song.master.UndoManager().Count(), 0);
}

TEST_F(TrackParamsDialog, OkTakesNameEnabledAndTimeAsOneStep)
{
    synth->Patch = -1;
    // Starts away from 0, so that the 0 expected after Ok can only come from the dialog.
    synth->TimeAdd = 12;
    ModalAnswerer answers;
    answers.Then([this](QWidget* modal) {
        // Both boxes show dashes for "none", but the patch text has four spaces on each side and
        // the bank text two. The comparison is exact.
        EXPECT_EQ(Child<QComboBox>(modal, "cmbPatch")->currentText(), "    ---    ");
        EXPECT_EQ(Child<QComboBox>(modal, "cmbBank")->currentText(), "  ---  ");
        EXPECT_EQ(Child<QLabel>(modal, "lblGain")->text(), "1.000");
        // Moves the slider off centre first, otherwise the return to 64 would not show that the
        // button did anything.
        Child<QSlider>(modal, "tbPan")->setValue(20);
        ClickChild(modal, "btnDefaults");
        EXPECT_EQ(Child<QSlider>(modal, "tbPan")->value(), 64);
        Child<QLineEdit>(modal, "edtName")->setText("  Strings  ");
        // Text that is not a number is taken as 0; the old value 12 is not kept.
        Child<QLineEdit>(modal, "edtTimeAdd")->setText("Time+");
        Child<QCheckBox>(modal, "chkEnabled")->setChecked(false);
        ClickChild(modal, "btnOk");
    });
    ASSERT_TRUE(ExecuteTrackParamsDialog(*synth));
    // The blanks typed around the name are trimmed before it is stored.
    EXPECT_EQ(synth->Name, "Strings");
    EXPECT_EQ(synth->Enabled, 0);
    EXPECT_EQ(synth->TimeAdd, 0);
    EXPECT_EQ(synth->Pan, 64);
    ASSERT_EQ(song.master.UndoManager().Count(), 1);
    EXPECT_EQ(song.master.UndoManager().Items(0)->Caption, "Edit Track Settings");
}

TEST_F(TrackParamsDialog, OkWithoutAChangeLeavesNoStep)
{
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) { ClickChild(modal, "btnOk"); });
    // The result tells which button closed the dialog, not whether anything changed: true here
    // with an empty undo list.
    EXPECT_TRUE(ExecuteTrackParamsDialog(*midi));
    EXPECT_EQ(song.master.UndoManager().Count(), 0);
}

TEST_F(TrackParamsDialog, AFolderEditsItsName)
{
    auto* folder = new TTrackFolder(&song.seq.Tracks(), &song.seq);
    folder->SetParent(&song.seq.Root());
    folder->SetName("Drums");
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        // Tracks and folders share one dialog, and the panel of the other kind is hidden. The
        // first test checks the reverse for pnlFolder.
        EXPECT_TRUE(Child<QWidget>(modal, "pnlTrack")->isHidden());
        auto* name = Child<QLineEdit>(modal, "edtFolderName");
        EXPECT_EQ(name->text(), "Drums");
        name->setText(" Percussion ");
        ClickChild(modal, "btnOk");
    });
    ASSERT_TRUE(ExecuteTrackParamsDialog(*folder));
    EXPECT_EQ(folder->Name, "Percussion");
}

TEST_F(TrackParamsDialog, ARecordSourceBeyondTheListIsResetToTheDefault)
{
    ChannelStripCard strip(5, "Strip");
    synth->Plugin = &strip;
    // With one provider the valid indexes are 0 and 1, so 4 points past the end of the list.
    synth->InputSource = 4;
    // Providers are kept outside the fixture. Clearing them first makes the item count exact.
    ClearRecordSourceProviders();
    AddRecordSourceProvider(OneSource, nullptr);
    ModalAnswerer answers;
    answers.Then([this](QWidget* modal) {
        auto* source = Child<QComboBox>(modal, "cmbRecordSource");
        EXPECT_FALSE(source->isHidden());
        ASSERT_EQ(source->count(), 2);
        EXPECT_EQ(source->currentIndex(), 0);
        // Checked before any widget is touched, which shows that opening the dialog already writes
        // the reset to the track.
        EXPECT_EQ(synth->InputSource, 0);
        source->setCurrentIndex(1);
        ClickChild(modal, "btnCancel");
    });
    EXPECT_FALSE(ExecuteTrackParamsDialog(*synth));
    EXPECT_EQ(synth->InputSource, 1);
    ClearRecordSourceProviders();
    // Rebuilds after clearing, so that "Line In" does not stay in the shared list for later tests.
    RebuildRecordSources();
    // The strip is a local object and dies before the fixture's track, so the track must let go of
    // it here.
    synth->Plugin = nullptr;
}

// A MIDI track lists its instrument's banks and the patch names of its bank; a bank whose names
// count from 1 stores the patch one lower.
TEST_F(TrackParamsDialog, BanksAndPatchesComeFromTheTracksInstrument)
{
    TCustomMirelApplication app;
    TCustomMirelApplication* saved = TheApplication;
    // The dialog finds instruments through this global. It points at a local object until the end
    // of the test, which is why the old pointer is put back there.
    TheApplication = &app;
    const std::string file = folders.home.Path() + "/mine.ins";
    // Patch[*] becomes the "ALL" item, which is the selected one while Bank is -1; Patch[5] gives
    // bank 5 the 128 names that count from 1.
    tlv_test::WriteFileText(file, ".Patch Names\n\n[Mine]\n0=Piano One\n1=Bright Two\n\n"
                                  ".Instrument Definitions\n\n[Synth X]\nPatch[*]=Mine\nPatch[5]=1..128\n");
    ASSERT_TRUE(app.Instruments.LoadFromFile(file));
    // The first argument must equal the port set in SetUp, or the track would not find "Synth X".
    app.PortMap.Map(2, 1).InstrumentName = "Synth X";
    midi->Bank = -1;
    midi->Patch = 1;
    ModalAnswerer answers;
    answers.Then([this](QWidget* modal) {
        auto* bank = Child<QComboBox>(modal, "cmbBank");
        auto* patch = Child<QComboBox>(modal, "cmbPatch");
        ASSERT_EQ(bank->count(), 2);
        EXPECT_EQ(bank->itemText(0).toStdString(), "ALL - Mine");
        EXPECT_EQ(bank->itemText(1).toStdString(), "5 - 1..128");
        ASSERT_EQ(patch->count(), 2);
        EXPECT_EQ(patch->itemText(0).toStdString(), "0-Piano One");
        EXPECT_EQ(patch->currentText().toStdString(), "1-Bright Two");
        // Choosing a bank refills the patch box at once, here from 2 names to 128.
        bank->setCurrentIndex(1);
        ASSERT_EQ(patch->count(), 128);
        EXPECT_EQ(patch->itemText(0).toStdString(), "1");
        patch->setCurrentIndex(2);
        ClickChild(modal, "btnOk");
    });
    EXPECT_TRUE(ExecuteTrackParamsDialog(*midi));
    EXPECT_EQ(midi->Bank, 5);
    EXPECT_EQ(midi->Patch, 2) << "item \"3\" of a set counted from 1";
    TheApplication = saved;
}

// A synth track lists the program names of the rack card it plays; choosing one sets the patch.
TEST_F(TrackParamsDialog, ASynthTrackListsItsRackCardsProgramNames)
{
    TSynth rack;
    rack.NewRack();
    ASSERT_TRUE(rack.CreateCardWith(MakeNamedProgramsCard, "NAMED.DLL", 0, true, rack.NextFreeCardId(), 0));
    TDSPPLuginX* card = rack.LastAdded->Card();
    for (const auto& [index, name] : {std::pair{0, "Warm Pad"}, {1, "Glass Bells"}, {2, "Low Drone"}})
        card->SetProgramName(index, name);
    // The order matters: ResolveOutput looks up the track's plugin from its port in the song's
    // rack, so both must be set before it is called.
    song.seq.SetRack(&rack);
    synth->Port = int16_t(card->PortNumber);
    synth->ResolveOutput();
    ASSERT_NE(synth->Plugin, nullptr);
    synth->Patch = 1;
    ModalAnswerer answers;
    answers.Then([this](QWidget* modal) {
        auto* patch = Child<QComboBox>(modal, "cmbPatch");
        // Three programs plus the dash entry in front. Item numbers therefore run one ahead of the
        // patch: item 3 is "2-Low Drone" and stores patch 2.
        ASSERT_EQ(patch->count(), 4);
        EXPECT_EQ(patch->itemText(0).toStdString(), "    ---    ");
        EXPECT_EQ(patch->itemText(1).toStdString(), "0-Warm Pad");
        EXPECT_EQ(patch->itemText(3).toStdString(), "2-Low Drone");
        EXPECT_EQ(patch->currentText().toStdString(), "1-Glass Bells");
        patch->setCurrentIndex(3);
        ClickChild(modal, "btnOk");
    });
    EXPECT_TRUE(ExecuteTrackParamsDialog(*synth));
    EXPECT_EQ(synth->Patch, 2);
    // The rack and its card are local, so the track and the song are turned away from them before
    // they are destroyed.
    synth->Plugin = nullptr;
    song.seq.SetRack(&song.rack);
}
