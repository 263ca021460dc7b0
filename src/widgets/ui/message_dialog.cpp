/*
 * Builds two fixed-size dialogs in code, a message box and a one-line text query, and runs them
 * modally. Both take their measures from the font through dialog units, so the layout grows with
 * the text size. The Build functions return a finished but hidden form that the caller owns; the
 * Execute functions show it and take the answer before the form is destroyed. Button caption
 * widths are shared by all message boxes of the process.
 */
#include "widgets/ui/message_dialog.h"

#include <algorithm>
#include <array>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>

#include "platform/qt/qt_strings.h"
#include "widgets/kit_hooks.h"
#include "widgets/message_dialog_table.h"
#include "widgets/mul_div.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/xp_speed_button.h"
#include "widgets/ui_texts.h"

namespace {

constexpr int32_t kIconSize = 32;
constexpr int32_t kAskTextMaxLength = 255;

// Average character width and character height of the font: the dialog units.
struct DialogUnits {
    int32_t X = 0, Y = 0;
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the height. With X = 6 and Y = 16, Horz(50) is 50 * 6 / 4 = 75 pixels and Vert(14) is 14 *
    // 16 / 8 = 28.
    int32_t Horz(int32_t n) const { return MulDiv(n, X, 4); }
    int32_t Vert(int32_t n) const { return MulDiv(n, Y, 8); }
};

DialogUnits MeasureDialogUnits(const FontSpec& font)
{
    constexpr int32_t kLetters = 52;
    // The one-pixel bitmap is never shown; it only supplies a canvas on which text can be measured
    // before the form is visible.
    TBitmap probe(1, 1);
    TCanvas& canvas = probe.Canvas();
    canvas.Font = font;
    // The division drops the fraction: 52 letters that are 320 pixels wide give an average of 6.
    return {canvas.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / kLetters,
            canvas.TextHeight("0")};
}

// Button widths last for the process, one per button kind.
std::array<int32_t, MessageButtons.size()>& CachedButtonWidths()
{
    // Starts as all zeros, and 0 means "not measured yet". Entries share their index with
    // MessageButtons.
    static std::array<int32_t, MessageButtons.size()> widths{};
    return widths;
}

QRect ScreenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Qt returns no primary screen when none is attached, so a fixed size stands in and the layout
    // still has a width to work with.
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

void CentreOnScreen(QWidget& form)
{
    const QRect screen = ScreenGeometry();
    // The screen's own origin is added because it need not be 0,0. A form 400 wide on a screen
    // 1920 wide starting at 0 goes to x = 760.
    form.move(screen.x() + (screen.width() - form.width()) / 2, screen.y() + (screen.height() - form.height()) / 2);
}

QPixmap KindIcon(TMsgDlgType kind)
{
    QStyle::StandardPixmap which;
    switch (kind) {
    case mtWarning:
        which = QStyle::SP_MessageBoxWarning;
        break;
    case mtError:
        which = QStyle::SP_MessageBoxCritical;
        break;
    case mtInformation:
        which = QStyle::SP_MessageBoxInformation;
        break;
    case mtConfirmation:
        which = QStyle::SP_MessageBoxQuestion;
        break;
    default:
        // The null pixmap tells BuildMessageDialog to leave out both the image and the space for
        // it.
        return {};
    }
    return QApplication::style()->standardIcon(which).pixmap(kIconSize, kIconSize);
}

TXPSpeedButton* AddDialogButton(QWidget& form, const char* name, const std::string& caption, TModalResult result,
                                const FontSpec& font)
{
    // The form is the parent and deletes the button. Place, border shades and the default and
    // cancel roles are left to the caller.
    auto* b = new TXPSpeedButton(&form);
    b->setObjectName(QString::fromUtf8(name));
    b->SetCaption(caption);
    b->SetModalResult(result);
    b->SetBorderSolid(true);
    b->SetFadeColorProp(true);
    b->SetFontResize(true);
    b->SetGradientStyle(fdLNW);
    b->SetColor(clBtnFace);
    b->SetFont(font);
    return b;
}

} // namespace

TMessageForm::TMessageForm(QWidget* parent) : TXPForm(parent) {}

TXPXForm1::TXPXForm1(QWidget* parent) : TXPForm(parent) {}

