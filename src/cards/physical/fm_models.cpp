/*
 * Runs four-operator FM instruments on a shared base that holds the level tables, frequency
 * ratios, gains and envelopes. Each instrument's ResetState first runs the base reset, which
 * builds the tables, and then applies its own settings, which look levels up in them. A note sets
 * its levels and frequency and then keys the envelopes. The step functions wire the operators
 * together in different ways and read the depths and mixes that ControlChange stores.
 */
#include "cards/physical/fm_models.h"

#include "foundation/conversions.h"

namespace {

using physical::FMEnvelopeTimes;

// Ten steps multiply to one half, so a gain index ten lower halves the level.
constexpr float kGainStep = 0.933033f;
// Two steps multiply to about one half: two entries below the top of 10 the sustain is about 5.
constexpr float kSustainStep = 0.707101f;
constexpr float kSustainTop = 10.0f;
constexpr float kDefaultBaseHz = 440.0f;
constexpr float kDefaultVibratoHz = 6.0f;
// The feedback filter differentiates over two samples.
constexpr float kFeedbackB2 = -1.0f;

constexpr FMEnvelopeTimes Times(float A, float D, float S, float R) { return {A, D, S, R}; }
// A sustain level taken from the sustain table.
constexpr FMEnvelopeTimes TableTimes(float A, float D, int32_t Step, float R) { return {A, D, 0.0f, R, Step}; }

constexpr int32_t kVowelsPerSet = 32;
constexpr int32_t kVowelSets = 4;
// Formant factor of each set of 32 vowels.
constexpr float kVowelFactors[kVowelSets] = {0.9f, 1.0f, 1.1f, 1.2f};
constexpr float kFMVoicesBaseHz = 110.0f;
// The first three formants (Hz) of the 32 phonemes.
constexpr float kFormants[kVowelsPerSet][3] = {
    {273, 2086, 2754},  {385, 2056, 2587},  {515, 1805, 2526},  {773, 1676, 2380},  {770, 1153, 2450},
    {637, 895, 2556},   {637, 895, 2556},   {561, 1084, 2541},  {515, 1031, 2572},  {349, 918, 2350},
    {394, 1297, 1441},  {462, 1200, 2500},  {265, 1176, 2352},  {204, 1570, 2481},  {204, 1570, 2481},
    {204, 1570, 2481},  {1000, 2800, 7425}, {0, 2000, 5257},    {100, 4000, 5500},  {2693, 4000, 6123},
    {1000, 2800, 7425}, {273, 2086, 2754},  {349, 918, 2350},   {770, 1153, 2450},  {2000, 5257, 7171},
    {100, 4000, 5500},  {2693, 4000, 6123}, {2693, 4000, 6123}, {2000, 5257, 7171}, {100, 4000, 5500},
    {2693, 4000, 6123}, {2693, 4000, 6123},
};

} // namespace

// ---- base ----

TDSPSTK_FM::TDSPSTK_FM()
{
    // The children follow whatever record the model hands them; until then the model's own.
    for (auto& e : Envelopes)
        e.FollowSharedInfo();
    Feedback.FollowSharedInfo();
    // No reset here: a virtual call from this base constructor would reach the base ResetState and
    // miss the instrument's own settings.
    HandRecord(*Info);
}

void TDSPSTK_FM::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    HandRecord(Record);
    // Comes after the record is handed on, so frequencies and times are set at the new rate. The
    // call is virtual and restores the instrument's own settings, dropping earlier control
    // changes.
    ResetState();
}

void TDSPSTK_FM::HandRecord(TDSPRateInfo& Record)
{
    for (auto& e : Envelopes)
        e.SetInfo(Record);
    for (auto* op : Operators)
        op->SetInfo(Record);
    Vibrato.SetInfo(Record);
    Feedback.SetInfo(Record);
}

