#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/xseries_test_card.h"

using physical::Variant;
using physical_test::Rig;

template <class T> class XSeriesLayer : public ::testing::Test {
};
struct StaticKind {
    static constexpr Variant V = Variant::Static;
};
struct DynamicKind {
    static constexpr Variant V = Variant::Dynamic;
};
using Kinds = ::testing::Types<StaticKind, DynamicKind>;
TYPED_TEST_SUITE(XSeriesLayer, Kinds);

TYPED_TEST(XSeriesLayer, PlaysANoteTheSameTwice)
{
    auto play = [] {
        Rig<TypeParam::V> r;
        r.Note(144, 60);
        return r.Render(40);
    };
    const std::vector<float> a = play(), b = play();
    ASSERT_EQ(a, b);
    for (float s : a)
        ASSERT_TRUE(std::isfinite(s));
    EXPECT_GT(physical_test::Rms(a), 1e-4);
}

template <class Card> std::string Name(Card& C, int32_t I) { return C.ParamInfos->Items[size_t(I)].Name; }

TYPED_TEST(XSeriesLayer, ParameterCountAndNames)
{
    Rig<TypeParam::V> r;
    const physical::XSeriesParams& p = physical::Params(TypeParam::V);
    EXPECT_EQ(r.C.ParameterCount, p.ParamCount);
    EXPECT_EQ(Name(r.C, p.Amount[1]), "OSC2 Amount");
    EXPECT_EQ(Name(r.C, p.RootKey[0]), "Osc1RootKey");
    EXPECT_EQ(Name(r.C, p.CardBlock[0]), "Reserved");
    EXPECT_EQ(Name(r.C, p.VibFrq[1]), "Osc2VibFrq");
    EXPECT_FLOAT_EQ(r.C.GetParameter(p.VibFrq[0]), -12.0f);
    EXPECT_FLOAT_EQ(r.C.GetParameter(p.Amount[0]), 1000.0f);
}

// Inside +-232 model 2 is never run and the voice sounds model 1 alone.
TYPED_TEST(XSeriesLayer, QuietModelTwoIsSkipped)
{
    for (float amount : {0.0f, 232.0f, -232.0f}) {
        SCOPED_TRACE(amount);
        Rig<TypeParam::V> r;
        r.C.SetParameter(physical::Params(TypeParam::V).Amount[1], amount);
        r.Note(144, 60);
        r.Render(5);
        auto* v = r.Sounding();
        ASSERT_NE(v, nullptr);
        EXPECT_GT(r.Model(*v, 0).Samples, 0);
        EXPECT_EQ(r.Model(*v, 1).Samples, 0);
    }
}

// 1502 on the level curve is about 30 dB above the default 1000.
TYPED_TEST(XSeriesLayer, AmountOnTheLevelCurve)
{
    auto level = [](float Amount) {
        Rig<TypeParam::V> r;
        const physical::XSeriesParams& p = physical::Params(TypeParam::V);
        r.C.SetParameter(p.Amount[0], Amount);
        r.C.SetParameter(p.Amount[1], 0.0f);
        r.Note(144, 60);
        return physical_test::Rms(r.Render(40));
    };
    EXPECT_NEAR(20.0 * std::log10(level(1502.0f) / level(1000.0f)), 30.0, 1.0);
    EXPECT_NEAR(20.0 * std::log10(level(-1502.0f) / level(1000.0f)), 30.0, 1.0);
}

// Scale 0 holds every key at the root key's pitch; 50 gives half steps per key.
TYPED_TEST(XSeriesLayer, ScaleTuneAndRootKey)
{
    struct Case {
        float scale;
        int16_t key;
        double note;
    };
    for (const Case& c : {Case{0.0f, 30, 60}, Case{0.0f, 90, 60}, Case{50.0f, 72, 66}, Case{100.0f, 64, 64}}) {
        SCOPED_TRACE(c.key);
        Rig<TypeParam::V> r;
        r.C.SetParameter(physical::Params(TypeParam::V).ScaleTune[0], c.scale);
        r.Note(144, c.key);
        r.Render(3);
        auto* v = r.Sounding();
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(r.Model(*v, 0).LastHz, physical_test::KeyHz(c.note), 1e-3 * physical_test::KeyHz(c.note));
    }
}

// A static note keeps its pitch while it sounds; a dynamic one follows the bend every tick.
TYPED_TEST(XSeriesLayer, PitchWhileSounding)
{
    Rig<TypeParam::V> r;
    r.Note(144, 69);
    r.Render(3);
    auto* v = r.Sounding();
    ASSERT_NE(v, nullptr);
    const int32_t sets = r.Model(*v, 0).FrequencySets;
    r.C.PitchBendSemitones = 2.0f;
    r.Render(5);
    if (TypeParam::V == Variant::Static) {
        EXPECT_EQ(r.Model(*v, 0).FrequencySets, sets);
        EXPECT_NEAR(r.Model(*v, 0).LastHz, 440.0, 0.5);
    } else {
        EXPECT_GT(r.Model(*v, 0).FrequencySets, sets);
        EXPECT_NEAR(r.Model(*v, 0).LastHz, physical_test::KeyHz(71), 0.5);
    }
}

// A released key keeps the models running until both envelopes end; then NoteOff(0).
TYPED_TEST(XSeriesLayer, ReleaseEndsTheModelsOnlyWhenTheEnvelopesHaveFinished)
{
    Rig<TypeParam::V> r;
    r.C.SetParameter(r.C.Roles.ParamOf(zrp::kRoleEnv1 + zrp::kEnvRelease), 0); // 1 s
    r.Note(144, 60);
    r.Render(5);
    auto* v = r.Sounding();
    ASSERT_NE(v, nullptr);
    physical_test::RingModel& m = r.Model(*v, 0);
    r.Note(128, 60);
    r.Render(20);
    EXPECT_EQ(m.NoteOffs, 0);
    EXPECT_NE(r.Sounding(), nullptr);
    const int64_t before = m.Samples;
    r.Render(3000);
    EXPECT_GT(m.Samples, before);
    EXPECT_EQ(r.Sounding(), nullptr);
    EXPECT_EQ(m.NoteOffs, 1);
    EXPECT_EQ(m.LastOff, 0.0f);
}
