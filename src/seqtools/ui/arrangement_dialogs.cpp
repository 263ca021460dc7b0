/*
 * Builds the modal dialogs for arranging a song, such as chop, paste, delete, link and clip
 * properties, and connects them to the song code. A form's constructor fills its widgets from
 * values given by the caller or loaded through the tools functions, and the handler passed to
 * AddDialogButtons reads them back and sets the modal result. Forms with time fields share
 * TSongTimeForm, which owns the link those fields use to reach the sequencer. The launchers at the
 * end show one form each and hand its answer back only after mrOk. InstallArrangementDialogs must
 * run before the song code calls on any of these dialogs.
 */
#include "seqtools/ui/arrangement_dialogs.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSpinBox>

#include "foundation/text_conversions.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/edit_dialogs.h"
#include "song/dialog_launcher.h"
#include "song/edit_tools.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/time_edit.h"

using plat::qt::FromQString;
using plat::qt::ToQString;

namespace {

constexpr int32_t kHelpCopy = 1026, kHelpPaste = 1027, kHelpDelete = 1028, kHelpClips = 4113, kHelpAlign = 4115;
constexpr int32_t kSmallButton = 25, kWideButton = 210;
// The largest 32-bit signed value, so the spin boxes can show any non-negative tick.
constexpr int32_t kMaxTicks = 2147483647;

QCheckBox* Check(QWidget* parent, const char* name, const char* caption, bool value)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    box->setChecked(value);
    return box;
}

QLineEdit* Edit(QWidget* parent, const char* name, const std::string& text)
{
    auto* edit = new QLineEdit(ToQString(text), parent);
    edit->setObjectName(name);
    return edit;
}

QSpinBox* Spin(QWidget* parent, const char* name, int32_t low, int32_t high, int32_t value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

TQuickButtonX* Button(QWidget* parent, const char* name, const char* caption, int32_t width,
                      std::function<void()> click)
{
    auto* b = kit::MakeQuickButtonX(parent, name, caption, width);
    // The handler is moved into the button's own callback, so it lives as long as that callback.
    // Whatever it captures by reference or pointer must live as long too; the handlers here
    // capture the form.
    b->OnClick = [click = std::move(click)](kit::QuickButtonBase&) { click(); };
    return b;
}

// The time edit's value in ticks, kept when the edit reads as nothing.
int32_t Ticks(TTimeEdit* edit) { return edit->GetTicks(); }

// "n-name" per track, numbered from 1.
void FillTracks(QComboBox* box, TSequencer& seq)
{
    // Rows follow track order from 0, while the choices given to the song code count tracks from
    // 1. Callers subtract 1 to select a row and add 1 when reading it.
    for (int32_t i = 0; i < seq.Tracks().Count(); ++i) {
        std::string name;
        seq.Tracks().GetTrack(i)->GetName(name);
        box->addItem(ToQString(std::to_string(i + 1) + "-" + name));
    }
}

} // namespace

// ---- base ----

TSongTimeForm::TSongTimeForm(TSequencer& sequencer, QWidget* parent)
    : TQuickForm(parent), FSequencer(sequencer), FLink(std::make_unique<tools::SongTimeLink>(sequencer))
{
}

// The edits are child widgets, which Qt deletes in the base class destructor, after FLink is
// already gone. Detaching them here keeps them from holding a dangling pointer to the link in
// between.
TSongTimeForm::~TSongTimeForm()
{
    for (TTimeEdit* e : FTimeEdits)
        e->SetSequencer(nullptr);
}

// Creates a time field that already shows the given tick, converted to bar and beat through the
// link. It is also entered in FTimeEdits, so derived forms should create their time fields through
// this method; one made by hand would not be detached in the destructor.
TTimeEdit* TSongTimeForm::TimeEdit(const char* name, int32_t tick)
{
    auto* edit = new TTimeEdit(this);
    edit->setObjectName(name);
    edit->SetTimeEditType(tetNormal);
    edit->SetSequencer(FLink.get());
    kit::TimePosition at;
    FLink->TicksToBarBeat(tick, at);
    edit->SetTimePosition(at);
    FTimeEdits.push_back(edit);
    return edit;
}

// ---- chop ----

TfrmAutoChop::TfrmAutoChop(TSequencer& sequencer, const song::ChopOptions& options, QWidget* parent)
    : TSongTimeForm(sequencer, parent)
{
    // Step, From and To start from the caller's options, and the form stores nothing itself. The
    // launcher collects the answer through Result() while the form still exists.
    setWindowTitle("Chop");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Step Length", this));
    edtStep = Spin(this, "edtStep", -kMaxTicks, kMaxTicks, options.Step);
    row->addWidget(edtStep);
    row->addWidget(Button(this, "btnStepPick", "...", kSmallButton, [this] {
        // The picker starts from a sixteenth note, not from the step in the field: with 96 ticks
        // per quarter it offers 24. A cancelled picker leaves the field alone.
        int32_t value = FSequencer.TicksPerQuarter() / 4;
        if (ExecuteResolutionDialog(value, FSequencer.TicksPerQuarter())) edtStep->setValue(value);
    }));
    layout->addLayout(row);
    auto* group = new QGroupBox("Chop To Time", this);
    auto* form = new QFormLayout(group);
    edtFrom = TimeEdit("edtFrom", options.From);
    edtTo = TimeEdit("edtTo", options.To);
    form->addRow("From", edtFrom);
    form->addRow("To", edtTo);
    chkClipDuration = Check(group, "chkClipDuration", "Just use the clip duration", false);
    form->addRow(chkClipDuration);
    layout->addWidget(group);
    tools::AddDialogButtons(this, layout, 0, [this] { SetModalResult(mrOk); });
}

