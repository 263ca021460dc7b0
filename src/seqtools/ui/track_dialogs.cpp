/*
 * Runs two modal dialogs and hands their choices back to the song code through installable hooks.
 * Each Execute function builds a fresh form, calls Prepare to load the lists and stored settings,
 * shows it, and copies Choice out only when the result is mrOk. The Accept methods write the
 * settings back, so a cancelled dialog leaves both the settings and the caller's choice as they
 * were. In the freeze list a row's position is the track's index, and in the folder list it gives
 * the folder number, so both lists must keep the song's order.
 */
#include "seqtools/ui/track_dialogs.h"

#include <memory>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "playback/track_freezing.h"
#include "seqtools/ui/dialog_parts.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "widgets/ui/quick_buttons.h"

namespace {

// Position of 44100 in FreezeSampleRates, used when the stored index is missing or out of range.
constexpr int32_t kDefaultRateIndex = 2;
constexpr int32_t kToolButtonWidth = 120;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QCheckBox* Check(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

const std::vector<std::string>& tools::FreezeSampleRates()
{
    // The settings store a position in this list, not a rate, so the order matters: a new entry at
    // the front would turn a stored 2 from 44100 into 22050.
    static const std::vector<std::string> rates = {"11025", "22050", "44100", "48000", "96000", "192000"};
    return rates;
}

std::string tools::FreezeLine(const std::string& name, bool frozen, bool empty)
{
    // Both notes can follow one name: " Bass ", frozen and empty, gives "Bass ( Already Frozen ) (
    // Track is empty )".
    std::string line = fnd::TrimBlanks(name);
    if (frozen) line += " ( Already Frozen )";
    if (empty) line += " ( Track is empty )";
    return line;
}

// ---- Freeze Tracks ----

TfrmOfflineTracks::TfrmOfflineTracks(TSequencer& sequencer, QWidget* parent) : TQuickForm(parent), seq_(sequencer)
{
    setWindowTitle("Freeze Tracks");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select tracks to freeze...", this));
    lstTracks = new QListWidget(this);
    lstTracks->setObjectName("lstTracks");
    // In this mode a plain click toggles one row and leaves the others as they are.
    lstTracks->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(lstTracks);
    auto* row = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        std::function<void()> run;
    } buttons[] = {
        {"btnSolo", "Select Solo Tracks", [this] { SelectSolo(); }},
        {"btnAll", "Select All Tracks", [this] { SelectAll(true); }},
        {"btnNone", "Select No Tracks", [this] { SelectAll(false); }},
    };
    for (const auto& b : buttons) {
        auto* button = kit::MakeQuickButtonX(this, b.name, b.caption, kToolButtonWidth);
        // The action is copied into the button because the local array is gone once the
        // constructor returns.
        button->OnClick = [run = b.run](kit::QuickButtonBase&) { run(); };
        row->addWidget(button);
    }
    layout->addLayout(row);
    layout->addWidget(new QLabel("OFFLINE FILE FORMAT", this));
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel("Samplerate", this));
    cmbSampleRate = new QComboBox(this);
    cmbSampleRate->setObjectName("cmbSampleRate");
    for (const std::string& r : tools::FreezeSampleRates())
        cmbSampleRate->addItem(Q(r));
    rateRow->addWidget(cmbSampleRate);
    rateRow->addWidget(new QLabel("Use same samplerate as project for nearest sound match", this));
    layout->addLayout(rateRow);
    chkFloat = Check(this, "chkFloat", "Freeze as 32 Bit Float (best quality, uses more disk space)");
    layout->addWidget(chkFloat);
    tools::AddDialogButtons(this, layout, tools::kFreezeHelpContext, [this] { Accept(); });
}

void TfrmOfflineTracks::Prepare(int32_t preselect)
{
    const int32_t rates = int32_t(tools::FreezeSampleRates().size());
    const int32_t index = IniReadInt(tools::kFreezeSection, "SAMPLERATE", kDefaultRateIndex);
    // A stored index such as 9 or -1 falls back to 44100 instead of leaving the box without a
    // selection.
    cmbSampleRate->setCurrentIndex(index >= 0 && index < rates ? index : kDefaultRateIndex);
    chkFloat->setChecked(IniReadBool(tools::kFreezeSection, "FLOAT", false));
    lstTracks->clear();
    TSequencerTracks& tracks = seq_.Tracks();
    // Frozen and empty tracks are listed too, since skipping one would shift the later rows away
    // from their track indexes.
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        const TSequencerTrack& t = *tracks.GetTrack(i);
        std::string name;
        t.GetName(name);
        lstTracks->addItem(Q(tools::FreezeLine(name, t.OfflineTrack() != nullptr, t.Clips.Count() == 0)));
    }
    // An index outside the list, -1 included, preselects nothing.
    if (preselect >= 0 && preselect < lstTracks->count()) lstTracks->item(preselect)->setSelected(true);
}

