/*
 * Scales rendered floats to device samples in one pass per buffer. The 8-bit and 16-bit paths
 * round and clip here, so a peak cannot wrap to the opposite sign, while the 32-bit path leaves
 * each sample to FloatTo32Bit. Dither exists only at 16 bits and advances the noise state that the
 * caller keeps.
 */
#include "soundengine/output_conversion.h"

#include "foundation/conversions.h"
#include "foundation/wave_format.h"

namespace engine {

namespace {
inline int32_t Clip(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

void ConvertTo8Bit(const float* Source, uint8_t* Target, int32_t Count)
{
    // Unsigned samples rest at 128: 0.0 gives 128, -1.0 gives 0, and 1.0 scales to 128, is clipped
    // to 127 and gives 255.
    for (int32_t i = 0; i < Count; ++i)
        Target[i] = uint8_t(Clip(RoundF(Source[i] * 128.0f), -128, 127) + 128);
}

void ConvertTo16Bit(const float* Source, int16_t* Target, int32_t Count, const OutputConversion& Settings,
                    DitherNoise& Noise)
{
    const float amp = Settings.DitherAmplitude;
    if (!Settings.Quantize) {
        for (int32_t i = 0; i < Count; ++i) {
            // Maps the noise from 0..1 to -amp..amp, with a fresh draw for each sample.
            const float d = Settings.Dither ? (Noise.Next() * 2.0f - 1.0f) * amp : 0.0f;
            const float v = d + Source[i] * 32768.0f;
            Target[i] = int16_t(Clip(RoundF(v), -32768, 32767));
        }
        return;
    }
    // Steps by whole stereo pairs, so an odd last sample is not written.
    for (int32_t i = 0; i + 1 < Count; i += 2) {
        const float d = Settings.Dither ? (Noise.Next() * 2.0f - 1.0f) * amp : 0.0f;
        Target[i] = int16_t(Clip(RoundD(double(d) + double(Source[i]) * 32768.0), -32768, 32767));
        Target[i + 1] = int16_t(Clip(RoundD(double(d) + double(Source[i + 1]) * 32768.0), -32768, 32767));
    }
}

void ConvertTo32Bit(const float* Source, int32_t* Target, int32_t Count)
{
    for (int32_t i = 0; i < Count; ++i)
        Target[i] = FloatTo32Bit(Source[i]);
}

} // namespace engine
