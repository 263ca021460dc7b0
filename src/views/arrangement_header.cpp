/*
 * Handles mouse work on a track's header: finding the element under the pointer, naming it,
 * dragging its faders and carrying out clicks. A caller first passes a RowLayout and a point to
 * HitTestHeader, then hands the element it gets back to HeaderHint, DragFader or HeaderClick. Some
 * clicks act at once, while others build a menu that is returned through a reference. Menu items
 * hold the track's index in Tag and the chosen number as text in Hint, and the click functions
 * turn both back into a track and a value when an item is picked. Changes to the mix or routing
 * set the sequencer's Modified flag.
 */
#include "views/arrangement_header.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "platform/user_interface.h"
#include "song/dialog_launcher.h"
#include "song/song_list_lock.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "soundengine/recorders.h"
#include "views/arrangement_layout.h"

namespace song {

namespace {

// In the MIDI standard, status 0xB0 is a control change, controller 7 is channel volume and
// controller 10 is pan.
constexpr int32_t kVolumeController = 7;
constexpr int32_t kPanController = 10;
constexpr int32_t kControlStatus = 0xB0;
// Value at the right end of the velocity scale fader; a fifth of the way along gives 250.
constexpr int32_t kMaxTrackAmp = 1250;

// Mute or solo of a sequencer track, and of every track that plays the same frozen track.
void SetFrozenAlike(TTrackMaster& master, TSequencerTrack& track, bool solo)
{
    // Held from reading the clicked track to the last setter, so the whole group changes under one
    // lock.
    const song::SongSectionLock lock;
    // Taken once from the clicked track, before the loop changes that track too. The group
    // therefore ends up alike even if it differed before: clicking a muted track whose partner is
    // unmuted leaves both unmuted.
    const bool value = solo ? !track.Solo : !track.Mute;
    TSequencerTracks& tracks = master.Sequencer().Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack* t = tracks.GetTrack(i);
        // Negative ids are excluded from the match; otherwise tracks that share the same negative
        // id would all follow the click.
        const bool same = t == &track || (track.OfflineTrackId >= 0 && t->OfflineTrackId == track.OfflineTrackId);
        if (!same) continue;
        if (solo)
            t->SetSolo(value);
        else
            t->SetMute(value);
    }
}

// The index is resolved at the moment of the click, so a menu keeps no track pointer. An index
// outside the present list gives null, which the click functions treat as nothing to do.
TSequencerTrack* TrackOfItem(TTrackMaster& master, const TMenuItemModel& item)
{
    TSequencerTracks& tracks = master.Sequencer().Tracks();
    return item.Tag >= 0 && item.Tag < tracks.Count() ? tracks.GetTrack(item.Tag) : nullptr;
}

// Input menus run from 0 to 16, with 0 standing for any channel, and match InChannel directly.
// Output menus run from 1 to 16 while MIDIChannel counts from 0, so a stored 9 ticks the item
// "10".
std::unique_ptr<TMenuItemModel> ChannelMenu(TTrackMaster& master, TSequencerTrack& track, bool input)
{
    auto menu = std::make_unique<TMenuItemModel>();
    const int32_t tag = master.Sequencer().Tracks().IndexOf(&track);
    const int32_t current = input ? track.InChannel : track.MIDIChannel + 1;
    for (int32_t n = input ? 0 : 1; n <= 16; ++n) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = n == 0 ? "* (Any MIDI Input Channel)" : std::to_string(n);
        item->Tag = tag;
        item->Hint = std::to_string(n);
        item->Checked = n == current;
        // The master is captured by reference and must outlive the menu; the direction flag is
        // copied because this function has returned by the time of the click.
        item->OnClick = [&master, input](const TMenuItemModel& i) {
            if (input)
                InChannelClick(master, i);
            else
                OutChannelClick(master, i);
        };
        menu->Add(std::move(item));
    }
    return menu;
}

