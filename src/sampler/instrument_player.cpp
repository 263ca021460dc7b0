#include "sampler/instrument_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "dsp/butterworth_flt32.h"
#include "dsp/filter_base.h"
#include "foundation/conversions.h"
#include "sampler/block_mix.h"
#include "sampler/sampler.h"

namespace {

// Frames the read routines look past their position.
constexpr int32_t kReadTaps = 3;
constexpr float kStepMargin = 8.0f;
constexpr float kMinStep = 0.001f;
constexpr int32_t kHold2Controller = 69;
constexpr int32_t kReleaseStage = 9;
constexpr int32_t kSoundFontKind = 1; // the file kind of a SoundFont bank
// The first low-pass type, one biquad on a record; the type a SoundFont's filter plays on.
constexpr int16_t kButterworthLowPass = 0;

float Reciprocal(float v) { return v == 0.0f ? 0.0f : 1.0f / v; }

bool Idle(const TEnvStages& e) { return e.State == TEnvStages::kStopped || e.Routine == dsp::TEnvRoutine::Silent; }

bool OffOrReleasing(const TEnvStages& e) { return Idle(e) || e.CurrentStage >= kReleaseStage; }

// Frames of a sample the readers may use: its length bounded by the data it holds.
int32_t PlayableFrames(const TSBSample& s)
{
    const int32_t channels = s.Channels();
    const int64_t held = int64_t(s.PlayValueCount()) / channels - kReadTaps;
    return int32_t(std::clamp<int64_t>(std::min<int64_t>(int64_t(s.Header.Length) / channels, held), 0, INT32_MAX));
}

void SetStages(TEnvStages& e, const int32_t (&ms)[9], float level)
{
    static constexpr int kStage[9] = {0, 1, 2, 3, 4, 5, 6, 7, kReleaseStage};
    for (int k = 0; k < 9; ++k)
        e.Stage(kStage[k]).SetLength(ms[k]);
    e.SetLevel(std::clamp(level, 0.0f, 1.0f));
}

// A SoundFont's sustain counts its attenuation on the format's 100 dB scale (1000 cB, full);
// its decay and release fall the 96 dB of 16-bit samples per decay and release time, as the
// reference player has them. The zone's decibel curve spans 60 dB.
constexpr float kSoundFontRangeDb = 100.0f;
constexpr float kSoundFontFallDb = 96.0f;
constexpr float kCurveRangeDb = 60.0f;
// The format's release falls on to full attenuation, past the curve's -60 dB end: it runs on
// the curve squared, which spans 120 dB, and the zone ends when it is 96 dB down.
constexpr float kReleaseRangeDb = 120.0f;
constexpr float kReleaseEndPosition = 1.0f - kSoundFontFallDb / kReleaseRangeDb;

// The card's velocity level is v (v + 1) / 2 of v = velocity / 127; a SoundFont's default
// velocity modulator attenuates 40 log10(127 / velocity) dB, a level of v squared.
float SoundFontVelocityFactor(int32_t Velocity)
{
    const float v = std::clamp(float(Velocity), 1.0f, 127.0f) / 127.0f;
    return 2.0f * v / (v + 1.0f);
}

// A SoundFont zone pans at constant power, as the format's players do, at the card's level
// in the middle: hard to one side it gives that side 1 / sqrt 2 where the card's rule gives 1.
void SoundFontPan(float Pan, float& Left, float& Right)
{
    const float a = Pan * std::numbers::pi_v<float> * 0.5f;
    Left = std::cos(a) * std::numbers::sqrt2_v<float> * 0.5f;
    Right = std::sin(a) * std::numbers::sqrt2_v<float> * 0.5f;
}

// A SoundFont's modulation envelope as the zone's pitch and cutoff take it for the coming
// block: its value halfway through the block, and in the attack the format's convex curve,
// 1 + 5/12 log10 t of the attack's elapsed share t, which on a pitch in cents rises about
// linearly in Hz (the card's own attack eases out).
float SoundFontModEnvValue(const TEnvStages& e)
{
    if (e.State == TEnvStages::kStopped || e.CurrentStage < 0 || e.CurrentStage >= e.StageCount()) return e.Output;
    const TEnvStage& s = e.Stages[size_t(e.CurrentStage)];
    if (e.CurrentStage == 1 && s.EffectiveLength > 0) {
        const float t = std::min((float(s.Counter) + 0.5f) / float(s.EffectiveLength), 1.0f);
        return std::max(0.0f, 1.0f + 5.0f / 12.0f * std::log10(t));
    }
    const bool linear = s.Routine == dsp::TStageRoutine::LinearRamp || s.Routine == dsp::TStageRoutine::LinearTick;
    return linear ? std::clamp(e.Output + 0.5f * s.Increment, 0.0f, 1.0f) : e.Output;
}

// The filter of a type for one of a zone's four: the current one when it has the type, else
// the one Reserve built for it; a type none was built for (an edit or an override since) turns
// the current one, which builds the new filter now.
TDSPMultiFilter* FilterOfType(std::vector<std::unique_ptr<TDSPMultiFilter>>& set, TDSPMultiFilter* current, float type)
{
    const int16_t index = int16_t(RoundF(std::clamp(type, 0.0f, float(kMultiFilterTypeCount - 1))));
    if (current->FilterType() == index) return current;
    for (auto& f : set)
        if (f->FilterType() == index) return f.get();
    current->SetFilterType(type);
    return current;
}

// The zone's curve: the 60 dB scale when DbLog is set, then squared LogAmount times (0..8).
void SetCurveShape(TEnvStages& e, uint8_t dbLog, uint8_t logAmount)
{
    const bool decibel = dbLog != 0;
    const int32_t squarings = std::min<int32_t>(logAmount, dsp::kStageCurveSquarings - 1);
    if (e.CurveTable && e.CurveFlag == decibel && e.CurveSquarings == squarings) return;
    e.CurveFlag = decibel;
    e.CurveSquarings = squarings;
    e.CurveTable = nullptr;
    e.RecalcPending = true;
}

} // namespace

TDSPSamplerInstr::TDSPSamplerInstr()
{
    // Zones pick their curve at note start, on the audio thread: every table is built now.
    for (const bool decibel : {false, true})
        for (int32_t k = 0; k < dsp::kStageCurveSquarings; ++k)
            dsp::StageCurve(decibel, k);
}

TDSPSamplerInstr::~TDSPSamplerInstr() { Active.clear(); }

float TDSPSamplerInstr::VelocityCutoffFactor(int32_t velocity)
{
    float cents = float(velocity - 64) / 64.0f * 2000.0f;
    if (cents > 0.0f) cents *= 0.125f;
    return std::exp2(cents / 1200.0f);
}

SampleReadRoutine TDSPSamplerInstr::ZoneKernel(const TSBZoneParams& p, bool stereo, int32_t loopType, int32_t q,
                                               bool exporting)
{
    // An export has the time: its best quality reads every zone with the six-point kernel.
    if (exporting && q == 6) return stereo ? &ReadStereoOsculating6 : &ReadMonoOsculating6;
    if (stereo || q <= 2 || (loopType != 0 && loopType != 1)) return &ReadMonoLinear;
    const bool filter1Only = !p.Filter2On && !p.Shape1On && !p.Shape2On && !p.DistOn;
    const auto small = [](float v) { return std::fabs(v) < 0.001f; };
    const bool simple = p.Env2On == 1 && p.Filter1On == 1 && filter1Only && !p.PitchAttackOn && !p.PitchReleaseOn &&
                        !p.PitchGlideOn && p.LFO1On == 1 && p.LFO2On == 1 && !p.LFO3On && !p.LFO1PitchMode &&
                        !p.LFO2PitchMode && !p.Flt1ModMode && !p.Flt2ModMode && small(p.VolEnv2) &&
                        small(p.Filter1CToEnv1) && small(p.KeyToFlt1Cutoff) && small(p.Filter1CToLFO2) &&
                        small(p.Env1ToPitch) && small(p.KeyToVol);
    if (simple) {
        if (q == 6) return &ReadMonoOsculating6;
        if (q == 5 && loopType == 1) return &ReadMonoOsculating4;
        return &ReadMonoCubic;
    }
    if (p.Env2On != 1 && filter1Only && loopType == 1) return &ReadMonoCubic;
    return &ReadMonoLinear;
}

void TDSPSamplerInstr::SetInfo(TDSPRateInfo& record)
{
    TDSPSamplerControl::SetInfo(record);
    ReallocScratch();
}

void TDSPSamplerInstr::ReallocScratch()
{
    const size_t n = size_t(std::max(Info->BlockLength, 0) + kWorkSpare);
    if (ScratchLeft.size() != n) ScratchLeft.assign(n, 0.0f);
    if (ScratchRight.size() != n) ScratchRight.assign(n, 0.0f);
    for (auto& p : Parts)
        ApplyRate(*p);
}

