/*
 * Implements four string models: plucked, stiff, sitar and bowed. The first three run one delay
 * line in a loop through filters, where the delay sets the pitch and the loop gain how long the
 * note lasts; the bowed string joins two lines at the bow. NoteOn clears the lines, places the
 * delay and starts the excitation, which the plucked and stiff strings finish at once and the
 * other two spread over the following samples. Process and ProcessBlock have to give the same
 * sound, so a change to one model's loop belongs in both. A new child must join both AdoptAll
 * calls of its model.
 */
#include "cards/physical/string_models.h"

#include <algorithm>
#include <cmath>

#include "cards/physical/model_controls.h"
#include "foundation/conversions.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
// The cards' controls span 0..127 and 127 is full scale.
constexpr float kControlScale = 1.0f / 127.0f;
// Loop gain added per Hz of the note: a higher note makes more passes a second, so each pass
// may lose less.
constexpr double kPluckGainPerHz = 0.000005;
constexpr double kSitarGainPerHz = 0.0000005;
// The delay asked for a note so high that its formula gives 0 samples or less.
constexpr float kShortestDelay = 0.3f;
// What a linear line remembers before its first delay, so the next one is always placed.
constexpr float kNoDelayRemembered = -1000.0f;

// Children refer to the model's record, so a rate change reaches them without a copy into the
// shared default record.
void Adopt(TDSPControl& Child, TDSPRateInfo& Record)
{
    Child.FollowSharedInfo();
    Child.SetInfo(Record);
}

// A line that was told a new record places its next delay even when the value repeats.
void Adopt(TDSPSTK_DelayL& Line, TDSPRateInfo& Record)
{
    Adopt(static_cast<TDSPControl&>(Line), Record);
    Line.LastRequestedDelay = kNoDelayRemembered;
}

// The overload follows each child's declared type, so a linear line also forgets its remembered
// delay.
template <class... C> void AdoptAll(TDSPRateInfo& Record, C&... Children) { (Adopt(Children, Record), ...); }

// Runs a child on X: input field, its own tick (called directly, no virtual dispatch), output field.
template <class T> float Run(T& Child, float X)
{
    // X is worked out before the child ticks, so a caller that passes the child's own OutputValue
    // feeds back the previous sample.
    Child.InputValue = X;
    Child.T::Process();
    return Child.OutputValue;
}

// The base block loop with the model's own step called directly.
template <class M> void RunBlock(M& Model)
{
    const int32_t n = Model.RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        Model.InputValue = Model.InputBlock[i];
        Model.M::Process();
        Model.OutputBlock[i] = Model.OutputValue;
    }
}

// Block kernels keep a child's state in these locals, so the loop holds it in registers whatever
// the output block aliases; Store hands it back. Each Tick is the child's own step, operation
// for operation, so a block renders what the per-sample steps render.
struct AllPassLocal {
    // The size, the points and the coefficient are copied, so nothing may move the line's delay
    // between here and Store. The samples themselves go straight into the line's own storage.
    explicit AllPassLocal(TDSPSTK_DElayA& Line)
        : Line(Line), S(Line.InputHistory.data()), Size(Line.Length), In(Line.InPoint), Out(Line.OutPoint),
          C(Line.Coeff), Ap(Line.ApInput), X(Line.InputValue), Y(Line.OutputValue)
    {
    }
    float Tick(float Input)
    {
        X = Input;
        // Writes first and then steps, so In names the next slot to write.
        S[In] = Input;
        if (++In >= Size) In = 0;
        const float a = S[Out];
        if (++Out >= Size) Out = 0;
        // A first-order all-pass gives the fractional part of the delay without dulling the highs.
        // It feeds on its own last output, so Y and Ap have to carry over from block to block.
        Y = -C * Y + Ap + C * a;
        Ap = a;
        return Y;
    }
    void Store() const
    {
        Line.InPoint = In;
        Line.OutPoint = Out;
        Line.ApInput = Ap;
        Line.InputValue = X;
        Line.OutputValue = Y;
    }
    TDSPSTK_DElayA& Line;
    float* S;
    int32_t Size, In, Out;
    float C, Ap, X, Y;
};

