// The effects' bank as the studio serves it to the oscillators' sample wave sources: the bank
// file where there is one, else a bank made here whose samples carry the wave lists' names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/dsp_oscillator_node.h"
#include "dsp/param_name_tables.h"
#include "dsp/rate_info.h"
#include "dsp/wave_tables.h"
#include "foundation/folders.h"
#include "sampler/effect_sample_banks.h"
#include "sampler/sampler.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

struct EffectBanks : testing::Test {
    tlv_test::TempDir dir;
    tlv_test::ScriptedUserInterface ui;
    const std::string savedBank = DefaultGMBank;
    smp::SamplerEffectBanks banks;

    void SetUp() override
    {
        InitWaveTables();
        DefaultGMBank = dir.File("TolvaneGM1.sf2");
        cards::SetEffectBankProvider(&banks);
    }
    void TearDown() override
    {
        cards::SetEffectBankProvider(nullptr);
        DefaultGMBank = savedBank;
    }
};

// Rising zero crossings over a second of the node's output, in Hz.
double MeasuredPitch(TDSPOscillator& node, int32_t rate)
{
    int crossings = 0;
    float last = 0;
    for (int32_t i = 0; i < rate; ++i) {
        node.Process();
        if (last < 0 && node.OutputValue >= 0) ++crossings;
        last = node.OutputValue;
    }
    return crossings;
}

TEST_F(EffectBanks, WithoutTheBankFileEveryListedNameFindsAPlayableSample)
{
    LoadEffectSampleBank();
    const int32_t loaded = banks.LoadedBankCount();
    for (int32_t group = 0; group < cards::kEffectGroupCount; ++group)
        EXPECT_EQ(EffectBankNumber(group), EffectBankNumber(0)) << "the four groups share one bank";
    LoadEffectSampleBank();
    EXPECT_EQ(banks.LoadedBankCount(), loaded);
    int found = 0;
    for (int32_t group = 0; group < cards::kEffectGroupCount; ++group) {
        for (int32_t i = 0; i < cards::kEffectSamplesPerGroup; ++i) {
            const std::string_view name = WaveListItemName(group + 1, i);
            if (name.empty()) continue;
            SCOPED_TRACE(std::string(name));
            const cards::EffectSample* s = GetEffectSample(group, i);
            ASSERT_NE(s, nullptr);
            ASSERT_NE(s->Data, nullptr);
            EXPECT_EQ(s->Data->Channels, 1);
            EXPECT_EQ(s->Data->BitsPerSample, 16);
            EXPECT_GT(s->Length, 32);
            ++found;
        }
    }
    EXPECT_GT(found, 300);
}

// A note at the sample's root key sounds at that key's pitch, whatever tuning the list gives
// the name, at the program's rates.
TEST_F(EffectBanks, AGeneratedToneIsInTuneAtItsRootKey)
{
    struct Case {
        int32_t source, index;
    };
    const Case cases[] = {{1, 0}, {1, 120}, {2, 5}};
    for (const int32_t rate : {44100, 48000, 96000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, list " + std::to_string(c.source) + " wave " + std::to_string(c.index));
            TDSPRateInfo info{};
            BuildRateInfo(info, rate, rate / 1000);
            TDSPOscillator node;
            node.SetInfo(info);
            node.SetWaveform(float(c.index));
            node.SetWaveSource(c.source);
            ASSERT_NE(dynamic_cast<const TDSPSamplerWaveOsc*>(node.Oscillator), nullptr) << "the fallback wave plays";
            node.SetPitch(60.0f);
            EXPECT_NEAR(MeasuredPitch(node, rate), 261.63, 2.0);
        }
    }
}

// A bank file that is there is the one played; a damaged one plays nothing and is asked for
// again, and never takes the generated bank's place.
TEST_F(EffectBanks, ABankFileThereIsTakenAndADamagedOneFails)
{
    TSampler maker;
    TSamplerBank* made = maker.Banks.NewBank(7, 0);
    ASSERT_NE(made, nullptr);
    TSBSample* sample = made->Samples.AddSample();
    sample->SetName(std::string(WaveListItemName(1, 0)));
    sample->AllocData(1000);
    for (int k = 0; k < 1000; ++k)
        sample->Values()[k] = int16_t(k * 20 - 10000);
    sample->Header.Length = 1000;
    sample->Wave.Header.SampleRate = 22050;
    sample->Wave.Header.BitsPerSample = 16;
    const std::string file = dir.File("bank.lb2");
    ASSERT_TRUE(made->SaveToFile(file));

    DefaultGMBank = file;
    const cards::EffectSample* s = GetEffectSample(0, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->Data, nullptr);
    EXPECT_EQ(s->Data->SampleRate, 22050);
    EXPECT_EQ(s->Data->Pcm[999], 999 * 20 - 10000);
    EXPECT_EQ(GetEffectSample(1, 0), nullptr) << "not in the file";

    // An empty file is refused without a word, as the sampler refuses a file of a kind it does
    // not read; a cut bank says it is damaged. Each refusal is asked again.
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(file);
    struct Case {
        size_t keep;
        bool told;
    };
    for (const Case& c : {Case{0, false}, Case{12, true}, Case{bytes.size() / 2, true}}) {
        SCOPED_TRACE(c.keep);
        smp::SamplerEffectBanks fresh;
        cards::SetEffectBankProvider(&fresh);
        const std::string damaged = dir.File("damaged" + std::to_string(c.keep) + ".lb2");
        tlv_test::WriteFileBytes(damaged, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(c.keep)));
        DefaultGMBank = damaged;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (c.told) ui.ExpectMessage("The sound bank is damaged and was not loaded", mrOk);
            EXPECT_EQ(EffectBankNumber(0), -1);
            EXPECT_TRUE(ui.AllAnswered());
        }
        cards::SetEffectBankProvider(nullptr);
    }
}

} // namespace
