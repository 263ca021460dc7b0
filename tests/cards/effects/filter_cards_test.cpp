// The filter and equaliser cards against independent references: magnitude responses from
// scipy of the cards' own formulas or engines, and a float32 numpy transcription of the
// AnalogFilter's integration.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "support/wet_run.h"
#include "dsp/multi_filter.h"
#include "plugins/effect_bases.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using efx_test::CardDriver;
using efx_test::Factory;
using efx_test::Wet;

// Fails the test when the interpreter cannot import scipy.signal, since kResponseScript needs it.
// ASSERT_EQ returns from the enclosing function, so this helper has to return void.
void NeedScipy()
{
    std::string probe;
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe), 0)
        << "scipy for the system Python";
}

// Runs Script over the case lines; the script prints what disagrees and exits non-zero.
void CheckWithPython(const std::string& Lines, const char* Script)
{
    // The script itself is passed with -c, so the path of the case file is the first argument
    // after it, which both scripts read as sys.argv[1]. What the script prints lands in report and
    // becomes the failure message.
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("cases.txt"), Lines);
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", Script, dir.File("cases.txt")}, &report), 0)
        << report;
}

// Writes the values on one line, each with a space in front, so that Python's split() takes them
// apart again. Nine significant digits are enough to bring any float back exactly. End " |" closes
// the head of a case instead of the line.
void Append(std::ostringstream& Text, const std::vector<float>& Values, const char* End = "\n")
{
    // The longest text is a space, a sign, nine digits with a point and a two-digit exponent, such
    // as " -1.17549435e-38": 16 characters and the terminator, well within 32.
    char c[32];
    for (float v : Values) {
        std::snprintf(c, sizeof c, " %.9g", v);
        Text << c;
    }
    Text << End;
}

// The left channel's impulse response with wet 100 and dry 0, after Setup.
template <class Setup> std::vector<float> ImpulseResponse(Factory Make, size_t Frames, Setup S)
{
    // The script sums this response against complex exponentials to get the magnitudes, so Frames
    // has to be long enough for the filter to have died away; whatever is cut off shows up as an
    // error.
    return efx_test::Channel(Wet(Make, efx_test::Impulse(Frames), S), 0);
}

// Each line: a reference kind and its numbers, "|", the card's impulse response. The script
// compares the response's magnitude with the reference's at tabled frequencies.
constexpr const char* kResponseScript = R"(
import sys, numpy as np, scipy.signal as s
fs = 44100.0
freqs = np.array([20, 100, 300, 700, 1000, 1500, 3000, 5000, 10000, 15000, 20000, 22000])

def eq3(low, mid, high, freq, q):
    g = [np.exp(v / 68.0 * np.log(2) / 6) for v in (low, mid, high)]
    fc = min(freq, fs / 2.01)
    K = 1 / np.tan(np.pi * fc / fs); K2 = K * K; Kq = K / max(1 - q * 0.001, 0.001)
    f = 1 / (1 + Kq + K2)
    b = [(g[0] + g[1] * Kq + g[2] * K2) * f, (2 * g[0] - 2 * g[2] * K2) * f, (g[0] - g[1] * Kq + g[2] * K2) * f]
    return b, [1, (2 - 2 * K2) * f, (1 - Kq + K2) * f]

def eq5(band, value):
    f0 = [100, 300, 1000, 3000, 10000][int(band)]
    w0 = 2 * np.pi * f0 / fs; bw = value / 512.0
    alpha = np.sin(w0) * np.sinh(np.log(2) / 2 * bw * w0 / np.sin(w0))
    a0 = 1 + alpha
    return [12 * alpha * 0.2 / a0, 0, -12 * alpha * 0.2 / a0], [1, -2 * np.cos(w0) / a0, (1 - alpha) / a0]

