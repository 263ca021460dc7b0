#pragma once

// The base of a sixteen-channel sound-module card: every MIDI channel plays its own bank and
// program of the sampler's global MIDI bank map with its own controllers, settings, effect
// sends and output port, while all channels share one pool of sampler voices, one FX rack and
// a set of global overrides. The concrete card declares the channel parameters and turns them
// and the channels' controllers into the channel blocks through the hooks below.

#include <atomic>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/control_rows.h"
#include "sampler/sampler_card_base.h"
#include "synthengine/fx_rack.h"
#include "synthengine/voice_pool.h"

namespace smp {

inline constexpr int32_t kMidiChannels = 16;
inline constexpr int32_t kOutputPorts = 6;
inline constexpr int32_t kMaxPoolVoices = 1024;
// The voices a channel may hold before its next note steals, unless the card or the channel
// sets fewer: the most the parameter allows.
inline constexpr int32_t kDefaultPolyLimit = 120;
// The six send words of the modulation record, in the FX rack's send order.
inline constexpr int32_t kFirstSendWord = 22;

// The look of a control of the given kind: list boxes and sliders stand in columns 15 pixels
// apart, so their captions stand at their left, level with them.
constexpr uint32_t BoxLook(cards::ControlKind Kind)
{
    using cards::ControlKind;
    return Kind == ControlKind::ValueBox || Kind == ControlKind::ChoiceBox ? uint32_t(cards::CaptionLook::Left) : 0;
}

// The settings of one channel that its voices and the card read.
struct TMIDIChannelSettings {
    float Gain = 1.0f;
    float KeyToVolume = 0, KeyToSpeed = 0, VelToSpeed = 0;
    int32_t Bank = 0, Program = 0;
    int32_t LastKey = -1000;
    int32_t KeyAdd = 0;
    int32_t PolyLimit = kDefaultPolyLimit;
    int32_t MaxVoices = 0;
    float Volume = 0, Pan = 0;
    float PitchOffset = 0, Tune = 0;
    float BendOffset = 0, BendRange = 0;
    float GainEx = 0;
    uint8_t IsPerc = 0, LegatoOn = 0;
    float PortaTime = 0, GlideTime = 0, GlideInverse = 0;
    float AttackFactor = 0, DecayFactor = 0, SustainAdjust = 0, ReleaseFactor = 0;
    float CutoffFactor = 0, FltEnvAdjust = 0;
    float ModFrqFactor = 0;
    float ModDepth = 0, ModPitch = 0, ModVol = 0, ModPan = 0, ModCutoff = 0, ModAmt = 0;
    float StartAdjust = 0;
    float QAdjust = 0;
    float ReverbAmt = 0, ChorusAmt = 0, DelayAmt = 0, DistAmt = 0, PhaserAmt = 0, XFilterAmt = 0;
    float ChanKeyToVolume = 0, ChanKeyToSpeed = 0, ChanVelToSpeed = 0;
    int32_t FilterType = 0;
    int32_t OutputPort = 0;
    // By the FX rack's send order (synth::SendIndex).
    std::array<uint8_t, synth::kSendCount> SendOn{};
};

// One channel: its controller state, the modulation record its players read and its settings.
struct TMIDIChannelBlock {
    PluginStateRecord Controllers;
    TSamplerChannelParams Params{};
    TMIDIChannelSettings Settings;
    // Controllers that arrived since the last reset; until then their neutral values stand.
    std::array<bool, kControllerNameCount> Arrived{};
    // The voices' level and rate scalings, from the card's and the channel's amounts.
    TVoiceScaling Scaling;
    // Left and right gains for zones of SoundFont banks, in place of the record's: the laws
    // their files were authored for (see TMelodrum's volume and pan).
    std::array<float, 2> SoundFontGains{1.0f, 1.0f};
};

// A pool voice of the card: remembers whether it ever played.
class TMultiChannelVoice : public TSamplerVoice {
public:
    using TSamplerVoice::TSamplerVoice;
    bool Used = false;
};

} // namespace smp

class TMIDIMultiChannelSynth : public TRizudUdivSynthBase<TRizududivGFXSynth>, public TSamplerBanksUser {
public:
    using Inherited = TRizudUdivSynthBase<TRizududivGFXSynth>;
    static constexpr int32_t kHostBankChanged = 8010;
    static constexpr int32_t kNotifyBanksChanged = 8022;
    static constexpr int32_t kAskBankName = 8042, kAskProgramName = 8043, kAskBankList = 8044, kAskProgramList = 8045;
    enum GlobalParam : int32_t {
        kGain = 10,
        kTune = 11,
        kFine = 12,
        kVoices = 13,
        kMaxPoly = 14,
        kKeyToVolume = 15,
        kKeyToSpeed = 16,
        kVelToSpeed = 17,
        kChanFXMode = 18,
        kReverbLevel = 19,
        kChorusLevel = 20,
        kPhaserLevel = 21,
        kDelayLevel = 22,
        kDistLevel = 23,
        kXFilterLevel = 24,
        kFilterType = 25,
        kGlobalCutoff = 26,
        kGlobalQ = 27,
        kGlobalModAmt = 28,
        kGlobalModDepth = 29,
        kGlobalModSpd = 30,
        kGlobalFrqMod = 31,
        kGlobalFrqModOn = 32,
        kInterpQuality = 33,
        kLastGlobal = 37,
    };