void TDSPSamplerInstr::ApplyRate(TSamplerZoneParts& parts)
{
    parts.Env1.SetRateInfo(*Info);
    parts.Env2.SetRateInfo(*Info);
    for (auto& set : parts.FilterSets)
        for (auto& f : set)
            f->SetInfo(*Info);
    for (TDSPControl* d : std::initializer_list<TDSPControl*>{&parts.DistortionL, &parts.DistortionR, &parts.Shaper1L,
                                                              &parts.Shaper2L, &parts.Shaper1R, &parts.Shaper2R})
        d->SetInfo(*Info);
    // Stepped once per millisecond on the control rate, hence the tenfold frequencies.
    for (TDSPOscillator& lfo : parts.LFO)
        lfo.SetInfo(LFORateInfo);
}

void TDSPSamplerInstr::SetLFO1Frequency(TSamplerZoneState& z)
{
    const float rate =
        std::clamp(NoteToHz(z.Params->LFO1Freq) * (*ChannelParams)[smp::cp::kLfoRateScale], 0.001f, 100.0f);
    z.Parts->LFO[0].SetFrequency(10.0f * rate);
}

void TDSPSamplerInstr::ClearSource()
{
    Candidates.clear();
    Active.clear();
    FirstZones.fill(nullptr);
}

void TDSPSamplerInstr::AddCandidate(TSBPresetZone* pz, TSBInstrumentZone* iz, int32_t index, bool soundFont)
{
    TSBSample* s = iz->Sample();
    if (!s || PlayableFrames(*s) < 1) return;
    TSamplerZoneState z;
    z.PresetZone = pz;
    z.InstrumentZone = iz;
    z.Sample = s;
    z.ZoneIndex = index;
    z.Params = pz ? nullptr : &iz->Params;
    z.SoundFontZone = soundFont;
    Candidates.push_back(z);
}

TSBPreset* TDSPSamplerInstr::FindPreset(const TSamplerBanks& banks, int32_t bank, int32_t program) const
{
    TSBPreset* preset = BankNumber >= 0 ? banks.FindPreset(BankNumber, bank, program, Percussion != 0, true)
                        : PresetByIndex ? banks.PresetAt(bank, program)
                                        : banks.FindGlobalPreset(bank, program, Percussion != 0, true);
    return preset && preset->CanPlay() ? preset : nullptr;
}

template <class Visit>
void TDSPSamplerInstr::ForEachSourceZone(TSBPreset* preset, TSBInstrument* instrument, Visit visit)
{
    const auto zones = [&visit](TSBPresetZone* pz, TSBInstrument& instr) {
        const bool soundFont = instr.Bank.FileKind() == kSoundFontKind;
        for (int32_t j = 0; j < instr.Count(); ++j)
            if (TSBInstrumentZone* iz = instr.Get(j)) {
                TSBSample* s = iz->Sample();
                if (s && PlayableFrames(*s) >= 1) visit(pz, iz, s, j, soundFont);
            }
    };
    if (preset) {
        for (int32_t p = 0; p < preset->Count(); ++p)
            if (TSBPresetZone* pz = preset->Get(p))
                if (TSBInstrument* instr = pz->Instrument()) zones(pz, *instr);
    } else if (instrument) {
        zones(nullptr, *instrument);
    }
}

void TDSPSamplerInstr::LoadSource(int32_t bank, int32_t program)
{
    Bank = bank;
    Program = program;
    HasSource = 0;
    ClearSource();
    if (!PlayingBanks) return;
    const TSamplerBanks& banks = PlayingBanks->Banks;
    TSBInstrument* instr = nullptr;
    if (PresetMode == 1) {
        Preset = FindPreset(banks, bank, program);
        if (!Preset) return;
    } else {
        instr = banks.InstrumentAt(bank, program);
        if (!instr) return;
        Preset = nullptr;
    }
    ForEachSourceZone(Preset, instr,
                      [this](TSBPresetZone* pz, TSBInstrumentZone* iz, TSBSample*, int32_t j, bool soundFont) {
                          AddCandidate(pz, iz, j, soundFont);
                      });
    HasSource = Candidates.empty() ? 0 : 1;
    Active.reserve(Candidates.size()); // note starts then add no room
    ReallocScratch();
}

void TDSPSamplerInstr::FollowNewerBanks()
{
    smp::PlayBanksPublisher* from = PlayingFrom;
    const smp::PlayBanks* next = from->Acquire();
    if (!next || next == PlayingBanks) {
        from->Release(next);
        return;
    }
    PassedGeneration = next->Generation;
    // The same source in the newer copy, zone for zone with the same samples: the note then
    // reads the zones' new parameter blocks from its next millisecond on. Any other edit (zones
    // added or gone, a sample's values replaced) leaves the note on the copy it started on.
    TSBPreset* preset = nullptr;
    TSBInstrument* instr = nullptr;
    if (PresetMode == 1)
        preset = FindPreset(next->Banks, Bank, Program);
    else
        instr = next->Banks.InstrumentAt(Bank, Program);
    size_t n = 0;
    bool same = (preset != nullptr) == (Preset != nullptr) && (preset || instr);
    if (same)
        ForEachSourceZone(preset, instr, [&](TSBPresetZone* pz, TSBInstrumentZone*, TSBSample* s, int32_t j, bool) {
            const TSamplerZoneState* z = n < Candidates.size() ? &Candidates[n] : nullptr;
            same = same && z && z->ZoneIndex == j && (z->PresetZone != nullptr) == (pz != nullptr) &&
                   z->Sample->Shared == s->Shared && z->Sample->Header.Length == s->Header.Length &&
                   z->Sample->Wave.Header.Channels == s->Wave.Header.Channels;
            ++n;
        });
    if (!same || n != Candidates.size()) {
        from->Release(next);
        return;
    }
    n = 0;
    ForEachSourceZone(preset, instr, [&](TSBPresetZone* pz, TSBInstrumentZone* iz, TSBSample* s, int32_t j, bool) {
        TSamplerZoneState& z = Candidates[n++];
        z.InstrumentZone = iz;
        z.Sample = s;
        if (!pz) {
            z.Params = &iz->Params;
        } else {
            // The copy made every combined block when it was published: reading one allocates
            // nothing. A zone the note did not start keeps none (a note start sets it).
            z.PresetZone = pz;
            const auto& cache = pz->Cache;
            if (z.Params) z.Params = size_t(j) < cache.size() ? cache[size_t(j)].Block.get() : nullptr;
        }
    });
    Preset = preset;
    from->Release(PlayingBanks);
    PlayingBanks = next;
    PlayingGeneration = next->Generation;
}

void TDSPSamplerInstr::ApplyPendingSource()
{
    TakeCurrentBanks();
    if (!SourcePending) return;
    SourcePending = 0;
    LoadSource(int32_t(SourceBank), int32_t(SourceProgram));
}

void TDSPSamplerInstr::SetStartPosition(float fraction)
{
    for (int32_t k = 0; k < int32_t(Active.size()); ++k) {
        TSamplerZoneState& z = ActiveZone(k);
        if (z.ZonePhase == 2) continue;
        z.Read.Position =
            std::clamp(float(z.Start) + fraction * float(z.Read.LoopEnd - z.Start), 0.0f, float(z.Read.LoopEnd));
    }
}

void TDSPSamplerInstr::FastRelease()
{
    if (!Started || !HasSource || NotePhase == TNotePhase::Finished) return;
    for (int32_t k = 0; k < int32_t(Active.size()); ++k) {
        TSamplerZoneState& z = ActiveZone(k);
        if (z.ZonePhase != 2) z.Parts->Env1.FastRelease();
    }
}

void TDSPSamplerInstr::StartNote()
{
    ApplyPendingSource();
    TDSPSamplerControl::StartNote();
    Active.clear();
    for (int32_t i = 0; i < int32_t(Candidates.size()); ++i) {
        TSamplerZoneState& z = Candidates[size_t(i)];
        if (z.PresetZone) {
            const TSBZoneParams& pp = z.PresetZone->Params;
            const TSBZoneParams& unset = PresetZoneDefaults;
            const int32_t kl = pp.KeyLow == unset.KeyLow ? 0 : pp.KeyLow;
            const int32_t kh = pp.KeyHigh == unset.KeyHigh ? 127 : pp.KeyHigh;
            const int32_t vl = pp.VelLow == unset.VelLow ? 0 : pp.VelLow;
            const int32_t vh = pp.VelHigh == unset.VelHigh ? 127 : pp.VelHigh;
            if (Key < kl || Key > kh || Velocity < vl || Velocity > vh) continue;
            const TSBInstrument* instr = z.PresetZone->Instrument();
            // A zone list that changed since the cache was sized: every block is rebuilt.
            if (instr && z.PresetZone->Cache.size() != size_t(instr->Count())) z.PresetZone->Refresh();
            z.PresetZone->CombinedParams(z.ZoneIndex);
            const auto& cache = z.PresetZone->Cache;
            z.Params = size_t(z.ZoneIndex) < cache.size() ? cache[size_t(z.ZoneIndex)].Block.get() : nullptr;
        }
        const TSBZoneParams* p = z.Params;
        if (!p || !z.Sample || (PresetMode == 1 && !Preset)) continue;
        if (Key < p->KeyLow || Key > p->KeyHigh || Velocity < p->VelLow || Velocity > p->VelHigh) continue;
        const size_t slot = Active.size();
        // More layers than the banks offered when the room was made (an edit since): made
        // now and reused by later notes.
        if (Parts.size() <= slot) Parts.push_back(MakeParts());
        z.Parts = Parts[slot].get();
        SetupZone(z);
        Active.push_back(i);
    }
    for (size_t k = 0; k < FirstZones.size(); ++k)
        FirstZones[k] = k < Active.size() ? &Candidates[size_t(Active[k])] : nullptr;
    if (!Started) Trigger();
}

