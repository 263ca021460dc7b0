/*
 * Locates the user's data folder, keeps its path and those of the folders and files inside it in
 * global strings, and creates the directory tree. An initialiser takes the root from the stored
 * path, the proposal or, in InitDataFolder alone, the user, and hands it to NameDataFolder, which
 * fills the globals. DataPath and ConfigPath then join relative names onto those roots. An
 * initialiser must therefore run before CreateFolderTree, which does nothing without a root;
 * FinalizeDataFolder empties the names and allows a new start. The lookup of shipped data stands
 * apart: it depends on ProgramFolder and the environment, not on the data folder.
 */
#include "foundation/folders.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>
#include <vector>

#include <unistd.h>

#include "foundation/file_utils.h"
#include "foundation/paths.h"
#include "foundation/system_utils.h"
#include "platform/log.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "platform/user_interface.h"
#include "platform/xdg_folders.h"

std::string DataFolder;
std::string ConfigFolder;
std::string PluginsFolder;
std::string DesignsFolder;
std::string ModulesFolder;
std::string SamplerBanksFolder;
std::string WavesFolder;
std::string MidiFolder;
std::string SamplerConfigFolder;
std::string SynthConfigFolder;
std::string ProjectsFolder;
std::string ImagesFolder;
std::string PresetsFolder;
std::string DefaultGMBank;
std::string SoftSynthGMBank;
std::string VSTHistoryFile;
std::string VSTFXHistoryFile;

namespace {

// Shared by both initialisers, so whichever runs first decides the folder and the other then does
// nothing.
bool gDataFolderDone = false;

// Read for two purposes: CreateFolderTree makes these folders, and IsDataFolderEntry takes their
// first segments as the names that belong in a data folder. A new top-level name here therefore
// also changes which folders raise the foreign-files question.
constexpr const char* kFolderTree[] = {
    "Images",
    "Images/BackGround",
    "Images/VWS",
    "Waves",
    "Waves/Drums",
    "Waves/Drums/Percussion",
    "Waves/Drums/Kick",
    "Waves/Drums/Snare",
    "Waves/Drums/Hats",
    "Waves/Drums/Cymbals",
    "Waves/Bass",
    "Waves/Keyboard",
    "Waves/Synth",
    "Waves/Strings",
    "Waves/Wind",
    "Waves/FX",
    "SamplerBanks",
    "SamplerConfig",
    "SynthConfig",
    "Synth",
    "Plugins",
    "Synth/Designs",
    "Synth/Designs/Instr",
    "Synth/Designs/Instr/Drums",
    "Synth/Designs/Instr/FM",
    "Synth/Designs/Instr/Organs",
    "Synth/Designs/Instr/Other",
    "Synth/Designs/Instr/Physical Models",
    "Synth/Designs/Instr/Synths",
    "Synth/Designs/FX",
    "Synth/Designs/FX/Chorus",
    "Synth/Designs/FX/Delay",
    "Synth/Designs/FX/Dynamics",
    "Synth/Designs/FX/Filter",
    "Synth/Designs/FX/Multi",
    "Synth/Designs/FX/Other",
    "Synth/Designs/FX/Shaping",
    "Synth/Designs/FX/Pan",
    "Synth/Designs/FX/Reverb",
    "Synth/Designs/Gen",
    "Synth/Designs/Gen/Envelope",
    "Synth/Designs/Gen/LFO",
    "Synth/Designs/Gen/Oscillator",
    "Synth/Designs/Gen/Waveguide",
    "Synth/Designs/Math",
    "Synth/Designs/Util",
    "Work",
    "Midi",
    "Projects",
    "Templates",
    "SeqPresets",
    "SeqPresets/NoteTable",
    "SeqPresets/Quantize",
    "SeqPresets/RhythmQuantize",
    "SeqPresets/Transpose",
    "SeqPresets/Random",
    "SeqPresets/Chords",
    "SeqPresets/EventFilter",
    "SeqPresets/Harmony",
    "SeqPresets/SeqTheme",
};

// Resolved again after the tree is made, so that names spelt in another case than the
// folders on disk ("Samplerbanks", "SamplerBanks") point at those folders.
void SetWellKnownNames()
{
    // DataFolder must be set before this runs, or DataPath returns empty texts for all of these.
    PluginsFolder = fnd::DataPath("Plugins");
    DesignsFolder = fnd::DataPath("Synth/Designs");
    ModulesFolder = fnd::DataPath("Synth/Designs");
    SamplerBanksFolder = fnd::DataPath("Samplerbanks");
    WavesFolder = fnd::DataPath("Waves");
    MidiFolder = fnd::DataPath("Midi");
    SamplerConfigFolder = fnd::DataPath("SamplerConfig");
    SynthConfigFolder = fnd::DataPath("SynthConfig");
    ProjectsFolder = fnd::DataPath("Projects");
    ImagesFolder = fnd::DataPath("Images");
    PresetsFolder = fnd::DataPath("Presets");
    // These four are joined onto the folder names assigned above, so they must come after them.
    // They bypass the empty-folder check of PathBelow: with SamplerBanksFolder empty, the bank's
    // path would start at the filesystem root.
    DefaultGMBank = plat::FindPathNoCase(SamplerBanksFolder + "/TolvaneGM1.sf2");
    SoftSynthGMBank = plat::FindPathNoCase(SamplerBanksFolder + "/SoftSynthGM1.sf2");
    VSTHistoryFile = plat::FindPathNoCase(SynthConfigFolder + "/vstHistory.txt");
    VSTFXHistoryFile = plat::FindPathNoCase(SynthConfigFolder + "/vstFXHistory.txt");
}

// Top-level entries a data folder holds of its own: the tree and the configuration folder.
bool IsDataFolderEntry(const std::string& name)
{
    const std::string lower = fnd::LowerCase(name);
    // The configuration folder is not part of kFolderTree, so it needs its own test.
    if (lower == "system") return true;
    for (const char* sub : kFolderTree) {
        const std::string path = sub;
        // Compares the first segment without regard to case: "Synth/Designs/FX" is cut to "Synth"
        // and matches an entry "synth". Without a "/" find gives npos and substr keeps the whole
        // name.
        if (fnd::LowerCase(path.substr(0, path.find('/'))) == lower) return true;
    }
    return false;
}

// Looks at the top level only. A folder with "waves" and "system" has nothing foreign, while one
// "Documents" beside them is enough for true. A folder that is empty, missing or unreadable gives
// false, as the error code ends the loop instead of an exception.
bool HoldsForeignEntries(const std::string& folder)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!IsDataFolderEntry(it->path().filename().string())) return true;
    return false;
}

