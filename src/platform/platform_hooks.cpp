/*
 * Hands out the one process-wide hook table, created on first use.
 */
#include "platform/platform_hooks.h"

namespace plat {

PlatformHooks& Hooks()
{
    static PlatformHooks hooks;
    return hooks;
}

} // namespace plat
