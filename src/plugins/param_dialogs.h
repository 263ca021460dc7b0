#pragma once

// What the card's small dialogs compute, apart from their windows: the scale factor, the
// coarse/fine calculator, a parameter's details and the quick-help text.

#include <cstdint>
#include <string>
#include <vector>

class TDSPBasePlugin;

namespace cards {

// A decimal integer with an optional sign, surrounding blanks allowed; false for anything else.
bool ParseInteger(const std::string& Text, int32_t& Value);

// The percentage text as a factor (150 -> 1.5); -1 when the text is no integer.
float ScaleFactorOf(const std::string& Text);
// 0 to 999 percent.
inline bool ScaleFactorAccepted(float Factor) { return Factor >= 0 && Factor < 10; }
inline constexpr const char* kScaleRefused = "Select a parameter and check the percentage";

// The 14-bit calculator: a text that is no integer counts as 0, numbers are limited and the
// limited values are written back into the texts.
void EncodeCoarseFine(std::string& Coarse, std::string& Fine, std::string& Encoded);
void DecodeCoarseFine(std::string& Encoded, std::string& Coarse, std::string& Fine);

struct ParameterDetails {
    std::string Name, Caption, Details, Index;
    // One line per controller that drives the parameter.
    std::vector<std::string> Mapped;
};
// False when Index is no parameter of the card.
bool DescribeParameter(const TDSPBasePlugin& Card, int32_t Index, ParameterDetails& Out);
inline constexpr const char* kNoControllersMapped = "No controllers currently mapped for parameter";

const std::vector<std::string>& QuickHelpLines();
inline constexpr const char* kBrowserFailed = "Could not open the web browser.";

// The answers of the old-controllers question.
enum OldControllerAnswer : int32_t { kOldTakeNoAction = 0, kOldMapAsItWas = 1, kOldConvertUsed = 2 };

} // namespace cards
