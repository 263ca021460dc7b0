#pragma once

// The controller lane under the piano roll: one kind of continuous data of a clip (velocity,
// controllers, pressure, program, bend, RPN/NRPN) drawn as bars from a baseline, edited by
// freehand drawing, erasing, loop selection and straight ramps; and the legend of its values.

#include <cstdint>
#include <vector>

#include "views/bar_view.h"

struct TEventRecord;
class TCustomEventList;

namespace views {
// Lane kinds that are not MIDI status bytes.
inline constexpr int32_t kKindRpn = 20;
inline constexpr int32_t kKindNrpn = 21;
inline constexpr int32_t kKindTempo = 81;
inline constexpr int32_t kKindVelocity = 144;
inline constexpr int32_t kKindBend = 224;
} // namespace views

class TCustomControllerWindow : public TBarViewWindow {
public:
    void Recalculate() override;
    void MouseDown(const views::MouseEvent& e) override;
    void MouseMove(const views::MouseEvent& e) override;
    void MouseUp(const views::MouseEvent& e) override;

    void SetControllerKind(int32_t kind);
    void SetControllerNumber(int32_t number);
    void ClampValue(double& value) const;
    void SetStartValue(double value);
    void SetCurrentValue(double value);
    void SetEndValue(double value);
    double ValueAtY(int32_t y) const;
    // The y of a value: the inverse of ValueAtY.
    double YOfValue(double value) const;
    void SnapshotLane() { FSnapshotTaken = true; }
    views::MouseEvent ClampedToClient(const views::MouseEvent& e) const;
    void StartLinePreview(const views::MouseEvent& e);
    void StartFreehandPreview(const views::MouseEvent& e);
    void PaintLinePreview(TCanvas& canvas);
    void PaintFreehandPreview(TCanvas& canvas);

    std::vector<TPoint> Trail;
    bool FreehandActive = false;
    bool LineActive = false;
    int32_t LineStartX = 0, LineStartY = 0, LineEndX = 0, LineEndY = 0;
    int32_t ValueMin = 0;
    int32_t ValueMax = 127;
    double CurrentValue = 0, StartValue = 0, EndValue = 0;
    double PixelsPerValue = 1, ValuesPerPixel = 1, LaneHeight = 128, TopOffset = 0, Baseline = 128;
    int32_t ControllerKind = 176;
    int32_t ControllerNumber = 0;
    TTrackClip* GestureClip = nullptr;

protected:
    bool FSnapshotTaken = false;
};

class TControllerWindow : public TCustomControllerWindow {
public:
    TControllerWindow();
    ~TControllerWindow() override;

    void Recalculate() override;
    void PaintContent(TCanvas& canvas) override;
    void MouseDown(const views::MouseEvent& e) override;
    void MouseMove(const views::MouseEvent& e) override;
    void MouseUp(const views::MouseEvent& e) override;

    virtual void InsertEventAtMouse(bool sorted);
    void UpdateMouseInfo(bool describe);

    // "CTRLPRECISION": every how many ramp steps an event is written; the toolbar sets it.
    int32_t Precision = 4;
    TEventRecord* Scratch = nullptr;
    // Seam of the clip's context menu.
    std::function<void(TTrackClip&, int32_t x, int32_t y)> OnClipMenu;

private:
    TCustomEventList* ListOf(TTrackClip* clip) const;
    void DeleteLane(TCustomEventList& list, TTrackClip& clip, int32_t songFrom, int32_t songTo);
    // The lane's events from the down tick (exclusive) to the move tick (inclusive).
    void DeleteFromDownToMove(TCustomEventList& list, TTrackClip& clip);
    bool Shows(const TEventRecord& e) const;
    void Ramp(TCustomEventList& list);
    void VelocityLine(TCustomEventList& list, TTrackClip& clip);
    void FinishGesture(TCustomEventList& list, TTrackClip& clip);
};

class TControllerLegend : public TCustomControllerWindow {
public:
    void PaintContent(TCanvas& canvas) override;
};

namespace views {
// The five value labels of a lane kind, top to bottom; "?" for an unknown kind.
const char* const* LegendLabels(int32_t kind);
} // namespace views
