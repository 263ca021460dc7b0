/*
 * Makes a private copy of a program's envelopes and maps for playback and later connects it to the
 * engine's settings records. CopyForPlay fills the copy with each envelope attached to a record
 * inside it; PlayOnRecords then hands the derived fields to the engine's records and points the
 * envelopes there. From then on the copy's envelopes refer to records the copy does not own, so
 * those must outlive its playing.
 */
#include "cards/zrp/zrp_play_shapes.h"

#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"

namespace zrp {

std::shared_ptr<const PlayShapes> CopyForPlay(const ProgramData& Source, bool Extended, bool VoiceEnvs)
{
    // The envelopes will point into this object's own field arrays, so it is built at its final
    // heap address and never moved.
    auto copy = std::make_shared<PlayShapes>();
    bool any = false;
    // Each envelope is on the copy's own record before it takes the points, whose stage marks
    // would otherwise land on the record every unattached envelope shares.
    const auto envelope = [&any](TMPEnvelopeData* To, const TMPEnvelopeData& From, TMPEnvSettings& Own) {
        // Existence counts, not content: an envelope that is present but still default also yields
        // a copy.
        any = true;
        To->AttachSettings(&Own);
        To->Assign(&From);
        To->AttachSettings(&Own);
    };
    for (int32_t i = 0; i < kModEnvCount && Extended; ++i)
        if (const TMPEnvelopeData* e = Source.ModEnv(i))
            envelope(copy->Shapes.ModEnv(i, true), *e, copy->ModFields[size_t(i)]);
    for (int32_t i = 0; i < kValueMapCount && Extended; ++i)
        if (const TSignedValueMap* m = Source.Map(i)) {
            any = true;
            AssignMap(*copy->Shapes.Map(i, true), *m);
        }
    for (int32_t i = 0; i < kVoiceEnvCount && VoiceEnvs; ++i)
        if (const TMPEnvelopeData* e = Source.VoiceEnv(i))
            envelope(copy->Shapes.VoiceEnv(i, true), *e, copy->VoiceFields[size_t(i)]);
    return any ? copy : nullptr;
}

namespace {

void TakeShapeFields(const TMPEnvSettings& From, TMPEnvSettings& To)
{
    To.LFOSpeedIncrement = From.LFOSpeedIncrement;
    To.DecayIndex = From.DecayIndex;
    To.SustainIndex = From.SustainIndex;
    To.LoopStartIndex = From.LoopStartIndex;
    To.LoopKind = From.LoopKind;
}

} // namespace

void PlayOnRecords(const PlayShapes& Copy, std::span<TMPEnvSettings, kModEnvCount> ModRecords,
                   std::span<TMPEnvSettings, kVoiceEnvCount> VoiceRecords)
{
    // Only the audio thread touches a copy once it was handed over.
    const auto play = [](TMPEnvelopeData* E, const TMPEnvSettings& Fields, TMPEnvSettings& Record) {
        // An absent envelope leaves its record as it was, stage indexes included.
        if (!E) return;
        // Fields is only read, so the same copy can start again later and hand over the same
        // values.
        TakeShapeFields(Fields, Record);
        E->Settings = &Record;
    };
    for (int32_t i = 0; i < kModEnvCount; ++i)
        play(Copy.Shapes.ModEnv(i), Copy.ModFields[size_t(i)], ModRecords[size_t(i)]);
    for (int32_t i = 0; i < kVoiceEnvCount; ++i)
        play(Copy.Shapes.VoiceEnv(i), Copy.VoiceFields[size_t(i)], VoiceRecords[size_t(i)]);
}

} // namespace zrp
