/*
 * Builds small sampler banks in memory, or in one test from a file made by a python script, plays
 * notes from them and checks what comes out. Most tests describe their zones as a ZoneSpec, hand
 * them to a Rig, start a note and render it block by block. They then judge the output samples,
 * the read position, the envelope and filter state or the note's phase. The player reads a
 * published copy of the banks, so a test that changes a bank after the Rig is built must publish
 * again before the next note. Tests about real-time behaviour also count heap allocations and
 * locks around the start and the rendering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/global_section.h"
#include "foundation/streams.h"
#include "lock_scope.h"
#include "peak_frequency.h"
#include "render_scope.h"
#include "require_tools.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"
#include "test_files.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int32_t kRate = 48000;
// At 48000 frames a second a block of 48 frames lasts exactly one millisecond, so the block counts
// in these tests can be read as milliseconds and compared directly with envelope times.
constexpr int32_t kBlock = 48;

using Wave = std::function<int16_t(int frame, int channel)>;

// The defaults give one mono zone on keys 0 to 127 that plays once, without a loop. Loop points
// count frames whatever the number of channels. The functions run inside the Rig's constructor, so
// what they capture by reference must live until that returns.
struct ZoneSpec {
    uint8_t keyLow = 0, keyHigh = 127;
    int frames = 4000;
    int channels = 1;
    uint8_t loopMode = 0;
    uint32_t loopStart = 0, loopEnd = 0;
    // A ramp from 1000 to 1999, repeated. It has no zero in it, so a sounding zone differs from
    // silence at every frame once its envelope has opened.
    Wave value = [](int k, int) { return int16_t(1000 + k % 1000); };
    std::function<void(TSBZoneParams&)> edit = [](TSBZoneParams&) {};
};

// Bank 3 with one instrument whose zones are made from the specs, each with its own sample.
struct Rig {
    // The player holds a pointer to the sampler. Members are destroyed in reverse order, so
    // declaring the sampler first keeps it alive until the player is gone.
    TSampler sampler;
    TDSPSamplerInstr player;
    // Both pointers are borrowed: the bank comes from the sampler and the instrument from the
    // bank, and the Rig frees neither.
    TSamplerBank* bank = nullptr;
    TSBInstrument* instrument = nullptr;

    // The order matters: samples and zones are complete before the source is chosen, and
    // publishing comes last. A test that later adds a program, renames the bank or loads it anew
    // has to repeat the publishing, and SetSource where the source itself has changed.
    explicit Rig(const std::vector<ZoneSpec>& zones)
    {
        bank = sampler.Banks.NewBank(3, 0);
        instrument = bank->Instruments.AddInstrument();
        for (const ZoneSpec& z : zones) {
            TSBSample* s = bank->Samples.AddSample();
            // The sample data are interleaved and the length counts values, not frames: 4000
            // stereo frames take 8000 values, with frame k, channel c at index 2k + c.
            const uint32_t values = uint32_t(z.frames * z.channels);
            s->AllocData(values);
            for (int k = 0; k < z.frames; ++k)
                for (int c = 0; c < z.channels; ++c)
                    s->Values()[k * z.channels + c] = z.value(k, c);
            s->Header.Length = values;
            s->Header.Scale = 1.0f;
            // With root key 60 and a sample rate equal to the player's, key 60 reads one sample
            // frame per output frame. Key 72 then reads two, and the expected positions and
            // frequencies follow from that.
            s->Header.RootKey = 60;
            s->Header.LoopMode = z.loopMode;
            s->Header.LoopStart = z.loopStart;
            s->Header.LoopEnd = z.loopEnd;
            s->Wave.Header.Channels = uint16_t(z.channels);
            s->Wave.Header.SampleRate = kRate;
            TSBInstrumentZone* iz = instrument->AddZoneForSample(s);
            // The defaults fill the whole block, so they must come before the key range and the
            // edit, which would otherwise be overwritten.
            FillInstrumentZoneDefaults(iz->Params);
            // Linear envelopes keep the expected levels plain; the decibel curve has its own test.
            iz->Params.Env1dBLog = 0;
            iz->Params.KeyLow = z.keyLow;
            iz->Params.KeyHigh = z.keyHigh;
            // The edit runs last and can therefore replace anything set above, including the key
            // range and the linear envelope scale.
            z.edit(iz->Params);
        }
        player.Sampler = &sampler;
        player.SetSampleRate(kRate, -1);
        // In this mode the second argument of SetSource picks an instrument of the bank by its
        // position: 0 is the one made above, 1 a second one that a test adds.
        player.PresetMode = 0;
        player.SetSource(3, 0, 0, -1);
        // As every edit of the window ends: what the next note plays.
        sampler.PublishBanks();
    }
    // Key, velocity and pitch are set before StartNote, which chooses the zones at once: the count
    // of active zones is valid before anything is rendered. The play state is not reset here, so
    // tests that start again after a release call ResetPlayState themselves.
    void Start(int32_t key, int32_t velocity = 100)
    {
        player.SetKey(key);
        player.SetVelocity(velocity);
        player.SetPitch(float(key));
        player.StartNote();
    }
    // Left and right of blocks rendered one after another.
    void Render(int blocks, std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
    {
        // Output is appended, so several calls with the same vector give one continuous signal. A
        // null vector leaves its channel out while the player still advances.
        for (int b = 0; b < blocks; ++b) {
            {
                // The scope closes before the samples are collected, because growing the vectors
                // allocates and is no part of the rendering.
                tlv_test::RenderScope scope;
                player.RenderBlock();
            }
            for (int32_t n = 0; n < player.WorkFrames(); ++n) {
                if (left) left->push_back(player.WorkBuffer[size_t(2 * n)]);
                if (right) right->push_back(player.WorkBuffer[size_t(2 * n + 1)]);
            }
        }
    }
    // Counts the zones the note started. A zone that has ended can still be looked at through
    // ActiveZone, which the tests use to read its final phase.
    int32_t ActiveCount() const { return int32_t(player.Active.size()); }
};

double PeakFrequency(const std::vector<float>& signal) { return tlv_test::PeakFrequency(signal, kRate); }

TEST(InstrumentPlayer, KeyRangesChooseTheZonesThatSound)
{
    ZoneSpec low, mid, one;
    low.keyLow = 40, low.keyHigh = 59;
    mid.keyLow = 60, mid.keyHigh = 72;
    one.keyLow = 60, one.keyHigh = 60;
    struct Case {
        int32_t key;
        int32_t zones;
    };
    // Both ends of a range belong to it. Key 60 lies in 60..72 and 60..60 and gives two zones, 72
    // is still inside and gives one, 73 and 39 lie just outside and give none.
    for (const Case c : {Case{60, 2}, Case{61, 1}, Case{72, 1}, Case{59, 1}, Case{73, 0}, Case{39, 0}}) {
        SCOPED_TRACE(c.key);
        Rig rig({low, mid, one});
        rig.Start(c.key);
        EXPECT_EQ(rig.ActiveCount(), c.zones);
        std::vector<float> left;
        rig.Render(2, &left);
        // A note that found no zone finishes by itself while rendering; a note with zones must
        // still be running after the same two blocks.
        EXPECT_EQ(rig.player.NotePhase == TNotePhase::Finished, c.zones == 0);
        if (c.zones == 2) {
            // The last of 96 frames holds 1095, so one layer reaches at most about 548 at half
            // pan. The limit of 750 can therefore only be passed when both layers sound.
            EXPECT_GT(left.back(), 1.5f * 1000.0f * 0.5f); // two layers at half pan
        }
    }
}

// The room the cards make when banks arrive: from then on, notes of every program start,
// turn their zones' filters to other types, play, release and end without a heap allocation,
// also when the program changes between notes.
TEST(InstrumentPlayer, NotesOfPreparedBanksStartAndPlayWithoutAllocating)
{
    ZoneSpec looped, stereo, other;
    looped.loopMode = 1, looped.loopStart = 100, looped.loopEnd = 3000;
    looped.edit = [](TSBZoneParams& p) {
        p.Filter1On = 1;
        p.Filter1Cutoff = 2000.0f;
    };
    stereo.channels = 2;
    stereo.edit = [](TSBZoneParams& p) {
        p.Filter1On = p.Filter2On = 1;
        p.Filter2Type = 7;
    };
    other.keyLow = 70;
    other.edit = [](TSBZoneParams& p) {
        p.Filter1On = p.Filter2On = 1;
        p.Filter1Type = 13;
        p.Filter2Type = 20;
    };
    Rig rig({looped, stereo, other});
    // A second program: the filter types of the first's last zone on every key, with two layers.
    TSBInstrument* second = rig.bank->Instruments.AddInstrument();
    // The filter types come out as 13 for k = 0 and 13 + 7 = 20 for k = 1. The first layer uses
    // the looped sample and the second the stereo one.
    for (int32_t k : {0, 1}) {
        TSBInstrumentZone* iz = second->AddZoneForSample(rig.bank->Samples.Get(k));
        FillInstrumentZoneDefaults(iz->Params);
        other.edit(iz->Params);
        iz->Params.Filter1Type = uint8_t(13 + 7 * k);
    }
    // The Rig published before the second program existed, so the banks are published again. The
    // room is then reserved ahead of the measured scope, since reserving may itself allocate.
    rig.sampler.PublishBanks();
    rig.player.Reserve(TDSPSamplerInstr::PrepareBanks(rig.sampler));
    size_t allocations = 0;
    // Notes without a zone are counted inside the scope and judged after it, so the expectations
    // do no work while allocations are being measured.
    int32_t silent = 0;
    {
        tlv_test::RenderScope scope;
        for (const int32_t program : {0, 1, 0, 1}) {
            rig.player.SetSource(3, program, 0, -1);
            rig.player.ResetPlayState();
            // In program 0 key 60 starts two zones and key 72 also the third, which begins at key
            // 70. The number of layers thus changes between notes as well as the program.
            for (const int32_t key : {60, 72}) {
                rig.Start(key);
                silent += rig.ActiveCount() == 0 ? 1 : 0;
                rig.Render(20);
                // The release is begun by hand: the phase changes and ReleaseDone goes back to 0,
                // the value a NoteOff is expected to leave. The 400 blocks after it give the
                // release time to run.
                rig.player.NotePhase = TNotePhase::Released;
                rig.player.ReleaseDone = 0;
                rig.Render(400);
            }
        }
        allocations = scope.Allocations();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(silent, 0);
}

TEST(InstrumentPlayer, APresetZoneWithoutRangeLetsTheInstrumentZoneDecide)
{
    ZoneSpec mid;
    mid.keyLow = 60, mid.keyHigh = 72;
    Rig rig({mid});
    TSBPreset* preset = rig.bank->Presets.AddPreset();
    // The next line reads the preset's first zone, so the test stops here if the instrument could
    // not be added.
    ASSERT_TRUE(preset->AddInstrument(rig.instrument, true));
    FillPresetZoneDefaults(preset->Get(0)->Params);
    rig.player.PresetMode = 1;
    rig.player.PresetByIndex = 1;
    rig.player.SetSource(3, 0, 0, -1);
    rig.sampler.PublishBanks();
    // The preset zone keeps its defaults, so the borders between 59 and 60 and between 72 and 73
    // can only come from the instrument zone's own range of 60 to 72.
    for (const auto& [key, sounds] : {std::pair{59, false}, {60, true}, {72, true}, {73, false}}) {
        SCOPED_TRACE(key);
        rig.Start(key);
        EXPECT_EQ(rig.ActiveCount(), sounds ? 1 : 0);
    }
}

TEST(InstrumentPlayer, AnOctaveAboveTheRootKeyDoublesTheFrequency)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    constexpr double kTone = 480.0; // a whole number of cycles in the loop
    ZoneSpec z;
    // One second of sound holds exactly 480 cycles of the tone, so looping the whole sample joins
    // without a jump that would blur the spectrum.
    z.frames = 48000;
    z.loopMode = 1;
    z.loopEnd = 48000;
    z.value = [](int k, int) { return int16_t(std::lround(16000.0 * std::sin(kTwoPi * kTone * k / kRate))); };
    // Twelve keys up double the tone to 960 Hz. Seven keys down multiply it by 2^(-7/12), which
    // gives about 320.4 Hz.
    for (const auto& [key, expected] : {std::pair{60, kTone}, {72, 2 * kTone}, {53, kTone * std::exp2(-7.0 / 12)}}) {
        SCOPED_TRACE(key);
        Rig rig({z});
        rig.Start(key);
        std::vector<float> left;
        // A thousand blocks are one second of signal. The tolerance of half a percent is 2.4 Hz at
        // 480 Hz, far less than the step of almost six percent to the neighbouring key.
        rig.Render(1000, &left);
        EXPECT_NEAR(PeakFrequency(left), expected, expected * 0.005);
    }
}

TEST(InstrumentPlayer, TheFirstEnvelopesDelayHoldsTheSampleAtItsStart)
{
    ZoneSpec z;
    // The delay is 100 ms and so covers the two rounds of 50 blocks below exactly; the ten blocks
    // rendered afterwards are the first with sound.
    z.edit = [](TSBZoneParams& p) { p.Env1Wait = 100; };
    Rig rig({z});
    rig.Start(60);
    std::vector<float> left;
    // Every delay block reads from the start again, so the position never passes one block.
    for (int blocks : {50, 50}) {
        rig.Render(blocks, &left);
        // A position that ran on during the delay would stand at 2400 after the first 50 blocks.
        // It stands at 48, the end of the single block that was read again.
        EXPECT_EQ(rig.player.ActiveZone(0).Read.Position, float(kBlock));
    }
    for (float v : left)
        ASSERT_EQ(v, 0.0f);
    left.clear();
    rig.Render(10, &left);
    EXPECT_GT(left.back(), 0.0f);
    EXPECT_GT(rig.player.ActiveZone(0).Read.Position, 0.0f);
}

TEST(InstrumentPlayer, AZoneWithoutLoopEndsAtItsLastFrame)
{
    ZoneSpec z;
    z.frames = 100;
    Rig rig({z});
    rig.Start(60);
    std::vector<float> left;
    // Three blocks are 144 frames, so the sample's end at frame 100 falls inside the third. The
    // remaining 44 frames of that block must be filled with silence.
    rig.Render(3, &left);
    EXPECT_GT(left[99], 0.0f);
    for (size_t n = 100; n < left.size(); ++n)
        ASSERT_EQ(left[n], 0.0f) << n;
    // The zone ends within the block, but the note stays Held until the next block is rendered. An
    // owner that waits for Finished therefore sees it one block later.
    EXPECT_EQ(rig.player.ActiveZone(0).ZonePhase, 2);
    EXPECT_EQ(rig.player.NotePhase, TNotePhase::Held);
    rig.Render(1);
    EXPECT_EQ(rig.player.NotePhase, TNotePhase::Finished);
}

TEST(InstrumentPlayer, LoopTypesTraceTheirPositions)
{
    // Step 1, loop 1000..2000 of 3000 frames; positions after whole blocks of 48 frames.
    struct Case {
        const char* what;
        uint8_t loop;
        int blocks;
        float position;
    };
    // Past the end at 2000, 50 blocks (2400 frames) overshoot by 400: forward gives 1000 + 400,
    // backward 2000 - 400. After 70 blocks the overshoot is 1360: backward uses 1000 frames to
    // reach the start and goes on from 2000 to 1640. Ping-pong moves one frame further at every
    // turn: 1599 after the first, and 960 frames later 1362 instead of 1361.
    const Case cases[] = {
        {"forward before the loop end", 1, 41, 1968.0f},     {"forward wraps to the loop start", 1, 50, 1400.0f},
        {"backward turns at the loop end", 2, 50, 1600.0f},  {"backward jumps back to the loop end", 2, 70, 1640.0f},
        {"ping-pong turns at the loop end", 3, 50, 1599.0f}, {"ping-pong turns at the loop start", 3, 70, 1362.0f},
        {"no loop runs to the end", 0, 50, 2400.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoneSpec z;
        z.frames = 3000;
        z.loopMode = c.loop;
        z.loopStart = 1000;
        z.loopEnd = 2000;
        Rig rig({z});
        rig.Start(60);
        rig.Render(c.blocks);
        EXPECT_FLOAT_EQ(rig.player.ActiveZone(0).Read.Position, c.position);
    }
}

TEST(InstrumentPlayer, AStereoZoneEqualsEachChannelPlayedAlone)
{
    // The two channels run in opposite directions and hold different values, so mixing them up or
    // reading the wrong one of an interleaved pair changes the result.
    const Wave stereo = [](int k, int c) { return int16_t(c == 0 ? 3 * k : 5000 - 2 * k); };
    ZoneSpec both;
    both.channels = 2;
    both.loopMode = 1;
    both.loopStart = 100;
    both.loopEnd = 900;
    both.frames = 1000;
    both.value = stereo;
    Rig pair({both});
    // Seven keys above the root the step is about 1.498, so the reads fall between frames. The
    // 1440 output frames cover some 2157 sample frames and pass the loop end at 900 more than
    // once.
    pair.Start(67);
    std::vector<float> l2, r2;
    pair.Render(30, &l2, &r2);
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        ZoneSpec mono = both;
        mono.channels = 1;
        mono.value = [&](int k, int) { return stereo(k, channel); };
        Rig rig({mono});
        rig.Start(67);
        std::vector<float> l1, r1;
        rig.Render(30, &l1, &r1);
        // The mono zone holding channel 0 is compared on the left output and the one holding
        // channel 1 on the right, the sides on which the stereo zone plays them.
        const std::vector<float>& want = channel == 0 ? l1 : r1;
        const std::vector<float>& got = channel == 0 ? l2 : r2;
        ASSERT_EQ(want.size(), got.size());
        for (size_t n = 0; n < want.size(); ++n)
            ASSERT_FLOAT_EQ(got[n], want[n]) << n;
    }
}

// An owner that has the zones mixed straight into its channels, with or without its shared
// scratch blocks, gets the WorkBuffer's block at its gain added to what they held.
TEST(InstrumentPlayer, RenderingIntoAnOwnersChannelsAddsTheBlockAtItsGain)
{
    ZoneSpec looped, stereo;
    looped.loopMode = 1, looped.loopStart = 100, looped.loopEnd = 3000;
    looped.edit = [](TSBZoneParams& p) {
        p.Filter1On = 1;
        p.Filter1Cutoff = 2000.0f;
        p.Pan = 0.3f;
    };
    stereo.channels = 2;
    stereo.value = [](int k, int c) { return int16_t(c == 0 ? 3 * (k % 900) : 4000 - 2 * (k % 1500)); };
    constexpr float kGain = 0.7f;
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared scratch" : "own scratch");
        // Two players with the same zones and key run in step. One renders into its own WorkBuffer
        // and supplies the expected values, the other mixes into the owner's channels.
        Rig byBuffer({looped, stereo}), into({looped, stereo});
        byBuffer.Start(64);
        into.Start(64);
        // One vector serves both sides: the first half is the left scratch block and the second
        // half the right. Each half is a block plus the spare frames the control asks for.
        std::vector<float> scratch(2 * (kBlock + TDSPSamplerControl::kWorkSpare), 0.0f);
        std::vector<float> left(kBlock), right(kBlock);
        TSamplerMixTarget target{left.data(), right.data(), kGain, kBlock};
        // Without this branch the scratch fields keep their initial values and the player has to
        // use its own memory; the result must be the same either way.
        if (shared) {
            target.ScratchLeft = scratch.data();
            target.ScratchRight = scratch.data() + scratch.size() / 2;
            target.ScratchFrames = kBlock;
        }
        size_t allocations = 0;
        bool sounded = false;
        for (int b = 0; b < 60; ++b) {
            // Both players are released before the same block, so the last 20 of the 60 blocks
            // compare the release as well.
            if (b == 40) into.player.NotePhase = byBuffer.player.NotePhase = TNotePhase::Released;
            // The channels are refilled before every block with values that are not zero and
            // differ between the sides. Overwriting instead of adding, or swapping the sides,
            // would then show.
            std::fill(left.begin(), left.end(), 0.25f);
            std::fill(right.begin(), right.end(), -0.5f);
            byBuffer.player.RenderBlock();
            {
                tlv_test::RenderScope scope;
                into.player.RenderInto(target);
                // The count is taken around RenderInto alone; the other player's block lies
                // outside the scope.
                allocations += scope.Allocations();
            }
            for (int32_t n = 0; n < kBlock; ++n) {
                const float wantL = 0.25f + kGain * byBuffer.player.WorkBuffer[size_t(2 * n)];
                const float wantR = -0.5f + kGain * byBuffer.player.WorkBuffer[size_t(2 * n + 1)];
                // Adding zone by zone rounds differently from adding a finished block, so the
                // comparison allows a small error that grows with the level: about 0.011 at a
                // level of 1000.
                ASSERT_NEAR(left[size_t(n)], wantL, 1e-3f + 1e-5f * std::fabs(wantL)) << b << " " << n;
                ASSERT_NEAR(right[size_t(n)], wantR, 1e-3f + 1e-5f * std::fabs(wantR)) << b << " " << n;
                // Two silent players would agree as well, so at least one sample has to move
                // clearly away from the fill value.
                sounded = sounded || std::fabs(left[size_t(n)] - 0.25f) > 1.0f;
            }
        }
        EXPECT_EQ(allocations, 0u);
        EXPECT_TRUE(sounded);
    }
}

TEST(InstrumentPlayer, GlideRisesFromHalfTheNoteNumber)
{
    ZoneSpec z;
    z.loopMode = 1;
    z.loopEnd = 4000;
    z.edit = [](TSBZoneParams& p) {
        p.PitchGlideOn = 1;
        p.PitchGlideLength = 100.0f;
    };
    Rig rig({z});
    rig.Start(60);
    // The block counts add up. The first block plays at the start, 60 / 2 = 30. After 51 blocks 50
    // ms have passed and the note is 30 + 30 * 50 / 100 = 45. After 101 it has arrived at 60, and
    // there it stays.
    for (const auto& [blocks, note] : {std::pair{1, 30.0f}, {50, 45.0f}, {50, 60.0f}, {20, 60.0f}}) {
        rig.Render(blocks);
        EXPECT_FLOAT_EQ(rig.player.ActiveZone(0).Note, note) << rig.player.TickCount;
    }
}

TEST(InstrumentPlayer, HoldTwoStretchesTheRelease)
{
    struct Case {
        float hold2;
        int32_t release;
        float scale;
        uint8_t phase; // a release of no length ends the zone at once
    };
    // The expected factors fit 1 + 1000 * hold / release, with a release of 0 counted as 1. Full
    // hold on 100 ms gives 11, on 500 ms it gives 3, and half hold on 0 gives 501. In other words
    // the controller adds up to a second whatever the zone's own time.
    for (const Case c :
         {Case{0.0f, 100, 1.0f, 1}, Case{1.0f, 100, 11.0f, 1}, Case{0.5f, 0, 501.0f, 2}, Case{1.0f, 500, 3.0f, 1}}) {
        SCOPED_TRACE(c.scale);
        ZoneSpec z;
        z.loopMode = 1;
        z.loopEnd = 4000;
        z.edit = [&](TSBZoneParams& p) { p.Env1Release = c.release; };
        Rig rig({z});
        PluginStateRecord state;
        // Index 69 is the MIDI controller number of Hold 2, here as a value from 0 to 1. The state
        // is handed over before the note starts.
        state.Raw[69] = c.hold2;
        rig.player.SetControllerState(state);
        rig.Start(60);
        rig.Render(5);
        rig.player.NotePhase = TNotePhase::Released;
        // The stretch is read after one released block, because it is taken up when the release
        // begins.
        rig.Render(1);
        EXPECT_FLOAT_EQ(rig.player.ActiveZone(0).Parts->Env1.Stage(9).TimeScale, c.scale);
        EXPECT_EQ(rig.player.ActiveZone(0).ZonePhase, c.phase);
    }
}

TEST(InstrumentPlayer, VelocityMovesTheFilterCutoff)
{
    // Velocity 64 is neutral. Below it the cutoff falls by 2000 cents times (64 - velocity) / 64,
    // so velocity 1 gives -1968.75 cents. Above it the same slope is divided by eight, so 127
    // gives only about 246 cents.
    for (const auto& [velocity, cents] : {std::pair{64, 0.0}, {127, 2000.0 * 63 / 64 / 8}, {1, -1968.75}}) {
        SCOPED_TRACE(velocity);
        EXPECT_NEAR(TDSPSamplerInstr::VelocityCutoffFactor(velocity), std::exp2(cents / 1200.0), 1e-5);
    }
    EXPECT_NEAR(1200.0 * std::log2(TDSPSamplerInstr::VelocityCutoffFactor(127)), 246.0, 0.5);
}

TEST(InstrumentPlayer, NoSourceRendersSilenceAndFinishes)
{
    ZoneSpec z;
    Rig rig({z});
    // The Rig makes bank 3 and no other, so nothing can be found under 9. The player must notice
    // this, render zeros and finish instead of waiting for a note off.
    rig.player.SetSource(9, 0, 0, -1);
    rig.Start(60);
    std::vector<float> left;
    rig.Render(2, &left);
    EXPECT_EQ(rig.player.HasSource, 0);
    EXPECT_EQ(rig.player.NotePhase, TNotePhase::Finished);
    for (float v : left)
        ASSERT_EQ(v, 0.0f);
}

} // namespace

namespace {

TEST(InstrumentPlayer, FilterCutoffsFollowVelocityAndTheFirstLfo)
{
    ZoneSpec z;
    z.loopMode = 1;
    z.loopEnd = 4000;
    z.edit = [](TSBZoneParams& p) {
        // The second filter gets the LFO and the first does not. The first then shows the effect
        // of velocity alone, and the second the swing of the LFO alone.
        p.Filter1On = p.Filter2On = 1;
        p.Flt1ModMode = p.Flt2ModMode = 0;
        p.Filter1Cutoff = 1000.0f;
        p.Filter2Cutoff = 1000.0f;
        p.Filter1CToEnv1 = p.Filter1CToEnv2 = p.Filter2CToEnv1 = p.Filter2CToEnv2 = 0.0f;
        p.LFO1On = 1;
        p.LFO1Wave = 5; // square: the cutoff sits at both extremes
        p.LFO1Amp = 1.0f;
        p.LFO1Hold = 0.0f;
        // The LFO's rate is stored as a note number, with 69 standing for 440 Hz. Five hertz comes
        // out near -8.5, so the value may well be negative.
        p.LFO1Freq = 69.0f + 12.0f * std::log2(5.0f / 440.0f);
        p.Env1LFO1 = p.Env2LFO1 = 0.0f;
        // Twelve semitones each way take 1000 Hz to 2000 and 500 Hz, the two extremes checked
        // below for every velocity.
        p.Filter2CToLFO1 = 12.0f;
    };
    struct Case {
        int32_t velocity;
        double cents;
    };
    for (const Case c : {Case{64, 0.0}, Case{127, 246.09375}, Case{1, -1968.75}}) {
        SCOPED_TRACE(c.velocity);
        Rig rig({z});
        // The card's channel record with an inert cutoff envelope amount.
        TChannelParamsRecord channel{};
        InitChannelParamsRecord(channel);
        channel[smp::cp::kCutoffEnvMod] = 0.0f;
        // The player keeps this pointer and reads the record while it renders, so the record has
        // to stay alive as long as blocks are rendered. Later tests write to it in the middle of a
        // note and expect the sound to follow.
        rig.player.ChannelParams = &channel;
        rig.Start(60, c.velocity);
        float low = 1e9f, high = 0.0f;
        std::vector<float> left;
        // The 400 blocks cover two cycles of the 5 Hz square wave, so both extremes are met.
        // Filter 1 must hold still meanwhile: about 1152.7 Hz at velocity 127 and 320.7 Hz at
        // velocity 1.
        for (int b = 0; b < 400; ++b) {
            rig.Render(1, &left);
            const float f2 = rig.player.ActiveZone(0).Parts->Filter2L->Filter().Cutoff();
            low = std::min(low, f2), high = std::max(high, f2);
            EXPECT_NEAR(rig.player.ActiveZone(0).Parts->Filter1L->Filter().Cutoff(), 1000.0 * std::exp2(c.cents / 1200),
                        0.5);
        }
        EXPECT_NEAR(high, 2000.0f, 2.0f);
        EXPECT_NEAR(low, 500.0f, 0.5f);
        for (float v : left)
            ASSERT_TRUE(std::isfinite(v));
    }
}

} // namespace

namespace {

TEST(InstrumentPlayer, QualityAndConfigurationChooseTheReadKernel)
{
    // Sets every condition under which a live mono zone gets the better kernels, leaving nothing
    // to the defaults. Cases below break one of them at a time and must fall back to linear
    // reading.
    const auto simple = [](TSBZoneParams& p) {
        FillInstrumentZoneDefaults(p);
        p.Env2On = 1;
        p.Filter1On = 1;
        p.Filter2On = p.Shape1On = p.Shape2On = p.DistOn = 0;
        p.PitchAttackOn = p.PitchReleaseOn = p.PitchGlideOn = 0;
        p.LFO1On = p.LFO2On = 1;
        p.LFO3On = 0;
        p.LFO1PitchMode = p.LFO2PitchMode = p.Flt1ModMode = p.Flt2ModMode = 0;
        p.VolEnv2 = p.Filter1CToEnv1 = p.KeyToFlt1Cutoff = p.Filter1CToLFO2 = p.Env1ToPitch = p.KeyToVol = 0.0f;
    };
    // The other kind of zone that may read better than linear: no second envelope and no shaping,
    // with the defaults left for the rest.
    const auto plain = [](TSBZoneParams& p) {
        FillInstrumentZoneDefaults(p);
        p.Env2On = 0;
        p.Filter1On = 1;
        p.Filter2On = p.Shape1On = p.Shape2On = p.DistOn = 0;
    };
    struct Case {
        const char* what;
        std::function<void(TSBZoneParams&)> make;
        bool stereo;
        int32_t loop, quality;
        SampleReadRoutine kernel;
        bool exporting = false;
    };
    // Live, a simple zone in a forward loop gets the osculating kernel of its quality; as a
    // one-shot at quality 5 it gets the cubic one. Without the second envelope the best quality
    // gives cubic reading for a loop and linear for a one-shot. An export lifts these limits at
    // quality 6, but not at 5.
    const Case cases[] = {
        {"simple looped, quality 5", simple, false, 1, 5, &ReadMonoOsculating4},
        {"simple looped, quality 6", simple, false, 1, 6, &ReadMonoOsculating6},
        {"simple one-shot, quality 5", simple, false, 0, 5, &ReadMonoCubic},
        {"simple one-shot, quality 6", simple, false, 0, 6, &ReadMonoOsculating6},
        {"simple looped, quality 2", simple, false, 1, 2, &ReadMonoLinear},
        {"simple with filter 2", [&](TSBZoneParams& p) { simple(p), p.Filter2On = 1; }, false, 1, 5, &ReadMonoLinear},
        {"simple with a key to volume", [&](TSBZoneParams& p) { simple(p), p.KeyToVol = 0.01f; }, false, 1, 5,
         &ReadMonoLinear},
        {"simple, stereo", simple, true, 1, 5, &ReadMonoLinear},
        {"simple, ping-pong", simple, false, 3, 6, &ReadMonoLinear},
        {"no second envelope, looped", plain, false, 1, 6, &ReadMonoCubic},
        {"no second envelope, one-shot", plain, false, 0, 6, &ReadMonoLinear},
        {"no second envelope with a shaper", [&](TSBZoneParams& p) { plain(p), p.Shape1On = 1; }, false, 1, 6,
         &ReadMonoLinear},
        // An export's best quality reaches every zone kind.
        {"export: stereo", simple, true, 1, 6, &ReadStereoOsculating6, true},
        {"export: ping-pong", simple, false, 3, 6, &ReadMonoOsculating6, true},
        {"export: backward stereo", plain, true, 2, 6, &ReadStereoOsculating6, true},
        {"export: one-shot with a shaper", [&](TSBZoneParams& p) { plain(p), p.Shape1On = 1; }, false, 0, 6,
         &ReadMonoOsculating6, true},
        {"export at a lower quality keeps its rules", simple, true, 1, 5, &ReadMonoLinear, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSBZoneParams p{};
        c.make(p);
        // The choice depends on the arguments alone, so the kernels are compared as function
        // pointers without building a player or a sample.
        EXPECT_EQ(TDSPSamplerInstr::ZoneKernel(p, c.stereo, c.loop, c.quality, c.exporting), c.kernel);
    }
}

// While an export runs, stereo zones and the loop types other than forward read a fast sine
// at the best quality far closer than they play live. At pan 0 the left output is the first
// channel at full level; the frames compared come before the loop's end.
TEST(InstrumentPlayer, AnExportReadsEveryZoneKindAtTheBestQuality)
{
    struct Case {
        const char* what;
        int channels;
        uint8_t loopMode;
    };
    const Case cases[] = {{"stereo forward", 2, 1},
                          {"mono ping-pong", 1, 3},
                          {"stereo ping-pong", 2, 3},
                          {"mono backward", 1, 2},
                          {"stereo one-shot", 2, 0}};
    // One cycle takes 16 frames, and the channel number shifts the phase by one radian. Reading
    // the second channel in place of the first would show as a large error.
    const auto sine = [](double pos, int channel) { return 16000.0 * std::sin(kTwoPi * pos / 16.0 + channel); };
    const float step = std::exp2(1.0f / 12.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoneSpec z;
        z.frames = 4000, z.channels = c.channels, z.loopMode = c.loopMode, z.loopEnd = 3200;
        z.value = [&](int k, int ch) { return int16_t(std::lround(sine(k, ch))); };
        z.edit = [](TSBZoneParams& p) { p.Env2On = 0, p.Pan = 0.0f; };
        double error[2] = {};
        for (const bool exporting : {false, true}) {
            Rig rig({z});
            rig.player.SetInterpolation(6);
            // The export flag is global and is set just around the note start, where the kernel is
            // chosen. The blocks are rendered after it is cleared, so the choice must last for the
            // whole note, and the flag does not leak into other tests.
            smp::SetExportRunning(exporting);
            rig.Start(61);
            smp::SetExportRunning(false);
            std::vector<float> left;
            // 40 blocks advance about 1920 * 1.0595 = 2034 sample frames, well short of the loop
            // end at 3200. The ideal sine therefore needs no loop handling, whatever the loop
            // type.
            rig.Render(40, &left);
            float pos = 0.0f;
            // The first 20 blocks are left out because the volume envelope is still opening there
            // and the level would count as a reading error.
            for (size_t n = 0; n < left.size(); ++n, pos += step)
                if (n >= 20 * kBlock) error[exporting] += std::pow(left[n] - sine(pos, 0), 2);
        }
        EXPECT_GT(error[0], 0.0);
        // The errors are sums of squares, so one hundredth of the sum means a tenth of the
        // amplitude, or 20 dB less error.
        EXPECT_LT(error[1], 0.01 * error[0]);
    }
}

TEST(InstrumentPlayer, TheBestQualityReadsASineCloserThanLinear)
{
    // Sixteen frames a cycle: linear reading errs by hundreds, a fifth-order kernel by little.
    ZoneSpec z;
    z.frames = 4000;
    z.loopMode = 1;
    // 3200 frames are exactly 200 cycles of 16 frames, so the loop joins on the same phase.
    z.loopEnd = 3200;
    z.value = [](int k, int) { return int16_t(std::lround(16000.0 * std::sin(kTwoPi * k / 16.0))); };
    z.edit = [](TSBZoneParams& p) { p.Env2On = 0; };
    const float step = std::exp2(1.0f / 12.0f);
    double error[2] = {};
    for (uint8_t quality : {2, 6}) {
        Rig rig({z});
        rig.player.SetInterpolation(quality);
        rig.Start(61);
        std::vector<float> left;
        rig.Render(60, &left);
        float pos = 0.0f;
        // The expected position is advanced by the same step as the player's, and the error is
        // measured against the exact sine at that point instead of against another render.
        for (size_t n = 0; n < left.size(); ++n, pos += step) {
            if (pos >= 3200.0f) pos -= 3200.0f;
            // Half of the level at the middle pan; the attack is over after 20 blocks.
            if (n >= 20 * kBlock)
                error[quality == 6] += std::pow(left[n] / 0.5 - 16000.0 * std::sin(kTwoPi * pos / 16.0), 2);
        }
    }
    EXPECT_GT(error[0], 0.0);
    EXPECT_LT(error[1], 0.01 * error[0]);
}

} // namespace

namespace {

// A bank file written by python: sines made with numpy as the sample data (480 Hz with root
// 60 and 600 Hz with root 84, both looped whole), zones 0..72 and 73..127 and a second zone on
// key 60. The zone block is the instrument default with its key range set.
TEST(InstrumentPlayer, PlaysABankFileOfKnownSines)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    tlv_test::TempDir dir;
    const std::string path = dir.File("sines.lb2");
    // The zone block in the file is taken from this program's own defaults, so the python script
    // needs to know the place of the two key bytes and nothing else of its layout.
    TSBZoneParams block;
    FillInstrumentZoneDefaults(block);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
    std::string hex;
    // The block travels as a command argument, which cannot hold zero bytes, so it is written as
    // hex. The high half of a byte comes first, as bytes.fromhex reads it: 0x4b becomes 4b.
    for (int32_t k = 0; k < kZoneParamsSize; ++k) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[bytes[k] >> 4];
        hex += digits[bytes[k] & 15];
    }
    // The arguments are the output path and the hex block. Numbers are packed little-endian
    // without padding, texts carry their length in front, and a zone's link is the index of its
    // sample: 0 for the low tone, 1 for the high one.
    const std::string script = R"(
import struct, sys
import numpy as np
def text(s): return struct.pack('<i', len(s)) + s.encode()
base = bytes.fromhex(sys.argv[2])
def zone(name, link, low, high):
    blk = bytearray(base); blk[392] = low; blk[393] = high
    return bytes([0]) + text(name) + struct.pack('<ii', link, len(blk)) + bytes(blk)
def sample(name, hz, root):
    rate, n = 48000, 48000
    data = np.round(16000 * np.sin(2 * np.pi * hz * np.arange(n) / rate)).astype('<i2').tobytes()
    hdr = struct.pack('<IIIifBBbHH', 0, n, n, 0, 1.0, root, 1, 0, 0, 0) + bytes([len(name)]) + name.encode().ljust(32, b'\0')
    wav = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 1, rate, 2 * rate, 2, 16) + b'data' + struct.pack('<I', len(data))
    return b'smPl' + struct.pack('<H', 1) + hdr + wav + data
out = b'LB2X' + struct.pack('<HHHHHB', 1, 1, 0, 0, 0, 0)
for t in ['Sines', '', '', '', '', '', '', '']: out += text(t)
out += b'SmpS' + struct.pack('<Hi', 1, 2) + sample('low', 480, 60) + sample('high', 600, 84)
out += b'IntS' + struct.pack('<Hi', 1, 1) + b'BiNS' + struct.pack('<H', 1) + text('sines') + struct.pack('<i', 3)
out += zone('a', 0, 0, 72) + zone('b', 1, 73, 127) + zone('c', 1, 60, 60)
out += b'PstS' + struct.pack('<Hi', 1, 0)
open(sys.argv[1], 'wb').write(out)
)";
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, path, hex}), 0);
    struct Case {
        int32_t key, zones;
        double hz; // 0: two zones, no single peak
    };
    // Key 72 is an octave above root 60 and gives 960 Hz. Key 73 falls in the second zone, eleven
    // keys below root 84, and gives about 317.8 Hz. Key 60 has 480 Hz from one zone and 150 Hz
    // from the other, so just the number of zones is checked.
    const Case cases[] = {
        {60, 2, 0.0}, {72, 1, 960.0}, {48, 1, 240.0}, {84, 1, 600.0}, {73, 1, 600.0 * std::exp2(-11.0 / 12)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TSampler sampler;
        SamplerHistoryFile = dir.File("history.txt"); // not the working folder
        // Opening the file into bank 3 has to be enough to play it: unlike the tests on a Rig,
        // this one does not publish the banks itself.
        ASSERT_NE(sampler.Banks.OpenBank(path, 3), nullptr);
        TDSPSamplerInstr player;
        player.Sampler = &sampler;
        player.SetSampleRate(kRate, -1);
        player.PresetMode = 0;
        player.SetSource(3, 0, 0, -1);
        player.SetKey(c.key);
        player.SetVelocity(100);
        player.SetPitch(float(c.key));
        player.StartNote();
        EXPECT_EQ(int32_t(player.Active.size()), c.zones);
        std::vector<float> left;
        for (int b = 0; b < 1000; ++b) {
            player.RenderBlock();
            for (int32_t n = 0; n < player.WorkFrames(); ++n)
                left.push_back(player.WorkBuffer[size_t(2 * n)]);
        }
        if (c.hz > 0.0) {
            EXPECT_NEAR(PeakFrequency(left), c.hz, c.hz * 0.005);
        }
    }
}

} // namespace

namespace {

TEST(InstrumentPlayer, DistortionClipsMonoAndStereoZones)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        ZoneSpec z;
        z.channels = channels;
        z.loopMode = 1;
        z.loopEnd = 3200;
        // The peak of 16000 is four times the clip level set below, so most of each cycle is cut.
        // The loop of 3200 frames holds exactly 50 cycles of 64.
        z.value = [](int k, int) { return int16_t(std::lround(16000.0 * std::sin(kTwoPi * k / 64.0))); };
        z.edit = [](TSBZoneParams& p) {
            p.DistOn = 1;
            p.DistAmount = 1.0f;
            // Threshold and clamp are the same value on each side, so whatever passes 4000 is held
            // at 4000, and likewise at -4000.
            p.DistPosThresh = p.DistPosClamp = 4000.0f;
            p.DistNegThresh = p.DistNegClamp = -4000.0f;
        };
        Rig rig({z});
        rig.Start(60);
        std::vector<float> left, right;
        rig.Render(40, &left, &right);
        float high = 0.0f;
        for (size_t n = 20 * kBlock; n < left.size(); ++n)
            high = std::max({high, std::fabs(left[n]), std::fabs(right[n])});
        // Half of the clip level at the middle pan.
        EXPECT_NEAR(high, 2000.0f, 1.0f);
    }
}

TEST(InstrumentPlayer, IgnoringTheInstrumentEnvelopePlaysAtFullLevelAtOnce)
{
    ZoneSpec z;
    z.value = [](int, int) { return int16_t(1000); };
    // Any of these settings would show if it were applied: the delay alone outlasts the three
    // rendered blocks, and the sustain would lower the level to 100.
    z.edit = [](TSBZoneParams& p) {
        p.Env1Wait = 100;
        p.Env1Attack = 50;
        p.Env1Sustain = 0.2f;
    };
    for (uint8_t ignore : {0, 1}) {
        SCOPED_TRACE(int(ignore));
        Rig rig({z});
        rig.player.SetIgnoreInstrEnv(ignore);
        rig.Start(60);
        std::vector<float> left;
        rig.Render(3, &left);
        // The constant 1000 at the middle pan gives 500, and it must be there in the very first
        // frame, without an attack. With the envelope in use the output is still zero.
        EXPECT_EQ(left[0], ignore ? 500.0f : 0.0f);
        EXPECT_EQ(left.back(), ignore ? 500.0f : 0.0f);
    }
}

} // namespace

namespace {

TEST(InstrumentPlayer, StartPositionsStayWithinTheLoop)
{
    struct Case {
        float fraction, position;
    };
    // The fraction is taken of the loop end, not of all 3000 frames: 0.5 gives 1000, where half of
    // the sample would be 1500. A fraction of 2.0 would give 4000 and is held at the loop end,
    // 2000.
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, 1000.0f}, Case{2.0f, 2000.0f}}) {
        SCOPED_TRACE(c.fraction);
        ZoneSpec z;
        z.frames = 3000;
        z.loopMode = 1;
        z.loopStart = 1000;
        z.loopEnd = 2000;
        Rig rig({z});
        rig.Start(60);
        // The position is set after the note start because it acts on the zones that are already
        // active.
        rig.player.SetStartPosition(c.fraction);
        EXPECT_EQ(rig.player.ActiveZone(0).Read.Position, c.position);
    }
}

TEST(InstrumentPlayer, AFastReleaseEndsAHeldNote)
{
    ZoneSpec z;
    z.loopMode = 1;
    z.loopEnd = 4000;
    Rig rig({z});
    rig.Start(60);
    rig.Render(20);
    // No note off is sent and the looped zone would sound forever, so what ends the note within
    // the 60 blocks is the fast release.
    rig.player.FastRelease();
    rig.Render(60);
    EXPECT_EQ(rig.player.ActiveZone(0).ZonePhase, 2);
    EXPECT_EQ(rig.player.NotePhase, TNotePhase::Finished);
}

} // namespace

namespace {

// A pending source is read at the note start from the sampler's play copy, without a lock and,
// in the room the banks reserved, without an allocation.
TEST(InstrumentPlayer, APendingSourceLoadsAtTheNoteStartWithNoLockAndNoAllocation)
{
    ZoneSpec z;
    z.loopMode = 1;
    z.loopEnd = 4000;
    Rig rig({z});
    rig.player.Reserve(TDSPSamplerInstr::PrepareBanks(rig.sampler));
    rig.Start(60); // the first note builds its parts
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        // This only notes the new source. The loading itself is left to the next note start, which
        // lies inside the measured scopes; the second round plays the same player with nothing
        // pending.
        if (pending) rig.player.UpdateSource(3, 0, true, 0, -1);
        const tlv_test::LockScope locks;
        const tlv_test::RenderScope render;
        // Start and rendering are both covered by the scopes. No output vectors are passed, so the
        // test adds no allocations of its own.
        rig.Start(60);
        rig.Render(3);
        EXPECT_EQ(locks.Others(), 0u);
        EXPECT_EQ(render.Allocations(), 0u);
        EXPECT_EQ(rig.player.HasSource, 1);
        // The start must clear the flag, or each later note would load the source again.
        EXPECT_EQ(rig.player.SourcePending, 0);
    }
}

} // namespace

namespace {

TEST(InstrumentPlayer, AZoneWithoutSustainDoesNotInheritAStretchedRelease)
{
    ZoneSpec held, plain;
    // The two zones split the keyboard at 60, so keys 50 and 70 use different zones while the
    // player and its envelope objects are the same.
    held.keyHigh = 59;
    plain.keyLow = 60;
    for (ZoneSpec* z : {&held, &plain}) {
        z->loopMode = 1;
        z->loopEnd = 4000;
    }
    plain.edit = [](TSBZoneParams& p) { p.SustainOn = 0; };
    held.edit = [](TSBZoneParams& p) { p.Env1Release = 100; };
    Rig rig({held, plain});
    PluginStateRecord state;
    state.Raw[69] = 1.0f;
    rig.player.SetControllerState(state);
    rig.Start(50);
    rig.Render(2);
    rig.player.NoteOff();
    rig.Render(1);
    // This is the premise: the first note really has stretched its release, 1 + 1000 / 100 = 11.
    // Otherwise the check at the end would prove nothing.
    ASSERT_FLOAT_EQ(rig.player.ActiveZone(0).Parts->Env1.Stage(9).TimeScale, 11.0f);
    rig.player.ResetPlayState();
    rig.Start(70);
    // Hold 2 is still fully on here. The factor of 11 left in the reused envelope must be gone at
    // the start of a note whose zone has no sustain.
    EXPECT_FLOAT_EQ(rig.player.ActiveZone(0).Parts->Env1.Stage(9).TimeScale, 1.0f);
}

} // namespace

namespace {

// The level of a held, looped zone of constant value through its release, one value a block.
std::vector<float> ReleaseLevels(uint8_t dbLog, uint8_t logAmount, int32_t release)
{
    ZoneSpec z;
    z.loopMode = 1;
    z.loopEnd = 4000;
    z.value = [](int, int) { return int16_t(16000); };
    z.edit = [&](TSBZoneParams& p) {
        // With the second envelope off, no attack or decay and full sustain, the level stays at 1
        // until the note off. What is measured afterwards is the release curve alone.
        p.Env2On = 0;
        p.Env1Attack = 0;
        p.Env1Decay = 0;
        p.Env1Sustain = 1.0f;
        p.Env1Release = release;
        p.Env1dBLog = dbLog;
        p.Env1Log = logAmount;
    };
    Rig rig({z});
    rig.Start(60);
    rig.Render(20);
    rig.player.NoteOff();
    std::vector<float> left, levels;
    // Two blocks more than the release takes, so the last value returned lies after its end.
    rig.Render(release + 2, &left);
    // The last frame of each block is read, so entry k is the level after k + 1 milliseconds of
    // release.
    for (size_t b = 0; b < left.size(); b += kBlock)
        levels.push_back(std::fabs(left[b + kBlock - 1]) / 8000.0f); // half of it at the middle pan
    return levels;
}

TEST(InstrumentPlayer, EnvelopesFollowTheirDecibelScaleAndCurveAmount)
{
    struct Case {
        const char* what;
        uint8_t dbLog, logAmount;
        float half; // the level halfway through the release from full level
    };
    const float db30 = std::pow(10.0f, -30.0f / 20.0f);
    // The curve amount squares the level that many times: 0.5 becomes 0.25, then 0.0625. The
    // decibel scale falls 60 dB over the release, so halfway it is at -30 dB, about 0.032, and
    // squared about 0.001. Eight squarings of 0.5 are already far below the tolerance.
    for (const Case& c : {Case{"linear", 0, 0, 0.5f}, Case{"one squaring", 0, 1, 0.25f},
                          Case{"two squarings", 0, 2, 0.0625f}, Case{"decibels", 1, 0, db30},
                          Case{"decibels squared", 1, 1, db30 * db30}, Case{"amount past eight", 0, 20, 0.0f}}) {
        SCOPED_TRACE(c.what);
        const std::vector<float> levels = ReleaseLevels(c.dbLog, c.logAmount, 400);
        EXPECT_NEAR(levels[199], c.half, 0.02f * c.half + 1e-4f);
        // The end must be exactly zero on every curve, also on the decibel scale, which by itself
        // would stop at -60 dB.
        EXPECT_EQ(levels.back(), 0.0f);
    }
}

// A 100 ms attack of the second envelope bends the pitch an octave down and springs back;
// the read position then lags a plain note by the integral of 1 - 2^-value over the attack.
// A SoundFont zone's attack follows the format's convex curve, 1 + 5/12 log10 t (clamped at
// 0), the card's own bank its eased curve, 1 - (1 - t)^2.
TEST(InstrumentPlayer, TheSecondEnvelopesAttackBendsThePitchOnTheBanksCurve)
{
    struct Case {
        const char* file;
        std::function<double(double)> curve;
    };
    // The clamp holds the first 0.4 percent of the attack at zero, up to t = 10^-2.4. After that
    // this curve is much steeper than the eased one: at t = 0.1 it has reached 0.58, the other
    // 0.19.
    const auto convex = [](double t) { return std::max(0.0, 1.0 + 5.0 / 12.0 * std::log10(t)); };
    const auto eased = [](double t) { return 1.0 - (1.0 - t) * (1.0 - t); };
    for (const Case& c : {Case{"gm.sf2", convex}, Case{"own.bnk", eased}}) {
        SCOPED_TRACE(c.file);
        const auto position = [&](float semitones) {
            ZoneSpec z;
            z.frames = 48000;
            // With a sustain of 0 and no decay the pitch is bent during the 100 ms of attack and
            // at no other time, so the lag stops growing afterwards.
            z.edit = [&](TSBZoneParams& p) {
                p.Env2On = 1;
                p.Env2Wait = p.Env2Hold0 = p.Env2Decay = 0;
                p.Env2Attack = 100;
                p.Env2Sustain = 0.0f;
                p.Env2ToPitch = semitones;
            };
            Rig rig({z});
            // The file name decides which curve the bank's zones get. It changes after the Rig has
            // chosen its source and published, so both steps are repeated.
            rig.bank->FileName = c.file;
            rig.player.SetSource(3, 0, 0, -1);
            rig.sampler.PublishBanks();
            rig.Start(60);
            rig.Render(300);
            return double(rig.player.ActiveZone(0).Read.Position);
        };
        double expected = 0.0; // ms, by the midpoint rule
        // Each of the 10000 steps stands for 0.01 ms of the attack. At full envelope value the
        // sample is read at half speed and loses half a millisecond per millisecond, so the total
        // stays below 50 ms.
        for (int k = 0; k < 10000; ++k)
            expected += (1.0 - std::exp2(-c.curve((k + 0.5) / 10000.0))) * 0.01;
        // Both runs last 300 blocks in a sample long enough not to end. The difference of their
        // positions is in frames, and 48 frames are one millisecond.
        const double lag = (position(0.0f) - position(-12.0f)) / double(kBlock);
        EXPECT_NEAR(lag, expected, 0.6);
    }
}

// A SoundFont zone's volume envelope on its decibel scale falls 96 dB per decay or release
// time, as the reference player's does: 10 dB per 100 ms of a 960 ms time, on the way to a
// -30 dB sustain and after the note off.
TEST(InstrumentPlayer, ASoundFontsVolumeEnvelopeFalls96DecibelsPerTime)
{
    ZoneSpec z;
    z.loopMode = 1;
    z.loopEnd = 4000;
    z.value = [](int, int) { return int16_t(16000); };
    z.edit = [](TSBZoneParams& p) {
        p.Env2On = 0;
        p.Env1Attack = 0;
        p.Env1Decay = p.Env1Release = 960;
        p.Env1Sustain = 0.7f; // 300 cB below full on the format's 1000 cB scale
        p.Env1dBLog = 1;
    };
    Rig rig({z});
    rig.bank->FileName = "gm.sf2";
    rig.player.SetSource(3, 0, 0, -1);
    rig.sampler.PublishBanks();
    rig.Start(60);
    std::vector<float> left;
    rig.Render(600, &left);
    rig.player.NoteOff();
    rig.Render(400, &left);
    // Reads the last frame of block number ms, counted from the note start, so the times below are
    // milliseconds since then. The wave is constant, so one sample is enough to give the level.
    const auto db = [&](int ms) { return 20.0 * std::log10(std::fabs(left[size_t(ms * kBlock - 1)])); };
    double peak = -200.0;
    for (int ms = 1; ms <= 5; ++ms)
        peak = std::max(peak, db(ms));
    // At 10 dB per 100 ms the decay reaches its -30 dB sustain after 300 ms. The points at 120 and
    // 220 lie on the slope, and 500 lies well after it.
    EXPECT_NEAR(db(120) - db(220), 10.0, 0.2); // the decay
    EXPECT_NEAR(peak - db(500), 30.0, 0.3);    // the sustain
    // The note off comes at 600 ms from -30 dB. At 850 ms the level is 25 dB lower, at -55 dB, so
    // both points are still on the straight part.
    EXPECT_NEAR(db(650) - db(850), 20.0, 0.3); // the release, short of the curve's -60 dB end
}

TEST(InstrumentPlayer, EveryNoteOffReleasesAgainOnAReusedPlayer)
{
    ZoneSpec z;
    z.loopMode = 1;
    z.loopEnd = 4000;
    z.edit = [](TSBZoneParams& p) { p.Env1Release = 20; };
    Rig rig({z});
    for (int note = 0; note < 2; ++note) {
        SCOPED_TRACE(note);
        rig.player.ResetPlayState();
        rig.Start(60);
        rig.Render(10);
        rig.player.NoteOff();
        // The second round matters here: a flag left set by the first note's release would keep
        // the second from being released.
        EXPECT_EQ(rig.player.ReleaseDone, 0);
        rig.Render(40);
        EXPECT_EQ(rig.player.NotePhase, TNotePhase::Finished);
    }
}

} // namespace

namespace {

// The filters are only handed values that changed. The same note rendered with the player's
// memory of them wiped before every block (each block sets both filters again) must give the
// same samples, also across a change of resonance offset and cutoff scale mid-note and a new note.
// A low-pass whose cutoff reaches the half rate passes the zone unchanged: it plays as the
// zone without filter. When the cutoff falls below, the filter takes over from where the
// signal is, without a click, and filters; rising again, it lets the signal through again.
TEST(InstrumentPlayer, ALowPassOpenToTheHalfRatePassesTheZoneAndResumesWithoutAClick)
{
    const auto render = [](bool filter, std::vector<float>& out) {
        ZoneSpec z;
        z.loopMode = 1;
        z.loopEnd = 4000;
        // The slow partial lies near 382 Hz and the fast one near 14.5 kHz. A cutoff lowered to a
        // tenth falls between them and takes away the fast one alone.
        z.value = [](int k, int) { return int16_t(8000.0 * std::sin(k * 0.05) + 3000.0 * std::sin(k * 1.9)); };
        z.edit = [filter](TSBZoneParams& p) {
            p.Filter1On = filter ? 1 : 0;
            p.Filter1Cutoff = 20000.0f;
        };
        Rig rig({z});
        TChannelParamsRecord channel{};
        InitChannelParamsRecord(channel);
        rig.player.ChannelParams = &channel;
        rig.Start(60, 127); // the velocity raises the cutoff past the top
        for (int b = 0; b < 300; ++b) {
            // The scale is lowered after 100 ms and restored after 200, which divides the render
            // into an open, a filtered and a reopened third. Both renders get the same changes.
            if (b == 100) channel[smp::cp::kCutoffScale] = 0.1f;
            if (b == 200) channel[smp::cp::kCutoffScale] = 1.0f;
            rig.Render(1, &out);
        }
    };
    std::vector<float> open, plain;
    render(true, open);
    render(false, plain);
    ASSERT_EQ(open.size(), plain.size());
    const size_t block = open.size() / 300;
    double openDiff = 0, filteredDiff = 0, reopenedDiff = 0, biggestJump = 0, plainJump = 0;
    for (size_t n = 1; n < open.size(); ++n) {
        const double d = std::fabs(open[n] - plain[n]);
        (n < 100 * block   ? openDiff
         : n < 200 * block ? filteredDiff
                           : reopenedDiff) = std::max(n < 100 * block   ? openDiff
                                                      : n < 200 * block ? filteredDiff
                                                                        : reopenedDiff,
                                                      d);
        // The largest step between neighbouring frames shows a click. Its limit is measured on the
        // plain render, since the fast partial alone already moves by up to about 2400 from frame
        // to frame.
        biggestJump = std::max(biggestJump, double(std::fabs(open[n] - open[n - 1])));
        plainJump = std::max(plainJump, double(std::fabs(plain[n] - plain[n - 1])));
    }
    const double peak = *std::max_element(plain.begin(), plain.end());
    EXPECT_LT(openDiff, 1e-4 * peak);
    EXPECT_LT(reopenedDiff, 1e-4 * peak);
    EXPECT_GT(filteredDiff, 0.1 * peak); // the fast partial is filtered away
    EXPECT_LE(biggestJump, plainJump);   // no step beyond the signal's own
}

TEST(InstrumentPlayer, FiltersSetOnlyOnChangeSoundTheSame)
{
    struct Case {
        const char* name;
        float cutoff;
        uint8_t lfo;
        uint8_t modMode;
    } cases[] = {{"steady", 1000.0f, 0, 0},
                 {"above the top", 30000.0f, 0, 0},
                 {"lfo", 800.0f, 1, 0},
                 {"linear mode with lfo", 1200.0f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneSpec z;
        z.loopMode = 1;
        z.loopEnd = 4000;
        z.value = [](int k, int) { return int16_t(8000.0 * std::sin(k * 0.05) + 3000.0 * std::sin(k * 0.7)); };
        z.edit = [&c](TSBZoneParams& p) {
            p.Filter1On = p.Filter2On = 1;
            p.Flt1ModMode = p.Flt2ModMode = c.modMode;
            p.Filter1Cutoff = p.Filter2Cutoff = c.cutoff;
            p.Filter1Q = 0.6f;
            p.LFO1On = c.lfo;
            p.LFO1Amp = 1.0f;
            p.LFO1Hold = 0.0f;
            p.Filter1CToLFO1 = p.Filter2CToLFO1 = 6.0f;
        };
        std::vector<float> out[2];
        // The first pass leaves the player's memory of its filter settings alone, and the second
        // wipes it before every block. Everything else is the same, including a fresh Rig and
        // channel record for each pass.
        for (int wipe = 0; wipe < 2; ++wipe) {
            Rig rig({z});
            TChannelParamsRecord channel{};
            InitChannelParamsRecord(channel);
            rig.player.ChannelParams = &channel;
            for (int note = 0; note < 2; ++note) {
                rig.Start(60 + 7 * note);
                for (int b = 0; b < 300; ++b) {
                    // Changed during the first note, kept for the second.
                    if (note == 0 && b == 100) channel[smp::cp::kQOffset] = 0.2f;
                    if (note == 0 && b == 200) channel[smp::cp::kCutoffScale] = 0.5f;
                    if (wipe)
                        for (int32_t k = 0; k < rig.ActiveCount(); ++k) {
                            TSamplerZoneState& s = rig.player.ActiveZone(k);
                            // These fields hold the values last handed to the filters. Marking
                            // them as not set makes the next block hand them over again, even when
                            // nothing has changed.
                            s.SetCutoff1 = s.SetQ1 = s.SetCutoff2 = TSamplerZoneState::kNotSet;
                        }
                    // Left and right go into the same vector in turn, so one comparison covers
                    // both sides.
                    rig.Render(1, &out[wipe], &out[wipe]);
                }
            }
        }
        ASSERT_EQ(out[0].size(), out[1].size());
        double energy = 0;
        for (size_t i = 0; i < out[0].size(); ++i) {
            // The comparison is exact, without tolerance: setting a filter to the value it already
            // has must not disturb its running state.
            ASSERT_EQ(out[0][i], out[1][i]) << i;
            energy += double(out[0][i]) * out[0][i];
        }
        EXPECT_GT(energy, 1.0) << "the note sounds";
    }
}

} // namespace

namespace {

// The first LFO routed nowhere is not evaluated, yet its phase must run on as if it were: when
// the channel's wheel routes it mid-note, and on the next note of the reused player, the
// sound equals that of a player whose LFO was evaluated all along (kept so by a cutoff route
// to a filter that is off, which does not change the sound).
TEST(InstrumentPlayer, AFirstLfoRoutedNowhereKeepsItsPhaseForTheWheel)
{
    struct Case {
        const char* name;
        uint8_t wave;
        int route;
        float amount;
        float hold;
    } cases[] = {{"triangle to pitch", 3, smp::cp::kPitchLfoMod, 1.0f, 0.0f},
                 {"sine to volume", 6, smp::cp::kVolumeLfoMod, 0.5f, 0.0f},
                 {"noise to pan", 28, smp::cp::kPanLfoMod, 0.3f, 0.0f},
                 {"table wave to pitch after a delay", 1, smp::cp::kPitchLfoMod, 2.0f, 150.0f},
                 {"triangle to volume after a delay", 3, smp::cp::kVolumeLfoMod, 0.5f, 150.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneSpec z;
        z.loopMode = 1;
        z.loopEnd = 4000;
        z.value = [](int k, int) { return int16_t(8000.0 * std::sin(k * 0.05)); };
        z.edit = [&c](TSBZoneParams& p) {
            p.Filter1On = p.Filter2On = 0;
            p.LFO1On = 1;
            p.LFO1Wave = c.wave;
            p.LFO1Amp = 1.0f;
            p.LFO1Hold = c.hold;
            p.LFO1Reset = 0;
            // Five hertz is a cycle of 200 ms. The wheel first opens the route after 100 ms, so a
            // phase that had stood still until then would be half a cycle off.
            p.LFO1Freq = 69.0f + 12.0f * std::log2(5.0f / 440.0f);
            // The zone itself sends the LFO nowhere; a route can then come only from the channel
            // record.
            p.VolToLFO1 = p.PanToLFO1 = p.PitchToLFO1 = 0.0f;
            p.Filter1CToLFO1 = p.Filter2CToLFO1 = 0.0f;
            p.Env1LFO1 = p.Env2LFO1 = 0.0f;
        };
        // wheel: whether the channel's route moves; inert: the cutoff route that keeps it evaluated.
        const auto render = [&](bool wheel, float inert) {
            Rig rig({z});
            TChannelParamsRecord channel{};
            InitChannelParamsRecord(channel);
            // Both filters are off, so a cutoff route changes no sample. It still counts as a use
            // of the LFO and keeps it evaluated from the first block.
            channel[smp::cp::kCutoffLfoMod] = inert;
            rig.player.ChannelParams = &channel;
            std::vector<float> left, right;
            for (int note = 0; note < 2; ++note) {
                rig.Start(60 + 5 * note);
                for (int b = 0; b < 400; ++b) {
                    // The route opens at 100 ms, closes at 200 and opens again at 300. The record
                    // is kept between notes, so the second note starts with the route already
                    // open. In the cases with a 150 ms delay, the first opening falls inside the
                    // delay.
                    if (wheel && (b == 100 || b == 300)) channel[size_t(c.route)] = c.amount;
                    if (wheel && b == 200) channel[size_t(c.route)] = 0.0f;
                    rig.Render(1, &left, &right);
                }
            }
            // The right channel is appended to the left, so a pan that moves the sides differently
            // is covered by the same comparison.
            left.insert(left.end(), right.begin(), right.end());
            return left;
        };
        const std::vector<float> skipped = render(true, 0.0f), evaluated = render(true, 1.0f),
                                 still = render(false, 0.0f);
        ASSERT_EQ(skipped.size(), evaluated.size());
        for (size_t i = 0; i < skipped.size(); ++i)
            ASSERT_EQ(skipped[i], evaluated[i]) << i;
        // Guards the test itself: if the wheel made no difference, the two equal renders would say
        // nothing about the phase.
        EXPECT_NE(skipped, still) << "the wheel's route changes the sound";
    }
}

// Zone values no editor makes, as a damaged or fuzzed bank holds them. Played as they stand a
// voice still never gives a non-finite sample; read from a file they are limited to what
// plays, so the note sounds.
TEST(InstrumentPlayer, ZoneValuesThatAreNoNumbersOrHugeNeverPlayNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(TSBZoneParams&)> edit;
    };
    const Case cases[] = {
        {"envelope to pitch 1e30", [](TSBZoneParams& p) { p.Env1ToPitch = p.Env2ToPitch = 1e30f; }},
        {"envelope to pitch NaN", [nan](TSBZoneParams& p) { p.Env1ToPitch = nan; }},
        {"filter cutoff NaN", [nan](TSBZoneParams& p) { p.Filter1On = 1, p.Filter1Cutoff = nan; }},
        {"filter cutoff 1e38 and Q inf",
         [inf](TSBZoneParams& p) { p.Filter1On = 1, p.Filter1Cutoff = 1e38f, p.Filter1Q = inf; }},
        {"filter 2 cutoff depth huge",
         [](TSBZoneParams& p) { p.Filter2On = 1, p.Filter2Type = 7, p.Filter2CToEnv1 = -3e38f; }},
        {"pitch LFO huge", [](TSBZoneParams& p) { p.LFO1On = 1, p.PitchToLFO1 = 3e38f, p.LFO1Freq = 1e30f; }},
        {"pitch LFO NaN", [nan](TSBZoneParams& p) { p.LFO1On = 1, p.PitchToLFO1 = 12, p.LFO1Amp = nan; }},
        {"volume and pan NaN", [nan](TSBZoneParams& p) { p.Volume = nan, p.Pan = nan; }},
    };
    const auto finite = [](const std::vector<float>& x) {
        return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZoneSpec zone;
        zone.loopMode = 1, zone.loopStart = 100, zone.loopEnd = 3000;
        // The loop from 100 to 3000 holds 29 whole cycles of 100 frames and joins without a jump.
        zone.value = [](int k, int) { return int16_t(8000.0 * std::sin(k * kTwoPi / 100.0)); };
        zone.edit = c.edit;
        for (const bool throughFile : {false, true}) {
            SCOPED_TRACE(throughFile ? "read from a file" : "as they stand");
            Rig rig({zone});
            // The bank is written to memory and read back into the same object. That replaces its
            // contents, so the map is rebuilt, the source is chosen again and the banks are
            // published before the note starts.
            if (throughFile) {
                TMemoryStream out;
                WriteOwnBank(*rig.bank, out);
                TMemoryStream in(out.Bytes());
                ASSERT_GT(rig.bank->LoadFromStream(in, "damaged.lb2"), 0u);
                rig.sampler.Banks.RebuildGlobalMap();
                rig.player.SetSource(3, 0, 0, -1);
                rig.sampler.PublishBanks();
            }
            // An octave above the root the sample is read two frames at a time. The 200 blocks
            // cover 19200 sample frames and go round the loop several times.
            rig.Start(72);
            std::vector<float> left, right;
            rig.Render(200, &left, &right);
            EXPECT_TRUE(finite(left) && finite(right));
            // Sound is asked for only after loading, where the values have been limited. With the
            // raw values a silent note is accepted, as long as its samples are finite.
            if (throughFile) {
                double sum = 0;
                for (float v : left)
                    sum += double(v) * v;
                EXPECT_GT(sum, 0.0);
            }
        }
    }
}

} // namespace
