// The VST host card on built plug-ins and on Debian's Dragonfly Hall.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "foundation/post_back.h"
#include "foundation/streams.h"
#include "platform/dispatcher.h"
#include "plugins/vst_files.h"
#include "plugins/card_hooks.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_info_cache.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "require_tools.h"
#include "support/test_rack_cards.h"
#include "support/vst_fixtures.h"
#include "test_files.h"

using cards_test::Fixture;

namespace {

// Records which controls the card asks to have redrawn and ignores the rest of the window's
// duties. Refreshed has to be set before the window is handed over, since RefreshControl writes
// through it.
class FakeEditor : public cards::VstEditorWindow {
public:
    void ShowWindow() override {}
    void SizeTo(int32_t, int32_t) override {}
    void RefreshControl(int32_t Index) override { Refreshed->push_back(Index); }
    std::vector<int32_t>* Refreshed = nullptr;
};
// At namespace scope so that the factory lambda can reach it without a capture and it outlives the
// window the card owns. It keeps its contents from one use to the next, so the test that reads it
// clears it first.
std::vector<int32_t> gRefreshed;

// Gives each test its own temporary folder, both as the plug-ins folder and as the place of the
// probe's verdicts, so a bank or a verdict written by one test is not found by another.
class VstCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitPostBack();
        // Saved before the next line overwrites the global; TearDown puts this value back.
        oldPlugins = PluginsFolder;
        PluginsFolder = folder.Path() + "/";
        // The probe's verdicts of this test alone: a card reads them when it loads its plug-in.
        cards::SetVstInfoFolder(folder.File("info"));
    }
    // Cards that are locals of a test body are already destroyed when this runs, so none still
    // uses the editor hook, the folders or the post-back when they are taken away. The temporary
    // folder, a member, goes after this.
    void TearDown() override
    {
        cards::SetVstInfoFolder("");
        cards::SetVstProbeProgram("");
        PluginsFolder = oldPlugins;
        cards::Hooks().CreateVstEditor = nullptr;
        FinalizePostBack();
    }
    // Does not check that the plug-in loaded; a test that depends on it asserts Host->Loaded
    // itself. Neither a rate nor the default parameters are applied here, so tests that compare
    // gain or timing do that on their own card.
    std::unique_ptr<TVSTPluginMaster> Make(const std::string& fixture)
    {
        auto card = std::make_unique<TVSTPluginMaster>();
        card->OpenFile(Fixture(fixture));
        card->Initialize();
        return card;
    }
    // Runs, on the test's own thread, what was posted for the GUI thread. Until it is called the
    // posted work stays waiting, which lets a test look at the state before and after the
    // hand-over.
    static void Pump() { plat::Dispatcher::Instance().Pump(); }
    // A port is one interleaved stereo block: frame i has its left sample at 2i and its right at
    // 2i + 1, so the block holds twice Frames() floats.
    static void FillInput(TVSTPluginMaster& card, int32_t port, float l, float r)
    {
        float* in = card.InputBlock(port);
        for (int32_t i = 0; i < card.Frames(); ++i) {
            in[2 * i] = l;
            in[2 * i + 1] = r;
        }
    }
    tlv_test::TempDir folder;
    std::string oldPlugins;
};

