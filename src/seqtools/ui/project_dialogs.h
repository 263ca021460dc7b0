#pragma once

// The song's "Project Settings" and "New Project" dialogs.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "seqtools/project_settings_fields.h"
#include "widgets/ui/kit_form.h"

class QListWidget;
class QWidget;
class TSequencer;

class TAForm_ProjSettings : public TQuickForm {
    Q_OBJECT
public:
    TAForm_ProjSettings(TProjectSettings& record, std::string defaultFile, QWidget* parent = nullptr);
    // The widget of a control, found by its object name in the field table.
    QWidget* Control(tools::PsetIndex index) const { return controls_[size_t(index)]; }
    tools::ProjectSettingsModel Model;

private:
    void ShowValues();
    void ReadValues();
    std::array<QWidget*, tools::psCount> controls_{};
};

class TAForm_NewSong : public TQuickForm {
    Q_OBJECT
public:
    // The user's templates, and beside them those shipped with the program in its folders.
    explicit TAForm_NewSong(const std::string& templateFolder, const std::vector<std::string>& shippedFolders = {},
                            QWidget* parent = nullptr);
    std::string Result;
    QListWidget* lstTemplates = nullptr;

private:
    void Accept();
    std::vector<std::string> templates_;
};

bool ExecuteProjectSettingsDialog(TProjectSettings& record, TSequencer& sequencer);
bool ExecuteNewSongDialog(std::string& name);

namespace tools {
// Fills the song's hooks of both dialogs.
void InstallProjectDialogs(TSequencer& sequencer);
} // namespace tools
