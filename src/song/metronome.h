#pragma once

// The click on every beat: the rack's click sound or a MIDI note, with an optional accent.

#include <cstdint>
#include <string>

#include "foundation/streams.h"

class TCustomSynthMaster;

namespace song {

class PlaybackPort;

// What the click needs of the song it belongs to.
class MetronomeOwner {
public:
    virtual int32_t TicksPerQuarter() const = 0;
    virtual bool MetronomeActive() const = 0;
    virtual TCustomSynthMaster* Rack() const = 0;
    virtual PlaybackPort* Playback() const = 0;

protected:
    ~MetronomeOwner() = default;
};

} // namespace song

class TMetronome {
public:
    static constexpr uint16_t kVersion = 3;

    explicit TMetronome(song::MetronomeOwner* owner = nullptr) : FOwner(owner) {}

    void SetDefaults();
    void Reset(int32_t tick);
    void Tick(int32_t tick);
    void WriteChunk(TStream& s) const;
    // The bytes consumed; a different tag consumes nothing and changes nothing.
    int64_t ReadChunk(TStream& s);
    bool LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName) const;
    void UpdateSynth(bool reload);

    song::MetronomeOwner* Owner() const { return FOwner; }

    int32_t BeatCounter = 0;
    int32_t NextClick = 0;
    int32_t ClickEnd = 0;
    std::string WaveFile;
    int16_t CountInRecordBeats = 4;
    int16_t CountInPlayBeats = 4;
    int16_t AccentEvery = 4;
    int16_t Duration = 10;
    int16_t WaveSpeed = 100;
    int16_t WaveVolume = 25;
    // -24..127 by note name; a note below 0 sends nothing.
    int8_t Note = 42;
    uint8_t Channel = 10;
    uint8_t Port = 1;
    uint8_t Velocity = 100;
    uint8_t UseMidiNote = 0;
    uint8_t OnForRecording = 1;
    uint8_t OnForPlayback = 0;
    uint8_t Accent = 0;
    uint8_t CountInForPlayback = 0;
    uint8_t CountInForRecording = 0;
    uint8_t OnWhenNotPlaying = 0;

private:
    song::MetronomeOwner* FOwner;
};
