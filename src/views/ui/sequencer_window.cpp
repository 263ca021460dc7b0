/*
 * Binds an arrangement controller to a Qt sub-window: resize, paint and mouse events become the
 * controller's bounds, canvas and mouse records, and its callbacks return as repaints, popup menus
 * and commands. SetSequencer takes down what refers to the old controller, builds a new one and
 * wires it; until a song with a track master arrives, the window is blank and ignores the mouse.
 * Menus are item models, built on request, given the colours command and shown at the last press.
 * Painting, the invalidate callback and destruction share one lock.
 */
#include "views/ui/sequencer_window.h"

#include <mutex>

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>

#include "foundation/folders.h"
#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/track_master.h"
#include "themes/ui/theme_gui_window.h"
#include "views/arrangement.h"
#include "views/arrangement_commands.h"
#include "views/arrangement_menus.h"
#include "views/ui/seq_colours_dialog.h"
#include "widgets/keyboard_destination.h"

namespace {

constexpr int kRestoredWidth = 481, kRestoredHeight = 356;
// The press timer's step while a zoom or scroll control is held.
constexpr int kPressTimerMs = 20;
// The keyboard destination "current track".
constexpr int32_t kKeyboardToTrack = 1;

// One lock for every arrangement window: painting and the play cursor's drawing.
std::recursive_mutex& WindowLock()
{
    // Recursive, because InvalidateRect takes it too and may be called on the thread that is
    // inside Paint; a plain mutex would lock up there. Being a local static, it is made on first
    // use.
    static std::recursive_mutex lock;
    return lock;
}

song::MouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return song::MouseButton::Left;
    case Qt::RightButton:
        return song::MouseButton::Right;
    case Qt::MiddleButton:
        return song::MouseButton::Middle;
    default:
        return song::MouseButton::None;
    }
}

// The button is a parameter because a move event has none of its own to report, so mouseMoveEvent
// passes NoButton. Ctrl and Shift held together give both bits in Shift, and a fractional position
// is rounded: 10.6 becomes 11.
song::MouseRecord RecordOf(const QMouseEvent& event, Qt::MouseButton button)
{
    song::MouseRecord m;
    m.Button = ButtonOf(button);
    const Qt::KeyboardModifiers mods = event.modifiers();
    m.Shift =
        uint8_t((mods & Qt::ShiftModifier ? song::kShiftKey : 0) | (mods & Qt::ControlModifier ? song::kCtrlKey : 0));
    const QPoint p = event.position().toPoint();
    m.X = p.x(), m.Y = p.y();
    return m;
}

} // namespace

// Walks the whole item tree, since the command may sit in a submenu, and replaces its click
// handler. Popup runs this before FillQMenu, so the finished menu is built from items already
// changed.
void TAForm_Sequencer::TakeColoursCommand(TMenuItemModel& item)
{
    // The arrangement's commands leave the colours command to its window.
    if (item.Tag == song::kCmdColors) item.OnClick = [this](const TMenuItemModel&) { ShowColours(); };
    for (auto& child : item.Items)
        TakeColoursCommand(*child);
}

TAForm_Sequencer::TAForm_Sequencer(QWidget* owner) : TSequencerMDIForm(owner)
{
    setObjectName(QStringLiteral("AForm_Sequencer"));
    setWindowTitle(QStringLiteral("Sequencer"));
    setFont(QFont(QStringLiteral("Arial")));
    setMouseTracking(true);
    resize(kRestoredWidth, kRestoredHeight);
    // The sub-window was made around the form before it had a size: restored from maximized
    // (a maximized clip editor in front of it does that) it would shrink to its title bar.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // The sub-window's size includes its frame. With margins of 4 at the left, right and
        // bottom and 24 at the top, a form of 481 by 356 needs a sub-window of 489 by 384.
        const QMargins frame = sub->contentsMargins();
        sub->resize(kRestoredWidth + frame.left() + frame.right(), kRestoredHeight + frame.top() + frame.bottom());
    }
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("PressTimer"));
    timer->setInterval(kPressTimerMs);
    // The timer ends itself: the first timeout after scrolling has stopped, or after the
    // arrangement is gone, stops it, so the release handler need not. A press that begins
    // scrolling finds it by its object name and starts it again.
    QObject::connect(timer, &QTimer::timeout, this, [this, timer] {
        if (!arrangement_ || !arrangement_->Mouse().AutoScrolling()) {
            timer->stop();
            return;
        }
        arrangement_->Mouse().AutoScrollTick();
    });
}

