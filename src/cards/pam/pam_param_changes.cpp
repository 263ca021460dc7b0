// Parameter routing of the Universal card: every change is converted once into the slot's
// settings record, a card field or the voices' objects; derived state is only requested.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "dsp/dsp_oscillator_node.h"
#include "foundation/conversions.h"
#include "foundation/row_runs.h"

namespace pam {

namespace {

float Level(float X) { return LevelToLin(X * 0.001f); }
uint8_t Switch(int32_t N) { return N > 0 ? 1 : 0; }

// 2 to the power max(n, 4), at most 4096.
int32_t FFTPoints(int32_t N) { return 1 << std::clamp(N, 4, 12); }

// Indexes of the voice FFT filter parameters, left channel; the right one follows each.
enum VoiceFFTParam : int32_t {
    kFFTEnabledL = 85,
    kFFTModeL = 87,
    kFFTSizeL = 89,
    kFFTWindowL = 91,
    kFFTCutoffL = 93,
    kFFTFineL = 95,
    kFFTBandwidthL = 97,
    kFFTBandwidthFineL = 99,
    kFFTBaseL = 101,
    kFFTRangeL = 103,
};

// The tune rows inside the general group, and the first offsets of the groups after it.
enum OscGroupOffset : int32_t {
    kFirstTuneOffset = 3,
    kLastTuneOffset = 5,
    kFirstStringOffset = 333,
    kFirstPipeOffset = 372,
    kFirstImageOffset = 426,
    kFirstPAMOffset = 444,
    kPAMReservedOffset = 468,
    kFirstFormantOffset = 541,
    kFirstEnv3Offset = 564,
    kFirstEnv9Offset = 615,
};

// Card indexes: voice filters 3 and 4 (channel mode, then seven parts a side), the voice FFT
// filter's five band gains a side, the three 8 x 8 matrices.
enum CardParam : int32_t { kVoiceFilter3 = 54, kVoiceFilter4 = 69, kFirstMatrixParam = 6285 };
enum VoiceFilterPart : int32_t {
    kVoiceFilterOn,
    kVoiceFilterType,
    kVoiceFilterCutoff,
    kVoiceFilterQ,
    kVoiceFilterBandwidth,
    kVoiceFilterTrackSrc,
    kVoiceFilterTrackAmt,
    kVoiceFilterParts
};
constexpr int32_t kVoiceFFTBands = 5;

// The three main envelopes of a slot have 17 rows each, the modulation envelopes after them 9.
constexpr int32_t kMainEnvCount = 3;
constexpr int32_t kEnvRowCount = 17;
constexpr int32_t kEnv9RowCount = 9;
// The position of each of the nine rows of a modulation envelope inside the 17 of a main one.
constexpr int32_t kEnv9Rows[kEnv9RowCount] = {0, 1, 2, 7, 8, 13, 14, 15, 16};

// The filter that a filter-group offset belongs to, and its first offset.
struct FilterGroup {
    Filter F;
    int32_t First;
};
constexpr FilterGroup kFilterGroups[] = {{kFlt1, 89},       {kFlt2, 98},      {kFlt3, 107},   {kFlt4, 116},
                                         {kSourceFlt, 228}, {kWGFlt1, 354},   {kWGFlt2, 363}, {kPipeFlt1, 393},
                                         {kPipeFlt2, 402},  {kPipeInFlt, 411}};

} // namespace

template <class F> void TPAMSynth::ForVoices(F&& Fn)
{
    for (auto& v : Voices)
        if (v) Fn(static_cast<TDSPPAMVoice3&>(*v));
}

template <class F> void TPAMSynth::ForSlotOsc(int32_t Osc, F&& Fn)
{
    ForVoices([&](TDSPPAMVoice3& v) { Fn(v.Oscs[size_t(Osc)]); });
}

// ---- requests ----

void TPAMSynth::RequestOscRebuild(int32_t Osc)
{
    if (!InUpdate()) ForSlotOsc(Osc, [](TDSPPAMOsc& o) { o.RequestRebuild(); });
}

void TPAMSynth::RequestOscCapture(int32_t Osc)
{
    if (!InUpdate()) ForSlotOsc(Osc, [](TDSPPAMOsc& o) { o.ForceCapture(); });
}

// Resources are made here, under the card lock, never by the render.
void TPAMSynth::RequestOscResources(int32_t Osc)
{
    if (!InUpdate()) ApplyOscResources(Osc);
}

void TPAMSynth::RequestOscRoutines(int32_t Osc)
{
    if (!InUpdate()) ForSlotOsc(Osc, [](TDSPPAMOsc& o) { o.MarkSelectionStale(); });
}

void TPAMSynth::RequestOscResourcesAndRoutines(int32_t Osc)
{
    RequestOscResources(Osc);
    RequestOscRoutines(Osc);
}

void TPAMSynth::RequestOscPipeUpdate(int32_t Osc)
{
    if (!InUpdate()) ForSlotOsc(Osc, [](TDSPPAMOsc& o) { o.MarkPipeReset(); });
}

void TPAMSynth::SetOscBank(int32_t Osc)
{
    OscSettings[size_t(Osc)].BankNumber = LoadedBank;
    if (InUpdate()) return;
    ForSlotOsc(Osc, [](TDSPPAMOsc& o) { o.MarkSamplerReconfigure(); });
    // The sampler voice is set up with the resources, off the render.
    ApplyOscResources(Osc);
}

void TPAMSynth::SetAllOscBanks()
{
    PreparePlayers();
    for (int32_t o = 0; o < kOscCount; ++o)
        SetOscBank(o);
}

void TPAMSynth::SetOscFFT(int32_t Osc, bool Tables)
{
    if (!InUpdate()) ForSlotOsc(Osc, [Tables](TDSPPAMOsc& o) { o.MarkFFTChanged(Tables); });
}

void TPAMSynth::RefreshOscFilter(int32_t Osc, int32_t K)
{
    if (!InUpdate()) ForSlotOsc(Osc, [K](TDSPPAMOsc& o) { o.FilterSettingChanged(kFirstOscParam + K); });
}

// Built on the parameter path under the card lock; inside an update the end of it builds once.
void TPAMSynth::BuildVoiceChain()
{
    if (InUpdate()) return;
    VoiceChainVersion.fetch_add(1, std::memory_order_relaxed);
    RebuildVoiceChain();
}

void TPAMSynth::EndUpdate(bool FullUpdate)
{
    Inherited::EndUpdate(FullUpdate);
    if (InUpdate()) return;
    UpdateModSourceCount();
    PreparePlayers();
    for (int32_t o = 0; o < kOscCount; ++o) {
        OscSettings[size_t(o)].BankNumber = LoadedBank;
        ForSlotOsc(o, [](TDSPPAMOsc& x) {
            x.MarkSamplerReconfigure();
            x.MarkPipeReset();
            x.ForceCapture();
            x.MarkFFTChanged(true);
        });
        ApplyOscResources(o);
        for (const FilterGroup& g : kFilterGroups)
            if (g.F <= kFlt4) RefreshOscFilter(o, g.First + 2);
    }
    BuildVoiceChain();
}

void TPAMSynth::SetInfo(TDSPRateInfo& Record)
{
    Inherited::SetInfo(Record);
    if (!Initialized) return;
    // Times in samples, the string length, the pipe frequency adjusts and the vocoder bands.
    static constexpr int32_t kRateOffsets[] = {13, 15, 22, 334, 377, 381};
    for (int32_t o = 0; o < kOscCount; ++o) {
        for (int32_t k : kRateOffsets)
            ParameterChanged(OscParamIndex(o, k));
        for (int32_t b = 0; b < kVocodeBands; ++b)
            ParameterChanged(OscParamIndex(o, 64 + 2 * b));
    }
    RebuildAllFMSources();
    RebuildAllRMSources();
    RebuildAllSynchSources();
}

// ---- cross-modulation sources ----

void TPAMSynth::UpdateModSourceCount()
{
    int32_t a = -1;
    for (int32_t o = 0; o < kOscCount; ++o)
        if (OscSettings[size_t(o)].Enabled) a = o;
    for (TPAMOscSettings& s : OscSettings)
        s.ModSourceCount = a + 1;
}

void TPAMSynth::RebuildSources(int32_t Row, const std::array<std::array<float, kOscCount>, kOscCount>& Matrix,
                               int32_t Base, Relaxed<uint8_t> TPAMOscSettings::*Active,
                               Relaxed<uint8_t> TPAMOscSettings::*Enabled, uint8_t On)
{
    TPAMOscSettings& s = OscSettings[size_t(Row)];
    const int32_t last = std::max(Info->SamplesPerMs, 1) - 1;
    bool any = false;
    for (int32_t i = 0; i < kOscCount; ++i) {
        const bool source = std::fabs(Matrix[size_t(Row)][size_t(i)]) > 0.004f;
        s.SourceLastIndex[size_t(Base + i)] = source ? last : 0;
        any = any || source;
    }
    s.*Active = uint8_t(On && any ? 1 : 0);
    s.*Enabled = On;
    RequestOscResourcesAndRoutines(Row);
}

void TPAMSynth::RebuildFMSources(int32_t Row)
{
    RebuildSources(Row, FMMatrix, 0, &TPAMOscSettings::FMActive, &TPAMOscSettings::FMEnabled, FMEnabled);
}

void TPAMSynth::RebuildSynchSources(int32_t Row)
{
    RebuildSources(Row, SynchMatrix, kSyncSourceBase, &TPAMOscSettings::SyncActive, &TPAMOscSettings::SynchEnabled,
                   SynchEnabled);
}

void TPAMSynth::RebuildRMSources(int32_t Row)
{
    RebuildSources(Row, RMMatrix, kRMSourceBase, &TPAMOscSettings::RMActive, &TPAMOscSettings::RMEnabled, RMEnabled);
}

void TPAMSynth::RebuildAllFMSources()
{
    for (int32_t r = 0; r < kOscCount; ++r)
        RebuildFMSources(r);
}

void TPAMSynth::RebuildAllRMSources()
{
    for (int32_t r = 0; r < kOscCount; ++r)
        RebuildRMSources(r);
}

void TPAMSynth::RebuildAllSynchSources()
{
    for (int32_t r = 0; r < kOscCount; ++r)
        RebuildSynchSources(r);
}

// ---- dispatch ----

void TPAMSynth::ParameterChanged(int32_t Index)
{
    Inherited::ParameterChanged(Index);
    if (!ParamInfos || Index < 0 || Index >= AttachedInfoCount) return;
    if (Index >= kFirstOscParam && Index <= kLastOscParam) {
        const int32_t k = (Index - kFirstOscParam) % kOscParamStride;
        const int32_t o = (Index - kFirstOscParam) / kOscParamStride;
        if (k >= kFirstTuneOffset && k <= kLastTuneOffset)
            ApplyOscTune(o);
        else if (k < kFirstStringOffset)
            ApplyOscGeneral(k, o, Index);
        else if (k < kFirstPipeOffset)
            ApplyOscString(k - kFirstStringOffset, o, Index);
        else if (k < kFirstImageOffset)
            ApplyOscPipe(k - kFirstPipeOffset, o, Index);
        else if (k < kFirstPAMOffset)
            ApplyOscImage(k - kFirstImageOffset, o, Index);
        else if (k < kFirstFormantOffset)
            ApplyOscPAM(k - kFirstPAMOffset, o, Index);
        else if (k < kFirstEnv3Offset)
            ApplyOscFormant(k - kFirstFormantOffset, o, Index);
        else if (k < kFirstEnv9Offset)
            ApplyOscEnvelope3(k - kFirstEnv3Offset, o, Index);
        else
            ApplyOscEnvelope9(k - kFirstEnv9Offset, o, Index);
        return;
    }
    ApplyCardParameter(Index);
}

// ---- order swaps ----

// Gives the stage at Slot position p (clamped to Max); a stage that held p gets the old position
// through its own parameter, so the positions stay a permutation and the program says so too.
void TPAMSynth::ApplyOrder(int32_t Position, int32_t Max, Relaxed<int32_t>* Slot, int32_t* VoiceSlot, int32_t Osc)
{
    const int32_t p = std::clamp(Position, 0, Max);
    const int32_t old = Slot ? int32_t(*Slot) : *VoiceSlot;
    const bool swapping = SwapRunning;
    if (!InUpdate() && !swapping) {
        int32_t holder = -1;
        for (int32_t i = 0; i <= Max; ++i) {
            const int32_t at =
                Slot ? int32_t(OscSettings[size_t(Osc)].StageOrder[size_t(i)]) : VoiceStageOrder[size_t(i)];
            const bool self = Slot ? &OscSettings[size_t(Osc)].StageOrder[size_t(i)] == Slot
                                   : &VoiceStageOrder[size_t(i)] == VoiceSlot;
            if (!self && at == p) holder = i;
        }
        if (holder >= 0) {
            const int32_t first = Slot ? OscParamIndex(Osc, 216) : 163;
            SwapRunning = true;
            SetParameter(first + holder, float(old));
            SwapRunning = false;
        }
    }
    if (Slot)
        *Slot = p;
    else
        *VoiceSlot = p;
    if (swapping) return;
    if (Slot)
        RequestOscRoutines(Osc);
    else
        BuildVoiceChain();
}

// ---- oscillator groups ----

void TPAMSynth::ApplyOscTune(int32_t Osc)
{
    const int32_t base = OscParamIndex(Osc, 0);
    const float tune = float(GetParameterInt(base + 3));
    const float fine = float(GetParameterInt(base + 4)) / 100.0f;
    const float diatonic = GetParameter(base + 5) > 0.0f ? 1.0f : 0.0f;
    const float key = float(SongKey);
    ForVoices([&](TDSPPAMVoice3& v) {
        TDSPDiatonicTune1& t = v.Tunes[size_t(Osc)];
        t.SetTranspose(tune);
        t.SetFine(fine);
        t.SetKey(key);
        t.SetDiatonic(diatonic);
        t.SetInput(float(v.Key));
        t.Process();
    });
}

// ---- setters: each row of the oscillator block and of the card names what its change writes ----

// Nested in the card, so the rows reach what the card keeps to itself.
struct TPAMSynth::Setters {
    // A change of a block offset as its row sees it.
    struct Osc {
        TPAMSynth& C;
        TPAMOscSettings& S;
        int32_t Slot;
        int32_t K;  // block offset
        int32_t At; // offset from the row's first
        int32_t N;  // the value as an integer
        float V;
        int32_t Base; // index of offset 0 of the slot
        float Rate() const { return float(C.Info->SampleRate); }
        int32_t Int(int32_t Offset) const { return C.GetParameterInt(Base + Offset); }
    };
    using OscFn = void (*)(const Osc&);
    struct OscRow {
        int16_t First, Last;
        OscFn Set;
    };

