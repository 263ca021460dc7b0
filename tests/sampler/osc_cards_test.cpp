// Sampler2 and WaveSynth: a sample player as the oscillator of the subtractive engine. Their
// parameter layout, the control tick's gains and pitches, program changes, old programs,
// stored chunks and the pitch heard from a generated sine bank.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "fuzz_files.h"
#include "message_log.h"
#include "peak_frequency.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "sampler/sampler_osc_cards.h"
#include "sine_bank.h"
#include "param_pins.h"

namespace {

using namespace smp;
using Factory = TDSPPLuginX** (*)();

constexpr int16_t kNoteOn = 144, kNoteOff = 128, kProgram = 192;
// Positions in the cards' parameter table; the layout test below pins the same two numbers for the
// voices and envelope 1 roles.
constexpr int32_t kVoicesParam = 14, kEnv1Attack = 20;
constexpr int32_t kSineBank = tlv_test::kSineBankNumber;

// Keeps only the opcode and the first value of each call, in the order the calls came. The program
// change test compares that whole list.
struct HostLog : cards::CardHost {
    std::vector<std::pair<int32_t, float>> Calls;
    void HostCallback(TDSPPLuginX*, int32_t Opcode, float V1, float, float, void*) override
    {
        Calls.emplace_back(Opcode, V1);
    }
};

// A card made by its factory on its own sampler, selecting the sine bank, played block by block.
struct Rig {
    // Builds a card ready to play. The sampler is set before Initialize, and the voice count is
    // lowered to 4 before the polyphony is requested from it. Bank and program are chosen even if
    // the sampler has no such bank, in which case notes get a voice but make no sound.
    Rig(Factory make, TSampler& sampler)
    {
        // The factory returns a pointer to the plugin pointer, hence the dereference. The cast
        // gives null for a card of another family, which the next line would then use. The rig
        // owns the card from here on.
        C.reset(dynamic_cast<TSCSamplerCard2Base*>(*make()));
        C->Sampler = &sampler;
        C->Initialize();
        C->SetParameter(kVoicesParam, 4);
        C->RequestPolyphony(C->GetVoiceCount(), C->ExtraVoices);
        C->SetParameter(kEnv1Attack, -13160); // at once
        C->SetParameter(0, 127.0f);
        C->SetParameter(kOcBank, float(kSineBank));
        C->SetParameter(kOcProgram, 0);
        // These blocks are thrown away, so the settings above have been through the control ticks
        // before a test plays its first note.
        Render(20);
    }
    // Returns the left channel of the interleaved output. The vector grows while it is filled, so
    // the allocation test calls ProcessBlock directly instead.
    std::vector<float> Render(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C->ProcessBlock();
            const float* o = C->OutputBlock(0);
            for (int32_t i = 0; i < C->Frames(); ++i)
                out.push_back(o[2 * i]);
        }
        return out;
    }
    void On(int16_t Key) { C->ReceiveMidi({kNoteOn, Key, 127, 0}); }
    // Gives the first voice that is not free, or null. With one note held that is the note's
    // voice; with several it is merely the lowest in voice order.
    TSamplerOscVoice* Playing() const
    {
        for (int32_t i = 0; i < int32_t(C->Voices.size()); ++i)
            if (TSamplerOscVoice* v = C->OscVoice(i); v && v->State != kVoiceFree) return v;
        return nullptr;
    }
    std::unique_ptr<TSCSamplerCard2Base> C;
};

// Samples that are all zero give exactly 0.0, which the silence checks below compare against
// without a tolerance. An empty range also gives 0.
double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

// The single flag chooses between the two chunk forms, and ReadChunk has to be called with the
// same flag as the writer.
std::vector<uint8_t> Chunk(TDSPPLuginX& card, bool single)
{
    TMemoryStream s;
    card.WriteChunk(s, single);
    return s.Bytes();
}

// What differs between the two cards. The tests loop over both, and everything not listed here is
// expected to be the same for each.
struct CardKind {
    const char* name;
    Factory make;
    const char* id;
    const char* programName;
    int16_t programKind;
    float programMax;
    // Whether the instrument envelope switches have a control on a panel. The layout test also
    // uses it to choose between the labels "Patch" and "Wave".
    bool envControls;
};
const CardKind kCards[] = {
    {"Sampler2", Sampler2RizudUdivMain, "Sm2P", "OSC1 Patch", 43, 127, true},
    {"WaveSynth", WaveSynthRizudUdivMain, "SmWP", "OSC1 Sample", 58, 512, false},
};

