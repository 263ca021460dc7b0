/*
 * Renders the collision instruments sample by sample. NoteOn resets the model, turns the note into
 * a kind, loads that kind's row into the resonators, applies the stored controls and then adds the
 * shake. From there Kind alone decides the sound path: the ratchets count down clicks, while the
 * other kinds drain ShakeEnergy and let random collisions raise a noise level that drives the
 * resonators. Process and ProcessBlock share those paths and differ in scale. The control steps
 * work from the defaults SetupKind records, so a kind must be set up before a control is applied.
 */
#include "cards/physical/shakers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/physical/model_controls.h"
#include "dsp/float4.h"
#include "foundation/conversions.h"

using physical::models::NormalControl;
using physical::models::RawControl;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int32_t kMaxResonances = 7;
// Every kind starts from this block-output factor; the table overrides it for most.
constexpr float kDefaultOutputLevel = 0.00002f;
// An amplitude of 1 adds 200, a tenth of kMaxEnergy, so shakes pile up until the cap of 2000.
constexpr float kShakePerAmplitude = 2000.0f * 0.1f;
// Together with kOutputClamp this keeps a sample from ResonateAndShape within -1 and 1: 10000 x
// 0.0001 = 1.
constexpr float kProcessScale = 0.0001f;
constexpr float kWaterBlockScale = 0.0000065f;
// ChimeSample has already applied kProcessScale, so the chimes' block factor is 0.00001 in all.
constexpr float kChimeBlockScale = 0.1f;
constexpr float kRatchetBlockScale = 0.000015f;
constexpr float kOutputClamp = 10000.0f;
// A draw below the object count is a collision, so 25 objects collide on about 2.4 % of the
// samples and 1024 or more on each one.
constexpr float kCollisionRange = 1024.0f;
// A much wider range makes drops rare: a count of 11.1 passes for the draws 0 to 11, or 12 samples
// in 32767.
constexpr int32_t kWaterCollisionRange = 32767;
constexpr int32_t kRatchetCollisionRange = 1024;
constexpr int16_t kRatchetClicks = 10;
constexpr float kRatchetStepPerClick = 0.0002f;
constexpr float kRatchetEnergyDrain = 0.002f;
constexpr float kRatchetSoundGain = 512.0f;
constexpr float kWaterBaseHz = 600.0f;
constexpr float kWaterHzRise = 1.0001f;
constexpr float kWaterQuietGain = 0.001f;
constexpr float kWaterOutputGain = 4.0f;
// Times kWaterBaseHz these are 450, 600 and 750 Hz, the middles of the ranges a new drop is drawn
// from.
constexpr float kWaterCentres[3] = {0.75f, 1.0f, 1.25f};
// The note that selects kind 0 is 57 semitones above 220 Hz's octave start, nudged up.
constexpr double kKindNoteOffset = 57.01;
// Notes 32 semitones apart choose the same kind.
constexpr int32_t kKindNoteWrap = 32;

// A nonzero Alloc lets GeneralSample redraw the centre at each collision, within Spread of its
// tuned value: 2240 Hz with 0.2 moves between 1792 and 2688 Hz.
struct Resonance {
    float Hz = 0.0f;
    float Radius = 0.0f;
    float Gain = 0.0f; // times g
    int16_t Alloc = 0;
    float Spread = 0.0f;
};

// One kind's starting state, read by SetupKind. Count is how many resonators run and Resonances
// how many entries are copied into the model; Resonances may not pass the size of Res. The kinds
// with their own sound path leave OutputLevel at 0, because ProcessBlock gives them a constant
// factor.
struct KindRow {
    float Objects, SoundDecay, SystemDecay, DefaultDecay, DecayScale;
    int16_t Count;
    float BaseGain;
    // c0 < 0 marks "not set": the final zeros stay as they were.
    float Zeros[3];
    // 0: the kind keeps the default factor.
    float OutputLevel;
    int16_t Resonances;
    Resonance Res[kMaxResonances];
};

