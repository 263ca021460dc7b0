/*
 * Builds the waveform editing window, which stacks a zoomable, scrollable main view over an
 * optional whole-file view in a splitter. Scroll bars, zoom menu tags and window calls go to the
 * viewport, which turns them into a position, offset or zoom for its drawing panel. The window and
 * the viewport each register with the document as a view and unregister on a document change or
 * destruction, so the document must outlive them or be replaced first. Attach creates the panes;
 * until it runs, most window calls do nothing or return defaults. The menu builders are shared by
 * all windows.
 */
#include "audiofiles/ui/wave_editor_container.h"

#include <algorithm>

#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>

#include "audiofiles/ui/wave_display_panel.h"
#include "audiofiles/wave_view_math.h"
#include "foundation/settings.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/speed_button.h"
#include "widgets/ui/timer_button.h"

namespace {

files::WaveMenuBuilder& EditMenuBuilder()
{
    // Built on first use, so another file's static initialiser may already set it. It starts
    // empty, which FillEditMenu tests before calling it.
    static files::WaveMenuBuilder builder;
    return builder;
}

files::WaveMenuBuilder& OptionsMenuBuilder()
{
    static files::WaveMenuBuilder builder;
    return builder;
}

// The menu button's picture: a small arrow pointing down.
TBitmap ZoomMenuGlyph()
{
    TBitmap b(11, 11);
    b.Transparent = true;
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 11; ++x)
            b.SetPixel(x, y, clFuchsia);
    // Each row is two pixels narrower than the one above: row 0 covers x 2 to 8 at y 4, row 3 only
    // x 5 at y 7.
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t x = 2 + row; x <= 8 - row; ++x)
            b.SetPixel(x, 4 + row, clBlack);
    return b;
}

constexpr const char* kSection = "WAVEWND";

} // namespace

namespace files {

void SetWaveMenuBuilders(WaveMenuBuilder editMenu, WaveMenuBuilder optionsMenu)
{
    // Replaces the builders for every window at once. Passing an empty function turns that menu's
    // extra entries off.
    EditMenuBuilder() = std::move(editMenu);
    OptionsMenuBuilder() = std::move(optionsMenu);
}

} // namespace files

// ---- zoom bars ----

void BuildZoomMenu(QMenu& menu, const std::function<void(int32_t tag)>& click)
{
    for (const files::ZoomItem& item : files::ZoomMenuItems()) {
        if (item.Caption == "-") {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromStdString(item.Caption));
        a->setData(item.Tag);
        if (!item.Hint.empty()) a->setStatusTip(QString::fromStdString(item.Hint));
        const int32_t tag = item.Tag;
        // The lambda holds its own copies of click and tag, since both the reference and the loop
        // item are gone when the user picks an entry. With the menu as context object, the
        // connection ends when the menu is destroyed.
        QObject::connect(a, &QAction::triggered, &menu, [click, tag] { click(tag); });
    }
}

TWaveHorzZoom::TWaveHorzZoom(QWidget* parent) : TWaveZoomBar(parent), menuButton_(new TSpeedButton(this))
{
    menuButton_->setObjectName(QStringLiteral("ZOOM_MENU"));
    menuButton_->SetGlyph(ZoomMenuGlyph());
    menuButton_->SetNumGlyphs(1);
    menuButton_->setToolTip(QStringLiteral("Zoom To Highest"));
    menuButton_->OnClick = [this](TSpeedButton&) { ShowZoomMenu(); };
    Arrange();
}

TWaveHorzZoom::~TWaveHorzZoom() = default;

void TWaveHorzZoom::Arrange()
{
    TWaveZoomBar::Arrange();
    if (!menuButton_) return;
    const int32_t side = height();
    // Three square buttons as wide as the bar is high sit at the right end, and the scroll bar
    // takes the rest. At 200 by 16 the buttons start at 152, 168 and 184 and the scroll bar is 152
    // wide; under 48 wide it shrinks to 0.
    menuButton_->setGeometry(width() - 3 * side, 0, side, side);
    ZoomInButton().setGeometry(width() - 2 * side, 0, side, side);
    ZoomOutButton().setGeometry(width() - side, 0, side, side);
    ScrollBar().setGeometry(0, 0, std::max(width() - 3 * side, 0), side);
}

TWaveViewPort* TWaveHorzZoom::OwnerViewPort() const { return qobject_cast<TWaveViewPort*>(parentWidget()); }

