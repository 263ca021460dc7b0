#pragma once

// Voices of the physical-model card layers: the two-oscillator voice with two physical models
// in place of its oscillators. The models take their pitch only from the frequencies sent
// here, never from the note number.

#include <array>
#include <cstdint>
#include <memory>

#include "cards/physical/xseries_voice_math.h"
#include "cards/zrp/zrp_voice.h"
#include "dsp/stk_bases.h"

// Pitch followed every control tick (the card sends SetFrequency); the note start only sets it.
class TDSPSTK_Voice2 : public zrp::TZRPVoice<TDSPSynthVoice2> {
public:
    using Base = zrp::TZRPVoice<TDSPSynthVoice2>;

    // The inherited trigger, then a note on at 440 Hz unless the decision code holds it back.
    void Trigger(VoiceTriggerRecord& Record) override;
    // The inherited start, then each model gets its tuner's pitch.
    void NoteStart() override;
    // The inherited reset, then each model is told its note ended at half the velocity.
    void Reset() override;
    // The models render into their own blocks at the engine's rate.
    void SetInfo(TDSPRateInfo& Record) override;

    // Created by the card right after the voice; both are present on every card.
    std::array<std::unique_ptr<TDSPSTK_Instrmnt>, 2> Models;
    bool OwnNoteOn = true;          // a card that starts its models itself clears it
    bool NoteOnTable = false;       // a card that keeps its own note table sets it
    std::array<float, 2> Amounts{}; // written by each control tick, read by the render
    int32_t BlockCursor = 0;        // the render's read position in the models' blocks
    bool Model2Runs = true;
    // Model 2's block as last cleared while it rests; null once it has rendered since.
    const float* Model2Cleared = nullptr;
    std::array<physical::NoteHz, 2> ModelHz; // the dynamic tick's model frequencies
    // A controller's new frequencies, which the models take at PendingFrame of their next block
    // (0: none).
    std::array<float, 2> PendingHz{};
    int32_t PendingFrame = 0;
    std::array<physical::CurvedLevel, 2> HeldLevels; // the held render's curved envelopes

protected:
    // Tuner N (0, 1) evaluated for Note; returns its output note.
    float Tune(int32_t N, float Note);
};

// Pitch fixed for the whole note: the note start sends the note on that sets it.
class TDSPSTK_Voice2Static : public TDSPSTK_Voice2 {
public:
    void NoteStart() override;

    std::array<float, 2> RootKey{60.0f, 60.0f};
    std::array<float, 2> ScaleFactor{1.0f, 1.0f};
    float MasterTune = 0.0f; // semitones, copied in by the card
};
