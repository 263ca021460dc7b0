/*
 * Follows a wave from the song's pool through an audio pattern to the clips that play it. A file
 * is added to the pool, a pattern is made from the returned id, and a clip is put on the pattern;
 * length in milliseconds, ticks covered and first sample are then derived from the file's rate and
 * the tempo map. Further tests cover the stored form of patterns and clips, including lookup of a
 * wave by file name in another song. The missing-audio flag and the play buffer hook are global,
 * so the tests that set them also reset them.
 */
#include <gtest/gtest.h>

#include "audiofiles/wave_document.h"
#include "foundation/stream_helpers.h"
#include "require_tools.h"
#include "song/audio_pattern.h"
#include "song/seq_waves.h"
#include "song/song_hooks.h"
#include "song/tempo_list.h"
#include "song/wave_play_buffer.h"
#include "support/clip_song.h"
#include "support/damaged_input.h"
#include "support/song_fixtures.h"
#include "test_files.h"

using song_test::ClipSong;
using song_test::Ev;

namespace {

// Pattern lists hand out the base type. The result is null when the pattern is not an audio one.
TAudioPattern* AudioOf(TPattern* p) { return dynamic_cast<TAudioPattern*>(p); }

// Tempo is stored in hundredths, so 12000 is 120 beats per minute. At 120 ticks a quarter that
// makes 240 ticks a second. The map has to be rebuilt after the list is edited, since times are
// converted through it.
void SetTempo120(ClipSong& s)
{
    TTempoList& tempo = s.seq().TempoList();
    tempo.Clear();
    tempo.Add(Ev(fnd::kKindTempo, 0, 12000));
    s.seq().RebuildTempoMap();
}

} // namespace

TEST(AudioPattern, StreamWithOnlyPttNKeepsTheWaveIdAndStopsAtTheNextChunk)
{
    ClipSong s;
    TPattern plain(&s.seq());
    plain.SetName("Plain");
    TMemoryStream m;
    // A plain pattern writes no APtt part, yet the audio pattern has to accept the stream.
    plain.SaveToStream(m);
    const int64_t end = m.Position();
    // The foreign tag gives the loader something to look at after PttN. It must leave the position
    // in front of the tag, so that the next reader finds it whole.
    WriteTag(m, "NEXT");
    m.SetPosition(0);
    TAudioPattern audio(&s.seq());
    audio.WaveId = -1;
    EXPECT_EQ(audio.LoadFromStream(m), end);
    EXPECT_EQ(m.Position(), end);
    EXPECT_EQ(audio.Name, "Plain");
    EXPECT_EQ(audio.WaveId, -1);
}

TEST(AudioPattern, MissingPoolIdSetsTheFlagButNoIdDoesNot)
{
    ClipSong s;
    struct Case {
        int32_t id;
        bool flagged;
    };
    // The pool is empty, so neither id resolves and both patterns end with WaveId -1 and length 0.
    // Only the flag tells "no wave wanted" from "wave lost".
    for (const Case c : {Case{-1, false}, Case{4711, true}}) {
        SCOPED_TRACE(c.id);
        // Cleared in each round, so that a flag can only come from this round's ResolveWave.
        song::SetMissingAudio(false);
        TAudioPattern* p = AudioOf(s.master.patterns.AddAudioPattern());
        ASSERT_NE(p, nullptr);
        p->SetWaveId(c.id);
        p->ResolveWave();
        EXPECT_EQ(song::MissingAudio(), c.flagged);
        EXPECT_EQ(p->WaveId, -1);
        EXPECT_EQ(p->LengthMs, 0u);
    }
    song::SetMissingAudio(false);
}

