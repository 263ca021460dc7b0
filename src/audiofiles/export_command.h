#pragma once

#include <functional>
#include <string>

#include "audiofiles/document_export.h"

class TWaveFile;

namespace files {

// The questions the export command asks beyond plain messages; the GUI fills them in.
struct ExportDialogs {
    // The export dialog on the request (file name and format already set); false when cancelled.
    std::function<bool(ExportRequest& request, bool saveMode)> ChooseRequest;
    // The Ogg Vorbis tag dialog, started on the given texts; empty keeps them.
    std::function<void(ExportTags& tags)> EditTags;
    // Puts an exported file that was opened into the recent-files history; empty for none.
    std::function<void(const std::string& fileName)> AddToHistory;
};

// forcedFormat values of TWaveFile::ExportToFormat: -1 saves a plain wave file in place and
// otherwise starts from the opened file's format; 0 or more always asks for a new format.
inline constexpr int32_t kExportSaveMode = -1;
inline constexpr int32_t kExportChooseAlways = 0;

// The name an export of the source proposes: beside it, "<name> (export)" with its extension,
// so that taking the proposal never overwrites the source.
std::string ExportProposal(const std::string& source);

// Saves the document in a format the user picks: refused during play-back, a plain save for
// a wave source unless chooseAlways, never onto the file the document edits directly.
// OnSaved fires after success, and the result may then be opened in the document.
bool ExportToFormat(TWaveFile& document, bool chooseAlways, const ExportDialogs& dialogs);

// Makes every document's ExportToFormat use these dialogs.
void InstallDocumentExporter(ExportDialogs dialogs);

// The title, artist, album and genre of an Ogg Vorbis file; false for any other file.
bool ReadVorbisTags(const std::string& fileName, ExportTags& tags);

} // namespace files
