/*
 * Tests a module that holds its input back by one sample, which lets a design contain a feedback
 * loop. Feedback builds such a loop with a known decaying output, used for the undenormalize modes
 * and for the allocation check, while a ring of modules compares two ways of running a loop. The
 * other tests check the voice reset by writing engine fields directly, and the stored settings by
 * reading bytes laid out by hand. In the rendering tests the modules are connected before Compile,
 * and Compile comes before Render.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "support/test_chains.h"
#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using namespace spm_test;

std::vector<uint8_t> Bytes(TMemoryStream& S)
{
    std::vector<uint8_t> v(size_t(S.Size()));
    // Writing leaves the position at the end, so the stream is rewound before the read. The second
    // rewind lets a caller pass the stream straight on to ReadDataFromStream.
    S.Seek(0, soBeginning);
    S.Read(v.data(), int64_t(v.size()));
    S.Seek(0, soBeginning);
    return v;
}

TEST(OneSampleDelay, TheFirstOutputIsTheInitialValue)
{
    TestDesign d(44100, 4);
    auto& zero = d.Add<Sine>(0.0f);
    auto& delay = d.Add<TSPOneSampleDelay>();
    delay.SetInitialValueText("0.5");
    auto& out = d.Add<TOutPutChannelSum>();
    delay.ConnectInput(0, 0, &zero);
    out.ConnectInput(0, 0, &delay);
    d.Compile();
    d.Render();
    // Left and right samples alternate in the block, so index 0 is the left of sample 0 and index
    // 2 the left of sample 1. The initial 0.5 lasts for one sample, then the source's 0 arrives.
    EXPECT_EQ(out.StereoBlock()[0], 0.5f);
    EXPECT_EQ(out.StereoBlock()[2], 0.0f);
}

// The loop of the process-list test, with the undenormalize mode and the runner chosen.
struct Feedback {
    explicit Feedback(int16_t Mode, int32_t Block = 6) : D(44100, Block)
    {
        auto& imp = D.Add<Impulse>();
        auto& sum = D.Add<Sum>();
        delay = &D.Add<TSPOneSampleDelay>();
        auto& gain = D.Add<Gain>();
        auto& half = D.Add<Constant>(0.5f);
        out = &D.Add<TOutPutChannelSum>();
        // The impulse enters the sum, whose output passes through the delay, is halved by the gain
        // and returns to the sum. The sum therefore puts out 1, 0.5, 0.25 and so on. Without the
        // delay, the sum would need its own result of the same sample.
        sum.ConnectInput(0, 0, &imp);
        sum.ConnectInput(1, 0, &gain);
        delay->ConnectInput(0, 0, &sum);
        gain.ConnectInput(0, 0, delay);
        gain.ConnectInput(1, 0, &half);
        out->ConnectInput(0, 0, &sum);
        delay->SetUndenormalizeMode(Mode);
        D.Compile();
    }
    std::vector<float> Run(int Blocks)
    {
        std::vector<float> v;
        for (int b = 0; b < Blocks; ++b) {
            D.Render();
            for (int i = 0; i < D.RateInfo().BlockLength; ++i)
                v.push_back(out->StereoBlock()[2 * i]);
        }
        return v;
    }
    TestDesign D;
    TSPOneSampleDelay* delay;
    TOutPutChannelSum* out;
};

TEST(OneSampleDelay, UndenormalizingAddsOnlyTinyValues)
{
    for (int16_t mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        Feedback f(mode);
        const std::vector<float> v = f.Run(3);
        double expected = 1.0;
        for (size_t i = 0; i < v.size(); ++i, expected *= 0.5) {
            // Mode 0 must match exactly, which is possible because the 18 samples are powers of
            // two down to 2^-17. The other modes may add about 1e-16, and the relative part of the
            // limit leaves room for float rounding.
            if (mode == 0)
                ASSERT_EQ(v[i], float(expected)) << i;
            else
                ASSERT_LE(std::fabs(double(v[i]) - expected), 1e-16 + 1e-7 * expected) << i;
        }
    }
}

TEST(OneSampleDelay, CachedLoopRunnersMatchThePlainRunner)
{
    for (int n = 2; n <= 7; ++n) {
        SCOPED_TRACE(n);
        std::vector<float> results[2];
        for (int plain = 0; plain < 2; ++plain) {
            TestDesign d(44100, 7);
            Ring r = BuildRing(d, n);
            // An empty list would mean that the delay engine has no loop to run, and the
            // comparison of the two runners would then prove nothing.
            ASSERT_FALSE(r.Delay->DelayEngine(0)->LoopList.empty());
            // The first pass keeps the runner chosen by Compile and the second swaps in the plain
            // one, on a fresh design so that both start from the same state.
            if (plain) UsePlainRunner(r);
            for (int b = 0; b < 4; ++b) {
                d.Render();
                for (int i = 0; i < 7; ++i)
                    results[plain].push_back(r.Out->StereoBlock()[2 * i]);
            }
        }
        ASSERT_EQ(results[0].size(), results[1].size());
        // Compares bit patterns, which is stricter than ==: 0.0 and -0.0 would count as different.
        // The sizes are asserted first so that the comparison stays inside both vectors.
        EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)), 0);
    }
}

TEST(OneSampleDelay, NoteOnResetsOnlyTheNewVoice)
{
    TestDesign d;
    auto& delay = d.Add<TSPOneSampleDelay>();
    delay.SetInitialValueText("0.5");
    delay.SetResetForNoteOn(true);
    d.VoiceCount = 4;
    d.Compile();
    struct Case {
        int Voice;
        uint8_t Status;
        int32_t Age;
        bool Reset;
    };
    // A voice is new when it is held and its Age is 0. Voice 0 has the Age but is released, and
    // voices 1 and 3 are held but older, so only voice 2 is reset.
    const Case cases[] = {
        {0, kVoiceReleased, 0, false}, {1, kVoiceHeld, 5, false}, {2, kVoiceHeld, 0, true}, {3, kVoiceHeld, 1, false}};
    for (const auto& c : cases) {
        TSPVoice& v = *d.Voices().Voices[size_t(c.Voice)];
        v.Status = c.Status;
        v.Age = c.Age;
        // 7 differs from the initial value 0.5, so a reset shows up. The voices are all prepared
        // before the single update, which exposes a reset that reaches the wrong one.
        delay.DelayEngine(int16_t(c.Voice))->OutputValue = 7.0f;
    }
    delay.NonCriticalUpdate();
    for (const auto& c : cases)
        EXPECT_EQ(delay.DelayEngine(int16_t(c.Voice))->OutputValue, c.Reset ? 0.5f : 7.0f) << c.Voice;

    // Voice 2 is still held with Age 0, so now only the setting can prevent the reset.
    delay.SetResetForNoteOn(false);
    delay.DelayEngine(2)->OutputValue = 7.0f;
    delay.NonCriticalUpdate();
    EXPECT_EQ(delay.DelayEngine(2)->OutputValue, 7.0f);
}

TEST(OneSampleDelay, ModuleDataReadsEveryLayout)
{
    struct Case {
        const char* Version;
        std::vector<uint8_t> Data;
        float Value;
        const char* Text;
        bool Reset;
        int16_t Mode;
    };
    // The float layout has four raw bytes of the value, one byte for the reset flag and two for
    // the mode, low byte first; 1, 3, 0 means reset on and mode 3.
    auto floatBytes = [](float f) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        return std::vector<uint8_t>{b[0], b[1], b[2], b[3], 1, 3, 0};
    };
    // 1.56 stores nothing and leaves the defaults, with mode 2. 1.65 holds a float from which the
    // text is made. The later rows hold a length byte and the text instead, as in 4 and "2.50",
    // then the flag and the mode. A text that is no number, such as "x12", is kept as it is while
    // the value becomes 0.
    const Case cases[] = {
        {"1.56", {}, 0.0f, "0", false, 2},
        {"1.65", floatBytes(1.65f), 1.65f, "1.65", true, 3},
        {"2.00", {4, '2', '.', '5', '0', 0, 0, 0}, 2.5f, "2.50", false, 0},
        {"3.01", {0, 1, 4, 0}, 0.0f, "", true, 4},
        {"1.72", {3, 'x', '1', '2', 0, 1, 0}, 0.0f, "x12", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        TSPOneSampleDelay m;
        TMemoryStream s;
        if (!c.Data.empty()) s.Write(c.Data.data(), int64_t(c.Data.size()));
        s.Seek(0, soBeginning);
        m.ReadDataFromStream(s, c.Version);
        EXPECT_EQ(s.Position(), int64_t(c.Data.size())) << "the reader takes exactly its record";
        EXPECT_EQ(m.InitialValue, c.Value);
        EXPECT_EQ(m.InitialValueText, c.Text);
        EXPECT_EQ(m.ResetForNoteOn, c.Reset);
        EXPECT_EQ(m.UndenormalizeMode, c.Mode);
    }
}

TEST(OneSampleDelay, WrittenDataReadsBackToTheSameBytes)
{
    TSPOneSampleDelay a;
    a.SetInitialValueText("-0.125");
    a.SetResetForNoteOn(true);
    a.SetUndenormalizeMode(4);
    TMemoryStream first;
    a.WriteDataToStream(first);
    const auto bytes = Bytes(first);
    TSPOneSampleDelay b;
    b.ReadDataFromStream(first, "3.01");
    EXPECT_EQ(b.InitialValue, -0.125f);
    TMemoryStream second;
    b.WriteDataToStream(second);
    // Comparing the bytes also covers the reset flag and the mode, which are not checked one by
    // one.
    EXPECT_EQ(Bytes(second), bytes);
}

TEST(OneSampleDelay, DamagedDataFailsAndChangesNothing)
{
    TSPOneSampleDelay good;
    good.SetInitialValueText("0.75");
    TMemoryStream s;
    good.WriteDataToStream(s);
    const auto bytes = Bytes(s);
    std::vector<std::vector<uint8_t>> damaged;
    // Cuts the record at each possible length from 0 to one byte short. By the text layout "0.75"
    // takes 1 + 4 + 1 + 2 = 8 bytes, so there are eight short records.
    for (size_t n = 0; n < bytes.size(); ++n)
        damaged.emplace_back(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    auto longer = bytes;
    longer[0] = 0xFF; // a text longer than the record
    damaged.push_back(longer);
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.size());
        TSPOneSampleDelay m;
        // The starting value differs from the 0.75 in the record, so a reader that assigned fields
        // before finding the end of the data would be caught.
        m.SetInitialValueText("0.25");
        TMemoryStream in;
        if (!d.empty()) in.Write(d.data(), int64_t(d.size()));
        in.Seek(0, soBeginning);
        EXPECT_THROW(m.ReadDataFromStream(in, "2.00"), EReadError);
        EXPECT_EQ(m.InitialValue, 0.25f);
        EXPECT_EQ(m.InitialValueText, "0.25");
    }
}

TEST(OneSampleDelay, OldPropertiesFillTheSettings)
{
    TSPOneSampleDelay m;
    // The order is value, reset flag, mode. The text entries are empty, so the text "0.3" has to
    // be made from the number.
    m.AssignOldProperties({{0.3f, ""}, {1.0f, ""}, {3.0f, ""}});
    EXPECT_EQ(m.InitialValue, 0.3f);
    EXPECT_EQ(m.InitialValueText, "0.3");
    EXPECT_TRUE(m.ResetForNoteOn);
    EXPECT_EQ(m.UndenormalizeMode, 3);
}

TEST(OneSampleDelay, ARenderOfACompiledDesignAllocatesNothing)
{
    Feedback f(2, 32);
    TInputChannelSum in;
    in.SetInfo(f.D.RateInfo());
    in.AddSource(f.out, 0.5f);
    std::vector<float> copy(size_t(f.out->StereoLength()));
    f.D.Render();
    // Counting starts after the buffers exist and one block has been rendered, so memory taken
    // once at the start is not counted. From here on, rendering, mixing and copying must manage
    // with what they have.
    tlv_test::RenderScope scope;
    for (int b = 0; b < 8; ++b) {
        f.D.Render();
        f.out->ScaleOutput();
        in.ClearBlock();
        in.MixSource(0);
        in.Deinterleave();
        f.out->CopyStereoOutput(copy.data());
        f.out->PullBlock();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
