#pragma once

#include <memory>

class QMenu;
struct TMenuItemModel;

// Fills a Qt menu from a menu model: captions, hints, shortcuts, checks, enabled states and
// sub-menus; the actions keep the model alive.
void FillQMenu(QMenu& menu, const std::shared_ptr<TMenuItemModel>& model, const TMenuItemModel& items);
