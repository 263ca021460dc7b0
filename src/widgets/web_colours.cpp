/*
 * Converts between colour names, web texts and colour values by searching one fixed table of basic
 * colours. Named serves the conversions that start from a name; WebColorToName searches the web
 * texts instead, and WebColorToColor and ColorToWebColor compute their result without the table.
 * Input texts are trimmed first, and failure shows as a fallback value, not as an error.
 */
#include "widgets/web_colours.h"

#include <cstdio>

#include "foundation/file_utils.h"

namespace kit {

// Order matters, as searches stop at the first match: "C0C0C0" gives Silver because it stands
// before LtGray, while both names still lead to the same value.
const std::array<BasicColour, 18>& BasicColours()
{
    static const std::array<BasicColour, 18> kColours = {{
        {"Black", "000000", RGB(0, 0, 0)},
        {"Maroon", "800000", RGB(128, 0, 0)},
        {"Green", "008000", RGB(0, 128, 0)},
        {"Olive", "808000", RGB(128, 128, 0)},
        {"Navy", "000080", RGB(0, 0, 128)},
        {"Purple", "800080", RGB(128, 0, 128)},
        {"Teal", "008080", RGB(0, 128, 128)},
        {"Gray", "808080", RGB(128, 128, 128)},
        {"Silver", "C0C0C0", RGB(192, 192, 192)},
        {"Red", "FF0000", RGB(255, 0, 0)},
        {"Lime", "00FF00", RGB(0, 255, 0)},
        {"Yellow", "FFFF00", RGB(255, 255, 0)},
        {"Blue", "0000FF", RGB(0, 0, 255)},
        {"Fuchsia", "FF00FF", RGB(255, 0, 255)},
        {"Aqua", "00FFFF", RGB(0, 255, 255)},
        {"LtGray", "C0C0C0", RGB(192, 192, 192)},
        {"DkGray", "808080", RGB(128, 128, 128)},
        {"White", "FFFFFF", RGB(255, 255, 255)},
    }};
    return kColours;
}

// The position is the meaning: a name's index has to equal its fill direction's value, so new
// names must follow the order of that type.
const std::array<const char*, 27>& FillDirectionNames()
{
    static const std::array<const char*, 27> kNames = {
        "Up",     "Down",     "Left",   "Right", "RectOut", "RectIn", "HorizCenter", "VertCenter", "CircOut",
        "CircIn", "NWSE",     "NESW",   "SENW",  "SWNE",    "Uright", "ULeft",       "UUp",        "UDown",
        "RCMix",  "RCModulo", "Quatro", "Duo",   "LNE",     "LNW",    "UpDown",      "LeftRight",  "None"};
    return kNames;
}

namespace {

const BasicColour* Named(const std::string& name)
{
    const std::string n = fnd::TrimBlanks(name);
    for (const BasicColour& c : BasicColours())
        if (n == c.Name) return &c;
    return nullptr;
}

} // namespace

} // namespace kit

std::string WebColorToName(const std::string& text)
{
    std::string t = fnd::TrimBlanks(text);
    if (t.empty()) return "Default";
    if (t[0] == '#') t.erase(0, 1);
    // What follows the sixth digit is dropped, so "#FF0000AA" is looked up as "FF0000" and gives
    // "Red".
    t = t.substr(0, 6);
    for (const kit::BasicColour& c : kit::BasicColours())
        if (t == c.Web) return c.Name;
    return "Custom";
}

std::string NameToWebColor(const std::string& name)
{
    const kit::BasicColour* c = kit::Named(name);
    return c ? std::string("#") + c->Web : std::string("#");
}

TColor NameToColor(const std::string& name)
{
    const kit::BasicColour* c = kit::Named(name);
    return c ? c->Value : clBlack;
}

TColor WebColorToColor(const std::string& text)
{
    std::string t = fnd::TrimBlanks(text);
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    // Fewer than six characters would make the loop below read past the digits; characters after
    // the sixth are ignored.
    if (t.size() < 6) return clDefault;
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        const char hi = t[size_t(2 * i)], lo = t[size_t(2 * i + 1)];
        if (!IsHexDigit(hi) || !IsHexDigit(lo)) return clDefault;
        // Two digits make one byte: "#FF8000" gives 255, 8 * 16 + 0 = 128 and 0.
        bytes[i] = uint8_t(HexDigitValue(hi) * 16 + HexDigitValue(lo));
    }
    return RGB(bytes[0], bytes[1], bytes[2]);
}

std::string ColorToWebColor(TColor colour)
{
    // WebColorToColor turns an empty text back into clDefault, so the default colour survives a
    // round trip.
    if (colour == clDefault) return {};
    const TColor c = ColorToRGB(colour);
    // Room for the '#', six digits and the closing null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}
