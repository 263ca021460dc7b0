// The song's sample-selection export builds an instrument in a bank of the sampler: the bank of
// the chosen MIDI bank, made when missing; each exported key a sample with a zone over its keys.
#include <gtest/gtest.h>

#include <string>

#include "sampler/bank_model.h"
#include "sampler/export_bank.h"
#include "sampler/sampler.h"
#include "sampler/sampler_bank.h"
#include "program_process.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "test_files.h"

TEST(ExportBank, KeysBecomeZonesOfTheInstrumentInTheBankOfTheMidiBank)
{
    tlv_test::TempDir dir;
    TSampler sampler;
    TLV_NEED(tlv_test::RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", dir.File("key_C4.wav"), "synth",
                                   "0.01", "sine", "262"}) == 0,
             "sox");
    tlv_test::WriteFileText(dir.File("broken.wav"), "RIFF and no wave");

    smp::ExportBank* bank = smp::ExportBankOf(sampler, 3);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(sampler.Banks.Count(), 1);
    TSamplerBank& made = *sampler.Banks.BankByNumber(3);
    bank->AddInstrument(song::kExportInstrumentName);
    EXPECT_TRUE(bank->AddSampleZone(dir.File("key_C4.wav"), 0, 62, 60));
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("has no RIFF/WAVE header", mrOk).ExpectMessage("The file cannot be imported", mrOk);
        EXPECT_FALSE(bank->AddSampleZone(dir.File("broken.wav"), 63, 127, 64));
    }
    bank->MarkModified();
    ASSERT_EQ(made.Instruments.Count(), 1);
    TSBInstrument& instrument = *made.Instruments.Get(0);
    EXPECT_EQ(instrument.Name, song::kExportInstrumentName);
    ASSERT_EQ(instrument.Count(), 1) << "the damaged file left no zone";
    EXPECT_EQ(made.Samples.Count(), 1) << "and no sample";
    const TSBInstrumentZone& zone = *instrument.Get(0);
    EXPECT_EQ(zone.Params.KeyLow, 0);
    EXPECT_EQ(zone.Params.KeyHigh, 62);
    EXPECT_EQ(zone.Sample(), made.Samples.Get(0));
    EXPECT_EQ(zone.Sample()->Header.Length, 441u) << "10 ms at 44.1 kHz";
    EXPECT_EQ(zone.Sample()->Header.RootKey, 60);
    EXPECT_TRUE(made.Modified);
    // The next export finds the same bank.
    ASSERT_NE(smp::ExportBankOf(sampler, 3), nullptr);
    EXPECT_EQ(sampler.Banks.Count(), 1);
}
