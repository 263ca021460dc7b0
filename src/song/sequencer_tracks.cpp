#include "song/sequencer_tracks.h"

#include <algorithm>

#include "foundation/settings.h"
#include "song/rack_interface.h"
#include "song/track_master.h"

#include "song/sequencer.h"
#include "song/sequencer_track.h"

TSequencerTracks::TSequencerTracks(TSequencer* owner) : TSequencerList(owner), FOwner(owner) {}

TSequencerTracks::~TSequencerTracks()
{
    FDestroying = true;
    TSequencerTracks::Clear();
    FOwned.clear();
}

void TSequencerTracks::Clear() { TList::Clear(); }

void TSequencerTracks::DoChange()
{
    TSequencerList::DoChange();
    if (OnTracksChange && !FDestroying) OnTracksChange(FOwner);
}

void TSequencerTracks::Assign(const TSequencerTracks& other)
{
    Clear();
    FOwned.clear();
    song::ListUpdate u(*this);
    for (int32_t i = 0; i < other.Count(); ++i) {
        auto copy = std::make_unique<TSequencerTrack>(this, FOwner);
        copy->AssignFrom(*other.GetTrack(i), true, true);
        FOwned.push_back(std::move(copy));
    }
    SortByNumber();
}

TSequencerTrack* TSequencerTracks::FindById(int32_t number) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetTrack(i)->TrackNumber == number) return GetTrack(i);
    return nullptr;
}

int32_t TSequencerTracks::TrackIndex(const TSequencerTrack* track) const
{
    const int32_t i = IndexOf(const_cast<TSequencerTrack*>(track));
    return i < 0 ? 0 : i;
}

TSequencerTrack* TSequencerTracks::FindByPlugin(const song::SongCard* card, int32_t channel) const
{
    if (!card) return nullptr;
    // Priority: armed on the channel, on the channel, armed elsewhere, any.
    TSequencerTrack* found[3] = {};
    for (int32_t i = 0; i < Count(); ++i) {
        TSequencerTrack* t = GetTrack(i);
        if (t->Plugin != card) continue;
        if (channel == -1) return t;
        const bool onChannel = t->MIDIChannel == channel;
        if (onChannel && t->RecordArm) return t;
        TSequencerTrack*& slot = found[onChannel ? 0 : (t->RecordArm ? 1 : 2)];
        if (!slot) slot = t;
    }
    for (TSequencerTrack* t : found)
        if (t) return t;
    return nullptr;
}

void TSequencerTracks::SortByNumber()
{
    song::ListUpdate u(*this);
    if (Count() < 2) return;
    std::stable_sort(Items(), Items() + Count(), [](void* a, void* b) {
        return static_cast<TSequencerTrack*>(a)->TrackNumber < static_cast<TSequencerTrack*>(b)->TrackNumber;
    });
    Changed();
}

void TSequencerTracks::ResolveOutputs()
{
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->ResolveOutput();
}

void TSequencerTracks::UpdateOutputs()
{
    ResolveOutputs();
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->SetMark(song::TrackMark::Output);
}

void TSequencerTracks::SendProgramChanges()
{
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->SendProgramChange();
}

void TSequencerTracks::AllTracksNotesOff()
{
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->TrackAllNotesOff();
}

bool TSequencerTracks::AnyFrozen() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetTrack(i)->OfflineTrackId >= 0) return true;
    return false;
}

void TSequencerTracks::SetRecordSourceIndex(TSequencerTrack& track, int16_t index) { track.InputSource = index; }

namespace {

TTrackMaster* TrackMasterOf(TSequencer* seq) { return seq ? dynamic_cast<TTrackMaster*>(seq->Master()) : nullptr; }

} // namespace

void TSequencerTracks::SortChangedClips()
{
    for (int32_t i = 0; i < Count(); ++i) {
        TSequencerTrack* t = GetTrack(i);
        if (!t->EventsChanged) continue;
        for (int32_t c = 0; c < t->Clips.Count(); ++c)
            if (TTrackClip* clip = t->Clips.GetClip(c); clip && clip->Pattern()) clip->Pattern()->Sort();
    }
}

void TSequencerTracks::MoveEventsToClipStart()
{
    for (int32_t i = 0; i < Count(); ++i) {
        TSequencerTrack* t = GetTrack(i);
        for (int32_t c = 0; c < t->Clips.Count(); ++c) {
            TTrackClip* clip = t->Clips.GetClip(c);
            TPattern* p = clip ? clip->Pattern() : nullptr;
            if (!p || p->Count() == 0) continue;
            const int32_t first = p->FirstEventTime();
            if (first == 0) continue;
            p->ShiftAllEvents(-first);
            clip->SetPosition(clip->Position() + first);
        }
    }
}

