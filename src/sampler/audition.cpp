#include "sampler/audition.h"

#include <algorithm>

#include "dsp/card_midi_event.h"
#include "sampler/mirage_base.h"
#include "song/sequencer.h"

namespace smp {

namespace {

constexpr int16_t kNoteOff = 128, kNoteOn = 144;
constexpr int32_t kChannels = 16;

class SequencerLock {
public:
    SequencerLock() { TSequencer::LockSequencer(); }
    ~SequencerLock() { TSequencer::UnlockSequencer(); }
    SequencerLock(const SequencerLock&) = delete;
    SequencerLock& operator=(const SequencerLock&) = delete;
};

// No lock: a playing card's queue takes the event from any thread and an inactive card locks
// itself, so a block never waits on a note the window sends. The card is the rack's own, freed
// only on this thread.
void Send(TMirageBase& card, int32_t kind, int32_t number, int32_t value)
{
    card.ReceiveConnectedMidi({int16_t(kind), int16_t(number), int16_t(value), 0});
}

} // namespace

void SelectAuditionSource(TMirageBase* card, int32_t rootBank, AuditionSource source, int32_t item)
{
    if (!card) return;
    // The card takes its lock for the selection only; its new voices are built without it.
    if (source == AuditionSource::Sample)
        card->SetSourceMode(1, rootBank, 1, item);
    else
        card->SetSourceMode(2, rootBank, source == AuditionSource::Preset ? 1 : 0, item);
}

void StopAudition(TMirageBase* card)
{
    if (!card) return;
    const SequencerLock lock;
    for (int32_t c = 0; c < kChannels; ++c)
        card->AllNotesOff(c);
}

void SendAuditionNote(TMirageBase* card, int32_t key, int32_t velocity, int32_t on)
{
    if (!card || (on != 0 && on != 1)) return;
    velocity = velocity < 0 ? kAuditionVelocity : std::min(velocity, 127);
    if (on == 1)
        Send(*card, kNoteOn, key, velocity);
    else
        Send(*card, kNoteOff, key, 0);
}

void SendAuditionEvent(TMirageBase* card, int32_t kind, int32_t number, int32_t value)
{
    if (card) Send(*card, kind, number, value);
}

} // namespace smp
