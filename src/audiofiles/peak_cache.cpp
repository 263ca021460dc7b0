// The document's peak cache: three levels of per-channel minima and maxima, kept beside the
// source file in a ".wgxf" file stamped with the source's modification time.
#include "audiofiles/peak_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "audiofiles/riff_text.h"
#include "audiofiles/sample_operations.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "dsp/float4.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "platform/xdg_folders.h"

namespace files {

namespace {

// The day number given to 1 January 1970 in the stamps that FileDateTime makes.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr int64_t kPeakChunkBytes = 65536;
// Divides by 3 and by 6, so a chunk holds whole 24-bit frames for one or two channels.
constexpr int64_t kPeakChunkBytes24 = 30000;
const char* const kLevelStatus[] = {"Calculating coarse graphic", "Calculating medium graphic",
                                    "Calculating fine graphic"};

// What the cache file says about its source. BuildPeakCache compares each of these fields with the
// document's own values before it uses the stored levels.
struct PeakHeader {
    double Date = 0;
    int64_t Counts[3] = {};
    int64_t Frames = 0;
    int32_t Rate = 0;
};

// Fields are copied one by one to fixed offsets, so struct padding never reaches the file: tag at
// 0, date at 4, counts at 12, frames at 36 and rate at 44, 48 bytes in all. GetHeader must use the
// same offsets.
void PutHeader(uint8_t* b, const PeakHeader& h)
{
    std::memcpy(b, kPeakFileTag, 4);
    std::memcpy(b + 4, &h.Date, 8);
    std::memcpy(b + 12, h.Counts, 24);
    std::memcpy(b + 36, &h.Frames, 8);
    std::memcpy(b + 44, &h.Rate, 4);
}

// False when the tag is wrong.
bool GetHeader(const uint8_t* b, PeakHeader& h)
{
    // On a wrong tag h is left as it was.
    if (std::memcmp(b, kPeakFileTag, 4) != 0) return false;
    std::memcpy(&h.Date, b + 4, 8);
    std::memcpy(h.Counts, b + 12, 24);
    std::memcpy(&h.Frames, b + 36, 8);
    std::memcpy(&h.Rate, b + 44, 4);
    return true;
}

// Sized with room for inserts to come: capacity never touched costs no memory, while a level
// that outgrows its array in an edit is copied and faulted in again.
void SizeLevelArray(std::vector<float>& v, size_t values)
{
    // Going past the capacity to 1000 values reserves 1250, so a later growth to 1200 stays in
    // place. Values already held are kept, and those added are zero.
    if (values > v.capacity()) v.reserve(values + values / 4);
    v.resize(values);
}

int32_t LevelStep(int level)
{
    const TVardisWaveOptions& o = WaveOptions();
    const int32_t step = level == kPeakCoarse   ? o.PeakStepCoarse
                         : level == kPeakMedium ? o.PeakStepMedium
                                                : o.PeakStepFine;
    // Steps are used as divisors, so a setting of zero or less counts as 1.
    return std::max(step, 1);
}

} // namespace

// The spare entries also take a partly filled last one: 1000 frames at step 256 divide to 3 but
// touch 4 entries.
int64_t PeakEntryCount(int64_t frames, int32_t step) { return frames / std::max(step, 1) + kPeakSpareEntries; }

// Modification time in days with a fraction, so noon on 2 January 1970 UTC is 25570.5. A file that
// can't be examined gives 0. Stamps are compared for exact equality, so the writing and the
// checking side must both use this function.
double FileDateTime(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return 0;
    return kUnixEpochDays + (double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9) / kSecondsPerDay;
}

namespace {

// One pass of vector minima and maxima per entry: lanes alternate the channels of stereo
// frames, and an entry starts on a frame, so lane parity is the channel. Built for AVX2 too,
// which halves the passes on the machines that have it.
inline __attribute__((always_inline)) void
ExtremesPass(const uint8_t* bytes, int64_t frames, int32_t channels, int64_t offset, int64_t step, int16_t* out)
{
    using Short16 = int16_t __attribute__((vector_size(32)));
    using Short8 = int16_t __attribute__((vector_size(16)));
    constexpr int64_t kLanes = 16;
    // Each turn makes one entry of four values. The offset says how many frames of the first entry
    // lie before this data: 500 frames at step 256 and offset 100 split into 156, 256 and 88.
    for (int64_t i = 0; i < frames; out += 4) {
        const int64_t n = std::min(frames - i, step - offset);
        const uint8_t* v = bytes + i * channels * 2;
        const int64_t samples = n * channels;
        // Starting from zero means that a minimum is never above 0 and a maximum never below it,
        // the same rule as in the full scan.
        Short16 lo{}, hi{}, lo2{}, hi2{};
        int64_t k = 0;
        // Two independent pairs of vectors take 32 samples a turn. The copies through memcpy allow
        // data at any alignment.
        for (; k + 2 * kLanes <= samples; k += 2 * kLanes) {
            Short16 x, y;
            std::memcpy(&x, v + 2 * k, sizeof x);
            std::memcpy(&y, v + 2 * k + sizeof x, sizeof y);
            lo = x < lo ? x : lo;
            hi = hi < x ? x : hi;
            lo2 = y < lo2 ? y : lo2;
            hi2 = hi2 < y ? y : hi2;
        }
        // At most one block of 16 is left after the loop, and fewer than 16 samples after this.
        if (k + kLanes <= samples) {
            Short16 x;
            std::memcpy(&x, v + 2 * k, sizeof x);
            lo = x < lo ? x : lo;
            hi = hi < x ? x : hi;
            k += kLanes;
        }
        // The second pair is merged in before folding; without this half the samples would be
        // lost.
        lo = lo2 < lo ? lo2 : lo;
        hi = hi < hi2 ? hi2 : hi;
        // Halves folded onto each other keep the lane parity: lanes 0 and 1 end with the two channels.
        Short8 l = __builtin_shufflevector(lo, lo, 0, 1, 2, 3, 4, 5, 6, 7);
        Short8 h = __builtin_shufflevector(hi, hi, 0, 1, 2, 3, 4, 5, 6, 7);
        Short8 l2 = __builtin_shufflevector(lo, lo, 8, 9, 10, 11, 12, 13, 14, 15);
        Short8 h2 = __builtin_shufflevector(hi, hi, 8, 9, 10, 11, 12, 13, 14, 15);
        l = l2 < l ? l2 : l;
        h = h < h2 ? h2 : h;
        l2 = __builtin_shufflevector(l, l, 4, 5, 6, 7, 0, 1, 2, 3);
        h2 = __builtin_shufflevector(h, h, 4, 5, 6, 7, 0, 1, 2, 3);
        l = l2 < l ? l2 : l;
        h = h < h2 ? h2 : h;
        // Swapping neighbouring pairs is the last fold: lane 0 now covers all the even lanes and
        // lane 1 all the odd ones.
        l2 = __builtin_shufflevector(l, l, 2, 3, 0, 1, 6, 7, 4, 5);
        h2 = __builtin_shufflevector(h, h, 2, 3, 0, 1, 6, 7, 4, 5);
        l = l2 < l ? l2 : l;
        h = h < h2 ? h2 : h;
        // The order written out is both minima, then both maxima. FoldPeakShorts reads the entries
        // back in this order.
        int16_t m[4] = {l[0], l[1], h[0], h[1]};
        // With one channel, odd and even lanes belong together; the second channel's places are
        // set to zero.
        if (channels == 1) {
            m[0] = std::min(m[0], m[1]);
            m[2] = std::max(m[2], m[3]);
            m[1] = m[3] = 0;
        }
        // k is a multiple of 16 here, so its lowest bit still tells the channel.
        for (; k < samples; ++k) {
            int16_t x;
            std::memcpy(&x, v + 2 * k, 2);
            const int c = channels == 2 ? int(k & 1) : 0;
            m[c] = std::min(m[c], x);
            m[2 + c] = std::max(m[2 + c], x);
        }
        std::memcpy(out, m, sizeof m);
        i += n;
        // Only the first entry can begin partway in.
        offset = 0;
    }
}

// May be called only on a processor with AVX2, which ShortExtremes checks before picking it. The
// shared body is always inlined, so it is built here with the wider instructions.
__attribute__((target("avx2"))) void
ExtremesAvx2(const uint8_t* bytes, int64_t frames, int32_t channels, int64_t offset, int64_t step, int16_t* out)
{
    ExtremesPass(bytes, frames, channels, offset, step, out);
}

void ExtremesPlain(const uint8_t* bytes, int64_t frames, int32_t channels, int64_t offset, int64_t step, int16_t* out)
{
    ExtremesPass(bytes, frames, channels, offset, step, out);
}

} // namespace

// Chosen once on the first call, not by a load-time resolver (which a thread sanitizer's
// start-up cannot run).
void ShortExtremes(const uint8_t* bytes, int64_t frames, int32_t channels, int64_t offset, int64_t step, int16_t* out)
{
    static const auto pass = __builtin_cpu_supports("avx2") ? &ExtremesAvx2 : &ExtremesPlain;
    pass(bytes, frames, channels, offset, step, out);
}

} // namespace files