struct LinearLocal {
    explicit LinearLocal(TDSPSTK_DelayL& Line)
        : Line(Line), S(Line.InputHistory.data()), Size(Line.Length), In(Line.InPoint), Out(Line.OutPoint),
          Alpha(Line.Alpha), X(Line.InputValue), Y(Line.OutputValue)
    {
    }
    float Tick(float Input)
    {
        X = Input;
        // Steps first and then writes, the reverse of AllPassLocal, so In names the slot last
        // written.
        if (++In >= Size) In = 0;
        S[In] = Input;
        if (++Out >= Size) Out = 0;
        // The next slot holds the newer of the two samples, and it wraps: with Size 100 and Out 99
        // it is 0. Alpha 0 takes the older sample alone, and raising Alpha shortens the delay.
        const int32_t next = Out + 1 >= Size ? 0 : Out + 1;
        Y = S[Out] + Alpha * (S[next] - S[Out]);
        return Y;
    }
    void Store() const
    {
        Line.InPoint = In;
        Line.OutPoint = Out;
        Line.InputValue = X;
        Line.OutputValue = Y;
    }
    TDSPSTK_DelayL& Line;
    float* S;
    int32_t Size, In, Out;
    float Alpha, X, Y;
};

struct OneZeroLocal {
    explicit OneZeroLocal(TDSPSTK_OneZero& F)
        : F(F), B0(F.B[0]), B1(F.B[1]), Gain(F.Gain), X1(F.InputHistory[1]), Input(F.InputValue), Y(F.OutputValue)
    {
    }
    float Tick(float V)
    {
        Input = V;
        const float x = Gain * V;
        // The coefficients stay double and the sum is narrowed once; float coefficients would
        // round differently.
        Y = float(B1 * X1 + B0 * x);
        // The remembered input already includes the gain, so it must not be scaled again on the
        // next tick.
        X1 = x;
        return Y;
    }
    void Store() const
    {
        // Both input slots take the last scaled input, from which the next block's X1 is loaded.
        F.InputHistory[0] = F.InputHistory[1] = X1;
        F.OutputHistory[0] = Y;
        F.InputValue = Input;
        F.OutputValue = Y;
    }
    TDSPSTK_OneZero& F;
    double B0, B1;
    float Gain, X1, Input, Y;
};

// A value that is not a number counts as 0.
float Clamp01(float X) { return X > 0.0f ? (X < 1.0f ? X : 1.0f) : 0.0f; }

// 1 - a, no lower than 0; above 1 (a negative amplitude) it becomes the model's cap.
float NoteOffGain(float Amplitude, float Cap)
{
    // An amplitude of 0.25 leaves 0.75 of the signal per pass; 1 or more silences the loop.
    const float g = 1.0f - Amplitude;
    return g < 0.0f ? 0.0f : g > 1.0f ? Cap : g;
}

// A frequency of 0 or less (or not a number) stands for the model's fallback.
bool NoFrequency(float Hz) { return !(Hz > 0.0f); }

// The loop delay for a note: above the line's length it is capped, at or below zero it is the
// shortest delay.
float LoopDelay(double Samples, int32_t Length)
{
    // Reached at twice the sample rate and above, where rate / f - 0.5 is no longer positive.
    if (Samples <= 0.0) return kShortestDelay;
    return float(std::min(Samples, double(Length)));
}

} // namespace

// Maps 0..127 onto 0..1, so 64 becomes about 0.504; values outside are held at the ends.
float physical::StringControl(float Value) { return Clamp01(float(double(Value) * double(kControlScale))); }

// ---- plucked string ----

namespace {
// Stands in for a computed loop gain of 1 or more, and caps the gain at note off.
constexpr float kPluckedDefaultLoopGain = 0.999f;
constexpr float kPluckedBaseGain = 0.995f;
constexpr float kPluckedNoFrequencyHz = 10.0f;
constexpr float kPluckedOutputGain = 3.0f;
constexpr float kPluckFeedback = 0.6f;
} // namespace

TDSPSTK_Plucked::TDSPSTK_Plucked()
{
    // The children take the rate record before Setup sizes and places the line.
    AdoptAll(*Info, StringDelay, LoopFilter, PickFilter);
    Setup();
    StringDelay.Clear();
    LoopFilter.Clear();
    PickFilter.Clear();
}

