// The two-player sampler card: its stored layout, both players over a generated sine bank, the
// second player's switch, program changes and the instrument-envelope switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/streams.h"
#include "fuzz_files.h"
#include "message_log.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "sampler/kestrel2_card.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "sine_bank.h"
#include "themes/button_controls.h"
#include "param_pins.h"

namespace {

using namespace smp;

// These are the MIDI status bytes 0x90 (note on) and 0xC0 (program change), both on channel 0.
constexpr int16_t kNoteOn = 144, kProgram = 192;

// Keeps the opcode and the first float of each callback in arrival order and drops the other
// arguments, so a test can compare the whole sequence with one expected list.
struct HostLog : cards::CardHost {
    std::vector<std::pair<int32_t, float>> Calls;
    void HostCallback(TDSPPLuginX*, int32_t Opcode, float V1, float, float, void*) override
    {
        Calls.emplace_back(Opcode, V1);
    }
};

// Kestrel2 on its own sampler, both players on the sine bank through the global bank map.
struct Rig {
    // The card keeps a plain pointer to the sampler, so the sampler has to outlive the Rig. The
    // tests declare it first, which makes it the last to be destroyed.
    explicit Rig(TSampler& sampler, std::vector<std::pair<int32_t, float>> Settings = {})
    {
        // The Rig owns the card that the factory hands out. The cast leaves C null if the factory
        // gives another type, and the next line would then dereference null.
        C.reset(dynamic_cast<TKestrel2*>(*Kestrel2RizudUdivMain()));
        C->OwnBankMode = 0;
        C->NamesFromOwnBank = 0;
        C->Sampler = &sampler;
        C->Initialize();
        C->SetParameter(14, 4);
        C->RequestPolyphony(C->GetVoiceCount(), C->ExtraVoices);
        C->SetParameter(20, -13160); // envelope 1 attack at once
        C->SetParameter(0, 127.0f);
        for (int32_t p : {18, 19})
            C->SetParameter(p, float(tlv_test::kSineBankNumber));
        // The caller's settings go in after the fixed ones and so win over them: a test passing
        // {18, 0} would replace the sine bank chosen just above. They also go in before the first
        // block, so the pool is built with them in place.
        for (auto [p, v] : Settings)
            C->SetParameter(p, v);
        Render(20, false); // the pool is built here
    }
    // The output block is interleaved stereo and only the even samples, the left channel, are
    // returned. Tests that care about panning collect both channels themselves. By default each
    // block runs inside a RenderScope; passing false is for the blocks that build a voice pool.
    std::vector<float> Render(int32_t Blocks, bool NoAllocation = true)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            if (NoAllocation) {
                tlv_test::RenderScope scope;
                C->ProcessBlock();
            } else {
                C->ProcessBlock();
            }
            const float* o = C->OutputBlock(0);
            for (int32_t i = 0; i < C->Frames(); ++i)
                out.push_back(o[2 * i]);
        }
        return out;
    }
    // Returns the first voice that is not free, skipping empty slots, so with one key down it is
    // that key's voice. The pool keeps ownership. The result is null when nothing sounds or the
    // voice is of another type, which is why callers assert on it before use.
    TDSPSamplerInstrVoice2* Sounding() const
    {
        for (auto& v : C->Voices)
            if (v && v->State != kVoiceFree) return dynamic_cast<TDSPSamplerInstrVoice2*>(v.get());
        return nullptr;
    }
    std::unique_ptr<TKestrel2> C;
};

// Sums in double so that long renders lose no precision, and gives 0 for an empty vector instead
// of dividing by zero. For {3, 4} it is the square root of 25 / 2, about 3.54.
double Rms(const std::vector<float>& x)
{
    double s = 0;
    for (float v : x)
        s += double(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / double(x.size()));
}

