#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/chunked_compression.h"
#include "foundation/lock_wait_watch.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "hung_card.h"
#include "lock_scope.h"
#include "platform/atomic_file.h"
#include "platform/fpu_state.h"
#include "plugins/param_info.h"
#include "plugins/vst_abi.h"
#include "render_scope.h"
#include "signal_peak.h"
#include "spmodules/fader_module.h"
#include "spmodules/gui_control.h"
#include "spmodules/midi_sources.h"
#include "structure/design_export.h"
#include "support/core_design.h"
#include "test_files.h"
#include "vstcore/dsp_vst_base.h"
#include "vstcore/modulith_vst_core.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kMs = kRate / 1000;

struct HostCall {
    int32_t Opcode, Index;
    intptr_t Value;
    float Opt;
};
std::vector<HostCall> gCalls;
VstTimeInfo gTime{};
// Times the host was asked for gTime.
int64_t gTimeAsks = 0;

intptr_t FakeHost(AEffect*, int32_t Opcode, int32_t Index, intptr_t Value, void*, float Opt)
{
    // Asked at audio calls, which must not allocate.
    if (Opcode == audioMasterGetTime) {
        ++gTimeAsks;
        return reinterpret_cast<intptr_t>(&gTime);
    }
    gCalls.push_back({Opcode, Index, Value, Opt});
    if (Opcode == audioMasterVersion) return 2400;
    return 0;
}

// The effect object made in this process, as the entry makes it for a host.
struct Core {
    explicit Core(const std::string& Library, int32_t Rate = kRate)
    {
        vst::SetUpProcessOnce();
        gCalls.clear();
        C->OwnPath = Library;
        C->LoadDesign(&FakeHost);
        Dispatch(effSetSampleRate, 0, 0, nullptr, float(Rate));
        Dispatch(effMainsChanged, 0, 1);
    }
    intptr_t Dispatch(int32_t Opcode, int32_t Index = 0, intptr_t Value = 0, void* Ptr = nullptr, float Opt = 0)
    {
        return C->Effect()->dispatcher(C->Effect(), Opcode, Index, Value, Ptr, Opt);
    }
    void Send(uint8_t Status, uint8_t Data1, uint8_t Data2) { vst_test::SendMidi(C->Effect(), Status, Data1, Data2); }
    // Channel 0 of Frames frames; Inputs, when given, feed every input.
    std::vector<float> Render(int32_t Frames, const std::vector<float>* Inputs = nullptr, int32_t Channel = 0)
    {
        AEffect* e = C->Effect();
        std::vector<std::vector<float>> outs(size_t(e->numOutputs), std::vector<float>(size_t(Frames), 7.0f));
        std::vector<float*> o, in;
        for (auto& v : outs)
            o.push_back(v.data());
        std::vector<float> source = Inputs ? *Inputs : std::vector<float>(size_t(Frames));
        for (int32_t i = 0; i < e->numInputs; ++i)
            in.push_back(source.data());
        e->processReplacing(e, in.data(), o.data(), Frames);
        return outs.empty() ? std::vector<float>{} : outs[size_t(Channel)];
    }
    std::unique_ptr<TModulithVSTCore> C = std::make_unique<TModulithVSTCore>();
};

using tlv_test::Peak;

struct Library {
    tlv_test::TempDir Dir;
    std::string Path = Dir.File("design.so");
};

// The library's path once the sine design is exported into it.
const std::string& ExportedSine(const Library& L)
{
    vst_test::SineDesign d;
    d.Export(L.Path);
    return L.Path;
}

TEST(CoreGlue, AudioCallsFlushDenormalsAndGiveTheHostItsWordBack)
{
    // A core that notes the word its audio runs under and what a subnormal becomes there.
    struct WordProbe : TDSPVSTBase {
        uint32_t Seen = 0;
        float Subnormal = -1.0f;
        void ProcessAudio(float**, float**, int32_t, bool) override
        {
            Seen = plat::ReadMxcsr();
            volatile float tiny = 1e-39f, half = 0.5f;
            Subnormal = tiny * half;
        }
    };
    constexpr uint32_t kTowardZero = 0x6000;
    const uint32_t flush = plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero;
    struct Case {
        const char* what;
        bool replacing;
        uint32_t host;
    };
    const Case cases[] = {
        {"replacing, plain host", true, plat::kMxcsrAllMasked},
        {"accumulating, plain host", false, plat::kMxcsrAllMasked},
        {"replacing, host rounding toward zero", true, plat::kMxcsrAllMasked | kTowardZero},
        {"replacing, host flushing already", true, plat::kMxcsrAllMasked | flush},
        {"accumulating, host flushing and rounding toward zero", false, plat::kMxcsrAllMasked | flush | kTowardZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WordProbe probe;
        AEffect* e = probe.Effect();
        float* none = nullptr;
        {
            const plat::FpuStateGuard host(c.host);
            (c.replacing ? e->processReplacing : e->process)(e, &none, &none, 0);
            EXPECT_EQ(plat::ReadMxcsr() & ~0x3Fu, c.host);
        }
        EXPECT_EQ(probe.Seen & flush, flush);
        EXPECT_EQ(probe.Seen & 0x6000u, 0u) << "round to nearest inside";
        EXPECT_EQ(probe.Subnormal, 0.0f);
    }
}

TEST(CoreGlue, AnEffectDesignTrailsItsInputByOneMillisecond)
{
    Library lib;
    vst_test::PassDesign d;
    d.Export(lib.Path);
    Core core(lib.Path);
    AEffect* e = core.C->Effect();
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_FALSE(e->flags & effFlagsIsSynth);
    // Long enough for the rings to wrap twice.
    constexpr int32_t kLength = 2 * vst::kRingLength + 3000;
    std::vector<float> in;
    for (int32_t i = 0; i < kLength; ++i)
        in.push_back(std::sin(float(i) * 0.01f));
    std::vector<float> out;
    // Odd host blocks: the output is the input one design block later, whatever they are.
    for (int32_t at = 0; at < kLength;) {
        const int32_t n = std::min<int32_t>(at % 2 ? 37 : 250, kLength - at);
        std::vector<float> part(in.begin() + at, in.begin() + at + n);
        const std::vector<float> o = core.Render(n, &part);
        out.insert(out.end(), o.begin(), o.end());
        at += n;
    }
    for (int32_t i = 0; i < kMs; ++i)
        ASSERT_EQ(out[size_t(i)], 0.0f) << i;
    for (size_t i = kMs; i < out.size(); ++i)
        ASSERT_NEAR(out[i], in[i - kMs], 1e-6f) << i;
}

TEST(CoreGlue, EveryOutputModuleGetsTwoHostOutputs)
{
    Library lib;
    vst_test::PassDesign d(2);
    d.Export(lib.Path);
    Core core(lib.Path);
    EXPECT_EQ(core.C->Effect()->numOutputs, 4);
    std::vector<float> in(size_t(4 * kMs), 0.5f);
    core.Render(4 * kMs, &in);
    const std::vector<float> third = core.Render(4 * kMs, &in, 2);
    EXPECT_FLOAT_EQ(third.back(), 0.5f) << "the second module feeds outputs 3 and 4";
}

TEST(CoreGlue, RemovingAChannelModuleDropsOnlyItsOwnPort)
{
    Library lib;
    vst_test::PassDesign d(2);
    d.Export(lib.Path);
    Core core(lib.Path);
    ASSERT_EQ(core.C->OutputModules.size(), 2u);
    const size_t inputs = core.C->InputModules.size();
    ASSERT_GT(inputs, 0u);
    TSPList& root = core.C->Master().Root();
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t kind = pass == 0 ? kInputChannelType : kOutputChannelType;
        for (int32_t i = 0; i < root.ProcessorCount(); ++i)
            if (root.Processor(i).ModuleType == kind) {
                TProcessorInfo info;
                info.ID = root.Processor(i).ProcessorID;
                ASSERT_TRUE(root.DeleteProcessor(info, true));
                break;
            }
    }
    EXPECT_EQ(core.C->InputModules.size(), inputs - 1);
    EXPECT_EQ(core.C->OutputModules.size(), 1u);
}

