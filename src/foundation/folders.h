#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The data folder and the folders inside it. Folder names end with "/"; the well-known
// folders and files below carry none.
extern std::string DataFolder;
// DataFolder + "system/": the settings file, the session markers and the "Config" folder.
extern std::string ConfigFolder;
extern std::string PluginsFolder;
extern std::string DesignsFolder;
extern std::string ModulesFolder;
extern std::string SamplerBanksFolder;
extern std::string WavesFolder;
extern std::string MidiFolder;
extern std::string SamplerConfigFolder;
extern std::string SynthConfigFolder;
extern std::string ProjectsFolder;
extern std::string ImagesFolder;
extern std::string PresetsFolder;
extern std::string DefaultGMBank;
extern std::string SoftSynthGMBank;
extern std::string VSTHistoryFile;
extern std::string VSTFXHistoryFile;

// Finds the data folder and creates the configuration folders. With none stored (a first
// start) the proposal is taken unasked; a stored one that is gone is asked for. Only the
// first call does anything until FinalizeDataFolder.
void InitDataFolder();
// The same inside another program (a plug-in): it never asks and writes nothing, neither the
// store nor folders (they are made when something is saved there); without a stored folder it
// takes the proposal.
void InitDataFolderQuietly();
// Creates the data folder's standard tree; existing folders are left alone.
void CreateFolderTree();
// Shell special-folder ids (CSIDL numbers) mapped onto the user's XDG folders; empty for
// an id without a counterpart here.
std::string GetSpecialFolder(int32_t id);
std::string GetProgramsFolder();
// Looks for a file by name below the program folder, the data folder and the VST search
// paths, asking the user at the end. True with the path when found.
bool FindDataFile(const std::string& fileName, std::string& path);
// Unit finalisation: frees the global search paths and clears every folder name.
void FinalizeDataFolder();

namespace fnd {

// Offered when no data folder is stored: "Quillmark" in the user's data home, with "/".
std::string ProposedDataFolder();
// The box shown before the data folder is asked for; it names the proposal.
std::string MissingDataFolderText(const std::string& proposal);
// The line that tells a cancelled chooser took the proposal.
std::string ProposalTakenText(const std::string& proposal);
// The question before a chosen folder that holds more than a data folder's own entries.
std::string ForeignDataFolderText(const std::string& folder);

// DataFolder / ConfigFolder followed by a relative path whose existing parts are found in
// any case (stored trees mix "Config" and "CONFIG"); missing parts keep the given spelling.
// Empty (and logged) while that folder is not set: an unset data folder is never "/".
std::string DataPath(const std::string& relative);
std::string ConfigPath(const std::string& relative);

// The folders of the data shipped with the program, which it only reads, in search order:
// beside the executable (a build tree), the install prefix's share/tolvane/, then tolvane/ in
// each folder of XDG_DATA_DIRS. Each ends in "/".
std::vector<std::string> ShippedDataFolders();
// The first shipped file of a relative name; empty when no shipped folder has it.
std::string ShippedDataPath(const std::string& relative);

inline constexpr int32_t CSIDL_DESKTOP = 0x0000;
inline constexpr int32_t CSIDL_PROGRAMS = 0x0002;
inline constexpr int32_t CSIDL_PERSONAL = 0x0005;
inline constexpr int32_t CSIDL_APPDATA = 0x001A;
inline constexpr int32_t CSIDL_LOCAL_APPDATA = 0x001C;

} // namespace fnd
