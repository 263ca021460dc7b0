/*
 * Checks how sampler banks in the legacy format are read, against files made by the generator
 * script, the embedded resource and byte vectors damaged or built by hand. Most tests go through
 * Load, which wraps the bytes in a memory stream and reduces the result to success or failure; the
 * tests of compressed bodies also call ReadLegacyBank directly. Refusals are judged by the return
 * value, by the bank staying empty and by the messages collected in a log. Tests that run the
 * generator need the system Python.
 */
#include <gtest/gtest.h>

#include <malloc.h>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "legacy_bank_bytes.h"
#include "require_tools.h"
#include "sampler/legacy_bank_format.h"
#include "sampler/sampler_bank.h"
#include "message_log.h"
#include "test_files.h"

namespace {

using AnyMessages = tlv_test::MessageLog;

// A legacy file written by the bank generator.
std::vector<uint8_t> Generated(const tlv_test::TempDir& dir, const std::string& version, bool oddities = false)
{
    // Version and oddities are part of the name, so several banks can share one directory: 1.70
    // with oddities becomes "bank1.70odd.wbf" and cannot overwrite the plain 1.70 file.
    const std::string out = dir.File("bank" + version + (oddities ? "odd" : "") + ".wbf");
    std::vector<std::string> argv{tlv_test::kSystemPython, tlv_test::SourcePath("tools/make_sampler_bank.py"), out,
                                  "--version", version};
    if (oddities) argv.push_back("--oddities");
    // An ASSERT would not compile in a function that returns a value, so a failed run is recorded
    // here and execution still goes on to read the file.
    EXPECT_EQ(tlv_test::RunProgram(argv), 0);
    return tlv_test::ReadFileBytes(out);
}

bool Load(TSamplerBank& bank, const std::vector<uint8_t>& bytes, const std::string& name = "Drums.wbf")
{
    TMemoryStream s(bytes);
    return bank.LoadFromStream(s, name) > 0;
}

TEST(LegacyBankFormat, TheBuiltInBankReadsAsItsThreeSamplesAndFourInstruments)
{
    const auto stream = LoadRCDataStream("SAMPLERBANKFX");
    // Stops the test before the null stream would be dereferenced below.
    ASSERT_TRUE(stream);
    TSamplerBank bank;
    ASSERT_GT(bank.LoadFromStream(*stream, "SAMPLERBANKFX"), 0u);
    EXPECT_EQ(bank.BankName, "VORNInternal");
    EXPECT_EQ(bank.Author, "halcyona");
    EXPECT_EQ(bank.LegacyLevel, 1);
    EXPECT_EQ(bank.Modified, 0);
    ASSERT_EQ(bank.Samples.Count(), 3);
    const char* samples[] = {"Rim Shot", "SAWBASS 4", "SAWBASS 5"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bank.Samples.Get(i)->Name(), samples[i]);
    const char* names[] = {"Saw Bass", "Saw Bass w/rel", "Saw Bass", "Click"};
    ASSERT_EQ(bank.Instruments.Count(), 4);
    ASSERT_EQ(bank.Presets.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bank.Instruments.Get(i)->Name, names[i]);
        const TSBPreset* p = bank.Presets.Get(i);
        EXPECT_EQ(p->Name, names[i]);
        EXPECT_EQ(p->MidiBank, 0);
        EXPECT_EQ(p->Program, i);
        EXPECT_EQ(p->Get(0)->Instrument(), bank.Instruments.Get(i));
        for (int k = 0; k < bank.Instruments.Get(i)->Count(); ++k) {
            const TSBInstrumentZone* z = bank.Instruments.Get(i)->Get(k);
            ASSERT_TRUE(z->Sample());
            // The zone stores a sample id while Sample() gives the object; both must lead to the
            // same sample.
            EXPECT_EQ(z->Sample()->Header.Id, z->Params.SampleId);
            EXPECT_EQ(z->Params.OwnLoopType, 1);
            EXPECT_EQ(z->Params.LoopType, z->Sample()->Header.LoopMode);
            EXPECT_EQ(z->Params.Volume, 0.5f);
            EXPECT_EQ(z->Params.SustainOn, 1);
        }
    }
    // Compared by address: the first zone of "Click" must point at the bank's own "Rim Shot"
    // object, not at an equal copy.
    EXPECT_EQ(bank.Instruments.Get(3)->Get(0)->Sample(), bank.Samples.Get(0));
}

