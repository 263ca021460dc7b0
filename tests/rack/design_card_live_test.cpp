// A design card playing in a live rack while the window thread turns its panel's knob, applies
// its presets and edits the design: the block takes each change at its start, nothing the block
// reads is written by the window thread in between (scripts/tsan checks that), and a compile
// never holds the rack's block back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../structure/support/design_card_fixture.h"
#include "dsp/rate_info.h"
#include "foundation/global_section.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "lock_scope.h"
#include "platform/dispatcher.h"
#include "post_back_test.h"
#include "render_scope.h"
#include "sanitized_build.h"
#include "scripted_user_interface.h"
#include "spmodules/switch_modules.h"
#include "structure/design_card_factory.h"
#include "structure/sp_list.h"
#include "structure/structure_files.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

constexpr int32_t kRates[] = {44100, 48000, 96000};
using tlv_test::kSanitized;

void StorePreset(TSPList& Root, const char* Name);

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
    float Blocks(int Count) { return engine->Peak(block, Count); }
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
    // A preset "Start" stored and a note held: the peak of the Count blocks after it.
    float HoldANote(int Count)
    {
        StorePreset(Root(), "Start");
        sct_test::Note(*card, true);
        return Blocks(Count);
    }
    // A block the engine renders on a thread of its own while the window thread waits for it,
    // watched for allocations and long lock waits.
    struct Watched {
        float Peak = 0;
        bool Card = true;
        // The other card of the rack, when there is one, played its block.
        bool Other = true;
        // The card had audio ports: a card with none is not run at all.
        bool Ports = true;
        size_t Allocations = 0, LongWaits = 0;
        int64_t Missed = 0;
    };
    Watched BlockElsewhere()
    {
        Watched w;
        const int64_t missed = rig.Rack->MissedLiveBlocks.load();
        const size_t allocations = tlv_test::AllocationsInRenderScopes();
        const size_t waits = tlv_test::LongLockWaits();
        w.Ports = !card->AudioOutputs.empty();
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
            w.Other = !other || other->ProducedSignal;
        }).join();
        w.Allocations = tlv_test::AllocationsInRenderScopes() - allocations;
        w.LongWaits = tlv_test::LongLockWaits() - waits;
        w.Missed = rig.Rack->MissedLiveBlocks.load() - missed;
        return w;
    }

    // A second design card beside the first, playing a low note of its own: the rest of the rack.
    void AddOther()
    {
        other = static_cast<TRizudUdivDesignHost*>(rig.Add(&RizudUdivDesignMain)->Card());
        sct_test::BuildSynth(*other);
        TCardMidiEvent e;
        e.Kind = 0x90;
        e.Number = 45;
        e.Value = 100;
        other->NoteOn(e);
    }

    RackFixture rig;
    TRizudUdivDesignHost* card = nullptr;
    TRizudUdivDesignHost* other = nullptr;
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

// A note through the card's queue, as the song sends it.
void PlayNote(TRizudUdivDesignHost& Card)
{
    TCardMidiEvent note;
    note.Kind = 0x90;
    note.Number = 69;
    note.Value = 100;
    Card.ReceiveConnectedMidi(note);
}

// A preset stored as the preset store writes it, from the design's values now.
void StorePreset(TSPList& Root, const char* Name)
{
    TMemoryStream values;
    Root.WritePreset(values, -1, false);
    sct::TSPXPreset& preset = Root.Presets().Add();
    preset.Name = Name;
    preset.WriteBuffer(values.Memory(), values.Size());
}

// A plain switch between the design's last module and its output, both positions fed by it, at
// position 0 in a preset of its own (index 1) and at position 1 now: applying that preset moves
// the switch, which routes at compile time.
void AddSwitchedPreset(LiveDesign& Live)
{
    TSPMaster& m = Live.card->Master();
    TSPList& root = Live.Root();
    TSPBAse* out = nullptr;
    for (int32_t i = 0; i < root.ProcessorCount(); ++i)
        if (root.Processor(i).ModuleType == kOutputChannelType) out = &root.Processor(i);
    ASSERT_NE(out, nullptr);
    TSPBAse* last = out->Input(0).Connections.front().Module;
    m.BeginUpdate();
    auto& sw = static_cast<TSPSwitch&>(sct_test::Add(root, kSwitchType));
    sw.SetMaxText("2");
    sw.PropertiesChanged();
    sw.SetInPresets(true);
    sw.ConnectInput(0, 0, last);
    sw.ConnectInput(1, 0, last);
    out->ConnectInput(0, 0, &sw);
    out->ConnectInput(1, 0, &sw);
    m.EndUpdate();
    m.Recompile();
    StorePreset(root, "Switch at 0");
    sw.SetValue(-1, 1.0f);
    ASSERT_EQ(sw.Position(), 1);
}

} // namespace

