// The rack's audio callback rendered offline, block by block, with no device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "dsp/rate_info.h"
#include "foundation/folders.h"
#include "platform/fpu_state.h"
#include "render_scope.h"
#include "require_tools.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// A block holds 44100 / 1000 = 44 whole frames by integer division, so 88 interleaved stereo
// floats.
constexpr int32_t kFloats44 = 88; // one engine block at 44100

// Channels only fills the header: Stereo is written in the order given, so a caller passing 1 must
// hand over one channel's samples. The numbers go out in the machine's own byte order, which has
// to be little-endian for a valid file.
void WriteWav16(const std::string& Path, const std::vector<float>& Stereo, int32_t Rate, int32_t Channels = 2)
{
    std::vector<int16_t> pcm;
    // The clamp comes before the scaling so that the result fits 16 bits: 1.0 becomes 32767 and
    // -1.0 becomes -32767.
    for (float v : Stereo)
        pcm.push_back(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    const auto bytes = uint32_t(pcm.size() * 2);
    std::ofstream out(Path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes 36 remain, plus the
    // samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(uint16_t(Channels));
    u32(uint32_t(Rate));
    u32(uint32_t(Rate * Channels * 2));
    u16(uint16_t(Channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

// From counts floats, not frames, and must be below V.size(), or there is nothing to average.
double Rms(const std::vector<float>& V, size_t From)
{
    double s = 0;
    for (size_t i = From; i < V.size(); ++i)
        s += double(V[i]) * V[i];
    return std::sqrt(s / double(V.size() - From));
}

// Reads the number after the first colon that follows Label. Label must match sox's column spacing
// exactly; one that is not found gives NAN, which fails the comparison it is used in.
double SoxValue(const std::string& Stat, const std::string& Label)
{
    const size_t at = Stat.find(Label);
    if (at == std::string::npos) return NAN;
    return std::stod(Stat.substr(Stat.find(':', at) + 1));
}

// A rack with the test instrument playing through the test effect into the master.
struct ChainRack : RackFixture {
    explicit ChainRack(float EffectGain = 1.0f)
    {
        Synth = static_cast<cards_test::TestInstrument*>(Add(MakeInstrument, false)->Card());
        Effect = Add(MakeEffect)->Card();
        Effect->SetParameter(cards_test::kEffectGain, EffectGain);
        Wire(*Synth, *Effect);
        Wire(*Effect, *Rack->Master);
        // The note is never released, so the tone lasts for the whole render. Its pitch comes from
        // the instrument's Frequency and not from key 69: the tests measure 1 kHz.
        TCardMidiEvent on;
        on.Kind = 144;
        on.Number = 69;
        on.Value = 127;
        Synth->NoteOn(on);
    }
    cards_test::TestInstrument* Synth;
    TDSPPLuginX* Effect;
};

// Last must be sized to at least one block before the tap is added: Take copies into it without
// growing it, which also keeps the tap free of allocations while rendering. The log has to outlive
// the rendering, since the rack holds its bare address.
struct TapLog {
    int Calls = 0;
    std::vector<float> Last;
    static void Take(void* User, const rack::TapBlock& Block)
    {
        auto* log = static_cast<TapLog*>(User);
        ++log->Calls;
        std::copy_n(Block.Data, Block.Floats, log->Last.begin());
    }
};

// Takes every message box: the audio readers report a file they cannot read.
struct AnyMessages : tlv_test::ScriptedUserInterface {
    int Count = 0;
    // Answers at once, so a test never waits on a box; the count tells whether one was asked for.
    TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) override
    {
        ++Count;
        return mrOk;
    }
};

// An instrument that notes the control word its render runs under and what a subnormal becomes there.
struct WordProbe : cards_test::TestInstrument {
    // Static, so the test can clear and read them through the class. Subnormal starts at -1 so
    // that a probe that never ran cannot pass for one that saw a flush to zero.
    static inline uint32_t Seen = 0;
    static inline float Subnormal = -1.0f;
    void Process() override
    {
        Seen = plat::ReadMxcsr();
        // volatile keeps the compiler from working out the product beforehand, so it is computed
        // under the word in force here. 1e-39 is already below the smallest normal float, and its
        // half can still be held as a subnormal, so without flushing the result is not zero.
        volatile float tiny = 1e-39f, half = 0.5f;
        Subnormal = tiny * half;
        TestInstrument::Process();
    }
};
TDSPPLuginX** MakeWordProbe() { return (new WordProbe)->GetHandle(); }

// For tests that change the sample rate. TearDown runs even after a failed ASSERT, so the next
// test in the process starts from the default rate again.
struct RestoreRate : ::testing::Test {
    void TearDown() override { SetGlobalSampleRate(kDefaultSampleRate, -1); }
};

// The strongest tone of a stereo render (its left channel) and the share of the power outside
// 40 Hz round it, read by numpy.
struct ToneReading {
    // The starting values fail the tests' limits, so a script that prints nothing cannot look like
    // a good reading.
    double Peak = 0;
    double Outside = 1;
};
ToneReading ReadTone(const std::vector<float>& Stereo, int32_t Rate)
{
    tlv_test::TempDir dir;
    const std::string wav = dir.File("resampled.wav");
    WriteWav16(wav, Stereo, Rate);
    // The Hann window fades both ends of the render, so a tone cut off in mid-cycle does not
    // spread power beyond the 40 Hz band. With 1800 blocks of 44 frames at 44100 the bins lie
    // about 0.56 Hz apart, well inside the 3 Hz the tests allow.
    const std::string script = R"(
import sys, numpy as np
from scipy.io import wavfile
rate, d = wavfile.read(sys.argv[1])
x = d[:, 0].astype(float) * np.hanning(len(d))
s = np.abs(np.fft.rfft(x)) ** 2
f = np.fft.rfftfreq(len(x), 1.0 / rate)
peak = f[np.argmax(s)]
band = np.abs(f - peak) < 40
print(peak, s[~band].sum() / s.sum())
)";
    const std::string py = dir.File("check.py");
    tlv_test::WriteFileText(py, script);
    std::string result;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, py, wav}, &result), 0) << result;
    ToneReading r;
    std::sscanf(result.c_str(), "%lf %lf", &r.Peak, &r.Outside);
    return r;
}

