/*
 * Implements four modeless tool windows and the functions that open them. The calculator and the
 * globals window pass each edit to their Model and refresh the display from it, with signals
 * blocked or a flag set so that showing a value does not count as editing. The tempo and event
 * windows host views bound to the sequencer and are found again through maps of guarded pointers.
 * All four are heap objects deleted on closing, and their destructors unregister them, so the
 * sequencer must outlive them, except for an event window that was detached first.
 */
#include "seqtools/ui/sequencer_windows.h"

#include <map>

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "foundation/application.h"
#include "foundation/help_topics.h"
#include "platform/qt/qt_strings.h"
#include "seqtools/ui/button_heights.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/sequencer.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "views/tempo_window.h"
#include "views/ui/event_grid_widget.h"
#include "views/ui/view_widgets.h"

using plat::qt::ToQString;

namespace {

constexpr int32_t kBeatCalculatorHelp = 1183;
constexpr int32_t kEventTableHelp = 1011;
constexpr int kDecimals = 4;
// Upper limit of the number fields other than the tempo. A spin box clamps what it is given, so a
// larger model value is shown as this.
constexpr double kLargeValue = 1e9;
constexpr const char* kBeatValues[] = {"1", "2", "4", "8", "16", "32"};

QDoubleSpinBox* Number(QWidget* parent, QFormLayout* form, const char* name, const char* caption, double min,
                       double max)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setDecimals(kDecimals);
    spin->setRange(min, max);
    form->addRow(caption, spin);
    return spin;
}

// Shows a value without running the valueChanged slot. The spin box rounds to kDecimals places, so
// 41.666667 appears as 41.6667; with signals on, that rounded number would go back into the model
// as if typed. The blocker restores the earlier signal state on return.
void SetQuietly(QDoubleSpinBox* spin, double value)
{
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

QSlider* Bar(QWidget* parent, const char* name, int min, int max)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(min, max);
    return bar;
}

// The clips' open event windows by clip id: one window per clip.
std::map<int32_t, QPointer<TAForm_EventTable>>& EventTables()
{
    static std::map<int32_t, QPointer<TAForm_EventTable>> tables;
    return tables;
}

// Open tempo windows by sequencer address, at most one for each. A QPointer turns null when its
// window is destroyed, and the window's destructor removes the entry.
std::map<TSequencer*, QPointer<TAform_tempos>>& TemposWindows()
{
    static std::map<TSequencer*, QPointer<TAform_tempos>> windows;
    return windows;
}

// show alone does not bring an already visible window to the front, so it is also raised and
// activated.
void Raise(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

// ---- Beat Calculator ----

TAForm_BeatCalculator::TAForm_BeatCalculator(TSequencer& sequencer, QWidget* parent)
    : TQuickForm(parent), seq_(sequencer)
{
    setWindowTitle("Beat Calculator");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtTempo = Number(this, form, "edtTempo", "Tempo(BPM)", 1, 512);
    edtFrequency = Number(this, form, "edtFrequency", "Frequency(Hz)", 0, kLargeValue);
    edtTickLength = Number(this, form, "edtTickLength", "Tick Length(ms)", 0, kLargeValue);
    edtBarLength = Number(this, form, "edtBarLength", "Bar length (ms)", 0, kLargeValue);
    edtTpqn = new QSpinBox(this);
    edtTpqn->setObjectName("edtTpqn");
    edtTpqn->setRange(1, 1024);
    edtTpqn->setEnabled(false);
    form->addRow("TPQN", edtTpqn);
    edtSixteenth = Number(this, form, "edtSixteenth", "Sixteenth", 0, kLargeValue);
    edtSixteenth->setEnabled(false);
    edtBeatsPerMeasure = new QSpinBox(this);
    edtBeatsPerMeasure->setObjectName("edtBeatsPerMeasure");
    edtBeatsPerMeasure->setRange(1, 99);
    form->addRow("Beats Per Measure", edtBeatsPerMeasure);
    cbBeatValue = new QComboBox(this);
    cbBeatValue->setObjectName("cbBeatValue");
    for (const char* v : kBeatValues)
        cbBeatValue->addItem(v);
    form->addRow("Beat Value", cbBeatValue);
    layout->addLayout(form);

    // Ties a spin box to one setter of the calculator. The setter changes Model, then ShowValues
    // rewrites every field, so the other fields follow an edit of one. Beats per measure and beat
    // value below take the same path.
    const auto rule = [this](QDoubleSpinBox* spin, void (tools::BeatCalculator::*set)(double)) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, set](double v) {
            (Model.*set)(v);
            ShowValues();
        });
    };
    rule(edtTempo, &tools::BeatCalculator::SetTempo);
    rule(edtFrequency, &tools::BeatCalculator::SetFrequency);
    rule(edtTickLength, &tools::BeatCalculator::SetTickLength);
    rule(edtBarLength, &tools::BeatCalculator::SetBarLength);
    connect(edtBeatsPerMeasure, &QSpinBox::valueChanged, this, [this](int v) {
        Model.SetBeatsPerMeasure(v);
        ShowValues();
    });
    connect(cbBeatValue, &QComboBox::currentTextChanged, this, [this](const QString& v) {
        Model.SetBeatValue(v.toInt());
        ShowValues();
    });
    tools::AddToolButtonRow(
        this, layout,
        {{"btnOk", "&Ok", [this] { close(); }},
         {"btnHelp", "&Help", [] { ApplicationHelpCommand(kHelpCommandContext, kBeatCalculatorHelp); }},
         {"btnDefaults", "Defaults", [this] {
              Model.Defaults(seq_.TicksPerQuarter());
              ShowValues();
          }}});
    tools::FixButtonHeights(this);
    Model.Defaults(seq_.TicksPerQuarter());
    ShowValues();
}

