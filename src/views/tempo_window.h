#pragma once

// The tempo lane: the song's tempo map as a step line over the bar grid, edited with the
// controller lane's gestures on song ticks (draw, erase, ramp, loop selection with Shift).

#include <cstdint>

#include "views/controller_window.h"
#include "views/view_port.h"

class TTempoList;

class TCustomTempoWindow : public TCustomControllerWindow {
public:
    TCustomTempoWindow();
    // The y of a tempo in hundredths of a BPM, on the painted scale.
    int32_t YOfTempo(double tempo) const;
};

class TTempoWindow : public TCustomTempoWindow {
public:
    TTempoWindow();

    void PaintContent(TCanvas& canvas) override;
    void MouseDown(const views::MouseEvent& e) override;
    void MouseMove(const views::MouseEvent& e) override;
    void MouseUp(const views::MouseEvent& e) override;

    void InsertTempoAtMouse();
    // The ramp's step in ticks for a distance, from the song's resolution.
    static double RampStep(int32_t distance, int32_t ticksPerQuarter);

private:
    TTempoList* Tempos() const;
    void DeleteTempos(int32_t from, int32_t to);
    void Ramp();
    void FinishGesture();
};

class TTempoLegend : public TCustomTempoWindow {
public:
    void PaintContent(TCanvas& canvas) override;
};

// The tempo lane's view port: no clip, song ticks throughout.
class TTempoView : public TSequencerViewPort {
public:
    TTempoView();
    // Test seam: the tempo lane, to drive and read it.
    TTempoWindow* TempoLane() const { return static_cast<TTempoWindow*>(FLane.get()); }
    // Test seam: the tempo legend, to drive and read it.
    TTempoLegend* TempoLegend() const { return static_cast<TTempoLegend*>(FLegend.get()); }
};
