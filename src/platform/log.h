#pragma once

#include <functional>
#include <string>

namespace plat {

// One line for the developer: to stderr unless a sink is installed (the debug log later).
void LogLine(const std::string& line);
// Installs a sink (empty restores stderr). Not for audio threads.
void SetLogSink(std::function<void(const std::string&)> sink);

} // namespace plat
