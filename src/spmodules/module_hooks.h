#pragma once

// What the module catalogue asks of the program's windows (the main window lives in the
// program layer above). Filled at start-up; each may stay empty.

#include <cstdint>
#include <functional>

namespace spm {

// The application's settings-changed message: window message 1576 with wParam 1, lParam -1.
inline constexpr int32_t kSettingsChangedMessage = 1576;
inline constexpr int32_t kSettingsChangedWParam = 1;
inline constexpr int32_t kSettingsChangedLParam = -1;

struct ModuleHooks {
    // A window message to the application's main window.
    std::function<void(int32_t Message, int32_t WParam, int32_t LParam)> MainWindowMessage;
};
ModuleHooks& Hooks();

// The settings-changed message to the main window, run through the GUI thread's dispatcher.
void SendSettingsChanged();

} // namespace spm