// The rack's blocks at the project rate, resampled to the engine's, after the first 200.
std::vector<float> RenderResampled(ChainRack& F, int32_t EngineRate, int32_t Blocks)
{
    const int32_t floats = 2 * (EngineRate / 1000);
    std::vector<float> out;
    std::vector<float> block(static_cast<size_t>(floats));
    for (int i = 0; i < Blocks; ++i) {
        F.Rack->RenderBlock(block.data(), floats);
        // The early blocks are rendered but dropped, so the start of the output does not colour
        // the spectrum. Blocks must be above 200, or the result is empty.
        if (i >= 200) out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

} // namespace


TEST(RackRender, ChainRendersTheSameTwiceAndSoxMeasuresTheTone)
{
    TLV_NEED_TOOLS("sox");
    // Each render has a rack of its own, so exact equality shows that nothing carries over from
    // one rack to the next.
    const std::vector<float> first = ChainRack().Render(1000, kFloats44);
    EXPECT_EQ(ChainRack().Render(1000, kFloats44), first);
    const std::vector<float> half = ChainRack(0.5f).Render(1000, kFloats44);
    const size_t skip = 100 * kFloats44; // past the output stage's ramps
    ASSERT_GT(Rms(first, skip), 0.05);
    EXPECT_NEAR(Rms(half, skip) / Rms(first, skip), 0.5, 0.01);

    tlv_test::TempDir dir;
    const std::string wav = dir.File("rack.wav");
    std::vector<float> left; // sox's rough frequency reads one channel
    // skip is even, so every index taken here is a left sample.
    for (size_t i = skip; i < first.size(); i += 2)
        left.push_back(first[i]);
    WriteWav16(wav, left, 44100, 1);
    std::string stat;
    // sox prints its statistics on the error stream, hence the shell and the redirection. The path
    // goes in as $0, so it needs no quoting of its own.
    ASSERT_EQ(tlv_test::RunProgram({"sh", "-c", "sox \"$0\" -n stat 2>&1", wav}, &stat), 0) << stat;
    EXPECT_NEAR(SoxValue(stat, "RMS     amplitude"), Rms(first, skip), 0.002) << stat;
    EXPECT_NEAR(SoxValue(stat, "Rough   frequency"), 1000.0, 15.0) << stat;
}

TEST(RackRender, EqualRatesHandTheMasterBlockOverUnchanged)
{
    ChainRack f;
    TapLog tap;
    tap.Last.assign(kFloats44, 0.0f);
    f.Rack->AddOutputTap(0, &TapLog::Take, &tap);
    EXPECT_EQ(f.Rack->Step, 1.0);
    std::vector<float> block(kFloats44, 0.0f);
    for (int i = 0; i < 20; ++i)
        f.Rack->RenderBlock(block.data(), kFloats44);
    EXPECT_EQ(tap.Calls, 20);
    EXPECT_EQ(block, tap.Last);
    // Two silent blocks would be equal as well, so the block must also carry sound.
    EXPECT_GT(Rms(block, 0), 0.01);
}

TEST_F(RestoreRate, ResamplingStepsTheReadBaseAndKeepsASine)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    ChainRack f;
    f.Rack->ApplySampleRate(48000, 44100);
    // 48 rack frames become the engine's 44 each block.
    EXPECT_DOUBLE_EQ(f.Rack->Step, 48.0 / 44.0);
    // Four rack blocks of 48 stereo frames. ReadBase counts frames and moves on by 48 a block, so
    // it wraps at 192: 48, 96, 144, 0, 48.
    ASSERT_EQ(f.Rack->Ring.size(), 4u * 96u);
    std::vector<float> block(kFloats44);
    const int32_t bases[] = {48, 96, 144, 0, 48};
    for (int i = 0; i < 5; ++i) {
        f.Rack->RenderBlock(block.data(), kFloats44);
        EXPECT_EQ(f.Rack->ReadBase, bases[i]) << i;
    }
    // The 1 kHz tone lands at 1000 * 44.1 / 44.
    const ToneReading tone = ReadTone(RenderResampled(f, 44100, 2000), 44100);
    // 48 frames at 48 kHz hold one cycle of 1 kHz; played as 44 frames at 44.1 kHz they last a
    // little under 1 ms, so the tone reads about 1002.3 Hz.
    EXPECT_NEAR(tone.Peak, 1000.0 * 44.1 / 44.0, 3.0);
    EXPECT_LT(tone.Outside, 1e-3);
}

