/*
 * Converts between text and numbers, cuts texts at markers or NULs, and tests typed characters.
 * The number parsers accept a text only if it converts to its end, and answer 0 otherwise, so 0
 * can mean either a real zero or a failure. LeadingInt first isolates the number's part and leaves
 * the conversion to SafeStrToInt. The text tests apply the character tests to one character at a
 * time and ignore order, so passing one does not mean that the text converts.
 */
#include "foundation/text_conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"

namespace {

// Longest text CharArrayToShortStr returns, in bytes.
constexpr size_t kMaxShortText = 255;
constexpr int kThousandsDigits = 7;

// True for an empty text, so the three Is...Text functions accept an empty field.
template <typename Pred> bool AllChars(const std::string& text, Pred pred)
{
    return std::all_of(text.begin(), text.end(), pred);
}

// A field without a NUL is taken whole; nothing past the span is read.
std::string UpToNul(std::span<const char> chars)
{
    const auto end = std::find(chars.begin(), chars.end(), '\0');
    return std::string(chars.begin(), end);
}

} // namespace

int32_t SafeStrToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // from_chars accepts a minus but no plus, so the plus is skipped here.
    if (i < text.size() && text[i] == '+') ++i;
    int32_t value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // Requiring end == last rejects trailing characters, blanks included: " 12" gives 12, while
    // "12 " and "12a" give 0. 2147483648 overflows and gives 0 as well.
    return ec == std::errc() && end == last && first != last ? value : 0;
}

float SafeStrToFloat(const std::string& text)
{
    const std::string t = fnd::TrimBlanks(text);
    if (t.empty()) return 0.0f;
    size_t i = t[0] == '+' ? 1 : 0;
    double value = 0;
    const char* first = t.data() + i;
    const char* last = t.data() + t.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // from_chars also reads "inf" and "nan", hence isfinite. The bound is tested on the double,
    // before narrowing: "1e39" is a valid double but gives 0.
    if (ec != std::errc() || end != last || !std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38)
        return 0.0f;
    return float(value);
}

void IntToStrZero(int32_t number, int32_t width, std::string& text)
{
    text = std::to_string(number);
    // 7 with width 3 gives "007", 1234 stays "1234", and -7 stays "-7". Testing the length first
    // keeps the unsigned subtraction from wrapping.
    if (number >= 0 && int32_t(text.size()) < width) text.insert(0, size_t(width) - text.size(), '0');
}

void FormatThousands(int64_t number, std::string& text)
{
    const int64_t n = number;
    // The magnitude as unsigned: the most negative number has no positive twin.
    std::string digits = std::to_string(n < 0 ? 0 - uint64_t(n) : uint64_t(n));
    if (digits.size() < kThousandsDigits) digits.insert(0, kThousandsDigits - digits.size(), '0');
    text.clear();
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: "0001234" gets one at i = 1 (6
        // left) and i = 4 (3 left). The minus is added last so that it does not count as a digit:
        // -5 gives -0,000,005.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    if (n < 0) text.insert(0, 1, '-');
}

void MsToTimeText(int32_t ms, std::string& text)
{
    char buf[48];
    // Each field is cut by integer division: 3723456 ms is 1 h, 62 % 60 = 2 min, 3723 % 60 = 3 s
    // and 456 / 10 = 45, so "0001:02:03.45".
    std::snprintf(buf, sizeof buf, "%04d:%.2d:%.2d.%.2d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000 / 10);
    text = buf;
}

void MsToTimeTextF(std::string& text, float ms) { MsToTimeText(RoundF(ms), text); }

int32_t LeadingInt(const std::string& text, const std::string& separator)
{
    if (text.empty()) return 0;
    std::string part;
    // An empty separator would be found at position 0 and leave no number, so it is treated as
    // absent.
    const size_t sep = separator.empty() ? std::string::npos : text.find(separator);
    if (sep != std::string::npos) {
        // Bank texts are "5 - Strings": the blank before the separator is not part of the number.
        part = fnd::TrimBlanks(text.substr(0, sep));
    } else {
        const auto it = std::find_if(text.begin(), text.end(), [](char c) { return !IsDigitChar(c); });
        // A first non-digit keeps the whole text, so a leading minus still converts.
        part = it == text.begin() ? text : std::string(text.begin(), it);
    }
    // "12abc" without a separator gives 12, but "-5x" is passed on whole and gives 0. A text that
    // starts with the separator leaves an empty part, also 0.
    return part.empty() ? 0 : SafeStrToInt(part);
}

void TextAfter(const std::string& text, char marker, std::string& rest)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos) {
        rest.clear();
        return;
    }
    size_t from = at + 1;
    // Only one blank goes: "a:  b" with ':' gives " b". A marker at the very end leaves from equal
    // to the size, for which substr returns an empty text.
    if (from < text.size() && text[from] == ' ') ++from;
    rest = text.substr(from);
}

void RemoveChar(const std::string& text, char ch, std::string& result)
{
    // result is emptied before text is read, so the two must be different strings.
    result.clear();
    std::copy_if(text.begin(), text.end(), std::back_inserter(result), [ch](char c) { return c != ch; });
}

void CopyChars(const std::string& src, int32_t n, std::string& dst)
{
    // A negative n copies nothing. With n = 4, a src of 6 and a dst of 3 characters, 3 are copied.
    const size_t count = std::min({size_t(std::max(n, 0)), src.size(), dst.size()});
    std::copy_n(src.begin(), count, dst.begin());
}

void CharArrayToShortStr(std::span<const char> chars, std::string& text)
{
    text = UpToNul(chars);
    if (text.size() > kMaxShortText) text.resize(kMaxShortText);
}

void CharArrayToString(std::span<const char> chars, std::string& text) { text = UpToNul(chars); }

// Compared directly because std::isdigit is undefined for negative char values.
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsIntegerChar(char c) { return c == '-' || IsDigitChar(c); }
bool IsNumberChar(char c) { return c == '.' || IsIntegerChar(c); }
bool IsNoteNameChar(char c) { return c == '#' || IsIntegerChar(c) || (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g'); }
// "5-3" passes although SafeStrToInt gives 0 for it; a plus sign does not pass although
// SafeStrToInt takes it.
bool IsIntegerText(const std::string& text) { return AllChars(text, IsIntegerChar); }
bool IsPercentText(const std::string& text)
{
    return AllChars(text, [](char c) { return c == '%' || IsDigitChar(c); });
}
bool IsNumberText(const std::string& text) { return AllChars(text, IsNumberChar); }
