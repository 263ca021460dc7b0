#pragma once

#include <cstdint>
#include <string>

// The short text of an FM card's algorithm parameter: O is the output operator, M a
// modulator, parentheses modulate the operator before them, + sums modulators.
std::string FMAlgorithmName(int16_t Algorithm);
