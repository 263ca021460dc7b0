// The sixteen-channel base and the Melodrum card: the parameter layout, per-channel voice
// allocation, the channel blocks that parameters and controllers fill, routing to the FX rack
// and the output ports, stored chunks, and rendering without allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "message_log.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "sampler/instrument_player.h"
#include "sampler/melodrum.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "require_tools.h"
#include "sine_bank.h"
#include "test_files.h"
#include "soundfont_fixtures.h"

namespace {

using namespace smp;

// These are MIDI status bytes with the channel bits left at zero: 144 is 0x90, 128 is 0x80, 176 is
// 0xB0 and 192 is 0xC0. The channel travels as the fourth field of each message, counted from 0,
// so channel 9 in a message is the tenth MIDI channel.
constexpr int16_t kNoteOn = 144, kNoteOff = 128, kCC = 176, kProgram = 192;
constexpr int32_t kSineBank = tlv_test::kSineBankNumber;

// The card by its factory on its own sampler, every channel on the sine bank, a small pool.
struct Rig {
    // The sampler is taken by reference and the card keeps only its address, so a test must
    // declare its sampler before the rig. The sampler is assigned ahead of Initialize, and the
    // card is owned by C from the moment the factory's result has been cast.
    explicit Rig(TSampler& sampler, int32_t voicesPower = 4)
    {
        C.reset(dynamic_cast<TMIDIMultiChannelSynth*>(*MelodrumRizudUdivMain()));
        C->Sampler = &sampler;
        C->Initialize();
        // The value is an exponent of two: the default 4 gives 16 voices, which keeps tests that
        // walk the whole pool short.
        C->SetParameter(TMIDIMultiChannelSynth::kVoices, float(voicesPower));
        for (int32_t c = 0; c < kMidiChannels; ++c) {
            // A new card has IsPerc set on the tenth channel, so the flag is cleared along with
            // the bank choice. All sixteen channels then select presets in the same melodic way,
            // and a test may pick any channel number.
            C->SetParameter(ChannelParam(c, ChannelOffset::Bank), float(kSineBank));
            C->SetParameter(ChannelParam(c, ChannelOffset::IsPerc), 0);
        }
        // The blocks run here so that a test body starts on a card that has already rendered with
        // these settings.
        Render(5);
    }
    // Every call moves the card forward in time. Two calls in a row therefore return successive
    // stretches of sound, even when they listen to different ports. The result holds Blocks times
    // Frames() samples.
    std::vector<float> Render(int32_t Blocks, int32_t Port = 0)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C->ProcessBlock();
            const float* o = C->OutputBlock(Port);
            // Output blocks are interleaved stereo, and only the left sample of each pair is kept.
            // A test that needs both sides reads OutputBlock itself.
            for (int32_t i = 0; i < C->Frames(); ++i)
                out.push_back(o[2 * i]);
        }
        return out;
    }
    void On(int16_t Channel, int16_t Key) { C->ReceiveMidi({kNoteOn, Key, 100, Channel}); }
    // Voices marked for stealing are left out although their state is not free yet, so the result
    // is the number of notes that still count for the channel. Released voices are counted until
    // they become free.
    int32_t Busy(int16_t Channel) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < int32_t(C->Voices.size()); ++i)
            if (TVORNVoice* v = C->Voice(i); v && v->State != kVoiceFree && !v->StealMark && v->Channel == Channel) ++n;
        return n;
    }
    // The search goes by the key that was received, not by the transposed SoundingKey, and skips
    // voices already marked for stealing. It returns null when no such note is left. A released
    // note is still found until its voice is free.
    TMultiChannelVoice* Playing(int16_t Channel, int16_t Key) const
    {
        for (int32_t i = 0; i < int32_t(C->Voices.size()); ++i)
            if (TMultiChannelVoice* v = C->ChannelVoice(i);
                v && v->State != kVoiceFree && v->Channel == Channel && v->Key == Key && !v->StealMark)
                return v;
        return nullptr;
    }
    std::unique_ptr<TMIDIMultiChannelSynth> C;
};

// The sum is kept in double so that long renders don't lose small samples. An empty input gives 0,
// because the divisor is never below 1.
double Rms(const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    return std::sqrt(sum / double(std::max<size_t>(1, x.size())));
}

TEST(Melodrum, ParameterLayoutIsStored)
{
    TSampler sampler;
    Rig rig(sampler);
    TMIDIMultiChannelSynth& c = *rig.C;
    EXPECT_EQ(c.EffectName, "Melodrum");
    EXPECT_EQ(c.ProductString, "Melodix");
    // The identifier is read as exactly four characters, so it needs no terminating zero.
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "Qd7m");
    EXPECT_EQ(c.ParameterCount, 1075);
    EXPECT_EQ(c.Kind, cards::kKindInstrument);
    EXPECT_EQ(int32_t(c.AudioOutputs.size()), kOutputPorts);
    struct Case {
        int32_t index;
        const char* name;
        int16_t kind;
        float min, max, defaultValue;
    };
    // The names are compared letter for letter, including the missing space in "Chn16PortaTime".
    // The two IsPerc rows show that a default may depend on the channel: 1 for the tenth channel,
    // 0 for the ninth.
    const Case cases[] = {
        {10, "Gain", 75, 0, 1502, 1100},
        {13, "Voices", 8, 0, 10, 8},
        {14, "MaxPoly", 8, 1, 120, 120},
        {18, "ChanFXMode", 8, 0, 16, 0},
        {33, "Interp Quality", 51, 0, 16, 0},
        {ChannelParam(0, 0), "Chn1 Vol", 83, 0, 2000, 500},
        {ChannelParam(2, ChannelOffset::ModFltEnv), "Chn3 ModFltEnv", 60, -1000, 1000, 0},
        {ChannelParam(9, ChannelOffset::IsPerc), "Chn10 IsPerc", 11, 0, 1, 1},
        {ChannelParam(8, ChannelOffset::IsPerc), "Chn9 IsPerc", 11, 0, 1, 0},
        {ChannelParam(15, 22), "Chn16 ModModPitch", 75, -1667, 1667, 900},
        {ChannelParam(15, 27), "Chn16PortaTime", 72, -13160, 12000, -13160},
        {ChannelParam(15, 41), "Chn16 PitchBendRangeFine", 8, 0, 100, 0},
        {OutputPortParam(0), "Chn1 OutIdx", 8, 0, 15, 0},
        {KeyAddParam(4), "Chn5 KeyAdd", 8, -60, 60, 0},
        {GainExParam(15), "Chn16 GainEx", 75, 0, 1502, 1000},
    };
    // Defaults are read from a second, untouched card, since the rig has already changed Voices
    // and the bank and IsPerc of every channel.
    auto card =
        std::unique_ptr<TMIDIMultiChannelSynth>(dynamic_cast<TMIDIMultiChannelSynth*>(*MelodrumRizudUdivMain()));
    card->Sampler = &sampler;
    card->Initialize();
    card->ProcessBlock();
    for (const Case& x : cases) {
        SCOPED_TRACE(x.index);
        const TParamInfo& d = card->ParamInfo(x.index);
        EXPECT_EQ(d.Name, x.name);
        EXPECT_EQ(d.Kind, x.kind);
        EXPECT_EQ(d.Min, x.min);
        EXPECT_EQ(d.Max, x.max);
        EXPECT_NEAR(card->GetParameter(x.index), x.defaultValue, 0.01f);
    }
    // An index inside the parameter range may have no name. Code that walks all the parameters has
    // to expect such gaps, as the channel reset test does when it skips them.
    EXPECT_TRUE(card->ParamInfo(34).Name.empty());
    EXPECT_FALSE(card->ParamInfo(710).Name.empty());
    // Roles 0 to 314 run without a gap from parameter 710 to 1024 (710 + 314 = 1024). The next 48
    // indices, 1025 to 1072, are three groups of sixteen per-channel parameters, so roles 315 and
    // 316 continue at 1073 and 1074, the last two of the 1075 parameters.
    EXPECT_EQ(card->RoleParam[0], 710);
    EXPECT_EQ(card->RoleParam[314], 1024);
    EXPECT_EQ(card->RoleParam[315], 1073);
    EXPECT_EQ(card->RoleParam[316], 1074);
    struct ChannelOf {
        int32_t param, channel;
    };
    // Each channel has 42 consecutive parameters starting at 38, so channel 1 starts at 38 + 42 =
    // 80 and channel 15 ends at 38 + 16 * 42 - 1 = 709. The later groups have one parameter per
    // channel: 1060 is the fourth of the group starting at 1057, hence channel 3. Parameter 37
    // lies before the channel area and reports channel 0, so a result of 0 alone doesn't prove
    // that a parameter belongs to a channel.
    for (const ChannelOf x : {ChannelOf{37, 0}, ChannelOf{38, 0}, ChannelOf{79, 0}, ChannelOf{80, 1},
                              ChannelOf{709, 15}, ChannelOf{1025, 0}, ChannelOf{1056, 15}, ChannelOf{1060, 3}})
        EXPECT_EQ(card->GetParameterChannel(x.param), x.channel) << x.param;
    // Channel 10 plays percussion presets from the start, the others melodic ones.
    for (int32_t ch = 0; ch < kMidiChannels; ++ch)
        EXPECT_EQ(card->Channels[size_t(ch)].Settings.IsPerc, ch == kDrumChannel ? 1 : 0) << ch;
}

