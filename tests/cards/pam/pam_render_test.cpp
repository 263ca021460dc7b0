// The Universal card's block render: notes of the main source kinds sound and end, the voice
// frees itself, FM through the matrix, oscillators panned out of the mix, the start delay, the
// envelopes, the FX/dry sends and the audio inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <memory>
#include <vector>

#include "foundation/signal_blocks.h"
#include "cards/pam/pam_state.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/rate_info.h"
#include "foundation/streams.h"
#include "cards/pam/pam_presets.h"
#include "foundation/global_section.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"
#include "sampler/sampler.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

std::unique_ptr<TPAMSynth> MakeCard(int32_t Voices = 3) { return pam_test::MakeCard(Voices); }

void SetOsc(TPAMSynth& C, int32_t Osc, int32_t Offset, float Value) { C.SetParameter(OscParam(Osc, Offset), Value); }

// Renders Blocks engine blocks; the interleaved output.
std::vector<float> Render(TPAMSynth& C, int32_t Blocks)
{
    std::vector<float> out;
    for (int32_t b = 0; b < Blocks; ++b) {
        C.ProcessBlock();
        const float* o = C.OutputBlock(0);
        out.insert(out.end(), o, o + 2 * C.Frames());
    }
    return out;
}

double Rms(const std::vector<float>& X, size_t From = 0, size_t To = SIZE_MAX)
{
    To = std::min(To, X.size());
    double s = 0;
    for (size_t i = From; i < To; ++i)
        s += double(X[i]) * X[i];
    return To > From ? std::sqrt(s / double(To - From)) : 0.0;
}

constexpr int32_t kNoteOn = 144, kNoteOff = 128, kController = 176;

// The zero crossings upward per second of the left channel, from sample pair From on.
double Frequency(const std::vector<float>& X, size_t From, float Rate)
{
    int32_t n = 0;
    for (size_t i = 2 * From; i + 2 < X.size(); i += 2)
        if (X[i] < 0 && X[i + 2] >= 0) ++n;
    return double(n) / (double(X.size() / 2 - From) / double(Rate));
}

bool AllFree(TPAMSynth& C)
{
    for (int32_t v = 0; v < int32_t(C.Voices.size()); ++v)
        if (C.PAMVoice(v)->State != kVoiceFree) return false;
    return C.SoundingCount == 0;
}

TEST(PamRender, NotesOfTheMainSourceKindsSoundDecayAndFreeTheirVoice)
{
    GlobalSamplerScope global;
    struct Case {
        const char* name;
        int32_t source;
        bool pitched;
        double minRms;
    };
    const Case cases[] = {
        {"X-Static sine", kXStatic, true, 0.1},
        {"X-Free sine", kXFree, true, 0.1},
        {"Noise", kNoise, false, 0.05},
        {"White", kWhite, false, 0.1},
        {"Samplerbank zone", kSamplerbank, true, 0.01},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = MakeCard();
        SetOsc(*c, 0, 2, 1);
        SetOsc(*c, 0, 184, float(k.source));
        Render(*c, 2);
        c->ReceiveMidi({kNoteOn, 69, 100, 0});
        const std::vector<float> held = Render(*c, 400);
        for (float x : held)
            ASSERT_TRUE(std::isfinite(x));
        EXPECT_GT(Rms(held, 2 * 100), k.minRms);
        // A sampler zone sounds at its own root: only near the note.
        if (k.pitched)
            EXPECT_NEAR(Frequency(held, 100 * 44, c->Info->SampleRate), 440.0, k.source == kSamplerbank ? 30.0 : 5.0);
        c->ReceiveMidi({kNoteOff, 69, 0, 0});
        const std::vector<float> tail = Render(*c, 3000);
        EXPECT_LT(Rms(tail, tail.size() - 2 * 44 * 100), 1e-4);
        EXPECT_TRUE(AllFree(*c));
    }
}

