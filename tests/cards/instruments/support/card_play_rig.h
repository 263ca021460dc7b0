#pragma once

// A card made by its library name and played offline note by note: its own render, block
// after block (before the card base's volume and pan).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "support/light_rig.h"

namespace inst_test {

template <class Card = TDSPPLuginX> struct CardRig {
    explicit CardRig(std::string_view Library)
    {
        C.reset(static_cast<Card*>(MakeCard(Library)));
        C->Initialize();
    }
    void On(int16_t Key, int16_t Velocity = 127)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = Velocity;
        C->NoteOn(e);
    }
    void Off(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = Key;
        C->NoteOff(e);
    }
    std::vector<float> Render(int32_t N)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < N; ++b) {
            C->Process();
            const float* o = C->OutputBlock(0);
            out.insert(out.end(), o, o + 2 * C->Frames());
        }
        return out;
    }
    // N blocks with nothing kept, for render scopes.
    void Run(int32_t N)
    {
        for (int32_t b = 0; b < N; ++b)
            C->Process();
    }
    void Set(int32_t Index, float Natural) { C->SetParameter(Index, Natural); }

    std::unique_ptr<Card> C;
};

} // namespace inst_test
