#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class IWaveEditor;
class TWaveFile;

namespace files {

// What audio documents ask of the editor windows, the export dialog and the edit commands,
// which are built above them. Filled at start-up; each may stay empty.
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
};
FileHooks& Hooks();

} // namespace files
