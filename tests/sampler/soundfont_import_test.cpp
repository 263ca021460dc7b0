/*
 * Loads SoundFont bytes through TSamplerBank::LoadFromStream and compares the resulting zones,
 * presets, samples and logged messages with expected values. The fixture tests share one small
 * bank that SetUp imports anew for each test, and find its zones by instrument name and position.
 * The plain tests cover an installed SoundFont counted separately by a script, damaged files, and
 * truncated or altered bytes. InitZoneDefaults runs before the loads because fields the file
 * leaves alone are compared with the default zones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp/wave_tables.h"
#include "fuzz_files.h"
#include "sampler/sampler_bank.h"
#include "sampler/soundfont_import.h"
#include "message_log.h"
#include "soundfont_fixtures.h"

namespace {

using AnyMessages = tlv_test::MessageLog;

// True means that something was loaded, not that the file was whole: the "bigchunk" and "badindex"
// banks return true and log a message.
bool Load(TSamplerBank& bank, const std::vector<uint8_t>& bytes, const std::string& name = "bank.sf2")
{
    TMemoryStream s(bytes);
    return bank.LoadFromStream(s, name) > 0;
}

// The message log is declared before the bank, so it exists before the import in SetUp and
// outlives the bank.
class SoundFontImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitZoneDefaults();
        ASSERT_TRUE(Load(bank, tlv_test::SoundFontFixture("import")));
    }
    // The first instrument of that name wins, and zone counts from 0 with a global zone included,
    // so in "GlobalCopy" 0 is the global zone and 1 is "Bass_Lo". An unknown name fails the test
    // but still has to return a reference, hence the first zone of the first instrument.
    const TSBInstrumentZone& Zone(const std::string& instrument, int32_t zone) const
    {
        for (int32_t i = 0; i < bank.Instruments.Count(); ++i)
            if (bank.Instruments.Get(i)->Name == instrument) return *bank.Instruments.Get(i)->Get(zone);
        ADD_FAILURE() << instrument;
        return *bank.Instruments.Get(0)->Get(0);
    }
    AnyMessages messages;
    TSamplerBank bank;
};

TEST_F(SoundFontImportTest, GeneratorsBecomeZoneFields)
{
    EXPECT_TRUE(messages.Texts.empty());
    EXPECT_EQ(bank.BankName, "Import Bank");
    EXPECT_EQ(bank.Engine, "EMU8000");
    struct Case {
        const char* what;
        float got, expected;
    };
    // Cutoffs are in absolute cents: 8.176 * 2^(13500 / 1200) = 19912.6 Hz. Instrument pan goes
    // from -500..500 to 0..1.
    const Case cases[] = {
        {"attenuation 0", Zone("GlobalCopy", 1).Params.Volume, 1.0f},
        {"attenuation 1440", Zone("GlobalCopy", 0).Params.Volume, DbCurveValue(0.0f)},
        {"instrument pan -500", Zone("GlobalCopy", 0).Params.Pan, 0.0f},
        {"instrument pan +500", Zone("Filters", 3).Params.Pan, 1.0f},
        {"Fc 13500", Zone("Filters", 0).Params.Filter1Cutoff, 19912.6f},
        // Brought to the generator's legal maximum (13500) before conversion.
        {"Fc 15000", Zone("Filters", 1).Params.Filter1Cutoff, 19912.6f},
        {"sustainVolEnv 1440", Zone("Filters", 2).Params.Env1Sustain, 0.0f},
        // Brought to its legal maximum (1000): full attenuation, never a negative level.
        {"sustainModEnv 1440", Zone("Filters", 2).Params.Env2Sustain, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.got, c.expected, 0.05f);
    }
    // The attenuation case above compares against DbCurveValue(0) itself with a tolerance of 0.05,
    // so this pins down how small that value is.
    EXPECT_LT(DbCurveValue(0.0f), 0.0011f); // -60 dB
}

TEST_F(SoundFontImportTest, LoopOffsetsAndTheirFallback)
{
    struct Case {
        const char* instrument;
        int32_t zone;
        int32_t loopStart, loopEnd;
        uint8_t ownLoopPoints;
    };
    // Offsets that give no usable loop leave the start at 100, yet the zone still counts as having
    // its own loop points. Without offsets the flag keeps its default.
    const Case cases[] = {
        {"Loops", 0, 32863, 50000, 1},                                  // 100 + 32768 - 5
        {"Loops", 1, 100, 20000, 1},                                    // would end before its start
        {"Loops", 2, 100, 50000, 1},                                    // past 32 bits: outside the sample
        {"Filters", 0, 100, 2000, SoundFontZoneDefaults.OwnLoopPoints}, // no offsets
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + " " + std::to_string(c.zone));
        const TSBZoneParams& p = Zone(c.instrument, c.zone).Params;
        EXPECT_EQ(p.LoopStart, c.loopStart);
        EXPECT_EQ(p.LoopEnd, c.loopEnd);
        EXPECT_EQ(p.OwnLoopPoints, c.ownLoopPoints);
    }
    EXPECT_EQ(Zone("Loops", 2).Params.SampleStartOffset, -60000); // no further than the sample's length
    // sampleModes: the sample loops; without it the zone plays unlooped.
    EXPECT_EQ(Zone("Filters", 3).Params.LoopType, 1);
    EXPECT_EQ(Zone("Filters", 3).Sample()->Header.LoopMode, 1);
    // OwnLoopType 1 beside LoopType 0 records "no loop" as the zone's own setting.
    EXPECT_EQ(Zone("Filters", 0).Params.OwnLoopType, 1);
    EXPECT_EQ(Zone("Filters", 0).Params.LoopType, 0);
}

TEST_F(SoundFontImportTest, GlobalZonesSupplyDefaultsAndSamplelessLaterZonesGo)
{
    const TSBInstrument* copy = bank.Instruments.Get(0);
    ASSERT_EQ(copy->Name, "GlobalCopy");
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->Get(0)->Global, 1);
    EXPECT_EQ(copy->Get(0)->Name, "Global");
    EXPECT_EQ(copy->Get(1)->Name, "Bass_Lo");
    EXPECT_FLOAT_EQ(copy->Get(1)->Params.Pan, 0.0f); // from the global zone
    const TSBInstrument* stereo = bank.Instruments.Get(3);
    ASSERT_EQ(stereo->Count(), 3); // the zone naming no sample came after sampled ones

    ASSERT_EQ(bank.Presets.Count(), 2);
    const TSBPreset* pans = bank.Presets.Get(0);
    EXPECT_EQ(pans->Name, "Pans");
    EXPECT_EQ(pans->MidiBank, 0);
    EXPECT_EQ(pans->Program, 1);
    ASSERT_EQ(pans->Count(), 2);
    EXPECT_EQ(pans->Get(0)->Name, "Global");
    // Preset pan may be negative, whereas the instrument zones above use 0 to 1 with 0 as far
    // left.
    EXPECT_FLOAT_EQ(pans->Get(0)->Params.Pan, -0.5f);
    EXPECT_FLOAT_EQ(pans->Get(1)->Params.Pan, -0.5f);
    EXPECT_EQ(pans->Get(1)->Instrument(), copy);
    EXPECT_EQ(pans->Get(1)->Name, "GlobalCopy");
    EXPECT_EQ(pans->Get(1)->Params.Volume, PresetZoneDefaults.Volume);
    EXPECT_EQ(bank.Presets.Get(1)->MidiBank, 128);
    EXPECT_EQ(bank.Presets.Get(1)->Get(0)->Instrument(), stereo);
}

TEST_F(SoundFontImportTest, SamplesKeepTheirIdsNamesLinksAndTails)
{
    const char* sorted[] = {"Bass_Lo", "Left", "Loop2k", "One", "Right", "Short"};
    // The list is sorted by name while each sample keeps the id it had before sorting: "Left" is
    // second here but has id 4. Links name ids, so renumbering after the sort would break the
    // stereo pairs.
    const int32_t ids[] = {0, 4, 2, 5, 3, 1};
    ASSERT_EQ(bank.Samples.Count(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(sorted[i]);
        EXPECT_EQ(bank.Samples.Get(i)->Name(), sorted[i]);
        EXPECT_EQ(bank.Samples.Get(i)->Header.Id, ids[i]);
        EXPECT_EQ(bank.Samples.Get(i)->Wave.Header.SampleRate, 44100u);
    }
    const TSBSample& right = *bank.Samples.FindById(3);
    const TSBSample& left = *bank.Samples.FindById(4);
    // In SoundFont link types 2 is right and 4 is left, and each half names the other's id.
    EXPECT_EQ(int64_t(right.Header.LinkType), 2);
    EXPECT_EQ(int64_t(left.Header.LinkType), 4);
    EXPECT_EQ(int64_t(right.Header.LinkId), 4);
    EXPECT_EQ(int64_t(left.Header.LinkId), 3);

    const TSBSample& one = *bank.Samples.FindById(5);
    EXPECT_EQ(int64_t(one.Header.Length), 1);
    // Index 1 lies past the length of 1, so the buffer must hold values beyond Header.Length.
    EXPECT_EQ(one.Values()[1], 0); // no tail

    const TSBSample& loop = *bank.Samples.FindById(2);
    const uint32_t n = loop.Header.Length;
    ASSERT_EQ(n, 3000u);
    EXPECT_EQ(loop.Values()[0], -1000);
    const int last = loop.Values()[n - 1];
    // With a last value of 0 the tail check below would prove nothing.
    EXPECT_NE(last, 0);
    // The tail leaves the last value without a step and dies away.
    EXPECT_LT(std::abs(loop.Values()[n] - last), std::abs(last) / 2 + 200);
    EXPECT_EQ(loop.Values()[n + 15], 0);
    EXPECT_FLOAT_EQ(float(loop.Header.Scale), 1.0f / 32768.0f);
}

TEST(SoundFontImport, TimGM6mbImportsEveryPresetInstrumentAndSample)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    InitZoneDefaults();
    AnyMessages messages;
    TSamplerBank bank;
    TFileStream f(tlv_test::kTimGM6mb, fmOpenRead);
    ASSERT_GT(bank.LoadFromStream(f, tlv_test::kTimGM6mb), 0u);
    EXPECT_TRUE(messages.Texts.empty());
    const auto [presets, instruments, samples] = tlv_test::CountSoundFontRecords(tlv_test::kTimGM6mb);
    // Each counted list ends in a terminal record that is not imported, so a count of 3 means 2
    // presets.
    EXPECT_EQ(bank.Presets.Count(), presets - 1);
    EXPECT_EQ(bank.Instruments.Count(), instruments - 1);
    EXPECT_EQ(bank.Samples.Count(), samples - 1);
    const TSBPreset* piano = bank.Presets.Get(0);
    EXPECT_EQ(piano->MidiBank, 0);
    EXPECT_EQ(piano->Program, 0);
    for (int32_t i = 0; i < bank.Instruments.Count(); ++i)
        for (int32_t k = 0; k < bank.Instruments.Get(i)->Count(); ++k) {
            const TSBInstrumentZone* z = bank.Instruments.Get(i)->Get(k);
            // Zones without a sample, such as global ones, have no length to compare with.
            if (!z->Sample()) continue;
            // The cast also catches a negative loop end, which turns into a huge unsigned number.
            EXPECT_LE(uint32_t(z->Params.LoopEnd), z->Sample()->Header.Length);
        }
}

TEST(SoundFontImport, DamagedBanksAreRefusedOrCutWithAMessage)
{
    InitZoneDefaults();
    struct Case {
        const char* fixture;
        bool loads;
        const char* message;
    };
    const Case cases[] = {
        {"sfpk", false, "RIFF form \"sfpk\""},
        {"sf3", false, "(sf3)"},
        {"bigchunk", true, "damaged"},
        {"badindex", true, "beyond the sample data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        AnyMessages messages;
        TSamplerBank bank;
        EXPECT_EQ(Load(bank, tlv_test::SoundFontFixture(c.fixture)), c.loads);
        // Exactly one message is expected for each damaged file, whether it is refused or cut.
        ASSERT_EQ(messages.Texts.size(), 1u);
        EXPECT_NE(messages.Texts[0].find(c.message), std::string::npos) << messages.Texts[0];
    }
}

TEST(SoundFontImport, EveryTruncationAndSeededDamageImportsCleanly)
{
    InitZoneDefaults();
    const auto good = tlv_test::SoundFontFixture("import");
    AnyMessages messages;
    // Steps of 2 cover the headers in the first 200 bytes and the record lists in the last 2000;
    // the stretch between, mostly sample data, is crossed in steps of 997.
    for (size_t n = 0; n < good.size(); n += (n < 200 || n + 2000 > good.size()) ? 2 : 997) {
        SCOPED_TRACE(n);
        TSamplerBank bank;
        // The result is ignored because a cut file may be refused or partly loaded.
        Load(bank, std::vector<uint8_t>(good.begin(), good.begin() + int64_t(n)));
    }
    for (const char* name : {"edges", "badindex"})
        tlv_test::FuzzInChild(tlv_test::SoundFontFixture(name), 151, tlv_test::FuzzRounds(300),
                              [](const std::vector<uint8_t>& bytes) {
                                  AnyMessages quiet;
                                  TSamplerBank bank;
                                  Load(bank, bytes);
                                  // Values are 16 bits wide, so a sample cannot hold more of them
                                  // than half the file's bytes: from 1000 bytes a length of 501
                                  // fails.
                                  for (int32_t i = 0; i < bank.Samples.Count(); ++i)
                                      if (bank.Samples.Get(i)->Header.Length * 2 > bytes.size()) return false;
                                  return true;
                              });
}

} // namespace