namespace files {

// Gives 16 hex digits, with leading zeros, from a 64-bit value that wraps on overflow. Bytes are
// taken unsigned, so characters above 127 give the same digest whether char is signed or not.
std::string TextDigest(const std::string& text)
{
    uint64_t digest = 14695981039346656037ull;
    for (unsigned char c : text)
        digest = (digest ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return hex;
}

// The name part alone would clash for "/a/x.wav" and "/b/x.wav"; the digest of the full text tells
// them apart. The same file reached by another spelling of its path gets another cache.
std::string PeakCacheFile(const std::string& audioFile)
{
    return plat::XdgCacheHome() + "/" + plat::kProgramFolderName + "/Peaks/" + FileNameNoExt(audioFile) + "-" +
           TextDigest(audioFile) + ".wgxf";
}

void RemovePeakCache(const std::string& audioFile)
{
    if (!audioFile.empty()) ::unlink(PeakCacheFile(audioFile).c_str());
}

} // namespace files

std::string TWaveFile::PeakFileName() const { return files::PeakCacheFile(FFilename); }

// Empty arrays are what BuildPeakCache and BeginPeakCarry take to mean that no peaks exist.
void TWaveFile::FreePeaks()
{
    FPeaksCurrent = false;
    for (files::PeakLevel& l : FPeakLevels)
        l = files::PeakLevel{};
}

// Reads the samples themselves, not the cached levels, so the result is exact for any range. The
// results stay 0 when the stream is closed or busy, and the second pair also stays 0 unless there
// are two channels. The buffer must hold one chunk of raw bytes.
void TWaveFile::GetPeaks(int64_t position, int64_t count, uint8_t* buffer, float& min1, float& max1, float& min2,
                         float& max2)
{
    min1 = max1 = min2 = max2 = 0;
    if (!FStreamOpen || FileBusy() || !FWorkStream) return;
    files::WorkFileLock lock(*this);
    const int32_t ch = Channels();
    const int32_t frameBytes = std::max<int32_t>(int32_t(FInfo->FramesToBytes(1)), 1);
    const int64_t chunkBytes =
        FInfo->WaveFormat.wBitsPerSample == 24 ? files::kPeakChunkBytes24 : files::kPeakChunkBytes;
    // For 16-bit stereo this is 65536 / 4 = 16384 frames, for 24-bit stereo 30000 / 6 = 5000.
    const int64_t chunkFrames = std::max<int64_t>(chunkBytes / frameBytes, 1);
    // A position past the end makes the count negative, and the loop then does not run.
    count = std::min(count, FrameCount() - position);
    std::vector<float> values(size_t(chunkFrames * ch));
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(chunkFrames, count - done);
        ReadFloats(values.data(), buffer, position + done, int32_t(n));
        for (int64_t i = 0; i < n; ++i) {
            const float a = values[size_t(i * ch)];
            min1 = std::min(min1, a);
            max1 = std::max(max1, a);
            if (ch == 2) {
                const float b = values[size_t(i * ch + 1)];
                min2 = std::min(min2, b);
                max2 = std::max(max2, b);
            }
        }
        done += n;
    }
}