void TWaveHorzZoom::ShowZoomMenu()
{
    if (!OwnerViewPort()) return;
    // popup returns at once, so the menu has to outlive this call. It is kept in menu_ and deleted
    // only when the next one is opened, or with this bar, its parent.
    delete menu_;
    menu_ = new QMenu(this);
    BuildZoomMenu(*menu_, [this](int32_t tag) { ZoomMenuClick(tag); });
    menu_->popup(menuButton_->mapToGlobal(QPoint(0, 0)));
}

void TWaveHorzZoom::ZoomMenuClick(int32_t tag)
{
    TWaveViewPort* port = OwnerViewPort();
    if (!port) return;
    // The named tags must be tested before the last branch, which takes whatever positive tag is
    // left as a count of frames per pixel. Zero and negative tags that match no name do nothing.
    if (tag == files::kLocatePlayPosition || tag == files::kLocateSelectionEnd || tag == files::kLocateSelectionStart)
        port->LocateInView(tag);
    else if (tag == files::ztZoomOutFull)
        port->SetZoom(1.0f);
    else if (tag > 0)
        port->ZoomToFramesPerPixel(tag);
}

// ---- TWaveViewPort ----

TWaveViewPort::TWaveViewPort(QWidget* parent)
    : TDataViewPort(
          parent, [](QWidget* p) -> TZoomScrollBar* { return new TWaveHorzZoom(p); },
          [](QWidget* p) -> TZoomScrollBar* { return new TWaveVertZoom(p); })
{
    SetBorderWidth(2);
    // The panel comes first because the status strip is attached to it. LayoutControls returns
    // early while either is missing, so a call to it during construction does no harm.
    panel_ = new TWaveEditorPanel(this);
    status_ = new TWavePanelStatus(this);
    status_->AttachPanel(panel_);
    SetVertZoom(10.0f);
    panel_->SetVertZoom(10.0f);
    UpdateScrollRange();
    LayoutControls();
}

TWaveViewPort::~TWaveViewPort()
{
    if (waveFile_) waveFile_->RemoveView(*this);
}

void TWaveViewPort::SetWaveFile(TWaveFile* document)
{
    // Leaves the old document before joining the new one, so setting the same document again
    // doesn't register the view twice. Null detaches; the horizontal bar then keeps its last
    // range.
    if (waveFile_) waveFile_->RemoveView(*this);
    waveFile_ = document;
    panel_->SetWaveFile(document);
    if (waveFile_) waveFile_->AddView(*this);
    status_->UpdateRange();
    UpdateScrollRange();
}

void TWaveViewPort::UpdateScrollRange()
{
    if (waveFile_) {
        QScrollBar& bar = HorzBar().ScrollBar();
        const files::ScrollRange r = files::HorzScrollRange(waveFile_->FrameCount(), HorzZoom(), HorzBar().Position());
        // The range is set before the position, because a scroll bar clamps its value to the range
        // it has at that moment.
        bar.setRange(0, r.Max);
        bar.setPageStep(r.LargeChange);
        HorzBar().SetPosition(r.Position);
        if (HorzZoom() <= 1.0f && panel_ && panel_->Position() != 0) panel_->SetPosition(0);
    }
    // The vertical range is fixed and doesn't depend on the document. Each call also puts the
    // vertical bar back at 0, so zooming in either direction recentres it.
    VertBar().ScrollBar().setRange(-4096, 4096);
    VertBar().SetPosition(0);
}

void TWaveViewPort::ArrangeBars()
{
    TDataViewPort::ArrangeBars();
    LayoutControls();
}

void TWaveViewPort::LayoutControls()
{
    if (!panel_ || !status_) return;
    const int32_t bw = BorderWidth(), t = BarThickness;
    const int32_t stripHeight = status_->StartEdit()->height() + 12;
    // With a border of 2, a bar thickness of 16 and an edit 20 high, a 400 by 300 viewport gives a
    // strip at 4,4 sized 370 by 32 and a panel at 4,38 sized 370 by 238. The max calls keep sizes
    // from going negative in a tiny window.
    status_->setGeometry(2 * bw, 2 * bw, std::max(width() - t - 4 * bw - 6, 0), stripHeight);
    panel_->setGeometry(2 * bw, 2 * bw + stripHeight + 2, status_->width(),
                        std::max(height() - t - 4 * bw - stripHeight - 6, 0));
    update();
}

void TWaveViewPort::HorzScrolled() { panel_->SetPosition(HorzZoom() > 1.0f ? HorzBar().Position() : 0); }

// The sign flips between bar and panel: a bar value of 100 becomes a y offset of -100.
void TWaveViewPort::VertScrolled() { panel_->SetYOffset(-VertBar().Position()); }