TEST(PamRender, AllOscillatorsOffStillRunsTheEnvelopesAndFreesTheVoice)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    SetOsc(*c, 0, 2, 0); // the one oscillator on by default
    c->ReceiveMidi({kNoteOn, 60, 100, 0});
    const std::vector<float> held = Render(*c, 50);
    EXPECT_EQ(Rms(held), 0.0);
    EXPECT_EQ(c->SoundingCount, 1);
    c->ReceiveMidi({kNoteOff, 60, 0, 0});
    Render(*c, 3000);
    EXPECT_TRUE(AllFree(*c));
}

TEST(PamRender, ModulatedDelayStretchesTheStart)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    SetOsc(*c, 0, 2, 1);
    SetOsc(*c, 0, 184, kWhite);
    SetOsc(*c, 0, 22, -3986); // "Delay": 100 ms in timecents
    ASSERT_EQ(int32_t(c->OscSettings[0].Delay), 100 * c->Info->SamplesPerMs);
    c->ReceiveMidi({kNoteOn, 60, 100, 0});
    // A modulation of -0.5 onto "Delay", as the engine's accumulator holds it each block.
    std::vector<float> out;
    for (int32_t b = 0; b < 260; ++b) {
        c->State->ModAccumulator[size_t(OscParam(0, 22))] = -0.5f;
        const std::vector<float> one = Render(*c, 1);
        out.insert(out.end(), one.begin(), one.end());
    }
    const size_t ms = size_t(2 * c->Frames());
    EXPECT_EQ(Rms(out, 0, 195 * ms), 0.0);
    EXPECT_GT(Rms(out, 205 * ms), 0.1);
}

TEST(PamRender, OldestVoiceIsTheLaterOfEqualAges)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    SetOsc(*c, 0, 2, 1);
    SetOsc(*c, 0, 184, kWhite);
    c->ReceiveMidi({kNoteOn, 60, 100, 0});
    c->ReceiveMidi({kNoteOn, 64, 100, 0});
    Render(*c, 5);
    int32_t later = -1;
    for (int32_t v = 0; v < int32_t(c->Voices.size()); ++v)
        if (c->PAMVoice(v)->State != kVoiceFree) later = v;
    ASSERT_GE(later, 1);
    EXPECT_EQ(c->OldestVoiceIndex, later);
}

TEST(PamRender, SecondHoldPedalRunsEnvelopesZeroSevenAndFourteenAtAQuarter)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    SetOsc(*c, 0, 2, 1);
    SetOsc(*c, 0, 184, kWhite);
    auto power = [](int32_t E) { return E < 3 ? 564 + 17 * E : 588 + 9 * E; };
    for (int32_t e : {0, 1, 7, 14}) {
        SetOsc(*c, 0, power(e), 1);
        c->PamState->GetEnvelope(c->CurrentProgram, 0, e, true)->AddPoint(0.5f, 500.0f);
    }
    c->ReceiveMidi({kController, 69, 127, 0});
    c->ReceiveMidi({kNoteOn, 60, 100, 0});
    Render(*c, 5);
    c->ReceiveMidi({kNoteOff, 60, 0, 0});
    Render(*c, 5);
    TDSPPAMVoice3* v = nullptr;
    for (int32_t i = 0; i < int32_t(c->Voices.size()); ++i)
        if (c->PAMVoice(i)->State == kVoiceReleased) v = c->PAMVoice(i);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->HoldMark);
    const float plain = v->Oscs[0].EnvStates[1].TimeModulation;
    for (int32_t e : {0, 7, 14})
        EXPECT_FLOAT_EQ(v->Oscs[0].EnvStates[size_t(e)].TimeModulation, std::max(plain + 1.0f, 0.0f) * 0.25f - 1.0f)
            << e;
}