std::unique_ptr<TSamplerZoneParts> TDSPSamplerInstr::MakeParts()
{
    auto parts = std::make_unique<TSamplerZoneParts>();
    for (auto& set : parts->FilterSets)
        set.push_back(std::make_unique<TDSPMultiFilter>());
    parts->Filter1L = parts->FilterSets[0][0].get();
    parts->Filter2L = parts->FilterSets[1][0].get();
    parts->Filter1R = parts->FilterSets[2][0].get();
    parts->Filter2R = parts->FilterSets[3][0].get();
    for (TEnvStages* e : {&parts->Env1, &parts->Env2})
        dsp::SetupSamplerStages(*e, false);
    parts->Env2.SetLongMode(true);
    for (TDSPOscillator& lfo : parts->LFO)
        lfo.SetAmplitude(1.0f);
    ApplyRate(*parts);
    return parts;
}

void TDSPSamplerInstr::Reserve(const TSamplerPlayRoom& room)
{
    Candidates.reserve(size_t(std::max(room.Zones, 0)));
    Active.reserve(size_t(std::max(room.Zones, 0)));
    while (Parts.size() < size_t(std::max(room.Layers, 0)))
        Parts.push_back(MakeParts());
    for (auto& parts : Parts)
        for (size_t k = 0; k < parts->FilterSets.size(); ++k) {
            auto& set = parts->FilterSets[k];
            const uint64_t types = room.FilterTypes[k % 2]; // filter 1 and 2 alternate
            for (int16_t t = 0; t < kMultiFilterTypeCount; ++t) {
                if (!(types >> t & 1u) ||
                    std::any_of(set.begin(), set.end(), [t](const auto& f) { return f->FilterType() == t; }))
                    continue;
                auto f = std::make_unique<TDSPMultiFilter>();
                f->SetFilterType(float(t));
                f->SetInfo(*Info);
                set.push_back(std::move(f));
            }
        }
}

TSamplerPlayRoom TDSPSamplerInstr::PrepareBanks(TSampler& sampler)
{
    // The banks are the window thread's alone; players read the sampler's play copy, made here
    // when no edit has made one yet.
    if (sampler.Playback.Generation() == 0) sampler.PublishBanks();
    TSamplerPlayRoom room;
    std::array<int32_t, 128> layers{};
    const auto cover = [&layers](int32_t low, int32_t high) {
        for (int32_t k = std::max(low, 0); k <= std::min(high, 127); ++k)
            ++layers[size_t(k)];
    };
    const auto close = [&](int32_t zones) {
        room.Zones = std::max(room.Zones, zones);
        room.Layers = std::max(room.Layers, *std::max_element(layers.begin(), layers.end()));
        layers.fill(0);
    };
    const auto useFilters = [&room](const TSBZoneParams& p) {
        const uint8_t types[2] = {p.Filter1Type, p.Filter2Type};
        for (int k = 0; k < 2; ++k) // a filter takes the highest type for a larger one
            room.FilterTypes[k] |= uint64_t(1) << std::min<int32_t>(types[k], kMultiFilterTypeCount - 1);
    };
    const TSBZoneParams& unset = PresetZoneDefaults;
    const TSamplerBanks& banks = sampler.Banks;
    for (int32_t b = 0; b < banks.Count(); ++b) {
        TSamplerBank* bank = banks.Get(b);
        if (!bank) continue;
        for (int32_t i = 0; i < bank->Presets.Count(); ++i) {
            TSBPreset* preset = bank->Presets.Get(i);
            if (!preset) continue;
            int32_t zones = 0;
            for (int32_t p = 0; p < preset->Count(); ++p) {
                TSBPresetZone* pz = preset->Get(p);
                const TSBInstrument* instr = pz ? pz->Instrument() : nullptr;
                if (!instr) continue;
                if (pz->Cache.size() != size_t(instr->Count())) pz->Refresh();
                const TSBZoneParams& pp = pz->Params;
                const int32_t kl = pp.KeyLow == unset.KeyLow ? 0 : pp.KeyLow;
                const int32_t kh = pp.KeyHigh == unset.KeyHigh ? 127 : pp.KeyHigh;
                for (int32_t j = 0; j < instr->Count(); ++j) {
                    if (!instr->Get(j)) continue;
                    ++zones;
                    pz->CombinedParams(j);
                    if (const TSBZoneParams* z = pz->Cache[size_t(j)].Block.get()) {
                        cover(std::max(kl, int32_t(z->KeyLow)), std::min(kh, int32_t(z->KeyHigh)));
                        useFilters(*z);
                    }
                }
            }
            close(zones);
        }
        for (int32_t i = 0; i < bank->Instruments.Count(); ++i) {
            const TSBInstrument* instr = bank->Instruments.Get(i);
            if (!instr) continue;
            int32_t zones = 0;
            for (int32_t j = 0; j < instr->Count(); ++j)
                if (const TSBInstrumentZone* iz = instr->Get(j)) {
                    ++zones;
                    cover(iz->Params.KeyLow, iz->Params.KeyHigh);
                    useFilters(iz->Params);
                }
            close(zones);
        }
    }
    return room;
}