// A program's values are addressed by parameter index, so an index that shifts would make stored
// programs set the wrong controls. The test pins indices, ranges and starting values for that
// reason.
TEST(SamplerOscCards, ParameterLayoutIsStored)
{
    TSampler sampler;
    for (const CardKind& k : kCards) {
        SCOPED_TRACE(k.name);
        Rig rig(k.make, sampler);
        TSCSamplerCard2Base& c = *rig.C;
        EXPECT_EQ(c.EffectName, k.name);
        EXPECT_EQ(std::string(c.UniqueIDChars, 4), k.id);
        EXPECT_EQ(c.ParameterCount, 1583);
        EXPECT_EQ(c.Kind, cards::kKindInstrument);
        struct Case {
            int32_t index;
            const char* name; // null: a role of a layer, checked by its role
            int16_t kind;
            float min, max, natural;
        };
        // The last column is the value after the rig's own setup, not the table's default in each
        // case: the bank shows the sine bank because the rig selected it.
        const Case own[] = {
            {17, "Interp Quality", 51, 0, 16, 0},
            {30, "OSC1 Amount", 75, -1502, 1502, 1000},
            {31, "OSC1 Pan", 30, 0, 127, 64},
            {32, "OSC1 Bank", 42, 0, 127, float(kSineBank)},
            {33, k.programName, k.programKind, 0, k.programMax, 0},
            {86, "OSC1.PATT TIME", 72, -13160, 12000, -3986},
            {94, "Osc1ScaleTune", 8, -1200, 1200, 100},
            {95, "Osc1RootKey", 8, 0, 127, 60},
            {636, "UseInstrEnv", 5, 0, 1, 1},
            {637, "NeverUseInsEnv", 11, 0, 1, 0},
            {681, "Percussion Banks", 11, 0, 1, 0},
            {695, "Osc1VModX", 46, -200, 200, 100},
        };
        for (const Case& x : own) {
            SCOPED_TRACE(x.index);
            const TParamInfo& d = c.ParamInfo(x.index);
            EXPECT_EQ(d.Name, x.name);
            EXPECT_EQ(d.Kind, x.kind);
            EXPECT_EQ(d.Min, x.min);
            EXPECT_EQ(d.Max, x.max);
            EXPECT_NEAR(c.GetParameter(x.index), x.natural, 0.01f);
        }
        EXPECT_EQ(c.ParamInfo(637).ProgramIndependent, 1);
        // Controls on the engine's panels; the instrument-envelope switches on Sampler2's only.
        ASSERT_GE(c.Ui.Osc1, 0);
        EXPECT_EQ(c.ParamInfo(kOcAmount).ControlPanel, c.Ui.Osc1);
        EXPECT_EQ(c.ParamInfo(kOcAmount).ControlLabel, "AMT");
        EXPECT_EQ(c.ParamInfo(kOcPattTime).ControlPanel, c.Ui.PitchAttack);
        // A panel index of 0 or more means that the parameter has a control, so this compares
        // having one with what the card kind expects.
        EXPECT_EQ(c.ParamInfo(kOcUseInstrEnv).ControlPanel >= 0, k.envControls);
        EXPECT_EQ(c.ParamInfo(kOcProgram).ControlLabel, k.envControls ? "Patch" : "Wave");
        // Engine roles where the card's programs keep them.
        const std::pair<int32_t, int32_t> roles[] = {
            {zrp::kRoleGain, 10},        {zrp::kRoleVoices, 14},      {zrp::kRoleEnv1, 20},
            {zrp::kRoleEnv2 + 3, 27},    {zrp::kRoleFilter1, 42},     {zrp::kRoleFilter1 + 10, 113},
            {zrp::kRolePitchMethod, 78}, {zrp::kRoleEnv2Delay, 91},   {zrp::kRoleMatrix1On, 137},
            {zrp::kRoleEnv1Speed, 634},  {zrp::kRoleKeyVol, 682},     {zrp::kRoleEnvContAmt, 687},
            {zrp::kRoleXnnMode, 694},    {zrp::kRoleShaper + 4, 133}, {zrp::kRoleLfo1Timing + 10, 108},
        };
        // Each role of the shared engine must lead to the parameter index that this card family
        // gives it, as the engine reaches its settings through these roles.
        for (auto [role, param] : roles)
            EXPECT_EQ(c.Roles.ParamOf(role), param) << role;
        EXPECT_EQ(c.RoleParam[0], 342); // FX rack
        EXPECT_EQ(c.RoleParam[315], 685);
        EXPECT_EQ(c.ArpRoleIndex[0], 204); // arpeggiator
        EXPECT_EQ(c.ArpRoleIndex[157], 657);
        EXPECT_EQ(c.Roles.Dests(1)[1].Name, "Tune");
        EXPECT_EQ(c.Roles.Dests(1).back().Name, "Env2Release");
        // The sequencer block is sampled at its ends and in the middle; 1582 is the last index of
        // the 1583 parameters.
        for (int32_t p : {727, 1213, 1214, 1582})
            EXPECT_FALSE(c.ParamInfo(p).Name.empty()) << p; // the 64-step sequencer
    }
}