// The levels must already be sized, and FPeakLength and FPeakReadBuffer set; BuildPeakCache does
// this before it calls.
void TWaveFile::RebuildPeaks()
{
    plat::ProgressStep step(0, "", "Creating Graphic Data", "Working...", 250);
    plat::UserInterface& ui = plat::CurrentUserInterface();
    const int64_t frames = FPeakLength;
    const int32_t ch = Channels();
    const int32_t fineStep = FPeakLevels[files::kPeakFine].Step;
    // One pass over the data for the fine level; a coarser level whose step is a multiple of
    // it is the min and max of its fine entries, which is what a pass of its own would give.
    const auto scan = [&](files::PeakLevel& level, int lvl) {
        const int64_t blockFrames = level.Step;
        const int32_t frameBytes = std::max<int32_t>(int32_t(FInfo->FramesToBytes(1)), 1);
        // Reads cover whole entries, so no entry is split between two reads and each can be stored
        // without merging.
        const int64_t perRead = std::max<int64_t>(int64_t(FPeakReadBuffer.size()) / frameBytes / blockFrames, 1);
        std::vector<uint8_t> bytes;
        uint8_t* buffer = FPeakReadBuffer.data();
        // Happens when a single entry is larger than the shared buffer; a local one then takes its
        // place.
        if (perRead * blockFrames * frameBytes > int64_t(FPeakReadBuffer.size())) {
            bytes.resize(size_t(perRead * blockFrames * frameBytes));
            buffer = bytes.data();
        }
        std::vector<float> values(size_t(perRead * blockFrames * ch));
        files::WorkFileLock lock(*this);
        for (int64_t pos = 0, entry = 0; pos < frames; entry += perRead) {
            const int64_t n = std::min(perRead * blockFrames, frames - pos);
            ReadFloats(values.data(), buffer, pos, int32_t(n));
            for (int64_t e = 0; e * blockFrames < n && entry + e < level.Count; ++e) {
                float m[4] = {0, 0, 0, 0};
                const int64_t last = std::min(n, (e + 1) * blockFrames);
                for (int64_t i = e * blockFrames; i < last; ++i)
                    for (int32_t c = 0; c < ch; ++c) {
                        const float v = values[size_t(i * ch + c)];
                        m[2 * c] = std::min(m[2 * c], v);
                        m[2 * c + 1] = std::max(m[2 * c + 1], v);
                    }
                // Each array holds pairs: entry k has its minimum at 2k and its maximum at 2k + 1.
                const size_t k = size_t(entry + e) * 2;
                level.Peaks1[k] = m[0];
                level.Peaks1[k + 1] = m[1];
                level.Peaks2[k] = m[2];
                level.Peaks2[k + 1] = m[3];
            }
            pos += n;
            ui.Progress(riff::Percent(pos, frames), files::kLevelStatus[lvl]);
        }
    };
    files::PeakLevel& fine = FPeakLevels[files::kPeakFine];
    // The fine level must come first, since the other two are made from it.
    scan(fine, files::kPeakFine);
    for (int lvl : {files::kPeakCoarse, files::kPeakMedium}) {
        files::PeakLevel& level = FPeakLevels[size_t(lvl)];
        // An entry of 100 frames can't be put together from fine entries of 64, as its border
        // falls inside one of them.
        if (ch > 2 || level.Step % fineStep != 0) {
            scan(level, lvl);
            continue;
        }
        DeriveFromFine(level, 0, frames);
        ui.Progress(100, files::kLevelStatus[lvl]);
    }
}

