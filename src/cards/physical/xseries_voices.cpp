#include "cards/physical/xseries_voices.h"

#include "cards/physical/xseries_voice_math.h"
#include "foundation/conversions.h"

namespace {
constexpr float kTriggerHz = 440.0f;
}

void TDSPSTK_Voice2::Trigger(VoiceTriggerRecord& Record)
{
    Base::Trigger(Record);
    if (!OwnNoteOn || !physical::TriggerStartsModels(Record.Decision, NoteOnTable)) return;
    for (auto& m : Models)
        if (m) m->NoteOn(kTriggerHz, Velocity);
}

float TDSPSTK_Voice2::Tune(int32_t N, float Note)
{
    TDSPDiatonicTune1& t = N == 0 ? Level1.Oscs[0].Tune : Level2.Oscs[0].Tune;
    t.InputValue = Note;
    t.Process();
    return t.OutputValue;
}

void TDSPSTK_Voice2::NoteStart()
{
    Base::NoteStart();
    for (int32_t n = 0; n < 2; ++n) {
        const float note = Tune(n, float(SoundingKey));
        if (Models[size_t(n)]) Models[size_t(n)]->SetFrequency(NoteToHz(note));
    }
}

void TDSPSTK_Voice2::Reset()
{
    Base::Reset();
    for (auto& m : Models)
        if (m) m->NoteOff(Velocity * 0.5f);
}

void TDSPSTK_Voice2::SetInfo(TDSPRateInfo& Record)
{
    Base::SetInfo(Record);
    Model2Cleared = nullptr;
    // A model renders whole engine blocks into its own block, so it must size that block from
    // the engine's record itself, not copy only the rate into the shared default record.
    for (auto& m : Models)
        if (m) {
            m->SetBuffered(true);
            m->FollowSharedInfo();
            m->SetInfo(Record);
        }
}

void TDSPSTK_Voice2Static::NoteStart()
{
    TDSPSTK_Voice2::NoteStart();
    for (int32_t n = 0; n < 2; ++n) {
        const float note = Tune(n, float(SoundingKey) + MasterTune);
        if (auto& m = Models[size_t(n)])
            m->NoteOn(physical::StaticNoteHz(note, ScaleFactor[size_t(n)], RootKey[size_t(n)]), Velocity);
    }
}
