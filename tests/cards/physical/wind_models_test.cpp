#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/physical/wind_models.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"
#include "wind_golden.h"

#ifdef TLV_HAVE_STK
#include <stk/BlowBotl.h>
#include <stk/BlowHole.h>
#include <stk/Brass.h>
#include <stk/Clarinet.h>
#include <stk/Saxofony.h>
#endif

namespace {

struct Control {
    int32_t Number;
    float Value;
};

using Controls = std::vector<Control>;

// One model kind: how to make it with a seed, what its card sends by default (in the order
// the card sends it) and the control numbers it answers.
struct Kind {
    const char* Name;
    std::function<std::unique_ptr<TDSPSTK_Instrmnt>(uint64_t Seed)> Make;
    Controls CardDefaults;
    std::vector<int32_t> Listed;
};

template <class M> std::unique_ptr<TDSPSTK_Instrmnt> Seeded(uint64_t Seed)
{
    auto m = std::make_unique<M>();
    if constexpr (requires { m->SetRandomSeed(Seed); }) m->SetRandomSeed(Seed);
    return m;
}

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"Brass",
         Seeded<TDSPSTK_Brass>,
         {{2, 120}, {4, 64}, {128, 106}, {5019, 40}, {8, 100}, {11, NoteToHz(-13)}, {1, 0}},
         {1, 2, 4, 8, 11, 128, 5019}},
        {"Flute",
         Seeded<TDSPSTK_Flute>,
         {{2, 64}, {4, 3}, {5019, 115}, {128, 64}, {8, 110}, {1090, 1}, {11, NoteToHz(-20)}, {1, 0}},
         {1, 2, 4, 11, 128, 1090, 5019}},
        {"Clarinet",
         Seeded<TDSPSTK_Clarinet>,
         {{2, 120},
          {4, LevelToLin(0.1f) * 127.0f},
          {5019, 64},
          {128, 1},
          {8, 64},
          {1090, 1},
          {11, NoteToHz(-22)},
          {1, 0}},
         {1, 2, 4, 8, 11, 128, 1090, 5019}},
        {"Saxofony",
         Seeded<TDSPSTK_Saxofony>,
         {{2, 120}, {4, 100}, {128, 64}, {5020, 76}, {26, 25}, {1090, 1}, {11, NoteToHz(-22)}, {1, 0}},
         {1, 2, 4, 11, 26, 128, 1090, 5019, 5020}},
        {"Blowhole",
         Seeded<TDSPSTK_Blowhole>,
         {{2, 110}, {4, 32}, {5019, 20}, {128, 76}, {11, 0}, {1, 0}, {1090, 1}},
         {1, 2, 4, 11, 128, 1090, 5019}},
        {"BlowBotl",
         Seeded<TDSPSTK_BlowBotl>,
         {{4, 121}, {5019, 64}, {128, 110}, {2, 1}, {11, NoteToHz(-12)}, {1, 0}},
         {1, 2, 4, 11, 128, 5019}},
    };
    return kinds;
}

const Kind& KindNamed(const std::string& Name)
{
    for (const Kind& k : Kinds())
        if (Name == k.Name) return k;
    throw std::invalid_argument(Name);
}

constexpr int32_t kBlock = 64;

// A model on its own rate record, rendered block by block as a voice does.
struct Rig {
    Rig(const Kind& K, int32_t Rate, uint64_t Seed = 1) : Record(MakeRateInfo(Rate, kBlock)), Model(K.Make(Seed))
    {
        Model->SetBuffered(true);
        Model->FollowSharedInfo();
        Model->SetInfo(Record);
    }
    void Send(const Controls& List)
    {
        for (const Control& c : List)
            Model->ControlChange(c.Number, c.Value);
    }
    void Play(std::vector<float>& Out, int32_t Samples)
    {
        for (int32_t done = 0; done < Samples; done += kBlock) {
            Model->ProcessBlock();
            const int32_t n = std::min(kBlock, Samples - done);
            Out.insert(Out.end(), Model->OutputBlock, Model->OutputBlock + n);
        }
    }
    TDSPRateInfo Record;
    std::unique_ptr<TDSPSTK_Instrmnt> Model;
};

// The card's default sound: a note held for Held samples, then released for as long.
std::vector<float> CardNote(const Kind& K, float Hz, int32_t Held, int32_t Rate = 44100, uint64_t Seed = 1)
{
    Rig r(K, Rate, Seed);
    r.Send(K.CardDefaults);
    r.Model->NoteOn(Hz, 0.8f);
    std::vector<float> y;
    r.Play(y, Held);
    r.Model->NoteOff(0.8f);
    r.Play(y, Held);
    return y;
}