void TDSPSamplerInstr::SetupZone(TSamplerZoneState& z)
{
    const TSBZoneParams& p = *z.Params;
    const TSBSample& s = *z.Sample;
    const TChannelParamsRecord& c = *ChannelParams;
    const float t = NoteRecord->TimeFactor;
    TEnvStages& e1 = z.Parts->Env1;
    TEnvStages& e2 = z.Parts->Env2;

    TSamplerZoneParts& parts = *z.Parts;
    const int32_t typeOverride = int32_t(c[smp::cp::kFilterTypeOverride]);
    const float type1 = typeOverride >= 1 ? float(typeOverride - 1) : float(p.Filter1Type);
    parts.Filter1L = FilterOfType(parts.FilterSets[0], parts.Filter1L, type1);
    parts.Filter2L = FilterOfType(parts.FilterSets[1], parts.Filter2L, float(p.Filter2Type));
    parts.Filter1R = FilterOfType(parts.FilterSets[2], parts.Filter1R, type1);
    parts.Filter2R = FilterOfType(parts.FilterSets[3], parts.Filter2R, float(p.Filter2Type));
    for (TDSPMultiFilter* f : {parts.Filter1L, parts.Filter1R}) {
        f->Filter().SetResonance(p.Filter1Q);
        f->Filter().SetBandwidth(p.Filter1B);
    }
    for (TDSPMultiFilter* f : {parts.Filter2L, parts.Filter2R}) {
        f->Filter().SetResonance(p.Filter2Q);
        f->Filter().SetBandwidth(p.Filter2B);
    }
    for (TDSPMultiFilter* f : {parts.Filter1L, parts.Filter2L, parts.Filter1R, parts.Filter2R})
        f->ClearBuffers();
    const bool lowPass = parts.Filter1L->FilterType() == kButterworthLowPass;
    TDSPMultiFilter* filter1[2] = {parts.Filter1L, parts.Filter1R};
    for (int k = 0; k < 2; ++k)
        z.LowPass1[k] = lowPass ? &static_cast<dsp::TRecordBiquadFilter&>(filter1[k]->Filter()).Biquad : nullptr;
    z.LowPass1Open = false;
    z.SetCutoff1 = z.SetQ1 = z.SetCutoff2 = TSamplerZoneState::kNotSet;
    z.StepNote = z.PanOf = z.Cutoff1Hz = z.Cutoff1Velocity = z.Cutoff1AddNote = TSamplerZoneState::kNotSet;
    const float delayScale = c[smp::cp::kLfoDelayScale];
    const float wait = delayScale == 1.0f ? p.LFO1Hold : delayScale * std::max(p.LFO1Hold, 1.0f);
    z.LFO1Wait = int32_t(std::lround(std::min(wait, 1024000.0f)));
    z.LastLFO1RateFactor = c[smp::cp::kLfoRateScale];
    SetLFO1Frequency(z);
    parts.LFO[1].SetFrequency(10.0f * NoteToHz(p.LFO2Freq));
    parts.LFO[2].SetFrequency(10.0f * NoteToHz(p.LFO3Freq));
    const uint8_t waves[3] = {p.LFO1Wave, p.LFO2Wave, p.LFO3Wave};
    const float amps[3] = {p.LFO1Amp, p.LFO2Amp, p.LFO3Amp};
    for (int k = 0; k < 3; ++k) {
        if (parts.LFO[k].WaveformValue != float(waves[k])) parts.LFO[k].SetWaveform(float(waves[k]));
        parts.LFO[k].SetAmplitude(amps[k]);
    }
    const float f1[3] = {p.Filter1CToLFO1, p.Filter1CToLFO2, p.Filter1CToLFO3};
    const float f2[3] = {p.Filter2CToLFO1, p.Filter2CToLFO2, p.Filter2CToLFO3};
    for (int k = 0; k < 3; ++k) {
        z.Flt1LFOAmount[k] = f1[k] * (p.Flt1ModMode == 1 ? 100.0f : 1.0f);
        z.Flt2LFOAmount[k] = f2[k] * (p.Flt2ModMode == 1 ? 100.0f : 1.0f);
    }
    for (TDSPDistortion1* d : {&parts.DistortionL, &parts.DistortionR}) {
        d->SetMix(p.DistAmount);
        d->SetHighThreshold(p.DistPosThresh);
        d->SetLowThreshold(p.DistNegThresh);
        d->SetHighLevel(p.DistPosClamp);
        d->SetLowLevel(p.DistNegClamp);
    }
    for (TDSPMultiShaper1* sh : {&parts.Shaper1L, &parts.Shaper1R}) {
        sh->SetAmount(p.Shape1Amount);
        if (sh->TypeValue != float(p.Shape1Type)) sh->SetType(float(p.Shape1Type));
    }
    for (TDSPMultiShaper1* sh : {&parts.Shaper2L, &parts.Shaper2R}) {
        if (sh->TypeValue != float(p.Shape2Type)) sh->SetType(float(p.Shape2Type));
        sh->SetAmount(p.Shape2Amount);
    }
    z.Processing = p.Filter1On == 1 || p.Filter2On == 1 || p.Shape1On == 1 || p.Shape2On == 1 || p.DistOn == 1;
    // LFOs 2 and 3 with no route are not stepped (see UpdateZone): nothing to fetch for them.
    const bool routed[3] = {true,
                            p.VolToLFO2 != 0.0f || p.PanToLFO2 != 0.0f || p.PitchToLFO2 != 0.0f ||
                                z.Flt1LFOAmount[1] != 0.0f || z.Flt2LFOAmount[1] != 0.0f,
                            p.VolToLFO3 != 0.0f || p.PanToLFO3 != 0.0f || p.PitchToLFO3 != 0.0f ||
                                z.Flt1LFOAmount[2] != 0.0f || z.Flt2LFOAmount[2] != 0.0f};
    const uint8_t lfoOn[3] = {p.LFO1On, p.LFO2On, p.LFO3On};
    z.LFOsOn = 0;
    for (int k = 0; k < 3; ++k)
        if (lfoOn[k] == 1 && routed[k]) z.LFOsOn |= uint8_t(1 << k);

    z.GlideRecip = Reciprocal(p.PitchGlideLength);
    z.ScaleFactor = float(p.ScaleTune) * 0.01f;
    z.AttackRecip = Reciprocal(p.PitchAttackLength);
    z.TuneOffset = float(p.Tune) + p.FineTune + 0.01f * float(s.Header.FineTune);
    z.VelocityCutoffFactor = VelocityCutoffFactor(Velocity);

    if (!IgnoreInstrEnv) {
        SetStages(e1,
                  {p.Env1Wait, p.Env1Attack, p.Env1Hold0, p.Env1Decay, p.Env1Hold, p.Env1Attack2, p.Env1Decay2,
                   p.Env1Hold2, p.Env1Release},
                  p.Env1Sustain);
        SetStages(e2,
                  {p.Env2Wait, p.Env2Attack, p.Env2Hold0, p.Env2Decay, p.Env2Hold, p.Env2Attack2, p.Env2Decay2,
                   p.Env2Hold2, p.Env2Release},
                  p.Env2Sustain);
        z.Env2On = p.Env2On == 1;
        e1.Stage(8).SetEnabled(p.SustainOn == 1);
        e2.Stage(8).SetEnabled(p.Env2SustainOn == 1);
    } else {
        SetStages(e1, {0, 1, 0, 1, 0, 0, 0, 0, 1024000}, 1.0f);
        e2.Stage(0).SetLength(0);
        e2.Stage(2).SetLength(0);
        z.Env2On = false;
    }

    const int32_t frames = PlayableFrames(s);
    z.LoopType = p.OwnLoopType == 1 ? p.LoopType : s.Header.LoopMode;
    if (z.LoopType < 0 || z.LoopType > 3) z.LoopType = 0;
    z.ReleaseRecip = Reciprocal(p.PitchReleaseLength);
    z.RootKey = p.OwnRootKey == 1 ? p.RootKey : s.Header.RootKey;
    const uint32_t rate = s.Wave.Header.SampleRate ? s.Wave.Header.SampleRate : uint32_t(Info->SampleRate);
    z.BaseStep = float(double(rate) / double(Info->SampleRate));

    int32_t start = p.OwnSampleRange == 1 ? std::clamp(p.SampleStartOffset, 0, frames - 1) : 0;
    int32_t end = p.OwnSampleRange == 1 ? frames - p.SampleEndOffset : frames;
    end = std::clamp(end, start + 1, frames);
    z.Start = start;
    z.Read.End = end;
    if (z.LoopType != 0) {
        int32_t ls = p.OwnLoopPoints == 1 ? p.LoopStart : int32_t(s.Header.LoopStart);
        int32_t le = p.OwnLoopPoints == 1 ? p.LoopEnd : int32_t(s.Header.LoopEnd);
        le = std::clamp(le, 0, frames);
        ls = std::clamp(ls, 0, le);
        z.Read.LoopStart = ls;
        z.Read.LoopEnd = le;
    } else {
        z.Read.LoopStart = start;
        z.Read.LoopEnd = end;
    }

    z.Stereo = s.Channels() == 2;
    z.Reader = ChooseZoneReader(
        z.Stereo, z.LoopType, z.Processing,
        ZoneKernel(p, z.Stereo, z.LoopType, smp::EffectiveInterpolation(Interpolation), smp::ExportRunning()));
    z.Read.VolumeScale = p.OwnSampleScale == 1 ? p.SampleScale : s.Header.Scale;
    z.KeyVolumeFactor = 1.0f + float(KeyOffset) / 60.0f * p.KeyToVol;
    const float f = c[smp::cp::kStartOffset];
    z.Read.Position = f > 0.0f
                          ? std::clamp(float(start) + float(z.Read.LoopEnd - start) * f, 0.0f, float(z.Read.LoopEnd))
                          : float(start);
    z.Read.Direction = 1;
    z.Read.Ended = 0;
    z.ZonePhase = 0;
    // The SoundFont rule holds for the volume envelope on its decibel scale, as the import makes it.
    const bool soundFontEnv = z.SoundFontZone && !IgnoreInstrEnv && p.Env1dBLog != 0 && p.Env1Log == 0;
    z.SoundFontRule = soundFontEnv;
    z.SoundFontVelocity =
        z.SoundFontZone && KeyLevelFactor > 0.0f ? SoundFontVelocityFactor(Velocity) / KeyLevelFactor : 1.0f;
    SetCurveShape(e1, p.Env1dBLog, p.Env1Log);
    SetCurveShape(e2, p.Env2dBLog, p.Env2Log);

    if (!IgnoreInstrEnv && p.SustainOn == 1) {
        e1.Stage(0).SetTimeScale(t);
        e1.Stage(1).SetTimeScale(c[smp::cp::kAttackScale] * t);
        e1.Stage(2).SetTimeScale(TrackingFactor(p.KeyToEnv1Hold, float(KeyOffset)));
        e1.Stage(3).SetTimeScale(TrackingFactor(p.KeyToEnv1Decay, float(KeyOffset)) * c[smp::cp::kDecayScale] * t);
        for (int k = 4; k <= 7; ++k)
            e1.Stage(k).SetTimeScale(t);
        e1.Stage(kReleaseStage).SetTimeScale(c[smp::cp::kReleaseScale] * t);
        e1.SetLevel(std::clamp(p.Env1Sustain + c[smp::cp::kSustainOffset], 0.0f, 1.0f));
        e2.SetLevel(std::clamp(p.Env2Sustain + c[smp::cp::kModSustainOffset], 0.0f, 1.0f));
        e2.Stage(1).SetTimeScale(c[smp::cp::kModAttackScale]);
        e2.Stage(2).SetTimeScale(TrackingFactor(p.KeyToEnv2Hold, float(KeyOffset)));
        e2.Stage(3).SetTimeScale(TrackingFactor(p.KeyToEnv2Decay, float(KeyOffset)) * c[smp::cp::kModDecayScale]);
        e2.Stage(kReleaseStage).SetTimeScale(c[smp::cp::kModReleaseScale]);
        if (soundFontEnv) {
            // The format's sustain is an attenuation on its whole range, further down the curve;
            // the decay falls at the whole range per decay time, so it takes its share of it.
            e1.SetLevel(std::max(0.0f, 1.0f - (1.0f - e1.Level) * kSoundFontRangeDb / kCurveRangeDb));
            e1.Stage(3).SetTimeScale(e1.Stage(3).TimeScale * (1.0f - e1.Level) * kCurveRangeDb / kSoundFontFallDb);
        }
    } else {
        // The parts served another zone before: its scales (a held release among them) go.
        for (TEnvStages* e : {&e1, &e2})
            for (int k = 0; k < e->StageCount(); ++k)
                e->Stage(k).SetTimeScale(1.0f);
    }
    e1.Update();
    e2.Update();
    e1.Trigger();
    if (z.Env2On)
        e2.Trigger();
    else
        e2.Stop();
    if (Elapsed > 0) {
        e1.JumpTo(Elapsed);
        if (z.Env2On) e2.JumpTo(Elapsed);
    }
    if (IgnoreInstrEnv) {
        e1.SetFull();
        e2.SetFull();
    }
}

