#pragma once

// The play-back of an audio clip's wave, made on the wave's document by the wave editing
// code; until that installs its factory, clips play no audio.

#include <cstdint>
#include <functional>
#include <memory>

class TWaveFile;

namespace song {

class WavePlayBuffer {
public:
    virtual ~WavePlayBuffer() = default;
    // Forgets the play state and sets the resampling for the rack's rate.
    virtual void Reset(int32_t rackRate) = 0;
    virtual void SetPosition(int64_t sample) = 0;
    virtual void Stop() = 0;
};

using PlayBufferFactory = std::function<std::unique_ptr<WavePlayBuffer>(TWaveFile& document)>;
void SetPlayBufferFactory(PlayBufferFactory factory);
// Null without a factory.
std::unique_ptr<WavePlayBuffer> NewPlayBuffer(TWaveFile& document);

} // namespace song