// The compile that a preset moving a switch or an edit asks for runs while blocks go on: a block
// in the middle of it neither waits for the window thread nor allocates nor runs the design being
// compiled, and the blocks after it play the design as it now is.
TEST(DesignCardLive, ADesignCompiledWhilePlayingNeverHoldsTheBlockAndSoundsAsItNowIs)
{
    struct Case {
        const char* what;
        // Done on the window thread before the change, which is watched; none: nothing.
        void (*prepare)(LiveDesign&);
        // Done on the window thread; true when the design sounds after it.
        bool (*change)(LiveDesign&);
    };
    const Case cases[] = {
        {"a preset that moves a switch", &AddSwitchedPreset,
         [](LiveDesign& live) { return live.Root().ApplyPreset(1); }},
        {"an edit that takes the output's wires", nullptr,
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
            ASSERT_GT(live.HoldANote(20), 0.05f) << "the held note does not sound";
            if (c.prepare) c.prepare(live);

            std::vector<LiveDesign::Watched> during;
            // The channel the card's port shows now is the compiled design's own.
            const TSPBAse* compiled = live.card->AudioOutputs.at(0).OutputChannel.get();
            bool playsCompiled = false;
            live.card->Master().OnCompile = [&] {
                during.push_back(live.BlockElsewhere());
                playsCompiled =
                    !live.card->AudioOutputs.empty() && live.card->AudioOutputs[0].OutputChannel.get() == compiled;
            };
            const bool sounds = c.change(live);
            live.card->Master().OnCompile = nullptr;
            ASSERT_EQ(during.size(), 1u) << "the change did not compile the design once";
            const LiveDesign::Watched& w = during[0];
            EXPECT_EQ(w.Missed, 0) << "the block waited for the compile and faded the rack";
            EXPECT_EQ(w.LongWaits, 0u);
            EXPECT_EQ(w.Allocations, 0u);
            EXPECT_FALSE(w.Card && playsCompiled) << "the block ran the design while it compiled";

            if (sounds) sct_test::Note(*live.card, true);
            // No block ran during the wait for the fade, so the first one after it fades from the
            // note's last level; the blocks after that play the design as it now is.
            live.Blocks(1);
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

namespace {

float LargestStep(const std::vector<float>& V, size_t From, size_t To)
{
    float step = 0;
    for (size_t i = From + 1; i < To; ++i)
        step = std::max(step, std::abs(V[i] - V[i - 1]));
    return step;
}

// What an audio thread heard while the window thread worked: the left samples of its blocks,
// what the blocks met, and the steady sound before (its peak and its own largest step).
struct Heard {
    std::vector<float> Left;
    size_t Allocations = 0, Waits = 0, OtherSilent = 0;
    int64_t Missed = 0;
    float Peak = 0, Own = 0;
};

// 20 blocks rendered here for the steady sound, then blocks on a thread of their own while
// Change runs Times times, 15 blocks apart. With Midi, live MIDI reaches the card meanwhile: a
// controller the design passes on to its run lists.
// Samples, when given, counts the samples heard so far.
Heard HearChanges(LiveDesign& Live, int Times, const std::function<void()>& Change, bool Midi,
                  std::atomic<size_t>* Samples = nullptr)
{
    Heard h;
    const size_t frames = Live.block.size() / 2;
    std::vector<float> steady;
    for (int b = 0; b < 20; ++b) {
        Live.engine->Render(Live.block);
        for (size_t i = 0; i < frames; ++i)
            steady.push_back(Live.block[2 * i]);
    }
    h.Peak = *std::max_element(steady.begin(), steady.end());
    h.Own = LargestStep(steady, 0, steady.size());

    // Into room made beforehand.
    h.Left.assign(size_t(Live.rig.Rack->Info->SampleRate) * 8, 0.0f);
    std::atomic<size_t> own{0};
    std::atomic<size_t>& count = Samples ? *Samples : own;
    count = 0;
    std::atomic<bool> stop{false};
    std::atomic<size_t> allocations{0}, waits{0}, otherSilent{0};
    const int64_t missed = Live.rig.Rack->MissedLiveBlocks.load();
    std::thread audio([&] {
        std::vector<float> out = Live.engine->NewBlock();
        tlv_test::WatchLockWaits(true);
        while (!stop.load()) {
            const size_t a = tlv_test::AllocationsInRenderScopes(), w = tlv_test::LongLockWaits();
            tlv_test::BeginRenderScope();
            Live.engine->Render(out);
            tlv_test::EndRenderScope();
            allocations += tlv_test::AllocationsInRenderScopes() - a;
            waits += tlv_test::LongLockWaits() - w;
            if (Live.other && !Live.other->ProducedSignal) ++otherSilent;
            const size_t at = count.load();
            if (at + frames <= h.Left.size()) {
                for (size_t i = 0; i < frames; ++i)
                    h.Left[at + i] = out[2 * i];
                count.store(at + frames);
            }
            // About the pace of an engine's periods, so that the window thread's wait for the
            // faded block is a real one.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        tlv_test::WatchLockWaits(false);
    });
    std::thread midi([&] {
        TCardMidiEvent cc;
        cc.Kind = 0xB0;
        cc.Number = 1;
        cc.Value = 0;
        while (Midi && !stop.load()) {
            Live.card->ReceiveConnectedMidi(cc);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    const auto waitBlocks = [&](size_t Blocks) {
        const size_t until = count.load() + Blocks * frames;
        while (count.load() < until && count.load() + frames <= h.Left.size())
            std::this_thread::yield();
    };
    waitBlocks(10);
    for (int i = 0; i < Times; ++i) {
        Change();
        waitBlocks(15);
    }
    stop = true;
    midi.join();
    audio.join();
    h.Left.resize(count.load());
    h.Allocations = allocations.load();
    h.Waits = waits.load();
    h.OtherSilent = otherSilent.load();
    h.Missed = Live.rig.Rack->MissedLiveBlocks.load() - missed;
    return h;
}

} // namespace

// A compile while blocks run on their own thread is heard as a fade to silence and back: no
// sample of the card's sine steps from the one before it much further than the sine itself
// does, and the blocks around it neither miss, wait nor allocate.
TEST(DesignCardLive, ACompileWhilePlayingFadesTheCardOutAndBackWithoutAClick)
{
    struct Case {
        const char* what;
        void (*change)(LiveDesign&);
    };
    const Case cases[] = {
        {"a preset",
         [](LiveDesign& live) {
             ASSERT_TRUE(live.Root().ApplyPreset(0));
             // The preset ends the notes; the song plays the next one.
             TCardMidiEvent note;
             note.Kind = 0x90;
             note.Number = 69;
             note.Value = 100;
             live.card->ReceiveConnectedMidi(note);
         }},
        {"an edit",
         [](LiveDesign& live) {
             live.card->Master().BeginEdit();
             live.card->Master().EndEdit();
         }},
        {"a recompile", [](LiveDesign& live) { live.card->Master().Recompile(); }},
    };
    for (const int32_t rate : kRates) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rate));
            LiveDesign live(rate);
            live.HoldANote(40);
            const size_t frames = live.block.size() / 2;
            const Heard h = HearChanges(
                live, 4, [&] { c.change(live); }, false);
            ASSERT_GT(h.Peak, 0.05f) << "the held note does not sound";
            const size_t n = h.Left.size();
            ASSERT_GT(n, 40 * frames);
            const float step = LargestStep(h.Left, 0, n);
            EXPECT_LT(step, h.Own + 0.1f * h.Peak)
                << "a compile cut the sound: a step of " << step << " where the sine's own is " << h.Own;
            EXPECT_GT(LargestStep(h.Left, n - 10 * frames, n), 0.5f * h.Own)
                << "the card does not sound after the compiles";
            EXPECT_EQ(h.Allocations, 0u);
            EXPECT_EQ(h.Waits, 0u);
            if (!kSanitized) {
                EXPECT_EQ(h.Missed, 0);
            }
            EXPECT_FALSE(live.card->Master().Rebuilding());
        }
    }
}

namespace {

// The longest run of silent samples in V.
size_t LongestSilence(const std::vector<float>& V)
{
    size_t longest = 0, run = 0;
    for (float v : V) {
        run = std::abs(v) < 1e-6f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// What every change heard while playing keeps: no step beyond the sound's own (a click), and no
// block that allocated, waited or (outside the sanitizers) missed the lock.
void ExpectNoClickAndNoHeldBlock(const Heard& H, const std::string& What)
{
    const float step = LargestStep(H.Left, 0, H.Left.size());
    EXPECT_LT(step, H.Own + 0.1f * H.Peak) << What << " cut the sound: a step of " << step;
    EXPECT_EQ(H.Allocations, 0u);
    EXPECT_EQ(H.Waits, 0u);
    if (!kSanitized) {
        EXPECT_EQ(H.Missed, 0);
    }
}

class DesignCardPresetLive : public ::testing::TestWithParam<int32_t> {};

// The samples heard over each compile (from, to): the blocks ran through it and the card sounded.
void ExpectHeardThroughCompiles(const Heard& H, const std::vector<std::pair<size_t, size_t>>& Compiles,
                                double CompileSamples)
{
    for (const auto& [from, to] : Compiles) {
        ASSERT_LE(to, H.Left.size());
        ASSERT_GT(double(to - from), 0.5 * CompileSamples) << "the blocks did not run during the compile";
        const std::vector<float> during(H.Left.begin() + long(from), H.Left.begin() + long(to));
        EXPECT_LT(double(LongestSilence(during)), 0.1 * CompileSamples) << "the card fell silent during the compile";
        EXPECT_GT(*std::max_element(during.begin(), during.end()), 0.5f * H.Peak)
            << "the held notes were not heard during the compile";
    }
}

} // namespace

// A preset of values chosen while the card plays a large design whose compile is slow: the values
// reach the sound with no compile, so the card is silent only while it fades to the new values
// (never for a compile), without a click, and no block misses, waits or allocates.
TEST_P(DesignCardPresetLive, APresetOfValuesWhilePlayingChangesTheSoundWithoutACompile)
{
    LiveDesign live(GetParam());
    TSPMaster& m = live.card->Master();
    m.BeginUpdate();
    for (int i = 0; i < 600; ++i)
        sct_test::Add(live.Root(), kConstantType);
    m.EndUpdate();
    m.Recompile();
    live.HoldANote(10);
    // A quieter preset (index 1), so that the first one is heard to change the sound; the
    // steady sound before it is the louder one, which bounds the sine's own steps.
    live.fader->SetValueFromPanel(0.4f);
    live.Blocks(2);
    StorePreset(live.Root(), "Quiet");
    live.fader->SetValueFromPanel(1.0f);
    live.Blocks(30);
    const int32_t compiles = m.CompileCounter;
    // A compile far longer than the fades: heard as silence if the preset waited for one.
    constexpr auto kCompileTime = std::chrono::milliseconds(150);
    m.OnCompile = [&] { std::this_thread::sleep_for(kCompileTime); };
    const Heard h = HearChanges(
        live, 4,
        [&] {
            ASSERT_TRUE(live.Root().ApplyPreset(1));
            PlayNote(*live.card);
        },
        true);
    m.OnCompile = nullptr;
    EXPECT_EQ(m.CompileCounter, compiles) << "a preset of values compiled the design";
    ASSERT_GT(h.Peak, 0.05f) << "the held note does not sound";
    const size_t frames = live.block.size() / 2;
    ASSERT_GT(h.Left.size(), 40 * frames);
    const size_t longest = LongestSilence(h.Left);
    EXPECT_LT(double(longest), 0.4 * std::chrono::duration<double>(kCompileTime).count() * GetParam())
        << "the card fell silent for " << longest << " samples";
    ExpectNoClickAndNoHeldBlock(h, "a preset");
    EXPECT_FALSE(m.Rebuilding());
    EXPECT_FLOAT_EQ(live.fader->GetValue(-1), 0.4f) << "the preset did not set the knob";
    live.Blocks(2);
    EXPECT_FLOAT_EQ(live.fader->OutputValue(), 0.4f) << "the preset's value did not reach the sound";
    EXPECT_GT(live.Blocks(20), 0.05f) << "the card does not play after the presets";
}

// A preset chosen while the card's block does not come, as on a busy machine: the window's wait
// for the faded block gives up and the design is taken at full level. The next block that runs
// still fades from where the sound was, so the cut is heard without a click; the song's next
// note, late as a busy window thread sends it, starts without one too.
TEST_P(DesignCardPresetLive, APresetWhoseFadedBlockDoesNotComeStillCutsTheSoundWithoutAClick)
{
    LiveDesign live(GetParam());
    live.HoldANote(40);
    const size_t frames = live.block.size() / 2;
    std::vector<float> heard;
    const auto render = [&] {
        live.engine->Render(live.block);
        for (size_t i = 0; i < frames; ++i)
            heard.push_back(live.block[2 * i]);
    };
    for (int b = 0; b < 20; ++b)
        render();
    const float peak = *std::max_element(heard.begin(), heard.end());
    const float own = LargestStep(heard, 0, heard.size());
    ASSERT_GT(peak, 0.05f) << "the held note does not sound";
    // The last block ends loud, so that a cut would step far.
    for (int b = 0; b < 200 && std::abs(heard.back()) < 0.5f * peak; ++b)
        render();
    ASSERT_GE(std::abs(heard.back()), 0.5f * peak);
    const size_t before = heard.size();
    // No block runs on this thread meanwhile: the wait for the fade gives up.
    ASSERT_TRUE(live.Root().ApplyPreset(0));
    // Blocks after the cut, muted, before the note comes.
    for (int b = 0; b < 3; ++b)
        render();
    PlayNote(*live.card);
    for (int b = 0; b < 20; ++b)
        render();
    const float step = LargestStep(heard, before - 1, heard.size());
    EXPECT_LT(step, own + 0.1f * peak) << "the cut stepped by " << step << " where the sine's own is " << own;
    EXPECT_GT(LargestStep(heard, heard.size() - 10 * frames, heard.size()), 0.5f * own)
        << "the card does not sound after the preset";
    EXPECT_FALSE(live.card->Master().Rebuilding());
}

INSTANTIATE_TEST_SUITE_P(Rates, DesignCardPresetLive, ::testing::ValuesIn(kRates));

namespace {

// A design file as a user saves one: the playable design and a few hundred modules more, so that
// reading and compiling it take a good part of a block or more.
std::string SaveBigDesign(const tlv_test::TempDir& Dir)
{
    const std::string file = Dir.File("Big Pad.scd");
    sct_test::Card scratch;
    sct_test::BuildSynth(*scratch.C);
    TSPMaster& m = scratch->Master();
    m.BeginUpdate();
    for (int i = 0; i < 600; ++i)
        sct_test::Add(m.Root(), kConstantType);
    m.EndUpdate();
    EXPECT_TRUE(sct::SaveStructureFile(m.Root(), file, 1)) << m.Root().LastError;
    return file;
}

// The first half of a design file: the reader takes its header and fails in its modules.
std::string CutInHalf(const std::string& File)
{
    const std::string bytes = tlv_test::ReadFileText(File);
    const std::string cut = File + ".cut.scd";
    tlv_test::WriteFileText(cut, bytes.substr(0, bytes.size() / 2));
    return cut;
}

// What the window thread does to the playing card. Sounds: the card plays a note after it;
// Compiles: it compiles a design on the way.
struct Replacement {
    const char* what;
    bool sounds, compiles;
    void (*change)(LiveDesign&, const std::string& File);
};

const Replacement kReplacements[] = {
    {"a design file opened", true, true,
     [](LiveDesign& live, const std::string& File) {
         tlv_test::ScriptedUserInterface ui;
         ui.ExpectOpenFile(true, File);
         EXPECT_EQ(live.card->Master().OpenDesign(), 1);
         EXPECT_TRUE(ui.AllAnswered());
         EXPECT_EQ(live.card->Master().FileName, File);
         EXPECT_GT(live.Root().ProcessorCount(), 600) << "the card does not hold the file's design";
     }},
    {"the linked design file loaded", true, true,
     [](LiveDesign& live, const std::string& File) {
         EXPECT_TRUE(live.card->Master().LoadDesignFile(File)) << live.Root().LastError;
         EXPECT_FALSE(live.card->Master().Untitled);
         EXPECT_GT(live.Root().ProcessorCount(), 600) << "the card does not hold the file's design";
     }},
    {"a new design", false, true,
     [](LiveDesign& live, const std::string&) {
         live.card->Master().NewDesign();
         EXPECT_TRUE(live.card->Master().Untitled);
         EXPECT_EQ(live.Root().ProcessorCount(), 0);
     }},
    {"a damaged design file opened", false, true,
     [](LiveDesign& live, const std::string& File) {
         const std::string bad = CutInHalf(File);
         tlv_test::ScriptedUserInterface ui;
         ui.ExpectOpenFile(true, bad);
         ui.ExpectMessage("Cannot open the design " + bad, mrOk);
         EXPECT_EQ(live.card->Master().OpenDesign(), 0);
         EXPECT_TRUE(ui.AllAnswered());
         EXPECT_TRUE(live.card->Master().Untitled);
         EXPECT_EQ(live.Root().ProcessorCount(), 0);
     }},
    {"a damaged linked file loaded", false, false,
     [](LiveDesign& live, const std::string& File) {
         EXPECT_FALSE(live.card->Master().LoadDesignFile(CutInHalf(File)));
         EXPECT_FALSE(live.Root().LastError.empty()) << "the reader's error is lost";
         EXPECT_EQ(live.Root().ProcessorCount(), 0) << "the half-read design stays for the blocks to play";
     }},
};

// After a replacement: a note through the card's queue, and whether the card's own output
// carries it into the rack.
bool SoundsAfter(LiveDesign& Live)
{
    PlayNote(*Live.card);
    bool produced = false;
    float peak = 0;
    for (int b = 0; b < 20; ++b) {
        Live.Blocks(1);
        produced = produced || Live.card->ProducedSignal;
        if (!Live.card->AudioOutputs.empty())
            for (int i = 0; i < Live.card->Frames(); ++i)
                peak = std::max(peak, std::abs(Live.card->OutputBlock(0)[2 * i]));
    }
    const bool wired = !Live.card->AudioOutputs.empty() && !Live.card->AudioOutputs[0].Connections.empty();
    return produced && peak > 0.05f && wired;
}

} // namespace

// Opening, loading or making a new design in a card while the rack plays: every compile and
// read runs beside the card's blocks, which play the old design meanwhile, so a block in the
// middle of it neither waits nor allocates and both cards play it; the new design plays after.
TEST(DesignCardLive, ADesignOpenedLoadedOrNewWhilePlayingNeverHoldsTheRacksBlock)
{
    tlv_test::TempDir dir;
    const std::string file = SaveBigDesign(dir);
    for (const int32_t rate : kRates) {
        for (const Replacement& c : kReplacements) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rate));
            LiveDesign live(rate);
            live.AddOther();
            live.card->Master().Modified = false;
            ASSERT_GT(live.HoldANote(20), 0.05f) << "the held notes do not sound";

            std::vector<LiveDesign::Watched> during;
            live.card->Master().OnCompile = [&] { during.push_back(live.BlockElsewhere()); };
            c.change(live, file);
            live.card->Master().OnCompile = nullptr;
            EXPECT_EQ(during.empty(), !c.compiles);
            for (const LiveDesign::Watched& w : during) {
                EXPECT_EQ(w.Missed, 0) << "the rack's block waited for the compile";
                EXPECT_EQ(w.LongWaits, 0u);
                EXPECT_EQ(w.Allocations, 0u);
                if (w.Ports) {
                    EXPECT_TRUE(w.Card) << "the card fell silent while its new design was compiled";
                }
                EXPECT_TRUE(w.Other) << "the other card did not play its block";
            }
            EXPECT_FALSE(live.card->Master().Rebuilding()) << "the card stays out of its blocks";
            EXPECT_EQ(SoundsAfter(live), c.sounds);
            live.Blocks(1);
            EXPECT_TRUE(live.other->ProducedSignal) << "the other card stopped";
        }
    }
}

// The same while blocks run at an engine's pace on their own thread and live MIDI reaches the
// card: the card fades out and back in without a click, the other card plays every block, and
// no block misses the lock, waits or allocates.
TEST(DesignCardLive, ADesignOpenedLoadedOrNewWhilePlayingFadesWithoutAClick)
{
    tlv_test::TempDir dir;
    const std::string file = SaveBigDesign(dir);
    for (const int32_t rate : kRates) {
        for (const Replacement& c : kReplacements) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rate));
            LiveDesign live(rate);
            live.AddOther();
            live.card->Master().Modified = false;
            live.HoldANote(40);
            const size_t frames = live.block.size() / 2;
            const Heard h = HearChanges(
                live, 1, [&] { c.change(live, file); }, true);
            ASSERT_GT(h.Peak, 0.05f) << "the held notes do not sound";
            const size_t n = h.Left.size();
            ASSERT_GT(n, 25 * frames);
            const float step = LargestStep(h.Left, 0, n);
            EXPECT_LT(step, h.Own + 0.1f * h.Peak)
                << "the change cut the sound: a step of " << step << " where the notes' own is " << h.Own;
            EXPECT_EQ(h.Allocations, 0u);
            EXPECT_EQ(h.Waits, 0u);
            EXPECT_EQ(h.OtherSilent, 0u) << "the other card missed blocks";
            if (!kSanitized) {
                EXPECT_EQ(h.Missed, 0);
            }
            EXPECT_FALSE(live.card->Master().Rebuilding());
            EXPECT_EQ(SoundsAfter(live), c.sounds);
        }
    }
}

