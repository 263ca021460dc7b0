// The card's editor: the body of drawn controls, the title panel with its buttons, one
// control per parameter descriptor, and the deferred refresh of controls.
#include <cmath>
#include <cstdlib>

#include "foundation/conversions.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/menu_items.h"
#include "themes/button_controls.h"
#include "themes/value_controls.h"

using cards::AddItem;
using cards::AddSeparator;

namespace cards {
ScreenSize Screen;
std::atomic<int32_t> PCKeyboardChannel{0};
std::atomic<bool> ShowHints{true};

// Takes the saved position unless both coordinates are -10000, the mark for none saved. Each axis
// is then checked alone, so a window lost only sideways keeps its saved top. With a screen 1920
// wide, a window 600 wide and a saved left of -700, the right edge is at -100, so the left becomes
// (1920 - 600) / 2 = 660.
void PlaceEditorWindow(int32_t SavedLeft, int32_t SavedTop, int32_t Width, int32_t Height, const ScreenSize& Screen,
                       int32_t& Left, int32_t& Top)
{
    const int32_t centreLeft = (Screen.ScreenWidth - Width) / 2;
    const int32_t centreTop = (Screen.ScreenHeight - Height) / 2;
    if (SavedLeft == -10000 && SavedTop == -10000) {
        Left = centreLeft;
        Top = centreTop;
        return;
    }
    Left = SavedLeft;
    Top = SavedTop;
    // The test is against the desktop, the centring against the screen, so a window saved beyond
    // the screen but within a wider desktop stays there.
    if (Left > Screen.DesktopWidth || Left + Width < 0) Left = centreLeft;
    if (Top > Screen.DesktopHeight || Top + Height < 0) Top = centreTop;
}
} // namespace cards

namespace {
constexpr int32_t kTitleHeight = 32;
constexpr int32_t kTitleButtonGap = 52;
constexpr int32_t kChoiceDialogKind = 27;

// Kind 27 is built here as a fader with all three choice switches on; the other kinds go to the
// themes' factory. The result may be null, which CreateTitleButtons checks.
TSPThemeGUIControl* CreateParameterControl(int32_t Kind, TSPThemeGUIControl* Parent)
{
    if (Kind != kChoiceDialogKind) return themes::CreateKindControl(Kind, Parent);
    auto* c = new TSPThemeGUIFader(Parent);
    c->ValueBox = true;
    c->ChoiceMenu = true;
    c->ChoiceDialog = true;
    return c;
}

void ApplyLookFlags(TSPThemeGUIControl& c, uint32_t Flags)
{
    if (Flags & 4) c.TextAlign = 2;
    // Tested after bit 4, so with both bits set (flags 6) the alignment ends as 0. A control with
    // neither bit keeps its own default.
    if (Flags & 2) c.TextAlign = 0;
    if (Flags & 32) c.TextLayout = 1;
    if (Flags & 128) c.ShowValue = false;
}
} // namespace

// Gives back the index by which the other panel calls and the descriptors' ControlPanel find the
// panel, or -1 when the card has no editor. Indices are positions in Panels, so the order of the
// calls decides them. The panel takes the card's theme index as it is now, so that must be
// resolved before.
int32_t TDSPPLuginX::AddPanel(TSPThemeGUIPanel* Panel)
{
    if (!HasEditorFlag || !Panel) return -1;
    Panel->ThemeIndex = ThemeIndex;
    Panel->Changed();
    Panels.push_back(Panel);
    return int32_t(Panels.size()) - 1;
}

void TDSPPLuginX::SetPanelBounds(int32_t Index, int16_t Left, int16_t Top, int16_t Width, int16_t Height)
{
    // An unknown index is ignored, so the -1 that AddPanel returns without an editor can be passed
    // straight on.
    if (!HasEditorFlag || Index < 0 || size_t(Index) >= Panels.size()) return;
    TSPThemeGUIPanel* p = Panels[size_t(Index)];
    p->AbsLeft = Left;
    p->AbsTop = Top;
    p->Width = Width;
    p->Height = Height;
}

void TDSPPLuginX::SetPanelPage(int32_t Index, int16_t GroupKey, int16_t PageIndex, int16_t ActivePage)
{
    if (!HasEditorFlag || Index < 0 || size_t(Index) >= Panels.size()) return;
    TSPThemeGUIPanel* p = Panels[size_t(Index)];
    p->GroupKey = GroupKey;
    p->PageIndex = PageIndex;
    p->ActivePage = ActivePage;
}

