#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

#include "dsp/card_midi_event.h"
#include "render_scope.h"

namespace zrp_test {

// A program change as the song or live MIDI sends it: taken inside the card's block on another
// thread, with Blocks more blocks after it. Returns the heap allocations made there.
template <class Card> std::size_t ChangeProgramInTheBlock(Card& C, int16_t Program, int32_t Blocks = 3)
{
    const std::size_t before = tlv_test::AllocationsInRenderScopes();
    std::thread audio([&] {
        TCardMidiEvent change;
        change.Kind = 192;
        change.Number = 0;
        change.Value = Program;
        tlv_test::BeginRenderScope();
        C.ReceiveMidi(change);
        for (int32_t b = 0; b < Blocks; ++b)
            C.ProcessBlock();
        tlv_test::EndRenderScope();
    });
    audio.join();
    return tlv_test::AllocationsInRenderScopes() - before;
}

} // namespace zrp_test
