/*
 * Turns a card's compose, alter and command actions into trees of menu items whose click handlers
 * call back into the card. The Fill functions are templates and accept a card type that has the
 * methods and histories they use. Captions, check marks, enabled states and preset lists are
 * settled while a menu is filled, so a menu kept for later would show old state. The handlers hold
 * the card by reference, so it must outlive the menu; the sequencer index S is copied and used
 * unchecked as an index into SeqHistory.
 */
#pragma once

// The step pages' popup menus as data: "Compose", "Alter" and "Cmd" of a 64-step sequencer,
// "Compose" and "Cmd" of the Rozu, and the preset menus over the compose preset folders.
// Card is a 64-step sequencer layer card (seq64_layer.h). Built each time a menu opens.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/music_theory.h"
#include "platform/user_interface.h"
#include "plugins/menu_items.h"
#include "synthengine/step_composer.h"

namespace synth {

// Passed to the card's GetSubPresetFolder, whose result is the root folder for the preset submenus
// and the random pick.
inline constexpr const char* kSeq64PresetGroup = "ComposeSeq64";
inline constexpr const char* kRozuPresetGroup = "ComposeRozu";

// The compose preset files under Folder whose lower-case extension is Ext (".seq64"): each
// folder's subfolders first (sorted), then its files (sorted).
std::vector<std::string> CollectPresetFiles(const std::string& Folder, const std::string& Ext);
// The folder tree as menu items: subfolders as submenus (left out when empty), then the files
// by name without extension with the path as hint, a new column every 24 files. False when
// nothing was added.
bool FillPresetMenu(TMenuItemModel& Menu, const std::string& Folder, const std::string& Ext,
                    const std::function<void(const std::string& Path)>& OnPick);
// A random entry of Files; empty when there is none.
std::string PickPresetFile(const std::vector<std::string>& Files, float R);

// Captions of the value submenus.
std::string TwoPlaces(double Value);
// The position of a caption is the beat number handed to SequencerBeat and RozuBeat, so the order
// must match what those expect. Both menus loop over exactly nine entries.
inline constexpr const char* kBeatCaptions[] = {"Whole",
                                                "Half",
                                                "Quarter",
                                                "Eighth",
                                                "Eighth Triplet",
                                                "Sixteenth",
                                                "Sixteenth Triplet",
                                                "Thirty Second",
                                                "Thirty Second Triplet"};
// The position is the number handed to PredefCompose, so a new caption can't be slipped in between
// without renumbering.
inline constexpr const char* kPredefCaptions[] = {"Constant beat fine", "Constant beat coarse", "Groove Fine",
                                                  "Groove Coarse",      "Expression Fine",      "Expression Coarse"};
inline constexpr const char* kPredefHelp =
    "Speed settings for the compose function. Constant is every beat, groove is most beats with ties and offs, and "
    "expression is mostly ties and offs.";
inline constexpr const char* kRandomHint =
    "Pick random compose parameters from the preset parameter files, and then compose with the parameters.";
inline constexpr const char* kChangeHint =
    "Change the parameters to use for the compose function, but do not re-compose now.";

namespace menu_detail {
// The returned pointer lets the caller set Checked, Break or Enabled right after adding the item.
inline TMenuItemModel* Item(TMenuItemModel& M, const std::string& Caption, std::function<void()> Click,
                            const std::string& Hint = {})
{
    TMenuItemModel* i = cards::AddItem(M, Caption, std::move(Click));
    i->Hint = Hint;
    return i;
}
// An item with an empty click handler; the caller fills the returned item with the entries of the
// submenu.
inline TMenuItemModel* Sub(TMenuItemModel& M, const std::string& Caption, const std::string& Hint = {})
{
    return Item(M, Caption, {}, Hint);
}
// The handlers keep a reference to H, so the history must live as long as the menu. Whether the
// two items are enabled is asked once, here, and does not follow later edits.
inline void UndoRedo(TMenuItemModel& M, StepHistory& H)
{
    cards::AddSeparator(M);
    Item(M, "Undo", [&H] { H.Undo(); })->Enabled = H.CanUndo();
    Item(M, "Redo", [&H] { H.Redo(); })->Enabled = H.CanRedo();
}
// Pick receives the index into ChordTable, the same number that Current is compared with for the
// check mark. A new column starts at every sixteenth chord: 16, 32 and so on.
template <class Card> void Chords(TMenuItemModel& M, int32_t Current, std::function<void(int32_t)> Pick)
{
    const auto& table = ChordTable();
    for (int32_t c = 0; c < int32_t(table.size()); ++c) {
        TMenuItemModel* i = Item(M, table[size_t(c)].Name, [Pick, c] { Pick(c); });
        i->Checked = c == Current;
        i->Break = c > 0 && c % 16 == 0;
    }
}
} // namespace menu_detail

template <class Card> void FillSeq64ComposeMenu(Card& C, int32_t S, TMenuItemModel& M)
{
    using namespace menu_detail;
    // Read once per fill. The "Random" handler keeps its own copy of the string, since this local
    // is gone by the time of the click.
    const std::string folder = C.GetSubPresetFolder(kSeq64PresetGroup);
    Item(
        M, "Compose", [&C, S] { C.ComposeSequencer(S); }, "Compose the steps using the current compose parameters.");
    Item(
        M, "Random",
        [&C, S, folder] {
            // The files are collected at the click, not while the menu is built, so this sees
            // presets that were added in between. ComposeDraw supplies the number that is scaled
            // to a position in the list.
            const std::string f = PickPresetFile(CollectPresetFiles(folder, ".seq64"), C.ComposeDraw());
            // Without preset files the click changes nothing: neither the settings nor the steps.
            if (f.empty()) return;
            C.LoadSeq64Preset(f);
            C.ComposeSequencer(S);
        },
        kRandomHint);
    // Loading comes before composing because ComposeSequencer works from the card's current
    // settings. The result of FillPresetMenu is not used, so the submenu is there even when the
    // folder has no presets.
    FillPresetMenu(*Sub(M, "Params", "Choose the parameters to use for the compose function."), folder, ".seq64",
                   [&C, S](const std::string& f) {
                       C.LoadSeq64Preset(f);
                       C.ComposeSequencer(S);
                   });
    // Lists the same files as "Params", but the handler stops after loading and the steps stay as
    // they are.
    FillPresetMenu(*Sub(M, "Change", kChangeHint), folder, ".seq64",
                   [&C](const std::string& f) { C.LoadSeq64Preset(f); });
    TMenuItemModel& predef = *Sub(M, "Predef");
    for (int32_t i = 0; i < 6; ++i)
        Item(predef, kPredefCaptions[i], [&C, S, i] { C.PredefCompose(S, i); });
    Item(predef, "Whats this?", [] { ShowInfoMessage(kPredefHelp); });
    // The check mark shows the chord in the card's compose settings; a click composes with the
    // chosen one through ChordCompose.
    Chords<Card>(*Sub(M, "Chord"), C.Seq64Compose.chord, [&C, S](int32_t c) { C.ChordCompose(S, c); });
    TMenuItemModel& other = *Sub(M, "Other");
    // One bit per step component: 1, 2, 4, 8 and 16. The combined entries are sums, such as "LenX
    // And Amp" = 2 + 16 = 18.
    const std::pair<const char*, uint32_t> parts[] = {
        {"Offset", 1},          {"LenX", 2},           {"Curve", 4},        {"Center", 8}, {"Amp", 16},
        {"Offset And LenX", 3}, {"Curve And Mid", 12}, {"LenX And Amp", 18}};
    for (const auto& [caption, mask] : parts)
        Item(other, caption, [&C, S, mask] { C.ComposeSequencerComponents(S, mask); });
    Item(other, "Separated", [&C, S] { C.ComposeSeparated(S); });
    Item(M, "Settings", [&C] { C.OpenSeq64ComposeSettings(); });
    UndoRedo(M, C.SeqHistory[size_t(S)]);
}

template <class Card> void FillSeq64AlterMenu(Card& C, int32_t S, TMenuItemModel& M)
{
    using namespace menu_detail;
    // Indexed by component number, so there must be at least kSeq64Components captions, in
    // component order.
    const char* values[] = {"Level", "LenX", "Curve", "Center", "Amp"};
    for (int32_t v = 0; v < kSeq64Components; ++v)
        Item(M, std::string("Groove ") + values[v], [&C, S, v] { C.GrooveSequencer(S, v, false); });
    Item(M, "Alter", [&C, S] { C.AlterSequencer(S); });
    // Same components as the plain groove items; the last argument, true instead of false, is the
    // whole difference between the two groups.
    for (int32_t v = 0; v < kSeq64Components; ++v)
        Item(M, std::string("XGroove ") + values[v], [&C, S, v] { C.GrooveSequencer(S, v, true); });
    // A positive amount goes right, a negative one left.
    const std::pair<const char*, int32_t> shifts[] = {
        {"Shift right 4", 4}, {"Shift left 4", -4}, {"Shift right", 1}, {"Shift left", -1}};
    // The break falls on the entry with amount 4, the first of the shifts, and puts the shifts and
    // transposes into a new column.
    for (const auto& [caption, amount] : shifts)
        Item(M, caption, [&C, S, amount] { C.RotateSequencer(S, amount); })->Break = amount == 4;
    const std::pair<const char*, int32_t> transposes[] = {
        {"Transpose Up", 1}, {"Transpose Down", -1}, {"Transpose Up 12", 12}, {"Transpose Down 12", -12}};
    for (const auto& [caption, amount] : transposes)
        Item(M, caption, [&C, S, amount] { C.TransposeSequencer(S, amount); });
    UndoRedo(M, C.SeqHistory[size_t(S)]);
}

template <class Card> void FillSeq64CmdMenu(Card& C, int32_t S, TMenuItemModel& M)
{
    using namespace menu_detail;
    TMenuItemModel& route = *Sub(M, "Route");
    // Three amounts per route, passed to RouteSequencer in the order pitch, gate, level. Each
    // entry sets all three, so choosing "Pitch" also puts gate and level to 0.
    const struct {
        const char* Caption;
        int32_t Pitch, Gate, Level;
    } routes[] = {{"Pitch and gate", 100, 100, 0},
                  {"Level and gate", 0, 100, 100},
                  {"Pitch", 100, 0, 0},
                  {"Level", 0, 0, 100},
                  {"Gate", 0, 100, 0},
                  {"None(See VMod)", 0, 0, 0}};
    // The handler copies r, since the table is a local that ends with this function.
    for (const auto& r : routes)
        Item(route, r.Caption, [&C, S, r] { C.RouteSequencer(S, r.Pitch, r.Gate, r.Level); });
    TMenuItemModel& reset = *Sub(M, "Reset");
    Item(reset, "Sequencer", [&C, S] { C.ResetSequencer(S, ResetScope::Sequencer); });
    Item(reset, "Steps", [&C, S] { C.ResetSequencer(S, ResetScope::Steps); });
    Item(reset, "Seq Not Steps", [&C, S] { C.ResetSequencer(S, ResetScope::Settings); });
    // In component order, because the loop passes the row index as the component. The neutral
    // value differs by component, so these can't all be reset to 0: Curve and Center go to 500,
    // Amp to 1000.
    const std::pair<const char*, int32_t> stepResets[] = {
        {"Step Level", 0}, {"Step LenX", 4}, {"Step Curve", 500}, {"Step Center", 500}, {"Step Amp", 1000}};
    for (int32_t v = 0; v < kSeq64Components; ++v) {
        const int32_t value = stepResets[v].second;
        Item(reset, stepResets[v].first, [&C, S, v, value] { C.SetAllSequencerSteps(S, v, value); });
    }
    TMenuItemModel& beat = *Sub(M, "Beat");
    for (int32_t b = 0; b < 9; ++b)
        Item(beat, kBeatCaptions[b], [&C, S, b] { C.SequencerBeat(S, b); });
    // Builds one submenu whose items set a single component of all steps. CaptionOf and ValueOf
    // run while the menu is built and the handlers store just the resulting number, so both
    // callbacks may refer to locals of this function.
    auto values = [&](const char* Caption, int32_t Value, int32_t Count, auto CaptionOf, auto ValueOf) {
        TMenuItemModel& sub = *Sub(M, Caption);
        for (int32_t i = 0; i < Count; ++i) {
            const int32_t v = ValueOf(i);
            Item(sub, CaptionOf(i), [&C, S, Value, v] { C.SetAllSequencerSteps(S, Value, v); });
        }
    };
    const char* lenNames[] = {"Off", "Tie", "0x25", "0x5", "1x0", "1x5", "2x0"};
    // 28 items: the first 7 have the fixed names, the other 21 are captioned in tenths, from i = 7
    // as "0.00" to i = 27 as "2.00". The value that is stored comes from LenXItemValue, not from
    // the caption.
    values(
        "LenX", kS64StepLen, 28,
        [&](int32_t i) { return i < 7 ? std::string(lenNames[i]) : TwoPlaces(double(i - 7) / 10.0); }, LenXItemValue);
    // Curve and Center share one scale of 21 items in steps of 0.05: i = 10 reads "0.50" and i =
    // 20 reads "1.00".
    for (const auto& [caption, value] :
         {std::pair{"Curve", int32_t(kS64StepCurve)}, {"Center", int32_t(kS64StepCenter)}})
        values(
            caption, value, 21, [](int32_t i) { return TwoPlaces(double(i) / 20.0); }, CurveItemValue);
    // The table holds thousandths of a level. The caption shows the linear gain, so 1000 is scaled
    // to 1.0 and passed through LevelToLin, while the handler stores the unscaled 1000.
    values(
        "Amp", kS64StepAmp, int32_t(kAmpItemValues.size()),
        [](int32_t i) { return TwoPlaces(double(LevelToLin(float(kAmpItemValues[size_t(i)]) * 0.001f))); },
        [](int32_t i) { return kAmpItemValues[size_t(i)]; });
    // "All Zero" changes the levels and "All Off" the lengths, so each leaves the other component
    // alone.
    Item(M, "All Zero", [&C, S] { C.SetAllSequencerSteps(S, kS64StepLevel, 0); });
    Item(M, "All Off", [&C, S] { C.SetAllSequencerSteps(S, kS64StepLen, 0); });
    Item(M, "Copy Steps", [&C, S] { C.CopySequencerSteps(S); });
    // Enabled when the clipboard's content fits this sequencer's table at the time the menu is
    // filled.
    Item(M, "Paste Steps", [&C, S] { C.PasteSequencerSteps(S); })->Enabled =
        CanPasteSteps(C.SeqTable(S), Seq64StepClipboard());
    UndoRedo(M, C.SeqHistory[size_t(S)]);
}

// The counterpart of FillSeq64ComposeMenu for a card with a single Rozu sequencer: no index is
// passed, and there is one history.
template <class Card> void FillRozuComposeMenu(Card& C, TMenuItemModel& M)
{
    using namespace menu_detail;
    const std::string folder = C.GetSubPresetFolder(kRozuPresetGroup);
    Item(
        M, "Compose", [&C] { C.ComposeRozuSteps(); }, "Re-compose using the current compose parameters.");
    Item(
        M, "Random",
        [&C, folder] {
            // As in the 64-step menu, the folder is searched at the click and an empty result
            // leaves everything unchanged.
            const std::string f = PickPresetFile(CollectPresetFiles(folder, ".rozu"), C.ComposeDraw());
            if (f.empty()) return;
            C.LoadRozuPreset(f);
            C.ComposeRozuSteps();
        },
        kRandomHint);
    FillPresetMenu(*Sub(M, "Params", "Choose preset parameters to use for the compose function."), folder, ".rozu",
                   [&C](const std::string& f) {
                       C.LoadRozuPreset(f);
                       C.ComposeRozuSteps();
                   });
    FillPresetMenu(*Sub(M, "Change", kChangeHint), folder, ".rozu",
                   [&C](const std::string& f) { C.LoadRozuPreset(f); });
    Chords<Card>(*Sub(M, "Chord"), C.RozuCompose.chord, [&C](int32_t c) { C.RozuChordCompose(c); });
    Item(M, "Settings", [&C] { C.OpenRozuComposeSettings(); });
    // The amount is also the caption, so negative entries show their sign and positive ones don't:
    // "Shift -1", "Shift 1".
    for (int32_t a : {-1, 1, -4, 4})
        Item(M, "Shift " + std::to_string(a), [&C, a] { C.RotateRozu(a); });
    for (int32_t a : {1, -1, 12, -12})
        Item(M, "Transpose " + std::to_string(a), [&C, a] { C.TransposeRozu(a); });
    Item(M, "Legacy Compose", [&C] { C.LegacyComposeRozuSteps(); });
    UndoRedo(M, C.RozuHistory);
}

template <class Card> void FillRozuCmdMenu(Card& C, TMenuItemModel& M)
{
    using namespace menu_detail;
    TMenuItemModel& reset = *Sub(M, "Reset");
    Item(reset, "Sequencer", [&C] { C.ResetRozu(ResetScope::Sequencer); });
    Item(reset, "Steps", [&C] { C.ResetRozu(ResetScope::Steps); });
    Item(reset, "Seq Not Steps", [&C] { C.ResetRozu(ResetScope::Settings); });
    // In component order, with at least kRozuComponents entries, as the index is passed on as the
    // component.
    const char* steps[] = {"Step Level", "Step Pitch", "Step LenX", "Step Glide",
                           "Step Bend",  "Step Mod1",  "Step Mod2"};
    // Here 0 is the reset value for every component, so no table of values is needed as in the
    // 64-step menu.
    for (int32_t v = 0; v < kRozuComponents; ++v)
        Item(reset, steps[v], [&C, v] { C.SetAllRozuSteps(v, 0); });
    TMenuItemModel& beat = *Sub(M, "Beat");
    for (int32_t b = 0; b < 9; ++b)
        Item(beat, kBeatCaptions[b], [&C, b] { C.RozuBeat(b); });
    Item(M, "Copy Steps", [&C] { C.CopyRozuSteps(); });
    // Checks against the Rozu clipboard, which is separate from the one the 64-step sequencers
    // use.
    Item(M, "Paste Steps", [&C] { C.PasteRozuSteps(); })->Enabled = CanPasteSteps(C.RozuTable(), RozuStepClipboard());
}

} // namespace synth
