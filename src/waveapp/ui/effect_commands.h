#pragma once

namespace wave {

// The Effects menu of the editor windows, the effect dialog and the 100 ms effect timer.
// GUI thread, after the edit commands are installed.
void InstallEffectCommands();

} // namespace wave