    TMIDIMultiChannelSynth();

    std::array<smp::TMIDIChannelBlock, smp::kMidiChannels> Channels;
    float GlobalTune = 0;
    float GlobalCutoff = 1.0f, GlobalModAmt = 1.0f, GlobalModDepth = 0.0f, GlobalModSpeed = 1.0f, GlobalQ = 0;
    // By the FX rack's send order (synth::SendIndex).
    std::array<float, synth::kSendCount> GlobalSend{};
    int32_t GlobalFilterType = 0;
    uint8_t ChanFXMode = 0;
    int32_t PolyLimit = smp::kDefaultPolyLimit;
    // Voices of the pool the "Voices" parameter asks for (2 to its power).
    int32_t RequestedVoices = 256;
    TSampler* Sampler = nullptr;
    // The card's main editor panel; -1 without an editor.
    int32_t MainPanel = -1;

    // ---- channel hooks of the concrete card ----
    virtual void ChannelControllerChanged(int32_t Channel, int32_t Controller) {}
    virtual void UpdateChannelPolyphony(int32_t Channel) {}
    virtual void UpdateChannelScaling(int32_t Channel);
    virtual void UpdateChannelBend(int32_t Channel);
    virtual void UpdateChannelFilterType(int32_t Channel);
    virtual void UpdateChannelModSpeed(int32_t Channel);
    virtual void ChannelProgramChanged(int32_t Channel) {}
    void UpdateChannelTune(int32_t Channel);

    void ResetChannels();
    // The sampler whose banks the channels play (the project's); every voice's player follows.
    void SetSampler(TSampler* NewSampler);
    void SetStartPositionAll(float Fraction);
    // Any thread; while blocks run the next block marks them.
    void MarkVoicesForReselect();
    std::atomic<bool> ReselectPosted{false};
    // Channel's scaled value of a controller: its converted value once it arrived, else Neutral.
    float ChannelController(int32_t Channel, int32_t Controller, float Neutral) const;
    smp::TMultiChannelVoice* ChannelVoice(int32_t Index) const
    {
        return static_cast<smp::TMultiChannelVoice*>(Voice(Index));
    }

    // What the banks' programs need of a player; new voices' players get it too.
    TSamplerPlayRoom PlayRoom;
    // Window thread: measures the banks; a pool whose players lack room for them is built again.
    void PreparePlayers() override;
    TSampler* PlayedSampler() const override { return Sampler; }
    bool LiveBlocksRunIt() const override { return BlocksOwnPool(); }
    void TakeBanksChange() override;
    void FlushMidiQueue() override;

    // ---- card framework ----
    void Initialize() override;
    void BuffersChanged() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void KeyPressureChanged(int32_t Channel, int32_t Key) override;
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    void ResetModulation(int32_t Channel) override;
    virtual int32_t GetParameterChannel(int32_t Index) { return 0; }
    void Process() override;
    bool ProcessBlock() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    void DeclareParameters() override;
    void NoteOn(const TCardMidiEvent& Event) override;
    void NoteOff(const TCardMidiEvent& Event) override;
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override;
    void RunFXChain() override;
    void SustainOn(int32_t Channel) override;
    void SustainOff(int32_t Channel) override;
    void ClearSustain(int32_t Channel) override;
    synth::VoiceList BuildVoicePool(int32_t ForPolyphony, int32_t Size) override;
    void StartVoice(int16_t Index) override;
    void UpdateVoicesScaling() override;

    // Test seam: every voice renders its own block and adds it, as voices with sends or an
    // extra port do, so that tests compare the main mix's direct path with it.
    bool MixThroughWorkBuffer = false;

protected:
    // Which extra ports got sound in the current block.
    std::array<bool, smp::kOutputPorts> PortUsed{};
    // The scratch pair every voice of the main mix renders its zones in.
    TSamplerVoiceMix VoiceMix;
    void RenderVoice(smp::TMultiChannelVoice& V, const TSamplerMixTarget& Main);
    // A block of voice V's (interleaved, in W) to where its channel sends it: the voice's
    // port, or the main mix and the channel's sends.
    void RouteVoiceBlock(const smp::TMultiChannelVoice& V, const float* W, int32_t Frames);
    // The effects of the rack (bit n: send n) a channel's voices feed in this block.
    uint32_t SendsToEffects(const smp::TMIDIChannelSettings& S) const;

private:
    // The bends of the block that came inside it, in order: each channel's bend before each,
    // from its render frame on, so that the channel's voices bend at that frame.
    struct KeptBend {
        int32_t Frame = 0;
        int32_t Channel = 0;
        float Before = 0.0f;
    };
    std::array<KeptBend, 16> KeptBends{};
    int32_t KeptBendCount = 0;
    // The channels' volume, pan and LFO depth changes of the block that came inside it, in
    // order: what the channel's players read before each, up to its render frame.
    struct KeptChannel {
        int32_t Frame = 0;
        int32_t Channel = 0;
        TDSPSamplerControl::ChannelWords Before{};
    };
    std::array<KeptChannel, 16> KeptChannels{};
    int32_t KeptChannelCount = 0;
    // Voice V's pitch from each bend of its channel inside the block on, as the voice hears it
    // (Delay frames after the card); Pitch(bend) is its pitch.
    template <class F> void BendAtFrames(smp::TMultiChannelVoice& V, float Offset, int32_t Delay, F&& Pitch);
};