// clang-format off
constexpr KindRow kBamboo13 = {3.0f, 0.97f, 0.9995f, 0.9995f, 0.95f, 4, 0.8f, {1.0f, 0.0f, -1.0f}, 0.00002f, 4,
    {{2123.0f, 0.997f, 1.0f}, {4518.0f, 0.997f, 0.8f}, {8856.0f, 0.997f, 0.6f}, {10753.0f, 0.997f, 0.4f}}};
// clang-format on

// Kinds 14 to 19 are kind 13 with three more resonances (the last unused with a count of 6).
constexpr KindRow Extend13(int16_t Count, float Level, Resonance A, Resonance B, Resonance C)
{
    // Decays, zeros and the first four resonances come over with the copy, so a change to
    // kBamboo13 reaches kinds 14 to 19 too.
    KindRow r = kBamboo13;
    r.Count = Count;
    r.OutputLevel = Level;
    r.Resonances = kMaxResonances;
    r.Res[4] = A;
    r.Res[5] = B;
    r.Res[6] = C;
    return r;
}

// Objects, sound decay, system decay, default decay, decay scale, count, base gain, final zeros,
// output level, then the resonances: Hz, radius, gain (times g), allocation flag, spread.
// clang-format off
constexpr KindRow kKindTable[TDSPSTK_Shakers::kKinds] = {
    {25.0f, 0.95f, 0.999f, 0.999f, 0.9f, 1, 20.0f, {1.0f, -1.0f, 0.0f}, 0.0004f, 1, {{3200.0f, 0.96f, 1.0f}}},
    {512.0f, 0.96f, 0.997f, 0.997f, 0.97f, 1, 40.0f, {1.0f, -1.0f, 0.0f}, 0.00002f, 1, {{3000.0f, 0.7f, 1.0f}}},
    {64.0f, 0.96f, 0.999f, 0.999f, 0.94f, 1, 20.0f, {1.0f, 0.0f, -1.0f}, 0.00002f, 1, {{5500.0f, 0.6f, 1.0f}}},
    {128.0f, 0.95f, 1.0f, 0.9999f, 1.0f, 2, 10.0f, {-1.0f, 0.0f, 0.0f}, 0.0f, 2,
        {{2500.0f, 0.97f, 1.0f}, {4000.0f, 0.97f, 1.0f}}},
    {10.0f, 0.95f, 0.996f, 0.996f, 0.8f, 3, 1.0f, {1.0f, 0.0f, 0.0f}, 0.0f, 3,
        {{450.0f, 0.9985f, 1.0f, 1, 0.2f}, {450.0f, 0.9985f, 1.0f, 1, 0.2f}, {450.0f, 0.9985f, 1.0f, 1, 0.2f}}},
    {1.25f, 0.95f, 0.9999f, 0.9999f, 0.7f, 3, 2.0f, {1.0f, 0.0f, 0.0f}, 0.00002f, 3,
        {{2800.0f, 0.995f, 1.0f, 1, 0.2f}, {2240.0f, 0.995f, 1.0f, 1, 0.2f}, {3360.0f, 0.995f, 1.0f, 1, 0.2f}}},
    {32.0f, 0.95f, 0.9985f, 0.9985f, 0.95f, 3, 5.0f, {1.0f, 0.0f, -1.0f}, 0.0002f, 3,
        {{2300.0f, 0.96f, 0.1f}, {5600.0f, 0.99f, 0.8f, 1, 0.05f}, {8100.0f, 0.99f, 1.0f, 1, 0.05f}}},
    {32.0f, 0.97f, 0.9994f, 0.9994f, 0.9f, 5, 1.0f, {1.0f, 0.0f, -1.0f}, 0.0002f, 5,
        {{2500.0f, 0.99f, 1.0f, 1, 0.03f}, {5300.0f, 0.99f, 1.0f, 1, 0.03f}, {6500.0f, 0.99f, 1.0f, 1, 0.03f},
         {8300.0f, 0.99f, 0.5f, 1, 0.03f}, {9800.0f, 0.99f, 0.3f, 1, 0.03f}}},
    {2.0f, 0.96f, 0.998f, 0.998f, 0.96f, 1, 30.0f, {1.0f, 0.0f, -1.0f}, 0.0006f, 1, {{5500.0f, 0.6f, 1.0f}}},
    {7.0f, 0.95f, 0.99806f, 0.99806f, 0.96f, 1, 20.0f, {1.0f, -1.0f, 0.0f}, 0.00008f, 1, {{800.0f, 0.95f, 1.0f}}},
    {128.0f, 0.95f, 1.0f, 0.9999f, 0.98f, 2, 5.0f, {-1.0f, 0.0f, 0.0f}, 0.0f, 2,
        {{3200.0f, 0.99f, 1.0f}, {8000.0f, 0.992f, 1.0f}}},
    {128.0f, 0.999f, 0.999f, 0.999f, 0.97f, 1, 0.5f, {1.0f, 0.0f, -1.0f}, 0.01f, 1, {{4500.0f, 0.6f, 1.0f}}},
    {48.0f, 0.97f, 0.999f, 0.999f, 0.95f, 5, 0.8f, {1.0f, 0.0f, -1.0f}, 0.00002f, 5,
        {{370.0f, 0.99f, 1.0f}, {1025.0f, 0.992f, 1.8f}, {1424.0f, 0.992f, 1.8f}, {2149.0f, 0.992f, 1.8f},
         {3596.0f, 0.992f, 1.8f}}},
    kBamboo13,
    Extend13(7, 0.00002f, {11000.0f, 0.999f, 1.0f}, {5200.0f, 0.999f, 0.8f}, {3835.0f, 0.999f, 0.5f}),
    Extend13(6, 0.00002f, {5583.0f, 0.9992f, 1.0f}, {9255.0f, 0.9992f, 0.8f}, {9805.0f, 0.9992f, 0.5f}),
    Extend13(6, 0.00002f, {4450.0f, 0.9993f, 1.0f}, {4974.0f, 0.9993f, 0.8f}, {9945.0f, 0.9993f, 0.5f}),
    Extend13(6, 0.000009f, {1708.0f, 0.9995f, 1.3f}, {8863.0f, 0.9995f, 1.0f}, {9045.0f, 0.9995f, 0.8f}),
    Extend13(6, 0.00002f, {5583.0f, 0.9995f, 0.7f}, {11010.0f, 0.9995f, 0.4f}, {1917.0f, 0.9995f, 0.3f}),
    Extend13(6, 0.00002f, {7250.0f, 0.9996f, 1.0f}, {8150.0f, 0.9996f, 1.2f}, {10060.0f, 0.9996f, 0.7f}),
    {23.0f, 0.98f, 0.9965f, 0.9965f, 0.95f, 1, 20.0f, {1.0f, 0.0f, -1.0f}, 0.00055f, 1,
        {{6460.0f, 0.932f, 1.0f, 1, 0.11f}}},
    {1600.0f, 0.98f, 0.99586f, 0.99586f, 0.95f, 1, 20.0f, {1.0f, 0.0f, -1.0f}, 0.016f, 1,
        {{9000.0f, 0.843f, 1.0f, 1, 0.18f}}},
    {1.25f, 0.95f, 0.9999f, 0.9999f, 0.7f, 7, 1.0f, {1.0f, 0.0f, -1.0f}, 0.0f, 7,
        {{1046.6f, 0.996f, 1.0f}, {1174.8f, 0.996f, 1.0f}, {1397.0f, 0.996f, 1.0f}, {1568.0f, 0.996f, 1.0f},
         {1760.0f, 0.996f, 1.0f}, {2093.3f, 0.996f, 1.0f}, {2350.0f, 0.996f, 1.0f}}},
};
// clang-format on

