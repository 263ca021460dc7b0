// MIDI into a card: notes, controllers through the default map, the queue, mono/poly,
// pitch bend, balance and connection gains.
#include <gtest/gtest.h>

#include "plugins/dsp_plugin_x.h"
#include "support/test_rack_cards.h"

namespace {
using namespace cards_test;

// Time in milliseconds as a card sees it once its Clock is set to FakeClock. A test assigns it to
// move time, so nothing has to sleep.
uint32_t fakeNow = 0;
uint32_t FakeClock() { return fakeNow; }

// The fields of an event are kind, number, value and channel. Kind 176 is MIDI's control change
// status, so this is controller n at value v on channel 0.
TCardMidiEvent CC(int16_t n, int16_t v) { return {176, n, v, 0}; }

TEST(CardMidi, NotesProgramsAndProgramController)
{
    TestInstrument card;
    card.Initialize();
    card.ReceiveMidi({144, 60, 100, 0});
    EXPECT_EQ(card.Notes[0].Key, 60);
    // In MIDI a note on with velocity 0 means note off, so the card has to turn it into a NoteOff
    // call and free the voice slot, whose Key goes back to -1.
    card.ReceiveMidi({144, 60, 0, 0});
    ASSERT_EQ(card.NoteOffs.size(), 1u);
    EXPECT_EQ(card.NoteOffs[0], 60); // delivered as a note off
    EXPECT_EQ(card.Notes[0].Key, -1);
    card.ReceiveMidi(CC(118, 5));
    EXPECT_EQ(card.CurrentProgram, 5);
    // A program change (192) carries the program in the value field; the number field stays 0.
    card.ReceiveMidi({192, 0, 7, 0});
    EXPECT_EQ(card.CurrentProgram, 7);
}

TEST(CardMidi, VolumeControllersDriveTheGain)
{
    TestInstrument card;
    card.Initialize();
    card.ReceiveMidi(CC(7, 64));
    // 64 / 127 is about 0.504. The effective volume is the Volume parameter times this channel
    // volume, hence the same factor in the next check.
    EXPECT_NEAR(card.ChannelValues[cards::kChannelVolume], 64.0f / 127, 1e-6f);
    EXPECT_NEAR(card.EffectiveVolume, card.GetParameterNormalized(0) * 0.504f, 1e-3f);
    // No block has run since the change, so the gain ramp still has its full three blocks to go.
    EXPECT_EQ(card.RampBlocks, 3);

    // With controller 7 on the Volume parameter, controller 39 sets only the fine part.
    card.CtrlMap->ClearController(cards::kKindCC, 7);
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, 0);
    // Called after the map is edited and before VolumeFromCC7 is read, because the card's flags
    // are derived from the map.
    card.ControllerMapChanged();
    ASSERT_TRUE(card.VolumeFromCC7);
    card.SetParameterNormalized(0, 0.5f);
    // The parameter is read as 14 bits: 0.5 is 8192 of 16384. The fine part 127 counts as a full
    // 128, giving 8320 / 16384, about 0.5078, while the coarse part stays as it was.
    card.ReceiveMidi(CC(39, 127));
    EXPECT_NEAR(card.GetParameterNormalized(0), (8192.0f + 128.0f) / 16384.0f, 1e-6f);
}

TEST(CardMidi, MonoAndPolyModes)
{
    // Going mono forces one voice. Going back to poly restores the earlier count, 8; a card that
    // already had one voice has no larger count to restore and gets 6.
    struct Case {
        int Start, AfterMono, AfterPoly;
    } cases[] = {{8, 1, 8}, {1, 1, 6}};
    for (const Case& c : cases) {
        TestInstrument card;
        card.Initialize();
        card.SetParameter(kVoicesParameter, float(c.Start));
        // Controllers 126 and 127 are MIDI's mono and poly mode messages. The mono one has to come
        // first, since the poly result depends on the count held before it.
        card.ReceiveMidi(CC(126, 0));
        EXPECT_EQ(card.GetParameterInt(kVoicesParameter), c.AfterMono);
        card.ReceiveMidi(CC(127, 0));
        EXPECT_EQ(card.GetParameterInt(kVoicesParameter), c.AfterPoly);
    }
}