TEST(CoreGlue, TheRenderGateWritesSilenceAndTheSilenceRuleStopsAnIdleDesign)
{
    Library lib;
    vst_test::SineDesign d;
    d.Export(lib.Path);
    Core core(lib.Path);
    core.Send(0x90, 69, 127);
    EXPECT_GT(Peak(core.Render(20 * kMs)), 0.3f);
    core.C->BeginUpdate(true);
    EXPECT_EQ(Peak(core.Render(5 * kMs)), 0.0f) << "refused while the card updates";
    core.C->EndUpdate(true);
    EXPECT_GT(Peak(core.Render(5 * kMs)), 0.3f);
    core.Dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(Peak(core.Render(5 * kMs)), 0.0f) << "refused while suspended";
    core.Dispatch(effMainsChanged, 0, 1);

    core.Send(0x90, 69, 127);
    core.Send(0x80, 69, 0);
    core.Render(100 * kMs);
    EXPECT_LT(core.C->SilentBlocks, vst::kSilenceMs);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(Peak(core.Render(100 * kMs)), 0.0f);
    EXPECT_EQ(core.C->SilentBlocks, vst::kSilenceMs) << "not rendered after 2048 ms of silence";
    core.Send(0x90, 69, 127);
    EXPECT_GT(Peak(core.Render(20 * kMs)), 0.3f) << "a note wakes it";
}

TEST(CoreGlue, MappedControllersReachTheDesignAndAllNotesOffReleases)
{
    Library lib;
    vst_test::SineDesign d;
    d.Export(lib.Path);
    Core core(lib.Path);
    core.Send(0x90, 69, 127);
    EXPECT_GT(Peak(core.Render(20 * kMs)), 0.3f);
    core.Send(0xB0, 123, 0);
    core.Render(60 * kMs);
    EXPECT_EQ(Peak(core.Render(20 * kMs)), 0.0f);
    core.Send(0x90, 69, 127);
    core.Send(0xB0, 7, 99);
    EXPECT_EQ(core.C->Master().State().Controllers[7], 99) << "a named controller passes on";
}

// The core image's bytes followed by Tail.
void WriteLibrary(const std::string& Path, const std::vector<uint8_t>& Tail)
{
    std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(TLV_VSTCORE_IMAGE);
    bytes.insert(bytes.end(), Tail.begin(), Tail.end());
    ASSERT_TRUE(plat::WriteFileAtomically(Path, std::string(bytes.begin(), bytes.end())));
}

// A tail as the export writes it around Content.
std::vector<uint8_t> TailOf(const std::string& Content)
{
    TMemoryStream in, out;
    in.WriteBuffer(Content.data(), int64_t(Content.size()));
    EXPECT_TRUE(CompressInChunks(&in, &out));
    std::vector<uint8_t> tail = out.TakeBytes();
    sct::Scramble(tail.data(), tail.size());
    const uint32_t n = uint32_t(tail.size());
    for (int i = 0; i < 4; ++i)
        tail.push_back(uint8_t(n >> (8 * i)));
    return tail;
}