// Fills entries from fromEntry up to, but not including, toEntry from the fine level, whose
// entries for that range must be complete. Earlier contents are overwritten, so doing a range
// twice does no harm.
void TWaveFile::DeriveFromFine(files::PeakLevel& level, int64_t fromEntry, int64_t frames, int64_t toEntry)
{
    const files::PeakLevel& fine = FPeakLevels[files::kPeakFine];
    const int32_t fineStep = fine.Step;
    const int64_t per = level.Step / fineStep;
    // Rounded up, to count a partly filled last entry. 1000 frames at fine step 16 use 63 fine
    // entries; a level of step 256 takes 16 of them each, so its entry 3 is made from fine entries
    // 48 to 62.
    const int64_t used = (frames + fineStep - 1) / fineStep;
    for (int64_t e = fromEntry; e * per < used && e < std::min(level.Count, toEntry); ++e) {
        float m[4] = {0, 0, 0, 0};
        for (int64_t f = e * per; f < std::min(used, (e + 1) * per); ++f) {
            m[0] = std::min(m[0], fine.Peaks1[size_t(f) * 2]);
            m[1] = std::max(m[1], fine.Peaks1[size_t(f) * 2 + 1]);
            m[2] = std::min(m[2], fine.Peaks2[size_t(f) * 2]);
            m[3] = std::max(m[3], fine.Peaks2[size_t(f) * 2 + 1]);
        }
        std::memcpy(&level.Peaks1[size_t(e) * 2], m, 8);
        std::memcpy(&level.Peaks2[size_t(e) * 2], m + 2, 8);
    }
}

// Readies the levels for an edit so that only what moves needs folding in. It must run before the
// edit, since it still reads old frames at their old places. The tests come before any change, so
// false leaves the peaks as they were.
bool TWaveFile::BeginPeakCarry(int64_t editFrame, int64_t newFrames)
{
    const int32_t ch = Channels();
    if (!FPeakCacheEnabled || FPeaksDirty || FPeakLevels[0].Peaks1.empty() || FPeakLength != FrameCount() || ch < 1 ||
        ch > 2 || !FStreamOpen)
        return false;
    const int32_t fineStep = FPeakLevels[files::kPeakFine].Step;
    for (int i = 0; i < 3; ++i) {
        const files::PeakLevel& l = FPeakLevels[size_t(i)];
        // The step settings may have changed since the levels were built, and the coarser levels
        // must be derivable from the fine one.
        if (fineStep < 1 || l.Step != files::LevelStep(i) || l.Step % fineStep != 0) return false;
    }
    for (files::PeakLevel& l : FPeakLevels) {
        const int64_t count = files::PeakEntryCount(newFrames, l.Step);
        // Only entries that lie wholly before the edit are kept: an edit at frame 1000 with step
        // 256 keeps 3 of them, which is 6 values.
        const size_t keep = size_t(std::min({editFrame / l.Step, l.Count, count})) * 2;
        for (std::vector<float>* v : {&l.Peaks1, &l.Peaks2}) {
            files::SizeLevelArray(*v, size_t(count) * 2);
            // Folding only ever widens an entry, so old extremes left here would never go away.
            std::fill(v->begin() + long(keep), v->end(), 0.0f);
        }
        l.Count = count;
    }
    // The frames of the edit's fine entry that lie before it do not move.
    const int64_t first = editFrame / fineStep * fineStep;
    // With an edit at 1000 and fine step 16, the entry starts at 992; its first 8 frames are read
    // again because the entry was just cleared.
    if (first < editFrame) {
        if (FPeakReadBuffer.empty()) FPeakReadBuffer.resize(files::kPeakReadBufferBytes);
        std::vector<float> values(size_t((editFrame - first) * ch));
        ReadFloats(values.data(), FPeakReadBuffer.data(), first, int32_t(editFrame - first));
        FoldPeakFloats(values.data(), first, editFrame - first);
    }
    return true;
}

