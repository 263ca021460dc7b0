/*
 * Builds the one shared hook table on first use and hands out a reference to it.
 */
#include "audiofiles/file_hooks.h"

namespace files {

FileHooks& Hooks()
{
    static FileHooks hooks;
    return hooks;
}

} // namespace files
