/*
 * Shows a clip editor as a Qt window: the editor object holds the parts and their state, part
 * widgets display them, and a row of Qt buttons and lists stands for further toolbar commands.
 * User input goes to the editor or its toolbar, and the lanes it affects are repainted;
 * RefreshWindow pulls state the other way, from the editor into the widgets. The editor's roll
 * height decides the vertical layout, so it is updated before LayoutParts runs. Closing deletes
 * the window, and its destructor tells the sequencer. Two free functions create the window and
 * install the sequencer's snap prompts.
 */
#include "views/ui/track_editor_window.h"

#include <functional>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include "platform/dispatcher.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/snap_codes.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "themes/ui/theme_gui_window.h"
#include "views/arrangement_commands.h"
#include "views/arrangement_menus.h"
#include "views/controller_window.h"
#include "views/ui/view_widgets.h"
#include "widgets/ui/data_view_port.h"

using namespace views;

namespace {
constexpr int32_t kClientWidth = 733, kClientHeight = 370;
constexpr int32_t kLegendWidth = 100;
constexpr int32_t kSplitterHeight = 3;
constexpr int32_t kToolbarHeight = 28, kTimeBarHeight = 42;
// The tool buttons' width: Draw, Line, Delete and key record.
constexpr int32_t kToolButtonsWidth = 2 + 34 + 30 + 34 + 30;

enum class Glyph { First, Last, Position, SelStart, SelEnd };

// The locate buttons' pictures: bars and triangles pointing where the view goes.
QIcon GlyphIcon(Glyph g)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A triangle 6 wide from x, its point to the left or the right.
    const auto triangle = [&](bool left, int x) {
        // With left true and x 6 the tip is at (6, 8) and the base runs from (12, 3) to (12, 13);
        // with left false the two x values change places.
        const int tip = left ? x : x + 6, base = left ? x + 6 : x;
        const QPoint pts[3] = {QPoint(base, 3), QPoint(tip, 8), QPoint(base, 13)};
        p.drawPolygon(pts, 3);
    };
    switch (g) {
    case Glyph::First:
        p.drawRect(3, 3, 2, 10);
        triangle(true, 6);
        break;
    case Glyph::Last:
        triangle(false, 4);
        p.drawRect(11, 3, 2, 10);
        break;
    case Glyph::Position:
        p.drawRect(7, 1, 2, 14);
        break;
    case Glyph::SelStart:
        p.drawRect(3, 3, 2, 10);
        p.drawRect(3, 3, 6, 2);
        p.drawRect(3, 11, 6, 2);
        break;
    case Glyph::SelEnd:
        p.drawRect(11, 3, 2, 10);
        p.drawRect(7, 3, 6, 2);
        p.drawRect(7, 11, 6, 2);
        break;
    }
    return QIcon(pm);
}

// The bevelled bar under the piano roll: a drag moves it, and with it the roll's bottom.
class RollSplitter : public QWidget {
public:
    // Gets the wished top of the bar in the parent's coordinates. The bar does not move itself;
    // the receiver does that by laying out again.
    std::function<void(int32_t)> OnDrag;
    explicit RollSplitter(QWidget* parent) : QWidget(parent)
    {
        setObjectName("Splitter");
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) grab_ = int32_t(e->position().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (grab_ < 0 || !(e->buttons() & Qt::LeftButton) || !OnDrag) return;
        // The event's position is relative to the bar, so the bar's own y is added and the grabbed
        // row taken off, which keeps the bar from jumping. A bar at 200, grabbed at row 1 and
        // pulled to local row 11, gives 210.
        OnDrag(y() + int32_t(e->position().y()) - grab_);
    }
    void mouseReleaseEvent(QMouseEvent*) override { grab_ = -1; }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.fillRect(0, 0, width(), 1, palette().light());
        p.fillRect(0, height() - 1, width(), 1, palette().dark());
    }

private:
    int32_t grab_ = -1;
};