TEST(CoreGlue, DamagedLibrariesOpenAsEmptyPlugins)
{
    Library lib;
    vst_test::SineDesign d;
    d.Export(lib.Path);
    const size_t image = tlv_test::ReadFileBytes(TLV_VSTCORE_IMAGE).size();
    const std::vector<uint8_t> whole = tlv_test::ReadFileBytes(lib.Path);
    const std::vector<uint8_t> good(whole.begin() + ptrdiff_t(image), whole.end());
    std::vector<uint8_t> beyond = good, scrambled = good;
    for (int i = 0; i < 4; ++i)
        beyond[beyond.size() - 4 + size_t(i)] = 0xFF >> (i == 3 ? 1 : 0);
    scrambled[8] ^= 0x55;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Tail;
    } cases[] = {
        {"length beyond the file", beyond},
        {"container damaged", scrambled},
        {"not a design", TailOf(std::string(2000, 'x'))},
        {"design header only", TailOf(std::string("ZQRVSCDM3.01"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = lib.Dir.File("damaged.so");
        WriteLibrary(path, c.Tail);
        Core core(path);
        AEffect* e = core.C->Effect();
        EXPECT_EQ(e->numInputs, 0);
        EXPECT_EQ(e->numOutputs, 0);
        EXPECT_EQ(e->numParams, 0);
        EXPECT_EQ(e->numPrograms, 0);
        EXPECT_EQ(core.C->EffectName, "Tolvane FX");
        EXPECT_FALSE(core.C->LoadError.empty());
        core.Send(0x90, 69, 127);
        core.Render(kMs);
    }
    // Seeded damage of the appended part: the core opens or refuses, never crashes or hangs.
    const std::string fuzzed = lib.Dir.File("fuzzed.so");
    tlv_test::FuzzInChild(good, 15101, tlv_test::FuzzRounds(24), [&](const std::vector<uint8_t>& Tail) {
        WriteLibrary(fuzzed, Tail);
        Core core(fuzzed);
        core.Send(0x90, 69, 127);
        core.Render(3 * kMs);
        return true;
    });
}

TEST(CoreGlue, AudioAndMidiCallsAllocateNothing)
{
    // A synth, and an effect whose short host blocks take a path of their own.
    Library synth, effect;
    // Each reads the host's tempo, which the host is then asked at every call.
    vst_test::SineDesign s;
    s.Add(kTempoType);
    s.Export(synth.Path);
    vst_test::NoteTremoloDesign t;
    t.Add(kTempoType);
    t.Export(effect.Path);
    for (const std::string* path : {&synth.Path, &effect.Path}) {
        SCOPED_TRACE(*path == synth.Path ? "synth" : "effect");
        Core core(*path);
        gTime.flags = kVstTempoValid | kVstTimeSigValid;
        gTime.tempo = 97;
        gTime.timeSigNumerator = 3;
        gTime.timeSigDenominator = 4;
        // The first call compiles the design, as a host's first block does.
        core.Render(kMs);
        AEffect* e = core.C->Effect();
        std::vector<float> left(4096), right(4096);
        float* outs[2] = {left.data(), right.data()};
        std::vector<float> in(4096);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = std::sin(0.03f * float(i));
        float* ins[2] = {in.data(), in.data()};
        float heard = 0.0f;
        tlv_test::RenderScope scope;
        for (const int32_t frames : {kMs, 1, 37, 32, 64, 512, 4096}) {
            vst_test::SendMidi(e, 0x90, 69, 127);
            vst_test::SendMidi(e, 0xB0, 7, 64);
            vst_test::SendMidi(e, 0xE0, 0, 80);
            e->processReplacing(e, ins, outs, frames);
            for (int32_t i = 0; i < frames; ++i)
                heard = std::max(heard, std::fabs(left[size_t(i)]));
            vst_test::SendMidi(e, 0x80, 69, 0);
            e->processReplacing(e, ins, outs, frames);
            // Calls that find nothing held take no lock.
            const tlv_test::LockScope locks;
            for (int k = 0; k < 4; ++k)
                e->processReplacing(e, ins, outs, frames);
            EXPECT_EQ(locks.Others(), 0u) << frames;
        }
        EXPECT_EQ(scope.Allocations(), 0u);
        EXPECT_GT(heard, 0.1f);
        EXPECT_FLOAT_EQ(core.C->Master().State().Tempo, 97.0f) << "the host's tempo reaches the design";
    }
}

// The editor holds the design (a menu command, a panel being built) on the host's window thread:
// the host's audio calls neither wait for it nor lose a note sent meanwhile.
TEST(CoreGlue, AudioAndMidiCallsWhileTheEditorHoldsTheDesignGoOnAndTheNoteComesAfter)
{
    Library lib;
    Core core(ExportedSine(lib));
    core.Render(kMs);
    std::future<float> held;
    {
        const tlv_test::HungCard editor("editor");
        held = std::async(std::launch::async, [&] {
            core.Send(0x90, 69, 127);
            return Peak(core.Render(20 * kMs));
        });
        EXPECT_EQ(held.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "an audio call waited for the editor";
    }
    EXPECT_EQ(held.get(), 0.0f) << "the blocks that could not take the design play silence";
    EXPECT_GE(core.C->MissedBlocks, 1);
    const std::vector<float> after = core.Render(200 * kMs);
    EXPECT_GT(Peak(after), 0.3f) << "the note sent while the editor held the design is played";
    core.Send(0x80, 69, 0);
    const std::vector<float> released = core.Render(300 * kMs);
    EXPECT_EQ(Peak(released, 100 * kMs), 0.0f) << "and its note-off after it";
}

// Hosts hand over an event list at every block, most often an empty one: on the audio thread it
// costs no lock and no switch of the control word, and the note before it plays on.
TEST(CoreGlue, AnEmptyEventListAtEveryBlockTakesNoLockAndLeavesTheHostsWord)
{
    Library lib;
    Core core(ExportedSine(lib));
    core.Render(kMs);
    const uint32_t audioWord = plat::kMxcsrAllMasked | plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero;
    const plat::FpuStateGuard host(audioWord);
    core.Send(0x90, 69, 127);
    VstEvents none{};
    float heard = 0.0f;
    const tlv_test::LockScope locks;
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(core.Dispatch(effProcessEvents, 0, 0, &none), 1);
        EXPECT_EQ(plat::ReadMxcsr() & ~0x3Fu, audioWord);
        heard = std::max(heard, Peak(core.Render(kMs)));
    }
    EXPECT_EQ(locks.Others(), 0u);
    EXPECT_GT(heard, 0.1f);
    EXPECT_EQ(core.Dispatch(effProcessEvents, 0, 0, nullptr), 0) << "no list";
}

// The host's time is read at every audio call of a design that reads it: each call leaves the
// design the host's latest values, and a part the host marks invalid keeps what it had.
TEST(CoreGlue, EveryAudioCallPassesTheHostsLatestTimeToTheDesign)
{
    Library lib;
    vst_test::SineDesign d;
    d.Add(kTempoType);
    d.Export(lib.Path);
    Core core(lib.Path);
    struct Step {
        int32_t Flags;
        double Tempo;
        int32_t Numerator, Denominator;
        float Tempo_, TickMs, Beats, BeatValue;
    };
    const int32_t both = kVstTempoValid | kVstTimeSigValid;
    const Step steps[] = {
        {both, 90, 3, 4, 90, float(60000.0 / 90 / 120.0), 3, 4},
        {both, 90, 3, 4, 90, float(60000.0 / 90 / 120.0), 3, 4},
        {both, 150, 7, 8, 150, float(60000.0 / 150 / 120.0), 7, 8},
        {kVstTimeSigValid, 60, 5, 16, 150, float(60000.0 / 150 / 120.0), 5, 16},
        // The same values, the tempo now valid.
        {both, 60, 5, 16, 60, float(60000.0 / 60 / 120.0), 5, 16},
        {kVstTempoValid, 0, 9, 2, 0, 0.001f, 5, 16},
        // One field at a time, the rest of the record as before.
        {both, 91, 6, 8, 91, float(60000.0 / 91 / 120.0), 6, 8},
        {both, 91, 3, 8, 91, float(60000.0 / 91 / 120.0), 3, 8},
        {both, 91, 3, 4, 91, float(60000.0 / 91 / 120.0), 3, 4},
        {both, 90, 3, 4, 90, float(60000.0 / 90 / 120.0), 3, 4},
    };
    for (const Step& s : steps) {
        gTime.flags = s.Flags;
        gTime.tempo = s.Tempo;
        gTime.timeSigNumerator = s.Numerator;
        gTime.timeSigDenominator = s.Denominator;
        core.Render(kMs);
        const spm::DesignState& held = core.C->Master().State();
        EXPECT_EQ(held.Tempo, s.Tempo_) << s.Tempo;
        EXPECT_EQ(held.TickLength, s.TickMs) << s.Tempo;
        EXPECT_EQ(held.TempoPercent, 100.0f);
        EXPECT_EQ(held.BeatsPerMeasure, s.Beats) << s.Numerator;
        EXPECT_EQ(held.BeatValue, s.BeatValue) << s.Denominator;
    }
    // The same record again after the design was rebuilt from the host's chunk.
    void* data = nullptr;
    const intptr_t size = core.Dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    ASSERT_EQ(core.Dispatch(effSetChunk, 0, size, chunk.data()), 1);
    core.Render(kMs);
    const spm::DesignState& held = core.C->Master().State();
    EXPECT_EQ(held.Tempo, 90.0f);
    EXPECT_EQ(held.BeatsPerMeasure, 3.0f);
    EXPECT_EQ(held.BeatValue, 4.0f);
}

// A design with no module that reads the host's time does not ask the host for it; a module
// that reads one part of it is enough, and a design that gains one while the host plays has
// the host's values before its next block.
TEST(CoreGlue, OnlyADesignThatReadsTheHostsTimeAsksForIt)
{
    gTime.flags = kVstTempoValid | kVstTimeSigValid;
    gTime.tempo = 97;
    gTime.timeSigNumerator = 5;
    gTime.timeSigDenominator = 8;
    struct Case {
        int32_t Reader;
        bool Asks;
    };
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        for (const Case c : {Case{0, false}, Case{kTempoType, true}, Case{kTickLengthType, true},
                             Case{kBeatsPerMeasureType, true}, Case{kBeatValueType, true}}) {
            SCOPED_TRACE(c.Reader);
            Library lib;
            vst_test::SineDesign d;
            if (c.Reader) d.Add(c.Reader);
            d.Export(lib.Path);
            Core core(lib.Path, rate);
            core.Render(kMs);
            const int64_t before = gTimeAsks;
            for (const int32_t frames : {kMs, 32, 37, 512})
                core.Render(frames);
            EXPECT_EQ(gTimeAsks - before, c.Asks ? 4 : 0);
        }
        gTime.tempo = 97;
        Library lib;
        Core core(ExportedSine(lib), rate);
        core.Send(0x90, 69, 127);
        core.Render(kMs);
        gTime.tempo = 131;
        for (const int32_t frames : {32, 37, 64})
            core.Render(frames);
        {
            // The window thread's edit: a tempo module, compiled as the editor compiles.
            const std::lock_guard claim(core.C->Claim);
            tlv_test::AddProcessor(core.C->Master().Root(), kTempoType);
            core.C->Master().Recompile();
        }
        ASSERT_FALSE(core.C->Master().RunListOf(kTempoType).empty());
        core.Render(32);
        const spm::DesignState& held = core.C->Master().State();
        EXPECT_EQ(held.Tempo, 131.0f);
        EXPECT_EQ(held.TickLength, float(60000.0 / 131 / 120.0));
        EXPECT_EQ(held.BeatsPerMeasure, 5.0f);
        EXPECT_EQ(held.BeatValue, 8.0f);
        EXPECT_GT(Peak(core.Render(10 * kMs)), 0.1f) << "the note plays on";
    }
}

// A compile asked while the design's gate is shut waits for it: the first call after the gate
// opens compiles, once; the calls between play silence and take nothing else.
TEST(CoreGlue, ACompileAskedWhileTheGateIsShutRunsAtTheFirstCallAfterIt)
{
    Library lib;
    Core core(ExportedSine(lib));
    core.Send(0x90, 69, 127);
    core.Render(kMs);
    TSPMaster& m = core.C->Master();
    const int32_t compiled = m.CompileCounter;
    m.Locked = true;
    ASSERT_TRUE(core.C->RecompileLater());
    for (const int32_t frames : {32, kMs, 64})
        EXPECT_EQ(Peak(core.Render(frames)), 0.0f) << frames;
    EXPECT_EQ(m.CompileCounter, compiled) << "no compile behind the shut gate";
    m.Locked = false;
    EXPECT_GT(Peak(core.Render(10 * kMs)), 0.1f);
    EXPECT_EQ(m.CompileCounter, compiled + 1);
    core.Render(32);
    EXPECT_EQ(m.CompileCounter, compiled + 1) << "and only once";
}

TEST(CoreGlue, IdentityComesFromTheDesignsInformation)
{
    Library lib;
    struct Case {
        const char *Caption, *Designer, *Id, *Version;
        std::string Name, Vendor;
        int32_t UniqueId;
        intptr_t VendorVersion;
    } cases[] = {
        {"   ", "", "ab", "", "Tolvane FX", "Tolvane", FourCC('J', 'x', '4', 'n'), 0},
        {" Pad ", " Ann ", "Wxyzuv", "12", "Pad", "Ann", FourCC('W', 'x', 'y', 'z'), 12},
        {"Pad", "Ann", "Abcd", "1.5", "Pad", "Ann", FourCC('A', 'b', 'c', 'd'), 1},
        {"A very long design caption indeed", "Ann", "Abcd", "x", "A very long design capti", "Ann",
         FourCC('A', 'b', 'c', 'd'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        vst_test::SineDesign d;
        d.Root().FileFields.Caption = c.Caption;
        d.Root().FileFields.DesignerName = c.Designer;
        d.Root().FileFields.PluginVersion = c.Version;
        d.Root().SetUniqueId(c.Id);
        // The payload as it stands: the export's own fills would hide the core's defaults.
        TMemoryStream payload;
        ASSERT_TRUE(sct::WriteDesignPayload(payload, d.Root()));
        WriteLibrary(lib.Path, TailOf(std::string(payload.Bytes().begin(), payload.Bytes().end())));
        Core core(lib.Path);
        char text[64] = {};
        for (const int32_t opcode : {effGetEffectName, effGetProductString}) {
            EXPECT_EQ(core.Dispatch(opcode, 0, 0, text), 1);
            EXPECT_EQ(std::string(text), c.Name);
        }
        EXPECT_EQ(core.Dispatch(effGetVendorString, 0, 0, text), 1);
        EXPECT_EQ(std::string(text), c.Vendor);
        EXPECT_EQ(core.C->Effect()->uniqueID, c.UniqueId);
        EXPECT_EQ(core.Dispatch(effGetVendorVersion), c.VendorVersion);
    }
}

TEST(CoreGlue, TheNotePlays440HzAtEveryRate)
{
    Library lib;
    vst_test::SineDesign d;
    d.Export(lib.Path);
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        Core core(lib.Path, rate);
        core.Send(0x90, 69, 127);
        const std::vector<float> v = core.Render(rate / 2);
        EXPECT_NEAR(vst_test::MeasuredFrequency(v, size_t(rate / 10), v.size(), rate), 440.0, 0.5);
    }
}

// Both channels of the host's calls over odd blocks: replacing, or adding to a filled buffer.
std::vector<std::vector<float>> RenderInParts(Core& C, int32_t Frames, bool Replacing, float Fill,
                                              const std::vector<int32_t>& Parts)
{
    AEffect* e = C.C->Effect();
    std::vector<std::vector<float>> outs(size_t(e->numOutputs));
    for (int32_t at = 0, k = 0; at < Frames; ++k) {
        const int32_t n = std::min<int32_t>(Parts[size_t(k) % Parts.size()], Frames - at);
        std::vector<std::vector<float>> part(outs.size(), std::vector<float>(size_t(n), Fill));
        std::vector<float*> o;
        for (auto& v : part)
            o.push_back(v.data());
        (Replacing ? e->processReplacing : e->process)(e, nullptr, o.data(), n);
        for (size_t c = 0; c < outs.size(); ++c)
            outs[c].insert(outs[c].end(), part[c].begin(), part[c].end());
        at += n;
    }
    return outs;
}

TEST(CoreGlue, TheHostGetsTheMastersSoundWhateverItsBlocksAndAddingCallsSumIntoItsBuffers)
{
    Library lib;
    {
        vst_test::SineDesign d;
        d.Export(lib.Path);
    }
    constexpr int32_t kFrames = 6000;
    // Host blocks of every size a host uses, none a whole number of design blocks but at one
    // rate, and a mix of odd ones.
    const std::vector<std::vector<int32_t>> patterns = {{37, 250, 44, 5, 512, 3}, {32}, {64}, {128}, {256}, {512}};
    for (const int32_t rate : {44100, 48000, 96000}) {
        const int32_t ms = rate / 1000;
        // The design played by its own master at the rate, block by block.
        vst_test::SineDesign d;
        d.Host.Rate = MakeRateInfo(rate, ms);
        d.Out->SetInfo(d.Host.Rate);
        d.Master.SetInfo(d.Host.Rate);
        d.Master.Compile();
        d.Master.NoteOn({0x90, 69, 127, 0});
        std::vector<float> left, right;
        while (int32_t(left.size()) < kFrames) {
            d.Out->RunProcessList();
            d.Master.Tick(ms);
            d.Master.RunBlockCallbacks();
            const float* block = d.Out->StereoBlock();
            for (int32_t i = 0; i < ms; ++i) {
                left.push_back(block[2 * i]);
                right.push_back(block[2 * i + 1]);
            }
        }
        for (const auto& parts : patterns) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, first block " + std::to_string(parts[0]));
            Core replacing(lib.Path, rate), adding(lib.Path, rate);
            replacing.Send(0x90, 69, 127);
            adding.Send(0x90, 69, 127);
            const auto r = RenderInParts(replacing, kFrames, true, 7.0f, parts);
            const auto a = RenderInParts(adding, kFrames, false, 0.25f, parts);
            ASSERT_EQ(r.size(), 2u);
            EXPECT_GT(Peak(r[0]), 0.1f);
            for (int32_t i = 0; i < kFrames; ++i) {
                ASSERT_NEAR(r[0][size_t(i)], left[size_t(i)], 1e-6f) << i;
                ASSERT_NEAR(r[1][size_t(i)], right[size_t(i)], 1e-6f) << i;
                ASSERT_EQ(a[0][size_t(i)], 0.25f + r[0][size_t(i)]) << i;
                ASSERT_EQ(a[1][size_t(i)], 0.25f + r[1][size_t(i)]) << i;
            }
        }
    }
}

// Host blocks of one design block take a path of their own, and so do a synth's whole design
// blocks inside longer host blocks; a core that sends every block through the rings must give
// the same samples, whatever came before and after those blocks.
TEST(CoreGlue, BlocksOfOneDesignBlockAndLongBlocksGiveWhatTheRingsGive)
{
    Library synth, effect;
    vst_test::SineDesign s;
    s.Export(synth.Path);
    vst_test::PassDesign p;
    p.Export(effect.Path);
    // Frames 0: one design block.
    struct Run {
        int32_t Frames, Calls;
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;
        // Whether the last calls took the path of their own.
        bool aligned;
    };
    const Case cases[] = {
        // Far enough for the rings to wrap twice.
        {"from the first call", {{0, 800}}, true},
        {"after odd blocks that add up to whole design blocks", {{30, 1}, {14, 1}, {0, 300}}, true},
        {"broken by odd and long blocks",
         {{0, 150}, {37, 1}, {7, 1}, {0, 150}, {528, 2}, {0, 60}, {100, 1}, {32, 1}, {0, 90}},
         true},
        {"after odd blocks that leave part of a block", {{0, 100}, {37, 3}, {0, 200}}, false},
        {"in host blocks shorter than a design block", {{32, 300}, {16, 50}, {60, 40}}, false},
        {"past the silence limit and woken again", {{0, vst::kSilenceMs + 200}, {0, 200}}, true},
        {"in long blocks", {{512, 40}, {1000, 3}, {88, 30}, {45, 3}, {0, 5}, {512, 10}}, false},
        {"past the silence limit in long blocks, and woken again", {{512, 230}, {4000, 2}, {512, 30}}, false},
    };
    // A millisecond of 44 samples ends in four the wide copies leave, one of 22 in two more;
    // 48 and 96 kHz split the same parts otherwise.
    for (const int32_t rate : {44100, 48000, 96000, 22050})
        for (const Case& c : cases)
            for (const bool isEffect : {false, true})
                for (const bool replacing : {true, false}) {
                    SCOPED_TRACE(std::string(c.what) + (isEffect ? ", effect" : ", synth") +
                                 (replacing ? ", replacing, " : ", adding, ") + std::to_string(rate));
                    const auto play = [&](bool RingsOnly) {
                        Core core(isEffect ? effect.Path : synth.Path, rate);
                        core.C->RingsOnly = RingsOnly;
                        AEffect* e = core.C->Effect();
                        std::vector<float> out;
                        int64_t at = 0;
                        int32_t call = 0;
                        for (size_t r = 0; r < c.runs.size(); ++r)
                            for (int32_t k = 0; k < c.runs[r].Calls; ++k, ++call) {
                                // A note, released soon; the last run starts with a new one. The
                                // effect has only its input to wake it.
                                const bool last = r + 1 == c.runs.size();
                                if (!isEffect && (call == 0 || (k == 0 && last && r > 0))) core.Send(0x90, 69, 127);
                                if (!isEffect && call == 40) core.Send(0x80, 69, 0);
                                const int32_t n = c.runs[r].Frames ? c.runs[r].Frames : rate / 1000;
                                // The input falls silent after 40 calls and sounds again in the
                                // last run.
                                std::vector<float> in(static_cast<size_t>(n));
                                for (int32_t i = 0; i < n; ++i)
                                    in[size_t(i)] = call < 40 || last ? std::sin(float(at + i) * 0.01f) : 0.0f;
                                std::vector<float*> ins(size_t(e->numInputs), in.data());
                                std::vector<std::vector<float>> parts(size_t(e->numOutputs),
                                                                      std::vector<float>(size_t(n), 0.25f));
                                std::vector<float*> outs;
                                for (auto& v : parts)
                                    outs.push_back(v.data());
                                (replacing ? e->processReplacing : e->process)(e, ins.data(), outs.data(), n);
                                for (const auto& v : parts)
                                    out.insert(out.end(), v.begin(), v.end());
                                at += n;
                            }
                        // The odd parts add up to whole blocks of 44 frames, which at 48 and
                        // 96 kHz leave part of a block: there only the samples are compared.
                        if (44 % (rate / 1000) == 0) EXPECT_EQ(core.C->Holding, c.aligned && !RingsOnly);
                        return std::pair{out, core.C->SilentBlocks};
                    };
                    const auto [fast, fastSilent] = play(false);
                    const auto [rings, ringsSilent] = play(true);
                    ASSERT_EQ(fast.size(), rings.size());
                    EXPECT_GT(Peak(fast), 0.1f);
                    for (size_t i = 0; i < fast.size(); ++i)
                        ASSERT_EQ(fast[i], rings[i]) << i;
                    EXPECT_EQ(fastSilent, ringsSilent);
                }
}

// A level fader after the voices, as a host automates it between its calls: its changes, notes
// and bends land on the blocks rendered from that call on, whatever path the call takes.
// The sine design with a fader, parameter 0, as its output's level.
void ExportLeveledSine(const std::string& Path)
{
    vst_test::SineDesign d;
    auto& fader = static_cast<TSPFader&>(d.Add(kFaderType));
    fader.Caption = "Level";
    fader.SetControlIndex(0);
    fader.SetInPresets(true);
    TSPBAse& level = d.Add(vst_test::kMultiplyType);
    level.ConnectInput(0, 0, d.Voices);
    level.ConnectInput(1, 0, &fader);
    d.Out->ConnectInput(0, 0, &level);
    d.Export(Path);
}

// Play(Core, Replacing) for a core of Library at 44.1, 48 and 96 kHz, replacing and adding, once
// on the core's own paths and once through the rings only; Compare gets the two results.
template <class Play, class Compare> void AgainstTheRingsAtEveryRate(const std::string& Library, Play&& P, Compare&& C)
{
    for (const int32_t rate : {44100, 48000, 96000})
        for (const bool replacing : {true, false}) {
            SCOPED_TRACE(std::to_string(rate) + (replacing ? " Hz, replacing" : " Hz, adding"));
            const auto play = [&](bool RingsOnly) {
                Core core(Library, rate);
                core.C->RingsOnly = RingsOnly;
                return P(core, replacing);
            };
            C(play(false), play(true), replacing);
        }
}

TEST(CoreGlue, ParameterChangesAndMidiBetweenOddHostBlocksPlayAsThroughTheRingsAtEveryRate)
{
    Library lib;
    ExportLeveledSine(lib.Path);
    // Host blocks shorter and longer than a design block, one of exactly one, none lining up
    // with the others.
    const int32_t blocks[] = {37, 32, 64, 100, 44, 5, 512, 128, 256, 48, 96};
    constexpr int32_t kCalls = 110;
    struct Event {
        int32_t Call;
        int32_t Parameter; // -1: the MIDI message below
        float Value;
        uint8_t Status, Data1, Data2;
    };
    const Event events[] = {
        {0, 0, 1.0f, 0, 0, 0},      {0, -1, 0, 0x90, 69, 127}, {33, 0, 0.25f, 0, 0, 0},
        {55, -1, 0, 0xE0, 0, 0x60}, {66, 0, 0.75f, 0, 0, 0},   {66, -1, 0, 0x90, 76, 100},
        {77, -1, 0, 0x80, 69, 0},   {88, -1, 0, 0xB0, 123, 0}, {99, -1, 0, 0x90, 64, 90},
    };
    // The samples and where each call began.
    const auto play = [&](Core& core, bool replacing) {
        AEffect* e = core.C->Effect();
        EXPECT_EQ(e->numParams, 1);
        std::vector<float> out;
        std::vector<size_t> starts;
        for (int32_t call = 0; call < kCalls; ++call) {
            for (const Event& ev : events)
                if (ev.Call == call) {
                    if (ev.Parameter >= 0)
                        e->setParameter(e, ev.Parameter, ev.Value);
                    else
                        core.Send(ev.Status, ev.Data1, ev.Data2);
                }
            const int32_t n = blocks[size_t(call) % std::size(blocks)];
            std::vector<float> l(size_t(n), 0.25f), r(size_t(n), 0.25f);
            float* outs[2] = {l.data(), r.data()};
            (replacing ? e->processReplacing : e->process)(e, nullptr, outs, n);
            starts.push_back(out.size());
            for (int32_t i = 0; i < n; ++i) {
                out.push_back(l[size_t(i)]);
                out.push_back(r[size_t(i)]);
            }
        }
        starts.push_back(out.size());
        return std::pair{out, starts};
    };
    const auto compare = [](const auto& Fast, const auto& Rings, bool replacing) {
        const auto& [fast, starts] = Fast;
        const std::vector<float>& rings = Rings.first;
        ASSERT_EQ(fast.size(), rings.size());
        for (size_t i = 0; i < fast.size(); ++i)
            ASSERT_EQ(fast[i], rings[i]) << "frame " << i / 2;
        // The fader's change is heard: a quarter of the level, then three quarters.
        const float base = replacing ? 0.0f : 0.25f;
        const auto peak = [&](int32_t From, int32_t To) {
            float p = 0;
            for (size_t i = starts[size_t(From)]; i < starts[size_t(To)]; ++i)
                p = std::max(p, std::fabs(fast[i] - base));
            return p;
        };
        const float full = peak(22, 33), quarter = peak(44, 55);
        EXPECT_GT(full, 0.1f);
        EXPECT_NEAR(quarter / full, 0.25f, 0.02f);
    };
    AgainstTheRingsAtEveryRate(lib.Path, play, compare);
}

// An effect played by notes while its input runs: notes, releases and the sustain pedal between
// short and odd host blocks land where they land through the rings, at every rate.
TEST(CoreGlue, NotesBetweenAnEffectsShortHostBlocksPlayAsThroughTheRingsAtEveryRate)
{
    Library lib;
    vst_test::NoteTremoloDesign d;
    d.Export(lib.Path);
    const int32_t blocks[] = {32, 64, 37, 32, 5, 44, 48, 96, 128, 32, 16};
    constexpr int32_t kCalls = 120;
    struct Event {
        int32_t Call;
        uint8_t Status, Data1, Data2;
    };
    const Event events[] = {{0, 0x90, 69, 127},  {30, 0xB0, 64, 127}, {31, 0x80, 69, 0},   {50, 0xB0, 64, 0},
                            {70, 0x90, 76, 100}, {71, 0x90, 64, 90},  {90, 0xE0, 0, 0x60}, {100, 0x80, 76, 0}};
    const auto play = [&](Core& core, bool replacing) {
        AEffect* e = core.C->Effect();
        std::vector<float> out;
        int64_t at = 0;
        for (int32_t call = 0; call < kCalls; ++call) {
            for (const Event& ev : events)
                if (ev.Call == call) core.Send(ev.Status, ev.Data1, ev.Data2);
            const int32_t n = blocks[size_t(call) % std::size(blocks)];
            std::vector<float> inL(static_cast<size_t>(n)), inR(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                inL[size_t(i)] = 0.5f * std::sin(0.031f * float(at + i));
                inR[size_t(i)] = 0.5f * std::sin(0.017f * float(at + i));
            }
            float* ins[2] = {inL.data(), inR.data()};
            std::vector<float> l(size_t(n), 0.25f), r(size_t(n), 0.25f);
            float* outs[2] = {l.data(), r.data()};
            (replacing ? e->processReplacing : e->process)(e, ins, outs, n);
            for (int32_t i = 0; i < n; ++i) {
                out.push_back(l[size_t(i)]);
                out.push_back(r[size_t(i)]);
            }
            at += n;
        }
        return out;
    };
    const auto compare = [](const std::vector<float>& fast, const std::vector<float>& rings, bool replacing) {
        ASSERT_EQ(fast.size(), rings.size());
        const float base = replacing ? 0.0f : 0.25f;
        float heard = 0.0f;
        for (size_t i = 0; i < fast.size(); ++i) {
            ASSERT_EQ(fast[i], rings[i]) << "frame " << i / 2;
            heard = std::max(heard, std::fabs(fast[i] - base));
        }
        EXPECT_GT(heard, 0.1f);
    };
    AgainstTheRingsAtEveryRate(lib.Path, play, compare);
}

// The input an effect's short host blocks leave waiting for its design block is played whatever
// sends a call elsewhere: a compile asked between calls, a host block longer than the rings take
// at once. Every frame is what the rings alone give.
TEST(CoreGlue, AnEffectsInputWaitingForItsBlockSurvivesACompileAndAVeryLongHostBlock)
{
    Library lib;
    vst_test::PassDesign d;
    d.Export(lib.Path);
    const int32_t blocks[] = {32, 37, 16, 9000, 5, 32, 60, 44, 20};
    // Both sides of the input one sine; the outputs, one after the other, call by call.
    const auto play = [&](Core& core, bool replacing) {
        AEffect* e = core.C->Effect();
        std::vector<float> heard;
        for (int32_t call = 0, at = 0; call < 70; ++call) {
            if (call % 5 == 2) core.C->RecompileLater();
            const size_t n = size_t(blocks[size_t(call) % std::size(blocks)]);
            std::vector<float> in(n), l(n, 0.25f), r(n, 0.25f);
            for (size_t i = 0; i < n; ++i)
                in[i] = 0.5f * std::sin(0.031f * float(at + int32_t(i)));
            float* ins[2] = {in.data(), in.data()};
            float* outs[2] = {l.data(), r.data()};
            (replacing ? e->processReplacing : e->process)(e, ins, outs, int32_t(n));
            heard.insert(heard.end(), l.begin(), l.end());
            heard.insert(heard.end(), r.begin(), r.end());
            at += int32_t(n);
        }
        return heard;
    };
    const auto compare = [](const std::vector<float>& Fast, const std::vector<float>& Rings, bool) {
        ASSERT_EQ(Fast.size(), Rings.size());
        for (size_t i = 0; i < Fast.size(); ++i)
            ASSERT_EQ(Fast[i], Rings[i]) << i;
        EXPECT_GT(Peak(Fast), 0.4f);
    };
    AgainstTheRingsAtEveryRate(lib.Path, play, compare);
}

// A host input sample that is not 0.0 keeps an effect awake wherever in the host's block it
// falls, whichever path takes the block; a host that hands the same buffers as input and output
// gets what separate buffers get.
TEST(CoreGlue, AnEffectsInputWakesItFromAnyFrameAndTheHostMayPlayInPlace)
{
    Library lib;
    vst_test::PassDesign d;
    d.Export(lib.Path);
    for (const int32_t rate : {44100, 48000, 96000})
        for (const int32_t n : {32, 37, 64}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, host blocks of " + std::to_string(n));
            Core fast(lib.Path, rate), rings(lib.Path, rate), inPlace(lib.Path, rate);
            rings.C->RingsOnly = true;
            for (int32_t call = 0; call < 200; ++call) {
                // One sample in each block is not 0.0, too soft to be heard at the output, at a
                // frame that moves from call to call; the last calls are loud.
                std::vector<float> in(size_t(n), 0.0f);
                in[size_t(call * 7 % n)] = call < 150 ? 1e-6f : 0.5f;
                const auto play = [&](Core& Core, bool InPlace) {
                    AEffect* e = Core.C->Effect();
                    std::vector<float> l(in), r(in), outL(size_t(n), 7.0f), outR(size_t(n), 7.0f);
                    float* ins[2] = {l.data(), r.data()};
                    float* outs[2] = {InPlace ? l.data() : outL.data(), InPlace ? r.data() : outR.data()};
                    e->processReplacing(e, ins, outs, n);
                    std::vector<float> out(outs[0], outs[0] + n);
                    out.insert(out.end(), outs[1], outs[1] + n);
                    return out;
                };
                const auto heard = play(fast, false);
                ASSERT_EQ(heard, play(rings, false)) << call;
                ASSERT_EQ(heard, play(inPlace, true)) << call;
                ASSERT_EQ(fast.C->SilentBlocks, rings.C->SilentBlocks) << call;
            }
        }
}

// The silence rule on an effect's short host blocks and blocks of one design block reads the
// samples at its edges as the rings' path reads them: a NaN input sounds and is never heard, a
// denormal is silence, and only what passes the level is heard.
TEST(CoreGlue, AnEffectsHostBlocksFindSoundAtTheEdgesAsTheRingsFindIt)
{
    Library lib;
    vst_test::PassDesign d;
    d.Export(lib.Path);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float past = std::nextafter(vst::kAudibleLevel, 1.0f);
    // A value and the one eight frames after it, where a pass that takes eight frames a step
    // meets it in the same lane.
    const struct {
        const char* Name;
        float Value, Next;
    } cases[] = {
        {"NaN", nan, 0.0f},
        {"NaN before a loud sample", nan, 0.5f},
        {"a loud sample before NaN", -0.5f, nan},
        {"minus zero", -0.0f, 0.0f},
        {"denormals", 1e-40f, -1e-40f},
        {"at the level", vst::kAudibleLevel, -vst::kAudibleLevel},
        {"just past the level", past, 0.0f},
        {"minus just past the level", 0.0f, -past},
    };
    for (const auto& c : cases)
        for (const int32_t rate : {44100, 48000, 96000})
            for (const int32_t n : {32, 37, rate / 1000}) {
                SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(rate) + " Hz, host blocks of " +
                             std::to_string(n));
                Core fast(lib.Path, rate), rings(lib.Path, rate);
                rings.C->RingsOnly = true;
                for (int32_t call = 0; call < 120; ++call) {
                    // The value on one side only, at a frame that moves from call to call.
                    std::vector<float> l(size_t(n), 0.0f), r(size_t(n), 0.0f);
                    std::vector<float>& side = call % 2 ? l : r;
                    side[size_t(call * 5 % n)] = c.Value;
                    side[size_t((call * 5 + 8) % n)] = c.Next;
                    const auto play = [&](Core& Core) {
                        AEffect* e = Core.C->Effect();
                        std::vector<float> outL(l.size()), outR(l.size());
                        float* ins[2] = {l.data(), r.data()};
                        float* outs[2] = {outL.data(), outR.data()};
                        e->processReplacing(e, ins, outs, n);
                        outL.insert(outL.end(), outR.begin(), outR.end());
                        return outL;
                    };
                    const auto heard = play(fast), wanted = play(rings);
                    ASSERT_EQ(0, std::memcmp(heard.data(), wanted.data(), heard.size() * sizeof(float))) << call;
                    ASSERT_EQ(fast.C->SilentBlocks, rings.C->SilentBlocks) << call;
                }
            }
}

