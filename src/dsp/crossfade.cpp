/*
 * Mixes two input signals by a per-sample weight, blockwise or one sample per call.
 */
#include "dsp/crossfade.h"

void TVORNFade::ProcessInputBuffer()
{
    const float* x = Inputs[0];
    const float* a = Inputs[1];
    const float* b = Inputs[2];
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        OutputBlock[i] = (1.0f - x[i]) * a[i] + x[i] * b[i];
    // An empty block keeps the previous OutputValue.
    if (n > 0) OutputValue = OutputBlock[n - 1];
}

void TVORNFade::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    // Weight 0.25 between 2 and 6 gives 1.5 + 1.5 = 3.
    OutputValue = (1.0f - Inputs[0][i]) * Inputs[1][i] + Inputs[0][i] * Inputs[2][i];
    OutputBlock[i] = OutputValue;
}
