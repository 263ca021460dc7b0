// The clip composer's parts, globals and groove, and their files.

#include "seqtools/clip_composer.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "song/snap_codes.h"

namespace {

// These version numbers are written into the list and groove headers, but both readers read them
// without checking. Raising one alone changes nothing on reading.
constexpr int16_t kListVersion = 1;
constexpr int16_t kGrooveVersion = 1;
// One entry is two flag bytes, two floats and two 16-bit values: 1 + 1 + 4 + 4 + 2 + 2 = 14. It
// has to follow any change to the fields the groove reads and writes.
constexpr int64_t kGrooveEntryBytes = 14;
// A part chunk's tag and version: the least a counted part can take.
constexpr int64_t kPartHeaderBytes = 6;

// The size of the field's type selects how many bytes are taken from the stream, so widening a
// member of a part, say from int8_t to int16_t, changes the file layout for every version that
// holds it.
template <typename T> T ReadAs(TStream& s)
{
    if constexpr (sizeof(T) == 1)
        return T(ReadByte(s));
    else if constexpr (sizeof(T) == 2)
        return T(ReadInt16(s));
    else
        return T(ReadInt32(s));
}
template <typename T> void WriteAs(TStream& s, T v)
{
    if constexpr (sizeof(T) == 1)
        WriteByte(s, uint8_t(v));
    else if constexpr (sizeof(T) == 2)
        WriteInt16(s, int16_t(v));
    else
        WriteInt32(s, int32_t(v));
}
// Booleans stored as one byte: anything but 0 is true.
template <> bool ReadAs<bool>(TStream& s) { return ReadByte(s) != 0; }
template <> void WriteAs<bool>(TStream& s, bool v) { WriteByte(s, v ? 1 : 0); }

// One routine walks the fields for reading and for writing, so the two cannot drift apart.
struct FieldReader {
    TStream& s;
    // T is deduced from the member passed in, so the declared type of that member is the only
    // place where its stored width is set.
    template <typename T> void operator()(T& field) { field = ReadAs<T>(s); }
};
struct FieldWriter {
    TStream& s;
    template <typename T> void operator()(const T& field) { WriteAs<T>(s, field); }
};

// The order of the io calls is the file format. A new field needs a higher version and a branch of
// its own; putting it among existing ones would shift all that follows in old files. Fields newer
// than the given version are not touched, so on reading they keep what p already holds. Part is
// deduced as const when writing.
template <typename Part, typename Io> void PartFields(Part& p, int16_t version, Io&& io)
{
    // The commas here are comma operators, which run strictly left to right; that is what fixes
    // the byte order within a line.
    io(p.TieChance), io(p.ChordChance), io(p.OffChance), io(p.VelocityRange), io(p.RootKey), io(p.Velocity);
    io(p.KeyRange), io(p.Chord), io(p.StepCount), io(p.Diatonic), io(p.DiatonicChance), io(p.StepLength);
    if (version >= 2) io(p.LengthRange), io(p.LengthPercent);
    if (version >= 3) io(p.AllowOverlap);
    if (version >= 5) {
        io(p.FollowFromStep), io(p.FollowForSteps), io(p.FollowChance), io(p.FollowPitchChance);
        io(p.FollowCCChance), io(p.FollowVelocityChance), io(p.FollowOffTieChance), io(p.FollowLengthChance);
        io(p.FollowAll);
    }
    if (version >= 6) io(p.FollowSkip);
    if (version >= 8) io(p.FollowHumanizeChance), io(p.HumanizeAmount), io(p.HumanizeChance), io(p.HumanizeMode);
    if (version >= 9) {
        io(p.FollowStrumChance), io(p.StrumChord), io(p.StrumChance), io(p.StrumItems), io(p.StrumItemsRange);
        io(p.StrumSpacing), io(p.StrumSpacingRange);
    }
    if (version >= 10) io(p.StrumDiatonicChance), io(p.StrumDownChance);
    // The controller block came with version 4 but sits last in the chunk.
    if (version >= 4)
        for (auto& c : p.Controllers) {
            io(c.Chance), io(c.Kind), io(c.Mode), io(c.StepMode), io(c.Number), io(c.Center), io(c.Max), io(c.Min);
            io(c.ModChance), io(c.ModSpeed), io(c.ModKind), io(c.ModPhase), io(c.ResetToCenter), io(c.AllowOffs);
            io(c.LengthAmount), io(c.LengthRange);
            // This field sits inside each slot rather than after the block: a slot takes 21 bytes
            // in versions 4 to 6 and 22 from version 7 on.
            if (version >= 7) io(c.ModSpeedRange);
        }
}

// The part list's body: parts read into list (cleared first). Strict readers refuse a part
// chunk with another tag instead of leaving it at its defaults.
bool ReadPartList(TStream& s, TComposeParts& owner, std::vector<std::unique_ptr<TComposePart>>& list, bool strict)
{
    // Emptied before the tag is looked at, so a foreign tag gives false together with an empty
    // list. Callers pass a local list and decide for themselves whether it replaces the real one.
    list.clear();
    if (!ReadTagIf(s, "Prts")) return false;
    ReadInt16(s); // version, not checked
    const int32_t count = ReadCount(s, kPartHeaderBytes, "compose parts");
    for (int32_t i = 0; i < count; ++i) {
        auto part = std::make_unique<TComposePart>(owner);
        // A part with a foreign tag consumes nothing. When not strict, it is still added with its
        // defaults, and so are the parts after it, because they meet the same bytes; the number of
        // parts still matches the stored count.
        if (!part->ReadFromStream(s) && strict) return false;
        list.push_back(std::move(part));
    }
    return true;
}

// The composer's file choosers start in the folder of the last file chosen and remember it.
bool ChooseComposerFile(bool save, const char* title, const char* ext, const char* filter,
                        const std::string& composerFolder, std::string& fileName)
{
    plat::FileDialogOptions o;
    o.title = title;
    o.defaultExt = ext;
    o.filter = filter;
    o.mustExist = !save;
    o.overwritePrompt = save;
    // The composer's own folder is only the fallback for when no folder has been remembered yet.
    // Presets and grooves share the one remembered folder.
    o.initialDir = IniReadStr("SEQUENCER", tools::kComposeFolderKey, composerFolder);
    plat::UserInterface& ui = plat::CurrentUserInterface();
    if (!(save ? ui.ChooseSaveFile(o, fileName) : ui.ChooseOpenFile(o, fileName))) return false;
    // Reached only after a choice, so cancelling keeps the old folder. It is stored before the
    // caller reads or writes the file and therefore stays even if that fails.
    IniWriteStr("SEQUENCER", tools::kComposeFolderKey, fnd::ExtractFilePath(fileName));
    return true;
}
constexpr const char* kPresetFilter = "Clip Compose Files(*.ccm)|*.ccm";

} // namespace

