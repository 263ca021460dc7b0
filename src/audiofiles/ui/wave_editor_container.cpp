#include "audiofiles/ui/wave_editor_container.h"

#include <QtWidgets/QMenu>

namespace files {

void SetWaveMenuBuilders(WaveMenuBuilder, WaveMenuBuilder) {}

} // namespace files

TWaveEditorWindow::TWaveEditorWindow(QWidget* parent) : QWidget(parent) {}

TWaveEditorWindow::~TWaveEditorWindow()
{
    if (waveFile_) waveFile_->RemoveView(*this);
}

void TWaveEditorWindow::Attach(QWidget& editorForm, TWaveFile& document)
{
    setParent(&editorForm);
    SetWaveFile(&document);
}

void TWaveEditorWindow::SetWaveFile(TWaveFile* document)
{
    if (waveFile_) waveFile_->RemoveView(*this);
    waveFile_ = document;
    if (waveFile_) waveFile_->AddView(*this);
}

void TWaveEditorWindow::SetFullViewVisible(bool value) { fullViewVisible_ = value; }
void TWaveEditorWindow::UpdateFullView() {}
void TWaveEditorWindow::ZoomToSelection() {}
float TWaveEditorWindow::HorzZoom() const { return 1.0f; }
void TWaveEditorWindow::SetZoom(float) {}
float TWaveEditorWindow::VertZoom() const { return 10.0f; }
void TWaveEditorWindow::SetVertZoom(float) {}
void TWaveEditorWindow::ZoomInHorz() {}
void TWaveEditorWindow::ZoomOutHorz() {}
void TWaveEditorWindow::LocateInView(int32_t) {}
void TWaveEditorWindow::ZoomToFramesPerPixel(int32_t) {}
void TWaveEditorWindow::FillZoomMenu(QMenu&) {}
void TWaveEditorWindow::FillEditMenu(QMenu&) {}
void TWaveEditorWindow::FillOptionsMenu(QMenu&) {}
TWaveEditorPanel* TWaveEditorWindow::Panel() const { return nullptr; }
void TWaveEditorWindow::DocumentMessage(TWaveFile&, uint32_t, intptr_t, intptr_t) {}
void TWaveEditorWindow::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
