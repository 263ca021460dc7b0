#pragma once

// Whether a design file reads before the rack makes a design card for it.

#include <string>

namespace rack {

// False with the reader's reason when the file is no readable design.
bool ReadableDesign(const std::string& FileName, std::string& Error);

} // namespace rack
