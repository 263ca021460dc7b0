/*
 * Hands out the one hook table of the process, built at first use.
 */
#include "soundengine/engine_hooks.h"

namespace engine {

EngineHooks& Hooks()
{
    static EngineHooks hooks;
    return hooks;
}

} // namespace engine
