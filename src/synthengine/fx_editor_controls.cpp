// Editor controls that instrument cards add to their own panels.
#include <algorithm>
#include <cstdint>

#include "synthengine/fx_rack.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/value_array_editor.h"

namespace {

// Shared first step of the Add functions: makes a control of type T on one of the card's panels
// and fills the common fields. It does not call Changed, so the caller can set the remaining
// fields first and then announce them all in one go.
template <typename T>
T* NewControl(TDSPPLuginX& Card, int32_t PanelIndex, const std::string& Caption, int32_t Kind, int32_t Top,
              int32_t Left)
{
    // A card without an editor, or a panel index that is negative or too large, gives nullptr
    // instead of a control. The sign is tested before the cast, because -1 as size_t would become
    // a huge number. Callers have to expect the null result.
    if (!Card.HasEditorFlag || PanelIndex < 0 || size_t(PanelIndex) >= Card.Panels.size()) return nullptr;
    auto* c = new T(Card.Panels[size_t(PanelIndex)]);
    c->Caption = Caption;
    c->StyleIndex = Kind;
    c->Top = Top;
    c->Left = Left;
    c->ThemeIndex = Card.ThemeIndex;
    return c;
}

// Adds size and callbacks to what NewControl sets, and leaves the call to Changed to its caller
// too. Kind comes before Caption here but after it in NewControl, and Top comes before Left in
// both; swapped Top and Left would still compile.
template <typename T>
T* NewEditor(TDSPPLuginX& Card, int32_t PanelIndex, int32_t Kind, const std::string& Caption, int32_t Top, int32_t Left,
             int32_t Width, int32_t Height, TRizududivGFXSynth::ControlNotify OnChange,
             TRizududivGFXSynth::ControlData OnGetData)
{
    T* c = NewControl<T>(Card, PanelIndex, Caption, Kind, Top, Left);
    if (!c) return nullptr;
    c->Width = Width;
    c->Height = Height;
    // The callbacks are taken by value and moved on, so when the control was refused above they
    // are simply dropped with the parameters.
    c->OnChange = std::move(OnChange);
    c->OnGetData = std::move(OnGetData);
    return c;
}

// An editor with no settings of its own beyond the common ones.
template <typename T>
T* PlainEditor(TDSPPLuginX& Card, int32_t PanelIndex, int32_t Kind, const std::string& Caption, int32_t Top,
               int32_t Left, int32_t Width, int32_t Height, TRizududivGFXSynth::ControlNotify OnChange,
               TRizududivGFXSynth::ControlData OnGetData)
{
    T* e = NewEditor<T>(Card, PanelIndex, Kind, Caption, Top, Left, Width, Height, std::move(OnChange),
                        std::move(OnGetData));
    // Comes last, when size and callbacks are in place, so whatever Changed triggers finds a
    // complete control.
    if (e) e->Changed();
    return e;
}

} // namespace

TSPThemeGUIButton* TRizududivGFXSynth::AddButton(int32_t PanelIndex, const std::string& Caption, int32_t Kind,
                                                 int32_t Top, int32_t Left, ControlNotify OnClick)
{
    // A button takes no size from the caller, so it goes through NewControl directly and Width and
    // Height stay as the constructor left them.
    auto* b = NewControl<TSPThemeGUIButton>(*this, PanelIndex, Caption, Kind, Top, Left);
    if (!b) return nullptr;
    b->OnClick = std::move(OnClick);
    // OnClick is set before this call, in the same order as for the editors: fields first, then
    // Changed.
    b->Changed();
    return b;
}

TSPThemeGUITextEditor* TRizududivGFXSynth::AddTextEditor(int32_t PanelIndex, int32_t Kind, const std::string& Caption,
                                                         int32_t Top, int32_t Left, int32_t Width, int32_t Height,
                                                         ControlNotify OnChange, ControlData OnGetData)
{
    // Nothing to set beyond the common fields, so PlainEditor does the whole job, including
    // Changed and the null result for a card without an editor.
    return PlainEditor<TSPThemeGUITextEditor>(*this, PanelIndex, Kind, Caption, Top, Left, Width, Height,
                                              std::move(OnChange), std::move(OnGetData));
}

TSPThemeGUIOscImageEditor* TRizududivGFXSynth::AddOscImageEditor(int32_t PanelIndex, int32_t Kind,
                                                                 const std::string& Caption, int32_t Top, int32_t Left,
                                                                 int32_t Width, int32_t Height, ControlNotify OnChange,
                                                                 ControlData OnGetData)
{
    return PlainEditor<TSPThemeGUIOscImageEditor>(*this, PanelIndex, Kind, Caption, Top, Left, Width, Height,
                                                  std::move(OnChange), std::move(OnGetData));
}

TSPThemeGUIMultiController* TRizududivGFXSynth::AddMultiController(int32_t PanelIndex, int32_t Kind,
                                                                   const std::string& Caption, int32_t Top,
                                                                   int32_t Left, int32_t Width, int32_t Height,
                                                                   ControlNotify OnChange, ControlData OnGetData,
                                                                   uint8_t Mode)
{
    // Uses NewEditor and not PlainEditor, because Mode has to be stored before Changed is called.
    auto* m = NewEditor<TSPThemeGUIMultiController>(*this, PanelIndex, Kind, Caption, Top, Left, Width, Height,
                                                    std::move(OnChange), std::move(OnGetData));
    if (!m) return nullptr;
    m->Mode = Mode;
    m->Changed();
    return m;
}

TSPThemeGUIValueArrayEditor* TRizududivGFXSynth::AddValueArrayEditor(int32_t PanelIndex, int32_t Kind,
                                                                     const std::string& Caption, int32_t Top,
                                                                     int32_t Left, int32_t Width, int32_t Height,
                                                                     ControlNotify OnChange, ControlData OnGetData)
{
    return PlainEditor<TSPThemeGUIValueArrayEditor>(*this, PanelIndex, Kind, Caption, Top, Left, Width, Height,
                                                    std::move(OnChange), std::move(OnGetData));
}

TSPThemeGUIEnvelopeEditor* TRizududivGFXSynth::AddEnvelopeEditor(int32_t PanelIndex, int32_t Kind,
                                                                 const std::string& Caption, int32_t Top, int32_t Left,
                                                                 int32_t Width, int32_t Height, ControlNotify OnChange,
                                                                 ControlData OnGetData, int32_t GridWidth)
{
    auto* e = NewEditor<TSPThemeGUIEnvelopeEditor>(*this, PanelIndex, Kind, Caption, Top, Left, Width, Height,
                                                   std::move(OnChange), std::move(OnGetData));
    if (!e) return nullptr;
    // An edit is bracketed by the card's lock: taken when it begins, released when it ends, so the
    // two callbacks must come in pairs. Both capture the card by pointer, so the card has to
    // outlive any use of them.
    e->OnBeginEdit = [this] { Lock(); };
    e->OnEndEdit = [this] { Unlock(); };
    // Zero or a negative width keeps the editor's own grid width. Larger values are capped before
    // the narrowing cast: 40000 becomes 32767 instead of wrapping to a negative number.
    if (GridWidth > 0) e->GridWidth = int16_t(std::min<int32_t>(GridWidth, INT16_MAX));
    e->Changed();
    return e;
}
