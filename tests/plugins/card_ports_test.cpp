// Wiring between cards, its saved form, the process order and block processing end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "plugins/dsp_plugin_x.h"
#include "support/test_rack_cards.h"
#include "render_scope.h"

namespace {
using namespace cards_test;

// A connection is stored twice, once on each card, and each call names its own port before the
// other card's. Both halves are needed: the source's tells it the output is in use, the
// destination's is what it pulls from.
void Wire(TDSPPLuginX& source, int16_t out, TDSPPLuginX& dest, int16_t in, bool midi = false)
{
    source.AddOutputConnection(out, in, dest.GetHandle(), 1.0f, midi);
    dest.AddInputConnection(in, out, source.GetHandle(), 1.0f, midi);
}

// The number identifies a card when a connection is removed or saved, so cards wired together in a
// test get different ones.
template <class Card> void Init(Card& card, int32_t number)
{
    card.Initialize();
    card.PortNumber = number;
}

TEST(CardPorts, DuplicateConnectionIsAddedOnce)
{
    TestInstrument a;
    TestEffect b;
    Init(a, 1);
    Init(b, 2);
    Wire(a, 0, b, 0);
    Wire(a, 0, b, 0);
    EXPECT_EQ(a.AudioOutputs[0].Count(), 1);
    EXPECT_EQ(b.AudioInputs[0].Count(), 1);
    // The input channel keeps its own list of sources beside the connections. The two must agree,
    // or one wire would be summed twice.
    EXPECT_EQ(b.AudioInputs[0].InputChannel->SourceCount(), 1);
    // The arguments are the own port, the other card's port, the MIDI flag and the other card's
    // number.
    EXPECT_TRUE(b.RemoveInputConnection(0, 0, false, 1));
    EXPECT_EQ(b.AudioInputs[0].InputChannel->SourceCount(), 0);
    EXPECT_FALSE(b.RemoveInputConnection(0, 0, false, 1));
    // A port that does not exist gives false, the same answer as a connection that is not there.
    EXPECT_FALSE(b.RemoveInputConnection(7, 0, false, 1));
    // Removing b's half left a's half in place, so there is still one to remove here.
    EXPECT_TRUE(a.RemoveOutputConnection(0, 0, false, 2));
}

TEST(CardPorts, ConnectionsSaveAndRestoreWithUnitGain)
{
    TestInstrument src;
    TestEffect card, sink;
    Init(src, 3);
    Init(card, 4);
    Init(sink, 5);
    Wire(src, 0, card, 0);
    card.AudioInputs[0].Connections[0]->Gain = 0.5f;
    // The output is enabled before it is wired, because validation drops the connections of a
    // disabled MIDI output.
    card.MidiOutputs[0].PortEnabled = true;
    Wire(card, 0, sink, 0, true);

    TRizudUdivConnections list;
    card.GetConnections(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].OwnPort, 0);
    // Direction -2 marks a record on an input and -1 one on an output. Inputs come first in the
    // list.
    EXPECT_EQ(list[0].Direction, -2);
    EXPECT_EQ(list[0].OtherCardNumber, 3);
    EXPECT_EQ(list[0].Gain, 4096); // round(0.5 × 8191), halves to even
    EXPECT_EQ(list[0].Midi, 0);
    EXPECT_EQ(list[1].Direction, -1);
    EXPECT_EQ(list[1].OtherCardNumber, 5);
    // A gain of 1 is stored as 8191.
    EXPECT_EQ(list[1].Gain, 8191);
    EXPECT_EQ(list[1].Midi, 1);

    // Unlike the single removals, this clears the far ends too, as the counts on src and sink
    // show.
    card.DisconnectAll();
    EXPECT_EQ(src.AudioOutputs[0].Count(), 0);
    EXPECT_EQ(sink.MidiInputs[0].Count(), 0);
    TRizudUdivConnections withBad = list;
    withBad.push_back({9, -2, 0, 3, 0, src.GetHandle(), 0}); // no input 9
    // The entry for input 9 is skipped and the rest are restored; the call still returns true.
    EXPECT_TRUE(card.SetConnections(withBad));
    ASSERT_EQ(card.AudioInputs[0].Count(), 1);
    // The list holds 4096 for this wire, about one half, yet it comes back at gain 1.
    EXPECT_FLOAT_EQ(card.AudioInputs[0].Connections[0]->Gain, 1.0f);
    EXPECT_EQ(src.AudioOutputs[0].Count(), 1);
    EXPECT_EQ(card.MidiOutputs[0].Count(), 1);
    EXPECT_EQ(sink.MidiInputs[0].Count(), 1);
}

