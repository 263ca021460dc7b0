// The master's insert card: while the hidden sampler card sounds, its block is heard over the
// master's output, at every rate; when it is silent the rack alone is heard.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "signal_peak.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kBlocks = 200;

TCardMidiEvent NoteOn(int32_t Velocity)
{
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 69;
    on.Value = int16_t(Velocity);
    return on;
}

using tlv_test::Peak;

// The rack's instrument at full velocity into the master; a hidden sampler card when asked.
struct InsertRack : RackFixture {
    InsertRack(int32_t Rate, bool WithSampler, bool RackPlays = true)
    {
        Rack->SetOfflineSampleRate(Rate);
        auto* synth = static_cast<cards_test::TestInstrument*>(Add(MakeInstrument, false)->Card());
        Wire(*synth, *Rack->Master);
        if (RackPlays) synth->NoteOn(NoteOn(127));
        if (!WithSampler) return;
        Rack->SamplerCardMode = true;
        EXPECT_TRUE(Rack->CreateCardWith(&MakeInstrument, "ldSmp", 1, true, Rack->NextFreeCardId(), 1));
        Rack->SamplerCardMode = false;
        Sampler = static_cast<cards_test::TestInstrument*>(Rack->SamplerRecord->Card());
    }
    cards_test::TestInstrument* Sampler = nullptr;
};

} // namespace

class MasterInsertAtRate : public testing::TestWithParam<int32_t> {};

TEST_P(MasterInsertAtRate, TheSoundingSamplerCardIsHeardOverTheMastersOutputAndASilentOneLeavesIt)
{
    const int32_t rate = GetParam(), floats = 2 * (rate / 1000);
    const std::vector<float> rackAlone = InsertRack(rate, false).Render(kBlocks, floats);
    ASSERT_GT(Peak(rackAlone), 0.1f);

    InsertRack silent(rate, true);
    EXPECT_EQ(silent.Rack->Master->Insert, &silent.Rack->Insert);
    EXPECT_EQ(silent.Render(kBlocks, floats), rackAlone);

    // The audition at half velocity, alone and while the rack plays.
    std::vector<float> heard[2];
    float gain = 0;
    for (bool rackPlays : {true, false}) {
        InsertRack auditioning(rate, true, rackPlays);
        auditioning.Sampler->NoteOn(NoteOn(64));
        heard[rackPlays] = auditioning.Render(kBlocks, floats);
        gain = auditioning.Sampler->GainL;
    }
    ASSERT_EQ(heard[true].size(), rackAlone.size());
    // At the card's own gain from its first block on: a new card does not start at unity.
    EXPECT_LT(gain, 0.9f);
    EXPECT_NEAR(Peak(heard[false]), 64.0f / 127.0f * gain, 0.03f);
    // The rack goes on under it, every sample.
    for (std::size_t i = 0; i < rackAlone.size(); ++i)
        ASSERT_NEAR(heard[true][i], rackAlone[i] + heard[false][i], 1e-6f) << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, MasterInsertAtRate, testing::Values(44100, 48000, 96000));
