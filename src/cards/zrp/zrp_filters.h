#pragma once

// A voice's filters and shaper at the control tick: each side's cutoff, Q and bandwidth from
// the filter settings, both amplitude envelopes, the three LFOs and the accumulator; and the
// order in which the shaper and the two filters run on a voice's stereo signal.

#include <array>
#include <cstdint>

#include "cards/zrp/zrp_changes.h"

namespace zrp {

struct FilterValues {
    float Cutoff = 0, Q = 0, Bandwidth = 0;
};

// What a filter reads of the voice at a tick.
struct FilterInputs {
    float E1 = 0, E2 = 0; // the envelopes' outputs
    float P1 = 0, P2 = 0; // and their levels
    std::array<float, 3> Lfo{};
    float W1 = 0, W2 = 0; // the modulation-wheel depths (filter 1 only)
};

// One side of a filter. Factor(Role) is 1 + the accumulator entry of the role's parameter;
// FirstRole is the filter's first role (24 or 44) and Right picks the side.
template <class F>
FilterValues FilterSideValues(const FilterSettings& Filter, bool Right, const FilterInputs& In, int32_t FirstRole,
                              F&& Factor)
{
    const FilterSide& s = Right ? Filter.Right : Filter.Left;
    const int32_t cutoff = FirstRole + (Right ? kFltCutoffR : kFltCutoffL);
    const int32_t mods = FirstRole + (Right ? kFltModR : kFltModL);
    const float kE1 = Factor(mods) * s.CutoffMods[0];
    const float kE2 = Factor(mods + 1) * s.CutoffMods[1];
    const float lfo = (s.CutoffMods[2] + In.W1) * Factor(mods + 2) * In.Lfo[0] +
                      (s.CutoffMods[3] + In.W2) * Factor(mods + 3) * In.Lfo[1] +
                      Factor(mods + 4) * s.CutoffMods[4] * In.Lfo[2];
    const float C = s.Cutoff;
    const float c = Filter.ModeBelow2 ? C - (C * (In.P1 - In.E1) * kE1 + C * (In.P2 - In.E2) * kE2) * 0.5f + lfo
                                      : (kE1 * In.E1 + kE2 * In.E2) * 8000.0f + C + lfo;
    return {Factor(cutoff) * c, Factor(cutoff + 1) * s.Q, Factor(cutoff + 2) * s.Bandwidth};
}

// Both sides; a right side without its own settings takes the left values.
template <class F>
std::array<FilterValues, 2> FilterPairValues(const FilterSettings& Filter, const FilterInputs& In, int32_t FirstRole,
                                             F&& Factor)
{
    const FilterValues left = FilterSideValues(Filter, false, In, FirstRole, Factor);
    return {left, Filter.Separate ? FilterSideValues(Filter, true, In, FirstRole, Factor) : left};
}

enum class Stage : uint8_t { ShapeL, ShapeR, Filter1L, Filter1R, Filter2L, Filter2R };

// The stages a voice's signal passes, in order: shaping routed before filter 1 (route 0), filter
// 1, shaping routed between the filters (route 1), filter 2. Shaper channel mode 0 lets each side
// follow its own route, any other mode both the left route. Returns the number of stages.
int32_t VoiceChain(const ShaperSettings& Shaper, bool Filter1On, bool Filter2On, std::array<Stage, 6>& Out);

} // namespace zrp