// log2(objects) x base gain / objects; no objects means no collisions, so no gain either.
float ObjectGain(float Objects, float Base)
{
    // Written as a negated test so that a count that is not a number also gives 0. For 25 objects
    // at base 20 the result is 4.64 x 20 / 25 = 3.7.
    if (!(Objects > 0.0f)) return 0.0f;
    return float(std::log2(double(Objects)) * Base / Objects);
}

} // namespace

TDSPSTK_Shakers::TDSPSTK_Shakers()
{
    AngularStep = float(kTwoPi * double(Info->InvSampleRate));
    ResetState();
}

void TDSPSTK_Shakers::ResetState()
{
    Kind = 0;
    ShakeEnergy = 0.0f;
    FrequencyCount = 0;
    SoundLevel = 0.0f;
    Inputs.fill(0.0f);
    for (auto& o : Outputs)
        o.fill(0.0f);
    for (auto& c : Coefficients)
        c.fill(0.0f);
    Gains.fill(0.0f);
    Centres.fill(0.0f);
    TunedCentres.fill(0.0f);
    Radii.fill(0.0f);
    FrequencyRandomness.fill(0.0f);
    FrequencyAllocation.fill(0);
    SoundDecay = 0.0f;
    SystemDecay = 0.0f;
    Objects = 0.0f;
    TotalEnergy = 0.0f;
    Ratchet = 0.0f;
    RatchetStep = 0.0005f;
    LastRatchetPosition = 0;
    FinalZ.fill(0.0f);
    FinalZCoefficients = {1.0f, 0.0f, 0.0f};
    // Comes last, as the fills above would wipe what it loads. The five stored control values are
    // left alone, so NoteOn can apply them again after the reset.
    SetupKind(0);
}

