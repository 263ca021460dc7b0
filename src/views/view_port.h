#pragma once

// The frame of one editor view: lane, legend, toolbar, info bar and time bar kept in step
// for scrolling and zoom, and bound to one sequencer and clip. The scroll bars are models
// here; the widget frame shows them.

#include <cstdint>
#include <functional>
#include <memory>

#include "views/notation_window.h"
#include "views/time_bar.h"

namespace views {
struct ScrollModel {
    int32_t Position = 0;
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t LargeChange = 10;
    int32_t SmallChange = 1;
    bool Visible = true;
};
} // namespace views

class TCustomViewPort {
public:
    using TPortEvent = std::function<void(TCustomViewPort*)>;
    virtual ~TCustomViewPort() = default;

    virtual void ZoomChanged() {}
    virtual void HorzScrolled() {}
    virtual void VertScrolled() {}
    virtual void HorzZoomIn() { SetHorzZoom(HorzZoom + HorzZoom * 0.05); }
    virtual void HorzZoomOut() { SetHorzZoom(HorzZoom - HorzZoom * 0.05); }
    virtual void VertZoomOut() { SetVertZoom(VertZoom - VertZoomStep); }
    virtual void VertZoomIn() { SetVertZoom(VertZoom + VertZoomStep); }
    virtual void ApplyZoom() {}
    virtual void InvalidateParts() {}
    virtual void ReadLayout() {}

    void SetHorzZoom(double value);
    void SetVertZoom(double value);
    // What the scroll bars and their zoom buttons call.
    void HorzScrollTo(int32_t position);
    void VertScrollTo(int32_t position);
    void HorzZoomButton(bool in);
    void VertZoomButton(bool in);

    TPortEvent OnHorzZoomOut, OnHorzZoomIn, OnVertZoomOut, OnVertZoomIn, OnHorzScroll, OnVertScroll;
    double VertZoom = 12.0;
    double HorzZoom = 1.0;
    double VertZoomStep = 1.0;
    int32_t ScrollBarSize = 18;
    views::ScrollModel HorzBar, VertBar;
    // Tells the widget frame that the scroll bars changed.
    std::function<void()> OnScrollBarsChanged;
};

class TSequencerViewPort : public TCustomViewPort, public song::SequencerView {
public:
    TSequencerViewPort();
    ~TSequencerViewPort() override;

    virtual void PrepareView() {}
    virtual void CreateParts();
    virtual void SongChanged();
    virtual void PositionChanged();
    virtual void LoopChanged();
    virtual void TransportChanged();
    virtual void OptionsChanged();
    void HorzScrolled() override;
    void VertScrolled() override;
    void ApplyZoom() override;
    void InvalidateParts() override;
    void ViewMessage(uint32_t message, intptr_t wparam, intptr_t lparam) override;

    void SetSequencer(TSequencer* seq);
    void SetClipNumber(int32_t number);
    TSequencer* Sequencer() const { return FSequencer; }
    int32_t ClipNumber() const { return FClipNumber; }

    TBarViewWindow* Lane() const { return FLane.get(); }
    TBarViewWindow* LegendPart() const { return FLegend.get(); }
    TBarViewToolbar* Toolbar() const { return FToolbar.get(); }
    TBarViewInfoBar* InfoBarPart() const { return FInfoBar.get(); }
    TBarViewTimeBar* TimeBar() const { return FTimeBar.get(); }

    TPortEvent OnPositionChanged;

protected:
    // The part factories a concrete view port replaces before CreateParts.
    std::function<std::unique_ptr<TBarViewWindow>()> MakeLane, MakeLegend;
    virtual void SetVertRange() {}
    void FirstTickChanged(TCustomBarView* part);
    void VertPosChanged(TCustomBarView* part);

    TSequencer* FSequencer = nullptr;
    int32_t FClipNumber = -1;
    std::unique_ptr<TBarViewWindow> FLane, FLegend;
    std::unique_ptr<TBarViewToolbar> FToolbar;
    std::unique_ptr<TBarViewInfoBar> FInfoBar;
    std::unique_ptr<TBarViewTimeBar> FTimeBar;
};

class TNotationView : public TSequencerViewPort {
public:
    TNotationView();
    TNotationWindow* NoteWindow() const { return static_cast<TNotationWindow*>(FLane.get()); }

protected:
    void SetVertRange() override;
};
