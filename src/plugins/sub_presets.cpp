// Sub-presets: named value sets of a parameter group, their menus, files and chunk.
#include "plugins/sub_presets.h"

#include <algorithm>
#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/user_interface.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/menu_items.h"
#include "themes/button_controls.h"

namespace fs = std::filesystem;
using cards::AddItem;
using cards::AddSeparator;
using cards::TSubPresetGroup;
using fnd::LowerCase;
using fnd::TrimBlanks;

namespace cards {
// Trims the name, then maps each one that begins with "Seq64" to the single folder "Seq64x", so
// "Seq64 A" and " Seq64B" share their preset files and their copied values. The prefix test is
// case-sensitive; other names go through SafeFileName.
std::string SubPresetFolderName(const std::string& GroupName)
{
    const std::string name = TrimBlanks(GroupName);
    return name.rfind("Seq64", 0) == 0 ? std::string("Seq64x") : SafeFileName(name);
}
} // namespace cards

namespace {
constexpr std::string_view kPresetTag = "sPsT";
constexpr std::string_view kGroupTag = "SpGp";
constexpr std::string_view kChunkTag = "SuBpRe";
constexpr const char* kClipboardFile = "copydata.dtx";
// The fewest bytes one preset record is taken to need, 15 in all. ParseGroup hands it to ReadCount
// so that a preset count can be checked against the data left.
constexpr int64_t kMinPresetBytes = 4 + 2 + 2 + 2 + 1 + 4;
// Tag, version, key and preset count: 12 bytes for a group with no presets.
constexpr int64_t kMinGroupBytes = 4 + 2 + 2 + 4;
constexpr int32_t kMenuColumn = 15;
constexpr int32_t kFileColumn = 24;
constexpr const char* kPresetFilter = "Tolvane Sub-Preset(*.spi)|*.spi";
constexpr const char* kBankFilter = "Tolvane Sub-Presets(*.spf)|*.spf";

// Presets are parsed into this plain copy first and stored in a group later, so a stream that
// breaks off halfway changes no group.
struct ParsedPreset {
    int16_t Key = 0;
    std::string Name;
    std::vector<float> Values;
};
struct ParsedGroup {
    int16_t Key = 0;
    std::vector<ParsedPreset> Presets;
};

// False, with the position unchanged, when the tag is not there; EReadError when short.
bool ParsePreset(TStream& s, ParsedPreset& p)
{
    if (!ReadTagIf(s, kPresetTag)) return false;
    // The version is read only to step over it; no value is refused here.
    ReadInt16(s);
    p.Key = ReadInt16(s);
    p.Name = ReadStr16(s);
    ReadFloatList(s, p.Values, "sub-preset: value count beyond the data");
    return true;
}

// False only when the group tag is absent. Once the tag has matched, damaged data throws, and the
// callers rewind the stream themselves.
bool ParseGroup(TStream& s, ParsedGroup& g)
{
    if (!ReadTagIf(s, kGroupTag)) return false;
    ReadInt16(s);
    g.Key = ReadInt16(s);
    const int32_t m = ReadCount(s, kMinPresetBytes, "sub-preset bank: count beyond the data");
    for (int32_t i = 0; i < m; ++i) {
        ParsedPreset p;
        // The count has promised a record here, so a missing tag is an error and not a normal end.
        if (!ParsePreset(s, p)) throw EReadError("sub-preset bank: record without its tag");
        g.Presets.push_back(std::move(p));
    }
    return true;
}

// Ignores case and outer blanks. AcceptsGroupFile uses it to let the two sequencer groups load
// each other's banks.
bool IsSequencerName(const std::string& Name)
{
    const std::string n = LowerCase(TrimBlanks(Name));
    return n == "sequencer1" || n == "sequencer2";
}

std::string CutName(const std::string& Name) { return Name.substr(0, cards::kSubPresetNameLength); }

// Sub-folders (sorted, those without files below left out), then the .spi files.
bool FillFolderMenu(TMenuItemModel& Menu, const fs::path& Folder, const std::function<void(const std::string&)>& Pick)
{
    std::vector<fs::path> folders, files;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop just ends
    // and the menu stays empty. increment sets ec afresh, so a failed is_directory on one entry
    // does not stop the scan.
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            folders.push_back(it->path());
        else if (LowerCase(it->path().extension().string()) == ".spi")
            files.push_back(it->path());
    }
    // Directory order is unspecified, so both lists are sorted to keep the menu stable between
    // openings.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    bool any = false;
    for (const auto& f : folders) {
        auto sub = std::make_unique<TMenuItemModel>();
        sub->Caption = f.filename().string();
        // The submenu is filled before it is attached, so a branch with no .spi file at any depth
        // is dropped together with its caption.
        if (FillFolderMenu(*sub, f, Pick)) {
            Menu.Add(std::move(sub));
            any = true;
        }
    }
    int32_t n = 0;
    for (const auto& f : files) {
        const std::string path = f.string();
        // Pick and path are captured by value because the item is clicked after this function has
        // returned.
        TMenuItemModel* item = AddItem(Menu, FileNameNoExt(path), [Pick, path] { Pick(path); });
        // Items 24, 48 and so on, counted from 0, start a new column; n > 0 keeps the first item
        // from doing so.
        item->Break = n > 0 && n % kFileColumn == 0;
        ++n;
        any = true;
    }
    return any;
}

