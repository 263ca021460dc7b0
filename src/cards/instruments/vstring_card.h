#pragma once

// VStringSynth: a digital-waveguide string per voice. A note fills the voice's table with one
// pass of an exciter, a filtering head smooths, feeds back and clips what it passes, and two
// taps run through the table in opposite directions at the note's pitch. Twelve fixed voices
// carry their whole tables, so playing allocates nothing; the mix then runs through the
// card's effect rack and output stage.

#include <array>
#include <cstdint>
#include <memory>

#include "cards/instruments/fixed_voices.h"
#include "dsp/card_random.h"
#include "dsp/start_delay.h"
#include "synthengine/fx_rack.h"
#include "synthengine/voice_pool.h"

class TDSPADSR;
class TDSPOscillator;

namespace inst::vstring {

inline constexpr int32_t kParameterCount = 358;
inline constexpr int32_t kVoiceRecords = 12;
inline constexpr int32_t kTableSize = 6001;
inline constexpr int32_t kFirstFXParam = 41;
inline constexpr float kNoPitch = -1000.0f;

struct TStringVoice {
    TStringVoice();
    ~TStringVoice();

    uint8_t State = 2;
    int32_t Age = 0;
    float Velocity = 0.0f;
    int32_t Key = 48;
    float StartPitch = 48.0f;
    float LastPitch = 48.0f;
    std::unique_ptr<TDSPADSR> Envelope;
    std::unique_ptr<TDSPOscillator> Exciter;
    uint8_t ExcitePending = 0;
    std::array<float, kTableSize> Table{};
    float ReadPos = 0.0f;
    float ReadStep = 1.0f;
    int32_t Length = 1;
    float ForwardStep = 0.0f;
    float ReverseStep = 0.0f;
    float ForwardPos = 0.0f;
    float ReversePos = 0.0f;
    int32_t UpdateCounter = -1;
    // The last control update's pitch before the bend.
    float UnbentPitch = 48.0f;
    // Set at a note-on inside the block: the voice reaches the mix through it, so that it
    // sounds from its note's frame while the others play on.
    dsp::StartDelay Delay;
};

// Brings a position into 0 .. Length - 1, whatever shift or step put it outside.
float WrapPosition(float Position, int32_t Length);

class TVStringSynth : public TRizudUdivSynthBase<TRizududivGFXSynth> {
public:
    using Base = TRizudUdivSynthBase<TRizududivGFXSynth>;

    TVStringSynth();
    ~TVStringSynth() override;

    void SetInfo(TDSPRateInfo& Record) override;
    void Initialize() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    void PrepareEditor() override;
    void Process() override;
    bool ProcessBlock() override { return ProcessInstrumentBlock(); }
    void DeclareParameters() override;
    void NoteOn(const TCardMidiEvent& Event) override;
    void NoteOff(const TCardMidiEvent& Event) override;
    void AllVoicesOff() override;
    void ReceiveMidi(const TCardMidiEvent& Event) override;

    void CreateVoiceObjects();
    void FreeVoiceObjects();
    // The string's control update: age, pitch, a pending excitation, the tap steps.
    void UpdateStringVoice(TStringVoice& V);

    void SetRandomSeed(uint64_t Seed) { Random.SetSeed(Seed); }

    std::array<TStringVoice, kVoiceRecords> VoiceRecords;
    TStringVoice* LastRecord = nullptr;
    uint8_t Polarity = 1;
    double MasterGain = 1.0, StringLength = 256.0, Probability = 1.0;
    int32_t GlideSamples = 0;
    bool FirstNoteEnvelopeOn = false, SustainOn = false, UsePosition = false;
    float Feedback = 0, PosWindowAmp = 5.0f, Position = 0.15f, ExcitePhase = 0.12f, ClipLevel = 9.99f,
          FilterAmount = 0.5f, Detune = 0;
    int16_t ForwardShift = 0, ReverseShift = 0;
    float ForwardAmount = 1, ReverseAmount = 1, ForwardPan = 0.5f, ReversePan = 0.5f, ForwardPanC = 0.5f,
          ReversePanC = 0.5f;
    int32_t ContainerPanel = -1, MainPanel = -1, Env1Panel = -1, ExcitePanel = -1, StringPanel = -1;
    // Filtering steps taken; lets a caller see how often the head works.
    int64_t FilterSteps = 0;

private:
    void SetVoicesInfo();
    void SetVoiceCount(int32_t Count);
    void Excite(TStringVoice& V, float Pitch);
    void SetSteps(TStringVoice& V, float Pitch);
    // Frames From..To of a voice's block, added into L and R.
    void RunVoice(TStringVoice& V, float* L, float* R, int32_t From, int32_t To, float& C);
    bool AnyDelayedTail() const;

    bool EditorPrepared = false;
    BlockBend Bend;
    dsp::CardRandom Random;
};

} // namespace inst::vstring