struct Shape {
    size_t First;   // first sample that is not 0
    double OnsetMs; // until the level first reaches a tenth of the peak
    double Peak;    // largest magnitude while held
    double DecayMs; // from the note off until 10 ms windows stay 40 dB below the peak; -1: never
};

Shape Measure(const std::vector<float>& Y, size_t Held, int32_t Rate)
{
    Shape s{};
    s.First = size_t(std::find_if(Y.begin(), Y.end(), [](float v) { return v != 0.0f; }) - Y.begin());
    for (size_t i = 0; i < Held; ++i)
        s.Peak = std::max(s.Peak, double(std::fabs(Y[i])));
    for (size_t i = 0; i < Held; ++i)
        if (std::fabs(Y[i]) >= 0.1 * s.Peak) {
            s.OnsetMs = 1000.0 * double(i) / Rate;
            break;
        }
    const size_t window = size_t(Rate / 100);
    size_t quietFrom = Y.size();
    for (size_t w = Held; w + window <= Y.size(); w += window) {
        double sum = 0.0;
        for (size_t i = w; i < w + window; ++i)
            sum += double(Y[i]) * Y[i];
        if (std::sqrt(sum / double(window)) >= 0.01 * s.Peak)
            quietFrom = Y.size();
        else if (quietFrom == Y.size())
            quietFrom = w;
    }
    s.DecayMs = quietFrom == Y.size() ? -1.0 : 1000.0 * double(quietFrom - Held) / Rate;
    return s;
}

// Frequency of the strongest partial between Low and High Hz, by a Hann-windowed DFT refined
// to a hundredth of a hertz.
double StrongestPartial(const std::vector<float>& X, int32_t Rate, double Low, double High)
{
    const size_t n = X.size();
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = double(X[i]) * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n)));
    auto magnitude = [&](double Hz) {
        std::complex<double> sum;
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * Hz / Rate);
        std::complex<double> w = 1.0;
        for (size_t i = 0; i < n; ++i, w *= step)
            sum += w * windowed[i];
        return std::abs(sum);
    };
    double best = Low;
    double bestMag = -1.0;
    for (double span = 1.0, from = Low, to = High; span >= 0.01; span /= 5.0) {
        for (double f = from; f <= to; f += span) {
            const double m = magnitude(f);
            if (m > bestMag) bestMag = m, best = f;
        }
        from = best - span;
        to = best + span;
    }
    return best;
}

// The flute's bore at a note: one and a half periods less 0.3 sample, the end filter's delay
// and 0.71 of the blocker's lead, each the phase of its response at the note over its frequency.
// The blocker's corner is the one it has at 44.1 kHz.
double FluteBore(double Hz, double Rate)
{
    const double w = 2.0 * std::numbers::pi * Hz / Rate;
    const std::complex<double> z = std::polar(1.0, -w);
    const double pole = 0.7 - 2205.0 / Rate;
    const double filter = -std::arg(1.0 / (1.0 - pole * z)) / w;
    const double blockerPole = double(float(1.0 - 0.01 * 44100.0 / Rate));
    const double blocker = -std::arg((1.0 - z) / (1.0 - blockerPole * z)) / w;
    return 1.5 * Rate / Hz - 0.3 - filter - 0.71 * blocker;
}

} // namespace

