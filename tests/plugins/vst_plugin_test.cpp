// The VST 2 host on built plug-ins (every path, errors included) and on Debian's real ones.
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "plugins/param_info.h"
#include "plugins/vst_files.h"
#include "plugins/vst_plugin.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "require_tools.h"
#include "support/vst_fixtures.h"

// Debian's plug-ins keep some memory until the process ends. In the sanitizer build the leak
// checker walks every stack in full (the plug-ins are built without frame pointers), so that
// it can tell their leftovers, which are not ours, from anything our code leaves behind.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
// One suppression to a line: a leak is passed over when its stack goes through a module whose path
// contains the text after the colon.
extern "C" const char* __lsan_default_suppressions() { return "leak:/usr/lib/vst/\nleak:/usr/lib/lxvst/\n"; }

using cards_test::Fixture;
using cards_test::FixtureHooks;
using Midi = FixtureHooks::Midi;

namespace {

// With RTLD_NOLOAD dlopen loads nothing and returns a handle only for a library that is already in
// the process. That handle counts as a further reference, so it is closed again; otherwise the
// check itself would keep the library loaded.
bool StillLoaded(const std::string& path)
{
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// Copies the waiting events and leaves them in the queue. The bytes go through uint8_t because
// midiData may hold signed chars, in which a status such as 0x90 is negative.
std::vector<Midi> Pending(const TVSTPlugin& host)
{
    std::vector<Midi> out;
    for (int32_t i = 0; i < host.PendingEvents(); ++i) {
        const VstMidiEvent& e = host.PendingEvent(i);
        out.push_back({uint8_t(e.midiData[0]), uint8_t(e.midiData[1]), uint8_t(e.midiData[2])});
    }
    return out;
}

// What a host should report after loading one fixture. The rows that are refused show the defaults
// a host keeps: the name Unknown, no parameters, and two channels each way.
struct LoadCase {
    const char* fixture;
    bool loaded;
    const char* name;
    int32_t params, inputs, outputs;
    bool synth;
};

TEST(VstHost, LoadsBuiltPluginsAndRejectsBrokenOnes)
{
    const LoadCase cases[] = {
        {"effect", true, "Fixture Plug", 4, 2, 2, false}, {"multi", true, "Fixture Plug", 4, 3, 6, false},
        {"mono", true, "Fixture Plug", 4, 2, 2, false}, // entry named "main"; channels raised to 2
        {"synth", true, "Fixture Plug", 4, 2, 2, true},   {"many", true, "Fixture Plug", 3000, 2, 2, false},
        {"noname", true, "noname", 4, 2, 2, false},       {"noentry", false, "Unknown", 0, 2, 2, false},
        {"null", false, "Unknown", 0, 2, 2, false},       {"badmagic", false, "Unknown", 0, 2, 2, false},
        {"card", false, "Unknown", 0, 2, 2, false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = Fixture(c.fixture);
        {
            // The host lives in a block of its own, so that the check after it sees the state once
            // the destructor has run.
            TVSTPlugin host;
            host.LoadPlugin(path);
            EXPECT_EQ(host.Loaded, c.loaded);
            EXPECT_EQ(host.Name, c.name);
            EXPECT_EQ(host.ParameterCount, c.params);
            EXPECT_EQ(host.InputCount, c.inputs);
            EXPECT_EQ(host.OutputCount, c.outputs);
            EXPECT_EQ(host.IsSynth, c.synth);
            if (c.loaded) {
                EXPECT_EQ(host.Vendor, "Fixture Works");
                EXPECT_EQ(host.VstVersion, 1234);
                EXPECT_TRUE(host.ReceivesMidi && host.CanReplace && host.HasEditor);
                // Of the fixtures that load, only the synth keeps its programs as chunks, so its
                // flag doubles as the expected value.
                EXPECT_EQ(host.ProgramChunks, c.synth);
            } else {
                // A refused library has to be let go by LoadPlugin itself, while the host still
                // exists; an accepted one stays until the host is destroyed.
                EXPECT_FALSE(StillLoaded(path));
            }
        }
        EXPECT_FALSE(StillLoaded(path));
    }
}

// A plug-in that never returns from effOpen is given up at the time-out, saying so; the
// caller goes on. Its library stays where its code still runs. The hung one is a copy of the
// library: the fixture's one effect record would otherwise be made anew under its hung call.
TEST(VstHost, APluginThatNeverFinishesOpeningIsGivenUpAndTheLoadGoesOn)
{
    // The limit is a global in seconds, so it is shortened before the load and set to 15 again
    // below; otherwise the second, normal load would run under the short limit.
    cards::VstOpenTimeoutSeconds = 1;
    tlv_test::TempDir dir;
    const std::string hung = dir.File("openhang-hung.so");
    tlv_test::WriteFileBytes(hung, tlv_test::ReadFileBytes(Fixture("openhang")));
    {
        // Set only within this block, so that the fixture loaded afterwards opens normally.
        tlv_test::ScopedEnv hang("FIXTURE_HANG_OPEN", "1");
        TVSTPlugin host;
        host.LoadPlugin(hung);
        EXPECT_FALSE(host.Loaded);
        // After giving up the host keeps no pointer to the effect, whose code may still be
        // running.
        EXPECT_EQ(host.Effect, nullptr);
        EXPECT_NE(host.LoadError.find("does not answer"), std::string::npos) << host.LoadError;
    }
    cards::VstOpenTimeoutSeconds = 15;
    TVSTPlugin host;
    host.LoadPlugin(Fixture("openhang"));
    EXPECT_TRUE(host.Loaded);
    EXPECT_TRUE(host.LoadError.empty());
}

TEST(VstHost, FilesThatAreNoLibrariesAreNeverOpened)
{
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("text.so"), "just some words\n");
    std::vector<uint8_t> elf = tlv_test::ReadFileBytes(Fixture("effect"));
    // The 64-byte header survives the cut, but the file ends long before the tables its offsets
    // lead to.
    std::vector<uint8_t> truncated(elf.begin(), elf.begin() + 700);
    tlv_test::WriteFileBytes(dir.File("truncated.so"), truncated);
    std::vector<uint8_t> foreign = elf;
    foreign[18] = 183; // e_machine: another processor
    tlv_test::WriteFileBytes(dir.File("foreign.so"), foreign);
    for (const char* name : {"text.so", "truncated.so", "foreign.so", "missing.so", ""}) {
        SCOPED_TRACE(name);
        // The empty name in the list stands for a path made of blanks alone, which names no file
        // at all.
        const std::string path = *name ? dir.File(name) : std::string("   ");
        EXPECT_FALSE(cards::ScanElf(path).Valid);
        TVSTPlugin host;
        host.LoadPlugin(path);
        EXPECT_FALSE(host.Loaded);
        // Shows that the refusal came before the library was opened, not after it.
        EXPECT_FALSE(StillLoaded(path));
    }
}

TEST(VstHost, ElfScanSurvivesDamagedFiles)
{
    tlv_test::TempDir dir;
    const std::vector<uint8_t> elf = tlv_test::ReadFileBytes(Fixture("effect"));
    // The seed is fixed, so each run damages the file in the same ways and a failing round can be
    // repeated.
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const std::string path = dir.File("damaged.so");
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = elf;
        // Every third round also cuts the file to a random length, possibly to nothing; the loop
        // below checks for empty because its remainder would divide by zero.
        if (round % 3 == 0) bytes.resize(next() % bytes.size());
        // Mutate the header and the section table, where counts and offsets live.
        const uint64_t shoff = *reinterpret_cast<const uint64_t*>(&elf[40]);
        for (int k = 0; k < 8 && !bytes.empty(); ++k) {
            // Even steps hit the 64 bytes of the header, odd ones the first 2048 bytes of the
            // section table, whose offset is read from the undamaged copy. The final remainder
            // brings a position past a cut file's end back inside it.
            const size_t at = (k % 2 ? shoff + next() % 2048 : next() % 64) % bytes.size();
            bytes[at] = uint8_t(next());
        }
        tlv_test::WriteFileBytes(path, bytes);
        cards::ScanElf(path); // must return, whatever it finds
    }
    // After the damaged files the scan still has to tell the intact ones apart: the effect by its
    // VST entry, mono by main, and card by an export of its own.
    const cards::ElfScan good = cards::ScanElf(Fixture("effect"));
    EXPECT_TRUE(good.Valid && good.HasVstEntry && !good.HasMain);
    EXPECT_TRUE(cards::ScanElf(Fixture("mono")).HasMain);
    EXPECT_TRUE(cards::ScanElf(Fixture("card")).HasCardExport);
}

TEST(VstHost, ParameterAndProgramTexts)
{
    TVSTPlugin idle;
    std::string text;
    // Without a plug-in the call fails but still fills in a text, so a caller can show it without
    // looking at the result.
    EXPECT_FALSE(idle.GetParamName(0, text));
    EXPECT_EQ(text, "Not loaded");

    TVSTPlugin host;
    host.LoadPlugin(Fixture("effect"));
    ASSERT_TRUE(host.Loaded);
    struct Row {
        int32_t index;
        bool ok;
        const char *name, *label, *display;
    };
    // Indices 4 and -1 lie just outside the four parameters and give a fixed text with false. A
    // missing name is replaced by "Unnamed" while a missing label stays empty, and the blanks
    // around MIX are kept.
    const Row rows[] = {
        {0, true, "Level", "dB", "5.0"},
        {1, true, "Mix", " MIX ", "0.00"},
        {2, true, "Unnamed", "", "0.00"},
        {4, false, "Invalid_param", "Invalid_param", "Invalid_param"},
        {-1, false, "Invalid_param", "Invalid_param", "Invalid_param"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        std::string name, label, display;
        EXPECT_EQ(host.GetParamName(r.index, name), r.ok);
        EXPECT_EQ(host.GetParamLabel(r.index, label), r.ok);
        EXPECT_EQ(host.GetParamDisplay(r.index, display), r.ok);
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(label, r.label);
        EXPECT_EQ(display, r.display);
    }
    EXPECT_TRUE(host.SetParameter(3, 0.25f));
    float v = 0;
    EXPECT_TRUE(host.GetParameter(3, v));
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FALSE(host.SetParameter(4, 1));
    EXPECT_FALSE(host.GetParameter(4, v));
    // The failed read sets the value to 0 and does not leave the 0.25 of the call before.
    EXPECT_EQ(v, 0);

    for (auto [index, ok, want] : std::vector<std::tuple<int, bool, std::string>>{
             {0, true, "Alpha"}, {2, true, "Unnamed"}, {3, false, "Invalid_prog"}}) {
        std::string name;
        EXPECT_EQ(host.GetProgramNameIndexed(index, name), ok);
        EXPECT_EQ(name, want);
    }
    EXPECT_TRUE(host.SetProgram(1));
    EXPECT_EQ(host.GetProgram(), 1);
    EXPECT_FALSE(host.SetProgram(3));
    // This renames the current program, which SetProgram(1) chose; the refused SetProgram(3) did
    // not move it.
    host.SetProgramName("A name longer than twenty-four characters");
    std::string renamed;
    host.GetProgramNameIndexed(1, renamed);
    // The name is cut after 24 characters, the last of them the t of "twent".
    EXPECT_EQ(renamed, "A name longer than twent");
}

// One queue scenario. The action is a plain function pointer, so the lambdas in the table capture
// nothing and work on the host they are handed.
struct QueueCase {
    const char* what;
    void (*act)(TVSTPlugin&);
    std::vector<Midi> expected; // empty: only the count is checked
    int32_t pending;
};

// Controller events take one place each, with no companion as a note-on has, so n calls make
// exactly n pending events.
void Fill(TVSTPlugin& h, int n)
{
    for (int i = 0; i < n; ++i)
        h.QueueMidi(0xB0, 1, 2);
}

TEST(VstHost, MidiQueue)
{
    // The order expected further down for releasing all channels: a channel's held keys come first
    // and its controller 123 directly after them, then the next channel follows.
    std::vector<Midi> allOff;
    allOff.push_back({0x80, 60, 0});
    for (int c = 0; c < 16; ++c) {
        if (c == 3) allOff.push_back({0x83, 64, 0});
        allOff.push_back({0xB0 + c, 123, 0});
    }
    const QueueCase cases[] = {
        {"re-pressed key",
         [](TVSTPlugin& h) {
             // The note-off comes even before the first press, when the key is not held, so each
             // note-on always takes two places.
             h.QueueMidi(0x90, 60, 100);
             h.QueueMidi(0x90, 60, 90);
         },
         {{0x80, 60, 0}, {0x90, 60, 100}, {0x80, 60, 0}, {0x90, 60, 90}},
         4},
        {"note-off velocity", [](TVSTPlugin& h) { h.QueueMidi(0x85, 61, 77); }, {{0x85, 61, 0}}, 1},
        {"keys above 127",
         [](TVSTPlugin& h) {
             // Keys run from 0 to 127. 128 and 200 are dropped in both directions, not brought
             // into range.
             h.QueueMidi(0x90, 128, 1);
             h.QueueMidi(0x80, 200, 1);
         },
         {},
         0},
        {"other events unchanged", [](TVSTPlugin& h) { h.QueueMidi(0xE2, 5, 64); }, {{0xE2, 5, 64}}, 1},
        {"full list",
         [](TVSTPlugin& h) {
             // The queue holds 2048 events; whatever comes to a full one is dropped and the events
             // already there stay.
             Fill(h, 2048);
             h.QueueMidi(0x90, 60, 100);
         },
         {},
         2048},
        {"one left: neither half",
         [](TVSTPlugin& h) {
             // One place is left where a note-on needs two. The pair is dropped whole, because
             // half of it would be a note-off without its note.
             Fill(h, 2047);
             h.QueueMidi(0x90, 60, 100);
         },
         {},
         2047},
        {"all notes off, channel 20 is 15",
         [](TVSTPlugin& h) {
             // Status 0x9F is channel 15, and the request for channel 20 is limited to it. Key 10
             // is therefore released there, while key 11 on channel 0 stays held.
             h.QueueMidi(0x9F, 10, 100);
             h.QueueMidi(0x90, 11, 100);
             h.AllNotesOff(20);
         },
         {{0x8F, 10, 0}, {0x9F, 10, 100}, {0x80, 11, 0}, {0x90, 11, 100}, {0x8F, 10, 0}, {0xBF, 123, 0}},
         6},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.what);
        // No plug-in is loaded: the queue works on its own, and nothing drains it before the
        // checks.
        TVSTPlugin host;
        c.act(host);
        EXPECT_EQ(host.PendingEvents(), c.pending);
        if (!c.expected.empty()) {
            EXPECT_EQ(Pending(host), c.expected);
        }
    }

    // Channel 0 releases each channel's held keys, each followed by controller 123 there.
    TVSTPlugin host;
    host.QueueMidi(0x90, 60, 100);
    host.QueueMidi(0x93, 64, 100);
    // The two note-ons have left four events, so what AllNotesOff adds starts at index 4.
    const int32_t before = host.PendingEvents();
    host.AllNotesOff(0);
    const std::vector<Midi> all = Pending(host);
    EXPECT_EQ(std::vector<Midi>(all.begin() + before, all.end()), allOff);
    // Releasing the notes also brings the count of held keys back to zero, which a single note-off
    // does not do.
    EXPECT_EQ(host.HeldNotes(0, 60), 0);
}

TEST(VstHost, QueuedMidiReachesThePluginAndAllSoundOffSilencesASynth)
{
    const std::string path = Fixture("synth");
    TVSTPlugin host;
    host.LoadPlugin(path);
    ASSERT_TRUE(host.Loaded);
    FixtureHooks hooks(path);
    hooks.Reset();
    host.QueueMidi(0x90, 60, 127);
    ASSERT_TRUE(host.Process(32));
    // Velocity 127 gives the fixture's full level, seen below as 1.0 on the left and half of it on
    // the right.
    EXPECT_EQ(hooks.ReceivedMidi(), (std::vector<Midi>{{0x80, 60, 0}, {0x90, 60, 127}}));
    EXPECT_EQ(host.PendingEvents(), 0);
    // Several blocks: a steady level proves the outputs are cleared before a synth adds to them.
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(host.Process(32));
        EXPECT_FLOAT_EQ(host.Outputs()[0][31], 1.0f);
        EXPECT_FLOAT_EQ(host.Outputs()[1][0], 0.5f);
    }
    // The pair counts the replacing calls and then the accumulating ones: this block and the three
    // of the loop all took the replacing path.
    EXPECT_EQ(hooks.Calls(), std::make_pair(4, 0));

