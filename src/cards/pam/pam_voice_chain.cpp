// The voice effect chain of the Universal card: distortion, FFT filter, filters 3 and 4 and the
// pitch shifter on the stereo sum of each voice, in the order of their five positions. The
// chain is a record of routine pointers built on the parameter path; the render calls its
// entry once per voice and sub-block.

#include <algorithm>

#include "cards/pam/pam_synth.h"

namespace pam {

namespace {

// Modulation destinations of the card-wide chain parameters.
constexpr int32_t kDistGainParam = 153, kDistDryWetParam = 160;
constexpr int32_t kFilterParams[2][2] = {{57, 64}, {72, 79}}; // "C" of filter 3/4, left/right; Q, B follow
// Each kFFTBand value is the first of five consecutive destinations: 105 to 109 on the left, 110
// to 114 on the right.
constexpr int32_t kFFTCutoff[2] = {93, 94}, kFFTBandwidth[2] = {97, 98}, kFFTBase[2] = {101, 102},
                  kFFTRange[2] = {103, 104}, kFFTSmooth[2] = {123, 124}, kFFTBand[2] = {105, 110};
constexpr int32_t kShiftCoarse[2] = {127, 131}, kShiftFrq[2] = {129, 133};
constexpr float kCutoffScale = 800.0f;
// The left shifter scales its coarse modulation by VoicePitchShift.Factor instead, so equal
// modulation bends both channels alike only when that factor is 12.
constexpr float kRightShiftFactor = 12.0f;

} // namespace

void TPAMSynth::BuildChainRecord(TVoiceEffectChain& C) const
{
    C.Slots.fill(nullptr);
    C.Dist = nullptr;
    C.Post = nullptr;
    // VoiceStageOrder maps a stage to its position, so an order of {4, 0, 1, 2, 3} runs the
    // distortion last. Positions should be distinct, because a stage placed later replaces one
    // already in the same slot.
    auto place = [&](int32_t Stage, TVoiceStage Routine) {
        const int32_t at = std::clamp(VoiceStageOrder[size_t(Stage)], 0, 4);
        C.Slots[size_t(at)] = Routine;
    };
    if (VoiceDist.On) {
        place(0, &TPAMSynth::VoiceDistStage);
        C.Dist = SelectDistRoutine(VoiceDist.Type);
        C.Post = SelectPostClip(VoiceDist.ClipMode);
    }
    // One enabled side is enough to place the stage; the stage itself sorts out the channels.
    if (FFTSettingsL.Enabled || FFTSettingsR.Enabled) place(1, &TPAMSynth::VoiceFFTStage);
    if (VoiceFilters[0].Side[0].On || VoiceFilters[0].Side[1].On) place(2, &TPAMSynth::VoiceFilter3Stage);
    if (VoiceFilters[1].Side[0].On || VoiceFilters[1].Side[1].On) place(3, &TPAMSynth::VoiceFilter4Stage);
    if (VoicePitchShift.Mode[0] > 0 || VoicePitchShift.Mode[1] > 0) place(4, &TPAMSynth::VoicePitchShiftStage);
    const bool any = std::any_of(C.Slots.begin(), C.Slots.end(), [](TVoiceStage S) { return S != nullptr; });
    C.Entry = any ? &TPAMSynth::VoiceChainRunner : &TPAMSynth::VoiceChainEmpty;
}

void TPAMSynth::RebuildVoiceChain()
{
    cards::PluginLock lock(*this);
    InstallVoiceChain();
}

// Takes no lock itself, so callers must keep installs from overlapping. The new record is built in
// whichever of the two is not published, which is the first one when nothing has been published
// yet.
void TPAMSynth::InstallVoiceChain()
{
    const TVoiceEffectChain* now = VoiceEffectChain.load(std::memory_order_relaxed);
    TVoiceEffectChain& spare = now == &VoiceChains[0] ? VoiceChains[1] : VoiceChains[0];
    BuildChainRecord(spare);
    spare.Version = VoiceChainVersion.load(std::memory_order_relaxed);
    // The release store comes last and pairs with the acquire loads in the render routines, so a
    // reader that sees the new pointer also sees its filled slots and version.
    VoiceEffectChain.store(&spare, std::memory_order_release);
}

void TPAMSynth::VoiceChainRunner(TDSPPAMVoice3& V, float* L, float* R)
{
    const TVoiceEffectChain& c = *VoiceEffectChain.load(std::memory_order_acquire);
    // Slots run from 0 to 4 on the same buffers, so each stage receives the output of the one
    // before. Empty slots are skipped.
    for (TVoiceStage s : c.Slots)
        if (s) (this->*s)(V, L, R);
}

void TPAMSynth::VoiceDistStage(TDSPPAMVoice3&, float* L, float* R)
{
    const TVoiceEffectChain& c = *VoiceEffectChain.load(std::memory_order_acquire);
    // The record is loaded again here and may have been replaced since the runner read it,
    // possibly by one without distortion.
    if (!c.Dist) return;
    TDistInput in;
    in.DistGain = VoiceDist.Gain;
    in.DistGainFine = VoiceDist.GainFine;
    in.DistInpVol = VoiceDist.InpVol;
    in.DistDryWet = VoiceDist.DryWet;
    in.DistTrack = VoiceDist.TrackSrc > 0 ? SourceValue(VoiceDist.TrackSrc) * VoiceDist.TrackAmt : 0.0f;
    in.GainMod = ModValue(kDistGainParam);
    in.DryWetMod = ModValue(kDistDryWetParam);
    const int32_t n = Info->SamplesPerMs;
    // Both channels share one set of inputs, but each is processed by its own call over
    // SamplesPerMs samples. Without a clip routine, NoClip fills the argument.
    c.Dist(in, VoiceDist.Clip, c.Post ? c.Post : &NoClip, L, n);
    c.Dist(in, VoiceDist.Clip, c.Post ? c.Post : &NoClip, R, n);
}

void TPAMSynth::VoiceFFTStage(TDSPPAMVoice3& V, float* L, float* R)
{
    const int32_t n = Info->SamplesPerMs;
    auto input = [&](int32_t Side) {
        // A tracking value keeps the default of TFFTStageInput when no source is chosen. The
        // enable flag is fixed at 1 because the caller tests the side's own switch first.
        TFFTStageInput in;
        const TVoiceFFT& f = VoiceFFT[size_t(Side)];
        in.FFTFilterEnabled = 1;
        in.CutoffMod = ModValue(kFFTCutoff[Side]);
        if (f.CutoffTrackSrc > 0) in.CutoffTrack = SourceValue(f.CutoffTrackSrc) * f.CutoffTrackAmt;
        in.BandwidthMod = ModValue(kFFTBandwidth[Side]);
        if (f.BandwidthTrackSrc > 0) in.BandwidthTrack = SourceValue(f.BandwidthTrackSrc) * f.BandwidthTrackAmt;
        in.BaseMod = ModValue(kFFTBase[Side]);
        in.Base2Mod = ModValue(kFFTRange[Side]);
        in.SmoothMod = ModValue(kFFTSmooth[Side]);
        for (int32_t b = 0; b < 5; ++b)
            in.BandMod[b] = ModValue(kFFTBand[Side] + b);
        return in;
    };
    if (FFTSettingsL.Enabled) {
        const TFFTStageInput in = input(0);
        StageFFTFilter(&V.FFTL, in, L, n);
        // In channel mode 1 the right channel takes the left inputs but keeps its own filter state
        // in FFTR. It then depends on the left switch alone, and the right one is ignored.
        if (FFTChannelMode == 1) StageFFTFilter(&V.FFTR, in, R, n);
    }
    if (FFTChannelMode == 0 && FFTSettingsR.Enabled) StageFFTFilter(&V.FFTR, input(1), R, n);
}

namespace {

struct FilterValues {
    float Cutoff, Q, Bandwidth;
};

} // namespace

// Filter F (0 for filter 3, 1 for filter 4) on both channels; the right one takes the left
// settings in channel mode 1.
static void RunVoiceFilter(TPAMSynth& C, TDSPPAMVoice3& V, int32_t F, float Envelope, float* L, float* R)
{
    const TPAMSynth::TVoiceFilter& vf = C.VoiceFilters[size_t(F)];
    auto values = [&](int32_t Side) {
        const TPAMSynth::TVoiceFilterSide& s = vf.Side[size_t(Side)];
        const int32_t p = kFilterParams[F][Side];
        // Modulation and envelope are added before scaling: 0.25 from each raises the cutoff by
        // 0.5 * 800 = 400. Tracking uses the same scale, while Q and bandwidth take their
        // modulation unscaled.
        float cutoff = (C.ModValue(p) + Envelope) * kCutoffScale + s.Cutoff;
        if (s.TrackSrc > 0) cutoff += C.SourceValue(s.TrackSrc) * s.TrackAmt * kCutoffScale;
        return FilterValues{cutoff, s.Q + C.ModValue(p + 1), s.Bandwidth + C.ModValue(p + 2)};
    };
    auto run = [&](TDSPMultiFilter& Filter, const FilterValues& X, float* B) {
        TDSPFilter& f = Filter.Filter();
        f.BeginUpdate();
        f.SetCutoff(X.Cutoff);
        f.SetResonance(X.Q);
        f.SetBandwidth(X.Bandwidth);
        f.EndUpdate();
        Filter.ProcessInPlace(B);
    };
    const FilterValues left = values(0);
    // Filter 3 uses entries 0 and 1 of MoreFilters and filter 4 uses 2 and 3, left before right,
    // so no two channels share filter state.
    run(V.MoreFilters[size_t(2 * F)], left, L);
    run(V.MoreFilters[size_t(2 * F + 1)], vf.ChannelMode == 0 ? values(1) : left, R);
}

void TPAMSynth::VoiceFilter3Stage(TDSPPAMVoice3& V, float* L, float* R)
{
    // The envelope value is read once per call and moves the cutoff of both channels.
    RunVoiceFilter(*this, V, 0, ExtraEnv(4), L, R);
}

void TPAMSynth::VoiceFilter4Stage(TDSPPAMVoice3& V, float* L, float* R)
{
    RunVoiceFilter(*this, V, 1, ExtraEnv(5), L, R);
}

void TPAMSynth::VoicePitchShiftStage(TDSPPAMVoice3& V, float* L, float* R)
{
    const TVoicePitchShift& p = VoicePitchShift;
    // The bend is the sum of scaled modulation, coarse and fine: with a factor of 12, modulation
    // 0.5, coarse 1 and fine 0.25 give 7.25.
    V.BendL.SetBend(ModValue(kShiftCoarse[0]) * p.Factor + p.Coarse[0] + p.Fine[0],
                    p.ShiftFrq[0] + ModValue(kShiftFrq[0]));
    V.BendL.ProcessInPlace(L);
    // Channel mode 1 makes the right shifter read the left settings and modulation; BendR still
    // keeps its own state.
    const int32_t side = p.ChannelMode == 1 ? 0 : 1;
    V.BendR.SetBend(ModValue(kShiftCoarse[side]) * kRightShiftFactor + p.Coarse[size_t(side)] + p.Fine[size_t(side)],
                    p.ShiftFrq[size_t(side)] + ModValue(kShiftFrq[side]));
    V.BendR.ProcessInPlace(R);
}

} // namespace pam
