/*
 * Turns a list of straight ramps into a waveform, either by evaluating them for each sample or by
 * reading tables that keep fewer harmonics for higher notes. Configure comes first, then the
 * section pointers and UsePlayer, then BuildTables, which renders only for a band-limited player.
 * The players share Phase and LastSync, and the table players give 0 while BuiltLength is 0.
 */
#include "dsp/ramp_osc.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "dsp/fft.h"
#include "dsp/rate_info.h"
#include "foundation/conversions.h"
#include "foundation/global_section.h"
#include "foundation/signal_blocks.h"

namespace {

constexpr float kBandFactors[TDSPRampOsc::kBands] = {2.56f, 1.28f, 0.64f, 0.32f, 0.16f, 0.08f, 0.04f, 0.02f, 0.01f};

bool PowerOfTwo(int32_t N) { return N >= 2 && (N & (N - 1)) == 0; }

// Rounding P - 0.5 acts as a floor, so negative FM wraps too: 1.25 gives 0.25 and -0.25 gives
// 0.75.
float Fraction(float P) { return P - float(RoundF(P - 0.5f)); }

int32_t ClampRamps(int32_t N) { return std::clamp(N, 1, TDSPRampOsc::kMaxRamps); }

} // namespace

TDSPRampOsc::TDSPRampOsc()
{
    BuildNoteMap();
    Configure(1, 1024, 2.0f);
}

void TDSPRampOsc::BuildNoteMap()
{
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t a = (i - 5) % 12;
        const bool upper = a > 5;
        const float w = upper ? float(a - 6) / 12.0f + 0.5f : float(a) / 12.0f + 0.5f;
        // The index is the note plus 128. Note 60 gives i = 188, so m = 1 + 31 / 12 = 3 and a = 3:
        // tables 2 and 3 blend with weights 0.75 and 0.25, and the single player reads table 3.
        const int32_t m = i < 157 ? 0 : std::min(1 + (i - 157) / 12, 8);
        NoteEntry e{m - 1 + (upper ? 1 : 0), m + (upper ? 1 : 0), m, w, 1.0f - w};
        // The two ends read one table at full weight: the lower half of m = 0 would otherwise name
        // table -1, and the upper half of m = 8 table 9, which BuildTables does not fill.
        if (m == 0 && !upper) e = {0, 0, 0, 1.0f, 0.0f};
        if (m == 8 && upper) e = {8, 8, 8, 1.0f, 0.0f};
        NoteMap[size_t(i)] = e;
    }
}

void TDSPRampOsc::Configure(int32_t Ramps, int32_t Length, float Oversampling)
{
    RampCount = ClampRamps(Ramps);
    TableLength = PowerOfTwo(Length) && Length <= 16384 ? Length : 1024;
    Oversample = Oversampling;
    // This drops earlier section pointers, so they must be set again after each Configure.
    Sections.assign(size_t(RampCount), Section{SilenceBuffer, SilenceBuffer, SilenceBuffer});
    for (auto& t : Tables)
        t.assign(size_t(2 * TableLength), 0.0f);
    for (auto* v : {&FScratchRe, &FScratchIm, &FSpectrumRe, &FSpectrumIm, &FDiscard})
        v->assign(size_t(TableLength), 0.0f);
    BuiltLength = 0;
}

void TDSPRampOsc::SetSectionPointer(int32_t Index, const float* Pointer)
{
    // Pointers come in threes per ramp: index 7 is the End field of section 2.
    if (Index < 0 || size_t(Index / 3) >= Sections.size()) return;
    Section& s = Sections[size_t(Index / 3)];
    const float** field[] = {&s.Start, &s.End, &s.Share};
    *field[Index % 3] = Pointer;
}

void TDSPRampOsc::UsePlayer(Player P)
{
    Mode = P;
    BandLimited = P != Player::Plain;
}

// Adds up the shares to find the ramp that holds X. With shares 0.25 and 0.75, X = 0.5 lies a
// third of the way along the second ramp. On false Level stays untouched, which lets the callers
// hold the last level.
bool TDSPRampOsc::RampLevel(float X, int32_t Index, float& Level) const
{
    float start = 0.0f;
    for (const Section& s : Sections) {
        const float end = start + s.Share[Index];
        if (X < end) {
            const float a = s.Start[Index];
            const float span = end - start;
            Level = span > 0.0f ? a + (s.End[Index] - a) * (X - start) / span : 0.0f;
            return true;
        }
        start = end;
    }
    return false;
}

