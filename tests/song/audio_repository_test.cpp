/*
 * Builds the stored block of the audio file list byte by byte, reads it into a TAudioFilesList and
 * uses the items from there. Items whose file exists are open and can give a length in ticks; the
 * others stay in the list until CheckFiles removes them with the user's consent. On an audio track
 * a note refers to an item through AudioFileId: UpdateAudioFileEvents sets the note's duration
 * from the file, and ChaseNotes restarts notes that are already sounding at the play position.
 */
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "song/audio_repository.h"
#include "support/clip_song.h"
#include "support/damaged_input.h"
#include "support/song_fixtures.h"
#include "support/song_setup.h"
#include "test_files.h"

using song_test::ByteWriter;

namespace {

// Writes the length twice: 16 bits that count the text plus one, then a single length byte, then
// the characters. "one" gives 4, 3, 'o', 'n', 'e', and an empty text gives 1, 0. The text must
// stay below 256 characters to fit the length byte.
ByteWriter& Str16(ByteWriter& w, const std::string& text)
{
    w.I16(int32_t(text.size()) + 1).U8(uint8_t(text.size()));
    for (char c : text)
        w.U8(uint8_t(c));
    return w;
}

ByteWriter& Item(ByteWriter& w, int32_t id, const std::string& file)
{
    // The 3 and 25 are read back together as Value 3.25, and the -7 becomes ValueA.
    w.I32(id).I16(3).I16(25).I32(-7).I32(9).I32(48);
    Str16(w, file);
    for (const char* t : {"one", "", "three"})
        Str16(w, t);
    // Filler the reader must step over without keeping: the test finds Reserved[0] at 0, not 0xAB.
    for (int i = 0; i < 24; ++i)
        w.U8(0xAB);
    return w;
}

// Two items: 5 a two-second file that exists, 9 one that does not.
ByteWriter HitAndGone(tlv_test::TempDir& dir)
{
    song_test::WriteSilentWav(dir.File("hit.wav"), 48000, 96000);
    ByteWriter w;
    w.I32(2);
    Item(w, 5, dir.File("hit.wav"));
    Item(w, 9, dir.File("gone.wav"));
    return w;
}

} // namespace

TEST(AudioRepository, ReadsItemsAndOpensTheFilesThatExist)
{
    tlv_test::TempDir dir;
    const ByteWriter w = HitAndGone(dir);
    TMemoryStream in(w.b);
    TAudioFilesList list;
    EXPECT_EQ(list.Read(in), int64_t(w.b.size()));
    ASSERT_EQ(list.Count(), 2);
    const TAudioFileItem& hit = *list.FindById(5);
    EXPECT_TRUE(hit.IsOpen());
    EXPECT_FLOAT_EQ(hit.Value, 3.25f);
    EXPECT_EQ(hit.ValueA, -7);
    EXPECT_EQ(hit.Texts[2], "three");
    EXPECT_EQ(hit.Reserved[0], 0);
    EXPECT_FALSE(list.FindById(9)->IsOpen());
    // Two seconds at the default 100 beats per minute and 120 ticks a quarter.
    EXPECT_EQ(hit.TicksCovered(0, nullptr), 400);

    tlv_test::ScriptedUserInterface ui;
    // Only item 9 is asked about. The second question's yes is what takes it out of the list.
    ui.ExpectMessage("Audio Repository File \"gone.wav\" does not exist", mrYes);
    ui.ExpectMessage("The file was not found , remove from the repository ?", mrYes);
    list.CheckFiles();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.ContainsId(9));
    EXPECT_TRUE(list.Remove(5));
    EXPECT_FALSE(list.Remove(5));
}

TEST(AudioRepository, DamagedBlockIsRefusedCleanly)
{
    ByteWriter w;
    w.I32(2);
    Item(w, 1, "/nowhere/a.wav");
    Item(w, 2, "/nowhere/b.wav");
    song_test::ExpectDamagedReadsSafe({song_test::Refusable(w.b, [](TStream& in) {
        TAudioFilesList list;
        return list.Read(in);
    })});
}

