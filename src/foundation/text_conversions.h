#pragma once

// Text and number conversions that never raise, the program's time text, and character
// tests for typed input. Numbers use "." as decimal separator on every machine.

#include <cstdint>
#include <span>
#include <string>

// Any conversion error (junk, overflow) gives 0.
int32_t SafeStrToInt(const std::string& text);
// Blanks around the number are ignored; an empty or non-numeric text gives 0.
float SafeStrToFloat(const std::string& text);

// Non-negative numbers are padded with leading zeros up to width.
void IntToStrZero(int32_t number, int32_t width, std::string& text);
// At least seven digits in groups of three: 1234 gives 0,001,234.
void FormatThousands(int64_t number, std::string& text);
// hhhh:mm:ss.hh, hundredths truncated.
void MsToTimeText(int32_t ms, std::string& text);
// Kept for its callers: the float form of MsToTimeText.
void MsToTimeTextF(std::string& text, float ms);

// The integer before the separator, or the leading digits of the text; 0 when none.
int32_t LeadingInt(const std::string& text, const std::string& separator);
// The text after the first marker, less one blank directly after it; empty without marker.
void TextAfter(const std::string& text, char marker, std::string& rest);
void RemoveChar(const std::string& text, char ch, std::string& result);
// Characters 0..n-1 of src to the same places of dst, as far as both reach; dst keeps its
// length.
// Kept for its callers: part of the fixed-field text conversions.
void CopyChars(const std::string& src, int32_t n, std::string& dst);
// Fixed-size character fields end at their first NUL.
// Kept for its callers: part of the fixed-field text conversions.
void CharArrayToShortStr(std::span<const char> chars, std::string& text);
// Kept for its callers: part of the fixed-field text conversions.
void CharArrayToString(std::span<const char> chars, std::string& text);

bool IsDigitChar(char c);
bool IsIntegerChar(char c);
bool IsNumberChar(char c);
// Kept for its callers: part of the character-class tests of input fields.
bool IsNoteNameChar(char c);
bool IsIntegerText(const std::string& text);
bool IsPercentText(const std::string& text);
bool IsNumberText(const std::string& text);
