#include "cards/physical/wind_models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/conversions.h"

namespace physical {

float NormalControl(float Value) { return std::clamp(Value * kControlScale, 0.0f, 1.0f); }

} // namespace physical

namespace {

using physical::NormalControl;

// Control numbers the wind models answer.
enum : int32_t {
    kCtlVibratoGain = 1,
    kCtlTwo = 2, // lip, jet delay, reed slope or noise type
    kCtlFour = 4,
    kCtlBlockerForm = 6, // the flute's blocker: 0 fixed, 1 following the note
    kCtlEight = 8,
    kCtlVibratoHz = 11, // the blowhole's tone hole
    kCtlReedOffset = 26,
    kCtlBreath = 128,
    kCtlNoiseType = 1090,
    kCtlNoiseAmount = 5019,
    kCtlBlowPosition = 5020,
};

// A line whose remembered delay equals the next one would skip placing it after the record.
constexpr float kForgetDelay = -1000.0f;

// Hands a record on to children that refer to it from then on.
template <class... T> void HandRecord(TDSPRateInfo& Record, T&... Children)
{
    ((Children.FollowSharedInfo(), Children.SetInfo(Record)), ...);
}

template <class... T> void ForgetDelays(T&... Lines) { ((Lines.LastRequestedDelay = kForgetDelay), ...); }

// A delay computed for a frequency: 0 or less becomes 0.3 samples, longer than the line's
// length is capped.
float BoreDelayOf(double Delay, int32_t Length)
{
    if (Delay > 0.0) return float(std::min(Delay, double(Length)));
    return 0.3f;
}

int32_t NearestLength(double Samples) { return RoundD(Samples); }

// The noise controls every reed and jet model shares; false when the number is neither.
bool NoiseControl(TDSPSTK_Noise& Noise, int32_t Number, float Value, float AmountFactor)
{
    if (Number == kCtlNoiseType) {
        Noise.SetNoiseType(RoundF(Value));
        return true;
    }
    if (Number == kCtlNoiseAmount) {
        Noise.SetAmount(RoundD(double(Value) * AmountFactor));
        return true;
    }
    return false;
}

constexpr float kVibratoHz = 5.735f;
constexpr float kJetVibratoHz = 5.925f;

// Envelope of the reed models: the amplitude sets the speed and height of the breath.
void StartBreath(TDSPSTK_Envelope& Envelope, float Amplitude)
{
    Envelope.SetRate(0.005f * Amplitude);
    Envelope.SetTarget(0.55f + 0.3f * Amplitude);
}

void StopBreath(TDSPSTK_Envelope& Envelope, float Amplitude)
{
    Envelope.SetRate(0.01f * Amplitude);
    Envelope.SetTarget(0.0f);
}

} // namespace

// ---- brass ----

namespace {
constexpr float kBrassVibratoHz = 6.137f;
constexpr float kLipRadius = 0.997f;
constexpr float kLipFallbackHz = 12.0f;
// The lips keep the width, gain and blocker they have at this note at 44.1 kHz, scaled to the
// note: fixed per sample, the lips' resonance passes the breath's steady pressure so strongly
// below it that they stay open, and grows too weak above it to close them.
constexpr double kLipReferenceW = 2.0 * std::numbers::pi * 523.0 / 44100.0;
// The card's default tension; it puts the lips at the note.
constexpr double kLipTensionAtNote = 120.0 / 127.0;

// How far sharp the lips and bore sound at the note of W radians a sample, in cents (the
// lips pull the bore's mode against their own lead); a cubic in log2 W fitted to the played
// pitch over keys 36-96 at 44.1 and 96 kHz.
double BrassSharpCents(double W)
{
    const double l = std::log2(W);
    return ((-0.391129 * l - 6.25138) * l - 42.4527) * l - 29.0088;
}
} // namespace

TDSPSTK_Brass::TDSPSTK_Brass()
{
    Setup();
    BoreDelay.Clear();
    LipFilter.Clear();
    DcBlock.Clear();
}

