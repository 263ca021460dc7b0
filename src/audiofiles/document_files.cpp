/*
 * Converts float samples to 16 bits, moves a file over another, and offers a stream that writes
 * through an atomic file writer. The move tries a plain rename first and copies only between file
 * systems, removing the source after the copy is committed. TSafeFileStream passes its calls to
 * the writer and turns failures to open or seek into exceptions.
 */
#include "audiofiles/document_files.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "platform/atomic_file.h"

namespace files {

namespace {

constexpr size_t kMoveCopyBlock = 1 << 20;

// A bare name such as "take.wav" has no folder part, so "./" stands for the current folder and
// SyncFolder gets a usable path.
std::string FolderOf(const std::string& path)
{
    const std::string folder = fnd::ExtractFilePath(path);
    return folder.empty() ? std::string("./") : folder;
}

} // namespace

// Returns the bytes written, half of those read. Bytes after the last whole float are ignored: 10
// bytes give two samples and a result of 4. Neither pointer needs alignment. A scaled 2.5 becomes
// 2 here, whereas the exporter's To16 makes it 3.
int32_t ConvertFloatToPcm16(const void* src, void* dst, int32_t srcBytes)
{
    static_assert(std::endian::native == std::endian::little, "samples are stored little-endian");
    constexpr float kScale = 32768.0f, kLow = -32768.0f, kHigh = 32767.0f;
    const int32_t n = srcBytes / 4;
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    int32_t i = 0;
#if defined(__SSE2__)
    // min(high, x) keeps a NaN, which converts to the integer minimum; the saturating pack
    // clips the rest. Conversion rounds as RoundF does (nearest, halves to even).
    const __m128 scale = _mm_set1_ps(kScale), high = _mm_set1_ps(kHigh);
    for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_min_ps(high, _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float*>(s) + i), scale));
        const __m128 b = _mm_min_ps(high, _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float*>(s) + i + 4), scale));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(i) * 2),
                         _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
#endif
    for (; i < n; ++i) {
        float f;
        std::memcpy(&f, s + size_t(i) * 4, 4);
        float x = f * kScale;
        // Written as a negated test so that NaN fails it too and becomes -32768, as in the vector
        // loop.
        if (!(x >= kLow)) x = kLow;
        if (x > kHigh) x = kHigh;
        const int16_t v = int16_t(RoundF(x));
        std::memcpy(d + size_t(i) * 2, &v, 2);
    }
    return n * 2;
}

bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) == 0) {
        // The new name is an entry in the folder, so the folder is synced for the rename to last.
        plat::SyncFolder(FolderOf(to));
        return true;
    }
    // Only a move between file systems can be helped by copying; other errors are final and are
    // reported as they are.
    if (errno != EXDEV) {
        error = std::strerror(errno);
        return false;
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = std::strerror(errno);
        return false;
    }
    plat::AtomicFileWriter out(to);
    std::vector<uint8_t> buf(kMoveCopyBlock);
    bool ok = true;
    while (!out.Failed()) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        // A signal broke off the read before any data came, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) break;
        out.Write(buf.data(), n);
    }
    ::close(in);
    // A failed writer ends the loop without clearing ok, so write errors surface here. After a
    // read error Commit is skipped, and the partial copy does not replace the target.
    if (ok && !out.Commit()) {
        error = out.Error();
        ok = false;
    }
    // The source goes last, so a failed copy or commit leaves it in place.
    if (ok) ::unlink(from.c_str());
    return ok;
}

TSafeFileStream::TSafeFileStream(const std::string& target) : writer_(target)
{
    if (writer_.Failed()) throw EFOpenError("Cannot create file " + target);
}

int64_t TSafeFileStream::Read(void* buffer, int64_t count) { return writer_.Read(buffer, count); }

int64_t TSafeFileStream::Write(const void* buffer, int64_t count) { return writer_.Write(buffer, count); }

int64_t TSafeFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const plat::SeekFrom from = origin == soBeginning ? plat::SeekFrom::Begin
                                : origin == soCurrent ? plat::SeekFrom::Current
                                                      : plat::SeekFrom::End;
    // A negative result becomes an exception here, so callers get only valid positions.
    const int64_t r = writer_.Seek(offset, from);
    if (r < 0) throw EStreamError("Seek error");
    return r;
}

int64_t TSafeFileStream::Size() { return writer_.Size(); }

void TSafeFileStream::SetSize(int64_t newSize)
{
    // Failures show in Failed and fail the commit.
    if (writer_.Seek(newSize, plat::SeekFrom::Begin) >= 0) writer_.SetSize(newSize);
}

} // namespace files
