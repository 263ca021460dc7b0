// The envelope editor's right-click menu and its commands.

#include <exception>

#include "dsp/dsp_hooks.h"
#include "dsp/mp_envelope_data.h"
#include "platform/user_interface.h"
#include "themes/editor_support.h"
#include "themes/envelope_editor.h"

namespace {

// Builds the envelope editor's popup menu and turns each choice into a change to the envelope.
// BuildMenu gathers the items for a press, with those of a nearby point first, and the Add methods
// fill the submenus from the envelope's current state. Items that change the envelope get a
// callback from Command or Query. Each callback fetches the envelope again when clicked, applies
// the change under the chosen locking, then refreshes, repaints or notifies. Check marks, captions
// and enabled states are snapshots from build time, so actions read the state they depend on
// again.
constexpr const char* kInfoText = "Multi-point envelope editor. Can output envelope or LFO level depending on mode.\r\n"
                                  "Controls to right are for LFO mode. Controls above are power and speed modulators."
                                  "\r\n"
                                  "See help file for more details on working with multi point envelopes."
                                  "\r\n";

using E = TMPEnvelopeData;
using M = const TMenuItemModel&;

} // namespace

// Wraps an action as a click handler. The lock decides who brackets the change: Edited for
// Bracket, the envelope's own before and after hooks for Envelope, nobody for None. The after
// value picks the view and notification work that follows.
TMenuItemModel::TClick TSPThemeGUIEnvelopeEditor::Command(TAction action, Lock lock, After after)
{
    // The callback owns a copy of the action and keeps only the editor pointer, never an envelope
    // pointer, so it acts on whichever envelope is current at the click. The editor must outlive
    // the menu.
    return [this, action = std::move(action), lock, after](const TMenuItemModel& item) {
        TMPEnvelopeData* e = Envelope(1);
        if (!e) return;
        // A throwing action ends in a message here instead of escaping into the menu code. Control
        // then still reaches the switch below, so the view is brought up to date after a failure
        // as well.
        try {
            if (lock == Lock::Bracket) {
                Edited([&] { action(*e, item); });
            } else if (lock == Lock::Envelope) {
                // Loads and compositions lock around the replacement themselves, after
                // their dialogs, so no dialog is shown while the card is locked.
                e->OnBeforeChange = OnBeginEdit;
                // Both hooks are set just for this one action. Bracketed commands lock through
                // Edited instead, so the hooks must not stay behind for them.
                e->OnAfterChange = OnEndEdit;
                struct Clear {
                    TMPEnvelopeData* e;
                    // A destructor does the clearing so that it also happens when the action
                    // throws, before the handler below shows its message.
                    ~Clear() { e->OnBeforeChange = e->OnAfterChange = nullptr; }
                } clear{e};
                action(*e, item);
            } else {
                action(*e, item);
            }
        } catch (const std::exception& error) {
            // A damaged preset or envelope file leaves the envelope as it was.
            ShowErrorMessage(error.what());
        }
        // DoChange is what reports the edit, and it comes last wherever it is used. Saved and
        // Nothing leave it out, Notify does nothing else, and Refresh relies on RefreshView
        // without posting a repaint of its own. Pick the value by what the action can alter: a
        // changed envelope needs one that calls DoChange.
        switch (after) {
        case After::Repaint:
            PostRepaint(false);
            DoChange();
            break;
        case After::Zoomed:
            RefreshView();
            PostRepaint(false);
            DoChange();
            break;
        case After::Refresh:
            RefreshView();
            DoChange();
            break;
        case After::RepaintAll:
            PostRepaint(true);
            DoChange();
            break;
        case After::Notify:
            DoChange();
            break;
        case After::Saved:
            RefreshView();
            break;
        case After::Nothing:
            break;
        }
    };
}

// The two member pointers must name a matching pair, because the field supplies the text first
// shown and the setter receives the answer. For the speed item these are FixedSpeedText and
// SetFixedSpeed.
TMenuItemModel::TClick TSPThemeGUIEnvelopeEditor::Query(const char* caption, const char* prompt,
                                                        std::string TMPEnvelopeData::*text,
                                                        void (TMPEnvelopeData::*setter)(const std::string&))
{
    return [this, caption, prompt, text, setter](const TMenuItemModel&) {
        TMPEnvelopeData* e = Envelope(1);
        if (!e) return;
        // The question edits a copy, so the envelope's own text is untouched while the dialog is
        // open and changes only through the setter.
        std::string value = e->*text;
        if (AskText(caption, prompt, value)) Edited([&] { (e->*setter)(value); });
        DoChange();
        PostRepaint(false);
    };
}

