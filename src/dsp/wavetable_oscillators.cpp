/*
 * Turns pitch and amplitude into audio by stepping a phase through a stored waveform: a generated
 * table, several detuned readings of one table, or a 16-bit sample. SelectWave or SetLoop fixes
 * the length of the wave, and the pitch setters turn a note into a step per output sample. Sample
 * by sample, Process wraps the phase and writes the raw value, then Advance applies the amplitude
 * and steps, so the two run as a pair. ProcessInPlace renders a whole block and stores the phase
 * back for the next one.
 */
#include "dsp/wavetable_oscillators.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/interp_func.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"

namespace {

constexpr float kMinFrequency = 1e-7f;
constexpr float kMinNote = TDSPBaseOscillator::kMinNote;
constexpr float kMaxNote = TDSPBaseOscillator::kMaxNote;
constexpr float kMaxFrequency = TDSPBaseOscillator::kMaxFrequency;
// Wave 48 holds five periods in its table.
constexpr int32_t kXCurveType = 48;
constexpr float kXCurvePitchOffset = -27.89f;
// The detuned types repeat their base partial every 256 points.
constexpr int32_t kFirstDetunedType = 93;
constexpr int32_t kLastDetunedType = 105;
constexpr int32_t kDetunedCycle = 256;
constexpr int32_t kSawMultiTable = 110;
constexpr int32_t kSinMultiTable = 118;
constexpr float kSampleScale = 1.0f / 32768.0f;
// Sampler increments stay this many points below the loop end.
constexpr int32_t kSamplerIncrementMargin = 8;
constexpr float kSamplerMinIncrement = 0.001f;

float NoteFrequency(float Note, float Offset)
{
    return std::clamp(NoteToHz(std::clamp(Note + Offset, kMinNote, kMaxNote)), kMinFrequency, kMaxFrequency);
}

struct DetuneSetting {
    int32_t Type;
    float Detune, Spread;
};
// Detune scales the ratios in kVoiceRatios, Spread the offsets in kVoiceStarts. Type 119 runs
// voice 0 at 1 - 0.02 = 0.98 and voice 3 at 1 + 1.6 * 0.02 = 1.032 times the main frequency.
constexpr DetuneSetting kDetuneSettings[] = {
    {110, 0.0025f, 1.0f}, {111, 0.005f, 0.9f},   {112, 0.0075f, 0.7f}, {113, 0.01f, 0.5f},  {114, 0.016f, 0.5f},
    {115, 0.0065f, 0.5f}, {116, 0.0095f, 0.75f}, {117, 0.0134f, 1.0f}, {118, 0.009f, 1.0f}, {119, 0.02f, 1.0f},
};
constexpr DetuneSetting kDefaultDetune = {-1, 0.012f, 1.0f};
constexpr float kVoiceStarts[4] = {0.2f, 0.4f, 0.6f, 0.8f};
constexpr float kVoiceRatios[4] = {-1.0f, -1.5f, 1.001f, 1.6f};

// Nearest point, kept inside the 65536-point detune tables by the 16-bit wrap.
inline uint16_t DetuneIndex(float X) { return static_cast<uint16_t>(RoundF(X)); }

} // namespace

// ---- table oscillator ----

TDSPTableOscillator::TDSPTableOscillator() { SelectWave(kDefaultWaveType); }

const float* TDSPTableOscillator::FetchWaveTable(int32_t Type, int32_t& Size) { return GetWaveTable(Type, Size); }

void TDSPTableOscillator::SelectWave(int32_t Type)
{
    int32_t size = 0;
    Table = FetchWaveTable(Type, size);
    TableLength = size;
    PhaseBound = static_cast<float>(size);
    WrapAmount = static_cast<float>(size);
    CycleLength = size;
    if (Type == kXCurveType) PitchOffset = kXCurvePitchOffset;
    // One cycle is then shorter than the table, but the phase still wraps at TableLength, so the
    // whole table is played and not just its first 256 points.
    if (Type >= kFirstDetunedType && Type <= kLastDetunedType) CycleLength = kDetunedCycle;
    InverseLength = TableLength < 1 ? 0.0f : 1.0f / static_cast<float>(TableLength);
    InverseCycle = CycleLength < 1 ? 0.0f : 1.0f / static_cast<float>(CycleLength);
}

