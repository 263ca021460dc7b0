// The 21 physical-model cards made by their factories: identity, card blocks, the mapping of
// card parameters to model controls, and playing notes offline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cards/physical/banded_wg.h"
#include "cards/physical/mesh2d.h"
#include "cards/physical/shakers.h"
#include "dsp/rate_info.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "scripted_user_interface.h"
#include "support/card_rig.h"

using namespace physical_test;

namespace {

// Builds a card for each table row through its factory and compares the fixed properties a host or
// song file sees. Help numbers are not unique (Mesh2D and ModalBar both have 1229), so the name
// and the four-character id tell the cards apart.
TEST(ModelCards, Identity)
{
    struct Row {
        const char* Name;
        const char* Id;
        int32_t Help;
    };
    const Row rows[] = {
        {"Brass", "BrSr", 1317},    {"Flute", "FluT", 1221},    {"Shakers", "ShKs", 1230},
        {"Clarinet", "ClRi", 1222}, {"StifKarp", "sTiF", 1225}, {"Plucked", "PlCK", 1224},
        {"FMVoices", "FMvs", 1235}, {"RhodesFM", "RHod", 1232}, {"Wurlitzer", "WUrL", 1227},
        {"Sitar", "Sita", 1231},    {"FMFlute", "PlfT", 1261},  {"FeedbackFM", "HvMl", 1260},
        {"Saxofony", "SaXo", 1223}, {"Bowed", "BOWd", 1316},    {"BlowHole", "BlWh", 1220},
        {"Bottle", "BlWB", 1318},   {"Mesh2D", "MeSh", 1229},   {"HammondFM", "HmdF", 1219},
        {"BandedWG", "BdWg", 1228}, {"FMBells", "TbBl", 1233},  {"ModalBar", "mBar", 1229},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const CardCase& c = CardNamed(r.Name);
        // Stops the row if the lookup gave another case, since the checks after it would then
        // compare the wrong card.
        ASSERT_STREQ(c.Name, r.Name);
        // The factory result is dereferenced once to get the card pointer, which the unique_ptr
        // then owns. The card is therefore deleted at the end of its row, also when an ASSERT
        // leaves the test early.
        std::unique_ptr<TDSPPLuginX> card(*c.Make());
        card->Initialize();
        EXPECT_EQ(card->EffectName, r.Name);
        EXPECT_EQ(card->ProductString, r.Name);
        // The id is packed from four characters and case counts: "sTiF" and "StiF" would be
        // different ids.
        EXPECT_EQ(card->UniqueID, FourCC(r.Id[0], r.Id[1], r.Id[2], r.Id[3]));
        EXPECT_EQ(card->HelpContext, r.Help);
        EXPECT_EQ(card->Version, 1);
        EXPECT_EQ(card->Kind, cards::kKindInstrument);
        // The count depends on the card's variant: a Static card has 22 parameters fewer than the
        // others. This is also why the same model setting can have a different index from one card
        // to another.
        EXPECT_EQ(card->ParameterCount, c.V == Variant::Static ? 677 : 699);
        EXPECT_EQ(card->EditorWidth, 784);
        EXPECT_EQ(card->EditorHeight, 523); // tall enough for the pages under "Osc2"
        EXPECT_EQ(card->VendorString.size(), 64u);
        EXPECT_NE(card->VendorString.find("1995-2002"), std::string::npos);
        EXPECT_NE(card->Description.find("Synthesis ToolKit"), std::string::npos);
    }
}

// The card blocks as declared: index, full name, kind, value range, default, flag, hint and
// where the control sits (kind 0: none).
TEST(ModelCards, CardBlocks)
{
    const char* noiseLevel = "Level for noise input to wind synthesizer - similar to how hard you'd breathe";
    // The trailing space belongs to the expected text, because hints are compared as whole
    // strings. Spelling, spaces and case in the hints and names of this table all count.
    const char* noiseAdjust = "Adjusts the positive values in the noise generator ";
    const char* envHint = "Internal length of woodwind instrument attack , not associated with the envelopes";
    const char* reed = "Stiffness of woodwind instruments reed";
    // Negative numbers in the last columns also steer the checks. A Top below 0 skips the
    // position, and a Control of -3 skips flag, control kind, panel and position. A Control of -1
    // is still compared with the card's control kind, but the panel is not looked at.
    struct Row {
        const char* Card;
        int32_t Index;
        const char* Name;
        int16_t Kind;
        float Min, Max, Default;
        uint8_t Flag;
        const char* Hint;
        int32_t Control, Top, Left;
    };
    const Row rows[] = {
        {"Brass", 28, "Osc1Liptension", 34, 0, 127, 120, 1, "Tesnion of players lips", 1, 26, 220},
        {"Brass", 38, "Osc2SlideLength", 34, 0, 127, 64, 1, "Amount slide is pulled or pushed by player", 1, 26, 266},
        {"Brass", 31, "Osc1MouthPressure", 34, 0, 127, 40, 1, "", 1, 26, 358},
        {"Brass", 40, "Osc2MouthPressure", 34, 0, 127, 41, 1, "", 1, 26, 358},
        {"Brass", 35, "Osc1VibFrq", 45, -128, 60, -13, 0, "Vibrato Frequency in hertz", 1, 26, 450},
        {"Brass", 45, "Osc2VibGain", 34, 0, 127, 0, 0, "Gain of the vibrato", 1, 26, 496},
        {"Brass", 33, "Reserved", 54, 0, 1, 0, 0, "Do not use", -1, -1, -1},
        {"Flute", 30, "Osc1NoiseLevel", 34, 0, 127, 3, 1, noiseLevel, 23, -2, -2},
        {"Flute", 34, "Osc1NoiseType", 8, 0, 32, 1, 0, "", 23, -2, -2},
        {"Flute", 43, "Osc2NoiseType", 8, 0, 36, 1, 0, "", 23, -2, -2},
        {"Flute", 46, "Osc2VibGain", 34, 0, 127, 0, 0, "Gain of the vibrato", 23, -2, -2},
        {"Shakers", 28, "Osc1Energy", 34, 0, 127, 20, 1, "", 1, 26, 220},
        {"Shakers", 38, "Osc2Decay", 34, 0, 127, 42, 1, noiseLevel, 1, 26, 266},
        {"Shakers", 41, "Osc2Energy2", 34, 0, 127, 0, 1, "N/A", 1, 26, 404},
        {"Shakers", 35, "Inst", 34, 0, 127, 0, 0, "Inst", -1, -1, -1},
        {"Shakers", 45, "Rsvd", 34, 0, 1, 0, 0, "", -1, -1, -1},
        {"Shakers", 10, "Gain", 8, 0, 2000, 900, 1, "Master Gain", -3, -3, -3},
        {"Clarinet", 30, "Osc1NoiseLevel", 75, 0, 1000, 100, 1, noiseLevel, 23, -2, -2},
        {"Clarinet", 40, "Osc2NoiseAdjust", 34, 0, 127, 5, 1, noiseAdjust, 23, -2, -2},
        {"Clarinet", 32, "Osc1BreathPressure", 34, 0, 127, 64, 1, "", 23, -2, -2},
        {"Clarinet", 29, "Osc1ReedStiffness", 34, 0, 127, 64, 1, reed, 23, -2, -2},
        {"StifKarp", 29, "Osc1PickPos", 34, 0, 127, 127, 1, "Pick position along string", 23, -2, -2},
        {"StifKarp", 33, "Reserved", 8, 0, 1, 0, 1, "", -1, -1, -1},
        {"StifKarp", 46, "Reserved", 8, 0, 1, 0, 0, "", -1, -1, -1},
        {"Plucked", 36, "Reserved", 8, 0, 1, 0, 0, "", -1, -1, -1},
        {"Plucked", 29, "Reserved", 54, 0, 1, 0, 0, "Do not use", -1, -1, -1},
        {"FMVoices", 28, "Osc1Tone", 75, 0, 1000, 100, 1, "", 1, 26, 220},
        {"FMVoices", 38, "Osc2Phenome", 8, 0, 31, 0, 1, "", 1, 26, 266},
        {"FMVoices", 35, "Osc1VibFrq", 45, -128, 60, -50, 0, "Vibrato Frequency in hertz", 1, 26, 358},
        {"RhodesFM", 31, "Osc1FMDecay", 75, 0, 1000, 100, 1, "", 23, -2, -2},
        {"RhodesFM", 45, "Osc2VibFrq", 45, -128, 60, -18, 0, "Vibrato Frequency in hertz", 23, -2, -2},
        {"Wurlitzer", 36, "Osc1VibFrq", 45, -128, 60, -72, 0, "Vibrato Frequency in hertz", 23, -2, -2},
        {"Wurlitzer", 46, "Osc2VibGain", 34, 0, 127, 4, 0, "Gain of the vibrato", 23, -2, -2},
        {"Sitar", 30, "Osc1Force", 34, 0, 127, 70, 1, "Combination of pressure from both hands", 1, 26, 312},
        {"Sitar", 31, "Osc1NoiseType", 8, 0, 8, 1, 0, "0=Noise1,1=White", 1, 26, 358},
        {"Sitar", 41, "Osc2Invert", 11, 0, 1, 0, 0, "", 1, 26, 404},
        {"Sitar", 45, "Reserved", 34, 0, 1, 0, 0, "", -1, -1, -1},
        {"FMFlute", 29, "Osc1Control1", 75, 0, 1000, 0, 1, "FM controller 1", 23, -2, -2},
        {"FMFlute", 40, "Osc2Control3", 75, 0, 1000, 0, 1, "FM Controller 3", 23, -2, -2},
        {"FeedbackFM", 31, "Osc1FMDecay", 75, 0, 1000, 100, 1, "", 23, -2, -2},
        {"Saxofony", 31, "Osc1BlowPosition", 34, 0, 127, 76, 1, "", 1, 26, 358},
        {"Saxofony", 42, "Osc2NoiseType", 8, 0, 32, 1, 0, "", 1, 26, 450},
        {"Saxofony", 44, "Osc2VibFrq", 45, -128, 60, -22, 0, "Vibrato Frequency in hertz", 1, 26, 496},
        {"Bowed", 31, "Osc1StringEnv", 34, 0, 127, 64, 1, envHint, 23, -2, -2},
        {"Bowed", 45, "Osc2VibFrq", 45, -128, 60, -30, 0, "Vibrato Frequency in hertz", 23, -2, -2},
        {"BlowHole", 37, "Osc2ReedStiffness", 34, 0, 127, 64, 1, reed, 1, 26, 220},
        {"BlowHole", 40, "Osc2BreathPressure", 34, 0, 127, 76, 1, "", 1, 26, 358},
        {"BlowHole", 34, "Osc1NoiseType", 8, 0, 32, 1, 0, "", 1, 26, 496},
        {"BlowHole", 35, "Reserved", 8, 0, 1, 0, 0, "", -1, -1, -1},
        {"Bottle", 32, "Noise Type", 34, 0, 32, 1, 1, "", 23, -2, -2},
        {"Bottle", 31, "Osc1EnvTarget", 34, 0, 127, 110, 1, envHint, 23, -2, -2},
        {"Mesh2D", 28, "Osc1X", 34, 0, 127, 20, 1, "", 1, 26, 220},
        {"Mesh2D", 39, "Osc2Decay", 34, 0, 127, 110, 1, envHint, 1, 26, 312},
        {"HammondFM", 31, "Osc1Width", 75, 0, 1000, 1000, 1, "Width of FM modulation", 23, -2, -2},
        {"HammondFM", 41, "Noise Type", 34, 0, 32, 1, 1, "", 23, -2, -2},
        {"HammondFM", 36, "Osc1VibFrq", 45, -128, 60, -72, 0, "Vibrato Frequency in hertz", 23, -2, -2},
        {"BandedWG", 32, "Osc1VibFrq", 34, 0, 127, 64, 1, "", 1, 26, 404},
        {"BandedWG", 33, "Osc1Sustain", 11, 0, 1, 0, 1, "", 25, 26, 450},
        {"BandedWG", 43, "Osc2VelTrck", 11, 0, 1, 0, 1, "", 25, 26, 500},
        {"BandedWG", 35, "Osc1Mode", 8, 0, 64, 0, 0, "", 25, 26, 550},
        {"BandedWG", 45, "Rsvd", 8, 0, 1, 0, 0, "", -1, -1, -1},
        {"FMBells", 30, "Osc1Control2", 75, 0, 1000, 100, 1, "FM Controller 2", 23, -2, -2},
        {"ModalBar", 29, "Osc1Y", 34, 0, 127, 40, 1, "", 1, 26, 266},
        {"ModalBar", 40, "Osc2Pos", 34, 0, 127, 20, 1, "", 1, 26, 358},
        {"ModalBar", 44, "Reserved", 8, 0, 1, 0, 0, "", -1, -1, -1},
        {"ModalBar", 10, "Gain", 8, 0, 2000, 800, 1, "Master Gain", -3, -3, -3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.Card) + " " + std::to_string(r.Index));
        // A new rig for every row keeps one row's card from influencing the next.
        CardRig rig(CardNamed(r.Card));
        TDSPPLuginX& c = *rig.Card;
        const TParamInfo& d = c.ParamInfo(r.Index);
        EXPECT_EQ(d.Name, r.Name);
        EXPECT_EQ(d.Kind, r.Kind);
        EXPECT_FLOAT_EQ(d.Min, r.Min);
        EXPECT_FLOAT_EQ(d.Max, r.Max);
        // The default is read as the current value of the new card, not from the parameter's
        // description. The check therefore holds only while nothing has set the parameter before
        // it.
        EXPECT_FLOAT_EQ(c.GetParameter(r.Index), r.Default);
        EXPECT_EQ(d.Hint, r.Hint);
        if (r.Control == -3) continue; // the master gain keeps the engine's control and flag
        EXPECT_EQ(d.Randomizable, r.Flag);
        EXPECT_EQ(d.ControlKind, r.Control);
        // Block(9) is the first setting of the second model, so lower indexes belong to the first
        // oscillator page and the rest to the second. For Brass, index 31 expects the page of
        // OscUi[0] and index 40 that of OscUi[1].
        const int32_t osc = rig.Layer([&](auto& L) { return L.OscUi[r.Index >= rig.Block(9) ? 1 : 0].Osc; });
        if (r.Control > 0) {
            EXPECT_EQ(d.ControlPanel, osc);
        }
        if (r.Top >= 0) {
            EXPECT_EQ(d.ControlTop, r.Top);
            EXPECT_EQ(d.ControlLeft, r.Left);
        }
    }
}

