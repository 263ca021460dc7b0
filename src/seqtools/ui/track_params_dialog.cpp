/*
 * Shows and edits the settings of one track tree node, with one panel for a track and another for
 * a folder. Prepare copies the node into the widgets while loading_ is raised; after that the
 * sliders, the drum box and the combo boxes write to the track as soon as they change, through the
 * handlers made in Connect. Names, the enabled flag and a typed time offset wait for Accept.
 * RunTrackParamsDialog wraps this in an undo step and compares the node's saved bytes before and
 * after to decide whether to record it.
 */
#include "seqtools/ui/track_params_dialog.h"

#include <memory>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include "foundation/file_utils.h"
#include "foundation/streams.h"
#include "platform/qt/qt_strings.h"
#include "seqtools/record_options.h"
#include "seqtools/track_params.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/dialog_launcher.h"
#include "playback/midi_output.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "song/track_tree.h"

using plat::qt::ToQString;
using namespace tools;

namespace {

constexpr int16_t kUndoTrackSettings = 43;
constexpr int kVolumeController = 7;
constexpr int kPanController = 10;
constexpr int kMaxName = 255;
constexpr int kChannels = 16;

QSlider* Bar(QWidget* parent, const char* name, int min, int max)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(min, max);
    return bar;
}

QComboBox* Combo(QWidget* parent, const char* name, bool editable = false)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(editable);
    // Typed text stays an edit value: with Qt's default policy, Enter would append it to the list
    // as a new item.
    if (editable) box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

void Fill(QComboBox* box, const std::vector<std::string>& items)
{
    box->clear();
    for (const std::string& item : items)
        box->addItem(ToQString(item));
}

// The combo's row, or its first row for a stored value outside the list.
void Select(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0); }

// Calls Use with the track's name sources, its rack card's names among them; asked afresh each
// time, as the port may have moved to another card.
template <class F> auto WithTrackNames(const TSequencerTrack& track, F&& use)
{
    TDSPPLuginX* card = TrackRackCard(track);
    if (!card) return use(TrackNameSources(track));
    // This object dies when the function returns, so use must finish its lookup inside the call
    // and return a result of its own, not the sources.
    const RackCardNames names(*card);
    return use(TrackNameSources(track, &names));
}

} // namespace

TfrmTrackOptions::TfrmTrackOptions(TTrackObject& node, QWidget* parent)
    : TQuickForm(parent), node_(node), track_(dynamic_cast<TSequencerTrack*>(&node))
{
    setWindowTitle("Track");
    auto* layout = new QVBoxLayout(this);
    pnlTrack = new QWidget(this);
    pnlTrack->setObjectName("pnlTrack");
    pnlFolder = new QWidget(this);
    pnlFolder->setObjectName("pnlFolder");
    layout->addWidget(pnlTrack);
    layout->addWidget(pnlFolder);
    auto* folder = new QFormLayout(pnlFolder);
    edtFolderName = new QLineEdit(pnlFolder);
    edtFolderName->setObjectName("edtFolderName");
    folder->addRow("Folder Name", edtFolderName);
    // Both panels are built for every node, so the track widgets exist for a folder too; Prepare
    // chooses which panel is visible.
    BuildTrackPanel();
    AddDialogButtons(this, layout, 0, [this] { Accept(); });
    Connect();
}

