/*
 * Tests the dialogs for freezing tracks and for adding a plugin track, on a song whose synth
 * tracks play through a single stub card. The freeze form is first used directly, then through
 * song::FreezeTracks, which asks it for a choice and applies its own checks afterwards. The plugin
 * track dialog is reached through InsertPluginTrackDialog. All of them remember their options in
 * the settings file, so tests write keys beforehand to steer a dialog and read them back to see
 * what was saved.
 */
#include <memory>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "modal_answerer.h"
#include "playback/play_clock.h"
#include "playback/track_freezing.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/track_dialogs.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "test_files.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// The least a SongCard has to provide. Incoming events are dropped, as these tests look at tracks
// and dialogs and not at sound.
class Card : public song::SongCard {
public:
    int32_t RackNumber() const override { return 1; }
    std::string DisplayName() const override { return "Card"; }
    std::string LibraryName() const override { return "CardTest"; }
    void ReceiveConnectedMidi(const TCardMidiEvent&) override {}
    void ReceiveConnectedMidiData(const TCardMidiEvent&, const uint8_t*, size_t) override {}
    void CardAllNotesOff(int32_t) override {}
    void LockCard() override {}
    void UnlockCard() override {}
};

class OneCardRack : public song::CardRack {
public:
    int32_t EntryCount() const override { return 1; }
    // Returns the same slot for whatever index is asked, which is enough with an EntryCount of 1.
    song::PluginHandle* Entry(int32_t) override { return &handle; }
    Card card;
    song::PluginHandle handle = &card;
};

// A song of named synth tracks on one card, with a settings file of its own.
class TrackDialogs : public ::testing::Test {
protected:
    void SetUp() override { OpenGlobalConfig(dir_.File("settings.ini")); }
    void TearDown() override { CloseGlobalConfig(); }
    // Builds a synth track under the root folder. Without a clip the freeze dialog lists it as
    // empty; a clip with a new pattern, even one without events, is enough to avoid that.
    TSequencerTrack* AddTrack(const std::string& name, bool withClip)
    {
        auto* t = new TSequencerTrack(&seq_.Tracks(), &seq_);
        t->SetParent(&seq_.Root());
        t->TrackType = ttSynth;
        t->Port = 1;
        t->Name = name;
        // Has to come after TrackType and Port are set, since the output is worked out from them;
        // port 1 matches the card's RackNumber.
        t->ResolveOutput();
        if (withClip) {
            TTrackClip* c = t->AddClip();
            c->SetPattern(master_.Patterns().AddPattern(-1));
        }
        return t;
    }

    // The order matters: the sequencer takes the rack and the master takes the sequencer. Members
    // are destroyed in reverse, so neither outlives what it refers to.
    tlv_test::TempDir dir_;
    OneCardRack rack_;
    TSequencer seq_{&rack_};
    TTrackMaster master_{seq_};
};

} // namespace

TEST_F(TrackDialogs, FreezeTracksListsTheTracksAndKeepsItsFormat)
{
    // The blanks around the name are there to show that the list trims it to "Bass".
    AddTrack("  Bass ", true);
    AddTrack("Pad", false);
    TSequencerTrack* lead = AddTrack("Lead", true);
    // Having an offline track is what makes a track count as frozen.
    lead->SetOfflineTrack(master_.OfflineTracks()->AddTrack());
    // The key stores the combo box index and not the rate: index 3 selects 48000, and index 0,
    // chosen later, stands for 11025.
    IniWriteInt(tools::kFreezeSection, "SAMPLERATE", 3);

    TfrmOfflineTracks form(seq_);
    // The argument is the index of the track to preselect, here the third one.
    form.Prepare(2);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Freeze Tracks");
    ASSERT_EQ(form.lstTracks->count(), 3);
    EXPECT_EQ(form.lstTracks->item(0)->text(), "Bass");
    EXPECT_EQ(form.lstTracks->item(1)->text(), "Pad ( Track is empty )");
    EXPECT_EQ(form.lstTracks->item(2)->text(), "Lead ( Already Frozen )");
    EXPECT_TRUE(form.lstTracks->item(2)->isSelected());
    EXPECT_EQ(form.cmbSampleRate->currentText(), "48000");
    EXPECT_FALSE(form.chkFloat->isChecked());
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("No tracks are set as SOLO in the song.", mrOk);
        // With no solo track the button also leaves nothing selected, dropping the preselected
        // "Lead", so the OK click that follows is refused.
        ClickChild(&form, "btnSolo");
        ui.ExpectMessage("Please choose at least one track...", mrOk);
        ClickChild(&form, "btnOk");
    }
    // A refused OK must not set a result, or a modal run of the form would end without any tracks.
    EXPECT_EQ(form.ModalResult(), mrNone);
    ClickChild(&form, "btnAll");
    form.chkFloat->setChecked(true);
    form.cmbSampleRate->setCurrentIndex(0);
    ClickChild(&form, "btnOk");
    EXPECT_EQ(form.ModalResult(), mrOk);
    const TFreezeTracksChoice c = form.Choice();
    EXPECT_EQ(c.Tracks, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(c.SampleRate, 11025);
    EXPECT_TRUE(c.Float);
    EXPECT_EQ(IniReadInt(tools::kFreezeSection, "SAMPLERATE", -1), 0);
    EXPECT_TRUE(IniReadBool(tools::kFreezeSection, "FLOAT", false));
}