// Tells the sequencer while this object's SongWindow base still exists; seq_ must still be valid
// here.
TAForm_BeatCalculator::~TAForm_BeatCalculator() { seq_.WindowClosed(this); }

void TAForm_BeatCalculator::ShowValues()
{
    SetQuietly(edtTempo, Model.Tempo);
    SetQuietly(edtFrequency, Model.Frequency);
    SetQuietly(edtTickLength, Model.TickLength);
    SetQuietly(edtBarLength, Model.BarLength);
    SetQuietly(edtSixteenth, Model.Sixteenth);
    // Blocked too, or setting the beats or the beat value would run their slots and re-enter this
    // method. setCurrentText on a non-editable combo selects the row with that text and changes
    // nothing when no row matches.
    const QSignalBlocker b1(edtTpqn), b2(edtBeatsPerMeasure), b3(cbBeatValue);
    edtTpqn->setValue(Model.Tpqn);
    edtBeatsPerMeasure->setValue(Model.BeatsPerMeasure);
    cbBeatValue->setCurrentText(QString::number(Model.BeatValue));
}

void TAForm_BeatCalculator::ShowWindow() { Raise(this); }

// ---- Sequencer Globals ----

TAForm_SeqGlobals::TAForm_SeqGlobals(TSequencer& sequencer, QWidget* parent)
    : TQuickForm(parent), Model(sequencer, TheApplication), seq_(sequencer)
{
    setWindowTitle("Sequencer Globals");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* events = new QGroupBox("Events Out", this);
    auto* eventsForm = new QFormLayout(events);
    tbVelocity =
        Bar(events, "tbVelocity", tools::SequencerGlobals::kMinVelocity, tools::SequencerGlobals::kMaxVelocity);
    lblVelocity = new QLabel(events);
    eventsForm->addRow("Velocity Scale events by ...(%)", tbVelocity);
    eventsForm->addRow(lblVelocity);
    tbTranspose =
        Bar(events, "tbTranspose", -tools::SequencerGlobals::kMaxTranspose, tools::SequencerGlobals::kMaxTranspose);
    lblTranspose = new QLabel(events);
    eventsForm->addRow("Transpose Outgoing events by ...", tbTranspose);
    eventsForm->addRow(lblTranspose);
    chkExcludeDrums = new QCheckBox("Exclude Drum Tracks", events);
    chkExcludeDrums->setObjectName("chkExcludeDrums");
    eventsForm->addRow(chkExcludeDrums);
    layout->addWidget(events);
    auto* adjust = new QGroupBox("Midi Time Adjust", this);
    auto* adjustForm = new QFormLayout(adjust);
    tbTimeAdjust =
        Bar(adjust, "tbTimeAdjust", -tools::SequencerGlobals::kMaxTimeAdjust, tools::SequencerGlobals::kMaxTimeAdjust);
    lblTimeAdjust = new QLabel(adjust);
    adjustForm->addRow("Adjust Midi Events Time By", tbTimeAdjust);
    adjustForm->addRow(lblTimeAdjust);
    layout->addWidget(adjust);
    for (QLabel* l : {lblVelocity, lblTranspose, lblTimeAdjust})
        l->setObjectName(l == lblVelocity ? "lblVelocity" : l == lblTranspose ? "lblTranspose" : "lblTimeAdjust");

    const auto onMove = [this](QSlider* bar, void (tools::SequencerGlobals::*set)(int32_t)) {
        connect(bar, &QSlider::valueChanged, this, [this, set](int v) {
            // RefreshWindow moves the bars from code. Without this check each move would be
            // written back to Model as a user's edit, including a value the bar had clamped to its
            // range.
            if (showing_) return;
            (Model.*set)(v);
            ShowLabels();
        });
    };
    onMove(tbVelocity, &tools::SequencerGlobals::SetVelocity);
    onMove(tbTranspose, &tools::SequencerGlobals::SetTranspose);
    onMove(tbTimeAdjust, &tools::SequencerGlobals::SetTimeAdjust);
    connect(chkExcludeDrums, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_) Model.SetExcludeDrums(on);
    });
    RefreshWindow();
}