plat::FileDialogOptions DialogOptions(const std::string& Title, bool Bank, const std::string& Folder, bool Save)
{
    plat::FileDialogOptions o;
    o.title = Title;
    o.filter = Bank ? kBankFilter : kPresetFilter;
    o.defaultExt = Bank ? "spf" : "spi";
    o.initialDir = Folder;
    o.mustExist = !Save;
    o.overwritePrompt = Save;
    return o;
}

// Reports a failed write to the user itself, which is why the callers can ignore the result.
bool SaveStream(const TMemoryStream& s, const std::string& Path)
{
    if (s.SaveToFile(Path)) return true;
    ShowErrorMessage("Could not write the file " + Path + ".");
    return false;
}
} // namespace

// ---- declaration ----

void TDSPPLuginX::AddSubPresetGroup(int32_t Key, const std::string& Name)
{
    TSubPresetGroup g;
    g.Key = Key;
    g.Name = Name.substr(0, 255);
    // Adding a group may move the others in memory, so a pointer from FindSubPresetGroup must not
    // be kept across this call.
    SubPresetGroups.push_back(std::move(g));
}

// The group has to be added first; an unknown key is ignored. The order of these calls fixes which
// stored value belongs to which parameter, so changing it changes the meaning of saved presets and
// files.
void TDSPPLuginX::AddSubPresetParameter(int32_t Key, int16_t ParamIndex)
{
    if (TSubPresetGroup* g = FindSubPresetGroup(Key)) g->ParameterIndexes.push_back(ParamIndex);
}

// Returns the first match, so keys must be unique for each group to be reachable. The pointer
// refers into SubPresetGroups.
TSubPresetGroup* TDSPPLuginX::FindSubPresetGroup(int32_t Key)
{
    for (auto& g : SubPresetGroups)
        if (g.Key == Key) return &g;
    return nullptr;
}

