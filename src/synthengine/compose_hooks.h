#pragma once

// What the step-sequencer layers ask of the compose dialogs built above them. Filled at
// start-up (synth::InstallComposeDialogs); each may stay empty, and then nothing opens.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "synthengine/compose_presets.h"

namespace synth {

struct ComposeHooks {
    // The two-sequencer layer's compose values in role order (min, max, chord, chord chance,
    // chance, tie chance, off chance, alter strength); true after "Ok" with the values read back.
    std::function<bool(std::array<int32_t, 8>& Values)> SeqDialog;
    // The "Compose Settings..." dialogs on a copy of the card's record: true after "Ok", with
    // the confirmed settings in Settings. PresetFolder receives "ACurrent" and is where the
    // file choosers start.
    std::function<bool(Seq64ComposeSettings& Settings, const std::string& PresetFolder)> Seq64Dialog;
    std::function<bool(RozuComposeSettings& Settings, const std::string& PresetFolder)> RozuDialog;
};
ComposeHooks& ComposeDialogHooks();

} // namespace synth
