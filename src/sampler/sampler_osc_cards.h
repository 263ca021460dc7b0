#pragma once

// The sampler-oscillator cards: a sample player (a bank's instrument or preset for Sampler2, one
// sample for WaveSynth) is the only oscillator of every voice of the subtractive engine, which
// keeps its envelopes, filters, shaper, LFOs, sequencers, matrix, FX rack and output stage.
// The base adds the oscillator's controls, a control tick that turns them into the player's
// pitch and two gains, and the oscillator stage of the engine's voice loop.

#include <cstdint>
#include <memory>
#include <string>

#include "cards/zrp/zrp_voice.h"
#include "sampler/sampler_card_base.h"

namespace smp {

inline constexpr int32_t kOscCardParamCount = 1583;
inline constexpr int32_t kOscCardFirstSeq64Player = 727;
inline constexpr int32_t kOscCardFirstSeq64 = 1214;
// Before data version 19 the sequencer block started here.
inline constexpr int32_t kOscCardOldSeq64 = 687;

// The base's own parameters; programs store them by these numbers.
enum OscCardParam : int32_t {
    kOcInterpQuality = 17,
    kOcAmount = 30,
    kOcPan = 31,
    kOcBank = 32,
    kOcProgram = 33,
    kOcTune = 34,
    kOcFine = 35,
    kOcDiatonic = 36,
    kOcToEnv1 = 37,    // 37, 38
    kOcAmpLfo1 = 39,   // 39..41
    kOcPitchLfo1 = 79, // 79..81
    kOcPitchEnv1 = 82, // 82, 83
    kOcPattStart = 84,
    kOcPattEnd = 85,
    kOcPattTime = 86,
    kOcPrelEnd = 87,
    kOcPrelTime = 88,
    kOcScaleTune = 94,
    kOcRootKey = 95,
    kOcUseInstrEnv = 636,
    kOcNeverInstrEnv = 637,
    kOcPercussion = 681,
    kOcVModX = 695,
};

} // namespace smp

// A voice of the subtractive engine whose one oscillator is a sample player.
class TSamplerOscVoice : public zrp::TZRPVoice<TDSPSynthVoice> {
public:
    explicit TSamplerOscVoice(std::unique_ptr<TDSPSamplerControl> player);
    void SetInfo(TDSPRateInfo& Record) override;
    void Reset() override;
    void Release() override;
    void NoteStart() override;

    std::unique_ptr<TDSPSamplerControl> Player;
    TSamplerNoteRecord Note;
    TDSPDiatonicTune1 Tune;
    // Set by the control tick, read by the oscillator stage.
    float LeftGain = 0.0f, RightGain = 0.0f;
    // What the tick made the player's pitch of besides the bend and the wheels: the tuned
    // note, the envelopes' pitch terms, the modulated scale and the LFOs.
    float PitchTune = 0.0f, PitchD1 = 0.0f, PitchD2 = 0.0f, PitchScale = 0.0f;
    std::array<float, 3> PitchLfo{};
    // Frames of the player's block already handed to the sub-blocks.
    int32_t BlockRead = 0;
};

class TSCSamplerCard2Base : public TSCSamplerBase {
public:
    static constexpr int32_t kHostParameterChanged = 8011;

    TSCSamplerCard2Base();

    float VModBase = 1.0f;
    float AmpLfo1 = 0, AmpLfo2 = 0, AmpLfo3 = 0;
    float PitchAttackStart = 0, PitchAttackEnd = 0, PitchAttackLength = 0, PitchAttackRecip = 0;
    float PitchReleaseEnd = 0, PitchReleaseLength = 0, PitchReleaseRecip = 0;
    float OscToEnv1 = 1.0f, OscToEnv2 = 0.0f;
    float PitchEnv1 = 0, PitchEnv2 = 0;
    float PitchLfo1 = 0, PitchLfo2 = 0, PitchLfo3 = 0;
    float OscRootKey = 60.0f;
    float OscScaleFactor = 1.0f;
    float OscAmount = 1.0f;
    float PanValue = 64.0f / 127.0f;
    uint8_t ShowInstrEnvControls = 1;

    void ReceiveMidi(const TCardMidiEvent& Event) override;
    // The pitch attack and release lengths are samples: they follow the rate.
    void SetInfo(TDSPRateInfo& Record) override;
    void KeyChanged() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void LayoutPanels() override;
    void PrepareEditor() override;
    void Process() override;
    bool ProcessBlock() override;
    void DeclareParameters() override;
    void ApplyProgramSelection() override;
    void SourceApplied() override;
    // The players sit in this card's own voice class.
    void ApplySource() override;
    void SetStartPositionAll(float fraction) override;
    void NotifySource(int32_t bank, int32_t program, int32_t value) override;
    void EachPlayer(const std::function<void(TDSPSamplerControl&)>& fn) override;

    // A new voice (pool build, GUI thread) takes the card's shaper types, so the refresh after
    // the pool swap finds nothing to rebuild on the audio thread.
    void InitVoice(TVORNVoice& Voice) override;
    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;
    // The player's pitch from the tick's terms at the controller values now in.
    float PlayerPitch(const TSamplerOscVoice& V) const;

    // The voice of pool slot Index, or null.
    TSamplerOscVoice* OscVoice(int32_t Index) const { return dynamic_cast<TSamplerOscVoice*>(this->Voice(Index)); }

protected:
    // A voice of the card's class playing through Player, attached to the card's records.
    std::unique_ptr<TVORNVoice> MakeVoice(std::unique_ptr<TDSPSamplerControl> Player, const VoiceSelection& Selection);
    template <class F> void EachOscVoice(F&& Fn)
    {
        for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
            if (TSamplerOscVoice* v = OscVoice(i)) Fn(*v);
    }
    void Retune(TSamplerOscVoice& V);
    void ApplyInstrEnvSwitch();
    // The engine's push of a role into the voices; a shaper type only where a voice differs.
    void ApplyRole(int32_t Role);
    void PushShaperTypes(TDSPSynthVoice& V, bool Left);
    // The sampler the players were last given; the rack may hand the card the project's later.
    TSampler* PlayersSampler = nullptr;
};
