#include "views/ui/track_editor_window.h"

#include <QtGui/QResizeEvent>

#include "platform/dispatcher.h"
#include "song/sequencer.h"
#include "views/ui/view_widgets.h"

using namespace views;

namespace {
constexpr int32_t kClientWidth = 733, kClientHeight = 370;
constexpr int32_t kLegendWidth = 100;
constexpr int32_t kSplitterHeight = 3;
} // namespace

TAForm_TrackEditor::TAForm_TrackEditor(QWidget* parent)
    : QWidget(parent), fEditor(std::make_unique<TCustomTrackEditor>())
{
    setWindowTitle("Track Editor");
    setAttribute(Qt::WA_DeleteOnClose);
    fEditor->SetBounds(kClientWidth, kClientHeight);
    rollLegend_ = new ControlWidget(*fEditor->Roll().LegendPart(), this);
    rollLane_ = new ControlWidget(*fEditor->Roll().Lane(), this);
    ctrlLegend_ = new ControlWidget(*fEditor->Controllers().LegendPart(), this);
    ctrlLane_ = new ControlWidget(*fEditor->Controllers().Lane(), this);
    rollLegend_->setObjectName("NoteLegend");
    rollLane_->setObjectName("NoteWindow");
    ctrlLegend_->setObjectName("ControllerLegend");
    ctrlLane_->setObjectName("ControllerWindow");
    resize(kClientWidth, kClientHeight);
}

TAForm_TrackEditor::~TAForm_TrackEditor()
{
    plat::Dispatcher::Instance().CancelOwner(static_cast<song::SequencerView*>(this));
    // The part widgets go before the editor whose parts they show.
    delete rollLegend_;
    delete rollLane_;
    delete ctrlLegend_;
    delete ctrlLane_;
    fEditor.reset();
    if (FSequencer) FSequencer->WindowClosed(static_cast<song::ClipEditor*>(this));
}

void TAForm_TrackEditor::SetSequencer(TSequencer* seq)
{
    FSequencer = seq;
    if (fEditor) fEditor->SetSequencer(seq);
}

void TAForm_TrackEditor::ShowKey(int32_t key, int32_t tick, bool force)
{
    if (fEditor) fEditor->ShowKey(key, tick, force);
}

void TAForm_TrackEditor::ShowTick(int32_t tick, bool force)
{
    if (fEditor) fEditor->ShowTick(tick, force);
}

void TAForm_TrackEditor::RefreshWindow()
{
    update();
    if (!fEditor) return;
    fEditor->ClipIdToShow = FClipId;
    fEditor->Refresh();
    LayoutParts();
}

void TAForm_TrackEditor::ShowWindow()
{
    show();
    raise();
}

void TAForm_TrackEditor::CloseWindow() { close(); }

void TAForm_TrackEditor::ViewMessage(uint32_t message, intptr_t, intptr_t)
{
    DispatchViewMessage(message, {{}, {}, [this] { update(); }, {}, {}, {}});
}

void TAForm_TrackEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!fEditor) return;
    fEditor->Resize(height());
    LayoutParts();
}

void TAForm_TrackEditor::LayoutParts()
{
    const int32_t w = width();
    const int32_t roll = fEditor->RollHeight();
    const int32_t ctrlTop = roll + kSplitterHeight;
    const int32_t ctrlHeight = std::max(0, height() - ctrlTop);
    rollLegend_->setGeometry(0, 0, kLegendWidth, roll);
    rollLane_->setGeometry(kLegendWidth, 0, std::max(0, w - kLegendWidth), roll);
    ctrlLegend_->setGeometry(0, ctrlTop, kLegendWidth, ctrlHeight);
    ctrlLane_->setGeometry(kLegendWidth, ctrlTop, std::max(0, w - kLegendWidth), ctrlHeight);
}

song::SongWindow* views::CreateEditorWindow(song::SongWindowKind kind, TSequencer& owner)
{
    if (kind != song::SongWindowKind::TrackEditor) return nullptr;
    auto* form = new TAForm_TrackEditor;
    form->SetSequencer(&owner);
    return static_cast<song::ClipEditor*>(form);
}