    hooks.Reset();
    // A channel given by number gets controller 123 and then 120 there alone. Key 60 is held on
    // channel 0 and so gets no note-off yet.
    host.AllSoundOff(2);
    ASSERT_TRUE(host.Process(32));
    EXPECT_EQ(hooks.ReceivedMidi(), (std::vector<Midi>{{0xB2, 123, 0}, {0xB2, 120, 0}}));
    hooks.Reset();
    // Channel 0 means all sixteen: one note-off for the held key, sixteen times 123 and sixteen
    // times 120, 33 events together.
    host.AllSoundOff(0);
    ASSERT_TRUE(host.Process(32));
    const auto got = hooks.ReceivedMidi();
    ASSERT_EQ(got.size(), 1u + 16 + 16);
    EXPECT_EQ(got[0], (Midi{0x80, 60, 0}));
    EXPECT_EQ(got[1], (Midi{0xB0, 123, 0}));
    EXPECT_EQ(got.back(), (Midi{0xBF, 120, 0}));
    // The sound stops at the first frame of the block that carries the events; it does not fade
    // out over it.
    EXPECT_EQ(host.Outputs()[0][0], 0.0f);
}

TEST(VstHost, RenderPathByFlags)
{
    const std::string path = Fixture("synth");
    TVSTPlugin host;
    host.LoadPlugin(path);
    ASSERT_TRUE(host.Loaded);
    FixtureHooks hooks(path);
    // Without the replacing flag the accumulating call runs, on cleared outputs.
    host.CanReplace = false;
    hooks.Reset();
    host.QueueMidi(0x90, 60, 127);
    for (int b = 0; b < 2; ++b)
        ASSERT_TRUE(host.Process(16));
    EXPECT_EQ(hooks.Calls(), std::make_pair(0, 2));
    // With outputs left uncleared the second accumulating call would add to the first and give
    // 2.0.
    EXPECT_FLOAT_EQ(host.Outputs()[0][5], 1.0f);

    TVSTPlugin effect;
    effect.LoadPlugin(Fixture("effect"));
    ASSERT_TRUE(effect.Loaded);
    std::fill(effect.Inputs()[0], effect.Inputs()[0] + 16, 0.3f);
    ASSERT_TRUE(effect.SetParameter(0, 0.25f));
    ASSERT_TRUE(effect.Process(16));
    // The fixture multiplies by twice its parameter 0, so 0.3 x 2 x 0.25 = 0.15.
    EXPECT_FLOAT_EQ(effect.Outputs()[0][15], 0.15f);
}