QToolButton* AddButton(QHBoxLayout& row, QWidget* parent, const char* name, const QString& caption, const char* hint,
                       int width)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(QString::fromLatin1(hint));
    b->setFixedSize(width, kToolbarHeight);
    b->setAutoRaise(true);
    // The keys stay with the editor: they step the key recording.
    b->setFocusPolicy(Qt::NoFocus);
    row.addWidget(b);
    return b;
}
} // namespace

TAForm_TrackEditor::TAForm_TrackEditor(QWidget* parent)
    : QWidget(parent), fEditor(std::make_unique<TCustomTrackEditor>())
{
    setWindowTitle("Track Editor");
    setAttribute(Qt::WA_DeleteOnClose);
    // The window keeps the focus when it is activated: its keys step the key recording.
    setFocusPolicy(Qt::StrongFocus);
    fEditor->SetBounds(kClientWidth, kClientHeight);
    TNotationView& roll = fEditor->Roll();
    toolbar_ = new ControlWidget(fEditor->ClipToolbar(), this);
    infoBar_ = new ControlWidget(*roll.InfoBarPart(), this);
    timeBar_ = new ControlWidget(*roll.TimeBar(), this);
    rollLegend_ = new ControlWidget(*roll.LegendPart(), this);
    rollLane_ = new ControlWidget(*roll.Lane(), this);
    ctrlLegend_ = new ControlWidget(*fEditor->Controllers().LegendPart(), this);
    ctrlLane_ = new ControlWidget(*fEditor->Controllers().Lane(), this);
    toolbar_->setObjectName("NotationToolBar");
    infoBar_->setObjectName("InfoBar");
    timeBar_->setObjectName("TimeBar");
    rollLegend_->setObjectName("NoteLegend");
    rollLane_->setObjectName("NoteWindow");
    ctrlLegend_->setObjectName("ControllerLegend");
    ctrlLane_->setObjectName("ControllerWindow");
    BuildCommandRow();
    auto* splitter = new RollSplitter(this);
    splitter->OnDrag = [this](int32_t top) {
        // LayoutParts reads the height back from the editor, so the bar lands where the editor put
        // it, which need not be where the mouse is.
        fEditor->SetRollHeight(top);
        LayoutParts();
    };
    splitter_ = splitter;
    rollVert_ = new TZoomScrollBar(this);
    ctrlVert_ = new TZoomScrollBar(this);
    horz_ = new TZoomScrollBar(this);
    rollVert_->setObjectName("RollKeysBar");
    horz_->setObjectName("TimeScrollBar");
    // The controller view's time bar scrolls and zooms both views.
    BindScrollBars(roll, rollVert_, nullptr);
    BindScrollBars(fEditor->Controllers(), ctrlVert_, horz_);

    TNotationToolBar& bar = fEditor->ClipToolbar();
    // The window is named after its clip and track.
    bar.OnCaption = [this](const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); };
    bar.OnShowMenu = [this](std::unique_ptr<TMenuItemModel> menu, int32_t x, int32_t y) {
        Popup(std::move(menu), toolbar_->mapToGlobal(QPoint(x, y)));
    };
    TNotationWindow& notes = *roll.NoteWindow();
    notes.OnClipMenu = [this](TTrackClip& clip, int32_t x, int32_t y) { ClipMenu(clip, *rollLane_, x, y); };
    notes.OnEditNote = [this](TTrackClip& clip, TEventRecord& note) {
        TTrackMaster* master = FSequencer ? MasterOf(FSequencer) : nullptr;
        if (master) song::Launch(song::EditDialogs().NoteValues, *master, clip, note);
        rollLane_->update();
        ctrlLane_->update();
    };
    fEditor->Controllers().ControllerLane()->OnClipMenu = [this](TTrackClip& clip, int32_t x, int32_t y) {
        ClipMenu(clip, *ctrlLane_, x, y);
    };
    // Last, because resizeEvent runs LayoutParts, which places the widgets made above.
    resize(kClientWidth, kClientHeight);
}