TEST(Kestrel2, IdentityLayoutAndDestinationsAreStored)
{
    TSampler sampler;
    Rig r(sampler);
    TKestrel2& c = *r.C;
    EXPECT_EQ(c.EffectName, "Kestrel2");
    EXPECT_EQ(c.VendorString, "Brenmoor");
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "Ke2C");
    EXPECT_EQ(c.HelpContext, 4108);
    EXPECT_EQ(c.ParameterCount, 1616);
    // The sentence must be the very end of the description: the last place it is found has to
    // equal the total length minus its own length.
    EXPECT_EQ(c.Description.rfind(" or make your own with the Tolvane sampler."),
              c.Description.size() - std::string(" or make your own with the Tolvane sampler.").size());
    EXPECT_EQ(c.Description.find("http"), std::string::npos);

    struct Row {
        int32_t index;
        const char* name;
        int16_t kind;
        float min, max, def;
    };
    for (const Row k : {Row{17, "Interp Quality", 51, 0, 16, 0}, Row{18, "Osc1 Bank", 42, 0, 127, 0},
                        Row{19, "Osc2 Bank", 42, 0, 127, 0}, Row{30, "OSC1 Amount", 75, -1502, 1502, 1000},
                        Row{38, "OSC1.AMP->LFO1", 75, -1502, 1502, 0}, Row{49, "OSC1.AMP->LFO2", 75, -1502, 1502, 0},
                        Row{53, "OSC2 Patch", 43, 0, 127, 0}, Row{57, "OSC2->ENV1", 75, -1502, 1502, 1000},
                        Row{61, "OSC2.AMP->LFO3", 75, -1502, 1502, 0}, Row{99, "OSC1 PITCH->LFO1", 75, -1502, 1502, 0},
                        Row{114, "OSC2.PATT START", 25, -36, 36, 0}, Row{127, "Osc2RootKey", 8, 0, 127, 60},
                        Row{668, "UseInstrEnv", 5, 0, 1, 1}, Row{669, "NeverUseInstEnv", 11, 0, 1, 0},
                        Row{713, "Osc1 Perc", 11, 0, 1, 0}, Row{714, "Osc2 Perc", 11, 0, 1, 0},
                        Row{728, "Osc1VModX", 46, -200, 200, 100}, Row{729, "Osc2VModX", 46, -200, 200, 100}}) {
        SCOPED_TRACE(k.index);
        const TParamInfo& d = c.ParamInfo(k.index);
        EXPECT_EQ(d.Name, k.name);
        EXPECT_EQ(d.Kind, k.kind);
        EXPECT_EQ(d.Min, k.min);
        EXPECT_EQ(d.Max, k.max);
        // DefaultValue is stored as a fraction of the range, so it is turned back into the
        // parameter's own unit before comparing. For "OSC1 Amount" a default of 1000 is stored as
        // 2502 / 3004, about 0.833, and -1502 + 0.833 * 3004 gives 1000 again.
        EXPECT_NEAR(d.Min + d.DefaultValue * (d.Max - d.Min), k.def, 0.01);
    }
    EXPECT_EQ(c.ParamInfo(127).Hint, "Osc2 Root Key");
    EXPECT_EQ(c.ParamInfo(125).Hint, "Osc1 Root Key");
    EXPECT_TRUE(c.ParamInfo(669).ProgramIndependent);
    // These numbers are gaps in the layout: the slots exist and count towards the 1616 parameters,
    // but carry no name.
    for (int32_t i = 39; i <= 48; ++i)
        EXPECT_TRUE(c.ParamInfo(i).Name.empty()) << i;
    for (int32_t i = 730; i <= 759; ++i)
        EXPECT_TRUE(c.ParamInfo(i).Name.empty()) << i;

    struct RoleAt {
        int32_t role, param;
    };
    for (const RoleAt k :
         {RoleAt{zrp::kRoleGain, 10}, RoleAt{zrp::kRoleEnv1, 20}, RoleAt{zrp::kRoleEnv1 + 4, 28},
          RoleAt{zrp::kRoleEnv2 + 4, 29}, RoleAt{zrp::kRoleFilter1, 62}, RoleAt{zrp::kRoleFilter2 + 9, 81},
          RoleAt{zrp::kRolePitchMethod, 98}, RoleAt{zrp::kRoleEnv1 + 6, 119}, RoleAt{zrp::kRoleEnv2Delay, 121},
          RoleAt{zrp::kRoleEnv1 + 5, 128}, RoleAt{zrp::kRoleMatrix1On, 169}, RoleAt{zrp::kRoleEnv1Speed, 666},
          RoleAt{zrp::kRoleKeyVol, 715}, RoleAt{zrp::kRoleEnvContAmt, 720}, RoleAt{zrp::kRoleLegatoMode, 726},
          RoleAt{zrp::kRoleXnnMode, 727}})
        EXPECT_EQ(c.Roles.ParamOf(k.role), k.param) << k.role;
    // A negative result means that this card has no parameter for the role.
    EXPECT_LT(c.Roles.ParamOf(zrp::kRoleOscXFade), 0);
    // Each loop checks both ends of a run that shares one offset, and the runs interlock:
    // RoleIndex gives 236 to 373 and 670 to 689, while RoleParam gives 374 to 665, 690 to 712,
    // then 718 and 719. Moving one offset would make a run overlap its neighbour or a switch such
    // as 668 or 713.
    for (int32_t r0 : {0, 137})
        EXPECT_EQ(c.RoleIndex(r0), 236 + r0);
    for (int32_t r0 : {138, 157})
        EXPECT_EQ(c.RoleIndex(r0), 532 + r0);
    for (int32_t r0 : {0, 291})
        EXPECT_EQ(c.RoleParam[size_t(r0)], 374 + r0);
    for (int32_t r0 : {292, 314})
        EXPECT_EQ(c.RoleParam[size_t(r0)], 398 + r0);
    for (int32_t r0 : {315, 316})
        EXPECT_EQ(c.RoleParam[size_t(r0)], 403 + r0);
    const auto& list = c.Roles.Dests(1);
    // Stops the test here if the list is short, because the loop below indexes entries 1 to 6
    // without a check of its own.
    ASSERT_GT(list.size(), 10u);
    const std::vector<std::pair<int32_t, std::string>> first = {{11, "Tune"},    {33, "Osc1Pitch"},  {31, "Osc1Pan"},
                                                                {30, "Osc1Amt"}, {124, "Osc1Scale"}, {54, "Osc2Pitch"}};
    // The comparison starts at entry 1 of the list; entry 0 is left unchecked.
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(list[i + 1].Param, first[i].first);
        EXPECT_EQ(list[i + 1].Name, first[i].second);
    }
    EXPECT_EQ(list.back().Name, "Env2Release");
}

