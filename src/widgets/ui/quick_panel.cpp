#include "widgets/ui/quick_panel.h"

#include <algorithm>

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QRadioButton>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/ui/kit_paint.h"

namespace {

template <typename T> void StoreAndUpdate(QWidget& w, T& field, T value)
{
    field = value;
    w.update();
}

} // namespace

// ---- TQuickPanel ----

TQuickPanel::TQuickPanel(QWidget* parent) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    ApplyDefaults();
    Register();
}

TQuickPanel::~TQuickPanel() { Unregister(); }

void TQuickPanel::SetAlignment(TAlignment a) { StoreAndUpdate(*this, alignment_, a); }

void TQuickPanel::SetBorderWidth(int32_t width)
{
    borderWidth_ = std::max(0, width);
    setContentsMargins(borderWidth_, borderWidth_, borderWidth_, borderWidth_);
}

void TQuickPanel::SetBorderTopLeftColor(TColor c) { StoreAndUpdate(*this, borderTopLeft_, c); }
void TQuickPanel::SetBorderBottomRightColor(TColor c) { StoreAndUpdate(*this, borderBottomRight_, c); }
void TQuickPanel::SetBorderReverse(bool on) { StoreAndUpdate(*this, borderReverse_, on); }
void TQuickPanel::SetColor(TColor c) { StoreAndUpdate(*this, color_, c); }

// Unlike the other kit controls, the panel re-applies the look even when already on.
void TQuickPanel::SetForceDefaults(bool on)
{
    ForceDefaults = on;
    if (!on) return;
    ApplyDefaults();
    update();
}

void TQuickPanel::SetFont(const FontSpec& font)
{
    font_ = font;
    kit::ApplyKitFont(*this, font);
    update();
}

void TQuickPanel::SetCaption(const std::string& caption) { StoreAndUpdate(*this, caption_, caption); }

void TQuickPanel::ApplyDefaults()
{
    const TKitLook& look = KitLook();
    borderReverse_ = false;
    shade_ = look.PanelShade;
    color_ = look.PanelColor;
    FontSpec font = font_;
    kit::TakeLookFont(font, look.PanelFont);
    SetFont(font);
    SetBorderWidth(look.PanelBorderWidth);
    KitBorderColors(look.PanelColor, look.PanelBorderShade, look.PanelBorderLight, look.PanelBorderDark, borderTopLeft_,
                    borderBottomRight_);
    update();
}

void TQuickPanel::ApplyBarDefaults(int32_t shade)
{
    TQuickPanel::ApplyDefaults();
    const TKitLook& look = KitLook();
    shade_ = shade;
    color_ = look.BarColor;
    FontSpec font = font_;
    kit::TakeLookFont(font, look.BarFont);
    SetFont(font);
    SetBorderWidth(look.BarBorderWidth);
    KitBorderColors(look.BarColor, look.BarBorderShade, look.BarBorderLight, look.BarBorderDark, borderTopLeft_,
                    borderBottomRight_);
}

void TQuickPanel::FreeChildren()
{
    while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

void TQuickPanel::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter&, TCanvas& canvas) {
        const int32_t w = width(), h = height();
        const TColor first = ColorToRGB(borderReverse_ ? borderBottomRight_ : borderTopLeft_);
        const TColor second = ColorToRGB(borderReverse_ ? borderTopLeft_ : borderBottomRight_);
        const KRect surface{0, 0, w + 1, h};
        FillShadeRect(canvas, surface, ColorToRGB(color_), shade_);
        if (borderWidth_ > 0) DrawFrame3DDC(canvas, {0, 0, w, h}, first, second, borderWidth_);
        if (caption_.empty()) return;
        constexpr int32_t kCaptionInset = 4;
        canvas.Font = font_;
        canvas.Brush.Style = bsClear;
        const int32_t th = canvas.TextHeight(caption_);
        KRect r{surface.Left + kCaptionInset, 0, surface.Right - kCaptionInset, 0};
        r.Top = (h - th) / 2;
        r.Bottom = r.Top + th;
        canvas.DrawText(caption_, r, DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | kit::AlignmentFlag(alignment_));
        canvas.Brush.Style = bsSolid;
    });
}

