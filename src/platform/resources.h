#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plat {

// Byte arrays embedded by the build from the files of src/*/resources/, named after the
// file without its extension. An unknown name gives an empty span.
std::span<const std::uint8_t> FindEmbeddedResource(std::string_view name);

} // namespace plat