TSPThemeGUINoteBookButton* TDSPPLuginX::AddNoteBookButton(const std::string& Caption, int32_t GroupKey,
                                                          TSPThemeGUIControl* Parent, int32_t Left, int32_t Top,
                                                          int32_t PageIndex)
{
    if (!HasEditorFlag || !Parent) return nullptr;
    auto* b = new TSPThemeGUINoteBookButton(Parent);
    b->Caption = Caption;
    b->ThemeIndex = ThemeIndex;
    PlaceNoteBookButton(b, GroupKey, Left, Top, PageIndex);
    return b;
}

// Serves new buttons and ones to be moved. It also sets ActivePage back to 0, whatever page was
// active before.
void TDSPPLuginX::PlaceNoteBookButton(TSPThemeGUINoteBookButton* Button, int32_t GroupKey, int32_t Left, int32_t Top,
                                      int32_t PageIndex)
{
    if (!HasEditorFlag || !Button) return;
    Button->GroupKey = GroupKey;
    Button->PageIndex = PageIndex;
    Button->ActivePage = 0;
    Button->Left = Left;
    Button->Top = Top;
    Button->Changed();
}

// The button goes onto the panel with that index, which must have been added already; otherwise
// the result is null. OnFillMenu is called later, so what it captures has to outlive the button.
TSPThemeGUIPopupButton* TDSPPLuginX::AddPopupButton(const std::string& Caption, int32_t PanelIndex, int32_t Left,
                                                    int32_t Top, int32_t Tag, FillMenuFunc OnFillMenu)
{
    if (!HasEditorFlag || PanelIndex < 0 || size_t(PanelIndex) >= Panels.size()) return nullptr;
    auto* b = new TSPThemeGUIPopupButton(Panels[size_t(PanelIndex)]);
    b->Caption = Caption;
    b->Left = Left;
    b->Top = Top;
    b->Tag = Tag;
    b->OnFillMenu = std::move(OnFillMenu);
    b->ThemeIndex = ThemeIndex;
    b->Changed();
    return b;
}

void TDSPPLuginX::CreatePanels()
{
    if (!HasEditorFlag) return;
    // Comes first, since AddPanel and the label copy ThemeIndex.
    ResolveThemeIndex();
    Body = std::make_unique<TSPThemeGUIBody>();
    Body->Width = EditorWidth;
    Body->Height = EditorHeight;
    Body->AbsTop = Body->AbsLeft = 0;
    Body->ShowCaption = false;
    Body->FrameOnly = false;
    Body->StyleIndex = 5;
    // Panels keeps only a plain pointer to the body; the unique_ptr in Body owns it.
    BodyPanelIndex = AddPanel(Body.get());

    auto* title = new TSPThemeGUIPanel(Body.get(), "");
    title->Width = EditorWidth - 4;
    title->Height = kTitleHeight;
    title->AbsTop = title->AbsLeft = 1;
    title->ShowCaption = false;
    title->StyleIndex = 0;
    TitlePanelIndex = AddPanel(title);

    NameLabel = new TSPThemeGUILabel(title);
    NameLabel->Caption = EffectName;
    NameLabel->Top = 2;
    NameLabel->Left = 550;
    NameLabel->ThemeIndex = ThemeIndex;
    NameLabel->Changed();
}

