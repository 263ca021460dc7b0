#pragma once

// Reading 16-bit bank sample data at a fractional frame position, in the data's raw integer
// scale. Stereo data is interleaved; a mono routine writes its value to both outputs. The
// routines do not check bounds: the players keep positions inside the data and its zeroed
// spare room.

#include <cstdint>

using SampleReadRoutine = void (*)(float& left, float& right, const int16_t* data, float position);

void ReadMonoNearest(float& left, float& right, const int16_t* data, float position);
void ReadStereoNearest(float& left, float& right, const int16_t* data, float position);
void ReadMonoLinear(float& left, float& right, const int16_t* data, float position);
void ReadStereoLinear(float& left, float& right, const int16_t* data, float position);
void ReadMonoCubic(float& left, float& right, const int16_t* data, float position);
void ReadStereoCubic(float& left, float& right, const int16_t* data, float position);
// Second-order osculating kernels of the best qualities, for mono data: four and six points.
void ReadMonoOsculating4(float& left, float& right, const int16_t* data, float position);
void ReadMonoOsculating6(float& left, float& right, const int16_t* data, float position);
// The six-point kernel on stereo data, for the export's best quality.
void ReadStereoOsculating6(float& left, float& right, const int16_t* data, float position);

// The application-wide default quality (1..6) and the export's counter that forces the best.
extern uint8_t DefaultInterpolation;
extern int32_t ForceBestInterpolation;

namespace smp {
// The quality an engine plays with: forced, its own, else the default; outside 1..6 it is 2.
int32_t EffectiveInterpolation(uint8_t own);
// The export raises the counter for its whole run and lowers it at the end.
void SetExportRunning(bool running);
// Whether an export runs: its best quality then reaches every zone, not only the simple ones.
bool ExportRunning();
} // namespace smp

// The routine for the quality and channel count; another channel count keeps current.
SampleReadRoutine ChooseSampleReader(uint8_t interpolation, int32_t channels, SampleReadRoutine current);
