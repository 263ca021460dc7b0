#pragma once

// The base of every clip-editor surface: a control bound to one sequencer and one clip, and
// the time axis that maps song ticks to pixels. Qt-free: mouse input comes as plain records,
// painting goes to a TCanvas, and the widget that hosts a control hears its invalidates.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "song/sequencer.h"
#include "song/track_master.h"

class TTrackClip;
class TBarViewInfoBar;
class TBarViewTimeBar;
class TBarViewToolbar;

namespace views {

// Shift-state bits of a mouse record.
enum : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };
// Mouse buttons; DragButton uses kNoButton for "no drag".
enum : uint8_t { kLeft = 0, kRight = 1, kMiddle = 3, kNoButton = 2 };
enum class Cursor : uint8_t { Arrow, SizeWE, SizeNS, Forbidden };

struct MouseEvent {
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Button = kLeft;
    uint8_t Shift = 0;
};

// Rounding of the views: to the nearest integer, halves to even.
int32_t RoundEven(double value);

// What the views need of the sequencer beyond its own operations.
TTrackMaster* MasterOf(TSequencer* seq);
int32_t SongEnd(TSequencer& seq);
int32_t SnapTime(TSequencer& seq, int32_t tick);
int32_t NearestBeat(TSequencer& seq, int32_t tick);
int32_t NextBeat(TSequencer& seq, int32_t tick);
void Locate(TSequencer& seq, double tick);
void SetLoopRange(TSequencer& seq, int32_t a, int32_t b);
void SelectOnlyClip(TSequencer& seq, TTrackClip& clip);
void UpdateEventSelection(TTrackClip& clip);
void ExtendLoopToSelection(TSequencer& seq, TTrackClip& clip);
// What a view does for each of the sequencer's view messages; unset entries ignore theirs.
struct ViewMessageHandlers {
    std::function<void()> Options, Loop, Song, Position, State, Transport;
};
void DispatchViewMessage(uint32_t message, const ViewMessageHandlers& handlers);

// "C5 - 60" style name of a key as the info bar shows it.
std::string KeyText(int32_t key);

} // namespace views

class TSequencerControl : public song::SequencerView {
public:
    TSequencerControl() = default;
    ~TSequencerControl() override;
    TSequencerControl(const TSequencerControl&) = delete;
    TSequencerControl& operator=(const TSequencerControl&) = delete;

    virtual void SetSequencer(TSequencer* seq);
    virtual void UpdateRegistration();
    virtual void UpdateControls() {}
    virtual int32_t SongToClipTick(int32_t tick);
    virtual int32_t ClipToSongTick(int32_t tick);
    virtual void ClipChanged() { Invalidate(); }
    virtual void Recalculate() { Invalidate(); }
    virtual void SongModified()
    {
        Recalculate();
        Invalidate();
    }
    virtual void SequencerUpdated() { SongModified(); }
    virtual void PositionChanged() {}
    virtual void LoopChanged() { SongModified(); }
    virtual void OptionsChanged();
    virtual void Refresh() { Invalidate(); }

    void ViewMessage(uint32_t message, intptr_t wparam, intptr_t lparam) override;

    TTrackClip* GetClip();
    void SetClipId(int32_t id);
    bool HasClip() { return GetClip() != nullptr; }
    void MakeClipTrackCurrent();
    TSequencer* Sequencer() const { return FSequencer; }
    int32_t ClipId() const { return FClipId; }

    // Size in pixels; a resize recalculates.
    void SetBounds(int32_t width, int32_t height);
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

    virtual void MouseDown(const views::MouseEvent& e);
    virtual void MouseMove(const views::MouseEvent& e) { (void)e; }
    virtual void MouseUp(const views::MouseEvent& e);
    virtual void Paint(TCanvas& canvas) { (void)canvas; }

    void Invalidate();
    void SetCursor(views::Cursor c);

    bool RegisterSeqControl = false;
    uint8_t ShiftState = 0;
    uint8_t DragButton = views::kNoButton;
    bool LeftDown = false;
    bool RightDown = false;
    bool DoubleBuffered = true;
    int32_t InvalidateCount = 0;
    views::Cursor CurrentCursor = views::Cursor::Arrow;
    std::string Hint;
    std::function<void()> OnInvalidate;
    std::function<void(views::Cursor)> OnCursor;

protected:
    TSequencer* FSequencer = nullptr;
    int32_t FClipId = 0;
    TTrackClip* FClip = nullptr;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FRegistered = false;
};

class TCustomBarView : public TSequencerControl {
public:
    using TBarEvent = std::function<void(TCustomBarView*)>;

