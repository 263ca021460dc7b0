#pragma once

// The identity most small effect cards set in their constructors.

#include <algorithm>
#include <cstdint>

#include "plugins/effect_bases.h"

namespace efx {

struct CardIdentity {
    const char* Name;
    const char* Description;
    int32_t Help;
    int16_t Width, Height;
    char Id[4];
    // 0 keeps the framework's own parameters only.
    int32_t ParameterCount;
};

inline void SetIdentity(TRizududivFX& C, const CardIdentity& I)
{
    C.EffectName = C.ProductString = I.Name;
    C.Description = I.Description;
    C.VendorString = "Brenmoor";
    C.Version = 1;
    C.HelpContext = I.Help;
    C.HasEditorFlag = true;
    C.EditorWidth = I.Width;
    C.EditorHeight = I.Height;
    C.SetUniqueId(I.Id[0], I.Id[1], I.Id[2], I.Id[3]);
    if (I.ParameterCount > 0) C.SetParameterCount(I.ParameterCount);
}

// A block without input signal gives a cleared output and nothing else; with signal the card
// reports that it produced output. True when the card goes on to compute the block.
inline bool StartBlockWithSignal(TRizududivFX& C)
{
    if (!C.ProducedSignal) {
        std::fill_n(C.OutputBlock(0), 2 * C.Frames(), 0.0f);
        return false;
    }
    C.OutputSounding = true;
    return true;
}

} // namespace efx