TEST(WindModels, SetupAndControlsPlaceTheDelaysTheModelsAreTunedBy)
{
    TDSPRateInfo r44 = MakeRateInfo(44100, kBlock);
    TDSPRateInfo r48 = MakeRateInfo(48000, kBlock);
    auto at = [](TDSPRateInfo& R, auto& M) {
        M.FollowSharedInfo();
        M.SetInfo(R);
        return &M;
    };
    struct Case {
        const char* What;
        std::function<double()> Actual;
        double Expected;
    };
    const std::vector<Case> cases = {
        {"brass length", [&] { return TDSPSTK_Brass().Length; }, 14701},
        {"brass length 48k",
         [&] {
             TDSPSTK_Brass b;
             return at(r48, b)->Length;
         },
         16001},
        {"brass bore maximum", [&] { return TDSPSTK_Brass().BoreDelay.Length - 1.0; }, 14701},
        {"brass bore delay", [&] { return TDSPSTK_Brass().BoreDelay.GetDelay(); }, 7350},
        {"brass slide target 440",
         [&] {
             TDSPSTK_Brass b;
             b.SetFrequency(440);
             return b.SlideTarget;
         },
         211.2155}, // two periods of a note 66 cents below, as the lips pull sharp, and 3
        {"brass bore 440",
         [&] {
             TDSPSTK_Brass b;
             b.SetFrequency(440);
             return b.BoreDelay.GetDelay();
         },
         211.2155},
        {"brass slide 0",
         [&] {
             TDSPSTK_Brass b;
             b.SetFrequency(440);
             b.ControlChange(4, 0);
             return b.BoreDelay.GetDelay();
         },
         211.2155 * 0.5},
        {"brass slide 127",
         [&] {
             TDSPSTK_Brass b;
             b.SetFrequency(440);
             b.ControlChange(4, 127);
             return b.BoreDelay.GetDelay();
         },
         211.2155 * 1.5},
        {"flute length", [&] { return TDSPSTK_Flute().Length; }, 5514},
        {"flute length 48k",
         [&] {
             TDSPSTK_Flute f;
             return at(r48, f)->Length;
         },
         6001},
        {"flute 5 Hz capped",
         [&] {
             TDSPSTK_Flute f;
             f.SetFrequency(5);
             return f.BoreDelay.GetDelay();
         },
         5514},
        {"flute 22050 Hz",
         [&] {
             TDSPSTK_Flute f;
             f.SetFrequency(22050);
             return f.BoreDelay.GetDelay();
         },
         FluteBore(22050, 44100)},
        {"flute 65 Hz",
         [&] {
             TDSPSTK_Flute f;
             f.SetFrequency(65.4f);
             return f.BoreDelay.GetDelay();
         },
         FluteBore(65.4, 44100)},
        {"flute 440 Hz 48k",
         [&] {
             TDSPSTK_Flute f;
             at(r48, f)->SetFrequency(440);
             return f.BoreDelay.GetDelay();
         },
         FluteBore(440, 48000)},
        {"flute jet ratio on 440",
         [&] {
             TDSPSTK_Flute f;
             f.SetFrequency(440);
             f.ControlChange(2, 127);
             return f.JetDelay.GetDelay();
         },
         0.56 * FluteBore(440, 44100)},
        {"flute jet 0.1", [&] { return TDSPSTK_Flute::JetShape(0.1f); }, 0.16},
        {"flute jet -0.1", [&] { return TDSPSTK_Flute::JetShape(-0.1f); }, -0.16},
        {"flute jet 0.25", [&] { return TDSPSTK_Flute::JetShape(0.25f); }, 1},
        {"flute jet -0.4", [&] { return TDSPSTK_Flute::JetShape(-0.4f); }, -1},
        {"flute ignores 8",
         [&] {
             TDSPSTK_Flute f;
             f.ControlChange(8, 127);
             return f.JetRatio + f.NoiseGain + f.VibratoGain + f.SustainNext;
         },
         0.32 + 0.15 + 0.05 + 0.2},
        {"clarinet 0 Hz",
         [&] {
             TDSPSTK_Clarinet c;
             c.SetFrequency(0);
             return c.BoreDelay.GetDelay();
         },
         2203.5},
        {"clarinet reflection before 8", [&] { return TDSPSTK_Clarinet().Reflection; }, 0},
        {"clarinet reflection 127",
         [&] {
             TDSPSTK_Clarinet c;
             c.ControlChange(8, 127);
             return c.Reflection;
         },
         -0.999},
        {"clarinet unclamped 254",
         [&] {
             TDSPSTK_Clarinet c;
             c.ControlChange(1, 254);
             return c.VibratoGain;
         },
         1.0},
        {"blowhole delay 0", [&] { return TDSPSTK_Blowhole().Delay0.GetDelay(); }, 10},
        {"blowhole delay 2", [&] { return TDSPSTK_Blowhole().Delay2.GetDelay(); }, 8},
        {"blowhole length", [&] { return TDSPSTK_Blowhole().Length; }, 1838},
        {"blowhole delay 0 48k",
         [&] {
             TDSPSTK_Blowhole b;
             return at(r48, b)->Delay0.GetDelay();
         },
         5 * 48000 / 22050.0},
        {"blowhole bore less both segments",
         [&] {
             TDSPSTK_Blowhole b;
             b.SetFrequency(440);
             return b.Delay1.GetDelay();
         },
         44100.0 / 440.0 * 0.5 - 3.5 - 10 - 8},
        {"blowhole vent open",
         [&] {
             TDSPSTK_Blowhole b;
             b.ControlChange(1, 127);
             return b.Vent.Gain / b.VentGain;
         },
         1},
        {"blowhole tone hole closed",
         [&] {
             TDSPSTK_Blowhole b;
             b.ControlChange(11, 0);
             return b.ToneHole.B[0];
         },
         0.9995},
        {"saxofony blow 0",
         [&] {
             TDSPSTK_Saxofony s;
             s.ControlChange(5020, 0);
             return s.BlowPosition;
         },
         0.001},
        {"saxofony blow 127",
         [&] {
             TDSPSTK_Saxofony s;
             s.ControlChange(5020, 127);
             return s.BlowPosition;
         },
         0.999},
        {"saxofony blow keeps the bore",
         [&] {
             TDSPSTK_Saxofony s;
             s.SetFrequency(220);
             s.ControlChange(5020, 100);
             return s.Delay0.GetDelay() + s.Delay1.GetDelay();
         },
         44100.0 / 220.0 - 2.6},
        {"bottle type 0",
         [&] {
             TDSPSTK_BlowBotl b;
             b.ControlChange(2, 0);
             return b.Noise.NoiseType;
         },
         1},
        {"bottle type 0.4",
         [&] {
             TDSPSTK_BlowBotl b;
             b.ControlChange(2, 0.4f);
             return b.Noise.NoiseType;
         },
         1},
        {"bottle type 3",
         [&] {
             TDSPSTK_BlowBotl b;
             b.ControlChange(2, 3);
             return b.Noise.NoiseType;
         },
         3},
        {"bottle jet term",
         [&] {
             TDSPSTK_BlowBotl b;
             at(r44, b)->NoteOn(440, 1);
             double most = 0;
             for (int i = 0; i < 2000; ++i) {
                 b.Process();
                 most = std::max(most, double(std::fabs(b.Jet.OutputValue)));
             }
             return most;
         },
         0},
        {"bottle setup waits for a record", [&] { return TDSPSTK_BlowBotl().NoiseGain; }, 0},
        {"bottle setup on the record",
         [&] {
             TDSPSTK_BlowBotl b;
             return at(r44, b)->NoiseGain;
         },
         20},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.Actual(), c.Expected, 1e-4 * std::max(1.0, std::fabs(c.Expected))) << c.What;
}