def bw(kind, cutoff, q):
    # The analog two-pole prototype with damping r, prewarped to the held cutoff.
    r = 1.3 - q * 0.001
    fc = np.clip(cutoff, 20 * 44, fs // 2 - 50) if kind == 0 else np.clip(cutoff, 25, fs // 2)
    wc = 2 * fs * np.tan(np.pi * fc / fs)
    num = [0, 0, wc * wc] if kind == 0 else [1, 0, 0]
    return s.bilinear(num, [1, r * wc, wc * wc], fs)

bad = 0
for line in open(sys.argv[1]):
    head, ir = line.split('|')
    f = head.split(); kind = f[0]; p = [float(v) for v in f[1:]]
    if kind == 'biquad': b, a = p[:3], [1, p[3], p[4]]
    elif kind == 'eq3': b, a = eq3(*p)
    elif kind == 'eq5': b, a = eq5(*p)
    else: b, a = bw(*p)
    h = np.array([float(v) for v in ir.split()])
    n = np.arange(len(h))
    got = np.abs(np.exp(-2j * np.pi * np.outer(freqs, n) / fs) @ h)
    want = np.abs(s.freqz(b, a, worN=freqs, fs=fs)[1])
    # Direct form I in single precision drifts near poles close to the unit circle (about 1 %
    # for the narrowest 100 Hz band, 1e-3 absolute deep in a stop band); wrong formulas miss by
    # far more.
    err = np.abs(got - want) / np.maximum(want, 0.1)
    if err.max() > 1e-2:
        print(head, 'at', freqs[err.argmax()], 'got', got[err.argmax()], 'want', want[err.argmax()]); bad = 1
sys.exit(bad)
)";

// A low-pass, a high-pass, a band-pass and a notch of the multi-filter, at the ends of Q and
// bandwidth, against the coefficients the engine itself computes for those settings.
TEST(FilterCards, MultiFilterMatchesItsEngine)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    NeedScipy();
    struct Case {
        int32_t Type;
        float Cutoff, Q, Bandwidth;
    };
    // Q and bandwidth are in thousandths, so 1 stands for 0.001 and 1000 for 1.0. Each filter type
    // appears twice, with a different cutoff each time.
    const Case cases[] = {
        {20, 1000, 1, 1}, {20, 4000, 1000, 1}, {21, 2000, 1, 1},    {21, 300, 500, 1},
        {22, 1000, 1, 1}, {22, 3000, 1, 1000}, {24, 1000, 1, 1000}, {24, 5000, 1, 200},
    };
    std::ostringstream text;
    for (const Case& c : cases) {
        // 8192 frames are about 186 ms at 44100 Hz.
        const std::vector<float> ir = ImpulseResponse(efx::MultiFilterRizudUdivMain, 8192, [&](TDSPPLuginX& card) {
            card.SetParameter(12, float(c.Type));
            card.SetParameter(13, c.Cutoff);
            card.SetParameter(14, c.Q);
            card.SetParameter(15, c.Bandwidth);
        });
        // The reference engine gets the rate first, then the type, and only then the settings,
        // because these go to whichever filter Filter() returns.
        TDSPRateInfo rate = MakeRateInfo(44100, 44);
        TDSPMultiFilter engine;
        engine.SetInfo(rate);
        engine.SetFilterType(float(c.Type));
        engine.Filter().SetCutoff(c.Cutoff);
        // The card takes the raw parameter and the engine a fraction: a Q of 500 is set here as
        // 0.5.
        engine.Filter().SetResonance(c.Q * 0.001f);
        engine.Filter().SetBandwidth(c.Bandwidth * 0.001f);
        // The pointer cast gives null if the engine holds another class of filter, so the test
        // stops before it reads coefficients that are not there.
        auto* biquad = dynamic_cast<dsp::TRecordBiquadFilter*>(&engine.Filter());
        ASSERT_NE(biquad, nullptr);
        const TButterworthRecord& r = biquad->Biquad;
        text << "biquad";
        // The order is fixed by the script, which takes the first three numbers as the numerator
        // and the last two as the denominator after a leading 1. The record's letters are the
        // reverse of scipy's: its a values are the numerator and its b values the denominator.
        Append(text, {r.a0, r.a1, r.a2, r.b1, r.b2}, " |");
        Append(text, ir);
    }
    CheckWithPython(text.str(), kResponseScript);
}