TSPThemeGUISubPresetsButton* TDSPPLuginX::AddSubPresetsButton(const std::string& Caption, int16_t Left, int16_t Top,
                                                              int16_t Key, int32_t PanelIndex)
{
    // Without an editor or with a panel index out of range there is no button, and callers get
    // null. The negative test comes before the cast to size_t.
    if (!HasEditorFlag || PanelIndex < 0 || size_t(PanelIndex) >= Panels.size()) return nullptr;
    auto* b = new TSPThemeGUISubPresetsButton(Panels[size_t(PanelIndex)]);
    b->Caption = Caption;
    b->Left = Left;
    b->Top = Top;
    b->Tag = Key;
    b->ThemeIndex = ThemeIndex;
    // The menu is built on request, so it shows the presets and files present at that moment. Only
    // the key is captured, and the group is looked up again each time.
    b->OnFillMenu = [this, Key](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { BuildSubPresetMenu(Key, Items); };
    b->Changed();
    return b;
}

// Returns the group's folder with a trailing slash and creates it on the way, so even a query such
// as CanPasteSubPreset can make the directory. A failure to create it is ignored here and shows up
// when a file is read or written.
std::string TDSPPLuginX::GetSubPresetFolder(const std::string& GroupName)
{
    std::string root = fnd::IncludeSlash(TrimBlanks(PresetsFolder));
    std::replace(root.begin(), root.end(), '\\', '/');
    const std::string folder = root + "SubPresets/" + cards::SubPresetFolderName(GroupName) + "/";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

// ---- operations ----

void TDSPPLuginX::SetSubPresetValues(const TSubPresetGroup& Group, const std::vector<float>& Values)
{
    // Held over the whole loop so that the set changes as one step. LoadSubPresetFile already
    // holds this lock when it gets here through SelectSubPreset, so PluginLock must be re-entrant.
    cards::PluginLock lock(*this);
    // Stops at the shorter list: with 4 parameters and 2 values, the last two parameters keep
    // their current settings.
    for (size_t i = 0; i < Group.ParameterIndexes.size() && i < Values.size(); ++i)
        SetParameterNormalized(Group.ParameterIndexes[i], Values[i]);
}

// Takes a snapshot of the live parameter values under a name the user enters. Returns the preset's
// index, or -1 when the dialog is cancelled, the name is blank or the group is unknown.
int32_t TDSPPLuginX::StoreSubPreset(int32_t Key)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g) return -1;
    std::string name = g->CurrentName;
    if (!AskText("Save Sub Preset", "Name...", name) || TrimBlanks(name).empty()) return -1;
    // A name that differs only in case overwrites the existing preset in place, so its index and
    // menu position stay the same.
    auto it = std::find_if(g->Presets.begin(), g->Presets.end(),
                           [&](const cards::TSubPreset& p) { return fnd::EqualNoCase(p.Name, name); });
    // insert may reallocate the vector, so the iterator it returns has to replace the old one.
    if (it == g->Presets.end()) it = g->Presets.insert(g->Presets.end(), cards::TSubPreset{});
    it->Name = CutName(name);
    it->Values.clear();
    for (int16_t p : g->ParameterIndexes)
        it->Values.push_back(GetParameterNormalized(p));
    g->CurrentName = it->Name;
    return int32_t(it - g->Presets.begin());
}

void TDSPPLuginX::SelectSubPreset(int32_t Key, int32_t Index)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    // An index of -1 is accepted and does nothing, which lets LoadSubPresetFile pass on a failed
    // read unchecked.
    if (!g || Index < 0 || Index >= g->PresetCount()) return;
    g->CurrentName = g->Presets[size_t(Index)].Name;
    SetSubPresetValues(*g, g->Presets[size_t(Index)].Values);
}

// Copies the live parameter values, not a stored preset, to a file in the group's folder. Groups
// that share a folder therefore share the copy. The layout is version, count, then the floats: 3
// parameters take 4 + 4 + 12 = 20 bytes.
void TDSPPLuginX::CopySubPreset(int32_t Key)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g) return;
    TMemoryStream s;
    WriteInt32(s, cards::kSubPresetVersion);
    WriteInt32(s, g->ParameterCount());
    for (int16_t p : g->ParameterIndexes)
        WriteFloat(s, GetParameterNormalized(p));
    SaveStream(s, GetSubPresetFolder(g->Name) + kClipboardFile);
}

// Tests only that the file exists; PasteSubPreset checks whether its contents fit the group.
bool TDSPPLuginX::CanPasteSubPreset(int32_t Key)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    std::error_code ec;
    return g && fs::is_regular_file(GetSubPresetFolder(g->Name) + kClipboardFile, ec);
}

void TDSPPLuginX::PasteSubPreset(int32_t Key)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g || !CanPasteSubPreset(Key)) return;
    // All values are collected before any is applied, so a short or unreadable file leaves the
    // parameters untouched.
    std::vector<float> values;
    try {
        TMemoryStream s;
        s.LoadFromFile(GetSubPresetFolder(g->Name) + kClipboardFile);
        // || evaluates left to right, so the version is read before the count, as CopySubPreset
        // wrote them. The count must match exactly, since the file names no group.
        if (ReadInt32(s) != cards::kSubPresetVersion || ReadInt32(s) != g->ParameterCount()) return;
        s.RequireRemaining(int64_t(g->ParameterCount()) * 4);
        for (int32_t i = 0; i < g->ParameterCount(); ++i)
            values.push_back(ReadFloat(s));
    } catch (const EStreamError&) {
        return;
    }
    SetSubPresetValues(*g, values);
}