TEST(PamRender, DrySendJoinsTheOutputAfterTheFXRack)
{
    GlobalSamplerScope global;
    // "FXDryMix" 0 sends everything dry, 1000 everything through the FX rack.
    for (int32_t mix : {0, 1000}) {
        SCOPED_TRACE(mix);
        auto c = MakeCard();
        SetOsc(*c, 0, 2, 1);
        SetOsc(*c, 0, 184, kXFree);
        SetOsc(*c, 0, 182, float(mix));
        c->SetParameter(6246, 1);
        c->ReceiveMidi({kNoteOn, 69, 100, 0});
        const std::vector<float> out = Render(*c, 100);
        EXPECT_GT(Rms(out, 2 * 50 * 44), 0.05);
        const float* fx = c->MixL.Data();
        double mixed = 0;
        for (int32_t i = 0; i < c->Frames(); ++i)
            mixed += std::fabs(fx[i]);
        if (mix == 0)
            EXPECT_EQ(mixed, 0.0);
        else
            EXPECT_GT(mixed, 0.0);
    }
}

TEST(PamRender, InputsAreGatheredOnlyForAnAudioInputOscillator)
{
    GlobalSamplerScope global;
    for (bool audioIn : {false, true}) {
        SCOPED_TRACE(audioIn);
        auto c = MakeCard();
        ASSERT_EQ(c->AudioInputs.size(), 2u);
        SetOsc(*c, 0, 2, 1);
        SetOsc(*c, 0, 184, audioIn ? kAudioIn : kWhite);
        float* in = c->InputBlock(0);
        std::fill_n(in, 2 * c->Frames(), 0.5f);
        c->ProcessBlock();
        // Gathering clears the port before it mixes the (here absent) connections in.
        EXPECT_EQ(in[0], audioIn ? 0.0f : 0.5f);
    }
}

TEST(PamRender, TwelveVoicesOfEightOscillatorsRenderWithoutAllocating)
{
    GlobalSamplerScope global;
    auto c = MakeCard(12);
    for (int32_t o = 0; o < kOscCount; ++o) {
        SetOsc(*c, o, 2, 1);
        SetOsc(*c, o, 184, o % 2 ? kWhite : kXFree);
        SetOsc(*c, o, 22, -13160);
    }
    Render(*c, 2);
    for (int32_t k = 0; k < 12; ++k)
        c->ReceiveMidi({kNoteOn, int16_t(48 + k), 100, 0});
    Render(*c, 2);
    ASSERT_EQ(c->SoundingCount, 12);
    std::vector<float> out;
    out.reserve(size_t(400 * 2 * c->Frames()));
    {
        tlv_test::RenderScope render;
        for (int32_t b = 0; b < 200; ++b) {
            c->ProcessBlock();
            const float* o = c->OutputBlock(0);
            out.insert(out.end(), o, o + 2 * c->Frames());
        }
        EXPECT_EQ(render.Allocations(), 0u);
    }
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(Rms(out), 0.01);
}

TEST(PamRender, TriggerSetsTheContinuationLevelsAndOnlyANewNoteResetsEnvelopes)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    SetOsc(*c, 0, 2, 1);
    SetOsc(*c, 0, 184, kWhite);
    SetOsc(*c, 0, 564 + 17, 1); // envelope 1 ("Pitch") on
    c->PamState->GetEnvelope(c->CurrentProgram, 0, 1, true)->AddPoint(0.5f, 500.0f);
    c->ReceiveMidi({kNoteOn, 60, 100, 0});
    Render(*c, 30);
    int32_t playing = -1;
    for (int32_t v = 0; v < int32_t(c->Voices.size()); ++v)
        if (c->PAMVoice(v)->State == kVoiceHeld) playing = v;
    ASSERT_GE(playing, 0);
    TMPEnvState& st = c->PAMVoice(playing)->Oscs[0].EnvStates[1];
    ASSERT_GT(st.Position, 0.0f);
    c->TriggerLevels = {0.25f, 0.5f, 0.5f, 0.3f, 0.0f};
    const int32_t other = (playing + 1) % int32_t(c->Voices.size());
    VoiceTriggerRecord r;
    r.Key = 90;
    r.Velocity = 96;
    r.Voice = c->Voices[size_t(other)].get();
    r.IsLegato = 1;
    const float before = st.Position;
    // The note comes in the card's block, which owns the voices: the resets add no lock to the
    // trigger's own.
    size_t legatoLocks = 0;
    {
        const tlv_test::LockScope locks({&GlobalSection});
        c->TriggerVoice(r);
        legatoLocks = locks.Count(&GlobalSection) + locks.Others();
    }
    EXPECT_EQ(st.Position, before);
    EXPECT_FLOAT_EQ(r.CardValues[0], 0.25f);
    EXPECT_FLOAT_EQ(r.CardValues[1], 0.5f);
    EXPECT_FLOAT_EQ(r.CardValues[2], (1.0f + 32.0f * 0.5f / 64.0f) * (1.0f + 30.0f / 60.0f * 0.3f));
    r.IsLegato = 0;
    {
        const tlv_test::LockScope locks({&GlobalSection});
        c->TriggerVoice(r);
        EXPECT_EQ(locks.Count(&GlobalSection) + locks.Others(), legatoLocks);
    }
    EXPECT_EQ(st.Position, 0.0f);
}

