#pragma once

// CobaltFM: the six-oscillator base with its oscillators modulating each other's phase through
// a 6 x 6 routing matrix (feedback included). Oscillator 1 is always heard, 2..4 when "FMOuts"
// asks for them, 5 and 6 only as modulators. The card keeps every engine role (matrices,
// LFOs, filters, shaper, envelopes, oscillator envelopes, arpeggiator, FX rack, one 64-step
// sequencer) at the indexes its programs store, and renders through the engine's voice loop
// with its own control tick and FM stage.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "cards/zrp/multi_osc_base.h"
#include "cards/zrp/zrp_randomize.h"

namespace zrp {

inline constexpr int32_t kCobaltParamCount = 1831;
inline constexpr int32_t kCobaltRoutes = 190;    // source s, destination d at 190 + 6(s-1) + (d-1)
inline constexpr int32_t kCobaltScaleTune = 233; // scale tune 233 + 2(n-1), root key 234 + 2(n-1)
inline constexpr int32_t kCobaltWaveform = 37;   // 37..42, each read in bank 830 + n
inline constexpr int32_t kCobaltWaveBank = 830;  // 830..835
inline constexpr int32_t kCobaltKeyToFM = 839;
inline constexpr int32_t kCobaltFMAmt = 840;
inline constexpr int32_t kCobaltFMMode = 841;
inline constexpr int32_t kCobaltFMOuts = 842;
inline constexpr int32_t kCobaltVModX = 850;       // 850..855
inline constexpr int32_t kCobaltFirstOscEnv = 885; // six oscillator envelopes of 15
inline constexpr int32_t kCobaltFirstSeq64Player = 975;
inline constexpr int32_t kCobaltFirstSeq64 = 1462;

constexpr int32_t CobaltRoute(int32_t Source, int32_t Dest) { return kCobaltRoutes + 6 * Source + Dest; } // 0-based

// The phase-modulation matrix of one sub-block, Q[6 d + s] the depth of route s -> d.
// Each destination keeps its non-zero routes in source order: a zero route adds nothing, and
// the sum keeps the order of the full one, so both give the same value.
struct RouteMatrix {
    std::array<uint8_t, 6> Count{};
    std::array<std::array<uint8_t, 6>, 6> From{};
    std::array<std::array<float, 6>, 6> Weight{};
    bool Dense = true; // every route is in use

    void Build(const std::array<float, 36>& Q)
    {
        Dense = true;
        for (size_t d = 0; d < 6; ++d) {
            Count[d] = 0;
            for (size_t s = 0; s < 6; ++s)
                if (Q[6 * d + s] != 0.0f) {
                    From[d][Count[d]] = uint8_t(s);
                    Weight[d][Count[d]] = Q[6 * d + s];
                    ++Count[d];
                }
            Dense = Dense && Count[d] == 6;
        }
    }
    float Input(size_t d, const std::array<float, 6>& In) const
    {
        float sum = 0.0f;
        for (size_t k = 0; k < Count[d]; ++k)
            sum += In[From[d][k]] * Weight[d][k];
        return sum;
    }
    static float DenseInput(const std::array<float, 36>& Q, size_t d, const std::array<float, 6>& In)
    {
        const float* q = &Q[6 * d];
        return In[0] * q[0] + In[1] * q[1] + In[2] * q[2] + In[3] * q[3] + In[4] * q[4] + In[5] * q[5];
    }
};

// The six-oscillator voice with its FM state, which carries over from note to note of a slot.
class TCobaltVoice : public TZRPVoice<TDSPSynthVoice6> {
public:
    std::array<float, 6> Amp{};      // the tick's amplitude factors
    std::array<float, 6> PanRight{}; // right gain targets; left = 1 - right
    std::array<float, 6> Y{};        // each oscillator's last output
    std::array<GainRamp, 6> Gain{};
    std::array<GainRamp, 4> PanL{}, PanR{};
    std::array<float, 36> Q{}; // the matrix of a sub-block the generic stage renders, destination-major
};

// Up to eight voices' FM stages of a sub-block, a voice in each vector lane: each voice's samples
// chain on its last ones, so only several voices side by side keep the processor busy. Each
// voice's stage is prepared straight into its lane (column k of every row), so the lanes load
// whole rows.
struct alignas(32) FMLanes {
    static constexpr size_t kLanes = 8;
    using Row = std::array<float, kLanes>;
    std::array<Row, 6> Y{}, G{}, GInc{}, Phase{}, Inc{}, Amp{}, Bound{}, Wrap{};
    Row H{};                 // each voice's FM depth
    std::array<Row, 36> Q{}; // Q[6 s + d]: the depth of route s -> d, H times the card's route
    std::array<Row, 4> PL{}, PR{}, PLInc{}, PRInc{};
    std::array<int32_t, kLanes> FromZero{}; // -1: a route out of use, the sums start from +0
    // A lane no voice takes: no phase, no gain, no depth, a bound never passed.
    void Idle(size_t K);
    // Q and FromZero from H and the routes (R(s, d) at 6 s + d), taken as magnitudes with Abs;
    // true when each of the first Used lanes uses every route.
    bool BuildRoutes(const std::array<float, 36>& Route, bool Abs, size_t Used);
};

// The card's own routes of the random action: each oscillator into the one below it.
inline constexpr std::array<int32_t, 5> kChainRoutes{CobaltRoute(1, 0), CobaltRoute(2, 1), CobaltRoute(3, 2),
                                                     CobaltRoute(4, 3), CobaltRoute(5, 4)};

// The one of this family (in its namespace): the light oscillator cards have an unrelated class
// of the same name.
class TSPFMSynth6 : public TSCInstr6Osc<TRizududivGFXSynth> {
public:
    using Base6 = TSCInstr6Osc<TRizududivGFXSynth>;

