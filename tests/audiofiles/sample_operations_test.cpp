/*
 * Runs editing operations on small generated wave files and compares the samples they leave with
 * an independent answer: a numpy model run through Python, sox, or numbers worked out by hand. A
 * document test writes its input with the fixture, opens it in a TWaveFile, edits, and reads the
 * headerless data at WorkFileName while the document is still open. The fixture asks for 16-bit
 * work copies, so that data reads as plain shorts; the byte-for-byte test switches to direct
 * editing and rereads the source file instead.
 */
#include <gtest/gtest.h>

#include <functional>

#include "audiofiles/sample_operations.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

// The operations' formulas in float32 as the document computes them; 16-bit in and out.
const char* kModel = R"(
import sys, numpy as np
f32 = np.float32
op, src, dst, ch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
a = [float(v) for v in sys.argv[5:]]
x = np.fromfile(src, '<i2').reshape(-1, ch).astype(f32) * f32(1.0 / 32767.0)
S, E = int(a[0]), int(a[1])
r = x[S:E]
if op == 'scale':
    r *= np.array(a[2:4][:ch], f32)
elif op == 'quantize':
    st = np.array(a[2:4][:ch], f32)
    r[:] = st * np.rint(r / st)
elif op == 'invert':
    r[:] = -r
elif op == 'dc':
    r -= (r.astype(np.float64).sum(axis=0) / (E - S)).astype(f32)
elif op == 'normalize':
    pk = np.abs(r).max(axis=0)
    r *= np.array([f32(0) if p == 0 else f32(1) / p for p in pk], f32)
elif op == 'partial':
    n = int(np.rint(f32(a[2]) / f32(1000) * f32(a[3])))
    ring = np.full(16384, 0.5, f32)
    k = 0
    for i in range(S, E):
        v = x[i, 0]
        ring[k] = v
        m = f32(np.abs(ring[:n].astype(np.float64)).sum() / n)
        k = (k + 1) % n
        x[i, 0] = f32(0) if m == 0 else v * (f32(0.5) / m)
elif op == 'xfade':
    la, lb, c = S, E, int(a[2])
    g = min(lb - la, la)
    first = lb - g + 1
    for o in range(first, lb + 1):
        t = (o - first) / g
        for _ in range(c):
            t *= t
        x[o] = (x[o].astype(np.float64) * (1 - t) + x[la - g + 1 + o - first].astype(np.float64) * t).astype(f32)
    n = max(0, min(len(x) - (lb + 1), 10))
    x[lb + 1:lb + 1 + n] = x[la + 1:la + 1 + n]
elif op == 'trim':
    nz = np.nonzero(np.any(x != 0, axis=1))[0]
    x = x[nz[0]:nz[-1] + 1] if len(nz) else x[:0]
out = np.rint(np.clip(x * f32(32767), -32768, 32767)).astype('<i2')
out.tofile(dst)
)";

// One run of an operation: the name picks the branch of the Python model, and args goes to both
// sides. The model takes end as exclusive, except in xfade, where it also writes the end frame.
struct OpCase {
    const char* name;
    uint16_t channels;
    std::vector<double> args; // start, end, then the operation's values
    std::function<bool(TWaveFile&, const std::vector<double>&)> run;
    int32_t tolerance; // sums in another order may round a value the other way
};

int64_t I(double v) { return int64_t(v); }

