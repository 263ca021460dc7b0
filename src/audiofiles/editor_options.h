#pragma once

#include <cstdint>
#include <string>

#include "platform/colour.h"

class TWaveFile;

// The commands of the editor's options menu that change the wave options, the settings file or
// the document. GUI thread.
namespace files {

void SetPlayInterpolation(int32_t tag);
// Stored under EDITPOS of section "Ferrolyn" in the application's settings.
void SetEditPosition(int32_t tag);
void SetRecordMode(int32_t tag);
void SetOfflineBitsOption(int32_t tag);
void ExplainOfflineBits();
void TogglePCMDirect();
void ToggleAudioUndo(TWaveFile& document);
// Asks for the limit, stores it within 2..50 and trims the document's list to it.
void ChangeAudioUndoLimit(TWaveFile& document);
void ClearUndos(TWaveFile& document);
std::string AudioUndoLimitCaption();
std::string ClearUndosCaption(TWaveFile& document);
void ToggleFadeColors(TWaveFile& document);
void SetGraphicInterpolation(TWaveFile& document, int32_t tag);
// The colour item of the given tag: 0 background, 1 fade, 2 major lines, 3 minor lines,
// 4 marker lines, 5 text, 6 wave.
void ChooseWaveColour(TWaveFile& document, int32_t which);
void ApplyColourScheme(TWaveFile& document, int32_t tag);
// Asks, then switches to an offline copy (of 32-bit float with bits32) keeping the selection.
void ForceOffline(TWaveFile& document, bool bits32);

} // namespace files
