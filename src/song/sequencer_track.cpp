/*
 * Connects one track to its sound output and keeps the clips on its row. The setters store a value
 * and set a mark; ProcessChanges later works through the marks, resolving Port to a rack card,
 * choosing the bank select mode and sorting the clips. The send methods rely on those results: a
 * MIDI track goes to the song's playback port, a synth track to the card in Plugin.
 * ResetAtPosition prepares the playing clips and the clip indices for a new position. Saving and
 * loading share one field order, and loading converts values from older versions.
 */
#include "song/sequencer_track.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/global_section.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "song/clip_master.h"
#include "song/playback_port.h"
#include "song/offline_tracks.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "song/song_list_lock.h"
#include "song/track_names.h"
#include "soundengine/engine_client_calls.h"

using song::TrackMark;

namespace {

// Bytes from the track type through TrackNumber. Version 2 added the four bytes of OfflineTrackId,
// which gives the 40 of kBlock; fields added by versions 4 and 5 come after the block and are not
// counted.
constexpr int32_t kBlockV1 = 36;
constexpr int32_t kBlock = 40;
constexpr int32_t kMaxPatch = 127;
constexpr float kAmpScale = 0.001f;
constexpr int32_t kUnity = 1000;
constexpr int32_t kAllNotesOffController = 123;

// Takes the number in front of the first dash: "12-Name" gives 12. Without a dash the whole text
// is parsed, and text that does not start with a number gives 0.
int32_t LeadingNumber(const std::string& entry)
{
    const size_t dash = entry.find('-');
    return std::atoi(entry.substr(0, dash).c_str());
}

// The choice of the song or the program as a mode; 0 when neither chooses.
int32_t ModeOfChoice(int32_t choice)
{
    // Choice 3 is a real mode 0, so an undecided choice (0, 5 or an unknown number) returns -1 to
    // stay distinct from it. ResolveBankSelectMode turns that -1 into mode 1.
    switch (choice) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 0;
    case 4:
        return 3;
    default:
        return -1;
    }
}

} // namespace

TTrackObject* song::MakeSequencerTrack(TSequencerTracks* tracks, SequencerLink* sequencer)
{
    // The constructor enters the track in the list itself, so a caller that passes a list need not
    // add it again.
    return new TSequencerTrack(tracks, sequencer);
}

int16_t song::TrackAmpFromLevel(int16_t stored)
{
    // Older files store a level, not a factor. A level whose linear gain is at most 1 becomes
    // thousandths, so a gain of 0.5 is returned as 500; a louder one keeps its stored form,
    // because AmpFactorOf runs values above 1000 through LevelToLin itself.
    const float x = LevelToLin(float(stored) * kAmpScale);
    return x <= 1.0f ? int16_t(RoundF(x * float(kUnity))) : stored;
}

float song::AmpFactorOf(int16_t trackAmp)
{
    // Two scales share one number: up to 1000 it is linear, so 250 gives 0.25 and 1000 gives 1.0,
    // while anything above is a level in thousandths that needs LevelToLin.
    return trackAmp <= kUnity ? float(trackAmp) * kAmpScale : LevelToLin(float(trackAmp) * kAmpScale);
}

TSequencerTrack::TSequencerTrack(TSequencerTracks* tracks, song::SequencerLink* sequencer)
    : TTrackObject(tracks, sequencer), Events(sequencer), Clips(sequencer), PlayingClips(sequencer)
{
    Clips.OwnsClips = true;
    // The callback captures this, so it must be removed before the track's members go; the
    // destructor does that ahead of freeing the clips.
    Clips.OnChange = [this](TSequencerList*) {
        SetMark(TrackMark::ClipList);
        SetMark(TrackMark::ClipExtents);
    };
    if (tracks) tracks->AddUnique(this);
}

