/*
 * Builds the buttons and menus that drive a step composer. Each control carries an integer tag; a
 * click hands it to the composer through Run, which holds the card's lock for the call and then
 * marks the card modified and repaints it. The stored handlers keep plain pointers to card and
 * composer, so both must outlive the controls.
 */
#include "cards/midi/composer_panel.h"

#include <string>

#include "cards/midi/step_card_rows.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/menu_items.h"
#include "themes/button_controls.h"

namespace mcard {
namespace {

struct ButtonRow {
    const char* Caption;
    int32_t Tag;
    int16_t Top, Left;
};
constexpr ButtonRow kButtons[] = {
    {"All", 11, 90, 78},     {"None", 10, 90, 139},    {"VFine", 43, 110, 78},   {"Fine", 40, 110, 139},
    {"Medium", 41, 110, 200}, {"Coarse", 42, 110, 261}, {"Swap", 21, 130, 261},   {"<<", 2, 150, 78},
    {">>", 3, 150, 139},     {"Compose", 1, 150, 200}, {"Alter", 20, 150, 261},
};
// The popups fill the gap in the button grid, whose columns are 61 apart: 139 and 200 in row 130,
// just left of "Swap" at 261.
constexpr int16_t kPopupTop = 130, kFuncLeft = 139, kResetLeft = 200;

// Runs one of the composer's functions as the user's edit.
template <typename F> void Run(TDSPPLuginX& Card, F Function)
{
    {
        // The inner block releases the lock before the card is marked and repainted.
        cards::PluginLock lock(Card);
        Function();
    }
    Card.MarkModified();
    if (Card.Body) Card.Body->Invalidate(true);
}

} // namespace

void FillComposerMenu(TDSPPLuginX& Card, TStepComposer& Composer, TMenuItemModel& Items,
                      std::span<const ComposerMenuItem> Entries, bool WithBeat)
{
    TDSPPLuginX* card = &Card;
    TStepComposer* composer = &Composer;
    // The item's action runs after this function has returned, so it captures pointers and tag by
    // value.
    auto add = [&](TMenuItemModel& Menu, const std::string& Caption, int32_t Tag) {
        cards::AddItem(
            Menu, Caption, [card, composer, Tag] { Run(*card, [composer, Tag] { composer->MenuItem(Tag); }); },
            false, Tag);
    };
    for (const ComposerMenuItem& e : Entries)
        add(Items, e.Caption, e.Tag);
    if (!WithBeat) return;
    TMenuItemModel* beat = cards::AddItem(Items, "Beat");
    for (const BeatRow& r : kBeatMenu)
        add(*beat, std::string(r.Item), r.Tag);
}

void AddComposerButtons(TDSPPLuginX& Card, int32_t PanelIndex, TStepComposer& Composer, const ComposerMenus& Menus)
{
    // A panel index out of range adds nothing, popups included.
    if (PanelIndex < 0 || size_t(PanelIndex) >= Card.Panels.size()) return;
    TDSPPLuginX* card = &Card;
    TStepComposer* composer = &Composer;
    for (const ButtonRow& r : kButtons) {
        auto* b = new TSPThemeGUIButton(Card.Panels[size_t(PanelIndex)]);
        b->Caption = r.Caption;
        b->Tag = r.Tag;
        b->Top = r.Top;
        b->Left = r.Left;
        b->ThemeIndex = Card.ThemeIndex;
        b->OnClick = [card, composer](TSPThemeGUIControl* Sender) {
            // The tag is read from the clicked button, so one handler body serves every row.
            const int32_t tag = Sender->Tag;
            Run(*card, [composer, tag] { composer->Button(tag); });
        };
        b->Changed();
    }
    // Copying a span does not copy its entries; the item arrays must live as long as the popups.
    const auto func = Menus.Func;
    const auto reset = Menus.Reset;
    Card.AddPopupButton("Func...", PanelIndex, kFuncLeft, kPopupTop, 0,
                        [card, composer, func](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
                            FillComposerMenu(*card, *composer, Items, func, true);
                        });
    Card.AddPopupButton("Reset", PanelIndex, kResetLeft, kPopupTop, 0,
                        [card, composer, reset](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
                            FillComposerMenu(*card, *composer, Items, reset, false);
                        });
}

} // namespace mcard
