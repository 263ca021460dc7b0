#pragma once

// The rack's tests pick menu items by their captions (see tests/support/menu_items.h).
#include "menu_items.h"

namespace rack_test {

using tlv_test::ChooseMenuPath;

} // namespace rack_test
