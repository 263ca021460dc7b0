/*
 * Holds the wave-editing options, moves them between memory and the ini file, and ties audio file
 * extensions to the running program. The single options object starts with the constructor's
 * values; LoadSettings, usually reached through PrepareWorkFolder, replaces them from the file,
 * and SaveSettings writes them back under the same section and key names. Changes made by the
 * setters and schemes stay in memory until then. Registering the file types is separate: it reads
 * its switches from the global settings and does not touch the options object.
 */
#include "audiofiles/wave_options.h"

#include <algorithm>

#include "audiofiles/file_hooks.h"
#include "dsp/rate_info.h"
#include "foundation/audio_folder.h"
#include "foundation/dde_server.h"
#include "foundation/file_associations.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"

namespace {

// The rows of kSchemes fill these fields by position, and the order differs from that of the
// colours in TVardisWaveOptions.
struct Scheme {
    TColor wave, marker, major, minor, background, fade, font;
};

// The row number is the scheme's tag: blue, green, gray, white. The named Apply methods pass these
// numbers, so a new row belongs at the end.
constexpr Scheme kSchemes[] = {
    {RGB(255, 255, 255), RGB(0, 0, 0), RGB(192, 192, 192), RGB(255, 255, 255), RGB(17, 19, 89), RGB(47, 37, 231),
     RGB(255, 255, 255)},
    {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128), RGB(0, 0, 0), RGB(0, 128, 0),
     RGB(255, 255, 255)},
    {RGB(0, 0, 0), RGB(255, 255, 244), RGB(0, 128, 255), RGB(0, 64, 128), RGB(90, 90, 90), RGB(180, 180, 180),
     RGB(255, 255, 255)},
    {RGB(80, 80, 80), RGB(0, 0, 0), RGB(0, 40, 100), RGB(0, 40, 100), RGB(245, 245, 245), RGB(255, 255, 255),
     RGB(0, 0, 0)},
};
constexpr int32_t kDefaultGraphicRes = 5;

// Both the graphic and the play section have an INTERPOLATE key; only the section name keeps the
// two options apart.
constexpr const char* kGraphic = "WAVEGRAPHIC";
constexpr const char* kPlay = "WAVEPLAY";
constexpr const char* kNewFormat = "NEW_FORMAT";
constexpr const char* kOwn = "Ferrolyn";
constexpr const char* kMouse = "MOUSE";

// An integer key bound to one option: loaded and saved through the same row.
struct IntKey {
    const char* section;
    const char* key;
    int32_t def;
    // A pointer to member, so the constant table needs no object and is applied with this->* when
    // loading and saving.
    TColor TVardisWaveOptions::*colour;
};

// The defaults are the blue scheme's colours as single numbers with red in the low byte: RGB(17,
// 19, 89) is 17 + 19 * 256 + 89 * 65536 = 5837585. A change to row 0 of kSchemes has to be
// repeated here.
constexpr IntKey kColourKeys[] = {
    {kGraphic, "WAVECOLOR", 16777215, &TVardisWaveOptions::WaveColor},
    {kGraphic, "MARKERLINECOLOR", 0, &TVardisWaveOptions::MarkerLineColor},
    {kGraphic, "MAJORLINECOLOR", 12632256, &TVardisWaveOptions::MajorLineColor},
    {kGraphic, "MINORLINECOLOR", 16777215, &TVardisWaveOptions::MinorLineColor},
    {kGraphic, "COLOR", 5837585, &TVardisWaveOptions::BackgroundColor},
    {kGraphic, "FADECOLOR", 15148335, &TVardisWaveOptions::FadeColor},
    {kGraphic, "FONTCOLOR", 16777215, &TVardisWaveOptions::FontColor},
};

constexpr uint32_t kDefaultRate = 44100;
constexpr uint16_t kDefaultBits = 16;
constexpr uint16_t kDefaultChannels = 2;

