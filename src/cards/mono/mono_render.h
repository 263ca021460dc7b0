#pragma once

// What the mono-synth card bases share at render time: the five distortion routines, the
// glide and cutoff arithmetic, the per-voice modulation update and the two operations that put
// one voice into the card's stereo output. The card bases hold one and set its fields from
// their parameters; everything here runs on the audio thread and allocates nothing.

#include <cstdint>
#include <string>

#include "cards/mono/mono_voices.h"
#include "cards/mono/stereo_dc_block.h"

namespace mono {

inline constexpr int32_t kDistNone = 0, kDistClip = 1, kDistSym = 2, kDistXClip = 3, kDistCCX = 4, kDistNormalized = 5;

// Display texts of the family, value rounded to the nearest integer first.
std::string GetEnvCurveText(float Value);
std::string GetLFOSignText(float Value);
std::string GetDistortionModeText(float Value);

// The controller-derived values the modulation update reads, as the card keeps them.
struct ControllerInputs {
    float Vibrato = 0.0f;         // vibrato amount
    float PitchBendOffset = 0.0f; // semitones
    float CutoffModAmount = 0.0f; // cutoff-modulation amount
    float C70 = 0.0f, C71 = 0.0f, C74 = 0.0f, C92 = 0.0f;
    float TotalTune = 0.0f; // semitones
    bool operator==(const ControllerInputs&) const = default;
};

class MonoSynthRender;
using DistortRoutine = void (*)(MonoSynthRender& Self, float* Block, int32_t Count, float Drive);

class MonoSynthRender {
public:
    MonoSynthRender();

    void SelectPreFilterDistortion() { PreRoutine = RoutineFor(PreDistMode); }
    void SelectPostFilterDistortion() { PostRoutine = RoutineFor(PostDistMode); }
    static DistortRoutine RoutineFor(int32_t Mode);

    static void DistortNone(MonoSynthRender& Self, float* Block, int32_t Count, float Drive);
    static void DistortClip(MonoSynthRender& Self, float* Block, int32_t Count, float Drive);
    static void DistortSym(MonoSynthRender& Self, float* Block, int32_t Count, float Drive);
    static void DistortXClip(MonoSynthRender& Self, float* Block, int32_t Count, float Drive);
    static void DistortCCX(MonoSynthRender& Self, float* Block, int32_t Count, float Drive);
    static void DistortNormalized(MonoSynthRender& Self, float* Block, int32_t Count, float Drive);

    // Glide in samples from the Glide Time parameter and the portamento controllers 65 and 5/37.
    void UpdateGlideTime(float PortamentoSwitch, float PortamentoTime);
    // Cutoff and CutoffFine (0..1000 each) to the base cutoff note.
    void SetCutoff(float Coarse, float Fine);
    // ModEnvRelease reaches the volume envelope too on cards without one of their own.
    void SetModEnvRelease(TDSPMonoSynthVoice& Voice, int32_t Ms) const;

    // Per active voice, once per block, before its generators run.
    void UpdateVoiceModulation(TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs);
    // The generators' pitch of the voice just updated under Inputs, its LFO, envelope and glide
    // where the update left them.
    float PitchFor(const TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs) const;
    // Block holds the voice's one-millisecond mono block; Output is interleaved stereo. Copy
    // overwrites, Mix adds. True when the voice has ended and is now free.
    bool CopyVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output, const ControllerInputs& Inputs);
    bool MixVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output, const ControllerInputs& Inputs);

    // As CopyVoiceToOutput with the card's DC blocker after it, for a card whose one sounding
    // voice is the whole output: the voice filter (a second-order Butterworth), the gain and
    // the blocker run in one loop, so that their recurrences overlap; the result is the
    // separate passes' bit for bit. Only when FitsDCBlocked.
    static bool FitsDCBlocked(const TDSPMonoSynthVoice& Voice, const TStereoDCBlock& DC, int32_t Frames);
    bool CopyVoiceDCBlocked(TDSPMonoSynthVoice& Voice, float* Block, float* Output, const ControllerInputs& Inputs,
                            TStereoDCBlock& DC, float SampleRate);

    // Gain a block ends at when it moves from Previous toward Target; Constant when no ramp.
    static float NextGain(float Previous, float Target, bool& Constant);

    float PreDrive = 1.0f, PostDrive = 1.0f;
    float ClipLevel = 1.0f, ClipThreshold = 1.0f;
    float GlideSamples = 0.0f, GlideRecip = 0.0f;
    float CutoffBase = 0.0f;
    float LFODelaySamples = 0.0f;
    float LFOToPitch = 0.0f, LFOToCutoff = 0.0f, LFOToVolume = 0.0f;
    float EnvToPitch = 0.0f, EnvToCutoff = 0.0f;
    float VolumeReleaseScale = 1.0f;
    float GlideTimeSamples = 0.0f;
    DistortRoutine PreRoutine = DistortNone;
    DistortRoutine PostRoutine = DistortNone;
    int32_t PreDistMode = 0, PostDistMode = 0;
    float DistortionRunning = 0.0f;
    uint8_t LFOAbs = 0;
    uint8_t HasVolumeEnvelope = 0;
    // Set by a card, per block, when it multiplies the LFO's value only by factors that are
    // zero: with the render's own factors zero too, the LFO only moves on and reads as 0, which
    // gives every sum it enters what its true value would (a zero product of either sign).
    bool CardIgnoresLFO = false;
    // Test seam: false works out at every block what the render otherwise keeps while its
    // inputs stay (a voice filter's kind, the cutoff's frequency) and runs an unheard LFO in full.
    bool KeepsBlockWork = true;

    float ModPitch = 0.0f;
    float ModEnvLevel = 0.0f;
    float ModLFOValue = 0.0f;
    // The frequency last handed to a voice filter.
    float CutoffHz = 0.0f;

private:
    // Whether the pitch, cutoff and volume sums take the LFO through zero factors this block.
    bool LFOUnheard(const ControllerInputs& Inputs) const
    {
        return LFOToPitch + Inputs.Vibrato == 0.0f && Inputs.CutoffModAmount + Inputs.C70 + LFOToCutoff == 0.0f &&
               LFOToVolume + Inputs.C92 == 0.0f;
    }
    // A block's gain: Step per sample from From, and from the frame Split on (a release taken
    // inside the block) Step2 per sample from From2.
    struct BlockGain {
        float From = 0.0f, Step = 0.0f;
        int32_t Split = 0;
        float From2 = 0.0f, Step2 = 0.0f;
    };
    // The voice filter's cutoff from the modulation update's values, the envelope at EnvLevel.
    void SetVoiceCutoff(TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs, float EnvLevel);
    // The voice filter over the Count samples of Block; where the generators let the modulation
    // envelope go inside the block, in two parts, the cutoff following the envelope's release.
    void FilterVoice(TDSPMonoSynthVoice& Voice, float* Block, const ControllerInputs& Inputs, int32_t Count);
    // Ticks the volume envelope; the gain of the block of Count samples.
    BlockGain StartGain(TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs, int32_t Count);
    float VolumeTarget(const TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs) const;
    void ReleaseInside(TDSPMonoSynthVoice& Voice, const ControllerInputs& Inputs, int32_t Count, BlockGain& Gain);
    // Counts the block off; true when the voice has ended and is now free.
    static bool FinishVoice(TDSPMonoSynthVoice& Voice, int32_t Count);
    bool RenderVoice(TDSPMonoSynthVoice& Voice, float* Block, float* Output, const ControllerInputs& Inputs, bool Mix);
};

} // namespace mono
