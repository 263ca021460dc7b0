#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Writes the whole content to a temporary file beside the target, flushes it, and renames
// it over the target: a failed or interrupted save leaves the old file as it was. Every
// step is checked; returns false when any fails (the temporary file is removed then).
bool WriteFileAtomically(const std::string& fileName, std::string_view content, bool syncToDisk = false);

} // namespace plat