TAForm_Sequencer::~TAForm_Sequencer()
{
    std::lock_guard lock(WindowLock());
    // Here, while this window is whole: its handler of the menu's end writes this window.
    delete menu_;
    // The dialog edits the arrangement's theme.
    delete colours_;
    menus_.reset();
    arrangement_.reset();
}

void TAForm_Sequencer::SetCommands(song::ArrangementCommands* commands)
{
    commands_ = commands ? commands : ownCommands_.get();
    BindMenus();
}

void TAForm_Sequencer::BindMenus()
{
    // Also leaves menus_ null when the arrangement or the commands are missing; the callbacks test
    // for that before they ask for a menu.
    menus_.reset();
    if (!arrangement_ || !commands_) return;
    menus_ = std::make_unique<song::ArrangementMenus>(*commands_);
    menus_->Layout = &arrangement_->Layout();
    menus_->SetSelectionMode = [this](uint8_t mode) {
        arrangement_->Mouse().SetSelectionMode(mode);
        arrangement_->Refresh(false);
    };
}

void TAForm_Sequencer::Popup(std::unique_ptr<TMenuItemModel> model)
{
    if (!model) return;
    std::shared_ptr<TMenuItemModel> shared(std::move(model));
    TakeColoursCommand(*shared);
    // The old menu must go before menu_ is set again: its destroyed handler writes null, and run
    // later it would wipe the pointer to the new menu.
    delete menu_;
    menu_ = new QMenu(this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu_, &QObject::destroyed, this, [this] { menu_ = nullptr; });
    // What a command changed shows at once.
    QObject::connect(menu_, &QMenu::triggered, this, [this] {
        if (arrangement_) arrangement_->Refresh(false);
    });
    themes::FillQMenu(*menu_, shared, *shared);
    menu_->popup(mapToGlobal(pressPoint_));
}

std::unique_ptr<TMenuItemModel> TAForm_Sequencer::ControlMenu(int32_t element)
{
    song::ArrangementMenus& m = *menus_;
    switch (element) {
    case song::kEventEditButton:
        return m.NewEditPopup();
    case song::kSnapButton:
        return m.BuildContextMenu(song::ContextTarget{}, song::kContextMenuSnap);
    case song::kHelpButton:
        return m.NewHelpPopup();
    case song::kHorzMenu: {
        // The horizontal zoom, then the scroll-to items below a line.
        auto root = m.NewHorzZoomPopup();
        auto sep = std::make_unique<TMenuItemModel>();
        sep->Caption = "-";
        root->Add(std::move(sep));
        const auto locate = m.NewLocatePopup();
        for (auto& item : locate->Items)
            root->Add(std::move(item));
        return root;
    }
    case song::kVertMenu:
        return m.NewVertZoomPopup();
    case song::kZoomScrollMenu: {
        auto root = std::make_unique<TMenuItemModel>();
        using Popup = std::unique_ptr<TMenuItemModel> (song::ArrangementMenus::*)();
        const std::pair<const char*, Popup> subs[] = {{"Horizontal Zoom", &song::ArrangementMenus::NewHorzZoomPopup},
                                                      {"Vertical Zoom", &song::ArrangementMenus::NewVertZoomPopup},
                                                      {"Scroll To", &song::ArrangementMenus::NewLocatePopup}};
        for (const auto& [caption, make] : subs) {
            auto sub = (m.*make)();
            sub->Caption = caption;
            root->Add(std::move(sub));
        }
        return root;
    }
    default:
        return nullptr;
    }
}

