#pragma once

// Wires between rack cards as the rack draws and edits them: the wire hit list, the arrow and
// band shapes and the level bar's model. Qt-free; the rack window and its dialogs join in
// through rack::Hooks() when they come.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "rack/synth.h"

class TCanvas;
struct TMenuItemModel;

// The band around a wire from A to B that the mouse hits: four corners, closed by the first.
std::array<TPoint, 5> LineBandPolygon(TPoint A, TPoint B);

namespace rack {

enum WireKind : uint8_t { kAudioWire = 0, kMidiWire = 1 };

// How far the hit band reaches either side of a wire.
inline constexpr int32_t kWireBandHalfWidth = 3;

// The arrow in the middle of a wire, pointing at the destination: tip, corner, corner, tip.
std::array<TPoint, 4> MakeArrowHead(TPoint Start, TPoint End);
// True when the point lies inside the closed polygon (edges count as inside).
bool PolygonContains(std::span<const TPoint> Polygon, int32_t X, int32_t Y);

// The vertical level bar of one wire: 0 at the top is level 2, 127 unity, 254 silence.
inline constexpr int32_t kWireBarMax = 254;
inline constexpr int32_t kWireBarUnity = 127;
inline constexpr int32_t kWireBarHeight = 175;
inline constexpr int32_t kWireBarWidth = 20;
inline constexpr int32_t kWireBarThumb = 16;
inline constexpr int32_t kWireBarTickFrequency = 12;
inline constexpr const char* kWireBarHint = "Adjust volume of connection wire. From 0 to double.";

int32_t LevelToBarPosition(float Level);
float BarPositionToLevel(int32_t Position);

// What the rack window shows of the bar; the window mirrors it and reports moves through
// TSynth::WireLevelChanged.
struct WireLevelBar {
    bool Exists = false;
    bool Visible = false;
    int32_t Position = kWireBarUnity;
    int32_t Tag = 0;
    int32_t Top = 0;
    int32_t Left = 0;
};

enum ExchangeKind : int32_t { kCloneCard = 0, kInsertCardBefore = 1, kReplaceCard = 2 };

// Where the exchange dialog opens and how big it is.
struct DialogPlace {
    int32_t Left, Top, Width, Height;
};

} // namespace rack

// One drawn wire. It names both ends rather than holding the connection records, so a record
// kept after the wire was removed finds nothing instead of freed memory.
struct TSynth::WireRecord {
    std::array<TPoint, 5> Band{};
    std::array<TPoint, 4> Arrow{};
    int32_t SourceId = 0;
    int16_t SourcePort = 0;
    int32_t DestinationId = 0;
    int16_t DestinationPort = 0;
    int32_t Index = 0;
    uint8_t Valid = 0;
    uint8_t Kind = rack::kAudioWire;
    // The ends of the line drawn along the band.
    TPoint From, To;

    bool Contains(int32_t X, int32_t Y) const;
    bool Midi() const { return Kind == rack::kMidiWire; }
};

// The three plug-in menus of the rack window, handed through to the "Select Plugin" dialog.
struct TSynth::PluginMenus {
    const TMenuItemModel* Instruments = nullptr;
    const TMenuItemModel* Effects = nullptr;
    const TMenuItemModel* Others = nullptr;
};

// Suspends the rack's engine client for its lifetime, so the callback never sees a half-made change.
// The outermost pause must begin before the rack lock is taken and end after it is released: the
// engine waits out a running block to change its client list, and that block may be waiting for
// the rack lock.
class TSynth::EngineClientPause {
public:
    explicit EngineClientPause(TSynth& Rack);
    ~EngineClientPause();
    EngineClientPause(const EngineClientPause&) = delete;
    EngineClientPause& operator=(const EngineClientPause&) = delete;

private:
    TSynth& rack_;
};

// The rack's wire state: the hit list, the level bar and the wire it edits.
struct TSynth::WireState {
    std::vector<WireRecord> Wires;
    rack::WireLevelBar Bar;
    WireRecord EditedWire;
    bool EditingWire = false;
    // Clear while the rack itself moves the bar.
    bool UpdatesEnabled = true;
    bool Drawing = false;
};