void TSPThemeGUIEnvelopeEditor::BuildMenu(int32_t x, int32_t y)
{
    if (!Body) return;
    TMenuItemModel& menu = Body->NewPopupMenu();
    // The scale is updated before the hit test below, which depends on TimePerPixel and on the
    // conversions of x to a time and y to a level.
    UpdateScale(1);
    TMPEnvelopeData* e = Envelope(1);
    if (!e) return;
    // A press near a point puts that point's items above the general ones. Elsewhere the menu
    // holds the general items alone.
    if (TMPEBreakPoint* point = e->FindPointNear(TimePerPixel, LevelAt(y), TimeAt(x))) {
        const int32_t index = e->IndexOf(point);
        if (index >= 0) AddPointItems(menu, *e, index);
    }
    AddEnvelopeItems(menu, *e);
}

// Each item carries the point's index in its Tag, and the commands read it back from there at the
// click. The reference to the point serves only for marks and enabled states while the menu is
// built.
void TSPThemeGUIEnvelopeEditor::AddPointItems(TMenuItemModel& menu, TMPEnvelopeData& e, int32_t i)
{
    using themes::AddMenuItem;
    const TMPEBreakPoint& p = *e.GetPoint(i);
    // The member pointer is captured by value because the command runs long after this helper has
    // gone out of scope. Any method taking a point index fits, which is why deleting shares it
    // with the toggles.
    const auto pointCommand = [this](void (TMPEnvelopeData::*toggle)(int32_t)) {
        return Command([toggle](TMPEnvelopeData& env, const TMenuItemModel& item) { (env.*toggle)(item.Tag); },
                       Lock::Bracket, After::Repaint);
    };
    TMenuItemModel* decay =
        AddMenuItem(menu, "Decay Point", i, p.DecayPoint, pointCommand(&TMPEnvelopeData::ToggleDecayPoint));
    decay->Hint = "Make this point the decay point.";
    // Whether a point may take a role is asked of the envelope once, when the menu is built. The
    // same holds for the loop, sustain and delete items.
    decay->Enabled = e.CanSetDecayPoint(i);
    AddMenuItem(menu, "Loop Start Point", i, p.LoopStart, pointCommand(&TMPEnvelopeData::ToggleLoopStart))->Enabled =
        e.CanSetLoopStart(i);
    AddMenuItem(menu, "Sustain/Loop End Point", i, p.SustainPoint, pointCommand(&TMPEnvelopeData::ToggleSustainPoint))
        ->Enabled = e.CanSetSustainPoint(i);
    TMenuItemModel* curve = AddMenuItem(menu, "Curve");
    // The position in this array is the value stored in CurveType, so the order must not change.
    static const char* const kCurves[] = {"Default", "Curve1", "Curve2"};
    for (uint8_t kind = 0; kind < 3; ++kind)
        AddMenuItem(*curve, kCurves[kind], i, p.CurveType == kind,
                    Command(
                        [kind](TMPEnvelopeData& env, const TMenuItemModel& item) {
                            // Here the Tag is the point and the captured kind is the curve: Curve2
                            // on point 3 arrives as Tag 3 with kind 2. The index is compared with
                            // the present count, since the envelope is fetched anew and may hold
                            // fewer points than when the menu was built.
                            if (TMPEBreakPoint* q = item.Tag < env.Count() ? env.GetPoint(item.Tag) : nullptr) {
                                q->CurveType = kind;
                                // The curve type is written straight into the point rather than
                                // through a setter, so the stage marks have to be updated
                                // explicitly.
                                env.UpdateStageMarks();
                            }
                        },
                        Lock::Bracket, After::Repaint));
    AddMenuItem(menu, "Delete Point", i, false, pointCommand(&TMPEnvelopeData::DeletePoint))->Enabled =
        e.CanDeletePoint(i);
    themes::AddMenuSeparator(menu);
}

// Adds one item per choice and checks the one whose tag equals current. Passing -1 checks none, as
// no list here uses that tag; one-shot actions rely on this. The action is copied for each item,
// so it must not be moved inside the loop.
void TSPThemeGUIEnvelopeEditor::AddChoices(TMenuItemModel& parent, std::initializer_list<MenuChoice> list,
                                           int32_t current, TAction action, After after)
{
    for (const MenuChoice& c : list) {
        TMenuItemModel* item =
            themes::AddMenuItem(parent, c.caption, c.tag, c.tag == current, Command(action, Lock::Bracket, after));
        item->Break = c.newColumn;
        if (c.hint) item->Hint = c.hint;
    }
}