std::atomic<int64_t> gAudioThreadLockWaits{0};
std::atomic<std::thread::id> gAudioThreadId{};
void CountAudioThreadWait(const void*, int64_t)
{
    if (std::this_thread::get_id() == gAudioThreadId.load()) ++gAudioThreadLockWaits;
}

// A host's audio thread plays while its window thread sets and reads parameters and asks the
// dispatcher: neither side sees the other half done, the audio side neither waits nor
// allocates, and the last value set is what plays.
TEST(CoreGlue, ParameterSetsAndDispatcherCallsFromTheWindowThreadWhileTheAudioThreadPlays)
{
    Library lib;
    ExportLeveledSine(lib.Path);
    Core core(lib.Path);
    AEffect* e = core.C->Effect();
    ASSERT_EQ(e->numParams, 1);
    e->setParameter(e, 0, 1.0f);
    core.Send(0x90, 69, 127);
    gAudioThreadLockWaits = 0;
    fnd::LockWaitObserver = &CountAudioThreadWait;
    std::atomic<int32_t> calls{0};
    std::atomic<bool> stop{false};
    std::atomic<size_t> allocations{0};
    // Peaks of the host calls in turn; read once the audio thread has ended.
    std::vector<float> peaks;
    std::thread audio([&] {
        gAudioThreadId = std::this_thread::get_id();
        std::vector<float> l(64), r(64);
        float* outs[2] = {l.data(), r.data()};
        peaks.reserve(100000);
        // The first call compiles the design, as a host's first block does.
        e->processReplacing(e, nullptr, outs, kMs);
        tlv_test::RenderScope scope;
        // Blocks of one design block take the one-pass path, the others the rings.
        for (int32_t n = 0; !stop; ++n) {
            const int32_t frames = n % 3 == 0 ? kMs : 37;
            e->processReplacing(e, nullptr, outs, frames);
            float p = 0;
            for (int32_t i = 0; i < frames; ++i)
                p = std::max(p, std::fabs(l[size_t(i)]));
            if (peaks.size() < peaks.capacity()) peaks.push_back(p);
            ++calls;
        }
        allocations = scope.Allocations();
    });
    while (calls < 200)
        std::this_thread::yield();
    const auto playFor = [&](int32_t More) {
        for (const int32_t until = calls + More; calls < until;)
            std::this_thread::yield();
    };
    playFor(200);
    // The window thread's calls meet the audio thread's in the middle of its blocks.
    for (int32_t i = 0; i < 2000; ++i) {
        const float v = 0.5f + float(i % 50) / 100.0f;
        e->setParameter(e, 0, v);
        EXPECT_FLOAT_EQ(e->getParameter(e, 0), v);
        char text[64] = {};
        core.Dispatch(effGetParamDisplay, 0, 0, text);
        core.Dispatch(effEditIdle);
    }
    e->setParameter(e, 0, 0.25f);
    const int32_t quarterFrom = calls;
    playFor(300);
    stop = true;
    audio.join();
    fnd::LockWaitObserver = nullptr;
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(gAudioThreadLockWaits.load(), 0) << "the audio thread waited for a lock";
    ASSERT_GT(peaks.size(), size_t(quarterFrom + 250));
    const float full = *std::max_element(peaks.begin() + 100, peaks.begin() + 200);
    const float quarter = *std::max_element(peaks.begin() + quarterFrom + 50, peaks.end());
    EXPECT_GT(full, 0.1f);
    EXPECT_NEAR(quarter / full, 0.25f, 0.02f) << "the last value set plays";
}