TSequencerTrack::~TSequencerTrack()
{
    // The order matters. The track leaves its list first, the callback is cut so that freeing
    // clips sets no marks on a dying track, and PlayingClips is emptied before FreeAll because it
    // points to clips that Clips owns.
    FDestroying = true;
    if (TSequencerTracks* tracks = Tracks()) tracks->RemoveItem(this);
    Clips.OnChange = nullptr;
    Events.Clear();
    PlayingClips.Clear();
    Clips.FreeAll();
}

TSequencer* TSequencerTrack::Owner() const { return Tracks() ? Tracks()->Owner() : nullptr; }

song::PlaybackPort* TSequencerTrack::Playback() const
{
    const TSequencer* s = Owner();
    return s ? s->Playback() : nullptr;
}

// ---- settings ----

template <typename T> void TSequencerTrack::SetOutputField(T& field, T value)
{
    // An unchanged value sets no mark, which spares ProcessChanges a needless ResolveOutput.
    if (field == value) return;
    field = value;
    SetMark(TrackMark::Output);
}

template <typename T> void TSequencerTrack::SetMixField(T& field, T value)
{
    if (field == value) return;
    field = value;
    SetMark(TrackMark::Mix);
}

void TSequencerTrack::SetMIDIChannel(int16_t v) { SetOutputField(MIDIChannel, v); }
void TSequencerTrack::SetPort(int16_t v) { SetOutputField(Port, v); }
// -1 is allowed as "no bank chosen"; SendProgramChange sends it as bank 0. A patch of -1 is
// stronger: it suppresses the program change entirely.
void TSequencerTrack::SetBank(int16_t v) { SetOutputField(Bank, std::clamp<int16_t>(v, -1, kMaxBank)); }
void TSequencerTrack::SetPatch(int16_t v) { SetOutputField(Patch, std::clamp<int16_t>(v, -1, kMaxPatch)); }
void TSequencerTrack::SetInChannel(int16_t v) { SetOutputField(InChannel, v); }
void TSequencerTrack::SetInPort(int32_t v) { SetOutputField(InPort, v); }
void TSequencerTrack::SetInPortType(uint8_t v) { SetOutputField(InPortType, v); }
void TSequencerTrack::SetBankSelectMethod(uint8_t v) { SetOutputField(BankSelectMethod, v); }
void TSequencerTrack::SetPan(int16_t v) { SetMixField(Pan, v); }
void TSequencerTrack::SetVolume(int16_t v) { SetMixField(Volume, v); }
void TSequencerTrack::SetTrackAmp(int16_t v) { SetMixField(TrackAmp, v); }
void TSequencerTrack::SetTimeAdd(int32_t v) { SetMixField(TimeAdd, v); }
void TSequencerTrack::SetTransPose(int16_t v) { SetMixField(TransPose, v); }
void TSequencerTrack::SetVelAdd(int16_t v) { SetMixField(VelAdd, v); }
void TSequencerTrack::SetDrumTrack(bool v) { SetMixField(DrumTrack, uint8_t(v)); }

void TSequencerTrack::SetTrackType(TTrackType v)
{
    if (TrackType == v) return;
    TrackType = v;
    // A card number or -1 may be left in Port, so it is brought into 1 to 16: -1 becomes 1 and 20
    // becomes 16. Raising a negative bank and patch to 0 means a MIDI track has a program to send.
    if (v == ttMidi) {
        Port = int16_t(std::clamp<int32_t>(Port, 1, song::kMidiPortCount));
        if (Bank < 0) Bank = 0;
        if (Patch < 0) Patch = 0;
    }
    // The fields above are written directly, without the setters' marks, so this call has to cover
    // them all.
    InvalidateAll();
}

namespace {

TOfflineTracks* FrozenTracksOf(const TSequencerTrack& track)
{
    // Each link in the chain may be absent, and then the result is null. SetOfflineTrackId reads
    // null as "cannot check yet" and keeps the id.
    song::SequencerLink* link = track.Sequencer();
    song::ClipMaster* master = link ? link->Master() : nullptr;
    return master ? master->OfflineTracks() : nullptr;
}

} // namespace