void TDSPSTK_Brass::Setup()
{
    SlidePosition = 0.5f;
    MouthFactor = 0.3f;
    BoreFactor = 0.85f;
    Length = double(Info->SampleRate) / kLowestHz + 1.0;
    BoreDelay.SetMaximumDelay(NearestLength(Length), float(NearestLength(Length * 0.5)));
    LipFilter.SetGain(0.03f);
    DcBlock.SetBlockZero(0.99f);
    Envelope.SetAllTimes(0.005f, 0.001f, 1.0f, 0.01f);
    Vibrato.SetFrequency(kBrassVibratoHz);
    VibratoGain = 1.0f;
    MaxPressure = 0.0f;
    LipTarget = 0.0f;
}

void TDSPSTK_Brass::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    // The envelope gets the record too, so its times hold at every rate.
    HandRecord(*Info, BoreDelay, LipFilter, DcBlock, Envelope, Vibrato);
    Setup();
}

void TDSPSTK_Brass::SetLip(float Frequency)
{
    const double rate = double(Info->SampleRate);
    const double hz = std::min(double(Frequency > 0.0f ? Frequency : kLipFallbackHz), 0.5 * rate);
    const double s = 2.0 * std::numbers::pi * hz / rate / kLipReferenceW;
    LipFilter.SetResonance(float(hz), float(1.0 - (1.0 - double(kLipRadius)) * s), false);
    LipFilter.SetGain(float(0.03 * s * s));
}

void TDSPSTK_Brass::SetFrequency(float Frequency)
{
    const double rate = double(Info->SampleRate);
    const double key = Frequency > 0.0f ? Frequency : kLipFallbackHz;
    const double w = 2.0 * std::numbers::pi * key / rate;
    const float f = float(key * std::exp2(-BrassSharpCents(w) / 1200.0));
    DcBlock.SetBlockZero(float(1.0 - 0.01 * std::sqrt(w / kLipReferenceW)));
    SlideTarget = float(rate / f * 2.0 + 3.0);
    SlidePosition = 0.5f;
    BoreDelay.SetDelay((SlidePosition + 0.5f) * SlideTarget);
    LipTarget = f;
    SetLip(f);
}

void TDSPSTK_Brass::NoteOn(float Frequency, float Amplitude)
{
    BoreDelay.Clear();
    LipFilter.Clear();
    DcBlock.Clear();
    SetFrequency(Frequency);
    Envelope.SetAttackRate(Amplitude * 0.001f);
    MaxPressure = Amplitude;
    Envelope.KeyOn();
}

