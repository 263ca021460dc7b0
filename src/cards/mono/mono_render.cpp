/*
 * Turns a voice's raw millisecond block into stereo output. UpdateVoiceModulation runs first: it
 * sets the LFO value, envelope level, pitch and cutoff that the later steps read from the shared
 * render object. The block then passes through the first distortion, the filter, the second
 * distortion and a gain ramp that follows the volume envelope. CopyVoiceDCBlocked does the same
 * with a DC blocker behind the gain, joining filter, gain and blocker in one loop where it can. A
 * note-off inside the block divides the filtering and the gain ramp at its frame.
 */
#include "cards/mono/mono_render.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/filter_butterworth.h"
#include "foundation/conversions.h"

namespace mono {

namespace {

int32_t Rounded(float Value) { return int32_t(std::lround(Value)); }

} // namespace

std::string GetEnvCurveText(float Value)
{
    // Values are rounded first, so 1.6 reads "x2"; whatever falls outside 1 to 10 reads "Linear".
    const int32_t v = Rounded(Value);
    if (v == 1) return "DBScale";
    if (v >= 2 && v <= 10) return "x" + std::to_string(v);
    return "Linear";
}

std::string GetLFOSignText(float Value)
{
    switch (Rounded(Value)) {
    case 0:
        return "+/-";
    case 1:
        return "Abs";
    default:
        return "";
    }
}

std::string GetDistortionModeText(float Value)
{
    static const char* const kNames[] = {"None", "Clip", "Sym", "XClip", "CCX", "X?"};
    const int32_t v = Rounded(Value);
    return v >= 0 && v <= 5 ? kNames[v] : "";
}

MonoSynthRender::MonoSynthRender()
{
    SelectPreFilterDistortion();
    SelectPostFilterDistortion();
}

// A mode with no case of its own gets the clipper, so the result can be called without a null
// check.
DistortRoutine MonoSynthRender::RoutineFor(int32_t Mode)
{
    switch (Mode) {
    case kDistNone:
        return DistortNone;
    case kDistSym:
        return DistortSym;
    case kDistXClip:
        return DistortXClip;
    case kDistCCX:
        return DistortCCX;
    case kDistNormalized:
        return DistortNormalized;
    default:
        return DistortClip;
    }
}

void MonoSynthRender::DistortNone(MonoSynthRender&, float*, int32_t, float) {}

// A sample past the threshold jumps to ClipLevel, which is a separate setting from the threshold,
// so the curve may have a step there.
void MonoSynthRender::DistortClip(MonoSynthRender& Self, float* Block, int32_t Count, float Drive)
{
    for (int32_t i = 0; i < Count; ++i) {
        const float y = Block[i] * Drive;
        Block[i] = y < -Self.ClipThreshold ? -Self.ClipLevel : y > Self.ClipThreshold ? Self.ClipLevel : y;
    }
}

void MonoSynthRender::DistortSym(MonoSynthRender&, float* Block, int32_t Count, float Drive)
{
    // With drive 0, a is 0.0001 and b about 0.1001: the sine sees roughly 0.1 * s and g brings it
    // back to about s, so the effect fades in from near unity. The small constant keeps a above
    // zero.
    const float a = 32.0f * Drive * Drive + 0.0001f;
    const float b = a >= 1.0f ? 1.1f : std::sin(a) + 0.1f;
    const float g = 1.0f / b;
    for (int32_t i = 0; i < Count; ++i) {
        const float s = Block[i];
        Block[i] = std::sin(s * (a + 0.1f - a * s)) * g;
    }
}

void MonoSynthRender::DistortXClip(MonoSynthRender&, float* Block, int32_t Count, float Drive)
{
    const float a = std::pow(5.0f, Drive * Drive) - 1.0f;
    for (int32_t i = 0; i < Count; ++i) {
        // At drive 0 a full-scale sample gives t = 0.49995, just short of the wrap at 0.5. Without
        // the 0.9999 it would reach 0.5 and come out as -0.8 instead of about +0.8.
        const float t = (a + 0.5f) * Block[i] * 0.9999f;
        Block[i] = (t - std::floor(t + 0.5f)) * 1.6f;
    }
}

// The arcsine of a sine folds the driven sample into a triangle between -pi/2 and pi/2. Below a =
// 1, dividing by sin(a) brings a full-scale sample back to full scale; from there on the peak may
// reach about 1.57.
void MonoSynthRender::DistortCCX(MonoSynthRender&, float* Block, int32_t Count, float Drive)
{
    const float a = 32.0f * Drive * Drive * Drive + 0.0001f;
    const float b = a >= 1.0f ? 1.0f : std::sin(a);
    const float g = 1.0f / b;
    for (int32_t i = 0; i < Count; ++i)
        Block[i] = std::asin(std::sin(a * Block[i])) * g;
}

void MonoSynthRender::DistortNormalized(MonoSynthRender& Self, float* Block, int32_t Count, float Drive)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < Count; ++i)
        sum += std::fabs(Block[i]);
    // The mean level of the last block counts as one more sample of this one, which carries the
    // level across blocks. The value must therefore belong to the signal being distorted;
    // RenderVoice swaps it for each mixed voice.
    const float m = (Self.DistortionRunning + sum) / float(Count + 1);
    Self.DistortionRunning = m;
    // The floor keeps the gain finite on silence. With a mean of 0.1 and a drive of 0.01, k is 10.
    const float d = std::max(std::fabs(m), 0.001f);
    const float k = Drive * 100.0f / d;
    for (int32_t i = 0; i < Count; ++i)
        Block[i] = std::clamp(Block[i] * k, -1.0f, 1.0f);
}

