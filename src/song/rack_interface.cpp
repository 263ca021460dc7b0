/*
 * Keeps the link between a song and its rack, finds cards in the rack's entries, and holds the
 * guards, notifications and snap commands that work on a sequencer. Card searches walk the entries
 * in index order and pass over empty cells. The guards combine the transport state with the rack's
 * own answer, and a command must go ahead only on true. Snap commands turn a menu tag into ticks
 * and fall back to the dialog when that gives none.
 */
#include "song/rack_interface.h"

#include "foundation/file_utils.h"
#include "platform/user_interface.h"
#include "song/playback_port.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"

// ---- the song's link ----

void TCustomSynthMaster::SetLinkedSong(TSequencer* song, bool linked)
{
    // Letting go counts only for the song that is held: if B was linked after A, a late release by
    // A leaves B linked. SongLinked is called in either case.
    if (linked)
        linkedSong_ = song;
    else if (linkedSong_ == song)
        linkedSong_ = nullptr;
    SongLinked(song, linked);
}

TCustomSynthMaster::~TCustomSynthMaster()
{
    // A song that has since taken another rack keeps it. The derived rack is already destroyed at
    // this point, so virtual calls that come back to this object reach only this class's versions.
    if (linkedSong_ && linkedSong_->Rack() == this) linkedSong_->SetRack(nullptr);
}

// ---- card rack ----

song::SongCard* song::CardRack::GetCardByNumber(int32_t number)
{
    PluginHandle* entry = GetEntryByNumber(number);
    return entry ? *entry : nullptr;
}

// Returns the address of the cell, not the card in it. If two cards had the same number, the one
// with the lower index would be found.
song::PluginHandle* song::CardRack::GetEntryByNumber(int32_t number)
{
    for (int32_t i = 0; i < EntryCount(); ++i) {
        PluginHandle* entry = Entry(i);
        if (entry && *entry && (*entry)->RackNumber() == number) return entry;
    }
    return nullptr;
}

bool song::CardRack::ContainsCard(const SongCard* card)
{
    // Without this test a null card would match an empty cell. The card is only compared by
    // address, never read.
    if (!card) return false;
    for (int32_t i = 0; i < EntryCount(); ++i)
        if (PluginHandle* entry = Entry(i); entry && *entry == card) return true;
    return false;
}

void song::CardRack::ListCards(std::vector<std::string>& list)
{
    list.clear();
    for (int32_t i = 0; i < EntryCount(); ++i) {
        PluginHandle* entry = Entry(i);
        if (!entry || !*entry) continue;
        const SongCard& card = **entry;
        std::string name = fnd::TrimBlanks(card.DisplayName());
        // Card 3 of a library "Echo" with a blank name is listed as "3-Echo : unNamed". Empty
        // cells add no line, so a list position is not an entry index.
        if (name.empty()) name = card.LibraryName() + " : unNamed";
        list.push_back(std::to_string(card.RackNumber()) + "-" + name);
    }
}

std::string song::CardRack::CardName(int32_t number)
{
    // This counts cells, not cards: a rack whose cells are all empty gives the last text instead.
    if (EntryCount() == 0) return "No Rizududivs";
    if (SongCard* card = GetCardByNumber(number)) return std::to_string(number) + "-" + card->DisplayName();
    return "Not Specified";
}

// One refusal is enough, and the cards after it are not asked.
bool song::CardRack::CanEdit()
{
    if (!StreamAllowsEdit()) return false;
    for (int32_t i = 0; i < EntryCount(); ++i)
        if (PluginHandle* entry = Entry(i); entry && *entry && !(*entry)->AllowsEdit()) return false;
    return true;
}

// ---- command guards ----

namespace {

// The constant false lets a guard show its text and refuse in a single return statement.
bool Refuse(const char* text)
{
    ShowMessageDialog(text, mtInformation, mbOK);
    return false;
}

// A song without a rack may be edited. When the rack refuses, the guards add no message of their
// own.
bool RackAllowsEdit(TSequencer& s) { return !s.Rack() || s.Rack()->CanEdit(); }
bool SyncOrRecording(const TSequencer& s) { return s.SyncRunning || s.Recording; }

} // namespace

bool CheckNotSyncOrRecording(TSequencer& s)
{
    return SyncOrRecording(s) ? Refuse("Not during sync or recording ...") : true;
}