void TDSPSTK_Plucked::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    AdoptAll(*Info, StringDelay, LoopFilter, PickFilter);
    Setup();
}

void TDSPSTK_Plucked::Setup()
{
    // A tenth of a second holds one period of the 10 Hz fallback note: 4801 samples at 48 kHz.
    Length = RoundD(Info->SampleRate / 10.0 + 1.0);
    LoopGain = kPluckedDefaultLoopGain;
    StringDelay.SetMaximumDelay(Length, float(Length / 2));
    // LoopDelay returns only values above 0, so -1 makes the next SetFrequency place its delay.
    PlacedDelay = -1.0f; // no note's delay yet
}

void TDSPSTK_Plucked::SetFrequency(float Frequency)
{
    // At 48 kHz, 440 Hz asks for 48000 / 440 - 0.5 = 108.59 samples.
    const double f = NoFrequency(Frequency) ? kPluckedNoFrequencyHz : Frequency;
    // A held note is asked for the same delay every millisecond; placing it again would change
    // nothing, as the line's read and write points move on together.
    const float delay = LoopDelay(Info->SampleRate / f - 0.5, Length);
    if (delay != PlacedDelay) {
        StringDelay.SetDelay(delay);
        PlacedDelay = delay;
    }
    // 440 Hz gives 0.995 + 0.0022 = 0.9972. The sum reaches 1 at about 1000 Hz, and from there on
    // the constant 0.999 is used so that the string still fades.
    LoopGain = float(kPluckedBaseGain + f * kPluckGainPerHz);
    if (LoopGain >= 1.0f) LoopGain = kPluckedDefaultLoopGain;
}

void TDSPSTK_Plucked::Pluck(float Amplitude)
{
    const float a = Clamp01(Amplitude);
    // A harder pluck moves the pole from 0.999 down to 0.849, which lets more highs through, while
    // the gain rises from 0 to 0.5.
    PickFilter.SetPole(float(0.999 - 0.15 * a));
    PickFilter.SetGain(float(0.5 * a));
    // Runs over the whole line and not just the delay in use. At 440 Hz and 48 kHz the noise goes
    // round about 44 times, with 0.6 kept from each pass.
    for (int32_t i = 0; i < Length; ++i) {
        const float pick = Run(PickFilter, float(2.0 * Random.NextFloat() - 1.0));
        Run(StringDelay, float(kPluckFeedback * double(StringDelay.OutputValue) + pick));
    }
}

void TDSPSTK_Plucked::NoteOn(float Frequency, float Amplitude)
{
    StringDelay.Clear();
    LoopFilter.Clear();
    PickFilter.Clear();
    // Goes before Pluck, whose feedback runs at the note's delay; the clearing above keeps the
    // previous note out of that feedback.
    SetFrequency(Frequency);
    Pluck(Amplitude);
}

void TDSPSTK_Plucked::NoteOff(float Amplitude) { LoopGain = NoteOffGain(Amplitude, kPluckedDefaultLoopGain); }

void TDSPSTK_Plucked::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    // The end of the function reads slot n - 1, so an empty block has to leave here.
    if (n <= 0) return;
    AllPassLocal line(StringDelay);
    OneZeroLocal loop(LoopFilter);
    const float loopGain = LoopGain;
    // line.Y is read as an argument before line.Tick changes it, so the loop takes the previous
    // output just as Process does.
    for (int32_t i = 0; i < n; ++i)
        OutputBlock[i] = kPluckedOutputGain * line.Tick(loop.Tick(line.Y * loopGain));
    line.Store();
    loop.Store();
    InputValue = InputBlock[n - 1];
    OutputValue = OutputBlock[n - 1];
}

void TDSPSTK_Plucked::Process()
{
    const float loop = Run(LoopFilter, StringDelay.OutputValue * LoopGain);
    // The factor of 3 acts on the output alone; inside the loop it would change the decay.
    OutputValue = kPluckedOutputGain * Run(StringDelay, loop);
}

// ---- stiff string ----