void TDSPSTK_Shakers::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    // AngularStep and the resonator coefficients both depend on the sample rate. ResetState
    // rebuilds the coefficients through SetupKind, and ends a sounding note on the way.
    AngularStep = float(kTwoPi * double(Info->InvSampleRate));
    ResetState();
}

float TDSPSTK_Shakers::Entry(const std::array<float, kKindEntries>& Table) const
{
    return Kind >= 0 && Kind < kKindEntries ? Table[size_t(Kind)] : 0.0f;
}

// Puts a pole pair at the stored radius r and the angle of Hz: a1 = -2r cos(angle), a2 = r x r.
// The ringing dies away only for r below 1, and the nearer to 1, the longer it lasts.
void TDSPSTK_Shakers::SetCoefficients(int32_t I, float Hz)
{
    const double r = Radii[size_t(I)];
    Coefficients[size_t(I)][0] = float(-2.0 * r * std::cos(kTwoPi * double(Hz) * double(Info->InvSampleRate)));
    Coefficients[size_t(I)][1] = float(r * r);
}

bool TDSPSTK_Shakers::SetFreqAndReson(int16_t Index, float Frequency, float Radius)
{
    if (Index < 0 || Index >= kResonators) return false;
    // The radius has to be stored before SetCoefficients, which reads it from here. Both centres
    // start equal, so the resonator is untuned until TuningStep.
    Radii[size_t(Index)] = Radius;
    Centres[size_t(Index)] = Frequency;
    TunedCentres[size_t(Index)] = Frequency;
    SetCoefficients(Index, Frequency);
    return true;
}

void TDSPSTK_Shakers::SetDecays(float Sound, float System)
{
    SoundDecay = Sound;
    SystemDecay = System;
}

void TDSPSTK_Shakers::SetFinalZs(float C0, float C1, float C2) { FinalZCoefficients = {C0, C1, C2}; }

// A number outside 0..22 loads row 0 and files objects and decay under entry 0, matching the 0
// that is returned and that NoteOn stores as Kind. Entry then finds kind 0's defaults after the
// default kind was chosen.
int16_t TDSPSTK_Shakers::SetupKind(int16_t K)
{
    OutputLevel = kDefaultOutputLevel;
    const bool own = K >= 0 && K < kKinds;
    const KindRow& row = kKindTable[own ? K : 0];
    const size_t entry = own ? size_t(K) : 0;
    Objects = row.Objects;
    DefaultObjects[entry] = row.Objects;
    SetDecays(row.SoundDecay, row.SystemDecay);
    DefaultDecays[entry] = row.DefaultDecay;
    // The default kind files its scale under its own number, where no kind reads it.
    if (K >= 0 && K < kKindEntries) DecayScales[size_t(K)] = row.DecayScale;
    FrequencyCount = row.Count;
    BaseGain = row.BaseGain;
    const float g = ObjectGain(Objects, BaseGain);
    for (int16_t i = 0; i < row.Resonances; ++i) {
        const Resonance& r = row.Res[i];
        Gains[size_t(i)] = r.Gain * g;
        FrequencyAllocation[size_t(i)] = r.Alloc;
        FrequencyRandomness[size_t(i)] = r.Spread;
        SetFreqAndReson(i, r.Hz, r.Radius);
    }
    // The ratchet rows leave the zeros unset, because RatchetSample applies its own difference.
    if (row.Zeros[0] >= 0.0f) SetFinalZs(row.Zeros[0], row.Zeros[1], row.Zeros[2]);
    if (row.OutputLevel > 0.0f) OutputLevel = row.OutputLevel;
    if (own && (K == kRatchet || K == kWrench)) {
        // From 0 the first positive step takes Ratchet below 0, so a click starts on the first
        // sample.
        Ratchet = 0.0f;
        RatchetPosition = kRatchetClicks;
    }
    return own ? K : 0;
}