TEST(Kestrel2, TheSecondPlayerPlaysOnlyAboveItsThreshold)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    struct Case {
        float amount;
        bool second;
    };
    // The second player switches on between 333 and 334. The first player keeps its default
    // amount, so the output must be audible in all four cases, and only the second player's own
    // frames can tell whether it ran.
    for (const Case k : {Case{333, false}, Case{-333, false}, Case{334, true}, Case{1000, true}}) {
        SCOPED_TRACE(k.amount);
        Rig r(sampler, {{51, k.amount}});
        EXPECT_EQ(r.C->SecondOn, k.second);
        r.C->ReceiveMidi({kNoteOn, 60, 100, 0});
        const std::vector<float> out = r.Render(200);
        EXPECT_GT(Rms(out), 0.001);
        TDSPSamplerInstrVoice2* v = r.Sounding();
        ASSERT_NE(v, nullptr);
        // A player that is never rendered leaves its block untouched.
        bool rendered = false;
        // Channels 2 and 3 of PlayerFrames are the second player's stereo pair.
        for (size_t c : {2u, 3u})
            for (float x : v->PlayerFrames[c])
                rendered = rendered || x != 0.0f;
        EXPECT_EQ(rendered, k.second);
    }
}

TEST(Kestrel2, PlayersWithoutEnvelopeAmountsAreSilent)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    // Takes the envelope amounts of both players to zero; 57, for one, is 1000 by default. The
    // output must then be exactly 0, not just quiet.
    Rig r(sampler, {{36, 0}, {37, 0}, {57, 0}, {58, 0}});
    r.C->ReceiveMidi({kNoteOn, 60, 100, 0});
    EXPECT_EQ(Rms(r.Render(100)), 0.0);
    // The control: the same key with default amounts has to be heard, otherwise the silence above
    // would prove nothing.
    Rig heard(sampler);
    heard.C->ReceiveMidi({kNoteOn, 60, 100, 0});
    EXPECT_GT(Rms(heard.Render(100)), 0.001);
}

// The players apart in pan and pitch, envelope 2 on, whether the voice chain runs filter 1 or
// nothing: each player alone sounds on its side, both give the sum of each alone, and two keys
// add their power.
TEST(Kestrel2, BothPlayersAndTwoKeysAddUp)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    for (const float filter : {0.0f, 1.0f}) {
        SCOPED_TRACE(filter);
        // Every call builds a new Rig, so all renders start from the same state and line up sample
        // by sample, which the sum check below depends on. An amount of 0 for 30 or 51 takes that
        // player out while the pan, pitch and filter settings stay the same.
        auto render = [&](float first, float second, std::vector<int16_t> keys) {
            Rig r(sampler, {{31, 20}, {52, 110}, {54, 7}, {29, 600}, {62, filter}, {30, first}, {51, second}});
            for (int16_t k : keys)
                r.C->ReceiveMidi({kNoteOn, k, 100, 0});
            std::vector<float> out;
            for (int32_t b = 0; b < 60; ++b) {
                r.C->ProcessBlock();
                const float* o = r.C->OutputBlock(0);
                out.insert(out.end(), o, o + 2 * r.C->Frames());
            }
            return out;
        };
        // Picks one channel out of the interleaved samples, 0 for left and 1 for right, and
        // measures it alone.
        auto side = [](const std::vector<float>& x, size_t channel) {
            std::vector<float> c;
            for (size_t i = channel; i < x.size(); i += 2)
                c.push_back(x[i]);
            return Rms(c);
        };
        const std::vector<float> first = render(1000, 0, {60, 67}), second = render(0, 1000, {60, 67});
        EXPECT_GT(side(first, 0), 0.001);
        // Three times the RMS is about 9.5 dB, so the pan has to separate the players clearly
        // without having to be absolute.
        EXPECT_GT(side(first, 0), 3 * side(first, 1));
        EXPECT_GT(side(second, 1), 0.001);
        EXPECT_GT(side(second, 1), 3 * side(second, 0));
        const std::vector<float> both = render(1000, 1000, {60, 67});
        ASSERT_EQ(both.size(), first.size());
        ASSERT_EQ(both.size(), second.size());
        size_t off = 0;
        // The tolerance allows for float rounding, as the card adds the players in another order
        // than this line does. Counting the misses gives one failure with a number instead of one
        // for every sample.
        for (size_t i = 0; i < both.size(); ++i)
            off += std::fabs(both[i] - (first[i] + second[i])) > 1e-5f ? 1 : 0;
        EXPECT_EQ(off, 0u);
        // Two keys a fifth apart: about the square root of two of one alone.
        const double one = std::max(Rms(render(1000, 1000, {60})), Rms(render(1000, 1000, {67})));
        // The square root of two is about 1.41. A lost key would give a ratio near 1 and two
        // copies of the same key near 2, so both fall outside the limits.
        EXPECT_GT(Rms(both), 1.25 * one);
        EXPECT_LT(Rms(both), 1.6 * one);
    }
}

