// Every parameter of the Universal card changed once, in order, on one card: what each change
// writes into the slot records, the card fields and the voices' oscillators is pinned per index,
// so a change handler that writes another field or converts differently shows at its index.
//
// The pins are fingerprints of the bytes a change alters, by their place in the records. A record
// whose layout changes on purpose gets its pins written anew: run with TLV_RECORD_PAM_PINS=1 on the
// code before the change, then check the new code against them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "cards/zrp/zrp_roles.h"
#include "change_pins.h"
#include "render_scope.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

const std::string kPinFile = std::string(TLV_TEST_DATA_DIR) + "/pam/universal_change_pins.tsv";

using tlv_test::ChangeRegion;
using Region = ChangeRegion;

template <class T> Region Whole(const T& X) { return {&X, sizeof(T), tlv_test::UnwrittenBytes<T>()}; }
// From First up to (not into) End of the settings record S: the part without its links.
Region Span(const TPAMOscSettings& S, const void* First, const void* End)
{
    Region r = tlv_test::RegionBetween(First, End);
    r.Unwritten = tlv_test::UnwrittenBytes<TPAMOscSettings>() +
                  (static_cast<const char*>(First) - reinterpret_cast<const char*>(&S));
    return r;
}

std::vector<Region> Regions(TPAMSynth& C)
{
    std::vector<Region> r;
    for (const TPAMOscSettings& s : C.OscSettings) {
        r.push_back(Span(s, &s, &s.VoiceLevel)); // before the per-voice values and links
        r.push_back(Span(s, &s.SourceLastIndex, &s.ModSourceCount + 1));
    }
    r.push_back(Whole(C.FMMatrix));
    r.push_back(Whole(C.RMMatrix));
    r.push_back(Whole(C.SynchMatrix));
    r.push_back(Whole(C.OscEnvSettings));
    r.push_back(Whole(C.OscEnvOn));
    r.push_back(Whole(C.FFTSettingsL));
    r.push_back(Whole(C.FFTSettingsR));
    r.push_back(Whole(C.OscFFTSettings));
    r.push_back(Whole(C.TriggerLevels));
    r.push_back(Whole(C.VoiceFilters));
    r.push_back(Whole(C.FFTChannelMode));
    r.push_back(Whole(C.VoiceFFT));
    r.push_back(Whole(C.VoicePitchShift));
    r.push_back(Whole(C.VoiceDist));
    r.push_back(Whole(C.VoiceStageOrder));
    r.push_back(Whole(C.FXDryMixOn));
    r.push_back(Whole(C.AmpTrackSrc));
    r.push_back(Whole(C.PanTrackSrc));
    r.push_back(Whole(C.PitchTrackSrc));
    r.push_back(Whole(C.AmpTrackAmt));
    r.push_back(Whole(C.PanTrackAmt));
    r.push_back(Whole(C.PitchTrackAmt));
    r.push_back(Whole(C.GlobalSpeed));
    r.push_back(Whole(C.GlobalSpeedTrkAmt));
    r.push_back(Whole(C.GlobalSpeedMode));
    r.push_back(Whole(C.GlobalSpeedTrkSrc));
    r.push_back(Whole(C.GlidePitchAmt));
    r.push_back(Whole(C.PitchBend2Pitch));
    r.push_back(Whole(C.FMEnabled));
    r.push_back(Whole(C.RMEnabled));
    r.push_back(Whole(C.SynchEnabled));
    r.push_back(Whole(C.VModX));
    r.push_back(Whole(C.OscEnvAmp));
    r.push_back(Whole(C.OscEnvSpdAmt));
    r.push_back(Whole(C.OscEnvAmpAmt));
    r.push_back(Whole(C.OscEnvRetrigger));
    r.push_back(Whole(C.OscEnvSpdSrc));
    r.push_back(Whole(C.OscEnvAmpSrc));
    r.push_back(Whole(C.HasAudioInput));
    r.push_back(Whole(C.SoftPedalFactor));
    r.push_back(Whole(C.Hold2Amount));
    r.push_back(Whole(C.KeyAmount));
    r.push_back(Whole(C.VelocityAmount));
    for (auto& f : C.State->Filters) {
        r.push_back(Whole(f.Left.CutoffMods));
        r.push_back(Whole(f.Right.CutoffMods));
    }
    return r;
}