TEST_F(TrackDialogs, AnAlreadyFrozenTrackPassesTheDialogAndTheFreezeCommandRefusesIt)
{
    TSequencerTrack* lead = AddTrack("Lead", true);
    lead->SetOfflineTrack(master_.OfflineTracks()->AddTrack());
    song::PlayClock clock(seq_);
    tools::InstallFreezeTracksDialog();
    tlv_test::ScriptedUserInterface ui;
    // The dialog accepts the frozen track without complaint; this message comes from the freeze
    // command after the dialog has closed.
    ui.ExpectMessage("All the tracks selected to be frozen were either empty, MIDI tracks or disabled. Choose tracks "
                     "with events or audio and try again.",
                     mrOk);
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) { ClickChild(modal, "btnOk"); });
    // Track 0 is preselected, so the bare OK click in the answer is enough to get past the dialog.
    EXPECT_FALSE(song::FreezeTracks(clock, 0));
    EXPECT_EQ(answers.Answered(), 1);
    song::FreezingHooks().FreezeDialog = nullptr;
}

TEST_F(TrackDialogs, NewPluginTrackAsksOnlyWhenSetToAndKeepsBothSectionNames)
{
    tools::InstallNewPluginTrackDialog(seq_.Tracks(), master_);
    IniWriteBool(tools::kNewTracksSection, "SHOWEVERYTIME", false);
    // Not asked, nothing made.
    EXPECT_FALSE(seq_.Tracks().InsertPluginTrackDialog(&rack_.card, false));
    EXPECT_EQ(seq_.Tracks().Count(), 0);

    // A track has to exist beforehand, or inserting at the end could not be told from inserting at
    // the top.
    AddTrack("First", false);
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "New Plugin Track...");
        auto* folder = modal->findChild<QComboBox*>("cmbFolder");
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->currentText(), "1:Master Track");
        auto* show = modal->findChild<QCheckBox*>("chkShowEveryTime");
        EXPECT_FALSE(show->isChecked());
        show->setChecked(true);
        modal->findChild<QCheckBox*>("chkInsertAtEnd")->setChecked(true);
        ClickChild(modal, "btnOk");
    });
    // Passing true brings up the dialog although SHOWEVERYTIME is still false; the call with false
    // above returned without asking.
    ASSERT_TRUE(seq_.Tracks().InsertPluginTrackDialog(&rack_.card, true));
    EXPECT_EQ(answers.Answered(), 1);
    ASSERT_EQ(seq_.Root().Children.Count(), 2);
    // At the end of the folder: below the first track.
    auto* made = dynamic_cast<TSequencerTrack*>(seq_.Root().Child(1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Plugin, &rack_.card);
    // The two options live in sections whose names differ by one letter, TRACKS and TRACK. Merging
    // them would lose settings users have already stored, so the last check makes sure INSERTATEND
    // is not written to the other section.
    EXPECT_TRUE(IniReadBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false));
    EXPECT_TRUE(IniReadBool("NEWPLUGINTRACKDLG", "INSERTATEND", false));
    EXPECT_FALSE(IniReadBool("NEWPLUGINTRACKSDLG", "INSERTATEND", false));
}
