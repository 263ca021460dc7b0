// The rack as freezing and the audio export drive it: found through its song, rendering the
// song at the rate the render asks for, and put back as it was when the render ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "playback/offline_render.h"
#include "rack/synth.h"
#include "signal_peak.h"
#include "song/wave_play_buffer.h"
#include "support/offline_song.h"
#include "synthengine/master_card.h"

using namespace rack_test;

TEST(OfflineRack, RendersTheSongAtTheAskedRateAndComesBackAsItWas)
{
    SongOnRack song;
    song::OfflineRack* rack = song::FindOfflineRack(song.Sequencer);
    ASSERT_EQ(rack, static_cast<song::OfflineRack*>(song.Rack.get()));
    const int32_t rate = rack->OfflineSampleRate();
    ASSERT_EQ(rate, 44100);
    std::vector<float> rendered;
    {
        song::OfflineRenderSession session(song.Clock, *rack, 48000, true);
        EXPECT_EQ(session.Frames(), 48);
        EXPECT_EQ(rack->OfflineSampleRate(), 48000);
        EXPECT_EQ(song.A->Info->SampleRate, 48000);
        EXPECT_TRUE(rack->MasterBypass());
        EXPECT_FALSE(rack->RateConversion());
        session.Start(0);
        song.Sequencer.Playing = true;
        std::vector<float> block(size_t(session.Floats()));
        for (int32_t ms = 0; ms < 1500; ++ms) {
            session.AdvanceAndRender(block.data());
            rendered.insert(rendered.end(), block.begin(), block.end());
        }
    }
    song.Sequencer.Playing = false;
    EXPECT_EQ(rack->OfflineSampleRate(), rate);
    EXPECT_EQ(song.A->Info->SampleRate, rate);
    EXPECT_FALSE(rack->MasterBypass());
    // The first note (tick 120 at 120 BPM and 120 ticks a quarter: 500 ms) sounds, nothing
    // before it.
    const auto loud = [&](int32_t fromMs, int32_t toMs) {
        float peak = 0;
        for (size_t i = size_t(fromMs) * 96; i < size_t(toMs) * 96; ++i)
            peak = std::max(peak, std::fabs(rendered[i]));
        return peak;
    };
    EXPECT_EQ(loud(0, 490), 0.0f);
    EXPECT_GT(loud(500, 700), 0.01f);
}

namespace {

// A second of the song through the offline session, the master bypassed or not.
std::vector<float> RenderSecond(SongOnRack& song, bool bypass)
{
    song::OfflineRack& rack = *song::FindOfflineRack(song.Sequencer);
    song::OfflineRenderSession session(song.Clock, rack, 44100, bypass);
    // From silence, as the export and the freeze start.
    session.Flush();
    session.RestartCards();
    session.Start(0);
    song.Sequencer.Playing = true;
    std::vector<float> rendered, block(size_t(session.Floats()));
    for (int32_t ms = 0; ms < 1000; ++ms) {
        session.AdvanceAndRender(block.data());
        rendered.insert(rendered.end(), block.begin(), block.end());
    }
    song.Sequencer.Playing = false;
    return rendered;
}

using tlv_test::Peak;

} // namespace

TEST(OfflineRack, TheBypassedMasterPassesTheMixOfItsInputsWhateverItsOwnSettings)
{
    // A freeze renders so: the frozen file then plays back through the master once.
    SongOnRack song;
    const std::vector<float> bypassed = RenderSecond(song, true);
    ASSERT_GT(Peak(bypassed), 0.01f) << "the bypassed master gave no sound";
    // The master at a tenth of its volume and in mono: its own stage, which a bypass leaves out.
    song.Rack->Master->SetParameter(0, song.Rack->Master->GetParameter(0) * 0.1f);
    song.Rack->Master->SetParameter(synth::kMasterFXOn, 1);
    song.Rack->Master->SetParameter(synth::kMasterMono, 1);
    EXPECT_EQ(RenderSecond(song, true), bypassed);
    EXPECT_LT(Peak(RenderSecond(song, false)), 0.5f * Peak(bypassed)) << "the master's own volume is left out";
}

TEST(OfflineRack, TheMastersInputTakesAudioForItsBlockOnceFirstThenMixed)
{
    SongOnRack song;
    song::SongCard* master = song.Rack->MasterCard();
    ASSERT_TRUE(master);
    song::AudioInputBuffers first, again, next;
    ASSERT_TRUE(master->GetAudioInputBuffers(7, 0, first)) << "frozen tracks need the master's input";
    EXPECT_TRUE(first.First);
    EXPECT_EQ(first.Frames, song.Rack->Master->Frames());
    ASSERT_TRUE(master->GetAudioInputBuffers(7, 3, again));
    EXPECT_FALSE(again.First) << "a second writer of the block mixes into it";
    EXPECT_EQ(again.Left, first.Left) << "every channel shares the master's input";
    ASSERT_TRUE(master->GetAudioInputBuffers(8, 0, next));
    EXPECT_TRUE(next.First);
}
