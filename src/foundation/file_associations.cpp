/*
 * Makes the program the user's default opener for its file types by writing desktop entries,
 * shared MIME packages and the default applications list. A type id names a desktop entry, an
 * extension maps to a MIME type, and the defaults list joins the two. RegisterFileTypes drives it
 * all from the settings: it removes each association first, registers the enabled ones again and
 * refreshes the desktop databases once at the end. An entry has to exist before extensions are
 * attached to it and has to outlive their clearing. WriteInstallInfo separately records the
 * program folder and the last start.
 */
#include "foundation/file_associations.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "foundation/application.h"
#include "foundation/dde_server.h"
#include "foundation/file_utils.h"
#include "foundation/system_utils.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"
#include "platform/process.h"
#include "platform/registry_store.h"
#include "platform/xdg_folders.h"

namespace {

constexpr const char* kEntrySection = "Desktop Entry";
constexpr const char* kDefaultsSection = "Default Applications";

// One extension and the setting that switches it. The member pointer lets one loop read a
// different bool for each row.
struct FileTypeRow {
    bool fnd::MirelSettings::*setting;
    const char* extension;
    const char* typeId;
    const char* description;
    // True makes the entry's command carry the hand-over switch and the service name.
    bool dde;
};

// Rows that share a setting must stand next to each other, since RegisterFileTypes looks only one
// row ahead to find a pair.
constexpr FileTypeRow kRows[] = {
    {&fnd::MirelSettings::ATCMC, ".cmc", "mirelcmcdoc", "Tolvane Project", false},
    {&fnd::MirelSettings::ATCMW, ".cmw", "mirelcmwdoc", "Tolvane Legacy Bundle", false},
    {&fnd::MirelSettings::ATWBF, ".wbf", "mirelwbfdoc", "Tolvane Sampler Bank", true},
    {&fnd::MirelSettings::ATWBF, ".lb2", "mirellb2doc", "Lyrabank", true},
    {&fnd::MirelSettings::ATSF2, ".sf2", "mirelsf2doc", "SoundFont", true},
    {&fnd::MirelSettings::ATSCD, ".scd", "mirelscddoc", "Modulith Module", true},
    {&fnd::MirelSettings::ATMID, ".mid", "mirelmiddoc", "Midi File", false},
    {&fnd::MirelSettings::ATMP3, ".mp3", "VORNMP3", "MP3 File", true},
    {&fnd::MirelSettings::ATWAV, ".wav", "VORNWAV", "WAV File", true},
    {&fnd::MirelSettings::ATOGG, ".ogg", "VORNOGG", "OGG File", true},
    {&fnd::MirelSettings::ATAIFF, ".aiff", "VORNAIFF", "AIFF File", true},
    {&fnd::MirelSettings::ATAU, ".au", "VORNAU", "AU File", true},
};
constexpr const char* kOtherExtension = ".snd";
constexpr const char* kOtherTypeId = "VORNAUDIOFILE";
constexpr const char* kOtherDescription = "Tolvane Audio File";
// These have no entry of their own: they attach to the type id of ".snd" and are switched together
// with it.
constexpr const char* kOtherExtensions[] = {".voc", ".dec", ".paf", ".iff", ".svx", ".xi", ".pvf"};

// Extensions the system's shared-mime-info already types; the rest get a type of ours.
struct KnownType {
    // Lower case with its dot, because lookups compare it with the lower-cased extension.
    const char* extension;
    const char* mimeType;
};
// ".au" and ".snd" share audio/basic, so they also share one line in the defaults list, and the
// one set last holds it.
constexpr KnownType kKnownTypes[] = {
    {".wav", "audio/x-wav"},   {".mp3", "audio/mpeg"},  {".ogg", "audio/x-vorbis+ogg"},
    {".aiff", "audio/x-aiff"}, {".au", "audio/basic"},  {".snd", "audio/basic"},
    {".mid", "audio/midi"},    {".voc", "audio/x-voc"}, {".xi", "audio/x-xi"},
};

// The extension must contain something besides dots; otherwise substr gets npos and throws.
std::string NoDot(const std::string& extension) { return extension.substr(extension.find_first_not_of('.')); }

// True when the extension needs a MIME package written by SetExtensionType and removed by
// ClearExtension.
bool OwnMimeType(const std::string& extension)
{
    for (const KnownType& k : kKnownTypes)
        if (fnd::LowerCase(extension) == k.extension) return false;
    return true;
}

std::string MimePackageFile(const std::string& extension)
{
    return plat::XdgDataHome() + "/mime/packages/" + plat::kProgramFolderName + "-" + fnd::LowerCase(NoDot(extension)) +
           ".xml";
}

// Works character by character into a new string, so the "&" of an inserted entity is not escaped
// again.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One argument of a desktop entry's Exec key, with the key file's own escaping on top.
std::string ExecArgument(const std::string& arg)
{
    std::string quoted = "\"";
    for (char c : arg) {
        // First layer: the characters special inside double quotes get a backslash, and "%" is
        // doubled because it would start a field code.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Second layer: each backslash is doubled for the key file. A "$" in a path thus ends as two
    // backslashes and "$", and a backslash as four.
    std::string value;
    for (char c : quoted)
        value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

// Lower-cases the id, so "VORNMP3" gives a name ending in "-vornmp3.desktop". ClearExtension
// relies on this when it compares with a lower-cased default.
std::string DesktopName(const std::string& typeId)
{
    return std::string(plat::kProgramFolderName) + "-" + fnd::LowerCase(fnd::TrimBlanks(typeId)) + ".desktop";
}

std::vector<std::string> SplitList(const std::string& list)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        // Skips empty items, so the closing ";" of "a;b;" adds no third one.
        if (end > start) items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

void AddMimeTypeToEntry(const std::string& typeId, const std::string& mimeType)
{
    const std::string file = fnd::DesktopEntryFile(typeId);
    // Without an entry nothing is created, so RegisterFileType writes the entry before it calls
    // SetExtensionType.
    if (!plat::FileExists(file)) return;
    plat::IniFile entry(file);
    std::vector<std::string> types = SplitList(entry.ReadString(kEntrySection, "MimeType", ""));
    // Attaching the same type again leaves the file unwritten and the list free of duplicates.
    if (std::find(types.begin(), types.end(), mimeType) != types.end()) return;
    types.push_back(mimeType);
    std::string list;
    for (const std::string& t : types)
        list += t + ";";
    entry.WriteString(kEntrySection, "MimeType", list);
}

// Clears the extension's default when it names this type; true when the type's entry exists.
bool ClearExtension(const std::string& extension, const std::string& typeId)
{
    if (!plat::FileExists(fnd::DesktopEntryFile(typeId))) return false;
    const std::string mimeType = fnd::MimeTypeOfExtension(extension);
    plat::IniFile apps(fnd::MimeAppsFile());
    const std::string current = fnd::TrimBlanks(apps.ReadString(kDefaultsSection, mimeType, ""));
    // A default that names another program is left alone, and so is the MIME package belonging to
    // the extension.
    if (fnd::LowerCase(current) == DesktopName(typeId)) {
        apps.DeleteKey(kDefaultsSection, mimeType);
        if (OwnMimeType(extension)) std::remove(MimePackageFile(extension).c_str());
    }
    return true;
}

// Called once per pass by RegisterFileTypes; the functions for a single type change the files
// without rebuilding the databases.
void RefreshDesktopDatabases()
{
    const std::string mime = plat::XdgDataHome() + "/mime";
    if (plat::FolderExists(mime + "/packages")) plat::RunAndWait({"update-mime-database", mime});
    const std::string apps = plat::XdgDataHome() + "/applications";
    if (plat::FolderExists(apps)) plat::RunAndWait({"update-desktop-database", apps});
}

} // namespace

namespace fnd {

std::string DesktopEntryFile(const std::string& typeId)
{
    return plat::XdgDataHome() + "/applications/" + DesktopName(typeId);
}

// An extension missing from the table gets a private type built from the program's folder name:
// ".CMC" ends in "-cmc".
std::string MimeTypeOfExtension(const std::string& extension)
{
    for (const KnownType& k : kKnownTypes)
        if (fnd::LowerCase(extension) == k.extension) return k.mimeType;
    return std::string("application/x-") + plat::kProgramFolderName + "-" + fnd::LowerCase(NoDot(extension));
}

std::string MimeAppsFile() { return plat::XdgConfigHome() + "/mimeapps.list"; }

std::string RunningProgramFile()
{
    std::error_code error;
    // The link leads to the running executable. With the error_code overload a failure gives an
    // empty string instead of an exception.
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

} // namespace fnd

// Rewrites the entry from scratch with an empty MimeType list, so extensions attached earlier must
// be attached again afterwards.
void RegisterFileType(const std::string& extension, const std::string& typeId, const std::string& description,
                      const std::string& ddeService, const std::string& iconFile, const std::string& programFile)
{
    // The program file carries no icon here, so the entry names none.
    (void)iconFile;
    const std::string file = fnd::DesktopEntryFile(typeId);
    if (!fnd::ForceFolders(fnd::ExtractFilePath(file))) return;
    std::string exec = ExecArgument(programFile);
    // The switch and service go between the program and "%F", which the desktop replaces with the
    // chosen files.
    if (!ddeService.empty()) exec += std::string(" ") + kDdeOpenSwitch + " " + ddeService;
    exec += " %F";
    const std::string content = std::string("[") + kEntrySection + "]\nType=Application\nName=" + description +
                                "\nExec=" + exec + "\nMimeType=\nNoDisplay=true\nTerminal=false\n";
    // When the entry cannot be written, the defaults list is not pointed at it.
    if (!plat::WriteFileAtomically(file, content)) return;
    SetExtensionType(extension, typeId);
}

void UnregisterFileType(const std::string& extension, const std::string& typeId)
{
    // The entry goes last, because ClearExtension uses its existence as the sign that the type is
    // registered.
    if (ClearExtension(extension, typeId)) std::remove(fnd::DesktopEntryFile(typeId).c_str());
}

void ClearExtensionType(const std::string& extension, const std::string& typeId) { ClearExtension(extension, typeId); }

// Writes the MIME package when the extension is unknown to the table, then the default, then the
// type into the entry's own list. A private type's extension must contain a dot, as the glob
// pattern starts there.
void SetExtensionType(const std::string& extension, const std::string& typeId)
{
    const std::string mimeType = fnd::MimeTypeOfExtension(extension);
    if (OwnMimeType(extension)) {
        const std::string package = MimePackageFile(extension);
        if (fnd::ForceFolders(fnd::ExtractFilePath(package)))
            plat::WriteFileAtomically(
                package, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                         "  <mime-type type=\"" +
                             mimeType + "\">\n    <comment>" + XmlEscape(typeId) + "</comment>\n    <glob pattern=\"*" +
                             XmlEscape(fnd::LowerCase(extension.substr(extension.find('.')))) +
                             "\"/>\n  </mime-type>\n</mime-info>\n");
    }
    const std::string apps = fnd::MimeAppsFile();
    if (fnd::ForceFolders(fnd::ExtractFilePath(apps)))
        plat::IniFile(apps).WriteString(kDefaultsSection, mimeType, DesktopName(typeId));
    AddMimeTypeToEntry(typeId, mimeType);
}

// Removing before registering means a setting that is off withdraws its types, and one that is on
// gets an entry with the current program path.
void RegisterFileTypes(const fnd::MirelSettings& settings, const std::string& programFile)
{
    const size_t count = std::size(kRows);
    for (size_t i = 0; i < count; ++i) {
        const FileTypeRow& row = kRows[i];
        // The two bank rows go together: unregistered ".lb2" first, registered ".wbf" first.
        const bool bankPair = i + 1 < count && kRows[i + 1].setting == row.setting;
        if (bankPair) UnregisterFileType(kRows[i + 1].extension, kRows[i + 1].typeId);
        UnregisterFileType(row.extension, row.typeId);
        const size_t last = bankPair ? i + 1 : i;
        if (settings.*row.setting)
            for (size_t j = i; j <= last; ++j)
                RegisterFileType(kRows[j].extension, kRows[j].typeId, kRows[j].description,
                                 kRows[j].dde ? kStudioDdeService : "", programFile, programFile);
        // Skips the second row of a pair: at index 2 the pair ends at 3, and the loop goes on with
        // 4.
        i = last;
    }
    // Must run before the shared entry is deleted below; once that file is gone, ClearExtension
    // returns without clearing anything.
    for (const char* extension : kOtherExtensions)
        ClearExtensionType(extension, kOtherTypeId);
    UnregisterFileType(kOtherExtension, kOtherTypeId);
    if (settings.ATOTHER) {
        // Creates the shared entry first, then the loop below adds the remaining MIME types to its
        // list.
        RegisterFileType(kOtherExtension, kOtherTypeId, kOtherDescription, kStudioDdeService, programFile, programFile);
        for (const char* extension : kOtherExtensions)
            SetExtensionType(extension, kOtherTypeId);
    }
    RefreshDesktopDatabases();
}

void RegisterFileTypes()
{
    // Does nothing while there is no application object to supply the settings.
    if (TheApplication) RegisterFileTypes(TheApplication->Settings, fnd::RunningProgramFile());
}

void WriteInstallInfo()
{
    plat::RegistryStore::WriteString(fnd::kInstallKey, "RootDir", ProgramFolder);
    // ISO 8601 in UTC: read the same in every locale and time zone.
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    plat::RegistryStore::WriteString(fnd::kInstallKey, "LastStart", stamp);
}
