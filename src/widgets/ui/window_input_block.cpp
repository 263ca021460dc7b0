/*
 * Keeps user input from chosen windows with one application-wide event filter and one shared list
 * of block and window pairs. A block's constructor installs the filter if there is none and lists
 * the windows; its destructor takes its own pairs out again. For each input event the filter finds
 * the widget behind the receiver and asks IsInputBlocked, which compares top-level windows. Blocks
 * may overlap: a window listed by two of them stays blocked until both are gone.
 */
#include "widgets/ui/window_input_block.h"

#include <algorithm>

#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

namespace kit {

namespace {

struct BlockState {
    // One entry per block and window; a window that goes reads as null.
    std::vector<std::pair<const WindowInputBlock*, QPointer<QWidget>>> blocked;
    // The filter is a child of qApp and dies with it; the pointer then reads null, so a block made
    // under a new application installs a fresh filter.
    QPointer<QObject> filter;
};

BlockState& State()
{
    static BlockState state;
    return state;
}

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Shortcuts and actions are QObjects living under a widget; the close box speaks to the
// window-system window of a top-level widget.
const QWidget* OwningWidget(const QObject* o)
{
    // A QWindow is no widget, so it is matched by its handle among the top-level widgets.
    if (o && o->isWindowType())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == o) return w;
    while (o && !o->isWidgetType())
        o = o->parent();
    return static_cast<const QWidget*>(o);
}

class InputFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the events of the whole application, so the cheap test on the type comes
        // first.
        if (!IsUserInput(event->type())) return false;
        // A close the program itself asks for (QWidget::close) is not the user's.
        if (event->type() == QEvent::Close && !event->spontaneous()) return false;
        const QWidget* w = OwningWidget(watched);
        if (!w || !IsInputBlocked(w)) return false;
        // Accepting stops Qt from offering the event to the parent widget, and an accepted
        // ShortcutOverride keeps the key from being tried as a shortcut.
        event->accept();
        if (event->type() == QEvent::Close) event->ignore(); // the window stays open
        return true;
    }
};

} // namespace

WindowInputBlock::WindowInputBlock(const QWidget* except)
{
    BlockState& s = State();
    if (!s.filter && qApp) {
        s.filter = new InputFilter(qApp);
        qApp->installEventFilter(s.filter);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // With a null except no visible window is spared.
        if (w == except || !w->isVisible()) continue;
        windows_.emplace_back(w);
        s.blocked.emplace_back(this, w);
    }
}

WindowInputBlock::~WindowInputBlock()
{
    std::erase_if(State().blocked, [this](const auto& entry) { return entry.first == this; });
}

bool IsInputBlocked(const QWidget* widget)
{
    if (!widget) return false;
    const QWidget* window = widget->window();
    const BlockState& s = State();
    return std::any_of(s.blocked.begin(), s.blocked.end(),
                       [window](const auto& entry) { return entry.second && entry.second == window; });
}

} // namespace kit