// Without anyone to answer, the proposal is taken. The proposal exists while the chooser
// shows, so that it opens there; it goes again when the user picked another folder and it
// stayed empty. A cancelled chooser (the user, or an end request closing it) takes the
// proposal: asking again would never end, and an end request could not be honoured.
std::string AskDataFolder(const std::string& proposal)
{
    ShowInfoMessage(fnd::MissingDataFolderText(proposal));
    // Remembers whether this call created the proposal, so that a folder that was there before is
    // never removed below.
    const bool made = !plat::FolderExists(proposal) && fnd::ForceFolders(proposal);
    plat::UserInterface& ui = plat::CurrentUserInterface();
    // typeid on the reference compares the object's run-time class, and matches that exact class,
    // not one derived from it.
    if (typeid(ui) == typeid(plat::HeadlessUserInterface)) return proposal;
    for (;;) {
        // Set afresh in each round, so after a refused folder the chooser is given the proposal
        // again, not the refused pick.
        std::string folder = proposal;
        if (!ui.ChooseFolder("Select Directory", folder) || folder.empty()) {
            ShowInfoMessage(fnd::ProposalTakenText(proposal));
            return proposal;
        }
        // Answering no is the one way back to the chooser; the other paths return.
        if (HoldsForeignEntries(folder) && !ConfirmYesNo(fnd::ForeignDataFolderText(folder))) continue;
        // rmdir fails on a folder with content, so anything put there meanwhile survives.
        // SameFolder keeps the proposal when the user picked it under another spelling, such as
        // through a link.
        if (made && !fnd::SameFolder(folder, proposal)) rmdir(proposal.c_str());
        return folder;
    }
}

// A path below a folder that is not known yet names nothing: joined onto "" it would land
// in the filesystem root or the working folder.
std::string PathBelow(const std::string& folder, const std::string& relative)
{
    if (folder.empty()) {
        static std::atomic<bool> told{false};
        // The flag is shared by both roots and lasts for the process: the first miss is logged,
        // later ones return empty silently.
        if (!told.exchange(true)) plat::LogLine("The data folder is not set: \"" + relative + "\" has no place");
        return {};
    }
    return plat::FindPathNoCase(folder + relative);
}

} // namespace

namespace fnd {

std::string ProposedDataFolder() { return plat::XdgDataHome() + "/Quillmark/"; }

std::string MissingDataFolderText(const std::string& proposal)
{
    return "Quillmark directory not found. Please locate the directory in the following directory chooser.\r\n\r\n"
           "This happens when the directory was moved or removed. Choose its new place, or take " +
           proposal + " to start a new one.";
}

std::string ProposalTakenText(const std::string& proposal)
{
    return "No directory was chosen: the Quillmark directory is " + proposal + " .";
}

std::string ForeignDataFolderText(const std::string& folder)
{
    return "The directory \"" + folder +
           "\" already holds other files. Do you want to use it as the Quillmark directory anyway?";
}

std::string DataPath(const std::string& relative) { return PathBelow(DataFolder, relative); }

std::string ConfigPath(const std::string& relative) { return PathBelow(ConfigFolder, relative); }

std::vector<std::string> ShippedDataFolders()
{
    std::vector<std::string> folders;
    const std::string program = plat::kProgramFolderName;
    if (!ProgramFolder.empty()) {
        folders.push_back(IncludeSlash(ProgramFolder));
        folders.push_back(IncludeSlash(ProgramFolder) + "../share/" + program + "/");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
    // For "/a:/b" the entries are taken at 0 to 2 and 3 to 5; start then becomes 6, past the
    // length of 5, and the loop ends.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string dir = list.substr(start, end - start);
        // Relative entries are not valid there and would name the working folder.
        if (!dir.empty() && dir[0] == '/') folders.push_back(IncludeSlash(dir) + program + "/");
        start = end + 1;
    }
    return folders;
}

std::string ShippedDataPath(const std::string& relative)
{
    // The first hit wins, so a file beside the executable hides one of the same name in a system
    // folder.
    for (const std::string& folder : ShippedDataFolders())
        if (plat::FileExists(folder + relative)) return folder + relative;
    return {};
}

} // namespace fnd

