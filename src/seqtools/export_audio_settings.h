#pragma once

// What the "Export To Audio File" dialog shows and keeps, without Qt: its stored settings,
// the file name rules, the checks on Ok and the options it hands to the export.

#include <cstdint>
#include <string>

#include "playback/audio_export.h"

namespace tools {

inline constexpr const char* kExportAudioSection = "EXPORTAUDIODLG";
inline constexpr const char* kExportFormatFile = "exportformat.fmt";
inline constexpr int32_t kExportHelpContext = 1305;
// Export types of the dialog's choice.
inline constexpr int32_t kExportWholeSong = 0, kExportLoop = 1, kExportSampleSelection = 2;
// The transpose box lists -48 .. 48; the stored index 48 is the item 0.
inline constexpr int32_t kTransposeItems = 97, kTransposeZeroIndex = 48;
inline constexpr int32_t kSpacingItems = 24;
// "No sampler import" and banks 0 .. 128.
inline constexpr int32_t kSamplerBankItems = 130;
inline constexpr int32_t kKeyLowest = -24, kKeyHighest = 127;
// The range that sampling takes without asking.
inline constexpr int32_t kSamplingQuarters = 32;
// A whole-song export renders this far past the song's end.
inline constexpr int32_t kWholeSongTailQuarters = 16;

struct ExportDialogState {
    int32_t ExportWhat = kExportWholeSong;
    std::string TailText = "15";
    int32_t PrePlayPercent = 0;
    bool PrePlay = false;
    // Off until the user turns it on: an export sounds as the song played.
    bool Normalize = false;
    bool AutoImport = false;
    bool AutoEdit = false;
    bool ForceAllData = false;
    bool UseProjectFileName = false;
    std::string FileName;
    int32_t KeyMin = 0, KeyMax = 0;
    int32_t SamplerBankIndex = 0;
    int32_t SpacingIndex = 0;
    int32_t TransposeIndex = kTransposeZeroIndex;
    bool SamplerDelete = true;
};

// The settings, with the file name's default built on the wave folder.
ExportDialogState LoadExportDialogState();
void SaveExportDialogState(const ExportDialogState& state);
// "exportformat.fmt" in the user's configuration folder.
std::string ExportFormatPath();
// The stored export format. A missing, short or long file leaves the format as it is; a
// damaged record in a file of the right size reads as that record's defaults.
void LoadExportFormat(TAudioFormat& format);
// The wave folder the browse button remembers, with "/" at its end; the program's wave
// folder when none is stored.
std::string ExportWaveFolder();

// The tail's seconds; 0 when the text is not a number.
int32_t TailSeconds(const std::string& text);
// The name with the format's extension in place of its own.
std::string FixExtension(const std::string& fileName, const TAudioFormat& format);
// "Export style :- " and the style's name.
std::string StyleLine(const TAudioFormat& format);

// The answers of the checks on Ok, in their order.
enum class ExportCheck { Accept, NeedName, KeepOpen, NeedPcmForSampler, AskLongRange };
// fileExists: the named file is there (the overwrite question comes first and, answered
// with Yes, accepts at once).
ExportCheck CheckExport(const ExportDialogState& state, const TAudioFormat& format, bool fileExists,
                        bool overwriteAgreed, int32_t startTick, int32_t endTick, int32_t ticksPerQuarter);

// The export options from the dialog's state and its two times.
void FillExportOptions(const ExportDialogState& state, int32_t startTick, int32_t endTick, int32_t songEnd,
                       int32_t ticksPerQuarter, ExportAudioOptions& options);

} // namespace tools
