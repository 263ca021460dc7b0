/*
 * Makes struck-bar sounds by sending a shaped excitation through a parallel bank of resonant
 * filters. A strike sets up the envelope and the one-pole filter; each sample then passes from the
 * excitation through envelope, one-pole, master gain and modes to the direct mix and vibrato. Step
 * does this for one sample and ProcessBlock for a whole block with the same arithmetic, so a
 * change in one belongs in the other too. Ratios and Radii hold the tuning from which strikes and
 * pitch changes rebuild the filters, and the bar fills them from its preset table.
 */
#include "cards/physical/modal_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/physical/model_controls.h"
#include "dsp/interp_func.h"
#include "foundation/conversions.h"

using physical::models::HandRecord;
using physical::models::NormalControl;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kVibratoHz = 6.0f;
constexpr float kDampPerAmplitude = 0.03f;
// Row 1 (the vibraphone) plays with vibrato.
constexpr int32_t kVibratoRow = 1;
constexpr float kRowVibratoGain = 0.2f;
constexpr float kVibratoPerControl = 0.3f;

// 0..1; a value that is not a number counts as 0.
float Unit(float X) { return !(X > 0.0f) ? 0.0f : (X > 1.0f ? 1.0f : X); }

} // namespace

// A negative ratio is a fixed frequency in Hz: -2443 rings at 2443 Hz whatever note is played.
// Positive ratios multiply the base frequency.
const TDSPSTK_ModalBar::Preset TDSPSTK_ModalBar::kPresets[kPresetCount] = {
    {{1.0f, 3.99f, 10.65f, -2443.0f},
     {0.9996f, 0.9994f, 0.9994f, 0.999f},
     {0.04f, 0.01f, 0.01f, 0.008f},
     0.429688f,
     0.445312f,
     0.09375f},
    {{1.0f, 2.01f, 3.9f, 14.37f},
     {0.99995f, 0.99991f, 0.99992f, 0.9999f},
     {0.025f, 0.015f, 0.015f, 0.015f},
     0.390625f,
     0.570312f,
     0.078125f},
    {{1.0f, 4.08f, 6.669f, -3725.0f},
     {0.999f, 0.999f, 0.999f, 0.999f},
     {0.06f, 0.05f, 0.03f, 0.02f},
     0.609375f,
     0.359375f,
     0.140625f},
    {{1.0f, 2.777f, 7.378f, 15.377f},
     {0.996f, 0.994f, 0.994f, 0.99f},
     {0.04f, 0.01f, 0.01f, 0.008f},
     0.460938f,
     0.375f,
     0.046875f},
    {{1.0f, 2.777f, 7.378f, 15.377f},
     {0.99996f, 0.99994f, 0.99994f, 0.9999f},
     {0.02f, 0.005f, 0.005f, 0.004f},
     0.453125f,
     0.25f,
     0.101562f},
    {{1.0f, 1.777f, 2.378f, 3.377f},
     {0.996f, 0.994f, 0.994f, 0.99f},
     {0.04f, 0.01f, 0.01f, 0.008f},
     0.3125f,
     0.445312f,
     0.109375f},
    {{1.0f, 1.004f, 1.013f, 2.377f},
     {0.9999f, 0.9999f, 0.9999f, 0.999f},
     {0.02f, 0.005f, 0.005f, 0.004f},
     0.398438f,
     0.296875f,
     0.070312f},
    {{1.0f, 4.0f, -1320.0f, -3960.0f},
     {0.9996f, 0.999f, 0.9994f, 0.999f},
     {0.04f, 0.01f, 0.01f, 0.008f},
     0.453125f,
     0.453125f,
     0.070312f},
    {{1.0f, 1.217f, 1.475f, 1.729f},
     {0.999f, 0.999f, 0.999f, 0.999f},
     {0.03f, 0.03f, 0.03f, 0.03f},
     0.390625f,
     0.570312f,
     0.078125f},
};

// ---- modal ----

TDSPSTK_Modal::TDSPSTK_Modal(uint16_t Modes, std::unique_ptr<TSineOsc2> Source)
    : Excitation(std::move(Source)), ModeFilters(Modes), ModeCount(Modes), Ratios(Modes, 0.0f), Radii(Modes, 0.0f)
{
    // The oscillators learn their step size from a record, so they get the model's one now.
    HandRecord(Envelope, *Info);
    HandRecord(OnePole, *Info);
    HandRecord(Vibrato, *Info);
    if (Excitation) HandRecord(*Excitation, *Info);
    // The base frequency and filter coefficients get defined values here, while Ratios and Radii
    // are still all zero.
    ModalSetup();
    ClearModes();
}

