#pragma once

#include <cstdint>

namespace engine {

// Uniform noise for dither, cheap enough for the audio thread; one state per device.
struct DitherNoise {
    uint32_t State = 0x9E3779B9u;
    // 0 <= r < 1
    float Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return float(State >> 8) * (1.0f / 16777216.0f);
    }
};

// How rendered floats become device samples (the engine's dither and quantize settings).
struct OutputConversion {
    bool Dither = false;
    bool Quantize = false;
    float DitherAmplitude = 1.0f; // in steps of one 16-bit LSB
};

// Count interleaved stereo floats into device samples, with clipping. 16 bits may add dither;
// with quantize on, each stereo pair shares one dither value.
void ConvertTo8Bit(const float* Source, uint8_t* Target, int32_t Count);
void ConvertTo16Bit(const float* Source, int16_t* Target, int32_t Count, const OutputConversion& Settings,
                    DitherNoise& Noise);
void ConvertTo32Bit(const float* Source, int32_t* Target, int32_t Count);

} // namespace engine
