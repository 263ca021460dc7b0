/*
 * Moves the small wave dialogs' values between plain structs and the stored settings, and works
 * out file names for the export. The scale family goes through its own options file, with a
 * section chosen by mode; the other structs use the global settings calls with one fixed section
 * each. Load and Store of a struct must use the same keys and, for the scale family, the same
 * mode. The defaults for missing keys differ: some are fixed, others are whatever the struct holds
 * before Load.
 */
#include "audiofiles/wave_dialog_settings.h"

#include "audiofiles/wave_options.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"

namespace {

// These names are part of the stored settings: changing one makes the values users already saved
// unreachable, and Load falls back to its defaults.
constexpr const char* kRecording = "WaveRecording";
constexpr const char* kFx = "AUDIOFXDLG";
constexpr const char* kPaste = "FERROLYNPASTEOPTIONS";
constexpr const char* kDoneRecord = "DONERECORD";
constexpr const char* kSaveDialog = "SAVEAUDIOFILEDLG";
constexpr const char* kTags = "AUDIOTAGS";

// The extension of the file part, with its dot; empty when there is none.
std::string FileExtensionOf(const std::string& name)
{
    // A dot before the last slash belongs to a folder: "/takes.old/song" has no extension, while
    // "/takes.old/song.wav" gives ".wav".
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot);
}

} // namespace

