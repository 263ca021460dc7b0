#pragma once

// The process-wide audio record settings of the song's recorder and the rules of the
// dialog that edits them before a recording.

#include <cstdint>
#include <string>
#include <vector>

#include "soundengine/recorders.h"

namespace tools {

inline constexpr const char* kRecordSection = "SEQRECORD";
inline constexpr const char* kJustMidiItem = "Don't Record Audio, Just Record MIDI Events";
inline constexpr const char* kDefaultPrefix = "Take";
// The kind of a source opened through a provider such as a sound-input card.
inline constexpr int16_t kProviderSourceKind = 2;

struct AudioRecordSettings {
    int32_t DefaultSourceIndex = 1;
    TXRecordSource DefaultSource{}; // all zero while audio is not recorded
    std::string Prefix = kDefaultPrefix;
    uint8_t PrefixOption = 0;
    std::string RecordFolder;
    uint8_t Channels = 0;
    uint8_t Bits = 0;
    bool Normalize = true;
    bool ResetRecordSource = false;
    bool AdjustPluginLatency = false;
};

AudioRecordSettings& RecordSettings();
// The keyed settings, each with its current value as default.
void LoadRecordOptions();

// The chooser's rows: the MIDI-only row, then every source.
std::vector<std::string> RecordSourceItems(const TXRecordSources& sources);
// An index outside the rows starts the chooser at the MIDI-only row.
int32_t ChooserStart(int32_t index, const TXRecordSources& sources);
bool LatencyOptionShown(bool hasSoundInput, int32_t item, const TXRecordSources& sources);

// What the dialog's controls hold when "Record..." is pressed.
struct RecordChoices {
    int32_t SourceItem = 0;
    std::string Folder;
    std::string Prefix;
    uint8_t PrefixOption = 0;
    uint8_t Channels = 0;
    uint8_t Bits = 0;
    bool Normalize = true;
    bool ResetRecordSource = false;
    bool LatencyShown = false;
    bool AdjustPluginLatency = false;
};
// Stores the choices into the settings and the settings file; creates the folder.
void StoreRecordChoices(const RecordChoices& choices, const TXRecordSources& sources);

} // namespace tools
