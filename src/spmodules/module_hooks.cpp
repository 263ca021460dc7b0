/*
 * Holds the one shared hook table and posts the settings-changed message, looking up its hook when
 * the posted task runs.
 */
#include "spmodules/module_hooks.h"

#include "platform/dispatcher.h"

namespace spm {

ModuleHooks& Hooks()
{
    static ModuleHooks hooks;
    return hooks;
}

void SendSettingsChanged()
{
    plat::Dispatcher::Instance().Post(nullptr, [] {
        if (const auto& send = Hooks().MainWindowMessage)
            send(kSettingsChangedMessage, kSettingsChangedWParam, kSettingsChangedLParam);
    });
}

} // namespace spm