// Makes the Menu button and a control for each descriptor that asks for one. It needs the body and
// title from CreatePanels, and any further panel a descriptor names must be in Panels by now, or
// that control is left out.
void TDSPPLuginX::CreateTitleButtons()
{
    if (!HasEditorFlag || !Body) return;
    MenuButton = AddPopupButton("Menu...", TitlePanelIndex, Kind == cards::kKindEffect ? 269 : 209, 13, 0,
                                [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillOptionsMenu(Items); });
    // Stops at the first parameter that is not valid, so those after a gap get no control.
    for (int32_t i = 0; i < ParameterCount && ValidParameter(i); ++i) {
        const TParamInfo& d = ParamInfo(i);
        // A control kind of -1 marks a parameter that is not shown. It stays valid for the card,
        // only its ParamStates entry gets no control here.
        if (d.ControlKind == -1 || d.ControlPanel < 0 || size_t(d.ControlPanel) >= Panels.size()) continue;
        TSPThemeGUIControl* c = CreateParameterControl(d.ControlKind, Panels[size_t(d.ControlPanel)]);
        if (!c) continue;
        // RefreshControl and UpdateParameterControl find the control through this entry.
        ParamStates[size_t(i)].Control = c;
        const float range = d.Max - d.Min;
        // Controls work on values scaled to the parameter's range, so the step is scaled too: a
        // step of 1 in a range of 0 to 127 becomes 1/127, about 0.008. A range of zero keeps the
        // raw step and avoids the division.
        c->SetStep(range != 0 ? d.Step / range : d.Step);
        c->Top = d.ControlTop;
        c->Left = d.ControlLeft;
        c->StyleIndex = d.ControlStyle;
        // The only link from the control back to its parameter; the callbacks below read it and
        // hold no index of their own.
        c->ParamIndex = i;
        c->ThemeIndex = ThemeIndex;
        ApplyLookFlags(*c, d.ControlFlags);
        c->OnGetValue = [this](TSPThemeGUIControl* s, float& v) { ControlGetValue(s, v); };
        c->OnSetValue = [this](TSPThemeGUIControl* s, float& v) { ControlSetValue(s, v); };
        c->OnGetCaption = [this](TSPThemeGUIControl* s, std::string& t) { ControlGetCaption(s, t); };
        c->OnGetValueText = [this](TSPThemeGUIControl* s, std::string& t, float v) { GetValueText(s, t, v); };
        c->OnGetChoices = [this](TSPThemeGUIControl* s, TCtrlChoicesArray& ch, int32_t& n) { GetChoices(s, ch, n); };
        c->OnGetHint = [this](TSPThemeGUIControl* s, std::string& t) { GetControlHint(s, t); };
        c->OnChange = [this](TSPThemeGUIControl* s) { ControlChangeHook(s); };
        c->Changed();
    }
}

// Carries the style selectors over to the body and title. Styles sit at the even entries of
// StyleTable, so selector value 3 reads entry 6. The first selector rules the title and the body's
// panel style, the second the body's own StyleIndex.
void TDSPPLuginX::UpdatePanels()
{
    if (!Body) return;
    Body->SetPanelStyle(StyleTable[2 * StyleSelectors[0]]);
    Body->StyleIndex = StyleTable[2 * StyleSelectors[1]];
    Body->Changed();
    if (TitlePanelIndex >= 0 && size_t(TitlePanelIndex) < Panels.size()) {
        Panels[size_t(TitlePanelIndex)]->StyleIndex = StyleTable[2 * StyleSelectors[0]];
        Panels[size_t(TitlePanelIndex)]->Changed();
    }
}

void TDSPPLuginX::ApplyThemeIndex()
{
    if (!Body) return;
    {
        // Held only while the body's theme changes; the repaint is posted after the lock is
        // released.
        cards::PluginLock lock(*this);
        Body->SetThemeIndex(ThemeIndex);
    }
    RequestEditorRebuild();
}

namespace {
// The title button a new one follows: the last of those that exist.
TSPThemeGUIPopupButton* LastOf(std::initializer_list<TSPThemeGUIPopupButton*> Buttons)
{
    // The first non-null entry wins, so callers list the rightmost button first.
    for (auto* b : Buttons)
        if (b) return b;
    return nullptr;
}
} // namespace

// Adds Preset, and Auto where the flags ask for it, to the right of the title buttons there are.
// Calling it again does nothing once Preset exists. It may run before or after
// CreateKeyboardChannelButton, as each looks for the other's buttons.
void TDSPPLuginX::CreatePresetButtons()
{
    if (!HasEditorFlag || PresetButton) return;
    auto after = [this](TSPThemeGUIPopupButton* Previous, const std::string& Caption, FillMenuFunc Fill) {
        // A Menu button at 209 that is 60 wide puts the next one at 209 + 60 + 52 = 321. With no
        // button before it the row starts at 0.
        const int32_t left = Previous ? Previous->Left + Previous->Width + kTitleButtonGap : 0;
        const int32_t top = Previous ? Previous->Top : 13;
        return AddPopupButton(Caption, TitlePanelIndex, left, top, 0, std::move(Fill));
    };
    PresetButton = after(LastOf({KeyboardChannelButton, MenuButton}), "Preset",
                         [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillProgramMenu(Items); });
    // Placed after Preset, so it must be created second.
    if (RandomizeMenuFlags & 1)
        AutoButton = after(PresetButton, "Auto",
                           [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillResetMenu(Items); });
}