// Index 0 is the whole note and each higher index goes one snap code down. Index 5 is a sixteenth,
// 30 ticks at 120 ticks per quarter; anything past the last index gives the thirty-second triplet.
int32_t ComposeStepTicks(uint8_t stepLength, int32_t tpqn)
{
    // The step lengths are the note values of the snap codes, whole to thirty-second triplet.
    const int32_t row = std::min<int32_t>(stepLength, song::kSnapWhole - song::kSnapThirtySecondTriplet);
    return song::SnapNoteLength(song::kSnapWhole - row, tpqn);
}

// ---- TComposePart ----

void TComposePart::Assign(const TComposePart& other)
{
    // The copy below overwrites every member, FOwner among them. Without putting it back, a part
    // assigned from another list would move and duplicate itself in that list.
    TComposeParts* owner = FOwner;
    *this = other;
    FOwner = owner;
}

TComposePart* TComposePart::Duplicate()
{
    TComposeParts& list = *FOwner;
    const int32_t at = list.IndexOf(this);
    // Growing the list may move its pointers but not the parts they own, so this part is still
    // valid for the Assign that follows.
    TComposePart* copy = list.AddPart();
    copy->Assign(*this);
    const int32_t copyAt = list.Count() - 1;
    if (copyAt != at + 1) list.Exchange(copyAt, at + 1);
    return copy;
}