// Merges raw frames, which will stand at newFrame in the edited document, into the fine level.
// 16-bit data has a quicker way; the rest is turned into floats 8192 frames at a time to bound the
// buffer.
void TWaveFile::FoldPeakBytes(const uint8_t* bytes, int64_t newFrame, int64_t frames)
{
    constexpr int64_t kChunk = 8192;
    const int32_t ch = Channels();
    if (FInfo->WaveFormat.wBitsPerSample == 16) return FoldPeakShorts(bytes, newFrame, frames);
    const int64_t frameBytes = FInfo->FramesToBytes(1);
    FPeakFoldFloats.resize(size_t(kChunk * ch));
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min(kChunk, frames - done);
        files::SamplesToFloats(bytes + done * frameBytes, FPeakFoldFloats.data(), int32_t(n * ch), FInfo->WaveFormat);
        FoldPeakFloats(FPeakFoldFloats.data(), newFrame + done, n);
        done += n;
    }
}

// Min and max as the full scan takes them (v < m, m < v: a NaN or a zero of the other sign
// never replaces what is there), so the order the frames come in does not matter.
void TWaveFile::FoldPeakFloats(const float* values, int64_t newFrame, int64_t frames)
{
    using dsp::Float4;
    const int32_t ch = Channels();
    files::PeakLevel& fine = FPeakLevels[files::kPeakFine];
    const int64_t step = fine.Step;
    for (int64_t i = 0; i < frames;) {
        const int64_t f = newFrame + i, e = f / step;
        // Frames past the last entry have no place in the level, and those after them lie further
        // on still.
        if (e >= fine.Count) return;
        // Goes no further than the end of the current entry: from frame 1000 with step 16 the
        // first turn takes 8 frames of entry 62.
        const int64_t n = std::min(frames - i, (e + 1) * step - f);
        const float* v = values + i * ch;
        float* p1 = &fine.Peaks1[size_t(e) * 2];
        float* p2 = &fine.Peaks2[size_t(e) * 2];
        // Lanes: L R L R for two channels, four frames of one.
        Float4 lo = ch == 2 ? Float4{p1[0], p2[0], p1[0], p2[0]} : Float4{p1[0], p1[0], p1[0], p1[0]};
        Float4 hi = ch == 2 ? Float4{p1[1], p2[1], p1[1], p2[1]} : Float4{p1[1], p1[1], p1[1], p1[1]};
        const int64_t samples = n * ch;
        int64_t k = 0;
        for (; k + 4 <= samples; k += 4) {
            const Float4 x = dsp::Load4(v + k);
            lo = x < lo ? x : lo;
            hi = hi < x ? x : hi;
        }
        // Rearranged from lanes to a minimum and a maximum for each channel, first the one and
        // then the other.
        float m[4] = {lo[0], hi[0], lo[1], hi[1]};
        for (int j = 2; j < 4; ++j) {
            const int c = ch == 2 ? j % 2 : 0;
            m[2 * c] = std::min(m[2 * c], lo[j]);
            m[2 * c + 1] = std::max(m[2 * c + 1], hi[j]);
        }
        // Lane 1 is also the first channel here, so it is folded in, and the second channel's
        // values are put back unchanged.
        if (ch == 1) {
            m[0] = std::min(m[0], lo[1]);
            m[1] = std::max(m[1], hi[1]);
            m[2] = p2[0];
            m[3] = p2[1];
        }
        // k is a multiple of 4, so the remainder still gives the right channel.
        for (; k < samples; ++k) {
            const int c = int(k % ch);
            m[2 * c] = std::min(m[2 * c], v[k]);
            m[2 * c + 1] = std::max(m[2 * c + 1], v[k]);
        }
        p1[0] = m[0];
        p1[1] = m[1];
        p2[0] = m[2];
        p2[1] = m[3];
        i += n;
    }
}

