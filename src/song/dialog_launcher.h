/*
 * Lets lower layers open dialogs without depending on the code that shows them. A call goes from a
 * global wrapper to Launch, which receives the matching function pointer from the one shared table
 * and runs it if it is set. A false answer covers both a cancelled dialog and an empty entry, so
 * callers treat the two alike. Results come back through reference arguments, which are worth
 * reading only after true.
 */
#pragma once

// The sequencer's modal dialogs as plain calls for the song, the views, the rack and the main
// window. The dialogs live above these layers: their library fills the table at start-up.
// While an entry is empty its call answers "cancelled" and changes none of its outputs.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/limiter_criteria.h"

// Names alone are enough here, since the table and the wrappers handle these types by reference or
// pointer. A caller that creates one of the choice records needs its full definition.
class TMarkers;
class TMetronome;
class TSequencer;
class TTrackObject;
class TSysXBanks;
class TTrackClip;
class TTrackMaster;

namespace song {

struct InsertAudioClipChoice;
struct NewClipChoice;
struct PasteDialogChoice;
struct RangeDialogChoice;

// The 30 bytes of the quantize settings the quantize dialog edits.
using QuantizeBlock = std::array<uint8_t, 30>;

// Plain function pointers carry no state, so a lambda with captures cannot be stored here. A new
// entry needs a null default, because Launch takes null to mean that there is no dialog.
struct DialogLauncher {
    bool (*ExecuteSnapDialog)(int32_t& value, int32_t tpqn) = nullptr;
    bool (*ExecuteSeqSnapDialog)(int32_t& value, int32_t tpqn) = nullptr;
    bool (*ExecuteResolutionDialog)(int32_t& value, int32_t tpqn) = nullptr;
    // The default text is a separate input: while the entry is empty, output keeps what the caller
    // had in it and does not receive the default.
    bool (*InputTextQuery)(const std::string& caption, const std::string& defaultText, std::string& output) = nullptr;
    bool (*InputIntegerQuery)(const std::string& caption, const std::string& prompt, int32_t defaultValue,
                              int32_t& output) = nullptr;
    bool (*ExecuteBankNumberDialog)(const std::string& caption, int32_t value, int32_t& result) = nullptr;
    // The criteria go in as starting values and are used as edited. The edit tools pass a tool
    // number when choosing events, and 0 or 16 when asking for the ranges to draw from or the
    // target ranges.
    bool (*ExecuteEventLimiter)(int32_t tool, LimiterCriteria& criteria, TSequencer* sequencer) = nullptr;
    bool (*ExecuteQuantizeDialog)(int32_t tpqn, QuantizeBlock& block) = nullptr;
    bool (*ExecuteChordDialog)(int32_t& count, TLimiterChords& chords) = nullptr;
    bool (*ExecuteNoteTableDialog)(TLimiterNoteTable& table) = nullptr;
    // The song's list windows; selected (may be null) receives the current row's bank or -1.
    bool (*ExecuteSysXBanksDialog)(TSysXBanks& banks, TSequencer& sequencer, int32_t* selected) = nullptr;
    bool (*ExecuteMarkersWindow)(TMarkers& markers, TSequencer& sequencer) = nullptr;
    bool (*ExecuteMetronomeDialog)(TMetronome& metronome) = nullptr;
    bool (*ExecuteTrackParamsDialog)(TTrackObject& node) = nullptr;
    // The arrangement's dialogs; clip properties are applied by the dialog's Ok.
    bool (*ExecuteCutCopyDialog)(TSequencer& sequencer, RangeDialogChoice& choice) = nullptr;
    bool (*ExecuteSeqDeleteDialog)(TSequencer& sequencer, RangeDialogChoice& choice) = nullptr;
    bool (*ExecutePasteDialog)(TTrackMaster& master, PasteDialogChoice& choice) = nullptr;
    bool (*ExecuteNewClipDialog)(TSequencer& sequencer, NewClipChoice& choice) = nullptr;
    bool (*ExecuteClipPropertiesDialog)(TTrackClip& clip) = nullptr;
    bool (*ExecuteMeterKeyList)(TSequencer& sequencer) = nullptr;
    bool (*ExecuteInsertAudioClipDialog)(TTrackMaster& master, InsertAudioClipChoice& choice) = nullptr;
};

// The one table; a plain aggregate, so nothing runs before the dialogs' library fills it.
inline DialogLauncher& Launcher()
{
    // As a static of an inline function this is one object for all source files linked together,
    // so an entry filled in one is seen by the others.
    static DialogLauncher table;
    return table;
}

// Forwarding keeps references as references, so an int32_t& output of the entry binds to the
// caller's own variable and not to a copy.
template <typename F, typename... A> bool Launch(F entry, A&&... args)
{
    return entry != nullptr && entry(std::forward<A>(args)...);
}

} // namespace song

