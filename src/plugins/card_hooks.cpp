/*
 * Keeps one process-wide hook table and takes the cards' lock for GUI commands. CommandLock goes
 * through the HoldForCommand hook when it is set and through the card's own Lock otherwise.
 * Guarded menu items first try that lock, let it go again, and run their click only if it was had.
 */
#include "plugins/card_hooks.h"

#include "foundation/application.h"
#include "plugins/dsp_plugin_x.h"

namespace cards {

CardHooks& Hooks()
{
    static CardHooks hooks;
    return hooks;
}

CommandLock::CommandLock(TDSPPLuginX& Card, Refusal Tell) : card_(Card)
{
    if (const auto& hold = Hooks().HoldForCommand) {
        hold_ = hold(Card, Tell);
        held_ = hold_ != nullptr;
        return;
    }
    card_.Lock();
    held_ = true;
}

CommandLock::~CommandLock()
{
    // A hold from the hook is released by its shared_ptr, so only a direct Lock is paired with
    // Unlock here.
    if (held_ && !hold_) card_.Unlock();
}

bool CardAnswersCommand(TDSPPLuginX& Card) { return bool(CommandLock(Card)); }

void GuardMenuItems(TMenuItemModel& Menu, const std::function<bool()>& Answers)
{
    for (auto& item : Menu.Items) {
        if (item->OnClick)
            item->OnClick = [Answers, click = std::move(item->OnClick)](const TMenuItemModel& Item) {
                if (Answers()) click(Item);
            };
        GuardMenuItems(*item, Answers);
    }
}

void GuardCardMenu(TMenuItemModel& Menu, TDSPPLuginX& Card)
{
    GuardMenuItems(Menu, [&Card] { return CardAnswersCommand(Card); });
}

} // namespace cards