// Each case sets parameters, plays key 60 (or 72) and reads the voice after the first tick.
TEST(SamplerOscCards, TheControlTickTurnsTheControlsIntoGainsAndPitch)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler, true);
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, float>> params;
        int16_t key;
        float pitch, left, right;
    };
    // Pan is linear over 127 steps: 64 leaves 63/127 on the left and 64/127 on the right, so the
    // two gains add up to 1.
    const float l = 63.0f / 127.0f, r = 64.0f / 127.0f;
    // The expected pitches fit root key + (key - 60) x scale / 100, plus tune in semitones and
    // fine in cents. Key 72 at scale 50 gives 60 + 6 = 66, and with root key 64 it gives 64 + 6 =
    // 70. Tune 12 and fine 50 on key 60 give 72.5.
    const Case cases[] = {
        {"defaults: unity amount, pan 64", {}, 72, 72, l, r},
        {"amount 0 is silent", {{kOcAmount, 0}}, 60, 60, 0, 0},
        {"pan 0 all left", {{kOcPan, 0}}, 60, 60, 1, 0},
        {"scale tune 100 around 60", {{kOcScaleTune, 100}}, 72, 72, l, r},
        {"scale tune 0 plays the root", {{kOcScaleTune, 0}}, 72, 60, l, r},
        {"scale tune 50 halves the steps", {{kOcScaleTune, 50}}, 72, 66, l, r},
        {"scale pivots on the root key", {{kOcScaleTune, 50}, {kOcRootKey, 64}}, 72, 70, l, r},
        {"tune and fine", {{kOcTune, 12}, {kOcFine, 50}}, 60, 72.5f, l, r},
        {"VMod base 50 halves the gain", {{kOcVModX, 50}}, 60, 60, l * 0.5f, r * 0.5f},
    };
    for (const CardKind& k : kCards)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.what);
            Rig rig(k.make, sampler);
            for (auto [p, v] : c.params)
                rig.C->SetParameter(p, v);
            // Notes go out at velocity 127, so a VMod base of 50 shows up as exactly half the
            // gain.
            rig.On(c.key);
            rig.Render(1);
            TSamplerOscVoice* v = rig.Playing();
            ASSERT_NE(v, nullptr);
            EXPECT_NEAR(v->Player->Pitch, c.pitch, 0.01f);
            EXPECT_NEAR(v->LeftGain, c.left, 1e-4f);
            EXPECT_NEAR(v->RightGain, c.right, 1e-4f);
        }
}

TEST(SamplerOscCards, PitchFollowsEnvelopeOneUntilItsSustain)
{
    TSampler sampler;
    Rig rig(Sampler2RizudUdivMain, sampler);
    // The pitch is offset by 30 x (level - sustain) semitones at amount 100. With sustain 0.5,
    // level 1 gives 60 + 15 = 75, level 0.5 gives 60, and level 0 gives 45.
    rig.C->SetParameter(kOcPitchEnv1, 100); // 30 semitones per unit
    rig.On(60);
    rig.Render(1);
    TSamplerOscVoice* v = rig.Playing();
    ASSERT_NE(v, nullptr);
    struct Case {
        float level, pitch;
    };
    for (const Case c : {Case{1.0f, 75.0f}, Case{0.5f, 60.0f}, Case{0.0f, 45.0f}}) {
        // The envelope's state is written directly and one tick is called by hand. Rendering a
        // block instead could move the envelope on and overwrite these values.
        v->Envelope1.EffectiveSustain = 0.5f;
        v->Envelope1.OutputValue = c.level;
        rig.C->VoiceTick(*v);
        EXPECT_NEAR(v->Player->Pitch, c.pitch, 0.01f) << c.level;
    }
}

