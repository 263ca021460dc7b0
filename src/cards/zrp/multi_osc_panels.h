#pragma once

// The editor places of the multi-oscillator layers as data: two oscillator panels share a
// notebook page, one above the other, in the engine's oscillator area; the master row is wider
// than the engine's, and the effect pages move below the second oscillator of six.

#include <array>
#include <cstdint>
#include <string>

#include "cards/zrp/multi_osc_layout.h"
#include "cards/zrp/zrp_panels.h"

struct TParamInfo;

namespace zrp {

// An oscillator panel and its four sub-panels, as panel indexes of the card (-1 none).
struct OscPanelSet {
    int32_t Osc = -1, PMod = -1, AMod = -1, PitchAttack = -1, PitchRelease = -1;
};

struct PanelRects {
    PanelRect Master, Env1, Env2, Filters, VMod, Matrix;
    std::array<PanelRect, 6> Osc{};
};

// Gives D the control of field F (of LFO Lfo for the per-LFO fields) in oscillator panels P;
// nothing when that panel is missing.
void PlaceOscControl(TParamInfo& D, OscField F, const OscPanelSet& P, int32_t Lfo);

// The places of a layer of N oscillators for an editor of width W.
PanelRects OscLayerLayout(int32_t N, int32_t W = kEditorWidth);

// The caption of notebook page Page (from 1) of the oscillators; page 0 is "Osc 1+2".
std::string OscPageCaption(int32_t N, int32_t Page);

} // namespace zrp