TEST(VstHost, ProcessingRunsFromActivationToSuspendNotPerBlock)
{
    const std::string path = Fixture("effect");
    // Taken before the host loads the plug-in, so that the calls made during loading are recorded
    // and the record can still be read after the host is gone.
    FixtureHooks hooks(path);
    hooks.Reset();
    // A recorded call is the opcode times ten plus its value, which is how switching on and
    // switching off, one opcode with the values 1 and 0, stay apart.
    constexpr int kMainsOff = effMainsChanged * 10, kMainsOn = kMainsOff + 1;
    constexpr int kStart = effStartProcess * 10, kStop = effStopProcess * 10, kClose = effClose * 10;
    constexpr int kRate = effSetSampleRate * 10;
    {
        TVSTPlugin host;
        host.LoadPlugin(path);
        ASSERT_TRUE(host.Loaded);
        // Never suspended before it first ran.
        EXPECT_EQ(hooks.Lifecycle(), (std::vector<int>{kRate, kMainsOn, kStart}));
        for (int b = 0; b < 4; ++b)
            ASSERT_TRUE(host.Process(32));
        // Still the three calls of the loading: four blocks have neither suspended nor restarted
        // the plug-in.
        EXPECT_EQ(hooks.Lifecycle().size(), 3u);
        hooks.Reset();
        host.Restart();
        EXPECT_EQ(hooks.Lifecycle(), (std::vector<int>{kStop, kMainsOff, kMainsOn, kStart}));
        // A new rate reaches a running plug-in only while it is suspended.
        hooks.Reset();
        host.SetFormat(2, 48000, MakeRateInfo(48000, 1));
        EXPECT_EQ(hooks.Lifecycle(), (std::vector<int>{kStop, kMainsOff, kRate, kMainsOn, kStart}));
        hooks.Reset();
    }
    // Closing follows the same order as a suspension: processing stops, the plug-in is switched
    // off, and only then is it closed.
    EXPECT_EQ(hooks.Lifecycle(), (std::vector<int>{kStop, kMainsOff, kClose}));
}

