/*
 * Runs design cards the way a host would: a small synth is built in a card, notes are sent, blocks
 * are rendered, and the settings are written to bytes that a second card reads back. Equal bytes
 * and equal samples are the proof that two cards hold the same state. Dialogs are answered by a
 * scripted interface whose replies are queued, in order, before the call that asks for them. The
 * data folder, the meter switch and the window hooks are shared by the whole process, so a test
 * that changes one puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/folders.h"
#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/user_interface.h"
#include "fuzz_files.h"
#include "meter_reference.h"
#include "render_scope.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "spmodules/channel_modules.h"
#include "spmodules/fader_module.h"
#include "spmodules/math_modules.h"
#include "structure/design_card.h"
#include "structure/structure_files.h"
#include "test_files.h"
#include "support/design_card_fixture.h"

using tlv_test::ScriptedUserInterface;
using tlv_test::TempDir;

namespace {

using namespace sct_test;

// Gives the whole stored state as bytes, so that two cards, or one card before and after a call,
// can be compared with a single equality.
std::vector<uint8_t> Settings(TRizudUdivDesignHost& C)
{
    TMemoryStream s;
    C.WriteSettings(s);
    return s.Bytes();
}

TEST(DesignCard, NewCardIsAnEmptyModulithStoredInTheSong)
{
    Card c;
    EXPECT_EQ(c->EffectName, "Modulith");
    EXPECT_EQ(c->Master().Root().ProcessorCount(), 0);
    EXPECT_EQ(c->ParameterCount, cards::kFrameworkParameterCount);
    EXPECT_EQ(c->GetKind(), cards::kKindInstrument);
    EXPECT_EQ(c->Perform(sct::kRequestIsDesignCard, nullptr, 0, 0, 0), 1);
    // rfind with position 0 looks at the start alone, so a result of 0 means that the key begins
    // with these letters.
    EXPECT_EQ(c->DescriptorKey.rfind("scdx", 0), 0u);
    const std::vector<uint8_t> b = Settings(*c.C);
    ASSERT_GT(b.size(), 8u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "plBd");
    // The version is two bytes, low byte first: 4 and 0 read as 4. The shift binds tighter than
    // the bitwise or, so no brackets are needed. The size check above covers these indexes.
    EXPECT_EQ(b[4] | b[5] << 8, 4);
    EXPECT_EQ(b[6], 1) << "in song";
}

TEST(DesignCard, PlaysANoteAndTheFaderParameterSetsTheLevel)
{
    Card c;
    BuildSynth(*c.C);
    // Ten parameters belong to the framework, numbers 0 to 9, so the design's one fader becomes
    // number 10 and the count 11.
    ASSERT_EQ(c->ParameterCount, 11);
    EXPECT_EQ(c->ParamInfo(10).Name, "Sustain");
    std::vector<double> levels;
    for (const float sustain : {1.0f, 0.25f}) {
        c->SetParameterValue(10, sustain);
        c->ParameterChanged(10);
        Note(*c.C, true);
        const std::vector<float> v = Render(*c.C, 120);
        Note(*c.C, false);
        // Renders the release out, so the tail of the first note does not add to the level of the
        // second.
        Render(*c.C, 200);
        // Measures from the middle of the rendering on, past the attack, where the sustain level
        // decides the loudness.
        levels.push_back(Rms(v, v.size() / 2));
    }
    EXPECT_GT(levels[0], 0.05);
    // A quarter of the sustain must give about a quarter of the level; a ratio from 0.20 to 0.30
    // is accepted.
    EXPECT_NEAR(levels[1] / levels[0], 0.25, 0.05);
}

TEST(DesignCard, InstrumentStopsAfterItsSilentLimitAndANoteWakesIt)
{
    Card c;
    BuildSynth(*c.C);
    c->Timeout = 50;
    // Sixty blocks without a note pass the limit of 50, so the card has stopped. The note below
    // must reset the count at once, before any block is processed.
    Render(*c.C, 60);
    EXPECT_GE(c->SilentBlocks, 50);
    EXPECT_FALSE(c->Sounding);
    Note(*c.C, true);
    EXPECT_EQ(c->SilentBlocks, 0);
    {
        // The card's block allocates nothing.
        tlv_test::RenderScope scope;
        for (int b = 0; b < 20; ++b)
            EXPECT_TRUE(c->ProcessBlock());
    }
    EXPECT_TRUE(c->Sounding);
}

// The card makes its port's block from the design's two channels in the pass of its output
// gain: the block must still be the channels times the gain, and the meter the mean of it.
TEST(DesignCard, TheBlockIsTheDesignsChannelsTimesTheGainAndTheMeterReadsIt)
{
    struct Case {
        const char* What;
        float Volume, Pan;
        bool Meters;
    };
    for (const Case& k : {Case{"unity", 1.0f, 0.5f, true}, Case{"quieter, panned", 0.37f, 0.8f, true},
                          Case{"quieter, meter off", 0.6f, 0.3f, false}}) {
        SCOPED_TRACE(k.What);
        Card c;
        BuildSynth(*c.C);
        cards::MetersEnabled = k.Meters;
        c->SetParameterNormalized(0, k.Volume);
        c->SetParameterNormalized(cards::kPanParameter, k.Pan);
        Note(*c.C, true);
        const TOutPutChannelSum& out = *c->AudioOutputs.at(0).OutputChannel;
        const int32_t n = c->Frames();
        for (int block = 0; block < 12; ++block) {
            // Gains and levels are read before the block, because the block moves the meter on
            // from its old value and the expected step needs that value.
            const float gl = c->GainL, gr = c->GainR, before = c->LevelL.load(), beforeR = c->LevelR.load();
            const bool ramp = c->RampBlocks > 0;
            ASSERT_TRUE(c->ProcessBlock()) << block;
            const float* b = c->OutputBlock(0);
            // Samples are interleaved, left at 2i and right at 2i + 1. A block that ramps its gain
            // has no single factor for its frames, so its samples are not compared.
            for (int32_t i = 0; !ramp && i < n; ++i) {
                // Compared exactly, so the card must form each sample as this one multiplication;
                // a different order of operations could round differently and fail.
                ASSERT_EQ(b[2 * i], out.LeftInput()[i] * gl) << block << " " << i;
                ASSERT_EQ(b[2 * i + 1], out.RightInput()[i] * gr) << block << " " << i;
            }
            if (k.Meters) {
                const double l = tlv_test::MeterStep(before, b, n, 0), r = tlv_test::MeterStep(beforeR, b, n, 1);
                EXPECT_NEAR(c->LevelL.load(), l, tlv_test::MeterTolerance(l)) << block;
                EXPECT_NEAR(c->LevelR.load(), r, tlv_test::MeterTolerance(r)) << block;
            } else {
                EXPECT_EQ(c->LevelL.load(), before) << block;
            }
        }
        EXPECT_GT(c->LevelL.load(), k.Meters ? 0.0f : -1.0f);
        // The switch is shared by all cards; left off, it would stop the meters in the tests that
        // follow.
        cards::MetersEnabled = true;
    }
}

// A block that does not play (the card muted, or its design locked while it loads) still
// closes like one that plays: silent output, the meter halved, the block timed and the
// thread's timing chain handed on, and the silence not counted against the instrument.
TEST(DesignCard, ABlockThatDoesNotPlayStillEndsLikeOne)
{
    struct Case {
        const char* What;
        bool Mute, Lock;
    };
    // The playing case is the control: it shows that the checks below can tell a block that sounds
    // from one that does not.
    for (const Case& k : {Case{"playing", false, false}, Case{"muted", true, false}, Case{"locked", false, true}}) {
        SCOPED_TRACE(k.What);
        Card c;
        BuildSynth(*c.C);
        Note(*c.C, true);
        Render(*c.C, 10);
        const float before = c->LevelL.load();
        // Halving a level of zero would prove nothing, so the meter must already show something.
        ASSERT_GT(before, 0.0f);
        c->SetParameterNormalized(cards::kMuteParameter, k.Mute ? 1.0f : 0.0f);
        c->Master().Locked = k.Lock;
        const int32_t silent = c->SilentBlocks;
        const bool plays = !k.Mute && !k.Lock;
        {
            cards::LoadTimingChain timing;
            EXPECT_EQ(c->ProcessBlock(), plays);
            EXPECT_EQ(cards::ThreadChain.Depth, 0) << "the chain is handed on";
        }
        EXPECT_EQ(c->ProducedSignal, plays);
        EXPECT_EQ(c->Sounding, plays);
        EXPECT_FALSE(c->Processing.load());
        EXPECT_GE(c->BlockTicks, 0);
        // A silent block that was not played leaves the count where it stood. Otherwise a muted
        // instrument would run into its timeout without having been asked to play.
        EXPECT_EQ(c->SilentBlocks, plays ? 0 : silent);
        const float* b = c->OutputBlock(0);
        const bool anySample = std::any_of(b, b + 2 * c->Frames(), [](float v) { return v != 0.0f; });
        EXPECT_EQ(anySample, plays);
        // The level falls by half in the one block, for example from 0.2 to 0.1, so the meter dies
        // away and does not freeze.
        if (!plays) EXPECT_EQ(c->LevelL.load(), before * 0.5f);
        c->Master().Locked = false;
    }
}

TEST(DesignCard, EffectDesignNeverCountsSilentBlocks)
{
    Card c;
    TSPList& root = c->Master().Root();
    // The modules and their connection are added inside one update, and AfterLoad follows before
    // the kind is asked for. With an input channel in it the design reports itself as an effect,
    // where a new card is an instrument.
    c->Master().BeginUpdate();
    TSPBAse& in = Add(root, kInputChannelType);
    TSPBAse& out = Add(root, kOutputChannelType);
    out.ConnectInput(0, 0, &in);
    c->Master().EndUpdate();
    c->Master().AfterLoad();
    EXPECT_EQ(c->GetKind(), cards::kKindEffect);
    c->Timeout = 5;
    // Thirty silent blocks are six times the timeout of 5, yet the count stays 0: an effect is not
    // put to sleep for want of notes.
    Render(*c.C, 30);
    EXPECT_EQ(c->SilentBlocks, 0);
}

TEST(DesignCard, SettingsRoundTripExactlyAndRenderTheSame)
{
    Card a;
    BuildSynth(*a.C);
    a->SetParameterValue(10, 0.5f);
    a->SetProgramName(0, "Soft");
    const std::vector<uint8_t> first = Settings(*a.C);
    Note(*a.C, true);
    const std::vector<float> heard = Render(*a.C, 60);

    Card b;
    TMemoryStream in(first);
    ASSERT_TRUE(b->ReadSettings(in));
    // The reader must stop exactly at the end of its own data. Anything left over would be taken
    // for the start of whatever follows in the same stream.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(b->ParameterCount, 11);
    EXPECT_FLOAT_EQ(b->GetParameter(10), 0.5f);
    EXPECT_EQ(b->GetProgramName(0), "Soft");
    EXPECT_EQ(Settings(*b.C), first);
    Note(*b.C, true);
    // The samples are compared exactly. That works because both cards are fresh, get the same note
    // and render the same number of blocks.
    EXPECT_EQ(Render(*b.C, 60), heard);
}

TEST(DesignCard, DamagedSettingsLeaveTheCardAsItWas)
{
    ScriptedUserInterface ui;
    Card a;
    BuildSynth(*a.C);
    const std::vector<uint8_t> good = Settings(*a.C);
    Card b;
    BuildSynth(*b.C);
    // Gives the second card a value the first does not have, so a read that was partly applied
    // before failing would show in the bytes.
    b->SetParameterValue(10, 0.75f);
    const std::vector<uint8_t> before = Settings(*b.C);
    // The first cut keeps the tag, the version and the in-song flag, 4 + 2 + 1 = 7 bytes, and
    // nothing after them. The others end further on, the last at half the data.
    for (const size_t keep : {size_t(7), size_t(20), good.size() / 2}) {
        SCOPED_TRACE(keep);
        ui.ExpectMessage("Cannot read the design card", mrOk);
        TMemoryStream in(std::vector<uint8_t>(good.begin(), good.begin() + long(keep)));
        EXPECT_FALSE(b->ReadSettings(in));
        EXPECT_EQ(Settings(*b.C), before);
    }
}

TEST(DesignCard, LinkedDesignIsSavedToItsFileAndFoundByNameInTheDataFolder)
{
    ScriptedUserInterface ui;
    TempDir dir;
    const std::string file = dir.Path() + "/linked.scd";
    Card a;
    BuildSynth(*a.C);
    // Three dialogs come in this order: the question, the choice of a file, and the notice
    // afterwards.
    ui.ExpectMessage("un-link a plugin design", mrOk).ExpectSaveFile(true, file).ExpectMessage("only be saved", mrOk);
    ASSERT_TRUE(a->SetLinked(false));
    EXPECT_FALSE(a->InSong);
    const std::vector<uint8_t> stored = Settings(*a.C);
    ASSERT_TRUE(std::filesystem::exists(file));
    Note(*a.C, true);
    const std::vector<float> heard = Render(*a.C, 40);

    // Moved into the data folder: found by its name.
    TempDir data;
    const std::string saved = DataFolder;
    // The folder name is stored with its closing slash.
    DataFolder = data.Path() + "/";
    std::filesystem::rename(file, data.Path() + "/linked.scd");
    Card b;
    TMemoryStream in(stored);
    ASSERT_TRUE(b->ReadSettings(in));
    EXPECT_FALSE(b->InSong);
    // The settings hold the old path, where nothing stands any more. The card takes the file of
    // the same name from the data folder and goes on with that new path.
    EXPECT_EQ(b->Master().FileName, data.Path() + "/linked.scd");
    Note(*b.C, true);
    EXPECT_EQ(Render(*b.C, 40), heard);

    // Gone altogether: the name stays, the design is empty.
    std::filesystem::remove(data.Path() + "/linked.scd");
    Card c;
    ui.ExpectMessage("A linked Modulith plugin file was not found", mrOk);
    TMemoryStream again(stored);
    // A missing file is reported to the user but is not a failed read: the result is true, and the
    // name is kept so that the link is not lost when the song is saved.
    ASSERT_TRUE(c->ReadSettings(again));
    EXPECT_EQ(c->Master().FileName, file);
    EXPECT_EQ(c->Master().Root().ProcessorCount(), 0);
    // The temporary folder goes away with this test, so the setting shared with other tests must
    // not go on pointing at it.
    DataFolder = saved;
}

TEST(DesignCard, CancelledUnlinkKeepsTheDesignInTheSong)
{
    ScriptedUserInterface ui;
    Card c;
    ui.ExpectMessage("un-link a plugin design", mrOk).ExpectSaveFile(false);
    // Cancelling the file dialog must undo the whole step: the call reports false and the design
    // stays in the song.
    EXPECT_FALSE(c->SetLinked(false));
    EXPECT_TRUE(c->InSong);
}

TEST(DesignCard, DesignAndPanelWindowsExcludeEachOther)
{
    ScriptedUserInterface ui;
    Card c;
    auto& hooks = sct::DesignCardWindowHooks();
    // The hooks are held by reference and the old set by value, so the assignment at the end
    // brings back what was there.
    const sct::DesignCardWindows saved = hooks;
    // Headless: nothing opens and nothing is said.
    hooks = {};
    EXPECT_EQ(c->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 0);
    // These stand in for real windows and merely report that one opened, which is enough for the
    // card to set its own open flag.
    hooks.ShowDesignWindow = [](TRizudUdivDesignHost&) { return true; };
    hooks.ShowPanelWindow = [](TRizudUdivDesignHost&) { return true; };
    EXPECT_EQ(c->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    ui.ExpectMessage("Not while modulith is open! Use the view panel function in the modulith instead.", mrOk);
    EXPECT_EQ(c->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 0);
    // No real window exists to report its closing, so the flag is cleared by hand before the other
    // window is tried.
    c->DesignWindowOpen = false;
    EXPECT_EQ(c->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 1);
    ui.ExpectMessage("Not while panel is open . Close the panel first ...", mrOk);
    EXPECT_EQ(c->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 0);
    c->PanelWindowOpen = false;
    hooks = saved;
}

TEST(DesignCard, LegacyCardWithTheDesignInTheSongLoads)
{
    Card a;
    BuildSynth(*a.C);
    TMemoryStream s;
    // The old layout is written by hand: tag, version 4, the byte 1 for a design in the song, its
    // name, then the design list itself.
    s.WriteBuffer(sct::kLegacyDesignTag.data(), int64_t(sct::kLegacyDesignTag.size()));
    WriteInt16(s, 4);
    WriteByte(s, 1);
    WriteLongStr(s, "Old.scd");
    sct::WriteDesignList(s, a->Master().Root(), false, false);
    s.SetPosition(0);
    Card b;
    ASSERT_TRUE(b->ReadSettings(s));
    EXPECT_EQ(b->Master().FileName, "Old.scd");
    EXPECT_EQ(b->Master().Root().ProcessorCount(), a->Master().Root().ProcessorCount());
    EXPECT_EQ(b->ParameterCount, 11);
}

} // namespace

namespace {

TEST(DesignCard, SettingsLayoutReadByAnOutsideReader)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), tlv_test::kSystemPython);
    ScriptedUserInterface ui;
    TempDir dir;
    Card c;
    BuildSynth(*c.C);
    c->SetParameterValue(0, 45);
    struct Case {
        bool Linked;
        std::vector<std::string> Lines;
    } cases[] = {
        {false, {"version 4", "insong 1", "name Untitled.scd", "listversion "}},
        {true, {"version 4", "insong 0", "name " + dir.File("out.scd"), "bounds 155 129 544 355"}},
    };
    // The order of the cases matters: one card serves both, and after the second case it is linked
    // to a file.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Linked);
        if (k.Linked) {
            ui.ExpectMessage("un-link", mrOk).ExpectSaveFile(true, dir.File("out.scd")).ExpectMessage("only be", mrOk);
            ASSERT_TRUE(c->SetLinked(false));
        }
        const std::vector<uint8_t> b = Settings(*c.C);
        const std::string file = dir.File("settings.bin");
        tlv_test::WriteFileBytes(file, b);
        std::string out;
        // The bytes are read by a separate Python script, so an error made alike in the card's
        // writer and reader would still show. Its output is printed when it fails.
        ASSERT_EQ(
            tlv_test::RunProgram(
                {tlv_test::kSystemPython, tlv_test::SourcePath("tests/structure/design_card_settings.py"), file}, &out),
            0)
            << out;
        for (const std::string& line : k.Lines)
            EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
        // The framework's ten values follow, the volume among them.
        EXPECT_NE(out.find("backup 10 "), std::string::npos) << out;
        EXPECT_NE(out.find("base FxPlUgIn"), std::string::npos) << out;
    }
}

TEST(DesignCard, DamagedSettingsNeverCrashAndChangeNothing)
{
    Card a;
    BuildSynth(*a.C);
    const std::vector<uint8_t> good = Settings(*a.C);
    tlv_test::FuzzInChild(good, 77, tlv_test::FuzzRounds(150), [](const std::vector<uint8_t>& bytes) {
        // The errors are expected here: the headless service logs them.
        static plat::HeadlessUserInterface quiet;
        // The service is static because its pointer stays installed after this round ends.
        plat::InstallUserInterface(&quiet);
        Card b;
        const std::vector<uint8_t> before = Settings(*b.C);
        TMemoryStream in(bytes);
        // The read runs first. Accepted bytes may change the card; when they are refused, the
        // settings must equal those taken before, byte for byte.
        return b->ReadSettings(in) || Settings(*b.C) == before;
    });
}

TEST(DesignCard, ControllersTheDesignDoesNotUseGoToTheCard)
{
    Card c;
    TSPFader& fader = BuildSynth(*c.C);
    struct Case {
        int32_t FaderNumber;
        bool Volume;
    } cases[] = {{-1, false}, {7, true}};
    // The number -1 matches no controller, so controller 7, the channel volume in MIDI, stays with
    // the card. With the fader on 7 the design takes it over, and the card's own volume stops
    // following it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.FaderNumber);
        fader.MidiType = spm::kMidiTypeController;
        fader.MidiNumber = k.FaderNumber;
        // The fader's fields were set directly, so the tables must be made again before the flags
        // and the controller map reflect them.
        c->RebuildParameters();
        EXPECT_EQ(c->DesignHandlesVolume, k.Volume);
        EXPECT_EQ(c->VolumeFollowsChannel, !k.Volume);
        EXPECT_FALSE(c->DesignHandlesPan);
        const TParamCtrl* seven = c->CtrlMap->GetMapping(cards::kKindCC, 7, 0);
        ASSERT_NE(seven, nullptr);
        EXPECT_EQ(seven->TargetKind, k.Volume ? cards::kTargetParameter : cards::kTargetController);
        // The fader does not use controller 11, so its mapping must stay the card's in both cases.
        const TParamCtrl* eleven = c->CtrlMap->GetMapping(cards::kKindCC, 11, 0);
        ASSERT_NE(eleven, nullptr);
        EXPECT_EQ(eleven->TargetKind, cards::kTargetController);
    }
}

// A hand-over makes the card's parameter tables before its lock step and swaps them in there:
// they are the tables the card's own rebuild makes, descriptors, values, programs and the
// controller map alike, with the card's own values as they stood at the step.
TEST(DesignCard, ParameterTablesMadeAsideAreTheRebuildsOwn)
{
    const auto build = [](TRizudUdivDesignHost& C) {
        BuildSynth(C);
        TSPMaster& m = C.Master();
        m.BeginUpdate();
        for (int i = 0; i < 40; ++i) {
            auto& f = static_cast<TSPFader&>(Add(m.Root(), kFaderType));
            f.Caption = "Fader " + std::to_string(i);
            // Maximums run from 1 to 40 and controllers from 20 to 59, so rows that were swapped
            // or shifted would not compare equal.
            f.Maximum = float(i + 1);
            f.MidiType = spm::kMidiTypeController;
            f.MidiNumber = 20 + i;
        }
        m.EndUpdate();
        m.NumberParameters();
    };
    Card plain, aside;
    build(*plain.C);
    build(*aside.C);
    plain->RebuildParameters();
    aside->RebuildParameters();
    // A value of the card's own, moved after the tables were made.
    const int32_t own = aside->First() - 1;
    // The tables are made before the value moves to 0.25. They hold the old value at that point,
    // so the swap has to take in the present one; copying the tables over as they are would bring
    // the old value back.
    aside->PrepareParameters(aside->Master().Parameters());
    for (TRizudUdivDesignHost* c : {plain.C, aside.C})
        c->SetParameterNormalized(own, 0.25f);
    // The address of the rows is remembered, because equal contents alone could not tell a swap
    // from a rebuild in place.
    const TParamInfo* rows = aside->ParamInfos->Items.data();
    plain->RebuildParameters();
    aside->RebuildParameters();
    EXPECT_NE(aside->ParamInfos->Items.data(), rows) << "the rows made aside were not swapped in";
    aside->ReleasePreparedParameters();

    // A fatal check, since the loop below indexes both cards by the count of one.
    ASSERT_EQ(aside->ParameterCount, plain->ParameterCount);
    for (int32_t i = 0; i < plain->ParameterCount; ++i) {
        SCOPED_TRACE(i);
        const TParamInfo &a = aside->ParamInfo(i), &p = plain->ParamInfo(i);
        EXPECT_EQ(a.Name, p.Name);
        EXPECT_EQ(a.Hint, p.Hint);
        EXPECT_EQ(a.Kind, p.Kind);
        EXPECT_EQ(a.Min, p.Min);
        EXPECT_EQ(a.Max, p.Max);
        EXPECT_EQ(a.DefaultValue, p.DefaultValue);
        EXPECT_EQ(aside->GetParameterNormalized(i), plain->GetParameterNormalized(i));
    }
    ASSERT_EQ(aside->Programs.size(), plain->Programs.size());
    for (size_t j = 0; j < plain->Programs.size(); ++j) {
        EXPECT_EQ(aside->Programs[j].Name, plain->Programs[j].Name);
        EXPECT_EQ(aside->Programs[j].Values, plain->Programs[j].Values) << "program " << j;
    }
    for (int32_t cc = 0; cc < 128; ++cc) {
        SCOPED_TRACE(cc);
        const TParamCtrl* a = aside->CtrlMap->GetMapping(cards::kKindCC, cc, 0);
        const TParamCtrl* p = plain->CtrlMap->GetMapping(cards::kKindCC, cc, 0);
        // Both cards must map the controller or both must leave it free. After this, a test of one
        // pointer is enough for the two.
        ASSERT_EQ(a == nullptr, p == nullptr);
        if (!a) continue;
        EXPECT_EQ(a->TargetKind, p->TargetKind);
        EXPECT_EQ(a->Target, p->Target);
    }
}

TEST(DesignCard, ProgramsBecomePresetsAndFaderValuesReadAsText)
{
    Card c;
    BuildSynth(*c.C);
    c->SetProgramName(0, "Full");
    c->SetParameterValue(10, 1.0f);
    c->SetProgram(1);
    // A name of nothing but spaces counts as no name, so of the three programs visited the first
    // and the third become presets, and Soft is at index 1.
    c->SetProgramName(1, "  ");
    c->SetProgram(2);
    c->SetProgramName(2, "Soft");
    c->SetParameterValue(10, 0.25f);
    c->Master().FireProgramsToPresets();
    std::vector<std::string> names;
    c->Master().Root().GetPresetNames(names);
    ASSERT_EQ(names.size(), 2u) << "unnamed programs make no preset";
    EXPECT_NE(names[1].find("Soft"), std::string::npos);
    // Choosing the current program again keeps the values the design holds.
    c->SetParameterValue(10, 0.5f);
    // Program 2 was stored with 0.25 and the design now holds 0.5. Loading it again would lose the
    // edit, so choosing the current program must do nothing to the values.
    c->SetProgram(2);
    EXPECT_FLOAT_EQ(c->GetParameter(10), 0.5f);
    std::string text;
    EXPECT_TRUE(c->GetParameterDisplay(0, 10, text, 0));
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 20u);
}

TEST(DesignCard, ADesignFileOpenedIntoTheRackFillsTheCard)
{
    TempDir dir;
    const std::string file = dir.File("synth.scd");
    {
        // The card that writes the file lives in its own block and is gone before the file is
        // opened, so nothing but the file passes from one card to the other.
        Card a;
        BuildSynth(*a.C);
        a->Master().Root().FileFields.Caption = "Little Synth";
        a->Master().Root().FileFields.PluginVersion = "7";
        ASSERT_TRUE(sct::SaveStructureFile(a->Master().Root(), file, 1));
    }
    InitSignalBlocks();
    // Made through the plugin's entry function and not by the Card helper, so the test sets up the
    // signal blocks and the rate itself and must delete the card at the end.
    auto* card = static_cast<TRizudUdivDesignHost*>(*RizudUdivDesignMain());
    TDSPRateInfo rate = MakeRateInfo(kRate, kRate / 1000);
    card->SetInfo(rate);
    // The file is opened before Initialize, and the name, the version and the parameters are
    // checked after both.
    card->OpenFile(file);
    card->Initialize();
    EXPECT_EQ(card->ProductString, "Little Synth");
    // The version is text in the file, "7", and a number on the card.
    EXPECT_EQ(card->VendorVersion, 7);
    EXPECT_EQ(card->ParameterCount, 11);
    // Filling a card from a file changes its design but must not count as an edit, or the user
    // would be asked to save what was just opened.
    EXPECT_FALSE(card->Master().IsModified());
    EXPECT_EQ(card->Perform(sct::kRequestUnmodified, nullptr, 0, 0, 0), 1);
    Note(*card, true);
    EXPECT_GT(Rms(Render(*card, 60), 0), 0.05);
    delete card;
}

TEST(DesignCard, OpenAndSaveOfTheDesignFromItsWindow)
{
    ScriptedUserInterface ui;
    TempDir dir;
    Card c;
    BuildSynth(*c.C);
    TSPMaster& m = c->Master();
    // Set by hand, so that the open has changes to ask about.
    m.Modified = true;
    // Asked to save first; Cancel stops the open.
    ui.ExpectMessage("Save changes to Plugin - \"Untitled.scd\" ?", mrCancel);
    EXPECT_EQ(m.OpenDesign(), 0);
    EXPECT_GT(m.Root().ProcessorCount(), 0);

    const std::string file = dir.File("mine.scd");
    ui.ExpectSaveFile(true, file);
    EXPECT_EQ(m.SaveDesignAs(), 1);
    EXPECT_EQ(m.FileName, file);
    EXPECT_FALSE(m.IsModified());
    // A module-file name keeps the design's own name.
    m.Modified = true;
    ui.ExpectSaveFile(true, dir.File("other.sci"));
    EXPECT_EQ(m.SaveDesignAs(), 1);
    // The module file was written and the changes count as saved, but the design keeps the name it
    // had before.
    EXPECT_EQ(m.FileName, file);
    EXPECT_FALSE(m.Modified);

    // A cancelled open leaves a new, untitled design.
    ui.ExpectOpenFile(false);
    // The old design is cleared before the file is chosen, so a cancelled dialog returns 0 and
    // still leaves an empty one. No question about saving comes up, as the save above cleared the
    // modified mark.
    EXPECT_EQ(m.OpenDesign(), 0);
    EXPECT_EQ(m.Root().ProcessorCount(), 0);
    EXPECT_TRUE(m.Untitled);
    ui.ExpectOpenFile(true, file);
    EXPECT_EQ(m.OpenDesign(), 1);
    EXPECT_EQ(m.FileName, file);
    EXPECT_EQ(c->ParameterCount, 11) << "the card follows the opened design";
    Note(*c.C, true);
    EXPECT_GT(Rms(Render(*c.C, 60), 0), 0.05);
}

TEST(DesignCard, LegacyLinkedCardTakesItsStoredValuesAndBounds)
{
    TempDir dir;
    const std::string file = dir.File("old.scd");
    {
        Card a;
        BuildSynth(*a.C);
        ASSERT_TRUE(sct::SaveStructureFile(a->Master().Root(), file, 1));
    }
    TMemoryStream s;
    s.WriteBuffer(sct::kLegacyDesignTag.data(), int64_t(sct::kLegacyDesignTag.size()));
    WriteInt16(s, 4);
    // The byte 0 marks a linked design: the name of its file follows in place of the design
    // itself.
    WriteByte(s, 0);
    WriteLongStr(s, file);
    // One stored value follows. It must win over the one in the design file, so parameter 10 reads
    // 0.3.
    WriteInt32(s, 1);
    WriteFloat(s, 0.3f);
    for (const int32_t v : {11, 22, 333, 144}) // top, left, width, height
        WriteInt32(s, v);
    s.SetPosition(0);
    Card b;
    ASSERT_TRUE(b->ReadSettings(s));
    EXPECT_FALSE(b->InSong);
    EXPECT_EQ(b->ParameterCount, 11);
    EXPECT_NEAR(b->GetParameter(10), 0.3f, 1e-6);
    // The stream has top, left, width, height; the structure lists top, height, left, width. So
    // 11, 22, 333, 144 arrives as 11, 144, 22, 333.
    EXPECT_EQ(b->Master().Root().FileFields.PanelWindow, (sct::TStoredBounds{11, 144, 22, 333}));
}

} // namespace