TAForm_SeqGlobals::~TAForm_SeqGlobals() { seq_.WindowClosed(this); }

void TAForm_SeqGlobals::RefreshWindow()
{
    // The slots do nothing while this is set, so the labels are written once, by the call at the
    // end.
    showing_ = true;
    tbVelocity->setValue(Model.Velocity());
    tbTimeAdjust->setValue(Model.TimeAdjust());
    tbTranspose->setValue(Model.Transpose());
    chkExcludeDrums->setChecked(Model.ExcludeDrums());
    showing_ = false;
    ShowLabels();
}

void TAForm_SeqGlobals::ShowLabels()
{
    lblVelocity->setText(ToQString(Model.VelocityText()));
    tbVelocity->setToolTip(lblVelocity->text());
    lblTranspose->setText(ToQString(Model.TransposeText()));
    tbTranspose->setToolTip(QString::number(Model.Transpose()));
    lblTimeAdjust->setText(ToQString(Model.TimeAdjustText()));
}

void TAForm_SeqGlobals::ShowWindow() { Raise(this); }

// ---- Tempos ----

TAform_tempos::TAform_tempos(TSequencer& sequencer, QWidget* parent)
    : TQuickForm(parent), view_(std::make_unique<TTempoView>()), seq_(sequencer)
{
    setWindowTitle("Tempos");
    setAttribute(Qt::WA_DeleteOnClose);
    toolbar_ = new views::ControlWidget(*view_->Toolbar(), this);
    infoBar_ = new views::ControlWidget(*view_->InfoBarPart(), this);
    timeBar_ = new views::ControlWidget(*view_->TimeBar(), this);
    legend_ = new views::ControlWidget(*view_->LegendPart(), this);
    lane_ = new views::ControlWidget(*view_->Lane(), this);
    lane_->setObjectName("Lane");
    legend_->setObjectName("Legend");
    view_->SetSequencer(&sequencer);
    resize(600, 300);
}

// Members are destroyed before the QWidget base deletes its children. Left to that order, view_
// would go while the widgets still refer to its parts, so they are deleted by hand. Deleting a
// child also takes it off the parent's list, so it is not deleted twice.
TAform_tempos::~TAform_tempos()
{
    // The widgets go before the view they show; then the song forgets the view.
    for (QWidget* w : {static_cast<QWidget*>(toolbar_), static_cast<QWidget*>(infoBar_),
                       static_cast<QWidget*>(timeBar_), static_cast<QWidget*>(legend_), static_cast<QWidget*>(lane_)})
        delete w;
    view_->SetSequencer(nullptr);
    TemposWindows().erase(&seq_);
}

void TAform_tempos::resizeEvent(QResizeEvent* event)
{
    TQuickForm::resizeEvent(event);
    constexpr int kToolbar = 28, kTimeBar = 42, kLegend = 100;
    // At the starting size of 600 by 300, top is 70: the legend gets 100 by 230 at the left and
    // the lane 500 by 230 beside it. The max calls keep sizes from going negative when the window
    // is smaller than the fixed strips.
    const int w = width(), h = height(), top = kToolbar + kTimeBar;
    toolbar_->setGeometry(0, 0, w, kToolbar);
    infoBar_->setGeometry(0, kToolbar, kLegend, kTimeBar);
    timeBar_->setGeometry(kLegend, kToolbar, std::max(w - kLegend, 0), kTimeBar);
    legend_->setGeometry(0, top, kLegend, std::max(h - top, 0));
    lane_->setGeometry(kLegend, top, std::max(w - kLegend, 0), std::max(h - top, 0));
}

void TAform_tempos::ShowWindow() { Raise(this); }

// ---- Events ----

