#pragma once

// The text a parameter's value is shown with, chosen by the parameter's kind.

#include <cstdint>
#include <string>
#include <vector>

namespace cards {
inline constexpr size_t kValueTextLength = 20;
// Fixed-point text with '.', whatever the locale: the card runs inside foreign hosts.
std::string FixedText(double Value, int Decimals);
} // namespace cards

// Writes the display of Value (natural units) into Text; a kind without a rule leaves Text.
void FormatParamValue(int16_t Kind, std::string& Text, float Value, float Min, float Max);
void FormatTrimmed(float Value, std::string& Text);
void InterpolationName(int32_t Index, std::string& Text);
// The program list of a card that has no programs: "0-empty" to "127-empty".
void FillEmptyProgramList(std::vector<std::string>* Strings);