std::unique_ptr<TMessageForm> BuildMessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    auto form = std::make_unique<TMessageForm>();
    form->setWindowFlag(Qt::WindowStaysOnTopHint);
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    const FontSpec font{"Arial", 9, 0, clWindowText, 1};
    form->SetFont(font);
    const DialogUnits du = MeasureDialogUnits(font);

    const int32_t hMargin = du.Horz(8), vMargin = du.Vert(8);
    const int32_t hSpacing = du.Horz(10), vSpacing = du.Vert(10);
    const int32_t buttonHeight = du.Vert(14), buttonSpacing = du.Horz(4);

    TBitmap probe(1, 1);
    TCanvas& canvas = probe.Canvas();
    canvas.Font = font;
    // Fifty units is the least width. The widest caption among the requested buttons raises it for
    // the whole row, so the buttons stay equal.
    int32_t buttonWidth = du.Horz(50), buttonCount = 0;
    auto& widths = CachedButtonWidths();
    for (size_t i = 0; i < MessageButtons.size(); ++i) {
        if (!(buttons & MessageButtons[i].Bit)) continue;
        ++buttonCount;
        if (widths[i] == 0) {
            constexpr int32_t kCaptionPadding = 8;
            KRect r{0, 0, 0, 0};
            // DT_CALCRECT sets r to the size of the caption instead of drawing it.
            canvas.DrawText(UserInterfaceText(MessageButtons[i].TextIndex), r, DT_CALCRECT | DT_SINGLELINE);
            widths[i] = r.Width() + kCaptionPadding;
        }
        buttonWidth = std::max(buttonWidth, widths[i]);
    }

    // "&" in a message (a file name, say) is shown as it stands.
    constexpr uint32_t kTextFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    // Half the screen width is the wrapping limit. The measuring call below replaces it with the
    // size the text really takes, which the rest of the layout uses.
    KRect textRect{0, 0, ScreenGeometry().width() / 2, 0};
    canvas.DrawText(text, textRect, kTextFlags | DT_CALCRECT);
    const QPixmap icon = KindIcon(kind);
    const bool hasIcon = !icon.isNull();
    // With text 200 wide and a spacing of 15, the icon makes the block 200 + 15 + 32 = 247 wide.
    const int32_t iconTextWidth = hasIcon ? textRect.Width() + hSpacing + kIconSize : textRect.Width();
    const int32_t blockHeight = hasIcon ? std::max(kIconSize, textRect.Height()) : textRect.Height();
    // There is one gap fewer than there are buttons: three of 75 with gaps of 6 take 225 + 12 =
    // 237. An empty set is handled apart, or it would yield a negative gap.
    const int32_t rowWidth = buttonCount > 0 ? buttonCount * buttonWidth + (buttonCount - 1) * buttonSpacing : 0;
    const int32_t clientWidth = std::max(iconTextWidth, rowWidth) + 2 * hMargin;
    // Room for the button row is kept even when the set is empty.
    const int32_t clientHeight = buttonHeight + blockHeight + vSpacing + 2 * vMargin;
    // The size has to be final here, since CentreOnScreen reads the form's width and height.
    form->setFixedSize(clientWidth, clientHeight);
    CentreOnScreen(*form);

    const int32_t captionIndex = MessageKindTextIndex(kind);
    // A negative index marks a kind without a title of its own; the application's name is used for
    // it.
    form->setWindowTitle(captionIndex < 0 ? QGuiApplication::applicationDisplayName()
                                          : plat::qt::ToQString(UserInterfaceText(captionIndex)));
    if (hasIcon) {
        auto* image = new QLabel(form.get());
        image->setObjectName(QStringLiteral("Image"));
        image->setGeometry(hMargin, vMargin, kIconSize, kIconSize);
        image->setPixmap(icon);
    }
    auto* message = new TQuickLabel(form.get());
    message->setObjectName(QStringLiteral("Message"));
    message->SetWordWrap(true);
    message->SetShowAccelChar(false);
    message->SetCaption(text);
    // Subtracting the text width leaves the margin plus whatever stands before the text: 12 + 247
    // - 200 = 59 with an icon, and just 12 without one.
    int32_t left = hMargin + iconTextWidth - textRect.Width();
    if (form->layoutDirection() == Qt::RightToLeft) left = clientWidth - left - textRect.Width();
    message->setGeometry(left, vMargin, textRect.Width(), textRect.Height());

    const TMsgDlgButtons defaultBit = MessageDefaultButton(buttons), cancelBit = MessageCancelButton(buttons);
    FontSpec buttonFont = font;
    buttonFont.Style |= fsBold;
    int32_t x = (clientWidth - rowWidth) / 2;
    const int32_t top = vMargin + blockHeight + vSpacing;
    // The help handler outlives this function, so it captures the form's plain address, which
    // stays the same when the unique_ptr is returned. The button belongs to the form and goes with
    // it.
    TMessageForm* self = form.get();
    for (const TMessageButtonInfo& info : MessageButtons) {
        if (!(buttons & info.Bit)) continue;
        TXPSpeedButton* b =
            AddDialogButton(*form, info.Name, UserInterfaceText(info.TextIndex), info.Result, buttonFont);
        b->SetBorderLight(clBtnHighlight);
        b->SetBorderDark(clBtnShadow);
        b->setGeometry(x, top, buttonWidth, buttonHeight);
        b->SetDefault(info.Bit == defaultBit);
        b->SetCancel(info.Bit == cancelBit);
        if (info.Bit == defaultBit) b->setFocus();
        if (info.Bit == mbHelp) {
            // Whether Help is enabled is decided once, while building; the handler looks the hook
            // up again at the click.
            b->setEnabled(bool(kit::Hooks().MessageDialogHelp));
            b->OnClick = [self](TXPSpeedButton&) {
                if (const auto& help = kit::Hooks().MessageDialogHelp) help(self->HelpContext);
            };
        }
        x += buttonWidth + buttonSpacing;
    }
    return form;
}