// Reads the number a menu builder stored in Hint. Empty, non-numeric or overflowing text gives 0,
// so callers must accept 0 as a valid choice or clamp it.
int32_t ItemNumber(const TMenuItemModel& item)
{
    int32_t n = 0;
    const char* end = item.Hint.data() + item.Hint.size();
    return std::from_chars(item.Hint.data(), end, n).ec == std::errc() ? n : 0;
}

} // namespace

int32_t HitTestHeader(const RowLayout& row, int32_t x, int32_t y)
{
    if (!Shown(row.HeaderRect) || !row.HeaderRect.Contains(x, y)) return kHeaderOutside;
    // The first match wins, so this order decides which element gets the click where rectangles
    // overlap.
    const std::pair<const KRect*, HeaderElement> order[] = {
        {&row.MuteRect, kHeaderMute},
        {&row.SoloRect, kHeaderSolo},
        {&row.RecordRect, kHeaderRecord},
        {&row.SelectRect, kHeaderSelector},
        {&row.NameRect, kHeaderName},
        {&row.VolumeRect, kHeaderVolume},
        {&row.AmpRect, kHeaderAmp},
        {&row.PortRect, kHeaderPort},
        {&row.InPortRect, kHeaderInPort},
        {&row.RecordSourceRect, kHeaderRecordSource},
        {&row.InChannelRect, kHeaderInChannel},
        {&row.PanRect, kHeaderPan},
        {&row.EditorButtonRect, kHeaderEditorButton},
        {&row.OutChannelRect, kHeaderOutChannel},
    };
    // Elements that the layout does not show are skipped, so a hidden one cannot take the click
    // from a later entry.
    for (const auto& [rect, element] : order)
        if (Shown(*rect) && rect->Contains(x, y)) return element;
    return kHeaderEmpty;
}

std::string HeaderHint(int32_t element)
{
    switch (element) {
    case kHeaderMute:
        return "Mute";
    case kHeaderSolo:
        return "Solo";
    case kHeaderRecord:
        return "Record - not necessary when MIDI input mode is AUTO.";
    case kHeaderSelector:
        return "Track Selector";
    case kHeaderName:
        return "Track name - click to edit track properties";
    case kHeaderVolume:
        return "Volume level for the tracks output channel";
    case kHeaderAmp:
        return "Velocity Scale - scales MIDI NOTE velocity or AUDIO CLIP gain for this track only";
    case kHeaderPort:
        return "Track output port";
    case kHeaderInPort:
        return "Track MIDI input port number";
    case kHeaderInChannel:
        return "Track MIDI input channel";
    case kHeaderRecordSource:
        return "Track Audio Record Source";
    case kHeaderPan:
        return "Pan position for tracks output channel";
    case kHeaderEditorButton:
        return "Output editor - shows plugin editor for synth tracks";
    case kHeaderOutChannel:
        return "Output Channel Selector";
    default:
        return {};
    }
}

// Maps a pointer position to 0..full. Positions beyond either end are pinned there, so a drag may
// leave the fader, and a width of zero gives 0 instead of a division by zero. With left 100, width
// 100, x 120 and full 1250 the result is 250.
int32_t FaderValue(int32_t left, int32_t width, int32_t x, int32_t full)
{
    const float v = width > 0 ? std::clamp(float(x - left) / float(width), 0.0f, 1.0f) : 0.0f;
    return RoundF(v * float(full));
}

