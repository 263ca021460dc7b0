/*
 * Plays notes through a complete card and checks the sound, the voice count and the envelope state
 * that result. A test sets parameters by role, starts and releases notes on the rig, renders a
 * number of blocks and then compares samples or reads the card. Output is interleaved stereo, so
 * frame k is at 2k and 2k+1. With the constant oscillator the output follows the amplitude
 * envelopes, which allows checks sample by sample. Allocation tests do their setup first and open
 * the counting scope just before the blocks they measure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "foundation/streams.h"
#include "render_scope.h"
#include "support/program_change_in_block.h"
#include "support/zrp_sine_rig.h"
#include "synthengine/fx_roles.h"

namespace {

using namespace zrp;
using zrp_test::SineRig;

TEST(ZrpSineCard, PlaysANote)
{
    SineRig rig;
    rig.On(69);
    const std::vector<float> out = rig.Render(200);
    double energy = 0;
    for (float v : out) {
        // An infinite sample would pass the energy check below, so it has to be caught here.
        ASSERT_TRUE(std::isfinite(v));
        energy += double(v) * v;
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_EQ(rig.Card.SoundingCount, 1);
}

} // namespace

namespace {

// Timecents count 1200 to a doubling, with 0 at one second: -1200 is 500 ms and -7973 is about 10
// ms.
double Ms(float Timecents) { return 1000.0 * std::exp2(double(Timecents) / 1200.0); }

TEST(ZrpSineCard, EnvelopeOneShapeIsSampleExact)
{
    SineRig rig;
    // The sums below use 44 both as the block length and as the samples in a millisecond, so they
    // hold for no other block size.
    ASSERT_EQ(rig.Card.Frames(), 44);
    rig.Card.ConstantOscillator = true;
    const float att = -7973, dec = -6773, rel = -9173;
    const int32_t sus = 64;
    rig.Set(kRoleEnv1 + kEnvAttack, att);
    rig.Set(kRoleEnv1 + kEnvDecay, dec);
    rig.Set(kRoleEnv1 + kEnvSustain, float(sus));
    rig.Set(kRoleEnv1 + kEnvRelease, rel);
    rig.Set(kRoleEnv1 + kEnvCurve, 0); // linear
    rig.On(60);
    const std::vector<float> held = rig.Render(40);
    rig.Off(60);
    const std::vector<float> released = rig.Render(10);

    // In samples, the attack is 440 + 2 = 442, the decay 880 and the release 220. The attack runs
    // two samples beyond its set time.
    const int32_t A = int32_t(std::lround(Ms(att) * 44)) + 2, D = int32_t(std::lround(Ms(dec) * 44)),
                  R = int32_t(std::lround(Ms(rel) * 44));
    const double s = sus / 127.0;
    // The stage is chosen at each millisecond's start and runs on, capped, to its end.
    auto shape = [&](int32_t k) {
        const int32_t p = k - k % 44;
        if (p < A) return std::min(double(k) / A, 1.0);
        if (p < A + D) return std::max(1.0 - double(k - A) / D * (1.0 - s), s);
        return s;
    };
    for (size_t k = 0; k < held.size() / 2; ++k) {
        ASSERT_NEAR(held[2 * k], shape(int32_t(k)), 2e-5) << k;
        ASSERT_EQ(held[2 * k], held[2 * k + 1]);
    }
    for (size_t k = 0; k < released.size() / 2; ++k) {
        // The first released sample is already one step below sustain, hence k + 1. The level
        // falls by s / R a sample and stays at zero after 220 of them, halfway through the ten
        // blocks.
        const double want = std::max(s - s / R * double(k + 1), 0.0);
        ASSERT_NEAR(released[2 * k], want, 2e-5) << k;
    }
}

} // namespace

namespace {

TEST(ZrpSineCard, EnvelopeTwoWaitsForItsDelay)
{
    SineRig rig;
    rig.Card.ConstantOscillator = true;
    // Envelope 1 is turned down to nothing, so whatever sounds comes from envelope 2.
    rig.Set(kRoleEnv1 + kEnvAmp, 0);
    rig.Set(kRoleEnv2 + kEnvAmp, 100);
    rig.Set(kRoleEnv2 + kEnvCurve, 0);
    rig.Set(kRoleEnv2 + kEnvSustain, 127);
    rig.Set(kRoleEnv2 + kEnvAttack, float(1200.0 * std::log2(0.002))); // 2 ms
    rig.Set(kRoleEnv2Delay, float(1200.0 * std::log2(0.005)));         // 5 ms
    rig.On(60);
    const std::vector<float> out = rig.Render(12);
    for (size_t k = 0; k < 5 * 44; ++k)
        ASSERT_EQ(out[2 * k], 0.0f) << k; // held at its start value
    // Sample 222 is just past the delay of 220. By sample 484, 11 ms in, the 2 ms attack is over
    // and full sustain gives exactly 1.
    EXPECT_GT(out[2 * (5 * 44 + 2)], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * (11 * 44)], 1.0f);
}

TEST(ZrpSineCard, VoiceEndsWhenBothEnvelopesHaveFinished)
{
    SineRig rig;
    rig.Set(kRoleEnv1 + kEnvRelease, float(1200.0 * std::log2(0.005)));
    rig.Set(kRoleEnv2 + kEnvRelease, float(1200.0 * std::log2(0.1))); // envelope 2 off, still running
    rig.On(60);
    rig.Render(30);
    rig.Off(60);
    // Twenty blocks outlast envelope 1's 5 ms release but not envelope 2's 100 ms, so the voice
    // must still count although envelope 2 adds no sound.
    rig.Render(20);
    EXPECT_EQ(rig.Card.SoundingCount, 1);
    rig.Render(100);
    EXPECT_EQ(rig.Card.SoundingCount, 0);
}

// Three overlapping notes with non-default settings, released in turn.
std::vector<float> Phrase(SineRig& Rig)
{
    std::vector<float> out;
    auto add = [&](int32_t Blocks) {
        const std::vector<float> b = Rig.Render(Blocks);
        out.insert(out.end(), b.begin(), b.end());
    };
    Rig.On(60, 100);
    add(30);
    Rig.On(64, 80);
    Rig.On(67, 120);
    add(60);
    Rig.Off(60);
    add(20);
    Rig.Off(64);
    Rig.Off(67);
    // The long tail takes in the releases, so a difference that appears late still breaks the
    // comparison.
    add(400);
    return out;
}

void Shape(SineRig& Rig)
{
    Rig.Set(kRoleTune, 3);
    Rig.Set(kRoleEnv1 + kEnvAttack, -6000);
    Rig.Set(kRoleEnv1 + kEnvSustain, 90);
    Rig.Set(kRoleEnv2 + kEnvAmp, 60);
    Rig.Set(kRoleEnv2 + kEnvDecay, -5000);
    Rig.Set(kRoleEnv2 + kEnvSustain, 20);
    Rig.Set(kRoleEnv1Speed, 800);
}

TEST(ZrpSineCard, SameRenderTwiceAndAfterAProgramRoundTrip)
{
    SineRig a, b;
    Shape(a);
    Shape(b);
    const std::vector<float> first = Phrase(a);
    double energy = 0;
    for (float v : first)
        energy += double(v) * v;
    EXPECT_GT(energy, 1.0);
    // The samples must match exactly, without tolerance: a render may not depend on anything left
    // over from another card.
    EXPECT_EQ(first, Phrase(b));

    TMemoryStream chunk;
    a.Card.SetProgramName(a.Card.CurrentProgram, "Shaped"); // unnamed programs store no values
    a.Card.WriteChunk(chunk, true);
    chunk.SetPosition(0);
    // This rig is never given Shape's settings, so its phrase can match only if the chunk carried
    // them.
    SineRig c;
    ASSERT_GT(c.Card.ReadChunk(chunk, chunk.Size(), true), 0);
    c.Card.SetProgram(c.Card.CurrentProgram); // the loaded values take effect
    EXPECT_EQ(c.Card.GetParameter(c.P(kRoleTune)), 3.0f);
    EXPECT_EQ(first, Phrase(c));
}

TEST(ZrpSineCard, WithoutVoicesTheMixIsSilentButTheFXTailSounds)
{
    SineRig rig;
    rig.Card.SetParameter(rig.Card.FirstFXParam + synth::kRoleFxPower, 1);
    rig.Card.SetParameter(rig.Card.FirstFXParam + 99, 1);  // delay on
    rig.Card.SetParameter(rig.Card.FirstFXParam + 100, 0); // its lengths in milliseconds
    rig.Set(kRoleEnv1 + kEnvRelease, float(1200.0 * std::log2(0.002)));
    rig.Set(kRoleEnv2 + kEnvRelease, float(1200.0 * std::log2(0.002)));
    rig.On(69);
    rig.Render(20);
    rig.Off(69);
    rig.Render(5);
    // The voice has to be gone before the energy is summed; otherwise the note itself could pass
    // for the echo.
    ASSERT_EQ(rig.Card.SoundingCount, 0);
    double energy = 0;
    tlv_test::RenderScope render;
    for (int32_t b = 0; b < 150; ++b) {
        rig.Card.ProcessBlock();
        for (int32_t i = 0; i < 2 * rig.Card.Frames(); ++i)
            energy += double(rig.Card.OutputBlock(0)[i]) * rig.Card.OutputBlock(0)[i];
        ASSERT_EQ(rig.Card.SoundingCount, 0);
    }
    EXPECT_EQ(render.Allocations(), 0u);
    EXPECT_GT(energy, 1e-3) << "the delay's echo";
}

TEST(ZrpSineCard, RendersWithoutAllocating)
{
    SineRig rig(16);
    // Every stage the tick and the render run: the matrix, both filters' updates, the shaper.
    rig.Set(kRoleMatrix1On, 1);
    rig.Set(kRoleMatrix1Rows, 1); // LFO1
    // Destination 1 is the filter 1 cutoff, so the matrix changes the filter while the notes play.
    rig.Set(kRoleMatrix1Rows + 1, 1);
    rig.Set(kRoleMatrix1Rows + 2, 500);
    rig.Set(kRoleFilter1 + kFltOn, 1);
    rig.Set(kRoleFilter1 + kFltTypeL, 7);
    rig.Set(kRoleShaper, 1);
    rig.Set(kRoleShaper + 2, 3);
    for (int16_t k = 0; k < 16; ++k)
        rig.On(int16_t(48 + k));
    // The notes start and play two blocks before the count begins, so it covers steady playing and
    // not the note starts.
    rig.Render(2);
    std::vector<float> out(size_t(2 * rig.Card.Frames()));
    tlv_test::RenderScope render;
    for (int32_t b = 0; b < 100; ++b)
        rig.Card.ProcessBlock();
    EXPECT_EQ(render.Allocations(), 0u);
    EXPECT_EQ(rig.Card.SoundingCount, 16);
}

} // namespace

namespace {

// The rig's last sounding voice, or null.
TDSPSynthVoice* PlayingVoice(SineRig& Rig)
{
    TDSPSynthVoice* playing = nullptr;
    // HighestUsedVoice is an exclusive bound. The tests play one note, so the last busy voice is
    // that note's.
    for (int32_t i = 0; i < Rig.Card.HighestUsedVoice; ++i)
        if (Rig.Card.TestVoice(i)->State != ::kVoiceFree) playing = Rig.Card.TestVoice(i);
    return playing;
}

TEST(ZrpSineCard, OscillatorEnvelopesStepAtTheControlTick)
{
    SineRig rig;
    rig.Set(kRoleOscEnvs + kOEType, 0); // linear
    rig.Set(kRoleOscEnvs + kOEAmp, 1000);
    rig.Set(kRoleOscEnvs + kOEAttack, float(1200.0 * std::log2(0.02))); // 20 ms
    rig.On(60);
    // Ten blocks are about half of the 20 ms attack, which keeps the output strictly between 0 and
    // 1.
    rig.Render(10);
    TDSPSynthVoice* playing = PlayingVoice(rig);
    ASSERT_NE(playing, nullptr);
    ASSERT_EQ(playing->ExtraEnvelopes.size(), 1u);
    const TDSPADHADSR& oe = *playing->ExtraEnvelopes[0];
    EXPECT_GT(rig.Card.OscEnvOut[0], 0.0f);
    EXPECT_LT(rig.Card.OscEnvOut[0], 1.0f); // still in its attack
    // An amount of 1000 is a factor of 1, so the output equals the envelope's own level.
    EXPECT_FLOAT_EQ(rig.Card.OscEnvOut[0], oe.Level);
    rig.Set(kRoleOscEnvs + kOEAmp, 0); // level 0: nothing
    rig.Render(1);
    EXPECT_EQ(rig.Card.OscEnvOut[0], 0.0f);
}

// An oscillator envelope releases over its own time, and over envelope 1's as far as the global
// release tracking takes it.
TEST(ZrpSineCard, AnOscillatorEnvelopeReleasesOverItsOwnTimeOrTracksEnvelope1s)
{
    SineRig rig;
    rig.Set(kRoleOscEnvs + kOERelease, float(1200.0 * std::log2(0.1))); // 100 ms
    rig.On(60);
    rig.Render(10);
    TDSPSynthVoice* playing = PlayingVoice(rig);
    ASSERT_NE(playing, nullptr);
    const TDSPADHADSR& oe = *playing->ExtraEnvelopes[0];
    const int32_t own = 100 * rig.Card.Info->SamplesPerMs, first = playing->Envelope1.ReleaseLength;
    // Were the two lengths equal, the checks below could not tell own time from tracked time.
    ASSERT_NE(own, first);
    EXPECT_EQ(oe.LinkedRelease, float(first));
    EXPECT_EQ(oe.ReleaseLength, own);
    rig.Set(kRoleOscEnvGlobal + 3, 1000); // tracks the global release fully
    // The new tracking amount reaches the release length at the next block, while the note is
    // still held.
    rig.Render(1);
    EXPECT_EQ(oe.ReleaseLength, first);
    rig.Set(kRoleOscEnvGlobal + 3, 500);
    rig.Render(1);
    // Tracking at 500 of 1000 mixes the lengths half and half: 4400 and 2200 samples would give
    // 3300.
    EXPECT_EQ(oe.ReleaseLength, RoundF(0.5f * float(own) + 0.5f * float(first)));
}

} // namespace

// A program change from the song or live MIDI reaches the card inside its block on the audio
// thread: taking it and playing the blocks that follow allocate nothing.
TEST(ZrpSineCard, AProgramChangeInTheBlockAllocatesNothing)
{
    SineRig rig;
    rig.On(69);
    rig.Render(2);
    // A note is sounding when the first change arrives, and the second has to leave the program
    // that the first one chose.
    for (const int16_t program : {int16_t(1), int16_t(0)}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(zrp_test::ChangeProgramInTheBlock(rig.Card, program), 0u);
        EXPECT_EQ(rig.Card.CurrentProgram, program);
    }
}