TEST_F(VstCard, IdentityAfterLoading)
{
    auto card = Make("synth");
    EXPECT_EQ(card->ProductString, "Fixture Plug");
    EXPECT_EQ(card->Description, "VST Plugin - Fixture Plug by Fixture Works . Version 1234");
    // The bytes 46 69 78 31 are the ASCII codes of Fix1, the same id that the bank check further
    // down finds as text in the saved files.
    EXPECT_EQ(card->UniqueID, 0x46697831);
    EXPECT_EQ(card->GetKind(), cards::kKindInstrument);
    // The synth counts as an instrument, so its audio input is switched off although the plug-in
    // itself reports inputs.
    EXPECT_FALSE(card->AudioInputs[0].PortEnabled);
    EXPECT_EQ(card->ProgramCount, 3);
    // The card's own 15 parameters come first and the plug-in's follow, so the plug-in's parameter
    // n is the card's parameter 15 + n throughout these tests.
    EXPECT_EQ(card->ParameterCount, 15 + 4);
    EXPECT_TRUE(card->ProgramsAreChunks);
    EXPECT_EQ(card->ExtraMenuEntries, (std::vector<TDSPPLuginX::MenuCommand>{
                                          {"Show VST Editor for Fixture Plug", cards::kShowVstEditorCommand}}));

    // A library without a plug-in entry still leaves a usable card: it counts as an effect, has
    // just its own 15 parameters, and may be processed.
    TVSTPluginMaster empty;
    empty.OpenFile(Fixture("noentry"));
    empty.Initialize();
    EXPECT_EQ(empty.GetKind(), cards::kKindEffect);
    EXPECT_EQ(empty.ParameterCount, 15);
    empty.Process(); // renders nothing, harmlessly
    EXPECT_FALSE(empty.OutputSounding);
}

TEST_F(VstCard, PortsAndMixing)
{
    auto multi = Make("multi"); // 3 inputs, 6 outputs; output k = input (k mod 3) x (k + 1)
    // Channels are paired into stereo ports and an odd one gets a port to itself: 3 inputs make 2
    // ports, 6 outputs make 3.
    ASSERT_EQ(multi->AudioInputs.size(), 2u);
    ASSERT_EQ(multi->AudioOutputs.size(), 3u);
    FillInput(*multi, 0, 0.1f, 0.2f);
    FillInput(*multi, 1, 0.3f, 0.5f); // the plug-in's input 2 gets (L + R) x 0.5 = 0.4
    multi->Process();
    EXPECT_TRUE(multi->OutputSounding);
    // The plug-in's inputs are 0.1, 0.2 and 0.4. Outputs 0 to 5 are then 0.1 x 1, 0.2 x 2, 0.4 x
    // 3, 0.1 x 4, 0.2 x 5 and 0.4 x 6, listed here as left and right of each port.
    const float expected[3][2] = {{0.1f, 0.4f}, {1.2f, 0.4f}, {1.0f, 2.4f}};
    for (int port = 0; port < 3; ++port) {
        const float* out = multi->OutputBlock(port);
        EXPECT_NEAR(out[0], expected[port][0], 1e-6) << port;
        EXPECT_NEAR(out[1], expected[port][1], 1e-6) << port;
    }

    auto mono = Make("mono"); // output = input + 0.25
    ASSERT_EQ(mono->AudioOutputs.size(), 1u);
    FillInput(*mono, 0, 0.2f, 0.4f);
    mono->Process();
    const float* out = mono->OutputBlock(0);
    for (int32_t i = 0; i < mono->Frames(); ++i) {
        // The two sides are averaged for the single input, (0.2 + 0.4) x 0.5 = 0.3, the plug-in
        // adds 0.25, and the result goes to both sides of the port.
        EXPECT_FLOAT_EQ(out[2 * i], 0.55f);
        EXPECT_EQ(out[2 * i], out[2 * i + 1]);
    }
}

// The gain's value in thousandths of a level, 60 dB per level: 1000 is unity.
TEST_F(VstCard, GainParameter)
{
    auto card = Make("effect");
    card->ApplyAllParameters(false);
    EXPECT_EQ(card->GetParameterInt(cards::kVstGainParameter), 1000);
    EXPECT_EQ(card->GainFactor, 1.0f);
    // Level 1.0 is 0 dB and factor 1, level 0.5 is -30 dB and about 0.032, level 1.502 is 30.12 dB
    // and about 32.
    const auto db = [](double level) { return float(std::pow(10.0, (level * 60.0 - 60.0) / 20.0)); };
    // Two rows leave the plain formula: 0 is true silence rather than the -60 dB the curve would
    // give, and 3000 sounds like 1502, where the gain stops rising.
    for (auto [gain, factor] : std::vector<std::pair<int32_t, float>>{
             {1000, 1.0f}, {0, 0.0f}, {1502, db(1.502)}, {500, db(0.5)}, {3000, db(1.502)}}) {
        card->SetParameter(cards::kVstGainParameter, float(gain));
        card->ParameterChanged(cards::kVstGainParameter);
        // The tolerance is relative to the factor, so for gain 0 it is zero and the factor has to
        // be exactly 0.
        EXPECT_NEAR(card->GainFactor, factor, factor * 1e-4f) << gain;
    }
}

