/*
 * Keeps the list of open banks and a global map that leads from MIDI bank numbers to the maps
 * inside them. Banks enter through AddEmptyBank under a root number and are then filled from a
 * file or a stream; the root number is how callers find them again. The global map holds bare
 * pointers into the banks, so it is emptied before a bank is destroyed and made again afterwards.
 * Preset lookups go through one bank's maps first and fall back on the global map. Publish and
 * BanksChanged pass changes on to the sampler, if there is one.
 */
#include "sampler/sampler_banks.h"

#include <algorithm>
#include <filesystem>

#include "audiofiles/audio_files_history.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "sampler/sampler.h"
#include "sampler/sampler_hooks.h"

namespace {

constexpr int32_t kPrograms = 128;
constexpr int32_t kDrumBank = 128;
constexpr size_t kShortText = 20;
constexpr char kConfigMagic[] = "WAVETABLEFILE";
// Without the terminating zero, which is not written to the file: 13 bytes of magic and 4 of
// version make a header of 17.
constexpr size_t kConfigMagicSize = sizeof(kConfigMagic) - 1;
constexpr char kConfigVersion[] = "3.01";
constexpr int32_t kWaveBankPaths = 1;

// Compares names as text, not as files: "Kit.SF2 " and "kit.sf2" are the same key, but two paths
// that lead to one file are not.
std::string Key(const std::string& name) { return fnd::LowerCase(fnd::TrimBlanks(name)); }

std::string Short(const std::string& text) { return text.substr(0, kShortText); }

// Keeps a program usable as an index into the 128 slots: -1 becomes 0 and 200 becomes 127.
int32_t ClampProgram(int32_t program) { return std::clamp(program, 0, kPrograms - 1); }

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Asks with the error box's Yes and No.
bool AskYes(const std::string& text, TMsgDlgType kind = mtConfirmation)
{
    return ShowMessageDialog(text, kind, mbYesNo) == mrYes;
}

} // namespace