void TDSPSTK_Brass::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    if (n <= 0) return;
    // The lip and blocker filters, the bore's allpass delay and the vibrato, stepped as their
    // own steps do them, with every value they carry from sample to sample in a local.
    float* lipIn = LipFilter.InputHistory.data();
    float* lipOut = LipFilter.OutputHistory.data();
    float* dcIn = DcBlock.InputHistory.data();
    float* dcOut = DcBlock.OutputHistory.data();
    const float lipGain = LipFilter.Gain;
    const double lb0 = LipFilter.B[0], lb1 = LipFilter.B[1], lb2 = LipFilter.B[2];
    const double la1 = LipFilter.A[1], la2 = LipFilter.A[2];
    double lx1 = lipIn[1], lx2 = lipIn[2], ly1 = lipOut[1], ly2 = lipOut[2];
    const float dcGain = DcBlock.Gain;
    const double db0 = DcBlock.B[0], db1 = DcBlock.B[1], da1 = DcBlock.A[1];
    double dx1 = dcIn[1], dy1 = dcOut[1];
    float lipX = 0.0f, lipY = 0.0f, dcX = 0.0f, dcY = 0.0f, lipInput = 0.0f, dcInput = 0.0f;

    float* bore = BoreDelay.InputHistory.data();
    const int32_t boreLength = BoreDelay.Length;
    int32_t inPoint = BoreDelay.InPoint, outPoint = BoreDelay.OutPoint;
    const float allpass = BoreDelay.Coeff;
    float boreOut = BoreDelay.OutputValue, boreAp = BoreDelay.ApInput;

    const float* table = Vibrato.Table;
    const int32_t tableLength = Vibrato.TableLength;
    const float vibratoAmplitude = Vibrato.Amplitude;
    const float vibratoStep = Vibrato.Increment + Vibrato.IncrementOffset;
    float phase = Vibrato.Phase, vibrato = 0.0f;

    const float vibratoGain = VibratoGain, maxPressure = MaxPressure;
    const float mouthFactor = MouthFactor, boreFactor = BoreFactor;
    float* out = OutputBlock;
    for (int32_t i = 0; i < n; ++i) {
        Envelope.Process();
        phase = WrapTablePhase(phase, tableLength);
        vibrato = InterpolateTable(table, tableLength, phase);
        vibrato *= vibratoAmplitude;
        phase += vibratoStep;
        const float breath = vibratoGain * vibrato + maxPressure * Envelope.OutputValue;
        const float mouth = mouthFactor * breath;
        const float b = boreFactor * boreOut;
        lipInput = mouth - b;
        lipX = lipGain * lipInput;
        const double lx = lipX;
        lipY = float(lb0 * lx + lb1 * lx1 + lb2 * lx2 - la2 * ly2 - la1 * ly1);
        lx2 = lx1;
        lx1 = lx;
        ly2 = ly1;
        ly1 = lipY;
        float g = lipY * lipY;
        if (g > 1.0f) g = 1.0f;
        dcInput = mouth * g + b * (1.0f - g);
        dcX = dcGain * dcInput;
        const double dx = dcX;
        dcY = float(db0 * dx + db1 * dx1 - da1 * dy1);
        dx1 = dx;
        dy1 = dcY;
        bore[inPoint] = dcY;
        if (++inPoint >= boreLength) inPoint = 0;
        const float a = bore[outPoint];
        if (++outPoint >= boreLength) outPoint = 0;
        boreOut = -allpass * boreOut + boreAp + allpass * a;
        boreAp = a;
        out[i] = boreOut;
    }
    InputValue = InputBlock[n - 1];
    OutputValue = boreOut;

    LipFilter.InputValue = lipInput;
    LipFilter.OutputValue = lipY;
    lipIn[0] = lipX;
    lipIn[1] = float(lx1);
    lipIn[2] = float(lx2);
    lipOut[0] = lipY;
    lipOut[1] = float(ly1);
    lipOut[2] = float(ly2);
    DcBlock.InputValue = dcInput;
    DcBlock.OutputValue = dcY;
    dcIn[0] = dcX;
    dcIn[1] = float(dx1);
    dcOut[0] = dcY;
    dcOut[1] = float(dy1);
    BoreDelay.InPoint = inPoint;
    BoreDelay.OutPoint = outPoint;
    BoreDelay.OutputValue = boreOut;
    BoreDelay.ApInput = boreAp;
    Vibrato.Phase = phase;
    Vibrato.OutputValue = vibrato;
}

void TDSPSTK_Brass::NoteOff(float Amplitude)
{
    Envelope.SetReleaseRate(Amplitude * 0.005f);
    Envelope.KeyOff();
}

void TDSPSTK_Brass::ControlChange(int32_t Number, float Value)
{
    const float n = NormalControl(Value);
    switch (Number) {
    case kCtlVibratoGain:
        VibratoGain = 0.4f * n;
        break;
    case kCtlTwo: // lip tension: from below the note up to above it, the default at the note
        SetLip(float(double(LipTarget) * std::pow(4.0, 2.0 * (n - kLipTensionAtNote))));
        break;
    case kCtlFour:
        SlidePosition = n;
        BoreDelay.SetDelay((n + 0.5f) * SlideTarget);
        break;
    case kCtlEight:
        BoreFactor = n;
        break;
    case kCtlVibratoHz:
        Vibrato.SetFrequency(Value);
        break;
    case kCtlBreath:
        Envelope.SetTarget(n);
        break;
    case kCtlNoiseAmount: // the mouth factor on this model
        MouthFactor = n;
        break;
    default:
        break;
    }
}

// ---- flute ----

namespace {
constexpr float kFluteFallbackHz = 12.0f;
} // namespace

