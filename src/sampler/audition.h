#pragma once

// What the sampler window plays on the rack's hidden audition card: the source it chooses,
// its notes and other MIDI events, and the stop. Notes and events go through the card's queue,
// under no lock; the source and the stop reach the card under the sequencer lock (which the
// rack's audio callback takes too), the source also under the card's own lock, taken after it.
// A null card does nothing.

#include <cstdint>

class TMirageBase;

namespace smp {

enum class AuditionSource : int32_t { Sample, Instrument, Preset };
// Where the PC keyboard sends its notes while the window auditions each kind of source.
inline constexpr int32_t kKeyboardDestInstrument = 2, kKeyboardDestPreset = 3, kKeyboardDestSample = 4;
inline constexpr int32_t kAuditionVelocity = 100;

void SelectAuditionSource(TMirageBase* card, int32_t rootBank, AuditionSource source, int32_t item);
void StopAudition(TMirageBase* card);
// On 1 starts the key, 0 releases it, anything else sends nothing; velocity is kept to
// 0..127, a negative one plays at 100.
void SendAuditionNote(TMirageBase* card, int32_t key, int32_t velocity, int32_t on);
void SendAuditionEvent(TMirageBase* card, int32_t kind, int32_t number, int32_t value);

} // namespace smp
