#pragma once

// One user-chosen filter per channel, set from four consecutive parameters: type, cutoff in
// hertz, resonance and bandwidth (both x 0.001). A new type is built on the parameter's thread
// and adopted by AdoptPending at the next block start, so rendering never rebuilds a filter.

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
                f->QueueFilterType(Value);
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
