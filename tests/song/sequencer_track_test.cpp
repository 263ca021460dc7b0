/*
 * Checks how a TSequencerTrack is stored, loaded and resolved to an output. The stream tests use
 * SaveTrack and StreamOf to move chunks through memory, and TrkS to build chunks of older versions
 * field by field. The others set a track up inside a SongSetup and check port and card selection,
 * limits, bank select fallbacks, arming and the message shown when no plugin is connected.
 */
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "song/sequencer_track.h"
#include "support/song_fixtures.h"
#include "support/song_setup.h"

using namespace song_test;

namespace {

std::vector<uint8_t> SaveTrack(TSequencerTrack& t)
{
    TMemoryStream s;
    t.SaveToStream(s);
    return s.Bytes();
}

TMemoryStream StreamOf(const std::vector<uint8_t>& bytes)
{
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, so without the rewind a load would find nothing to
    // read.
    s.SetPosition(0);
    return s;
}

// A TrkS chunk without the TrkO before it: block fields in file order.
ByteWriter TrkS(uint16_t version, int16_t channel, int16_t amp)
{
    ByteWriter w;
    w.Tag("TrkS").I16(version).U8(ttMidi).I16(3).I16(2).I16(5).I16(channel).I16(90).I16(amp).I16(40).I16(-2);
    w.I32(7).I16(4).U8(0).U8(0).U8(1).I32(2).U8(0).U8(0).I16(1).I16(9);
    // Fields were appended as the version rose, so an older chunk is simply shorter. The byte
    // added at version 4 is the bank select method, and a version 2 chunk loads with method 0.
    if (version >= 2) w.I32(-1);
    if (version >= 4) w.U8(3);
    if (version >= 5) w.I16(2);
    return w;
}

} // namespace

TEST(SequencerTrack, CurrentVersionRoundTripsByteExact)
{
    SongSetup song;
    TSequencerTrack* a = song.AddTrack(ttMidi, 4, 9);
    a->SetName("Lead");
    a->Bank = 300, a->Patch = 12, a->Volume = 90, a->TrackAmp = 700, a->Pan = 20, a->TransPose = -5;
    a->TimeAdd = -30, a->VelAdd = 6, a->DrumTrack = 1, a->InPort = 3, a->InChannel = 2, a->TrackNumber = 7;
    a->OfflineTrackId = 44, a->BankSelectMethod = 2, a->InputSource = 3;
    const std::vector<uint8_t> first = SaveTrack(*a);
    TSequencerTrack* b = song.AddTrack();
    TMemoryStream in = StreamOf(first);
    EXPECT_EQ(b->LoadFromStream(in), int64_t(first.size()));
    // Comparing the saved bytes covers the stored fields without listing them. The values set
    // above differ from one another, so two swapped fields would not go unnoticed easily.
    EXPECT_EQ(SaveTrack(*b), first);
}

TEST(SequencerTrack, OlderChunksShiftChannelsAndConvertLevels)
{
    struct Case {
        uint16_t version;
        int16_t channel, amp;
        int16_t wantChannel, wantAmp;
        uint8_t wantMethod;
    };
    // Version 2 counts channels from 1, so 5 becomes 4 and 1 becomes 0, while 0 stays 0. Version 5
    // keeps the channel but converts the level: 500 becomes 32, with 0 and 1000 as fixed ends.
    // From version 6 the level is taken as it is.
    const Case cases[] = {
        {2, 1, 1000, 0, 1000, 0}, {2, 0, 1000, 0, 1000, 0}, {2, 5, 1000, 4, 1000, 0}, {5, 1, 1000, 1, 1000, 3},
        {5, 1, 500, 1, 32, 3},    {5, 1, 0, 1, 0, 3},       {6, 1, 500, 1, 500, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " channel " << c.channel << " amp " << c.amp);
        SongSetup song;
        TSequencerTrack* t = song.AddTrack();
        TMemoryStream in = StreamOf(TrkS(c.version, c.channel, c.amp).b);
        t->LoadFromStream(in);
        EXPECT_EQ(t->MIDIChannel, c.wantChannel);
        EXPECT_EQ(t->TrackAmp, c.wantAmp);
        EXPECT_EQ(t->BankSelectMethod, c.wantMethod);
        EXPECT_EQ(t->TrackNumber, 9);
    }
}