void TWaveViewPort::HorzZoomChanged()
{
    UpdateScrollRange();
    panel_->SetHorzZoom(HorzZoom());
}

void TWaveViewPort::VertZoomChanged()
{
    UpdateScrollRange();
    if (panel_) panel_->SetVertZoom(VertZoom());
}

void TWaveViewPort::LocateInView(int32_t code)
{
    if (!waveFile_) return;
    // An unknown code keeps this 0, so the view goes to the start of the file.
    double target = 0.0;
    if (code == files::kLocatePlayPosition)
        target = waveFile_->PlayPosition();
    else if (code == files::kLocateSelectionEnd)
        target = waveFile_->FSelEnd;
    else if (code == files::kLocateSelectionStart)
        target = waveFile_->FSelStart;
    const QScrollBar& bar = HorzBar().ScrollBar();
    const int32_t e = files::LocateInView(target, waveFile_->FrameCount(), bar.minimum(), bar.maximum());
    HorzBar().SetPosition(e);
    panel_->SetPosition(e);
}

void TWaveViewPort::ZoomToFramesPerPixel(int32_t framesPerPixel)
{
    if (!waveFile_) return;
    // The width is that of the panel's wave area, not of the whole panel, so the result depends on
    // the current layout and a later resize changes the frames per pixel.
    SetZoom(files::ZoomForFramesPerPixel(waveFile_->FrameCount(), framesPerPixel, panel_->Areas().WaveArea.Width()));
}

void TWaveViewPort::DocumentMessage(TWaveFile&, uint32_t message, intptr_t, intptr_t)
{
    switch (message) {
    case files::kWaveMsgRepaint:
        update();
        status_->update();
        status_->StartEdit()->raise();
        status_->EndEdit()->raise();
        status_->InfoLabel()->raise();
        break;
    case kWaveMsgSelectionChanged:
        status_->UpdateInfo();
        break;
    case kWaveMsgChanged:
        status_->UpdateRange();
        break;
    default:
        break;
    }
}

// ---- TWaveEditorWindow ----

TWaveEditorWindow::TWaveEditorWindow(QWidget* parent) : QWidget(parent) {}

TWaveEditorWindow::~TWaveEditorWindow()
{
    if (waveFile_) waveFile_->RemoveView(*this);
}

void TWaveEditorWindow::Attach(QWidget& editorForm, TWaveFile& document)
{
    waveFile_ = &document;
    document.AddView(*this);
    setParent(&editorForm);
    fullViewVisible_ = false;

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setHandleWidth(4);
    splitter_->setChildrenCollapsible(false);
    splitter_->setOpaqueResize(true);

    viewPort_ = new TWaveViewPort(splitter_);
    viewPort_->SetWaveFile(&document);

    fullView_ = new TWaveEditorPanel(splitter_);
    fullView_->SetShowPosition(false);
    fullView_->SetShowLevels(false);
    fullView_->SetShowRecordGraphics(false);
    fullView_->setMinimumHeight(4);
    fullView_->hide();
    fullView_->SetWaveFile(&document);
    // A drag in the whole-file view zooms the main view to the selection, while a drag in the main
    // view is passed on to the window's own OnSetLoop.
    fullView_->OnSetLoop = [this](TWaveEditorPanel&) { ZoomToSelection(); };
    viewPort_->Panel().OnSetLoop = [this](TWaveEditorPanel&) {
        if (OnSetLoop) OnSetLoop(*this);
    };
    // Extra height goes to the main view at index 0, and the whole-file view keeps its own when
    // the window is resized.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setGeometry(rect());
    splitter_->show();

    // The stored values must be read before UpdateFullView runs, because it writes both back and
    // would replace them with the defaults.
    fullViewVisible_ = IniReadBool(kSection, "FULLVIEWVISIBLE", false);
    fullHeight_ = std::max(IniReadInt(kSection, "PAGEHEIGHT", 40), 4);
    UpdateFullView();
}

void TWaveEditorWindow::SetWaveFile(TWaveFile* document)
{
    if (waveFile_) waveFile_->RemoveView(*this);
    waveFile_ = document;
    if (waveFile_) waveFile_->AddView(*this);
    if (fullView_) fullView_->SetWaveFile(document);
    if (viewPort_) viewPort_->SetWaveFile(document);
}

void TWaveEditorWindow::SetFullViewVisible(bool value)
{
    if (value == fullViewVisible_) return;
    fullViewVisible_ = value;
    UpdateFullView();
}