TAForm_TrackEditor::~TAForm_TrackEditor()
{
    // The casts here and at the end each pick one base on purpose: with several bases, one object
    // can have a different address for each, and the receiver must get the one it knows this
    // window by. CreateEditorWindow hands out the ClipEditor address, so WindowClosed gets that
    // one.
    plat::Dispatcher::Instance().CancelOwner(static_cast<song::SequencerView*>(this));
    // Deleted while menu_ still exists: its destroyed handler writes that member, and QWidget's
    // destructor would delete the child menu after the members are gone.
    delete menu_;
    menus_.reset();
    // Emptied first so that nothing the editor does while it is taken apart calls back into this
    // window.
    fEditor->Roll().OnScrollBarsChanged = nullptr;
    fEditor->ClipToolbar().OnCaption = nullptr;
    fEditor->Controllers().OnScrollBarsChanged = nullptr;
    // The part widgets go before the editor whose parts they show.
    for (ControlWidget* w : {toolbar_, infoBar_, timeBar_, rollLegend_, rollLane_, ctrlLegend_, ctrlLane_})
        delete w;
    fEditor.reset();
    if (FSequencer) FSequencer->WindowClosed(static_cast<song::ClipEditor*>(this));
}

void TAForm_TrackEditor::BuildCommandRow()
{
    TNotationToolBar& bar = fEditor->ClipToolbar();
    commandRow_ = new QWidget(this);
    commandRow_->setObjectName("ClipCommands");
    auto* row = new QHBoxLayout(commandRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    QToolButton* snap = AddButton(*row, commandRow_, "btnSnap", "Snap",
                                  "Change resolution - The snap to or grid item width of note events.", 40);
    connect(snap, &QToolButton::clicked, this, [this, snap] {
        const QPoint at = snap->mapToGlobal(QPoint(0, 0));
        fEditor->ClipToolbar().ShowSnapMenu(at.x(), at.y());
    });
    QToolButton* cp = AddButton(*row, commandRow_, "btnPrecision", "Cp",
                                "Controller precision - The gap between controllers when drawing lines.", 26);
    connect(cp, &QToolButton::clicked, this, [this] { fEditor->ClipToolbar().EditPrecision(); });
    typeBox_ = new QComboBox(commandRow_);
    typeBox_->setObjectName("cbControllerType");
    typeBox_->setToolTip("Controller type");
    typeBox_->setFixedWidth(80);
    typeBox_->setFocusPolicy(Qt::NoFocus);
    // Items stand in table order, so the box's index is the index the toolbar takes and keeps in
    // TypeIndex.
    for (const ControllerType& t : kControllerTypes)
        typeBox_->addItem(QString::fromLatin1(t.Caption));
    typeBox_->setCurrentIndex(bar.TypeIndex);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // FillControllerList can set the index without getting back here. The list is refilled because
    // its names belong to the type.
    connect(typeBox_, &QComboBox::activated, this, [this](int index) {
        fEditor->ClipToolbar().SetControllerType(index);
        FillControllerList();
        ctrlLane_->update();
    });
    row->addWidget(typeBox_);
    listBox_ = new QComboBox(commandRow_);
    listBox_->setObjectName("cbControllers");
    listBox_->setToolTip("List of known controllers for selected controller type.");
    listBox_->setEditable(true);
    listBox_->setMaxVisibleItems(18);
    listBox_->setFixedWidth(134);
    listBox_->setFocusPolicy(Qt::NoFocus);
    listBox_->lineEdit()->setFocusPolicy(Qt::ClickFocus);
    connect(listBox_, &QComboBox::textActivated, this, [this](const QString& text) {
        fEditor->ClipToolbar().SetControllerText(text.toStdString());
        ctrlLane_->update();
    });
    row->addWidget(listBox_);
    QToolButton* plugin = AddButton(*row, commandRow_, "btnPluginEditor", "~",
                                    "Shows the tracks plugin editor if track is connected to a plugin", 22);
    connect(plugin, &QToolButton::clicked, this, [this] {
        TTrackClip* clip = FSequencer ? fEditor->ClipToolbar().GetClip() : nullptr;
        if (clip && clip->Track()) clip->Track()->ShowPluginEditor();
    });
    struct Locate {
        const char* name;
        Glyph glyph;
        const char* hint;
        int32_t tag, width;
    };
    // Rows are in screen order from left to right; the tag is the toolbar's own number for the
    // place, which is why the tags run 3, 0, 2, 1, 4.
    static constexpr Locate kLocates[] = {
        {"btnLocateSelStart", Glyph::SelStart, "Locate time of selection start", 3, 22},
        {"btnLocateFirst", Glyph::First, "Locate time of first event in clip", 0, 20},
        {"btnLocatePosition", Glyph::Position, "Locate song position", 2, 20},
        {"btnLocateLast", Glyph::Last, "Locate time of last event in clip", 1, 20},
        {"btnLocateSelEnd", Glyph::SelEnd, "Locate time of selection end", 4, 22}};
    for (const Locate& l : kLocates) {
        QToolButton* b = AddButton(*row, commandRow_, l.name, {}, l.hint, l.width);
        b->setIcon(GlyphIcon(l.glyph));
        connect(b, &QToolButton::clicked, this, [this, tag = l.tag] {
            fEditor->ClipToolbar().Locate(tag);
            rollLane_->update();
        });
    }
    QToolButton* whole = AddButton(*row, commandRow_, "btnClipMenu", "Clip...", "Select whole clip", 44);
    connect(whole, &QToolButton::clicked, this, [this, whole] {
        TTrackClip* clip = FSequencer ? fEditor->ClipToolbar().GetClip() : nullptr;
        if (clip) ClipMenu(*clip, *whole, 0, whole->height());
    });
    QToolButton* cc = AddButton(*row, commandRow_, "btnControllerMap", "CC",
                                "Edit Controller Map for tracks output destination or plugin", 24);
    connect(cc, &QToolButton::clicked, this, [this] { fEditor->ClipToolbar().ShowControllerMap(); });
    QToolButton* chooser = AddButton(*row, commandRow_, "btnClip", "Clip", "Change current clip", 36);
    connect(chooser, &QToolButton::clicked, this, [this, chooser] {
        // The model is built at the click, so it reflects the clips as they are then; the menu
        // hangs from the button's lower left corner.
        Popup(fEditor->ClipToolbar().BuildClipMenu(), chooser->mapToGlobal(QPoint(0, chooser->height())));
    });
    row->addStretch(1);
}

void TAForm_TrackEditor::FillControllerList()
{
    TNotationToolBar& bar = fEditor->ClipToolbar();
    // Clearing, adding items and setting the edit text would signal changes the user did not make;
    // the block lasts to the end of the function.
    const QSignalBlocker block(listBox_);
    listBox_->clear();
    for (const std::string& name : bar.ControllerList)
        listBox_->addItem(QString::fromStdString(name));
    // After the items: adding the first one to an empty box selects it and puts its name into the
    // edit, which would replace this text.
    listBox_->setEditText(QString::fromStdString(bar.ControllerText));
    typeBox_->setCurrentIndex(bar.TypeIndex);
    const bool enabled = bar.HasClip();
    // The search is recursive, so it reaches the line edit inside the list box as well. The
    // precision button is left as it is, with or without a clip.
    for (QWidget* w : commandRow_->findChildren<QWidget*>())
        if (w->objectName() != "btnPrecision") w->setEnabled(enabled);
}

void TAForm_TrackEditor::SetCommands(song::ArrangementCommands* commands)
{
    // Null returns to the window's own commands, if a track master gave it some; the menus are
    // then rebuilt on the chosen object.
    commands_ = commands ? commands : ownCommands_.get();
    BindMenus();
}

void TAForm_TrackEditor::BindMenus()
{
    menus_.reset();
    if (commands_) menus_ = std::make_unique<song::ArrangementMenus>(*commands_);
}

void TAForm_TrackEditor::Popup(std::unique_ptr<TMenuItemModel> model, QPoint global)
{
    if (!model) return;
    std::shared_ptr<TMenuItemModel> shared(std::move(model));
    // Deleting comes before the new assignment, because the old menu's destroyed handler sets
    // menu_ to null. A menu that is closed but still awaits its deferred deletion is removed here
    // early.
    delete menu_;
    menu_ = new QMenu(this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu_, &QObject::destroyed, this, [this] { menu_ = nullptr; });
    QObject::connect(menu_, &QMenu::triggered, this, [this] {
        toolbar_->update();
        rollLane_->update();
        ctrlLane_->update();
    });
    themes::FillQMenu(*menu_, shared, *shared);
    menu_->popup(global);
}

void TAForm_TrackEditor::ClipMenu(TTrackClip& clip, QWidget& from, int32_t x, int32_t y)
{
    // Without commands there are no menus, and the request is dropped. The position is relative to
    // the widget passed as from. The locate handler keeps a reference to the editor's toolbar,
    // which holds because the destructor deletes the menu before the editor.
    if (!menus_) return;
    TNotationToolBar& bar = fEditor->ClipToolbar();
    Popup(menus_->ClipEditorMenu(clip, [&bar](int32_t tag) { bar.Locate(tag); }), from.mapToGlobal(QPoint(x, y)));
}

void TAForm_TrackEditor::SetSequencer(TSequencer* seq)
{
    menus_.reset();
    // Taken before the reset: commands given by SetCommands stay through a change of sequencer,
    // while the window's own go with the old one and are replaced when the new one has a track
    // master.
    const bool own = commands_ == ownCommands_.get();
    ownCommands_.reset();
    if (own) commands_ = nullptr;
    FSequencer = seq;
    if (fEditor) fEditor->SetSequencer(seq);
    if (TTrackMaster* master = seq ? MasterOf(seq) : nullptr) {
        ownCommands_ = std::make_unique<song::ArrangementCommands>(*master);
        if (!commands_) commands_ = ownCommands_.get();
    }
    BindMenus();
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
    // The clip is chosen before Refresh runs. The layout and the list follow, since they take the
    // roll height, the names and the type from the editor after it has been refreshed.
    fEditor->ClipIdToShow = FClipId;
    fEditor->Refresh();
    LayoutParts();
    FillControllerList();
}

void TAForm_TrackEditor::ShowWindow()
{
    // Inside the main window the frame is what comes to the front, restored when minimised.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->showNormal();
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        sub->raise();
    } else {
        show();
        raise();
        activateWindow();
    }
    show();
}

