#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

// One line for the developer: to the installed sink (the debug log), or to stderr without one.
// On the GUI thread the line goes out at once. Any other thread (audio, driver callbacks)
// neither waits nor allocates: with a sink the line waits in a bounded queue for the GUI thread
// (DrainLog; a full queue drops it and counts the loss), without one it is written to stderr.
void LogLine(std::string_view line);
// Installs a sink (empty restores stderr), after handing it what waits. GUI thread.
void SetLogSink(std::function<void(const std::string&)> sink);
// GUI thread: hands the waiting lines to the sink in their order; returns how many.
std::size_t DrainLog();

// Longest line that waits in the queue; longer ones are cut there.
inline constexpr std::size_t kQueuedLogLineLimit = 255;
inline constexpr std::size_t kLogQueueLines = 256;

} // namespace plat