TEST(Kestrel2, ProgramChangesSelectTheFirstPlayerReselectBothAndTellTheHost)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Rig r(sampler);
    HostLog host;
    r.C->Host = &host;
    r.C->SetParameter(53, 7);
    struct Case {
        int16_t bank, program;
        int32_t wantBank, wantPatch;
        bool told;
    };
    // The cases run in order on one card, so the later two expect what the first one left. Bank
    // 130 comes out as 2, which is 130 - 128. A bank or a program of -1 voids the whole message:
    // {-1, 9} does not select patch 9 and {4, -1} does not select bank 4.
    for (const Case k : {Case{130, 5, 2, 5, true}, Case{-1, 9, 2, 5, false}, Case{4, -1, 2, 5, false}}) {
        SCOPED_TRACE(k.bank);
        host.Calls.clear();
        r.C->ReceiveMidi({kProgram, k.bank, k.program, 0});
        r.Render(1);
        EXPECT_EQ(r.C->GetParameterInt(18), k.wantBank);
        EXPECT_EQ(r.C->GetParameterInt(32), k.wantPatch);
        EXPECT_TRUE(r.C->Reselect);
        // The host is told which parameters changed, the bank (18) before the patch (32). The
        // float is the parameter number, not the new value.
        const std::vector<std::pair<int32_t, float>> told = {{8011, 18.0f}, {8011, 32.0f}};
        if (k.told)
            EXPECT_EQ(host.Calls, told);
        else
            EXPECT_TRUE(host.Calls.empty());
        // The second player keeps its own bank and patch.
        EXPECT_EQ(r.C->Players[1].Bank, tlv_test::kSineBankNumber);
        EXPECT_EQ(r.C->Players[1].Patch, 7);
        for (auto& v : r.C->Voices) {
            // The cast of an empty slot gives null and skips it. Idle voices are checked as well,
            // since the next key may be played by one of them.
            if (auto* x = dynamic_cast<TDSPSamplerInstrVoice2*>(v.get())) {
                EXPECT_EQ(x->Players[0]->SourceBank, 2);
            }
        }
    }
    // The log is declared after the Rig and so is destroyed before it. Detaching it here keeps the
    // card from holding a pointer to a dead object while it is torn down.
    r.C->Host = nullptr;
}

TEST(Kestrel2, InstrumentEnvelopesFollowBothSwitchesAndNeverHoldsInEveryProgram)
{
    TSampler sampler;
    Rig r(sampler);
    struct Case {
        float use, never;
        uint8_t ignore;
    };
    // A player ignores the instrument's envelopes when "use" is off or "never" is on, so only {1,
    // 0} gives 0. The flag has to reach the existing voices from SetParameter itself, as no block
    // is rendered in between.
    for (const Case k : {Case{1, 0, 0}, Case{0, 0, 1}, Case{1, 1, 1}, Case{0, 1, 1}}) {
        SCOPED_TRACE(std::to_string(k.use) + " " + std::to_string(k.never));
        r.C->SetParameter(kK2UseInstrEnv, k.use);
        r.C->SetParameter(kK2NeverInstrEnv, k.never);
        for (auto& v : r.C->Voices) {
            if (auto* x = dynamic_cast<TDSPSamplerInstrVoice2*>(v.get())) {
                for (auto& p : x->Players) {
                    EXPECT_EQ(p->IgnoreInstrEnv, k.ignore);
                }
            }
        }
    }
    r.C->SetParameter(kK2UseInstrEnv, 1);
    r.C->SetParameter(kK2NeverInstrEnv, 1);
    // Parameter 669 is marked as independent of the program, so loading another program must not
    // bring back that program's own value.
    r.C->SetProgram(3);
    EXPECT_EQ(r.C->GetParameterInt(kK2NeverInstrEnv), 1);
    // A pool built afterwards plays by the switches too.
    r.C->SetParameter(14, 6);
    r.C->RequestPolyphony(r.C->GetVoiceCount(), r.C->ExtraVoices);
    // The new pool is built while these blocks render, hence the false. Its voices never saw the
    // SetParameter calls above and must pick up the switches when they are made.
    r.Render(5, false);
    for (auto& v : r.C->Voices) {
        if (auto* x = dynamic_cast<TDSPSamplerInstrVoice2*>(v.get())) {
            for (auto& p : x->Players) {
                EXPECT_EQ(p->IgnoreInstrEnv, 1);
            }
        }
    }
}

