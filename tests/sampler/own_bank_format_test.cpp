/*
 * Round-trips sampler banks through WriteOwnBank and LoadFromStream in memory, and checks how the
 * loader treats bytes that WriteOwnBank would not produce. Fill builds a bank with a sample, an
 * instrument and a drum preset; Bytes serialises a bank, and Reread loads such bytes into a second
 * bank and serialises that one, so equal vectors mean that reading changed nothing the writer
 * stores. A file packed by Python tests the reader without the writer. Cut, patched and fuzzed
 * copies of Fill's bank test refusal: a load that returns 0 must leave no samples, instruments or
 * presets behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "sampler/sampler_bank.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

// Answers every message with mrOk, for the fuzz run, where it is not known beforehand which inputs
// raise one.
struct AnyMessages : tlv_test::ScriptedUserInterface {
    TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) override { return mrOk; }
};

std::vector<uint8_t> Bytes(TSamplerBank& bank)
{
    TMemoryStream s;
    // The stream starts empty, so the returned count must equal its whole size.
    const int64_t written = WriteOwnBank(bank, s);
    EXPECT_EQ(written, s.Size());
    return s.Bytes();
}

// Reads bytes into a fresh bank and writes it again.
std::vector<uint8_t> Reread(const std::vector<uint8_t>& bytes, TSamplerBank& into)
{
    TMemoryStream s(bytes);
    EXPECT_EQ(into.LoadFromStream(s, "x.lb2"), bytes.size());
    return Bytes(into);
}

void Fill(TSamplerBank& bank)
{
    InitZoneDefaults();
    bank.Version = {3, 2, 1, 9};
    bank.LegacyLevel = 1;
    bank.BankName = " Full ";
    bank.Author = "someone";
    TSBSample* s = bank.Samples.AddSample();
    s->Header.Id = 77;
    // 70000 does not fit in 16 bits: a length squeezed through a 16-bit field would come back as
    // 4464.
    s->Header.Length = 70000;
    s->Header.LoopEnd = 69999;
    s->Header.Scale = 1.0f / 32768;
    s->Header.RootKey = 57;
    s->SetName("long wave");
    s->Wave.Header.Channels = 1;
    s->Wave.Header.SampleRate = 44100;
    s->AllocData(70000);
    // The product is an int and wraps in the cast, so the last value, 69999 * 7 = 489993, is
    // stored as 31241.
    for (int i = 0; i < 70000; ++i)
        s->Values()[i] = int16_t(i * 7);
    TSBInstrument* in = bank.Instruments.AddInstrument();
    in->Name = "lead";
    in->AddZoneForSample(s)->Params.Pan = 0.25f;
    // This zone has no sample, and its link must come back as null rather than as the first
    // sample.
    TSBInstrumentZone* silent = in->AddZone();
    silent->Name = "no sample";
    silent->Params.Tune = -7;
    TSBPreset* kit = bank.Presets.AddPreset();
    // With bank 128 the reloaded preset must also appear in DrumPresets, at the index given by its
    // program, 9.
    kit->MidiBank = 128;
    kit->Program = 9;
    kit->Name = "kit";
    kit->AddInstrument(in, false);
    kit->AddZone()->SetGlobal(true);
}

TEST(OwnBankFormat, WriteReadWriteIsByteExact)
{
    struct Case {
        const char* name;
        bool full;
    };
    for (const Case& c : {Case{"empty", false}, Case{"samples, zones, kits", true}}) {
        SCOPED_TRACE(c.name);
        TSamplerBank bank, back;
        if (c.full) Fill(bank);
        const std::vector<uint8_t> first = Bytes(bank);
        EXPECT_EQ(Reread(first, back), first);
        // Equal bytes cannot reveal a field the writer leaves out, since it would be absent from
        // both writes; that is why fields are also compared one by one.
        EXPECT_EQ(back.VersionText(), bank.VersionText());
        EXPECT_EQ(back.LegacyLevel, bank.LegacyLevel);
        if (!c.full) {
            // header, eight texts, three empty sections
            size_t texts = 0;
            for (auto* t : {&bank.BankName, &bank.Engine, &bank.Copyright, &bank.CreationDate, &bank.Comment,
                            &bank.Author, &bank.Software, &bank.Product})
                texts += 4 + t->size();
            // The header is a 4-byte tag, five 16-bit words and one byte, 15 in all; an empty
            // section is a tag, a 16-bit version and a 32-bit count, 10 bytes. Text sizes are
            // summed because a new bank's texts need not be empty.
            EXPECT_EQ(first.size(), 15 + texts + 3 * 10);
            continue;
        }
        // Fill set the name with outer spaces. As the bytes also matched, the first write must
        // already have held the trimmed name.
        EXPECT_EQ(back.BankName, "Full");
        const TSBSample* s = back.Samples.Get(0);
        ASSERT_EQ(s->Header.Length, 70000u);
        EXPECT_EQ(s->Values()[69999], int16_t(69999 * 7));
        EXPECT_EQ(s->Name(), "long wave");
        const TSBInstrument* in = back.Instruments.Get(0);
        // Links are compared as pointers: the zone must refer to the sample object owned by the
        // reloaded bank, not to an equal copy.
        EXPECT_EQ(in->Get(0)->Sample(), s);
        EXPECT_EQ(in->Get(1)->Sample(), nullptr);
        EXPECT_EQ(in->Get(1)->Params.Tune, -7);
        const TSBPreset* kit = back.Presets.Get(0);
        EXPECT_EQ(kit->MidiBank, 128);
        EXPECT_EQ(back.DrumPresets[9], kit);
        EXPECT_EQ(kit->Get(0)->Instrument(), in);
        EXPECT_EQ(kit->Get(1)->Instrument(), nullptr);
    }
}

TEST(OwnBankFormat, NilPresetEntriesAreNotWritten)
{
    TSamplerBank bank, back;
    bank.Presets.AddPreset()->Name = "a";
    bank.Presets.AddPreset();
    bank.Presets.AddPreset()->Name = "c";
    // Empties the middle slot but keeps it in the list. The written count must leave it out too,
    // so "c" moves from index 2 to index 1.
    bank.Presets.Items()[1].reset();
    TMemoryStream s;
    WriteOwnBank(bank, s);
    Reread(s.Bytes(), back);
    ASSERT_EQ(back.Presets.Count(), 2);
    EXPECT_EQ(back.Presets.Get(1)->Name, "c");
}

// A file built by hand with python's struct: header, one sample, one instrument, one preset
// whose 32-bit bank 65664 keeps its low 16 bits, a zone block of 500 bytes and an instrument
// count one above the records, so the preset section's tag meets a record's place.
TEST(OwnBankFormat, ReadsAHandBuiltFile)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    tlv_test::TempDir dir;
    const std::string path = dir.File("hand.lb2");
    const std::string script = R"(
import struct, sys
def text(s): return struct.pack('<i', len(s)) + s.encode()
block = bytearray(429)
struct.pack_into('<f', block, 0, 0.75)
struct.pack_into('<i', block, 372, 4242)
block[392] = 36; block[393] = 48
def zone(glob, name, link, size, blk): return bytes([glob]) + text(name) + struct.pack('<ii', link, size) + blk
out = b'LB2X' + struct.pack('<HHHHHB', 1, 5, 1, 7, 3, 1)
for t in ['Hand', 'eng', 'c', 'd', 'cm', 'au', 'sw', 'pr']: out += text(t)
name = b'beep'
hdr = struct.pack('<IIIifBBbHH', 1, 3, 4, 4242, 1/32768, 64, 1, -5, 1, 0) + bytes([len(name)]) + name.ljust(32, b'\0')
wav = b'RIFF' + struct.pack('<I', 44) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 1, 22050, 44100, 2, 16) + b'data' + struct.pack('<I', 8)
out += b'SmpS' + struct.pack('<Hi', 1, 1) + b'smPl' + struct.pack('<H', 1) + hdr + wav + struct.pack('<4h', 1, -2, 3, -4)
out += b'IntS' + struct.pack('<Hi', 1, 2) + b'BiNS' + struct.pack('<H', 1) + text(' inst ') + struct.pack('<i', 2)
out += zone(1, 'glob', -1, 500, bytes(block) + bytes(71)) + zone(0, 'z', 0, 429, bytes(block))
out += b'PstS' + struct.pack('<Hi', 1, 1) + b'BPsT' + struct.pack('<Hii', 1, 65664, 3) + text('pre') + struct.pack('<i', 1)
out += zone(0, 'pz', 0, 429, bytes(429))
open(sys.argv[1], 'wb').write(out)
)";
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, path}), 0);
    TSamplerBank bank;
    EXPECT_TRUE(bank.Reload(path));
    EXPECT_EQ(bank.BankName, "Hand");
    // The header holds the four version words as 5, 1, 7, 3, so each pair is swapped between file
    // and text.
    EXPECT_EQ(bank.VersionText(), "1,5,3,7");
    EXPECT_EQ(bank.LegacyLevel, 1);
    ASSERT_EQ(bank.Samples.Count(), 1);
    const TSBSample* s = bank.Samples.Get(0);
    EXPECT_EQ(s->Header.Id, 4242);
    EXPECT_EQ(s->Header.RootKey, 64);
    EXPECT_EQ(s->Header.FineTune, -5);
    EXPECT_EQ(s->Name(), "beep");
    EXPECT_EQ(s->Wave.Header.SampleRate, 22050u);
    EXPECT_EQ(s->Values()[3], -4);
    ASSERT_EQ(bank.Instruments.Count(), 2);
    const TSBInstrument* in = bank.Instruments.Get(0);
    EXPECT_EQ(in->Name, "inst");
    // The first zone's block has 71 bytes beyond the usual 429. They must be skipped by the stored
    // size, or the second zone would be read from the wrong place.
    ASSERT_EQ(in->Count(), 2);
    EXPECT_EQ(in->Get(0)->Global, 1);
    EXPECT_EQ(in->Get(0)->Sample(), nullptr);
    EXPECT_EQ(in->Get(1)->Sample(), s);
    EXPECT_EQ(in->Get(1)->Params.Volume, 0.75f);
    EXPECT_EQ(in->Get(1)->Params.KeyHigh, 48);
    EXPECT_EQ(bank.Instruments.Get(1)->Count(), 0); // the record with the wrong tag
    ASSERT_EQ(bank.Presets.Count(), 1);
    EXPECT_EQ(bank.Presets.Get(0)->MidiBank, 128);
    EXPECT_EQ(bank.Presets.Get(0)->Program, 3);
    EXPECT_EQ(bank.Presets.Get(0)->Get(0)->Instrument(), in);
}

TEST(OwnBankFormat, DamagedFilesFailCleanlyAndLeaveTheBankEmpty)
{
    TSamplerBank full;
    Fill(full);
    const std::vector<uint8_t> good = Bytes(full);
    // Every cut, section boundaries included, is refused and leaves an empty bank.
    for (size_t cut = 4; cut < good.size(); cut += cut < 400 ? 1 : 4099) {
        // Cuts start at 4 so the file tag stays whole. They advance by single bytes up to 400,
        // then by 4099, which keeps the 140000 bytes of sample values to some 35 loads.
        SCOPED_TRACE(cut);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("damaged", mrOk);
        TSamplerBank bank;
        TMemoryStream s(std::vector<uint8_t>(good.begin(), good.begin() + int64_t(cut)));
        EXPECT_EQ(bank.LoadFromStream(s, "x.lb2"), 0u);
        EXPECT_EQ(bank.Samples.Count() + bank.Instruments.Count() + bank.Presets.Count(), 0);
    }
    // Collects where each section's count lies: 4 tag bytes and a 2-byte version after the section
    // starts. The scan runs forward, so offsets[0] belongs to the samples, and the size check
    // below would notice a tag occurring by chance in other data.
    std::vector<size_t> offsets;
    for (size_t i = 0; i + 4 <= good.size(); ++i)
        for (const char* tag : {"SmpS", "IntS", "PstS"})
            if (std::memcmp(good.data() + i, tag, 4) == 0) offsets.push_back(i + 6);
    ASSERT_EQ(offsets.size(), 3u);
    // Versions other than 1 (the format's, the sample section's, its first record's) and
    // counts of 10^9.
    struct Damage {
        size_t at;
        int width;
        uint32_t value;
    };
    // From the sample count, 2 bytes back is the section's version; 8 bytes on, past the count and
    // the record's tag, is the first record's version.
    std::vector<Damage> damage{{4, 2, 2}, {offsets[0] - 2, 2, 2}, {offsets[0] + 8, 2, 7}};
    for (size_t at : offsets)
        damage.push_back({at, 4, 1000000000u});
    for (const Damage& d : damage) {
        SCOPED_TRACE(d.at);
        std::vector<uint8_t> bad = good;
        if (d.width == 2)
            StoreLE16(bad.data() + d.at, uint16_t(d.value));
        else
            StoreLE32(bad.data() + d.at, d.value);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("damaged", mrOk);
        TSamplerBank bank;
        TMemoryStream s(bad);
        EXPECT_EQ(bank.LoadFromStream(s, "x.lb2"), 0u);
        EXPECT_EQ(bank.Samples.Count() + bank.Instruments.Count() + bank.Presets.Count(), 0);
    }
    AnyMessages quiet;
    // The check fails only when a load returns 0 yet leaves entries in the bank; a changed file
    // that still loads is accepted.
    tlv_test::FuzzInChild(good, 64, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
        TSamplerBank bank;
        TMemoryStream s(bytes);
        return bank.LoadFromStream(s, "x.lb2") > 0 ||
               bank.Samples.Count() + bank.Instruments.Count() + bank.Presets.Count() == 0;
    });
}

} // namespace
