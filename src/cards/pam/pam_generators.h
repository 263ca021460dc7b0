#pragma once

// Shapes the table generators of the oscillator share with their tests.

#include <cstdint>

namespace pam {

// One value of a PAM modulator at phase X (0..1): wave 0 a triangle -1 -> 1 -> -1, waves 1
// and 2 a dip 0 -> -1 -> 0, others 0.
float PAMModulatorShape(float X, int32_t Wave);

} // namespace pam
