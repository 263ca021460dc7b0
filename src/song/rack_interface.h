#pragma once

// How the song sees the synth rack and its cards: a narrow interface that the rack and the
// card base implement, so the song model needs neither.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/dsp_control.h"
#include "plugins/controller_state.h"
#include "song/wave_play_buffer.h"

class TStream;

class TSequencer;

namespace song {

// A rack card as the song uses it.
class SongCard {
public:
    virtual ~SongCard() = default;
    virtual int32_t RackNumber() const = 0;
    virtual std::string DisplayName() const = 0;
    virtual std::string LibraryName() const = 0;
    // Both are called inside the card's lock (CardLock).
    virtual void ReceiveConnectedMidi(const TCardMidiEvent& event) = 0;
    virtual void ReceiveConnectedMidiData(const TCardMidiEvent& event, const uint8_t* bytes, size_t count) = 0;
    virtual void CardAllNotesOff(int32_t channel) = 0;
    // Without the card's lock: its all-notes-off on that channel. A card that live blocks run
    // may leave it to the start of its next block, before that block's notes.
    virtual void SendAllNotesOff(int32_t channel);
    virtual bool IsAudioPlayingCard() const { return false; }
    virtual bool IsAudioChannelCard() const { return false; }
    // False when the card refuses edits of the song right now.
    virtual bool AllowsEdit() { return true; }
    virtual void LockCard() = 0;
    virtual void UnlockCard() = 0;
    // The block's input buffers of a channel of a card that takes audio; false without.
    virtual bool GetAudioInputBuffers(int32_t block, int32_t channel, AudioInputBuffers& buffers)
    {
        (void)block, (void)channel, (void)buffers;
        return false;
    }
    // Maps a controller of a rack saved by an older version onto the card's parameters.
    virtual void RemapController(int32_t kind, int32_t number) { (void)kind, (void)number; }
    // A card that answers every MIDI channel, and what plays on one of them (empty for none).
    virtual bool IsMultiChannel() const { return false; }
    virtual std::string ChannelInstrumentName(int32_t channel) const
    {
        (void)channel;
        return {};
    }
    virtual void ChannelStripGains(int32_t channel, float& left, float& right) const
    {
        (void)channel;
        left = right = 1.0f;
    }
};

class CardLock {
public:
    explicit CardLock(SongCard& card) : card_(card) { card_.LockCard(); }
    ~CardLock() { card_.UnlockCard(); }
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

private:
    SongCard& card_;
};

inline void SongCard::SendAllNotesOff(int32_t channel)
{
    CardLock lock(*this);
    CardAllNotesOff(channel);
}

// A rack entry is a cell that stays put for the card's life.
using PluginHandle = SongCard*;

} // namespace song

class TCustomSynthMaster : public TDSPControl {
public:
    virtual song::SongCard* GetCardByNumber(int32_t) { return nullptr; }
    virtual song::PluginHandle* GetEntryByNumber(int32_t) { return nullptr; }
    virtual bool ContainsCard(const song::SongCard*) { return false; }
    virtual void ListCards(std::vector<std::string>& list) { list.clear(); }
    virtual std::string CardName(int32_t) { return {}; }
    virtual bool CanEdit() { return true; }
    // The rack's master card, which takes the frozen tracks' audio; null without one.
    virtual song::SongCard* MasterCard() { return nullptr; }
    virtual bool HasSoundInputCard() { return false; }
    virtual void RecordingStopped() {}
    // Every card's all-notes-off.
    virtual void AllNotesOff() {}
    // Brings the rack's windows up to date after the song changed it.
    virtual void RefreshRack() {}
    // The song's audio files were read: cards that play them open them again.
    virtual void AudioFilesChanged() {}

    // The rack's own operations the song calls.
    virtual void ShowPluginEditor(int32_t, int32_t) {}
    // The controller map of the card on that port.
    virtual void ShowControllerMap(int32_t) {}
    virtual void SeekCard(song::SongCard*, int32_t) {}
    virtual void ReloadClick(const std::string&) {}
    virtual void UpdateClick(int16_t, int16_t) {}
    virtual void MetronomeClick(float) {}
    virtual void MetronomeClickOff() {}

    // Card creation: the library behind a menu name (empty for none), a free port, the
    // automatic connection of new cards, a new card on a port, and its wiring to the master.
    virtual std::string LibraryNameOfMenu(const std::string&) { return {}; }
    virtual int32_t NewPort() { return -1; }
    virtual bool AutoConnect() const { return false; }
    virtual void SetAutoConnect(bool) {}
    virtual bool CreateCard(const std::string&, int32_t) { return false; }
    virtual void ConnectToMaster(song::SongCard*) {}

