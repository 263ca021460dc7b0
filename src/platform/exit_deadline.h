#pragma once

// The end of the process has a limit. Once the end begins (an end signal came, the program left
// its message loop), a process still there after the bound is ended where it stands: a plug-in
// that never returns would otherwise keep it, and its user's session, waiting for good. The
// song's recovery copy is on disk by then, and the session marker is left as it is, naming a
// plug-in stuck on the audio thread for the next start.

#include <chrono>

namespace plat {

// Starts the watch, once a process; Bound counts from each BeginEnd.
void WatchEnd(std::chrono::milliseconds Bound);
// The end begins now; a later call keeps the first time. Async-signal-safe: an end signal's
// handler calls it.
void BeginEnd();
// The end came in time, or was called off: no limit until the next BeginEnd.
void EndDone();
// Ends the process at once with exit code 1, the reason on standard error; nothing else runs.
[[noreturn]] void EndNow(const char* Why);

} // namespace plat