TAForm_EventTable::TAForm_EventTable(TSequencer& sequencer, TTrackClip& clip, QWidget* parent)
    : TQuickForm(parent), seq_(sequencer), clipId_(clip.Id)
{
    setWindowTitle("Events");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    Grid = new views::EventGridWidget(this);
    Grid->setObjectName("Grid");
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Grid);
    TSeqEventGrid& grid = Grid->Grid();
    grid.SetSequencer(&sequencer);
    grid.SetClipId(clip.Id);
    grid.Refresh();
    Popup = new QMenu(this);
    tools::AddMenuItems(Popup,
                        {{"miInsertEvent", "Insert New Event", [this] { Grid->Grid().InsertNewEvent(); }},
                         {"miInsertProgram", "Insert Program Change", [this] { Grid->Grid().InsertProgramChange(); }},
                         {"miInsertSysX", "Insert SysX Event", [this] { InsertSysX(); }},
                         {"miEditEvent", "Edit Event", [this] { Grid->Grid().EditCurrentEvent(); }},
                         {"miDeleteEvent", "Delete Event", [this] { Grid->Grid().DeleteCurrentEvent(); }},
                         {"miHelp", "Help", [] { ApplicationHelpCommand(kHelpCommandContext, kEventTableHelp); }}});
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PreparePopup();
        Popup->popup(Grid->mapToGlobal(at));
    });
    resize(640, 360);
}

TAForm_EventTable::~TAForm_EventTable()
{
    // Detach has already removed its entry, and a new window for the same clip id may have been
    // registered before this one is deleted. The comparison keeps that newer entry.
    if (const auto it = EventTables().find(clipId_); it != EventTables().end() && it->second == this)
        EventTables().erase(it);
    Grid->Grid().SetSequencer(nullptr);
    // After Detach the song may no longer exist, so seq_ must not be used past this point.
    // Otherwise the clip is looked up by id, and one that is already gone is skipped.
    if (detached_) return;
    if (TTrackClip* clip = seq_.Root().GetClipById(clipId_)) clip->ForgetEventWindow();
}

void TAForm_EventTable::Detach()
{
    // Set for the destructor, which runs later. The grid lets go of the sequencer now, while it
    // still exists, and erasing the entry lets ShowEventTable make a new window for this id.
    detached_ = true;
    Grid->Grid().SetSequencer(nullptr);
    EventTables().erase(clipId_);
}

void TAForm_EventTable::PreparePopup()
{
    const bool current = Grid->Grid().CurrentEvent() != nullptr;
    // The names must match those given to AddMenuItems in the constructor. The other items stay
    // enabled with or without a current event.
    for (const char* name : {"miInsertSysX", "miDeleteEvent"})
        Popup->findChild<QAction*>(name)->setEnabled(current);
}

void TAForm_EventTable::InsertSysX()
{
    // Nothing happens when the master is not a TTrackMaster or the clip is gone, and the grid is
    // refreshed only when the insertion reports success.
    auto* master = dynamic_cast<TTrackMaster*>(seq_.Master());
    TTrackClip* clip = seq_.Root().GetClipById(clipId_);
    if (master && clip && master->InsertSysXEvent(Grid->Grid().InsertionTime(), *clip)) Grid->Grid().Refresh();
}

namespace tools {

song::SongWindow* CreateSequencerToolWindow(song::SongWindowKind kind, TSequencer& sequencer)
{
    // A window made here has no parent, is not yet shown and deletes itself on closing, so the
    // caller must not delete it after that.
    switch (kind) {
    case song::SongWindowKind::Globals:
        return new TAForm_SeqGlobals(sequencer);
    case song::SongWindowKind::BeatCalculator:
        return new TAForm_BeatCalculator(sequencer);
    default:
        return nullptr;
    }
}

TAform_tempos* ShowTemposWindow(TSequencer& sequencer, QWidget* parent)
{
    // operator[] adds a null entry on first use. References to map elements stay valid when other
    // entries come or go, so window can be assigned after the constructor has run. parent counts
    // only when a window is made.
    QPointer<TAform_tempos>& window = TemposWindows()[&sequencer];
    if (!window) window = new TAform_tempos(sequencer, parent);
    window->ShowWindow();
    return window;
}

TAForm_EventTable* ShowEventTable(TSequencer& sequencer, TTrackClip& clip, QWidget* parent)
{
    QPointer<TAForm_EventTable>& window = EventTables()[clip.Id];
    if (!window) {
        // A clip without a track gets no new window, so the empty entry that operator[] left
        // behind is removed again. A window that is already open is raised without this test.
        if (!clip.Track()) {
            EventTables().erase(clip.Id);
            return nullptr;
        }
        window = new TAForm_EventTable(sequencer, clip, parent);
    }
    Raise(window);
    return window;
}

void CloseEventTable(TTrackClip& clip)
{
    const auto it = EventTables().find(clip.Id);
    if (it == EventTables().end() || !it->second) return;
    // Deleted later, when the clip and perhaps its song are gone.
    TAForm_EventTable* window = it->second;
    // Detach erases the entry behind the iterator, so the pointer was copied out first. It must
    // also come before close(), because the destructor runs later and relies on detached_.
    window->Detach();
    window->close();
}

} // namespace tools