    // The rack section of a project file. Reading parses the whole section before the rack
    // changes and throws EReadError on a damaged one, leaving the rack as it was.
    virtual void WriteRackSection(TStream&) {}
    virtual void ReadRackSection(TStream&) {}
    // Asked before a save: false, with the reason in Why, when the rack does not answer in
    // time (a card holds it and would freeze the save), so that no song goes without its rack.
    virtual bool RackAnswers(std::string& /*Why*/) { return true; }
    // The caption of the card whose plug-in does not answer now, when a save can store its state
    // as last stored in its place; "" when the rack answers or no card of its is known.
    virtual std::string CardNotAnswering() { return {}; }
    // The rack section without waiting for the rack: the card that does not answer with its
    // state as last stored (loaded or saved), the others as they are.
    virtual void WriteRackSectionWithout(TStream& Stream) { WriteRackSection(Stream); }
    // Asked before a GUI command that holds the engine off (which waits for a block a hung card
    // never ends): false when the rack does not answer in time; the user has then been told
    // which card does not, and the command must change nothing.
    virtual bool AnswersCommand() { return true; }
    // True when the rack changed since it was last saved or loaded.
    virtual bool RackModified() const { return false; }
    virtual void SetRackModified(bool) {}
    // The play clock's block routine, run by the rack once per engine block with the blocks
    // it counts (1). The rack's own declarations of the same signature override these.
    virtual void SetBlockCallback(void (*)(void* data, int32_t blocks), void*) {}
    virtual void ClearBlockCallback() {}
    // Hands a code and a value to every card (the song position in ticks on a locate).
    virtual void Broadcast(int32_t, float) {}
    // TSequencer's side of the link: the song took this rack or let go of it. A rack that goes
    // first lets its song go of it, so neither keeps a pointer to the other.
    void SetLinkedSong(TSequencer* song, bool linked);
    ~TCustomSynthMaster() override;

    // Asked by the project file: moves every card's volume and pan onto the synth tracks
    // that play it (songs older than 2.02), and brings the rack back to its start state
    // (a new or loaded song, when the application's settings ask for it).
    virtual void ConvertVolumePanToTracks(TSequencer&) {}
    virtual void ResetRack() {}

protected:
    // Optional listener: a rack that tells a song's tracks of its cards follows the link.
    virtual void SongLinked(TSequencer*, bool) {}

private:
    TSequencer* linkedSong_ = nullptr;
};

namespace song {

// The rack's answers for a rack of numbered cards, over its list of entries.
class CardRack : public TCustomSynthMaster {
public:
    virtual int32_t EntryCount() const = 0;
    virtual PluginHandle* Entry(int32_t index) = 0;
    // False while a stream-to-disk run refuses edits.
    virtual bool StreamAllowsEdit() { return true; }

    SongCard* GetCardByNumber(int32_t number) override;
    PluginHandle* GetEntryByNumber(int32_t number) override;
    bool ContainsCard(const SongCard* card) override;
    void ListCards(std::vector<std::string>& list) override;
    std::string CardName(int32_t number) override;
    bool CanEdit() override;
};

} // namespace song

// Command guards: true when the command may run, otherwise the refusal is shown.
// Kept for its callers: the guard for commands barred while synced or recording.
bool CheckNotSyncOrRecording(TSequencer& sequencer);
bool CheckEditAllowed(TSequencer& sequencer);
bool CheckStoppedEditAllowed(TSequencer& sequencer);
bool CheckNotRecording(TSequencer& sequencer);
bool CheckCanReplaceSong(TSequencer& sequencer);

void BroadcastSongChanged(TSequencer& sequencer);
void NotifySongChanged(TSequencer& sequencer);
void DoTracksChange(TSequencer& sequencer);
void SetGlobalTranspose(TSequencer& sequencer, int32_t semitones);
void ResetAllTracks(TSequencer& sequencer);

namespace song {
// The snap in ticks of a snap-menu tag; 0 for a tag that opens the snap dialog.
int32_t SnapForTag(int32_t tag, int32_t ticksPerQuarter);
} // namespace song

// Sets the sequencer's snap by the tag; other tags ask through the snap dialog.
void SnapMenuClick(TSequencer& sequencer, int32_t tag);
// Pops up the clip editor's snap menu at the point, or asks through the snap dialog; false
// when the dialog is cancelled.
bool ShowSnapMenu(TSequencer& sequencer, bool asMenu, int32_t x, int32_t y);