TEST(SequencerTrack, DamagedChunkFailsClearly)
{
    const std::vector<uint8_t> whole = TrkS(6, 1, 1000).b;
    // The cuts fall right after the version, after the type byte, within the fields and one byte
    // before the end.
    for (size_t cut : {size_t(6), size_t(7), size_t(20), size_t(45), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        SongSetup song;
        TSequencerTrack* t = song.AddTrack();
        TMemoryStream in = StreamOf(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        EXPECT_THROW(t->LoadFromStream(in), EReadError);
        // A load that throws must still close the update it opened, or the track would stay locked
        // in an update.
        EXPECT_EQ(t->UpdateCount(), 0);
    }
    SongSetup song;
    TSequencerTrack* t = song.AddTrack();
    // An unknown tag is not an error: the load reports 0 bytes and the volume remains 100.
    TMemoryStream other = StreamOf(ByteWriter().Tag("XXXX").I16(6).b);
    EXPECT_EQ(t->LoadFromStream(other), 0);
    EXPECT_EQ(t->Volume, 100);
}

TEST(SequencerTrack, AmpFactorIsLinearUpToUnity)
{
    EXPECT_FLOAT_EQ(song::AmpFactorOf(1000), 1.0f);
    EXPECT_FLOAT_EQ(song::AmpFactorOf(500), 0.5f);
}

TEST(SequencerTrack, OutputSelectionListsPortsThenCards)
{
    SongSetup song;
    song.rack.Add(2);
    song.rack.Add(5);
    TSequencerTrack* t = song.AddTrack();
    struct Case {
        int32_t index;
        TTrackType type;
        int16_t port;
    };
    // Cards follow the ports from index 16 in rack order, so 16 is card 2 and 17 is card 5, while
    // index 3 is port 4. Going back to 3 at the end checks that the plugin is let go again.
    for (const Case& c : {Case{3, ttMidi, 4}, Case{17, ttSynth, 5}, Case{16, ttSynth, 2}, Case{3, ttMidi, 4}}) {
        SCOPED_TRACE(c.index);
        t->SetOutputIndex(c.index);
        EXPECT_EQ(t->TrackType, c.type);
        EXPECT_EQ(t->Port, c.port);
        EXPECT_EQ(t->GetOutputIndex(), c.index);
        EXPECT_EQ(t->Plugin != nullptr, c.type == ttSynth);
    }
}

TEST(SequencerTrack, BankAndPatchAreClamped)
{
    SongSetup song;
    TSequencerTrack* t = song.AddTrack();
    t->SetBank(20000);
    t->SetPatch(-7);
    EXPECT_EQ(t->Bank, 16383);
    // The lower limit for a patch is -1, not 0, so -7 stops there.
    EXPECT_EQ(t->Patch, -1);
    t->SetPatch(300);
    EXPECT_EQ(t->Patch, 127);
}

TEST(SequencerTrack, BankSelectModeFollowsTrackSongAndProgram)
{
    struct Case {
        uint8_t method;
        int32_t song, global, instrument;
        uint8_t mode;
    };
    // The columns are track method, song, global, instrument and expected mode. Track method 3
    // gives mode 0. Method 0 defers to the song, where 4 gives mode 3. Method 5 looks further, to
    // a global 3 for mode 0 or an instrument 2 for mode 2. With nothing set, or with the unknown
    // method 9, the mode is 1.
    const Case cases[] = {{3, 0, 0, 0, 0}, {0, 4, 0, 0, 3}, {5, 0, 3, 0, 0}, {5, 0, 0, 2, 2},
                          {1, 0, 0, 0, 1}, {2, 0, 0, 0, 2}, {0, 0, 0, 0, 1}, {9, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.method) << "/" << c.song << "/" << c.global);
        SongSetup song;
        song.seq.SongBankSelect = c.song;
        song.seq.SetGlobalBankSelectMethod(c.global);
        song.seq.OnInstrumentBankSelect = [&](const TSequencerTrack&) { return c.instrument; };
        TSequencerTrack* t = song.AddTrack();
        t->BankSelectMethod = c.method;
        t->ResolveBankSelectMode();
        EXPECT_EQ(t->BankSelectMode, c.mode);
    }
}

TEST(SequencerTrack, MissingCardClearsPortExceptWhileReading)
{
    SongSetup song;
    song.rack.Add(6);
    TSequencerTrack* t = song.AddTrack(ttSynth, 6);
    ASSERT_NE(t->Plugin, nullptr);
    song.rack.Remove(0);
    // While the edit counter is above zero the lost card clears the plugin but port 6 is kept.
    // Once it is back at zero, the same call sets the port to -1.
    song.seq.EditCounter = 1;
    t->ValidatePlugin();
    EXPECT_EQ(t->Plugin, nullptr);
    EXPECT_EQ(t->Port, 6);
    song.seq.EditCounter = 0;
    t->ValidatePlugin();
    EXPECT_EQ(t->Port, -1);
}

TEST(SequencerTrack, ArmingSecondTrackArmsTheFolder)
{
    SongSetup song;
    auto* folder = new TTrackFolder(&song.seq.Tracks(), &song.seq);
    folder->SetParent(&song.seq.Root());
    // Both tracks sit in the folder, so arming them has to reach the parent as well.
    TSequencerTrack* a = song.AddTrack(ttMidi, 1, 0, folder);
    TSequencerTrack* b = song.AddTrack(ttMidi, 1, 1, folder);
    a->SetRecordArm(true);
    b->SetRecordArm(true);
    EXPECT_EQ(folder->RecordArm, 1);
}

TEST(SequencerTrack, OnlyAnArmedUnmutedTrackTakesMidiInput)
{
    SongSetup song;
    TSequencerTrack* t = song.AddTrack(ttMidi, 1, 0);
    const struct {
        bool Arm, Mute, Takes;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}};
    for (const auto& c : cases) {
        // The fields are set directly, without the setters, so CanMidiIn is tested on the two
        // flags alone.
        t->RecordArm = c.Arm;
        t->Mute = c.Mute;
        EXPECT_EQ(t->CanMidiIn(), c.Takes) << c.Arm << c.Mute;
    }
}

TEST(SequencerTrack, PluginEditorOnMidiTrackExplains)
{
    tlv_test::ScriptedUserInterface ui;
    // The expected message is registered before the call that shows it.
    ui.ExpectMessage("Track is not connected to a plugin", 1, mtInformation, mbOK);
    SongSetup song;
    song.AddTrack(ttMidi)->ShowPluginEditor();
}
