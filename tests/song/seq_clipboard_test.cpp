/*
 * Copies a tick range of one song into a byte stream and pastes it into the same or another song,
 * then compares what the tracks play, the saved image of the song and the undo count. Song wraps a
 * project with helpers for tracks, selection and images, while Copy and Paste carry the bytes
 * between CopyRange and PasteRange. Several tests read or overwrite the header at fixed offsets,
 * so they depend on its layout. Clips are selected before a copy, and a paste that is refused must
 * leave the target as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <utility>
#include <vector>

#include "foundation/stream_helpers.h"
#include "platform/dispatcher.h"
#include "song/seq_clipboard.h"
#include "fuzz_files.h"
#include "scripted_user_interface.h"
#include "support/heard_notes.h"
#include "support/project_song.h"

namespace {

using Notes = song_test::HeardNotes;
using song_test::Heard;

struct Song : song_test::ProjectSong {
    Song()
    {
        // The dispatcher is a single instance for the whole process, so it is cleared here to keep
        // anything left by an earlier test out of this song. Building a second song in a test
        // clears it again.
        plat::Dispatcher::Instance().Clear();
        seq.MeterKeys()->EnsureFirstBar();
    }
    TSequencerTrack& Track(int32_t i) { return *seq.Tracks().GetTrack(i); }
    // A track without clips.
    TSequencerTrack& EmptyTrack()
    {
        // AddTrack makes a clip even for an empty note list, so that clip has to be removed again.
        // The removal stands inside a list update on the track.
        TSequencerTrack* t = AddTrack("Empty", ttMidi, 0, {});
        ListUpdate u(*t);
        t->RemoveClip(t->Clips.GetClip(0));
        return *t;
    }
    void SelectAll()
    {
        for (int32_t i = 0; i < seq.Tracks().Count(); ++i) {
            ListUpdate u(Track(i));
            Track(i).Clips.SetAllSelected(true);
        }
    }
    std::vector<uint8_t> Image()
    {
        // Two equal images mean that nothing the song saves has changed. State that is not written
        // to the stream does not show up here.
        TMemoryStream m;
        master.SaveToStream(m);
        return m.Bytes();
    }
    template <typename L> using ListUpdate = song::ListUpdate<L>;
};

// One clip per track, one of each case against the range 1920..3840: inside, over its start,
// over both ends, over its end.
void FourCases(Song& s)
{
    // Note times count from the start of the clip. Within 1920..3840 that leaves 2000 and 2100 of
    // Inside; 1960, 2200 and 2800 of Head; 2000 and 3000 of Both; 3000 and 3600 of Tail. Three of
    // the tracks so have at least one note that the copy must leave out.
    s.AddTrack("Inside", ttMidi, 2000, {{0, 60}, {100, 61}});
    s.AddTrack("Head", ttMidi, 1000, {{0, 62}, {960, 63}, {1200, 64}, {1800, 65}});
    s.AddTrack("Both", ttMidi, 0, {{0, 66}, {2000, 67}, {3000, 68}, {5000, 69}});
    s.AddTrack("Tail", ttMidi, 3000, {{0, 70}, {600, 71}, {1200, 72}});
    s.SelectAll();
}

// At 120 ticks per quarter a 4/4 bar has 480 ticks, so the range starts at bar 5 and is four bars
// long.
constexpr int32_t kFrom = 1920, kTo = 3840;

TEventRecord* NewTempo(int32_t time, int32_t value)
{
    TEventRecord* e = NewEventRecord();
    e->Kind = fnd::kKindTempo, e->Time = time, e->Data1 = value;
    return e;
}

std::vector<uint8_t> Copy(Song& s, song::CopyOptions o = {kFrom, kTo})
{
    TMemoryStream m;
    song::CopyRange(s.master, m, o);
    return m.Bytes();
}

// Hands on the result of PasteRange, which the tests read by its sign: above 0 something was
// pasted, below 0 the clipboard was refused.
int64_t Paste(Song& s, const std::vector<uint8_t>& bytes, song::PasteOptions o)
{
    TMemoryStream m(bytes);
    return song::PasteRange(s.master, m, o);
}

int32_t ReadAt(const std::vector<uint8_t>& bytes, size_t at)
{
    // Reads a little-endian value. The bytes are widened to unsigned before the shift, so a top
    // byte of 0x80 or more does not shift into the sign bit of an int. The caller must make sure
    // that at + 3 lies inside the bytes.
    return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                   uint32_t(bytes[at + 3]) << 24);
}

TEST(SeqClipboard, EveryClipCasePastesWhatTheRangePlayedIntoAnotherSong)
{
    Song a;
    FourCases(a);
    const std::vector<uint8_t> clipboard = Copy(a);
    // The header is a row of 32-bit values: range start at 0, range end at 4, ticks per quarter at
    // 8, first track at 12, pattern count at 16. Tracks are counted from one here, so the track
    // with index 0 is written as 1.
    EXPECT_EQ(ReadAt(clipboard, 12), 1) << "first track";
    EXPECT_EQ(ReadAt(clipboard, 16), 4) << "patterns";

    Song b;
    for (int i = 0; i < 4; ++i)
        b.EmptyTrack();
    // Taken after the empty tracks were added, because the undo below takes back the paste and not
    // the tracks.
    const std::vector<uint8_t> before = b.Image();
    song::PasteOptions o;
    o.Position = kFrom;
    ASSERT_GT(Paste(b, clipboard, o), 0);
    for (int32_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        // Without this check two empty note lists would compare equal and the next line would
        // prove nothing.
        EXPECT_FALSE(Heard(a.Track(t), kFrom, kTo).empty());
        EXPECT_EQ(Heard(b.Track(t)), Heard(a.Track(t), kFrom, kTo));
    }
    ASSERT_TRUE(b.master.UndoStep()) << "the paste is one step";
    EXPECT_EQ(b.Image(), before);
}

TEST(SeqClipboard, TwoClipsOfOnePatternWriteItOnce)
{
    Song s;
    TSequencerTrack* t = s.AddTrack("Keys", ttMidi, 1920, {{0, 60}});
    {
        Song::ListUpdate<TSequencerTrack> u(*t);
        TTrackClip* twin = t->AddClip();
        // Both clips now point to the same pattern. The second one starts at 2880, still inside
        // the copied range, so both clips are written while the pattern is written once.
        twin->SetPattern(t->Clips.GetClip(0)->Pattern());
        twin->SetPosition(2880);
    }
    s.SelectAll();
    const std::vector<uint8_t> clipboard = Copy(s);
    EXPECT_EQ(ReadAt(clipboard, 16), 1);
    // The clips stand at the very end: a 32-bit count followed by 20 bytes for each clip. With two
    // clips the count therefore begins 44 bytes before the end.
    const size_t clipsAt = clipboard.size() - 4 - 2 * 20;
    EXPECT_EQ(ReadAt(clipboard, clipsAt), 2);
}

TEST(SeqClipboard, CutInsideALongClipSplitsItAndDeletingTheSpaceClosesTheGap)
{
    for (const bool space : {false, true}) {
        SCOPED_TRACE(space);
        Song s;
        // Of these notes only the one at 2000 lies in the range. It disappears in both rounds,
        // while the notes at 4000 and 5000 tell whether the gap was closed.
        s.AddTrack("Long", ttMidi, 0, {{0, 60}, {1000, 61}, {2000, 62}, {4000, 63}, {5000, 64}});
        s.SelectAll();
        const Notes before = Heard(s.Track(0));
        song::CopyOptions o{kFrom, kTo};
        o.DeleteClipSections = true;
        o.DeleteSpace = space;
        // The count before the cut is also the index of the step the cut adds, which is how its
        // kind is looked up below.
        const int32_t steps = s.master.UndoManager().Count();
        Copy(s, o);
        EXPECT_EQ(s.master.UndoManager().Count(), steps + 1);
        EXPECT_EQ(s.master.UndoManager().Items(steps)->Kind, song::kUndoCut);
        ASSERT_EQ(s.Track(0).Clips.Count(), 2);
        // Closing the gap moves the later notes by the length of the range, 1920, so 4000 becomes
        // 2080 and 5000 becomes 3080.
        const int32_t shift = space ? kTo - kFrom : 0;
        const Notes want = {{0, 60}, {1000, 61}, {4000 - shift, 63}, {5000 - shift, 64}};
        EXPECT_EQ(Heard(s.Track(0)), want);
        EXPECT_EQ(s.Track(0).Clips.GetClip(0)->End, kFrom);
        ASSERT_TRUE(s.master.UndoStep());
        EXPECT_EQ(Heard(s.Track(0)), before);
    }
}

TEST(SeqClipboard, PasteIntoAnotherResolutionKeepsMusicalPositions)
{
    Song a;
    FourCases(a);
    TEventRecord* tempo = NewEventRecord();
    tempo->Kind = fnd::kKindTempo, tempo->Time = 2400, tempo->Data1 = 9000;
    a.seq.TempoList().Add(tempo);
    a.seq.TempoList().Sort();
    AddMarker(3000, "Bridge", a.seq.Markers());
    song::CopyOptions co{kFrom, kTo};
    co.CopyExtras = true;
    const std::vector<uint8_t> clipboard = Copy(a, co);

    Song b;
    b.seq.SetTicksPerQuarter(96);
    for (int i = 0; i < 4; ++i)
        b.EmptyTrack();
    // Turns ticks at 120 per quarter into ticks at 96: 1920 becomes 1536 and 3000 becomes 2400.
    // The times used in this test are multiples of 5, so the division is exact and rounding cannot
    // hide an error.
    const auto scaled = [](int32_t t) { return t * 96 / 120; };
    song::PasteOptions o;
    o.Position = scaled(kFrom);
    ASSERT_GT(Paste(b, clipboard, o), 0);
    for (int32_t t = 0; t < 4; ++t) {
        Notes want = Heard(a.Track(t), kFrom, kTo);
        for (auto& n : want)
            n.first = scaled(n.first);
        EXPECT_EQ(Heard(b.Track(t)), want);
    }
    bool tempoThere = false;
    // The event is searched for by time and value, so the test does not depend on what else the
    // tempo list holds or where the event stands in it.
    for (int32_t i = 0; i < b.seq.TempoList().Count(); ++i)
        tempoThere |= b.seq.TempoList().Event(i)->Time == scaled(2400) && b.seq.TempoList().Event(i)->Data1 == 9000;
    EXPECT_TRUE(tempoThere);
    ASSERT_EQ(b.seq.Markers().Count(), 1);
    EXPECT_EQ(b.seq.Markers().Marker(0)->Time, scaled(3000));
    EXPECT_EQ(b.seq.Markers().Marker(0)->Name, "Bridge");
}

TEST(SeqClipboard, PastingAgainReusesUnchangedPatternsAndRenamesChangedOnes)
{
    Song s;
    FourCases(s);
    const std::vector<uint8_t> clipboard = Copy(s);
    const int32_t patterns = s.master.Patterns().Count();
    song::PasteOptions o;
    o.Position = 9600;
    ASSERT_GT(Paste(s, clipboard, o), 0);
    // The patterns still match their copies in the clipboard, so the paste adds clips on the
    // existing patterns and the pattern count stays put.
    EXPECT_EQ(s.master.Patterns().Count(), patterns);
    EXPECT_EQ(s.Track(0).Clips.GetClip(1)->Pattern(), s.Track(0).Clips.GetClip(0)->Pattern());

    s.Track(0).Clips.GetClip(0)->Pattern()->Event(0)->Data1 = 40; // changed since the copy
    ASSERT_GT(Paste(s, clipboard, o), 0);
    // Only the first pattern differs from its copy now. That one gets a new pattern, so the edited
    // one is not played in its place, and the other three are shared as before.
    EXPECT_EQ(s.master.Patterns().Count(), patterns + 1);
    EXPECT_NE(s.Track(0).Clips.GetClip(2)->Pattern(), s.Track(0).Clips.GetClip(0)->Pattern());

    o.Unlink = true;
    ASSERT_GT(Paste(s, clipboard, o), 0);
    // Unlink gives all four pasted clips patterns of their own even where an equal one exists: 1
    // from the paste before plus 4 makes 5.
    EXPECT_EQ(s.master.Patterns().Count(), patterns + 5);
}

TEST(SeqClipboard, RepetitionsWithFixedSpacing)
{
    Song a;
    a.AddTrack("Keys", ttMidi, 1920, {{0, 60}});
    a.SelectAll();
    const std::vector<uint8_t> clipboard = Copy(a);
    Song b;
    b.EmptyTrack();
    song::PasteOptions o;
    // The copied note sits on the range start, so it lands exactly on the paste position. The next
    // two follow at 7680 + 1920 = 9600 and 9600 + 1920 = 11520, and a single undo step removes all
    // three.
    o.Position = 7680;
    o.Repeat = song::RepeatType::FixedSpacing;
    o.Spacing = 1920;
    o.Repetitions = 3;
    ASSERT_GT(Paste(b, clipboard, o), 0);
    EXPECT_EQ(Heard(b.Track(0)), (Notes{{7680, 60}, {9600, 60}, {11520, 60}}));
    ASSERT_TRUE(b.master.UndoStep());
    EXPECT_EQ(b.Track(0).Clips.Count(), 0);
}

TEST(SeqClipboard, OverwriteCutsEachTrackOnce)
{
    Song a;
    a.AddTrack("Short", ttMidi, 1920, {{0, 60}, {480, 61}});
    a.SelectAll();
    const std::vector<uint8_t> clipboard = Copy(a);
    Song b;
    b.AddTrack("Long", ttMidi, 0, {{0, 50}, {2400, 51}, {6000, 52}, {9000, 53}});
    song::PasteOptions o;
    o.Position = kFrom;
    o.Overwrite = true;
    // Two repetitions, each 1920 long, cover 1920..5760. The old note at 2400 falls inside and
    // goes, while those at 0, 6000 and 9000 stay. The note heard at 2400 is the pasted 61, not the
    // old 51.
    o.Spacing = kTo - kFrom;
    o.Repetitions = 2;
    ASSERT_GT(Paste(b, clipboard, o), 0);
    // The old clip is cut once around both repetitions; both pasted copies stay whole.
    EXPECT_EQ(Heard(b.Track(0)),
              (Notes{{0, 50}, {1920, 60}, {2400, 61}, {3840, 60}, {4320, 61}, {6000, 52}, {9000, 53}}));
}

TEST(SeqClipboard, DamagedClipboardsChangeNothing)
{
    Song a;
    FourCases(a);
    song::CopyOptions co{kFrom, kTo};
    // With the extras copied too, the damage can also hit the marker data and not just the
    // patterns and clips.
    co.CopyExtras = true;
    AddMarker(3000, "Bridge", a.seq.Markers());
    const std::vector<uint8_t> clipboard = Copy(a, co);
    tlv_test::FuzzInChild(clipboard, 83, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
        Song b;
        b.EmptyTrack();
        const std::vector<uint8_t> before = b.Image();
        const int32_t steps = b.master.UndoManager().Count();
        song::PasteOptions o;
        o.Position = kFrom;
        // Damaged bytes may still form a readable clipboard, and then any outcome is accepted.
        // Only a refusal is held to leaving the image and the undo count untouched.
        if (Paste(b, bytes, o) >= 0) return true;
        return b.Image() == before && b.master.UndoManager().Count() == steps;
    });
}

TEST(SeqClipboard, ARangeOutsideTheSongPastesNothing)
{
    Song a;
    FourCases(a);
    const std::vector<uint8_t> clipboard = Copy(a);
    struct Case {
        // The first two ranges are longer than a signed 32-bit number can hold: 3840 minus
        // INT32_MIN is 2147487488. The length of the third one fits, yet it has to be refused
        // because of where it ends.
        int32_t Start, End;
    } cases[] = {{INT32_MIN, kTo}, {INT32_MIN, INT32_MAX}, {kFrom, INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Start);
        std::vector<uint8_t> bad = clipboard;
        // Just the two range values at the front are replaced. The rest of the clipboard stays
        // valid, so the refusal can come from nothing but the range.
        StoreLE32(bad.data(), uint32_t(c.Start));
        StoreLE32(bad.data() + 4, uint32_t(c.End));
        Song b;
        b.EmptyTrack();
        const std::vector<uint8_t> before = b.Image();
        song::PasteOptions o;
        o.Position = kFrom;
        EXPECT_LT(Paste(b, bad, o), 0);
        EXPECT_EQ(b.Image(), before);
    }
}

// Ranges at the ends of the tick range, as damaged or fuzzed clipboards bring them: every clip
// pasted or cut stays inside the range instead of wrapping round.
TEST(SeqClipboard, RangesAtTheEndsOfTheTickRangeStayInsideIt)
{
    constexpr int32_t kEnd = song::kMaxTick;
    struct Case {
        const char* what;
        int32_t clipAt, from, to;
        int32_t tpqn; // written into the clipboard; 0: as copied
        int32_t position;
        bool overwrite;
        int32_t repetitions;
    };
    // The rows push single sums to the limit. In the second one, 1000 ticks are pasted three times
    // where 10 are left. In the two coarser ones, a source with 1 tick per quarter meets a song
    // with 120, so a time near the end would grow 120 times.
    const Case cases[] = {
        {"last ticks pasted at the start", kEnd - 200, kEnd - 200, kEnd, 0, 0, false, 1},
        {"first ticks pasted at the end", 0, 0, 1000, 0, kEnd - 10, true, 3},
        {"whole range over a long clip", 0, 0, kEnd, 0, 0, true, 2},
        {"last ticks from a coarser song", kEnd - 200, kEnd - 200, kEnd, 1, kEnd - 100, true, 2},
        {"whole range from a coarser song", kEnd - 200, 0, kEnd, 1, 100, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Song a;
        a.AddTrack("Far", ttMidi, c.clipAt, {{0, 60}, {100, 62}});
        a.SelectAll();
        std::vector<uint8_t> clipboard = Copy(a, {c.from, c.to});
        // Changes the resolution alone, so the positions already in the clipboard are read as if
        // they came from a much coarser song.
        if (c.tpqn) StoreLE32(clipboard.data() + 8, uint32_t(c.tpqn));
        Song b;
        b.AddTrack("Long", ttMidi, 0, {{0, 50}, {kEnd - 1000, 52}});
        song::PasteOptions o;
        o.Position = c.position;
        o.Overwrite = c.overwrite;
        o.Repetitions = c.repetitions;
        // The result is not looked at, because the clip limits checked below must hold whether the
        // paste was done or refused.
        Paste(b, clipboard, o);
        TMemoryStream cut;
        // The same positions then go through a cut that reaches to the last tick, so splitting
        // clips there is covered as well as pasting them.
        song::CopyOptions co{c.position, kEnd};
        co.DeleteClipSections = true;
        b.SelectAll();
        song::CopyRange(b.master, cut, co);
        for (int32_t i = 0; i < b.Track(0).Clips.Count(); ++i) {
            const TTrackClip& clip = *b.Track(0).Clips.GetClip(i);
            EXPECT_GE(clip.Position(), 0) << i;
            EXPECT_GE(clip.StartOffset(), 0) << i;
            // A duration of -1 is accepted, so only values below it count as wrapped round.
            EXPECT_GE(clip.Duration(), -1) << i;
        }
    }
}

TEST(SeqClipboard, TheClipboardFileIsSharedAndAFailedReadSaysSo)
{
    // Declared before the songs, so it is destroyed after them and the folder is in place for as
    // long as they live.
    song_test::DataFolderScope folder;
    Song a;
    FourCases(a);
    ASSERT_TRUE(song::CopyToClipboard(a.master, song::CopyOptions{kFrom, kTo}));
    Song b;
    for (int i = 0; i < 4; ++i)
        b.EmptyTrack();
    song::PasteOptions o;
    o.Position = kFrom;
    ASSERT_TRUE(song::PasteFromClipboard(b.master, o));
    EXPECT_EQ(Heard(b.Track(3)), Heard(a.Track(3), kFrom, kTo));

    EXPECT_EQ(b.master.ClipboardFile, a.master.ClipboardFile);
    // Three bytes are too few even for the first header value. As both songs name the same file,
    // this also replaces what the first song copied.
    tlv_test::WriteFileBytes(b.master.ClipboardFile, {1, 2, 3});
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("The clipboard is damaged; nothing was pasted.", mrOk);
    const std::vector<uint8_t> before = b.Image();
    EXPECT_FALSE(song::PasteFromClipboard(b.master, o));
    EXPECT_EQ(b.Image(), before);
}

TEST(SeqClipboard, ExtraSectionsPasteWhenPresent)
{
    for (const bool meter : {true, false}) {
        SCOPED_TRACE(meter);
        Song a;
        a.AddTrack("Keys", ttMidi, 1920, {{0, 60}});
        a.SelectAll();
        auto* threeFour = new TMeterKeyEntry;
        threeFour->Bar = 6, threeFour->Numerator = 3; // a bar into the range
        a.seq.MeterKeys()->AddMeterKey(threeFour);
        a.seq.MeterKeys()->Sort();
        a.seq.MeterKeys()->Changed();
        a.seq.TempoList().Add(NewTempo(2400, 9000));
        AddMarker(3000, "Bridge", a.seq.Markers());
        song::ClipboardFilter filter;
        filter.MeterKeys = meter;
        song::CopyOptions co{kFrom, kTo};
        // The options hold only a pointer, so the filter has to live until the copy is done.
        co.Filter = &filter;
        const std::vector<uint8_t> clipboard = Copy(a, co);

        Song b;
        b.EmptyTrack();
        song::PasteOptions o;
        o.Position = 4 * kFrom; // bar 17, twelve bars after the range's
        ASSERT_GT(Paste(b, clipboard, o), 0);
        ASSERT_EQ(b.seq.Markers().Count(), 1);
        // Extras keep their distance from the range start: the marker at 3000 lies 1080 into the
        // range, and the tempo event at 2400 lies 480 into it.
        EXPECT_EQ(b.seq.Markers().Marker(0)->Time, 4 * kFrom + 1080);
        EXPECT_EQ(b.seq.TempoList().Event(b.seq.TempoList().Count() - 1)->Time, 4 * kFrom + 480);
        EXPECT_EQ(b.seq.MeterKeys()->FindBar(4 * kFrom + 10).Numerator, 4);
        // Bar 6 begins 480 ticks into the range. The check at +10 therefore still finds 4/4, and
        // the one at +490 finds three beats only if the meter keys were copied.
        EXPECT_EQ(b.seq.MeterKeys()->FindBar(4 * kFrom + 490).Numerator, meter ? 3 : 4);
    }
}

} // namespace