// Must run before Apply in each instrument, because Apply reads both tables filled here.
void TDSPSTK_FM::ResetState()
{
    Feedback.SetB2(kFeedbackB2);
    Feedback.SetGain(0.0f);
    Vibrato.SetFrequency(kDefaultVibratoHz);
    Ratios.fill(1.0f);
    Gains.fill(1.0f);
    ModDepth = 0.0f;
    Control1 = 1.0f;
    Control2 = 1.0f;
    DoubledControl2 = 2.0f;
    BaseFrequency = kDefaultBaseHz;
    // Repeated products of Singles, as the tables were always built.
    GainTable[physical::kFMGainSteps - 1] = 1.0f;
    // Runs downward because each entry is made from the one above it.
    for (int32_t i = physical::kFMGainSteps - 2; i >= 0; --i)
        GainTable[size_t(i)] = float(double(GainTable[size_t(i + 1)]) * double(kGainStep));
    SustainTable[physical::kFMSustainSteps - 1] = kSustainTop;
    for (int32_t k = physical::kFMSustainSteps - 2; k >= 0; --k)
        SustainTable[size_t(k)] = float(double(SustainTable[size_t(k + 1)]) * double(kSustainStep));
}

void TDSPSTK_FM::Apply(const Settings& S)
{
    for (int32_t i = 0; i < physical::kFMOperators; ++i) {
        SetRatio(i, S.Ratios[size_t(i)]);
        const FMEnvelopeTimes& t = S.Envelopes[size_t(i)];
        // A step of 0 or more selects the sustain table; a negative one uses the level written in
        // the settings.
        const float sustain = t.SustainStep >= 0 ? SustainTable[size_t(t.SustainStep)] : t.Sustain;
        Envelopes[size_t(i)].SetAllTimes(t.Attack, t.Decay, sustain, t.Release);
    }
    SetGains(S.Gains, 1.0f);
    Feedback.SetGain(S.FeedbackGain);
    Vibrato.SetFrequency(S.VibratoHz);
    ModDepth = S.ModDepth;
}

void TDSPSTK_FM::SetGains(const std::array<int32_t, physical::kFMOperators>& Indices, float Scale)
{
    for (size_t i = 0; i < Indices.size(); ++i)
        Gains[i] = float(double(Scale) * GainTable[size_t(Indices[i])]);
}

void TDSPSTK_FM::SetFrequency(float Frequency)
{
    BaseFrequency = Frequency;
    // Multiplies by the ratio whatever its sign, so an instrument with fixed-frequency operators
    // needs its own version.
    for (int32_t i = 0; i < physical::kFMOperators; ++i)
        Operators[size_t(i)]->SetFrequency(Frequency * Ratios[size_t(i)]);
}

void TDSPSTK_FM::SetRatio(int32_t Index, float Ratio)
{
    if (Index < 0 || Index >= physical::kFMOperators) return;
    Ratios[size_t(Index)] = Ratio;
    // A ratio of 0 or less goes to the operator directly as its frequency, independent of the
    // note.
    Operators[size_t(Index)]->SetFrequency(Ratio > 0.0f ? BaseFrequency * Ratio : Ratio);
}

void TDSPSTK_FM::KeyOn()
{
    for (auto& e : Envelopes)
        e.KeyOn();
}

void TDSPSTK_FM::KeyOff()
{
    for (auto& e : Envelopes)
        e.KeyOff();
}

void TDSPSTK_FM::ControlChange(int32_t Number, float Value)
{
    const float n = physical::FMControlValue(Value);
    switch (Number) {
    case 1:
        ModDepth = n;
        break;
    case 2:
        // A control value n of 0.5 gives 1, the same as after a reset; n of 1 doubles the
        // modulation.
        Control1 = 2.0f * n;
        break;
    case 4:
        Control2 = 2.0f * n;
        // Kept at twice Control2, as in the reset values, for StepBeeThree, which reads it as the
        // level of operator 2.
        DoubledControl2 = 4.0f * n;
        break;
    case 11:
        // Takes the raw value as a frequency in Hz, not the scaled n.
        Vibrato.SetFrequency(Value);
        break;
    case 128:
        Envelopes[1].SetTarget(n);
        Envelopes[3].SetTarget(n);
        break;
    default:
        break;
    }
}

