#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include <QtWidgets/QWidget>

#include "audiofiles/wave_document.h"
#include "audiofiles/wave_view_math.h"
#include "platform/geometry.h"

class QLabel;
class TAudioEdit;
class TCanvas;
class TWavePanelStatus;

namespace files {

// The repaint message a document may send its views.
inline constexpr uint32_t kWaveMsgRepaint = 1563;
// wParam and lParam of every view message.
inline constexpr intptr_t kViewMsgWParam = 11, kViewMsgLParam = 12;

} // namespace files

// One document as a waveform with zero lines, level labels, a frame grid, the play line, the
// file's loop and the selection; the mouse selects, moves the selection or its edges and sets
// the play position. A recording document shows the recording display instead.
class TWaveEditorPanel : public QWidget, public IDocumentView {
    Q_OBJECT
public:
    enum class TMouseButton : uint8_t { None, Left, Right, Middle };

    explicit TWaveEditorPanel(QWidget* parent = nullptr);
    ~TWaveEditorPanel() override;

    TWaveFile* WaveFile() const { return waveFile_; }
    void SetWaveFile(TWaveFile* document);

    int32_t Position() const { return position_; }
    void SetPosition(int32_t value);
    int32_t YOffset() const { return yOffset_; }
    void SetYOffset(int32_t value);
    int32_t VertGridLines() const { return vertGridLines_; }
    void SetVertGridLines(int32_t value);
    int32_t LoopStart() const;
    void SetLoopStart(int32_t value);
    int32_t LoopEnd() const;
    void SetLoopEnd(int32_t value);
    // Test seam: whether the play position is drawn, for the panel's tests.
    bool ShowPosition() const { return showPosition_; }
    void SetShowPosition(bool value);
    bool ShowLevels() const { return showLevels_; }
    void SetShowLevels(bool value);
    bool ShowRecordGraphics() const { return showRecordGraphics_; }
    void SetShowRecordGraphics(bool value) { showRecordGraphics_ = value; }
    int32_t BorderWidth() const { return borderWidth_; }

    float HorzZoom() const { return horzZoom_; }
    void SetHorzZoom(float value);
    float VertZoom() const { return vertZoom_; }
    void SetVertZoom(float value);

    void UpdateLayout();
    void LayoutChanged();
    // The frame under x; callers pass the mouse x plus the wave area's left.
    int32_t PixelToSample(int32_t x) const;
    void SetSelection(int64_t a, int64_t b);
    void DoSetLoop();
    void PaintTo(TCanvas& canvas);

    const files::PanelAreas& Areas() const { return areas_; }
    const files::PanelScale& Scale() const { return scale_; }
    int32_t SelectionStartX() const;
    int32_t SelectionEndX() const;
    // Test seam: the selection's screen area, for the panel's tests.
    const KRect& SelectionRegion() const { return selectionRegion_; }
    // Test seam: the recording animation, for the panel's tests.
    const files::RecordAnimation& Animation() const { return animation_; }
    TWavePanelStatus* Status() const { return status_; }
    void SetStatus(TWavePanelStatus* status) { status_ = status; }

    // Fired when a mouse drag in the panel ends.
    std::function<void(TWaveEditorPanel& sender)> OnSetLoop;

    void DocumentMessage(TWaveFile& document, uint32_t message, intptr_t wParam, intptr_t lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CalcAreas();
    void UpdateScale();
    void UpdateSelectionRegion();
    void PaintWave(TCanvas& canvas);
    void PaintRecording(TCanvas& canvas);
    void DrawLevelScale(TCanvas& canvas, const KRect& strip, const KRect& lineSpan, int32_t labelOffset, int32_t zeroY,
                        double g);
    void DrawFrameLine(TCanvas& canvas, double frame);
    int32_t FrameAt(int32_t mouseX) const { return PixelToSample(mouseX + areas_.WaveArea.Left); }
    void ResetDrag();

    TWaveFile* waveFile_ = nullptr;
    TWavePanelStatus* status_ = nullptr;
    int32_t borderWidth_ = 1;
    int32_t position_ = 0;
    int32_t yOffset_ = 0;
    int32_t vertGridLines_ = 8;
    bool showPosition_ = true, showLevels_ = true, showRecordGraphics_ = true;
    float horzZoom_ = 1.0f, vertZoom_ = 10.0f;
    files::PanelAreas areas_;
    files::PanelScale scale_;
    KRect selectionRegion_;
    TMouseButton pressedButton_ = TMouseButton::None;
    bool moved_ = false;
    bool draggingStart_ = false, draggingEnd_ = false, draggingSelection_ = false, selectionMoved_ = false;
    int32_t grabLeft_ = 0, grabRight_ = 0;
    QPoint pressPoint_;
    files::RecordAnimation animation_;
    std::mt19937 random_{12345};
};

// The strip above the main panel: the selection's start and end as numbers, and a line on
// the file's format and size.
class TWavePanelStatus : public QWidget {
    Q_OBJECT
public:
    explicit TWavePanelStatus(QWidget* parent = nullptr);

    void AttachPanel(TWaveEditorPanel* panel);
    void UpdateRange();
    void UpdateInfo();
    void ArrangeControls();

    TAudioEdit* StartEdit() const { return startEdit_; }
    TAudioEdit* EndEdit() const { return endEdit_; }
    QLabel* InfoLabel() const { return info_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TWaveEditorPanel* panel_ = nullptr;
    TAudioEdit* startEdit_;
    TAudioEdit* endEdit_;
    QLabel* info_;
};