void TDSPSamplerInstr::Trigger()
{
    Started = 1;
    if (!HasSource) return;
    for (int32_t k = 0; k < int32_t(Active.size()); ++k) {
        TSamplerZoneState& z = ActiveZone(k);
        z.ZonePhase = 0;
        z.Read.Direction = 1;
        const uint8_t reset[3] = {z.Params->LFO1Reset, z.Params->LFO2Reset, z.Params->LFO3Reset};
        for (int n = 0; n < 3; ++n)
            if (reset[n] == 1) z.Parts->LFO[n].ResetPhase();
        if (IgnoreInstrEnv) continue; // held at full level since the zone's setup
        z.Parts->Env1.Trigger();
        if (z.Env2On)
            z.Parts->Env2.Trigger();
        else
            z.Parts->Env2.Stop();
    }
}

inline float TDSPSamplerInstr::ZoneNote(const TSamplerZoneState& z, float P, bool Released) const
{
    const TSBZoneParams& p = *z.Params;
    float n = float(z.RootKey) + (P - float(z.RootKey)) * z.ScaleFactor;
    if (p.PitchGlideOn == 1 && float(TickCount) < p.PitchGlideLength)
        n = n * (1.0f + float(TickCount) * z.GlideRecip) / 2.0f;
    if (p.PitchAttackOn == 1)
        n += float(TickCount) >= p.PitchAttackLength
                 ? p.PitchAttackEnd
                 : p.PitchAttackStart + float(TickCount) * z.AttackRecip * (p.PitchAttackEnd - p.PitchAttackStart);
    if (Released && p.PitchReleaseOn == 1)
        n += float(ReleaseTicks) >= p.PitchReleaseLength ? p.PitchReleaseEnd
                                                         : p.PitchReleaseEnd * float(ReleaseTicks) * z.ReleaseRecip;
    return n;
}

// Rare (a controller inside the block): kept out of the zone's render. Each pitch change moves the
// step from its frame, each change of the channel's pitch LFO depth up to its frame.
[[gnu::noinline, gnu::cold]] void TDSPSamplerInstr::ReadInRuns(TSamplerZoneState& z, float* l, float* r,
                                                               int32_t frames)
{
    const int16_t* data = z.Sample->PlayValues();
    // What the update's tuning and LFOs added to the note (its step's note is kept) and, unless
    // it was held at a limit, its step-mode LFOs to the step: the same at a later pitch.
    const float rate = (*ChannelParams)[smp::cp::kRateScale];
    const float top = float(z.Read.End) - kStepMargin;
    const float moved = z.StepNote - z.Note;
    const float stepMoved =
        rate > 0.0f && z.Read.Step > kMinStep && z.Read.Step < top ? z.Read.Step / rate - z.StepFactor * z.BaseStep : 0.0f;
    // A run before a change of the channel's pitch LFO depth moves LFO 1's share of the note (or,
    // in its step mode, of the step) by the difference.
    const float now = (*ChannelParams)[smp::cp::kPitchLfoMod];
    const bool stepMode = z.Params->LFO1PitchMode == 1;
    // At the block's pitch and depth: the update's own step, not one rounded anew.
    const float own = z.Read.Step;
    // A release inside the block: its pitch from the frame on, in its first tick (where that
    // moves the note: a ramp starts where it stands).
    const int32_t letGo = BlockReleaseFrame > 0 && z.Params->PitchReleaseOn == 1 && ZoneNote(z, Pitch, true) != z.Note
                              ? BlockReleaseFrame
                              : frames;
    bool released = false;
    const auto stepAt = [&](float P, int32_t Change) {
        const float d = Change < BlockChannelChanges
                            ? z.RunLfo1 * (ChannelChanges[size_t(Change)].Before[kWordPitchLfo] - now)
                            : 0.0f;
        if (P == Pitch && d == 0.0f && !released) return own;
        const float n = ZoneNote(z, P, released) + moved + (stepMode ? 0.0f : d);
        float step = (std::exp2((n - float(z.RootKey)) / 12.0f) * z.BaseStep + stepMoved + (stepMode ? 0.1f * d : 0.0f)) *
                     rate;
        if (step >= top) step = top;
        if (!(step >= 0.0f)) step = kMinStep;
        return step;
    };
    float pitch = Pitch;
    int32_t bend = 0, change = 0, done = 0;
    if (BlockChannelChanges != 0) z.Read.Step = stepAt(pitch, 0);
    while (!z.Read.Ended) {
        const int32_t next = std::min({bend < BlockPitchChanges ? PitchChanges[size_t(bend)].Frame : frames,
                                       change < BlockChannelChanges ? ChannelChanges[size_t(change)].Frame : frames,
                                       released ? frames : letGo, frames});
        if (next > done) z.Reader(z.Read, data, l + done, r + done, next - done);
        done = std::max(done, next);
        if (done >= frames) return;
        for (; bend < BlockPitchChanges && PitchChanges[size_t(bend)].Frame <= done; ++bend)
            pitch = PitchChanges[size_t(bend)].Pitch;
        for (; change < BlockChannelChanges && ChannelChanges[size_t(change)].Frame <= done; ++change) {}
        released = released || letGo <= done;
        z.Read.Step = stepAt(pitch, change);
    }
    if (done >= frames) return;
    if (!z.Read.Ended) {
        z.Reader(z.Read, data, l + done, r + done, frames - done);
        return;
    }
    // Ended in an earlier run: the rest of the block is silent, as a reader leaves it.
    std::fill(l + done, l + frames, 0.0f);
    if (z.Stereo) std::fill(r + done, r + frames, 0.0f);
}

[[gnu::always_inline]] inline void TDSPSamplerInstr::ZoneGains(TSamplerZoneState& z, float g, float pan, float env,
                                                                 float cl, float cr, float sfl, float sfr, float& gl,
                                                                 float& gr)
{
    const float level = std::clamp(g * z.Params->Volume * z.KeyVolumeFactor, 0.0f, 2.0f);
    pan = std::clamp(pan, 0.0f, 1.0f);
    const float v = level * Gain * z.SoundFontVelocity * (*ChannelParams)[smp::cp::kChannelGain] * env;
    if (IgnorePan) {
        gl = gr = v / 2.0f;
    } else if (z.SoundFontZone) {
        if (pan != z.PanOf) {
            z.PanOf = pan;
            SoundFontPan(pan, z.PanLeft, z.PanRight);
        }
        gl = v * z.PanLeft * sfl;
        gr = v * z.PanRight * sfr;
    } else {
        gl = v * (1.0f - pan) * cl;
        gr = v * pan * cr;
    }
}

