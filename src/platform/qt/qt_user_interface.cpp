#include "platform/qt/qt_user_interface.h"

#include <cstring>

#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>

#include "platform/canvas.h"
#include "platform/qt/qt_canvas.h"
#include "platform/process.h"
#include "platform/qt/qt_strings.h"

namespace plat::qt {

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
    parts.push_back(cur);
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += parts[i] + " (" + patterns + ")";
    }
    return out;
}

bool QtUserInterface::ChooseOpenFile(const FileDialogOptions& options, std::string& fileName)
{
    QFileDialog dialog(nullptr, ToQString(options.title), ToQString(options.initialDir),
                       ToQString(ToQtFilter(options.filter)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!fileName.empty()) dialog.selectFile(ToQString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FromQString(dialog.selectedFiles().first());
    return true;
}

bool QtUserInterface::ChooseSaveFile(const FileDialogOptions& options, std::string& fileName)
{
    QFileDialog dialog(nullptr, ToQString(options.title), ToQString(options.initialDir),
                       ToQString(ToQtFilter(options.filter)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    if (!options.defaultExt.empty()) dialog.setDefaultSuffix(ToQString(options.defaultExt));
    // A bare name takes the extension of the file type chosen, not always the first type's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& Filter) {
        const qsizetype open = Filter.lastIndexOf('(');
        const QString pattern = Filter.mid(open + 1).chopped(1).trimmed();
        if (open >= 0 && pattern.startsWith("*.") && !pattern.contains(' ') && !pattern.mid(2).contains('*'))
            dialog.setDefaultSuffix(pattern.mid(2));
    });
    if (!fileName.empty()) dialog.selectFile(ToQString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FromQString(dialog.selectedFiles().first());
    return true;
}

bool QtUserInterface::ChooseFolder(const std::string& caption, std::string& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, ToQString(caption), ToQString(folder),
                                                             QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return false;
    folder = FromQString(chosen);
    return true;
}

bool QtUserInterface::ChooseColour(TColor& colour)
{
    const QColor c = QColorDialog::getColor(ToQColor(colour), nullptr, QString(), QColorDialog::DontUseNativeDialog);
    if (!c.isValid()) return false;
    colour = FromQColor(c);
    return true;
}

bool QtUserInterface::OpenUrl(const std::string& url)
{
    if (!IsOpenableUrl(url)) return false;
    return plat::OpenWithDesktop(url);
}

bool QtUserInterface::DecodePicture(const std::vector<uint8_t>& bytes, const std::string& ext, TBitmap& bitmap)
{
    QImage image;
    const std::string format = ext.empty() || ext[0] != '.' ? ext : ext.substr(1);
    if (!image.loadFromData(bytes.data(), qsizetype(bytes.size()), format.empty() ? nullptr : format.c_str()) &&
        !image.loadFromData(bytes.data(), qsizetype(bytes.size())))
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    bitmap.SetSize(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), rgb.constScanLine(y), size_t(rgb.width()) * 4);
    return true;
}

} // namespace plat::qt