TEST(WindModels, ARateChangeRestoresTheSetupDefaultsAndKeepsTheRest)
{
    TDSPRateInfo r48 = MakeRateInfo(48000, kBlock);
    TDSPSTK_Brass brass;
    brass.ControlChange(1, 64);
    brass.ControlChange(5019, 10);
    brass.ControlChange(11, 3);
    brass.FollowSharedInfo();
    brass.SetInfo(r48);
    EXPECT_EQ(brass.VibratoGain, 1.0f);
    EXPECT_EQ(brass.MouthFactor, 0.3f);
    // The envelope follows the record too, so its times hold in seconds.
    EXPECT_FLOAT_EQ(brass.Envelope.AttackRate, 1.0f / (0.005f * 48000.0f));

    TDSPSTK_Flute flute;
    flute.ControlChange(128, 100);
    flute.ControlChange(4, 127);
    flute.ControlChange(1, 127);
    flute.ControlChange(11, 4);
    flute.FollowSharedInfo();
    flute.SetInfo(r48);
    EXPECT_EQ(flute.SustainNext, 0.2f);
    EXPECT_FLOAT_EQ(flute.NoiseGain, 0.4f);
    EXPECT_FLOAT_EQ(flute.VibratoGain, 0.4f);
    // The vibrato keeps its frequency in hertz at the new rate.
    EXPECT_FLOAT_EQ(flute.Vibrato.Increment, 4.0f * 256.0f / 48000.0f);

    TDSPSTK_Clarinet clarinet;
    clarinet.ControlChange(8, 64);
    clarinet.FollowSharedInfo();
    clarinet.SetInfo(r48);
    EXPECT_FLOAT_EQ(clarinet.Reflection, -0.9f - 0.099f * 64.0f / 127.0f);
    EXPECT_EQ(clarinet.Length, 6001);

    TDSPRateInfo r44 = MakeRateInfo(44100, kBlock);
    TDSPSTK_BlowBotl bottle;
    bottle.FollowSharedInfo();
    bottle.SetInfo(r44);
    bottle.ControlChange(4, 0);
    bottle.ControlChange(1, 127);
    bottle.SetInfo(r48);
    EXPECT_EQ(bottle.NoiseGain, 20.0f);
    EXPECT_EQ(bottle.VibratoGain, 0.0f);
}

