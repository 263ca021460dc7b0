#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class IWaveEditor;
class TAudioFormat;
class TWaveFile;
struct TBladeConfig;
struct TLameConfig;
struct TSndFileInfo;
struct TVorbisOptions;
struct TWaveFormatEx;

namespace files {

// What audio files and documents ask of the windows and dialogs and of the edit commands, which
// are built above them. Filled at start-up; each may stay empty, and an empty dialog answers
// false (cancel).
struct FileHooks {
    // Makes a document's editor window in the given editor mode; null when none can be made.
    std::function<std::unique_ptr<IWaveEditor>(TWaveFile& document, int32_t mode)> CreateEditor;
    // Saves a document in a format the user picks (the export dialog); forcedFormat -1 for none.
    std::function<bool(TWaveFile& document, int32_t forcedFormat)> ExportToFormat;
    // The edits that redo re-runs but that live with the edit commands; a redo whose edit is
    // not installed does nothing.
    std::function<bool(TWaveFile&, int64_t start, int64_t end, float factor)> ChangeSpeed;
    std::function<bool(TWaveFile&, int64_t start, int64_t end, const float levels[4])> FadeRegion;
    std::function<bool(TWaveFile&, int64_t start, int64_t end)> FadeIn;
    std::function<bool(TWaveFile&, int64_t start, int64_t end)> FadeOut;
    std::function<bool(TWaveFile&, int64_t start, int64_t end, int32_t count)> RepeatRegion;

    // The format option dialogs; true on OK.
    std::function<bool(TWaveFormatEx&)> AudioFileFormat;
    // The "Format" dialog of the format of new files, and "Convert Sample Type" of the target
    // of a conversion; true on OK.
    std::function<bool(TWaveFormatEx&)> NewFileFormat;
    std::function<bool(TWaveFormatEx&)> ConvertFormat;
    std::function<bool(TBladeConfig&)> BladeOptions;
    std::function<bool(TLameConfig&)> LameOptions;
    std::function<bool(TVorbisOptions&)> OggOptions;
    std::function<bool(TSndFileInfo&)> SndFileFormat;
    // Chooses a compressed WAV format; the format holds the current one on entry.
    std::function<bool(TWaveFormatEx&)> AcmChooser;
    std::function<bool(TAudioFormat&)> ExportFormat;

    // The wave editor's About window and options dialog; ShowOptions answers true for OK.
    std::function<void()> ShowAbout;
    std::function<bool()> ShowOptions;
};
FileHooks& Hooks();

} // namespace files