// The mark shows the state at build time. The actions passed in invert the value they find at the
// click, not the one the mark showed.
TMenuItemModel* TSPThemeGUIEnvelopeEditor::AddToggle(TMenuItemModel& parent, const char* caption, bool on,
                                                     TAction action, After after)
{
    return themes::AddMenuItem(parent, caption, 0, on, Command(std::move(action), Lock::Bracket, after));
}

// For one-shot actions that have no state to mark; the Tag is 0 and carries nothing.
TMenuItemModel* TSPThemeGUIEnvelopeEditor::AddPlain(TMenuItemModel& parent, const char* caption, TAction action,
                                                    After after)
{
    return themes::AddMenuItem(parent, caption, 0, false, Command(std::move(action), Lock::Bracket, after));
}

// Sign, range, timing, presets, mode and continue.
void TSPThemeGUIEnvelopeEditor::AddModeItems(TMenuItemModel& menu, TMPEnvelopeData& e)
{
    using themes::AddMenuItem;
    AddToggle(
        menu, "Signed", e.Signed, [](E& v, M) { v.SetSigned(!v.Signed); }, After::Refresh);
    // Offers 1 to 32, with the number itself as tag. Breaks at 13 and 25 give columns of 12, 12
    // and 8 entries.
    TMenuItemModel* range = AddMenuItem(menu, "Range");
    for (int32_t n = 1; n <= 32; ++n)
        AddMenuItem(*range, std::to_string(n), n, n == e.Range,
                    Command([](E& v, M item) { v.SetRange(item.Tag); }, Lock::Bracket, After::Refresh))
            ->Break = n == 13 || n == 25;
    AddToggle(
        menu, "Synch To Tempo", e.SyncToTempo, [](E& v, M) { v.SetSyncToTempo(!v.SyncToTempo); }, After::Repaint)
        ->Hint = "Makes the envelope kepp in time with the temp, otherwise sync to milliseconds.";
    AddToggle(
        menu, "Slide Points", e.SlidePoints, [](E& v, M) { v.SetSlidePoints(!v.SlidePoints); }, After::Repaint);

    // The preset items must carry their file path in Hint, because that is what the shared command
    // loads. The load uses the envelope's own locking.
    TMenuItemModel* presets = AddMenuItem(menu, "Presets");
    // No folder set yet means no presets, not the file system's root.
    if (!EnvelopeFolder.empty())
        BuildEnvelopePresetMenu(
            *presets, Command([](E& v, M item) { v.LoadFromFile(item.Hint); }, Lock::Envelope, After::Refresh),
            EnvelopeFolder);

    // The tag is the mode number itself. Entries are grouped for reading, not by number: the
    // sequencer entry stands second but is mode 3, so modes must not be derived from position.
    const auto mode = [](E& v, M item) { v.SetMode(uint8_t(item.Tag)); };
    AddChoices(*AddMenuItem(menu, "Env Mode"),
               {{"Envelope", 0},
                {"Sequencer - Continues the loop for new note", 3,
                 "Adjusts the continue mode of the envelope for legato and envelope loops."},
                {"Enveloped LFO", 1},
                {"Enveloped Absolute LFO", 2},
                {"Enveloped LFO - Continuous", 4,
                 "Continuous LFO is continued in some modes during note release, like for leagto."},
                {"Enveloped Absolute LFO - Continuous", 5}},
               e.Mode, mode, After::Repaint);

    // Two independent lists share this submenu, each with its own check mark. Tags of the first
    // are mode numbers, not the factors in the captions: "0.5" stores 8 and "1" stores 15. The
    // entry "1" opens the second column.
    TMenuItemModel* cont = AddMenuItem(menu, "Continue");
    AddChoices(
        *cont,
        {{"No Continue", 0, "When a note is re-keyed, the envelope level will start from zero again."},
         {"Use Master EC", 1,
          "Upon restart and the envelope was still playing or releasing, the envelope will scale to the level, not "
          "zero."},
         {"Use MP-EC 1", 2, "Use the level from the MPEC1 parameter."},
         {"Use MP-EC 2", 3, "Use the level from the MPEC2 parameter."},
         {"0.1", 4},
         {"0.2", 5},
         {"0.3", 6},
         {"0.4", 7},
         {"0.5", 8},
         {"0.6", 9},
         {"0.7", 10},
         {"0.8", 11},
         {"0.9", 12},
         {"0.95", 13},
         {"0.99", 14},
         {"1", 15, nullptr, true},
         {"1.01", 16},
         {"1.03", 17},
         {"1.15", 18},
         {"1.3", 19},
         {"1.5", 20},
         {"1.75", 21},
         {"2", 22},
         {"2.5", 23},
         {"3", 24},
         {"4", 25},
         {"5", 26},
         {"10", 27}},
        e.ContinueMode, [](E& v, M item) { v.SetContinueMode(uint16_t(item.Tag)); }, After::Repaint);
    // These tags start again at 0 and go to ContinueModifiers, so they do not clash with the equal
    // tags above.
    AddChoices(
        *cont,
        {{"No continue mods", 0, "Do not use things like velocity and MIDI key to adjust the envelope continue level.",
          true},
         {"Use master mods(EV,EK,EM)", 1},
         {"Use MPEC mods(MPEcVel etc...)", 2}},
        e.ContinueModifiers, [](E& v, M item) { v.SetContinueMods(uint8_t(item.Tag)); }, After::Repaint);
}