// ---- the per-sample steps ----

float TDSPSTK_FM::StepTwoCarriers()
{
    // Two pairs side by side: operator 1 modulates carrier 0, and operator 3, which also feeds
    // back on itself, modulates carrier 2.
    const float m1 = TickOperator<1>();
    SetOffset<0>(float(double(m1) * Control1));
    // Reads the feedback of the previous sample; RunFeedback stores the new one after operator 3
    // has run.
    SetOffset<3>(FeedbackOut());
    const float t = TickOperator<3>();
    RunFeedback(t);
    SetOffset<2>(t);
    const float c0 = TickOperator<0>();
    const float c2 = TickOperator<2>();
    // Control2 spans 0 to 2, so halving it gives a crossfade: 0 is carrier 0 alone, 2 is carrier 2
    // alone.
    const double mix = double(Control2) * 0.5;
    const double y = (1.0 - mix) * c0 + mix * c2;
    const float v = TickVibrato();
    // The vibrato acts as a tremolo here.
    return float((1.0 + double(v) * ModDepth) * y * 0.5);
}

float TDSPSTK_FM::StepHevyMetl()
{
    const float v = TickVibrato();
    // Scales the stored base pitch: a vibrato output of 0.5 at a ModDepth of 0.5 gives a factor of
    // 1.05.
    Retune(float(double(BaseFrequency) * (1.0 + double(v) * ModDepth * 0.2)));
    SetOffset<1>(TickOperator<2>());
    SetOffset<3>(FeedbackOut());
    const double mix = double(Control2) * 0.5;
    // The crossfade is applied before the feedback, so a full mix silences operator 3 in its own
    // loop as well as in the carrier's input.
    const float t = float((1.0 - mix) * TickOperator<3>());
    RunFeedback(t);
    const double m1 = TickOperator<1>();
    SetOffset<0>(float((mix * m1 + t) * Control1));
    return float(double(TickOperator<0>()) * 0.5);
}

float TDSPSTK_FM::StepPercFlut()
{
    const float v = TickVibrato();
    Retune(float(double(BaseFrequency) * (1.0 + double(v) * ModDepth * 0.2)));
    // Phase modulated as the library's flute is: as increment offsets the feedback's mean moved
    // the carrier off its partial.
    const float t = TickOperatorAt<3>(FeedbackOut());
    RunFeedback(t);
    const double m2 = TickOperatorAt<2>(t);
    const double m1 = TickOperator<1>();
    // Crossfades the two modulators of carrier 0: operator 1 at a full mix, operator 2, itself
    // driven by operator 3, at none.
    const double mix = double(Control2) * 0.5;
    return float(double(TickOperatorAt<0>(float((mix * m1 + (1.0 - mix) * m2) * Control1))) * 0.5);
}

float TDSPSTK_FM::StepBeeThree()
{
    // At zero depth the vibrato does not advance and the operators are not retuned.
    if (ModDepth > 0.0f) {
        const float v = TickVibrato();
        Retune(float(double(BaseFrequency) * (1.0 + double(ModDepth) * v * 0.1)));
    }
    SetOffset<3>(FeedbackOut());
    // The doubled Control1 sets both the level heard from operator 3 and the strength of its
    // feedback.
    const float t = float(double(Control1) * 2.0 * TickOperator<3>());
    RunFeedback(t);
    const double a2 = TickOperator<2>();
    const double a1 = TickOperator<1>();
    const double a0 = TickOperator<0>();
    // Four additive operators.
    return float((a0 + a1 + double(DoubledControl2) * a2 + t) * 0.125);
}

// ---- Rhodey ----

