/*
 * Renders seven FM instrument models and holds them against fixed numbers, a Python reference and,
 * when it is built in, the STK library. Make turns a member number into a model, Voice drives that
 * model block by block, and Note wraps both for a single note. The same member number indexes the
 * names, the first samples and the shape bounds, so those lists share one order. Where samples
 * cannot be compared directly, Fundamental reduces a rendering to its pitch. Controls are set
 * after the sample rate, because a rate change puts the setup values back.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/physical/fm_models.h"
#include "dsp/fft.h"
#include "dsp/rate_info.h"
#include "dsp/wave_tables.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"

#ifdef TLV_HAVE_STK
#include <stk/BeeThree.h>
#include <stk/FMVoices.h>
#include <stk/HevyMetl.h>
#include <stk/PercFlut.h>
#include <stk/Rhodey.h>
#include <stk/TubeBell.h>
#include <stk/Wurley.h>
#include "signal_peak.h"
#endif

namespace {

// The tabled first samples and peak bounds hold for this amplitude, and the Python reference gets
// it as the text "0.8"; a change here has to be made in all of them.
constexpr float kAmplitude = 0.8f;
// Block length in samples: 44 / 44100 is just under 1 ms.
constexpr int32_t kBlock = 44;

// The order is that of kNames, kFirstSamples and kShapes, which are indexed by these values.
// kMembers stays last, as it is the count that sizes the three arrays.
enum Member { kRhodey, kWurley, kTubeBell, kHevyMetl, kPercFlut, kBeeThree, kFMVoices, kMembers };
const char* const kNames[kMembers] = {"Rhodey", "Wurley", "TubeBell", "HevyMetl", "PercFlut", "BeeThree", "FMVoices"};

// Makes a fresh model for a member number. FMVoices is the default branch, so a new member without
// its own case would be rendered as FMVoices.
std::unique_ptr<TDSPSTK_FM> Make(int32_t M)
{
    switch (M) {
    case kRhodey:
        return std::make_unique<TDSPSTK_Rhodey>();
    case kWurley:
        return std::make_unique<TDSPSTK_Wurley>();
    case kTubeBell:
        return std::make_unique<TDSPSTK_TubeBell>();
    case kHevyMetl:
        return std::make_unique<TDSPSTK_HevyMetl>();
    case kPercFlut:
        return std::make_unique<TDSPSTK_PercFlut>();
    case kBeeThree:
        return std::make_unique<TDSPSTK_BeeThree>();
    default:
        return std::make_unique<TDSPSTK_FMVoices>();
    }
}

// A model as the card layer drives it: buffered, following the engine's record.
struct Voice {
    // Sets the model up in the order the tests depend on: buffered output first, then following
    // the shared record, and then the rate. If SetInfo came before FollowSharedInfo, the rate
    // would be written into the default record, which other models may read.
    Voice(int32_t M, int32_t Rate) : Record(MakeRateInfo(Rate, kBlock)), Model(Make(M))
    {
        Model->SetBuffered(true);
        Model->FollowSharedInfo();
        Model->SetInfo(Record);
    }
    // Whole blocks until at least N samples; a note-off before the block that reaches Release.
    std::vector<float> Render(int32_t N, int32_t Release = -1)
    {
        std::vector<float> y;
        // Whole blocks can overshoot N by up to 43 samples, so one spare block is reserved. For N
        // = 200 five blocks give 220 samples, cut back to 200 at the end.
        y.reserve(size_t(N + kBlock));
        while (int32_t(y.size()) < N) {
            // True for the one block that contains Release, so the note-off is sent once. With
            // Release = 44100 the block from 44088 to 44131 contains it, and the note ends 12
            // samples early, at 44088. The default of -1 leaves the note held.
            if (Release >= 0 && int32_t(y.size()) <= Release && Release < int32_t(y.size()) + kBlock)
                Model->NoteOff(0.5f);
            Model->ProcessBlock();
            // OutputBlock holds the samples of the latest block, so they are copied out before the
            // next ProcessBlock.
            y.insert(y.end(), Model->OutputBlock, Model->OutputBlock + Record.BlockLength);
        }
        y.resize(size_t(N));
        return y;
    }
    // Declared before Model on purpose: members are built in this order and destroyed in reverse,
    // so the record is ready for the constructor body and is still there when the model goes.
    TDSPRateInfo Record;
    std::unique_ptr<TDSPSTK_FM> Model;
};

// Renders one note on a new voice, so no envelope, phase or control setting carries over from an
// earlier call.
std::vector<float> Note(int32_t M, int32_t Rate, float Hz, int32_t N, int32_t Release = -1)
{
    Voice v(M, Rate);
    v.Model->NoteOn(Hz, kAmplitude);
    return v.Render(N, Release);
}

using tlv_test::Peak;

// The fundamental by the autocorrelation of the first 16384 samples (through a 32768-point
// transform): the first lag from 0.5 ms to 20 ms whose correlation comes near the best one.
double Fundamental(const std::vector<float>& Y, int32_t Rate)
{
    // The transform is twice as long as the signal. A circular correlation wraps around, and the
    // zeros in the second half keep the wrapped part away from the lags that are read, at most 960
    // at 48 kHz.
    constexpr int32_t kN = 32768, kL = kN / 2;
    std::vector<float> x(kN, 0.0f), re(kN), im(kN), r(kN), ri(kN);
    // A rendering shorter than 16384 samples is taken whole and the rest stays zero.
    std::copy_n(Y.begin(), std::min<size_t>(Y.size(), kL), x.begin());
    Fourier(kN, x.data(), nullptr, re.data(), im.data(), kFFTForwardAngle);
    for (int32_t k = 0; k < kN; ++k) {
        // The squared magnitude of the spectrum is the transform of the autocorrelation, so
        // transforming it back gives the correlation at every lag at once. The scale of the
        // transform does not matter, since the values are compared among themselves.
        re[size_t(k)] = re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)];
        im[size_t(k)] = 0.0f;
    }
    Fourier(kN, re.data(), im.data(), r.data(), ri.data(), kFFTInverseAngle);
    // At 44.1 kHz the lags run from 22 to 882 samples, which covers pitches from about 2000 Hz
    // down to 50 Hz.
    const int32_t lo = Rate / 2000, hi = Rate / 50;
    // At lag l just 16384 - l products overlap, so the raw sum shrinks as the lag grows. Dividing
    // by that number makes short and long lags comparable.
    auto at = [&](int32_t l) { return double(r[size_t(l)]) / (kL - l); };
    double best = 0.0;
    for (int32_t l = lo; l <= hi; ++l)
        best = std::max(best, at(l));
    // Taking the best lag itself could give a multiple of the period: at 220 Hz and 44.1 kHz the
    // period is about 200 samples, and 401, 601 and 802 match almost as well. The first local peak
    // that reaches 85 % of the best is the period itself.
    for (int32_t l = lo; l <= hi; ++l) {
        if (at(l) < 0.85 * best || r[size_t(l)] < r[size_t(l - 1)] || r[size_t(l)] < r[size_t(l + 1)]) continue;
        // A parabola through the peak and its two neighbours places the maximum between samples.
        // With a = 0.8, b = 1.0, c = 0.9 the shift is 0.5 x (-0.1) / (-0.3) = 0.167, so lag 200
        // becomes 200.167 and the pitch 220.32 Hz instead of 220.5.
        const double a = r[size_t(l - 1)], b = r[size_t(l)], c = r[size_t(l + 1)];
        return Rate / (l + 0.5 * (a - c) / (a - 2.0 * b + c));
    }
    // No lag passed as a peak; 0 is far from any note, so the comparison in the calling test
    // fails.
    return 0.0;
}

} // namespace

// Runs a table of small checks on single models, each a description and a function. The
// description is put on the trace, so a failure names its case, and a failed expectation in one
// case does not keep the later ones from running. Most cases use a bare model; those that need
// blocks, a rate change or envelope steps go through Voice.
TEST(FmModels, EdgeCases)
{
    // The four operators' present frequencies in order, for comparing a whole tuning at once.
    const auto frequencies = [](TDSPSTK_FM& M) {
        std::vector<float> f;
        for (int32_t i = 0; i < 4; ++i)
            f.push_back(M.Operator(i).Frequency);
        return f;
    };
    // Envelope 0's value when it first leaves 1 on the way to its sustain level.
    const auto levelAfterAttack = [](int32_t M) {
        Voice v(M, 44100);
        v.Model->NoteOn(220.0f, kAmplitude);
        bool reached = false;
        // Goes one sample at a time, because the value wanted is the one right after the attack's
        // end. A block call would run past it. The limit is one second, after which -1 reports
        // that the envelope did not get to 1.
        for (int32_t i = 0; i < 44100; ++i) {
            v.Model->Process();
            const float e = v.Model->Envelopes[0].Value;
            if (reached) return e;
            // The exact comparison relies on the attack ending at exactly 1; the next pass through
            // the loop then returns the following value, whatever it is.
            reached = e == 1.0f;
        }
        return -1.0f;
    };
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"gain and sustain tables",
         [] {
             TDSPSTK_Rhodey m;
             // The gains fall by a factor of 2^(-1/10) per index from 1 at 99, so ten steps halve
             // them: index 94 is five steps down, 2^(-0.5) = 0.707107, and 85 is fourteen,
             // 2^(-1.4) = 0.378929. The tolerance is relative, so that small entries are held as
             // tightly as large ones.
             const std::pair<int, float> gains[] = {{99, 1.0f},      {95, 0.757858f}, {94, 0.707107f}, {93, 0.659754f},
                                                    {92, 0.615572f}, {91, 0.574349f}, {90, 0.535887f}, {85, 0.378929f},
                                                    {82, 0.307786f}, {80, 0.267943f}, {76, 0.203063f}, {71, 0.143587f},
                                                    {68, 0.116629f}, {67, 0.108819f}};
             for (auto [i, g] : gains)
                 EXPECT_NEAR(m.GainTable[size_t(i)], g, 5e-6f * g) << "g[" << i << "]";
             // Here one index down multiplies by 0.707101, a rounded square root of a half. The
             // rounding shows after two steps: 10 x 0.707101 x 0.707101 = 4.99992, and a plain 5
             // would miss the tolerance of 0.000025.
             const std::pair<int, float> sustains[] = {{15, 10.0f}, {14, 7.07101f}, {13, 4.99992f}, {11, 2.49992f}};
             for (auto [k, s] : sustains)
                 EXPECT_NEAR(m.SustainTable[size_t(k)], s, 5e-6f * s) << "s[" << k << "]";
         }},
        {"Rhodey runs an octave up",
         [&] {
             TDSPSTK_Rhodey m;
             m.NoteOn(440.0f, kAmplitude);
             // The note is doubled to 880 Hz before the ratios 1, 0.5, 1 and 15 are applied: 880 x
             // 0.5 = 440 and 880 x 15 = 13200.
             EXPECT_EQ(frequencies(m), (std::vector<float>{880.0f, 440.0f, 880.0f, 13200.0f}));
         }},
        {"Wurley's operators 2 and 3 stand still",
         [&] {
             TDSPSTK_Wurley m;
             // The highest note puts operator 1 at 80000 Hz, far above half the sample rate, and
             // the exact comparison shows that the frequency is not limited there.
             for (float f : {220.0f, 440.0f, 20000.0f}) {
                 m.NoteOn(f, kAmplitude);
                 const std::vector<float> got = frequencies(m);
                 EXPECT_EQ(got[0], f);
                 EXPECT_EQ(got[1], 4.0f * f);
                 // 1e-7 Hz is the value an operator gets when its frequency would be 0 or less. It
                 // is the same for the three notes, so these two operators do not follow the
                 // pitch.
                 EXPECT_EQ(got[2], 1e-7f);
                 EXPECT_EQ(got[3], 1e-7f);
             }
         }},
        {"set ratio",
         [] {
             TDSPSTK_TubeBell m;
             m.NoteOn(200.0f, kAmplitude);
             m.SetRatio(1, 3.0f);
             // The new ratio acts on the sounding note at once, 200 x 3 = 600 Hz, without another
             // NoteOn.
             EXPECT_EQ(m.Operator(1).Frequency, 600.0f);
             m.SetRatio(2, -50.0f); // a ratio of 0 or less is a frequency
             // The ratio is kept as it was given; the replacement by 1e-7 applies to the
             // operator's frequency alone.
             EXPECT_EQ(m.Ratios[2], -50.0f);
             EXPECT_EQ(m.Operator(2).Frequency, 1e-7f);
             // There are four operators, numbered 0 to 3, so 4 and -1 must be ignored. The
             // comparison of all the ratios below shows that neither call changed a neighbour.
             m.SetRatio(4, 2.0f);
             m.SetRatio(-1, 2.0f);
             EXPECT_EQ(m.Ratios, (std::array<float, 4>{0.995f, 3.0f, -50.0f, 1.414f}));
         }},
        {"FMVoices vowel 0 at 220 Hz",
         [] {
             TDSPSTK_FMVoices m;
             m.NoteOn(220.0f, kAmplitude);
             // The ratios are whole numbers derived from formant frequencies and the note. For
             // operator 0 with the factor 0.9 of this vowel: 0.9 x 273 / 220 + 0.5 = 1.62, whose
             // nearest whole number is 2. Operator 3 stays on the note itself.
             EXPECT_EQ(m.Ratios, (std::array<float, 4>{2.0f, 9.0f, 12.0f, 1.0f}));
             EXPECT_EQ(m.Operator(1).Frequency, 220.0f * 9.0f);
         }},
        {"FMVoices control 2 interpolates the gain table",
         [] {
             TDSPSTK_FMVoices m;
             m.ControlChange(2, 127.0f);
             // The ends of the control's range must land exactly on the last and first gains; at
             // 127 a position past entry 99 would read beyond the values meant for it.
             EXPECT_EQ(m.Gains[3], m.GainTable[99]);
             m.ControlChange(2, 0.0f);
             EXPECT_EQ(m.Gains[3], m.GainTable[0]);
             m.ControlChange(2, 63.5f); // x = 50
             // The halfway value falls on a whole position, where interpolation has to give the
             // entry itself. The comparison allows for float rounding because the position is
             // computed.
             EXPECT_FLOAT_EQ(m.Gains[3], m.GainTable[50]);
         }},
        {"FMVoices vowels outside the sets and frequencies of 0 or less",
         [] {
             TDSPSTK_FMVoices m;
             m.NoteOn(220.0f, kAmplitude);
             // A frequency of 0 or less must be dropped before anything is stored: the base would
             // otherwise end up as a divisor of 0 in the ratios, so both the base and the ratios
             // are checked.
             m.SetFrequency(0.0f);
             m.SetFrequency(-5.0f);
             EXPECT_EQ(m.BaseFrequency, 220.0f);
             EXPECT_EQ(m.Ratios, (std::array<float, 4>{2.0f, 9.0f, 12.0f, 1.0f}));
             // Vowel numbers run from 0 to 127, so these are one below the range and two above it.
             // Operators 0 to 2 get ratio 0 and hence stand still at 1e-7 Hz, while operator 3
             // keeps the note.
             for (float vowel : {-1.0f, 128.0f, 129.0f}) {
                 m.ControlChange(4, vowel);
                 EXPECT_EQ(m.Ratios, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f})) << vowel;
                 EXPECT_EQ(m.Operator(0).Frequency, 1e-7f);
             }
             // A valid vowel after the invalid ones has to bring the formants back. The factor is
             // now 1 instead of 0.9, which moves operator 2 from ratio 12 to 13, while operator 0
             // still rounds to 2.
             m.ControlChange(4, 32.0f); // phoneme 0, factor 1: nearest(273 / 220 + 0.5) = 2
             EXPECT_EQ(m.Ratios[0], 2.0f);
             EXPECT_EQ(m.Ratios[2], 13.0f);
         }},
        {"control 128 touches envelopes 1 and 3 only",
         [] {
             Voice v(kRhodey, 44100);
             v.Model->NoteOn(440.0f, kAmplitude);
             // Whole blocks make this 220 samples, about 5 ms into the note, so the envelopes are
             // compared in the middle of a note and not in their starting state.
             v.Render(200);
             struct Env {
                 float target, sustain, value;
                 int16_t state;
             };
             const auto read = [&](size_t I) {
                 const TDSPSTK_ADSR& e = v.Model->Envelopes[I];
                 return Env{e.Target, e.SustainLevel, e.Value, e.State};
             };
             Env before[4];
             // All four are recorded before the control is sent, since each envelope is judged
             // against its own earlier state.
             for (size_t i = 0; i < 4; ++i)
                 before[i] = read(i);
             // 63.5 / 127 = 0.5 becomes the new target and sustain level of envelopes 1 and 3.
             // Value and state must stay as they were in all four: a jump of the value would be
             // heard as a click, so the envelope moves to the new target in its later steps.
             v.Model->ControlChange(128, 63.5f);
             for (size_t i = 0; i < 4; ++i) {
                 const Env after = read(i);
                 const bool touched = i == 1 || i == 3;
                 EXPECT_EQ(after.target, touched ? 0.5f : before[i].target) << i;
                 EXPECT_EQ(after.sustain, touched ? 0.5f : before[i].sustain) << i;
                 EXPECT_EQ(after.state, before[i].state) << i;
                 EXPECT_EQ(after.value, before[i].value) << i;
             }
         }},
        {"the sustain above 1 is reached in one step",
         [&] {
             // Envelope 0 of FMVoices sustains at entry 15 of the sustain table, 10, and that of
             // PercFlut at entry 14, 7.07101. Both lie above the attack's end at 1, and the value
             // goes from 1 to the sustain level within one sample instead of creeping up.
             EXPECT_EQ(levelAfterAttack(kFMVoices), 10.0f);
             EXPECT_FLOAT_EQ(levelAfterAttack(kPercFlut), 7.07101f);
         }},
        {"BeeThree retunes only with a modulation depth",
         [&] {
             Voice v(kBeeThree, 44100);
             v.Model->NoteOn(220.0f, kAmplitude);
             const std::vector<float> set = frequencies(*v.Model);
             v.Render(4410);
             // Exact equality: with no modulation depth the frequencies must not be touched at
             // all, not even by rounding, over a tenth of a second.
             EXPECT_EQ(frequencies(*v.Model), set);
             // 127 scales to a depth of 1, after which the vibrato has to show in the operator
             // frequencies.
             v.Model->ControlChange(1, 127.0f);
             v.Render(4410);
             EXPECT_NE(frequencies(*v.Model), set);
         }},
        {"a rate change restores the setup",
         [] {
             Voice v(kRhodey, 44100);
             v.Model->NoteOn(220.0f, kAmplitude);
             // The controls are moved away from their setup values first; otherwise the checks
             // after the rate change would pass even if nothing had been restored.
             v.Model->ControlChange(1, 127.0f);
             v.Model->ControlChange(2, 0.0f);
             v.Model->ControlChange(4, 127.0f);
             v.Model->ControlChange(11, 3.0f);
             TDSPRateInfo r48 = MakeRateInfo(48000, kBlock);
             v.Model->SetInfo(r48);
             TDSPSTK_FM& m = *v.Model;
             EXPECT_EQ(m.ModDepth, 0.0f);
             EXPECT_EQ(m.Control1, 1.0f);
             EXPECT_EQ(m.Control2, 1.0f);
             EXPECT_EQ(m.DoubledControl2, 2.0f);
             // The 220 Hz note, played an octave up, had already left the base at 440, so the
             // frequency is the same before and after. Operator 3 stays at 15 x 440 = 6600 Hz, and
             // what has to change is its step through the 256-entry table: 38.3 entries per sample
             // at 44.1 kHz, 35.2 at 48 kHz.
             EXPECT_EQ(m.BaseFrequency, 440.0f);
             EXPECT_EQ(m.Vibrato.Frequency, 6.0f);
             // The increments follow the new rate even where the frequency stayed.
             EXPECT_FLOAT_EQ(m.Op3.Increment, 6600.0f * 256.0f / 48000.0f);
             // 6 x 256 / 48000 = 0.032 table entries per sample.
             EXPECT_FLOAT_EQ(m.Vibrato.Increment, 6.0f * 256.0f / 48000.0f);
             TDSPSTK_FMVoices f;
             f.NoteOn(440.0f, kAmplitude);
             f.FollowSharedInfo(); // not to write the rate into the default record
             f.SetInfo(r48);
             // FMVoices has its own setup note of 110 Hz, so the 440 Hz note played before must be
             // gone after the rate change, and the formant ratios must follow the lower base.
             EXPECT_EQ(f.BaseFrequency, 110.0f);
             EXPECT_EQ(f.Ratios[0], 3.0f); // nearest(0.9 x 273 / 110 + 0.5)
         }},
        {"controls scale by 1/127 and clamp",
         [] {
             TDSPSTK_HevyMetl m;
             m.ControlChange(1, 63.5f);
             // 63.5 / 127 = 0.5 is the depth directly, without a further factor.
             EXPECT_FLOAT_EQ(m.ModDepth, 0.5f);
             // 500 is first limited to 127, and full scale of this control is 2, not 1.
             m.ControlChange(2, 500.0f);
             EXPECT_EQ(m.Control1, 2.0f);
             m.ControlChange(4, -3.0f);
             // A negative value is limited to 0, and the stored double of the control has to
             // follow it.
             EXPECT_EQ(m.Control2, 0.0f);
             EXPECT_EQ(m.DoubledControl2, 0.0f);
             // Control 11 is the exception to the scaling: its value is taken as the vibrato rate
             // in Hz.
             m.ControlChange(11, 7.5f);
             EXPECT_EQ(m.Vibrato.Frequency, 7.5f);
             // An unknown control number must be ignored; Control1 still holds the 2 set above.
             m.ControlChange(7, 100.0f); // not listed
             EXPECT_EQ(m.Control1, 2.0f);
         }},
    };
    // The trace entry lives for one turn of the loop, so a failure carries the name of its own
    // case and not of an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

namespace {

// The first 64 samples of a note at 44.1 kHz, amplitude 0.8: [member][220 Hz, 440 Hz].
constexpr float kFirstSamples[kMembers][2][64] = {
    {
        // Rhodey 220 Hz
        {2.22596185e-07f,  1.13685755e-03f,  3.77329253e-03f,  7.85828847e-03f,  1.36768166e-02f,  2.05986723e-02f,
         2.92752311e-02f,  3.97953317e-02f,  5.39414622e-02f,  6.99567050e-02f,  8.78192857e-02f,  1.00373924e-01f,
         1.08648732e-01f,  1.09275177e-01f,  9.89621282e-02f,  7.91004002e-02f,  4.65293936e-02f,  1.31950974e-02f,
         -2.38339603e-03f, 1.73625201e-02f,  7.74928257e-02f,  1.54671997e-01f,  1.80395395e-01f,  1.24421366e-01f,
         6.75052404e-03f,  -6.89973310e-02f, -7.29672238e-03f, 1.31745353e-01f,  1.17031030e-01f,  -9.27184820e-02f,
         -2.17081293e-01f, -3.81319523e-02f, 2.23640054e-02f,  -2.18182012e-01f, -2.13100731e-01f, -6.01232052e-04f,
         -2.06375301e-01f, -2.90105909e-01f, 6.57139719e-03f,  -2.58025497e-01f, -2.14979127e-01f, -9.46727395e-03f,
         -2.84132928e-01f, 1.34859294e-01f,  -1.31240994e-01f, 1.56676993e-02f,  5.78928292e-02f,  -1.13877907e-01f,
         2.47821152e-01f,  -5.20738959e-02f, 3.89152050e-01f,  4.46391702e-02f,  2.95550555e-01f,  1.78113714e-01f,
         1.41691849e-01f,  2.87758261e-01f,  -4.49965894e-02f, 2.74537086e-01f,  -1.19594216e-01f, 1.76915884e-01f,
         4.76364046e-04f,  -3.70096713e-02f, 6.03618696e-02f,  -3.31793547e-01f},
        // Rhodey 440 Hz
        {2.22596185e-07f,  2.26888061e-03f,  7.04260636e-03f,  1.40823368e-02f,  2.35712826e-02f,  3.61829512e-02f,
         4.99225780e-02f,  6.40826970e-02f,  7.80285299e-02f,  8.53754580e-02f,  8.06600079e-02f,  6.21016026e-02f,
         3.03358212e-02f,  -6.06253743e-05f, -8.54277238e-03f, 1.84491649e-02f,  7.87150115e-02f,  1.19325280e-01f,
         6.02530353e-02f,  -6.91379383e-02f, -1.23289086e-01f, -5.46620078e-02f, 1.73562095e-02f,  -7.92411119e-02f,
         -2.18751192e-01f, -1.26615748e-01f, 3.22923064e-04f,  -1.57076195e-01f, -2.15694442e-01f, 4.54315245e-02f,
         1.96617916e-02f,  -1.16552323e-01f, 1.37820274e-01f,  2.29055792e-01f,  -1.27984583e-02f, 1.25839368e-01f,
         3.29711825e-01f,  8.88676047e-02f,  2.32049078e-02f,  2.24393249e-01f,  1.44969255e-01f,  -2.31495738e-01f,
         -2.53227621e-01f, -1.93656683e-02f, -3.17672044e-02f, -2.32526496e-01f, -3.80938619e-01f, -3.81502151e-01f,
         -2.49157131e-01f, -4.17677611e-02f, 4.52937149e-02f,  1.97898865e-01f,  2.65152335e-01f,  2.33408079e-01f,
         1.59913063e-01f,  5.80576956e-02f,  -2.00943053e-02f, 6.40478730e-03f,  1.02456838e-01f,  1.43021539e-01f,
         4.11477834e-02f,  -3.20168734e-01f, -3.31522375e-01f, -2.98337638e-02f},
    },
    {
        // Wurley 220 Hz
        {1.45554083e-07f,  2.84540467e-04f,  9.71916947e-04f,  2.33279658e-03f,  4.76771081e-03f,  8.75313208e-03f,
         1.47246886e-02f,  2.28540786e-02f,  3.26867327e-02f,  4.26863544e-02f,  4.98855859e-02f,  5.00850007e-02f,
         3.90675440e-02f,  1.49699533e-02f,  -1.90299917e-02f, -5.36468513e-02f, -7.59416446e-02f, -7.51931593e-02f,
         -4.90123928e-02f, -5.25635621e-03f, 4.19800617e-02f,  7.96521157e-02f,  1.01382136e-01f,  1.08456902e-01f,
         1.07046217e-01f,  1.04435526e-01f,  1.06311835e-01f,  1.15174644e-01f,  1.28589571e-01f,  1.36687607e-01f,
         1.20798148e-01f,  6.06453978e-02f,  -4.19554189e-02f, -1.32680893e-01f, -1.16377853e-01f, 4.07281183e-02f,
         2.01031029e-01f,  1.57348543e-01f,  -5.29923812e-02f, -1.14146352e-01f, 8.62752795e-02f,  2.24258795e-01f,
         6.76569417e-02f,  -1.76479787e-01f, -2.06533179e-01f, -3.95392068e-02f, 1.14184469e-01f,  1.40500575e-01f,
         1.00234412e-01f,  5.72461598e-02f,  3.17238271e-02f,  4.73869145e-02f,  9.28883851e-02f,  1.82082281e-01f,
         2.44690061e-01f,  1.95047289e-01f,  4.08661440e-02f,  -1.23914629e-01f, -8.12125728e-02f, 1.61136612e-01f,
         2.14344174e-01f,  -6.71803355e-02f, -2.11585537e-01f, 1.27076618e-02f},
        // Wurley 440 Hz
        {1.45554083e-07f,  5.68497344e-04f,  1.93649158e-03f,  4.59500402e-03f,  9.13575664e-03f,  1.59255136e-02f,
         2.46268976e-02f,  3.37563008e-02f,  4.07866463e-02f,  4.31552827e-02f,  3.98180485e-02f,  3.21953744e-02f,
         2.36606374e-02f,  1.81585122e-02f,  1.91470906e-02f,  2.90881041e-02f,  4.82266992e-02f,  7.15770349e-02f,
         8.61784145e-02f,  7.51319677e-02f,  3.15925330e-02f,  -2.96926126e-02f, -8.14086050e-02f, -1.07037738e-01f,
         -1.11502878e-01f, -1.10869654e-01f, -1.16927981e-01f, -1.26471430e-01f, -1.13675877e-01f, -4.00610268e-02f,
         8.52609053e-02f,  1.46873802e-01f,  4.07731980e-02f,  -1.17177583e-01f, -1.18860252e-01f, 2.76646242e-02f,
         1.65350199e-01f,  2.22131684e-01f,  2.29604572e-01f,  2.33705714e-01f,  2.20875502e-01f,  1.06165305e-01f,
         -1.10388167e-01f, -1.99860692e-01f, 1.41455457e-02f,  1.54049858e-01f,  -4.68501151e-02f, -2.50488460e-01f,
         -2.09732503e-01f, -7.34540448e-02f, 5.86711243e-03f,  1.61680337e-02f,  -5.41599207e-02f, -1.46809846e-01f,
         -1.34485140e-01f, 9.49228108e-02f,  2.58101344e-01f,  1.88018121e-02f,  -1.38130337e-01f, 8.27427953e-02f,
         2.29086921e-01f,  1.27117321e-01f,  -1.78547464e-02f, -1.06571138e-01f},
    },
    {
        // TubeBell 220 Hz
        {1.27038021e-07f,  3.25913017e-04f,  9.87491687e-04f,  2.00832728e-03f,  3.42401490e-03f,  5.28291240e-03f,
         7.64135038e-03f,  1.05642220e-02f,  1.41183930e-02f,  1.83689333e-02f,  2.33680122e-02f,  2.91575659e-02f,
         3.57484706e-02f,  4.31180485e-02f,  5.12071960e-02f,  5.98935038e-02f,  6.90201968e-02f,  7.83722028e-02f,
         8.76952708e-02f,  9.66832340e-02f,  1.05051041e-01f,  1.12473018e-01f,  1.18689045e-01f,  1.23434834e-01f,
         1.26545593e-01f,  1.27889216e-01f,  1.27437174e-01f,  1.25209510e-01f,  1.21306032e-01f,  1.15897119e-01f,
         1.09224051e-01f,  1.01545639e-01f,  9.31901559e-02f,  8.45225677e-02f,  7.59399310e-02f,  6.78732619e-02f,
         6.04222715e-02f,  5.10350019e-02f,  3.95997763e-02f,  2.55126432e-02f,  8.08447786e-03f,  -1.29279895e-02f,
         -3.76929119e-02f, -6.59472421e-02f, -9.54127535e-02f, -1.24468043e-01f, -1.51098013e-01f, -1.72890678e-01f,
         -1.87411964e-01f, -1.92660317e-01f, -1.87376395e-01f, -1.71252817e-01f, -1.45011708e-01f, -1.10339709e-01f,
         -6.95971549e-02f, -2.54985951e-02f, 1.91140622e-02f,  6.16944283e-02f,  1.00144222e-01f,  1.32946044e-01f,
         1.59240097e-01f,  1.78780884e-01f,  1.91832945e-01f,  1.99078500e-01f},
        // TubeBell 440 Hz
        {1.27038021e-07f,  6.51244191e-04f,  1.97056518e-03f,  3.99581296e-03f,  6.77893404e-03f,  1.03772935e-02f,
         1.48369577e-02f,  2.01801900e-02f,  2.63806153e-02f,  3.33566517e-02f,  4.09620367e-02f,  4.89859283e-02f,
         5.71885780e-02f,  6.53101802e-02f,  7.31030852e-02f,  8.03822801e-02f,  8.70104954e-02f,  9.29405019e-02f,
         9.81651396e-02f,  1.02680638e-01f,  1.06185451e-01f,  1.08180009e-01f,  1.08006239e-01f,  1.04921922e-01f,
         9.81837809e-02f,  8.72704089e-02f,  7.20505863e-02f,  5.28687984e-02f,  3.05587985e-02f,  6.29573595e-03f,
         -1.86183900e-02f, -4.29567285e-02f, -6.57177120e-02f, -8.61994103e-02f, -1.03989094e-01f, -1.18918270e-01f,
         -1.31254345e-01f, -1.43368080e-01f, -1.55216545e-01f, -1.66763917e-01f, -1.77923679e-01f, -1.88655496e-01f,
         -1.98825762e-01f, -2.08345845e-01f, -2.13218957e-01f, -2.16526240e-01f, -2.18572646e-01f, -2.19203576e-01f,
         -2.18340218e-01f, -2.15850398e-01f, -2.11737365e-01f, -2.05999941e-01f, -1.98754326e-01f, -1.90195754e-01f,
         -1.80572271e-01f, -1.70246556e-01f, -1.59529656e-01f, -1.48816824e-01f, -1.38378263e-01f, -1.28450051e-01f,
         -1.19141847e-01f, -1.10440820e-01f, -1.02260411e-01f, -9.43809077e-02f},
    },
    {
        // HevyMetl 220 Hz
        {1.37024003e-07f,  3.50217480e-04f,  1.09829532e-03f,  2.35511409e-03f,  4.28975048e-03f,  7.11983955e-03f,
         1.10921757e-02f,  1.64489374e-02f,  2.33740862e-02f,  3.19167599e-02f,  4.19016480e-02f,  5.28643876e-02f,
         6.40208945e-02f,  7.43817016e-02f,  8.29973370e-02f,  8.92694220e-02f,  9.32536870e-02f,  9.57624540e-02f,
         9.81892198e-02f,  1.02052607e-01f,  1.08396664e-01f,  1.17168501e-01f,  1.26749247e-01f,  1.33920461e-01f,
         1.34713441e-01f,  1.26063600e-01f,  1.07539289e-01f,  8.19640681e-02f,  5.43693081e-02f,  3.01126558e-02f,
         1.34511832e-02f,  7.13723479e-03f,  1.27589926e-02f,  3.10050771e-02f,  6.13860674e-02f,  1.01433940e-01f,
         1.45975500e-01f,  1.86968774e-01f,  2.14657441e-01f,  2.19834328e-01f,  1.96711734e-01f,  1.45302072e-01f,
         7.22517222e-02f,  -1.07199857e-02f, -8.85747373e-02f, -1.48768187e-01f, -1.88655227e-01f, -2.10822895e-01f,
         -2.19694287e-01f, -2.17986450e-01f, -2.04198614e-01f, -1.72244519e-01f, -1.14693299e-01f, -2.94862222e-02f,
         7.29238242e-02f,  1.68908224e-01f,  2.31472299e-01f,  2.44746476e-01f,  2.11462855e-01f,  1.48134172e-01f,
         7.43187144e-02f,  4.24582371e-03f,  -5.53872585e-02f, -1.03698649e-01f},
        // HevyMetl 440 Hz
        {1.37024003e-07f,  6.99809403e-04f,  2.19067279e-03f,  4.67044162e-03f,  8.39542318e-03f,  1.35964127e-02f,
         2.03572866e-02f,  2.85054035e-02f,  3.75498496e-02f,  4.67796586e-02f,  5.54961488e-02f,  6.32550716e-02f,
         6.99902475e-02f,  7.57893398e-02f,  8.05926397e-02f,  8.39677975e-02f,  8.51927325e-02f,  8.36844817e-02f,
         7.94038549e-02f,  7.30823055e-02f,  6.59600869e-02f,  5.94541617e-02f,  5.47812134e-02f,  5.27974330e-02f,
         5.40340208e-02f,  5.87472878e-02f,  6.70378730e-02f,  7.89457336e-02f,  9.44595039e-02f,  1.13433905e-01f,
         1.35300338e-01f,  1.58423409e-01f,  1.78974703e-01f,  1.89502820e-01f,  1.78476542e-01f,  1.33536935e-01f,
         5.13794199e-02f,  -5.11356667e-02f, -1.41092882e-01f, -1.95175186e-01f, -2.17004806e-01f, -2.19231755e-01f,
         -1.95384085e-01f, -1.27309635e-01f, -2.79731676e-02f, 4.77384143e-02f,  6.89540282e-02f,  3.02185044e-02f,
         -6.12087883e-02f, -1.70300066e-01f, -2.39306331e-01f, -2.33210996e-01f, -1.62418529e-01f, -5.99055551e-02f,
         4.60131019e-02f,  1.38802812e-01f,  2.08240420e-01f,  2.43906006e-01f,  2.33772591e-01f,  1.69332281e-01f,
         5.61541803e-02f,  -7.88425431e-02f, -1.92786619e-01f, -2.45222956e-01f},
    },
    {
        // PercFlut 220 Hz
        {2.22851404e-09f,  8.56956376e-06f,  2.57312440e-05f,  5.14749772e-05f,  8.57433115e-05f,  1.28430722e-04f,
         1.79381736e-04f,  2.38390989e-04f,  3.05203634e-04f,  3.79543984e-04f,  4.61061456e-04f,  5.49339282e-04f,
         6.43928826e-04f,  7.44343211e-04f,  8.50064622e-04f,  9.60549805e-04f,  1.07523031e-03f,  1.19352317e-03f,
         1.31480524e-03f,  1.43844809e-03f,  1.56382588e-03f,  1.69031683e-03f,  1.81730429e-03f,  1.94417185e-03f,
         2.07021623e-03f,  2.19495967e-03f,  2.31785025e-03f,  2.43836013e-03f,  2.55598361e-03f,  2.67023779e-03f,
         2.78053409e-03f,  2.88632000e-03f,  2.98735662e-03f,  3.08322976e-03f,  3.17355804e-03f,  3.25759663e-03f,
         3.33528873e-03f,  3.40621942e-03f,  3.46981245e-03f,  3.52507341e-03f,  3.57194454e-03f,  3.60991969e-03f,
         3.63869220e-03f,  3.65844625e-03f,  3.66793782e-03f,  3.66644212e-03f,  3.65326880e-03f,  3.62753659e-03f,
         3.58896120e-03f,  3.53726977e-03f,  3.47210304e-03f,  3.39288614e-03f,  3.29877553e-03f,  3.18923895e-03f,
         3.06378934e-03f,  2.92201154e-03f,  2.76355795e-03f,  2.58817873e-03f,  2.39574164e-03f,  2.18621921e-03f,
         1.95970898e-03f,  1.71645277e-03f,  1.45682250e-03f,  1.18134602e-03f},
        // PercFlut 440 Hz
        {2.22851404e-09f,  1.71148440e-05f,  5.12168845e-05f,  1.01856029e-04f,  1.68237108e-04f,  2.49239965e-04f,
         3.43399879e-04f,  4.48954321e-04f,  5.63897891e-04f,  6.86008192e-04f,  8.12897051e-04f,  9.42147395e-04f,
         1.07129617e-03f,  1.19790714e-03f,  1.31959422e-03f,  1.43387017e-03f,  1.53871393e-03f,  1.63203932e-03f,
         1.71161734e-03f,  1.77560968e-03f,  1.82207034e-03f,  1.84874458e-03f,  1.85443880e-03f,  1.83692959e-03f,
         1.79416745e-03f,  1.72483723e-03f,  1.62765849e-03f,  1.50132785e-03f,  1.34504179e-03f,  1.15850836e-03f,
         9.42055427e-04f,  6.96708856e-04f,  4.24250320e-04f,  1.27248466e-04f,  -1.92384672e-04f,  -5.30046411e-04f,
         -8.78310064e-04f,  -1.23221718e-03f,  -1.58949255e-03f,  -1.94640318e-03f,  -2.29401025e-03f,  -2.62889965e-03f,
         -2.94824294e-03f,  -3.24821891e-03f,  -3.52576561e-03f,  -3.77883832e-03f,  -4.00539674e-03f,  -4.20431420e-03f,
         -4.37465776e-03f,  -4.51534195e-03f,  -4.62530833e-03f,  -4.70427098e-03f,  -4.75035142e-03f,  -4.76050284e-03f,
         -4.73112613e-03f,  -4.66258964e-03f,  -4.55189077e-03f,  -4.39143227e-03f,  -4.17967653e-03f,  -3.91613506e-03f,
         -3.59698082e-03f,  -3.22041661e-03f,  -2.78630084e-03f,  -2.29620654e-03f},
    },
    {
        // BeeThree 220 Hz
        {7.28583700e-08f,  7.40916817e-04f,  2.11358233e-03f,  3.89015395e-03f,  5.74282417e-03f,  7.29746977e-03f,
         8.25635251e-03f,  8.50896817e-03f,  8.17005243e-03f,  1.16720134e-02f,  1.60357580e-02f,  2.04358511e-02f,
         2.42203604e-02f,  2.65358202e-02f,  2.70655043e-02f,  2.60527693e-02f,  2.41159555e-02f,  2.48666294e-02f,
         2.64839772e-02f,  2.79372633e-02f,  2.92014331e-02f,  3.02516203e-02f,  3.10675390e-02f,  3.16279233e-02f,
         3.19180600e-02f,  3.19238193e-02f,  3.16337943e-02f,  3.10437344e-02f,  3.01504750e-02f,  2.89568007e-02f,
         2.74640694e-02f,  2.56848857e-02f,  2.36291476e-02f,  2.13154349e-02f,  2.45150253e-02f,  3.03312913e-02f,
         3.51262391e-02f,  3.60381231e-02f,  2.96157841e-02f,  1.72826499e-02f,  4.06652875e-03f,  -3.65414657e-04f,
         1.74002675e-03f,  5.94534632e-03f,  1.23488707e-02f,  1.50089823e-02f,  9.37259011e-03f,  -4.33827657e-03f,
         -1.91219486e-02f, -2.66939532e-02f, -2.85233408e-02f, -3.00009660e-02f, -3.11056692e-02f, -3.18133868e-02f,
         -3.21057104e-02f, -3.19708101e-02f, -3.13980840e-02f, -3.03779393e-02f, -2.89152991e-02f, -2.70167179e-02f,
         -2.46911570e-02f, -2.19503529e-02f, -1.88181885e-02f, -1.53157208e-02f},
        // BeeThree 440 Hz
        {7.28583700e-08f,  1.40905473e-03f,  3.44321760e-03f,  4.80918959e-03f,  4.69039055e-03f,  8.79686605e-03f,
         1.30120153e-02f,  1.48749743e-02f,  1.33605590e-02f,  1.39389373e-02f,  1.52959917e-02f,  1.62091535e-02f,
         1.65973976e-02f,  1.64027195e-02f,  1.55950850e-02f,  1.41750164e-02f,  1.21726077e-02f,  1.26077933e-02f,
         1.76457837e-02f,  1.68740917e-02f,  6.89301454e-03f,  1.80147425e-03f,  7.02205207e-03f,  6.33483334e-03f,
         -3.17871990e-03f, -1.45413065e-02f, -1.58462804e-02f, -1.63447224e-02f, -1.59744676e-02f, -1.47027010e-02f,
         -1.25479754e-02f, -9.55846254e-03f, -5.82528859e-03f, -1.47712347e-03f, 1.44962147e-02f,  3.17650996e-02f,
         3.54466997e-02f,  1.98264103e-02f,  4.24895957e-02f,  5.38274273e-02f,  5.49720228e-02f,  3.42323557e-02f,
         3.35256867e-02f,  3.33892405e-02f,  3.19724083e-02f,  2.92696841e-02f,  2.53301989e-02f,  2.02502329e-02f,
         1.41780367e-02f,  7.31125008e-03f,  -1.17483178e-04f, 1.58405658e-02f,  2.06974428e-02f,  9.78317112e-05f,
         -1.35684442e-02f, -6.79953955e-05f, -2.12130370e-03f, -2.45505460e-02f, -4.61363792e-02f, -4.64437380e-02f,
         -4.50353436e-02f, -4.19288874e-02f, -3.72036770e-02f, -3.09982970e-02f},
    },
    {
        // FMVoices 220 Hz
        {7.22732452e-09f,  1.25198188e-04f,  3.57381912e-04f,  6.56806282e-04f,  9.68482287e-04f,  1.23191962e-03f,
         1.39179826e-03f,  1.40906498e-03f,  1.26836414e-03f,  9.82893049e-04f,  5.93698758e-04f,  1.64418409e-04f,
         -2.27773300e-04f, -5.04987780e-04f, -6.00320462e-04f, -4.69683640e-04f, -9.97278403e-05f, 4.89105820e-04f,
         1.24486047e-03f,  2.09200941e-03f,  2.94205290e-03f,  3.70677561e-03f,  4.31229826e-03f,  4.70944960e-03f,
         4.88084182e-03f,  4.84098168e-03f,  4.63326322e-03f,  4.32147924e-03f,  3.97512037e-03f,  3.65962693e-03f,
         3.42190545e-03f,  3.28240567e-03f,  3.23319784e-03f,  3.23756621e-03f,  3.23925517e-03f,  3.17331054e-03f,
         2.98084109e-03f,  2.62062671e-03f,  2.08254158e-03f,  1.39224553e-03f,  6.12173695e-04f,  -1.64888916e-04f,
         -8.27535347e-04f, -1.26145489e-03f, -1.36888260e-03f, -1.08589779e-03f, -3.96630086e-04f, 6.57832366e-04f,
         1.97817245e-03f,  3.41368793e-03f,  4.74114204e-03f,  5.70158334e-03f,  6.05667429e-03f,  5.62027795e-03f,
         4.29454818e-03f,  2.09337962e-03f,  -8.47751100e-04f, -4.27936018e-03f, -7.86337815e-03f, -1.12147070e-02f,
         -1.39508406e-02f, -1.57433972e-02f, -1.63679980e-02f, -1.57382898e-02f},
        // FMVoices 440 Hz
        {7.22732452e-09f,  1.30937697e-04f,  3.72818322e-04f,  6.80820027e-04f,  9.92866466e-04f,  1.24098768e-03f,
         1.36440096e-03f,  1.32210692e-03f,  1.10265939e-03f,  7.28861545e-04f,  2.56536936e-04f,  -2.32819119e-04f,
         -6.44663582e-04f, -8.86070076e-04f, -8.82146356e-04f, -5.88834810e-04f, -1.29208172e-06f, 8.43501184e-04f,
         1.87057990e-03f,  2.97710206e-03f,  4.04682243e-03f,  4.96405549e-03f,  5.63121494e-03f,  5.98012982e-03f,
         5.98057872e-03f,  5.64353215e-03f,  4.94302996e-03f,  3.99391213e-03f,  2.93375156e-03f,  1.91184599e-03f,
         1.06772571e-03f,  5.10186830e-04f,  3.01290245e-04f,  4.48684528e-04f,  9.05707944e-04f,  1.58261496e-03f,
         2.36275257e-03f,  3.12232669e-03f,  3.75072705e-03f,  4.16442659e-03f,  4.31958446e-03f,  4.21255501e-03f,
         3.87604837e-03f,  3.36986803e-03f,  2.76723318e-03f,  2.14187545e-03f,  1.55579217e-03f,  1.04945921e-03f,
         6.37623190e-04f,  3.09009571e-04f,  3.03142951e-05f,  -4.08263499e-04f, -9.33050644e-04f, -1.57038891e-03f,
         -2.34358828e-03f, -3.24303866e-03f, -4.22308268e-03f, -5.20128012e-03f, -6.07160293e-03f, -6.71947142e-03f,
         -7.04142684e-03f, -6.96630171e-03f, -6.47315290e-03f, -5.60442312e-03f},
    },
};

// Bounds for three measures of a note held for one second: when it becomes audible, how loud it
// gets and when it has died away. They are ranges and not exact values, to catch a wrong attack,
// level or release without tying the test to each sample after the first 64.
struct Shape {
    // The reference is the note's own peak, so the onset does not depend on the model's loudness.
    float onsetLo, onsetHi; // ms to the first sample at -40 dB of the peak
    float peakLo, peakHi;
    // Measured from the start of the note, not from the note-off: a value of 1.05 means 50 ms of
    // release.
    float decayLo, decayHi; // seconds to the last sample at -40 dB; the note ends at 1 s
};
// The onsets follow the attack times, the peaks the gains, envelope levels and output scales,
// the decays the release times from the level the note-off finds (FMVoices 10, PercFlut 7.07).
constexpr Shape kShapes[kMembers] = {
    {0.0f, 1.0f, 0.36f, 0.42f, 1.0f, 1.05f}, // Rhodey
    {0.0f, 1.0f, 0.24f, 0.28f, 1.0f, 1.05f}, // Wurley
    {0.0f, 1.0f, 0.31f, 0.36f, 1.0f, 1.05f}, // TubeBell
    {0.0f, 1.0f, 0.22f, 0.27f, 1.0f, 1.05f}, // HevyMetl
    {2.0f, 10.0f, 1.35f, 1.45f, 1.3f, 1.4f}, // PercFlut
    {0.0f, 1.0f, 0.36f, 0.42f, 1.0f, 1.05f}, // BeeThree
    {2.0f, 10.0f, 6.0f, 7.0f, 1.45f, 1.55f}, // FMVoices
};

} // namespace

// Renders three seconds of each member at two pitches with the note-off at one second. The first
// 64 samples are held to the table, which pins tuning, gains and attack closely, and the rest of
// the note is judged by onset, peak and decay against the bounds in kShapes. Both pitches share
// one set of bounds.
TEST(FmModels, NotesStartPeakAndDecayAsTabled)
{
    for (int32_t m = 0; m < kMembers; ++m)
        for (int32_t k = 0; k < 2; ++k) {
            const float hz = k == 0 ? 220.0f : 440.0f;
            SCOPED_TRACE(std::string(kNames[m]) + " " + std::to_string(int(hz)));
            const std::vector<float> y = Note(m, 44100, hz, 3 * 44100, 44100);
            // Stops at the first sample that differs: later samples depend on the earlier phases
            // and feedback, so further messages would repeat the same cause.
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_NEAR(y[size_t(i)], kFirstSamples[m][k][i], 1e-6f) << "sample " << i;
            const float peak = Peak(y);
            int32_t first = -1, last = -1;
            // 0.01 of the peak is -40 dB. The absolute value is used so that a negative half wave
            // counts too; first keeps the earliest such sample, and last moves on to the latest.
            for (int32_t i = 0; i < int32_t(y.size()); ++i)
                if (std::fabs(y[size_t(i)]) >= 0.01f * peak) {
                    if (first < 0) first = i;
                    last = i;
                }
            const Shape& s = kShapes[m];
            EXPECT_GE(first * 1000.0f / 44100.0f, s.onsetLo);
            // In samples, an upper bound of 1 ms admits index 44 (0.998 ms) but not 45 (1.020 ms).
            EXPECT_LE(first * 1000.0f / 44100.0f, s.onsetHi);
            EXPECT_GE(peak, s.peakLo);
            EXPECT_LE(peak, s.peakHi);
            EXPECT_GE(last / 44100.0f, s.decayLo);
            // An upper bound of 1.05 s is sample 46305. The rendering goes on to 3 s, so a tail
            // that rings on too long is seen and not cut off.
            EXPECT_LE(last / 44100.0f, s.decayHi);
        }
}

// Compares the Rhodey sample by sample with a separate implementation run as a Python script. The
// script gets our own wave tables in a file, so a difference points to the synthesis and not to
// the waves. Both rates are tried, since increments and envelope steps depend on the rate.
TEST(FmModels, RhodeyMatchesTheNumpyTranscription)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0, "python3-numpy");
    tlv_test::TempDir dir;
    std::ostringstream tables;
    // Nine significant digits are enough to bring a float back unchanged from text.
    tables.precision(9);
    // One line per table, in this order, with the values separated by spaces; the script is handed
    // both through the one file.
    for (int32_t type : {36, 37}) {
        int32_t n = 0;
        const float* t = GetWaveTable(type, n);
        for (int32_t i = 0; i < n; ++i)
            tables << t[i] << ' ';
        tables << '\n';
    }
    tlv_test::WriteFileText(dir.File("tables.txt"), tables.str());
    // 4000 samples are about 91 ms at 44.1 kHz and 83 ms at 48 kHz.
    constexpr int32_t kCount = 4000;
    for (int32_t rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        std::string out;
        ASSERT_EQ(
            tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/cards/physical/fm_reference.py"),
                                  dir.File("tables.txt"), std::to_string(rate), "220", "0.8", std::to_string(kCount)},
                                 &out),
            0)
            << out;
        // Pitch, amplitude, rate and length must equal the arguments given to the script above.
        const std::vector<float> y = Note(kRhodey, rate, 220.0f, kCount);
        std::istringstream in(out);
        for (int32_t i = 0; i < kCount; ++i) {
            double want = 0.0;
            // Catches output that is too short or is not a number, which would otherwise be
            // compared as 0.
            ASSERT_TRUE(in >> want) << "sample " << i;
            // A hundred times wider than the tolerance for the tabled samples, as rounding
            // differences between two implementations build up through phase and feedback over
            // 4000 samples.
            ASSERT_NEAR(y[size_t(i)], want, 1e-4) << "sample " << i;
        }
    }
}

#ifdef TLV_HAVE_STK
namespace {

// The library reads its operator waves from files: ours, as 16-bit big-endian raw waves.
void WriteRawWave(const std::string& Path, int32_t Type)
{
    // GetWaveTable returns the table and sets n to its length.
    int32_t n = 0;
    const float* t = GetWaveTable(Type, n);
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < n; ++i) {
        // Limiting comes before scaling, so that a value slightly above 1 cannot wrap to a
        // negative number. The unsigned type makes the shift below plain: -1.0 gives -32767, which
        // is 0x8001 and is written as the bytes 80 and 01.
        const auto v = uint16_t(int16_t(std::lround(std::clamp(t[i], -1.0f, 1.0f) * 32767.0f)));
        // High byte first, whatever the byte order of the machine running the test.
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v & 0xff));
    }
    tlv_test::WriteFileBytes(Path, bytes);
}

// Renders N samples of one library instrument. The sample rate is global in the library and has to
// be set before the instrument is built, because its constructor already works out increments from
// it. The raw wave path must be set by then as well, since the constructor opens the wave files.
template <class T> std::vector<float> LibraryNote(int32_t Rate, float Hz, int32_t N)
{
    stk::Stk::setSampleRate(Rate);
    T t;
    t.noteOn(Hz, kAmplitude);
    std::vector<float> y(static_cast<size_t>(N));
    for (float& v : y)
        v = float(t.tick());
    return y;
}

} // namespace
#endif

// Members whose wiring keeps a periodic tone at the note. In the others the increment offsets
// drive the carriers across thousands of hertz and the library's pitch is not theirs; the
// voices' phase-modulated formants and the flute's phase-modulated carrier keep theirs.
TEST(FmModels, FundamentalMatchesTheLibrary)
{
#ifndef TLV_HAVE_STK
    // Without the library there is nothing to compare with, so the requirement is reported as not
    // met.
    TLV_NEED(false, "libstk");
#else
    // The directory is removed with this object, so it has to outlive the library notes, which
    // read their waves from it.
    tlv_test::TempDir dir;
    // The file names are the ones the library's instruments ask for; the contents are our tables
    // 36 and 37, so both sides play the same waves.
    WriteRawWave(dir.File("sinewave.raw"), 36);
    WriteRawWave(dir.File("fwavblnk.raw"), 37);
    stk::Stk::setRawwavePath(dir.Path());
    struct Case {
        int32_t member;
        std::function<std::vector<float>(int32_t, float, int32_t)> library;
        // The expected pitch as a multiple of the note; 1 unless a case says otherwise.
        double ratio = 1.0;
    };
    const std::vector<Case> cases = {
        {kRhodey, LibraryNote<stk::Rhodey>},
        {kWurley, LibraryNote<stk::Wurley>},
        {kBeeThree, LibraryNote<stk::BeeThree>},
        {kFMVoices, LibraryNote<stk::FMVoices>},
        // The flute's carrier runs at 1.5 times the note, in the library as here: a fifth up.
        {kPercFlut, LibraryNote<stk::PercFlut>, 1.5},
    };
    for (const Case& c : cases)
        for (int32_t rate : {44100, 48000})
            for (float hz : {220.0f, 440.0f}) {
                SCOPED_TRACE(std::string(kNames[c.member]) + " " + std::to_string(rate) + " " +
                             std::to_string(int(hz)));
                // The last argument of Note is a length, so this is one second of sound.
                // Fundamental uses its first 16384 samples, about 0.37 s at 44.1 kHz.
                const double ours = Fundamental(Note(c.member, rate, hz, rate), rate);
                const double theirs = Fundamental(c.library(rate, hz, rate), rate);
                // One percent is 2.2 Hz at 220 Hz, much less than a semitone, which is about 6 %.
                EXPECT_NEAR(ours, theirs, 0.01 * theirs);
                // The second comparison is with the note itself, so a fault common to both
                // renderings, or in the pitch finder, does not pass as agreement. For the flute at
                // 220 Hz it expects 330 Hz.
                EXPECT_NEAR(ours, c.ratio * hz, 0.01 * c.ratio * hz);
            }
#endif
}

// Drives every member to the ends of its controls and to extreme pitches, and asks for three
// things: no infinite or undefined sample, no sample beyond 16, and the same samples when the note
// is rendered again. Ten control settings and three pitches make 13 cases for each of the seven
// members.
TEST(FmModels, ExtremesStayFiniteBoundedAndRepeat)
{
    struct Case {
        int32_t control;
        float value, hz;
    };
    std::vector<Case> cases;
    for (int32_t control : {1, 2, 4, 11, 128})
        for (float value : {0.0f, 127.0f})
            cases.push_back({control, value, 440.0f});
    // Control 0 marks a case that changes the pitch alone; render sends no control for it.
    for (float hz : {0.0f, 1.0f, 20000.0f})
        cases.push_back({0, 0.0f, hz});
    constexpr int32_t kRate = 48000;
    const auto render = [](int32_t M, const Case& C) {
        Voice v(M, kRate);
        // Sent before the note starts, so the note begins with the extreme setting already in
        // place.
        if (C.control != 0) v.Model->ControlChange(C.control, C.value);
        v.Model->NoteOn(C.hz, kAmplitude);
        std::vector<float> y;
        // The full length plus one block is reserved outside the render scope, so the inserts
        // inside it do not have to allocate memory.
        y.reserve(size_t(2 * kRate + kBlock));
        {
            tlv_test::RenderScope scope;
            while (int32_t(y.size()) < 2 * kRate) {
                // The size grows in steps of 44, so the comparison needs a multiple of 44 to be
                // hit at all: 48000 - 40 = 47960, the last block boundary before one second.
                if (int32_t(y.size()) == kRate - kRate % kBlock) v.Model->NoteOff(0.5f);
                v.Model->ProcessBlock();
                y.insert(y.end(), v.Model->OutputBlock, v.Model->OutputBlock + kBlock);
            }
        }
        return y;
    };
    for (int32_t m = 0; m < kMembers; ++m)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kNames[m]) + " control " + std::to_string(c.control) + " = " +
                         std::to_string(c.value) + ", " + std::to_string(c.hz) + " Hz");
            const std::vector<float> y = render(m, c);
            // The bound of 16 leaves room above the loudest member, FMVoices, whose normal peak
            // lies between 6 and 7.
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_TRUE(std::isfinite(y[i]) && std::fabs(y[i]) <= 16.0f) << "sample " << i << ": " << y[i];
            // A second voice built from nothing must give equal samples, so no state may leak from
            // one model into the next. Undefined values are ruled out above; they would compare
            // unequal even to themselves.
            EXPECT_TRUE(y == render(m, c));
        }
}