void TDSPPLuginX::CreateKeyboardChannelButton()
{
    if (!HasEditorFlag || KeyboardChannelButton) return;
    TSPThemeGUIPopupButton* previous = LastOf({AutoButton, PresetButton, MenuButton});
    KeyboardChannelButton =
        AddPopupButton("KBChn", TitlePanelIndex, previous ? previous->Left + previous->Width + kTitleButtonGap : 0,
                       previous ? previous->Top : 13, 0,
                       [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillKeyboardChannelMenu(Items); });
}

void TDSPPLuginX::PlaceNameLabel(int32_t Left, int32_t Width)
{
    if (!HasEditorFlag || !NameLabel) return;
    // Both -1 and -2 mean right-aligned, two units from the title's edge: an editor 800 wide has a
    // title of 796, so a label of 100 starts at 694.
    if (Left == -1 || Left == -2) Left = Panels[size_t(TitlePanelIndex)]->Width - Width - 2;
    NameLabel->Top = 2;
    NameLabel->Left = Left;
    NameLabel->Width = Width;
    NameLabel->Changed();
}

// ---- control events ----

void TDSPPLuginX::ControlGetValue(TSPThemeGUIControl* Control, float& Value)
{
    Value = ValidParameter(Control->ParamIndex) ? GetParameterNormalized(Control->ParamIndex) : 0.0f;
}

void TDSPPLuginX::ControlSetValue(TSPThemeGUIControl* Control, float& Value)
{
    // A card hung in its render holds the cards' lock: the step is refused, told once while
    // the cards do not answer, and the turn ends with the control on the card's value.
    const cards::CommandLock lock(*this, cards::Refusal::TellOnce);
    // Value is left as it came and the parameter is not touched when the lock is refused.
    if (!lock) {
        Control->CancelPress();
        return;
    }
    ControlValueChanged(Control->ParamIndex, Control->IsUpdating(), Value);
}

void TDSPPLuginX::ControlGetCaption(TSPThemeGUIControl* Control, std::string& Text)
{
    if (ValidParameter(Control->ParamIndex)) Text = ParamInfo(Control->ParamIndex).ControlLabel;
}

// Turns the control's scaled value back into the parameter's own range before the card formats it:
// 0.25 in a range of 20 to 120 is shown as 45.
void TDSPPLuginX::GetValueText(TSPThemeGUIControl* Control, std::string& Text, float Value)
{
    const int32_t i = Control->ParamIndex;
    if (!ValidParameter(i)) return;
    const TParamInfo& d = ParamInfo(i);
    GetParameterDisplay(2, i, Text, d.Min + (d.Max - d.Min) * Value);
}

// Asks the card for the text of each whole value from Min to Max, both included, so a range of 0
// to 3 gives four choices. Texts are appended and Count is raised, not set, so the caller provides
// the starting state of both.
void TDSPPLuginX::GetChoices(TSPThemeGUIControl* Control, std::vector<std::string>& Choices, int32_t& Count)
{
    const int32_t i = Control->ParamIndex;
    if (!ValidParameter(i)) return;
    const int32_t lo = RoundF(ParamInfo(i).Min), hi = RoundF(ParamInfo(i).Max);
    for (int32_t v = lo; v <= hi; ++v) {
        std::string text;
        GetParameterDisplay(2, i, text, float(v));
        Choices.push_back(text);
        ++Count;
    }
}

void TDSPPLuginX::GetControlHint(TSPThemeGUIControl* Control, std::string& Text)
{
    Text.clear();
    if (!cards::ShowHints.load() || !Control || Control->AsPanel() || !ValidParameter(Control->ParamIndex)) return;
    const TParamInfo& d = ParamInfo(Control->ParamIndex);
    // A parameter without a hint shows its name instead.
    Text = d.Hint.empty() ? d.Name : d.Hint;
}

