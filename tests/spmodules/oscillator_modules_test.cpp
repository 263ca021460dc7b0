/*
 * Tests the oscillators by rendering small designs and measuring the samples: pitch by an FFT in
 * an external Python process, waveform by comparison with the plain sine, an FM change by the
 * slope of a saw, and noise against a table computed again here. Play and PlayMulti share one
 * pattern: hold the inputs with constants, connect, compile, then collect the left channel block
 * by block. The last two tests need no design and check how typed settings are limited and how
 * stored data is read for different file versions.
 */
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "require_tools.h"
#include "spmodules/math_modules.h"
#include "spmodules/oscillator_modules.h"
#include "support/test_design.h"
#include "support/live_value.h"
#include "support/test_modules.h"
#include "test_files.h"

namespace {

using namespace spm_test;

// A design runs in blocks of one millisecond.
constexpr int32_t kBlock = 44;

// Seconds of the oscillator's output with its pitch input held at Note.
template <class T> std::vector<float> Play(float Note, float Seconds = 1.0f)
{
    TestDesign d(44100, kBlock);
    auto& pitch = d.Add<TSPConstant>();
    // The constant takes its value from text, so the text must be in place before
    // PropertiesChanged applies it.
    pitch.ValueText = std::to_string(Note);
    pitch.PropertiesChanged();
    auto& osc = d.Add<T>();
    auto& out = d.Add<TOutPutChannelSum>();
    osc.ConnectInput(0, 0, &pitch);
    out.ConnectInput(0, 0, &osc);
    d.Compile();
    // The oscillator has to stay live even though its one connected input is a constant.
    EXPECT_TRUE(osc.Live);
    std::vector<float> v;
    while (v.size() < size_t(44100 * Seconds)) {
        d.Render();
        for (int i = 0; i < kBlock; ++i)
            v.push_back(out.StereoBlock()[2 * i]);
    }
    // Whole blocks overshoot: one second takes 1003 blocks of 44, or 44132 samples. Cutting back
    // to 44100 makes the lines of the FFT exactly 1 Hz apart.
    v.resize(size_t(44100 * Seconds));
    return v;
}

// The strongest frequency by scipy's FFT.
double PeakHz(const std::vector<float>& Samples)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("osc.f32");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script reads it. The directory object has to live until the script has finished.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(Samples.data()), std::streamsize(Samples.size() * sizeof(float)));
    const std::string script = "import numpy as np, scipy.fft as f\n"
                               "x=np.fromfile('" +
                               file +
                               "',dtype=np.float32)\n"
                               "s=np.abs(f.rfft(x*np.hanning(len(x))))\n"
                               "k=np.argmax(s[1:])+1\n"
                               "print(f.rfftfreq(len(x),1/44100)[k])\n";
    std::string out;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script}, &out), 0) << out;
    // Empty output becomes 0 because std::stod would throw on it; the caller's comparison with 440
    // then fails in the normal way.
    return std::stod(out.empty() ? "0" : out);
}

TEST(OscillatorModules, Note69SoundsAt440Hz)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    struct Case {
        const char* What;
        std::vector<float> (*Play)(float, float);
    };
    const Case cases[] = {{"sine", &Play<TSPSineOscillator>},         {"saw", &Play<TSPSawOscillator>},
                          {"pulse", &Play<TSPSquarePulseOsc1>},       {"triangle", &Play<TSPTriangleOscillator>},
                          {"parabola", &Play<TSPParabolaOscillator>}, {"sine FM", &Play<TSPSineFMOscillator1>},
                          {"saw FM", &Play<TSPSawFMOscillator1>},     {"pulse FM", &Play<TSPPulseFMOscillator1>},
                          {"saw AA", &Play<TSPSawAAOscillator>},      {"multi", &Play<TSPMultiOscillator>},
                          {"multi 2", &Play<TSPMultiOscillator2>}};
    for (const Case& c : cases) {
        // A function pointer carries no default arguments, so the length is passed here
        // explicitly.
        const auto v = c.Play(69.0f, 1.0f);
        float peak = 0.0f;
        for (float s : v)
            peak = std::max(peak, std::fabs(s));
        // The FFT finds the strongest line of even a very faint signal, so the loudness needs a
        // check of its own.
        EXPECT_GT(peak, 0.3f) << c.What;
        EXPECT_NEAR(PeakHz(v), 440.0, 1.0) << c.What;
    }
}

