#include "canvas_cases.h"

namespace {

// Bitmaps draw through the Qt canvas installed by the GUI test main.
using Canvas = ::testing::Test;
TLV_CANVAS_CASES(Canvas)

} // namespace