// A synth played through the card at its default gain sounds as the plug-in driven directly.
TEST_F(VstCard, DefaultGainPlaysAtUnity)
{
    TLV_NEED(cards_test::Have(cards_test::kNekobi), cards_test::kNekobi);
    TDSPRateInfo rate = MakeRateInfo(44100, 44);
    TVSTPluginMaster card;
    // The rate is set before the plug-in is opened, and the direct host below gets the same rate
    // and block, so both instances start under equal conditions.
    card.SetInfo(rate);
    card.OpenFile(cards_test::kNekobi);
    card.Initialize();
    ASSERT_TRUE(card.Host->Loaded);
    card.BeginUpdate(false);
    card.ApplyAllParameters(false);
    card.EndUpdate(false);
    TVSTPlugin direct;
    direct.SetFormat(2, 44100, rate);
    direct.LoadPlugin(cards_test::kNekobi);
    ASSERT_TRUE(direct.Loaded);

    // The card takes the status in decimal with the channel as the fourth value; 144 on channel 0
    // is the 0x90 queued for the direct host on the next line.
    card.NoteOn({144, 48, 120, 0});
    direct.QueueMidi(0x90, 48, 120);
    float peak = 0, worst = 0;
    for (int b = 0; b < 200; ++b) {
        card.Process();
        ASSERT_TRUE(direct.Process(44));
        const float* out = card.OutputBlock(0);
        for (int32_t i = 0; i < 44; ++i) {
            const float want = direct.Outputs()[0][i];
            peak = std::max(peak, std::abs(want));
            // Both sides of the card's port are held against the direct host's first output, so a
            // difference between left and right would show as well.
            worst = std::max({worst, std::abs(out[2 * i] - want), std::abs(out[2 * i + 1] - want)});
        }
    }
    // Without this check two silent renders would agree perfectly and the comparison below would
    // prove nothing.
    ASSERT_GT(peak, 0.01f);
    EXPECT_LE(worst, peak * 1e-6f);
}

// Live events reach the plug-in at their frames in the card's block, in the order of their
// frames (a note-on with the note-off before it), a frame past the block at its last frame, and
// an event from outside a block at the start of the next.
TEST_F(VstCard, LiveEventsReachThePlugInAtTheirFramesInOrder)
{
    auto card = Make("synth");
    ASSERT_TRUE(card->Host->Loaded);
    const int32_t last = card->Frames() - 1;
    cards_test::FixtureHooks hooks(Fixture("synth"));
    // A block is rendered and the record cleared first, so that whatever the plug-in receives at
    // its start is not counted among the events below.
    card->ProcessBlock();
    hooks.Reset();
    // The calls are deliberately not in frame order: 30, 10, the last frame, then 500, which lies
    // beyond the block and is held to its last frame.
    card->ReceiveConnectedMidiAt({144, 60, 100, 0}, 30);
    card->ReceiveConnectedMidiAt({176, 1, 64, 0}, 10);
    card->ReceiveConnectedMidiAt({128, 62, 0, 0}, last);
    card->ReceiveConnectedMidiAt({144, 64, 90, 0}, 500);
    card->ProcessBlock();
    using M = cards_test::FixtureHooks::Midi;
    // Four events become six, because each note-on brings a note-off for its key. The controller
    // sent second comes first, as its frame 10 precedes 30, and the events that share the last
    // frame keep the order in which they were sent.
    const std::vector<M> want = {{0xB0, 1, 64}, {0x80, 60, 0}, {0x90, 60, 100},
                                 {0x80, 62, 0}, {0x80, 64, 0}, {0x90, 64, 90}};
    EXPECT_EQ(hooks.ReceivedMidi(), want);
    EXPECT_EQ(hooks.ReceivedFrames(), (std::vector<int>{10, 30, 30, last, last, last}));
    hooks.Reset();
    card->NoteOff({128, 60, 0, 0});
    card->ProcessBlock();
    EXPECT_EQ(hooks.ReceivedFrames(), (std::vector<int>{0}));
}