// 3BandEQ levels from -15.06 to +15.06 dB, the frequency held below rate / 2.01, and
// 5BandEQ's bands alone, against the formulas' responses.
TEST(FilterCards, EqualisersMatchTheirFormulas)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    NeedScipy();
    struct Eq3 {
        float Low, Mid, High, Frequency, Q;
    };
    // The formula's gain is 2 to the power level / 408, so 1024 gives 1024 / 68 = 15.06 dB, a
    // factor of about 5.7. The frequency of 30000 is the one that reaches the limit: 44100 / 2.01
    // holds it to about 21940 Hz.
    const Eq3 eq3[] = {
        {0, 0, 0, 1000, 100},       {1024, 0, 0, 1000, 100},  {0, 1024, 0, 1000, 300},
        {0, 0, 1024, 1000, 100},    {-1024, 0, 0, 300, 1},    {0, -1024, 0, 5000, 900},
        {500, -300, 700, 3000, 50}, {0, 0, 1024, 30000, 100}, {0, 0, -1024, 12000, 100},
    };
    std::ostringstream text;
    for (const Eq3& c : eq3) {
        // The stream's default of six significant digits writes these settings without loss; a
        // setting with more digits would give the script a different filter from the card's.
        text << "eq3 " << c.Low << ' ' << c.Mid << ' ' << c.High << ' ' << c.Frequency << ' ' << c.Q << " |";
        Append(text, ImpulseResponse(efx::ThreeBandEQRizudUdivMain, 8192, [&](TDSPPLuginX& card) {
                   card.SetParameter(12, c.Low);
                   card.SetParameter(13, c.Mid);
                   card.SetParameter(14, c.High);
                   card.SetParameter(15, c.Frequency);
                   card.SetParameter(16, c.Q);
               }));
    }
    // The value divided by 512 is the bandwidth in octaves, so 64 is an eighth of an octave and
    // 512 a whole one.
    for (int32_t band = 0; band < 5; ++band)
        for (float value : {64.0f, 512.0f}) {
            text << "eq5 " << band << ' ' << value << " |";
            // The narrow 100 Hz band sets the length. Its ringing shrinks by a factor of e about
            // every 1600 samples, so after 8192 frames some 0.6 % would still be left, too close
            // to the script's limit of 1 %; after 32768 frames it is negligible.
            Append(text, ImpulseResponse(efx::FiveBandEQRizudUdivMain, 32768, [&](TDSPPLuginX& card) {
                       // All five bands are written, the others with 0, so that no default of
                       // another band adds to the response.
                       for (int32_t k = 0; k < 5; ++k)
                           card.SetParameter(12 + k, k == band ? value : 0.0f);
                   }));
        }
    CheckWithPython(text.str(), kResponseScript);
}

// The Butterworth card without modulation: low-pass and high-pass at the damping's ends and
// cutoffs held to 880 Hz (low-pass) and 25 Hz (high-pass).
TEST(FilterCards, BWFilterMatchesTheTwoPolePrototype)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    NeedScipy();
    struct Case {
        int32_t Type;
        float Cutoff, Q;
    };
    // The low-pass at 522 lies below 20 x 44 and is held to 880 Hz, and the high-pass at 10 is
    // held to 25 Hz, while 16384 stays below the upper limit of 22000. The damping is 1.3 - Q /
    // 1000, which runs from 1.299 at Q 1 to 0.3 at Q 1000.
    const Case cases[] = {{0, 522, 100}, {0, 2000, 1}, {0, 8000, 1000}, {0, 16384, 1},
                          {1, 1000, 1},  {1, 10, 100}, {1, 5000, 1000}};
    std::ostringstream text;
    for (const Case& c : cases) {
        text << "bw " << c.Type << ' ' << c.Cutoff << ' ' << c.Q << " |";
        // Parameters 15 and 16, the amount and speed that the sweep test sets, stay at their
        // defaults here.
        Append(text, ImpulseResponse(efx::BWFilterRizudUdivMain, 8192, [&](TDSPPLuginX& card) {
                   card.SetParameter(12, float(c.Type));
                   card.SetParameter(13, c.Cutoff);
                   card.SetParameter(14, c.Q);
               }));
    }
    CheckWithPython(text.str(), kResponseScript);
}

