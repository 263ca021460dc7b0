// Parameter routing of the Universal card: every change is converted once into the slot's
// settings record, a card field or the voices' objects; derived state is only requested.

#include <algorithm>
#include <cmath>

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

using P = OscOffset;

// The first offsets of the groups after the general one.
constexpr int32_t kFirstStringOffset = Off(P::WGEnabled);
constexpr int32_t kFirstPipeOffset = Off(P::PipeEnabled);
constexpr int32_t kFirstImageOffset = Off(P::ImgMode);
constexpr int32_t kFirstPAMOffset = Off(P::PAMPeakCount);
constexpr int32_t kFirstFormantOffset = Off(P::FormantsOn);
constexpr int32_t kFirstEnv3Offset = Off(P::Env1Power);
constexpr int32_t kFirstEnv9Offset = Off(P::Env4Power);

// Voice filters 3 and 4: channel mode, then seven parts a side.
constexpr int32_t kVoiceFilter3 = Off(CardParam::Flt3ChannelMode);
constexpr int32_t kVoiceFilter4 = Off(CardParam::Flt4ChannelMode);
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
    OscOffset First;
};
constexpr FilterGroup kFilterGroups[] = {
    {kFlt1, P::Flt1On},           {kFlt2, P::Flt2On},           {kFlt3, P::Flt3On},     {kFlt4, P::Flt4On},
    {kSourceFlt, P::SourceFltOn}, {kWGFlt1, P::WGFlt1On},       {kWGFlt2, P::WGFlt2On}, {kPipeFlt1, P::PipeFlt1On},
    {kPipeFlt2, P::PipeFlt2On},   {kPipeInFlt, P::PipeInFlt1On}};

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

// Resources are made in place while no block runs, else on the window thread; never by the render.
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
            if (g.F <= kFlt4) RefreshOscFilter(o, Off(g.First) + 2);
    }
    BuildVoiceChain();
}

void TPAMSynth::SetRateConstants()
{
    const float rate = float(Info->SampleRate);
    RadiansPerHz = 6.28319f * (1.0f / rate);
    MaxBandFrequency = rate * 0.125f;
}