// Loop and release, and the curves of every point.
void TSPThemeGUIEnvelopeEditor::AddLoopAndCurveItems(TMenuItemModel& menu, TMPEnvelopeData& e)
{
    using themes::AddMenuItem;
    using themes::AddMenuSeparator;
    TMenuItemModel* loop = AddMenuItem(menu, "Loop+Release");
    // The single entry is checked when the direction is 0. Any other direction is turned into -1,
    // which leaves it unchecked, and choosing it sets 0.
    AddChoices(
        *loop, {{"Forward", 0}}, e.LoopDirection == 0 ? 0 : -1, [](E& v, M) { v.SetLoopDirection(0); }, After::Repaint);
    AddMenuSeparator(*loop);
    AddToggle(
        *loop, "Allow Release At Note Off", e.AllowRelease, [](E& v, M) { v.SetAllowRelease(!v.AllowRelease); },
        After::Notify)
        ->Hint = "If not set the envelope will not release when a note is released.";
    AddMenuSeparator(*loop);
    // Like the toggle above, this only notifies the owner and asks for no repaint.
    AddChoices(
        *loop,
        {{"Release - Continue", 0},
         {"Release - Jump to sustain point", 1},
         {"Release - Jump to sustain, scale 1st", 2},
         {"Release - Jump to sustain, scale all", 3}},
        e.ReleaseMode, [](E& v, M item) { v.SetReleaseMode(item.Tag); }, After::Notify);

    TMenuItemModel* curves = AddMenuItem(menu, "Curves");
    AddToggle(
        *curves, "Override All Non Default Curve Modes", e.CurveOverride,
        [](E& v, M) { v.SetCurveOverride(!v.CurveOverride); }, After::Repaint);
    AddMenuSeparator(*curves);
    // These numbers are not those of a single point's curve type. Here Curve1 is 2 and Curve2 is
    // 3, while a point stores 1 and 2, as does the list at the end of this submenu.
    AddChoices(
        *curves, {{"Default", 0}, {"All Linear", 1}, {"All Curve1", 2}, {"All Curve2", 3}}, e.CurveMode,
        [](E& v, M item) { v.SetCurveMode(uint8_t(item.Tag)); }, After::Repaint);
    AddMenuSeparator(*curves);
    // Tags are percentages because a tag is an integer: 50 becomes 0.5 for SetCurveAmounts. No
    // entry is checked, since the amounts belong to the points and no single current value is at
    // hand.
    AddChoices(
        *curves,
        {{"Set All Curves Level Max", 100}, {"Set All Curves Level Medium", 50}, {"Set All Curves Level Min", 0}}, -1,
        [](E& v, M item) { v.SetCurveAmounts(float(item.Tag) * 0.01f); }, After::RepaintAll);
    AddMenuSeparator(*curves);
    AddChoices(
        *curves, {{"Set All Curves Mode Curve1", 1}, {"Set All Curves Mode Curve2", 2}}, -1,
        [](E& v, M item) { v.SetCurveTypes(uint8_t(item.Tag)); }, After::RepaintAll);
}

