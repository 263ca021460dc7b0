#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TWaveFile;
class TundoRedo;

namespace files {

// Requests of the edit commands that run on the GUI thread's next turn, not inside a click.
inline constexpr int32_t kRequestPaste = 12217, kRequestRevert = 12218, kRequestCut = 12219, kRequestCopy = 12220,
                         kRequestDelete = 12221, kRequestUndo = 12224, kRequestRedo = 12225, kRequestCopyToFile = 12226,
                         kRequestCopyExtract = 12227;

// The commands of the edit, amplitude and loop menus.
enum class WaveCommand {
    Fade,
    FadeIn,
    FadeOut,
    Invert,
    Normalize,
    NormalizePartial,
    Quantize,
    ScaleAmplitude,
    Silence,
    AddNoise,
    Crop,
    AdjustDC,
    InsertBefore,
    InsertAfter,
    Reverse,
    Repeat,
    Speed,
    Trim,
    XFadeLoop,
    SaveLoop,
    SelectLoop,
    ClearLoop,
    Cut,
    Copy,
    CopyToFile,
    CopyExtract,
    Paste,
    Delete,
    Revert,
    ConvertFormat,
    SelectAll,
};

// The dialogs the commands ask; each may stay empty, and an empty one cancels.
struct EditDialogs {
    // Left start, left end, right start, right end; true on OK.
    std::function<bool(TWaveFile&, float levels[4])> Fade;
    // mode 0 quantize, 1 scale, 2 noise; the left and right values.
    std::function<bool(TWaveFile&, int32_t mode, float& left, float& right)> Scale;
    // The paste mode and whether the pasted audio is normalized first.
    std::function<bool(uint8_t& mode, bool& normalize)> PasteOptions;
    // The wave editor's main window opens an extracted selection as a new document; none in the studio.
    std::function<void(const std::string& fileName)> OpenExtract;
};
EditDialogs& CurrentEditDialogs();

// Fails with the selection message while play or recording is requested, or when a range is
// demanded and the selection is empty.
bool CheckSelection(TWaveFile& document, bool needRange);

// Frame k of [start, end) times start + (end - start) * k / L per channel (mono takes the left pair).
bool FadeRegion(TWaveFile& document, int64_t start, int64_t end, const float levels[4]);
bool FadeIn(TWaveFile& document, int64_t start, int64_t end);
bool FadeOut(TWaveFile& document, int64_t start, int64_t end);
// Resamples [start, end) by factor (2 doubles its length); an undo step "Speed" when withUndo.
bool ChangeSpeed(TWaveFile& document, int64_t start, int64_t end, float factor, bool withUndo);
// The region occurs count + 1 times in a row afterwards.
bool RepeatRegion(TWaveFile& document, int64_t start, int64_t end, int32_t count, TundoRedo* step);

// Runs a command with its questions and undo step; false when it did nothing.
bool RunWaveCommand(TWaveFile& document, WaveCommand command);
// A toolbar command by name, any case; false for names it does not know or may not run now.
bool ExecuteCommand(TWaveFile& document, const std::string& name);
// Queues a request for the next turn of the GUI thread; cancelled with the document.
void QueueCommandRequest(TWaveFile& document, int32_t code);
void HandleCommandRequest(TWaveFile& document, int32_t code);

// Installs the fades, speed and repeat for the document's redo.
void InstallEditCommands();

} // namespace files
