#pragma once

// The identity most small effect cards set in their constructors.

#include <algorithm>
#include <cstdint>

#include "plugins/card_identity.h"
#include "plugins/effect_bases.h"

namespace efx {

// The vendor text of the cards built on the toolkit's reverberators.
inline constexpr const char* kStkCredit = "Concept: Synthesis ToolKit (STK), by its two authors, 1995-2002.";

struct CardIdentity {
    const char* Name;
    const char* Description;
    int32_t Help;
    int16_t Width, Height;
    char Id[4];
    // 0 keeps the framework's own parameters only.
    int32_t ParameterCount;
    int32_t Version = 1;
    const char* Vendor = cards::kBuiltInVendor;
    const char* Product = nullptr; // null: the name
};

// The card's identity and its own editor of Width x Height.
inline void SetIdentity(TRizududivFX& C, const CardIdentity& I)
{
    C.HasEditorFlag = true;
    C.EditorWidth = I.Width;
    C.EditorHeight = I.Height;
    cards::SetIdentity(C, {I.Name, I.Description, I.Id, I.Help, I.ParameterCount, I.Version, I.Vendor, I.Product});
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
