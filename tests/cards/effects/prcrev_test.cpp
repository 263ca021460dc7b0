#include <gtest/gtest.h>

#include <cmath>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "dsp/stk_reverbs.h"
#include "require_tools.h"

#ifdef TLV_HAVE_STK
#include <stk/PRCRev.h>
#endif

namespace {

using efx_test::CardDriver;
using efx_test::Noise;
enum : int32_t { kMix = 10, kTime = 11 };

#ifdef TLV_HAVE_STK
// The library's reverberator with the lines the card uses at 44.1 kHz.
class LibraryRev : public stk::PRCRev {
public:
    LibraryRev(double T60, double Mix)
    {
        const auto& l = TDSPSTK_PRCRev::kLengths44k;
        for (int i = 0; i < 2; ++i) {
            allpassDelays_[i].setMaximumDelay(l[size_t(i)]);
            allpassDelays_[i].setDelay(l[size_t(i)]);
            combDelays_[i].setMaximumDelay(l[size_t(i) + 2]);
            combDelays_[i].setDelay(l[size_t(i) + 2]);
        }
        setT60(T60);
        setEffectMix(Mix);
        clear();
    }
};
#endif

// Each channel's output is the library reverberator's mean of both outputs for that channel's
// input, with T60 = RTime / 1000 s and the mix of "Mix".
TEST(PRCRevCard, MatchesTheLibraryReverberator)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    stk::Stk::setSampleRate(44100.0);
    struct Case {
        float Time, Mix;
    };
    for (const Case& c : {Case{5, 64}, Case{5124, 127}, Case{512, 30}, Case{2000, 0}}) {
        SCOPED_TRACE(c.Time);
        CardDriver card(efx::PRCRevRizudUdivMain);
        card->SetParameter(kTime, c.Time);
        card->SetParameter(kMix, c.Mix);
        const std::vector<float> in = Noise(44 * 300, 12);
        const std::vector<float> out = card.Run(in);
        for (int ch = 0; ch < 2; ++ch) {
            LibraryRev lib(c.Time * 0.001, c.Mix / 127.0);
            for (size_t i = 0; i < out.size() / 2; ++i) {
                lib.tick(in[2 * i + size_t(ch)]);
                const double want = (lib.lastOut(0) + lib.lastOut(1)) * 0.5;
                ASSERT_NEAR(out[2 * i + size_t(ch)], want, 1e-4) << ch << " " << i;
            }
        }
    }
#endif
}

// The decay time from the impulse response: the wet tail falls 60 dB in RTime. (Below about a
// second the all-pass sections' own ring lengthens the measured tail.)
TEST(PRCRevCard, MeasuredDecayTime)
{
    for (float time : {2000.0f, 5124.0f}) {
        SCOPED_TRACE(time);
        CardDriver card(efx::PRCRevRizudUdivMain);
        card->SetParameter(kTime, time);
        card->SetParameter(kMix, 127);
        const size_t frames = size_t(44.1 * time * 0.75);
        const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(frames / 44 * 44 + 44)), 0);
        // The level over two comb periods early and late in the tail, and the slope between.
        const size_t w = 2 * 2137;
        auto level = [&](size_t From) {
            double e = 0;
            for (size_t i = From; i < From + w; ++i)
                e += double(out[i]) * out[i];
            return 10 * std::log10(e / double(w));
        };
        const size_t t1 = size_t(44.1 * time * 0.15), t2 = size_t(44.1 * time * 0.6);
        const double t60 = 60.0 / ((level(t1) - level(t2)) / double(t2 - t1)) / 44100.0;
        EXPECT_NEAR(t60, time * 0.001, 0.05 * time * 0.001);
    }
}

// RTime 5 gives 0.005 s; a new decay time keeps the mix that "Mix" set.
TEST(PRCRevCard, DecayTimeChangeKeepsTheMix)
{
    for (float time : {5.0f, 5124.0f}) {
        SCOPED_TRACE(time);
        CardDriver card(efx::PRCRevRizudUdivMain);
        card->SetParameter(kMix, 0);
        std::vector<float> in = Noise(44 * 4, 3), out(in.size());
        card.Block(in.data(), out.data());
        card->SetParameter(kTime, time);
        for (size_t b = 0; b < in.size(); b += 88)
            card.Block(in.data() + b, out.data() + b);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], in[i]) << "mix 0 passes the input alone " << i;
    }
}

} // namespace