// Zoom, snap and scale.
void TSPThemeGUIEnvelopeEditor::AddTimeItems(TMenuItemModel& menu, TMPEnvelopeData& e)
{
    using themes::AddMenuItem;
    using themes::AddMenuSeparator;
    // The tag is the resolution itself, in the same units as the snap values: a whole is 480, a
    // quarter 120, and an eighth triplet 40, two thirds of the 60 for an eighth. A zoom that
    // matches no entry leaves all unchecked.
    AddChoices(
        *AddMenuItem(menu, "Zoom Resolution"),
        {{"3840", 3840},
         {"2000", 2000},
         {"1920", 1920},
         {"1000", 1000},
         {"960", 960},
         {"500", 500},
         {"480 - Whole", 480},
         {"250", 250},
         {"240 - Half", 240},
         {"120 - Quarter", 120},
         {"100", 100},
         {"60 - Eighth", 60},
         {"40 - Eighth Triplet", 40},
         {"30 - Sixteenth", 30},
         {"25", 25},
         {"20 - Sixteenth Triplet", 20},
         {"15 - Thirty Second", 15},
         {"10 - Thirty Second Triplet", 10},
         {"5", 5}},
        e.Zoom, [](E& v, M item) { v.SetZoom(item.Tag); }, After::Zoomed);

    // Snap is split into two lists only to place a separator between them. Both compare with the
    // same field and their tags differ, so at most one entry is checked across the two.
    TMenuItemModel* snap = AddMenuItem(menu, "Snap");
    const auto setSnap = [](E& v, M item) { v.SetSnap(item.Tag); };
    AddChoices(*snap, {{"Disable Snap To", 0}}, e.Snap, setSnap, After::Repaint);
    AddMenuSeparator(*snap);
    AddChoices(*snap,
               {{"Whole", 480},
                {"Half", 240},
                {"Quarter", 120},
                {"Eighth", 60},
                {"Eighth Triplet", 40},
                {"Sixteenth", 30},
                {"Sixteenth Triplet", 20},
                {"Thirty Second", 15},
                {"Thirty Second Triplet", 10}},
               e.Snap, setSnap, After::Repaint);

    TMenuItemModel* scale = AddMenuItem(menu, "Scale");
    // Shared by the level and time submenus. Tags are hundredths, so "x0.75" passes 0.75. The
    // factors apply to the present values, so choosing "x2" twice gives four times the start
    // unless the envelope limits the result.
    const std::initializer_list<MenuChoice> factors = {
        {"x0.5", 50}, {"x0.75", 75}, {"x2", 200}, {"x3", 300}, {"x4", 400}};
    AddChoices(
        *AddMenuItem(*scale, "Level"), factors, -1, [](E& v, M item) { v.ScaleLevels(float(item.Tag) * 0.01f); },
        After::Refresh);
    AddChoices(
        *AddMenuItem(*scale, "Time"), factors, -1, [](E& v, M item) { v.ScaleTimes(float(item.Tag) * 0.01f); },
        After::Refresh);
    // Unlike its neighbours this passes an absolute level for all points, not a factor: "0.25"
    // hands 0.25 to SetAllLevels.
    AddChoices(
        *AddMenuItem(*scale, "All"), {{"0", 0}, {"0.25", 25}, {"0.5", 50}, {"0.75", 75}, {"1", 100}}, -1,
        [](E& v, M item) { v.SetAllLevels(float(item.Tag) * 0.01f); }, After::Refresh);
}