    // A change of a card-level index.
    struct Card {
        TPAMSynth& C;
        int32_t Index;
        int32_t At;
        int32_t N;
        float V;
    };
    using CardFn = void (*)(const Card&);
    struct CardRow {
        int16_t First, Last;
        CardFn Set;
    };

    static void Detune(const Osc& x)
    {
        TPAMOscSettings& s = x.S;
        const float c1 = float(x.Int(24)), c2 = float(x.Int(26));
        s.Detune1Coarse = c1;
        s.Detune1Fine = float(x.Int(23)) / 1000.0f;
        s.Detune1 = c1 + s.Detune1Fine;
        s.Detune1On = uint8_t(c1 > -37.0f);
        s.Detune2Coarse = c2;
        s.Detune2Fine = float(x.Int(25)) / 1000.0f;
        s.Detune2 = c2 + s.Detune2Fine;
        s.Detune2On = uint8_t(c2 > -37.0f);
        // Detune 2 alone counts as none.
        s.DetuneCount = s.Detune1On ? (s.Detune2On ? 2 : 1) : 0;
        x.C.RequestOscRebuild(x.Slot);
        x.C.RequestOscResourcesAndRoutines(x.Slot);
    }
    static void Time(const Osc& x, Relaxed<float>& T, Relaxed<float>& Inv)
    {
        const float t = float(TimecentsToMsInt(float(x.N))) * float(x.C.Info->SamplesPerMs);
        T = t;
        Inv = t != 0.0f ? 1.0f / t : 0.0f;
    }
    static void Sends(const Osc& x)
    {
        TPAMOscSettings& s = x.S;
        s.FXSendGain = Level(x.C.GetParameter(x.Base + 180)) * 0.5f;
        s.DrySendGain = Level(x.C.GetParameter(x.Base + 181)) * 0.5f;
        s.FXDryMix = x.C.GetParameter(x.Base + 182) / 1000.0f;
        s.FXLevel = s.FXSendGain * s.FXDryMix;
        s.DryLevel = (1.0f - s.FXDryMix) * s.DrySendGain;
    }
    static void RebuildCapture(const Osc& x)
    {
        x.C.RequestOscRebuild(x.Slot);
        x.C.RequestOscCapture(x.Slot);
    }
    static void Routines(const Osc& x) { x.C.RequestOscRoutines(x.Slot); }
    static void ResourcesRoutines(const Osc& x) { x.C.RequestOscResourcesAndRoutines(x.Slot); }
    static void Capture(const Osc& x) { x.C.RequestOscCapture(x.Slot); }
    static void Bank(const Osc& x) { x.C.SetOscBank(x.Slot); }
    static void Pipe(const Osc& x) { x.C.RequestOscPipeUpdate(x.Slot); }

    // A source/amount pair at even/odd offsets from the row's first; the amount is a level of
    // the integer value unless the row asks for the real one.
    template <auto Src, auto Amt, bool Real = false> static void Track(const Osc& x)
    {
        const size_t t = size_t(x.At / 2);
        if (x.At % 2 == 0)
            (x.S.*Src)[t] = int16_t(x.N);
        else
            (x.S.*Amt)[t] = Level(Real ? x.V : float(x.N));
    }

    static void FilterRow(const Osc& x);
    static void Order(const Osc& x)
    {
        x.C.ApplyOrder(x.N, kStageCount - 1, &x.S.StageOrder[size_t(x.At)], nullptr, x.Slot);
    }
    static void Vocode(const Osc& x);
    static void Harmonics(const Osc& x);
    static void HarmonicsSetting(const Osc& x);
    static void Enabled(const Osc& x);
    static void Source(const Osc& x);
    static void XWave(const Osc& x);
    static void ModulatorPart(const Osc& x);
    static void PeakOscPart(const Osc& x);
    static void PeakShape(const Osc& x);
    static void ImageRead(const Osc& x);
    static void FormantWave(const Osc& x, std::array<float, kWaveTablePoints>& Table);
    static void DistCurve(const Osc& x)
    {
        SetClipCurve(x.S.DistClipCurve, float(x.Int(152)) / 1000.0f, float(x.Int(151)) / 1000.0f,
                     Level(float(x.Int(150))));
    }
    static void StringCurve(const Osc& x)
    {
        SetClipCurve(x.S.WGClipCurve, float(x.Int(349)) / 1000.0f, float(x.Int(348)) / 1000.0f,
                     float(x.Int(347)) / 1000.0f);
    }
    static void PipeCurve(const Osc& x)
    {
        SetClipCurve(x.S.PipeClipCurve, float(x.Int(391)) / 1000.0f, float(x.Int(392)) / 1000.0f,
                     float(x.Int(390)) / 1000.0f);
        Pipe(x);
    }
    static void FFTFilter(const Osc& x, float TFFTSettings::*Field, float Value)
    {
        if (x.S.FFTFilter) x.S.FFTFilter->*Field = Value;
    }