TDSPSTK_Flute::TDSPSTK_Flute()
{
    Vibrato.SetFrequency(kJetVibratoHz);
    JetDelay.Clear();
    BoreDelay.Clear();
    Filter.Clear();
    DcBlock.Clear();
    JetReflection = 0.5f;
    EndReflection = 0.5f;
    NoiseGain = 0.15f;
    VibratoGain = 0.05f;
    JetRatio = 0.32f;
    MaxPressure = 0.0f;
    Setup();
}

void TDSPSTK_Flute::Setup()
{
    SustainNext = 0.2f;
    LastFrequency = 440.0f;
    Length = NearestLength(double(Info->SampleRate) / kLowestHz + 1.0);
    BoreDelay.SetMaximumDelay(Length, 100.0f);
    JetDelay.SetMaximumDelay(Length, 49.0f);
    PlaceBlocker();
    Filter.SetPole(float(0.7 - 2205.0 / double(Info->SampleRate)));
    Filter.SetGain(-1.0f);
    Envelope.SetAllTimes(0.005f, 0.01f, 0.8f, 0.01f);
}

void TDSPSTK_Flute::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    HandRecord(*Info, JetDelay, BoreDelay, Filter, DcBlock, Noise, Envelope, Vibrato);
    ForgetDelays(JetDelay, BoreDelay);
    Setup();
}

namespace {
// A following blocker's corner lies three octaves below the note.
constexpr double kBlockerCornerRatio = 1.0 / 8.0;
} // namespace

void TDSPSTK_Flute::PlaceBlocker()
{
    const double rate = double(Info->SampleRate);
    if (BlockerFollowsKey) {
        // At a corner fixed near 70 Hz the blocker's loss and lead at the lowest keys tip the jet
        // into the bore's upper modes: a rough twelfth, its fundamental settling flat.
        DcBlock.SetBlockZero(float(1.0 - 2.0 * std::numbers::pi * kBlockerCornerRatio * LastFrequency / rate));
        return;
    }
    // The fixed corner stays where it is at 44.1 kHz: its lead at low notes pulls the jet, so a
    // corner that moved with the rate would leave low notes flat at higher rates.
    DcBlock.SetBlockZero(float(1.0 - 0.01 * 44100.0 / rate));
}

namespace {
// Samples of phase delay at W radians a sample: of a one-pole section y = b x + p y[-1], and of
// the blocker y = x - x[-1] + p y[-1], which leads.
double OnePoleDelay(double Pole, double W) { return std::atan2(Pole * std::sin(W), 1.0 - Pole * std::cos(W)) / W; }
double BlockerDelay(double Pole, double W) { return OnePoleDelay(Pole, W) - (std::numbers::pi - W) / (2.0 * W); }
} // namespace

float TDSPSTK_Flute::BoreLength() const
{
    // The end filter inverts, so the bore's modes lie at odd halves of its loop's frequency and
    // the jet sounds the second, three halves: the bore holds one and a half periods of the note
    // less the rest of the loop. The rest is the sample the bore's output waits for the next
    // step, the end filter's delay and the blocker's lead at the note; the jet pulls against
    // both, which leaves 0.3 of that sample and 0.71 of the lead, as the sounding pitch measures.
    const double rate = double(Info->SampleRate);
    const double w = 2.0 * std::numbers::pi * double(LastFrequency) / rate;
    const double loop = 0.3 + OnePoleDelay(-Filter.A[1], w) + 0.71 * BlockerDelay(-DcBlock.A[1], w);
    return BoreDelayOf(1.5 * rate / double(LastFrequency) - loop, Length);
}

void TDSPSTK_Flute::SetFrequency(float Frequency)
{
    LastFrequency = Frequency > 0.0f ? Frequency : kFluteFallbackHz;
    if (BlockerFollowsKey) PlaceBlocker();
    const float d = BoreLength();
    BoreDelay.SetDelay(d);
    JetDelay.SetDelay(d * JetRatio);
}

void TDSPSTK_Flute::SetJetDelay(float Ratio)
{
    JetRatio = Ratio;
    JetDelay.SetDelay(Ratio * BoreLength());
}

