/*
 * Runs drop-down pickers for colours and gradient styles, each a widget wrapped round an inner
 * QComboBox. The stored value, color_ or direction_, leads and the selected row is set from it
 * with signals blocked. User picks travel the other way, through the combo's activated signal,
 * which Qt does not emit for selections made by code. Layout sets the widget's height from the
 * list's size hint and reselects the row, and in the colour picker it also rebuilds the entries.
 * Row numbers carry meaning, so the order of filling and the code reading an index must change
 * together.
 */
#include "widgets/ui/colour_combos.h"

#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyledItemDelegate>

#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"
#include "widgets/colour_set.h"
#include "widgets/ui/kit_paint.h"
#include "widgets/ui/xp_speed_button.h"

namespace {

// An entry's text less a leading "cl" (platform colour names show as "Black", "BtnFace" ...).
QString ShownName(const QString& entry)
{
    QString t = entry.trimmed();
    if (t.startsWith("cl", Qt::CaseInsensitive)) t.remove(0, 2);
    return t;
}

// Draws each entry with its swatch; the selected entry bold and underlined.
class SwatchDelegate : public QStyledItemDelegate {
public:
    explicit SwatchDelegate(TSelectColorComboBox& owner) : QStyledItemDelegate(&owner), owner_(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        // The painter is shared with the other rows, so pen and font are put back at the end.
        painter->save();
        painter->fillRect(r, plat::qt::ToQColor(ColorToRGB(clWindow)));
        // A 20-pixel row at the origin gives a 17-pixel square at 1,1 whose right() is 17, so the
        // text starts at 20. Rows under 3 pixels clamp to an empty swatch.
        const int side = r.height() - 3;
        const QRect swatch(r.left() + 1, r.top() + 1, std::max(side, 0), std::max(side, 0));
        painter->fillRect(swatch, plat::qt::ToQColor(ColorToRGB(owner_.SwatchColor(index.row()))));
        painter->setPen(plat::qt::ToQColor(ColorToRGB(clWindowText)));
        // drawRect paints one pixel past the given width and height, so the shrunk rectangle puts
        // the frame on the swatch's own edge.
        painter->drawRect(swatch.adjusted(0, 0, -1, -1));
        QFont f = option.font;
        // Compares with the combo's current row, not the row under the mouse, so the bold entry
        // stays put while the open list is browsed.
        const bool selected = index.row() == owner_.List().currentIndex();
        f.setBold(selected);
        f.setUnderline(selected);
        painter->setFont(f);
        painter->drawText(QRect(swatch.right() + 3, r.top(), r.width(), r.height()), Qt::AlignVCenter,
                          ShownName(index.data().toString()));
        painter->restore();
    }

private:
    TSelectColorComboBox& owner_;
};

// Exact, case-sensitive match. On false, colour is left untouched.
bool KnownColourName(const std::string& name, TColor& colour)
{
    for (const TColorName& n : ColorNames())
        if (name == n.Name) {
            colour = n.Value;
            return true;
        }
    return false;
}

} // namespace

// ---- TSelectColorComboBox ----

TSelectColorComboBox::TSelectColorComboBox(QWidget* parent) : QWidget(parent)
{
    list_ = new QComboBox(this);
    list_->setObjectName("List");
    list_->setItemDelegate(new SwatchDelegate(*this));
    button_ = new TXPSpeedButton(this);
    button_->setObjectName("Custom");
    button_->SetCaption("...");
    button_->OnClick = [this](TXPSpeedButton&) { PickCustomColor(); };
    connect(list_, &QComboBox::activated, this, [this](int index) { ComboChange(index); });
    // The height of 8 is provisional: ArrangeControls replaces it with the list's preferred
    // height.
    resize(100, 8);
    ArrangeControls();
}