    TSPFMSynth6();

    void PrepareEditor() override;
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    int32_t DeclareInstrumentParameters() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void ResetParameterGroup(int32_t G) override;
    // Envelopes, oscillators and oscillator envelopes, then one of the card's route patterns
    // with random amounts.
    void Randomize(const TRandomizeSettings& Settings) override;
    void SetSeed(uint32_t Seed) { Random.seed(Seed); }
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TCobaltVoice>(); }
    void Process() override;
    bool ProcessBlock() override;

    // The value text of the waveform parameters 37..42 in their oscillator's wave bank.
    std::string GetCustomParameterText(int32_t Index, float Value);

    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;

    // Voices whose FM stages run side by side, and the longest sub-block that does so.
    static constexpr int32_t kVoiceGroup = int32_t(FMLanes::kLanes); // one to a vector lane
    static constexpr int32_t kGroupFrames = 512;
    // Test seam: off, every voice renders alone through the engine's loop, which the tests compare.
    bool GroupVoices = true;
    // Off, the lanes run as built for processors without AVX2 (a test seam).
    bool WideLanes = true;

    // Card values of the FM layer.
    std::array<float, 36> Route{}; // R(s, d) at 6s + d, 0-based
    std::array<float, 6> ScaleTune{}, RootKey{}, AmpBase{};
    float FMLevel = 1.0f, KeyToFM = 0.0f;
    int16_t FMMode = 0, FMOuts = 0;
    bool WaveformRefreshPending = false;
    // The routing panel and its notebook button (-1, null without an editor).
    int32_t ModPanel = -1;
    TSPThemeGUINoteBookButton* ModButton = nullptr;
    std::mt19937 Random{1};
    TCardRandomSource RandomSource{Random};
    // Sines tick and step inline in the FM stage; off, every wave takes the node's own calls
    // (the twin tests compare).
    bool InlineSine = true;

private:
    using GroupSlot = VoiceGroupSlot<TCobaltVoice, kGroupFrames>;
    // Only this card's unit reads it, at every tick: always inline.
    [[gnu::always_inline]] inline float Mod(int32_t P) const;
    // The FM stage of one sub-block: into lane Lane when every oscillator is an inline sine
    // (then true, and RunLanes renders it), else rendered at once into L and R.
    bool StageFM(TCobaltVoice& V, float* L, float* R, int32_t S, int32_t Lane);
    void RunLanes(int32_t Count, int32_t S);
    // Lane Lane's phases and outputs back into V's oscillators, its samples into L and R.
    void FinishLanes(TCobaltVoice& V, int32_t Lane, float* L, float* R, int32_t S);
    template <class Loop> bool RenderGrouped(Loop& C, int32_t S, int32_t B);
    struct GroupedLoop;

    std::array<GroupSlot, kVoiceGroup> Group{};
    FMLanes Lanes;
    // The grouped stages' left and right, sample by sample, a voice in each lane.
    std::array<FMLanes::Row, 2 * kGroupFrames> LaneMix{};
};

} // namespace zrp