namespace {
constexpr float kStifPluckAmplitude = 0.3f;
constexpr float kStifPickupPosition = 0.4f;
// Twice the lowest frequency the delays were sized for (6 Hz).
constexpr float kStifLastFrequency = 12.0f;
constexpr float kStifStretching = 0.9999f;
constexpr float kStifBaseLoopGain = 0.995f;
constexpr float kStifLoopGain = 0.999f;
constexpr float kStifMaxLoopGain = 0.99999f;
constexpr float kStifNoFrequencyHz = 220.0f;
constexpr float kStifMaxAllPass = 0.9999f;
constexpr float kStifPluckNoise = 0.4f;
// The comb's length is sized from the default pickup point when the line is made.
constexpr float kStifCombAtSetup = 0.2f;
} // namespace

TDSPSTK_StifKarp::TDSPSTK_StifKarp()
{
    AdoptAll(*Info, StringDelay, CombDelay, LoopFilter, Noise, Stretch[0], Stretch[1], Stretch[2], Stretch[3]);
    Setup();
    StringDelay.Clear();
    CombDelay.Clear();
    LoopFilter.Clear();
}

void TDSPSTK_StifKarp::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    AdoptAll(*Info, StringDelay, CombDelay, LoopFilter, Noise, Stretch[0], Stretch[1], Stretch[2], Stretch[3]);
}

void TDSPSTK_StifKarp::Setup()
{
    // One period of 6 Hz: 8001 samples at 48 kHz.
    Length = static_cast<int32_t>(Info->SampleRate / 6.0 + 1.0);
    StringDelay.SetMaximumDelay(Length, float(Length / 2));
    CombDelay.SetMaximumDelay(Length, float(RoundD(kStifCombAtSetup * double(Length))));
    PluckAmplitude = kStifPluckAmplitude;
    PickupPosition = kStifPickupPosition;
    LastFrequency = kStifLastFrequency;
    LastLength = float(0.5 * Length);
    Stretching = kStifStretching;
    BaseLoopGain = kStifBaseLoopGain;
    LoopGain = kStifLoopGain;
}

void TDSPSTK_StifKarp::SetFrequency(float Frequency)
{
    // These two are set first because SetStretch reads LastFrequency and the comb's delay reads
    // LastLength.
    LastFrequency = NoFrequency(Frequency) ? kStifNoFrequencyHz : Frequency;
    LastLength = float(double(Info->SampleRate) / LastFrequency);
    StringDelay.SetDelay(LoopDelay(double(LastLength) - 0.5, Length));
    // The gain follows the frequency as passed, so an invalid one adds nothing.
    const double passed = std::isnan(Frequency) ? 0.0 : double(Frequency);
    LoopGain = float(double(BaseLoopGain) + passed * kPluckGainPerHz);
    if (LoopGain >= 1.0f) LoopGain = kStifMaxLoopGain;
    SetStretch(Stretching);
    CombDelay.SetDelay(float(0.5 * PickupPosition * LastLength));
}

void TDSPSTK_StifKarp::SetStretch(float Value)
{
    Stretching = Value;
    const double rate = Info->SampleRate;
    double g = 2.0 * LastFrequency;
    // Spreads the four sections from the second harmonic toward half the sample rate. For 440 Hz
    // at 48 kHz the step is (24000 - 880) / 4 = 5780, giving 880, 6660, 12440 and 18220 Hz.
    const double step = (0.5 * rate - g) * 0.25;
    // The pole radius, held under 1 so that the sections stay stable; a Value of 0.9 gives 0.95.
    const double t = std::min(0.5 + 0.5 * double(Value), double(kStifMaxAllPass));
    for (auto& s : Stretch) {
        // The numerator (t x t, c, 1) mirrors the denominator (1, c, t x t), which makes each
        // section an all-pass: it changes no level but delays some frequencies more than others,
        // pulling the overtones off exact multiples. Changing one coefficient without its mirror
        // would put gain or loss into the loop.
        s.SetA2(float(t * t));
        s.SetB0(float(t * t));
        s.SetB2(1.0f);
        const float c = float(-2.0 * t * std::cos(kTwoPi * g / rate));
        s.SetA1(c);
        s.SetB1(c);
        g += step;
    }
}