TEST(SamplerOscCards, PitchAttackRisesEveryMillisecondToItsEnd)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler, true);
    Rig rig(Sampler2RizudUdivMain, sampler);
    rig.C->SetParameter(kOcPattStart, -12);
    rig.C->SetParameter(kOcPattEnd, 0);
    rig.C->SetParameter(kOcPattTime, -3986); // 100 ms
    const int32_t S = rig.C->Info->SamplesPerMs;
    // Whole blocks in one millisecond, at least one. The pitch is read once per millisecond, so
    // the expected ramp below relies on this count.
    const int32_t blocksPerMs = std::max(1, S / rig.C->Frames());
    rig.On(60);
    std::vector<float> pitches;
    for (int32_t ms = 0; ms < 120; ++ms) {
        rig.Render(blocksPerMs);
        pitches.push_back(rig.Playing()->Player->Pitch);
    }
    // The first tick plays the start value itself, 12 semitones below key 60; the ramp begins to
    // rise with the second reading.
    EXPECT_NEAR(pitches[0], 48.0f, 0.01f);
    for (size_t ms = 1; ms < pitches.size(); ++ms) {
        // After 50 ms the pitch should be 48 + 6 = 54. The loop runs 20 ms beyond the 100 ms ramp
        // to see that it stops at 60.
        const float want = std::min(48.0f + 12.0f * float(ms) / 100.0f, 60.0f);
        EXPECT_NEAR(pitches[ms], want, 0.01f) << ms;
    }
    // Heard: the first 20 ms sound near an octave below the settled note.
    std::vector<float> settled = rig.Render(200 * blocksPerMs);
    // This tone is rendered after the ramp has ended, so key 60 must sound at the sine bank's own
    // pitch.
    const double hz = tlv_test::PeakFrequency(settled, rig.C->Info->SampleRate);
    EXPECT_NEAR(hz, 441.0, 441.0 * 0.01);
}

TEST(SamplerOscCards, PitchAttackAndReleaseLengthsFollowTheRate)
{
    TSampler sampler;
    Rig rig(Sampler2RizudUdivMain, sampler);
    // Time values are logarithmic: 1000 x 2^(value / 1200) ms, so -3986 is 100 ms and 0 is 1000
    // ms.
    rig.C->SetParameter(kOcPattTime, -3986); // 100 ms
    rig.C->SetParameter(kOcPrelTime, 0);     // 1000 ms
    for (const int32_t rate : {44100, 48000}) {
        // The times are set once, before the loop. A change of rate alone has to recompute the
        // lengths, which are counted in samples.
        rig.C->SetSampleRate(rate, -1);
        // The samples per millisecond are a whole number: 44100 / 1000 is 44 in integer
        // arithmetic, so 100 ms is 4400 samples there and 4800 at 48 kHz.
        EXPECT_EQ(rig.C->PitchAttackLength, float(100 * (rate / 1000))) << rate;
        EXPECT_EQ(rig.C->PitchReleaseLength, float(1000 * (rate / 1000))) << rate;
        EXPECT_FLOAT_EQ(rig.C->PitchAttackRecip, 1.0f / rig.C->PitchAttackLength);
    }
    rig.C->SetParameter(kOcPattTime, -13160); // 0 ms: the end value from the first tick
    // For a length of zero the reciprocal is 0 instead of the result of a division by zero.
    EXPECT_EQ(rig.C->PitchAttackRecip, 0.0f);
}

TEST(SamplerOscCards, InstrumentEnvelopesFollowBothSwitches)
{
    TSampler sampler;
    struct Case {
        float use, never;
        uint8_t ignore;
    };
    Rig rig(Sampler2RizudUdivMain, sampler);
    // Only "use" on with "never" off lets the instrument's envelopes through; "never" wins over
    // "use". Every voice is checked, including the idle ones, since any of them may take the next
    // note.
    for (const Case c : {Case{1, 0, 0}, Case{0, 0, 1}, Case{1, 1, 1}, Case{0, 1, 1}}) {
        rig.C->SetParameter(kOcUseInstrEnv, c.use);
        rig.C->SetParameter(kOcNeverInstrEnv, c.never);
        for (int32_t i = 0; i < int32_t(rig.C->Voices.size()); ++i)
            EXPECT_EQ(rig.C->OscVoice(i)->Player->IgnoreInstrEnv, c.ignore) << c.use << c.never;
    }
    // "Never" holds for every program: it is not stored with one.
    rig.C->SetParameter(kOcNeverInstrEnv, 1);
    rig.C->SetProgram(3);
    EXPECT_EQ(rig.C->GetParameterInt(kOcNeverInstrEnv), 1);
}