bool smp::IsFile(const std::string& path)
{
    // The error code keeps an unreachable path from throwing; it counts as no file. A folder is
    // not a file here either, while a link to a file is followed.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// An existing file is used under its own name. Otherwise SoftSynthGM1.sf2, in any folder and
// letter case, is answered with TolvaneGM1.sf2 from the banks folder if that exists. Any other
// name comes back unchanged, so the caller still has to test the result with IsFile.
std::string ResolveBankFileName(const std::string& fileName)
{
    if (smp::IsFile(fileName)) return fileName;
    const std::string softSynth = (std::filesystem::path(SamplerBanksFolder) / "SoftSynthGM1.sf2").string();
    if (smp::SameTextIgnoringCase(fileName, softSynth) || fnd::LowerCase(BaseName(fileName)) == "softsynthgm1.sf2") {
        const std::string internal = (std::filesystem::path(SamplerBanksFolder) / "TolvaneGM1.sf2").string();
        if (smp::IsFile(internal)) return internal;
    }
    return fileName;
}

// ---- global map

void TSBGlobalMIDIBanks::Rebuild()
{
    items_.clear();
    for (int32_t b = 0; b < Banks.Count(); ++b) {
        const TSamplerBank* bank = Banks.Get(b);
        if (!bank) continue;
        for (int32_t m = 0; m < bank->MidiBanks.Count(); ++m) {
            TSBMidiBank* map = bank->MidiBanks.Get(m);
            // The first map to claim a GlobalNumber keeps it: if two banks both have a map
            // numbered 0, the bank earlier in the list is the one heard under 0.
            if (map && !NumberUsed(map->GlobalNumber)) items_.push_back(map);
        }
    }
}

TSBMidiBank* TSBGlobalMIDIBanks::FindByNumber(int32_t global) const
{
    for (TSBMidiBank* m : items_)
        if (m->GlobalNumber == global) return m;
    return nullptr;
}

int32_t TSBGlobalMIDIBanks::SelectNumber() const
{
    const auto& select = smp::Hooks().SelectBankNumber;
    // Without an installed hook the answer is -1, which OpenBank and NewBank take as cancelled.
    return select ? select(*this) : -1;
}

// ---- the list

TSamplerBanks::TSamplerBanks(TSampler* sampler) : GlobalMIDIBanks(*this), Sampler(sampler) {}

TSamplerBanks::~TSamplerBanks() { Clear(); }

void TSamplerBanks::Clear()
{
    // The map goes first because it points into the banks freed on the next line. Nobody is told
    // from here; that is left to the caller.
    GlobalMIDIBanks.Clear();
    items_.clear();
}

void TSamplerBanks::Rebuild()
{
    // Each Refresh already calls OnMapsRebuilt and with it the global map's rebuild; the call
    // after the loop also covers an empty list.
    for (auto& b : items_)
        if (b) b->Refresh();
    RebuildGlobalMap();
}

void TSamplerBanks::Publish()
{
    if (Sampler) Sampler->PublishBanks();
}

void TSamplerBanks::BanksChanged()
{
    if (Sampler) Sampler->BanksChanged();
}

// Answers the number the bank was loaded under, or -1. The file is looked for under the given
// name, then by ResolveBankFileName, in the banks folder, in the folders of the paths setup and in
// the program's folder; the first hit wins, and the user is asked last. confirm governs just the
// question about a used number, not the one about a missing file.
int32_t TSamplerBanks::LoadBank(const std::string& fileName, int32_t number, bool confirm, bool tellKind)
{
    if (number < 0) number = FirstFreeNumber(0);
    std::string name = fileName;
    if (!smp::IsFile(name)) name = ResolveBankFileName(name);
    if (!smp::IsFile(name)) {
        const std::string found = FindFileInFolders(name, SamplerBanksFolder);
        if (smp::IsFile(found)) name = found;
    }
    if (!smp::IsFile(name) && GlobalPaths()) {
        if (const auto* list = GlobalPaths()->GetList(kWaveBankPaths))
            for (const std::string& folder : *list) {
                // Just the file's own name is looked for, so "/old/place/kit.sf2" is found as
                // "kit.sf2" in a configured folder.
                const std::string candidate = (std::filesystem::path(folder) / BaseName(fileName)).string();
                if (smp::IsFile(candidate)) {
                    name = candidate;
                    break;
                }
            }
    }
    if (!smp::IsFile(name) && !ProgramFolder.empty())
        if (const std::string c = (std::filesystem::path(ProgramFolder) / BaseName(fileName)).string(); smp::IsFile(c))
            name = c;
    if (!smp::IsFile(name)) {
        if (!AskYes("Samplerbank \"" + BaseName(fileName) + "\" cannot be found. " +
                        "Either you do not have it on your disk, or it is not " +
                        "in a path specified in your paths setup. Would you like to try to find it yourself?",
                    mtError))
            return -1;
        name = BrowseBankFile();
        if (!smp::IsFile(name)) return -1;
    }
    if (confirm && NumberUsed(number) && !AskYes("That root MIDI bank number is already used. Continue?")) return -1;
    // Tested before a bank is added, so a file of the wrong kind leaves the list untouched.
    if (!TSamplerBank::ReadsAsBank(name)) {
        if (tellKind)
            ShowErrorMessage(name +
                             " is not a sound bank the sampler can read: it opens SoundFont 2 (.sf2), DLS (.dls) "
                             "and sampler bank (.lb2, .wbf) files.");
        return -1;
    }
    // The bank under the number goes only once the file has loaded: a file that does not load
    // leaves it (and its unsaved edits) as it was.
    TSamplerBank* replaced = BankByNumber(number);
    // For a while two banks share the number. The old one had to be looked up before this, and
    // BankByNumber keeps finding it, as the new bank stands at the end of the list. The kind
    // matters little here: Reload replaces the provisional file name.
    TSamplerBank* bank = AddEmptyBank(number, 1);
    if (!bank->Reload(name)) {
        // Closed by pointer, because closing by number would hit the old bank.
        CloseBank(bank);
        Rebuild();
        return -1;
    }
    // Null if the number was free, and CloseBank then does nothing.
    CloseBank(replaced);
    RebuildGlobalMap();
    BanksChanged();
    return number;
}

TSamplerBank* TSamplerBanks::OpenBank(const std::string& fileName, int32_t number)
{
    // Just -1 asks the user for a number; any other negative number ends the call below.
    if (number == -1) number = GlobalMIDIBanks.SelectNumber();
    if (number < 0) return nullptr;
    std::string path = fnd::TrimBlanks(fileName);
    if (path.empty() || !smp::IsFile(path)) path = BrowseBankFile();
    if (path.empty()) return nullptr;
    TSamplerBank* bank = nullptr;
    // A failed load gives -1. LoadBank and NewBank hand out no negative root numbers, so the
    // lookup then finds no bank and the answer is null.
    bank = BankByNumber(LoadBank(path, number, true));
    // The history gets the path the bank was really loaded from, which may differ from the one
    // asked for.
    if (bank && !SamplerHistoryFile.empty()) AddFileToHistory(bank->FileName, SamplerHistoryFile);
    return bank;
}

TSamplerBank* TSamplerBanks::NewBank(int32_t number, int32_t kind)
{
    if (number < 0) number = GlobalMIDIBanks.SelectNumber();
    if (number < 0) return nullptr;
    if (NumberUsed(number) && !AskYes("That bank is already being used, would you like to continue anyway?"))
        return nullptr;
    TSamplerBank* bank = nullptr;
    {
        // The old bank can go first here, unlike in LoadBank, because no file has to load that
        // could fail.
        CloseBankByNumber(number);
        bank = AddEmptyBank(number, kind);
    }
    BanksChanged();
    return bank;
}

// Does not check whether the number is taken; LoadBank relies on that while it replaces a bank.
// The list owns the bank, and the pointer returned is valid until the bank is closed.
TSamplerBank* TSamplerBanks::AddEmptyBank(int32_t number, int32_t kind)
{
    auto made = std::make_unique<TSamplerBank>();
    made->Author = "halcyona";
    made->SetModified(false);
    made->SetUntitled(true);
    // The extension is more than decoration: FileKind reads the bank's kind from it, and for
    // ".dls" IsUntitled then answers false in spite of the flag set above.
    made->FileName = UniqueBankName("Untitled") + (kind == 1 ? ".sf2" : kind == 2 ? ".dls" : ".lb2");
    made->RootBank = number;
    made->HistoryFile = SamplerHistoryFile;
    made->EngineClient = Sampler ? Sampler->EngineClient : nullptr;
    // Capturing this is sound because the list owns the bank and so outlives it.
    made->OnMapsRebuilt = [this] { RebuildGlobalMap(); };
    // Stays valid when the list grows: the unique_ptr may move, the bank itself does not.
    TSamplerBank* bank = made.get();
    items_.push_back(std::move(made));
    // Called once the bank is in the list, so that the rebuild its listener starts finds it there.
    bank->Refresh();
    RebuildGlobalMap();
    return bank;
}

// Shares a loaded bank by counting its users; each successful call needs one ReleaseBank with the
// returned number. -1 means there is no bank and nothing to release.
int32_t TSamplerBanks::AcquireBank(const std::string& fileName)
{
    if (fileName.empty()) return -1;
    {
        const std::string key = Key(fileName);
        // The first loaded bank is the user's and never shared.
        for (int32_t i = 1; i < Count(); ++i) {
            TSamplerBank* b = Get(i);
            if (b && Key(b->FileName) == key) {
                ++b->UseCount;
                return b->RootBank;
            }
        }
    }
    // The card that asked says it failed itself.
    const int32_t number = LoadBank(fileName, -1, false, false);
    if (number < 0) return -1;
    // A bank made by LoadBank starts at 0 users; the caller is the first.
    if (TSamplerBank* b = BankByNumber(number)) b->UseCount = 1;
    return number;
}

bool TSamplerBanks::ReleaseBank(int32_t number)
{
    TSamplerBank* b = BankByNumber(number);
    if (!b) return false;
    // After two acquisitions the first release goes from 2 to 1 and answers false, the second
    // reaches 0 and closes the bank.
    if (--b->UseCount != 0) return false;
    CloseBank(b);
    return true;
}

int32_t TSamplerBanks::CloseBank(TSamplerBank* bank)
{
    if (!bank) return 0;
    // The map must not keep pointers into the freed bank, whatever the caller does next.
    GlobalMIDIBanks.Clear();
    // Destroys the bank, so neither the parameter nor a caller's copy of the pointer may be used
    // after this line.
    std::erase_if(items_, [&](const std::unique_ptr<TSamplerBank>& b) { return b.get() == bank; });
    RebuildGlobalMap();
    // Follows the rebuild, so that the sampler is given the list and the map without the closed
    // bank.
    Publish();
    return 1;
}

TSamplerBank* TSamplerBanks::BankByNumber(int32_t number) const
{
    // With a number used twice the bank earlier in the list wins.
    for (const auto& b : items_)
        if (b && b->RootBank == number) return b.get();
    return nullptr;
}

int32_t TSamplerBanks::FirstFreeNumber(int32_t start) const
{
    int32_t n = std::max(start, 0);
    // A number has to be free as a root number and in the global map. With root 0 in use and
    // global maps 0, 1 and 128, the answer is 2.
    while (GlobalMIDIBanks.NumberUsed(n) || NumberUsed(n))
        ++n;
    return n;
}

TSBMidiBank* TSamplerBanks::FindMap(int32_t root, int32_t bank) const
{
    const TSamplerBank* b = BankByNumber(root);
    return b ? b->MidiBanks.FindByBank(bank) : nullptr;
}

// Without fallback, null tells that exactly this slot is empty. With it, melodic bank 5, program
// 40 tries map 5 program 40, map 5 program 0, map 0 program 0, and then FindGlobalPreset, which
// takes bank as a global number.
TSBPreset* TSamplerBanks::FindPreset(int32_t root, int32_t bank, int32_t program, bool percussion, bool fallback) const
{
    program = ClampProgram(program);
    TSBPreset* p = nullptr;
    const TSamplerBank* b = BankByNumber(root);
    if (b) {
        const TSBMidiBank* map = b->MidiBanks.FindByBank(bank);
        if (map) {
            // Bank numbers from 128 up mean drums even if percussion is false. Drum presets belong
            // to the whole bank and not to one map, yet this step reaches them just when the asked
            // map exists.
            const bool drums = bank > 127 || percussion;
            p = drums ? b->DrumPresets[size_t(program)] : map->Programs[size_t(program)];
            if (!p && fallback) p = drums ? b->DrumPresets[0] : map->Programs[0];
        }
        if (!p && fallback)
            if (const TSBMidiBank* zero = b->MidiBanks.FindByBank(0)) {
                if (percussion) p = b->DrumPresets[0];
                if (!p) p = zero->Programs[0];
            }
    }
    if (!p && fallback) p = FindGlobalPreset(bank, program, percussion, fallback);
    return p;
}

TSBPreset* TSamplerBanks::FindGlobalPreset(int32_t global, int32_t program, bool percussion, bool fallback) const
{
    program = ClampProgram(program);
    TSBPreset* p = nullptr;
    if (const TSBMidiBank* entry = GlobalMap(global)) {
        if (!percussion) {
            p = entry->Programs[size_t(program)];
            // In contrast to FindPreset, map 0 is tried with the asked program before its program
            // 0.
            if (!p && fallback)
                if (const TSBMidiBank* zero = entry->Bank.MidiBanks.FindByBank(0))
                    p = zero->Programs[size_t(program)] ? zero->Programs[size_t(program)] : zero->Programs[0];
        } else {
            p = entry->Bank.DrumPresets[size_t(program)];
            if (!p && fallback) p = entry->Bank.DrumPresets[0];
            // With no drum preset to be had, a melodic one is better than none.
            if (!p && fallback) p = entry->Programs[0];
        }
    }
    // Last resort: program 0 of the first bank that has any map. That slot can be empty too, so
    // callers must expect null even with fallback.
    if (!p && fallback)
        for (const auto& b : items_)
            if (b && b->MidiBanks.Count() > 0) return b->MidiBanks.Get(0)->Programs[0];
    return p;
}

TSBInstrument* TSamplerBanks::InstrumentAt(int32_t root, int32_t index) const
{
    const TSamplerBank* b = BankByNumber(root);
    return b ? b->Instruments.Get(index) : nullptr;
}

TSBPreset* TSamplerBanks::PresetAt(int32_t root, int32_t index) const
{
    const TSamplerBank* b = BankByNumber(root);
    return b ? b->Presets.Get(index) : nullptr;
}

std::string TSamplerBanks::BankNumberText(int32_t root, int32_t bank) const
{
    return FindMap(root, bank) ? Short(std::to_string(bank)) : std::string();
}

std::string TSamplerBanks::PresetNameText(int32_t root, int32_t bank, int32_t program, bool percussion) const
{
    // Looked up without fallback, so the text names what is in the slot and not what would sound
    // in its place.
    const TSBPreset* p = FindPreset(root, bank, program, percussion, false);
    return p ? Short(fnd::TrimBlanks(p->Name)) : std::string();
}

std::string TSamplerBanks::SampleNameText(int32_t root, int32_t index) const
{
    const TSamplerBank* b = BankByNumber(root);
    const TSBSample* s = b ? b->Samples.Get(index) : nullptr;
    return s ? Short(fnd::TrimBlanks(s->Name())) : std::string();
}

std::string TSamplerBanks::GlobalMapName(int32_t global) const
{
    const TSBMidiBank* m = GlobalMap(global);
    return m ? fnd::TrimBlanks(m->GetName()) : std::string();
}

std::string TSamplerBanks::GlobalPresetName(int32_t global, int32_t program, bool percussion) const
{
    const TSBPreset* p = FindGlobalPreset(global, program, percussion, false);
    return p ? fnd::TrimBlanks(p->Name) : std::string();
}

bool TSamplerBanks::AnyModified() const
{
    // The same test as in QuerySaveBanks: an untitled bank counts even if it was never edited.
    return std::any_of(items_.begin(), items_.end(),
                       [](const auto& b) { return b && (b->IsUntitled() || b->HasUnsavedChanges()); });
}

// Asks about each unsaved bank in turn; false means the caller must stop whatever would close or
// replace the banks. Banks saved or closed before a Cancel stay that way.
bool TSamplerBanks::QuerySaveBanks()
{
    int32_t i = 0;
    // The count is read anew on each round because the loop itself can close banks.
    while (i < Count()) {
        TSamplerBank* b = Get(i);
        if (b && (b->IsUntitled() || b->HasUnsavedChanges())) {
            const TModalResult r =
                ShowMessageDialog("Save changes to sampler bank " + std::to_string(i) + " : " + b->FileName + " ?",
                                  mtConfirmation, mbYesNoCancel);
            if (r == mrCancel) return false;
            if (r == mrYes) {
                // A save that failed or was cancelled keeps the bank and everything after it open.
                if (!b->Save(b->IsUntitled())) return false;
            } else if (b->IsUntitled()) {
                // No closes just an untitled bank; one that has a file stays in the list, still
                // marked as modified.
                CloseBank(b);
                continue; // the next bank moved into this position
            }
        }
        ++i;
    }
    // A save may have changed a bank (a SoundFont's samples split or rescaled).
    Publish();
    return true;
}

std::string TSamplerBanks::BrowseBankFile()
{
    plat::FileDialogOptions o;
    o.title = "Load Sampler Bank...";
    o.filter =
        "Sampler Fonts(*.sf2,*.dls,*.lb2)|*.sf2;*.dls;*.lb2;*.wbf|SoundFonts(*.sf2)|*.sf2|Lyrabanks(*.lb2,*.wbf)|"
        "*.wbf;*.lb2";
    // Shares its remembered folder with the save dialog in TSamplerBank::Save.
    o.initialDir = IniReadStr("PATHS", "SAMPLER", SamplerBanksFolder);
    std::string chosen;
    // Cancel gives an empty path, which the callers have to test for.
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, chosen)) return {};
    IniWriteStr("PATHS", "SAMPLER", std::filesystem::path(chosen).parent_path().string());
    return chosen;
}

