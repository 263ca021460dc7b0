/*
 * Feeds single values and blocks through a shaper whose type number selects one of many curves,
 * and checks the results against closed forms, bounds or a second shaper of the same type. The
 * outer shaper holds the current curve in Inner and rebuilds it when the type changes, while the
 * amount carries over. Some curves keep state from one sample to the next, so comparisons use
 * shapers that have seen the same inputs in the same order. The noise types are seeded for the
 * sweep and left out of the exact comparisons.
 */
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/shapers.h"
#include "foundation/system_utils.h"
#include "render_scope.h"
#include "support/node_builder.h"

namespace {

// Runs one sample and moves the state of a curve that has any, so two calls with the same X may
// differ.
float Shape(TDSPMultiShaper1& S, float X)
{
    S.InputValue = X;
    S.Process();
    return S.OutputValue;
}

std::unique_ptr<TDSPMultiShaper1> Shaper(float Type, float Amount)
{
    auto s = dsp_test::MakeBuffered<TDSPMultiShaper1>(44100, 44);
    // The amount is set first, so the curve that SetType builds has to pick it up from the owner.
    s->SetAmount(Amount);
    s->SetType(Type);
    return s;
}

TEST(Shapers, AmountGivesTheDrive)
{
    TDSPShaper s;
    // The drive is the distance of 2 * amount from 1, with a floor of 0.001. Amount 0.5 would give
    // 0, and the floor keeps K = 100 / Drive finite. Amount 0 is held at 0.001 and gives 1 - 0.002
    // = 0.998.
    s.SetAmount(0.5f);
    EXPECT_FLOAT_EQ(s.Drive, 0.001f);
    s.SetAmount(0.0f);
    EXPECT_FLOAT_EQ(s.Amount, 0.001f);
    EXPECT_FLOAT_EQ(s.Drive, 0.998f);
    s.SetAmount(2.0f);
    EXPECT_FLOAT_EQ(s.Amount, 0.999f);
    EXPECT_FLOAT_EQ(s.K, 100.0f / s.Drive);
    EXPECT_FLOAT_EQ(s.G, s.Drive * 0.0025f);
}

TEST(Shapers, TypeNumbersRoundAndClamp)
{
    struct Case {
        float Value;
        int Type;
        bool Null;
    };
    // The number is rounded and then held within 0 to 50: 6.6 becomes 7 and 70 becomes 50. Some
    // numbers inside the range have no curve of their own and get the null shaper, which must
    // return its input unchanged to the bit.
    for (const Case& c : {Case{13.4f, 13, true}, Case{-3, 0, true}, Case{29, 29, true}, Case{40, 40, true},
                          Case{6.6f, 7, false}, Case{70, 50, false}}) {
        auto s = Shaper(c.Value, 0.3f);
        EXPECT_EQ(s->Type, c.Type) << c.Value;
        EXPECT_EQ(dynamic_cast<TDSPNullShaper*>(s->Inner.get()) != nullptr, c.Null) << c.Value;
        if (c.Null) {
            EXPECT_EQ(Shape(*s, 0.37f), 0.37f) << c.Value;
        }
    }
    auto test = Shaper(70, 0.3f);
    EXPECT_EQ(Shape(*test, 0.8f), 0.0f);
    EXPECT_EQ(Shape(*test, -0.4f), 0.0f);
    // Type 50 gives 0 for both inputs but still records the sign and magnitude of the last one,
    // -0.4.
    EXPECT_EQ(test->Inner->LastSign, -1);
    EXPECT_FLOAT_EQ(test->Inner->LastMagnitude, 0.4f);
}

struct ValueCase {
    const char* Name;
    float Type, Amount, In, Expected;
};

TEST(Shapers, ValuesOfTheMembers)
{
    const float pi = std::numbers::pi_v<float>;
    // The quantizer rounds x / amount to the nearest whole step: 0.4 / 0.25 = 1.6 goes to 2 and
    // gives 0.5, while 0.125 / 0.25 = 0.5 is a tie and goes to the even 0. Fuzz4 is sin(pi *
    // amount * x) and clips to 1 only on the positive side, so -3 still follows the sine. In the
    // fuzz1 row the amount 1 is held at 0.999, which leaves 0.001 of the dry -0.5.
    const ValueCase cases[] = {
        {"quantize 0.3", 7, 0.25f, 0.3f, 0.25f},
        {"quantize 0.4", 7, 0.25f, 0.4f, 0.5f},
        {"quantize 0.125 halves to even", 7, 0.25f, 0.125f, 0.0f},
        {"minimum clips", 8, 0.5f, 0.8f, 0.5f},
        {"minimum clips negative", 8, 0.5f, -0.8f, -0.5f},
        {"minimum passes", 8, 0.5f, 0.3f, 0.3f},
        {"maximum lifts", 9, 0.5f, 0.1f, 0.5f},
        {"maximum lifts negative", 9, 0.5f, -0.1f, -0.5f},
        {"fuzz4 above 2", 33, 0.5f, 2.5f, 1.0f},
        {"fuzz4 at 0.5", 33, 0.5f, 0.5f, std::sin(pi / 4)},
        {"fuzz4 large negative", 33, 0.5f, -3.0f, std::sin(-3 * pi / 2)},
        {"square3 clips to 0.75a", 5, 0.4f, 0.9f, 0.3f},
        {"square4 lifts to 0.75a", 6, 0.4f, -0.1f, -0.3f},
        {"sqrt1", 15, 0.25f, 0.5f, 0.75f},
        {"exp1 at 0", 17, 0.3f, 0.0f, 0.3f},
        {"ln1", 18, 0.5f, -std::exp(1.0f), -0.5f},
        {"peak invert 2 above", 26, 0.25f, 0.5f, 0.25f},
        {"peak invert 2 below", 26, 0.25f, 0.1f, 0.15f},
        {"exp2 negative", 27, 0.3f, -1.0f, 1.0f - std::exp(-0.5f)},
        {"sqrt2", 28, 0.5f, -0.25f, -0.25f},
        {"fuzz1 negative input", 30, 1.0f, -0.5f, 0.999f * 1.25f - 0.5f * 0.001f},
        {"fuzz3 at amount 0.5", 32, 0.5f, 0.5f, 3.0f * 0.5f / 2.0f},
        {"fuzz5 negative input", 34, 0.1f, -0.5f, -0.5f * 1.5f / (0.25f + 0.0f + 1.0f)},
        {"pulse width high amount", 1, 0.9f, 0.4f, 0.4f * std::sqrt(0.4f * 100.0f / 0.8f) * 0.01f},
        {"edge crush low amount", 2, 0.1f, 0.4f, 0.5f * 0.4f + 0.75f * 0.8f},
        {"edge crush 2 high amount", 10, 0.9f, -0.4f, -0.75f * (0.4f + 0.8f)},
    };
    for (const auto& c : cases) {
        auto s = Shaper(c.Type, c.Amount);
        EXPECT_NEAR(Shape(*s, c.In), c.Expected, 1e-5f) << c.Name;
    }
}

TEST(Shapers, SquareShapersFollowTheInputLevel)
{
    auto s = Shaper(3, 0.5f);
    std::vector<float> out;
    // Inputs above the amount 0.5 must give the positive level and inputs below it the negative
    // one. The wobble may pull either in to 0.7 but not across zero.
    for (int i = 0; i < 400; ++i)
        out.push_back(Shape(*s, i < 200 ? 0.8f : 0.1f));
    for (int i = 0; i < 200; ++i)
        EXPECT_GE(out[size_t(i)], 0.7f - 1e-6f) << i;
    for (int i = 200; i < 400; ++i)
        EXPECT_LE(out[size_t(i)], -0.7f + 1e-6f) << i;
    // The wobble restarts at the switch: its phase steps grow from 0 again.
    auto q = Shaper(4, 0.5f);
    EXPECT_FLOAT_EQ(Shape(*q, 0.9f), 1.0f);
    // The second value is 0.3 * sin(0.03) - 1, about -0.991.
    EXPECT_FLOAT_EQ(Shape(*q, 0.0f), std::fabs(0.3f * std::sin(0.03f)) - 1.0f);
}

TEST(Shapers, Square5SkipsZeroInputs)
{
    // A zero input returns 0 without moving the state, so the next 0.5 gives what a fresh shaper
    // gives on its second sample. The last check shows that the first and second samples do
    // differ, without which the comparison would prove nothing.
    auto s = Shaper(16, 0.5f);
    const float a = Shape(*s, 0.5f);
    EXPECT_EQ(Shape(*s, 0.0f), 0.0f);
    const float b = Shape(*s, 0.5f);
    auto fresh = Shaper(16, 0.5f);
    Shape(*fresh, 0.5f);
    EXPECT_EQ(b, Shape(*fresh, 0.5f));
    EXPECT_NE(a, b);
}

TEST(Shapers, EveryTypeOverASweep)
{
    fnd::RandSeed(3);
    // These types give something other than 0 for a zero input, so the zero check skips them.
    const std::set<int> zeroNotZero = {3, 4, 6, 9, 11, 17};
    for (int type = 0; type <= 50; ++type) {
        for (float amount : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
            auto s = Shaper(float(type), amount);
            // Read back because the setter clamps: amounts 0 and 1 become 0.001 and 0.999, and the
            // bounds below have to use those.
            const float a = s->Amount;
            if (!zeroNotZero.count(type)) {
                EXPECT_EQ(Shape(*s, 0.0f), 0.0f) << type << " " << amount;
            }
            for (float x = -4.0f; x <= 4.0f; x += 0.01f) {
                const float y = Shape(*s, x);
                const float m = std::fabs(x);
                ASSERT_TRUE(std::isfinite(y)) << type << " " << amount << " " << x;
                switch (type) {
                case 3:
                case 4:
                    EXPECT_TRUE(std::fabs(y) <= 1.0f && std::fabs(y) >= 0.7f - 1e-6f) << type;
                    break;
                case 5:
                case 8:
                    EXPECT_LE(std::fabs(y), a + 1e-6f) << type << " " << x;
                    break;
                case 9:
                    EXPECT_GE(std::fabs(y), a - 1e-6f) << type << " " << x;
                    break;
                case 23:
                    EXPECT_LE(std::fabs(y), 3.0f) << x;
                    break;
                case 27:
                    EXPECT_LT(std::fabs(y), 1.0f + 1e-6f) << x;
                    break;
                case 28:
                    EXPECT_LE(std::fabs(y), std::sqrt(m) * a + 1e-6f) << x;
                    break;
                case 33:
                    // Within the sweep up to 4 this is reached only when 1 / a is below 4: amount
                    // 0.5 clips above 2, while 0.2 would need inputs above 5.
                    if (x > 1.0f / a) {
                        EXPECT_EQ(y, 1.0f) << x;
                    }
                    break;
                case 50:
                    EXPECT_EQ(y, 0.0f);
                    break;
                default:
                    break;
                }
            }
        }
    }
}

TEST(Shapers, BlocksMatchSamplesAndDoNotAllocate)
{
    std::vector<float> in(64);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(float(i) * 0.3f) * 1.2f;
    for (int type = 0; type <= 50; ++type) {
        if (type == 11 || type == 12) continue; // noise: compared by the seeded sweep above
        auto byBlock = Shaper(float(type), 0.35f);
        auto bySample = Shaper(float(type), 0.35f);
        std::vector<float> block = in;
        {
            tlv_test::RenderScope scope;
            byBlock->ProcessInPlace(block.data());
            EXPECT_EQ(scope.Allocations(), 0u) << type;
        }
        const int32_t n = byBlock->Info->SamplesPerMs;
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(block[size_t(i)], Shape(*bySample, in[size_t(i)])) << type << " " << i;
        // The buffer is longer than one block, so a routine that ran past its end would change
        // these samples.
        for (size_t i = size_t(n); i < in.size(); ++i)
            EXPECT_EQ(block[i], in[i]) << type;
    }
}

} // namespace

// A type change, as a program change makes it inside the block, builds the new shaper in the
// owner's room: nothing is allocated, and it shapes as a shaper made for that type alone.
TEST(Shapers, ATypeChangeAllocatesNothingAndShapesAsThatType)
{
    auto s = Shaper(0.0f, 0.35f);
    // One shaper goes through all the types in turn, so anything a former curve left behind in the
    // reused room would show against the fresh one. At 51 the remainder is 0, which also tests the
    // way back.
    for (int type = 1; type <= 51; ++type) {
        const int t = type % 51; // back to the plain one last
        {
            tlv_test::RenderScope scope;
            s->SetType(float(t));
            EXPECT_EQ(scope.Allocations(), 0u) << t;
        }
        if (t == 11 || t == 12) continue; // noise
        auto alone = Shaper(float(t), 0.35f);
        for (float x = -2.0f; x <= 2.0f; x += 0.05f)
            ASSERT_EQ(Shape(*s, x), Shape(*alone, x)) << t << " " << x;
    }
}
