/*
 * Sets the process-wide folder, FPU and clock values and supplies shared routines for random
 * numbers, aligned zeroed blocks, file names and folders, local time text, and rectangle and line
 * geometry. InitSystemGlobals fills the globals on its first call; until then they hold their
 * initial values. The random functions all draw through NextRandom from one atomic state, so they
 * share a single sequence. AllocAligned16 leaves a size header in the block that FreeAligned16
 * reads back, so the two must be paired. DeleteFilesInFolderShort takes its names from
 * ListFilesShort and filters them once more before unlinking.
 */
#include "foundation/system_utils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fnmatch.h>
#include <new>
#include <numbers>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/hot_code.h"
#include "platform/fpu_state.h"
#include "platform/xdg_folders.h"

std::string ProgramFolder;
std::string WindowsFolder;
uint32_t DefaultFPUControlWord = plat::kMxcsrAllMasked;
uint32_t MaskedFPUControlWord = plat::kMxcsrAllMasked;
int64_t CounterTicksPerMs = 1;
double CounterTicksPerMsF = 1.0;
double MsPerCounterTick = 1.0;

namespace {

// Calls of InitSystemGlobals not yet matched by FinalizeSystemGlobals. A plain int, so those calls
// must not overlap between threads.
int gSystemInitCount = 0;
constexpr int64_t kCounterTicksPerSecond = 1000000000; // nanoseconds

std::string ReadProgramFolder()
{
    char buf[4096];
    // readlink writes no final NUL, so the string is built from the returned length. An error
    // gives an empty folder.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return fnd::ExtractFilePath(std::string(buf, size_t(n)));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The part of a name after its last folder separator.
std::string NamePart(const std::string& fileName)
{
    size_t i = fileName.size();
    while (i > 0 && !IsSeparator(fileName[i - 1]))
        --i;
    return fileName.substr(i);
}

// The fixed start value makes the sequence the same in each run until RandSeed or Randomize
// replaces it.
std::atomic<uint64_t> gRandomState{0x853C49E6748FEA9Bull};

// splitmix64: one atomic add per draw keeps the generator lock-free across threads.
uint64_t NextRandom()
{
    // fetch_add returns the state before the addition, so the constant is added again to get the
    // new state. Concurrent callers each get a different state. Relaxed order is enough, as no
    // other data depends on this variable.
    uint64_t z = gRandomState.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Scales the draw by the high half of a 128-bit product, without a division: a draw of 2^63 with
// range 10 gives 5. The result stays below range, and range 0 gives 0.
uint64_t RandomBelow(uint64_t range) { return uint64_t((unsigned __int128)NextRandom() * range >> 64); }

} // namespace

void InitSystemGlobals()
{
    if (gSystemInitCount++ > 0) return;
    ProgramFolder = ReadProgramFolder();
    WindowsFolder = plat::XdgCacheHome();
    // Keeps the calling thread's current rounding and denormal settings and only adds the
    // exception masks.
    DefaultFPUControlWord = plat::ReadMxcsr() | plat::kMxcsrExceptionMasks;
    MaskedFPUControlWord = plat::kMxcsrAllMasked;
    CounterTicksPerMs = kCounterTicksPerSecond / 1000;
    CounterTicksPerMsF = double(kCounterTicksPerSecond) / 1000.0;
    MsPerCounterTick = 1.0 / CounterTicksPerMsF;
}

void FinalizeSystemGlobals()
{
    // A surplus call returns at zero, so the count never goes negative. After the last matched
    // call the next InitSystemGlobals fills the values again.
    if (gSystemInitCount == 0 || --gSystemInitCount > 0) return;
    WindowsFolder.clear();
}

int64_t ReadPerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int32_t RandomInRange(int32_t a, int32_t b)
{
    // 64-bit bounds keep hi - lo + 1 from overflowing: the full int32_t span gives 2^32.
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    return int32_t(lo + int64_t(RandomBelow(uint64_t(hi - lo + 1))));
}

namespace {
// Large blocks (delay and reverb lines sized for their longest setting) come straight from the
// system: their pages stay untouched, and so not resident, until the lines use them. The
// allocator would hand them out of its heap, and clear them, once a large block was freed.
constexpr size_t kMappedBlock = size_t(32) << 10;
constexpr size_t kPage = 4096;
// Every block starts with the size it was mapped with (0: from the heap), so that freeing it
// needs no lookup and allocating takes neither a lock nor memory of its own.
constexpr size_t kHeader = 16;
} // namespace

// Takes blocks of kMappedBlock bytes and more from mmap, smaller ones from calloc; both arrive
// zeroed. The 48 extra bytes count towards the threshold, so size 32720 is mapped and 32719 is
// not. Whatever raw held before is overwritten, so an earlier block must be freed first. A
// negative size counts as 0.
void* AllocAligned16(void*& raw, void*& aligned, int32_t size)
{
    constexpr size_t kSlack = 32 + kHeader;
    const size_t bytes = size_t(size < 0 ? 0 : size) + kSlack;
    raw = nullptr;
    size_t mapped = 0;
    if (bytes >= kMappedBlock) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED) {
            raw = block;
            mapped = bytes;
        }
    }
    // Also the way out when mmap fails; mapped is then still 0, so the block goes back through
    // free.
    if (!raw) raw = std::calloc(bytes, 1);
    if (!raw) throw std::bad_alloc();
    std::memcpy(raw, &mapped, sizeof mapped);
    // Rounds up past the header: a raw address ending in 0x0 gives raw + 16, one ending in 0x8
    // gives raw + 24. The header at raw therefore stays clear of the caller's bytes.
    aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(raw) + kHeader + 15) & ~uintptr_t(15));
    return aligned;
}