void TDSPSamplerInstr::UpdateZone(TSamplerZoneState& z)
{
    const TSBZoneParams& p = *z.Params;
    const TChannelParamsRecord& c = *ChannelParams;
    const TEnvStages& e1 = z.Parts->Env1;
    const TEnvStages& e2 = z.Parts->Env2;
    float n = ZoneNote(z, Pitch, NotePhase == TNotePhase::Released);
    z.Note = n;
    const bool convex = z.SoundFontZone && p.Env2dBLog == 0 && p.Env2Log == 0;
    // The convex value reads the envelope's current stage, mostly out of the cache by now: only
    // when the pitch or filter 1's cutoff takes it. Unused, it is multiplied by a zero.
    const bool cutoffTakesMod =
        p.Filter1On == 1 && p.Flt1ModMode != 1 && p.Filter1CToEnv2 + c[smp::cp::kCutoffEnvMod] != 0.0f;
    const float mod = convex && (p.Env2ToPitch != 0.0f || cutoffTakesMod) ? SoundFontModEnvValue(e2) : e2.Output;
    n += z.TuneOffset + p.Env1ToPitch * e1.Position + p.Env2ToPitch * mod;

    // LFOs: an LFO that is off or still waiting gives 0 and does not advance.
    const uint8_t on[3] = {p.LFO1On, p.LFO2On, p.LFO3On};
    const float waits[3] = {float(z.LFO1Wait), p.LFO2Hold, p.LFO3Hold};
    const float env1[3] = {p.Env1LFO1, p.Env1LFO2, p.Env1LFO3}, env2[3] = {p.Env2LFO1, p.Env2LFO2, p.Env2LFO3};
    const float toVol[3] = {p.VolToLFO1 + c[smp::cp::kVolumeLfoMod], p.VolToLFO2, p.VolToLFO3};
    const float toPan[3] = {p.PanToLFO1 + c[smp::cp::kPanLfoMod], p.PanToLFO2, p.PanToLFO3};
    const float toPitch[3] = {p.PitchToLFO1 + c[smp::cp::kPitchLfoMod], p.PitchToLFO2, p.PitchToLFO3};
    const uint8_t pitchMode[3] = {p.LFO1PitchMode, p.LFO2PitchMode, p.LFO3PitchMode};
    float lfo[3] = {};
    float g = 1.0f, pan = p.Pan;
    for (int k = 0; k < 3; ++k) {
        if (on[k] != 1 || float(TickCount) < waits[k]) continue;
        // LFOs 2 and 3 reach only what the zone routes them to: with every route at 0 their
        // output would be multiplied away, so they are not stepped at all.
        if (k > 0 && toVol[k] == 0.0f && toPan[k] == 0.0f && toPitch[k] == 0.0f && z.Flt1LFOAmount[k] == 0.0f &&
            z.Flt2LFOAmount[k] == 0.0f)
            continue;
        TDSPOscillator& osc = z.Parts->LFO[k];
        if (k == 0 && c[smp::cp::kLfoRateScale] != z.LastLFO1RateFactor) {
            z.LastLFO1RateFactor = c[smp::cp::kLfoRateScale];
            SetLFO1Frequency(z);
        }
        // LFO 1 routed nowhere, not even through the channel's wheel routes: its phase goes
        // on, for when the wheel routes it, but no value is made to be multiplied away.
        if (k == 0 && toVol[0] == 0.0f && toPan[0] == 0.0f && toPitch[0] == 0.0f && z.Flt1LFOAmount[0] == 0.0f &&
            c[smp::cp::kCutoffLfoMod] == 0.0f && z.Flt2LFOAmount[0] == 0.0f && BlockChannelChanges == 0) {
            z.LFO1Skipped = 1;
            osc.SkipSample();
            continue;
        }
        if (k == 0) z.LFO1Skipped = 0;
        osc.Process();
        const float l = osc.OutputValue * osc.GetAmplitude();
        lfo[k] = l - l * (1.0f - e1.Output) * env1[k] - l * (1.0f - e2.Output) * env2[k];
        g += lfo[k] * toVol[k];
        pan += lfo[k] * toPan[k];
        if (pitchMode[k] == 0) n += lfo[k] * toPitch[k];
    }

    if (n != z.StepNote) {
        z.StepNote = n;
        z.StepFactor = std::exp2((n - float(z.RootKey)) / 12.0f);
    }
    float step = z.StepFactor * z.BaseStep;
    for (int k = 0; k < 3; ++k)
        if (pitchMode[k] == 1) step += toPitch[k] * 0.1f * lfo[k];
    step *= c[smp::cp::kRateScale];
    if (step >= float(z.Read.End) - kStepMargin) step = float(z.Read.End) - kStepMargin;
    if (!(step >= 0.0f)) step = kMinStep; // a pitch that is no number would read outside the data
    z.Read.Step = step;

    const float env = z.Env2On ? e1.Gain + e2.Gain * p.VolEnv2 : e1.Gain;
    ZoneGains(z, g, pan, env, c[smp::cp::kLeftGain], c[smp::cp::kRightGain],
              SoundFontGains ? SoundFontGains[0] : c[smp::cp::kLeftGain],
              SoundFontGains ? SoundFontGains[1] : c[smp::cp::kRightGain], z.GainLeft, z.GainRight);
    if (__builtin_expect(BlockChannelChanges != 0, 0)) {
        // What the block's earlier runs play by, at the channel's values there.
        z.RunLfo1 = lfo[0];
        z.RunLevel = g;
        z.RunPan = pan;
        z.RunEnv = env;
    }
    if (z.ZonePhase == 2) return;

    const float keyOffset = float(KeyOffset);
    if (p.Filter1On == 1) {
        if (p.Flt1ModMode != 1 && (p.Filter1Cutoff != z.Cutoff1Hz || z.VelocityCutoffFactor != z.Cutoff1Velocity)) {
            z.Cutoff1Hz = p.Filter1Cutoff;
            z.Cutoff1Velocity = z.VelocityCutoffFactor;
            z.Cutoff1Note = HzToNote(p.Filter1Cutoff * z.VelocityCutoffFactor);
        }
        // The cutoff at the channel's LFO depth on it; the block's own keeps its exponential.
        const auto cutoffAt = [&](float lfoMod, bool own) {
            if (p.Flt1ModMode == 1) {
                const float m = p.Filter1Cutoff + keyOffset * p.KeyToFlt1Cutoff +
                                lfo[0] * (z.Flt1LFOAmount[0] + 100.0f * lfoMod) + lfo[1] * z.Flt1LFOAmount[1] +
                                lfo[2] * z.Flt1LFOAmount[2];
                return (m - 0.5f * (m * (1.0f - e1.Output) * 0.01f * p.Filter1CToEnv1 +
                                    m * (1.0f - e2.Output) * 0.01f * (p.Filter1CToEnv2 + c[smp::cp::kCutoffEnvMod]))) *
                       c[smp::cp::kCutoffScale];
            }
            const float m = z.Cutoff1Note + keyOffset / 60.0f * p.KeyToFlt1Cutoff +
                            lfo[0] * (z.Flt1LFOAmount[0] + lfoMod) + lfo[1] * z.Flt1LFOAmount[1] +
                            lfo[2] * z.Flt1LFOAmount[2] + e1.Position * p.Filter1CToEnv1 +
                            (convex ? mod : e2.Position) * (p.Filter1CToEnv2 + c[smp::cp::kCutoffEnvMod]);
            if (!own) return NoteToHz(m) * c[smp::cp::kCutoffScale];
            if (m != z.Cutoff1AddNote) {
                z.Cutoff1AddNote = m;
                z.Cutoff1AddHz = NoteToHz(m);
            }
            return z.Cutoff1AddHz * c[smp::cp::kCutoffScale];
        };
        const float cutoff = cutoffAt(c[smp::cp::kCutoffLfoMod], true);
        if (__builtin_expect(BlockChannelChanges != 0, 0)) {
            Cutoff1Runs = false;
            for (int32_t k = 0; k < BlockChannelChanges; ++k) {
                const float before = ChannelChanges[size_t(k)].Before[kWordCutoffLfo];
                RunCutoff1[size_t(k)] = before == c[smp::cp::kCutoffLfoMod] ? cutoff : cutoffAt(before, false);
                Cutoff1Runs = Cutoff1Runs || RunCutoff1[size_t(k)] != cutoff;
            }
        }
        // Equal values would only recompute the same coefficients (an out-of-range cutoff
        // every block, as the filter keeps it clamped).
        const float q = p.Filter1Q + c[smp::cp::kQOffset];
        if (cutoff != z.SetCutoff1 || q != z.SetQ1) {
            // A mono zone runs the left filters only; the right ones take the values when a
            // stereo zone sets them up (a filter's coefficients follow its cutoff and Q).
            for (TDSPMultiFilter* f : {z.Parts->Filter1L, z.Stereo ? z.Parts->Filter1R : nullptr}) {
                if (!f) continue;
                f->Filter().SetCutoff(cutoff);
                f->Filter().SetResonance(q);
            }
            z.LowPass1Open = cutoff >= kCutoffTop; // where the filter keeps its cutoff at the top
            z.SetCutoff1 = cutoff;
            z.SetQ1 = q;
        }
    }
    if (p.Filter2On == 1) {
        float cutoff;
        if (p.Flt2ModMode == 1) {
            const float m = p.Filter2Cutoff + lfo[0] * z.Flt2LFOAmount[0] + lfo[1] * z.Flt2LFOAmount[1] +
                            lfo[2] * z.Flt2LFOAmount[2];
            cutoff = m - 0.5f * (m * (1.0f - e1.Output) * p.Filter2CToEnv1 + m * (1.0f - e2.Output) * p.Filter2CToEnv2);
        } else {
            const float m = HzToNote(p.Filter2Cutoff) + keyOffset / 60.0f * p.KeyToFlt2Cutoff +
                            lfo[0] * z.Flt2LFOAmount[0] + lfo[1] * z.Flt2LFOAmount[1] + lfo[2] * z.Flt2LFOAmount[2] +
                            e1.Position * p.Filter2CToEnv1 + e2.Position * p.Filter2CToEnv2;
            cutoff = NoteToHz(m);
        }
        if (cutoff != z.SetCutoff2) {
            z.Parts->Filter2L->Filter().SetCutoff(cutoff);
            if (z.Stereo) z.Parts->Filter2R->Filter().SetCutoff(cutoff);
            z.SetCutoff2 = cutoff;
        }
    }
}

namespace {
void Prefetch(const void* p, size_t bytes)
{
    // Every line the object touches: one that starts part way into a line ends in one more.
    const uintptr_t from = reinterpret_cast<uintptr_t>(p);
    for (uintptr_t a = from & ~uintptr_t(63); a < from + bytes; a += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(a));
}
} // namespace

