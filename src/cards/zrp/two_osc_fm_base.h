#pragma once

// What the two phase-modulation cards on the two-oscillator base share: their role layout
// (the same shape at card-specific indexes), the "Modulator Parameters" page of the oscillator
// notebook, the key scaling, FM depth and amplitude-base values, and the control tick's
// amplitude, pan and pitch work. Each card runs its own oscillator stage on it.

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>

#include "cards/zrp/multi_osc_base.h"
#include "cards/zrp/zrp_randomize.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace zrp {

// The card-specific indexes of the shared layout.
struct TwoOscFMLayout {
    int32_t ParamCount;
    std::span<const GroupRuns> Groups;
    RoleRun OscEnvRun;
    int32_t OscEnvCount;
    std::span<const RoleRun> FXRuns, ArpRuns;
    ParamAt FirstSeq64Player, FirstSeq64;
    int32_t ScaleTune; // oscillator 1's scale tune; its root key follows, then oscillator 2's pair
    int32_t KeyToFM, FMAmt;
    int32_t VModX; // oscillator 1's amplitude base, oscillator 2's next
};

// One declaration of a card's own parameter, with its control.
enum class OwnPanel : uint8_t { Mod, Osc1, Osc2 };
struct OwnParam {
    cards::ParamRow Param;
    int32_t LegacyMin, LegacyMax; // equal to Min, Max where the old format had the same range
    uint8_t LegacyCode;
    cards::ControlKind Control;
    const char* Label;
    OwnPanel Panel;
    cards::CaptionLook Look;
    int16_t Top, Left;
    uint8_t LabelFlag; // the control's style: 0 small value box or knob, 1 the wider one
};

// The per-voice values both cards keep beyond the voice: the tick's amplitude factors and
// right gains (left = 1 - right), read by the sub-blocks up to the next tick.
class TTwoOscFMVoice : public TZRPVoice<TDSPSynthVoice2> {
public:
    std::array<float, 2> Amp{};
    std::array<float, 2> PanRight{};
};

class TTwoOscFMCard : public TSCInstr2Osc<TRizududivGFXSynth> {
public:
    using Base2 = TSCInstr2Osc<TRizududivGFXSynth>;

    explicit TTwoOscFMCard(const TwoOscFMLayout& Layout);

    void PrepareEditor() override;
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    void ParameterChanged(int32_t Index) override;
    // The oscillator settings as the base applies them; only those written into every voice
    // take the card lock.
    void InstrumentParameterChanged(int32_t Index) override;

    void SetSeed(uint32_t Seed) { Random.seed(Seed); }

    // Card values shared by both cards.
    std::array<float, 2> ScaleTune{1.0f, 1.0f}, RootKey{60.0f, 60.0f}, AmpBase{1.0f, 1.0f};
    float FMLevel = 1.0f, KeyToFM = 0.0f;
    // The "Modulator Parameters" panel and its notebook button (-1, null without an editor).
    int32_t ModPanel = -1;
    TSPThemeGUINoteBookButton* ModButton = nullptr;

protected:
    // The accumulator entry of parameter P (0 outside it).
    float Mod(int32_t P) const;
    // A uniform draw in 0..1 from the card's own generator.
    float Draw();
    void ResetRange(int32_t First, int32_t Last);
    void DeclareOwn(std::span<const OwnParam> Rows);
    // Amplitude factors and right gains of both oscillators; every oscillator's own amplitude
    // is held at 1.
    void TickAmpPan(TTwoOscFMVoice& V);
    // Glide, pitch attack and release, both tuners (their input raised by Compensation
    // semitones), each oscillator's pitch with its key scaling; the first Pitched oscillators
    // are tuned with their vibrato.
    void TickPitch(TTwoOscFMVoice& V, float Compensation, int32_t Pitched);
    // Oscillator O's increment in cycles a sample.
    float CycleIncrement(TTwoOscFMVoice& V, int32_t O);
    // The voice's key position around middle C, times the key-to-FM factor, times the FM depth.
    float FMDepth(const TDSPSynthVoice& V) const;

    // Envelopes, both oscillators (their wave banks WaveBank1 and WaveBank1 + 1, none when -1)
    // and every oscillator envelope of the layout.
    void RandomizeVoiceParts(const TRandomizeSettings& Settings, int32_t WaveBank1);

    const TwoOscFMLayout& L;
    std::mt19937 Random{1};
    TCardRandomSource RandomSource{Random};
};

} // namespace zrp
