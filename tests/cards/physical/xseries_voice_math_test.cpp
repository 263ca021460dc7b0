/*
 * Pins the formulas behind a voice with small tables of inputs and expected results: whether a
 * level makes a model render, the modulated amount and pan, the spread of pitch over the keys, and
 * which trigger codes start the models. The functions are called directly, with no voice or card
 * set up, so a failure points at the formula itself.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "cards/physical/xseries_voice_math.h"
#include "foundation/conversions.h"

using physical::Variant;

// "OSC2 Amount" on the level curve: inside +-232 model 2 is skipped, +-1502 is about 30 dB.
TEST(XSeriesVoiceMath, AmountLevelsAndTheSkipBand)
{
    struct Case {
        float value;
        bool staticRuns, dynamicRuns;
    };
    const Case cases[] = {{0.0f, false, false},  {232.0f, false, false}, {-232.0f, false, false}, {240.0f, true, true},
                          {-240.0f, true, true}, {1000.0f, true, true},  {1502.0f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The curve gets the size alone and the sign is put back afterwards, so -240 becomes the
        // negated level of 240.
        const float level = c.value < 0 ? -LevelToLin(-c.value * 0.001f) : LevelToLin(c.value * 0.001f);
        EXPECT_EQ(physical::ModelRenders(Variant::Static, level), c.staticRuns);
        EXPECT_EQ(physical::ModelRenders(Variant::Dynamic, level), c.dynamicRuns);
    }
    // The two variants differ only at exactly 0.005.
    EXPECT_FALSE(physical::ModelRenders(Variant::Static, 0.005f));
    // The dynamic variant renders at the limit itself and the static one does not; the minus sign
    // shows that the size of the level counts.
    EXPECT_TRUE(physical::ModelRenders(Variant::Dynamic, -0.005f));
    EXPECT_NEAR(20.0 * std::log10(LevelToLin(1.502f)), 30.0, 0.5);
    EXPECT_FLOAT_EQ(LevelToLin(1.0f), 1.0f);
}

TEST(XSeriesVoiceMath, TickAmountAndPan)
{
    // 1 + 0.5 * 1 + 0.25 * -1 + 0 * 1 = 1.25.
    EXPECT_FLOAT_EQ(physical::TickAmount(1.0f, {0.5f, 0.25f, 0.0f}, {1.0f, -1.0f, 1.0f}, 0.0f), 1.25f);
    EXPECT_FLOAT_EQ(physical::TickAmount(1.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, -1.0f), 0.0f);
    struct Case {
        float pan, matrix, left, right;
    };
    // In these cases the right gain is the pan plus half the matrix value, held to 0 to 1, and the
    // left is 1 minus that: 0.5 + 0.25 = 0.75, while 0.5 - 1.5 is held to 0.
    for (const Case& c : {Case{64.0f / 127, 0.0f, 63.0f / 127, 64.0f / 127}, Case{1.0f, 0.5f, 0.0f, 1.0f},
                          Case{0.5f, -3.0f, 1.0f, 0.0f}, Case{0.5f, 0.5f, 0.25f, 0.75f}}) {
        SCOPED_TRACE(c.pan);
        const physical::PanGains g = physical::TickPan(c.pan, c.matrix);
        EXPECT_FLOAT_EQ(g.Left, c.left);
        EXPECT_FLOAT_EQ(g.Right, c.right);
    }
}

// "Osc1ScaleTune" 0 holds every key at the root's pitch, 50 gives half steps per key.
TEST(XSeriesVoiceMath, ScaleAndRootKey)
{
    struct Case {
        float key, scale, root, note;
    };
    // With a root of 60 the note is 60 + (key - 60) * scale: key 72 at 0.5 gives 66, and at -1 key
    // 61 is mirrored to 59.
    for (const Case& c : {Case{72, 1.0f, 60, 72}, Case{30, 0.0f, 60, 60}, Case{100, 0.0f, 48, 48},
                          Case{72, 0.5f, 60, 66}, Case{48, 0.5f, 60, 54}, Case{61, -1.0f, 60, 59}}) {
        SCOPED_TRACE(c.key);
        EXPECT_FLOAT_EQ(physical::ScaledPitch(c.key, c.scale, c.root), c.note);
        EXPECT_NEAR(physical::StaticNoteHz(c.key, c.scale, c.root), 440.0 * std::pow(2.0, (c.note - 69) / 12.0),
                    1e-3 * 440.0);
    }
}

TEST(XSeriesVoiceMath, TriggerCodes)
{
    for (int32_t code = 0; code <= 8; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(physical::TriggerStartsModels(code, false), code != 3);
        EXPECT_EQ(physical::TriggerStartsModels(code, true), code == 2 || code == 5 || code == 8);
    }
}
