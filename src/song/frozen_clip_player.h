#pragma once

// Plays the documents of frozen clips into the master card's input. The play buffers are
// made on the GUI thread (Prepare) so that the audio thread only looks them up.

#include <memory>
#include <unordered_map>

#include "song/wave_play_buffer.h"

class TOfflineTracks;
class TWaveFilePlayBuf;

namespace song {

class FrozenClipPlayer final : public FrozenPlayer {
public:
    FrozenClipPlayer();
    ~FrozenClipPlayer() override;
    // GUI thread, after frozen tracks changed: the new buffers are made aside and swapped in
    // under the sequencer lock, so a block never sees a half-built table.
    void Prepare(TOfflineTracks& tracks);
    int32_t FileRate(const TOfflineClip& clip) override;
    void SetPosition(TOfflineClip& clip, int64_t sample) override;
    void RenderBlock(TOfflineClip& clip, float volume, AudioInputBuffers& buffers) override;

private:
    TWaveFilePlayBuf* Find(const TOfflineClip& clip) const;
    std::unordered_map<const TOfflineClip*, std::unique_ptr<TWaveFilePlayBuf>> buffers_;
};

// The program's player: installed once at start-up, then prepared whenever a freeze made or
// removed frozen tracks. Prepare does nothing before the install.
void InstallFrozenClipPlayer();
void PrepareFrozenClips(TOfflineTracks& tracks);

} // namespace song