void TDSPSTK_Flute::NoteOn(float Frequency, float Amplitude)
{
    JetDelay.Clear();
    BoreDelay.Clear();
    Filter.Clear();
    DcBlock.Clear();
    Noise.ResetTablePosition();
    SetFrequency(Frequency);
    Envelope.SetAttackRate(0.02f * Amplitude);
    Envelope.SetSustainLevel(SustainNext);
    MaxPressure = (1.1f + 0.2f * Amplitude) / 0.8f;
    Envelope.KeyOn();
    OutputGain = (Amplitude + 0.001f) * 0.07f;
}

void TDSPSTK_Flute::NoteOff(float Amplitude)
{
    Envelope.SetReleaseRate(0.02f * Amplitude);
    Envelope.KeyOff();
}

void TDSPSTK_Flute::ControlChange(int32_t Number, float Value)
{
    if (NoiseControl(Noise, Number, Value, 44.0f)) return;
    const float n = NormalControl(Value);
    switch (Number) {
    case kCtlVibratoGain:
        VibratoGain = 0.4f * n;
        break;
    case kCtlTwo:
        SetJetDelay(0.08f + 0.48f * n);
        break;
    case kCtlFour:
        NoiseGain = 0.4f * n;
        break;
    case kCtlVibratoHz:
        Vibrato.SetFrequency(Value);
        break;
    case kCtlBreath:
        SustainNext = n;
        break;
    case kCtlBlockerForm:
        BlockerFollowsKey = Value >= 0.5f;
        PlaceBlocker();
        SetFrequency(LastFrequency);
        break;
    default:
        break;
    }
}

// ---- clarinet ----

namespace {
constexpr float kClarinetFallbackHz = 10.0f;
} // namespace

TDSPSTK_Clarinet::TDSPSTK_Clarinet()
{
    Reed.SetOffset(0.7f);
    Reed.SetSlope(-0.3f);
    Vibrato.SetFrequency(kVibratoHz);
    Setup();
}

void TDSPSTK_Clarinet::Setup()
{
    Length = NearestLength(double(Info->SampleRate) / kLowestHz + 1.0);
    BoreDelay.SetMaximumDelay(Length, float(Length) * 0.5f);
}

void TDSPSTK_Clarinet::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    HandRecord(*Info, BoreDelay, Reed, Filter, Noise, Envelope, Vibrato);
    ForgetDelays(BoreDelay);
    Setup();
}

void TDSPSTK_Clarinet::SetFrequency(float Frequency)
{
    const double f = Frequency > 0.0f ? Frequency : kClarinetFallbackHz;
    BoreDelay.SetDelay(BoreDelayOf(double(Info->SampleRate) / f * 0.5 - 1.5, Length));
}

void TDSPSTK_Clarinet::NoteOn(float Frequency, float Amplitude)
{
    BoreDelay.Clear();
    Filter.InputValue = 0.0f;
    Filter.Process();
    SetFrequency(Frequency);
    StartBreath(Envelope, Amplitude);
    OutputGain = Amplitude + 0.001f;
}

void TDSPSTK_Clarinet::NoteOff(float Amplitude) { StopBreath(Envelope, Amplitude); }

void TDSPSTK_Clarinet::ControlChange(int32_t Number, float Value)
{
    if (NoiseControl(Noise, Number, Value, 25.0f)) return;
    // Unclamped: values above 127 push the gains and the reed beyond their usual ranges.
    const float n = Value * physical::kControlScale;
    switch (Number) {
    case kCtlVibratoGain:
        VibratoGain = 0.5f * n;
        break;
    case kCtlTwo:
        Reed.SetSlope(0.26f * n - 0.44f);
        break;
    case kCtlFour:
        NoiseGain = 0.4f * n;
        break;
    case kCtlEight:
        Reflection = -0.9f - 0.099f * n;
        break;
    case kCtlVibratoHz:
        Vibrato.SetFrequency(Value);
        break;
    case kCtlBreath:
        Envelope.SetValue(n);
        break;
    default:
        break;
    }
}

// ---- saxofony ----

