/*
 * Checks the SoundFont writer by building small banks in memory, exporting them and comparing the
 * records of the file with expected text lines. A Python script turns the exported bytes into one
 * line per record, and helpers pick lines by prefix and group generators into zones. Other tests
 * load an export into a fresh bank to see that zone values and stereo links survive, or make the
 * stream run out of room. The last two use a real General MIDI bank: one compares two exports byte
 * for byte, the other compares how fluidsynth renders the original and the export.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "message_log.h"
#include "require_tools.h"
#include "sampler/sampler_bank.h"
#include "sampler/soundfont_export.h"
#include "soundfont_fixtures.h"
#include "test_files.h"

namespace {

// The name matters to the result: without its extension it becomes the bank's title in the INFO
// list and in memory. A failed export is reported but does not stop the caller, which then gets
// whatever bytes were written.
std::vector<uint8_t> Export(TSamplerBank& bank, const std::string& name = "Piano.sf2")
{
    TMemoryStream s;
    EXPECT_TRUE(SoundFontExport(bank, s, name));
    return s.Bytes();
}

// The records of an exported file as sf2_dump.py reads them, one a line.
std::vector<std::string> Dump(const std::vector<uint8_t>& bytes)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("out.sf2");
    tlv_test::WriteFileBytes(path, bytes);
    std::string text;
    // The script's output doubles as the failure message, so a file it cannot parse shows its own
    // complaint in the test log.
    EXPECT_EQ(
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/sf2_dump.py"), path}, &text),
        0)
        << text;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Returns what follows the prefix, in file order. Searching backwards from position 0 matches only
// at the start of a line. Callers include the trailing space in the prefix, so the rest begins
// with the first field.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

// The generators of each bag ("OPER AMOUNT"), from the bag and generator records.
std::vector<std::vector<std::string>> Zones(const std::vector<std::string>& lines, const std::string& level)
{
    const auto bags = Starting(lines, level + "bag ");
    const auto gens = Starting(lines, level + "gen ");
    std::vector<std::vector<std::string>> zones;
    // A bag holds only the index of its first generator; the next bag's index ends it. The last
    // bag is the terminal record and serves only as an end, so a single bag means no zones. Bags
    // reading 0, 1 and 2 give two zones with one generator each.
    for (size_t b = 0; b + 1 < bags.size(); ++b) {
        // Conversion stops at the space, so this takes the generator index and ignores the
        // modulator index after it.
        const size_t from = std::stoul(bags[b]), to = std::stoul(bags[b + 1]);
        zones.emplace_back(gens.begin() + int64_t(from), gens.begin() + int64_t(to));
    }
    return zones;
}

// Each test gets a new bank with creation date and software name emptied, so that the INFO records
// do not depend on the day or the build. The message log is declared before the bank and therefore
// outlives it.
class SoundFontExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitZoneDefaults();
        bank.CreationDate = "";
        bank.Software = "";
    }
    TSBSample* AddSample(const std::string& name, uint32_t length, uint8_t loopMode, uint32_t loopStart = 0,
                         uint32_t loopEnd = 0)
    {
        TSBSample* s = bank.Samples.AddSample();
        s->SetName(name);
        s->AllocData(length);
        // A sawtooth from -10000 up to 9999 in steps of 13. The subtraction is unsigned and wraps
        // below zero; the cast to 16 bits brings the negative value back, so k = 0 gives -10000.
        for (uint32_t k = 0; k < length; ++k)
            s->Values()[k] = int16_t(k * 13 % 20000 - 10000);
        s->Header.Length = length;
        // The id equals the sample's index, which is what the link fields of stereo halves refer
        // to.
        s->Header.Id = bank.Samples.Count() - 1;
        s->Header.Scale = 1.0f / 32768.0f;
        s->Header.RootKey = 60;
        s->Header.LinkType = 1;
        s->Header.LoopMode = loopMode;
        s->Header.LoopStart = loopStart;
        s->Header.LoopEnd = loopEnd;
        s->Wave.Header.Channels = 1;
        s->Wave.Header.SampleRate = 44100;
        s->Wave.Header.BitsPerSample = 16;
        return s;
    }
    tlv_test::MessageLog messages;
    TSamplerBank bank;
};

TEST_F(SoundFontExportTest, AnEmptyBankWritesTerminalRecordsOnly)
{
    // Sizes count the closing zeros: "Piano" has 5 letters and takes 6 bytes, an empty text takes
    // 2. The 92 bytes of sample data are 46 silent points, which is why the first sample in the
    // other tests starts at 46. Each record list still ends in its terminal record.
    const std::vector<std::string> expected = {"info ifil 4 2.11",
                                               "info isng 18 Brenmoor_Tolvane",
                                               "info INAM 6 Piano",
                                               "info ICRD 2 -",
                                               "info IENG 2 -",
                                               "info IPRD 2 -",
                                               "info ICOP 2 -",
                                               "info ICMT 2 -",
                                               "info ISFT 2 -",
                                               "smpl 92",
                                               "phdr EOP 0 0 0",
                                               "pbag 0 0",
                                               "pmod 10",
                                               "pgen 0 0",
                                               "inst EOI 0",
                                               "ibag 0 0",
                                               "imod 10",
                                               "igen 0 0",
                                               "shdr EOS 0 0 0 0 0 0 0 0 0"};
    EXPECT_EQ(Dump(Export(bank)), expected);
    EXPECT_EQ(bank.BankName, "Piano"); // kept in memory
}

TEST_F(SoundFontExportTest, InfoTextsAlwaysEndInAtLeastOneZeroAtAnEvenSize)
{
    // Five letters and one zero make 6 bytes. The comment is trimmed to four letters, and one zero
    // would give an odd 5, so it gets two and is also 6 bytes long.
    bank.Author = "Anne5";
    bank.Comment = " Four ";
    const auto info = Starting(Dump(Export(bank)), "info ");
    EXPECT_NE(std::find(info.begin(), info.end(), "IENG 6 Anne5"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(), "ICMT 6 Four"), info.end());
}

TEST_F(SoundFontExportTest, ZonesWriteOnlyWhatDiffersFromTheirTemplate)
{
    TSBSample* plain = AddSample("Plain", 1000, 0);
    TSBSample* looped = AddSample("Looped", 100000, 1, 10, 90000);
    TSBSample* odd = AddSample("Odd", 10, 0);
    odd->Header.LinkType = 16;
    TSBInstrument* instrument = bank.Instruments.AddInstrument();
    instrument->SetName("Zones");
    // The template is assigned first because it replaces all parameters; the edit comes last, so
    // nothing set before can overwrite the value under test.
    const auto zone = [&](TSBSample* s, auto edit) {
        TSBInstrumentZone* z = instrument->AddZone();
        z->Params = SoundFontZoneDefaults;
        z->SetSample(s);
        edit(z->Params);
    };
    zone(plain, [](TSBZoneParams&) {});
    // With the filter off, its cutoff and Q have no effect, so this zone must come out exactly
    // like the unedited one, with a sample generator and nothing else.
    zone(plain, [](TSBZoneParams& p) {
        p.Filter1On = 0;
        p.Filter1Cutoff = 500.0f;
        p.Filter1Q = 0.5f;
    });
    // The loop start lies 40000 points after the sample's own. That is more than a 16-bit
    // generator can hold, so it is split into one coarse step of 32768 (generator 45) and 7232
    // fine points (generator 2). The end is unchanged and writes nothing.
    zone(looped, [](TSBZoneParams& p) {
        p.OwnLoopPoints = 1;
        p.LoopStart = 10 + 40000;
        p.LoopEnd = 90000;
    });
    // The start is 110 against the sample's 10, an offset of 100; the end is 100 points earlier.
    // Offsets may be negative, and small ones need no coarse generator.
    zone(looped, [](TSBZoneParams& p) {
        p.OwnLoopPoints = 1;
        p.LoopStart = 10 - 100 + 200;
        p.LoopEnd = 90000 - 100;
    });
    zone(plain, [](TSBZoneParams& p) { p.Env1Attack = 100000000; }); // 10^5 s: past the legal 8000
    TSBPreset* named = bank.Presets.AddPreset();
    named->SetName("A Preset Name Of 25 Chars");
    named->SetProgram(3);
    TSBPresetZone* pz = named->AddZone();
    pz->Params = PresetZoneDefaults;
    pz->Params.KeyHigh = 60;
    pz->SetInstrument(instrument);
    bank.Presets.AddPreset()->SetBank(128);

    const auto lines = Dump(Export(bank));
    const auto zones = Zones(lines, "i");
    using G = std::vector<std::string>;
    ASSERT_EQ(zones.size(), 5u);
    EXPECT_EQ(zones[0], G({"53 0"}));
    EXPECT_EQ(zones[1], G({"53 0"}));
    EXPECT_EQ(zones[2], G({"54 1", "45 1", "2 7232", "53 1"}));
    EXPECT_EQ(zones[3], G({"54 1", "2 100", "3 -100", "53 1"}));
    // An attack of 100000 seconds would be 1200 log2(100000), about 19932 timecents, so it is cut
    // to the limit of 8000.
    EXPECT_EQ(zones[4], G({"34 8000", "53 0"}));
    const auto presets = Starting(lines, "phdr ");
    ASSERT_EQ(presets.size(), 3u);
    // The name field holds 20 characters, so the name is cut after "25 "; the dump shows spaces as
    // underscores. The numbers are program, bank and first bag. The second preset starts at bag 1
    // because the first owns one zone.
    EXPECT_EQ(presets[0], "A_Preset_Name_Of_25_ 3 0 0");
    EXPECT_EQ(presets[1], "Untitled_Preset 0 128 1");
    // In a preset zone the key range has to come first and the instrument last, since the format
    // ignores generators after the instrument.
    EXPECT_EQ(Zones(lines, "p")[0], G({"43 0..60", "41 0"}));
    const auto samples = Starting(lines, "shdr ");
    ASSERT_EQ(samples.size(), 4u);
    // The first sample fills points 46 to 1046 and 46 silent points follow, so this one starts at
    // 1092. Its end and both loop points are written as absolute positions: 1092 + 10 = 1102 and
    // 1092 + 90000 = 91092.
    EXPECT_EQ(samples[1], "Looped 1092 101092 1102 91092 44100 60 0 0 1");
    EXPECT_EQ(samples[2].substr(samples[2].rfind(' ')), " 1"); // type 16 is no SoundFont type
}

// A disk that fills up after a number of bytes.
class FullStream : public TMemoryStream {
public:
    explicit FullStream(int64_t room) : room_(room) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
        // Writes what still fits and reports the smaller count; nothing is thrown, so the count is
        // the caller's only sign of failure. With room 30 and position 28, a write of 4 stores 2.
        // The lower bound 0 covers a position already past the room.
        const int64_t n = std::clamp<int64_t>(room_ - Position(), 0, count);
        return TMemoryStream::Write(buffer, n);
    }

private:
    int64_t room_;
};

TEST_F(SoundFontExportTest, AStreamThatFailsMakesTheExportAnswerFalse)
{
    AddSample("Plain", 1000, 0);
    // The limits stop the writer at different depths, from the very first byte on. Even 2100 is
    // too little: the 46 silent points and the sample take 2092 bytes, and the chunk headers and
    // INFO texts come on top.
    for (const int64_t room : {int64_t(0), int64_t(30), int64_t(500), int64_t(2100)}) {
        SCOPED_TRACE(room);
        FullStream s(room);
        EXPECT_FALSE(SoundFontExport(bank, s, "x.sf2"));
    }
}

TEST_F(SoundFontExportTest, SavingSplitsStereoSamplesIntoLinkedMonoOnes)
{
    TSBSample* s = AddSample("Pad", 200, 0);
    // The 200 values now count as 100 interleaved frames, so each half gets 100 points: left 46 to
    // 146 and, after 46 silent points, right 192 to 292.
    s->Wave.Header.Channels = 2;
    TSBInstrument* instrument = bank.Instruments.AddInstrument();
    instrument->SetName("Pad");
    instrument->AddZoneForSample(s)->Params = SoundFontZoneDefaults;
    // Assigning the template replaced the whole parameter block, so the sample is set once more
    // afterwards.
    instrument->Get(0)->SetSample(s);
    tlv_test::TempDir dir;
    const std::string path = dir.File("pad.sf2");
    ASSERT_TRUE(bank.SaveToFile(path));
    const auto lines = Dump(tlv_test::ReadFileBytes(path));
    const auto samples = Starting(lines, "shdr ");
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0], "Pad(L) 46 146 46 46 44100 60 0 1 4");
    EXPECT_EQ(samples[1], "Pad(R) 192 292 192 192 44100 60 0 0 2");
    using G = std::vector<std::string>;
    // One stereo zone becomes two, panned fully left (-500) and fully right (500), each pointing
    // at its own half.
    EXPECT_EQ(Zones(lines, "i"), std::vector<G>({{"17 -500", "53 0"}, {"17 500", "53 1"}}));
}

TEST_F(SoundFontExportTest, ZonesThatSetAGlobalZonesValueBackKeepItThroughTheFile)
{
    TSBSample* a = AddSample("A", 400, 1, 10, 300);
    TSBInstrument* instrument = bank.Instruments.AddInstrument();
    instrument->SetName("Slow");
    TSBInstrumentZone* global = instrument->AddZone();
    global->SetGlobal(true);
    global->Params = SoundFontZoneDefaults;
    global->Params.Env1Attack = 100000;
    // This zone equals the template, yet its attack must be written: left out, the global zone's
    // 100000 would apply to it when the file is read.
    TSBInstrumentZone* quick = instrument->AddZoneForSample(a);
    quick->Params = SoundFontZoneDefaults; // the default attack, set back under the global one
    quick->SetSample(a);
    TSBInstrumentZone* slow = instrument->AddZoneForSample(a);
    slow->Params = global->Params;
    slow->SetSample(a);
    TSBPreset* preset = bank.Presets.AddPreset();
    preset->SetName("Wide");
    TSBPresetZone* pglobal = preset->AddZone();
    pglobal->SetGlobal(true);
    pglobal->Params = PresetZoneDefaults;
    pglobal->Params.Pan = 0.3f;
    TSBPresetZone* centre = preset->AddZone();
    centre->Params = PresetZoneDefaults;
    centre->SetInstrument(instrument);

    TSamplerBank again;
    TMemoryStream s(Export(bank));
    ASSERT_GT(again.LoadFromStream(s, "Slow.sf2"), 0u);
    const TSBInstrument& read = *again.Instruments.Get(0);
    ASSERT_EQ(read.Count(), 3);
    EXPECT_NEAR(read.Get(1)->Params.Env1Attack, SoundFontZoneDefaults.Env1Attack, 1);
    // Times are stored in whole timecents. One step is a factor of 2^(1/1200), about 58 in 100000,
    // so a rounded value stays within the tolerance.
    EXPECT_NEAR(read.Get(2)->Params.Env1Attack, 100000, 100);
    const TSBPreset& wide = *again.Presets.Get(0);
    ASSERT_EQ(wide.Count(), 2);
    EXPECT_EQ(wide.Get(1)->Params.Pan, 0.0f); // no offset, where the global zone's would apply
    EXPECT_NEAR(wide.Get(0)->Params.Pan, 0.3f, 0.001f);
}

TEST_F(SoundFontExportTest, AStereoHalfWithoutItsPartnerIsWrittenAndReadAsMono)
{
    TSBSample* left = AddSample("A(L)", 100, 0);
    TSBSample* right = AddSample("A(R)", 100, 0);
    TSBSample* orphan = AddSample("B(L)", 100, 0);
    left->Header.LinkType = 4;
    left->Header.LinkId = uint16_t(right->Header.Id);
    right->Header.LinkType = 2;
    right->Header.LinkId = uint16_t(left->Header.Id);
    orphan->Header.LinkType = 4;
    orphan->Header.LinkId = 77; // its right half was deleted
    std::vector<uint8_t> file = Export(bank);
    const auto samples = Starting(Dump(file), "shdr ");
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].substr(samples[0].size() - 4), " 1 4");
    EXPECT_EQ(samples[1].substr(samples[1].size() - 4), " 0 2");
    EXPECT_EQ(samples[2].substr(samples[2].size() - 4), " 0 1");
    // As an older writer left it: stereo type, link 0. The reader pairs only halves that
    // name each other, so the pair keeps its partner and the orphan plays mono.
    const auto at = std::search(file.begin(), file.end(), std::begin("shdr"), std::end("shdr") - 1) - file.begin();
    // Patches the type of the third sample header: 8 bytes of chunk id and size, two records of 46
    // bytes, then byte 44 within the record, where the sample type starts.
    file[size_t(at) + 8 + 2 * 46 + 44] = 4;
    // The first pass reads the patched bytes, the second what the first one exported again, so the
    // links must also hold after being rewritten.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        TSamplerBank again;
        TMemoryStream s(file);
        ASSERT_GT(again.LoadFromStream(s, "Pair.sf2"), 0u);
        const TSBSample& l = *again.Samples.FindById(0);
        const TSBSample& r = *again.Samples.FindById(1);
        const TSBSample& o = *again.Samples.FindById(2);
        EXPECT_EQ(int(l.Header.LinkType), 4);
        EXPECT_EQ(int(l.Header.LinkId), 1);
        EXPECT_EQ(int(r.Header.LinkId), 0);
        EXPECT_EQ(int(o.Header.LinkType), 1);
        file = Export(again);
    }
}

TEST_F(SoundFontExportTest, ExportImportExportIsByteExact)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    TSamplerBank original;
    {
        TFileStream f(tlv_test::kTimGM6mb, fmOpenRead);
        ASSERT_GT(original.LoadFromStream(f, tlv_test::kTimGM6mb), 0u);
    }
    const std::vector<uint8_t> first = Export(original, "TimGM6mb.sf2");
    TSamplerBank again;
    TMemoryStream s(first);
    ASSERT_GT(again.LoadFromStream(s, "TimGM6mb.sf2"), 0u);
    EXPECT_EQ(again.Presets.Count(), original.Presets.Count());
    EXPECT_EQ(again.Samples.Count(), original.Samples.Count());
    // The reference is the first export, not the file it came from: the writer may lay out a
    // foreign file differently, but must reproduce its own output exactly.
    EXPECT_TRUE(Export(again, "TimGM6mb.sf2") == first);
    EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(SoundFontExportTest, FluidsynthPlaysTheExportOfTheGeneralMidiBankLikeTheOriginal)
{
    TLV_NEED_TOOLS("fluidsynth");
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    TSamplerBank original;
    {
        TFileStream f(tlv_test::kTimGM6mb, fmOpenRead);
        ASSERT_GT(original.LoadFromStream(f, tlv_test::kTimGM6mb), 0u);
    }
    tlv_test::TempDir dir;
    const std::string exported = dir.File("exported.sf2");
    tlv_test::WriteFileBytes(exported, Export(original, exported));
    const std::string midi = dir.File("phrase.mid"), events = dir.File("events.txt");
    const std::string phrase = tlv_test::SourcePath("tests/sampler/gm_phrase.py");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, phrase, "write", midi}), 0);
    std::string text;
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, phrase, "events", midi}, &text), 0);
    tlv_test::WriteFileText(events, text);
    // Both fonts play the same phrase with the same options. Reverb and chorus are off (-R 0, -C
    // 0), so differences between the two recordings come from the fonts.
    for (const auto& [font, wav] : {std::pair{std::string(tlv_test::kTimGM6mb), dir.File("original.wav")},
                                    std::pair{exported, dir.File("exported.wav")}})
        ASSERT_EQ(
            tlv_test::RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", "44100", "-F", wav, font, midi}), 0);
    std::string report;
    // The script judges by its exit status, using the event list of the phrase; its report is
    // shown when the two recordings differ too much.
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/compare_fonts.py"),
                                    dir.File("original.wav"), dir.File("exported.wav"), events},
                                   &report),
              0)
        << report;
}

} // namespace
