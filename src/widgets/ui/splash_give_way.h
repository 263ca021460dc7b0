#pragma once

class QWidget;

namespace kit {

// A start-up splash hides while a modal dialog shows and comes back when none is left: the
// question a person must answer is never under it.
void GiveWayToDialogs(QWidget& splash);

} // namespace kit