// The partial entry gives the rate 8000 to the model only; its window is 8000 / 1000 * 3 = 24
// samples. Scaling mono by 3 drives noise of up to 20000 past the 16-bit range, so clipping is
// compared too. The stereo xfade spans min(15000 - 9000, 9000) = 6000 frames.
const OpCase kOps[] = {
    {"scale",
     2,
     {1000, 19000, 0.5, 1.75},
     [](TWaveFile& d, auto& a) { return d.ScaleAmplitude(I(a[0]), I(a[1]), float(a[2]), float(a[3])); },
     0},
    {"scale",
     1,
     {0, 20000, 3.0, 1.0},
     [](TWaveFile& d, auto& a) { return d.ScaleAmplitude(I(a[0]), I(a[1]), float(a[2]), float(a[3])); },
     0},
    {"quantize",
     2,
     {10, 17000, 0.25, 0.1},
     [](TWaveFile& d, auto& a) { return d.Quantize(I(a[0]), I(a[1]), float(a[2]), float(a[3])); },
     0},
    {"invert", 2, {0, 20000}, [](TWaveFile& d, auto& a) { return d.Invert(I(a[0]), I(a[1])); }, 0},
    {"dc", 2, {500, 18000}, [](TWaveFile& d, auto& a) { return d.AdjustDC(I(a[0]), I(a[1])); }, 1},
    {"normalize", 2, {0, 20000}, [](TWaveFile& d, auto& a) { return d.Normalize(I(a[0]), I(a[1])); }, 0},
    {"normalize", 1, {3000, 9000}, [](TWaveFile& d, auto& a) { return d.Normalize(I(a[0]), I(a[1])); }, 0},
    {"partial",
     1,
     {100, 12000, 8000, 3},
     [](TWaveFile& d, auto& a) { return d.NormalizePartial(I(a[0]), I(a[1]), int32_t(a[3])); },
     1},
    {"xfade",
     2,
     {9000, 15000, 0},
     [](TWaveFile& d, auto& a) { return d.XFadeLoop(I(a[0]), I(a[1]), int32_t(a[2])); },
     0},
    {"xfade",
     1,
     {4000, 19980, 2},
     [](TWaveFile& d, auto& a) { return d.XFadeLoop(I(a[0]), I(a[1]), int32_t(a[2])); },
     0},
    {"trim", 2, {0, 0}, [](TWaveFile& d, auto&) { return d.TrimSilence(0, 0, nullptr); }, 0},
};

using SampleOperations = EditFixture;

TEST_F(SampleOperations, EachOperationMatchesAFloatModelOfItsFormula)
{
    TLV_NEED_TOOLS(kSystemPython);
    for (const OpCase& c : kOps) {
        SCOPED_TRACE(std::string(c.name) + (c.channels == 2 ? " stereo" : " mono"));
        std::vector<int16_t> samples = Noise16(size_t(20000) * c.channels, 11);
        // Silence at both ends for the trim.
        std::fill(samples.begin(), samples.begin() + 150 * c.channels, 0);
        std::fill(samples.end() - 77 * c.channels, samples.end(), 0);
        // In stereo this is index 301, the right sample of frame 150, so only the left sample can
        // keep that frame from being trimmed.
        samples[size_t(150 * c.channels + 1)] = 0;
        const std::string src = Wave16("in.wav", samples, c.channels);
        const std::string raw = dir.File("in.raw"), expect = dir.File("expect.raw");
        WriteFileBytes(raw, WavBuilder::Pcm16(samples));
        std::vector<std::string> args = {c.name, raw, expect, std::to_string(c.channels)};
        // std::to_string prints six decimals, enough for the values in the table; a finer one
        // would reach the model rounded.
        for (double v : c.args)
            args.push_back(std::to_string(v));
        Python(kModel, args);

        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        EXPECT_TRUE(c.run(doc, c.args));
        EXPECT_TRUE(doc.Modified());
        // MaxDiff returns INT32_MAX for unequal lengths, so a trim that keeps the wrong number of
        // frames fails here as well.
        EXPECT_LE(MaxDiff(FileShorts(doc.WorkFileName()), FileShorts(expect)), c.tolerance);
    }
}

// The odd counts have a middle frame that stays in place, the even one has none. Stereo noise
// shows whether frames move whole, with left still left.
TEST_F(SampleOperations, ReverseEqualsSoxReverse)
{
    TLV_NEED_TOOLS("sox");
    for (size_t frames : {20001u, 16384u, 5u}) {
        SCOPED_TRACE(frames);
        const std::string src = Wave16("r.wav", Noise16(frames * 2, 5), 2);
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        ASSERT_TRUE(doc.Reverse(0, int64_t(frames)));
        // Raw output has no header and keeps the 16-bit samples of the input, so it can be
        // compared byte for byte.
        const std::string reversed = MustRun({"sox", src, "-t", "raw", "-", "reverse"});
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), std::vector<uint8_t>(reversed.begin(), reversed.end()));
    }
}

