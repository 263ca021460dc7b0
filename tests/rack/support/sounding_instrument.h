#pragma once

// An instrument holding a note, and the loudest sample the rack renders meanwhile: whether
// the song plays through a wire.

#include <algorithm>
#include <cmath>

#include "rack_fixture.h"

namespace rack_test {

inline void HoldNote(cards_test::TestInstrument& Instrument)
{
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 69;
    on.Value = 127;
    Instrument.NoteOn(on);
}

inline float RenderedPeak(RackFixture& F)
{
    float peak = 0;
    for (float v : F.Render(20, 88))
        peak = std::max(peak, std::abs(v));
    return peak;
}

} // namespace rack_test
