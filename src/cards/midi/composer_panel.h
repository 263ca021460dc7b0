#pragma once

// The step composer's buttons and its "Func..." and "Reset" menus on a card's "Compose" panel;
// one builder for the cards that carry a composer.

#include <cstdint>
#include <span>

#include "cards/midi/step_composer.h"

class TDSPPLuginX;
struct TMenuItemModel;

namespace mcard {

struct ComposerMenuItem {
    const char* Caption;
    int32_t Tag;
};

// The card's own items of both menus; the "Beat" submenu follows the "Func..." items.
struct ComposerMenus {
    std::span<const ComposerMenuItem> Func;
    std::span<const ComposerMenuItem> Reset;
};

// Adds the buttons and the two popup buttons to panel PanelIndex of Card.
void AddComposerButtons(TDSPPLuginX& Card, int32_t PanelIndex, TStepComposer& Composer, const ComposerMenus& Menus);
// The items of one menu, each running the composer's function of its tag.
void FillComposerMenu(TDSPPLuginX& Card, TStepComposer& Composer, TMenuItemModel& Items,
                      std::span<const ComposerMenuItem> Entries, bool WithBeat);

} // namespace mcard