void TDSPPLuginX::ClearAllSubPresets()
{
    for (auto& g : SubPresetGroups)
        g.ClearPresets();
}

// ---- streams ----

int64_t TDSPPLuginX::WriteSubPreset(TStream& Stream, int32_t Key, int32_t Index)
{
    // Returns the number of bytes written, or 0 with nothing written when the group or index does
    // not exist.
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g || Index < 0 || Index >= g->PresetCount()) return 0;
    const cards::TSubPreset& p = g->Presets[size_t(Index)];
    const int64_t start = Stream.Position();
    WriteTag(Stream, kPresetTag);
    WriteInt16(Stream, cards::kSubPresetVersion);
    // Stored in 16 bits, so a group key must fit that range to be found again: 70000 would come
    // back as 4464.
    WriteInt16(Stream, int16_t(g->Key));
    WriteTrimmedStr16(Stream, p.Name);
    WriteInt32(Stream, int32_t(p.Values.size()));
    for (float v : p.Values)
        WriteFloat(Stream, v);
    return Stream.Position() - start;
}

int64_t TDSPPLuginX::WriteSubPresetGroup(TStream& Stream, int32_t Key)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g) return 0;
    const int64_t start = Stream.Position();
    WriteTag(Stream, kGroupTag);
    WriteInt16(Stream, cards::kSubPresetVersion);
    WriteInt16(Stream, int16_t(g->Key));
    WriteInt32(Stream, g->PresetCount());
    for (int32_t i = 0; i < g->PresetCount(); ++i)
        WriteSubPreset(Stream, Key, i);
    return Stream.Position() - start;
}

int64_t TDSPPLuginX::WriteSubPresetChunk(TStream& Stream)
{
    const int64_t start = Stream.Position();
    WriteTag(Stream, kChunkTag);
    WriteInt16(Stream, cards::kSubPresetVersion);
    // The reader relies on this count and expects that many group records straight after it.
    WriteInt16(Stream, int16_t(SubPresetGroups.size()));
    for (const auto& g : SubPresetGroups)
        WriteSubPresetGroup(Stream, g.Key);
    return Stream.Position() - start;
}

namespace {
// Stores a parsed sub-preset into a group; the index of the target.
int32_t StoreParsed(TDSPPLuginX& Card, TSubPresetGroup& g, const ParsedPreset& p, bool MatchByName)
{
    // end() stands for "no match", so without MatchByName the preset is appended even if the name
    // is already there.
    auto it = g.Presets.end();
    if (MatchByName) {
        const std::string name = LowerCase(TrimBlanks(p.Name));
        it = std::find_if(g.Presets.begin(), g.Presets.end(),
                          [&](const cards::TSubPreset& s) { return LowerCase(TrimBlanks(s.Name)) == name; });
    }
    if (it == g.Presets.end()) it = g.Presets.insert(g.Presets.end(), cards::TSubPreset{});
    it->Name = CutName(p.Name);
    // The stored preset gets one value per group parameter, however many the file held. With 4
    // parameters and 2 values in the file, entries 2 and 3 take the current settings; surplus file
    // values are dropped.
    it->Values.resize(g.ParameterIndexes.size());
    for (size_t i = 0; i < g.ParameterIndexes.size(); ++i)
        it->Values[i] = i < p.Values.size() ? p.Values[i] : Card.GetParameterNormalized(g.ParameterIndexes[i]);
    return int32_t(it - g.Presets.begin());
}
} // namespace

