// The update bracket, the work-file lock, views, new and closed documents.
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/unique_file.h"
#include "audiofiles/edit_commands.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/global_section.h"
#include "platform/path_lookup.h"

namespace {

// Views ask with these parameters, as the window messages carried them.
constexpr intptr_t kViewWParam = 11;
constexpr intptr_t kViewLParam = 12;
// 8-bit PCM is unsigned with its middle at 128, so zero bytes would be a full negative swing
// there; in the wider formats zero is silence.
constexpr uint8_t kSilence8Bit = 128;

} // namespace

void TWaveFile::BeginUpdate()
{
    ++FUpdateCount;
    ++FPeakUpdateCount;
}

// Brackets nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and
// returns, and the second rebuilds the peaks and posts one repaint. peaksValid therefore counts in
// the outermost call alone.
void TWaveFile::EndUpdate(bool peaksValid)
{
    --FUpdateCount;
    --FPeakUpdateCount;
    if (FPeakUpdateCount != 0) return;
    if (peaksValid) FPeaksDirty = false;
    BuildPeakCache();
    PostBack(kWaveRequestRepaint, nullptr, 0, 0, Handler());
}

void TWaveFile::InvalidatePeaks()
{
    FPeaksDirty = true;
    // Inside a bracket the rebuild is left to EndUpdate, so a run of edits costs one build.
    if (FPeakUpdateCount == 0) BuildPeakCache();
}

void TWaveFile::LockFile()
{
    // The work mutex comes first and may be waited for; GlobalSection is then held just long
    // enough to change the count. Waiting for them in the opposite order elsewhere could deadlock.
    FWorkMutex.lock();
    std::lock_guard guard(GlobalSection);
    ++FBusyCount;
}

void TWaveFile::UnlockFile()
{
    {
        std::lock_guard guard(GlobalSection);
        // Lowered before the work mutex is released, so the next holder does not find this one's
        // count.
        --FBusyCount;
    }
    FWorkMutex.unlock();
}

// Reads all of count or nothing: with 4096 bytes asked and 3000 left in the file, the second pread
// gives 0, the whole buffer becomes silence and the answer is false. A busy file or a closed
// descriptor ends the same way, without waiting.
bool TWaveFile::ReadWorkNoWait(int64_t offset, void* buffer, int64_t count)
{
    const bool eightBit = FInfo->WaveFormat.wBitsPerSample == 8;
    bool ok = false;
    // The work mutex alone guards the descriptor: the disk thread reads here while the audio
    // block holds the process lock, and must never wait for it.
    if (!FileBusy() && FWorkMutex.try_lock()) {
        const int fd = FReadFd.load();
        const int64_t at = fd >= 0 ? FInfo->ToFilePos(offset) : 0;
        int64_t done = 0;
        while (fd >= 0 && done < count) {
            const ssize_t n = ::pread(fd, static_cast<uint8_t*>(buffer) + done, size_t(count - done), at + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        ok = done == count;
        FWorkMutex.unlock();
    }
    if (!ok) std::memset(buffer, eightBit ? kSilence8Bit : 0, size_t(count));
    return ok;
}

void TWaveFile::AddView(IDocumentView& view) { FViews.push_back(&view); }

void TWaveFile::RemoveView(IDocumentView& view) { std::erase(FViews, &view); }

void TWaveFile::NotifyViews(uint32_t message)
{
    // A view may leave the list while it handles the message.
    const std::vector<IDocumentView*> views = FViews;
    // Walks a copy, because a handler that changes FViews would upset the loop. The look into the
    // live list skips a view that an earlier handler removed and whose object may be gone.
    for (IDocumentView* v : views)
        if (std::find(FViews.begin(), FViews.end(), v) != FViews.end())
            v->DocumentMessage(*this, message, kViewWParam, kViewLParam);
}

void TWaveFile::HandlePostBack(const PostBackRequest& request)
{
    if (request.Code == kWaveRequestRepaint) Repaint();
    if (request.Code == kWaveRequestEndOfPlay) EndOfPlay();
    if (request.Code != kWaveRequestRepaint && request.Code != kWaveRequestEndOfPlay)
        files::HandleCommandRequest(*this, request.Code);
}

void TWaveFile::EditorClosed()
{
    // The window is going away by itself.
    (void)FEditor.release();
}

bool TWaveFile::NewFile(const TWaveFormatEx* format)
{
    const TWaveFormatEx fmt = format ? *format : files::WaveOptions().NewFormat;
    // The header announces zero bytes of samples, so the new file opens as an empty sound in the
    // chosen format.
    const TWaveHeader header = WaveHeaderFor(fmt, 0);
    const std::string name = fnd::CreateUniqueFile(AudioTempFolder, "Untitled", ".wav", 1);
    {
        TFileStream f(name, fmOpenWrite);
        f.WriteBuffer(header.data(), int64_t(header.size()));
        f.Flush();
    }
    OpenFile(name);
    SetIsNewFile(true);
    return true;
}

void TWaveFile::CloseFile()
{
    files::UpdateBracket bracket(*this);
    CloseStream();
    // The mark goes before the work copy, so that no mark is left naming a deleted file.
    RemoveEditedMark();
    // Deletes the work copy just when it is separate from the user's own file. The names are
    // compared here, so they must not be cleared earlier.
    if (!FWorkFileName.empty() && FWorkFileName != FFilename && !FInfo->DirectEdit && plat::FileExists(FWorkFileName))
        ::unlink(FWorkFileName.c_str());
    FWorkFileName.clear();
    FFilename.clear();
    FUndo->Clear();
    FInfo->Close();
}