// Compose, resets, key and velocity split and smoothing.
void TSPThemeGUIEnvelopeEditor::AddShapeItems(TMenuItemModel& menu, TMPEnvelopeData& e)
{
    using themes::AddMenuItem;
    using themes::AddMenuSeparator;
    TMenuItemModel* compose = AddMenuItem(menu, "Compose");
    // Random composition runs wholly inside the edit bracket, with the tag from 0 to 2 as its
    // argument.
    AddChoices(
        *compose, {{"Fine", 0}, {"Medium", 1}, {"Coarse", 2}}, -1, [](E& v, M item) { v.ComposeRandom(item.Tag); },
        After::Refresh);
    AddMenuSeparator(*compose);
    // Composing a riff involves a dialog, so it uses the envelope's own locking rather than the
    // bracket. The item is enabled only when a riff dialog hook is installed.
    AddMenuItem(*compose, "Riff", 0, false, Command([](E& v, M) { v.ComposeRiff(); }, Lock::Envelope, After::Refresh))
        ->Enabled = bool(dsp::Hooks().RiffDialog);

    AddPlain(
        menu, "Reset Points", [](E& v, M) { v.ResetPoints(); }, After::Refresh);
    AddPlain(
        menu, "Reset LFO", [](E& v, M) { v.ResetLFO(); }, After::Refresh);
    AddPlain(
        menu, "Reset All", [](E& v, M) { v.ResetAll(); }, After::Refresh);

    TMenuItemModel* split = AddMenuItem(menu, "Split");
    // The helper may capture by reference because it is called only within this method. The setter
    // goes into the command by value, since that runs later. The flag is true for the key limits,
    // so their items are built as notes, and false for velocity.
    const auto splitItems = [&](const char* caption, bool notes, int32_t current, void (E::*setter)(uint8_t)) {
        themes::AddSplitItems(
            *AddMenuItem(*split, caption), notes, current,
            Command([setter](E& v, M item) { (v.*setter)(uint8_t(item.Tag)); }, Lock::Bracket, After::Notify));
    };
    splitItems("Key Min", true, e.KeyMin, &E::SetKeyMin);
    splitItems("Key Max", true, e.KeyMax, &E::SetKeyMax);
    splitItems("VelMin", false, e.VelocityMin, &E::SetVelocityMin);
    splitItems("VelMax", false, e.VelocityMax, &E::SetVelocityMax);
    AddMenuSeparator(*split);
    AddToggle(
        *split, "Maintain State", e.MaintainState, [](E& v, M) { v.SetMaintainState(!v.MaintainState); },
        After::Repaint);

    // The numbers do not follow speed: from very slow to fast they run 4, 3, 1, 2. Keep each tag
    // with its caption when reordering.
    AddChoices(
        *AddMenuItem(menu, "Smooth"), {{"Off", 0}, {"Very Slow", 4}, {"Slow", 3}, {"Medium", 1}, {"Fast", 2}},
        e.Smoothing, [](E& v, M item) { v.SetSmoothing(uint8_t(item.Tag)); }, After::Refresh);
}

// The fixed values, caption, clipboard and files.
void TSPThemeGUIEnvelopeEditor::AddValueAndFileItems(TMenuItemModel& menu, TMPEnvelopeData& e)
{
    using themes::AddMenuItem;
    using themes::AddMenuSeparator;
    // The present text is part of the caption, so the value can be read without opening the
    // dialog. It is up to date because the menu is built anew for each press.
    AddMenuItem(menu, "Fixed Offset - " + e.FixedOffsetText, 0, false,
                Query("Enter Fixed Offset...", "Fixed Offset", &E::FixedOffsetText, &E::SetFixedOffset));
    AddMenuItem(menu, "Fixed Speed - " + e.FixedSpeedText, 0, false,
                Query("Enter Fixed Speed...", "Fixed Speed", &E::FixedSpeedText, &E::SetFixedSpeed));
    AddMenuItem(menu, "Fixed Amp - " + e.FixedAmpText, 0, false,
                Query("Enter Fixed Amp...", "Fixed Amp", &E::FixedAmpText, &E::SetFixedAmp));
    AddMenuItem(menu, "Caption", 0, false, Query("Enter caption...", "New caption", &E::Caption, &E::SetCaption));
    AddMenuSeparator(menu);
    // Copying takes no lock and leads to no refresh or notification.
    AddMenuItem(menu, "Copy", 0, false, Command([](E& v, M) { v.CopyToClipboard(); }, Lock::None, After::Nothing));
    // Enabled by what the clipboard holds when the menu is built. The paste replaces envelope
    // content, so it uses the envelope's own locking, as opening a file does.
    AddMenuItem(menu, "Paste", 0, false,
                Command([](E& v, M) { v.PasteFromClipboard(); }, Lock::Envelope, After::Refresh))
        ->Enabled = EnvelopeClipboardHasData();
    AddMenuItem(menu, "Open", 0, false, Command([](E& v, M) { v.OpenWithDialog(); }, Lock::Envelope, After::Refresh));
    // No lock is held while the save dialog is open. Afterwards the view is refreshed, but no
    // change is reported to the owner.
    AddMenuItem(menu, "Save", 0, false, Command([](E& v, M) { v.SaveWithDialog(); }, Lock::None, After::Saved));
    // Bypasses Command because it needs neither an envelope nor a lock.
    AddMenuItem(menu, "Whats this?", 0, false, [](M) { ShowInfoMessage(kInfoText); });
}

// The order of these calls is the order of the items in the menu.
void TSPThemeGUIEnvelopeEditor::AddEnvelopeItems(TMenuItemModel& menu, TMPEnvelopeData& e)
{
    AddModeItems(menu, e);
    AddLoopAndCurveItems(menu, e);
    AddTimeItems(menu, e);
    AddShapeItems(menu, e);
    AddValueAndFileItems(menu, e);
}