// Filled by position, so the values must stay in the member order of ChopOptions: step, from, to.
song::ChopOptions TfrmAutoChop::Result() const { return {edtStep->value(), Ticks(edtFrom), Ticks(edtTo)}; }

// ---- MIDI delay ----

TfrmMIDIDelay::TfrmMIDIDelay(int32_t tpqn, QWidget* parent) : TQuickForm(parent), tpqn_(tpqn)
{
    // This form needs no sequencer, just the ticks per quarter note, which it keeps in tpqn_ for
    // the length picker, the beat menu and the defaults.
    setWindowTitle("MIDI Delay Effect");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtStartLevel = Edit(this, "edtStartLevel", {});
    edtStartLevel->setToolTip("Start velocity level");
    form->addRow("Start Level% (0..100)", edtStartLevel);
    edtEndLevel = Edit(this, "edtEndLevel", {});
    edtEndLevel->setToolTip("End Velocity level");
    form->addRow("End Level% (0..100)", edtEndLevel);
    auto* lengthRow = new QHBoxLayout;
    edtLength = Spin(this, "edtLength", 1, tools::kMaxDelayLength, 1);
    edtLength->setToolTip("The length of each delay beat. 3/4 TPQN is a regular delay length");
    lengthRow->addWidget(edtLength);
    auto* pick = Button(this, "btnLengthPick", "...", kSmallButton, [this] {
        // Unlike the chop dialog, this picker opens with the length now in the field.
        int32_t value = edtLength->value();
        if (ExecuteResolutionDialog(value, tpqn_)) edtLength->setValue(value);
    });
    pick->setToolTip("Pick some snap to value for the delay length");
    lengthRow->addWidget(pick);
    BeatMenu = new QMenu(this);
    BeatMenu->setObjectName("BeatMenu");
    // The factor n is captured by value, so each menu entry keeps its own number after the loop
    // has moved on.
    for (int32_t n = 1; n <= tools::kBeatFactors; ++n)
        connect(BeatMenu->addAction(QString::number(n)), &QAction::triggered, this, [this, n] { BeatClick(n); });
    auto* beat = Button(this, "btnBeat", "Beat", 2 * kSmallButton,
                        [this] { BeatMenu->popup(mapToGlobal(QPoint(0, height()))); });
    beat->setToolTip("Pick s standard beat factor for the delay length. 3 is default.");
    lengthRow->addWidget(beat);
    form->addRow("Length", lengthRow);
    edtMaxEvents = Spin(this, "edtMaxEvents", 1, tools::kMaxDelayEvents, 8);
    edtMaxEvents->setToolTip("The velocity levels are decayed for this number of new notes for each existing note.");
    form->addRow("Max Delay Events", edtMaxEvents);
    cbOctaveMode = new QComboBox(this);
    cbOctaveMode->setObjectName("cbOctaveMode");
    cbOctaveMode->setToolTip("Different ways to alter the pitch of the delayed notes in octaves");
    // The row number is used directly as OctaveMode, so the order of this table decides what a
    // stored mode means.
    for (const char* mode : song::kDelayOctaveModes)
        cbOctaveMode->addItem(mode);
    form->addRow("Octave Mode", cbOctaveMode);
    layout->addLayout(form);
    // Has to come after all five input widgets exist, because LoadFields writes to each of them.
    LoadFields(tools::LoadMidiDelay(tpqn));
    auto buttons = tools::AddDialogButtons(this, layout, 0, [this] {
        // StoreMidiDelay turns the field texts into the Choice that the launcher reads, so Choice
        // must be set before the dialog ends.
        Choice = tools::StoreMidiDelay(Fields());
        SetModalResult(mrOk);
    });
    (void)buttons;
    layout->addWidget(Button(this, "btnDefaults", "&Defaults", kSmallButton * 3,
                             [this] { LoadFields(tools::DefaultMidiDelay(tpqn_)); }));
}

// The spin box limits what it is given, so a result outside 1 to kMaxDelayLength ends up at the
// nearer limit.
void TfrmMIDIDelay::BeatClick(int32_t n) { edtLength->setValue(tools::BeatFactorLength(n, tpqn_)); }

void TfrmMIDIDelay::LoadFields(const tools::MidiDelayFields& f)
{
    // The two levels travel as plain text in both directions, so this form does not check them
    // against 0..100. Length and event count are held in range by their spin boxes.
    edtStartLevel->setText(ToQString(f.StartLevel));
    edtEndLevel->setText(ToQString(f.EndLevel));
    edtLength->setValue(f.Length);
    edtMaxEvents->setValue(f.MaxEvents);
    cbOctaveMode->setCurrentIndex(f.OctaveMode);
}

tools::MidiDelayFields TfrmMIDIDelay::Fields() const
{
    tools::MidiDelayFields f;
    f.StartLevel = FromQString(edtStartLevel->text());
    f.EndLevel = FromQString(edtEndLevel->text());
    f.Length = edtLength->value();
    f.MaxEvents = edtMaxEvents->value();
    f.OctaveMode = cbOctaveMode->currentIndex();
    return f;
}

