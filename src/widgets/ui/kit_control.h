#pragma once

#include <cstdint>

#include <QtCore/Qt>

class QMouseEvent;
class QWidget;
struct FontSpec;

// What every kit control and kit form adds to its QWidget: the Tag, the ForceDefaults
// switch with its re-dress from the kit look, the hover notifications and the dialog keys.
// A control that should follow look changes calls Register() as the last step of its
// constructor and Unregister() as the first step of its destructor.
class KitControl {
public:
    explicit KitControl(QWidget& self);
    virtual ~KitControl();
    KitControl(const KitControl&) = delete;
    KitControl& operator=(const KitControl&) = delete;

    QWidget& Widget() const { return self_; }

    int32_t Tag = 0;
    // True: the control copies the kit look on creation and on every RefreshQuickControls.
    // For a kit form this is its use-defaults flag.
    bool ForceDefaults = true;

    // Copies the kit look into the control.
    virtual void ApplyDefaults() {}
    // Copies the kit look when ForceDefaults is set.
    void RefreshDefaults()
    {
        if (ForceDefaults) ApplyDefaults();
    }
    // Kept for its callers: makes a control take the kit look.
    // Stores ForceDefaults; when it changes to true the control takes the look and repaints.
    virtual void SetForceDefaults(bool on);
    // Called by RefreshQuickControls: when following the look, apply it and repaint.
    // Controls the refresh must pass by override it to do nothing.
    virtual void RefreshLook();

    // The mouse entered or left the control (the hover tracker and the window system).
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}

    // Enter, Escape and the like offered by the form to each of its kit controls in turn
    // (virtual-key code, modifiers); true when the control acted on it.
    virtual bool DialogKey(int32_t vk, Qt::KeyboardModifiers modifiers) { return false; }

    // The font a container hands to the children that take their parent's font; nullptr
    // for controls that are no such container.
    virtual const FontSpec* ContainerFont() const { return nullptr; }
    // Visible, enabled and able to take the focus.
    bool CanFocus() const;

protected:
    void Register();
    void Unregister();

private:
    QWidget& self_;
    bool registered_ = false;
};

namespace kit {
// The left button released inside the control.
bool IsClickRelease(const QWidget& control, const QMouseEvent& release);
// A push control's pressed state at a release: cleared; true when the release ends a click,
// one that began with a press on the control.
bool EndPress(bool& pressed, const QWidget& control, const QMouseEvent& release);
} // namespace kit