// ZynAddSubFX's effects render right only in blocks of the size they were told. Made as the
// rack makes a card (probed first), one renders a second through the card as it does when it is
// given its own block size, late by the latency the host reports.
TEST_F(VstCard, ZynEffectsRenderThroughTheCardAsInTheirOwnBlocks)
{
    struct Case {
        const char* path;
        float tolerance; // of the peak: the reverb's smoothing steps differ a little between block sizes
    };
    const Case cases[] = {{"/usr/lib/vst/ZynEcho.so", 1e-6f}, {"/usr/lib/vst/ZynReverb.so", 3e-2f}};
    cards::SetVstProbeProgram(TLV_VST_PROBE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TLV_NEED(cards_test::Have(c.path), c.path);
        // This has to come before the card opens the file: it gets the verdict written that the
        // card reads while loading, and FixedBlocks further down depends on it.
        ASSERT_EQ(GetPluginFileKind(c.path).Kind, 1);
        TDSPRateInfo rate = MakeRateInfo(44100, 44);
        TVSTPluginMaster card;
        card.SetInfo(rate);
        card.OpenFile(c.path);
        card.Initialize();
        ASSERT_TRUE(card.Host->Loaded);
        card.ApplyAllParameters(false);
        EXPECT_TRUE(card.Host->FixedBlocks);
        const int32_t latency = card.Host->Latency();
        EXPECT_GT(latency, 0);

        constexpr int32_t kOwnBlock = 512, kSecond = 44100;
        // A click at frame 100 and a quiet sine for the first 4410 frames, then silence, so that
        // anything heard later comes from the effect itself.
        const auto input = [](int32_t t) {
            return t == 100 ? 0.8f : t < 4410 ? 0.1f * std::sin(0.05f * float(t)) : 0.0f;
        };
        TVSTPlugin direct;
        direct.SetFormat(2, 44100, MakeRateInfo(44100, kOwnBlock));
        direct.LoadPlugin(c.path);
        ASSERT_TRUE(direct.Loaded);
        std::vector<float> want;
        // Runs in whole blocks and therefore a little past the second: 87 blocks of 512 are 44544
        // frames. The comparison reads just the first 44100.
        for (int32_t at = 0; at < kSecond; at += kOwnBlock) {
            for (int32_t i = 0; i < kOwnBlock; ++i)
                direct.Inputs()[0][i] = direct.Inputs()[1][i] = input(at + i);
            ASSERT_TRUE(direct.Process(kOwnBlock));
            want.insert(want.end(), direct.Outputs()[0], direct.Outputs()[0] + kOwnBlock);
        }
        std::vector<float> got;
        // The card renders longer by the latency, because the sample that matches the last direct
        // one comes out that much later.
        for (int32_t at = 0; at < kSecond + latency; at += card.Frames()) {
            float* in = card.InputBlock(0);
            for (int32_t i = 0; i < card.Frames(); ++i)
                in[2 * i] = in[2 * i + 1] = input(at + i);
            card.Process();
            for (int32_t i = 0; i < card.Frames(); ++i)
                got.push_back(card.OutputBlock(0)[2 * i]);
        }
        float worst = 0, late = 0, peak = 0;
        for (int32_t t = 0; t < kSecond; ++t) {
            // The card's output is shifted back by the reported latency; a latency wrong by even
            // one frame would pair different samples here.
            worst = std::max(worst, std::abs(got[size_t(t + latency)] - want[size_t(t)]));
            peak = std::max(peak, std::abs(want[size_t(t)]));
            // Frames after 11025 lie well past the end of the input at 4410, so this peak measures
            // the echo or the reverb tail alone.
            if (t > kSecond / 4) late = std::max(late, std::abs(want[size_t(t)]));
        }
        EXPECT_GT(late, 0.01f); // the echo or the tail is in the second
        EXPECT_LE(worst, c.tolerance * peak) << peak;
    }
}