void TComposePart::MoveUp()
{
    const int32_t at = FOwner->IndexOf(this);
    // The test also covers -1, the index of a part that is not in its owner's list.
    if (at > 0) FOwner->Exchange(at, at - 1);
}

void TComposePart::MoveDown()
{
    const int32_t at = FOwner->IndexOf(this);
    // Here -1 needs its own test: -1 + 1 is 0, which would pass the upper bound in any list that
    // is not empty.
    if (at >= 0 && at + 1 < FOwner->Count()) FOwner->Exchange(at, at + 1);
}

bool TComposePart::ReadFromStream(TStream& s)
{
    if (!ReadTagIf(s, "CPrt")) return false;
    const int16_t version = ReadInt16(s);
    // Read aside: a chunk cut short leaves the part as it was.
    TComposePart read(*this);
    // The temporary starts as a copy of this part, so fields an older version lacks keep their
    // present value. A version 1 chunk read into a new part leaves LengthPercent at 50.
    PartFields(read, version, FieldReader{s});
    Assign(read);
    return true;
}

void TComposePart::WriteToStream(TStream& s) const
{
    WriteTag(s, "CPrt");
    WriteInt16(s, kComposePartVersion);
    // Writing with the newest version takes every branch of PartFields, so a part loaded from an
    // old chunk is saved in the full layout.
    PartFields(*this, kComposePartVersion, FieldWriter{s});
}

// ---- TComposeGroove ----

bool TComposeGroove::ReadFromStream(TStream& s)
{
    if (!ReadTagIf(s, "CGrv")) return false;
    ReadInt16(s); // version, not checked
    const int32_t count = ReadCount(s, kGrooveEntryBytes, "groove entries");
    // Filled aside and moved in at the end: an exception halfway through the entries leaves the
    // current groove whole.
    std::vector<TComposeGrooveEntry> entries(static_cast<size_t>(count));
    for (auto& e : entries) {
        e.Off = ReadByte(s) != 0;
        e.Tie = ReadByte(s) != 0;
        e.LengthRatio = ReadFloat(s);
        e.TimingOffset = ReadFloat(s);
        e.Velocity = ReadInt16(s);
        e.Pitch = ReadInt16(s);
    }
    FEntries = std::move(entries);
    return true;
}

void TComposeGroove::WriteToStream(TStream& s) const
{
    WriteTag(s, "CGrv");
    WriteInt16(s, kGrooveVersion);
    WriteInt32(s, Count());
    // The fields must go out in the order and widths in which ReadFromStream takes them; no shared
    // routine ties the two together as it does for the parts.
    for (const auto& e : FEntries) {
        WriteByte(s, e.Off ? 1 : 0);
        WriteByte(s, e.Tie ? 1 : 0);
        WriteFloat(s, e.LengthRatio);
        WriteFloat(s, e.TimingOffset);
        WriteInt16(s, e.Velocity);
        WriteInt16(s, e.Pitch);
    }
}

