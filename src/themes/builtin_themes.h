#pragma once

#include "themes/theme.h"

// Appends the five built-in themes to the list, in their fixed order; card and design panels
// choose them by index.
void CreateBuiltInThemes(TSPThemes& themes);
// The standard knobs, sliders, switches, labels, LEDs and meters every built-in theme has.
void AddStandardControls(TSPTheme& theme);