void MonoSynthRender::UpdateGlideTime(float PortamentoSwitch, float PortamentoTime)
{
    // The portamento time is a factor on the base glide time and counts while the switch is on. A
    // glide of zero samples is harmless in PitchFor, whose test against the elapsed samples then
    // fails and leaves the reciprocal unread.
    GlideSamples = GlideTimeSamples;
    if (PortamentoSwitch >= 0.5f) GlideSamples *= PortamentoTime;
    GlideRecip = ReciprocalF(GlideSamples);
}

void MonoSynthRender::SetCutoff(float Coarse, float Fine)
{
    // Fine adds at most a quarter of the range at 1000, and the sum stops at 1. Squaring gives the
    // low end more travel: coarse 500 with fine 0 is 0.25 * 22050 = 5512.5 Hz. The result is kept
    // as a note so that modulation adds in semitones.
    const float c = std::min(Coarse / 1000.0f + Fine / 1000.0f * 0.25f, 1.0f);
    CutoffBase = FastHzToNote(22050.0f * c * c);
}

void MonoSynthRender::SetModEnvRelease(TDSPMonoSynthVoice& Voice, int32_t Ms) const
{
    Voice.ModEnvelope.Stage(5).SetLength(Ms);
    // Cards without a volume envelope of their own derive its release from the modulation
    // envelope's, scaled.
    if (!HasVolumeEnvelope) Voice.VolumeEnvelope.Stage(5).SetLength(RoundF(float(Ms) * VolumeReleaseScale));
}

void MonoSynthRender::UpdateVoiceModulation(TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs)
{
    // During the delay the LFO is not processed at all, so its movement begins when the delay
    // ends.
    if (float(Voice.SamplesSinceStart) < LFODelaySamples) {
        ModLFOValue = 0.0f;
    } else if (KeepsBlockWork && CardIgnoresLFO && LFOUnheard(Inputs)) {
        Voice.ModLFO.SkipSample();
        ModLFOValue = 0.0f;
    } else {
        Voice.ModLFO.Process();
        const float out = Voice.ModLFO.OutputValue;
        ModLFOValue = out;
        // In this mode the sign comes from the amplitude setting, so the output stays on one side
        // of zero.
        if (LFOAbs) ModLFOValue = Voice.ModLFO.GetAmplitude() < 0.0f ? -std::fabs(out) : std::fabs(out);
    }
    Voice.ModEnvelope.Tick(nullptr);
    ModEnvLevel = Voice.ModEnvelope.Output;
    Voice.LastPitch = float(Voice.SoundingKey);
    // PitchFor and SetVoiceCutoff read ModLFOValue or the envelope level, so both must follow the
    // LFO and envelope steps above.
    ModPitch = PitchFor(Voice, Inputs);
    SetVoiceCutoff(Voice, Inputs, ModEnvLevel);
}

