/*
 * Carries out the choices of the options menu: it changes the shared wave options or the settings
 * file and, where a change shows in the open document, updates its undo list, views or selection.
 * No state is kept here, so the captions read the same options and undo list that the commands
 * change. Commands that ask first return at once on No or Cancel, before anything is changed.
 * Apart from the edit position, no setter here writes to disk; the menu saves the wave options
 * after the command returns.
 */
#include "audiofiles/editor_options.h"

#include <charconv>

#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"

namespace files {

namespace {

constexpr const char* kOfflineBitsText =
    "Compressed files and optionally PCM WAV files are edited offline, or in a copy of the file. "
    "This preserves the original file until you explicitly save it. These settings specify the quality of the "
    "offline file. "
    "If you have enough disk space, choose to edit as 32 bits, because this is higher quality and "
    "you will not get clipping in the editor with 32 bits. 32 Bit offline files will take longer to load, use more "
    "disk space but provide much better quality.";

// Accepts leading spaces and then nothing but a number: " 12" gives 12, while "12x", "12 ", "+5"
// and a value too large for 32 bits give 0.
int32_t IntOrZero(const std::string& text)
{
    int32_t v = 0;
    const char* b = text.data();
    // from_chars does not skip white space itself.
    while (b < text.data() + text.size() && *b == ' ')
        ++b;
    const auto [end, ec] = std::from_chars(b, text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : 0;
}

} // namespace

void SetPlayInterpolation(int32_t tag) { WaveOptions().PlayInterpolation = uint8_t(tag); }
void SetEditPosition(int32_t tag) { IniWriteInt("Ferrolyn", "EDITPOS", tag); }
void SetRecordMode(int32_t tag) { WaveOptions().RecordMode = uint8_t(tag); }

void SetOfflineBitsOption(int32_t tag)
{
    WaveOptions().OfflineBits = tag;
    ShowInfoMessage("The new setting will take effect with any new waves loaded or created.");
}

void ExplainOfflineBits() { ShowInfoMessage(kOfflineBitsText); }

void TogglePCMDirect()
{
    WaveOptions().PCMDirect = !WaveOptions().PCMDirect;
    ShowInfoMessage("This change will take effect when the next PCM wave file is opened.");
}

void ToggleAudioUndo(TWaveFile& document)
{
    TVardisWaveOptions& o = WaveOptions();
    o.AudioUndoEnabled = !o.AudioUndoEnabled;
    // Only switching off touches the document. Its steps are cleared first and the manager and
    // editor told afterwards, so that they do not offer steps that are gone.
    if (o.AudioUndoEnabled) return;
    document.Undo().Clear();
    document.NotifyManager();
    document.RefreshEditor();
    document.Repaint();
}

void ChangeAudioUndoLimit(TWaveFile& document)
{
    std::string value = std::to_string(WaveOptions().AudioUndoLimit);
    if (!AskText("Undo Limit", "Enter limit (2..50)", value)) return;
    WaveOptions().SetAudioUndoLimit(IntOrZero(value));
    // Read back from the options, not taken from the typed text, because the stored limit is kept
    // within 2..50: after typing 80 the list must not be given 80.
    document.Undo().SetLimit(WaveOptions().AudioUndoLimit);
    ShowInfoMessage("The undo limit was changed. It will affect this file and all new files that you open."
                    "Be aware that audio undo/redo takes up lots of disk space if you work with large files.");
}

void ClearUndos(TWaveFile& document)
{
    // The question comes only for direct editing, where the menu offers no revert and the undo
    // steps are the way back.
    if (document.Info().DirectEdit &&
        !ConfirmYesNo("This file is being directly edited. Are you sure you want to clear the undo data?"))
        return;
    document.Undo().Clear();
    document.NotifyManager();
}

std::string AudioUndoLimitCaption()
{
    return "Audio Undo Limit ( " + std::to_string(WaveOptions().AudioUndoLimit) + " )";
}

std::string ClearUndosCaption(TWaveFile& document)
{
    return "Clear Undos ( " + std::to_string(document.Undo().Count()) + " )";
}

void ToggleFadeColors(TWaveFile& document)
{
    WaveOptions().AllowFade = !WaveOptions().AllowFade;
    document.NotifyViews(kWaveMsgChanged);
}

void SetGraphicInterpolation(TWaveFile& document, int32_t tag)
{
    WaveOptions().SetGraphicInterpolate(uint8_t(tag));
    document.NotifyViews(kWaveMsgChanged);
}

void ChooseWaveColour(TWaveFile& document, int32_t which)
{
    TVardisWaveOptions& o = WaveOptions();
    // The order is the meaning of the tags and must match the "Colors" submenu. Pointers are
    // stored so that the chosen colour can be written back into the options.
    TColor* const colours[] = {&o.BackgroundColor, &o.FadeColor, &o.MajorLineColor, &o.MinorLineColor,
                               &o.MarkerLineColor, &o.FontColor, &o.WaveColor};
    // Keeps the index inside the table: -1 or 7 returns without a dialog.
    if (which < 0 || which >= int32_t(std::size(colours))) return;
    TColor chosen = *colours[which];
    // Cancel keeps the old colour.
    if (plat::CurrentUserInterface().ChooseColour(chosen)) *colours[which] = chosen;
    document.Repaint();
}

void ApplyColourScheme(TWaveFile& document, int32_t tag)
{
    WaveOptions().ApplyScheme(tag);
    document.Repaint();
}

void ForceOffline(TWaveFile& document, bool bits32)
{
    if (!ConfirmYesNo(bits32 ? "Go to offline 32 bit edit mode?" : "Go to offline edit mode?")) return;
    const uint32_t start = document.FSelStart, end = document.FSelEnd;
    document.GoOffline(bits32 ? 32 : -1);
    // The selection saved before GoOffline is put back before the views are told, so they read the
    // kept range.
    document.FSelStart = start;
    document.FSelEnd = end;
    document.NotifyViews(kWaveMsgSelectionChanged);
    document.Repaint();
}

} // namespace files