TEST(CardPorts, ValidateDropsConnectionsOfADisabledMidiOutput)
{
    TestInstrument a;
    TestEffect b;
    Init(a, 1);
    Init(b, 2);
    a.MidiOutputs[0].PortEnabled = true;
    // The MIDI wire and the audio wire join the same cards and the same port numbers, so the MIDI
    // flag alone tells them apart. Validation has to drop one and keep the other.
    Wire(a, 0, b, 0, true);
    Wire(a, 0, b, 0);
    a.MidiOutputs[0].PortEnabled = false;
    a.ValidateConnections();
    b.ValidateConnections();
    EXPECT_EQ(a.MidiOutputs[0].Count(), 0);
    EXPECT_EQ(b.MidiInputs[0].Count(), 0);
    EXPECT_EQ(b.AudioInputs[0].Count(), 1);
}

TEST(CardPorts, ProcessOrderKeepsTheFirstPosition)
{
    TestEffect a, b, c;
    Init(a, 1);
    Init(b, 2);
    Init(c, 3);
    c.AudioInputCount = 2;
    // The ports are reallocated before the wiring, since reallocating drops existing wires.
    c.AllocateAudioPorts();
    Wire(a, 0, c, 0);
    Wire(b, 0, c, 1);
    Wire(a, 0, b, 0);
    TDSPProcessList list;
    c.CollectProcessOrder(list);
    // The walk lists c, then a from input 0, then b from input 1. It meets a again as b's source,
    // but a keeps its first place and is not listed twice.
    EXPECT_EQ(list, (TDSPProcessList{&c, &a, &b}));
}

