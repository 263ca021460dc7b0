/*
 * Exports small designs as shared libraries and checks how they behave once loaded. Most tests go
 * through TVSTPlugin, which loads the library and holds the effect record; DirectHost borrows that
 * record to render in freely chosen block lengths, and the last test opens the library itself and
 * calls its entry points. Exported supplies a ready library file and has to outlive whatever loads
 * it. In both ways of playing, the sample rate is set and the effect switched on before a note is
 * sent, and only then are blocks processed.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/param_info.h"
#include "plugins/vst_abi.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_plugin.h"
#include "program_process.h"
#include "require_tools.h"
#include "support/core_design.h"
#include "test_files.h"

namespace {

using vst_test::SineDesign;

constexpr int32_t kRate = 44100;

// Largest absolute sample in the half-open range From to To, cut off at the end of V. An empty
// range gives 0.
float Peak(const std::vector<float>& V, size_t From, size_t To)
{
    float p = 0;
    for (size_t i = From; i < To && i < V.size(); ++i)
        p = std::max(p, std::fabs(V[i]));
    return p;
}

// Calls straight into the effect record, in host blocks of any length.
struct DirectHost {
    // Borrows the record, so the TVSTPlugin that loaded it must live longer than this object. The
    // rate goes in before the effect is switched on, and both happen before the first note or
    // block.
    explicit DirectHost(AEffect* E) : Effect(E)
    {
        Dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
        Dispatch(effMainsChanged, 0, 1);
    }
    intptr_t Dispatch(int32_t Opcode, int32_t Index = 0, intptr_t Value = 0, void* Ptr = nullptr, float Opt = 0)
    {
        return Effect->dispatcher(Effect, Opcode, Index, Value, Ptr, Opt);
    }
    void Send(uint8_t Status, uint8_t Key, uint8_t Velocity) { vst_test::SendMidi(Effect, Status, Key, Velocity); }
    // Frames frames of the left output in blocks of Block.
    std::vector<float> Render(int32_t Frames, int32_t Block)
    {
        // The buffers hold one block and are reused, so each block is appended to the result
        // before the next call overwrites it.
        std::vector<float> left(static_cast<size_t>(Block)), right(static_cast<size_t>(Block)), all;
        float* outs[2] = {left.data(), right.data()};
        for (int32_t done = 0; done < Frames; done += Block) {
            // The last block may be short: 30000 frames in blocks of 8192 make three full blocks
            // and one of 5424.
            const int32_t n = std::min(Block, Frames - done);
            // Passes no input buffers, so it suits only effects without inputs.
            Effect->processReplacing(Effect, nullptr, outs, n);
            all.insert(all.end(), left.begin(), left.begin() + n);
        }
        return all;
    }
    AEffect* Effect;
};

struct Exported {
    // Runs after all members are initialised, so the directory, path and design are ready. Dir
    // must stay declared before Library, whose initialiser uses it.
    Exported() { design.Export(Library); }
    tlv_test::TempDir Dir;
    std::string Library = Dir.File("Sine.so");
    SineDesign design;
};

TEST(PluginCore, ExportedDesignLoadsInOurHostAndPlaysA440)
{
    Exported x;
    TVSTPlugin host;
    host.LoadPlugin(x.Library);
    ASSERT_TRUE(host.Loaded);
    EXPECT_EQ(host.Name, "Sine") << "an untitled design is named after its library";
    EXPECT_EQ(host.Vendor, "Tolvane");
    EXPECT_TRUE(host.IsSynth);
    EXPECT_TRUE(host.ReceivesMidi);
    EXPECT_TRUE(host.ProgramChunks);
    EXPECT_EQ(host.Effect->numInputs, 0);
    EXPECT_EQ(host.Effect->numOutputs, 2);
    const std::string id = x.design.Root().UniqueId();
    ASSERT_GE(id.size(), 4u);
    EXPECT_EQ(host.Effect->uniqueID, FourCC(id[0], id[1], id[2], id[3])) << "the design's own id";
    EXPECT_EQ(host.Dispatcher(effGetVendorVersion, 0, 0, nullptr, 0), 1) << "a blank version exports as 1";

    constexpr int32_t kBlock = 256;
    host.SetFormat(2, kRate, MakeRateInfo(kRate, kBlock));
    host.Activate();
    // Note on for key 69, the A at 440 Hz, at full velocity.
    host.QueueMidi(0x90, 69, 127);
    std::vector<float> left;
    auto play = [&](int32_t Ms) {
        // Plays whole blocks only: 500 ms is 22050 frames, which gives 86 blocks or 22016 samples.
        for (int32_t n = 0; n < Ms * kRate / 1000 / kBlock; ++n) {
            ASSERT_TRUE(host.Process(kBlock));
            left.insert(left.end(), host.Outputs()[0], host.Outputs()[0] + kBlock);
        }
    };
    play(500);
    // Skips the first 4410 samples, a tenth of a second, so the start of the envelope doesn't
    // affect the measurement.
    EXPECT_NEAR(vst_test::MeasuredFrequency(left, kRate / 10, left.size(), kRate), 440.0, 0.5);
    EXPECT_GT(Peak(left, kRate / 10, left.size()), 0.3f) << "the held note sounds at the sustain level";
    const size_t released = left.size();
    host.QueueMidi(0x80, 69, 0);
    play(300);
    // Leaves 2205 samples, 50 ms, for the release to fade; after that the output must be exactly
    // zero, not just quiet.
    EXPECT_EQ(Peak(left, released + kRate / 20, left.size()), 0.0f) << "silent after the release";
    host.Deactivate();
}

TEST(PluginCore, HostBlockLengthsGiveTheSameSamples)
{
    Exported x;
    constexpr int32_t kFrames = 30000;
    std::vector<float> reference;
    // The first length sets the reference. Apart from 1 and 10000, the lengths don't divide 30000,
    // so they also end in a short block: 37 leaves 30 frames.
    for (const int32_t block : {512, 1, 37, 8192, 10000}) {
        SCOPED_TRACE(block);
        // A fresh instance each round starts the note from the same state, which lets the samples
        // be compared for exact equality.
        TVSTPlugin host;
        host.LoadPlugin(x.Library);
        ASSERT_TRUE(host.Loaded);
        DirectHost h(host.Effect);
        h.Send(0x90, 69, 127);
        const std::vector<float> out = h.Render(kFrames, block);
        ASSERT_EQ(out.size(), size_t(kFrames));
        EXPECT_GT(Peak(out, 0, out.size()), 0.3f);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ(out, reference);
    }
}

TEST(PluginCore, TwoLibrariesAndTwoInstancesPlayTheirOwnDesigns)
{
    Exported a;
    SineDesign other;
    // The spaces around the caption must be gone from the name the host sees.
    other.Root().FileFields.Caption = "  Second Sine ";
    other.Root().FileFields.DesignerName = "Mara";
    other.Root().FileFields.PluginVersion = "12";
    // Only the first four characters reach the effect's numeric id.
    other.Root().SetUniqueId("Qw7zXY");
    const std::string second = a.Dir.File("Second.so");
    other.Export(second);

    // one and twin load the same file, which checks that instances of one library share no voices;
    // two checks the same across libraries.
    TVSTPlugin one, two, twin;
    one.LoadPlugin(a.Library);
    two.LoadPlugin(second);
    twin.LoadPlugin(a.Library);
    ASSERT_TRUE(one.Loaded && two.Loaded && twin.Loaded);
    EXPECT_EQ(two.Name, "Second Sine");
    EXPECT_EQ(two.Vendor, "Mara");
    EXPECT_EQ(two.Effect->uniqueID, FourCC('Q', 'w', '7', 'z'));
    EXPECT_EQ(two.Dispatcher(effGetVendorVersion, 0, 0, nullptr, 0), 12);
    EXPECT_EQ(one.Name, "Sine");
    EXPECT_NE(one.Effect, twin.Effect);

    // A note on one instance leaves the others silent.
    DirectHost h1(one.Effect), h2(two.Effect), h3(twin.Effect);
    h1.Send(0x90, 69, 127);
    EXPECT_GT(Peak(h1.Render(4410, 441), 0, 4410), 0.3f);
    EXPECT_EQ(Peak(h2.Render(4410, 441), 0, 4410), 0.0f);
    EXPECT_EQ(Peak(h3.Render(4410, 441), 0, 4410), 0.0f);
}

TEST(PluginCore, CapabilitiesAndOutputPins)
{
    Exported x;
    TVSTPlugin host;
    host.LoadPlugin(x.Library);
    ASSERT_TRUE(host.Loaded);
    struct Case {
        const char* Text;
        intptr_t Answer;
    } cases[] = {{"receiveVstEvents", 1}, {"RECEIVEVSTMIDIEVENT ", 1}, {"sendVstEvents", -1}, {"", -1}};
    // Matching ignores case and a trailing space; an unknown or empty text answers -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The dispatcher takes a non-const pointer, so the literal is copied into a writable
        // buffer.
        char text[64] = {};
        std::strcpy(text, c.Text);
        EXPECT_EQ(host.Dispatcher(effCanDo, 0, 0, text, 0), c.Answer);
    }
    // Mirrors the record the plug-in fills: 64 + 4 + 60 = 128 bytes. The assertion guards that
    // size, since a smaller one could be written past its end.
    struct Pin {
        char label[64];
        int32_t flags;
        char rest[60];
    } pin{};
    static_assert(sizeof(Pin) == 128);
    // Pin indexes start at 0, so index 1 is labelled IO 2, and index 2 is past the last of the two
    // outputs.
    EXPECT_EQ(host.Dispatcher(34, 1, 0, &pin, 0), 1);
    EXPECT_STREQ(pin.label, "IO 2");
    EXPECT_EQ(pin.flags, 3) << "active and stereo";
    EXPECT_EQ(host.Dispatcher(34, 2, 0, &pin, 0), 0);
}

TEST(PluginCore, TheBareImageOpensAsAnEmptyPlugin)
{
    TVSTPlugin host;
    // Loads the image that Export writes designs onto, here with no design added.
    host.LoadPlugin(TLV_VSTCORE_IMAGE);
    ASSERT_TRUE(host.Loaded);
    EXPECT_EQ(host.Name, "Tolvane FX");
    EXPECT_EQ(host.Effect->numInputs, 0);
    EXPECT_EQ(host.Effect->numOutputs, 0);
    EXPECT_EQ(host.Effect->numParams, 0);
    EXPECT_EQ(host.Effect->numPrograms, 0);
}

TEST(PluginCore, ProgramsFromPresetsSurviveAChunkRoundTrip)
{
    tlv_test::TempDir dir;
    SineDesign d;
    // The unnamed preset in the middle still counts as a program, so Bright stays at index 2.
    for (const char* name : {"Warm", "", "Bright"})
        d.Root().Presets().Add().Name = name;
    d.Root().SetUniqueId(" ab ");
    const std::string library = dir.File("Presets.so");
    d.Export(library);
    TVSTPlugin host;
    host.LoadPlugin(library);
    ASSERT_TRUE(host.Loaded);
    EXPECT_EQ(host.Effect->numPrograms, 3);
    const std::string derived = sct::DerivedUniqueId("Presets");
    EXPECT_EQ(host.Effect->uniqueID, FourCC(derived[0], derived[1], derived[2], derived[3]))
        << "an id shorter than four letters is made from the plug-in's name";
    std::string name;
    ASSERT_TRUE(host.GetProgramNameIndexed(0, name));
    EXPECT_EQ(name, "Warm");
    ASSERT_TRUE(host.GetProgramNameIndexed(2, name));
    EXPECT_EQ(name, "Bright");
    EXPECT_FALSE(host.GetProgramNameIndexed(3, name));

    void* data = nullptr;
    const intptr_t size = host.Dispatcher(effGetChunk, 0, 0, &data, 0);
    ASSERT_GT(size, 0);
    // Copies the bytes out at once, because the buffer belongs to the plug-in and later calls may
    // change it.
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    // Renaming between reading and restoring the chunk means the old name has to come from the
    // chunk.
    host.SetProgramName("Changed");
    std::vector<uint8_t> copy = chunk;
    ASSERT_EQ(host.Dispatcher(effSetChunk, 0, intptr_t(copy.size()), copy.data(), 0), 1);
    ASSERT_TRUE(host.GetProgramNameIndexed(0, name));
    EXPECT_EQ(name, "Warm");
}

TEST(PluginCore, LibraryExportsOnlyItsEntriesAndNeedsNoQtOrSound)
{
    TLV_NEED_TOOLS("nm", "readelf");
    std::string symbols, dynamic;
    ASSERT_EQ(tlv_test::RunProgram({"nm", "-D", "--defined-only", TLV_VSTCORE_IMAGE}, &symbols), 0);
    std::vector<std::string> names;
    // Takes the text after the last space of each nm line, so "0000 T main" gives "main". A last
    // line without a newline is read to the end and stops the loop.
    for (size_t at = 0; at < symbols.size();) {
        const size_t end = symbols.find('\n', at);
        const std::string line = symbols.substr(at, end - at);
        if (!line.empty()) names.push_back(line.substr(line.rfind(' ') + 1));
        at = end == std::string::npos ? symbols.size() : end + 1;
    }
    // Sorting is by byte value, which puts the capital V before the m.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VSTPluginMain", "main"}));
    ASSERT_EQ(tlv_test::RunProgram({"readelf", "-d", TLV_VSTCORE_IMAGE}, &dynamic), 0);
    // Each name is searched for as a substring of the dynamic section, so it matches whatever
    // prefix or version the library's file name carries.
    for (const char* library : {"Qt", "asound", "jack", "sndfile", "mpg123", "vorbis", "mp3lame"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(dynamic.find(library), std::string::npos);
    }
}

TEST(PluginCore, OurScannerListsTheExportedPlugin)
{
    Exported x;
    cards::SetVstProbeProgram(TLV_VST_PROBE);
    TVSTDllInfo info;
    std::string error;
    ASSERT_TRUE(cards::ProbeVstLibrary(x.Library, info, &error)) << error;
    EXPECT_TRUE(info.IsVST);
    EXPECT_TRUE(info.IsSynth);
    EXPECT_EQ(info.Name, "Sine");
}

// A global, because the host callback is a plain function with no place for the test's own data.
intptr_t gHostVersion = 0;
intptr_t VersionOnlyHost(AEffect*, int32_t Opcode, int32_t, intptr_t, void*, float)
{
    return Opcode == audioMasterVersion ? gHostVersion : 0;
}

// Closes a library opened for one test.
struct OpenedLibrary {
    // RTLD_NOW resolves every function at opening, so a missing one shows as a null handle here
    // and not in a later call.
    explicit OpenedLibrary(const std::string& Path) : Handle(dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~OpenedLibrary()
    {
        if (Handle) dlclose(Handle);
    }
    void* Handle;
};

TEST(PluginCore, BothEntriesMakeAnEffectOnlyForAHostThatAnswersItsVersion)
{
    Exported x;
    // Declared after x, so the library is closed before its directory is removed.
    OpenedLibrary lib(x.Library);
    ASSERT_NE(lib.Handle, nullptr) << dlerror();
    for (const char* entry : {"VSTPluginMain", "main"}) {
        SCOPED_TRACE(entry);
        auto make = reinterpret_cast<VstEntryProc>(dlsym(lib.Handle, entry));
        ASSERT_NE(make, nullptr);
        // A host that answers 0 and a missing callback must both yield no effect, through either
        // entry.
        gHostVersion = 0;
        EXPECT_EQ(make(&VersionOnlyHost), nullptr);
        EXPECT_EQ(make(nullptr), nullptr);
        gHostVersion = 2400;
        AEffect* e = make(&VersionOnlyHost);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->magic, kEffectMagic);
        EXPECT_EQ(e->numOutputs, 2);
        EXPECT_TRUE(e->flags & effFlagsIsSynth);
        EXPECT_TRUE(e->flags & effFlagsCanReplacing);
        EXPECT_TRUE(e->flags & effFlagsProgramChunks);
        // Closing ends the effect's life, so e isn't used afterwards. It must happen while the
        // library is still open, since the dispatcher's code lives there.
        EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0), 1);
    }
}

} // namespace