TDSPSTK_Modal::~TDSPSTK_Modal() = default;

void TDSPSTK_Modal::ModalSetup()
{
    // With these coefficients a mode passes its input straight through until Resonate gives it a
    // frequency and radius.
    static constexpr float kB[3] = {1.0f, 0.0f, 0.0f};
    static constexpr float kA[3] = {1.0f, 0.0f, 0.0f};
    for (TDSPSTK_BiQuad& f : ModeFilters) {
        f.SetCoefficients(3, kB, 3, kA);
        f.SetGain(1.0f);
        f.Clear();
    }
    Vibrato.SetFrequency(kVibratoHz);
    VibratoGain = 0.0f;
    DirectGain = 0.0f;
    MasterGain = 1.0f;
    BaseFrequency = 440.0f;
    StickHardness = 0.5f;
    StrikePosition = 0.561f;
}

void TDSPSTK_Modal::ClearModes()
{
    OnePole.Clear();
    for (TDSPSTK_BiQuad& f : ModeFilters)
        f.Clear();
}

void TDSPSTK_Modal::ResetState() { ModalSetup(); }

void TDSPSTK_Modal::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    HandRecord(Envelope, Record);
    if (Excitation) HandRecord(*Excitation, Record);
    HandRecord(Vibrato, Record);
    HandRecord(OnePole, Record);
    // The resonances depend on the sample rate and have to be rebuilt. The call is virtual, so a
    // bar also returns to preset 0 and loses earlier control changes.
    ResetState();
}

void TDSPSTK_Modal::Resonate(int32_t Index, float Ratio, float Radius)
{
    // Writes only the filter and leaves Ratios and Radii alone, which lets Damp use a temporary
    // radius.
    const float hz = Ratio < 0.0f ? -Ratio : float(double(Ratio) * BaseFrequency);
    ModeFilters[size_t(Index)].SetResonance(hz, Radius, false);
}

void TDSPSTK_Modal::SetRatioAndRadius(int16_t Index, float Ratio, float Radius)
{
    if (Index < 0 || Index >= ModeCount) return;
    // A mode above half the sample rate has its stored ratio halved until it fits. At 48000 Hz
    // with base 4000, ratio 14.37 gives 57480, then 28740, then 14370, so 3.5925 is stored.
    // Negative ratios give a product below the limit and are stored as they are.
    const double nyquist = double(Info->SampleRate) * 0.5;
    const double base = BaseFrequency;
    float stored = Ratio;
    if (!(double(Ratio) * base < nyquist)) {
        // Ends for any base: the product falls to 0 (or is not a number, which compares false).
        while (double(stored) * base > nyquist)
            stored *= 0.5f;
    }
    Ratios[size_t(Index)] = stored;
    Radii[size_t(Index)] = Radius;
    Resonate(Index, Ratio, Radius);
}

void TDSPSTK_Modal::SetModeGain(int16_t Index, float Gain)
{
    if (Index < 0 || Index >= ModeCount) return;
    ModeFilters[size_t(Index)].SetGain(Gain);
}

void TDSPSTK_Modal::SetFrequency(float Frequency)
{
    BaseFrequency = Frequency;
    // Works from the stored ratios, so a ratio halved for a high note stays halved for later ones
    // until it is set anew.
    for (int16_t i = 0; i < int16_t(ModeCount); ++i)
        SetRatioAndRadius(i, Ratios[size_t(i)], Radii[size_t(i)]);
}

void TDSPSTK_Modal::Strike(float Amplitude)
{
    const float a = Unit(Amplitude);
    // With rate 1 and a target of at most 1, the single Process below can cover the whole
    // distance, so the strike starts at full level.
    Envelope.SetRate(1.0f);
    Envelope.SetTarget(a);
    // A harder strike moves the pole towards 0 and sounds brighter; amplitude 0.75 gives a pole of
    // 0.25.
    OnePole.SetPole(1.0f - a);
    Envelope.TDSPSTK_Envelope::Process();
    // Brings back the stored radii, which undoes the shortening left by an earlier Damp.
    for (int32_t i = 0; i < ModeCount; ++i)
        Resonate(i, Ratios[size_t(i)], Radii[size_t(i)]);
}