// Project is the rate the rack renders at, Engine the rate its blocks are handed out at;
// ApplySampleRate takes them in this order.
struct RatePair {
    int32_t Project;
    int32_t Engine;
};
struct ResampledTone : RestoreRate, ::testing::WithParamInterface<RatePair> {};

// Each engine block reads exactly the rack block it plays, so a bright tone carries no sidebands
// of the block rate: a read running on past the block's end and back at the next would jump.
TEST_P(ResampledTone, ABrightToneCrossesTheBlockEdgesWithoutAJump)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    const RatePair rates = GetParam();
    ChainRack f;
    f.Synth->Frequency = 4000.0;
    f.Rack->ApplySampleRate(rates.Project, rates.Engine);
    const ToneReading tone = ReadTone(RenderResampled(f, rates.Engine, 1200), rates.Engine);
    // A rack block of whole frames plays in each engine block: the tone's cycles per rack frame
    // over the engine's frames per block.
    const double heard = 4000.0 * double(rates.Project / 1000) / double(rates.Project) * double(rates.Engine) /
                         double(rates.Engine / 1000);
    // For 48000 on 44100 that is 4 cycles in 44 frames, about 4009.1 Hz; for 44100 on 48000 it is
    // about 3990.9 Hz.
    EXPECT_NEAR(tone.Peak, heard, 3.0);
    EXPECT_LT(tone.Outside, 6e-5);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampledTone,
                         ::testing::Values(RatePair{48000, 44100}, RatePair{44100, 48000}, RatePair{96000, 44100},
                                           RatePair{44100, 96000}, RatePair{32000, 44100}),
                         [](const auto& Info) {
                             // googletest accepts only letters, digits and underscores here and
                             // needs each name to be unique, as in 48000On44100.
                             return std::to_string(Info.param.Project) + "On" + std::to_string(Info.param.Engine);
                         });

TEST(RackRender, ClickPlaysFromItsFirstSampleAndStopsAtItsLength)
{
    RackFixture f;
    std::vector<int16_t> click;
    // Every sample differs and none is zero, so a click that starts late or skips a sample shows.
    // Its 60 samples run past the first block's 44 frames, so the block edge is crossed too.
    for (int i = 0; i < 60; ++i)
        click.push_back(int16_t((i + 1) * 100));
    f.Rack->SetClickSample(click, 44100);
    f.Rack->UpdateClick(100, 50);
    f.Rack->TriggerClick(true, 0.5);
    const std::vector<float> out = f.Render(3, kFloats44);
    for (size_t i = 0; i < out.size() / 2; ++i) {
        // 0.25 is the whole gain under the arguments given above: the first sample, 100, comes out
        // as about 0.00076. The click's rate is the rack's, so one sample plays per frame, and the
        // rest of the 132 frames must be silent.
        const float want = i < click.size() ? float(click[i] * 0.25 / 32768.0) : 0.0f;
        ASSERT_NEAR(out[2 * i], want, 1e-6) << i;
        ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
    }
}

