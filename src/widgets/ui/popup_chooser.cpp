/*
 * Implements a button that shows its current item as caption and offers the others on a click, in
 * a menu or in a frameless modal list. Both routes end in ApplyChoice, which stores the index and
 * reports the change through OnChange. Neither blocks: the click handler returns while the popup
 * is still open, and the choice arrives later through a signal. The popup therefore has to outlive
 * the function that opened it.
 */
#include "widgets/ui/popup_chooser.h"

#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr int32_t kMenuOffset = 3;
constexpr int32_t kCaptionPad = 4;

} // namespace

// ---- TAForm_QuickPopup ----

TAForm_QuickPopup::TAForm_QuickPopup(QWidget* parent) : KitForm(parent)
{
    setObjectName(QStringLiteral("AForm_QuickPopup"));
    // Without a frame there is no title bar to close the window by, so the X and Ok buttons do
    // that work.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* outer = new TQuickPanel(this);
    outer->setObjectName(QStringLiteral("QuickPanel1"));
    auto* bar = new TQuickPanel(outer);
    btnCancel = new TQuickToolBarButton(bar);
    btnCancel->setObjectName(QStringLiteral("X"));
    btnCancel->SetCaption("X");
    btnOk = new TQuickToolBarButton(bar);
    btnOk->setObjectName(QStringLiteral("Ok"));
    btnOk->SetCaption("Ok");
    auto* listPanel = new TQuickPanel(outer);
    lbItems = new TQuickListBox(listPanel);
    lbItems->setObjectName(QStringLiteral("lbItems"));

    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->addStretch();
    barLayout->addWidget(btnCancel);
    barLayout->addWidget(btnOk);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(lbItems);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(1, 1, 1, 1);
    outerLayout->setSpacing(0);
    outerLayout->addWidget(bar);
    outerLayout->addWidget(listPanel, 1);
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(outer);

    btnCancel->OnClick = [this](kit::QuickButtonBase&) { SetModalResult(mrCancel); };
    btnOk->OnClick = [this](kit::QuickButtonBase&) { SetModalResult(mrOk); };
    // One click on an item both selects and accepts it, as if Ok had been pressed.
    connect(lbItems, &QListWidget::itemClicked, this, [this] { SetModalResult(mrOk); });
}

// ---- TQuickPopupCombo ----

TQuickPopupCombo::TQuickPopupCombo(QWidget* parent) : TQuickButtonX(parent)
{
    ApplyDefaults();
    RefreshCaption();
}

TQuickPopupCombo::~TQuickPopupCombo() = default;

void TQuickPopupCombo::ApplyDefaults()
{
    const TKitLook& look = KitLook();
    SetBorderWidth(1);
    SetBorderTopLeftColor(clBlack);
    SetBorderBottomRightColor(clBlack);
    SetColor(look.InputColor);
    SetColorHover(look.InputColor);
    // Working on copies of the current fonts means only the four fields set below change; any
    // others keep their values.
    FontSpec font = Font(), hover = FontHover();
    for (FontSpec* f : {&font, &hover}) {
        f->Color = look.InputFont.Color;
        f->Name = look.InputFont.Name;
        f->Style = look.InputFont.Style;
        f->Size = look.InputFont.Size;
    }
    SetFont(font);
    SetFontHover(hover);
    // Plain: the shades stay 0.
    shade_ = 0;
    hoverShade_ = 0;
}

void TQuickPopupCombo::RefreshCaption()
{
    // An index outside the list, -1 included, shows the unselected text.
    const bool selected = itemIndex_ >= 0 && itemIndex_ < int32_t(items_.size());
    SetCaption(selected ? items_[size_t(itemIndex_)] : unselectedText_);
}

void TQuickPopupCombo::SetItems(std::vector<std::string> items)
{
    items_ = std::move(items);
    // Keeping an index past the end would hand callers an item that is not there.
    if (itemIndex_ >= int32_t(items_.size())) itemIndex_ = -1;
    RefreshCaption();
}

void TQuickPopupCombo::SetItemIndex(int32_t index)
{
    if (index == itemIndex_) return;
    // An index past the end becomes the last item: 7 with three items gives 2. With no items it
    // becomes -1. OnChange is not called from here, so setting the index in code stays silent.
    itemIndex_ = index;
    const int32_t count = int32_t(items_.size());
    if (count == 0)
        itemIndex_ = -1;
    else if (itemIndex_ >= count)
        itemIndex_ = count - 1;
    RefreshCaption();
}

