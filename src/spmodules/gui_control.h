#pragma once

// The base of every module that stands on a design's panel: place and size, one normalised
// value per preset slot, range texts, MIDI binding and control order for the host card, the
// data kept in design files and presets, and the deferred repaint.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/post_back.h"
#include "platform/geometry.h"
#include "spmodules/signal_processor.h"

class TSPTheme;
class TSPThemeControl;
class TSPThemeControlList;
class TCanvas;
class TSPGuiControl;

namespace spm {

inline constexpr uint8_t kMidiTypeController = 176;
inline constexpr uint8_t kMidiTypeRPN = 20;
inline constexpr uint8_t kMidiTypeNRPN = 21;
inline constexpr uint8_t kMidiTypePitchBend = 224;
inline constexpr uint8_t kMidiTypeKeyAftertouch = 160;
inline constexpr uint8_t kMidiTypeChannelAftertouch = 208;

inline constexpr int32_t kRepaintRequest = 1000;
inline constexpr int32_t kNotifyResetRuntime = 27;
inline constexpr int32_t kNotifyControlHook = 35;
inline constexpr size_t kRangeTextLength = 36;
inline constexpr size_t kWebLinkLength = 255;
inline constexpr int32_t kHighestMidiNumber = 16383;

// The general decimal form with up to 15 significant digits, cut to the range text length.
std::string RangeText(double Value);
// The lowest of 0..kHighestMidiNumber that Used lacks; 1 when all are used.
int32_t LowestUnusedMidiNumber(const std::vector<int32_t>& Used);
// The designer grid of the program's settings.
int32_t DesignerGridSize();

inline constexpr int32_t kHitBorder = 3;
inline constexpr int32_t kMinControlSize = 8;
inline constexpr uint8_t kZoneInside = 8;

// The pointer looks the panel editor shows over a control's edges and body.
enum class PanelCursor : uint8_t { Default, SizeNWSE, SizeNESW, SizeWE, SizeNS, Hand };

// What a control asks of the panel window that forwards the mouse to it. Cursor positions
// are on the screen; the panel owns the window, the cursor and the popup menu.
class ControlPanel {
public:
    virtual ~ControlPanel() = default;
    virtual TPoint CursorPos() = 0;
    virtual void SetCursorPos(TPoint At) = 0;
    virtual void ShowCursor(bool Visible) = 0;
    // The screen position of the panel's client origin.
    virtual TPoint ClientOrigin() = 0;
    virtual void SetCursor(PanelCursor Shape) = 0;
    // The control's editor menu at a screen position (the panel clears and fills it).
    virtual void PopupControlMenu(TSPGuiControl& Control, TPoint At) {}
    // A control moved in the editor: the design is modified and the panel's extent follows.
    virtual void ControlMoved(TSPGuiControl& Control) {}
    // The application's hint text.
    virtual void SetHint(const std::string& Text) {}
    // The designer grid that moved and resized controls snap to.
    virtual int32_t GridSize() { return DesignerGridSize(); }
};

// Zone 0..8 of a point relative to a control's top-left corner.
uint8_t HitZoneAt(int32_t X, int32_t Y, int32_t Width, int32_t Height);
PanelCursor ZoneCursor(uint8_t Zone);
// The control that takes the mouse at a panel point: the first of layer 1 or 2 in list
// order, else the first of layer 0; none when no control contains the point.
TSPGuiControl* PickControl(const std::vector<TSPGuiControl*>& Controls, int32_t X, int32_t Y);
// Texts of a value display lose a trailing ".00" once longer than three characters.
std::string TrimZeroDecimals(std::string Text);

} // namespace spm

struct TRect32 {
    int32_t Left = -1;
    int32_t Top = -1;
    int32_t Right = -1;
    int32_t Bottom = -1;
};

class TSPGuiControl : public TSignalProcessor {
public:
    TSPGuiControl();
    ~TSPGuiControl() override;

    // ---- added operations ----
    virtual void NotifyHook() {}
    // The style at StyleIndex of the control's theme list.
    virtual const void* GetThemeControl(const TSPTheme& Theme);
    // The theme's list of styles that suit this control, or none.
    virtual const TSPThemeControlList* ThemeList(const TSPTheme& Theme) { return nullptr; }
    // The themed style, or none (the placeholder is drawn).
    TSPThemeControl* ThemeStyle(const TSPTheme& Theme)
    {
        return static_cast<TSPThemeControl*>(const_cast<void*>(GetThemeControl(Theme)));
    }
    virtual void Paint(TCanvas& Canvas, const TSPTheme& Theme) {}
    virtual std::string FormatValue(float Value) { return {}; }
    // Value-bearing controls keep a value and its range in design files; controllers also
    // their MIDI binding and order.
    virtual bool IsValueBearing() const { return false; }
    virtual bool IsController() const { return false; }