void MonoSynthRender::SetVoiceCutoff(TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs, float EnvLevel)
{
    // The sum is in semitones: an EnvToCutoff of 24 at envelope level 0.5 raises the cutoff by 12,
    // doubling its frequency.
    const float note = (Inputs.CutoffModAmount + Inputs.C70 + LFOToCutoff) * ModLFOValue + CutoffBase +
                       (Inputs.C71 * 60.0f + EnvToCutoff) * EnvLevel + Inputs.C74 * 60.0f;
    // A steady cutoff note is the common case: its frequency is taken once.
    const uint32_t bits = std::bit_cast<uint32_t>(note);
    // Comparing bits instead of floats also lets a repeated NaN match, so it is not converted anew
    // each block.
    if (!KeepsBlockWork || !Voice.CutoffKnown || bits != Voice.CutoffNoteBits) {
        const float f = FastNoteToHz(note);
        // An infinite or NaN frequency becomes the upper limit, since a clamp alone would let NaN
        // through to the filter.
        Voice.CutoffNoteHz = std::isfinite(f) ? std::clamp(f, 0.001f, 22050.0f) : 22050.0f;
        Voice.CutoffNoteBits = bits;
        Voice.CutoffKnown = true;
    }
    const float hz = Voice.CutoffNoteHz;
    CutoffHz = hz;
    Voice.Filter.Filter().SetCutoff(hz);
}

void MonoSynthRender::FilterVoice(TDSPMonoSynthVoice& Voice, float* Block, const ControllerInputs& Inputs,
                                  int32_t Count)
{
    // A result equal to Count means the cutoff holds for the whole block.
    const int32_t k = Voice.GeneratorReleaseFrame(Count);
    if (k == Count) [[likely]] {
        Voice.Filter.ProcessInPlace(Block);
        return;
    }
    // The generators let the modulation envelope go at k: the cutoff follows it from there.
    Voice.Filter.ApplyPendingType();
    // The pending type is applied before this reference is taken, because a type change may put
    // another filter object in place. Both parts then run through the same object, which carries
    // its history over the split.
    TDSPFilter& f = Voice.Filter.Filter();
    f.ApplyQueuedParameters();
    f.RunThrough(Block, Block, k);
    SetVoiceCutoff(Voice, Inputs, Voice.ModEnvelope.Output);
    f.RunThrough(Block + k, Block + k, Count - k);
}

float MonoSynthRender::PitchFor(const TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs) const
{
    const float key = float(Voice.SoundingKey);
    const float since = float(Voice.SamplesSinceStart);
    // The glide is linear in semitones: from 60 to 72, halfway through GlideSamples, p is 66.
    // Elapsed samples advance in FinishVoice, so the pitch moves once a block.
    const float p =
        since < GlideSamples ? Voice.GlideStartPitch + since * GlideRecip * (key - Voice.GlideStartPitch) : key;
    return (LFOToPitch + Inputs.Vibrato) * ModLFOValue + Inputs.PitchBendOffset + ModEnvLevel * EnvToPitch + p +
           Inputs.TotalTune;
}

// Gives the gain to reach by the block's end, slowing large jumps to avoid clicks. From 0 towards
// 0.5 it goes to 0.25, then 0.4375. At a distance of 0.8 the factor 1 - ad is 0.2, which meets the
// fixed fifth used beyond it. Constant tells the caller to hold the target without a ramp.
float MonoSynthRender::NextGain(float Previous, float Target, bool& Constant)
{
    const float d = Target - Previous;
    const float ad = std::fabs(d);
    Constant = Target == Previous || ad < 0.001f;
    if (Constant) return Target;
    if (ad < 0.01f) return Target;
    if (ad <= 0.8f) return Previous + d * (1.0f - ad);
    return Previous + 0.2f * d;
}

