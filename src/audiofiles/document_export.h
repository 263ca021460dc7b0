#pragma once

#include <cstdint>
#include <memory>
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

// A wave file of PCM or float samples written as a render makes its blocks, with no work file
// between: interleaved stereo floats are converted as ExportDocument converts them (folded to
// mono for one channel). The target changes only at a successful Commit; Error() says why not.
class PcmStreamWriter {
public:
    PcmStreamWriter(const std::string& Target, const TWaveFormatEx& Format);
    ~PcmStreamWriter();
    PcmStreamWriter(const PcmStreamWriter&) = delete;
    PcmStreamWriter& operator=(const PcmStreamWriter&) = delete;

    bool Write(const float* Stereo, int32_t Frames);
    // Keeps the first Frames frames written, completes the header and replaces the target.
    bool Commit(int64_t Frames);
    const std::string& Error() const { return FError; }

private:
    struct Parts;
    std::unique_ptr<Parts> FParts;
    std::string FError;
};

} // namespace files