// Takes the numbers as read, before they are narrowed to the format's unsigned fields. A channel
// count of 65537 is refused here; narrowed to 16 bits first, it would pass as 1.
bool ValidNewFormat(int32_t channels, int32_t rate, int32_t bits)
{
    return channels >= 1 && channels <= 2 && rate >= kMinSampleRate && rate <= kMaxSampleRate &&
           (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

} // namespace

namespace files {

TVardisWaveOptions& WaveOptions()
{
    // Built at the first call, and only once even if threads race for it. The fields have no lock
    // of their own.
    static TVardisWaveOptions options;
    return options;
}

std::string WaveOptionsFile() { return fnd::ConfigPath(kWaveOptionsFileName); }

} // namespace files

// The values in force until settings are loaded. Background, fade and font colours stay those of
// the blue scheme, while the wave turns green and the minor lines teal.
TVardisWaveOptions::TVardisWaveOptions()
{
    // Must come first, since it would overwrite the values set below.
    SetDefaults();
    WaveColor = RGB(0, 255, 0);
    MarkerLineColor = RGB(0, 0, 0);
    MajorLineColor = RGB(192, 192, 192);
    MinorLineColor = RGB(0, 128, 128);
    GraphicInterpolate = 0;
    PlayInterpolation = 2;
    DragSelection = false;
}

// Resets the object in memory only; the file keeps its old values until SaveSettings. The three
// peak steps are left as they are.
void TVardisWaveOptions::SetDefaults()
{
    ApplyBlueScheme();
    GraphicInterpolate = 1;
    AllowFade = true;
    PlayInterpolation = 2;
    RecordMode = 1;
    AudioUndoEnabled = true;
    AudioUndoLimit = 3;
    MakePCMWaveFormat(kDefaultChannels, kDefaultRate, kDefaultBits, NewFormat);
    DragSelection = true;
    PCMDirect = false;
    OfflineBits = 32;
}

void TVardisWaveOptions::ApplyScheme(int32_t tag)
{
    // The upper bound comes from the table, so an added row can be reached without a change here.
    if (tag < 0 || tag >= int32_t(std::size(kSchemes))) return;
    const Scheme& s = kSchemes[tag];
    WaveColor = s.wave;
    MarkerLineColor = s.marker;
    MajorLineColor = s.major;
    MinorLineColor = s.minor;
    BackgroundColor = s.background;
    FadeColor = s.fade;
    FontColor = s.font;
    // A scheme also resets the graphic resolution, so one set or loaded earlier is lost when a
    // scheme is chosen.
    GraphicRes = kDefaultGraphicRes;
}

void TVardisWaveOptions::ApplyBlueScheme() { ApplyScheme(0); }
void TVardisWaveOptions::ApplyGreenScheme() { ApplyScheme(1); }
void TVardisWaveOptions::ApplyGrayScheme() { ApplyScheme(2); }
void TVardisWaveOptions::ApplyWhiteScheme() { ApplyScheme(3); }

void TVardisWaveOptions::SetGraphicInterpolate(uint8_t value)
{
    if (value != GraphicInterpolate) GraphicInterpolate = value;
}

// Values out of range are moved to the nearest limit: 0 becomes 2 and 100 becomes 50.
void TVardisWaveOptions::SetAudioUndoLimit(int32_t value)
{
    AudioUndoLimit = std::clamp(value, files::kMinAudioUndoLimit, files::kMaxAudioUndoLimit);
}

// Not checked here. ValidNewFormat is applied when loading, so a format with 6 channels would last
// only until the next LoadSettings.
void TVardisWaveOptions::SetNewFormat(const TWaveFormatEx& format) { NewFormat = format; }

// An absent key takes the fallback written in its own call, not the value the object held before.
void TVardisWaveOptions::LoadSettings()
{
    const plat::IniFile ini(files::WaveOptionsFile());
    GraphicInterpolate = uint8_t(ini.ReadInteger(kGraphic, "INTERPOLATE", 1));
    for (const IntKey& k : kColourKeys)
        this->*k.colour = TColor(ini.ReadInteger(k.section, k.key, k.def));
    GraphicRes = ini.ReadInteger(kGraphic, "GRAPHICRES", kDefaultGraphicRes);
    AllowFade = ini.ReadBool(kGraphic, "ALLOWFADE", true);
    AudioUndoEnabled = ini.ReadBool(kOwn, "AUDIOUNDOENABLED", true);
    // Goes through the setter so that a number edited by hand in the file is brought into range.
    SetAudioUndoLimit(ini.ReadInteger(kOwn, "AUDIOUNDOLIMIT", 3));
    PlayInterpolation = uint8_t(ini.ReadInteger(kPlay, "INTERPOLATE", 2));
    RecordMode = uint8_t(ini.ReadInteger(kPlay, "RECORDMODE", 0));
    // The three parts are judged together: one bad value discards all of them, so 48000 Hz with 20
    // bits loads as 44100 Hz, 16 bits, stereo.
    const int32_t rate = ini.ReadInteger(kNewFormat, "NSAMPLESPERSEC", kDefaultRate);
    const int32_t bits = ini.ReadInteger(kNewFormat, "WBITSPERSAMPLE", kDefaultBits);
    const int32_t channels = ini.ReadInteger(kNewFormat, "NCHANNELS", kDefaultChannels);
    // A damaged format would make every new document unusable: fall back to the default.
    if (ValidNewFormat(channels, rate, bits))
        MakePCMWaveFormat(uint16_t(channels), uint32_t(rate), uint16_t(bits), NewFormat);
    else
        MakePCMWaveFormat(kDefaultChannels, kDefaultRate, kDefaultBits, NewFormat);
    PCMDirect = ini.ReadBool(kOwn, "PCMDIRECT", false);
    OfflineBits = ini.ReadInteger(kOwn, "OfflineBits", 32);
    DragSelection = false;
}

bool TVardisWaveOptions::SaveSettings()
{
    // Without a settings folder there is no place for the file, so this fails before touching the
    // disk.
    if (ConfigFolder.empty()) return false;
    const std::string file = files::WaveOptionsFile();
    // The folder may not exist before the first save. The result is not tested here.
    fnd::ForceFolders(fnd::ExtractFilePath(file));
    plat::IniFile ini(file);
    // Covers all the writes below. They are not checked one by one; End gives the single answer
    // for the whole save.
    plat::IniFile::Batch batch(ini);
    ini.WriteInteger(kGraphic, "INTERPOLATE", GraphicInterpolate);
    for (const IntKey& k : kColourKeys)
        ini.WriteInteger(k.section, k.key, int32_t(this->*k.colour));
    ini.WriteInteger(kGraphic, "GRAPHICRES", GraphicRes);
    ini.WriteInteger(kPlay, "INTERPOLATE", PlayInterpolation);
    ini.WriteInteger(kPlay, "RECORDMODE", RecordMode);
    ini.WriteInteger(kNewFormat, "NSAMPLESPERSEC", int32_t(NewFormat.nSamplesPerSec));
    ini.WriteInteger(kNewFormat, "WBITSPERSAMPLE", NewFormat.wBitsPerSample);
    ini.WriteInteger(kNewFormat, "NCHANNELS", NewFormat.nChannels);
    ini.WriteBool(kMouse, "DRAGSELECTION", DragSelection);
    ini.WriteBool(kGraphic, "ALLOWFADE", AllowFade);
    ini.WriteBool(kOwn, "PCMDIRECT", PCMDirect);
    ini.WriteInteger(kOwn, "OfflineBits", OfflineBits);
    ini.WriteBool(kOwn, "AUDIOUNDOENABLED", AudioUndoEnabled);
    ini.WriteInteger(kOwn, "AUDIOUNDOLIMIT", AudioUndoLimit);
    return batch.End();
}

void TVardisWaveOptions::PrepareWorkFolder()
{
    // A missing or uncreatable temp folder only costs the notice; the settings are loaded either
    // way.
    if (!AudioTempFolder.empty() && fnd::ForceFolders(AudioTempFolder))
        plat::WriteFileAtomically(fnd::IncludeSlash(AudioTempFolder) + kWorkFolderNoticeName,
                                  std::string(kWorkFolderNoticeText) + "\r\n");
    LoadSettings();
}

void TVardisWaveOptions::ShowAbout()
{
    if (const auto& show = files::Hooks().ShowAbout) show();
}

bool TVardisWaveOptions::ShowOptions()
{
    // False is the dialog's own answer or means that no dialog is installed; the caller cannot
    // tell which.
    const auto& show = files::Hooks().ShowOptions;
    return show && show();
}

namespace {

struct AssociationRow {
    const char* key;
    const char* extension;
    const char* typeId;
};
// These types have a switch each. The sixth switch, OTHER, has no row because it covers several
// extensions and is handled separately below.
constexpr AssociationRow kAssociations[] = {
    {"WAV", ".wav", "ferrolyn_wav"},    {"MP3", ".mp3", "ferrolyn_mp3"}, {"OGG", ".ogg", "ferrolyn_ogg"},
    {"AIFF", ".aiff", "ferrolyn_aiff"}, {"AU", ".au", "ferrolyn_au"},
};
// These extensions have no registration of their own: they are pointed at the shared type that is
// registered together with .snd.
constexpr const char* kOtherExtensions[] = {".voc", ".dec", ".paf", ".iff", ".svx", ".xi", ".pvf"};
constexpr const char* kOtherType = "ferrolyn_other";
constexpr const char* kOtherDescription = "Sylph2 Audio Document";

} // namespace

void RegisterWaveFileTypes()
{
    const std::string program = fnd::RunningProgramFile();
    for (const AssociationRow& row : kAssociations) {
        // Each type is released before its switch is read, so one switched off stays released and
        // one switched on is registered afresh with the current program path.
        UnregisterFileType(row.extension, row.typeId);
        if (IniReadBool(files::kAssociationSection, row.key, false))
            RegisterFileType(row.extension, row.typeId, "", DdeServiceName, program, program);
    }
    for (const char* ext : kOtherExtensions)
        ClearExtensionType(ext, kOtherType);
    UnregisterFileType(".snd", "ferrolyn_snd");
    if (IniReadBool(files::kAssociationSection, "OTHER", false)) {
        // The shared type is registered first, so that it exists when the other extensions are
        // pointed at it.
        RegisterFileType(".snd", kOtherType, kOtherDescription, DdeServiceName, program, program);
        for (const char* ext : kOtherExtensions)
            SetExtensionType(ext, kOtherType);
    }
}