// With WA_DeleteOnClose this also ends the object, so a pointer to it must not be kept past the
// call.
void TAForm_TrackEditor::CloseWindow() { close(); }

void TAForm_TrackEditor::ViewMessage(uint32_t message, intptr_t, intptr_t)
{
    DispatchViewMessage(message, {{}, {}, [this] { update(); }, {}, {}, {}});
}

QSize TAForm_TrackEditor::sizeHint() const { return {kClientWidth, kClientHeight}; }

QSize TAForm_TrackEditor::minimumSizeHint() const
{
    constexpr int32_t kLeastLanesWidth = 120, kLeastControllerHeight = 40;
    // One bar width counts in each direction: beside the lanes and under the controllers. With a
    // bar of 16 the least width is 100 + 120 + 16 = 236.
    const int32_t bar = fEditor ? fEditor->Controllers().ScrollBarSize : 0;
    return {kLegendWidth + kLeastLanesWidth + bar,
            kMinRollHeight + kSplitterHeight + kLeastControllerHeight + bar + kSplitterMargin};
}

void TAForm_TrackEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!fEditor) return;
    // The editor gets the new height first, as it holds the roll height that LayoutParts reads.
    fEditor->Resize(height());
    LayoutParts();
}

// Works from top to bottom in client pixels. With a window of 733 by 370, a bar of 16 and a roll
// height of 200, the lanes are 617 wide and the notes run from 70 to 200; the splitter takes 200
// to 203, the controllers 203 to 354 and the time scroll bar the last 16.
void TAForm_TrackEditor::LayoutParts()
{
    const int32_t w = width(), bar = fEditor->Controllers().ScrollBarSize;
    const int32_t lanesWidth = std::max(0, w - kLegendWidth - bar);
    // The piano roll's height holds its toolbar and time bar above the notes.
    const int32_t roll = std::max(fEditor->RollHeight(), kToolbarHeight + kTimeBarHeight);
    const int32_t notesTop = kToolbarHeight + kTimeBarHeight;
    toolbar_->setGeometry(0, 0, kToolButtonsWidth, kToolbarHeight);
    commandRow_->setGeometry(kToolButtonsWidth, 0, std::max(0, w - kToolButtonsWidth), kToolbarHeight);
    infoBar_->setGeometry(0, kToolbarHeight, kLegendWidth, kTimeBarHeight);
    timeBar_->setGeometry(kLegendWidth, kToolbarHeight, lanesWidth, kTimeBarHeight);
    // The roll is at least 28 + 42 = 70 high, which is notesTop, so this height can be zero but
    // not negative.
    rollLegend_->setGeometry(0, notesTop, kLegendWidth, roll - notesTop);
    rollLane_->setGeometry(kLegendWidth, notesTop, lanesWidth, roll - notesTop);
    rollVert_->setGeometry(kLegendWidth + lanesWidth, notesTop, bar, roll - notesTop);
    splitter_->setGeometry(0, roll, w, kSplitterHeight);
    const int32_t ctrlTop = roll + kSplitterHeight;
    const int32_t ctrlHeight = std::max(0, height() - ctrlTop - bar);
    ctrlLegend_->setGeometry(0, ctrlTop, kLegendWidth, ctrlHeight);
    ctrlLane_->setGeometry(kLegendWidth, ctrlTop, lanesWidth, ctrlHeight);
    ctrlVert_->setGeometry(kLegendWidth + lanesWidth, ctrlTop, bar, ctrlHeight);
    horz_->setGeometry(kLegendWidth, ctrlTop + ctrlHeight, lanesWidth, bar);
}