void TSequencerTrack::SetOfflineTrackId(int32_t id)
{
    TOfflineTracks* frozen = FrozenTracksOf(*this);
    OfflineTrackId = !frozen || frozen->FindById(id) ? id : -1;
}

void TSequencerTrack::SetOfflineTrack(TOfflineTrack* track) { OfflineTrackId = track ? track->Id : -1; }

TOfflineTrack* TSequencerTrack::OfflineTrack() const
{
    // The frozen track is looked up by id on each call and no pointer is stored, so a removed one
    // yields null here instead of a stale pointer.
    TOfflineTracks* frozen = FrozenTracksOf(*this);
    return frozen && OfflineTrackId >= 0 ? frozen->FindById(OfflineTrackId) : nullptr;
}

// The order of a folder's children needs the tracks' channels, known here.
void TTrackList::SortByChannel()
{
    song::ListUpdate u(*this);
    // Items that are not sequencer tracks, such as folders, count as channel -1 and move to the
    // front. The sort is stable: channels 3, folder, 0, 3 become folder, 0, 3, 3 with the two 3s
    // in their old order.
    const auto channel = [](void* item) {
        auto* t = dynamic_cast<TSequencerTrack*>(static_cast<TTrackObject*>(item));
        return t ? int32_t(t->MIDIChannel) : -1;
    };
    std::stable_sort(Items(), Items() + Count(), [&](void* a, void* b) { return channel(a) < channel(b); });
    Changed();
}

// ---- clips ----

TTrackClip* TSequencerTrack::AddClip()
{
    auto* clip = new TTrackClip(this);
    Clips.Add(clip);
    return clip;
}

TTrackClip* TSequencerTrack::AddClipAt(int32_t position, int32_t audioFileId)
{
    auto* clip = new TTrackClip(this);
    // Pattern and position are set before the clip joins the list, so the list does not receive a
    // half-prepared clip. Without a master the clip is still added, but no pattern is assigned.
    clip->BeginUpdate();
    if (song::ClipMaster* master = clip->Master()) clip->SetPattern(master->Patterns().AddPattern(audioFileId));
    clip->SetPosition(position);
    Clips.AddUnique(clip);
    clip->EndUpdate();
    return clip;
}

void TSequencerTrack::RemoveClip(TTrackClip* clip)
{
    if (!clip) return;
    BeginUpdate();
    Clips.RemoveItem(clip);
    delete clip;
    EndUpdate();
}

void TSequencerTrack::ResetAtPosition(int32_t position)
{
    // Notes are silenced first, while the track still has its old playing state.
    TrackAllNotesOff();
    Clips.CollectAt(position, PlayingClips);
    // A count of started clips serves as the index of the next one, which holds only while Clips
    // is in start order. With three clips started, both indices become 3; being equal, they leave
    // the range of cued clips empty, which matches the zero in WaitingClips.
    NextClipIndex = Clips.CountStartedAt(position);
    CuedClipIndex = NextClipIndex;
    WaitingClips = 0;
    for (int32_t i = 0; i < PlayingClips.Count(); ++i)
        PlayingClips.GetClip(i)->Locate(position);
}

void TSequencerTrack::SelectAllClips(bool value) { Clips.SetAllSelected(value); }

void TSequencerTrack::SelectClipsInRange(int32_t from, int32_t to, int32_t mode, bool value)
{
    Clips.SelectClipsInRange(from, to, mode, value);
}

TTrackClip* TSequencerTrack::GetClipById(int32_t id) const { return Clips.FindById(id); }
bool TSequencerTrack::IsClipIdFree(int32_t id) const { return Clips.IsIdFree(id); }

void TSequencerTrack::CollectClipIds(std::unordered_set<int32_t>& ids) const
{
    for (int32_t i = 0; i < Clips.Count(); ++i)
        if (const TTrackClip* c = Clips.GetClip(i)) ids.insert(c->Id);
}
void TSequencerTrack::ClearClipMarks() { Clips.ClearClipMarks(); }