// 16-bit samples map to floats in order, so an entry's extremes are those of its samples; a
// block's extremes are mapped to floats in one call and folded.
void TWaveFile::FoldPeakShorts(const uint8_t* bytes, int64_t newFrame, int64_t frames)
{
    const int32_t ch = Channels();
    files::PeakLevel& fine = FPeakLevels[files::kPeakFine];
    const int64_t step = fine.Step;
    const int64_t firstEntry = newFrame / step;
    // 100 frames from 1000 on at step 16 touch entries 62 to 68, which makes 7; entries beyond the
    // level are cut off.
    const int64_t entries = std::min((newFrame + frames - 1) / step + 1, fine.Count) - firstEntry;
    if (entries <= 0) return;
    // The entries' lines are fetched while the samples are scanned: the level is far larger
    // than the caches, and the fold below would wait for each of them.
    constexpr int64_t kEntriesPerLine = 8;
    for (int64_t e = 0; e < entries; e += kEntriesPerLine) {
        __builtin_prefetch(&fine.Peaks1[size_t(firstEntry + e) * 2], 1);
        __builtin_prefetch(&fine.Peaks2[size_t(firstEntry + e) * 2], 1);
    }
    std::vector<int16_t>& extremes = FPeakFoldShorts;
    extremes.resize(size_t(entries * 4));
    // The frame count is cut to match the entries, because ShortExtremes writes as many entries as
    // the frames reach and would otherwise run past the array.
    files::ShortExtremes(bytes, std::min(frames, entries * step - newFrame % step), ch, newFrame % step, step,
                         extremes.data());
    std::vector<float>& floats = FPeakFoldFloats;
    floats.resize(extremes.size());
    // The extremes are passed as if they were ordinary 16-bit samples, so they get exactly the
    // scaling of the audio itself.
    files::SamplesToFloats(reinterpret_cast<const uint8_t*>(extremes.data()), floats.data(), int32_t(entries * 4),
                           FInfo->WaveFormat);
    for (int64_t e = 0; e < entries; ++e) {
        const float* x = &floats[size_t(e) * 4];
        float* p1 = &fine.Peaks1[size_t(firstEntry + e) * 2];
        float* p2 = &fine.Peaks2[size_t(firstEntry + e) * 2];
        // Minima are at 0 and 1, maxima at 2 and 3, as ShortExtremes lays them out.
        p1[0] = std::min(p1[0], x[0]);
        p1[1] = std::max(p1[1], x[2]);
        if (ch == 2) {
            p2[0] = std::min(p2[0], x[1]);
            p2[1] = std::max(p2[1], x[3]);
        }
    }
}

// Makes the coarser entries that the edit did not make on its way. An edit that ended with another
// length than planned is refused.
bool TWaveFile::FinishPeakCarry(int64_t editFrame, int64_t newFrames, const DerivedEntries& derived)
{
    if (FrameCount() != newFrames) return false;
    for (int lvl : {files::kPeakCoarse, files::kPeakMedium}) {
        files::PeakLevel& level = FPeakLevels[size_t(lvl)];
        const auto [from, to] = derived[size_t(lvl)];
        // The range from..to is done already; this fills the part between the edit and that range,
        // and the next call the part after it.
        DeriveFromFine(level, editFrame / level.Step, newFrames, from);
        DeriveFromFine(level, to, newFrames);
    }
    FPeakLength = newFrames;
    // Tells the next BuildPeakCache to take the levels as they are.
    FPeaksCurrent = true;
    return true;
}