void TfrmTrackOptions::BuildTrackPanel()
{
    auto* form = new QFormLayout(pnlTrack);
    QWidget* p = pnlTrack;
    edtName = new QLineEdit(p);
    edtName->setObjectName("edtName");
    edtName->setMaxLength(kMaxName);
    form->addRow("Name", edtName);
    edtTimeAdd = new QLineEdit(p);
    edtTimeAdd->setObjectName("edtTimeAdd");
    form->addRow("Time+ (Ticks)", edtTimeAdd);
    tbVelAdd = Bar(p, "tbVelAdd", -128, 127);
    tbTune = Bar(p, "tbTune", -128, 127);
    tbVolume = Bar(p, "tbVolume", 0, 127);
    tbPan = Bar(p, "tbPan", 0, 127);
    tbTrackAmp = Bar(p, "tbTrackAmp", 0, 1250);
    form->addRow("Vel+", tbVelAdd);
    form->addRow("Tune", tbTune);
    form->addRow("Vol", tbVolume);
    form->addRow("Pan", tbPan);
    lblGain = new QLabel(p);
    lblGain->setObjectName("lblGain");
    form->addRow("Vel*", tbTrackAmp);
    form->addRow("", lblGain);
    chkDrum = new QCheckBox("Drum track - Excludes notes from global transpose", p);
    chkDrum->setObjectName("chkDrum");
    chkEnabled = new QCheckBox("Enabled - excludes track from playback and editing if not checked", p);
    chkEnabled->setObjectName("chkEnabled");
    form->addRow(chkDrum);
    form->addRow(chkEnabled);
    auto* row = new QVBoxLayout;
    AddToolButtonRow(p, row, {{"btnDefaults", "&Defaults", [this] { Defaults(); }}});
    form->addRow(row);
    cmbPort = Combo(p, "cmbPort");
    cmbChannel = Combo(p, "cmbChannel");
    cmbBank = Combo(p, "cmbBank", true);
    cmbPatch = Combo(p, "cmbPatch", true);
    cmbBankSelect = Combo(p, "cmbBankSelect");
    // The row number is stored as the track's BankSelectMethod, so these entries must keep their
    // order: "Bank Select CC32" is method 2.
    for (const char* method : {"Default (Use Project Or Global Setting)", "Bank Select CC0", "Bank Select CC32",
                               "Bank Select CC0 And CC32", "ProgChange 100..127", "As Defined In Instruments"})
        cmbBankSelect->addItem(method);
    cmbInPort = Combo(p, "cmbInPort");
    cmbInChannel = Combo(p, "cmbInChannel");
    form->addRow("Port", cmbPort);
    form->addRow("Channel", cmbChannel);
    form->addRow("Bank", cmbBank);
    form->addRow("Program/Patch", cmbPatch);
    form->addRow("Bank Select Method", cmbBankSelect);
    form->addRow("MIDI Input Port", cmbInPort);
    form->addRow("MIDI Input Channel", cmbInChannel);
    cmbRecordSource = Combo(p, "cmbRecordSource");
    lblRecordSource = new QLabel("Audio Record Source", p);
    form->addRow(lblRecordSource, cmbRecordSource);
}

void TfrmTrackOptions::Connect()
{
    // Each change reaches the track at once, so the user hears it; none while loading.
    const auto on = [this](auto* sender, auto signal, auto change) {
        connect(sender, signal, this, [this, change](auto value) {
            // A null track means a folder node; the loading check keeps values set by the code
            // from being written back as if the user had chosen them.
            if (Loading() || !track_) return;
            change(*track_, value);
            UpdateLabels();
        });
    };
    on(tbVelAdd, &QSlider::valueChanged, [](TSequencerTrack& t, int v) { t.SetVelAdd(int16_t(v)); });
    on(tbTrackAmp, &QSlider::valueChanged, [](TSequencerTrack& t, int v) { t.SetTrackAmp(int16_t(v)); });
    on(tbTune, &QSlider::valueChanged, [](TSequencerTrack& t, int v) {
        // Sounding notes are stopped while the old transpose still holds, before the new one is
        // set.
        t.TrackAllNotesOff();
        t.SetTransPose(int16_t(v));
    });
    on(tbVolume, &QSlider::valueChanged, [](TSequencerTrack& t, int v) {
        t.SetVolume(int16_t(v));
        SendTrackController(t, v, kVolumeController);
    });
    on(tbPan, &QSlider::valueChanged, [](TSequencerTrack& t, int v) {
        t.SetPan(int16_t(v));
        SendTrackController(t, v, kPanController);
    });
    on(chkDrum, &QCheckBox::toggled, [](TSequencerTrack& t, bool v) { t.SetDrumTrack(v); });
    // Fires for typed text as well as picked rows. Only the patch list is reloaded, since
    // rebuilding the bank box here would replace the text while the user is typing.
    on(cmbBank, &QComboBox::currentTextChanged, [this](TSequencerTrack& t, const QString& text) {
        t.SetBank(BankFromText(text.toStdString()));
        t.SendProgramChange();
        LoadPatches();
    });
    on(cmbPatch, &QComboBox::currentTextChanged, [this](TSequencerTrack& t, const QString& text) {
        // LoadPatches sets this flag along with the list, so typed numbers are read the way the
        // list was built.
        t.SetPatch(PatchFromText(text.toStdString(), oneBasedPatches_));
        t.SendProgramChange();
    });
    on(cmbBankSelect, &QComboBox::currentIndexChanged, [this](TSequencerTrack& t, int index) {
        t.SetBankSelectMethod(uint8_t(index));
        t.SendProgramChange();
        LoadPatches();
    });
    on(cmbChannel, &QComboBox::currentIndexChanged, [this](TSequencerTrack& t, int) {
        t.SetMIDIChannel(ChannelFromItem(cmbChannel->currentText().toStdString()));
        t.SendProgramChange();
        LoadBanks();
        LoadPatches();
    });
    on(cmbPort, &QComboBox::currentIndexChanged, [this](TSequencerTrack& t, int index) {
        t.SetOutputIndex(index);
        t.SendProgramChange();
        // The names may now come from another card, so both lists are rebuilt; LoadBanks and
        // LoadPatches then show the track's own Bank and Patch again.
        LoadBanks();
        LoadPatches();
    });
    // Row 0 is "All MIDI Channels", so the stored index equals the channel number: row 5 is
    // channel 5, whereas in the output box channel 5 is row 4.
    on(cmbInChannel, &QComboBox::currentIndexChanged,
       [](TSequencerTrack& t, int index) { t.SetInChannel(int16_t(index)); });
    on(cmbInPort, &QComboBox::currentIndexChanged, [](TSequencerTrack& t, int index) { t.SetInPortIndex(index); });
    on(cmbRecordSource, &QComboBox::currentIndexChanged, [](TSequencerTrack& t, int index) {
        if (t.Tracks()) t.Tracks()->SetRecordSourceIndex(t, int16_t(index));
    });
}

