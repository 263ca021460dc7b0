#pragma once

// Two song dialogs: "Insert Program Change" (time, bank and patch of a new program change in
// a clip) and "Project Information" (the song's descriptive texts, notes and statistics).

#include <memory>

#include <QtWidgets/QWidget>

#include "seqtools/project_info.h"
#include "seqtools/song_time_link.h"
#include "song/track_names.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TSequencer;
class TTimeEdit;
class TTrackClip;

class TAForm_ProgramChange : public TQuickForm {
    Q_OBJECT
public:
    TAForm_ProgramChange(TSequencer& sequencer, TTrackClip& clip, QWidget* parent = nullptr);
    ~TAForm_ProgramChange() override;
    // The time (negative: the clip's position) and the track's bank and patch names.
    void Prepare(int32_t time, const song::NameSources& names);

    int32_t Time();
    int32_t Bank() const;
    int32_t Patch() const;

    TTimeEdit* edtTime = nullptr;
    QComboBox* cbBank = nullptr;
    QComboBox* cbPatch = nullptr;

private:
    void FillPatches();
    void SetTime(int32_t tick);
    std::unique_ptr<tools::SongTimeLink> link_;
    TTrackClip& clip_;
    song::NameSources names_;
};

class TAForm_ProjectInfo : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_ProjectInfo(TSequencer& sequencer, QWidget* parent = nullptr);
    void Prepare();
    // Ok: the controls into the song.
    void StoreInfo();

    tools::ProjectInfo Model;
    QTabWidget* Pages = nullptr;
    QPlainTextEdit* memNotes = nullptr;
    QCheckBox* chkShowOnLoad = nullptr;
    QCheckBox* chkNeverShow = nullptr;
    QComboBox* cbCountry = nullptr;
    // The edit of an information field.
    QLineEdit* Edit(int32_t field) const;

private:
    void ReadNotes();
    void ShowNotes();
    QWidget* statistics_ = nullptr;
};

namespace tools {
// The song's "Insert Program Change" entry: true with the choice on Ok.
bool RunProgramChangeDialog(TSequencer& sequencer, TTrackClip& clip, int32_t& time, int32_t& bank, int32_t& patch);
// The song's "Project Information" dialog: true after Ok.
bool RunProjectInfoDialog(TSequencer& sequencer);
// Where a track's names come from: the program's instrument definitions and port map.
song::NameSources ProgramNameSources(const TTrackClip& clip);
} // namespace tools