TEST(Melodrum, VoicesAreAllocatedPerChannel)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    struct Case {
        const char* what;
        int32_t maxPoly;
        bool legato;
        int16_t first, second;
        int32_t renderBetween;
        bool sameVoice, firstStolen;
    };
    // The number of blocks between the two notes decides the repeated-key cases. After three
    // blocks the old voice has sounded and is marked for stealing while a new one starts. With no
    // block in between it has not sounded yet, so the same voice is simply started again.
    const Case cases[] = {
        {"MaxPoly 1 steals the first voice", 1, false, 60, 64, 3, false, true},
        {"MaxPoly 1 with legato takes it over", 1, true, 60, 64, 3, true, false},
        {"a repeated key steals its voice", 8, false, 60, 60, 3, false, true},
        {"a repeated key in the same block reuses it", 8, false, 60, 60, 0, true, false},
        {"another key below the limit takes a new voice", 8, false, 60, 64, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new card, so voices left over from the case before can't count against
        // MaxPoly.
        Rig rig(sampler);
        rig.C->SetParameter(TMIDIMultiChannelSynth::kMaxPoly, float(c.maxPoly));
        rig.C->SetParameter(ChannelParam(2, ChannelOffset::Legato), c.legato ? 1.0f : 0.0f);
        rig.On(2, c.first);
        TMultiChannelVoice* first = rig.Playing(2, c.first);
        ASSERT_NE(first, nullptr);
        rig.Render(c.renderBetween);
        rig.On(2, c.second);
        TMultiChannelVoice* second = rig.Playing(2, c.second);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second == first, c.sameVoice);
        if (!c.sameVoice) {
            // The pointer to the first voice stays usable here because voices live in the pool and
            // the pool size is not changed during the test. The mark on it tells a steal from a
            // note that just goes on sounding beside the new one.
            EXPECT_EQ(first->StealMark == 1, c.firstStolen);
        }
        // One note remains after a steal or a takeover. Only the last case, with a different key
        // and room below the limit, leaves two.
        EXPECT_EQ(rig.Busy(2), c.firstStolen || c.sameVoice ? 1 : 2);
        // Other channels are not limited by channel 3's notes.
        rig.On(5, 60);
        // In the MaxPoly 1 cases channel 2 is already full at this point, so a limit counted over
        // the whole card would show up here.
        EXPECT_NE(rig.Playing(5, 60), nullptr);
    }
}

TEST(Melodrum, KeysAreTransposedPerChannelAndClamped)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Rig rig(sampler);
    // Channel 4 is raised by an octave, so key 120 would become 132 and has to stop at 127, the
    // highest MIDI key. Channel 5 gets the same key without a shift as a control.
    rig.C->SetParameter(KeyAddParam(4), 12);
    rig.On(4, 120);
    rig.On(5, 120);
    ASSERT_NE(rig.Playing(4, 120), nullptr);
    EXPECT_EQ(rig.Playing(4, 120)->SoundingKey, 127);
    EXPECT_EQ(rig.Playing(5, 120)->SoundingKey, 120);
    // A note-off finds the voice by the key it received.
    TMultiChannelVoice* v = rig.Playing(4, 120);
    // The message carries 120 although the voice sounds at 127. Matching by the sounding key would
    // leave the note hanging. The same key on channel 5 must stay held.
    rig.C->ReceiveMidi({kNoteOff, 120, 0, 4});
    EXPECT_EQ(v->State, kVoiceReleased);
    EXPECT_EQ(rig.Playing(5, 120)->State, kVoiceHeld);
}

TEST(Melodrum, TheVoicesParameterSizesThePool)
{
    TSampler sampler;
    struct Case {
        int32_t power, voices;
    };
    Rig rig(sampler);
    // The pool size is two to the power of the parameter: 0 gives 1 voice, 10 gives 1024 and 3
    // gives 8. The order makes the pool shrink, grow to its largest size and shrink again.
    for (const Case c : {Case{0, 1}, Case{10, 1024}, Case{3, 8}}) {
        rig.C->SetParameter(TMIDIMultiChannelSynth::kVoices, float(c.power));
        rig.Render(2);
        EXPECT_EQ(int32_t(rig.C->Voices.size()), c.voices) << c.power;
    }
    std::string text;
    // The text follows the value passed in, not the one stored: the parameter stands at 3 here,
    // yet 10 must read "1024".
    rig.C->GetParameterDisplay(2, TMIDIMultiChannelSynth::kVoices, text, 10.0f);
    EXPECT_EQ(text, "1024");
    rig.C->GetParameterDisplay(2, TMIDIMultiChannelSynth::kVoices, text, 0.0f);
    EXPECT_EQ(text, "1");
}