namespace {

// An audio track on an audio-playing card at 100 beats per minute: 5 ms a tick.
struct AudioTrackSong {
    song_test::SongSetup song;
    // The number 1 is also the port given to AddTrack, which is how the track reaches this card.
    song_test::CaptureCard* card = song.rack.Add(1);
    TSequencerTrack* track;

    AudioTrackSong()
    {
        card->audio = true;
        track = song.AddTrack(ttSynth, 1);
        song.seq.TempoList().Clear();
        // Hundredths again: 10000 is 100 beats per minute, so a tick lasts 60000 / 100 / 120 = 5
        // ms.
        song.seq.TempoList().Add(song_test::Ev(fnd::kKindTempo, 0, 10000));
        song.seq.RebuildTempoMap();
    }
    // Returns the record it added, so that a test can watch its duration change in place.
    TEventRecord* Note(int32_t time, int32_t duration, int32_t key, int32_t fileId)
    {
        TEventRecord* e = song_test::Ev(fnd::kKindNoteOn, time, key, 90, duration);
        e->AudioFileId = fileId;
        track->Events.Add(e);
        return e;
    }
};

} // namespace

TEST(AudioRepository, AudioTrackNotesTakeTheirFilesLengthThroughTheTempoMap)
{
    tlv_test::TempDir dir;
    AudioTrackSong s;
    TMemoryStream in(HitAndGone(dir).b);
    s.song.seq.AudioFiles.Read(in);
    TEventRecord* known = s.Note(0, 1, 60, 5);
    TEventRecord* late = s.Note(480, 1, 60, 5);
    // Id 9 is in the list but its file is not open, and id 3 is not in the list at all. Both notes
    // must keep their own durations.
    TEventRecord* missing = s.Note(0, 7, 60, 9);
    TEventRecord* unknown = s.Note(0, 8, 60, 3);
    // Two seconds: 400 ticks at 5 ms, 200 ticks once the tempo runs at half speed.
    s.track->UpdateAudioFileEvents();
    EXPECT_EQ(known->Duration, 400);
    EXPECT_EQ(late->Duration, 400);
    EXPECT_EQ(missing->Duration, 7);
    EXPECT_EQ(unknown->Duration, 8);
    // Half speed makes a tick 10 ms, so the same two seconds need 200 ticks. The new percentage
    // takes effect through the rebuilt map.
    s.song.seq.SetTempoPercent(50);
    s.song.seq.RebuildTempoMap();
    s.track->UpdateAudioFileEvents();
    EXPECT_EQ(known->Duration, 200);
    // A track that plays no audio keeps its lengths.
    s.card->audio = false;
    known->Duration = 1;
    s.track->UpdateAudioFileEvents();
    EXPECT_EQ(known->Duration, 1);
}

TEST(AudioRepository, ChaseNotesRestartsWhatSpansThePlayPosition)
{
    AudioTrackSong s;
    s.Note(0, 240, 60, 1);    // ends at the position
    s.Note(100, 200, 61, 2);  // spans it: 140 ticks in
    s.Note(200, 1000, 62, 7); // spans it: 40 ticks in
    s.Note(240, 100, 63, 4);  // starts at it
    s.song.seq.PlayTick = 240;
    s.track->ChaseNotes();
    ASSERT_EQ(s.card->events.size(), 2u);
    EXPECT_EQ(s.card->events[0].Number, 61);
    EXPECT_EQ(s.card->events[0].Value, 90);
    // The restarted event carries the note's AudioFileId as its channel.
    EXPECT_EQ(s.card->events[0].Channel, 2);
    EXPECT_EQ(s.card->events[1].Number, 62);
    EXPECT_EQ(s.card->events[1].Channel, 7);
    using Seek = std::pair<song::SongCard*, int32_t>;
    // Seeks are in milliseconds from the start of the file: 140 ticks at 5 ms are 700, and 40
    // ticks are 200.
    EXPECT_EQ(s.song.rack.seeks, (std::vector<Seek>{{s.card, 700}, {s.card, 200}}));

    s.card->audio = false;
    s.track->ChaseNotes();
    // Still the two events from before: a card that plays no audio is sent nothing.
    EXPECT_EQ(s.card->events.size(), 2u);
}
