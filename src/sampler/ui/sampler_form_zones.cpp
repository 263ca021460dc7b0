// The sampler window's zone editor: its controls and what they show.

#include "sampler/ui/sampler_form.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <tuple>

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/settings.h"
#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"
#include "sampler/sample_io.h"
#include "sampler/sampler.h"
#include "foundation/help_topics.h"
#include "sampler/sampler_hooks.h"
#include "sampler/wave_view.h"
#include "sampler/ui/envelope_graph_view.h"
#include "sampler/ui/midi_bank_form.h"
#include "sampler/ui/sample_files_dialog.h"
#include "sampler/ui/sampler_form_helpers.h"
#include "sampler/ui/select_samples_form.h"
#include "sampler/ui/sound_font_info_form.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/song_hooks.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"

using namespace smpui::form;

namespace {

using smp::ZoneControlKind;
using smp::ZonePage;

// Builds the zone editor from the table that smp::ZoneBindings() returns and carries values
// between its controls and the zones. BuildZoneEditor must run first, as it fills FZoneControls
// and FControlIndex, on which the other methods rest. ShowZone writes the focused zone into the
// controls; a change by the user goes through tbiVolChange to smp::TurnZoneControl and then back
// through ShowZone. FUpdating breaks that circle while code sets the controls, and FDraggedBar
// puts the full refresh off until a slider is let go. EnableZoneControls empties the editor and
// decides what is visible for the kind of bank and level.
constexpr int32_t kMaxUsingSampleName = 42;

// What an empty zone editor shows in its main controls.
struct ClearedControl {
    // Tag is compared with the tag of a binding, and Position is what ShowControl then gets, so
    // {162, 127} puts the control with tag 162 at 127. The table below has a fixed size of 15; a
    // row removed without lowering it would leave a {0, 0} entry that matches tag 0.
    int32_t Tag, Position;
};
// clang-format off
constexpr std::array<ClearedControl, 15> kClearedControls = {{
    {160, 0}, {161, 0}, {162, 127}, {263, 0}, {264, 127}, {smp::kTagPresetBank, 0}, {smp::kTagPresetProgram, 0},
    {52, 500}, {51, 500}, {53, 0}, {54, 0}, {55, 0}, {57, 0}, {56, 0}, {58, 0}}};
// clang-format on

} // namespace

