/*
 * Plays the VadeDadiv card offline and checks its parameter table, its threshold distortion, the
 * pitch mapping of oscillator 1 and the loading of older program chunks. VadeRig makes the card by
 * its library name, and CardRig has already set the voices, the attack and the volume and run five
 * blocks before a test changes anything. The sound tests set parameters by index first, then start
 * a note and measure the left channel that Render returns. Every rig owns a new card, so no
 * setting or ringing voice passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/vadedadiv_card.h"
#include "dsp/param_name_tables.h"
#include "foundation/streams.h"
#include "support/solano_rig.h"

namespace {

using namespace inst;

using inst_test::Energy;
using inst_test::NoteHz;
using inst_test::SineWave;

struct VadeRig : inst_test::CardRig<TZRPSynth1> {
    VadeRig() : CardRig("ZRPSYNTHDIST1LIB.DLL") {}
};

TEST(VadeDadiv, LayoutCoversEveryIndexOnce)
{
    VadeRig r;
    TZRPSynth1& c = *r.C;
    EXPECT_EQ(c.EffectName, "VadeDadiv");
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "FuZZ");
    EXPECT_EQ(c.ParameterCount, 685);
    EXPECT_EQ(c.HelpContext, 1320);
    EXPECT_EQ(c.LegacyParameterCount, 87);
    // {kind: 0 engine, 1 FX, 2 sequencer, 3 declared here or by the base}, first role, count, first index.
    struct Run {
        int Kind;
        int32_t Role, Count, First;
    };
    // A run maps consecutive roles to consecutive indexes: {0, 7, 4, 17} puts engine roles 7 to 10
    // at 17 to 20. The last run ends at 684, one below the parameter count.
    const Run runs[] = {
        {0, 0, 7, 10},     {0, 7, 4, 17},     {0, 15, 4, 21},   {3, 0, 6, 25},    {0, 24, 10, 31},  {0, 44, 10, 41},
        {0, 64, 12, 51},   {0, 76, 4, 63},    {0, 84, 1, 67},   {3, 0, 15, 68},   {0, 11, 1, 83},   {0, 19, 1, 84},
        {3, 0, 5, 85},     {0, 12, 1, 90},    {0, 20, 1, 91},   {0, 13, 1, 92},   {0, 21, 1, 93},   {0, 23, 1, 94},
        {0, 14, 1, 95},    {0, 22, 1, 96},    {3, 0, 2, 97},    {0, 85, 15, 99},  {0, 34, 10, 114}, {0, 54, 10, 124},
        {0, 80, 4, 134},   {0, 109, 67, 138}, {2, 0, 138, 205}, {1, 0, 292, 343}, {0, 176, 2, 635}, {2, 138, 20, 637},
        {1, 292, 23, 657}, {0, 178, 3, 680},  {1, 315, 2, 683},
    };
    // One counter for each index: a gap between runs leaves 0 and an overlap leaves 2, and both
    // fail the check for exactly 1.
    std::vector<int> covered(685, 0);
    for (const Run& run : runs)
        for (int32_t i = 0; i < run.Count; ++i) {
            const int32_t p = run.First + i;
            ++covered[size_t(p)];
            if (run.Kind == 0) EXPECT_EQ(c.Roles.ParamOf(run.Role + i), p);
            if (run.Kind == 1) EXPECT_EQ(c.RoleParam[size_t(run.Role + i)], p);
            if (run.Kind == 2) EXPECT_EQ(c.ArpRoleIndex[size_t(run.Role + i)], p);
            // These indexes are looked up the other way round, from index to role, since -1 is the
            // answer for an index without an engine role.
            if (run.Kind == 3) EXPECT_EQ(c.Roles.RoleOf(p), -1) << p;
            EXPECT_FALSE(c.ParamInfo(p).Name.empty()) << p;
        }
    // The first run starts at 10, so indexes 0 to 9 are not covered here.
    for (int32_t p = 10; p < 685; ++p)
        EXPECT_EQ(covered[size_t(p)], 1) << p;
    struct Own {
        int32_t Index;
        const char* Name;
        int16_t Kind;
        float Default;
    };
    for (Own o :
         {Own{85, "Distortion", 11, 1}, Own{86, "Min", 75, -1000}, Own{87, "MinRst", 75, -1000},
          Own{88, "Max", 75, 1000}, Own{89, "MaxRst", 75, 1000}, Own{97, "Osc1ScaleTune", 8, 100},
          Own{98, "Osc1RootKey", 8, 60}, Own{683, "DistVolTrackAmt", -1, 0}, Own{684, "DistVolTrackType", -1, 0}}) {
        SCOPED_TRACE(o.Name);
        EXPECT_EQ(c.ParamInfo(o.Index).Name, o.Name);
        // A row with Kind -1 pins the name alone.
        if (o.Kind < 0) continue;
        EXPECT_EQ(c.ParamInfo(o.Index).Kind, o.Kind);
        EXPECT_NEAR(c.GetParameter(o.Index), o.Default, 0.5);
    }
    // A destination may carry a shorter name than its parameter: 97 is "Osc1ScaleTune" in the
    // table and "Osc1Scale" here. Entry 46 leads to index 210, inside the sequencer run that
    // starts at 205, so the list is not limited to engine roles.
    const auto& d = c.Roles.Dests(1);
    ASSERT_EQ(d.size(), 79u);
    EXPECT_EQ(d[5].Param, 97);
    EXPECT_EQ(d[5].Name, "Osc1Scale");
    EXPECT_EQ(d[46].Param, 210);
    EXPECT_EQ(d[78].Name, "Env2Release");
}

TEST(VadeDadiv, ThresholdsReplaceSamplesBeyondThem)
{
    struct Case {
        float Min, Below, Max, Above;
        std::vector<float> In, Out;
    };
    // Both comparisons are strict. In the third case -0.5 and 0.5 equal the thresholds and stay,
    // while -0.6 becomes 0.25 and 0.7 becomes -0.25, so a replacement need not be the threshold
    // itself.
    const Case cases[] = {
        {-1, -1, 1, 1, {-2.5f, -1, -0.5f, 0, 0.5f, 1, 1.5f}, {-1, -1, -0.5f, 0, 0.5f, 1, 1}},
        {0, 0, 0, 0, {-0.3f, -0.0f, 0.2f, 3}, {0, 0, 0, 0}},
        {-0.5f, 0.25f, 0.5f, -0.25f, {-0.6f, -0.5f, 0.5f, 0.7f}, {0.25f, -0.5f, 0.5f, -0.25f}},
        // With every value at 1, a sample not above 1 is below it: everything becomes 1.
        {1, 1, 1, 1, {-0.7f, 0.2f, 1, 2}, {1, 1, 1, 1}},
    };
    for (const Case& k : cases) {
        std::vector<float> x = k.In;
        ThresholdClip(x.data(), int32_t(x.size()), k.Min, k.Below, k.Max, k.Above);
        EXPECT_EQ(x, k.Out);
    }
}

TEST(VadeDadiv, ThresholdsOfZeroSilenceTheCardExactly)
{
    // Distortion is on in a new card, so the four zeros act without touching 85. Any sample off
    // zero is replaced by 0, hence the exact comparison.
    VadeRig r;
    for (int32_t p = 86; p <= 89; ++p)
        r.C->SetParameter(p, 0);
    EXPECT_EQ(r.C->MinThreshold, 0.0f);
    EXPECT_EQ(r.C->AboveMax, 0.0f);
    r.On(60);
    for (float x : r.Render(50))
        ASSERT_EQ(x, 0.0f);
}

TEST(VadeDadiv, HardClippingKeepsQuietSignalsAndLimitsLoudOnes)
{
    auto play = [](bool Distort, float Amount) {
        VadeRig r;
        r.C->SetParameter(85, Distort ? 1.0f : 0.0f);
        r.C->SetParameter(25, Amount);
        r.C->SetParameter(27, float(SineWave()));
        r.On(57);
        return r.Render(60);
    };
    // At 400 the wave stays within the default thresholds of -1 and 1, so clipping must not alter
    // a single sample.
    EXPECT_EQ(play(true, 400), play(false, 400));
    auto peak = [](const std::vector<float>& X) {
        float m = 0;
        for (float x : X)
            m = std::max(m, std::fabs(x));
        return m;
    };
    const std::vector<float> loud = play(false, 1502), clipped = play(true, 1502);
    // The samples have already passed the card's volume, so the two runs are compared with each
    // other and not with 1. The energy check keeps a silent clipped run from passing.
    EXPECT_GT(peak(loud), peak(clipped) * 1.1f);
    EXPECT_GT(Energy(clipped), 1.0);
}

// A new card clips at +-1 and leaves the wave centred: no constant comes out.
TEST(VadeDadiv, TheDefaultsClipWithoutDC)
{
    VadeRig r;
    EXPECT_TRUE(r.C->DistortionOn);
    EXPECT_EQ(r.C->MinThreshold, -1.0f);
    EXPECT_EQ(r.C->BelowMin, -1.0f);
    r.C->SetParameter(27, float(SineWave()));
    r.On(57);
    const std::vector<float> out = r.Render(200);
    double sum = 0;
    // The start of the note is left out of the mean. The output must be longer than 4410 samples,
    // or the unsigned subtraction below wraps round.
    for (size_t i = 4410; i < out.size(); ++i)
        sum += out[i];
    const double mean = sum / double(out.size() - 4410);
    const double rms = std::sqrt(Energy(out) / double(out.size()));
    EXPECT_GT(rms, 0.01);
    // The limit is relative to the level, so the result does not depend on loudness; the floor on
    // rms above rules out silence.
    EXPECT_LT(std::fabs(mean), 0.05 * rms);
}

TEST(VadeDadiv, ScaleTuneAndRootKeyMapThePitch)
{
    struct Case {
        int16_t Key;
        float Scale, Root;
        double Note;
    };
    // The expected note is Root + (Key - 60) * Scale / 100. Key 72 at scale 50 and root 60 gives
    // 60 + 6 = 66; key 57 at scale 100 and root 72 gives 72 - 3 = 69.
    for (Case k : {Case{48, 0, 60, 60}, Case{72, 0, 60, 60}, Case{72, 50, 60, 66}, Case{57, 100, 72, 69},
                   Case{69, 100, 60, 69}}) {
        SCOPED_TRACE(k.Key);
        VadeRig r;
        // An unclipped sine crosses zero upwards once a period, which the pitch measure relies on.
        r.C->SetParameter(85, 0);
        r.C->SetParameter(27, float(SineWave()));
        r.C->SetParameter(97, k.Scale);
        r.C->SetParameter(98, k.Root);
        r.On(k.Key);
        // A ratio of 0.004 is about 7 cents.
        EXPECT_NEAR(r.PitchHz() / NoteHz(k.Note), 1.0, 0.004);
    }
}

TEST(VadeDadiv, OldProgramsLowerTheRootKeyAndResetTheDistortionTracking)
{
    struct Case {
        int32_t Version;
        int32_t Root;
        bool TrackReset;
    };
    // The saved root key is 64. Version 4 loads it 4 lower, version 11 keeps it but still resets
    // the tracking, and version 12 keeps both.
    for (Case k : {Case{4, 60, true}, Case{11, 64, true}, Case{12, 64, false}}) {
        SCOPED_TRACE(k.Version);
        VadeRig a, b;
        a.C->SetProgramName(0, "Old");
        a.C->SetParameter(98, 64);
        a.C->SetParameterNormalized(683, 0.8f);
        a.C->SetParameterNormalized(684, 0.8f);
        TMemoryStream w;
        a.C->WriteProgramChunk(0, w);
        std::vector<uint8_t> chunk(w.Bytes().begin(), w.Bytes().end());
        // Bytes 4 and 5 hold the version, low byte first. As 28 leaves the high byte 0, replacing
        // byte 4 alone makes an older chunk.
        ASSERT_EQ(chunk[4] | chunk[5] << 8, 28);
        chunk[4] = uint8_t(k.Version);
        TMemoryStream s(chunk);
        // A second card reads the chunk, so what it shows cannot be left over from the settings
        // made on the first.
        ASSERT_GT(b.C->ReadProgramChunk(0, s), 0);
        EXPECT_EQ(b.C->GetProgramParameter(0, 98), k.Root);
        for (int32_t p : {683, 684})
            EXPECT_EQ(b.C->GetProgramParameterNormalized(0, p),
                      k.TrackReset ? b.C->ParamInfo(p).DefaultValue : a.C->GetParameterNormalized(p))
                << p;
    }
}

} // namespace
