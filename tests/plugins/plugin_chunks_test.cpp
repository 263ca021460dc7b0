/*
 * Checks how a card's programs, options and controller map are stored and read back: as its own
 * chunks, as VST bank and program files, as settings and backups, and from the older bank format.
 * The fixture fills one card with recognisable values and leaves a second at its defaults, so data
 * written by the first can be read by the second and compared byte for byte. A Python script
 * builds and inspects files independently of the code under test. Damaged input must leave the
 * card with valid values, and truncated input must change nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "foundation/conversions.h"
#include "foundation/post_back.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "support/test_card.h"
#include "test_files.h"

using namespace cards_test;

namespace {
// The value depends on program and parameter and lies between 0 and 0.99. Program 6, parameter 1
// gives (42 + 1) / 100 = 0.43, so a value that lands in the wrong place is likely to be noticed.
float Generated(int p, int j) { return float(((p * 7 + j) % 100) / 100.0); }

// Used as a fingerprint of the stored state when a test has to show that a card did or did not
// change.
std::vector<uint8_t> CardChunk(TDSPBasePlugin& card)
{
    TMemoryStream s;
    card.WriteChunk(s, false);
    return s.Bytes();
}

// Prompts of damaged-file runs are answered by the headless service.
struct QuietUserInterface {
    // The member headless is declared before previous and so exists before its address is handed
    // over here. The destructor puts the earlier service back, so no pointer to the dying object
    // stays installed.
    QuietUserInterface() : previous(plat::InstallUserInterface(&headless)) {}
    ~QuietUserInterface() { plat::InstallUserInterface(previous); }
    plat::HeadlessUserInterface headless;
    plat::UserInterface* previous;
};

// The card has every third program named and filled, from 0 to 126. The programs between stay
// unnamed at their defaults, so both stored forms of a program occur in its chunk.
struct Chunks : testing::Test {
    void SetUp() override
    {
        InitPostBack();
        card.Initialize();
        other.Initialize();
        for (int p = 0; p < 128; p += 3) {
            card.SetProgramName(p, "Prog " + std::to_string(p));
            // Written straight into the stored values, past the card's own setters.
            for (int j = 0; j < kTestParamCount; ++j)
                card.Programs[size_t(p)].Values[size_t(j)] = Generated(p, j);
        }
        card.ParamStates[kMode].Value = 0.0f;
        card.ResetCCMode = 2;
        card.ThemeChoice = 3;
        card.TempoSyncMode = 1;
        card.ModResolution = 4;
        card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 74, kCutoff)->Curve = 6;
        // The curve was set through the returned pointer, so the map has to be told.
        card.CtrlMap->Changed();
    }
    void TearDown() override { FinalizePostBack(); }

    // Runs the helper script and returns what it printed. An exit status other than 0 fails the
    // test and shows that output.
    std::string Python(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {tlv_test::kSystemPython, tlv_test::SourcePath("tests/plugins/vst_files.py")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        EXPECT_EQ(tlv_test::RunProgram(argv, &out), 0) << out;
        return out;
    }

    TestCard card, other;
    tlv_test::TempDir dir;
};
} // namespace

TEST_F(Chunks, OwnChunksRoundTripByteExact)
{
    const auto chunk = CardChunk(card);
    TMemoryStream in(chunk);
    EXPECT_EQ(other.ReadChunk(in, in.Size(), false), int64_t(chunk.size()));
    EXPECT_EQ(CardChunk(other), chunk);
    EXPECT_EQ(other.ThemeChoice, 3);
    EXPECT_EQ(other.ModResolution, 4);
    // Program 6 is one of the filled ones, since 6 is divisible by 3.
    EXPECT_FLOAT_EQ(other.GetProgramParameterNormalized(6, kLevel), Generated(6, kLevel));
    // Reading records one upgrade entry for each program, blank ones included.
    EXPECT_EQ(other.Upgrades.size(), 128u);

    TMemoryStream settings;
    card.CurrentProgram = 9;
    card.WriteSettings(settings);
    // Writing leaves the stream at its end, so each stream is rewound before it is read.
    settings.SetPosition(0);
    ASSERT_TRUE(other.ReadSettings(settings));
    EXPECT_EQ(other.CurrentProgram, 9);
    TMemoryStream again;
    other.WriteSettings(again);
    // Writing the loaded settings again covers all stored fields, including those without a check
    // of their own.
    EXPECT_EQ(again.Bytes(), settings.Bytes());

    TMemoryStream backup;
    card.WriteParameterBackup(backup, kTestParamCount);
    backup.SetPosition(0);
    ASSERT_TRUE(other.ReadParameterBackup(backup));
    TMemoryStream backupAgain;
    other.WriteParameterBackup(backupAgain, kTestParamCount);
    EXPECT_EQ(backupAgain.Bytes(), backup.Bytes());
}

// A program without a name is an empty slot, stored without values, unless its values were
// turned: a musician's sound in a program never named must come back with the song.
TEST_F(Chunks, BlankProgramIsStoredWithoutValuesUnlessTheyWereTurned)
{
    // A name made only of spaces counts as no name. Program 3 still holds generated values, while
    // program 4 was never filled, which gives the two cases to compare.
    card.SetProgramName(3, "   ");
    ASSERT_NE(card.GetProgramParameterNormalized(3, kLevel), card.GetProgramParameterNormalized(4, kLevel));
    ASSERT_TRUE(card.ProgramAtDefaults(4));
    ASSERT_EQ(card.GetProgramName(4), "");
    {
        TMemoryStream s;
        card.WriteProgramChunk(4, s);
        // Only 14 bytes of header are written. A program with values adds 4 bytes for each
        // parameter, as the size check for program 3 shows.
        EXPECT_EQ(s.Size(), 4 + 2 + 4 + 4);
        s.SetPosition(0);
        // Set before reading to show that a record without values leaves the target program's
        // values alone and does not reset them.
        other.Programs[0].Values[size_t(kLevel)] = 0.25f;
        EXPECT_GT(other.ReadProgramChunk(0, s), 0);
        EXPECT_FLOAT_EQ(other.GetProgramParameterNormalized(0, kLevel), 0.25f);
        EXPECT_EQ(other.GetProgramName(0), "");
    }
    TMemoryStream s;
    card.WriteProgramChunk(3, s);
    EXPECT_EQ(s.Size(), 4 + 2 + 4 + 4 + 4 * kTestParamCount);
    s.SetPosition(0);
    EXPECT_GT(other.ReadProgramChunk(0, s), 0);
    for (int j = 0; j < kTestParamCount; ++j)
        EXPECT_FLOAT_EQ(other.GetProgramParameterNormalized(0, j), card.GetProgramParameterNormalized(3, j)) << j;
    // The spaces are not kept: the program comes back with an empty name.
    EXPECT_EQ(other.GetProgramName(0), "");
}

TEST_F(Chunks, OlderChunkWithoutOptionsKeepsTheCardsOptions)
{
    TMemoryStream s;
    // The reader has to find the tag although it starts at offset 4 instead of 0.
    WriteInt32(s, 0x01020304); // the gap some older writers left before the tag
    WriteTag(s, "DcHnK");
    WriteInt16(s, 14);
    card.CtrlMap->Write(s);
    // The program count: a single program follows.
    WriteInt32(s, 1);
    card.WriteProgramChunk(0, s);
    // This chunk carries no options, so the values set here must outlive the read.
    other.ResetCCMode = 3;
    other.ThemeChoice = 2;
    other.TempoSyncMode = 1;
    other.ModResolution = 5;
    s.SetPosition(0);
    // The returned size includes the 4 bytes before the tag.
    ASSERT_EQ(other.ReadChunk(s, s.Size(), false), s.Size());
    EXPECT_EQ(other.ResetCCMode, 3);
    EXPECT_EQ(other.ThemeChoice, 2);
    EXPECT_EQ(other.TempoSyncMode, 1);
    EXPECT_EQ(other.ModResolution, 5);
    EXPECT_EQ(other.GetProgramName(0), "Prog 0");
    EXPECT_EQ(other.Upgrades.back(), std::make_pair(0, 28));
}

TEST_F(Chunks, HandBuiltVstFilesInEveryLayoutAreRead)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    struct Case {
        // The arguments for the script. Element 1 is replaced by the output path in the loop, and
        // element 2 is the form or byte order, except for the chunk program, where it is the
        // parameter count.
        std::vector<std::string> make;
        bool bank;
    };
    const std::string n = std::to_string(kTestParamCount);
    const Case cases[] = {
        {{"regular-bank", "", "156", "be", "4", n}, true},
        {{"regular-bank", "", "212", "le", "4", n}, true},
        {{"chunk-bank", "", "0", "4", n}, true},
        {{"chunk-bank", "", "1", "4", n}, true},
        {{"regular-program", "", "be", n}, false},
        {{"regular-program", "", "le", n}, false},
        {{"chunk-program", "", n}, false},
    };
    int k = 0;
    // Copied rather than referenced, because the path is written into the case and the table is
    // constant.
    for (auto c : cases) {
        SCOPED_TRACE(c.make[0] + " " + c.make[2]);
        TestCard fresh;
        fresh.Initialize();
        c.make[1] = dir.File("case" + std::to_string(k++) + (c.bank ? ".fxb" : ".fxp"));
        Python(c.make);
        // A program file loads into the current program, so this choice decides where the data
        // lands.
        fresh.CurrentProgram = 2;
        ASSERT_TRUE(c.bank ? fresh.LoadBankFile(c.make[1], c.make[2] == "1") : fresh.LoadProgramFile(c.make[1]));
        // A bank keeps its places, so slot 3 holds "Prog 3". The single program was made from
        // number 5 and arrives in slot 2.
        const int p = c.bank ? 3 : 2, from = c.bank ? 3 : 5;
        EXPECT_EQ(fresh.GetProgramName(p), "Prog " + std::to_string(from));
        EXPECT_FLOAT_EQ(fresh.GetProgramParameterNormalized(p, kLevel), Generated(from, kLevel));
        EXPECT_FLOAT_EQ(fresh.GetProgramParameterNormalized(p, kDelayTime), Generated(from, kDelayTime));
        // Loading a bank must not move the current program either.
        EXPECT_EQ(fresh.CurrentProgram, 2);
    }
}

TEST_F(Chunks, OurVstFilesFollowThePublicLayout)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    for (bool chunks : {true, false}) {
        SCOPED_TRACE(chunks ? "chunk form" : "regular form");
        card.ProgramsAreChunks = chunks;
        // A program file holds the current program, so it must be a named one for the name check
        // below.
        card.CurrentProgram = 6;
        const std::string bank = dir.File(chunks ? "c.fxb" : "r.fxb"), prog = dir.File(chunks ? "c.fxp" : "r.fxp");
        ASSERT_TRUE(card.SaveBankFile(bank));
        ASSERT_TRUE(card.SaveProgramFile(prog));
        const std::string b = Python({"check", bank}), p = Python({"check", prog});
        EXPECT_NE(b.find("\"fxID\": \"sTkS\""), std::string::npos) << b;
        EXPECT_NE(b.find("\"numPrograms\": 128"), std::string::npos) << b;
        EXPECT_NE(p.find("\"name\": \"Prog 6\""), std::string::npos) << p;
        if (chunks) {
            EXPECT_NE(b.find("\"chunkTag\": \"DcHnK\""), std::string::npos) << b;
            EXPECT_NE(p.find("\"chunkTag\": \"PgCn\""), std::string::npos) << p;
        } else {
            // Program 0 has the values (0 * 7 + j) / 100, so the list starts 0.0, 0.01, 0.02.
            EXPECT_NE(b.find("\"params\": [0.0, 0.01, 0.02"), std::string::npos) << b.substr(0, 300);
            // The regular bank has a header of 156 bytes, then 128 programs of 56 bytes each plus
            // 4 for every parameter.
            EXPECT_EQ(tlv_test::ReadFileBytes(bank).size(), size_t(156 + 128 * (56 + 4 * kTestParamCount)));
        }
        // And back into a card, byte for byte.
        TestCard back;
        back.Initialize();
        // Writing follows the card's own setting, so the second card needs the same form before
        // its bytes can be compared.
        back.ProgramsAreChunks = chunks;
        ASSERT_TRUE(back.LoadBankFile(bank, false));
        TMemoryStream a, c;
        card.WriteBank(a);
        back.WriteBank(c);
        ASSERT_EQ(a.Size(), c.Size());
        // Compared byte by byte so that a failure names the first offset that differs.
        for (int64_t i = 0; i < a.Size(); ++i)
            ASSERT_EQ(a.Bytes()[size_t(i)], c.Bytes()[size_t(i)]) << "offset " << i;
    }
}

TEST_F(Chunks, OldBanksConvertByKindAndAreHandedOverToFxb)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    // Each old preset starts with 4 values that are not the card's own parameters, which is why
    // the expected values below are offset by 4.
    const int values = 4 + (kTestParamCount - cards::kFirstOwnParameter);
    const std::string pch = dir.File("old.pch");
    Python({"pch", pch, "3", std::to_string(values), "newstyle"});
    card.LegacyParameterCount = kBalance; // the old format knew no parameter from here on
    // The path names a file that does not exist yet. The loader finds the old bank of the same
    // name, converts it, writes the new file and removes the old one, as the next checks show.
    ASSERT_TRUE(card.LoadBankFile(dir.File("old.fxb"), false));
    EXPECT_FALSE(std::filesystem::exists(pch));
    ASSERT_TRUE(std::filesystem::exists(dir.File("old.fxb")));

    // The script numbers the values in sequence: for preset 2 the first own parameter holds 2 * 10
    // + 4 = 24.
    auto old = [](int p, int param) { return float(p * 10 + 4 + (param - cards::kFirstOwnParameter)); };
    const int p = 2;
    EXPECT_EQ(card.GetProgramName(p), "Old 2");
    EXPECT_EQ(card.GetProgramName(1), ""); // "!e" presets are skipped
    // A skipped preset leaves its program at the defaults, here 90 of 127.
    EXPECT_FLOAT_EQ(card.GetProgramParameterNormalized(1, kLevel), 90.0f / 127.0f);
    struct Case {
        int param;
        float expected;
    };
    // Each parameter converts by its own rule. Some are only scaled into their range, as the
    // cutoff is from 10 to 16384. The attack time goes from milliseconds to timecents, and the
    // gain from percent to decibels, with -60 dB as zero.
    const Case cases[] = {
        {kLevel, old(p, kLevel) / 127.0f},
        {kCutoff, (old(p, kCutoff) - 10) / 16374.0f},
        {kDepth, old(p, kDepth) / 100.0f},
        {kAttack, (MsToTimecents(old(p, kAttack)) + 13160.0f) / 25160.0f},
        {kGain, ((LinToDb(old(p, kGain) * 0.01f) + 60) / 60 * 1000) / 1502.0f},
        {kWidth, old(p, kWidth) / 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        EXPECT_NEAR(card.GetProgramParameterNormalized(p, c.param), std::clamp(c.expected, 0.0f, 1.0f), 1e-5);
    }
    // This parameter lies past LegacyParameterCount, so it keeps its default of 64 of 127 and
    // takes no value from the file.
    EXPECT_FLOAT_EQ(card.GetProgramParameterNormalized(p, kBalance), 64.0f / 127.0f);

    TestCard back;
    back.Initialize();
    ASSERT_TRUE(back.LoadBankFile(dir.File("old.fxb"), false));
    // The file written during conversion must hold the same state as the card that converted it.
    EXPECT_EQ(CardChunk(back), CardChunk(card));
}

TEST_F(Chunks, DamagedInputFailsCleanlyAndChangesNothing)
{
    QuietUserInterface quiet;
    const auto chunk = CardChunk(card);
    TMemoryStream bankStream;
    card.WriteBank(bankStream);
    // Switched only after the chunk bank has been written, so that the second bank comes out in
    // the regular form.
    card.ProgramsAreChunks = false;
    TMemoryStream regular;
    card.WriteBank(regular);
    TMemoryStream settings;
    card.WriteSettings(settings);

    struct Source {
        const char* what;
        std::vector<uint8_t> bytes;
        int reader; // 0 card chunk, 1 bank, 2 settings
    };
    const Source sources[] = {{"card chunk", chunk, 0},
                              {"chunk bank", bankStream.Bytes(), 1},
                              {"regular bank", regular.Bytes(), 1},
                              {"settings", settings.Bytes(), 2}};
    // Gives the three readers one meaning, true for accepted. ReadChunk returns a byte count, so
    // anything above 0 counts as success.
    auto read = [&](int reader, TMemoryStream& s) {
        if (reader == 0) return other.ReadChunk(s, s.Size(), false) > 0;
        if (reader == 1) return other.ReadBank(s, 28);
        return other.ReadSettings(s);
    };
    for (const auto& src : sources) {
        SCOPED_TRACE(src.what);
        // Taken anew for each source, because the random damage in the previous round may have
        // been accepted and have changed the card.
        const auto before = CardChunk(other);
        // The cuts fall inside the tag, in the early fields, in the middle and one byte before the
        // end. Each source must be at least 170 bytes long, or begin() + cut would point past its
        // end.
        for (size_t cut : {size_t(3), size_t(20), size_t(170), src.bytes.size() / 2, src.bytes.size() - 1}) {
            TMemoryStream s(std::vector<uint8_t>(src.bytes.begin(), src.bytes.begin() + long(cut)));
            EXPECT_FALSE(read(src.reader, s)) << cut;
            // The reader puts the stream back to its start, so the caller can try the data as
            // something else.
            EXPECT_EQ(s.Position(), 0);
            EXPECT_EQ(CardChunk(other), before) << cut;
        }
        // Counts that claim more than the data holds.
        for (size_t at : {size_t(24), size_t(160 + 15), size_t(156 + 24)}) {
            // Skips offsets that leave no room for a 4-byte field in a shorter source.
            if (at + 4 > src.bytes.size()) continue;
            auto huge = src.bytes;
            huge[at] = huge[at + 1] = huge[at + 2] = 0x7F;
            TMemoryStream s(huge);
            // The result is not checked, since an offset may hit an ordinary value in some
            // sources. What counts is that the call returns normally.
            read(src.reader, s);
        }
        // A fixed seed gives the same damage on every run, so a failure can be repeated.
        std::mt19937 random(7);
        for (int round = 0; round < 60; ++round) {
            auto mutated = src.bytes;
            for (int k = 0; k < 4; ++k)
                mutated[random() % mutated.size()] = uint8_t(random());
            TMemoryStream s(mutated);
            // Damage may go unnoticed, for example inside a name, so either answer is fine here.
            // The rule that must hold is that no parameter leaves 0 to 1.
            read(src.reader, s);
            for (int p = 0; p < 128; p += 17)
                for (int i = 0; i < kTestParamCount; ++i) {
                    const float v = other.GetProgramParameterNormalized(p, i);
                    // Written this way the check also fails for a value that is not a number, as
                    // any comparison with one is false.
                    ASSERT_TRUE(v >= 0 && v <= 1) << p << " " << i;
                }
        }
    }
}

TEST_F(Chunks, DamagedFilesAreReported)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    const std::string pch = dir.File("bad.pch");
    Python({"pch", pch, "3", "6"});
    auto bytes = tlv_test::ReadFileBytes(pch);
    // The lowest and highest of the four count bytes are set, so read low byte first the count is
    // at least 0x7F0000FF, far more presets than the file can hold.
    bytes[8 + 65] = 0xFF; // preset count
    bytes[8 + 65 + 3] = 0x7F;
    tlv_test::WriteFileBytes(pch, bytes);
    tlv_test::WriteFileBytes(dir.File("bad.fxb"), {'C', 'c', 'n', 'K', 0, 0});
    const auto before = CardChunk(card);
    tlv_test::ScriptedUserInterface ui;
    // Each of the three failed loads shows one message, in this order, and each must name its own
    // file or kind.
    ui.ExpectMessage("old bank", mrOk).ExpectMessage("bad.fxb", mrOk).ExpectMessage("bad.fxp", mrOk);
    EXPECT_FALSE(card.LoadBankFile(pch, false));
    // A failed conversion keeps the old bank in place; it is removed only after success.
    EXPECT_TRUE(std::filesystem::exists(pch));
    EXPECT_FALSE(card.LoadBankFile(dir.File("bad.fxb"), false));
    tlv_test::WriteFileBytes(dir.File("bad.fxp"), {'C', 'c', 'n', 'K'});
    EXPECT_FALSE(card.LoadProgramFile(dir.File("bad.fxp")));
    EXPECT_EQ(CardChunk(card), before);
}

TEST_F(Chunks, LegacySettingsBlocksAreSkippedForeignOnesLeftAlone)
{
    TMemoryStream legacy;
    // An older block with this tag, two numbers and then a numbered string for each entry. Its
    // content is not used, but it has to be consumed to the end so that whatever follows in the
    // stream can be read.
    WriteTag(legacy, "FXPATCHBANKS");
    WriteInt32(legacy, 1);
    WriteInt32(legacy, 2);
    for (int i = 0; i < 2; ++i) {
        WriteInt32(legacy, i);
        WriteLongStr(legacy, "bank");
    }
    legacy.SetPosition(0);
    EXPECT_TRUE(other.ReadSettings(legacy));
    EXPECT_EQ(legacy.Position(), legacy.Size());
    TMemoryStream foreign(std::vector<uint8_t>(40, 'z'));
    EXPECT_FALSE(other.ReadSettings(foreign));
    // An unknown block is refused without moving the position, so its owner can still read it.
    EXPECT_EQ(foreign.Position(), 0);
}

TEST(LegacyValues, EveryConversionKindFollowsItsFormula)
{
    TParamInfo level;
    // The integer range, -20 to 80, differs on purpose from the real one, 0 to 1000, so a
    // conversion that used the wrong one would give another result.
    InitParamInfoReal(75, level, "Level", 0, 0, -20, 80, 0.0f, 1000.0f, 1.0f, 0, "");
    // Turns a gain into decibels and places it with -60 dB at 0 and 0 dB at 1. A gain of 0.5 is
    // about -6.02 dB, which gives 53.98 / 60 = 0.90.
    auto levelOf = [](double gain) { return ((20 * std::log10(std::fabs(gain)) + 60) / 60 * 1000) / 1000; };
    struct Case {
        uint8_t kind;
        int32_t v;
        double expected;
    };
    // Kind 0 uses the integer range: (30 + 20) / 100 = 0.5. Kinds 3 to 6 reach a gain through
    // different full scales: 50 of 100, 32 of 64, 500 of 1000 and 127 of 127. Kind 7 doubles 25 to
    // a gain of 50, and the expected result is about 1.57, so ConvertLegacyValue itself does not
    // limit its result to 1.
    const Case cases[] = {
        {0, 30, (30.0 + 20) / 100},
        {1, 1000, (0 + 13160.0) / 25160},
        {1, 0, 0.0},
        {2, 250, 0.25},
        {3, 50, levelOf(0.5)},
        {4, 32, levelOf(0.5)},
        {5, 500, levelOf(0.5)},
        {6, 127, levelOf(1.0)},
        {7, 0, 0.0}, // silence counts as -60 dB
        {7, 25, levelOf(50.0)},
        {9, 80, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " value " << c.v);
        // Only the conversion kind changes between cases; the ranges of the one descriptor stay
        // the same.
        level.LegacyConversion = c.kind;
        const float got = cards::ConvertLegacyValue(level, c.v);
        EXPECT_NEAR(got, c.expected, 1e-4);
    }
}