// Creates a tab for each ZonePage and then a control for each binding. The notebook must be a
// QTabWidget, as it is cast without a check. The method appends to FZoneControls, so it may run
// only once per form. Each entry keeps the address of its binding, so the table has to outlive the
// form.
void TAForm_Sampler::BuildZoneEditor(QWidget* notebook)
{
    std::array<QGridLayout*, smp::kZonePageCount> grids{};
    // Tabs are added in the order of ZonePage, so a tab's index equals its page number.
    // ShowZoneLabels and EnableZoneControls compare the two directly.
    for (int32_t i = 0; i < smp::kZonePageCount; ++i) {
        auto* page = new QWidget;
        page->setObjectName(smp::ZonePageName(ZonePage(i)));
        grids[size_t(i)] = new QGridLayout(page);
        FPages[size_t(i)] = page;
        static_cast<QTabWidget*>(notebook)->addTab(page, smp::ZonePageCaption(ZonePage(i)));
    }
    for (const smp::ZoneBinding& b : smp::ZoneBindings()) {
        QWidget* page = FPages[size_t(b.Page)];
        QGridLayout* grid = grids[size_t(b.Page)];
        // Each control goes below the last row in use. An empty QGridLayout already counts one
        // row, so the first control of a page lands in row 1 and the next in row 2.
        const int row = grid->rowCount();
        ZoneControl c;
        c.Binding = &b;
        // A check box carries its own caption, so it gets no label and Caption stays null. Loops
        // over a control's widgets have to test for that.
        if (b.Kind != ZoneControlKind::CheckBox) {
            c.Caption = MakeLabel(page, "", QString::fromUtf8(b.Caption));
            grid->addWidget(c.Caption, row, 0);
        }
        switch (b.Kind) {
        case ZoneControlKind::TrackBar: {
            auto* bar = new TQuickTrackBar(page);
            bar->setOrientation(Qt::Horizontal);
            // Set before the signals are connected, since a range that excludes 0 moves the slider
            // and would call tbiVolChange during the build.
            bar->setRange(b.Min, b.Max);
            bar->Tag = b.Tag;
            connect(bar, &QSlider::valueChanged, this, [this, bar] { tbiVolChange(bar); });
            connect(bar, &QSlider::sliderPressed, this, [this, bar] { tbiVolMouseDown(bar); });
            connect(bar, &QSlider::sliderReleased, this, [this, bar] { tbiVolMouseUp(bar); });
            c.Control = bar;
            break;
        }
        case ZoneControlKind::NumberEdit:
        case ZoneControlKind::NoteEdit: {
            auto* e = new TAudioEdit(page);
            e->SetAudioEditKind(b.Kind == ZoneControlKind::NoteEdit ? aekNote : aekInteger);
            e->SetMinValue(b.Min);
            e->SetMaxValue(b.Max);
            e->Tag = b.Tag;
            e->OnChange = [this](TAudioEdit& sender) { tbiVolChange(&sender); };
            c.Control = e;
            break;
        }
        case ZoneControlKind::CheckBox: {
            auto* box = new TQuickCheckBox(page);
            box->setText(QString::fromUtf8(b.Caption));
            box->Tag = b.Tag;
            // clicked comes only from the user, whereas toggled would also fire when ShowControl
            // sets the box.
            connect(box, &QCheckBox::clicked, this, [this, box] { tbiVolChange(box); });
            c.Control = box;
            break;
        }
        case ZoneControlKind::Combo: {
            auto* combo = new TQuickComboBox(page);
            // The index of an entry is the position that gets stored. A new combo binding gets
            // "Add" and "Scale" unless its tag is handled here.
            if (b.Tag == 251)
                combo->addItems({"None", "Forward", "Backward", "Ping-Pong"});
            else
                combo->addItems({"Add", "Scale"});
            combo->Tag = b.Tag;
            connect(combo, &QComboBox::activated, this, [this, combo] { tbiVolChange(combo); });
            c.Control = combo;
            break;
        }
        case ZoneControlKind::NameEdit: {
            auto* edit = new QLineEdit(page);
            edit->setMaxLength(int(smp::kMaxBankItemName));
            // textEdited is not emitted by setText, so ShowZone can fill the name without starting
            // an edit.
            connect(edit, &QLineEdit::textEdited, this, [this, edit] { tbiVolChange(edit); });
            c.Control = edit;
            break;
        }
        }
        c.Control->setObjectName(b.Control);
        grid->addWidget(c.Control, row, 1);
        // Bindings without a label name leave Value null. The dots stay until ShowZoneLabels
        // writes the first real text.
        if (b.Label) {
            c.Value = MakeLabel(page, b.Label, ".....");
            grid->addWidget(c.Value, row, 2);
        }
        // The size before push_back is the index the new entry will have: 0 for the first control.
        // Swapping the two lines would make each lookup land one too far. An index also stays
        // valid when the container grows.
        FControlIndex[c.Control] = FZoneControls.size();
        FZoneControls.push_back(c);
    }
    for (auto [view, page, name] :
         {std::tuple{&env1Graph, ZonePage::Env1, "env1Graph"}, std::tuple{&env2Graph, ZonePage::Env2, "env2Graph"}}) {
        QGridLayout* grid = grids[size_t(page)];
        *view = new TSamplerEnvelopeView(FPages[size_t(page)]);
        (*view)->setObjectName(name);
        // The graph goes below the controls and spans the caption, control and value columns.
        grid->addWidget(*view, grid->rowCount(), 0, 1, 3);
    }
    for (QGridLayout* grid : grids)
        grid->setRowStretch(grid->rowCount(), 1);
}

// ---- zone editor ----

double TAForm_Sampler::ControlPosition(const ZoneControl& c) const
{
    // The counterpart of ShowControl: reads any control as a number. The casts rely on
    // BuildZoneEditor having made the widget type that belongs to each Kind.
    switch (c.Binding->Kind) {
    case ZoneControlKind::TrackBar:
        return static_cast<QSlider*>(c.Control)->value();
    case ZoneControlKind::NumberEdit:
    case ZoneControlKind::NoteEdit:
        // The edit holds a double, so it is rounded to a whole number; 59.6 becomes 60.
        return std::nearbyint(static_cast<TAudioEdit*>(c.Control)->Value());
    case ZoneControlKind::CheckBox:
        return static_cast<QCheckBox*>(c.Control)->isChecked() ? 1 : 0;
    case ZoneControlKind::Combo:
        return static_cast<QComboBox*>(c.Control)->currentIndex();
    // A name has no position. tbiVolChange passes its text separately, and the 0 returned below is
    // a filler.
    case ZoneControlKind::NameEdit:
        break;
    }
    return 0;
}

