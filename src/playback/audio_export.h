#pragma once

// The song's audio export: the whole song, its loop, or a range played at a series of keys,
// rendered offline through the rack and written in any export format, then normalised,
// imported into the audio pool or built into a sampler instrument when asked.

#include <cstdint>
#include <functional>
#include <string>

#include "audiofiles/audio_format.h"

class TSequencer;

namespace song {
class PlayClock;
}

struct ExportAudioOptions {
    std::string FileName;
    TAudioFormat Format;
    int32_t StartTick = 0;
    int32_t EndTick = 1;
    bool WholeSong = false;
    bool PrePlay = false;
    bool Normalize = false;
    float PrePlayFraction = 0.0f;
    int32_t TailMs = 15000;
    bool AutoImport = false;
    bool AutoEdit = false;
    bool ForceAllData = false;
    bool SampleSelection = false;
    // 0: none; n: the sampler bank of MIDI bank n - 1.
    int32_t SamplerBank = 0;
    int32_t Transpose = 0;
    int32_t Spacing = 1;
    int32_t KeyMin = 0;
    int32_t KeyMax = 0;
    int32_t Reserved = 0;
    bool DeleteAfterImport = true;
};

namespace song {

// The sampler bank a sample-selection export builds its instrument in; the sampler fills it.
class ExportSamplerBank {
public:
    virtual ~ExportSamplerBank() = default;
    virtual void AddInstrument(const std::string& name) = 0;
    // Loads the file as a new sample and gives the instrument a zone of it over the keys;
    // false when the file could not be loaded.
    virtual bool AddSampleZone(const std::string& fileName, int32_t lowKey, int32_t highKey, int32_t rootKey) = 0;
    virtual void MarkModified() = 0;
};

// Where a running export stands.
struct ExportProgress {
    float Fraction = 0;    // of the range, 0..1
    int32_t TimeDone = 0;  // ms of song rendered
    int32_t TimeTaken = 0; // ms since rendering started
    int64_t BytesDone = 0; // of the target file's audio
};

// What the export asks of the layers above the song. Each may stay empty: no dialog means
// no export, no bank means no sampler import, no stop means the export runs to its end.
struct ExportHooks {
    std::function<bool(TSequencer&, ExportAudioOptions&)> ExportDialog;
    // The loaded bank of the MIDI bank, created when there is none.
    std::function<ExportSamplerBank*(TSequencer&, int32_t midiBank)> SamplerBank;
    // The export progress window's "Stop", polled every thousand blocks.
    std::function<bool()> StopRequested;
    // The export progress window: shown with the format's text when rendering starts, told
    // the progress every thousand blocks, hidden at the end. Optional listeners: without a
    // window the export runs unseen.
    std::function<void(const std::string& Format)> ShowProgress;
    std::function<void(const ExportProgress& Progress)> UpdateProgress;
    std::function<void()> HideProgress;
};
ExportHooks& ExportAudioHooks();
// The bytes of the target file's audio that a render of that many frames becomes: exact for
// wave formats, the stream's bit rate for MP3, and 16-bit samples for the other encoders,
// whose size only the encoder knows.
int64_t ExportTargetBytes(const TAudioFormat& format, int64_t frames);

struct KeyZone {
    int32_t Low, High;
};
// The keys a sampled key plays: from the previous zone's top to half way to the next key,
// the first from 0 and the last up to 127.
KeyZone SampleKeyZone(int32_t key, int32_t nextKey, int32_t keyMax, int32_t previousHigh, bool first);

// The file a sample-selection export writes for the key: "_" and the note name before the
// extension.
std::string SampleFileName(const std::string& fileName, int32_t key);

inline constexpr const char* kExportInstrumentName = "ExportInstr";

} // namespace song

// The export command: asks the dialog for the options and renders.
void ExportAudio(song::PlayClock& clock);
// Renders and writes with the options as given; false when refused or failed.
bool ExportAudioWithOptions(song::PlayClock& clock, const ExportAudioOptions& options);
