/*
 * Implements patterns that tell their linked clips about changes, and the list that owns the
 * patterns, gives them ids and streams them. A change to a pattern reaches DoChange, which first
 * moves negative event times up to 0 and then lets the clips recompute. The list's update bracket
 * also opens one on each pattern, so code that adds or removes patterns inside it must balance
 * theirs by hand. A pattern's destructor unlinks its clips, so deleting one leaves no clip
 * pointing at it.
 */
#include "song/pattern.h"

#include <algorithm>
#include <limits>

#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "song/song_hooks.h"
#include "song/song_ids.h"

namespace {

constexpr int32_t kPttNVersion = 2;
constexpr int32_t kPTNsVersion = 1;
// Label colour and box came with this version.
constexpr int32_t kLabelVersion = 2;
// Stored in front of each pattern; the loader takes any value other than 0 for an audio pattern.
constexpr uint8_t kKindMidiPattern = 0;
constexpr uint8_t kKindAudioPattern = 1;

} // namespace

// ---- pattern ----

TPattern::~TPattern()
{
    // Raised before the clips are unlinked, so that changes this causes no longer reach
    // PatternChanged.
    FDestroying = true;
    UnlinkAllClips();
}

// Setting the value a field already has raises no change. Code that assigns fields directly, as
// LoadFromStream does, must call Changed itself.
template <typename T> void TPattern::SetField(T& field, T value)
{
    if (field == value) return;
    field = value;
    Changed();
}

void TPattern::SetName(const std::string& text)
{
    if (text == Name) return;
    Name = fnd::TrimBlanks(text);
    Changed();
}

// Does not look for another pattern with the same id; unused ids come from
// TPatternList::NewPatternId.
void TPattern::SetId(int32_t value) { SetField(Id, value); }
void TPattern::SetFillColor(uint32_t value) { SetField(FillColor, value); }
void TPattern::SetEventColor(uint32_t value) { SetField(EventColor, value); }
void TPattern::SetWaveColor(uint32_t value) { SetField(WaveColor, value); }
void TPattern::SetTextColor(uint32_t value) { SetField(TextColor, value); }
void TPattern::SetOwnColors(uint8_t value) { SetField(OwnColors, value); }
void TPattern::SetLabelColor(uint32_t value) { SetField(LabelColor, value); }
void TPattern::SetLabelBox(uint8_t value) { SetField(LabelBox, value); }

void TPattern::DoChange()
{
    TEventList::DoChange();
    if (!FDestroying && !IsAudioPattern()) PatternChanged();
}

// Times are normalized first, so the clips recompute from events and positions that already agree.
void TPattern::PatternChanged()
{
    NormalizeNegativeTimes();
    for (int32_t i = 0; i < Clips.Count(); ++i)
        if (Clips.Clip(i)) Clips.Clip(i)->PatternChanged();
}

// Looks at the first event only, so it relies on the events being in time order. With the first at
// -120, all events move up by 120 and the clips move 120 ticks earlier, which keeps the notes in
// place on the timeline.
void TPattern::NormalizeNegativeTimes()
{
    if (Count() == 0 || !Event(0) || Event(0)->Time >= 0) return;
    // A damaged file may hold ticks whose negation overflows.
    const int32_t t = std::max(Event(0)->Time, -std::numeric_limits<int32_t>::max());
    song::ListUpdate u(*this);
    ShiftAllEvents(-t);
    ShiftLinkedClips(-t);
}

// Keeps position plus offset constant. For an amount of 120, a clip at 480 with offset 240 goes to
// 360 with offset 360, still 720 in sum. One at 100 with offset 50 cannot go below 0, so it gets
// position 0 and offset 150.
void TPattern::ShiftLinkedClips(int32_t amount)
{
    for (int32_t i = 0; i < Clips.Count(); ++i) {
        song::LinkedClip* c = Clips.Clip(i);
        if (!c) continue;
        c->BeginUpdate();
        // Both values are read before either is set, because the new offset is worked out from the
        // old position.
        const int32_t p = c->Position();
        const int32_t s = c->StartOffset();
        // A clip with neither an offset nor a duration above 0 only moves; its offset is left
        // alone.
        const bool keepsOffset = s > 0 || c->Duration() > 0;
        if (int64_t(p) - amount < 0) {
            c->SetPosition(0);
            if (keepsOffset) c->SetStartOffset(song::TickSum(p, s));
        } else {
            c->SetPosition(song::TickSum(p, -int64_t(amount)));
            if (keepsOffset) c->SetStartOffset(song::TickSum(amount, s));
        }
        c->EndUpdate();
    }
}