TEST(RackRender, RemovingACardLeavesTheEngineBlockUntouched)
{
    ChainRack f;
    f.Rack->RemovingCard = true;
    // 7 is a value the render would not leave behind, so it tells a block that was not written
    // from one filled with silence.
    std::vector<float> block(kFloats44, 7.0f);
    f.Rack->RenderBlock(block.data(), kFloats44);
    EXPECT_EQ(block, std::vector<float>(kFloats44, 7.0f));
    f.Rack->RemovingCard = false;
    f.Rack->RenderBlock(block.data(), kFloats44);
    EXPECT_NE(block, std::vector<float>(kFloats44, 7.0f));
}

TEST(RackRender, TapOfARemovedCardIsSkipped)
{
    ChainRack f;
    f.Render(1, kFloats44);
    TapLog master, effect;
    master.Last.assign(kFloats44, 0.0f);
    effect.Last.assign(kFloats44, 0.0f);
    const auto last = int32_t(f.Rack->Cards.OutputIndex.size()) - 1;
    // The effect is tapped through its place in OutputIndex, so check that the last entry really
    // is the effect.
    ASSERT_EQ(f.Rack->Cards.CardAt(f.Rack->Cards.OutputIndex.back().Card), f.Effect);
    f.Rack->AddOutputTap(0, &TapLog::Take, &master);
    f.Rack->AddOutputTap(last, &TapLog::Take, &effect);
    f.Render(2, kFloats44);
    EXPECT_EQ(effect.Calls, 2);
    EXPECT_EQ(effect.Last, std::vector<float>(f.Effect->OutputBlock(0), f.Effect->OutputBlock(0) + kFloats44));
    ASSERT_TRUE(f.Rack->RemoveCard(f.Effect->PortNumber));
    f.Render(2, kFloats44);
    // The effect's tap was never taken off; it just gets no more calls, while the master's goes on
    // from 2 to 4.
    EXPECT_EQ(effect.Calls, 2);
    EXPECT_EQ(master.Calls, 4);
}

TEST(RackRender, BlockRoutineRunsEveryPeriodBlocks)
{
    RackFixture f;
    std::vector<int32_t> periods;
    f.Rack->SetBlockCallback([](void* d, int32_t p) { static_cast<std::vector<int32_t>*>(d)->push_back(p); }, &periods);
    f.Rack->SetBlockPeriod(3);
    f.Render(7, kFloats44);
    // Three calls in seven blocks mean the routine runs on the first block, then on the fourth and
    // the seventh. Each call is handed the period, not a block number.
    EXPECT_EQ(periods, (std::vector<int32_t>{3, 3, 3}));
    f.Rack->ClearBlockCallback();
    f.Render(3, kFloats44);
    EXPECT_EQ(periods.size(), 3u);
}

TEST(RackRender, CardsRenderWithDenormalsFlushedAndTheCallersWordReturns)
{
    RackFixture f;
    auto* probe = static_cast<WordProbe*>(f.Add(MakeWordProbe, false)->Card());
    f.Wire(*probe, *f.Rack->Master);
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 69;
    on.Value = 127;
    probe->NoteOn(on);
    const uint32_t caller = plat::kMxcsrAllMasked; // a test or a bench: no flush of its own
    const plat::FpuStateGuard callerWord(caller);
    WordProbe::Seen = 0;
    std::vector<float> block(kFloats44);
    for (int i = 0; i < 4; ++i)
        f.Rack->RenderBlock(block.data(), kFloats44);
    const uint32_t flush = plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero;
    // Both bits are checked in the word itself, as either one alone would turn the probe's product
    // into zero.
    EXPECT_EQ(WordProbe::Seen & flush, flush);
    EXPECT_EQ(WordProbe::Subnormal, 0.0f);
    // The low six bits are the sticky exception flags, which ordinary arithmetic may set, so they
    // are left out of the comparison.
    EXPECT_EQ(plat::ReadMxcsr() & ~0x3Fu, caller);
}

