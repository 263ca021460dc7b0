#pragma once

// Unsaved edits that outlive their editor. While a document of the wave editor holds edits,
// its work copy in the audio temp folder has an "edited" mark beside it naming the file the
// work belongs to and the work copy's format; the document's lock on the mark goes with its
// process. A mark nobody holds was left by an editor that ended without closing the document
// (a crash, a kill): the cleaning of the temp folder keeps it and its work copy, and the next
// start of the editor offers the work back.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/wave_format.h"

namespace files {

// Whether documents made by this process leave marks (the wave editor's do; the studio's
// own sample editing has no offer at start, so it leaves none).
void SetEditedWorkMarks(bool on);
bool EditedWorkMarks();

// The mark of a work copy: its name with the mark's ending.
std::string EditedMarkOf(const std::string& workFile);
// The name of the inter-process lock a document holds on its mark.
std::string EditedMarkLockName(const std::string& workFile);

// The mark's text for a document's work.
std::string EditedMarkText(const std::string& sourceFile, bool untitled, const TWaveFormatEx& workFormat,
                           const TWaveFormatEx& fileFormat);

// Work whose editor is gone.
struct LeftWork {
    std::string Mark, Work;
    // The file the work belongs to; empty for an untitled document.
    std::string SourceFile;
    bool Untitled = false;
    TWaveFormatEx WorkFormat, FileFormat;
    // When the work copy was last written, seconds since 1970.
    int64_t Time = 0;
};

// Reads a mark's text; false when it is not one this program wrote whole.
bool ParseEditedMark(const std::string& text, LeftWork& left);
// The left work of the audio temp folder, newest first. Marks that cannot be read, or whose
// work copy is gone, are removed (their work copy then goes with the next cleaning).
std::vector<LeftWork> FindLeftWork();
// "Restore unsaved work from <time>?" with the file's name.
std::string RestoreWorkQuestion(const LeftWork& left);
void DiscardLeftWork(const LeftWork& left);

} // namespace files