    static const OscRow kOsc[];
    static const std::array<int16_t, kOscParamStride> kOscRowOf;
    static void ApplyOsc(TPAMSynth& C, int32_t K, int32_t Slot, int32_t Index);

    static void VoiceFilterMode(const Card& x);
    static void VoiceFilterPart(const Card& x);
    static void FFTMode(const Card& x);
    static void FFTSide(const Card& x, bool Tables);
    template <auto Src, auto Amt> static void VoiceFFTTrack(const Card& x)
    {
        // Source and amount of the left side, then of the right.
        TVoiceFFT& y = x.C.VoiceFFT[size_t(x.At / 2)];
        if (x.At % 2 == 0)
            y.*Src = int16_t(x.N);
        else
            y.*Amt = Level(float(x.N));
    }
    static void PitchShiftPart(const Card& x);
    static void Matrix(const Card& x);
    // Every record takes the card's value; some ask each slot for new routines.
    template <auto Field, bool Routines> static void All(const Card& x, auto Value)
    {
        for (int32_t o = 0; o < kOscCount; ++o) {
            x.C.OscSettings[size_t(o)].*Field = Value;
            if (Routines) x.C.RequestOscRoutines(o);
        }
    }
    static void CrossSwitch(const Card& x, uint8_t& On, void (TPAMSynth::*Rebuild)())
    {
        const uint8_t on = Switch(x.N);
        if (on == On) return;
        On = on;
        (x.C.*Rebuild)();
    }