bool TComposeGroove::LoadFromFile(const std::string& fileName)
{
    if (!plat::FileExists(fileName)) return false;
    try {
        TMemoryStream m;
        m.LoadFromFile(fileName);
        TComposeGroove read;
        // A foreign tag gives false without an exception, while a short stream arrives through the
        // catch; the caller sees the same result for both.
        if (!read.ReadFromStream(m)) return false;
        FEntries = std::move(read.FEntries);
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

bool TComposeGroove::SaveToFile(const std::string& fileName) const
{
    // Everything is put together in memory first, so the file is not touched until the whole
    // groove has been written out.
    TMemoryStream m;
    WriteToStream(m);
    return m.SaveToFile(fileName);
}

bool TComposeGroove::SaveAs(const std::string& composerFolder) const
{
    std::string fileName;
    // A cancelled dialog and a failed write both give false; only the failed write shows a
    // message.
    if (!ChooseComposerFile(true, "Save Compose Groove", "cgv", "Clip Composer Groove Files(*.cgv)|*.cgv",
                            composerFolder, fileName))
        return false;
    if (SaveToFile(fileName)) return true;
    ShowErrorMessage("Could not write " + fileName);
    return false;
}

// ---- the preset menus ----

namespace tools {

void BuildFileTreeMenu(TMenuItemModel& parent, const std::string& folder, const std::string& extension,
                       const std::function<void(const std::string& path)>& open)
{
    const std::string dir = fnd::IncludeSlash(folder);
    // The empty name is tested on folder itself, because dir has already been through
    // IncludeSlash. A missing folder simply adds nothing.
    if (folder.empty() || !plat::FolderExists(dir)) return;
    std::vector<std::string> names;
    ListSubFolders(names, dir);
    std::sort(names.begin(), names.end());
    for (const std::string& raw : names) {
        const std::string name = fnd::TrimBlanks(raw);
        if (name.empty()) continue;
        auto sub = std::make_unique<TMenuItemModel>();
        sub->Caption = name;
        // The path uses the raw name and only the caption is trimmed; a folder whose name has
        // outer blanks would not be found by its trimmed name.
        BuildFileTreeMenu(*sub, dir + raw, extension, open);
        // The submenu is filled before it is attached, so a branch without matching files at any
        // depth disappears.
        if (!sub->Items.empty()) parent.Add(std::move(sub));
    }
    std::vector<std::string> files;
    ListFiles(files, dir + "*" + extension);
    std::sort(files.begin(), files.end());
    int32_t items = 0;
    for (const std::string& raw : files) {
        const std::string name = fnd::TrimBlanks(raw);
        const size_t dot = name.rfind('.');
        // Only the file's side is lowered, so "Song.CCM" is accepted for ".ccm", but extension
        // itself must be given in lower case and with its dot.
        if (dot == std::string::npos || fnd::LowerCase(name.substr(dot)) != extension) continue;
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = name.substr(0, dot);
        item->Hint = dir + raw;
        // Counts file items alone, not submenus: with 24 to a column, the items at 24, 48 and so
        // on open a new one.
        item->Break = items > 0 && items % kPresetMenuColumn == 0;
        // Captured by value because the click comes long after this call, when the reference
        // parameter may be gone. The path travels in Hint.
        item->OnClick = [open](const TMenuItemModel& i) { open(i.Hint); };
        parent.Add(std::move(item));
        ++items;
    }
}

} // namespace tools

// ---- TComposeParts ----

TComposeParts::TComposeParts(std::string composerFolder)
    : FFolder(composerFolder.empty() ? std::string() : fnd::IncludeSlash(composerFolder)),
      FRandom(std::make_unique<tools::ClockComposeRandom>())
{
    // Without a folder (no data folder) the last groove lives for this run only.
    if (!FFolder.empty()) FLastGroove.LoadFromFile(FFolder + tools::kLastGrooveFile);
    // The defaults have to be set first: LoadGlobals uses the current values as the fallback for
    // settings that do not exist.
    SetDefaultGlobals();
    LoadGlobals();
}

TComposeParts::~TComposeParts()
{
    SaveGlobals();
    if (!FFolder.empty()) FLastGroove.SaveToFile(FFolder + tools::kLastGrooveFile);
}

TComposePart* TComposeParts::GetPart(int32_t index) const
{
    return index >= 0 && index < Count() ? FParts[size_t(index)].get() : nullptr;
}

// Compares addresses, not contents, so two parts with equal settings remain distinct. Gives -1 for
// a part outside this list.
int32_t TComposeParts::IndexOf(const TComposePart* part) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (FParts[size_t(i)].get() == part) return i;
    return -1;
}

// The list owns the part. The returned pointer survives growing and exchanging, but not deleting
// the part, Clear or loading another list.
TComposePart* TComposeParts::AddPart()
{
    FParts.push_back(std::make_unique<TComposePart>(*this));
    return FParts.back().get();
}

void TComposeParts::DeletePart(int32_t index)
{
    if (index >= 0 && index < Count()) FParts.erase(FParts.begin() + index);
}

void TComposeParts::Exchange(int32_t a, int32_t b)
{
    // Swaps the owning pointers only; the parts stay at their addresses. If either index is out of
    // range nothing happens.
    if (GetPart(a) && GetPart(b)) std::swap(FParts[size_t(a)], FParts[size_t(b)]);
}

void TComposeParts::ResetParts()
{
    for (auto& p : FParts)
        p->SetDefaults();
}

void TComposeParts::SetDefaultGlobals()
{
    KeyAdd = 0;
    Repeat = 1;
    KeySig = 0;
    CCPrecision = 4;
    GrooveChance = 100;
}

void TComposeParts::LoadGlobals()
{
    // Settings edited by hand are brought into the dialog's ranges.
    KeyAdd = int8_t(std::clamp(IniReadInt(tools::kComposeSection, "KEYADD", KeyAdd), -120, 120));
    // The clamp works on the full integer before the cast: a stored 70000 becomes 128 instead of
    // being cut down to 16 bits first.
    Repeat = int16_t(std::clamp(IniReadInt(tools::kComposeSection, "GREPEAT", Repeat), 1, 128));
    // 0 takes the key from the song; 1 to 15 become -7 to 7 when the composition subtracts 8.
    KeySig = uint8_t(std::clamp(IniReadInt(tools::kComposeSection, "GKEYSIG", KeySig), 0, 15));
    CCPrecision = uint8_t(std::clamp(IniReadInt(tools::kComposeSection, "GCCPRECISION", CCPrecision), 1, 24));
    GrooveChance = uint8_t(std::clamp(IniReadInt(tools::kComposeSection, "GGROOVECHANCE", GrooveChance), 0, 100));
}

void TComposeParts::SaveGlobals() const
{
    IniWriteInt(tools::kComposeSection, "KEYADD", KeyAdd);
    IniWriteInt(tools::kComposeSection, "GREPEAT", Repeat);
    IniWriteInt(tools::kComposeSection, "GKEYSIG", KeySig);
    IniWriteInt(tools::kComposeSection, "GCCPRECISION", CCPrecision);
    IniWriteInt(tools::kComposeSection, "GGROOVECHANCE", GrooveChance);
}

void TComposeParts::LoadFromStream(TStream& s)
{
    // A damaged stream throws before anything is replaced.
    std::vector<std::unique_ptr<TComposePart>> list;
    // The result is ignored on purpose: with a foreign tag the list is empty, and moving it in
    // clears the parts.
    ReadPartList(s, *this, list, false);
    FParts = std::move(list);
}

void TComposeParts::SaveToStream(TStream& s) const
{
    WriteTag(s, "Prts");
    WriteInt16(s, kListVersion);
    WriteInt32(s, Count());
    for (const auto& p : FParts)
        p->WriteToStream(s);
}

bool TComposeParts::LoadFromFile(const std::string& fileName)
{
    if (!plat::FileExists(fileName)) return false;
    try {
        TMemoryStream m;
        m.LoadFromFile(fileName);
        std::vector<std::unique_ptr<TComposePart>> list;
        // Strict, unlike LoadFromStream: one part with a foreign tag rejects the whole file and
        // the current parts remain.
        if (!ReadPartList(m, *this, list, true)) return false;
        FParts = std::move(list);
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

bool TComposeParts::SaveToFile(const std::string& fileName) const
{
    TMemoryStream m;
    SaveToStream(m);
    return m.SaveToFile(fileName);
}

bool TComposeParts::OpenPreset()
{
    std::string fileName;
    if (!ChooseComposerFile(false, "Open Preset", "ccm", kPresetFilter, FFolder, fileName)) return false;
    // True means that a file was chosen, even when it could not be loaded. OnChange is not called
    // here, as it is for the preset menu.
    if (!LoadFromFile(fileName)) ShowErrorMessage(fileName + " is not a clip compose preset.");
    return true;
}

bool TComposeParts::SavePreset() const
{
    std::string fileName;
    if (!ChooseComposerFile(true, "Save Preset", "ccm", kPresetFilter, FFolder, fileName)) return false;
    if (!SaveToFile(fileName)) ShowErrorMessage("Could not write " + fileName);
    return true;
}

void TComposeParts::BuildPresetMenu(TMenuItemModel& menu)
{
    menu.Clear();
    // The items keep this pointer, so the menu must not be used after the composer's parts are
    // gone. OnChange runs after a failed load too, with the parts unchanged.
    tools::BuildFileTreeMenu(menu, FFolder, ".ccm", [this](const std::string& path) {
        LoadFromFile(path);
        if (OnChange) OnChange();
    });
}
