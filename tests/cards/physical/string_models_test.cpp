/*
 * Builds four string models, plays notes on them and checks what comes out against setter tables,
 * stored samples, the STK library and a Python transcription. Make or MakeAs hands each test a
 * fresh model that already has its rate and seed, Play strikes the note and collects the samples,
 * and the helpers for peak, pitch, onset and decay boil those samples down to numbers a table can
 * bound. The rate records and kSeed are shared by the whole suite, so the tabled figures hold for
 * those values. A model needs its rate record before its first note, because Play works out the
 * length of the recording from it.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/physical/string_models.h"
#include "dsp/fft.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"

#ifdef TLV_HAVE_STK
#include <stk/Bowed.h>
#include <stk/Plucked.h>
#include <stk/Sitar.h>
#include <stk/StifKarp.h>
#endif

namespace {

// The records are not const because MakeAs takes them by plain reference, and the tables point at
// them. Static storage keeps them alive longer than the models that are built on them.
TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);
TDSPRateInfo Rate48 = MakeRateInfo(48000, 48);
TDSPRateInfo Rate96 = MakeRateInfo(96000, 96);
// Default seed of MakeAs and Make. The stored samples in Goldens were taken with it, and the numpy
// test draws a second stream from it, so another value here needs new tables.
constexpr uint64_t kSeed = 0x5EED;

// Name uses the enumerator's value as an index into its list of strings, so the order here and the
// order there have to stay the same.
enum class Kind { Plucked, StifKarp, Sitar, Bowed };
const char* Name(Kind K)
{
    static const char* const names[] = {"Plucked", "StifKarp", "Sitar", "Bowed"};
    return names[int(K)];
}

// A model as a card voice holds it: own blocks, the engine's record, a seeded source.
template <class M> std::unique_ptr<M> MakeAs(TDSPRateInfo& Rate, uint64_t Seed = kSeed)
{
    auto m = std::make_unique<M>();
    m->SetBuffered(true);
    m->FollowSharedInfo();
    m->SetInfo(Rate);
    // The requires test lets the template accept a model that has no SetRandomSeed; for such a
    // model the Seed argument has no effect. Seeding happens before the caller can start a note,
    // so the first pluck already draws from the known stream.
    if constexpr (requires { m->SetRandomSeed(Seed); }) m->SetRandomSeed(Seed);
    return m;
}

// Picks the model at run time for the tests that loop over a table of kinds. The caller gets the
// common base, so a test that reads a model's own fields, such as StringDelay or LoopSign, calls
// MakeAs with the concrete type instead.
std::unique_ptr<TDSPSTK_Instrmnt> Make(Kind K, TDSPRateInfo& Rate, uint64_t Seed = kSeed)
{
    switch (K) {
    case Kind::Plucked:
        return MakeAs<TDSPSTK_Plucked>(Rate, Seed);
    case Kind::StifKarp:
        return MakeAs<TDSPSTK_StifKarp>(Rate, Seed);
    case Kind::Sitar:
        return MakeAs<TDSPSTK_Sitar>(Rate, Seed);
    case Kind::Bowed:
        break;
    }
    // Bowed leaves the switch and is made here, which gives the function a return on its last path
    // without a default label; a compiler can then still warn when a new Kind has no case.
    return MakeAs<TDSPSTK_Bowed>(Rate, Seed);
}

// Whole blocks through ProcessBlock, as the card renders a voice; nothing may allocate.
void RenderInto(TDSPSTK_Instrmnt& M, std::vector<float>& Out, size_t From = 0)
{
    // The scope counts allocations from here to the end of the function, so Out has to be sized by
    // the caller beforehand.
    tlv_test::RenderScope scope;
    const size_t block = size_t(M.RenderBlockLength());
    for (size_t at = From; at < Out.size(); at += block) {
        M.ProcessBlock();
        // When the rest of Out is shorter than a block, the surplus samples are dropped although
        // the model has already run through them. With blocks of 44, an Out of 882 samples takes
        // 21 blocks and keeps two samples of the last. A caller that wants to go on from the exact
        // end of Out must ask for a whole number of blocks.
        for (size_t i = 0; i < block && at + i < Out.size(); ++i)
            Out[at + i] = M.OutputBlock[i];
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

// Seconds is the length of the whole recording, release included. A negative ReleaseAt means the
// note is held to the end.
struct Note {
    float Hz;
    float Amplitude = 0.8f;
    double Seconds = 2.0;
    double ReleaseAt = -1.0; // note off (amplitude 0) after this many seconds
};

// Plays one note from its start and returns Seconds times the rate in samples, rounded down.
// ReleaseAt must not lie beyond Seconds, since the part before the release is copied to the front
// of the result.
std::vector<float> Play(TDSPSTK_Instrmnt& M, const Note& N)
{
    const int32_t rate = M.Info->SampleRate;
    std::vector<float> y(size_t(N.Seconds * rate));
    {
        // The note on gets a scope of its own, opened after the result vector exists, so that what
        // is counted is the model's allocations and not the test's.
        tlv_test::RenderScope scope;
        M.NoteOn(N.Hz, N.Amplitude);
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    if (N.ReleaseAt < 0.0) {
        RenderInto(M, y);
    } else {
        // The held part is rendered into a buffer of its own so that it ends at the release. The
        // note off reaches the model at the next block edge: with blocks of 44, a release at 66150
        // samples comes after 1504 blocks, or 66176 samples, and the 26 samples in between are
        // left out of the recording.
        const size_t off = size_t(N.ReleaseAt * rate);
        std::vector<float> head(off);
        RenderInto(M, head);
        std::copy(head.begin(), head.end(), y.begin());
        M.NoteOff(0.0f);
        RenderInto(M, y, off);
    }
    return y;
}

// An empty signal gives 0. A sample that is not a number is passed over, because std::max keeps
// its first argument when the comparison is false, so a finite peak does not prove that the signal
// is finite.
double Peak(const std::vector<float>& Y)
{
    double p = 0.0;
    for (float v : Y)
        p = std::max(p, double(std::fabs(v)));
    return p;
}

// The strongest partial near an expected frequency, from a Hann-windowed FFT of the signal's
// last 32768 samples, refined by a parabola through the log magnitudes.
double Fundamental(const std::vector<float>& Y, int32_t Rate, double Near)
{
    constexpr int32_t kN = 32768;
    std::vector<float> x(kN), re(kN), im(kN);
    // Y must hold at least 32768 samples, about 0.74 s at 44.1 kHz; with fewer this unsigned
    // difference would wrap. Taking the end of the signal keeps the attack out of the measurement
    // when the note is longer than that.
    const size_t start = Y.size() - kN;
    for (int32_t i = 0; i < kN; ++i)
        x[size_t(i)] = float(Y[start + size_t(i)] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / kN)));
    Fourier(kN, x.data(), nullptr, re.data(), im.data(), kFFTForwardAngle);
    // The small constant keeps the logarithm finite for an empty bin.
    auto mag = [&](int32_t k) { return std::log(std::hypot(double(re[size_t(k)]), double(im[size_t(k)])) + 1e-30); };
    const double binHz = double(Rate) / kN;
    // The search covers a fifth to either side, which leaves the octave out. For 220 Hz at 44.1
    // kHz a bin is 1.346 Hz wide, so bins 130 to 197 are searched, while the second harmonic lies
    // near bin 327.
    const int32_t lo = int32_t(0.8 * Near / binHz), hi = int32_t(1.2 * Near / binHz) + 1;
    int32_t best = lo;
    for (int32_t k = lo; k <= hi; ++k)
        if (mag(k) > mag(best)) best = k;
    const double a = mag(best - 1), b = mag(best), c = mag(best + 1);
    // The vertex of the parabola through the three points gives the fraction of a bin to add. With
    // a = 1, b = 3 and c = 2 it is 0.5 * (-1) / (-3), or 0.17 of a bin towards the louder
    // neighbour c. A silent signal makes the three equal, and 0 / 0 then yields a value that fails
    // any EXPECT_NEAR.
    return (best + 0.5 * (a - c) / (a - 2.0 * b + c)) * binHz;
}

// How far (dB) the strongest partial within a fifth of Near lies under the strongest of all,
// from a tenth of a second on, where a listener hears the note.
double UnderTheTop(const std::vector<float>& Y, int32_t Rate, double Near)
{
    constexpr int32_t kN = 16384;
    std::vector<float> x(kN), re(kN), im(kN);
    // Skipping the first tenth of a second leaves out the pluck itself. The signal has to be at
    // least Rate / 10 + 16384 samples long, which is 25984 at 96 kHz.
    const size_t start = size_t(Rate / 10);
    for (int32_t i = 0; i < kN; ++i)
        x[size_t(i)] = float(Y[start + size_t(i)] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / kN)));
    Fourier(kN, x.data(), nullptr, re.data(), im.data(), kFFTForwardAngle);
    const double binHz = double(Rate) / kN;
    double near = 0, top = 0;
    // Starting near 30 Hz keeps a constant offset or slow drift from counting as the strongest
    // partial. At 44.1 kHz that is bin 11.
    for (int32_t k = int32_t(30 / binHz); k < kN / 2; ++k) {
        const double m = std::hypot(double(re[size_t(k)]), double(im[size_t(k)]));
        top = std::max(top, m);
        if (k * binHz > 0.8 * Near && k * binHz < 1.2 * Near) near = std::max(near, m);
    }
    // The result is 0 when the expected note is itself the strongest partial and grows as it
    // sinks: 20 means a tenth of the strongest magnitude, 40 a hundredth. It is never negative,
    // since each bin that counts for near has counted for top as well. The floor avoids a division
    // by zero when nothing is found near the note.
    return 20 * std::log10(top / std::max(near, 1e-30));
}

// Samples to the first that reaches a tenth of the peak.
size_t Onset(const std::vector<float>& Y)
{
    // For a signal of zeros the level is 0 and the first sample already meets it, so silence
    // reports an onset of 0 just as a pluck does. The lower bound on the peak is what tells the
    // two apart in the tables.
    const double level = 0.1 * Peak(Y);
    for (size_t i = 0; i < Y.size(); ++i)
        if (std::fabs(Y[i]) >= level) return i;
    return Y.size();
}

// Seconds from the loudest 10 ms window to the first later one 40 dB below it (the whole
// length when none is).
double Decay40(const std::vector<float>& Y, int32_t Rate)
{
    // A window is 441 samples at 44.1 kHz and 480 at 48 kHz. Samples that do not fill a last
    // window are ignored.
    const size_t w = size_t(Rate / 100);
    std::vector<double> rms;
    for (size_t at = 0; at + w <= Y.size(); at += w) {
        double s = 0.0;
        for (size_t i = 0; i < w; ++i)
            s += double(Y[at + i]) * Y[at + i];
        rms.push_back(std::sqrt(s / double(w)));
    }
    const size_t loud = size_t(std::max_element(rms.begin(), rms.end()) - rms.begin());
    // An RMS ratio of 0.01 is 40 dB. The answer moves in steps of 10 ms, so a lower bound of 0.005
    // in a table asks for at least one window between the loudest and the quiet one.
    for (size_t i = loud; i < rms.size(); ++i)
        if (rms[i] <= 0.01 * rms[loud]) return double(i - loud) * 0.01;
    return double(Y.size()) / Rate;
}

// Writes the first N samples, six to a row, in the form of the entries in Goldens, so a failing
// run shows its samples next to the stored ones in the same notation. Y must hold at least N
// samples.
std::string AsTable(const std::vector<float>& Y, size_t N)
{
    std::string s;
    char text[32];
    for (size_t i = 0; i < N; ++i) {
        std::snprintf(text, sizeof text, "%.8gf,%s", Y[i], i % 6 == 5 ? "\n" : " ");
        s += text;
    }
    return s;
}

} // namespace

namespace {

// A fresh model at 44.1 kHz, told something, then read.
template <class M> std::function<double()> After(std::function<void(M&)> Do, std::function<double(M&)> Read)
{
    // The closure copies Do and Read, so it can sit in a table after this call has returned. The
    // model is made when the closure runs and not when the table is built, and each run gets a new
    // one, so no case sees what another has set.
    return [=] {
        auto m = MakeAs<M>(Rate44);
        Do(*m);
        return Read(*m);
    };
}

// Works for the models that have a LoopGain field; M is named at the call because it cannot be
// deduced from a lambda.
template <class M> std::function<double()> LoopGainAfter(std::function<void(M&)> Do)
{
    return After<M>(Do, [](M& m) { return double(m.LoopGain); });
}

// Samples from a note on with full detune until the sitar's delay first reaches its target.
double SitarDriftSamples(TDSPSTK_Sitar& M)
{
    // Counts while the delay is still above its target, so it expects the drift to come down from
    // a longer delay. The limit ends the loop at 1000 if the target is never reached, far from the
    // 49 samples the table expects.
    int n = 0;
    for (; M.CurrentDelay > M.TargetDelay && n < 1000; ++n)
        M.Process();
    return n;
}

// The sitar's largest relative distance from its target over 2000 samples after the drift.
double SitarDeviationAfterDrift(TDSPSTK_Sitar& M)
{
    // The drift is run off first, because the starting distance would otherwise be the largest
    // deviation. The table asks for 0.0005 give or take 0.0005, which accepts anything from 0 to
    // 0.1 %.
    SitarDriftSamples(M);
    double worst = 0.0;
    for (int i = 0; i < 2000; ++i) {
        M.Process();
        worst = std::max(worst, std::fabs(double(M.CurrentDelay) / M.TargetDelay - 1.0));
    }
    return worst;
}

} // namespace

TEST(StringModels, EdgeCasesOfTheSetters)
{
    using P = TDSPSTK_Plucked;
    using K = TDSPSTK_StifKarp;
    using S = TDSPSTK_Sitar;
    using B = TDSPSTK_Bowed;
    struct Case {
        const char* what;
        std::function<double()> measure;
        double expected;
        // The default of 0 demands an exact match. That is why some expected values carry an f:
        // the model holds floats, and 0.999f widened to double is not the double 0.999.
        double tolerance = 0.0;
    };
    // This setter and the two after it are generic lambdas, so one helper turns into a
    // std::function for whichever model the case names.
    const auto frequency = [](float Hz) { return [Hz](auto& m) { m.SetFrequency(Hz); }; };
    const auto noteOff = [](float A) { return [A](auto& m) { m.NoteOff(A); }; };
    const auto control = [](int32_t N, float V) { return [N, V](auto& m) { m.ControlChange(N, V); }; };
    // Control 4 at 127 is full detune, a Detune of 1, and it is sent before the note so that the
    // note starts with it.
    const auto detunedNote = [](S& m) {
        m.ControlChange(4, 127.0f);
        m.NoteOn(220.0f, 0.8f);
    };
    const auto bowedNote = [](B& m) { m.NoteOn(220.0f, 0.8f); };
    // A period at 220 Hz is 200.455 samples; less 2.9 that leaves 197.555 for the two delays
    // together. The bridge gets the share 0.127236 of it, 25.136 samples, and the neck the
    // remaining 172.419.
    const double bowedBase = 44100.0 / 220.0 - 2.9;
    // The plucked figures at 0 Hz follow from the 10 Hz floor: 44100 / 10 is 4410 samples, the
    // line is one longer at 4411, and the delay is half a sample shorter at 4409.5.
    const Case cases[] = {
        {"plucked length", After<P>(frequency(0), [](P& m) { return m.Length; }), 4411},
        {"plucked 0 Hz plays at 10 Hz", After<P>(frequency(0), [](P& m) { return m.StringDelay.GetDelay(); }), 4409.5},
        // 0.3 samples is below the all-pass line's floor of half a sample.
        {"plucked 100 kHz delay", After<P>(frequency(1e5f), [](P& m) { return m.StringDelay.GetDelay(); }), 0.5},
        {"plucked 100 kHz loop gain", LoopGainAfter<P>(frequency(1e5f)), 0.999f},
        {"plucked 440 Hz loop gain", LoopGainAfter<P>(frequency(440)), 0.9972f, 1e-6},
        {"plucked note off 0", LoopGainAfter<P>(noteOff(0)), 1.0},
        {"plucked note off -0.5", LoopGainAfter<P>(noteOff(-0.5f)), 0.999f},
        {"plucked note off 1.2", LoopGainAfter<P>(noteOff(1.2f)), 0.0},
        {"stifkarp 0 Hz frequency", After<K>(frequency(0), [](K& m) { return m.LastFrequency; }), 220.0},
        {"stifkarp 0 Hz loop gain is the base gain", LoopGainAfter<K>(frequency(0)), 0.995f},
        {"stifkarp 0 Hz delay", After<K>(frequency(0), [](K& m) { return m.StringDelay.GetDelay(); }),
         44100.0 / 220.0 - 0.5, 1e-4},
        {"stifkarp not a number plays at 220 Hz",
         After<K>(frequency(NAN), [](K& m) { return m.LoopGain + m.LastFrequency; }), 220.0 + 0.995f, 1e-4},
        {"stifkarp control 1 at 127: stretching", After<K>(control(1, 127), [](K& m) { return m.Stretching; }), 0.9f},
        {"stifkarp control 1 at 127: t squared", After<K>(control(1, 127), [](K& m) { return m.Stretch[3].A[2]; }),
         0.9025, 1e-6},
        {"stifkarp control 1 at 0: stretching", After<K>(control(1, 0), [](K& m) { return m.Stretching; }), 1.0},
        {"stifkarp control 1 at 0: t capped", After<K>(control(1, 0), [](K& m) { return m.Stretch[0].B[0]; }),
         0.9999 * 0.9999, 1e-7},
        {"stifkarp note off 0.5", LoopGainAfter<K>(noteOff(0.5f)), 0.25},
        {"stifkarp note off 1.2", LoopGainAfter<K>(noteOff(1.2f)), 0.0},
        {"sitar control 8 at 256", After<S>(control(8, 256), [](S& m) { return m.LoopSign; }), 1.0},
        {"sitar control 8 at 1", After<S>(control(8, 1), [](S& m) { return m.LoopSign; }), -1.0},
        {"sitar control 8 at 0.4", After<S>(control(8, 0.4f), [](S& m) { return m.LoopSign; }), 1.0},
        {"sitar note off -0.5", LoopGainAfter<S>(noteOff(-0.5f)), 0.99999f},
        {"sitar detune drifts to the target", After<S>(detunedNote, SitarDriftSamples), 49.0, 1.0},
        {"sitar then stays within 0.1 % of the target", After<S>(detunedNote, SitarDeviationAfterDrift), 0.0005,
         0.0005},
        {"bowed first note: both delays from the note",
         After<B>(bowedNote, [](B& m) { return m.NeckDelay.GetDelay() + m.BridgeDelay.GetDelay(); }), bowedBase, 1e-3},
        {"bowed first note: bridge share", After<B>(bowedNote, [](B& m) { return m.BridgeDelay.GetDelay(); }),
         bowedBase * 0.127236, 1e-3},
        {"bowed vibrato at 0 Hz goes to the oscillator's floor",
         After<B>(control(11, 0), [](B& m) { return m.Vibrato.Frequency; }), 1e-7, 1e-12},
        {"bowed vibrato is not read while its gain is 0",
         After<B>(bowedNote,
                  [](B& m) {
                      // Taken after the note on, so that only the 100 steps can move it. A step
                      // that read the oscillator would advance its phase, and the exact 0 expected
                      // here would fail.
                      const float phase = m.Vibrato.Phase;
                      for (int i = 0; i < 100; ++i)
                          m.Process();
                      return m.Vibrato.Phase - phase;
                  }),
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.measure(), c.expected, c.tolerance);
    }
}

// Each model is first moved away from its initial values and then given another rate, which shows
// which values the setup puts back and which survive the change.
TEST(StringModels, RateChangeRunsTheSetupAgainExceptInTheStiffString)
{
    auto plucked = MakeAs<TDSPSTK_Plucked>(Rate44);
    plucked->NoteOff(0.5f);
    plucked->SetInfo(Rate48);
    // At 48 kHz the line for 10 Hz is 48000 / 10 + 1 = 4801 samples. The delay of 2400 is half the
    // line, the setup's own value and not that of a note.
    EXPECT_EQ(plucked->Length, 4801);
    EXPECT_EQ(plucked->LoopGain, 0.999f);
    EXPECT_EQ(plucked->StringDelay.GetDelay(), 2400.0f);
    // The frequency it had before is placed again on the new line, not taken as already set.
    plucked->SetInfo(Rate44);
    plucked->SetFrequency(100.0f);
    plucked->SetInfo(Rate44);
    plucked->SetFrequency(100.0f);
    // 44100 / 100 is 441 samples, less half a sample.
    EXPECT_EQ(plucked->StringDelay.GetDelay(), 440.5f);

    auto stif = MakeAs<TDSPSTK_StifKarp>(Rate44);
    stif->ControlChange(1, 127.0f);
    stif->ControlChange(4, 0.0f);
    stif->SetInfo(Rate48);
    // The stiff string keeps the line of the old rate, 44100 / 6 + 1 = 7351, along with the
    // settings its controls made. ResetState is what brings the new length, 48000 / 6 + 1 = 8001,
    // and the initial settings with it.
    EXPECT_EQ(stif->Length, 7351);
    EXPECT_EQ(stif->Stretching, 0.9f);
    EXPECT_EQ(stif->PickupPosition, 0.0f);
    EXPECT_EQ(stif->CombDelay.LastRequestedDelay, -1000.0f);
    stif->ResetState();
    EXPECT_EQ(stif->Length, 8001);
    EXPECT_EQ(stif->Stretching, 0.9999f);
    EXPECT_EQ(stif->PickupPosition, 0.4f);
    EXPECT_EQ(stif->CombDelay.GetDelay(), 1600.0f);

    auto sitar = MakeAs<TDSPSTK_Sitar>(Rate44);
    sitar->ControlChange(8, 1.0f);
    sitar->ControlChange(4, 127.0f);
    sitar->ControlChange(2, 9.0f);
    sitar->NoteOn(220.0f, 1.0f);
    sitar->SetInfo(Rate48);
    EXPECT_EQ(sitar->LoopSign, 1);
    // 48000 / 5 + 1 is 9601, and both delays return to half of that, 4800.5, instead of keeping
    // the delay of the 220 Hz note.
    EXPECT_EQ(sitar->Length, 9601);
    EXPECT_EQ(sitar->CurrentDelay, 4800.5f);
    EXPECT_EQ(sitar->TargetDelay, 4800.5f);
    EXPECT_EQ(sitar->Noise.NoiseType, 0);
    // Left alone by the setup.
    EXPECT_EQ(sitar->Detune, 1.0f);
    EXPECT_NEAR(sitar->ExcitationGain, 0.1f, 1e-7f);

    auto bowed = MakeAs<TDSPSTK_Bowed>(Rate44);
    bowed->NoteOn(220.0f, 1.0f);
    bowed->ControlChange(1, 127.0f);
    bowed->ControlChange(4, 127.0f);
    bowed->ControlChange(11, 3.0f);
    bowed->SetInfo(Rate48);
    // Controls 1 and 4 were sent at their upper end before the change, so the vibrato gain of 0
    // and the ratio of 0.127236 show that the setup ran again. The delays of 100 and 29 samples
    // are likewise the setup's and not the note's.
    EXPECT_EQ(bowed->VibratoGain, 0.0f);
    EXPECT_EQ(bowed->BetaRatio, 0.127236f);
    EXPECT_EQ(bowed->NeckDelay.GetDelay(), 100.0f);
    EXPECT_EQ(bowed->BridgeDelay.GetDelay(), 29.0f);
    EXPECT_EQ(bowed->BridgeDelay.Length, (6001 >> 1) + 1);
    // The vibrato steps at the new rate even though its frequency is the one it had.
    EXPECT_FLOAT_EQ(bowed->Vibrato.Increment, 6.12723f * float(bowed->Vibrato.CycleLength) / 48000.0f);
}

namespace {

// FirstSound is compared exactly and First64 within a tolerance. First64 has to hold 64 values,
// since the comparison counts any other size as a mismatch.
struct Golden {
    Kind Model;
    float Hz;
    size_t FirstSound; // the sitar's loop gives nothing before its first pass
    std::vector<float> First64;
};

// The first sounding samples of each model's note at 44.1 kHz, amplitude 0.8, seed kSeed.
const std::vector<Golden>& Goldens()
{
    // Built once, on the first call. The first sounding sample tracks the delays: the sitar's 199
    // and 99 lie about one period in (200.5 and 100.2 samples), and the bowed string's 25 and 12
    // agree with its bridge delays of 25.1 and 12.4.
    static const std::vector<Golden> g = {
        {Kind::Plucked,
         220.0f,
         0,
         {
             -0.16891989f,  0.025522834f,  -0.10869232f,  -0.10071677f, 0.093752526f, 0.16686076f,   0.23221022f,
             0.11247362f,   0.027405001f,  0.19306317f,   0.19215235f,  0.16118725f,  0.17884298f,   0.14409253f,
             0.067164727f,  -0.16697451f,  -0.36160618f,  -0.3629542f,  -0.39153999f, -0.45481819f,  -0.4102605f,
             -0.32241309f,  -0.33227506f,  -0.39471549f,  -0.17773154f, -0.2660374f,  -0.26675045f,  -0.14705247f,
             0.036527842f,  -0.091927737f, -0.074956842f, -0.18871671f, -0.21522832f, 0.043227762f,  0.061289459f,
             0.10985236f,   0.15398942f,   0.22372624f,   0.12989952f,  0.073858678f, -0.085641086f, -0.033054117f,
             -0.088355146f, 0.055698186f,  -0.057546407f, -0.07735946f, 0.04151402f,  0.10125425f,   0.11146617f,
             0.17397714f,   -0.044395372f, -0.078669533f, 0.081896745f, 0.077902153f, -0.11312082f,  -0.2365548f,
             -0.30938667f,  -0.23199385f,  -0.22611764f,  -0.15104921f, -0.16423965f, -0.25467306f,  -0.32693404f,
             -0.13602123f,
         }},
        {Kind::Plucked,
         440.0f,
         0,
         {
             -0.20172934f,  -0.10964665f, 0.081503265f,  -0.095780991f, 0.041485526f, 0.17960721f,  0.38039243f,
             0.34846878f,   0.23287371f,  0.39729941f,   0.48367193f,   0.46124858f,  0.46313855f,  0.51722431f,
             0.41047072f,   0.33573639f,  0.11542156f,   -0.020789614f, 0.044644855f, 0.096065491f, 0.1126757f,
             0.034874924f,  0.12250733f,  -0.02077271f,  0.030739194f,  0.19696833f,  0.21318381f,  0.091992259f,
             -0.010466446f, 0.091610953f, -0.10212835f,  -0.040235907f, 0.091126695f, 0.13282152f,  0.33064431f,
             0.2401996f,    0.20615533f,  0.31069309f,   0.26552641f,   0.33959758f,  0.27049065f,  0.2655347f,
             0.36683598f,   0.39922726f,  0.4508028f,    0.41374356f,   0.31559312f,  0.38786715f,  0.47874507f,
             0.39241523f,   0.34151316f,  0.064706609f,  0.055491563f,  0.28772739f,  0.092957273f, 0.12641241f,
             -0.040866286f, -0.12659515f, -0.061316751f, 0.030127767f,  -0.14146718f, -0.32494575f, -0.27976161f,
             -0.27644843f,
         }},
        {Kind::StifKarp,
         220.0f,
         0,
         {
             41.549564f, 47.664749f,  42.908714f,  55.4165f,    44.742447f,  44.523621f,  33.83672f,   53.831089f,
             38.818916f, 39.919441f,  61.531921f,  39.806522f,  20.60635f,   55.167091f,  45.359234f,  55.323067f,
             23.734182f, 30.23908f,   60.991547f,  52.115944f,  50.764362f,  45.335396f,  29.982883f,  31.944311f,
             25.025925f, 49.617817f,  55.799648f,  31.495171f,  21.669367f,  34.254894f,  46.456593f,  36.860916f,
             47.839199f, 60.615761f,  31.054279f,  58.974834f,  37.213493f,  48.382126f,  37.876411f,  44.615829f,
             21.6003f,   7.9731255f,  -9.9947166f, -1.4463577f, -6.2589378f, 1.7334251f,  0.72941589f, -7.8922195f,
             8.2057762f, -15.659369f, -16.814629f, 6.227314f,   19.857244f,  -31.677605f, 1.9409218f,  -3.355854f,
             6.4621811f, 29.104008f,  -13.392178f, 6.4746857f,  -11.898357f, -6.4691658f, 2.5533371f,  21.619062f,
         }},
        {Kind::StifKarp,
         440.0f,
         0,
         {
             21.296717f,   35.700226f, 59.840202f,  36.916691f,   44.718304f,  32.010025f,  35.622154f,  63.178436f,
             47.367802f,   43.196358f, 47.622902f,  58.286125f,   33.464336f,  39.298203f,  46.31826f,   38.646824f,
             43.014053f,   29.855888f, 31.883989f,  61.461792f,   10.07649f,   1.0633621f,  -26.338852f, -7.2382336f,
             -15.588984f,  11.755569f, 17.534134f,  -12.100674f,  -2.8182526f, -18.556234f, -3.3080673f, -3.9230385f,
             -0.68781281f, 6.571373f,  14.859947f,  -7.0620289f,  -10.37191f,  1.436554f,   0.99010277f, -23.525024f,
             26.513615f,   13.319393f, -1.1616249f, 10.847321f,   25.29244f,   -25.061483f, -23.282482f, -22.461077f,
             -7.7896423f,  20.225685f, -10.960213f, -0.52581024f, 5.1251183f,  -16.25779f,  -6.2999458f, 21.295231f,
             -1.6624146f,  18.32036f,  10.691319f,  -1.7532921f,  6.7390442f,  -16.455097f, 2.8337936f,  -11.515514f,
         }},
        {Kind::Sitar,
         220.0f,
         199,
         {
             -0.038878813f, 0.10002337f, 0.39377367f, 1.0235598f,  0.2581785f,  0.052473083f, 0.79500175f,  0.18565872f,
             2.2909067f,    1.0255715f,  0.10748039f, 0.41367307f, 0.96577466f, 3.8961594f,   3.0044801f,   1.8475301f,
             4.8079081f,    4.8045015f,  2.5920782f,  4.7179861f,  3.4468544f,  2.2416146f,   2.7065001f,   4.7460895f,
             8.337965f,     7.1510277f,  0.25373292f, 5.800703f,   4.0010686f,  7.4504848f,   6.1045394f,   1.7480416f,
             3.4548423f,    8.6155968f,  1.022561f,   3.2963176f,  1.0990386f,  8.7099791f,   -0.89933741f, 10.994572f,
             9.5988855f,    10.945744f,  2.0511429f,  12.209761f,  9.6556683f,  2.8126297f,   0.8920393f,   11.742785f,
             12.762968f,    5.4425716f,  4.4903164f,  6.2106671f,  13.254909f,  2.0865109f,   11.147739f,   10.629478f,
             13.391234f,    5.5890927f,  12.32308f,   16.094847f,  6.4227057f,  11.195916f,   6.3597207f,   4.4051857f,
         }},
        {Kind::Sitar,
         440.0f,
         99,
         {
             -0.021423012f, 0.15115765f, 0.47124648f, 1.0069944f,   0.18522456f, 0.096202642f, 0.83478051f,
             0.32062986f,   2.3399754f,  0.84407377f, 0.062146604f, 0.53898299f, 1.2948599f,   4.0741897f,
             2.887342f,     2.0247254f,  5.0376878f,  4.6435051f,   2.5745158f,  4.7489128f,   3.2429163f,
             2.2143354f,    3.0011873f,  5.2580481f,  8.4639969f,   6.4825931f,  0.13618165f,  6.1285195f,
             4.1870284f,    7.5522914f,  5.6178012f,  1.5741653f,   3.9560285f,  8.3855639f,   0.57278824f,
             3.3366454f,    1.5344229f,  8.6526394f,  -0.55749506f, 11.881266f,  9.5756702f,   10.351346f,
             2.1823139f,    12.691478f,  8.8195448f,  2.1659169f,   1.7292039f,  12.695803f,   12.21542f,
             4.733469f,     4.6047583f,  6.8862033f,  12.973558f,   2.0179372f,  11.871552f,   10.814096f,
             13.00089f,     5.6026978f,  13.092603f,  15.60444f,    5.9495835f,  11.062515f,   5.9147234f,
             5.079196f,
         }},
        {Kind::Bowed,
         220.0f,
         25,
         {
             0.0001549381f, 0.00059700152f, 0.0012590591f, 0.0020623116f, 0.0029460408f, 0.0038642201f, 0.0047826716f,
             0.0056766942f, 0.0065290965f,  0.0073285736f, 0.0080683772f, 0.0087452307f, 0.0093584554f, 0.0099092666f,
             0.010400217f,  0.010834753f,   0.011216879f,  0.011550895f,  0.011841194f,  0.012092125f,  0.012307884f,
             0.012492448f,  0.012649524f,   0.012782529f,  0.012894575f,  0.012988476f,  0.013123972f,  0.013392611f,
             0.013828379f,  0.014417611f,   0.01512634f,   0.015915833f,  0.016749898f,  0.017597862f,  0.018435368f,
             0.019244095f,  0.020011019f,   0.020727549f,  0.021388663f,  0.021992125f,  0.022537816f,  0.023027172f,
             0.023462724f,  0.023847733f,   0.024185909f,  0.024481181f,  0.024737544f,  0.02495892f,   0.025149085f,
             0.0253116f,    0.025449784f,   0.02556668f,   0.025686197f,  0.025858773f,  0.02613003f,   0.026521981f,
             0.027033396f,  0.027647315f,   0.028338792f,  0.029080672f,  0.029847234f,  0.030616147f,  0.031369258f,
             0.032092646f,
         }},
        {Kind::Bowed,
         440.0f,
         12,
         {
             0.00011055543f, 0.00047735969f, 0.0010882503f, 0.0018591142f, 0.0027248906f, 0.0036360284f, 0.0045555108f,
             0.0054563689f,  0.0063196169f,  0.0071325474f, 0.0078873262f, 0.0085798539f, 0.0092088375f, 0.0098041818f,
             0.010440674f,   0.011182138f,   0.012041611f,  0.012997426f,  0.014015991f,  0.015062909f,  0.016107917f,
             0.01712665f,    0.018100804f,   0.019017573f,  0.019868821f,  0.020650195f,  0.021367969f,  0.02205109f,
             0.022745332f,   0.02349044f,    0.024305288f,  0.025188344f,  0.026124621f,  0.027092626f,  0.028069464f,
             0.029033979f,   0.029968385f,   0.030858826f,  0.031695358f,  0.032473575f,  0.033199813f,  0.033894446f,
             0.034586728f,   0.035304297f,   0.036065079f,  0.036874771f,  0.03772841f,   0.038613725f,  0.039514665f,
             0.040414236f,   0.041296549f,   0.042147975f,  0.042958219f,  0.043722577f,  0.044444874f,  0.045138255f,
             0.045822032f,   0.046516083f,   0.047235787f,  0.047989216f,  0.048776764f,  0.049592402f,  0.050425708f,
             0.051263969f,
         }},
    };
    return g;
}

} // namespace

TEST(StringModels, NotesSoundAsTabled)
{
    struct Case {
        Kind Model;
        TDSPRateInfo* Rate;
        float Hz;
        double MinPeak, MaxPeak;
        size_t MinOnset, MaxOnset; // samples
        double MinDecay, MaxDecay; // seconds to -40 dB (after the note off, if any)
        // The pitch the model really plays, not the key. For the plucked string at 220 Hz the loop
        // is one sample longer than the period of 200.45, and 44100 / 201.45 is about 218.9.
        double SoundingHz;
        // Set for the bowed string alone, whose decay is timed from the note off; the other three
        // fall silent by themselves while the note is held.
        double ReleaseAt = -1.0;
    };
    // The loops read their line's last output, one sample more than the delay formulas count,
    // so the plucked strings sound a little flat; the bowed string's four samples overcorrect.
    const Case cases[] = {
        {Kind::Plucked, &Rate44, 220, 0.45, 0.7, 0, 0, 3.8, 5.5, 218.89},
        {Kind::Plucked, &Rate44, 440, 0.4, 0.65, 0, 0, 2.6, 3.7, 435.63},
        {Kind::Plucked, &Rate48, 220, 0.45, 0.7, 0, 0, 4.0, 5.8, 219.0},
        {Kind::StifKarp, &Rate44, 220, 50, 75, 0, 0, 2.7, 3.9, 218.75},
        {Kind::StifKarp, &Rate44, 440, 50, 75, 0, 0, 1.5, 2.3, 435.49},
        {Kind::StifKarp, &Rate48, 440, 50, 75, 0, 0, 1.6, 2.3, 435.83},
        {Kind::Sitar, &Rate44, 220, 40, 60, 200, 240, 1.6, 2.4, 218.92},
        {Kind::Sitar, &Rate44, 440, 65, 97, 100, 140, 0.7, 1.1, 435.71},
        {Kind::Sitar, &Rate48, 220, 40, 62, 218, 262, 1.5, 2.3, 219.01},
        {Kind::Bowed, &Rate44, 220, 1.9, 2.9, 800, 1100, 0.01, 0.06, 220.0, 1.5},
        {Kind::Bowed, &Rate44, 440, 1.6, 2.4, 430, 600, 0.005, 0.05, 440.0, 1.5},
        {Kind::Bowed, &Rate48, 440, 1.6, 2.4, 470, 640, 0.005, 0.05, 440.0, 1.5},
    };
    for (const Case& c : cases) {
        const int32_t rate = c.Rate->SampleRate;
        SCOPED_TRACE(std::string(Name(c.Model)) + " " + std::to_string(c.Hz) + " Hz at " + std::to_string(rate));
        auto m = Make(c.Model, *c.Rate);
        const std::vector<float> y = Play(*m, {c.Hz, 0.8f, 6.0, c.ReleaseAt});
        // The first 1.5 s are 66150 samples at 44.1 kHz, enough for the 32768 that Fundamental
        // reads from the end. They stop where the bowed note is released, so the pitch is taken
        // while the bow still drives the string.
        const std::vector<float> held(y.begin(), y.begin() + ptrdiff_t(1.5 * rate));
        // Without a release ReleaseAt is -1, which is raised to 0, and the tail is then the whole
        // note.
        const std::vector<float> tail(y.begin() + ptrdiff_t(std::max(c.ReleaseAt, 0.0) * rate), y.end());
        const double peak = Peak(y);
        EXPECT_GE(peak, c.MinPeak);
        EXPECT_LE(peak, c.MaxPeak);
        EXPECT_GE(Onset(y), c.MinOnset);
        EXPECT_LE(Onset(y), c.MaxOnset);
        EXPECT_GE(Decay40(tail, rate), c.MinDecay);
        EXPECT_LE(Decay40(tail, rate), c.MaxDecay);
        // A ratio within 0.002 of 1 is about 3.5 cents, or 0.44 Hz at 220 Hz. That is tight enough
        // to tell the sounding pitch from the nominal one, which differ by 0.5 % for the plucked
        // string.
        EXPECT_NEAR(Fundamental(held, rate, c.Hz) / c.SoundingHz, 1.0, 0.002);
    }
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(std::string(Name(g.Model)) + " " + std::to_string(g.Hz) + " Hz");
        auto m = Make(g.Model, Rate44);
        // 0.02 s at 44.1 kHz is 882 samples, which covers the latest start in the tables, 199, and
        // the 64 samples after it.
        const std::vector<float> y = Play(*m, {g.Hz, 0.8f, 0.02});
        const size_t first = size_t(std::find_if(y.begin(), y.end(), [](float v) { return v != 0.0f; }) - y.begin());
        EXPECT_EQ(first, g.FirstSound);
        // Starts with the size check so that the loop below does not run, and does not read past
        // the table, when an entry is short.
        bool same = g.First64.size() == 64;
        for (size_t i = 0; same && i < 64; ++i)
            same = std::fabs(y[first + i] - g.First64[i]) <= 1e-5f * std::max(1.0f, std::fabs(g.First64[i]));
        EXPECT_TRUE(same) << "rendered from " << first << ":\n"
                          << AsTable(std::vector<float>(y.begin() + ptrdiff_t(first), y.end()), 64);
    }
}

// Runs each control at 0 and at 127 with a normal range of odd frequencies: none, far too low,
// very high and not a number. With the round that uses control -1 this makes 36 settings, and with
// four frequencies 144 renders of two seconds each.
TEST(StringModels, EveryControlAtItsEndsAndExtremeNotesStayBounded)
{
    struct Model {
        Kind Model;
        std::vector<int32_t> Controls;
        double Bound;
    };
    const Model models[] = {
        {Kind::Plucked, {}, 2},
        // A noise amount of 0 lets the counted noise reach 2e5, and the loops add it up.
        {Kind::StifKarp, {1, 4, 11, 5019}, 1e6},
        {Kind::Sitar, {2, 4, 8, 11, 5019}, 2e6},
        {Kind::Bowed, {1, 2, 4, 11, 64, 65, 128}, 10},
    };
    for (const Model& model : models) {
        // The entry with control -1, a number in none of the lists, gives each model a round apart
        // from its listed controls. For the plucked string, whose list is empty, it is the only
        // one.
        std::vector<std::pair<int32_t, float>> settings = {{-1, 0.0f}};
        for (int32_t c : model.Controls)
            for (float v : {0.0f, 127.0f})
                settings.push_back({c, v});
        for (const auto& [control, value] : settings)
            for (float hz : {0.0f, 1.0f, 20000.0f, float(NAN)}) {
                SCOPED_TRACE(std::string(Name(model.Model)) + " control " + std::to_string(control) + " at " +
                             std::to_string(value) + ", " + std::to_string(hz) + " Hz");
                auto m = Make(model.Model, Rate44);
                // The control is sent before the note and again after it, which covers both a
                // value that the note on reads or overwrites and a change made to a note that is
                // already sounding.
                m->ControlChange(control, value);
                m->NoteOn(hz, 0.8f);
                m->ControlChange(control, value);
                std::vector<float> y(size_t(2 * Rate44.SampleRate));
                RenderInto(*m, y);
                // This has to come before the bound, because Peak passes over values that are not
                // numbers. The assertion ends the test at the first model that yields one.
                ASSERT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));
                EXPECT_LE(Peak(y), model.Bound);
            }
    }
}

TEST(StringModels, TheSameSeedRendersTheSameSoundByBlocksOrBySamples)
{
    for (Kind k : {Kind::Plucked, Kind::StifKarp, Kind::Sitar, Kind::Bowed}) {
        SCOPED_TRACE(Name(k));
        auto render = [&](uint64_t Seed) {
            auto m = Make(k, Rate48, Seed);
            return Play(*m, {330.0f, 0.7f, 0.5});
        };
        const std::vector<float> blocks = render(kSeed);
        EXPECT_EQ(blocks, render(kSeed));
        // The bowed string is left out because no difference between seeds is expected of it.
        if (k != Kind::Bowed) {
            EXPECT_NE(blocks, render(kSeed + 1));
        }
        // The block path is the per-sample step, sample for sample, and leaves the state the
        // steps go on from.
        auto m = Make(k, Rate48, kSeed);
        m->NoteOn(330.0f, 0.7f);
        // The length is a whole number of blocks so that the model stands exactly at the end of
        // this stretch. After a partial block it would be further on than the buffer, and the
        // single steps below would continue from the wrong sample.
        std::vector<float> mixed(size_t(100 * Rate48.BlockLength));
        RenderInto(*m, mixed);
        mixed.resize(blocks.size());
        for (size_t i = size_t(100 * Rate48.BlockLength); i < mixed.size(); ++i) {
            m->Process();
            mixed[i] = m->OutputValue;
        }
        // The comparison is exact, so the two ways of rendering must do the same arithmetic in the
        // same order; a result that is merely close fails.
        EXPECT_EQ(mixed, blocks);
    }
}

TEST(StringModels, PitchAgreesWithTheLibrary)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    // The library's rate is global and its instruments size their delay lines when they are
    // constructed, so it is set before any is made. The next test sets it to other values, which
    // is why it cannot be taken for granted here.
    stk::Stk::setSampleRate(44100.0);
    auto theirs = [](stk::Instrmnt& I, float Hz) {
        I.noteOn(Hz, 0.8);
        std::vector<float> y(44100);
        for (float& v : y)
            v = float(I.tick());
        return y;
    };
    struct Case {
        Kind Model;
        // A factory and not an instrument, so that each note is played on a new string with
        // nothing left ringing from the one before.
        std::function<std::unique_ptr<stk::Instrmnt>()> Make;
        std::vector<float> Notes;
    };
    // The plucked strings' rounded loops go flat as the note rises, by as much as the library's:
    // some 80 cents at 2093 Hz.
    const Case cases[] = {
        {Kind::Plucked, [] { return std::make_unique<stk::Plucked>(10.0); }, {220.0f, 880.0f, 2093.0f}},
        {Kind::StifKarp, [] { return std::make_unique<stk::StifKarp>(10.0); }, {220.0f, 880.0f, 2093.0f}},
        {Kind::Sitar, [] { return std::make_unique<stk::Sitar>(10.0); }, {220.0f, 880.0f, 2093.0f}},
        {Kind::Bowed, [] { return std::make_unique<stk::Bowed>(10.0); }, {220.0f}},
    };
    for (const Case& c : cases)
        for (const float hz : c.Notes) {
            SCOPED_TRACE(std::string(Name(c.Model)) + " " + std::to_string(int(hz)));
            auto ours = Make(c.Model, Rate44);
            auto lib = c.Make();
            const double a = Fundamental(Play(*ours, {hz, 0.8f, 1.0}), 44100, hz);
            const double b = Fundamental(theirs(*lib, hz), 44100, hz);
            // The difference is in cents, 1200 to the octave. Ten cents at 220 Hz are 1.27 Hz,
            // less than one FFT bin, so the check relies on the refinement in Fundamental; both
            // signals go through the same estimate.
            EXPECT_NEAR(1200 * std::log2(a / b), 0.0, 10.0);
        }
#endif
}

// At a high key the stiff string's first stretch section, centred on the second harmonic with
// its poles at 0.9999, holds that harmonic for seconds, as the library's does: with the pickup
// at a quarter of the string (control 4 at 64) the fundamental lies far under it; at the string's
// middle (127) the pickup cancels the second harmonic, in the library's string too, and the key
// stands out.
TEST(StringModels, StifKarpsHighKeyStandsOutWithThePickupAtTheMiddle)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    constexpr float kHz = 2093.0f;
    for (TDSPRateInfo* rate : {&Rate44, &Rate48, &Rate96}) {
        SCOPED_TRACE(rate->SampleRate);
        // Index 0 is the pickup at a quarter of the string, index 1 at its middle. The values are
        // decibels below the strongest partial, so a larger one means the key is buried deeper.
        double ours[2], theirs[2];
        for (const int pick : {0, 1}) {
            const float pickup = pick ? 127.0f : 64.0f;
            auto m = MakeAs<TDSPSTK_StifKarp>(*rate);
            m->ControlChange(1, 0.0f);
            m->ControlChange(4, pickup);
            m->ControlChange(11, 20.0f);
            ours[pick] = UnderTheTop(Play(*m, {kHz, 0.8f, 1.0}), rate->SampleRate, kHz);
            // The library plucks with noise seeded from the clock: its figure is the mean over
            // eight fixed seeds, the same in every run.
            stk::Stk::setSampleRate(rate->SampleRate);
            constexpr int kSeeds = 8;
            theirs[pick] = 0.0;
            for (int seed = 1; seed <= kSeeds; ++seed) {
                stk::StifKarp lib(10.0);
                // The seed is set after the instrument is constructed, because constructing its
                // noise source seeds the generator from the clock and would undo an earlier srand.
                std::srand(unsigned(seed));
                lib.controlChange(1, 0.0);
                // Multiplying by 128 / 127 makes both strings see the same position: 64 becomes
                // 64.504, and divided by 128 that is 0.504, the same as 64 / 127.
                lib.controlChange(4, pickup * 128.0 / 127.0); // the library scales by 1/128
                lib.controlChange(11, 20.0 * 128.0 / 127.0);
                lib.noteOn(kHz, 0.8);
                std::vector<float> y(size_t(rate->SampleRate));
                for (float& v : y)
                    v = float(lib.tick());
                theirs[pick] += UnderTheTop(y, rate->SampleRate, kHz) / kSeeds;
            }
        }
        // The two are not held to the same level, only to the same behaviour: each must bury the
        // key with the pickup at the quarter and bring it up clearly when the pickup moves to the
        // middle. More than 40 dB means the key has less than a hundredth of the strongest
        // magnitude.
        EXPECT_GT(ours[0], 40.0);
        EXPECT_GT(theirs[0], 5.0);
        EXPECT_LT(ours[1], 25.0);
        EXPECT_GT(ours[0] - ours[1], 15.0);
        EXPECT_GT(theirs[0] - theirs[1], 5.0);
    }
#endif
}

TEST(StringModels, PluckedMatchesItsNumpyTranscription)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0, "python3-numpy");
    struct Case {
        TDSPRateInfo* Rate;
        float Hz;
    };
    for (const Case& c : {Case{&Rate44, 220.0f}, Case{&Rate48, 440.0f}}) {
        SCOPED_TRACE(c.Hz);
        auto m = MakeAs<TDSPSTK_Plucked>(*c.Rate);
        // The extra 0.01 s ensures that at least 4000 samples come back even when the product is
        // rounded down; at 44.1 kHz the result has 4441.
        const std::vector<float> y = Play(*m, {c.Hz, 0.8f, 4000.0 / c.Rate->SampleRate + 0.01});
        // The same draws the model's pick took.
        dsp::CardRandom random(kSeed);
        std::ostringstream out;
        // The script reads three lines: this header, the Length random draws, and 4000 rendered
        // samples. The 0.8 has to match the amplitude given to Play above.
        out << c.Rate->SampleRate << ' ' << c.Hz << " 0.8 1e-4\n";
        char text[32];
        for (int32_t i = 0; i < m->Length; ++i) {
            // Nine significant digits are enough to restore a float exactly, so writing the values
            // as text adds no error to the comparison.
            std::snprintf(text, sizeof text, "%.9g ", random.NextFloat());
            out << text;
        }
        out << '\n';
        for (size_t i = 0; i < 4000; ++i) {
            std::snprintf(text, sizeof text, "%.9g ", y[i]);
            out << text;
        }
        out << '\n';
        tlv_test::TempDir dir;
        const std::string file = dir.File("plucked.txt");
        tlv_test::WriteFileText(file, out.str());
        std::string report;
        const int rc = tlv_test::RunProgram(
            {tlv_test::kSystemPython, tlv_test::SourcePath("tests/cards/physical/string_reference.py"), file}, &report);
        // The script's exit status is the verdict, and its report is printed when that is not 0.
        EXPECT_EQ(rc, 0) << report;
    }
}