// Each case sets parameters or controllers and reads one channel's block.
TEST(Melodrum, ParametersAndControllersFillTheChannelBlocks)
{
    TSampler sampler;
    Rig rig(sampler);
    TMIDIMultiChannelSynth& c = *rig.C;
    // The lambda reads the block afresh at each call. No audio block is rendered anywhere in this
    // test, so a parameter or controller change has to reach the channel's words at once, inside
    // SetParameter or ReceiveMidi.
    auto R = [&](int32_t ch, int32_t word) { return c.Channels[size_t(ch)].Params[size_t(word)]; };
    // Defaults: both gains 0.5, no sends.
    EXPECT_NEAR(R(0, cp::kLeftGain), 0.5f, 1e-5f);
    EXPECT_NEAR(R(0, cp::kRightGain), 0.5f, 1e-5f);
    // " ModFltEnv" at 1000 with 70 and 71 centred on that channel: 120, on that channel only.
    c.SetParameter(ChannelParam(2, ChannelOffset::ModFltEnv), 1000);
    c.ReceiveMidi({kCC, 70, 64, 2});
    c.ReceiveMidi({kCC, 71, 64, 2});
    // Channel 6 has no ModFltEnv amount of its own, so a clear value there can come only from
    // controller 70.
    c.ReceiveMidi({kCC, 70, 127, 6});
    // 64 sits a hair above the exact centre of 0..127.
    EXPECT_NEAR(R(2, cp::kCutoffEnvMod), 120.0f, 1.5f);
    EXPECT_NEAR(R(3, cp::kCutoffEnvMod), 0.0f, 1e-5f);
    EXPECT_GT(R(6, cp::kCutoffEnvMod), 1.0f);
    // A send is on when the channel's amount, its controller and the global adjustment sum above 0.
    struct Send {
        float amount, controller, global;
        bool on;
    };
    for (const Send s :
         {Send{0, 0, 0, false}, Send{300, 0, -500, false}, Send{300, 40, -500, true}, Send{0, 0, 200, true}}) {
        // All three terms are set in each row, so no row inherits from the one before. With 300 -
        // 500 = -200 the send stays off. Controller 40 has to add more than 200 to turn it on, and
        // a global 200 is enough with nothing else set.
        c.SetParameter(ChannelParam(7, ChannelOffset::ReverbAmt), s.amount);
        c.ReceiveMidi({kCC, 91, int16_t(s.controller), 7});
        c.SetParameter(TMIDIMultiChannelSynth::kReverbLevel, s.global);
        EXPECT_EQ(c.Channels[7].Settings.SendOn[synth::kSendReverb] == 1, s.on) << s.amount << " " << s.global;
        // The send word itself must not fall below zero even when the sum does, as in the 300 -
        // 500 row; otherwise the channel would be fed to the effect with its sign turned.
        EXPECT_GE(R(7, kFirstSendWord + synth::kSendReverb), 0.0f);
    }
    // "GlobalFrqModOn" off: every channel's rate scale 1, whatever "GlobalFrqMod" says.
    c.SetParameter(TMIDIMultiChannelSynth::kGlobalFrqMod, 500);
    c.SetParameter(TMIDIMultiChannelSynth::kGlobalFrqModOn, 0);
    for (int32_t ch = 0; ch < kMidiChannels; ++ch)
        EXPECT_EQ(R(ch, cp::kRateScale), 1.0f);
    c.SetParameter(TMIDIMultiChannelSynth::kGlobalFrqModOn, 1);
    // The parameter counts in thousandths: 500 becomes the level 0.5, which LevelToLin turns into
    // the factor. It was stored while the switch was off, and turning the switch on is enough to
    // bring it into force.
    EXPECT_NEAR(R(11, cp::kRateScale), LevelToLin(0.5f), 1e-5f);
    // Program changes: the channel's bank (taken modulo 128) and program; negative ones are ignored.
    c.ReceiveMidi({kProgram, 200, 17, 2});
    // In this message the first data value is the bank and the second the program: 200 modulo 128
    // is 72. The result must appear both in the channel's parameters and in the settings that its
    // notes use.
    EXPECT_EQ(c.GetParameterInt(ChannelParam(2, ChannelOffset::Bank)), 72);
    EXPECT_EQ(c.GetParameterInt(ChannelParam(2, ChannelOffset::Patch)), 17);
    EXPECT_EQ(c.Channels[2].Settings.Bank, 72);
    // The first message pairs a negative bank with a valid program 5. The program must still be 17
    // afterwards, so such a message is dropped whole and not half applied.
    c.ReceiveMidi({kProgram, -1, 5, 2});
    c.ReceiveMidi({kProgram, 4, -1, 2});
    EXPECT_EQ(c.Channels[2].Settings.Program, 17);
    EXPECT_EQ(c.Channels[3].Settings.Bank, kSineBank);
    // A reset of all controllers keeps what the channels' parameters say.
    c.SetParameter(ChannelParam(4, 11), 2000); // " ModEnvAtk"
    c.SetParameter(ChannelParam(4, 15), 500);  // " FltC"
    // The values are taken after the two parameters are set and before controller 74 moves the
    // cutoff. The reset has to return to this state, not to the state of a new card.
    const float attack = R(4, cp::kModAttackScale), cutoff = R(4, cp::kCutoffScale);
    EXPECT_GT(attack, 1.0f);
    c.ReceiveMidi({kCC, 74, 20, 4});
    // Without this check the comparison after the reset could pass because controller 74 had no
    // effect in the first place.
    EXPECT_NE(R(4, cp::kCutoffScale), cutoff);
    c.ReceiveMidi({kCC, 121, 0, 4});
    EXPECT_FLOAT_EQ(R(4, cp::kModAttackScale), attack);
    EXPECT_FLOAT_EQ(R(4, cp::kCutoffScale), cutoff);
    // The reset was sent on channel 4, but channel 2 is expected at exactly 120 as well, so it
    // also reaches channels other than the one it arrived on. Before it, controllers at 64 left a
    // small offset that needed the wider tolerance of 1.5.
    EXPECT_NEAR(R(2, cp::kCutoffEnvMod), 120.0f, 0.01f) << "controllers 70 and 71 back at their centre";
    // Volume and pan of a channel through its own controllers.
    c.ReceiveMidi({kCC, 10, 127, 1});
    // Pan is linear here: both sides stand at 0.5 in the middle, and at the far right the left
    // gain falls to 0 while the right one doubles to 1. Channel 0 must stay at its centre.
    EXPECT_NEAR(R(1, cp::kLeftGain), 0.0f, 1e-5f);
    EXPECT_NEAR(R(1, cp::kRightGain), 1.0f, 0.01f);
    EXPECT_NEAR(R(0, cp::kLeftGain), 0.5f, 1e-5f);
    // A pitch bend on one channel moves only that channel: a quarter up is half a semitone.
    c.ReceiveMidi({224, 0, 2048, 5});
    // The bend is passed as an offset from the centre and not as the raw 14-bit number. 2048 of
    // 8192 is a quarter, and a quarter of a two-semitone range is 0.5.
    EXPECT_NEAR(c.Channels[5].Settings.BendOffset, 0.5f, 0.01f);
    EXPECT_EQ(c.Channels[4].Settings.BendOffset, 0.0f);
}