TEST_F(VstCard, PluginParameterDescriptors)
{
    auto card = Make("effect");
    // Name and label are joined by a colon. The label of Mix is the name again, apart from case
    // and blanks, and is left off; an empty label still leaves the colon, as in "Unnamed:".
    const std::pair<int32_t, const char*> rows[] = {{15, "Level:dB"}, {16, "Mix"}, {17, "Unnamed:"}, {18, "Drive:%"}};
    for (auto [index, name] : rows) {
        const TParamInfo& d = card->ParamInfo(index);
        EXPECT_EQ(d.Name, name);
        EXPECT_EQ(d.Hint, name);
        EXPECT_EQ(d.Kind, cards::kVstPluginParameterKind);
        EXPECT_TRUE(d.ProgramIndependent && d.Randomizable);
        // The controller number is the plug-in's own index: the card's parameter 18 answers to
        // number 3.
        EXPECT_EQ(card->ParamStates[size_t(index)].RPNNumber, index - 15);
    }
    EXPECT_FLOAT_EQ(card->ParamInfo(15).DefaultValue, 0.5f);
    EXPECT_EQ(card->ParamInfo(10).Name, "Gain");
    EXPECT_EQ(card->ParamStates[10].CCNumber, 109);
    EXPECT_EQ(card->ParamStates[14].CCNumber, 108);

    auto many = Make("many");
    EXPECT_EQ(many->ParameterCount, 15 + 3000);
    many->SetParameter(0, 100);
    EXPECT_EQ(many->GetParameterInt(0), 100);
    many->SetParameter(20, 0.7f);
    float v = 0;
    // The card's parameter 20 is the plug-in's 5, so the value is read back from the host to show
    // that it went through and not just into the card.
    ASSERT_TRUE(many->Host->GetParameter(5, v));
    EXPECT_FLOAT_EQ(v, 0.7f);
    EXPECT_FLOAT_EQ(many->GetParameter(20), 0.7f);
}

TEST_F(VstCard, ToolbarRefreshOnlyForTheCardsOwnControls)
{
    gRefreshed.clear();
    cards::Hooks().CreateVstEditor = [](TVSTPlugin&) -> std::unique_ptr<cards::VstEditorWindow> {
        auto w = std::make_unique<FakeEditor>();
        w->Refreshed = &gRefreshed;
        return w;
    };
    auto card = Make("effect");
    ASSERT_TRUE(card->OpenPluginEditor());
    // Neither 12 nor 16 reaches the window and 4 does. Parameter 16 belongs to the plug-in; 12 is
    // the card's own and still is not redrawn.
    card->RefreshParameter(12, true);
    card->RefreshParameter(16, true);
    card->RefreshParameter(4, true);
    EXPECT_EQ(gRefreshed, std::vector<int32_t>{4});
    // With false the redraw is posted instead of made at once, so the list grows only after Pump.
    card->RefreshParameter(10, false);
    EXPECT_EQ(gRefreshed, std::vector<int32_t>{4});
    Pump();
    EXPECT_EQ(gRefreshed, (std::vector<int32_t>{4, 10}));
}

// The card's copy command reaches the plug-in: its own copy where it has one, else by hand.
TEST_F(VstCard, CopyCommandCopiesInThePlugin)
{
    struct Case {
        const char* fixture;
        bool pluginCopied;
    };
    for (const Case c : {Case{"effect", false}, Case{"synth", true}}) {
        SCOPED_TRACE(c.fixture);
        auto card = Make(c.fixture);
        card->SetProgram(0);
        card->SetParameter(16, 0.75f);
        // Called through the base class, as by code that knows the card only as a TDSPPLuginX. The
        // result tells whether the plug-in made the copy itself.
        TDSPPLuginX& base = *card;
        EXPECT_EQ(base.CopyProgram(2), c.pluginCopied);
        EXPECT_EQ(card->CurrentProgram, 2);
        EXPECT_EQ(card->Host->GetProgram(), 2);
        // Program 0 is called Alpha, so finding that name at 2 shows that the name was copied
        // along with the values.
        EXPECT_EQ(card->GetProgramName(2), "Alpha");
        EXPECT_FLOAT_EQ(card->GetParameter(16), 0.75f);
    }
}

