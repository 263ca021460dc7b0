#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cards/physical/shakers.h"
#include "render_scope.h"
#include "support/model_rig.h"

using physical_test::ModelRig;

namespace {

// A note frequency whose rounded note number is Kind + 32 (kind 0 is note 32).
float NoteForKind(int Kind) { return float(220.0 * std::exp2((Kind + 32 - 57) / 12.0)); }

// The controls a card sends before its notes. Water drips rarely (a few objects in 32767 draws),
// so it gets many objects and a slow decay.
void SendControls(TDSPSTK_Shakers& M, int Kind)
{
    const float objects = Kind == TDSPSTK_Shakers::kWater ? 127.0f : 64.0f;
    const float decay = Kind == TDSPSTK_Shakers::kWater ? 127.0f : 64.0f;
    for (auto [control, value] : {std::pair{1, 64.0f}, {2, 100.0f}, {4, objects}, {11, decay}, {128, 0.0f}})
        M.ControlChange(control, value);
}

// A kind with its block factor and its single-step factor.
struct ScaleCase {
    int Kind;
    float Block, Single;
};

// Both rigs get the card's controls and a full note of Kind.
void StartBoth(ModelRig<TDSPSTK_Shakers>& A, ModelRig<TDSPSTK_Shakers>& B, int Kind)
{
    for (auto* r : {&A, &B}) {
        SendControls(r->M, Kind);
        r->M.NoteOn(NoteForKind(Kind), 1.0f);
    }
    ASSERT_EQ(A.M.Kind, Kind);
}

// Renders Samples through the block step of Block and the single step of Single, expecting the
// same samples at their two factors; returns the loudest unscaled sample.
double ExpectBlocksMatchSingleSteps(ModelRig<TDSPSTK_Shakers>& Block, ModelRig<TDSPSTK_Shakers>& Single,
                                    const ScaleCase& C, int32_t Samples)
{
    const std::vector<float> y = Block.Render(Samples);
    double loudest = 0.0;
    for (size_t i = 0; i < y.size(); ++i) {
        Single.M.Process();
        const double x = double(Single.M.OutputValue) / C.Single;
        EXPECT_NEAR(y[i], x * C.Block, 1e-5 * std::fabs(x * C.Block) + 1e-12) << i;
        if (std::fabs(y[i] - x * C.Block) > 1e-5 * std::fabs(x * C.Block) + 1e-12) break;
        loudest = std::max(loudest, std::fabs(x));
    }
    return loudest;
}

} // namespace

TEST(Shakers, TheNoteChoosesTheKind)
{
    struct Case {
        float Hz;
        int16_t FromNote;
        int16_t Kind;
    };
    const Case cases[] = {
        {440.0f, 5, 5},   // nearest(69.01) = 69, remainder 5
        {261.63f, 23, 0}, // 60 leaves 28, past the last kind: the default kind
        {7.8f, 0, 0},     // a negative note number
        {185.0f, 22, 22}, // 54
        {55.0f, 1, 1},    // 33
        {1e6f, 11, 11},   // 203
        {0.0f, 0, 0},     {-3.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hz);
        EXPECT_EQ(TDSPSTK_Shakers::KindFromFrequency(c.Hz), c.FromNote);
        ModelRig<TDSPSTK_Shakers> r;
        r.M.NoteOn(c.Hz, 1.0f);
        EXPECT_EQ(r.M.Kind, c.Kind);
    }
    // The default kind files its decay scale under 23; kind 0's own entry is the one read.
    ModelRig<TDSPSTK_Shakers> r;
    r.M.NoteOn(261.63f, 1.0f);
    EXPECT_FLOAT_EQ(r.M.DecayScales[23], 0.9f);
    EXPECT_FLOAT_EQ(r.M.DecayScales[0], 0.9f);
}

TEST(Shakers, ANoteWithoutControlsShakesAndTunesFromTheStoredZeros)
{
    struct Case {
        int Kind;
        double Step;
    };
    // Kinds 2, 6 and 7 tune in finer steps.
    for (const Case c : {Case{5, 1.015}, Case{6, 1.008}, Case{12, 1.015}}) {
        SCOPED_TRACE(c.Kind);
        ModelRig<TDSPSTK_Shakers> r;
        r.M.NoteOn(NoteForKind(c.Kind), 1.0f);
        ASSERT_EQ(r.M.Kind, c.Kind);
        EXPECT_FLOAT_EQ(r.M.ShakeEnergy, 200.0f);
        for (int i = 0; i < r.M.FrequencyCount; ++i)
            EXPECT_FLOAT_EQ(r.M.TunedCentres[size_t(i)], float(r.M.Centres[size_t(i)] * std::pow(c.Step, -64.0)));
    }
}

TEST(Shakers, ARatchetTakesItsClicksFromTheEnergyControl)
{
    ModelRig<TDSPSTK_Shakers> r;
    r.M.NoteOn(NoteForKind(3), 1.0f);
    ASSERT_EQ(r.M.Kind, 3);
    r.M.ControlChange(2, 127.0f);
    EXPECT_EQ(r.M.RatchetPosition, 127);
    EXPECT_FLOAT_EQ(r.M.RatchetStep, 0.0254f);
    EXPECT_EQ(r.M.LastRatchetPosition, 127);
    // Moving the control back down clicks over the distance travelled.
    r.M.ControlChange(2, 100.0f);
    EXPECT_EQ(r.M.RatchetPosition, 27);
}

