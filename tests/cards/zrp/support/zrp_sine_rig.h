#pragma once

// The family's test card played offline on its own: notes in, interleaved blocks out.

#include <vector>

#include "cards/zrp/zrp_test_card.h"

namespace zrp_test {

struct SineRig {
    explicit SineRig(int32_t Voices = 4)
    {
        Card.Initialize();
        Card.RequestPolyphony(Voices, false);
        Set(zrp::kRoleVoices, float(Voices));
        // Full volume, and past the card's output-gain ramp, so the output is the card mix.
        Card.SetParameter(0, 127.0f);
        Render(20);
    }
    int32_t P(int32_t Role) const { return Card.Roles.ParamOf(Role); }
    void Set(int32_t Role, float Value) { Card.SetParameter(P(Role), Value); }
    void On(int16_t Key, int16_t Velocity = 127)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = Velocity;
        Card.NoteOn(e);
    }
    void Off(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = Key;
        Card.NoteOff(e);
    }
    // Blocks of one millisecond, interleaved stereo.
    std::vector<float> Render(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            Card.ProcessBlock();
            const float* o = Card.OutputBlock(0);
            out.insert(out.end(), o, o + 2 * Card.Frames());
        }
        return out;
    }

    zrp::TZRPTestCard Card;
};

} // namespace zrp_test