// A card parameter reaches one model of every voice as one control change with its value
// converted: whole value, note to Hz (and x 10), the level curve to 0..127, real x 127.
TEST(ModelCards, ParametersBecomeControlChanges)
{
    // Model is 0 or 1 within a voice, Control the number that model must receive and Sent the
    // value after conversion.
    struct Row {
        const char* Card;
        int32_t Index;
        float Value;
        int32_t Model, Control;
        float Sent;
    };
    // Worked conversions: note 57 is 440 * 2^((57 - 69) / 12) = 220 Hz, and HammondFM sends ten
    // times that, 2200. A level of 1000 sends the full 127, while 500 gives 10^-1.5 = 0.0316228 of
    // it, about 4.02. The BandedWG switch at 1 sends 127, which lies above the 64 its model needs
    // to start bowing.
    const Row rows[] = {
        {"Brass", 28, 100, 0, 2, 100},
        {"Brass", 44, 57, 1, 11, 220},
        {"Brass", 35, 60, 0, 11, 261.6256f},
        {"Brass", 32, 127, 0, 8, 127},
        {"Flute", 43, 36, 1, 1090, 36},
        {"Flute", 33, 12, 0, 8, 12},
        {"Clarinet", 30, 1000, 0, 4, 127},
        {"Clarinet", 30, 500, 0, 4, 127 * 0.0316228f},
        {"FMVoices", 30, 1000, 0, 128, 127},
        {"FMVoices", 38, 7, 1, 4, 7},
        {"RhodesFM", 29, 500, 0, 2, 127 * 0.0316228f},
        {"HammondFM", 36, 57, 0, 11, 2200},
        {"HammondFM", 40, 1000, 1, 11, 127},
        {"BandedWG", 33, 1, 0, 64, 127},
        {"BandedWG", 44, 64, 1, 16, 64},
        {"Sitar", 31, 5, 0, 2, 5},
        {"Saxofony", 40, 30, 1, 5020, 30},
        {"Saxofony", 41, 99, 1, 26, 99},
        {"Bowed", 32, 10, 0, 64, 10},
        {"Bowed", 42, 11, 1, 65, 11},
        {"Bottle", 41, 7, 1, 2, 7},
        {"StifKarp", 30, 90, 0, 11, 90},
        {"StifKarp", 40, 80, 1, 1, 80},
        {"FMBells", 40, 1000, 1, 128, 127},
        {"ModalBar", 31, 50, 0, 1, 50},
        {"BlowHole", 42, 9, 1, 1, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.Card) + " " + std::to_string(r.Index));
        // The last argument fills the voices with recording models, whose logs keep the number and
        // value of the control changes they receive. Recorder() may be used only on a rig made
        // this way.
        CardRig rig(CardNamed(r.Card), 3, true);
        rig.Render(2);
        const std::vector<TDSPSTK_Voice2*> pool = rig.Pool();
        ASSERT_FALSE(pool.empty());
        // The logs can already hold entries from the set-up, so their lengths are noted first and
        // just the growth is judged.
        std::vector<size_t> before;
        for (TDSPSTK_Voice2* v : pool)
            for (int32_t m = 0; m < 2; ++m)
                before.push_back(rig.Recorder(*v, m).Log.size());
        rig.Card->SetParameter(r.Index, r.Value);
        // k walks the noted lengths in the order they were stored, voice by voice and model 0
        // before model 1. Both loop nests must keep the same order.
        size_t k = 0;
        for (TDSPSTK_Voice2* v : pool)
            for (int32_t m = 0; m < 2; ++m) {
                const auto& log = rig.Recorder(*v, m).Log;
                const size_t added = log.size() - before[k++];
                // The addressed model gets exactly one change and the other model of the voice
                // none. It has to be an ASSERT, because the lines below read the last log entry.
                ASSERT_EQ(added, m == r.Model ? 1u : 0u);
                if (m != r.Model) continue;
                EXPECT_EQ(log.back().Number, r.Control);
                // The tolerance is 0.1 % of the value plus a small absolute part, so that a sent 0
                // can be compared too. For 261.6256 Hz it allows about 0.26.
                EXPECT_NEAR(log.back().Value, r.Sent, 1e-3f * std::fabs(r.Sent) + 1e-4f);
            }
    }
}