TEST(LegacyBankFormat, TheEmbeddedBankIsWhatTheGeneratorWrites)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    tlv_test::TempDir dir;
    const auto stream = LoadRCDataStream("SAMPLERBANKFX");
    ASSERT_TRUE(stream);
    // Byte for byte, so a change to the generator's 1.70 output or to the resource fails here
    // unless the other is changed with it.
    EXPECT_EQ(Generated(dir, "1.70"), stream->Bytes());
}

TEST(LegacyBankFormat, AllThreeBodyFormsReadToTheSameBank)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    tlv_test::TempDir dir;
    TSamplerBank plain;
    // Version 1.51 is the reference; 1.49 and 1.50 are each compared with it for the same content.
    ASSERT_TRUE(Load(plain, Generated(dir, "1.51")));
    for (const char* v : {"1.49", "1.50"}) {
        SCOPED_TRACE(v);
        TSamplerBank bank;
        ASSERT_TRUE(Load(bank, Generated(dir, v)));
        EXPECT_EQ(bank.Modified, 1); // asks to be saved in the current form
        ASSERT_EQ(bank.Samples.Count(), plain.Samples.Count());
        for (int i = 0; i < bank.Samples.Count(); ++i) {
            const TSBSample &a = *bank.Samples.Get(i), &b = *plain.Samples.Get(i);
            EXPECT_EQ(a.Name(), b.Name());
            EXPECT_EQ(a.Header.Scale, 0.0001f);
            // Has to be an ASSERT: the comparison below reads as many values from b as a is long,
            // so a shorter b would be read past its end.
            ASSERT_EQ(a.Header.Length, b.Header.Length);
            EXPECT_TRUE(std::equal(a.Values(), a.Values() + a.Header.Length, b.Values()));
        }
        ASSERT_EQ(bank.Instruments.Count(), plain.Instruments.Count());
        for (int i = 0; i < bank.Instruments.Count(); ++i) {
            EXPECT_EQ(bank.Instruments.Get(i)->Name, plain.Instruments.Get(i)->Name);
            EXPECT_EQ(bank.Instruments.Get(i)->Count(), plain.Instruments.Get(i)->Count());
        }
        EXPECT_EQ(bank.Presets.Count(), 4);
    }
}

TEST(LegacyBankFormat, OldVersionsAndOddValuesAreFixedOnReading)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    tlv_test::TempDir dir;
    // 1.03 and 1.04 are loaded as a pair because the root key is read differently on either side
    // of that step.
    TSamplerBank current, v103, v104, v100, v147;
    // Only this bank and the 1.00 one are generated with oddities; the out-of-range values checked
    // below come from that switch.
    ASSERT_TRUE(Load(current, Generated(dir, "1.70", true)));
    ASSERT_TRUE(Load(v103, Generated(dir, "1.03")));
    ASSERT_TRUE(Load(v104, Generated(dir, "1.04")));
    ASSERT_TRUE(Load(v100, Generated(dir, "1.00", true)));
    ASSERT_TRUE(Load(v147, Generated(dir, "1.47")));

    const TSBInstrument& first = *current.Instruments.Get(0);
    EXPECT_EQ(first.Get(0)->Params.KeyLow, 0);       // stored -1
    // Limited at both ends: 1500 comes down to 1200, and -5 in the next zone comes up to 0.
    EXPECT_EQ(first.Get(0)->Params.ScaleTune, 1200); // stored 1500
    EXPECT_EQ(first.Get(1)->Params.ScaleTune, 0);    // stored -5
    const TSBZoneParams& loud = current.Instruments.Get(1)->Get(0)->Params;
    EXPECT_FLOAT_EQ(loud.Volume, 0.4f); // stored 0.8
    EXPECT_EQ(loud.Env2Attack, 50);
    EXPECT_EQ(loud.Env2On, 1);

    // The same zone as loud above, now from version 1.00. The second envelope, read there as
    // attack 50 and switched on, must come out at the defaults here.
    const TSBZoneParams& reset = v100.Instruments.Get(1)->Get(0)->Params;
    EXPECT_EQ(reset.Env2Attack, 0);
    EXPECT_EQ(reset.Env2On, 0);
    EXPECT_EQ(reset.Env2Sustain, 1.0f);
    EXPECT_EQ(reset.ScaleTune, 100);
    EXPECT_EQ(reset.Flt1ModMode, 1);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TSBSampleHeader &a = v103.Samples.Get(i)->Header, &b = v104.Samples.Get(i)->Header;
        // An octave apart: if a sample reads as root key 60 from the 1.04 file, it must read as 72
        // from the 1.03 file.
        EXPECT_EQ(a.RootKey, b.RootKey + 12);
        // The generator's loop ends on the last value: extended, but never to the length.
        EXPECT_EQ(b.LoopEnd, b.Length - 1);
        EXPECT_EQ(a.LoopEnd, a.Length - 1);
    }
    // Real values: 0.5 becomes 5000 under a scale of 0.0001.
    const TSBSample& rim = *v147.Samples.Get(0);
    EXPECT_EQ(rim.Header.Scale, 0.0001f);
    EXPECT_EQ(v147.Modified, 1);
    // The converted value must equal what the 1.70 bank holds for the same sample, so the
    // conversion is checked against data that did not go through it.
    EXPECT_EQ(rim.Values()[1], current.Samples.Get(0)->Values()[1]);
    EXPECT_EQ(v147.Instruments.Get(0)->Get(0)->Params.SampleScale, 0.0001f);
}

