#pragma once

namespace app {

// Fills the project hooks that make and show windows, and installs once the windows that the
// song, the rack, the cards and the designer reach through their hooks.
void InstallProjectWindowHooks();

} // namespace app
