#pragma once

// An effect card with one panel by the frame's rule, its own parameter rows and the controls
// on that panel.

#include <span>
#include <string>

#include "cards/effects/effect_frame.h"

namespace efx {

struct SinglePanel {
    const char* Caption;
    int16_t Height;
    std::span<const ParamRow> Rows;
    std::span<const ControlRow> Controls;
};

template <class Base> class SinglePanelCard : public EffectCard<Base> {
public:
    explicit SinglePanelCard(const SinglePanel& Panel) : panel_(Panel) {}
    void CreatePanels() override
    {
        EffectCard<Base>::CreatePanels();
        this->AddMainPanel(panel_.Caption);
    }
    void LayoutPanels() override
    {
        EffectCard<Base>::LayoutPanels();
        this->PlaceMainPanel(panel_.Height);
    }
    void DeclareParameters() override
    {
        EffectCard<Base>::DeclareParameters();
        DeclareRows(*this, panel_.Rows);
        PlaceControls(*this, this->MainPanel, panel_.Controls);
    }

private:
    SinglePanel panel_;
};

} // namespace efx