namespace files {

void WaveRecordingSettings::Load()
{
    Source = IniReadInt(kRecording, "Source", 0);
    Channels = IniReadInt(kRecording, "Channels", 0);
    Bits = IniReadInt(kRecording, "Bits", 0);
    Normalize = IniReadBool(kRecording, "Normalize", true);
}

void WaveRecordingSettings::Store() const
{
    IniWriteInt(kRecording, "Source", Source);
    IniWriteInt(kRecording, "Channels", Channels);
    IniWriteInt(kRecording, "Bits", Bits);
    IniWriteBool(kRecording, "Normalize", Normalize);
}

// An index past the end goes to the first item, not the last: 5 in a list of 3 gives 0. An empty
// list also gives 0, so the result is not proof that an item exists.
int32_t ClampSourceIndex(int32_t index, int32_t count) { return index < 0 || index >= count ? 0 : index; }

void AudioFileFxSettings::Load()
{
    // The members serve as defaults, so the caller puts the values on show into the struct before
    // calling Load.
    MatchAmp = IniReadBool(kFx, "MATCHAMP", MatchAmp);
    Fade = IniReadBool(kFx, "FADE", Fade);
    FadeIn = IniReadInt(kFx, "FADEIN", FadeIn);
    FadeOut = IniReadInt(kFx, "FADEOUT", FadeOut);
}

void AudioFileFxSettings::Store() const
{
    IniWriteBool(kFx, "MATCHAMP", MatchAmp);
    IniWriteBool(kFx, "FADE", Fade);
    IniWriteInt(kFx, "FADEIN", FadeIn);
    IniWriteInt(kFx, "FADEOUT", FadeOut);
}

void PasteSettings::Load()
{
    Normalize = IniReadBool(kPaste, "NORMALIZE", false);
    Mode = IniReadInt(kPaste, "MODE", 1);
}

void PasteSettings::Store() const
{
    IniWriteBool(kPaste, "NORMALIZE", Normalize);
    IniWriteInt(kPaste, "MODE", Mode);
}

void StopRecordSettings::Load() { Normalize = IniReadBool(kDoneRecord, "NORMALIZE", true); }

void StopRecordSettings::Store() const { IniWriteBool(kDoneRecord, "NORMALIZE", Normalize); }

void SaveAudioFileSettings::Load()
{
    ExportWhat = IniReadInt(kSaveDialog, "EXPORTWHAT", 0);
    // Unlike its two neighbours, Normalize falls back to the member's value, which is false in a
    // new struct but may be an older choice in a reused one.
    Normalize = IniReadBool(kSaveDialog, "NORMALIZE", Normalize);
    ForceAllData = IniReadBool(kSaveDialog, "FORCEALLDATA", true);
}

void SaveAudioFileSettings::Store() const
{
    IniWriteInt(kSaveDialog, "EXPORTWHAT", ExportWhat);
    IniWriteBool(kSaveDialog, "NORMALIZE", Normalize);
    IniWriteBool(kSaveDialog, "FORCEALLDATA", ForceAllData);
}

std::string DefaultEncodedBy() { return "Encoder library : " + VorbisVersionText(); }

void AudioTags::Load(const std::string& today)
{
    Title.clear();
    Artist = IniReadStr(kTags, "ARTIST", "");
    Album = IniReadStr(kTags, "ALBUM", "");
    Comment = IniReadStr(kTags, "COMMENT", "");
    Genre = IniReadStr(kTags, "GENRE", "");
    // The library text applies only while the key is missing. Once Store has written EncodedBy,
    // the stored text is used even if the library's version changes.
    EncodedBy = IniReadStr(kTags, "ENCODEDBY", DefaultEncodedBy());
    Date = today;
}

void AudioTags::Store() const
{
    IniWriteStr(kTags, "ARTIST", Artist);
    IniWriteStr(kTags, "ALBUM", Album);
    IniWriteStr(kTags, "COMMENT", Comment);
    IniWriteStr(kTags, "GENRE", Genre);
    IniWriteStr(kTags, "ENCODEDBY", EncodedBy);
}

const char* ScaleSection(int32_t mode)
{
    switch (mode) {
    case 0:
        return "QUANTIZE";
    case 2:
        return "ADDNOISE";
    // Mode 1 and unknown modes share this section, so the result is never null.
    default:
        return "SCALE";
    }
}

void ScaleSettings::Load(int32_t mode)
{
    const plat::IniFile ini(WaveOptionsFile());
    const char* section = ScaleSection(mode);
    LeftPos = ini.ReadInteger(section, "LEFTPOS", 1000);
    RightPos = ini.ReadInteger(section, "RIGHTPOS", 1000);
    Lock = ini.ReadBool(section, "LOCKLEFTRIGHT", false);
    Channels = ini.ReadInteger(section, "CHANNELS", 0);
}

bool ScaleSettings::Store(int32_t mode) const
{
    plat::IniFile ini(WaveOptionsFile());
    // The batch groups the four writes, and its End reports whether they reached the file. It
    // works on ini and is therefore declared after it, so that it is destroyed first.
    plat::IniFile::Batch batch(ini);
    const char* section = ScaleSection(mode);
    ini.WriteInteger(section, "LEFTPOS", LeftPos);
    ini.WriteInteger(section, "RIGHTPOS", RightPos);
    ini.WriteBool(section, "LOCKLEFTRIGHT", Lock);
    ini.WriteInteger(section, "CHANNELS", Channels);
    return batch.End();
}

std::string AdjustFileExtension(const std::string& name, const std::string& formatExtension)
{
    // The last dot starts the extension whatever follows it, so "take.2" with ".wav" becomes
    // "take.wav".
    const std::string e = fnd::LowerCase(fnd::TrimBlanks(FileExtensionOf(name)));
    const std::string f = fnd::LowerCase(fnd::TrimBlanks(formatExtension));
    // A format without a known extension leaves the name alone.
    if (f.empty() || f[0] != '.' || e == f) return name;
    std::string base = name;
    // The extension was measured without trailing blanks, so they must leave the name before its
    // length is cut off. "Song.WAV " with ".ogg" shrinks to "Song.WAV", loses 4 characters and
    // ends as "Song.ogg".
    const auto keep = base.find_last_not_of(" \t");
    base.resize(keep == std::string::npos ? 0 : keep + 1);
    base.resize(base.size() - e.size());
    return base + f;
}

std::string ExportFormatFile() { return fnd::ConfigPath(kFormatsFileName); }

} // namespace files
