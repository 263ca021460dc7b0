#pragma once

// The sampler's open dialog for importing samples: several audio files at once, each heard
// in the preview before it is taken.

#include <string>
#include <vector>

class QWidget;

namespace smpui {

// The chosen files, none when cancelled.
std::vector<std::string> ChooseSampleFiles(const std::string& title, const std::string& folder, QWidget* parent);

} // namespace smpui