void TDSPSTK_Modal::Damp(float Amount)
{
    // The smaller radius makes the modes die away faster. It is not stored, so the next strike or
    // pitch change restores the full ring.
    for (int32_t i = 0; i < ModeCount; ++i)
        Resonate(i, Ratios[size_t(i)], Radii[size_t(i)] * Amount);
}

void TDSPSTK_Modal::NoteOn(float Frequency, float Amplitude)
{
    // Strike tunes the modes to the old base frequency; SetFrequency then retunes them before
    // another sample is made.
    Strike(Amplitude);
    SetFrequency(Frequency);
}

// An amplitude of 1 scales the radii by 0.97, so 0.9996 becomes about 0.9696; an amplitude of 0
// leaves the ring undamped.
void TDSPSTK_Modal::NoteOff(float Amplitude) { Damp(1.0f - kDampPerAmplitude * Amplitude); }

float TDSPSTK_Modal::Step()
{
    float x = 0.0f;
    if (Excitation) {
        // The read and advance of its tick, called directly: the sine overrides neither.
        Excitation->TDSPTableOscillator::Process();
        Excitation->TDSPTableOscillator::Advance();
        x = Excitation->OutputValue;
    }
    Envelope.TDSPSTK_Envelope::Process();
    OnePole.InputValue = x * Envelope.OutputValue;
    OnePole.TDSPSTK_OnePole::Process();
    const float t = MasterGain * OnePole.OutputValue;
    double s = 0.0;
    for (TDSPSTK_BiQuad& f : ModeFilters) {
        f.InputValue = t;
        f.TDSPSTK_BiQuad::Process();
        s += f.OutputValue;
    }
    // Crossfades between the modes and the filtered excitation: with DirectGain 0.25, s = 0.4 and
    // t = 0.8, the result is 0.4 - 0.1 + 0.2 = 0.5.
    s = s - s * DirectGain + double(DirectGain) * t;
    // The vibrato varies the level, not the pitch. At zero gain its oscillator is not advanced, so
    // its phase stands still.
    if (VibratoGain != 0.0f) {
        Vibrato.TDSPTableOscillator::Process();
        Vibrato.TDSPTableOscillator::Advance();
        s *= 1.0 + double(Vibrato.OutputValue) * VibratoGain;
    }
    return float(s);
}

void TDSPSTK_Modal::Process() { OutputValue = Step(); }

namespace {

// One block of a sine's read-and-advance ticks into Out, by the table oscillator's own block
// routine; the oscillator keeps the phase and last value the ticks would leave.
void SineBlock(TSineOsc2& Osc, float* Out, int32_t Count)
{
    TInterpFunc32Params p{Count,         Osc.TableLength, Osc.Phase, Osc.Increment + Osc.IncrementOffset,
                          Osc.Amplitude, Osc.Table,       Out};
    InterpFunc32(p);
    // The next block or single tick carries on from this phase, so it has to be written back.
    Osc.Phase = p.Phase;
    // Needs a Count of at least 1; both callers pass chunks that are never empty.
    Osc.OutputValue = Out[Count - 1];
}

// Bounds the stack buffers whatever the block length: 150 samples run as 64, 64 and 22.
constexpr int32_t kChunk = 64;

} // namespace

void TDSPSTK_Modal::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    if (n <= 0) return;
    // The local filter array has a fixed size, so a larger bank is run sample by sample instead.
    if (ModeCount > kMaxBlockModes) {
        for (int32_t i = 0; i < n; ++i)
            OutputBlock[i] = Step();
        OutputValue = OutputBlock[n - 1];
        return;
    }
    // The filters run on local copies for the length of the block. They are loaded once here and
    // have to be stored back after the loop, or the next block would resume from old filter
    // memory.
    physical::models::BiQuadLocal modes[kMaxBlockModes];
    for (int32_t m = 0; m < ModeCount; ++m)
        modes[m].Load(ModeFilters[size_t(m)]);
    const double direct = DirectGain;
    const double vibrato = VibratoGain;
    float t = 0.0f;
    float excitation[kChunk];
    float wobble[kChunk];
    for (int32_t start = 0; start < n; start += kChunk) {
        const int32_t count = std::min(kChunk, n - start);
        if (Excitation)
            SineBlock(*Excitation, excitation, count);
        else
            std::fill(excitation, excitation + count, 0.0f);
        // The buffer is left unfilled when the vibrato is off; the same test guards its use below.
        if (vibrato != 0.0) SineBlock(Vibrato, wobble, count);
        for (int32_t i = 0; i < count; ++i) {
            Envelope.TDSPSTK_Envelope::Process();
            OnePole.InputValue = excitation[i] * Envelope.OutputValue;
            OnePole.TDSPSTK_OnePole::Process();
            t = MasterGain * OnePole.OutputValue;
            double s = 0.0;
            for (int32_t m = 0; m < ModeCount; ++m)
                s += modes[m].Tick(t);
            s = s - s * direct + direct * t;
            if (vibrato != 0.0) s *= 1.0 + double(wobble[i]) * vibrato;
            OutputBlock[start + i] = float(s);
        }
    }
    for (int32_t m = 0; m < ModeCount; ++m)
        modes[m].Store(ModeFilters[size_t(m)]);
    OutputValue = OutputBlock[n - 1];
}

