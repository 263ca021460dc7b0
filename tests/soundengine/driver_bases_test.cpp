/*
 * Checks the pieces that audio drivers share: the port table built from a device list, limits on
 * buffer size and sample rate, starting of input, float to integer conversion, and error texts.
 * The device tests fill a list with three plain devices, change its state and read back the
 * result. The conversion and text tests call free functions directly and need no engine.
 */
#include <gtest/gtest.h>

#include <string>

#include "soundengine/media_errors.h"
#include "soundengine/null_output_device.h"
#include "soundengine/output_conversion.h"
#include "support/engine_fixture.h"

namespace {

using tlv_test::EngineTest;

class NamedDevices : public TSPAudioDevices {
public:
    using TSPAudioDevices::TSPAudioDevices;
    void Enumerate() override
    {
        for (int i = 0; i < 3; ++i) {
            auto d = std::make_unique<TSPDevice>(this);
            d->SetIndex(i);
            AddDevice(std::move(d));
        }
    }
    // Both are empty, so device choices made in a test neither come from stored settings nor reach
    // them.
    void LoadSettings() override {}
    void SaveSettings() override {}
};

TEST_F(EngineTest, PortTableListsSelectedDevicesInOrder)
{
    TSPAudioDriver driver(nullptr);
    auto list = engine::MakeInitialized<NamedDevices>(&driver);
    TSPPortTable table;
    std::unique_ptr<TSPPortInfo[]> ports;
    // With nothing selected the table stays empty and each device keeps port index -1.
    list->FillPortTable(table, ports);
    EXPECT_EQ(table.Count, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->Device(i)->PortIndex(), -1);

    list->Device(0)->SetSelected(true);
    list->Device(2)->SetSelected(true);
    list->FillPortTable(table, ports);
    ASSERT_EQ(table.Count, 2);
    // Port indexes count selected devices only: with 0 and 2 selected, device 2 gets port 1.
    EXPECT_EQ(list->Device(2)->PortIndex(), 1);
    // The port name is length-prefixed: byte 0 holds the length and the text starts at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(table.Ports[1].Name + 1), table.Ports[1].Name[0]), "Unknown");
    EXPECT_EQ(table.Format, list->GetFormat());
}

TEST_F(EngineTest, AudioListRules)
{
    TSPAudioDriver driver(nullptr);
    auto list = engine::MakeInitialized<NamedDevices>(&driver);
    // Odd sizes move up to the next even number, below zero too: 5 gives 6 and -3 gives -2.
    for (auto [in, out] : {std::pair{5, 6}, std::pair{-3, -2}, std::pair{6, 6}}) {
        list->SetBufferSize(in);
        EXPECT_EQ(list->BufferSize(), out) << in;
    }
    // The lower limit is exclusive and the upper one inclusive: 5000 fails, 48000 passes.
    for (auto [rate, ok] :
         {std::pair{5000, false}, std::pair{5001, true}, std::pair{48000, true}, std::pair{48001, false}}) {
        EXPECT_EQ(list->IsRateSupported(rate), ok) << rate;
    }
}

class CountingDriver : public TSPAudioDriver {
public:
    using TSPAudioDriver::TSPAudioDriver;
    void StartInput() override { ++starts; }
    int starts = 0;
};

TEST_F(EngineTest, InputStartsOnlyOnAChange)
{
    CountingDriver driver(nullptr);
    driver.SetInputEnabled(true);
    driver.SetInputEnabled(true);
    EXPECT_EQ(driver.starts, 1);
}

TEST(OutputConversionTest, ClipsAndRounds)
{
    const float in[] = {1.0f, -1.0f, 0.0f, 0.5f, 2.0f, -2.0f};
    int16_t out16[6];
    uint8_t out8[6];
    engine::DitherNoise noise;
    for (bool quantize : {false, true}) {
        engine::OutputConversion c;
        c.Quantize = quantize;
        engine::ConvertTo16Bit(in, out16, 6, c, noise);
        // At a scale of 32768, 0.5 gives 16384, while 1.0 would give 32768 and is clipped to
        // 32767.
        EXPECT_EQ(std::vector<int16_t>(out16, out16 + 6),
                  (std::vector<int16_t>{32767, -32768, 0, 16384, 32767, -32768}));
    }
    engine::ConvertTo8Bit(in, out8, 6);
    // Unsigned 8-bit silence is 128, so 0.5 becomes 128 + 64 = 192, and 1.0 clips from 256 to 255.
    EXPECT_EQ(std::vector<uint8_t>(out8, out8 + 6), (std::vector<uint8_t>{255, 0, 128, 192, 255, 0}));
}

TEST(OutputConversionTest, DitheredSilenceStaysWithinOneStep)
{
    std::vector<float> silence(4096, 0.0f);
    std::vector<int16_t> out(silence.size());
    engine::DitherNoise noise;
    engine::OutputConversion c;
    c.Dither = true;
    engine::ConvertTo16Bit(silence.data(), out.data(), int32_t(out.size()), c, noise);
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    // Exact bounds catch both missing dither, which would leave only zeros, and noise wider than
    // one step.
    EXPECT_EQ(*lo, -1);
    EXPECT_EQ(*hi, 1);
}

TEST(MediaErrorsTest, Texts)
{
    EXPECT_EQ(MMErrorText(33), "Still something playing ...");
    EXPECT_EQ(MMErrorText(12), " <<UNRESOLVED>> Invalid parameter passed to error translation routine !");
    EXPECT_EQ(DirectSoundErrorText(DSERR_BUFFERLOST), "Buffer lost");
    EXPECT_EQ(DirectSoundErrorText(0), "UnKnown");
    // The status is a set of bits; the texts of those set are joined with a comma.
    EXPECT_EQ(JackErrorText(0x01 | 0x10), "Overall operation failed, Unable to connect to the JACK server");
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("IDirectSoundBuffer.Lock: Buffer lost\r\nPlease check the audio settings", mrOk, mtError);
    ReportDirectSoundError("IDirectSoundBuffer.Lock", DSERR_BUFFERLOST);
}

} // namespace
