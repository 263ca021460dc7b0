#pragma once

// One user-chosen filter per channel, set from four consecutive parameters: type, cutoff in
// hertz, resonance and bandwidth (both x 0.001). A card applies its parameters in its block or
// under the rack lock, so a new type is built at once in the node's own place, with nothing
// allocated; AdoptPending takes what other threads queued on the filters.

#include <cstdint>

#include "dsp/multi_filter.h"

namespace efx {

struct FilterPair {
    TDSPMultiFilter Left, Right;

    void SetInfo(TDSPRateInfo& Record)
    {
        Left.SetInfo(Record);
        Right.SetInfo(Record);
    }
    // Audio thread, at a block start.
    void AdoptPending()
    {
        Left.ApplyPendingType();
        Right.ApplyPendingType();
    }
    // Applies parameter Index when it is one of the four from TypeIndex on.
    bool Apply(int32_t Index, int32_t TypeIndex, float Value)
    {
        const int32_t k = Index - TypeIndex;
        if (k < 0 || k > 3) return false;
        for (TDSPMultiFilter* f : {&Left, &Right}) {
            if (k == 0)
                f->SetFilterType(Value);
            else if (k == 1)
                f->Filter().SetCutoff(Value);
            else if (k == 2)
                f->Filter().SetResonance(Value * 0.001f);
            else
                f->Filter().SetBandwidth(Value * 0.001f);
        }
        return true;
    }
};

} // namespace efx
