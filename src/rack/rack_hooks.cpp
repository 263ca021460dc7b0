/*
 * Keeps the single hook table that all callers share by reference.
 */
#include "rack/rack_hooks.h"

namespace rack {

RackHooks& Hooks()
{
    // Built on the first call, with every hook empty.
    static RackHooks hooks;
    return hooks;
}

} // namespace rack
