#pragma once

// The Solano cards: plain subtractive voices of one, two, three or six oscillators on the
// family's instrument bases, one implementation over the count. Each oscillator has its own
// oscillator envelope, key scaling, wave bank and amplitude base; the voices render through the
// engine's one-millisecond block pipeline (matrix, cross-fade, two stereo filters with shaper,
// per-voice sequencers), then the FX rack and the output stage run.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "cards/instruments/solano_layout.h"
#include "cards/zrp/multi_osc_base.h"

namespace inst {

template <int N> struct SolanoBaseOf {
    using Type = TSCInstrOscs<N, TRizududivGFXSynth>;
    using Voice = zrp::TZRPVoice<typename zrp::OscVoiceClass<N>::Type>;
};
template <> struct SolanoBaseOf<1> {
    using Type = TSCInstr1Osc<TRizududivGFXSynth>;
    using Voice = zrp::TZRPVoice<TDSPSynthVoice1>;
};

// A voice with the tick's per-oscillator factors and its smoothed left and right gains.
template <int N> class TSolanoVoice : public SolanoBaseOf<N>::Voice {
public:
    std::array<float, N> Amp{}, PanL{}, PanR{};
    std::array<zrp::GainRamp, N> GainL{}, GainR{};
};

template <int N> class TSolanoCard : public SolanoBaseOf<N>::Type {
public:
    using Base = typename SolanoBaseOf<N>::Type;
    using Engine = typename Base::Engine;
    using VoiceT = TSolanoVoice<N>;
    static constexpr SolanoLayout kLayout = MakeSolanoLayout(N);

    TSolanoCard();

    void PrepareEditor() override;
    void DeclareParameters() override;
    int32_t DeclareInstrumentParameters() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void ResetParameterGroup(int32_t G) override;
    void Randomize(const TRandomizeSettings& Settings) override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override;
    void Process() override;
    bool ProcessBlock() override;
    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;

    // The text of waveform parameter Index at Value in its oscillator's wave bank.
    std::string GetWaveParameterDisplay(int32_t Index, float Value);

    // The oscillator's base settings as the tick reads them.
    zrp::OscSettings OscOf(int32_t K) const;
    static TVoiceOscillator& OscNode(VoiceT& V, int32_t K);

    static constexpr int32_t Param(zrp::OscField F, int32_t K, int32_t Lfo = 0) { return SolanoOscParam(N, F, K, Lfo); }

    std::array<float, N> ScaleTune{}, RootKey{}, VModX{};
    // Test seam: sines are read inline four samples at a time; off, every oscillator ticks
    // itself (the twin test compares).
    bool InlineSine = true;
    // Test seam: inline sines run eight lanes wide where the processor has them; off, four (the
    // twin test plays both).
    bool WideSines = __builtin_cpu_supports("avx2");
    // Set by a wave-bank change on the changing thread, taken by the next block.
    std::atomic<uint8_t> WaveTextsStale{0};

private:
    int32_t OscPanel(int32_t K) const;
    void DeclareOwnParameters();
};

using TSolano1 = TSolanoCard<1>;
using TSolano2 = TSolanoCard<2>;
using TSolano3 = TSolanoCard<3>;
using TSolano6 = TSolanoCard<6>;

extern template class TSolanoCard<1>;
extern template class TSolanoCard<2>;
extern template class TSolanoCard<3>;
extern template class TSolanoCard<6>;

} // namespace inst