void TDSPSTK_StifKarp::SetPickupPosition(float Position)
{
    PickupPosition = Clamp01(Position);
    // Position 1 is half a period, and subtracting the string delayed by that much cancels the
    // even harmonics. Position 0.5 is a quarter period and cancels each fourth harmonic.
    CombDelay.SetDelay(float(0.5 * PickupPosition * LastLength));
}

void TDSPSTK_StifKarp::SetBaseLoopGain(float Gain)
{
    BaseLoopGain = Gain;
    // Uses the last note's frequency, so the control also works while a note sounds.
    LoopGain = std::min(float(double(Gain) + double(LastFrequency) * kPluckGainPerHz), kStifMaxLoopGain);
}

void TDSPSTK_StifKarp::Pluck(float Amplitude)
{
    PluckAmplitude = Clamp01(Amplitude);
    // Fills the whole line as the plucked model does, but without a pick filter, so the amplitude
    // sets the level and not the tone.
    for (int32_t i = 0; i < Length; ++i) {
        Noise.Generate();
        Run(StringDelay, float(kStifPluckNoise * double(Noise.OutputValue) * PluckAmplitude +
                               kPluckFeedback * double(StringDelay.OutputValue)));
    }
}

void TDSPSTK_StifKarp::NoteOn(float Frequency, float Amplitude)
{
    StringDelay.Clear();
    CombDelay.Clear();
    LoopFilter.Clear();
    SetFrequency(Frequency);
    // A full amplitude plucks at 0.5, which scales the noise by 0.4 x 0.5 = 0.2.
    Pluck(0.5f * Amplitude);
}

// At most half the signal survives each pass, so the release is short at any amplitude: 0 gives
// 0.5 and 1 gives 0.
void TDSPSTK_StifKarp::NoteOff(float Amplitude) { LoopGain = float((1.0 - Clamp01(Amplitude)) * 0.5); }

void TDSPSTK_StifKarp::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    if (n <= 0) return;
    AllPassLocal line(StringDelay);
    LinearLocal comb(CombDelay);
    OneZeroLocal loop(LoopFilter);
    physical::models::BiQuadLocal s0, s1, s2, s3;
    s0.Load(Stretch[0]);
    s1.Load(Stretch[1]);
    s2.Load(Stretch[2]);
    s3.Load(Stretch[3]);
    const float loopGain = LoopGain;
    for (int32_t i = 0; i < n; ++i) {
        // Runs from the inside out: the four sections, the loop filter, then the line. The order
        // is the one in Process.
        const float s = line.Tick(loop.Tick(s3.Tick(s2.Tick(s1.Tick(s0.Tick(line.Y * loopGain))))));
        // The comb sits outside the loop, so the pickup point colours the output without touching
        // the decay.
        OutputBlock[i] = s - comb.Tick(s);
    }
    // Each local needs its Store; without it that part would resume the next block from old state.
    line.Store();
    comb.Store();
    loop.Store();
    s0.Store(Stretch[0]);
    s1.Store(Stretch[1]);
    s2.Store(Stretch[2]);
    s3.Store(Stretch[3]);
    InputValue = InputBlock[n - 1];
    OutputValue = OutputBlock[n - 1];
}

void TDSPSTK_StifKarp::Process()
{
    float x = StringDelay.OutputValue * LoopGain;
    for (auto& section : Stretch)
        x = Run(section, x);
    const float s = Run(StringDelay, Run(LoopFilter, x));
    OutputValue = s - Run(CombDelay, s);
}

void TDSPSTK_StifKarp::ControlChange(int32_t Number, float Value)
{
    const float n = physical::StringControl(Value);
    switch (Number) {
    case 1:
        // 0 gives a stretching of 1 and 127 gives 0.9, so raising the control lowers the pole
        // radius from 0.9999 to 0.95.
        SetStretch(float(0.9 + 0.1 * (1.0 - n)));
        break;
    case 4:
        SetPickupPosition(n);
        break;
    case 11:
        SetBaseLoopGain(float(0.97 + 0.03 * n));
        break;
    case 5019:
        // Works from the raw value and not from n, so 127 asks for 4064.
        Noise.SetAmount(RoundD(32.0 * Value));
        break;
    default:
        break;
    }
}

