#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/stereo_effect.h"
#include "render_scope.h"

namespace dsp_test {

struct StereoSignal {
    std::vector<float> L, R;
    explicit StereoSignal(size_t N = 0) : L(N, 0.0f), R(N, 0.0f) {}
};

// Runs whole engine blocks of the signal through the effect in place, each block inside the
// render-scope guard; Between runs before every block (parameter changes from the owner).
template <class F> void RunBlocks(TDSPStereoEffect& Fx, StereoSignal& S, F Between)
{
    const size_t n = static_cast<size_t>(Fx.Info->SamplesPerMs);
    for (size_t pos = 0, block = 0; pos + n <= S.L.size(); pos += n, ++block) {
        Between(block);
        tlv_test::RenderScope guard;
        Fx.ProcessStereo(S.L.data() + pos, S.R.data() + pos);
        ASSERT_EQ(guard.Allocations(), 0u) << "block " << block;
    }
}

inline void RunBlocks(TDSPStereoEffect& Fx, StereoSignal& S)
{
    RunBlocks(Fx, S, [](size_t) {});
}

// Wet only, centred, unity: the output is the effect's own signal.
inline void WetOnly(TDSPStereoEffect& Fx)
{
    Fx.SetWetGain(1.0f);
    Fx.SetPan(0.5f);
    Fx.SetMix(1.0f);
}

inline double Energy(const std::vector<float>& X, size_t From, size_t To)
{
    double e = 0.0;
    for (size_t i = From; i < To && i < X.size(); ++i)
        e += double(X[i]) * X[i];
    return e;
}

inline bool AnySubnormalOrNan(const std::vector<float>& X)
{
    for (float v : X)
        if (std::isnan(v) || std::isinf(v) || std::fpclassify(v) == FP_SUBNORMAL) return true;
    return false;
}

} // namespace dsp_test
