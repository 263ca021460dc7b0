#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"

class TUndoManager;
class TundoRedo;

// The step's byte streams: plain memory streams.
using TUndoStream = TMemoryStream;
// Called with the step and true to take the edit back, false to do it again.
using TUndoProcedure = std::function<void(TundoRedo& step, bool undo)>;

// One step of the history. What its streams hold is its creator's business.
class TundoRedo {
public:
    explicit TundoRedo(TUndoManager& manager);
    virtual ~TundoRedo();
    TundoRedo(const TundoRedo&) = delete;
    TundoRedo& operator=(const TundoRedo&) = delete;

    virtual void DeleteFiles();
    virtual void CloseStreams();
    virtual void ReopenStreams();
    virtual void OpenStreams();
    // Frees the four file streams and keeps their names, so a procedure can open them by name.
    void FreeFileStreams();

    void SetCaption(const std::string& caption);

    TUndoManager* Manager;
    TUndoProcedure Procedure;
    void* Owner = nullptr;
    std::string Caption;
    std::string UndoFileName, RedoFileName;
    int16_t Kind = 0;
    void* Data = nullptr;
    std::unique_ptr<TUndoStream> UndoStream, RedoStream;
    std::array<std::unique_ptr<TFileStream>, 2> UndoFiles, RedoFiles;
    std::array<std::string, 2> UndoFileNames, RedoFileNames;
};

// Keeps both streams in memory between uses.
class TMemUndoRedo : public TundoRedo {
public:
    using TundoRedo::TundoRedo;
    void DeleteFiles() override {}
    void CloseStreams() override {}
    void ReopenStreams() override;
    void OpenStreams() override;
};

// Keeps everything in temporary files between uses, plus two extra files in each direction.
class TFileUndoRedo : public TundoRedo {
public:
    using TundoRedo::TundoRedo;
    void CloseStreams() override;
    void ReopenStreams() override;
    void OpenStreams() override;
};

// An undo and redo history with a limit on its length. GUI thread only.
class TUndoManager {
public:
    TUndoManager();
    ~TUndoManager();
    TUndoManager(const TUndoManager&) = delete;
    TUndoManager& operator=(const TUndoManager&) = delete;

    void SetExtension(const std::string& extension) { Extension = extension; }
    void SetFolder(const std::string& folder) { Folder = folder; }
    // Folder, or the default undo folder when it is empty.
    std::string EffectiveFolder() const;

    // The step is not in the history yet: the caller fills it, edits, and hands it to AddStep,
    // or destroys it when the edit failed. Either way the redo steps are gone already.
    std::unique_ptr<TundoRedo> BeginStep(const std::string& caption, int16_t kind, TUndoProcedure procedure, void* data,
                                         void* owner = nullptr);
    std::unique_ptr<TundoRedo> BeginMemStep(const std::string& caption, int16_t kind, TUndoProcedure procedure,
                                            void* data, void* owner = nullptr);
    // A step whose files cannot be written is dropped with the history before it, and says
    // "Undo is off: <folder> is full (<reason>)"; the edit itself stays.
    void AddStep(std::unique_ptr<TundoRedo> step);

    bool CanUndo() const { return Current >= 0; }
    bool CanRedo() const { return Current + 1 < Count(); }
    bool Undo();
    bool Redo();
    void Clear();
    void DeleteSteps(int16_t from, int16_t to);
    void DeleteRedoSteps();
    void TrimToLimit();
    // A new limit takes effect at once.
    void SetLimit(int32_t limit);

    int32_t Count() const { return int32_t(steps_.size()); }
    TundoRedo* Items(int32_t index) const;

    int32_t Limit = 64;
    int32_t Current = -1;
    std::string Extension = ".tmp";
    std::string Folder;

private:
    std::unique_ptr<TundoRedo> Begin(std::unique_ptr<TundoRedo> step, const std::string& caption, int16_t kind,
                                     TUndoProcedure procedure, void* data, void* owner);
    bool Apply(int32_t index, bool undo);
    // A step could not be written: the history goes and the user is told why.
    void TurnOff(const std::string& why);

    std::vector<std::unique_ptr<TundoRedo>> steps_;
};

namespace fnd {

// The data folder's "Work/UndoRedo/".
std::string DefaultUndoFolder();

} // namespace fnd