// The engine's blocks reach a plug-in as they come, under an announced maximum; one that must
// have blocks of one size gets them through a buffer, the signal late by the reported latency.
TEST(VstHost, BlocksAsTheEngineMakesThemOrFixedThroughABuffer)
{
    const std::string path = Fixture("effect"); // output = input while parameter 0 is 0.5
    FixtureHooks hooks(path);
    // The announced size for a plug-in with fixed blocks is a power of two that holds the engine's
    // block, 64 for 44 or 48 and 128 for 96, and the latency is one frame less. Without fixed
    // blocks the latency is 0.
    struct Case {
        bool fixed;
        int32_t rate, block;
        std::vector<int32_t> sizes; // engine blocks, in turn
        int32_t announced, latency;
    };
    const Case cases[] = {
        {false, 44100, 44, {44, 13}, 512, 0},
        {true, 44100, 44, {44}, 64, 63},
        {true, 44100, 44, {44, 13, 1, 44, 30, 7}, 64, 63},
        {true, 48000, 48, {48}, 64, 63},
        {true, 96000, 96, {96, 5}, 128, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixed << " " << c.rate << " " << c.sizes.size());
        TVSTPlugin host;
        // Set before the format and the load, since the block size the plug-in is told at its
        // start depends on it.
        host.FixedBlocks = c.fixed;
        host.SetFormat(2, c.rate, MakeRateInfo(c.rate, c.block));
        host.LoadPlugin(path);
        ASSERT_TRUE(host.Loaded);
        hooks.Reset();
        EXPECT_EQ(host.AnnouncedBlock(), c.announced);
        EXPECT_EQ(hooks.CallHost(audioMasterGetBlockSize), c.announced);
        EXPECT_EQ(host.Latency(), c.latency);
        std::vector<float> in, out;
        std::vector<int> engine;
        for (int b = 0; b < 60; ++b) {
            const int32_t n = c.sizes[size_t(b) % c.sizes.size()];
            for (int32_t i = 0; i < n; ++i) {
                // A rising ramp, so each frame has a value of its own and a shift by one frame
                // shows. Multiples of 1/8192 are exact in a float, which allows the comparison
                // below to be exact.
                const float v = float(in.size() + 1) / 8192.0f;
                host.Inputs()[0][i] = host.Inputs()[1][i] = v;
                in.push_back(v);
            }
            ASSERT_TRUE(host.Process(n));
            out.insert(out.end(), host.Outputs()[1], host.Outputs()[1] + n);
            engine.push_back(n);
        }
        // The stream has no gaps and no repeats: it is the input moved by the latency, with zeros
        // for the frames before the first input arrives.
        for (size_t t = 0; t < out.size(); ++t)
            ASSERT_EQ(out[t], t >= size_t(c.latency) ? in[t - size_t(c.latency)] : 0.0f) << t;
        intptr_t announced = 0;
        const std::vector<int> calls = hooks.BlockSizes(&announced);
        EXPECT_EQ(announced, c.announced);
        if (c.fixed) {
            // The plug-in is called once for each full block collected. Sixty engine blocks of 44
            // are 2640 frames, which makes 41 calls of 64 and leaves 16 frames waiting.
            EXPECT_EQ(calls, std::vector<int>(in.size() / size_t(c.announced), c.announced));
        } else {
            EXPECT_EQ(calls, engine);
        }
    }

    // Events wait for the block that plays them.
    const std::string synth = Fixture("synth");
    FixtureHooks synthHooks(synth);
    TVSTPlugin host;
    host.FixedBlocks = true;
    host.LoadPlugin(synth);
    ASSERT_TRUE(host.Loaded);
    synthHooks.Reset();
    host.QueueMidi(0x90, 60, 127);
    // After 44 frames the block of 64 is not full, so the plug-in has not run and the note still
    // waits. The next 44 bring the total to 88 and the first call is made.
    ASSERT_TRUE(host.Process(44));
    EXPECT_TRUE(synthHooks.ReceivedMidi().empty());
    EXPECT_EQ(host.Outputs()[0][43], 0.0f);
    ASSERT_TRUE(host.Process(44));
    EXPECT_EQ(synthHooks.ReceivedMidi(), (std::vector<Midi>{{0x80, 60, 0}, {0x90, 60, 127}}));
    // The note starts the first block and comes out after the latency: frame 63 of the stream.
    EXPECT_EQ(host.Outputs()[0][63 - 44 - 1], 0.0f);
    // Frame 63 of the stream is frame 63 - 44 = 19 of this second block; the frame before it is
    // still silent.
    EXPECT_EQ(host.Outputs()[0][63 - 44], 1.0f);
}

