/*
 * Checks the SoundFont bank list at three borders: the song section it writes and reads, the
 * default list file, and the bank files whose RIFF size and name it picks up. The helpers build
 * each of these as bytes in memory, so a test can change a size or a cut at a known offset before
 * handing them to the reader. User questions are answered by a script set up before the call that
 * asks them. The last tests repeat the reads over damaged input and check that a refused read
 * leaves the target list as it was.
 */
#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "platform/path_lookup.h"
#include "scripted_user_interface.h"
#include "song/soundfont_list.h"
#include "support/damaged_input.h"
#include "test_files.h"

namespace {

// Size and first reserved byte are derived from the slot, so a bank that lands in the wrong slot
// shows: slot 200 gets size 1200. The marks in reserved bytes 0 and 31 give a round trip something
// other than zeros to keep.
std::unique_ptr<TSoundFontBank> Bank(int16_t slot, std::string file, std::string name)
{
    auto b = std::make_unique<TSoundFontBank>(slot);
    b->FileName = std::move(file);
    b->BankName = std::move(name);
    b->RiffSize = 1000u + uint32_t(slot);
    b->Reserved[0] = uint8_t(slot);
    b->Reserved[31] = 0xAB;
    return b;
}

// Banks in slots 3 and 200.
void PutTwoBanks(TSoundFonts& list)
{
    list.PutBank(Bank(3, "/b/three.sf2", "Three"));
    list.PutBank(Bank(200, "/b/two.sf2", "Two"));
}

// A default list file: magic, count, then slot, RIFF size and two Str16 texts per entry.
std::vector<uint8_t> DefaultList(const std::string& magic, const std::vector<int16_t>& slots)
{
    // The count is written from the slots as given, including ones outside the list, so the reader
    // has to cope with them. Unlike the song section, the entries here carry no reserved bytes.
    TMemoryStream m;
    m.WriteBuffer(magic.data(), int64_t(magic.size()));
    WriteInt32(m, int32_t(slots.size()));
    for (int16_t slot : slots) {
        WriteInt16(m, slot);
        WriteUInt32(m, 77);
        WriteTrimmedStr16(m, "bank" + std::to_string(slot) + ".sf2");
        WriteTrimmedStr16(m, "Bank " + std::to_string(slot));
    }
    return m.Bytes();
}

// A SoundFont 2 file reduced to its RIFF form with an INFO list (version and name) and an
// empty sample-data list.
std::vector<uint8_t> SoundFontFile(const std::string& name)
{
    TMemoryStream m;
    WriteTag(m, "RIFF");
    // Only a placeholder: the form size is known once everything is written and is filled in at
    // the end.
    WriteUInt32(m, 0);
    WriteTag(m, "sfbk");
    WriteTag(m, "LIST");
    // The name's size counts its closing zero and is rounded up to even, as RIFF chunks are word
    // aligned: "Name" takes 4 + 1 + 1 = 6 bytes, "Grand Piano" 11 + 1 = 12.
    const uint32_t nameSize = uint32_t(name.size() + 1 + (name.size() + 1) % 2);
    // The INFO tag (4), the whole ifil chunk (8 + 4), the INAM header (8) and the name: 30 for
    // "Name".
    WriteUInt32(m, 4 + 12 + 8 + nameSize);
    WriteTag(m, "INFO");
    WriteTag(m, "ifil");
    WriteUInt32(m, 4);
    WriteUInt16(m, 2);
    WriteUInt16(m, 1);
    WriteTag(m, "INAM");
    WriteUInt32(m, nameSize);
    m.WriteBuffer(name.data(), int64_t(name.size()));
    for (uint32_t i = uint32_t(name.size()); i < nameSize; ++i)
        WriteByte(m, 0);
    WriteTag(m, "LIST");
    WriteUInt32(m, 4);
    WriteTag(m, "sdta");
    std::vector<uint8_t> bytes = m.Bytes();
    // A RIFF size leaves out its own tag and size field, hence the 8: for "Name" the file has 62
    // bytes and the form size is 54.
    StoreLE32(bytes.data() + 4, uint32_t(bytes.size() - 8));
    return bytes;
}

} // namespace

TEST(SoundFontList, BanksInSlotsThreeAndTwoHundredWriteTwoEntriesAndReadBackIntoThoseSlots)
{
    TSoundFonts list;
    // Put in descending order, so that slot 3 coming first in the stream shows the writer sorts by
    // slot and not by insertion.
    list.PutBank(Bank(200, "/b/two.sf2", "Two"));
    list.PutBank(Bank(3, "/b/three.sf2", "Three"));
    TMemoryStream m;
    list.WriteToStream(m);
    m.SetPosition(0);
    EXPECT_EQ(ReadInt32(m), 2);
    EXPECT_EQ(ReadInt16(m), 3) << "slot order";

    TSoundFonts read;
    // A read replaces the whole list: this bank must be gone afterwards, not merged with the two
    // from the stream.
    read.PutBank(Bank(7, "/old.sf2", "Old"));
    m.SetPosition(0);
    read.ReadFromStream(m);
    EXPECT_EQ(m.Position(), m.Size());
    EXPECT_EQ(read.Count(), 2);
    EXPECT_EQ(read.GetBank(7), nullptr);
    ASSERT_NE(read.GetBank(200), nullptr);
    EXPECT_EQ(read.GetBank(200)->FileName, "/b/two.sf2");
    EXPECT_EQ(read.GetBank(200)->RiffSize, 1200u);
    EXPECT_EQ(read.GetBank(200)->Reserved[31], 0xAB);
    ASSERT_NE(read.GetBank(3), nullptr);
    EXPECT_EQ(read.GetBank(3)->BankName, "Three");
}