TEST(LegacyBankFormat, DamagedFilesAreRefusedAndLeaveTheBankEmpty)
{
    const auto stream = LoadRCDataStream("SAMPLERBANKFX");
    ASSERT_TRUE(stream);
    const std::vector<uint8_t> good = stream->Bytes();
    AnyMessages ui;
    // Tries each length from 8 to 1400, then every 97th byte, which keeps the run short. The loop
    // ends below the full size, so the intact file is never among the cuts.
    for (size_t cut = 8; cut < good.size(); cut += cut < 1400 ? 1 : 97) {
        SCOPED_TRACE(cut);
        TSamplerBank bank;
        EXPECT_FALSE(Load(bank, std::vector<uint8_t>(good.begin(), good.begin() + int64_t(cut))));
        EXPECT_EQ(bank.Samples.Count() + bank.Instruments.Count() + bank.Presets.Count(), 0);
    }
    struct Case {
        size_t at;
        uint32_t value;
        const char* what;
    };
    // The eight signature bytes and four version characters come first, so offsets into the body
    // are counted from byte 12.
    const size_t body = 12;
    const Case cases[] = {{body + 208, 32000, "sample count"},
                          {body + 216, 32000, "instrument count"},
                          {body + 352, 1000000000u, "skip block"},
                          {body + 352 + 4 + 5 + 12, 1000000000u, "sample length"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that only one field is damaged at a time.
        std::vector<uint8_t> bad = good;
        // The width written follows from the value: 32000 goes in as two bytes, 1000000000 as
        // four. A small value aimed at a 32-bit field would replace only its low half.
        if (c.value <= 0xffff)
            StoreLE16(bad.data() + c.at, uint16_t(c.value));
        else
            StoreLE32(bad.data() + c.at, c.value);
        TSamplerBank bank;
        EXPECT_FALSE(Load(bank, bad));
        EXPECT_EQ(bank.Samples.Count(), 0);
    }
    // The cuts and cases above share this log, so it is emptied before exactly one message is
    // expected.
    ui.Texts.clear();
    TSamplerBank bank;
    std::vector<uint8_t> header = good;
    std::copy_n("XXXXYYYY", 8, header.begin() + body);
    EXPECT_FALSE(Load(bank, header));
    ASSERT_EQ(ui.Texts.size(), 1u);
    EXPECT_EQ(ui.Texts[0], "Invalid header chunk in bank file");
    tlv_test::FuzzInChild(good, 112, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
        TSamplerBank bank;
        // A damaged file may still load, but a refused one must leave no samples or instruments.
        // Load runs first because || evaluates its left side first.
        return Load(bank, bytes) || bank.Samples.Count() + bank.Instruments.Count() == 0;
    });
}

TEST(LegacyBankFormat, ChunkedBlocksAboveTheLimitAreRefused)
{
    // version 1.50, one block claiming 200,000 compressed bytes
    std::vector<uint8_t> bytes{'Z', 'Q', 'R', 'V', 'S', 'B', 'N', 'K', '1', '.', '5', '0'};
    // 12 bytes of signature and version, two 4-byte lengths and the block make 200020 bytes. The
    // outer length, 200004, is the block plus its own length field, so both lengths agree with the
    // file and only the block's size is left to object to.
    bytes.resize(bytes.size() + 8 + 200000);
    StoreLE32(bytes.data() + 12, 200004);
    StoreLE32(bytes.data() + 16, 200000);
    AnyMessages ui;
    TSamplerBank bank;
    EXPECT_FALSE(Load(bank, bytes));
    ASSERT_EQ(ui.Texts.size(), 1u);
    EXPECT_NE(ui.Texts[0].find("too large"), std::string::npos);
}