    static const CardRow kCard[];
    static bool ApplyCard(TPAMSynth& C, int32_t Index);
};

namespace {

using Set = TPAMSynth::Setters;
using X = Set::Osc;
using S = TPAMOscSettings;

// The nine rows of a filter group: On, Type, Cutoff, Q, Bandwidth, then two track pairs. The
// source filter stores Q and bandwidth from the integer value.
using FilterPartFn = void (*)(S& s, Filter F, int32_t N, float V);
constexpr FilterPartFn kFilterParts[] = {
    [](S& s, Filter F, int32_t N, float) {
        s.FilterOn[size_t(F)] = Switch(N);
        if (F == kSourceFlt) s.SourceFltOn = Switch(N);
    },
    [](S& s, Filter F, int32_t N, float) { s.FilterType[size_t(F)] = float(N); },
    [](S& s, Filter F, int32_t N, float) { s.FilterCutoff[size_t(F)] = float(N); },
    [](S& s, Filter F, int32_t N, float V) { s.FilterQ[size_t(F)] = (F == kSourceFlt ? float(N) : V) / 1000.0f; },
    [](S& s, Filter F, int32_t N, float V) {
        s.FilterBandwidth[size_t(F)] = (F == kSourceFlt ? float(N) : V) / 1000.0f;
    },
    [](S& s, Filter F, int32_t N, float) { s.FilterTrack1Src[size_t(F)] = int16_t(N); },
    [](S& s, Filter F, int32_t, float V) { s.FilterTrack1Amt[size_t(F)] = Level(V); },
    [](S& s, Filter F, int32_t N, float) { s.FilterTrack2Src[size_t(F)] = int16_t(N); },
    [](S& s, Filter F, int32_t, float V) { s.FilterTrack2Amt[size_t(F)] = Level(V); },
};
enum FilterPart : int32_t { kPartOn = 0, kPartType = 1, kPartCutoff = 2 };

// Base, range, amplitude and the track pair of each harmonics row.
using HarmonicsPartFn = void (*)(S::HarmonicsRow& r, int32_t N);
constexpr HarmonicsPartFn kHarmonicsParts[] = {
    [](S::HarmonicsRow& r, int32_t N) { r.Base = int16_t(N); },
    [](S::HarmonicsRow& r, int32_t N) { r.Range = int16_t(N); },
    [](S::HarmonicsRow& r, int32_t N) { r.Amp = Level(float(N)); },
    [](S::HarmonicsRow& r, int32_t N) { r.TrackSrc = N; },
    [](S::HarmonicsRow& r, int32_t N) { r.TrackAmt = Level(float(N)); },
};

// Mode, frequency, amplitude, phase and wave of each of the three PAM modulators.
using ModulatorPartFn = void (*)(S& s, size_t M, int32_t N);
constexpr ModulatorPartFn kModulatorParts[] = {
    [](S& s, size_t M, int32_t N) { s.PAMModMode[M] = int16_t(N); },
    [](S& s, size_t M, int32_t N) { s.PAMModFrq[M] = Level(float(N)) * 0.025f; },
    [](S& s, size_t M, int32_t N) { s.PAMModAmp[M] = Level(float(N)); },
    [](S& s, size_t M, int32_t N) { s.PAMModPhase[M] = float(N) / 1000.0f; },
    [](S& s, size_t M, int32_t N) { s.PAMModWave[M] = int16_t(N); },
};

// Consecutive filter-group rows; the requests follow the kind of filter.
constexpr Set::OscRow Filters(int16_t First, int16_t Last) { return {First, Last, &Set::FilterRow}; }

} // namespace

// What a filter-group row asks for: oscillator and string filters refresh on On and Cutoff,
// pipe filters reset the pipe; the source filter only reselects.
void TPAMSynth::Setters::FilterRow(const Osc& x)
{
    for (const FilterGroup& g : kFilterGroups) {
        if (x.K < g.First || x.K > g.First + 8) continue;
        const int32_t row = x.K - g.First;
        kFilterParts[size_t(row)](x.S, g.F, x.N, x.V);
        const bool pipe = g.F == kPipeFlt1 || g.F == kPipeFlt2 || g.F == kPipeInFlt;
        if (row == kPartOn || row == kPartType) {
            x.C.RequestOscResourcesAndRoutines(x.Slot);
            if (pipe) x.C.RequestOscPipeUpdate(x.Slot);
        }
        if ((row == kPartOn || row == kPartCutoff) && !pipe && g.F != kSourceFlt) x.C.RefreshOscFilter(x.Slot, x.K);
        return;
    }
}

void TPAMSynth::Setters::Vocode(const Osc& x)
{
    const size_t b = size_t(x.At / 2);
    if (x.At % 2 == 0) {
        x.S.VocodeBandGain[b] = Level(float(x.N));
        return;
    }
    const float rate = x.Rate();
    const float f = std::clamp(float(x.N) / 1000.0f * rate / 8.0f, 10.0f, rate / 8.0f);
    x.S.VocodeBandCoef[b] = f * 2.0f * std::numbers::pi_v<float> / rate;
}

void TPAMSynth::Setters::Harmonics(const Osc& x)
{
    kHarmonicsParts[size_t(x.At % 5)](x.S.HarmonicsRows[size_t(x.At / 5)], x.N);
    x.C.RequestOscRebuild(x.Slot);
}

void TPAMSynth::Setters::HarmonicsSetting(const Osc& x)
{
    Relaxed<int16_t>* f[] = {&x.S.HarmonicsUseLen, &x.S.HarmonicsWaveLen, &x.S.HarmonicsAmpLog, &x.S.HarmonicsTrackMode,
                             &x.S.HarmonicsNormalize};
    *f[x.At] = int16_t(x.N);
    x.C.RequestOscRebuild(x.Slot);
    x.C.RequestOscRoutines(x.Slot);
}

void TPAMSynth::Setters::Enabled(const Osc& x)
{
    if (Switch(x.N) == x.S.Enabled) return;
    x.S.Enabled = Switch(x.N);
    if (!x.S.Enabled) x.C.ForSlotOsc(x.Slot, [](TDSPPAMOsc& o) { o.ClearOutput(); });
    x.C.UpdateModSourceCount();
    x.C.RequestOscResourcesAndRoutines(x.Slot);
    x.C.RequestOscCapture(x.Slot);
}

void TPAMSynth::Setters::Source(const Osc& x)
{
    x.S.Source = int16_t(x.N);
    const auto& all = x.C.OscSettings;
    x.C.HasAudioInput =
        uint8_t(std::any_of(all.begin(), all.end(), [](const TPAMOscSettings& s) { return s.Source == kAudioIn; }));
    x.C.RequestOscRebuild(x.Slot);
    x.C.RequestOscResourcesAndRoutines(x.Slot);
    x.C.SetOscBank(x.Slot);
    x.C.RequestOscCapture(x.Slot);
}

void TPAMSynth::Setters::XWave(const Osc& x)
{
    const int32_t n = x.N;
    x.S.XWave = n;
    x.C.ForSlotOsc(x.Slot, [n](TDSPPAMOsc& o) {
        if (o.PlainOsc) o.PlainOsc->SetWaveform(float(n));
    });
    x.C.RequestOscCapture(x.Slot);
    x.C.RequestOscRebuild(x.Slot);
    x.C.RequestOscRoutines(x.Slot);
}

void TPAMSynth::Setters::ModulatorPart(const Osc& x) { kModulatorParts[size_t(x.At % 5)](x.S, size_t(x.At / 5), x.N); }

// Wave, frequency, amplitude and phase of each peak modulator: the peak modulators of every
// voice take all but the frequency directly.
void TPAMSynth::Setters::PeakOscPart(const Osc& x)
{
    const size_t j = size_t(x.At % kPeakCount);
    const int32_t what = x.At / kPeakCount;
    enum { kWave, kFrq, kAmp, kPhase };
    const int32_t n = x.N;
    const float v = x.V;
    x.C.ForSlotOsc(x.Slot, [&](TDSPPAMOsc& o) {
        TDSPOscillator* p = o.PeakOsc[j].get();
        if (!p) return;
        if (what == kWave)
            p->SetWaveform(float(n));
        else if (what == kAmp)
            p->SetAmplitude(Level(v));
        else if (what == kPhase)
            p->SetStartPhase(float(n) / 1000.0f);
    });
    if (what == kFrq) x.S.PeakFrq[j] = float(n) / 10.0f + 128.0f;
}

void TPAMSynth::Setters::PeakShape(const Osc& x)
{
    std::array<Relaxed<float>, kPeakCount>* rows[] = {&x.S.PeakYOffset, &x.S.PeakMod1, &x.S.PeakMod2, &x.S.PeakMod3};
    (*rows[x.At / kPeakCount])[size_t(x.At % kPeakCount)] = float(x.N) / 1000.0f;
}

// Speeds go straight into each voice's image read state: coarse advance, fine advance, coarse
// step, fine step.
void TPAMSynth::Setters::ImageRead(const Osc& x)
{
    float TImageScanState::*const fields[] = {&TImageScanState::Advance1, &TImageScanState::Advance2,
                                              &TImageScanState::Step1, &TImageScanState::Step2};
    const float value = x.At % 2 == 0 ? float(x.N) : float(x.N) / 1000.0f;
    float TImageScanState::*field = fields[x.At];
    x.C.ForSlotOsc(x.Slot, [&](TDSPPAMOsc& o) { o.ImageScan.*field = value; });
}

// A basic wave of that number; 0 leaves the table to the program's drawn shape.
void TPAMSynth::Setters::FormantWave(const Osc& x, std::array<float, kWaveTablePoints>& Table)
{
    if (x.N > 0) FillBasicWave(uint8_t(std::min(x.N, 255)), kWaveTablePoints, Table.data());
}

// Block offsets in order; offsets without a row (tune, reserved slots) change nothing here.
constexpr TPAMSynth::Setters::OscRow TPAMSynth::Setters::kOsc[] = {
    {0, 0, [](const X& x) { x.S.Volume = Level(x.V); }},
    {1, 1, [](const X& x) { x.S.Pan = float(x.N) / 127.0f; }},
    {2, 2, &Enabled},
    {6, 8, [](const X& x) { x.S.PITCHLFO[size_t(x.At)] = Level(x.V); }},
    {9, 10, [](const X& x) { x.S.PITCHENV[size_t(x.At)] = float(x.N) * 0.3f; }},
    {11, 11, [](const X& x) { x.S.PATTSTART = x.V; }},
    {12, 12, [](const X& x) { x.S.PATTEND = x.V; }},
    {13, 13, [](const X& x) { Time(x, x.S.PATTTIME, x.S.PATTTIMEInv); }},
    {14, 14, [](const X& x) { x.S.PRELEND = x.V; }},
    {15, 15, [](const X& x) { Time(x, x.S.PRELTIME, x.S.PRELTIMEInv); }},
    {16, 18, [](const X& x) { x.S.AMPLFO[size_t(x.At)] = Level(x.V); }},
    {19, 19, [](const X& x) { x.S.ScaleTune = x.V / 100.0f; }},
    {20, 20, [](const X& x) { x.S.RootKey = x.V; }},
    {21, 21, [](const X& x) { x.S.Phase = float(x.N) / 1000.0f; }},
    {22, 22, [](const X& x) { x.S.Delay = TimecentsToMsInt(float(x.N)) * x.C.Info->SamplesPerMs; }},
    {23, 26, &Detune},
    {27, 38, &Track<&S::TrackSrc, &S::TrackAmt>},
    {39, 39, [](const X& x) { x.S.ESpeed = float(x.N) / 100.0f; }},
    {40, 40, [](const X& x) { x.S.ESpeedMode = int16_t(x.N); }},
    {41, 41,
     [](const X& x) {
         x.S.PitchShiftMode = x.N;
         ResourcesRoutines(x);
     }},
    {42, 42, [](const X& x) { x.S.PitchShiftCoarse = float(x.N); }},
    {43, 43, [](const X& x) { x.S.PitchShiftFine = float(x.N) / 1000.0f; }},
    {44, 44, [](const X& x) { x.S.PitchShiftShiftFrq = float(x.N) / 1000.0f; }},
    {45, 45, [](const X& x) { x.S.AudioInIndex = x.N; }},
    {46, 46,
     [](const X& x) {
         x.S.AudioInMode = x.N;
         x.C.RequestOscRebuild(x.Slot);
     }},
    {47, 47, [](const X& x) { x.S.AudioInChannel = x.N; }},
    {48, 48, [](const X& x) { x.S.AudioInCoarse = float(x.N); }},
    {49, 49, [](const X& x) { x.S.AudioInFine = float(x.N) / 1000.0f; }},
    {50, 50, [](const X& x) { x.S.AudioInFrqTrack = float(x.N) / 1000.0f; }},
    {51, 51, [](const X& x) { x.S.AudioInShiftFrq = float(x.N) / 1000.0f; }},
    {52, 52,
     [](const X& x) {
         x.S.RMMode = x.N;
         ResourcesRoutines(x);
     }},
    {53, 53,
     [](const X& x) {
         x.S.RMFunc = int16_t(x.N);
         ResourcesRoutines(x);
     }},
    {54, 54,
     [](const X& x) {
         x.S.RMConvMode = int16_t(x.N);
         ResourcesRoutines(x);
     }},
    {55, 55, [](const X& x) { x.S.RMConvInLen = float(x.N) / 1000.0f; }},
    {56, 56, [](const X& x) { x.S.RMConvIRLen = float(x.N) / 1000.0f; }},
    {57, 57,
     [](const X& x) {
         x.S.RMVocodeMode = int16_t(x.N);
         ResourcesRoutines(x);
     }},
    {58, 58, [](const X& x) { x.S.RMVocodeModSmooth = 1.0f - float(x.N) / 1000.0f; }},
    {59, 59, [](const X& x) { x.S.RMVocodeModBoost = float(x.N) / 1000.0f; }},
    {60, 60, [](const X& x) { x.S.RMVocodeCarrBoost = float(x.N) / 1000.0f; }},
    {61, 61, [](const X& x) { x.S.VocodeAmp = Level(float(x.N)); }},
    {62, 62, [](const X& x) { x.S.VocodeNumBands = int16_t(x.N); }},
    {63, 86, &Vocode},
    {87, 87,
     [](const X& x) {
         x.S.Func1Kind = x.N;
         Routines(x);
     }},
    {88, 88,
     [](const X& x) {
         x.S.Func2Kind = x.N;
         Routines(x);
     }},
    Filters(89, 124),
    {125, 125,
     [](const X& x) {
         x.S.FFTFilterEnabled = Switch(x.N);
         if (x.S.FFTFilter) x.S.FFTFilter->Enabled = x.N > 0;
         ResourcesRoutines(x);
     }},
    {126, 126,
     [](const X& x) {
         if (x.S.FFTFilter) x.S.FFTFilter->FilterType = x.N;
     }},
    {127, 127,
     [](const X& x) {
         if (x.S.FFTFilter) x.S.FFTFilter->Size = FFTPoints(x.N);
         x.C.SetOscFFT(x.Slot, true);
     }},
    {128, 128,
     [](const X& x) {
         x.S.FFTWindowAmt = float(x.N) / 1000.0f;
         FFTFilter(x, &TFFTSettings::OverlapFraction, x.S.FFTWindowAmt);
         x.C.SetOscFFT(x.Slot, true);
     }},
    {129, 129, [](const X& x) { FFTFilter(x, &TFFTSettings::Cutoff, float(x.N) / 1000.0f); }},
    {130, 130,
     [](const X& x) {
         x.S.FFTFine = float(x.N) / 10000.0f;
         FFTFilter(x, &TFFTSettings::CutoffOffset, x.S.FFTFine);
     }},
    {131, 131, [](const X& x) { FFTFilter(x, &TFFTSettings::Bandwidth, float(x.N) / 1000.0f); }},
    {132, 132,
     [](const X& x) {
         x.S.FFTBandwidthFine = float(x.N) / 10000.0f;
         FFTFilter(x, &TFFTSettings::BandwidthOffset, x.S.FFTBandwidthFine);
     }},
    {133, 133,
     [](const X& x) {
         x.S.FFTBase = float(x.N) / 1000.0f;
         FFTFilter(x, &TFFTSettings::LowLimit, x.S.FFTBase);
     }},
    {134, 134,
     [](const X& x) {
         x.S.FFTBase2 = float(x.N) / 1000.0f;
         FFTFilter(x, &TFFTSettings::HighLimit, x.S.FFTBase2);
     }},
    {135, 139,
     [](const X& x) {
         if (x.S.FFTFilter) x.S.FFTFilter->BandGains[x.At] = Level(float(x.N));
     }},
    {140, 140, [](const X& x) { x.S.FFTCutoffTrackSrc = int16_t(x.N); }},
    {141, 141, [](const X& x) { x.S.FFTCutoffTrackAmt = Level(float(x.N)); }},
    {142, 142, [](const X& x) { x.S.FFTBandwidthTrackSrc = int16_t(x.N); }},
    {143, 143, [](const X& x) { x.S.FFTBandwidthTrackAmt = Level(float(x.N)); }},
    {144, 144,
     [](const X& x) {
         x.S.FFTSmooth = float(x.N) / 1000.0f;
         FFTFilter(x, &TFFTSettings::Slope, x.S.FFTSmooth); // the band edges' smoothing
     }},
    {145, 145,
     [](const X& x) {
         x.S.DistMode = Switch(x.N);
         Routines(x);
     }},
    {146, 146,
     [](const X& x) {
         x.S.DistType = x.N;
         Routines(x);
     }},
    {147, 147, [](const X& x) { x.S.DistGain = x.V / 1000.0f; }},
    {148, 148, [](const X& x) { x.S.DistGainFine = x.V / 10000.0f; }},
    {149, 149, [](const X& x) { x.S.DistInpVol = x.V / 1000.0f; }},
    {150, 152, &DistCurve},
    {153, 153,
     [](const X& x) {
         x.S.DistClipMode = x.N;
         Routines(x);
     }},
    {154, 154, [](const X& x) { x.S.DistDryWet = x.V / 1000.0f; }},
    {155, 160, &Track<&S::DistTrackSrc, &S::DistTrackAmt, true>},
    {161, 161,
     [](const X& x) {
         x.S.DynVWSPW = x.V / 1000.0f;
         Capture(x);
     }},
    {162, 162,
     [](const X& x) {
         x.S.DynVWSCurve = x.V / 1000.0f;
         Capture(x);
     }},
    {163, 163,
     [](const X& x) {
         x.S.DynVWSSkew = x.V / 1000.0f;
         Capture(x);
     }},
    {164, 164,
     [](const X& x) {
         x.S.DynVWSPhase = x.V / 1000.0f;
         Capture(x);
     }},
    {165, 165,
     [](const X& x) {
         x.S.DynVWSSpeed = x.V / 1000.0f;
         Capture(x);
     }},
    {166, 166,
     [](const X& x) {
         x.S.DynVWSFine = x.V / 10000.0f;
         Capture(x);
     }},
    {167, 167,
     [](const X& x) {
         x.S.DynVWSLen = int16_t(x.N);
         Capture(x);
         Routines(x);
     }},
    {168, 179, &Track<&S::DynTrackSrc, &S::DynTrackAmt>},
    {180, 182, &Sends},
    {183, 183, [](const X& x) { x.S.Out = Level(x.V); }},
    {184, 184, &Source},
    {185, 185, &XWave},
    {186, 186,
     [](const X& x) {
         x.S.Mirror = x.V / 1000.0f;
         RebuildCapture(x);
     }},
    {187, 187,
     [](const X& x) {
         x.S.ResetNewNote = Switch(x.N);
         RebuildCapture(x);
     }},
    {188, 188,
     [](const X& x) {
         x.S.SmoothFactor = int16_t(x.N);
         RebuildCapture(x);
     }},
    {189, 189,
     [](const X& x) {
         x.S.UseShape = Switch(x.N);
         RebuildCapture(x);
     }},
    {190, 190,
     [](const X& x) {
         x.S.Normalize = Switch(x.N);
         RebuildCapture(x);
     }},
    {191, 191,
     [](const X& x) {
         x.S.Bank = x.N;
         Bank(x);
     }},
    {192, 192,
     [](const X& x) {
         x.S.Patch = x.N;
         Bank(x);
     }},
    {193, 193,
     [](const X& x) {
         x.S.UsePatchEnv = Switch(x.N);
         Bank(x);
     }},
    {194, 194,
     [](const X& x) {
         x.S.Quality = int16_t(x.N);
         Bank(x);
     }},
    {195, 195,
     [](const X& x) {
         x.S.SamplerChannel = x.N;
         Bank(x);
         x.C.RequestOscRebuild(x.Slot);
     }},
    {196, 196, [](const X& x) { x.S.VWSSpeed = float(x.N) / 1000.0f; }},
    {197, 197, [](const X& x) { x.S.VWSSpeedFine = float(x.N) / 10000.0f; }},
    {198, 198, [](const X& x) { x.S.VWSReadSpeed = float(x.N) / 1000.0f; }},
    {199, 199, [](const X& x) { x.S.VWSReadSpeedFine = float(x.N) / 10000.0f; }},
    {200, 200, [](const X& x) { x.S.VWSWaveLen = float(x.N); }},
    {201, 201, [](const X& x) { x.S.VWSPitch = float(x.N) / 100.0f; }},
    {202, 202, [](const X& x) { x.S.VWSPitchFine = float(x.N) / 1000.0f; }},
    {203, 203, [](const X& x) { x.S.VWSInterp = int16_t(x.N); }},
    {204, 211, &Track<&S::VWSTrackSrc, &S::VWSTrackAmt>},
    {212, 212, [](const X& x) { x.S.KeyMin = x.N; }},
    {213, 213, [](const X& x) { x.S.KeyMax = x.N; }},
    {214, 214, [](const X& x) { x.S.VelMin = x.N; }},
    {215, 215, [](const X& x) { x.S.VelMax = x.N; }},
    {216, 227, &Order},
    Filters(228, 236),
    {237, 237,
     [](const X& x) {
         x.S.HarmonicsMode = x.N;
         x.C.RequestOscRebuild(x.Slot);
         ResourcesRoutines(x);
         Capture(x);
     }},
    {238, 242, &HarmonicsSetting},
    {243, 322, &Harmonics},
    {323, 323,
     [](const X& x) {
         x.S.GlideAmt = float(x.N) / 100.0f;
         x.C.RecomputeGlide();
     }},
    {324, 324, [](const X& x) { x.S.NNMode = x.N; }},
    {325, 325, [](const X& x) { x.C.VModX[size_t(x.Slot)] = float(x.N) / 100.0f; }},

    // The string.
    {333, 333,
     [](const X& x) {
         x.S.WGEnabled = Switch(x.N);
         x.C.RequestOscRebuild(x.Slot);
         ResourcesRoutines(x);
         Capture(x);
     }},
    {334, 334, [](const X& x) { x.S.StringLength = float(x.N) * x.Rate() / 44100.0f; }},
    {335, 335, [](const X& x) { x.S.Damp = float(x.N) / 1000.0f; }},
    {336, 336, [](const X& x) { x.S.WGSpeedCrs = float(x.N); }},
    {337, 337, [](const X& x) { x.S.WGSpeedFine = float(x.N) / 1000.0f; }},
    {338, 338, [](const X& x) { x.S.WGFrq = float(x.N) / 1000.0f; }},
    {339, 339, [](const X& x) { x.S.WGPhase = float(x.N) / 1000.0f; }},
    {340, 340, [](const X& x) { x.S.WGPosition = float(x.N) / 1000.0f; }},
    {341, 341, [](const X& x) { x.S.PreAmp = Level(float(x.N)); }},
    {342, 342, [](const X& x) { x.S.UsePos = Switch(x.N); }},
    {343, 343, [](const X& x) { x.S.Feedback = float(x.N) / 1000.0f; }},
    {344, 344, [](const X& x) { x.S.WGFbkType = int16_t(x.N); }},
    {345, 345, [](const X& x) { x.S.WGSustain = uint8_t(x.N == 1); }},
    {346, 346, [](const X& x) { x.S.WGClipMode = int16_t(x.N); }},
    {347, 349, &StringCurve},
    {350, 350, [](const X& x) { x.S.StringDampTrkSrc = int16_t(x.N); }},
    {351, 351, [](const X& x) { x.S.StringDampTrkAmt = Level(float(x.N)); }},
    {352, 352, [](const X& x) { x.S.StringLenTrkSrc = int16_t(x.N); }},
    {353, 353, [](const X& x) { x.S.StringLenTrkAmt = Level(float(x.N)); }},
    Filters(354, 371),

    // The pipe: most rows reset it.
    {372, 372,
     [](const X& x) {
         x.S.PipeEnabled = Switch(x.N);
         ResourcesRoutines(x);
     }},
    {373, 373,
     [](const X& x) {
         x.S.PipeInputMode = int16_t(x.N);
         Pipe(x);
         Routines(x);
     }},
    {374, 374, [](const X& x) { x.S.PipeInputAmt = float(x.N) / 1000.0f; }},
    {375, 375,
     [](const X& x) {
         x.S.PipeACoarse = int16_t(x.N);
         Pipe(x);
     }},
    {376, 376,
     [](const X& x) {
         x.S.PipeAFine = float(x.N) / 1000.0f;
         Pipe(x);
     }},
    {377, 377,
     [](const X& x) {
         x.S.PipeAFrqAdjust = float(x.N) / 1000.0f / x.Rate();
         Pipe(x);
     }},
    {378, 378,
     [](const X& x) {
         x.S.PipeBMode = int16_t(x.N);
         Pipe(x);
         Routines(x);
     }},
    {379, 379,
     [](const X& x) {
         x.S.PipeBCoarse = int16_t(x.N);
         Pipe(x);
     }},
    {380, 380,
     [](const X& x) {
         x.S.PipeBFine = float(x.N) / 1000.0f;
         Pipe(x);
     }},
    {381, 381,
     [](const X& x) {
         x.S.PipeBFrqAdjust = float(x.N) / 1000.0f / x.Rate();
         Pipe(x);
     }},
    {382, 382,
     [](const X& x) {
         x.S.PipeBFbk = float(x.N) / 1000.0f;
         Pipe(x);
     }},
    {383, 383, [](const X& x) { x.S.PipeF1 = Level(float(x.N)); }},
    {384, 384, [](const X& x) { x.S.PipeF2 = Level(float(x.N)); }},
    {385, 385,
     [](const X& x) {
         x.S.PipeFbkDcy = Level(float(x.N));
         Pipe(x);
     }},
    {386, 386,
     [](const X& x) {
         x.S.PipeFbkDamp = Level(float(x.N));
         Pipe(x);
     }},
    {387, 387,
     [](const X& x) {
         x.S.PipeFbkVol = Level(float(x.N));
         Pipe(x);
     }},
    {388, 388,
     [](const X& x) {
         x.S.PipeFbkTrkSrc = int16_t(x.N);
         Pipe(x);
     }},
    {389, 389,
     [](const X& x) {
         x.S.PipeFbkTrkAmt = Level(float(x.N));
         Pipe(x);
     }},
    {390, 392, &PipeCurve},
    Filters(393, 419),
    {420, 420,
     [](const X& x) {
         x.S.PipeATrkSrc = int16_t(x.N);
         Pipe(x);
     }},
    {421, 421,
     [](const X& x) {
         x.S.PipeATrkAmt = Level(float(x.N));
         Pipe(x);
     }},
    {422, 422,
     [](const X& x) {
         x.S.PipeBTrkSrc = int16_t(x.N);
         Pipe(x);
     }},
    {423, 423,
     [](const X& x) {
         x.S.PipeBTrkAmt = Level(float(x.N));
         Pipe(x);
     }},
    {424, 424,
     [](const X& x) {
         x.S.PipeF2TrkSrc = int16_t(x.N);
         Pipe(x);
     }},
    {425, 425,
     [](const X& x) {
         x.S.PipeF2TrkAmt = Level(float(x.N));
         Pipe(x);
     }},

    // The image.
    {426, 426, [](const X& x) { x.S.ImgMode = int16_t(x.N); }},
    {427, 427, [](const X& x) { x.S.ImgIndex = x.N; }},
    {428, 428, [](const X& x) { x.S.ImgWaveLen = int16_t(x.N); }},
    {429, 432, &ImageRead},
    {433, 433, [](const X& x) { x.S.ImgPos = float(x.N) / 1000.0f; }},
    {434, 434, [](const X& x) { x.S.ImgRed = float(x.N) / 1000.0f; }},
    {435, 435, [](const X& x) { x.S.ImgGreen = float(x.N) / 1000.0f; }},
    {436, 436, [](const X& x) { x.S.ImgBlue = float(x.N) / 1000.0f; }},
    {437, 437, [](const X& x) { x.S.ImgFunc = int16_t(x.N); }},
    {438, 443, &Track<&S::ImgTrackSrc, &S::ImgTrackAmt>},

    // PAM: the group's applier sends the rebuild after each.
    {444, 444, [](const X& x) { x.S.PAMPeakCount = x.N; }},
    {445, 445,
     [](const X& x) {
         x.S.PAMUpdMode = x.N;
         Capture(x);
     }},
    {446, 446,
     [](const X& x) {
         x.S.PAMUpdateFrequency = x.N;
         Capture(x);
     }},
    {447, 447,
     [](const X& x) {
         x.S.PAMFunc = int16_t(x.N);
         Capture(x);
     }},
    {448, 448,
     [](const X& x) {
         x.S.PAMEnvFunc = int16_t(x.N);
         Capture(x);
     }},
    {449, 463, &ModulatorPart},
    {464, 464, [](const X& x) { x.S.PAMDCAdjust = float(x.N) / 1000.0f; }},
    {465, 465,
     [](const X& x) {
         x.S.ForceLen256 = x.N;
         Capture(x);
     }},
    {466, 466, [](const X& x) { x.S.PAMFrqCoarse = float(x.N) / 1000.0f * 192.0f; }},
    {467, 467, [](const X& x) { x.S.PAMFrqFine = float(x.N) / 1000.0f; }},
    {469, 500, &PeakOscPart},
    {501, 532, &PeakShape},
    {533, 540, [](const X& x) { x.S.PeakLen[size_t(x.At)] = x.N; }},

    // Formants.
    {541, 541,
     [](const X& x) {
         x.S.FormantsOn = Switch(x.N);
         Routines(x);
     }},
    {542, 542, [](const X& x) { x.S.FormantCombine = uint8_t(x.N); }},
    {543, 543, [](const X& x) { x.S.FormantPitchOption = uint8_t(x.N); }},
    {544, 544, [](const X& x) { x.S.FormantBaseFrq = float(x.N) / 1000.0f; }},
    {545, 545, [](const X& x) { x.S.FormantRange = x.V; }},
    {546, 546, [](const X& x) { x.S.FormantPitch = x.V / 1000.0f; }},
    {547, 547,
     [](const X& x) {
         x.S.FormantFunc = uint8_t(x.N);
         Routines(x);
     }},
    {548, 548, [](const X& x) { x.S.Formant1Tune = x.V / 1000.0f; }},
    {549, 549, [](const X& x) { x.S.Formant1Fine = x.V / 1000.0f; }},
    {550, 550, [](const X& x) { x.S.Formant1Phase = x.V / 1000.0f; }},
    {551, 551,
     [](const X& x) {
         x.S.Formant1Wave = int16_t(x.N);
         FormantWave(x, x.S.Formant1Table);
     }},
    {552, 552, [](const X& x) { x.S.Formant2Tune = x.V / 1000.0f; }},
    {553, 553, [](const X& x) { x.S.Formant2Fine = x.V / 1000.0f; }},
    {554, 554, [](const X& x) { x.S.Formant2Phase = x.V / 1000.0f; }},
    {555, 555,
     [](const X& x) {
         x.S.Formant2Wave = int16_t(x.N);
         FormantWave(x, x.S.Formant2Table);
     }},
    {556, 563, &Track<&S::FormantTrackSrc, &S::FormantTrackAmt, true>},
};

// Row of each block offset, -1 for none; two rows for one offset stop the build here.
constexpr std::array<int16_t, kOscParamStride> TPAMSynth::Setters::kOscRowOf = fnd::RowOfEachKey<kOscParamStride>(kOsc);

void TPAMSynth::Setters::ApplyOsc(TPAMSynth& C, int32_t K, int32_t Slot, int32_t Index)
{
    const int16_t r = kOscRowOf[size_t(K)];
    if (r < 0) return;
    const OscRow& row = kOsc[size_t(r)];
    row.Set({C, C.OscSettings[size_t(Slot)], Slot, K, K - row.First, C.GetParameterInt(Index), C.GetParameter(Index),
             OscParamIndex(Slot, 0)});
}

void TPAMSynth::ApplyOscGeneral(int32_t K, int32_t Osc, int32_t Index) { Setters::ApplyOsc(*this, K, Osc, Index); }

void TPAMSynth::ApplyOscString(int32_t K, int32_t Osc, int32_t Index)
{
    Setters::ApplyOsc(*this, K + kFirstStringOffset, Osc, Index);
}

void TPAMSynth::ApplyOscPipe(int32_t K, int32_t Osc, int32_t Index)
{
    Setters::ApplyOsc(*this, K + kFirstPipeOffset, Osc, Index);
}

void TPAMSynth::ApplyOscImage(int32_t K, int32_t Osc, int32_t Index)
{
    Setters::ApplyOsc(*this, K + kFirstImageOffset, Osc, Index);
}

void TPAMSynth::ApplyOscPAM(int32_t K, int32_t Osc, int32_t Index)
{
    // The reserved offset asks for nothing; every other ends with the rebuild.
    if (K + kFirstPAMOffset == kPAMReservedOffset) return;
    Setters::ApplyOsc(*this, K + kFirstPAMOffset, Osc, Index);
    RequestOscRebuild(Osc);
}

void TPAMSynth::ApplyOscFormant(int32_t K, int32_t Osc, int32_t Index)
{
    Setters::ApplyOsc(*this, K + kFirstFormantOffset, Osc, Index);
}

namespace {

using EnvRowFn = void (*)(TPAMSynth& C, size_t O, size_t E, int32_t N, float V);
// The 17 rows of a main envelope of the slot.
constexpr EnvRowFn kEnvRows[] = {
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
        C.OscEnvOn[O][E] = Switch(N);
        C.OscEnvSettings[O][E].Enabled = Switch(N);
    },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvAmp[O][E] = float(N) / 100.0f; },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvSettings[O][E].RateFactor = float(N) / 100.0f; },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
        C.OscEnvSettings[O][E].AttackTimeFactor = float(N) / 100.0f;
    },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
        C.OscEnvSettings[O][E].DecayTimeFactor = float(N) / 100.0f;
    },
    [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) { C.OscEnvSettings[O][E].LevelOffset = V / 1000.0f; },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
        C.OscEnvSettings[O][E].ReleaseTimeFactor = float(N) / 100.0f;
    },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
        C.OscEnvSettings[O][E].TriggerMode = uint8_t(std::clamp(N, 0, 255));
        C.OscEnvRetrigger[O][E] = uint8_t(N == 2);
    },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
        C.OscEnvSettings[O][E].LFOSpeedFactor = float(N) / 100.0f;
    },
    [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) { C.OscEnvSettings[O][E].LFOPhaseOffset = V / 1000.0f; },
    [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) {
        C.OscEnvSettings[O][E].LFOPulseWidthOffset = V / 1000.0f;
    },
    [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) { C.OscEnvSettings[O][E].LFOCurveOffset = V / 1000.0f; },
    [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) { C.OscEnvSettings[O][E].LFOSkewOffset = V / 1000.0f; },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvSpdSrc[O][E] = int16_t(N); },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvSpdAmt[O][E] = Level(float(N)); },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvAmpSrc[O][E] = int16_t(N); },
    [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvAmpAmt[O][E] = Level(float(N)); },
};
static_assert(std::size(kEnvRows) == kEnvRowCount);

