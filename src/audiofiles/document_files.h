#pragma once

#include <cstdint>
#include <string>

#include "foundation/streams.h"
#include "platform/atomic_file.h"

namespace files {

// Moves a file, replacing the target; across file systems by a durable copy beside the target
// renamed over it, then the source is removed. False with a reason when it failed; the target
// is then as it was.
bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& error);

// 32-bit float samples to 16-bit PCM, clipped, rounded to nearest (halves to even), NaN to the
// lowest value: the same bytes as ConvertSampleBits, in a loop the compiler can keep tight.
// Answers the bytes written.
int32_t ConvertFloatToPcm16(const void* src, void* dst, int32_t srcBytes);

// A TStream over an atomic file writer, for the savers that write through TStream: nothing
// reaches the target until Commit. The first failed write makes every later one fail; a
// stream that is never committed removes its temporary file.
class TSafeFileStream : public TStream {
public:
    // Throws EFOpenError "Cannot create file %s" when no temporary file can be made there.
    explicit TSafeFileStream(const std::string& target);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // Throws EStreamError "Seek error" when the system refuses the position.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    bool Failed() const { return writer_.Failed(); }
    // Why it failed, for the user ("No space left on device").
    const std::string& Error() const { return writer_.Error(); }
    // fsync, rename over the target, fsync the folder; false (and the target untouched) when
    // any step or an earlier write failed.
    bool Commit() { return writer_.Commit(); }
    // The file being written, for a reader that checks it before Commit.
    const std::string& TemporaryName() const { return writer_.TemporaryName(); }

private:
    plat::AtomicFileWriter writer_;
};

} // namespace files