void TAForm_Sequencer::ControlCommand(int32_t element)
{
    TSequencer* seq = Sequencer();
    if (!seq || !commands_) return;
    switch (element) {
    case song::kCopyButton:
        commands_->CutCopyDialog(false);
        break;
    case song::kPasteButton:
        commands_->PasteDialog();
        break;
    case song::kDeleteButton:
        commands_->DeleteDialog();
        break;
    case song::kUndoButton:
        if (!seq->Undo()) ShowInfoMessage("Nothing to undo");
        break;
    case song::kRedoButton:
        if (!seq->Redo()) ShowInfoMessage("Nothing to redo");
        break;
    case song::kAudioFilesButton:
        if (TSeqWaves* pool = seq->AudioPool()) pool->ShowWindow();
        break;
    default:
        break;
    }
    if (arrangement_) arrangement_->Refresh(false);
}

TfrmSeqColors* TAForm_Sequencer::ShowColours()
{
    // The dialog holds on to this arrangement's theme, so there is none without an arrangement,
    // and SetSequencer deletes it before the arrangement. Closing merely hides it, so colours_
    // stays valid and later calls show the same dialog.
    if (!arrangement_) return nullptr;
    if (!colours_) {
        colours_ = new TfrmSeqColors(arrangement_->Theme(), this);
        colours_->Load();
    }
    colours_->show();
    colours_->raise();
    return colours_;
}

void TAForm_Sequencer::ThemeLoaded()
{
    if (colours_) colours_->LoadControls();
}

void TAForm_Sequencer::SetSequencer(TSequencer* sequencer)
{
    // The same sequencer again keeps the arrangement and an open dialog. For another one the order
    // runs from user to used: the dialog refers to the theme, the menus to the layout, and both
    // belong to the arrangement.
    if (sequencer == Sequencer()) return;
    delete colours_;
    colours_ = nullptr;
    menus_.reset();
    arrangement_.reset();
    // Compared before the reset, while the old pointer still means something. Commands set from
    // outside differ from the window's own and survive the change of song; the window's own are
    // cleared here and replaced below.
    const bool ownCommands = commands_ == ownCommands_.get();
    ownCommands_.reset();
    if (ownCommands) commands_ = nullptr;
    TSequencerMDIForm::SetSequencer(sequencer);
    auto* master = sequencer ? dynamic_cast<TTrackMaster*>(sequencer->Master()) : nullptr;
    if (master) {
        arrangement_ = std::make_unique<song::Arrangement>(*master, fnd::DataPath("SeqPresets/SeqTheme/"));
        views::ui::FollowTheme(arrangement_->Theme());
        arrangement_->LayoutChanged = [this] { update(); };
        arrangement_->InvalidateRect = [this](const KRect& r) {
            // A call on the painting thread passes the recursive lock and is dropped by painting_;
            // a call on another thread waits until the paint is over and then asks for an update.
            std::lock_guard lock(WindowLock());
            if (!painting_) update(QRect(r.Left, r.Top, r.Width(), r.Height()));
        };
        song::ArrangementMouse& mouse = arrangement_->Mouse();
        mouse.Locate = [this, sequencer](int32_t tick) {
            if (LocateSong)
                LocateSong(tick);
            else
                sequencer->PlayTick = sequencer->MidiOutTick = tick;
        };
        mouse.ShowMenu = [this](const TMenuItemModel&) { Popup(std::move(arrangement_->Mouse().Menu)); };
        mouse.ContextMenu = [this](const song::ContextTarget& target) {
            if (menus_) Popup(menus_->BuildContextMenu(target, song::kContextMenuLanes));
        };
        mouse.OpenMenu = [this](int32_t element) {
            if (menus_) Popup(ControlMenu(element));
        };
        mouse.Command = [this](int32_t element) { ControlCommand(element); };
        // Made even when outside commands are in use, so that SetCommands with null has something
        // to fall back to.
        ownCommands_ = std::make_unique<song::ArrangementCommands>(*master);
        if (!commands_) commands_ = ownCommands_.get();
        BindMenus();
        // A window that already has its size gets no resize event here, so the new controller is
        // given its bounds directly.
        Relayout();
    }
    update();
}

