// The effect, delay and reverb bases: idle limits, the Timeout property, delay-line sizing.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/effect_bases.h"
#include "support/test_rack_cards.h"

namespace {

// Output = the input delayed by a whole number of milliseconds, through the base's lines.
class EchoDelay : public TRizudUdivDelay {
public:
    // The lag, DelayMs * SamplesPerMs, must not exceed DelaySize, or the read index below can go
    // negative.
    int32_t DelayMs = 3;
    bool ProcessBlock() override { return ProcessBlockUntilIdle(); }
    void Process() override
    {
        // Runs for each block, so a new rate resizes the lines before they are indexed. With an
        // unchanged rate it reallocates nothing.
        AllocateDelayBuffers();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        const int32_t lag = DelayMs * Info->SamplesPerMs;
        for (int32_t i = 0; i < Frames(); ++i) {
            const int32_t read = (DelayPosition - lag + DelaySize) % DelaySize;
            // The read comes before the write, so a lag of one full line still fetches the oldest
            // sample and not the one just arriving.
            out[2 * i] = DelayLeft[size_t(read)];
            out[2 * i + 1] = DelayRight[size_t(read)];
            DelayLeft[size_t(DelayPosition)] = in[2 * i];
            DelayRight[size_t(DelayPosition)] = in[2 * i + 1];
            DelayPosition = (DelayPosition + 1) % DelaySize;
        }
    }
};

class Impulse : public TDSPPLuginX {
public:
    // One-shot: the next ProcessBlock emits one stereo frame of 1.0 and clears it, so a test sets
    // it again for each impulse.
    bool Fire = false;
    bool ProcessBlock() override
    {
        float* out = OutputBlock(0);
        std::fill_n(out, 2 * Frames(), 0.0f);
        if (Fire) out[0] = out[1] = 1.0f;
        ProducedSignal = Fire;
        Fire = false;
        return ProducedSignal;
    }
};

// The link is entered on both cards, each holding the other's handle.
void Wire(TDSPPLuginX& Source, TDSPPLuginX& Dest)
{
    Source.AddOutputConnection(0, 0, Dest.GetHandle(), 1.0f, false);
    Dest.AddInputConnection(0, 0, Source.GetHandle(), 1.0f, false);
}

// Reads the value shown to the host and not the Timeout field, so a test can catch the two
// drifting apart.
int32_t TimeoutProperty(const TDSPPLuginX& Card)
{
    TDSPPLuginX::Property p;
    EXPECT_TRUE(Card.FindProperty("Timeout", p));
    return p.Value;
}

} // namespace

TEST(EffectBases, EachBaseChoosesItsIdleLimitAndShowsIt)
{
    TRizududivFX fx;
    TRizudUdivDelay delay;
    TRizududivReverb reverb;
    const struct {
        const TDSPPLuginX& Card;
        int32_t Timeout;
    } cases[] = {{fx, 8192}, {delay, 14000}, {reverb, 12000}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.Card.Timeout, c.Timeout);
        EXPECT_EQ(TimeoutProperty(c.Card), c.Timeout);
        // The tests below write Properties[1] directly, so they depend on this position.
        EXPECT_EQ(c.Card.Properties[1].Name, "Timeout");
        EXPECT_EQ(c.Card.Kind, cards::kKindEffect);
    }
    EXPECT_TRUE(delay.WantsTimeInfo);
    EXPECT_EQ(fx.WetLevel, 0.5f);
    EXPECT_EQ(fx.DryLevel, 0.5f);
    EXPECT_EQ(fx.ExtraLevel, 0.0f);
}