TEST(PamRender, AProgramReadBackFromTheCardChunkRendersTheSame)
{
    GlobalSamplerScope global;
    auto play = [](TPAMSynth& C) {
        C.ReceiveMidi({kNoteOn, 57, 110, 0});
        std::vector<float> out = Render(C, 150);
        C.ReceiveMidi({kNoteOff, 57, 0, 0});
        const std::vector<float> tail = Render(C, 100);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    auto a = MakeCard();
    a->SetProgramName(0, "Lead");
    SetOsc(*a, 0, 2, 1);
    SetOsc(*a, 0, 184, kXFree);
    SetOsc(*a, 1, 2, 1);
    SetOsc(*a, 1, 184, kWhite);
    SetOsc(*a, 1, 0, 300);
    SetOsc(*a, 0, 564, 1); // envelope 0 ("Amp") on, drawn
    TMPEnvelopeData* e = a->PamState->GetEnvelope(0, 0, 0, true);
    e->AddPoint(0.3f, 200.0f);
    a->PamState->AttachEnvelope(0, 0);
    TMemoryStream chunk;
    a->WriteChunk(chunk, false);
    auto b = MakeCard();
    TMemoryStream in(chunk.Bytes());
    ASSERT_GT(b->ReadChunk(in, int64_t(chunk.Bytes().size()), false), 0);
    // As a host does after reading a card: the current program selected.
    b->SetProgram(0);
    Render(*b, 2);
    Render(*a, 2);
    const std::vector<float> first = play(*a);
    const std::vector<float> again = play(*b);
    EXPECT_GT(Rms(first), 0.01);
    EXPECT_EQ(first, again);
}

TEST(PamRender, GlideFactorStretchesTheGlideFromTheStartNoteToTheKey)
{
    GlobalSamplerScope global;
    for (float k : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(k);
        auto c = MakeCard();
        SetOsc(*c, 0, 2, 1);
        SetOsc(*c, 0, 184, kXFree);
        c->ReceiveMidi({kNoteOn, 69, 100, 0});
        TDSPPAMVoice3* v = nullptr;
        for (int32_t i = 0; i < int32_t(c->Voices.size()); ++i)
            if (c->PAMVoice(i)->State == kVoiceHeld) v = c->PAMVoice(i);
        ASSERT_NE(v, nullptr);
        const int32_t ms = c->Info->SamplesPerMs;
        c->OscSettings[0].GlideTime = float(100 * ms);
        c->OscSettings[0].GlideTimeInv = 1.0f / float(100 * ms);
        c->GlidePitchAmt = k;
        v->GlideFromKey = 57.0f;
        Render(*c, 41); // the first update at age 0, then one per block
        const float age = float(v->Age);
        const float length = 100.0f * float(ms) * k;
        const float want = age >= length ? 69.0f : 57.0f + 12.0f * age / length;
        EXPECT_NEAR(v->Oscs[0].Pitch, want, 0.05f);
        Render(*c, 200);
        EXPECT_NEAR(v->Oscs[0].Pitch, 69.0f, 0.01f);
    }
}

TEST(PamRender, EnvelopeTwoHoldsWhileTheHeldNoteIsYoungerThanItsDelay)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    SetOsc(*c, 0, 2, 1);
    SetOsc(*c, 0, 184, kWhite);
    c->SetParameter(25, -3986); // "Env2Delay": 100 ms in timecents
    ASSERT_NEAR(c->State->Envs[1].DelayMs, 100.0f, 0.5f);
    c->ReceiveMidi({kNoteOn, 60, 100, 0});
    Render(*c, 1);
    TDSPPAMVoice3* v = nullptr;
    for (int32_t i = 0; i < int32_t(c->Voices.size()); ++i)
        if (c->PAMVoice(i)->State == kVoiceHeld) v = c->PAMVoice(i);
    ASSERT_NE(v, nullptr);
    const float start = v->Envelope2.OutputValue;
    for (int32_t b = 0; b < 95; ++b) {
        Render(*c, 1);
        ASSERT_EQ(v->Envelope2.OutputValue, start) << b;
    }
    Render(*c, 40);
    EXPECT_NE(v->Envelope2.OutputValue, start);
}