// Runs the edit once in either case and passes its result back through ok; the return value says
// only whether the peaks were carried along. Frames from tailFrame on move by shift, which is
// negative for a delete: with tailFrame 1100 and shift -100, old frame 1100 is folded in at 1000.
bool TWaveFile::CarryPeaks(int64_t editFrame, int64_t tailFrame, int64_t shift,
                           const std::function<bool(const TMovedBytes* moved)>& edit, bool& ok)
{
    const int64_t oldFrames = FrameCount(), newFrames = oldFrames + shift;
    if (!BeginPeakCarry(editFrame, newFrames)) {
        ok = edit(nullptr);
        return false;
    }
    const int64_t frameBytes = std::max<int64_t>(FInfo->FramesToBytes(1), 1), base = FInfo->FrameToByte(0);
    int64_t seen = 0;
    // The moved frames come in order, up from the edit for a delete and down from the end for
    // an insert, so the coarser entries whose fine entries are all in are made as they come.
    DerivedEntries derived;
    for (int lvl : {files::kPeakCoarse, files::kPeakMedium}) {
        const files::PeakLevel& level = FPeakLevels[size_t(lvl)];
        const int64_t at = shift < 0 ? editFrame / level.Step : level.Count;
        // The range of finished entries starts empty, at the edit for a delete and at the end for
        // an insert, and grows from there.
        derived[size_t(lvl)] = {at, at};
    }
    TMovedBytes moved;
    moved.Granule = frameBytes;
    moved.Seen = [&](const uint8_t* bytes, int64_t from, int64_t count) {
        const int64_t frame = (from - base) / frameBytes;
        // Bytes behind the last old frame are no audio and are not counted.
        const int64_t n = std::clamp<int64_t>(oldFrames - frame, 0, count / frameBytes);
        if (frame < tailFrame || n == 0) return;
        FoldPeakBytes(bytes, frame + shift, n);
        seen += n;
        for (int lvl : {files::kPeakCoarse, files::kPeakMedium}) {
            files::PeakLevel& level = FPeakLevels[size_t(lvl)];
            auto& [done, upTo] = derived[size_t(lvl)];
            if (shift < 0) {
                // Rounded down, so only full entries are made: with frames in up to 1500 and step
                // 256, entries below 5 are ready and entry 5 waits.
                const int64_t end = (frame + shift + n) / level.Step;
                DeriveFromFine(level, upTo, newFrames, end);
                upTo = std::max(upTo, end);
            } else {
                // Rounded up, since the frames come from the end: from frame 1500 on, entry 6 is
                // the first one that is complete.
                const int64_t first = (frame + shift + level.Step - 1) / level.Step;
                DeriveFromFine(level, first, newFrames, done);
                done = std::min(done, first);
            }
        }
    };
    ok = edit(&moved);
    // Each moved frame must have been seen; a gap would leave entries with too small a range.
    if (ok && seen == std::max<int64_t>(oldFrames - tailFrame, 0) && FinishPeakCarry(editFrame, newFrames, derived))
        return true;
    // The levels are already changed and can't be used, so the next BuildPeakCache has to rebuild
    // them.
    FPeaksDirty = true;
    return false;
}

