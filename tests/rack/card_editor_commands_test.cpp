// "Write Controllers To Track": the track that plays the card is found (a chooser only when
// several do), the events go in after the last one at or before the time, with the track's
// channel, in one undo step; "no" to the volume question leaves the framework parameters out.
#include <gtest/gtest.h>

#include "rack/card_editor_commands.h"
#include "scripted_user_interface.h"
#include "support/offline_song.h"

using namespace rack_test;

namespace {

// A song with one instrument card and scripted answers for the track chooser and the time
// question, so the commands run without windows.
struct WriteRig : SongRig {
    WriteRig()
    {
        card = AddNamed(kInstrumentName);
        Rack->SetSequencer(&Sequencer, &Clock);
    }
    // Gives the track the card's port through Track, then sets the number, name and channel that
    // the chooser lines and written events are checked against. Number is narrowed to 16 bits.
    TSequencerTrack* PlayingTrack(int32_t Number, const std::string& Name, int16_t Channel)
    {
        TSequencerTrack* t = Track(*card);
        t->TrackNumber = int16_t(Number);
        t->Name = Name;
        t->MIDIChannel = Channel;
        return t;
    }
    // Choice is what the chooser returns: an index into Lines or one of the special rack
    // constants. The callback stores Lines in this rig, so the dialogs must not outlive it, and
    // ChooserLines stays empty when the chooser was not called.
    rack::WriteTrackDialogs Dialogs(int32_t Choice, int32_t Tick)
    {
        rack::WriteTrackDialogs d;
        d.ChooseTrack = [this, Choice](const std::vector<std::string>& Lines) {
            ChooserLines = Lines;
            return Choice;
        };
        // Returning true accepts the time, and At carries the tick back to the command.
        d.AskTime = [Tick](int32_t& At) {
            At = Tick;
            return true;
        };
        return d;
    }
    static std::vector<int32_t> Times(const TSequencerTrack& Track)
    {
        std::vector<int32_t> t;
        for (int32_t i = 0; i < Track.Events.Count(); ++i)
            t.push_back(Track.Events.Event(i)->Time);
        return t;
    }

    tlv_test::FakeHome home;
    TDSPPLuginX* card = nullptr;
    std::vector<std::string> ChooserLines;
};

// Sets just the kind and the time, enough to give the track existing events to insert between.
TEventRecord* Event(int32_t Time)
{
    auto* e = NewEventRecord();
    e->Kind = fnd::kKindControl;
    e->Time = Time;
    return e;
}

} // namespace

// With events at 0, 100 and 500 and a write at 100, the new events must land after the existing
// one at 100 and before 500.
TEST(WriteControllersToTrack, OneTrackIsTakenWithoutTheChooserAndNoStartsAtTheCardsParameters)
{
    WriteRig rig;
    TSequencerTrack* track = rig.PlayingTrack(4, "Lead", 5);
    for (int32_t t : {0, 100, 500})
        track->Events.Add(Event(t));
    const int32_t stepsBefore = rig.Master.UndoManager().Count();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Write Volume,Pan,Mute And Solo ?", mrNo);
    ASSERT_TRUE(rack::WriteControllersToTrack(*rig.Rack, *rig.card, rig.Dialogs(0, 100)));
    EXPECT_TRUE(rig.ChooserLines.empty());
    // Answering no leaves out the framework parameters, so the expected count is the card's total
    // less that fixed number.
    const int32_t written = rig.card->ParameterCount - cards::kFrameworkParameterCount;
    ASSERT_EQ(track->Events.Count(), 3 + written);
    std::vector<int32_t> expected{0, 100};
    expected.insert(expected.end(), size_t(written), 100);
    expected.push_back(500);
    EXPECT_EQ(WriteRig::Times(*track), expected);
    // The new events start at index 2, behind those at 0 and 100, and carry the track's channel 5.
    for (int32_t i = 2; i < 2 + written; ++i)
        EXPECT_EQ(track->Events.Event(i)->Channel, 5);
    // However many events are written, the undo count rises by one, so a single undo takes them
    // all back.
    EXPECT_EQ(rig.Master.UndoManager().Count(), stepsBefore + 1);
    EXPECT_TRUE(rig.Sequencer.Modified);
}