namespace {
constexpr float kSaxofonyFallbackHz = 10.0f;
constexpr double kSaxofonyLoopOffset = 2.6;
constexpr float kMinBlowPosition = 0.001f;
constexpr float kMaxBlowPosition = 0.999f;
} // namespace

TDSPSTK_Saxofony::TDSPSTK_Saxofony() { Setup(); }

void TDSPSTK_Saxofony::Setup()
{
    Length = NearestLength(double(Info->SampleRate) / kLowestHz + 1.0);
    BlowPosition = 0.2f;
    const float half = float(Length / 2);
    Delay0.SetMaximumDelay(Length, (1.0f - BlowPosition) * half);
    Delay1.SetMaximumDelay(Length, half * BlowPosition);
    Reed.SetOffset(0.7f);
    Reed.SetSlope(0.3f);
    OutputGain = 0.3f;
    NoiseGain = 0.2f;
    VibratoGain = 0.1f;
    Vibrato.SetFrequency(kVibratoHz);
}

void TDSPSTK_Saxofony::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    HandRecord(*Info, Delay0, Delay1, Reed, Filter, Envelope, Noise, Vibrato);
    ForgetDelays(Delay0, Delay1);
    Setup();
}

void TDSPSTK_Saxofony::SetFrequency(float Frequency)
{
    const double f = Frequency > 0.0f ? Frequency : kSaxofonyFallbackHz;
    // The reflection filter, the reads and the reed add 2.6 samples to the bore's two lines at
    // every rate; three ran high notes up to 40 cents sharp.
    const float d = BoreDelayOf(double(Info->SampleRate) / f - kSaxofonyLoopOffset, Length);
    Delay0.SetDelay((1.0f - BlowPosition) * d);
    Delay1.SetDelay(BlowPosition * d);
}

void TDSPSTK_Saxofony::SetBlowPosition(float Position)
{
    BlowPosition = std::clamp(Position, kMinBlowPosition, kMaxBlowPosition);
    const float total = Delay0.GetDelay() + Delay1.GetDelay();
    Delay0.SetDelay((1.0f - BlowPosition) * total);
    Delay1.SetDelay(BlowPosition * total);
}

void TDSPSTK_Saxofony::NoteOn(float Frequency, float Amplitude)
{
    SetFrequency(Frequency);
    StartBreath(Envelope, Amplitude);
    OutputGain = Amplitude + 0.001f;
}

void TDSPSTK_Saxofony::NoteOff(float Amplitude) { StopBreath(Envelope, Amplitude); }

void TDSPSTK_Saxofony::ControlChange(int32_t Number, float Value)
{
    if (NoiseControl(Noise, Number, Value, 24.0f)) return;
    const float n = NormalControl(Value);
    switch (Number) {
    case kCtlVibratoGain:
        VibratoGain = 0.5f * n;
        break;
    case kCtlTwo:
        Reed.SetSlope(0.1f + 0.4f * n);
        break;
    case kCtlFour:
        NoiseGain = 0.4f * n;
        break;
    case kCtlVibratoHz:
        Vibrato.SetFrequency(Value);
        break;
    case kCtlReedOffset:
        Reed.SetOffset(0.4f + 0.6f * n);
        break;
    case kCtlBreath:
        Envelope.SetValue(n);
        break;
    case kCtlBlowPosition:
        SetBlowPosition(n);
        break;
    default:
        break;
    }
}

// ---- blowhole ----

namespace {
constexpr float kBlowholeFallbackHz = 5.0f;
constexpr double kSpeedOfSound = 347.23;
constexpr double kBoreRadius = 0.0075;
constexpr float kToneHoleRadius = 0.003f;
constexpr double kVentRadius = 0.0015;
constexpr double kVentLength = 1.4 * kVentRadius; // effective length of the vent
// The tone hole's pole when it is closed.
constexpr float kClosedToneHole = 0.9995f;
// The short segments are 5 and 4 samples long at 22050 Hz.
constexpr double kSegmentRate = 22050.0;
constexpr double kVentSegment = 5.0, kToneHoleSegment = 4.0;
constexpr double kSegmentSamples = kVentSegment + kToneHoleSegment;
// The middle segment's delay a note never goes below.
constexpr double kShortestBore = 0.3;
// What the closed tone hole's junction adds to the round trip, in samples at any rate (measured:
// with it a bore shorter than the segments plays its key within 2 cents).
constexpr double kJunctionDelay = 0.07;
constexpr int32_t kSegmentMaximum = 100;
} // namespace

