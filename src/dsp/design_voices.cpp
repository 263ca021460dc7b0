/*
 * Assigns the notes of a polyphonic design to a pool of ten voices. NoteOn starts the voice
 * PickVoice chooses and NoteOff moves the matching held voice to released; both set Age to zero,
 * and AdvanceAges counts it up between events. Age is thus the time since the voice's last event
 * and decides which voice is taken next. Changing the count of active voices marks the whole pool
 * finished.
 */
#include "dsp/design_voices.h"

#include <algorithm>

#include "foundation/hot_code.h"

namespace {

constexpr float kInv127 = 1.0f / 127.0f;

} // namespace

void TSPVoice::StepRelease()
{
    // Counting comes before the test, so from zero a limit of 3 finishes the voice on the third
    // step and a limit of 0 on the first.
    ReleaseCounter = int16_t(ReleaseCounter + 1);
    if (ReleaseCounter >= ReleaseLimit) Finished = true;
}

TSPVoices::TSPVoices()
{
    // The other methods dereference the slots without a null check, so each one is filled here.
    for (auto& v : Voices)
        v = std::make_unique<TSPVoice>();
}

void TSPVoices::SetInfo(TDSPRateInfo& Record)
{
    TDSPBaseControl::SetInfo(Record);
    SetVoiceInfo(Record);
}

// Polyphony is not limited by the caller; the list never looks past its ten voices.
int32_t TSPVoices::ActiveCount() const { return std::clamp(ActiveVoices, 1, kDesignVoiceCount); }

// A silent (finished) voice is taken before any sounding one, so notes started in one block spread
// over the voices; only when all sound is the oldest released, else the oldest held, stolen.
int32_t TSPVoices::PickVoice() const
{
    const int32_t n = ActiveCount();
    int32_t best = -1;
    for (int32_t i = 0; i < n; ++i) {
        const TSPVoice& v = *Voices[size_t(i)];
        if (v.Finished && (best < 0 || v.Age > Voices[size_t(best)]->Age)) best = i;
    }
    if (best >= 0) return best;
    // Only a released voice with an age above 0 qualifies, so one released since the ages last
    // advanced is passed over in this search.
    int32_t bestAge = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TSPVoice& v = *Voices[size_t(i)];
        if (v.Status == kVoiceReleased && v.Age > bestAge) {
            best = i;
            bestAge = v.Age;
        }
    }
    if (best >= 0) return best;
    best = 0;
    for (int32_t i = 1; i < n; ++i)
        if (Voices[size_t(i)]->Age > Voices[size_t(best)]->Age) best = i;
    return best;
}

bool TSPVoices::NoteOn(const TCardMidiEvent& Event)
{
    TSPVoice& v = *Voices[size_t(PickVoice())];
    v.Note = Event.Number;
    v.Velocity = float(Event.Value) * kInv127;
    // NoteOff overwrites Velocity with the release value, so the strike is kept here as well.
    v.NoteOnVelocity = v.Velocity;
    v.Channel = uint8_t(Event.Channel);
    v.Age = 0;
    v.Status = kVoiceHeld;
    v.Finished = false;
    return true;
}

bool TSPVoices::NoteOff(const TCardMidiEvent& Event)
{
    const int32_t n = ActiveCount();
    for (int32_t i = 0; i < n; ++i) {
        TSPVoice& v = *Voices[size_t(i)];
        // The channel is not compared, and the break ends one voice only: a note held twice needs
        // two note-offs.
        if (v.Note == Event.Number && v.Status == kVoiceHeld) {
            v.Velocity = float(Event.Value) * kInv127;
            v.Age = 0;
            v.Status = kVoiceReleased;
            break;
        }
    }
    return true;
}

// Ages stop at the largest count instead of wrapping negative, where a voice would never be
// picked again.
TLV_HOT void TSPVoices::AdvanceAges(int32_t& Samples)
{
    const int32_t n = std::clamp(Polyphony, 0, kDesignVoiceCount);
    for (int32_t i = 0; i < n; ++i) {
        int32_t& age = Voices[size_t(i)]->Age;
        // The sum is made in 64 bits because int32_t could overflow before the clamp acts.
        const int64_t next = int64_t(age) + Samples;
        age = int32_t(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
    }
}

void TSPVoices::SetVoiceInfo(TDSPRateInfo& Record)
{
    for (auto& v : Voices)
        v->SetInfo(Record);
}

void TSPVoices::ResetVoices(bool MarkFinished)
{
    for (auto& v : Voices) {
        v->Velocity = 0.0f;
        v->NoteOnVelocity = 0.0f;
        v->Status = kVoiceReleased;
        v->Age = 0;
        if (MarkFinished) v->Finished = true;
    }
}

bool TSPVoices::TakeVoices(const TSPVoices& From)
{
    if (From.Polyphony != Polyphony || From.ActiveVoices != ActiveVoices) return false;
    // Values are copied, not pointers, so both designs keep their own voice objects.
    for (size_t i = 0; i < Voices.size(); ++i) {
        TSPVoice& v = *Voices[i];
        const TSPVoice& f = *From.Voices[i];
        v.Finished = f.Finished;
        v.Note = f.Note;
        v.Velocity = f.Velocity;
        v.Age = f.Age;
        v.Channel = f.Channel;
        v.Status = f.Status;
        v.ReleaseCounter = f.ReleaseCounter;
        v.ReleaseLimit = f.ReleaseLimit;
        v.NoteOnVelocity = f.NoteOnVelocity;
    }
    return true;
}

void TSPVoices::SetPolyphony(int32_t N)
{
    if (N == Polyphony) return;
    // Stored first because SetActiveVoices limits its count to Polyphony: going from 4 to 8 would
    // otherwise stay at 4.
    Polyphony = N;
    SetActiveVoices(N);
}

void TSPVoices::SetActiveVoices(int32_t N)
{
    if (N == ActiveVoices) return;
    ActiveVoices = N <= 0 ? 1 : std::min(N, Polyphony);
    ResetVoices(true);
}