// Puts a position and the indeterminate mark on a control. Setting a slider emits valueChanged, so
// callers hold an Updating while they call this; otherwise the value shown would come back through
// tbiVolChange as an edit.
void TAForm_Sampler::ShowControl(const ZoneControl& c, int32_t Position, bool Indeterminate)
{
    switch (c.Binding->Kind) {
    case ZoneControlKind::TrackBar: {
        auto* bar = static_cast<TQuickTrackBar*>(c.Control);
        bar->setValue(Position);
        bar->SetIndeterminate(Indeterminate);
        break;
    }
    case ZoneControlKind::NumberEdit:
    case ZoneControlKind::NoteEdit: {
        auto* e = static_cast<TAudioEdit*>(c.Control);
        e->SetValue(Position);
        e->SetIndeterminate(Indeterminate);
        break;
    }
    case ZoneControlKind::CheckBox: {
        auto* box = static_cast<TQuickCheckBox*>(c.Control);
        box->setChecked(Position == 1);
        box->SetIndeterminate(Indeterminate);
        break;
    }
    case ZoneControlKind::Combo: {
        auto* combo = static_cast<TQuickComboBox*>(c.Control);
        // A position outside the list shows no entry at all: with four entries, 4 becomes -1.
        combo->setCurrentIndex(Position >= 0 && Position < combo->count() ? Position : -1);
        combo->SetIndeterminate(Indeterminate);
        break;
    }
    case ZoneControlKind::NameEdit:
        break;
    }
}

// Common handler for all the zone controls. It finds the binding through the sender's address,
// works out which zones the change applies to and lets smp::TurnZoneControl apply it. It does
// nothing while code is filling the controls, without a bank, or when there is neither an
// instrument nor a preset.
void TAForm_Sampler::tbiVolChange(QWidget* Sender)
{
    if (FUpdating > 0) return;
    TSamplerBank* bank = CurrentBank();
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const auto found = FControlIndex.find(Sender);
    if (!bank || (!instrument && !preset) || found == FControlIndex.end()) return;
    const ZoneControl& c = FZoneControls[found->second];
    const smp::ZoneBinding& b = *c.Binding;
    {
        const int32_t count = ZoneCount(instrument, preset);
        const int32_t focused = lbISamples->currentRow();
        const TSBZone* focusedZone = ZoneAt(instrument, preset, focused);
        // The targets are worked out from the selection, the focused row and whether the focused
        // zone is global. With no focused zone the null test makes that last flag false.
        smp::ZoneChange change{
            bank, instrument, preset,
            smp::ZoneChangeTargets(count, SelectedZones(), focused, focusedZone && focusedZone->Global == 1)};
        std::string text;
        // Once the user moves a slider it has a definite value, so the mark goes before the
        // position is read.
        if (b.Kind == ZoneControlKind::TrackBar) static_cast<TQuickTrackBar*>(Sender)->SetIndeterminate(false);
        if (b.Kind == ZoneControlKind::NameEdit) {
            if (count == 0) return;
            text = static_cast<QLineEdit*>(Sender)->text().toStdString();
            // Changing the list below can raise its signals, and the guard keeps them from
            // reloading the editor during the edit. It ends with this block, before the change is
            // applied.
            const Updating updating(FUpdating);
            if (QListWidgetItem* item = lbISamples->item(focused)) item->setText(Q(text));
            // Selects the targets that aren't selected yet, so the list shows which zones the new
            // name goes to.
            for (int32_t i : change.Targets)
                if (QListWidgetItem* item = lbISamples->item(i); item && !item->isSelected()) item->setSelected(true);
        }
        // BeginModelEdit is handed over as a callback, so TurnZoneControl decides whether and when
        // the edit begins.
        smp::TurnZoneControl(FSampler, change, b, ControlPosition(c), text, cbInstr->currentIndex(),
                             cbBanks->currentIndex(), [this] { BeginModelEdit(true); });
        ShowZoneLabels();
    }
    // ShowZone rewrites all the controls, including the slider being held, so during a drag only
    // the labels follow. Moves by key or wheel set no FDraggedBar and get the full refresh at
    // once.
    if (!FDraggedBar) ShowZone();
}

void TAForm_Sampler::tbiVolMouseDown(QWidget* Sender)
{
    if (auto* bar = qobject_cast<QSlider*>(Sender)) FDraggedBar = bar;
}

// Ends the drag and does the refresh that tbiVolChange left out meanwhile.
void TAForm_Sampler::tbiVolMouseUp(QWidget*)
{
    FDraggedBar = nullptr;
    ShowZone();
}

