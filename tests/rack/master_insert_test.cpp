// The master's insert card: while the hidden sampler card sounds, its block is the master's
// output; when it is silent the rack is heard.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "signal_peak.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kFloats = 88;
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
    explicit InsertRack(bool WithSampler, bool RackPlays = true)
    {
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

TEST(MasterInsert, TheSoundingSamplerCardReplacesTheMastersOutputAndASilentOneLeavesIt)
{
    const std::vector<float> rackAlone = InsertRack(false).Render(kBlocks, kFloats);
    ASSERT_GT(Peak(rackAlone), 0.1f);

    InsertRack silent(true);
    EXPECT_EQ(silent.Rack->Master->Insert, &silent.Rack->Insert);
    EXPECT_EQ(silent.Render(kBlocks, kFloats), rackAlone);

    // The audition at half velocity is all that is heard, whether the rack plays or not.
    std::vector<float> heard[2];
    float gain = 0;
    for (bool rackPlays : {true, false}) {
        InsertRack auditioning(true, rackPlays);
        auditioning.Sampler->NoteOn(NoteOn(64));
        heard[rackPlays] = auditioning.Render(kBlocks, kFloats);
        gain = auditioning.Sampler->GainL;
    }
    EXPECT_EQ(heard[true], heard[false]);
    EXPECT_NE(heard[true], rackAlone);
    // At the card's own gain from its first block on: a new card does not start at unity.
    EXPECT_LT(gain, 0.9f);
    EXPECT_NEAR(Peak(heard[true]), 64.0f / 127.0f * gain, 0.03f);
}
