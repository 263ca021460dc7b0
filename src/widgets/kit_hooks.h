#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/user_interface.h"

namespace kit {

// What the widget kit asks of the windows and the help built above it. Filled at start-up;
// each may stay empty.
struct KitHooks {
    // The colour editor window behind TMirelColors::Edit; true on OK. Empty: nothing changes.
    std::function<bool()> EditColours;
    // Shows a help topic for the Help button of message dialogs; empty: the button is off.
    std::function<void(int32_t helpContext)> MessageDialogHelp;
    // The program's open (save false) and save dialogs, with their recent and favourite folders;
    // true with the chosen name. Empty: the plain file dialogs.
    std::function<bool(const plat::FileDialogOptions& options, std::string& fileName, bool save)> ChooseFile;
};
KitHooks& Hooks();

} // namespace kit