// The multi oscillators with the given inputs held by constants.
std::vector<float> PlayMulti(bool Second, std::vector<std::pair<int16_t, const char*>> Held, int Blocks = 200)
{
    TestDesign d(44100, kBlock);
    // A conditional expression needs one common type, so both references are cast to the base
    // class.
    TSPOscillator& osc = Second ? static_cast<TSPOscillator&>(d.Add<TSPMultiOscillator2>())
                                : static_cast<TSPOscillator&>(d.Add<TSPMultiOscillator>());
    auto& out = d.Add<TOutPutChannelSum>();
    // Each pair names an input and the text of the constant that holds it; inputs not listed stay
    // unconnected.
    for (auto [input, text] : Held) {
        auto& c = d.Add<TSPConstant>();
        c.ValueText = text;
        c.PropertiesChanged();
        osc.ConnectInput(input, 0, &c);
    }
    out.ConnectInput(0, 0, &osc);
    d.Compile();
    d.Broadcast(26);
    std::vector<float> v;
    for (int b = 0; b < Blocks; ++b) {
        d.Render();
        for (int i = 0; i < kBlock; ++i)
            v.push_back(out.StereoBlock()[2 * i]);
    }
    return v;
}

TEST(OscillatorModules, MultiOscillatorsPlayTheSineUnlessAWaveformIsConnected)
{
    const auto sine = Play<TSPSineOscillator>(69.0f, 0.2f);
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "MultiOsc 2" : "MultiOsc");
        // Compares over the shorter of the two: Play gives 8820 samples for 0.2 seconds, PlayMulti
        // 200 * 44 = 8800.
        const auto MaxDifference = [&](const std::vector<float>& V) {
            float d = 0.0f;
            for (size_t i = 0; i < sine.size() && i < V.size(); ++i)
                d = std::max(d, std::fabs(V[i] - sine[i]));
            return d;
        };
        EXPECT_LT(MaxDifference(PlayMulti(second, {{0, "69"}})), 1e-3f) << "waveform 6, not the port's default 0";
        // Connecting input 2 with the value 0 must give a clearly different wave, which shows that
        // an unconnected input and a connected 0 are not the same.
        EXPECT_GT(MaxDifference(PlayMulti(second, {{0, "69"}, {2, "0"}})), 0.1f);
    }
}

TEST(OscillatorModules, TheShapeMethodInputChangesNothing)
{
    const auto plain = PlayMulti(false, {{0, "60"}, {2, "3"}});
    // The two designs differ only in inputs 3 and 4, and the samples must be equal exactly, not
    // just closely.
    const auto driven = PlayMulti(false, {{0, "60"}, {2, "3"}, {3, "0.2"}, {4, "7"}});
    EXPECT_EQ(plain, driven);
}

// A live pitch that jumps from 57 to 69 at sample 20 of block 5.
class PitchJumpEngine : public TDSPControl {
public:
    void ProcessInputBuffer() override
    {
        // Blocks 0 to 4 hold 57 throughout, block 5 changes at its sample 20 and later blocks hold
        // 69. Twelve notes are one octave, so the frequency doubles.
        for (int32_t i = 0; i < RenderBlockLength(); ++i)
            OutputBlock[i] = Block > 5 || (Block == 5 && i >= 20) ? 69.0f : 57.0f;
        ++Block;
    }
    int Block = 0;
};
class PitchJump : public Sine {
public:
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<PitchJumpEngine>(); }
};

TEST(OscillatorModules, AnFMPitchChangedDuringABlockAppliesFromTheNext)
{
    TestDesign d(44100, kBlock);
    auto& pitch = d.Add<PitchJump>();
    auto& osc = d.Add<TSPSawFMOscillator1>();
    auto& out = d.Add<TOutPutChannelSum>();
    osc.ConnectInput(0, 0, &pitch);
    out.ConnectInput(0, 0, &osc);
    d.Compile();
    // The rise of the saw per sample in each block, wraps left out.
    std::vector<float> rise;
    for (int b = 0; b < 8; ++b) {
        d.Render();
        float sum = 0.0f;
        int n = 0;
        for (int i = 1; i < kBlock; ++i) {
            const float step = out.StereoBlock()[2 * i] - out.StereoBlock()[2 * i - 2];
            // A wrap of the saw is a negative step and is skipped. At 440 Hz a period is about 100
            // samples, so a block of 44 has at most one wrap and n cannot be 0.
            if (step > 0.0f) sum += step, ++n;
        }
        rise.push_back(sum / float(n));
    }
    // Block 4 is the reference at the old pitch. Were the jump applied inside block 5, its 24
    // samples after the change would rise twice as fast and lift the average well beyond 1
    // percent.
    EXPECT_NEAR(rise[5] / rise[4], 1.0f, 0.01f) << "the block where the pitch jumps keeps the old pitch";
    EXPECT_NEAR(rise[6] / rise[4], 2.0f, 0.02f) << "one octave up from the next block on";
}

