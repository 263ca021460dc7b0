#pragma once

// The controls in a row's header: which one the pointer is on, its hint, the fader drags, the
// clicks and the channel menus. The pop-up menus leave as plain menu models for the window.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/application.h"

class TSequencerTrack;
class TTrackMaster;
class TTrackObject;

namespace song {

struct RowLayout;

enum HeaderElement : int32_t {
    kHeaderOutside,
    kHeaderMute,
    kHeaderSolo,
    kHeaderRecord,
    kHeaderSelector,
    kHeaderName,
    kHeaderEmpty,
    kHeaderVolume,
    kHeaderPan,
    kHeaderAmp,
    kHeaderEditorButton,
    kHeaderOutChannel,
    kHeaderPort,
    kHeaderInPort,
    kHeaderRecordSource,
    kHeaderInChannel
};

inline constexpr const char* kRecordSourceMessage =
    "Can only record audio to tracks connected to \"Audio Channel\" or \"Wavedrum\" plugins!";

int32_t HitTestHeader(const RowLayout& row, int32_t x, int32_t y);
// Empty for the elements without a hint of their own.
std::string HeaderHint(int32_t element);

// The value of a bar at x: 0..full, 0 on a bar of no width.
int32_t FaderValue(int32_t left, int32_t width, int32_t x, int32_t full);
// Volume, pan or velocity scale of the track from x; volume and pan are sent on its output.
void DragFader(TSequencerTrack& track, const RowLayout& row, int32_t element, int32_t x);

// A click released on the element it was pressed on. Menus replace menu; the window shows it.
void HeaderClick(TTrackMaster& master, TTrackObject& object, int32_t element, std::unique_ptr<TMenuItemModel>& menu);

// Tags carry the track's index in the track list, hints the chosen number.
std::unique_ptr<TMenuItemModel> OutChannelMenu(TTrackMaster& master, TSequencerTrack& track);
std::unique_ptr<TMenuItemModel> InChannelMenu(TTrackMaster& master, TSequencerTrack& track);
// One item per output (16 MIDI ports, then the rack's cards) or MIDI input port, the current
// one ticked; the arrangement's context menu uses them for its track submenus too.
std::unique_ptr<TMenuItemModel> OutputMenu(TTrackMaster& master, TSequencerTrack& track);
std::unique_ptr<TMenuItemModel> InputPortMenu(TTrackMaster& master, TSequencerTrack& track);
// "Default Audio Record Source" (0), then the engine's record sources from 1, the track's ticked.
std::unique_ptr<TMenuItemModel> RecordSourceMenu(TTrackMaster& master, TSequencerTrack& track);
void RecordSourceClick(TTrackMaster& master, const TMenuItemModel& item);
void OutputClick(TTrackMaster& master, const TMenuItemModel& item);
void InputPortClick(TTrackMaster& master, const TMenuItemModel& item);
void OutChannelClick(TTrackMaster& master, const TMenuItemModel& item);
void InChannelClick(TTrackMaster& master, const TMenuItemModel& item);

} // namespace song
