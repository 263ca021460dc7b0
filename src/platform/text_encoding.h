#pragma once

#include <string_view>

namespace plat {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// Case folding of ASCII letters only: keys, chunk ids, schemes and file names compare the same
// whatever the user's locale (a Turkish locale folds 'I' differently); other bytes stay.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

} // namespace plat
