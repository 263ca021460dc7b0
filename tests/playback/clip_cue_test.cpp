#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "../song/support/clip_song.h"
#include "../song/support/song_setup.h"
#include "audiofiles/disk_streamer.h"
#include "playback/clip_play_buffer.h"
#include "playback/play_clock.h"
#include "song/song_hooks.h"
#include "song/track_master.h"
#include "song/wave_play_buffer.h"
#include "test_files.h"

using namespace song_test;

namespace {

// At the default 100 beats a minute and 120 ticks a quarter a tick lasts 5 ms: 220.5 frames.
struct Case {
    const char* name;
    int32_t clipAt, startOffset;
    int32_t loopStart, loopEnd; // no loop when equal
    int32_t locate, blocks;
    // When not negative, the loop is switched on at this block of play, after its range was set.
    int32_t switchAt = -1;
};

// A song with one audio clip on a wave of distinct samples, played by its clock one 1 ms block at
// a time; the clip's card input of every block is kept.
struct LoopSong {
    SongSetup song;
    TTrackMaster master{song.seq};
    CaptureCard* card = song.rack.Add(1);
    song::PlayClock clock{song.seq};
    TTrackClip* clip = nullptr;

    LoopSong(const std::string& wave, const Case& c)
    {
        TSequencerTrack* t = song.AddTrack(ttSynth, 1, 3);
        clip = t->AddClip();
        clip->BeginUpdate();
        clip->SetPattern(master.Patterns().AddPattern(song.seq.AudioPool()->AddFileByName(wave)));
        clip->SetPosition(c.clipAt);
        clip->SetStartOffset(c.startOffset);
        clip->EndUpdate();
        const bool loop = c.loopStart != c.loopEnd;
        if (c.switchAt >= 0) {
            master.SetLoopRange(c.loopStart, c.loopEnd);
        } else {
            song.seq.LoopEnabled = loop;
            if (loop) master.SetLoopRange(c.loopStart, c.loopEnd);
        }
    }
    // Blocks of the clip's input, one after the other; live blocks are paced as the audio
    // thread's would be, while the disk thread reads.
    std::vector<float> Play(const Case& c, bool live, std::vector<int32_t>* ticks = nullptr)
    {
        clock.LocateAndPrime(c.locate);
        std::vector<float> out;
        const auto& ch = card->channels[3];
        for (int32_t b = 0; b < c.blocks; ++b) {
            if (b == c.switchAt) song.seq.SetLoopEnabled(true);
            song.seq.GuiAcknowledged = true;
            std::fill(card->channels[3].left.begin(), card->channels[3].left.end(), 0.0f);
            clock.Advance(1.0f);
            out.insert(out.end(), ch.left.begin(), ch.left.end());
            if (ticks) ticks->push_back(song.seq.PlayTick);
            if (live) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out;
    }
};

// Plays the case offline and live: the live blocks must match the offline ones sample for sample.
void PlayLiveAsOffline(const Case& c, const std::string& wave)
{
    constexpr int32_t kFrames = CaptureCard::kAudioFrames;
    std::vector<float> offline;
    {
        files::OfflineRenderScope scope;
        LoopSong s(wave, c);
        offline = s.Play(c, false);
    }
    LoopSong s(wave, c);
    std::vector<int32_t> ticks;
    const std::vector<float> live = s.Play(c, true, &ticks);
    ASSERT_EQ(live.size(), offline.size());
    int32_t wraps = 0;
    for (int32_t b = 0; b < c.blocks; ++b) {
        const float* l = live.data() + size_t(b) * kFrames;
        const float* o = offline.data() + size_t(b) * kFrames;
        float level = 0;
        for (int32_t i = 0; i < kFrames; ++i) {
            ASSERT_EQ(l[i], o[i]) << "block " << b << " frame " << i;
            level += std::fabs(l[i]);
        }
        // Every block of the clip plays it: none is silent, neither after a wrap nor at its start.
        const int32_t tick = ticks[size_t(b)];
        if (tick >= s.clip->AudioStart && tick < s.clip->AudioEnd) {
            ASSERT_GT(level, 0.0f) << "block " << b;
        }
        wraps += b > 0 && tick < ticks[size_t(b) - 1];
    }
    EXPECT_EQ(wraps >= 3, c.loopStart != c.loopEnd) << wraps;
    EXPECT_EQ(s.clip->PlayBuffer()->Underruns(), 0u);
}

TEST(ClipCue, LiveLoopsTrimmedStartsAndLocatesPlayAsTheOfflineRenderWithoutAGap)
{
    song::InstallClipPlayBuffers();
    tlv_test::TempDir dir;
    std::vector<int16_t> samples(200000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i * 7919) % 60000 - 30000 + (i % 7 == 0));
    WriteMonoWav(dir.File("a.wav"), 44100, samples);
    const Case cases[] = {
        // 600 ms loops: longer than the ring's read-ahead.
        {"clip at the loop start", 0, 0, 0, 120, 0, 2000},
        {"loop shorter than the ring", 0, 0, 0, 60, 0, 1200},
        {"loop start inside the clip", 0, 0, 120, 240, 120, 2000},
        {"clip starting inside the loop", 60, 0, 0, 120, 0, 2000},
        {"trimmed clip's first start", 0, 120, 0, 0, 100, 300},
        {"locate deep into a clip", 0, 0, 0, 0, 400, 300},
        {"loop switched on while playing", 0, 0, 120, 240, 120, 2000, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayLiveAsOffline(c, dir.File("a.wav"));
    }
    song::Hooks().CreatePlayBuffer = nullptr;
}

} // namespace
