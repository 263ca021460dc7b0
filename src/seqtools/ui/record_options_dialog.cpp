/*
 * Runs the modal dialog that edits the shared record settings. ExecuteRecordOptionsDialog puts the
 * caller's folder into those settings, Prepare copies settings and sources into the controls, and
 * Record gathers the controls into a RecordChoices for StoreRecordChoices. Prepare must run before
 * the form is shown, because the constructor leaves the source list empty. The sources are copied
 * into sources_, so that the list rows, the latency rule and the storing work from the same list.
 */
#include "seqtools/ui/record_options_dialog.h"

#include <memory>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/track_master.h"

using plat::qt::ToQString;
using namespace tools;

namespace {

constexpr int32_t kRecordOptionsHelp = 4119;

// An empty item list is allowed: cmbSource is made that way and filled in Prepare. With items, Qt
// makes row 0 current on the first addItem.
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* item : items)
        box->addItem(item);
    return box;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// A stored index outside the list shows its first row.
void SelectStored(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0); }

} // namespace

TfrmRecordOptions::TfrmRecordOptions(bool hasSoundInput, QWidget* parent)
    : TQuickForm(parent), hasSoundInput_(hasSoundInput)
{
    setWindowTitle("Record Audio To Sequencer Track Options...");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cmbSource = Combo(this, "cmbSource", {});
    // The settings are matched to these lists by row number and not by text, so the order of the
    // items must be kept: "16" is row 2 of cmbBits and is passed on as Bits 2.
    cmbChannels = Combo(this, "cmbChannels", {"Same As Input Source", "Mono", "Stereo"});
    cmbBits = Combo(this, "cmbBits", {"Same As Input Source", "8", "16", "32 Bit Integer", "32 Bit Floating Point"});
    form->addRow("Default Source", cmbSource);
    form->addRow("Channels", cmbChannels);
    form->addRow("Bits", cmbBits);
    layout->addLayout(form);
    chkNormalize = Check(this, "chkNormalize", "Normalize after recording");
    chkLatency =
        Check(this, "chkLatency", "Adjust for audio latency if recording from synth plugin source ( ie SoundIn )");
    chkResetSource = Check(this, "chkResetSource",
                           "Reset any \"Record Source\" settings for the tracks (Use Default Source For All Tracks)");
    for (QCheckBox* box : {chkNormalize, chkLatency, chkResetSource})
        layout->addWidget(box);
    auto* names = new QFormLayout;
    cmbPrefixOption = Combo(this, "cmbPrefixOption", {"Use Project Filename", "Use Track Name", "Use Generic Prefix"});
    edtPrefix = new QLineEdit(kDefaultPrefix, this);
    edtPrefix->setObjectName("edtPrefix");
    edtFolder = new QLineEdit(this);
    edtFolder->setObjectName("edtFolder");
    names->addRow("Recorded Audio Filenames", cmbPrefixOption);
    names->addRow("Generic Prefix", edtPrefix);
    names->addRow("File Recording Directory", edtFolder);
    layout->addLayout(names);
    AddToolButtonRow(this, layout,
                     {{"btnChooseFolder", "Choose Record Folder...", [this] {
                           // ChooseFolder gets a local copy, which reaches the edit field only
                           // when it returns true.
                           std::string folder = edtFolder->text().toStdString();
                           if (plat::CurrentUserInterface().ChooseFolder("Choose Record Folder...", folder))
                               edtFolder->setText(ToQString(folder));
                       }}});
    connect(cmbSource, &QComboBox::currentIndexChanged, this,
            [this](int item) { chkLatency->setVisible(LatencyOptionShown(hasSoundInput_, item, sources_)); });
    AddDialogButtons(
        this, layout, kRecordOptionsHelp, [this] { Record(); }, "&Record...");
}

void TfrmRecordOptions::Prepare()
{
    RebuildRecordSources();
    sources_ = RecordSources;
    const AudioRecordSettings& s = RecordSettings();
    // Signals stay off while the list is rebuilt, since clear and the first addItem change the
    // current row and would run the latency slot on a half-filled list. The last line of this
    // method sets the visibility instead.
    cmbSource->blockSignals(true);
    cmbSource->clear();
    for (const std::string& item : RecordSourceItems(sources_))
        cmbSource->addItem(ToQString(item));
    // s refers to the same settings object, so the next line already reads the index returned by
    // ChooserStart.
    RecordSettings().DefaultSourceIndex = ChooserStart(s.DefaultSourceIndex, sources_);
    cmbSource->setCurrentIndex(s.DefaultSourceIndex);
    cmbSource->blockSignals(false);
    SelectStored(cmbPrefixOption, s.PrefixOption);
    edtPrefix->setText(ToQString(s.Prefix));
    edtFolder->setText(ToQString(s.RecordFolder));
    SelectStored(cmbBits, s.Bits);
    SelectStored(cmbChannels, s.Channels);
    chkNormalize->setChecked(s.Normalize);
    chkResetSource->setChecked(s.ResetRecordSource);
    chkLatency->setChecked(s.AdjustPluginLatency);
    chkLatency->setVisible(LatencyOptionShown(hasSoundInput_, cmbSource->currentIndex(), sources_));
}

void TfrmRecordOptions::Record()
{
    RecordChoices c;
    c.SourceItem = cmbSource->currentIndex();
    c.Folder = edtFolder->text().toStdString();
    c.Prefix = edtPrefix->text().toStdString();
    // These three lists have fixed items and Prepare selects a valid row in each, so the index is
    // not -1 and fits a byte.
    c.PrefixOption = uint8_t(cmbPrefixOption->currentIndex());
    c.Channels = uint8_t(cmbChannels->currentIndex());
    c.Bits = uint8_t(cmbBits->currentIndex());
    c.Normalize = chkNormalize->isChecked();
    c.ResetRecordSource = chkResetSource->isChecked();
    // isHidden reports the box's own state; isVisible would also be false whenever the form itself
    // is not on screen.
    c.LatencyShown = !chkLatency->isHidden();
    c.AdjustPluginLatency = chkLatency->isChecked();
    StoreRecordChoices(c, sources_);
    SetModalResult(mrOk);
}

bool tools::ExecuteRecordOptionsDialog(std::string& folder, bool hasSoundInput)
{
    // Set before Prepare, which fills the folder field from the settings. On cancel the function
    // returns false and leaves the caller's folder unchanged.
    RecordSettings().RecordFolder = folder;
    auto form = std::make_unique<TfrmRecordOptions>(hasSoundInput);
    form->Prepare();
    if (form->ShowModal() != mrOk) return false;
    folder = RecordSettings().RecordFolder;
    return true;
}

void tools::InstallRecordOptionsDialog(TTrackMaster& master) { master.OnRecordOptions = ExecuteRecordOptionsDialog; }