TEST(WriteControllersToTrack, YesWritesEveryParameter)
{
    WriteRig rig;
    TSequencerTrack* track = rig.PlayingTrack(1, "Lead", 0);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Write Volume,Pan,Mute And Solo ?", mrYes);
    // The track starts empty, so its event count afterwards equals the number of parameters
    // written.
    ASSERT_TRUE(rack::WriteControllersToTrack(*rig.Rack, *rig.card, rig.Dialogs(0, 0)));
    EXPECT_EQ(track->Events.Count(), rig.card->ParameterCount);
}

TEST(WriteControllersToTrack, SeveralTracksGoThroughTheChooser)
{
    struct Case {
        int32_t Choice;
        const char* Message; // null: written
        bool Written;        // into the second track
    };
    // Choice 1 is the second line and so the second track. Choosing nothing shows a message, while
    // cancelling ends without one; both return false and write nothing.
    for (const Case& c : {Case{1, nullptr, true}, Case{rack::kNoTrackSelected, "No Track selected ...", false},
                          Case{rack::kTrackChoiceCancelled, nullptr, false}}) {
        SCOPED_TRACE(c.Choice);
        WriteRig rig;
        TSequencerTrack* first = rig.PlayingTrack(3, "Bass", 0);
        // A name of nothing but spaces counts as unnamed and appears in the chooser with the
        // placeholder text.
        TSequencerTrack* second = rig.PlayingTrack(7, "  ", 1);
        tlv_test::ScriptedUserInterface ui;
        if (c.Message) ui.ExpectMessage(c.Message, mrOk);
        // The volume question is expected only once a track has been chosen.
        if (c.Written) ui.ExpectMessage("Write Volume,Pan,Mute And Solo ?", mrNo);
        EXPECT_EQ(rack::WriteControllersToTrack(*rig.Rack, *rig.card, rig.Dialogs(c.Choice, 0)), c.Written);
        // The chooser lines begin with the track numbers, so equal numbers would make the two
        // tracks hard to tell apart.
        ASSERT_NE(first->TrackNumber, second->TrackNumber);
        EXPECT_EQ(rig.ChooserLines,
                  (std::vector<std::string>{std::to_string(first->TrackNumber) + "-Bass",
                                            std::to_string(second->TrackNumber) + "-Track is not named ..."}));
        EXPECT_EQ(first->Events.Count(), 0);
        EXPECT_EQ(second->Events.Count() > 0, c.Written);
    }
}

TEST(WriteControllersToTrack, WithoutAPlayingTrackNothingIsWritten)
{
    WriteRig rig;
    TSequencerTrack* other = rig.PlayingTrack(2, "Other", 0);
    // A track plays the card by having its port, so moving this one 50 away leaves the card
    // without a track.
    other->Port = int16_t(rig.card->PortNumber + 50);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("No track to write to !", mrOk);
    EXPECT_FALSE(rack::WriteControllersToTrack(*rig.Rack, *rig.card, rig.Dialogs(0, 0)));
    EXPECT_EQ(other->Events.Count(), 0);
}

TEST(ChangeCardPort, TheTracksThatPlayTheCardFollowItToItsNewPort)
{
    WriteRig rig;
    TDSPPLuginX* other = rig.AddNamed(kInstrumentName);
    TSequencerTrack* mine = rig.PlayingTrack(1, "Lead", 0);
    TSequencerTrack* theirs = rig.Track(*other);
    // Kept from before the change, to show that a track playing another card is not moved along.
    const int16_t theirPort = theirs->Port;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectAskText("Enter new port number ...", true, "77");
    ASSERT_TRUE(rack::ChangeCardPort(*rig.Rack, *rig.card));
    EXPECT_EQ(rig.card->PortNumber, 77);
    EXPECT_EQ(mine->Port, 77) << "the track would play nothing once the song was opened again";
    EXPECT_EQ(theirs->Port, theirPort);
    EXPECT_TRUE(rig.Sequencer.Modified);
}

TEST(ChangeCardPort, ANumberATrackCannotHoldIsRefused)
{
    WriteRig rig;
    const int32_t port = rig.card->PortNumber;
    // Ports are stored in 16 signed bits on a track, so 32768 is one past the largest value,
    // 32767. Zero, negative numbers and digits followed by other text are refused as well, and the
    // card keeps its port.
    for (const char* bad : {"0", "-1", "32768", "7x"}) {
        SCOPED_TRACE(bad);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Enter new port number ...", true, bad)
            .ExpectMessage("\"" + std::string(bad) + "\" is not a port number.", mrOk);
        EXPECT_FALSE(rack::ChangeCardPort(*rig.Rack, *rig.card));
        EXPECT_EQ(rig.card->PortNumber, port);
    }
}