TDSPSTK_Blowhole::TDSPSTK_Blowhole()
{
    Reed.SetOffset(0.7f);
    Reed.SetSlope(-0.3f);
    ToneHoleRadius = kToneHoleRadius;
    Setup();
}

void TDSPSTK_Blowhole::Setup()
{
    const double rate = Info->SampleRate;
    Length = NearestLength(rate / kLowestHz + 1.0);
    Delay0.SetMaximumDelay(kSegmentMaximum, float(kVentSegment * rate / kSegmentRate));
    Delay1.SetMaximumDelay(Length, float(Length >> 1));
    Delay2.SetMaximumDelay(kSegmentMaximum, float(kToneHoleSegment * rate / kSegmentRate));
    Reed.SetOffset(0.6f);
    Reed.SetSlope(-0.4f);

    const double rth = ToneHoleRadius;
    const double rb2 = kBoreRadius * kBoreRadius;
    Scatter = float(-(rth * rth) / (rth * rth + 2.0 * rb2));
    const double te = 1.4 * rth;
    ToneHoleCoeff = float((2.0 * te * rate - kSpeedOfSound) / (2.0 * te * rate + kSpeedOfSound));
    ToneHole.SetA1(-ToneHoleCoeff);
    ToneHole.SetB0(ToneHoleCoeff);
    ToneHole.SetB1(-1.0f);

    const double zeta = kSpeedOfSound; // no series resistance
    const double psi = 2.0 * std::numbers::pi * rb2 * kVentLength / (std::numbers::pi * kVentRadius * kVentRadius);
    VentCoeff = float((zeta - 2.0 * rate * psi) / (zeta + 2.0 * rate * psi));
    VentGain = float(-kSpeedOfSound / (zeta + 2.0 * rate * psi));
    Vent.SetGain(0.0f);
    Vent.SetA1(VentCoeff);
    Vent.SetB0(1.0f);
    Vent.SetB1(1.0f);

    Vibrato.SetFrequency(kVibratoHz);
    OutputGain = 1.0f;
    NoiseGain = 0.2f;
    VibratoGain = 0.0f;
}

void TDSPSTK_Blowhole::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    HandRecord(*Info, Delay0, Delay1, Delay2, Reed, BoreFilter, ToneHole, Vent, Envelope, Noise, Vibrato);
    ForgetDelays(Delay0, Delay1, Delay2);
    Setup();
}

void TDSPSTK_Blowhole::SetFrequency(float Frequency)
{
    const double f = Frequency > 0.0f ? Frequency : kBlowholeFallbackHz;
    // The round trip is half the period: the three segments, the sample each waits for the next
    // step and the bore filter's half sample.
    const double rate = Info->SampleRate;
    const double bore = rate / f * 0.5 - 3.5;
    // A note whose half period cannot hold the two short segments would sound at the shortest
    // bore they leave, some 1 kHz, whatever its key: there the vent and the tone hole move up
    // the bore with the note, the segments shrinking in proportion, and the junction's own
    // delay, which a short bore feels most, comes off as they shrink. Lower notes keep the
    // segments and the sound they always had.
    const double share = std::clamp((bore - kShortestBore) / (kSegmentSamples * rate / kSegmentRate), 0.0, 1.0);
    Delay0.SetDelay(float(share * kVentSegment * rate / kSegmentRate));
    Delay2.SetDelay(float(share * kToneHoleSegment * rate / kSegmentRate));
    const double d = bore - (1.0 - share) * kJunctionDelay - Delay0.GetDelay() - Delay2.GetDelay();
    Delay1.SetDelay(BoreDelayOf(d, Length));
}