TEST(SamplerOscCards, ProgramChangesSelectBankAndProgramAndTellTheHost)
{
    TSampler sampler;
    Rig rig(Sampler2RizudUdivMain, sampler);
    HostLog host;
    rig.C->Host = &host;
    struct Case {
        int16_t bank, program;
        int32_t wantBank, wantProgram;
        bool told;
    };
    // The cases build on each other and must stay in this order. Bank 130 comes out as 2, which is
    // 130 - 128. The next two have a negative bank or program, so the selection stays at 2 and 5
    // and the host hears nothing.
    for (const Case c :
         {Case{130, 5, 2, 5, true}, Case{-1, 9, 2, 5, false}, Case{4, -1, 2, 5, false}, Case{127, 0, 127, 0, true}}) {
        SCOPED_TRACE(c.bank);
        host.Calls.clear();
        rig.C->ReceiveMidi({kProgram, c.bank, c.program, 0});
        rig.Render(1);
        EXPECT_EQ(rig.C->SelectedBank, c.wantBank);
        EXPECT_EQ(rig.C->SelectedProgram, c.wantProgram);
        EXPECT_EQ(rig.C->GetParameterInt(kOcBank), c.wantBank);
        EXPECT_EQ(rig.C->GetParameterInt(kOcProgram), c.wantProgram);
        // Applying parameter changes must be on again after each program change, including the
        // ones that were ignored.
        EXPECT_EQ(rig.C->ApplyOnParameterChange, 1);
        // One call for each changed parameter, bank (32) before program (33), with the index in
        // the first value.
        const std::vector<std::pair<int32_t, float>> told = {{8011, 32.0f}, {8011, 33.0f}};
        if (c.told)
            EXPECT_EQ(host.Calls, told);
        else
            EXPECT_TRUE(host.Calls.empty());
        for (int32_t i = 0; i < int32_t(rig.C->Voices.size()); ++i)
            EXPECT_EQ(rig.C->OscVoice(i)->Player->SourceBank, c.wantBank);
    }
    // The log is declared after the rig and so is destroyed first; the card must not keep a
    // pointer to it.
    rig.C->Host = nullptr;
}

// A selection that fails half-way leaves parameter changes applying and the card unlocked.
struct FailingCard : TSCSamplerCard2Base {
    bool fail = false;
    void ApplyProgramSelection() override
    {
        // Throws before the base class has selected anything, while the caller is in the middle of
        // its program change.
        if (fail) throw std::runtime_error("selection failed");
        TSCSamplerCard2Base::ApplyProgramSelection();
    }
};

TEST(SamplerOscCards, AFailedProgramChangeLeavesParameterChangesApplying)
{
    FailingCard card;
    TSampler sampler;
    card.Sampler = &sampler;
    card.Initialize();
    // Switched on only after Initialize, so a selection made during setup would not throw.
    card.fail = true;
    EXPECT_THROW(card.ReceiveMidi({kProgram, 1, 2, 0}), std::runtime_error);
    EXPECT_EQ(card.ApplyOnParameterChange, 1);
    card.fail = false;
    card.ReceiveMidi({kProgram, 1, 3, 0}); // would hang on a lock left taken
    EXPECT_EQ(card.SelectedProgram, 3);
}

TEST(SamplerOscCards, TuneReachesSoundingVoicesAtTheirNextTick)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler, true);
    Rig rig(Sampler2RizudUdivMain, sampler);
    rig.On(60);
    rig.Render(3);
    TSamplerOscVoice* v = rig.Playing();
    ASSERT_NE(v, nullptr);
    rig.C->SetParameter(kOcTune, 12);
    rig.C->SetParameter(kOcFine, 50);
    // Setting a parameter does not touch the voice at once; the old pitch holds until a control
    // tick reads the new values.
    EXPECT_NEAR(v->Player->Pitch, 60.0f, 0.01f);
    // One block more than a millisecond's worth, so that a control tick is sure to fall within the
    // rendering.
    rig.Render(rig.C->Info->SamplesPerMs / rig.C->Frames() + 1);
    EXPECT_NEAR(v->Player->Pitch, 72.5f, 0.01f);
}

