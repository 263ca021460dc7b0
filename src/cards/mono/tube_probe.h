#pragma once

// Lets tests and tools look at the Tube card's voices without knowing its class.

#include <cstdint>

namespace mono {

struct TubeVoiceView {
    uint8_t State = 2; // 0 held, 1 released, 2 free
    int32_t Key = 0;
    int32_t Age = 0;
    float TubeDelay = 0.0f;
    // Sum of squares over the ring the voice plays.
    double TubeEnergy = 0.0;
};

class TubeVoiceProbe {
public:
    virtual ~TubeVoiceProbe() = default;
    virtual TubeVoiceView TubeVoice(int32_t Index) const = 0;
    virtual int32_t SoundingVoices() const = 0;
};

} // namespace mono
