#pragma once

// The drawing surface of a design window: one design level, every module as a box and every
// connection as a straight wire. It selects with a rubber band, finds and deletes wires, adds
// modules from its palette menu and from module files, and copies and pastes. Everything that
// changes the design goes through the level and its master; the canvas keeps only its boxes
// and the wire records it rebuilds at every paint.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "platform/canvas.h"
#include "structure/designer_look.h"
#include "structure/processor_box.h"

class TSPBAse;
class TSPList;
class TSPMaster;

namespace sct {

inline constexpr int32_t kCanvasExtent = 8192;

struct TWireRecord {
    TPoint Destination; // the input end
    TPoint Source;      // the output end
    TSPBAse* SourceProcessor = nullptr;
    int16_t SourceOutput = 0;
    TSPBAse* DestinationProcessor = nullptr;
    int16_t DestinationInput = 0;
    std::string Hint;
    // False when an end has no port square to end at; such a wire is drawn to the box edge.
    bool HitTestable = true;
};

// The wire under a point (canvas coordinates): the first record in list order whose stepped
// walk passes within two pixels, or none.
const TWireRecord* FindWireIn(const std::vector<TWireRecord>& Wires, int32_t X, int32_t Y);

} // namespace sct

class TSPStructureEditor {
public:
    TSPStructureEditor();
    ~TSPStructureEditor();

    void Bind(TSPList* Level, TSPMaster* Master);
    TSPList* Level() const { return FLevel; }
    TSPMaster* Master() const { return FMaster; }

    void Rebuild();
    void CreateMissingBoxes();
    void FreeBoxes();
    void RepaintBoxes() { Invalidate(); }
    TSignalProcessorControl* BoxOf(const TSPBAse& Processor) const;
    // Boxes from back to front.
    const std::vector<std::unique_ptr<TSignalProcessorControl>>& Boxes() const { return FBoxes; }
    void BringToFront(TSignalProcessorControl& Box);
    // The front box whose rectangle holds the view point (right and bottom edges excluded).
    TSignalProcessorControl* BoxAt(int32_t X, int32_t Y) const;
    // The first module of the level whose box holds the view point, edges included.
    TSPBAse* FindProcessorAt(int32_t X, int32_t Y) const;
    void DeselectAll();

    // ---- painting ----
    // Sizes every box for the canvas's text metrics; the wires need their port squares.
    void LayoutBoxes(TCanvas& Canvas);
    // Background, wires and rubber band of the visible part (view coordinates).
    void CanvasPaint(TCanvas& Canvas, int32_t ViewWidth, int32_t ViewHeight);
    void DrawWires(TCanvas& Canvas, const sct::DesignerLook& Look);
    const std::vector<sct::TWireRecord>& Wires() const { return FWires; }
    const sct::TWireRecord* FindWireAt(int32_t X, int32_t Y) const { return sct::FindWireIn(FWires, X, Y); }
    std::function<sct::DesignerLook()> LookSource = &sct::CurrentDesignerLook;
    TColor Color = clBlack;

    // ---- mouse on the free surface, view coordinates ----
    void MouseDown(sct::MouseButton Button, int32_t X, int32_t Y);
    void MouseMove(bool ButtonHeld, int32_t X, int32_t Y);
    void MouseUp(int32_t X, int32_t Y);
    void SelectInRubberBand();

    // ---- menus and commands ----
    std::unique_ptr<TMenuItemModel> BuildPopupMenu();
    std::unique_ptr<TMenuItemModel> BuildWireMenu(const sct::TWireRecord& Wire);
    void DeleteSelectedWire();
    void PaletteItemClick(const TMenuItemModel& Item);
    void OpenModuleClick();
    void LibraryItemClick(const TMenuItemModel& Item);
    void SetPortSizeClick(const TMenuItemModel& Item);
    void ShowDesignerColorsClick();
    void ColorPresetClick(const TMenuItemModel& Item);
    void ClearDescriptionsClick();
    void CopyClick();
    void PasteClick();
    // Shows Menu at the pointer: fires the notification, keeps the menu and hands it on.
    void ShowMenu(std::unique_ptr<TMenuItemModel> Menu);
    void MarkModified();

    // Scroll positions, set by the window.
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;
    KRect RubberBand{-1, -1, -1, -1};
    TPoint PressPoint;
    TSPBAse* ConnectionSource = nullptr;
    bool ButtonPressed = false;
    bool RubberBandActive = false;
    bool CommandJustRan = false;
    sct::TWireRecord ChosenWire;
    bool WireChosen = false;
    std::string Hint;
    bool ShowHint = false;
    // The line a connection drag shows, canvas coordinates; none when From equals To.
    TPoint DragFrom;
    TPoint DragTo;
    bool DragLineShown = false;
    std::shared_ptr<TMenuItemModel> PopupMenu;

    // The window's part: repaint and show a menu at the pointer.
    std::function<void()> OnInvalidate;
    std::function<void(const std::shared_ptr<TMenuItemModel>&)> OnPopup;
    // Optional listener: told just before the canvas or a box shows a menu; the design window
    // has nothing to do then.
    std::function<void(TSPStructureEditor&)> OnNotify;
    // The module properties and port properties dialogs, given by the design window (a canvas
    // without one edits nothing).
    std::function<bool(TSPBAse&)> EditProcessor;
    std::function<bool(TSPBAse&, bool Input, int16_t Index)> EditPort;
    // The folder of the module library; none without a window.
    std::function<std::string()> LibraryFolder;

    void Invalidate()
    {
        if (OnInvalidate) OnInvalidate();
    }

private:
    void ReadModuleInto(const std::string& FileName);

    TSPList* FLevel = nullptr;
    TSPMaster* FMaster = nullptr;
    std::vector<std::unique_ptr<TSignalProcessorControl>> FBoxes;
    std::vector<sct::TWireRecord> FWires;
};