// The life of a voice depends on its envelopes, not on its sample. A player with nothing left to
// play must give exact silence and keep the voice until the note is released and the envelopes
// have run out.
TEST(SamplerOscCards, ASilentPlayerKeepsItsVoiceUntilTheEnvelopesEnd)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler, false); // 100 ms, no loop
    struct Case {
        const char* what;
        int32_t sample;
        bool sounds;
    };
    for (const Case c : {Case{"sample beyond the bank", 5, false}, Case{"sample that ends", 0, true}}) {
        SCOPED_TRACE(c.what);
        Rig rig(WaveSynthRizudUdivMain, sampler);
        // On WaveSynth this parameter picks a sample of the bank, so 5 points past its end and 0
        // is the short tone.
        rig.C->SetParameter(kOcProgram, float(c.sample));
        rig.On(60);
        const std::vector<float> start = rig.Render(40);
        EXPECT_EQ(Rms(start, 0, start.size()) > 0.01, c.sounds);
        const std::vector<float> later = rig.Render(400);
        EXPECT_EQ(Rms(later, later.size() / 2, later.size()), 0.0);
        EXPECT_NE(rig.Playing(), nullptr);
        rig.C->ReceiveMidi({kNoteOff, 60, 0, 0});
        rig.Render(2000);
        EXPECT_EQ(rig.Playing(), nullptr);
    }
}

TEST(SamplerOscCards, OlderProgramsAreUpgraded)
{
    TSampler sampler;
    Rig rig(Sampler2RizudUdivMain, sampler);
    TSCSamplerCard2Base& c = *rig.C;
    auto& values = c.Programs[1].Values;
    // Stored programs hold values scaled to 0..1 over the parameter's range, so root key 64 in a
    // range of 0 to 127 is stored as 64 / 127.
    const auto normal = [&](int32_t p, float v) {
        const TParamInfo& d = c.ParamInfo(p);
        return (v - d.Min) / (d.Max - d.Min);
    };
    values[kOcRootKey] = normal(kOcRootKey, 64);
    values[kOcInterpQuality] = normal(kOcInterpQuality, 3);
    // The second argument is the version the program was stored with. From version 4 the upgrade
    // sets the root key back to 60 and the interpolation quality to 0, whatever was stored.
    c.UpgradeProgram(1, 4);
    EXPECT_NEAR(values[kOcRootKey], normal(kOcRootKey, 60), 1e-6);
    EXPECT_EQ(values[kOcInterpQuality], 0.0f);
    // Version 18: the 64-step sequencer block moves from 687 to 727.
    for (int32_t p = 687; p < 1583; ++p)
        values[size_t(p)] = float(p % 97) / 97.0f;
    // Each value moves up by 40: index 727 must now hold what 687 held, 8 / 97, where an unmoved
    // value would read 48 / 97. The 40 places opened from 687 to 726 take their defaults.
    c.UpgradeProgram(1, 18);
    for (int32_t p : {727, 800, 1213, 1214, 1582})
        EXPECT_FLOAT_EQ(values[size_t(p)], float((p - 40) % 97) / 97.0f) << p;
    for (int32_t p : {687, 693, 696, 726})
        EXPECT_FLOAT_EQ(values[size_t(p)], c.ParamInfo(p).DefaultValue) << p;
}