// numpy's view of a rendered left channel: the energy at the carrier, at the modulator and at
// the first pair of FM sidebands, relative to the carrier.
struct Spectrum {
    double modulator = 0, sidebands = 0;
};

Spectrum Measure(const std::vector<float>& Out, float Rate, double Fc, double Fm)
{
    tlv_test::TempDir dir;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < Out.size(); i += 2) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&Out[i]);
        bytes.insert(bytes.end(), b, b + 4);
    }
    tlv_test::WriteFileBytes(dir.File("left.f32"), bytes);
    const std::string script = "import sys, numpy as np\n"
                               "x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)\n"
                               "rate, fc, fm = float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])\n"
                               "w = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
                               "f = np.fft.rfftfreq(len(x), 1 / rate)\n"
                               "at = lambda h: w[np.abs(f - h) < 8].max()\n"
                               "c = at(fc)\n"
                               "print(at(fm) / c, (at(fc + fm) + at(abs(fc - fm))) / c)\n";
    std::string output;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.File("left.f32"), std::to_string(Rate),
                                    std::to_string(Fc), std::to_string(Fm)},
                                   &output),
              0);
    Spectrum s;
    std::sscanf(output.c_str(), "%lf %lf", &s.modulator, &s.sidebands);
    return s;
}

TEST(PamRender, FMThroughTheMatrixAddsSidebandsFromAnOscillatorPannedOut)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    GlobalSamplerScope global;
    auto render = [](float Amount, bool Carrier) {
        auto c = MakeCard();
        SetOsc(*c, 0, 2, Carrier ? 1.0f : 0.0f);
        SetOsc(*c, 0, 184, kXStatic);
        SetOsc(*c, 1, 2, 1);
        SetOsc(*c, 1, 184, kXFree);
        SetOsc(*c, 1, 3, 19);  // a twelfth above: sidebands apart from the harmonics
        SetOsc(*c, 1, 183, 0); // "Out" 0: both pan gains 0, panned out of the mix
        c->SetParameter(6265, 1);
        c->SetParameter(MatrixParam(0, 1, 2), Amount);
        Render(*c, 2);
        c->ReceiveMidi({kNoteOn, 69, 100, 0});
        Render(*c, 100);
        return Render(*c, 500);
    };
    EXPECT_LT(Rms(render(0.0f, false)), 1e-4);
    const float rate = 44100.0f;
    const double fm = 440.0 * std::pow(2.0, 19.0 / 12.0);
    const Spectrum plain = Measure(render(0.0f, true), rate, 440.0, fm);
    // Amounts are levels: 1000 is unity, 1300 is 18 dB above it.
    const Spectrum unity = Measure(render(1000.0f, true), rate, 440.0, fm);
    const Spectrum modulated = Measure(render(1300.0f, true), rate, 440.0, fm);
    // Small-index FM: the sidebands at fc +- fm grow with the index (about 8x here), far above
    // what the table's own interpolation leaves there.
    EXPECT_LT(plain.sidebands, 2e-3);
    EXPECT_GT(unity.sidebands, 4 * plain.sidebands);
    EXPECT_GT(modulated.sidebands, 4 * unity.sidebands);
    // The modulator itself is not heard.
    EXPECT_LT(modulated.modulator, 1e-3);
}

} // namespace

