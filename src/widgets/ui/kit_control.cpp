/*
 * Ties a kit control to the registry, through which look changes reach it, and to the hover
 * tracker. A control such as TKeySafeEdit registers at the end of its constructor and unregisters
 * in its destructor; registered_ makes repeated calls do nothing.
 */
#include "widgets/ui/kit_control.h"

#include <utility>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include "widgets/ui/control_registry.h"
#include "widgets/ui/hover_tracker.h"

KitControl::KitControl(QWidget& self) : self_(self) { kit::EnsureHoverTracking(); }

KitControl::~KitControl()
{
    // Normally done first by the control's own destructor; this covers controls that never
    // registered and keeps the tracker from holding a freed control.
    Unregister();
    HoverRemove(&self_);
}

void KitControl::RefreshLook()
{
    if (!ForceDefaults) return;
    ApplyDefaults();
    self_.update();
}

void KitControl::SetForceDefaults(bool on)
{
    if (ForceDefaults == on) return;
    ForceDefaults = on;
    // Switching off keeps the present look; the control merely stops following later refreshes.
    if (!on) return;
    ApplyDefaults();
    self_.update();
}

bool KitControl::CanFocus() const
{
    return self_.isVisible() && self_.isEnabled() && self_.focusPolicy() != Qt::NoFocus;
}

void KitControl::Register()
{
    if (registered_) return;
    TQGlobalControls::Instance().AddControl(this);
    registered_ = true;
}

void KitControl::Unregister()
{
    if (!registered_) return;
    TQGlobalControls::Instance().RemoveControl(this);
    registered_ = false;
}

namespace kit {

bool IsClickRelease(const QWidget& control, const QMouseEvent& release)
{
    return release.button() == Qt::LeftButton && control.rect().contains(release.position().toPoint());
}

bool EndPress(bool& pressed, const QWidget& control, const QMouseEvent& release)
{
    // The exchange clears the flag whatever the release was: a right-button release, or one
    // outside the control, gives false and still ends the press.
    return std::exchange(pressed, false) && IsClickRelease(control, release);
}

} // namespace kit