void DragFader(TSequencerTrack& track, const RowLayout& row, int32_t element, int32_t x)
{
    // The song keeps its mix: a fader that moved is a change the quit must offer to save.
    struct MarkChange {
        // Track must stay the first member, since the initializers below read the old values
        // through it.
        TSequencerTrack& Track;
        const int16_t Volume = Track.Volume, Pan = Track.Pan, Amp = Track.TrackAmp;
        // Runs when DragFader returns, after the setters, and compares the stored values. A drag
        // that ends on the same value leaves Modified alone.
        ~MarkChange()
        {
            TSequencer* song = Track.Owner();
            if (song && (Track.Volume != Volume || Track.Pan != Pan || Track.TrackAmp != Amp)) song->Modified = true;
        }
    } change{track};
    switch (element) {
    case kHeaderVolume: {
        const int16_t v = int16_t(FaderValue(row.VolumeRect.Left, row.VolumeRect.Width(), x, 127));
        track.SetVolume(v);
        // Setting the track's field is followed by the matching controller message with the same
        // value; pan does likewise, whereas the velocity scale sends none here.
        track.SendShortMessage(kControlStatus, kVolumeController, v);
        break;
    }
    case kHeaderPan: {
        const int16_t v = int16_t(FaderValue(row.PanRect.Left, row.PanRect.Width(), x, 127));
        track.SetPan(v);
        track.SendShortMessage(kControlStatus, kPanController, v);
        break;
    }
    case kHeaderAmp:
        track.SetTrackAmp(int16_t(FaderValue(row.AmpRect.Left, row.AmpRect.Width(), x, kMaxTrackAmp)));
        break;
    default:
        break;
    }
}

// The menu argument is assigned only for elements that open one and is otherwise left as passed
// in. Objects that are not sequencer tracks have a null track here, so the routing elements do
// nothing for them.
void HeaderClick(TTrackMaster& master, TTrackObject& object, int32_t element, std::unique_ptr<TMenuItemModel>& menu)
{
    auto* track = dynamic_cast<TSequencerTrack*>(&object);
    switch (element) {
    case kHeaderMute:
    case kHeaderSolo:
        // Sequencer tracks go through the group toggle so that those sharing a frozen track stay
        // in step; other objects just flip their own flag.
        if (track)
            SetFrozenAlike(master, *track, element == kHeaderSolo);
        else if (element == kHeaderSolo)
            object.SetSolo(!object.Solo);
        else
            object.SetMute(!object.Mute);
        // Part of the song's mix, which its file keeps.
        master.Sequencer().Modified = true;
        break;
    case kHeaderRecord:
        object.SetRecordArm(!object.RecordArm);
        break;
    case kHeaderSelector:
        // Works on the loop range and passes the opposite of HasSelectedClip as the new state.
        object.SelectClipsInRange(master.GetLoopStart(), master.GetLoopEnd(), 0, !object.HasSelectedClip);
        break;
    case kHeaderEditorButton:
        if (track) track->ShowPluginEditor();
        break;
    case kHeaderOutChannel:
        if (track) menu = OutChannelMenu(master, *track);
        break;
    case kHeaderInChannel:
        if (track) menu = InChannelMenu(master, *track);
        break;
    case kHeaderPort:
        if (track) menu = OutputMenu(master, *track);
        break;
    case kHeaderInPort:
        if (track) menu = InputPortMenu(master, *track);
        break;
    case kHeaderName:
        ExecuteTrackParamsDialog(object);
        break;
    case kHeaderRecordSource:
        // Sequencer tracks that are not audio channel tracks get a message instead of a menu;
        // other objects get neither.
        if (track && !track->IsAudioChannelTrack())
            ShowInfoMessage(kRecordSourceMessage);
        else if (track)
            menu = RecordSourceMenu(master, *track);
        break;
    default:
        break;
    }
}

namespace {

// Hint stores the position in names, so the list must be in the same order as the index the click
// function hands on. A current value outside the list leaves every item unticked.
std::unique_ptr<TMenuItemModel> ListMenu(TTrackMaster& master, TSequencerTrack& track,
                                         const std::vector<std::string>& names, int32_t current,
                                         void (*click)(TTrackMaster&, const TMenuItemModel&))
{
    auto menu = std::make_unique<TMenuItemModel>();
    const int32_t tag = master.Sequencer().Tracks().IndexOf(&track);
    for (int32_t i = 0; i < int32_t(names.size()); ++i) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = names[size_t(i)];
        item->Tag = tag;
        item->Hint = std::to_string(i);
        item->Checked = i == current;
        item->OnClick = [&master, click](const TMenuItemModel& it) { click(master, it); };
        menu->Add(std::move(item));
    }
    return menu;
}

} // namespace

