/*
 * Carries out card commands that also change the song. Each one asks its questions first and takes
 * GlobalSection just for the change itself, so no dialog waits while the lock is held. Tracks are
 * tied to a card by port number: ChangeCardPort moves both sides together, and
 * WriteControllersToTrack finds its target by that number. AskTimeAsBarBeat has the shape of the
 * AskTime question and turns typed text into a tick.
 */
#include "rack/card_editor_commands.h"

#include <charconv>
#include <limits>

#include "foundation/file_utils.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "rack/synth.h"
#include "song/event_record.h"
#include "song/meter_keys.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"

namespace rack {

namespace {
// The whole text as a number; false for anything else.
bool ParseNumber(const std::string& Text, int32_t& Value)
{
    // Blanks round the number are allowed. "12a" fails because parsing stops before the end, and a
    // number too large for 32 bits fails through the error code.
    const std::string t = fnd::TrimBlanks(Text);
    const char* end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, Value);
    return !t.empty() && r.ec == std::errc() && r.ptr == end;
}
} // namespace

// Every refusal comes before the first change, so a false result leaves card and tracks as they
// were.
bool ChangeCardPort(TSynth& Rack, TDSPPLuginX& Card)
{
    std::string text = std::to_string(Card.PortNumber);
    if (!AskText("Change Plugin Port", "Enter new port number ...", text)) return false;
    int32_t port = 0;
    // Ids run from 1; a track without a card holds -1, which a card must never answer to, and a
    // track holds its card's port in 16 bits.
    if (!ParseNumber(text, port) || port < 1 || port > std::numeric_limits<int16_t>::max()) {
        ShowErrorMessage("\"" + text + "\" is not a port number.");
        return false;
    }
    if (port == Card.PortNumber) {
        ShowInfoMessage("That is the same port number ...");
        return false;
    }
    if (const TDSPPLuginX* other = Rack.Cards.CardById(port); other && other != &Card) {
        ShowInfoMessage("That port number is already being used by " + other->EffectName + " - " +
                        other->ProductString);
        return false;
    }
    {
        // Held over the card and its tracks together, so code that takes the same lock cannot find
        // the card moved and its tracks still on the old number.
        std::lock_guard lock(GlobalSection);
        // Kept because the tracks are recognised by the old number after the card has taken the
        // new one.
        const int32_t old = Card.PortNumber;
        Card.PortNumber = port;
        // The tracks that play the card follow it: the song's file names the card by its port,
        // so they would play nothing once it was opened again.
        if (Rack.Sequencer) {
            TSequencerTracks& tracks = Rack.Sequencer->Tracks();
            for (int32_t i = 0; i < tracks.Count(); ++i)
                if (TSequencerTrack* t = tracks.GetTrack(i); t && t->TrackType == ttSynth && t->Port == old)
                    t->SetPort(int16_t(port));
        }
    }
    Card.MarkModifiedAndRefreshTracks();
    return true;
}

namespace {
// The tracks that play the card, as the chooser lists them.
std::vector<TSequencerTrack*> TracksOf(TSequencer& Song, const TDSPPLuginX& Card, std::vector<std::string>& Lines)
{
    // Lines and the returned tracks grow in step, so an index into one fits the other. A line
    // reads "3-Bass", or "3-Track is not named ..." for a blank name; the leading number is read
    // back after the choice.
    std::vector<TSequencerTrack*> found;
    TSequencerTracks& tracks = Song.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack* t = tracks.GetTrack(i);
        if (!t || t->TrackType != ttSynth || t->Port != Card.PortNumber) continue;
        const std::string name = fnd::TrimBlanks(t->Name);
        Lines.push_back(std::to_string(t->TrackNumber) + (name.empty() ? "-Track is not named ..." : "-" + name));
        found.push_back(t);
    }
    return found;
}
} // namespace

