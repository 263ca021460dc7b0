#pragma once

class QWidget;

namespace tools {

// The kit's painted buttons ask for no height of their own: in a form whose lists take all
// the room they would shrink to nothing, so each gets the standard button height, and a width
// its caption fits in.
void FixButtonHeights(QWidget* root);

} // namespace tools