// Loads the zone of the current row into the controls, on hidden tabs too. Without a bank or a
// zone it leaves them as they are; emptying them is the job of EnableZoneControls(false).
void TAForm_Sampler::ShowZone()
{
    // isHidden is true only when the tabs themselves were hidden, as EnableZoneControls does for a
    // read-only bank. isVisible would also fail when just another page of the window is in front.
    if (PG_InstrSample->isHidden()) return;
    const Updating updating(FUpdating);
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const TSBZone* zone = ZoneAt(instrument, preset, lbISamples->currentRow());
    if (!CurrentBank() || !zone) return;
    QScrollBar* scroll = lbISamples->verticalScrollBar();
    const int top = scroll->value();
    const bool presetZone = preset != nullptr;
    for (const ZoneControl& c : FZoneControls) {
        const smp::ZoneBinding& b = *c.Binding;
        // These two values belong to the preset, not to one of its zones, so they are read from it
        // directly and left alone at instrument level.
        if (b.Tag == smp::kTagPresetBank || b.Tag == smp::kTagPresetProgram) {
            if (preset) ShowControl(c, b.Tag == smp::kTagPresetBank ? preset->MidiBank : preset->Program, false);
        } else if (b.Kind == ZoneControlKind::NameEdit) {
            static_cast<QLineEdit*>(c.Control)->setText(Q(zone->Name));
        } else {
            const smp::ZoneShown shown = smp::ShowZoneControl(b, zone->Params, presetZone);
            ShowControl(c, shown.Position, shown.Indeterminate);
        }
    }
    if (presetZone) {
        // The cast depends on a zone found under a preset being a TSBPresetZone; the other branch
        // relies on the same for instruments. A zone that plays nothing is shown as the global
        // one.
        const TSBInstrument* played = static_cast<const TSBPresetZone*>(zone)->Instrument();
        lblUsingSample->setText(played ? Q("Instr -> " + played->Name) : QString("Global Zone (No Instr)"));
    } else {
        // Sample names are cut to 42 characters, so a name of 50 loses its last 8. Instrument
        // names above are shown in full.
        const TSBSample* played = static_cast<const TSBInstrumentZone*>(zone)->Sample();
        lblUsingSample->setText(played ? Q("Sample -> " + played->Name().substr(0, kMaxUsingSampleName))
                                       : QString("Global Zone (No Sample)"));
    }
    ShowZoneLabels();
    if (PC_Banks->currentWidget() && PC_Banks->currentWidget()->objectName() == "PG_Instruments") scroll->setValue(top);
}

// Writes the value texts beside the controls and redraws the data of the envelope graph in view. A
// zone alone is not enough: the samples list must have a current row as well.
void TAForm_Sampler::ShowZoneLabels()
{
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const TSBZone* zone = ZoneAt(instrument, preset, lbISamples->currentRow());
    if (!CurrentBank() || lbSamples->currentRow() < 0 || !zone) return;
    const int32_t showing = PG_InstrSample->currentIndex();
    for (const ZoneControl& c : FZoneControls) {
        if (!c.Value) continue;
        const auto page = int32_t(c.Binding->Page);
        // Labels of the main page are refreshed even when it is not showing; those of other pages
        // wait until their tab opens.
        if (page != int32_t(ZonePage::Main) && page != showing) continue;
        c.Value->setText(Q(smp::ZoneLabelText(*c.Binding, zone->Params, preset != nullptr)));
    }
    for (auto [view, page] : {std::pair{env1Graph, ZonePage::Env1}, std::pair{env2Graph, ZonePage::Env2}}) {
        if (int32_t(page) != showing) continue;
        // The graphs are for instruments only and are hidden while a preset is being edited.
        view->setVisible(!preset);
        if (!preset) ShowEnvelope(*view, zone->Params, page == ZonePage::Env2);
    }
}

// Copies one of the two envelopes into the graph; second picks the Env2 fields. A new envelope
// parameter needs both its fields here, or the two graphs drift apart.
void TAForm_Sampler::ShowEnvelope(TSamplerEnvelopeView& view, const TSBZoneParams& p, bool second)
{
    TSamplerInstrEnvGraph& g = view.Graph;
    g.SetWait(second ? p.Env2Wait : p.Env1Wait);
    g.SetAttack(second ? p.Env2Attack : p.Env1Attack);
    g.SetHold0(second ? p.Env2Hold0 : p.Env1Hold0);
    g.SetDecay(second ? p.Env2Decay : p.Env1Decay);
    g.SetHold(second ? p.Env2Hold : p.Env1Hold);
    g.SetAttack2(second ? p.Env2Attack2 : p.Env1Attack2);
    g.SetDecay2(second ? p.Env2Decay2 : p.Env1Decay2);
    g.SetHold2(second ? p.Env2Hold2 : p.Env1Hold2);
    g.SetSustainLevel(second ? p.Env2Sustain : p.Env1Sustain);
    g.SetLogCount(second ? p.Env2Log : p.Env1Log);
    g.SetRelease(second ? p.Env2Release : p.Env1Release);
    // The first envelope's flag is plain SustainOn, without an Env1 prefix. Only the value 1
    // counts as on.
    g.SetShowSustain((second ? p.Env2SustainOn : p.SustainOn) == 1);
    g.SetDBScale((second ? p.Env2dBLog : p.Env1dBLog) == 1);
}