void TDSPTableOscillator::SetInfo(TDSPRateInfo& Record)
{
    TDSPBaseOscillator::SetInfo(Record);
    // Points per sample for one hertz: with a 256-point cycle at 48000 Hz, 375 Hz steps 375 * 256
    // / 48000 = 2 points a sample.
    IncrementScale = static_cast<float>(CycleLength) * Info->InvSampleRate;
    // The frequency stays; its step follows the new rate (setting the same frequency again
    // would change nothing).
    if (TableLength > 0) UpdateIncrement();
}

void TDSPTableOscillator::UpdateIncrement()
{
    Increment = Frequency * IncrementScale;
    // With a step below the table length, one subtraction brings a wrapped phase back into range,
    // as long as IncrementOffset adds nothing.
    if (Increment >= static_cast<float>(TableLength)) Increment = static_cast<float>(TableLength - 1);
}

void TDSPTableOscillator::SetPitch(float Note)
{
    LastPitchInput = Note;
    EffectiveNote = Note;
    Frequency = NoteFrequency(Note, PitchOffset);
    UpdateIncrement();
}

// PitchOffset plays no part here: the frequency is taken as given, and EffectiveNote is worked
// back from the clamped value.
void TDSPTableOscillator::SetFrequency(float Hz)
{
    if (Hz == Frequency) return;
    Frequency = std::clamp(Hz, kMinFrequency, kMaxFrequency);
    UpdateIncrement();
    EffectiveNote = FastHzToNote(Frequency);
}

void TDSPTableOscillator::ResetPhase()
{
    TDSPBaseOscillator::ResetPhase();
    Phase = static_cast<float>(CycleLength) * StartPhase;
}

void TDSPTableOscillator::AddPhase(float X) { Phase = WrapPhase(Phase + static_cast<float>(CycleLength) * X); }

float TDSPTableOscillator::WrapPhase(float X) const { return WrapTablePhase(X, TableLength); }

void TDSPTableOscillator::Process()
{
    Phase = WrapPhase(Phase);
    OutputValue = InterpolateTable(Table, TableLength, Phase);
}

void TDSPTableOscillator::Advance()
{
    OutputValue *= Amplitude;
    // The phase may leave the table here; the next Process wraps it before reading.
    Phase += Increment + IncrementOffset;
}

void TDSPTableOscillator::Tick()
{
    Process();
    Advance();
}

void TDSPTableOscillator::ValueAt(float P)
{
    OutputValue = InterpolateTable(Table, TableLength, WrapPhase(static_cast<float>(CycleLength) * P));
}

float TDSPTableOscillator::ReadRawAtPhase(float Cycles)
{
    return InterpolateTable(Table, TableLength, WrapPhase(static_cast<float>(CycleLength) * Cycles));
}

void TDSPTableOscillator::AmpValueAt(float P)
{
    TDSPTableOscillator::ValueAt(P);
    OutputValue *= Amplitude;
}

// The offset, in cycles, shifts this one read; Phase steps on without it, so offsets do not add up
// over the samples.
void TDSPTableOscillator::TickWithPhaseOffset(float Offset)
{
    const float at = WrapPhase(static_cast<float>(CycleLength) * Offset + Phase);
    OutputValue = Amplitude * InterpolateTable(Table, TableLength, at);
    Phase += Increment + IncrementOffset;
}

void TDSPTableOscillator::ProcessInputBuffer()
{
    // Pitch and amplitude come from the first sample of their input blocks and hold for the whole
    // block.
    FollowPitchInput(Inputs[0][0]);
    Amplitude = Inputs[1][0];
    ProcessInPlace(OutputBlock);
}

