/*
 * Keeps a linear undo and redo history whose steps hold their data in memory or in temporary
 * files. BeginStep or BeginMemStep drops the redo steps and returns an open step; the caller fills
 * it, and AddStep closes it and appends it. Undo and Redo go through Apply, which reopens the
 * step's streams, runs its procedure and closes them again. Current is the index of the last step
 * in effect, -1 when none is: steps up to it can be undone, those after it redone. Destroying a
 * step deletes its files, so dropping it from the history is enough to clean up.
 */
#include "foundation/undo_manager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/unique_file.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace {

constexpr const char* kUndoPrefix = "tempUndo";
constexpr const char* kRedoPrefix = "tempRedo";

// Clearing the name makes a second call do nothing; empty names, as in memory steps, are skipped.
void RemoveNamed(std::string& name)
{
    if (!name.empty() && plat::FileExists(name)) ::unlink(name.c_str());
    name.clear();
}

// Throws EWriteError with the text the user sees when the folder takes no more.
void SaveStream(const TUndoStream& stream, const std::string& name)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int error = fd < 0 ? errno : 0;
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    const size_t size = stream.Bytes().size();
    // write may take only part of the data, so the loop goes on from done. An empty stream skips
    // it and leaves an empty file.
    for (size_t done = 0; fd >= 0 && !error && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that accepts nothing without an error is treated as a full disk; otherwise the
        // loop would not end.
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        else done += size_t(n);
    }
    // Some file systems report a failed write only at close, so its result counts too. An earlier
    // error is kept, being the first cause.
    if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
    if (!error) return;
    ::unlink(name.c_str());
    // The reason comes from the saved error, as unlink may have changed errno.
    throw EWriteError("Undo is off: " + fnd::ExtractFilePath(name) + " is full (" + std::strerror(error) + ")");
}

std::unique_ptr<TFileStream> OpenReadWrite(const std::string& name)
{
    return std::make_unique<TFileStream>(name, fmOpenReadWrite);
}

// A file that is gone leaves its stream empty: the replay that needs it fails on its own.
std::unique_ptr<TFileStream> ReopenIfThere(const std::string& name)
{
    if (name.empty() || !plat::FileExists(name)) return nullptr;
    try {
        return OpenReadWrite(name);
    } catch (const EStreamError&) {
        return nullptr;
    }
}

} // namespace

namespace fnd {

std::string DefaultUndoFolder()
{
    // Before the data folder is known, the system's temporary folder stands in.
    if (DataFolder.empty()) return fnd::IncludeSlash(std::filesystem::temp_directory_path().string());
    return fnd::IncludeSlash(fnd::DataPath("Work/UndoRedo"));
}

} // namespace fnd

TundoRedo::TundoRedo(TUndoManager& manager) : Manager(&manager) {}

// A virtual call in a destructor runs this class's own DeleteFiles, not the empty override of
// TMemUndoRedo. For memory steps it finds only empty names.
TundoRedo::~TundoRedo()
{
    FreeFileStreams();
    DeleteFiles();
}

void TundoRedo::SetCaption(const std::string& caption)
{
    Caption = fnd::TrimBlanks(caption);
    if (Caption.empty()) Caption = "Untitled";
}

void TundoRedo::DeleteFiles()
{
    RemoveNamed(UndoFileName);
    RemoveNamed(RedoFileName);
    for (auto* names : {&UndoFileNames, &RedoFileNames})
        for (std::string& n : *names)
            RemoveNamed(n);
}

void TundoRedo::FreeFileStreams()
{
    for (auto& f : UndoFiles)
        f.reset();
    for (auto& f : RedoFiles)
        f.reset();
}

// Both streams are saved before either is released, so a throw leaves both in memory. Streams
// already released are null and skipped, so a second call does not overwrite the files with
// nothing.
void TundoRedo::CloseStreams()
{
    if (UndoStream) SaveStream(*UndoStream, UndoFileName);
    if (RedoStream) SaveStream(*RedoStream, RedoFileName);
    UndoStream.reset();
    RedoStream.reset();
}