void TAForm_Sequencer::RefreshView()
{
    TSequencerMDIForm::RefreshView();
    if (arrangement_) arrangement_->Refresh(false);
}

void TAForm_Sequencer::LoopChanged()
{
    if (arrangement_) arrangement_->Refresh(false);
}

void TAForm_Sequencer::SongCleared()
{
    if (arrangement_) arrangement_->Refresh(false);
    update();
}

// A new, opened or imported song: its rows show the tracks' outputs as they are now.
void TAForm_Sequencer::SongReset()
{
    if (arrangement_) arrangement_->Refresh(false);
    update();
}

void TAForm_Sequencer::Relayout()
{
    if (!arrangement_) return;
    const KRect client = Bounds(0, 0, width(), height());
    const int32_t before = arrangement_->LayoutCount;
    arrangement_->SetBounds(client);
    if (arrangement_->LayoutCount != before) ++resizeNotices_;
    arrangement_->Refresh(false);
}

void TAForm_Sequencer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!arrangement_) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    std::lock_guard lock(WindowLock());
    painting_ = true;
    try {
        plat::qt::QtCanvas canvas(painter);
        arrangement_->Paint(canvas);
    } catch (...) {
        // The next paint tries again; nothing reaches the event loop.
    }
    // Past the catch, so it is reached after a throw too; left true, it would make InvalidateRect
    // drop updates until another paint succeeded.
    painting_ = false;
}

void TAForm_Sequencer::resizeEvent(QResizeEvent* event)
{
    TSequencerMDIForm::resizeEvent(event);
    Relayout();
    update();
}

void TAForm_Sequencer::closeEvent(QCloseEvent* event)
{
    // The song's arrangement cannot be closed by the user.
    event->ignore();
}

void TAForm_Sequencer::mousePressEvent(QMouseEvent* event)
{
    if (!arrangement_) return;
    SetAutoKeyboardDest(kKeyboardToTrack);
    // Stored before MouseDown, because that call can open a menu and Popup places it at this
    // point.
    pressPoint_ = event->position().toPoint();
    arrangement_->Mouse().MouseDown(RecordOf(*event, event->button()));
    if (arrangement_ && arrangement_->Mouse().AutoScrolling())
        if (auto* timer = findChild<QTimer*>(QStringLiteral("PressTimer"))) timer->start();
}

void TAForm_Sequencer::mouseMoveEvent(QMouseEvent* event)
{
    if (!arrangement_) return;
    song::ArrangementMouse& mouse = arrangement_->Mouse();
    mouse.MouseMove(RecordOf(*event, Qt::NoButton));
    setToolTip(QString::fromStdString(mouse.Hint()));
}

void TAForm_Sequencer::mouseReleaseEvent(QMouseEvent* event)
{
    if (!arrangement_) return;
    arrangement_->Mouse().MouseUp(RecordOf(*event, event->button()));
}

void TAForm_Sequencer::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click as this event alone. Passing on the ones that
    // open no clip keeps quick clicks on a button or zoom control from losing every second press.
    if (!arrangement_ || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const song::ContextTarget target = arrangement_->Mouse().TargetAt(p.x(), p.y());
    if (!target.ClipValid || !Sequencer()) {
        mousePressEvent(event);
        return;
    }
    // The press of the double click is over; its release must not drop anything.
    arrangement_->Mouse().ResetMouseState();
    Sequencer()->Tracks().OpenClipEditor(target.Clip->Id);
}

song::SongWindow* views::CreateArrangementWindow(song::SongWindowKind kind, TSequencer& owner)
{
    // Null for other kinds and for a sequencer without an MDI parent. The cast below is unchecked,
    // so that parent must be a QWidget.
    if (kind != song::SongWindowKind::Sequencer || !owner.MdiParent()) return nullptr;
    auto* form = new TAForm_Sequencer(static_cast<QWidget*>(owner.MdiParent()));
    form->SetSequencer(&owner);
    return form;
}