// The host's audio thread sets a parameter while a window-thread call holds the design: the
// set waits for no one and is heard from the first block the audio call can play again.
TEST(CoreGlue, AParameterSetOnTheAudioThreadWhileTheWindowHoldsTheDesignPlaysAtTheNextBlock)
{
    Library lib;
    ExportLeveledSine(lib.Path);
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        Core core(lib.Path, rate);
        AEffect* e = core.C->Effect();
        e->setParameter(e, 0, 1.0f);
        core.Send(0x90, 69, 127);
        const float full = Peak(core.Render(100 * kMs), 50 * kMs);
        ASSERT_GT(full, 0.1f);
        std::atomic<bool> held{false}, release{false};
        std::thread window([&] {
            const std::lock_guard claim(core.C->Claim);
            held = true;
            while (!release)
                std::this_thread::yield();
        });
        while (!held)
            std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        e->setParameter(e, 0, 0.25f);
        EXPECT_EQ(Peak(core.Render(kMs)), 0.0f) << "a block the design could not be taken for is silent";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the audio thread waited";
        EXPECT_GE(core.C->MissedBlocks, 1);
        release = true;
        window.join();
        const float quarter = Peak(core.Render(100 * kMs), 50 * kMs);
        EXPECT_NEAR(quarter / full, 0.25f, 0.02f);
        EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.25f);
    }
}