void TDSPTableOscillator::ProcessInPlace(float* Buffer)
{
    TInterpFunc32Params p{MsLengthFor(Buffer), TableLength, Phase, Increment + IncrementOffset,
                          Amplitude,           Table,       Buffer};
    InterpFunc32(p);
    // Without the copy back, each block would start at the same point.
    Phase = p.Phase;
}

TSineOsc2::TSineOsc2() { SelectWave(36); }

TWavBlnkOsc1::TWavBlnkOsc1() { SelectWave(37); }

// ---- detune oscillators ----

TDSPDetuneOsc::TDSPDetuneOsc() { SelectWave(kDefaultWaveType); }

// Types 110 to 117 share the table of 110; all others, the default type included, read that of
// 118.
const float* TDSPDetuneOsc::FetchWaveTable(int32_t Type, int32_t& Size)
{
    const bool saw = Type >= kSawMultiTable && Type <= 117;
    return GetWaveTable(saw ? kSawMultiTable : kSinMultiTable, Size);
}

void TDSPDetuneOsc::SelectWave(int32_t Type)
{
    TDSPTableOscillator::SelectWave(Type);
    DetuneSetting s = kDefaultDetune;
    for (const DetuneSetting& d : kDetuneSettings)
        if (d.Type == Type) s = d;
    Detune = s.Detune;
    Spread = s.Spread;
}

void TDSPDetuneOsc::SetPitch(float Note)
{
    TDSPTableOscillator::SetPitch(Note);
    UpdateDetune();
}

void TDSPDetuneOsc::SetFrequency(float Hz)
{
    if (Hz == Frequency) return;
    TDSPTableOscillator::SetFrequency(Hz);
    UpdateDetune();
}

void TDSPDetuneOsc::SetInfo(TDSPRateInfo& Record)
{
    TDSPTableOscillator::SetInfo(Record);
    UpdateDetune();
}

void TDSPDetuneOsc::UpdateDetune()
{
    // Starts from the frequency, not from Increment, which may already be capped; each voice gets
    // its own cap.
    const float f = Frequency * IncrementScale;
    const float l = static_cast<float>(TableLength);
    for (int k = 0; k < 4; ++k) {
        float inc = (1.0f + kVoiceRatios[k] * Detune) * f;
        if (inc >= l) inc = l - 1.0f;
        VoiceIncrements[k] = inc;
    }
}

void TDSPDetuneOsc::ResetPhase()
{
    TDSPTableOscillator::ResetPhase();
    // Uses the Phase just set by the base reset. A Spread of 0.5 (type 113) starts the voices 0.1,
    // 0.2, 0.3 and 0.4 cycles after the main one.
    for (int k = 0; k < 4; ++k)
        VoicePhases[k] = WrapPhase(static_cast<float>(CycleLength) * kVoiceStarts[k] * Spread + Phase);
}

void TDSPDetuneOsc::AddPhase(float X)
{
    TDSPTableOscillator::AddPhase(X);
    for (float& v : VoicePhases)
        v = WrapPhase(v + X * static_cast<float>(CycleLength));
}

void TDSPDetuneOsc::Advance()
{
    TDSPTableOscillator::Advance();
    for (int k = 0; k < 4; ++k)
        VoicePhases[k] += VoiceIncrements[k] + IncrementOffset;
}

void TDSPDetuneOsc::CopyPhaseFrom(const TDSPBaseOscillator* Other)
{
    TDSPTableOscillator::CopyPhaseFrom(Other);
    // Another kind of oscillator has no such voices to copy, so the four phases here stay as they
    // are.
    if (const auto* d = dynamic_cast<const TDSPDetuneOsc*>(Other)) std::copy_n(d->VoicePhases, 4, VoicePhases);
}

void TDSPDetuneOsc::Process()
{
    Phase = WrapPhase(Phase);
    // Floor, not nearest: a phase in the last half point would round up to TableLength, past the
    // last index.
    float sum = Table[FloorF(Phase)];
    for (float& v : VoicePhases) {
        v = WrapPhase(v);
        sum += Table[FloorF(v)];
    }
    OutputValue = sum;
}

