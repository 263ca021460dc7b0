/*
 * Works out what a label needs to place rotated text or open a link, without keeping any state.
 * LabelLinkUrl completes an address by style, checks its scheme and leaves the last word to
 * plat::IsOpenableUrl. NormalizeEscapement brings an angle into the range that PlaceRotatedText
 * splits into quarters.
 */
#include "widgets/label_3d.h"
#include "platform/text_encoding.h"

#include <cctype>
#include <cmath>
#include <numbers>

#include "platform/user_interface.h"

namespace {

constexpr int32_t kFullTurn = 360;

// The prefix must be lower case, since only the text is lowered.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || plat::AsciiLower(text[i]) != prefix[i]) return false;
    return true;
}

// "name:" before anything else; "host:8080" is a port, not a scheme.
bool HasScheme(const std::string& text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') return i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

int32_t Tr(double v) { return int32_t(std::trunc(v)); }

} // namespace

int32_t NormalizeEscapement(int32_t degrees)
{
    while (degrees < 0)
        degrees += kFullTurn;
    while (degrees > kFullTurn)
        degrees -= kFullTurn;
    return degrees;
}

bool LabelLinkUrl(TLabelStyle style, const std::string& address, std::string& url)
{
    if (address.empty()) return false;
    if (style == lsWWWAddress) {
        url = HasScheme(address) ? address : "http://" + address;
        // A scheme such as "ftp:" was kept above and is turned down here, with url already
        // written.
        if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
    } else if (style == lsEMailAddress) {
        url = "mailto:" + address;
    } else {
        return false;
    }
    return plat::IsOpenableUrl(url);
}

TRotatedPlacement PlaceRotatedText(int32_t a, int32_t cx, int32_t cy)
{
    const auto rad = [](double deg) { return deg * std::numbers::pi / 180.0; };
    const double b = rad(a);
    TRotatedPlacement p;
    if (a <= 90) {
        p.Dy = Tr(std::sin(b) * cx);
    } else if (a <= 180) {
        p.Dx = Tr(-std::cos(b) * cx);
        p.Dy = Tr(std::sin(b) * cx + std::cos(rad(180 - a)) * cy);
    } else if (a <= 270) {
        p.Dx = Tr(-std::cos(b) * cx + std::sin(rad(a - 180)) * cy);
        p.Dy = Tr(std::sin(rad(270 - a)) * cy);
    } else {
        p.Dx = Tr(std::sin(rad(360 - a)) * cy);
    }
    // At 90 degrees, text of 100 by 20 gives Dy 100 and a box 20 wide and 100 high. The absolute
    // values are needed because sine and cosine turn negative in other quarters.
    p.Width = std::abs(Tr(std::cos(b) * cx)) + std::abs(Tr(std::sin(b) * cy));
    p.Height = std::abs(Tr(std::sin(b) * cx)) + std::abs(Tr(std::cos(b) * cy));
    return p;
}