TEST_F(SampleOperations, ReadingAndWritingBackKeepsEveryByte)
{
    struct Depth {
        uint16_t bits;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> all8(256), extremes16, extremes24;
    for (int i = 0; i < 256; ++i)
        all8[size_t(i)] = uint8_t(i);
    // The cast keeps the two's complement bits and Put takes the low bytes: -32768 becomes 00 80.
    for (int32_t v : {-32768, -32767, -1, 0, 1, 12345, 32766, 32767})
        WavBuilder::Put(extremes16, uint32_t(v), 2);
    for (int32_t v : {-8388608, -8388607, -1, 0, 1, 4242424, 8388606, 8388607})
        WavBuilder::Put(extremes24, uint32_t(v), 3);
    const Depth depths[] = {{8, all8}, {16, extremes16}, {24, extremes24}};
    // Replaces the fixture's work copies; the DirectEdit assertion below depends on it.
    EditMode(true);
    for (const Depth& d : depths) {
        SCOPED_TRACE(d.bits);
        const std::string path = dir.File("d.wav");
        WriteWave(path, WAVE_FORMAT_PCM, d.bits, 1, 8000, d.data);
        const std::vector<uint8_t> before = ReadFileBytes(path);
        {
            // The inner scope destroys the document before the file is read again.
            TWaveFile doc;
            doc.SetPeakCacheEnabled(false);
            ASSERT_TRUE(doc.OpenFile(path));
            ASSERT_TRUE(doc.Info().DirectEdit);
            // A gain of 1 on mono reads and writes every block.
            ASSERT_TRUE(doc.ScaleAmplitude(0, doc.FrameCount(), 1.0f, 1.0f));
        }
        // This covers the header too, not just the samples.
        EXPECT_EQ(ReadFileBytes(path), before);
    }
}

TEST_F(SampleOperations, EdgeRulesOfTheOperations)
{
    const std::string src = Wave16("e.wav", {-32768, 100, 0, 0, 5, -5}, 2);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(src));
    // Both gains 1 on stereo: nothing to do.
    EXPECT_FALSE(doc.ScaleAmplitude(0, 3, 1.0f, 1.0f));
    // Two inversions don't restore -32768: the first gives 32768, which clips to 32767, and the
    // second gives -32767. The other values come back unchanged.
    ASSERT_TRUE(doc.Invert(0, 3));
    ASSERT_TRUE(doc.Invert(0, 3));
    EXPECT_EQ(FileShorts(doc.WorkFileName()), (std::vector<int16_t>{-32767, 100, 0, 0, 5, -5}));
    // Silence stays silent.
    ASSERT_TRUE(doc.Normalize(1, 2));
    // Index 2 is the left sample of frame 1, the one frame normalized. Its peak is zero, so a
    // plain 1 / peak gain would not be finite.
    EXPECT_EQ(FileShorts(doc.WorkFileName())[2], 0);
}

TEST_F(SampleOperations, AddedNoiseStaysWithinItsAmount)
{
    const std::vector<int16_t> zeros(4000, 0);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("n.wav", zeros, 2)));
    ASSERT_TRUE(doc.AddNoise(0, 2000, 0.1f, 0.0f));
    const std::vector<int16_t> out = FileShorts(doc.WorkFileName());
    int32_t left = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        left = std::max(left, std::abs(int32_t(out[i])));
        EXPECT_EQ(out[i + 1], 0);
    }
    // The bound is 0.1 * 32767 = 3276.7, rounded up. The lower limit after it catches noise that
    // is missing or far too weak, and the right channel, with amount 0, must stay silent.
    EXPECT_LE(left, 3277);
    EXPECT_GT(left, 2000);
}

TEST_F(SampleOperations, ZeroCrossingSearch)
{
    struct Case {
        int64_t from;
        bool forward;
        int64_t found;
    };
    // Channel 1 only counts: 0.5 0.3 0.0 -0.2 -0.4 0.1 0.6 0.2
    const std::vector<int16_t> left = {16384, 9830, 0, -6553, -13107, 3277, 19660, 6553};
    std::vector<int16_t> stereo;
    for (int16_t v : left) {
        stereo.push_back(v);
        // The right channel mirrors the left, so mixing the two would give zero in every frame and
        // wrong answers below.
        stereo.push_back(int16_t(-v));
    }
    // From 3 forward, -0.2 and -0.4 are passed and 0.1 at frame 5 is the first with another sign.
    // With no crossing left, the search ends on the last frame (5 gives 7) or the first (1
    // backward gives 0). A start of 99, beyond the eight frames, is expected to give 4.
    const Case cases[] = {{0, true, 2}, {3, true, 5}, {5, true, 7}, {6, false, 4}, {1, false, 0}, {99, true, 4}};
    for (uint16_t ch : {1, 2}) {
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(Wave16("z.wav", ch == 1 ? left : stereo, ch)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(ch) + " channels from " + std::to_string(c.from));
            EXPECT_EQ(doc.FindZeroCrossing(c.from, c.forward), c.found);
        }
    }
}