bool MonoSynthRender::CopyVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output,
                                        const ControllerInputs& Inputs)
{
    return RenderVoice(Voice, Block, Output, Inputs, false);
}

bool MonoSynthRender::MixVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output,
                                       const ControllerInputs& Inputs)
{
    return RenderVoice(Voice, Block, Output, Inputs, true);
}

float MonoSynthRender::VolumeTarget(const TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs) const
{
    const float level = Voice.VolumeEnvelope.Output;
    // Deep LFO modulation can push the factor below zero, as a depth of 1.5 at LFO -1 gives -0.5;
    // the floor makes that silence instead of an inverted signal.
    return std::max(((LFOToVolume + Inputs.C92) * ModLFOValue + 1.0f) * Voice.Gain * level, 0.0f);
}

MonoSynthRender::BlockGain MonoSynthRender::StartGain(TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs,
                                                      int32_t Count)
{
    Voice.VolumeReleasedFrame = 0;
    Voice.VolumeEnvelope.Tick(nullptr);
    const float target = VolumeTarget(Voice, Inputs);
    bool constant = false;
    const float from = Voice.PreviousGain;
    const float to = NextGain(from, target, constant);
    BlockGain g;
    // From 0.2 towards 0.6, NextGain gives 0.44, so over 48 frames the step is 0.005.
    g.Step = constant || Count == 0 ? 0.0f : (to - from) / float(Count);
    g.From = constant ? to : from;
    // A split at Count means a single ramp; ReleaseInside lowers it when the note ends inside the
    // block.
    g.Split = Count;
    Voice.PreviousGain = to;
    if (Voice.PendingReleaseFrame > 0) [[unlikely]]
        ReleaseInside(Voice, Inputs, Count, g);
    return g;
}

// The block's ticks have run held; the envelopes let go here, and the volume envelope's first
// release tick is heard from the frame of the note-off on.
void MonoSynthRender::ReleaseInside(TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs, int32_t Count,
                                    BlockGain& Gain)
{
    const int32_t k = Voice.PendingReleaseFrame;
    // Read before the release and the tick below change the envelope's output.
    const float held = Voice.VolumeEnvelope.Output;
    Voice.TakePendingRelease();
    if (k >= Count) return; // the next block's ticks release
    Voice.VolumeReleasedFrame = k;
    Voice.VolumeHeldOutput = held;
    // Adding the step k times repeats the rounding of the gain loops, so the second ramp starts at
    // the very gain where the first one ends.
    float at = Gain.From;
    for (int32_t i = 0; i < k; ++i)
        at += Gain.Step;
    Voice.VolumeEnvelope.Tick(nullptr);
    bool constant = false;
    const float to = NextGain(at, VolumeTarget(Voice, Inputs), constant);
    Gain.Split = k;
    Gain.From2 = constant ? to : at;
    // The early return above keeps Count - k positive: a release at frame 30 of 48 leaves 18
    // frames for this ramp.
    Gain.Step2 = constant ? 0.0f : (to - at) / float(Count - k);
    Voice.PreviousGain = to;
}

// Runs after the block has been written, so the envelope's last block is still heard before the
// voice becomes free. True tells the caller that the voice has ended.
bool MonoSynthRender::FinishVoice(TDSPMonoSynthVoice& Voice, int32_t Count)
{
    Voice.SamplesSinceStart += Count;
    if (Voice.State == kVoiceReleased) Voice.SamplesSinceRelease += Count;
    if (Voice.VolumeEnvelope.State == TEnvStages::kStopped) {
        Voice.State = kVoiceFree;
        return true;
    }
    return false;
}

