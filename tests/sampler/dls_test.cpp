/*
 * Runs a Python script to make small DLS collections and reads them at two levels. TDLSFile is
 * checked first for keeping records as the file stores them. TSamplerBank is then checked for
 * turning the same records into samples, instruments and presets with converted units. The zone
 * defaults are initialised before any bank is loaded, and a message log collects what the import
 * reports. The last test damages the same fixtures and checks that the loaded sample lengths stay
 * within the file's size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "message_log.h"
#include "sampler/dls_file.h"
#include "sampler/dls_import.h"
#include "sampler/sampler_bank.h"
#include "test_files.h"

namespace {

std::vector<uint8_t> Fixture(const std::string& name)
{
    // The file is returned as bytes, so no test relies on this directory after the call.
    tlv_test::TempDir dir;
    const std::string out = dir.File(name + ".dls");
    // An ASSERT cannot be used in a function that returns a value, so a failing script is recorded
    // here and the read still goes ahead.
    EXPECT_EQ(
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/make_dls.py"), out, name}),
        0);
    return tlv_test::ReadFileBytes(out);
}

bool Load(TDLSFile& file, const std::vector<uint8_t>& bytes)
{
    TMemoryStream s(bytes);
    return file.LoadFromStream(s);
}

TEST(DLSFile, AnEmptyCollectionLoadsWithNothingInIt)
{
    TDLSFile file;
    // Success means that the collection was recognised; having no records is neither a failure nor
    // worth a warning.
    ASSERT_TRUE(Load(file, Fixture("empty")));
    EXPECT_TRUE(file.Waves.empty());
    EXPECT_TRUE(file.Instruments.empty());
    EXPECT_TRUE(file.Warnings.empty());
}

TEST(DLSFile, OtherFilesAreRefusedTwelveBytesOn)
{
    for (const std::string& text :
         {std::string("RIFF\4\0\0\0WAVEfmt "), std::string("RIFX\4\0\0\0DLS xxxx"), std::string("RIF")}) {
        SCOPED_TRACE(text);
        TDLSFile file;
        TMemoryStream s(std::vector<uint8_t>(text.begin(), text.end()));
        EXPECT_FALSE(file.LoadFromStream(s));
        // Input shorter than twelve bytes is read to its end: for RIF the position is 3.
        EXPECT_EQ(s.Position(), std::min<int64_t>(12, int64_t(text.size())));
        EXPECT_TRUE(file.Waves.empty());
    }
}

TEST(DLSFile, KeepsTheRecordsOfACollectionAsStored)
{
    // Both fixtures must give the same records, so each check below holds for either name.
    for (const char* name : {"collection", "shortriff"}) {
        SCOPED_TRACE(name);
        TDLSFile file;
        ASSERT_TRUE(Load(file, Fixture(name)));
        EXPECT_TRUE(file.Warnings.empty());
        EXPECT_EQ(file.InstrumentCount, 3u);
        // The high half holds 1 and the low half 2, so the stored value is 0x00010002.
        EXPECT_EQ(file.VersionMS, (1u << 16) | 2u);
        // INFO: the terminating zero and pad passed over, spaces trimmed, unknown ids dropped.
        EXPECT_EQ(file.Info.Get("INAM"), "Piano");
        EXPECT_EQ(file.Info.Get("ICOP"), "");
        EXPECT_EQ(file.Info.Get("IENG"), "Ann");
        EXPECT_EQ(file.Info.Get("ICMT"), "x");
        ASSERT_EQ(file.Waves.size(), 2u);
        const TDLSWave& eight = file.Waves[0];
        EXPECT_EQ(eight.BitsPerSample(), 8);
        // DataEnd lies one past the last byte; at 8 bits, 1000 bytes later become a sample of
        // length 1000.
        EXPECT_EQ(eight.DataEnd - eight.DataStart, 1000u);
        ASSERT_EQ(eight.Loops.size(), 2u);
        EXPECT_EQ(eight.Loops[1].Type, 1u);
        // An 18-byte fmt fills 18 bytes of the block.
        EXPECT_EQ(std::count(eight.Format.begin() + 18, eight.Format.end(), 0), 111);
        EXPECT_EQ(file.Waves[1].SampleRate(), 44100u);
        EXPECT_EQ(file.Waves[1].SampleHeader.UnityNote, 72);
        ASSERT_EQ(file.Instruments.size(), 3u);
        const TDLSInstrument& plain = file.Instruments[0];
        EXPECT_EQ(plain.Info.Get("INAM"), "Plain");
        ASSERT_EQ(plain.Regions.size(), 2u);
        EXPECT_EQ(plain.Regions[0].Loops.size(), 2u);
        EXPECT_EQ(plain.Regions[0].KeyGroup, 3);
        EXPECT_EQ(plain.Regions[0].Articulation.Connections.size(), 4u);
        // No wsmp: a zeroed header, no loops.
        EXPECT_EQ(plain.Regions[1].SampleHeader.LoopCount, 0u);
        EXPECT_EQ(plain.Regions[1].SampleHeader.UnityNote, 0);
        EXPECT_TRUE(plain.Regions[1].Loops.empty());
        EXPECT_EQ(plain.Regions[1].TableIndex, 1u);
        // The lar2 list is skipped whole.
        EXPECT_EQ(plain.Articulation.ConnectionCount, 0u);
        EXPECT_EQ(plain.Articulation.Size, 0u);
        // In DLS the top bit marks a drum instrument. With 3 in the second byte and 1 in the
        // lowest, the whole field is 0x80000301, kept undivided at this level.
        EXPECT_EQ(file.Instruments[1].Bank, 0x80000000u | (3u << 8) | 1u);
    }
}

TEST(DLSFile, CountsAreLimitedToTheRecordsThatFit)
{
    TDLSFile file;
    ASSERT_TRUE(Load(file, Fixture("counts")));
    ASSERT_EQ(file.Instruments.size(), 1u);
    const TDLSRegion& r = file.Instruments[0].Regions.at(0);
    // The header keeps the count the file claims, while the list holds just the records that fit.
    // Code that walks the loops must go by Loops.size(), since LoopCount can be a billion with no
    // loop behind it.
    EXPECT_EQ(r.SampleHeader.LoopCount, 1000000000u);
    EXPECT_TRUE(r.Loops.empty());
    EXPECT_EQ(r.Articulation.Connections.size(), 1u);
    ASSERT_EQ(file.Waves.size(), 2u);
    EXPECT_EQ(file.Waves[1].Loops.size(), 1u);
    EXPECT_FALSE(file.Warnings.empty()); // the data chunk claims more than the file holds
}

// The log is declared before the bank, so it exists before the bank is built and is destroyed
// after it.
class DLSImportTest : public ::testing::Test {
protected:
    // The bank member is already constructed when this runs; the defaults are in place for the
    // load, not for the constructor.
    void SetUp() override { InitZoneDefaults(); }
    // Hides the free Load within the fixture's tests. The bank reports success as a positive
    // number, which is turned into a bool here.
    bool Load(const std::vector<uint8_t>& bytes, const std::string& name = "set.dls")
    {
        TMemoryStream s(bytes);
        return bank.LoadFromStream(s, name) > 0;
    }
    // Looks samples up by name because the import sorts them. An unknown name records a failure
    // and returns the first sample, so the caller's later checks have something to read; the bank
    // should hold at least one.
    const TSBSample* Sample(const std::string& name) const
    {
        for (int32_t i = 0; i < bank.Samples.Count(); ++i)
            if (bank.Samples.Get(i)->Name() == name) return bank.Samples.Get(i);
        ADD_FAILURE() << name;
        return bank.Samples.Get(0);
    }
    // The pointer is the bank's own object, so a test can compare it with the one a preset zone
    // refers to.
    const TSBInstrument* Instrument(const std::string& name) const
    {
        for (int32_t i = 0; i < bank.Instruments.Count(); ++i)
            if (bank.Instruments.Get(i)->Name == name) return bank.Instruments.Get(i);
        ADD_FAILURE() << name;
        return bank.Instruments.Get(0);
    }
    tlv_test::MessageLog messages;
    TSamplerBank bank;
};

TEST_F(DLSImportTest, ACollectionBecomesSamplesInstrumentsAndPresets)
{
    ASSERT_TRUE(Load(Fixture("collection")));
    EXPECT_TRUE(messages.Texts.empty());
    EXPECT_EQ(bank.BankName, "Piano");
    EXPECT_EQ(bank.Author, "Ann");
    // The first two numbers agree with the two halves of VersionMS, 1 and 2.
    EXPECT_EQ(bank.VersionText(), "1,2,3,4");
    EXPECT_EQ(bank.FileKind(), 2);

    ASSERT_EQ(bank.Samples.Count(), 2);
    EXPECT_EQ(bank.Samples.Get(0)->Name(), "Eight"); // sorted by name, folder and extension cut
    const TSBSample* eight = Sample("Eight");
    EXPECT_EQ(eight->Header.Length, 1000u);
    EXPECT_EQ(eight->Header.Id, 0);
    EXPECT_EQ(eight->Header.RootKey, 60);
    EXPECT_EQ(eight->Header.FineTune, -3);
    EXPECT_EQ(eight->Header.LoopMode, 1);
    EXPECT_EQ(eight->Header.LoopStart, 100u);
    EXPECT_EQ(eight->Header.LoopEnd, 400u);
    // The 8-bit wave is widened to 16 bits, yet its length stays 1000 because it counts values and
    // not bytes.
    EXPECT_EQ(eight->Wave.Header.BitsPerSample, 16);
    EXPECT_EQ(eight->Wave.Header.SampleRate, 22050u);
    // Unsigned 8-bit values centred on 128: 7 becomes (7 - 128) x 256.
    EXPECT_EQ(eight->Values()[1], (7 - 128) * 256);
    const TSBSample* sixteen = Sample("Sixteen");
    EXPECT_EQ(sixteen->Header.Length, 500u);
    EXPECT_EQ(sixteen->Values()[1], 37 - 1500);
    EXPECT_EQ(sixteen->Header.LoopMode, 0); // a release loop
    // The bounds are filled in even though the mode is 0.
    EXPECT_EQ(sixteen->Header.LoopStart, 10u);
    EXPECT_EQ(sixteen->Header.LoopEnd, 30u);

    const TSBInstrument* plain = Instrument("Plain");
    ASSERT_EQ(plain->Count(), 2);
    const TSBZoneParams& a = plain->Get(0)->Params;
    const TSBZoneParams& b = plain->Get(1)->Params;
    EXPECT_EQ(plain->Get(0)->Sample(), eight);
    EXPECT_EQ(plain->Get(0)->Name, "Eight");
    EXPECT_EQ(a.KeyHigh, 59);
    EXPECT_EQ(b.VelLow, 10);
    EXPECT_EQ(b.VelHigh, 100);
    // This is the key group 3 that the first region stores.
    EXPECT_EQ(a.ExclusiveClass, 3);
    struct Case {
        const char* what;
        float got, expected;
    };
    // A time of t cents is 2^(t/1200) seconds: 0 gives 1 s, or 1000 ms, and -12000 gives 2^-10 s,
    // about 0.98 ms, expected as 1. Pan counts tenths of a percent around the middle, so +500
    // lands at 0.5 + 0.5 = 1.
    const Case cases[] = {
        {"pan 0", a.Pan, 0.5f},
        {"pan +500", b.Pan, 1.0f},
        {"attack -12000", float(a.Env1Attack), 1.0f},
        {"attack 0", float(b.Env1Attack), 1000.0f},
        {"sustain 50 %", a.Env1Sustain, 0.5f},
        {"LFO to pitch 50 cents", a.PitchToLFO1, 0.5f},
        {"LFO to volume 120 cB", b.VolToLFO1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.got, c.expected, 1e-4f);
    }
    // A region without connections is the template but for ranges, group and sample.
    TSBZoneParams expected;
    FillDLSZoneDefaults(expected);
    const TSBZoneParams& bank8 = Instrument("Bank8")->Get(0)->Params;
    // Just the sample id is copied over; the ranges and the group are not, so this region's must
    // equal the template's.
    expected.SampleId = bank8.SampleId;
    // Comparing the raw bytes also catches a changed field that a list of checks might leave out.
    // Padding counts too, so both structures must be filled alike down to the last byte.
    EXPECT_EQ(std::memcmp(&expected, &bank8, sizeof expected), 0);
    // A table index past the pool keeps no sample.
    EXPECT_EQ(Instrument("Kit")->Get(0)->Sample(), nullptr);

    ASSERT_EQ(bank.Presets.Count(), 3);
    struct Preset {
        const char* name;
        int16_t bank, program;
    };
    // Order by name and order by bank number (8, 128, 256) agree here, so presets can be checked
    // by position.
    const Preset presets[] = {{"Bank8", 8, 0}, {"Kit", 128, 35}, {"Plain", 2 * 128, 5}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(presets[i].name);
        const TSBPreset* p = bank.Presets.Get(i);
        EXPECT_EQ(p->Name, presets[i].name);
        EXPECT_EQ(p->MidiBank, presets[i].bank);
        EXPECT_EQ(p->Program, presets[i].program);
        ASSERT_EQ(p->Count(), 1);
        EXPECT_EQ(p->Get(0)->Instrument(), Instrument(presets[i].name));
    }
}

TEST_F(DLSImportTest, DamagedFormatsAndCountsLeaveEmptySamplesAndAWarning)
{
    ASSERT_TRUE(Load(Fixture("counts")));
    ASSERT_EQ(bank.Samples.Count(), 2);
    // A damaged wave keeps its place as a sample of length 0, so the count still matches the
    // file's two waves.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(bank.Samples.Get(i)->Header.Length, 0u);
    // However many problems the load meets, they arrive as one message, whose text mentions the
    // further ones.
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts[0].find("more problems"), std::string::npos) << messages.Texts[0];
}

TEST_F(DLSImportTest, AFileThatIsNoCollectionLeavesTheBankUnchanged)
{
    const std::string text = "RIFF\4\0\0\0WAVE";
    // DLSImport is called directly on a bank that already has a name, so a refusal that came after
    // the bank was changed would show.
    TSamplerBank other;
    other.BankName = "kept";
    TMemoryStream s(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_FALSE(DLSImport(other, s));
    EXPECT_EQ(other.BankName, "kept");
    EXPECT_EQ(other.Samples.Count(), 0);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], "Invalid DLS file. Cannot open.");
}

TEST(DLSDamage, SeededDamageNeverCrashesHangsOrAllocatesWhatTheFileClaims)
{
    // This test does not use the fixture, so it sets the zone defaults itself, before the first
    // damaged load.
    InitZoneDefaults();
    for (const char* name : {"collection", "counts"}) {
        SCOPED_TRACE(name);
        tlv_test::FuzzInChild(Fixture(name), 151, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
            // A new log and bank for each input keep one damaged load from influencing the next.
            tlv_test::MessageLog messages;
            TSamplerBank bank;
            TMemoryStream s(bytes);
            // The result is ignored because a refusal and a partial load are both acceptable.
            bank.LoadFromStream(s, "damaged.dls");
            // The sum is 64-bit so that large 32-bit lengths cannot wrap round and pass the check.
            int64_t values = 0;
            for (int32_t i = 0; i < bank.Samples.Count(); ++i)
                values += bank.Samples.Get(i)->Header.Length;
            // A stored value takes at least one byte, so a larger total than the file's size would
            // mean that a claimed length had been believed.
            return values <= int64_t(bytes.size());
        });
    }
}

} // namespace
