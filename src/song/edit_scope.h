#pragma once

// RAII brackets of a song edit from the GUI: the edit itself and its undo record, so that
// every way out of a command ends the edit and completes (or drops) the record.

#include <memory>
#include <string>

#include "foundation/undo_manager.h"
#include "song/track_master.h"

namespace song {

// The edit bracket, left on every return.
class EditScope {
public:
    explicit EditScope(TTrackMaster& master) : master_(master), ok_(master.BeginEdit()) {}
    ~EditScope()
    {
        if (ok_) master_.EndEdit();
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
    explicit operator bool() const { return ok_; }

private:
    TTrackMaster& master_;
    bool ok_;
};

// An undo record completed when the scope ends, unless dropped. Declared before the edit scope,
// so the edit ends first and the record's after image sees the finished song.
class UndoScope {
public:
    explicit UndoScope(TTrackMaster& master) : master_(master) {}
    ~UndoScope() { master_.EndUndo(std::move(step_)); }
    UndoScope(const UndoScope&) = delete;
    UndoScope& operator=(const UndoScope&) = delete;
    void Open(const std::string& caption, short kind)
    {
        if (!step_) step_ = master_.BeginUndo(caption, kind);
    }
    void Drop() { step_.reset(); }
    bool IsOpen() const { return step_ != nullptr; }
    TundoRedo* Step() const { return step_.get(); }

private:
    TTrackMaster& master_;
    std::unique_ptr<TundoRedo> step_;
};

} // namespace song
