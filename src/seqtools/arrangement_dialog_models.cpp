/*
 * Moves dialog values between the settings file, plain field structs and the song's choice
 * structs. A Load function reads saved values with defaults and limits some of them; the matching
 * Store function fills the choice the song code takes and writes the values back for next time.
 * Between the two, small pure functions decide which boxes exclude each other, what is visible and
 * whether the input is acceptable. Several numbers stay as text while edited and become integers
 * through SafeStrToInt. The clip property functions use no settings: they read and change a
 * TTrackClip and its pattern directly.
 */
#include "seqtools/arrangement_dialog_models.h"

#include <algorithm>
#include <cmath>

#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "foundation/text_conversions.h"
#include "song/clip_master.h"
#include "song/pattern.h"
#include "song/seq_waves.h"
#include "song/track_clip.h"

namespace tools {

namespace {

constexpr const char* kDeleteSection = "SEQDELDLG";
constexpr const char* kCopySection = "SEQCOPYDLG";
constexpr const char* kAlignSection = "ALIGNSELDLG";
constexpr const char* kLinkSection = "LINKCLIPSDLG";
constexpr const char* kInsertAudioSection = "INSERTAUDIOCLIPDLG";
constexpr int32_t kSpacingFixed = 1;
// These lie above the 0..3 that PasteFields::Type is loaded with, so a logical spacing cannot be
// mistaken for a chosen type. StorePaste casts them straight to song::RepeatType, so the numbers
// must agree with that enum.
constexpr int32_t kLogical = 4, kLogicalToNext = 5;

// Under the default rounding mode a tie goes to the even neighbour: 22.5 gives 22 and 23.5 gives
// 24.
int32_t RoundHalfEven(double v) { return int32_t(std::nearbyint(v)); }

// The range dialogs' boxes: key, and the defaults of Delete and Cut/Copy.
struct RangeKey {
    // A pointer to member lets one table drive both loading and storing, so a new box needs only a
    // new row.
    bool RangeBoxes::*field;
    const char* key;
    bool deleteDefault;
    bool copyDefault;
};
constexpr RangeKey kRangeKeys[] = {{&RangeBoxes::Events, "DELETE_EVENTS", true, false},
                                   {&RangeBoxes::ClipSections, "DELETE_CLIP_SECTIONS", true, false},
                                   {&RangeBoxes::Limited, "LIMITED", false, false},
                                   {&RangeBoxes::EmptySpace, "DELETE_SPACE", true, false},
                                   {&RangeBoxes::Other, "DELETE_OTHER", false, false}};

struct PasteBox {
    bool PasteFields::*field;
    const char* key;
};
// There is no column for defaults: LoadPaste takes them from the values a new PasteFields starts
// with.
constexpr PasteBox kPasteBoxes[] = {{&PasteFields::Logical, "LOGICAL"},
                                    {&PasteFields::LogicalToNext, "LOGICALTONEXT"},
                                    {&PasteFields::Overwrite, "OVERWRITE"},
                                    {&PasteFields::Limited, "LIMITED"},
                                    {&PasteFields::Unlink, "UNLINK"},
                                    {&PasteFields::OneTrack, "TOONETRACK"},
                                    {&PasteFields::RemoveOffsets, "REMOVEOFFSETS"}};

} // namespace

// ---- MIDI delay ----

int32_t DefaultDelayLength(int32_t tpqn) { return RoundHalfEven(double(tpqn) / 4.0 * 3.0); }
// n counts quarters of a beat: 3 at 480 ticks per quarter note gives 360, the same as
// DefaultDelayLength(480).
int32_t BeatFactorLength(int32_t n, int32_t tpqn) { return RoundHalfEven(double(n) / 4.0 * double(tpqn)); }

MidiDelayFields DefaultMidiDelay(int32_t tpqn)
{
    MidiDelayFields f;
    f.Length = DefaultDelayLength(tpqn);
    return f;
}

// The resolution matters only for the default length. A saved length is a plain tick count and is
// not rescaled, so 360 stored at 480 loads as 360 at 960 too.
MidiDelayFields LoadMidiDelay(int32_t tpqn)
{
    const MidiDelayFields d = DefaultMidiDelay(tpqn);
    MidiDelayFields f;
    f.StartLevel = std::to_string(IniReadInt(kMidiDelaySection, "STARTLEVEL", SafeStrToInt(d.StartLevel)));
    f.EndLevel = std::to_string(IniReadInt(kMidiDelaySection, "ENDLEVEL", SafeStrToInt(d.EndLevel)));
    // The lower bound of 1 keeps a saved zero or negative number from giving a delay without
    // length; the event count below is held the same way.
    f.Length = std::clamp(IniReadInt(kMidiDelaySection, "LENGTH", d.Length), 1, kMaxDelayLength);
    f.MaxEvents = std::clamp(IniReadInt(kMidiDelaySection, "MAXBEATS", d.MaxEvents), 1, kMaxDelayEvents);
    f.OctaveMode = std::clamp(IniReadInt(kMidiDelaySection, "OCTMODE", d.OctaveMode), 0, 9);
    return f;
}

// The returned choice and the settings get the same integers. No range is applied on the way out;
// LoadMidiDelay limits length, event count and octave mode when they are read again.
song::MidiDelayChoice StoreMidiDelay(const MidiDelayFields& f)
{
    song::MidiDelayChoice c;
    c.StartLevel = SafeStrToInt(f.StartLevel);
    c.EndLevel = SafeStrToInt(f.EndLevel);
    c.Length = f.Length;
    c.Repeats = f.MaxEvents;
    c.OctaveMode = f.OctaveMode;
    IniWriteInt(kMidiDelaySection, "STARTLEVEL", c.StartLevel);
    IniWriteInt(kMidiDelaySection, "ENDLEVEL", c.EndLevel);
    IniWriteInt(kMidiDelaySection, "LENGTH", c.Length);
    IniWriteInt(kMidiDelaySection, "MAXBEATS", c.Repeats);
    IniWriteInt(kMidiDelaySection, "OCTMODE", c.OctaveMode);
    return c;
}

// ---- event ----

const std::array<EventKindRow, 8> kEventKinds{{{"Controller", 176},
                                               {"Pitchbend", 224},
                                               {"NRPN", 21},
                                               {"RPN", 20},
                                               {"Program Change", 192},
                                               {"Chan Aft", 208},
                                               {"Key Aft", 160},
                                               {"Note", 144}}};

// Gives the row of a kind in kEventKinds, so 176 gives 0 and 144 gives 7. A kind without a row
// gives -1, which callers must handle before indexing.
int32_t EventKindIndex(int32_t kind)
{
    for (size_t i = 0; i < kEventKinds.size(); ++i)
        if (kEventKinds[i].Kind == kind) return int32_t(i);
    return -1;
}

// The last flag is set for notes (144) alone, and the one before it is cleared for 208 and 224.
// Controller, NRPN and RPN share the default labels, as does a kind outside the table.
EventLabels EventLabelsOf(int32_t kind)
{
    switch (kind) {
    case 144:
        return {"Key", "Velocity", true, true};
    case 160:
        return {"Key", "Value", true, false};
    case 192:
        return {"Bank", "Program", true, false};
    case 208:
    case 224:
        return {"Value", "Amount", false, false};
    default:
        return {"Number", "Value", true, false};
    }
}

EventFields LoadInsertEvent()
{
    EventFields f;
    // Keeps the index usable on the eight rows: a saved 12 becomes 7 and a saved -1 becomes 0.
    f.KindIndex = std::clamp(IniReadInt(kEventSection, "KIND", 0), 0, int32_t(kEventKinds.size()) - 1);
    f.Value = IniReadStr(kEventSection, "VAL", "0");
    f.Velocity = IniReadStr(kEventSection, "VEL", "0");
    f.Duration = IniReadStr(kEventSection, "DURATION", "0");
    return f;
}

EventFields EventFieldsOf(const song::EventChoice& c)
{
    EventFields f;
    // A kind missing from the table selects row 0 instead of passing on the -1.
    f.KindIndex = std::max(EventKindIndex(c.Kind), 0);
    f.Value = std::to_string(c.Data1);
    f.Velocity = std::to_string(c.Data2);
    f.Duration = std::to_string(c.Duration);
    return f;
}

void StoreEvent(bool insert, const EventFields& f, song::EventChoice& c)
{
    // An index of -1, as a list without a selection may give, falls back to row 0.
    c.Kind = kEventKinds[size_t(std::clamp(f.KindIndex, 0, int32_t(kEventKinds.size()) - 1))].Kind;
    c.Data1 = SafeStrToInt(f.Value);
    c.Data2 = SafeStrToInt(f.Velocity);
    c.Duration = SafeStrToInt(f.Duration);
    // Changing an existing event stops here, so the values remembered for the next insert stay as
    // they were.
    if (!insert) return;
    IniWriteInt(kEventSection, "KIND", f.KindIndex);
    IniWriteStr(kEventSection, "VAL", f.Value);
    IniWriteStr(kEventSection, "VEL", f.Velocity);
    IniWriteStr(kEventSection, "DURATION", f.Duration);
}

// ---- range dialogs ----

RangeBoxes LoadRangeBoxes(RangeDialog dialog)
{
    // The two dialogs share key names but not sections, so each remembers its own boxes. Without
    // saved values Cut/Copy starts with every box off.
    const bool del = dialog == RangeDialog::Delete;
    RangeBoxes b;
    for (const RangeKey& k : kRangeKeys)
        b.*k.field = IniReadBool(del ? kDeleteSection : kCopySection, k.key, del ? k.deleteDefault : k.copyDefault);
    return b;
}

void StoreRangeBoxes(RangeDialog dialog, const RangeBoxes& b)
{
    for (const RangeKey& k : kRangeKeys)
        IniWriteBool(dialog == RangeDialog::Delete ? kDeleteSection : kCopySection, k.key, b.*k.field);
}

// Expects b to hold the state after the click. The rule kept is that removing empty space goes
// with Events on and with ClipSections and Limited off; the box just clicked wins, and the others
// give way.
void RangeBoxClicked(RangeDialog dialog, RangeBox box, RangeBoxes& b)
{
    // Delete's extra box runs the limiter box's rule.
    if (box == RangeBox::Other && dialog == RangeDialog::Delete) box = RangeBox::Limited;
    switch (box) {
    case RangeBox::EmptySpace:
        // Only switching the box on forces the others. Switching it off leaves them alone, so the
        // earlier combination does not come back.
        if (b.EmptySpace) {
            b.ClipSections = false;
            b.Events = true;
            b.Limited = false;
        }
        break;
    case RangeBox::ClipSections:
        if (b.ClipSections) b.EmptySpace = false;
        break;
    case RangeBox::Limited:
        if (b.Limited) b.EmptySpace = false;
        break;
    case RangeBox::Events:
        // Works the other way round from the cases above: here it is clearing the box that rules
        // out removing space.
        if (!b.Events) b.EmptySpace = false;
        break;
    case RangeBox::Other:
        break;
    }
}

// Copies the boxes one to one. The range is neither ordered nor checked here, and the command
// passes through unchanged.
song::RangeDialogChoice RangeAnswer(const RangeBoxes& b, int32_t from, int32_t to, int32_t command)
{
    song::RangeDialogChoice c;
    c.From = from;
    c.To = to;
    c.DeleteEvents = b.Events;
    c.DeleteClipSections = b.ClipSections;
    c.Limited = b.Limited;
    c.DeleteSpace = b.EmptySpace;
    c.DeleteOther = b.Other;
    c.Command = command;
    return c;
}

// ---- paste ----

PasteFields LoadPaste(int32_t tpqn, int32_t clipLength)
{
    // Without saved values the snap is four quarter notes, 1920 ticks at 480 per quarter, and the
    // fixed spacing is the length of the clip being pasted.
    PasteFields f;
    f.Snap = IniReadInt(kPasteSection, "PASTESNAP", 4 * tpqn);
    f.Fixed = IniReadInt(kPasteSection, "PASTEFIXED", clipLength);
    f.Repetitions = IniReadStr(kPasteSection, "REPETITIONS", "1");
    // Must run while f still holds its initial values, because each box passes its current value
    // as its own default.
    for (const PasteBox& b : kPasteBoxes)
        f.*b.field = IniReadBool(kPasteSection, b.key, f.*b.field);
    // A saved type can never be 4 or 5; those come only from the Logical boxes in
    // PasteSpacingType.
    f.Type = std::clamp(IniReadInt(kPasteSection, "PASTESNAPTYPE", 0), 0, 3);
    return f;
}

// The clip's own track is preferred when it is in range; otherwise the current track is used, held
// between 1 and trackCount. With 8 tracks, clip track 3 gives 3, while clip track 0 with current
// track 5 gives 5.
int32_t PasteStartTrack(int32_t clipTrack, int32_t currentTrackId, int32_t trackCount)
{
    if (clipTrack >= 1 && clipTrack < trackCount) return clipTrack;
    return std::max(1, std::min(currentTrackId, trackCount));
}

std::string PasteOriginalText(int32_t clipLength, int32_t tpqn)
{
    return "Original: " + std::to_string(clipLength) + " ticks @ " + std::to_string(tpqn) + " TPQN";
}

// Logical overrides the chosen type, and LogicalToNext counts only together with it: with Logical
// off, the answer is f.Type whatever LogicalToNext says.
int32_t PasteSpacingType(const PasteFields& f)
{
    if (f.Logical) return f.LogicalToNext ? kLogicalToNext : kLogical;
    return f.Type;
}

// Types from 2 up, the logical ones included, carry no number and answer 0. PasteCheck therefore
// must not demand a positive value for them.
int32_t PasteSpacingValue(const PasteFields& f)
{
    switch (PasteSpacingType(f)) {
    case 0:
        return f.Snap;
    case kSpacingFixed:
        return f.Fixed;
    default:
        return 0;
    }
}

// Spacing matters only between copies, so its group shows from two repetitions on. The snap and
// fixed edits follow Type alone, whether or not the group shows.
PasteVisibility PasteVisible(const PasteFields& f)
{
    PasteVisibility v;
    v.LogicalToNext = f.Logical;
    v.SpacingGroup = SafeStrToInt(f.Repetitions) > 1 && !f.Logical;
    v.SnapEdit = f.Type == 0;
    v.FixedEdit = f.Type == kSpacingFixed;
    return v;
}

// An empty string means the input is accepted. Four repetitions with type 0 and a snap of 0 give
// the snap message; the same fields with one repetition pass, since a single paste has no spacing.
std::string PasteCheck(const PasteFields& f)
{
    const int32_t repetitions = SafeStrToInt(f.Repetitions);
    if (repetitions <= 0) return "Specify a valid number of repetitions";
    if (repetitions == 1) return {};
    const int32_t type = PasteSpacingType(f);
    if (type >= 2 || PasteSpacingValue(f) > 0) return {};
    return type == kSpacingFixed ? "Specify a valid spacing value. Must be 1 or greater."
                                 : "Specify a valid paste snap. Must be 1 or greater.";
}

// Checks nothing itself: a repetition count below 1 is turned down by PasteCheck, which has to be
// asked first.
void StorePaste(const PasteFields& f, song::PasteDialogChoice& c)
{
    IniWriteInt(kPasteSection, "REPETITIONS", SafeStrToInt(f.Repetitions));
    IniWriteInt(kPasteSection, "PASTESNAP", f.Snap);
    IniWriteInt(kPasteSection, "PASTEFIXED", f.Fixed);
    // Saves the chosen type, not the effective one, so the choice survives a paste made with
    // Logical on.
    IniWriteInt(kPasteSection, "PASTESNAPTYPE", f.Type);
    for (const PasteBox& b : kPasteBoxes)
        IniWriteBool(kPasteSection, b.key, f.*b.field);
    c.Repetitions = SafeStrToInt(f.Repetitions);
    c.Repeat = song::RepeatType(PasteSpacingType(f));
    c.Spacing = PasteSpacingValue(f);
    c.Limited = f.Limited;
    c.Overwrite = f.Overwrite;
    c.Unlink = f.Unlink;
    c.OneTrack = f.OneTrack;
    c.RemoveOffsets = f.RemoveOffsets;
}

// ---- align selection ----

song::AlignChoice LoadAlign()
{
    song::AlignChoice c;
    c.What = std::clamp(IniReadInt(kAlignSection, "WHAT", 0), 0, 1);
    c.StartToNearest = IniReadBool(kAlignSection, "STARTTONEAREST", true);
    c.EndToNearest = IniReadBool(kAlignSection, "ENDTONEAREST", true);
    return c;
}

void StoreAlign(const song::AlignChoice& c)
{
    IniWriteInt(kAlignSection, "WHAT", c.What);
    IniWriteBool(kAlignSection, "STARTTONEAREST", c.StartToNearest);
    IniWriteBool(kAlignSection, "ENDTONEAREST", c.EndToNearest);
}

// ---- clip dialogs ----

std::vector<PoolRow> PoolRows(const TSeqWaves* pool)
{
    std::vector<PoolRow> rows;
    // A null pool is tested before Count is called and gives an empty list. Rows keep the pool's
    // order.
    for (int32_t i = 0; pool && i < pool->Count(); ++i) {
        const TSeqWave* e = pool->GetEntry(i);
        std::string name = fnd::TrimBlanks(e->FileNameOnly());
        rows.push_back({name.empty() ? "Untitled" : name, int32_t(e->Id)});
    }
    return rows;
}

// Turns a list row into the pool entry's id. No audio wanted, no row selected (-1) or a row past
// the end all give -1.
int32_t NewClipAudioId(const std::vector<PoolRow>& rows, bool audio, int32_t row)
{
    if (!audio || row < 0 || row >= int32_t(rows.size())) return -1;
    return rows[size_t(row)].Id;
}

ClipFields LoadClipFields(const TTrackClip& clip)
{
    ClipFields f;
    f.Position = clip.Position();
    f.StartOffset = std::to_string(clip.StartOffset());
    f.Duration = std::to_string(clip.Duration());
    // A clip without a pattern still yields its position, offset and duration; the caption and
    // colours keep the defaults of ClipFields.
    if (const TPattern* p = clip.Pattern()) {
        f.Caption = p->Name;
        f.OwnColors = p->OwnColors != 0;
        f.Background = p->FillColor;
        f.Events = p->EventColor;
        f.Text = p->TextColor;
        f.Audio = p->WaveColor;
        f.TextBack = p->LabelColor;
        f.UseTextBack = p->LabelBox != 0;
    }
    return f;
}

bool ApplyClipFields(TTrackClip& clip, const ClipFields& f)
{
    TPattern* p = clip.Pattern();
    // Leaves before anything is touched, so a false from here means the clip is unchanged.
    if (!p) return false;
    // The whole edit is one callable, so the same steps run whether the master carries them out or
    // this function does.
    const auto change = [&] {
        // Declared first so that it lives until the last setter has run.
        song::ListUpdate u(clip);
        clip.SetPosition(f.Position);
        clip.SetStartOffset(SafeStrToInt(f.StartOffset));
        clip.SetDuration(SafeStrToInt(f.Duration));
        p->SetName(fnd::TrimBlanks(f.Caption));
        p->SetOwnColors(f.OwnColors);
        p->SetFillColor(f.Background);
        p->SetEventColor(f.Events);
        p->SetTextColor(f.Text);
        p->SetWaveColor(f.Audio);
        p->SetLabelColor(f.TextBack);
        p->LabelBox = f.UseTextBack;
    };
    // A clip with a master is edited through it, and the master's answer becomes the result.
    // Without one the change runs directly and counts as done.
    if (song::ClipMaster* master = clip.Master()) return master->EditClip(change);
    change();
    return true;
}

song::LinkOptions LoadLinkOptions()
{
    song::LinkOptions o;
    o.DuplicateOffsets = IniReadBool(kLinkSection, "SAMEOFFSETS", true);
    o.DuplicateDurations = IniReadBool(kLinkSection, "SAMEDURATIONS", true);
    o.IgnoreLinked = IniReadBool(kLinkSection, "IGNORELINKED", true);
    return o;
}

void StoreLinkOptions(const song::LinkOptions& o)
{
    IniWriteBool(kLinkSection, "SAMEOFFSETS", o.DuplicateOffsets);
    IniWriteBool(kLinkSection, "SAMEDURATIONS", o.DuplicateDurations);
    IniWriteBool(kLinkSection, "IGNORELINKED", o.IgnoreLinked);
}

// A missing pattern and a name of nothing but blanks both show as "Untitled Clip".
std::string LinkingToText(const TTrackClip& linkClip)
{
    std::string name = linkClip.Pattern() ? fnd::TrimBlanks(linkClip.Pattern()->GetName()) : std::string();
    return "Linking to clip:- " + (name.empty() ? std::string("Untitled Clip") : name);
}

InsertAudioClipFields LoadInsertAudioClip()
{
    InsertAudioClipFields f;
    // Passing through an integer means the edit box opens with a number even if the saved text was
    // not one.
    f.Snap = std::to_string(IniReadInt(kInsertAudioSection, "SNAPTO", 1));
    f.Advance = IniReadBool(kInsertAudioSection, "ADVANCEPOSITION", true);
    return f;
}

void StoreInsertAudioClip(const InsertAudioClipFields& f, song::InsertAudioClipChoice& c)
{
    c.Snap = SafeStrToInt(f.Snap);
    c.Advance = f.Advance;
    IniWriteInt(kInsertAudioSection, "SNAPTO", c.Snap);
    IniWriteBool(kInsertAudioSection, "ADVANCEPOSITION", c.Advance);
}

// Taking the minimum first lets the lower bound win: track 7 of 4 gives 4, and a count of 0 still
// gives 1, where std::clamp would be undefined with its bounds crossed.
int32_t InsertAudioClipTrack(int32_t currentTrackId, int32_t trackCount)
{
    return std::max(1, std::min(currentTrackId, trackCount));
}

} // namespace tools
