#include <gtest/gtest.h>

#include <string>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"

namespace {

using efx_test::CardDriver;

// Two input ports as the rack reads them: port 0 the sum, n port (n - 1) modulo 2; silence
// while the input is off.
class TwoPortRack : public cards::CardRack {
public:
    void ReapplyThemes() override {}
    void ReadAudioInput(float* Buffer, int32_t Floats, int32_t Port) override
    {
        // Port 3 gives (3 - 1) % 2 == 0 and so the first buffer, port 2 gives 1 and so the second.
        // The buffers hold 88 floats each, so Floats must not exceed that.
        for (int32_t i = 0; i < Floats; ++i) {
            const float a = Ports[0][size_t(i)], b = Ports[1][size_t(i)];
            Buffer[i] = !On ? 0.0f : Port == 0 ? a + b : (Port - 1) % 2 == 0 ? a : b;
        }
    }
    std::string AudioInputPortName(int32_t Port) const override
    {
        return Port == 0 ? "0: All" : std::to_string(Port) + ": (Audio) in_" + std::to_string((Port - 1) % 2 + 1);
    }
    std::vector<float> Ports[2] = {efx_test::Noise(44, 1), efx_test::Noise(44, 2)};
    bool On = true;
};

struct SoundIn {
    SoundIn() { card->Rack = &rack; }
    // The block before the card's volume and pan.
    std::vector<float> Block()
    {
        // ProcessBlock is run for its verdict; Process then fills the output afresh, without the
        // volume and pan stage. The rack hands out the same samples on each read, so the second
        // pass sees the same input.
        EXPECT_TRUE(card->ProcessBlock()) << "the card reports output while enabled";
        card->Process();
        return {card->OutputBlock(0), card->OutputBlock(0) + 88};
    }
    CardDriver card{efx::SoundInRizudUdivMain};
    TwoPortRack rack;
};

TEST(SoundInCard, IdentityAndParameters)
{
    CardDriver card(efx::SoundInRizudUdivMain);
    EXPECT_EQ(card->EffectName, "SoundIn");
    EXPECT_EQ(card->GetKind(), cards::kKindInstrument);
    EXPECT_EQ(card->UniqueID, FourCC('S', 'n', 'i', 'D'));
    EXPECT_EQ(card->ParameterCount, 12);
    EXPECT_EQ(card->HelpContext, 1296);
    EXPECT_EQ(card->ParamInfo(10).Name, "Gain");
    EXPECT_EQ(card->ParamInfo(10).Max, 1502);
    EXPECT_NEAR(card->GetParameter(10), 1000, 1e-3f);
    EXPECT_EQ(card->ParamInfo(11).Name, "Port");
    EXPECT_EQ(card->ParamInfo(11).Max, 64);
    // This must stop the test on failure, because the next line indexes the first entry.
    ASSERT_EQ(card->AudioInputs.size(), 1u);
    EXPECT_FALSE(card->AudioInputs[0].PortEnabled);
}

TEST(SoundInCard, GainAndPorts)
{
    SoundIn s;
    const std::vector<float>& a = s.rack.Ports[0];
    const std::vector<float>& b = s.rack.Ports[1];
    std::vector<float> sum(88);
    for (size_t i = 0; i < 88; ++i)
        sum[i] = a[i] + b[i];
    EXPECT_EQ(s.Block(), sum) << "port 0 sums both, gain 1000 passes them unchanged";
    s.card->SetParameter(11, 3);
    EXPECT_EQ(s.Block(), a) << "port 3 of two is port 1";
    s.card->SetParameter(11, 2);
    EXPECT_EQ(s.Block(), b);
    s.card->SetParameter(10, 0);
    EXPECT_EQ(s.Block(), std::vector<float>(88, 0.0f)) << "gain 0";
    // The gain goes back to 1000 so that the silence checked next can come from the input being
    // off and not from gain 0.
    s.card->SetParameter(10, 1000);
    s.rack.On = false;
    EXPECT_EQ(s.Block(), std::vector<float>(88, 0.0f)) << "input off";
}

TEST(SoundInCard, PortDisplay)
{
    SoundIn s;
    std::string text;
    // The last argument is the port value to be named; the card's own port setting stays as it
    // was.
    ASSERT_TRUE(s.card->GetParameterDisplay(8, 11, text, 0));
    EXPECT_EQ(text, "0: All");
    ASSERT_TRUE(s.card->GetParameterDisplay(8, 11, text, 3));
    EXPECT_EQ(text, "3: (Audio) in_1");
    CardDriver alone(efx::SoundInRizudUdivMain);
    ASSERT_TRUE(alone->GetParameterDisplay(8, 11, text, 2));
    EXPECT_EQ(text, "2:  No Audio Port");
    // Without a rack the card still runs and reports output, silent.
    EXPECT_TRUE(alone->ProcessBlock());
}

} // namespace