TEST(VstHost, ABlockTakesEachOfItsLocksOnceAndAllocatesNothing)
{
    TVSTPlugin host;
    host.LoadPlugin(Fixture("synth"));
    ASSERT_TRUE(host.Loaded);
    FixtureHooks hooks(Fixture("synth"));
    // One block before the measurement, so that work done once at the start is not counted.
    ASSERT_TRUE(host.Process(32));
    hooks.Reset();
    const void* vst = &cards::VstLock();
    const void* idle = &cards::IdleLock();
    for (int b = 0; b < 3; ++b)
        host.QueueMidi(0x90, uint8_t(60 + b), 100);
    {
        tlv_test::RenderScope render;
        tlv_test::LockScope locks({vst, idle});
        for (int b = 0; b < 3; ++b)
            ASSERT_TRUE(host.Process(32));
        EXPECT_EQ(locks.Others(), 0u);
        // Three blocks take each lock three times, and the block that also delivers the queued
        // notes needs no more than the others.
        EXPECT_EQ(locks.Count(vst), 3u);
        EXPECT_EQ(locks.Count(idle), 3u);
    }
    EXPECT_EQ(hooks.ReceivedMidi().size(), 6u); // each note-on with the note-off before it
}

// An owner with a song that can be switched on and off. When SongTime returns false the host has
// to answer with a time of its own; reported parameter edits are collected in the order they come.
class SongOwner : public cards::VstHostOwner {
public:
    void PluginAutomated(int32_t Index, float Value) override { automated.emplace_back(Index, Value); }
    bool SongTime(VstTimeInfo& Time) override
    {
        if (!song) return false;
        Time.tempo = 140;
        Time.ppqPos = 8;
        Time.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
        return true;
    }
    int32_t OwnerProgram() const override { return 0; }
    void PluginProgramChanged(int32_t, bool) override {}
    void EditorProgramChosen(int32_t) override {}
    bool song = false;
    std::vector<std::pair<int32_t, float>> automated;
};

