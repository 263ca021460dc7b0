#include "ui/journey/menu_sweep.h"

#include <set>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

namespace journey {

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
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

void LeafItems(QMenu* menu, const QStringList& path, std::vector<QStringList>& items)
{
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

bool ChooseAndClose(const std::function<bool()>& choose, const std::function<void(QWidget*)>& met, int settleMs)
{
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before.insert(w);
    QTimer poll;
    poll.setInterval(50);
    QWidget* came = nullptr;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || before.count(modal)) return;
        if (modal != came) {
            came = modal;
            return;
        }
        before.insert(modal);
        met(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    if (!choose()) return false;
    Pump(settleMs);
    poll.stop();
    ClosePopups();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || before.count(w) || qobject_cast<QMenu*>(w)) continue;
        met(w);
        w->close();
    }
    Pump(20);
    return true;
}

void ClosePopups()
{
    for (int k = 0; k < 4; ++k) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        popup->close();
        Pump(5);
    }
}

} // namespace journey
