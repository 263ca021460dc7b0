// A design card playing in a live rack while the window thread turns its panel's knob, applies
// its presets and edits the design: the block takes each change at its start, nothing the block
// reads is written by the window thread in between (scripts/tsan checks that), and a compile
// never holds the rack's block back.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../structure/support/design_card_fixture.h"
#include "dsp/rate_info.h"
#include "foundation/global_section.h"
#include "foundation/streams.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "structure/design_card_factory.h"
#include "structure/sp_list.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kRates[] = {44100, 48000, 96000};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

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
    // A block the engine renders on a thread of its own while the window thread waits for it,
    // watched for allocations and long lock waits.
    struct Watched {
        float Peak = 0;
        bool Card = true;
        size_t Allocations = 0, LongWaits = 0;
        int64_t Missed = 0;
    };
    Watched BlockElsewhere()
    {
        Watched w;
        const int64_t missed = rig.Rack->MissedLiveBlocks.load();
        const size_t allocations = tlv_test::AllocationsInRenderScopes();
        const size_t waits = tlv_test::LongLockWaits();
        std::thread([&] {
            std::vector<float> own(block.size(), 0.0f);
            tlv_test::WatchLockWaits(true);
            tlv_test::BeginRenderScope();
            engine->Render(own);
            tlv_test::EndRenderScope();
            tlv_test::WatchLockWaits(false);
            for (float v : own)
                w.Peak = std::max(w.Peak, std::abs(v));
            w.Card = card->ProducedSignal;
        }).join();
        w.Allocations = tlv_test::AllocationsInRenderScopes() - allocations;
        w.LongWaits = tlv_test::LongLockWaits() - waits;
        w.Missed = rig.Rack->MissedLiveBlocks.load() - missed;
        return w;
    }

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

namespace {

// A preset stored as the preset store writes it, from the design's values now.
void StorePreset(TSPList& Root, const char* Name)
{
    TMemoryStream values;
    Root.WritePreset(values, -1, false);
    sct::TSPXPreset& preset = Root.Presets().Add();
    preset.Name = Name;
    preset.WriteBuffer(values.Memory(), values.Size());
}

} // namespace

// The compile that a preset or an edit asks for runs while blocks go on: a block in the middle
// of it neither waits for the window thread nor allocates, the card is silent for it, and the
// blocks after it play the design as it now is.
TEST(DesignCardLive, ADesignCompiledWhilePlayingNeverHoldsTheBlockAndSoundsAsItNowIs)
{
    struct Case {
        const char* what;
        // Done on the window thread; true when the design sounds after it.
        bool (*change)(LiveDesign&);
    };
    const Case cases[] = {
        {"a preset", [](LiveDesign& live) { return live.Root().ApplyPreset(0); }},
        {"an edit that takes the output's wires",
         [](LiveDesign& live) {
             TSPMaster& m = live.card->Master();
             TSPBAse* out = nullptr;
             for (int32_t i = 0; i < live.Root().ProcessorCount(); ++i)
                 if (live.Root().Processor(i).ModuleType == kOutputChannelType) out = &live.Root().Processor(i);
             EXPECT_NE(out, nullptr);
             m.BeginEdit();
             out->DisconnectInput(0);
             out->DisconnectInput(1);
             m.EndEdit();
             return false;
         }},
    };
    for (const int32_t rate : kRates) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rate));
            LiveDesign live(rate);
            StorePreset(live.Root(), "Start");
            sct_test::Note(*live.card, true);
            ASSERT_GT(live.Blocks(20), 0.05f) << "the held note does not sound";

            std::vector<LiveDesign::Watched> during;
            live.card->Master().OnCompile = [&] { during.push_back(live.BlockElsewhere()); };
            const bool sounds = c.change(live);
            live.card->Master().OnCompile = nullptr;
            ASSERT_EQ(during.size(), 1u) << "the change did not compile the design once";
            const LiveDesign::Watched& w = during[0];
            EXPECT_EQ(w.Missed, 0) << "the block waited for the compile and faded the rack";
            EXPECT_EQ(w.LongWaits, 0u);
            EXPECT_EQ(w.Allocations, 0u);
            EXPECT_FALSE(w.Card) << "the block ran the design while it compiled";

            if (sounds) sct_test::Note(*live.card, true);
            const float after = live.Blocks(20);
            if (sounds) {
                EXPECT_GT(after, 0.05f) << "the compiled design does not play the new note";
            } else {
                EXPECT_LT(after, 1e-6f) << "the block plays the design as it was before the edit";
            }
        }
    }
}

// Notes and presets over and over while blocks run on their own thread: no block misses the
// lock, and the design plays after them.
TEST(DesignCardLive, NotesAndPresetsOverAndOverWhilePlayingLeaveTheDesignPlaying)
{
    TCardMidiEvent note;
    note.Kind = 0x90;
    note.Number = 69;
    note.Value = 100;
    for (const int32_t rate : kRates) {
        SCOPED_TRACE(rate);
        LiveDesign live(rate);
        StorePreset(live.Root(), "Start");
        const int64_t missed = live.rig.Rack->MissedLiveBlocks.load();
        live.StartPlaying();
        for (int32_t i = 0; i < 50; ++i) {
            // Through the card's queue, as the song sends it.
            live.card->ReceiveConnectedMidi(note);
            ASSERT_TRUE(live.Root().ApplyPreset(0));
        }
        live.StopPlaying();
        // A sanitized build's short holds of the lock (the notes ended, the values read) can
        // outlast the block's try.
        if (!kSanitized) {
            EXPECT_EQ(live.rig.Rack->MissedLiveBlocks.load() - missed, 0);
        }
        EXPECT_FALSE(live.card->Master().Rebuilding());
        sct_test::Note(*live.card, true);
        EXPECT_GT(live.Blocks(20), 0.05f) << "the design does not play after the presets";
    }
}
