#include "seqtools/track_params.h"

#include <cstdio>

#include "foundation/file_utils.h"
#include "foundation/text_conversions.h"

namespace tools {
namespace {

bool IsNone(const std::string& text) { return fnd::TrimBlanks(text) == "---"; }

} // namespace

int16_t ChannelFromItem(const std::string& item) { return int16_t(SafeStrToInt(fnd::TrimBlanks(item)) - 1); }

int16_t BankFromText(const std::string& text) { return IsNone(text) ? -1 : int16_t(LeadingInt(text, "-")); }

int16_t PatchFromText(const std::string& text, bool oneBased)
{
    if (IsNone(text)) return -1;
    const int32_t number = LeadingInt(text, "-");
    return int16_t(oneBased ? number - 1 : number);
}

std::string BankText(int16_t bank) { return bank < 0 ? std::string(kNoBankText) : std::to_string(bank); }

int32_t TimeAddFromText(const std::string& text) { return SafeStrToInt(fnd::TrimBlanks(text)); }

std::string GainText(float factor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(factor));
    return text;
}

} // namespace tools
