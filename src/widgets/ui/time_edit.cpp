/*
 * Builds the three edits, ties them to one model and lays them out side by side. The model works
 * on the edits' own models, and its requests go out through this control's callbacks with the
 * control as sender.
 */
#include "widgets/ui/time_edit.h"

#include <QtGui/QResizeEvent>

#include "widgets/ui/audio_edit.h"

TTimeEdit::TTimeEdit(QWidget* parent) : TQuickPanel(parent)
{
    constexpr uint16_t kSpinWidth = 12;
    bar_ = new TAudioEdit(this);
    beat_ = new TAudioEdit(this);
    tick_ = new TAudioEdit(this);
    bar_->setObjectName("BarEdit");
    beat_->setObjectName("BeatEdit");
    tick_->setObjectName("TickEdit");
    for (TAudioEdit* e : {bar_, beat_, tick_})
        e->SetBtnPanelWidth(kSpinWidth);
    model_ = std::make_unique<kit::TimeEditModel>(bar_->Model(), beat_->Model(), tick_->Model());
    // The callback is looked up at each request, so it can be set or replaced after construction.
    model_->OnPleaseRepaint = [this] {
        if (OnPleaseRepaint) OnPleaseRepaint(*this);
    };
    model_->OnPleaseSetFromMouseUpFalse = [this] {
        if (OnPleaseSetFromMouseUpFalse) OnPleaseSetFromMouseUpFalse(*this);
    };
    resize(145, 21);
    Arrange();
}

// The model lets go of the edits' models before the edits (children) go.
TTimeEdit::~TTimeEdit() { model_.reset(); }

void TTimeEdit::SetLoopStartEdit(TTimeEdit* edit)
{
    loopStartEdit_ = edit;
    model_->LoopStartEdit = edit ? edit->model_.get() : nullptr;
}

void TTimeEdit::SetLoopEndEdit(TTimeEdit* edit)
{
    loopEndEdit_ = edit;
    model_->LoopEndEdit = edit ? edit->model_.get() : nullptr;
}

void TTimeEdit::Arrange()
{
    if (arranging_) return;
    arranging_ = true;
    // Widths go 5:4:4. At 145 wide u is 11: the edits start at 0, 55 and 99 and end at 143, with
    // the last 2 pixels left over.
    const int32_t u = width() / 13, h = height();
    bar_->setGeometry(0, 0, 5 * u, h);
    beat_->setGeometry(5 * u, 0, 4 * u, h);
    tick_->setGeometry(9 * u, 0, 4 * u, h);
    bar_->Arrange();
    // The height follows the bar edit's, read after its own Arrange, plus one pixel.
    resize(width(), bar_->height() + 1);
    arranging_ = false;
}

void TTimeEdit::resizeEvent(QResizeEvent* event)
{
    TQuickPanel::resizeEvent(event);
    Arrange();
}
