// The generated table kinds ("PAM" peaks, "Dynamic", "SamplerVWS") and the partial sum, each
// through one table build of an oscillator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/pam/pam_generators.h"
#include "cards/pam/pam_harmonics.h"
#include "cards/pam/pam_osc.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/value_maps.h"
#include "foundation/signal_blocks.h"
#include "pam_reference_cases.h"
#include "render_scope.h"
#include "sampler/sampler.h"
#include "synthengine/voices.h"

using namespace pam;

namespace {

// Builds oscillator tables and compares them with hand-worked values or with a numeric model. In a
// table test a rig owns the settings and the oscillator, the test edits the settings in place, and
// Build applies them, fills the table and copies it out. Derived rigs add what their source needs
// beforehand: a sampler with a loaded bank and a started note, or value maps for the partials. The
// last test warms up the rigs and then repeats the table build inside an allocation scope.
constexpr int32_t kRate = 44100, kMs = 44;

// The oscillator reads s through a pointer, so a changed field shows in the next Build without
// another SetSettings. A rig must therefore stay where it was constructed; a copy's oscillator
// would still point at the old settings.
struct Rig {
    TDSPRateInfo info = MakeRateInfo(kRate, kMs);
    TPAMOscSettings s;
    TDSPPAMOsc osc;

