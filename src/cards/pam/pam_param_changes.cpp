// Parameter routing of the Universal card: every change is converted once into the slot's
// settings record, a card field or the voices' objects; derived state is only requested.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "dsp/dsp_oscillator_node.h"
#include "foundation/conversions.h"

namespace pam {

namespace {

float Level(float X) { return LevelToLin(X * 0.001f); }
uint8_t Switch(int32_t N) { return N > 0 ? 1 : 0; }

// 2 to the power max(n, 4), at most 4096.
int32_t FFTPoints(int32_t N) { return 1 << std::clamp(N, 4, 12); }

// Offsets of the voice FFT filter parameters, left channel.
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

// The position of each of the nine rows of a modulation envelope inside the 17 of a main one.
constexpr int32_t kEnv9Rows[9] = {0, 1, 2, 7, 8, 13, 14, 15, 16};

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
        if (k >= 3 && k <= 5)
            ApplyOscTune(o);
        else if (k <= 332)
            ApplyOscGeneral(k, o, Index);
        else if (k <= 371)
            ApplyOscString(k - 333, o, Index);
        else if (k <= 425)
            ApplyOscPipe(k - 372, o, Index);
        else if (k <= 443)
            ApplyOscImage(k - 426, o, Index);
        else if (k <= 540)
            ApplyOscPAM(k - 444, o, Index);
        else if (k <= 563)
            ApplyOscFormant(k - 541, o, Index);
        else if (k <= 614)
            ApplyOscEnvelope3(k - 564, o, Index);
        else
            ApplyOscEnvelope9(k - 615, o, Index);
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

// A row of a filter group: On, Type, Cutoff, Q, Bandwidth, then two track pairs.
static void ApplyFilterRow(TPAMOscSettings& s, Filter F, int32_t Row, int32_t N, float V)
{
    const size_t f = size_t(F);
    switch (Row) {
    case 0:
        s.FilterOn[f] = Switch(N);
        if (F == kSourceFlt) s.SourceFltOn = Switch(N);
        break;
    case 1:
        s.FilterType[f] = float(N);
        break;
    case 2:
        s.FilterCutoff[f] = float(N);
        break;
    case 3:
        s.FilterQ[f] = (F == kSourceFlt ? float(N) : V) / 1000.0f;
        break;
    case 4:
        s.FilterBandwidth[f] = (F == kSourceFlt ? float(N) : V) / 1000.0f;
        break;
    case 5:
        s.FilterTrack1Src[f] = int16_t(N);
        break;
    case 6:
        s.FilterTrack1Amt[f] = Level(V);
        break;
    case 7:
        s.FilterTrack2Src[f] = int16_t(N);
        break;
    case 8:
        s.FilterTrack2Amt[f] = Level(V);
        break;
    default:
        break;
    }
}

static void ApplyFilterGroup(TPAMSynth& C, int32_t Osc, int32_t K, int32_t N, float V);

void TPAMSynth::ApplyOscGeneral(int32_t K, int32_t Osc, int32_t Index)
{
    TPAMOscSettings& s = OscSettings[size_t(Osc)];
    const float v = GetParameter(Index);
    const int32_t n = GetParameterInt(Index);
    const int32_t base = OscParamIndex(Osc, 0);
    const float spms = float(Info->SamplesPerMs);
    const float rate = float(Info->SampleRate);
    auto detune = [&] {
        const float c1 = float(GetParameterInt(base + 24)), c2 = float(GetParameterInt(base + 26));
        s.Detune1Coarse = c1;
        s.Detune1Fine = float(GetParameterInt(base + 23)) / 1000.0f;
        s.Detune1 = c1 + s.Detune1Fine;
        s.Detune1On = uint8_t(c1 > -37.0f);
        s.Detune2Coarse = c2;
        s.Detune2Fine = float(GetParameterInt(base + 25)) / 1000.0f;
        s.Detune2 = c2 + s.Detune2Fine;
        s.Detune2On = uint8_t(c2 > -37.0f);
        // Detune 2 alone counts as none.
        s.DetuneCount = s.Detune1On ? (s.Detune2On ? 2 : 1) : 0;
    };
    auto time = [&](Relaxed<float>& T, Relaxed<float>& Inv) {
        const float t = float(TimecentsToMsInt(float(n))) * spms;
        T = t;
        Inv = t != 0.0f ? 1.0f / t : 0.0f;
    };
    auto sends = [&] {
        s.FXSendGain = Level(GetParameter(base + 180)) * 0.5f;
        s.DrySendGain = Level(GetParameter(base + 181)) * 0.5f;
        s.FXDryMix = GetParameter(base + 182) / 1000.0f;
        s.FXLevel = s.FXSendGain * s.FXDryMix;
        s.DryLevel = (1.0f - s.FXDryMix) * s.DrySendGain;
    };
    auto rebuildCapture = [&] {
        RequestOscRebuild(Osc);
        RequestOscCapture(Osc);
    };
    auto dist = [&] {
        SetClipCurve(s.DistClipCurve, float(GetParameterInt(base + 152)) / 1000.0f,
                     float(GetParameterInt(base + 151)) / 1000.0f, Level(float(GetParameterInt(base + 150))));
    };
    if (K >= 89 && K <= 124) {
        ApplyFilterGroup(*this, Osc, K, n, v);
        return;
    }
    if (K >= 228 && K <= 236) {
        ApplyFilterGroup(*this, Osc, K, n, v);
        return;
    }
    if (K >= 27 && K <= 38) {
        const size_t t = size_t((K - 27) / 2);
        if ((K - 27) % 2 == 0)
            s.TrackSrc[t] = int16_t(n);
        else
            s.TrackAmt[t] = Level(float(n));
        return;
    }
    if (K >= 63 && K <= 86) {
        const size_t b = size_t((K - 63) / 2);
        if ((K - 63) % 2 == 0) {
            s.VocodeBandGain[b] = Level(float(n));
        } else {
            const float f = std::clamp(float(n) / 1000.0f * rate / 8.0f, 10.0f, rate / 8.0f);
            s.VocodeBandCoef[b] = f * 2.0f * std::numbers::pi_v<float> / rate;
        }
        return;
    }
    if (K >= 155 && K <= 160) {
        const size_t t = size_t((K - 155) / 2);
        if ((K - 155) % 2 == 0)
            s.DistTrackSrc[t] = int16_t(n);
        else
            s.DistTrackAmt[t] = Level(v);
        return;
    }
    if (K >= 168 && K <= 179) {
        const size_t t = size_t((K - 168) / 2);
        if ((K - 168) % 2 == 0)
            s.DynTrackSrc[t] = int16_t(n);
        else
            s.DynTrackAmt[t] = Level(float(n));
        return;
    }
    if (K >= 204 && K <= 211) {
        const size_t t = size_t((K - 204) / 2);
        if ((K - 204) % 2 == 0)
            s.VWSTrackSrc[t] = int16_t(n);
        else
            s.VWSTrackAmt[t] = Level(float(n));
        return;
    }
    if (K >= 216 && K <= 227) {
        ApplyOrder(n, kStageCount - 1, &s.StageOrder[size_t(K - 216)], nullptr, Osc);
        return;
    }
    if (K >= 243 && K <= 322) {
        TPAMOscSettings::HarmonicsRow& r = s.HarmonicsRows[size_t((K - 243) / 5)];
        switch ((K - 243) % 5) {
        case 0:
            r.Base = int16_t(n);
            break;
        case 1:
            r.Range = int16_t(n);
            break;
        case 2:
            r.Amp = Level(float(n));
            break;
        case 3:
            r.TrackSrc = n;
            break;
        default:
            r.TrackAmt = Level(float(n));
            break;
        }
        RequestOscRebuild(Osc);
        return;
    }
    switch (K) {
    case 0:
        s.Volume = Level(v);
        break;
    case 1:
        s.Pan = float(n) / 127.0f;
        break;
    case 2:
        if (Switch(n) != s.Enabled) {
            s.Enabled = Switch(n);
            if (!s.Enabled) ForSlotOsc(Osc, [](TDSPPAMOsc& o) { o.ClearOutput(); });
            UpdateModSourceCount();
            RequestOscResourcesAndRoutines(Osc);
            RequestOscCapture(Osc);
        }
        break;
    case 6:
    case 7:
    case 8:
        s.PITCHLFO[size_t(K - 6)] = Level(v);
        break;
    case 9:
    case 10:
        s.PITCHENV[size_t(K - 9)] = float(n) * 0.3f;
        break;
    case 11:
        s.PATTSTART = v;
        break;
    case 12:
        s.PATTEND = v;
        break;
    case 13:
        time(s.PATTTIME, s.PATTTIMEInv);
        break;
    case 14:
        s.PRELEND = v;
        break;
    case 15:
        time(s.PRELTIME, s.PRELTIMEInv);
        break;
    case 16:
    case 17:
    case 18:
        s.AMPLFO[size_t(K - 16)] = Level(v);
        break;
    case 19:
        s.ScaleTune = v / 100.0f;
        break;
    case 20:
        s.RootKey = v;
        break;
    case 21:
        s.Phase = float(n) / 1000.0f;
        break;
    case 22:
        s.Delay = TimecentsToMsInt(float(n)) * Info->SamplesPerMs;
        break;
    case 23:
    case 24:
    case 25:
    case 26:
        detune();
        RequestOscRebuild(Osc);
        RequestOscResourcesAndRoutines(Osc);
        break;
    case 39:
        s.ESpeed = float(n) / 100.0f;
        break;
    case 40:
        s.ESpeedMode = int16_t(n);
        break;
    case 41:
        s.PitchShiftMode = n;
        RequestOscResourcesAndRoutines(Osc);
        break;
    case 42:
        s.PitchShiftCoarse = float(n);
        break;
    case 43:
        s.PitchShiftFine = float(n) / 1000.0f;
        break;
    case 44:
        s.PitchShiftShiftFrq = float(n) / 1000.0f;
        break;
    case 45:
        s.AudioInIndex = n;
        break;
    case 46:
        s.AudioInMode = n;
        RequestOscRebuild(Osc);
        break;
    case 47:
        s.AudioInChannel = n;
        break;
    case 48:
        s.AudioInCoarse = float(n);
        break;
    case 49:
        s.AudioInFine = float(n) / 1000.0f;
        break;
    case 50:
        s.AudioInFrqTrack = float(n) / 1000.0f;
        break;
    case 51:
        s.AudioInShiftFrq = float(n) / 1000.0f;
        break;
    case 52:
        s.RMMode = n;
        RequestOscResourcesAndRoutines(Osc);
        break;
    case 53:
        s.RMFunc = int16_t(n);
        RequestOscResourcesAndRoutines(Osc);
        break;
    case 54:
        s.RMConvMode = int16_t(n);
        RequestOscResourcesAndRoutines(Osc);
        break;
    case 55:
        s.RMConvInLen = float(n) / 1000.0f;
        break;
    case 56:
        s.RMConvIRLen = float(n) / 1000.0f;
        break;
    case 57:
        s.RMVocodeMode = int16_t(n);
        RequestOscResourcesAndRoutines(Osc);
        break;
    case 58:
        s.RMVocodeModSmooth = 1.0f - float(n) / 1000.0f;
        break;
    case 59:
        s.RMVocodeModBoost = float(n) / 1000.0f;
        break;
    case 60:
        s.RMVocodeCarrBoost = float(n) / 1000.0f;
        break;
    case 61:
        s.VocodeAmp = Level(float(n));
        break;
    case 62:
        s.VocodeNumBands = int16_t(n);
        break;
    case 87:
        s.Func1Kind = n;
        RequestOscRoutines(Osc);
        break;
    case 88:
        s.Func2Kind = n;
        RequestOscRoutines(Osc);
        break;
    case 125:
        s.FFTFilterEnabled = Switch(n);
        if (s.FFTFilter) s.FFTFilter->Enabled = n > 0;
        RequestOscResourcesAndRoutines(Osc);
        break;
    case 126:
        if (s.FFTFilter) s.FFTFilter->FilterType = n;
        break;
    case 127:
        if (s.FFTFilter) s.FFTFilter->Size = FFTPoints(n);
        SetOscFFT(Osc, true);
        break;
    case 128:
        s.FFTWindowAmt = float(n) / 1000.0f;
        if (s.FFTFilter) s.FFTFilter->OverlapFraction = s.FFTWindowAmt;
        SetOscFFT(Osc, true);
        break;
    case 129:
        if (s.FFTFilter) s.FFTFilter->Cutoff = float(n) / 1000.0f;
        break;
    case 130:
        s.FFTFine = float(n) / 10000.0f;
        if (s.FFTFilter) s.FFTFilter->CutoffOffset = s.FFTFine;
        break;
    case 131:
        if (s.FFTFilter) s.FFTFilter->Bandwidth = float(n) / 1000.0f;
        break;
    case 132:
        s.FFTBandwidthFine = float(n) / 10000.0f;
        if (s.FFTFilter) s.FFTFilter->BandwidthOffset = s.FFTBandwidthFine;
        break;
    case 133:
        s.FFTBase = float(n) / 1000.0f;
        if (s.FFTFilter) s.FFTFilter->LowLimit = s.FFTBase;
        break;
    case 134:
        s.FFTBase2 = float(n) / 1000.0f;
        if (s.FFTFilter) s.FFTFilter->HighLimit = s.FFTBase2;
        break;
    case 135:
    case 136:
    case 137:
    case 138:
    case 139:
        if (s.FFTFilter) s.FFTFilter->BandGains[K - 135] = Level(float(n));
        break;
    case 140:
        s.FFTCutoffTrackSrc = int16_t(n);
        break;
    case 141:
        s.FFTCutoffTrackAmt = Level(float(n));
        break;
    case 142:
        s.FFTBandwidthTrackSrc = int16_t(n);
        break;
    case 143:
        s.FFTBandwidthTrackAmt = Level(float(n));
        break;
    case 144:
        s.FFTSmooth = float(n) / 1000.0f;
        if (s.FFTFilter) s.FFTFilter->Slope = s.FFTSmooth; // the band edges' smoothing
        break;
    case 145:
        s.DistMode = Switch(n);
        RequestOscRoutines(Osc);
        break;
    case 146:
        s.DistType = n;
        RequestOscRoutines(Osc);
        break;
    case 147:
        s.DistGain = v / 1000.0f;
        break;
    case 148:
        s.DistGainFine = v / 10000.0f;
        break;
    case 149:
        s.DistInpVol = v / 1000.0f;
        break;
    case 150:
    case 151:
    case 152:
        dist();
        break;
    case 153:
        s.DistClipMode = n;
        RequestOscRoutines(Osc);
        break;
    case 154:
        s.DistDryWet = v / 1000.0f;
        break;
    case 161:
        s.DynVWSPW = v / 1000.0f;
        RequestOscCapture(Osc);
        break;
    case 162:
        s.DynVWSCurve = v / 1000.0f;
        RequestOscCapture(Osc);
        break;
    case 163:
        s.DynVWSSkew = v / 1000.0f;
        RequestOscCapture(Osc);
        break;
    case 164:
        s.DynVWSPhase = v / 1000.0f;
        RequestOscCapture(Osc);
        break;
    case 165:
        s.DynVWSSpeed = v / 1000.0f;
        RequestOscCapture(Osc);
        break;
    case 166:
        s.DynVWSFine = v / 10000.0f;
        RequestOscCapture(Osc);
        break;
    case 167:
        s.DynVWSLen = int16_t(n);
        RequestOscCapture(Osc);
        RequestOscRoutines(Osc);
        break;
    case 180:
    case 181:
    case 182:
        sends();
        break;
    case 183:
        s.Out = Level(v);
        break;
    case 184: {
        s.Source = int16_t(n);
        HasAudioInput = uint8_t(std::any_of(OscSettings.begin(), OscSettings.end(),
                                            [](const TPAMOscSettings& x) { return x.Source == kAudioIn; }));
        RequestOscRebuild(Osc);
        RequestOscResourcesAndRoutines(Osc);
        SetOscBank(Osc);
        RequestOscCapture(Osc);
        break;
    }
    case 185:
        s.XWave = n;
        ForSlotOsc(Osc, [n](TDSPPAMOsc& o) {
            if (o.PlainOsc) o.PlainOsc->SetWaveform(float(n));
        });
        RequestOscCapture(Osc);
        RequestOscRebuild(Osc);
        RequestOscRoutines(Osc);
        break;
    case 186:
        s.Mirror = v / 1000.0f;
        rebuildCapture();
        break;
    case 187:
        s.ResetNewNote = Switch(n);
        rebuildCapture();
        break;
    case 188:
        s.SmoothFactor = int16_t(n);
        rebuildCapture();
        break;
    case 189:
        s.UseShape = Switch(n);
        rebuildCapture();
        break;
    case 190:
        s.Normalize = Switch(n);
        rebuildCapture();
        break;
    case 191:
        s.Bank = n;
        SetOscBank(Osc);
        break;
    case 192:
        s.Patch = n;
        SetOscBank(Osc);
        break;
    case 193:
        s.UsePatchEnv = Switch(n);
        SetOscBank(Osc);
        break;
    case 194:
        s.Quality = int16_t(n);
        SetOscBank(Osc);
        break;
    case 195:
        s.SamplerChannel = n;
        SetOscBank(Osc);
        RequestOscRebuild(Osc);
        break;
    case 196:
        s.VWSSpeed = float(n) / 1000.0f;
        break;
    case 197:
        s.VWSSpeedFine = float(n) / 10000.0f;
        break;
    case 198:
        s.VWSReadSpeed = float(n) / 1000.0f;
        break;
    case 199:
        s.VWSReadSpeedFine = float(n) / 10000.0f;
        break;
    case 200:
        s.VWSWaveLen = float(n);
        break;
    case 201:
        s.VWSPitch = float(n) / 100.0f;
        break;
    case 202:
        s.VWSPitchFine = float(n) / 1000.0f;
        break;
    case 203:
        s.VWSInterp = int16_t(n);
        break;
    case 212:
        s.KeyMin = n;
        break;
    case 213:
        s.KeyMax = n;
        break;
    case 214:
        s.VelMin = n;
        break;
    case 215:
        s.VelMax = n;
        break;
    case 237:
        s.HarmonicsMode = n;
        RequestOscRebuild(Osc);
        RequestOscResourcesAndRoutines(Osc);
        RequestOscCapture(Osc);
        break;
    case 238:
    case 239:
    case 240:
    case 241:
    case 242: {
        Relaxed<int16_t>* f[] = {&s.HarmonicsUseLen, &s.HarmonicsWaveLen, &s.HarmonicsAmpLog, &s.HarmonicsTrackMode,
                                 &s.HarmonicsNormalize};
        *f[K - 238] = int16_t(n);
        RequestOscRebuild(Osc);
        RequestOscRoutines(Osc);
        break;
    }
    case 323:
        s.GlideAmt = float(n) / 100.0f;
        RecomputeGlide();
        break;
    case 324:
        s.NNMode = n;
        break;
    case 325:
        VModX[size_t(Osc)] = float(n) / 100.0f;
        break;
    default:
        break;
    }
}

// What a filter-group row asks for: oscillator and string filters refresh on On and Cutoff,
// pipe filters reset the pipe; the source filter only reselects.
static void ApplyFilterGroup(TPAMSynth& C, int32_t Osc, int32_t K, int32_t N, float V)
{
    for (const FilterGroup& g : kFilterGroups) {
        if (K < g.First || K > g.First + 8) continue;
        const int32_t row = K - g.First;
        ApplyFilterRow(C.OscSettings[size_t(Osc)], g.F, row, N, V);
        const bool pipe = g.F == kPipeFlt1 || g.F == kPipeFlt2 || g.F == kPipeInFlt;
        if (row == 0 || row == 1) {
            C.RequestOscResourcesAndRoutines(Osc);
            if (pipe) C.RequestOscPipeUpdate(Osc);
        }
        if ((row == 0 || row == 2) && !pipe && g.F != kSourceFlt) C.RefreshOscFilter(Osc, K);
        return;
    }
}

void TPAMSynth::ApplyOscString(int32_t K, int32_t Osc, int32_t Index)
{
    TPAMOscSettings& s = OscSettings[size_t(Osc)];
    const int32_t n = GetParameterInt(Index);
    const int32_t base = OscParamIndex(Osc, 0);
    const float rate = float(Info->SampleRate);
    const int32_t k = K + 333;
    if (k >= 354) {
        ApplyFilterGroup(*this, Osc, k, n, GetParameter(Index));
        return;
    }
    switch (k) {
    case 333:
        s.WGEnabled = Switch(n);
        RequestOscRebuild(Osc);
        RequestOscResourcesAndRoutines(Osc);
        RequestOscCapture(Osc);
        break;
    case 334:
        s.StringLength = float(n) * rate / 44100.0f;
        break;
    case 335:
        s.Damp = float(n) / 1000.0f;
        break;
    case 336:
        s.WGSpeedCrs = float(n);
        break;
    case 337:
        s.WGSpeedFine = float(n) / 1000.0f;
        break;
    case 338:
        s.WGFrq = float(n) / 1000.0f;
        break;
    case 339:
        s.WGPhase = float(n) / 1000.0f;
        break;
    case 340:
        s.WGPosition = float(n) / 1000.0f;
        break;
    case 341:
        s.PreAmp = Level(float(n));
        break;
    case 342:
        s.UsePos = Switch(n);
        break;
    case 343:
        s.Feedback = float(n) / 1000.0f;
        break;
    case 344:
        s.WGFbkType = int16_t(n);
        break;
    case 345:
        s.WGSustain = uint8_t(n == 1);
        break;
    case 346:
        s.WGClipMode = int16_t(n);
        break;
    case 347:
    case 348:
    case 349:
        SetClipCurve(s.WGClipCurve, float(GetParameterInt(base + 349)) / 1000.0f,
                     float(GetParameterInt(base + 348)) / 1000.0f, float(GetParameterInt(base + 347)) / 1000.0f);
        break;
    case 350:
        s.StringDampTrkSrc = int16_t(n);
        break;
    case 351:
        s.StringDampTrkAmt = Level(float(n));
        break;
    case 352:
        s.StringLenTrkSrc = int16_t(n);
        break;
    case 353:
        s.StringLenTrkAmt = Level(float(n));
        break;
    default:
        break;
    }
}

void TPAMSynth::ApplyOscPipe(int32_t K, int32_t Osc, int32_t Index)
{
    TPAMOscSettings& s = OscSettings[size_t(Osc)];
    const int32_t n = GetParameterInt(Index);
    const int32_t base = OscParamIndex(Osc, 0);
    const float rate = float(Info->SampleRate);
    const int32_t k = K + 372;
    if (k >= 393 && k <= 419) {
        ApplyFilterGroup(*this, Osc, k, n, GetParameter(Index));
        return;
    }
    bool pipe = true, routines = false;
    switch (k) {
    case 372:
        s.PipeEnabled = Switch(n);
        RequestOscResourcesAndRoutines(Osc);
        pipe = false;
        break;
    case 373:
        s.PipeInputMode = int16_t(n);
        routines = true;
        break;
    case 374:
        s.PipeInputAmt = float(n) / 1000.0f;
        pipe = false;
        break;
    case 375:
        s.PipeACoarse = int16_t(n);
        break;
    case 376:
        s.PipeAFine = float(n) / 1000.0f;
        break;
    case 377:
        s.PipeAFrqAdjust = float(n) / 1000.0f / rate;
        break;
    case 378:
        s.PipeBMode = int16_t(n);
        routines = true;
        break;
    case 379:
        s.PipeBCoarse = int16_t(n);
        break;
    case 380:
        s.PipeBFine = float(n) / 1000.0f;
        break;
    case 381:
        s.PipeBFrqAdjust = float(n) / 1000.0f / rate;
        break;
    case 382:
        s.PipeBFbk = float(n) / 1000.0f;
        break;
    case 383:
        s.PipeF1 = Level(float(n));
        pipe = false;
        break;
    case 384:
        s.PipeF2 = Level(float(n));
        pipe = false;
        break;
    case 385:
        s.PipeFbkDcy = Level(float(n));
        break;
    case 386:
        s.PipeFbkDamp = Level(float(n));
        break;
    case 387:
        s.PipeFbkVol = Level(float(n));
        break;
    case 388:
        s.PipeFbkTrkSrc = int16_t(n);
        break;
    case 389:
        s.PipeFbkTrkAmt = Level(float(n));
        break;
    case 390:
    case 391:
    case 392:
        SetClipCurve(s.PipeClipCurve, float(GetParameterInt(base + 391)) / 1000.0f,
                     float(GetParameterInt(base + 392)) / 1000.0f, float(GetParameterInt(base + 390)) / 1000.0f);
        break;
    case 420:
        s.PipeATrkSrc = int16_t(n);
        break;
    case 421:
        s.PipeATrkAmt = Level(float(n));
        break;
    case 422:
        s.PipeBTrkSrc = int16_t(n);
        break;
    case 423:
        s.PipeBTrkAmt = Level(float(n));
        break;
    case 424:
        s.PipeF2TrkSrc = int16_t(n);
        break;
    case 425:
        s.PipeF2TrkAmt = Level(float(n));
        break;
    default:
        pipe = false;
        break;
    }
    if (pipe) RequestOscPipeUpdate(Osc);
    if (routines) RequestOscRoutines(Osc);
}

void TPAMSynth::ApplyOscImage(int32_t K, int32_t Osc, int32_t Index)
{
    TPAMOscSettings& s = OscSettings[size_t(Osc)];
    const int32_t n = GetParameterInt(Index);
    const int32_t k = K + 426;
    if (k >= 438) {
        const size_t t = size_t((k - 438) / 2);
        if ((k - 438) % 2 == 0)
            s.ImgTrackSrc[t] = int16_t(n);
        else
            s.ImgTrackAmt[t] = Level(float(n));
        return;
    }
    // Speeds go straight into each voice's image read state.
    auto read = [&](float TImageScanState::*Field, float Value) {
        ForSlotOsc(Osc, [&](TDSPPAMOsc& o) { o.ImageScan.*Field = Value; });
    };
    switch (k) {
    case 426:
        s.ImgMode = int16_t(n);
        break;
    case 427:
        s.ImgIndex = n;
        break;
    case 428:
        s.ImgWaveLen = int16_t(n);
        break;
    case 429:
        read(&TImageScanState::Advance1, float(n));
        break;
    case 430:
        read(&TImageScanState::Advance2, float(n) / 1000.0f);
        break;
    case 431:
        read(&TImageScanState::Step1, float(n));
        break;
    case 432:
        read(&TImageScanState::Step2, float(n) / 1000.0f);
        break;
    case 433:
        s.ImgPos = float(n) / 1000.0f;
        break;
    case 434:
        s.ImgRed = float(n) / 1000.0f;
        break;
    case 435:
        s.ImgGreen = float(n) / 1000.0f;
        break;
    case 436:
        s.ImgBlue = float(n) / 1000.0f;
        break;
    case 437:
        s.ImgFunc = int16_t(n);
        break;
    default:
        break;
    }
}

void TPAMSynth::ApplyOscPAM(int32_t K, int32_t Osc, int32_t Index)
{
    TPAMOscSettings& s = OscSettings[size_t(Osc)];
    const float v = GetParameter(Index);
    const int32_t n = GetParameterInt(Index);
    const int32_t k = K + 444;
    if (k == 468) return;
    if (k >= 449 && k <= 463) {
        const size_t m = size_t((k - 449) / 5);
        switch ((k - 449) % 5) {
        case 0:
            s.PAMModMode[m] = int16_t(n);
            break;
        case 1:
            s.PAMModFrq[m] = Level(float(n)) * 0.025f;
            break;
        case 2:
            s.PAMModAmp[m] = Level(float(n));
            break;
        case 3:
            s.PAMModPhase[m] = float(n) / 1000.0f;
            break;
        default:
            s.PAMModWave[m] = int16_t(n);
            break;
        }
    } else if (k >= 469 && k <= 500) {
        // The peak modulators of every voice take these directly.
        const size_t j = size_t((k - 469) % kPeakCount);
        const int32_t what = (k - 469) / kPeakCount;
        ForSlotOsc(Osc, [&](TDSPPAMOsc& o) {
            TDSPOscillator* p = o.PeakOsc[j].get();
            if (!p) return;
            if (what == 0)
                p->SetWaveform(float(n));
            else if (what == 2)
                p->SetAmplitude(Level(v));
            else if (what == 3)
                p->SetStartPhase(float(n) / 1000.0f);
        });
        if (what == 1) s.PeakFrq[j] = float(n) / 10.0f + 128.0f;
    } else if (k >= 501 && k <= 532) {
        const size_t j = size_t((k - 501) % kPeakCount);
        std::array<Relaxed<float>, kPeakCount>* rows[] = {&s.PeakYOffset, &s.PeakMod1, &s.PeakMod2, &s.PeakMod3};
        (*rows[(k - 501) / kPeakCount])[j] = float(n) / 1000.0f;
    } else if (k >= 533) {
        s.PeakLen[size_t(k - 533)] = n;
    } else {
        switch (k) {
        case 444:
            s.PAMPeakCount = n;
            break;
        case 445:
            s.PAMUpdMode = n;
            break;
        case 446:
            s.PAMUpdateFrequency = n;
            break;
        case 447:
            s.PAMFunc = int16_t(n);
            break;
        case 448:
            s.PAMEnvFunc = int16_t(n);
            break;
        case 464:
            s.PAMDCAdjust = float(n) / 1000.0f;
            break;
        case 465:
            s.ForceLen256 = n;
            break;
        case 466:
            s.PAMFrqCoarse = float(n) / 1000.0f * 192.0f;
            break;
        case 467:
            s.PAMFrqFine = float(n) / 1000.0f;
            break;
        default:
            break;
        }
        if ((k >= 445 && k <= 448) || k == 465) RequestOscCapture(Osc);
    }
    RequestOscRebuild(Osc);
}

void TPAMSynth::ApplyOscFormant(int32_t K, int32_t Osc, int32_t Index)
{
    TPAMOscSettings& s = OscSettings[size_t(Osc)];
    const float v = GetParameter(Index);
    const int32_t n = GetParameterInt(Index);
    const int32_t k = K + 541;
    if (k >= 556) {
        const size_t t = size_t((k - 556) / 2);
        if ((k - 556) % 2 == 0)
            s.FormantTrackSrc[t] = int16_t(n);
        else
            s.FormantTrackAmt[t] = Level(v);
        return;
    }
    // A basic wave of that number; 0 leaves the table to the program's drawn shape.
    auto wave = [&](std::array<float, kWaveTablePoints>& Table) {
        if (n > 0) FillBasicWave(uint8_t(std::min(n, 255)), kWaveTablePoints, Table.data());
    };
    switch (k) {
    case 541:
        s.FormantsOn = Switch(n);
        RequestOscRoutines(Osc);
        break;
    case 542:
        s.FormantCombine = uint8_t(n);
        break;
    case 543:
        s.FormantPitchOption = uint8_t(n);
        break;
    case 544:
        s.FormantBaseFrq = float(n) / 1000.0f;
        break;
    case 545:
        s.FormantRange = v;
        break;
    case 546:
        s.FormantPitch = v / 1000.0f;
        break;
    case 547:
        s.FormantFunc = uint8_t(n);
        RequestOscRoutines(Osc);
        break;
    case 548:
        s.Formant1Tune = v / 1000.0f;
        break;
    case 549:
        s.Formant1Fine = v / 1000.0f;
        break;
    case 550:
        s.Formant1Phase = v / 1000.0f;
        break;
    case 551:
        s.Formant1Wave = int16_t(n);
        wave(s.Formant1Table);
        break;
    case 552:
        s.Formant2Tune = v / 1000.0f;
        break;
    case 553:
        s.Formant2Fine = v / 1000.0f;
        break;
    case 554:
        s.Formant2Phase = v / 1000.0f;
        break;
    case 555:
        s.Formant2Wave = int16_t(n);
        wave(s.Formant2Table);
        break;
    default:
        break;
    }
}

// Row r of the 17 of a main envelope, for envelope e of the slot.
static void ApplyEnvRow(TPAMSynth& C, int32_t Osc, int32_t E, int32_t Row, int32_t N, float V)
{
    TMPEnvSettings& s = C.OscEnvSettings[size_t(Osc)][size_t(E)];
    const size_t o = size_t(Osc), e = size_t(E);
    switch (Row) {
    case 0:
        C.OscEnvOn[o][e] = Switch(N);
        s.Enabled = Switch(N);
        break;
    case 1:
        C.OscEnvAmp[o][e] = float(N) / 100.0f;
        break;
    case 2:
        s.RateFactor = float(N) / 100.0f;
        break;
    case 3:
        s.AttackTimeFactor = float(N) / 100.0f;
        break;
    case 4:
        s.DecayTimeFactor = float(N) / 100.0f;
        break;
    case 5:
        s.LevelOffset = V / 1000.0f;
        break;
    case 6:
        s.ReleaseTimeFactor = float(N) / 100.0f;
        break;
    case 7:
        s.TriggerMode = uint8_t(std::clamp(N, 0, 255));
        C.OscEnvRetrigger[o][e] = uint8_t(N == 2);
        break;
    case 8:
        s.LFOSpeedFactor = float(N) / 100.0f;
        break;
    case 9:
        s.LFOPhaseOffset = V / 1000.0f;
        break;
    case 10:
        s.LFOPulseWidthOffset = V / 1000.0f;
        break;
    case 11:
        s.LFOCurveOffset = V / 1000.0f;
        break;
    case 12:
        s.LFOSkewOffset = V / 1000.0f;
        break;
    case 13:
        C.OscEnvSpdSrc[o][e] = int16_t(N);
        break;
    case 14:
        C.OscEnvSpdAmt[o][e] = Level(float(N));
        break;
    case 15:
        C.OscEnvAmpSrc[o][e] = int16_t(N);
        break;
    case 16:
        C.OscEnvAmpAmt[o][e] = Level(float(N));
        break;
    default:
        break;
    }
}

void TPAMSynth::ApplyOscEnvelope3(int32_t K, int32_t Osc, int32_t Index)
{
    ApplyEnvRow(*this, Osc, K / 17, K % 17, GetParameterInt(Index), GetParameter(Index));
}

void TPAMSynth::ApplyOscEnvelope9(int32_t K, int32_t Osc, int32_t Index)
{
    ApplyEnvRow(*this, Osc, 3 + K / 9, kEnv9Rows[K % 9], GetParameterInt(Index), GetParameter(Index));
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

void TPAMSynth::ApplyCardParameter(int32_t Index)
{
    const float v = GetParameter(Index);
    const int32_t n = GetParameterInt(Index);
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
    if (Index >= 54 && Index <= 83) {
        const int32_t f = Index >= 69 ? 1 : 0;
        const int32_t b = Index - (f == 0 ? 54 : 69);
        TVoiceFilter& vf = VoiceFilters[size_t(f)];
        const int32_t first = f == 0 ? 54 : 69;
        if (b == 0) {
            vf.ChannelMode = int16_t(n);
            ApplyCardParameter(first + 2);
            ApplyCardParameter(first + 9);
            return;
        }
        const int32_t side = b >= 8 ? 1 : 0;
        TVoiceFilterSide& s = vf.Side[size_t(side)];
        switch ((b - 1) % 7) {
        case 0:
            s.On = Switch(n);
            BuildVoiceChain();
            break;
        case 1:
            if (side == 0) {
                SetVoiceFilterType(f, 0, n);
                if (vf.ChannelMode == 1) SetVoiceFilterType(f, 1, n);
            } else {
                SetVoiceFilterType(f, 1, vf.ChannelMode == 1 ? GetParameterInt(first + 2) : n);
            }
            break;
        case 2:
            s.Cutoff = float(n);
            break;
        case 3:
            s.Q = float(n) / 1000.0f;
            break;
        case 4:
            s.Bandwidth = float(n) / 1000.0f;
            break;
        case 5:
            s.TrackSrc = int16_t(n);
            break;
        default:
            s.TrackAmt = Level(float(n));
            break;
        }
        return;
    }
    if (Index >= 84 && Index <= 124) {
        if (Index == 84) {
            FFTChannelMode = std::min(n, 1);
            SetupVoiceFFT(0, true);
            SetupVoiceFFT(1, true);
            return;
        }
        if (Index >= 105 && Index <= 114) {
            TFFTSettings& fs = Index < 110 ? FFTSettingsL : FFTSettingsR;
            fs.BandGains[(Index - 105) % 5] = Level(float(n));
            return;
        }
        if (Index >= 115 && Index <= 122) {
            const int32_t which = Index <= 118 ? 0 : 1;
            const bool src = (Index - 115) % 2 == 0;
            // 115/117 cutoff source, 116/118 its amount; 119/121 and 120/122 the bandwidth pair.
            const size_t side = size_t(((Index - 115) % 4) / 2);
            TVoiceFFT& y = VoiceFFT[side];
            if (which == 0) {
                if (src)
                    y.CutoffTrackSrc = int16_t(n);
                else
                    y.CutoffTrackAmt = Level(float(n));
            } else {
                if (src)
                    y.BandwidthTrackSrc = int16_t(n);
                else
                    y.BandwidthTrackAmt = Level(float(n));
            }
            return;
        }
        if (Index == 123 || Index == 124) {
            VoiceFFT[size_t(Index - 123)].Smooth = float(n) / 1000.0f;
            (Index == 123 ? FFTSettingsL : FFTSettingsR).Slope = float(n) / 1000.0f;
            return;
        }
        const int32_t side = (Index - 85) % 2;
        TFFTSettings& fs = side == 0 ? FFTSettingsL : FFTSettingsR;
        // A change of the left settings reaches the right filter too while it follows them.
        auto setup = [&](bool Tables) {
            if (side == 0) {
                SetupVoiceFFT(0, Tables);
                if (FFTChannelMode == 1) SetupVoiceFFT(1, Tables);
            } else if (FFTChannelMode == 0) {
                SetupVoiceFFT(1, Tables);
            }
        };
        switch (Index - side) {
        case kFFTEnabledL:
            fs.Enabled = n > 0;
            setup(true);
            BuildVoiceChain();
            break;
        case kFFTModeL:
            fs.FilterType = n;
            break;
        case kFFTSizeL:
            fs.Size = FFTPoints(n);
            setup(true);
            break;
        case kFFTWindowL:
            fs.OverlapFraction = float(n) / 1000.0f;
            setup(false);
            break;
        case kFFTCutoffL:
            fs.Cutoff = float(n) / 1000.0f;
            break;
        case kFFTFineL:
            fs.CutoffOffset = float(n) / 10000.0f;
            break;
        case kFFTBandwidthL:
            fs.Bandwidth = float(n) / 1000.0f;
            break;
        case kFFTBandwidthFineL:
            fs.BandwidthOffset = float(n) / 10000.0f;
            break;
        case kFFTBaseL:
            fs.LowLimit = float(n) / 1000.0f;
            break;
        case kFFTRangeL:
            fs.HighLimit = float(n) / 1000.0f;
            break;
        default:
            break;
        }
        return;
    }
    if (Index >= 125 && Index <= 133) {
        TVoicePitchShift& p = VoicePitchShift;
        if (Index == 125) {
            p.ChannelMode = int16_t(n);
            BuildVoiceChain();
            return;
        }
        const size_t side = Index >= 130 ? 1 : 0;
        switch ((Index - 126) % 4) {
        case 0:
            p.Mode[side] = n;
            if (side == 0) p.Factor = n < 2 ? 1.0f : 12.0f;
            BuildVoiceChain();
            break;
        case 1:
            p.Coarse[side] = float(n);
            break;
        case 2:
            p.Fine[side] = float(n) / 1000.0f;
            break;
        default:
            p.ShiftFrq[side] = float(n) / 1000.0f;
            break;
        }
        return;
    }
    if (Index >= 151 && Index <= 162) {
        TVoiceDistortion& d = VoiceDist;
        switch (Index) {
        case 151:
            d.On = Switch(n);
            BuildVoiceChain();
            break;
        case 152:
            d.Type = int16_t(n);
            BuildVoiceChain();
            break;
        case 153:
            d.Gain = v / 1000.0f;
            break;
        case 154:
            d.GainFine = v / 10000.0f;
            break;
        case 155:
            d.InpVol = v / 1000.0f;
            break;
        case 156:
        case 157:
        case 158:
            SetClipCurve(d.Clip, float(GetParameterInt(158)) / 1000.0f, float(GetParameterInt(157)) / 1000.0f,
                         Level(float(GetParameterInt(156))));
            break;
        case 159:
            d.ClipMode = int16_t(n);
            BuildVoiceChain();
            break;
        case 160:
            d.DryWet = v / 1000.0f;
            break;
        case 161:
            d.TrackSrc = int16_t(n);
            break;
        default:
            d.TrackAmt = Level(v);
            break;
        }
        return;
    }
    if (Index >= 163 && Index <= 167) {
        ApplyOrder(n, 4, nullptr, &VoiceStageOrder[size_t(Index - 163)], -1);
        return;
    }
    if (Index >= 6285 && Index <= 6476) {
        const int32_t cell = (Index - 6285) % 64, d = cell / 8, s = cell % 8;
        const int32_t kind = (Index - 6285) / 64;
        auto& m = kind == 0 ? FMMatrix : kind == 1 ? RMMatrix : SynchMatrix;
        m[size_t(d)][size_t(s)] = Level(v);
        if (kind == 0)
            RebuildFMSources(d);
        else if (kind == 1)
            RebuildRMSources(d);
        else
            RebuildSynchSources(d);
        return;
    }
    if (Index >= 8054 && Index <= 8058) {
        TriggerLevels[size_t(Index - 8054)] = Level(v);
        return;
    }
    // Every record takes the card's value; some ask each slot for new routines.
    auto all = [&](auto Field, auto Value, bool Routines) {
        for (int32_t o = 0; o < kOscCount; ++o) {
            OscSettings[size_t(o)].*Field = Value;
            if (Routines) RequestOscRoutines(o);
        }
    };
    auto crossSwitch = [&](uint8_t& Switch_, void (TPAMSynth::*Rebuild)()) {
        const uint8_t on = Switch(n);
        if (on == Switch_) return;
        Switch_ = on;
        (this->*Rebuild)();
    };
    switch (Index) {
    case 6246:
        FXDryMixOn = Switch(n);
        break;
    case 6247:
        all(&TPAMOscSettings::Detune1Reverse, Switch(n), true);
        break;
    case 6248:
        all(&TPAMOscSettings::Detune2Reverse, Switch(n), true);
        break;
    case 6249:
        AmpTrackSrc = int16_t(n);
        break;
    case 6250:
        AmpTrackAmt = Level(float(n));
        break;
    case 6251:
        PanTrackSrc = int16_t(n);
        break;
    case 6252:
        PanTrackAmt = Level(float(n));
        break;
    case 6253:
        PitchTrackSrc = int16_t(n);
        break;
    case 6254:
        PitchTrackAmt = Level(float(n));
        break;
    case 6255:
        SoftPedalFactor = float(n) / 1000.0f;
        break;
    case 6256:
        Hold2Amount = float(n) / 100.0f;
        break;
    case 6257:
        GlobalSpeed = float(n) / 100.0f;
        break;
    case 6258:
        GlobalSpeedMode = int16_t(n);
        break;
    case 6259:
        GlobalSpeedTrkSrc = int16_t(n);
        break;
    case 6260:
        GlobalSpeedTrkAmt = Level(float(n));
        break;
    case 6261:
        KeyAmount = float(n) / 100.0f;
        break;
    case 6262:
        VelocityAmount = float(n) / 100.0f;
        break;
    case 6263:
        GlidePitchAmt = float(n) / 100.0f;
        break;
    case 6264:
        PitchBend2Pitch = float(n) / 100.0f;
        break;
    case 6265:
        crossSwitch(FMEnabled, &TPAMSynth::RebuildAllFMSources);
        break;
    case 6271:
        crossSwitch(RMEnabled, &TPAMSynth::RebuildAllRMSources);
        break;
    case 6279:
        crossSwitch(SynchEnabled, &TPAMSynth::RebuildAllSynchSources);
        break;
    case 6266:
        all(&TPAMOscSettings::FMAmp, Level(v), false);
        break;
    case 6272:
        all(&TPAMOscSettings::RMAmp, Level(v), false);
        break;
    case 6280:
        all(&TPAMOscSettings::SynchAmp, Level(v), false);
        break;
    case 6267:
        all(&TPAMOscSettings::FMMixMode, n, true);
        break;
    case 6270:
        all(&TPAMOscSettings::FMFunction, n, true);
        break;
    case 6273:
        all(&TPAMOscSettings::GlobalRMMode, n, true);
        break;
    case 6281:
        all(&TPAMOscSettings::SynchFunction, n, true);
        break;
    case 6283:
        all(&TPAMOscSettings::SynchMixMode, n, true);
        break;
    case 6268:
        all(&TPAMOscSettings::FMMixClipMode, n, false);
        break;
    case 6275:
        all(&TPAMOscSettings::RMMixMode, n, false);
        break;
    case 6276:
        all(&TPAMOscSettings::RMClipMode, n, false);
        break;
    case 6269:
        all(&TPAMOscSettings::FMMixClip, Level(float(n)), false);
        break;
    case 6274:
        all(&TPAMOscSettings::RMDCOffset, float(n) / 1000.0f, false);
        break;
    case 6277:
        all(&TPAMOscSettings::RMClip, float(n) / 1000.0f, false);
        break;
    case 6278:
        all(&TPAMOscSettings::RMClipTo, float(n) / 1000.0f, false);
        break;
    case 6282:
        all(&TPAMOscSettings::SynchDCThreshhold, v / 1000.0f, false);
        break;
    default:
        break;
    }
}

} // namespace pam