// Clips keep no drawing cache of their own yet: the view's layout values are all they hold.
void TSequencerTrack::ReleaseClipCaches()
{
    for (int32_t i = 0; i < Clips.Count(); ++i)
        if (TTrackClip* c = Clips.GetClip(i)) c->ViewCache.fill(-1);
}

// ---- output and input selection ----

TTrackType TSequencerTrack::GetOutputNames(std::vector<std::string>& list) const
{
    list.clear();
    TSequencer* s = Owner();
    ListMidiOutPorts(s ? s->EngineClient : nullptr, list);
    // Forces exactly 16 port entries so that cards begin at index 16 whatever the engine reports.
    // With three ports listed, 13 blank names follow before the first card.
    list.resize(song::kMidiPortCount);
    std::vector<std::string> cards;
    if (s && s->Rack()) s->Rack()->ListCards(cards);
    list.insert(list.end(), cards.begin(), cards.end());
    return TrackType;
}

void TSequencerTrack::SetOutputIndex(int32_t index)
{
    // Index 2 selects MIDI port 3; index 16 selects the first card, whose Port is the number at
    // the start of its listed name. A negative index or one past the list changes nothing. The
    // type is set before the port because switching to MIDI clamps Port.
    BeginUpdate();
    if (index >= 0 && index < song::kMidiPortCount) {
        SetTrackType(ttMidi);
        SetPort(int16_t(index + 1));
    } else if (index >= song::kMidiPortCount) {
        std::vector<std::string> list;
        GetOutputNames(list);
        if (index < int32_t(list.size())) {
            SetTrackType(ttSynth);
            SetPort(int16_t(LeadingNumber(list[size_t(index)])));
        }
    }
    EndUpdate();
}

int32_t TSequencerTrack::GetOutputIndex() const
{
    if (TrackType == ttMidi) return Port - 1;
    std::vector<std::string> list;
    GetOutputNames(list);
    // Searches only the card part of the list, since a MIDI port name could also begin with a
    // matching number. If no card matches, the result is 0.
    for (size_t i = song::kMidiPortCount; i < list.size(); ++i)
        if (LeadingNumber(list[i]) == Port) return int32_t(i);
    return 0;
}

void TSequencerTrack::GetInPortNames(std::vector<std::string>& list) const
{
    list.clear();
    TSequencer* s = Owner();
    ListMidiInPorts(s ? s->EngineClient : nullptr, list);
}

int32_t TSequencerTrack::GetInPortIndex()
{
    // Reading the index can change the track: another input type is reset to type 0 and port 0,
    // written directly and so without an output mark.
    if (InPortType != 0) {
        InPortType = 0;
        InPort = 0;
        return 0;
    }
    return InPort;
}

void TSequencerTrack::SetInPortIndex(int32_t index)
{
    SetInPortType(0);
    // Index 16 is still accepted, while 17 and above fall back to 0.
    SetInPort(index > song::kMidiPortCount ? 0 : index);
}

// ---- output binding ----

void TSequencerTrack::ResolveOutput()
{
    // A synth track finds its card by number each time, so a changed Port or rack takes effect
    // here. A mixer track passes both branches and keeps Plugin as it is.
    if (TrackType == ttMidi) {
        Plugin = nullptr;
    } else if (TrackType == ttSynth) {
        TSequencer* s = Owner();
        song::PluginHandle* entry = s && s->Rack() ? s->Rack()->GetEntryByNumber(Port) : nullptr;
        Plugin = entry ? *entry : nullptr;
    }
    ValidatePlugin();
    ResolveBankSelectMode();
}

void TSequencerTrack::ValidatePlugin()
{
    if (TrackType == ttMidi) {
        Plugin = nullptr;
        return;
    }
    if (TrackType != ttSynth) return;
    TSequencer* s = Owner();
    // The stored pointer is kept only while the rack still lists that card. Otherwise it is
    // dropped, and Port is also reset to -1 unless an edit or load is under way, when the number
    // is needed to find the card later.
    if (Plugin && s && s->Rack() && s->Rack()->ContainsCard(Plugin)) return;
    Plugin = nullptr;
    // A project stores its rack after the tracks: while it loads, the card is yet to come.
    if (!s || (s->EditCounter <= 0 && s->LoadNesting <= 0)) Port = -1;
}

