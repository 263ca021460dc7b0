#pragma once

// The play-back of an audio clip's wave, made on the wave's document by the wave editing
// code; until that fills song::Hooks().CreatePlayBuffer, clips play no audio.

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
    // GUI thread: the sample play jumps back to at a loop's wrap, or where the clip starts.
    virtual void SetCue(int64_t sample) { (void)sample; }
    // While nothing renders the buffer: reads ahead from the sample play will start at.
    virtual void Prime(int64_t sample) { (void)sample; }
    // GUI thread: waits until the primed and cued frames are there; false after timeoutMs.
    virtual bool WaitPrimed(int32_t timeoutMs) { return (void)timeoutMs, true; }
    // Blocks that played silence because the frames were not read yet.
    virtual uint64_t Underruns() const { return 0; }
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

// Null while the song's hooks make none.
std::unique_ptr<WavePlayBuffer> NewPlayBuffer(TWaveFile& document);

} // namespace song
