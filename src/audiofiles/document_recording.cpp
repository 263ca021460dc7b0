/*
 * Records engine input into a take on disk and puts the take into the document. The recorder's
 * callback passes blocks through RecordBlock to the take queue, whose thread runs WriteTake and so
 * creates and fills FRecordWriter. StopRecording halts the recorder, then destroys the queue, and
 * after that finishes the take, because the writer belongs to the queue's thread until then.
 * InsertRecording makes the take the document's own file or pastes it, and FreeRecordWriter
 * discards what was not kept.
 */
#include "audiofiles/record_writer.h"
#include "audiofiles/wave_dialog_settings.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "audiofiles/document_undo.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "platform/user_interface.h"
#include "soundengine/recorders.h"

namespace {

// Seconds of input the writer thread may fall behind: 4 MB hold 20 s of 48 kHz 16-bit stereo.
constexpr size_t kRecordRingBytes = size_t(4) << 20;

void RecorderCallback(void* data, void* record)
{
    auto* doc = static_cast<TWaveFile*>(data);
    if (!doc->FDestroying && record) doc->RecordBlock(*static_cast<TSPAudioInputBlock*>(record));
}

// A record request that cannot be met says so, rather than leaving the button off in silence.
constexpr const char* kRecordNotStarted = "The recording could not start: the sound engine takes no input now.";

} // namespace

// The recorder is bound to the client it was made with, so it is dropped here and StartRecording
// makes another for the new client.
void TWaveFile::SetRecordClient(TSoundEngineClient* client)
{
    if (FRecordActive) StopRecording();
    FRecorder.reset();
    FRecordClient = client;
}

void TWaveFile::SetRecording(bool value)
{
    if (value == FRecording.load()) return;
    if (value && FPlaying.load()) {
        ShowErrorMessage("Cannot start recording during playback .");
        return;
    }
    // Raised before the start, because RecordBlock drops input while it is false and a source may
    // deliver at once; it is lowered again when the start fails.
    FRecording = value;
    if (value) {
        if (!StartRecording()) FRecording = false;
    } else {
        StopRecording();
    }
}

bool TWaveFile::StartRecording()
{
    if (FRecordActive) StopRecording();
    FreeRecordWriter();
    if (OnRecordDialog && !OnRecordDialog(*this)) return false;
    if (!FRecordClient) {
        ShowErrorMessage(kRecordNotStarted);
        return false;
    }
    files::WaveRecordingSettings settings;
    // Loaded after the dialog has returned, so settings it saved count for this take.
    settings.Load();
    FRecordChannelMode = settings.Channels;
    FRecordBitsMode = settings.Bits;
    if (!FRecorder) {
        FRecorder = std::make_unique<TKVEAudioRecorder>(FRecordClient);
        FRecorder->SetDataProc(RecorderCallback, this);
    }
    if (!FRecorder->Active()) FRecorder->SetSource(settings.Source);
    // The take is made and written on the queue's thread, never on the one delivering input.
    FTakeQueue = std::make_unique<files::TakeQueue>(kRecordRingBytes,
                                                    [this](const TSPAudioInputBlock& block) { WriteTake(block); });
    // The queue must exist by now: RecordBlock drops blocks that arrive without one.
    FRecorder->SetActive(true);
    if (!FRecorder->Running()) {
        FTakeQueue.reset();
        ShowErrorMessage(kRecordNotStarted);
        return false;
    }
    FRecordActive = true;
    NotifyManager();
    return true;
}

// Runs on the thread that delivers input, so it just queues the block. Blocks that come during a
// pause are dropped, and the take continues without a gap.
void TWaveFile::RecordBlock(const TSPAudioInputBlock& block)
{
    if (!FRecording.load() || FPaused.load() || !block.Format || !FTakeQueue) return;
    FTakeQueue->Push(block);
}