void TSequencerTrack::ResolveBankSelectMode()
{
    TSequencer* s = Owner();
    if (!s) {
        BankSelectMode = 1;
        return;
    }
    // The track's own method wins, then the song's, then the global one. With 0 on the track, 0 on
    // the song and 4 globally, choice is 4 and the mode becomes 3.
    const int32_t fallback = s->SongBankSelectMethod() != 0 ? s->SongBankSelectMethod() : s->GlobalBankSelectMethod();
    const int32_t choice = BankSelectMethod != 0 ? BankSelectMethod : fallback;
    int32_t mode = ModeOfChoice(choice);
    // Choice 5 asks the instrument through the callback. An answer outside 1 to 3, or no callback,
    // goes back to the song or global choice; if that is 5 as well, the final line settles on mode
    // 1.
    if (choice == 5) {
        const int32_t fromInstrument = s->OnInstrumentBankSelect ? s->OnInstrumentBankSelect(*this) : 0;
        mode = fromInstrument >= 1 && fromInstrument <= 3 ? fromInstrument : ModeOfChoice(fallback);
    }
    BankSelectMode = uint8_t(mode < 0 ? 1 : mode);
}

// ---- sending ----

void TSequencerTrack::SendCardEvent(int32_t kind, int32_t number, int32_t value, int32_t channel)
{
    constexpr auto kMin = std::numeric_limits<int16_t>::min();
    constexpr auto kMax = std::numeric_limits<int16_t>::max();
    // The range is checked before the casts to 16 bits, which would otherwise turn a large value
    // into a different valid one. An audio file id of 40000 in the channel place therefore sends
    // nothing.
    for (int32_t v : {kind, number, value, channel})
        if (v < kMin || v > kMax) return;
    if (!Plugin) return;
    song::CardLock lock(*Plugin);
    Plugin->ReceiveConnectedMidi({int16_t(kind), int16_t(number), int16_t(value), int16_t(channel)});
}

// For an audio card the channel place of the event carries the id of the file to play. The answer
// depends on Plugin, so the output must be resolved before notes are sent.
int32_t TSequencerTrack::ChannelOf(int32_t audioFileId) const { return IsAudioTrack() ? audioFileId : MIDIChannel; }

void TSequencerTrack::SendShortMessage(int32_t status, int32_t data1, int32_t data2)
{
    if (TrackType == ttSynth) {
        SendCardEvent(status, data1, data2, MIDIChannel);
        return;
    }
    if (TrackType != ttMidi) return;
    // On the MIDI path the channel is merged into the status byte: status 0x90 with MIDIChannel 3
    // goes out as 0x93. Cards receive the status and the channel separately.
    const int32_t s = status + MIDIChannel;
    for (int32_t v : {s, data1, data2})
        if (v < 0 || v > 0xFF) return;
    if (song::PlaybackPort* out = Playback()) out->SendShortMessage(Port, uint8_t(s), uint8_t(data1), uint8_t(data2));
}

void TSequencerTrack::SendNoteOn(int32_t key, int32_t velocity, int32_t audioFileId)
{
    // The limit of 0 to 127 on keys applies to MIDI output only; a card gets any key that fits 16
    // bits.
    if (TrackType == ttSynth)
        SendCardEvent(fnd::kKindNoteOn, key, velocity, ChannelOf(audioFileId));
    else if (TrackType == ttMidi && key >= 0 && key <= kMaxPatch)
        SendShortMessage(fnd::kKindNoteOn, key, velocity);
}

void TSequencerTrack::SendNoteOff(int32_t key)
{
    if (TrackType == ttSynth)
        SendCardEvent(fnd::kKindNoteOff, key, 0, MIDIChannel);
    else if (TrackType == ttMidi && key >= 0 && key <= kMaxPatch)
        SendShortMessage(fnd::kKindNoteOff, key, 0);
}

