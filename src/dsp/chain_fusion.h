#pragma once

// Chains of add, multiply, subtract, abs and round nodes that TDSPMathControl::FuseChain
// runs as one routine.

#include "dsp/dsp_control.h"

namespace dsp {

// The number of the fused routine behind Code (1 to 27), or 0 when Code is none of them.
// Design modules and tests use it to tell the fusions apart.
int FusedRoutineNumber(TDSPRoutine::Code Code);

} // namespace dsp