// No block is rendered between a SetParameter and its check, so the new tune has to reach the
// sounding voice within the call. Key 61 with +3 on the first player gives 64, and with -2 on the
// second gives 59; changing one must leave the other alone.
TEST(Kestrel2, ATuneChangeRetunesTheSoundingPlayerAtOnce)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Rig r(sampler);
    r.C->ReceiveMidi({kNoteOn, 61, 100, 0});
    r.Render(2);
    TDSPSamplerInstrVoice2* v = r.Sounding();
    ASSERT_NE(v, nullptr);
    const float before1 = v->Tunes[1].OutputValue;
    r.C->SetParameter(33, 3);
    EXPECT_FLOAT_EQ(v->Tunes[0].OutputValue, 64.0f);
    EXPECT_FLOAT_EQ(v->Tunes[1].OutputValue, before1);
    r.C->SetParameter(54, -2);
    EXPECT_FLOAT_EQ(v->Tunes[1].OutputValue, 59.0f);
}

// Writes the card's state to bytes. Comparing two such chunks stands in for comparing the state
// itself, both for round trips and to show that a refused read changed nothing.
std::vector<uint8_t> Chunk(TDSPPLuginX& C, bool Single)
{
    TMemoryStream s;
    C.WriteChunk(s, Single);
    return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
}

TEST(Kestrel2, ChunksWithTheOwnBankRoundTripAndDamagedOnesChangeNothing)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Rig a(sampler), b(sampler);
    a.C->OwnBankMode = b.C->OwnBankMode = 1;
    a.C->BankFileName = "/banks/own.sf2"; // stored by name; loading waits for the GUI thread
    a.C->SetParameter(53, 9);
    a.C->SetParameter(111, -2000);
    a.C->SetProgramName(a.C->CurrentProgram, "Two pianos");
    for (const bool single : {true, false}) {
        const std::vector<uint8_t> bytes = Chunk(*a.C, single);
        TMemoryStream s(bytes);
        // b starts with other values than a, so writing the same bytes again shows that the read
        // took over everything the chunk holds. The single form goes first, then the full one.
        b.C->ReadChunk(s, int64_t(bytes.size()), single);
        EXPECT_EQ(Chunk(*b.C, single), bytes);
    }
    EXPECT_EQ(b.C->BankFileName, "/banks/own.sf2");
    EXPECT_EQ(b.C->GetParameterInt(53), 9);
    const std::vector<uint8_t> before = Chunk(*b.C, true);
    std::vector<uint8_t> cut = Chunk(*a.C, true);
    cut.resize(cut.size() / 2);
    {
        tlv_test::MessageLog quiet;
        TMemoryStream s(cut);
        // Both ways of refusing are accepted, an EStreamError or a quiet return. What counts is
        // the comparison after the block: b must still write exactly the bytes it wrote before the
        // half chunk arrived.
        try {
            b.C->ReadChunk(s, int64_t(cut.size()), true);
        } catch (const EStreamError&) {
            // refused as damaged
        }
    }
    EXPECT_EQ(Chunk(*b.C, true), before);
    const std::vector<uint8_t> good = Chunk(*a.C, false);
    TKestrel2& card = *b.C;
    tlv_test::FuzzInChild(good, 94, tlv_test::FuzzRounds(60), [&card](const std::vector<uint8_t>& bytes) {
        tlv_test::MessageLog quiet;
        TMemoryStream s(bytes);
        // EStreamError is the one exception a damaged chunk may raise; another type would escape
        // from here. Whatever the bytes held, the card must keep its 1616 parameters.
        try {
            card.ReadChunk(s, int64_t(bytes.size()), false);
        } catch (const EStreamError&) {
            // refused as damaged
        }
        return card.ParameterCount == 1616;
    });
}