void TundoRedo::ReopenStreams()
{
    UndoStream = std::make_unique<TUndoStream>();
    RedoStream = std::make_unique<TUndoStream>();
    UndoStream->LoadFromFile(UndoFileName);
    RedoStream->LoadFromFile(RedoFileName);
    // The procedure starts at byte 0 of both streams, wherever loading left the position.
    UndoStream->SetPosition(0);
    RedoStream->SetPosition(0);
}

void TundoRedo::OpenStreams()
{
    const std::string folder = Manager->EffectiveFolder();
    UndoFileName = fnd::CreateUniqueFile(folder, kUndoPrefix, Manager->Extension, 1);
    RedoFileName = fnd::CreateUniqueFile(folder, kRedoPrefix, Manager->Extension, 1);
    UndoStream = std::make_unique<TUndoStream>();
    RedoStream = std::make_unique<TUndoStream>();
}

// The streams never left memory, so only their positions are reset. They must exist already, which
// Begin ensures through OpenStreams.
void TMemUndoRedo::ReopenStreams()
{
    UndoStream->SetPosition(0);
    RedoStream->SetPosition(0);
}

void TMemUndoRedo::OpenStreams()
{
    UndoStream = std::make_unique<TUndoStream>();
    RedoStream = std::make_unique<TUndoStream>();
}

void TFileUndoRedo::CloseStreams()
{
    TundoRedo::CloseStreams();
    // The file names stay, as ReopenStreams needs them to open the same files again.
    FreeFileStreams();
}

void TFileUndoRedo::ReopenStreams()
{
    TundoRedo::ReopenStreams();
    // Streams still open from an earlier use are closed before the same files are opened again.
    FreeFileStreams();
    for (size_t i = 0; i < UndoFiles.size(); ++i) {
        UndoFiles[i] = ReopenIfThere(UndoFileNames[i]);
        RedoFiles[i] = ReopenIfThere(RedoFileNames[i]);
    }
}

void TFileUndoRedo::OpenStreams()
{
    TundoRedo::OpenStreams();
    const std::string folder = Manager->EffectiveFolder();
    // With the two files from the base class, a step owns six. If one cannot be created, the
    // exception destroys the step, and its destructor removes those already named.
    for (size_t i = 0; i < UndoFiles.size(); ++i) {
        UndoFileNames[i] = fnd::CreateUniqueFile(folder, kUndoPrefix, Manager->Extension, 1);
        UndoFiles[i] = OpenReadWrite(UndoFileNames[i]);
    }
    for (size_t i = 0; i < RedoFiles.size(); ++i) {
        RedoFileNames[i] = fnd::CreateUniqueFile(folder, kRedoPrefix, Manager->Extension, 1);
        RedoFiles[i] = OpenReadWrite(RedoFileNames[i]);
    }
}

// Only the default folder is created here; SetFolder just stores a name.
TUndoManager::TUndoManager() { fnd::ForceFolders(fnd::DefaultUndoFolder()); }

TUndoManager::~TUndoManager() { Clear(); }

std::string TUndoManager::EffectiveFolder() const
{
    return Folder.empty() ? fnd::DefaultUndoFolder() : fnd::IncludeSlash(Folder);
}

// OpenStreams reads the manager's folder and extension at this moment, so later changes to them
// affect only later steps.
std::unique_ptr<TundoRedo> TUndoManager::Begin(std::unique_ptr<TundoRedo> step, const std::string& caption,
                                               int16_t kind, TUndoProcedure procedure, void* data, void* owner)
{
    step->Procedure = std::move(procedure);
    step->Owner = owner;
    step->Data = data;
    step->SetCaption(caption);
    step->Kind = kind;
    step->OpenStreams();
    return step;
}

std::unique_ptr<TundoRedo> TUndoManager::BeginStep(const std::string& caption, int16_t kind, TUndoProcedure procedure,
                                                   void* data, void* owner)
{
    DeleteRedoSteps();
    return Begin(std::make_unique<TFileUndoRedo>(*this), caption, kind, std::move(procedure), data, owner);
}