TEST(VstHost, HostCallbackAnswers)
{
    const std::string path = Fixture("effect");
    TVSTPlugin host;
    host.SetFormat(2, 48000, MakeRateInfo(48000, 48));
    host.LoadPlugin(path);
    ASSERT_TRUE(host.Loaded);
    SongOwner owner;
    host.Owner = &owner;
    FixtureHooks hooks(path);
    char text[256] = {};
    struct Row {
        int32_t opcode;
        const char* ptr; // the text passed, if any
        intptr_t expected;
    };
    // The capabilities are matched without regard to case but as whole texts: "sizeWindow" is
    // answered with 1, while the same word with a blank at its end gets -1, as an unknown one
    // does. Opcodes the host does not handle get 0.
    const Row rows[] = {
        {audioMasterVersion, nullptr, 2400},
        {audioMasterCurrentId, nullptr, FourCC('A', 'A', 'S', 'H')},
        {audioMasterGetSampleRate, nullptr, 48000},
        {audioMasterGetBlockSize, nullptr, cards::kAnnouncedBlockFrames}, // a maximum, not the 48 of a block
        {audioMasterGetParameterQuantization, nullptr, 100000000},
        {audioMasterGetVendorVersion, nullptr, 5000},
        {audioMasterGetLanguage, nullptr, 1},
        {audioMasterIdle, nullptr, 1},
        {audioMasterIOChanged, nullptr, 1},
        {audioMasterWantMidi, nullptr, 0},
        {audioMasterBeginEdit, nullptr, 0},
        {99, nullptr, 0},
        {audioMasterCanDo, "SendVstMidiEvent", 1},
        {audioMasterCanDo, "receivevstmidievent", 1},
        {audioMasterCanDo, "SUPPLYIDLE", 1},
        {audioMasterCanDo, "sendVstTimeInfo", 1},
        {audioMasterCanDo, "sizeWindow", 1},
        {audioMasterCanDo, "offline", -1},
        {audioMasterCanDo, "sizewindow ", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.opcode);
        // Copied into a writable buffer, because the call takes a pointer that is not const.
        if (r.ptr) std::strcpy(text, r.ptr);
        EXPECT_EQ(hooks.CallHost(r.opcode, 0, 0, r.ptr ? text : nullptr), r.expected);
    }
    EXPECT_EQ(hooks.CallHost(audioMasterGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Ardent Tones");
    EXPECT_EQ(hooks.CallHost(audioMasterGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Cubase VST");
    const auto* arrangement =
        reinterpret_cast<const VstSpeakerArrangement*>(hooks.CallHost(audioMasterGetOutputSpeakerArrangement));
    // The answer is a pointer carried in the integer result, so it is checked before it is read
    // through.
    ASSERT_NE(arrangement, nullptr);
    EXPECT_EQ(arrangement->type, kSpeakerArrStereo);
    EXPECT_EQ(arrangement->speakers[1].type, kSpeakerR);

    // The time of the last block.
    for (bool song : {false, true}) {
        owner.song = song;
        // The time is taken when a block is processed, so a block has to run after the owner's
        // song is switched for the answer to change.
        ASSERT_TRUE(host.Process(48));
        const auto* time = reinterpret_cast<const VstTimeInfo*>(hooks.CallHost(audioMasterGetTime, 0, 0xFFFF));
        ASSERT_NE(time, nullptr);
        // Without a song the host reports a tempo of 100, marked as valid, with the transport
        // stopped.
        EXPECT_EQ(time->tempo, song ? 140.0 : 100.0);
        EXPECT_EQ(time->sampleRate, 48000.0);
        EXPECT_EQ(time->flags & kVstTransportPlaying, song ? kVstTransportPlaying : 0);
        EXPECT_TRUE(time->flags & kVstTempoValid);
    }
    EXPECT_EQ(hooks.CallHost(audioMasterAutomate, 3, 0, nullptr, 0.75f), 0);
    // The edit reaches the owner during the call itself; at this level nothing is posted for
    // later.
    EXPECT_EQ(owner.automated, (std::vector<std::pair<int32_t, float>>{{3, 0.75f}}));
}

// A plug-in asks these from inside its block and from its own threads, while another thread
// may hold the VST lock: the answers come at once, without a lock or an allocation.
TEST(VstHost, QuestionsAPluginAsksNeitherWaitNorAllocate)
{
    const std::string path = Fixture("effect");
    TVSTPlugin host;
    host.LoadPlugin(path);
    ASSERT_TRUE(host.Loaded);
    SongOwner owner;
    owner.song = true;
    host.Owner = &owner;
    // A block is rendered first so that the song's time, with its tempo of 140, is there to be
    // asked for while the lock is held elsewhere.
    ASSERT_TRUE(host.Process(32));
    FixtureHooks hooks(path);
    char known[] = "receiveVstMidiEvent", unknown[] = "sendVstMidiEventFlagIsRealtime";

    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread other([&] {
        // Held until the thread ends. The wait below gives up only the small mutex m, not this
        // lock, so the VST lock stays taken during all the questions.
        std::lock_guard<std::recursive_timed_mutex> vst(cards::VstLock());
        std::unique_lock<std::mutex> l(m);
        held = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> l(m);
        // Waits until the other thread really has the VST lock; without this the questions might
        // be answered before there was anything to wait for.
        cv.wait(l, [&] { return held; });
    }
    {
        tlv_test::RenderScope render;
        // Given no list of expected locks, unlike in the other tests, so that here taking the VST
        // or the idle lock counts too.
        tlv_test::LockScope locks;
        EXPECT_EQ(hooks.CallHost(audioMasterCanDo, 0, 0, known), 1);
        EXPECT_EQ(hooks.CallHost(audioMasterCanDo, 0, 0, unknown), -1);
        const auto* time = reinterpret_cast<const VstTimeInfo*>(hooks.CallHost(audioMasterGetTime));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->tempo, 140.0);
        EXPECT_EQ(hooks.CallHost(audioMasterGetSampleRate), 44100);
        EXPECT_EQ(hooks.CallHost(audioMasterGetBlockSize), cards::kAnnouncedBlockFrames);
        EXPECT_NE(hooks.CallHost(audioMasterGetOutputSpeakerArrangement), 0);
        EXPECT_EQ(locks.Others(), 0u);
        EXPECT_EQ(render.Allocations(), 0u);
    }
    {
        std::lock_guard<std::mutex> l(m);
        // Set under m, so that the other thread cannot miss it between testing the condition and
        // going to sleep.
        release = true;
    }
    cv.notify_all();
    other.join();
}

TEST(VstHost, BusyLockGivesSilenceThenRenders)
{
    TVSTPlugin host;
    host.LoadPlugin(Fixture("effect"));
    ASSERT_TRUE(host.Loaded);
    // The input keeps these samples through the whole test, so the last block can show that
    // rendering is back without filling it again.
    std::fill(host.Inputs()[0], host.Inputs()[0] + 32, 0.5f);
    ASSERT_TRUE(host.Process(32));
    ASSERT_EQ(host.Outputs()[0][0], 0.5f);

    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread gui([&] {
        // Has to be taken by a second thread: the mutex is recursive, so the test's own thread
        // would get it again and Process would not find it busy.
        std::lock_guard<std::recursive_timed_mutex> vst(cards::VstLock());
        std::unique_lock<std::mutex> l(m);
        held = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return held; });
    }
    // Returns after a short bounded wait, with silence rather than the previous block.
    EXPECT_FALSE(host.Process(32));
    // The outputs held 0.5 from the block before; 0 shows that they are cleared on this path as
    // well.
    EXPECT_EQ(host.Outputs()[0][0], 0.0f);
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    gui.join();
    // The refusal leaves nothing behind: once the lock is free the next call renders as before.
    EXPECT_TRUE(host.Process(32));
    EXPECT_EQ(host.Outputs()[0][0], 0.5f);
}

TEST(VstHost, DispatcherCallsAgainstProcessEndWithoutDeadlock)
{
    TVSTPlugin host;
    host.LoadPlugin(Fixture("synth"));
    ASSERT_TRUE(host.Loaded);
    std::atomic<bool> done{false};
    std::atomic<int> rendered{0};
    std::thread audio([&] {
        while (!done) {
            host.QueueMidi(0x90, 60, 100);
            // Process returns false when it cannot get its lock in time, so only blocks that were
            // really rendered are counted.
            if (host.Process(32)) ++rendered;
        }
    });
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        // The indices go round the four parameters and three programs of the fixture, so each call
        // gets past the range checks into the plug-in.
        host.GetParamName(i % 4, name);
        host.SetProgram(i % 3);
        host.AllNotesOff(0);
        // Takes the idle lock by itself, waiting 200 milliseconds at most, and gives it back at
        // the end of each round. The audio thread takes both locks in each block, so the two
        // threads keep meeting on them in different orders.
        cards::TimedLock idle(cards::IdleLock(), std::chrono::milliseconds(200));
    }
    // The audio thread has rendered at least once more after the GUI side finished.
    const int before = rendered;
    // There is no time limit here: a deadlock would show as a test that never ends.
    while (rendered == before)
        std::this_thread::yield();
    // Cleared for stopping only after the loop above has seen one more block; the thread is then
    // joined before the host it uses goes away.
    done = true;
    audio.join();
    SUCCEED();
}

// ---- Debian's plug-ins ----

struct RealCase {
    const char* path;
    const char* name;
    int32_t outputs;
    bool vstEntry; // "VSTPluginMain", else "main"
};

TEST(VstHostReal, LoadsRealPlugins)
{
    const RealCase cases[] = {
        {cards_test::kLspDelay, "LSP Artistic Delay Mono", 2, true},
        {cards_test::kFreeverb, "MaFreeverb", 1, false},
        {cards_test::kDragonflyHall, "Dragonfly", 2, false},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.path);
        TLV_NEED(cards_test::Have(c.path), c.path);
        const cards::ElfScan scan = cards::ScanElf(c.path);
        EXPECT_TRUE(scan.Valid);
        EXPECT_EQ(scan.HasVstEntry, c.vstEntry);
        EXPECT_EQ(scan.HasMain, !c.vstEntry);
        TVSTPlugin host;
        host.LoadPlugin(c.path);
        ASSERT_TRUE(host.Loaded);
        EXPECT_NE(host.Name.find(c.name), std::string::npos) << host.Name;
        EXPECT_NE(host.Vendor, "Unknown Vendor");
        EXPECT_GT(host.ParameterCount, 0);
        // Read from the plug-in's own record and not from OutputCount, which the host raises to
        // two for a plug-in with a single output.
        EXPECT_EQ(host.Effect->numOutputs, c.outputs);
        EXPECT_FALSE(host.IsSynth);
        EXPECT_TRUE(host.CanReplace);
        std::string name, label, display;
        EXPECT_TRUE(host.GetParamName(0, name));
        EXPECT_NE(name, "Unnamed");
        EXPECT_TRUE(host.GetParamLabel(0, label));
        EXPECT_TRUE(host.GetParamDisplay(0, display));
        EXPECT_FALSE(display.empty());
        float before = -1, after = -1;
        ASSERT_TRUE(host.GetParameter(0, before));
        // The target always lies at least 0.25 from the present value: 0.6 goes to 0.25 and 0.5
        // goes to 0.75. A call that changed nothing would therefore fail the check below.
        const float target = before > 0.5f ? 0.25f : 0.75f;
        ASSERT_TRUE(host.SetParameter(0, target));
        ASSERT_TRUE(host.GetParameter(0, after));
        EXPECT_NEAR(after, target, 0.02f);
    }
}

// Expects at least one sample, since it divides by their number. The sum is kept in double so that
// tens of thousands of small squares add up without much loss.
double Rms(const std::vector<float>& x)
{
    double s = 0;
    for (float v : x)
        s += double(v) * v;
    return std::sqrt(s / double(x.size()));
}

TEST(VstHostReal, SineThroughReverbChangesItsLevel)
{
    TLV_NEED(cards_test::Have(cards_test::kFreeverb), cards_test::kFreeverb);
    TVSTPlugin host;
    host.SetFormat(2, 44100, MakeRateInfo(44100, 441));
    host.LoadPlugin(cards_test::kFreeverb);
    ASSERT_TRUE(host.Loaded);
    std::vector<float> in, out;
    int64_t n = 0;
    for (int block = 0; block < 100; ++block) {
        // The frame number n runs on across the blocks, so the sine has no jump at a block's edge
        // that would add clicks to the signal. The hundred blocks of 441 make one second.
        for (int i = 0; i < 441; ++i, ++n) {
            const float s = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(n) / 44100.0));
            host.Inputs()[0][i] = host.Inputs()[1][i] = s;
            in.push_back(s);
        }
        ASSERT_TRUE(host.Process(441));
        out.insert(out.end(), host.Outputs()[0], host.Outputs()[0] + 441);
    }
    const double a = Rms(in), b = Rms(out);
    EXPECT_GT(b, 0.0);
    // The difference is taken relative to the input's level, so a plug-in that merely passed the
    // signal through would give 0 and fail.
    EXPECT_GT(std::abs(b - a) / a, 0.01) << a << " " << b;
}

