#pragma once

// A rack with its master card and helpers to add the test cards and render offline.

#include <memory>
#include <vector>

#include "../../plugins/support/test_rack_cards.h"
#include "rack/rack_hooks.h"
#include "rack/synth.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "synthengine/master_card.h"

namespace rack_test {

TDSPPLuginX** MakeInstrument();
TDSPPLuginX** MakeEffect();
// A note-on of the key at full velocity.
inline TCardMidiEvent FullNoteOn(int16_t Key)
{
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = Key;
    on.Value = 127;
    return on;
}

struct Placed {
    int32_t Top, Left;
};

class RackFixture {
public:
    RackFixture();
    ~RackFixture();
    // The new card's record; the rack offers the panel hook the place it chose.
    TRizudUdivRecord* Add(rack::CardFactory Factory, bool New = true, int32_t Top = -1000, int32_t Left = -1000);
    void Wire(TDSPPLuginX& From, TDSPPLuginX& To);
    void Unwire(TDSPPLuginX& From, TDSPPLuginX& To);
    // Renders Blocks engine blocks of Floats floats each into one interleaved buffer.
    std::vector<float> Render(int32_t Blocks, int32_t Floats);

    // First, so the hooks a test sets outlast its rack and go only after it.
    tlv_test::RestoreHooks<rack::RackHooks> RestoreHooks{rack::Hooks()};
    std::unique_ptr<TSynth> Rack;
    std::vector<Placed> Places;
    std::vector<int32_t> OfferedTracks;
};

} // namespace rack_test