int32_t TDSPPLuginX::ReadSubPreset(TStream& Stream, int32_t Key, bool MatchByName, bool CheckGroup)
{
    // Kept so that a record that breaks off midway leaves the stream where it was; a missing tag
    // has moved nothing.
    const int64_t start = Stream.Position();
    ParsedPreset p;
    try {
        if (!ParsePreset(Stream, p)) return -1;
    } catch (const EStreamError&) {
        Stream.SetPosition(start);
        return -1;
    }
    // A foreign key passes when CheckGroup is off or when it is one of four consecutive related
    // keys: with FirstRelatedKey 10, keys 10 to 13. Zero or less switches that range off. After a
    // refusal the stream stays past the record.
    if (p.Key != Key && CheckGroup &&
        !(FirstRelatedKey > 0 && p.Key >= FirstRelatedKey && p.Key < FirstRelatedKey + 4)) {
        ShowInfoMessage("That sub-preset file is not for this sub-preset group.");
        return -1;
    }
    // The preset goes into the group the caller asked for, even when the record carries a related
    // key.
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    return g ? StoreParsed(*this, *g, p, MatchByName) : -1;
}

bool TDSPPLuginX::AcceptsGroupFile(const TSubPresetGroup* Destination, int32_t FileKey)
{
    // The file's key is looked up among this plugin's own groups, so the sequencer exception needs
    // both groups to be declared here.
    const TSubPresetGroup* source = FindSubPresetGroup(FileKey);
    if (source && Destination && IsSequencerName(source->Name) && IsSequencerName(Destination->Name)) return true;
    return FirstRelatedKey > 0 && FileKey >= FirstRelatedKey && FileKey < FirstRelatedKey + 4;
}

void TDSPPLuginX::ReadSubPresetGroup(TStream& Stream, int32_t Key, bool Clear, bool CheckGroup)
{
    const int64_t start = Stream.Position();
    ParsedGroup parsed;
    try {
        if (!ParseGroup(Stream, parsed)) return;
    } catch (const EStreamError&) {
        Stream.SetPosition(start);
        return;
    }
    const int32_t k = parsed.Key;
    // Key -1 means "whichever group the stream names". With Key 3 and a stream key of 5, the
    // target is group 3, subject to the check below.
    TSubPresetGroup* destination = FindSubPresetGroup(Key == k || Key == -1 ? k : Key);
    if (CheckGroup && Key != k && Key != -1 && !AcceptsGroupFile(destination, k)) {
        ShowInfoMessage("The sub-preset bank is not for this sub-preset group.");
        return;
    }
    if (!destination) return;
    // Clearing waits until the bank has parsed and been accepted, so a bad or foreign file does
    // not cost the user the existing presets.
    if (Clear) destination->ClearPresets();
    for (const auto& p : parsed.Presets)
        StoreParsed(*this, *destination, p, false);
}

void TDSPPLuginX::ReadSubPresetChunk(TStream& Stream, bool Clear)
{
    const int64_t start = Stream.Position();
    // The whole chunk is parsed before any group changes, so damage in the last group leaves the
    // earlier ones as they were too.
    std::vector<ParsedGroup> groups;
    try {
        if (!ReadTagIf(Stream, kChunkTag)) return;
        ReadInt16(Stream);
        const int16_t n = ReadInt16(Stream);
        // Dividing the bytes left by the minimum group size bounds the count before the loop: with
        // 30 bytes left, 30 / 12 allows at most 2 groups.
        if (n < 0 || n > Stream.Remaining() / kMinGroupBytes)
            throw EReadError("sub-preset chunk: count beyond the data");
        for (int16_t i = 0; i < n; ++i) {
            ParsedGroup g;
            if (!ParseGroup(Stream, g)) throw EReadError("sub-preset chunk: group without its tag");
            groups.push_back(std::move(g));
        }
    } catch (const EStreamError&) {
        Stream.SetPosition(start);
        return;
    }
    for (const auto& parsed : groups) {
        TSubPresetGroup* g = FindSubPresetGroup(parsed.Key);
        // Groups this plugin does not declare are skipped. Declared groups that the chunk does not
        // mention keep their presets, even with Clear.
        if (!g) continue;
        if (Clear) g->ClearPresets();
        for (const auto& p : parsed.Presets)
            StoreParsed(*this, *g, p, false);
    }
}

