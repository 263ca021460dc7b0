// Prints the FFTW wisdom that src/dsp/fft.cpp plans from, as src/dsp/fftw_wisdom.h. FFTW_PATIENT
// finds plans two to three times quicker than FFTW_ESTIMATE at 4096 points and up, but takes
// seconds to do it, so its choice is made once here and kept. Run scripts/fftw_wisdom on the
// machine kind the project builds on.
#include <cstdio>
#include <cstdlib>

#include "dsp/fftw_split_plans.h"

int main()
{
    dsp::PlanSplitTransforms([](int32_t, int, auto plan) { fftwf_destroy_plan(plan(FFTW_PATIENT)); });
    char* wisdom = fftwf_export_wisdom_to_string();
    std::printf(
        "#pragma once\n\n// Made by scripts/fftw_wisdom; FFTW ignores it where its version or processor differs.\n"
        "inline constexpr const char* kFFTWWisdom = R\"(%s)\";\n",
        wisdom);
    std::free(wisdom);
}