    explicit Rig(int16_t Source)
    {
        InitSignalBlocks();
        s.Enabled = 1;
        s.Source = Source;
        // With 1 the table keeps the length its source gives it, 8 entries for two peaks of 4.
        // With 0 it is stretched to 256, which would hide the exact entries the tests compare.
        s.ForceLen256 = 1;
        osc.SetSettings(&s);
        osc.SetInfo(info);
    }
    // Hands back a copy of what the kernels would read, so the results of successive builds can be
    // held side by side.
    std::vector<float> Build()
    {
        osc.ApplyResources();
        osc.BuildTable();
        return {osc.Kernel.Table, osc.Kernel.Table + osc.Kernel.Length};
    }
    // The source table before the partial sum, where Build returns the summed one. It holds
    // something useful after a build only, and serves as the model's input.
    std::vector<float> Built() const { return {osc.BuiltTable.data(), osc.BuiltTable.data() + osc.Table.BuiltLength}; }
};

// Two peaks of Len 4 whose oscillators are silent: the levels are the offsets alone.
Rig& TwoPeaks(Rig& r, int32_t Func)
{
    r.s.PAMPeakCount = 2;
    r.s.PAMFunc = int16_t(Func);
    r.s.PeakLen[0] = r.s.PeakLen[1] = 4;
    r.s.PeakYOffset[0] = 0.3f;
    r.s.PeakYOffset[1] = -0.4f;
    for (auto& p : r.osc.PeakOsc)
        p->SetAmplitude(0.0f);
    return r;
}

TEST(PAMGenerators, PeaksDefaultWriteTheirLevelsAndResample)
{
    Rig r(kPAM);
    TwoPeaks(r, 0);
    EXPECT_EQ(r.Build(), (std::vector<float>{0.3f, 0.3f, 0.3f, 0.3f, -0.4f, -0.4f, -0.4f, -0.4f}));
    r.s.ForceLen256 = 0;
    const std::vector<float> t = r.Build();
    // Each peak fills half of the 256 entries. Entry 200 corresponds to 200 * 8 / 256 = 6.25,
    // inside the second peak, and the new length also makes the oscillator pick the 256-entry
    // reader.
    ASSERT_EQ(t.size(), 256u);
    EXPECT_FLOAT_EQ(t[0], 0.3f);
    EXPECT_FLOAT_EQ(t[200], -0.4f);
    EXPECT_EQ(r.osc.MainKernel, KernelFunction(PAMKernel::ReadTable256));
}

TEST(PAMGenerators, RampsNeverGoNegativeAndAllModeCollapsesAPeak)
{
    for (int32_t func : {1, 2}) {
        Rig r(kPAM);
        TwoPeaks(r, func);
        r.s.PeakLen[0] = 40;
        r.s.PeakLen[1] = 90;
        // An offset of -1.7 would pull the first peak below zero if the ramps let it through. The
        // 1.2 on the second keeps a table that is zero throughout from passing.
        r.s.PeakYOffset[0] = -1.7f;
        r.s.PeakYOffset[1] = 1.2f;
        const std::vector<float> t = r.Build();
        ASSERT_EQ(t.size(), 130u);
        EXPECT_GE(*std::min_element(t.begin(), t.end()), 0.0f) << func;
        EXPECT_GT(*std::max_element(t.begin(), t.end()), 0.5f) << func;
    }
    // Modulator 1 a triangle at phase 0 (-1) in "All" mode: width, offset and level vanish.
    Rig r(kPAM);
    TwoPeaks(r, 0);
    r.s.PAMModMode[0] = 7;
    r.s.PAMModWave[0] = 0;
    r.s.PAMModAmp[0] = 1.0f;
    // Depth 1 times amplitude 1 times the wave's -1 leaves a factor of 1 - 1 = 0. The expected
    // table still has two entries, so a collapse to no width does not leave the readers an empty
    // table.
    r.s.PeakMod1[0] = r.s.PeakMod1[1] = 1.0f;
    EXPECT_EQ(r.Build(), (std::vector<float>{0.0f, 0.0f}));
}

TEST(PAMGenerators, ModulatorShapes)
{
    struct Case {
        float X;
        int32_t Wave;
        float Value;
    };
    // The points pin down the waves: wave 0 climbs from -1 to 1 at 0.5 and is back at 0 by 0.75,
    // wave 1 fits 2x - 1 (0.25 gives -0.5), and wave 2 fits 2x - 2 at both its points (0.9 gives
    // -0.2).
    for (const Case c : {Case{0.0f, 0, -1.0f}, Case{0.5f, 0, 1.0f}, Case{0.75f, 0, 0.0f}, Case{0.25f, 1, -0.5f},
                         Case{0.5f, 2, -1.0f}, Case{0.9f, 2, -0.2f}, Case{0.3f, 3, 0.0f}})
        EXPECT_NEAR(PAMModulatorShape(c.X, c.Wave), c.Value, 1e-6f) << c.X << " " << c.Wave;
}

TEST(PAMGenerators, DynamicMiddleSettingsGiveOneTriangle)
{
    Rig r(kDynamic);
    r.s.DynVWSPW = r.s.DynVWSSkew = r.s.DynVWSCurve = 0.5f;
    r.s.DynVWSLen = 64;
    const std::vector<float> t = r.Build();
    std::vector<float> tri(64);
    // With its three shape controls in the middle, the dynamic source must reproduce basic wave 4
    // of the same length, entry by entry.
    FillBasicWave(4, 64, tri.data());
    ASSERT_EQ(t.size(), 64u);
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(t[i], tri[i], 1e-5f) << i;
    // A narrow pulse stays at -1 outside its corners; a bent curve keeps the range.
    r.s.DynVWSPW = 0.1f;
    r.s.DynVWSCurve = 1.0f;
    const std::vector<float> p = r.Build();
    EXPECT_FLOAT_EQ(p[0], -1.0f);
    EXPECT_FLOAT_EQ(p[63], -1.0f);
    // Entry 32 is the middle of the 64, where the pulse has its top.
    EXPECT_FLOAT_EQ(p[32], 1.0f);
    for (float v : p)
        ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
}

// The sampler outlives the oscillator, as in the program: its voice holds the banks' play copy.
struct SamplerFirst {
    TSampler sampler;
};

// The sampler sits in a base because a member of VWSRig would be destroyed before the bases. Bases
// are destroyed in reverse order, so listing SamplerFirst ahead of Rig makes the oscillator go
// first.
struct VWSRig : SamplerFirst, Rig {
    VWSRig() : Rig(kSamplerVWS)
    {
        sampler.LoadDefaultBank("SAMPLERBANKFX");
        s.Sampler = &sampler;
        s.VWSWaveLen = 300.0f;
        s.VWSReadSpeed = 0.01f;
        s.VWSPitch = 60.0f;
        // Bank and settings are in place before the resources are applied, and the note starts
        // after Prepare, so the builds that follow find a started voice to capture.
        osc.ApplyResources();
        osc.MarkSamplerReconfigure();
        osc.Prepare();
        VoiceTriggerRecord t;
        t.PrevState = kVoiceFree;
        osc.StartNote(nullptr, t);
        osc.NoteStartHook();
    }
};

TEST(PAMGenerators, SamplerCaptureAtSpeed0ReadsTheSameStretch)
{
    VWSRig r;
    ASSERT_GT(r.sampler.Banks.Count(), 0);
    // VWSSpeed is left at its default here, so three builds in a row must agree exactly. The peak
    // check keeps three silent tables from passing as equal.
    const std::vector<float> a = r.Build(), b = r.Build(), c = r.Build();
    ASSERT_EQ(a.size(), 300u);
    EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.0001f);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    r.s.VWSSpeed = 0.5f; // the read moves on
    // This result is dropped and the next one compared, so the test does not demand that the new
    // speed already shows in the first build after the change.
    r.Build();
    EXPECT_NE(r.Build(), a);
}