TEST_F(VstCard, FactoryBankIsMadeOnce)
{
    auto card = Make("effect");
    const std::string path = card->GetFactoryBankPath();
    // The folder is named after the plug-in's file, the bank after the name the plug-in reports.
    EXPECT_EQ(path, folder.Path() + "/effect/Fixture Plug VORN Factory Bank.fxb");
    EXPECT_FALSE(std::filesystem::exists(path));
    card->LoadFactoryBank(true);
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto size = std::filesystem::file_size(path);
    // An edit made after the bank exists has to survive the second call, which may neither put
    // older values back nor write the file again.
    card->SetParameter(18, 0.125f);
    card->LoadFactoryBank(true);
    EXPECT_FLOAT_EQ(card->GetParameter(18), 0.125f);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    // The blanks at both ends are trimmed, and each of the nine characters that are awkward in
    // file names becomes an underscore.
    EXPECT_EQ(cards::VstPresetKey(" a?b\\c/d:e*f\"g<h>i|j "), "a_b_c_d_e_f_g_h_i_j");
}

TEST_F(VstCard, SettingsRoundTripAndOlderState)
{
    auto card = Make("effect");
    card->MidiPassThrough = true;
    TMemoryStream s;
    card->WriteSettings(s);
    std::vector<std::string> programs;
    card->FillProgramList(programs);
    // The list runs over all 128 MIDI programs although the plug-in has 3; a number past those is
    // shown with the suffix alone.
    ASSERT_EQ(programs.size(), 128u);
    EXPECT_EQ(programs[5], "5-MIDI");

    auto back = Make("effect");
    s.SetPosition(0);
    EXPECT_TRUE(back->ReadSettings(s));
    EXPECT_TRUE(back->MidiPassThrough);
    EXPECT_EQ(s.Position(), s.Size());

    // Before the pass-through chunk existed the state ended after the controller map.
    std::vector<uint8_t> older(s.Memory(), s.Memory() + s.Size() - 7);
    // The two bytes stand for data of someone else that follows the card's state. The card must
    // leave them unread when it finds no pass-through chunk, which the position check at the end
    // proves.
    older.insert(older.end(), {'x', 'y'});
    TMemoryStream old(older);
    auto fresh = Make("effect");
    EXPECT_TRUE(fresh->ReadSettings(old));
    EXPECT_FALSE(fresh->MidiPassThrough);
    EXPECT_EQ(old.Position(), old.Size() - 2);
}

TEST_F(VstCard, BanksThroughChunksAndTheRegularForm)
{
    const bool check = tlv_test::CanCheckWith({tlv_test::kSystemPython});
    for (const char* fixture : {"synth", "effect"}) {
        SCOPED_TRACE(fixture);
        const std::string bank = folder.File(std::string(fixture) + ".fxb");
        {
            auto card = Make(fixture);
            card->SetParameter(15, 0.9f);
            card->SetParameter(18, 0.3f);
            ASSERT_TRUE(card->SaveBankFile(bank));
        }
        if (check) {
            std::string out;
            ASSERT_EQ(
                tlv_test::RunProgram(
                    {tlv_test::kSystemPython, tlv_test::SourcePath("tests/plugins/vst_files.py"), "check", bank}, &out),
                0);
            // The synth keeps its programs as chunks and so saves one opaque block, while the
            // effect saves its parameters one by one.
            EXPECT_NE(out.find(std::string("\"form\": \"") + (fixture == std::string("synth") ? "chunk" : "regular")),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("\"fxID\": \"Fix1\""), std::string::npos) << out;
        }
        // The built plug-ins keep one set of values: reset them through a fresh card first.
        auto card = Make(fixture);
        card->SetParameter(15, 0.0f);
        card->SetParameter(18, 0.0f);
        ASSERT_TRUE(card->LoadBankFile(bank, false));
        EXPECT_FLOAT_EQ(card->GetParameter(15), 0.9f);
        EXPECT_FLOAT_EQ(card->GetParameter(18), 0.3f);
    }
    // A chunk size beyond the data reads only what is there.
    auto card = Make("synth");
    // The call claims 1073741824 bytes where the stream holds 10, and reports the 10 it really
    // read.
    TMemoryStream small(std::vector<uint8_t>(10, 0));
    EXPECT_EQ(card->ReadChunk(small, 1 << 30, false), 10);
}