namespace {

class DesignCardReplaceLive : public ::testing::TestWithParam<int32_t> {};

} // namespace

// Opening, loading or making a new design while the card plays, against a compile far longer
// than a block: the card plays its old design through the compile, fades over to the new one at
// a block's edge without a click, and the new design plays the next note; no block misses,
// waits or allocates.
TEST_P(DesignCardReplaceLive, TheOldDesignPlaysUntilTheNewOneIsCompiled)
{
    tlv_test::TempDir dir;
    const std::string file = SaveBigDesign(dir);
    const int32_t rate = GetParam();
    constexpr auto kCompileTime = std::chrono::milliseconds(150);
    const double compileSamples = std::chrono::duration<double>(kCompileTime).count() * rate;
    for (const Replacement& c : kReplacements) {
        if (!c.compiles) continue;
        SCOPED_TRACE(c.what);
        LiveDesign live(rate);
        live.card->Master().Modified = false;
        live.HoldANote(40);
        std::atomic<size_t> samples{0};
        // The samples heard over each compile.
        std::vector<std::pair<size_t, size_t>> compiles;
        live.card->Master().OnCompile = [&] {
            const size_t from = samples.load();
            std::this_thread::sleep_for(kCompileTime);
            compiles.emplace_back(from, samples.load());
        };
        const Heard h = HearChanges(
            live, 1,
            [&] {
                c.change(live, file);
                PlayNote(*live.card);
            },
            true, &samples);
        live.card->Master().OnCompile = nullptr;
        ASSERT_GT(h.Peak, 0.05f) << "the held note does not sound";
        ASSERT_FALSE(compiles.empty()) << "no compile ran";
        ExpectHeardThroughCompiles(h, compiles, compileSamples);
        // The fades, the swap and the new note's start; slower under the sanitizers.
        if (c.sounds) {
            EXPECT_LT(double(LongestSilence(h.Left)), 0.25 * compileSamples) << "the card fell silent for the change";
        }
        ExpectNoClickAndNoHeldBlock(h, c.what);
        EXPECT_FALSE(live.card->Master().Rebuilding());
        if (c.sounds) {
            EXPECT_GT(live.Root().ProcessorCount(), 600) << "the card does not hold the new design";
            EXPECT_GT(live.Blocks(4), 0.05f) << "the new design does not play";
        }
        EXPECT_EQ(SoundsAfter(live), c.sounds);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DesignCardReplaceLive, ::testing::ValuesIn(kRates));

namespace {

// A preset of an older design file: its name and the values of the design's two faders, in each
// fader's own range, as files before 2.03 keep them.
struct OldPreset {
    const char* Name;
    float Sustain, Depth;
};
constexpr OldPreset kOldPresets[] = {{"Soft", 0.25f, 40.0f}, {"Bright ", 0.5f, 75.0f}, {"Full", 1.0f, 90.0f}};
constexpr int32_t kOwnPrograms = 6;

enum class OldDamage { None, HugeValueCount, CutInThePresets };

void PatchOnce(std::string& Bytes, const std::string& From, const std::string& To, size_t After = 0)
{
    const size_t at = Bytes.find(From, After);
    ASSERT_NE(at, std::string::npos) << "no " << From.size() << "-byte record to patch";
    ASSERT_EQ(Bytes.find(From, at + 1), std::string::npos) << "the record to patch is not unique";
    Bytes.replace(at, From.size(), To);
}

// A design file of version 2.02, the last whose presets become the card's programs: the playable
// design with a second fader, "Depth" (0..100), written as the writer writes it and turned into
// the old layout where the two differ: the version fields, each fader's value as text, and the
// old preset block in place of the preset list.
std::string WriteOldDesign(const tlv_test::TempDir& Dir, const char* Name, OldDamage Damage)
{
    sct_test::Card scratch;
    TSPFader& sustain = sct_test::BuildSynth(*scratch.C);
    TSPMaster& m = scratch->Master();
    m.BeginUpdate();
    auto& depth = static_cast<TSPFader&>(sct_test::Add(m.Root(), kFaderType));
    sustain.Name = "Sustain";
    depth.Name = "Depth";
    depth.SetMinText("0");
    depth.SetMaxText("100");
    depth.SetInPresets(true);
    depth.SetValue(0, 70.0f);
    m.EndUpdate();
    m.AfterLoad();
    TMemoryStream file;
    sct::WriteDesignFileHeader(file);
    sct::WriteDesignList(file, m.Root(), false, false);
    std::string bytes(reinterpret_cast<const char*>(file.Memory()), size_t(file.Size()));

    EXPECT_EQ(bytes.substr(8, 4), "3.01");
    bytes.replace(8, 4, "2.02");
    const size_t listVersion = bytes.find("3.01", 12);
    EXPECT_NE(listVersion, std::string::npos);
    if (listVersion != std::string::npos) bytes.replace(listVersion, 4, "2.02");
    for (TSPFader* f : {&sustain, &depth}) {
        TMemoryStream now, old;
        f->WriteDataToStream(now);
        std::string record(reinterpret_cast<const char*>(now.Memory()), size_t(now.Size()));
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(f->GetValue(0)));
        WriteShortStr(old, text);
        std::string patched = record;
        patched.replace(8, 4, reinterpret_cast<const char*>(old.Memory()), size_t(old.Size()));
        PatchOnce(bytes, record, patched);
    }
    TMemoryStream list, presets;
    m.Root().Presets().WriteToStream(list);
    WriteInt32(presets, int32_t(std::size(kOldPresets)));
    int32_t slot = 0;
    for (const OldPreset& p : kOldPresets) {
        WriteInt32(presets, slot++);
        WriteTrimmedStr16(presets, p.Name);
        const bool huge = Damage == OldDamage::HugeValueCount && slot == 2;
        WriteInt32(presets, huge ? 0x7fffffff : 2);
        WriteInt32(presets, sustain.ProcessorID);
        WriteFloat(presets, p.Sustain);
        WriteInt32(presets, depth.ProcessorID);
        WriteFloat(presets, p.Depth);
    }
    std::string block(reinterpret_cast<const char*>(presets.Memory()), size_t(presets.Size()));
    // Cut after the first preset's name: the file ends in the middle of its presets.
    if (Damage == OldDamage::CutInThePresets) block.resize(4 + 4 + 3 + 4);
    const std::string listBlock(reinterpret_cast<const char*>(list.Memory()), size_t(list.Size()));
    PatchOnce(bytes, listBlock, block);
    if (Damage == OldDamage::CutInThePresets) bytes.resize(bytes.find(block) + block.size());
    const std::string path = Dir.File(Name);
    tlv_test::WriteFileText(path, bytes);
    return path;
}

// The number among the card's design parameters of the control with that name, or -1.
int32_t ParameterNamed(TSPMaster& M, const std::string& Name)
{
    for (size_t n = 0; n < M.Parameters().size(); ++n)
        if (M.Parameters()[n]->Name == Name) return int32_t(n);
    return -1;
}

void NameOwnPrograms(TRizudUdivDesignHost& Card)
{
    for (int32_t p = 0; p < kOwnPrograms; ++p)
        Card.SetProgramName(p, "Mine " + std::to_string(p));
}

struct OldFileChange {
    const char* what;
    // Opens or loads File into the playing card; true when the card took it.
    bool (*change)(LiveDesign&, const std::string& File, bool Damaged);
};

const OldFileChange kOldFileChanges[] = {
    {"opened",
     [](LiveDesign& live, const std::string& File, bool Damaged) {
         tlv_test::ScriptedUserInterface ui;
         ui.ExpectOpenFile(true, File);
         if (Damaged) ui.ExpectMessage("Cannot open the design " + File + ": ", mrOk);
         const int32_t opened = live.card->Master().OpenDesign();
         EXPECT_TRUE(ui.AllAnswered());
         return opened == 1;
     }},
    {"loaded",
     [](LiveDesign& live, const std::string& File, bool Damaged) {
         const bool loaded = live.card->Master().LoadDesignFile(File);
         if (Damaged) {
             EXPECT_FALSE(live.Root().LastError.empty()) << "the reader's error is lost";
         }
         return loaded;
     }},
};

class DesignCardOldPresetsLive : public ::testing::TestWithParam<int32_t> {};

} // namespace

