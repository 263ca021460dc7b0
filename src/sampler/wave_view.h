#pragma once

// The sampler window's wave view: the whole selected sample fitted to the view's width, with
// its loop points as markers. Drawn on any canvas; the window's paint box only shows it.

#include <cstdint>

#include "platform/colour.h"

class TCanvas;
class TSBSample;

namespace smp {

struct WaveViewColors {
    TColor Background, Wave, Marker;
};
// The wave colours of the program's colour set.
WaveViewColors CurrentWaveColors();

// Paints a view width x height: the background only without a bank, nothing without a sample.
// Answers the horizontal scroll range the view takes: its own width, so it never scrolls.
int32_t PaintWave(TCanvas& canvas, bool hasBank, const TSBSample* sample, int32_t width, int32_t height,
                  const WaveViewColors& colours);

} // namespace smp
