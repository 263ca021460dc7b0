// The PC keyboard played in the rack: key-downs and key-ups through the key map reach the
// active card as note-on and note-off and sound in an offline render; notes beyond MIDI's
// range are dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../plugins/support/test_rack_cards.h"
#include "app/keyboard_controller.h"
#include "rack/synth.h"
#include "synthengine/master_card.h"
#include "widgets/pc_key_map.h"
#include "widgets/virtual_keys.h"
#include "render_scope.h"

namespace {

constexpr int32_t kFloats = 88; // one block at 44.1 kHz

TDSPPLuginX** MakeInstrument() { return (new cards_test::TestInstrument)->GetHandle(); }

struct RackKeys : testing::Test {
    RackKeys()
    {
        SetDefaultKeyMap(PCKeyMap());
        rack->NewRack();
        EXPECT_TRUE(rack->CreateCardWith(MakeInstrument, "TEST.DLL", 0, true, rack->NextFreeCardId(), 0));
        card = static_cast<cards_test::TestInstrument*>(rack->LastAdded->Card());
        card->AddOutputConnection(0, 0, rack->Master->GetHandle(), 1.0f, false);
        rack->Master->AddInputConnection(0, 0, card->GetHandle(), 1.0f, false);
        rack->MarkRoutingChanged();
        rack->SelectActiveCard(card->PortNumber);
        Render(20); // routing settled before anything is measured
    }
    ~RackKeys() override { rack.reset(); }

    double Rms(int32_t blocks)
    {
        const std::vector<float> out = Render(blocks);
        double sum = 0;
        for (float v : out)
            sum += double(v) * v;
        return std::sqrt(sum / double(out.size()));
    }
    std::vector<float> Render(int32_t blocks)
    {
        std::vector<float> out(size_t(blocks * kFloats));
        tlv_test::RenderScope scope;
        for (int32_t b = 0; b < blocks; ++b)
            rack->RenderBlock(out.data() + size_t(b * kFloats), kFloats);
        return out;
    }
    // The card takes its queued MIDI at its next block.
    bool Down(int32_t code)
    {
        const bool used = rack->Keyboard.KeyDown({code});
        Render(1);
        return used;
    }
    bool Up(int32_t code)
    {
        const bool used = rack->Keyboard.KeyUp({code});
        Render(1);
        return used;
    }

    std::unique_ptr<TSynth> rack = std::make_unique<TSynth>();
    cards_test::TestInstrument* card = nullptr;
};

TEST_F(RackKeys, AKeyPlaysTheActiveCardUntilItIsReleased)
{
    EXPECT_LT(Rms(50), 1e-6);
    ASSERT_TRUE(Down('Z'));
    EXPECT_EQ(card->Notes[0].Key, 48);
    EXPECT_NEAR(card->Notes[0].Level, 100.0f / 127.0f, 1e-6);
    EXPECT_GT(Rms(100), 0.1) << "the held note sounds";
    ASSERT_TRUE(Up('Z'));
    EXPECT_EQ(card->NoteOffs, (std::vector<int16_t>{48}));
    Render(20);
    EXPECT_LT(Rms(50), 1e-6) << "silent after the release";

    // With the map changed, the new key plays the entry.
    PCKeyMap()[12] = 'K';
    ASSERT_TRUE(Down('K'));
    EXPECT_EQ(card->Notes[0].Key, 60);
    ASSERT_TRUE(Up('K'));
    SetDefaultKeyMap(PCKeyMap());
}

TEST_F(RackKeys, NotesBeyondMidisRangeAreDroppedNotWrapped)
{
    rack->Keyboard.Pitch = {-2, 0};
    ASSERT_TRUE(Down('Z')); // -24: used by the keyboard, dropped by the rack
    EXPECT_EQ(card->Notes[0].Key, -1);
    ASSERT_TRUE(Up('Z'));
    EXPECT_TRUE(card->NoteOffs.empty());

    rack->Keyboard.Pitch = {10, 12};
    ASSERT_TRUE(Down('Q')); // 12 + 120 + 12 = 144
    EXPECT_EQ(card->Notes[0].Key, -1);
    ASSERT_TRUE(Up('Q'));
    EXPECT_LT(Rms(50), 1e-6);

    rack->Keyboard.Pitch = {9, 12};
    ASSERT_TRUE(Down('Z')); // 0 + 108 + 12 = 120: still a MIDI note
    EXPECT_EQ(card->Notes[0].Key, 120);
    ASSERT_TRUE(Up('Z'));
}

TEST_F(RackKeys, TheKeyboardWindowsSynthDestinationPlaysTheActiveCardOnTheKeyboardChannel)
{
    app::KeyboardController keyboard({nullptr, nullptr, nullptr, rack.get(), nullptr});
    keyboard.Velocity = 64;
    KeyboardDestination() = app::kDestSynth;
    keyboard.KeyDown('Z');
    Render(1);
    EXPECT_EQ(card->Notes[0].Key, 48);
    EXPECT_NEAR(card->Notes[0].Level, 64.0f / 127.0f, 1e-6);
    EXPECT_GT(Rms(50), 0.05);
    keyboard.KeyUp('Z');
    Render(1);
    EXPECT_EQ(card->NoteOffs, (std::vector<int16_t>{48}));
    KeyboardDestination() = app::kDestActiveTrack;
}

} // namespace
