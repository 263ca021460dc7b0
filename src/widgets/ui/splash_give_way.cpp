/*
 * Watches the whole application's events so that a splash window steps aside for modal dialogs.
 * The filter hides the splash when such a dialog shows and, after one hides, brings it back from a
 * queued call.
 */
#include "widgets/ui/splash_give_way.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

namespace kit {

namespace {

class GiveWay : public QObject {
public:
    // A child of the splash, so it is deleted with it, which also ends the filtering.
    explicit GiveWay(QWidget& splash) : QObject(&splash), splash_(&splash) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isModal() || dialog == splash_) return false;
        if (type == QEvent::Show) {
            if (splash_->isVisible()) {
                // Set only when the splash was visible, so one that was already hidden is not
                // brought up by a closing dialog.
                hidden_ = true;
                splash_->hide();
            }
        } else if (hidden_) {
            // Once the hide is through, the splash returns unless another dialog is up.
            QTimer::singleShot(0, this, [this] {
                if (!hidden_ || QApplication::activeModalWidget()) return;
                hidden_ = false;
                splash_->show();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> splash_;
    bool hidden_ = false;
};

} // namespace

void GiveWayToDialogs(QWidget& splash) { new GiveWay(splash); }

} // namespace kit
