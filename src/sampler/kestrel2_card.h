#pragma once

// The two-player sampler card: every voice plays two instruments of the sampler banks at once,
// each with its own bank, patch, percussion switch, amount, pan, tuning and modulation, mixed
// into the subtractive engine's voice chain. Kestrel2 is the card on it, playing a bank of its
// own.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cards/zrp/zrp_panels.h"
#include "cards/zrp/zrp_voice.h"
#include "plugins/control_rows.h"
#include "sampler/sampler_card_base.h"

namespace smp {

inline constexpr int32_t kTwoPlayerParamCount = 1616;
inline constexpr int32_t kTwoPlayerFirstSeq64Player = 760;
inline constexpr int32_t kTwoPlayerFirstSeq64 = 1247;

// The card's own parameters by name, both players'; programs store them by these numbers.
enum class K2Param : int32_t {
    InterpQuality = 17,
    Osc1Bank = 18,
    Osc2Bank = 19,
    OSC1Amount = 30,
    OSC1Pan = 31,
    OSC1Patch = 32,
    OSC1Tune = 33,
    OSC1Finetune = 34,
    Osc1TuneDiatonic = 35,
    OSC1ENV1 = 36,
    OSC1ENV2 = 37,
    OSC1AMPLFO1 = 38,
    OSC1AMPLFO2 = 49,
    OSC1AMPLFO3 = 50,
    OSC2Amount = 51,
    OSC2Pan = 52,
    OSC2Patch = 53,
    OSC2Tune = 54,
    OSC2Finetune = 55,
    Osc2TuneDiatonic = 56,
    OSC2ENV1 = 57,
    OSC2ENV2 = 58,
    OSC2AMPLFO1 = 59,
    OSC2AMPLFO2 = 60,
    OSC2AMPLFO3 = 61,
    OSC1PITCHLFO1 = 99,
    OSC1PITCHLFO2 = 100,
    OSC1PITCHLFO3 = 101,
    OSC1PITCHENV1 = 102,
    OSC1PITCHENV2 = 103,
    OSC2PITCHLFO1 = 104,
    OSC2PITCHLFO2 = 105,
    OSC2PITCHLFO3 = 106,
    OSC2PITCHENV1 = 107,
    OSC2PITCHENV2 = 108,
    OSC1PATTSTART = 109,
    OSC1PATTEND = 110,
    OSC1PATTTIME = 111,
    OSC1PRELEND = 112,
    OSC1PRELTIME = 113,
    OSC2PATTSTART = 114,
    OSC2PATTEND = 115,
    OSC2PATTTIME = 116,
    OSC2PRELEND = 117,
    OSC2PRELTIME = 118,
    Osc1ScaleTune = 124,
    Osc1RootKey = 125,
    Osc2ScaleTune = 126,
    Osc2RootKey = 127,
    UseInstrEnv = 668,
    NeverUseInstEnv = 669,
    Osc1Perc = 713,
    Osc2Perc = 714,
    Osc1VModX = 728,
    Osc2VModX = 729,
};

// Where each player's parameters sit.
struct PlayerParams {
    int32_t Bank, Patch, Perc, Amount, Pan, Tune, Fine, Diatonic, ToEnv1, ToEnv2;
    std::array<int32_t, 3> AmpLfo, PitchLfo;
    int32_t PitchEnv1, PitchEnv2, PattStart, PattEnd, PattTime, PrelEnd, PrelTime, ScaleTune, RootKey, VModX;
};
constexpr int32_t K2(K2Param X) { return cards::IndexOf(X); }
inline constexpr std::array<PlayerParams, 2> kPlayerParams{{
    {.Bank = K2(K2Param::Osc1Bank),
     .Patch = K2(K2Param::OSC1Patch),
     .Perc = K2(K2Param::Osc1Perc),
     .Amount = K2(K2Param::OSC1Amount),
     .Pan = K2(K2Param::OSC1Pan),
     .Tune = K2(K2Param::OSC1Tune),
     .Fine = K2(K2Param::OSC1Finetune),
     .Diatonic = K2(K2Param::Osc1TuneDiatonic),
     .ToEnv1 = K2(K2Param::OSC1ENV1),
     .ToEnv2 = K2(K2Param::OSC1ENV2),
     .AmpLfo = {K2(K2Param::OSC1AMPLFO1), K2(K2Param::OSC1AMPLFO2), K2(K2Param::OSC1AMPLFO3)},
     .PitchLfo = {K2(K2Param::OSC1PITCHLFO1), K2(K2Param::OSC1PITCHLFO2), K2(K2Param::OSC1PITCHLFO3)},
     .PitchEnv1 = K2(K2Param::OSC1PITCHENV1),
     .PitchEnv2 = K2(K2Param::OSC1PITCHENV2),
     .PattStart = K2(K2Param::OSC1PATTSTART),
     .PattEnd = K2(K2Param::OSC1PATTEND),
     .PattTime = K2(K2Param::OSC1PATTTIME),
     .PrelEnd = K2(K2Param::OSC1PRELEND),
     .PrelTime = K2(K2Param::OSC1PRELTIME),
     .ScaleTune = K2(K2Param::Osc1ScaleTune),
     .RootKey = K2(K2Param::Osc1RootKey),
     .VModX = K2(K2Param::Osc1VModX)},
    {.Bank = K2(K2Param::Osc2Bank),
     .Patch = K2(K2Param::OSC2Patch),
     .Perc = K2(K2Param::Osc2Perc),
     .Amount = K2(K2Param::OSC2Amount),
     .Pan = K2(K2Param::OSC2Pan),
     .Tune = K2(K2Param::OSC2Tune),
     .Fine = K2(K2Param::OSC2Finetune),
     .Diatonic = K2(K2Param::Osc2TuneDiatonic),
     .ToEnv1 = K2(K2Param::OSC2ENV1),
     .ToEnv2 = K2(K2Param::OSC2ENV2),
     .AmpLfo = {K2(K2Param::OSC2AMPLFO1), K2(K2Param::OSC2AMPLFO2), K2(K2Param::OSC2AMPLFO3)},
     .PitchLfo = {K2(K2Param::OSC2PITCHLFO1), K2(K2Param::OSC2PITCHLFO2), K2(K2Param::OSC2PITCHLFO3)},
     .PitchEnv1 = K2(K2Param::OSC2PITCHENV1),
     .PitchEnv2 = K2(K2Param::OSC2PITCHENV2),
     .PattStart = K2(K2Param::OSC2PATTSTART),
     .PattEnd = K2(K2Param::OSC2PATTEND),
     .PattTime = K2(K2Param::OSC2PATTTIME),
     .PrelEnd = K2(K2Param::OSC2PRELEND),
     .PrelTime = K2(K2Param::OSC2PRELTIME),
     .ScaleTune = K2(K2Param::Osc2ScaleTune),
     .RootKey = K2(K2Param::Osc2RootKey),
     .VModX = K2(K2Param::Osc2VModX)},
}};
inline constexpr int32_t kK2InterpQuality = K2(K2Param::InterpQuality);
inline constexpr int32_t kK2UseInstrEnv = K2(K2Param::UseInstrEnv);
inline constexpr int32_t kK2NeverInstrEnv = K2(K2Param::NeverUseInstEnv);

// The editor's panels (editor pixels) under the title panel: one row per player, the engine's
// lower area below them with a row of page buttons in the gap.
struct TwoPlayerPanels {
    zrp::PanelRect Master, Env1, Env2, Lfo1, Lfo2, Lfo3, Lower;
    std::array<zrp::PanelRect, 2> Osc, AMod, PMod, PitchRelease, PitchAttack;
};
TwoPlayerPanels TwoPlayerLayout(const zrp::PanelRect& Title);
inline constexpr int32_t kPageButtonStep = 64;

} // namespace smp

