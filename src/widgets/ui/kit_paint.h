#pragma once

#include <functional>

#include "platform/canvas.h"

class QFont;
class QPainter;
class QWidget;

// Paints into the painter (set up for the control's own coordinates) what the control's
// parent shows behind it: the parent's own drawing, then the earlier siblings that take no
// focus (labels, images) overlapping it. A control on a kit group box that sits inside
// something other than a scroll box shows its grandparent instead.
void PaintParentBackgroundDC(QWidget& control, QPainter& painter);

namespace kit {

// Sets the widget's Qt font and text colours from the font.
void ApplyKitFont(QWidget& widget, const FontSpec& font);
// The font of a kit container or kit form; for other widgets their Qt font and text colour.
FontSpec KitFontOf(const QWidget& widget);
// The font as a font dialog shows it, in points.
QFont ToDialogFont(const FontSpec& font);
// The face, size and style chosen in a font dialog; the font's colour and character set stay.
void TakeDialogFont(const QFont& chosen, FontSpec& font);
// Paints the whole widget through an off-screen image copied to the screen in one go.
void PaintThroughWorkImage(QWidget& widget, const std::function<void(QPainter& painter, TCanvas& canvas)>& paint);

} // namespace kit