// Collects the changes of one control number from one model of the first voice in the pool, in the
// order they arrived, so back() is the latest. The result is empty if the control was never sent;
// a caller that uses back() must have caused a change first.
std::vector<RecordingModel::Change> Changes(CardRig& Rig, int32_t Model, int32_t Control)
{
    std::vector<RecordingModel::Change> out;
    for (const auto& c : Rig.Recorder(*Rig.Pool().front(), Model).Log)
        if (c.Number == Control) out.push_back(c);
    return out;
}

// Width and the vibrato frequency share control 11: the later change wins, and after a
// program load the vibrato frequency does.
TEST(ModelCards, HammondWidthAndVibratoShareAControl)
{
    CardRig rig(CardNamed("HammondFM"), 2, true);
    rig.Render(2);
    rig.Card->SetParameter(36, 57); // 220 Hz x 10
    rig.Card->SetParameter(31, 1000);
    EXPECT_FLOAT_EQ(Changes(rig, 0, 11).back().Value, 127.0f);
    // The frequency already holds 57, yet setting it again must send it again. Otherwise control
    // 11 would stay at the 127 the width put there.
    rig.Card->SetParameter(36, 57);
    EXPECT_NEAR(Changes(rig, 0, 11).back().Value, 2200.0f, 0.5f);
    // Leaves the width as the last change before saving. A 2200 at the end of the log can then
    // come only from the load and the update after it.
    rig.Card->SetParameter(31, 1000);
    TMemoryStream s;
    rig.Card->WriteProgramChunk(0, s);
    // Writing leaves the stream at its end, so it has to be rewound before the same stream is
    // read.
    s.Seek(0, soBeginning);
    rig.Card->ReadProgramChunk(0, s);
    rig.Card->UpdateAllParameters();
    EXPECT_NEAR(Changes(rig, 0, 11).back().Value, 2200.0f, 0.5f);
}