std::string TSamplerBanks::UniqueBankName(const std::string& prefix) const
{
    // With "Untitled1.sf2" open the next name is "Untitled2", also for a bank that will end in
    // ".lb2". The search ends because the list is finite.
    for (int32_t n = 1;; ++n) {
        const std::string name = prefix + std::to_string(n);
        const std::string key = Key(name);
        // New banks' names carry an extension, so the name is compared without it too:
        // otherwise every new bank would be "Untitled1".
        if (std::none_of(items_.begin(), items_.end(), [&](const auto& b) {
                return b &&
                       (Key(b->FileName) == key ||
                        Key(std::filesystem::path(fnd::TrimBlanks(b->FileName)).replace_extension().string()) == key);
            }))
            return name;
    }
}

int32_t TSamplerBanks::SaveConfig(const std::string& path)
{
    // The config holds file names and no bank data, so banks that exist in memory alone must be
    // saved, or given up, before it is written.
    if (!QuerySaveBanks()) return 0;
    TMemoryStream m;
    m.Write(kConfigMagic, kConfigMagicSize);
    m.Write(kConfigVersion, sizeof(kConfigVersion) - 1);
    WriteBankSection(m);
    const std::vector<uint8_t>& bytes = m.Bytes();
    if (!plat::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        ShowErrorMessage("Could not write " + path);
        return 0;
    }
    return 1;
}

