#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TPattern;
class TSeqWaves;
class TSequencerTracks;
class TTrackObject;
class TWaveFile;

class TSequencer;
class TTrackClip;

namespace song {

class PoolWindow;
class SequencerLink;
class WavePlayBuffer;

// What the song model asks of the kinds that are built after it (the sequencer's tracks, audio
// patterns, clip play-back) and of its windows. Filled at start-up; each may stay empty.
struct SongHooks {
    // Makes audio patterns (file id below 0: none); while empty, lists hold MIDI patterns only.
    std::function<TPattern*(SequencerLink* owner, int32_t audioFileId)> CreateAudioPattern;
    // Makes the sequencer tracks of a folder's file; the sequencer sets it. While empty,
    // folders read no tracks.
    std::function<TTrackObject*(TSequencerTracks* tracks, SequencerLink* sequencer)> CreateTrack;
    // The "Audio Files" window of a pool; the pool owns it once shown.
    std::function<std::unique_ptr<PoolWindow>(TSeqWaves& pool)> CreatePoolWindow;
    // The play buffer of an audio clip's document; while empty, clips play nothing.
    std::function<std::unique_ptr<WavePlayBuffer>(TWaveFile& document)> CreatePlayBuffer;
    // The sampler reloads its view of the song; while empty there is no sampler to ask.
    std::function<void()> SamplerRefresh;
    // A clip's own event list window: shown (true when it is open) and closed. While empty no
    // clip has one.
    std::function<bool(TSequencer& sequencer, TTrackClip& clip)> ShowClipEventList;
    std::function<void(TTrackClip& clip)> CloseClipEventList;
};
SongHooks& Hooks();

} // namespace song
