#pragma once

#include <string_view>

namespace plat {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

} // namespace plat
