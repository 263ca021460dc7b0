#pragma once

#include <cstdint>
#include <functional>

#include <QtWidgets/QWidget>

#include "audiofiles/wave_document.h"
#include "widgets/ui/data_view_port.h"

class QMenu;
class QSplitter;
class TSpeedButton;
class TWaveEditorPanel;
class TWavePanelStatus;

namespace files {

// Fills a menu with a document's commands; the edit and options menus come from the
// document side, which installs its builders here.
using WaveMenuBuilder = std::function<void(TWaveFile& document, QMenu& menu)>;
void SetWaveMenuBuilders(WaveMenuBuilder editMenu, WaveMenuBuilder optionsMenu);

// Locate codes of the zoom menu.
inline constexpr int32_t kLocatePlayPosition = -4, kLocateSelectionEnd = -3, kLocateSelectionStart = -2;

} // namespace files

// The zoom bars of the wave view port.
class TWaveZoomBar : public TZoomScrollBar {
    Q_OBJECT
public:
    using TZoomScrollBar::TZoomScrollBar;
};

class TWaveViewPort;

// The horizontal bar: with a menu button of zoom presets and locate commands.
class TWaveHorzZoom : public TWaveZoomBar {
    Q_OBJECT
public:
    explicit TWaveHorzZoom(QWidget* parent = nullptr);
    ~TWaveHorzZoom() override;

    void Arrange() override;
    void ShowZoomMenu();
    // tag: a frames-per-pixel preset, or one of the zoom-out and locate codes.
    void ZoomMenuClick(int32_t tag);
    TWaveViewPort* OwnerViewPort() const;
    TSpeedButton& MenuButton() const { return *menuButton_; }
    QMenu* Menu() const { return menu_; }

private:
    TSpeedButton* menuButton_;
    QMenu* menu_ = nullptr;
};

class TWaveVertZoom : public TWaveZoomBar {
    Q_OBJECT
public:
    using TWaveZoomBar::TWaveZoomBar;
};

// The zoom items into menu; each runs click with its tag.
void BuildZoomMenu(QMenu& menu, const std::function<void(int32_t tag)>& click);

// The scrolling, zooming frame around the main panel, with the status strip above it. The
// horizontal bar's position is the first frame in view.
class TWaveViewPort : public TDataViewPort, public IDocumentView {
    Q_OBJECT
public:
    explicit TWaveViewPort(QWidget* parent = nullptr);
    ~TWaveViewPort() override;

    TWaveFile* WaveFile() const { return waveFile_; }
    void SetWaveFile(TWaveFile* document);
    TWaveEditorPanel& Panel() const { return *panel_; }
    TWavePanelStatus& Status() const { return *status_; }

    void UpdateScrollRange();
    void LayoutControls();
    void ArrangeBars() override;
    void HorzScrolled() override;
    void VertScrolled() override;
    void HorzZoomChanged() override;
    void VertZoomChanged() override;
    void UpdateView() override { UpdateScrollRange(); }

    void LocateInView(int32_t code);
    void ZoomToFramesPerPixel(int32_t framesPerPixel);

    void DocumentMessage(TWaveFile& document, uint32_t message, intptr_t wParam, intptr_t lParam) override;

private:
    TWaveFile* waveFile_ = nullptr;
    TWaveEditorPanel* panel_ = nullptr;
    TWavePanelStatus* status_ = nullptr;
};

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
    // Test seam: the view port, for the editor's journeys.
    TWaveViewPort* ViewPort() const { return viewPort_; }
    QSplitter* Splitter() const { return splitter_; }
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
    int32_t fullHeight_ = 40;
    QSplitter* splitter_ = nullptr;
    TWaveEditorPanel* fullView_ = nullptr;
    TWaveViewPort* viewPort_ = nullptr;
};
