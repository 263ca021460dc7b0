/*
 * Keeps one list of search folders per file kind, loads and saves each as a text file with one
 * folder per line, and looks files up in them. The kind number ties everything together: it
 * selects the list, the file name, the dialog mask and the display name. Changes stay in memory
 * until SavePaths runs; AddDesignFolders calls it itself, while adding or deleting a path does
 * not. One process-wide instance is created and loaded by CreateGlobalPaths.
 */
#include "foundation/paths.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "foundation/application_hooks.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/system_utils.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace {

struct KindInfo {
    const char* file;
    const char* mask;
    const char* name;
};

// The row number is the kind, so the order must match the lists and the kind numbers in
// AddDesignFolders. A missing row would leave null pointers that GetMask and GetKindName turn into
// strings.
constexpr KindInfo kKinds[TPaths::kKindCount] = {
    {"envWavePath.pth", "*.wav", "Audio file"},
    {"envWaveBankPath.pth", "*.wtb", "Sampler bank"},
    {"envVstPath.pth", "*.dll", "VST"},
    {"envSCDInstrPath.pth", "*.scd", "SCD Instr"},
    {"envSCDFXPath.pth", "*.scd", "SCD FX"},
    {"envSynthGenPath.pth", "*.dll", "Synth Instr"},
    {"envSynthEffectPath.pth", "*.dll", "Synth FX"},
    {"envSoundFontPath.pth", "*.sf2", "Soundfont"},
};

// Owns the instance; pointers handed out by GlobalPaths dangle once it is freed or created again.
std::unique_ptr<TPaths> gPaths;

// Folders that differ only in case are two folders here.
bool ContainsFolder(const std::vector<std::string>& list, const std::string& folder)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return fnd::SameFolder(s, folder); });
}

// Only the hook receives the mask; the fallback dialog picks a folder without it.
bool ChooseFolderWithMask(std::string& folder, const std::string& mask)
{
    if (const auto& choose = fnd::Hooks().FolderWithMaskChooser) return choose(folder, mask);
    return plat::CurrentUserInterface().ChooseFolder("Select Directory", folder);
}

} // namespace

void TPaths::Clear()
{
    for (auto& l : lists_)
        l.clear();
}

std::string TPaths::PathFileName(int32_t kind)
{
    if (kind < 0 || kind >= kKindCount) return {};
    return fnd::ConfigPath(std::string("Config/") + kKinds[kind].file);
}

// Replaces the lists rather than adding to them; a kind whose file is absent or unreadable ends up
// empty. Folders that no longer exist are dropped at the end, so the next SavePaths writes the
// files without them.
void TPaths::LoadPaths()
{
    Clear();
    for (int32_t k = 0; k < kKindCount; ++k) {
        const std::string file = PathFileName(k);
        std::string text;
        if (!plat::FileExists(file) || !fnd::ReadWholeFile(file, text)) continue;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            // The last line may lack its line break; pos then moves past the end and stops the
            // loop.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            // Accepts both the "\r\n" that SavePaths writes and a bare "\n".
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lists_[size_t(k)].push_back(line);
            pos = end + 1;
        }
    }
    DropMissing();
}

bool TPaths::SavePaths() const
{
    fnd::ForceFolders(fnd::ConfigPath("Config"));
    bool ok = true;
    for (int32_t k = 0; k < kKindCount; ++k) {
        std::string text;
        for (const std::string& s : lists_[size_t(k)])
            text += s + "\r\n";
        // The write stands before "&& ok" so that one failed file does not stop the others from
        // being written.
        ok = plat::WriteFileAtomically(PathFileName(k), text) && ok;
    }
    return ok;
}

void TPaths::DropMissing()
{
    for (auto& l : lists_)
        l.erase(std::remove_if(l.begin(), l.end(), [](const std::string& s) { return !plat::FolderExists(s); }),
                l.end());
}

std::vector<std::string>* TPaths::GetList(int32_t kind)
{
    // The mask also makes negative kinds non-negative, so one comparison is enough: 0x83 selects
    // list 3, while -1 becomes 127 and gives nullptr.
    const int32_t k = kind & 0x7F;
    return k < kKindCount ? &lists_[size_t(k)] : nullptr;
}

