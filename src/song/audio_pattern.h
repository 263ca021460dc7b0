#pragma once

// A pattern that plays an entry of the song's audio pool, whole or a region of it.

#include <cstdint>
#include <string>

#include "song/pattern.h"

class TCanvas;
class TSeqWave;
struct KRect;

class TAudioPattern : public TPattern {
public:
    explicit TAudioPattern(song::SequencerLink* owner = nullptr) : TPattern(owner) {}

    void DoChange() override;
    int64_t LoadFromStream(TStream& s) override;
    int64_t SaveToStream(TStream& s) override;
    std::string GetName() const override;
    bool IsAudioPattern() const override { return true; }
    int32_t AudioFileId() const override { return WaveId; }
    void DetachAudioFile() override { SetWaveId(-1); }

    void SetWaveId(int32_t id);
    void SetRegion(int32_t start, int32_t end);
    void SetUseRegion(bool flag);
    void ResolveWave();
    void UpdateLength();
    // Kept for its callers: the wave the pattern resolved.
    TSeqWave* GetWave() const { return Wave; }
    void EditWave();
    // The file's waveform between the two samples across rect, fitted to its height, in the
    // canvas's pen; nothing without a file.
    void PaintWave(TCanvas& canvas, const KRect& rect, int64_t fromSample, int64_t toSample,
                   const KRect& clipRect) const;
    // Ticks the audio covers when it starts at the tick.
    int32_t TicksCovered(int32_t fromTick) const;
    // Samples of the file between two ticks of the song.
    int32_t SamplesBetween(int32_t tickA, int32_t tickB) const;

    TSeqWave* Wave = nullptr;
    int32_t WaveId = -1;
    uint32_t LengthMs = 0;
    int32_t RegionEnd = 0;
    int32_t RegionStart = 0;
    uint8_t UseRegion = 0;
};

namespace song {
// Lets pattern lists make audio patterns; the sequencer installs it once.
void InstallAudioPatterns();
// Set when a pattern cannot find its pool entry; the project reader clears and reports it.
bool MissingAudio();
void SetMissingAudio(bool value);
// Milliseconds of a tick and back on the link's tempo map (100 beats per minute without one).
int32_t TickToMs(SequencerLink* link, int32_t tick);
int32_t MsToTick(SequencerLink* link, int32_t ms);
} // namespace song
