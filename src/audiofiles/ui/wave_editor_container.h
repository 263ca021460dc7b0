#pragma once

#include <cstdint>
#include <functional>

#include <QtWidgets/QWidget>

#include "audiofiles/wave_document.h"

class QMenu;
class QSplitter;
class TWaveEditorPanel;
class TWaveViewPort;

namespace files {

// Fills a menu with a document's commands; the edit and options menus come from the
// document side, which installs its builders here.
using WaveMenuBuilder = std::function<void(TWaveFile& document, QMenu& menu)>;
void SetWaveMenuBuilders(WaveMenuBuilder editMenu, WaveMenuBuilder optionsMenu);

// Locate codes of the zoom menu.
inline constexpr int32_t kLocatePlayPosition = -4, kLocateSelectionEnd = -3, kLocateSelectionStart = -2;

} // namespace files

// What an editor window holds: the scrolling, zooming main view and, behind a splitter at
// the bottom, an optional full view of the whole file. A selection dragged in the full
// view zooms the main view to it.
class TWaveEditorWindow : public QWidget, public IDocumentView {
    Q_OBJECT
public:
    explicit TWaveEditorWindow(QWidget* parent = nullptr);
    ~TWaveEditorWindow() override;

    // Builds the container inside the editor form for the document; once.
    void Attach(QWidget& editorForm, TWaveFile& document);

    TWaveFile* WaveFile() const { return waveFile_; }
    void SetWaveFile(TWaveFile* document);

    bool FullViewVisible() const { return fullViewVisible_; }
    void SetFullViewVisible(bool value);
    void UpdateFullView();
    // The full view's selection becomes the main view's zoom and position.
    void ZoomToSelection();

    // Scrolling and zooming of the main view.
    float HorzZoom() const;
    void SetZoom(float zoom);
    float VertZoom() const;
    void SetVertZoom(float zoom);
    void ZoomInHorz();
    void ZoomOutHorz();
    // code: one of the locate codes of the zoom menu.
    void LocateInView(int32_t code);
    // One pixel then shows framesPerPixel frames.
    void ZoomToFramesPerPixel(int32_t framesPerPixel);
    // The zoom presets and locate commands, as the zoom bar's menu button shows them.
    void FillZoomMenu(QMenu& menu);

    void FillEditMenu(QMenu& menu);
    void FillOptionsMenu(QMenu& menu);

    // Parts, valid after Attach.
    TWaveViewPort* ViewPort() const { return viewPort_; }
    TWaveEditorPanel* Panel() const;
    TWaveEditorPanel* FullView() const { return fullView_; }

    // Fired after a mouse drag in the main panel ended (a new selection or edge).
    std::function<void(TWaveEditorWindow& sender)> OnSetLoop;
    // Fired when the document's selection changed.
    std::function<void(TWaveEditorWindow& sender)> OnSelectionChanged;

    void DocumentMessage(TWaveFile& document, uint32_t message, intptr_t wParam, intptr_t lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TWaveFile* waveFile_ = nullptr;
    bool fullViewVisible_ = false;
    QSplitter* splitter_ = nullptr;
    TWaveEditorPanel* fullView_ = nullptr;
    TWaveViewPort* viewPort_ = nullptr;
};
