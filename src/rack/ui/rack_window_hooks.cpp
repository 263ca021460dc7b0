#include "rack/ui/rack_window_hooks.h"

#include "rack/rack_hooks.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "structure/design_card.h"

namespace rack::ui {

void InstallRackWindowHooks()
{
    Hooks().OfferTrack = [](TRizudUdivRecord& Record, bool Forced) {
        TDSPPLuginX* card = Record.Card();
        auto* rack = card ? dynamic_cast<TSynth*>(card->Rack) : nullptr;
        if (rack && rack->Sequencer) rack->Sequencer->Tracks().InsertPluginTrackDialog(&Record.View, Forced);
    };
}

} // namespace rack::ui