// ---- TQuickToolBar ----

TQuickToolBar::TQuickToolBar(QWidget* parent) : TQuickPanel(parent) { ApplyDefaults(); }

void TQuickToolBar::ApplyDefaults() { ApplyBarDefaults(KitLook().ToolBarShade); }

void TQuickToolBar::AlignControls()
{
    if (aligning_) return;
    std::vector<QWidget*> children;
    for (QObject* o : this->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden()) children.push_back(w);
    if (children.empty()) return;
    aligning_ = true;
    const int32_t W = width();
    int32_t tallest = 0;
    for (QWidget* c : children)
        tallest = std::max(tallest, c->height());
    const int32_t rowHeight = tallest + kGap;
    // Only the first row is placed; children that do not fit stay where they are.
    int32_t x = kGap, bottom = 0;
    bool placed = false;
    for (QWidget* c : children) {
        const int32_t cw = c->width(), ch = c->height();
        c->move(x, (rowHeight - ch) / 2);
        placed = true;
        x += kGap + cw;
        bottom = std::max(bottom, (rowHeight - ch) / 2 + ch + kGap + BorderWidth());
        if (x > W - cw - 2) break;
    }
    if (placed && bottom != height()) resize(width(), bottom);
    aligning_ = false;
}

void TQuickToolBar::childEvent(QChildEvent* event)
{
    TQuickPanel::childEvent(event);
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    if (event->removed() || event->polished()) AlignControls();
}

bool TQuickToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->parent() == this &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        AlignControls();
    return TQuickPanel::eventFilter(watched, event);
}

void TQuickToolBar::resizeEvent(QResizeEvent* event)
{
    TQuickPanel::resizeEvent(event);
    AlignControls();
}

// ---- TQuickFooterBar ----

TQuickFooterBar::TQuickFooterBar(QWidget* parent) : TQuickPanel(parent) { ApplyDefaults(); }

void TQuickFooterBar::ApplyDefaults() { ApplyBarDefaults(KitLook().PanelShade); }

// ---- TQuickGroupBox ----