bool WriteControllersToTrack(TSynth& Rack, TDSPPLuginX& Card, const WriteTrackDialogs& Dialogs)
{
    TSequencer* song = Rack.Sequencer;
    // Undo needs the song's master to be a TTrackMaster; without a song or such a master nothing
    // is written and no message is shown.
    auto* master = song ? dynamic_cast<TTrackMaster*>(song->Master()) : nullptr;
    if (!master) return false;
    std::vector<std::string> lines;
    const std::vector<TSequencerTrack*> tracks = TracksOf(*song, Card, lines);
    if (tracks.empty()) {
        ShowInfoMessage("No track to write to !");
        return false;
    }
    TSequencerTrack* track = tracks.front();
    // A single matching track is used without asking. With several, a chooser that is not set
    // counts as cancel.
    if (tracks.size() > 1) {
        const int32_t chosen = Dialogs.ChooseTrack ? Dialogs.ChooseTrack(lines) : kTrackChoiceCancelled;
        if (chosen == kTrackChoiceCancelled) return false;
        // Takes in kNoTrackSelected as well as an index past the list.
        if (chosen < 0 || size_t(chosen) >= lines.size()) {
            ShowInfoMessage("No Track selected ...");
            return false;
        }
        // As the line names it: the number before the "-".
        track = song->Tracks().FindById(LeadingInt(lines[size_t(chosen)], "-"));
        if (!track) return false;
    }
    // The play position is the time first offered. A negative answer is raised to 0.
    int32_t tick = song->PlayTick;
    if (!Dialogs.AskTime || !Dialogs.AskTime(tick)) return false;
    tick = std::max(tick, 0);

    song->Modified = true;
    // The undo step begins after the last point where the user can cancel and before the first
    // event goes in.
    auto step = master->BeginUndo("Write controllers", kUndoWriteControllers);
    // "No" does not cancel: it skips the framework's own parameters, which come first in the
    // numbering, and writes the rest.
    const int32_t first = ConfirmYesNo("Write Volume,Pan,Mute And Solo ?") ? 0 : cards::kFrameworkParameterCount;
    {
        std::lock_guard lock(GlobalSection);
        TTrackEventList& events = track->Events;
        for (int32_t i = first; i < Card.ParameterCount; ++i) {
            TEventRecord* e = Rack.MakeAutomationEvent(Card, i, tick);
            // A parameter for which no event was made is left out, and the others are still
            // written.
            if (!e) continue;
            e->Channel = uint8_t(track->MIDIChannel);
            // Searches from the end for the place after the last event at or before the tick. With
            // events at 0, 480, 480 and 960, a new one at 480 goes to index 3. The list stays
            // sorted by time, and the parameters written here keep their own order.
            int32_t at = events.Count();
            while (at > 0 && events.Event(at - 1)->Time > tick)
                --at;
            events.Insert(at, e);
        }
        track->EventsChanged = 1;
    }
    master->EndUndo(std::move(step));
    Card.MarkModifiedAndRefreshTracks();
    return true;
}

// Tick is both the time offered and the result, and it stays unchanged when the answer is false.
bool AskTimeAsBarBeat(TSequencer& Song, int32_t& Tick)
{
    // A song without a meter map counts in 4/4.
    const int32_t quarter = std::max(Song.TicksPerQuarter(), 1);
    auto barOf = [&](int32_t Bar) {
        TBarInfo info;
        Song.MeterKeys()->FindBarStart(Bar, info);
        // With 480 ticks per quarter, bar 3 starts at 3840 and ends at 5760.
        if (info.TicksPerBeat <= 0) info = {(Bar - 1) * 4 * quarter, Bar * 4 * quarter, Bar, 4 * quarter, quarter, 4};
        return info;
    };
    TBarBeat at;
    // Tick 4400 at 480 per quarter is offered as 3:2. Accepting that gives 4320, since the text
    // holds whole beats.
    if (!Song.TicksToBarBeat(Tick, at)) at = {Tick / (4 * quarter) + 1, uint8_t(Tick % (4 * quarter) / quarter + 1)};
    std::string text = std::to_string(at.Bar) + ":" + std::to_string(at.Beat);
    if (!AskText("Write To Track", "Enter time ...", text)) return false;
    const size_t colon = text.find(':');
    const int32_t bar = SafeStrToInt(fnd::TrimBlanks(text.substr(0, colon)));
    // Text without a colon is a bar alone: "5" means the first beat of bar 5.
    const int32_t beat = colon == std::string::npos ? 1 : SafeStrToInt(fnd::TrimBlanks(text.substr(colon + 1)));
    const TBarInfo info = barOf(bar);
    // The beat is checked against the numerator of the typed bar, so what is accepted follows the
    // song's meter at that place.
    if (bar < 1 || beat < 1 || beat > std::max<int32_t>(info.Numerator, 1)) {
        ShowInfoMessage("\"" + text + "\" is not a time of this song.");
        return false;
    }
    Tick = info.BarStart + (beat - 1) * info.TicksPerBeat;
    return true;
}

} // namespace rack