void TSequencerTrack::SendProgramChange()
{
    if (Patch < 0) return;
    const int32_t bank = std::clamp<int32_t>(Bank, 0, kMaxBank);
    const int32_t patch = std::clamp<int32_t>(Patch, 0, kMaxPatch);
    // Held across the whole send. On the card path SendCardEvent takes the card's lock inside it,
    // so the lock order is GlobalSection first, then the card.
    std::lock_guard lock(GlobalSection);
    if (TrackType == ttMidi) {
        if (song::PlaybackPort* out = Playback())
            out->SendBankAndProgram(Port, patch, bank, BankSelectMode, MIDIChannel);
    } else if (TrackType == ttSynth && Plugin)
        SendCardEvent(fnd::kKindProgram, bank, patch, MIDIChannel);
}

void TSequencerTrack::TrackAllNotesOff()
{
    if (TrackType == ttMidi) {
        if (song::PlaybackPort* out = Playback()) out->SendTrackController(*this, 0, kAllNotesOffController);
    } else if (TrackType == ttSynth && Plugin) {
        Plugin->SendAllNotesOff(MIDIChannel);
    }
}

void TSequencerTrack::UpdateAudioFileEvents()
{
    TSequencer* seq = Owner();
    if (!seq || !IsAudioTrack()) return;
    for (int32_t i = 0; i < Events.Count(); ++i) {
        TEventRecord* e = Events.Event(i);
        if (e->Kind != fnd::kKindNoteOn) continue;
        const TAudioFileItem* file = seq->AudioFiles.FindById(e->AudioFileId);
        // A file that did not open has no length to give.
        if (file && file->IsOpen() && file->Info) e->Duration = file->TicksCovered(e->Time, seq);
    }
}

void TSequencerTrack::ChaseNotes()
{
    TSequencer* seq = Owner();
    if (!seq || !IsAudioTrack()) return;
    const int32_t at = seq->PlayTick;
    // The play position is needed in milliseconds as well, because the card is moved by time and
    // not by ticks.
    const int32_t atMs = seq->TempoList().TicksToMilliseconds(at, seq, false);
    for (int32_t i = 0; i < Events.Count(); ++i) {
        const TEventRecord* e = Events.Event(i);
        // Only notes strictly under way are restarted. At tick 1000 a note from 480 lasting 960
        // ends at 1440 and is chased; one that starts or ends exactly at 1000 is not. The sum is
        // made in 64 bits so that a long duration cannot overflow.
        if (e->Kind != fnd::kKindNoteOn || e->Time >= at || int64_t(e->Time) + e->Duration <= at) continue;
        SendNoteOn(e->Data1, e->Data2, e->AudioFileId);
        // Subtracting two converted positions, rather than converting the tick difference, counts
        // tempo changes between the note's start and the play position.
        if (seq->Rack())
            seq->Rack()->SeekCard(Plugin, atMs - seq->TempoList().TicksToMilliseconds(e->Time, seq, false));
    }
}

// Plugin is filled in by ResolveOutput, so a synth track whose card is not yet resolved answers
// false.
bool TSequencerTrack::IsAudioTrack() const { return TrackType == ttSynth && Plugin && Plugin->IsAudioPlayingCard(); }

bool TSequencerTrack::IsAudioChannelTrack() const
{
    return TrackType == ttSynth && Plugin && Plugin->IsAudioChannelCard();
}

void TSequencerTrack::ShowPluginEditor()
{
    TSequencer* s = Owner();
    if (TrackType == ttSynth) {
        if (s && s->Rack()) s->Rack()->ShowPluginEditor(Port, MIDIChannel);
        return;
    }
    ShowMessageDialog("Track is not connected to a plugin", mtInformation, mbOK);
}

// ---- tree ----