// Acts only while the body is picking, with the kind that ChoosePick stored. For both information
// and assignment the card's own handler goes before the shared hook, and with neither set the pick
// has no effect.
void TDSPPLuginX::ControlChangeHook(TSPThemeGUIControl* Control)
{
    if (!HasEditorFlag || !Body || !Body->Picking || !Control || !ValidParameter(Control->ParamIndex)) return;
    if (PickKind == cards::kPickInfo) {
        if (ShowParameterDetails)
            ShowParameterDetails(*this, Control->ParamIndex);
        else if (cards::Hooks().ShowParameterDetails)
            cards::Hooks().ShowParameterDetails(*this, Control->ParamIndex);
    } else if (AssignController) {
        AssignController(*this, Control->ParamIndex, PickKind);
    } else if (cards::Hooks().MapParameter) {
        cards::Hooks().MapParameter(*this, Control->ParamIndex, PickKind);
    }
}

// Writes a control's new value to the card and then tells the host, so a host that reads the
// parameter back finds the new value. The second argument is not used.
void TDSPPLuginX::ControlValueChanged(int32_t Index, bool, float Value)
{
    cards::PluginLock lock(*this);
    MarkModified();
    // Solo is an action, not a stored value: it marks the card modified like the others, but sets
    // no parameter and sends the host no parameter notice.
    if (Index == cards::kSoloParameter) {
        if (ToggleSolo) ToggleSolo(*this);
        return;
    }
    SetParameterNormalized(Index, Value);
    if (Host) CallHost(cards::kHostParameter, float(Index));
}

// ---- refreshing ----

void TDSPPLuginX::RefreshParameter(int32_t Index, bool Immediate)
{
    if (Immediate)
        RefreshControl(Index);
    else if (HasEditorFlag && !Destroying)
        PostBack(cards::kRefreshControlRequest, nullptr, float(Index), 0, EditorHandler());
}

// Repaints nothing while UpdateCount is above zero. For a posted refresh the count is tested on
// delivery, not when it was posted. UpdateParameterControl has no such test and repaints
// regardless.
void TDSPPLuginX::RefreshControl(int32_t Index)
{
    if (Index < 0 || size_t(Index) >= ParamStates.size() ||
        std::atomic_ref<int32_t>(UpdateCount).load(std::memory_order_relaxed) > 0)
        return;
    if (auto* c = static_cast<TSPThemeGUIControl*>(ParamStates[size_t(Index)].Control)) c->Invalidate(false);
}

void TDSPPLuginX::UpdateParameterControl(int32_t Index, bool Immediate)
{
    if (!HasEditorFlag || Index < 0 || size_t(Index) >= ParamStates.size()) return;
    if (!Immediate) {
        PostBack(cards::kRepaintControlRequest, nullptr, float(Index), 0, EditorHandler());
        return;
    }
    if (auto* c = static_cast<TSPThemeGUIControl*>(ParamStates[size_t(Index)].Control)) c->Invalidate(false);
}

// Queues up to three repaints; a negative index fills an unused place.
void TDSPPLuginX::UpdateParameterControls(int32_t A, int32_t B, int32_t C)
{
    for (int32_t i : {A, B, C})
        if (i >= 0) UpdateParameterControl(i, false);
}

// Receives what the editor's methods post and does the work then. Posted data is handled before
// the Destroying test because its memory must be released even when the card is going away.
void TDSPPLuginX::HandleEditorPostBack(const PostBackRequest& Request)
{
    if (Request.Code == cards::kPostedDataRequest) {
        if (!Destroying) HandlePostedData(Request.Pointer);
        // The block belongs to the request and must come from malloc. HandlePostedData may neither
        // free it nor keep the pointer.
        std::free(Request.Pointer);
        return;
    }
    if (Destroying) return;
    const int32_t index = RoundF(Request.Value);
    switch (Request.Code) {
    case cards::kRefreshControlRequest:
        RefreshControl(index);
        break;
    case cards::kRepaintControlRequest:
        UpdateParameterControl(index, true);
        break;
    case cards::kRepaintEditorRequest:
        RepaintEditor();
        break;
    case cards::kEditorClosedRequest:
        if (OnEditorClosed) OnEditorClosed(this, index);
        break;
    default:
        break;
    }
}

void TDSPPLuginX::RequestEditorRebuild()
{
    if (!Destroying) PostBack(cards::kRepaintEditorRequest, nullptr, 0, 0, EditorHandler());
}

void TDSPPLuginX::RepaintEditor()
{
    if (!HasEditorFlag || !Body) return;
    // Done even without a window; only the invalidation needs one.
    Body->ResetRepaint();
    if (Editor) Body->Invalidate(true);
}

