#pragma once

#include <string>

#include "widgets/ui/kit_form.h"

class QListWidget;
class TQuickButtonX;
class TQuickComboBox;
class TQuickLabel;
class TQuickPanel;

// Lets the user pick a folder: mounted volumes, the folder's path and subfolders, and the
// files in it that match a mask.
class TAForm_SelDir : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_SelDir(QWidget* parent = nullptr);

    // Opens a folder; a missing one opens its nearest existing parent.
    void SetDirectory(const std::string& folder);
    const std::string& Directory() const { return directory_; }
    // File masks separated by ';' ("*.wav;*.aif"); empty shows every file.
    void SetMask(const std::string& mask);

    TQuickPanel* QuickPanel1;
    TQuickLabel* DirLabel;
    QListWidget* DirectoryListBox1;
    TQuickComboBox* DriveComboBox1;
    QListWidget* FileListBox1;
    TQuickButtonX* Button1;
    TQuickButtonX* Button2;

    void Button1Click() { SetModalResult(mrOk); }
    void Button2Click() { SetModalResult(mrCancel); }

private:
    void FillFolders();
    void FillFiles();

    std::string directory_;
    std::string mask_;
};

// The select-directory window while it is shown; nullptr otherwise.
extern TAForm_SelDir* AForm_SelDir;

// Shows the select-directory window on Folder with the file list filtered by Mask; on OK
// stores the chosen folder and returns true, otherwise leaves Folder unchanged.
bool SelectFolderWithMask(std::string& folder, const std::string& mask);

namespace kit {

// Makes the folder utilities ask through SelectFolderWithMask.
void InstallFolderWithMaskChooser();

} // namespace kit