namespace {

// The folder's own name and the names below it.
void NameDataFolder(const std::string& path)
{
    // The order matters: DataPath reads DataFolder, and the well-known names need it too.
    // ConfigFolder gets its "/" here because ConfigPath appends the relative name directly.
    DataFolder = fnd::IncludeSlash(path);
    ConfigFolder = fnd::IncludeSlash(fnd::DataPath("system"));
    SetWellKnownNames();
}

} // namespace

void InitDataFolder()
{
    if (gDataFolderDone) return;
    // Set before the work, so a call arriving while the chooser is open returns at once instead of
    // asking a second time.
    gDataFolderDone = true;
    std::string path = plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path");
    // A first start is a normal event: the folder goes to its usual place unasked. Only a
    // stored folder that went away is asked for, as it may have moved.
    if (path.empty() || !plat::FolderExists(path)) {
        path = fnd::IncludeSlash(path.empty() ? fnd::ProposedDataFolder() : AskDataFolder(fnd::ProposedDataFolder()));
        fnd::ForceFolders(path);
        plat::RegistryStore::WriteString("\\SOFTWARE\\Quillmark\\1", "Path", path);
    }
    NameDataFolder(path);
    // Possible only now that NameDataFolder has set ConfigFolder and SynthConfigFolder.
    fnd::ForceFolders(fnd::ConfigPath("Config"));
    fnd::ForceFolders(SynthConfigFolder);
}

void InitDataFolderQuietly()
{
    if (gDataFolderDone) return;
    gDataFolderDone = true;
    const std::string path = plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path");
    NameDataFolder(path.empty() || !plat::FolderExists(path) ? fnd::ProposedDataFolder() : path);
}

void CreateFolderTree()
{
    if (DataFolder.empty()) return;
    fnd::ForceFolders(DataFolder);
    // DataPath follows the spelling on disk, so with an existing "waves" the drums go to
    // "waves/Drums" and no second "Waves" appears beside it.
    for (const char* sub : kFolderTree)
        fnd::ForceFolders(fnd::DataPath(sub));
    SetWellKnownNames();
}

std::string GetSpecialFolder(int32_t id)
{
    switch (id) {
    case fnd::CSIDL_DESKTOP:
        return plat::HomeFolder() + "/Desktop";
    case fnd::CSIDL_PROGRAMS:
        return plat::XdgDataHome() + "/applications";
    case fnd::CSIDL_PERSONAL:
        return plat::HomeFolder();
    case fnd::CSIDL_APPDATA:
        return plat::XdgConfigHome();
    case fnd::CSIDL_LOCAL_APPDATA:
        return plat::XdgDataHome();
    default:
        return {};
    }
}

std::string GetProgramsFolder() { return GetSpecialFolder(fnd::CSIDL_PROGRAMS); }

// The path is written on success only; after a failed or cancelled search the caller's value is
// unchanged. When there is no VST list, the program and data folders alone are searched.
bool FindDataFile(const std::string& fileName, std::string& path)
{
    std::vector<std::string> folders{ProgramFolder, DataFolder};
    if (const std::vector<std::string>* vst = GlobalPaths() ? GlobalPaths()->GetList(2) : nullptr)
        folders.insert(folders.end(), vst->begin(), vst->end());
    std::string found = LocateFile(fileName, folders, true);
    if (found.empty()) return false;
    path = found;
    return true;
}

void FinalizeDataFolder()
{
    FreeGlobalPaths();
    // A new folder or file global belongs in this list too, or it keeps its old path after the
    // shutdown.
    for (std::string* s :
         {&DataFolder, &ConfigFolder, &PluginsFolder, &DesignsFolder, &ModulesFolder, &SamplerBanksFolder, &WavesFolder,
          &MidiFolder, &SamplerConfigFolder, &SynthConfigFolder, &ProjectsFolder, &ImagesFolder, &PresetsFolder,
          &DefaultGMBank, &SoftSynthGMBank, &VSTHistoryFile, &VSTFXHistoryFile})
        s->clear();
    gDataFolderDone = false;
}