TEST(Shakers, WaterFallsSilentAtItsEnergyThreshold)
{
    struct Case {
        float Energy;
        bool Ticks;
    };
    for (const Case c : {Case{0.3f, false}, Case{0.31f, true}}) {
        SCOPED_TRACE(c.Energy);
        ModelRig<TDSPSTK_Shakers> r;
        r.M.NoteOn(NoteForKind(4), 0.0f);
        ASSERT_EQ(r.M.Kind, 4);
        r.M.ShakeEnergy = c.Energy;
        r.M.Process();
        if (c.Ticks) {
            EXPECT_FLOAT_EQ(r.M.ShakeEnergy, c.Energy * r.M.SystemDecay);
        } else {
            EXPECT_EQ(r.M.ShakeEnergy, c.Energy);
            EXPECT_EQ(r.M.OutputValue, 0.0f);
        }
    }
}

TEST(Shakers, ResonatorIndicesPastTheLastAreRefused)
{
    ModelRig<TDSPSTK_Shakers> r;
    const auto before = r.M.Coefficients;
    EXPECT_FALSE(r.M.SetFreqAndReson(8, 1000.0f, 0.9f));
    EXPECT_FALSE(r.M.SetFreqAndReson(-1, 1000.0f, 0.9f));
    EXPECT_EQ(r.M.Coefficients, before);
    EXPECT_TRUE(r.M.SetFreqAndReson(7, 1000.0f, 0.9f));
    EXPECT_FLOAT_EQ(r.M.Coefficients[7][1], 0.81f);
}

// The block step scales each kind by its own factor; the single step by 0.0001, the tuned
// chimes coming scaled already.
TEST(Shakers, TheBlockStepScalesByKind)
{
    const ScaleCase cases[] = {{4, 0.0000065f, 0.0001f}, {22, 0.1f, 1.0f},      {3, 0.000015f, 0.0001f},
                               {10, 0.000015f, 0.0001f}, {0, 0.0004f, 0.0001f}, {17, 0.000009f, 0.0001f}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        ModelRig<TDSPSTK_Shakers> block, single;
        ASSERT_NO_FATAL_FAILURE(StartBoth(block, single, c.Kind));
        EXPECT_GT(ExpectBlocksMatchSingleSteps(block, single, c, 4096), 0.0);
    }
}

// A shaker that has fallen silent renders silent blocks, and a shake from the aftertouch
// afterwards sounds in blocks as it does sample by sample.
TEST(Shakers, AShakeAfterSilenceSoundsAsSampleBySample)
{
    const ScaleCase cases[] = {{4, 0.0000065f, 0.0001f}, {22, 0.1f, 1.0f},        {3, 0.000015f, 0.0001f},
                               {0, 0.0004f, 0.0001f},    {13, 0.00002f, 0.0001f}, {21, 0.016f, 0.0001f}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        ModelRig<TDSPSTK_Shakers> block, single;
        ASSERT_NO_FATAL_FAILURE(StartBoth(block, single, c.Kind));
        const bool ratchet = c.Kind == 3;
        auto silent = [&] { return ratchet ? block.M.RatchetPosition <= 0 : block.M.ShakeEnergy <= 0.3f; };
        double loudest = 0.0;
        for (int32_t b = 0; b < 4000 && !silent(); ++b)
            loudest = std::max(loudest, ExpectBlocksMatchSingleSteps(block, single, c, 64));
        ASSERT_TRUE(silent());
        EXPECT_GT(loudest, 0.0);
        // Several blocks at rest: silence, and nothing moves on.
        const std::vector<float> rest = block.Render(640);
        EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](float v) { return v == 0.0f; }));
        for (int32_t i = 0; i < 640; ++i)
            single.M.Process();
        for (auto* r : {&block, &single})
            r->M.ControlChange(128, 127.0f);
        EXPECT_GT(ExpectBlocksMatchSingleSteps(block, single, c, 8192), 0.0);
    }
}

TEST(Shakers, EveryKindPlaysFiniteBoundedAndRepeatablyAndStopsAtNoteOff)
{
    for (int32_t rate : {44100, 48000}) {
        for (int kind = 0; kind < TDSPSTK_Shakers::kKinds; ++kind) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << rate);
            std::vector<float> takes[3];
            float bound = 0.0f;
            const uint64_t seeds[3] = {7, 7, 8};
            for (int t = 0; t < 3; ++t) {
                ModelRig<TDSPSTK_Shakers> r(rate);
                r.M.SetRandomSeed(seeds[t]);
                SendControls(r.M, kind);
                std::vector<float>& y = takes[t];
                y.assign(size_t(rate / 2), 0.0f);
                tlv_test::RenderScope scope;
                r.M.NoteOn(NoteForKind(kind), 0.9f);
                // The general kinds clamp before their output level; the others stay small.
                const bool general = kind != 3 && kind != 4 && kind != 10 && kind != 22;
                bound = general ? std::max(1.0f, 10000.0f * r.M.OutputLevel) : 1.0f;
                for (size_t at = 0; at + 64 <= y.size(); at += 64) {
                    r.M.ProcessBlock();
                    std::copy(r.M.OutputBlock, r.M.OutputBlock + 64, y.begin() + long(at));
                }
                r.M.NoteOff(0.0f);
                r.M.ProcessBlock();
                EXPECT_TRUE(std::all_of(r.M.OutputBlock, r.M.OutputBlock + 64, [](float v) { return v == 0.0f; }));
                EXPECT_EQ(scope.Allocations(), 0u);
            }
            EXPECT_TRUE(physical_test::AllFinite(takes[0]));
            EXPECT_GT(physical_test::Peak(takes[0]), 1e-3f);
            EXPECT_LE(physical_test::Peak(takes[0]), bound);
            EXPECT_EQ(takes[0], takes[1]);
            EXPECT_NE(takes[0], takes[2]);
        }
    }
}
