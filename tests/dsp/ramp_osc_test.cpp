/*
 * Renders the ramp oscillator from constant inputs and compares the samples with hand-worked
 * values or with numpy. A rig owns the rate record, the engine and the input vectors, and wires
 * them together once in its constructor. The tests then change those vectors in place, render
 * blocks and compare. The player a rig starts with draws the ramps directly, while the
 * band-limited players chosen with UsePlayer stay silent until BuildTables has run.
 */
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/ramp_osc.h"
#include "dsp/rate_info.h"
#include "foundation/conversions.h"
#include "require_tools.h"
#include "support/dsp_test_support.h"
#include "test_files.h"

namespace {

constexpr int32_t kBlock = 64;

// One engine on constant inputs: F, FM, Sync, SyncT, Phase, then (A, B, T) per ramp.
struct OscRig {
    explicit OscRig(std::vector<float> Values, int32_t Length = 1024)
    {
        dsp_test::EnsureSignalBlocks();
        // Following comes before SetInfo so that the engine points at this rig's own record
        // instead of writing the rate into the process-wide one.
        e.FollowSharedInfo();
        e.SetBuffered(true);
        e.SetInfo(rate);
        // Five shared inputs come first, so 8 values configure one ramp and 11 configure two.
        e.Configure(int32_t(Values.size() - 5) / 3, Length, 2.0f);
        blocks.resize(Values.size());
        for (size_t i = 0; i < Values.size(); ++i)
            blocks[i].assign(size_t(rate.PaddedBlockLength), Values[i]);
        // The engine keeps raw pointers, so the vectors must have their final size before this
        // point and must not reallocate later.
        for (int16_t i = 0; i < 5; ++i)
            e.Inputs[i] = blocks[size_t(i)].data();
        for (size_t i = 5; i < Values.size(); ++i)
            e.SetSectionPointer(int32_t(i - 5), blocks[i].data());
    }
    std::vector<float> Run(int32_t Blocks)
    {
        std::vector<float> v;
        // The phase carries over from block to block: four blocks make 256 continuous samples, a
        // little over two and a half cycles at 441 Hz.
        for (int32_t b = 0; b < Blocks; ++b) {
            e.ProcessInputBuffer();
            v.insert(v.end(), e.OutputBlock, e.OutputBlock + kBlock);
        }
        return v;
    }
    // The table read the band-limited players make.
    float Read(int32_t Table, float X) const
    {
        // Linear interpolation that wraps: with 2048 entries, X = 2047.5 / 2048 gives k = 2047 and
        // f = 0.5, half of entry 2047 and half of entry 0. X must stay below 1.
        const float* t = e.Tables[size_t(Table)].data();
        const float y = X * float(e.BuiltLength);
        const int32_t k = FastTrunc(y);
        const float f = y - float(k);
        return (1.0f - f) * t[k] + f * t[k + 1 >= e.BuiltLength ? 0 : k + 1];
    }
    // Declared before the engine so that it is destroyed after it, because the engine refers to
    // this record.
    TDSPRateInfo rate = MakeRateInfo(44100, kBlock);
    TDSPRampOsc e;
    std::vector<std::vector<float>> blocks;
};

// 441 Hz: 100 samples a cycle; the phase moves before each sample is read.
TEST(RampOsc, RampsDrawTheCycle)
{
    auto saw = [](int32_t s) { return float((s + 1) % 100) / 100.0f; };
    auto triangle = [&](int32_t s) { return saw(s) < 0.5f ? 2.0f * saw(s) : 2.0f - 2.0f * saw(s); };
    // Past the share the last level holds (NaN marks "as the sample before").
    auto shortShare = [&](int32_t s) {
        return saw(s) < 0.245f ? 4.0f * saw(s) : saw(s) > 0.255f ? NAN : 4.0f * saw(s);
    };
    auto quarter = [&](int32_t s) { return saw(s + 25); };
    struct Case {
        const char* What;
        std::vector<float> Inputs;
        std::function<float(int32_t)> Expected;
    };
    const Case cases[] = {
        {"saw", {441, 0, 0, 0, 0, 0, 1, 1}, saw},
        {"triangle", {441, 0, 0, 0, 0, 0, 1, 0.5f, 1, 0, 0.5f}, triangle},
        {"shares below 1 hold", {441, 0, 0, 0, 0, 0, 1, 0.25f}, shortShare},
        {"FM 0.25", {441, 0.25f, 0, 0, 0, 0, 1, 1}, quarter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OscRig r(c.Inputs);
        const auto v = r.Run(4);
        // Starts at 1 because a NaN expectation is checked against the previous sample.
        for (int32_t s = 1; s < int32_t(v.size()); ++s)
            if ((s + 1) % 25 != 0) { // the float phase may reach a wrap a sample late
                const float expected = c.Expected(s);
                ASSERT_NEAR(v[size_t(s)], std::isnan(expected) ? v[size_t(s - 1)] : expected, 2e-4f) << s;
            }
    }
}

TEST(RampOsc, SyncSetsThePhaseWhenItRisesThroughTheThreshold)
{
    OscRig r({441, 0, 0, 0.5f, 0.25f, 0, 1, 1});
    // Writing in place keeps the engine's pointer valid. Phase input 0.25 plus one step of 0.01
    // gives the 0.26 expected at sample 11, and 29 further steps give 0.55 at sample 40.
    for (int i = 10; i < kBlock; ++i)
        r.blocks[2][size_t(i)] = 1.0f; // up at 10, staying up
    const auto v = r.Run(1);
    EXPECT_NEAR(v[10], 0.11f, 1e-5f) << "the sample of the rise still plays on";
    EXPECT_NEAR(v[11], 0.26f, 1e-5f) << "then from the phase input";
    EXPECT_NEAR(v[40], 0.55f, 1e-5f) << "no second jump while it stays above";
}

TEST(RampOsc, BandTablesPlayByNote)
{
    OscRig r({1000, 0, 0, 0, 0, 0, 1, 1}, 2048);
    r.e.UsePlayer(TDSPRampOsc::Player::Single);
    r.e.BuildTables();
    ASSERT_EQ(r.e.BuiltLength, 2048);
    const auto v = r.Run(1);
    const float inc = 1000.0f * r.rate.InvSampleRate;
    float phase = 0.0f;
    // The table players read first and advance afterwards, so the reference loop starts at phase
    // 0, unlike the ramp player.
    for (int s = 0; s < kBlock; ++s) {
        ASSERT_NEAR(v[size_t(s)], r.Read(5, phase), 1e-5f) << "1 kHz, blend off: table 5 at " << s;
        phase += inc;
        if (phase >= 1.0f) phase -= 1.0f;
    }
    // Far above the map: entry 255.
    EXPECT_EQ(r.e.NoteMap[255].Single, 8);
    // Assigning the same number of values does not reallocate, so Inputs[0] still points at this
    // data.
    r.blocks[0].assign(r.blocks[0].size(), 1.0e6f);
    // Only the first sample is compared, and it is read before the phase advances, so the reset
    // makes it entry 0 of table 8.
    r.e.Phase = 0.0f;
    const float hold = r.Run(1)[0];
    EXPECT_NEAR(hold, r.Read(8, 0.0f), 1e-5f);
    // Without tables the players are silent.
    OscRig silent({1000, 0, 0, 0, 0, 0, 1, 1});
    silent.e.UsePlayer(TDSPRampOsc::Player::Blended);
    for (float s : silent.Run(1))
        ASSERT_EQ(s, 0.0f);
}

// The nine tables against numpy: the cycle's spectrum kept from bin 0 to K (the conjugate
// half dropped, so the AC level is half the plain cycle's), inverse transformed.
TEST(RampOsc, BandTablesEqualNumpysTransformOfTheCycle)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    OscRig r({1000, 0, 0, 0, 0, 0.2f, 0.9f, 0.7f, 0.9f, 0.1f, 0.3f}, 2048);
    r.e.UsePlayer(TDSPRampOsc::Player::Blended);
    r.e.BuildTables();
    ASSERT_EQ(r.e.BuiltLength, 2048);
    tlv_test::TempDir dir;
    const std::string path = dir.File("tables.txt");
    {
        std::ofstream f(path);
        // Nine significant digits bring a float back exactly from text.
        f.precision(9);
        for (int j = 0; j < TDSPRampOsc::kBands; ++j)
            for (int i = 0; i < 2048; ++i)
                f << r.e.Tables[size_t(j)][size_t(i)] << '\n';
    }
    // K is 204.8 times the factor, truncated after single-precision arithmetic: table 5 keeps bins
    // up to 16 (16.384) and table 8 up to 2 (2.048). The real part of such a one-sided spectrum
    // has the full mean but half the swing, which is why the last table must stay under 0.55 of
    // the cycle's peak.
    const std::string script = R"(
import sys, numpy as np
n = 2048
x = np.arange(n) / n
cycle = np.where(x < 0.7, 0.2 + (0.9 - 0.2) * x / 0.7, np.where(x < 1.0, 0.9 + (0.1 - 0.9) * (x - 0.7) / 0.3, 0.1))
spectrum = np.fft.fft(cycle)
ours = np.loadtxt(sys.argv[1]).reshape(9, n)
worst = 0.0
for j, factor in enumerate([2.56, 1.28, 0.64, 0.32, 0.16, 0.08, 0.04, 0.02, 0.01]):
    k = min(int(np.float32(n) * np.float32(np.float32(204.8) / np.float32(n) * np.float32(factor))), n - 1)
    kept = np.zeros(n, dtype=complex)
    kept[: k + 1] = spectrum[: k + 1]
    worst = max(worst, np.max(np.abs(np.real(np.fft.ifft(kept)) - ours[j])))
dc = np.mean(cycle)
half = np.max(np.abs(ours[8] - dc)) / np.max(np.abs(cycle - dc))
print(worst, half)
sys.exit(0 if worst < 2e-4 and half < 0.55 else 1)
)";
    std::string output;
    // The script prints its worst error and the level ratio, and that text becomes the failure
    // message.
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, path}, &output), 0) << output;
}

} // namespace
