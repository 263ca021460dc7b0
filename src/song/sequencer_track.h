#pragma once

// The leaf of the track tree that makes sound: an output (a MIDI port and channel or a rack
// card), its bank and patch, the mix values the clock applies, and the clips on its row.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "song/event_list.h"
#include "song/track_clip.h"
#include "song/track_tree.h"

class TOfflineTrack;
class TSequencer;
class TSequencerTrack;

namespace song {
class PlaybackPort;
class SongCard;
} // namespace song

namespace song {
// The settings of the audio source a track records from, as the record options give them.
struct RecordSource {
    int16_t Kind = 0; // 1 audio input, 2 synth card
    std::vector<uint8_t> Settings;
    friend bool operator==(const RecordSource&, const RecordSource&) = default;
};
inline constexpr int16_t kSourceAudioInput = 1;
inline constexpr int16_t kSourceSynth = 2;
} // namespace song

enum TTrackType : uint8_t { ttMidi = 0, ttSynth = 1, ttMixer = 2 };

namespace song {
inline constexpr int32_t kMidiPortCount = 16;
inline constexpr int32_t kTrkSVersion = 6;
} // namespace song

class TSequencerTrack : public TTrackObject {
public:
    static constexpr int32_t kMaxBank = 16383;

    explicit TSequencerTrack(TSequencerTracks* tracks, song::SequencerLink* sequencer = nullptr);
    ~TSequencerTrack() override;

    void ProcessChanges() override;
    void GetName(std::string& text) const override;
    void ClearTrackObject() override;
    int64_t LoadFromStream(TStream& s) override;
    int64_t SaveToStream(TStream& s) override;
    void AddTrackObject(TTrackObject* object) override;
    void ResetAtPosition(int32_t position) override;
    void SelectAllClips(bool value) override;
    void SelectClipsInRange(int32_t from, int32_t to, int32_t mode, bool value) override;
    TTrackClip* GetClipById(int32_t id) const override;
    bool IsClipIdFree(int32_t id) const override;
    void CollectClipIds(std::unordered_set<int32_t>& ids) const override;
    void ClearClipMarks() override;
    void ReleaseClipCaches() override;
    // 16 bits in the song: numbers past its range stay at its end, so the tracks keep their order.
    void SetTrackNumber(int32_t number) override
    {
        TrackNumber = int16_t(std::clamp<int32_t>(number, INT16_MIN, INT16_MAX));
    }
    void AssignFrom(const TSequencerTrack& other, bool copyEvents, bool copyNameLists);

    // The sequencer of the track list; null for a track outside a song.
    TSequencer* Owner() const;
    // The output of the song the track belongs to; null when nothing plays it.
    song::PlaybackPort* Playback() const;

    // Settings: output settings set the output mark, mix settings the mix mark.
    void SetMIDIChannel(int16_t v);
    void SetPort(int16_t v);
    void SetBank(int16_t v);
    void SetPatch(int16_t v);
    void SetInChannel(int16_t v);
    void SetInPort(int32_t v);
    void SetInPortType(uint8_t v);
    void SetBankSelectMethod(uint8_t v);
    void SetPan(int16_t v);
    void SetVolume(int16_t v);
    void SetTrackAmp(int16_t v);
    void SetTimeAdd(int32_t v);
    void SetTransPose(int16_t v);
    void SetVelAdd(int16_t v);
    void SetDrumTrack(bool v);
    void SetTrackType(TTrackType v);
    // An id the song's frozen tracks do not have becomes -1; without that list it is kept.
    void SetOfflineTrackId(int32_t id);
    void SetOfflineTrack(TOfflineTrack* track);
    // The frozen track named by OfflineTrackId; null when none.
    TOfflineTrack* OfflineTrack() const;

    // Clips: a new empty clip, one on a new pattern at a position, removal with freeing.
    TTrackClip* AddClip();
    TTrackClip* AddClipAt(int32_t position, int32_t audioFileId);
    void RemoveClip(TTrackClip* clip);

    // Output and input selection: 16 MIDI ports, then the rack's cards.
    TTrackType GetOutputNames(std::vector<std::string>& list) const;
    void SetOutputIndex(int32_t index);
    int32_t GetOutputIndex() const;
    void GetInPortNames(std::vector<std::string>& list) const;
    int32_t GetInPortIndex();
    void SetInPortIndex(int32_t index);

    void ResolveOutput();
    void ValidatePlugin();
    void ResolveBankSelectMode();

    void SendNoteOn(int32_t key, int32_t velocity, int32_t audioFileId);
    void SendNoteOff(int32_t key);
    void SendShortMessage(int32_t status, int32_t data1, int32_t data2);
    void SendProgramChange();
    void TrackAllNotesOff();
    // Delivers a card event inside the card's lock; values that do not fit send nothing.
    void SendCardEvent(int32_t kind, int32_t number, int32_t value, int32_t channel);

    bool IsAudioTrack() const;
    bool IsAudioChannelTrack() const;
    bool IsAudioRecordTrack() const { return RecordArm && IsAudioTrack() && !Mute; }
    // Takes MIDI input: armed, not muted, no audio track.
    bool CanMidiIn() const { return !Mute && RecordArm && !IsAudioTrack(); }
    // Audio tracks: note lengths from the repository's files; notes sounding at the play
    // position start again from where they would be.
    // Kept for its callers: audio notes follow their files after the repository changes.
    void UpdateAudioFileEvents();
    // Kept for its callers: notes sounding at the play position start again.
    void ChaseNotes();
    void ShowPluginEditor();

    int32_t OfflineTrackId = -1;
    int16_t Patch = -1;
    int16_t Volume = 100;
    int16_t TrackAmp = 1000;
    int16_t Pan = 64;
    uint8_t InPortType = 0;
    int32_t InPort = 0;
    int16_t InChannel = 0;
    int16_t Bank = -1;
    int16_t Port = 1;
    int16_t MIDIChannel = 0;
    TTrackType TrackType = ttSynth;
    int16_t TransPose = 0;
    int32_t TimeAdd = 0;
    int16_t VelAdd = 0;
    uint8_t DrumTrack = 0;
    uint8_t BankSelectMethod = 0;
    TTrackEventList Events;

    song::SongCard* Plugin = nullptr;
    float AmpFactor = 1.0f;
    uint8_t BankSelectMode = 1;
    int16_t TrackNumber = 0;
    int16_t InputSource = 0;
    song::RecordSource RecordSourceSettings;
    TTrackClips Clips;
    TTrackClips PlayingClips;
    int32_t NextClipIndex = 0;
    // Clips [CuedClipIndex, NextClipIndex) have started but join PlayingClips only once the
    // window reaches them; WaitingClips counts those of them that wait.
    int32_t CuedClipIndex = 0;
    int32_t WaitingClips = 0;
    // The take being recorded; the play-back does not play it.
    TTrackClip* RecordClip = nullptr;
    uint8_t EventsChanged = 0;
    uint8_t EditMark = 0;

private:
    template <typename T> void SetOutputField(T& field, T value);
    template <typename T> void SetMixField(T& field, T value);
    int32_t ChannelOf(int32_t audioFileId) const;
};

namespace song {
// The factory the folder reader uses for tracks.
TTrackObject* MakeSequencerTrack(TSequencerTracks* tracks, SequencerLink* sequencer);
// TrackAmp of a stored level (track files before version 6).
int16_t TrackAmpFromLevel(int16_t stored);
float AmpFactorOf(int16_t trackAmp);
} // namespace song
