// The engine's block beside the window thread: it never waits for the lock the window holds,
// and a knob turned while a card hangs neither waits nor gets lost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/rate_info.h"
#include "foundation/global_section.h"
#include "foundation/streams.h"
#include "hung_card.h"
#include "lock_scope.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr auto kHangLimit = std::chrono::seconds(10);

// A live rack: an instrument holding a note through a gain effect into the master.
struct LiveRack {
    explicit LiveRack(int32_t Rate = 0)
    {
        synth = static_cast<cards_test::TestInstrument*>(f.Add(MakeInstrument, false)->Card());
        effect = f.Add(MakeEffect, false)->Card();
        f.Wire(*synth, *effect);
        f.Wire(*effect, *f.Rack->Master);
        if (Rate > 0) f.Rack->ApplySampleRate(Rate, Rate);
        synth->NoteOn(FullNoteOn(69));
        engine = std::make_unique<LiveEngine>(*f.Rack);
    }
    ~LiveRack()
    {
        engine.reset();
        SetGlobalSampleRate(kDefaultSampleRate, -1);
    }
    // Count engine blocks, rendered as the engine calls them, appended to Out.
    void Record(int Count, std::vector<float>& Out)
    {
        // One rack block, filled beforehand so that a block left unwritten shows.
        std::vector<float> block = engine->NewBlock();
        for (int b = 0; b < Count; ++b) {
            std::fill(block.begin(), block.end(), 1.0f);
            engine->Render(block);
            Out.insert(Out.end(), block.begin(), block.end());
        }
    }
    // The peak of Count engine blocks.
    float Blocks(int Count)
    {
        std::vector<float> out;
        Record(Count, out);
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::abs(v));
        return peak;
    }
    // Renders Count blocks on another thread while this one holds the window's lock.
    void RecordHeld(int Count, std::vector<float>& Out)
    {
        const std::lock_guard window(GlobalSection);
        auto blocks = std::async(std::launch::async, [&] { Record(Count, Out); });
        // The lock stays held until the blocks are done: a block that waited for it never is.
        ASSERT_EQ(blocks.wait_for(kHangLimit), std::future_status::ready) << "a block waited for the window";
    }
    RackFixture f;
    cards_test::TestInstrument* synth = nullptr;
    TDSPPLuginX* effect = nullptr;
    std::unique_ptr<LiveEngine> engine;
};

} // namespace

TEST(LiveBlock, PlaysOnWithoutWaitingWhileTheWindowHoldsTheLock)
{
    LiveRack live;
    ASSERT_TRUE(live.engine->Attached());
    ASSERT_GT(live.Blocks(8), 0.1f);
    std::vector<float> held;
    live.RecordHeld(20, held);
    // The first missed block fades out what was heard; the rest are silent, not old samples.
    const size_t block = size_t(live.f.Rack->Info->StereoMsSamples);
    ASSERT_EQ(held.size(), 20 * block);
    EXPECT_EQ(std::abs(held[block - 1]) + std::abs(held[block - 2]), 0.0f) << "the fade ends within its block";
    EXPECT_EQ(
        *std::ranges::max_element(held.begin() + ptrdiff_t(block), held.end(), {}, [](float v) { return std::abs(v); }),
        0.0f);
    EXPECT_EQ(live.f.Rack->MissedLiveBlocks.load(), 20);
    EXPECT_GT(live.Blocks(8), 0.1f) << "the rack plays again once the lock is free";
    EXPECT_EQ(live.f.Rack->MissedLiveBlocks.load(), 20);
}

TEST(LiveBlock, AMissedBlockFadesFromTheSoundAndTheNextTakenBlockFadesIn)
{
    // A sine at a quarter period per millisecond: each 1 ms block ends near its crest, where
    // dropping to silence would be a full-scale step.
    constexpr double kHz = 250.0;
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        LiveRack live(rate);
        live.synth->Frequency = kHz;
        std::vector<float> out;
        live.Record(9, out);
        float level = 0;
        for (float v : out)
            level = std::max(level, std::abs(v));
        const float crest = std::abs(out.back());
        ASSERT_GT(crest, 0.9f * level);
        live.RecordHeld(3, out);
        live.Record(9, out);
        EXPECT_EQ(live.f.Rack->MissedLiveBlocks.load(), 3);

        // The sine's own largest step plus one block's share of its level.
        const double frames = rate / 1000;
        const double allowed = level * (2 * std::numbers::pi * kHz / rate + 1.0 / frames) + 1e-5;
        double worst = 0;
        for (size_t i = 2; i < out.size(); ++i)
            worst = std::max(worst, double(std::abs(out[i] - out[i - 2])));
        EXPECT_LE(worst, allowed) << "a step larger than the fade allows";
        EXPECT_LT(allowed, crest / 4) << "the bound would pass a drop to silence";
    }
}

TEST(LiveBlock, AKnobTurnedWhileACardHangsTakesNoLockAndReachesTheSound)
{
    LiveRack live;
    ASSERT_GT(live.Blocks(8), 0.1f);
    {
        const tlv_test::HungCard hung("TEST.DLL");
        auto step = std::async(std::launch::async, [&] {
            const tlv_test::LockScope locks;
            live.effect->SetParameter(cards_test::kEffectGain, 0.0f);
            return locks.Others();
        });
        ASSERT_EQ(step.wait_for(kHangLimit), std::future_status::ready) << "the knob step waited for the hung card";
        EXPECT_EQ(step.get(), 0u);
    }
    live.Blocks(4);
    EXPECT_LT(live.Blocks(4), 1e-6f) << "the gain set during the hang is heard";
}

namespace {

// Notes whether the rack lock was free while it wrote its state.
class StateWriter : public cards_test::TestEffect {
public:
    int64_t WriteSettings(TStream& Stream) override
    {
        LockFree = std::async(std::launch::async, [] {
                       if (!GlobalSection.try_lock()) return false;
                       GlobalSection.unlock();
                       return true;
                   }).get();
        return TestEffect::WriteSettings(Stream);
    }
    bool LockFree = false;
};
TDSPPLuginX** MakeStateWriter() { return (new StateWriter)->GetHandle(); }

} // namespace

TEST(LiveBlock, SavingTheRackWritesTheCardsStateOutsideTheLock)
{
    const std::string file = testing::TempDir() + "live_block_rack.dsc";
    const std::vector<std::pair<std::string, std::function<void(TSynth&)>>> saves = {
        {"rack section",
         [](TSynth& rack) {
             TMemoryStream s;
             rack.WriteRackSection(s);
             EXPECT_GT(s.Size(), 0);
         }},
        {"rack file", [&](TSynth& rack) { EXPECT_TRUE(rack.SaveRackFile(file)); }},
    };
    for (const auto& [name, save] : saves) {
        RackFixture f;
        auto* card = static_cast<StateWriter*>(f.Add(MakeStateWriter, false)->Card());
        save(*f.Rack);
        EXPECT_TRUE(card->LockFree) << name;
    }
    std::remove(file.c_str());
}