int16_t TDSPSTK_Shakers::KindFromFrequency(float Frequency)
{
    if (!(Frequency > 0.0f) || !std::isfinite(Frequency)) return 0;
    // 220 Hz lands on 57, which makes n the MIDI note number: 440 Hz gives 69.01, rounded to 69,
    // and 69 % 32 = 5 picks kind 5.
    int32_t n = RoundD(12.0 * std::log2(double(Frequency) / 220.0) + kKindNoteOffset);
    n %= kKindNoteWrap;
    // Remainders 24 to 31 join 23, the default kind: 220 Hz gives 57 % 32 = 25 and ends there.
    if (n >= kKinds + 1) n = kKinds;
    // In C++ the remainder keeps the sign of n, so notes below number 0, under about 8 Hz, arrive
    // here negative.
    if (n < 0) n = 0;
    return int16_t(n);
}

void TDSPSTK_Shakers::NoteOn(float Frequency, float Amplitude)
{
    // Runs while Kind still names the old kind, as the clicks are cleared for ratchets only;
    // ResetState then sets Kind to 0.
    NoteOff(0.0f);
    ResetState();
    const int16_t n = KindFromFrequency(Frequency);
    // ResetState has just set up kind 0, so that one needs no second setup. The returned kind is
    // stored instead of n, since 23 becomes 0.
    if (n != Kind) Kind = SetupKind(n);
    // Has to follow the setup, because the steps scale the new kind's defaults.
    ApplyControls();
    ShakeEnergy = std::min(ShakeEnergy + Amplitude * kShakePerAmplitude, kMaxEnergy);
    // With a step above 0 the first sample's wrap uses up one click; this extra one leaves the
    // count that EnergyStep set.
    if (IsRatchet()) ++RatchetPosition;
}

void TDSPSTK_Shakers::NoteOff(float)
{
    // Cuts the sound at once instead of letting the resonators ring out, since the energy-driven
    // paths return 0 at or below kSilentEnergy.
    ShakeEnergy = 0.0f;
    if (IsRatchet()) RatchetPosition = 0;
}

// Adds a shake and, for a ratchet, turns the distance the control moved into clicks and speed.
// Going from 0 to 40/127 gives 40 clicks and a step of 40 x 0.0002 = 0.008; repeating the same N
// gives 0 clicks.
void TDSPSTK_Shakers::EnergyStep(float N)
{
    ShakeEnergy = std::min(ShakeEnergy + N * kShakePerAmplitude, kMaxEnergy);
    if (!IsRatchet()) return;
    RatchetPosition = int16_t(RoundF(std::fabs(N * 127.0f - float(LastRatchetPosition))));
    RatchetStep = kRatchetStepPerClick * float(RatchetPosition);
    // Updated last, because the distance above is measured from the previous position.
    LastRatchetPosition = int16_t(RoundF(N * 127.0f));
}

void TDSPSTK_Shakers::TuningStep(float V)
{
    const bool fine = Kind == 2 || Kind == 6 || Kind == 7;
    // 64 leaves the pitch alone. Kinds 2, 6 and 7 move 0.8 % a step and the others 1.5 %, so 127
    // multiplies by about 1.65 or 2.55.
    const double factor = std::pow(fine ? 1.008 : 1.015, double(V) - 64.0);
    for (int32_t i = 0; i < FrequencyCount; ++i) {
        // Starts from Centres and not from the last tuned value, so repeated controls do not add
        // up.
        TunedCentres[size_t(i)] = float(double(Centres[size_t(i)]) * factor);
        SetCoefficients(i, TunedCentres[size_t(i)]);
    }
}