// Voice filter 1 takes its modulation additively (cutoff by 800 Hz a unit, with the extra
// envelope "Cutoff"), its envelope depths by the card's own two formulas, and the right side
// its own values only in the separate channel modes.
// The voice filters at their first type, "BW LP", are low-passes at every rate: a sine well
// below the cutoff keeps its level, one well above loses it. The card's filter-mode flag is
// no part of that.
TEST(PamRender, VoiceFiltersAtBWLPPassLowAndCutHighSinesAtEveryRate)
{
    GlobalSamplerScope global;
    struct Filter {
        const char* name;
        int32_t on, type, cutoff;
    };
    const Filter filters[] = {{"engine filter 1", 34, 35, 36}, {"voice filter 3", 55, 56, 57}};
    struct Tone {
        int32_t key;
        double lowest, highest; // filtered RMS over plain RMS
    };
    // Cutoff 1000: key 48 (131 Hz) passes, key 115 (6272 Hz) is over 15 dB down for two poles
    // (the filters scale their cutoff with the rate: at 96 kHz it stands near 2.2 kHz).
    const Tone tones[] = {{48, 0.9, 1.1}, {115, 0.0, 0.18}};
    for (const int32_t rate : {44100, 48000, 96000}) {
        SetGlobalSampleRate(rate, -1);
        for (const Filter& f : filters)
            for (const Tone& t : tones) {
                SCOPED_TRACE(std::to_string(rate) + " " + f.name + " key " + std::to_string(t.key));
                double rms[2] = {};
                for (int on = 0; on < 2; ++on) {
                    auto c = MakeCard();
                    ASSERT_EQ(c->Info->SampleRate, rate);
                    SetOsc(*c, 0, 2, 1);
                    c->SetParameter(f.on, float(on));
                    c->SetParameter(f.type, 0);
                    c->SetParameter(f.cutoff, 1000);
                    c->ReceiveMidi({kNoteOn, t.key, 100, 0});
                    const std::vector<float> held = Render(*c, 300);
                    rms[on] = Rms(held, held.size() / 2);
                }
                ASSERT_GT(rms[0], 0.05);
                EXPECT_GE(rms[1] / rms[0], t.lowest);
                EXPECT_LE(rms[1] / rms[0], t.highest);
            }
    }
    SetGlobalSampleRate(kDefaultSampleRate, -1);
}

