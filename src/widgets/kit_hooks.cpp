/*
 * Builds the shared hook set on first use and returns it by reference.
 */
#include "widgets/kit_hooks.h"

namespace kit {

KitHooks& Hooks()
{
    static KitHooks hooks;
    return hooks;
}

} // namespace kit
