/*
 * Stores two things on disk: the rack settings, a fixed-size record behind a magic and a version,
 * and whole rack configs in tagged files. The dialog methods choose a name, remember its folder in
 * the ini file and hand over to the file methods, which work through a memory stream. A config is
 * parsed completely before the rack is touched, so an unreadable or malformed file leaves the rack
 * as it was. Failed rack files are reported to the user and return false, while unusable settings
 * quietly give way to the defaults.
 */
#include "rack/rack_file.h"

#include <cstdio>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "rack/rack_config.h"
#include "rack/synth.h"
#include "rack/rack_connections.h"
#include "soundengine/engine_client_calls.h"

namespace {

constexpr const char* kPathsSection = "PATHS";
constexpr const char* kSynthConfigKey = "SYNTHCONFIG";

std::string RackFolder() { return IniReadStr(kPathsSection, kSynthConfigKey, SynthConfigFolder); }
void StoreRackFolder(const std::string& FileName)
{
    IniWriteStr(kPathsSection, kSynthConfigKey, fnd::ExtractFilePath(FileName));
}

plat::FileDialogOptions RackDialogOptions(const std::string& Title, const std::string& Mask)
{
    plat::FileDialogOptions options;
    options.title = Title;
    options.filter = "Tolvane Synth Files(*.dsc)|" + Mask;
    options.defaultExt = "dsc";
    options.initialDir = RackFolder();
    return options;
}

// Returns the extension with its dot, or an empty view. A dot before the last slash belongs to a
// folder: "/a.b/song" has no extension, "/a.b/song.dsc" gives ".dsc". The result points into
// FileName, so that string must outlive it and stay unchanged.
std::string_view Extension(std::string_view FileName)
{
    const size_t dot = FileName.find_last_of('.');
    const size_t slash = FileName.find_last_of('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return FileName.substr(dot);
}

} // namespace

std::string rack::RackSettingsFileName() { return fnd::ConfigPath("Config/envSynthDiags.env"); }

void LoadRackSettings(rack::RackSettingsRecord& Settings)
{
    // Defaults go in first, so each early return below still leaves a complete record.
    Settings = rack::kDefaultRackSettings;
    const std::string name = rack::RackSettingsFileName();
    std::string bytes;
    if (!plat::FileExists(name) || !fnd::ReadWholeFile(name, bytes)) return;
    // A file shorter than the magic, even an empty one, also compares unequal and is removed.
    if (bytes.compare(0, rack::kRackSettingsMagic.size(), rack::kRackSettingsMagic) != 0) {
        std::remove(name.c_str());
        return;
    }
    // Magic, a four-character version, then the record; a short file keeps the defaults.
    constexpr size_t kRecordAt = 8 + 4;
    // The record starts at byte 12, so magic and version together must stay twelve characters
    // long. The version is skipped without being compared, and bytes after the record are ignored.
    if (bytes.size() < kRecordAt + Settings.size()) return;
    std::copy_n(bytes.begin() + kRecordAt, Settings.size(), Settings.begin());
}

bool SaveRackSettings(const rack::RackSettingsRecord& Settings)
{
    std::string bytes(rack::kRackSettingsMagic);
    bytes += rack::kRackVersion;
    bytes.append(Settings.begin(), Settings.end());
    return plat::WriteFileAtomically(rack::RackSettingsFileName(), bytes);
}

void TSynth::ApplyRackSettings(const rack::RackSettingsRecord& Settings)
{
    std::lock_guard lock(GlobalSection);
    RackSettings = Settings;
}

bool TSynth::SaveRackFile(const std::string& FileName)
{
    TMemoryStream stream;
    // The config is a copy: it is written out without the lock.
    const TSynthConfig config = BuildRackConfig();
    WriteTag(stream, rack::kRackFileMagic);
    WriteRackConfig(stream, config);
    if (!stream.SaveToFile(FileName)) {
        ShowErrorMessage("Could not write the file \"" + FileName + "\".");
        return false;
    }
    // Cleared only after the write succeeded, so a failed save still counts as unsaved changes.
    RackFileModified = false;
    return true;
}

bool TSynth::OpenRackFile(const std::string& FileName)
{
    TMemoryStream stream;
    try {
        stream.LoadFromFile(FileName);
    } catch (const EStreamError&) {
        ShowErrorMessage("Could not read the file \"" + FileName + "\".");
        return false;
    }
    // Parsed without the rack lock: the load asks the user first and locks on its own.
    TSynthConfig config;
    try {
        // A wrong magic is thrown as a stream error so that it shares one handler and one message
        // with a body that breaks off or cannot be parsed.
        if (!ReadTagIf(stream, rack::kRackFileMagic)) throw EReadError("Wrong magic");
        ReadRackConfig(stream, config);
    } catch (const EStreamError&) {
        ShowErrorMessage(rack::kRackFileInvalid);
        return false;
    }
    LoadRackConfig(config);
    RackFileModified = false;
    return true;
}

bool TSynth::SaveRackDialog()
{
    plat::FileDialogOptions options = RackDialogOptions("Save Synth Config ...", "*.dsc");
    options.overwritePrompt = true;
    std::string name;
    if (!plat::CurrentUserInterface().ChooseSaveFile(options, name)) return false;
    // Only a name with no extension is completed: "song" becomes "song.dsc", while "song.txt"
    // stays as typed.
    if (Extension(name).empty()) name += ".dsc";
    StoreRackFolder(name);
    return SaveRackFile(name);
}

bool TSynth::OpenRackDialog()
{
    plat::FileDialogOptions options = RackDialogOptions("Open Synth Config ...", "*.scf;*.dsc");
    options.mustExist = true;
    // The question comes before the lock: the audio thread must not wait on a dialog.
    std::string name;
    if (!plat::CurrentUserInterface().ChooseOpenFile(options, name)) return false;
    const std::string_view ext = Extension(name);
    if (ext != ".scf" && ext != ".dsc") {
        ShowErrorMessage(rack::kRackFileNameInvalid);
        return false;
    }
    // The file is read and parsed while the rack plays on; only the load itself holds the
    // engine off, after its question.
    if (!CanReset()) return false;
    // Stored only once the user has agreed, so a declined open keeps the previous folder. A file
    // that then fails to load has still changed it.
    StoreRackFolder(name);
    return OpenRackFile(name);
}