// A voice of the subtractive engine whose two oscillators are sampler instrument players.
class TDSPSamplerInstrVoice2 : public zrp::TZRPVoice<TDSPSynthVoice2> {
public:
    TDSPSamplerInstrVoice2(std::unique_ptr<TDSPSamplerControl> First, std::unique_ptr<TDSPSamplerControl> Second);
    void SetInfo(TDSPRateInfo& Record) override;
    void Reset() override;
    void Release() override;
    void NoteStart() override;

    std::array<std::unique_ptr<TDSPSamplerControl>, 2> Players;
    std::array<TSamplerNoteRecord, 2> Notes;
    std::array<TDSPDiatonicTune1, 2> Tunes;
    // Set by the control tick, read by the mix.
    std::array<float, 2> LeftGain{}, RightGain{};
    // What the tick made each player's pitch of besides the bend and the wheels: the
    // envelopes' pitch terms, each player's modulated scale, the LFOs.
    float PitchD1 = 0.0f, PitchD2 = 0.0f;
    std::array<float, 2> PitchScale{};
    std::array<float, 3> PitchLfo{};
    int32_t BlockRead = 0;
    // Each player's block as the mix reads it, its left and right apart: player n's left is
    // 2 n, its right 2 n + 1, in the card's player blocks (set at the voice's turn).
    std::array<std::span<float>, 4> PlayerFrames;
};

class TSamplerPlugin2 : public TSCSamplerBase {
public:
    static constexpr int32_t kHostParameterChanged = 8011;

