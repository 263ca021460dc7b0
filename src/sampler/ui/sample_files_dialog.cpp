/*
 * Runs a modal open dialog over the program's audio formats and returns the picked paths as
 * strings. The filter text is recast for Qt first, and cancelling leaves the result empty.
 */
#include "sampler/ui/sample_files_dialog.h"

#include <QStringList>

#include "audiofiles/ui/extended_file_dialogs.h"
#include "foundation/wave_format.h"

namespace smpui {

std::vector<std::string> ChooseSampleFiles(const std::string& title, const std::string& folder, QWidget* parent)
{
    TOpenMediaDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SampleFilesDialog"));
    dialog.setWindowTitle(QString::fromStdString(title));
    // The program's audio-file filter: pairs of caption and patterns, '|' between each.
    QStringList filters;
    const QStringList parts = QString::fromUtf8(AudioFileFilter.data(), qsizetype(AudioFileFilter.size())).split('|');
    // "Wave|*.wav;*.aif" becomes "Wave (*.wav *.aif)". The i + 1 test drops a last caption that
    // has no patterns after it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    dialog.setNameFilters(filters);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(QString::fromStdString(folder));
    std::vector<std::string> chosen;
    if (dialog.Execute())
        for (const QString& name : dialog.selectedFiles())
            chosen.push_back(name.toStdString());
    return chosen;
}

} // namespace smpui
