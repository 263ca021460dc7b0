#pragma once

// Plays the documents of frozen clips into the master card's input. The play buffers are
// made on the GUI thread (Prepare) so that the audio thread only looks them up. They read
// their documents from the disk thread: whoever frees frozen clips calls Prepare (or Clear)
// first, and the player goes before the song.

#include <memory>
#include <unordered_map>

#include "song/wave_play_buffer.h"

class TOfflineTracks;
class TWaveFile;
class TWaveFilePlayBuf;

namespace song {

class FrozenClipPlayer final : public FrozenPlayer {
public:
    FrozenClipPlayer();
    ~FrozenClipPlayer() override;
    // GUI thread, after frozen tracks changed: the new buffers of those tracks are made aside
    // and swapped in under the sequencer lock, so a block never sees a half-built table; other
    // songs' frozen tracks keep theirs.
    void Prepare(TOfflineTracks& tracks);
    // GUI thread, before frozen clips are freed: the buffers streaming from those tracks' files
    // go first.
    void Release(TOfflineTracks& tracks);
    void Clear();
    int32_t FileRate(const TOfflineClip& clip) override;
    void SetPosition(TOfflineClip& clip, int64_t sample) override;
    void RenderBlock(TOfflineClip& clip, float volume, AudioInputBuffers& buffers) override;

private:
    TWaveFilePlayBuf* Find(const TOfflineClip& clip) const;
    struct Entry {
        const TOfflineTracks* Owner;
        const TWaveFile* Document;
        std::unique_ptr<TWaveFilePlayBuf> Buffer;
    };
    using Table = std::unordered_map<const TOfflineClip*, Entry>;
    void Swap(Table& table);
    // Table takes the place of Owner's entries.
    void SwapOwner(const TOfflineTracks& Owner, Table& table);
    Table buffers_;
};

} // namespace song
