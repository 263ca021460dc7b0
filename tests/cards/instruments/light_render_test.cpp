/*
 * Renders the multi-oscillator cards and checks pitch, modulation, filters, voice lifetime and
 * allocation in the result. The kRender table holds cases that each get a fresh Rig, and one test
 * runs them against each library in kMulti. A case usually sets parameters through Layout, plays
 * notes, renders whole blocks and then reads either the samples or the voice's own oscillators,
 * filters and envelopes. Control values are updated once per block, so rendering a single block
 * shows the first update. The later tests compare whole renders with each other: repeated runs,
 * two sample rates, block against frame path and the two shaper routes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <functional>
#include <string>

#include "render_scope.h"
#include "support/light_rig.h"

namespace {

using inst::light::TLightInstr1Osc;
using inst_test::Energy;
using inst_test::NoteHz;
using inst_test::Rig;
using inst_test::ZeroCrossingHz;

// The ZRPSynth cards and SPFMSynth6 run the same control update in their own render.
constexpr std::string_view kMulti[] = {"SPSYNTH2LIB.DLL",  "SPSYNTH3LIB.DLL",  "SPSYNTH6LIB.DLL",  "ZRPSYNTH2LIB.DLL",
                                       "ZRPSYNTH3LIB.DLL", "ZRPSYNTH6LIB.DLL", "SPFMSYNTH6LIB.DLL"};

// Oscillator 1 of any level's voice.
TDSPOscillator& Osc1(TDSPSynthVoice& V) { return static_cast<TDSPSynthVoice1&>(V).Level1.Oscs[0].Osc; }

// Oscillator 1's frequency in the sounding voice of Key.
double KeyFrequency(TLightInstr1Osc& C, int16_t Key)
{
    // Free slots are skipped because they can still carry the key of an earlier note; a released
    // voice that still rings is found.
    for (auto& v : C.Voices)
        if (v->State != kVoiceFree && v->Key == Key) return Osc1(static_cast<TDSPSynthVoice&>(*v)).GetFrequency();
    // Records the failure and returns 0 instead of stopping, so the caller's frequency check fails
    // as well.
    ADD_FAILURE() << "no voice for " << Key;
    return 0;
}

// Oscillators in tune with each other, centred, so the output is one plain tone.
void PlainTone(TLightInstr1Osc& C)
{
    const auto& L = C.Layout;
    C.SetParameter(L.B + 5, 0); // no glide
    // Oscillator 2 of SPSynth2 starts at fine 4 and pan 66, which would make it beat against
    // oscillator 1 and shift the image.
    for (int32_t k = 0; k < L.N; ++k) {
        C.SetParameter(L.OscFine(k), 0);
        C.SetParameter(L.Pan(k), 64);
    }
}

// Envelope 1 rises at once and stays at the top.
void FullSustain(TLightInstr1Osc& C)
{
    const int32_t sustain = C.Layout.Env(0, 2);
    C.SetParameter(C.Layout.Env(0, 0), 0);
    // With the sustain at its top the decay has nowhere to fall, so the envelope settles at 1, the
    // level the pitch and cutoff cases count on.
    C.SetParameter(sustain, float(C.ParamInfo(sustain).IntMax));
}

// Two notes of one block are equally old: the later slot is the longest-running voice.
void LongestRunningVoice(Rig<>& r)
{
    auto& c = *r.C;
    auto slot = [&](int16_t Key) {
        for (auto& v : c.Voices)
            if (v->State != kVoiceFree && v->Key == Key) return int32_t(v->PoolIndex);
        // A key without a voice gives -1, so the max in the checks below falls to the other key's
        // slot.
        return -1;
    };
    r.On(60);
    r.On(64);
    r.Render(2);
    EXPECT_EQ(c.OldestVoice, std::max(slot(60), slot(64)));
    // Key 60 now rings in its release and 67 is newer than both, so the answer has to stay with
    // the first pair.
    r.Off(60);
    r.On(67);
    r.Render(1);
    EXPECT_EQ(c.OldestVoice, std::max(slot(60), slot(64)));
}

struct RenderCase {
    const char* What;
    std::function<void(Rig<>&)> Run;
};

const RenderCase kRender[] = {
    {"no voice: zeros and no sound",
     [](Rig<>& r) {
         const std::vector<float> out = r.Render(3);
         EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
         EXPECT_FALSE(r.C->OutputSounding);
         // Silence is reported in three ways that must agree: zero samples, a cleared
         // OutputSounding and false from Blocks.
         EXPECT_FALSE(r.Blocks(1));
     }},
    {"note 69 of sines is 440 Hz",
     [](Rig<>& r) {
         PlainTone(*r.C);
         r.On(69);
         const std::vector<float> out = r.Render(200);
         EXPECT_TRUE(r.C->OutputSounding);
         EXPECT_NEAR(ZeroCrossingHz(out, 0), 440.0, 0.5);
         EXPECT_NEAR(ZeroCrossingHz(out, 1), 440.0, 0.5);
     }},
    {"MODTYPE 0 shifts the frequency by 164 Hz, 1 the pitch by a semitone",
     [](Rig<>& r) {
         auto& c = *r.C;
         PlainTone(c);
         c.SetParameter(c.Layout.Lfo(0, 1), 5);    // square LFO
         c.SetParameter(c.Layout.Lfo(0, 0), -128); // that hardly moves
         c.SetParameter(c.Layout.PitchLfo(0, 0), 100);
         for (int32_t type : {0, 1}) {
             c.SetParameter(c.Layout.ModType(), float(type));
             r.On(69);
             r.Render(1);
             TDSPSynthVoice* v = r.Sounding();
             ASSERT_NE(v, nullptr);
             const float l = v->LFO[0].OutputValue;
             // The expected values scale with the LFO output, so it must be near full swing to
             // tell the modes apart. At +1, type 0 gives 604 Hz and type 1 gives note 70, about
             // 466 Hz.
             ASSERT_GT(std::fabs(l), 0.99f);
             const double expected = type == 0 ? 440.0 + 164.0 * l : NoteHz(69.0 + l);
             EXPECT_NEAR(Osc1(*v).GetFrequency(), expected, 0.05) << type;
             r.Off(69);
             // Frees the released voice at once; otherwise Sounding could return it in the next
             // pass instead of the new note's voice.
             c.AllNotesOff(0);
         }
     }},
    {"the pitch envelope offsets the pitch until envelope 1 sits at its sustain",
     [](Rig<>& r) {
         auto& c = *r.C;
         PlainTone(c);
         FullSustain(c);
         c.SetParameter(c.Layout.PitchEnv(0, 0), 10); // 3 semitones a unit
         r.On(60);
         r.Render(1); // the first update sees output 0: offset (0 - 1 x 1) x 3
         TDSPSynthVoice* v = r.Sounding();
         ASSERT_NE(v, nullptr);
         EXPECT_NEAR(Osc1(*v).GetFrequency(), NoteHz(57), 0.01);
         // By now the envelope output is 1, so the offset is (1 - 1) x 3 = 0 and the pitch is back
         // on key 60.
         r.Render(50);
         EXPECT_NEAR(Osc1(*v).GetFrequency(), NoteHz(60), 0.01);
     }},
    {"cutoff is C - C/2 x amount while envelope 1 is at 0 (down to the filter floor), C at the gate level",
     [](Rig<>& r) {
         auto& c = *r.C;
         c.SetParameter(c.Layout.Filter(0, 0), 1);
         c.SetParameter(c.Layout.Filter(0, 2), 4000);
         FullSustain(c);
         // Amount 100 gives 4000 - 2000 x 1 = 2000 Hz. Amount 200 gives 4000 - 2000 x 2 = 0, which
         // the filter holds at its floor of 0.001.
         for (auto [amount, atZero] : {std::pair{100, 2000.0f}, {200, 0.001f}}) {
             c.SetParameter(c.Layout.Filter(0, 5), float(amount));
             r.On(60);
             r.Render(1); // one control update, before the envelope's first step
             TDSPSynthVoice* v = r.Sounding();
             ASSERT_NE(v, nullptr);
             EXPECT_FLOAT_EQ(v->Filter1.Filter().Cutoff(), atZero) << amount;
             // Both filter objects of the voice follow parameter block 0, the only block set in
             // this case.
             EXPECT_FLOAT_EQ(v->Filter2.Filter().Cutoff(), atZero) << amount;
             r.Render(50);
             EXPECT_NEAR(v->Filter1.Filter().Cutoff(), 4000.0f, 1.0f) << amount;
             c.AllNotesOff(0);
         }
     }},
    {"glide 0 starts the second note on its key",
     [](Rig<>& r) {
         auto& c = *r.C;
         c.SetParameter(c.Layout.B + 5, 0);
         c.SetParameter(c.Layout.OscFine(0), 0);
         r.On(60);
         r.Render(2);
         r.On(72);
         r.Render(1);
         EXPECT_NEAR(KeyFrequency(c, 72), NoteHz(72), 0.01);
     }},
    {"glide 100 ms starts from the last note",
     [](Rig<>& r) {
         auto& c = *r.C;
         c.SetParameter(c.Layout.OscFine(0), 0);
         r.On(60);
         r.Render(2);
         r.On(72);
         r.Render(1);
         // Glide is left at its default of 100 ms, so the first control update must still sit on
         // key 60 although the voice belongs to key 72.
         EXPECT_NEAR(KeyFrequency(c, 72), NoteHz(60), 0.01);
     }},
    {"the pitch release ramps, then holds",
     [](Rig<>& r) {
         auto& c = *r.C;
         PlainTone(c);
         // The voice must outlive the 16 blocks measured below, so both envelopes get releases far
         // longer than the pitch ramp.
         c.SetParameter(c.Layout.Env(0, 3), 8000); // long envelope releases
         c.SetParameter(c.Layout.Env(1, 3), 8000);
         c.SetParameter(c.Layout.ReleaseEnd(0), 12);
         c.SetParameter(c.Layout.ReleaseTime(0), 10);
         r.On(60);
         r.Render(5);
         r.Off(60);
         TDSPSynthVoice* v = r.Sounding();
         ASSERT_NE(v, nullptr);
         std::vector<double> semis;
         for (int32_t b = 0; b < 16; ++b) {
             r.Render(1);
             // Turns the frequency ratio into semitones: a doubled frequency is log2(2) x 12 = 12.
             semis.push_back(12.0 * std::log2(Osc1(*v).GetFrequency() / NoteHz(60)));
         }
         // Release age 0, 1, 2 ... ms at the updates: 1.2 semitones a millisecond up to 12.
         for (size_t b = 0; b < semis.size(); ++b)
             EXPECT_NEAR(semis[b], std::min(12.0, 1.2 * double(b)), 1e-3) << b;
     }},
    {"a voice whose envelopes end plays its block and is free after it",
     [](Rig<>& r) {
         auto& c = *r.C;
         for (int32_t e = 0; e < 2; ++e) {
             c.SetParameter(c.Layout.Env(e, 0), 0);
             c.SetParameter(c.Layout.Env(e, 1), 0);
             c.SetParameter(c.Layout.Env(e, 2), 100);
             c.SetParameter(c.Layout.Env(e, 3), 3);
         }
         r.On(60);
         r.Render(3);
         r.Off(60);
         int32_t blocks = 0;
         // The limit of 50 blocks turns a voice that never ends into a failed check instead of an
         // endless loop.
         while (c.SoundingCount > 0 && blocks < 50) {
             const std::vector<float> out = r.Render(1);
             // SoundingCount was above 0 before this render, so the block counts as sounding even
             // when the voice is freed at its end.
             EXPECT_TRUE(c.OutputSounding);
             ++blocks;
         }
         EXPECT_GE(blocks, 3);
         EXPECT_LT(blocks, 50);
         EXPECT_EQ(r.Sounding(), nullptr);
         // OutputSounding describes the block just rendered, so it takes one more block without a
         // voice to clear it.
         r.Render(1);
         EXPECT_FALSE(c.OutputSounding);
     }},
    {"the render names the longest-running voice, the later slot on equal ages", LongestRunningVoice},
    {"the first-note switch lets a new note continue the envelopes of the held first note",
     [](Rig<>& r) {
         auto& c = *r.C;
         for (int32_t e = 0; e < 2; ++e)
             c.SetParameter(c.Layout.Env(e, 0), 300); // slow attacks
         auto level = [&](int16_t Key) {
             for (auto& v : c.Voices)
                 if (v->State != kVoiceFree && v->Key == Key)
                     return static_cast<TDSPSynthVoice&>(*v).Envelope1.OutputValue;
             return -1.0f;
         };
         for (int32_t on : {0, 1}) {
             c.SetParameter(c.Layout.B + 3, float(on));
             r.On(60);
             r.Render(100);
             r.On(64);
             r.Render(20); // past the short fade into the taken-over level
             const float first = level(60);
             ASSERT_GT(first, 0.3f);
             if (on) {
                 EXPECT_NEAR(level(64), first, 0.01f);
             } else {
                 // Key 60 has risen for 120 blocks and key 64 for 20, so an envelope started from
                 // zero must be well below the older one.
                 EXPECT_LT(level(64), 0.3f * first);
             }
             c.AllNotesOff(0);
         }
     }},
};

TEST(LightRender, VoiceRenderCases)
{
    for (std::string_view lib : kMulti)
        for (const RenderCase& k : kRender) {
            SCOPED_TRACE(std::string(lib) + ": " + k.What);
            // A new rig for each case keeps parameters and ringing voices of one case out of the
            // next.
            Rig<> r(lib, 4);
            k.Run(r);
        }
}

TEST(LightRender, ThePhaseWarpAndRoutedModulationCardsNameTheLongestRunningVoice)
{
    for (std::string_view lib : {"SPQVFMSYNTH2LIBXVX.DLL", "SPQVFMSYNTH1LIBXVX.DLL"}) {
        SCOPED_TRACE(lib);
        Rig<> r(lib, 4);
        LongestRunningVoice(r);
    }
}

TEST(LightRender, TheOneOscillatorCardPlaysToo)
{
    Rig<> r("SPSYNTH1LIB.DLL", 2);
    PlainTone(*r.C);
    r.On(69);
    const std::vector<float> out = r.Render(100);
    EXPECT_NEAR(ZeroCrossingHz(out, 0), 440.0, 0.5);
    EXPECT_TRUE(r.Blocks(1));
}

TEST(LightRender, TheSameToneTwiceAndAt48kHz)
{
    for (std::string_view lib : {"SPSYNTH3LIB.DLL", "SPQVFMSYNTH2LIBXVX.DLL"}) {
        SCOPED_TRACE(lib);
        auto play = [&](int32_t Rate) {
            Rig<> r(lib, 2);
            r.C->SetSampleRate(Rate, -1);
            PlainTone(*r.C);
            r.C->SetParameter(r.C->Layout.Env(0, 2), 127);
            r.Render(1);
            r.On(69);
            std::vector<float> out = r.Render(300);
            r.C->SetSampleRate(44100, -1);
            return out;
        };
        // Runs a and b have identical settings and must match sample for sample, which shows that
        // nothing carries over from one card to the next.
        const std::vector<float> a = play(44100), b = play(44100), c = play(48000);
        EXPECT_EQ(a, b);
        EXPECT_GT(Energy(a), 0.0);
        // A block is 44 frames at 44.1 kHz and 48 at 48 kHz. In two channels 300 blocks give 26400
        // and 28800 samples; multiplying before dividing keeps the integer result exact.
        EXPECT_EQ(c.size(), a.size() * 48 / 44);
        // QVFMSynth2's warp bends the sine; the light card's is plain.
        if (lib == "SPSYNTH3LIB.DLL") {
            EXPECT_NEAR(ZeroCrossingHz(a, 0), 440.0, 0.5);
            EXPECT_NEAR(ZeroCrossingHz(c, 0, 48000.0), 440.0, 0.5);
        }
    }
}

TEST(LightRender, TheBlockPathGivesTheSamplesOfTheFramePath)
{
    struct Setting {
        const char* What;
        int32_t Waveform, FilterType;
        bool Shape;
    };
    // A filter type of 0 also leaves both filters off, so the first setting runs the oscillators
    // without filters or shaper.
    const Setting settings[] = {{"sines, no chain", 6, 0, false},
                                {"saws through both filters", 0, 1, false},
                                {"table waves, shaper and filters", 10, 3, true},
                                {"squares and noise", 5, 2, true}};
    for (std::string_view lib : kMulti)
        for (const Setting& s : settings) {
            SCOPED_TRACE(std::string(lib) + ": " + s.What);
            auto play = [&](bool Blocks) {
                Rig<> r(lib, 3);
                auto& c = *r.C;
                c.BlockPath = Blocks;
                // In the settings with the shaper, oscillator 2 gets waveform 28 while the rest
                // keep the setting's own, so one voice mixes two waveforms.
                for (int32_t k = 0; k < c.Layout.N; ++k)
                    c.SetParameter(c.Layout.Waveform(k), float(k == 1 && s.Shape ? 28 : s.Waveform));
                for (int32_t f = 0; f < 2; ++f) {
                    c.SetParameter(c.Layout.Filter(f, 0), s.FilterType > 0 ? 1 : 0);
                    c.SetParameter(c.Layout.Filter(f, 1), float(s.FilterType));
                    // Ties the cutoff to envelope 1, so the filters move during the render instead
                    // of standing still.
                    c.SetParameter(c.Layout.Filter(f, 5), 60);
                }
                c.SetParameter(c.Layout.Shape(), s.Shape ? 1 : 0);
                c.SetParameter(c.Layout.Shape() + 2, 2);
                c.SetParameter(c.Layout.AmpLfo(0, 0), 80);
                c.SetParameter(c.Layout.PitchLfo(1, 0), 50);
                r.Render(1);
                r.On(50);
                r.On(57, 90);
                std::vector<float> out = r.Render(40);
                // One note is released and the other held, so the comparison also covers a voice
                // in its release beside a sustained one.
                r.Off(50);
                const std::vector<float> tail = r.Render(40);
                out.insert(out.end(), tail.begin(), tail.end());
                return out;
            };
            const std::vector<float> block = play(true), frame = play(false);
            // Two silent renders would match perfectly, so the reference must contain sound.
            EXPECT_GT(Energy(frame), 0.0);
            double worst = 0;
            for (size_t i = 0; i < block.size(); ++i)
                worst = std::max(worst, double(std::fabs(block[i] - frame[i])));
            // The paths may differ by rounding, so the largest single difference is limited rather
            // than requiring equal bits.
            EXPECT_LT(worst, 1e-6);
        }
}

TEST(LightRender, ShapeRouteOnePutsTheShaperAfterFilterOne)
{
    // The same note through a low-pass filter 1 and a hard shaper: route 1 with filter 2 off
    // equals the shaper applied to the filter-only output, route 0 does not.
    auto render = [](int32_t Shape, int32_t Route, bool Filter) {
        Rig<> r("SPSYNTH2LIB.DLL", 1);
        auto& c = *r.C;
        PlainTone(c);
        c.SetParameter(c.Layout.Filter(0, 0), Filter ? 1 : 0);
        c.SetParameter(c.Layout.Filter(0, 1), 1);
        c.SetParameter(c.Layout.Filter(0, 2), 300);
        c.SetParameter(c.Layout.Shape(), float(Shape));
        c.SetParameter(c.Layout.Shape() + 1, 900);
        c.SetParameter(c.Layout.Shape() + 2, 3);
        c.SetParameter(c.Layout.Shape() + 3, float(Route));
        // Gain 100 is a factor of 1. With another gain the card's output would no longer be the
        // raw signal entering or leaving the shaper, and the comparison with the separate shaper
        // would not hold.
        c.SetParameter(c.Layout.Gain(), 100);
        // A single note is needed because the shaper is not linear: shaping voices one by one and
        // shaping their sum give different results.
        r.On(45);
        return r.Render(30);
    };
    const std::vector<float> filtered = render(0, 0, true);
    const std::vector<float> between = render(1, 1, true);
    const std::vector<float> before = render(1, 0, true);
    TDSPMultiShaper1 shaper;
    TDSPRateInfo rate = MakeRateInfo(44100, 44);
    shaper.SetInfo(rate);
    // Matches the card's Shape Amt of 900 on its scale of 0 to 1000; the type is likewise the
    // card's 3.
    shaper.SetAmount(0.9f);
    shaper.SetType(3);
    double diff = 0, other = 0;
    // The samples alternate between the two channels, so a step of 2 feeds the shaper one
    // continuous channel.
    for (size_t i = 0; i < filtered.size(); i += 2) {
        shaper.InputValue = filtered[i];
        shaper.Process();
        diff = std::max(diff, double(std::fabs(shaper.OutputValue - between[i])));
        other = std::max(other, double(std::fabs(before[i] - between[i])));
    }
    EXPECT_LT(diff, 1e-5);
    // Shows that the route setting has an effect; a card that ignored it would give a difference
    // of 0 here.
    EXPECT_GT(other, 1e-3);
}

TEST(LightRender, NothingIsAllocatedWhileNotesPlay)
{
    for (std::string_view lib : {"SPSYNTH6LIB.DLL", "SPSYNTH1LIB.DLL", "SPQVFMSYNTH2LIBXVX.DLL"}) {
        Rig<> r(lib, 6);
        auto& c = *r.C;
        c.SetParameter(c.Layout.Filter(0, 0), 1);
        c.SetParameter(c.Layout.Filter(1, 0), 1);
        c.SetParameter(c.Layout.Shape(), 1);
        c.SetParameter(c.Layout.Shape() + 2, 4);
        // Two blocks run before counting starts, so work done on the first render after the
        // settings is not counted.
        r.Blocks(2);
        tlv_test::RenderScope scope;
        for (int16_t k = 60; k < 66; ++k)
            r.On(k);
        // Blocks is used instead of Render, whose returned vector would itself allocate inside the
        // counted scope.
        r.Blocks(20);
        for (int16_t k = 60; k < 66; ++k)
            r.Off(k);
        // Goes on through the releases, so note-offs and the voices ringing out are counted as
        // well.
        r.Blocks(20);
        EXPECT_EQ(scope.Allocations(), 0u) << lib;
    }
}

} // namespace