TQuickGroupBox::TQuickGroupBox(QWidget* parent) : QGroupBox(parent), KitControl(static_cast<QWidget&>(*this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    ApplyDefaults();
    Register();
}

TQuickGroupBox::~TQuickGroupBox() { Unregister(); }

void TQuickGroupBox::SetBorderTopLeftColor(TColor c) { StoreAndUpdate(*this, borderTopLeft_, c); }
void TQuickGroupBox::SetBorderBottomRightColor(TColor c) { StoreAndUpdate(*this, borderBottomRight_, c); }
void TQuickGroupBox::SetBorderReverse(bool on) { StoreAndUpdate(*this, borderReverse_, on); }
void TQuickGroupBox::SetUseParentColor(bool on) { StoreAndUpdate(*this, useParentColor_, on); }
void TQuickGroupBox::SetColor(TColor c) { StoreAndUpdate(*this, color_, c); }

void TQuickGroupBox::SetFont(const FontSpec& font)
{
    font_ = font;
    kit::ApplyKitFont(*this, font);
    update();
}

void TQuickGroupBox::ApplyDefaults()
{
    const TKitLook& look = KitLook();
    borderReverse_ = false;
    color_ = look.PanelColor;
    FontSpec font = font_;
    kit::TakeLookFont(font, look.PanelFont);
    SetFont(font);
    KitBorderColors(look.PanelColor, look.PanelBorderShade, look.PanelBorderLight, look.PanelBorderDark, borderTopLeft_,
                    borderBottomRight_);
}

void TQuickGroupBox::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter& painter, TCanvas& canvas) {
        const int32_t w = width(), H = height();
        const TColor first = ColorToRGB(borderReverse_ ? borderBottomRight_ : borderTopLeft_);
        const TColor second = ColorToRGB(borderReverse_ ? borderTopLeft_ : borderBottomRight_);
        if (useParentColor_)
            PaintParentBackgroundDC(*this, painter);
        else
            FillShadeRect(canvas, {0, 0, w, H}, ColorToRGB(color_), KitLook().PanelShade);
        const std::string caption = plat::qt::FromQString(title());
        canvas.Font = font_;
        const int32_t h = canvas.TextHeight(caption.empty() ? "0" : caption);
        KRect text{0, 0, 0, h};
        QImage saved;
        if (!caption.empty()) {
            constexpr int32_t kCaptionLeft = 8;
            canvas.DrawText(caption, text, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
            const int32_t tw = text.Width();
            text = layoutDirection() == Qt::RightToLeft ? KRect{w - kCaptionLeft - tw, 0, w - kCaptionLeft, h}
                                                        : KRect{kCaptionLeft, 0, kCaptionLeft + tw, h};
            // The background under the caption, so the frame line stops behind it.
            saved = static_cast<QImage*>(painter.device())->copy(text.Left, text.Top, tw, h);
        }
        const KRect frame{0, h / 2 - 1, w, H};
        canvas.Brush = TBrush{first, bsSolid};
        canvas.FrameRect({frame.Left + 1, frame.Top + 1, frame.Right + 1, frame.Bottom + 1});
        canvas.Brush = TBrush{second, bsSolid};
        canvas.FrameRect(frame);
        if (caption.empty()) return;
        painter.drawImage(text.Left, text.Top, saved);
        canvas.Brush.Style = bsClear;
        canvas.DrawText(caption, text, DT_SINGLELINE | DT_NOPREFIX);
        canvas.Brush.Style = bsSolid;
    });
}

// ---- TQuickRadioGroup ----

TQuickRadioGroup::TQuickRadioGroup(QWidget* parent)
    : QGroupBox(parent), KitControl(static_cast<QWidget&>(*this)), group_(new QButtonGroup(this)),
      grid_(new QGridLayout(this))
{
    setAutoFillBackground(true);
    connect(group_, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick) OnClick(*this);
    });
    ApplyDefaults();
    Register();
}

TQuickRadioGroup::~TQuickRadioGroup() { Unregister(); }

void TQuickRadioGroup::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    Rebuild();
}

int32_t TQuickRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TQuickRadioGroup::SetItemIndex(int32_t index)
{
    if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
        return;
    }
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons())
        b->setChecked(false);
    group_->setExclusive(true);
}

void TQuickRadioGroup::SetColumns(int32_t columns)
{
    columns_ = std::max(1, columns);
    Rebuild();
}

void TQuickRadioGroup::Rebuild()
{
    const int32_t chosen = ItemIndex();
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    const int32_t count = int32_t(items_.size());
    const int32_t perColumn = (count + columns_ - 1) / columns_;
    for (int32_t i = 0; i < count; ++i) {
        auto* b = new QRadioButton(plat::qt::ToQString(items_[size_t(i)]), this);
        b->setCursor(Qt::PointingHandCursor);
        group_->addButton(b, i);
        grid_->addWidget(b, i % perColumn, i / perColumn);
    }
    SetItemIndex(chosen);
}

void TQuickRadioGroup::SetColor(TColor c)
{
    color_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, plat::qt::ToQColor(c));
    setPalette(p);
}

void TQuickRadioGroup::SetFont(const FontSpec& font)
{
    font_ = font;
    kit::ApplyKitFont(*this, font);
}

void TQuickRadioGroup::ApplyDefaults()
{
    SetColor(KitLook().RadioGroupColor);
    FontSpec font = font_;
    kit::TakeLookFont(font, KitLook().PanelFont);
    SetFont(font);
}
