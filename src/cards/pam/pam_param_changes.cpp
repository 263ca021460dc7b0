// Parameter routing of the Universal card: every change is converted once into the slot's
// settings record, a card field or the voices' objects; derived state is only requested.

#include <algorithm>
#include <cmath>

#include "cards/pam/pam_param_setters.h"
#include "dsp/dsp_oscillator_node.h"
#include "foundation/conversions.h"

namespace pam {

namespace {

constexpr auto Level = &TPAMSynth::Setters::Level;
constexpr auto Switch = &TPAMSynth::Setters::Switch;
constexpr auto FFTPoints = &TPAMSynth::Setters::FFTPoints;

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

void TPAMSynth::SetOscBank(int32_t Osc) { SetOscBanks(1u << uint32_t(Osc)); }

void TPAMSynth::SetAllOscBanks()
{
    PreparePlayers();
    SetOscBanks((1u << uint32_t(kOscCount)) - 1);
}

// One step under the lock and, while blocks run, one build for all the slots: the rack's
// notice of new banks holds its lock around this.
void TPAMSynth::SetOscBanks(uint32_t Slots)
{
    const auto each = [Slots](auto&& Fn) {
        for (int32_t o = 0; o < kOscCount; ++o)
            if (Slots & (1u << uint32_t(o))) Fn(o);
    };
    each([this](int32_t o) { OscSettings[size_t(o)].BankNumber = LoadedBank; });
    if (InUpdate()) return;
    {
        cards::PluginLock lock(*this);
        each([this](int32_t o) { ForSlotOsc(o, [](TDSPPAMOsc& x) { x.MarkSamplerReconfigure(); }); });
    }
    // The sampler voice is set up with the resources, off the render.
    if (!ResourcesInPlace())
        RequestResources(Slots, 0);
    else
        each([this](int32_t o) { ApplyOscResources(o); });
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
    // Players still offered were made for the old rate: the live ones grow in place instead.
    if (PlayerSwap.Waiting()) {
        PlayerSwap.Withdraw();
        ReservePlayers();
    }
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

bool TPAMSynth::Setters::ApplyOsc(TPAMSynth& C, int32_t K, int32_t Slot, int32_t Index)
{
    const TOscParamRow& row = OscParamRows()[size_t(K)];
    if (!row.Set) return false;
    row.Set({C, C.OscSettings[size_t(Slot)], Slot, K, K - row.First, C.GetParameterInt(Index), C.GetParameter(Index),
             OscParamIndex(Slot, 0)});
    return true;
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
    // Every row that sets something ends with the rebuild; the reserved one asks for nothing.
    if (Setters::ApplyOsc(*this, K + kFirstPAMOffset, Osc, Index)) RequestOscRebuild(Osc);
}

void TPAMSynth::ApplyOscFormant(int32_t K, int32_t Osc, int32_t Index)
{
    Setters::ApplyOsc(*this, K + kFirstFormantOffset, Osc, Index);
}

void TPAMSynth::ApplyOscEnvelope3(int32_t K, int32_t Osc, int32_t Index)
{
    Setters::ApplyOsc(*this, K + kFirstEnv3Offset, Osc, Index);
}

void TPAMSynth::ApplyOscEnvelope9(int32_t K, int32_t Osc, int32_t Index)
{
    Setters::ApplyOsc(*this, K + kFirstEnv9Offset, Osc, Index);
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

bool TPAMSynth::Setters::ApplyCard(TPAMSynth& C, int32_t Index)
{
    const TCardParamRow* row = CardParamRowOf(Index);
    if (!row || !row->Set) return false;
    row->Set({C, Index, Index - row->First, C.GetParameterInt(Index), C.GetParameter(Index)});
    return true;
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