// Rebuilding drops the selection, so ShowColorItem has to follow. ComboChange relies on this
// order: in cmDefault row 0 is the custom entry and names start at 1; otherwise row 0 is the
// default, row 1 custom and names start at 2.
void TSelectColorComboBox::FillItems()
{
    const QSignalBlocker block(list_);
    list_->clear();
    if (mode_ == cmDefault) {
        list_->addItem("Custom Color");
        for (const TColorName& n : ColorNames())
            list_->addItem(n.Name);
    } else {
        list_->addItem("Default");
        list_->addItem("Custom");
        for (const kit::BasicColour& c : kit::BasicColours())
            list_->addItem(c.Name);
    }
}

// From left to right come the list, the button and the optional colour box. With width 100, dots
// 20, height 22 and the box on, the list gets 58, the button starts at 59 with width 19, and the
// last 22 pixels are left for paintEvent.
void TSelectColorComboBox::ArrangeControls()
{
    button_->SetBorderSolid(true);
    button_->SetBorderLight(clBlack);
    button_->SetBorderDark(clBlack);
    button_->SetGradientStyle(fdLNW);
    button_->SetFadeColorProp(true);
    button_->SetFontResize(true);
    const int32_t h = list_->sizeHint().height();
    const int32_t w = width();
    // This can re-enter through resizeEvent, but by then the height matches, so it ends after one
    // round. The width is passed unchanged, which keeps w valid.
    if (height() != h) resize(w, h);
    const int32_t dots = 2 * QFontMetrics(font()).horizontalAdvance("...");
    const int32_t box = colorBox_ ? h : 0;
    const int32_t listWidth = std::max(0, w - dots - box);
    list_->setGeometry(0, 0, listWidth, h);
    button_->setGeometry(listWidth + 1, 0, std::max(0, w - (listWidth + 1) - box), h);
    FillItems();
    ShowColorItem();
}

void TSelectColorComboBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeControls();
    update();
}

// Fires OnChange for calls from code too, even when the colour is the same, so a listener must not
// call it back unconditionally.
void TSelectColorComboBox::SetColor(TColor colour)
{
    color_ = colour;
    SelectItemForColor();
}

// The colour survives a mode change; only the entries and the selected row are rebuilt, and
// OnChange stays silent.
void TSelectColorComboBox::SetMode(TColorComboMode mode)
{
    mode_ = mode;
    ArrangeControls();
    update();
}

void TSelectColorComboBox::SetColorBox(bool on)
{
    colorBox_ = on;
    ArrangeControls();
    update();
}

void TSelectColorComboBox::SelectItemForColor()
{
    ShowColorItem();
    update();
    if (OnChange) OnChange(*this);
}

// findText gives -1 for text not in the list, and max turns that into row 0. In cmDefault a colour
// without a name therefore shows as "Custom Color".
void TSelectColorComboBox::ShowColorItem()
{
    int index = 0;
    if (mode_ == cmDefault) {
        if (const char* ident = ColorToIdent(color_)) index = std::max(0, list_->findText(ident));
    } else {
        index = std::max(0, list_->findText(QString::fromStdString(WebColorToName(ColorToWebColor(color_)))));
    }
    {
        const QSignalBlocker block(list_);
        list_->setCurrentIndex(index);
    }
}

// The custom rows, 0 in cmDefault and 1 in cmSimple, keep the present colour, yet OnChange still
// fires. Row 0 in cmSimple means clDefault.
void TSelectColorComboBox::ComboChange(int index)
{
    const std::string entry = list_->itemText(index).toStdString();
    if (mode_ == cmDefault) {
        TColor c;
        if (index > 0 && KnownColourName(entry, c)) color_ = c;
    } else if (index > 1) {
        color_ = WebColorToColor(NameToWebColor(entry));
    } else if (index != 1) {
        color_ = clDefault;
    }
    update();
    if (OnChange) OnChange(*this);
}

// Answers from the selected entry's text first and turns to color_ only when that text has no web
// colour of its own.
std::string TSelectColorComboBox::WebColor() const
{
    const std::string entry = list_->currentText().toStdString();
    if (entry.empty() || entry == "Default") return {};
    // A basic name gives its own text; every other entry (custom, platform names) the colour's.
    const std::string named = NameToWebColor(entry);
    return named != "#" ? named : ColorToWebColor(color_);
}