TEST(SamplerOscCards, ChunksRoundTripAndDamagedOnesChangeNothing)
{
    TSampler sampler;
    for (const CardKind& k : kCards) {
        SCOPED_TRACE(k.name);
        Rig a(k.make, sampler), b(k.make, sampler);
        a.C->SetParameter(kOcTune, 7);
        a.C->SetParameter(kOcPattStart, -3.5f);
        a.C->SetProgramName(a.C->CurrentProgram, "Sine lead");
        for (const bool single : {true, false}) {
            const std::vector<uint8_t> bytes = Chunk(*a.C, single);
            TMemoryStream s(bytes);
            b.C->ReadChunk(s, int64_t(bytes.size()), single);
            // Writing the chunk again from the second card and comparing the bytes covers the
            // whole state, not only the parameters set above.
            EXPECT_EQ(Chunk(*b.C, single), bytes);
        }
        EXPECT_EQ(b.C->GetParameterInt(kOcTune), 7);
        // Cut short: refused, and the card keeps what it had.
        const std::vector<uint8_t> before = Chunk(*b.C, true);
        std::vector<uint8_t> cut = Chunk(*a.C, true);
        cut.resize(cut.size() / 2);
        {
            // Answers a message about the damaged chunk in place of a real dialog, so the test
            // does not wait for a user.
            tlv_test::MessageLog quiet;
            TMemoryStream s(cut);
            try {
                b.C->ReadChunk(s, int64_t(cut.size()), true);
            } catch (const EStreamError&) {
                // refused as damaged
            }
        }
        // Reading may throw or return after its message; both are accepted. What counts is that
        // the card writes the same bytes as before the attempt.
        EXPECT_EQ(Chunk(*b.C, true), before);
        const std::vector<uint8_t> good = Chunk(*a.C, false);
        TSCSamplerCard2Base& card = *b.C;
        // The same card reads one damaged chunk after another, so whatever one of them leaves
        // behind is there for the next. The parameter count must survive them all.
        tlv_test::FuzzInChild(good, 108, tlv_test::FuzzRounds(100), [&card](const std::vector<uint8_t>& bytes) {
            tlv_test::MessageLog quiet;
            TMemoryStream s(bytes);
            try {
                card.ReadChunk(s, int64_t(bytes.size()), false);
            } catch (const EStreamError&) {
                // refused as damaged
            }
            return card.ParameterCount == 1583;
        });
    }
}

TEST(SamplerOscCards, RenderingNeverAllocatesAlsoAfterAVoicesChange)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler, true);
    for (const CardKind& k : kCards) {
        SCOPED_TRACE(k.name);
        Rig rig(k.make, sampler);
        for (int16_t key : {60, 64, 67})
            rig.On(key);
        // The voice count goes from 4 to 12 while three notes are sounding, so the change has to
        // be carried through during the blocks below.
        rig.C->SetParameter(kVoicesParam, 12);
        for (int b = 0; b < 200; ++b) {
            // Four more notes make seven, more than the original four voices. They are sent before
            // the scope opens, so only the work inside ProcessBlock is counted.
            if (b == 100)
                for (int16_t key : {48, 52, 55, 72})
                    rig.On(key);
            tlv_test::RenderScope scope;
            rig.C->ProcessBlock();
            EXPECT_EQ(scope.Allocations(), 0u) << b;
        }
        // The loop would also pass if the larger voice count had never taken effect, so that is
        // checked here.
        EXPECT_EQ(int32_t(rig.C->Voices.size()), rig.C->GetVoiceCount());
    }
}

TEST(SamplerOscCards, ThePlayersFollowTheSamplerTheCardIsGiven)
{
    TSampler empty, project;
    tlv_test::AddSineBank(project, true);
    for (const CardKind& k : kCards) {
        SCOPED_TRACE(k.name);
        Rig rig(k.make, empty);
        rig.On(60);
        EXPECT_EQ(Rms(rig.Render(50), 0, 50 * size_t(rig.C->Frames())), 0.0);
        rig.C->ReceiveMidi({kNoteOff, 60, 0, 0});
        // The first note must have died away before the sampler is exchanged, so that the sound
        // measured later comes from the new note alone.
        rig.Render(2000);
        rig.C->Sampler = &project;
        // One block runs between the change of sampler and the next note, which gives the card the
        // chance to pass the new sampler to its players.
        rig.Render(1);
        rig.On(60);
        const std::vector<float> out = rig.Render(50);
        EXPECT_GT(Rms(out, 0, out.size()), 0.01);
    }
}