// Rebuilds the gains from Objects and BaseGain, dropping any earlier scaling. The factors for
// kinds 6, 7 and 12 repeat ratios from kKindTable and have to change with it.
void TDSPSTK_Shakers::GainRule()
{
    Gains[0] = ObjectGain(Objects, BaseGain);
    for (int32_t i = 1; i < FrequencyCount; ++i)
        Gains[size_t(i)] = Gains[0];
    switch (Kind) {
    case 6:
        Gains[0] *= 0.1f;
        Gains[1] *= 0.8f;
        break;
    case 7:
        Gains[3] *= 0.5f;
        Gains[4] *= 0.3f;
        break;
    case 12:
        for (int32_t i = 1; i < FrequencyCount; ++i)
            Gains[size_t(i)] *= 1.8f;
        break;
    default:
        break;
    }
}

void TDSPSTK_Shakers::DecayStep(float V)
{
    if (IsRatchet()) return;
    const double d = Entry(DefaultDecays);
    // 64 gives the kind's own decay, and other values move it by a share of its gap to 1. Kind 0
    // has 0.999 and a scale of 0.9, so 127 gives 0.999 + 63 x 0.9 x 0.001 / 64 = 0.99989, still
    // below 1.
    SystemDecay = float(d + (double(V) - 64.0) * Entry(DecayScales) * (1.0 - d) / 64.0);
    GainRule();
    // A longer decay is played quieter: the factor is 1.64 at 0, 1 at 64 and 0.37 at 127. GainRule
    // has to run first, or the factor would pile up from call to call.
    const float scale = float((128.0 - double(V)) / 100.0 + 0.36);
    for (int32_t i = 0; i < FrequencyCount; ++i)
        Gains[size_t(i)] *= scale;
}

void TDSPSTK_Shakers::ObjectsStep(float V)
{
    // Keeps the count above 0 when V is 0, where ObjectGain would mute the kind.
    const float extra = Kind == 5 ? 0.3f : 1.1f;
    Objects = float(double(V) * Entry(DefaultObjects) / 64.0 + extra);
    GainRule();
    if (IsRatchet()) return;
    const double d = Entry(DefaultDecays);
    // GainRule has just dropped DecayStep's factor, so the decay control's value is worked back
    // out of SystemDecay and the factor applied again: kind 0 at 0.99989 gives about 127. The
    // gains thus come out alike, up to rounding, whichever of the two controls moved last. A
    // default decay of 1 would divide by 0 here.
    const double h = (double(SystemDecay) - d) * 64.0 / ((1.0 - d) * Entry(DecayScales)) + 64.0;
    const float scale = float((128.0 - h) / 100.0 + 0.36);
    for (int32_t i = 0; i < FrequencyCount; ++i)
        Gains[size_t(i)] *= scale;
}

void TDSPSTK_Shakers::ApplyControls()
{
    // Order matters for a ratchet, where the aftertouch at the end is measured from the position
    // left here: 40/127 followed by 0 gives 40 clicks both times.
    EnergyStep(EnergyControl);
    TuningStep(TuningControl);
    DecayStep(DecayControl);
    ObjectsStep(ObjectsControl);
    EnergyStep(AftertouchControl);
}

void TDSPSTK_Shakers::ControlChange(int32_t Number, float Value)
{
    const float n = NormalControl(Value);
    // Raw values past 0..127 would tune or decay without bound.
    const float v = RawControl(Value);
    switch (Number) {
    case 1:
        // Stored as well as applied, because NoteOn resets the model and applies the stored values
        // again.
        TuningControl = v;
        TuningStep(v);
        break;
    case 2:
        EnergyControl = n;
        EnergyStep(n);
        break;
    case 4:
        ObjectsControl = v;
        ObjectsStep(v);
        break;
    case 11:
        DecayControl = v;
        DecayStep(v);
        break;
    case 128:
        AftertouchControl = n;
        EnergyStep(n);
        break;
    default:
        break;
    }
}

// ---- the sound paths ----