void TWaveFile::WriteTake(const TSPAudioInputBlock& block)
{
    // The writer waits for the first block because the input format comes with it. If no input
    // arrives there is no writer, and StopRecording has no take to keep.
    if (!FRecordWriter) {
        auto writer = std::make_unique<TQVDiskWaveFile>();
        // From the recorder itself: a source may deliver before its start has returned.
        writer->SetFormat(FRecordChannelMode, FRecorder->Source().Channel, *block.Format, FRecordBitsMode);
        // The take lives beside the document, so that keeping it is a rename.
        const std::string folder = FIsNewFile && !FFilename.empty() ? fnd::ExtractFilePath(FFilename) : AudioTempFolder;
        writer->MakeTakeName(folder);
        writer->BeginWrite();
        FRecordWriter = std::move(writer);
        // Published last and with release order, so a thread that loads it with acquire sees a
        // writer that is fully set up.
        FRecordWriterShown.store(FRecordWriter.get(), std::memory_order_release);
    }
    FRecordWriter->WriteBlock(block);
}

void TWaveFile::FreeRecordWriter()
{
    // An empty FileName means InsertRecording has moved the take to the document, so there is no
    // file left to discard.
    if (FRecordWriter && !FRecordWriter->FileName.empty()) FRecordWriter->Discard();
    FRecordWriterShown.store(nullptr, std::memory_order_release);
    FRecordWriter.reset();
}

void TWaveFile::StopRecording()
{
    if (!FRecordActive) return;
    FRecording = false;
    FRecordActive = false;
    if (FRecorder) FRecorder->SetActive(false);
    // Read before the queue is destroyed, as the count goes with it.
    const bool lost = FTakeQueue && FTakeQueue->Dropped() > 0;
    FTakeQueue.reset();
    if (FRecordWriter) {
        // An error the writer already holds is kept, since it says more than the general message
        // about lost parts.
        if (lost && FRecordWriter->Error.empty())
            FRecordWriter->Error = "The disk could not keep up with the recording; parts of it are missing.";
        if (!FRecordWriter->Error.empty()) ShowErrorMessage(FRecordWriter->Error);
        bool normalize = false;
        bool keep = true;
        // A new document without changes takes the recording as its whole content, so nothing is
        // asked and nothing is normalized.
        if (!(FIsNewFile && !FModified)) {
            files::StopRecordSettings settings;
            settings.Load();
            normalize = settings.Normalize;
            if (OnRecordComplete) keep = OnRecordComplete(*this, normalize);
        }
        // Finish runs just for a take that is wanted and holds data; otherwise FreeRecordWriter
        // below discards the file.
        if (keep && FRecordWriter->BytesWritten > 0 && FRecordWriter->Finish(FRecordWriter->FileName)) {
            plat::ProgressStep step(0, "", "Done Recording", "Working...", 250);
            InsertRecording(normalize, FIsNewFile && !FModified);
            NotifyManager();
            Changed(true);
        }
    }
    FreeRecordWriter();
    NotifyManager();
}

bool TWaveFile::InsertRecording(bool normalize, bool asNewFile)
{
    if (!FRecordWriter) return false;
    const std::string take = FRecordWriter->FileName;
    files::UpdateBracket bracket(*this);
    if (asNewFile) {
        // Copied because CloseFile clears FFilename. The document is opened again under this name
        // whether or not the take could be moved.
        const std::string name = FFilename;
        CloseFile();
        const bool moved = files::MoveFileOver(take, name);
        if (moved)
            FRecordWriter->FileName.clear();
        else
            ShowErrorMessage("Could not keep the recording as " + name + ".");
        OpenFile(name);
        SetIsNewFile(true);
        SetModified(true);
        return moved;
    }
    const uint8_t mode = files::WaveOptions().RecordMode;
    if (mode > files::kPasteMix) return false;
    std::unique_ptr<TundoRedo> step;
    if (files::WaveOptions().AudioUndoEnabled) step = BeginUndo("Record", files::kUndoPaste);
    const bool ok = PasteFile(GetEditPosition(), mode, take, step.get(), nullptr, normalize);
    // The undo step joins the list after a paste that worked; after a failed one it is destroyed
    // with the local pointer.
    if (ok && step) AddUndo(std::move(step));
    return ok;
}