    // What the card keeps per player.
    struct Player {
        float Amount = 1.0f, Pan = 64.0f / 127.0f, Env1 = 1.0f, Env2 = 0.0f;
        std::array<float, 3> AmpLfo{}, PitchLfo{};
        float PitchEnv1 = 0, PitchEnv2 = 0;
        float AttackStart = 0, AttackEnd = 0, AttackLength = 0, AttackRecip = 0;
        float ReleaseEnd = 0, ReleaseLength = 0, ReleaseRecip = 0;
        float ScaleFactor = 1.0f, RootKey = 60.0f, VModBase = 1.0f;
        // The pending selection.
        int32_t Bank = 0, Patch = 0;
        uint8_t Percussion = 0;
        bool Pending = false;
    };

    // What a voice's players give its sub-block: each one's rendered frames from the voice's
    // read position, their gains and how many there are.
    struct PlayerBlock {
        std::array<const float*, 2> FramesLeft{}, FramesRight{};
        std::array<float, 2> Left{}, Right{};
        std::array<int32_t, 2> Available{};
        int32_t Count = 0;
    };

    TSamplerPlugin2();

    std::array<Player, 2> Players;
    bool SecondOn = true; // off while |A2| <= 0.01: the second player is not rendered
    bool Reselect = true; // off while a program change is applied
    // Test seam: off, a voice whose envelopes hold still is mixed by its per-sample gain like
    // any other, which tests compare the one-gain mix with.
    bool MixHeldVoices = true;

    void ReadInstrumentSelection();
    void ReadSecondInstrumentSelection();
    void ApplyInstrumentSelections();
    VoiceSelection CurrentSelection() const override;
    void InstrumentsChanged();

    void ReceiveMidi(const TCardMidiEvent& Event) override;
    void UpdateAllParameters() override;
    void KeyChanged() override;
    void SetInfo(TDSPRateInfo& Record) override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    void PrepareEditor() override;
    void Process() override;
    bool ProcessBlock() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    void DeclareParameters() override;
    void ApplyProgramSelection() override;
    void SetStartPositionAll(float fraction) override;
    void EachPlayer(const std::function<void(TDSPSamplerControl&)>& fn) override;
    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;
    // Player N's pitch from the tick's terms at the controller values now in.
    float PlayerPitch(const TDSPSamplerInstrVoice2& V, size_t N) const;
    bool CardHearsLfo(int32_t L) const override;

    // Player 2's panels: Osc2 and its PMod, AMod, Pitch Attack and Pitch Release (-1 without an editor).
    std::array<int32_t, 5> Osc2Ui{-1, -1, -1, -1, -1};
    // The frame drawn round the lower area and its page buttons (editor pixels).
    zrp::PanelRect LowerFrame;

protected:
    // A voice with two instrument players attached to the card's records.
    std::unique_ptr<TVORNVoice> MakeVoice();
    template <class F> void EachVoice2(F&& Fn)
    {
        for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
            if (auto* v = dynamic_cast<TDSPSamplerInstrVoice2*>(this->Voice(i))) Fn(*v);
    }
    void Retune(TDSPSamplerInstrVoice2& V, int32_t N);

    // The players of V for a sub-block of S samples, rendering their whole block at its first.
    void ReadPlayers(TDSPSamplerInstrVoice2& V, int32_t S, PlayerBlock& Out);
    // The voice loop that, while the voice chain has no filter or shaper, mixes the players
    // straight into the card mix by the envelopes and gate, skipping the work blocks.
    struct DirectVoiceLoop;
    void WriteDirect(TDSPSamplerInstrVoice2& V, const PlayerBlock& P, bool First, int32_t Offset);
    // The scratch pair the players read their zones through before mixing them. Sized with
    // the rate record, never in render.
    TSamplerVoiceMix PlayerMix;
    // The players' blocks of the voice in turn, as PlayerFrames: each right behind its left, so
    // a player's block clears in one run. Sized with the rate record, never in render.
    std::vector<float> PlayerBlocks;
    void SizePlayerBlocks();
    // The wheels' depths on LFOs 1 and 2 as the LFOs' hearing was last worked out.
    std::array<std::array<float, 3>, 2> HeardWheels{};
    // Whether the voice chain of this block runs no stage (set at each block).
    bool EmptyChain = false;
    // Whether the players ignore their instruments' envelopes: "NeverUseInstEnv" overrides.
    uint8_t IgnoreInstrEnv() const;
    void ApplyInstrEnvSwitch();
    void ReadSelection(int32_t N);
    zrp::PanelRect TitleRect() const;
};

class TKestrel2 : public TSamplerPlugin2 {
public:
    static constexpr int32_t kHelpTopic = 4108;
    TKestrel2();
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return MakeVoice(); }
};