TEST(Melodrum, ResetChannelTouchesNothingElse)
{
    TSampler sampler;
    Rig rig(sampler);
    TMIDIMultiChannelSynth& c = *rig.C;
    // The filter keeps the card's own parameters: the globals and channel blocks before the FX
    // rack, and the extra per-channel groups up to kDistVolTrackAmt. FX parameters stay as they
    // are and serve only to show that the reset leaves them alone.
    auto own = [](int32_t p) {
        return (p >= TMIDIMultiChannelSynth::kGain && p < kFirstFXParam) ||
               (p >= kFirstExtraParam && p < kDistVolTrackAmt);
    };
    std::vector<float> was(static_cast<size_t>(kMelodrumParamCount));
    for (int32_t p = 0; p < kMelodrumParamCount; ++p) {
        if (own(p) && !c.ParamInfo(p).Name.empty() && p != TMIDIMultiChannelSynth::kVoices)
            c.SetParameterNormalized(p, 0.7f);
        // The value is read back and not assumed to be 0.7, since a stepped parameter may settle
        // on a nearby value. Each entry is recorded right after its own change, so the test also
        // requires that setting a later parameter doesn't move an earlier one.
        was[size_t(p)] = c.GetParameterNormalized(p);
    }
    ResetMelodrumChannel(c, 4);
    for (int32_t p = 0; p < kMelodrumParamCount; ++p) {
        // The lower bound is needed because global parameters also report a channel number. The
        // channel is counted from 0, so 4 is the one shown to users as 5. DefaultValue is compared
        // with the normalized value, not with the one GetParameter returns.
        const bool channel5 = own(p) && p >= kFirstChannelParam && c.GetParameterChannel(p) == 4;
        EXPECT_FLOAT_EQ(c.GetParameterNormalized(p), channel5 ? c.ParamInfo(p).DefaultValue : was[size_t(p)]) << p;
    }
}

TEST(Melodrum, TheEditorHasAPagePerChannelAndTheCmdMenuResets)
{
    TSampler sampler;
    Rig rig(sampler);
    TMIDIMultiChannelSynth& c = *rig.C;
    ASSERT_GE(c.MainPanel, 0);
    EXPECT_EQ(c.Panels[size_t(c.MainPanel)]->Caption, "Melodrum");
    // Every channel's controls sit on that channel's page or its two sub-panels.
    for (int32_t ch : {0, 15}) {
        const TParamInfo& volume = c.ParamInfo(ChannelParam(ch, ChannelOffset::Vol));
        // The panel number is used as an index right after this, and a negative one would turn
        // into a huge size_t, so the test stops here if the control sits on no panel.
        ASSERT_GE(volume.ControlPanel, 0);
        EXPECT_EQ(c.Panels[size_t(volume.ControlPanel)]->Caption, "MIDI Channel " + std::to_string(ch + 1));
        EXPECT_EQ(volume.ControlLabel, "Volume");
        const TParamInfo& modFrq = c.ParamInfo(ChannelParam(ch, ChannelOffset::ModFrq));
        EXPECT_EQ(c.Panels[size_t(modFrq.ControlPanel)]->Caption, "Mod Wheel");
        const TParamInfo& fltEnv = c.ParamInfo(ChannelParam(ch, ChannelOffset::ModFltEnv));
        EXPECT_EQ(c.Panels[size_t(fltEnv.ControlPanel)]->Caption, "Modulation Envelope");
    }
    EXPECT_EQ(c.ParamInfo(TMIDIMultiChannelSynth::kMaxPoly).ControlPanel, c.MainPanel);
    // Opening the editor for a channel shows that channel's page.
    ShowMelodrumChannel(c, 4);
    const int32_t page5 = c.ParamInfo(ChannelParam(4, ChannelOffset::Vol)).ControlPanel;
    const int32_t page1 = c.ParamInfo(ChannelParam(0, ChannelOffset::Vol)).ControlPanel;
    // A page is visible when the active page number it holds equals its own index, so both the
    // shown and the hidden page have to be updated when the editor switches channels.
    auto shown = [&](int32_t p) { return c.Panels[size_t(p)]->ActivePage == c.Panels[size_t(p)]->PageIndex; };
    EXPECT_TRUE(shown(page5));
    EXPECT_FALSE(shown(page1));
    ShowMelodrumChannel(c, 0);
    EXPECT_TRUE(shown(page1));
    EXPECT_FALSE(shown(page5));
    TMenuItemModel menu;
    FillMelodrumCommands(c, menu);
    ASSERT_EQ(menu.Items.size(), 3u);
    EXPECT_EQ(menu.Items[0]->Caption, "Reset All Channels");
    EXPECT_EQ(menu.Items[2]->Caption, "Reset Globals");
    ASSERT_EQ(menu.Items[1]->Items.size(), 16u);
    // Three values are moved off their defaults, one for each scope: the channel to be reset, a
    // neighbouring channel and a global. Each click below may restore only the values of its own
    // scope.
    c.SetParameter(KeyAddParam(4), 7);
    c.SetParameter(KeyAddParam(5), 7);
    c.SetParameter(TMIDIMultiChannelSynth::kMaxPoly, 3);
    const TMenuItemModel& five = *menu.Items[1]->Items[4];
    EXPECT_EQ(five.Caption, "5");
    // The handler receives the clicked item as its argument. Position 4 in the submenu carries the
    // caption "5" and resets channel index 4, whose KeyAdd returns to 0.
    five.OnClick(five);
    EXPECT_EQ(c.GetParameterInt(KeyAddParam(4)), 0);
    EXPECT_EQ(c.GetParameterInt(KeyAddParam(5)), 7);
    EXPECT_EQ(c.GetParameterInt(TMIDIMultiChannelSynth::kMaxPoly), 3);
    // Resetting the globals brings MaxPoly back to 120 but leaves the 7 on channel index 5.
    menu.Items[2]->OnClick(*menu.Items[2]);
    EXPECT_EQ(c.GetParameterInt(TMIDIMultiChannelSynth::kMaxPoly), 120);
    EXPECT_EQ(c.GetParameterInt(KeyAddParam(5)), 7);
}