TEST(PAMGenerators, SamplerCaptureRendersAtMostOneRing)
{
    VWSRig r;
    r.s.VWSWaveLen = 2048.0f;
    // 2048 entries at 441 samples each would take 903168 samples, far more than the ring's 22050,
    // so the ring and not the settings has to bound the capture.
    r.s.VWSReadSpeed = 1.0f; // 441 ring samples per entry
    const size_t ring = r.osc.CaptureRing.size();
    ASSERT_EQ(ring, 22050u);
    const std::vector<float> t = r.Build();
    EXPECT_EQ(t.size(), 2048u);
    EXPECT_LE(r.osc.SamplerFill, float(ring));
    // The fill may stop short of the full ring, but by less than two blocks of 44 samples.
    EXPECT_GT(r.osc.SamplerFill, float(ring - 2 * kMs));
    for (float v : t)
        ASSERT_TRUE(std::isfinite(v));
}

// ---- the partial sum ----

struct HarmonicsRig : Rig {
    THarmonicsValueMap amp;
    TSignedValueMap offset, spread, phase;
    HarmonicsRig() : Rig(kShape)
    {
        FillBasicWave(1, kWaveTablePoints, s.ShapeTable.data());
        s.HarmonicsMode = 1;
        s.HarmonicsWaveLen = 128;
        s.HarmonicsUseLen = 1;
        s.HarmonicsAmpLog = 0;
        SetAmp(0, 1.0f);
        for (int32_t r = 0; r < kHarmonicsRows; ++r)
            s.HarmonicsRows[size_t(r)].Base = -1;
        osc.ValueMaps[0] = &amp;
    }
    // Map values are stored 0..1 for -1..1.
    static void Set(TValueMap& M, int32_t K, float V) { M.Values[size_t(K)] = (V + 1.0f) * 0.5f; }
    void SetAmp(int32_t K, float V) { Set(amp, K, V); }
};

TEST(PAMHarmonics, OnePartialIsTheTableResampled)
{
    HarmonicsRig r;
    const std::vector<float> h = r.Build();
    ASSERT_EQ(h.size(), 128u);
    EXPECT_TRUE(r.osc.Table.HarmonicsBuilt);
    // One cycle of 256 points in 128 steps moves two points per step, so each read lands on a
    // stored point and needs no interpolation.
    for (size_t j = 0; j < h.size(); ++j)
        ASSERT_NEAR(h[j], r.s.ShapeTable[2 * j], 1e-5f) << j;
    // Series 1: four partials at 1, 1.25, 2 and 2.25.
    const std::vector<float> expect = {1.0f, 1.25f, 2.0f, 2.25f};
    // The pair 1 and 1.25 comes back one higher: k = 2 gives 1 + 1 and k = 3 gives 1.25 + 1.
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(HarmonicNumber(1, k), expect[size_t(k)]);
    EXPECT_FLOAT_EQ(HarmonicNumber(7, 6), 2.0f + 7.0f / 12.0f);
}

