#pragma once

#include <string>

#include "audiofiles/wave_dialog_settings.h"

class TWaveFile;

namespace files {

// The texts an Ogg Vorbis export writes as its comments.
struct ExportTags {
    std::string Title, Artist, Album, Comment, Genre, EncodedBy, Date;
};

// Renders the whole document at the request's rate, normalizes it when asked and encodes it
// in the request's format. The target changes only when the export succeeds; an error or a
// cancel through the progress display answers false and leaves no file behind.
bool ExportDocument(TWaveFile& document, const ExportRequest& request, const ExportTags& tags = {});

} // namespace files