TEST(WindModels, CardNotesStartAndEndAsPinned)
{
    struct Bounds {
        double Lo, Hi;
    };
    struct Case {
        const char* Name;
        float Hz;
        Bounds OnsetMs, Peak, DecayMs; // decay {-1, -1}: still sounding a second after the note off
    };
    // The flute's jet keeps the bore going once it is loud: its voice envelope ends it.
    const Case cases[] = {
        {"Brass", 220, {20, 32}, {0.3, 0.5}, {45, 80}},        {"Brass", 440, {19, 30}, {0.3, 0.5}, {30, 55}},
        {"Flute", 220, {6, 12}, {0.05, 0.1}, {-1, -1}},        {"Flute", 440, {3, 6}, {0.05, 0.1}, {-1, -1}},
        {"Clarinet", 220, {1.5, 3.5}, {0.05, 0.09}, {20, 45}}, {"Clarinet", 440, {0.8, 1.6}, {0.04, 0.07}, {5, 20}},
        {"Saxofony", 220, {1.2, 2.5}, {2.5, 3.5}, {60, 120}},  {"Saxofony", 440, {0.6, 1.3}, {2.5, 3.5}, {35, 70}},
        {"Blowhole", 220, {1.8, 3.6}, {3.4, 5.2}, {5, 20}},    {"Blowhole", 440, {1, 2.1}, {3.1, 4.7}, {5, 20}},
        {"BlowBotl", 220, {1.2, 3}, {60, 110}, {120, 230}},    {"BlowBotl", 440, {0.5, 1.3}, {55, 100}, {120, 230}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(int(c.Hz)));
        const std::vector<float> y = CardNote(KindNamed(c.Name), c.Hz, 44100);
        const Shape s = Measure(y, 44100, 44100);
        const wind_golden::Start& g = wind_golden::StartOf(c.Name, c.Hz);
        EXPECT_EQ(s.First, g.First);
        float window = 0.0f;
        for (const float v : g.Samples)
            window = std::max(window, std::fabs(v));
        ASSERT_GT(window, 0.0f);
        for (size_t i = 0; i < std::size(g.Samples) && s.First + i < y.size(); ++i)
            ASSERT_NEAR(y[s.First + i], g.Samples[i], 1e-5 * (window + std::fabs(g.Samples[i]))) << "sample " << i;
        EXPECT_GE(s.OnsetMs, c.OnsetMs.Lo);
        EXPECT_LE(s.OnsetMs, c.OnsetMs.Hi);
        EXPECT_GE(s.Peak, c.Peak.Lo);
        EXPECT_LE(s.Peak, c.Peak.Hi);
        EXPECT_GE(s.DecayMs, c.DecayMs.Lo);
        EXPECT_LE(s.DecayMs, c.DecayMs.Hi);
    }
}

TEST(WindModels, TheClarinetFollowsAnIndependentTranscriptionOfItsStep)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython) &&
                 tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0,
             "python3 with numpy");
    // Type 3 noise comes from its own congruential generator, which the transcription repeats.
    const Controls controls = {{2, 100}, {4, 40}, {8, 70}, {1, 20}, {11, 5.5f}, {128, 30}, {1090, 3}};
    for (const float hz : {220.0f, 440.0f}) {
        SCOPED_TRACE(hz);
        Rig r(KindNamed("Clarinet"), 44100);
        r.Send(controls);
        r.Model->NoteOn(hz, 0.8f);
        std::vector<float> y;
        r.Play(y, 4000);

        tlv_test::TempDir dir;
        int32_t size = 0;
        const float* table = GetWaveTable(36, size);
        auto write = [&](const std::string& Path, const float* Data, size_t Count) {
            std::vector<uint8_t> bytes(Count * sizeof(float));
            std::memcpy(bytes.data(), Data, bytes.size());
            tlv_test::WriteFileBytes(Path, bytes);
        };
        write(dir.File("table.f32"), table, size_t(size));
        write(dir.File("render.f32"), y.data(), y.size());
        std::vector<std::string> argv = {tlv_test::kSystemPython,
                                         tlv_test::SourcePath("tests/cards/physical/wind_reference.py"),
                                         "clarinet",
                                         dir.File("table.f32"),
                                         dir.File("render.f32"),
                                         "44100",
                                         std::to_string(hz),
                                         "0.8"};
        for (const Control& c : controls)
            argv.push_back(std::to_string(c.Number) + "=" + std::to_string(c.Value));
        std::string report;
        EXPECT_EQ(tlv_test::RunProgram(argv, &report), 0) << report;
    }
}

#ifdef TLV_HAVE_STK
namespace {

// One second of the library's instrument at the note, sampled as ours.
template <class Their> std::vector<float> LibraryNote(Their& Instrument, float Hz, const Controls& List)
{
    for (const Control& c : List)
        Instrument.controlChange(c.Number, c.Value);
    Instrument.noteOn(Hz, 0.8);
    std::vector<float> y(44100);
    for (float& v : y)
        v = float(Instrument.tick());
    return y;
}

// The library's instrument with its breath noise seeded, so the comparison repeats.
template <class Their> struct SeededLibrary : Their {
    explicit SeededLibrary(double LowestHz) : Their(LowestHz) { this->noise_.setSeed(1); }
};

} // namespace
#endif

