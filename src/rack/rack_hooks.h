#pragma once

#include <cstdint>
#include <functional>

#include "platform/geometry.h"
#include "rack/rack_connections.h"
#include "rack/synth.h"

namespace rack {

// What the rack asks of its window, the card boxes, the sequencer and the dialogs, which come
// later. Filled at start-up; each may stay empty (headless).
struct RackHooks {
    // Makes the card box of a new card; the result is the panel kept in its record.
    std::function<void*(TRizudUdivRecord& Record, int32_t Top, int32_t Left)> CreatePanel;
    std::function<void(void* Panel)> FreePanel;
    std::function<void(void* Panel, bool Relayout)> RefreshPanel;
    // Closes every open card editor and returns once they are gone.
    std::function<void()> CloseCardEditors;
    // The sequencer offers a track for the card; Forced (the card menu's "Create Track") asks
    // even while the track dialog's "every time" setting is off.
    std::function<void(TRizudUdivRecord& Record, bool Forced)> OfferTrack;
    // The oscilloscope and stream windows take a block; false when none takes data any more.
    std::function<bool(uint32_t Time)> TimerTick;
    // False while the stream-to-disk window refuses a reset.
    std::function<bool()> StreamAllowsReset;

    // Connector anchor of a card panel's port in the panel parent's coordinates.
    std::function<TPoint(void* Panel, bool Input, int32_t Port, bool Midi)> ConnectorAnchor;
    std::function<KRect(void* Panel)> PanelBounds;
    // Oscilloscope and stream-to-disk windows on a card output; true when started.
    std::function<bool(TDSPPLuginX& Card, int32_t Port)> ScopeOutput;
    std::function<bool(TDSPPLuginX& Card, int32_t Port)> StreamOutput;
    std::function<bool()> Streaming;
};
RackHooks& Hooks();

} // namespace rack