float TDSPSTK_Shakers::ResonateAndShape()
{
    // The history moves before the new sum is formed, so FinalZ holds the last three sums, newest
    // first.
    FinalZ[2] = FinalZ[1];
    FinalZ[1] = FinalZ[0];
    float z0 = 0.0f;
    for (int32_t i = 0; i < FrequencyCount; ++i) {
        auto& o = Outputs[size_t(i)];
        const auto& c = Coefficients[size_t(i)];
        const float y = Inputs[size_t(i)] - c[0] * o[0] - c[1] * o[1];
        o[1] = o[0];
        o[0] = y;
        // Takes o[1], the output from before this tick, so the sum lags the resonators by one
        // sample.
        z0 += Gains[size_t(i)] * o[1];
    }
    FinalZ[0] = z0;
    // Zeros of {1, 0, -1} cancel a constant signal and one at half the sample rate; {1, -1, 0}
    // cancels the constant only.
    const float x =
        FinalZCoefficients[0] * FinalZ[0] + FinalZCoefficients[1] * FinalZ[1] + FinalZCoefficients[2] * FinalZ[2];
    return std::clamp(x, -kOutputClamp, kOutputClamp);
}

float TDSPSTK_Shakers::GeneralSample()
{
    if (ShakeEnergy <= kSilentEnergy) return 0.0f;
    // A factor per sample, so the length in seconds depends on the sample rate: at 0.999 an energy
    // of 200 falls to 0.3 in about 6500 samples.
    ShakeEnergy *= SystemDecay;
    if (F(kCollisionRange) < Objects) {
        SoundLevel += ShakeEnergy;
        for (int32_t i = 0; i < FrequencyCount; ++i)
            if (FrequencyAllocation[size_t(i)] != 0) {
                // Drawn around the tuned centre each time, so the pitch scatters without wandering
                // off. a2 depends on the radius alone and stays as it is.
                const double hz = double(TunedCentres[size_t(i)]) * (1.0 + FrequencyRandomness[size_t(i)] * N());
                Coefficients[size_t(i)][0] =
                    float(-2.0 * Radii[size_t(i)] * std::cos(kTwoPi * hz * double(Info->InvSampleRate)));
            }
    }
    // One noise value feeds all the running resonators. Changing the number or order of the draws
    // changes the sound for a given seed.
    const float in = SoundLevel * N();
    for (int32_t i = 0; i < FrequencyCount; ++i)
        Inputs[size_t(i)] = in;
    SoundLevel *= SoundDecay;
    return ResonateAndShape();
}

float TDSPSTK_Shakers::ChimeSample()
{
    if (ShakeEnergy <= kSilentEnergy) return 0.0f;
    ShakeEnergy *= SystemDecay;
    // Resonator 0 receives the noise on a sample without a collision; a collision draws one of the
    // seven.
    int32_t w = 0;
    if (F(kCollisionRange) < Objects) {
        SoundLevel += ShakeEnergy;
        w = R(kMaxResonances);
    }
    // One slot is written per sample, so without this the others would keep feeding old noise.
    Inputs.fill(0.0f);
    Inputs[size_t(w)] = SoundLevel * N();
    SoundLevel *= SoundDecay;
    return ResonateAndShape() * kProcessScale;
}

float TDSPSTK_Shakers::WaterSample()
{
    if (ShakeEnergy <= kSilentEnergy) return 0.0f;
    ShakeEnergy *= SystemDecay;
    if (float(R(kWaterCollisionRange)) < Objects) {
        // A drop replaces the level instead of adding to it, and its new centre lies within 150 Hz
        // of the slot's middle: slot 0 gets 300 to 600 Hz.
        SoundLevel = ShakeEnergy;
        const int32_t j = R(3);
        Centres[size_t(j)] = kWaterBaseHz * (kWaterCentres[j] + 0.25f * N());
        Gains[size_t(j)] = std::fabs(N());
    }
    for (int32_t i = 0; i < 3; ++i) {
        // Each drop fades by its radius while its pitch rises 0.01 % a sample, until it is quiet.
        // From gain 1 at radius 0.9985 that takes about 4600 samples, and the pitch climbs by some
        // 58 %.
        Gains[size_t(i)] *= Radii[size_t(i)];
        if (Gains[size_t(i)] > kWaterQuietGain) {
            Centres[size_t(i)] *= kWaterHzRise;
            Coefficients[size_t(i)][0] =
                float(-2.0 * Radii[size_t(i)] * std::cos(double(Centres[size_t(i)]) * AngularStep));
        }
    }
    SoundLevel *= SoundDecay;
    const float s = SoundLevel * N();
    float d = 0.0f;
    for (int32_t i = 0; i < 3; ++i) {
        auto& o = Outputs[size_t(i)];
        const auto& c = Coefficients[size_t(i)];
        Inputs[size_t(i)] = s * Gains[size_t(i)];
        const float y = Inputs[size_t(i)] - c[0] * o[0] - c[1] * o[1];
        o[1] = o[0];
        o[0] = y;
        d += Gains[size_t(i)] * o[0];
    }
    FinalZ[2] = FinalZ[1];
    FinalZ[1] = FinalZ[0];
    FinalZ[0] = kWaterOutputGain * d;
    return FinalZ[2] - FinalZ[0];
}

