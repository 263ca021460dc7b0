#pragma once

#include <cstdint>
#include <string>

namespace fnd {

// Creates an empty file named folder + prefix + n + suffix for the first n from `first` whose
// name is free, atomically (another instance may share the folder), and returns its name.
// Throws EFOpenError "Cannot create file %s" when the folder refuses it.
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                             uint64_t first);

} // namespace fnd
