/*
 * Keeps SoundFont banks by slot number and moves them between .sf2 files, the project stream and a
 * defaults file. A .sf2 file is only probed: a bounded chunk walk takes its RIFF size and name,
 * and no sample data is loaded. The chooser, the file loader and both stream readers end in
 * PutBank, which places a bank by its own SlotNumber. The stream readers fill a temporary list
 * first and copy it over once every entry has been read.
 */
#include "song/soundfont_list.h"

#include <algorithm>
#include <cstdio>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/riff_chunks.h"
#include "foundation/stream_helpers.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace {

constexpr char kDefaultsMagic[] = "DEFSFONT";
// The length without the terminating zero, which is not part of the file's head.
constexpr int64_t kMagicSize = 8;
// Slot, RIFF size and two empty Str16 texts: the least an entry takes.
constexpr int64_t kMinDefaultEntry = 2 + 4 + 2 + 2;
// The 10 bytes above plus the 32 reserved ones that only the project form stores: 42.
constexpr int64_t kMinProjectEntry = kMinDefaultEntry + song::kSoundFontReserved;
// Past this many chunks the file is not a bank a person made.
constexpr int32_t kMaxChunks = 4096;
constexpr uint32_t kMaxNameBytes = 256;

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < song::kSoundFontSlots; }

std::string TagOf(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

// The INAM text of an INFO list; empty when absent.
std::string FindInam(TStream& f, const fnd::TRiffChunk& info)
{
    fnd::TRiffWalker walk = fnd::TRiffWalker::Inside(f, info, fnd::RiffPad::Odd);
    fnd::TRiffChunk c;
    for (int32_t n = 0; n < kMaxChunks && walk.Next(c); ++n) {
        if (!c.Is("INAM")) continue;
        // The size is capped before the buffer is made, so a chunk claiming gigabytes costs at
        // most 256 bytes.
        std::string text(size_t(std::min<int64_t>(c.Size, kMaxNameBytes)), '\0');
        f.ReadBuffer(text.data(), int64_t(text.size()));
        return CutAtNul(text);
    }
    return {};
}

} // namespace

