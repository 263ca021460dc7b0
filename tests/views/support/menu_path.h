#pragma once

// The views' tests find menu items by their captions (see tests/support/menu_items.h).
#include "menu_items.h"

namespace views_test {

using tlv_test::MenuItem;
inline QStringList Captions(QMenu* menu) { return tlv_test::MenuCaptions(menu); }

} // namespace views_test
