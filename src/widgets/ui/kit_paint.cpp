/*
 * Moves fonts between FontSpec and Qt, and paints widgets without flicker or with their parent's
 * background behind them. The font functions work in pairs: ApplyKitFont writes a widget's font
 * and colour and KitFontOf reads them, while ToDialogFont and TakeDialogFont carry a font to a
 * font dialog and back. PaintParentBackgroundDC rebuilds what lies under a control by rendering
 * the parent and then the siblings below it into the control's painter.
 */
#include "widgets/ui/kit_paint.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "widgets/ui/kit_control.h"
#include "widgets/ui/kit_form.h"

namespace {

// A scroll box, its viewport or the widget it scrolls; not what sits on them.
bool IsScrollBox(const QWidget* w)
{
    if (qobject_cast<const QAbstractScrollArea*>(w)) return true;
    const QWidget* parent = w->parentWidget();
    // Directly inside a scroll area the viewport counts; other children, such as scroll bars, do
    // not.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent)) return area->viewport() == w;
    // A QScrollArea's content is a child of the viewport, so the area itself is two levels up.
    auto* scroll = parent ? qobject_cast<const QScrollArea*>(parent->parentWidget()) : nullptr;
    return scroll && scroll->widget() == w;
}

uint8_t StyleOf(const QFont& f)
{
    return uint8_t((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
                   (f.strikeOut() ? fsStrikeOut : 0));
}

} // namespace

namespace kit {

void ApplyKitFont(QWidget& widget, const FontSpec& font)
{
    widget.setFont(plat::qt::ToQFont(font));
    QPalette p = widget.palette();
    const QColor c = plat::qt::ToQColor(font.Color);
    // Widgets differ in the palette role they draw their text with, so the colour goes into all
    // three.
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    widget.setPalette(p);
}

FontSpec KitFontOf(const QWidget& widget)
{
    // Forms and containers answer with their stored FontSpec; the conversion below fills in just
    // name, size, style and colour.
    if (auto* form = dynamic_cast<const KitForm*>(&widget)) return form->Font();
    if (auto* control = dynamic_cast<const KitControl*>(&widget))
        if (const FontSpec* font = control->ContainerFont()) return *font;
    const QFont f = widget.font();
    FontSpec spec;
    spec.Name = plat::qt::FromQString(f.family());
    constexpr int32_t kPointsPerInch = 72, kPixelsPerInch = 96;
    // Qt returns -1 for the unit a font was not set in. Pixels are converted with rounding: 13 px
    // gives (936 + 48) / 96 = 10 points.
    spec.Size = f.pixelSize() > 0 ? (f.pixelSize() * kPointsPerInch + kPixelsPerInch / 2) / kPixelsPerInch
                                  : int32_t(f.pointSize());
    spec.Style = StyleOf(f);
    const QColor c = widget.palette().color(QPalette::WindowText);
    spec.Color = plat::qt::FromQColor(c);
    return spec;
}

QFont ToDialogFont(const FontSpec& font)
{
    QFont q(plat::qt::ToQString(font.Name));
    // Qt rejects a point size of zero or less, so such a font keeps Qt's default size.
    if (font.Size > 0) q.setPointSize(font.Size);
    q.setBold((font.Style & fsBold) != 0);
    q.setItalic((font.Style & fsItalic) != 0);
    q.setUnderline((font.Style & fsUnderline) != 0);
    q.setStrikeOut((font.Style & fsStrikeOut) != 0);
    return q;
}

void TakeDialogFont(const QFont& chosen, FontSpec& font)
{
    font.Name = plat::qt::FromQString(chosen.family());
    // A font set in pixels reports -1 here; the old size then stays.
    if (chosen.pointSize() > 0) font.Size = chosen.pointSize();
    font.Style = StyleOf(chosen);
}

void PaintThroughWorkImage(QWidget& widget, const std::function<void(QPainter& painter, TCanvas& canvas)>& paint)
{
    // An empty size would give a null image, which cannot be painted on.
    if (widget.width() <= 0 || widget.height() <= 0) return;
    QImage work(widget.size(), QImage::Format_RGB32);
    work.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is drawn from.
        QPainter painter(&work);
        plat::qt::QtCanvas canvas(painter);
        paint(painter, canvas);
    }
    // Qt allows a painter on a widget only during its paint event, so call this from there.
    QPainter(&widget).drawImage(0, 0, work);
}

} // namespace kit

void PaintParentBackgroundDC(QWidget& control, QPainter& painter)
{
    QWidget* parent = control.parentWidget();
    if (!parent) return;
    QWidget* grandparent = parent->parentWidget();
    if (parent->inherits("TQuickGroupBox") && grandparent && !IsScrollBox(grandparent)) {
        // The control's place in the grandparent: at (10, 20) in a group box at (100, 50) it is
        // (110, 70).
        const QPoint offset = control.pos() + parent->pos();
        grandparent->render(&painter, QPoint(0, 0), QRegion(QRect(offset, control.size())),
                            QWidget::DrawWindowBackground);
        return;
    }
    // Without DrawChildren the control itself is left out, which would otherwise be painted again
    // from within its own painting.
    parent->render(&painter, QPoint(0, 0), QRegion(QRect(control.pos(), control.size())),
                   QWidget::DrawWindowBackground);
    for (QObject* o : parent->children()) {
        // Qt keeps child widgets in stacking order, bottom first, so those after the control lie
        // above it.
        if (o == &control) break;
        auto* sibling = qobject_cast<QWidget*>(o);
        // Controls that take the focus stand for windowed controls, which the window system
        // draws itself.
        if (!sibling || sibling->isWindow() || sibling->isHidden() || sibling->focusPolicy() != Qt::NoFocus) continue;
        if (!sibling->geometry().intersects(control.geometry())) continue;
        // The offset may be negative: a sibling at (5, 5) behind a control at (20, 10) is drawn
        // from (-15, -5). The empty region stands for the whole sibling.
        sibling->render(&painter, sibling->pos() - control.pos(), QRegion(), QWidget::DrawChildren);
    }
}
