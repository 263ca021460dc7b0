/*
 * Answers the program's requests for files, folders, colours, links and pictures with Qt's dialogs
 * and image readers. The choosers run modally and write to the caller's variable only after a
 * choice, so a cancelled one returns false and leaves it unchanged. Opening and saving share one
 * set-up routine, and strings are converted on the way in and out.
 */
#include "platform/qt/qt_user_interface.h"

#include <cstring>

#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>

#include "platform/canvas.h"
#include "platform/qt/qt_canvas.h"
#include "platform/process.h"
#include "platform/qt/qt_strings.h"

namespace plat::qt {

// Turns pairs of label and patterns split by "|" into Qt's form: "Text|*.txt;*.log|All|*" becomes
// "Text (*.txt *.log);;All (*)".
std::string ToQtFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last part has no "|" after it and would be lost without this.
    parts.push_back(cur);
    std::string out;
    // Stepping in pairs leaves out a final label that has no patterns.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += parts[i] + " (" + patterns + ")";
    }
    return out;
}

// Stands on the modal dialog or window the user works in, so that a chooser asked for from a
// window that stays on top is not hidden behind it.
QWidget* ChooserOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

void SetUpFileDialog(QFileDialog& dialog, const FileDialogOptions& options, bool save, const std::string& fileName)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(ToQString(options.title));
    if (!options.initialDir.empty()) dialog.setDirectory(ToQString(options.initialDir));
    if (!options.filter.empty()) dialog.setNameFilter(ToQString(ToQtFilter(options.filter)));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's option is the negative of ours, hence the inversion.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
        if (!options.defaultExt.empty()) dialog.setDefaultSuffix(ToQString(options.defaultExt));
        // A bare name takes the extension of the file type chosen, not always the first type's.
        QFileDialog* d = &dialog;
        // Using the dialog as context ends the connection together with the dialog.
        QObject::connect(d, &QFileDialog::filterSelected, d, [d](const QString& Filter) {
            const qsizetype open = Filter.lastIndexOf('(');
            const QString pattern = Filter.mid(open + 1).chopped(1).trimmed();
            // Only a single plain pattern sets the suffix: "Text (*.txt)" gives "txt". With
            // "(*.txt *.log)" or "(*)" there is no one extension to take, so the previous suffix
            // stays.
            if (open >= 0 && pattern.startsWith("*.") && !pattern.contains(' ') && !pattern.mid(2).contains('*'))
                d->setDefaultSuffix(pattern.mid(2));
        });
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!fileName.empty()) dialog.selectFile(ToQString(fileName));
}

// fileName is both the name proposed and the result.
bool QtUserInterface::ChooseOpenFile(const FileDialogOptions& options, std::string& fileName)
{
    QFileDialog dialog(ChooserOwner());
    SetUpFileDialog(dialog, options, false, fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FromQString(dialog.selectedFiles().first());
    return true;
}

bool QtUserInterface::ChooseSaveFile(const FileDialogOptions& options, std::string& fileName)
{
    QFileDialog dialog(ChooserOwner());
    SetUpFileDialog(dialog, options, true, fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // In this mode the chosen file need not exist yet.
    fileName = FromQString(dialog.selectedFiles().first());
    return true;
}

bool QtUserInterface::ChooseFolder(const std::string& caption, std::string& folder)
{
    // The folder passed in is where the dialog starts.
    const QString chosen = QFileDialog::getExistingDirectory(ChooserOwner(), ToQString(caption), ToQString(folder),
                                                             QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return false;
    folder = FromQString(chosen);
    return true;
}

bool QtUserInterface::ChooseColour(TColor& colour)
{
    const QColor c =
        QColorDialog::getColor(ToQColor(colour), ChooserOwner(), QString(), QColorDialog::DontUseNativeDialog);
    // Qt returns an invalid colour when the user cancels.
    if (!c.isValid()) return false;
    colour = FromQColor(c);
    return true;
}

bool QtUserInterface::OpenUrl(const std::string& url)
{
    if (!IsOpenableUrl(url)) return false;
    // A true result says that the opener was started, not that the page was shown.
    return plat::OpenWithDesktop(url);
}

bool QtUserInterface::DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap)
{
    QImage image;
    // Qt wants the format name without its dot, so ".png" becomes "png".
    const std::string format = ext.empty() || ext[0] != '.' ? ext : ext.substr(1);
    // The extension is only a hint: when decoding with it fails, the second try lets Qt recognise
    // the format from the bytes, so a wrongly named picture still loads.
    if (!image.loadFromData(bytes.data(), qsizetype(bytes.size()), format.empty() ? nullptr : format.c_str()) &&
        !image.loadFromData(bytes.data(), qsizetype(bytes.size())))
        return false;
    // This format has four bytes a pixel, which the row copy below counts on.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    bitmap.SetSize(rgb.width(), rgb.height());
    // Going row by row through both ScanLine calls makes no assumption about padding between rows.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), rgb.constScanLine(y), size_t(rgb.width()) * 4);
    return true;
}

} // namespace plat::qt