// Works on the first entry each time, because unlinking shortens the list and would upset a
// running index. Null entries are dropped the same way.
void TPattern::UnlinkAllClips()
{
    while (Clips.Count() > 0) {
        const int32_t before = Clips.Count();
        if (song::LinkedClip* c = Clips.Clip(0)) c->UnlinkPattern();
        // A clip that did not leave the list is dropped here, so the loop always ends.
        if (Clips.Count() == before) Clips.Delete(0);
    }
}

bool TPattern::SameAs(TPattern* other)
{
    if (!other) return false;
    const bool fields = Name == other->Name && Id == other->Id && FillColor == other->FillColor &&
                        EventColor == other->EventColor && WaveColor == other->WaveColor &&
                        TextColor == other->TextColor && OwnColors == other->OwnColors;
    // The events are compared in any case, as the comparison also rebuilds both lists' note-offs.
    const bool events = SameEvents(*other);
    return fields && events;
}

// The events go ahead of the PttN chunk and nothing in the stream records whether they are there,
// so the reader needs the same StreamEvents setting. The field order must match LoadFromStream.
int64_t TPattern::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    if (StreamEvents == 1) TEventList::SaveToStream(s);
    WriteTag(s, "PttN");
    WriteUInt16(s, kPttNVersion);
    WriteInt32(s, Id);
    WriteLongStr(s, Name);
    WriteByte(s, OwnColors);
    WriteUInt32(s, FillColor);
    WriteUInt32(s, EventColor);
    WriteUInt32(s, WaveColor);
    WriteUInt32(s, TextColor);
    WriteUInt32(s, LabelColor);
    WriteByte(s, LabelBox);
    return s.Position() - start;
}

int64_t TPattern::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    song::ListUpdate u(*this);
    if (StreamEvents == 1) TEventList::LoadFromStream(s);
    if (!ReadTagIf(s, "PttN")) return s.Position() - start;
    try {
        const uint16_t version = ReadUInt16(s);
        const int32_t id = ReadInt32(s);
        // The id is read in any case to keep the stream in step; without TakeStoredId the pattern
        // keeps the one it has.
        if (TakeStoredId == 1) Id = id;
        Name = fnd::TrimBlanks(ReadLongStr(s));
        OwnColors = ReadByte(s);
        FillColor = ReadUInt32(s);
        EventColor = ReadUInt32(s);
        WaveColor = ReadUInt32(s);
        TextColor = ReadUInt32(s);
        // A version 1 chunk ends at the text colour. Reading on would consume bytes of whatever
        // follows, so the label fields are reset instead.
        LabelColor = 0;
        LabelBox = 0;
        if (version >= kLabelVersion) {
            LabelColor = ReadUInt32(s);
            LabelBox = ReadByte(s);
        }
    } catch (const EReadError&) {
    }
    Changed();
    return s.Position() - start;
}

// ---- pattern list ----

TPatternList::~TPatternList()
{
    FDestroying = true;
    TPatternList::Clear();
}

// Each pattern leaves the list before it is deleted, so the list holds no freed pointer while the
// destructor unlinks the clips.
void TPatternList::Clear()
{
    while (Count() > 0) {
        TPattern* p = GetPattern(0);
        Delete(0);
        delete p;
    }
    TList::Clear();
}

// EndUpdate closes whatever patterns are in the list by then. One added in between needs its own
// BeginUpdate, and one taken out its own EndUpdate, as LoadFromStream and RemoveUnusedPatterns do.
void TPatternList::BeginUpdate()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetPattern(i)) GetPattern(i)->BeginUpdate();
    TSequencerList::BeginUpdate();
}

void TPatternList::EndUpdate()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetPattern(i)) GetPattern(i)->EndUpdate();
    TSequencerList::EndUpdate();
}

TPattern* TPatternList::FindPatternById(int32_t id) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetPattern(i) && GetPattern(i)->Id == id) return GetPattern(i);
    return nullptr;
}

// Collects the ids once and becomes the list's current batch. The previous batch is remembered and
// put back by the destructor, so nested batches must end in reverse order.
song::PatternIdBatch::PatternIdBatch(TPatternList& list) : list_(list), outer_(list.FIdBatch)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        if (const TPattern* p = list.GetPattern(i)) ids_.insert(p->Id);
    list.FIdBatch = this;
}

song::PatternIdBatch::~PatternIdBatch() { list_.FIdBatch = outer_; }

// The insert both tests and reserves the id, so one that was drawn is not drawn again even before
// its pattern exists.
int32_t song::PatternIdBatch::Take(int32_t range)
{
    int32_t id;
    do
        id = song::RandomId(range);
    while (!ids_.insert(id).second);
    return id;
}

// Without a batch nothing is reserved: the id counts as taken only once a pattern in the list
// carries it.
int32_t TPatternList::NewPatternId() const
{
    if (FIdBatch) return FIdBatch->Take(kIdRange);
    int32_t id;
    do
        id = song::RandomId(kIdRange);
    while (FindPatternById(id));
    return id;
}