TEST(OscillatorModules, WhiteNoiseRepeatsItsSeededTable)
{
    struct Case {
        int32_t Average;
        int32_t Seed;
    };
    // An average of 0 counts as 1, so the first two cases must produce the same table. The third
    // takes the mean of three random numbers for each entry.
    for (const Case c : {Case{1, 1}, Case{0, 1}, Case{3, 99}}) {
        TestDesign d(44100, kBlock);
        auto& noise = d.Add<TSPWhiteNoiseOscillator>();
        auto& out = d.Add<TOutPutChannelSum>();
        out.ConnectInput(0, 0, &noise);
        noise.PureRandom = 0;
        noise.NoiseAverage = c.Average;
        noise.RandomSeed = c.Seed;
        d.Compile();
        std::vector<float> v;
        // 750 blocks of 44 make 33000 samples, enough for two full passes through the table of
        // 16000 entries.
        for (int b = 0; b < 750; ++b) {
            d.Render();
            for (int i = 0; i < kBlock; ++i)
                v.push_back(out.StereoBlock()[2 * i]);
        }
        // The table the engine must hold, from the documented generator.
        const int32_t n = c.Average <= 0 ? 1 : c.Average;
        uint32_t state = uint32_t(c.Seed);
        for (int i = 0; i < 16000; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                // The 32-bit overflow is part of the generator, and the state runs on from one
                // entry to the next. Seed 1 gives 1234567 + 890123 = 2124690 first, which is about
                // 0.0005 of the range and becomes about -0.999 after scaling to -1 to 1.
                state = state * 1234567u + 890123u;
                sum += double(state) / 4294967295.0;
            }
            const float want = float(sum / n * 2.0 - 1.0);
            ASSERT_NEAR(v[size_t(i)], want, 1e-6f) << "entry " << i << " average " << c.Average;
            // The second pass must repeat the first exactly, while the recomputed value above is
            // allowed a small rounding error.
            ASSERT_EQ(v[size_t(i)], v[size_t(i) + 16000]) << "the table repeats";
        }
    }
}

// A sync input held above 0 restarts the wave once, on its rise, and not at every sample.
TEST(OscillatorModules, ASyncHeldHighResetsOnce)
{
    struct Case {
        const char* What;
        bool Noise;
    };
    for (const Case c : {Case{"sine FM", false}, Case{"white noise", true}}) {
        TestDesign d(44100, kBlock);
        auto& high = d.Add<LiveValue>(1.0f);
        auto& pitch = d.Add<LiveValue>(69.0f);
        auto& out = d.Add<TOutPutChannelSum>();
        if (c.Noise) {
            auto& n = d.Add<TSPWhiteNoiseOscillator>();
            n.PureRandom = 0;
            // The sync is input 0 on the noise module but input 3 on the FM oscillator, where
            // input 0 takes the pitch.
            n.ConnectInput(0, 0, &high);
            out.ConnectInput(0, 0, &n);
        } else {
            auto& o = d.Add<TSPSineFMOscillator1>();
            o.ConnectInput(0, 0, &pitch);
            o.ConnectInput(3, 0, &high);
            out.ConnectInput(0, 0, &o);
        }
        d.Compile();
        std::vector<float> v;
        for (int b = 0; b < 1000; ++b) {
            d.Render();
            for (int i = 0; i < kBlock; ++i)
                v.push_back(out.StereoBlock()[2 * i]);
        }
        int changes = 0;
        int crossings = 0;
        for (size_t i = 1; i < v.size(); ++i) {
            changes += v[i] != v[i - 1];
            crossings += (v[i] >= 0.0f) != (v[i - 1] >= 0.0f);
        }
        // A wave restarted at each sample would stand still and hardly change, whereas a running
        // one changes at nearly all of the 44000 samples.
        EXPECT_GT(changes, 40000) << c.What << ": the wave runs on";
        // The noise is compared one table length apart, at 100 and 16100. The sine crosses zero
        // twice per cycle, so 440 Hz gives 880 crossings a second and, in integer arithmetic, 878
        // for the 44000 samples.
        if (c.Noise)
            EXPECT_EQ(v[100], v[16100]) << "the noise table still cycles";
        else
            EXPECT_NEAR(crossings, 880 * 44000 / 44100, 4) << c.What;
    }
}