song::SongWindow* views::CreateEditorWindow(song::SongWindowKind kind, TSequencer& owner)
{
    // Null for other kinds. The form is made without a parent and frees itself on closing.
    if (kind != song::SongWindowKind::TrackEditor) return nullptr;
    auto* form = new TAForm_TrackEditor;
    form->SetSequencer(&owner);
    return static_cast<song::ClipEditor*>(form);
}

void views::InstallSnapPrompts(TSequencer& sequencer)
{
    sequencer.OnAskSnap = [](TSequencer* s, int32_t& snap) { return ExecuteSnapDialog(snap, s->TicksPerQuarter()); };
    sequencer.OnShowSnapMenu = [](TSequencer* s, int32_t x, int32_t y) {
        auto model = std::make_shared<TMenuItemModel>();
        model->Caption = "Clip Editor Snap To";
        // The click handler keeps the sequencer's plain pointer, so the sequencer has to outlive
        // the open menu.
        song::BuildSnapMenu(*model, s->TicksPerQuarter(), song::kSnapMenuBeats | song::kSnapMenuTicks, false, {},
                            s->SnapTicks, [s](const TMenuItemModel& item) { SnapMenuClick(*s, item.Tag); });
        // The menu of the active window: one snap menu at a time.
        static QPointer<QMenu> open;
        // QPointer turns null when the menu deletes itself on closing, so this deletes a menu that
        // still exists, or nothing. A plain pointer would dangle here after the first close.
        delete open.data();
        open = new QMenu(QApplication::activeWindow());
        open->setObjectName("ClipEditorSnapMenu");
        open->setAttribute(Qt::WA_DeleteOnClose);
        themes::FillQMenu(*open, model, *model);
        open->popup(QPoint(x, y));
    };
}
