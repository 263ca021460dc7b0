/*
 * Checks the SoundFont reader on small prepared files, on damaged ones and on one real bank. A
 * file is parsed from a stream into record arrays; wave and instrument zone lists are then built
 * from those arrays, and sample points can also be read from the stream on request. The tests
 * follow that order: load first, then names, points, waves and zones. The rest cut files short or
 * damage them and require that sizes claimed in the file never lead to more data than it has.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "sampler/soundfont_file.h"
#include "soundfont_fixtures.h"
#include "test_files.h"

namespace {

std::vector<uint8_t> Fixture(const std::string& name) { return tlv_test::SoundFontFixture(name); }

// The stream ends with this call, so what is used afterwards has to come from the loaded object.
// Tests that call ReadSampleData keep a stream of their own instead.
bool Load(TSoundFontFile& file, const std::vector<uint8_t>& bytes)
{
    TMemoryStream s(bytes);
    return file.LoadFromStream(s);
}

// Gives the first generator with that number, or null if the zone has none; some tests rely on the
// null to show that a generator was dropped. The pointer leads into the zone and is valid only as
// long as the zone list.
const TsfZoneGenerator* Find(const TsfInstrZone& zone, uint16_t number)
{
    for (const auto& g : zone.Generators)
        if (g.Number == number) return &g;
    return nullptr;
}

TEST(SoundFontFile, KeepsInfoTextsWholeSkipsTheExtensionDataAndSparePhdrBytes)
{
    TSoundFontFile file;
    ASSERT_TRUE(Load(file, Fixture("edges")));
    EXPECT_TRUE(file.Warnings.empty());
    // The explicit length 6 is needed: built from the literal alone, the string would end at the
    // first zero and miss the two that belong to the stored text.
    EXPECT_EQ(file.Info.INAM, std::string("Pian\0\0", 6));
    EXPECT_EQ(file.Info.ifil.Major, 2);
    EXPECT_EQ(file.Info.ifil.Minor, 1);
    EXPECT_EQ(file.SampleData.size(), 100u);
    // Start and end are byte positions, so the 100 points of 16 bits span 200.
    EXPECT_EQ(file.SampleDataEnd - file.SampleDataStart, 200);
    // The 24-bit extension is skipped: the pdta after it is read.
    ASSERT_EQ(file.PresetCount(), 1);
    EXPECT_EQ(SoundFontName(file.PresetHeaders[0].Name), "Preset0");
    // The count takes in the terminal header, which sits at index 2.
    EXPECT_EQ(file.SampleCount(), 3);
    EXPECT_EQ(file.InstrumentCount(), 2);
    EXPECT_EQ(file.InstrumentGens.size(), 8u);
    TsfSampleHeader h;
    file.GetSampleHeader(0, h);
    EXPECT_EQ(h.SampleRate, 22050u);
    EXPECT_EQ(h.PitchCorrection, -5);
}

TEST(SoundFontFile, WaveFileNamesReplaceUnsafeCharacters)
{
    TSoundFontFile file;
    ASSERT_TRUE(Load(file, Fixture("edges")));
    EXPECT_EQ(file.SampleWaveFileName(0), "Bass_Lo_1.wav");
    EXPECT_EQ(file.SampleWaveFileName(2), ""); // the terminal header
    EXPECT_EQ(file.SampleWaveFileName(-1), "");
    // Outer spaces are trimmed, the slash, colon and inner space become underscores, and the
    // extension is added.
    EXPECT_EQ(TSoundFontFile::SafeWaveFileName(" Bass/Lo:1 "), "Bass_Lo_1.wav");
}

TEST(SoundFontFile, ASampleEndingAtTheDataEndReadsWholeAndOneBeyondItReadsNothing)
{
    TSoundFontFile file;
    const auto bytes = Fixture("edges");
    TMemoryStream s(bytes);
    ASSERT_TRUE(file.LoadFromStream(s));
    const int64_t before = s.Position();
    // The buffer is longer than the sample and filled with 7, so a write past the sample's 100
    // points would show at index 100.
    std::vector<int16_t> buffer(120, 7);
    EXPECT_TRUE(file.ReadSampleData(0, buffer.data(), 200, s));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[99], 9900); // the last point of the data
    EXPECT_EQ(buffer[100], 7);
    // Reading points moves the stream to the sample data, and the caller must find its position
    // unchanged.
    EXPECT_EQ(s.Position(), before);

    std::vector<int16_t> late(10, 7);
    // A sample that lies outside the data is no failure: the call answers true, leaves the buffer
    // alone and adds a warning with the sample's name.
    EXPECT_TRUE(file.ReadSampleData(1, late.data(), 20, s));
    EXPECT_EQ(late, std::vector<int16_t>(10, 7));
    ASSERT_EQ(file.Warnings.size(), 1u);
    EXPECT_NE(file.Warnings[0].find("Late"), std::string::npos);
    // Shortened to the data end; below 2 bytes nothing is read.
    std::vector<int16_t> one(1, 7);
    // One byte is less than one 16-bit point, so the request succeeds without writing anything.
    EXPECT_TRUE(file.ReadSampleData(0, one.data(), 1, s));
    EXPECT_EQ(one[0], 7);
}

TEST(SoundFontFile, WavesCarryTheirPointsLoopAndHeader)
{
    TSoundFontFile file;
    ASSERT_TRUE(Load(file, Fixture("edges")));
    TSFWaveList list;
    ASSERT_TRUE(file.FillWaveList(list));
    ASSERT_EQ(list.Count(), 3);
    const TSfWave& w = *list.Get(0);
    EXPECT_EQ(w.Name, "Bass_Lo_1");
    EXPECT_EQ(w.FileName, "Bass_Lo_1.wav");
    EXPECT_EQ(w.HasData, 1);
    ASSERT_EQ(w.Data().size(), 300u); // the points and 200 zeros
    EXPECT_EQ(w.Data()[99], 9900);
    EXPECT_EQ(w.Data()[100], 0);
    EXPECT_EQ(w.LoopStart, 10u);
    EXPECT_EQ(w.LoopEnd, 90u);
    EXPECT_EQ(std::memcmp(w.Header.data(), "RIFF", 4), 0);
    EXPECT_EQ(LoadLE32(w.Header.data() + 4), 0u);
    EXPECT_EQ(LoadLE32(w.Header.data() + 24), 22050u);
    // Byte 40 of a WAV header holds the data size. It counts the 100 real points as 200 bytes and
    // leaves out the 200 zeros appended in memory.
    EXPECT_EQ(LoadLE32(w.Header.data() + 40), 200u);
    // Beyond the data: an empty wave, not a read past it.
    EXPECT_EQ(LoadLE32(list.Get(1)->Header.data() + 40), 0u);
    // Even a wave without points gets its 200 zeros, so its data is not empty.
    EXPECT_EQ(list.Get(1)->Data().size(), 200u);
}

TEST(SoundFontFile, InstrumentZoneGeneratorsInEngineeringUnits)
{
    TSoundFontFile file;
    ASSERT_TRUE(Load(file, Fixture("edges")));
    TSfInstrumentList list;
    ASSERT_TRUE(file.BuildInstrumentZones(list));
    ASSERT_EQ(list.Zones.size(), 3u);
    const TsfInstrZone& z0 = *list.Zones[0];
    EXPECT_EQ(z0.SampleIndex, 0);
    EXPECT_FLOAT_EQ(Find(z0, 9)->AsFloat(), 0.999f);
    EXPECT_FLOAT_EQ(Find(z0, 17)->AsFloat(), 0.0f);
    EXPECT_EQ(Find(z0, 34)->AsInt(), 1);
    EXPECT_EQ(Find(z0, 53), nullptr); // the sample is no pair
    EXPECT_FLOAT_EQ(Find(*list.Zones[1], 17)->AsFloat(), 1.0f);
    EXPECT_EQ(list.Zones[1]->SampleIndex, 1);
    // Index 0 is also a valid sample, so the index by itself does not tell whether a zone named
    // one.
    EXPECT_EQ(list.Zones[2]->SampleIndex, 0); // no sampleID
    EXPECT_EQ(Find(*list.Zones[2], 34)->AsInt(), 1000);
}

TEST(SoundFontFile, RefusesWhatIsNoSoundFont2Bank)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::string error;
    };
    // Complete at 12 bytes and with the right form type, so only the last letter of the chunk id
    // can be the reason for refusal.
    const std::vector<uint8_t> noRiff{'R', 'I', 'F', 'X', 4, 0, 0, 0, 's', 'f', 'b', 'k'};
    const Case cases[] = {
        {noRiff, "Invalid file . No RIFF chunk"},
        {{'R', 'I'}, "Invalid file . No RIFF chunk"},
        {Fixture("sfpk"), "Not a SoundFont 2 bank: RIFF form \"sfpk\"."},
        {Fixture("sf3"), "Compressed SoundFont files (sf3) cannot be loaded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        TSoundFontFile file;
        EXPECT_FALSE(Load(file, c.bytes));
        EXPECT_EQ(file.Error, c.error);
        // A refused file has to leave the object empty as well as set the error text.
        EXPECT_EQ(file.SampleCount(), 0);
        EXPECT_TRUE(file.SampleData.empty());
    }
}

TEST(SoundFontFile, DamagedSizesAndIndicesEndTheWalkWithoutReadingPastAnArray)
{
    TSoundFontFile big;
    // A damaged chunk does not refuse the file: loading succeeds with a warning and keeps what
    // came before it.
    ASSERT_TRUE(Load(big, Fixture("bigchunk")));
    EXPECT_FALSE(big.Warnings.empty());
    EXPECT_EQ(big.PresetCount(), 1); // read before the damaged chunk
    EXPECT_TRUE(big.InstrumentGens.empty());

    TSoundFontFile wild;
    ASSERT_TRUE(Load(wild, Fixture("badindex")));
    TSfInstrumentList list;
    EXPECT_TRUE(wild.BuildInstrumentZones(list));
    // Each zone comes from a bag, so wild indices must not yield more zones than there are bags.
    EXPECT_LE(list.Zones.size(), wild.InstrumentBags.size());
    int64_t first = 0, count = 0;
    EXPECT_TRUE(wild.SampleRange(1, first, count));
    EXPECT_EQ(count, 40); // the huge end is clamped to the data
    TSFWaveList waves;
    EXPECT_TRUE(wild.FillWaveList(waves));
    // The 40 points left after clamping plus the 200 appended zeros.
    EXPECT_EQ(waves.Get(1)->Data().size(), 240u);
}

TEST(SoundFontFile, EveryTruncationLoadsWhatWasWholeOrFailsCleanly)
{
    const auto good = Fixture("edges");
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        TSoundFontFile file;
        const std::vector<uint8_t> cut(good.begin(), good.begin() + int64_t(n));
        TMemoryStream s(cut);
        const bool loaded = file.LoadFromStream(s);
        // Twelve bytes are the RIFF id, the size and the form type. From that length on a file
        // loads with whatever chunks are whole; anything shorter is refused.
        EXPECT_EQ(loaded, n >= 12);
        TSfInstrumentList zones;
        TSFWaveList waves;
        // Both lists are built even after a refused load, since they have to cope with an object
        // that holds nothing.
        file.BuildInstrumentZones(zones);
        file.FillWaveList(waves);
        // A point takes two bytes, so a reader that trusted the claimed chunk size would end up
        // with more data than the cut file has.
        EXPECT_LE(file.SampleData.size() * 2, n);
    }
}

TEST(SoundFontFile, SeededDamageNeverCrashesHangsOrAllocatesWhatTheFileClaims)
{
    for (const char* name : {"edges", "badindex"}) {
        SCOPED_TRACE(name);
        tlv_test::FuzzInChild(Fixture(name), 150, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
            TSoundFontFile file;
            TMemoryStream s(bytes);
            // A round passes if the file is refused with an error text; a refusal without one
            // counts as a failure.
            if (!file.LoadFromStream(s)) return !file.Error.empty();
            TSfInstrumentList zones;
            TSFWaveList waves;
            file.BuildInstrumentZones(zones);
            file.FillWaveList(waves);
            // 64 points are exactly the 128 bytes requested below, so damaged sample headers must
            // not make a read go beyond them.
            std::vector<int16_t> buffer(64);
            for (int32_t i = 0; i < file.SampleCount(); ++i)
                file.ReadSampleData(i, buffer.data(), 128, s);
            return file.SampleData.size() * 2 <= bytes.size();
        });
    }
}

TEST(SoundFontFile, TimGM6mbCountsEqualAnIndependentRiffWalk)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    const auto [presets, instruments, samples] = tlv_test::CountSoundFontRecords(tlv_test::kTimGM6mb);
    TSoundFontFile file;
    ASSERT_TRUE(file.LoadFromFile(tlv_test::kTimGM6mb));
    EXPECT_TRUE(file.Warnings.empty());
    // Guards the comparisons below: if both sides had found nothing, equal counts would prove
    // little.
    EXPECT_GT(presets, 100);
    EXPECT_EQ(file.PresetCount(), presets);
    EXPECT_EQ(file.InstrumentCount(), instruments);
    EXPECT_EQ(file.SampleCount(), samples);
    EXPECT_EQ(SoundFontName(file.PresetHeaders.back().Name), "EOP");
    EXPECT_EQ(SoundFontName(file.Samples.back().Name), "EOS");
}

TEST(SoundFontFile, AFileThatCannotBeOpenedRaisesTheOpenError)
{
    TSoundFontFile file;
    // A file that cannot be opened throws, whereas one with unusable content makes loading answer
    // false and sets the error text.
    EXPECT_THROW(file.LoadFromFile("/nonexistent/bank.sf2"), EFOpenError);
}

} // namespace
