#pragma once

// The card-level engine state that parameter changes write, by role. The card's parameter-
// changed operation hands each change here; voices read the state at their next control update
// and the card pushes the per-voice settings (envelopes, filters, shapers) from it.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "cards/zrp/zrp_role_map.h"
#include "dsp/mp_envelope_playback.h"

namespace zrp {

struct FilterSide {
    int32_t Type = 0;
    float Cutoff = 0;
    float Q = 0;
    float Bandwidth = 0;
    std::array<float, 5> CutoffMods{}; // Env1, Env2, LFO1, LFO2, LFO3 as linear gains
};

struct FilterSettings {
    bool On = false;
    int32_t ChannelMode = 0;
    bool Separate = true; // even channel modes keep the sides apart
    bool ModeBelow2 = true;
    FilterSide Left, Right;
};

struct ShaperSettings {
    bool On = false;
    int32_t ChannelMode = 0;
    float AmountL = 0, AmountR = 0;
    int32_t TypeL = 0, TypeR = 0;
    int32_t RouteL = 0, RouteR = 0;
};

struct ModRow {
    float Amount = 0;
    int32_t Source = 0;
    int32_t Dest = 0;
};

struct MatrixState {
    std::vector<ModRow> Active; // reserved for every row, so rebuilding never allocates
    bool Rebuild = false;
    bool IsActive = false;
};

struct EnvelopeSettings {
    float Attack = 0, Decay = 0, Release = 0; // ms
    float Sustain = 0;
    float Amount = 0;
    int32_t Curve = 0;
    int32_t ScaleBy = 0;
    float ScaleTo = 1;
    float Speed = 1;
    float DelayMs = 0;
    bool AmountOff = false;
};

struct ModEnvState {
    bool Enabled = false;
    float Amp = 0;
    int32_t Retrigger = 0;
    bool Retrigger2 = false;
    int32_t TrackSpeedSource = 0, TrackAmpSource = 0;
    float TrackSpeedAmount = 0, TrackAmpAmount = 0;
};

struct OscEnvSettings {
    float DelayMs = 0, AttackMs = 0, HoldMs = 0, Decay2Ms = 0, Attack2Ms = 0, DecayMs = 0, ReleaseMs = 0;
    float Sustain = 0;
    float AmpRaw = 0, AmpClamped = 0, Pitch = 0, Pan = 0;
    int32_t Curve = 0;
    float Speed = 1, Amp = 1;
    int32_t Loop = 0;
};

struct XyPadState {
    bool Enabled = false;
    float X = 0, Y = 0;
    int32_t XSource = 0, YSource = 0;
    float XAmount = 0, YAmount = 0;
};

struct AbcdPadState {
    bool Enabled = false;
    int32_t Mode = 0;
    float AcBd = 0, AbCd = 0; // x and y
    int32_t AcBdSource = 0, AbCdSource = 0;
    float AcBdAmount = 0, AbCdAmount = 0;
    std::array<float, 4> Weights{}; // A, B, C, D
};

// The corner weights of an ABCD pad at x (AC/BD) and y (AB/CD).
std::array<float, 4> PadWeights(float X, float Y);

// The envelope-time factor of a received attack-time (73) or release-time (72) controller
// value 0..1: 0.001 at 0, 1 at 0.75, 10 at 1.
float ControllerTimeFactor(float Value);

class EngineState {
public:
    // Value reads the current value of a parameter in its own units.
    EngineState(const RoleMap& Map, std::function<float(int32_t Param)> Value);

    // Applies a parameter's new value by its role; parameters without a role change nothing.
    void ParameterChanged(int32_t Param);
    void ChangedForRoles(int32_t First, int32_t Last);

    // Rebuilds a matrix's active rows from the current values (Matrix 1 or 2).
    void BuildMatrixRows(int32_t Matrix);

    float SamplesPerMs = 44.1f;

    float Gain = 1;
    float TuneOffset = 0;
    bool Legato = false;
    int32_t BendRange = 2;
    float GlideSamples = 0;
    int32_t PitchMethod = 1;
    float KeyVol = 0, KeySpeed = 0, VelSpeed = 0;
    float OscXFade = 0.5f;
    int32_t WaveResetMode = 0;
    std::array<float, 5> EnvCont{}; // factor, velocity, key, mod wheel, cross-fade length
    int32_t LegatoPattern = 0, LegatoMode = 0;
    std::array<EnvelopeSettings, 2> Envs;
    std::array<FilterSettings, 2> Filters;
    ShaperSettings Shaper;
    std::array<float, 3> LfoRateHz{}, LfoAmp{};
    std::array<int32_t, 3> LfoWave{}, LfoCycles{};
    std::array<bool, 3> LfoReset{};
    std::array<std::array<float, 4>, 3> LfoTimes{}; // delay, attack, peak, release in samples
    std::array<MatrixState, 2> Matrices;
    std::array<ModEnvState, kModEnvCount> ModEnvs;
    std::array<ModEnvState, kVoiceEnvCount> VoiceEnvs;
    // The settings records the envelopes' shapes and play states share, one per envelope.
    std::array<TMPEnvSettings, kModEnvCount> ModEnvSettings;
    std::array<TMPEnvSettings, kVoiceEnvCount> VoiceEnvSettings;
    int32_t ModEnvsToRun = 0;
    std::array<int32_t, kValueMapCount> MapSource{};
    std::array<float, kValueMapCount> MapAmp{};
    std::array<bool, kValueMapCount> MapOctaveGrid{};
    std::array<OscEnvSettings, kMaxOscEnvs> OscEnvs;
    float OscDelayAmount = 0, OscGlobalSpeed = 1, OscGlobalRelease = 0;
    int32_t OscDelayMode = 0;
    std::array<XyPadState, kPadCount> XyPads;
    std::array<AbcdPadState, kPadCount> AbcdPads;
    // Bumped by every change a pad's controller shows (enabled, values, mode).
    std::array<uint32_t, 2 * kPadCount> PadRepaints{};
    // Told the pad (0..2 XY pads, 3..5 ABCD pads) whose controller must show such a change.
    std::function<void(int32_t Pad)> PadChanged;
    std::vector<float> ModAccumulator; // one per card parameter
    // Called after every applied role, so the card can push the role's voice-object settings.
    std::function<void(int32_t Role)> RoleApplied;

private:
    float Real(int32_t Role) const;
    int32_t Int(int32_t Role) const;
    void ApplyRole(int32_t Role);
    // The rows of setters ApplyRole looks a role up in (defined beside it).
    struct Setters;
    void ApplyFilter(int32_t F, int32_t Off);
    void ApplyModEnv(ModEnvState& E, TMPEnvSettings& S, int32_t Off, int32_t Role, bool Mod);
    void ApplyOscEnv(int32_t N, int32_t Off, int32_t Role);
    void ApplyPad(int32_t Role);
    void RepaintPad(int32_t Pad);

    const RoleMap& Map_;
    // Filled where it is made: the constructor's reader.
    std::function<float(int32_t)> Value_;
};

} // namespace zrp
