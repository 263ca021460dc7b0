#pragma once

// The drawn box of one card in the rack area: caption, connectors with their port names, the
// volume and pan bars and the activity lamp. Qt-free: it paints on a TCanvas and takes the
// mouse in its own coordinates; the rack window only forwards both.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "rack/synth.h"

class TRizudUdivPanel;

namespace rack {

enum ConnectorSide : uint8_t { kOutputSide = 0, kInputSide = 1 };
enum ConnectorKind : uint8_t { kAudioConnector = 0, kMidiConnector = 1 };

struct PanelConnector {
    KRect Rect;
    uint8_t Side = kOutputSide;
    int32_t Port = 0;
    uint8_t Kind = kAudioConnector;
};

enum PanelButton : uint8_t { kLeftButton, kRightButton };

// The rack area the boxes sit in, as the window shows it. Each may stay empty (headless).
struct PanelArea {
    // The area's scrolled origin (Left, Top) and its scroll range (Right, Bottom).
    std::function<KRect()> ScrollRange;
    // The area must be painted again (wires moved, a wire is being dragged).
    std::function<void()> Invalidate;
    std::function<void(TRizudUdivPanel& Panel)> BringToFront;
    // The card menu at the point in the panel's coordinates.
    std::function<void(TRizudUdivPanel& Panel, int32_t X, int32_t Y)> ShowCardMenu;
    // The hint text shown at the point in the panel's coordinates.
    std::function<void(const std::string& Text, int32_t X, int32_t Y)> ShowHint;
    // A card without an editor of its own is shown in the card parameters window.
    std::function<void(TDSPPLuginX& Card)> ShowParametersWindow;
};

// The port name a box shows beside a connector: the name the card gave the port's channel.
std::string PortLabel(const TDSPPLuginX& Card, bool Input, bool Midi, int32_t Port);

// Values a round up to a multiple of 4 and floor to one.
constexpr int32_t RoundUpTo4(int32_t V) { return (V + 3) & ~3; }
constexpr int32_t FloorTo4(int32_t V) { return V & ~3; }

} // namespace rack

class TRizudUdivPanel {
public:
    static constexpr int32_t kInitialWidth = 62, kInitialHeight = 38;
    static constexpr int32_t kConnectorSize = 7, kConnectorStep = 12;
    static constexpr int32_t kRecordOpcode = 8047;
    static constexpr const char* kTitleSample = "jklqQWMNIixy";

    TRizudUdivPanel(TSynth& Rack, TRizudUdivRecord& Record, rack::PanelArea& Area);

    TSynth& Rack() const { return rack_; }
    TRizudUdivRecord& Record() const { return record_; }
    TDSPPLuginX* Card() const { return record_.Card(); }
    int32_t CardId() const;

    // Position in the rack area's coordinates and size.
    int32_t Left = 0, Top = 0, Width = kInitialWidth, Height = kInitialHeight;
    KRect BoundsRect() const { return Bounds(Left, Top, Width, Height); }

    void MarkLayoutDirty();
    bool LayoutDirty() const { return layoutDirty_; }
    // Recomputes size and connectors when dirty; the canvas measures the texts.
    void Layout(TCanvas& Canvas);
    // Paints the box in its own coordinates; only what it shows of the card is read under the
    // process-wide lock.
    void Paint(TCanvas& Canvas);
    // Test seam: tests read the laid-out title's height.
    int32_t TitleHeight() const { return titleHeight_; }
    // Test seam: tests read where the box's connectors were laid out.
    const std::vector<rack::PanelConnector>& Connectors() const { return connectors_; }

    const rack::PanelConnector* ConnectorAt(int32_t X, int32_t Y) const;
    // The point a wire ends at, in the rack area's coordinates.
    TPoint ConnectorAnchor(uint8_t Side, int32_t Port, uint8_t Kind) const;
    void OpenEditor(int32_t Page);
    void SetBarValue(int32_t Bar, int32_t X);

    void MouseDown(rack::PanelButton Button, int32_t X, int32_t Y);
    void MouseMove(int32_t X, int32_t Y);
    void MouseUp(rack::PanelButton Button, int32_t X, int32_t Y);
    // Ends a drag without its drop: nothing it would have changed is changed.
    void CancelDrag();
    void DoubleClick() { OpenEditor(-1); }

    bool Connecting() const { return connecting_; }
    // The wire being dragged, in the rack area's coordinates.
    TPoint DragFrom() const { return dragFrom_; }
    TPoint DragTo() const { return dragTo_; }
    std::string Hint;

private:
    void ChooseColours();
    // What the box shows of the card, read at once.
    struct PanelValues {
        bool Inactive = false, Active = false, Sounding = false;
        float Bars[2] = {0.0f, 0.0f};
    };
    void PaintBar(TCanvas& Canvas, int32_t Bar, float Value);
    void PaintLamp(TCanvas& Canvas, const PanelValues& Values);
    bool Inactive() const;

    TSynth& rack_;
    TRizudUdivRecord& record_;
    rack::PanelArea& area_;
    bool layoutDirty_ = true;
    bool buttonDown_ = false;
    int32_t grabX_ = 0, grabY_ = 0;
    int32_t draggingBar_ = -1;
    bool connecting_ = false;
    rack::PanelConnector start_;
    TPoint dragFrom_, dragTo_;
    std::vector<rack::PanelConnector> connectors_;
    int32_t titleHeight_ = 0;
    PanelValues values_;
    TColor box_ = clBtnFace, text_ = clBlack, light_ = clWhite, dark_ = clGray;
    int32_t shade_ = 0, frames_ = 0;
};
