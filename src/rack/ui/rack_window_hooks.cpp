#include "rack/ui/rack_window_hooks.h"

#include "platform/dispatcher.h"
#include "platform/user_interface.h"
#include "rack/gui_rack_lock.h"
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
    // Told from a paint or a timer: the box comes after them, from the event loop.
    OnRackNotResponding = [](const std::string& Text) {
        plat::Dispatcher::Instance().Post(nullptr, [Text] { ShowErrorMessage(Text); });
    };
}

} // namespace rack::ui
