/*
 * Checks the per-block path of a mono voice: modulation, distortion, gain smoothing, the copy or
 * mix into interleaved stereo output, and the DC blocker that follows. HeldVoice builds a sounding
 * voice, and a test then calls UpdateVoiceModulation before it reads the renderer's results or
 * passes the voice to a copy or mix call. The voice carries its own clock, SamplesSinceStart,
 * which the copy advances and which tests without a copy set by hand. The combined and shortcut
 * paths are held bit for bit to plain references, with state carried from block to block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "cards/mono/mono_render.h"
#include "cards/mono/stereo_dc_block.h"
#include "foundation/conversions.h"
#include "render_scope.h"
#include "support/mono_checks.h"

namespace {

using mono::MonoSynthRender;
using mono_test::Rate;

// Frames in one millisecond, the block length several tests render. Integer division drops the
// fraction, so a rate of 44100 gives 44.
constexpr int32_t kMs = mono_test::kRate / 1000;

// Returns a voice that already sounds, built in the order a note needs: rate record, envelope
// shape, state, velocity and keys, then Trigger, then NoteStart. The envelope stages are short, so
// a test gets through a release in a few blocks.
std::unique_ptr<TDSPMonoSynthVoice1Osc> HeldVoice(TDSPRateInfo& Info, int Key)
{
    auto v = std::make_unique<TDSPMonoSynthVoice1Osc>();
    v->SetInfo(Info);
    for (TEnvStages* e : {&v->VolumeEnvelope, &v->ModEnvelope}) {
        e->Stage(1).SetLength(5);
        e->Stage(3).SetLength(20);
        e->Stage(5).SetLength(10);
        e->SetLevel(0.5f);
    }
    VoiceTriggerRecord r;
    r.PrevState = kVoiceFree;
    // The record names no source voice, so every action asks for a restart rather than for
    // something to take over.
    r.Actions.fill(kActRestart);
    v->State = kVoiceHeld;
    v->Velocity = 1.0f;
    v->SoundingKey = v->Key = int16_t(Key);
    // With the glide starting on the key itself the pitch stands still; the Glide test moves
    // GlideStartPitch afterwards.
    v->GlideFromKey = float(Key);
    v->Trigger(r);
    v->NoteStart();
    v->Gain = 1.0f;
    return v;
}

TEST(MonoRender, DistortionModes)
{
    // Modes 6 and 16 lie outside the named ones: their text is empty, yet they must clip just as
    // mode 1 does.
    const struct {
        int32_t Mode;
        const char* Text;
    } cases[] = {{0, "None"}, {1, "Clip"}, {2, "Sym"}, {3, "XClip"}, {4, "CCX"}, {5, "X?"}, {6, ""}, {16, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(mono::GetDistortionModeText(float(c.Mode)), c.Text);
        MonoSynthRender r;
        r.PreDistMode = c.Mode;
        r.SelectPreFilterDistortion();
        // Threshold and level differ so that the result tells them apart: 0.9 exceeds 0.5 and
        // becomes 0.4, not 0.5, while 0.1 passes unchanged at a drive of 1. Modes 2 to 5 are held
        // only to finite output.
        r.ClipThreshold = 0.5f;
        r.ClipLevel = 0.4f;
        float block[4] = {0.9f, -0.9f, 0.1f, 0.0f};
        r.PreRoutine(r, block, 4, 1.0f);
        if (c.Mode == 0) {
            EXPECT_EQ(block[0], 0.9f);
        }
        if (c.Mode == 1 || c.Mode >= 6) {
            // Above the threshold the clip level, below it the driven sample.
            EXPECT_EQ(block[0], 0.4f) << c.Mode;
            EXPECT_EQ(block[1], -0.4f) << c.Mode;
            EXPECT_EQ(block[2], 0.1f) << c.Mode;
        }
        for (float v : block)
            EXPECT_TRUE(std::isfinite(v)) << c.Mode;
    }
    EXPECT_EQ(mono::GetLFOSignText(0), "+/-");
    // A value between whole numbers still picks a text: 1.2 gives Abs here and 9.6 gives x10
    // below. Past its range the sign text is empty, whereas the curve text falls back to Linear.
    EXPECT_EQ(mono::GetLFOSignText(1.2f), "Abs");
    EXPECT_EQ(mono::GetLFOSignText(2), "");
    EXPECT_EQ(mono::GetEnvCurveText(1), "DBScale");
    EXPECT_EQ(mono::GetEnvCurveText(9.6f), "x10");
    EXPECT_EQ(mono::GetEnvCurveText(0), "Linear");
    EXPECT_EQ(mono::GetEnvCurveText(11), "Linear");
}

// Silence has a peak of zero, and a gain found by dividing by it would be infinite or NaN.
// Comparing with 0.0f catches both, since NaN equals nothing, and DistortionRunning must stay at
// zero too.
TEST(MonoRender, NormalizedOnASilentBlockGivesSilence)
{
    MonoSynthRender r;
    std::vector<float> block(kMs, 0.0f);
    MonoSynthRender::DistortNormalized(r, block.data(), kMs, 1.0f);
    EXPECT_EQ(r.DistortionRunning, 0.0f);
    for (float v : block)
        EXPECT_EQ(v, 0.0f);
}

// NextGain moves a fifth of the remaining distance per call: 0 to 1 ends at 0.2, and 0.2 to 1 at
// 0.2 + 0.8 / 5 = 0.36. A small gap is closed at once, as from 0.5 to 0.505. The flag reports a
// gain that may count as constant over the block, which holds for a gap of 0.0005 but not for one
// of 0.005.
TEST(MonoRender, GainSmoothing)
{
    const struct {
        float From, To, End;
        bool Constant;
    } cases[] = {{0.0f, 1.0f, 0.2f, false},      {0.2f, 1.0f, 0.36f, false}, {0.5f, 0.505f, 0.505f, false},
                 {0.5f, 0.5005f, 0.5005f, true}, {0.3f, 0.3f, 0.3f, true},   {1.0f, 0.0f, 0.8f, false}};
    for (const auto& c : cases) {
        // The flag starts as the opposite of the expected value, so a call that left it unwritten
        // would fail.
        bool constant = !c.Constant;
        EXPECT_NEAR(MonoSynthRender::NextGain(c.From, c.To, constant), c.End, 1e-6) << c.From << " -> " << c.To;
        EXPECT_EQ(constant, c.Constant) << c.From << " -> " << c.To;
    }
}

// Coarse and fine settings together are held between 0.001 Hz and 22050 Hz: adding a fine 1000 to
// a coarse 1000 raises nothing further. CutoffHz is read after a modulation update, and the
// tolerance is a thousandth of the expected value, so it suits both ends.
TEST(MonoRender, CutoffLimits)
{
    Rate rate;
    auto v = HeldVoice(rate.Info, 60);
    const struct {
        float Coarse, Fine, Hz;
    } cases[] = {{0, 0, 0.001f}, {1000, 0, 22050.0f}, {1000, 1000, 22050.0f}};
    for (const auto& c : cases) {
        MonoSynthRender r;
        r.SetCutoff(c.Coarse, c.Fine);
        r.UpdateVoiceModulation(*v, {});
        EXPECT_NEAR(r.CutoffHz, c.Hz, c.Hz * 1e-3) << c.Coarse << "/" << c.Fine;
    }
}

// With the switch at 0 the glide time applies by itself; with the switch at 1 a portamento time of
// 0 turns the glide off. Halfway from 60 to 72 the pitch is 66, while LastPitch already holds the
// target, 72.
TEST(MonoRender, Glide)
{
    Rate rate;
    const struct {
        float GlideMs, Switch, PortamentoTime;
        bool Glides;
    } cases[] = {{0, 0, 0, false}, {100, 0, 0, true}, {100, 1, 0, false}, {100, 1, 0.5f, true}};
    for (const auto& c : cases) {
        auto v = HeldVoice(rate.Info, 72);
        v->GlideStartPitch = 60.0f;
        MonoSynthRender r;
        r.GlideTimeSamples = c.GlideMs * kMs;
        r.UpdateGlideTime(c.Switch, c.PortamentoTime);
        // No audio is rendered here, so the clock is set by hand to half of whatever glide length
        // resulted. Without a glide that is 0, and the pitch must be 72 from the first update.
        v->SamplesSinceStart = int32_t(r.GlideSamples / 2);
        r.UpdateVoiceModulation(*v, {});
        EXPECT_NEAR(r.ModPitch, c.Glides ? 66.0f : 72.0f, 0.05f) << c.GlideMs << " " << c.Switch;
        EXPECT_EQ(v->LastPitch, 72.0f);
    }
}

// Ten updates at 0 to 9 ms fall inside the 10 ms delay and must leave both value and phase alone.
// The eleventh comes at exactly 10 ms and must move the phase, so the delay ends on its last
// sample count, not one block later.
TEST(MonoRender, LfoDelayHoldsThePhase)
{
    Rate rate;
    auto v = HeldVoice(rate.Info, 60);
    v->ModLFO.SetFrequency(40.0f);
    MonoSynthRender r;
    r.LFODelaySamples = 10.0f * kMs;
    const float start = v->ModLFO.Oscillator->Phase;
    for (int ms = 0; ms < 10; ++ms) {
        r.UpdateVoiceModulation(*v, {});
        EXPECT_EQ(r.ModLFOValue, 0.0f);
        // The modulation update does not move the clock by itself; the copy into the output does
        // that, and none happens here.
        v->SamplesSinceStart += kMs;
    }
    EXPECT_EQ(v->ModLFO.Oscillator->Phase, start);
    r.UpdateVoiceModulation(*v, {});
    EXPECT_NE(v->ModLFO.Oscillator->Phase, start);
}

// Without a volume envelope of its own, a patch has its volume release follow the modulation
// release times the scale: 100 * 1.5 = 150. With one, the volume release keeps the 10 set in
// HeldVoice.
TEST(MonoRender, ModEnvReleaseReachesTheVolumeEnvelopeOnlyWithoutOne)
{
    Rate rate;
    for (uint8_t own : {0, 1}) {
        auto v = HeldVoice(rate.Info, 60);
        MonoSynthRender r;
        r.HasVolumeEnvelope = own;
        r.VolumeReleaseScale = 1.5f;
        r.SetModEnvRelease(*v, 100);
        EXPECT_EQ(v->ModEnvelope.Stage(5).Length, 100);
        EXPECT_EQ(v->VolumeEnvelope.Stage(5).Length, own ? 10 : 150);
    }
}

TEST(MonoRender, CopyAndMixWriteBothChannelsAndFreeEndedVoices)
{
    Rate rate;
    auto a = HeldVoice(rate.Info, 60);
    auto b = HeldVoice(rate.Info, 64);
    MonoSynthRender r;
    // The output starts at 9, far above any right result, so a copy that added instead of
    // overwriting would show.
    std::vector<float> out(2 * kMs, 9.0f), blockA(kMs, 0.5f), blockB(kMs, 0.25f);
    tlv_test::RenderScope scope;
    for (int ms = 0; ms < 30; ++ms) {
        // Both inputs are refilled for each block, so nothing a pass leaves in them reaches the
        // next one.
        std::fill(blockA.begin(), blockA.end(), 0.5f);
        std::fill(blockB.begin(), blockB.end(), 0.25f);
        r.UpdateVoiceModulation(*a, {});
        EXPECT_FALSE(r.CopyVoiceToOutput(*a, blockA.data(), out.data(), {}));
        r.UpdateVoiceModulation(*b, {});
        EXPECT_FALSE(r.MixVoiceToOutput(*b, blockB.data(), out.data(), {}));
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    for (int i = 0; i < kMs; ++i) {
        EXPECT_EQ(out[size_t(2 * i)], out[size_t(2 * i + 1)]);
        // The copy overwrites and the mix adds, giving 0.5 + 0.25 = 0.75 before gain. Both voices
        // have the same envelopes and history, so the gain of one stands for both.
        EXPECT_NEAR(out[size_t(2 * i)], 0.75f * a->PreviousGain, 0.05f);
    }
    EXPECT_EQ(a->SamplesSinceStart, 30 * kMs);
    a->Release();
    bool freed = false;
    // The limit of 200 blocks makes a voice that does not end fail the test instead of looping
    // forever. The copy returns true in the block where it frees the voice.
    for (int ms = 0; ms < 200 && !freed; ++ms) {
        r.UpdateVoiceModulation(*a, {});
        freed = r.CopyVoiceToOutput(*a, blockA.data(), out.data(), {});
    }
    EXPECT_TRUE(freed);
    EXPECT_EQ(a->State, kVoiceFree);
    EXPECT_GT(a->SamplesSinceRelease, 0);
}

// A lone voice's filter, gain and DC blocker in one pass give what the copy and the blocker
// after it give, bit for bit, over blocks of four frames and more or fewer, with a
// Butterworth filter (run inside the pass) and with another kind (run before it).
TEST(MonoRender, DCBlockedCopyIsTheCopyThenTheBlocker)
{
    for (const int32_t frames : {44, 22, 45, 3})
        for (const int32_t type : {0, 7}) {
            // The engine's rate, which the voices' filters follow.
            struct EngineRate {
                // The rate is global, so it is set before the voices are built. The destructor
                // restores the default even when a failed ASSERT leaves the test early, which
                // keeps other tests unaffected.
                explicit EngineRate(int32_t Rate) { SetGlobalSampleRate(Rate, -1); }
                ~EngineRate() { SetGlobalSampleRate(kDefaultSampleRate, -1); }
            } engine(frames * 1000);
            TDSPRateInfo info = MakeRateInfo(frames * 1000, frames);
            auto a = HeldVoice(info, 57), b = HeldVoice(info, 57);
            for (auto* v : {a.get(), b.get()})
                v->Filter.SetFilterType(float(type));
            MonoSynthRender r;
            r.SetCutoff(300.0f, 0.0f);
            mono::TStereoDCBlock inPass, after;
            std::vector<float> blockA(static_cast<size_t>(frames)), blockB(static_cast<size_t>(frames));
            std::vector<float> outA(2 * static_cast<size_t>(frames)), outB(2 * static_cast<size_t>(frames));
            uint32_t seed = 7;
            for (int ms = 0; ms < 40; ++ms) {
                // The unsigned product wraps, and its bits read as signed and scaled by 2^-31 give
                // noise from -1 to 1. The added 0.2 is the offset the blocker has to remove. Each
                // value goes to both blocks, so the two paths start from the same input.
                for (int32_t i = 0; i < frames; ++i)
                    blockA[size_t(i)] = blockB[size_t(i)] =
                        float(int32_t(seed = seed * 1664525u + 1013904223u)) * 0x1p-31f + 0.2f;
                // Both updates precede the copies. The renderer then holds the results of the
                // second one, which suit either voice because the two are set up and played alike.
                r.UpdateVoiceModulation(*a, {});
                r.UpdateVoiceModulation(*b, {});
                // The combined pass may be used only where this check holds, so it is asked before
                // each block.
                ASSERT_TRUE(MonoSynthRender::FitsDCBlocked(*a, inPass, frames));
                r.CopyVoiceDCBlocked(*a, blockA.data(), outA.data(), {}, inPass, float(info.SampleRate));
                r.CopyVoiceToOutput(*b, blockB.data(), outB.data(), {});
                after.Process(outB.data(), frames, float(info.SampleRate));
                ASSERT_EQ(std::memcmp(outA.data(), outB.data(), sizeof(float) * outA.size()), 0)
                    << frames << " frames, filter " << type << ", block " << ms;
            }
        }
}

} // namespace

// The cards' DC blocker gives, bit for bit, a one-pole DC blocker with a double state run over
// each channel: on blocks with both channels alike (filtered once for both), on ones that
// differ, on alike blocks after the states parted, and after a silent block let the tail go;
// on blocks of an even and an odd length, with the one differing or sounding sample anywhere.
TEST(StereoDCBlock, EqualsAOnePoleBlockerOnEachChannel)
{
    enum Kind { Alike, Apart, OneSampleApart, LastSampleApart, Silent, SilentButTheLast, SilentOfBothSigns };
    // The order matters, because the filter state carries over: Alike after Apart meets channels
    // whose states have parted, and Alike after Silent meets states that were cleared.
    const Kind blocks[] = {Alike,
                           Alike,
                           Apart,
                           Alike,
                           OneSampleApart,
                           Alike,
                           Silent,
                           Alike,
                           Alike,
                           Alike,
                           LastSampleApart,
                           Alike,
                           SilentButTheLast,
                           SilentOfBothSigns,
                           Alike};
    for (const int32_t frames : {kMs, 45})
        for (const float rate : {44100.0f, 96000.0f}) {
            mono::TStereoDCBlock block;
            // y = x - x1 + pole y1, the output kept in double.
            struct OnePole {
                float X1 = 0.0f;
                double Y1 = 0.0;
                float operator()(float X, float Pole)
                {
                    // The difference and the sum are formed in double, and just the returned value
                    // is rounded. Feeding the rounded output back would change later bits.
                    Y1 = (double(X) - double(X1)) + double(Pole) * Y1;
                    X1 = X;
                    return float(Y1);
                }
            } left, right;
            uint32_t seed = 1;
            auto noise = [&seed] { return float(int32_t(seed = seed * 1664525u + 1013904223u)) * 0x1p-31f + 0.3f; };
            for (int32_t pass = 0; pass < 40; ++pass)
                for (const Kind kind : blocks) {
                    // There is room for 64 frames, so kMs must not exceed that. The slots past the
                    // block stay zero and are compared as well, which shows that Process writes
                    // nothing beyond its frames.
                    float data[2 * 64] = {};
                    const bool quiet = kind == Silent || kind == SilentButTheLast || kind == SilentOfBothSigns;
                    for (int32_t i = 0; i < frames; ++i) {
                        const float l = quiet ? (kind == SilentOfBothSigns && i % 3 == 0 ? -0.0f : 0.0f) : noise();
                        data[2 * i] = l;
                        const bool apart = kind == Apart || (kind == OneSampleApart && i == 17) ||
                                           (kind == LastSampleApart && i == frames - 1);
                        data[2 * i + 1] = apart ? l * 0.5f - 0.1f : l;
                    }
                    // A single tiny sample, in the right channel of the last frame, means the
                    // block is not silent and must be filtered in full.
                    if (kind == SilentButTheLast) data[2 * frames - 1] = 1e-30f;
                    float expected[2 * 64];
                    std::memcpy(expected, data, sizeof(data));
                    // A silent block clears both states and comes out untouched, so the decaying
                    // tail is cut off. Negative zeros count as silence and must keep their sign,
                    // since memcmp tells -0 from 0.
                    if (kind == Silent || kind == SilentOfBothSigns) {
                        left = right = {};
                    } else {
                        const float pole =
                            1.0f - 2.0f * std::numbers::pi_v<float> * mono::TStereoDCBlock::kCutoffHz / rate;
                        for (int32_t i = 0; i < 2 * frames; ++i)
                            expected[i] = (i % 2 == 0 ? left : right)(expected[i], pole);
                    }
                    block.Process(data, frames, rate);
                    ASSERT_EQ(std::memcmp(data, expected, sizeof(data)), 0)
                        << frames << " frames at " << rate << " pass " << pass << " kind " << kind;
                }
        }
}