TEST(PamRender, VoiceFilterCutoffFollowsTheCardsOwnFormulaAndTheCutoffEnvelope)
{
    GlobalSamplerScope global;
    struct Case {
        int32_t mode;
        float left, right;
    } cases[] = {
        {0, 2200, 2800}, // inverted envelope, separate sides
        {1, 2200, 2200}, // inverted, the right side follows the left
        {2, 6400, 2800},
        {3, 6400, 6400},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        auto c = MakeCard();
        SetOsc(*c, 0, 2, 1);
        SetOsc(*c, 0, 184, kWhite);
        c->SetParameter(c->Roles.ParamOf(zrp::kRoleFilter1 + zrp::kFltChnMode), float(k.mode));
        c->SetParameter(34, 1); // filter 1 on
        c->ReceiveMidi({kNoteOn, 60, 100, 0});
        Render(*c, 2);
        TDSPPAMVoice3* sounding = nullptr;
        for (int32_t i = 0; i < int32_t(c->Voices.size()); ++i)
            if (c->PAMVoice(i)->State != kVoiceFree) sounding = c->PAMVoice(i);
        ASSERT_TRUE(sounding);
        TDSPPAMVoice3& v = *sounding;
        v.Envelope1.OutputValue = 0.6f;
        v.Envelope2.OutputValue = 0.0f;
        c->ModSources.Values.Lfo = {};
        zrp::FilterSettings& f = c->State->Filters[0];
        ASSERT_TRUE(f.On);
        f.Left.Cutoff = 1000;
        f.Left.Q = 0.3f;
        f.Left.Bandwidth = 0.2f;
        f.Left.CutoffMods = {0.5f, 0, 0, 0, 0}; // envelope-1 depth
        f.Right.Cutoff = 2000;
        f.Right.CutoffMods = {};
        auto& m = c->State->ModAccumulator;
        std::fill(m.begin(), m.end(), 0.0f);
        m[36] = 0.25f;
        m[37] = 0.1f;
        m[38] = 0.05f;
        m[39] = 1.0f;
        m[6493] = 0.5f;
        ASSERT_GT(c->Roles.VoiceEnvShown(), 3);
        c->VoiceEnvOut[3] = 0.5f; // the extra envelope "Cutoff"
        c->UpdateFilterPair(v, 0);
        EXPECT_NEAR(v.Filter1.Filter().Cutoff(), k.left, 0.5f);
        EXPECT_NEAR(v.Filter2.Filter().Cutoff(), k.right, 0.5f);
        EXPECT_NEAR(v.Filter1.Filter().Resonance(), 0.4f, 1e-4f);
        EXPECT_NEAR(v.Filter1.Filter().Bandwidth(), 0.25f, 1e-4f);
    }
}

// A card made after one that played at 96 kHz plays at 44.1 kHz as the first card of a fresh
// process does: a rate change leaves nothing behind that a second song would hear.
TEST(PamRender, ACardAfterOneAt96kHzPlaysAsInAFreshProcess)
{
    auto play = [] {
        GlobalSamplerScope global;
        auto c = MakeCard();
        SetOsc(*c, 0, 2, 1);
        SetOsc(*c, 0, 184, float(kPAM));
        SetOsc(*c, 1, 2, 1);
        SetOsc(*c, 1, 184, float(kXFree));
        c->ReceiveMidi({kNoteOn, 57, 100, 0});
        return Render(*c, 200);
    };
    if (const char* take = std::getenv("TLV_PAM_FRESH_TAKE")) {
        const std::vector<float> x = play();
        std::vector<uint8_t> bytes(x.size() * sizeof(float));
        std::memcpy(bytes.data(), x.data(), bytes.size());
        tlv_test::WriteFileBytes(take, bytes);
        return;
    }
    SetGlobalSampleRate(96000, -1);
    ASSERT_GT(Rms(play()), 0.01);
    SetGlobalSampleRate(kDefaultSampleRate, -1);
    const std::vector<float> after = play();

    tlv_test::TempDir dir;
    const std::string file = dir.File("fresh.f32");
    std::string report;
    ASSERT_EQ(tlv_test::RunProgram({"/usr/bin/env", "TLV_PAM_FRESH_TAKE=" + file,
                                    std::filesystem::read_symlink("/proc/self/exe").string(),
                                    "--gtest_filter=PamRender.ACardAfterOneAt96kHzPlaysAsInAFreshProcess"},
                                   &report),
              0)
        << report;
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(file);
    ASSERT_EQ(bytes.size(), after.size() * sizeof(float));
    std::vector<float> fresh(after.size());
    std::memcpy(fresh.data(), bytes.data(), bytes.size());
    ASSERT_GT(Rms(fresh), 0.01);
    size_t differ = 0;
    for (size_t i = 0; i < fresh.size(); ++i)
        differ += fresh[i] != after[i];
    EXPECT_EQ(differ, 0u) << "of " << fresh.size() << " samples";
}