TEST(Kestrel2, OlderProgramsMoveTheSequencerBlockAndResetWhatTheyLacked)
{
    TSampler sampler;
    Rig r(sampler);
    TKestrel2& c = *r.C;
    auto& values = c.Programs[1].Values;
    // Programs store fractions of each parameter's range, so plain values are converted first:
    // root key 64 in a range of 0 to 127 becomes 64 / 127, about 0.504.
    const auto normal = [&](int32_t p, float v) {
        const TParamInfo& d = c.ParamInfo(p);
        return (v - d.Min) / (d.Max - d.Min);
    };
    // Version 18: the values from 720 move up to 760; 720..726 and 730..759 take their
    // defaults, 718 and 719 keep theirs.
    for (int32_t p = 700; p < 1616; ++p)
        values[size_t(p)] = float(p % 97) / 97.0f;
    c.UpgradeProgram(1, 18);
    // Slot 760 must end with what 720 held, 41 / 97. The old and new places overlap: a copy in
    // place running upwards would have overwritten 760 before it was moved on, and 800 would get
    // 41 / 97 again instead of 81 / 97.
    for (int32_t p : {760, 800, 1246, 1247, 1615})
        EXPECT_FLOAT_EQ(values[size_t(p)], float((p - 40) % 97) / 97.0f) << p;
    for (int32_t p : {720, 726, 730, 759})
        EXPECT_FLOAT_EQ(values[size_t(p)], c.ParamInfo(p).DefaultValue) << p;
    for (int32_t p : {718, 719})
        EXPECT_FLOAT_EQ(values[size_t(p)], float(p % 97) / 97.0f) << p;
    // Version 6 also gets "Interp Quality" 0, version 4 root keys 4 lower.
    values[17] = normal(17, 3);
    c.UpgradeProgram(1, 6);
    EXPECT_EQ(values[17], 0.0f);
    values[125] = normal(125, 64);
    values[127] = normal(127, 64);
    // Root key 64 becomes 60, so slot 127 goes from 64 / 127 to 60 / 127. The keys are written
    // just before this call, after the version 6 upgrade, so that one cannot affect them.
    c.UpgradeProgram(1, 4);
    EXPECT_NEAR(values[125], normal(125, 60), 1e-6);
    EXPECT_NEAR(values[127], normal(127, 60), 1e-6);
}

} // namespace

namespace {

// Returns the first panel with the caption, or null if there is none. Captions such as "AMod"
// occur under both players, so Under names the direct parent to tell them apart; left empty, the
// parent is not looked at. A parent may be missing or not be a panel at all.
const TSPThemeGUIPanel* PanelNamed(const TKestrel2& C, const std::string& Caption, const std::string& Under = {})
{
    for (const TSPThemeGUIPanel* p : C.Panels) {
        const auto* parent = p->Parent ? p->Parent->AsPanel() : nullptr;
        if (p->Caption == Caption && (Under.empty() || (parent && parent->Caption == Under))) return p;
    }
    return nullptr;
}

} // namespace

TEST(Kestrel2, TheEditorStacksBothPlayersAndRowsThePageButtonsBelowThem)
{
    TSampler sampler;
    Rig r(sampler);
    const TKestrel2& c = *r.C;
    ASSERT_EQ(c.EditorWidth, 784);
    struct Row {
        const char* Caption;
        const char* Under;
        zrp::PanelRect Bounds;
    };
    // Title at (1, 1), 780 wide and 32 high; every row 1 pixel under the one above.
    const Row rows[] = {
        {"Master", "", {1, 34, 390, 73}},
        {"Env1", "", {392, 34, 174, 62}},
        {"Env2", "", {567, 34, 213, 62}},
        {"LFO1", "", {1, 108, 260, 62}},
        {"LFO2", "", {262, 108, 260, 62}},
        {"LFO3", "", {523, 108, 258, 62}},
        {"Osc1", "", {1, 171, 780, 80}},
        {"AMod", "Osc1", {305, 193, 153, 56}},
        {"PMod", "Osc1", {459, 193, 153, 56}},
        {"Pitch Release", "Osc1", {613, 193, 87, 56}},
        {"Pitch Attack", "Osc1", {701, 172, 82, 76}},
        {"Osc2", "", {1, 252, 780, 80}},
        {"AMod", "Osc2", {305, 274, 153, 56}},
        {"PMod", "Osc2", {459, 274, 153, 56}},
        {"Pitch Release", "Osc2", {613, 274, 87, 56}},
        {"Pitch Attack", "Osc2", {701, 253, 82, 76}},
        {"VMod", "", {1, 353, 780, 150}},
        {"Reverb", "", {1, 353, 780, 150}},
        {"EQ", "", {1, 353, 780, 150}},
    };
    for (const Row& row : rows) {
        const TSPThemeGUIPanel* p = PanelNamed(c, row.Caption, row.Under);
        ASSERT_NE(p, nullptr) << row.Caption << " in " << row.Under;
        EXPECT_EQ((zrp::PanelRect{p->AbsLeft, p->AbsTop, p->Width, p->Height}), row.Bounds)
            << row.Caption << " in " << row.Under;
    }
    // The page buttons: one row in the gap under Osc2, 64 pixels apart, in the engine's order.
    std::vector<std::pair<std::string, int32_t>> buttons;
    for (const TSPThemeGUIPanel* p : c.Panels)
        for (int32_t i = 0; i < p->Children.Count(); ++i)
            if (const auto* b = dynamic_cast<const TSPThemeGUINoteBookButton*>(p->Children[i]);
                b && b->GroupKey == 10) {
                EXPECT_EQ(b->AbsTop, 334) << b->Caption;
                buttons.emplace_back(b->Caption, b->AbsLeft);
            }
    // The panels hold the buttons in no promised screen order, so they are sorted by their left
    // edge before the captions are compared.
    std::sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::vector<std::string> order{"VFX",        "Seq1",    "Seq2",  "VMod",   "Reverb", "Chorus",
                                         "Distortion", "XFilter", "Delay", "Phaser", "EQ",     "FX Out"};
    ASSERT_EQ(buttons.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(buttons[i].first, order[i]);
        EXPECT_EQ(buttons[i].second, 1 + 64 * int32_t(i)) << order[i];
    }
    // The buttons start at (1, 334) and the pages end at 781 across and 503 down. Two pixels more
    // on each side give -1, 332, 783 and 505, hence a width of 784 and a height of 173.
    EXPECT_EQ(c.LowerFrame, (zrp::PanelRect{-1, 332, 784, 173})) << "2 pixels round the buttons and the FX page";
}

