/*
 * Plays the six-oscillator CobaltFM card offline and checks its parameter layout, routing, sound,
 * randomizing, editor page, saved programs and locking. CobaltRig builds a fresh card for a test,
 * sends it notes and gathers the left output as a vector. Sound tests set parameters by index,
 * render, and mostly compare two such vectors sample for sample, so what they rest on is that
 * equal settings give bit-equal output. Program tests compare saved chunks or parameter values
 * instead. Nothing is shared between tests; a rig's parameters, voices and random seed last as
 * long as the rig.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/zrp_family.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "support/control_places.h"
#include "foundation/streams.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "support/fm_card_rig.h"
#include "scripted_user_interface.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using namespace zrp;

// The card made by its factory, played offline block by block as the rack plays it.
struct CobaltRig {
    // The order matters: the card is initialized before its roles and parameters are used, and the
    // closing Render throws away 20 blocks, so that later renders begin with the full volume
    // already reached. Tests that change settings afterwards start from this state, not from a
    // bare card.
    CobaltRig()
    {
        // The factory's result is dereferenced to reach the card, and the cast to the concrete
        // type is unchecked. From here the unique_ptr owns the card and deletes it with the rig.
        C.reset(static_cast<TSPFMSynth6*>(*CobaltFMRizudUdivMain()));
        C->Initialize();
        // Polyphony and the voices parameter are set as a pair to the same number. Tests that need
        // more voices repeat both calls.
        C->RequestPolyphony(4, false);
        C->SetParameter(C->Roles.ParamOf(kRoleVoices), 4);
        C->SetParameter(17, -13160); // envelope 1 attack at once
        C->SetParameter(0, 127.0f);  // full volume, past the output-gain ramp
        Render(20);
    }
    // Sends a note-on at full velocity straight to the card; 144 is the MIDI note-on status.
    // Nothing sounds until the next ProcessBlock, so several calls in a row start a chord on the
    // same block.
    void On(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = 127;
        C->NoteOn(e);
    }
    // Left channel of Blocks blocks.
    std::vector<float> Render(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C->ProcessBlock();
            // The block is interleaved stereo, so sample i of the left channel sits at 2 * i. The
            // pointer is fetched anew after each ProcessBlock.
            const float* o = C->OutputBlock(0);
            for (int32_t i = 0; i < C->Frames(); ++i)
                out.push_back(o[2 * i]);
        }
        return out;
    }
    // Key 57 is the A at 220 Hz, the pitch the harmonics test counts on. At 44 frames a block, 300
    // blocks are 13200 samples, about 0.3 seconds at 44100 Hz. The note is never released here.
    std::vector<float> Play(int16_t Key = 57, int32_t Blocks = 300)
    {
        On(Key);
        return Render(Blocks);
    }
    std::unique_ptr<TSPFMSynth6> C;
};

// Sum of squares, kept in double. Even the smallest float squared is still above zero there, so a
// result of exactly 0.0 means that every sample is zero, which lets a test demand true silence. A
// NaN sample makes the sum NaN, and then a greater-than check fails.
double Energy(const std::vector<float>& X)
{
    double e = 0;
    for (float v : X)
        e += double(v) * v;
    return e;
}

// Pins the numbers by which other code and saved programs address parameters. Inserting or moving
// one parameter shifts those after it, and the entries here then show where the shift begins.
TEST(CobaltFM, ParameterAndRoleIndexesAreStored)
{
    CobaltRig r;
    TSPFMSynth6& c = *r.C;
    EXPECT_EQ(kCobaltFMLibraryName, "SPCOBALTFM6LIBXVXABC.DLL");
    EXPECT_EQ(c.ParameterCount, 1831);
    EXPECT_EQ(c.EffectName, "CobaltFM");
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "CbMx");
    struct Case {
        int32_t Index;
        const char* Name;
    };
    // Routes are numbered by source first: 190 + 6 * source + destination, both from zero.
    // OSC2->OSC1 is thus 190 + 6 + 0 = 196, and OSC6->OSC6 is 190 + 30 + 5 = 225. Scale and root
    // key alternate by oscillator from 233, so oscillator 6 has 243 and 244.
    const Case cases[] = {
        {25, "OSC1 Amount"},
        {30, "OSC6 Amount"},
        {55, "Osc1 Tune Diatonic"},
        {98, "OSC1 PITCH->LFO1"},
        {187, "OSC6->ENV2"},
        {190, "OSC1->OSC1"},
        {191, "OSC1->OSC2"},
        {196, "OSC2->OSC1"},
        {225, "OSC6->OSC6"},
        {233, "OSC1ScaleTune"},
        {234, "OSC1RootKey"},
        {243, "OSC6ScaleTune"},
        {244, "OSC6RootKey"},
        {830, "Osc1WaveBank"},
        {835, "Osc6WaveBank"},
        {839, "KeyToFM"},
        {840, "FMAmt"},
        {841, "FMMode"},
        {842, "FMOuts"},
        {850, "Osc1VModX"},
        {855, "Osc6VModX"},
        {10, "Gain"},
        {97, "PM METHOD"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.ParamInfo(k.Index).Name, k.Name) << k.Index;
    EXPECT_EQ(c.ParamInfo(234).Hint, "Osc1 Root Key");
    EXPECT_NEAR(c.GetParameter(839), -250, 0.5);
    EXPECT_NEAR(c.GetParameter(233), 100, 0.5);
    struct RoleAt {
        int32_t Role, Param;
    };
    const RoleAt roles[] = {
        {kRoleGain, 10},
        {kRoleBendRange, 16},
        {kRoleEnv1 + kEnvAttack, 17},
        {kRoleEnv2 + kEnvRelease, 24},
        {kRoleFilter1, 61},
        {kRoleFilter2 + 9, 80},
        {kRoleLfo1, 81},
        {kRoleShaper + 3, 96},
        {kRolePitchMethod, 97},
        {kRoleEnv1 + kEnvAmp, 188},
        {kRoleEnv2 + kEnvAmp, 189},
        {kRoleEnv1 + kEnvCurve, 226},
        {kRoleEnv2Delay, 230},
        {kRoleEnv2 + kEnvScaleTo, 232},
        {kRoleLfo1Timing, 245},
        {kRoleFilter1 + 10, 260},
        {kRoleFilter2 + 19, 279},
        {kRoleShaper + 7, 283},
        {kRoleMatrix1On, 284},
        {kRoleMatrix1Rows + 65, 350},
        {kRoleEnv1Speed, 781},
        {kRoleKeyVol, 826},
        {kRoleOscXFade, 829},
        {kRoleXnnMode, 836},
        {kRoleEnvContAmt, 843},
        {kRoleLegatoMode, 849},
        {kRoleOscEnvGlobal + 2, 883},
        {kRoleOscEnvs, 885},
        {kRoleOscEnvs + 89, 974},
    };
    for (RoleAt k : roles)
        EXPECT_EQ(c.Roles.ParamOf(k.Role), k.Param) << k.Role;
    // A role may have no parameter on this card, and ParamOf then answers -1. Here the first
    // global envelope role is absent although the one two places on sits at 883.
    EXPECT_EQ(c.Roles.ParamOf(kRoleOscEnvGlobal), -1);
    EXPECT_EQ(c.Roles.OscEnvCount(), 6);
    // Neighbouring blocks meet without a gap: the matrix rows end at 350 and this role block
    // begins at 351; the oscillator envelopes end at 974 and the Seq64 roles begin at 975. Their
    // last one, 1830, is also the last of the 1831 parameters.
    EXPECT_EQ(c.RoleIndex(0), 351);
    EXPECT_EQ(c.RoleIndex(157), 802);
    EXPECT_EQ(c.RoleParam[0], 489);
    EXPECT_EQ(c.RoleParam[316], 838);
    EXPECT_EQ(c.Seq64RoleIndex(0), 975);
    EXPECT_EQ(c.Seq64RoleIndex(synth::Seq64Role(0, synth::kSeq64RolesPerSeq - 1)), 1830);
    // A second editor build places nothing anew.
    c.PrepareEditor();
    EXPECT_EQ(c.Roles.ParamOf(kRoleEnv1Speed), 781);
    EXPECT_EQ(c.Roles.OscEnvCount(), 6);

    // The destination list in order: each name against the parameter it modulates.
    const auto& dests = c.Roles.Dests(1);
    ASSERT_GE(dests.size(), 2u);
    EXPECT_EQ(dests[0].Name, "---");
    struct DestCase {
        size_t At;
        const char* Name;
        const char* Param;
    };
    // Each oscillator takes four entries in a row from entry 2 on: pitch, pan, amount and scale.
    // Oscillator 6 therefore starts at 2 + 4 * 5 = 22 and ends at 25, and the first filter follows
    // at 26. The position is what counts, so a new destination in the middle would renumber those
    // behind it.
    for (DestCase d : {DestCase{1, "Tune", "Tune"},
                       {2, "Osc1Pitch", "OSC1 Tune"},
                       {3, "Osc1Pan", "OSC1 Pan"},
                       {4, "Osc1Amt", "OSC1 Amount"},
                       {5, "Osc1Scale", "OSC1ScaleTune"},
                       {22, "Osc6Pitch", "OSC6 Tune"},
                       {25, "Osc6Scale", "OSC6ScaleTune"},
                       {26, "Flt1-C", "Flt1CutoffL"},
                       {58, "ShapeA", "ShapeAmtL"},
                       {60, "LFO1-FRQ", "LFO1 Frequency"},
                       {99, "XFade", "OscXFade"},
                       {100, "FM-Amt", "FMAmt"}}) {
        SCOPED_TRACE(d.Name);
        ASSERT_LT(d.At, dests.size());
        EXPECT_EQ(dests[d.At].Name, d.Name);
        EXPECT_EQ(c.ParamInfo(dests[d.At].Param).Name, d.Param);
    }
    // FM-Amt at 100 is the last entry, so nothing may be appended without a change here.
    EXPECT_EQ(dests.size(), 101u);
}

TEST(CobaltFM, PlaysANoteTheSameTwiceWithoutAllocating)
{
    // Does not use Play, because the vector in Render grows while the card renders. A new rig is
    // built on each call, so the second run inherits no phase or envelope state from the first.
    auto play = [] {
        CobaltRig r;
        r.C->SetParameter(CobaltRoute(1, 0), 800);
        r.C->SetParameter(CobaltRoute(0, 0), 300);
        r.On(57);
        std::vector<float> out;
        // Room for all 300 * 44 = 13200 samples is taken before the scope opens, so push_back has
        // no cause to allocate inside it. The card must deliver 44 frames a block for this loop to
        // read it rightly.
        out.reserve(300 * 44);
        {
            tlv_test::RenderScope scope;
            for (int32_t b = 0; b < 300; ++b) {
                r.C->ProcessBlock();
                const float* o = r.C->OutputBlock(0);
                for (int32_t i = 0; i < 44; ++i)
                    out.push_back(o[2 * i]);
            }
        }
        return out;
    };
    const std::vector<float> a = play();
    // Checked before the comparison below, since a NaN is unequal even to itself and would look
    // like a difference between the two runs.
    for (float v : a)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(Energy(a), 1.0);
    EXPECT_EQ(a, play());
}

TEST(CobaltFM, InlineSinesStepAsTheOscillatorNodeDoes)
{
    auto play = [](bool Inline) {
        CobaltRig r;
        r.C->InlineSine = Inline;
        // The routes form a ring, 1 into 2 and so on to 6 back into 1, with depths from 400 to
        // 900. Each oscillator is then both modulator and modulated, so a different update order
        // in the two paths would change the sound.
        for (int32_t s = 0; s < 6; ++s)
            r.C->SetParameter(CobaltRoute(s, (s + 1) % 6), float(400 + 100 * s));
        r.C->SetParameter(kCobaltFMOuts, 3);
        return r.Play(45, 200);
    };
    const std::vector<float> a = play(true);
    EXPECT_GT(Energy(a), 1.0);
    EXPECT_EQ(a, play(false));
}

TEST(CobaltFM, WithoutRoutesOnlyOscillatorOneIsHeard)
{
    // Card a keeps its defaults, while b has oscillators 2 to 6 turned down and given other
    // waveforms. Equal output shows that none of the five reaches the sum or modulates oscillator
    // 1 by default.
    CobaltRig a, b;
    for (int32_t n = 1; n < 6; ++n) {
        b.C->SetParameter(25 + n, 0);
        b.C->SetParameter(37 + n, float(n)); // other waveforms too: never heard
    }
    const std::vector<float> x = a.Play(), y = b.Play();
    EXPECT_GT(Energy(x), 1.0);
    EXPECT_EQ(x, y);
}

TEST(CobaltFM, NegativeRoutesActAsPositiveInModeTwo)
{
    auto play = [](float Route, int32_t Mode) {
        CobaltRig r;
        r.C->SetParameter(kCobaltFMMode, float(Mode));
        r.C->SetParameter(CobaltRoute(1, 0), Route);
        return r.Play();
    };
    EXPECT_EQ(play(-900, 2), play(900, 2));
    // The counter-check: in mode 0 the sign does change the sound, so the equality in mode 2 is
    // not merely a route that has no effect.
    EXPECT_NE(play(-900, 0), play(900, 0));
    // Modes above 3 act as 0.
    EXPECT_EQ(play(-900, 7), play(-900, 0));
}

TEST(CobaltFM, ExtraOutputsAddOscillatorsTwoToFourOnly)
{
    auto play = [](int32_t Outs, bool Quiet56, bool Quiet14) {
        CobaltRig r;
        r.C->SetParameter(kCobaltFMOuts, float(Outs));
        for (int32_t n = 0; n < 6; ++n) {
            // Tunes of 0, 7, 14 up to 35 keep the oscillators apart, so leaving one out or taking
            // one for another alters the samples.
            r.C->SetParameter(43 + n, float(7 * n)); // each its own pitch
            if ((Quiet56 && n >= 4) || (Quiet14 && n < 4)) r.C->SetParameter(25 + n, 0);
        }
        return r.Play();
    };
    const std::vector<float> all = play(3, false, false);
    EXPECT_EQ(all, play(3, true, false));  // 5 and 6 never heard
    EXPECT_NE(all, play(0, false, false)); // 2..4 are
    // Oscillators 5 and 6 keep their amount here and only 1 to 4 are turned down. The energy must
    // be exactly zero, not just small.
    EXPECT_EQ(Energy(play(3, false, true)), 0.0);
    EXPECT_EQ(play(9, false, false), play(0, false, false)); // above 3 acts as 0
}

// Runs harmonics_check.py on a tone of F0 Hz; Mode "pure" or "rich".
void CheckHarmonics(const std::vector<float>& X, double F0, const char* Mode)
{
    tlv_test::TempDir dir;
    const std::string raw = dir.File("tone.f32");
    // The samples are written as bare 32-bit floats in the machine's own byte order, with no
    // header. The rate and the expected pitch therefore go to the script as arguments.
    std::vector<uint8_t> bytes(X.size() * sizeof(float));
    std::memcpy(bytes.data(), X.data(), bytes.size());
    tlv_test::WriteFileBytes(raw, bytes);
    std::string report;
    const int rc =
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/cards/zrp/harmonics_check.py"), raw,
                              "44100", std::to_string(F0), Mode},
                             &report);
    // The script's exit code is the verdict; its text is only shown when the check fails.
    EXPECT_EQ(rc, 0) << Mode << ": " << report;
}

TEST(CobaltFM, FeedbackAddsHarmonicsAndZeroDepthLeavesASine)
{
    // The import of numpy is tried only once the interpreter is known to exist, because && stops
    // at the first false term.
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython) &&
                 tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0,
             "python3 with numpy");
    auto tone = [](float FMAmt, float Feedback, float Route) {
        CobaltRig r;
        r.C->SetParameter(kCobaltFMAmt, FMAmt);
        r.C->SetParameter(CobaltRoute(0, 0), Feedback);
        r.C->SetParameter(CobaltRoute(1, 0), Route);
        r.C->SetParameter(43 + 1, 7); // the modulator a fifth up
        std::vector<float> x = r.Play(57, 400);
        // Drops 50 blocks of 44 samples, 2200 in all or about 50 ms, and keeps the other 350
        // blocks. Left in, the attack would spread energy around the tone and blur the harmonics.
        return std::vector<float>(x.begin() + 44 * 50, x.end()); // past the attack
    };
    CobaltRig probe;
    probe.C->SetParameter(kCobaltFMAmt, 0);
    // A zero amount must give a level of exactly zero, not a very small one, or deep routes would
    // still leak in.
    EXPECT_EQ(probe.C->FMLevel, 0.0f);
    // Depth is tested from both sides: first the routes are at 1000 with the overall amount at
    // zero, then the amount is at 1000 with no routes. Either zero alone must leave a plain sine.
    // Only the last case has both, with oscillator 1 feeding itself.
    CheckHarmonics(tone(0, 1000, 1000), 220.0, "pure");
    CheckHarmonics(tone(1000, 0, 0), 220.0, "pure");
    CheckHarmonics(tone(1000, 800, 0), 220.0, "rich");
}

TEST(CobaltFM, OnlyTheChainRoutesAreUnderTheRandomAction)
{
    CobaltRig r;
    TSPFMSynth6& c = *r.C;
    std::vector<int32_t> flagged;
    for (int32_t i = 0; i < c.ParameterCount; ++i)
        if (c.ParamInfo(i).Randomizable) flagged.push_back(i);
    // The chain is each oscillator into the one below it, with index 190 + 6 * s + (s - 1) = 189 +
    // 7 * s. For s from 1 to 5 that gives 196, 203, 210, 217 and 224.
    EXPECT_EQ(flagged, (std::vector<int32_t>{196, 203, 210, 217, 224}));
    std::vector<float> before(size_t(c.ParameterCount));
    for (int32_t i = 0; i < c.ParameterCount; ++i)
        before[size_t(i)] = c.GetParameterNormalized(i);
    std::mt19937 random(7);
    for (int32_t i : flagged)
        c.SetParameterNormalized(i, std::uniform_real_distribution<float>(0, 1)(random));
    // Everything outside the chain must read back bit for bit as before, so setting a route may
    // not touch another parameter as a side effect.
    for (int32_t i = 0; i < c.ParameterCount; ++i)
        if (std::find(flagged.begin(), flagged.end(), i) == flagged.end()) {
            ASSERT_EQ(c.GetParameterNormalized(i), before[size_t(i)]) << i;
        }
}

// Saves program P to memory and returns the bytes. The tests use the result as a fingerprint: if
// two cards give the same bytes, they hold the same saved program.
std::vector<uint8_t> ProgramChunk(TSPFMSynth6& C, int32_t P)
{
    TMemoryStream s;
    C.WriteProgramChunk(P, s);
    return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
}

TEST(CobaltFM, ProgramChunksRoundTripAndOldOnesMoveTheLateBlock)
{
    CobaltRig a, b;
    a.C->SetProgramName(0, "Bass");
    std::mt19937 random(3);
    for (int32_t i = 10; i < a.C->ParameterCount; i += 7)
        a.C->SetParameterNormalized(i, std::uniform_real_distribution<float>(0, 1)(random));
    const std::vector<uint8_t> chunk = ProgramChunk(*a.C, 0);
    {
        TMemoryStream s(chunk);
        EXPECT_GT(b.C->ReadProgramChunk(0, s), 0);
    }
    // Saving again from the second card and comparing bytes covers the name and every stored value
    // at once, and also shows that reading and writing lose nothing to rounding.
    EXPECT_EQ(ProgramChunk(*b.C, 0), chunk);

    // Version 18: everything from 843 on moves up by 40 before the rest of the upgrade.
    std::vector<uint8_t> old = chunk;
    const size_t version = 4; // after the tag
    // The version is a little-endian 16-bit number behind the four-byte tag. As it is 28, its high
    // byte is zero, so writing 18 into the low byte alone is enough to make the chunk pass as an
    // old one.
    ASSERT_EQ(old[version] | old[version + 1] << 8, 28);
    old[version] = 18;
    CobaltRig c;
    {
        TMemoryStream s(old);
        c.C->ReadProgramChunk(0, s);
    }
    // Index 900 must hold what the writer had at 860, and 1830 what it had at 1790.
    for (int32_t i : {900, 950, 1000, 1500, 1830}) // outside every reset of the upgrade
        EXPECT_EQ(c.C->GetProgramParameterNormalized(0, i), a.C->GetProgramParameterNormalized(0, i - 40)) << i;
    // The move leaves 843 without a source, so it takes its default. Index 200 lies below the
    // moved block and stays where it was.
    EXPECT_EQ(c.C->GetProgramParameterNormalized(0, 843), c.C->ParamInfo(843).DefaultValue);
    EXPECT_EQ(c.C->GetProgramParameterNormalized(0, 200), a.C->GetProgramParameterNormalized(0, 200));
}

TEST(CobaltFM, ADamagedChunkLeavesTheCardUnchanged)
{
    CobaltRig a, b;
    a.C->SetProgramName(0, "Lead");
    // The name and this setting make the saved program differ from the one in b, so a chunk
    // applied only in part would show up in the comparison.
    a.C->SetParameter(kCobaltFMOuts, 2);
    const std::vector<uint8_t> chunk = ProgramChunk(*a.C, 0);
    const std::vector<uint8_t> before = ProgramChunk(*b.C, 0);
    // The cuts fall inside the tag, shortly after the version, halfway, and one byte before the
    // end. The last is the hardest, because nearly all of the program has been read by the time
    // the data runs out.
    for (size_t cut : {size_t(3), size_t(10), chunk.size() / 2, chunk.size() - 1}) {
        SCOPED_TRACE(cut);
        tlv_test::ScriptedUserInterface ui;
        // Only a chunk too short for its four-byte tag is answered with a message; the longer cuts
        // must stay quiet.
        if (cut < 4) ui.ExpectMessage("Invalid program for CobaltFM", mrOk);
        std::vector<uint8_t> damaged(chunk.begin(), chunk.begin() + ptrdiff_t(cut));
        TMemoryStream s(damaged);
        // Running out of data may end in a stream error or in a plain return, and both are
        // accepted. What counts is the state afterwards. As b is used for all four cuts, damage
        // from one would also fail the later ones.
        try {
            b.C->ReadProgramChunk(0, s);
        } catch (const EStreamError&) {
        }
        EXPECT_EQ(ProgramChunk(*b.C, 0), before);
    }
}

TEST(CobaltFM, WaveformTextsComeFromTheOscillatorsBank)
{
    CobaltRig r;
    EXPECT_EQ(r.C->GetCustomParameterText(37, 6), std::string(WaveListItemName(0, 6)));
    r.C->SetParameter(kCobaltWaveBank + 1, 2);
    // Parameter 38 belongs to oscillator 2, whose bank has just been set to 2, so the name comes
    // from that bank. The text is cut to 20 characters.
    EXPECT_EQ(r.C->GetCustomParameterText(38, 1), std::string(WaveListItemName(2, 1)).substr(0, 20));
    // A bank change only marks the refresh as pending; the blocks rendered at the end of the test
    // clear the mark.
    EXPECT_TRUE(r.C->WaveformRefreshPending);
    r.C->SetParameter(kCobaltWaveBank + 2, 200); // no such bank: no text
    EXPECT_EQ(r.C->GetCustomParameterText(39, 1), "");
    EXPECT_EQ(r.C->GetCustomParameterText(36, 1), "Undefined!");
    r.Play(60, 5); // a bank past the table still plays the default wave
    EXPECT_FALSE(r.C->WaveformRefreshPending);
}

} // namespace

namespace {

TEST(CobaltFM, RandomizeSetsOneRoutePatternDownwards)
{
    CobaltRig r;
    TSPFMSynth6& c = *r.C;
    TRandomizeSettings none;
    none.FMMode = -1;
    c.SetParameter(CobaltRoute(0, 0), 500);
    c.Randomize(none);
    EXPECT_NEAR(c.GetParameter(CobaltRoute(0, 0)), 500, 0.5); // routing mode -1 leaves the routes
    // Lists the routes that are not zero as (source, destination) pairs. The fixed scan order
    // means that two equal patterns give equal vectors, which the comparisons below depend on.
    auto routes = [&] {
        std::vector<std::pair<int32_t, int32_t>> set;
        for (int32_t s = 0; s < 6; ++s)
            for (int32_t d = 0; d < 6; ++d)
                if (c.GetParameterInt(CobaltRoute(s, d)) != 0) set.emplace_back(s, d);
        return set;
    };
    // The card menu's "FM-M2" item: the wide range.
    c.SetSeed(5);
    c.SelectRandomizeEntry(39);
    for (auto [from, to] : routes())
        EXPECT_GT(from, to);
    EXPECT_GE(routes().size(), 5u);
    for (int32_t mode : {0, 1}) {
        TRandomizeSettings s;
        s.FMMode = mode;
        // The bound on a route's depth is a linear 2.0 in mode 1 and 1.25 in mode 0, converted to
        // the parameter's level scale. Routes may be negative, hence the absolute value below, and
        // the extra half unit allows for rounding.
        const float limit = float(LinToLevel(mode == 1 ? 2.0f : 1.25f));
        std::vector<std::vector<std::pair<int32_t, int32_t>>> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            c.SetSeed(seed);
            c.Randomize(s);
            const auto set = routes();
            ASSERT_GE(set.size(), 5u);
            bool intoOne = false;
            for (auto [from, to] : set) {
                EXPECT_GT(from, to); // never into itself or a higher oscillator
                EXPECT_LE(std::fabs(c.GetParameter(CobaltRoute(from, to))), limit + 0.5f);
                intoOne |= to == 0;
            }
            // By default only oscillator 1 is heard, so a pattern with no route into it would
            // change nothing in the sound.
            EXPECT_TRUE(intoOne);
            if (std::find(seen.begin(), seen.end(), set) == seen.end()) seen.push_back(set);
            c.SetSeed(seed);
            c.Randomize(s);
            EXPECT_EQ(routes(), set); // seeded: the same again
        }
        // Of the 15 possible downward routes at least five are set each time. Forty seeds must
        // give six or more different patterns, so a randomizer that varies only the depths would
        // fail.
        EXPECT_GE(seen.size(), 6u);
    }
}

} // namespace

namespace {

TEST(CobaltFM, RoutesSitOnTheirOwnNotebookPage)
{
    CobaltRig r;
    TSPFMSynth6& c = *r.C;
    // Has to stop the test when it fails: a negative index turned into size_t would read far
    // outside the panel list.
    ASSERT_GE(c.ModPanel, 0);
    const TSPThemeGUIPanel* mod = c.Panels[size_t(c.ModPanel)];
    EXPECT_EQ(mod->Caption, "Mod");
    EXPECT_EQ(mod->Height, 162);
    EXPECT_EQ(mod->PageIndex, 4);
    ASSERT_NE(c.ModButton, nullptr);
    EXPECT_EQ(c.ModButton->PageIndex, 4);
    EXPECT_EQ(c.OscButtons.size(), 2u);
    // Each row gives a parameter, its panel, the two coordinates and the caption. Scale and root
    // key alternate, so kCobaltScaleTune + 4 is the scale of oscillator 3 and belongs on the panel
    // OscUi[2].
    zrp_test::ExpectControls(c, {
                                    {CobaltRoute(0, 0), c.ModPanel, 36, 4, "1-1"},
                                    {CobaltRoute(1, 0), c.ModPanel, 106, 4, "2-1"},
                                    {CobaltRoute(2, 3), c.ModPanel, 36, 336, "3-4"},
                                    {CobaltRoute(5, 5), c.ModPanel, 106, 634, "6-6"},
                                    {kCobaltFMAmt, c.ModPanel, 2, 724, "FM-Amt"},
                                    {kCobaltFMOuts, c.ModPanel, 41, 724, "FM-Outs"},
                                    {kCobaltScaleTune + 4, c.OscUi[2].Osc, 42, 130, "Scale"},
                                    {kCobaltWaveBank + 5, c.OscUi[5].Osc, 2, 218, "Bank"},
                                    {kCobaltVModX, c.OscUi[0].Osc, 2, 308, "VMod+"},
                                });
}

} // namespace

namespace {

TEST(CobaltFM, OldProgramsAreUpgradedStepByStep)
{
    struct Case {
        int32_t Version;
        int32_t RootKey1, RootKey6, KeyToFM, VModX1;
        bool Env2Cont; // 847 kept
    };
    // Root keys before version 5 drop by 4 (clamped at 0); "KeyToFM" before 12 is 0; the
    // amplitude bases before 26 and 847 before 27 take their defaults.
    for (Case k : {Case{4, 60, 0, 0, 100, false}, Case{11, 64, 2, 0, 100, false}, Case{25, 64, 2, 500, 100, false},
                   Case{26, 64, 2, 500, 150, false}, Case{27, 64, 2, 500, 150, true}}) {
        SCOPED_TRACE(k.Version);
        CobaltRig r;
        TSPFMSynth6& c = *r.C;
        // Offsets 1 and 11 are the root keys of oscillators 1 and 6. For version 4, 64 becomes 60,
        // while 2 would become -2 and stops at 0, so one case shows the subtraction and the other
        // the clamp.
        c.SetProgramParameter(0, kCobaltScaleTune + 1, 64);
        c.SetProgramParameter(0, kCobaltScaleTune + 11, 2);
        c.SetProgramParameter(0, kCobaltKeyToFM, 500);
        c.SetProgramParameter(0, kCobaltVModX, 150);
        const TParamInfo& cont = c.ParamInfo(847);
        // Three quarters of the way through the range, whatever its limits are, so the normalized
        // value read back is 0.75 if the upgrade leaves it alone. The small tolerance below covers
        // float rounding.
        c.SetProgramParameter(0, 847, cont.Min + 0.75f * (cont.Max - cont.Min));
        c.UpgradeProgram(0, k.Version);
        EXPECT_EQ(c.GetProgramParameter(0, kCobaltScaleTune + 1), k.RootKey1);
        EXPECT_EQ(c.GetProgramParameter(0, kCobaltScaleTune + 11), k.RootKey6);
        EXPECT_EQ(c.GetProgramParameter(0, kCobaltKeyToFM), k.KeyToFM);
        EXPECT_EQ(c.GetProgramParameter(0, kCobaltVModX), k.VModX1);
        EXPECT_EQ(std::fabs(c.GetProgramParameterNormalized(0, 847) - 0.75f) < 1e-4f, k.Env2Cont);
    }
}

TEST(CobaltFM, GroupResetsTakeTheOscillatorsAndTheRoutes)
{
    CobaltRig r;
    TSPFMSynth6& c = *r.C;
    // These belong to the oscillators, among them an amount, a tune, a root key and a bank, except
    // for the last, which is a route. All are moved to 0.9 so that a reset can be seen.
    for (int32_t p : {26, 45, 120, 236, 852, 831, CobaltRoute(3, 1)})
        c.SetParameterNormalized(p, 0.9f);
    c.ResetParameterGroup(4);
    EXPECT_EQ(c.GetParameterInt(CobaltRoute(3, 1)), 0);
    // Must be checked before group 0 is reset. It shows that clearing the routes leaves an
    // oscillator's amount as it was.
    EXPECT_NE(c.GetParameterNormalized(26), c.ParamInfo(26).DefaultValue);
    c.ResetParameterGroup(0);
    for (int32_t p : {26, 45, 120, 236, 852, 831})
        EXPECT_EQ(c.GetParameterNormalized(p), c.ParamInfo(p).DefaultValue) << p;
}

TEST(CobaltFM, OnlyAWaveBankChangeTakesTheCardLock)
{
    CobaltRig r;
    {
        // The rig is built before the scope begins, so locks taken while setting up do not count.
        // ParameterChanged is called directly to measure only the reaction to a change, and the
        // braces end this count before the bank change is measured.
        tlv_test::LockScope locks;
        r.C->ParameterChanged(CobaltRoute(2, 0));
        r.C->ParameterChanged(kCobaltFMAmt);
        r.C->ParameterChanged(kCobaltScaleTune);
        EXPECT_EQ(locks.Others(), 0u);
    }
    tlv_test::LockScope locks;
    r.C->ParameterChanged(kCobaltWaveBank + 3);
    EXPECT_GT(locks.Others(), 0u);
}

} // namespace

namespace {

// The matrix skips zero routes; every destination's input must equal the full six-term sum
// for any pattern of zero routes (a signed zero may differ, and compares equal).
TEST(CobaltRouteMatrix, SkippingZeroRoutesKeepsTheSum)
{
    // One generator with a fixed seed serves all cases in turn, so adding or reordering a case
    // changes the values drawn by those after it.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::bernoulli_distribution half(0.5);
    struct Case {
        const char* Name;
        int Pattern; // 0 none, 1 all, 2 one route, 3 the diagonal, 4 random half
        bool Dense;
    } cases[] = {{"none", 0, false}, {"all", 1, true}, {"one", 2, false}, {"diagonal", 3, false}, {"half", 4, false}};
    for (const Case& c : cases) {
        for (int trial = 0; trial < 200; ++trial) {
            std::array<float, 36> q{};
            for (size_t d = 0; d < 6; ++d)
                for (size_t s = 0; s < 6; ++s) {
                    const bool used = c.Pattern == 1 || (c.Pattern == 2 && d == 4 && s == 1) ||
                                      (c.Pattern == 3 && d == s) || (c.Pattern == 4 && half(random));
                    // The table is laid out by destination first, the reverse of the parameter
                    // order: the single route of pattern 2, source 1 into destination 4, lands at
                    // 6 * 4 + 1 = 25. Every third trial shrinks the values to a millionth, so a
                    // route that is tiny but not zero may not be skipped.
                    q[6 * d + s] = used ? value(random) * (trial % 3 == 0 ? 1e-6f : 1.0f) : 0.0f;
                }
            RouteMatrix m;
            m.Build(q);
            // The random half is left out because its number of routes changes from draw to draw.
            if (c.Pattern != 4) EXPECT_EQ(m.Dense, c.Dense) << c.Name;
            std::array<float, 6> in{};
            for (float& x : in)
                x = value(random);
            // The comparison is exact. Float addition depends on order, so the terms that remain
            // have to be added in the same order as in the full sum.
            for (size_t d = 0; d < 6; ++d)
                ASSERT_EQ(m.Input(d, in), RouteMatrix::DenseInput(q, d, in)) << c.Name << " destination " << d;
        }
    }
}

// Voices rendered side by side, in lanes, give what each rendered alone through the engine's
// loop gives, and that what the oscillator nodes give, with or without the wide vectors: sample
// for sample, over route sets, feedback, the modes, the outputs, a pitch bend in mid-note and
// staggered releases, with more voices than one group holds.
TEST(CobaltFM, VoicesInGroupsRenderAsEachAlone)
{
    struct Case {
        const char* Name;
        int Routes; // 0 none, 1 all 36, 2 the chain, 3 feedback on 2 only, 4 every other route
        int Mode, Outs;
    } cases[] = {{"none", 0, 0, 0},     {"all", 1, 0, 0},  {"all abs", 1, 3, 3}, {"chain", 2, 1, 2},
                 {"feedback", 3, 0, 1}, {"half", 4, 2, 3}, {"half abs", 4, 1, 0}};
    // Fills one group and leaves three voices over for another.
    const int32_t voices = TSPFMSynth6::kVoiceGroup + 3;
    for (const Case& c : cases) {
        auto play = [&](bool Grouped, bool Inline, bool Wide = true) {
            CobaltRig r;
            r.C->WideLanes = Wide;
            r.C->RequestPolyphony(voices, false);
            r.C->SetParameter(r.C->Roles.ParamOf(kRoleVoices), float(voices));
            r.C->GroupVoices = Grouped;
            r.C->InlineSine = Inline;
            r.C->SetParameter(kCobaltFMMode, float(c.Mode));
            r.C->SetParameter(kCobaltFMOuts, float(c.Outs));
            r.C->SetParameter(20, -2000); // short releases
            r.C->SetParameter(24, -2000);
            r.C->SetParameter(189, 60); // envelope 2 shapes the amplitude too
            for (int32_t s = 0; s < 6; ++s)
                for (int32_t d = 0; d < 6; ++d) {
                    // Source s and destination d count from zero, so the chain is d == s - 1 and
                    // the lone feedback route is oscillator 2 into itself.
                    const bool on = c.Routes == 1 || (c.Routes == 2 && d == s - 1) ||
                                    (c.Routes == 3 && s == 1 && d == 1) || (c.Routes == 4 && (s + d) % 2 == 0);
                    // Signs and depths vary by route: 1 into 0 gets -300 + 40 = -260, 2 into 2
                    // gets 200, and 0 into 4 gets 200 - 160 = 40. No route that is on comes out as
                    // zero, so the pattern the case names is the one played.
                    r.C->SetParameter(CobaltRoute(s, d),
                                      on ? float((s + d) % 2 ? -300 : 200) + 40.0f * float(s - d) : 0.0f);
                }
            r.Render(2);
            for (int16_t k = 0; k < voices; ++k)
                r.On(int16_t(36 + 5 * k));
            std::vector<float> out = r.Render(30);
            // The bend is applied between two blocks, at the same sample in every rendering, while
            // all the voices are still held.
            r.C->PitchBend = 5000;
            r.C->ApplyPitchBend();
            // Every second voice is released, seven blocks apart, with the same key formula as its
            // note-on. Voices in one group are thus at different envelope stages, and the odd ones
            // are held to the end.
            for (int16_t k = 0; k < voices; k += 2) {
                TCardMidiEvent e;
                e.Kind = 128;
                e.Number = int16_t(36 + 5 * k);
                r.C->NoteOff(e);
                const std::vector<float> more = r.Render(7);
                out.insert(out.end(), more.begin(), more.end());
            }
            const std::vector<float> tail = r.Render(60);
            out.insert(out.end(), tail.begin(), tail.end());
            return out;
        };
        const std::vector<float> grouped = play(true, true);
        // Guards the comparisons below, which would also pass if every path were silent.
        EXPECT_GT(Energy(grouped), 1.0) << c.Name;
        EXPECT_EQ(grouped, play(false, true)) << c.Name;
        EXPECT_EQ(grouped, play(false, false)) << c.Name;
        EXPECT_EQ(grouped, play(true, true, false)) << c.Name;
    }
}

} // namespace

namespace {

// The tick's cases: vibrato on or off in either pitch method, amplitude LFOs, fixed-pitch
// oscillators (no key scaling), silent oscillators and a pitch bend in mid-note.
struct TickCase {
    const char* Name;
    bool Vibrato, AmpLfo, Fixed, ZeroLevels, Bend;
    int PitchMethod;
};

std::vector<float> PlayTickCase(const TickCase& c, bool Inline)
{
    CobaltRig r;
    r.C->RequestPolyphony(10, false);
    r.C->SetParameter(r.C->Roles.ParamOf(kRoleVoices), 10);
    // One flag switches both shortcuts, so false means oscillator nodes and voices rendered
    // singly, the plain path the fast one is measured against.
    r.C->GroupVoices = Inline;
    r.C->InlineSine = Inline;
    r.C->SetParameter(97, float(c.PitchMethod));
    // Oscillator 1 feeds itself and each of the others feeds the one below, with depths from 300
    // to 550, so a wrong pitch or level in any oscillator travels down to the one that is heard.
    for (int32_t s = 0; s < 6; ++s)
        r.C->SetParameter(CobaltRoute(s, s == 0 ? 0 : s - 1), float(300 + 50 * s));
    for (int32_t n = 0; n < 6; ++n) {
        // Gives tunes of -5, 2, -4, 3, -3 and 4, all different, so pitches mixed up between
        // oscillators cannot cancel out.
        r.C->SetParameter(43 + n, float(n * 7 % 13 - 5)); // ratios by tune and finetune
        r.C->SetParameter(49 + n, float(13 * n - 30));
        if (c.Vibrato) {
            r.C->SetParameter(98 + n, float(600 + 60 * n)); // LFO 1 and LFO 2 to pitch
            r.C->SetParameter(104 + n, float(300 + 30 * n));
        }
        if (c.AmpLfo) r.C->SetParameter(158 + 3 * n, 700);
        // A scale of zero stops the pitch from following the key. It applies to oscillators 2, 4
        // and 6, so fixed and key-following ones run side by side in the same voice.
        if (c.Fixed && n % 2 == 1) r.C->SetParameter(kCobaltScaleTune + 2 * n, 0);
        // Hits oscillators 3 and 6, leaving the heard oscillator 1 at its level.
        if (c.ZeroLevels && n % 3 == 2) r.C->SetParameter(25 + n, -1502);
    }
    r.C->SetParameter(81, 600); // LFO 1 and 2 rates and amplitudes
    r.C->SetParameter(83, 1000);
    r.C->SetParameter(85, 400);
    r.C->SetParameter(87, 1000);
    r.C->SetParameter(20, -2000);
    r.Render(2);
    for (int16_t k = 0; k < 10; ++k)
        r.On(int16_t(40 + 3 * k));
    std::vector<float> out = r.Render(40);
    if (c.Bend) {
        r.C->PitchBend = 3000;
        r.C->ApplyPitchBend();
    }
    std::vector<float> more = r.Render(40);
    out.insert(out.end(), more.begin(), more.end());
    // Five of the ten keys are let go, so the last 30 blocks hold both releasing and sustained
    // voices.
    for (int16_t k = 0; k < 10; k += 2) {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = int16_t(40 + 3 * k);
        r.C->NoteOff(e);
    }
    more = r.Render(30);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// The tick's inline calls on the sines and the voices rendered side by side give what the
// oscillator nodes' own calls give, each voice rendered alone, sample for sample.
TEST(CobaltFM, InlineTicksPlayAsTheOscillatorNodesDo)
{
    const TickCase cases[] = {
        {"plain", false, false, false, false, false, 0},     {"vibrato", true, false, false, false, false, 0},
        {"vibrato pm1", true, false, false, false, true, 1}, {"amp lfo", false, true, false, true, false, 0},
        {"fixed", true, false, true, false, true, 0},        {"zero levels", true, true, false, true, true, 0},
        {"fixed pm1", false, false, true, true, false, 1},
    };
    // The plain case has to stay first in the table, as it is the yardstick for the vibrato cases.
    const std::vector<float> plain = PlayTickCase(cases[0], true);
    for (const TickCase& c : cases) {
        const std::vector<float> inlined = PlayTickCase(c, true);
        EXPECT_GT(Energy(inlined), 1.0) << c.Name;
        // Without this, vibrato that did nothing in either path would still pass the equality
        // check.
        if (c.Vibrato) EXPECT_NE(inlined, plain) << c.Name;
        EXPECT_EQ(inlined, PlayTickCase(c, false)) << c.Name;
    }
}

} // namespace

TEST(CobaltFM, EveryUpgradeStepMakesOfAProgramWhatItAlwaysHas)
{
    // Each pair is the version a program is taken to come from and the pinned number for its
    // result. Versions 20, 23 and 25 share one number, so those starting points are held to the
    // same outcome.
    zrp_test::ExpectUpgradePins<TSPFMSynth6>(CobaltFMRizudUdivMain, {{4, 9095622880684262840u},
                                                                     {11, 5522943831730929465u},
                                                                     {18, 5264446236328134567u},
                                                                     {20, 14935364955206745504u},
                                                                     {23, 14935364955206745504u},
                                                                     {25, 14935364955206745504u},
                                                                     {26, 10822309044387016607u}});
}
