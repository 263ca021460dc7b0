/*
 * Runs one MIDI card outside the rack and records what it sends. The constructor prepares the card
 * and wires a capture to each MIDI output; all captures append to one shared Log, in arrival
 * order. Feed returns just the events of its own block and leaves the Log growing, whereas
 * RunBlocks moves the events into a timed list and empties the Log.
 */
#include "midi_card_rig.h"

#include <gtest/gtest.h>

#include "plugins/param_info.h"

namespace mcard_test {

std::ostream& operator<<(std::ostream& s, const Out& o)
{
    return s << "{port " << o.Port << ", " << o.Kind << ", " << o.Number << ", " << o.Value << ", ch " << o.Channel
             << "}";
}

MidiRig::MidiRig(Factory Make, int32_t Rate_) : Rate(MakeRateInfo(Rate_, Rate_ / 1000)), card_(*Make())
{
    card_->SetInfo(Rate);
    card_->Initialize();
    card_->ApplyAllParameters(false);
    for (int16_t p = 0; p < int16_t(card_->MidiOutputs.size()); ++p) {
        auto c = std::make_unique<Capture>(p, Log);
        c->SetInfo(Rate);
        c->Initialize();
        // The connection is registered at both ends, on the card's output p and on the capture's
        // input.
        card_->AddOutputConnection(p, 0, c->GetHandle(), 1.0f, true);
        c->AddInputConnection(0, p, card_->GetHandle(), 1.0f, true);
        captures_.push_back(std::move(c));
    }
    // Drops whatever arrived during setup.
    Log.clear();
}

MidiRig::~MidiRig()
{
    // The captures unwire themselves from the card, so they go while it is alive.
    captures_.clear();
    delete card_;
}

std::vector<Out> MidiRig::Feed(std::initializer_list<TCardMidiEvent> Events)
{
    // An index stays valid when the Log reallocates while growing; an iterator would not.
    const size_t before = Log.size();
    for (const TCardMidiEvent& e : Events)
        card_->ReceiveConnectedMidi(e);
    card_->ProcessBlock();
    return {Log.begin() + std::ptrdiff_t(before), Log.end()};
}

void RunBlocks(MidiRig& Rig, int32_t Blocks, const std::vector<TCardMidiEvent>& First, std::vector<Timed>& Events,
               int32_t& Now)
{
    // Now belongs to the caller, so block numbers continue across calls: two calls of 3 blocks
    // stamp 0 to 2, then 3 to 5.
    for (int32_t b = 0; b < Blocks; ++b, ++Now) {
        if (b == 0)
            for (const TCardMidiEvent& e : First)
                Rig->ReceiveConnectedMidi(e);
        Rig->ProcessBlock();
        // Events already waiting in the Log when the call begins are stamped with its first block.
        for (const Out& o : Rig.Log)
            Events.push_back({Now, o});
        Rig.Log.clear();
    }
}

std::vector<Timed> CardRun::Of(int16_t Kind, int16_t Number) const
{
    std::vector<Timed> r;
    for (const Timed& t : Events)
        if (t.Event.Kind == Kind && (Number < 0 || t.Event.Number == Number)) r.push_back(t);
    return r;
}

void ExpectParams(TDSPPLuginX& Card, std::span<const ParamExpect> Rows)
{
    for (const ParamExpect& r : Rows) {
        SCOPED_TRACE(r.Name);
        const TParamInfo& p = Card.ParamInfo(r.Index);
        EXPECT_EQ(p.Name, r.Name);
        EXPECT_EQ(p.Kind, r.Kind);
        EXPECT_EQ(p.IntMin, r.Min);
        EXPECT_EQ(p.IntMax, r.Max);
        EXPECT_FLOAT_EQ(Card.GetParameter(r.Index), r.Default);
        EXPECT_EQ(p.ProgramIndependent != 0, r.Independent);
    }
}

} // namespace mcard_test