void TSelectColorComboBox::PickCustomColor()
{
    // The chooser works on a copy, so cancelling leaves color_ as it was.
    TColor c = color_;
    if (!plat::CurrentUserInterface().ChooseColour(c)) return;
    color_ = c;
    SelectItemForColor();
}

TColor TSelectColorComboBox::SwatchColor(int32_t index) const
{
    const std::string entry = list_->itemText(index).toStdString();
    if (mode_ == cmSimple) return NameToColor(entry);
    TColor c;
    if (KnownColourName(entry, c)) return c;
    // In cmDefault only the custom entry gets here: it shows the current colour while selected and
    // clDefault otherwise.
    return index == list_->currentIndex() ? color_ : clDefault;
}

void TSelectColorComboBox::paintEvent(QPaintEvent*)
{
    if (!colorBox_) return;
    QPainter painter(this);
    const int32_t w = width(), h = height();
    painter.setPen(plat::qt::ToQColor(ColorToRGB(clBtnShadow)));
    // At width 100 and height 22 the frame spans x 78 to 99 and y 1 to 21, and the fill 80 to 97
    // and 3 to 19, leaving a one-pixel gap all round.
    painter.drawRect(QRect(w - h, 1, h - 1, h - 2));
    painter.fillRect(QRect(w - h + 2, 3, h - 4, h - 5), plat::qt::ToQColor(ColorToRGB(color_)));
}

// ---- TComboSelect ----

TComboSelect::TComboSelect(QWidget* parent) : QWidget(parent)
{
    list_ = new QComboBox(this);
    list_->setObjectName("List");
    // Changed is virtual, so a derived class can store the picked value before the base version
    // tells OnChange.
    connect(list_, &QComboBox::activated, this, [this](int) { Changed(); });
    resize(120, 10);
}

void TComboSelect::Changed()
{
    if (OnChange) OnChange(*this);
    update();
}

void TComboSelect::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

// ---- TFillDirectionCombo ----

TFillDirectionCombo::TFillDirectionCombo(QWidget* parent) : TComboSelect(parent)
{
    {
        const QSignalBlocker block(&List());
        // Row numbers are cast straight to and from TFillDirection, so the names must come in the
        // enum's order.
        for (const char* name : kit::FillDirectionNames())
            List().addItem(name);
    }
    Arrange();
}

// A 22-pixel list makes the widget 24 high. At width 120 the list then takes 94 pixels from x 1,
// and the preview square starts at 96.
void TFillDirectionCombo::Arrange()
{
    TComboSelect::Arrange();
    const int32_t listHeight = List().sizeHint().height();
    if (height() != listHeight + 2) resize(width(), listHeight + 2);
    const int32_t w = width(), h = height();
    List().setGeometry(1, 1, std::max(0, w - h - 2), listHeight);
    ShowValue();
}

void TFillDirectionCombo::ShowValue()
{
    const QSignalBlocker block(&List());
    List().setCurrentIndex(direction_);
}

// Unlike the colour combo's SetColor, this does not fire OnChange.
void TFillDirectionCombo::SetFillDirection(TFillDirection direction)
{
    direction_ = direction;
    ShowValue();
    update();
}

void TFillDirectionCombo::Changed()
{
    const int index = List().currentIndex();
    // With nothing selected the index is -1. The check keeps the old direction then, and keeps the
    // cast within the enum.
    if (index >= 0 && index <= fdNone) direction_ = TFillDirection(index);
    TComboSelect::Changed();
}

void TFillDirectionCombo::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter&, TCanvas& canvas) {
        const int32_t w = width(), h = height();
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = ColorToRGB(clBtnFace);
        // The background is filled first across the whole widget; the gradient then covers only
        // the square at the right end.
        canvas.FillRect({0, 0, w, h});
        canvas.Brush.Color = clBlue;
        FillGradientStyle(canvas, {w - h, 0, w, h}, direction_, clWhite);
    });
}