TEST(CardMidi, PitchBendBalanceAndBendRange)
{
    TestInstrument card;
    card.Initialize();
    // The bend is signed around 0 and runs from -8192 to 8191. With the default range of 2
    // semitones the top gives 2 * 8191 / 8192, about 1.9998, which the tolerance allows for.
    struct Case {
        int16_t Bend;
        float Semitones;
    } bends[] = {{8191, 2.0f}, {-8192, -2.0f}, {0, 0.0f}};
    for (const Case& c : bends) {
        card.ReceiveMidi({224, 0, c.Bend, 0});
        EXPECT_NEAR(card.PitchBendSemitones, c.Semitones, 2e-3f) << c.Bend;
    }
    // At either end the favoured side rises to 2 and the other falls to 0.75.
    struct Balance {
        int16_t Value;
        float L, R;
    } balances[] = {{127, 0.75f, 2.0f}, {0, 2.0f, 0.75f}};
    for (const Balance& b : balances) {
        // Controller 40 is the fine part of controller 8 (8 + 32). Clearing it first leaves the
        // balance to rest on controller 8's value.
        card.ReceiveMidi(CC(40, 0));
        card.ReceiveMidi(CC(8, b.Value));
        EXPECT_NEAR(card.ChannelValues[cards::kBalanceLeft], b.L, 1e-5f);
        EXPECT_NEAR(card.ChannelValues[cards::kBalanceRight], b.R, 1e-5f);
    }
    // RPN 0 with 12 semitones: a full bend is 12.
    card.ReceiveMidi({20, 0, 12 * 128, 0});
    // The event holds the range as 14 bits with whole semitones in the upper seven: 12 * 128 =
    // 1536 reads back as 12.
    EXPECT_NEAR(card.ChannelValues[cards::kBendRange], 12.0f, 1e-4f);
    // The last bend sent was 0, so a new full bend is needed to see the new range: 12 * 8191 /
    // 8192 is about 11.9985.
    card.ReceiveMidi({224, 0, 8191, 0});
    EXPECT_NEAR(card.PitchBendSemitones, 12.0f, 1e-2f);
}

TEST(CardMidi, NrpnDrivesAConnectionGain)
{
    TestInstrument src;
    TestEffect fx;
    src.Initialize();
    fx.Initialize();
    // The source's number is set before the wiring, and each card then records its own end of the
    // connection through the other's handle.
    src.PortNumber = 1;
    src.AddOutputConnection(0, 0, fx.GetHandle(), 1.0f, false);
    fx.AddInputConnection(0, 0, src.GetHandle(), 1.0f, false);
    RecordingHost host;
    fx.Host = &host;
    fx.AutoMapAllParameters();
    // AutoMapAllParameters hands out controller numbers, then the card refreshes the flags it
    // derives from the map. Controller 7 does not end up on the Volume parameter.
    fx.ControllerMapChanged();
    EXPECT_EQ(fx.ParamStates[kEffectGain].RPNNumber, kEffectGain - 6);
    EXPECT_EQ(fx.ParamStates[cards::kMuteParameter].CCNumber, 18);
    EXPECT_EQ(fx.ParamStates[cards::kBypassParameter].CCNumber, 110);
    EXPECT_FALSE(fx.VolumeFromCC7);
    fx.ReceiveMidi({21, 0, 8192, 0});
    // The range 0..16383 maps to a gain of 0..2, so 8192 gives 16384 / 16383, just above 1. The
    // host is told of the change once.
    EXPECT_NEAR(fx.AudioInputs[0].Connections[0]->Gain, 2.0f * 8192 / 16383, 1e-4f);
    EXPECT_EQ(host.Count(cards::kHostConnectionGain), 1);
    fx.ReceiveMidi(CC(110, 127));
    EXPECT_TRUE(fx.Bypassed);
}

