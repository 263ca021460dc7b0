// What every card of the family shares: its stored layout, a note played through the rack's
// block render, program chunks and an allocation-free render.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/mono/efm_cards.h"
#include "foundation/conversions.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "scripted_user_interface.h"
#include "support/card_rig.h"

namespace {

using mono_test::CardRig;
using mono_test::Energy;

struct Row {
    int32_t Index;
    const char* Name;
    const char* Hint;
    int16_t Kind;
    int32_t Min, Max, Default;
    int32_t Control;
    const char* Label;
};

struct Layout {
    const char* Library;
    const char* Name;
    const char* Id;
    int32_t Count;
    std::vector<Row> Rows;
};

const char* kCrs = "Coarse tuning in semitones";
const char* kFine = "Fine tune in cents";
const char* kWave = "Selects which waveform to generate.";
const char* kBank = "Osc wavebank select.";
const int32_t ms0 = MsToTimecentsInt(0), ms16 = MsToTimecentsInt(16), ms32 = MsToTimecentsInt(32),
              ms1024 = MsToTimecentsInt(1024), ms256 = MsToTimecentsInt(256);

// The continue and legato group from First.
std::vector<Row> Continue(int32_t C)
{
    return {{C, "EnvContAmt", "Envelope continue factor", 75, 0, 1502, 0, 23, "EC"},
            {C + 1, "VelToEnvCont", "Velocity to Env continue", 75, -1502, 1502, 0, 23, "VC"},
            {C + 2, "KeyToEnvCont", "MIDI Key to Env continue", 75, -1502, 1502, 0, 23, "KC"},
            {C + 3, "MDWToEnvCont", "MOD Wheel to Env continue", 75, -1502, 1502, 0, 23, "MC"},
            {C + 4, "EnvContXFadeLen", "Env continue xfade length", 75, 0, 1502, 328, 23, "EXF"},
            {C + 5, "LegatoPattern", "Legato pattern", 124, 0, 127, 0, 25, "LGTP"},
            {C + 6, "LegatoMode", "Legato mode", 125, 0, 127, 1, 25, "LGT*"},
            {C + 7, "XNNMode", "Oscillator wave reset mode", 118, 0, 64, 0, 25, "NN?"}};
}

std::vector<Row> Join(std::vector<Row> A, const std::vector<Row>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

std::vector<Row> EFMCommon(int32_t ModeMax, const char* ModeLabel)
{
    return {{61, "ModEnvToModFM", "", 75, -1000, 1000, 0, 23, "To Mod FM"},
            {62, "ModLFOToModFM", "", 75, -1000, 1000, 0, 23, "To ModFM"},
            {63, "VolEnvToModFM", "", 75, -1000, 1000, 0, 23, "VE TO ModFM"},
            {64, "MasterModFM", "", 75, -1502, 1502, 1000, 1, "ModFM*"},
            {65, "FM Mode", "", 8, 0, ModeMax, 0, 25, ModeLabel},
            {66, "CarrierCoarse", kCrs, 8, -60, 60, 0, 1, "Crs"},
            {67, "CarrierFine", kFine, 8, -100, 100, 0, 1, "Fine"},
            {68, "CarrierAmp", "", 75, -1502, 1502, 1000, 1, "Amp"}};
}

// A modulator envelope group from e; Mod names it ("Mod2"), ToModFM is its label.
std::vector<Row> Envelope(int32_t e, const std::string& Mod, const char* ToModFM)
{
    static std::vector<std::string> names; // the rows keep pointers into it
    names.reserve(1000);
    auto n = [&](const char* Suffix) { return names.emplace_back(Mod + "Env" + Suffix).c_str(); };
    return {{e, n("Curve"), "", 8, 0, 10, 0, 25, "Crv"},
            {e + 1, n("Delay"), "", 72, -13160, 12000, ms0, 1, "Dly"},
            {e + 2, n("Attack"), "", 72, -13160, 12000, ms16, 1, "A"},
            {e + 3, n("Hold"), "", 72, -13160, 12000, ms32, 1, "H"},
            {e + 4, n("Decay"), "", 72, -13160, 12000, ms1024, 1, "D"},
            {e + 5, n("Sustain"), "", 59, 0, 127, 0, 1, "S"},
            {e + 6, n("Release"), "", 72, -13160, 12000, ms256, 1, "R"},
            {e + 7, n("Speed"), "", 75, 0, 1502, 1000, 1, "Spd"},
            {e + 8, n("ToModFM"), "", 75, -1502, 1502, 1000, 23, ToModFM},
            {e + 9, n("ToPitch"), "", 75, -1000, 1000, 0, 23, "2Pitch"}};
}

std::vector<Layout> Layouts()
{
    std::vector<Layout> out;
    out.push_back({"SPEFM3_VER1XYZ.DLL", "EFM3", "EfM3", 133,
                   Join(Join(Join(Join(Join(EFMCommon(48, "Mode"), {{69, "CToC", "", 75, -1000, 1000, 0, 1, "C->C"},
                                                                    {72, "3ToC", "", 75, -1000, 1000, 1000, 1, "3->C"},
                                                                    {73, "Mod1Coarse", kCrs, 8, -60, 60, 0, 1, "Crs"},
                                                                    {75, "Mod1Amp", "", 75, -1502, 1502, 0, 1, "Lev"},
                                                                    {76, "CTo1", "", 75, -1000, 1000, 0, 1, "C->1"},
                                                                    {79, "3To1", "", 75, -1000, 1000, 0, 1, "3->1"},
                                                                    {81, "Mod2Fine", kFine, 8, -100, 100, 0, 1, "Fine"},
                                                                    {85, "2To2", "", 75, -1000, 1000, 0, 1, "2->2"},
                                                                    {89, "Mod3Amp", "", 75, -1502, 1502, 0, 1, "Lev"},
                                                                    {93, "3To3", "", 75, -1000, 1000, 0, 1, "3->3"}}),
                                       Envelope(95, "Mod1", "2ModFM")),
                                  Envelope(105, "Mod2", "2ModFM")),
                             Envelope(115, "Mod3", "2ModFM")),
                        Continue(125))});
    out.push_back({"SPEFM2_VER1XYZ.DLL", "EFM2", "EfM2", 107,
                   Join(Join(Join(Join(EFMCommon(32, ""), {{69, "Mod1Wave", kWave, 108, 0, 255, 6, 25, ""},
                                                           {70, "Mod1Coarse", kCrs, 8, -60, 60, 0, 1, "Crs"},
                                                           {72, "Mod1Amp", "", 75, -1502, 1502, 1000, 1, "Lev"},
                                                           {73, "Mod2Wave", kWave, 108, 0, 255, 6, 25, ""},
                                                           {75, "Mod2Fine", kFine, 8, -100, 100, 0, 1, "Fine"},
                                                           {97, "Osc2Bank", kBank, 107, 0, 256, 0, 25, ""},
                                                           {98, "Osc3Bank", kBank, 107, 0, 256, 0, 25, ""}}),
                                  Envelope(77, "Mod1", "2ModFm")),
                             Envelope(87, "Mod2", "2ModFM")),
                        Continue(99))});
    out.push_back({"SPEFM1_VER1XYZ.DLL", "EFM1", "EfM1", 92,
                   Join(Join(Join(EFMCommon(32, ""), {{69, "Mod1Wave", kWave, 108, 0, 255, 6, 25, ""},
                                                      {71, "Mod1Fine", kFine, 8, -100, 100, 0, 1, "Fine"},
                                                      {72, "Mod1Amp", "", 75, -1502, 1502, 1000, 1, "Lev"},
                                                      {83, "Osc2Bank", kBank, 107, 0, 256, 0, 25, ""}}),
                             Envelope(73, "Mod1", "2ModFm")),
                        Continue(84))});
    const std::vector<Row> velmora = {
        {61, "Osc1Coarse", kCrs, 8, -60, 60, 0, 1, "Crs"},  {62, "Osc1Fine", kFine, 8, -100, 100, 0, 1, "Fine"},
        {63, "Osc1Wave", "", 108, 0, 255, 6, 25, ""},       {64, "Osc1Amp", "", 83, -2000, 2000, 200, 1, "Amp"},
        {97, "Osc10Coarse", kCrs, 8, -60, 60, 0, 1, "Crs"}, {100, "Osc10Amp", "", 83, -2000, 2000, 200, 1, "Amp"},
        {101, "Osc1Bank", kBank, 107, 0, 256, 0, 25, ""},   {110, "Osc10Bank", kBank, 107, 0, 256, 0, 25, ""}};
    out.push_back({"SPVELMORA_VER1XYZ.DLL", "Velmora", "VmoR", 119, Join(velmora, Continue(111))});
    out.push_back({"SPVELMORA20_VER1XYZ.DLL", "Velmora20", "VM2R", 169,
                   Join({velmora[0],
                         velmora[3],
                         {99, "Osc10Wave", "", 108, 0, 255, 6, 25, ""},
                         {138, "Osc20Fine", kFine, 8, -100, 100, 0, 1, "Fine"},
                         {141, "Osc1Bank", kBank, 107, 0, 256, 0, 25, ""},
                         {160, "Osc20Bank", kBank, 107, 0, 256, 0, 25, ""}},
                        Continue(161))});
    const auto string = [](int32_t F, const char* Coarse, const char* Fine, const char* Wave, const char* Amp,
                           const char* Detune, const char* Chance, const char* Len, const char* Frq) {
        return std::vector<Row>{
            {F, Coarse, kCrs, 8, -60, 60, 0, 1, "Crs"},          {F + 1, Fine, kFine, 8, -100, 100, 0, 1, "Fine"},
            {F + 2, Wave, kWave, 108, 0, 255, 28, 25, ""},       {F + 3, Amp, "", 83, -2000, 2000, 1000, 1, "Amp"},
            {F + 4, Detune, "", 83, -1000, 1000, 0, 1, "DTune"}, {F + 5, Chance, "", 83, 0, 1000, 990, 1, "Chance"},
            {F + 6, Len, "", 8, 8, 1500, 256, 1, "Len"},         {F + 7, Frq, "", 8, -330, 1280, 120, 1, "Frq*"}};
    };
    const auto osc1 = string(63, "Osc1Coarse", "Osc1Fine", "Osc1Wave", "Osc1Amp", "Osc1Detune", "Osc1Chance",
                             "Osc1WaveLen", "Osc1Frq");
    out.push_back({"SPTIMBREL_VER1XYZ.DLL", "Timbrel", "TmbL", 80,
                   Join(Join(Join({{61, "ModEnvToDetune", "", 75, -1000, 1000, 0, 23, "To Detune"},
                                   {62, "ModLFOToDetune", "", 75, -1000, 1000, 0, 23, "To Detune"}},
                                  osc1),
                             {{71, "Osc1Bank", kBank, 107, 0, 256, 0, 25, ""}}),
                        Continue(72))});
    out.push_back(
        {"SPTIMBREL2_VER1XYZ.DLL", "Timbrel2", "Tb2L", 92,
         Join(Join(Join(Join({{61, "OscMix", "Osc Mix", 59, 0, 1000, 500, 1, "OscMix"},
                              {62, "ModEnvToOscMix", "", 75, -1000, 1000, 0, 23, "To Osc Mix"},
                              {63, "ModLFOToOscMix", "", 75, -1000, 1000, 0, 23, "To Osc Mix"},
                              {64, "ModEnvToDetune", "", 75, -1000, 1000, 0, 23, "To Detune"},
                              {65, "ModLFOToDetune", "", 75, -1000, 1000, 0, 23, "To Detune"}},
                             string(66, "Osc1Coarse", "Osc1Fine", "Osc1Wave", "Osc1Amp", "Osc1Detune", "Osc1Chance",
                                    "Osc1WaveLen", "Osc1Frq")),
                        string(74, "Osc2Coarse", "Osc2Fine", "Osc2Wave", "Osc2Amp", "Osc2Detune", "Osc2Chance",
                               "Osc2WaveLen", "Osc2Frq")),
                   {{82, "Osc1Bank", kBank, 107, 0, 256, 0, 25, ""}, {83, "Osc2Bank", kBank, 107, 0, 256, 0, 25, ""}}),
              Continue(84))});
    out.push_back({"SPLAUREL1LIB_XVXCC.DLL", "RX862", "LauR", 82,
                   Join({{61, "OscMix", "Osc Mix", 59, 0, 1000, 500, 1, "OscMix"},
                         {62, "ModEnvToOscMix", "", 75, -1000, 1000, 0, 23, "To Osc Mix"},
                         {63, "ModLFOToOscMix", "", 75, -1000, 1000, 0, 23, "To Osc Mix"},
                         {64, "Osc1Coarse", kCrs, 8, -60, 60, 0, 1, "Crs"},
                         {65, "Osc1Fine", kFine, 8, -100, 100, 0, 1, "Fine"},
                         {66, "Osc1Wave", kWave, 108, 0, 255, 49, 25, ""},
                         {67, "Osc1Amp", "", 83, -2000, 2000, 1000, 1, "Amp"},
                         {68, "Osc2Coarse", kCrs, 8, -60, 60, 0, 1, "Crs"},
                         {69, "Osc2Fine", kFine, 8, -100, 100, 0, 1, "Fine"},
                         {70, "Osc2Wave", kWave, 108, 0, 255, 73, 25, ""},
                         {71, "Osc2Amp", "", 83, -2000, 2000, 1000, 1, "Amp"},
                         {72, "Osc1Bank", kBank, 107, 0, 256, 0, 25, ""},
                         {73, "Osc2Bank", kBank, 107, 0, 256, 0, 25, ""}},
                        Continue(74))});
    return out;
}

TEST(MonoCards, LayoutsArePinned)
{
    for (const Layout& l : Layouts()) {
        CardRig<> rig(l.Library);
        ASSERT_TRUE(rig.Card) << l.Library;
        TMonoSynthBase& c = *rig.Card;
        EXPECT_EQ(c.ParameterCount, l.Count) << l.Name;
        EXPECT_EQ(c.EffectName, l.Name);
        EXPECT_EQ(std::string(c.UniqueIDChars, 4), l.Id) << l.Name;
        for (const Row& r : l.Rows) {
            const TParamInfo& info = c.ParamInfo(r.Index);
            const std::string at = std::string(l.Name) + " " + std::to_string(r.Index);
            EXPECT_EQ(info.Name, r.Name) << at;
            EXPECT_EQ(info.Hint, r.Hint) << at;
            EXPECT_EQ(info.Kind, r.Kind) << at;
            EXPECT_EQ(info.IntMin, r.Min) << at;
            EXPECT_EQ(info.IntMax, r.Max) << at;
            EXPECT_EQ(info.Randomizable, 1) << at;
            EXPECT_EQ(info.ControlKind, r.Control) << at;
            EXPECT_EQ(info.ControlLabel, r.Label) << at;
            EXPECT_NEAR(c.GetParameter(r.Index), float(r.Default), 0.5f) << at;
        }
    }
}

TEST(MonoCards, EFM3LeavesIndex94Undeclared)
{
    CardRig<mono::TEFM3> rig("SPEFM3_VER1XYZ.DLL");
    EXPECT_EQ(rig.Card->ParamInfo(94).Name, "");
    rig.On(60);
    rig.Render(2);
    auto& v = rig.Sounding<TDSPMonoVoiceFM3>();
    const std::vector<float> before(std::begin(v.FMX.Matrix), std::end(v.FMX.Matrix));
    rig.Card->SetParameterNormalized(94, 1.0f);
    EXPECT_EQ(std::vector<float>(std::begin(v.FMX.Matrix), std::end(v.FMX.Matrix)), before);
}

const char* kLibraries[] = {"SPEFM3_VER1XYZ.DLL",    "TestingLib.Dll",         "SPEFM2_VER1XYZ.DLL",
                            "SPEFM1_VER1XYZ.DLL",    "SPVELMORA_VER1XYZ.DLL",  "SPVELMORA20_VER1XYZ.DLL",
                            "SPTIMBREL_VER1XYZ.DLL", "SPTIMBREL2_VER1XYZ.DLL", "SPLAUREL1LIB_XVXCC.DLL"};

// The same note twice from fresh cards; strings draw from their seeded generators.
std::vector<float> PlayNote(const char* Library)
{
    CardRig<> rig(Library);
    rig.On(57);
    auto out = rig.Render(200);
    rig.Off(57);
    return out;
}

TEST(MonoCards, EachPlaysANoteRepeatably)
{
    for (const char* lib : kLibraries) {
        const auto a = PlayNote(lib);
        EXPECT_GT(Energy(a), 0.1) << lib;
        bool finite = true;
        for (float x : a)
            finite &= std::isfinite(x);
        EXPECT_TRUE(finite) << lib;
        EXPECT_EQ(a, PlayNote(lib)) << lib;
    }
}

TEST(MonoCards, AllVoicesFreeGivesZerosAndNoSound)
{
    for (const char* lib : kLibraries) {
        CardRig<> rig(lib);
        rig.On(60);
        rig.Render(20);
        rig.Off(60);
        rig.Render(6000);
        for (auto& v : rig.Card->Voices)
            ASSERT_TRUE(!v || v->State == kVoiceFree) << lib;
        float* out = rig.Card->OutputBlock(0);
        std::fill(out, out + 2 * rig.Card->Frames(), 7.0f);
        rig.Card->Process();
        EXPECT_EQ(Energy(std::vector<float>(out, out + 2 * rig.Card->Frames())), 0.0) << lib;
        EXPECT_FALSE(rig.Card->OutputSounding) << lib;
    }
}

TEST(MonoCards, ProgramChunksRoundTripAndDamageChangesNothing)
{
    for (const char* lib : kLibraries) {
        CardRig<> a(lib), b(lib), c(lib);
        mono_test::ExpectChunksRoundTrip(*a.Card, *b.Card, *c.Card, 61, lib);
    }
}

TEST(MonoCards, RenderAllocatesNothing)
{
    for (const char* lib : kLibraries) {
        CardRig<> rig(lib, 8);
        for (int16_t k = 48; k < 56; ++k)
            rig.On(k);
        rig.Render(5);
        tlv_test::RenderScope scope;
        for (int b = 0; b < 50; ++b)
            rig.Card->ProcessBlock();
        EXPECT_EQ(scope.Allocations(), 0u) << lib;
    }
}

} // namespace