// ---- sitar ----

namespace {
constexpr float kSitarLoopGain = 0.999f;
constexpr float kSitarMaxLoopGain = 0.9995f;
constexpr float kSitarBaseGain = 0.995f;
constexpr float kSitarNoteOffCap = 0.99999f;
constexpr float kSitarNoFrequencyHz = 10.0f;
constexpr float kSitarLoopZero = 0.01f;
// Detune 1 starts the delay 5 % long.
constexpr double kSitarDetuneSpan = 0.05;
// Below this the delay is on target; above it moves by 0.1 % a sample.
constexpr float kSitarDeadBand = 0.001f;
constexpr float kSitarDriftDown = 0.999f;
constexpr float kSitarDriftUp = 1.001f;
constexpr float kSitarExcitation = 0.1f;
} // namespace

TDSPSTK_Sitar::TDSPSTK_Sitar()
{
    AdoptAll(*Info, StringDelay, LoopFilter, Noise, Envelope);
    Setup();
    StringDelay.Clear();
    LoopFilter.Clear();
}

void TDSPSTK_Sitar::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    AdoptAll(*Info, StringDelay, LoopFilter, Noise, Envelope);
    Setup();
}

void TDSPSTK_Sitar::Setup()
{
    LoopSign = 1;
    // Room for 5 Hz, 9601 samples at 48 kHz, so the 10 Hz fallback fits even when Detune starts it
    // 5 % long.
    Length = RoundD(Info->SampleRate / 5.0 + 1.0);
    LoopGain = kSitarLoopGain;
    StringDelay.SetMaximumDelay(Length, float(RoundD(Length / 2.0)));
    CurrentDelay = TargetDelay = float(0.5 * Length);
    LoopFilter.SetZero(kSitarLoopZero);
    // With a sustain level of 0 the noise burst ends by itself, so NoteOff only has to lower the
    // loop gain.
    Envelope.SetAllTimes(0.001f, 0.04f, 0.0f, 0.5f);
    Noise.SetNoiseType(0);
}

void TDSPSTK_Sitar::SetFrequency(float Frequency)
{
    const double f = NoFrequency(Frequency) ? kSitarNoFrequencyHz : Frequency;
    TargetDelay = float(Info->SampleRate / f);
    // With Detune at 1, 440 Hz at 48 kHz starts at 114.5 samples against a target of 109.1, so the
    // note begins low and Process glides it up.
    CurrentDelay = float((kSitarDetuneSpan * Detune + 1.0) * TargetDelay);
    StringDelay.SetDelay(CurrentDelay);
    // 440 Hz gives 0.99522, and the cap takes over from 9000 Hz.
    LoopGain = std::min(float(kSitarBaseGain + f * kSitarGainPerHz), kSitarMaxLoopGain);
}

void TDSPSTK_Sitar::NoteOn(float Frequency, float Amplitude)
{
    StringDelay.Clear();
    LoopFilter.Clear();
    SetFrequency(Frequency);
    Envelope.KeyOn();
    ExcitationGain = float(kSitarExcitation * double(Amplitude));
}

void TDSPSTK_Sitar::NoteOff(float Amplitude) { LoopGain = NoteOffGain(Amplitude, kSitarNoteOffCap); }

void TDSPSTK_Sitar::ProcessBlock() { RunBlock(*this); }

void TDSPSTK_Sitar::Process()
{
    if (std::fabs(TargetDelay - CurrentDelay) > kSitarDeadBand) {
        // At 0.1 % a sample, a start 5 % too long needs about 49 samples to come down to the
        // target.
        CurrentDelay *= TargetDelay < CurrentDelay ? kSitarDriftDown : kSitarDriftUp;
        StringDelay.SetDelay(CurrentDelay);
    }
    Noise.Generate();
    const float w = Noise.OutputValue;
    const float e = Run(Envelope, 0.0f);
    // The enveloped noise enters inside the loop, so the burst adds to what is already ringing.
    const float loop =
        Run(LoopFilter, float(double(StringDelay.OutputValue) * LoopGain + double(ExcitationGain) * e * w));
    OutputValue = Run(StringDelay, LoopSign * loop);
}