TEST(SoundFontList, SlotsOutsideTheListAreSkipped)
{
    TMemoryStream m;
    WriteInt32(m, 3);
    // The valid slot stands between two bad ones. A reader that skipped slot -1 without consuming
    // the rest of its entry would take the following slot from the wrong bytes and miss 5.
    for (int16_t slot : {int16_t(-1), int16_t(5), int16_t(256)}) {
        WriteInt16(m, slot);
        WriteUInt32(m, 0);
        WriteTrimmedStr16(m, "f.sf2");
        WriteTrimmedStr16(m, "n");
        for (int i = 0; i < song::kSoundFontReserved; ++i)
            WriteByte(m, 0);
    }
    m.SetPosition(0);
    TSoundFonts read;
    read.ReadFromStream(m);
    EXPECT_EQ(read.Count(), 1);
    EXPECT_NE(read.GetBank(5), nullptr);
}

TEST(SoundFontList, NoOnAnOccupiedSlotKeepsTheBankAndShowsNoFileDialog)
{
    TSoundFonts list;
    list.PutBank(Bank(3, "/b/three.sf2", "Three"));
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Bank 3 in use . Continue anyway ?", mrNo);
    EXPECT_FALSE(list.ChooseAndLoad(3));
    // One prompt in total: the question was asked and no file dialog followed it.
    EXPECT_EQ(ui.Prompts().size(), 1u);
    ASSERT_NE(list.GetBank(3), nullptr);
    EXPECT_EQ(list.GetBank(3)->FileName, "/b/three.sf2");
}

TEST(SoundFontList, ChosenFileLoadsItsRiffSizeAndName)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("piano.sf2");
    const std::vector<uint8_t> bytes = SoundFontFile("Grand Piano");
    tlv_test::WriteFileBytes(file, bytes);
    TSoundFonts list;
    list.PutBank(Bank(9, "/old.sf2", "Old"));
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Bank 9 in use", mrYes).ExpectOpenFile(true, file);
    ASSERT_TRUE(list.ChooseAndLoad(9));
    ASSERT_NE(list.GetBank(9), nullptr);
    EXPECT_EQ(list.GetBank(9)->BankName, "Grand Piano");
    EXPECT_EQ(list.GetBank(9)->RiffSize, uint32_t(bytes.size() - 8));
    EXPECT_EQ(list.GetBank(9)->FileName, file);
}

TEST(SoundFontList, AFileThatIsNoRiffFormIsRefusedAndTheSlotStaysEmpty)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("fake.sf2");
    tlv_test::WriteFileText(file, "not a sound font at all");
    TSoundFonts list;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Invalid file . No RIFF chunk", mrOk);
    EXPECT_FALSE(list.LoadIntoSlot(4, file));
    EXPECT_EQ(list.Count(), 0);
}

TEST(SoundFontList, SizesInTheBankFileNeverLeadTheWalkOutside)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("odd.sf2");
    std::vector<uint8_t> bytes = SoundFontFile("Name");
    // The LIST claims gigabytes, the INAM more than the file holds.
    StoreLE32(bytes.data() + 16, 0xfffffff0u);
    tlv_test::WriteFileBytes(file, bytes);
    uint32_t size = 0;
    std::string name;
    EXPECT_TRUE(song::ReadSoundFontInfo(file, size, name));
    // Thirty bytes end inside the ifil size field (bytes 28 to 31), before INAM at 36. The read
    // still succeeds, as the form header is whole, but the name must come back empty.
    bytes.resize(30);
    tlv_test::WriteFileBytes(file, bytes);
    EXPECT_TRUE(song::ReadSoundFontInfo(file, size, name));
    EXPECT_EQ(name, "");
}