    // ---- overrides ----
    bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) override;
    int32_t Notify(spm::DesignLevel* Level, int32_t Code, int32_t A1, int32_t A2, int32_t A3) override;
    void PropertiesChanged() override;
    void WritePresetData(TStream& Stream, int16_t Preset) override;
    void ReadPresetData(TStream& Stream, int16_t Preset) override;
    // Presets of the format before 2 hold the value in range units.
    void ReadOldPresetData(TStream& Stream, int16_t Preset);
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignNames(const TSPBAse& Other) override;
    void ValueChanged() override;

    // ---- values; slot -1 is the host's current program ----
    float GetNormalized(int32_t Slot) const;
    float GetValue(int32_t Slot) const;
    void SetNormalized(int32_t Slot, float Value);
    void SetValue(int32_t Slot, float Value);
    // The value stored with no change run, for the card's next block to take: false when the
    // slot does not exist yet, which only a change under the card's lock may make.
    bool StoreNormalized(int32_t Slot, float Value);
    bool StoreValue(int32_t Slot, float Value);
    void SetValueFromPanel(float Value);
    const std::vector<float>& Values() const { return FValues; }

    void SetMinText(const std::string& Text);
    void SetMaxText(const std::string& Text);
    void SetStepText(const std::string& Text);
    const std::string& MinText() const { return FMinText; }
    const std::string& MaxText() const { return FMaxText; }
    const std::string& StepText() const { return FStepText; }

    void SetControlIndex(int32_t Order) { ControlOrder = Order; }
    void SetMidiType(uint8_t Type) { MidiType = Type; }
    void SetMidiNumber(int32_t Number) { MidiNumber = Number; }
    void SetInPresets(bool Flag) { InPresets = Flag; }
    void SetShowCaption(bool Flag) { ShowCaption = Flag; }
    void SetShowValue(bool Flag) { ShowValue = Flag; }
    void SetSlider(bool Flag) { Slider = Flag; }
    void SetHorizontal(bool Flag) { Horizontal = Flag; }
    void SetValueEdit(bool Flag) { ValueEdit = Flag; }
    void SetDataType(int32_t Type) { DataType = Type; }
    void SetStyleIndex(int32_t Index);
    void MidiNumberFromOrder() { MidiNumber = ControlOrder; }
    void SnapToGrid() { SnapToGrid(spm::DesignerGridSize()); }
    void SnapToGrid(int32_t Grid);
    // The answer of the "Web address" input dialog; cancelled leaves the link.
    void AskWebLink();
    std::string OwnerCaption() const;

    // ---- mouse, in panel coordinates; forwarded by the panel ----
    bool HitTest(int32_t X, int32_t Y) const;
    void MouseDown(spm::ControlPanel& Panel, int32_t Button, bool RunMode, int32_t X, int32_t Y, uint32_t Shift);
    void MouseMove(spm::ControlPanel& Panel, uint32_t Shift, bool RunMode, int32_t X, int32_t Y);
    void MouseUp(spm::ControlPanel& Panel, int32_t Button, bool RunMode, int32_t X, int32_t Y);
    void ShowHint(spm::ControlPanel& Panel);
    // Test seam: tests check when a control holds the mouse.
    bool Captured() const { return FCaptured; }
    void PaintOnPanels(bool Full);

    // Requests one deferred repaint; further requests wait until it has run.
    void Invalidate(bool Full);
    void HandlePostBack(const PostBackRequest& Request);

    // Cleared by whichever thread asks for the repaint, set again when it has run.
    std::atomic<bool> RepaintPending{true};
    uint8_t HitZone = 0;
    std::string WebLink;
    bool ValueEdit = false;
    uint8_t PressButton = 0;
    int32_t ControlOrder = 0;
    uint8_t MidiType = spm::kMidiTypeController;
    int32_t MidiNumber = -1;
    bool InPresets = false;
    int32_t StyleIndex = 0;
    int32_t DataType = 0;
    bool ShowCaption = true;
    bool ShowValue = true;
    bool Slider = false;
    bool Horizontal = false;
    int32_t Layer = 0;
    int32_t PressScreenX = 0;
    int32_t PressScreenY = 0;
    TRect32 ThumbRect;
    TRect32 PaintRect;
    int32_t ControlHeight = 32;
    int32_t ControlWidth = 32;
    float Minimum = 0.0f;
    float Maximum = 1.0f;
    float Step = 0.01f;

protected:
    // A run-mode release of a press that is still in progress (switches select, faders step).
    virtual void ReleasedInRunMode(int32_t Button, int32_t Y, bool Moved) {}
    // Draws the placeholder without a style, else lets Draw paint the style into the control's
    // rectangle (which the style may resize) and report what it painted; the control adopts
    // both.
    using StyleDraw = std::function<void(TSPThemeControl& Style, KRect& Rect, KRect& Painted)>;
    void PaintThroughStyle(TCanvas& Canvas, TSPThemeControl* Style, const StyleDraw& Draw);
    int32_t PressOffsetY() const { return FPressOffsetY; }

private:
    void EditDrag(spm::ControlPanel& Panel, int32_t X, int32_t Y);
    void RunDrag(spm::ControlPanel& Panel, uint32_t Shift);
    int32_t ChooseSlot(int32_t Slot) const;
    TPostBackHandler RepaintHandler() { return TPostBackHandler::Of<&TSPGuiControl::HandlePostBack>(this); }
    void ReadOlderLayout(TStream& Stream);

    bool FCaptured = false;
    bool FMoved = false;
    int32_t FPressOffsetX = 0;
    int32_t FPressOffsetY = 0;
    int32_t FPressWidth = 0;
    int32_t FPressHeight = 0;
    int32_t FPressLeft = 0;
    int32_t FPressTop = 0;
    std::vector<float> FValues;
    std::string FMinText = "0";
    std::string FMaxText = "1";
    std::string FStepText = "0.01";
};

// The base of the controls that drive a value (faders, switches).
class TSPGuiController : public TSPGuiControl {
public:
    bool IsValueBearing() const override { return true; }
    bool IsController() const override { return true; }
};