// Renders the main voice, adds the listed voices in passes of their own, and scales last. The
// first pass assigns, so it has to precede the others.
void TDSPDetuneOsc::RenderVoices(float* Buffer, int32_t N, const int32_t* Voices, int32_t VoiceCount, float Scale)
{
    const float l = static_cast<float>(TableLength);
    const float d = Increment + IncrementOffset;
    float h = WrapPhase(Phase);
    for (int32_t i = 0; i < N; ++i) {
        Buffer[i] = Table[DetuneIndex(h)];
        h += d;
        if (d >= 0.0f) {
            if (h >= l) h -= l;
        } else if (h < 0.0f) {
            h += l;
        }
        // One correction is not enough when IncrementOffset makes the step longer than the table.
        // Written as a negation, the test also catches NaN.
        if (!(h >= 0.0f && h < l)) h = WrapPhase(h);
    }
    Phase = h;
    // Bounds how far any voice moves in the block; voice 3 has the largest ratio. A voice that
    // cannot reach the end needs no wrap test: with N = 32 and a step of 100 the reach is 3600, so
    // in 65536 points a start at 60000 takes the plain loop and one at 62000 the wrapping loop.
    const float reach = static_cast<float>(N + 4) * VoiceIncrements[3];
    for (int32_t v = 0; v < VoiceCount; ++v) {
        const int32_t k = Voices[v];
        const float inc = VoiceIncrements[k];
        float x = WrapPhase(VoicePhases[k]);
        if (l > x + reach) {
            for (int32_t i = 0; i < N; ++i) {
                Buffer[i] += Table[DetuneIndex(x)];
                x += inc;
            }
        } else {
            for (int32_t i = 0; i < N; ++i) {
                Buffer[i] += Table[DetuneIndex(x)];
                x += inc;
                if (x >= l) x -= l;
            }
        }
        VoicePhases[k] = x;
    }
    const float g = Amplitude * Scale;
    for (int32_t i = 0; i < N; ++i)
        Buffer[i] *= g;
}

void TDSPDetuneOsc::ProcessInPlace(float* Buffer)
{
    static constexpr int32_t kVoices[4] = {0, 1, 2, 3};
    // Five voices at a fifth each keep the sum within the peak of one.
    RenderVoices(Buffer, MsLengthFor(Buffer), kVoices, 4, 0.2f);
}

void TDSPDetuneOscLite::Process()
{
    Phase = WrapPhase(Phase);
    VoicePhases[0] = WrapPhase(VoicePhases[0]);
    VoicePhases[2] = WrapPhase(VoicePhases[2]);
    OutputValue = Table[FloorF(Phase)] + Table[FloorF(VoicePhases[0])] + Table[FloorF(VoicePhases[2])];
}

void TDSPDetuneOscLite::ProcessInPlace(float* Buffer)
{
    // Ratios -1 and 1.001 make a nearly symmetric pair around the main pitch; with the main voice
    // that is three, hence the scale of a third.
    static constexpr int32_t kVoices[2] = {0, 2};
    RenderVoices(Buffer, MsLengthFor(Buffer), kVoices, 2, 0.333333f);
}

// ---- sampler-wave oscillator ----

TDSPSamplerWaveOsc::TDSPSamplerWaveOsc() = default;

// Needs SampleRate set beforehand and must itself precede SetPitch, which caps the increment by
// LoopEnd. An unlooped wave of Length 0 ends with both bounds at 0, which counts as silent.
void TDSPSamplerWaveOsc::SetLoop(int32_t Length, int32_t End, int32_t Start, bool IsLooped)
{
    int32_t s = IsLooped ? Start : 0;
    int32_t e = IsLooped ? End : Length;
    if (e < s) std::swap(s, e);
    if (e >= Length) e = Length - 1;
    if (e < s) std::swap(s, e);
    // An empty loop cannot repeat anything: the wave then plays once up to its loop end.
    if (IsLooped && e <= s) {
        IsLooped = false;
        s = 0;
    }
    if (s < 0) s = 0;
    if (e < s) e = s;
    LoopStart = s;
    LoopEnd = e;
    Looped = IsLooped;
    // The cycle scales with the sample's own rate: 256 points at 44100 Hz, 128 at 22050 Hz.
    CycleLength = FastRound(static_cast<float>(SampleRate) / 44100.0f * 256.0f);
    // The base block routines wrap the same way as Advance.
    PhaseBound = static_cast<float>(e);
    WrapAmount = static_cast<float>(e - s);
}

