/*
 * Runs the export command from the first check to reopening the result. The steps build on each
 * other: play-back is refused first, then name and format are chosen, the target is checked, tags
 * are gathered, the file is written, and only then are listeners told and the result opened. The
 * dialogs are passed in as functions, and the installer binds them to the shared hook through
 * which documents reach the command.
 */
#include "audiofiles/export_command.h"

#include <filesystem>
#include <system_error>

#include "audiofiles/codec_libraries.h"
#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_document.h"
#include "foundation/file_utils.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace {

// The same file by name (any letter case, as the dialogs treat names) or by identity, so that
// another spelling of the path cannot overwrite a file that is being edited in place.
bool SameFile(const std::string& a, const std::string& b)
{
    if (fnd::LowerCase(a) == fnd::LowerCase(b)) return true;
    // equivalent reports a missing file through ec instead of throwing, so a target that does not
    // exist yet counts as different.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

void OpenExported(TWaveFile& document, const std::string& name, const files::ExportDialogs& dialogs)
{
    if (!plat::FileExists(name)) return;
    // With FAskOpenExported off the file opens without a question. With it on, a document without
    // an editor window skips the opening silently, and one with a window asks.
    if (document.FAskOpenExported &&
        (!document.HasEditorWindow() ||
         ShowMessageDialog("Open the saved file in the editor now?", mtConfirmation, mbYesNo) != mrYes))
        return;
    if (!document.OpenFile(name)) return;
    document.InvalidatePeaks();
    document.Repaint();
    if (dialogs.AddToHistory) dialogs.AddToHistory(name);
}

} // namespace

namespace files {

bool ReadVorbisTags(const std::string& fileName, ExportTags& tags)
{
    TVorbisDecoder decoder;
    TVorbisComments comments;
    // On failure tags is left untouched, so the tag dialog starts from what the caller had.
    if (vbDecOpen(decoder, comments, fileName) != 0) return false;
    vbDecClose(decoder);
    tags.Title = comments.Title;
    tags.Artist = comments.Artist;
    tags.Album = comments.Album;
    tags.Genre = comments.Genre;
    return true;
}

std::string ExportProposal(const std::string& source)
{
    const std::filesystem::path path(source);
    // A path ending in a slash has no stem and comes back unchanged. Otherwise "a/b.wav" becomes
    // "a/b (export).wav".
    if (path.stem().empty()) return source;
    return (path.parent_path() / (path.stem().string() + " (export)" + path.extension().string())).string();
}

bool ExportToFormat(TWaveFile& document, bool chooseAlways, const ExportDialogs& dialogs)
{
    if (document.Playing()) {
        ShowMessageDialog("Cannot save audio during playback. Stop first.", mtInformation, mbOK);
        return false;
    }
    ExportRequest request;
    if (!chooseAlways) {
        if (document.Info().IsPCMWave()) {
            // This path returns early, so it must call OnSaved itself.
            const bool saved = document.Save();
            if (saved && document.OnSaved) document.OnSaved(document);
            return saved;
        }
        // A format that cannot be taken over is replaced whole by the default one, dropping
        // anything the failed call left in it.
        if (!request.Format.AssignFromFileInfo(document.Info())) request.Format = TAudioFormat();
    }
    request.FileName = chooseAlways ? ExportProposal(document.Filename()) : document.GetDefaultSavePath();
    if (!dialogs.ChooseRequest || !dialogs.ChooseRequest(request, !chooseAlways)) return false;
    // Checked after the dialog, since the user may have typed another name there.
    if (document.Info().DirectEdit && SameFile(request.FileName, document.Filename())) {
        ShowMessageDialog("This file is being edited directly. You cannot export it onto itself. Choose a "
                          "different filename and try again.",
                          mtError, mbOK);
        return false;
    }
    ExportTags tags;
    if (request.Format.Style == STYLE_OGG) {
        ReadVorbisTags(document.Filename(), tags);
        if (dialogs.EditTags) dialogs.EditTags(tags);
    }
    if (!ExportDocument(document, request, tags)) return false;
    if (document.OnSaved) document.OnSaved(document);
    OpenExported(document, request.FileName, dialogs);
    return true;
}

void InstallDocumentExporter(ExportDialogs dialogs)
{
    Hooks().ExportToFormat = [dialogs = std::move(dialogs)](TWaveFile& document, int32_t forcedFormat) {
        // Only the sign counts: -1 gives save mode, while 0 and 5 both ask for a format.
        return ExportToFormat(document, forcedFormat >= 0, dialogs);
    };
}

} // namespace files