namespace {
// Equal temperament with note 69 at 440 Hz, so 81 gives 880. Fractions of a note are allowed,
// which the bent pitches below need.
double NoteHz(double Note) { return 440.0 * std::pow(2.0, (Note - 69.0) / 12.0); }
} // namespace

TEST(Kestrel2, LfoPitchIsHertzPerUnitUnderPmMethodZeroAndSemitonesUnderOne)
{
    constexpr int32_t kPmMethod = 98, kLfo1Rate = 82, kOsc1PitchLfo1 = 99;
    for (const int32_t method : {0, 1}) {
        SCOPED_TRACE(method);
        TSampler sampler;
        tlv_test::AddSineBank(sampler);
        Rig r(sampler, {{kPmMethod, float(method)}, {kOsc1PitchLfo1, 1000}, {kLfo1Rate, 20}});
        r.C->ReceiveMidi({kNoteOn, 81, 100, 0});
        int32_t moved = 0;
        for (int32_t b = 0; b < 40; ++b) {
            r.Render(1);
            TDSPSamplerInstrVoice2* v = r.Sounding();
            ASSERT_NE(v, nullptr);
            const double m = v->LFO[0].OutputValue;
            if (std::fabs(m) > 0.05) ++moved;
            // Under method 0 the LFO adds up to 164 Hz whatever the note; under method 1 it bends
            // by up to one semitone. At note 81 with m = 0.5 that is 962 Hz against about 906 Hz,
            // far more than the tolerance of 0.1 Hz.
            const double want = method == 0 ? NoteHz(81) + 164.0 * m : NoteHz(81 + m);
            ASSERT_NEAR(NoteHz(v->Players[0]->Pitch), want, 0.1) << b;
            ASSERT_NEAR(NoteHz(v->Players[1]->Pitch), NoteHz(81), 0.1) << "no LFO amount on the second player";
        }
        // With the LFO near zero both formulas give 880 Hz, so the test counts only if the LFO
        // really moved in more than 10 of the 40 blocks.
        EXPECT_GT(moved, 10);
    }
}

TEST(Kestrel2, TheDiatonicSwitchAndASongKeyChangeRetuneAtOnce)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Rig r(sampler, {{33, 2}});
    r.C->ReceiveMidi({kNoteOn, 62, 100, 0});
    r.Render(2);
    TDSPSamplerInstrVoice2* v = r.Sounding();
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->Tunes[0].OutputValue, 64.0f) << "D up two semitones";
    // With the diatonic switch on, the 2 in parameter 33 counts scale steps instead of semitones:
    // D, E, F gives 65 in C major.
    r.C->SetParameter(35, 1);
    EXPECT_FLOAT_EQ(v->Tunes[0].OutputValue, 65.0f) << "D up two steps of C major is F";
    // The new key is stored before KeyChanged() so that the retune already sees it. In D major the
    // same two steps are D, E, F sharp, which is 66.
    r.C->SongKey = 2;
    r.C->KeyChanged();
    EXPECT_FLOAT_EQ(v->Tunes[0].OutputValue, 66.0f) << "of D major, F sharp";
    EXPECT_FLOAT_EQ(v->Tunes[1].OutputValue, 62.0f) << "the second player is not diatonic";
}