// With many voices a zone's state, envelopes and LFOs have left the cache by its next block:
// they are asked for ahead of their turn in three steps along the pointers, each a zone
// before the next: the state, the objects it points at, and what those point at.
void TDSPSamplerInstr::PrefetchZone(const TSamplerZoneState& z, int32_t step)
{
    if (step == 0) {
        Prefetch(&z, sizeof z);
        return;
    }
    if (!z.Parts || !z.Sample || !z.Params) return;
    TSamplerZoneParts& parts = *z.Parts;
    if (step == 1) {
        // The two envelopes stand side by side: one run of lines.
        Prefetch(&parts.Env1,
                 size_t(reinterpret_cast<const char*>(&parts.Env2 + 1) - reinterpret_cast<const char*>(&parts.Env1)));
        for (int32_t k = 0; k < 3; ++k)
            if (z.LFOsOn >> k & 1) {
                // A skipped LFO leaves its output as it was.
                if (k != 0 || !z.LFO1Skipped) __builtin_prefetch(&parts.LFO[k].OutputValue);
                __builtin_prefetch(&parts.LFO[k].Oscillator);
                parts.LFO[k].PrefetchSkipState();
            }
        if (z.LowPass1[0]) __builtin_prefetch(z.LowPass1[0]);
        Prefetch(z.Params, sizeof *z.Params);
        __builtin_prefetch(z.Sample->Shared.get());
        return;
    }
    for (const TEnvStages* e : {&parts.Env1, &parts.Env2})
        if (e->CurrentStage >= 0 && e->CurrentStage < e->StageCount())
            Prefetch(&e->Stages[size_t(e->CurrentStage)], sizeof(TEnvStage));
    for (int32_t k = 0; k < 3; ++k)
        if ((z.LFOsOn >> k & 1) && parts.LFO[k].Oscillator) {
            // Its output, then its phase, step and amplitude past the control's fields: what a
            // step reads (its class's table it does not: the step calls it by name).
            __builtin_prefetch(&parts.LFO[k].Oscillator->OutputValue);
            __builtin_prefetch(&parts.LFO[k].Oscillator->Phase);
            __builtin_prefetch(&parts.LFO[k].Oscillator->Amplitude);
        }
    const int32_t channels = z.Stereo ? 2 : 1;
    Prefetch(z.Sample->PlayValues() + int64_t(z.Read.Position) * channels, 256);
}

void TDSPSamplerInstr::PrefetchBlock(int32_t step)
{
    for (const TSamplerZoneState* z : FirstZones)
        if (z) PrefetchZone(*z, step);
    if (step == 1) FetchedAhead = 1;
}

namespace {
bool FiniteBlock(const float* x, int32_t frames)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < frames; ++i)
        sum += x[i] * 0.0f; // NaN and infinity stay NaN; every finite value adds 0
    return sum == 0.0f;
}

// One channel's processing, in its fixed order. Filter 1 of the first low-pass type runs
// straight on its record (the player's filters take no queued values), and not at all while
// open to the half rate; its history then follows the signal, so it resumes without a click.
void RunChain(TSamplerZoneState& z, int channel, float* block, int32_t frames, bool filter1Ran = false)
{
    const TSBZoneParams& p = *z.Params;
    TSamplerZoneParts& parts = *z.Parts;
    const bool left = channel == 0;
    if (p.Filter1On == 1 && !filter1Ran) {
        TButterworthRecord* r = z.LowPass1[channel];
        if (!r || frames < 2) {
            (left ? parts.Filter1L : parts.Filter1R)->ProcessInPlace(block);
        } else if (!z.LowPass1Open) {
            smp::RunBiquadInSteps(block, frames, *r, z.LowPass1Steps);
        } else {
            r->x1 = r->y1 = block[frames - 1];
            r->x2 = r->y2 = block[frames - 2];
        }
    }
    if (p.Shape1On == 1) (left ? parts.Shaper1L : parts.Shaper1R).ProcessInPlace(block);
    if (p.DistOn == 1) (left ? parts.DistortionL : parts.DistortionR).ProcessInPlace(block);
    if (p.Filter2On == 1) (left ? parts.Filter2L : parts.Filter2R)->ProcessInPlace(block);
    if (p.Shape2On == 1) (left ? parts.Shaper2L : parts.Shaper2R).ProcessInPlace(block);
}
} // namespace

void TDSPSamplerInstr::RenderZone(TSamplerZoneState& z)
{
    float* l = ScratchLeft.data();
    float* r = ScratchRight.data();
    int32_t room = int32_t(ScratchLeft.size()) - kWorkSpare;
    if (Target && Target->ScratchLeft && Target->ScratchRight) {
        l = Target->ScratchLeft;
        r = Target->ScratchRight;
        room = Target->ScratchFrames;
    }
    const int32_t frames = std::min(RenderBlockLength(), room);
    if (frames <= 0) return;
    const bool releasePitch = __builtin_expect(BlockReleaseFrame > 0, 0) && z.Params->PitchReleaseOn == 1;
    if (__builtin_expect(BlockPitchChanges == 0 && BlockChannelChanges == 0, 1) && !releasePitch)
        z.Reader(z.Read, z.Sample->PlayValues(), l, r, frames);
    else
        ReadInRuns(z, l, r, frames);
    if (z.Read.Ended) {
        z.ZonePhase = 2;
        z.Parts->Env1.Stop();
        z.Parts->Env2.Stop();
    }
    // The scaled read already applied the sample's scale when the zone is processed.
    const float scale = z.Processing ? 1.0f : z.Read.VolumeScale;
    const float gl = z.GainLeft * scale, gr = z.GainRight * scale;
    const bool runs = __builtin_expect(BlockChannelChanges != 0, 0) && Cutoff1Runs && z.Params->Filter1On == 1;
    if (!z.Stereo) {
        if (z.Processing) {
            if (runs) RunFilter1InRuns(z, 0, l, frames);
            RunChain(z, 0, l, frames, runs);
        }
        z.Parts->Env1.Tick(l);
        z.Parts->Env2.Tick(l);
        r = l;
    } else {
        z.Parts->Env1.TickStereo(l, r);
        z.Parts->Env2.TickStereo(l, r);
        if (z.Processing) {
            if (runs) {
                RunFilter1InRuns(z, 0, l, frames);
                RunFilter1InRuns(z, 1, r, frames);
            }
            RunChain(z, 0, l, frames, runs);
            RunChain(z, 1, r, frames, runs);
        }
    }
    if (__builtin_expect(BlockReleaseFrame > 0, 0) && z.ZonePhase == 0 && BlockReleaseFrame < frames)
        LetGoFrom(z, l, r, BlockReleaseFrame, frames);
    // A zone whose block is no longer finite (a filter driven past its range) falls silent
    // rather than carry NaN into the mix and every effect after it.
    if (!FiniteBlock(l, frames) || (z.Stereo && !FiniteBlock(r, frames)) || !std::isfinite(gl) || !std::isfinite(gr)) {
        z.ZonePhase = 2;
        z.Parts->Env1.Stop();
        z.Parts->Env2.Stop();
        return;
    }
    if (__builtin_expect(BlockChannelChanges != 0, 0)) {
        MixInRuns(z, l, r, scale, frames);
        return;
    }
    if (Target)
        smp::AddIntoPair(Target->Left, Target->Right, l, r, gl * Target->Gain, gr * Target->Gain,
                         std::min(frames, Target->Frames));
    else
        smp::MixStereoIntoStereo(WorkBuffer.data(), l, r, gl, gr, frames);
}

// Rare (the wheel's depth of LFO 1 on the cutoff inside the block): kept out of the zone's render.
// Each run up to a change filters at the cutoff of the depth before it, the last at the block's;
// the filter keeps its history across them and ends at the block's cutoff.
[[gnu::noinline, gnu::cold]] void TDSPSamplerInstr::RunFilter1InRuns(TSamplerZoneState& z, int channel, float* block,
                                                                     int32_t frames)
{
    TDSPMultiFilter* f = channel == 0 ? z.Parts->Filter1L : z.Parts->Filter1R;
    TButterworthRecord* r = z.LowPass1[channel];
    f->ApplyPendingType();
    TDSPFilter& filter = f->Filter();
    const auto run = [&](int32_t From, int32_t To, float Cutoff) {
        if (To <= From) return;
        filter.SetCutoff(Cutoff);
        float* x = block + From;
        const int32_t n = To - From;
        if (!r) {
            for (int32_t j = 0; j < n; ++j) {
                filter.InputValue = x[j];
                filter.Process();
                x[j] = filter.OutputValue;
            }
        } else if (Cutoff < kCutoffTop) {
            const int32_t whole = n & ~3, rest = n - whole;
            // The first run, ending inside one of the block's groups of four: the group on a
            // copy, as the block's own run steps it, so that the frames before the change
            // come out as without one; the record's history then stands at the run's end.
            if (From == 0 && rest != 0 && whole + 4 <= (frames & ~3)) {
                smp::RunBiquadInSteps(x, whole, *r, z.LowPass1Steps);
                float group[4], in[6] = {r->x2, r->x1}, out[6] = {r->y2, r->y1};
                std::copy_n(x + whole, 4, group);
                std::copy_n(group, 4, in + 2);
                TButterworthRecord ahead = *r;
                smp::RunBiquadInSteps(group, 4, ahead, z.LowPass1Steps);
                std::copy_n(group, 4, out + 2);
                std::copy_n(group, rest, x + whole);
                r->x2 = in[rest], r->x1 = in[rest + 1], r->y2 = out[rest], r->y1 = out[rest + 1];
            } else {
                smp::RunBiquadInSteps(x, n, *r, z.LowPass1Steps);
            }
        } else {
            // Open to the half rate: passed unchanged, its history following the signal.
            r->x2 = n >= 2 ? x[n - 2] : r->x1;
            r->y2 = n >= 2 ? x[n - 2] : r->y1;
            r->x1 = r->y1 = x[n - 1];
        }
    };
    int32_t done = 0;
    for (int32_t k = 0; k < BlockChannelChanges; ++k) {
        const int32_t to = std::clamp(ChannelChanges[size_t(k)].Frame, done, frames);
        run(done, to, RunCutoff1[size_t(k)]);
        done = to;
    }
    run(done, frames, z.SetCutoff1);
    filter.SetCutoff(z.SetCutoff1);
}