// When all parameters are applied the bow pressure comes before the sustain switch, so a
// sustain of 0 plucks whatever the pressure.
TEST(ModelCards, BandedPressureBeforeSustain)
{
    // Checks the order in the log of a recording model first, then the effect on a real one.
    CardRig rig(CardNamed("BandedWG"), 2, true);
    rig.Render(2);
    rig.Card->UpdateAllParameters();
    const auto& log = rig.Recorder(*rig.Pool().front(), 0).Log;
    int32_t pressure = -1, sustain = -1;
    // Later matches overwrite earlier ones, so both variables end at the last occurrence, which is
    // the one that decides the model's state. Changes logged during the set-up do not matter as
    // long as newer ones follow.
    for (int32_t i = 0; i < int32_t(log.size()); ++i) {
        if (log[size_t(i)].Number == 2) pressure = i;
        if (log[size_t(i)].Number == 64) sustain = i;
    }
    // Both positions start at -1. Once the pressure is known to be found, a sustain position
    // beyond it proves that the sustain was found as well.
    ASSERT_GE(pressure, 0);
    EXPECT_GT(sustain, pressure);
    // With the real model: pressure 64, sustain 0 plucks.
    CardRig real(CardNamed("BandedWG"));
    real.Render(2);
    // The cast is valid because this rig was made without recording models. Control 2 at 64 turns
    // bowing on and control 64 at 0 turns plucking on. In the reverse order the pressure would
    // come last and the model would be left bowing.
    for (TDSPSTK_Voice2* v : real.Pool())
        EXPECT_TRUE(static_cast<TDSPSTK_BandedWG&>(*v->Models[0]).PluckMode);
}

