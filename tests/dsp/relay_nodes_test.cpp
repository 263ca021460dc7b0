/*
 * Runs the small control nodes on known operands and buffers: quantizer, gates, pitch converters,
 * sync relay and multi-switch. Several of them have more than one entry, a per-value Process, a
 * BlockRoutine over whole buffers and a SampleRoutine at the global CurrentSampleIndex, and the
 * tests check that these agree. Input vectors have the full shared block length, so a block
 * routine cannot read past them.
 */
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/relay_nodes.h"
#include "support/node_builder.h"

namespace {

TEST(RelayNodes, QuantizeRoundsToTheStep)
{
    // The expected values are written as step times count in single precision because they are
    // compared exactly: 0.26 / 0.1 is 2.6, which rounds to 3 steps, and 0.75 / 0.5 is 1.5, which
    // goes to the even 2.
    struct Case {
        float Value, Step, Expected;
    } cases[] = {
        {0.26f, 0.1f, 0.1f * 3.0f},                                         // rounded as Singles
        {0.25f, 0.5f, 0.0f},                                                // the half goes to the even 0
        {0.75f, 0.5f, 1.0f},          {0.123456f, 0.0f, 0.0001f * 1235.0f}, // no step: multiples of the smallest one
        {-0.26f, 0.1f, 0.1f * -3.0f},
    };
    auto node = dsp_test::MakeBuffered<TDSPQuantize>();
    for (const auto& c : cases) {
        node->SetOperand(c.Value);
        node->SetOperandB(c.Step);
        node->Process();
        EXPECT_EQ(node->OutputValue, c.Expected) << c.Value << " step " << c.Step;
        // The stored step itself is raised to the minimum, so a step of 0 never reaches the
        // division.
        EXPECT_GE(node->OperandB, TDSPQuantize::kMinStep);
    }
    // The input routine raises its step the same way.
    std::vector<float> value(kSignalBlockLength, 0.123456f);
    node->Inputs[0] = value.data();
    node->Inputs[1] = SilenceBuffer;
    node->BlockRoutine();
    EXPECT_EQ(node->OutputBlock[0], 0.0001f * 1235.0f);
}

TEST(RelayNodes, GatesPassOnPositiveControls)
{
    auto relay = dsp_test::MakeBuffered<TDSPRelay1>();
    struct Case {
        float Gate, Expected;
    } cases[] = {{0.0f, 0.0f}, {-1.0f, 0.0f}, {0.0001f, 0.7f}};
    // Only a gate strictly above 0 opens, and it opens fully: 0.0001 passes 0.7 unscaled.
    for (const auto& c : cases) {
        relay->OperandA = c.Gate;
        relay->OperandB = 0.7f;
        relay->Process();
        EXPECT_EQ(relay->OutputValue, c.Expected) << c.Gate;
    }

    auto two = dsp_test::MakeBuffered<TDSPRelay2>();
    std::vector<float> gate(kSignalBlockLength, -1.0f);
    // Sample 0 has a negative gate and takes Inputs[2]; sample 1 has a positive one and takes
    // Inputs[1].
    gate[1] = 1.0f;
    two->Inputs[0] = gate.data();
    two->Inputs[1] = UnityBuffer;
    two->Inputs[2] = TwoBuffer;
    two->BlockRoutine();
    EXPECT_EQ(two->OutputBlock[0], 2.0f);
    EXPECT_EQ(two->OutputBlock[1], 1.0f);
    CurrentSampleIndex = 1;
    // Cleared first, so the 1 found afterwards must come from the sample routine.
    two->OutputBlock[1] = 0.0f;
    two->SampleRoutine();
    // The index is global, so it goes back to 0 for whatever runs next.
    CurrentSampleIndex = 0;
    EXPECT_EQ(two->OutputBlock[1], 1.0f);

    TDSPSwitch pass;
    float v = 0.3f;
    pass.ProcessValue(v);
    EXPECT_EQ(v, 0.3f);
}

TEST(RelayNodes, PitchAndFrequencyConvert)
{
    TDSPFrequencyToPitch toPitch;
    TDSPPitchToFrequency toFreq;
    struct Case {
        TDSPControl& Node;
        float In, Expected;
    } cases[] = {{toPitch, 440.0f, 69.0f}, {toPitch, 0.0f, 0.0f}, {toPitch, 880.0f, 81.0f}, {toFreq, 69.0f, 440.0f}};
    for (const auto& c : cases) {
        float v = c.In;
        c.Node.ProcessValue(v);
        EXPECT_NEAR(v, c.Expected, 1e-3) << c.In;
    }
}

TEST(RelayNodes, SyncRelayTakesTheOnInputOnUpwardCrossingsOnly)
{
    auto relay = dsp_test::MakeBuffered<TDSPMultiRelay>();
    relay->SetChannelCount(2);
    dsp::SelectRelayRoutines(*relay, dsp::RelayMode::Sync);
    std::vector<float> level(kSignalBlockLength, 0.0f);
    // Against a threshold of 0.5 the level rises at samples 1 and 4. Sample 2 is still above but
    // is no new crossing, so the sync relay gives the off input there.
    const float levels[] = {0, 1, 1, 0, 1};
    std::copy(std::begin(levels), std::end(levels), level.begin());
    std::vector<float> threshold(kSignalBlockLength, 0.5f);
    relay->Inputs[0] = level.data();
    relay->Inputs[1] = threshold.data();
    for (int k = 0; k < 2; ++k) {
        // Inputs come in pairs per channel, the on input first and the off input second.
        relay->RelayInputs[size_t(2 * k)] = UnityBuffer;
        relay->RelayInputs[size_t(2 * k + 1)] = SilenceBuffer;
    }
    relay->BlockRoutine();
    for (int k = 0; k < 2; ++k) {
        std::vector<float> got(relay->Outputs[size_t(k)].Data(), relay->Outputs[size_t(k)].Data() + 5);
        EXPECT_EQ(got, (std::vector<float>{0, 1, 0, 0, 1})) << k;
    }

    // The same level sequence sample by sample, and the level relay on the same input.
    relay->SetChannelCount(1);
    relay->RelayInputs[0] = UnityBuffer;
    std::vector<float> bySample;
    for (int i = 0; i < 5; ++i) {
        // The routine handles just the sample at this index, so the previous level has to survive
        // between calls for sample 2 to give 0.
        CurrentSampleIndex = int16_t(i);
        relay->SampleRoutine();
        bySample.push_back(relay->Output0[i]);
    }
    CurrentSampleIndex = 0;
    EXPECT_EQ(bySample, (std::vector<float>{0, 1, 0, 0, 1}));
    // The level relay stays on for as long as the level is above the threshold, so sample 2 now
    // gives 1.
    dsp::SelectRelayRoutines(*relay, dsp::RelayMode::Single);
    relay->BlockRoutine();
    EXPECT_EQ(std::vector<float>(relay->Output0, relay->Output0 + 5), (std::vector<float>{0, 1, 1, 0, 1}));
}

TEST(RelayNodes, MultiSwitchPassesTheSelectedSet)
{
    auto sw = dsp_test::MakeBuffered<TDSPMultiSwitch>();
    // Three input sets of two signals each, with one output per signal.
    sw->SetLayout(3, 2);
    // Leaves a non-zero value behind, so the zeros below prove that silence is really written.
    std::fill_n(sw->Output(0), 64, 5.0f);
    sw->BlockRoutine();
    EXPECT_EQ(sw->Output(0)[0], 0.0f) << "a fresh layout reads silence";
    EXPECT_EQ(sw->Output(1)[63], 0.0f);

    sw->SetInputs[1] = {UnityBuffer, TwoBuffer};
    sw->SetInputs[2] = {ThreeBuffer, Buffer48};
    struct Case {
        int16_t Selected;
        float First, Second;
    } cases[] = {{1, 1, 2}, {2, 3, 48}, {0, 0, 0}, {7, 3, 48}, {-2, 0, 0}};
    // Set 0 was never wired and reads silence. A selection out of range goes to the nearest set: 7
    // plays set 2 and -2 plays set 0.
    for (const auto& c : cases) {
        sw->Selected = c.Selected;
        sw->BlockRoutine();
        EXPECT_EQ(sw->Output(0)[10], c.First) << c.Selected;
        EXPECT_EQ(sw->Output(1)[10], c.Second) << c.Selected;
    }
}

} // namespace
