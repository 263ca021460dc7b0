#pragma once

#include <functional>
#include <initializer_list>

#include "dsp/mp_envelope_playback.h"
#include "themes/value_controls.h"

class TMPEnvelopeData;
class TMPEBreakPoint;

// Draws and edits one multi-point envelope over a beat grid, with five LFO knobs and a zoom
// knob to its right. The owner hands the envelope over through OnGetData (flag 1: create it
// when missing); every change runs between OnBeginEdit and OnEndEdit, which the card maps
// to its plug-in lock, and is reported through OnChange.
class TSPThemeGUIEnvelopeEditor : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIEnvelopeEditor(TSPThemeGUIControl* parent);
    ~TSPThemeGUIEnvelopeEditor() override;

    TMPEnvelopeData* CurrentEnvelope = nullptr;
    TSPThemeGUIFader* SpeedFader = nullptr;
    TSPThemeGUIFader* PhaseFader = nullptr;
    TSPThemeGUIFader* SkewFader = nullptr;
    TSPThemeGUIFader* CurveFader = nullptr;
    TSPThemeGUIFader* PWFader = nullptr;
    TSPThemeGUIEZoom* ZoomFader = nullptr;
    int16_t GridWidth = 36;
    int32_t ViewStart = 0;
    int32_t ViewEnd = 0;
    float PixelsPerTime = 36.0f / 250.0f;
    float TimePerPixel = 250.0f / 36.0f;
    KRect FrameRect;
    KRect GraphRect;
    KRect ScrollRect;
    TMPEBreakPoint* DraggedPoint = nullptr;
    TMPEBreakPoint* BentPoint = nullptr;

    void Paint(TCanvas& canvas) override;
    void Changed() override;
    void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void RefreshView() override;

    void UpdateScale(int32_t flag);
    float TimeAt(int32_t x) const;
    float LevelAt(int32_t y) const;
    void AddPointAt(int32_t x, int32_t y);
    void ScrollTo(int32_t x);
    void GetFaderValue(TSPThemeGUIControl* sender, float& value);
    void SetFaderValue(TSPThemeGUIControl* sender, float& value);
    void GetZoomResolution(TSPThemeGUIControl* sender, float& value);
    void SetZoomResolution(TSPThemeGUIControl* sender, float& value);
    // The right-click menu for a press at (x, y).
    void BuildMenu(int32_t x, int32_t y);

    static constexpr const char* kPlaceholder = "Envelope Unassigned ( Click to Assign )";

private:
    TMPEnvelopeData* Envelope(int32_t flag);
    // Runs a change between BeginEdit and EndEdit; EndEdit also runs when it throws.
    void Edited(const std::function<void()>& change);
    // Level (and LFO output) at a time, from a play state of the editor's own, loops ignored.
    void Evaluate(const TMPEnvelopeData& envelope, float time, float& level, float& lfo) const;
    int32_t GraphWidth() const { return GraphRect.Width(); }
    bool InScrollStrip(int32_t x, int32_t y) const { return ScrollRect.Contains(x, y); }
    void PaintEnvelope(TCanvas& canvas, TMPEnvelopeData& envelope);
    enum class Lock { Bracket, Envelope, None };
    enum class After { Repaint, Zoomed, Refresh, RepaintAll, Notify, Saved, Nothing };
    using TAction = std::function<void(TMPEnvelopeData&, const TMenuItemModel&)>;
    TMenuItemModel::TClick Command(TAction action, Lock lock, After after);
    // An input query shown outside the lock; the setter runs inside it.
    TMenuItemModel::TClick Query(const char* caption, const char* prompt, std::string TMPEnvelopeData::*text,
                                 void (TMPEnvelopeData::*setter)(const std::string&));
    void AddPointItems(TMenuItemModel& menu, TMPEnvelopeData& e, int32_t index);
    void AddEnvelopeItems(TMenuItemModel& menu, TMPEnvelopeData& e);
    void AddModeItems(TMenuItemModel& menu, TMPEnvelopeData& e);
    void AddLoopAndCurveItems(TMenuItemModel& menu, TMPEnvelopeData& e);
    void AddTimeItems(TMenuItemModel& menu, TMPEnvelopeData& e);
    void AddShapeItems(TMenuItemModel& menu, TMPEnvelopeData& e);
    void AddValueAndFileItems(TMenuItemModel& menu, TMPEnvelopeData& e);
    // A tagged choice of a submenu whose tag is handed to a setter.
    struct MenuChoice {
        const char* caption;
        int32_t tag;
        const char* hint = nullptr;
        bool newColumn = false;
    };
    void AddChoices(TMenuItemModel& parent, std::initializer_list<MenuChoice> list, int32_t current, TAction action,
                    After after);
    TMenuItemModel* AddToggle(TMenuItemModel& parent, const char* caption, bool on, TAction action, After after);
    TMenuItemModel* AddPlain(TMenuItemModel& parent, const char* caption, TAction action, After after);

    TVoiceTimeRecord displayTempo_;
    bool ownsKnobs_ = false;
};