// The sweep: the cutoff follows Cutoff + sin(phase) x 3 x ModAmt, the phase growing by
// NoteToHz(ModSpd - 128) x 0.0001 each millisecond, the coefficients a millisecond behind.
// A plain double-precision transcription of that schedule must give the card's output.
constexpr const char* kSweepScript = R"(
import sys, math
lines = open(sys.argv[1]).read().split('\n')
kind, cutoff, q, amt, spd = [float(v) for v in lines[0].split()]
x = [float(v) for v in lines[1].split()]
want = [float(v) for v in lines[2].split()]
fs, half, per_ms = 44100.0, 22050.0, 44
r = 1.3 - q * 0.001
depth = amt * 3
inc = 6.875 * 2 ** ((spd - 125) / 12) * 0.0001
st = dict(phase=0.001, offset=0.0, inuse=cutoff, c=None)
def coef():
    c = st['inuse']
    if kind == 0:
        K = math.tan(math.pi * min(max(half - c, 50), half - 20 * per_ms) / fs)
        b0 = 1 / (1 + r * K + K * K); st['c'] = (b0, 2 * b0, b0, (1 - K * K) * 2 * b0, (1 - r * K + K * K) * b0)
    else:
        K = math.tan(math.pi * min(max(c, 25), half) / fs)
        b0 = 1 / (1 + r * K + K * K); st['c'] = (b0, -2 * b0, b0, (K * K - 1) * 2 * b0, (1 - r * K + K * K) * b0)
def step():
    nxt = math.sin(st['phase']) * depth
    st['phase'] += inc
    if st['phase'] > 100: st['phase'] -= 100
    coef()
    st['offset'] = nxt
    st['inuse'] = cutoff + st['offset']
x1 = x2 = y1 = y2 = 0.0
bad = 0
for m in range(len(x) // per_ms):
    step()
    if m == 0: coef()
    b0, b1, b2, a1, a2 = st['c']
    for i in range(m * per_ms, (m + 1) * per_ms):
        y = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x[i], y1, y
        if abs(y - want[i]) > 2e-3 * (1 + abs(y)):
            print('sample', i, 'got', want[i], 'want', y); sys.exit(1)
)";

// Every case becomes a file of three lines: the settings, the left input and the left output. The
// script filters the input with its own schedule and stops at the first sample that is off by more
// than 0.002 x (1 + its size).
TEST(FilterCards, BWFilterSweepFollowsItsSchedule)
{
    // The sweep script imports nothing beyond Python's own modules, so the interpreter is enough
    // and scipy is not checked for.
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    struct Case {
        int32_t Type;
        float Cutoff, Q, Amount, Speed;
    };
    // The first case swings by 500 x 3 = 1500 Hz around 3000 Hz. Speed 190 gives about 293.7 Hz x
    // 0.0001 = 0.0294 radians per millisecond, one sweep in about 214 ms. A negative amount starts
    // the sweep downwards.
    const Case cases[] = {{0, 3000, 500, 500, 190}, {1, 2000, 900, -300, 212}, {0, 6000, 1, 1000, 176}};
    for (const Case& c : cases) {
        // The script walks in steps of 44 samples and ignores an incomplete last one, so the
        // length is a multiple of 44: 1000 steps, enough for at least two sweeps in each case.
        const std::vector<float> in = efx_test::Noise(44 * 1000, 21, 0.5f);
        const std::vector<float> out = efx_test::Channel(Wet(efx::BWFilterRizudUdivMain, in,
                                                             [&](TDSPPLuginX& card) {
                                                                 card.SetParameter(12, float(c.Type));
                                                                 card.SetParameter(13, c.Cutoff);
                                                                 card.SetParameter(14, c.Q);
                                                                 card.SetParameter(15, c.Amount);
                                                                 card.SetParameter(16, c.Speed);
                                                             }),
                                                         0);
        std::ostringstream text;
        text << c.Type << ' ' << c.Cutoff << ' ' << c.Q << ' ' << c.Amount << ' ' << c.Speed << '\n';
        // The reference works on one channel, so the left input has to go with the left output
        // taken above.
        Append(text, efx_test::Channel(in, 0));
        Append(text, out);
        CheckWithPython(text.str(), kSweepScript);
    }
}

} // namespace
