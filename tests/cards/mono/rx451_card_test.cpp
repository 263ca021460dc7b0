/*
 * Plays the TRX451 card offline and checks its parameter table, its voices and its saved programs.
 * A test builds a fresh rig, sets parameters by index, sends keys with On and Off, and renders a
 * number of blocks before it reads the output or the state inside a voice. Rendering drives the
 * card: envelopes, glides and pending display refreshes move on only as blocks are processed, so
 * block counts stand in for time. The expected numbers lean on the defaults in the pinned table,
 * and a changed default can break tests further down. One small card built on another base class
 * covers volume envelope parameters that RX451 lacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cards/mono/mono_family.h"
#include "cards/mono/rx451_card.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "scripted_user_interface.h"
#include "support/card_rig.h"

namespace {

using mono::TRX451;

// The card made by its library name, played offline: notes in, interleaved blocks out.
struct Rig : mono_test::CardRig<TRX451> {
    explicit Rig(int32_t Voices = 6) : CardRig("SPRX451_VER1XYZ.DLL", Voices) {}
    // The cast is unchecked: the slot must already hold a voice, and slots can be null, which is
    // why loops over Voices test the pointer first.
    TDSPMonoSynthVoice1Osc& Voice(int32_t I) { return static_cast<TDSPMonoSynthVoice1Osc&>(*Card->Voices[size_t(I)]); }
};

using mono_test::Energy;

// Limits and default are in the parameter's own integer units, not in the normalized 0 to 1 form
// that the program tests use.
struct PinnedParam {
    int32_t Index;
    const char* Name;
    int16_t Kind;
    int32_t Min, Max, Default;
};

// Rows run without a gap from index 10 to 68, the last of the 69 parameters; 0 to 9 are not
// checked here. Defaults of the time rows go through MsToTimecentsInt, so they follow that
// conversion instead of repeating its results.
const PinnedParam kPinned[] = {
    {10, "Gain", 75, 0, 1502, 1000},
    {11, "Tune Coarse", 25, -36, 36, 0},
    {12, "Tune Fine", 26, -100, 100, 0},
    {13, "Legato", 11, 0, 1, 0},
    {14, "NumVoices", 8, 1, 32, 6},
    {15, "Glide Time", 72, -13160, 12000, MsToTimecentsInt(0)},
    {16, "Pitchbend range", 29, 1, 36, 2},
    {17, "Key-Vol", 60, -1000, 1000, 120},
    {18, "Key-Spd", 60, -1000, 1000, 0},
    {19, "Vel-Spd", 60, -1000, 1000, 0},
    {20, "ModEnvDelay", 72, -13160, 12000, MsToTimecentsInt(0)},
    {21, "ModEnvAttack", 72, -13160, 12000, MsToTimecentsInt(16)},
    {22, "ModEnvHold", 72, -13160, 12000, MsToTimecentsInt(32)},
    {23, "ModEnvDecay", 72, -13160, 12000, MsToTimecentsInt(256)},
    {24, "ModEnvSustain", 59, 0, 127, 0},
    {25, "ModEnvRelease", 72, -13160, 12000, MsToTimecentsInt(256)},
    {26, "ModEnvSpeed", 75, 0, 1502, 1000},
    {27, "ModEnvCurve", 8, 0, 10, 1},
    {28, "ModEnvToPitch", 60, -1000, 1000, 0},
    {29, "ModEnvToCutoff", 60, -1000, 1000, 0},
    {30, "ModEnvToCutoffRange", 88, -1400, 1400, 1200},
    {31, "ModEnvToPitchRange", 88, -1200, 1200, 10},
    {32, "ModLFODelay", 72, -13160, 12000, MsToTimecentsInt(0)},
    {33, "ModLFOWave", 12, 0, 255, 6},
    {34, "ModLFONNRst", 11, 0, 1, 1},
    {35, "ModLFOFrq", 75, 0, 1502, 1098},
    {36, "ModLFOAmp", 83, -2000, 2000, 1000},
    {37, "ModLFOAbs", 8, 0, 7, 0},
    {38, "ModLFOToPitch", 60, -1000, 1000, 0},
    {39, "ModLFOToCutoff", 60, -1000, 1000, 0},
    {40, "ModLFOToVolume", 75, -1000, 1000, 0},
    {41, "ModLFOToCutoffRange", 88, -1400, 1400, 240},
    {42, "ModLFOToPitchRange", 88, -1200, 1200, 10},
    {43, "FilterType", 39, 0, 256, 0},
    {44, "Cutoff", 59, 0, 1000, 1000},
    {45, "CutoffFine", 59, 0, 1000, 0},
    {46, "Q", 59, 1, 1000, 1},
    {47, "Bandwidth", 59, 1, 1000, 1},
    {48, "DistModePreFlt", 8, 0, 16, 0},
    {49, "PreFltDrive", 75, 0, 1502, 1000},
    {50, "DistModePostFlt", 8, 0, 16, 0},
    {51, "PostFltDrive", 75, 0, 1502, 1000},
    {52, "Clip", 75, 0, 1502, 1000},
    {53, "ClipScale", 75, 0, 1502, 1000},
    {54, "VolEnvRlsScale", 83, 0, 4000, 1000},
    {55, "Osc1Coarse", 8, -60, 60, 0},
    {56, "Osc1Fine", 8, -100, 100, 0},
    {57, "Osc1Wave", 108, 0, 255, 49},
    {58, "Osc1Amp", 83, -2000, 2000, 1000},
    {59, "Osc1Bank", 107, 0, 256, 0},
    {60, "EnvContAmt", 75, 0, 1502, 0},
    {61, "VelToEnvCont", 75, -1502, 1502, 0},
    {62, "KeyToEnvCont", 75, -1502, 1502, 0},
    {63, "MDWToEnvCont", 75, -1502, 1502, 0},
    {64, "EnvContXFadeLen", 75, 0, 1502, 328},
    {65, "LegatoPattern", 124, 0, 127, 0},
    {66, "LegatoMode", 125, 0, 127, 1},
    {67, "XNNMode", 118, 0, 64, 0},
    {68, "VolEnvAttack", 72, -13160, 12000, MsToTimecentsInt(4)},
};

// Saved programs and controller maps address parameters by index, so an inserted or moved
// parameter must fail here. The tolerance of 0.5 on the default still catches an integer default
// that is off by one.
TEST(RX451, ParametersArePinned)
{
    Rig rig;
    TRX451& c = *rig.Card;
    EXPECT_EQ(c.ParameterCount, 69);
    EXPECT_EQ(c.EffectName, "RX451");
    EXPECT_EQ(c.Kind, cards::kKindInstrument);
    for (const PinnedParam& p : kPinned) {
        const TParamInfo& info = c.ParamInfo(p.Index);
        EXPECT_EQ(info.Name, p.Name) << p.Index;
        EXPECT_EQ(info.Kind, p.Kind) << p.Index;
        EXPECT_EQ(info.IntMin, p.Min) << p.Index;
        EXPECT_EQ(info.IntMax, p.Max) << p.Index;
        // A fresh card holds every default.
        EXPECT_NEAR(c.GetParameter(p.Index), float(p.Default), 0.5f) << p.Index;
    }
}

// Energy is compared with exactly 0.0 before the first note and after the last, so even a tiny
// leftover tail fails. The 600 blocks after the key releases let the envelopes run out, and only
// the three blocks that follow are measured.
TEST(RX451, PlaysPolyphonicNotesAndFallsSilent)
{
    Rig rig;
    EXPECT_EQ(Energy(rig.Render(5)), 0.0);
    EXPECT_FALSE(rig.Card->OutputSounding);
    rig.On(60);
    rig.On(64);
    const auto chord = rig.Render(50);
    EXPECT_GT(Energy(chord), 1.0);
    EXPECT_TRUE(rig.Card->OutputSounding);
    int held = 0;
    for (auto& v : rig.Card->Voices)
        held += v && v->State == kVoiceHeld;
    // Two held voices show that the second key took a voice of its own and did not steal or retune
    // the first.
    EXPECT_EQ(held, 2);
    rig.Off(60);
    rig.Off(64);
    rig.Render(600);
    const auto after = rig.Render(3);
    EXPECT_EQ(Energy(after), 0.0);
    EXPECT_FALSE(rig.Card->OutputSounding);
}

// One voice forces the second key onto the voice that is already sounding, so the reference v
// stays the right one throughout. After 200 blocks the volume level has settled; a retrigger at
// key 72 would restart the envelope and pull the output away from that level.
TEST(RX451, LegatoGlidesFromTheHeldKeyWithoutRetrigger)
{
    Rig rig(1);
    rig.Card->SetParameter(13, 1.0f);                         // legato
    rig.Card->SetParameter(15, float(MsToTimecentsInt(100))); // glide time
    rig.On(60);
    rig.Render(200);
    auto& v = rig.Voice(0);
    const float level = v.VolumeEnvelope.Output;
    rig.On(72);
    rig.Render(50);
    EXPECT_NEAR(v.VolumeEnvelope.Output, level, 0.05f);
    EXPECT_EQ(v.GlideStartPitch, 60.0f);
    // Halfway from 60 to 72 is 66, so the bounds 64 and 68 catch both a pitch that jumps at once
    // and one that has not moved.
    const float mid = v.Osc1.GetFrequency();
    EXPECT_GT(mid, NoteToHz(64.0f));
    EXPECT_LT(mid, NoteToHz(68.0f));
    rig.Render(100);
    EXPECT_NEAR(v.Osc1.GetFrequency(), NoteToHz(72.0f), 1.0f);
}

// ModEnvRelease stays at its default of 256 ms and parameter 54 scales it in thousandths: 0 gives
// 0 ms, 1000 gives 256 and 4000 gives 4 * 256 = 1024. Stage 5 is the release stage. No note is
// played, so the new length has to reach an idle voice directly from SetParameter.
TEST(RX451, VolumeReleaseFollowsTheModulationRelease)
{
    const struct {
        float Scale;
        int32_t Ms;
    } cases[] = {{0, 0}, {1000, 256}, {4000, 1024}};
    for (const auto& c : cases) {
        Rig rig;
        rig.Card->SetParameter(54, c.Scale);
        EXPECT_NEAR(rig.Voice(0).VolumeEnvelope.Stage(5).Length, c.Ms, 2) << c.Scale;
    }
}

// Coarse 60 and fine 100 would lift key 120 by 61 semitones to 181. The oscillator is expected to
// stay at the frequency of note 120 instead.
TEST(RX451, PitchStopsAtTheTop)
{
    Rig rig;
    rig.Card->SetParameter(55, 60.0f);
    rig.Card->SetParameter(56, 100.0f);
    rig.On(120);
    rig.Render(5);
    int held = 0;
    for (auto& v : rig.Card->Voices)
        if (v && v->State == kVoiceHeld) {
            ++held;
            EXPECT_NEAR(static_cast<TDSPMonoSynthVoice1Osc&>(*v).Osc1.GetFrequency(), NoteToHz(120.0f), 1.0f);
        }
    // Without this count the test would also pass when no voice is held, since the frequency check
    // sits inside the loop.
    EXPECT_EQ(held, 1);
}

// A stored version decides which later parameters are reset: 11 resets all ten, 20 only parameter
// 64, and 27 none. The value 0.9 marks what was stored, so a parameter that should be kept must
// still read 0.9 and a reset one must match an untouched card.
TEST(RX451, OlderProgramsGetLaterSettingsAtTheirDefaults)
{
    const std::vector<int32_t> all = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68};
    const struct {
        int32_t Version;
        std::vector<int32_t> Reset;
    } cases[] = {{11, all}, {20, {64}}, {27, {}}};
    for (const auto& c : cases) {
        Rig rig;
        TRX451& card = *rig.Card;
        Rig fresh;
        for (int32_t i : all)
            card.SetParameterNormalized(i, 0.9f);
        card.UpgradeProgram(card.CurrentProgram, c.Version);
        for (int32_t i : all) {
            const bool reset = std::find(c.Reset.begin(), c.Reset.end(), i) != c.Reset.end();
            const float want = reset ? fresh.Card->GetParameterNormalized(i) : 0.9f;
            EXPECT_NEAR(card.GetProgramParameterNormalized(card.CurrentProgram, i), want, 1e-3)
                << "version " << c.Version << " parameter " << i;
        }
    }
}

// Card a gets two values that differ from the defaults, so b can write identical bytes only if it
// really took them over. ReadProgramChunk returns more than 0 on success and 0 when it refuses the
// chunk.
TEST(RX451, ProgramChunkRoundTripAndDamage)
{
    Rig a, b;
    a.Card->SetParameter(57, 12.0f);
    a.Card->SetParameter(44, 640.0f);
    TMemoryStream s;
    a.Card->WriteProgramChunk(0, s);
    // Writing leaves the position at the end of the stream, so it must go back to the start before
    // the read.
    s.SetPosition(0);
    ASSERT_GT(b.Card->ReadProgramChunk(0, s), 0);
    TMemoryStream again;
    b.Card->WriteProgramChunk(0, again);
    EXPECT_EQ(again.Bytes(), s.Bytes());

    // A damaged chunk leaves the card as it was.
    Rig c;
    TMemoryStream before;
    c.Card->WriteProgramChunk(0, before);
    // Too short to hold a program is reported; a chunk cut among its values is refused quietly.
    for (auto [cut, reported] : {std::pair{size_t(3), true}, std::pair{s.Bytes().size() / 2, false}}) {
        std::vector<uint8_t> bytes(s.Bytes().begin(), s.Bytes().begin() + std::ptrdiff_t(cut));
        TMemoryStream damaged(bytes);
        tlv_test::ScriptedUserInterface ui;
        // Only the three-byte chunk scripts a message. The chunk cut in half must be refused with
        // none, yet both return 0 and leave the program's bytes unchanged.
        if (reported) ui.ExpectMessage("Invalid program", mrOk);
        EXPECT_EQ(c.Card->ReadProgramChunk(0, damaged), 0) << cut;
        EXPECT_TRUE(ui.AllAnswered());
        TMemoryStream now;
        c.Card->WriteProgramChunk(0, now);
        EXPECT_EQ(now.Bytes(), before.Bytes()) << cut;
    }
}

TEST(RX451, RenderAllocatesNothing)
{
    Rig rig(8);
    for (int16_t k = 48; k < 56; ++k)
        rig.On(k);
    // The first blocks run before the scope opens, so the work of starting eight notes is not
    // counted.
    rig.Render(5);
    tlv_test::RenderScope scope;
    // ProcessBlock is called directly because the rig's Render hands back a container of samples,
    // whose own allocation would be counted.
    for (int b = 0; b < 50; ++b)
        rig.Card->ProcessBlock();
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace

namespace {

// A wave name depends on the wave number and on the bank parameter. Changing the bank keeps the
// number at 49 but switches the name list at once, even while the refresh flag is pending; the
// next block clears that flag. Names are cut to 20 characters, and an index that is no wave
// selector gives "Undefined!".
TEST(RX451, WaveNamesFollowTheBank)
{
    Rig rig;
    EXPECT_EQ(rig.Card->GetWaveParameterDisplay(mono::kRX451Wave, 49), "HarmSaw1");
    EXPECT_EQ(rig.Card->GetWaveParameterDisplay(58, 1), "Undefined!");
    rig.Card->SetParameter(mono::kRX451Bank, 2.0f);
    EXPECT_EQ(rig.Card->GetParameterInt(mono::kRX451Wave), 49);
    EXPECT_EQ(rig.Card->GetWaveParameterDisplay(mono::kRX451Wave, 3),
              std::string(WaveListItemName(2, 3)).substr(0, 20));
    EXPECT_TRUE(rig.Card->WaveControlsPending.load());
    rig.Render(1);
    EXPECT_FALSE(rig.Card->WaveControlsPending.load());
}

// A card on the volume-envelope base: its own envelope parameters, and ModEnvRelease
// leaves its volume release alone.
class VECard : public TMonoSynthVEBase {
public:
    VECard()
    {
        EffectName = ProductString = "VE Test";
        SetUniqueId('m', 'V', 'E', 't');
        SetParameterCount(mono::kFirstVECardParam);
    }
    // Every slot gets the same voice type, which the cast in the following test relies on.
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TDSPMonoSynthVoice1Osc>(); }
};

// Voices must exist before the envelope stages can be read, so polyphony is requested and applied
// first. Index 58 is VolEnvRelease on this base, while on RX451 the same index is Osc1Amp.
TEST(MonoVEBase, VolumeEnvelopeParameters)
{
    VECard card;
    card.Initialize();
    card.RequestPolyphony(2, false);
    card.SetParameter(14, 2.0f);
    card.ApplyPolyphony();
    ASSERT_FALSE(card.Voices.empty());
    auto& v = static_cast<TDSPMonoSynthVoice&>(*card.Voices[0]);
    EXPECT_EQ(card.ParamInfo(58).Name, "VolEnvRelease");
    card.SetParameter(58, float(MsToTimecentsInt(300)));
    // Set after the volume release on purpose: if ModEnvRelease still drove the volume envelope,
    // as it does on RX451, the 300 ms would now read 50.
    card.SetParameter(25, float(MsToTimecentsInt(50)));
    EXPECT_NEAR(v.VolumeEnvelope.Stage(5).Length, 300, 2);
    EXPECT_NEAR(v.ModEnvelope.Stage(5).Length, 50, 2);
    card.SetParameter(54, float(MsToTimecentsInt(20)));
    EXPECT_NEAR(v.VolumeEnvelope.Stage(1).Length, 20, 1);
    // The level runs from 0 to 127, so 127 becomes a gain of 1.0.
    card.SetParameter(57, 127.0f);
    EXPECT_FLOAT_EQ(v.VolumeEnvelope.Level, 1.0f);
}

} // namespace

namespace {

// Numbers are scanned upwards and those without a mapping are skipped, so the test fixes the order
// of the targets but not the exact number each one has.
TEST(RX451, ControllersMapTheBaseParametersToNrpnsInOrder)
{
    Rig rig;
    rig.Card->ResetControllerMapToDefaults();
    const int32_t order[] = {15, 21, 23, 24, 25, 29, 35, 36, 38, 39, 40, 44, 45, 46};
    std::vector<int32_t> mapped;
    for (int32_t n = 0; n < 32; ++n)
        if (TParamCtrl* m = rig.Card->CtrlMap->GetMapping(cards::kKindNRPN, n, 0)) mapped.push_back(m->Target);
    EXPECT_EQ(mapped, std::vector<int32_t>(std::begin(order), std::end(order)));
}

} // namespace

namespace {

// An empty text is a valid answer for values within the range but without a name, such as 5 for
// parameter 37, and the call still returns true. The text starts as "?" so that an empty result
// proves it was written.
TEST(RX451, DisplayTexts)
{
    Rig rig;
    const struct {
        int32_t Index;
        float Value;
        const char* Text;
    } cases[] = {{27, 1, "DBScale"}, {27, 4, "x4"}, {37, 0, "+/-"},   {37, 1, "Abs"},      {37, 5, ""},
                 {48, 5, "X?"},      {50, 12, ""},  {50, 3, "XClip"}, {57, 49, "HarmSaw1"}};
    for (const auto& c : cases) {
        std::string text = "?";
        EXPECT_TRUE(rig.Card->GetParameterDisplay(2, c.Index, text, c.Value));
        EXPECT_EQ(text, c.Text) << c.Index << " " << c.Value;
    }
}

} // namespace

namespace {

// The first voice that sounds must replace the block's old contents, and later ones add to it.
// That first voice need not be in slot 0, so the test frees slot 0 and leaves slot 1 held. Either
// key may have landed in slot 0, hence the release by the slot's own Key.
TEST(RX451, FirstSoundingVoiceOverwritesTheBlock)
{
    Rig rig(2);
    rig.On(60);
    rig.On(64);
    rig.Render(10);
    // Release the note of slot 0, so the only sounding voice stands above a free one.
    rig.Off(rig.Card->Voices[0]->Key);
    rig.Render(600);
    ASSERT_EQ(rig.Card->Voices[0]->State, kVoiceFree);
    ASSERT_EQ(rig.Card->Voices[1]->State, kVoiceHeld);
    float peak = 0;
    for (int b = 0; b < 20; ++b) {
        float* out = rig.Card->OutputBlock(0);
        // The block is filled with 100 before each pass. A voice that added to it would leave a
        // peak near 100, far over the limit of 2, while the lower bound shows that the voice did
        // play.
        std::fill(out, out + 2 * rig.Card->Frames(), 100.0f);
        rig.Card->ProcessBlock();
        for (int i = 0; i < 2 * rig.Card->Frames(); ++i)
            peak = std::max(peak, std::fabs(out[i]));
    }
    EXPECT_GT(peak, 0.0f);
    EXPECT_LT(peak, 2.0f);
}

} // namespace