// Shakers and Mesh2D send nothing at a change; a trigger (Shakers) or voice start (Mesh2D)
// sends their stored values in table order, each to model 1 and then model 2.
TEST(ModelCards, StoredSettingsReachTheModelsWhenAVoiceStarts)
{
    struct Row {
        const char* Card;
        std::vector<int32_t> Controls;
        std::vector<std::array<float, 2>> Values; // model 1, model 2
    };
    // Controls and Values run in parallel. The 99 in the fourth place is the 99.4 set below,
    // rounded to a whole value when it is sent; model 2 keeps its default of 20 there. The other
    // numbers are the cards' defaults, which can differ between the two models, as with 40 and 42
    // for the Shakers' decay.
    const Row rows[] = {
        {"Shakers", {2, 11, 4, 1, 128}, {{20, 21}, {40, 42}, {64, 64}, {99, 20}, {0, 0}}},
        {"Mesh2D", {2, 4, 11, 1}, {{20, 20}, {64, 64}, {110, 110}, {99, 20}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Card);
        CardRig rig(CardNamed(r.Card), 2, true);
        rig.Render(2);
        // One length, taken from the first voice's first model, stands for all recorders. This
        // relies on every model having logged the same number of changes up to here.
        const size_t before = rig.Recorder(*rig.Pool().front(), 0).Log.size();
        // Changes the fourth setting of the first model only. The loop after it shows that no
        // voice hears of the change before a note starts.
        rig.Card->SetParameter(rig.Block(3), 99.4f);
        for (TDSPSTK_Voice2* v : rig.Pool())
            EXPECT_EQ(rig.Recorder(*v, 0).Log.size(), before);
        rig.Note(144, 60);
        TDSPSTK_Voice2* v = rig.Sounding();
        ASSERT_NE(v, nullptr);
        for (int32_t m = 0; m < 2; ++m) {
            const auto& log = rig.Recorder(*v, m).Log;
            // Secures the index range for the loop below. More entries may follow the stored
            // settings, but these must come first and without gaps.
            ASSERT_GE(log.size(), before + r.Controls.size());
            for (size_t i = 0; i < r.Controls.size(); ++i) {
                EXPECT_EQ(log[before + i].Number, r.Controls[i]) << i;
                EXPECT_FLOAT_EQ(log[before + i].Value, r.Values[i][size_t(m)]) << i;
            }
            // Shakers: its own shake and the note start's; Mesh2D: the voice's trigger, the
            // note start's and its own strike.
            EXPECT_EQ(rig.Recorder(*v, m).NoteOns, std::string(r.Card) == "Shakers" ? 2 : 3);
        }
        if (std::string(r.Card) == "Mesh2D") {
            EXPECT_EQ(rig.Recorder(*v, 0).Resets, 1);
        }
    }
}

// After a polyphony change every new model has the whole card block before its first sample.
TEST(ModelCards, NewVoicesGetTheWholeBlockFirst)
{
    for (const char* name : {"Brass", "Flute", "HammondFM"}) {
        SCOPED_TRACE(name);
        CardRig rig(CardNamed(name), 2, true);
        rig.Render(2);
        // The voice count is found through its role, because its parameter index need not be the
        // same on every card.
        rig.Layer([](auto& L) { L.SetParameter(L.Roles.ParamOf(zrp::kRoleVoices), 6.0f); });
        rig.Render(1);
        // The pool is fetched after the block that follows the polyphony change, so the list
        // includes the newly made voices.
        std::vector<TDSPSTK_Voice2*> pool = rig.Pool();
        ASSERT_GE(pool.size(), 6u);
        rig.Note(144, 60);
        rig.Render(2);
        TDSPSTK_Voice2* v = rig.Sounding();
        ASSERT_NE(v, nullptr);
        for (int32_t m = 0; m < 2; ++m) {
            const RecordingModel& rec = rig.Recorder(*v, m);
            // The first check demands that something was sent before the first block. The second
            // demands that this was everything: after two rendered blocks the log is no longer
            // than it was before the first.
            EXPECT_GE(rec.LoggedBeforeFirstBlock, 1);
            EXPECT_EQ(rec.LoggedBeforeFirstBlock, int32_t(rec.Log.size()));
        }
        // A rate change puts back the card's values after the models' own setup.
        const auto& log = rig.Recorder(*v, 0).Log;
        // log is a reference and keeps growing, so the old length has to be copied here. What lies
        // beyond it later is what the rate change sent.
        const size_t logged = log.size();
        // The card writes its rate into the record every node shares: put it back after.
        struct Restore {
            // The destructor restores the rate also when an ASSERT below returns early. Being
            // declared after the rig, this object is destroyed before it, while the card still
            // exists. Old is built from the rate and block length before SetInfo changes the
            // shared record.
            TDSPPLuginX& Card;
            TDSPRateInfo Old;
            ~Restore() { Card.SetInfo(Old); }
        } restore{*rig.Card, MakeRateInfo(rig.Card->Info->SampleRate, rig.Card->Info->BlockLength)};
        TDSPRateInfo rate = MakeRateInfo(48000, rig.Card->Info->BlockLength);
        rig.Card->SetInfo(rate);
        ASSERT_GT(log.size(), logged);
        // No more entries may be added than were there before, or log[i] below would run into the
        // new ones. With 20 entries before and 18 added, entries 20 to 37 are compared with 0 to
        // 17.
        ASSERT_LE(log.size() - logged, logged);
        for (size_t i = 0; i < log.size() - logged; ++i) {
            EXPECT_EQ(log[logged + i].Number, log[i].Number) << i;
            EXPECT_EQ(log[logged + i].Value, log[i].Value) << i;
        }
    }
}

// Out holds the held part and the released part in one piece; Finite and Peak cover both.
struct Played {
    std::vector<float> Out;
    bool Finite = true;
    float Peak = 0;
};

// Plays one note on a new rig: 300 blocks held, then 100 after the release. A Seed of 0 means that
// the rig stays as it was built, so 0 cannot be tested as a seed. Any other value is set, followed
// by the model factory and one block, before the note starts.
Played Play(const CardCase& C, int16_t Key, uint64_t Seed = 0)
{
    CardRig rig(C, 2);
    if (Seed) {
        rig.Seam->SetRandomSeed(Seed);
        rig.Seam->SetModelFactory({});
        rig.Render(1);
    }
    rig.Note(144, Key);
    Played p;
    p.Out = rig.Render(300);
    rig.Note(128, Key);
    const std::vector<float> tail = rig.Render(100);
    p.Out.insert(p.Out.end(), tail.begin(), tail.end());
    for (float v : p.Out) {
        p.Finite &= std::isfinite(v);
        // fmax returns the other operand when one is not a number, so a NaN never shows in Peak.
        // Finite is what reports it, and callers have to check both.
        p.Peak = std::fmax(p.Peak, std::fabs(v));
    }
    return p;
}

// Every card sounds a note, finite and bounded, and the same twice.
TEST(ModelCards, EveryCardPlaysANoteTheSameTwice)
{
    for (const CardCase& c : AllCards()) {
        SCOPED_TRACE(c.Name);
        // Both keys give shaker kind 0: 64 modulo 32 is 0 directly, while 60 gives 28, which falls
        // back to the default.
        const int16_t key = std::string(c.Name) == "Shakers" ? 64 : 60;
        const Played a = Play(c, key), b = Play(c, key);
        EXPECT_TRUE(a.Finite);
        // The noise-driven strings and the bottle are loud at their defaults (the Sitar's
        // description warns of its noise type 0); nothing grows without end.
        EXPECT_LT(a.Peak, 200.0f);
        // Rules out silence, which would pass the finite, bounded and repeatable checks.
        EXPECT_GT(Rms(a.Out), 1e-5);
        EXPECT_EQ(a.Out, b.Out);
    }
}

// A card's seed sets every random draw of its models: the same seed renders the same.
// A model's block rendered in two parts, split anywhere, is the block rendered whole: a
// controller inside a block changes nothing else of the models.
TEST(ModelCards, AModelBlockRenderedInTwoPartsIsTheWholeBlock)
{
    for (const CardCase& c : AllCards()) {
        SCOPED_TRACE(c.Name);
        // Both cards are built and played alike, so their models are in the same state when the
        // comparison begins. From there the models are called directly, without the card.
        CardRig whole(c), parts(c);
        for (CardRig* r : {&whole, &parts}) {
            r->Note(144, std::string(c.Name) == "Shakers" ? 64 : 60);
            r->Render(3);
        }
        TDSPSTK_Voice2* a = whole.Sounding();
        TDSPSTK_Voice2* b = parts.Sounding();
        ASSERT_TRUE(a && b);
        for (size_t m = 0; m < 2; ++m) {
            TDSPSTK_Instrmnt& x = *a->Models[m];
            TDSPSTK_Instrmnt& y = *b->Models[m];
            const int32_t n = x.RenderBlockLength();
            // The splits are the shortest first part, the middle and the shortest second part.
            // Each pass renders the next block of the same models, so a state left different by
            // one split also shows in the passes after it. The block needs at least two frames for
            // both parts to have some.
            for (const int32_t at : {1, n / 2, n - 1}) {
                x.ProcessBlock();
                {
                    // The part limits the model to a start frame and a number of frames for as
                    // long as the object lives. The braces end the first part before the second
                    // begins. With n = 64 and at = 1, the first call renders frame 0 and the
                    // second frames 1 to 63.
                    const dsp::BlockPart part(y, 0, at);
                    y.ProcessBlock();
                }
                {
                    const dsp::BlockPart part(y, at, n - at);
                    y.ProcessBlock();
                }
                ASSERT_TRUE(std::equal(x.OutputBlock, x.OutputBlock + n, y.OutputBlock)) << at << " frames in";
            }
        }
    }
}

TEST(ModelCards, SeedsSetTheRandomDraws)
{
    for (const char* name : {"Shakers", "Flute", "Plucked"}) {
        SCOPED_TRACE(name);
        const CardCase& c = CardNamed(name);
        const int16_t key = std::string(name) == "Shakers" ? 64 : 60;
        // Two runs with seed 7 and one with seed 8: equal seeds must agree sample for sample, and
        // another seed must change the sound, or the seed would not reach the models' draws.
        const Played a = Play(c, key, 7), b = Play(c, key, 7), d = Play(c, key, 8);
        EXPECT_EQ(a.Out, b.Out);
        EXPECT_NE(a.Out, d.Out);
    }
}

// The key picks the shaker kind: its note number modulo 32, from 24 on the default kind.
TEST(ModelCards, ShakerKindsByKey)
{
    struct Row {
        int16_t Key;
        int16_t Kind;
    };
    // Worked: 48 modulo 32 is 16 and 67 gives 3. 86 gives 22, still below the limit, but 60 gives
    // 28 and so falls back to kind 0.
    for (const Row& r : {Row{48, 16}, Row{60, 0}, Row{64, 0}, Row{67, 3}, Row{68, 4}, Row{72, 8}, Row{74, 10},
                         Row{84, 20}, Row{86, 22}}) {
        SCOPED_TRACE(r.Key);
        CardRig rig(CardNamed("Shakers"), 2);
        rig.Note(144, r.Key);
        TDSPSTK_Voice2* v = rig.Sounding();
        ASSERT_NE(v, nullptr);
        // Both models of the voice must follow the key. The cast needs a rig with real models, as
        // here.
        for (auto& m : v->Models)
            EXPECT_EQ(static_cast<TDSPSTK_Shakers&>(*m).Kind, r.Kind);
    }
}

// The mesh size sets the sound; the key does not.
TEST(ModelCards, MeshPitchFollowsItsSizeNotTheKey)
{
    // Sets the size of both models, whose settings lie nine apart, before the note. Mesh2D passes
    // its stored settings on when a voice starts, so a size set after the note would not reach the
    // sounding voice.
    auto play = [](int16_t Key, float X, float Y) {
        CardRig rig(CardNamed("Mesh2D"), 2);
        for (int32_t m = 0; m < 2; ++m) {
            rig.Card->SetParameter(rig.Block(9 * m), X);
            rig.Card->SetParameter(rig.Block(9 * m + 1), Y);
        }
        rig.Note(144, Key);
        return rig.Render(200);
    };
    // The first two runs differ only in key, the first and third only in size. Because equality of
    // silent runs would prove nothing, the level is checked as well.
    const std::vector<float> low = play(40, 127, 127), high = play(80, 127, 127), small = play(40, 30, 30);
    EXPECT_EQ(low, high);
    EXPECT_GT(Rms(low), 1e-5);
    EXPECT_NE(small, low);
    EXPECT_GT(Rms(small), 1e-5);
}

// Returns the program's saved form. Comparing two such byte vectors compares whole programs,
// without going through the parameters one by one.
std::vector<uint8_t> ProgramChunk(TDSPPLuginX& C, int32_t P)
{
    TMemoryStream s;
    C.WriteProgramChunk(P, s);
    return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
}

TEST(ModelCards, ProgramChunksRoundTripAndDamagedOnesChangeNothing)
{
    for (const char* name : {"Brass", "HammondFM", "Shakers"}) {
        SCOPED_TRACE(name);
        // a gets random settings and is saved, b loads the whole chunk, and c is offered the
        // damaged ones.
        CardRig a(CardNamed(name)), b(CardNamed(name)), c(CardNamed(name));
        std::mt19937 random(11);
        // The 18 settings of the card block are randomised, nine for each model. The generator's
        // fixed seed makes the run repeatable.
        for (int32_t i = a.Block(0); i < a.Block(18); ++i)
            a.Card->SetParameterNormalized(i, std::uniform_real_distribution<float>(0, 1)(random));
        const std::vector<uint8_t> chunk = ProgramChunk(*a.Card, 0);
        {
            TMemoryStream s(chunk);
            EXPECT_GT(b.Card->ReadProgramChunk(0, s), 0);
        }
        // Saving b again must give the same bytes, which also shows that no value shifts when it
        // is converted on the way in and out.
        EXPECT_EQ(ProgramChunk(*b.Card, 0), chunk);
        const std::vector<uint8_t> before = ProgramChunk(*c.Card, 0);
        // The cuts fall inside the four-byte tag, a little behind the tag and data version, in the
        // middle, and one byte before the end. The last one catches a reader that applies values
        // before it has seen the whole chunk.
        for (size_t cut : {size_t(2), size_t(12), chunk.size() / 2, chunk.size() - 1}) {
            tlv_test::ScriptedUserInterface ui;
            // With fewer than four bytes the tag is incomplete, and the user is told that the
            // program is invalid. For the longer cuts no message is scripted.
            if (cut < 4) ui.ExpectMessage(std::string("Invalid program for ") + name, mrOk);
            std::vector<uint8_t> damaged(chunk.begin(), chunk.begin() + ptrdiff_t(cut));
            TMemoryStream s(damaged);
            // A stream error is an accepted outcome, and so is a normal return. What counts is
            // that the card's program is the same afterwards. c is kept for all cuts, so a change
            // made by one would also be noticed at the next.
            try {
                c.Card->ReadProgramChunk(0, s);
            } catch (const EStreamError&) {
            }
            EXPECT_EQ(ProgramChunk(*c.Card, 0), before) << cut;
        }
    }
}

// Programs before data version 5 had no slide: both lengths load at 64.
TEST(ModelCards, OldBrassProgramsGetTheirSlides)
{
    {
        CardRig old(CardNamed("Brass")), rig(CardNamed("Brass"));
        old.Card->SetProgramName(0, "Old");
        // 10 and 100 differ from 64, so a loader that took the stored lengths over would be
        // noticed.
        old.Card->SetParameter(29, 10);
        old.Card->SetParameter(38, 100);
        std::vector<uint8_t> chunk = ProgramChunk(*old.Card, 0);
        // The data version follows the four-byte tag.
        ASSERT_EQ(chunk[4] | chunk[5] << 8, cards::kChunkVersion);
        // The version is stored low byte first, so 4 and 0 turn the chunk into one of data version
        // 4 while the rest stays as saved.
        chunk[4] = 4;
        chunk[5] = 0;
        TMemoryStream s(chunk);
        // The result has to be positive for the checks below to mean anything: 64 is also the
        // default of parameter 38, so a chunk that was refused would leave the same value there.
        ASSERT_GT(rig.Card->ReadProgramChunk(0, s), 0);
        EXPECT_EQ(rig.Card->GetProgramParameter(0, 29), 64);
        EXPECT_EQ(rig.Card->GetProgramParameter(0, 38), 64);
    }
    // Calls the upgrade directly on both sides of the limit: version 4 replaces 10 and 100 by 64,
    // version 5 leaves them alone.
    for (int32_t version : {4, 5}) {
        SCOPED_TRACE(version);
        CardRig rig(CardNamed("Brass"));
        rig.Card->SetProgramParameter(0, 29, 10);
        rig.Card->SetProgramParameter(0, 38, 100);
        rig.Card->UpgradeProgram(0, version);
        EXPECT_EQ(rig.Card->GetProgramParameter(0, 29), version < 5 ? 64 : 10);
        EXPECT_EQ(rig.Card->GetProgramParameter(0, 38), version < 5 ? 64 : 100);
    }
}

TEST(ModelCards, PhonemeNamesAreShown)
{
    // Parameters 29 and 38 choose the phoneme of the first and second model. 31 is the highest
    // value of its range, so the end of the name list is covered too.
    CardRig rig(CardNamed("FMVoices"));
    rig.Card->SetParameter(29, 3);
    rig.Card->SetParameter(38, 31);
    std::string a, b, none;
    rig.Card->GetParameterDisplay(2, 29, a, rig.Card->GetParameter(29));
    rig.Card->GetParameterDisplay(2, 38, b, rig.Card->GetParameter(38));
    EXPECT_EQ(a, "aaa");
    EXPECT_EQ(b, "zhh");
    // A controller without a target shows its value.
    rig.Card->GetParameterDisplay(0, 119, none, 0.5f);
    EXPECT_EQ(none, "0.50");
}

// Notes, control ticks and voice ends allocate nothing while rendering.
TEST(ModelCards, RenderDoesNotAllocate)
{
    for (const char* name : {"Brass", "Shakers", "Mesh2D", "HammondFM", "BandedWG"}) {
        SCOPED_TRACE(name);
        CardRig rig(CardNamed(name));
        rig.Note(144, 64);
        rig.Note(144, 67);
        // The first block after the notes is rendered outside the scope, so its allocations are
        // not counted.
        rig.Card->ProcessBlock();
        {
            // The braces close this scope before the note-offs are sent, which keeps those calls
            // out of the count. The number is read while the scope is still open.
            tlv_test::RenderScope scope;
            for (int32_t b = 0; b < 50; ++b)
                rig.Card->ProcessBlock();
            EXPECT_EQ(scope.Allocations(), 0u);
        }
        rig.Note(128, 64);
        rig.Note(128, 67);
        // A second scope covers the release. 200 blocks leave room for voices to end inside it.
        tlv_test::RenderScope scope;
        for (int32_t b = 0; b < 200; ++b)
            rig.Card->ProcessBlock();
        EXPECT_EQ(scope.Allocations(), 0u);
    }
}

} // namespace