// The cast is sound because the other overload changes nothing itself, and the result is const
// again.
const std::vector<std::string>* TPaths::GetList(int32_t kind) const { return const_cast<TPaths*>(this)->GetList(kind); }

void TPaths::CopyListTo(int32_t kind, std::vector<std::string>& list) const
{
    list.clear();
    if (const auto* l = GetList(kind)) list = *l;
}

std::string TPaths::GetMask(int32_t kind) { return kind >= 0 && kind < kKindCount ? kKinds[kind].mask : "*.dll"; }

std::string TPaths::GetKindName(int32_t kind) { return kind >= 0 && kind < kKindCount ? kKinds[kind].name : "Unknown"; }

// Returns true on every path, also after a cancelled dialog or a duplicate, so the result does not
// tell whether a folder was added.
bool TPaths::AddPathInteractive(int32_t kind)
{
    std::string folder = ProgramFolder;
    if (!ChooseFolderWithMask(folder, GetMask(kind))) return true;
    auto* list = GetList(kind);
    if (!list) return true;
    if (ContainsFolder(*list, folder))
        ShowErrorMessage("That directory is already being used as a file search path .");
    else
        list->push_back(folder);
    return true;
}

// Later entries move down by one, so indexes a caller holds beyond this one must be adjusted.
bool TPaths::DeletePath(int32_t kind, int32_t index)
{
    auto* list = GetList(kind);
    if (!list || index < 0 || index >= int32_t(list->size())) return false;
    list->erase(list->begin() + index);
    return true;
}

void TPaths::Assign(const TPaths& other)
{
    if (&other == this) return;
    lists_ = other.lists_;
}

// Only the file name of path is used; its folder is ignored. A kind without a list still gets the
// program folder. Path is changed only when the user confirms a copy.
bool TPaths::FindInPaths(int32_t kind, std::string& path) const
{
    const std::string name = fnd::ExtractFileName(path);
    std::vector<std::string> candidates;
    if (const auto* list = GetList(kind))
        for (const std::string& folder : *list)
            candidates.push_back(fnd::IncludeSlash(folder) + name);
    candidates.push_back(fnd::IncludeSlash(ProgramFolder) + name);
    for (const std::string& c : candidates) {
        if (!plat::FileExists(c)) continue;
        if (ConfirmYesNo("Found file \"" + c + "\" ,  would you like to use it ?")) {
            path = c;
            return true;
        }
    }
    return false;
}

void CreateGlobalPaths()
{
    gPaths = std::make_unique<TPaths>();
    gPaths->LoadPaths();
}

void FreeGlobalPaths() { gPaths.reset(); }

TPaths* GlobalPaths() { return gPaths.get(); }

namespace fnd {

void AddDesignFolders(TPaths& paths)
{
    struct Group {
        int32_t kind;
        const char* base;
        std::vector<const char*> subs;
    };
    // The first number of each group is a row of kKinds, for example 3 for "SCD Instr".
    const Group groups[] = {
        {3, "Synth/Designs/Instr", {"Drums", "FM", "Organs", "Other", "Physical Models", "Synths"}},
        {4,
         "Synth/Designs/FX",
         {"Chorus", "Delay", "Dynamics", "Filter", "Multi", "Other", "Pan", "Reverb", "Shaping"}},
        {2, "Plugins", {}},
        {1, "Samplerbanks", {}},
        {0, "Waves", {}},
    };
    for (const Group& g : groups) {
        // The base folder goes first because the subfolders are built from folders[0], and lists
        // are searched in order.
        std::vector<std::string> folders{DataPath(g.base)};
        for (const char* s : g.subs)
            folders.push_back(plat::FindPathNoCase(folders[0] + "/" + s));
        // Not checked for nullptr: the groups use kinds 0 to 4, which all have a list.
        auto* list = paths.GetList(g.kind);
        for (const std::string& f : folders)
            if (plat::FolderExists(f) && !ContainsFolder(*list, f)) list->push_back(f);
    }
    paths.SavePaths();
}

} // namespace fnd
