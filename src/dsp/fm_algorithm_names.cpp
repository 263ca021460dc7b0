/*
 * Turns an algorithm index from 0 to 3 into its fixed text; a negative or larger index yields
 * None.
 */
#include "dsp/fm_algorithm_names.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 4> kAlgorithmNames = {"O(M(M(M)))", "O(M(M+M))", "O(M+M+M)", "O(M+M(M))"};

} // namespace

std::string FMAlgorithmName(int16_t Algorithm)
{
    if (Algorithm < 0 || size_t(Algorithm) >= kAlgorithmNames.size()) return "None";
    return std::string(kAlgorithmNames[size_t(Algorithm)]);
}
