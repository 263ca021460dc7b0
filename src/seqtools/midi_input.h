#pragma once

// The MIDI message handler fed from the sound engine's input records, and its events as the
// song's event records.

#include "foundation/event_record.h"
#include "foundation/midi_message_handler.h"
#include "soundengine/midi_devices.h"

namespace tools {

// Only short messages (kind 0) are decoded; other records are ignored.
void HandleShortMessage(TMidiMessageHandler& handler, const TSPMidiInMessage& input);
void CopyToEventRecord(const TMidiDecodedEvent& event, TEventRecord& record);

} // namespace tools
