#pragma once

// The play-back of an audio clip's wave, made on the wave's document by the wave editing
// code; until that installs its factory, clips play no audio.

#include <cstdint>
#include <functional>
#include <memory>

class TOfflineClip;
class TWaveFile;

namespace song {

// A card's input buffers of one block; First on the block's first request, when what is
// rendered replaces their content instead of adding to it.
struct AudioInputBuffers {
    float* Left = nullptr;
    float* Right = nullptr;
    int32_t Frames = 0;
    bool First = false;
};

class WavePlayBuffer {
public:
    virtual ~WavePlayBuffer() = default;
    // Forgets the play state and sets the resampling for the rack's rate.
    virtual void Reset(int32_t rackRate) = 0;
    virtual void SetPosition(int64_t sample) = 0;
    virtual void Stop() = 0;
    // The track's gain and the channel strip's left and right gains.
    virtual void SetGains(float gain, float left, float right) { (void)gain, (void)left, (void)right; }
    virtual void RenderBlock(AudioInputBuffers& buffers) { (void)buffers; }
};

// Plays the documents of frozen clips; the wave editing code installs it.
class FrozenPlayer {
public:
    virtual ~FrozenPlayer() = default;
    virtual int32_t FileRate(const TOfflineClip& clip) = 0;
    virtual void SetPosition(TOfflineClip& clip, int64_t sample) = 0;
    virtual void RenderBlock(TOfflineClip& clip, float volume, AudioInputBuffers& buffers) = 0;
};
// Not owned; null: frozen tracks play nothing.
void SetFrozenPlayer(FrozenPlayer* player);
FrozenPlayer* GetFrozenPlayer();

using PlayBufferFactory = std::function<std::unique_ptr<WavePlayBuffer>(TWaveFile& document)>;
void SetPlayBufferFactory(PlayBufferFactory factory);
// Null without a factory.
std::unique_ptr<WavePlayBuffer> NewPlayBuffer(TWaveFile& document);

} // namespace song