// Makes the selection match the solo flags exactly: rows of tracks without solo are deselected, so
// a song with no solo track ends with nothing selected and a message.
void TfrmOfflineTracks::SelectSolo()
{
    TSequencerTracks& tracks = seq_.Tracks();
    bool any = false;
    // Bounded by both counts, as the list was filled in Prepare while the tracks are read now.
    for (int32_t i = 0; i < tracks.Count() && i < lstTracks->count(); ++i) {
        const bool solo = tracks.GetTrack(i)->Solo != 0;
        lstTracks->item(i)->setSelected(solo);
        any = any || solo;
    }
    if (!any) ShowInfoMessage("No tracks are set as SOLO in the song.");
}

void TfrmOfflineTracks::SelectAll(bool selected)
{
    for (int32_t i = 0; i < lstTracks->count(); ++i)
        lstTracks->item(i)->setSelected(selected);
}

// Reads the result from the widgets: selected rows become ascending track indexes, and the rate
// comes from the box's text, so row 3 yields 48000.
TFreezeTracksChoice TfrmOfflineTracks::Choice() const
{
    TFreezeTracksChoice c;
    for (int32_t i = 0; i < lstTracks->count(); ++i)
        if (lstTracks->item(i)->isSelected()) c.Tracks.push_back(i);
    c.SampleRate = SafeStrToInt(cmbSampleRate->currentText().toStdString());
    c.Float = chkFloat->isChecked();
    return c;
}

void TfrmOfflineTracks::Accept()
{
    // The dialog stays open and no setting is written while nothing is selected.
    if (lstTracks->selectedItems().isEmpty()) {
        ShowInfoMessage("Please choose at least one track...");
        return;
    }
    IniWriteInt(tools::kFreezeSection, "SAMPLERATE", cmbSampleRate->currentIndex());
    IniWriteBool(tools::kFreezeSection, "FLOAT", chkFloat->isChecked());
    SetModalResult(mrOk);
}

bool ExecuteFreezeTracksDialog(TSequencer& sequencer, int32_t preselect, TFreezeTracksChoice& choice)
{
    auto form = std::make_unique<TfrmOfflineTracks>(sequencer);
    form->Prepare(preselect);
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice();
    return true;
}

// ---- New Plugin Track ----

TfrmNewPluginTrack::TfrmNewPluginTrack(TTrackMaster& master, QWidget* parent) : TQuickForm(parent), master_(master)
{
    setWindowTitle("New Plugin Track...");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("In order to automate and record events for a plugin, it must have a track.", this));
    layout->addWidget(new QLabel("In Track Folder", this));
    cmbFolder = new QComboBox(this);
    cmbFolder->setObjectName("cmbFolder");
    layout->addWidget(cmbFolder);
    chkInsertAtEnd = Check(this, "chkInsertAtEnd", "Insert track at end of folder");
    chkShowEveryTime = Check(this, "chkShowEveryTime", "Show these options every time...");
    layout->addWidget(chkInsertAtEnd);
    layout->addWidget(chkShowEveryTime);
    tools::AddDialogButtons(
        this, layout, 0, [this] { Accept(); }, "&Ok", "&Cancel", "&Help");
}

void TfrmNewPluginTrack::Prepare()
{
    chkShowEveryTime->setChecked(IniReadBool(tools::kNewTracksSection, "SHOWEVERYTIME", true));
    chkInsertAtEnd->setChecked(IniReadBool(tools::kNewTrackSection, "INSERTATEND", false));
    std::vector<std::string> folders;
    // The order ListFolders gives is kept, as Choice derives the folder number from the row alone.
    master_.ListFolders(folders);
    cmbFolder->clear();
    for (const std::string& f : folders)
        cmbFolder->addItem(Q(f));
    cmbFolder->setCurrentIndex(0);
}

song::NewPluginTrackChoice TfrmNewPluginTrack::Choice() const
{
    song::NewPluginTrackChoice c;
    // The folders are numbered from 1, the master's row first.
    c.FolderNumber = cmbFolder->currentIndex() + 1;
    c.AtEndOfFolder = chkInsertAtEnd->isChecked();
    return c;
}

void TfrmNewPluginTrack::Accept()
{
    // Only the settings carry this flag; Choice does not report it to the caller.
    IniWriteBool(tools::kNewTracksSection, "SHOWEVERYTIME", chkShowEveryTime->isChecked());
    IniWriteBool(tools::kNewTrackSection, "INSERTATEND", chkInsertAtEnd->isChecked());
    SetModalResult(mrOk);
}

bool ExecuteNewPluginTrackDialog(TTrackMaster& master, song::NewPluginTrackChoice& choice)
{
    auto form = std::make_unique<TfrmNewPluginTrack>(master);
    form->Prepare();
    if (form->ShowModal() != mrOk) return false;
    choice = form->Choice();
    return true;
}

void tools::InstallNewPluginTrackDialog(TSequencerTracks& tracks, TTrackMaster& master)
{
    // The master is captured by reference and must outlive this hook; the folder list is read from
    // it anew at each call.
    tracks.OnNewPluginTrackDialog = [&master](song::NewPluginTrackChoice& choice) {
        return ExecuteNewPluginTrackDialog(master, choice);
    };
}

void tools::InstallFreezeTracksDialog() { song::FreezingHooks().FreezeDialog = &ExecuteFreezeTracksDialog; }
