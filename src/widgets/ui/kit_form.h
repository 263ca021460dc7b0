#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QtWidgets/QDialog>

#include "platform/canvas.h"
#include "platform/dialog_types.h"
#include "widgets/drawing.h"
#include "widgets/ui/kit_control.h"

class QObject;
class QShortcut;
struct TSoundEngineMessage;

namespace kit {
class WindowInputBlock;
}

// The program's window: a dialog with the kit's modal results. ShowModal runs it modally and
// returns its result; setting a non-zero ModalResult closes it with that result; the close
// box gives mrCancel. Enter and Escape are offered to the form's kit controls (a Default or
// Cancel button acts on them); Escape without such a control does nothing.
class KitForm : public QDialog {
    Q_OBJECT
public:
    explicit KitForm(QWidget* parent = nullptr);
    ~KitForm() override;

    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);

    // The form's colour and font; the font is copied into the form.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);

    void done(int result) override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Fills the client area; the base fills it with the form's colour.
    virtual void PaintForm(TCanvas& canvas);

private:
    TModalResult modalResult_ = mrNone;
    TColor color_ = clBtnFace;
    FontSpec font_;
};

// Base of the program's dialogs and tool windows: dressed in the kit look (panel colour
// and font) and re-dressed by RefreshQuickControls while ForceDefaults (its use-defaults
// flag) is set; offers a nested busy show during which only it takes user input.
class TQuickForm : public KitForm, public KitControl {
    Q_OBJECT
public:
    explicit TQuickForm(QWidget* parent = nullptr);
    ~TQuickForm() override;

    void ApplyDefaultLook();
    void ApplyDefaults() override { ApplyDefaultLook(); }

    // Nested: the first ShowBusy shows the form and blocks the other windows, the matching
    // last HideBusy hides it and releases them. An unmatched HideBusy does nothing.
    void ShowBusy();
    void HideBusy();
    // Test seam: how deep the busy cursor is nested.
    int32_t BusyCount() const { return busyCount_; }
    // True: the other open windows get no user input until called with false.
    void SetOthersDisabled(bool disable);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int32_t busyCount_ = 0;
    std::unique_ptr<kit::WindowInputBlock> disabledWindows_;
};

// Base of windows that report to an owner and receive sound-engine notifications.
class TQVForm : public KitForm {
    Q_OBJECT
public:
    explicit TQVForm(QWidget* parent = nullptr);

    // Optional listener: the owner's notice from a form it made.
    std::function<void(QObject* sender)> OnNotifyOwner;

    // Kept for its callers: tells the owner that the form changed.
    virtual void NotifyOwner();
    // 1: handled.
    virtual int32_t HandleEngineMessage(const TSoundEngineMessage* message);
};

// A form that paints its background as a gradient from its colour to white (flat while
// PlainDrawing is on or the style is fdNone).
class TXPForm : public KitForm {
    Q_OBJECT
public:
    explicit TXPForm(QWidget* parent = nullptr);

    TFillDirection GradientStyle() const { return gradientStyle_; }
    void SetGradientStyle(TFillDirection style);

protected:
    void PaintForm(TCanvas& canvas) override;

private:
    TFillDirection gradientStyle_ = fdSENW;
};

// Mode 1 blocks user input to every open window, Mode 0 ends one Mode 1; nested, only the
// outermost pair acts. With RestoreActive the window that was active at the first Mode 1
// is activated again at the last Mode 0. Other modes do nothing.
void DisableAppWindows(uint8_t mode, bool restoreActive);

namespace kit {

// A clicked button hands its ModalResult to its window: a kit form takes it (closing on a
// non-zero result), another dialog closes with a non-zero result.
void PassModalResult(QWidget& button, TModalResult result);
// Replaces the button's accelerator for a new caption: deletes the old shortcut and returns
// the new one, or null when the caption has no "&" key. The key runs onKey.
QShortcut* ReplaceMnemonic(QWidget& button, QShortcut* old, const std::string& caption, std::function<void()> onKey);

} // namespace kit