TEST(LegacyBankFormat, ACompressedBodyReadsAsItInflatesAndOneBeyondTheFormatIsRefused)
{
    AnyMessages ui;
    // 16 MB of skipped zeros in a file of 22 KB: read, nothing of it kept.
    {
        TSamplerBank bank;
        TMemoryStream s(tlv_test::ChunkedLegacyBank(tlv_test::EmptyLegacyBankHead(256), 256, {0, 0, 0, 0}));
        EXPECT_TRUE(ReadLegacyBank(bank, s));
        EXPECT_TRUE(ui.Texts.empty());
    }
    // Zeros where the header belongs: refused at the header.
    {
        TSamplerBank bank;
        TMemoryStream s(tlv_test::ChunkedLegacyBank({}, 64, {}));
        EXPECT_FALSE(ReadLegacyBank(bank, s));
        ASSERT_EQ(ui.Texts.size(), 1u);
        EXPECT_EQ(ui.Texts[0], "Invalid header chunk in bank file");
    }
    // Past the cap (2 GiB, what the format can hold; lowered here) the file is refused, saying so.
    {
        // The refusal in the previous block left its message in the shared log.
        ui.Texts.clear();
        TSamplerBank bank;
        // If 256 blocks give 16 MB, each inflates to 64 KB, so these 32 reach 2 MB and pass the 1
        // MiB cap set below.
        TMemoryStream s(tlv_test::ChunkedLegacyBank(tlv_test::EmptyLegacyBankHead(0), 32, {0, 0, 0, 0}));
        SetLegacyBankBodyCap(int64_t(1) << 20);
        EXPECT_FALSE(ReadLegacyBank(bank, s));
        // The cap outlives this test, so it is put back before the first ASSERT; an early return
        // in between would leave later tests with 1 MiB.
        SetLegacyBankBodyCap(kMaxLegacyBody);
        ASSERT_EQ(ui.Texts.size(), 1u);
        EXPECT_NE(ui.Texts[0].find("more than a bank of this format can hold"), std::string::npos) << ui.Texts[0];
    }
}

// A file of 1.5 MB whose zeros would unpack to more than a gigabyte is refused once it passes
// what a file of its size can hold, without the test's lowered cap.
TEST(LegacyBankFormat, ABodyFarBeyondItsFileIsRefusedByItsSize)
{
    AnyMessages ui;
    const std::vector<uint8_t> bytes = tlv_test::ChunkedLegacyBank(tlv_test::EmptyLegacyBankHead(0), 18000, {});
    // Guards the fixture: the file has to be large itself, or the refusal would not show that the
    // limit grows with file size.
    ASSERT_GT(bytes.size(), 1000000u);
    TSamplerBank bank;
    EXPECT_FALSE(Load(bank, bytes));
    ASSERT_EQ(ui.Texts.size(), 1u);
    EXPECT_NE(ui.Texts[0].find("far more than its size can hold"), std::string::npos) << ui.Texts[0];
    EXPECT_EQ(bank.Samples.Count(), 0);
}

// A body that claims more bytes than the file holds is refused before anything is inflated;
// the inflater it set up goes with it.
TEST(LegacyBankFormat, ARefusedBodyLeavesNoInflaterBehind)
{
    std::vector<uint8_t> bytes = tlv_test::ChunkedLegacyBank(tlv_test::EmptyLegacyBankHead(0), 1, {});
    // The length field after the version now claims four times the size of the whole file.
    StoreLE32(bytes.data() + 12, uint32_t(bytes.size() * 4));
    AnyMessages ui;
    // glibc's count of bytes in allocated chunks, so a block that is never freed shows up as
    // growth.
    const auto heldBytes = [] { return mallinfo2().uordblks; };
    TSamplerBank bank;
    // One refusal before the baseline, so that allocations made only the first time are not
    // counted as growth.
    Load(bank, bytes);
    const size_t before = heldBytes();
    for (int k = 0; k < 2000; ++k)
        EXPECT_FALSE(Load(bank, bytes));
    // An inflater holds some 7 KB: 2000 of them would be 14 MB.
    EXPECT_LT(heldBytes(), before + (size_t(1) << 20));
    // The 2000 rounds plus the one before the baseline, each with a single message.
    EXPECT_EQ(ui.Texts.size(), 2001u);
}

} // namespace