namespace {
// Frames From .. To of Block, gained from G by Step a sample, into both channels of Output.
[[gnu::always_inline]] inline void GainInto(const float* Block, float* Output, int32_t From, int32_t To, float G,
                                            float Step, bool Mix)
{
    for (int32_t i = From; i < To; ++i) {
        const float y = Block[i] * G;
        if (Mix) {
            Output[2 * i] += y;
            Output[2 * i + 1] += y;
        } else {
            Output[2 * i] = y;
            Output[2 * i + 1] = y;
        }
        G += Step;
    }
}
} // namespace

bool MonoSynthRender::RenderVoice(TDSPMonoSynthVoice& Voice, float* Block, float* Output,
                                  const ControllerInputs& Inputs, bool Mix)
{
    const int32_t n = Voice.Info->SamplesPerMs;
    // Mixed voices share this render object, so each brings its own running level for the
    // normalizing distortion, one before the filter and one after it.
    if (Mix) DistortionRunning = Voice.PreDistState;
    PreRoutine(*this, Block, n, PreDrive);
    if (Mix) Voice.PreDistState = DistortionRunning;
    FilterVoice(Voice, Block, Inputs, n);
    if (Mix) DistortionRunning = Voice.PostDistState;
    PostRoutine(*this, Block, n, PostDrive);
    if (Mix) Voice.PostDistState = DistortionRunning;

    const BlockGain g = StartGain(Voice, Inputs, n);
    if (g.Split < n) [[unlikely]] {
        GainInto(Block, Output, 0, g.Split, g.From, g.Step, Mix);
        GainInto(Block, Output, g.Split, n, g.From2, g.Step2, Mix);
    } else {
        GainInto(Block, Output, 0, n, g.From, g.Step, Mix);
    }
    return FinishVoice(Voice, n);
}

bool MonoSynthRender::FitsDCBlocked(const TDSPMonoSynthVoice& Voice, const TStereoDCBlock& DC, int32_t Frames)
{
    // The blocker is run once and its result written to both channels, which holds only while the
    // two channels' states agree.
    return Voice.Info->SamplesPerMs == Frames && DC.Agrees();
}

namespace {

// Gain, then DC blocking, into both channels; Block keeps the gained samples and the
// result says whether any was not zero. With a biquad, it filters each sample first.
template <bool Filtered>
[[gnu::always_inline]] inline bool GainAndBlockBody(float* Block, float* Output, int32_t Count, float Gain, float Step,
                                                    TButterworthRecord* Biquad, TStereoDCBlock::MonoStep& DC)
{
    // Locals, so that the recurrences keep their state in registers whatever the blocks alias.
    TButterworthRecord f = Filtered ? *Biquad : TButterworthRecord{};
    TStereoDCBlock::MonoStep dc = DC;
    uint32_t loud = 0;
    for (int32_t i = 0; i < Count; ++i) {
        const float x = Filtered ? f.Step(Block[i]) : Block[i];
        const float y = x * Gain;
        Block[i] = y;
        // Collects the bits of every gained sample; the mask at the return drops the sign, so a
        // block of 0.0 and -0.0 counts as silent.
        loud |= std::bit_cast<uint32_t>(y);
        const float d = dc(y);
        Output[2 * i] = d;
        Output[2 * i + 1] = d;
        Gain += Step;
    }
    if (Filtered) *Biquad = f;
    DC = dc;
    return (loud & 0x7fffffffu) != 0;
}

template <bool Filtered>
bool GainAndBlockPlain(float* Block, float* Output, int32_t Count, float Gain, float Step, TButterworthRecord* Biquad,
                       TStereoDCBlock::MonoStep& DC)
{
    return GainAndBlockBody<Filtered>(Block, Output, Count, Gain, Step, Biquad, DC);
}

// The same in the three-operand encoding where the processor has it: the two-operand forms
// copy the filter's history a sample, and the loop is bound by its instructions as much as by
// its recurrences. The arithmetic is the same, bit for bit.
template <bool Filtered>
__attribute__((target("avx"))) bool GainAndBlockVex(float* Block, float* Output, int32_t Count, float Gain, float Step,
                                                    TButterworthRecord* Biquad, TStereoDCBlock::MonoStep& DC)
{
    return GainAndBlockBody<Filtered>(Block, Output, Count, Gain, Step, Biquad, DC);
}

template <bool Filtered>
bool GainAndBlock(float* Block, float* Output, int32_t Count, float Gain, float Step, TButterworthRecord* Biquad,
                  TStereoDCBlock::MonoStep& DC)
{
    // The processor is asked once, on the first call of each instantiation.
    static const bool vex = __builtin_cpu_supports("avx");
    return vex ? GainAndBlockVex<Filtered>(Block, Output, Count, Gain, Step, Biquad, DC)
               : GainAndBlockPlain<Filtered>(Block, Output, Count, Gain, Step, Biquad, DC);
}

} // namespace

