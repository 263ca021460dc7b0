/*
 * Connects the song layer's dialog launcher to the dialogs of this library. Each adapter builds a
 * form for one run from the caller's values, shows it modally and copies the result back only on
 * Ok, so a cancelled dialog leaves the caller's data as it was. The text and integer queries
 * differ: they write their output in either case, falling back to the default.
 * InstallDialogLauncher puts the adapters into the shared launcher and has to run before the song
 * layer asks for a dialog.
 */
#include "seqtools/ui/launcher_entries.h"

#include <memory>

#include "foundation/text_conversions.h"
#include "seqtools/ui/arrangement_dialogs.h"
#include "seqtools/ui/chord_dialogs.h"
#include "seqtools/ui/limiter_dialog.h"
#include "seqtools/ui/marker_dialogs.h"
#include "seqtools/ui/metronome_dialog.h"
#include "seqtools/ui/option_windows.h"
#include "seqtools/ui/midi_file_dialogs.h"
#include "seqtools/ui/quantize_dialog.h"
#include "seqtools/ui/snap_dialogs.h"
#include "seqtools/ui/sysx_dialogs.h"
#include "seqtools/ui/track_params_dialog.h"
#include "seqtools/ui/value_dialog.h"
#include "song/dialog_launcher.h"
#include "widgets/ui/message_dialog.h"

namespace tools {
namespace {

constexpr std::size_t kMaxQueryText = 255;

bool Snap(int32_t& value, int32_t tpqn, bool arrangement, const char* caption)
{
    auto form = arrangement ? std::make_unique<TfrmSeqSnap>(tpqn) : std::make_unique<TAForm_Snap>(tpqn);
    // A null caption keeps the form's own title; only the resolution entry replaces it.
    if (caption) form->setWindowTitle(caption);
    form->SetValue(value);
    if (form->ShowModal() != mrOk) return false;
    value = form->Result();
    return true;
}

bool SnapDialog(int32_t& value, int32_t tpqn) { return Snap(value, tpqn, false, nullptr); }
bool SeqSnapDialog(int32_t& value, int32_t tpqn) { return Snap(value, tpqn, true, nullptr); }
bool ResolutionDialog(int32_t& value, int32_t tpqn) { return Snap(value, tpqn, false, "Resolution"); }

bool TextQuery(const std::string& caption, const std::string& defaultText, std::string& output)
{
    std::string text = defaultText;
    const bool ok = ExecuteAskText(caption, caption, text);
    // Output is set even on Cancel, to the default text. The length limit applies to an accepted
    // answer: 300 bytes are cut to 255, while a default passes through uncut.
    output = ok ? text.substr(0, kMaxQueryText) : defaultText;
    return ok;
}

bool IntegerQuery(const std::string& caption, const std::string& prompt, int32_t defaultValue, int32_t& output)
{
    std::string text = std::to_string(defaultValue);
    // The text is checked only after Ok. An accepted "abc" therefore ends like Cancel, with false
    // returned and the default in output.
    const bool ok = ExecuteAskText(caption, prompt, text) && IsIntegerText(text);
    output = ok ? SafeStrToInt(text) : defaultValue;
    return ok;
}

bool QuantizeDialog(int32_t tpqn, song::QuantizeBlock& block)
{
    auto form = std::make_unique<TAForm_Quantize>(tpqn, block);
    if (form->ShowModal() != mrOk) return false;
    block = form->Block;
    return true;
}

bool ChordDialog(int32_t& count, TLimiterChords& chords)
{
    auto form = std::make_unique<TAForm_ChordSequence>(ChordBlock{count, chords});
    if (form->ShowModal() != mrOk) return false;
    // Count and chords are copied back together, so the caller does not see a new count with old
    // chords.
    count = form->Model.Working.Count;
    chords = form->Model.Working.Chords;
    return true;
}

bool NoteTableDialog(TLimiterNoteTable& table)
{
    auto form = std::make_unique<TAForm_NoteTable>(table);
    if (form->ShowModal() != mrOk) return false;
    table = form->Model.Table;
    return true;
}

// Each run starts from the caller's record and reads the presets again, so a dialog made
// for the run shows what one kept for the sequencer would.
bool EventLimiter(int32_t tool, LimiterCriteria& criteria, TSequencer*)
{
    auto form = std::make_unique<TAForm_Limiter>();
    form->Open(tool, criteria);
    if (form->ShowModal() != mrOk) return false;
    // Read only after mrOk, which the form sets once it has called Model.Ok.
    criteria = form->Model.Result;
    return true;
}

} // namespace

void InstallDialogLauncher()
{
    InstallMidiFileDialogs();
    InstallSysXDialogs();
    InstallMarkersWindow();
    InstallMetronomeDialog();
    InstallTrackParamsDialog();
    InstallArrangementDialogs();
    // A reference to the shared launcher, so the assignments below take effect for its other
    // users.
    song::DialogLauncher& l = song::Launcher();
    l.ExecuteSnapDialog = SnapDialog;
    l.ExecuteSeqSnapDialog = SeqSnapDialog;
    l.ExecuteResolutionDialog = ResolutionDialog;
    l.InputTextQuery = TextQuery;
    l.InputIntegerQuery = IntegerQuery;
    l.ExecuteQuantizeDialog = QuantizeDialog;
    l.ExecuteChordDialog = ChordDialog;
    l.ExecuteNoteTableDialog = NoteTableDialog;
    l.ExecuteEventLimiter = EventLimiter;
    l.ExecuteBankNumberDialog = BankNumberDialog;
    // The song's program-change entry.
    ui::InstallOptionWindows();
}

} // namespace tools
