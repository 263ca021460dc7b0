#pragma once

#include <memory>
#include <string>

#include <QtWidgets/QFileDialog>

#include "platform/user_interface.h"

class QMenu;
class TQuickButtonX;
class TQuickCheckBox;
class TQuickPanel;
struct TSoundEngineClient;

namespace files {
class MediaPreview;
} // namespace files

// The program's open dialog: a side panel pops up the recent and the favourite folders.
// The folder of the last file selected is remembered when the dialog closes, even on Cancel.
class TOpenXDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenXDialog(QWidget* parent = nullptr);
    ~TOpenXDialog() override;

    // True when the user chose a file.
    bool Execute();
    void ShowRecentFolders();
    void ShowFavouriteFolders();
    void FavouriteCommand(int tag);
    void NavigateToFolder(const std::string& folder);
    // Test seam: the file the dialog last took, for the dialog tests.
    const std::string& LastFileName() const { return lastFileName_; }

    TQuickPanel* XMainPanel;
    TQuickPanel* XCmdPanel;
    TQuickButtonX* RecentFolderBtn;
    TQuickButtonX* FavFolderBtn;
    // The popup menu the two buttons fill.
    QMenu* Popup;

protected:
    virtual void DoSelectionChange(const QString& path);
    virtual void DoClose();

private:
    std::string lastFileName_;
};

class TSaveXDialog : public TOpenXDialog {
    Q_OBJECT
public:
    explicit TSaveXDialog(QWidget* parent = nullptr);
};

// The open dialog with a preview of the selected file, played through the sound engine.
class TOpenMediaDialog : public TOpenXDialog {
    Q_OBJECT
public:
    // Without a client, the program's preview client (files::SetPreviewEngineClient); without
    // either the preview stays off.
    explicit TOpenMediaDialog(QWidget* parent = nullptr, TSoundEngineClient* client = nullptr);
    ~TOpenMediaDialog() override;

    void PlayClick();
    void StopClick();
    void AutoPlayClick();
    // Test seam: the dialog's preview player, for the preview tests.
    files::MediaPreview& Preview() { return *preview_; }

    TQuickPanel* PaintPanel;
    TQuickButtonX* PlayButton;
    TQuickButtonX* StopButton;
    TQuickCheckBox* Autplay;

protected:
    void DoSelectionChange(const QString& path) override;
    void DoClose() override;

private:
    std::unique_ptr<files::MediaPreview> preview_;
};

class TSaveMediaDialog : public TOpenMediaDialog {
    Q_OBJECT
public:
    explicit TSaveMediaDialog(QWidget* parent = nullptr, TSoundEngineClient* client = nullptr);
};

namespace files {

// The program's file chooser: the open or save dialog above with the options' title, filter,
// folder and checks, with the media preview when the filter offers audio files; true with the
// chosen name.
bool ChooseFileInExtendedDialog(const plat::FileDialogOptions& options, std::string& fileName, bool save);
// Makes every open and save question of the program use it.
void InstallExtendedFileDialogs();

} // namespace files