TModalResult ExecuteMessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                  int32_t helpContext)
{
    const std::unique_ptr<TMessageForm> form = BuildMessageDialog(text, kind, buttons);
    // Setting this after the build is early enough, because the Help handler reads HelpContext
    // only when clicked.
    form->HelpContext = helpContext;
    return form->ShowModal();
}

std::unique_ptr<TXPXForm1> BuildAskTextDialog(const std::string& caption, const std::string& prompt,
                                              const std::string& value)
{
    auto form = std::make_unique<TXPXForm1>();
    const FontSpec font{"Arial", 8, 0, clWindowText, 1};
    form->SetFont(font);
    form->SetColor(clBtnFace);
    const DialogUnits du = MeasureDialogUnits(font);
    form->setFixedSize(du.Horz(180), du.Vert(63));
    form->setWindowTitle(plat::qt::ToQString(caption));
    CentreOnScreen(*form);

    auto* label = new QLabel(plat::qt::ToQString(prompt), form.get());
    label->setObjectName(QStringLiteral("Prompt"));
    label->move(du.Horz(8), du.Vert(8));
    label->adjustSize();

    auto* edit = new QLineEdit(form.get());
    edit->setObjectName(QStringLiteral("Edit"));
    // The height comes from the edit's own hint, not from dialog units, so its frame and text fit
    // the current style.
    edit->setGeometry(label->x(), du.Vert(19), du.Horz(164), edit->sizeHint().height());
    const QString text = plat::qt::ToQString(value);
    // The limit is for typing; a longer value the caller passes in stays whole.
    edit->setMaxLength(std::max<int>(kAskTextMaxLength, int(text.size())));
    edit->setText(text);
    // With everything selected, the first typed character replaces the old value.
    edit->selectAll();
    edit->setFocus();

    struct Button {
        const char* name;
        int32_t textIndex, left;
        TModalResult result;
    };
    // Positions are in dialog units. With buttons 50 wide, the pair covers 38 to 88 and 92 to 142,
    // which leaves 38 units on either side of the 180-unit form.
    constexpr Button kButtons[] = {{"OK", 6, 38, mrOk}, {"Cancel", 7, 92, mrCancel}};
    for (const Button& spec : kButtons) {
        TXPSpeedButton* b = AddDialogButton(*form, spec.name, UserInterfaceText(spec.textIndex), spec.result, font);
        b->SetBorderLight(clBlack);
        b->SetBorderDark(clBlack);
        b->setGeometry(du.Horz(spec.left), du.Vert(41), du.Horz(50), du.Vert(14));
        b->SetDefault(spec.result == mrOk);
        b->SetCancel(spec.result == mrCancel);
    }
    return form;
}

bool ExecuteAskText(const std::string& caption, const std::string& prompt, std::string& value)
{
    const std::unique_ptr<TXPXForm1> form = BuildAskTextDialog(caption, prompt, value);
    if (form->ShowModal() != mrOk) return false;
    // The edit is found by the object name that BuildAskTextDialog gives it, so the two names must
    // change together. The form is still alive here, although it has closed.
    value = plat::qt::FromQString(form->findChild<QLineEdit*>(QStringLiteral("Edit"))->text());
    return true;
}
