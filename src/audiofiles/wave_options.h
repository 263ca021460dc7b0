#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/wave_format.h"
#include "platform/colour.h"

// The wave-editing options of the process, kept in "Ferrolyn.ini" in the settings folder.
class TVardisWaveOptions {
public:
    TVardisWaveOptions();

    void SetDefaults();
    void ApplyBlueScheme();
    void ApplyGreenScheme();
    // Kept for its callers: one of the editor's colour schemes.
    void ApplyGrayScheme();
    void ApplyWhiteScheme();
    // The scheme of the options menu's Tag (0 Blue .. 3 White); other tags do nothing.
    void ApplyScheme(int32_t tag);

    void LoadSettings();
    // False when the file could not be written.
    bool SaveSettings();
    // Writes the do-not-delete notice into the audio temp folder, then loads the settings.
    void PrepareWorkFolder();
    bool SaveSettingsOnExit() { return SaveSettings(); }

    // The dialogs come from the GUI (files::Hooks()); without one nothing is shown.
    void ShowAbout();
    bool ShowOptions();

    void SetGraphicInterpolate(uint8_t value);
    void SetAudioUndoLimit(int32_t value);
    void SetNewFormat(const TWaveFormatEx& format);

    TColor BackgroundColor = 0;
    TColor FontColor = 0;
    TColor WaveColor = 0;
    TColor MarkerLineColor = 0;
    TColor MajorLineColor = 0;
    TColor MinorLineColor = 0;
    TColor FadeColor = 0;
    bool AllowFade = true;
    int32_t GraphicRes = 5;
    uint8_t GraphicInterpolate = 0;
    uint8_t PlayInterpolation = 2;
    uint8_t RecordMode = 0;
    TWaveFormatEx NewFormat;
    bool DragSelection = false;
    bool PCMDirect = false;
    int32_t OfflineBits = 32;
    bool AudioUndoEnabled = true;
    int32_t AudioUndoLimit = 3;
    int32_t PeakStepCoarse = 32768;
    int32_t PeakStepMedium = 8192;
    int32_t PeakStepFine = 256;
};

// Points the desktop's opener of the chosen audio types at the running program, after the
// FERROLYNFILES switches of the global settings; types switched off are released.
void RegisterWaveFileTypes();

inline constexpr const char* kWaveOptionsFileName = "Ferrolyn.ini";
inline constexpr const char* kWorkFolderNoticeName = "Do not delete these files while Ferrolyn IS ACTIVE.Txt";
inline constexpr const char* kWorkFolderNoticeText =
    "DO NOT DELETE OR EDIT ANYTHING IN THIS DIRECTORY WHILE Ferrolyn IS ACTIVE";

namespace files {

// The process's one instance.
TVardisWaveOptions& WaveOptions();
// "Ferrolyn.ini" in the settings folder.
std::string WaveOptionsFile();

inline constexpr int32_t kMinAudioUndoLimit = 2;
inline constexpr int32_t kMaxAudioUndoLimit = 50;

// The six association switches: key in FERROLYNFILES, in the options dialog's order.
inline constexpr const char* kAssociationSection = "FERROLYNFILES";
inline constexpr const char* kAssociationKeys[] = {"WAV", "MP3", "OGG", "AIFF", "AU", "OTHER"};

} // namespace files
