#include "audiofiles/document_files.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"

namespace files {

namespace {

constexpr size_t kMoveCopyBlock = 1 << 20;

std::string FolderOf(const std::string& path)
{
    const std::string folder = fnd::ExtractFilePath(path);
    return folder.empty() ? std::string("./") : folder;
}

} // namespace

std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                             uint64_t first)
{
    const std::string f = fnd::IncludeSlash(folder);
    for (uint64_t n = first;; ++n) {
        const std::string name = f + prefix + std::to_string(n) + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) throw EFOpenError("Cannot create file " + name);
    }
}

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
        if (!(x >= kLow)) x = kLow;
        if (x > kHigh) x = kHigh;
        const int16_t v = int16_t(RoundF(x));
        std::memcpy(d + size_t(i) * 2, &v, 2);
    }
    return n * 2;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return ok;
}

bool MoveFileReplacing(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) == 0) {
        SyncFolder(FolderOf(to));
        return true;
    }
    if (errno != EXDEV) {
        error = std::strerror(errno);
        return false;
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = true;
    try {
        TSafeFileStream out(to);
        std::vector<uint8_t> buf(kMoveCopyBlock);
        for (;;) {
            const ssize_t n = ::read(in, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            if (out.Write(buf.data(), n) != n) break;
        }
        if (ok && !out.Commit()) {
            error = out.Error();
            ok = false;
        }
    } catch (const EStreamError& e) {
        error = e.what();
        ok = false;
    }
    ::close(in);
    if (ok) ::unlink(from.c_str());
    return ok;
}

TSafeFileStream::TSafeFileStream(const std::string& target)
    : TSafeFileStream(target,
                      CreateUniqueFile(FolderOf(target), "." + fnd::ExtractFileName(target) + ".saving", ".tmp", 1))
{
}

TSafeFileStream::TSafeFileStream(const std::string& target, const std::string& temp)
    : TWaveFileStream(temp, fmWaveReadWriteExclusive), target_(target), temp_(temp)
{
}

TSafeFileStream::~TSafeFileStream()
{
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

void TSafeFileStream::Fail(int err)
{
    if (!failed_) error_ = std::strerror(err ? err : EIO);
    failed_ = true;
}

int64_t TSafeFileStream::Write(const void* buffer, int64_t count)
{
    if (failed_) return 0;
    errno = 0;
    const int64_t n = TWaveFileStream::Write(buffer, count);
    // A write that stops short without an error ran out of room.
    if (n != count) Fail(errno ? errno : ENOSPC);
    return n;
}

void TSafeFileStream::SetSize(int64_t newSize)
{
    try {
        TWaveFileStream::SetSize(newSize);
    } catch (const EStreamError&) {
        Fail(errno);
    }
}

bool TSafeFileStream::Commit()
{
    if (failed_ || temp_.empty()) return false;
    // Any descriptor of the file flushes its data.
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) Fail(errno);
    if (fd >= 0) ::close(fd);
    if (failed_) return false;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail(errno);
        return false;
    }
    temp_.clear();
    SyncFolder(FolderOf(target_));
    return true;
}

} // namespace files