void TDSPRampOsc::BuildTables()
{
    const float top = float(Info->SampleRate) * Oversample;
    if (top == 0.0f || !std::isfinite(top)) {
        BuiltLength = 0;
        return;
    }
    if (!BandLimited) {
        BuiltLength = 0;
        return;
    }
    std::lock_guard lock(GlobalSection);
    BuiltLength = 0;
    const int32_t n = TableLength;
    const float b = 204.8f / float(n);
    for (int32_t j = 0; j < kBands; ++j)
        CutoffFactors[size_t(j)] = b * kBandFactors[j];
    // Table 0 serves as work space for the raw cycle; the spectrum is taken before the j = 0 pass
    // overwrites it.
    float* cycle = Tables[0].data();
    float held = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float level = held;
        if (RampLevel(float(i) / float(n), 0, level)) held = level;
        cycle[i] = held;
    }
    FFT(n, cycle, nullptr, FSpectrumRe.data(), FSpectrumIm.data());
    for (int32_t j = 0; j < kBands; ++j) {
        // The length cancels out, so the last kept bin is 204.8 times the band factor: 524 for
        // table 0, 262 for table 1, down to 2 for table 8, limited to n - 1 in short tables.
        const int32_t keep = std::min(FastTrunc(float(n) * CutoffFactors[size_t(j)]), n - 1);
        std::fill(FScratchRe.begin(), FScratchRe.end(), 0.0f);
        std::fill(FScratchIm.begin(), FScratchIm.end(), 0.0f);
        std::copy_n(FSpectrumRe.begin(), keep + 1, FScratchRe.begin());
        std::copy_n(FSpectrumIm.begin(), keep + 1, FScratchIm.begin());
        // The real output becomes table j; the imaginary one is dropped.
        InverseFFT(n, FScratchRe.data(), FScratchIm.data(), Tables[size_t(j)].data(), FDiscard.data());
    }
    BuiltLength = n;
}

void TDSPRampOsc::Step(int32_t Index)
{
    Increment = Inputs[kFrequencyInput][Index] * Info->InvSampleRate;
    Phase += Increment;
    if (Phase >= 1.0f) Phase -= 1.0f;
    const float x = Fraction(Phase + Inputs[kFMInput][Index]);
    const float sync = Inputs[kSyncInput][Index];
    const float threshold = Inputs[kSyncThresholdInput][Index];
    // x is already taken, so a sync reset is heard from the next sample on.
    if (sync > threshold && LastSync < threshold) Phase = Inputs[kPhaseInput][Index];
    LastSync = sync;
    RampLevel(x, Index, Output);
}

float TDSPRampOsc::ReadTable(int32_t Table, float X) const
{
    const float* t = Tables[size_t(Table)].data();
    const float y = X * float(BuiltLength);
    // X = 1 gives y = BuiltLength: k stays at the last entry, f becomes 1 and the result is entry
    // 0, the start of the next cycle. BuiltLength must be above 0.
    const int32_t k = std::clamp(FastTrunc(y), 0, BuiltLength - 1);
    const float f = y - float(k);
    const int32_t next = k + 1 >= BuiltLength ? 0 : k + 1;
    return (1.0f - f) * t[k] + f * t[next];
}

template <bool Blend> void TDSPRampOsc::StepBandLimited(int32_t Index)
{
    const float hz = Inputs[kFrequencyInput][Index];
    const float x = Fraction(Phase + Inputs[kFMInput][Index]);
    Increment = hz * Info->InvSampleRate;
    Phase += Increment;
    if (Phase >= 1.0f) Phase -= 1.0f;
    const float sync = Inputs[kSyncInput][Index];
    const float threshold = Inputs[kSyncThresholdInput][Index];
    if (sync > LastSync && sync > threshold && LastSync <= threshold) Phase = Inputs[kPhaseInput][Index];
    LastSync = sync;
    if (BuiltLength <= 0) {
        Output = 0.0f;
        return;
    }
    if (hz != FEntryHz || !FEntry) {
        FEntryHz = hz;
        FEntry = &NoteMap[size_t(std::clamp(RoundF(FastHzToNote(hz)) + 128, 0, 255))];
    }
    const NoteEntry& e = *FEntry;
    if constexpr (Blend)
        Output = e.LowWeight * ReadTable(e.Low, x) + e.HighWeight * ReadTable(e.High, x);
    else
        Output = ReadTable(e.Single, x);
}

void TDSPRampOsc::Process()
{
    CurrentSampleIndex = 0;
    ProcessInputSample();
}

void TDSPRampOsc::StepWithPlayer(int32_t Index)
{
    switch (Mode) {
    case Player::Plain:
        Step(Index);
        break;
    case Player::Single:
        StepBandLimited<false>(Index);
        break;
    case Player::Blended:
        StepBandLimited<true>(Index);
        break;
    }
}

void TDSPRampOsc::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    StepWithPlayer(i);
    OutputValue = Output;
    if (OutputBlock) OutputBlock[i] = Output;
}

void TDSPRampOsc::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        StepWithPlayer(i);
        OutputBlock[i] = Output;
    }
    OutputValue = Output;
}
