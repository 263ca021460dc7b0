/*
 * Keeps a waveguide loop's positions valid when its length changes, and ties the probability and
 * FM offset blocks to the life of the delay's own buffers.
 */
#include "dsp/waveguide_delays.h"

#include <algorithm>

void TDSPWaveguideDelay::SetDelay(float Units)
{
    TDSPFractionalLoopDelay::SetDelay(Units);
    // WaveguideStep indexes with WritePosition before wrapping it, so a shorter loop must not
    // leave it past the end.
    if (WritePosition >= LoopLength) WritePosition = 0;
    ReadPosition = dsp::WrapInto(ReadPosition, float(LoopLength));
}

void TDSPWaveguideDelay::BuffersChanged()
{
    TDSPFractionalLoopDelay::BuffersChanged();
    ProbabilityBlock.Free();
    FMOffsetBlock.Free();
    if (!Buffered) return;
    const int32_t samples = dsp::OwnBlockSamples(*Info);
    float* p = ProbabilityBlock.Allocate(samples);
    // An unfed probability block means "always write", like the unconnected port.
    std::fill(p, p + ProbabilityBlock.Samples(), 1.0f);
    FMOffsetBlock.Allocate(samples);
}

void TDSPWaveguideDelay::ReleaseBuffers()
{
    TDSPFractionalLoopDelay::ReleaseBuffers();
    ProbabilityBlock.Free();
    FMOffsetBlock.Free();
}