TEST(SoundFontList, ZeroSizedChunksAndAListPastItsFormLeaveTheNameEmpty)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("damaged.sf2");
    // The form's name list after thousands of empty chunks: the walk gives up before it, in time.
    std::vector<uint8_t> empty = SoundFontFile("Name");
    TMemoryStream junk;
    for (int i = 0; i < 5000; ++i) {
        WriteTag(junk, "JUNK");
        WriteUInt32(junk, 0);
    }
    const std::vector<uint8_t> j = junk.Bytes();
    // Offset 12 is just behind the form type, so the 40000 bytes of empty chunks come before the
    // INFO list. The form size is then set again to cover them.
    empty.insert(empty.begin() + 12, j.begin(), j.end());
    StoreLE32(empty.data() + 4, uint32_t(empty.size() - 8));
    // The form ends after the version: the name list claims more than the form holds, and the
    // name beyond the form is never read.
    std::vector<uint8_t> cut = SoundFontFile("Name");
    // Form type, LIST header, INFO tag and ifil chunk make 28. Counted from byte 8, the form ends
    // at 36, exactly where INAM starts.
    constexpr uint32_t kFormUpToVersion = 4 + 8 + 4 + 12;
    StoreLE32(cut.data() + 4, kFormUpToVersion);
    for (const auto& bytes : {empty, cut}) {
        tlv_test::WriteFileBytes(file, bytes);
        uint32_t size = 0;
        // Starts non-empty, so the check below proves that the reader clears the name rather than
        // leaving it untouched.
        std::string name = "old";
        EXPECT_TRUE(song::ReadSoundFontInfo(file, size, name));
        EXPECT_EQ(size, LoadLE32(bytes.data() + 4));
        EXPECT_EQ(name, "");
    }
}

TEST(SoundFontList, DefaultListLoadsAndAForeignOneIsDeleted)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envDefSoundFonts.env");
    // Slot 300 is out of range and dropped, and the bank already in slot 7 is replaced, which
    // leaves the count at 2.
    tlv_test::WriteFileBytes(file, DefaultList("DEFSFONT", {1, 300, 42}));
    TSoundFonts list;
    list.PutBank(Bank(7, "/old.sf2", "Old"));
    list.LoadDefaults(file);
    EXPECT_EQ(list.Count(), 2);
    ASSERT_NE(list.GetBank(42), nullptr);
    EXPECT_EQ(list.GetBank(42)->BankName, "Bank 42");

    // The same length as the accepted magic, so only its content can give the file away.
    tlv_test::WriteFileBytes(file, DefaultList("OTHERSFX", {1}));
    list.LoadDefaults(file);
    EXPECT_FALSE(plat::FileExists(file));
    EXPECT_EQ(list.Count(), 2) << "a foreign file changes nothing else";
}

TEST(SoundFontList, DamagedSectionsAreRefusedCleanly)
{
    TSoundFonts list;
    PutTwoBanks(list);
    TMemoryStream m;
    list.WriteToStream(m);
    song_test::ExpectDamagedReadsSafe({song_test::Refusable(m.Bytes(), [](TStream& in) {
        TSoundFonts read;
        read.ReadFromStream(in);
        return in.Position();
    })});
    // A refused read leaves the list it was to replace.
    std::vector<uint8_t> cut = m.Bytes();
    // Five bytes short cuts into the last entry, after the first has been read in full. The list
    // may therefore be replaced only once every entry is in.
    cut.resize(cut.size() - 5);
    TMemoryStream in(cut);
    EXPECT_THROW(list.ReadFromStream(in), EReadError);
    EXPECT_EQ(list.Count(), 2);
}

TEST(SoundFontList, SeededDamageIsRefusedOrReadAndNeverCrashes)
{
    TSoundFonts list;
    PutTwoBanks(list);
    TMemoryStream section;
    list.WriteToStream(section);
    tlv_test::FuzzInChild(section.Bytes(), 21, tlv_test::FuzzRounds(1000), [](const std::vector<uint8_t>& bytes) {
        TSoundFonts target;
        target.PutBank(Bank(9, "/keep.sf2", "Keep"));
        TMemoryStream in(bytes);
        try {
            target.ReadFromStream(in);
        } catch (const EReadError&) {
            // Refused input must leave the earlier bank in place, while input that reads may hold
            // anything up to the number of slots.
            return target.Count() == 1 && target.GetBank(9) && target.GetBank(9)->BankName == "Keep";
        }
        return target.Count() <= song::kSoundFontSlots;
    });

    tlv_test::TempDir dir;
    const std::string defaults = dir.File("envDefSoundFonts.env");
    tlv_test::FuzzInChild(DefaultList("DEFSFONT", {1, 300, 42}), 22, tlv_test::FuzzRounds(1000),
                          [&](const std::vector<uint8_t>& bytes) {
                              // Written anew each round, since loading deletes a file whose magic
                              // does not match.
                              tlv_test::WriteFileBytes(defaults, bytes);
                              TSoundFonts target;
                              target.LoadDefaults(defaults);
                              return true;
                          });

    const std::string bank = dir.File("fuzz.sf2");
    tlv_test::FuzzInChild(SoundFontFile("A Bank Name"), 23, tlv_test::FuzzRounds(1000),
                          [&](const std::vector<uint8_t>& bytes) {
                              tlv_test::WriteFileBytes(bank, bytes);
                              uint32_t size = 0;
                              std::string name;
                              song::ReadSoundFontInfo(bank, size, name);
                              // Whatever size a damaged INAM claims, the name must not grow past
                              // 256 bytes.
                              return name.size() <= 256;
                          });
}
