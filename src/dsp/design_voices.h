#pragma once

// The voices of a polyphonic design: which voice plays which note, and how old each is.

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/card_midi_event.h"
#include "dsp/dsp_base_control.h"

inline constexpr int kDesignVoiceCount = 10;
inline constexpr uint8_t kVoiceHeld = 0x90;
inline constexpr uint8_t kVoiceReleased = 0x80;

class TSPVoice : public TDSPBaseControl {
public:
    // Kept for its callers: counts a released voice towards its end, for the voice managers.
    void StepRelease();
    int16_t GetNote() const { return Note; }

    bool Finished = true;
    int16_t Note = 48;
    float Velocity = 0.0f;
    int32_t Age = 0;
    uint8_t Channel = 0;
    uint8_t Status = kVoiceReleased;
    int16_t ReleaseCounter = 0;
    int16_t ReleaseLimit = 0;
    float NoteOnVelocity = 0.0f;
};

class TSPVoices : public TDSPBaseControl {
public:
    TSPVoices();

    void SetInfo(TDSPRateInfo& Record) override;
    virtual bool NoteOn(const TCardMidiEvent& Event);
    virtual bool NoteOff(const TCardMidiEvent& Event);
    virtual void AdvanceAges(int32_t& Samples);
    virtual void SetVoiceInfo(TDSPRateInfo& Record);
    virtual void ResetVoices(bool MarkFinished);
    // A copy of the design takes over the notes its voices play: false, and nothing taken, when
    // From has another count of voices.
    bool TakeVoices(const TSPVoices& From);
    void SetPolyphony(int32_t N);
    void SetActiveVoices(int32_t N);

    int32_t Polyphony = 1;
    int32_t ActiveVoices = 1;
    std::array<std::unique_ptr<TSPVoice>, kDesignVoiceCount> Voices;

private:
    int32_t ActiveCount() const;
    int32_t PickVoice() const;
};
