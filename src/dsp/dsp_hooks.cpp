/*
 * Holds the process-wide hook record, built on the first call.
 */
#include "dsp/dsp_hooks.h"

namespace dsp {

DspHooks& Hooks()
{
    static DspHooks hooks;
    return hooks;
}

} // namespace dsp
