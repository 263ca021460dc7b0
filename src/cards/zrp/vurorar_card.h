#pragma once

// VURorar: unit-circle phase modulation on the three-oscillator layer. Each sample oscillator
// 1's output is read as an angle; the cosine of that angle pushes oscillator 2's phase and the
// sine oscillator 3's, optionally cross-coupled one sample apart. The mode picks how the
// coordinates apply and whether oscillator 1 is heard.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "cards/zrp/multi_osc_base.h"
#include "cards/zrp/zrp_randomize.h"

namespace zrp {

inline constexpr int32_t kVURorarParamCount = 1679;
inline constexpr int32_t kVURorarScaleTune = 134; // per oscillator: scale tune, then root key
inline constexpr int32_t kVURorarKeyToUC = 724;
inline constexpr int32_t kVURorarUCMode = 725;
inline constexpr int32_t kVURorarUCAmt = 726;
inline constexpr int32_t kVURorarUC2To3 = 727;
inline constexpr int32_t kVURorarUC3To2 = 728;
inline constexpr int32_t kVURorarWaveBank = 730; // 730..732
inline constexpr int32_t kVURorarVModX = 743;    // 743..745
inline constexpr int32_t kVURorarFirstOscEnv = 778; // three oscillator envelopes of 15

class TVURorarVoice : public TZRPVoice<TDSPSynthVoice3> {
public:
    std::array<float, 3> Amp{};      // a1..a3 of the last tick
    std::array<float, 3> PanRight{}; // left gain is 1 - right
    // a1, a2, a3; left and right of oscillators 2 and 3; left and right of oscillator 1.
    std::array<GainRamp, 9> Ramp{};
    float LastY3 = 0.0f; // oscillator 3's previous sample, for the 3 -> 2 coupling
};

// Up to eight voices' oscillator stages of a sub-block, a voice in each vector lane: each sample
// chains on the one before (oscillator 3 feeds oscillator 2's next phase), so only voices side
// by side keep the processor busy. Rows hold one value per lane.
struct alignas(32) VULanes {
    static constexpr size_t kLanes = 8;
    using Row = std::array<float, kLanes>;
    std::array<Row, 3> Phase{}, Inc{}, Bound{}, Wrap{}, Amp{}, Out{};
    std::array<Row, 9> Gain{}, GainInc{};
    Row S2{}, S3{};
    // A lane no voice takes: no phase, no gain, a bound never passed.
    void Idle(size_t K);
};

// An angle in degrees after the mode's wrap: 320 degrees in modes 1..3, else 360, less whole
// turns counted from the angle rounded half to even, truncated toward zero.
float WrapUnitCircleAngle(float Degrees, int32_t Mode);

class TVURorarCard : public TSCInstr3Osc<TRizududivGFXSynth> {
public:
    using Base3 = TSCInstr3Osc<TRizududivGFXSynth>;
    static constexpr int32_t kHelpTopic = 1321;

    TVURorarCard();

    void PrepareEditor() override;
    int32_t DeclareInstrumentParameters() override;
    void InstrumentParameterChanged(int32_t Index) override;
    void ResetParameterGroup(int32_t G) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    // Envelopes, the three oscillators and their envelopes; the card has no routing to draw.
    void Randomize(const TRandomizeSettings& Settings) override;
    void SetSeed(uint32_t Seed) { Random.seed(Seed); }
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TVURorarVoice>(); }
    void Process() override;
    bool ProcessBlock() override;
    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;

    // The text of waveform parameters 31..33 in their oscillator's wave bank.
    std::string GetWaveformDisplay(int32_t Index, float Value);

    std::array<float, 3> ScaleTune{1.0f, 1.0f, 1.0f}, RootKey{60.0f, 60.0f, 60.0f}, VModBase{1.0f, 1.0f, 1.0f};
    float UCAmount = 1.0f, KeyToUC = 0.0f, X23 = 0.0f, X32 = 0.0f;
    int16_t UCMode = 0;
    bool WaveBankChanged = false;
    std::mt19937 Random{1};
    TCardRandomSource RandomSource{Random};

    // Voices whose oscillator stages run side by side, and the longest sub-block that does so.
    static constexpr int32_t kVoiceGroup = int32_t(VULanes::kLanes);
    static constexpr int32_t kGroupFrames = 512;
    // Test seam: off, every voice renders alone through the engine's loop, which the tests compare.
    bool GroupVoices = true;
    // Test seam: off, the lanes run as built for processors without AVX2.
    bool WideLanes = true;

private:
    float Mod(int32_t P) const;
    struct StageSetup;
    StageSetup PrepareStage(TVURorarVoice& V);
    // The stage of one sub-block into lane Lane when all three oscillators are sines (then true,
    // and RunLanes renders it), else rendered at once into L and R.
    bool StageLane(TVURorarVoice& V, float* L, float* R, int32_t S, int32_t Lane);
    void RunLanes(int32_t Count, int32_t S);
    // Lane Lane's phases and outputs back into V's oscillators, its samples into L and R.
    void FinishLane(TVURorarVoice& V, int32_t Lane, float* L, float* R, int32_t S);
    template <class Loop> bool RenderGrouped(Loop& C, int32_t S, int32_t B);
    struct GroupedLoop;

    std::array<VoiceGroupSlot<TVURorarVoice, kGroupFrames>, kVoiceGroup> Group{};
    VULanes Lanes;
    // The lanes' left and right, sample by sample.
    std::array<VULanes::Row, 2 * kGroupFrames> LaneMix{};
};

} // namespace zrp
