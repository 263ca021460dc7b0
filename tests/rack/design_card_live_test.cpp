// A design card playing in a live rack while the window thread turns its panel's knob and
// applies its presets: the block takes each change at its start, and nothing the block reads
// is written by the window thread in between (scripts/tsan checks the second).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "../structure/support/design_card_fixture.h"
#include "dsp/rate_info.h"
#include "foundation/streams.h"
#include "structure/design_card_factory.h"
#include "structure/sp_list.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kRates[] = {44100, 48000, 96000};

struct LiveDesign {
    explicit LiveDesign(int32_t Rate)
    {
        InitSignalBlocks();
        rig.Rack->ApplySampleRate(Rate, Rate);
        card = static_cast<TRizudUdivDesignHost*>(rig.Add(&RizudUdivDesignMain)->Card());
        fader = &sct_test::BuildSynth(*card);
        engine = std::make_unique<LiveEngine>(*rig.Rack);
        block = engine->NewBlock();
    }
    ~LiveDesign()
    {
        StopPlaying();
        engine.reset();
        SetGlobalSampleRate(kDefaultSampleRate, -1);
    }
    // The peak of Count engine blocks rendered on this thread.
    float Blocks(int Count)
    {
        float peak = 0;
        for (int b = 0; b < Count; ++b) {
            engine->Render(block);
            for (float v : block)
                peak = std::max(peak, std::abs(v));
        }
        return peak;
    }
    // Engine blocks on a thread of their own, as the engine's render thread calls them.
    void StartPlaying()
    {
        started = false;
        audio = std::thread([this] {
            std::vector<float> own = engine->NewBlock();
            do {
                engine->Render(own);
                started = true;
            } while (!stop.load());
        });
        while (!started.load())
            std::this_thread::yield();
    }
    void StopPlaying()
    {
        stop = true;
        if (audio.joinable()) audio.join();
    }
    TSPList& Root() { return card->Master().Root(); }

    RackFixture rig;
    TRizudUdivDesignHost* card = nullptr;
    TSPFader* fader = nullptr;
    std::unique_ptr<LiveEngine> engine;
    std::vector<float> block;
    std::thread audio;
    std::atomic<bool> stop{false};
    // Kept here, not on StartPlaying's stack: the thread sets it at every block.
    std::atomic<bool> started{false};
};

} // namespace

TEST(DesignCardLive, AKnobTurnedOnThePanelWhilePlayingReachesTheSoundAtTheCardsNextBlock)
{
    for (const int32_t rate : kRates) {
        SCOPED_TRACE(rate);
        LiveDesign live(rate);
        ASSERT_TRUE(live.engine->Attached());
        TSPFader& knob = *live.fader;
        ASSERT_GE(knob.ParameterIndex, live.card->First()) << "the knob is no card parameter";
        sct_test::Note(*live.card, true);
        ASSERT_GT(live.Blocks(20), 0.05f) << "the held note does not sound";

        knob.SetValueFromPanel(0.25f);
        EXPECT_FLOAT_EQ(knob.GetValue(-1), 0.25f) << "the panel does not show the new value";
        EXPECT_FLOAT_EQ(knob.OutputValue(), 1.0f) << "the window thread changed what the block reads";
        live.Blocks(1);
        EXPECT_FLOAT_EQ(knob.OutputValue(), 0.25f) << "the block did not take the change";

        // A drag's steps while the blocks run on their own thread.
        live.StartPlaying();
        float last = 0;
        for (int32_t i = 0; i <= 400; ++i) {
            last = float(i % 101) / 100.0f;
            knob.SetValueFromPanel(last);
        }
        live.StopPlaying();
        live.Blocks(1);
        EXPECT_FLOAT_EQ(knob.GetValue(-1), last);
        EXPECT_FLOAT_EQ(knob.OutputValue(), last) << "the last step did not reach the sound";
    }
}

TEST(DesignCardLive, APresetChosenWhilePlayingEndsTheNotesAndSetsItsValues)
{
    for (const int32_t rate : kRates) {
        SCOPED_TRACE(rate);
        LiveDesign live(rate);
        TSPFader& knob = *live.fader;
        TSPList& root = live.Root();
        // A preset stored as the preset store writes it, with the knob at its top.
        TMemoryStream values;
        root.WritePreset(values, -1, false);
        sct::TSPXPreset& preset = root.Presets().Add();
        preset.Name = "Start";
        preset.WriteBuffer(values.Memory(), values.Size());
        knob.SetValueFromPanel(0.4f);
        sct_test::Note(*live.card, true);
        ASSERT_GT(live.Blocks(20), 0.05f) << "the held note does not sound";

        live.StartPlaying();
        for (int32_t i = 0; i < 20; ++i) {
            knob.SetValueFromPanel(0.4f);
            ASSERT_TRUE(root.ApplyPreset(0));
        }
        live.StopPlaying();
        EXPECT_FLOAT_EQ(knob.GetValue(-1), 1.0f) << "the preset did not set the knob";
        live.Blocks(5);
        EXPECT_FLOAT_EQ(knob.OutputValue(), 1.0f) << "the preset's value did not reach the sound";
        EXPECT_LT(live.Blocks(10), 1e-4f) << "the note plays on after the preset";
    }
}