TEST(WindModels, ReedAndLipModelsSoundTheLibrarysFundamental)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    stk::Stk::setSampleRate(44100.0);
    struct Case {
        const char* Name;
        float Hz;
        Controls Ours; // what puts ours where the library starts
        std::function<std::vector<float>(float)> Library;
    };
    auto clarinet = [](float Hz) {
        SeededLibrary<stk::Clarinet> c(TDSPSTK_Clarinet::kLowestHz);
        return LibraryNote(c, Hz, {});
    };
    auto saxofony = [](float Hz) {
        SeededLibrary<stk::Saxofony> s(TDSPSTK_Saxofony::kLowestHz);
        return LibraryNote(s, Hz, {});
    };
    auto brass = [](float Hz) {
        stk::Brass b(TDSPSTK_Brass::kLowestHz);
        return LibraryNote(b, Hz, {{1, 0}});
    };
    // Ours draws white noise (type 9) as the library does; the clarinet reflects nothing until
    // control 8 sets about -0.95; the brass vibrato is off in both, and both brasses only speak
    // from about 490 Hz at their default lips. Higher saxofony notes drift sharp of the
    // library's, whose bore also allows for its reflection filter's delay. Our brass sets its
    // lips and bore below the key, as they sound sharp of it; the library plays those.
    const Case cases[] = {
        {"Clarinet", 220, {{1090, 9}, {8, 64}}, clarinet},
        {"Clarinet", 440, {{1090, 9}, {8, 64}}, clarinet},
        {"Saxofony", 196, {{1090, 9}}, saxofony},
        {"Saxofony", 220, {{1090, 9}}, saxofony},
        {"Brass", 587, {{1, 0}}, brass},
        {"Brass", 659, {{1, 0}}, brass},
    };
    auto peak = [](const std::vector<float>& X) {
        double m = 0.0;
        for (float v : X)
            m = std::max(m, double(std::fabs(v)));
        return m;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(int(c.Hz)));
        Rig r(KindNamed(c.Name), 44100);
        r.Send(c.Ours);
        r.Model->NoteOn(c.Hz, 0.8f);
        std::vector<float> ours;
        r.Play(ours, 44100);
        const auto* lips = dynamic_cast<const TDSPSTK_Brass*>(r.Model.get());
        const std::vector<float> theirs = c.Library(lips ? lips->LipTarget : c.Hz);
        // Past the attack.
        const std::vector<float> a(ours.begin() + 11025, ours.end()), b(theirs.begin() + 11025, theirs.end());
        ASSERT_GT(peak(a), 0.01);
        ASSERT_GT(peak(b), 0.01);
        const double f = StrongestPartial(b, 44100, 0.7 * c.Hz, 1.4 * c.Hz);
        EXPECT_NEAR(StrongestPartial(a, 44100, 0.7 * c.Hz, 1.4 * c.Hz), f, 0.01 * f);
    }
#endif
}

TEST(WindModels, ExtremeControlsAndNotesStayFiniteAndBounded)
{
    // Loud noise settings drive some models far past full scale; nothing may grow without end.
    constexpr double kBound = 400.0;
    for (const Kind& k : Kinds()) {
        std::vector<Controls> settings;
        for (const float v : {0.0f, 127.0f}) {
            Controls all;
            for (const int32_t number : k.Listed) {
                settings.push_back({{number, v}});
                all.push_back({number, v});
            }
            settings.push_back(all);
        }
        for (const int32_t rate : {44100, 48000})
            for (const Controls& setting : settings)
                for (const float hz : {0.0f, 1.0f, 20000.0f}) {
                    Rig r(k, rate);
                    r.Send(k.CardDefaults);
                    r.Send(setting);
                    r.Model->NoteOn(hz, 1.0f);
                    std::vector<float> y;
                    r.Play(y, 2 * rate);
                    const auto worst =
                        std::find_if(y.begin(), y.end(), [](float v) { return !(std::fabs(v) <= kBound); });
                    ASSERT_EQ(worst, y.end())
                        << k.Name << " at " << rate << " Hz, note " << hz << " Hz, control " << setting[0].Number << "="
                        << setting[0].Value << " (of " << setting.size() << "): " << *worst;
                }
    }
}

TEST(WindModels, RenderingAllocatesNothingAndRepeatsForASeed)
{
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.Name);
        auto play = [&](uint64_t Seed, bool Blocks) {
            Rig r(k, 48000, Seed);
            std::vector<float> y;
            y.reserve(4800);
            {
                tlv_test::RenderScope scope;
                r.Send(k.CardDefaults);
                r.Model->NoteOn(330, 0.8f);
                if (Blocks)
                    for (int32_t b = 0; b < 4800 / kBlock; ++b) {
                        r.Model->ProcessBlock();
                        y.insert(y.end(), r.Model->OutputBlock, r.Model->OutputBlock + kBlock);
                    }
                else
                    for (int32_t i = 0; i < 4800 / kBlock * kBlock; ++i) {
                        r.Model->Process();
                        y.push_back(r.Model->OutputValue);
                    }
                r.Model->NoteOff(0.5f);
                r.Model->SetFrequency(100);
            }
            return y;
        };
        const std::vector<float> first = play(7, true);
        EXPECT_EQ(play(7, true), first);
        EXPECT_EQ(play(7, false), first); // the block path is the per-sample path
        if (k.Name != std::string("Brass")) {
            EXPECT_NE(play(8, true), first); // the seed reaches the noise
        }
    }
}