void TDSPSTK_Sitar::ControlChange(int32_t Number, float Value)
{
    const float n = physical::StringControl(Value);
    switch (Number) {
    case 2:
        Noise.SetNoiseType(RoundD(Value));
        break;
    case 4:
        // Read by SetFrequency alone, so a new value waits for the next frequency and does not
        // move the current delay.
        Detune = n;
        break;
    case 8:
        // A loop that flips the sign takes two passes to repeat, so the pitch drops an octave and
        // the odd harmonics remain. Only the low byte of the rounded value decides.
        LoopSign = (RoundD(Value) & 0xFF) != 0 ? -1 : 1;
        break;
    case 11:
        // The added 0.001 keeps the zero off 0: it runs from 0.0001 to 0.1001.
        LoopFilter.SetZero(float((n + 0.001) * 0.1));
        break;
    case 5019:
        Noise.SetAmount(RoundD(64.0 * Value));
        break;
    default:
        break;
    }
}

// ---- bowed string ----

namespace {
constexpr float kBowedNeckAtSetup = 100.0f;
constexpr float kBowedBridgeAtSetup = 29.0f;
constexpr float kBowedTableSlope = 3.0f;
constexpr float kBowedVibratoHz = 6.12723f;
constexpr float kBowedStringGain = 0.95f;
constexpr float kBowedBodyHz = 500.0f;
constexpr float kBowedBodyRadius = 0.85f;
constexpr float kBowedBodyGain = 0.4f;
constexpr float kBowedBetaRatio = 0.127236f;
constexpr float kBowedNoFrequencyHz = 10.0f;
// The lines' reads, the string filter and the bow add some 2.9 samples to the loop, at every rate
// and note where the bow holds the string; four ran the string up to a semitone sharp up high.
constexpr double kBowedLoopOffset = 2.9;
constexpr float kBowedOutputGain = 15.0f;
} // namespace

TDSPSTK_Bowed::TDSPSTK_Bowed()
{
    AdoptAll(*Info, NeckDelay, BridgeDelay, BowTable, StringFilter, BodyFilter, Vibrato, Envelope);
    Setup();
}

void TDSPSTK_Bowed::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    AdoptAll(*Info, NeckDelay, BridgeDelay, BowTable, StringFilter, BodyFilter, Vibrato, Envelope);
    Setup();
}

void TDSPSTK_Bowed::Setup()
{
    // 6001 samples at 48 kHz for the neck. The bridge line gets half, as its share of the loop
    // stays below a quarter.
    const int32_t l = RoundD(Info->SampleRate / 8.0 + 1.0);
    NeckDelay.SetMaximumDelay(l, kBowedNeckAtSetup);
    BridgeDelay.SetMaximumDelay(int32_t(uint32_t(l) >> 1), kBowedBridgeAtSetup);
    BowTable.SetSlope(kBowedTableSlope);
    Vibrato.SetFrequency(kBowedVibratoHz);
    VibratoGain = 0.0f;
    // Moves the pole with the sample rate: 0.55 at 44.1 kHz and about 0.554 at 48 kHz.
    StringFilter.SetPole(float(0.6 - 2205.0 / Info->SampleRate));
    StringFilter.SetGain(kBowedStringGain);
    BodyFilter.SetResonance(kBowedBodyHz, kBowedBodyRadius, true);
    BodyFilter.SetGain(kBowedBodyGain);
    Envelope.SetAllTimes(0.02f, 0.005f, 0.9f, 0.01f);
    BetaRatio = kBowedBetaRatio;
}

void TDSPSTK_Bowed::PlaceBow()
{
    // The two delays add up to BaseDelay, so moving the bow changes the tone while the loop length
    // stays the same.
    BridgeDelay.SetDelay(float(double(BaseDelay) * BetaRatio));
    NeckDelay.SetDelay(float(double(BaseDelay) * (1.0 - BetaRatio)));
}