void TSequencerTracks::RemoveEmptyClips()
{
    TTrackMaster* master = TrackMasterOf(FOwner);
    for (int32_t i = 0; i < Count(); ++i) {
        TSequencerTrack* t = GetTrack(i);
        t->BeginUpdate();
        for (int32_t c = t->Clips.Count() - 1; c >= 0; --c) {
            TTrackClip* clip = t->Clips.GetClip(c);
            TPattern* p = clip ? clip->Pattern() : nullptr;
            // An audio clip's sound is its file, not events: it is never empty in this sense.
            if (!p || p->Count() > 0 || p->IsAudioPattern()) continue;
            t->RemoveClip(clip);
            // A pattern two empty clips share goes with the last of them.
            if (p->Clips.Count() > 0) continue;
            if (master) master->Patterns().RemoveItem(p);
            delete p;
        }
        t->Clips.Pack();
        t->EndUpdate();
    }
}

void TSequencerTracks::RenewClipIds()
{
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->Clips.RenewIds();
}

void TSequencerTracks::RenewDuplicateClipIds()
{
    // A clip always holds its own id: it is a duplicate when a second clip holds it too.
    for (int32_t i = 0; i < Count(); ++i)
        GetTrack(i)->Clips.RenewDuplicateIds([this](int32_t id) {
            int32_t holders = 0;
            for (int32_t k = 0; k < Count(); ++k) {
                const TTrackClips& clips = GetTrack(k)->Clips;
                for (int32_t c = 0; c < clips.Count(); ++c)
                    if (clips.GetClip(c) && clips.GetClip(c)->Id == id) ++holders;
            }
            return holders <= 1;
        });
}

void TSequencerTracks::SyncFrozenSolo(const TSequencerTrack& track)
{
    if (track.OfflineTrackId < 0 || !track.OfflineTrack()) return;
    for (int32_t i = 0; i < Count(); ++i) {
        TSequencerTrack* t = GetTrack(i);
        if (t != &track && t->OfflineTrackId == track.OfflineTrackId) t->Solo = track.Solo;
    }
}

namespace {

// The bracket and undo record of a song edit, where the song has a track master.
class PluginTrackEdit {
public:
    PluginTrackEdit(TSequencer* seq, const char* caption) : master_(TrackMasterOf(seq))
    {
        if (!master_) return;
        began_ = master_->BeginEdit();
        step_ = master_->BeginUndo(caption, song::kUndoPluginTracks);
    }
    bool Began() const { return !master_ || began_; }
    // Ends the edit; the undo record is kept only when something was made.
    void Finish(bool made)
    {
        if (!master_) return;
        if (began_) master_->EndEdit();
        if (made) master_->EndUndo(std::move(step_));
        step_.reset();
    }

private:
    TTrackMaster* master_;
    bool began_ = false;
    std::unique_ptr<TundoRedo> step_;
};

std::string WithoutAmpersands(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '&') out += c;
    return out;
}

} // namespace

void TSequencerTracks::RefreshAudioPatterns()
{
    if (!FOwner || !FOwner->Master()) return;
    FOwner->Master()->Patterns().RefreshAudioPatterns();
}

void TSequencerTracks::ApplyRecordSources()
{
    if (IniReadBool("SEQRECORD", "RESETRECORDSOURCE", false))
        for (int32_t i = 0; i < Count(); ++i)
            GetTrack(i)->InputSource = 0;
    const int32_t sources = OnRecordSourceCount ? OnRecordSourceCount() : 0;
    bool anyInput = false;
    for (int32_t i = 0; i < Count(); ++i) {
        TSequencerTrack* t = GetTrack(i);
        // The recorder takes audio into armed tracks on channel strips.
        if (!t->IsAudioRecordTrack() && !(t->RecordArm && !t->Mute && t->IsAudioChannelTrack())) {
            t->RecordSourceSettings = {};
            continue;
        }
        const int32_t index = t->InputSource >= 1 && t->InputSource <= sources ? t->InputSource : 0;
        // Without the engine's list of sources a track keeps the source it has.
        if (OnRecordSource) t->RecordSourceSettings = OnRecordSource(index);
        anyInput = anyInput || t->RecordSourceSettings.Kind == song::kSourceAudioInput;
    }
    if (anyInput && OnStartAudioInputs) OnStartAudioInputs();
}

void TSequencerTracks::OpenClipEditor(int32_t clipId)
{
    if (!FOwner) return;
    // The clip becomes the whole selection.
    if (TTrackClip* clip = FOwner->Root().GetClipById(clipId)) {
        FOwner->Root().SelectAllClips(false);
        clip->SetSelected(true);
    }
    for (song::ClipEditor* e : FEditors)
        if (e->ClipId() == clipId) {
            e->ShowWindow();
            return;
        }
    auto* editor =
        FOwner->OnCreateWindow
            ? dynamic_cast<song::ClipEditor*>(FOwner->OnCreateWindow(song::SongWindowKind::TrackEditor, *FOwner))
            : nullptr;
    if (!editor) return;
    // Window work only, as the event list's opening: the views' list reaches the audio thread as
    // a published copy, and the editor reads the song as its paints do.
    if (auto* view = dynamic_cast<song::SequencerView*>(editor)) FOwner->AttachView(view);
    editor->SetClipId(clipId);
    editor->RefreshWindow();
    FEditors.push_back(editor);
    editor->ShowWindow();
}

