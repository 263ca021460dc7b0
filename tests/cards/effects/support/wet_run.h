#pragma once

// A card's pure wet output (dry 0, wet 100) for an input, after the test's own settings.

#include <vector>

#include "effect_card_driver.h"

namespace efx_test {

template <class Setup> std::vector<float> Wet(Factory Make, const std::vector<float>& In, Setup S)
{
    CardDriver card(Make);
    card->SetParameter(10, 0);
    card->SetParameter(11, 100);
    S(*card);
    return card.Run(In);
}

} // namespace efx_test