// Row r of the 17 of a main envelope, for envelope e of the slot.
void ApplyEnvRow(TPAMSynth& C, int32_t Osc, int32_t E, int32_t Row, int32_t N, float V)
{
    kEnvRows[size_t(Row)](C, size_t(Osc), size_t(E), N, V);
}

} // namespace

void TPAMSynth::ApplyOscEnvelope3(int32_t K, int32_t Osc, int32_t Index)
{
    ApplyEnvRow(*this, Osc, K / kEnvRowCount, K % kEnvRowCount, GetParameterInt(Index), GetParameter(Index));
}

void TPAMSynth::ApplyOscEnvelope9(int32_t K, int32_t Osc, int32_t Index)
{
    ApplyEnvRow(*this, Osc, kMainEnvCount + K / kEnv9RowCount, kEnv9Rows[size_t(K % kEnv9RowCount)],
                GetParameterInt(Index), GetParameter(Index));
}

// ---- card level ----

void TPAMSynth::SetVoiceFilterType(int32_t F, int32_t Side, int32_t Type)
{
    ForVoices([&](TDSPPAMVoice3& v) { v.MoreFilters[size_t(2 * F + Side)].SetFilterType(float(Type)); });
}

// Mode 1: both voice FFT filters follow the left settings.
void TPAMSynth::SetupVoiceFFT(int32_t Side, bool Tables)
{
    TFFTSettings* settings = Side == 0 || FFTChannelMode == 1 ? &FFTSettingsL : &FFTSettingsR;
    if (InUpdate()) return;
    ForVoices([&](TDSPPAMVoice3& v) {
        TVORNFFTFilter& f = Side == 0 ? v.FFTL : v.FFTR;
        f.Settings = settings;
        f.SetChanged(Tables);
    });
}