void FreeAligned16(void*& raw, void*& aligned)
{
    // munmap needs the mapped length, which only the header knows. Both pointers end up null, so a
    // repeated call with the same variables does nothing.
    if (raw) {
        size_t mapped = 0;
        std::memcpy(&mapped, raw, sizeof mapped);
        if (mapped)
            munmap(raw, mapped);
        else
            std::free(raw);
    }
    raw = nullptr;
    aligned = nullptr;
}

TLV_HOT void ZeroFillWritten(void* data, size_t bytes)
{
    auto* at = static_cast<unsigned char*>(data);
    unsigned char* const end = at + bytes;
    // Pieces end at page boundaries: 0x2000 bytes from 0x1010 are handled up to 0x2000, 0x3000 and
    // 0x3010.
    while (at < end) {
        // Page by page: reading a page never written maps no memory, writing it would.
        auto* next = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(at) | (kPage - 1)) + 1);
        if (next > end) next = end;
        // ORs the whole piece together, so bits is zero only if every byte is; memcpy allows a
        // start that is not 8-aligned.
        uint64_t bits = 0;
        const unsigned char* p = at;
        for (; p + 8 <= next; p += 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            bits |= word;
        }
        for (; p < next; ++p)
            bits |= *p;
        if (bits) std::memset(at, 0, size_t(next - at));
        at = next;
    }
}

std::string FileExtNoDot(const std::string& fileName)
{
    // The folder is cut off first, so a dot in a folder name is not taken for the extension's. At
    // most three characters come back: "song.midi" gives "mid".
    const std::string name = NamePart(fileName);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    return name.substr(dot + 1, 3);
}

std::string ShortFileNameNoExt(const std::string& fileName)
{
    const std::string name = NamePart(fileName);
    // Only the last dot counts: "a.b.c" gives "a.b", and ".cfg" gives an empty name.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Appends to list without clearing it, in the order the folder is read. Only "/" splits folder
// from mask here. A folder that cannot be opened adds nothing.
void ListFilesShort(std::vector<std::string>& list, const std::string& pattern)
{
    const size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (mask == "*.*") // every name, names without a dot included
        mask = "*";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // Letter case is ignored. Without FNM_PERIOD, "*" also matches ".", ".." and hidden names,
        // and sub-folders are listed too, so callers must check the entry type.
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) list.push_back(name);
    }
    closedir(dir);
}

std::string LocalMinuteText(int64_t seconds)
{
    const time_t t = time_t(seconds);
    struct tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void DeleteFilesInFolderShort(const std::string& folder, const std::string& mask)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    std::vector<std::string> names;
    // The names are collected before the first unlink, so the folder does not change while it is
    // being read.
    ListFilesShort(names, folder + mask);
    for (const std::string& name : names) {
        const std::string path = folder + name;
        // lstat does not follow links, so a symbolic link is left alone, like a sub-folder.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    }
}

void NormalizeRect(TRect& r)
{
    if (r.Right < r.Left) std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
}

// A negative n shrinks. When the edges cross, NormalizeRect swaps them: 0..4 with n = -3 becomes
// 3..1 and ends as 1..3.
void GrowRect(TRect& r, int32_t n)
{
    r.Left -= n;
    r.Top -= n;
    r.Right += n;
    r.Bottom += n;
    NormalizeRect(r);
}

double LineAngle(TPoint a, TPoint b)
{
    // Y grows downwards, and the X difference is reversed to match the + 1.0 turn. From (0,0) to
    // (0,-10) atan2 gives -pi/2, so 90; to (10,0) it gives pi, so 360, which wraps to 0. Equal
    // points give 180.
    double angle = (std::atan2(double(b.Y - a.Y), double(a.X - b.X)) / std::numbers::pi + 1.0) * 180.0;
    if (angle >= 360.0) angle -= 360.0;
    return angle;
}

void LineHitPolygon(TPoint a, TPoint b, TPoint (&points)[5])
{
    // With a on the left, an upward line has an angle up to 90 and a downward one from 270, so d
    // below is at most 1.
    if (a.X > b.X) std::swap(a, b);
    points[0] = {a.X, a.Y - 1};
    points[1] = {a.X, a.Y + 1};
    points[2] = {b.X, b.Y + 1};
    points[3] = {b.X, b.Y - 1};
    if (b.Y < a.Y) {
        // Steep lines need width as well as height: from (5,10) to (5,0) the angle is 90, d is 1,
        // and the corners move to X 4 and 6.
        const int32_t d = RoundF(float(LineAngle(a, b) / 360.0 * 4.0));
        const int32_t e = std::max(d, 0);
        points[0].X -= d;
        points[3].X -= d;
        points[1].X += e;
        points[2].X += e;
    } else if (b.Y > a.Y) {
        const int32_t d = RoundF(float((360.0 - LineAngle(a, b)) / 360.0 * 4.0));
        const int32_t e = std::max(d, 0);
        points[0].X += d;
        points[3].X += d;
        points[1].X -= e;
        points[2].X -= e;
    }
    points[4] = points[0];
}

namespace fnd {

// Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53.
double Random() { return double(NextRandom() >> 11) * 0x1p-53; }

int32_t RandomInt(int32_t range) { return range <= 0 ? 0 : int32_t(RandomBelow(uint64_t(range))); }

void Randomize()
{
    RandSeed(uint64_t(ReadPerformanceCounter()) ^
             uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
}

// Replaces the state for every thread. A sequence repeats only if no other thread draws in
// between.
void RandSeed(uint64_t seed) { gRandomState.store(seed, std::memory_order_relaxed); }

} // namespace fnd
