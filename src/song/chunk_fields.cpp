/*
 * Trims names for storage and fills in counts that are known once a chunk's items are written.
 */
#include "song/chunk_fields.h"

#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"

std::string song::StoredName(const std::string& text)
{
    std::string name = fnd::TrimBlanks(text);
    if (name.size() > kMaxShortName) name.resize(kMaxShortName);
    return name;
}

void song::PatchCount(TStream& s, int64_t countAt, int32_t count)
{
    // Later writes carry on from here.
    const int64_t end = s.Position();
    s.SetPosition(countAt);
    WriteInt32(s, count);
    s.SetPosition(end);
}