void TSequencerTrack::ProcessChanges()
{
    const song::SongListLock lock;
    AmpFactor = song::AmpFactorOf(TrackAmp);
    if (HasMark(TrackMark::Output)) {
        // Cleared before resolving, so that a mark set during ResolveOutput, for example by the
        // instrument callback, stays for the next pass.
        ClearMark(TrackMark::Output);
        ResolveOutput();
    }
    if (HasMark(TrackMark::ClipList)) {
        HasSelectedClip = Clips.AnySelected() ? 1 : 0;
        PassMarkToParent(TrackMark::ClipList);
    }
    if (HasMark(TrackMark::ClipExtents)) {
        // Sorting comes here because a moved clip may have changed places, and the clip indices
        // used in playback rely on the order.
        Clips.Sort();
        ContentEnd = Clips.LastEnd();
        PassMarkToParent(TrackMark::ClipExtents);
    }
    ClearMark(TrackMark::Mix);
    ClearMark(TrackMark::General);
    for (auto m : {TrackMark::Name, TrackMark::Mute, TrackMark::Enabled, TrackMark::Solo, TrackMark::RecordArm})
        PassMarkToParent(m);
}

namespace {
// The names a track's display name takes from its card.
class SongCardNames : public song::CardNames {
public:
    explicit SongCardNames(const song::SongCard& card) : card_(card) {}
    bool IsMultiChannel() const override { return card_.IsMultiChannel(); }
    std::string CardName() const override { return fnd::TrimBlanks(card_.DisplayName()); }
    std::string PresetName(int32_t channel) const override { return card_.ChannelInstrumentName(channel); }
    std::string BankText(int32_t) const override { return {}; }
    std::string PatchText(int32_t, int32_t, int32_t) const override { return {}; }
    void NameTable(int32_t, std::vector<std::string>& list) const override { list.clear(); }

private:
    // Refers to the card without owning it, so the object must not outlive the card. GetName
    // builds it on the stack for a single call.
    const song::SongCard& card_;
};
} // namespace

// The display name: a track of a multi-channel card without a name of its own shows what its
// channel plays.
void TSequencerTrack::GetName(std::string& text) const
{
    if (Plugin) {
        const SongCardNames names(*Plugin);
        text = song::GetDisplayName(*this, &names);
    } else {
        text = song::GetDisplayName(*this, nullptr);
    }
}

void TSequencerTrack::ClearTrackObject()
{
    if (OwnsChildren) Clips.FreeAll();
    ContentEnd = 0;
}

void TSequencerTrack::AddTrackObject(TTrackObject* object)
{
    TTrackFolder* parent = Parent();
    // A track holds no children, so the object goes into the parent folder at this track's index.
    // Refusing an object that contains this track prevents a folder from ending up inside itself.
    if (!object || !parent || object == parent || object == this || object->Contains(this)) return;
    parent->InsertChild(object, parent->Children.IndexOf(this));
}

void TSequencerTrack::AssignFrom(const TSequencerTrack& other, bool copyEvents, bool)
{
    // Events are emptied even when copyEvents is false, and before anything is read, so other must
    // be a different track. The clips, TrackAmp, OfflineTrackId and BankSelectMethod of this track
    // are left alone, and the fields are written without setting marks.
    Events.Clear();
    TrackNumber = other.TrackNumber;
    Name = fnd::TrimBlanks(other.Name); // its own name, not the one shown for its card
    TrackType = other.TrackType;
    Port = other.Port;
    Bank = other.Bank;
    Patch = other.Patch;
    MIDIChannel = other.MIDIChannel;
    Volume = other.Volume;
    Pan = other.Pan;
    TransPose = other.TransPose;
    TimeAdd = other.TimeAdd;
    VelAdd = other.VelAdd;
    Mute = other.Mute;
    Solo = other.Solo;
    DrumTrack = other.DrumTrack;
    Plugin = other.Plugin;
    InPort = other.InPort;
    RecordArm = other.RecordArm;
    InChannel = other.InChannel;
    EventsChanged = other.EventsChanged;
    EditMark = other.EditMark;
    if (copyEvents) CopyRecordList(other.Events, Events, rlEvents);
}