class Dial : public TSPGuiController {};

// Panel controls added to the loaded design, then taken as parameters.
void AddDials(Core& C, int Count)
{
    for (int i = 0; i < Count; ++i) {
        TProcessorInfo info;
        info.TypeId = 100;
        info.NewProcessor = true;
        auto m = std::make_unique<Dial>();
        Dial& ref = *m;
        ASSERT_TRUE(C.C->Master().Root().AttachProcessor(std::move(m), info));
        ref.Caption = "Dial " + std::to_string(i);
        ref.SetControlIndex(i);
        ref.SetInPresets(true);
        ref.Minimum = 0;
        ref.Maximum = 10;
        ref.Step = 1;
    }
    C.C->RebuildParameters();
}

TEST(CoreGlue, PanelControlsAreParametersFromZeroAndEditorChangesAutomate)
{
    Library lib;
    vst_test::SineDesign d;
    d.Export(lib.Path);
    Core core(lib.Path);
    AddDials(core, 3);
    AEffect* e = core.C->Effect();
    ASSERT_EQ(e->numParams, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        char name[32] = {};
        EXPECT_EQ(core.Dispatch(effGetParamName, i, 0, name), 1);
        EXPECT_STREQ(name, ("Dial " + std::to_string(i)).c_str());
        EXPECT_EQ(core.C->ParamStates[size_t(i)].NRPNNumber, 16 + i);
    }
    e->setParameter(e, 1, 0.5f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.5f);
    EXPECT_FLOAT_EQ(core.C->GetParameter(1), 5);

    gCalls.clear();
    EXPECT_TRUE(core.C->SetParameterAutomated(2, 0.3f));
    EXPECT_FLOAT_EQ(core.C->GetParameter(2), 3);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back().Opcode, audioMasterAutomate);
    EXPECT_EQ(gCalls.back().Index, 2);
    EXPECT_FLOAT_EQ(gCalls.back().Opt, 0.3f);
}

