/*
 * Feeds constant inputs to pitch, clipping, quantizing, relay and tuning modules and compares
 * their output with a known number. Each table row goes through ExpectOutputs, which builds an
 * InputRig for the module type and runs it. Rows give an input either as a pushed value or as a
 * live signal, and the two ways must produce the same result. Further tests push a new value into
 * a running rig and check the multi-voice flags.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spmodules/pitch_relay_modules.h"
#include "support/input_rig.h"

namespace {

using namespace spm_test;

struct Case {
    const char* What;
    std::vector<In> Inputs;
    float Expected;
};

// The tolerance is absolute up to 1 and relative above it, so an expected 440 may be off by
// 0.0044. ASSERT_NEAR returns from this function, so the first wrong sample also skips the
// remaining rows of that table.
template <class T> void ExpectOutputs(const std::vector<Case>& Cases, float Tolerance = 1e-5f)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        InputRig<T> r(c.Inputs);
        for (float s : r.Run(130))
            ASSERT_NEAR(s, c.Expected, Tolerance * std::max(1.0f, std::fabs(c.Expected)));
    }
}

TEST(PitchRelayModules, PitchAndFrequencyConvertBothWays)
{
    ExpectOutputs<TSPPitchToFrequency>({
        {"48", {{0, 48.0f}}, 130.8128f},
        {"69 live", {{0, 69.0f, true}}, 440.0f},
        {"60", {{0, 60.0f}}, 261.6256f},
    });
    // Zero and negative frequencies have no logarithm to convert, so they must give pitch 0
    // instead of an infinity or NaN.
    ExpectOutputs<TSPFrequencyToPitch>({
        {"880", {{0, 880.0f}}, 81.0f},
        {"440 live", {{0, 440.0f, true}}, 69.0f},
        {"0 Hz", {{0, 0.0f}}, 0.0f},
        {"negative, pushed", {{0, -50.0f}}, 0.0f},
        {"negative, live", {{0, -50.0f, true}}, 0.0f},
    });
}

TEST(PitchRelayModules, ClipperQuantizerAndRelays)
{
    // The lower bound is tested first and its result is not clipped again: with MIN 2 and MAX 1,
    // an input of 0 gives 2, while 5 passes the first test and is cut to 1.
    ExpectOutputs<TSPClipper>({
        {"above", {{0, 3.0f}, {1, -1.0f}, {2, 1.0f}}, 1.0f},
        {"below, live", {{0, -3.0f, true}, {1, -1.0f}, {2, 1.0f, true}}, -1.0f},
        {"inside", {{0, 0.5f}, {1, -1.0f}, {2, 1.0f}}, 0.5f},
        {"bounds unconnected read 0", {{0, 3.0f}}, 0.0f},
        {"bounds unconnected, live signal", {{0, -3.0f, true}}, 0.0f},
        {"MIN above MAX, In below MIN", {{0, 0.0f}, {1, 2.0f}, {2, 1.0f}}, 2.0f},
        {"MIN above MAX, other In", {{0, 5.0f}, {1, 2.0f}, {2, 1.0f}}, 1.0f},
    });
    // The input is divided by the resolution, rounded and multiplied back: 0.75 / 0.5 is 1.5,
    // which rounds to 2 and gives 1.0. Resolution 0 passes the input through.
    ExpectOutputs<TSPQuantize>({
        {"0.26 / 0.1", {{0, 0.26f}, {1, 0.1f}}, 0.3f},
        {"0.25 / 0.5 rounds to even", {{0, 0.25f}, {1, 0.5f}}, 0.0f},
        {"0.75 / 0.5 rounds to even", {{0, 0.75f, true}, {1, 0.5f}}, 1.0f},
        {"resolution 0", {{0, 0.26f}, {1, 0.0f}}, 0.26f},
        {"resolution unconnected", {{0, 0.26f, true}}, 0.26f},
    });
    ExpectOutputs<TSPRelay1>({
        {"gate exactly 0", {{0, 0.0f}, {1, 5.0f}}, 0.0f},
        {"gate open", {{0, 0.01f}, {1, 5.0f, true}}, 5.0f},
        {"gate negative", {{0, -1.0f, true}, {1, 5.0f}}, 0.0f},
    });
    ExpectOutputs<TSPRelay2>({
        {"gate exactly 0 passes In2", {{0, 0.0f}, {1, 5.0f}, {2, 7.0f}}, 7.0f},
        {"gate open passes In1", {{0, 0.5f}, {1, 5.0f}, {2, 7.0f, true}}, 5.0f},
        {"gate unconnected", {{1, 5.0f}, {2, 7.0f}}, 7.0f},
    });
}

TEST(PitchRelayModules, PushingOneBoundChangesItAtOnce)
{
    InputRig<TSPClipper> r({{0, -3.0f}, {1, -1.0f}, {2, 1.0f}});
    EXPECT_EQ(r.Last(), -1.0f);
    r.Push(1, -2.5f);
    EXPECT_EQ(r.Last(), -2.5f);
    InputRig<TSPRelay1> relay({{0, 1.0f}, {1, 4.0f, true}});
    EXPECT_EQ(relay.Last(), 4.0f);
    relay.Push(0, 0.0f);
    EXPECT_EQ(relay.Last(), 0.0f);
}

TEST(PitchRelayModules, DiatonicTuneCountsScaleNotes)
{
    // Inputs: 0 In, 1 Tune, 2 KeySig, 3 Diatonic, 4 Fine.
    auto tune = [](float InValue, float Tune, float Key, bool Live = false) {
        return std::vector<In>{{0, InValue, Live}, {1, Tune, Live}, {2, Key}, {3, 1.0f, Live}};
    };
    // A note outside the scale counts from the scale note below it: C sharp (61) starts at C, and
    // two notes up is E (64). In G major, F (65) starts at E, so one up is F sharp (66). Keys are
    // limited to -7..7.
    ExpectOutputs<TSPDiatonicTune1>({
        {"C major, C up two", tune(60, 2, 0), 64.0f},
        {"C major, C sharp up two", tune(61, 2, 0), 64.0f},
        {"C major, C down one", tune(60, -1, 0), 59.0f},
        {"C major, live inputs", tune(60, 2, 0, true), 64.0f},
        {"G major, F up one", tune(65, 1, 1), 66.0f},
        {"below 0 by pitch class", tune(-12, 2, 0), -8.0f},
        {"key 9 acts as 7", tune(60, 1, 9), 61.0f},
        {"key -7.4 acts as -7", tune(60, 1, -7.4f), 61.0f},
        {"tune 0: In plus fine", {{0, 60.0f}, {1, 0.0f}, {3, 1.0f}, {4, 0.5f}}, 60.5f},
        {"normal mode", {{0, 61.0f}, {1, 2.0f}, {3, 0.0f}, {4, 0.25f}}, 63.25f},
        {"mode unconnected is normal", {{0, 61.0f}, {1, 2.0f}}, 63.0f},
    });
}

TEST(PitchRelayModules, AllSevenOfferTheMultiVoiceToggle)
{
    const std::vector<std::function<std::unique_ptr<TSPBAse>()>> makers = {
        [] { return std::make_unique<TSPPitchToFrequency>(); }, [] { return std::make_unique<TSPFrequencyToPitch>(); },
        [] { return std::make_unique<TSPClipper>(); },          [] { return std::make_unique<TSPQuantize>(); },
        [] { return std::make_unique<TSPRelay1>(); },           [] { return std::make_unique<TSPRelay2>(); },
        [] { return std::make_unique<TSPDiatonicTune1>(); }};
    for (const auto& make : makers) {
        auto m = make();
        SCOPED_TRACE(m->Name);
        EXPECT_TRUE(m->MultiVoice);
        EXPECT_TRUE(m->MultiVoiceToggleAllowed);
    }
}

} // namespace