int64_t TDSPPLuginX::WriteChunk(TStream& Stream, bool SingleProgram)
{
    int64_t n = TDSPBasePlugin::WriteChunk(Stream, SingleProgram);
    // Sub-presets belong to the full bank only; a single-program chunk holds just the base data,
    // and ReadChunk makes the same distinction.
    if (!SingleProgram) n += WriteSubPresetChunk(Stream);
    return n;
}

int64_t TDSPPLuginX::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    const int64_t start = Stream.Position();
    const int64_t n = TDSPBasePlugin::ReadChunk(Stream, Size, SingleProgram);
    if (SingleProgram || n <= 0) return n;
    // The sub-presets follow the base chunk inside the same size.
    const int64_t left = Size > 0 ? std::min(Size - n, Stream.Remaining()) : Stream.Remaining();
    if (left <= 0) return n;
    // The bound keeps the sub-preset reader from running into data that follows this chunk.
    TBoundedStream rest(Stream, left);
    ReadSubPresetChunk(rest, true);
    // Leaves the stream just after what was used. With n = 60 and 30 bytes of sub-presets, that is
    // start + 90 and the result is 90. If the tag is absent or the data is damaged, rest is back
    // at 0 and only the base size counts.
    Stream.SetPosition(start + n + rest.Position());
    return n + rest.Position();
}

// ---- files ----

void TDSPPLuginX::SaveSubPresetToDisk(int32_t Key)
{
    // The preset is stored in the group before the file dialog opens, so cancelling that dialog
    // still keeps it there.
    const int32_t i = StoreSubPreset(Key);
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (i < 0 || !g) return;
    std::string file = SafeFileName(g->Presets[size_t(i)].Name);
    if (!plat::CurrentUserInterface().ChooseSaveFile(
            DialogOptions("Save Sub-Preset", false, GetSubPresetFolder(g->Name), true), file))
        return;
    TMemoryStream s;
    WriteSubPreset(s, Key, i);
    SaveStream(s, file);
}

void TDSPPLuginX::LoadSubPresetDialog(int32_t Key)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g) return;
    std::string file;
    if (plat::CurrentUserInterface().ChooseOpenFile(
            DialogOptions("Load Sub-Preset", false, GetSubPresetFolder(g->Name), false), file))
        LoadSubPresetFile(Key, file);
}

int32_t TDSPPLuginX::LoadSubPresetFile(int32_t Key, const std::string& FileName)
{
    TMemoryStream s;
    try {
        // The file is read into memory before the lock is taken, so the plugin is not held up by
        // the disk.
        s.LoadFromFile(FileName);
    } catch (const EStreamError&) {
        ShowErrorMessage("Could not read the sub-preset " + FileName + ".");
        return -1;
    }
    cards::PluginLock lock(*this);
    // Matching by name makes a reloaded file replace its earlier copy instead of adding another.
    const int32_t i = ReadSubPreset(s, Key, true, true);
    SelectSubPreset(Key, i);
    return i;
}

void TDSPPLuginX::SaveSubPresetBank(int32_t Key)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g) return;
    std::string file = SafeFileName(TrimBlanks(g->Name));
    if (!plat::CurrentUserInterface().ChooseSaveFile(
            DialogOptions("Save Sub-Preset Bank", true, GetSubPresetFolder(g->Name), true), file))
        return;
    TMemoryStream s;
    WriteSubPresetGroup(s, Key);
    SaveStream(s, file);
}

void TDSPPLuginX::LoadSubPresetBank(int32_t Key)
{
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g) return;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(
            DialogOptions("Open Sub-Presets Bank", true, GetSubPresetFolder(g->Name), false), file))
        return;
    // The answer is collected before the lock below is taken, so the plugin is not locked while
    // the user decides.
    const bool clear = ConfirmYesNo("Clear existing sub-presets for the group?");
    TMemoryStream s;
    try {
        s.LoadFromFile(file);
    } catch (const EStreamError&) {
        ShowErrorMessage("Could not read the sub-preset bank " + file + ".");
        return;
    }
    cards::PluginLock lock(*this);
    ReadSubPresetGroup(s, Key, clear, true);
}