void TfrmTrackOptions::Prepare()
{
    // Filling the boxes and moving the sliders emits the same signals as a user's change; without
    // the raised count the handlers would write half-loaded values, such as the first port, into
    // the track.
    ++loading_;
    pnlTrack->setVisible(track_ != nullptr);
    pnlFolder->setVisible(track_ == nullptr);
    if (!track_) {
        std::string name;
        node_.GetName(name);
        edtFolderName->setText(ToQString(name));
        // This early return must lower the count itself, or Accept would refuse to close the
        // dialog.
        --loading_;
        return;
    }
    TSequencerTrack& t = *track_;
    std::vector<std::string> channels, inChannels{"All MIDI Channels"}, names;
    for (int c = 1; c <= kChannels; ++c) {
        channels.push_back(std::to_string(c));
        inChannels.push_back(std::to_string(c));
    }
    Fill(cmbChannel, channels);
    Fill(cmbInChannel, inChannels);
    t.GetOutputNames(names);
    Fill(cmbPort, names);
    t.GetInPortNames(names);
    Fill(cmbInPort, names);
    tbVelAdd->setValue(t.VelAdd);
    tbTune->setValue(t.TransPose);
    tbVolume->setValue(t.Volume);
    tbPan->setValue(t.Pan);
    tbTrackAmp->setValue(t.TrackAmp);
    edtName->setText(ToQString(t.Name));
    edtTimeAdd->setText(QString::number(t.TimeAdd));
    // A stored index outside the list shows the first row, but the track keeps its own value
    // because the handlers are muted.
    Select(cmbChannel, t.MIDIChannel);
    Select(cmbInChannel, t.InChannel);
    Select(cmbPort, t.GetOutputIndex());
    Select(cmbInPort, t.GetInPortIndex());
    chkDrum->setChecked(t.DrumTrack != 0);
    chkEnabled->setChecked(t.Enabled != 0);
    Select(cmbBankSelect, t.BankSelectMethod);
    LoadPatches();
    LoadBanks();
    LoadRecordSource();
    --loading_;
    // Needed once by hand, as the muted handlers skipped it.
    UpdateLabels();
}

void TfrmTrackOptions::LoadBanks()
{
    if (!track_) return;
    // Clearing the box changes its text, and an unmuted handler would parse that as a new bank and
    // send it out.
    ++loading_;
    cmbBank->clear();
    const auto banks = WithTrackNames(*track_, [this](const song::NameSources& from) {
        return TrackBankChoices(*track_, from);
    });
    for (const std::string& item : banks)
        cmbBank->addItem(ToQString(item));
    // Comes after the items, because adding the first item to an empty box makes it current and
    // would show that bank instead of the track's.
    cmbBank->setEditText(ToQString(BankText(track_->Bank)));
    --loading_;
}