void TDSPSTK_Rhodey::ResetState()
{
    TDSPSTK_FM::ResetState();
    static constexpr Settings kSettings{{1.0f, 0.5f, 1.0f, 15.0f},
                                        {99, 90, 99, 67},
                                        {Times(0.001f, 1.5f, 0.0f, 0.04f), Times(0.001f, 1.5f, 0.0f, 0.04f),
                                         Times(0.001f, 1.0f, 0.0f, 0.04f), Times(0.001f, 0.25f, 0.0f, 0.04f)},
                                        1.0f,
                                        6.0f,
                                        0.0f};
    Apply(kSettings);
}

void TDSPSTK_Rhodey::NoteOn(float Frequency, float Amplitude)
{
    // The same indices as in the reset settings, now scaled by the note's amplitude.
    SetGains({99, 90, 99, 67}, Amplitude);
    SetFrequency(Frequency);
    KeyOn();
}

// The base stores the doubled value, so ratio 0.5 is the note itself: 440 Hz gives operators at
// 880, 440, 880 and 13200 Hz.
void TDSPSTK_Rhodey::SetFrequency(float Frequency) { TDSPSTK_FM::SetFrequency(Frequency * 2.0f); }

// ---- Wurley ----

namespace {
// Operators 2 and 3 stand still: a ratio of 0 or less is taken as a frequency.
constexpr float kWurleyFixed = -510.0f;
} // namespace

void TDSPSTK_Wurley::ResetState()
{
    TDSPSTK_FM::ResetState();
    static constexpr Settings kSettings{{1.0f, 4.0f, kWurleyFixed, kWurleyFixed},
                                        {99, 82, 92, 68},
                                        {Times(0.001f, 1.5f, 0.0f, 0.04f), Times(0.001f, 1.5f, 0.0f, 0.04f),
                                         Times(0.001f, 0.25f, 0.0f, 0.04f), Times(0.001f, 0.15f, 0.0f, 0.04f)},
                                        2.0f,
                                        8.0f,
                                        0.0f};
    Apply(kSettings);
}

void TDSPSTK_Wurley::NoteOn(float Frequency, float Amplitude)
{
    SetGains({99, 82, 82, 68}, Amplitude);
    SetFrequency(Frequency);
    KeyOn();
}

// Replaces the base version, which would multiply the fixed -510 by the note; operators 2 and 3
// get it unscaled and stay put while 0 and 1 follow the key.
void TDSPSTK_Wurley::SetFrequency(float Frequency)
{
    BaseFrequency = Frequency;
    Op0.SetFrequency(Frequency * Ratios[0]);
    Op1.SetFrequency(Frequency * Ratios[1]);
    Op2.SetFrequency(Ratios[2]);
    Op3.SetFrequency(Ratios[3]);
}

// ---- TubeBell ----

void TDSPSTK_TubeBell::ResetState()
{
    TDSPSTK_FM::ResetState();
    // Each sustain is 0, so a held note still dies away on its decays. Ratios 0.995 and 1.005 put
    // operators 0 and 2 about 4.4 Hz apart at 440 Hz.
    static constexpr Settings kSettings{{0.995f, 1.40693f, 1.005f, 1.414f},
                                        {94, 76, 99, 71},
                                        {Times(0.005f, 4.0f, 0.0f, 0.04f), Times(0.005f, 4.0f, 0.0f, 0.04f),
                                         Times(0.001f, 2.0f, 0.0f, 0.04f), Times(0.004f, 4.0f, 0.0f, 0.04f)},
                                        0.5f,
                                        2.0f,
                                        0.0f};
    Apply(kSettings);
}

void TDSPSTK_TubeBell::NoteOn(float Frequency, float Amplitude)
{
    SetGains({94, 76, 99, 71}, Amplitude);
    SetFrequency(Frequency);
    KeyOn();
}

// ---- HevyMetl ----