// The channel mode of voice filter 3 or 4 applies both sides' types again.
void TPAMSynth::Setters::VoiceFilterMode(const Card& x)
{
    const int32_t first = x.Index;
    x.C.VoiceFilters[size_t(first == kVoiceFilter3 ? 0 : 1)].ChannelMode = int16_t(x.N);
    x.C.ApplyCardParameter(first + 1 + kVoiceFilterType);
    x.C.ApplyCardParameter(first + 1 + kVoiceFilterParts + kVoiceFilterType);
}

// One of the seven parts of a side of voice filter 3 or 4, left side first.
void TPAMSynth::Setters::VoiceFilterPart(const Card& x)
{
    const int32_t f = x.Index > kVoiceFilter4 ? 1 : 0;
    const int32_t first = f == 0 ? kVoiceFilter3 : kVoiceFilter4;
    const int32_t side = x.At / kVoiceFilterParts;
    TVoiceFilter& vf = x.C.VoiceFilters[size_t(f)];
    TVoiceFilterSide& s = vf.Side[size_t(side)];
    const int32_t n = x.N;
    switch (x.At % kVoiceFilterParts) {
    case kVoiceFilterOn:
        s.On = Switch(n);
        x.C.BuildVoiceChain();
        break;
    case kVoiceFilterType:
        if (side == 0) {
            x.C.SetVoiceFilterType(f, 0, n);
            if (vf.ChannelMode == 1) x.C.SetVoiceFilterType(f, 1, n);
        } else {
            x.C.SetVoiceFilterType(f, 1, vf.ChannelMode == 1 ? x.C.GetParameterInt(first + 1 + kVoiceFilterType) : n);
        }
        break;
    case kVoiceFilterCutoff:
        s.Cutoff = float(n);
        break;
    case kVoiceFilterQ:
        s.Q = float(n) / 1000.0f;
        break;
    case kVoiceFilterBandwidth:
        s.Bandwidth = float(n) / 1000.0f;
        break;
    case kVoiceFilterTrackSrc:
        s.TrackSrc = int16_t(n);
        break;
    default:
        s.TrackAmt = Level(float(n));
        break;
    }
}