void TWaveEditorWindow::UpdateFullView()
{
    if (!fullView_ || !splitter_) return;
    // A height the user dragged the splitter to counts from now on.
    if (fullView_->isVisible() && fullView_->height() >= 4) fullHeight_ = fullView_->height();
    if (fullViewVisible_) {
        fullView_->SetHorzZoom(1.0f);
        // The vertical zoom follows the window height: 300 pixels give 3.0, and anything up to 100
        // gives 1.0.
        fullView_->SetVertZoom(std::max(float(height()) / 100.0f, 1.0f));
        fullView_->show();
        // A 500 pixel high window with a stored height of 40 is split into 456 and 40, with 4 for
        // the handle.
        splitter_->setSizes({std::max(height() - fullHeight_ - splitter_->handleWidth(), 0), fullHeight_});
    } else {
        fullView_->hide();
    }
    IniWriteInt(kSection, "PAGEHEIGHT", fullHeight_);
    IniWriteBool(kSection, "FULLVIEWVISIBLE", fullViewVisible_);
}

void TWaveEditorWindow::ZoomToSelection()
{
    if (!waveFile_ || !viewPort_) return;
    const float zoom =
        files::ZoomForSelection(waveFile_->FrameCount(), int32_t(waveFile_->FSelStart), int32_t(waveFile_->FSelEnd));
    // The zoom is set first because the steps below read the resulting zoom and the bar's maximum.
    viewPort_->SetZoom(zoom);
    // At zoom 1 the whole file is in view and the scroll position stays at its start.
    const int32_t position = viewPort_->HorzZoom() > 1.0f ? int32_t(waveFile_->FSelStart) : 0;
    // Only the bar's value is capped at its maximum; the panel is handed the selection start
    // itself.
    viewPort_->HorzBar().SetPosition(std::min(position, viewPort_->HorzBar().ScrollBar().maximum()));
    viewPort_->Panel().SetPosition(position);
}

float TWaveEditorWindow::HorzZoom() const { return viewPort_ ? viewPort_->HorzZoom() : 1.0f; }

void TWaveEditorWindow::SetZoom(float zoom)
{
    if (viewPort_) viewPort_->SetZoom(zoom);
}

float TWaveEditorWindow::VertZoom() const { return viewPort_ ? viewPort_->VertZoom() : 10.0f; }

void TWaveEditorWindow::SetVertZoom(float zoom)
{
    if (viewPort_) viewPort_->SetVertZoom(zoom);
}

void TWaveEditorWindow::ZoomInHorz()
{
    if (viewPort_) viewPort_->ZoomInHorz();
}

void TWaveEditorWindow::ZoomOutHorz()
{
    if (viewPort_) viewPort_->ZoomOutHorz();
}

void TWaveEditorWindow::LocateInView(int32_t code)
{
    if (viewPort_) viewPort_->LocateInView(code);
}

void TWaveEditorWindow::ZoomToFramesPerPixel(int32_t framesPerPixel)
{
    if (viewPort_) viewPort_->ZoomToFramesPerPixel(framesPerPixel);
}

void TWaveEditorWindow::FillZoomMenu(QMenu& menu)
{
    if (!viewPort_) return;
    // The cast relies on the viewport's constructor making its horizontal bar a TWaveHorzZoom. The
    // menu's entries keep a plain pointer to that bar, so they must not be triggered after the
    // viewport is gone.
    auto* bar = static_cast<TWaveHorzZoom*>(&viewPort_->HorzBar());
    BuildZoomMenu(menu, [bar](int32_t tag) { bar->ZoomMenuClick(tag); });
}

void TWaveEditorWindow::FillEditMenu(QMenu& menu)
{
    if (waveFile_ && EditMenuBuilder()) EditMenuBuilder()(*waveFile_, menu);
}

void TWaveEditorWindow::FillOptionsMenu(QMenu& menu)
{
    if (waveFile_ && OptionsMenuBuilder()) OptionsMenuBuilder()(*waveFile_, menu);
}

TWaveEditorPanel* TWaveEditorWindow::Panel() const { return viewPort_ ? &viewPort_->Panel() : nullptr; }

void TWaveEditorWindow::DocumentMessage(TWaveFile&, uint32_t message, intptr_t, intptr_t)
{
    if (message == kWaveMsgSelectionChanged && OnSelectionChanged) OnSelectionChanged(*this);
}

void TWaveEditorWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the splitter, so it is sized by hand here. UpdateFullView follows because
    // the whole-file view's vertical zoom depends on the new height.
    if (splitter_) splitter_->setGeometry(rect());
    UpdateFullView();
}