void TDSPSTK_HevyMetl::ResetState()
{
    TDSPSTK_FM::ResetState();
    // Operators 0 to 2 sustain at full level, so unlike the struck instruments this one holds for
    // as long as the key does.
    static constexpr Settings kSettings{{1.0f, 3.996f, 3.003f, 0.501f},
                                        {92, 76, 91, 68},
                                        {Times(0.001f, 0.001f, 1.0f, 0.01f), Times(0.001f, 0.01f, 1.0f, 0.5f),
                                         Times(0.01f, 0.005f, 1.0f, 0.2f), Times(0.03f, 0.01f, 0.2f, 0.2f)},
                                        2.0f,
                                        5.5f,
                                        0.0f};
    Apply(kSettings);
}

void TDSPSTK_HevyMetl::NoteOn(float Frequency, float Amplitude)
{
    SetGains({92, 76, 91, 68}, Amplitude);
    SetFrequency(Frequency);
    KeyOn();
}

// ---- PercFlut ----

void TDSPSTK_PercFlut::ResetState()
{
    TDSPSTK_FM::ResetState();
    static constexpr Settings kSettings{{1.5f, 2.985f, 3.00495f, 5.982f},
                                        {99, 71, 93, 85},
                                        {TableTimes(0.05f, 0.05f, 14, 0.05f), TableTimes(0.02f, 0.5f, 13, 0.5f),
                                         TableTimes(0.02f, 0.3f, 11, 0.05f), TableTimes(0.02f, 0.05f, 13, 0.01f)},
                                        0.0f,
                                        6.0f,
                                        0.005f};
    Apply(kSettings);
}

void TDSPSTK_PercFlut::NoteOn(float Frequency, float Amplitude)
{
    // Notes play at half the given amplitude: 0.8 scales the gain table by 0.4.
    SetGains({99, 71, 93, 85}, float(double(Amplitude) * 0.5));
    SetFrequency(Frequency);
    KeyOn();
}

// ---- BeeThree ----

void TDSPSTK_BeeThree::ResetState()
{
    TDSPSTK_FM::ResetState();
    // The ratios sit slightly off 1, 2, 3 and 6, so the partials drift against each other: at 440
    // Hz the second lies at 878.68 Hz, not 880.
    static constexpr Settings kSettings{{0.999f, 1.997f, 3.006f, 6.009f},
                                        {95, 95, 99, 95},
                                        {Times(0.005f, 0.003f, 1.0f, 0.01f), Times(0.005f, 0.003f, 1.0f, 0.01f),
                                         Times(0.005f, 0.003f, 1.0f, 0.01f), Times(0.005f, 0.001f, 0.4f, 0.03f)},
                                        0.1f,
                                        6.0f,
                                        0.0f};
    Apply(kSettings);
}

void TDSPSTK_BeeThree::NoteOn(float Frequency, float Amplitude)
{
    SetGains({95, 95, 99, 95}, Amplitude);
    SetFrequency(Frequency);
    KeyOn();
}

// ---- FMVoices ----

void TDSPSTK_FMVoices::ResetState()
{
    TDSPSTK_FM::ResetState();
    static constexpr Settings kSettings{{2.0f, 4.0f, 12.0f, 1.0f},
                                        {99, 99, 99, 80},
                                        {TableTimes(0.05f, 0.05f, 15, 0.05f), TableTimes(0.05f, 0.05f, 15, 0.05f),
                                         TableTimes(0.05f, 0.05f, 15, 0.05f), TableTimes(0.01f, 0.01f, 15, 0.5f)},
                                        0.0f,
                                        6.0f,
                                        0.005f};
    Apply(kSettings);
    // The vowel must be set before the SetFrequency call below, which replaces the ratios of
    // operators 0 to 2 with ones worked out from it.
    Vowel = 0;
    Tilts = {1.0f, 0.5f, 0.2f};
    ModIndices = {1.0f, 1.1f, 1.1f};
    feedbackPhase_ = 0.0f;
    BaseFrequency = kFMVoicesBaseHz;
    SetFrequency(kFMVoicesBaseHz);
}

