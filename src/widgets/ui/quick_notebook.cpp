#include "widgets/ui/quick_notebook.h"

#include <algorithm>

#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>

#include "foundation/file_utils.h"
#include "platform/qt/qt_canvas.h"
#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/scoped_flag.h"
#include "widgets/ui/kit_paint.h"

namespace {

QWidget* FirstFocusable(QWidget& inside)
{
    for (QWidget* w : inside.findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(&inside) && w->isEnabled()) return w;
    return nullptr;
}

} // namespace

// ---- TQuickPage ----

TQuickPage::TQuickPage(QWidget* parent) : TQuickPanel(parent) { hide(); }

void TQuickPage::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter&, TCanvas& canvas) {
        const TKitLook& look = KitLook();
        const int32_t w = width(), h = height();
        FillShadeRect(canvas, {0, 0, w, h}, ColorToRGB(look.PanelColor), look.PanelShade);
        const TColor a = ColorToRGB(BorderReverse() ? BorderBottomRightColor() : BorderTopLeftColor());
        const TColor b = ColorToRGB(BorderReverse() ? BorderTopLeftColor() : BorderBottomRightColor());
        if (BorderWidth() > 0) DrawFrame3DDC(canvas, {0, 0, w, h}, a, b, BorderWidth());
    });
}

// ---- TQuickPageButton ----

TQuickPageButton::TQuickPageButton(QWidget* parent, TQuickNotebook& notebook)
    : TQuickToolBarButton(parent), notebook_(notebook)
{
}

void TQuickPageButton::mouseReleaseEvent(QMouseEvent* event)
{
    TQuickToolBarButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) notebook_.TabClicked(Tag);
}

// ---- TQuickPageAccess ----

int32_t TQuickPageAccess::Count() const { return int32_t(notebook_.pages_.size()); }

TQuickPage* TQuickPageAccess::GetObject(int32_t i) const { return notebook_.GetPage(i); }

std::string TQuickPageAccess::Get(int32_t i) const
{
    const TQuickPage* page = GetObject(i);
    return page ? page->Caption() : std::string();
}

void TQuickPageAccess::Put(int32_t i, const std::string& text)
{
    if (TQuickPage* page = GetObject(i)) {
        page->SetCaption(text);
        notebook_.RebuildTabs();
    }
}

void TQuickPageAccess::Insert(int32_t i, const std::string& text)
{
    auto& pages = notebook_.pages_;
    i = std::clamp(i, 0, Count());
    TQuickPage* wasActive = notebook_.GetActivePageControl();
    auto* page = new TQuickPage(&notebook_);
    page->SetCaption(text);
    pages.insert(pages.begin() + i, page);
    notebook_.PlacePage(*page);
    notebook_.Rederive(wasActive);
    notebook_.SetPageIndex(i);
}

void TQuickPageAccess::Delete(int32_t i)
{
    TQuickPage* page = GetObject(i);
    if (!page) return;
    TQuickPage* wasActive = notebook_.GetActivePageControl();
    notebook_.pages_.erase(notebook_.pages_.begin() + i);
    delete page;
    notebook_.Rederive(wasActive == page ? nullptr : wasActive);
}

void TQuickPageAccess::Move(int32_t a, int32_t b)
{
    if (a == b || !GetObject(a) || !GetObject(b)) return;
    TQuickPage* wasActive = notebook_.GetActivePageControl();
    std::swap(notebook_.pages_[size_t(a)], notebook_.pages_[size_t(b)]);
    notebook_.Rederive(wasActive);
}

void TQuickPageAccess::Clear()
{
    std::vector<TQuickPage*> pages = std::move(notebook_.pages_);
    notebook_.pages_.clear();
    for (TQuickPage* p : pages)
        delete p;
    notebook_.Rederive(nullptr);
}

int32_t TQuickPageAccess::IndexOf(const std::string& text) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (fnd::EqualNoCase(Get(i), text)) return i;
    return -1;
}

// ---- TQuickNotebook ----

TQuickNotebook::TQuickNotebook(QWidget* parent) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    tabBar_ = new TQuickToolBar(this);
    tabBar_->setObjectName("TabBar");
    tabBar_->setGeometry(0, 0, 150, 50);
    tabBar_->installEventFilter(this);
    resize(150, 150);
    access_.Add("Default");
    Register();
}