bool MonoSynthRender::CopyVoiceDCBlocked(TDSPMonoSynthVoice& Voice, float* Block, float* Output,
                                         const ControllerInputs& Inputs, TStereoDCBlock& DC, float SampleRate)
{
    const int32_t n = Voice.Info->SamplesPerMs;
    PreRoutine(*this, Block, n, PreDrive);
    TDSPMultiFilter& filter = Voice.Filter;
    filter.ApplyPendingType();
    // The second-order Butterworths filter a block with their record's step alone. The same
    // filter object under the same type number is the same kind as at the last block.
    const TDSPFilter* held = &filter.Filter();
    if (!KeepsBlockWork || held != Voice.SeenFilter || filter.FilterType() != Voice.SeenFilterType) {
        // Null for other kinds of filter, which sends the block through FilterVoice below.
        Voice.SeenBiquad = dynamic_cast<TButterworthFilter1*>(&filter.Filter());
        Voice.SeenFilter = held;
        Voice.SeenFilterType = filter.FilterType();
    }
    TButterworthFilter1* biquad = Voice.SeenBiquad;
    // A cutoff that turns inside the block filters in two parts, apart from the gain.
    const bool fused = biquad && PostRoutine == DistortNone && biquad->MsLengthFor(Block) == n &&
                       Voice.GeneratorReleaseFrame(n) == n;
    // In the fused case the filtering waits for the gain loop, so the queued parameters must be
    // applied here. Any post distortion rules this out, as it has to work between filter and gain.
    if (fused) {
        biquad->ApplyQueuedParameters();
    } else {
        FilterVoice(Voice, Block, Inputs, n);
        PostRoutine(*this, Block, n, PostDrive);
    }
    const BlockGain g = StartGain(Voice, Inputs, n);
    // The blocker's state is worked on as a local copy and handed back by FinishMono, so both
    // parts of a split block continue the same state.
    TStereoDCBlock::MonoStep dc = DC.StartMono(SampleRate);
    TButterworthRecord* record = fused ? &biquad->Biquad : nullptr;
    bool loud;
    if (g.Split < n) [[unlikely]] {
        const auto run = [&](int32_t From, int32_t Count, float Gain, float Step) {
            return fused ? GainAndBlock<true>(Block + From, Output + 2 * From, Count, Gain, Step, record, dc)
                         : GainAndBlock<false>(Block + From, Output + 2 * From, Count, Gain, Step, record, dc);
        };
        loud = run(0, g.Split, g.From, g.Step);
        // The call stands left of the || because a loud first part would otherwise skip rendering
        // the second.
        loud = run(g.Split, n - g.Split, g.From2, g.Step2) || loud;
    } else {
        loud = fused ? GainAndBlock<true>(Block, Output, n, g.From, g.Step, record, dc)
                     : GainAndBlock<false>(Block, Output, n, g.From, g.Step, record, dc);
    }
    // For a silent block the blocker's output, which may still carry a decaying tail, is replaced
    // by the zeros themselves.
    if (!loud)
        for (int32_t i = 0; i < n; ++i)
            Output[2 * i] = Output[2 * i + 1] = Block[i];
    DC.FinishMono(dc, loud);
    return FinishVoice(Voice, n);
}

} // namespace mono
