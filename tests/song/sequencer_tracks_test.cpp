#include <gtest/gtest.h>

#include "support/song_setup.h"

using namespace song_test;

TEST(SequencerTracks, FindByPluginPriority)
{
    struct Case {
        bool a, b, c; // which of A (ch 3), B (ch 5, armed), C (ch 3, armed) exist
        const char* want;
    };
    for (const Case& k : {Case{true, true, true, "C"}, Case{true, true, false, "A"}, Case{false, true, false, "B"},
                          Case{false, false, false, ""}}) {
        SCOPED_TRACE(k.want);
        SongSetup song;
        CaptureCard* card = song.rack.Add(1);
        auto add = [&](const char* name, int16_t ch, bool armed) {
            TSequencerTrack* t = song.AddTrack(ttSynth, 1, ch);
            t->Name = name;
            t->RecordArm = armed;
        };
        if (k.a) add("A", 3, false);
        if (k.b) add("B", 5, true);
        if (k.c) add("C", 3, true);
        TSequencerTrack* found = song.seq.Tracks().FindByPlugin(card, 3);
        EXPECT_EQ(found ? found->Name : std::string(), k.want);
        if (k.b) {
            EXPECT_EQ(song.seq.Tracks().FindByPlugin(card, -1)->Name, k.a ? "A" : "B");
        }
        EXPECT_EQ(song.seq.Tracks().FindByPlugin(nullptr, 3), nullptr);
    }
}

TEST(SequencerTracks, SortByNumberAndLookups)
{
    SongSetup song;
    for (int16_t n : {3, 1, 2})
        song.AddTrack()->TrackNumber = n;
    TSequencerTracks& list = song.seq.Tracks();
    list.SortByNumber();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetTrack(i)->TrackNumber, i + 1);
    EXPECT_EQ(list.FindById(2), list.GetTrack(1));
    EXPECT_EQ(list.FindById(9), nullptr);
    EXPECT_EQ(list.TrackIndex(list.GetTrack(2)), 2);
    EXPECT_EQ(list.TrackIndex(nullptr), 0);
}

TEST(SequencerTracks, PassesOverASmallSong)
{
    SongSetup song;
    ShortSink sink;
    TSequencerTrack* midi = song.AddTrack(ttMidi, 2, 1);
    midi->Patch = 4;
    song.seq.EditCounter = 1;
    TSequencerTrack* synth = song.AddTrack(ttSynth, 7, 0);
    song.seq.EditCounter = 0;
    synth->Patch = 8;
    CaptureCard* card = song.rack.Add(7);
    song.seq.Tracks().ResolveOutputs();
    EXPECT_EQ(synth->Plugin, card);
    song.seq.Tracks().SendProgramChanges();
    song.seq.Tracks().AllTracksNotesOff();
    EXPECT_EQ(sink.sent, (std::vector<SentShort>{{2, 0xB1, 0, 0}, {2, 0xC1, 4, 0}, {2, 0xB1, 123, 0}}));
    ASSERT_EQ(card->events.size(), 1u);
    EXPECT_EQ(card->events[0].Value, 8);
    EXPECT_EQ(card->notesOff, std::vector<int32_t>{0});
    sink.sent.clear();
    SendTrackVolumePan(song.seq.Tracks());
    EXPECT_EQ(sink.sent, (std::vector<SentShort>{{2, 0xB1, 7, 100}, {2, 0xB1, 10, 64}}));
}

TEST(SequencerTracks, AssignMakesOwnedCopiesAndTracksChangeFires)
{
    SongSetup song;
    int changes = 0;
    song.seq.OnTracksChange = [&](TSequencer*) { ++changes; };
    song.AddTrack(ttMidi, 5, 2)->TrackNumber = 2;
    EXPECT_GT(changes, 0);
    TSequencerTracks copy;
    copy.Assign(song.seq.Tracks());
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_NE(copy.GetTrack(0), song.seq.Tracks().GetTrack(0));
    EXPECT_EQ(copy.GetTrack(0)->Port, 5);
    EXPECT_EQ(copy.GetTrack(0)->TrackNumber, 2);
}
