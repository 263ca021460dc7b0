/*
 * Checks the VStringSynth card from its parameter table and editor geometry down to the state of
 * single string voices. The rig makes a new card with a fixed random seed; tests set parameters by
 * index, send notes and run blocks, then read either the sound or the voice records. Much of the
 * voice state is set at note-on and moves on with every block, so the order of On, Off and Render
 * is part of what a test checks. Parameters from 41 upwards belong to the effect rack and are
 * written as 41 plus the role.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "cards/instruments/vstring_card.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/envelopes.h"
#include "dsp/rate_info.h"
#include "support/card_play_rig.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"

namespace {

using namespace inst::vstring;
using inst_test::Energy;

constexpr std::string_view kLibrary = "SPSTRING1LIB.DLL";

// The seed makes the card's random draws repeat from run to run, which the counted and
// sample-exact tests need. V returns the live voice record by reference, so its fields change with
// the next note or block.
struct SRig : inst_test::CardRig<TVStringSynth> {
    SRig() : CardRig(kLibrary) { C->SetRandomSeed(99); }
    TStringVoice& V(int32_t I) { return C->VoiceRecords[size_t(I)]; }
};

TEST(VStringSynth, ParameterTableAndControlsPinTheLayout)
{
    SRig r;
    auto& c = *r.C;
    EXPECT_EQ(c.ParameterCount, 358);
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "StRg");
    EXPECT_EQ(c.EffectName, "VStringSynth");
    EXPECT_EQ(c.HelpContext, 1218);
    EXPECT_EQ(c.VoicesParameter, 14);
    EXPECT_TRUE(c.HasEditor());
    EXPECT_EQ(c.EditorWidth, 774);
    EXPECT_EQ(c.EditorHeight, 380);
    struct Row {
        inst_test::ParamRow P;
        const char* Panel;
        int32_t ControlKind, Flags, Top, Left;
        const char* Label;
    };
    // Each row joins a parameter's values to the place of its control: panel caption, control kind
    // and flags, then top before left.
    const Row rows[] = {
        {{10, "Gain", 75, 0, 1502, 1000, 0}, "Main", 1, 0, 36, 8, "Gain"},
        {{13, "Use first note envelopes", 11, 0, 1, 0, 0}, "Env1", 25, 34, 4, 186, "1stEnv"},
        {{14, "Voices", 8, 1, 12, 3, 0}, "Main", 1, 0, 36, 137, "Voices"},
        {{15, "Glide", 40, 0, 800, 0, 0}, "Main", 1, 0, 36, 180, "Glide"},
        {{18, "Probability", 8, 0, 1000, 1000, 1}, "String", 1, 0, 38, 8, "F1"},
        {{19, "Env Attack", 72, -13160, 12000, -13160, 0}, "Env1", 1, 0, 36, 8, "Atk"},
        {{22, "Env Release", 72, -13160, 12000, -1159, 0}, "Env1", 1, 0, 36, 137, "Rel"},
        {{23, "ExciteWave", 12, 0, 127, 28, 0}, "Excite", 25, 34, 4, 88, "Wave"},
        {{24, "ExciteFrq", 28, -33, 128, 12, 0}, "Excite", 1, 0, 36, 8, "Frq"},
        {{30, "RevShift", 8, -128, 127, 0, 1}, "String", 1, 0, 38, 352, "-Shft"},
        {{35, "RevPan", 30, 0, 127, 64, 1}, "String", 1, 0, 38, 524, "-Pan"},
        {{37, "Sustain", 11, 0, 1, 0, 0}, "String", 25, 34, 4, 98, "Sustain"},
        {{39, "FltAmt", 46, -500, 500, 50, 0}, "String", 1, 0, 38, 266, "Flt"},
        {{40, "Env1DB", 73, 0, 255, 1, 0}, "Env1", 25, 34, 4, 76, "Mode"},
    };
    for (const Row& w : rows) {
        inst_test::ExpectParamRow(c, w.P);
        SCOPED_TRACE(w.P.Index);
        const TParamInfo& p = c.ParamInfo(w.P.Index);
        // The panel number is used as an index next, so a control without a panel has to stop the
        // test here.
        ASSERT_GE(p.ControlPanel, 0);
        EXPECT_EQ(c.Panels[size_t(p.ControlPanel)]->Caption, w.Panel);
        EXPECT_EQ(p.ControlKind, w.ControlKind);
        EXPECT_EQ(p.ControlFlags, uint32_t(w.Flags));
        EXPECT_EQ(p.ControlStyle, 1);
        EXPECT_EQ(p.ControlTop, w.Top);
        EXPECT_EQ(p.ControlLeft, w.Left);
        EXPECT_EQ(p.ControlLabel, w.Label);
    }
    EXPECT_EQ(c.ParamInfo(27).Hint.size(), 86u);
    EXPECT_EQ(c.ParamInfo(40).Hint.size(), cards::kParamHintLength);
    // The effect rack's roles follow in role order from 41.
    for (int32_t role : {0, 12, 200, 315, 316}) {
        // The mapping is checked in both directions. The highest role, 316, lands on 357, the last
        // of the 358 parameters.
        EXPECT_EQ(c.RoleIndex(role), 41 + role) << role;
        EXPECT_EQ(c.ParamRoleOf(41 + role), role) << role;
    }
    EXPECT_EQ(c.ParamInfo(356).Name, "DistVolTrackAmt");
    EXPECT_EQ(c.ParamInfo(357).Name, "DistVolTrackType");
}

TEST(VStringSynth, EditorPanelsAtWidth774)
{
    SRig r;
    auto& c = *r.C;
    struct Box {
        int32_t Panel, Left, Top, Width, Height;
    };
    // The upper panels sit one pixel apart: Main covers 1 to 280 and Env1 starts at 282. Reverb
    // and EQ share one rectangle because they are pages of the same notebook.
    const Box boxes[] = {
        {c.ContainerPanel, 1, 34, 770, 172}, {c.MainPanel, 1, 35, 280, 80},    {c.Env1Panel, 282, 35, 260, 80},
        {c.ExcitePanel, 543, 35, 227, 80},   {c.StringPanel, 1, 116, 770, 88}, {c.ReverbPanel, 1, 226, 770, 150},
        {c.EQPanel, 1, 226, 770, 150},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.Panel);
        ASSERT_GE(b.Panel, 0);
        const TSPThemeGUIPanel* p = c.Panels[size_t(b.Panel)];
        EXPECT_EQ(p->AbsLeft, b.Left);
        EXPECT_EQ(p->AbsTop, b.Top);
        EXPECT_EQ(p->Width, b.Width);
        EXPECT_EQ(p->Height, b.Height);
    }
    // The order is the page order. Buttons are 64 apart, so the last starts at 449, and their top
    // of 208 is the container's top and height plus a gap of 2.
    const char* pages[] = {"Reverb", "Chorus", "Distortion", "XFilter", "Delay", "Phaser", "EQ", "FX Out"};
    for (int32_t k = 0; k < 8; ++k) {
        const auto* b = c.FXNoteBookButtons[size_t(k)];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Caption, pages[k]);
        EXPECT_EQ(b->Left, 1 + 64 * k);
        EXPECT_EQ(b->Top, 34 + 172 + 2);
        EXPECT_EQ(b->GroupKey, 10);
        EXPECT_EQ(b->PageIndex, k);
    }
}

TEST(VStringSynth, TheTapsSoundTheNote)
{
    // The keys are an octave apart, so the model is given 220, 440 and 880 Hz.
    for (int16_t key : {57, 69, 81}) {
        SRig r;
        r.On(key);
        // The first 50 blocks are thrown away, so the model judges the ringing string and not its
        // start.
        r.Render(50);
        std::vector<float> left;
        // The output is interleaved; the loop keeps the even samples, which are the left channel.
        const auto out = r.Render(400);
        for (size_t i = 0; i < out.size(); i += 2)
            left.push_back(out[i]);
        ASSERT_GT(Energy(left), 0.01);
        inst_test::ExpectModelAgrees("string_pitch_model.py", left,
                                     std::to_string(inst_test::NoteHz(key)) + ",44100,0.01");
    }
}

TEST(VStringSynth, ProbabilityDecidesHowOftenTheHeadFilters)
{
    struct Case {
        float Probability;
        int64_t Low, High; // filtering steps over the frames
    };
    // 4000 blocks of 44 frames make 176000 frames. Probability 1000 must filter on every one, 500
    // on 79200 to 96800 of them, and 0 still on a few, from 5 to 40.
    constexpr int32_t kBlocks = 4000, kFrames = kBlocks * 44;
    for (const Case& k :
         {Case{1000, kFrames, kFrames}, Case{0, 5, 40}, Case{500, kFrames * 45 / 100, kFrames * 55 / 100}}) {
        SCOPED_TRACE(k.Probability);
        SRig r;
        r.Set(18, k.Probability);
        r.On(60);
        for (int32_t b = 0; b < kBlocks; ++b)
            r.C->Process();
        EXPECT_GE(r.C->FilterSteps, k.Low);
        EXPECT_LE(r.C->FilterSteps, k.High);
    }
}

TEST(VStringSynth, UsePosWeightsTheExcitationWithATriangle)
{
    SRig plain, windowed;
    windowed.Set(28, 1);
    windowed.Set(27, 300); // peak 3.0
    for (SRig* r : {&plain, &windowed}) {
        r->On(60);
        // The string is filled by a direct call, so both tables are compared before any block has
        // changed them. The equal seeds give both cards the same excitation.
        r->C->UpdateStringVoice(r->V(0));
    }
    const TStringVoice& a = plain.V(0);
    const TStringVoice& b = windowed.V(0);
    // The weights below are worked out for a string of 256 samples.
    ASSERT_EQ(a.Length, 256);
    // The triangle rises to its peak at 38.4 and falls to 0 at the end. Sample 19 has weight 19 /
    // 38.4 = 0.495, which the peak of 3.0 turns into 1.48.
    const double p = 256 * 0.15;
    int32_t checked = 0;
    for (int32_t j = 0; j < a.Length; ++j) {
        const double w = j < p ? j / p : 1.0 - (j - p) / (256 - p);
        EXPECT_NEAR(b.Table[size_t(j)], a.Table[size_t(j)] * w * 3.0, 1e-4) << j;
        // Counts the samples well away from zero: an empty table would satisfy every comparison
        // above, as 0 equals 0 times any weight.
        checked += std::fabs(a.Table[size_t(j)]) > 0.01f;
    }
    EXPECT_GT(checked, 100) << "the exciter filled the string";
    EXPECT_FLOAT_EQ(b.Table[0], 0.0f);
}

TEST(VStringSynth, SustainDecidesHowTheHeadWraps)
{
    for (int32_t sustain : {0, 1}) {
        SCOPED_TRACE(sustain);
        SRig r;
        r.Set(37, float(sustain));
        r.On(60);
        r.Render(10); // 440 frames: one pass of the 256-sample string
        const float pos = r.V(0).ReadPos;
        // It started at 256 x 0.15 = 38.4.
        const float frac = pos - std::floor(pos);
        // From 38.4 the head passes 256 once in 440 frames. Without sustain it carries the
        // remainder of 0.4 over the end; with sustain it restarts on a whole position.
        EXPECT_NEAR(frac, sustain ? 0.0f : 0.4f, 1e-3) << pos;
        EXPECT_EQ(r.C->Polarity, 255) << "one pass flips the byte";
        // Six more blocks make 704 frames. 38.4 + 704 = 742.4 lies past 512 but short of 768, so
        // the head has wrapped twice and the byte is back at 1.
        r.Render(6);
        EXPECT_EQ(r.C->Polarity, 1);
    }
}

TEST(VStringSynth, LegatoContinuesTheHeldString)
{
    SRig r;
    r.Set(13, 1);
    r.Set(15, 100);
    r.On(60);
    r.Render(20);
    // Nothing is rendered between this note and the checks, since a block would move the read
    // position and change the table.
    r.On(64);
    const TStringVoice& held = r.V(0);
    const TStringVoice& next = r.V(1);
    EXPECT_EQ(next.State, 0) << "sounding";
    EXPECT_EQ(next.ExcitePending, 0);
    EXPECT_EQ(next.Table, held.Table);
    EXPECT_EQ(next.ReadPos, held.ReadPos);
    // The glide starts at the held note's pitch, 60, and not at the new key.
    EXPECT_EQ(next.StartPitch, 60.0f);
    // Without the option a new note excites its own string.
    SRig plain;
    plain.On(60);
    plain.Render(20);
    plain.On(64);
    EXPECT_EQ(plain.V(1).ExcitePending, 1);
}

// A note-off waiting for its frame in the block, then a legato note that takes its voice back
// later in the same block: the new note holds, the old note-off went with the old note.
TEST(VStringSynth, ALegatoNoteAfterANoteOffInsideTheBlockHolds)
{
    SRig r;
    r.Set(13, 1); // the first note's envelope
    // With both voices taken, the third note has to reuse one of them.
    r.Set(14, 2); // voices
    r.On(60);
    r.On(62);
    r.Render(20);
    // The offset gives the frame at which the next event acts: the release of 60 waits for frame
    // 10 and note 64 comes at frame 20 of the same block.
    r.C->MidiEventOffset = 10;
    r.Off(60);
    r.C->MidiEventOffset = 20;
    r.On(64);
    r.C->MidiEventOffset = 0;
    ASSERT_EQ(r.V(0).Key, 64);
    r.Render(5);
    EXPECT_EQ(r.V(0).State, 0) << "sounding";
    // A release still queued for voice 0 would have closed the gate of key 64 during these blocks.
    EXPECT_GT(r.V(0).Envelope->Gate, 0.0f);
}

TEST(VStringSynth, FirstNoteAfterAllVoicesOffDoesNotGlide)
{
    SRig r;
    r.Set(15, 500);
    r.On(60);
    r.Render(5);
    r.On(72);
    EXPECT_EQ(r.V(1).StartPitch, 60.0f);
    r.C->AllNotesOff(0);
    // With every voice off there is no pitch to glide from, so the note starts at its own 48 and
    // not at the last 72.
    r.On(48);
    EXPECT_EQ(r.V(0).StartPitch, 48.0f);
}

TEST(VStringSynth, TheEffectTailGoesOnAfterTheLastVoice)
{
    SRig r;
    r.Set(41 + 0, 1);   // "FxPower"
    r.Set(41 + 99, 1);  // "DlyOn"
    r.Set(41 + 100, 0); // its lengths in milliseconds
    r.Set(22, -6000);   // a short release
    r.On(60);
    r.Render(100);
    r.Off(60);
    r.Render(60);
    // No voice may be left here, or the energy below could come from the string and not from the
    // effects.
    ASSERT_EQ(r.C->SoundingCount, 0);
    EXPECT_GT(Energy(r.Render(50)), 1e-3) << "the delay's echo";
}

TEST(VStringSynth, OldProgramsTakeTheDistortionTrackingDefaults)
{
    for (const int32_t version : {11, 12}) {
        SRig rig, fresh;
        TDSPPLuginX& c = *rig.C;
        for (int32_t i : {356, 357})
            c.SetParameterNormalized(i, 0.9f);
        c.UpgradeProgram(c.CurrentProgram, version);
        for (int32_t i : {356, 357}) {
            // The expected default is read from an untouched card. Version 12 is the first that
            // keeps the stored 0.9.
            const float want = version < 12 ? fresh.C->GetParameterNormalized(i) : 0.9f;
            EXPECT_NEAR(c.GetProgramParameterNormalized(c.CurrentProgram, i), want, 1e-3) << version << " " << i;
        }
    }
}

TEST(VStringSynth, ExtremeRatesAndShiftsStayInsideTheTable)
{
    struct Case {
        int32_t Rate;
        float Length, ForShift, RevShift, Tune;
        int16_t Key;
    };
    // The shifts sit at the ends of their range, and the string length and tuning are pushed to
    // extremes at low and high sample rates.
    const Case cases[] = {
        {192000, 1500, -128, 127, 36, 127},
        {192000, 4, 127, -128, -36, 0},
        {44100, 4, -128, 127, 36, 127},
        {8000, 1500, 127, 127, 0, 60},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Rate);
        SRig r;
        r.C->SetSampleRate(k.Rate, -1);
        r.Set(17, k.Length);
        r.Set(31, k.ForShift);
        r.Set(30, k.RevShift);
        r.Set(11, k.Tune);
        r.Set(28, 1);
        r.Set(26, 1000); // excited at the string's end
        r.On(k.Key);
        // The positions are checked after each block, so a head that strays and comes back is
        // still caught.
        for (int32_t b = 0; b < 30; ++b) {
            r.C->Process();
            const TStringVoice& v = r.V(0);
            ASSERT_GE(v.Length, 1);
            ASSERT_LE(v.Length, kTableSize);
            for (float pos : {v.ForwardPos, v.ReversePos, v.ReadPos}) {
                ASSERT_GE(pos, 0.0f);
                ASSERT_LT(pos, float(v.Length));
            }
        }
    }
    // Several lengths are removed at once: 25.5 over 10 gives 5.5. In float, -1e-9 + 10 rounds to
    // 10, which is already outside, so the result must be 0; NaN must also give 0.
    const struct {
        float In;
        int32_t Length;
        float Out;
    } wraps[] = {{-1.0f, 10, 9.0f}, {25.5f, 10, 5.5f},  {-25.0f, 10, 5.0f},
                 {10.0f, 10, 0.0f}, {-1e-9f, 10, 0.0f}, {NAN, 10, 0.0f}};
    for (const auto& w : wraps)
        EXPECT_FLOAT_EQ(WrapPosition(w.In, w.Length), w.Out) << w.In;
}

TEST(VStringSynth, RenderAllocatesNothing)
{
    SRig r;
    // 12 is the highest voice count the parameter allows.
    r.Set(14, 12);
    r.Set(13, 1);
    r.Set(41 + 0, 1);
    r.Set(41 + 12, 1);
    r.Set(41 + 99, 1);
    inst_test::ExpectRenderWithoutAllocation(r);
}

} // namespace