void TDSPSTK_Bowed::SetFrequency(float Frequency)
{
    const double f = NoFrequency(Frequency) ? kBowedNoFrequencyHz : Frequency;
    // For 440 Hz at 48 kHz this is 109.09 - 2.9 = 106.19, which the default ratio splits into 13.5
    // for the bridge and 92.7 for the neck. Above about 16.5 kHz at that rate nothing is left, and
    // the shortest delay steps in.
    BaseDelay = float(Info->SampleRate / f - kBowedLoopOffset);
    if (BaseDelay <= 0.0f) BaseDelay = kShortestDelay;
    PlaceBow();
}

void TDSPSTK_Bowed::StartBowing(float Amplitude, float Rate)
{
    Envelope.SetRate(Rate);
    Envelope.KeyOn();
    // Amplitude 0 still leaves a bow speed of 0.03, and 1 gives 0.23.
    MaxBowVelocity = float(0.03 + 0.2 * double(Amplitude));
}

void TDSPSTK_Bowed::StopBowing(float Rate)
{
    Envelope.SetRate(Rate);
    Envelope.KeyOff();
}

void TDSPSTK_Bowed::NoteOn(float Frequency, float Amplitude)
{
    // Only the lines are emptied; nothing is plucked into them, and the sound grows from the bow
    // in Process.
    NeckDelay.Clear();
    BridgeDelay.Clear();
    StartBowing(Amplitude, float(0.001 * double(Amplitude)));
    SetFrequency(Frequency);
}

// A higher amplitude asks for a slower release: 0 gives a rate of 0.005 and 0.8 gives 0.001.
void TDSPSTK_Bowed::NoteOff(float Amplitude) { StopBowing(float((1.0 - double(Amplitude)) * 0.005)); }

void TDSPSTK_Bowed::ProcessBlock() { RunBlock(*this); }

void TDSPSTK_Bowed::Process()
{
    const float bowVelocity = MaxBowVelocity * Run(Envelope, 0.0f);
    // Both line outputs are read before either line runs, so the two reflections belong to the
    // same sample. The minus signs turn the waves over at the string's ends.
    const float bridgeReflection = -Run(StringFilter, BridgeDelay.OutputValue);
    const float nutReflection = -NeckDelay.OutputValue;
    const float difference = bowVelocity - (bridgeReflection + nutReflection);
    // The table turns the speed difference between bow and string into the share of it that the
    // string takes up.
    const float newVelocity = difference * Run(BowTable, difference);
    // The waves cross at the bow: what came from the bridge goes on into the neck line and the
    // reverse, both with the bow's push added.
    Run(NeckDelay, bridgeReflection + newVelocity);
    Run(BridgeDelay, nutReflection + newVelocity);
    // Swings the neck delay alone, around the value PlaceBow gives it. Both lines have already
    // run, so the new delay counts from the next sample.
    if (VibratoGain > 0.0f) {
        Vibrato.TDSPTableOscillator::Tick();
        NeckDelay.SetDelay(
            float(double(BaseDelay) * (1.0 - BetaRatio) + double(BaseDelay) * VibratoGain * Vibrato.OutputValue));
    }
    OutputValue = kBowedOutputGain * Run(BodyFilter, BridgeDelay.OutputValue);
}

void TDSPSTK_Bowed::ControlChange(int32_t Number, float Value)
{
    const float n = physical::StringControl(Value);
    switch (Number) {
    case 1:
        VibratoGain = float(0.4 * n);
        break;
    case 2:
        // 0 gives a slope of 5 and 127 a slope of 1.
        BowTable.SetSlope(float(5.0 - 4.0 * n));
        break;
    case 4:
        // Spans 0.027 to 0.227, so the bridge line keeps a share even at 0; the middle of the
        // range is the default 0.127236.
        BetaRatio = float(0.027236 + 0.2 * n);
        PlaceBow();
        break;
    case 11:
        // Passes the raw value on as the frequency, unlike the other controls here, which use n.
        Vibrato.SetFrequency(Value);
        break;
    case 64:
        StringFilter.SetPole(n);
        break;
    case 65:
        BodyFilter.SetResonance(kBowedBodyHz, n, true);
        break;
    case 128:
        Envelope.SetTarget(n);
        break;
    default:
        break;
    }
}