// What of the voices' oscillators a change reaches: marks, image read speeds, peak and plain
// oscillators, voice filter types and which settings the voice FFT filters read.
std::vector<float> VoiceView(TPAMSynth& C)
{
    std::vector<float> out;
    TDSPPAMVoice3& v = *C.PAMVoice(0);
    for (TDSPPAMOsc& o : v.Oscs) {
        out.push_back(float(o.RebuildRequested.load()));
        out.push_back(float(o.CaptureForced.load()));
        out.push_back(float(o.SelectionStale.load()));
        out.push_back(float(o.PipeRecomputePending.load()));
        out.push_back(o.ImageScan.Advance1);
        out.push_back(o.ImageScan.Advance2);
        out.push_back(o.ImageScan.Step1);
        out.push_back(o.ImageScan.Step2);
        out.push_back(o.PlainOsc ? o.PlainOsc->WaveformValue : -1.0f);
        for (auto& p : o.PeakOsc)
            if (p) {
                out.push_back(p->WaveformValue);
                out.push_back(p->GetAmplitude());
                out.push_back(p->Oscillator->StartPhase);
            }
    }
    for (auto& f : v.MoreFilters)
        out.push_back(f.FilterTypeValue());
    out.push_back(v.FFTL.Settings == &C.FFTSettingsL ? 0.0f : 1.0f);
    out.push_back(v.FFTR.Settings == &C.FFTSettingsL ? 0.0f : 1.0f);
    return out;
}

void ClearMarks(TPAMSynth& C)
{
    for (int32_t i = 0; i < 2; ++i)
        for (TDSPPAMOsc& o : C.PAMVoice(i)->Oscs) {
            o.RebuildRequested = 0;
            o.CaptureForced = 0;
            o.SelectionStale = 0;
            o.PipeRecomputePending = 0;
        }
}

struct Snapshot {
    tlv_test::RegionBytes Words;
    std::vector<float> Voice;
};

Snapshot Take(TPAMSynth& C, const std::vector<ChangeRegion>& R) { return {tlv_test::TakeRegions(R), VoiceView(C)}; }

// The fingerprint of what changed from Before to After: the records' words, then the voices'
// values.
uint64_t Changes(const Snapshot& Before, const Snapshot& After)
{
    tlv_test::PinHash h;
    h.AddChanges(Before.Words, After.Words);
    h.Add(0xffff);
    h.Add(After.Voice.size());
    for (size_t i = 0; i < After.Voice.size() && i < Before.Voice.size(); ++i)
        if (After.Voice[i] != Before.Voice[i]) {
            h.Add(i);
            h.AddFloat(After.Voice[i]);
        }
    return h.Value();
}

// A value inside the declared range that is neither end nor, mostly, the default.
float ProbeValue(const TParamInfo& P)
{
    const float lo = P.Min, hi = P.Max;
    float x = std::round(lo + (hi - lo) * 0.37f);
    if (x == P.DefaultValue) x = hi;
    return x;
}

std::vector<int32_t> PinnedIndexes(TPAMSynth& C)
{
    std::vector<int32_t> out;
    for (const TCardParamRow& r : CardParamRows())
        out.push_back(r.Index);
    for (int32_t role = zrp::kRoleFilter1; role < zrp::kRoleLfo1; ++role)
        if (const int32_t p = C.Roles.ParamOf(role); p > 0) out.push_back(p);
    for (int32_t slot : {2, 7})
        for (int32_t k = 0; k < kOscParamStride; ++k)
            out.push_back(OscParamIndex(slot, k));
    return out;
}

} // namespace

TEST(UniversalChangePins, EveryParameterWritesWhatItWroteBefore)
{
    pam_test::GlobalSamplerScope global;
    // The records hashed below hold padding, which only a card made in zeroed memory has the
    // same in every run.
    auto c = [] {
        tlv_test::ZeroedAllocations zeroed;
        return pam_test::MakeCard();
    }();
    // Slots that play, with a source that has peak oscillators, so their objects exist.
    for (int32_t slot : {2, 7}) {
        c->SetParameter(OscParamIndex(slot, 2), 1.0f);
        c->SetParameter(OscParamIndex(slot, 184), float(kPAM));
    }
    const std::vector<Region> regions = Regions(*c);
    tlv_test::ChangePins pins;
    for (int32_t index : PinnedIndexes(*c)) {
        ClearMarks(*c);
        const Snapshot before = Take(*c, regions);
        c->SetParameter(index, ProbeValue(c->ParamInfo(index)));
        pins.emplace_back(index, Changes(before, Take(*c, regions)));
    }
    tlv_test::CheckChangePins(kPinFile, "TLV_RECORD_PAM_PINS", pins, [&](int32_t Index) {
        return "index " + std::to_string(Index) + " (" + c->ParamInfo(Index).Name + ")";
    });
}