// An older design file opened or loaded into a card while the rack plays: its presets become the
// card's programs beside the blocks, so no block waits for them, misses or allocates, however long
// the compile they ask for takes; the programs hold the file's names and values afterwards.
TEST_P(DesignCardOldPresetsLive, AnOldFilesPresetsBecomeTheProgramsWithoutHoldingTheBlock)
{
    tlv_test::TempDir dir;
    const std::string file = WriteOldDesign(dir, "Old Pad.scd", OldDamage::None);
    for (const OldFileChange& c : kOldFileChanges) {
        SCOPED_TRACE(c.what);
        LiveDesign live(GetParam());
        live.AddOther();
        NameOwnPrograms(*live.card);
        live.card->Master().Modified = false;
        live.HoldANote(40);
        TSPMaster& m = live.card->Master();
        // A compile far longer than a block: a block that waited for it would miss.
        m.OnCompile = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        bool took = false;
        const Heard h = HearChanges(
            live, 1, [&] { took = c.change(live, file, false); }, true);
        m.OnCompile = nullptr;
        ASSERT_TRUE(took) << m.Root().LastError;
        ASSERT_GT(h.Peak, 0.05f) << "the held notes do not sound";
        ExpectNoClickAndNoHeldBlock(h, c.what);
        EXPECT_EQ(h.OtherSilent, 0u) << "the other card missed blocks";
        EXPECT_FALSE(m.Rebuilding());

        EXPECT_TRUE(live.card->PresetsCaptured);
        const int32_t sustain = ParameterNamed(m, "Sustain"), depth = ParameterNamed(m, "Depth");
        ASSERT_GE(sustain, 0);
        ASSERT_GE(depth, 0);
        for (int32_t p = 0; p < kOwnPrograms; ++p) {
            SCOPED_TRACE("program " + std::to_string(p));
            if (p >= int32_t(std::size(kOldPresets))) {
                EXPECT_EQ(live.card->GetProgramName(p), "Mine " + std::to_string(p));
                continue;
            }
            const OldPreset& preset = kOldPresets[p];
            EXPECT_EQ(live.card->GetProgramName(p), sct::TrimSpaces(preset.Name));
            EXPECT_NEAR(m.GetParameterValue(p, sustain), preset.Sustain, 1e-4f);
            EXPECT_NEAR(m.GetParameterValue(p, depth), preset.Depth, 1e-3f);
            EXPECT_NEAR(live.card->Master().GetParameterNormalized(p, depth), preset.Depth / 100.0f, 1e-5f);
        }
        // A card that is not playing takes the same file's presets under its lock: the same
        // programs.
        sct_test::Card still;
        ASSERT_TRUE(still->Master().LoadDesignFile(file));
        ASSERT_EQ(still->Master().Parameters().size(), m.Parameters().size());
        for (int32_t p = 0; p < int32_t(std::size(kOldPresets)); ++p) {
            EXPECT_EQ(live.card->GetProgramName(p), still->GetProgramName(p));
            for (int32_t n = 0; n < int32_t(m.Parameters().size()); ++n)
                EXPECT_EQ(m.GetParameterNormalized(p, n), still->Master().GetParameterNormalized(p, n));
        }
        EXPECT_EQ(live.card->CurrentProgram(), 0);
        // The card plays program 0's values.
        EXPECT_TRUE(SoundsAfter(live));
        EXPECT_NEAR(static_cast<TSPFader*>(m.Parameter(sustain))->OutputValue(), kOldPresets[0].Sustain, 1e-4f);
    }
}

