// Every parameter of the Universal card changed once, in order, on one card: what each change
// writes into the slot records, the card fields and the voices' oscillators is pinned per index,
// so a change handler that writes another field or converts differently shows at its index.
//
// The pins are fingerprints of the bytes a change alters, by their place in the records. A record
// whose layout changes on purpose gets its pins written anew: run with TLV_RECORD_PAM_PINS=1 on the
// code before the change, then check the new code against them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "cards/zrp/zrp_roles.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

const std::string kPinFile = std::string(TLV_TEST_DATA_DIR) + "/pam/universal_change_pins.tsv";

struct Region {
    const char* Name;
    const void* At;
    size_t Size;
};

template <class T> Region Whole(const char* Name, const T& X) { return {Name, &X, sizeof(T)}; }
// From First up to (not into) End: the part of a record without its links.
Region Span(const char* Name, const void* First, const void* End)
{
    return {Name, First, size_t(static_cast<const char*>(End) - static_cast<const char*>(First))};
}

std::vector<Region> Regions(TPAMSynth& C)
{
    std::vector<Region> r;
    for (const TPAMOscSettings& s : C.OscSettings) {
        r.push_back(Span("settings", &s, &s.VoiceLevel)); // before the per-voice values and links
        r.push_back(Span("sources", &s.SourceLastIndex, &s.ModSourceCount + 1));
    }
    r.push_back(Whole("fm", C.FMMatrix));
    r.push_back(Whole("rm", C.RMMatrix));
    r.push_back(Whole("synch", C.SynchMatrix));
    r.push_back(Whole("envs", C.OscEnvSettings));
    r.push_back(Whole("envon", C.OscEnvOn));
    r.push_back(Whole("fftl", C.FFTSettingsL));
    r.push_back(Whole("fftr", C.FFTSettingsR));
    r.push_back(Whole("oscfft", C.OscFFTSettings));
    r.push_back(Whole("trigger", C.TriggerLevels));
    r.push_back(Whole("vfilters", C.VoiceFilters));
    r.push_back(Whole("fftmode", C.FFTChannelMode));
    r.push_back(Whole("voicefft", C.VoiceFFT));
    r.push_back(Whole("shift", C.VoicePitchShift));
    r.push_back(Whole("dist", C.VoiceDist));
    r.push_back(Whole("order", C.VoiceStageOrder));
    r.push_back(Whole("drymix", C.FXDryMixOn));
    r.push_back(Whole("ampsrc", C.AmpTrackSrc));
    r.push_back(Whole("pansrc", C.PanTrackSrc));
    r.push_back(Whole("pitchsrc", C.PitchTrackSrc));
    r.push_back(Whole("ampamt", C.AmpTrackAmt));
    r.push_back(Whole("panamt", C.PanTrackAmt));
    r.push_back(Whole("pitchamt", C.PitchTrackAmt));
    r.push_back(Whole("speed", C.GlobalSpeed));
    r.push_back(Whole("speedamt", C.GlobalSpeedTrkAmt));
    r.push_back(Whole("speedmode", C.GlobalSpeedMode));
    r.push_back(Whole("speedsrc", C.GlobalSpeedTrkSrc));
    r.push_back(Whole("glide", C.GlidePitchAmt));
    r.push_back(Whole("bend", C.PitchBend2Pitch));
    r.push_back(Whole("fmon", C.FMEnabled));
    r.push_back(Whole("rmon", C.RMEnabled));
    r.push_back(Whole("synchon", C.SynchEnabled));
    r.push_back(Whole("vmodx", C.VModX));
    r.push_back(Whole("envamp", C.OscEnvAmp));
    r.push_back(Whole("envspdamt", C.OscEnvSpdAmt));
    r.push_back(Whole("envampamt", C.OscEnvAmpAmt));
    r.push_back(Whole("envretrig", C.OscEnvRetrigger));
    r.push_back(Whole("envspdsrc", C.OscEnvSpdSrc));
    r.push_back(Whole("envampsrc", C.OscEnvAmpSrc));
    r.push_back(Whole("audioin", C.HasAudioInput));
    r.push_back(Whole("softpedal", C.SoftPedalFactor));
    r.push_back(Whole("hold2", C.Hold2Amount));
    r.push_back(Whole("key", C.KeyAmount));
    r.push_back(Whole("velocity", C.VelocityAmount));
    for (auto& f : C.State->Filters) {
        r.push_back(Whole("lfol", f.Left.CutoffMods));
        r.push_back(Whole("lfor", f.Right.CutoffMods));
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

// Words that read as ordinary floats keep 16 bits of mantissa, so the last bits of a libm
// result do not count; integers and flags stay exact.
uint32_t Steady(uint32_t W)
{
    const uint32_t e = (W >> 23) & 0xff;
    return e > 87 && e < 167 ? W & 0xffffff80u : W;
}

struct Fnv {
    uint64_t H = 1469598103934665603ull;
    void Add(uint64_t X)
    {
        for (int i = 0; i < 8; ++i) {
            H ^= (X >> (8 * i)) & 0xff;
            H *= 1099511628211ull;
        }
    }
};

struct Snapshot {
    std::vector<std::vector<uint32_t>> Words;
    std::vector<float> Voice;
};

Snapshot Take(TPAMSynth& C, const std::vector<Region>& R)
{
    Snapshot s;
    for (const Region& r : R) {
        std::vector<uint32_t> w((r.Size + 3) / 4, 0);
        std::memcpy(w.data(), r.At, r.Size);
        s.Words.push_back(std::move(w));
    }
    s.Voice = VoiceView(C);
    return s;
}

// The fingerprint of what changed from Before to After: region, word place and new word.
uint64_t Changes(const Snapshot& Before, const Snapshot& After, const std::vector<Region>& R)
{
    Fnv f;
    for (size_t i = 0; i < R.size(); ++i)
        for (size_t w = 0; w < Before.Words[i].size(); ++w)
            if (Before.Words[i][w] != After.Words[i][w]) {
                f.Add(i);
                f.Add(w);
                f.Add(Steady(After.Words[i][w]));
            }
    f.Add(0xffff);
    f.Add(After.Voice.size());
    for (size_t i = 0; i < After.Voice.size() && i < Before.Voice.size(); ++i)
        if (After.Voice[i] != Before.Voice[i]) {
            uint32_t w;
            std::memcpy(&w, &After.Voice[i], 4);
            f.Add(i);
            f.Add(Steady(w));
        }
    return f.H;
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
    auto c = pam_test::MakeCard();
    // Slots that play, with a source that has peak oscillators, so their objects exist.
    for (int32_t slot : {2, 7}) {
        c->SetParameter(OscParamIndex(slot, 2), 1.0f);
        c->SetParameter(OscParamIndex(slot, 184), float(kPAM));
    }
    const std::vector<Region> regions = Regions(*c);
    std::vector<std::pair<int32_t, uint64_t>> pins;
    for (int32_t index : PinnedIndexes(*c)) {
        ClearMarks(*c);
        const Snapshot before = Take(*c, regions);
        c->SetParameter(index, ProbeValue(c->ParamInfo(index)));
        pins.emplace_back(index, Changes(before, Take(*c, regions), regions));
    }

    if (std::getenv("TLV_RECORD_PAM_PINS")) {
        std::ofstream out(kPinFile);
        for (const auto& [index, pin] : pins)
            out << index << '\t' << std::hex << pin << std::dec << '\n';
        GTEST_SKIP() << "pins written to " << kPinFile;
    }
    std::ifstream in(kPinFile);
    ASSERT_TRUE(in) << kPinFile;
    std::map<int32_t, uint64_t> expected;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        int32_t index = 0;
        uint64_t pin = 0;
        s >> index >> std::hex >> pin;
        expected[index] = pin;
    }
    ASSERT_EQ(expected.size(), pins.size());
    int32_t wrong = 0;
    for (const auto& [index, pin] : pins) {
        const auto e = expected.find(index); // in the order of the changes
        ASSERT_NE(e, expected.end()) << index;
        if (e->second != pin && ++wrong <= 20)
            ADD_FAILURE() << "index " << index << " (" << c->ParamInfo(index).Name << ") changes other state";
    }
    EXPECT_EQ(wrong, 0);
}