TEST_F(VstCard, PluginEditsReachTheHost)
{
    auto card = Make("effect");
    cards_test::RecordingHost host;
    // The cast is needed because TVSTPluginMaster has a member Host of its own, the plug-in host,
    // which hides the base class's Host meant here.
    static_cast<TDSPPLuginX&>(*card).Host = &host;
    cards_test::FixtureHooks hooks(Fixture("effect"));
    hooks.CallHost(audioMasterAutomate, 2, 0, nullptr, 0.6f);
    hooks.CallHost(audioMasterAutomate, 3000, 0, nullptr, 0.6f); // beyond the card's parameters
    // A report from the plug-in is not passed on at once; it waits for the GUI thread, and the
    // edit of index 3000 is dropped altogether.
    EXPECT_EQ(host.Count(cards::kHostParameter), 0);
    Pump();
    ASSERT_EQ(host.Count(cards::kHostParameter), 1);
    EXPECT_EQ(host.Count(8011), 1);
    for (const auto& call : host.Calls)
        if (call.Opcode == cards::kHostParameter) {
            EXPECT_EQ(call.V1, 17.0f);
        }
    EXPECT_EQ(card->ChangeEvents, 1);
}

// Keeps a copy of each record, since Data is a bare pointer and the test looks at the records
// after the callback has returned.
class AutomationHost : public cards::CardHost {
public:
    void HostCallback(TDSPPLuginX*, int32_t Opcode, float, float, float, void* Data) override
    {
        if (Opcode == cards::kHostParameter && Data) Records.push_back(*static_cast<cards::VstAutomationRecord*>(Data));
    }
    std::vector<cards::VstAutomationRecord> Records;
};

TEST_F(VstCard, EditsReportedWhileRenderingReachTheHostInOrderWithoutAllocatingOrLocking)
{
    auto card = Make("effect");
    AutomationHost host;
    cards_test::FakeSong song;
    song.At = 96.4;
    static_cast<TDSPPLuginX&>(*card).Host = &host;
    card->Sequencer = &song;
    // Room made beforehand, so that storing a record never makes the vector grow during the test.
    host.Records.reserve(16);
    cards_test::FixtureHooks hooks(Fixture("effect"));
    hooks.AutomateInProcess(1);
    card->Process(); // its report posts the hand-over to the GUI thread
    {
        tlv_test::RenderScope render;
        // The two locks named here are expected while rendering; Others counts any further ones.
        tlv_test::LockScope locks({&cards::VstLock(), &cards::IdleLock()});
        for (int b = 0; b < 4; ++b)
            card->Process();
        EXPECT_EQ(locks.Others(), 0u);
    }
    hooks.AutomateInProcess(-1);
    EXPECT_TRUE(host.Records.empty());
    Pump();
    // One record from the block before the scope and four from inside it. They carry the values 1
    // to 5 in order, the plug-in's parameter 1 as index 16, and the song position 96.4 as the
    // whole number 96.
    ASSERT_EQ(host.Records.size(), 5u);
    for (size_t i = 0; i < host.Records.size(); ++i) {
        EXPECT_EQ(host.Records[i].Position, 96);
        EXPECT_EQ(host.Records[i].Index, 16);
        EXPECT_EQ(host.Records[i].Value, float(i + 1));
    }
    EXPECT_EQ(card->ChangeEvents, 5);
    // Reported after the hand-over ran, an edit posts again.
    hooks.CallHost(audioMasterAutomate, 0, 0, nullptr, 0.25f);
    Pump();
    ASSERT_EQ(host.Records.size(), 6u);
    EXPECT_EQ(host.Records.back().Index, 15);
}