// Plain playback does not stop these commands; CheckStoppedEditAllowed is the stricter form that
// does.
bool CheckEditAllowed(TSequencer& s)
{
    if (SyncOrRecording(s)) return Refuse("That command is not available during sync or recording ...");
    return RackAllowsEdit(s);
}

bool CheckStoppedEditAllowed(TSequencer& s)
{
    if (s.Playing || SyncOrRecording(s))
        return Refuse("That command is not available during playback, sync or recording ...");
    return RackAllowsEdit(s);
}

bool CheckNotRecording(TSequencer& s) { return s.Recording ? Refuse("NOT WHILE RECORDING .") : true; }

bool CheckCanReplaceSong(TSequencer& s)
{
    if (s.Playing || SyncOrRecording(s)) return Refuse("Not during playback ...");
    if (!RackAllowsEdit(s)) return false;
    // The question about unsaved changes comes last, so the user is not asked when the song could
    // not be replaced anyway. Without a handler the answer is yes.
    return !s.OnAskSaveChanges || s.OnAskSaveChanges(&s);
}

// ---- notifications ----

void BroadcastSongChanged(TSequencer& s)
{
    if (s.SuppressBroadcasts || s.Destroying()) return;
    s.PostToViews(song::kViewSongChanged);
}

void NotifySongChanged(TSequencer& s)
{
    // Suppression and destruction silence only the broadcast to the views; the OnSongChanged
    // handler is still called.
    BroadcastSongChanged(s);
    if (s.OnSongChanged) s.OnSongChanged(&s);
}

void DoTracksChange(TSequencer& s)
{
    if (s.OnTracksChange) s.OnTracksChange(&s);
}

void SetGlobalTranspose(TSequencer& s, int32_t semitones) { s.SetGlobalTranspose(semitones); }

void ResetAllTracks(TSequencer& s)
{
    s.Tracks().ResolveOutputs();
    song::PlaybackPort* out = s.Playback();
    if (!out) return;
    constexpr int32_t kAllSoundOff = 120;
    constexpr int32_t kResetControllers = 121;
    // The controller loop is the outer one, so all tracks are sent all-sound-off before the first
    // controller reset goes out.
    for (int32_t controller : {kAllSoundOff, kResetControllers})
        for (int32_t i = 0; i < s.Tracks().Count(); ++i)
            out->SendTrackController(*s.Tracks().GetTrack(i), 0, controller);
}

// ---- snap ----

int32_t song::SnapForTag(int32_t tag, int32_t q)
{
    constexpr int32_t kTagOffset = 50000;
    struct Entry {
        int32_t tag, multiple, divisor;
    };
    // Whole, half and quarter notes, then divisions of a whole note.
    constexpr Entry kTable[] = {{0, 4, 1},  {1, 2, 1},  {2, 1, 1},  {3, 4, 8}, {4, 4, 12},
                                {5, 4, 16}, {6, 4, 24}, {7, 4, 32}, {8, 4, 48}};
    // Such a tag carries the ticks itself: 50120 means 120. The tag 50000 is not above the offset
    // and ends as 0.
    if (tag > kTagOffset) return tag - kTagOffset;
    // Multiplying before dividing keeps precision: with q = 120, tag 7 gives 480 / 32 = 15, while
    // 120 / 32 * 4 would give 12.
    for (const Entry& e : kTable)
        if (e.tag == tag) return e.multiple * q / e.divisor;
    return 0;
}

namespace {
// The snap dialog on the current snap; a grid below one tick is refused.
bool AskSnap(TSequencer& s)
{
    // The dialog works on a copy, so the song's snap stays as it was on cancel or on a value below
    // 1.
    int32_t snap = s.SnapTicks;
    if (!s.OnAskSnap || !s.OnAskSnap(&s, snap) || snap <= 0) return false;
    s.SnapTicks = snap;
    return true;
}
} // namespace

void SnapMenuClick(TSequencer& s, int32_t tag)
{
    // The result is also 0 when a fine division of a very small quarter note rounds down, and that
    // opens the dialog too.
    const int32_t snap = song::SnapForTag(tag, s.TicksPerQuarter());
    if (snap > 0)
        s.SnapTicks = snap;
    else
        AskSnap(s);
}

bool ShowSnapMenu(TSequencer& s, bool asMenu, int32_t x, int32_t y)
{
    if (!asMenu) return AskSnap(s);
    if (s.OnShowSnapMenu) s.OnShowSnapMenu(&s, x, y);
    return true;
}
