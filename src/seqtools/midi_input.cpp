/*
 * Passes kind 0 input to the message handler, and copies decoded events into a reset record so no
 * old field survives.
 */
#include "seqtools/midi_input.h"

namespace tools {

void HandleShortMessage(TMidiMessageHandler& handler, const TSPMidiInMessage& input)
{
    if (input.Kind == 0) handler.HandleMessage(input.Message);
}

void CopyToEventRecord(const TMidiDecodedEvent& e, TEventRecord& r)
{
    r = TEventRecord{};
    r.Kind = e.Kind, r.Channel = e.Channel, r.Time = e.Time;
    r.Data1 = e.Data1, r.Data2 = e.Data2, r.Duration = e.Duration;
}

} // namespace tools
