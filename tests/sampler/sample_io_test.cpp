/*
 * Takes 16-bit wave files through import, normalising, stereo splitting, saving, recording and
 * editing, and checks the samples and messages that come out. A python script writes the input
 * files and reads saved ones back, so the expectations do not rest on the library's own reader
 * alone. In the fixture, Import puts a file into the bank and Values reads its numbers back.
 * Dialog answers are scripted before the command that asks for them runs. Tests that swap a hook
 * or point the bank at a local engine must undo this before their locals go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
#include "message_log.h"
#include "require_tools.h"
#include "restore_hooks.h"
#include "sampler/sample_io.h"
#include "sampler/sampler_bank.h"
#include "sampler/sampler_hooks.h"
#include "scripted_user_interface.h"
#include "soundengine/sound_engine_types.h"
#include "test_files.h"

namespace {

// Each value is followed by a comma, the last one too: {1, -2} gives "1,-2,", and an empty list
// gives an empty text.
std::string Join(const std::vector<int>& values)
{
    std::string s;
    for (int v : values)
        s += std::to_string(v) + ",";
    return s;
}

// A 16-bit wave file by the python writer; loop = {unity, fraction, type, start, end}.
std::string WriteWaveFile(const tlv_test::TempDir& dir, const std::string& name, int channels,
                          const std::vector<int>& values, const std::vector<int>& loop = {})
{
    const std::string path = dir.File(name);
    std::vector<std::string> argv = {tlv_test::kSystemPython,
                                     tlv_test::SourcePath("tests/sampler/wave_smpl.py"),
                                     "write",
                                     path,
                                     std::to_string(channels),
                                     "44100",
                                     Join(values)};
    for (int v : loop)
        argv.push_back(std::to_string(v));
    // EXPECT, not ASSERT, since gtest's ASSERT macros need a function returning void. The path
    // therefore comes back even if the writer failed.
    EXPECT_EQ(tlv_test::RunProgram(argv), 0);
    return path;
}

std::string ReadWaveFile(const std::string& path)
{
    std::string text;
    EXPECT_EQ(tlv_test::RunProgram(
                  {tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/wave_smpl.py"), "read", path}, &text),
              0)
        << text;
    return text;
}

class SampleIO : public ::testing::Test {
protected:
    void SetUp() override { InitZoneDefaults(); }
    // The sample joins the bank before the file is read, and a failed import is recorded without
    // stopping the test. The pointer belongs to the bank; tests keep using it while further
    // samples are added, so adding must not move the existing ones.
    TSBSample* Import(const std::string& path, bool normalise = false)
    {
        TSBSample* s = bank.Samples.AddSample();
        EXPECT_GE(smp::ImportWave(*s, bank.Samples, path, true, normalise, 0), 0);
        return s;
    }
    // Header.Length counts single values, not frames, for an imported stereo file: Beta.wav with
    // {1, 2} in two channels is expected back as both numbers. Length must not exceed the size of
    // Wave.Data, as the end iterator is computed from it.
    std::vector<int> Values(const TSBSample& s) const
    {
        return std::vector<int>(s.Wave.Data.begin(), s.Wave.Data.begin() + s.Header.Length);
    }
    tlv_test::TempDir dir;
    TSamplerBank bank;
};

TEST_F(SampleIO, WrittenWavesCarryTheirLoopAndComeBackEqual)
{
    TLV_NEED_TOOLS("sndfile-info");
    tlv_test::MessageLog messages;
    struct Case {
        uint8_t mode;
        uint32_t start, end;
        const char* loop; // as the python reader prints it, "" for none
    };
    // Header and file number the loops differently: mode 1 is written as type 0, mode 2 as 2 and
    // mode 3 as 1. The span 10 to 50 reaches past the eight values of the sample, yet SaveWave has
    // to write it as it stands.
    const Case cases[] = {{1, 10, 50, "loop 0 10 50\n"},
                          {2, 10, 50, "loop 2 10 50\n"},
                          {3, 10, 50, "loop 1 10 50\n"},
                          {0, 10, 50, ""}, // a span without a mode writes no loop: it comes back not looping
                          {0, 0, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TSBSample* s = Import(WriteWaveFile(dir, "in.wav", 1, {1, -2, 300, -32768, 32767, 5, 6, 7}));
        s->Header.RootKey = 64;
        s->Header.FineTune = -7;
        s->Header.LoopMode = c.mode;
        s->Header.LoopStart = c.start;
        s->Header.LoopEnd = c.end;
        const std::string out = dir.File("out.wav");
        ASSERT_GT(smp::SaveWave(*s, out), 0);
        std::string info;
        EXPECT_EQ(tlv_test::RunProgram({"sndfile-info", out}, &info), 0);
        EXPECT_NE(info.find("Channels    : 1"), std::string::npos) << info;
        // An empty loop text has the terminating zero at c.loop[0], which picks the branch without
        // a loop. The last number of the smpl line is the loop count: mode 3 expects "smpl 64 -7
        // 1" and then "loop 1 10 50", mode 0 expects "smpl 64 -7 0" alone, with key and tuning
        // still written.
        const std::string loops = c.loop[0] ? "smpl 64 -7 1\n" + std::string(c.loop) : "smpl 64 -7 0\n";
        EXPECT_EQ(ReadWaveFile(out), "format 1 44100 16\nvalues 8\n" + loops);
        // The loop points are not compared after this second import: it holds them inside the
        // sample, so 10 to 50 cannot return for eight values.
        TSBSample* back = Import(out);
        EXPECT_EQ(Values(*back), Values(*s));
        EXPECT_EQ(back->Header.RootKey, 64);
        EXPECT_EQ(back->Header.FineTune, -7);
        EXPECT_EQ(back->Header.LoopMode, c.mode);
    }
    EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(SampleIO, NormalisingScalesToTheLargestMagnitude)
{
    struct Case {
        const char* what;
        std::vector<int16_t> in, out;
    };
    // The factor is 32767 / peak, and halves round away from zero. With peak 16384, -8192 becomes
    // -16383.5 and so -16384, and 1 becomes 1.99994 and so 2. With peak 32768, 16384 becomes
    // 16383.5 and so 16384. Silence has peak 0, which must not be divided by. A magnitude of 32768
    // does not fit an int16_t, so it needs a wider type.
    const Case cases[] = {
        {"16384 doubles", {16384, -8192, 1}, {32767, -16384, 2}},
        {"silence", {0, 0, 0}, {0, 0, 0}},
        {"-32768", {-32768, 16384, 32767}, {-32767, 16384, 32766}},
    };
    // Taken by value, since NormaliseValues writes into the array it is given and the table is
    // const.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        smp::NormaliseValues(c.in.data(), uint32_t(c.in.size()));
        EXPECT_EQ(c.in, c.out);
    }
}

TEST_F(SampleIO, FilesThatCannotComeInAreRefusedWithTheirMessage)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("does not exist.", mrOk);
    TSBSample* s = bank.Samples.AddSample();
    s->Header.Length = 1;
    EXPECT_EQ(smp::ImportWave(*s, bank.Samples, dir.File("missing.wav"), true, false, 0), -1);
    const std::string six = WriteWaveFile(dir, "six.wav", 6, std::vector<int>(60, 5));
    ui.ExpectMessage("more than two channels", mrOk).ExpectMessage("Only MONO or STEREO Files can be imported", mrOk);
    EXPECT_EQ(smp::ImportWave(*s, bank.Samples, six, true, false, 0), -1);
    EXPECT_EQ(s->Header.Length, 1u); // the sample keeps what it had
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(SampleIO, LoopPointsFromTheFileAreHeldInsideTheSample)
{
    tlv_test::MessageLog messages;
    struct Case {
        int type, start, end;
        uint8_t mode;
        uint32_t loopStart, loopEnd;
    };
    // Ten values make 9 the last index. File types 0, 1 and 2 give modes 1, 3 and 2; type 5 gives
    // mode 0 but keeps its span. An empty span 4 to 4 turns the loop off and ends at 5. Ends of 30
    // and 99 come down to 9. A start of 20 falls back to 0, a start of 9 moves to 8, and a start
    // of 10 becomes 9.
    const Case cases[] = {
        {0, 2, 6, 1, 2, 6},   {1, 2, 6, 3, 2, 6},  {2, 2, 6, 2, 2, 6},  {5, 2, 6, 0, 2, 6},   {0, 4, 4, 0, 4, 5},
        {0, 20, 30, 1, 0, 9}, {0, 3, 99, 1, 3, 9}, {0, 9, 99, 1, 8, 9}, {0, 10, 99, 1, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.start) + " " + std::to_string(c.end));
        TSBSample* s =
            Import(WriteWaveFile(dir, "loop.wav", 1, std::vector<int>(10, 3), {61, 0, c.type, c.start, c.end}));
        EXPECT_EQ(s->Header.RootKey, 61);
        EXPECT_EQ(s->Header.LoopMode, c.mode);
        EXPECT_EQ(s->Header.LoopStart, c.loopStart);
        EXPECT_EQ(s->Header.LoopEnd, c.loopEnd);
    }
    // Without sampler information: root key 60, no loop, the whole sample as its span.
    TSBSample* plain = Import(WriteWaveFile(dir, "plain.wav", 1, std::vector<int>(10, 3)));
    EXPECT_EQ(plain->Header.RootKey, 60);
    EXPECT_EQ(plain->Header.LoopMode, 0);
    EXPECT_EQ(plain->Header.LoopEnd, 9u);
}

TEST_F(SampleIO, StereoSplitsIntoLinkedSamplesWithRightZones)
{
    tlv_test::MessageLog messages;
    TSBSample* s = Import(WriteWaveFile(dir, "Pad.wav", 2, {1, -1, 2, -2, 3, -3}));
    const int32_t leftId = s->Header.Id;
    TSBInstrument* instrument = bank.Instruments.AddInstrument();
    TSBInstrumentZone* a = instrument->AddZoneForSample(s);
    a->Params.Pan = 0.3f;
    TSBInstrumentZone* b = instrument->AddZoneForSample(s);
    instrument->AddZone(); // a zone of another sample stays where it is
    ASSERT_TRUE(smp::SplitStereo(bank, s, true));
    ASSERT_EQ(bank.Samples.Count(), 2);
    TSBSample* r = bank.Samples.Get(1);
    EXPECT_EQ(s->Name(), "Pad(L)");
    EXPECT_EQ(r->Name(), "Pad(R)");
    // The file interleaves its channels, so 1, -1, 2, -2, 3, -3 leaves 1, 2, 3 in the original
    // sample, now the left one, and puts the negatives into the new right one.
    EXPECT_EQ(Values(*s), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(Values(*r), std::vector<int>({-1, -2, -3}));
    EXPECT_EQ(s->Channels(), 1);
    // Copies: the packed header's 16-bit fields sit at odd offsets.
    EXPECT_EQ(int(s->Header.LinkType), 4);
    // LinkId has 16 bits and Id has 32, so the ids are cut the same way before comparing; an id of
    // 65537 would be linked as 1.
    EXPECT_EQ(int(s->Header.LinkId), int(uint16_t(r->Header.Id)));
    EXPECT_EQ(int(r->Header.LinkType), 2);
    EXPECT_EQ(int(r->Header.LinkId), int(uint16_t(leftId)));
    // A zone of the split sample is followed by its new right zone: a, right of a, b, right of b,
    // then the zone without this sample. Pan 0.3 is mirrored to 1 - 0.3 = 0.7, while the zone left
    // at the default goes to 0.0 and its partner to 1.0.
    ASSERT_EQ(instrument->Count(), 5);
    EXPECT_EQ(instrument->Get(0), a);
    EXPECT_EQ(instrument->Get(1)->Sample(), r);
    EXPECT_FLOAT_EQ(instrument->Get(1)->Params.Pan, 0.7f);
    EXPECT_EQ(instrument->Get(2), b);
    EXPECT_FLOAT_EQ(b->Params.Pan, 0.0f);
    EXPECT_FLOAT_EQ(instrument->Get(3)->Params.Pan, 1.0f);
    EXPECT_EQ(instrument->Get(3)->Name, "Pad(R)");
    EXPECT_EQ(instrument->Get(4)->Sample(), nullptr);
    EXPECT_FALSE(smp::SplitStereo(bank, s, true)); // mono now
}

TEST_F(SampleIO, SetScaleForAllTakesValuesFromOneThousandBelow32768)
{
    bank.Samples.AddSample()->Header.Scale = 0.5f;
    struct Case {
        const char* text;
        bool accept;
        float scale;
    };
    // The entry is a divisor: 1000 sets 1 / 1000 = 0.001. 32768 itself is out of range, and 999,
    // an empty entry and a cancelled 1000 change nothing either. The entry that takes effect comes
    // last, because the rounds share one sample and the earlier ones expect its 0.5 untouched.
    for (const Case& c : {Case{"32768", true, 0.5f}, Case{"999", true, 0.5f}, Case{"1000", false, 0.5f},
                          Case{"", true, 0.5f}, Case{"1000", true, 0.001f}}) {
        SCOPED_TRACE(c.text);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Between 1000 and 32768", c.accept, c.text);
        smp::SetScaleForAll(bank.Samples);
        EXPECT_FLOAT_EQ(bank.Samples.Get(0)->Header.Scale, c.scale);
    }
}

// The work folder the decoder writes into, empty again after each command.
struct WorkFolder {
    // The initialiser list saves the global before the body overwrites it. The destructor puts it
    // back before dir is destroyed, so the global stops naming the folder first.
    WorkFolder() : kept(AudioTempFolder) { AudioTempFolder = dir.Path(); }
    ~WorkFolder() { AudioTempFolder = kept; }
    bool Empty() const { return std::filesystem::is_empty(dir.Path()); }
    tlv_test::TempDir dir;
    std::string kept;
};

TEST_F(SampleIO, ImportAndReplaceCommandsFollowTheAnswersAndLeaveNoWorkFile)
{
    WorkFolder work;
    const std::string quiet = WriteWaveFile(dir, "Quiet.wav", 1, {100, -50, 25});
    const std::string other = WriteWaveFile(dir, "Other.wav", 1, {7, 7});
    int changed = 0;
    const auto banksChanged = [&] { ++changed; };
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, quiet).ExpectMessage("Normalize sample/s on import?", mrYes);
        EXPECT_TRUE(smp::ImportSamples(bank, banksChanged));
        EXPECT_TRUE(ui.AllAnswered());
    }
    ASSERT_EQ(bank.Samples.Count(), 1);
    TSBSample& s = *bank.Samples.Get(0);
    EXPECT_EQ(s.Name(), "Quiet");
    // Normalised by 32767 / 100: -50 becomes -16383.5 and rounds to -16384, 25 becomes 8191.75 and
    // rounds to 8192.
    EXPECT_EQ(Values(s), std::vector<int>({32767, -16384, 8192}));
    EXPECT_TRUE(work.Empty());
    const int32_t id = s.Header.Id;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, other).ExpectMessage("Normalize sample?", mrNo);
        EXPECT_TRUE(smp::ReplaceSample(bank, s, banksChanged));
    }
    // Replacing swaps the content inside the same sample object: the reference s stays usable, the
    // id stays, and the length goes from three values to two.
    EXPECT_EQ(Values(s), std::vector<int>({7, 7}));
    EXPECT_EQ(s.Header.Id, id);
    {
        // A file that cannot come in leaves the sample as it was.
        tlv_test::MessageLog ui; // every message answered OK, so no normalising
        const std::string broken = dir.File("broken.wav");
        tlv_test::WriteFileText(broken, "RIFF nonsense");
        ui.ExpectOpenFile(true, broken);
        EXPECT_FALSE(smp::ReplaceSample(bank, s, banksChanged));
        EXPECT_EQ(Values(s), std::vector<int>({7, 7}));
        EXPECT_EQ(ui.Texts.back(),
                  "The file cannot be imported. The program did not understand the format of the file.");
        // A cancelled dialog changes nothing.
        ui.ExpectOpenFile(false);
        EXPECT_FALSE(smp::ImportSamples(bank, banksChanged));
    }
    EXPECT_EQ(bank.Samples.Count(), 1);
    // One call for the import and one for the replacement; the refused file and the cancelled
    // dialog must not report a change.
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(work.Empty());
}

// Several files from the import dialog come in as one sample each, asked once whether to
// normalise; one that cannot come in leaves no sample behind; a cancelled dialog takes none.
TEST_F(SampleIO, ImportTakesEveryChosenFile)
{
    WorkFolder work;
    const std::string a = WriteWaveFile(dir, "Alpha.wav", 1, {100, -50}), b = WriteWaveFile(dir, "Beta.wav", 2, {1, 2});
    const std::string broken = dir.File("broken.wav");
    tlv_test::WriteFileText(broken, "RIFF nonsense");
    // Made before the hook is replaced. The new lambda holds the test's strings by reference and
    // must not stay installed once they are gone.
    tlv_test::RestoreHooks<smp::SamplerHooks> restore(smp::Hooks());
    smp::Hooks().ChooseSampleFiles = [&](const std::string& title, const std::string&) {
        EXPECT_EQ(title, "Select a wave file ...");
        return std::vector<std::string>{a, broken, b};
    };
    tlv_test::MessageLog ui; // every question answered OK: not normalised
    int changed = 0;
    EXPECT_TRUE(smp::ImportSamples(bank, [&] { ++changed; }));
    // The broken file sits between two good ones, so a count of two shows that import carries on
    // after a failure.
    ASSERT_EQ(bank.Samples.Count(), 2);
    EXPECT_EQ(bank.Samples.Get(0)->Name(), "Alpha");
    EXPECT_EQ(bank.Samples.Get(1)->Name(), "Beta");
    EXPECT_EQ(Values(*bank.Samples.Get(1)), std::vector<int>({1, 2}));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(std::count(ui.Texts.begin(), ui.Texts.end(),
                         std::string("The file cannot be imported. The program did "
                                     "not understand the format of the file.")),
              1);
    EXPECT_TRUE(work.Empty());
    smp::Hooks().ChooseSampleFiles = [](const std::string&, const std::string&) { return std::vector<std::string>{}; };
    EXPECT_FALSE(smp::ImportSamples(bank, [&] { ++changed; }));
    EXPECT_EQ(bank.Samples.Count(), 2);
    EXPECT_EQ(changed, 1);
}

// The engine as a bank meets it: how often the bank held its client off, and whether a hold
// is on now.
struct CountingEngine {
    CountingEngine() { current = this; }
    ~CountingEngine() { current = nullptr; }
    // Has no this pointer, as the client stores a plain function address; the counters are reached
    // through current. So one CountingEngine at a time can count, and calls must fall within its
    // lifetime. The comma keeps both increments under the one if.
    static int32_t Request(TSoundEngineMessage* m)
    {
        if (m->Code == SE_DISABLECLIENT) ++current->holds, ++current->held;
        if (m->Code == SE_ENABLECLIENT) --current->held;
        return 0;
    }
    TSoundEngineClient client{1, nullptr, nullptr, &Request, nullptr};
    int holds = 0, held = 0;
    static inline CountingEngine* current = nullptr;
};

// Files are decoded before the bank changes, and neither one that cannot come in nor the files
// that do hold the engine client off: players read their own copy of the banks.
TEST_F(SampleIO, SamplesAreDecodedBeforeTheBankChangesAndTakenInWithoutHoldingTheEngine)
{
    WorkFolder work;
    const std::string a = WriteWaveFile(dir, "Alpha.wav", 1, {100, -50}), b = WriteWaveFile(dir, "Beta.wav", 2, {1, 2});
    const std::string broken = dir.File("broken.wav");
    tlv_test::WriteFileText(broken, "RIFF nonsense");
    tlv_test::RestoreHooks<smp::SamplerHooks> restore(smp::Hooks());
    CountingEngine engine;
    // The bank belongs to the fixture and outlives engine, so this pointer has to be cleared again
    // before the test returns.
    bank.EngineClient = &engine.client;
    struct Case {
        std::vector<std::string> Files;
        bool Replace;
        bool Taken;
    };
    // The order matters: the second entry brings in the samples that the two replacing entries
    // work on, since Get(0) needs one to be there. The last entry leaves 100, -50 in sample 0.
    const Case cases[] = {
        {{broken}, false, false},
        {{a, broken, b}, false, true},
        {{broken}, true, false},
        {{a}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Files.size() * 10 + c.Replace);
        smp::Hooks().ChooseSampleFiles = [&](const std::string&, const std::string&) { return c.Files; };
        tlv_test::MessageLog ui; // every question answered OK: not normalised
        if (c.Replace) ui.ExpectOpenFile(true, c.Files.front());
        engine.holds = 0;
        const int count = bank.Samples.Count();
        const bool taken =
            c.Replace ? smp::ReplaceSample(bank, *bank.Samples.Get(0), [] {}) : smp::ImportSamples(bank, [] {});
        EXPECT_EQ(taken, c.Taken);
        EXPECT_EQ(engine.holds, 0);
        EXPECT_EQ(engine.held, 0);
        EXPECT_EQ(bank.Samples.Count(), count + (c.Replace || !c.Taken ? 0 : 2));
    }
    EXPECT_EQ(Values(*bank.Samples.Get(0)), std::vector<int>({100, -50}));
    bank.EngineClient = nullptr;
    EXPECT_TRUE(work.Empty());
}

// The wave editor as the sampler's New and Edit meet it: OK writes `sound` over the document's
// file (as saving back does), Cancel leaves it.
struct ModalEditor : IWaveEditor {
    ModalEditor(TWaveFile& document, const std::string& sound, bool ok) : document(document), sound(sound), ok(ok) {}
    void Refresh() override {}
    void Show() override {}
    bool ShowModal() override
    {
        // Kept in a static member because the editor is handed over as a unique_ptr and may be
        // gone when the test looks. Without overwrite_existing the copy would fail where the
        // document's file already exists.
        seen = document.Filename();
        if (ok) std::filesystem::copy_file(sound, seen, std::filesystem::copy_options::overwrite_existing);
        return ok;
    }
    TWaveFile& document;
    std::string sound;
    bool ok;
    static inline std::string seen;
};

TEST_F(SampleIO, NewAndEditMakeAndChangeSamplesInTheWaveEditorOnlyOnOk)
{
    WorkFolder work;
    const std::string recorded = WriteWaveFile(dir, "Recorded.wav", 1, {300, -300, 10});
    bool ok = false;
    // Holds ok by reference, so an editor gets the value ok has when it is made; the test sets ok
    // before it runs a command.
    files::Hooks().CreateEditor = [&](TWaveFile& document, int32_t mode) -> std::unique_ptr<IWaveEditor> {
        EXPECT_EQ(mode, files::kEditorModeModal);
        return std::make_unique<ModalEditor>(document, recorded, ok);
    };
    int changed = 0;
    const auto banksChanged = [&] { ++changed; };
    EXPECT_FALSE(smp::RecordSample(bank, banksChanged));
    EXPECT_EQ(bank.Samples.Count(), 0);
    ok = true;
    ASSERT_TRUE(smp::RecordSample(bank, banksChanged));
    ASSERT_EQ(bank.Samples.Count(), 1);
    EXPECT_EQ(Values(*bank.Samples.Get(0)), std::vector<int>({300, -300, 10}));

    TSBSample& s = *Import(WriteWaveFile(dir, "Kick.wav", 1, {5, 6, 7, 8}));
    const int32_t id = s.Header.Id;
    ok = false;
    EXPECT_FALSE(smp::EditSample(bank, 1, banksChanged));
    EXPECT_EQ(ModalEditor::seen, work.dir.File("Kick.wav")) << "the sample was not edited in its work file";
    EXPECT_EQ(Values(s), std::vector<int>({5, 6, 7, 8}));
    EXPECT_FALSE(bank.HasUnsavedChanges());
    ok = true;
    ASSERT_TRUE(smp::EditSample(bank, 1, banksChanged));
    EXPECT_EQ(Values(s), std::vector<int>({300, -300, 10}));
    EXPECT_EQ(s.Header.Id, id);
    EXPECT_TRUE(bank.HasUnsavedChanges());
    EXPECT_FALSE(std::filesystem::exists(work.dir.File("Kick.wav"))) << "the work file was left";
    EXPECT_FALSE(smp::EditSample(bank, 2, banksChanged));
    // A name from a bank file names a file in the work folder only.
    s.SetName("../Up");
    ok = false;
    EXPECT_FALSE(smp::EditSample(bank, 1, banksChanged));
    // The slash of "../Up" becomes an underscore, which leaves a plain file name without a folder
    // part.
    EXPECT_EQ(ModalEditor::seen, work.dir.File(".._Up.wav"));
    EXPECT_EQ(changed, 2);
    // The lambda refers to locals of this test, so it must not outlive them.
    files::Hooks().CreateEditor = nullptr;
}

} // namespace
