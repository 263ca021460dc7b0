/*
 * Checks the MIDI cards as the factory table lists them, then plays events through the channel
 * split, key split, router and MIDI in cards and compares the output log. An input event is
 * written as kind, number, value and channel; an Out puts the output's index in front. The log is
 * cleared after the settings, so that it holds just the reaction to the events. Transposed
 * note-offs are expected on the same key and output as their note-ons, since a receiver could not
 * match them otherwise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/midi/midi_family.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "support/midi_card_rig.h"

namespace {

using mcard_test::CC;
using mcard_test::MidiRig;
using mcard_test::Off;
using mcard_test::On;
using mcard_test::Out;

// Constant function pointers, so the factories can stand in the case tables and in the brace lists
// of the loops.
constexpr auto ChanSplit = mcard::MIDIChanSplitRizudUdivMain;
constexpr auto KeySplit = mcard::MIDIKeySplitRizudUdivMain;
constexpr auto Router = mcard::MIDIRouterRizudUdivMain;
constexpr auto MidiIn = mcard::MIDIInRizudUdivMain;

// Captions count from 1 while outputs and channels count from 0: channel 3 leaves at index 3,
// whose caption is 4.
std::vector<std::string> Channels()
{
    std::vector<std::string> v;
    for (int i = 1; i <= 16; ++i)
        v.push_back(std::to_string(i));
    return v;
}

TEST(MidiCards, IdentityPortsAndEditorByLibraryName)
{
    struct Case {
        // Three names are kept apart: Name is the card's EffectName, Display its ProductString,
        // and Menu the DisplayName of the factory row.
        const char* Library;
        const char* Name;
        const char* Display;
        // Four characters and the closing zero of the string. The Arpeggiator row spells out four
        // zeros, so its expected id is made from zero characters.
        char Id[5];
        int32_t Count;
        std::vector<std::string> Outputs;
        int16_t Width, Height; // 0: no editor
        int32_t Help;
        bool TakesPrograms;
        const char* Menu;
    };
    const Case cases[] = {
        {"MIDICHANSPLIT_VER1XYZ.DLL", "MIDIChanSplit", "Channel Split", "MdSC", 12, Channels(), 480, 180, 4132, false,
         "MIDI Channel Split"},
        {"MIDISPLIT_VER1XYZ.DLL",
         "MIDIKeySplit",
         "Key Split",
         "MdsK",
         24,
         {"L", "R"},
         480,
         226,
         4133,
         true,
         "MIDI Key Split"},
        {"SPMIDIROUTERLIBXVX.DLL",
         "MIDIRouter",
         "MIDIRouter",
         "MdtR",
         17,
         {"MIDI"},
         380,
         126,
         1046,
         true,
         "MIDI Router"},
        {"SPMIDIINLIBXVX.DLL", "MidiIn", "MidiIn", "MiND", 15, Channels(), 0, 0, 1046, true, "MIDI In"},
        {"SPARPEGGIATORLIBXVX.DLL",
         "Arpeggiator",
         "Arpeggiator",
         {0, 0, 0, 0},
         428,
         {"MIDI"},
         0,
         0,
         1046,
         true,
         "Arpeggiator"},
        {"MIDIARPGEN_VER1XYZ.DLL", "MIDIArp", "MIDI Arp", "MdgA", 41, {"MIDI"}, 444, 258, 4131, true, "MIDI Arp"},
        {"MIDIARPX_VER1XYZ.DLL", "MIDIRiff", "MIDI Riff", "MdfR", 248, {"MIDI"}, 790, 500, 4134, true, "MIDI Riff"},
        {"SPSTEPSEQUENCERCVV3LIB.DLL", "MIDIMod", "MIDI Mod", "MddM", 335, {"MIDI"}, 790, 540, 4101, true, "MIDI Mod"},
    };
    // The loop pairs both tables by position, so a different count has to stop the test before it
    // indexes past the end. A card added to or moved in kMidiCards needs the same change here.
    ASSERT_EQ(std::size(cases), mcard::kMidiCards.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Library);
        const mcard::MidiCardRow& row = mcard::kMidiCards[i];
        EXPECT_EQ(row.LibraryName, c.Library);
        EXPECT_EQ(row.DisplayName, c.Menu);
        MidiRig card(row.Factory);
        EXPECT_EQ(card->EffectName, c.Name);
        EXPECT_EQ(card->ProductString, c.Display);
        EXPECT_EQ(card->VendorString, "Brenmoor");
        EXPECT_EQ(card->UniqueID, FourCC(c.Id[0], c.Id[1], c.Id[2], c.Id[3]));
        EXPECT_EQ(card->Version, 1);
        EXPECT_EQ(card->ParameterCount, c.Count);
        EXPECT_EQ(card->GetKind(), cards::kKindInstrument);
        EXPECT_EQ(card->HelpContext, c.Help);
        EXPECT_TRUE(card->WantsTimeInfo);
        EXPECT_TRUE(card->KeyboardChannelFlag);
        // Width 0 in a row stands for no editor, and the size is then not compared.
        EXPECT_EQ(card->HasEditor(), c.Width > 0);
        if (c.Width > 0) {
            EXPECT_EQ(card->EditorWidth, c.Width);
            EXPECT_EQ(card->EditorHeight, c.Height);
        }
        // Captions are gathered in port order, so swapped outputs fail as well as missing ones.
        std::vector<std::string> names;
        for (const auto& p : card->MidiOutputs) {
            names.push_back(p.OutputChannel->Caption);
            EXPECT_TRUE(p.PortEnabled);
        }
        EXPECT_EQ(names, c.Outputs);
        ASSERT_EQ(card->MidiInputs.size(), 1u);
        // The audio ports may exist but must be disabled; the MIDI outputs above must be enabled.
        for (const auto* ports : {&card->AudioInputs, &card->AudioOutputs})
            for (const auto& p : *ports)
                EXPECT_FALSE(p.PortEnabled);
        // A program change on channel 0 selects program 2 only where the card takes programs.
        card.Feed({{192, 0, 2, 0}});
        // The channel split stays on program 0, because it forwards program changes instead of
        // obeying them; the stream cases below show one leaving on its output.
        EXPECT_EQ(card->CurrentProgram, c.TakesPrograms ? 2 : 0);
    }
}

TEST(RoutingCards, ParameterTablesAreStored)
{
    struct Row {
        int32_t Index;
        const char* Name;
        int16_t Kind;
        float Min, Max, Default;
    };
    // These two parameters come first on all four cards, at the same numbers, and a card's own
    // start at 12.
    const std::vector<Row> gainTune = {{10, "Gain", 8, 0, 1000, 100}, {11, "Tune", 25, -36, 36, 0}};
    // Copies the shared rows first and appends the card's own, so gainTune itself stays unchanged
    // for the next case.
    auto with = [&](std::vector<Row> own) {
        std::vector<Row> v = gainTune;
        v.insert(v.end(), own.begin(), own.end());
        return v;
    };
    struct Case {
        TDSPPLuginX** (*Factory)();
        std::vector<Row> Rows;
    };
    const Case cases[] = {
        {ChanSplit, gainTune},
        {KeySplit, with({{12, "SplitKey", 8, 0, 127, 60},
                         {13, "LeftTune", 8, -60, 60, 24},
                         {14, "LeftGain", 83, 0, 4000, 1000},
                         {15, "LeftSendNotes", 11, 0, 1, 1},
                         {16, "LeftSendCCS", 11, 0, 1, 1},
                         {17, "RightTune", 8, -60, 60, -24},
                         {18, "RightGain", 83, 0, 4000, 1000},
                         {19, "RightSendNotes", 11, 0, 1, 1},
                         {20, "RightSendCCS", 11, 0, 1, 1},
                         {21, "Use Vol", 11, 0, 1, 0},
                         {22, "Use Pan", 11, 0, 1, 0},
                         {23, "SplitEnabled", 11, 0, 1, 1}})},
        {Router, with({{12, "Only Notes", 11, 0, 1, 1},
                       {13, "Use Tune", 11, 0, 1, 1},
                       {14, "Use Gain", 11, 0, 1, 0},
                       {15, "Use Vol", 11, 0, 1, 0},
                       {16, "Use Pan", 11, 0, 1, 0}})},
        {MidiIn, with({{12, "Only Notes", 11, 0, 1, 1}, {13, "Use Tune", 11, 0, 1, 1}, {14, "Use Gain", 11, 0, 1, 1}})},
    };
    for (const Case& c : cases) {
        MidiRig card(c.Factory);
        SCOPED_TRACE(card->EffectName);
        for (const Row& r : c.Rows) {
            SCOPED_TRACE(r.Name);
            const TParamInfo& p = card->ParamInfo(r.Index);
            EXPECT_EQ(p.Name, r.Name);
            EXPECT_EQ(p.Kind, r.Kind);
            EXPECT_EQ(p.Min, r.Min);
            EXPECT_EQ(p.Max, r.Max);
            // Read from a new card before anything is set, so the current value must be the
            // default.
            EXPECT_EQ(card->GetParameter(r.Index), r.Default);
        }
    }
    // Here the hint differs from the name: parameter 21 is named Use Vol, and the router's 12
    // differs in the case of one letter.
    MidiRig split(KeySplit);
    EXPECT_EQ(split->ParamInfo(21).Hint, "Use Volume");
    MidiRig router(Router);
    EXPECT_EQ(router->ParamInfo(12).Hint, "Only notes");
}

// One parameter to set before the events go in, with the value in the parameter's own units. Gain
// 100 leaves a velocity as it is, whereas the key split's side gains do so at 1000: a LeftGain of
// 500 turns 100 into 50.
struct Setting {
    int32_t Index;
    float Value;
};

TEST(RoutingCards, InputStreamBecomesOutputStream)
{
    // The key split sends keys below SplitKey to output 0 and the rest to output 1, each with its
    // own tune: 59 + 24 = 83 on the left, 60 - 24 = 36 on the right. With the split off the key
    // goes to both untransposed. Cards with sixteen outputs use the channel as the index, so
    // channel 16 finds none and the event is dropped.
    struct Case {
        const char* What;
        TDSPPLuginX** (*Factory)();
        std::vector<Setting> Settings;
        std::vector<TCardMidiEvent> In;
        // The whole log in order. An empty list means that the card must swallow the input.
        std::vector<Out> Expected;
    };
    // A bend of 1000 on channel 5. The channel split and MIDI in send it to output 5, the router
    // to its single output 0.
    const TCardMidiEvent bend5{224, 0, 1000, 5};
    const Case cases[] = {
        {"key split: 59 left up two octaves, 60 right down two",
         KeySplit,
         {},
         {On(59, 100), On(60, 100), Off(59)},
         {{0, 144, 83, 100, 0}, {1, 144, 36, 100, 0}, {0, 128, 83, 0, 0}}},
        {"key split: split off sends to both even with both note switches off",
         KeySplit,
         {{23, 0}, {15, 0}, {19, 0}},
         {On(64, 100, 2)},
         {{0, 144, 64, 100, 2}, {1, 144, 64, 100, 2}}},
        {"key split: side gain and switches",
         KeySplit,
         {{14, 500}, {19, 0}},
         {On(40, 100), On(70, 100)},
         {{0, 144, 64, 50, 0}}},
        {"key split: controllers go to the sides whose CC switch is on",
         KeySplit,
         {{16, 0}},
         {CC(1, 64, 3), CC(118, 1)},
         {{1, 176, 1, 64, 3}}},
        {"channel split: gain 150 on velocity 100 gives 127",
         ChanSplit,
         {{10, 150}},
         {On(60, 100, 2)},
         {{2, 144, 60, 127, 2}}},
        {"channel split: program change on channel 3 leaves on output 4",
         ChanSplit,
         {},
         {{192, 0, 3, 3}},
         {{3, 192, 0, 3, 3}}},
        {"channel split: 120 + 24 is 127, a note-off moves like its note-on",
         ChanSplit,
         {{11, 24}},
         {On(120, 90), Off(120), On(60, 90, 15), Off(60, 15)},
         {{0, 144, 127, 90, 0}, {0, 128, 127, 0, 0}, {15, 144, 84, 90, 15}, {15, 128, 84, 0, 15}}},
        {"channel split: channel 16 goes nowhere", ChanSplit, {}, {On(60, 100, 16), CC(1, 5, 16)}, {}},
        {"channel split: volume, pan and any controller pass as they come, 118 never",
         ChanSplit,
         {},
         {CC(7, 90, 4), CC(10, 3, 4), CC(3, 9, 1), CC(118, 2, 4), bend5},
         {{4, 176, 7, 90, 4}, {4, 176, 10, 3, 4}, {1, 176, 3, 9, 1}, {5, 224, 0, 1000, 5}}},
        {"router: notes with tune, gain only when switched on",
         Router,
         {{10, 50}, {11, 5}},
         {On(60, 100), Off(60)},
         {{0, 144, 65, 100, 0}, {0, 128, 65, 0, 0}}},
        {"router: use gain on, use tune off",
         Router,
         {{10, 50}, {11, 5}, {13, 0}, {14, 1}},
         {On(60, 100)},
         {{0, 144, 60, 50, 0}}},
        {"router: controllers pass, volume acts on the card, 118 never leaves",
         Router,
         {},
         {CC(1, 64, 3), CC(3, 9), CC(7, 20), CC(118, 1), bend5},
         {{0, 176, 1, 64, 3}, {0, 176, 3, 9, 0}, {0, 224, 0, 1000, 5}}},
        {"router: \"Only Notes\" filters nothing", Router, {{12, 1}}, {CC(1, 64)}, {{0, 176, 1, 64, 0}}},
        {"midi in: only notes drops a bend, notes leave by channel with gain and tune",
         MidiIn,
         {{10, 50}, {11, -12}},
         {bend5, On(60, 100, 5), Off(60, 5)},
         {{5, 144, 48, 50, 5}, {5, 128, 48, 0, 5}}},
        {"midi in: with only notes off every kind leaves by channel",
         MidiIn,
         {{12, 0}},
         {bend5, CC(1, 7, 9), On(60, 100, 16)},
         {{5, 224, 0, 1000, 5}, {9, 176, 1, 7, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        MidiRig card(c.Factory);
        // Settings go in before the events, because a note is scaled and moved by the values in
        // force when it is handled.
        for (const Setting& s : c.Settings)
            card.Set(s.Index, s.Value);
        // Keeps anything logged while the card was being set up out of the comparison.
        card.Log.clear();
        // The events of a case all arrive before its one block runs, so the expected order is the
        // order of arrival.
        for (const TCardMidiEvent& e : c.In)
            card->ReceiveConnectedMidi(e);
        card.Block();
        // Comparing the full log also catches doubled and surplus events, which a search for the
        // expected ones would miss.
        EXPECT_EQ(card.Log, c.Expected);
    }
}

TEST(RoutingCards, ChannelSplitKeepsItsProgramOnAProgramChange)
{
    MidiRig card(ChanSplit);
    // Program 1 is neither the starting program 0 nor the 3 in the event, so a reset and an obeyed
    // change both show.
    card->SetProgram(1);
    card.Feed({{192, 0, 3, 3}});
    EXPECT_EQ(card->CurrentProgram, 1);
}

TEST(RoutingCards, AMutedCardForwardsNothing)
{
    for (auto f : {ChanSplit, KeySplit, Router, MidiIn}) {
        MidiRig card(f);
        SCOPED_TRACE(card->EffectName);
        card.Set(cards::kMuteParameter, 1);
        // Muting has to make the card inactive first; without that, an empty log would prove
        // nothing about the mute.
        ASSERT_FALSE(card->Active);
        card.Log.clear();
        // One event of each kind the stream cases use: note-on, note-off, controller, bend and
        // program change.
        card.Feed({On(60, 100), Off(60), CC(1, 3), {224, 0, 100, 0}, {192, 0, 1, 0}});
        EXPECT_TRUE(card.Log.empty());
    }
}

TEST(RoutingCards, NoAllocationInBlocksAfterTheFirst)
{
    for (auto f : {ChanSplit, KeySplit, Router, MidiIn}) {
        MidiRig card(f);
        SCOPED_TRACE(card->EffectName);
        card.Set(12, 0);
        // The first block may allocate, so it runs before the scope starts counting.
        card.Block();
        // Growth of the log would count as an allocation. Fifty blocks of four events make 200, or
        // 400 if each leaves on two outputs, which stays below 1024.
        card.Log.reserve(1024);
        const TCardMidiEvent in[] = {On(60, 100, 1), Off(60, 1), CC(1, 3, 2), {224, 0, 100, 0}};
        tlv_test::RenderScope scope;
        for (int b = 0; b < 50; ++b) {
            for (const TCardMidiEvent& e : in)
                card->ReceiveConnectedMidi(e);
            card->ProcessBlock();
        }
        EXPECT_EQ(scope.Allocations(), 0u);
        // Zero allocations would also hold for a card that sent nothing, so some output is
        // required.
        EXPECT_FALSE(card.Log.empty());
    }
}

} // namespace