std::unique_ptr<TMenuItemModel> OutputMenu(TTrackMaster& master, TSequencerTrack& track)
{
    std::vector<std::string> names;
    track.GetOutputNames(names);
    return ListMenu(master, track, names, track.GetOutputIndex(), OutputClick);
}

std::unique_ptr<TMenuItemModel> InputPortMenu(TTrackMaster& master, TSequencerTrack& track)
{
    std::vector<std::string> names;
    track.GetInPortNames(names);
    return ListMenu(master, track, names, track.GetInPortIndex(), InputPortClick);
}

std::unique_ptr<TMenuItemModel> RecordSourceMenu(TTrackMaster& master, TSequencerTrack& track)
{
    // The list is refreshed before its names are read, so that the menu is built from the updated
    // sources.
    UpdateRecordSources();
    // The default entry takes position 0, which shifts the sources up by one: RecordSources[2]
    // appears at position 3, and 3 is what InputSource holds when it is chosen.
    std::vector<std::string> names{"Default Audio Record Source"};
    for (const TXRecordSource& source : RecordSources)
        names.push_back(source.Name);
    return ListMenu(master, track, names, track.InputSource, RecordSourceClick);
}

void RecordSourceClick(TTrackMaster& master, const TMenuItemModel& item)
{
    TSequencerTrack* track = TrackOfItem(master, item);
    if (!track) return;
    const int16_t source = int16_t(std::max(ItemNumber(item), 0));
    master.Sequencer().Modified = true;
    // The change goes through the track list rather than the track itself, and is skipped when the
    // source is already set.
    if (source != track->InputSource) master.Sequencer().Tracks().SetRecordSourceIndex(*track, source);
}

void OutputClick(TTrackMaster& master, const TMenuItemModel& item)
{
    TSequencerTrack* track = TrackOfItem(master, item);
    if (!track) return;
    track->SetOutputIndex(ItemNumber(item));
    master.Sequencer().Modified = true;
}

void InputPortClick(TTrackMaster& master, const TMenuItemModel& item)
{
    TSequencerTrack* track = TrackOfItem(master, item);
    if (!track) return;
    track->SetInPortIndex(ItemNumber(item));
    master.Sequencer().Modified = true;
}

std::unique_ptr<TMenuItemModel> OutChannelMenu(TTrackMaster& master, TSequencerTrack& track)
{
    return ChannelMenu(master, track, false);
}

std::unique_ptr<TMenuItemModel> InChannelMenu(TTrackMaster& master, TSequencerTrack& track)
{
    return ChannelMenu(master, track, true);
}

void OutChannelClick(TTrackMaster& master, const TMenuItemModel& item)
{
    TSequencerTrack* track = TrackOfItem(master, item);
    if (!track) return;
    // Undoes the shift made by the output menu: "10" becomes 9. An unreadable number would become
    // -1 and is clamped to channel 0.
    const int16_t channel = int16_t(std::clamp(ItemNumber(item) - 1, 0, 15));
    // Picking the ticked channel again returns before the song is marked as modified.
    if (channel == track->MIDIChannel) return;
    master.Sequencer().Modified = true;
    track->SetMIDIChannel(channel);
}

void InChannelClick(TTrackMaster& master, const TMenuItemModel& item)
{
    TSequencerTrack* track = TrackOfItem(master, item);
    if (!track) return;
    // No shift here, unlike the output channel: 0 is kept as the any-channel setting, and 1 to 16
    // are stored as shown.
    const int16_t channel = int16_t(std::clamp(ItemNumber(item), 0, 16));
    if (channel == track->InChannel) return;
    master.Sequencer().Modified = true;
    track->SetInChannel(channel);
}

} // namespace song
