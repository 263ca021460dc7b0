#pragma once

// The arrangement view's geometry, headless: the toolbar, the header column, the lanes and the
// scroll and zoom strips, every row with its header elements, the tick and pixel conversion,
// zoom and scroll. It reads and writes the view fields the track master stores with the song;
// the window only hands in its client rectangle and repaints when told.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/geometry.h"

class TSequencer;
class TTrackMaster;
class TTrackObject;

namespace song {

struct ArrangementSettings;

inline constexpr KRect kAbsentRect{-1, -1, -1, -1};
inline constexpr int32_t kToolbarButtons = 12;
inline constexpr int32_t kControlElements = 26;
// The control element that refers to nothing and is never hit.
inline constexpr int32_t kNoControlElement = 13;

inline constexpr int32_t kMinHorzZoom = 1;
inline constexpr int32_t kMaxHorzZoom = 100000;
inline constexpr int32_t kMinVertZoom = 10;
inline constexpr int32_t kMaxVertZoom = 2000;

// Where a row and its header controls lie; an element the row does not show is kAbsentRect.
struct RowLayout {
    TTrackObject* Object = nullptr;
    int32_t Depth = 0;
    KRect RowRect, LaneRect;
    KRect HeaderRect = kAbsentRect, NameRect = kAbsentRect, SelectRect = kAbsentRect, MuteRect = kAbsentRect,
          SoloRect = kAbsentRect, RecordRect = kAbsentRect, VolumeRect = kAbsentRect, PanRect = kAbsentRect,
          AmpRect = kAbsentRect, EditorButtonRect = kAbsentRect, OutChannelRect = kAbsentRect,
          InChannelRect = kAbsentRect, InPortRect = kAbsentRect, PortRect = kAbsentRect, RecordSourceRect = kAbsentRect;
    KRect LoopRect;
    bool LoopVisible = false;
};

inline bool Shown(const KRect& r) { return r.Right != -1; }

struct BarEntry {
    int32_t Start = 0;
    int32_t X = 0;
    int32_t Bar = 0;
    int32_t Width = 0;
    int32_t MidX = 0;
    int32_t EndX = 0;
};

// The header fonts whose text sizes set the button size and the header width.
struct HeaderFonts {
    FontSpec Track;
    FontSpec Folder{"Arial", 8, fsBold};
};

class ArrangementLayout {
public:
    ArrangementLayout(TTrackMaster& master);
    ArrangementLayout(const ArrangementLayout&) = delete;
    ArrangementLayout& operator=(const ArrangementLayout&) = delete;

    TTrackMaster& Master() const { return master_; }
    TSequencer& Sequencer() const;
    ArrangementSettings& View() const;

    // Test seam: the canvas that measures the header fonts; null behaves as a failed screen context.
    void SetMeasureCanvas(TCanvas* canvas) { measure_ = canvas; }
    void SetFonts(const HeaderFonts& fonts) { fonts_ = fonts; }
    const HeaderFonts& Fonts() const { return fonts_; }

    // Lays out again when the rectangle differs from the stored one.
    void SetBounds(const KRect& client);
    const KRect& Bounds() const { return client_; }
    void UpdateLayout();
    // Lays out again when track objects were freed since the last layout (a song cleared for an
    // import, say, before the views hear of it): their rows would point at nothing.
    void EnsureCurrent();

    int32_t TickToX(int32_t tick) const;
    int32_t XToTick(int32_t x) const;

    // Clamped into range, never refused; every change asks for a repaint.
    void SetHorzZoom(int32_t value);
    void SetVertZoom(int32_t value);
    void SetScrollTick(int32_t value);
    void SetScrollY(int32_t value);
    void ScrollRight(float f);
    void ScrollLeft(float f);
    void ScrollDown(float f);
    void ScrollUp(float f);
    // Takes the stored fields (after a song load) and derives the scales again.
    void ReadView();

    float TicksPerPixel() const { return ticksPerPixel_; }
    float PixelsPerTick() const { return pixelsPerTick_; }
    // Test seam: the row height factor the layout last took.
    float RowFactor() const { return rowFactor_; }

    // Called whenever a zoom or scroll change wants a repaint.
    std::function<void()> OnInvalidate;

    // Layout results.
    KRect Toolbar, HeaderColumn, Lanes, TrackArea, ClipLanes, VertStrip, HorzStrip;
    KRect VertTrack, VertThumb, HorzTrack, HorzThumb;
    KRect ToolbarButtons[kToolbarButtons]{};
    // Scroll up, scroll down, vertical zoom in/out, vertical commands, scroll left, scroll right,
    // horizontal zoom in/out, horizontal commands, zoom-and-scroll commands.
    KRect ScrollUpButton, ScrollDownButton, VertZoomInButton, VertZoomOutButton, VertCommandsButton;
    KRect ScrollLeftButton, ScrollRightButton, HorzZoomInButton, HorzZoomOutButton, HorzCommandsButton,
        ZoomScrollButton;
    int32_t ButtonSize = 16;
    int32_t HeaderWidth = 180;
    int32_t MinRowHeight = 21;
    int32_t LoopStartX = 0, LoopEndX = 0;
    int32_t LeftTick = 0, RightTick = 0, VisibleTicks = 0;
    int32_t ScrollTickRange = 0, ScrollYRange = 0;
    std::vector<RowLayout> Rows;
    // Keeps its capacity between layouts; BarCount entries are valid.
    std::vector<BarEntry> Bars;
    int32_t BarCount = 0;

    // The rectangle a control element refers to, in the mouse's hit order.
    const KRect& ControlElement(int32_t index) const;
    // The first control element under the point, or -1.
    int32_t HitControl(int32_t x, int32_t y) const;
    const RowLayout* RowOf(const TTrackObject* object) const;
    int32_t SongEnd() const;

private:
    void MeasureHeader();
    void LayoutRows();
    void LayoutRow(TTrackObject& object, int32_t depth, int32_t x, int32_t& y, int32_t& total);
    void HeaderElements(RowLayout& row, bool folder) const;
    void BuildBars();
    void Invalidate();
    void DeriveHorzScale();

    TTrackMaster& master_;
    TCanvas* measure_ = nullptr;
    HeaderFonts fonts_;
    KRect client_{};
    bool laidOut_ = false;
    uint64_t freedAtLayout_ = 0;
    float ticksPerPixel_ = 5.12f;
    float pixelsPerTick_ = 1.0f / 5.12f;
    float rowFactor_ = 2.0f;
    int32_t tpqn_ = 0;
};

} // namespace song