TEST(VstHostReal, SynthPlaysANoteAndDecays)
{
    TLV_NEED(cards_test::Have(cards_test::kKars), cards_test::kKars);
    TVSTPlugin host;
    host.SetFormat(2, 44100, MakeRateInfo(44100, 441));
    host.LoadPlugin(cards_test::kKars);
    ASSERT_TRUE(host.Loaded);
    ASSERT_TRUE(host.IsSynth && host.ReceivesMidi);
    // Renders 441 frames, a hundredth of a second, and returns the level of the first output. Each
    // call moves the plug-in's time on, so the order of the calls below matters.
    const auto block = [&] {
        EXPECT_TRUE(host.Process(441));
        return Rms(std::vector<float>(host.Outputs()[0], host.Outputs()[0] + 441));
    };
    // Exactly zero before any note, which shows that the level measured next comes from the note.
    EXPECT_EQ(block(), 0.0);
    host.QueueMidi(0x90, 60, 120);
    double early = 0;
    // The loudest of ten blocks, a tenth of a second, so that a slow attack or a quiet first block
    // does not matter.
    for (int b = 0; b < 10; ++b)
        early = std::max(early, block());
    EXPECT_GT(early, 1e-3);
    host.QueueMidi(0x80, 60, 0);
    double late = 0;
    // Keeps just the last of 300 blocks, three seconds after the note-off, which has to be below a
    // tenth of the early peak.
    for (int b = 0; b < 300; ++b)
        late = block();
    EXPECT_LT(late, early * 0.1);
}

} // namespace