void TDSPSamplerWaveOsc::SetPitch(float Note)
{
    LastPitchInput = Note;
    EffectiveNote = Note;
    const float n = std::clamp(Note + PitchOffset, kMinNote, kMaxNote);
    Frequency = NoteFrequency(Note, PitchOffset);
    // At n = 0 the sample plays at its own speed, and every 12 notes double it: 44100 Hz data at
    // 48000 Hz output and n = 12 steps 0.91875 * 2 = 1.8375 points.
    Increment = static_cast<float>(SampleRate) * Info->InvSampleRate * std::exp2(n / 12.0f);
    const float top = static_cast<float>(LoopEnd - kSamplerIncrementMargin);
    if (Increment >= top) Increment = top;
    // A LoopEnd below the margin makes the cap negative, as in 5 - 8 = -3; the minimum step then
    // replaces it.
    if (Increment < 0.0f) Increment = kSamplerMinIncrement;
}

void TDSPSamplerWaveOsc::SetFrequency(float Hz)
{
    if (Hz == Frequency) return;
    Frequency = std::clamp(Hz, kMinFrequency, kMaxFrequency);
    SetPitch(FastHzToNote(Frequency));
}

void TDSPSamplerWaveOsc::SetIncrementOffset(float X)
{
    IncrementOffset = static_cast<float>(CycleLength) * Increment * X;
}

void TDSPSamplerWaveOsc::ResetPhase()
{
    TDSPBaseOscillator::ResetPhase();
    // StartPhase spans the whole wave here, not one cycle: 0.5 with LoopEnd 1000 starts at point
    // 500.
    Phase = static_cast<float>(LoopEnd) * StartPhase;
}

void TDSPSamplerWaveOsc::NoteStart(const TVoiceNoteStart& Record)
{
    // 0 restarts regardless of class, 4 restarts classes 1 and 2, and 5 only class 2; with other
    // values the phase runs on.
    const uint8_t r = Record.SamplerRestart;
    if (r == 0 || (r == 4 && (RestartClass == 1 || RestartClass == 2)) || (r == 5 && RestartClass == 2)) ResetPhase();
}

// Phases from 0 up to LoopEnd pass unchanged, even before LoopStart, so the part ahead of a loop
// can play. Past the end the phase folds into the loop, below 0 into the span from 0. With a loop
// of 100..500, 1000 becomes 1000 - 2 * 400 = 200 and -30 becomes 470.
float TDSPSamplerWaveOsc::WrapPhase(float X) const
{
    const float s = static_cast<float>(LoopStart);
    const float e = static_cast<float>(LoopEnd);
    const float span = e - s;
    if (Silent() || !std::isfinite(X)) return s;
    if (X >= 0.0f && X < e) return X;
    float r;
    if (X < e) {
        const float a = -X;
        r = X + static_cast<float>(FloorF(a / e)) * e;
        if (r < 0.0f) r += e;
        // Adding e to a tiny negative phase can round to exactly e, which then becomes 0.
        if (r >= e) r -= e;
    } else {
        r = X - static_cast<float>(FloorF((X - s) / span)) * span;
        if (r >= e) r -= span;
        if (r < 0.0f) r += span;
    }
    // The integer part overflows for huge phases; fall back to the remainder.
    if (!(r >= 0.0f && r < e)) r = X < e ? e - std::fmod(-X, e) : s + std::fmod(X - s, span);
    return r >= 0.0f && r < e ? r : s;
}