void TDSPSTK_FMVoices::SetFrequency(float Frequency)
{
    // The ratios divide by the frequency.
    if (!(Frequency > 0.0f)) return;
    int32_t phoneme = 0;
    float factor = 0.0f;
    // Vowels outside the four sets (below 0, 128 and above) make operators 0 to 2 ratio 0.
    if (Vowel >= 0 && Vowel < kVowelsPerSet * kVowelSets) {
        // Vowel 40, for example, is phoneme 8 in set 1, with a factor of 1.0.
        phoneme = Vowel % kVowelsPerSet;
        factor = kVowelFactors[Vowel / kVowelsPerSet];
    }
    // Stored before the loop, because SetRatio tunes each operator from BaseFrequency.
    BaseFrequency = Frequency;
    for (int32_t i = 0; i < 3; ++i) {
        // Makes a whole-number ratio, so each formant carrier lies on a harmonic of the note near
        // its formant. Vowel 0 at 110 Hz starts from 0.9 x 273 / 110 + 0.5, about 2.73.
        const double q = double(factor) * kFormants[phoneme][i] / double(Frequency) + 0.5;
        SetRatio(i, float(RoundD(q)));
        Gains[size_t(i)] = 1.0f;
    }
}

void TDSPSTK_FMVoices::NoteOn(float Frequency, float Amplitude)
{
    SetFrequency(Frequency);
    const double a = Amplitude;
    // Higher formants fall off faster as notes get softer: an amplitude of 0.5 gives 0.5, 0.25 and
    // 0.125.
    Tilts = {float(a), float(a * a), float(a * a * a)};
    KeyOn();
}

void TDSPSTK_FMVoices::ControlChange(int32_t Number, float Value)
{
    const float n = physical::FMControlValue(Value);
    switch (Number) {
    case 1:
        ModDepth = n;
        break;
    case 2: {
        constexpr int32_t top = physical::kFMGainSteps - 1;
        const float x = float(double(n) * physical::kFMGainSteps);
        int32_t i = static_cast<int32_t>(x); // x is 0..100
        // At n = 1, x is 100 and both indices become the top entry, so the weight no longer
        // matters. Below that the level lies between neighbours: x = 50.5 is midway between
        // entries 50 and 51.
        if (i > top) i = top;
        const double w = double(x) - i;
        const int32_t j = i + 1 > top ? top : i + 1;
        Gains[3] = float((1.0 - w) * GainTable[size_t(i)] + w * GainTable[size_t(j)]);
        break;
    }
    case 4:
        Vowel = RoundF(Value);
        // The pitch stays as it is; the call recomputes the formant ratios for the new vowel.
        SetFrequency(BaseFrequency);
        break;
    case 11:
        Vibrato.SetFrequency(Value);
        break;
    case 128: {
        const double a = n;
        // The same curve as NoteOn uses, so this replaces the note's amplitude until the next note
        // sets it again.
        Tilts = {float(a), float(a * a), float(a * a * a)};
        break;
    }
    default:
        break;
    }
}

// The formant carriers and the feedback operator are phase modulated: as increment offsets the
// half-wave modulator's mean moved every partial some 150 Hz off its harmonic.
float TDSPSTK_FMVoices::Step()
{
    const float t = TickOperatorAt<3>(feedbackPhase_);
    const float v = TickVibrato();
    Retune(float(double(BaseFrequency) * (1.0 + double(v) * ModDepth * 0.1)));
    // Taken before RunFeedback updates the filter and used at the next call, so operator 3 hears
    // its feedback one sample later than in the other steps.
    feedbackPhase_ = FeedbackOut();
    RunFeedback(t);
    // Operator 3 modulates all three carriers; ModIndices sets how deeply, and Tilts how loud each
    // one is.
    const double y0 = double(TickOperatorAt<0>(float(double(t) * ModIndices[0]))) * Tilts[0];
    const double y1 = double(TickOperatorAt<1>(float(double(t) * ModIndices[1]))) * Tilts[1];
    const double y2 = double(TickOperatorAt<2>(float(double(t) * ModIndices[2]))) * Tilts[2];
    return float((y0 + y1 + y2) * 0.33);
}
