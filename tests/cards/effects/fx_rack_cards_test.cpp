/*
 * Tests the UniversalFX, AudioChannel and Wavedrum cards, which share the roles of one effects
 * rack. UniversalFX listens to a Source that has to run before the card in each block. The other
 * two get clips from WriteTrack, which fills the buffers of GetTrackAudioBuffers before Process or
 * ProcessBlock turns them into OutputBlock. The block number given there has to change with every
 * block, because the first write under a new number replaces the old sound. Controllers arrive
 * through ReceiveMidi, and the tests read their effect from the gains, the strips or the sound.
 * Further tests cover the parameter tables, stored chunks and allocation while rendering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/effect_card_driver.h"
#include "cards/effects/audio_channel_base.h"
#include "support/seeded_noise.h"
#include "foundation/streams.h"
#include "foundation/stream_helpers.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"
#include "platform/user_interface.h"
#include "render_scope.h"
#include "synthengine/fx_rack.h"
#include "synthengine/fx_roles.h"

namespace {

using efx_test::CardDriver;
using efx_test::Noise;

// Frames in one block, one millisecond at 44100 Hz. Clips and output blocks are interleaved
// stereo, so each holds 2 x 44 floats.
constexpr int32_t kFrames = 44;

// Sends one control change to the card. Channel counts from 0, so 1 is what the tests call channel
// 2.
void Controller(TDSPPLuginX& Card, int32_t Channel, int32_t Number, int32_t Value)
{
    TCardMidiEvent e;
    e.Kind = cards::kKindCC;
    e.Number = int16_t(Number);
    e.Value = int16_t(Value);
    e.Channel = int16_t(Channel);
    Card.ReceiveMidi(e);
}

// The sequencer's part for one track in one block: its clip block scaled by the channel's
// gains, overwriting on the first write of the block and adding afterwards.
void WriteTrack(TDSPPLuginX& Card, int32_t Block, int32_t Channel, const float* Clip)
{
    // Both start as null so that the check below catches a call that hands out no buffers.
    float *l = nullptr, *r = nullptr;
    // True means that the buffers still hold an earlier block, so the loop must not add to their
    // contents.
    const bool first = Card.GetTrackAudioBuffers(Block, Channel, l, r);
    ASSERT_TRUE(l && r);
    float gl = 0, gr = 0;
    // The gains are read anew for every block, so a controller sent between two blocks acts from
    // the next clip on.
    Card.ChannelStripGains(Channel, gl, gr);
    for (int32_t i = 0; i < kFrames; ++i) {
        // The clip is interleaved while the card's left and right buffers are separate.
        l[i] = (first ? 0.0f : l[i]) + Clip[2 * i] * gl;
        r[i] = (first ? 0.0f : r[i]) + Clip[2 * i + 1] * gr;
    }
}

// Copies the port's current block, so the result stays as it is when the card renders the next
// one.
std::vector<float> Out(TDSPPLuginX& Card, int32_t Port = 0)
{
    return {Card.OutputBlock(Port), Card.OutputBlock(Port) + 2 * kFrames};
}

// Exact zeros only, not merely quiet; an empty vector counts as silent.
bool Silent(const std::vector<float>& V)
{
    return std::all_of(V.begin(), V.end(), [](float x) { return x == 0.0f; });
}

TEST(FXRackCards, Identities)
{
    struct Case {
        efx_test::Factory Make;
        const char* Name;
        // Four letters and the terminator of the literal; only the letters go into the FourCC.
        char Id[5];
        uint8_t Kind;
        int32_t Count, Help, Width, Height;
    };
    const Case cases[] = {
        {efx::UniversalFXRizudUdivMain, "UniversalFX", "UVXF", cards::kKindEffect, 327, 4102, 772, 314},
        {efx::AudioChannelRizudUdivMain, "AudioChannel", "AcNh", cards::kKindInstrument, 341, 4114, 772, 420},
        {efx::WavedrumRizudUdivMain, "Wavedrum", "WdRm", cards::kKindInstrument, 638, 4135, 772, 434},
    };
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(card->EffectName, c.Name);
        EXPECT_EQ(card->UniqueID, FourCC(c.Id[0], c.Id[1], c.Id[2], c.Id[3]));
        EXPECT_EQ(card->GetKind(), c.Kind);
        EXPECT_EQ(card->ParameterCount, c.Count);
        EXPECT_EQ(card->HelpContext, c.Help);
        EXPECT_EQ(card->EditorWidth, c.Width);
        EXPECT_EQ(card->EditorHeight, c.Height);
        // Here the instruments are the cards that take tracks, and the plain effect is not.
        EXPECT_EQ(card->IsAudioChannelCard(), c.Kind == cards::kKindInstrument);
    }
    CardDriver drum(efx::WavedrumRizudUdivMain);
    ASSERT_EQ(drum->AudioOutputs.size(), 6u);
    // The captions number the single outputs from 1: the first pair is "1+2" and the sixth
    // "11+12".
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ(drum->AudioOutputs[k].OutputChannel->Caption,
                  std::to_string(2 * k + 1) + "+" + std::to_string(2 * k + 2));
}

// Every FX role at its parameter, with the rack's name; the cards' own parameters by index.
TEST(FXRackCards, ParameterTables)
{
    // Role r sits at First + r, except for roles 315 and 316, which have their own places. On
    // UniversalFX and AudioChannel these simply continue the row (10 + 315 = 325, 24 + 315 = 339).
    // On Wavedrum the card's own parameters begin at 339, so the two roles come after them, at 636
    // and 637.
    struct Placement {
        efx_test::Factory Make;
        int32_t First, Role315, Role316;
    };
    const auto& roles = synth::RoleTable();
    for (const Placement& p : {Placement{efx::UniversalFXRizudUdivMain, 10, 325, 326},
                               Placement{efx::AudioChannelRizudUdivMain, 24, 339, 340},
                               Placement{efx::WavedrumRizudUdivMain, 24, 636, 637}}) {
        CardDriver card(p.Make);
        SCOPED_TRACE(card->EffectName);
        for (int32_t r = 0; r < synth::kRoleCount; ++r) {
            const int32_t at = r == 315 ? p.Role315 : r == 316 ? p.Role316 : p.First + r;
            // Stops at the first wrong name, because one shifted entry would make all the
            // following ones fail as well.
            ASSERT_EQ(card->ParamInfo(at).Name, roles[size_t(r)].Name) << r;
        }
    }
    CardDriver ufx(efx::UniversalFXRizudUdivMain);
    // A name written out, role 290 on this card. The loop above compares two tables and would not
    // notice a change made to both.
    EXPECT_EQ(ufx->ParamInfo(300).Name, "FX Process Type");

    struct Own {
        efx_test::Factory Make;
        int32_t Index;
        const char* Name;
        int16_t Kind;
        float Min, Max, Default;
    };
    // Wavedrum has 18 parameters for each of its 16 channels, at 348 + 18 x channel + offset with
    // the channel counted from 0. "Ch3OutputIndex" is 348 + 36 + 11 = 395, and the last one, of
    // channel 16, is 348 + 270 + 17 = 635, just before the two last roles.
    const Own own[] = {
        {efx::AudioChannelRizudUdivMain, 10, "Flt1 On", 11, 0, 1, 0},
        {efx::AudioChannelRizudUdivMain, 12, "Flt1 C", 49, 10, 16384, 4096},
        {efx::AudioChannelRizudUdivMain, 15, "Flt2", 11, 0, 1, 0},
        {efx::AudioChannelRizudUdivMain, 19, "Flt2 B", 34, 1, 1000, 1},
        {efx::AudioChannelRizudUdivMain, 20, "PitchShift Mode", 11, 0, 16, 0},
        {efx::AudioChannelRizudUdivMain, 23, "PitchShift ShiftFrq", 83, 0, 1000, 400},
        {efx::WavedrumRizudUdivMain, 339, "GlobalCutoff", 75, 0, 2000, 1000},
        {efx::WavedrumRizudUdivMain, 341, "ChanFXMode", 8, 0, 16, 0},
        {efx::WavedrumRizudUdivMain, 347, "XFilterLevel", 60, -1000, 1000, 0},
        {efx::WavedrumRizudUdivMain, 348, "Ch1Vol", 75, -1502, 1502, 1000},
        {efx::WavedrumRizudUdivMain, 348 + 18 * 2 + 11, "Ch3OutputIndex", 8, 0, 15, 0},
        {efx::WavedrumRizudUdivMain, 348 + 18 * 7 + 4, "Ch8Flt1 C", 59, 0, 1000, 900},
        {efx::WavedrumRizudUdivMain, 635, "Ch16XFilterAmt", 59, 0, 1000, 0},
    };
    for (const Own& o : own) {
        CardDriver card(o.Make);
        SCOPED_TRACE(o.Name);
        const TParamInfo& p = card->ParamInfo(o.Index);
        EXPECT_EQ(p.Name, o.Name);
        EXPECT_EQ(p.Kind, o.Kind);
        EXPECT_EQ(p.Min, o.Min);
        EXPECT_EQ(p.Max, o.Max);
        // The default is what a new card reports for the parameter, so this checks the live value
        // as well as the table.
        EXPECT_NEAR(card->GetParameter(o.Index), o.Default, 1e-3f);
    }
    CardDriver drum(efx::WavedrumRizudUdivMain);
    std::string text;
    // The text belongs to the value passed in, not to the card's current setting: mode 2 reads
    // "PerChan", and output index 5 is the sixth pair, "11+12".
    drum->GetParameterDisplay(8, 341, text, 2);
    EXPECT_EQ(text, "PerChan");
    drum->GetParameterDisplay(8, 348 + 11, text, 5);
    EXPECT_EQ(text, "11+12");
}

// Programs stored before version 12 take the two last roles at their defaults.
TEST(FXRackCards, OldProgramsResetTheTwoLastRoles)
{
    struct Case {
        efx_test::Factory Make;
        int32_t A, B;
    };
    for (const Case& c : {Case{efx::UniversalFXRizudUdivMain, 325, 326}, Case{efx::AudioChannelRizudUdivMain, 339, 340},
                          Case{efx::WavedrumRizudUdivMain, 636, 637}}) {
        // 0: the chunk as written now.
        for (int32_t version : {11, 0}) {
            // Every version starts from a new card, with values stored in program 0 and not in the
            // live parameters.
            CardDriver card(c.Make);
            SCOPED_TRACE(card->EffectName + " " + std::to_string(version));
            card->SetProgramName(0, "Old");
            card->SetProgramParameter(0, c.A, 700);
            card->SetProgramParameter(0, c.B, 3);
            TMemoryStream s;
            card->WriteChunk(s, true);
            std::vector<uint8_t> chunk = s.Bytes();
            // Makes sure that the four-letter tag is where the version patch below expects it.
            ASSERT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "PgCn");
            if (version > 0) {
                // The version is a 16-bit number right after the tag, at byte 4. Writing it
                // through a stream gives it the byte order of the chunk itself.
                TMemoryStream v;
                WriteInt16(v, int16_t(version));
                std::copy(v.Bytes().begin(), v.Bytes().end(), chunk.begin() + 4);
            }
            CardDriver old(c.Make);
            TMemoryStream in(chunk);
            // The result is the number of bytes read, so a chunk of the old version still has to
            // be consumed to its end.
            ASSERT_EQ(old->ReadChunk(in, in.Size(), true), int64_t(chunk.size()));
            // Supplies the defaults to compare with, so the test does not depend on their numbers.
            CardDriver fresh(c.Make);
            if (version > 0) {
                EXPECT_EQ(old->GetProgramParameter(0, c.A), fresh->GetProgramParameter(0, c.A));
                EXPECT_EQ(old->GetProgramParameter(0, c.B), fresh->GetProgramParameter(0, c.B));
            } else {
                // The same chunk with its version untouched keeps both stored values, which shows
                // that the reset comes from the version alone.
                EXPECT_EQ(old->GetProgramParameter(0, c.A), card->GetProgramParameter(0, c.A));
                EXPECT_EQ(old->GetProgramParameter(0, c.B), card->GetProgramParameter(0, c.B));
            }
        }
    }
}

// A sustained sine at -70 dBFS, well below where cards once took a block for silence, goes
// through the card's effect rack block after block, long past the rack's tail, without a gap;
// also through a reverb, whose tail after the tone decays into silence instead of stopping.
TEST(UniversalFXCard, AQuietSustainedToneGoesThroughWithoutGaps)
{
    for (const bool reverb : {false, true}) {
        SCOPED_TRACE(reverb ? "reverb" : "plain");
        CardDriver card(efx::UniversalFXRizudUdivMain);
        card->SetParameter(10, 1); // FxPower
        // Roles are counted from the card's first one at 10, so this is role 12.
        if (reverb) card->SetParameter(10 + 12, 1); // Reverb On
        efx_test::Source source(*card, card.Rate);
        // 10 to the power -70 / 20 is 0.000316.
        constexpr float kAmplitude = 0.000316f;
        constexpr int32_t kBlocks = 3000;
        // 441 Hz has a period of exactly 100 samples, so the windows of 440 samples checked below
        // hold more than four periods and always contain a peak.
        const std::vector<float> tone = efx_test::Sine(size_t(kFrames) * kBlocks, 441.0f, 44100, kAmplitude);
        std::vector<float> left;
        for (int32_t b = 0; b < kBlocks + 200; ++b) {
            // After the tone the source gets no block for another 200 blocks, so only the card's
            // own tail is left.
            source.Block = b < kBlocks ? tone.data() + size_t(2 * kFrames * b) : nullptr;
            // The source has to run first, so that the card finds this block's input.
            source.ProcessBlock();
            card->ProcessBlock();
            // The output is collected whether or not the card ran, so a block it skipped would
            // show up as a gap.
            for (int32_t i = 0; i < kFrames; ++i)
                left.push_back(card->OutputBlock(0)[2 * i]);
        }
        // Looks at the ten blocks before b, which is why it starts at 10. A peak below a tenth of
        // the tone's amplitude counts as a gap.
        for (int32_t b = 10; b < kBlocks; ++b) {
            float peak = 0;
            for (int32_t i = 0; i < kFrames * 10; ++i)
                peak = std::max(peak, std::fabs(left[size_t(kFrames * (b - 10) + i)]));
            ASSERT_GT(peak, kAmplitude * 0.1f) << "a gap ending at block " << b;
        }
        if (!reverb) continue;
        // The reverb's tail goes on after the tone.
        float after = 0;
        // The 20 blocks right after the tone, about 20 ms; 1e-6 is 120 dB below full scale.
        for (int32_t i = 0; i < kFrames * 20; ++i)
            after = std::max(after, std::fabs(left[size_t(kFrames * kBlocks + i)]));
        EXPECT_GT(after, 1e-6f);
    }
}

// An impulse through the delay alone: echoes every 400 ms, each the same fraction of the one
// before; the card runs on after its input stops until the rack's tail (the delay plus 100
// blocks) has passed since the last sound, then stops and clears its output.
TEST(UniversalFXCard, DelayEchoesAndTail)
{
    CardDriver card(efx::UniversalFXRizudUdivMain);
    card->SetParameter(10, 1);       // FxPower
    card->SetParameter(10 + 99, 1);  // DlyOn
    card->SetParameter(10 + 100, 0); // milliseconds
    card->SetParameter(10 + 103, 400);
    card->SetParameter(10 + 104, 400);
    card->SetParameter(10 + 109, 60); // feedback
    card->SetParameter(10 + 110, 60);
    efx_test::Source source(*card, card.Rate);
    std::vector<float> impulse(2 * kFrames, 0.0f);
    impulse[0] = impulse[1] = 1.0f;
    constexpr int32_t kBlocks = 8000;
    std::vector<float> left(size_t(kFrames) * kBlocks, 0.0f);
    // Counted by block: the last one the card ran in, and the last one whose left output was above
    // the rack's own sound level.
    int32_t lastProcessed = -1, lastSound = -1;
    for (int32_t b = 0; b < kBlocks; ++b) {
        source.Block = b == 0 ? impulse.data() : nullptr;
        source.ProcessBlock();
        // ProcessBlock tells whether the card ran in this block.
        if (card->ProcessBlock()) lastProcessed = b;
        for (int32_t i = 0; i < kFrames; ++i) {
            left[size_t(b * kFrames + i)] = card->OutputBlock(0)[2 * i];
            // Uses the rack's own threshold, since the count to the stop starts at what the rack
            // takes for sound.
            if (std::fabs(card->OutputBlock(0)[2 * i]) > synth::kSoundLevel) lastSound = b;
        }
    }
    std::vector<float> echoes;
    for (int32_t k = 1; k <= 4; ++k) {
        // The delay counts milliseconds of 44 samples, so echo k is at sample 17600 x k, not at
        // 17640 x k.
        const size_t at = size_t(44 * 400 * k);
        echoes.push_back(left[at]);
        // Covers 200 ms on either side of the echo, so the four ranges join up and everything
        // between the echoes has to be exactly zero.
        for (size_t i = at - 44 * 200; i < at + 44 * 200; ++i) {
            if (i != at) {
                ASSERT_EQ(left[i], 0.0f) << "between echoes " << i;
            }
        }
    }
    // Checked before the ratios, which divide by it.
    EXPECT_GT(std::fabs(echoes[0]), 0.01f);
    for (size_t k = 1; k < echoes.size(); ++k)
        EXPECT_NEAR(echoes[k] / echoes[k - 1], echoes[1] / echoes[0], 1e-3f);
    // The first echo comes at block 400, so the last sound has to be later than that.
    ASSERT_GT(lastSound, 400);
    // The tail is 400 blocks of delay plus 100. The block with the last sound is number one of
    // these 500, which leaves 499 more.
    EXPECT_EQ(lastProcessed, lastSound + 499) << "the sound block counts as the first of the 500";
    EXPECT_LT(lastProcessed, kBlocks - 10) << "it stopped";
    EXPECT_TRUE(Silent(Out(*card)));
    // New input wakes it.
    source.Level = 0.5f;
    // The source still has no block, so its new level is the only thing that can wake the card.
    source.ProcessBlock();
    EXPECT_TRUE(card->ProcessBlock());
}

// Clips on channels 1 and 2 into one card; filters and FX off: the output is the clips times
// the channels' gains.
TEST(AudioChannelCard, ChannelGainsScaleTheTracks)
{
    CardDriver card(efx::AudioChannelRizudUdivMain);
    const std::vector<float> a = Noise(kFrames, 1), b = Noise(kFrames, 2);
    // Every call needs a new block number; a repeated one would add the clips to those of the
    // block before. The tracks are written before Process mixes them.
    auto block = [&](int32_t n) {
        WriteTrack(*card, n, 0, a.data());
        WriteTrack(*card, n, 1, b.data());
        card->Process();
        return Out(*card);
    };
    std::vector<float> sum(2 * kFrames);
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = a[i] + b[i];
    const std::vector<float> both = block(0);
    // With untouched controllers the gains multiply to 1, so the mix is simply the sum of the
    // clips.
    for (size_t i = 0; i < sum.size(); ++i)
        ASSERT_NEAR(both[i], sum[i], 1e-6f) << i;

    // Controller 7 is the MIDI channel volume.
    Controller(*card, 1, 7, 0);
    const std::vector<float> first = block(1);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(first[i], a[i], 1e-6f) << "volume 0 on channel 2 silences only its track " << i;

    // Controller 10 is the MIDI pan, and 0 is fully left, so the right gain has to become exactly
    // 0.
    Controller(*card, 0, 10, 0);
    float l = 0, r = 0;
    card->ChannelStripGains(0, l, r);
    const auto& conv = static_cast<efx::TAudioChannelBase&>(*card).Strips[0].Conv;
    EXPECT_EQ(r, 0.0f);
    // The left gain is twice the product of volume, expression and left balance, taken here from
    // the values the strip itself has converted.
    EXPECT_NEAR(l, 2.0f * conv[cards::kChannelVolume] * conv[cards::kExpression] * conv[cards::kBalanceLeft], 1e-6f);
    card->ChannelStripGains(1, l, r);
    EXPECT_EQ(l, 0.0f) << "channel 2 keeps its own volume";
}

TEST(AudioChannelCard, StopsWithoutClipsAndTheNextClipWakesIt)
{
    CardDriver card(efx::AudioChannelRizudUdivMain);
    const std::vector<float> a = Noise(kFrames, 3);
    WriteTrack(*card, 0, 0, a.data());
    EXPECT_TRUE(card->ProcessBlock());
    // The block with the clip is the first of the timeout, so Timeout - 1 more follow. The loop
    // has to be longer than the timeout for the card to come to rest.
    int32_t processed = 0;
    for (int32_t b = 0; b < 1000; ++b)
        if (card->ProcessBlock()) ++processed;
    EXPECT_EQ(processed, card->Timeout - 1);
    EXPECT_TRUE(Silent(Out(*card)));
    // A clip under a new block number is enough to start the card again; no parameter or
    // controller is touched.
    WriteTrack(*card, 1, 0, a.data());
    EXPECT_TRUE(card->ProcessBlock());
}

TEST(AudioChannelCard, ShiftModeAboveOneShiftsLikeOne)
{
    // Each mode gets a new card and the same sine, so the whole outputs can be compared exactly.
    auto render = [](int32_t Mode) {
        CardDriver card(efx::AudioChannelRizudUdivMain);
        card->SetParameter(20, float(Mode));
        card->SetParameter(21, 7);
        std::vector<float> out;
        const std::vector<float> in = efx_test::Sine(kFrames * 100, 440.0f, 44100, 0.5f);
        for (int32_t b = 0; b < 100; ++b) {
            WriteTrack(*card, b, 0, in.data() + 2 * kFrames * b);
            card->Process();
            const std::vector<float> o = Out(*card);
            out.insert(out.end(), o.begin(), o.end());
        }
        return out;
    };
    const std::vector<float> one = render(1);
    EXPECT_EQ(render(5), one);
    // Mode 0 has to sound different, or the equality above would also hold for a card that shifts
    // nothing.
    EXPECT_NE(render(0), one);
}

// A Wavedrum card with its own running block number, so that each Run starts a new block and its
// first write to a channel replaces the old sound.
struct Drum {
    CardDriver card{efx::WavedrumRizudUdivMain};
    int32_t block = 0;
    // Writes the tracks (channel, clip) of one block and runs it.
    std::vector<float> Run(std::initializer_list<std::pair<int32_t, const float*>> Tracks)
    {
        for (auto [channel, clip] : Tracks)
            WriteTrack(*card, block, channel, clip);
        ++block;
        card->ProcessBlock();
        return Out(*card);
    }
};

// Strips are told apart by their buffer pointers. Numbers below 0 and from 16 up get the buffers
// of strip 0, while channel 1 has others, so the match is not just one buffer shared by all.
TEST(WavedrumCard, ChannelsOutsideTheSixteenPlayOnTheFirstStrip)
{
    CardDriver card(efx::WavedrumRizudUdivMain);
    float *l0, *r0, *l, *r;
    card->GetTrackAudioBuffers(0, 0, l0, r0);
    for (int32_t channel : {16, 17, -1, 1000}) {
        card->GetTrackAudioBuffers(0, channel, l, r);
        EXPECT_EQ(l, l0) << channel;
        EXPECT_EQ(r, r0) << channel;
    }
    card->GetTrackAudioBuffers(0, 1, l, r);
    EXPECT_NE(l, l0);
}

// The first request for a channel in a block returns true and a repeated one false. The mark
// belongs to the pair of block and channel, so another channel or a new block number starts over.
TEST(WavedrumCard, TwoTracksOnAChannelFirstOverwritesThenAdds)
{
    CardDriver card(efx::WavedrumRizudUdivMain);
    float *l, *r;
    EXPECT_TRUE(card->GetTrackAudioBuffers(5, 2, l, r));
    EXPECT_FALSE(card->GetTrackAudioBuffers(5, 2, l, r));
    EXPECT_TRUE(card->GetTrackAudioBuffers(5, 3, l, r)) << "another channel has its own first write";
    EXPECT_TRUE(card->GetTrackAudioBuffers(6, 2, l, r));
}

// Ch3OutputIndex 2: channel 3 is heard on "5+6" alone, past the mix, the sends and the chain.
TEST(WavedrumCard, OwnOutputBypassesTheMix)
{
    Drum d;
    // Parameter 395. Its value picks the output pair counted from 0, so 2 is port 2, captioned
    // "5+6".
    d.card->SetParameter(348 + 18 * 2 + 11, 2);
    d.card->SetParameter(24, 1);      // FxPower
    d.card->SetParameter(24 + 12, 1); // Reverb On
    // Together with the effects above and the filter below, this makes sure that channel 3 would
    // be heard changed if it passed through any of them.
    d.card->SetParameter(341, 1);
    d.card->SetParameter(10, 1); // Filter 1 on the mix
    const std::vector<float> a = Noise(kFrames, 4);
    const std::vector<float> main = d.Run({{2, a.data()}});
    EXPECT_TRUE(Silent(main));
    // The clip arrives on its own port with gain 1.
    const std::vector<float> five = Out(*d.card, 2);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(five[i], a[i], 1e-6f) << i;
    for (int32_t port : {1, 3, 4, 5})
        EXPECT_TRUE(Silent(Out(*d.card, port))) << port;
}

// A channel's cutoff is controller 74's modulation value (1 until one arrives) x its base x the
// global factor, held to 1..22000 Hz; its Q is base + global offset + controller 77's
// modulation value (0 until one arrives), held to 0..1.
TEST(WavedrumCard, CutoffAndQLimits)
{
    // Controller 74 scales by -60..+20 dB.
    auto cc74 = [](int32_t V) { return float(std::pow(10.0, (80.0 * V / 127.0 - 60.0) / 20.0)); };
    struct Case {
        float C, Global;
        int32_t CC74;
        float Hz;
    };
    // The base is the square of the parameter in thousandths times 22000 Hz: 900 gives 0.81 x
    // 22000, and 500 gives 5500. A CC74 of -1 means that no controller is sent. Value 0 is -60 dB,
    // so 22000 becomes 22 Hz; 127 is +20 dB and runs into the upper limit; 64 is about -19.7 dB,
    // so 5500 becomes about 570 Hz.
    const Case cases[] = {
        {900, 1000, -1, 0.81f * 22000},
        {100, 1000, -1, 220},
        {1000, 2000, -1, 22000},
        {0, 1000, -1, 1},
        {500, 0, -1, 1},
        {1000, 1000, 127, 22000},
        {1000, 1000, 0, 22},
        {500, 1000, 64, 5500 * cc74(64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.C) + " " + std::to_string(c.Global) + " " + std::to_string(c.CC74));
        CardDriver card(efx::WavedrumRizudUdivMain);
        card->SetParameter(348 + 18 + 4, c.C); // channel 2
        card->SetParameter(339, c.Global);
        if (c.CC74 >= 0) Controller(*card, 1, 74, c.CC74);
        // The tolerance grows with the expected value, because the cutoffs run from 1 to 22000 Hz.
        EXPECT_NEAR(static_cast<efx::TAudioChannelBase&>(*card).Strips[1].Cutoff, c.Hz, c.Hz * 1e-4f);
    }
    CardDriver card(efx::WavedrumRizudUdivMain);
    auto& strip = static_cast<efx::TAudioChannelBase&>(*card).Strips[0];
    // Both strips start from a base of 0.8. The global offset of 600 gives 1.4, held to 1; -1000
    // gives -0.2, held to 0; -300 gives 0.5, which the controller steps below start from.
    card->SetParameter(348 + 5, 800);
    card->SetParameter(348 + 18 + 5, 800);
    card->SetParameter(340, 600);
    EXPECT_NEAR(strip.Q, 1.0f, 1e-6f);
    card->SetParameter(340, -1000);
    EXPECT_NEAR(strip.Q, 0.0f, 1e-6f);
    card->SetParameter(340, -300);
    EXPECT_NEAR(strip.Q, 0.5f, 1e-3f);
    // The controller adds 2 x value / 127 - 1, from -1 to +1. At 127 the sum is 1.5, held to 1; at
    // 0 it is -0.5, held to 0; at 64 it is about 0.508, close to the middle.
    Controller(*card, 0, 77, 127);
    EXPECT_NEAR(strip.Q, 1.0f, 1e-6f);
    Controller(*card, 0, 77, 0);
    EXPECT_NEAR(strip.Q, 0.0f, 1e-6f);
    Controller(*card, 0, 77, 64);
    EXPECT_NEAR(strip.Q, 0.5f + (2.0f * 64 / 127 - 1), 1e-3f);
    EXPECT_NEAR(static_cast<efx::TAudioChannelBase&>(*card).Strips[1].Q, 0.5f, 1e-3f) << "only its channel";
}

// In FX mode 2 a channel with no reverb amount sends once controller 91 on its channel, or the
// global reverb level, raises its level.
TEST(WavedrumCard, SendsRaisedByControllerOrGlobalLevel)
{
    const std::vector<float> in = Noise(kFrames * 60, 6);
    // Plays the same 60 blocks on channel 1 of a new card each time. Setup comes after the common
    // settings and before the first block, so it is the only difference between the renders.
    auto render = [&](auto&& Setup) {
        Drum d;
        d.card->SetParameter(24, 1);      // FxPower
        d.card->SetParameter(24 + 12, 1); // Reverb On
        // Mode 2 is the one displayed as "PerChan".
        d.card->SetParameter(341, 2);
        Setup(*d.card);
        std::vector<float> out;
        for (int32_t b = 0; b < 60; ++b) {
            const std::vector<float> o = d.Run({{0, in.data() + 2 * kFrames * b}});
            out.insert(out.end(), o.begin(), o.end());
        }
        return out;
    };
    // Although the reverb is on, nothing reaches it without a send, so this is the clip itself and
    // the reference for the others.
    const std::vector<float> dry = render([](TDSPPLuginX&) {});
    for (size_t i = 0; i < dry.size(); ++i)
        ASSERT_NEAR(dry[i], in[i], 1e-6f) << "no send: the mix alone " << i;
    EXPECT_NE(render([](TDSPPLuginX& C) { Controller(C, 0, 91, 100); }), dry);
    EXPECT_NE(render([](TDSPPLuginX& C) { C.SetParameter(342, 600); }), dry);
    // The controller goes to channel 4, which plays nothing, so the result has to be the same to
    // the bit.
    EXPECT_EQ(render([](TDSPPLuginX& C) { Controller(C, 3, 91, 100); }), dry) << "another channel's controller";
}

// The strips' controller maps: AudioChannel's 50 drives "Flt1 On"; Wavedrum names 74 and 88 to
// 90 for its filters and sends and drops 72 and 73.
TEST(FXRackCards, ControllerMaps)
{
    CardDriver strip(efx::AudioChannelRizudUdivMain);
    // The full value turns the switch on; parameter 10 is off on a new card.
    Controller(*strip, 0, 50, 127);
    EXPECT_EQ(strip->GetParameterInt(10), 1);
    // Parameter 23 starts at 400, so reaching 0 shows that controller 57 drives it.
    Controller(*strip, 0, 57, 0);
    EXPECT_EQ(strip->GetParameterInt(23), 0);

    CardDriver drum(efx::WavedrumRizudUdivMain);
    TParamCtrlMap& map = *drum->CtrlMap;
    // Null means that the card has no mapping for this controller.
    EXPECT_EQ(map.GetController(cards::kKindCC, 72), nullptr);
    EXPECT_EQ(map.GetController(cards::kKindCC, 73), nullptr);
    const std::pair<int32_t, const char*> named[] = {
        {74, "Cutoff"}, {77, "Q"}, {88, "DelayLevel"}, {89, "DistLevel"}, {90, "XFilterLevel"}};
    for (auto [cc, label] : named) {
        const TCCMapping* e = map.GetController(cards::kKindCC, cc);
        ASSERT_NE(e, nullptr) << cc;
        EXPECT_EQ(e->Label, label);
    }
    // Controller 88 on a channel reaches that channel's delay send.
    Controller(*drum, 4, 88, 127);
    // Raw is indexed by controller number, and the full value of 127 is stored as 1. The
    // neighbouring strip stays at 0, so the controller acts on its own channel only.
    EXPECT_EQ(static_cast<efx::TAudioChannelBase&>(*drum).Strips[4].Raw[88], 1.0f);
    EXPECT_EQ(static_cast<efx::TAudioChannelBase&>(*drum).Strips[5].Raw[88], 0.0f);
}

// Two renders are identical, nothing is allocated after the first block, and a damaged chunk
// changes nothing.
TEST(FXRackCards, RepeatableWithoutAllocationAndDamagedChunksChangeNothing)
{
    for (efx_test::Factory make : {efx::AudioChannelRizudUdivMain, efx::WavedrumRizudUdivMain}) {
        const std::vector<float> in = Noise(kFrames * 50, 7);
        std::vector<float> outs[2];
        for (std::vector<float>& out : outs) {
            CardDriver card(make);
            SCOPED_TRACE(card->EffectName);
            // Turns on the effects, the reverb and a filter, so that the check for allocations
            // covers more than the plain mix.
            card->SetParameter(24, 1);
            card->SetParameter(24 + 12, 1);
            card->SetParameter(10, 1);
            // The output is sized before the counting starts, so the copies into it allocate
            // nothing.
            out.assign(in.size(), 0.0f);
            auto run = [&](int32_t b) {
                // The tracks take channels 0, 1 and 2 in turn, so several strips are used.
                WriteTrack(*card, b, b % 3, in.data() + 2 * kFrames * b);
                card->ProcessBlock();
                std::copy_n(card->OutputBlock(0), 2 * kFrames, out.begin() + 2 * kFrames * b);
            };
            // The first block runs before counting begins and may still allocate; the 49 after it
            // may not.
            run(0);
            tlv_test::RenderScope scope;
            for (int32_t b = 1; b < 50; ++b)
                run(b);
            EXPECT_EQ(scope.Allocations(), 0u);
        }
        // The two renders come from separate cards and have to agree to the bit, so no state may
        // carry over from one card to the next.
        EXPECT_EQ(outs[0], outs[1]);

        plat::HeadlessUserInterface headless;
        // The earlier interface is kept and put back below. The checks in between are EXPECTs,
        // which do not leave the function, so a failed one does not skip that.
        plat::UserInterface* previous = plat::InstallUserInterface(&headless);
        CardDriver card(make);
        TMemoryStream s;
        card->WriteChunk(s, false);
        const std::vector<uint8_t> before = s.Bytes();
        // Cuts the chunk after 3 bytes, after 20 and in the middle. All three go to the same card,
        // so the later ones also start from whatever an earlier one left behind.
        for (size_t cut : {size_t(3), size_t(20), before.size() / 2}) {
            TMemoryStream damaged(std::vector<uint8_t>(before.begin(), before.begin() + std::ptrdiff_t(cut)));
            // A result of 0 or less means that the chunk was refused.
            EXPECT_LE(card->ReadChunk(damaged, damaged.Size(), false), 0) << cut;
            TMemoryStream after;
            // Writing the whole state out again shows a partly loaded chunk even where no single
            // parameter is checked.
            card->WriteChunk(after, false);
            EXPECT_EQ(after.Bytes(), before) << cut;
        }
        plat::InstallUserInterface(previous);
    }
}

} // namespace
