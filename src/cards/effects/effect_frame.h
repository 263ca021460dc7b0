#pragma once

// What the built-in effect cards share: parameter and control tables, the timeout block
// routine, one captioned panel under the title and a delay store whose memory is taken off
// the audio thread.

#include <cstdint>
#include <span>
#include <string>

#include "plugins/control_rows.h"
#include "plugins/effect_bases.h"

namespace efx {

using cards::ControlRow;
using cards::DeclareRows;
using cards::ParamRow;
using cards::PlaceControls;

// A length parameter in samples: ParameterToSamples without its 32-bit limit.
int64_t LengthInSamples(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex);
// A length parameter in samples as ParameterToSamples gives it, but never above MaxMs
// milliseconds, so no tempo or unit asks for more store than was set aside.
int32_t BoundedLength(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex, int32_t MaxMs);
// Sets aside both lines' memory for MaxMs milliseconds (and the base length) at the current
// rate; the resize at the start of a block then stays within it and allocates nothing.
void ReserveStore(TRizudUdivDelay& Card, int32_t MaxMs);

// An effect card on one of the framework bases.
template <class Base> class EffectCard : public Base {
public:
    bool ProcessBlock() override { return this->ProcessBlockUntilIdle(); }
    void PrepareEditor() override {}
    void UpdatePanels() override
    {
        Base::UpdatePanels();
        this->PlaceNameLabel(336, 120);
    }

protected:
    int32_t MainPanel = -1;
    // "Dry Out" (10) and "Wet Out" (11) as value x 0.01; false for any other index.
    bool ApplyLevel(int32_t Index)
    {
        float& level = Index == 10 ? this->DryLevel : this->WetLevel;
        if (Index != 10 && Index != 11) return false;
        level = this->GetParameter(Index) * 0.01f;
        return true;
    }
    void AddMainPanel(const std::string& Caption);
    // The title panel's left and width, Gap pixels below it.
    void PlaceMainPanel(int16_t Height, int16_t Gap = 1);
    // A panel inside the main one at its left + width - FromRight, top + 2.
    int32_t AddInnerPanel(const std::string& Caption);
    void PlaceInnerPanel(int32_t Panel, int16_t FromRight, int16_t Width, int16_t Height);
};

} // namespace efx