TEST(Melodrum, ControllersAndNamesOfTheCard)
{
    TSampler sampler;
    Rig rig(sampler);
    TMIDIMultiChannelSynth& c = *rig.C;
    c.ResetControllerMapToDefaults();
    const std::pair<int32_t, const char*> names[] = {
        {70, "Variation"}, {74, "Cutoff"}, {79, "ResetSamplePos"}, {88, "DelayLevel"}, {90, "XFilterLevel"}};
    for (auto [cc, name] : names) {
        const TCCMapping* entry = c.CtrlMap->GetController(cards::kKindCC, cc);
        ASSERT_NE(entry, nullptr) << cc;
        EXPECT_EQ(entry->Label, name);
    }
    // Each channel's " ModFrq" and " ModModDepth" answer an NRPN of their own.
    std::vector<int32_t> nrpnTargets;
    // The lookup tries each number in turn and gathers only targets that are parameters. A target
    // that appears twice fails the count of exactly 1 below, as does a missing one.
    for (int32_t n = 0; n < 4096; ++n)
        if (const TCCMapping* entry = c.CtrlMap->GetController(cards::kKindNRPN, n))
            for (const TParamCtrl& t : entry->Targets)
                if (t.TargetKind == cards::kTargetParameter) nrpnTargets.push_back(t.Target);
    for (int32_t ch = 0; ch < kMidiChannels; ++ch)
        for (ChannelOffset g : {ChannelOffset::ModFrq, ChannelOffset::ModModDepth})
            EXPECT_EQ(std::count(nrpnTargets.begin(), nrpnTargets.end(), ChannelParam(ch, g)), 1)
                << ch << " " << int32_t(g);
    // A channel's instrument name follows its bank and program; "empty" shows blank.
    TSamplerBank* bank = sampler.Banks.NewBank(5, 0);
    // The names test two clean-ups: trailing blanks are cut, and the word for an unused preset is
    // recognised in capitals too.
    for (const char* name : {"Warm Pad  ", "EMPTY"}) {
        TSBPreset* p = bank->Presets.AddPreset();
        p->SetName(name);
        // The preset has already been added when the count is taken, so the first gets program 0
        // and the second program 1.
        p->SetProgram(int16_t(bank->Presets.Count() - 1));
    }
    bank->Refresh();
    sampler.Banks.RebuildGlobalMap();
    c.SetParameter(ChannelParam(3, ChannelOffset::Bank), 5);
    c.SetParameter(ChannelParam(3, ChannelOffset::Patch), 0);
    EXPECT_EQ(c.GetChannelInstrumentName(3), "Warm Pad");
    c.SetParameter(ChannelParam(3, ChannelOffset::Patch), 1);
    EXPECT_EQ(c.GetChannelInstrumentName(3), "");
    // Channels run from 0 to 15, so 16 is the first number past the end. It must give an empty
    // name and not read beyond the channel array.
    EXPECT_EQ(c.GetChannelInstrumentName(16), "");
    std::string text;
    // Channel 3 has just been switched to the preset with the blank name, so "Warm Pad" can come
    // only from the numbers passed in the call. A null text pointer is answered with 0.
    EXPECT_EQ(c.Perform(TMIDIMultiChannelSynth::kAskProgramName, &text, 3, 0, 5), 1);
    EXPECT_EQ(fnd::TrimBlanks(text), "Warm Pad");
    EXPECT_EQ(c.Perform(TMIDIMultiChannelSynth::kAskProgramName, nullptr, 3, 0, 5), 0);
}

struct HostLog : cards::CardHost {
    std::vector<int32_t> Opcodes;
    void HostCallback(TDSPPLuginX*, int32_t Opcode, float, float, float, void*) override { Opcodes.push_back(Opcode); }
};

TEST(Melodrum, ChangedBanksStopTheNotesAndReselectAtTheNextNote)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Rig rig(sampler);
    HostLog host;
    rig.C->Host = &host;
    rig.On(1, 60);
    rig.Render(2);
    // The notification must silence the held note, tell the host that the bank changed and mark
    // the player of every voice, sounding or idle, so that it selects its source anew.
    EXPECT_EQ(rig.C->Perform(TMIDIMultiChannelSynth::kNotifyBanksChanged, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(rig.Playing(1, 60), nullptr);
    EXPECT_NE(std::find(host.Opcodes.begin(), host.Opcodes.end(), TMIDIMultiChannelSynth::kHostBankChanged),
              host.Opcodes.end());
    for (int32_t i = 0; i < int32_t(rig.C->Voices.size()); ++i)
        EXPECT_EQ(rig.C->ChannelVoice(i)->Player->SourcePending, 1) << i;
    // The host object is declared after the rig and so is destroyed before it. Clearing the
    // pointer keeps the card from calling a dead host while it is being destroyed.
    rig.C->Host = nullptr;
    // Interpolation quality reaches every voice's player.
    rig.C->SetParameter(TMIDIMultiChannelSynth::kInterpQuality, 3);
    for (int32_t i = 0; i < int32_t(rig.C->Voices.size()); ++i)
        EXPECT_EQ(rig.C->ChannelVoice(i)->Player->Interpolation, 3) << i;
}

TEST(Melodrum, RoutingToPortsAndEffects)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    struct Case {
        const char* what;
        int32_t port;
        int32_t fxMode;
        float reverbAmount;
        bool mainSounds, port2Sounds;
    };
    // The port parameter accepts values up to 15, more than there are outputs, so a number past
    // the last port has to fall back to the main mix and not lose the sound.
    const Case cases[] = {
        {"main mix", 0, 1, 0, true, false},
        {"port 2 (5+6) bypasses the FX rack and the main output", 2, 1, 0, false, true},
        {"port 7 does not exist: the main mix", 7, 1, 0, true, false},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.what);
        Rig rig(sampler);
        rig.C->SetParameter(OutputPortParam(3), float(x.port));
        rig.On(3, 60);
        rig.Render(5);
        // The two checks listen to successive stretches of the same held note, first on the main
        // output and then on port 2. The five blocks before them let the note get going.
        EXPECT_EQ(Rms(rig.Render(50, 0)) > 0.001, x.mainSounds);
        EXPECT_EQ(Rms(rig.Render(50, 2)) > 0.001, x.port2Sounds);
    }
    // "None" plays the channels dry; "PerChan" feeds the reverb only with channels that send to it.
    auto render = [&](int32_t mode, float amount) {
        // Each run starts with a new card, so no reverb tail from an earlier run can leak into the
        // comparison.
        Rig rig(sampler);
        rig.C->SetParameter(kFirstFXParam, 1);      // the FX rack's power
        rig.C->SetParameter(kFirstFXParam + 12, 1); // "Reverb On"
        rig.C->SetParameter(TMIDIMultiChannelSynth::kChanFXMode, float(mode));
        rig.C->SetParameter(ChannelParam(3, ChannelOffset::ReverbAmt), amount);
        rig.On(3, 60);
        std::vector<float> out = rig.Render(200);
        return out;
    };
    const std::vector<float> dry = render(0, 1000);
    const std::vector<float> unsent = render(2, 0);
    const std::vector<float> sent = render(2, 1000);
    // The match is exact, sample for sample: a channel that sends nothing in mode 2 must not be
    // touched by the rack at all. The level check at the end rules out that the two are equal only
    // because both are silent.
    EXPECT_EQ(dry, unsent);
    EXPECT_NE(sent, unsent);
    EXPECT_GT(Rms(dry), 0.001);
}

TEST(Melodrum, ASineNoteSoundsAtItsPitchOnItsChannel)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Rig rig(sampler);
    rig.C->SetParameter(ChannelParam(6, ChannelOffset::Crs), 12);
    rig.On(6, 57);
    rig.Render(50);
    TMultiChannelVoice* v = rig.Playing(6, 57);
    ASSERT_NE(v, nullptr);
    // Coarse tuning adds 12 semitones to key 57, which gives 69. The voice is still looked up by
    // the received key.
    EXPECT_NEAR(v->Player->Pitch, 69.0f, 0.01f);
    EXPECT_GT(Rms(rig.Render(100)), 0.01);
}