TEST(OscillatorModules, IntegratorCutoffIsRepairedWhenApplied)
{
    struct Case {
        const char* Cutoff;
        const char* Nyquist;
        float WantCutoff;
        const char* WantCutoffText;
        float WantNyquist;
        const char* WantNyquistText;
    };
    // The cutoff is held between 0.001 and 0.999 and the attenuation between 0.001 and 0.5, so 2
    // becomes 0.999 and 0.75 becomes 0.5. A text that is no number ends at the lower limit. The
    // text is rewritten along with the value.
    const Case cases[] = {{"0.0001", "0.5", 0.001f, "0.001", 0.5f, "0.5"},
                          {"2", "0.0", 0.999f, "0.999", 0.001f, "0.001"},
                          {"0.25", "0.75", 0.25f, "0.25", 0.5f, "0.5"},
                          {"abc", "0.3", 0.001f, "0.001", 0.3f, "0.3"}};
    for (const Case& c : cases) {
        TSPSawAAOscillator m;
        m.SetIntegratorCutoffText(c.Cutoff);
        m.SetNyquistAttenuationText(c.Nyquist);
        EXPECT_EQ(m.IntegratorCutoffText, c.Cutoff) << "kept as typed until applied";
        m.PropertiesChanged();
        EXPECT_FLOAT_EQ(m.IntegratorCutoff, c.WantCutoff) << c.Cutoff;
        EXPECT_EQ(m.IntegratorCutoffText, c.WantCutoffText) << c.Cutoff;
        EXPECT_FLOAT_EQ(m.NyquistAttenuation, c.WantNyquist) << c.Nyquist;
        EXPECT_EQ(m.NyquistAttenuationText, c.WantNyquistText) << c.Nyquist;
    }
}

// Module data by file version: written as the newest form, read back; old forms and short
// records keep the defaults.
TEST(OscillatorModules, FileDataByVersion)
{
    TSPWhiteNoiseOscillator noise;
    noise.NoiseAverage = 4;
    noise.RandomSeed = 77;
    noise.PureRandom = 0;
    TMemoryStream s;
    noise.WriteDataToStream(s);
    // Both versions read the same bytes, so they share one layout; the rewind is needed because
    // each read moves the position.
    for (const char* version : {"1.63", "1.72"}) {
        s.Seek(0, soBeginning);
        TSPWhiteNoiseOscillator back;
        back.ReadDataFromStream(s, version);
        EXPECT_EQ(back.NoiseAverage, 4) << version;
        EXPECT_EQ(back.RandomSeed, 77) << version;
        EXPECT_EQ(back.PureRandom, 0) << version;
    }
    s.Seek(0, soBeginning);
    TSPWhiteNoiseOscillator old;
    // The stream does hold a seed of 77, but version 1.60 must not read it, so the default seed of
    // 1 remains.
    old.ReadDataFromStream(s, "1.60");
    EXPECT_EQ(old.RandomSeed, 1) << "older files hold no data";

    // Version 1.65 stores two raw floats, the attenuation before the cutoff, and the texts have to
    // be made from them. Writing then uses the newer form, which is read back as 1.72 below.
    TMemoryStream raw;
    WriteFloat(raw, 0.25f);
    WriteFloat(raw, 0.01f);
    raw.Seek(0, soBeginning);
    TSPSawAAOscillator aa;
    aa.ReadDataFromStream(raw, "1.65");
    EXPECT_EQ(aa.NyquistAttenuation, 0.25f);
    EXPECT_EQ(aa.NyquistAttenuationText, "0.25");
    EXPECT_EQ(aa.IntegratorCutoffText, "0.01");
    TMemoryStream texts;
    aa.WriteDataToStream(texts);
    texts.Seek(0, soBeginning);
    TSPSawAAOscillator back;
    back.ReadDataFromStream(texts, "1.72");
    EXPECT_EQ(back.NyquistAttenuationText, "0.25");
    EXPECT_EQ(back.IntegratorCutoff, 0.01f);
}

} // namespace
