#pragma once

#include <cstdint>
#include <string>

#include "audiofiles/audio_format.h"

// What the wave editor's small dialogs remember between uses: loaded when a dialog opens,
// stored when the user confirms (the scale family stores on any close).
namespace files {

// Recording: item indexes of source, channels and bits, in the global settings.
struct WaveRecordingSettings {
    int32_t Source = 0;
    int32_t Channels = 0;
    int32_t Bits = 0;
    bool Normalize = true;
    void Load();
    void Store() const;
};
// A stored source index outside a list of count entries picks the first.
int32_t ClampSourceIndex(int32_t index, int32_t count);

// The effect dialog's fades; missing keys keep what the controls show.
struct AudioFileFxSettings {
    bool MatchAmp = false;
    bool Fade = false;
    int32_t FadeIn = 0;
    int32_t FadeOut = 0;
    void Load();
    void Store() const;
};

struct PasteSettings {
    bool Normalize = false;
    int32_t Mode = 1; // 0 insert, 1 replace, 2 mix
    void Load();
    void Store() const;
};

struct StopRecordSettings {
    bool Normalize = true;
    void Load();
    void Store() const;
};

struct SaveAudioFileSettings {
    int32_t ExportWhat = 0; // 0 whole wave, 1 marked selection
    // Off until the user turns it on: an export sounds as the file does.
    bool Normalize = false;
    bool ForceAllData = true;
    void Load();
    void Store() const;
};

// The Ogg Vorbis tags; Title and Date are never stored.
struct AudioTags {
    std::string Title, Artist, Album, Comment, Genre, EncodedBy, Date;
    // Title empty, Date today in the given form, the rest from the settings.
    void Load(const std::string& today);
    void Store() const;
};
std::string DefaultEncodedBy();

// Quantize (0), scale (1) and add noise (2) in "Ferrolyn.ini".
struct ScaleSettings {
    int32_t LeftPos = 1000;
    int32_t RightPos = 1000;
    bool Lock = false;
    int32_t Channels = 0;
    void Load(int32_t mode);
    // False when the file could not be written.
    bool Store(int32_t mode) const;
};
const char* ScaleSection(int32_t mode);

// What the save and export dialog hands to the export.
struct ExportRequest {
    std::string FileName;
    TAudioFormat Format;
    bool WholeFile = true;
    bool Normalize = true;
    bool ForceAllData = true;
};
inline constexpr std::size_t kMaxExportFileName = 255;

// The name with its extension replaced by the format's, unless they already agree in
// any letter case.
std::string AdjustFileExtension(const std::string& name, const std::string& formatExtension);
// The formats file of the export dialog: "saveaudiofileformat.fmt" in the settings folder.
std::string ExportFormatFile();

} // namespace files
