// The voice effect chain of the Universal card: which stage sits in which slot for the card's
// settings, and what the stages do to a voice's two blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "cards/pam/pam_state.h"
#include "sampler/sampler.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

using pam_test::MakeCard;

using Stage = TPAMSynth::TVoiceStage;

TEST(PamVoiceChain, StagesTakeTheSlotsOfTheirPositions)
{
    GlobalSamplerScope global;
    // Named once so that the table below can list slots by stage. These are member function
    // pointers, and the chain is checked by comparing them.
    const Stage dist = &TPAMSynth::VoiceDistStage, fft = &TPAMSynth::VoiceFFTStage, f3 = &TPAMSynth::VoiceFilter3Stage,
                f4 = &TPAMSynth::VoiceFilter4Stage, shift = &TPAMSynth::VoicePitchShiftStage;
    struct Case {
        const char* name;
        std::function<void(TPAMSynth&)> set;
        std::array<Stage, 5> slots;
    };
    const Case cases[] = {
        {"nothing on", [](TPAMSynth&) {}, {}},
        {"distortion at its position",
         [](TPAMSynth& C) {
             C.VoiceDist.On = 1;
             // VoiceStageOrder is indexed by stage and holds the slot, not the other way round.
             // The stages are counted as distortion 0, FFT 1, filter 3 as 2, filter 4 as 3 and
             // pitch shift 4; so the leading 3 here sends the distortion to slot 3.
             C.VoiceStageOrder = {3, 1, 2, 0, 4};
         },
         {nullptr, nullptr, nullptr, dist, nullptr}},
        {"only the right filter 3 on",
         [](TPAMSynth& C) { C.VoiceFilters[0].Side[1].On = 1; },
         {nullptr, nullptr, f3, nullptr, nullptr}},
        {"only the right pitch shift on",
         [](TPAMSynth& C) { C.VoicePitchShift.Mode[1] = 1; },
         {nullptr, nullptr, nullptr, nullptr, shift}},
        {"only the right FFT filter on",
         [](TPAMSynth& C) { C.FFTSettingsR.Enabled = true; },
         {nullptr, fft, nullptr, nullptr, nullptr}},
        {"all five in reverse",
         [](TPAMSynth& C) {
             C.VoiceDist.On = 1;
             C.FFTSettingsL.Enabled = true;
             C.VoiceFilters[0].Side[0].On = 1;
             // VoiceFilters starts at filter 3, so index 1 is filter 4.
             C.VoiceFilters[1].Side[0].On = 1;
             C.VoicePitchShift.Mode[0] = 2;
             C.VoiceStageOrder = {4, 3, 2, 1, 0};
         },
         {shift, f4, f3, fft, dist}},
        {"equal positions: the later stage wins",
         [](TPAMSynth& C) {
             C.VoiceDist.On = 1;
             C.VoiceFilters[0].Side[0].On = 1;
             // Distortion and filter 3 both ask for slot 2. Filter 3 is placed later and takes it,
             // so the distortion is missing from the chain although it is on.
             C.VoiceStageOrder = {2, 1, 2, 3, 4};
         },
         {nullptr, nullptr, f3, nullptr, nullptr}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = MakeCard();
        k.set(*c);
        // The new settings reach the chain through this call. It must come before the pointer is
        // loaded, or the slots checked would be those of an earlier state.
        c->RebuildVoiceChain();
        const TPAMSynth::TVoiceEffectChain* chain = c->VoiceEffectChain.load();
        ASSERT_NE(chain, nullptr);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_TRUE(chain->Slots[i] == k.slots[i]) << i;
        // The entry function depends on whether any slot is filled; one stage in any position is
        // enough for the runner.
        const bool any = std::any_of(k.slots.begin(), k.slots.end(), [](Stage S) { return S != nullptr; });
        EXPECT_TRUE(chain->Entry == (any ? &TPAMSynth::VoiceChainRunner : &TPAMSynth::VoiceChainEmpty));
    }
}

struct Blocks {
    std::vector<float> L, R;
    // Both channels get the same sine, starting at phase 0 in each object, so a difference between
    // left and right afterwards comes from the stage.
    explicit Blocks(int32_t N, float Hz, float Rate, float A = 0.5f) : L(size_t(N)), R(size_t(N))
    {
        for (int32_t i = 0; i < N; ++i)
            L[size_t(i)] = R[size_t(i)] = A * std::sin(2.0f * std::numbers::pi_v<float> * Hz * float(i) / Rate);
    }
};

TEST(PamVoiceChain, DistortionWithoutWetOnlyClips)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    c->VoiceDist.On = 1;
    c->VoiceDist.ClipMode = 2;
    // With the wet part at 0 the clip curve is what remains to change the signal, which lets the
    // expected value be worked out sample by sample.
    c->VoiceDist.DryWet = 0;
    SetClipCurve(c->VoiceDist.Clip, 0.0f, 0.25f, 0.3f);
    c->RebuildVoiceChain();
    const int32_t n = c->Frames();
    Blocks b(n, 440.0f, float(c->Info->SampleRate), 0.9f);
    // The stage writes into the blocks it is given, so the input has to be copied first.
    const Blocks dry = b;
    c->VoiceDistStage(*c->PAMVoice(0), b.L.data(), b.R.data());
    for (int32_t i = 0; i < n; ++i) {
        const float x = dry.L[size_t(i)];
        // Above the Clip level a sample is replaced by Centre with the sample's own sign; at or
        // below it the sample passes unchanged. Both levels are read from the curve that
        // SetClipCurve filled in.
        const float want = std::fabs(x) > c->VoiceDist.Clip.Clip ? std::copysign(c->VoiceDist.Clip.Centre, x) : x;
        EXPECT_FLOAT_EQ(b.L[size_t(i)], want) << i;
        EXPECT_FLOAT_EQ(b.R[size_t(i)], want) << i;
    }
}

