#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "cards/zrp/zrp_changes.h"
#include "foundation/conversions.h"
#include "plugins/controller_state.h"
#include "support/zrp_sine_rig.h"

namespace {

using namespace zrp;

constexpr float kAttackMs = 100.0f;
constexpr float kReleaseMs = 200.0f;

// The sine card with envelope 1 at 100 ms attack and 200 ms release, a note sounding.
struct ScaledRig : zrp_test::SineRig {
    ScaledRig()
    {
        Set(kRoleEnv1 + kEnvAttack, MsToTimecents(kAttackMs));
        Set(kRoleEnv1 + kEnvRelease, MsToTimecents(kReleaseMs));
        On(60);
        Render(2);
    }
    void Controller(int32_t Number, int32_t Value)
    {
        TCardMidiEvent e;
        e.Kind = cards::kKindCC;
        e.Number = int16_t(Number);
        e.Value = int16_t(Value);
        Card.ReceiveMidi(e);
        Render(1); // the next control tick takes the factors
    }
    // The voice playing the note.
    TDSPSynthVoice& Sounding()
    {
        for (size_t i = 0; i < Card.Voices.size(); ++i)
            if (Card.Voices[i]->State != ::kVoiceFree) return *Card.TestVoice(int32_t(i));
        throw std::runtime_error("no voice sounds");
    }
    TDSPEnvelope& Env1() { return Sounding().Envelope1; }
    // Sample counts as the envelope computes them from its times and scales.
    int32_t Samples(float Ms, float Scale)
    {
        const TDSPEnvelope& e = Env1();
        const float f = float(Card.Info->SamplesPerMs) * e.Speed * e.TimeScale;
        return RoundF(Ms * f * Scale);
    }
};

// Controller 73 scales the attack, 72 the release, by 10^((v x 80 - 60) / 20) for v = value / 127;
// until they arrive, and after a reset of the controllers, by 1.
TEST(ZrpEnvelopeScaling, AttackAndReleaseTimeControllersScaleEnvelope1)
{
    auto factor = [](int32_t value) { return std::pow(10.0f, (float(value) / 127.0f * 80.0f - 60.0f) / 20.0f); };
    struct Case {
        const char* What;
        int32_t Controller, Value;
        float Attack, Release;
    };
    const Case cases[] = {
        {"nothing received", -1, 0, 1.0f, 1.0f}, {"73 at 127: ten times the attack", 73, 127, factor(127), 1.0f},
        {"73 at 0", 73, 0, factor(0), 1.0f},     {"72 at 127: ten times the release", 72, 127, 1.0f, factor(127)},
        {"72 at 64", 72, 64, 1.0f, factor(64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ScaledRig r;
        if (c.Controller >= 0) r.Controller(c.Controller, c.Value);
        TDSPEnvelope& e = r.Env1();
        EXPECT_NEAR(e.AttackScale, c.Attack, 1e-4f * c.Attack);
        EXPECT_NEAR(e.ReleaseScale, c.Release, 1e-4f * c.Release);
        e.Recalculate();
        EXPECT_EQ(e.AttackLength, r.Samples(kAttackMs, c.Attack) + 2);
        EXPECT_EQ(e.ReleaseLength, r.Samples(kReleaseMs, c.Release));
        EXPECT_FLOAT_EQ(r.Sounding().Envelope2.AttackScale, 1.0f) << "envelope 2 does not follow them";
        EXPECT_FLOAT_EQ(r.Sounding().Envelope2.ReleaseScale, 1.0f);
    }
    ScaledRig r;
    r.Controller(73, 127);
    r.Controller(72, 0);
    r.Card.ResetAllControllers();
    r.Render(1);
    EXPECT_FLOAT_EQ(r.Env1().AttackScale, 1.0f);
    EXPECT_FLOAT_EQ(r.Env1().ReleaseScale, 1.0f);
}

// Scale type and scale-to reach every voice's envelope; the scale-to factor follows the modulation.
TEST(ZrpEnvelopeScaling, ScaleTypeAndScaleToReachEveryVoice)
{
    zrp_test::SineRig r;
    r.Set(kRoleEnv1 + kEnvScaleBy, 3);
    r.Set(kRoleEnv1 + kEnvScaleTo, 250);
    r.Set(kRoleEnv2 + kEnvScaleBy, 7);
    r.Set(kRoleEnv2 + kEnvScaleTo, 1000);
    r.On(60);
    r.On(64);
    r.Render(2);
    int32_t voices = 0;
    for (int32_t i = 0; i < int32_t(r.Card.Voices.size()); ++i) {
        const TDSPSynthVoice& v = *r.Card.TestVoice(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(v.Envelope1.ScaleType, 3);
        EXPECT_FLOAT_EQ(v.Envelope1.ScaleTo, 0.25f);
        EXPECT_EQ(v.Envelope2.ScaleType, 7);
        EXPECT_FLOAT_EQ(v.Envelope2.ScaleTo, 1.0f);
        if (v.State == ::kVoiceFree) continue;
        ++voices;
        EXPECT_FLOAT_EQ(v.Envelope1.ScaleToFactor, 1.0f) << "no modulation: 1 + 0";
    }
    EXPECT_EQ(voices, 2);
}

} // namespace