// File id 0 is valid and -1 means none. When the hook is unset or returns null, the result is a
// plain pattern even for a valid file id, so callers cannot assume an audio pattern.
TPattern* TPatternList::AddPattern(int32_t audioFileId)
{
    const int32_t id = NewPatternId();
    TPattern* p = nullptr;
    const auto& factory = song::Hooks().CreateAudioPattern;
    if (audioFileId >= 0 && factory) p = factory(FSequencer, audioFileId);
    if (!p) p = new TPattern(FSequencer);
    p->Id = id;
    AddUnique(p);
    return p;
}

// Unlike AddPattern this has no plain fallback: null tells the loader that it cannot read the body
// that follows.
TPattern* TPatternList::AddAudioPattern()
{
    const auto& factory = song::Hooks().CreateAudioPattern;
    if (!factory) return nullptr;
    TPattern* p = factory(FSequencer, -1);
    if (!p) return nullptr;
    p->Id = NewPatternId();
    AddUnique(p);
    return p;
}

void TPatternList::RemoveUnusedPatterns()
{
    {
        song::ListUpdate u(*this);
        for (int32_t i = 0; i < Count(); ++i) {
            TPattern* p = GetPattern(i);
            if (!p || p->Clips.Count() > 0) continue;
            // The pattern leaves the bracket it was opened in before it goes.
            p->EndUpdate();
            // The slot is emptied and not deleted, so the index stays right and the closing
            // EndUpdate skips it. Pack runs once that bracket is closed.
            Put(i, nullptr);
            delete p;
        }
    }
    Pack();
}

namespace {

// Empty slots and plain patterns never match. An id of -1 would match audio patterns that have no
// file.
bool PlaysFile(const TPattern* p, int32_t audioFileId)
{
    return p && p->IsAudioPattern() && p->AudioFileId() == audioFileId;
}

} // namespace

void TPatternList::DetachAudioFile(int32_t audioFileId)
{
    {
        song::ListUpdate u(*this);
        for (int32_t i = 0; i < Count(); ++i)
            if (PlaysFile(GetPattern(i), audioFileId)) GetPattern(i)->DetachAudioFile();
    }
    Pack();
}

bool TPatternList::UsesAudioFile(int32_t audioFileId) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (PlaysFile(GetPattern(i), audioFileId)) return true;
    return false;
}

void TPatternList::AudioFileChanged(int32_t audioFileId)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (PlaysFile(GetPattern(i), audioFileId)) GetPattern(i)->Changed();
}

// Both calls share one bracket per pattern, so a pattern finishes its refresh before the next
// begins.
void TPatternList::RefreshAllPatterns()
{
    for (int32_t i = 0; i < Count(); ++i) {
        TPattern* p = GetPattern(i);
        if (!p) continue;
        song::ListUpdate u(*p);
        p->NotesChanged();
        p->Changed();
    }
}

void TPatternList::RefreshAudioPatterns()
{
    for (int32_t i = 0; i < Count(); ++i) {
        TPattern* p = GetPattern(i);
        if (!p || !p->IsAudioPattern()) continue;
        song::ListUpdate u(*p);
        p->NotesChanged();
        p->Changed();
    }
}

// Needs a list without empty slots, as each entry is used unchecked. The kind byte comes first so
// that the loader can make the right object before reading its body.
int64_t TPatternList::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "PTNs");
    WriteUInt16(s, kPTNsVersion);
    WriteInt32(s, Count());
    for (int32_t i = 0; i < Count(); ++i) {
        TPattern* p = GetPattern(i);
        WriteByte(s, p->IsAudioPattern() ? kKindAudioPattern : kKindMidiPattern);
        p->SaveToStream(s);
    }
    return s.Position() - start;
}

// The old patterns go even when the tag is missing, which leaves an empty list and returns 0. A
// count larger than the data ends in the caught read error and keeps the patterns made so far; a
// negative one reads none.
int64_t TPatternList::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    Clear();
    if (!ReadTagIf(s, "PTNs")) return 0;
    song::ListUpdate u(*this);
    try {
        ReadUInt16(s);
        const int32_t count = ReadInt32(s);
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t kind = ReadByte(s);
            TPattern* p = kind != kKindMidiPattern ? AddAudioPattern() : AddPattern(-1);
            // Without audio patterns here the body cannot be skipped: the chunk ends.
            if (!p) break;
            // A pattern added inside the list's update joins it.
            p->BeginUpdate();
            // Replaces the id just drawn with the stored one, since a new pattern has TakeStoredId
            // set to 1.
            p->LoadFromStream(s);
        }
    } catch (const EReadError&) {
    }
    return s.Position() - start;
}