void TDSPSTK_Blowhole::SetVent(float Amount)
{
    Vent.SetGain(Amount <= 0.0f ? 0.0f : (Amount >= 1.0f ? VentGain : Amount * VentGain));
}

void TDSPSTK_Blowhole::SetToneHole(float Amount)
{
    float k;
    if (Amount <= 0.0f)
        k = kClosedToneHole;
    else if (Amount >= 1.0f)
        k = ToneHoleCoeff;
    else
        k = Amount * (ToneHoleCoeff - kClosedToneHole) + kClosedToneHole;
    ToneHole.SetA1(-k);
    ToneHole.SetB0(k);
}

void TDSPSTK_Blowhole::NoteOn(float Frequency, float Amplitude)
{
    SetFrequency(Frequency);
    StartBreath(Envelope, Amplitude);
    OutputGain = Amplitude + 0.001f;
}

void TDSPSTK_Blowhole::NoteOff(float Amplitude) { StopBreath(Envelope, Amplitude); }

void TDSPSTK_Blowhole::ControlChange(int32_t Number, float Value)
{
    if (NoiseControl(Noise, Number, Value, 24.0f)) return;
    const float n = NormalControl(Value);
    switch (Number) {
    case kCtlVibratoGain: // the register vent on this model
        SetVent(n);
        break;
    case kCtlTwo:
        Reed.SetSlope(0.26f * n - 0.44f);
        break;
    case kCtlFour:
        NoiseGain = 2.0f * n;
        break;
    case kCtlVibratoHz: // the tone hole on this model
        SetToneHole(n);
        break;
    case kCtlBreath:
        Envelope.SetValue(n);
        break;
    default:
        break;
    }
}

// ---- bottle ----

namespace {
constexpr float kBottleFallbackHz = 10.0f;
constexpr float kResonatorRadius = 0.999f;
constexpr float kResonatorHz = 500.0f;
} // namespace

void TDSPSTK_BlowBotl::Setup()
{
    DcBlock.SetBlockZero(0.99f);
    Vibrato.SetFrequency(kJetVibratoHz);
    VibratoGain = 0.0f;
    Resonator.SetResonance(kResonatorHz, kResonatorRadius, true);
    Envelope.SetAllTimes(0.005f, 0.01f, 0.8f, 0.01f);
    NoiseGain = 20.0f;
    MaxPressure = 0.0f;
}

void TDSPSTK_BlowBotl::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    HandRecord(*Info, Jet, Resonator, DcBlock, Noise, Envelope, Vibrato);
    Setup();
}

void TDSPSTK_BlowBotl::SetFrequency(float Frequency)
{
    Resonator.SetResonance(Frequency > 0.0f ? Frequency : kBottleFallbackHz, kResonatorRadius, true);
}

void TDSPSTK_BlowBotl::NoteOn(float Frequency, float Amplitude)
{
    Resonator.Clear();
    SetFrequency(Frequency);
    Envelope.SetAttackRate(0.02f * Amplitude);
    MaxPressure = 1.1f + 0.2f * Amplitude;
    Envelope.KeyOn();
    OutputGain = (Amplitude + 0.001f) * 2.0f;
}

void TDSPSTK_BlowBotl::NoteOff(float Amplitude)
{
    Envelope.SetReleaseRate(0.02f * Amplitude);
    Envelope.KeyOff();
}

void TDSPSTK_BlowBotl::ControlChange(int32_t Number, float Value)
{
    const float n = NormalControl(Value);
    switch (Number) {
    case kCtlVibratoGain:
        VibratoGain = 0.4f * n;
        break;
    case kCtlTwo: { // the noise type; the types start at 1 here
        const int32_t t = RoundF(Value);
        Noise.SetNoiseType(t < 1 ? RoundF(Value + 1.0f) : t);
        break;
    }
    case kCtlFour:
        NoiseGain = 30.0f * n;
        break;
    case kCtlVibratoHz:
        Vibrato.SetFrequency(Value);
        break;
    case kCtlBreath:
        Envelope.SetTarget(n);
        break;
    case kCtlNoiseAmount:
        Noise.SetAmount(RoundD(double(Value) * 24.0));
        break;
    default:
        break;
    }
}