TEST(EffectBases, TimeoutPropertyIsTakenOnTheHostsWord)
{
    TRizududivFX fx;
    fx.Properties[1].Value = 20000;
    EXPECT_EQ(fx.Timeout, 8192); // only the host's word applies it
    EXPECT_EQ(fx.Perform(8031, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(fx.Timeout, 20000);
    // A limit below one block is raised to 1, and the property is rewritten to show the value in
    // force.
    fx.Properties[1].Value = -5;
    EXPECT_EQ(fx.Perform(8023, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(fx.Timeout, 1);
    EXPECT_EQ(TimeoutProperty(fx), 1);
}

TEST(EffectBases, TailLastsTimeoutBlocksAndSilenceOrderStopsAtOnce)
{
    Impulse source;
    EchoDelay delay;
    source.Initialize();
    delay.Initialize();
    Wire(source, delay);
    delay.Properties[1].Value = 20000;
    delay.Perform(8031, nullptr, 0, 0, 0);
    source.Fire = true;
    int32_t rendered = 0;
    // The impulse falls in block 0 and counts as rendered, so blocks 0 to 19999 run and the last
    // 100 return false.
    for (int32_t b = 0; b < 20100; ++b) {
        source.ProcessBlock();
        rendered += delay.ProcessBlock() ? 1 : 0;
    }
    EXPECT_EQ(rendered, 20000);

    source.Fire = true;
    source.ProcessBlock();
    EXPECT_TRUE(delay.ProcessBlock());
    // The tail would last thousands of blocks more; after this order the very next silent block is
    // already refused.
    delay.Perform(8033, nullptr, 0, 0, 0);
    source.ProcessBlock();
    EXPECT_FALSE(delay.ProcessBlock());
    source.Fire = true;
    source.ProcessBlock();
    EXPECT_TRUE(delay.ProcessBlock()); // a sounding source wakes it
}

TEST(EffectBases, DelayLinesFollowTheRate)
{
    TRizudUdivDelay d;
    d.AllocateDelayBuffers(); // before any rate: the base length, at least a millisecond
    EXPECT_EQ(d.DelaySize, std::max(512, d.Info->SamplesPerMs));
    EXPECT_EQ(d.DelayLeft.size(), size_t(d.DelaySize));

    TDSPRateInfo r44 = MakeRateInfo(44100, 44), r48 = MakeRateInfo(48000, 48), r8 = MakeRateInfo(8000, 8);
    d.SetInfo(r44);
    d.AllocateDelayBuffers();
    // The length is 512 times the samples per millisecond: 44 * 512 = 22528, 48 * 512 = 24576 and
    // 8 * 512 = 4096.
    EXPECT_EQ(d.DelaySize, 22528);
    EXPECT_EQ(d.DelayHalfSize, 11264);
    EXPECT_EQ(d.DelayMask, 22527);
    // Cleared by hand, so that a true value later can come only from a new allocation.
    d.DelayBuffersChanged = false;
    d.DelayLeft[100] = 0.25f;
    d.SetInfo(r44);
    d.AllocateDelayBuffers();
    EXPECT_FALSE(d.DelayBuffersChanged); // same rate: nothing reallocated

    d.DelayPosition = 10000;
    d.SetInfo(r48);
    d.AllocateDelayBuffers();
    EXPECT_EQ(d.DelaySize, 24576);
    EXPECT_EQ(d.DelayPosition, 10000); // growth keeps the position and the samples
    EXPECT_EQ(d.DelayLeft[100], 0.25f);
    // Index 24000 lies past the old end of 22528, so it shows that the added part starts silent.
    EXPECT_EQ(d.DelayLeft[24000], 0.0f);
    EXPECT_TRUE(d.DelayBuffersChanged);

    d.SetInfo(r8);
    d.AllocateDelayBuffers();
    EXPECT_EQ(d.DelaySize, 4096);
    EXPECT_EQ(d.DelayPosition, 0); // shrunk below the position

    d.FreeDelayBuffers();
    EXPECT_TRUE(d.DelayLeft.empty());
    EXPECT_TRUE(d.DelayRight.empty());
}

TEST(EffectBases, DelayEffectEchoesAnImpulseAtTheSetTime)
{
    Impulse source;
    EchoDelay delay;
    source.Initialize();
    delay.Initialize();
    TDSPRateInfo r = MakeRateInfo(44100, 44);
    delay.SetInfo(r);
    Wire(source, delay);
    source.Fire = true;
    std::vector<float> out;
    for (int32_t b = 0; b < 6; ++b) {
        source.ProcessBlock();
        delay.ProcessBlock();
        const float* o = delay.OutputBlock(0);
        out.insert(out.end(), o, o + 2 * delay.Frames());
    }
    // Index of the left sample of the echo: 2 channels * 3 ms * 44 samples = 264. The right sample
    // follows at 265.
    const size_t at = size_t(2 * 3 * 44);
    const float gain = out[at]; // the card's output gain and pan law
    EXPECT_GT(gain, 0.5f);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i == at || i == at + 1 ? gain : 0.0f) << i;
}