// Compared as windows: an editor reports its closing from its base's destructor.
void TSequencerTracks::EditorClosed(song::SongWindow* editor)
{
    std::erase_if(FEditors, [editor](song::ClipEditor* e) { return static_cast<song::SongWindow*>(e) == editor; });
}

song::SongCard* TSequencerTracks::CreateCardByMenuName(const std::string& menuName)
{
    TCustomSynthMaster* rack = FOwner ? FOwner->Rack() : nullptr;
    if (!rack) return nullptr;
    const std::string library = rack->LibraryNameOfMenu(WithoutAmpersands(menuName));
    if (library.empty()) return nullptr;
    // No lock: the rack's list changes only on this thread, and the rack makes the card where
    // no block reaches it and takes its lock only to put it in.
    const int32_t port = rack->NewPort();
    // The new card is wired to the master below, not by the rack's own choice.
    const bool autoConnect = rack->AutoConnect();
    rack->SetAutoConnect(false);
    const bool created = port >= 0 && rack->CreateCard(library, port);
    rack->SetAutoConnect(autoConnect);
    song::SongCard* card = created ? rack->GetCardByNumber(port) : nullptr;
    if (card) rack->ConnectToMaster(card);
    return card;
}

TSequencerTrack* TSequencerTracks::AddPluginTrack(song::SongCard* card, int32_t folderNumber, const std::string& name,
                                                  TTrackType type, int16_t channel)
{
    if (!FOwner || !card) return nullptr;
    TTrackMaster* master = TrackMasterOf(FOwner);
    TTrackFolder* folder = master ? master->FindFolderByNumber(folderNumber) : &FOwner->Root();
    return InsertPluginTrack(*card, *folder, folder->Children.Count(), name, type, channel);
}

TSequencerTrack* TSequencerTracks::InsertPluginTrack(song::SongCard& card, TTrackFolder& folder, int32_t position,
                                                     const std::string& name, TTrackType type, int16_t channel)
{
    auto* t = new TSequencerTrack(this, FOwner);
    folder.InsertChild(t, position);
    t->SetName(name);
    t->TrackType = type;
    t->Port = int16_t(card.RackNumber());
    t->Plugin = &card;
    t->Bank = -1;
    t->Patch = -1;
    t->MIDIChannel = channel;
    t->InvalidateAll();
    return t;
}

bool TSequencerTracks::PutPluginTracks(const std::string& menuName, int32_t count, bool perChannel, bool cardPerTrack)
{
    PluginTrackEdit edit(FOwner, "Put Plugins/Tracks");
    if (!edit.Began()) return false;
    bool made = false;
    int16_t channel = 0;
    auto nextChannel = [&] { channel = perChannel && channel < 15 ? int16_t(channel + 1) : int16_t(0); };
    if (cardPerTrack) {
        for (int32_t i = 0; i < count; ++i)
            if (song::SongCard* card = CreateCardByMenuName(menuName)) {
                made = AddPluginTrack(card, 0, card->DisplayName(), ttSynth, channel) || made;
                nextChannel();
            }
    } else if (song::SongCard* card = count > 0 ? CreateCardByMenuName(menuName) : nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            made = AddPluginTrack(card, 0, card->DisplayName(), ttSynth, channel) || made;
            nextChannel();
        }
    }
    edit.Finish(made);
    return made;
}

bool TSequencerTracks::InsertPluginTrackDialog(song::SongCard* card, bool forced)
{
    if (!FOwner || !card || !CheckNotRecording(*FOwner)) return false;
    if (!forced && !IniReadBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", true)) return false;
    song::NewPluginTrackChoice choice;
    if (!OnNewPluginTrackDialog || !OnNewPluginTrackDialog(choice)) return false;
    TTrackMaster* master = TrackMasterOf(FOwner);
    TTrackFolder* folder = master ? master->FindFolderByNumber(choice.FolderNumber) : &FOwner->Root();
    PluginTrackEdit edit(FOwner, "Insert Plugin Track");
    if (!edit.Began()) return false;
    // One fixed index for all, so that the tracks inserted last stand first.
    const int32_t position = choice.AtEndOfFolder ? folder->Children.Count() : 0;
    // Named after the card: a track of no name reads "Untitled" in the arrangement.
    auto insert = [&](int16_t channel) {
        InsertPluginTrack(*card, *folder, position, card->DisplayName(), ttSynth, channel);
    };
    if (choice.TrackPerChannel) {
        // Inserted from the last channel back, so that they stand in channel order.
        for (int16_t c = 15; c >= 0; --c)
            insert(c);
    } else {
        insert(0);
    }
    edit.Finish(true);
    ResolveOutputs();
    SendProgramChanges();
    return true;
}