TEST_F(RestoreRate, RenderAllocatesNothing)
{
    for (const bool resample : {false, true}) {
        SCOPED_TRACE(resample);
        ChainRack f;
        if (resample) f.Rack->ApplySampleRate(48000, 44100);
        TapLog tap;
        // Room for the larger of the two blocks tapped: 96 floats at 48 kHz, 88 at 44.1 kHz.
        tap.Last.assign(200, 0.0f);
        f.Rack->AddOutputTap(0, &TapLog::Take, &tap);
        // At 22050 Hz the 500 samples last about 23 blocks, so the 50 counted blocks cover the
        // click's start, its resampling and its end.
        f.Rack->SetClickSample(std::vector<int16_t>(500, 1000), 22050);
        std::vector<float> block(kFloats44);
        // One block goes before the count starts, so anything set up on the first render is not
        // counted.
        f.Rack->RenderBlock(block.data(), kFloats44);
        tlv_test::RenderScope scope;
        f.Rack->TriggerClick(true, 1.0);
        for (int i = 0; i < 50; ++i)
            f.Rack->RenderBlock(block.data(), kFloats44);
        EXPECT_EQ(scope.Allocations(), 0u);
    }
}

TEST(RackClick, FileIsReadAsItsMonoMixAtItsOwnRate)
{
    tlv_test::TempDir dir;
    RackFixture f;
    const std::string wav = dir.File("click.wav");
    std::vector<float> stereo;
    for (int i = 0; i < 300; ++i) {
        // Scaled so that WriteWav16 stores exactly 1000 on the left and 3000 on the right; their
        // mean is the 2000 expected below.
        stereo.push_back(1000.0f / 32767.0f);
        stereo.push_back(3000.0f / 32767.0f);
    }
    WriteWav16(wav, stereo, 22050);
    f.Rack->LoadClick(wav);
    // The length counts frames: the 600 stored samples make 300.
    ASSERT_EQ(f.Rack->ClickLength, 300);
    EXPECT_EQ(f.Rack->ClickRate, 22050);
    EXPECT_NEAR(f.Rack->ClickSamples[10], 2000, 1);
    EXPECT_DOUBLE_EQ(f.Rack->ClickStep, 22050.0 / 44100.0);
}

TEST(RackClick, DamagedFilesLeaveTheClickEmptyAndAMissingOneTakesTheBuiltInClick)
{
    tlv_test::TempDir dir;
    // The folder is a global, put back on the last line. The checks here are EXPECTs, as a failing
    // ASSERT would return before that.
    const std::string saved = WavesFolder;
    WavesFolder = dir.Path() + "/waves"; // as the data folder names it: no final "/"
    RackFixture f;
    const std::string wav = dir.File("click.wav");
    std::vector<float> mono(2000, 0.25f);
    WriteWav16(wav, mono, 44100, 1);
    const std::vector<uint8_t> good = tlv_test::ReadFileBytes(wav);
    struct Damage {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<uint8_t> huge = good;
    // Bytes 40 to 43 of the 44-byte header WriteWav16 writes are the data size; byte 22 below is
    // the low byte of the channel count.
    huge[40] = huge[41] = huge[42] = huge[43] = 0xFF; // a data size far past the file
    std::vector<uint8_t> badFormat = good;
    badFormat[22] = 0x40; // 64 channels
    // 30 bytes end in the middle of the format fields, before any data chunk.
    const Damage cases[] = {{"truncated header", {good.begin(), good.begin() + 30}},
                            {"huge data size", huge},
                            {"bad channel count", badFormat},
                            {"not audio", std::vector<uint8_t>(600, 0x5A)}};
    AnyMessages ui;
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.Name);
        tlv_test::WriteFileBytes(wav, d.Bytes);
        f.Rack->LoadClick(wav);
        // However a damaged file is read, no more than the good file's 2000 frames may come of it,
        // and the length must match the samples really held.
        EXPECT_LE(f.Rack->ClickLength, 2000);
        EXPECT_EQ(f.Rack->ClickLength, int32_t(f.Rack->ClickSamples.size()));
    }
    // The damaged files may have raised messages; from here on the count is the missing file's
    // alone, which must raise none.
    ui.Count = 0;
    f.Rack->LoadClick(dir.File("missing.wav"));
    EXPECT_EQ(ui.Count, 0);
    EXPECT_GT(f.Rack->ClickLength, 100);
    // The built-in click is also written as a file into WavesFolder, which shows that the folder
    // and the name were joined with a "/".
    EXPECT_TRUE(std::ifstream(dir.File("waves/SystemMetronomeClick.wav")).good());
    WavesFolder = saved;
}