TEST(PAMHarmonics, AmplitudeSquaringSkipOffsetAndNormalize)
{
    auto peak = [](const std::vector<float>& h) {
        float m = 0.0f;
        for (float v : h)
            m = std::max(m, std::fabs(v));
        return m;
    };
    struct Case {
        float Amp;
        int32_t Log;
        float Peak;
    };
    // Log counts the squarings: 0.5 squared twice is 0.0625, and 0.2 squared once is 0.04. The
    // last case would give 0.0016, which the tolerance could tell from 0, so a partial that weak
    // must be skipped.
    for (const Case c : {Case{0.5f, 2, 0.0625f}, Case{0.2f, 1, 0.04f}, Case{0.04f, 1, 0.0f}}) {
        HarmonicsRig r;
        r.SetAmp(0, c.Amp);
        r.s.HarmonicsAmpLog = int16_t(c.Log);
        EXPECT_NEAR(peak(r.Build()), c.Peak, 1e-4f) << c.Amp << " " << c.Log;
    }
    // An offset of 0.5 adds 0.25 per written partial.
    HarmonicsRig r;
    r.s.HarmonicsUseLen = 3;
    for (int32_t k = 0; k < 3; ++k)
        r.SetAmp(k, 0.5f);
    const std::vector<float> plain = r.Build();
    r.osc.ValueMaps[1] = &r.offset;
    for (int32_t k = 0; k < 3; ++k)
        HarmonicsRig::Set(r.offset, k, 0.5f);
    const std::vector<float> lifted = r.Build();
    // Three partials lift the table by 3 * 0.25 = 0.75, equally at each entry, so the difference
    // of the two builds is tested.
    for (size_t j = 0; j < plain.size(); ++j)
        ASSERT_NEAR(lifted[j] - plain[j], 0.75f, 1e-5f) << j;
    // Normalize, shaping 4 (square): the peak is 1 and nothing is negative.
    r.s.HarmonicsNormalize = 1;
    r.amp.HarmonicFunction = 4;
    // The offsets are taken out again, so a result without negative values has to come from the
    // shaping and not from the lift.
    r.osc.ValueMaps[1] = nullptr;
    const std::vector<float> n = r.Build();
    EXPECT_GE(*std::min_element(n.begin(), n.end()), 0.0f);
    EXPECT_NEAR(*std::max_element(n.begin(), n.end()), 1.0f, 1e-5f);
}

TEST(PAMHarmonics, ModulatorRowsOutsideThePartialsChangeNothing)
{
    HarmonicsRig r;
    r.s.HarmonicsUseLen = 4;
    for (int32_t k = 0; k < 4; ++k)
        r.SetAmp(k, 0.8f);
    const std::vector<float> plain = r.Build();
    auto& rows = r.s.HarmonicsRows;
    rows[0].Base = -1;
    rows[0].Amp = 0.0f;
    rows[1].Base = 4; // = P
    rows[1].Amp = 0.0f;
    // Both rows carry amplitude 0 and would silence partials if they applied. Base 4 is one past
    // the last partial, 3, and so the nearest base that must be ignored.
    EXPECT_EQ(r.Build(), plain);
    rows[2].Base = 1; // partials 1..3 silenced: the fundamental alone
    // From partial 1 a range of 9 runs past the last partial; the row is cut off there.
    rows[2].Range = 9;
    rows[2].Amp = 0.0f;
    const std::vector<float> one = r.Build();
    for (size_t j = 0; j < one.size(); ++j)
        ASSERT_NEAR(one[j], 0.8f * r.s.ShapeTable[2 * j], 1e-5f) << j;
}

