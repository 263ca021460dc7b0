/*
 * Adds entries to a card menu, adapting plain callbacks to the handler type of the theme's menu
 * model.
 */
#pragma once

// Building the card menus as data.

#include <functional>
#include <string>

#include "foundation/application.h"
#include "themes/editor_support.h"

namespace cards {

inline TMenuItemModel* AddItem(TMenuItemModel& Menu, const std::string& Caption, std::function<void()> Click = {},
                               bool Checked = false, int32_t Tag = 0)
{
    TMenuItemModel::TClick click;
    // Wrapped only when set: a wrapper around an empty std::function would throw when called.
    if (Click) click = [Click](const TMenuItemModel&) { Click(); };
    return themes::AddMenuItem(Menu, Caption, Tag, Checked, std::move(click));
}
inline void AddSeparator(TMenuItemModel& Menu) { themes::AddMenuSeparator(Menu); }

} // namespace cards
