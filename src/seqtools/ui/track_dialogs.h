#pragma once

// Two small dialogs of the arrangement: choosing tracks to freeze and where a new plug-in's
// track goes.

#include <cstdint>
#include <string>
#include <vector>

#include "song/freeze_choice.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class TSequencer;
class TSequencerTracks;
class TTrackMaster;
namespace song {
struct NewPluginTrackChoice;
}

namespace tools {
inline constexpr const char* kFreezeSection = "OFFLINETRACKSDLG";
inline constexpr int32_t kFreezeHelpContext = 4116;
// "NEWPLUGINTRACKDLG" holds INSERTATEND and "NEWPLUGINTRACKSDLG" SHOWEVERYTIME: stored
// settings use both names.
inline constexpr const char* kNewTrackSection = "NEWPLUGINTRACKDLG";
inline constexpr const char* kNewTracksSection = "NEWPLUGINTRACKSDLG";
// The sample-rate list's texts; the stored index 2 is 44100.
const std::vector<std::string>& FreezeSampleRates();
// The list line of a track: its name, and whether it is frozen or has nothing to freeze.
std::string FreezeLine(const std::string& name, bool frozen, bool empty);
} // namespace tools

class TfrmOfflineTracks : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmOfflineTracks(TSequencer& sequencer, QWidget* parent = nullptr);
    // Fills the list and the format from the song and the settings; preselect: a track index
    // or -1.
    void Prepare(int32_t preselect);
    TFreezeTracksChoice Choice() const;

    QListWidget* lstTracks = nullptr;
    QComboBox* cmbSampleRate = nullptr;
    QCheckBox* chkFloat = nullptr;

private:
    void SelectSolo();
    void SelectAll(bool selected);
    void Accept();
    TSequencer& seq_;
};

class TfrmNewPluginTrack : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmNewPluginTrack(TTrackMaster& master, QWidget* parent = nullptr);
    void Prepare();
    song::NewPluginTrackChoice Choice() const;

    QComboBox* cmbFolder = nullptr;
    QCheckBox* chkInsertAtEnd = nullptr;
    QCheckBox* chkShowEveryTime = nullptr;

private:
    void Accept();
    TTrackMaster& master_;
};

bool ExecuteFreezeTracksDialog(TSequencer& sequencer, int32_t preselect, TFreezeTracksChoice& choice);
bool ExecuteNewPluginTrackDialog(TTrackMaster& master, song::NewPluginTrackChoice& choice);

namespace tools {
// The song's track list asks this dialog where a new plug-in's track goes.
void InstallNewPluginTrackDialog(TSequencerTracks& tracks, TTrackMaster& master);
// The freeze command asks this dialog which tracks to freeze.
void InstallFreezeTracksDialog();
} // namespace tools