    virtual void CreatePositionMarker(bool follow);
    virtual void SelectLoopFromDrag(int32_t mode);
    virtual void EditModeChanged();
    virtual void PaintContent(TCanvas& canvas) = 0;
    virtual void PaintLoop(TCanvas& canvas);

    void Recalculate() override;
    void PositionChanged() override;
    void Paint(TCanvas& canvas) override { PaintContent(canvas); }
    void MouseDown(const views::MouseEvent& e) override;
    void MouseMove(const views::MouseEvent& e) override;
    void MouseUp(const views::MouseEvent& e) override;

    void SetFirstTick(int32_t tick);
    void SetHorzZoom(double pixelsPerTick);
    double PixelsPerTickAt(double zoom) const;
    void SetVertZoom(double zoom);
    void SetVertPos(int32_t pos);
    void SetEditMode(uint8_t mode);
    void SetInfoBar(TBarViewInfoBar* bar) { FInfoBar = bar; }
    TBarViewInfoBar* InfoBar() const { return FInfoBar; }
    int32_t GetLastTick() const { return LastTick; }
    void ClampTick(double& tick);
    void SetDownTick(double t);
    void SetMoveTick(double t);
    void SetUpTick(double t);
    double TickAtX(int32_t x) const;
    int32_t XOfTick(double tick) const;
    std::string TickToBarText(int32_t tick);

    // The position marker as a model: its place and whether it shows.
    bool HasMarker() const { return FMarkerTag != 0; }
    bool MarkerFollows() const { return FMarkerTag == 1; }
    bool MarkerVisible = false;
    int32_t MarkerLeft = 0;
    void MarkerMouseDown(int32_t x);
    void MarkerMouseMove(int32_t x);
    void MarkerMouseUp() { FMarkerDragging = false; }

    std::unique_ptr<TundoRedo> UndoStep;
    double VisibleTicks = 0;
    double PixelsPerTick = 1.0;
    double TicksPerPixel = 1.0;
    int32_t LastTick = 0;
    int32_t FirstTick = 0;
    double HorzZoom = 1.0;
    int32_t VertPos = -1;
    double VertZoom = 1.0;
    int32_t MoveTick = 0, DownTick = 0, UpTick = 0;
    double MoveTickF = 0, DownTickF = 0, UpTickF = 0;
    uint8_t EditMode = 0;
    uint8_t GestureMode = 0;
    TBarEvent OnVertPosChanged;
    TBarEvent OnFirstTickChanged;
    bool Editing = false;
    bool Moved = false;
    bool OverNote = false;
    bool ShadeUp = false;
    bool FireVertPosChanged = true;
    bool FireFirstTickChanged = true;

protected:
    TBarViewInfoBar* FInfoBar = nullptr;
    int32_t FMarkerTag = 0;
    int32_t FMarkerStartX = 0;
    int32_t FMarkerStartTick = 0;
    bool FMarkerDragging = false;
};

class TBarViewWindow : public TCustomBarView {
public:
    void PaintContent(TCanvas& canvas) override;
    void ShadeBeforeClip(TCanvas& canvas, TTrackClip& clip);

    TBarViewWindow* Partner = nullptr;
    TBarViewWindow* Legend = nullptr;
    TBarViewToolbar* Toolbar = nullptr;
    TBarViewTimeBar* TimeBar = nullptr;

protected:
    void PaintGrid(TCanvas& canvas);
};

namespace views {
// Colours of the views: what the colour set keeps, with the theme's remaining entries.
struct ViewColours {
    TColor Background = RGB(255, 255, 255);
    int32_t ViewShade = 0;
    TColor Notes = RGB(0, 128, 255);
    TColor NotePress = RGB(255, 0, 0);
    TColor MajorLines = RGB(128, 128, 128);
    TColor MinorLines = RGB(200, 200, 200);
    TColor NoteEdge = clBlack;
    TColor NoteTopLeft = clWhite;
    TColor NoteBottomRight = RGB(90, 90, 90);
    int32_t NoteBorderShade = 0;
    int32_t NoteShade = 0;
    int32_t TimelineShade = 0;
    TColor Panel = RGB(240, 240, 240);
    TColor FontColour = clBlack;
    TColor EbonyKeys = clBlack;
    TColor LegendBackground = clWhite;
    // Percent shades across the legend's rows and across its black keys; 0 is solid.
    int32_t LegendShade = 0;
    int32_t EbonyShade = 0;
    TColor LegendText = clBlack;
    TColor TempoLine = RGB(0, 0, 160);
    TColor ControllerBars = RGB(0, 0, 160);
};
// From the global colour set when there is one.
ViewColours CurrentColours();
// The "xDrawNotesBorder" setting of section GDI; tests may set it.
extern bool DrawNotesBorder;
} // namespace views
