/*
 * Each mode is a loop: its delay's output times its gain, plus a shared input, goes through its
 * band-pass, and the result feeds both the delay and the output sum. SetPreset picks the ratios,
 * SetFrequency turns them into delay lengths and filter settings, and UpdateGains then derives the
 * loop gains from those delays, so this order matters. A plucked note puts one impulse into the
 * delays and leaves the loops to ring; a bowed one gets its input from Excite at each sample,
 * computed from what the delays hold.
 */
#include "cards/physical/banded_wg.h"

#include <cmath>
#include <numbers>

#include "cards/physical/model_controls.h"
#include "foundation/conversions.h"

using physical::models::HandRecord;
using physical::models::NormalControl;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kOutputGain = 8.0f;
// Used for a frequency of 0 or less.
constexpr float kLowestFrequency = 10.0f;
constexpr float kSetupFrequency = 220.0f;
constexpr float kBaseGain = 0.999f;
constexpr float kBowSlope = 3.0f;
constexpr float kTrackedVelocityDecay = 0.9995f;
constexpr float kBowTargetDecay = 0.995f;
// Equals 1 - kBowTargetDecay: a target shrinking by 0.995 per sample adds up to 200 times its
// start, so its pushes total BowPosition, less the velocity's own decay.
constexpr float kBowTargetPerPosition = 0.005f;
constexpr float kBowRatePerAmplitude = 0.001f;
constexpr float kReleaseRatePerAmplitude = 0.005f;

struct PresetRow {
    int16_t Count;
    float Ratios[TDSPSTK_BandedWG::kMaxModes];
};

// Index 0 is also every preset number without a row of its own.
constexpr PresetRow kPresets[] = {
    {4, {1.0f, 2.756f, 5.404f, 8.933f}},
    {4, {1.0f, 4.0198393f, 10.718498f, 18.069706f}},
    {5, {1.0f, 2.32f, 4.25f, 6.63f, 9.38f}},
    {17,
     {1.0f, 1.135f, 2.329f, 3.21f, 6.046f, 6.106f, 6.419f, 9.689f, 12.212f, 13.869f, 15.735f, 15.795f, 18.601f, 18.661f,
      19.363f, 23.901f, 32.47f}},
};

} // namespace

TDSPSTK_BandedWG::TDSPSTK_BandedWG()
{
    for (auto& f : BandPasses)
        HandRecord(f, *Info);
    // The children need the rate record before ResetState, which tunes them.
    for (auto& d : Delays)
        HandRecord(d, *Info);
    HandRecord(BowTable, *Info);
    HandRecord(Envelope, *Info);
    ResetState();
}

void TDSPSTK_BandedWG::ResetState()
{
    ModeCount = 4;
    PluckMode = true;
    BowTable.SetSlope(kBowSlope);
    Envelope.SetAllTimes(0.02f, 0.005f, 0.9f, 0.01f);
    // Must precede SetPreset, which tunes the loops at this value: at 44100 Hz the first mode's
    // delay is 44100 / 220, or 200 samples.
    Frequency = kSetupFrequency;
    SetPreset(0);
    BaseGain = kBaseGain;
    IntegrationConstant = 0.0f;
    TrackVelocity = false;
    BowVelocity = 0.0f;
    BowTarget = 0.0f;
    BowPosition = 0.5f;
    MaxVelocity = 0.6f;
}

void TDSPSTK_BandedWG::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    for (auto& d : Delays)
        HandRecord(d, Record);
    for (auto& f : BandPasses)
        HandRecord(f, Record);
    HandRecord(BowTable, Record);
    HandRecord(Envelope, Record);
    ResetState();
}

