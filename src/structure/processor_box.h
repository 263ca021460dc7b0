#pragma once

// The box that stands for one module on the design canvas: it draws the caption, picture and
// port squares, moves its module (and the other selected ones) when dragged, connects two
// ports by a drag from one square to another and offers the module's and the ports' commands.
// It holds no design data: position and flags live in the module.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "platform/canvas.h"
#include "structure/designer_look.h"

class TSPBAse;
class TSPStructureEditor;

namespace sct {

struct TPortSquare {
    KRect Rect;
    bool IsInput = false;
    int16_t Index = 0;
};

enum MouseButton : uint8_t { kButtonLeft, kButtonRight, kButtonMiddle };

// Box menu command codes, as the menu items' tags carry them.
enum BoxCommand : int32_t {
    kCmdProperties = 2,
    kCmdDelete = 3,
    kCmdDuplicate = 4,
    kCmdMute = 5,
    kCmdSolo = 6,
    kCmdMultiVoice = 7,
    kCmdSaveAs = 8,
    kCmdAutoCaption = 20,
    kCmdControlsDisconnected = 21,
    kCmdControlsAll = 22,
    kCmdHelp = 23,
    kCmdWebAddress = 24,
    kCmdCreateControl = 50,
    kCmdPortMute = 51,
    kCmdPortProperties = 52,
};

inline constexpr int32_t kMinBoxWidth = 55;
inline constexpr int32_t kMinPictureBoxHeight = 40;
inline constexpr int32_t kDuplicateOffset = 18;
inline constexpr int32_t kCustomDuplicateOffset = 16;
inline constexpr int32_t kControlLeftOffset = 85;
inline constexpr int32_t kControlSpacing = 18;
inline constexpr int32_t kFaderType = 26;

} // namespace sct

class TSignalProcessorControl {
public:
    TSignalProcessorControl(TSPStructureEditor& Canvas, TSPBAse& Processor);

    TSPBAse& Processor() const { return *FProcessor; }
    int32_t ProcessorID() const { return FProcessorID; }
    TSPStructureEditor& Canvas() const { return *FCanvas; }

    // Position in view coordinates: the stored position less the canvas's scroll positions.
    int32_t Left() const;
    int32_t Top() const;
    int32_t Width = 25;
    int32_t Height = 25;
    KRect BoundsRect() const { return Bounds(Left(), Top(), Width, Height); }

    // Sizes the box and lays out its port squares for the look and the canvas's text metrics.
    void Layout(TCanvas& Canvas, const sct::DesignerLook& Look);
    // Paints the box in box coordinates (after Layout).
    void DrawBox(TCanvas& Canvas, const sct::DesignerLook& Look);
    // Test seam: tests find a box's ports to click on them.
    const std::vector<sct::TPortSquare>& PortSquares() const { return FSquares; }
    // The first square that strictly contains the point (box coordinates), or none.
    const sct::TPortSquare* FindPortAt(int32_t X, int32_t Y) const;
    // The wire end of a port in view coordinates; false for a port without a square.
    bool GetPortAnchor(int16_t Port, bool Input, TPoint& Point) const;
    void MoveBy(int32_t Dx, int32_t Dy);
    void SelectOnly();

    // ---- mouse, in box coordinates ----
    void MouseDown(sct::MouseButton Button, int32_t X, int32_t Y);
    void MouseMove(bool LeftHeld, bool RightHeld, int32_t X, int32_t Y);
    void MouseUp(sct::MouseButton Button, int32_t X, int32_t Y);
    void DoubleClick() { EditProperties(); }

    // ---- menus and commands ----
    std::unique_ptr<TMenuItemModel> BuildBoxMenu();
    std::unique_ptr<TMenuItemModel> BuildPortMenu(bool Input);
    void MenuItemClick(const TMenuItemModel& Item);
    bool EditProperties();
    void Duplicate();
    void DuplicateCustomProcessor();
    void CreateInputControls(bool All);
    void CreateControl(int16_t Input);
    // Joins the pressed port to Port of Target as a drag between them does.
    void Connect(TSignalProcessorControl& Target, const sct::TPortSquare& Port);

    std::string Hint;
    std::string StoredHint;
    sct::TPortSquare PressedPort;
    TPoint PressPoint;
    bool Pressed = false;
    bool Connecting = false;

private:
    TSPBAse* MakeControlFor(int16_t Input, int32_t X, int32_t Y);

    TSPStructureEditor* FCanvas;
    TSPBAse* FProcessor;
    int32_t FProcessorID;
    std::vector<sct::TPortSquare> FSquares;
    int32_t FInWidth = 0;
    int32_t FOutWidth = 0;
    int32_t FLedWidth = 0;
    int32_t FHeaderHeight = 0;
    int32_t FFirstRow = 0;
    // The module picture and the voice lamp, decoded when their file changes: a box paints
    // with every paint of the canvas.
    struct Picture {
        std::vector<uint8_t> Source;
        TBitmap Bitmap;
        bool Shown = false;
        void Take(const std::vector<uint8_t>& Bytes, const std::string& Extension);
    };
    Picture FPicture;
    Picture FLamp;
    bool FPictureTransparent = true;
};