// ---- TrkS ----

int64_t TSequencerTrack::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    TTrackObject::SaveToStream(s);
    // The order and widths below must match LoadFromStream exactly. A new field needs a higher
    // version and a place after InputSource, ahead of the clips, so that older blocks can still be
    // read.
    WriteTag(s, "TrkS");
    WriteUInt16(s, song::kTrkSVersion);
    WriteByte(s, TrackType);
    WriteInt16(s, Port);
    WriteInt16(s, Bank);
    WriteInt16(s, Patch);
    WriteInt16(s, MIDIChannel);
    WriteInt16(s, Volume);
    WriteInt16(s, TrackAmp);
    WriteInt16(s, Pan);
    WriteInt16(s, TransPose);
    WriteInt32(s, TimeAdd);
    WriteInt16(s, VelAdd);
    WriteByte(s, Mute);
    WriteByte(s, Solo);
    WriteByte(s, DrumTrack);
    WriteInt32(s, InPort);
    WriteByte(s, InPortType);
    WriteByte(s, RecordArm);
    WriteInt16(s, InChannel);
    WriteInt16(s, TrackNumber);
    WriteInt32(s, OfflineTrackId);
    WriteByte(s, BankSelectMethod);
    WriteInt16(s, InputSource);
    Clips.WriteChunk(s);
    return s.Position() - start;
}

int64_t TSequencerTrack::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    TTrackObject::LoadFromStream(s);
    BeginUpdate();
    bool damaged = false;
    // Without the tag only the base part is loaded and the settings keep their current values;
    // that is not treated as damage.
    if (ReadTagIf(s, "TrkS")) {
        try {
            const uint16_t version = ReadUInt16(s);
            const int64_t size = version == 1 ? kBlockV1 : kBlock;
            // Checked before the first assignment, so a block cut short within its fixed part
            // leaves the settings untouched.
            if (s.Size() - s.Position() < size) throw EReadError("track block cut short");
            TTrackType type = TTrackType(ReadByte(s));
            // An unknown type byte becomes a synth track, so TrackType holds one of the three
            // known values.
            TrackType = type <= ttMixer ? type : ttSynth;
            Port = ReadInt16(s);
            Bank = ReadInt16(s);
            Patch = ReadInt16(s);
            int16_t channel = ReadInt16(s);
            Volume = ReadInt16(s);
            int16_t amp = ReadInt16(s);
            Pan = ReadInt16(s);
            TransPose = ReadInt16(s);
            TimeAdd = ReadInt32(s);
            VelAdd = ReadInt16(s);
            Mute = ReadByte(s);
            Solo = ReadByte(s);
            DrumTrack = ReadByte(s);
            InPort = ReadInt32(s);
            InPortType = ReadByte(s);
            RecordArm = ReadByte(s);
            InChannel = ReadInt16(s);
            TrackNumber = ReadInt16(s);
            const int32_t offline = version == 1 ? -1 : ReadInt32(s);
            // Versions 1 and 2 count channels from 1: a stored 16 becomes 15, and both 1 and 0
            // become 0.
            if (version < 3) channel = int16_t(std::max(channel - 1, 0));
            MIDIChannel = channel;
            TrackAmp = version < 6 ? song::TrackAmpFromLevel(amp) : amp;
            if (version >= 2) SetOfflineTrackId(offline);
            if (version >= 4) BankSelectMethod = ReadByte(s);
            if (version >= 5) InputSource = ReadInt16(s);
            Clips.ReadChunk(s, this);
        } catch (const EReadError&) {
            // The error is only noted here, so that InvalidateAll and EndUpdate still run and
            // match BeginUpdate. It is thrown again afterwards; fields read before the failure
            // keep their new values.
            damaged = true;
        }
    }
    InvalidateAll();
    EndUpdate();
    if (damaged) throw EReadError("track settings cut short");
    return s.Position() - start;
}