TQuickNotebook::~TQuickNotebook() { Unregister(); }

TQuickPage* TQuickNotebook::GetPage(int32_t index) const
{
    return index < 0 || index >= int32_t(pages_.size()) ? nullptr : pages_[size_t(index)];
}

std::string TQuickNotebook::ActivePage() const
{
    const TQuickPage* page = GetActivePageControl();
    return page ? page->Caption() : std::string();
}

void TQuickNotebook::SetActivePage(const std::string& caption) { SetPageIndex(access_.IndexOf(caption)); }

TQuickPage* TQuickNotebook::FindPage(const std::string& name) const
{
    const std::string wanted = fnd::TrimBlanks(name);
    for (TQuickPage* page : pages_)
        if (fnd::EqualNoCase(fnd::TrimBlanks(page->Caption()), wanted)) return page;
    return nullptr;
}

void TQuickNotebook::SetAutoSizeToTabs(bool on)
{
    autoSizeToTabs_ = on;
    if (on) resize(width(), tabBar_->height() + 1);
}

void TQuickNotebook::PlacePage(TQuickPage& page)
{
    const int32_t top = tabBar_->height();
    page.setGeometry(0, top, width(), std::max(0, height() - top));
}

void TQuickNotebook::SetPageIndex(int32_t index)
{
    if (index == pageIndex_ || index < 0 || index >= int32_t(pages_.size())) return;
    // The focus leaves the page that will be hidden and goes to the first control of the new one.
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && isAncestorOf(focus);
    if (hadFocus) setFocus();
    TQuickPage& page = *pages_[size_t(index)];
    PlacePage(page);
    page.raise();
    page.show();
    for (TQuickPage* other : pages_)
        if (other != &page) other->hide();
    pageIndex_ = index;
    if (hadFocus)
        if (QWidget* first = FirstFocusable(page)) first->setFocus();
    if (OnPageChanged && (!OnlyClickOnChange || tabClick_)) OnPageChanged(*this);
    UpdateTabLooks();
}

void TQuickNotebook::Rederive(TQuickPage* wasActive)
{
    const auto it = std::find(pages_.begin(), pages_.end(), wasActive);
    if (wasActive && it != pages_.end()) {
        pageIndex_ = int32_t(it - pages_.begin());
        for (TQuickPage* p : pages_)
            p->setVisible(p == wasActive);
    } else {
        pageIndex_ = -1;
        SetPageIndex(0);
    }
    RebuildTabs();
}

void TQuickNotebook::RebuildTabs()
{
    try {
        // Later, not now: the rebuild may run inside a tab's own click.
        for (QWidget* w : tabBar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        for (size_t i = 0; i < pages_.size(); ++i) {
            auto* tab = new TQuickPageButton(tabBar_, *this);
            tab->SetCaption(pages_[i]->Caption());
            tab->Tag = int32_t(i);
            tab->show();
        }
    } catch (...) {
        // A failed rebuild leaves an incomplete tab bar rather than an error.
    }
    UpdateTabLooks();
}

void TQuickNotebook::UpdateTabLooks()
{
    for (auto* tab : tabBar_->findChildren<TQuickPageButton*>(Qt::FindDirectChildrenOnly))
        tab->SetFlat(tab->Tag == pageIndex_);
}

void TQuickNotebook::TabClicked(int32_t tag)
{
    const kit::ScopedFlag clicking(tabClick_);
    SetPageIndex(tag);
}

void TQuickNotebook::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tabBar_->setGeometry(0, 0, width(), tabBar_->height());
    for (TQuickPage* p : pages_)
        PlacePage(*p);
}

bool TQuickNotebook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar_ && event->type() == QEvent::Resize) {
        for (TQuickPage* p : pages_)
            PlacePage(*p);
        if (autoSizeToTabs_) resize(width(), tabBar_->height() + 1);
    }
    return QWidget::eventFilter(watched, event);
}

void SetChildrenVisible(QWidget& control, bool visible)
{
    for (QWidget* w : control.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setVisible(visible);
}
