/*
 * Drives a clip's play buffer block by block and compares its output with the wave's samples.
 * Under the offline scope the samples are read on the calling thread and must be there at once;
 * without it the test renders repeatedly until the disk thread has delivered them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../song/support/clip_song.h"
#include "audiofiles/disk_streamer.h"
#include "audiofiles/play_buffer.h"
#include "playback/clip_play_buffer.h"
#include "render_scope.h"
#include "song/song_hooks.h"
#include "song/wave_play_buffer.h"
#include "test_files.h"

namespace {

// A clip on a mono 44.1 kHz wave of 5000 distinct samples, located at its start.
struct WaveClip {
    std::vector<int16_t> samples = std::vector<int16_t>(5000);
    song_test::ClipSong s;
    tlv_test::TempDir dir;
    TTrackClip* clip = nullptr;
    song::WavePlayBuffer* buffer = nullptr;

    WaveClip()
    {
        song::InstallClipPlayBuffers();
        // 7919 shares no factor with 60000, so no value repeats within 5000 samples. Sample 100 is
        // 791900 % 60000 - 30000 = -18100.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t((i * 7919) % 60000 - 30000);
        song_test::WriteMonoWav(dir.File("c.wav"), 44100, samples);
        clip = s.ClipOn(s.master.patterns.AddPattern(s.pool().AddFileByName(dir.File("c.wav"))), 0);
        buffer = clip->PlayBuffer();
        clip->Locate(0);
    }
    // The hook is global, so it is cleared for the tests that follow.
    ~WaveClip() { song::Hooks().CreatePlayBuffer = nullptr; }
};

TEST(ClipPlayBuffer, AnAudioClipRendersItsFilesSamples)
{
    // Read on this thread, as an offline render does; the live path is the play buffer's to test.
    files::OfflineRenderScope offline;
    const int32_t saved = AudioClipInterpolation.load();
    for (int32_t quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        AudioClipInterpolation = quality;
        WaveClip w;
        const std::vector<int16_t>& samples = w.samples;
        song::WavePlayBuffer* buffer = w.buffer;
        ASSERT_NE(buffer, nullptr);

        constexpr int32_t kFrames = 44;
        // Filled with 9 so that a first request which added to the block, rather than overwriting
        // it, would be noticed.
        std::vector<float> left(kFrames, 9.0f), right(kFrames, 9.0f);
        song::AudioInputBuffers in{left.data(), right.data(), kFrames, true};
        buffer->SetPosition(100);
        buffer->RenderBlock(in);
        for (int32_t i = 0; i < kFrames; ++i) {
            ASSERT_FLOAT_EQ(left[size_t(i)], samples[size_t(100 + i)] / 32768.0f) << i;
            ASSERT_FLOAT_EQ(right[size_t(i)], samples[size_t(100 + i)] / 32768.0f) << i;
        }
        // A later request of the block adds, with the track's and the strip's gains.
        std::fill(left.begin(), left.end(), 1.0f);
        std::fill(right.begin(), right.end(), 1.0f);
        in.First = false;
        // The left gain is 0.5 * 1 and the right 0.5 * 0.25 = 0.125. Sample 3000 is 27000, about
        // 0.824, so the ones become about 1.412 and 1.103.
        buffer->SetGains(0.5f, 1.0f, 0.25f);
        buffer->SetPosition(3000);
        buffer->RenderBlock(in);
        for (int32_t i = 0; i < kFrames; ++i) {
            const float v = samples[size_t(3000 + i)] / 32768.0f;
            ASSERT_NEAR(left[size_t(i)], 1.0f + 0.5f * v, 1e-6f) << i;
            ASSERT_NEAR(right[size_t(i)], 1.0f + 0.125f * v, 1e-6f) << i;
        }
        // Past the wave's end the clip is silent.
        in.First = true;
        // The buffers still hold the last mix, so zeros prove that a first request writes silence
        // even with no samples left.
        buffer->SetPosition(int64_t(samples.size()) + 10);
        buffer->RenderBlock(in);
        for (float v : left)
            ASSERT_EQ(v, 0.0f);
    }
    AudioClipInterpolation = saved;
}

TEST(ClipPlayBuffer, ALiveRenderReadsNoFileAndPlaysTheSamplesOnceTheDiskThreadHasThem)
{
    WaveClip w;
    song::WavePlayBuffer* buffer = w.buffer;
    ASSERT_NE(buffer, nullptr);
    std::vector<float> left(44), right(44);
    song::AudioInputBuffers in{left.data(), right.data(), 44, true};
    // Taken after the clip is set up, so that only reads made while rendering would raise it.
    const uint64_t reads = files::PlayReadsOnThisThread();
    bool played = false;
    for (int tries = 0; tries < 5000 && !played; ++tries) {
        {
            // The scope covers just the rendering, which must not allocate whether or not the
            // samples have arrived.
            tlv_test::RenderScope scope;
            buffer->SetPosition(100);
            buffer->RenderBlock(in);
            ASSERT_EQ(scope.Allocations(), 0u);
        }
        // Sample 100 is not zero, so a first frame other than zero means the data has come.
        // Otherwise the same position is asked for again after a pause, up to 5000 times.
        played = left[0] != 0.0f;
        if (!played) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(played);
    EXPECT_EQ(files::PlayReadsOnThisThread(), reads);
    for (int32_t i = 0; i < 44; ++i)
        ASSERT_FLOAT_EQ(left[size_t(i)], w.samples[size_t(100 + i)] / 32768.0f) << i;
}

} // namespace
