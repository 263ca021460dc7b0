#pragma once

#include <memory>

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

#include "app/keyboard_controller.h"
#include "widgets/ui/kit_form.h"

class QAction;
class QMenu;
class QMenuBar;
class TQuickButton;
class TQuickLabel;
class TQuickTrackBar;

namespace app {
class KeyboardPicture;
class XYPad;
} // namespace app

// "Virtual MIDI Keyboard": the PC keyboard as a MIDI keyboard with its own octave and
// transpose, controller strips, an XY pad and a choice of destination.
class TAForm_Keyboard : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Keyboard(app::KeyboardTarget Target, QWidget* parent = nullptr);
    ~TAForm_Keyboard() override;

    app::KeyboardController& Controller() { return controller_; }
    void Refresh();
    void LoadStripSettings();
    // Menu item n of the controller menu chosen for the button that opened it.
    void ChooseController(int32_t Number);
    // Told when the keyboard window closes.
    std::function<void()> OnKeyboardClosed;

    void PaintPicture(TCanvas& Canvas, int32_t Width, int32_t Height);
    void PaintPad(TCanvas& Canvas, int32_t Width, int32_t Height);
    void PadMouse(QEvent::Type Type, Qt::MouseButton Button, int32_t X, int32_t Y, int32_t Width, int32_t Height);

    TQuickLabel *lblT, *lblB, *lblDest, *lblUTilCC, *lblUtil2CC, *lblXYX, *lblXYY;
    TQuickTrackBar *tbModCC, *tbUtil2CC, *tbPitchBend, *tbVel, *tbChanAft;
    QMenu* pmCC = nullptr;
    QMenuBar* MainMenu = nullptr;
    QAction* AutoItem = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void PaintForm(TCanvas& canvas) override;

private:
    void BuildMenus();
    void ControlKey(int32_t Code);
    void ShowControllerMenu(int32_t Tag, QWidget* Button);

    app::KeyboardController controller_;
    app::KeyboardPicture* p_ = nullptr;
    app::XYPad* pbXY_ = nullptr;
    QMenu* channelMenu_ = nullptr;
    QMenu* outputMenu_ = nullptr;
    int32_t menuSource_ = 0;
    // The button held on the pad; 2 = none.
    int32_t xyButton_ = 2;
};

// The one open keyboard window; null while none is open.
TAForm_Keyboard* KeyboardWindow();
// Opens it for a project's engines (or brings it to the front).
TAForm_Keyboard* ShowKeyboardWindow(const app::KeyboardTarget& Target);