// The block loops keep the model's state in locals; changes between blocks (controls, a
// note-off, a new note) must find the same state the per-sample path leaves, at any note.
TEST(WindModels, BlockPathMatchesStepsAcrossChanges)
{
    for (const Kind& k : Kinds())
        for (const float hz : {330.0f, 494.0f, 523.0f, 880.0f}) {
            SCOPED_TRACE(std::string(k.Name) + " " + std::to_string(hz));
            // Mode 0 steps every sample, 1 renders blocks, 2 steps every third block.
            auto play = [&](int Mode) {
                Rig r(k, 44100);
                r.Send(k.CardDefaults);
                r.Model->NoteOn(hz, 0.8f);
                std::vector<float> y;
                for (int32_t b = 0; b < 400; ++b) {
                    if (b == 50) r.Model->ControlChange(1, 90);
                    if (b == 80) r.Model->ControlChange(2, 30);
                    if (b == 120) r.Model->ControlChange(4, 100);
                    if (b == 150) r.Model->ControlChange(11, 20);
                    if (b == 200) r.Model->NoteOff(0.5f);
                    if (b == 260) r.Model->NoteOn(1.5f * hz, 0.6f);
                    if (Mode == 0 || (Mode == 2 && b % 3 == 0)) {
                        for (int32_t i = 0; i < kBlock; ++i) {
                            r.Model->Process();
                            y.push_back(r.Model->OutputValue);
                        }
                    } else {
                        r.Model->ProcessBlock();
                        y.insert(y.end(), r.Model->OutputBlock, r.Model->OutputBlock + kBlock);
                    }
                }
                return y;
            };
            const std::vector<float> steps = play(0);
            const std::vector<float> blocks = play(1), mixed = play(2);
            ASSERT_EQ(blocks.size(), steps.size());
            EXPECT_EQ(std::memcmp(blocks.data(), steps.data(), steps.size() * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(mixed.data(), steps.data(), steps.size() * sizeof(float)), 0);
        }
}

TEST(WindModels, TheInlineVibratoTickIsTheOscillatorsTick)
{
    TDSPRateInfo r48 = MakeRateInfo(48000, kBlock);
    for (const float hz : {5.735f, 0.0f, 127.0f, 30000.0f}) {
        SCOPED_TRACE(hz);
        TSineOsc2 theirs, ours;
        for (TSineOsc2* o : {&theirs, &ours}) {
            o->FollowSharedInfo();
            o->SetInfo(r48);
            o->SetFrequency(hz);
            o->SetIncrementOffset(0.0031f);
        }
        for (int i = 0; i < 20000; ++i) {
            theirs.Tick();
            physical::TickVibrato(ours);
            ASSERT_EQ(ours.OutputValue, theirs.OutputValue) << i;
            ASSERT_EQ(ours.Phase, theirs.Phase) << i;
        }
    }
}

#ifdef TLV_HAVE_STK
namespace {

// A take of ours and of the library's model at one rate and key, and where each one's
// resonance lies in Hz.
struct Centres {
    int32_t Rate, Key;
    double Ours, Theirs;
};

// Both models' notes at each rate and key, 16 seconds each (Play returns ours, then the
// library's), placed by the spectrum averaged past their first quarter second.
std::vector<Centres> ResonanceCentres(
    const std::vector<int32_t>& Keys,
    const std::function<std::pair<std::vector<float>, std::vector<float>>(int32_t Rate, float Hz)>& Play)
{
    tlv_test::TempDir dir;
    std::ostringstream list;
    std::vector<Centres> all;
    auto write = [&](const std::vector<float>& Y, int32_t Rate, double Hz) {
        const std::string file = dir.File(std::to_string(list.str().size()) + ".f32");
        const size_t skip = std::min(Y.size(), size_t(Rate / 4));
        std::vector<uint8_t> bytes((Y.size() - skip) * sizeof(float));
        if (!bytes.empty()) std::memcpy(bytes.data(), Y.data() + skip, bytes.size());
        tlv_test::WriteFileBytes(file, bytes);
        list << file << " " << Rate << " " << Hz << "\n";
    };
    for (const int32_t rate : {44100, 48000, 96000})
        for (const int32_t key : Keys) {
            const float hz = NoteToHz(float(key));
            const auto [ours, theirs] = Play(rate, hz);
            write(ours, rate, hz);
            write(theirs, rate, hz);
            all.push_back({rate, key, 0.0, 0.0});
        }
    stk::Stk::setSampleRate(44100.0);
    const std::string listFile = dir.File("takes.txt");
    tlv_test::WriteFileText(listFile, list.str());
    std::string report;
    if (tlv_test::RunProgram({tlv_test::kSystemPython,
                              tlv_test::SourcePath("tests/cards/physical/resonance_centre.py"), listFile},
                             &report) != 0) {
        ADD_FAILURE() << report;
        return {};
    }
    std::istringstream in(report);
    for (Centres& c : all)
        if (!(in >> c.Ours >> c.Theirs)) {
            ADD_FAILURE() << "no centre for key " << c.Key << ": " << report;
            return {};
        }
    return all;
}

// A note of 16 seconds from the library's model.
std::vector<float> LibraryHeld(stk::Instrmnt& I, int32_t Rate, float Hz)
{
    I.noteOn(Hz, 0.8);
    std::vector<float> y(size_t(16 * Rate));
    for (float& v : y)
        v = float(I.tick());
    return y;
}

// Our model's note of 16 seconds at the card's defaults and then Extra.
std::vector<float> OursHeld(Rig& R, const Kind& K, float Hz, const Controls& Extra = {})
{
    R.Send(K.CardDefaults);
    R.Send(Extra);
    R.Model->NoteOn(Hz, 0.8f);
    std::vector<float> y;
    R.Play(y, int32_t(16 * R.Record.SampleRate));
    return y;
}

} // namespace
#endif

// The bottle is a resonator driven by breath noise, as the library's is: its note is where the
// resonator's band lies, some 14 Hz wide at 44.1 kHz (a third of an octave at key 36), and a
// short note peaks anywhere inside it; the library's own bottle misses its key by tens of cents
// there. So its pitch is checked against the library's bottle at the card's default noise gain
// and the same key, each placed by the spectrum averaged over 16 seconds.
TEST(WindModels, TheBottleSoundsWhereTheLibrarysBottleDoes)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    struct Library : stk::BlowBotl {
        explicit Library(float NoiseGain)
        {
            noise_.setSeed(1);
            noiseGain_ = NoiseGain;
        }
    };
    const Kind& kind = KindNamed("BlowBotl");
    const std::vector<Centres> centres = ResonanceCentres({36, 48, 60, 72, 84, 96}, [&](int32_t Rate, float Hz) {
        Rig r(kind, Rate);
        std::vector<float> ours = OursHeld(r, kind, Hz);
        stk::Stk::setSampleRate(Rate);
        Library theirs(static_cast<const TDSPSTK_BlowBotl&>(*r.Model).NoiseGain);
        return std::pair(std::move(ours), LibraryHeld(theirs, Rate, Hz));
    });
    ASSERT_EQ(centres.size(), 18u);
    for (const Centres& c : centres) {
        SCOPED_TRACE("key " + std::to_string(c.Key) + " at " + std::to_string(c.Rate) + " Hz");
        // Half the resonator's band: its pole radius 0.999 leaves it (1 - 0.999) rate / pi wide.
        EXPECT_NEAR(c.Ours, c.Theirs, 0.5 * 0.001 * c.Rate / std::numbers::pi);
    }
#endif
}

