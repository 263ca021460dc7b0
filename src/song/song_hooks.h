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
class TTrackMaster;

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
    // The clip composer's window of a track master, made on first use: given the clip and
    // shown, then composing at once with argument "" (a new groove) or "last" unless the
    // argument is null. ComposerShown tells whether the window is up; ReleaseComposer lets
    // it go with its master. While empty the compose commands do nothing.
    std::function<void(TTrackMaster& master, TTrackClip& clip, const char* compose)> ComposeClip;
    std::function<bool(TTrackMaster& master)> ComposerShown;
    std::function<void(TTrackMaster& master)> ReleaseComposer;
};
SongHooks& Hooks();

} // namespace song
