#pragma once

// A card of the subtractive family's instrument set made by its library name and played offline
// block by block as the rack plays it, with the measures the Solano and VadeDadiv tests share.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "dsp/param_name_tables.h"
#include "support/light_rig.h"

namespace inst_test {

template <class Card> struct CardRig {
    explicit CardRig(std::string_view Library)
    {
        C.reset(static_cast<Card*>(MakeCard(Library)));
        C->Initialize();
        C->SetParameter(14, 4);      // voices
        C->SetParameter(17, -13160); // envelope 1 attack at once
        C->SetParameter(0, 127.0f);  // full volume
        Render(5);
    }
    void Event(uint8_t Kind, int16_t Key, int16_t Velocity)
    {
        TCardMidiEvent e;
        e.Kind = Kind;
        e.Number = Key;
        e.Value = Velocity;
        if (Kind == 144)
            C->NoteOn(e);
        else
            C->NoteOff(e);
    }
    void On(int16_t Key, int16_t Velocity = 127) { Event(144, Key, Velocity); }
    void Off(int16_t Key) { Event(128, Key, 0); }
    // Left (and right) of Blocks blocks through the card base.
    std::vector<float> Render(int32_t Blocks, std::vector<float>* Right = nullptr)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C->ProcessBlock();
            const float* o = C->OutputBlock(0);
            for (int32_t i = 0; i < C->Frames(); ++i) {
                out.push_back(o[2 * i]);
                if (Right) Right->push_back(o[2 * i + 1]);
            }
        }
        return out;
    }
    // Both channels interleaved, as the card writes them.
    std::vector<float> Stereo(int32_t Blocks)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C->ProcessBlock();
            out.insert(out.end(), C->OutputBlock(0), C->OutputBlock(0) + 2 * C->Frames());
        }
        return out;
    }
    // The pitch of the left channel once the note has settled.
    double PitchHz()
    {
        Render(45);
        return ZeroCrossingHz(Stereo(75), 0);
    }
    std::unique_ptr<Card> C;
};

// The sine wave of the generated list.
inline int32_t SineWave()
{
    for (int32_t i = 0; i < 128; ++i)
        if (WaveListItemName(0, i) == "Sine") return i;
    ADD_FAILURE() << "no sine";
    return 0;
}

} // namespace inst_test