void TDSPSTK_BandedWG::SetPreset(int16_t Number)
{
    const int32_t row = Number >= 1 && Number <= 3 ? Number : 0;
    const PresetRow& p = kPresets[row];
    PresetModes = p.Count;
    for (int32_t i = 0; i < kMaxModes; ++i)
        Modes[size_t(i)] = i < p.Count ? p.Ratios[i] : 0.0f;
    // The full count goes in before tuning, since SetFrequency writes ModeCount only when it cuts
    // the list short.
    ModeCount = PresetModes;
    SetFrequency(Frequency);
    UpdateGains();
}

void TDSPSTK_BandedWG::UpdateGains()
{
    // Turns a loss per sample into a loss per trip round the loop, so long and short loops fade at
    // a similar pace. With 0.999 and a delay of 200, mode 0 gets about 0.82.
    for (int32_t i = 0; i < ModeCount; ++i)
        Gains[size_t(i)] = float(std::pow(double(BaseGain), double(Delays[size_t(i)].GetDelay()) + i));
}

void TDSPSTK_BandedWG::SetFrequency(float Hz)
{
    double f = Hz;
    // Written as a negated test so that a NaN also ends up at the lowest frequency.
    if (!(f > 0.0)) f = kLowestFrequency;
    if (f > kMaxFrequency) f = kMaxFrequency;
    const double rate = Info->SampleRate;
    for (int32_t i = 0; i < PresetModes; ++i) {
        const double ratio = Modes[size_t(i)];
        // Kept wide: a 16-bit count would wrap for low notes at high rates and end the list.
        const int32_t d = RoundD(rate / f / ratio);
        // The ratios rise along each preset row, so once a loop is too short the later ones are
        // too. With preset 3 at 1500 Hz and 44100 Hz, ratio 12.212 gives 2 samples and eight modes
        // remain.
        if (d <= 2) {
            ModeCount = int16_t(i);
            break;
        }
        Delays[size_t(i)].SetDelay(float(d));
        double r = 1.0 - kPi * f * ratio / rate;
        // Reached by very short loops: a period of 3 samples gives 1 - pi / 3, about -0.05.
        if (r < 0.0) r = 0.0;
        BandPasses[size_t(i)].SetResonance(float(f * ratio), float(r), true);
        // Retuning silences the loop, so NoteOn has to pluck after SetFrequency, not before.
        Delays[size_t(i)].Clear();
        BandPasses[size_t(i)].Clear();
    }
}

void TDSPSTK_BandedWG::Pluck(float Amplitude)
{
    if (ModeCount <= 0) return;
    const float x = Amplitude / float(ModeCount);
    for (int32_t i = 0; i < ModeCount; ++i)
        Delays[size_t(i)].Tick(x);
}

void TDSPSTK_BandedWG::StartBowing(float Amplitude, float Rate)
{
    Envelope.SetRate(Rate);
    Envelope.KeyOn();
    // Amplitudes 0 to 1 give a top bow speed of 0.03 to 0.13, which Excite multiplies by the
    // envelope.
    MaxVelocity = 0.03f + 0.1f * Amplitude;
}

void TDSPSTK_BandedWG::StopBowing(float Rate)
{
    Envelope.SetRate(Rate);
    Envelope.KeyOff();
}

void TDSPSTK_BandedWG::NoteOn(float Hz, float Amplitude)
{
    SetFrequency(Hz);
    if (TrackVelocity) BowTarget = BowPosition * kBowTargetPerPosition;
    if (PluckMode)
        Pluck(Amplitude);
    else
        StartBowing(Amplitude, kBowRatePerAmplitude * Amplitude);
}

void TDSPSTK_BandedWG::NoteOff(float Amplitude)
{
    if (!PluckMode) StopBowing((1.0f - Amplitude) * kReleaseRatePerAmplitude);
}

