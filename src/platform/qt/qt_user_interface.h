#pragma once

#include <string>
#include <vector>

#include "platform/user_interface.h"

class QFileDialog;
class QWidget;

namespace plat::qt {

// The Qt side of the user-interface service: file, folder and colour choosers, the link
// opener and picture decoding. The message box, text query and progress dialog are the
// widget kit's, supplied by its subclass.
class QtUserInterface : public UserInterface {
public:
    bool ChooseOpenFile(const FileDialogOptions& options, std::string& fileName) override;
    bool ChooseSaveFile(const FileDialogOptions& options, std::string& fileName) override;
    bool ChooseFolder(const std::string& caption, std::string& folder) override;
    bool ChooseColour(TColor& colour) override;
    bool OpenUrl(const std::string& url) override;
    bool DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap) override;
};

// "Text|*.txt|All|*.*" to Qt's "Text (*.txt);;All (*.*)".
std::string ToQtFilter(const std::string& filter);
// Sets a file dialog up for the question: title, folder, filter, the open or save checks and
// the name to start with. The dialog of every chooser, plain or the program's own.
void SetUpFileDialog(QFileDialog& dialog, const FileDialogOptions& options, bool save, const std::string& fileName);
// The window a chooser stands on: the modal dialog or window the user works in.
QWidget* ChooserOwner();

} // namespace plat::qt