float TDSPSTK_Shakers::RatchetSample()
{
    if (RatchetPosition <= 0) return 0.0f;
    // Ratchet falls from 1 to 0 once per click. TotalEnergy still holds the previous sample's
    // Ratchet, so the fall is fastest as a click begins: with a step of 0.008 it starts at 0.01 a
    // sample.
    Ratchet -= RatchetStep + kRatchetEnergyDrain * TotalEnergy;
    if (Ratchet < 0.0f) {
        Ratchet = 1.0f;
        --RatchetPosition;
    }
    TotalEnergy = Ratchet;
    // TotalEnergy equals Ratchet here, so a collision adds up to 512 and fades with the square of
    // Ratchet as the click runs out.
    if (float(R(kRatchetCollisionRange)) < Objects) SoundLevel += kRatchetSoundGain * Ratchet * TotalEnergy;
    const float s = SoundLevel * N() * Ratchet;
    SoundLevel *= SoundDecay;
    // Matches the count of 2 in both ratchet rows.
    for (int32_t i = 0; i < 2; ++i) {
        auto& o = Outputs[size_t(i)];
        const auto& c = Coefficients[size_t(i)];
        const float y = s - c[0] * o[0] - c[1] * o[1];
        o[1] = o[0];
        o[0] = y;
    }
    FinalZ[2] = FinalZ[1];
    FinalZ[1] = FinalZ[0];
    FinalZ[0] = Gains[0] * Outputs[0][1] + Gains[1] * Outputs[1][1];
    return FinalZ[0] - FinalZ[2];
}

void TDSPSTK_Shakers::Process()
{
    switch (Kind) {
    case kWater:
        OutputValue = kProcessScale * WaterSample();
        break;
    case kTunedChimes:
        OutputValue = ChimeSample();
        break;
    case kRatchet:
    case kWrench:
        OutputValue = kProcessScale * RatchetSample();
        break;
    default:
        OutputValue = kProcessScale * GeneralSample();
        break;
    }
}

template <float (TDSPSTK_Shakers::*Step)()> void TDSPSTK_Shakers::RenderBlock(float Scale)
{
    const int32_t n = RenderBlockLength();
    // Tested once a block; when the sound ends inside a block, the step itself returns 0 for the
    // rest.
    if (Resting())
        // Every sample of the block would return 0 and leave the state as it is.
        dsp::Fill4(OutputBlock, n, Scale * 0.0f);
    else
        for (int32_t i = 0; i < n; ++i)
            OutputBlock[i] = Scale * (this->*Step)();
    if (n > 0) OutputValue = OutputBlock[n - 1];
}

void TDSPSTK_Shakers::ProcessBlock()
{
    switch (Kind) {
    case kWater:
        RenderBlock<&TDSPSTK_Shakers::WaterSample>(kWaterBlockScale);
        break;
    case kTunedChimes:
        RenderBlock<&TDSPSTK_Shakers::ChimeSample>(kChimeBlockScale);
        break;
    case kRatchet:
    case kWrench:
        RenderBlock<&TDSPSTK_Shakers::RatchetSample>(kRatchetBlockScale);
        break;
    default:
        RenderBlock<&TDSPSTK_Shakers::GeneralSample>(OutputLevel);
        break;
    }
}
