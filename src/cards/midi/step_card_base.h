#pragma once

// The voice loop of the step cards: every held key takes a voice whose step sequencer starts
// with the note; each 1 ms block advances the sequencer of every live voice and turns what it
// reports into notes and controllers on MIDI output 0. Generated note-offs wait in a per-voice
// list made with the voice, released at gate ends, by time or when the voice ends.

#include <array>
#include <cstdint>

#include "cards/midi/midi_card_base.h"

namespace mcard {

inline constexpr int32_t kRingEnd = -1;      // release at the voice's next gate end
inline constexpr int32_t kRingDeferred = -2; // a timed release that waits for a gate end
inline constexpr size_t kGateRingSize = 64;
// Each step adds one record and the gate end takes it: far more than a pattern holds at once.
inline constexpr size_t kReleaseCapacity = 64;
inline constexpr size_t kStrumCapacity = 16;

struct TReleaseRecord {
    float Start = 0;
    float Wait = 0;
    TCardMidiEvent Event{};
    uint8_t Flag = 0;
    int32_t Ring = kRingEnd;
};

struct TGateEntry {
    float Start = 0;
    uint8_t Closed = 0;
    float Length = 0;
};

// A fixed list of records in order of appending; never grows.
template <size_t N> struct TRecordList {
    std::array<TReleaseRecord, N> Items{};
    size_t Count = 0;
    bool Full() const { return Count == N; }
    void Clear() { Count = 0; }
    void RemoveAt(size_t I)
    {
        for (size_t k = I + 1; k < Count; ++k)
            Items[k - 1] = Items[k];
        --Count;
    }
};

} // namespace mcard

class TStepCardVoice : public TDSPStepSequencerVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override;
    // The song's key; the card's own key signature parameter stays the sequencer's KeySig.
    void SetKey(int32_t KeySignature) override { Sequencer.SetKey(KeySignature); }
    // The sequencer's clock in ticks (or ms) as the gate ring and the releases count it.
    float Clock() const { return float(Sequencer.Clock.Ticks) + Sequencer.Clock.Fraction; }

    mcard::TRecordList<mcard::kReleaseCapacity> Releases;
    mcard::TRecordList<mcard::kStrumCapacity> Strum;
    std::array<mcard::TGateEntry, mcard::kGateRingSize> Gates{};
    int32_t GateWrite = 0;
    // The last controller, RPN and NRPN sent on this voice.
    std::array<TCardMidiEvent, 3> LastControllers{};
};

class TStepCardBase : public TRizududivMidiBase {
public:
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TStepCardVoice>(); }
    bool ProcessBlock() override;
    void Process() override;
    void AllVoicesOff() override;
    void ReceiveMidi(const TCardMidiEvent& Event) override;
    void HandleProgramController(const TCardMidiEvent& Event) override;

    // Switches the sequencers; switching off ends every generated note.
    void SetSequencerOn(bool On);

    // Kinds 1..3 send a controller, RPN or NRPN on output 0 (skipped when Compare and the last
    // one of that kind had the same number and value); kind 4 sets parameter Number of the
    // cards on output 0; Value is 0..1.
    void SendStepController(TStepCardVoice& Voice, int32_t Kind, int32_t Number, int32_t Channel, float Value,
                            bool Compare);
    void SendBend(int32_t Channel, float Value);
    // The controller tick's bend: with On the step's bend plus the received one, raising the
    // bend-changed flag; without it the received bend once after it changed.
    void SendBendStream(TStepCardVoice& Voice, bool On);

    bool SequencerOn = true;
    float VelocityFactor = 1.0f;
    float EnvelopeMix = 0.0f;
    int32_t ControllerInterval = 30;

protected:
    // The marked points of the loop.
    virtual void SendControllers(TStepCardVoice& Voice) {}
    virtual void PlayDueStrum(TStepCardVoice& Voice) {}
    virtual bool SendsStepNotes() const { return true; }
    // True when the card played the step itself (a strum chord).
    virtual bool PlayStepChord(TStepCardVoice& Voice, int16_t Key, int16_t Velocity) { return false; }
    // Timed releases outside a gate-end block are deferred instead of sent.
    virtual bool DefersTimedReleases() const { return false; }
    // With the sequencer off, notes pass through transposed and scaled.
    virtual bool PassesNotesWhenOff() const { return true; }
    virtual bool PassesControllers() const { return true; }

    void Send(const TCardMidiEvent& Event) { Forward(Event, 0); }
    // A full list sends its oldest record first: a note-off is never dropped.
    void AppendRelease(TStepCardVoice& Voice, const mcard::TReleaseRecord& Record);
    void ReleaseAll(TStepCardVoice& Voice);
    void ReleaseAtGateEnd(TStepCardVoice& Voice);
    void ReleaseTimed(TStepCardVoice& Voice, bool GateEnded);
    float TransposeBy() const { return float(Transpose); }
};
