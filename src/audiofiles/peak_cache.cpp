// The document's peak cache: three levels of per-channel minima and maxima, kept beside the
// source file in a ".wgxf" file stamped with the source's modification time.
#include "audiofiles/peak_cache.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "audiofiles/riff_text.h"
#include "audiofiles/sample_operations.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/file_utils.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace files {

namespace {

constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr int64_t kPeakChunkBytes = 65536;
constexpr int64_t kPeakChunkBytes24 = 30000;
const char* const kLevelStatus[] = {"Calculating coarse graphic", "Calculating medium graphic",
                                    "Calculating fine graphic"};

struct PeakHeader {
    double Date = 0;
    int64_t Counts[3] = {};
    int64_t Frames = 0;
    int32_t Rate = 0;
};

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
    if (std::memcmp(b, kPeakFileTag, 4) != 0) return false;
    std::memcpy(&h.Date, b + 4, 8);
    std::memcpy(h.Counts, b + 12, 24);
    std::memcpy(&h.Frames, b + 36, 8);
    std::memcpy(&h.Rate, b + 44, 4);
    return true;
}

int32_t LevelStep(int level)
{
    const TVardisWaveOptions& o = WaveOptions();
    const int32_t step = level == kPeakCoarse   ? o.PeakStepCoarse
                         : level == kPeakMedium ? o.PeakStepMedium
                                                : o.PeakStepFine;
    return std::max(step, 1);
}

} // namespace

int64_t PeakEntryCount(int64_t frames, int32_t step) { return frames / std::max(step, 1) + kPeakSpareEntries; }

double FileDateTime(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return 0;
    return kUnixEpochDays + (double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9) / kSecondsPerDay;
}

} // namespace files

std::string TWaveFile::PeakFileName() const { return ChangeFileNameKeepFolder(FFilename, ".wgxf"); }

void TWaveFile::FreePeaks()
{
    for (files::PeakLevel& l : FPeakLevels)
        l = files::PeakLevel{};
}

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
    const int64_t chunkFrames = std::max<int64_t>(chunkBytes / frameBytes, 1);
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
        const int64_t perRead = std::max<int64_t>(int64_t(FPeakReadBuffer.size()) / frameBytes / blockFrames, 1);
        std::vector<uint8_t> bytes;
        uint8_t* buffer = FPeakReadBuffer.data();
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
    scan(fine, files::kPeakFine);
    for (int lvl : {files::kPeakCoarse, files::kPeakMedium}) {
        files::PeakLevel& level = FPeakLevels[size_t(lvl)];
        if (ch > 2 || level.Step % fineStep != 0) {
            scan(level, lvl);
            continue;
        }
        const int64_t per = level.Step / fineStep;
        const int64_t used = (frames + fineStep - 1) / fineStep;
        for (int64_t e = 0; e * per < used && e < level.Count; ++e) {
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
        ui.Progress(100, files::kLevelStatus[lvl]);
    }
}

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
    for (int i = 0; i < 3; ++i)
        h.Counts[i] = FPeakLevels[size_t(i)].Count;
    h.Frames = FPeakLength;
    h.Rate = int32_t(FInfo->WaveFormat.nSamplesPerSec);
    uint8_t header[files::kPeakHeaderBytes];
    files::PutHeader(header, h);
    try {
        TFileStream out(name, fmCreate);
        bool ok = out.Write(header, sizeof header) == int64_t(sizeof header);
        for (const files::PeakLevel& l : FPeakLevels)
            for (const std::vector<float>* v : {&l.Peaks1, &l.Peaks2})
                ok = ok && out.Write(v->data(), int64_t(v->size()) * 4) == int64_t(v->size()) * 4;
        if (!ok) ::unlink(name.c_str());
    } catch (const EStreamError&) {
        // A folder that takes no cache (read-only, full) costs a rebuild next time, nothing more.
    }
}

void TWaveFile::BuildPeakCache()
{
    if (FDestroying || FPeakUpdateCount > 0 || !FPeakCacheEnabled || FFilename.empty() || !FInfo->Valid) return;
    const std::string name = PeakFileName();
    const int64_t frames = FrameCount();
    int64_t counts[3];
    for (int i = 0; i < 3; ++i)
        counts[i] = files::PeakEntryCount(frames, files::LevelStep(i));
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
    const bool rebuild = FPeaksDirty;
    FPeaksDirty = false;
    ++FUpdateCount;
    FreePeaks();
    FPeakLength = frames;
    for (int i = 0; i < 3; ++i) {
        files::PeakLevel& l = FPeakLevels[size_t(i)];
        l.Step = files::LevelStep(i);
        l.Count = counts[i];
        l.Peaks1.assign(size_t(counts[i]) * 2, 0.0f);
        l.Peaks2.assign(size_t(counts[i]) * 2, 0.0f);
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
    if (FInfo->DirectEdit || !FModified) WritePeakFile(name);
    --FUpdateCount;
    if (OnBuildPeaks) OnBuildPeaks(*this);
}

void TWaveFile::RecreateGraphicData()
{
    ::unlink(PeakFileName().c_str());
    FPeaksDirty = true;
    InvalidatePeaks();
    Repaint();
}
