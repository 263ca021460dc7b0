#include "playback/frozen_clip_player.h"

#include <cmath>

#include "audiofiles/play_buffer.h"
#include "audiofiles/wave_document.h"
#include "foundation/global_section.h"
#include "song/offline_tracks.h"

namespace song {

FrozenClipPlayer::FrozenClipPlayer() = default;
FrozenClipPlayer::~FrozenClipPlayer() = default;

void FrozenClipPlayer::Prepare(TOfflineTracks& tracks)
{
    Table table;
    for (int32_t t = 0; t < tracks.Count(); ++t) {
        TOfflineTrack& track = *tracks.GetTrack(t);
        for (int32_t c = 0; c < track.Count(); ++c) {
            TOfflineClip* clip = track.GetClip(c);
            if (!clip->Readable()) continue;
            auto buffer = std::make_unique<TWaveFilePlayBuf>(*clip->File);
            // A live block never waits for the disk; an offline render reads in place.
            buffer->EnableStreaming();
            table[clip] = {&tracks, clip->File.get(), std::move(buffer)};
        }
    }
    SwapOwner(tracks, table);
}

void FrozenClipPlayer::Release(TOfflineTracks& tracks)
{
    Table none;
    SwapOwner(tracks, none);
}

void FrozenClipPlayer::SwapOwner(const TOfflineTracks& Owner, Table& table)
{
    {
        std::lock_guard lock(GlobalSection);
        // Other songs' entries move over node by node.
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            const auto next = std::next(it);
            if (it->second.Owner != &Owner) table.insert(buffers_.extract(it));
            it = next;
        }
        buffers_.swap(table);
    }
    // Owner's old buffers go when table does, outside the lock.
}

void FrozenClipPlayer::Clear()
{
    Table none;
    Swap(none);
}

void FrozenClipPlayer::Swap(Table& table)
{
    {
        std::lock_guard lock(GlobalSection);
        buffers_.swap(table);
    }
    // The old buffers go when table does, outside the lock.
}

TWaveFilePlayBuf* FrozenClipPlayer::Find(const TOfflineClip& clip) const
{
    const auto at = buffers_.find(&clip);
    // A clip made where a freed one stood is not the one the buffer plays.
    if (at == buffers_.end() || at->second.Document != clip.File.get()) return nullptr;
    return at->second.Buffer.get();
}

int32_t FrozenClipPlayer::FileRate(const TOfflineClip& clip)
{
    return clip.File ? int32_t(clip.File->Info().WaveFormat.nSamplesPerSec) : 0;
}

void FrozenClipPlayer::SetPosition(TOfflineClip& clip, int64_t sample)
{
    TWaveFilePlayBuf* buffer = Find(clip);
    if (!buffer) return;
    // PrepareClip left the step from the file's rate to the rack's.
    if (clip.RateStep > 0) buffer->SetTargetRate(int32_t(std::lround(FileRate(clip) / clip.RateStep)));
    buffer->SetPosition(double(sample));
}

void FrozenClipPlayer::RenderBlock(TOfflineClip& clip, float volume, AudioInputBuffers& buffers)
{
    TWaveFilePlayBuf* buffer = Find(clip);
    if (!buffer || !buffers.Left || !buffers.Right || buffers.Frames <= 0) return;
    buffer->FVolume = volume;
    if (buffers.First)
        buffer->RenderReplace(buffers.Left, buffers.Right, buffers.Frames);
    else
        buffer->RenderAdd(buffers.Left, buffers.Right, buffers.Frames);
}

} // namespace song