TEST(Kestrel2, APatchNamedEmptyShowsABlankCaption)
{
    const std::pair<const char*, const char*> cases[] = {{"Sine", "Sine"}, {"empty", ""}, {" Empty ", ""}};
    for (const auto& [name, shown] : cases) {
        TSampler sampler;
        tlv_test::AddSineBank(sampler);
        // The preset is renamed in the sampler itself, so each case uses a new one. The cases show
        // that the match ignores case and surrounding spaces.
        sampler.Banks.BankByNumber(tlv_test::kSineBankNumber)->Presets.Get(0)->Name = name;
        Rig r(sampler);
        for (const int32_t patch : {32, 53}) {
            // Starting from "?" shows that a blank caption was really written and not just left
            // from an untouched string.
            std::string text = "?";
            r.C->GetParameterDisplay(2, patch, text, 0.0f);
            EXPECT_EQ(text, shown) << name << " on " << patch;
        }
    }
}

// A voice whose envelopes hold still is mixed by one gain for the block, and an LFO is skipped
// while neither a player's depth nor a wheel's reads it: both sound sample for sample as the
// per-sample mix with every LFO computed, through attack, sustain and release, with one or two
// players, envelope 2 and the curve tables on or off, and a wheel turned up while keys sound.
TEST(Kestrel2, HeldVoicesAndUnheardLfosSoundAsTheFullMix)
{
    constexpr int16_t kNoteOff = 128;
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, float>> settings;
        // An index into ChannelValues, or -1 for a case that leaves the wheels alone.
        int32_t wheel = -1; // the wheel depth turned up after the first key
    };
    const Case cases[] = {
        {"both players", {}},
        {"one player", {{51, 0}}},
        {"envelope 2", {{29, 600}, {37, 500}, {58, 300}}},
        {"curves", {{29, 600}, {128, 3}, {129, 5}}},
        {"lfo 3 heard", {{50, 500}, {106, 300}, {90, 7}}},
        {"panned apart", {{31, 10}, {52, 120}, {54, 5}}},
        {"wheel on lfo 1 amplitude", {{82, 20}}, 159},
        {"wheel on lfo 2 pitch", {{86, 15}}, 156},
    };
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto render = [&](bool shortcuts) {
            Rig r(sampler, k.settings);
            r.C->MixHeldVoices = shortcuts;
            r.C->SkipUnheardLfos = shortcuts;
            // Without a table this case would pass while never reaching the curve code.
            if (k.name == std::string("curves")) EXPECT_NE(r.C->Env1CurveTable, nullptr);
            std::vector<float> out;
            auto take = [&](int32_t blocks) {
                for (int32_t b = 0; b < blocks; ++b) {
                    r.C->ProcessBlock();
                    const float* o = r.C->OutputBlock(0);
                    out.insert(out.end(), o, o + 2 * r.C->Frames());
                }
            };
            r.C->ReceiveMidi({kNoteOn, 60, 100, 0});
            take(150);
            // The first key is already sounding here, so an LFO that was skipped for 150 blocks is
            // suddenly read. It must be at the same point of its cycle as one that was computed
            // all along, or the two renders part from this block on.
            if (k.wheel >= 0) r.C->ChannelValues[k.wheel] = 0.4f;
            r.C->ReceiveMidi({kNoteOn, 67, 90, 0});
            take(150);
            r.C->ReceiveMidi({kNoteOff, 60, 0, 0});
            // Key 60 is released while 67 is still held, so a releasing and a sustaining voice are
            // mixed in the same blocks.
            take(100);
            return out;
        };
        const std::vector<float> quick = render(true), full = render(false);
        // Two silent renders would also be equal, so the full mix has to be audible first.
        EXPECT_GT(Rms(full), 0.001);
        ASSERT_EQ(quick.size(), full.size());
        size_t differ = 0;
        // The comparison is exact, without a tolerance: the shortcuts must do the same arithmetic
        // and not merely come close.
        for (size_t i = 0; i < full.size(); ++i)
            differ += quick[i] != full[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u);
    }
}

TEST(Kestrel2, EveryUpgradeStepMakesOfAProgramWhatItAlwaysHas)
{
    // Each pair is a version and the pinned result of upgrading a program from it, so a change to
    // an upgrade step shows here. Versions 20 and 23 share a pin because both upgrades lead to the
    // same values.
    tlv_test::ExpectUpgradePins({{4, 13198613286505987836u},
                                 {11, 18351894073478601420u},
                                 {18, 7074148497800371327u},
                                 {20, 14268782461789594286u},
                                 {23, 14268782461789594286u},
                                 {25, 3980345499927866505u},
                                 {26, 6877937401537666367u}},
                                [](int32_t Version) {
                                    // A new card is built for each version, so no upgrade starts
                                    // from values that an earlier one left behind.
                                    TSampler sampler;
                                    Rig r(sampler);
                                    return tlv_test::UpgradePin(r.C->Programs[1].Values,
                                                                [&] { r.C->UpgradeProgram(1, Version); });
                                });
}