bool TSamplerBanks::OpenConfig(const std::string& path)
{
    // Asked before the file is opened, since the open banks make way for the file's.
    if (!QuerySaveBanks() || !smp::IsFile(path)) return false;
    std::vector<TSamplerBankEntry> entries;
    try {
        TFileStream f(path, fmOpenRead);
        char magic[kConfigMagicSize] = {};
        if (f.Read(magic, kConfigMagicSize) != int64_t(kConfigMagicSize) ||
            std::string_view(magic, kConfigMagicSize) != kConfigMagic) {
            ShowErrorMessage("That is not a valid sampler fonts config file!");
            return false;
        }
        // Skips the version without looking at it; the entries start at byte 17.
        f.SetPosition(int64_t(kConfigMagicSize + sizeof(kConfigVersion) - 1));
        entries = ReadSamplerSectionEntries(f);
    } catch (const std::exception&) {
        ShowErrorMessage("That is not a valid sampler fonts config file!");
        return false;
    }
    // The banks closed for the file's are gone also when the file names none: the answer says
    // the list changed, so that the window and the cards follow.
    const bool had = Count() > 0;
    // Comes after the entries were read completely, so a damaged config leaves the open banks in
    // place.
    Clear();
    if (entries.empty()) return had;
    LoadEntries(entries);
    return true;
}