TEST(AudioPattern, LengthFollowsTheFileOrTheRegion)
{
    ClipSong s;
    tlv_test::TempDir dir;
    song_test::WriteSilentWav(dir.File("one.wav"), 48000, 48000);
    const int32_t id = s.pool().AddFileByName(dir.File("one.wav"));
    ASSERT_GT(id, 0);
    TAudioPattern* p = AudioOf(s.master.patterns.AddPattern(id));
    ASSERT_NE(p, nullptr);
    // 48000 samples at 48 kHz are 1000 ms.
    EXPECT_EQ(p->LengthMs, 1000u);
    EXPECT_EQ(p->GetName(), "one.wav");
    // The region spans 24100 - 100 = 24000 samples, which is 500 ms at 48 kHz. It counts only once
    // SetUseRegion is on.
    p->SetRegion(100, 24100);
    p->SetUseRegion(true);
    EXPECT_EQ(p->LengthMs, 500u);
    // With the region in use, moving it updates the length at once, and an empty one gives 0
    // instead of falling back to the whole file.
    p->SetRegion(300, 300);
    EXPECT_EQ(p->LengthMs, 0u);

    // APtt after PttN, read back byte for byte.
    TMemoryStream first;
    p->SaveToStream(first);
    first.SetPosition(0);
    TAudioPattern copy(&s.seq());
    EXPECT_EQ(copy.LoadFromStream(first), first.Size());
    TMemoryStream second;
    copy.SaveToStream(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
    EXPECT_EQ(copy.WaveId, id);
}

TEST(AudioPattern, TwoSecondsAt120BpmCover480TicksFromAnyStart)
{
    TLV_NEED_TOOLS("sox");
    ClipSong s;
    SetTempo120(s);
    tlv_test::TempDir dir;
    const std::string wav = dir.File("two.wav");
    ASSERT_EQ(
        tlv_test::RunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"}), 0);
    const int32_t id = s.pool().AddFileByName(wav);
    ASSERT_GT(id, 0);
    TAudioPattern* p = AudioOf(s.master.patterns.AddPattern(id));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->LengthMs, 2000u);
    // At a steady tempo the start must not matter. Odd starts such as 7 and 12345 fall between
    // whole milliseconds and would show a rounding error of one tick.
    for (int32_t from : {0, 7, 480, 12345})
        EXPECT_EQ(p->TicksCovered(from), 480) << from;
    // 60 ticks are 250 ms: 11025 samples at 44.1 kHz, counted at the exact rate.
    EXPECT_EQ(p->SamplesBetween(0, 60), 11025);

    // A clip on it is as long as its audio and plays the samples after its offset.
    TTrackClip* clip = s.ClipOn(p, 960, 120, -1);
    // The clip starts at 960 with an offset of 120 ticks into the pattern. Sound therefore begins
    // at 960 + 120 = 1080 and ends with the content at 1440. The 120 skipped ticks are 500 ms, or
    // 22050 samples at 44.1 kHz.
    EXPECT_EQ(clip->End, 960 + 480);
    EXPECT_EQ(clip->ContentEnd, 960 + 480);
    EXPECT_EQ(clip->AudioStart, 1080);
    EXPECT_EQ(clip->AudioEnd, 1440);
    EXPECT_EQ(clip->FirstSample, 22050);
}

TEST(AudioPattern, AudioClipFileResolvesItsWaveByName)
{
    ClipSong s;
    tlv_test::TempDir dir;
    song_test::WriteSilentWav(dir.File("Take.wav"), 44100, 4410);
    const int32_t id = s.pool().AddFileByName(dir.File("Take.wav"));
    TTrackClip* a = s.ClipOn(s.master.patterns.AddPattern(id), 0);
    TMemoryStream file;
    a->WriteClipFile(file);

    // Another song whose pool has the file under another id, spelt in other case.
    ClipSong other;
    song_test::WriteSilentWav(dir.File("Other.wav"), 44100, 441);
    // Takes up an id first, so that Take.wav gets a different one here than in the first song.
    other.pool().AddFileByName(dir.File("Other.wav"));
    // The blanks around the path must not keep the clip from finding this entry by name.
    const int32_t there = other.pool().AddFileByName(" " + dir.File("Take.wav") + " ");
    ASSERT_NE(there, id);
    TTrackClip* b = other.track->AddClip();
    // The same stream serves several readers, each of which has to start at its beginning.
    file.SetPosition(0);
    EXPECT_EQ(b->ReadClipFile(file, 240), file.Size());
    ASSERT_NE(b->AudioPattern(), nullptr);
    EXPECT_EQ(b->AudioPattern()->WaveId, there);
    EXPECT_EQ(b->Position(), 240);

    // A song without the file adds it to its pool.
    ClipSong third;
    TTrackClip* c = third.track->AddClip();
    file.SetPosition(0);
    c->ReadClipFile(file, 0);
    ASSERT_EQ(third.pool().Count(), 1);
    EXPECT_EQ(c->AudioPattern()->WaveId, int32_t(third.pool().GetEntry(0)->Id));

    // Read back into its own song the file writes the same bytes again.
    TMemoryStream again;
    TTrackClip* d = s.track->AddClip();
    file.SetPosition(0);
    d->ReadClipFile(file, 0);
    d->WriteClipFile(again);
    // The pattern id is cut out of both sides; everything else must match byte for byte.
    EXPECT_EQ(song_test::WithoutPatternId(again.Bytes()), song_test::WithoutPatternId(file.Bytes()));
}

TEST(AudioPattern, DamagedChunkIsRefusedCleanly)
{
    ClipSong s;
    TAudioPattern* p = AudioOf(s.master.patterns.AddAudioPattern());
    p->SetRegion(1, 2);
    TMemoryStream m;
    p->SaveToStream(m);
    song_test::ExpectDamagedReadsSafe({song_test::Refusable(m.Bytes(), [&](TStream& in) {
        // Each damaged copy is read into a new pattern, so nothing is carried over from one read
        // to the next.
        TAudioPattern q(&s.seq());
        return q.LoadFromStream(in);
    })});
}

namespace {

// Notes the rate of each Reset in a vector owned by the test. The vector is held by reference, so
// it can still be read after a buffer is freed, but it must outlive the buffers.
struct FakePlayBuffer : song::WavePlayBuffer {
    explicit FakePlayBuffer(std::vector<int32_t>& resets) : resets_(resets) {}
    void Reset(int32_t rackRate) override { resets_.push_back(rackRate); }
    void SetPosition(int64_t) override {}
    void Stop() override {}
    std::vector<int32_t>& resets_;
};

} // namespace

TEST(AudioPattern, AudioClipsGetAPlayBufferThatLocateResets)
{
    std::vector<int32_t> resets;
    int made = 0;
    song::Hooks().CreatePlayBuffer = [&](TWaveFile&) {
        ++made;
        return std::make_unique<FakePlayBuffer>(resets);
    };
    {
        // The song lives in an inner block, so its clips and their buffers are gone before the
        // hook is cleared.
        ClipSong s;
        tlv_test::TempDir dir;
        song_test::WriteSilentWav(dir.File("p.wav"), 44100, 44100);
        const int32_t id = s.pool().AddFileByName(dir.File("p.wav"));
        TTrackClip* audio = s.ClipOn(s.master.patterns.AddPattern(id), 0);
        // Id -1 makes a pattern without a wave, and its clip gets no play buffer.
        TTrackClip* midi = s.ClipOn(s.master.patterns.AddPattern(-1), 0);
        ASSERT_NE(audio->PlayBuffer(), nullptr);
        EXPECT_EQ(midi->PlayBuffer(), nullptr);
        audio->Locate(30);
        EXPECT_TRUE(audio->AudioLocate);
        // Exactly one reset, made by Locate: creating the buffer did not cause any.
        EXPECT_EQ(resets, std::vector<int32_t>{44100});
        audio->FreeAudioBuffer();
        EXPECT_EQ(audio->PlayBuffer(), nullptr);
        audio->PrepareAudio();
        EXPECT_NE(audio->PlayBuffer(), nullptr) << "made again on the wave";
        // Without its pool entry the clip has nothing to play.
        s.pool().RemoveIds({id}, false);
        audio->PrepareAudio();
        EXPECT_EQ(audio->PlayBuffer(), nullptr);
    }
    // The hook's lambda refers to local variables of this test and must not stay installed after
    // it.
    song::Hooks().CreatePlayBuffer = nullptr;
    EXPECT_GT(made, 0);
}