// OnEditorClosed runs when the post is delivered, not inside this call, and is not called if the
// card is being destroyed by then.
void TDSPPLuginX::NotifyEditorClosed(int32_t Value)
{
    PostBack(cards::kEditorClosedRequest, nullptr, float(Value), 0, EditorHandler());
}

void TDSPPLuginX::ResetAllParameters()
{
    // The base class goes first, so the repaint shows the reset values.
    TDSPBasePlugin::ResetAllParameters();
    if (HasEditorFlag && Body) Body->Invalidate(true);
}

void TDSPPLuginX::RefreshHook()
{
    // The host is told in any case, before the lock is tried and without this method holding it.
    CallHost(cards::kHostEditorRefresh);
    // Only if the cards' lock is free now: a refresh skips its turn rather than wait for a card
    // hung in its render.
    if (HasEditorFlag && Editor)
        if (const std::unique_lock lock(GlobalSection, std::try_to_lock); lock) Editor->RefreshView();
}

void TDSPPLuginX::ProgramsChangedHook()
{
    CallHost(cards::kHostProgramList);
    if (HasEditorFlag && Editor) Editor->RefreshProgramList();
}

// ---- window ----

void TDSPPLuginX::ShowEditor()
{
    if (!HasEditorFlag) return;
    if (!Editor) {
        const auto& create = cards::Hooks().CreateEditorWindow;
        if (!create) return;
        Editor = create(*this, "Plugin");
        if (!Editor) return;
        int32_t left = 0, top = 0;
        // The window's size is needed for centring, so it is placed after creation. This happens
        // once, so showing it again leaves it where the user moved it.
        cards::PlaceEditorWindow(EditorLeft, EditorTop, Editor->Width(), Editor->Height(), cards::Screen, left, top);
        Editor->SetPosition(left, top);
        if (FileProcessing) Editor->SetStayOnTop(true);
    }
    Editor->Show();
}

// The result tells whether the card has an editor, not whether a window was opened.
bool TDSPPLuginX::ShowEditorIfAny()
{
    if (HasEditorFlag) ShowEditor();
    return HasEditorFlag;
}

// ---- menus ----

void TDSPPLuginX::FillBeatMenu(TMenuItemModel& Items, const std::function<void(const TMenuItemModel&)>& OnClick)
{
    if (!HasEditorFlag) return;
    for (int32_t n = 1; n <= 24; ++n) {
        TMenuItemModel* item = AddItem(Items, std::to_string(n), {}, false, n * 250);
        item->OnClick = OnClick;
        // Splits the list into two halves of twelve.
        item->Break = n == 13;
    }
}

// Tick times keep 120 ticks per quarter note whichever resolution is chosen.
float TDSPPLuginX::ScaleTicks(float Ticks) { return Ticks; }

// Channels are stored from 0 and shown from 1, so the entry 10 stores 9. The choice is shared by
// all cards and written to the settings at once.
void TDSPPLuginX::FillKeyboardChannelMenu(TMenuItemModel& Items)
{
    for (int32_t c = 0; c < 16; ++c)
        AddItem(
            Items, std::to_string(c + 1),
            [c] {
                cards::PCKeyboardChannel = c;
                IniWriteInt("KEYBOARD", "CHANNEL", c);
            },
            cards::PCKeyboardChannel.load() == c, c);
}

void TDSPPLuginX::FillPickMenu(TMenuItemModel& Items)
{
    static const std::pair<const char*, int32_t> picks[] = {{"Pick Controller", cards::kPickController},
                                                            {"Pick RPN", cards::kPickRPN},
                                                            {"Pick NRPN", cards::kPickNRPN},
                                                            {"Pick Info", cards::kPickInfo},
                                                            {"Whats this?", 0}};
    for (auto [caption, tag] : picks)
        AddItem(
            Items, caption, [this, tag = tag] { ChoosePick(tag); }, false, tag);
}

void TDSPPLuginX::ChoosePick(int32_t Tag)
{
    if (Tag == 0) {
        ShowInfoMessage("Allows mapping of MIDI controller to parameter by clicking on any visible control...");
        return;
    }
    // Picking needs a visible control to click, so without a window or body nothing is armed.
    if (!Editor || !Body) return;
    // Set before arming, since ControlChangeHook reads the kind to decide what a click does.
    PickKind = uint8_t(Tag);
    Body->PickArmed = true;
}