TEST_F(SampleOperations, StereoReadsDoubleMonoAndGiveSilenceWhereNothingIsRead)
{
    const std::vector<int16_t> left = {16384, -32768, 32767, -1, 100};
    std::vector<int16_t> stereo;
    for (int16_t v : left) {
        stereo.push_back(v);
        stereo.push_back(int16_t(-v / 2));
    }
    struct Case {
        uint16_t channels;
        int64_t position;
        int32_t count;
        bool busy;
        int32_t frames; // read from the file; the rest is silence
    };
    const Case cases[] = {{1, 0, 5, false, 5}, {2, 0, 5, false, 5},  {1, 3, 6, false, 2}, {2, 4, 3, false, 1},
                          {2, 5, 4, false, 0}, {1, -1, 4, false, 0}, {2, 1, 3, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.position) +
                     (c.busy ? " busy" : ""));
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(Wave16("s.wav", c.channels == 1 ? left : stereo, c.channels)));
        // An odd place for the stream, so the check after the read can tell that the position was
        // put back.
        doc.FWorkStream->Seek(2, soBeginning);
        // The filler 9.0 is no valid result here: silence has to be written, not just left alone.
        std::vector<float> out(size_t(c.count) * 2, 9.0f);
        std::vector<uint8_t> bytes(size_t(c.count) * 4);
        if (c.busy) doc.LockFile();
        EXPECT_TRUE(doc.ReadStereoFloats(out.data(), bytes.data(), c.position, c.count));
        if (c.busy) doc.UnlockFile();
        EXPECT_EQ(doc.FWorkStream->Position(), 2);
        for (int32_t i = 0; i < c.count; ++i) {
            float l = 0.0f, r = 0.0f;
            // This guard also keeps position -1 from becoming a huge index, since that case has no
            // frames.
            if (i < c.frames) {
                const size_t k = size_t(c.position + i);
                l = float(left[k]) / 32768.0f;
                r = c.channels == 1 ? l : float(stereo[2 * k + 1]) / 32768.0f;
            }
            EXPECT_EQ(out[size_t(2 * i)], l) << i;
            EXPECT_EQ(out[size_t(2 * i + 1)], r) << i;
        }
    }
}

// Sizes are passed in bytes and the sum lands in the first buffer. 8-bit silence is 128, so 200
// and 100 mix to 200 + 100 - 128 = 172. Float isn't clipped: 0.75 + 0.5 stays 1.25.
TEST(MixBuffers, ClipsAtTheEdgesOfEachDepth)
{
    TWaveFormatEx f8, f16, ffl;
    MakePCMWaveFormat(1, 8000, 8, f8);
    MakePCMWaveFormat(1, 8000, 16, f16);
    MakeFloatWaveFormat(1, 8000, ffl);
    uint8_t a8[] = {255, 0, 200}, b8[] = {255, 0, 100};
    MixBuffers(a8, b8, f8, 3);
    EXPECT_EQ(std::vector<uint8_t>(a8, a8 + 3), (std::vector<uint8_t>{255, 0, 172}));
    int16_t a16[] = {32767, -32768, 1000}, b16[] = {32767, -32768, -3000};
    MixBuffers(reinterpret_cast<uint8_t*>(a16), reinterpret_cast<uint8_t*>(b16), f16, 6);
    EXPECT_EQ(std::vector<int16_t>(a16, a16 + 3), (std::vector<int16_t>{32767, -32768, -2000}));
    float af[] = {0.75f}, bf[] = {0.5f};
    MixBuffers(reinterpret_cast<uint8_t*>(af), reinterpret_cast<uint8_t*>(bf), ffl, 4);
    EXPECT_EQ(af[0], 1.25f);
}

} // namespace