// An older file whose presets are damaged: the reader's error reaches the musician, the card's
// programs keep their names, no block waits, and the rack plays on.
TEST_P(DesignCardOldPresetsLive, AnOldFileWithDamagedPresetsIsRefusedAndLeavesTheProgramsAlone)
{
    tlv_test::TempDir dir;
    const std::pair<const char*, OldDamage> damages[] = {{"a huge value count", OldDamage::HugeValueCount},
                                                         {"cut in its presets", OldDamage::CutInThePresets}};
    for (const auto& [what, damage] : damages) {
        const std::string file = WriteOldDesign(dir, (std::string(what) + ".scd").c_str(), damage);
        for (const OldFileChange& c : kOldFileChanges) {
            SCOPED_TRACE(std::string(what) + ", " + c.what);
            LiveDesign live(GetParam());
            live.AddOther();
            NameOwnPrograms(*live.card);
            live.card->PresetsCaptured = false;
            live.card->Master().Modified = false;
            live.HoldANote(40);
            bool took = true;
            const Heard h = HearChanges(
                live, 1, [&] { took = c.change(live, file, true); }, true);
            EXPECT_FALSE(took);
            EXPECT_EQ(live.Root().Presets().Count(), 0);
            EXPECT_FALSE(live.card->PresetsCaptured);
            for (int32_t p = 0; p < kOwnPrograms; ++p)
                EXPECT_EQ(live.card->GetProgramName(p), "Mine " + std::to_string(p));
            EXPECT_EQ(h.Allocations, 0u);
            EXPECT_EQ(h.Waits, 0u);
            if (!kSanitized) {
                EXPECT_EQ(h.Missed, 0);
            }
            EXPECT_EQ(h.OtherSilent, 0u) << "the other card missed blocks";
            EXPECT_FALSE(live.card->Master().Rebuilding());
            // The rack plays on, and the card takes a design again.
            sct_test::BuildSynth(*live.card);
            sct_test::Note(*live.card, true);
            EXPECT_GT(live.Blocks(20), 0.05f);
            EXPECT_TRUE(live.other->ProducedSignal);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DesignCardOldPresetsLive, ::testing::ValuesIn(kRates));

namespace {

TSPBAse& OutputModuleOf(TSPList& Root)
{
    for (int32_t i = 0; i < Root.ProcessorCount(); ++i)
        if (Root.Processor(i).ModuleType == kOutputChannelType) return Root.Processor(i);
    ADD_FAILURE() << "the design has no output";
    return Root.Processor(0);
}

// A multiplier by a constant one half, fed by Source: the design's sound at half its level.
TSPBAse& AddHalf(TSPList& Root, TSPBAse& Source)
{
    TSPBAse& mul = sct_test::Add(Root, 27);
    auto& half = static_cast<TSPConstant&>(sct_test::Add(Root, kConstantType));
    half.ValueText = "0.5";
    half.PropertiesChanged();
    mul.ConnectInput(0, 0, &Source);
    mul.ConnectInput(1, 0, &half);
    return mul;
}

void FeedOutput(TSPBAse& Out, TSPBAse& Source)
{
    Out.ConnectInput(0, 0, &Source);
    Out.ConnectInput(1, 0, &Source);
}

// What the designer's window keeps of the design it shows: the level and the modules it edits.
struct DesignerView {
    TSPList* Root = nullptr;
    TSPBAse* Out = nullptr;
    TSPBAse* Full = nullptr;
    TSPBAse* Switch = nullptr;
};

// The panel's switch posts its recompile to the window thread.
class DesignCardEditLive : public tlv_test::PostBackTest, public ::testing::WithParamInterface<int32_t> {};

struct DesignChange {
    const char* what;
    // Before the blocks run: what the change needs in the design.
    void (*prepare)(LiveDesign&, DesignerView&);
    // The change, which halves the sound.
    void (*change)(LiveDesign&, DesignerView&);
};

void NoPreparation(LiveDesign&, DesignerView&) {}

void AddHalfInAnEdit(LiveDesign& Live, DesignerView& View)
{
    TSPMaster& m = Live.card->Master();
    m.BeginEdit();
    FeedOutput(*View.Out, AddHalf(*View.Root, *View.Full));
    m.EndEdit();
}

// A switch before the output: position 0 plays the sound as it is, position 1 at half its level.
void AddHalvingSwitch(LiveDesign& Live, DesignerView& View)
{
    TSPMaster& m = Live.card->Master();
    m.BeginUpdate();
    auto& sw = static_cast<TSPSwitch&>(sct_test::Add(*View.Root, kSwitchType));
    sw.SetMaxText("2");
    sw.PropertiesChanged();
    sw.ConnectInput(0, 0, View.Full);
    sw.ConnectInput(1, 0, &AddHalf(*View.Root, *View.Full));
    FeedOutput(*View.Out, sw);
    m.EndUpdate();
    m.RecompileAndNotify();
    ASSERT_GE(sw.ParameterIndex, Live.card->First()) << "the switch is no card parameter";
    View.Switch = &sw;
}

const DesignChange kDesignChanges[] = {
    {"a module and its wires added in the designer", &NoPreparation, &AddHalfInAnEdit},
    // Its copy's text takes longer than a block's try of the lock.
    {"a module and its wires added to a large design",
     [](LiveDesign& live, DesignerView& view) {
         live.card->Master().BeginUpdate();
         for (int i = 0; i < 600; ++i)
             sct_test::Add(*view.Root, kConstantType);
         live.card->Master().EndUpdate();
         live.card->Master().Recompile();
     },
     &AddHalfInAnEdit},
    {"a switch moved on the panel", &AddHalvingSwitch,
     [](LiveDesign& live, DesignerView& view) {
         auto& sw = static_cast<TSPSwitch&>(*view.Switch);
         const int32_t compiles = live.card->Master().CompileCounter;
         sw.SetValueFromPanel(1.0f);
         // The card's block takes the move and posts the compile it asks for.
         const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         while (live.card->Master().CompileCounter == compiles && std::chrono::steady_clock::now() < until) {
             plat::Dispatcher::Instance().Pump();
             std::this_thread::yield();
         }
         EXPECT_EQ(sw.Position(), 1) << "the switch did not move";
     }},
};

// The peak of the card's left output over its last Frames samples heard.
float PeakOfLast(const std::vector<float>& Left, size_t Frames)
{
    float peak = 0;
    for (size_t i = Left.size() - std::min(Frames, Left.size()); i < Left.size(); ++i)
        peak = std::max(peak, std::abs(Left[i]));
    return peak;
}

// Change, once, while the card plays and live MIDI arrives, against a compile far longer than a
// block (AtCompile runs as it starts): one compile, the card heard all through it, the fades at
// its ends short and without a click, and no block that missed, waited or allocated.
Heard HearThroughASlowCompile(LiveDesign& Live, const std::function<void()>& Change, const std::string& What,
                              const std::function<void()>& AtCompile = nullptr)
{
    constexpr auto kCompileTime = std::chrono::milliseconds(150);
    const double compileSamples =
        std::chrono::duration<double>(kCompileTime).count() * double(Live.rig.Rack->Info->SampleRate);
    TSPMaster& m = Live.card->Master();
    const int32_t compilesBefore = m.CompileCounter;
    std::atomic<size_t> samples{0};
    std::vector<std::pair<size_t, size_t>> compiles;
    m.OnCompile = [&] {
        const size_t from = samples.load();
        if (AtCompile) AtCompile();
        std::this_thread::sleep_for(kCompileTime);
        compiles.emplace_back(from, samples.load());
    };
    const Heard h = HearChanges(Live, 1, Change, true, &samples);
    m.OnCompile = nullptr;
    EXPECT_GT(h.Peak, 0.05f) << "the held note does not sound";
    EXPECT_EQ(compiles.size(), 1u) << What << " did not compile the design once";
    EXPECT_EQ(m.CompileCounter, compilesBefore + 1);
    ExpectHeardThroughCompiles(h, compiles, compileSamples);
    // The fades to and from the stand-in; a window thread descheduled meanwhile lengthens them, and
    // a sanitizer slows the copy the stand-in plays.
    EXPECT_LT(double(LongestSilence(h.Left)), (kSanitized ? 0.5 : 0.25) * compileSamples)
        << "the card fell silent for " << What;
    ExpectNoClickAndNoHeldBlock(h, What);
    EXPECT_FALSE(m.Rebuilding());
    return h;
}

} // namespace

// A designer's edit or a switch moved on the panel while the song plays, live MIDI arriving,
// against a compile far longer than a block: a copy of the design plays through the compile,
// so the card is heard all along; the fades at either end make no click, no block misses,
// waits or allocates, the changed design plays after, and the designer's window edits the very
// design that plays (its next edit reaches the sound).
TEST_P(DesignCardEditLive, TheDesignPlaysOnWhileItsEditCompiles)
{
    const int32_t rate = GetParam();
    for (const DesignChange& c : kDesignChanges) {
        SCOPED_TRACE(c.what);
        LiveDesign live(rate);
        DesignerView view;
        view.Root = &live.Root();
        view.Out = &OutputModuleOf(live.Root());
        view.Full = view.Out->Input(0).Connections.front().Module;
        c.prepare(live, view);
        live.HoldANote(40);
        TSPMaster& m = live.card->Master();
        const Heard h = HearThroughASlowCompile(
            live, [&] { c.change(live, view); }, c.what);
        const size_t frames = live.block.size() / 2;
        const float halved = PeakOfLast(h.Left, 10 * frames);
        EXPECT_GT(halved, 0.3f * h.Peak) << "the card does not play after the change";
        EXPECT_LT(halved, 0.7f * h.Peak) << "the changed design does not play";

        // The window's design is the card's: its next edit, on the modules it holds, is heard.
        EXPECT_EQ(&live.Root(), view.Root) << "the card plays another design than the window edits";
        m.BeginEdit();
        FeedOutput(*view.Out, *view.Full);
        m.EndEdit();
        live.Blocks(4);
        EXPECT_GT(live.Blocks(10), 0.8f * h.Peak) << "the window's next edit does not reach the sound";
    }
}

// What a card plays: the left samples of Count blocks rendered on this thread.
std::vector<float> LeftOfBlocks(LiveDesign& Live, size_t Count)
{
    std::vector<float> left;
    const size_t frames = Live.block.size() / 2;
    for (size_t b = 0; b < Count; ++b) {
        Live.engine->Render(Live.block);
        for (size_t i = 0; i < frames; ++i)
            left.push_back(Live.block[2 * i]);
    }
    return left;
}

// The blocks of Heard that sound but match no block of Untouched: the card's design does not
// move on in the blocks it holds silent around a hand-over, so each heard block is looked for
// at the untouched card's next blocks from where the last one matched.
size_t BlocksUnlikeTheUntouchedCard(const std::vector<float>& Heard, const std::vector<float>& Untouched, size_t Frames)
{
    constexpr size_t kLongestHold = 400;
    constexpr float kRounding = 1e-5f;
    const auto same = [&](size_t H, size_t U) {
        if (U + Frames > Untouched.size()) return false;
        for (size_t i = 0; i < Frames; ++i)
            if (std::abs(Heard[H + i] - Untouched[U + i]) > kRounding) return false;
        return true;
    };
    size_t unlike = 0, at = 0;
    for (size_t h = 0; h + Frames <= Heard.size(); h += Frames) {
        if (std::all_of(Heard.begin() + long(h), Heard.begin() + long(h + Frames), [](float x) { return x == 0.0f; }))
            continue;
        size_t u = at;
        while (u <= at + kLongestHold * Frames && !same(h, u))
            u += Frames;
        if (u > at + kLongestHold * Frames) {
            ++unlike;
            continue;
        }
        at = u + Frames;
    }
    return unlike;
}

// A held note's voice, as a user builds it: the sine alone, its echo, a comb's ringing, a filter.
const sct_test::VoiceModuleKind kHeldVoices[] = {
    {"the sine", 0, sct_test::Place::AfterEnvelope},
    {"the sine through a delay line", 95, sct_test::Place::AfterEnvelope, "20"},
    {"the sine through a comb filter", 10, sct_test::Place::AfterEnvelope, "7", "0.5"},
    // The switchable filter's inner filters of three families, each remembering a while.
    {"the sine through the switchable filter as a pink-noise filter", 13, sct_test::Place::AfterEnvelope, nullptr,
     "1024", "36"},
    {"the sine through the switchable filter as a notch", 13, sct_test::Place::AfterEnvelope, nullptr, "440", "24"},
    {"the sine through the switchable filter as a ladder", 13, sct_test::Place::AfterEnvelope, nullptr, "3000", "44"},
};

// A note held through a designer's edit while the song plays: the copy that plays through the
// compile, and the design after it, take the voice on where it is (its envelope past the attack,
// at the sustain, the sine's phase, its delay lines' contents, the voice table), so the note
// never attacks again - an attack would rise to twice the sustain heard before - and, but for
// the fades of the two hand-overs, it sounds as the same note on a card nobody edits.
TEST_P(DesignCardEditLive, ANoteHeldThroughAnEditCarriesOnWithoutAttackingAgain)
{
    const size_t hold = 60;
    for (const sct_test::VoiceModuleKind& voice : kHeldVoices) {
        SCOPED_TRACE(voice.What);
        const auto prepare = [&](LiveDesign& Live) {
            sct_test::AddToVoice(*Live.card, voice);
            Live.fader->SetValueFromPanel(0.5f);
            Live.Blocks(2);
            // Past the attack and the decay: at the sustain.
            EXPECT_GT(Live.HoldANote(int(hold)), 0.05f) << "the held note does not sound";
        };
        Heard h;
        size_t frames = 0;
        {
            LiveDesign live(GetParam());
            prepare(live);
            frames = live.block.size() / 2;
            TSPMaster& m = live.card->Master();
            h = HearThroughASlowCompile(
                live,
                [&] {
                    m.BeginEdit();
                    sct_test::Add(live.Root(), kConstantType);
                    m.EndEdit();
                },
                "an edit");
        }
        float loudest = 0;
        size_t at = 0;
        for (size_t i = 0; i < h.Left.size(); ++i)
            if (std::abs(h.Left[i]) > loudest) {
                loudest = std::abs(h.Left[i]);
                at = i;
            }
        EXPECT_LT(loudest, 1.1f * h.Peak) << "the note attacked again at sample " << at;
        EXPECT_GT(PeakOfLast(h.Left, 10 * frames), 0.9f * h.Peak) << "the note does not sound after the edit";

        LiveDesign untouched(GetParam());
        prepare(untouched);
        // The steady blocks HearChanges plays before it listens, then as many as it heard and
        // the longest hold.
        LeftOfBlocks(untouched, 20);
        const std::vector<float> same = LeftOfBlocks(untouched, h.Left.size() / frames + 400);
        // A fade out and in at each hand-over, and the block a cut fades from its last sample.
        EXPECT_LE(BlocksUnlikeTheUntouchedCard(h.Left, same, frames), 6u)
            << "the voice did not go on through the hand-overs as it would have";
    }
}

// The song sets a value (its automation, in a render thread's block) while the copy plays for
// an edit's compile: the copy plays it, and the design has it when it plays again.
TEST_P(DesignCardEditLive, AValueTheSongSetsWhileTheCopyPlaysReachesTheDesignAfter)
{
    LiveDesign live(GetParam());
    ASSERT_GT(live.HoldANote(20), 0.05f) << "the held note does not sound";
    TSPMaster& m = live.card->Master();
    TSPFader& knob = *live.fader;
    std::vector<LiveDesign::Watched> during;
    m.OnCompile = [&] {
        std::thread([&] {
            cards::RenderThreadScope render;
            live.card->SetParameterNormalized(knob.ParameterIndex, 0.4f);
        }).join();
        during.push_back(live.BlockElsewhere());
    };
    m.BeginEdit();
    m.EndEdit();
    m.OnCompile = nullptr;
    ASSERT_EQ(during.size(), 1u) << "the edit did not compile the design once";
    EXPECT_TRUE(during[0].Card) << "the copy did not play during the compile";
    EXPECT_EQ(during[0].Allocations, 0u);
    EXPECT_EQ(during[0].LongWaits, 0u);
    EXPECT_FLOAT_EQ(knob.GetValue(-1), 0.4f) << "the song's value went with the copy";
    live.Blocks(2);
    EXPECT_FLOAT_EQ(knob.OutputValue(), 0.4f) << "the song's value does not reach the sound";
}

namespace {

// A wire at the card as the rack keeps it: the card's side and port, the other card and its port,
// and the level at each end.
struct WireAt {
    bool Input;
    int16_t Port;
    const TDSPPLuginX* Other;
    int16_t OtherPort;
    float Level, OtherLevel;
    bool operator==(const WireAt&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const WireAt& W)
{
    return Out << (W.Input ? "input " : "output ") << W.Port << " with " << W.Other << ":" << W.OtherPort << " at "
               << W.Level << "/" << W.OtherLevel;
}

std::vector<WireAt> WiresOf(TRizudUdivDesignHost& Card)
{
    std::vector<WireAt> wires;
    for (const bool input : {false, true}) {
        TInputOutPutArray& ports = input ? Card.AudioInputs : Card.AudioOutputs;
        for (size_t p = 0; p < ports.size(); ++p)
            for (const auto& r : ports[p].Connections) {
                TDSPPLuginX* other = *r->Card;
                const TConnectionRecord* far =
                    input ? other->FindOutputConnection(r->Port, int16_t(p), false, int16_t(Card.PortNumber))
                          : other->FindInputConnection(r->Port, int16_t(p), false, int16_t(Card.PortNumber));
                wires.push_back({input, int16_t(p), other, r->Port, r->Gain, far ? far->Gain : -1.0f});
            }
    }
    return wires;
}

// The card's output wired to the master at Level, as the rack's wires are made: under the lock.
void WireToMasterAt(LiveDesign& Live, float Level)
{
    TDSPPLuginX& master = *Live.rig.Rack->Master;
    Live.card->AddOutputConnection(0, 0, master.GetHandle(), Level, false);
    master.AddInputConnection(0, 0, Live.card->GetHandle(), Level, false);
    Live.rig.Rack->MarkRoutingChanged();
}

// The card's design with two Plugin Inputs, each fed in the rack by the other card at a level of
// its own (the master does not hear that card), and the card's output to the master at 0.8.
struct FedDesign {
    explicit FedDesign(int32_t Rate) : live(Rate)
    {
        view.Root = &live.Root();
        view.Out = &OutputModuleOf(live.Root());
        view.Full = view.Out->Input(0).Connections.front().Module;
        live.AddOther();
        TRizudUdivDesignHost& card = *live.card;
        TRizudUdivDesignHost& other = *live.other;
        other.DisconnectAudioOutputs();
        TSPMaster& m = card.Master();
        m.BeginUpdate();
        inputs.push_back(&sct_test::Add(live.Root(), kInputChannelType));
        inputs.push_back(&sct_test::Add(live.Root(), kInputChannelType));
        m.EndUpdate();
        m.RecompileAndNotify();
        const float levels[] = {0.5f, 0.25f};
        for (int16_t p = 0; p < 2; ++p) {
            other.AddOutputConnection(0, p, card.GetHandle(), levels[p], false);
            card.AddInputConnection(p, 0, other.GetHandle(), levels[p], false);
        }
        card.DisconnectAudioOutputs();
        WireToMasterAt(live, 0.8f);
    }
    WireAt ToMaster() const { return {false, 0, live.rig.Rack->Master, 0, 0.8f, 0.8f}; }
    WireAt FromOther(int16_t Port, float Level) const { return {true, Port, live.other, 0, Level, Level}; }

    LiveDesign live;
    DesignerView view;
    std::vector<TSPBAse*> inputs;
};

void DeleteModule(TSPList& Root, TSPBAse& Module)
{
    TProcessorInfo info;
    info.ID = Module.ProcessorID;
    ASSERT_TRUE(Root.DeleteProcessor(info, true));
}

struct PortChange {
    const char* what;
    // Done inside the edit, which also halves the sound; f.view and f.inputs follow it.
    void (*ports)(FedDesign&);
    // The card's wires once the edit has ended.
    std::vector<WireAt> (*wires)(const FedDesign&);
};

std::vector<WireAt> AllWires(const FedDesign& F) { return {F.ToMaster(), F.FromOther(0, 0.5f), F.FromOther(1, 0.25f)}; }

const PortChange kPortChanges[] = {
    {"an input port removed",
     [](FedDesign& f) {
         DeleteModule(*f.view.Root, *f.inputs[0]);
         f.inputs.erase(f.inputs.begin());
     },
     [](const FedDesign& f) {
         return std::vector<WireAt>{f.ToMaster(), f.FromOther(0, 0.25f)};
     }},
    {"an input port added", [](FedDesign& f) { f.inputs.push_back(&sct_test::Add(*f.view.Root, kInputChannelType)); },
     &AllWires},
    // The ports as they were: their wires and levels all stay.
    {"no port changed", [](FedDesign&) {}, &AllWires},
    // The design's one output goes, and the output port a new one makes has no wire yet.
    {"an output port added in place of the old one",
     [](FedDesign& f) {
         DeleteModule(*f.view.Root, *f.view.Out);
         f.view.Out = &sct_test::Add(*f.view.Root, kOutputChannelType);
     },
     [](const FedDesign& f) {
         return std::vector<WireAt>{f.FromOther(0, 0.5f), f.FromOther(1, 0.25f)};
     }},
};

// The channels the card's ports on one side show, in order.
std::vector<TSPBAse*> PortChannels(TRizudUdivDesignHost& Card, bool Input)
{
    std::vector<TSPBAse*> c;
    for (const TInputOutputs& p : Input ? Card.AudioInputs : Card.AudioOutputs)
        c.push_back(Input ? static_cast<TSPBAse*>(p.InputChannel.get()) : static_cast<TSPBAse*>(p.OutputChannel.get()));
    return c;
}

} // namespace

// A designer's edit that adds or removes one of the design's audio ports, while the song plays,
// live MIDI arriving, against a compile far longer than a block: the copy plays through the
// compile on the card's ports and wires as they were, so the card is heard all along, with no
// click and no block that missed, waited or allocated; then the card's ports and wires change at
// once to what the edit made of them, wires' levels kept, and the edited design plays, its next
// edit too.
TEST_P(DesignCardEditLive, AnEditThatChangesTheDesignsPortsPlaysOnThroughItsCompile)
{
    for (const PortChange& c : kPortChanges) {
        SCOPED_TRACE(c.what);
        FedDesign f(GetParam());
        LiveDesign& live = f.live;
        ASSERT_EQ(PortChannels(*live.card, true), f.inputs);
        ASSERT_EQ(WiresOf(*live.card), AllWires(f));
        live.HoldANote(40);
        TSPMaster& m = live.card->Master();
        std::vector<WireAt> left;
        const Heard h = HearThroughASlowCompile(
            live,
            [&] {
                m.BeginEdit();
                c.ports(f);
                FeedOutput(*f.view.Out, AddHalf(*f.view.Root, *f.view.Full));
                m.EndEdit();
                left = WiresOf(*live.card);
                // A new output is wired at once, as the musician wires it, at the old one's level.
                if (live.card->AudioOutputs.at(0).Connections.empty()) WireToMasterAt(live, 0.8f);
            },
            c.what);

        EXPECT_EQ(PortChannels(*live.card, false), std::vector<TSPBAse*>{f.view.Out})
            << "the card's output port is not the design's";
        EXPECT_EQ(PortChannels(*live.card, true), f.inputs) << "the card's input ports are not the design's";
        EXPECT_EQ(left, c.wires(f)) << "the card's wires are not the ones the edit left";
        EXPECT_EQ(live.card->AudioOutputCount, int32_t(live.card->AudioOutputs.size()));
        EXPECT_EQ(live.card->AudioInputCount, int32_t(live.card->AudioInputs.size()));

        const float halved = PeakOfLast(h.Left, 10 * live.block.size() / 2);
        EXPECT_GT(halved, 0.3f * h.Peak) << "the card does not play after the edit";
        EXPECT_LT(halved, 0.7f * h.Peak) << "the edited design does not play";

        EXPECT_EQ(&live.Root(), f.view.Root) << "the card plays another design than the window edits";
        m.BeginEdit();
        FeedOutput(*f.view.Out, *f.view.Full);
        m.EndEdit();
        live.Blocks(4);
        EXPECT_GT(live.Blocks(10), 0.8f * h.Peak) << "the window's next edit does not reach the sound";
    }
}

namespace {

// What the designer's palette and a module box's menu do while the song plays: the same calls
// the canvas and the panel make, each on its own, not inside an edit of the test's.
struct PaletteChange {
    const char* what;
    // Before the blocks run: the module the change needs, if any.
    TSPBAse* (*prepare)(FedDesign&);
    void (*change)(FedDesign&, TSPBAse* Prepared);
    // The card's wires once it has ended.
    std::vector<WireAt> (*wires)(const FedDesign&);
};

TSPBAse& FromThePalette(FedDesign& F, int32_t Type, const char* Caption)
{
    TSPBAse* made = F.view.Root->AddProcessor(Type, 40, 40, Caption);
    EXPECT_NE(made, nullptr) << F.view.Root->LastError;
    return made ? *made : F.view.Root->Processor(0);
}

TSPBAse* NothingPrepared(FedDesign&) { return nullptr; }

const PaletteChange kPaletteChanges[] = {
    {"a module added from the palette", &NothingPrepared,
     [](FedDesign& f, TSPBAse*) { FromThePalette(f, kConstantType, "Constant"); }, &AllWires},
    {"a knob added from the panel's palette", &NothingPrepared,
     [](FedDesign& f, TSPBAse*) { FromThePalette(f, kFaderType, "Knob"); }, &AllWires},
    {"an input port added from the palette", &NothingPrepared,
     [](FedDesign& f, TSPBAse*) { f.inputs.push_back(&FromThePalette(f, kInputChannelType, "Plugin Input")); },
     &AllWires},
    {"a module deleted from its box's menu", [](FedDesign& f) { return &FromThePalette(f, kConstantType, "Constant"); },
     [](FedDesign& f, TSPBAse* spare) { DeleteModule(*f.view.Root, *spare); }, &AllWires},
    {"an input port deleted from its box's menu", &NothingPrepared,
     [](FedDesign& f, TSPBAse*) {
         DeleteModule(*f.view.Root, *f.inputs[0]);
         f.inputs.erase(f.inputs.begin());
     },
     [](const FedDesign& f) {
         return std::vector<WireAt>{f.ToMaster(), f.FromOther(0, 0.25f)};
     }},
};

} // namespace

// A module added from the palette or deleted from its box's menu while the song plays, live MIDI
// arriving, against a compile far longer than a block, a port module among them: a copy of the
// design plays through the compile, so the card is heard all along, the rack's other card plays
// every block, no block misses, waits or allocates, no click; then the card's ports and wires are
// what the change made of them and the changed design plays, the window's next edit too.
TEST_P(DesignCardEditLive, AModuleAddedOrDeletedInTheDesignerPlaysOnThroughItsCompile)
{
    for (const PaletteChange& c : kPaletteChanges) {
        SCOPED_TRACE(c.what);
        FedDesign f(GetParam());
        LiveDesign& live = f.live;
        TSPMaster& m = live.card->Master();
        TSPBAse* prepared = c.prepare(f);
        const int32_t modules = f.view.Root->ProcessorCount();
        live.HoldANote(40);
        std::vector<WireAt> left;
        const Heard h = HearThroughASlowCompile(
            live,
            [&] {
                c.change(f, prepared);
                left = WiresOf(*live.card);
            },
            c.what);
        EXPECT_EQ(h.OtherSilent, 0u) << "the other card missed blocks";
        EXPECT_NE(f.view.Root->ProcessorCount(), modules) << "nothing was added or deleted";
        EXPECT_EQ(PortChannels(*live.card, true), f.inputs) << "the card's input ports are not the design's";
        EXPECT_EQ(left, c.wires(f)) << "the card's wires are not the ones the change left";
        EXPECT_EQ(live.card->AudioInputCount, int32_t(live.card->AudioInputs.size()));
        EXPECT_TRUE(m.Modified);

        const float after = PeakOfLast(h.Left, 10 * live.block.size() / 2);
        EXPECT_GT(after, 0.8f * h.Peak) << "the card does not play as before after the change";

        EXPECT_EQ(&live.Root(), f.view.Root) << "the card plays another design than the window edits";
        m.BeginEdit();
        FeedOutput(*f.view.Out, AddHalf(*f.view.Root, *f.view.Full));
        m.EndEdit();
        live.Blocks(4);
        const float halved = live.Blocks(10);
        EXPECT_GT(halved, 0.3f * h.Peak) << "the card does not play after the window's next edit";
        EXPECT_LT(halved, 0.7f * h.Peak) << "the window's next edit does not reach the sound";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DesignCardEditLive, ::testing::ValuesIn(kRates));

namespace {

// A card playing the halving switch at position 0 and the knob at its top, with a preset
// "Halved" (index 0) that moves the switch to 1 and the knob to 0.8, and "Start" (index 1) as
// it plays now, a note held.
struct SwitchPresets {
    explicit SwitchPresets(int32_t Rate) : live(Rate)
    {
        view.Root = &live.Root();
        view.Out = &OutputModuleOf(live.Root());
        view.Full = view.Out->Input(0).Connections.front().Module;
        AddHalvingSwitch(live, view);
        Switch().SetValue(-1, 1.0f);
        live.fader->SetValueFromPanel(0.8f);
        live.Blocks(2);
        StorePreset(live.Root(), "Halved");
        Switch().SetValue(-1, 0.0f);
        live.fader->SetValueFromPanel(1.0f);
        live.HoldANote(40);
    }
    TSPSwitch& Switch() { return static_cast<TSPSwitch&>(*view.Switch); }

    LiveDesign live;
    DesignerView view;
};

} // namespace

class DesignCardSwitchPresetLive : public ::testing::TestWithParam<int32_t> {};

// A preset that moves a switch, chosen while the song plays and live MIDI arrives, against a
// compile far longer than a block: a copy of the design as it was plays the song's next note
// through the compile, with no click, and no block misses, waits or allocates; after it the
// design plays with the preset's switch and values.
TEST_P(DesignCardSwitchPresetLive, APresetThatMovesASwitchIsHeardThroughItsCompile)
{
    SwitchPresets f(GetParam());
    LiveDesign& live = f.live;
    ASSERT_EQ(f.Switch().Position(), 0);
    // The preset ended the notes; the song plays its next one while the design compiles.
    const Heard h = HearThroughASlowCompile(
        live, [&] { EXPECT_TRUE(live.Root().ApplyPreset(0)); }, "a preset that moves a switch",
        [&] { PlayNote(*live.card); });
    EXPECT_EQ(&live.Root(), f.view.Root) << "the card plays another design than the window shows";
    EXPECT_EQ(f.Switch().Position(), 1) << "the preset did not move the switch";
    EXPECT_FLOAT_EQ(live.fader->GetValue(-1), 0.8f) << "the preset did not set the knob";
    EXPECT_EQ(live.Root().CurrentPreset, 0);
    // Half the level through the switch, at the knob's 0.8 of it.
    const size_t frames = live.block.size() / 2;
    const float after = PeakOfLast(h.Left, 10 * frames);
    EXPECT_GT(after, 0.3f * h.Peak) << "the card does not play after the preset";
    EXPECT_LT(after, 0.5f * h.Peak) << "the preset's switch and values do not play";
    live.Blocks(2);
    EXPECT_FLOAT_EQ(live.fader->OutputValue(), 0.8f) << "the preset's value did not reach the sound";

    // And back: the other preset moves the switch again, and the full sound returns.
    ASSERT_TRUE(live.Root().ApplyPreset(1));
    EXPECT_EQ(f.Switch().Position(), 0);
    sct_test::Note(*live.card, true);
    live.Blocks(10);
    EXPECT_GT(live.Blocks(10), 0.8f * h.Peak) << "the first preset's sound does not return";
}

// Presets that move no switch compile nothing while the card plays: one that sets the switch
// where it already is, and a damaged one, which changes nothing at all and is kept as it was.
TEST_P(DesignCardSwitchPresetLive, APresetThatMovesNoSwitchCompilesNothing)
{
    struct Case {
        const char* what;
        // The preset "Halved" made into the one applied.
        void (*make)(SwitchPresets&);
        int32_t position;
        float knob;
    };
    const Case cases[] = {
        {"the switch kept where it is",
         [](SwitchPresets& f) {
             f.Switch().SetValue(-1, 0.0f);
             f.live.fader->SetValueFromPanel(0.6f);
             TMemoryStream values;
             f.live.Root().WritePreset(values, -1, false);
             sct::TSPXPreset& preset = f.live.Root().Presets().Get(0);
             preset.Clear();
             preset.WriteBuffer(values.Memory(), values.Size());
             preset.Seek(0, soBeginning);
             f.live.fader->SetValueFromPanel(1.0f);
         },
         0, 0.6f},
        // Cut before its end mark: no value of it is read.
        {"a damaged preset",
         [](SwitchPresets& f) {
             sct::TSPXPreset& preset = f.live.Root().Presets().Get(0);
             std::vector<uint8_t> bytes(preset.Memory(), preset.Memory() + preset.Size() - 4);
             preset.Clear();
             preset.WriteBuffer(bytes.data(), int64_t(bytes.size()));
             preset.Seek(0, soBeginning);
         },
         0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwitchPresets f(GetParam());
        LiveDesign& live = f.live;
        TSPMaster& m = live.card->Master();
        c.make(f);
        sct::TSPXPreset& preset = live.Root().Presets().Get(0);
        const std::vector<uint8_t> kept(preset.Memory(), preset.Memory() + preset.Size());
        const int32_t compiles = m.CompileCounter;
        m.OnCompile = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
        live.StartPlaying();
        live.Root().ApplyPreset(0);
        PlayNote(*live.card);
        live.StopPlaying();
        m.OnCompile = nullptr;
        EXPECT_EQ(m.CompileCounter, compiles) << "the preset compiled the design";
        EXPECT_FALSE(m.Rebuilding());
        EXPECT_EQ(f.Switch().Position(), c.position);
        EXPECT_FLOAT_EQ(live.fader->GetValue(-1), c.knob);
        EXPECT_EQ(std::vector<uint8_t>(preset.Memory(), preset.Memory() + preset.Size()), kept)
            << "the preset itself changed";
        EXPECT_EQ(live.Root().Presets().Count(), 2);
        sct_test::Note(*live.card, true);
        live.Blocks(10);
        EXPECT_GT(live.Blocks(10), 0.05f) << "the card does not play after the preset";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DesignCardSwitchPresetLive, ::testing::ValuesIn(kRates));
