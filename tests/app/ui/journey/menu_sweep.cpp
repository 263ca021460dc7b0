/*
 * Walks menus by their actions, has one item at a time chosen and clears away the windows that
 * come of it. SweepItems is the loop: it lists, picks the first item with a new SweepKey and calls
 * the sweep's Choose, which is meant to go through ChooseAndClose. There a timer answers modal
 * windows while the choice is still running, and a pass afterwards closes the modeless ones.
 * LeafItems and PopupItems supply the caption paths, and ClosePopups runs between the steps so
 * that no menu left open takes the next click.
 */
#include "ui/journey/menu_sweep.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "modal_answerer.h"

namespace journey {

namespace {

// With TLV_SWEEP_TRACE set, a sweep tells on the error stream what it chose and met, so that a
// crash or a hang names its item.
bool Tracing() { return std::getenv("TLV_SWEEP_TRACE") != nullptr; }

void Trace(const char* what, QWidget* window)
{
    if (Tracing())
        std::fprintf(stderr, "sweep:   %s \"%s\" (%s)\n", what, qPrintable(window->windowTitle()),
                     window->metaObject()->className());
}

// Counts the times each window is shown: a dialog a command opens twice (a criteria dialog and
// then the tool's own, in one window) is met each time.
class ShowCounter : public QObject {
public:
    // A filter on the application sees the events of every widget, so windows need not be known
    // beforehand.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int Shows(QWidget* w) const
    {
        const auto it = shows_.find(w);
        return it == shows_.end() ? 0 : it->second;
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            ++shows_[static_cast<QWidget*>(o)];
        return false;
    }

private:
    // Counts only rise, so a new window at a deleted one's address still gives a pair not met
    // before.
    std::map<QWidget*, int> shows_;
};

} // namespace

TModalResult CancelEverything::MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons buttons, int32_t)
{
    if (Confirm && (buttons & mbYes)) return mrYes;
    if (Confirm && (buttons & mbOK)) return mrOk;
    // No before Cancel: quitting at the end asks to save, and is not to be cancelled.
    if (buttons & mbNo) return mrNo;
    if (buttons & mbCancel) return mrCancel;
    return mrOk;
}

QString PlainCaption(QString text)
{
    // Pairs are set aside first, or the next line would remove both: "Cu&t && Paste" becomes "Cut
    // & Paste".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

void LeafItems(QMenu* menu, const QStringList& path, std::vector<QStringList>& items)
{
    // A submenu is not shown here, so the signal is sent by hand to let menus that fill themselves
    // on opening do so before their actions are read.
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QStringList here = path + QStringList{PlainCaption(a->text()).trimmed()};
        if (a->menu())
            LeafItems(a->menu(), here, items);
        else if (a->isEnabled())
            items.push_back(here);
    }
}

std::vector<QStringList> PopupItems(const std::function<QMenu*()>& open)
{
    std::vector<QStringList> items;
    if (QMenu* menu = open()) LeafItems(menu, {}, items);
    ClosePopups();
    return items;
}

bool ChooseAndClose(const std::function<bool()>& choose, const std::function<void(QWidget*)>& met, int settleMs,
                    const std::function<bool(QWidget*)>& leaveOpen)
{
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before.insert(w);
    const ShowCounter shown;
    QTimer poll;
    poll.setInterval(50);
    // A modal window as it showed: the window and how many times it had been shown.
    using Showing = std::pair<QWidget*, int>;
    Showing came{}, answered{};
    // A command that runs a modal dialog does not return from choose() until the dialog ends, so
    // this timer, served by the dialog's own event loop, has to answer it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        const Showing now{modal, shown.Shows(modal)};
        // Zero shows means a modal window that was up before the choice; it is left alone.
        if ((before.count(modal) && now.second == 0) || now == answered) return;
        // The first tick that sees a showing only notes it and the next one meets it, so the
        // layout gets about 50 ms. A window shown again goes from {w, 1} to {w, 2} and starts
        // over.
        if (now != came) {
            came = now;
            return;
        }
        answered = now;
        Trace("modal", modal);
        met(modal);
        // `met` may have answered it itself.
        if (!modal->isVisible() || shown.Shows(modal) != now.second) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    if (!choose()) return false;
    // The timer still runs here, so a dialog that comes late is answered too.
    Pump(settleMs);
    poll.stop();
    ClosePopups();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || before.count(w) || qobject_cast<QMenu*>(w)) continue;
        Trace("window", w);
        met(w);
        if (!(leaveOpen && leaveOpen(w))) w->close();
    }
    Pump(20);
    return true;
}

bool IsUndoCommand(const QString& caption)
{
    return caption.startsWith(QStringLiteral("Undo")) || caption.startsWith(QStringLiteral("Redo")) ||
           caption.startsWith(QStringLiteral("Clear Undo"));
}

// A modal window with no OK to press is left as it is, and ChooseAndClose then closes it on its
// cancel side.
void AcceptWithOk(QWidget* window)
{
    if (!window->isModal()) return;
    for (const char* name : {"btnOk", "OkBtn"})
        if (window->findChild<QWidget*>(QString::fromLatin1(name))) return tlv_test::ClickChild(window, name);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() &&
            PlainCaption(b->text()).trimmed().compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0)
            return b->click();
}

QMenu* OpenButtonMenu(QPushButton* button)
{
    if (!button) return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "the button " << button->text().toStdString() << " opened no menu";
    return menu;
}

void ClosePopups()
{
    // The bound ends the loop on a popup that stays or comes back.
    for (int k = 0; k < 4; ++k) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        popup->close();
        Pump(5);
    }
}

QString SweepKey(const QStringList& path)
{
    static const QRegularExpression count(QStringLiteral("\\s*\\(\\s*\\d+\\s*\\)"));
    static const QRegularExpression step(QStringLiteral("^(Undo|Redo) (?!All/Revert$).+$"));
    QStringList key;
    for (QString caption : path) {
        // Counts go first: "Undo All/Revert (2)" must end in "All/Revert" for the step pattern to
        // spare it, or it would shrink to "Undo".
        caption.remove(count);
        caption.replace(step, QStringLiteral("\\1"));
        key << caption.trimmed();
    }
    return key.join(QChar(0x1f));
}

std::vector<QStringList> SweepItems(const Sweep& sweep)
{
    std::set<QString> done;
    std::vector<QStringList> chosen;
    for (int n = 0;; ++n) {
        if (sweep.Before) sweep.Before();
        const std::vector<QStringList> items = sweep.List();
        ClosePopups();
        const QStringList* next = nullptr;
        for (const QStringList& item : items)
            if (!done.count(SweepKey(item)) && !(sweep.LeaveOut && sweep.LeaveOut(item))) {
                next = &item;
                break;
            }
        if (!next) break;
        // Checked only once a next item is found: with Limit 400, a sweep of exactly 400 items
        // passes and a 401st fails it.
        if (n == sweep.Limit) {
            ADD_FAILURE() << "the sweep did not end after " << n << " items; the next was "
                          << next->join(QLatin1Char('/')).toStdString();
            break;
        }
        // Noted before the choice, so an item that could not be chosen is not picked again on the
        // next round.
        done.insert(SweepKey(*next));
        if (Tracing()) std::fprintf(stderr, "sweep: %s\n", qPrintable(next->join(QLatin1Char('/'))));
        SCOPED_TRACE(next->join(QLatin1Char('/')).toStdString());
        if (sweep.Choose(*next)) chosen.push_back(*next);
        if (sweep.After) sweep.After(*next);
    }
    return chosen;
}

} // namespace journey
