/*
 * Ties a window's life to the song it shows. SetSequencer attaches the window as a view,
 * ViewMessage turns each message into a call of a virtual reaction, and Detach ends the link
 * before the window closes, switches songs or dies. The MDI and dock forms add only their
 * placement and who frees them.
 */
#include "song/ui/sequencer_form.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include "platform/dispatcher.h"
#include "song/sequencer.h"

TSequencerForm::TSequencerForm(QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags)
{
    // Descendants paint every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The flag is set first, so IsDestroying already answers true while the song is being told. The
// cast matters: with several bases the view's address differs from the widget's, and the cancelled
// owner is the view.
TSequencerForm::~TSequencerForm()
{
    FDestroying = true;
    Detach();
    plat::Dispatcher::Instance().CancelOwner(static_cast<song::SequencerView*>(this));
}

void TSequencerForm::Detach()
{
    // The song forgets the window, whichever of its windows it was.
    if (FSequencer) FSequencer->WindowClosed(this);
    FSequencer = nullptr;
}

void TSequencerForm::ShowWindow()
{
    show();
    raise();
    activateWindow();
}

// Detaches first, so the song has let go before any close handling runs. deleteLater lets a
// handler of this window that is still on the stack finish.
void TSequencerForm::CloseWindow()
{
    Detach();
    close();
    deleteLater();
}

// Setting the same sequencer again does nothing, which prevents a second attach. The old song is
// left before the new one is joined.
void TSequencerForm::SetSequencer(TSequencer* sequencer)
{
    if (sequencer == FSequencer) return;
    Detach();
    FSequencer = sequencer;
    FRack = sequencer ? sequencer->Rack() : nullptr;
    if (sequencer) sequencer->AttachView(this);
}

// Updates nest: only the outermost EndUpdate repaints, and a surplus call is ignored.
void TSequencerForm::EndUpdate()
{
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) UpdateViewNow();
}

void TSequencerForm::ViewMessage(uint32_t message, intptr_t, intptr_t)
{
    switch (message) {
    case song::kViewUpdate:
        UpdateView();
        break;
    case song::kViewLoopChanged:
        LoopChanged();
        break;
    case song::kViewSongChanged:
        SongModified();
        break;
    case song::kViewSongCleared:
        SongCleared();
        break;
    case song::kViewPosition:
        PositionChanged();
        break;
    case song::kViewStateChanged:
        SequencerUpdated();
        break;
    case song::kViewSongReset:
        SongReset();
        break;
    case song::kViewTransport:
        TransportChanged();
        break;
    default:
        break;
    }
}

namespace {
QMdiArea* MdiAreaOf(QWidget* owner)
{
    if (!owner) return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(owner)) return area;
    return owner->findChild<QMdiArea*>();
}
} // namespace

// The base gets no parent, as addSubWindow puts the form inside the sub-window.
TSequencerMDIForm::TSequencerMDIForm(QWidget* owner) : TSequencerForm(nullptr)
{
    QMdiArea* area = MdiAreaOf(owner);
    if (!area) throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    FSubWindow = area->addSubWindow(this);
    // Closing the sub-window only hides it; the form's destructor frees it.
    FSubWindow->setAttribute(Qt::WA_DeleteOnClose, false);
}

TSequencerMDIForm::~TSequencerMDIForm()
{
    if (FSubWindow) {
        // Takes the form out first, or the sub-window would delete it a second time as its child.
        FSubWindow->setWidget(nullptr);
        FSubWindow->deleteLater();
    }
}

TSequencerDockForm::TSequencerDockForm(QWidget* owner) : TSequencerForm(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}