void TPAMSynth::Setters::FFTMode(const Card& x)
{
    x.C.FFTChannelMode = std::min(x.N, 1);
    x.C.SetupVoiceFFT(0, true);
    x.C.SetupVoiceFFT(1, true);
}

// A change of the left settings reaches the right filter too while it follows them.
void TPAMSynth::Setters::FFTSide(const Card& x, bool Tables)
{
    if (x.At == 0) {
        x.C.SetupVoiceFFT(0, Tables);
        if (x.C.FFTChannelMode == 1) x.C.SetupVoiceFFT(1, Tables);
    } else if (x.C.FFTChannelMode == 0) {
        x.C.SetupVoiceFFT(1, Tables);
    }
}

// Mode, coarse, fine and shift frequency of the left voice pitch shift, then of the right.
void TPAMSynth::Setters::PitchShiftPart(const Card& x)
{
    TVoicePitchShift& p = x.C.VoicePitchShift;
    const size_t side = size_t(x.At / 4);
    const int32_t n = x.N;
    enum { kMode, kCoarse, kFine, kShiftFrq };
    switch (x.At % 4) {
    case kMode:
        p.Mode[side] = n;
        if (side == 0) p.Factor = n < 2 ? 1.0f : 12.0f;
        x.C.BuildVoiceChain();
        break;
    case kCoarse:
        p.Coarse[side] = float(n);
        break;
    case kFine:
        p.Fine[side] = float(n) / 1000.0f;
        break;
    default:
        p.ShiftFrq[side] = float(n) / 1000.0f;
        break;
    }
}

// The FM, RM and synch matrices, 8 x 8 each, destination by destination.
void TPAMSynth::Setters::Matrix(const Card& x)
{
    const int32_t cell = x.At % (kOscCount * kOscCount), d = cell / kOscCount, s = cell % kOscCount;
    const int32_t kind = x.At / (kOscCount * kOscCount);
    auto& m = kind == 0 ? x.C.FMMatrix : kind == 1 ? x.C.RMMatrix : x.C.SynchMatrix;
    m[size_t(d)][size_t(s)] = Level(x.V);
    if (kind == 0)
        x.C.RebuildFMSources(d);
    else if (kind == 1)
        x.C.RebuildRMSources(d);
    else
        x.C.RebuildSynchSources(d);
}

namespace {

using Y = Set::Card;
using T = TPAMSynth;
using VFFT = TPAMSynth::TVoiceFFT;

// An FFT settings field of the left side, then of the right, at two consecutive indexes.
template <auto Field> void FFTField(const Y& x, auto Value)
{
    TFFTSettings& f = x.At == 0 ? x.C.FFTSettingsL : x.C.FFTSettingsR;
    f.*Field = Value;
}

} // namespace