// Enable false first empties the controls, then both cases set what is usable and visible. The
// steps overlap on some widgets, so their order matters: a later one overrides an earlier one.
void TAForm_Sampler::EnableZoneControls(bool Enable)
{
    const Updating updating(FUpdating);
    const TSamplerBank* bank = CurrentBank();
    if (!Enable) {
        lblUsingSample->clear();
        const int32_t showing = PG_InstrSample->currentIndex();
        for (const ZoneControl& c : FZoneControls) {
            if (c.Binding->Kind == ZoneControlKind::NameEdit) static_cast<QLineEdit*>(c.Control)->clear();
            const bool onPage = int32_t(c.Binding->Page) == showing;
            // Sliders and boxes of the open tab go to 0 first, and the table lookup below then
            // corrects those that rest elsewhere. A slider with tag 162 thus ends at 127. The
            // table applies to all the tabs, not just the open one.
            if (onPage &&
                (c.Binding->Kind == ZoneControlKind::TrackBar || c.Binding->Kind == ZoneControlKind::CheckBox))
                ShowControl(c, 0, false);
            const auto cleared = std::find_if(kClearedControls.begin(), kClearedControls.end(),
                                              [&](const ClearedControl& k) { return k.Tag == c.Binding->Tag; });
            if (cleared != kClearedControls.end()) ShowControl(c, cleared->Position, false);
            if (onPage && c.Value) c.Value->clear();
        }
        if (showing == int32_t(ZonePage::Env1)) env1Graph->Graph.Reset();
        if (showing == int32_t(ZonePage::Env2)) env2Graph->Graph.Reset();
    }
    // Without a bank this is false, so the extended controls stay available.
    const bool soundFont = bank && bank->FileKind() == 1;
    EnableExtendedZoneControls(!soundFont);
    for (QAction* a : pmInstr->actions())
        a->setEnabled(Enable);
    PG_InstrSample->setEnabled(Enable);
    lblDLSEdit->setEnabled(Enable);
    const bool presets = Level() == ZoneLevel::Presets;
    for (const ZoneControl& c : FZoneControls) {
        const uint8_t flags = c.Binding->Flags;
        if (!(flags & (smp::kZoneLoopGroup | smp::kZonePresetOnly))) continue;
        // Preset-only controls show at preset level and the loop group at instrument level. If a
        // control had both flags, preset-only would win.
        const bool show = (flags & smp::kZonePresetOnly) ? presets : !presets;
        for (QWidget* w : {c.Control, static_cast<QWidget*>(c.Caption)})
            if (w) w->setVisible(show);
    }
    // Comes after the loop above, so the control ends up hidden for a SoundFont whatever that loop
    // did.
    if (QWidget* reset = PG_InstrSample->findChild<QWidget*>("cbxLFO3Reset"); reset && soundFont) reset->hide();
    const bool readOnly = bank && bank->IsReadOnly();
    lblDLSEdit->setVisible(readOnly);
    // Hiding the tabs also makes ShowZone return early, so a read-only bank never reaches the
    // controls through it.
    PG_InstrSample->setVisible(!readOnly);
}

// Called with false for a SoundFont bank. Controls on the five pages tested below vanish entirely,
// though their tabs remain; elsewhere those flagged kZoneSf2Off are only greyed. The flag has no
// effect on the five pages, as they are tested first.
void TAForm_Sampler::EnableExtendedZoneControls(bool Enable)
{
    for (const ZoneControl& c : FZoneControls) {
        const ZonePage page = c.Binding->Page;
        const bool soundFontPage = page == ZonePage::LFO3 || page == ZonePage::Shape || page == ZonePage::Flt2 ||
                                   page == ZonePage::Dist || page == ZonePage::Pitch;
        for (QWidget* w : {c.Control, static_cast<QWidget*>(c.Caption), static_cast<QWidget*>(c.Value)}) {
            if (!w) continue;
            if (soundFontPage)
                w->setVisible(Enable);
            else if (c.Binding->Flags & smp::kZoneSf2Off)
                w->setEnabled(Enable);
        }
    }
}
