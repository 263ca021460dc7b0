#pragma once

class QWidget;

// Keeps one control at a time believing that the mouse is over it: entering a control
// tells every other control that was told the mouse entered it that the mouse left.
// Kit controls hear it through KitControl::MouseEnter/MouseLeave. While a modal window
// is up, controls outside it are only told that the mouse left.
void HoverEnter(QWidget* control);
// Forgets a control; kit destructors call it so that a gone control is never told anything.
void HoverRemove(QWidget* control);

namespace kit {

// Routes the window system's enter, move and leave events into the tracker (once per
// application; kit controls call it on creation).
void EnsureHoverTracking();

} // namespace kit