int64_t TSamplerBanks::WriteBankSection(TStream& s) const
{
    const int64_t start = s.Position();
    // Root numbers are stored in 16 bits, so they have to stay within 32767 to come back the same.
    std::vector<TSamplerBankEntry> entries;
    for (const auto& b : items_)
        if (b) entries.push_back({int16_t(b->RootBank), b->FileName});
    WriteSamplerSectionEntries(s, entries);
    return s.Position() - start;
}

void TSamplerBanks::LoadEntries(const std::vector<TSamplerBankEntry>& entries)
{
    // Adds to the list without clearing it. An entry with a used number replaces that bank without
    // asking, and one that fails to load does not stop the rest.
    for (const TSamplerBankEntry& e : entries)
        LoadBank(e.FileName, e.Number, false);
}

void TSamplerBanks::Read(TStream& s)
{
    // A read error passes to the caller here; ReadBankSection turns EReadError into false.
    const std::vector<TSamplerBankEntry> entries = ReadSamplerSectionEntries(s);
    LoadEntries(entries);
}

bool TSamplerBanks::ReadBankSection(TStream& s)
{
    std::vector<TSamplerBankEntry> entries;
    try {
        entries = ReadSamplerSectionEntries(s);
    } catch (const EReadError&) {
        return false;
    }
    // Neither a damaged section nor an empty one has touched the list by this point.
    if (entries.empty()) return false;
    LoadEntries(entries);
    return true;
}

int32_t TSamplerBanks::ReadEmbeddedBanks(TStream& s)
{
    // Number and an empty name at least per bank.
    constexpr int64_t kMinEntry = 2 + 2;
    Clear();
    const int32_t count = ReadCount(s, kMinEntry, "embedded sampler banks");
    for (int32_t i = 0; i < count; ++i) {
        const int16_t number = ReadInt16(s);
        const std::string name = ReadStr16(s);
        TSamplerBank* bank = NewBank(number, 1);
        if (!bank) continue;
        // The stored name counts even though no file is opened: its extension tells SoundFont from
        // DLS data. A successful load leaves the stream right behind the bank's data, where the
        // next number is read.
        if (bank->LoadFromStream(s, name) == 0) CloseBank(bank);
    }
    RebuildGlobalMap();
    // NewBank announced each bank while it was still empty, so the sampler has to be told again
    // once they are filled.
    Publish();
    return 1;
}