TEST(CoreGlue, ProgramAndBankFilesComeBack)
{
    Library lib;
    vst_test::SineDesign d;
    for (const char* name : {"Warm", "Bright"})
        d.Root().Presets().Add().Name = name;
    d.Export(lib.Path);
    Core core(lib.Path);
    AddDials(core, 2);
    core.C->RebuildPrograms();
    ASSERT_EQ(core.C->Effect()->numPrograms, 2);
    core.C->SetParameterValue(1, 7);
    const std::string program = lib.Dir.File("one.fxp"), bank = lib.Dir.File("all.fxb");
    ASSERT_TRUE(core.C->SaveProgramFile(program));
    ASSERT_TRUE(core.C->SaveBankFile(bank));
    core.C->SetParameterValue(1, 2);
    core.C->SetProgramName(0, "Changed");
    ASSERT_TRUE(core.C->LoadProgramFile(program));
    EXPECT_FLOAT_EQ(core.C->GetParameter(1), 7);
    EXPECT_EQ(core.C->GetProgramName(0), "Warm");
    core.C->SetParameterValue(1, 3);
    core.C->SetProgramName(1, "Changed");
    ASSERT_TRUE(core.C->LoadBankFile(bank, false));
    EXPECT_FLOAT_EQ(core.C->GetParameter(1), 7);
    EXPECT_EQ(core.C->GetProgramName(1), "Bright");
    EXPECT_FALSE(core.C->Master().IsLoading());
}

} // namespace