TEST(PamVoiceChain, RightOnlyPitchShiftShiftsBothChannelsAndLeftOnlyFFTModeLeavesBoth)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    c->VoicePitchShift.Mode[1] = 1;
    c->VoicePitchShift.Coarse = {7.0f, 7.0f};
    c->RebuildVoiceChain();
    // The same voice is used for all 40 blocks, so what the stage keeps per voice carries on from
    // one block to the next.
    TDSPPAMVoice3& v = *c->PAMVoice(0);
    const int32_t n = c->Frames();
    // The change is summed over all blocks, so no single block has to differ from its input.
    double changedL = 0, changedR = 0;
    for (int32_t block = 0; block < 40; ++block) {
        Blocks b(n, 440.0f, float(c->Info->SampleRate));
        const Blocks dry = b;
        c->VoicePitchShiftStage(v, b.L.data(), b.R.data());
        for (int32_t i = 0; i < n; ++i) {
            changedL += std::fabs(b.L[size_t(i)] - dry.L[size_t(i)]);
            changedR += std::fabs(b.R[size_t(i)] - dry.R[size_t(i)]);
        }
    }
    // Mode was set for the right side alone, yet the left channel must change as well.
    EXPECT_GT(changedL, 1.0);
    EXPECT_GT(changedR, 1.0);

    // Channel mode 1 with the left settings off: neither channel is filtered.
    c->FFTChannelMode = 1;
    c->FFTSettingsL.Enabled = false;
    c->FFTSettingsR.Enabled = true;
    Blocks b(n, 440.0f, float(c->Info->SampleRate));
    const Blocks dry = b;
    c->VoiceFFTStage(v, b.L.data(), b.R.data());
    // Exact equality: a stage that is off must leave the samples untouched, not merely close to
    // the input.
    EXPECT_EQ(b.L, dry.L);
    EXPECT_EQ(b.R, dry.R);
}

} // namespace