TEST(Melodrum, ChunksRoundTripAndDamagedOnesChangeNothing)
{
    TSampler sampler;
    Rig a(sampler), b(sampler);
    a.C->SetParameter(ChannelParam(5, ChannelOffset::ModFltEnv), 250);
    a.C->SetParameter(KeyAddParam(7), -5);
    a.C->SetProgramName(a.C->CurrentProgram, "Band");
    // Both chunk forms are tried, the single program and the whole bank. Writing the loaded card
    // out again must give the same bytes, which covers every stored value without naming any.
    for (const bool single : {true, false}) {
        TMemoryStream out;
        a.C->WriteChunk(out, single);
        const std::vector<uint8_t> bytes = out.Bytes();
        TMemoryStream in(bytes);
        b.C->ReadChunk(in, int64_t(bytes.size()), single);
        b.Render(1);
        TMemoryStream again;
        b.C->WriteChunk(again, single);
        EXPECT_EQ(again.Bytes(), bytes);
    }
    EXPECT_EQ(b.C->GetParameterInt(KeyAddParam(7)), -5);
    // Cut short: refused, and the card keeps what it had.
    for (const bool single : {true, false}) {
        TMemoryStream before, cut;
        b.C->WriteChunk(before, single);
        // The source card now differs from the target, so a cut chunk that was applied even in
        // part could change the target's bytes and fail the comparison below.
        a.C->SetParameter(KeyAddParam(7), 9);
        a.C->WriteChunk(cut, single);
        std::vector<uint8_t> bytes = cut.Bytes();
        bytes.resize(bytes.size() / 2);
        {
            tlv_test::MessageLog quiet;
            TMemoryStream in(bytes);
            // The exception is allowed but not required. What decides is that the card writes the
            // same chunk after the attempt as before; an exception of any other type fails the
            // test.
            try {
                b.C->ReadChunk(in, int64_t(bytes.size()), single);
            } catch (const EStreamError&) {
                // refused as damaged
            }
        }
        TMemoryStream after;
        b.C->WriteChunk(after, single);
        EXPECT_EQ(after.Bytes(), before.Bytes()) << single;
    }
    TMemoryStream good;
    a.C->WriteChunk(good, false);
    TMIDIMultiChannelSynth& card = *b.C;
    tlv_test::FuzzInChild(good.Bytes(), 132, tlv_test::FuzzRounds(100), [&card](const std::vector<uint8_t>& bytes) {
        tlv_test::MessageLog quiet;
        TMemoryStream s(bytes);
        try {
            card.ReadChunk(s, int64_t(bytes.size()), false);
        } catch (const EStreamError&) {
            // refused as damaged
        }
        // A damaged chunk may be accepted or refused, but either way the card must keep its full
        // set of parameters, since the rest of the code indexes by that count.
        return card.ParameterCount == kMelodrumParamCount;
    });
}

// Voices of the main mix without sends mix their zones straight into it; every other voice
// renders its own block first. The two paths give the same blocks: sample for sample where a
// voice has one zone, within float rounding where its zones are summed in another order.
TEST(Melodrum, TheDirectMixEqualsTheVoicesOwnBlocks)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    TSampler gm, layered;
    ASSERT_EQ(gm.Banks.LoadBank(tlv_test::kTimGM6mb, 0, false), 0);
    tlv_test::AddLayeredSineBank(layered, 3);
    struct Case {
        const char* what;
        int32_t bank;
        int16_t channel, program, key;
        int32_t port, fxMode;
        float reverbAmount;
    };
    const Case cases[] = {
        {"main mix, FX rack off", 0, 0, 0, 60, 0, 0, 0},
        {"main mix, PerChan without a send", 0, 3, 48, 67, 0, 2, 0},
        {"main mix, PerChan sending to the reverb", 0, 3, 48, 67, 0, 2, 1000},
        {"port 2 (5+6)", 0, 3, 48, 67, 2, 2, 1000},
        {"drums channel", 0, 9, 0, 38, 0, 1, 0},
        {"drums channel on port 1 (3+4)", 0, 9, 0, 42, 1, 0, 0},
        {"three zones on the main mix", kSineBank, 5, 0, 60, 0, 0, 0},
    };
    // The zones field holds the largest number of zones seen sounding at once in any single voice.
    // It decides further down whether the two renders must match exactly or only within rounding.
    struct Render {
        std::vector<float> main, port;
        int32_t zones = 0;
    };
    auto render = [&](const Case& x, bool ownBlocks) {
        std::unique_ptr<TMIDIMultiChannelSynth> c(dynamic_cast<TMIDIMultiChannelSynth*>(*MelodrumRizudUdivMain()));
        c->Sampler = x.bank == kSineBank ? &layered : &gm;
        c->Initialize();
        c->SetParameter(TMIDIMultiChannelSynth::kVoices, 5);
        c->SetParameter(kFirstFXParam, 1);      // the FX rack's power
        c->SetParameter(kFirstFXParam + 12, 1); // "Reverb On"
        c->SetParameter(TMIDIMultiChannelSynth::kChanFXMode, float(x.fxMode));
        c->SetParameter(ChannelParam(x.channel, ChannelOffset::ReverbAmt), x.reverbAmount);
        c->SetParameter(OutputPortParam(x.channel), float(x.port));
        c->SetParameter(ChannelParam(x.channel, ChannelOffset::Bank), float(x.bank));
        // The flag chooses the path: set, voices go through a block of their own; clear, those
        // that qualify mix straight into the output. Everything else in the two runs is the same.
        c->MixThroughWorkBuffer = ownBlocks;
        c->ProcessBlock();
        c->ReceiveMidi({kProgram, x.program, 0, x.channel});
        c->ReceiveMidi({kProgram, 24, 0, 1});
        // A voice of another channel on the main mix shares every block with the case's.
        c->ReceiveMidi({kNoteOn, 52, 90, 1});
        c->ReceiveMidi({kNoteOn, x.key, 110, x.channel});
        Render r;
        for (int32_t b = 0; b < 300; ++b) {
            // Releasing the note halfway lets the comparison cover the held sound as well as the
            // release.
            if (b == 150) c->ReceiveMidi({kNoteOff, x.key, 0, x.channel});
            c->ProcessBlock();
            for (int32_t i = 0; i < int32_t(c->Voices.size()); ++i)
                if (TMultiChannelVoice* v = c->ChannelVoice(i); v && v->State != kVoiceFree)
                    if (auto* p = dynamic_cast<TDSPSamplerInstr*>(v->Player.get()))
                        r.zones = std::max(r.zones, int32_t(p->Active.size()));
            const float* m = c->OutputBlock(0);
            // Cases on the main mix have no port of their own, so port 1 is recorded in its place.
            // It has to be silent, which is what the check of the port level expects for them.
            const float* o = c->OutputBlock(std::max(x.port, 1));
            r.main.insert(r.main.end(), m, m + 2 * c->Frames());
            r.port.insert(r.port.end(), o, o + 2 * c->Frames());
        }
        return r;
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.what);
        const Render direct = render(x, false), own = render(x, true);
        // This holds for the port cases too, because the extra note on channel 1 always plays on
        // the main mix.
        EXPECT_GT(Rms(direct.main), 0.001);
        EXPECT_EQ(Rms(direct.port) > 0.001, x.port > 0);
        ASSERT_EQ(direct.main.size(), own.main.size());
        // Only the layered bank may put several zones in one voice. If another case did so, it
        // would slip into the looser comparison unnoticed.
        EXPECT_EQ(direct.zones > 1, x.bank == kSineBank);
        if (direct.zones == 1) {
            EXPECT_EQ(direct.main, own.main);
            EXPECT_EQ(direct.port, own.port);
        } else {
            for (size_t k = 0; k < direct.main.size(); ++k) {
                ASSERT_NEAR(direct.main[k], own.main[k], 1e-6f) << k;
                ASSERT_NEAR(direct.port[k], own.port[k], 1e-6f) << k;
            }
        }
    }
}

