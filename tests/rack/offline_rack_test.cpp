// The rack as freezing and the audio export drive it: found through its song, rendering the
// song at the rate the render asks for, and put back as it was when the render ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "playback/offline_render.h"
#include "support/offline_song.h"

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