void TPAMSynth::SetInfo(TDSPRateInfo& Record)
{
    Inherited::SetInfo(Record);
    SetRateConstants();
    // No block runs meanwhile: the voices take their resources in place, and a set built for
    // the old rate goes.
    ResourceSwap.Withdraw();
    OfferedSlots = OfferedVoiceFFT = 0;
    if (!Initialized) return;
    // Times in samples, the string length, the pipe frequency adjusts and the vocoder bands.
    static constexpr OscOffset kRateOffsets[] = {P::PattTime,     P::PrelTime,       P::Delay,
                                                 P::StringLength, P::PipeAFrqAdjust, P::PipeBFrqAdjust};
    for (int32_t o = 0; o < kOscCount; ++o) {
        for (OscOffset k : kRateOffsets)
            ParameterChanged(OscParamIndex(o, k));
        for (int32_t b = 0; b < kVocodeBands; ++b)
            ParameterChanged(OscParamIndex(o, P::VocodeBand1Frq + 2 * b));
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
        if (k >= Off(P::Tune) && k <= Off(P::TuneDiatonic))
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
            const int32_t first = Slot ? OscParamIndex(Osc, P::RMOrder) : Off(CardParam::DistOrder);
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
    const float tune = float(GetParameterInt(OscParamIndex(Osc, P::Tune)));
    const float fine = float(GetParameterInt(OscParamIndex(Osc, P::Finetune))) / 100.0f;
    const float diatonic = GetParameter(OscParamIndex(Osc, P::TuneDiatonic)) > 0.0f ? 1.0f : 0.0f;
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
        int32_t Int(OscOffset Offset) const { return C.GetParameterInt(Base + Off(Offset)); }
        float Value(OscOffset Offset) const { return C.GetParameter(Base + Off(Offset)); }
    };
    using OscFn = void (*)(const Osc&);
    // The offsets First to Last that one setter takes.
    struct OscRow {
        int16_t First, Last;
        OscFn Set;
        constexpr OscRow(OscOffset F, OscOffset L, OscFn Fn) : First(int16_t(F)), Last(int16_t(L)), Set(Fn) {}
        constexpr OscRow(OscOffset F, OscFn Fn) : OscRow(F, F, Fn) {}
    };

    // A change of a card-level index.
    struct Card {
        TPAMSynth& C;
        int32_t Index;
        int32_t At;
        int32_t N;
        float V;
        int32_t Int(CardParam Param) const { return C.GetParameterInt(Off(Param)); }
    };
    using CardFn = void (*)(const Card&);
    struct CardRow {
        int16_t First, Last;
        CardFn Set;
        constexpr CardRow(CardParam F, CardParam L, CardFn Fn) : First(int16_t(F)), Last(int16_t(L)), Set(Fn) {}
        constexpr CardRow(CardParam F, CardFn Fn) : CardRow(F, F, Fn) {}
    };

    static void Detune(const Osc& x)
    {
        TPAMOscSettings& s = x.S;
        const float c1 = float(x.Int(P::Detune1Coarse)), c2 = float(x.Int(P::Detune2Coarse));
        s.Detune1Coarse = c1;
        s.Detune1Fine = float(x.Int(P::Detune1Fine)) / 1000.0f;
        s.Detune1 = c1 + s.Detune1Fine;
        s.Detune1On = uint8_t(c1 > -37.0f);
        s.Detune2Coarse = c2;
        s.Detune2Fine = float(x.Int(P::Detune2Fine)) / 1000.0f;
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
        s.FXSendGain = Level(x.Value(P::FXSend)) * 0.5f;
        s.DrySendGain = Level(x.Value(P::DrySend)) * 0.5f;
        s.FXDryMix = x.Value(P::FXDryMix) / 1000.0f;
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
        SetClipCurve(x.S.DistClipCurve, float(x.Int(P::DistClipSmooth)) / 1000.0f,
                     float(x.Int(P::DistClipCenter)) / 1000.0f, Level(float(x.Int(P::DistClip))));
    }
    static void StringCurve(const Osc& x)
    {
        SetClipCurve(x.S.WGClipCurve, float(x.Int(P::WGClipSmooth)) / 1000.0f, float(x.Int(P::WGClipCenter)) / 1000.0f,
                     float(x.Int(P::WGClip)) / 1000.0f);
    }
    static void PipeCurve(const Osc& x)
    {
        SetClipCurve(x.S.PipeClipCurve, float(x.Int(P::PipeClipSmooth)) / 1000.0f,
                     float(x.Int(P::PipeClipCenter)) / 1000.0f, float(x.Int(P::PipeClip)) / 1000.0f);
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
constexpr Set::OscRow Filters(OscOffset First, OscOffset Last) { return {First, Last, &Set::FilterRow}; }

} // namespace

// What a filter-group row asks for: oscillator and string filters refresh on On and Cutoff,
// pipe filters reset the pipe; the source filter only reselects.
void TPAMSynth::Setters::FilterRow(const Osc& x)
{
    for (const FilterGroup& g : kFilterGroups) {
        const int32_t first = Off(g.First);
        if (x.K < first || x.K > first + 8) continue;
        const int32_t row = x.K - first;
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
    const float top = x.C.MaxBandFrequency;
    const float f = std::clamp(float(x.N) / 1000.0f * top, 10.0f, top);
    x.S.VocodeBandCoef[b] = f * x.C.RadiansPerHz;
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
    {P::Volume, [](const X& x) { x.S.Volume = Level(x.V); }},
    {P::Pan, [](const X& x) { x.S.Pan = float(x.N) / 127.0f; }},
    {P::Enabled, &Enabled},
    {P::PitchLfo1, P::PitchLfo3, [](const X& x) { x.S.PITCHLFO[size_t(x.At)] = Level(x.V); }},
    {P::PitchEnv1, P::PitchEnv2, [](const X& x) { x.S.PITCHENV[size_t(x.At)] = float(x.N) * 0.3f; }},
    {P::PattStart, [](const X& x) { x.S.PATTSTART = x.V; }},
    {P::PattEnd, [](const X& x) { x.S.PATTEND = x.V; }},
    {P::PattTime, [](const X& x) { Time(x, x.S.PATTTIME, x.S.PATTTIMEInv); }},
    {P::PrelEnd, [](const X& x) { x.S.PRELEND = x.V; }},
    {P::PrelTime, [](const X& x) { Time(x, x.S.PRELTIME, x.S.PRELTIMEInv); }},
    {P::AmpLfo1, P::AmpLfo3, [](const X& x) { x.S.AMPLFO[size_t(x.At)] = Level(x.V); }},
    {P::ScaleTune, [](const X& x) { x.S.ScaleTune = x.V / 100.0f; }},
    {P::RootKey, [](const X& x) { x.S.RootKey = x.V; }},
    {P::Phase, [](const X& x) { x.S.Phase = float(x.N) / 1000.0f; }},
    {P::Delay, [](const X& x) { x.S.Delay = TimecentsToMsInt(float(x.N)) * x.C.Info->SamplesPerMs; }},
    {P::Detune1Fine, P::Detune2Coarse, &Detune},
    {P::AmpTrack1Src, P::PitchTrack2Amt, &Track<&S::TrackSrc, &S::TrackAmt>},
    {P::ESpeed, [](const X& x) { x.S.ESpeed = float(x.N) / 100.0f; }},
    {P::ESpeedMode, [](const X& x) { x.S.ESpeedMode = int16_t(x.N); }},
    {P::PitchShiftMode,
     [](const X& x) {
         x.S.PitchShiftMode = x.N;
         ResourcesRoutines(x);
     }},
    {P::PitchShiftCoarse, [](const X& x) { x.S.PitchShiftCoarse = float(x.N); }},
    {P::PitchShiftFine, [](const X& x) { x.S.PitchShiftFine = float(x.N) / 1000.0f; }},
    {P::PitchShiftShiftFrq, [](const X& x) { x.S.PitchShiftShiftFrq = float(x.N) / 1000.0f; }},
    {P::AudioInIndex, [](const X& x) { x.S.AudioInIndex = x.N; }},
    {P::AudioInMode,
     [](const X& x) {
         x.S.AudioInMode = x.N;
         x.C.RequestOscRebuild(x.Slot);
     }},
    {P::AudioInChannel, [](const X& x) { x.S.AudioInChannel = x.N; }},
    {P::AudioInCoarse, [](const X& x) { x.S.AudioInCoarse = float(x.N); }},
    {P::AudioInFine, [](const X& x) { x.S.AudioInFine = float(x.N) / 1000.0f; }},
    {P::AudioInFrqTrack, [](const X& x) { x.S.AudioInFrqTrack = float(x.N) / 1000.0f; }},
    {P::AudioInShiftFrq, [](const X& x) { x.S.AudioInShiftFrq = float(x.N) / 1000.0f; }},
    {P::RMMode,
     [](const X& x) {
         x.S.RMMode = x.N;
         ResourcesRoutines(x);
     }},
    {P::RMFunc,
     [](const X& x) {
         x.S.RMFunc = int16_t(x.N);
         ResourcesRoutines(x);
     }},
    {P::RMConvMode,
     [](const X& x) {
         x.S.RMConvMode = int16_t(x.N);
         ResourcesRoutines(x);
     }},
    {P::RMConvInLen, [](const X& x) { x.S.RMConvInLen = float(x.N) / 1000.0f; }},
    {P::RMConvIRLen, [](const X& x) { x.S.RMConvIRLen = float(x.N) / 1000.0f; }},
    {P::RMVocodeMode,
     [](const X& x) {
         x.S.RMVocodeMode = int16_t(x.N);
         ResourcesRoutines(x);
     }},
    {P::RMVocodeModSmooth, [](const X& x) { x.S.RMVocodeModSmooth = 1.0f - float(x.N) / 1000.0f; }},
    {P::RMVocodeModBoost, [](const X& x) { x.S.RMVocodeModBoost = float(x.N) / 1000.0f; }},
    {P::RMVocodeCarrBoost, [](const X& x) { x.S.RMVocodeCarrBoost = float(x.N) / 1000.0f; }},
    {P::VocodeAmp, [](const X& x) { x.S.VocodeAmp = Level(float(x.N)); }},
    {P::VocodeNumBands, [](const X& x) { x.S.VocodeNumBands = int16_t(x.N); }},
    {P::VocodeBand1Amp, P::VocodeBand12Frq, &Vocode},
    {P::Func1,
     [](const X& x) {
         x.S.Func1Kind = x.N;
         Routines(x);
     }},
    {P::Func2,
     [](const X& x) {
         x.S.Func2Kind = x.N;
         Routines(x);
     }},
    Filters(P::Flt1On, P::Flt4Track2Amt),
    {P::FFTFilterEnabled,
     [](const X& x) {
         x.S.FFTFilterEnabled = Switch(x.N);
         if (x.S.FFTFilter) x.S.FFTFilter->Enabled = x.N > 0;
         ResourcesRoutines(x);
     }},
    {P::FFTFilterMode,
     [](const X& x) {
         if (x.S.FFTFilter) x.S.FFTFilter->FilterType = x.N;
     }},
    {P::FFTFilterSize,
     [](const X& x) {
         if (x.S.FFTFilter) x.S.FFTFilter->Size = FFTPoints(x.N);
         x.C.SetOscFFT(x.Slot, true);
     }},
    {P::FFTWindowAmt,
     [](const X& x) {
         x.S.FFTWindowAmt = float(x.N) / 1000.0f;
         FFTFilter(x, &TFFTSettings::OverlapFraction, x.S.FFTWindowAmt);
         x.C.SetOscFFT(x.Slot, true);
     }},
    {P::FFTCutoff, [](const X& x) { FFTFilter(x, &TFFTSettings::Cutoff, float(x.N) / 1000.0f); }},
    {P::FFTFine,
     [](const X& x) {
         x.S.FFTFine = float(x.N) / 10000.0f;
         FFTFilter(x, &TFFTSettings::CutoffOffset, x.S.FFTFine);
     }},
    {P::FFTBandwidth, [](const X& x) { FFTFilter(x, &TFFTSettings::Bandwidth, float(x.N) / 1000.0f); }},
    {P::FFTBandwidthFine,
     [](const X& x) {
         x.S.FFTBandwidthFine = float(x.N) / 10000.0f;
         FFTFilter(x, &TFFTSettings::BandwidthOffset, x.S.FFTBandwidthFine);
     }},
    {P::FFTBase,
     [](const X& x) {
         x.S.FFTBase = float(x.N) / 1000.0f;
         FFTFilter(x, &TFFTSettings::LowLimit, x.S.FFTBase);
     }},
    {P::FFTRange,
     [](const X& x) {
         x.S.FFTBase2 = float(x.N) / 1000.0f;
         FFTFilter(x, &TFFTSettings::HighLimit, x.S.FFTBase2);
     }},
    {P::FFTBand1, P::FFTBand5,
     [](const X& x) {
         if (x.S.FFTFilter) x.S.FFTFilter->BandGains[x.At] = Level(float(x.N));
     }},
    {P::FFTCutoffTrackSrc, [](const X& x) { x.S.FFTCutoffTrackSrc = int16_t(x.N); }},
    {P::FFTCutoffTrackAmt, [](const X& x) { x.S.FFTCutoffTrackAmt = Level(float(x.N)); }},
    {P::FFTBandwidthTrackSrc, [](const X& x) { x.S.FFTBandwidthTrackSrc = int16_t(x.N); }},
    {P::FFTBandwidthTrackAmt, [](const X& x) { x.S.FFTBandwidthTrackAmt = Level(float(x.N)); }},
    {P::FFTSmooth,
     [](const X& x) {
         x.S.FFTSmooth = float(x.N) / 1000.0f;
         FFTFilter(x, &TFFTSettings::Slope, x.S.FFTSmooth); // the band edges' smoothing
     }},
    {P::DistMode,
     [](const X& x) {
         x.S.DistMode = Switch(x.N);
         Routines(x);
     }},
    {P::DistType,
     [](const X& x) {
         x.S.DistType = x.N;
         Routines(x);
     }},
    {P::DistGain, [](const X& x) { x.S.DistGain = x.V / 1000.0f; }},
    {P::DistGainFine, [](const X& x) { x.S.DistGainFine = x.V / 10000.0f; }},
    {P::DistInpVol, [](const X& x) { x.S.DistInpVol = x.V / 1000.0f; }},
    {P::DistClip, P::DistClipSmooth, &DistCurve},
    {P::DistClipMode,
     [](const X& x) {
         x.S.DistClipMode = x.N;
         Routines(x);
     }},
    {P::DistDryWet, [](const X& x) { x.S.DistDryWet = x.V / 1000.0f; }},
    {P::DistTrack1Src, P::DistTrack3Amt, &Track<&S::DistTrackSrc, &S::DistTrackAmt, true>},
    {P::DynVWSPW,
     [](const X& x) {
         x.S.DynVWSPW = x.V / 1000.0f;
         Capture(x);
     }},
    {P::DynVWSCurve,
     [](const X& x) {
         x.S.DynVWSCurve = x.V / 1000.0f;
         Capture(x);
     }},
    {P::DynVWSSkew,
     [](const X& x) {
         x.S.DynVWSSkew = x.V / 1000.0f;
         Capture(x);
     }},
    {P::DynVWSPhase,
     [](const X& x) {
         x.S.DynVWSPhase = x.V / 1000.0f;
         Capture(x);
     }},
    {P::DynVWSSpeed,
     [](const X& x) {
         x.S.DynVWSSpeed = x.V / 1000.0f;
         Capture(x);
     }},
    {P::DynVWSFine,
     [](const X& x) {
         x.S.DynVWSFine = x.V / 10000.0f;
         Capture(x);
     }},
    {P::DynVWSLen,
     [](const X& x) {
         x.S.DynVWSLen = int16_t(x.N);
         Capture(x);
         Routines(x);
     }},
    {P::DynPWTrkSrc, P::DynPhaseTrkAmt, &Track<&S::DynTrackSrc, &S::DynTrackAmt>},
    {P::FXSend, P::FXDryMix, &Sends},
    {P::Out, [](const X& x) { x.S.Out = Level(x.V); }},
    {P::Source, &Source},
    {P::XWave, &XWave},
    {P::Mirror,
     [](const X& x) {
         x.S.Mirror = x.V / 1000.0f;
         RebuildCapture(x);
     }},
    {P::ResetNewNote,
     [](const X& x) {
         x.S.ResetNewNote = Switch(x.N);
         RebuildCapture(x);
     }},
    {P::SmoothFactor,
     [](const X& x) {
         x.S.SmoothFactor = int16_t(x.N);
         RebuildCapture(x);
     }},
    {P::UseShape,
     [](const X& x) {
         x.S.UseShape = Switch(x.N);
         RebuildCapture(x);
     }},
    {P::Normalize,
     [](const X& x) {
         x.S.Normalize = Switch(x.N);
         RebuildCapture(x);
     }},
    {P::Bank,
     [](const X& x) {
         x.S.Bank = x.N;
         Bank(x);
     }},
    {P::Patch,
     [](const X& x) {
         x.S.Patch = x.N;
         Bank(x);
     }},
    {P::UsePatchEnv,
     [](const X& x) {
         x.S.UsePatchEnv = Switch(x.N);
         Bank(x);
     }},
    {P::Quality,
     [](const X& x) {
         x.S.Quality = int16_t(x.N);
         Bank(x);
     }},
    {P::SamplerChannel,
     [](const X& x) {
         x.S.SamplerChannel = x.N;
         Bank(x);
         x.C.RequestOscRebuild(x.Slot);
     }},
    {P::VWSSpeed, [](const X& x) { x.S.VWSSpeed = float(x.N) / 1000.0f; }},
    {P::VWSSpeedFine, [](const X& x) { x.S.VWSSpeedFine = float(x.N) / 10000.0f; }},
    {P::VWSReadSpeed, [](const X& x) { x.S.VWSReadSpeed = float(x.N) / 1000.0f; }},
    {P::VWSReadSpeedFine, [](const X& x) { x.S.VWSReadSpeedFine = float(x.N) / 10000.0f; }},
    {P::VWSWaveLen, [](const X& x) { x.S.VWSWaveLen = float(x.N); }},
    {P::VWSPitch, [](const X& x) { x.S.VWSPitch = float(x.N) / 100.0f; }},
    {P::VWSPitchFine, [](const X& x) { x.S.VWSPitchFine = float(x.N) / 1000.0f; }},
    {P::VWSInterp, [](const X& x) { x.S.VWSInterp = int16_t(x.N); }},
    {P::VWSSpeedTrackSrc, P::VWSPitchTrackAmt, &Track<&S::VWSTrackSrc, &S::VWSTrackAmt>},
    {P::KeyMin, [](const X& x) { x.S.KeyMin = x.N; }},
    {P::KeyMax, [](const X& x) { x.S.KeyMax = x.N; }},
    {P::VelMin, [](const X& x) { x.S.VelMin = x.N; }},
    {P::VelMax, [](const X& x) { x.S.VelMax = x.N; }},
    {P::RMOrder, P::Func2Order, &Order},
    Filters(P::SourceFltOn, P::SourceFltTrack2Amt),
    {P::HarmonicsMode,
     [](const X& x) {
         x.S.HarmonicsMode = x.N;
         x.C.RequestOscRebuild(x.Slot);
         ResourcesRoutines(x);
         Capture(x);
     }},
    {P::HarmonicsUseLen, P::HarmonicsNormalize, &HarmonicsSetting},
    {P::HarmonicsMod1Base, P::HarmonicsMod16TrackAmt, &Harmonics},
    {P::GlideAmt,
     [](const X& x) {
         x.S.GlideAmt = float(x.N) / 100.0f;
         x.C.RecomputeGlide();
     }},
    {P::NNMode, [](const X& x) { x.S.NNMode = x.N; }},
    {P::VModX, [](const X& x) { x.C.VModX[size_t(x.Slot)] = float(x.N) / 100.0f; }},

    // The string.
    {P::WGEnabled,
     [](const X& x) {
         x.S.WGEnabled = Switch(x.N);
         x.C.RequestOscRebuild(x.Slot);
         ResourcesRoutines(x);
         Capture(x);
     }},
    {P::StringLength, [](const X& x) { x.S.StringLength = float(x.N) * x.Rate() / 44100.0f; }},
    {P::Damp, [](const X& x) { x.S.Damp = float(x.N) / 1000.0f; }},
    {P::WGSpeedCrs, [](const X& x) { x.S.WGSpeedCrs = float(x.N); }},
    {P::WGSpeedFine, [](const X& x) { x.S.WGSpeedFine = float(x.N) / 1000.0f; }},
    {P::WGFrq, [](const X& x) { x.S.WGFrq = float(x.N) / 1000.0f; }},
    {P::WGPhase, [](const X& x) { x.S.WGPhase = float(x.N) / 1000.0f; }},
    {P::WGPosition, [](const X& x) { x.S.WGPosition = float(x.N) / 1000.0f; }},
    {P::PreAmp, [](const X& x) { x.S.PreAmp = Level(float(x.N)); }},
    {P::UsePos, [](const X& x) { x.S.UsePos = Switch(x.N); }},
    {P::Feedback, [](const X& x) { x.S.Feedback = float(x.N) / 1000.0f; }},
    {P::WGFbkType, [](const X& x) { x.S.WGFbkType = int16_t(x.N); }},
    {P::WGSustain, [](const X& x) { x.S.WGSustain = uint8_t(x.N == 1); }},
    {P::WGClipMode, [](const X& x) { x.S.WGClipMode = int16_t(x.N); }},
    {P::WGClip, P::WGClipSmooth, &StringCurve},
    {P::StringDampTrkSrc, [](const X& x) { x.S.StringDampTrkSrc = int16_t(x.N); }},
    {P::StringDampTrkAmt, [](const X& x) { x.S.StringDampTrkAmt = Level(float(x.N)); }},
    {P::StringLenTrkSrc, [](const X& x) { x.S.StringLenTrkSrc = int16_t(x.N); }},
    {P::StringLenTrkAmt, [](const X& x) { x.S.StringLenTrkAmt = Level(float(x.N)); }},
    Filters(P::WGFlt1On, P::WGFlt2Track2Amt),

    // The pipe: most rows reset it.
    {P::PipeEnabled,
     [](const X& x) {
         x.S.PipeEnabled = Switch(x.N);
         ResourcesRoutines(x);
     }},
    {P::PipeInputMode,
     [](const X& x) {
         x.S.PipeInputMode = int16_t(x.N);
         Pipe(x);
         Routines(x);
     }},
    {P::PipeInputAmt, [](const X& x) { x.S.PipeInputAmt = float(x.N) / 1000.0f; }},
    {P::PipeACoarse,
     [](const X& x) {
         x.S.PipeACoarse = int16_t(x.N);
         Pipe(x);
     }},
    {P::PipeAFine,
     [](const X& x) {
         x.S.PipeAFine = float(x.N) / 1000.0f;
         Pipe(x);
     }},
    {P::PipeAFrqAdjust,
     [](const X& x) {
         x.S.PipeAFrqAdjust = float(x.N) / 1000.0f / x.Rate();
         Pipe(x);
     }},
    {P::PipeBMode,
     [](const X& x) {
         x.S.PipeBMode = int16_t(x.N);
         Pipe(x);
         Routines(x);
     }},
    {P::PipeBCoarse,
     [](const X& x) {
         x.S.PipeBCoarse = int16_t(x.N);
         Pipe(x);
     }},
    {P::PipeBFine,
     [](const X& x) {
         x.S.PipeBFine = float(x.N) / 1000.0f;
         Pipe(x);
     }},
    {P::PipeBFrqAdjust,
     [](const X& x) {
         x.S.PipeBFrqAdjust = float(x.N) / 1000.0f / x.Rate();
         Pipe(x);
     }},
    {P::PipeBFbk,
     [](const X& x) {
         x.S.PipeBFbk = float(x.N) / 1000.0f;
         Pipe(x);
     }},
    {P::PipeF1, [](const X& x) { x.S.PipeF1 = Level(float(x.N)); }},
    {P::PipeF2, [](const X& x) { x.S.PipeF2 = Level(float(x.N)); }},
    {P::PipeFbkDcy,
     [](const X& x) {
         x.S.PipeFbkDcy = Level(float(x.N));
         Pipe(x);
     }},
    {P::PipeFbkDamp,
     [](const X& x) {
         x.S.PipeFbkDamp = Level(float(x.N));
         Pipe(x);
     }},
    {P::PipeFbkVol,
     [](const X& x) {
         x.S.PipeFbkVol = Level(float(x.N));
         Pipe(x);
     }},
    {P::PipeFbkTrkSrc,
     [](const X& x) {
         x.S.PipeFbkTrkSrc = int16_t(x.N);
         Pipe(x);
     }},
    {P::PipeFbkTrkAmt,
     [](const X& x) {
         x.S.PipeFbkTrkAmt = Level(float(x.N));
         Pipe(x);
     }},
    {P::PipeClip, P::PipeClipCenter, &PipeCurve},
    Filters(P::PipeFlt1On, P::PipeInFlt1Trk2Amt),
    {P::PipeATrkSrc,
     [](const X& x) {
         x.S.PipeATrkSrc = int16_t(x.N);
         Pipe(x);
     }},
    {P::PipeATrkAmt,
     [](const X& x) {
         x.S.PipeATrkAmt = Level(float(x.N));
         Pipe(x);
     }},
    {P::PipeBTrkSrc,
     [](const X& x) {
         x.S.PipeBTrkSrc = int16_t(x.N);
         Pipe(x);
     }},
    {P::PipeBTrkAmt,
     [](const X& x) {
         x.S.PipeBTrkAmt = Level(float(x.N));
         Pipe(x);
     }},
    {P::PipeF2TrkSrc,
     [](const X& x) {
         x.S.PipeF2TrkSrc = int16_t(x.N);
         Pipe(x);
     }},
    {P::PipeF2TrkAmt,
     [](const X& x) {
         x.S.PipeF2TrkAmt = Level(float(x.N));
         Pipe(x);
     }},

    // The image.
    {P::ImgMode, [](const X& x) { x.S.ImgMode = int16_t(x.N); }},
    {P::ImgIndex, [](const X& x) { x.S.ImgIndex = x.N; }},
    {P::ImgWaveLen, [](const X& x) { x.S.ImgWaveLen = int16_t(x.N); }},
    {P::ImgSpeedCoarse, P::ImgReadSpeedFine, &ImageRead},
    {P::ImgPos, [](const X& x) { x.S.ImgPos = float(x.N) / 1000.0f; }},
    {P::ImgRed, [](const X& x) { x.S.ImgRed = float(x.N) / 1000.0f; }},
    {P::ImgGreen, [](const X& x) { x.S.ImgGreen = float(x.N) / 1000.0f; }},
    {P::ImgBlue, [](const X& x) { x.S.ImgBlue = float(x.N) / 1000.0f; }},
    {P::ImgFunc, [](const X& x) { x.S.ImgFunc = int16_t(x.N); }},
    {P::ImgSpeedTrackSrc, P::ImgWaveLenTrackAmt, &Track<&S::ImgTrackSrc, &S::ImgTrackAmt>},

    // PAM: the group's applier sends the rebuild after each.
    {P::PAMPeakCount, [](const X& x) { x.S.PAMPeakCount = x.N; }},
    {P::PAMUpdMode,
     [](const X& x) {
         x.S.PAMUpdMode = x.N;
         Capture(x);
     }},
    {P::PAMUpdateFrequency,
     [](const X& x) {
         x.S.PAMUpdateFrequency = x.N;
         Capture(x);
     }},
    {P::PAMFunc,
     [](const X& x) {
         x.S.PAMFunc = int16_t(x.N);
         Capture(x);
     }},
    {P::PAMEnvFunc,
     [](const X& x) {
         x.S.PAMEnvFunc = int16_t(x.N);
         Capture(x);
     }},
    {P::PAMMod1Mode, P::PAMMod3Wave, &ModulatorPart},
    {P::PAMDCAdjust, [](const X& x) { x.S.PAMDCAdjust = float(x.N) / 1000.0f; }},
    {P::ForceLen256,
     [](const X& x) {
         x.S.ForceLen256 = x.N;
         Capture(x);
     }},
    {P::PAMFrqCoarse, [](const X& x) { x.S.PAMFrqCoarse = float(x.N) / 1000.0f * 192.0f; }},
    {P::PAMFrqFine, [](const X& x) { x.S.PAMFrqFine = float(x.N) / 1000.0f; }},
    {P::PAM1Wave, P::PAM8Phase, &PeakOscPart},
    {P::PAM1YOffset, P::PAM8Mod3, &PeakShape},
    {P::PAM1Len, P::PAM8Len, [](const X& x) { x.S.PeakLen[size_t(x.At)] = x.N; }},

    // Formants.
    {P::FormantsOn,
     [](const X& x) {
         x.S.FormantsOn = Switch(x.N);
         Routines(x);
     }},
    {P::FormantCombine, [](const X& x) { x.S.FormantCombine = uint8_t(x.N); }},
    {P::FormantPitchOption, [](const X& x) { x.S.FormantPitchOption = uint8_t(x.N); }},
    {P::FormantBaseFrq, [](const X& x) { x.S.FormantBaseFrq = float(x.N) / 1000.0f; }},
    {P::FormantRange, [](const X& x) { x.S.FormantRange = x.V; }},
    {P::FormantPitch, [](const X& x) { x.S.FormantPitch = x.V / 1000.0f; }},
    {P::FormantFunc,
     [](const X& x) {
         x.S.FormantFunc = uint8_t(x.N);
         Routines(x);
     }},
    {P::Formant1Tune, [](const X& x) { x.S.Formant1Tune = x.V / 1000.0f; }},
    {P::Formant1Fine, [](const X& x) { x.S.Formant1Fine = x.V / 1000.0f; }},
    {P::Formant1Phase, [](const X& x) { x.S.Formant1Phase = x.V / 1000.0f; }},
    {P::Formant1Wave,
     [](const X& x) {
         x.S.Formant1Wave = int16_t(x.N);
         FormantWave(x, x.S.Formant1Table);
     }},
    {P::Formant2Tune, [](const X& x) { x.S.Formant2Tune = x.V / 1000.0f; }},
    {P::Formant2Fine, [](const X& x) { x.S.Formant2Fine = x.V / 1000.0f; }},
    {P::Formant2Phase, [](const X& x) { x.S.Formant2Phase = x.V / 1000.0f; }},
    {P::Formant2Wave,
     [](const X& x) {
         x.S.Formant2Wave = int16_t(x.N);
         FormantWave(x, x.S.Formant2Table);
     }},
    {P::Formant1Track1Src, P::Formant2Track2Amt, &Track<&S::FormantTrackSrc, &S::FormantTrackAmt, true>},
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
    if (K + kFirstPAMOffset == Off(P::Reserved3)) return;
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
    const bool inPlace = ResourcesInPlace();
    bool framesWanted = false;
    ForVoices([&](TDSPPAMVoice3& v) {
        TVORNFFTFilter& f = Side == 0 ? v.FFTL : v.FFTR;
        f.Settings = settings;
        if (!Tables || inPlace) {
            f.SetChanged(Tables);
            return;
        }
        // Frames come from the window thread and go back to it.
        f.Restart();
        framesWanted = framesWanted || f.HasFrames() != settings->Enabled;
    });
    if (framesWanted) RequestResources(0, (settings->Enabled ? 1u << uint32_t(Side) : 0) | kVisitVoiceFFT);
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
    {CardParam::Flt3ChannelMode, &VoiceFilterMode},
    {CardParam::Flt3On, CardParam::Flt3On + (2 * kVoiceFilterParts - 1), &VoiceFilterPart},
    {CardParam::Flt4ChannelMode, &VoiceFilterMode},
    {CardParam::Flt4ChannelMode + 1, CardParam::Flt4RTrackAmt, &VoiceFilterPart},

    {CardParam::FFTChannels, &FFTMode},
    {CardParam::FFTEnabledL, CardParam::FFTEnabledL + 1,
     [](const Y& x) {
         FFTField<&TFFTSettings::Enabled>(x, x.N > 0);
         FFTSide(x, true);
         x.C.BuildVoiceChain();
     }},
    {CardParam::FFTModeL, CardParam::FFTModeL + 1, [](const Y& x) { FFTField<&TFFTSettings::FilterType>(x, x.N); }},
    {CardParam::FFTSizeL, CardParam::FFTSizeL + 1,
     [](const Y& x) {
         FFTField<&TFFTSettings::Size>(x, FFTPoints(x.N));
         FFTSide(x, true);
     }},
    {CardParam::FFTWindowL, CardParam::FFTWindowL + 1,
     [](const Y& x) {
         FFTField<&TFFTSettings::OverlapFraction>(x, float(x.N) / 1000.0f);
         FFTSide(x, false);
     }},
    {CardParam::FFTCutoffL, CardParam::FFTCutoffL + 1, [](const Y& x) { FFTField<&TFFTSettings::Cutoff>(x, float(x.N) / 1000.0f); }},
    {CardParam::FFTFineL, CardParam::FFTFineL + 1, [](const Y& x) { FFTField<&TFFTSettings::CutoffOffset>(x, float(x.N) / 10000.0f); }},
    {CardParam::FFTBandwidthL, CardParam::FFTBandwidthL + 1, [](const Y& x) { FFTField<&TFFTSettings::Bandwidth>(x, float(x.N) / 1000.0f); }},
    {CardParam::FFTBandwidthFineL, CardParam::FFTBandwidthFineL + 1, [](const Y& x) { FFTField<&TFFTSettings::BandwidthOffset>(x, float(x.N) / 10000.0f); }},
    {CardParam::FFTBaseL, CardParam::FFTBaseL + 1, [](const Y& x) { FFTField<&TFFTSettings::LowLimit>(x, float(x.N) / 1000.0f); }},
    {CardParam::FFTRangeL, CardParam::FFTRangeL + 1, [](const Y& x) { FFTField<&TFFTSettings::HighLimit>(x, float(x.N) / 1000.0f); }},
    {CardParam::FFTBand1L, CardParam::FFTBand5R,
     [](const Y& x) {
         (x.At < kVoiceFFTBands ? x.C.FFTSettingsL : x.C.FFTSettingsR).BandGains[x.At % kVoiceFFTBands] =
             Level(float(x.N));
     }},
    {CardParam::FFTCutoffTrackSrcL, CardParam::FFTCutoffTrackAmtR, &VoiceFFTTrack<&VFFT::CutoffTrackSrc, &VFFT::CutoffTrackAmt>},
    {CardParam::FFTBandwidthTrackSrcL, CardParam::FFTBandwidthTrackAmtR, &VoiceFFTTrack<&VFFT::BandwidthTrackSrc, &VFFT::BandwidthTrackAmt>},
    {CardParam::FFTSmoothL, CardParam::FFTSmoothR,
     [](const Y& x) {
         x.C.VoiceFFT[size_t(x.At)].Smooth = float(x.N) / 1000.0f;
         (x.At == 0 ? x.C.FFTSettingsL : x.C.FFTSettingsR).Slope = float(x.N) / 1000.0f;
     }},

    {CardParam::PitchShiftChnMode,
     [](const Y& x) {
         x.C.VoicePitchShift.ChannelMode = int16_t(x.N);
         x.C.BuildVoiceChain();
     }},
    {CardParam::PitchShiftModeL, CardParam::PitchShiftShiftFrqR, &PitchShiftPart},

    {CardParam::DistMode,
     [](const Y& x) {
         x.C.VoiceDist.On = Switch(x.N);
         x.C.BuildVoiceChain();
     }},
    {CardParam::DistType,
     [](const Y& x) {
         x.C.VoiceDist.Type = int16_t(x.N);
         x.C.BuildVoiceChain();
     }},
    {CardParam::DistGain, [](const Y& x) { x.C.VoiceDist.Gain = x.V / 1000.0f; }},
    {CardParam::DistGainFine, [](const Y& x) { x.C.VoiceDist.GainFine = x.V / 10000.0f; }},
    {CardParam::DistInpVol, [](const Y& x) { x.C.VoiceDist.InpVol = x.V / 1000.0f; }},
    {CardParam::DistClip, CardParam::DistClipSmooth,
     [](const Y& x) {
         SetClipCurve(x.C.VoiceDist.Clip, float(x.Int(CardParam::DistClipSmooth)) / 1000.0f,
                      float(x.Int(CardParam::DistClipCenter)) / 1000.0f, Level(float(x.Int(CardParam::DistClip))));
     }},
    {CardParam::DistClipMode,
     [](const Y& x) {
         x.C.VoiceDist.ClipMode = int16_t(x.N);
         x.C.BuildVoiceChain();
     }},
    {CardParam::DistDryWet, [](const Y& x) { x.C.VoiceDist.DryWet = x.V / 1000.0f; }},
    {CardParam::DistTrack1Src, [](const Y& x) { x.C.VoiceDist.TrackSrc = int16_t(x.N); }},
    {CardParam::DistTrack1Amt, [](const Y& x) { x.C.VoiceDist.TrackAmt = Level(x.V); }},
    {CardParam::DistOrder, CardParam::PitchShiftOrder, [](const Y& x) { x.C.ApplyOrder(x.N, 4, nullptr, &x.C.VoiceStageOrder[size_t(x.At)], -1); }},

    {CardParam::FXDryMixOn, [](const Y& x) { x.C.FXDryMixOn = Switch(x.N); }},
    {CardParam::Detune1Reverse, [](const Y& x) { All<&S::Detune1Reverse, true>(x, Switch(x.N)); }},
    {CardParam::Detune2Reverse, [](const Y& x) { All<&S::Detune2Reverse, true>(x, Switch(x.N)); }},
    {CardParam::AmpTrackSrc, [](const Y& x) { x.C.AmpTrackSrc = int16_t(x.N); }},
    {CardParam::AmpTrackAmt, [](const Y& x) { x.C.AmpTrackAmt = Level(float(x.N)); }},
    {CardParam::PanTrackSrc, [](const Y& x) { x.C.PanTrackSrc = int16_t(x.N); }},
    {CardParam::PanTrackAmt, [](const Y& x) { x.C.PanTrackAmt = Level(float(x.N)); }},
    {CardParam::PitchTrackSrc, [](const Y& x) { x.C.PitchTrackSrc = int16_t(x.N); }},
    {CardParam::PitchTrackAmt, [](const Y& x) { x.C.PitchTrackAmt = Level(float(x.N)); }},
    {CardParam::SoftPedalVol, [](const Y& x) { x.C.SoftPedalFactor = float(x.N) / 1000.0f; }},
    {CardParam::Hold2PedalAmt, [](const Y& x) { x.C.Hold2Amount = float(x.N) / 100.0f; }},
    {CardParam::GlobalSpeed, [](const Y& x) { x.C.GlobalSpeed = float(x.N) / 100.0f; }},
    {CardParam::GlobalSpeedMode, [](const Y& x) { x.C.GlobalSpeedMode = int16_t(x.N); }},
    {CardParam::GlobalSpeedTrkSrc, [](const Y& x) { x.C.GlobalSpeedTrkSrc = int16_t(x.N); }},
    {CardParam::GlobalSpeedTrkAmt, [](const Y& x) { x.C.GlobalSpeedTrkAmt = Level(float(x.N)); }},
    {CardParam::PortaKeyAmt, [](const Y& x) { x.C.KeyAmount = float(x.N) / 100.0f; }},
    {CardParam::PortaVelAmt, [](const Y& x) { x.C.VelocityAmount = float(x.N) / 100.0f; }},
    {CardParam::GlidePitchAmt, [](const Y& x) { x.C.GlidePitchAmt = float(x.N) / 100.0f; }},
    {CardParam::PitchBend2Pitch, [](const Y& x) { x.C.PitchBend2Pitch = float(x.N) / 100.0f; }},
    {CardParam::FMEnabled, [](const Y& x) { CrossSwitch(x, x.C.FMEnabled, &T::RebuildAllFMSources); }},
    {CardParam::FMAmp, [](const Y& x) { All<&S::FMAmp, false>(x, Level(x.V)); }},
    {CardParam::FMMixMode, [](const Y& x) { All<&S::FMMixMode, true>(x, x.N); }},
    {CardParam::FMMixClipMode, [](const Y& x) { All<&S::FMMixClipMode, false>(x, x.N); }},
    {CardParam::FMMixClip, [](const Y& x) { All<&S::FMMixClip, false>(x, Level(float(x.N))); }},
    {CardParam::FMFunction, [](const Y& x) { All<&S::FMFunction, true>(x, x.N); }},
    {CardParam::RMEnabled, [](const Y& x) { CrossSwitch(x, x.C.RMEnabled, &T::RebuildAllRMSources); }},
    {CardParam::RMAmp, [](const Y& x) { All<&S::RMAmp, false>(x, Level(x.V)); }},
    {CardParam::RMMode, [](const Y& x) { All<&S::GlobalRMMode, true>(x, x.N); }},
    {CardParam::RMDCOffset, [](const Y& x) { All<&S::RMDCOffset, false>(x, float(x.N) / 1000.0f); }},
    {CardParam::RMMixMode, [](const Y& x) { All<&S::RMMixMode, false>(x, x.N); }},
    {CardParam::RMClipMode, [](const Y& x) { All<&S::RMClipMode, false>(x, x.N); }},
    {CardParam::RMClip, [](const Y& x) { All<&S::RMClip, false>(x, float(x.N) / 1000.0f); }},
    {CardParam::RMClipTo, [](const Y& x) { All<&S::RMClipTo, false>(x, float(x.N) / 1000.0f); }},
    {CardParam::SynchEnabled, [](const Y& x) { CrossSwitch(x, x.C.SynchEnabled, &T::RebuildAllSynchSources); }},
    {CardParam::SynchAmp, [](const Y& x) { All<&S::SynchAmp, false>(x, Level(x.V)); }},
    {CardParam::SynchFunction, [](const Y& x) { All<&S::SynchFunction, true>(x, x.N); }},
    {CardParam::SynchDCThreshhold, [](const Y& x) { All<&S::SynchDCThreshhold, false>(x, x.V / 1000.0f); }},
    {CardParam::SynchMixMode, [](const Y& x) { All<&S::SynchMixMode, true>(x, x.N); }},

    {CardParam::FMMatrix, CardParam::FMMatrix + (3 * kOscCount * kOscCount - 1), &Matrix},
    {CardParam::MPEc1, CardParam::MPEcMDW, [](const Y& x) { x.C.TriggerLevels[size_t(x.At)] = Level(x.V); }},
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