void TfrmTrackOptions::LoadPatches()
{
    if (!track_) return;
    ++loading_;
    const PatchChoices choices = WithTrackNames(*track_, [this](const song::NameSources& from) {
        return TrackPatchChoices(*track_, from);
    });
    oneBasedPatches_ = choices.OneBased;
    cmbPatch->clear();
    for (const std::string& item : choices.Items)
        cmbPatch->addItem(ToQString(item));
    // When the list has no row for the patch, the box shows its number, or kNoPatchText for a
    // negative one; a patch of 5 then reads "5".
    const int16_t patch = track_->Patch;
    if (choices.Selected >= 0)
        cmbPatch->setCurrentIndex(choices.Selected);
    else
        cmbPatch->setEditText(patch < 0 ? QString(kNoPatchText) : QString::number(patch));
    --loading_;
}

void TfrmTrackOptions::LoadRecordSource()
{
    // Called only from Prepare, past its folder check, so track_ is set and the handlers are
    // muted.
    const bool shown = track_->IsAudioChannelTrack();
    cmbRecordSource->setVisible(shown);
    lblRecordSource->setVisible(shown);
    if (!shown) return;
    // Runs before RecordSources is read, so the rows match the rebuilt list; row 0 is the default
    // and the first source is row 1.
    RebuildRecordSources();
    std::vector<std::string> items{"Use Default Audio Source"};
    for (const TXRecordSource& source : RecordSources)
        items.push_back(source.Name);
    Fill(cmbRecordSource, items);
    // A source list that shrank since leaves the track on the default source.
    const int16_t index = int16_t(ChooserStart(track_->InputSource, RecordSources));
    if (track_->Tracks()) track_->Tracks()->SetRecordSourceIndex(*track_, index);
    cmbRecordSource->setCurrentIndex(index);
}

void TfrmTrackOptions::UpdateLabels()
{
    if (track_) lblGain->setText(ToQString(GainText(track_->AmpFactor)));
}

void TfrmTrackOptions::Defaults()
{
    // Outside loading, each setter that moves a slider or the drum box triggers its handler, which
    // writes the track at once. Name, port, channel, bank, patch and the enabled flag stay as they
    // are.
    tbPan->setValue(64);
    tbVolume->setValue(100);
    tbTune->setValue(0);
    tbVelAdd->setValue(0);
    edtTimeAdd->setText("0");
    chkDrum->setChecked(false);
    tbTrackAmp->setValue(kUnityTrackAmp);
    if (!track_) return;
    // The handlers run even where a value did not move, so both controllers go out.
    SendTrackController(*track_, track_->Pan, kPanController);
    SendTrackController(*track_, track_->Volume, kVolumeController);
    // The time field has no handler, so its 0 is stored here rather than waiting for Accept.
    track_->SetTimeAdd(TimeAddFromText(edtTimeAdd->text().toStdString()));
}

void TfrmTrackOptions::Accept()
{
    if (Loading()) return;
    if (track_) {
        track_->TrackAllNotesOff();
        track_->SetName(fnd::TrimBlanks(edtName->text().toStdString()).substr(0, kMaxName));
        track_->SetEnabled(chkEnabled->isChecked());
        track_->SetTimeAdd(TimeAddFromText(edtTimeAdd->text().toStdString()));
    } else {
        node_.SetName(fnd::TrimBlanks(edtFolderName->text().toStdString()).substr(0, kMaxName));
    }
    SetModalResult(mrOk);
}

bool tools::RunTrackParamsDialog(TTrackObject& node)
{
    auto* seq = dynamic_cast<TSequencer*>(node.Sequencer());
    // Without a sequencer or a TTrackMaster the dialog still runs, only with no undo step.
    TTrackMaster* master = seq ? dynamic_cast<TTrackMaster*>(seq->Master()) : nullptr;
    // Opened before the dialog because the handlers change the track while it is on screen.
    auto step = master ? master->BeginUndo("Edit Track Settings", kUndoTrackSettings) : nullptr;
    TMemoryStream before;
    // Taken before Prepare, which can already reset the record source; such a reset then counts as
    // a change.
    node.SaveToStream(before);
    auto form = std::make_unique<TfrmTrackOptions>(node);
    form->Prepare();
    if (form->ShowModal() != mrOk) return false;
    TMemoryStream after;
    node.SaveToStream(after);
    // Ok without a change leaves no step behind.
    if (master && after.Bytes() != before.Bytes()) master->EndUndo(std::move(step));
    return true;
}

void tools::InstallTrackParamsDialog() { song::Launcher().ExecuteTrackParamsDialog = RunTrackParamsDialog; }
