#pragma once

// The 16 basic colour names (and two aliases) with their web texts, and conversions between
// colour values, those names and "#RRGGBB" texts. Names compare case-sensitively.

#include <array>
#include <string>

#include "platform/colour.h"

namespace kit {

struct BasicColour {
    const char* Name;
    const char* Web; // RRGGBB
    TColor Value;
};
// In their list order; the first name of a web text is its name.
const std::array<BasicColour, 18>& BasicColours();
// The gradient styles' names, one per TFillDirection value, "None" last.
const std::array<const char*, 27>& FillDirectionNames();

} // namespace kit

// "Default" for an empty text, the basic name of the text's colour, else "Custom".
std::string WebColorToName(const std::string& text);
// "#" and the name's web text; "#" alone for an unknown name.
std::string NameToWebColor(const std::string& name);
// Black for an unknown name.
TColor NameToColor(const std::string& name);
// clDefault for an empty, short or non-hexadecimal text.
TColor WebColorToColor(const std::string& text);
// Empty for clDefault; system colours are resolved first.
std::string ColorToWebColor(TColor colour);
