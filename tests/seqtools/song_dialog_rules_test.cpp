/*
 * Checks the rules behind the song dialogs without showing a window: project settings, templates,
 * markers, SoundFont banks and presets, SysEx text and files, and track parameters. Most tests
 * call a conversion directly and compare its result with a table of cases. Those about files write
 * a good or damaged one into a temporary folder, load it, and check both the result and what a
 * failed load leaves untouched. Two of them go on to feed randomly damaged bytes to the loader,
 * and one lets the Python library mido judge the SysEx files.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "seqtools/project_settings_fields.h"
#include "seqtools/song_dialog_rows.h"
#include "seqtools/soundfont_presets.h"
#include "seqtools/sysx_text.h"
#include "seqtools/track_params.h"
#include "song/sequencer.h"
#include "song/soundfont_list.h"
#include "test_files.h"

using namespace tools;
using Bytes = std::vector<uint8_t>;

namespace {

// Importing the module is the whole script, so the exit code is 0 only if Python and mido are both
// present.
bool HaveMido() { return tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0; }

// With -c, Python puts "-c" itself in sys.argv[0], so the first entry of args reaches the script
// as sys.argv[1].
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string* out = nullptr)
{
    std::vector<std::string> argv{tlv_test::kSystemPython, "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return tlv_test::RunProgram(argv, out);
}

} // namespace

// ---- project settings ----

TEST(ProjectSettingsRules, SetAsDefaultThenCancelChangesOnlyTheDefaultFile)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envProjSettings.env");
    TProjectSettings song;
    InitProjectSettings(song);
    song.SetInt32(26, 777); // a byte the dialog does not show
    const TProjectSettings before = song;
    {
        // The model edits its own Values; SetAsDefault writes them to the file and leaves the song
        // as it was. Bytes without a control, such as the 777 at offset 26, still have to go into
        // the file with the rest of the record.
        ProjectSettingsModel model(song, file);
        model.Values[psThruTranspose] = -3;
        model.Values[psSendSync] = 1;
        ASSERT_TRUE(model.SetAsDefault());
        // Cancel: the model goes without Ok.
    }
    EXPECT_EQ(song, before);
    const std::string bytes = tlv_test::ReadFileText(file);
    // This must stop the test on a short file, since the 8-byte head is cut out next.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), "DEFPSETT");
    TProjectSettings read;
    TSequencer::LoadDefaultProjectSettings(read, file);
    // The field is one byte wide, so -3 is stored as 253 and becomes -3 again only when read as
    // signed.
    EXPECT_EQ(int8_t(read.Byte(42)), -3);
    EXPECT_EQ(read.Byte(1), 1);
    EXPECT_EQ(read.Int32(26), 777);
}

TEST(ProjectSettingsRules, OkStoresEachControlInItsFieldWidth)
{
    TProjectSettings song;
    InitProjectSettings(song);
    ProjectSettingsModel model(song, "");
    EXPECT_EQ(model.Values[psInputMode], 3);
    EXPECT_EQ(model.Values[psDelay], 1);
    EXPECT_EQ(model.Values[psSmpteFormat], 2);
    // Each value tries the limits of its field: 200 fits a byte only as unsigned, 1024 needs 16
    // bits, and -5 must keep its sign.
    model.Values[psClockSource] = 2; // beyond the list: stored as the system clock
    model.Values[psSppOffset] = -5;
    model.Values[psThruVelocity] = 200;
    model.Values[psDelay] = 1024;
    model.Values[psChaseMidi] = 0;
    model.Ok();
    EXPECT_EQ(song.Byte(30), 0);
    EXPECT_EQ(song.Int16(36), -5);
    EXPECT_EQ(song.Byte(43), 200);
    EXPECT_EQ(song.Int16(4), 1024);
    EXPECT_EQ(song.Byte(9), 0);
    // Ok leaves bytes without a control alone; this one still holds its initial 500.
    EXPECT_EQ(song.Int32(26), 500);
    EXPECT_EQ(LoadPsetControls(song)[psSppOffset], -5);
}

TEST(ProjectSettingsRules, LoadDefaultAndOriginalShowValuesWithoutTouchingTheSong)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envProjSettings.env");
    TProjectSettings song;
    InitProjectSettings(song);
    // The song's 0 differs from the built-in 2, so a 2 shown after LoadDefault cannot have come
    // from the song.
    song.SetByte(40, 0);
    const TProjectSettings before = song;
    struct Case {
        const char* what;
        std::string content;
    };
    // None of these files holds a usable record: a wrong head, fewer bytes than the head needs,
    // and the right head with nothing after it. LoadDefault shows the built-in values for all
    // three.
    for (const Case& c :
         {Case{"foreign head", "NOTPSETTxxxxxxxxxxxxxx"}, Case{"short", "DEF"}, Case{"head only", "DEFPSETT"}}) {
        SCOPED_TRACE(c.what);
        tlv_test::WriteFileText(file, c.content);
        ProjectSettingsModel model(song, file);
        EXPECT_EQ(model.Values[psThruMode], 0);
        model.LoadDefault();
        EXPECT_EQ(model.Values[psThruMode], 2);
        EXPECT_EQ(model.Values[psInputMode], 3);
        EXPECT_EQ(song, before);
    }
    // The loop ended with a file whose head is right, so the foreign one has to be written again
    // before its deletion can be checked.
    tlv_test::WriteFileText(file, "NOTPSETTxxxxxxxxxxxxxx");
    ProjectSettingsModel model(song, file);
    model.LoadDefault();
    EXPECT_FALSE(std::filesystem::exists(file)) << "a foreign default file is deleted";
    // Set back to 0 so that Original has something to change.
    model.Values[psThruMode] = 0;
    model.Original();
    EXPECT_EQ(model.Values[psThruMode], 2);
    EXPECT_EQ(song, before);
}

TEST(ProjectSettingsRules, AnOlderRecordShowsInputModeAuto)
{
    TProjectSettings old;
    InitProjectSettings(old);
    // Byte 0 holds 1 in this record, yet the control must show 3, the same as after
    // InitProjectSettings.
    old.SetByte(0, 1);
    TMemoryStream s;
    s.WriteBuffer("PSET", 4);
    WriteInt16(s, 1);
    WriteInt32(s, kProjectSettingsSize);
    s.WriteBuffer(old.Bytes, kProjectSettingsSize);
    // The stream has to go back to its start, or the reader would begin behind the record just
    // written.
    s.SetPosition(0);
    TProjectSettings read;
    ReadProjectSettings(s, read);
    EXPECT_EQ(LoadPsetControls(read)[psInputMode], 3);
}

// ---- new project ----

TEST(NewProjectRules, WithoutTemplatesOnlyTheBlankProjectIsOffered)
{
    tlv_test::TempDir dir;
    // The first folder does not exist and the second is empty; both have to give the same single
    // row.
    for (const std::string& folder : {dir.File("Templates"), dir.Path()}) {
        SCOPED_TRACE(folder);
        const auto templates = ListTemplates(folder);
        EXPECT_TRUE(templates.empty());
        EXPECT_EQ(TemplateRows(templates), std::vector<std::string>{"Default - Blank Project"});
        std::string result;
        ASSERT_TRUE(TemplateForRow(templates, 0, result));
        EXPECT_EQ(result, "fUntitled");
        EXPECT_FALSE(TemplateForRow(templates, -1, result)) << "nothing selected";
        EXPECT_FALSE(TemplateForRow(templates, 1, result));
    }
}

TEST(NewProjectRules, ProjectFilesAndSongTemplatesAreListedSortedProjectFileFirst)
{
    tlv_test::TempDir dir;
    // Band.cmc and band.cmc are two files only where file names are case sensitive.
    for (const char* name : {"Strings.cmw", "band.cmc", "Band.cmw", "notes.txt", "Band.cmc"})
        tlv_test::WriteFileText(dir.File(name), "x");
    const auto templates = ListTemplates(dir.Path());
    // The order ignores case first, as plain byte order would put band.cmc last. Of files with the
    // same base name, .cmc comes before .cmw, and notes.txt is left out.
    EXPECT_EQ(templates, (std::vector<std::string>{"Band.cmc", "band.cmc", "Band.cmw", "Strings.cmw"}));
    EXPECT_EQ(TemplateRows(templates),
              (std::vector<std::string>{"Default - Blank Project", "Band", "band", "Band", "Strings"}));
    std::string result;
    // Row 0 is the blank project, so row 3 is templates[2]. The row number has to decide, because
    // the captions lose their extensions and "Band" appears twice.
    ASSERT_TRUE(TemplateForRow(templates, 3, result));
    EXPECT_EQ(result, "Band.cmw");
}

// ---- markers ----

TEST(MarkerRules, BarBeatTickIsZeroPadded)
{
    struct Case {
        int32_t bar, beat, tick;
        const char* text;
    };
    // The widths 3, 2 and 3 are minimums: a bar of 1234 is printed in full.
    for (const Case& c :
         {Case{12, 3, 5, "012:03:005"}, Case{1, 1, 0, "001:01:000"}, Case{1234, 12, 479, "1234:12:479"}}) {
        TBarBeat position;
        position.Bar = c.bar;
        position.Beat = uint8_t(c.beat);
        position.TickInBeat = uint16_t(c.tick);
        EXPECT_EQ(BarBeatTickText(position), c.text);
    }
}

// ---- SoundFont banks ----

TEST(SoundFontRules, ColumnFileGivesTheWidthsOrTheBuiltInOnes)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("envsfb.pth");
    const std::array<int32_t, 4> builtIn{90, 90, 40, 150};
    EXPECT_EQ(ReadSoundFontColumns(file), builtIn);
    Bytes good(kSoundFontColumnFileSize, 0);
    // Each width is a 16-bit number with its low byte first, so width i starts at byte 2 * i; the
    // high bytes stay 0.
    for (int i = 0; i < 4; ++i)
        good[size_t(2 * i)] = uint8_t(100 + i);
    tlv_test::WriteFileBytes(file, good);
    EXPECT_EQ(ReadSoundFontColumns(file), (std::array<int32_t, 4>{100, 101, 102, 103}));
    // Only the exact file size is accepted. Eight bytes still contain all four widths, and 263 and
    // 265 miss the size by little, yet each gives the built-in widths.
    for (const size_t size : {size_t(0), size_t(8), size_t(263), size_t(265)}) {
        SCOPED_TRACE(size);
        Bytes damaged = good;
        damaged.resize(size, 7);
        tlv_test::WriteFileBytes(file, damaged);
        EXPECT_EQ(ReadSoundFontColumns(file), builtIn);
    }
}

TEST(SoundFontRules, EmptySlotsShowDotsAndLoadedOnesTheirFile)
{
    EXPECT_EQ(SoundFontRow(nullptr), (std::array<std::string, 4>{"...", "...", "...", "..."}));
    TSoundFontBank bank(255);
    bank.FileName = "/banks/piano.sf2";
    bank.BankName = "Piano";
    bank.RiffSize = 1234;
    EXPECT_EQ(SoundFontRow(&bank), (std::array<std::string, 4>{"piano.sf2", "Piano", "1234", "/banks/piano.sf2"}));
}

// ---- SysEx text and files ----

TEST(SysXTextRules, TextChecksAndParsing)
{
    struct Case {
        const char* text;
        const char* refusal; // nullptr: accepted
        Bytes bytes;
    };
    // The check is stricter than the parser. F0 and F7 must be upper case and set off by spaces,
    // while data digits may be lower case. A single digit counts as a whole byte, several spaces
    // act as one, and a line break is refused as bad data. A second message after the first is
    // refused as well.
    const Case cases[] = {
        {"F0 7E 7F 09 01 F7", nullptr, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {"f0 43 f7", kSysXStartText, {}},
        {"F0 4a 1b F7", nullptr, {0xF0, 0x4A, 0x1B, 0xF7}},
        {"F0 43\n10 F7", kSysXBadDataText, {}},
        {"F0 43 10 f7", kSysXEndText, {}},
        {"F0 1 F7", nullptr, {0xF0, 0x01, 0xF7}},
        {"F0  1   F7", nullptr, {0xF0, 0x01, 0xF7}},
        {"F01F7", kSysXStartText, {}},
        {"F0 43 F7 F0 F7", kSysXStartText, {}},
        {"F0 G1 F7", kSysXBadDataText, {}},
        {"F7", kSysXStartText, {}},
        {"", kSysXStartText, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckSysXText(c.text), c.refusal ? c.refusal : "");
        if (!c.refusal) {
            EXPECT_EQ(ParseSysXText(c.text), c.bytes);
        }
    }
    // The parser does no checking of its own: it takes digits in pairs, so "F01F7" splits into F0,
    // 1F and a left-over 7.
    EXPECT_EQ(ParseSysXText("F01F7"), (Bytes{0xF0, 0x1F})) << "a lone digit at the end is dropped";
    EXPECT_EQ(SysXBytesToText({0xF0, 0x01, 0xAB, 0xF7}), "F0 01 AB F7");
    EXPECT_EQ(SysXBytesToText({}), "");
}

TEST(SysXTextRules, SyxFilesWeWriteAreReadByMidoAndMidoFilesLoad)
{
    TLV_NEED(HaveMido(), "python3-mido");
    tlv_test::TempDir dir;
    const Bytes ours{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    const std::string file = dir.File("ours.syx");
    ASSERT_TRUE(SaveSysXFile(file, ours));
    std::string out;
    ASSERT_EQ(RunPython("import mido,sys\n"
                        "for m in mido.read_syx_file(sys.argv[1]): print(m.hex())",
                        {file}, &out),
              0);
    // mido's hex() prints upper-case pairs separated by spaces, the same form as SysXBytesToText,
    // and print adds the line break.
    EXPECT_EQ(out, SysXBytesToText(ours) + "\n");

    // mido adds F0 and F7 itself, so the arguments carry only the data: "67,16,0" becomes F0 43 10
    // 00 F7 in the file.
    const char* write = "import mido,sys\n"
                        "msgs=[mido.Message('sysex',data=[int(x) for x in d.split(',')]) for d in sys.argv[2:]]\n"
                        "mido.write_syx_file(sys.argv[1],msgs)";
    struct Case {
        std::vector<std::string> messages;
        Bytes joined;
    };
    // Several messages in one file load as one run of bytes, in file order, each keeping its own
    // F0 and F7.
    for (const Case& c :
         {Case{{"67,16,0"}, {0xF0, 67, 16, 0, 0xF7}},
          Case{{"1,2", "3", "126,127,9,1"}, {0xF0, 1, 2, 0xF7, 0xF0, 3, 0xF7, 0xF0, 126, 127, 9, 1, 0xF7}}}) {
        std::vector<std::string> args{dir.File("mido.syx")};
        args.insert(args.end(), c.messages.begin(), c.messages.end());
        ASSERT_EQ(RunPython(write, args), 0);
        Bytes loaded;
        std::string error;
        ASSERT_TRUE(LoadSysXFile(args[0], loaded, error)) << error;
        EXPECT_EQ(loaded, c.joined);
    }
}

TEST(SysXTextRules, FilesWithoutACompleteMessageAreRefusedAndDamageIsSafe)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("bad.syx");
    // In turn: an empty file, a message without its F7, one without its F0, and one with 0x90
    // among the data, where bytes may not exceed 0x7F.
    for (const Bytes& bad : {Bytes{}, Bytes{0xF0, 0x43, 0x10}, Bytes{0x43, 0xF7}, Bytes{0xF0, 0x43, 0x90, 0xF7}}) {
        tlv_test::WriteFileBytes(file, bad);
        // The buffer starts filled so that a refused load which cleared or changed it would be
        // noticed.
        Bytes loaded{1, 2, 3};
        std::string error;
        EXPECT_FALSE(LoadSysXFile(file, loaded, error));
        EXPECT_EQ(error, kSysXNoMessageText);
        EXPECT_EQ(loaded, (Bytes{1, 2, 3})) << "nothing loaded";
    }
    std::string error;
    Bytes loaded;
    EXPECT_FALSE(LoadSysXFile(dir.File("missing.syx"), loaded, error));
    EXPECT_FALSE(error.empty());
    // Two complete messages, so the damage can also hit the border between them.
    const Bytes good{0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    tlv_test::FuzzInChild(good, 85, tlv_test::FuzzRounds(200), [&](const Bytes& damaged) {
        tlv_test::WriteFileBytes(file, damaged);
        Bytes out;
        std::string why;
        // Either outcome is allowed for a damaged file, but a refusal must give a reason, and an
        // accepted load must begin with F0 and end with F7.
        if (!LoadSysXFile(file, out, why)) return !why.empty();
        return out.size() >= 2 && out.front() == 0xF0 && out.back() == 0xF7;
    });
}

TEST(SoundFontRules, PresetFileReadsItsPresetsAndDamageLeavesTheListEmpty)
{
    TMemoryStream good;
    // The file starts with the number of presets. Each preset is a 65-byte name field, a 16-bit
    // count of values and then that many 32-bit values.
    WriteInt32(good, 2);
    for (const char* name : {"Strings", "Brass"}) {
        std::string field(65, '\0');
        // The name field starts with its length, followed by the characters; for "Brass" that is 5
        // and then the five letters, with zeros up to byte 64.
        field[0] = char(std::strlen(name));
        std::memcpy(field.data() + 1, name, std::strlen(name));
        good.WriteBuffer(field.data(), 65);
        WriteInt16(good, 2);
        WriteInt32(good, 7);
        WriteInt32(good, -1);
    }
    tlv_test::TempDir dir;
    const std::string file = dir.File("envSoundfont.env");
    std::vector<uint8_t> bytes(size_t(good.Size()));
    good.SetPosition(0);
    good.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    tlv_test::WriteFileBytes(file, bytes);
    TSoundFontPresetFile presets;
    ASSERT_TRUE(presets.Load(file));
    ASSERT_EQ(presets.Presets.size(), 2u);
    EXPECT_EQ(presets.Presets[1].Name, "Brass");
    EXPECT_EQ(presets.Presets[1].Values, (std::vector<int32_t>{7, -1}));
    // Deleting compares the name with its case, so "brass" removes nothing and only "Brass" does.
    EXPECT_FALSE(presets.Delete("brass"));
    EXPECT_TRUE(presets.Delete("Brass"));
    EXPECT_TRUE(presets.Load(dir.File("missing.env"))) << "a missing file keeps the list";
    // One preset is left from the delete above; the load of the missing file reported success
    // without emptying the list.
    EXPECT_EQ(presets.Presets.size(), 1u);

    tlv_test::FuzzInChild(bytes, 120, tlv_test::FuzzRounds(200), [&](const Bytes& damaged) {
        tlv_test::WriteFileBytes(file, damaged);
        // Each round needs a new object: a failed load has to show an empty list, which presets
        // from an earlier round would spoil.
        TSoundFontPresetFile read;
        return read.Load(file) || read.Presets.empty();
    });
}

// ---- track parameters ----

TEST(TrackParamsRules, ChannelBankPatchAndTimeTexts)
{
    // Channels are shown from 1 and stored from 0.
    EXPECT_EQ(tools::ChannelFromItem("16"), 15);
    EXPECT_EQ(tools::ChannelFromItem("1"), 0);
    struct Case {
        const char* text;
        int16_t bank, patch, patchOneBased;
    };
    // The number at the start of the text counts and the rest is ignored: "5 - Strings" gives 5,
    // or 4 when patches are shown from 1. Dashes give -1 in every column. Text without a number
    // gives 0, which the one-based form lowers to -1, the same as for dashes.
    for (const Case& c : {Case{"  ---  ", -1, -1, -1}, Case{"---", -1, -1, -1}, Case{"5 - Strings", 5, 5, 4},
                          Case{"12", 12, 12, 11}, Case{"Piano", 0, 0, -1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tools::BankFromText(c.text), c.bank);
        EXPECT_EQ(tools::PatchFromText(c.text, false), c.patch);
        EXPECT_EQ(tools::PatchFromText(c.text, true), c.patchOneBased);
    }
    EXPECT_EQ(tools::BankText(-1), "  ---  ");
    EXPECT_EQ(tools::BankText(3), "3");
    // The control's own caption holds no number and counts as 0; spaces around a real number are
    // ignored.
    EXPECT_EQ(tools::TimeAddFromText("Time+"), 0);
    EXPECT_EQ(tools::TimeAddFromText(" -24 "), -24);
    EXPECT_EQ(tools::GainText(1.0f), "1.000");
}