// Reads into arrays that the caller has sized, in the order WritePeakFile uses. The header is
// passed over because BuildPeakCache has checked it. After false the arrays may be partly filled.
bool TWaveFile::LoadPeakFile(const std::string& name)
{
    try {
        TFileStream in(name, fmOpenRead);
        in.Seek(files::kPeakHeaderBytes, soBeginning);
        for (int which = 0; which < 3; ++which) {
            files::PeakLevel& l = FPeakLevels[size_t(which)];
            for (std::vector<float>* v : {&l.Peaks1, &l.Peaks2}) {
                const int64_t n = int64_t(v->size()) * 4;
                if (in.Read(v->data(), n) != n) return false;
            }
        }
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

void TWaveFile::WritePeakFile(const std::string& name)
{
    files::PeakHeader h;
    h.Date = files::FileDateTime(FFilename);
    int64_t size = files::kPeakHeaderBytes;
    for (int i = 0; i < 3; ++i) {
        h.Counts[i] = FPeakLevels[size_t(i)].Count;
        // Two arrays with a minimum and a maximum of four bytes each make 16 bytes an entry.
        size += 16 * h.Counts[i];
    }
    h.Frames = FPeakLength;
    h.Rate = int32_t(FInfo->WaveFormat.nSamplesPerSec);
    uint8_t header[files::kPeakHeaderBytes];
    files::PutHeader(header, h);
    // An old cache is written over rather than cut to nothing and grown again, which waits for
    // its pages on their way to the disk. Its tag goes first and comes back last, so that an
    // interrupted write leaves a file that no check accepts.
    fnd::ForceFolders(fnd::ExtractFilePath(name));
    std::unique_ptr<TFileStream> out;
    try {
        // The inner try falls back to making a new file when there is none to open for writing.
        try {
            out = std::make_unique<TFileStream>(name, fmOpenReadWrite);
        } catch (const EStreamError&) {
            out = std::make_unique<TFileStream>(name, fmCreate);
        }
    } catch (const EStreamError&) {
        // A folder that takes no cache (read-only, full) costs a rebuild next time, nothing more.
        return;
    }
    bool ok = false;
    try {
        const uint8_t untagged[files::kPeakHeaderBytes] = {};
        ok = out->Write(untagged, sizeof untagged) == int64_t(sizeof untagged);
        for (const files::PeakLevel& l : FPeakLevels)
            for (const std::vector<float>* v : {&l.Peaks1, &l.Peaks2})
                ok = ok && out->Write(v->data(), int64_t(v->size()) * 4) == int64_t(v->size()) * 4;
        // A longer old file must be cut, since the check on loading asks for the exact length.
        if (ok && out->Size() > size) out->SetSize(size);
        // The levels are flushed before the real header goes in, which keeps the tag behind the
        // data it vouches for.
        out->Flush();
        out->Seek(0, soBeginning);
        ok = ok && out->Write(header, sizeof header) == int64_t(sizeof header);
        out->Flush();
    } catch (const EStreamError&) {
        ok = false;
    }
    out.reset();
    // Closed first, then removed: a failed write leaves no cache behind.
    if (!ok) ::unlink(name.c_str());
}

// In direct edit the document's data is the source file itself, so its peaks may be stored for it.
// Peaks of a work copy qualify only while it is unmodified and FSourcePeakScopes is above zero.
bool TWaveFile::StoresPeakFile() const { return FInfo->DirectEdit || (!FModified && FSourcePeakScopes > 0); }

// Settles where the peaks come from: carried through an edit, still good in memory, read from the
// cache file or built from the samples. FPeaksDirty rules out all but the last.
void TWaveFile::BuildPeakCache()
{
    if (FDestroying || FPeakUpdateCount > 0 || !FPeakCacheEnabled || FFilename.empty() || !FInfo->Valid) return;
    const std::string name = PeakFileName();
    if (FPeaksCurrent) {
        // Used up here, so levels are taken on trust once for each carried edit.
        FPeaksCurrent = false;
        // Carried through the edit: stored as a rebuild would have stored them.
        if (!FPeaksDirty && !FPeakLevels[0].Peaks1.empty()) {
            if (StoresPeakFile()) WritePeakFile(name);
            return;
        }
    }
    const int64_t frames = FrameCount();
    int64_t counts[3];
    for (int i = 0; i < 3; ++i)
        counts[i] = files::PeakEntryCount(frames, files::LevelStep(i));
    // A missing cache file keeps this true and so leads to a rebuild.
    bool stale = true;
    if (plat::FileExists(name)) {
        // Checked against our own counts and the file's length before anything is read into
        // arrays: the file may be short, patched or from another version.
        uint8_t header[files::kPeakHeaderBytes];
        files::PeakHeader h;
        try {
            TFileStream in(name, fmOpenRead);
            const int64_t expect = files::kPeakHeaderBytes + 16 * (counts[0] + counts[1] + counts[2]);
            stale = in.Size() != expect || in.Read(header, sizeof header) != int64_t(sizeof header) ||
                    !files::GetHeader(header, h) || h.Counts[0] != counts[0] || h.Counts[1] != counts[1] ||
                    h.Counts[2] != counts[2] || h.Rate != int32_t(FInfo->WaveFormat.nSamplesPerSec) ||
                    (h.Frames >> 32) != 0 || h.Frames != frames || h.Date != files::FileDateTime(FFilename);
        } catch (const EStreamError&) {
            stale = true;
        }
    }
    if (stale) FPeaksDirty = true;
    const bool built = !FPeakLevels[0].Peaks1.empty();
    if (!FPeaksDirty && built) return;
    // Remembered because the flag is cleared before the work starts.
    const bool rebuild = FPeaksDirty;
    FPeaksDirty = false;
    ++FUpdateCount;
    // Frees the old arrays first, so the new ones start out as zeros.
    FreePeaks();
    FPeakLength = frames;
    for (int i = 0; i < 3; ++i) {
        files::PeakLevel& l = FPeakLevels[size_t(i)];
        l.Step = files::LevelStep(i);
        l.Count = counts[i];
        files::SizeLevelArray(l.Peaks1, size_t(counts[i]) * 2);
        files::SizeLevelArray(l.Peaks2, size_t(counts[i]) * 2);
    }
    if (FPeakReadBuffer.empty()) FPeakReadBuffer.resize(files::kPeakReadBufferBytes);
    if (!rebuild && LoadPeakFile(name)) {
        --FUpdateCount;
        return;
    }
    FPeaksRebuilt = true;
    ++FPeakBuildCount;
    if (FStreamOpen) RebuildPeaks();
    // Peaks of an edited work copy are not the source's: they stay in memory only.
    if (StoresPeakFile()) WritePeakFile(name);
    --FUpdateCount;
    if (OnBuildPeaks) OnBuildPeaks(*this);
}

void TWaveFile::RecreateGraphicData()
{
    ::unlink(PeakFileName().c_str());
    // Without this mark, levels carried through an edit would be taken as good and stored again.
    FPeaksDirty = true;
    InvalidatePeaks();
    Repaint();
}