float TDSPSamplerWaveOsc::Interpolate(float H) const
{
    const int32_t i = FloorF(H);
    // The last point's neighbour is LoopStart, which joins the loop's ends: in 100..500, a phase
    // of 499.25 mixes 0.75 of sample 499 with 0.25 of sample 100.
    const int32_t j = i + 1 >= LoopEnd ? LoopStart : i + 1;
    const float a = SampleData[i];
    return a + (static_cast<float>(SampleData[j]) - a) * (H - static_cast<float>(i));
}

float TDSPSamplerWaveOsc::ValueAtPhase(float H) const { return Interpolate(WrapPhase(H)) * kSampleScale; }

void TDSPSamplerWaveOsc::AddPhase(float X)
{
    Phase = Silent() ? Phase : WrapPhase(Phase + static_cast<float>(CycleLength) * X);
}

void TDSPSamplerWaveOsc::Process()
{
    if (Silent()) {
        OutputValue = 0.0f;
        return;
    }
    if (!Looped && Phase >= static_cast<float>(LoopEnd)) {
        OutputValue = 0.0f; // the sample has ended
        return;
    }
    Phase = WrapPhase(Phase);
    OutputValue = Interpolate(Phase) * kSampleScale;
}

void TDSPSamplerWaveOsc::Advance()
{
    OutputValue *= Amplitude;
    if (Silent()) return;
    Phase += Increment + IncrementOffset;
    if (Phase >= static_cast<float>(LoopEnd)) Phase = WrapPhase(Phase);
}

void TDSPSamplerWaveOsc::Tick()
{
    Process();
    Advance();
}

void TDSPSamplerWaveOsc::ValueAt(float P)
{
    OutputValue = Silent() ? 0.0f : ValueAtPhase(static_cast<float>(CycleLength) * P);
}

float TDSPSamplerWaveOsc::ReadRawAtPhase(float Cycles)
{
    return Silent() ? 0.0f : ValueAtPhase(static_cast<float>(CycleLength) * Cycles);
}

void TDSPSamplerWaveOsc::AmpValueAt(float P)
{
    TDSPSamplerWaveOsc::ValueAt(P);
    OutputValue *= Amplitude;
}

void TDSPSamplerWaveOsc::TickWithPhaseOffset(float Offset)
{
    OutputValue = Silent() ? 0.0f : Amplitude * ValueAtPhase(static_cast<float>(CycleLength) * Offset + Phase);
    if (Silent()) return;
    Phase += Increment + IncrementOffset;
    if (Phase >= static_cast<float>(LoopEnd)) Phase = WrapPhase(Phase);
}

void TDSPSamplerWaveOsc::ProcessInputBuffer()
{
    FollowPitchInput(Inputs[0][0]);
    Amplitude = Inputs[1][0];
    ProcessInPlace(OutputBlock);
}

void TDSPSamplerWaveOsc::ProcessInPlace(float* Buffer)
{
    const int32_t n = MsLengthFor(Buffer);
    const float e = static_cast<float>(LoopEnd);
    // The end is tested on the raw phase, because WrapPhase would fold it back into the wave. A
    // wave that ran out in an earlier block still has its phase past the end and stays silent.
    if (Silent() || (!Looped && Phase >= e)) {
        OutputValue = 0.0f;
        std::fill(Buffer, Buffer + n, 0.0f);
        return;
    }
    const float g = Amplitude * kSampleScale;
    const float d = Increment + IncrementOffset;
    float h = WrapPhase(Phase);
    int32_t i = 0;
    for (; i < n; ++i) {
        if (!Looped && h >= e) break;
        Buffer[i] = g * Interpolate(h);
        h += d;
        // An unlooped phase past the end is left as it is for the break above to find.
        if (Looped ? (h >= e || h < 0.0f) : h < 0.0f) h = WrapPhase(h);
    }
    std::fill(Buffer + i, Buffer + n, 0.0f);
    Phase = h;
}