TEST(CardMidi, QueueDeliversInOrderAtTheNextBlockAndDiscardsOldEvents)
{
    TestInstrument card;
    card.Initialize();
    fakeNow = 1000;
    card.Clock = &FakeClock;
    // The queue's stamp is set to the fake time along with the clock. A stamp from another clock
    // would give the first send a meaningless age and could make the queue look stale.
    card.MidiQueueTime = fakeNow;
    card.ReceiveConnectedMidi({144, 60, 100, 0});
    card.ReceiveConnectedMidi({144, 64, 100, 0});
    card.ReceiveConnectedMidi({128, 60, 0, 0});
    // ReceiveConnectedMidi only queues, unlike ReceiveMidi, which acts at once. The voices stay
    // free until the next block.
    EXPECT_EQ(card.Notes[0].Key, -1);
    card.ProcessBlock();
    EXPECT_EQ(card.Notes[0].Key, -1); // on, then off: order kept
    EXPECT_EQ(card.Notes[1].Key, 64);
    EXPECT_EQ(card.QueuedMidiCount(), 0u);

    // A clock a little behind the queue's stamp finds it fresh.
    card.ReceiveConnectedMidi(CC(1, 0));
    // As an unsigned 32-bit difference, four milliseconds behind the stamp would be 4294967292 and
    // look far past the discard time. The age has to survive a clock that reads slightly early, so
    // both events must stay queued.
    fakeNow = card.MidiQueueTime - 4;
    card.ReceiveConnectedMidi(CC(1, 0));
    EXPECT_EQ(card.QueuedMidiCount(), 2u);
    card.ProcessBlock();
    EXPECT_EQ(card.QueuedMidiCount(), 0u);
    fakeNow += 4;

    card.ReceiveConnectedMidi({144, 70, 100, 0});
    // One millisecond past the limit makes the waiting note 70 stale. The next send drops it and
    // queues note 72, which leaves a count of 1.
    fakeNow += cards::kMidiQueueDiscardMs + 1;
    card.ReceiveConnectedMidi({144, 72, 100, 0});
    EXPECT_EQ(card.QueuedMidiCount(), 1u);

    // A full queue keeps its events and counts the newest as dropped.
    for (size_t i = 0; i < cards::kMidiQueueCapacity + 3; ++i)
        card.ReceiveConnectedMidi(CC(1, 0));
    EXPECT_EQ(card.QueuedMidiCount(), cards::kMidiQueueCapacity);
    // Note 72 was already waiting, so 1 + capacity + 3 events compete for the queue and four do
    // not fit. The stale note discarded earlier is not part of this count.
    EXPECT_EQ(card.DroppedMidiCount(), 4u);
}

TEST(CardMidi, DefaultMapAndItsFlags)
{
    TestInstrument card;
    card.Initialize();
    EXPECT_TRUE(card.VolumeFollowsChannel);
    EXPECT_FALSE(card.VolumeFromCC7);
    // GetController returns null for a controller the map does not hold, which the checks on 99
    // and 3 below rely on.
    const TCCMapping* program = card.CtrlMap->GetController(cards::kKindCC, 118);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->Label, "Plugin Program");
    EXPECT_TRUE(card.CtrlMap->GetController(cards::kKindCC, 64));
    EXPECT_FALSE(card.CtrlMap->GetController(cards::kKindCC, 99));
    EXPECT_FALSE(card.CtrlMap->GetController(cards::kKindCC, 3));
    card.MultiChannel = true;
    // The flags are worked out again here: with MultiChannel set, channel controllers go to the
    // card and the volume stops following the channel.
    card.ControllerMapChanged();
    EXPECT_TRUE(card.ChannelControllersToCard);
    EXPECT_FALSE(card.VolumeFollowsChannel);
}

TEST(CardMidi, ControllerValuesShownAsParameterValues)
{
    TestEffect card;
    card.Initialize();
    card.AutoMapAllParameters();
    // KindCode 0 looks up a controller with X in 0..127, 1 a 14-bit number with X up to 16383, and
    // 2 takes the parameter index itself with X already normalized. Kind 3 finds nothing.
    struct Case {
        uint8_t KindCode;
        int32_t Number;
        float X;
        bool Found;
        int32_t Index;
        float Value;
    } cases[] = {{0, 18, 127, true, cards::kMuteParameter, 1},
                 {1, kEffectGain - 6, 16383, true, kEffectGain, 2},
                 {2, 5, 0.25f, true, 5, 0.25f},
                 {0, 7, 64, false, 7, 0}, // an internal controller, not a parameter
                 {0, 30, 64, false, -1, 0},
                 {3, 18, 1, false, -1, 0}};
    for (const Case& c : cases) {
        int32_t index = -1;
        float value = 0;
        EXPECT_EQ(card.GetControllerTarget(index, value, c.X, c.Number, c.KindCode), c.Found) << c.Number;
        // Index and Value are compared just for rows that find a parameter, so what the other rows
        // list there has no effect.
        if (c.Found) {
            EXPECT_EQ(index, c.Index);
            EXPECT_FLOAT_EQ(value, c.Value);
        }
    }
    std::string text;
    EXPECT_TRUE(card.GetParameterDisplay(0, 30, text, 0.5f));
    EXPECT_EQ(text, "0.50");
}

} // namespace