// At the card's defaults the blowhole's reed is too stiff to speak: its breath noise drives the
// bore, whose resonance lands anywhere in its band as the library's does. So with the library's
// white noise and otherwise the card's settings, its pitch is checked against the library's
// blowhole with the same reed, noise gain, closed tone hole and vent, each placed by the
// spectrum averaged over 16 seconds. Its short segments reach only notes up to key 82.
TEST(WindModels, TheBlowholeSoundsWhereTheLibrarysBlowholeDoes)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    struct Library : stk::BlowHole {
        explicit Library(const TDSPSTK_Blowhole& Ours) : stk::BlowHole(TDSPSTK_Blowhole::kLowestHz)
        {
            noise_.setSeed(1);
            noiseGain_ = Ours.NoiseGain;
            reedTable_.setOffset(0.6);
            controlChange(2, 110);
            controlChange(11, 0);
            controlChange(1, 0);
        }
    };
    const Kind& kind = KindNamed("Blowhole");
    const std::vector<Centres> centres = ResonanceCentres({36, 48, 60, 72}, [&](int32_t Rate, float Hz) {
        Rig r(kind, Rate);
        std::vector<float> ours = OursHeld(r, kind, Hz, {{1090, 9}});
        stk::Stk::setSampleRate(Rate);
        Library theirs(static_cast<const TDSPSTK_Blowhole&>(*r.Model));
        return std::pair(std::move(ours), LibraryHeld(theirs, Rate, Hz));
    });
    ASSERT_EQ(centres.size(), 12u);
    for (const Centres& c : centres) {
        SCOPED_TRACE("key " + std::to_string(c.Key) + " at " + std::to_string(c.Rate) + " Hz");
        EXPECT_NEAR(1200 * std::log2(c.Ours / c.Theirs), 0.0, 40.0);
    }
#endif
}