// ---- event ----

TfrmXEvent::TfrmXEvent(bool insert, TSequencer& sequencer, TTrackClip& clip, const song::EventChoice& choice,
                       QWidget* parent)
    : TSongTimeForm(sequencer, parent), Choice(choice), insert_(insert)
{
    setWindowTitle("Event");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // When inserting, a negative time means that the caller has no position, and the clip's start
    // is used. An existing event keeps its own time.
    edtTime = TimeEdit("edtTime", insert && choice.Time < 0 ? clip.Start : choice.Time);
    form->addRow("Time", edtTime);
    form->addRow(kit::MakeQuickButtonX(this, "btnToClipStart", "To Clip Start", 3 * kSmallButton));
    cbKind = new QComboBox(this);
    cbKind->setObjectName("cbKind");
    // The rows mirror kEventKinds one to one; KindChanged uses the row number as index into that
    // table, so the list must not be sorted or filtered on its own.
    for (const auto& k : tools::kEventKinds)
        cbKind->addItem(k.Caption);
    form->addRow("Kind", cbKind);
    // A new event starts from the values loaded by LoadInsertEvent, an existing one from its own
    // data.
    const tools::EventFields f = insert ? tools::LoadInsertEvent() : tools::EventFieldsOf(choice);
    lblValue = new QLabel(this);
    edtValue = Edit(this, "edtValue", f.Value);
    form->addRow(lblValue, edtValue);
    lblVelocity = new QLabel(this);
    edtVelocity = Edit(this, "edtVelocity", f.Velocity);
    form->addRow(lblVelocity, edtVelocity);
    lblDuration = new QLabel("Duration", this);
    edtDuration = Edit(this, "edtDuration", f.Duration);
    form->addRow(lblDuration, edtDuration);
    layout->addLayout(form);
    // Set before the signal is connected, so KindChanged does not run during construction. The
    // direct call at the end of the constructor then sets labels and visibility, also for row 0,
    // where Qt would report no change.
    cbKind->setCurrentIndex(f.KindIndex);
    connect(cbKind, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    tools::AddDialogButtons(this, layout, 0, [this] {
        tools::EventFields out;
        out.KindIndex = cbKind->currentIndex();
        out.Value = FromQString(edtValue->text());
        out.Velocity = FromQString(edtVelocity->text());
        out.Duration = FromQString(edtDuration->text());
        // StoreEvent gets Choice first and the time is put in afterwards, so the time field has
        // the last word.
        tools::StoreEvent(insert_, out, Choice);
        Choice.Time = Ticks(edtTime);
        SetModalResult(mrOk);
    });
    KindChanged();
}

void TfrmXEvent::KindChanged()
{
    // An empty selection gives -1, which would become a huge index when cast to size_t; the max
    // turns it into the first row.
    const int32_t row = std::max(cbKind->currentIndex(), 0);
    const tools::EventLabels l = tools::EventLabelsOf(tools::kEventKinds[size_t(row)].Kind);
    lblValue->setText(l.Value);
    // The second label changes its text with the kind, but its row is not hidden, unlike the value
    // and duration rows.
    lblVelocity->setText(l.Velocity);
    lblValue->setVisible(l.ValueShown);
    edtValue->setVisible(l.ValueShown);
    lblDuration->setVisible(l.DurationShown);
    edtDuration->setVisible(l.DurationShown);
    adjustSize();
}

// ---- new clip ----

TfrmNewClip::TfrmNewClip(TSequencer& sequencer, QWidget* parent)
    : TSongTimeForm(sequencer, parent), Rows(tools::PoolRows(sequencer.AudioPool()))
{
    // Rows is a list of the audio pool made when the form is created. The combo box is filled in
    // the same order, so its index can be handed to NewClipAudioId together with Rows.
    setWindowTitle("New Clip...");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The time suggested is the current play position.
    edtTime = TimeEdit("edtTime", sequencer.PlayTick);
    form->addRow("Time", edtTime);
    edtName = Edit(this, "edtName", {});
    form->addRow("Name", edtName);
    chkAudio = Check(this, "chkAudio", "Make audio clip", false);
    form->addRow(chkAudio);
    cbAudio = new QComboBox(this);
    cbAudio->setObjectName("cbAudio");
    for (const auto& r : Rows)
        cbAudio->addItem(ToQString(r.Name));
    cbAudio->setCurrentIndex(Rows.empty() ? -1 : 0);
    cbAudio->setVisible(false);
    form->addRow(cbAudio);
    connect(chkAudio, &QCheckBox::toggled, this, [this](bool on) {
        // With an empty pool the box cannot stay checked. Unchecking it calls this handler again
        // with on false, which hides the list, and the outer call must then return so as not to
        // show it again.
        if (on && Rows.empty()) {
            ShowInfoMessage(tools::kNoAudioFilesText);
            chkAudio->setChecked(false);
            return;
        }
        cbAudio->setVisible(on);
        adjustSize();
    });
    layout->addLayout(form);
    tools::AddDialogButtons(this, layout, kHelpClips, [this] { SetModalResult(mrOk); });
}

song::NewClipChoice TfrmNewClip::Result() const
{
    return {Ticks(edtTime), FromQString(edtName->text()),
            tools::NewClipAudioId(Rows, chkAudio->isChecked(), cbAudio->currentIndex())};
}

// ---- clip properties ----

TfrmEditClip::TfrmEditClip(TSequencer& sequencer, TTrackClip& clip, QWidget* parent)
    : TSongTimeForm(sequencer, parent), Fields(tools::LoadClipFields(clip)), clip_(clip)
{
    // All edits are collected in Fields, and the clip is touched once, by ApplyClipFields on
    // confirmation. This includes the colours, although their buttons work at once.
    setWindowTitle("Clip Properties");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtCaption = Edit(this, "edtCaption", Fields.Caption);
    form->addRow("Caption", edtCaption);
    edtPosition = TimeEdit("edtPosition", Fields.Position);
    form->addRow("Position", edtPosition);
    edtStartOffset = Edit(this, "edtStartOffset", Fields.StartOffset);
    form->addRow("Start Offset", edtStartOffset);
    edtDuration = Edit(this, "edtDuration", Fields.Duration);
    form->addRow("Duration", edtDuration);
    layout->addLayout(form);
    auto* colors = new QGroupBox("Colors", this);
    auto* colorRows = new QVBoxLayout(colors);
    // Pairs each button with a pointer to the colour member it edits, so one handler serves all
    // five. A further colour needs just another row here.
    const struct {
        const char* name;
        const char* caption;
        uint32_t tools::ClipFields::*field;
    } kColours[] = {{"btnBackground", "Background", &tools::ClipFields::Background},
                    {"btnEvents", "Events", &tools::ClipFields::Events},
                    {"btnText", "Text", &tools::ClipFields::Text},
                    {"btnAudio", "Audio", &tools::ClipFields::Audio},
                    {"btnTextBack", "Text BK", &tools::ClipFields::TextBack}};
    for (const auto& c : kColours)
        colorRows->addWidget(Button(colors, c.name, c.caption, 3 * kSmallButton, [this, field = c.field] {
            // The chooser works on a copy, so a cancelled choice cannot leave a half-picked colour
            // in Fields.
            TColor colour = Fields.*field;
            if (plat::CurrentUserInterface().ChooseColour(colour)) Fields.*field = colour;
        }));
    chkOwnColors = Check(colors, "chkOwnColors", "Enabled(Otherwise use theme colors)", Fields.OwnColors);
    chkUseTextBack = Check(colors, "chkUseTextBack", "Use Text BK", Fields.UseTextBack);
    colorRows->addWidget(chkOwnColors);
    colorRows->addWidget(chkUseTextBack);
    layout->addWidget(colors);
    tools::AddDialogButtons(this, layout, kHelpClips, [this] {
        Fields.Caption = FromQString(edtCaption->text());
        Fields.Position = Ticks(edtPosition);
        Fields.StartOffset = FromQString(edtStartOffset->text());
        Fields.Duration = FromQString(edtDuration->text());
        Fields.OwnColors = chkOwnColors->isChecked();
        Fields.UseTextBack = chkUseTextBack->isChecked();
        // If the fields cannot be applied the dialog still closes, but with mrCancel, so the
        // launcher reports that nothing was confirmed.
        SetModalResult(tools::ApplyClipFields(clip_, Fields) ? mrOk : mrCancel);
    });
}

// ---- link ----

TfrmLinkClips::TfrmLinkClips(const TTrackClip& linkClip, QWidget* parent)
    : TQuickForm(parent), Options(tools::LoadLinkOptions())
{
    // The clip passed in is used for the caption text only. The form edits the options; the
    // linking itself is left to the caller.
    setWindowTitle("Link Clips...");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Linking To Clip:", this));
    lblLinkTo = new QLabel(ToQString(tools::LinkingToText(linkClip)), this);
    lblLinkTo->setObjectName("lblLinkTo");
    layout->addWidget(lblLinkTo);
    chkOffsets = Check(this, "chkOffsets", "Duplicate start offsets", Options.DuplicateOffsets);
    chkDurations = Check(this, "chkDurations", "Duplicate durations", Options.DuplicateDurations);
    chkIgnoreLinked = Check(this, "chkIgnoreLinked", "Ignore if already linked", Options.IgnoreLinked);
    for (auto* box : {chkOffsets, chkDurations, chkIgnoreLinked})
        layout->addWidget(box);
    tools::AddDialogButtons(this, layout, 0, [this] {
        // Options serves two readers: StoreLinkOptions takes it here, and the launcher copies it
        // from the form afterwards.
        Options.DuplicateOffsets = chkOffsets->isChecked();
        Options.DuplicateDurations = chkDurations->isChecked();
        Options.IgnoreLinked = chkIgnoreLinked->isChecked();
        tools::StoreLinkOptions(Options);
        SetModalResult(mrOk);
    });
}

// ---- wave section ----

TfrmInsertAudioClip::TfrmInsertAudioClip(TTrackMaster& master, QWidget* parent)
    : TSongTimeForm(master.Sequencer(), parent)
{
    setWindowTitle("Insert Wave Section As Clip...");
    // Snap and Advance come from the loaded settings, while time and track are suggested afresh
    // from the play position and the current track.
    const tools::InsertAudioClipFields f = tools::LoadInsertAudioClip();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtTime = TimeEdit("edtTime", FSequencer.PlayTick);
    form->addRow("To Time", edtTime);
    cbTrack = new QComboBox(this);
    cbTrack->setObjectName("cbTrack");
    FillTracks(cbTrack, FSequencer);
    // The helper answers with a track number counted from 1, the combo box counts from 0: track 3
    // selects row 2, and the confirm handler adds the 1 back.
    cbTrack->setCurrentIndex(tools::InsertAudioClipTrack(master.View.CurrentTrackId, FSequencer.Tracks().Count()) - 1);
    form->addRow("To Track", cbTrack);
    chkAdvance = Check(this, "chkAdvance", "Advance Position", f.Advance);
    form->addRow(chkAdvance);
    auto* snapRow = new QHBoxLayout;
    edtSnap = Edit(this, "edtSnap", f.Snap);
    snapRow->addWidget(edtSnap);
    auto* pick = Button(this, "btnSnapPick", "...", kSmallButton, [this] {
        // The snap is kept as text, so it is turned into a number for the picker and written back
        // as text if the picker is accepted.
        int32_t value = SafeStrToInt(FromQString(edtSnap->text()));
        if (ExecuteSnapDialog(value, FSequencer.TicksPerQuarter())) edtSnap->setText(QString::number(value));
    });
    snapRow->addWidget(pick);
    auto* snapLabel = new QLabel("Snap To", this);
    form->addRow(snapLabel, snapRow);
    // The label and the pick button are not members, so their pointers are captured by value. Both
    // are children of the form and live as long as the connection needs them.
    const auto shown = [this, snapLabel, pick] {
        const bool on = chkAdvance->isChecked();
        snapLabel->setVisible(on);
        edtSnap->setVisible(on);
        pick->setVisible(on);
        adjustSize();
    };
    connect(chkAdvance, &QCheckBox::toggled, this, shown);
    layout->addLayout(form);
    tools::AddDialogButtons(this, layout, kHelpClips, [this] {
        // StoreInsertAudioClip handles the snap and advance part of Choice; time and track come
        // from this form's widgets and are added after it.
        tools::StoreInsertAudioClip({FromQString(edtSnap->text()), chkAdvance->isChecked()}, Choice);
        Choice.Time = Ticks(edtTime);
        Choice.Track = cbTrack->currentIndex() + 1;
        SetModalResult(mrOk);
    });
    // Called once by hand because setting the check box earlier happened before the signal was
    // connected.
    shown();
}

// ---- paste ----

TfrmPaste::TfrmPaste(TTrackMaster& master, const song::PasteDialogChoice& choice, QWidget* parent)
    : TSongTimeForm(master.Sequencer(), parent), Choice(choice), length_(choice.ClipEnd - choice.ClipStart)
{
    // While loading_ is above zero the update handler does nothing. UpdateVisibility reads almost
    // every widget through Fields, so it must not run before all of them exist; raise and lower
    // the counter in pairs when adding code that sets values.
    ++loading_;
    setWindowTitle("Paste...");
    const int32_t tpqn = FSequencer.TicksPerQuarter();
    // The clip length is passed along with the ticks per quarter note so that the loaded fields
    // can depend on both. For a clip from 960 to 2880 the length is 1920.
    const tools::PasteFields f = tools::LoadPaste(tpqn, length_);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtTo = TimeEdit("edtTo", choice.To);
    form->addRow("To", edtTo);
    lblStartTrack = new QLabel("Start Track", this);
    cbStartTrack = new QComboBox(this);
    cbStartTrack->setObjectName("cbStartTrack");
    FillTracks(cbStartTrack, FSequencer);
    // As with the other track lists, the helper's number counts from 1 and the row from 0.
    cbStartTrack->setCurrentIndex(
        tools::PasteStartTrack(choice.ClipTrack, master.View.CurrentTrackId, FSequencer.Tracks().Count()) - 1);
    form->addRow(lblStartTrack, cbStartTrack);
    edtRepetitions = Edit(this, "edtRepetitions", f.Repetitions);
    form->addRow("Repetitions", edtRepetitions);
    layout->addLayout(form);

    gbSpacing = new QGroupBox("Spacing of repetitions", this);
    gbSpacing->setObjectName("gbSpacing");
    auto* spacing = new QFormLayout(gbSpacing);
    cbType = new QComboBox(gbSpacing);
    cbType->setObjectName("cbType");
    // The row number is the spacing type itself: 0 snap, 1 fixed, 2 nearest bar, 3 nearest bar
    // with offset. The pick button and "Put Original" below test or set these numbers, so
    // reordering the captions would change their meaning.
    for (const char* t : {"Snap To Nearest", "Use Fixed Spacing", "Nearest Bar", "Nearest Bar With Offset"})
        cbType->addItem(t);
    cbType->setCurrentIndex(f.Type);
    spacing->addRow("Type", cbType);
    edtSnap = Spin(gbSpacing, "edtSnap", 0, kMaxTicks, f.Snap);
    edtFixed = Spin(gbSpacing, "edtFixed", 0, kMaxTicks, f.Fixed);
    spacing->addRow(edtSnap);
    spacing->addRow(edtFixed);
    spacing->addRow(Button(gbSpacing, "btnSpacingPick", "...", kSmallButton, [this] {
        const int32_t type = cbType->currentIndex();
        if (type == 2 || type == 3) {
            ShowInfoMessage("That spacing type does not use an offset");
            return;
        }
        // Types 2 and 3 have returned above, so what is left is 0 for the snap field and 1, or no
        // selection, for the fixed one.
        QSpinBox* edit = type == 0 ? edtSnap : edtFixed;
        int32_t value = edit->value();
        if (ExecuteSnapDialog(value, FSequencer.TicksPerQuarter())) edit->setValue(value);
    }));
    spacing->addRow(Button(gbSpacing, "btnPutOriginal", "Put Original", 4 * kSmallButton, [this] {
        // Switches to fixed spacing and makes the spacing equal to the copied length, so each
        // repetition starts one clip length after the one before.
        cbType->setCurrentIndex(1);
        UpdateVisibility();
        edtFixed->setValue(length_);
    }));
    lblOriginal = new QLabel(ToQString(tools::PasteOriginalText(length_, tpqn)), gbSpacing);
    lblOriginal->setObjectName("lblOriginal");
    spacing->addRow(lblOriginal);
    spacing->addRow(
        Button(gbSpacing, "btnSpacingHelp", "?", kSmallButton, [] { ShowInfoMessage(tools::kPasteSpacingHelp); }));
    layout->addWidget(gbSpacing);

    chkLogical = Check(this, "chkLogical", "Logical Paste ( Align as was to nearest)", f.Logical);
    chkLogicalToNext = Check(this, "chkLogicalToNext", "Logical Paste To Next Bar", f.LogicalToNext);
    chkOverwrite = Check(this, "chkOverwrite", "Overwrite", f.Overwrite);
    chkLimited = Check(this, "chkLimited", "Use Event Limiter", f.Limited);
    chkUnlink = Check(this, "chkUnlink", "Unlink pasted data", f.Unlink);
    chkOneTrack = Check(this, "chkOneTrack", "Paste all to one track", f.OneTrack);
    chkRemoveOffsets = Check(this, "chkRemoveOffsets", "Remove clip offsets(hidden parts)", f.RemoveOffsets);
    for (auto* box : {chkLogical, chkLogicalToNext, chkOverwrite, chkLimited, chkUnlink, chkOneTrack, chkRemoveOffsets})
        layout->addWidget(box);
    // When pasting into the clip open in an editor there is no track to choose, so these controls
    // are hidden. They keep their values, and Choice.StartTrack is still filled from the hidden
    // list.
    if (choice.IntoEditorClip) {
        lblStartTrack->setVisible(false);
        cbStartTrack->setVisible(false);
        chkOneTrack->setVisible(false);
    }
    const auto update = [this] {
        if (loading_ == 0) UpdateVisibility();
    };
    // Repetitions, type and the two logical boxes are the inputs connected here, since a change in
    // them may alter which controls are shown. A new field that PasteVisible depends on needs a
    // connection as well.
    connect(edtRepetitions, &QLineEdit::textChanged, this, update);
    connect(cbType, &QComboBox::currentIndexChanged, this, update);
    connect(chkLogical, &QCheckBox::toggled, this, update);
    connect(chkLogicalToNext, &QCheckBox::toggled, this, update);
    tools::AddDialogButtons(this, layout, kHelpPaste, [this] {
        const tools::PasteFields out = Fields();
        // A refusal shows the reason and returns without a modal result, so the dialog stays open
        // with the user's entries and nothing is stored.
        if (const std::string why = tools::PasteCheck(out); !why.empty()) {
            ShowInfoMessage(why);
            return;
        }
        // To and StartTrack are set after this call, so the values in the widgets are what the
        // caller finally gets.
        tools::StorePaste(out, Choice);
        Choice.To = Ticks(edtTo);
        Choice.StartTrack = cbStartTrack->currentIndex() + 1;
        SetModalResult(mrOk);
    });
    // Runs directly, not through the update handler, which would still be blocked by loading_.
    UpdateVisibility();
    --loading_;
}

tools::PasteFields TfrmPaste::Fields() const
{
    // Hidden controls are read like visible ones, so a value entered before a control was hidden
    // remains part of the answer.
    tools::PasteFields f;
    f.Repetitions = FromQString(edtRepetitions->text());
    f.Type = cbType->currentIndex();
    f.Snap = edtSnap->value();
    f.Fixed = edtFixed->value();
    f.Logical = chkLogical->isChecked();
    f.LogicalToNext = chkLogicalToNext->isChecked();
    f.Overwrite = chkOverwrite->isChecked();
    f.Limited = chkLimited->isChecked();
    f.Unlink = chkUnlink->isChecked();
    f.OneTrack = chkOneTrack->isChecked();
    f.RemoveOffsets = chkRemoveOffsets->isChecked();
    return f;
}

void TfrmPaste::UpdateVisibility()
{
    // The rules live in PasteVisible and depend on the field values alone; this method just
    // applies them and lets the window shrink or grow to fit.
    const tools::PasteVisibility v = tools::PasteVisible(Fields());
    chkLogicalToNext->setVisible(v.LogicalToNext);
    gbSpacing->setVisible(v.SpacingGroup);
    edtSnap->setVisible(v.SnapEdit);
    edtFixed->setVisible(v.FixedEdit);
    adjustSize();
}

// ---- delete and cut/copy ----

TfrmSeqRange::TfrmSeqRange(tools::RangeDialog dialog, TSequencer& sequencer, const song::RangeDialogChoice& choice,
                           QWidget* parent)
    : TSongTimeForm(sequencer, parent), Choice(choice), dialog_(dialog)
{
    // One form serves both Delete and Cut/Copy. This flag picks captions and button codes, while
    // dialog_ selects the rules and the remembered settings later on.
    const bool del = dialog == tools::RangeDialog::Delete;
    setWindowTitle(del ? "Delete..." : "Cut/Copy...");
    const tools::RangeBoxes b = tools::LoadRangeBoxes(dialog);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtFrom = TimeEdit("edtFrom", choice.From);
    edtTo = TimeEdit("edtTo", choice.To);
    form->addRow("From", edtFrom);
    form->addRow("To", edtTo);
    layout->addLayout(form);
    chkEvents = Check(this, "chkEvents", del ? "Delete events" : "Cut Copied Events", b.Events);
    chkClipSections =
        Check(this, "chkClipSections", del ? "Delete clip sections" : "Cut copied clip sections", b.ClipSections);
    chkLimited = Check(this, "chkLimited", del ? "Use event limiter" : "Use Event Limiter", b.Limited);
    chkEmptySpace = Check(this, "chkEmptySpace", del ? "Delete empty space" : "Delete Empty Space", b.EmptySpace);
    chkOther = Check(this, "chkOther", "Include markers, tempos and meter/key changes", b.Other);
    // Whether the markers box is offered depends on the other boxes, so Clicked works it out again
    // after each click.
    chkOther->setVisible(tools::OtherBoxShown(b));
    const std::pair<QCheckBox*, tools::RangeBox> boxes[] = {{chkEvents, tools::RangeBox::Events},
                                                            {chkClipSections, tools::RangeBox::ClipSections},
                                                            {chkLimited, tools::RangeBox::Limited},
                                                            {chkEmptySpace, tools::RangeBox::EmptySpace},
                                                            {chkOther, tools::RangeBox::Other}};
    for (const auto& [box, which] : boxes) {
        layout->addWidget(box);
        // The clicked signal comes from the user and not from setChecked, so the corrections made
        // in Clicked do not report back as new clicks.
        connect(box, &QCheckBox::clicked, this, [this, which] { Clicked(which); });
    }
    auto* easy = new QGroupBox(del ? "Easy Delete Commands" : "Easy Cut/Copy Commands", this);
    auto* easyRows = new QVBoxLayout(easy);
    const char* const deleteCaptions[] = {"JUST DELETE THE CLIPS", "JUST DELETE THE EVENTS",
                                          "DELETE THE CLIPS AND EVENTS", "JUST DELETE THE NOTES"};
    const char* const copyCaptions[] = {"JUST COPY THE EVENTS", "JUST CUT THE EVENTS", "JUST COPY THE NOTES",
                                        "JUST CUT THE NOTES"};
    for (int32_t i = 0; i < 4; ++i) {
        // Delete commands are numbered 1 to 4 and cut/copy commands 0 to 3, so the third button
        // sends 3 or 2. These codes go to RangeAnswer and must match what it expects for the
        // dialog.
        const int32_t code = del ? i + 1 : i;
        const std::string name = "btnCommand" + std::to_string(code);
        auto* button = Button(easy, name.c_str(), del ? deleteCaptions[i] : copyCaptions[i], kWideButton,
                              [this, code] { Close(code); });
        button->setProperty("tag", code);
        easyRows->addWidget(button);
    }
    layout->addWidget(easy);
    // The plain confirm button needs a code that no command uses. For Delete that is 0, but in
    // Cut/Copy 0 is already "JUST COPY THE EVENTS", so -1 is used there.
    tools::AddDialogButtons(this, layout, del ? kHelpDelete : kHelpCopy, [this, del] { Close(del ? 0 : -1); });
}

tools::RangeBoxes TfrmSeqRange::Boxes() const
{
    // Listed by position, in the member order of RangeBoxes.
    return {chkEvents->isChecked(), chkClipSections->isChecked(), chkLimited->isChecked(), chkEmptySpace->isChecked(),
            chkOther->isChecked()};
}

void TfrmSeqRange::Clicked(tools::RangeBox box)
{
    // Keeps the method from running again inside itself while it is changing the boxes.
    if (nesting_) return;
    nesting_ = true;
    tools::RangeBoxes b = Boxes();
    // RangeBoxClicked receives the state after the click and may change the other boxes to fit;
    // the result is then written back to the widgets. The markers box gets a new visibility but
    // keeps its check mark.
    tools::RangeBoxClicked(dialog_, box, b);
    chkEvents->setChecked(b.Events);
    chkClipSections->setChecked(b.ClipSections);
    chkLimited->setChecked(b.Limited);
    chkEmptySpace->setChecked(b.EmptySpace);
    chkOther->setVisible(tools::OtherBoxShown(b));
    adjustSize();
    nesting_ = false;
}

void TfrmSeqRange::Close(int32_t command)
{
    const tools::RangeBoxes b = Boxes();
    // The boxes are remembered for a plain confirmation only. An easy command leaves the stored
    // settings as they were.
    if (command == (dialog_ == tools::RangeDialog::Delete ? 0 : -1)) tools::StoreRangeBoxes(dialog_, b);
    // Both ways of closing build their answer here and end with mrOk; the command code tells them
    // apart for the caller.
    Choice = tools::RangeAnswer(b, Ticks(edtFrom), Ticks(edtTo), command);
    SetModalResult(mrOk);
}

// ---- align selection ----

TfrmSnapRange::TfrmSnapRange(QWidget* parent) : TQuickForm(parent), Choice(tools::LoadAlign())
{
    setWindowTitle("Align Selection...");
    auto* layout = new QVBoxLayout(this);
    cbWhat = new QComboBox(this);
    cbWhat->setObjectName("cbWhat");
    cbWhat->addItems({"Bars", "Beats"});
    // What is the row number: 0 for bars, 1 for beats.
    cbWhat->setCurrentIndex(Choice.What);
    auto* form = new QFormLayout;
    form->addRow("Align to", cbWhat);
    layout->addLayout(form);
    chkStart = Check(this, "chkStart", "Start To Nearest", Choice.StartToNearest);
    chkEnd = Check(this, "chkEnd", "End To Nearest", Choice.EndToNearest);
    layout->addWidget(chkStart);
    layout->addWidget(chkEnd);
    tools::AddDialogButtons(this, layout, kHelpAlign, [this] {
        // Assigned by position: what, start, end. The same value is stored for the next time and
        // read by the launcher.
        Choice = {cbWhat->currentIndex(), chkStart->isChecked(), chkEnd->isChecked()};
        tools::StoreAlign(Choice);
        SetModalResult(mrOk);
    });
}

// ---- launchers ----

namespace tools {
namespace {

bool CutCopyDialog(TSequencer& sequencer, song::RangeDialogChoice& choice)
{
    auto form = std::make_unique<TfrmCopy>(sequencer, choice);
    // Any result but mrOk returns before the assignment, so a cancelled dialog leaves the caller's
    // choice untouched. The launchers that follow with a choice parameter work the same way.
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice;
    return true;
}

bool DeleteDialog(TSequencer& sequencer, song::RangeDialogChoice& choice)
{
    auto form = std::make_unique<TfrmSeqDelete>(sequencer, choice);
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice;
    return true;
}

bool PasteDialog(TTrackMaster& master, song::PasteDialogChoice& choice)
{
    auto form = std::make_unique<TfrmPaste>(master, choice);
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice;
    return true;
}

bool NewClipDialog(TSequencer& sequencer, song::NewClipChoice& choice)
{
    auto form = std::make_unique<TfrmNewClip>(sequencer);
    if (form->ShowModal() != mrOk) return false;
    // Result() reads the widgets, so it must be called while the form is still alive; the forms
    // with a Choice member have prepared theirs already.
    choice = form->Result();
    return true;
}

bool ClipPropertiesDialog(TTrackClip& clip)
{
    TSequencerTrack* track = clip.Track();
    TSequencer* seq = track ? track->Owner() : nullptr;
    // The form needs the sequencer for its time field, reached through the clip's track. A clip
    // without a track, owner or pattern gets no dialog and the answer is false.
    if (!seq || !clip.Pattern()) return false;
    auto form = std::make_unique<TfrmEditClip>(*seq, clip);
    // There is no choice to copy here, since the form has already written the changes into the
    // clip when it ends with mrOk.
    return form->ShowModal() == mrOk;
}

bool InsertAudioClipDialog(TTrackMaster& master, song::InsertAudioClipChoice& choice)
{
    auto form = std::make_unique<TfrmInsertAudioClip>(master);
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice;
    return true;
}

bool MidiDelayDialog(int32_t tpqn, song::MidiDelayChoice& choice)
{
    auto form = std::make_unique<TfrmMIDIDelay>(tpqn);
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice;
    return true;
}

bool EventDialog(bool insert, TSequencer& sequencer, TTrackClip& clip, song::EventChoice& choice)
{
    auto form = std::make_unique<TfrmXEvent>(insert, sequencer, clip, choice);
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice;
    return true;
}

bool AlignDialog(song::AlignChoice& choice)
{
    auto form = std::make_unique<TfrmSnapRange>();
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice;
    return true;
}

} // namespace

void InstallArrangementDialogs()
{
    // The song code calls its dialogs through these function slots, which keeps it free of widget
    // code. Running this again simply assigns the same functions.
    song::DialogLauncher& l = song::Launcher();
    l.ExecuteCutCopyDialog = CutCopyDialog;
    l.ExecuteSeqDeleteDialog = DeleteDialog;
    l.ExecutePasteDialog = PasteDialog;
    l.ExecuteNewClipDialog = NewClipDialog;
    l.ExecuteClipPropertiesDialog = ClipPropertiesDialog;
    l.ExecuteMeterKeyList = tools::ExecuteMeterKeyListDialog;
    l.ExecuteInsertAudioClipDialog = InsertAudioClipDialog;
    song::EditDialogs().MidiDelay = MidiDelayDialog;
    song::EditDialogs().Event = EventDialog;
    song::EditDialogs().AlignSelection = AlignDialog;
    // The track master is part of the slot's signature but is not needed for this form.
    song::ClipOperations().LinkDialog = [](TTrackMaster&, TTrackClip& link, song::LinkOptions& options) {
        auto form = std::make_unique<TfrmLinkClips>(link);
        if (form->ShowModal() != mrOk) return false;
        options = form->Options;
        return true;
    };
    // The master is needed here for its sequencer, which the chop form's time fields work with.
    song::ClipOperations().ChopDialog = [](TTrackMaster& master, song::ChopOptions& options) {
        auto form = std::make_unique<TfrmAutoChop>(master.Sequencer(), options);
        if (form->ShowModal() != mrOk) return false;
        options = form->Result();
        return true;
    };
}

} // namespace tools