std::unique_ptr<TundoRedo> TUndoManager::BeginMemStep(const std::string& caption, int16_t kind,
                                                      TUndoProcedure procedure, void* data, void* owner)
{
    DeleteRedoSteps();
    return Begin(std::make_unique<TMemUndoRedo>(*this), caption, kind, std::move(procedure), data, owner);
}

void TUndoManager::TurnOff(const std::string& why)
{
    // The steps before cannot be replayed across the one that is missing.
    Clear();
    // Shown after Clear, so whatever runs while the message is up finds the history already empty.
    ShowErrorMessage(why);
}

void TUndoManager::AddStep(std::unique_ptr<TundoRedo> step)
{
    if (!step) return;
    // An Undo since BeginStep may have left new redo steps; they must go so that the new step
    // directly follows Current.
    DeleteRedoSteps();
    // The edit is done and stays; only its way back is lost.
    try {
        step->CloseStreams();
    } catch (const EStreamError& e) {
        // Destroying the step removes the files it did manage to write.
        step.reset();
        TurnOff(e.what());
        return;
    }
    steps_.push_back(std::move(step));
    Current = Count() - 1;
    // Must come after Current is set, because trimming lowers it: with Limit 64 and a 65th step,
    // Current goes from 64 to 63.
    TrimToLimit();
}

// False means that nothing was replayed, or that the replay ran but the step could not be saved
// again and the history is gone. The step must survive its own procedure: a Clear from inside it,
// or a BeginStep during a redo, would destroy it.
bool TUndoManager::Apply(int32_t index, bool undo)
{
    TundoRedo* step = Items(index);
    if (!step || !step->Procedure) return false;
    step->ReopenStreams();
    step->Procedure(*step, undo);
    try {
        // Saves the streams again, since the procedure may have rewritten them for the opposite
        // direction.
        step->CloseStreams();
    } catch (const EStreamError& e) {
        // Destroys step along with the rest of the history; it must not be touched after this.
        TurnOff(e.what());
        return false;
    }
    return true;
}

bool TUndoManager::Undo()
{
    // Current moves only after success. After a failed save, Clear has already set it to -1, and
    // another decrement would spoil it.
    if (!CanUndo() || !Apply(Current, true)) return false;
    --Current;
    return true;
}

bool TUndoManager::Redo()
{
    if (!CanRedo() || !Apply(Current + 1, false)) return false;
    ++Current;
    return true;
}

void TUndoManager::Clear()
{
    steps_.clear();
    Current = -1;
}

// Takes the higher index first: (4, 3) removes steps 4 and 3, while from < to removes nothing.
// Indices outside the history are ignored. Current is not adjusted; that is left to the caller.
void TUndoManager::DeleteSteps(int16_t from, int16_t to)
{
    if (from >= to)
        for (int32_t i = from; i >= to; --i)
            if (i >= 0 && i < Count()) steps_[size_t(i)].reset();
    // Slots are only emptied in the loop and closed up here, so the indices stay valid until the
    // end.
    std::erase(steps_, nullptr);
}

void TUndoManager::DeleteRedoSteps()
{
    // With 5 steps and Current 2 this is DeleteSteps(4, 3). With Current 4 it is (4, 5), which
    // removes nothing; with Current -1 it is (4, 0), the whole history.
    if (!steps_.empty()) DeleteSteps(int16_t(Count() - 1), int16_t(Current + 1));
}

void TUndoManager::TrimToLimit()
{
    // The second test ends the loop when Limit is negative.
    while (Count() > Limit && Count() > 0) {
        DeleteSteps(0, 0);
        --Current;
    }
}

void TUndoManager::SetLimit(int32_t limit)
{
    Limit = limit;
    TrimToLimit();
}

// An index outside the history gives null, which Apply checks for. The history keeps ownership of
// the step.
TundoRedo* TUndoManager::Items(int32_t index) const
{
    return index >= 0 && index < Count() ? steps_[size_t(index)].get() : nullptr;
}