// ---- bar ----

TDSPSTK_ModalBar::TDSPSTK_ModalBar() : TDSPSTK_Modal(kModes, std::make_unique<TSineOsc2>())
{
    // The base constructor sets up only pass-through modes, so the bar loads its first preset
    // here.
    ResetState();
    ClearModes();
}

void TDSPSTK_ModalBar::ResetState()
{
    // Has to run before SetPreset, since it resets the filters and gains and sets the 440 Hz base
    // that the preset's ratios are tuned against.
    ModalSetup();
    SetPreset(0);
}

void TDSPSTK_ModalBar::SetStickHardness(float Hardness)
{
    StickHardness = Unit(Hardness);
    // The excitation rate rises fourfold over the range: 0.25 Hz at hardness 0, 0.5 Hz at 0.5 and
    // 1 Hz at 1. The master gain goes from 0.1 to 1.9 alongside it.
    Excitation->SetFrequency(float(0.25 * std::pow(4.0, double(StickHardness))));
    MasterGain = float(0.1 + 1.8 * double(StickHardness));
}

void TDSPSTK_ModalBar::SetStrikePosition(float Position)
{
    StrikePosition = Unit(Position);
    const double q = double(Position) * kPi;
    // Each mode responds to the strike point along its own sine, so moving it changes the balance
    // between them. At 0.5 the first mode reaches its peak of 0.12; at 0 it is silent. The fourth
    // mode keeps its gain.
    SetModeGain(0, float(0.12 * std::sin(q)));
    SetModeGain(1, float(-0.03 * std::sin(0.05 + 3.9 * q)));
    SetModeGain(2, float(0.11 * std::sin(-0.05 + 11.0 * q)));
}

void TDSPSTK_ModalBar::SetPreset(int16_t Number)
{
    int32_t row = Number % kPresetCount;
    // The remainder of a negative number is negative in C++, so -1 is moved up to the last row.
    if (row < 0) row += kPresetCount;
    const Preset& p = kPresets[row];
    for (int16_t i = 0; i < kModes; ++i) {
        SetRatioAndRadius(i, p.Ratios[i], p.Radii[i]);
        SetModeGain(i, p.Gains[i]);
    }
    SetStickHardness(p.Hardness);
    // Runs after the loop and replaces the gains of the first three modes, so only the fourth
    // keeps its table gain.
    SetStrikePosition(p.Position);
    DirectGain = p.DirectGain;
    VibratoGain = row == kVibratoRow ? kRowVibratoGain : 0.0f;
}

void TDSPSTK_ModalBar::ControlChange(int32_t Number, float Value)
{
    const float n = NormalControl(Value);
    switch (Number) {
    case 1:
        DirectGain = n;
        break;
    case 2:
        SetStickHardness(n);
        break;
    case 3:
        VibratoGain = kVibratoPerControl * n;
        break;
    case 4:
        SetStrikePosition(n);
        break;
    case 11:
        // Takes the raw Value as a frequency, not the normalised n; control 16 likewise takes it
        // as a preset number.
        Vibrato.SetFrequency(Value);
        break;
    case 16:
        // Loading a preset overwrites what controls 1, 2, 3 and 4 have set, so those have to be
        // sent after it to last.
        SetPreset(int16_t(RoundF(Value)));
        break;
    case 128:
        // Moves only the envelope's target; the one-pole filter keeps the pole chosen by the last
        // strike.
        Envelope.SetTarget(n);
        break;
    default:
        break;
    }
}