TEST(Melodrum, RenderingNeverAllocatesAlsoAfterAVoicesChange)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Rig rig(sampler);
    for (int16_t ch : {0, 3, 9})
        rig.On(ch, 60);
    // The pool grows from 16 to 64 while three notes are sounding. The change and the later note
    // starts lie outside the counting scope, so the test measures ProcessBlock alone, including
    // the first blocks after the change.
    rig.C->SetParameter(TMIDIMultiChannelSynth::kVoices, 6);
    for (int b = 0; b < 200; ++b) {
        if (b == 100)
            for (int16_t ch : {1, 2, 5})
                rig.On(ch, 64);
        tlv_test::RenderScope scope;
        rig.C->ProcessBlock();
        EXPECT_EQ(scope.Allocations(), 0u) << b;
    }
    // Two to the power of 6 is 64. This confirms that the blocks counted above really covered a
    // change of the pool.
    EXPECT_EQ(int32_t(rig.C->Voices.size()), 64);
}

// A bank loaded from a file has a long name: a note start that asked for its kind through the
// name allocated. Notes on every channel start inside the scope, drums among them.
TEST(Melodrum, NoteStartsOnALoadedSoundFontNeverAllocate)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    TSampler gm;
    ASSERT_EQ(gm.Banks.LoadBank(tlv_test::kTimGM6mb, 0, false), 0);
    std::unique_ptr<TMIDIMultiChannelSynth> c(dynamic_cast<TMIDIMultiChannelSynth*>(*MelodrumRizudUdivMain()));
    c->Sampler = &gm;
    c->Initialize();
    c->ProcessBlock();
    for (int16_t ch = 0; ch < kMidiChannels; ++ch)
        c->ReceiveMidi({kProgram, int16_t(ch * 7), 0, ch});
    c->ProcessBlock();
    double sum = 0;
    for (int b = 0; b < 120; ++b) {
        // The channel and key both follow from the block number, so the note-off below can work
        // them out again for the note of four blocks earlier. Block 52 starts key 40 on channel 4
        // and releases key 36 on channel 0. Only a few keys are held at a time, and all sixteen
        // channels get their turn.
        const int16_t ch = int16_t(b % kMidiChannels), key = int16_t(36 + b % 48);
        tlv_test::RenderScope scope;
        c->ReceiveMidi({kNoteOn, key, 100, ch});
        if (b >= 4) c->ReceiveMidi({kNoteOff, int16_t(36 + (b - 4) % 48), 0, int16_t((b - 4) % kMidiChannels)});
        c->ProcessBlock();
        EXPECT_EQ(scope.Allocations(), 0u) << b;
        const float* o = c->OutputBlock(0);
        for (int32_t i = 0; i < 2 * c->Frames(); ++i)
            sum += double(o[i]) * o[i];
    }
    // Silence would pass the allocation check without starting a single voice, so the notes must
    // also have been heard.
    EXPECT_GT(sum, 1.0);
}

// A SoundFont bank plays under its format's default modulators, an own bank under the card's
// laws: channel volume and expression linear, full volume before any arrives, pan linear.
TEST(Melodrum, SoundFontZonesTakeTheirFormatsVolumeAndPanLaws)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    TSampler gm;
    ASSERT_EQ(gm.Banks.LoadBank(tlv_test::kTimGM6mb, 0, false), 0);
    tlv_test::AddSineBank(gm);
    struct Case {
        const char* what;
        std::vector<std::pair<int16_t, int16_t>> controllers;
        double soundFontLeft, soundFontRight, ownLeft, ownRight; // against volume 127 in the middle
    };
    // A SoundFont squares the controller, so 64 gives (64 / 127)² or about 0.25, against about
    // 0.50 on an own bank. With no volume sent it assumes 100, which gives about 0.62. Its pan
    // keeps the power constant: a side at full is √2 times its level in the middle, where the
    // linear law gives 2.
    const double g100 = (100.0 / 127) * (100.0 / 127), h64 = 64.0 / 127, r2 = std::sqrt(2.0);
    const Case cases[] = {
        {"no volume sent", {}, g100, g100, 1, 1},
        {"volume 127", {{7, 127}}, 1, 1, 1, 1},
        {"volume 64", {{7, 64}}, h64 * h64, h64 * h64, h64, h64},
        {"expression 64", {{7, 127}, {11, 64}}, h64 * h64, h64 * h64, h64, h64},
        {"hard left", {{7, 127}, {10, 0}}, r2, 0, 2, 0},
    };
    // The first 100 blocks are left out so that the note's start doesn't weigh in. The result is
    // the root of a plain sum, not a mean; that is enough because all runs have the same length
    // and only their ratios are used.
    const auto render = [&](int32_t bank, const std::vector<std::pair<int16_t, int16_t>>& controllers) {
        std::unique_ptr<TMIDIMultiChannelSynth> c(dynamic_cast<TMIDIMultiChannelSynth*>(*MelodrumRizudUdivMain()));
        c->Sampler = &gm;
        c->Initialize();
        c->SetParameter(ChannelParam(2, ChannelOffset::Bank), float(bank));
        c->ProcessBlock();
        for (const auto& [number, value] : controllers)
            c->ReceiveMidi({kCC, number, value, 2});
        c->ReceiveMidi({kNoteOn, 60, 127, 2});
        double sum[2] = {};
        for (int32_t b = 0; b < 300; ++b) {
            c->ProcessBlock();
            const float* o = c->OutputBlock(0);
            for (int32_t i = 0; b >= 100 && i < c->Frames(); ++i)
                for (int k = 0; k < 2; ++k)
                    sum[k] += double(o[2 * i + k]) * o[2 * i + k];
        }
        return std::array<double, 2>{std::sqrt(sum[0]), std::sqrt(sum[1])};
    };
    for (const bool soundFont : {true, false}) {
        const int32_t bank = soundFont ? 0 : kSineBank;
        // Each bank is measured against itself at volume 127 and centre pan, so the level of its
        // samples cancels out. The assertion guards the division that follows.
        const auto full = render(bank, {{7, 127}});
        ASSERT_GT(full[0], 0.0);
        for (const Case& x : cases) {
            SCOPED_TRACE(std::string(x.what) + (soundFont ? " on a SoundFont" : " on an own bank"));
            const auto got = render(bank, x.controllers);
            EXPECT_NEAR(got[0] / full[0], soundFont ? x.soundFontLeft : x.ownLeft, 0.02);
            EXPECT_NEAR(got[1] / full[1], soundFont ? x.soundFontRight : x.ownRight, 0.02);
        }
    }
}

