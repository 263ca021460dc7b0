#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "render_scope.h"
#include "scripted_user_interface.h"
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

// The card's roles sit where the layout puts them, the FX rack's and arpeggiator's too.
TYPED_TEST(XSeriesLayer, RolesArePlacedByTheLayout)
{
    Rig<TypeParam::V, TRizududivGFXSynth> r;
    const zrp::RoleMap& m = r.C.Roles;
    for (const zrp::GroupRuns& g : physical::EngineRuns(TypeParam::V))
        for (const zrp::RoleRun& run : g.Runs)
            for (int32_t i = 0; i < run.Count; ++i) {
                const int32_t role = run.Role + i;
                // The static card's shared indexes carry the later role.
                if (TypeParam::V == Variant::Static && (role == zrp::kRoleGlide || role == 67)) continue;
                ASSERT_EQ(m.RoleOf(run.Param + i), role) << run.Param + i;
            }
    for (const zrp::RoleRun& run : physical::FXRuns(TypeParam::V))
        EXPECT_EQ(r.C.RoleParam[size_t(run.Role)], run.Param);
    for (const zrp::RoleRun& run : physical::ArpRuns(TypeParam::V))
        EXPECT_EQ(r.C.RoleIndex(run.Role), run.Param);
    // With the FX rack between the voices and the output the note is heard.
    r.Note(144, 60);
    const std::vector<float> out = r.Render(40);
    EXPECT_GT(physical_test::Rms(out), 1e-4);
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
    EXPECT_EQ(r.C.SeqPitchDestination, TypeParam::V == Variant::Dynamic ? 11 : -1);
    EXPECT_EQ(r.C.EditorHeight, 523); // tall enough for the pages under "Osc2"
    EXPECT_EQ(r.C.EffectName, "Physical Test");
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

// A sustained note goes from the models straight into the mix; it must sound as the general
// path that weights, pans and scales every sample in turn.
TYPED_TEST(XSeriesLayer, HeldNotesSoundAsTheGeneralPath)
{
    const physical::XSeriesParams& p = physical::Params(TypeParam::V);
    struct Setting {
        const char* What;
        int32_t Role; // engine role, or -1 for Param
        int32_t Param;
        float Value;
    };
    const struct {
        const char* Name;
        std::vector<Setting> Settings;
    } cases[] = {
        {"defaults", {}},
        {"model 2 silent", {{"amount 2", -1, p.Amount[1], 0.0f}}},
        {"pans and amounts",
         {{"pan 1", -1, p.Pan[0], 20.0f}, {"pan 2", -1, p.Pan[1], 110.0f}, {"amount 2", -1, p.Amount[1], -900.0f}}},
        {"curves and envelope depths",
         {{"curve 1", zrp::kRoleEnv1 + zrp::kEnvCurve, 0, 1.0f},
          {"curve 2", zrp::kRoleEnv2 + zrp::kEnvCurve, 0, 1.0f},
          {"env 2 depth", zrp::kRoleEnv2 + zrp::kEnvAmp, 0, -40.0f},
          {"env 2 weight 1", -1, p.EnvGain[1][0], 800.0f}}},
        {"gain", {{"gain", zrp::kRoleGain, 0, 800.0f}}},
        {"gate sequencer", {{"seq 1 power", -2, 0, 1.0f}}},
        {"envelope 2 waiting",
         {{"env 2 delay", zrp::kRoleEnv2Delay, 0, -7973.0f}, // 10 ms
          {"env 2 depth", zrp::kRoleEnv2 + zrp::kEnvAmp, 0, -40.0f},
          {"env 2 weight 1", -1, p.EnvGain[1][0], 800.0f}}},
    };
    for (const auto& c : cases) {
        auto play = [&](bool Direct) {
            Rig<TypeParam::V> r;
            r.C.HeldVoicesDirect = Direct;
            // Both envelopes at their sustain within a few milliseconds.
            for (int32_t role :
                 {zrp::kRoleEnv1 + zrp::kEnvDecay, zrp::kRoleEnv2 + zrp::kEnvAttack, zrp::kRoleEnv2 + zrp::kEnvDecay})
                r.C.SetParameter(r.C.Roles.ParamOf(role), -13160);
            for (const Setting& s : c.Settings) {
                const int32_t i = s.Role == -2  ? r.C.RoleIndex(synth::kSeqPower)
                                  : s.Role >= 0 ? r.C.Roles.ParamOf(s.Role)
                                                : s.Param;
                EXPECT_GE(i, 0) << c.Name << ": " << s.What;
                r.C.SetParameter(i, s.Value);
            }
            // Models that keep sounding while the key is held.
            for (auto& q : r.C.Voices)
                if (auto* v = dynamic_cast<typename Rig<TypeParam::V>::Card::VoiceT*>(q.get()))
                    for (int32_t n = 0; n < 2; ++n)
                        r.Model(*v, n).Burst.SetSustainLevel(0.5f);
            r.Note(144, 60);
            r.Note(144, 67);
            std::vector<float> out = r.Render(30);
            // Both notes must have reached their sustain, where the straight path applies.
            auto* v = r.Sounding();
            EXPECT_TRUE(v && v->Envelope1.Position >= v->Envelope1.AttackLength + v->Envelope1.DecayLength &&
                        v->Envelope2.Position >= v->Envelope2.AttackLength + v->Envelope2.DecayLength)
                << c.Name;
            r.Note(128, 60);
            r.Note(128, 67);
            const std::vector<float> tail = r.Render(10);
            out.insert(out.end(), tail.begin(), tail.end());
            return out;
        };
        const std::vector<float> direct = play(true), general = play(false);
        ASSERT_EQ(direct.size(), general.size());
        double peak = 0.0;
        for (float x : general)
            peak = std::max(peak, double(std::fabs(x)));
        // The held part itself must sound, not only the attack.
        ASSERT_GT(physical_test::Rms(std::vector<float>(general.end() - general.size() / 3, general.end())),
                  1e-3 * peak)
            << c.Name;
        for (size_t i = 0; i < direct.size(); ++i)
            ASSERT_NEAR(direct[i], general[i], 1e-5 * peak) << c.Name << " sample " << i;
    }
}

// An LFO no one reads only moves its clock and phase. A depth turned up mid-note must then
// sound exactly as where the LFO ran all along, and the modulation must be heard at all.
TYPED_TEST(XSeriesLayer, UnheardLfosSoundAsRunningOnes)
{
    const physical::XSeriesParams& p = physical::Params(TypeParam::V);
    struct Setting {
        int32_t Role; // engine role, or -1 for Param
        int32_t Param;
        float Value;
    };
    constexpr float kSmall = 150.0f; // a small depth on the level curve
    const struct {
        const char* Name;
        std::vector<Setting> Patch; // before the note
        std::vector<Setting> Turn;  // mid-note
        bool MovingPitch = false;   // only a card whose models follow the pitch has the depth
    } cases[] = {
        {"amplitude LFO 1 of model 1", {}, {{-1, p.AmpLfo[0][0], kSmall}}},
        {"amplitude LFO 3 of model 2", {}, {{-1, p.AmpLfo[1][2], kSmall}}},
        {"pitch LFO 3 of model 1", {}, {{-1, p.PitchLfo[0][2], kSmall}}, true},
        {"amplitude LFO 2 on a noise wave", {{zrp::kRoleLfo1 + 4 + 1, 0, 28.0f}}, {{-1, p.AmpLfo[0][1], kSmall}}},
        {"amplitude LFO 1 with a delay and a fade",
         {{zrp::kRoleLfo1Timing, 0, -7973.0f}, {zrp::kRoleLfo1Timing + 1, 0, -6070.0f}}, // 10 ms, 30 ms
         {{-1, p.AmpLfo[0][0], kSmall}}},
        {"matrix row from LFO 2",
         {{zrp::kRoleMatrix1On, 0, 1.0f},
          {zrp::kRoleMatrix1Rows, 0, 2.0f},
          {zrp::kRoleMatrix1Rows + 1, 0, 1.0f},
          {zrp::kRoleMatrix1Rows + 2, 0, 0.0f}},
         {{zrp::kRoleMatrix1Rows + 2, 0, kSmall}}},
    };
    for (const auto& c : cases) {
        if (c.MovingPitch && TypeParam::V == Variant::Static) continue;
        auto play = [&](bool Skip, bool Turn) {
            Rig<TypeParam::V> r;
            r.C.SkipUnheardLfos = Skip;
            auto set = [&](const std::vector<Setting>& List) {
                for (const Setting& s : List) {
                    const int32_t i = s.Role >= 0 ? r.C.Roles.ParamOf(s.Role) : s.Param;
                    EXPECT_GE(i, 0) << c.Name;
                    r.C.SetParameter(i, s.Value);
                }
            };
            set(c.Patch);
            r.Note(144, 60);
            std::vector<float> out = r.Render(17);
            if (Turn) set(c.Turn);
            const std::vector<float> rest = r.Render(60);
            out.insert(out.end(), rest.begin(), rest.end());
            return out;
        };
        const std::vector<float> skipped = play(true, true), running = play(false, true);
        EXPECT_EQ(skipped, running) << c.Name;
        EXPECT_NE(play(true, false), skipped) << c.Name << ": the depth must be heard";
    }
}

// A voice whose modulation update reads no accumulator entry keeps what its last update gave it.
// A matrix row to one of those targets turned on or off mid-note, or the variation controller
// moved, must sound exactly as where every update ran, and the change must be heard at all.
TYPED_TEST(XSeriesLayer, SettledModulationSoundsAsUpdatedEveryTick)
{
    const physical::XSeriesParams& p = physical::Params(TypeParam::V);
    constexpr float kSmall = 150.0f;    // a small row amount on the level curve
    constexpr int32_t kEnv1Source = 12; // matrix 1's envelope-1 source
    constexpr float k100Ms = -3986.0f;  // timecents
    const struct {
        const char* Name;
        int32_t Dest;  // the role the row modulates; -1: no row, the turn moves controller 70
        bool LfoHeard; // model 1 reads LFO 1, so its rate and depth are heard
        bool From;     // the row's amount before the turn is kSmall, after it 0
    } cases[] = {
        {"envelope 1 decay", zrp::kRoleEnv1 + zrp::kEnvDecay, false, false},
        {"envelope 1 sustain", zrp::kRoleEnv1 + zrp::kEnvSustain, false, false},
        {"envelope 1 release", zrp::kRoleEnv1 + zrp::kEnvRelease, false, false},
        {"envelope 1 speed", zrp::kRoleEnv1Speed, false, false},
        {"LFO 1 rate", zrp::kRoleLfo1, true, false},
        {"LFO 1 depth", zrp::kRoleLfo1 + 2, true, false},
        {"envelope 1 sustain turned off", zrp::kRoleEnv1 + zrp::kEnvSustain, false, true},
        {"LFO 1 depth turned off", zrp::kRoleLfo1 + 2, true, true},
        {"variation controller", -1, false, false},
    };
    for (const auto& c : cases) {
        auto play = [&](bool Skip, bool Turn) {
            Rig<TypeParam::V> r;
            r.C.SkipSettledModulation = Skip;
            auto role = [&](int32_t R, float V) { r.C.SetParameter(r.C.Roles.ParamOf(R), V); };
            role(zrp::kRoleEnv1 + zrp::kEnvDecay, k100Ms);
            role(zrp::kRoleEnv1 + zrp::kEnvSustain, 64.0f);
            role(zrp::kRoleEnv1 + zrp::kEnvRelease, k100Ms);
            if (c.LfoHeard) r.C.SetParameter(p.AmpLfo[0][0], kSmall);
            if (c.Dest >= 0) {
                const int32_t param = r.C.Roles.ParamOf(c.Dest);
                const auto dests = physical::Destinations(TypeParam::V);
                int32_t dest = -1;
                for (size_t i = 0; i < dests.size(); ++i)
                    if (dests[i].Param == param) dest = int32_t(i) + 1;
                EXPECT_GT(dest, 0) << c.Name;
                role(zrp::kRoleMatrix1On, 1.0f);
                role(zrp::kRoleMatrix1Rows, float(kEnv1Source));
                role(zrp::kRoleMatrix1Rows + 1, float(dest));
                role(zrp::kRoleMatrix1Rows + 2, c.From ? kSmall : 0.0f);
            }
            r.Note(144, 60);
            std::vector<float> out = r.Render(17);
            if (Turn && c.Dest < 0) r.C.ControllerState.Raw[70] = 0.5f;
            if (Turn && c.Dest >= 0) role(zrp::kRoleMatrix1Rows + 2, c.From ? 0.0f : kSmall);
            std::vector<float> rest = r.Render(40);
            out.insert(out.end(), rest.begin(), rest.end());
            r.Note(128, 60);
            rest = r.Render(40);
            out.insert(out.end(), rest.begin(), rest.end());
            return out;
        };
        const std::vector<float> skipped = play(true, true), updated = play(false, true);
        EXPECT_EQ(skipped, updated) << c.Name;
        EXPECT_NE(play(true, false), skipped) << c.Name << ": the row must be heard";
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

// The engine's "Gain" scales the voices: 500 on the level curve is 30 dB below 1000.
TYPED_TEST(XSeriesLayer, GainScalesTheVoices)
{
    auto level = [](float Gain) {
        Rig<TypeParam::V> r;
        r.C.SetParameter(r.C.Roles.ParamOf(zrp::kRoleGain), Gain);
        r.Note(144, 60);
        return physical_test::Rms(r.Render(40));
    };
    EXPECT_NEAR(20.0 * std::log10(level(500.0f) / level(1000.0f)), -30.0, 1.0);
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

// Root keys before data version 5 drop by 4 (clamped at 0); the two distortion-tracking
// settings before 12 take their defaults.
TYPED_TEST(XSeriesLayer, OldProgramsAreUpgraded)
{
    const physical::XSeriesParams& p = physical::Params(TypeParam::V);
    struct Case {
        int32_t version;
        int32_t root1, root2;
        bool distKept;
    };
    for (const Case& k :
         {Case{4, 56, 0, false}, Case{5, 60, 2, false}, Case{11, 60, 2, false}, Case{12, 60, 2, true}}) {
        SCOPED_TRACE(k.version);
        Rig<TypeParam::V> r;
        auto& c = r.C;
        c.SetProgramParameter(0, p.RootKey[0], 60);
        c.SetProgramParameter(0, p.RootKey[1], 2);
        c.SetProgramParameter(0, p.DistVolTrackAmt, c.ParamInfo(p.DistVolTrackAmt).Max);
        c.SetProgramParameter(0, p.DistVolTrackType, c.ParamInfo(p.DistVolTrackType).Max);
        c.UpgradeProgram(0, k.version);
        EXPECT_EQ(c.GetProgramParameter(0, p.RootKey[0]), k.root1);
        EXPECT_EQ(c.GetProgramParameter(0, p.RootKey[1]), k.root2);
        for (int32_t i : {p.DistVolTrackAmt, p.DistVolTrackType}) {
            const bool atDefault = c.GetProgramParameterNormalized(0, i) == c.ParamInfo(i).DefaultValue;
            EXPECT_NE(atDefault, k.distKept) << i;
        }
    }
}

std::vector<uint8_t> ProgramChunk(TDSPPLuginX& C, int32_t P)
{
    TMemoryStream s;
    C.WriteProgramChunk(P, s);
    return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
}

TYPED_TEST(XSeriesLayer, ProgramChunksRoundTripAndDamagedOnesChangeNothing)
{
    Rig<TypeParam::V> a, b;
    a.C.SetProgramName(0, "Reed");
    std::mt19937 random(5);
    for (int32_t i = 10; i < a.C.ParameterCount; i += 5)
        a.C.SetParameterNormalized(i, std::uniform_real_distribution<float>(0, 1)(random));
    const std::vector<uint8_t> chunk = ProgramChunk(a.C, 0);
    {
        TMemoryStream s(chunk);
        EXPECT_GT(b.C.ReadProgramChunk(0, s), 0);
    }
    EXPECT_EQ(ProgramChunk(b.C, 0), chunk);

    Rig<TypeParam::V> c;
    const std::vector<uint8_t> before = ProgramChunk(c.C, 0);
    for (size_t cut : {size_t(3), size_t(10), chunk.size() / 2, chunk.size() - 1}) {
        SCOPED_TRACE(cut);
        tlv_test::ScriptedUserInterface ui;
        if (cut < 4) ui.ExpectMessage("Invalid program for Physical Test", mrOk);
        std::vector<uint8_t> damaged(chunk.begin(), chunk.begin() + ptrdiff_t(cut));
        TMemoryStream s(damaged);
        try {
            c.C.ReadProgramChunk(0, s);
        } catch (const EStreamError&) {
        }
        EXPECT_EQ(ProgramChunk(c.C, 0), before);
    }
}

// Notes, ticks, model blocks and voice ends allocate nothing on the render path.
TYPED_TEST(XSeriesLayer, RenderDoesNotAllocate)
{
    Rig<TypeParam::V> r;
    r.Note(144, 60);
    r.Note(144, 64);
    r.C.ProcessBlock();
    {
        tlv_test::RenderScope scope;
        for (int32_t b = 0; b < 50; ++b)
            r.C.ProcessBlock();
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    r.Note(128, 60);
    r.Note(128, 64);
    tlv_test::RenderScope scope;
    for (int32_t b = 0; b < 200; ++b)
        r.C.ProcessBlock();
    EXPECT_EQ(scope.Allocations(), 0u);
}

// A static card takes a new master tune at the next note, not in the sounding one.
TEST(XSeriesStatic, MasterTuneReachesTheNextNote)
{
    Rig<Variant::Static> r;
    r.Note(144, 69);
    r.Render(3);
    auto* v = r.Sounding();
    ASSERT_NE(v, nullptr);
    r.C.SetParameter(r.C.Roles.ParamOf(zrp::kRoleTune), 2);
    r.Render(3);
    EXPECT_NEAR(r.Model(*v, 0).LastHz, 440.0, 0.5);
    r.Note(128, 69);
    r.Note(144, 69);
    r.Render(3);
    v = r.Sounding();
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(r.Model(*v, 0).LastHz, physical_test::KeyHz(71), 0.5);
}

// A song key change reaches both tuners of every voice; tune and fine of each model reach
// only its own tuner.
TYPED_TEST(XSeriesLayer, KeyAndTuningReachTheirTuners)
{
    Rig<TypeParam::V> r;
    const physical::XSeriesParams& p = physical::Params(TypeParam::V);
    r.C.SetParameter(p.Tune[1], 7);
    r.C.SetParameter(p.Fine[0], -50);
    r.C.SetParameter(p.Diatonic[1], 1);
    r.C.SongKey = 3;
    r.C.KeyChanged();
    int32_t voices = 0;
    for (auto& slot : r.C.Voices) {
        auto* v = dynamic_cast<typename Rig<TypeParam::V>::Card::VoiceT*>(slot.get());
        if (!v) continue;
        ++voices;
        const TDSPDiatonicTune1& t1 = v->Level1.Oscs[0].Tune;
        const TDSPDiatonicTune1& t2 = v->Level2.Oscs[0].Tune;
        EXPECT_EQ(t1.Key, 3);
        EXPECT_EQ(t2.Key, 3);
        EXPECT_FLOAT_EQ(t1.Transpose, 0.0f);
        EXPECT_FLOAT_EQ(t2.Transpose, 7.0f);
        EXPECT_FLOAT_EQ(t1.Fine, -0.5f);
        EXPECT_FLOAT_EQ(t2.Fine, 0.0f);
        EXPECT_FALSE(t1.Diatonic);
        EXPECT_TRUE(t2.Diatonic);
    }
    EXPECT_GT(voices, 0);
}

// The model controls sit on each model's panel and sub-panels at their places.
TYPED_TEST(XSeriesLayer, ModelControlsSitOnTheirPanels)
{
    Rig<TypeParam::V> r;
    const physical::XSeriesParams& p = physical::Params(TypeParam::V);
    const bool st = TypeParam::V == Variant::Static;
    struct Spot {
        int32_t param;
        int32_t model;
        int32_t zrp::OscPanelSet::*panel;
        int32_t kind, top, left;
        const char* label;
    };
    using S = zrp::OscPanelSet;
    std::vector<Spot> spots = {
        {p.Amount[0], 0, &S::Osc, 1, 36, st ? 8 : 1, "AMT"},
        {p.Pan[1], 1, &S::Osc, 1, 36, st ? 47 : 34, "PAN"},
        {p.Diatonic[0], 0, &S::Osc, 24, 4, st ? 128 : physical::kDynamicTuneLeft, st ? "Diatonic" : "Diat"},
        {p.RootKey[1], 1, &S::Osc, 23, 64, st ? 128 : physical::kDynamicTuneLeft, st ? "RootKey" : "Key"},
        {p.EnvGain[1][0], 0, &S::AMod, 23, 40, 17, "E2"},
        {p.AmpLfo[1][2], 1, &S::AMod, 23, 40, 94, "Lfo3"},
    };
    if (!st) {
        spots.push_back({p.PitchLfo[0][1], 0, &S::PMod, 23, 22, 94, "Lfo2"});
        spots.push_back({p.AttackTime[1], 1, &S::PitchAttack, 23, 58, 30, "Time"});
        spots.push_back({p.ReleaseEnd[0], 0, &S::PitchRelease, 23, 40, 30, "To"});
    }
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.param);
        const TParamInfo& d = r.C.ParamInfo(s.param);
        ASSERT_GE(r.C.OscUi[size_t(s.model)].*s.panel, 0);
        EXPECT_EQ(d.ControlPanel, r.C.OscUi[size_t(s.model)].*s.panel);
        EXPECT_EQ(d.ControlKind, s.kind);
        EXPECT_EQ(d.ControlTop, s.top);
        EXPECT_EQ(d.ControlLeft, s.left);
        EXPECT_EQ(d.ControlLabel, s.label);
    }
}
