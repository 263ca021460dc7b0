#include "widgets/ui/hover_tracker.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "widgets/ui/kit_control.h"

namespace {

struct Tracker {
    std::recursive_mutex lock;
    // QPointer: an entry whose control went without HoverRemove reads as null, never freed memory.
    std::vector<QPointer<QWidget>> tracked;
};

Tracker& TheTracker()
{
    static Tracker tracker;
    return tracker;
}

void Notify(QWidget* w, bool entered)
{
    if (auto* kit = dynamic_cast<KitControl*>(w)) entered ? kit->MouseEnter() : kit->MouseLeave();
}

// Windows behind a modal window get no enter.
bool BlockedByModal(QWidget* w)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && w->window() != modal && !modal->isAncestorOf(w);
}

class HoverFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Enter:
            HoverEnter(w);
            break;
        case QEvent::MouseMove:
            // A move travels up the parents when ignored; only the widget under the mouse counts.
            if (QApplication::widgetAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()) == w)
                HoverEnter(w);
            break;
        case QEvent::Leave: {
            Tracker& t = TheTracker();
            {
                std::lock_guard lock(t.lock);
                std::erase_if(t.tracked, [w](const QPointer<QWidget>& p) { return p == w; });
            }
            Notify(w, false);
            break;
        }
        default:
            break;
        }
        return false;
    }
};

} // namespace

void HoverEnter(QWidget* control)
{
    if (!control) return;
    Tracker& t = TheTracker();
    std::lock_guard lock(t.lock);
    if (std::find(t.tracked.begin(), t.tracked.end(), control) != t.tracked.end()) return;
    // Taken out before they hear it, so a handler that re-enters sees the new state.
    std::vector<QPointer<QWidget>> others;
    others.swap(t.tracked);
    for (const QPointer<QWidget>& other : others)
        if (other) Notify(other, false);
    if (BlockedByModal(control)) return;
    t.tracked.emplace_back(control);
    Notify(control, true);
}

void HoverRemove(QWidget* control)
{
    Tracker& t = TheTracker();
    std::lock_guard lock(t.lock);
    std::erase_if(t.tracked, [control](const QPointer<QWidget>& p) { return p.isNull() || p == control; });
}

namespace kit {

void EnsureHoverTracking()
{
    static QPointer<HoverFilter> filter;
    if (filter || !qApp) return;
    filter = new HoverFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace kit
