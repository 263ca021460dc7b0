#pragma once

// The rack's operations of the card editor and card parameters windows: moving a card to
// another port number and writing its parameter values into a track as controller events.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDSPPLuginX;
class TSequencer;
class TSynth;

namespace rack {

// Asks for the card's new port number; false when nothing changed (cancel, same number, taken).
bool ChangeCardPort(TSynth& Rack, TDSPPLuginX& Card);

// The chooser of a track among several: the index of the line chosen, kNoTrackSelected for
// OK without a selection, kTrackChoiceCancelled for cancel.
inline constexpr int32_t kNoTrackSelected = -1;
inline constexpr int32_t kTrackChoiceCancelled = -2;
using TrackChooser = std::function<int32_t(const std::vector<std::string>& Lines)>;
// The time dialog: a tick position, false on cancel.
using TimeAsker = std::function<bool(int32_t& Tick)>;
struct WriteTrackDialogs {
    TrackChooser ChooseTrack;
    TimeAsker AskTime;
};
// The undo kind of the write.
inline constexpr int16_t kUndoWriteControllers = 33;
// Writes the card's current parameter values into the track that plays it; true when written.
bool WriteControllersToTrack(TSynth& Rack, TDSPPLuginX& Card, const WriteTrackDialogs& Dialogs);
// The time question as text, "bar:beat", prefilled with Tick; false on cancel or a time the
// song does not have.
bool AskTimeAsBarBeat(TSequencer& Song, int32_t& Tick);

} // namespace rack