constexpr TPAMSynth::Setters::CardRow TPAMSynth::Setters::kCard[] = {
    {kVoiceFilter3, kVoiceFilter3, &VoiceFilterMode},
    {kVoiceFilter3 + 1, kVoiceFilter4 - 1, &VoiceFilterPart},
    {kVoiceFilter4, kVoiceFilter4, &VoiceFilterMode},
    {kVoiceFilter4 + 1, kVoiceFilter4 + 2 * kVoiceFilterParts, &VoiceFilterPart},

    {84, 84, &FFTMode},
    {kFFTEnabledL, kFFTEnabledL + 1,
     [](const Y& x) {
         FFTField<&TFFTSettings::Enabled>(x, x.N > 0);
         FFTSide(x, true);
         x.C.BuildVoiceChain();
     }},
    {kFFTModeL, kFFTModeL + 1, [](const Y& x) { FFTField<&TFFTSettings::FilterType>(x, x.N); }},
    {kFFTSizeL, kFFTSizeL + 1,
     [](const Y& x) {
         FFTField<&TFFTSettings::Size>(x, FFTPoints(x.N));
         FFTSide(x, true);
     }},
    {kFFTWindowL, kFFTWindowL + 1,
     [](const Y& x) {
         FFTField<&TFFTSettings::OverlapFraction>(x, float(x.N) / 1000.0f);
         FFTSide(x, false);
     }},
    {kFFTCutoffL, kFFTCutoffL + 1, [](const Y& x) { FFTField<&TFFTSettings::Cutoff>(x, float(x.N) / 1000.0f); }},
    {kFFTFineL, kFFTFineL + 1, [](const Y& x) { FFTField<&TFFTSettings::CutoffOffset>(x, float(x.N) / 10000.0f); }},
    {kFFTBandwidthL, kFFTBandwidthL + 1, [](const Y& x) { FFTField<&TFFTSettings::Bandwidth>(x, float(x.N) / 1000.0f); }},
    {kFFTBandwidthFineL, kFFTBandwidthFineL + 1, [](const Y& x) { FFTField<&TFFTSettings::BandwidthOffset>(x, float(x.N) / 10000.0f); }},
    {kFFTBaseL, kFFTBaseL + 1, [](const Y& x) { FFTField<&TFFTSettings::LowLimit>(x, float(x.N) / 1000.0f); }},
    {kFFTRangeL, kFFTRangeL + 1, [](const Y& x) { FFTField<&TFFTSettings::HighLimit>(x, float(x.N) / 1000.0f); }},
    {105, 114,
     [](const Y& x) {
         (x.At < kVoiceFFTBands ? x.C.FFTSettingsL : x.C.FFTSettingsR).BandGains[x.At % kVoiceFFTBands] =
             Level(float(x.N));
     }},
    {115, 118, &VoiceFFTTrack<&VFFT::CutoffTrackSrc, &VFFT::CutoffTrackAmt>},
    {119, 122, &VoiceFFTTrack<&VFFT::BandwidthTrackSrc, &VFFT::BandwidthTrackAmt>},
    {123, 124,
     [](const Y& x) {
         x.C.VoiceFFT[size_t(x.At)].Smooth = float(x.N) / 1000.0f;
         (x.At == 0 ? x.C.FFTSettingsL : x.C.FFTSettingsR).Slope = float(x.N) / 1000.0f;
     }},

    {125, 125,
     [](const Y& x) {
         x.C.VoicePitchShift.ChannelMode = int16_t(x.N);
         x.C.BuildVoiceChain();
     }},
    {126, 133, &PitchShiftPart},

    {151, 151,
     [](const Y& x) {
         x.C.VoiceDist.On = Switch(x.N);
         x.C.BuildVoiceChain();
     }},
    {152, 152,
     [](const Y& x) {
         x.C.VoiceDist.Type = int16_t(x.N);
         x.C.BuildVoiceChain();
     }},
    {153, 153, [](const Y& x) { x.C.VoiceDist.Gain = x.V / 1000.0f; }},
    {154, 154, [](const Y& x) { x.C.VoiceDist.GainFine = x.V / 10000.0f; }},
    {155, 155, [](const Y& x) { x.C.VoiceDist.InpVol = x.V / 1000.0f; }},
    {156, 158,
     [](const Y& x) {
         SetClipCurve(x.C.VoiceDist.Clip, float(x.C.GetParameterInt(158)) / 1000.0f,
                      float(x.C.GetParameterInt(157)) / 1000.0f, Level(float(x.C.GetParameterInt(156))));
     }},
    {159, 159,
     [](const Y& x) {
         x.C.VoiceDist.ClipMode = int16_t(x.N);
         x.C.BuildVoiceChain();
     }},
    {160, 160, [](const Y& x) { x.C.VoiceDist.DryWet = x.V / 1000.0f; }},
    {161, 161, [](const Y& x) { x.C.VoiceDist.TrackSrc = int16_t(x.N); }},
    {162, 162, [](const Y& x) { x.C.VoiceDist.TrackAmt = Level(x.V); }},
    {163, 167, [](const Y& x) { x.C.ApplyOrder(x.N, 4, nullptr, &x.C.VoiceStageOrder[size_t(x.At)], -1); }},

    {6246, 6246, [](const Y& x) { x.C.FXDryMixOn = Switch(x.N); }},
    {6247, 6247, [](const Y& x) { All<&S::Detune1Reverse, true>(x, Switch(x.N)); }},
    {6248, 6248, [](const Y& x) { All<&S::Detune2Reverse, true>(x, Switch(x.N)); }},
    {6249, 6249, [](const Y& x) { x.C.AmpTrackSrc = int16_t(x.N); }},
    {6250, 6250, [](const Y& x) { x.C.AmpTrackAmt = Level(float(x.N)); }},
    {6251, 6251, [](const Y& x) { x.C.PanTrackSrc = int16_t(x.N); }},
    {6252, 6252, [](const Y& x) { x.C.PanTrackAmt = Level(float(x.N)); }},
    {6253, 6253, [](const Y& x) { x.C.PitchTrackSrc = int16_t(x.N); }},
    {6254, 6254, [](const Y& x) { x.C.PitchTrackAmt = Level(float(x.N)); }},
    {6255, 6255, [](const Y& x) { x.C.SoftPedalFactor = float(x.N) / 1000.0f; }},
    {6256, 6256, [](const Y& x) { x.C.Hold2Amount = float(x.N) / 100.0f; }},
    {6257, 6257, [](const Y& x) { x.C.GlobalSpeed = float(x.N) / 100.0f; }},
    {6258, 6258, [](const Y& x) { x.C.GlobalSpeedMode = int16_t(x.N); }},
    {6259, 6259, [](const Y& x) { x.C.GlobalSpeedTrkSrc = int16_t(x.N); }},
    {6260, 6260, [](const Y& x) { x.C.GlobalSpeedTrkAmt = Level(float(x.N)); }},
    {6261, 6261, [](const Y& x) { x.C.KeyAmount = float(x.N) / 100.0f; }},
    {6262, 6262, [](const Y& x) { x.C.VelocityAmount = float(x.N) / 100.0f; }},
    {6263, 6263, [](const Y& x) { x.C.GlidePitchAmt = float(x.N) / 100.0f; }},
    {6264, 6264, [](const Y& x) { x.C.PitchBend2Pitch = float(x.N) / 100.0f; }},
    {6265, 6265, [](const Y& x) { CrossSwitch(x, x.C.FMEnabled, &T::RebuildAllFMSources); }},
    {6266, 6266, [](const Y& x) { All<&S::FMAmp, false>(x, Level(x.V)); }},
    {6267, 6267, [](const Y& x) { All<&S::FMMixMode, true>(x, x.N); }},
    {6268, 6268, [](const Y& x) { All<&S::FMMixClipMode, false>(x, x.N); }},
    {6269, 6269, [](const Y& x) { All<&S::FMMixClip, false>(x, Level(float(x.N))); }},
    {6270, 6270, [](const Y& x) { All<&S::FMFunction, true>(x, x.N); }},
    {6271, 6271, [](const Y& x) { CrossSwitch(x, x.C.RMEnabled, &T::RebuildAllRMSources); }},
    {6272, 6272, [](const Y& x) { All<&S::RMAmp, false>(x, Level(x.V)); }},
    {6273, 6273, [](const Y& x) { All<&S::GlobalRMMode, true>(x, x.N); }},
    {6274, 6274, [](const Y& x) { All<&S::RMDCOffset, false>(x, float(x.N) / 1000.0f); }},
    {6275, 6275, [](const Y& x) { All<&S::RMMixMode, false>(x, x.N); }},
    {6276, 6276, [](const Y& x) { All<&S::RMClipMode, false>(x, x.N); }},
    {6277, 6277, [](const Y& x) { All<&S::RMClip, false>(x, float(x.N) / 1000.0f); }},
    {6278, 6278, [](const Y& x) { All<&S::RMClipTo, false>(x, float(x.N) / 1000.0f); }},
    {6279, 6279, [](const Y& x) { CrossSwitch(x, x.C.SynchEnabled, &T::RebuildAllSynchSources); }},
    {6280, 6280, [](const Y& x) { All<&S::SynchAmp, false>(x, Level(x.V)); }},
    {6281, 6281, [](const Y& x) { All<&S::SynchFunction, true>(x, x.N); }},
    {6282, 6282, [](const Y& x) { All<&S::SynchDCThreshhold, false>(x, x.V / 1000.0f); }},
    {6283, 6283, [](const Y& x) { All<&S::SynchMixMode, true>(x, x.N); }},

    {kFirstMatrixParam, kFirstMatrixParam + 3 * kOscCount * kOscCount - 1, &Matrix},
    {8054, 8058, [](const Y& x) { x.C.TriggerLevels[size_t(x.At)] = Level(x.V); }},
};

bool TPAMSynth::Setters::ApplyCard(TPAMSynth& C, int32_t Index)
{
    for (const CardRow& r : kCard)
        if (Index >= r.First && Index <= r.Last) {
            r.Set({C, Index, Index - r.First, C.GetParameterInt(Index), C.GetParameter(Index)});
            return true;
        }
    return false;
}

void TPAMSynth::ApplyCardParameter(int32_t Index)
{
    // The engine's LFO depths of both filters, left and right, are ten times what it stores;
    // any filter change may have stored them anew (a channel mode applies the whole filter).
    if (const int32_t role = Roles.RoleOf(Index); State && role >= zrp::kRoleFilter1 && role < zrp::kRoleLfo1) {
        for (int32_t f = 0; f < 2; ++f)
            for (int32_t side = 0; side < 2; ++side)
                for (int32_t l = 0; l < 3; ++l) {
                    const int32_t base = f == 0 ? zrp::kRoleFilter1 : zrp::kRoleFilter2;
                    const int32_t p = Roles.ParamOf(base + (side == 0 ? zrp::kFltModL : zrp::kFltModR) + 2 + l);
                    if (p < 1) continue;
                    auto& s = side == 0 ? State->Filters[size_t(f)].Left : State->Filters[size_t(f)].Right;
                    s.CutoffMods[size_t(2 + l)] = Level(GetParameter(p)) * 10.0f;
                }
        return;
    }
    Setters::ApplyCard(*this, Index);
}

} // namespace pam