void TDSPPLuginX::LoadAllSubPresetBanks()
{
    for (size_t n = 0; n < SubPresetGroups.size(); ++n) {
        const TSubPresetGroup& g = SubPresetGroups[n];
        // The same folder and base name that SaveSubPresetBank suggests, so a bank saved under the
        // suggested name with this extension is picked up here.
        const std::string file = GetSubPresetFolder(g.Name) + SafeFileName(TrimBlanks(g.Name)) + ".spf";
        std::error_code ec;
        // Having no bank file is normal: the group keeps the presets it has and nothing is shown.
        if (!fs::is_regular_file(file, ec)) continue;
        TMemoryStream s;
        try {
            s.LoadFromFile(file);
        } catch (const EStreamError&) {
            continue;
        }
        cards::PluginLock lock(*this);
        ReadSubPresetGroup(s, g.Key, true, true);
    }
}

// ---- menu ----

void TDSPPLuginX::BuildSubPresetMenu(int32_t Key, TMenuItemModel& Items)
{
    Items.Clear();
    TSubPresetGroup* g = FindSubPresetGroup(Key);
    if (!g) return;
    for (int32_t i = 0; i < g->PresetCount(); ++i) {
        // Captures the position, not the preset, so the menu has to be rebuilt once presets are
        // added or removed. An index past the end is ignored by SelectSubPreset.
        TMenuItemModel* item = AddItem(Items, g->Presets[size_t(i)].Name, [this, Key, i] { SelectSubPreset(Key, i); });
        item->Break = i > 0 && i % kMenuColumn == 0;
    }
    if (g->PresetCount() > 0) AddSeparator(Items);
    const fs::path folder = GetSubPresetFolder(g->Name);
    // Picking applies a file's values without adding it to the group, unlike the "Load Sub-Preset
    // File" branch, which walks the same folder but keeps the preset.
    FillFolderMenu(*AddItem(Items, "Pick Sub-Preset"), folder, [this, Key](const std::string& path) {
        TSubPresetGroup* group = FindSubPresetGroup(Key);
        if (!group) return;
        const int32_t before = group->PresetCount();
        const int32_t i = LoadSubPresetFile(Key, path);
        // An index at or past the old count means the preset was appended: with 5 before, a new
        // one gets index 5 and is removed again. A name match gives a lower index and that preset
        // stays, now holding the file's values. A failed load gives -1 and removes nothing.
        if (i >= before && i < group->PresetCount()) group->Presets.erase(group->Presets.begin() + i);
    });
    AddItem(Items, "Copy Sub-Preset", [this, Key] { CopySubPreset(Key); });
    // Enabled is decided while the menu is built; PasteSubPreset checks again when clicked.
    AddItem(Items, "Paste Sub-Preset", [this, Key] { PasteSubPreset(Key); })->Enabled = CanPasteSubPreset(Key);
    AddItem(Items, "Save Sub-Preset Here", [this, Key] { StoreSubPreset(Key); });
    AddSeparator(Items);
    AddItem(Items, "Save Sub-Preset To Disk", [this, Key] { SaveSubPresetToDisk(Key); });
    FillFolderMenu(*AddItem(Items, "Load Sub-Preset File"), folder,
                   [this, Key](const std::string& path) { LoadSubPresetFile(Key, path); });
    AddItem(Items, "Load Sub-Preset", [this, Key] { LoadSubPresetDialog(Key); });
    AddItem(Items, "Load Sub-Preset Bank", [this, Key] { LoadSubPresetBank(Key); });
    AddItem(Items, "Save Sub-Preset Bank", [this, Key] { SaveSubPresetBank(Key); });
    AddItem(Items, "Clear these sub-presets", [this, Key] {
        if (!ConfirmYesNo("Clear these sub-presets?")) return;
        // Looked up again at the click, since the pointer found while building the menu may no
        // longer hold.
        if (TSubPresetGroup* group = FindSubPresetGroup(Key)) group->ClearPresets();
    });
    AddItem(Items, "Whats this?", [] {
        ShowInfoMessage("Sub-Presets for each effect group and also one for the effects combined.\r\n\r\n"
                        "You can edit or create your own and also save and re-load them in the other Tolvane plugins"
                        " that use Sub Presets.");
    });
}