TEST_F(VstCard, MidiBecomesPluginEvents)
{
    auto card = Make("synth");
    TVSTPlugin& h = *card->Host;
    card->ReceiveMidi({144, 60, 100, 3});
    card->ReceiveMidi({128, 60, 55, 3});
    // The note-on takes two places, a note-off for the key and then the note itself, and the
    // note-off one. Its velocity of 55 is replaced by 0.
    ASSERT_EQ(h.PendingEvents(), 3);
    EXPECT_EQ(uint8_t(h.PendingEvent(1).midiData[0]), 0x93);
    EXPECT_EQ(h.PendingEvent(2).midiData[2], 0);
    // A bend of 8191 is the upper end: shifted by 8192 it is 16383, whose upper seven bits are
    // 127.
    card->HandleProgramController({cards::kKindPitchBend, 0, 8191, 1});
    EXPECT_EQ(uint8_t(h.PendingEvent(3).midiData[0]), 0xE1);
    EXPECT_EQ(uint8_t(h.PendingEvent(3).midiData[2]), 127);
    // Four controller events carry this. Number 129 is 1 x 128 + 1, so controller 101 gets 1;
    // value 300 is 2 x 128 + 44, and the last event carries the 44.
    card->HandleProgramController({cards::kKindRPN, 129, 300, 0});
    EXPECT_EQ(h.PendingEvents(), 8);
    EXPECT_EQ(h.PendingEvent(4).midiData[1], 101);
    EXPECT_EQ(h.PendingEvent(4).midiData[2], 1);
    EXPECT_EQ(h.PendingEvent(7).midiData[2], 300 % 128);

    // A program change releases held notes on every channel.
    card->ReceiveMidi({144, 64, 100, 9});
    const int32_t before = h.PendingEvents();
    card->SetProgram(1);
    EXPECT_EQ(h.GetProgram(), 1);
    // Held counts fall only by all-notes-off: channel 3's released key is sent its note-off again.
    EXPECT_EQ(h.PendingEvents(), before + 2 + 16);
    // Channels 0 to 2 take offsets 0 to 2 with their controller 123. Channel 3 takes 3 and 4, its
    // note-off first, channels 4 to 8 take 5 to 9, and channel 9 takes 10 and 11.
    EXPECT_EQ(uint8_t(h.PendingEvent(before + 3).midiData[0]), 0x83);
    EXPECT_EQ(uint8_t(h.PendingEvent(before + 10).midiData[0]), 0x89);
    EXPECT_EQ(uint8_t(h.PendingEvent(before + 11).midiData[1]), 123);
}

TEST_F(VstCard, DragonflyRendersInTheBlockPathWithoutAllocatingOrStrayLocks)
{
    TLV_NEED(cards_test::Have(cards_test::kDragonflyHall), cards_test::kDragonflyHall);
    TVSTPluginMaster card;
    card.OpenFile(cards_test::kDragonflyHall);
    card.Initialize();
    ASSERT_TRUE(card.Host->Loaded);
    // The first blocks run outside the scopes, so that what the plug-in allocates or locks just
    // once at its start is not counted.
    for (int b = 0; b < 20; ++b)
        card.ProcessBlock();
    tlv_test::RenderScope scope;
    tlv_test::LockScope locks({&cards::VstLock(), &cards::IdleLock()});
    for (int b = 0; b < 50; ++b)
        card.ProcessBlock();
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(locks.Others(), 0u);
    // One lock for each of the 50 blocks: the card takes the VST lock once and renders everything
    // under it.
    EXPECT_EQ(locks.Count(&cards::VstLock()), 50u);
}

} // namespace