TEST(CardPorts, OnlyConnectedOutputsGetTheGain)
{
    TestEffect card, sink;
    Init(card, 1);
    Init(sink, 2);
    card.AudioOutputCount = 2;
    card.AllocateAudioPorts();
    // An output is a stereo pair, so the second one covers channels 3 and 4.
    EXPECT_EQ(card.AudioOutputs[1].OutputChannel->Caption, "3+4");
    Wire(card, 1, sink, 0);
    card.SetParameterNormalized(0, 0.5f);
    // Four blocks let the gain ramp finish. The outputs are refilled with 1 before each pass
    // because the gain is applied in place and would otherwise multiply up.
    for (int b = 0; b < 4; ++b) {
        for (int p = 0; p < 2; ++p)
            std::fill_n(card.OutputBlock(p), 2 * card.Frames(), 1.0f);
        card.ApplyOutputGain();
    }
    EXPECT_FLOAT_EQ(card.OutputBlock(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(card.OutputBlock(1)[0], 0.5f);
}

// Largest absolute sample on the card's first input, over both interleaved channels. It reads what
// the last PullInputs left, so that has to run first.
float Peak(TDSPPLuginX& card)
{
    float m = 0;
    for (int32_t i = 0; i < 2 * card.Frames(); ++i)
        m = std::max(m, std::fabs(card.InputBlock(0)[i]));
    return m;
}

TEST(CardPorts, InstrumentThroughEffectToSinkBlockByBlock)
{
    TestInstrument synth;
    TestEffect fx, sink;
    Init(synth, 1);
    Init(fx, 2);
    Init(sink, 3);
    fx.Timeout = 5;
    Wire(synth, 0, fx, 0);
    Wire(fx, 0, sink, 0);
    // Runs the chain once and returns whether fx produced a signal. The flag warm lives inside the
    // lambda, which is why it is mutable; the allocation scope is optional so that the first call
    // can go without one.
    auto block = [&, warm = false]() mutable {
        // The first block applies every parameter; later ones must not allocate.
        std::optional<tlv_test::RenderScope> scope;
        if (warm) scope.emplace();
        warm = true;
        // The cards run in signal order, because each one reads what the card before it has just
        // rendered.
        synth.ProcessBlock();
        const bool r = fx.ProcessBlock();
        sink.PullInputs();
        if (scope) {
            EXPECT_EQ(scope->Allocations(), 0u);
        }
        return r;
    };
    block(); // parameters applied, gains start their ramp
    synth.ReceiveConnectedMidi({144, 69, 127, 0});
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE(block());
    EXPECT_GT(Peak(sink), 0.1f);
    // Velocity 0 releases the note.
    synth.ReceiveConnectedMidi({144, 69, 0, 0});
    int sounding = 0;
    for (int b = 0; b < 20; ++b)
        sounding += block() ? 1 : 0;
    // With Timeout 5 the first silent block already counts as one, so four more blocks report a
    // signal and the fifth reports none. The remaining blocks of the twenty stay silent.
    EXPECT_EQ(sounding, fx.Timeout - 1); // idle blocks counted from the first silent one
    EXPECT_FALSE(block());
    sink.PullInputs();
    EXPECT_FLOAT_EQ(Peak(sink), 0.0f);

    // Bypass copies the input; an inactive card produces nothing.
    synth.ReceiveConnectedMidi({144, 69, 100, 0});
    // With the effect's own gain at 0, sound at the sink can come only from the bypass copying the
    // input.
    fx.SetParameter(kEffectGain, 0.0f);
    fx.SetParameter(cards::kBypassParameter, 1);
    EXPECT_TRUE(fx.Bypassed);
    for (int b = 0; b < 5; ++b)
        block();
    EXPECT_GT(Peak(sink), 0.1f);
    fx.SetParameter(cards::kMuteParameter, 1);
    // Mute wins over bypass, which is still on.
    EXPECT_FALSE(block());
}

// Fills the card's output as if it had rendered Value.
void Rendered(TDSPPLuginX& card, float Value)
{
    std::fill_n(card.OutputBlock(0), 2 * card.Frames(), Value);
    // ProcessBlock is not run here, so the flag that tells readers there is a signal is set by
    // hand.
    card.ProducedSignal = true;
}

TEST(CardPorts, AConnectionGainChangedBetweenBlocksIsHeardAtTheNextBlock)
{
    TestEffect src, dest;
    Init(src, 1);
    Init(dest, 2);
    Wire(src, 0, dest, 0);
    Rendered(src, 0.5f);
    for (const float gain : {1.0f, 0.25f, 2.0f, 0.0f}) {
        SCOPED_TRACE(gain);
        dest.AudioInputs[0].Connections[0]->Gain = gain;
        // The result is true at gain 0 as well: it follows whether the source produced a signal,
        // not how loud the sum is.
        EXPECT_TRUE(dest.PullInputs());
        EXPECT_EQ(dest.InputBlock(0)[0], 0.5f * gain);
        // First and last samples match, so the new gain holds for the whole block without a ramp.
        // The products of 0.5 and these gains are exact in floating point, which allows an
        // equality check.
        EXPECT_EQ(dest.InputBlock(0)[2 * dest.Frames() - 1], 0.5f * gain);
    }
}

TEST(CardPorts, AGoneSourceLeavesTheOtherWiresInStep)
{
    // Held by pointer so that the source can be destroyed while the other two cards live on.
    auto first = std::make_unique<TestEffect>();
    TestEffect second, dest;
    Init(*first, 1);
    Init(second, 2);
    Init(dest, 3);
    Wire(*first, 0, dest, 0);
    Wire(second, 0, dest, 0);
    dest.AudioInputs[0].Connections[1]->Gain = 0.5f;
    Rendered(*first, 1.0f);
    Rendered(second, 4.0f);
    dest.PullInputs();
    // 1.0 * 1 from the first wire plus 4.0 * 0.5 from the second.
    EXPECT_EQ(dest.InputBlock(0)[1], 3.0f);
    first.reset();
    ASSERT_EQ(dest.AudioInputs[0].Count(), 1);
    EXPECT_EQ(dest.AudioInputs[0].InputChannel->SourceCount(), 1);
    dest.PullInputs();
    // 4.0 * 0.5 = 2. Had the gains not moved down with their wires, the second source would take
    // the first one's gain of 1 and give 4.
    EXPECT_EQ(dest.InputBlock(0)[1], 2.0f) << "the second wire keeps its own source and gain";
}

TEST(CardPorts, ReallocatedPortsDropTheirWiresOnBothSides)
{
    TestEffect src, dest;
    Init(src, 1);
    Init(dest, 2);
    Wire(src, 0, dest, 0);
    src.AudioOutputCount = 2;
    // Replacing src's ports has to reach dest as well; otherwise dest would keep a wire to an
    // output that is gone.
    src.AllocateAudioPorts();
    EXPECT_EQ(dest.AudioInputs[0].Count(), 0);
    EXPECT_EQ(dest.AudioInputs[0].InputChannel->SourceCount(), 0);
    Rendered(src, 1.0f);
    // src claims a signal, but with no wire left dest has nothing to pull.
    EXPECT_FALSE(dest.PullInputs());
}

TEST(CardPorts, InputNamesAndMap)
{
    TestInstrument a;
    TestEffect b;
    Init(a, 1);
    Init(b, 2);
    Wire(a, 0, b, 0);
    // The name is built from the port, the connection's index and the source card's name. An index
    // with no connection, such as 3, gives the bare port and index.
    EXPECT_EQ(b.GetInputName(0, 0), "Input 0:0..Test Instrument");
    EXPECT_EQ(b.GetInputName(0, 3), "Input 0:3");
    TXInputMap map;
    b.GetInputMap(map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].Connection, 0);
}

} // namespace