void TDSPSTK_BandedWG::ControlChange(int32_t Number, float Value)
{
    const float n = NormalControl(Value);
    switch (Number) {
    case 1:
        // Excite reads BaseGain directly while the loops use the stored Gains, so both must change
        // together. A value n of 0.5 gives 0.9995, and a 200-sample loop then keeps about 0.90 per
        // trip.
        BaseGain = float(0.9989999999 + 0.001 * double(n));
        UpdateGains();
        break;
    case 2:
        if (n != 0.0f) {
            PluckMode = false;
            BowTable.SetSlope(10.0f - 9.0f * n);
        } else {
            PluckMode = true;
        }
        break;
    case 4:
        BowPosition = n;
        BowTarget = n * kBowTargetPerPosition;
        break;
    case 11:
        IntegrationConstant = n;
        break;
    case 16:
        SetPreset(int16_t(RoundF(Value)));
        break;
    case 64:
        PluckMode = Value < 65.0f;
        break;
    case 65:
        TrackVelocity = Value >= 65.0f;
        break;
    case 128:
        Envelope.SetTarget(n);
        break;
    default:
        break;
    }
}

template <bool kBlock> float TDSPSTK_BandedWG::Excite(float Scale)
{
    // A plucked model returns before the envelope or the tracked velocity advances.
    if (PluckMode) return 0.0f;
    double velocityInput = kBlock ? IntegrationConstant : 0.0f;
    for (int32_t i = 0; i < ModeCount; ++i)
        velocityInput += double(BaseGain) * Delays[size_t(i)].OutputValue;
    if (TrackVelocity) {
        BowVelocity = BowVelocity * kTrackedVelocityDecay + BowTarget;
        BowTarget *= kBowTargetDecay;
    } else {
        Envelope.TDSPSTK_ADSR::Process();
        BowVelocity = Envelope.OutputValue * MaxVelocity;
    }
    // The bow acts through its speed relative to the modes' summed motion; the friction table
    // turns that difference into the force factor.
    const float difference = float(double(BowVelocity) - velocityInput);
    const float friction = BowTable.Shape(difference);
    if (kBlock) return difference * friction * Scale;
    return ModeCount > 0 ? difference * friction / float(ModeCount) : 0.0f;
}

float TDSPSTK_BandedWG::RunModes(float Input)
{
    double sum = 0.0;
    for (int32_t i = 0; i < ModeCount; ++i) {
        TDSPSTK_DElay& d = Delays[size_t(i)];
        TDSPSTK_BiQuad& f = BandPasses[size_t(i)];
        f.InputValue = Input + Gains[size_t(i)] * d.OutputValue;
        f.TDSPSTK_BiQuad::Process();
        // The delay is written after its old output has been read above, which closes the loop one
        // step later.
        d.Tick(f.OutputValue);
        sum += f.OutputValue;
    }
    return float(kOutputGain * sum);
}

void TDSPSTK_BandedWG::Process() { OutputValue = RunModes(Excite<false>(0.0f)); }

void TDSPSTK_BandedWG::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    if (n <= 0) return;
    const float k = ModeCount > 0 ? 1.0f / float(ModeCount) : 0.0f;
    // The band-passes run on local copies, the same formula as their own step.
    physical::models::BiQuadLocal bands[kMaxModes];
    const int32_t modes = ModeCount;
    for (int32_t i = 0; i < modes; ++i)
        bands[i].Load(BandPasses[size_t(i)]);
    for (int32_t s = 0; s < n; ++s) {
        const float input = Excite<true>(k);
        double sum = 0.0;
        for (int32_t i = 0; i < modes; ++i) {
            TDSPSTK_DElay& d = Delays[size_t(i)];
            const float y = bands[i].Tick(input + Gains[size_t(i)] * d.OutputValue);
            d.Tick(y);
            sum += y;
        }
        OutputBlock[s] = float(kOutputGain * sum);
    }
    // Puts the filter states back, so the next block, or a single-sample Process, carries on from
    // here.
    for (int32_t i = 0; i < modes; ++i)
        bands[i].Store(BandPasses[size_t(i)]);
    OutputValue = OutputBlock[n - 1];
}