bool song::ReadSoundFontInfo(const std::string& fileName, uint32_t& riffSize, std::string& bankName)
{
    try {
        TFileStream f(fileName, fmOpenRead);
        uint8_t head[12];
        if (f.Read(head, 12) != 12 || TagOf(head) != "RIFF" || TagOf(head + 8) != "sfbk") return false;
        // Both outputs change before the walk, so a stream error further on returns false with
        // riffSize already set. LoadFromFile reads into locals for that reason.
        riffSize = LoadLE32(head + 4);
        bankName.clear();
        // The walk stays inside both the form's size and the file, whatever either claims.
        fnd::TRiffWalker walk(f, 12, fnd::kRiffHeaderBytes + int64_t(riffSize), fnd::RiffPad::Odd);
        fnd::TRiffChunk c;
        for (int32_t n = 0; n < kMaxChunks && walk.Next(c); ++n)
            if (c.Is("LIST") && fnd::RiffListType(f, c) == "INFO") {
                bankName = FindInam(f, c);
                break;
            }
        // A file without an INFO list or an INAM text still counts as a bank; its name stays
        // empty.
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

bool TSoundFontBank::LoadFromFile(const std::string& fileName)
{
    uint32_t size = 0;
    std::string name;
    if (!song::ReadSoundFontInfo(fileName, size, name)) {
        ShowErrorMessage("Invalid file . No RIFF chunk");
        return false;
    }
    // The fields change only after the probe succeeded, so a refused file leaves the bank as it
    // was.
    FileName = fileName;
    BankName = name.substr(0, 255);
    RiffSize = size;
    Reserved.fill(0);
    return true;
}

TSoundFonts::~TSoundFonts()
{
    // The list holds a plain pointer and does not delete the window; WindowClosed is what clears
    // it.
    if (FWindow) FWindow->CloseWindow();
}

namespace {
bool ConfirmInUse(int32_t slot) { return ConfirmYesNo("Bank " + std::to_string(slot) + " in use . Continue anyway ?"); }
} // namespace

bool TSoundFonts::ConfirmReplace(int32_t slot)
{
    // GetBank gives null for a slot outside 0..255 too, so such a slot passes as empty here and is
    // turned away by LoadIntoSlot or PutBank.
    if (!GetBank(slot)) return true;
    if (!ConfirmInUse(slot)) return false;
    RemoveBank(slot);
    return true;
}

bool TSoundFonts::ChooseAndLoad(int32_t slot)
{
    // The bank in use stays until another has loaded: a cancelled chooser or a bad file
    // leaves the slot as it was.
    if (!ValidSlot(slot) || (GetBank(slot) && !ConfirmInUse(slot))) return false;
    plat::FileDialogOptions options;
    options.title = "Select Soundfont";
    options.filter = "Soundfonts|*.sf2";
    options.mustExist = true;
    options.initialDir = ChooserFolder;
    std::string fileName;
    if (!plat::CurrentUserInterface().ChooseOpenFile(options, fileName) || !plat::FileExists(fileName)) return false;
    return LoadIntoSlot(slot, fileName);
}

bool TSoundFonts::LoadIntoSlot(int32_t slot, const std::string& fileName)
{
    if (!ValidSlot(slot)) return false;
    // The range check has run, so narrowing the slot to 16 bits loses nothing.
    auto bank = std::make_unique<TSoundFontBank>(int16_t(slot));
    if (!bank->LoadFromFile(fileName)) return false;
    PutBank(std::move(bank));
    return true;
}

void TSoundFonts::PutBank(std::unique_ptr<TSoundFontBank> bank)
{
    // The assignment frees the bank that held the slot, which ends the life of pointers GetBank
    // gave out for it. A bank that is not placed is freed with the parameter.
    if (bank && ValidSlot(bank->SlotNumber)) FBanks[size_t(bank->SlotNumber)] = std::move(bank);
}

TSoundFontBank* TSoundFonts::GetBank(int32_t slot) const
{
    return ValidSlot(slot) ? FBanks[size_t(slot)].get() : nullptr;
}

bool TSoundFonts::RemoveBank(int32_t slot)
{
    if (ValidSlot(slot)) FBanks[size_t(slot)].reset();
    // True as well for a slot that was empty or out of range.
    return true;
}

int32_t TSoundFonts::Count() const
{
    return int32_t(std::count_if(FBanks.begin(), FBanks.end(), [](const auto& b) { return b != nullptr; }));
}

void TSoundFonts::Clear()
{
    for (auto& b : FBanks)
        b.reset();
}

void TSoundFonts::WriteToStream(TStream& s) const
{
    // Counts occupied slots, as the loop below skips the empty ones: banks in slots 3 and 7 give
    // the count 2 and two entries, each with its slot number.
    WriteInt32(s, Count());
    for (const auto& b : FBanks) {
        if (!b) continue;
        WriteInt16(s, b->SlotNumber);
        WriteUInt32(s, b->RiffSize);
        WriteTrimmedStr16(s, b->FileName);
        WriteTrimmedStr16(s, b->BankName);
        s.WriteBuffer(b->Reserved.data(), song::kSoundFontReserved);
    }
}

namespace {
// Entries of either form into a new list; slots outside 0..255 are skipped.
void ReadEntries(TStream& s, TSoundFonts& into, bool reserved)
{
    const int32_t count = ReadCount(s, reserved ? kMinProjectEntry : kMinDefaultEntry, "SoundFont list");
    for (int32_t i = 0; i < count; ++i) {
        auto bank = std::make_unique<TSoundFontBank>(ReadInt16(s));
        bank->RiffSize = ReadUInt32(s);
        bank->FileName = ReadStr16(s);
        bank->BankName = ReadStr16(s);
        if (reserved) s.ReadBuffer(bank->Reserved.data(), song::kSoundFontReserved);
        // When two entries name the same slot, the later one replaces the earlier.
        into.PutBank(std::move(bank));
    }
}

void MoveBanks(TSoundFonts& from, TSoundFonts& to)
{
    // Clearing first leaves the slots that the source does not fill empty. The banks are copied,
    // so the source keeps its own until it is destroyed.
    to.Clear();
    for (int32_t slot = 0; slot < song::kSoundFontSlots; ++slot)
        if (TSoundFontBank* b = from.GetBank(slot)) to.PutBank(std::make_unique<TSoundFontBank>(*b));
}
} // namespace

void TSoundFonts::ReadFromStream(TStream& s)
{
    TSoundFonts read;
    // An exception leaves from here, before the current list has been touched.
    ReadEntries(s, read, true);
    MoveBanks(read, *this);
}

void TSoundFonts::LoadDefaults(const std::string& fileName)
{
    std::string bytes;
    // Without a file, or when reading it fails, the current list stays; only a damaged list
    // empties it.
    if (!plat::FileExists(fileName) || !fnd::ReadWholeFile(fileName, bytes)) return;
    // A file shorter than the 8 bytes of the head is treated like one with a foreign head.
    if (bytes.size() < size_t(kMagicSize) || bytes.compare(0, size_t(kMagicSize), kDefaultsMagic) != 0) {
        std::remove(fileName.c_str());
        return;
    }
    TMemoryStream m(std::vector<uint8_t>(bytes.begin() + kMagicSize, bytes.end()));
    TSoundFonts read;
    try {
        ReadEntries(m, read, false);
    } catch (const EReadError&) {
        // A damaged list gives the empty one rather than half of it.
        Clear();
        return;
    }
    MoveBanks(read, *this);
}

std::string TSoundFonts::DefaultsFile() { return fnd::ConfigPath("Config/envDefSoundFonts.env"); }

void TSoundFonts::ShowWindow()
{
    // Without a factory no window is made and the call does nothing. An existing window is shown
    // again, not built twice.
    if (!FWindow && OnCreateWindow) FWindow = OnCreateWindow(*this);
    if (FWindow) FWindow->ShowWindow();
}