void TQuickPopupCombo::SetUnselectedText(const std::string& text)
{
    unselectedText_ = text;
    // While an item is selected its caption stays; the new text appears once the selection is
    // gone.
    if (itemIndex_ == -1) SetCaption(text);
    update();
}

void TQuickPopupCombo::ApplyChoice(int32_t index)
{
    // The old index is compared with the one SetItemIndex settled on, not with the one requested,
    // so a request adjusted back to the current item counts as no change unless AlwaysSendChange
    // is set.
    const int32_t old = itemIndex_;
    SetItemIndex(index);
    if ((itemIndex_ != old || AlwaysSendChange) && OnChange) OnChange(*this);
}

void TQuickPopupCombo::Click()
{
    // Both the click handler and OnPopup are caller code that may delete this button. The QPointer
    // turns null in that case, and it is tested after each of them before a member is touched.
    QPointer<TQuickPopupCombo> self(this);
    TQuickButtonX::Click();
    if (!self) return;
    menu_.reset();
    // Runs before either popup is built, so the handler can still replace the items about to be
    // shown.
    if (OnPopup) OnPopup(*this);
    if (!self) return;
    if (PopupAsMenu)
        ShowMenu();
    else
        ShowList();
}

void TQuickPopupCombo::ShowMenu()
{
    // Held in a member because popup() below returns at once; a local menu would be destroyed
    // while opening.
    menu_ = std::make_unique<QMenu>(this);
    menu_->setObjectName(QStringLiteral("PopupMenu"));
    for (size_t i = 0; i < items_.size(); ++i) {
        QAction* action = menu_->addAction(plat::qt::ToQString(items_[i]));
        action->setData(int(i));
        action->setCheckable(true);
        action->setChecked(int32_t(i) == itemIndex_);
        connect(action, &QAction::triggered, this, [this, i] { ApplyChoice(int32_t(i)); });
    }
    menu_->popup(mapToGlobal(QPoint(kMenuOffset, kMenuOffset)));
}

void TQuickPopupCombo::ShowList()
{
    // A list left from an earlier click is deleted from the event loop, not here, where its own
    // code might still be running.
    if (list_) list_->deleteLater();
    auto* popup = new TAForm_QuickPopup(this);
    // The finished handler below still reads the list after the window has closed, so the popup
    // must not delete itself; that handler schedules the deletion.
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    list_ = popup;
    for (const std::string& item : items_)
        popup->lbItems->addItem(plat::qt::ToQString(item));
    if (itemIndex_ >= 0 && itemIndex_ < int32_t(items_.size())) popup->lbItems->setCurrentRow(itemIndex_);
    const QPoint at = mapToGlobal(QPoint(0, height()));
    // Gives the popup its natural size first, which the minimum sizes can then only enlarge.
    popup->adjustSize();
    const int32_t w = std::max(popup->width(), MinPopupWidth), h = std::max(popup->height(), MinPopupHeight);
    const QRect screenRect = screen()->geometry();
    const KRect fitted = kit::FitPopupOnScreen(
        Bounds(at.x(), at.y(), w, h), Bounds(screenRect.x(), screenRect.y(), screenRect.width(), screenRect.height()));
    popup->setGeometry(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
    popup->setWindowModality(Qt::ApplicationModal);
    connect(popup, &QDialog::finished, this, [this, popup](int result) {
        // Read on closing, whatever the result; it takes effect only for mrOk, so cancelling keeps
        // the old choice.
        const int32_t row = popup->lbItems->currentRow();
        popup->deleteLater();
        if (result == mrOk) ApplyChoice(row);
    });
    // Opens without waiting, so the finished handler has to be connected before this point.
    popup->open();
}

KRect TQuickPopupCombo::CaptionRect(TCanvas& canvas, const KRect& client)
{
    // As wide as the text plus 4 pixels, not the whole button: a caption of 50 pixels ends 54 from
    // the left edge.
    return {client.Left, client.Top, client.Left + canvas.TextWidth(Caption()) + kCaptionPad, client.Bottom};
}

namespace kit {

KRect FitPopupOnScreen(KRect window, const KRect& screen)
{
    // Width and height are taken before Left or Top moves, since they depend on those edges.
    const int32_t w = window.Width(), h = window.Height();
    // The window is shifted, not shrunk. With Top 1000, height 200 and a screen ending at 1080,
    // the bottom would be at 1200, so Top becomes 880.
    if (window.Bottom > screen.Bottom) window.Top = screen.Bottom - h;
    if (window.Right > screen.Right) window.Left = screen.Right - w;
    return Bounds(window.Left, window.Top, w, h);
}

} // namespace kit