// Rare (the channel's volume, pan or LFO depths inside the block): kept out of the zone's render.
// Each run up to a change mixes at the gains of the values before it, the last at the block's.
[[gnu::noinline, gnu::cold]] void TDSPSamplerInstr::MixInRuns(TSamplerZoneState& z, const float* l, const float* r,
                                                              float scale, int32_t frames)
{
    const TChannelParamsRecord& c = *ChannelParams;
    const int32_t n = Target ? std::min(frames, Target->Frames) : frames;
    const float g = Target ? Target->Gain : 1.0f;
    const auto mix = [&](int32_t From, int32_t To, float gl, float gr) {
        if (To <= From) return;
        if (Target)
            smp::AddIntoPair(Target->Left + From, Target->Right + From, l + From, r + From, gl * g, gr * g, To - From);
        else
            smp::MixStereoIntoStereo(WorkBuffer.data() + 2 * From, l + From, r + From, gl, gr, To - From);
    };
    int32_t done = 0;
    for (int32_t k = 0; k < BlockChannelChanges; ++k) {
        const ChannelUntil& u = ChannelChanges[size_t(k)];
        const ChannelWords& b = u.Before;
        const int32_t to = std::clamp(u.Frame, done, n);
        float gl = 0.0f, gr = 0.0f;
        ZoneGains(z, z.RunLevel + z.RunLfo1 * (b[kWordVolumeLfo] - c[smp::cp::kVolumeLfoMod]),
                  z.RunPan + z.RunLfo1 * (b[kWordPanLfo] - c[smp::cp::kPanLfoMod]), z.RunEnv, b[kWordLeftGain],
                  b[kWordRightGain], SoundFontGains ? b[kWordSoundFontLeft] : b[kWordLeftGain],
                  SoundFontGains ? b[kWordSoundFontRight] : b[kWordRightGain], gl, gr);
        mix(done, to, gl * scale, gr * scale);
        done = to;
    }
    mix(done, n, z.GainLeft * scale, z.GainRight * scale);
}

void TDSPSamplerInstr::RenderBlock()
{
    std::fill(WorkBuffer.begin(), WorkBuffer.end(), 0.0f);
    Target = nullptr;
    RenderZones();
}

void TDSPSamplerInstr::RenderInto(const TSamplerMixTarget& target)
{
    Target = &target;
    RenderZones();
    Target = nullptr;
}

void TDSPSamplerInstr::LetGo(TSamplerZoneState& z)
{
    z.ZonePhase = 1;
    const float t = NoteRecord->TimeFactor;
    const TChannelParamsRecord& c = *ChannelParams;
    TEnvStages& e1 = z.Parts->Env1;
    TEnvStages& e2 = z.Parts->Env2;
    if (!IgnoreInstrEnv && z.Params->SustainOn == 1 && ControllerState->Raw[kHold2Controller] >= 0.5f) {
        const int32_t ms = z.Params->Env1Release;
        const float d = 1.0f + (ms < 1 ? 500.0f : 1000.0f / float(ms));
        e1.Stage(kReleaseStage).SetTimeScale(c[smp::cp::kReleaseScale] * t * d);
        e2.Stage(kReleaseStage).SetTimeScale(c[smp::cp::kModReleaseScale] * t * d);
        e1.Update();
        e2.Update();
    }
    // The release time is that of a fall over the whole range: from where the note is,
    // its share of it. The same level lies further up the release's deeper curve.
    if (z.SoundFontRule) {
        e1.Position = 1.0f - (1.0f - e1.Position) * kCurveRangeDb / kReleaseRangeDb;
        SetCurveShape(e1, 1, 1);
        e1.Stage(kReleaseStage)
            .SetTimeScale(e1.Stage(kReleaseStage).TimeScale * e1.Position * kReleaseRangeDb / kSoundFontFallDb);
        e1.Update();
    }
    e1.Release();
    e2.Release();
}

// Rare (a release inside the block): from frame From on, the zone's held block, l and r, takes
// the volume envelope's first release step as a block that starts with the release does (from
// where the release starts to where the step ends); the release goes on from there in the next.
[[gnu::noinline, gnu::cold]] void TDSPSamplerInstr::LetGoFrom(TSamplerZoneState& z, float* l, float* r,
                                                              int32_t From, int32_t Frames)
{
    TEnvStages& e1 = z.Parts->Env1;
    const float held = e1.Output;
    LetGo(z);
    const bool ramps = e1.CurrentStage >= 0 && e1.CurrentStage < e1.StageCount() && e1.Stage(e1.CurrentStage).Ramps;
    const float start = e1.Output;
    e1.Tick(nullptr);
    const float scale = held > 0.0f && std::isfinite(held) ? 1.0f / held : 0.0f;
    const float to = e1.Output * scale, from = ramps ? start * scale : to;
    const float step = (to - from) / float(Frames - From);
    for (int32_t j = From; j < Frames; ++j) {
        const float g = from + float(j - From) * step;
        l[j] *= g;
        if (z.Stereo) r[j] *= g;
    }
}

void TDSPSamplerInstr::RenderZones()
{
    if (!HasSource) {
        NotePhase = TNotePhase::Finished;
        if (PitchChangeCount != 0) PitchChangeCount = 0;
        if (ChannelChangeCount != 0) ChannelChangeCount = 0;
        return;
    }
    BlockPitchChanges = PitchChangeCount;
    if (BlockPitchChanges != 0) PitchChangeCount = 0;
    BlockChannelChanges = ChannelChangeCount;
    if (BlockChannelChanges != 0) ChannelChangeCount = 0;
    if (PlayingFrom) {
        const uint64_t newest = PlayingFrom->Generation();
        if (newest != PlayingGeneration && newest != PassedGeneration) FollowNewerBanks();
    }
    // A release inside the block: the zones render held and let go at its frame.
    BlockReleaseFrame = 0;
    if (NotePhase == TNotePhase::Released && !ReleaseDone) {
        if (ReleaseFrame > 0 && ReleaseFrame < RenderBlockLength()) {
            BlockReleaseFrame = ReleaseFrame;
            NotePhase = TNotePhase::Held;
        } else {
            for (int32_t k = 0; k < int32_t(Active.size()); ++k)
                if (ActiveZone(k).ZonePhase == 0) LetGo(ActiveZone(k));
        }
        ReleaseFrame = 0;
        ReleaseDone = 1;
        ReleaseTicks = 0;
    }
    bool rendered = false;
    // The first zones are asked for in all their steps at once; then each zone's turn asks for
    // the state three zones on, its objects two on, and what they point at for the next zone.
    const int32_t zones = int32_t(Active.size());
    // The owner's hint asked for the first two zones' state and objects already.
    const int32_t asked = FetchedAhead ? 2 : 0;
    FetchedAhead = 0;
    for (int32_t k = 0; k < std::min(zones, 3); ++k)
        for (int32_t step = k < asked ? 2 : 0; step <= 2 - k; ++step)
            PrefetchZone(ActiveZone(k), step);
    for (int32_t k = 0; k < zones; ++k) {
        TSamplerZoneState& z = ActiveZone(k);
        for (int32_t step = 0; step <= 2; ++step)
            if (k + 3 - step < zones) PrefetchZone(ActiveZone(k + 3 - step), step);
        if (!z.InstrumentZone || !z.Sample || !z.Params) continue;
        UpdateZone(z);
        if (z.ZonePhase == 2) continue;
        if (z.Parts->Env1.CurrentStage == 0 && !Idle(z.Parts->Env1)) z.Read.Position = float(z.Start);
        RenderZone(z);
        rendered = true;
        if (z.ZonePhase == 2) continue;
        if (z.SoundFontRule && OffOrReleasing(z.Parts->Env1) && z.Parts->Env1.Position < kReleaseEndPosition)
            z.Parts->Env1.Stop();
        if (Idle(z.Parts->Env1))
            z.ZonePhase = 2;
        else if (OffOrReleasing(z.Parts->Env1) && (!z.Env2On || OffOrReleasing(z.Parts->Env2)))
            z.ZonePhase = 1;
    }
    ++Elapsed;
    ++TickCount;
    if (BlockReleaseFrame > 0) {
        // Zones this block did not render let go at its end.
        for (int32_t k = 0; k < zones; ++k)
            if (ActiveZone(k).ZonePhase == 0) LetGo(ActiveZone(k));
        NotePhase = TNotePhase::Released;
        ReleaseTicks = 1; // the rest of the block was its first release tick
    } else if (NotePhase == TNotePhase::Released) {
        ++ReleaseTicks;
    }
    if (!rendered) {
        NotePhase = TNotePhase::Finished;
        Elapsed = 0;
        ReleaseTicks = 0;
    }
}
