#pragma once

// The base of every card that turns MIDI into MIDI: instrument-like (programs, controller map,
// song time, optional voices) but with no audio: the audio ports exist inactive, the MIDI
// outputs are active and everything a card makes leaves through SendMidiToOutput.

#include <cstdint>
#include <span>

#include "plugins/control_rows.h"
#include "synthengine/voice_pool.h"

namespace mcard {

inline constexpr int16_t kNoteOff = 128, kNoteOn = 144, kProgramChange = 192;
inline constexpr int16_t kProgramController = 118;

using cards::DeclareRows;
using cards::ParamRow;
// A MIDI value clamped to 0..127.
inline int16_t Clamp7(int32_t V) { return int16_t(V < 0 ? 0 : V > 127 ? 127 : V); }
// A note moved by Semitones; a note-on's velocity scaled by Factor. Other kinds pass unchanged.
TCardMidiEvent Transposed(TCardMidiEvent Event, int32_t Semitones);
TCardMidiEvent Scaled(TCardMidiEvent Event, float Factor);
inline bool IsNote(const TCardMidiEvent& Event) { return Event.Kind == kNoteOn || Event.Kind == kNoteOff; }

} // namespace mcard

class TRizududivMidiBase : public TRizudUdivSynthBase<TDSPPLuginX> {
public:
    using Base = TRizudUdivSynthBase<TDSPPLuginX>;
    TRizududivMidiBase();

    void Initialize() override;
    void DeclareParameters() override;
    void ParameterChanged(int32_t Index) override;
    void PrepareEditor() override {}
    void ReceiveMidi(const TCardMidiEvent& Event) override;
    void DefaultControllerMap() override;
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    void ApplyPitchBend() override;
    void Process() override {}
    bool ProcessBlock() override;

    // The card's own parameters (10 upward), after the framework's.
    virtual void ApplyParameter(int32_t Index) {}
    virtual bool DeclareCardParameters() { return true; }
    virtual void SendPan();
    virtual void SendVolume();
    virtual bool AcceptsProgramChange() const { return true; }

    // Older step programs (before version 12): the table between sourceFirst..sourceLast and its
    // targets is rewritten to the newer layout. A damaged count or index writes nothing outside
    // the card's parameters.
    void UpgradeStepTable(int32_t Program, int32_t Version, int32_t CountParameter, int32_t TargetFirst,
                          int32_t SourceLast, int32_t SourceFirst);

    uint8_t LastChannel = 0;
    bool BendChanged = false;
    bool InternalPitchBend = false;
    bool InternalVolumePan = true;
    bool SendVolumeFlag = false;
    bool SendPanFlag = false;
    // Velocity factor of "Gain" (10) and semitones of "Tune" (11).
    float GainFactor = 1.0f;
    int32_t Tune = 0;

protected:
    // Sets the MIDI outputs to Names.size() ports named so; before or after Initialize.
    void NameMidiOutputs(std::span<const char* const> Names);
    // "Use Vol"/"Use Pan" switches: the flag follows the value and sends at once when it turns on.
    void SetSendVolume(bool On);
    void SetSendPan(bool On);
    // Controller 7 or 10 carrying Level (0..1) on the last channel to Output.
    void SendLevel(int16_t Controller, float Level, int32_t Output);
    // Sends Event to Output when the output exists; the one way out of a routing card.
    void Forward(const TCardMidiEvent& Event, int32_t Output);
};