// Notes under channel volume, expression and pan, and a snare, each against a piano note with
// no volume sent, as fluidsynth balances them with the same SoundFont.
TEST(Melodrum, AGeneralMidiFilesBalanceIsFluidsynths)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    TLV_NEED_TOOLS("fluidsynth");
    TSampler gm;
    ASSERT_EQ(gm.Banks.LoadBank(tlv_test::kTimGM6mb, 0, false), 0);
    // The output goes beside the test program, found through Linux's link to the running
    // executable, so it doesn't depend on the current directory.
    const std::filesystem::path out =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "melodrum_balance";
    std::filesystem::create_directories(out);
    const std::string script = tlv_test::SourcePath("tests/sampler/gm_balance.py"),
                      midi = (out / "balance.mid").string();
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, script, "write", midi}), 0);
    std::string text;
    // The same script writes the MIDI file and lists its events as text, so the card and
    // fluidsynth play identical notes and controllers.
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, script, "events", midi}, &text), 0);
    struct Event {
        int32_t ms;
        std::string kind;
        int32_t channel, number, value;
    };
    std::vector<Event> events;
    std::istringstream in(text);
    for (Event e; in >> e.ms >> e.kind >> e.channel >> e.number >> e.value;)
        events.push_back(e);
    ASSERT_FALSE(events.empty());
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        std::unique_ptr<TMIDIMultiChannelSynth> c(dynamic_cast<TMIDIMultiChannelSynth*>(*MelodrumRizudUdivMain()));
        c->Sampler = &gm;
        c->Initialize();
        c->SetSampleRate(rate, -1);
        ASSERT_EQ(c->Info->SampleRate, rate);
        c->ProcessBlock();
        std::vector<float> frames;
        size_t next = 0;
        // Two seconds are added after the last event to let the sound die away. The product is
        // taken in 64 bits, since milliseconds times 96000 passes the 32-bit limit after about 22
        // seconds.
        const int64_t length = int64_t(events.back().ms + 2000) * rate / 1000;
        for (int64_t frame = 0; frame < length; frame += c->Frames()) {
            // Events go in at block starts, once their frame has been reached, so each is late by
            // less than one block. At 44100 an event at 10 ms belongs to frame 441 and waits for
            // the first block that starts there or later. The list has to be sorted by time,
            // because the loop stops at the first event still to come.
            for (; next < events.size() && int64_t(events[next].ms) * rate / 1000 <= frame; ++next) {
                const Event& x = events[next];
                const auto ch = int16_t(x.channel), n = int16_t(x.number), v = int16_t(x.value);
                // A kind that is none of the three named ones gets status 0 and is sent as a
                // program change with bank 0 and its number as the program.
                const int16_t status = x.kind == "on" ? kNoteOn : x.kind == "off" ? kNoteOff : x.kind == "cc" ? kCC : 0;
                if (status != 0)
                    c->ReceiveMidi({status, n, v, ch});
                else
                    c->ReceiveMidi({kProgram, 0, n, ch});
            }
            c->ProcessBlock();
            const float* o = c->OutputBlock(0);
            frames.insert(frames.end(), o, o + 2 * c->Frames());
        }
        const std::string raw = (out / ("card" + std::to_string(rate) + ".f32")).string();
        tlv_test::WriteFileBytes(raw,
                                 std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(frames.data()),
                                                      reinterpret_cast<const uint8_t*>(frames.data() + frames.size())));
        const std::string fluid = (out / ("fluidsynth" + std::to_string(rate) + ".wav")).string();
        // Reverb and chorus are switched off with -R 0 and -C 0 so that only the notes' own levels
        // are compared, and the float output avoids clipping and rounding to integers.
        ASSERT_EQ(tlv_test::RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-O", "float", "-r",
                                        std::to_string(rate), "-F", fluid, tlv_test::kTimGM6mb, midi}),
                  0);
        std::string report;
        const int rc = tlv_test::RunProgram(
            {tlv_test::kSystemPython, script, "compare", raw, std::to_string(rate), fluid}, &report);
        EXPECT_EQ(rc, 0) << report;
        // The report must also have ten lines, so a comparison that succeeded on fewer
        // measurements doesn't pass.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 10) << report;
    }
}

// A new card holds 256 sounding voices, however they fall on the channels, before a note
// steals one.
TEST(Melodrum, NoVoiceIsStolenBelow256SoundingVoices)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    struct Spread {
        const char* what;
        int16_t channels;
    };
    // On three channels each gets at most 86 of the 256 notes, which stays below the default
    // MaxPoly of 120. Fewer channels would run into that limit first and steal for a different
    // reason.
    for (const Spread s : {Spread{"on every channel", 16}, Spread{"on three channels", 3}}) {
        SCOPED_TRACE(s.what);
        // The card is built without the rig, which would cut the pool to 16 voices. The default
        // Voices value of 8 is what gives 256.
        std::unique_ptr<TMIDIMultiChannelSynth> c(dynamic_cast<TMIDIMultiChannelSynth*>(*MelodrumRizudUdivMain()));
        c->Sampler = &sampler;
        c->Initialize();
        for (int32_t ch = 0; ch < kMidiChannels; ++ch) {
            c->SetParameter(ChannelParam(ch, ChannelOffset::Bank), float(kSineBank));
            c->SetParameter(ChannelParam(ch, ChannelOffset::IsPerc), 0);
        }
        c->ProcessBlock();
        // The same walk over the pool serves both questions: with false it counts sounding voices
        // that are not marked for stealing, with true those that are. Free voices are in neither
        // count.
        const auto count = [&](bool stolen) {
            int32_t n = 0;
            for (int32_t i = 0; i < int32_t(c->Voices.size()); ++i)
                if (TVORNVoice* v = c->Voice(i); v && v->State != kVoiceFree && (v->StealMark == 1) == stolen) ++n;
            return n;
        };
        // Keys on one channel repeat only after 128 notes: no note takes its own key's voice.
        for (int32_t k = 0; k < 256; ++k) {
            c->ReceiveMidi({kNoteOn, int16_t(k / s.channels % 128), 100, int16_t(k % s.channels)});
            // A block is rendered after every sixteenth note. The last one follows note 255, so
            // every note has been through a block before the counts are taken.
            if (k % 16 == 15) c->ProcessBlock();
        }
        EXPECT_EQ(count(false), 256);
        EXPECT_EQ(count(true), 0);
        // The next note sounds in place of the oldest.
        c->ReceiveMidi({kNoteOn, 127, 100, 15});
        c->ProcessBlock();
        int32_t newest = 0;
        for (int32_t i = 0; i < int32_t(c->Voices.size()); ++i)
            if (TVORNVoice* v = c->Voice(i); v && v->State == kVoiceHeld && v->Channel == 15 && v->Key == 127) ++newest;
        EXPECT_EQ(newest, 1);
    }
}

} // namespace
