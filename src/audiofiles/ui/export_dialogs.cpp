/*
 * Supplies the export command with its Qt dialogs: the save question, the tag form and, when
 * wanted, the recent-files history. QtExportDialogs builds the set of callbacks, and
 * InstallQtDocumentExporter adds the history to it before handing the whole set over.
 */
#include "audiofiles/ui/export_dialogs.h"

#include <memory>
#include <utility>

#include "audiofiles/audio_files_history.h"
#include "audiofiles/ui/wave_editor_dialogs.h"
#include "widgets/ui/quick_controls.h"

namespace files {

ExportDialogs QtExportDialogs()
{
    ExportDialogs dialogs;
    dialogs.ChooseRequest = [](ExportRequest& request, bool saveMode) {
        return ShowSaveAudioFileDialog(request, saveMode);
    };
    // Remembered texts are loaded first and then overwritten by the non-empty tags: a Title of "A"
    // replaces a remembered "B", while an empty Title leaves "B" showing.
    dialogs.EditTags = [](ExportTags& tags) {
        auto form = std::make_unique<TfrmOggVorbisTags>();
        form->LoadTags();
        // The source file's own texts win over the remembered ones.
        const std::pair<TQuickEdit*, std::string*> fields[] = {
            {form->edTitle, &tags.Title},     {form->edArtist, &tags.Artist}, {form->edAlbum, &tags.Album},
            {form->edComment, &tags.Comment}, {form->edGenre, &tags.Genre},   {form->edEncodedBy, &tags.EncodedBy},
            {form->edDate, &tags.Date},
        };
        for (auto [edit, value] : fields)
            if (!value->empty()) edit->setText(QString::fromStdString(*value));
        form->ShowModal();
        form->SaveTags();
        // The same pairs carry the edited texts back, so a field the user emptied comes back as an
        // empty tag.
        for (auto [edit, value] : fields)
            *value = edit->text().toStdString();
    };
    return dialogs;
}

void InstallQtDocumentExporter(const std::string& historyFile)
{
    ExportDialogs dialogs = QtExportDialogs();
    // The lambda keeps its own copy of the name, since it runs long after this call. Without a
    // history file AddToHistory stays unset.
    if (!historyFile.empty())
        dialogs.AddToHistory = [historyFile](const std::string& name) { AddFileToHistory(name, historyFile); };
    InstallDocumentExporter(std::move(dialogs));
}

} // namespace files
