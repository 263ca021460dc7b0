/*
 * The voice passes each event to its base class first and then to its own oscillators, filters and
 * pitch shifters. The oscillators hold pointers to the voice's note and controller records, so
 * those records must be current before an oscillator hook reads them.
 */
#include "cards/pam/pam_voice.h"

#include "dsp/mp_envelope_data.h"
#include "sampler/instrument_player.h"

namespace pam {

TDSPPAMVoice3::TDSPPAMVoice3()
{
    for (auto& o : Oscs) {
        o.Note = &Note;
        o.Controller = &Controls;
    }
}

void TDSPPAMVoice3::Trigger(VoiceTriggerRecord& Record)
{
    TZRPVoice::Trigger(Record);
    // A zero entry clears all filter and shifter state; any other value lets it ring on into the
    // new note. The modulo keeps the index inside the table.
    if (KeepFilterTable[Record.Decision % KeepFilterTable.size()] == 0) {
        for (auto& f : MoreFilters)
            f.ClearBuffers();
        BendL.ClearBuffers();
        BendR.ClearBuffers();
        FFTL.Clear();
        FFTR.Clear();
    }
    auto* source = dynamic_cast<TDSPPAMVoice3*>(Record.Source);
    // Without a source voice of this type, each oscillator starts from its own state.
    if (!source) source = this;
    for (size_t i = 0; i < Oscs.size(); ++i) {
        Oscs[i].Prepare();
        Oscs[i].StartNote(&source->Oscs[i], Record);
    }
}

void TDSPPAMVoice3::NoteStart()
{
    TZRPVoice::NoteStart();
    // Filled before the hooks below, which can read it through their Note pointer.
    Note.Key = NoteInfo.Key;
    Note.Velocity = NoteInfo.MidiVelocity;
    for (auto& o : Oscs)
        o.NoteStartHook();
}

void TDSPPAMVoice3::Release()
{
    TZRPVoice::Release();
    for (auto& o : Oscs) {
        if (o.SamplerVoice) o.SamplerVoice->NoteOff();
        // Only envelopes still active are released.
        for (auto& e : o.EnvStates)
            if (e.Envelope && e.Active) e.Envelope->ReleaseState(e);
    }
}

void TDSPPAMVoice3::SetTempo(float Tempo)
{
    TZRPVoice::SetTempo(Tempo);
    for (auto& o : Oscs)
        o.SetTempo(Tempo);
}

void TDSPPAMVoice3::ControllerChanged(int32_t Controller)
{
    TZRPVoice::ControllerChanged(Controller);
    for (auto& o : Oscs)
        o.ControllerChanged(Controller);
}

void TDSPPAMVoice3::KeyPressureChanged(int32_t Key)
{
    TZRPVoice::KeyPressureChanged(Key);
    for (auto& o : Oscs)
        o.KeyChanged();
}

void TDSPPAMVoice3::SetFilterMode(uint8_t Mode)
{
    TZRPVoice::SetFilterMode(Mode);
    for (auto& f : MoreFilters)
        f.Mode = Mode;
}

void TDSPPAMVoice3::SetInfo(TDSPRateInfo& Record)
{
    TZRPVoice::SetInfo(Record);
    for (auto& o : Oscs) {
        o.SetInfo(Record);
        // Prepare follows SetInfo so that it works with the new rate record.
        o.Prepare();
    }
    for (auto& t : Tunes)
        t.SetInfo(Record);
    for (auto& f : MoreFilters)
        f.SetInfo(Record);
    BendL.SetInfo(Record);
    BendR.SetInfo(Record);
}

} // namespace pam
