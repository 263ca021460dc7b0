/*
 * Runs one set of checks over three ZRPSynth cards, which share the light oscillator engine and
 * add ten parameters of their own behind its table. Play renders a note on a new card after a
 * setup function has changed it, and the cases compare such renders with each other, so no
 * reference recording is needed. The samples are taken before the card base's volume and pan.
 * Differences between the cards, in velocity and controller vibrato, have tests of their own at
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "cards/instruments/zrp_light_cards.h"
#include "support/light_rig.h"

namespace {

using inst_test::Energy;
using ZRig = inst_test::Rig<inst::light::TLightInstr2Osc>;

// B is the index of the first parameter a card adds to the light table, so Count is B + 10: 104
// gives 114, 125 gives 135 and 188 gives 198. The tests address the added parameters as B plus an
// offset.
struct Member {
    const char* Library;
    const char* Name;
    const char* Id;
    int32_t Count, B;
};
const Member kMembers[] = {
    {"ZRPSYNTH2LIB.DLL", "ZRPSynth2", "ZRp2", 114, 104},
    {"ZRPSYNTH3LIB.DLL", "ZRPSynth3", "Zrp3", 135, 125},
    {"ZRPSYNTH6LIB.DLL", "ZRPSynth6", "Zrp6", 198, 188},
};

TEST(ZRPLight, IdentityAndOwnRowsSitAtB)
{
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.Library);
        ZRig r(m.Library);
        auto& c = *r.C;
        EXPECT_EQ(c.EffectName, m.Name);
        EXPECT_EQ(std::string(c.UniqueIDChars, 4), m.Id);
        EXPECT_EQ(c.ParameterCount, m.Count);
        EXPECT_EQ(c.Layout.Count(), m.B);
        EXPECT_EQ(c.HelpContext, 1263);
        // The light table stays below B.
        EXPECT_EQ(c.ParamInfo(c.Layout.Amount(0)).Name, "OSC1 Amount");
        EXPECT_EQ(c.ParamInfo(c.Layout.Amount(0)).Randomizable, 1);
        struct Row {
            int32_t Offset;
            const char* Name;
            int16_t Kind;
            int32_t Min, Max, Default;
            size_t HintSize;
        };
        // Offsets 4 and 9 are the two ends of the reserved stretch.
        const Row rows[] = {
            {0, "Amp->Env1", 53, -100, 100, 100, 21}, {1, "Amp->Env2", 53, -100, 100, 0, 21},
            {2, "Env1DB", 11, 0, 1, 1, 96},           {3, "Env2DB", 11, 0, 1, 1, 96},
            {4, "Reserved", 54, 0, 1, 0, 10},         {9, "Reserved", 54, 0, 1, 0, 10},
        };
        for (const Row& w : rows) {
            const TParamInfo& p = c.ParamInfo(m.B + w.Offset);
            EXPECT_EQ(p.Name, w.Name) << w.Offset;
            EXPECT_EQ(p.Kind, w.Kind) << w.Offset;
            EXPECT_EQ(p.IntMin, w.Min) << w.Offset;
            EXPECT_EQ(p.IntMax, w.Max) << w.Offset;
            EXPECT_EQ(c.GetParameterInt(m.B + w.Offset), w.Default) << w.Offset;
            EXPECT_EQ(p.Hint.size(), w.HintSize) << w.Offset;
            // The added rows stay out of the Random button's reach, unlike the oscillator amount
            // checked above.
            EXPECT_EQ(p.Randomizable, 0) << w.Offset;
        }
    }
}

// Renders Blocks of a note on a fresh card of Library after Setup.
std::vector<float> Play(const char* Library, const std::function<void(ZRig&)>& Setup, int32_t Blocks = 40,
                        int16_t Velocity = 127)
{
    // A new card for each call means that no earlier voice or setting can colour the result. Setup
    // runs before the note, so its values already hold when the voice starts.
    ZRig r(Library, 2);
    Setup(r);
    r.On(60, Velocity);
    return r.Render(Blocks);
}

// What names the case in a failure message. An ASSERT that fails inside Run leaves only that
// function, so the remaining cases still run.
struct AmpCase {
    const char* What;
    std::function<void(const Member&)> Run;
};

const AmpCase kAmp[] = {
    {"Amp->Env1 100 and -100 average to the unshaped level: the gain is e1 and 2 - e1",
     [](const Member& m) {
         // With e1 at 0.3 the two gains are 0.3 and 1.7; they add up to 2, twice the gain of 1
         // that amount 0 gives.
         auto with = [&](float A) { return Play(m.Library, [&](ZRig& r) { r.C->SetParameter(m.B, A); }); };
         const std::vector<float> follow = with(100), ignore = with(0), invert = with(-100);
         double worst = 0;
         for (size_t i = 0; i < follow.size(); ++i)
             worst = std::max(worst, double(std::fabs(follow[i] + invert[i] - 2.0f * ignore[i])));
         EXPECT_LT(worst, 1e-5);
         // The default shapes the amplitude (envelope 1 acts twice).
         EXPECT_GT(Energy(ignore), Energy(follow) * 1.01);
     }},
    {"envelope 2 does not touch the amplitude by default",
     [](const Member& m) {
         const std::vector<float> plain = Play(m.Library, [](ZRig&) {});
         const std::vector<float> slow = Play(m.Library, [](ZRig& r) {
             r.C->SetParameter(r.C->Layout.Env(1, 0), 4000);
             r.C->SetParameter(r.C->Layout.Env(1, 2), 10);
         });
         // The amount for envelope 2 is 0 by default, so reshaping that envelope must leave every
         // sample as it was.
         EXPECT_EQ(plain, slow);
     }},
    {"both amounts 0 play the constant level yet the voice ends with its envelopes",
     [](const Member& m) {
         ZRig r(m.Library, 2);
         // With both amounts at 0 the level no longer falls after the note-off, so only the
         // envelopes can free the voice.
         r.C->SetParameter(m.B, 0);
         r.C->SetParameter(m.B + 1, 0);
         r.C->SetParameter(r.C->Layout.Env(0, 3), 20);
         r.C->SetParameter(r.C->Layout.Env(1, 3), 20);
         r.On(60);
         r.Render(10);
         r.Off(60);
         int32_t blocks = 0;
         // The bound turns a voice that never ends into a failed check and not an endless loop.
         while (r.Sounding() && blocks < 5000) {
             r.Render(1);
             ++blocks;
         }
         EXPECT_EQ(r.Sounding(), nullptr);
         EXPECT_LT(blocks, 5000);
     }},
    {"Env1DB 0 leaves envelope 1 linear: the dB curve changes the sound",
     [](const Member& m) {
         const std::vector<float> db = Play(m.Library, [](ZRig&) {});
         const std::vector<float> linear = Play(m.Library, [&](ZRig& r) { r.C->SetParameter(m.B + 2, 0); });
         EXPECT_NE(db, linear);
     }},
    {"a new voice's first control tick runs before its first sample, at age 0",
     [](const Member& m) {
         ZRig r(m.Library, 2);
         r.On(60);
         r.Render(1);
         auto* v = r.Sounding();
         ASSERT_NE(v, nullptr);
         // The tick runs before the block's samples are counted, so the age trails the sound: 0
         // after the first block and one tick's worth of samples after the second.
         EXPECT_EQ(v->Age, 0);
         r.Render(1);
         EXPECT_EQ(v->Age, r.C->Info->SamplesPerMs);
     }},
};

TEST(ZRPLight, AmplitudeEnvelopeCases)
{
    for (const Member& m : kMembers)
        for (const AmpCase& k : kAmp) {
            SCOPED_TRACE(std::string(m.Library) + ": " + k.What);
            k.Run(m);
        }
}

// ZRPSynth2 reads the raw envelope levels, so velocity reaches the amplitude only through the
// voice level; ZRPSynth3 and 6 read the gated outputs and hear it again.
TEST(ZRPLight, VelocityReachesTheEnvelopesOnThreeAndSixOnly)
{
    // The ratio compares energies at velocities 127 and 64, with both dB curves switched off so
    // that they do not distort it.
    auto ratio = [](const Member& m) {
        auto linear = [&](ZRig& r) {
            r.C->SetParameter(m.B + 2, 0);
            r.C->SetParameter(m.B + 3, 0);
        };
        return Energy(Play(m.Library, linear, 20, 127)) / Energy(Play(m.Library, linear, 20, 64));
    };
    const double two = ratio(kMembers[0]);
    EXPECT_GT(two, 1.0);
    for (const Member& m : {kMembers[1], kMembers[2]}) {
        SCOPED_TRACE(m.Library);
        // For a level proportional to velocity, one pass gives (127 / 64) squared, about 3.9, and
        // a second pass multiplies by 3.9 again. A factor of 3 separates the two with some room.
        EXPECT_GT(ratio(m), two * 3.0);
    }
}

TEST(ZRPLight, ControllerVibratoMovesOnlyZRPSynth3)
{
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.Library);
        auto play = [&](float Wheel) {
            return Play(m.Library, [&](ZRig& r) {
                r.C->SetParameter(r.C->Layout.Lfo(0, 0), 40);
                // The controller value is written straight into the channel table before the note
                // starts.
                r.C->ChannelValues[inst::zrplight::kDepth153] = Wheel;
            });
        };
        // B is 125 for ZRPSynth3 alone. Comparing two truth values checks both directions: that
        // card must change, and the other two must give identical samples.
        EXPECT_EQ(play(0.0f) != play(0.8f), m.B == 125);
    }
}

} // namespace