// The wrappers stand outside namespace song, so other layers call them unqualified, and code
// inside song finds them too. The table is read at each call, so an entry set later works from the
// next call on.
inline bool ExecuteSnapDialog(int32_t& value, int32_t tpqn)
{
    return song::Launch(song::Launcher().ExecuteSnapDialog, value, tpqn);
}
inline bool ExecuteSeqSnapDialog(int32_t& value, int32_t tpqn)
{
    return song::Launch(song::Launcher().ExecuteSeqSnapDialog, value, tpqn);
}
inline bool ExecuteResolutionDialog(int32_t& value, int32_t tpqn)
{
    return song::Launch(song::Launcher().ExecuteResolutionDialog, value, tpqn);
}
inline bool InputTextQuery(const std::string& caption, const std::string& defaultText, std::string& output)
{
    return song::Launch(song::Launcher().InputTextQuery, caption, defaultText, output);
}
inline bool InputIntegerQuery(const std::string& caption, const std::string& prompt, int32_t defaultValue,
                              int32_t& output)
{
    return song::Launch(song::Launcher().InputIntegerQuery, caption, prompt, defaultValue, output);
}
inline bool ExecuteBankNumberDialog(const std::string& caption, int32_t value, int32_t& result)
{
    return song::Launch(song::Launcher().ExecuteBankNumberDialog, caption, value, result);
}
// The sequencer is a pointer here and is handed on as it is, null included.
inline bool ExecuteEventLimiter(int32_t tool, LimiterCriteria& criteria, TSequencer* sequencer)
{
    return song::Launch(song::Launcher().ExecuteEventLimiter, tool, criteria, sequencer);
}
inline bool ExecuteQuantizeDialog(int32_t tpqn, song::QuantizeBlock& block)
{
    return song::Launch(song::Launcher().ExecuteQuantizeDialog, tpqn, block);
}
inline bool ExecuteChordDialog(int32_t& count, TLimiterChords& chords)
{
    return song::Launch(song::Launcher().ExecuteChordDialog, count, chords);
}
inline bool ExecuteNoteTableDialog(TLimiterNoteTable& table)
{
    return song::Launch(song::Launcher().ExecuteNoteTableDialog, table);
}
inline bool ExecuteTrackParamsDialog(TTrackObject& node)
{
    return song::Launch(song::Launcher().ExecuteTrackParamsDialog, node);
}
inline bool ExecuteMetronomeDialog(TMetronome& metronome)
{
    return song::Launch(song::Launcher().ExecuteMetronomeDialog, metronome);
}
inline bool ExecuteCutCopyDialog(TSequencer& sequencer, song::RangeDialogChoice& choice)
{
    return song::Launch(song::Launcher().ExecuteCutCopyDialog, sequencer, choice);
}
inline bool ExecuteSeqDeleteDialog(TSequencer& sequencer, song::RangeDialogChoice& choice)
{
    return song::Launch(song::Launcher().ExecuteSeqDeleteDialog, sequencer, choice);
}
inline bool ExecutePasteDialog(TTrackMaster& master, song::PasteDialogChoice& choice)
{
    return song::Launch(song::Launcher().ExecutePasteDialog, master, choice);
}
inline bool ExecuteNewClipDialog(TSequencer& sequencer, song::NewClipChoice& choice)
{
    return song::Launch(song::Launcher().ExecuteNewClipDialog, sequencer, choice);
}
inline bool ExecuteClipPropertiesDialog(TTrackClip& clip)
{
    return song::Launch(song::Launcher().ExecuteClipPropertiesDialog, clip);
}
inline bool ExecuteInsertAudioClipDialog(TTrackMaster& master, song::InsertAudioClipChoice& choice)
{
    return song::Launch(song::Launcher().ExecuteInsertAudioClipDialog, master, choice);
}