TEST(SamplerOscCards, ASineBankSoundsAtTheNotesPitch)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler, true);
    struct Case {
        int16_t key;
        int32_t rate;
    };
    for (const CardKind& k : kCards)
        for (const Case c : {Case{57, 44100}, Case{69, 44100}, Case{69, 48000}}) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(c.key) + " at " + std::to_string(c.rate));
            Rig rig(k.make, sampler);
            rig.C->SetSampleRate(c.rate, -1);
            rig.Render(2);
            rig.On(c.key);
            std::vector<float> out = rig.Render(400);
            out.erase(out.begin(), out.begin() + int64_t(out.size() / 4));
            // Three semitones below key 60 is a factor of 0.841 and nine above it 1.682. The last
            // case repeats key 69 at 48 kHz: a changed rate must not change the pitch.
            const double want = tlv_test::kSineBankHz * std::exp2((c.key - 60) / 12.0);
            EXPECT_NEAR(tlv_test::PeakFrequency(out, rig.C->Info->SampleRate), want, want * 0.01);
            EXPECT_GT(Rms(out, 0, out.size()), 0.01);
        }
}

} // namespace
TEST(SamplerOscCards, TheStepSequencersPitchMovesThePlayerThroughTune)
{
    constexpr int32_t kPower = kOscCardFirstSeq64, kToPitch = kOscCardFirstSeq64 + 19;
    // Each step takes five consecutive parameters, so the same field of step s is five times s
    // further on.
    constexpr int32_t kFirstStep = kOscCardFirstSeq64 + 49, kStepValues = 5, kStep = 5;
    struct Case {
        int32_t power, toPitch;
        float shift; // semitones above the note
    };
    for (const CardKind& k : kCards) {
        // The shift is step value x amount / 100: a step of 5 at amount 50 gives 2.5 semitones.
        // With the power off the amount has no effect.
        for (const Case c : {Case{1, 100, 5.0f}, Case{1, 50, 2.5f}, Case{1, 0, 0.0f}, Case{0, 100, 0.0f}}) {
            SCOPED_TRACE(std::string(k.name) + " power " + std::to_string(c.power) + " amount " +
                         std::to_string(c.toPitch));
            TSampler sampler;
            tlv_test::AddSineBank(sampler);
            Rig r(k.make, sampler);
            r.C->SetParameter(kPower, float(c.power));
            r.C->SetParameter(kToPitch, float(c.toPitch));
            // All 16 steps get the same value, so the expected pitch does not depend on which step
            // is playing.
            for (int32_t s = 0; s < 16; ++s)
                r.C->SetParameter(kFirstStep + kStepValues * s, kStep);
            r.On(60);
            for (int32_t b = 0; b < 5; ++b) {
                r.Render(1);
                ASSERT_NE(r.Playing(), nullptr);
                EXPECT_NEAR(r.Playing()->Player->Pitch, 60.0f + c.shift, 1e-3) << b;
            }
        }
    }
}

TEST(SamplerOscCards, TheEditorHasTheFXLayersSecondExtraPanelInItsSecondStyle)
{
    for (const CardKind& k : kCards) {
        SCOPED_TRACE(k.name);
        TSampler sampler;
        Rig r(k.make, sampler);
        const TSCSamplerCard2Base& c = *r.C;
        // The index is checked against both ends before it is used on the panel list; an index
        // below 0 would turn huge in the cast.
        ASSERT_GE(c.FXExtraPanel, 0);
        ASSERT_LT(size_t(c.FXExtraPanel), c.Panels.size());
        const TSPThemeGUIPanel* extra = c.Panels[size_t(c.FXExtraPanel)];
        EXPECT_EQ(extra->Caption, "");
        EXPECT_EQ(extra->Parent, c.Panels[size_t(c.BodyPanelIndex)]);
        // The style table holds pairs: for selector s, entry 2 x s is the first style and 2 x s +
        // 1 the second. The two must differ, or using the wrong one would go unnoticed.
        EXPECT_EQ(extra->StyleIndex, c.StyleTable[2 * c.StyleSelectors[0] + 1]);
        EXPECT_NE(c.StyleTable[2 * c.StyleSelectors[0] + 1], c.StyleTable[2 * c.StyleSelectors[0]])
            << "a style of its own";
    }
}

TEST(SamplerOscCards, EveryUpgradeStepMakesOfAProgramWhatItAlwaysHas)
{
    // Each pair is a stored version and the number that sums up the program's values after
    // upgrading from it. Versions 20 and 23 share a number, so both upgrades leave the same
    // values.
    tlv_test::ExpectUpgradePins({{4, 3471850836807830002u},
                                 {11, 17949496653041676522u},
                                 {18, 6135386999618171973u},
                                 {20, 17653373103776662171u},
                                 {23, 17653373103776662171u},
                                 {25, 18053291130442972437u},
                                 {26, 12861925783358813855u}},
                                [](int32_t Version) {
                                    TSampler sampler;
                                    // Each version starts from a new card, so no upgrade works on
                                    // values that an earlier one has changed.
                                    Rig r(Sampler2RizudUdivMain, sampler);
                                    // The helper gets the values together with the upgrade as a
                                    // callable, so it runs the step itself on the values it pins.
                                    return tlv_test::UpgradePin(r.C->Programs[1].Values,
                                                                [&] { r.C->UpgradeProgram(1, Version); });
                                });
}