namespace {

// A wind or bowed card at its defaults sustains a held note: after its onset its level neither
// sinks more than 3 dB below the first 100 ms nor wanders more than 4 dB over two seconds.
// The card rig holds the amplitude envelope flat, so what is measured is the model's own hold.
TEST(ModelCards, SustainedCardsHoldANoteAtTheirDefaults)
{
    // Runs 30 cases: five cards, three keys and two velocities, each on its own rig.
    for (const char* name : {"Flute", "Saxofony", "Clarinet", "BlowHole", "Bowed"})
        for (const int16_t key : {48, 60, 72})
            for (const int16_t velocity : {64, 127}) {
                SCOPED_TRACE(std::string(name) + " key " + std::to_string(key) + " velocity " +
                             std::to_string(velocity));
                CardRig rig(CardNamed(name), 2);
                rig.Note(144, key, velocity);
                // The number of whole blocks in about 50 ms. At 44100 Hz with 64 frames it is 34
                // (34.45 cut off), so the 50 windows below span nearly 2.5 seconds.
                const int32_t window = int32_t(0.05 * rig.Card->Info->SampleRate / rig.Card->Frames());
                std::vector<double> db;
                // Adding 1e-12 keeps the logarithm finite: a silent window becomes -240 dB and
                // fails the checks instead of giving minus infinity.
                for (int w = 0; w < 50; ++w)
                    db.push_back(20.0 * std::log10(Rms(rig.Render(window)) + 1e-12));
                // The louder of the first two windows stands for the first 100 ms, so a slow
                // attack in the first window does not lower the mark.
                const double onset = std::max(db[0], db[1]);
                // Skips ten windows, about half a second, to let the onset settle. The 40 that
                // remain are the two seconds being judged.
                const auto [lo, hi] = std::minmax_element(db.begin() + 10, db.end());
                // With an onset of -12 dB no later window may fall below -15 dB. A note may grow
                // louder than its onset, as far as the 4 dB spread below allows.
                EXPECT_GE(*lo, onset - 3.0);
                EXPECT_LE(*hi - *lo, 4.0);
            }
}

} // namespace
