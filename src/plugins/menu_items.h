#pragma once

// Building the card menus as data.

#include <functional>
#include <memory>
#include <string>

#include "foundation/application.h"

namespace cards {

inline TMenuItemModel* AddItem(TMenuItemModel& Menu, const std::string& Caption, std::function<void()> Click = {},
                               bool Checked = false, int32_t Tag = 0)
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = Caption;
    item->Checked = Checked;
    item->Tag = Tag;
    if (Click) item->OnClick = [Click](const TMenuItemModel&) { Click(); };
    return Menu.Add(std::move(item));
}
inline void AddSeparator(TMenuItemModel& Menu) { AddItem(Menu, "-"); }

} // namespace cards