TEST(PAMHarmonics, PartialSumMatchesTheModel)
{
    PAM_NEED_NUMPY();
    pam_test::ReferenceCases cases;
    struct Case {
        int32_t Series, Tilt, Log, MarkStep, UseLen, Lh;
    };
    int32_t n = 0;
    for (const Case c :
         {Case{0, 0, 0, 0, 8, 256}, Case{5, 1, 1, 0, 12, 300}, Case{7, 2, 0, 1, 16, 1024}, Case{2, 0, 2, 3, 40, 77}}) {
        HarmonicsRig r;
        r.s.Source = kDynamic; // a table that is not a sine
        r.s.DynVWSPW = 0.3f;
        r.s.DynVWSSkew = 0.2f;
        r.s.DynVWSLen = 200;
        r.s.ForceLen256 = 1;
        r.s.HarmonicsUseLen = int16_t(c.UseLen);
        r.s.HarmonicsWaveLen = int16_t(c.Lh);
        r.s.HarmonicsAmpLog = int16_t(c.Log);
        r.amp.HarmonicMode = c.Series;
        r.amp.HarmonicScaleHigh = c.Tilt;
        r.amp.MarkStep = c.MarkStep;
        r.osc.ValueMaps = {&r.amp, &r.offset, &r.spread, &r.phase};
        std::vector<float> amp(128), off(128), spread(128), phase(128);
        for (int32_t k = 0; k < 128; ++k) {
            // The four maps follow different patterns, so a swapped map or a partial shifted by
            // one alters the sum.
            HarmonicsRig::Set(r.amp, k, std::cos(0.7f * float(k)) * 0.9f);
            HarmonicsRig::Set(r.offset, k, 0.05f * float(k % 3));
            HarmonicsRig::Set(r.spread, k, 0.2f * std::sin(float(k)));
            HarmonicsRig::Set(r.phase, k, 0.1f * float(k % 5));
            // The values are read back through the maps, so the model gets the same rounding the
            // oscillator sees and not the numbers written above.
            amp[size_t(k)] = r.amp.ValueAt(k);
            off[size_t(k)] = r.offset.ValueAt(k);
            spread[size_t(k)] = r.spread.ValueAt(k);
            phase[size_t(k)] = r.phase.ValueAt(k);
        }
        const std::vector<float> h = r.Build();
        const std::vector<float> b = r.Built();
        ASSERT_EQ(h.size(), size_t(c.Lh));
        cases.Begin("h" + std::to_string(n++));
        cases.Key("lh", c.Lh).Key("p", std::min(c.UseLen, c.Lh)).Key("series", c.Series).Key("tilt", c.Tilt);
        cases.Key("amplog", c.Log).Key("markstep", c.MarkStep);
        cases.Block("table", b.data(), b.size()).Block("amp", amp.data(), 128).Block("offset", off.data(), 128);
        cases.Block("spread", spread.data(), 128).Block("phase", phase.data(), 128).Block("out", h.data(), h.size());
        cases.End();
    }
    std::string report;
    EXPECT_TRUE(cases.Check("harmonics", report)) << report;
}

TEST(PAMGenerators, BuildsDoNotAllocate)
{
    VWSRig v;
    HarmonicsRig h;
    h.s.HarmonicsUseLen = 128;
    h.s.HarmonicsWaveLen = 1024;
    Rig p(kPAM);
    TwoPeaks(p, 2);
    Rig d(kDynamic);
    // The first round runs outside the scope, so buffers that grow once are not counted. The casts
    // give the braced list the single element type it needs.
    for (Rig* r : {static_cast<Rig*>(&v), static_cast<Rig*>(&h), &p, &d})
        r->Build();
    tlv_test::RenderScope scope;
    // BuildTable is called directly because the vector that Build returns would itself allocate.
    for (Rig* r : {static_cast<Rig*>(&v), static_cast<Rig*>(&h), &p, &d})
        r->osc.BuildTable();
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
