/*
 * Adapts a document's streaming play buffer to the interface song clips render through, and
 * installs a factory that builds one adapter per call. Calls pass straight to the wrapped buffer,
 * with sample positions turned into doubles on the way. Rendering either replaces or adds to the
 * caller's channels, as each block asks.
 */
#include "playback/clip_play_buffer.h"

#include <memory>

#include "audiofiles/play_buffer.h"
#include "song/song_hooks.h"
#include "song/wave_play_buffer.h"

namespace {

class ClipPlayBuffer final : public song::WavePlayBuffer {
public:
    // Clips render on the audio thread: their frames come from the disk thread's read-ahead.
    explicit ClipPlayBuffer(TWaveFile& document) : FBuffer(document) { FBuffer.EnableStreaming(); }

    void Reset(int32_t rackRate) override
    {
        FBuffer.Release();
        FBuffer.SetTargetRate(rackRate);
    }
    void SetPosition(int64_t sample) override { FBuffer.SetPosition(double(sample)); }
    void Stop() override { FBuffer.Release(); }
    void SetGains(float gain, float left, float right) override
    {
        FBuffer.FVolume = gain;
        FBuffer.FLeftGain = left;
        FBuffer.FRightGain = right;
    }
    void SetCue(int64_t sample) override { FBuffer.SetCue(double(sample)); }
    void Prime(int64_t sample) override { FBuffer.Prime(double(sample)); }
    bool WaitPrimed(int32_t timeoutMs) override { return FBuffer.WaitForStream(timeoutMs); }
    uint64_t Underruns() const override { return FBuffer.Underruns(); }
    void RenderBlock(song::AudioInputBuffers& buffers) override
    {
        // A missing channel or an empty block leaves the caller's memory untouched.
        if (!buffers.Left || !buffers.Right || buffers.Frames <= 0) return;
        // The first source overwrites whatever the channels held; later ones must add, or they
        // would erase it.
        if (buffers.First)
            FBuffer.RenderReplace(buffers.Left, buffers.Right, buffers.Frames);
        else
            FBuffer.RenderAdd(buffers.Left, buffers.Right, buffers.Frames);
    }

private:
    TWaveFilePlayBuf FBuffer;
};

} // namespace

void song::InstallClipPlayBuffers()
{
    // The lambda captures nothing, so it stays valid after this function returns.
    Hooks().CreatePlayBuffer = [](TWaveFile& document) -> std::unique_ptr<WavePlayBuffer> {
        return std::make_unique<ClipPlayBuffer>(document);
    };
}
