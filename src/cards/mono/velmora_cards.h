#pragma once

// Velmora and Velmora20: additive organs of N wave-table oscillators per voice (10 or 20), each
// with its own wave, bank, level and pitch offset, summed before the family's voice chain. A
// "Cmd" menu writes whole tunings, levels and waves through the ordinary parameter path.

#include <array>

#include "cards/mono/mono_bases.h"
#include "foundation/application.h"

namespace mono {

// Where a card with N oscillators keeps its parameters.
// An oscillator's four settings, counted from its Coarse.
enum class OscSetting : int32_t { Coarse, Fine, Wave, Amp };

struct VelmoraLayout {
    int32_t N;
    static constexpr int32_t kFirstOsc = kFirstVECardParam;
    int32_t Coarse(int32_t n) const { return kFirstOsc + 4 * (n - 1); } // n counts from 1
    int32_t Fine(int32_t n) const { return Coarse(n) + IndexOf(OscSetting::Fine); }
    int32_t Wave(int32_t n) const { return Coarse(n) + IndexOf(OscSetting::Wave); }
    int32_t Amp(int32_t n) const { return Coarse(n) + IndexOf(OscSetting::Amp); }
    int32_t FirstBank() const { return kFirstOsc + 4 * N; }
    int32_t Bank(int32_t n) const { return FirstBank() + n - 1; }
    int32_t FirstContinue() const { return kFirstOsc + 5 * N; }
    int32_t Count() const { return FirstContinue() + kContinueCount; }
};

// Tags of the tuning commands of the "Cmd" menu.
inline constexpr int32_t kTuningReset = 0, kTuningClassic = 1, kTuningClassic2 = 2, kTuningAlternative = 3,
                         kTuningFineFine = 4, kTuningFineCoarse = 5, kTuningRandomFine = 6, kTuningRandomCoarse = 7,
                         kTuningLogical = 8;

class TVelmoraBase : public TMonoSynthVEBase {
public:
    explicit TVelmoraBase(int32_t N);

    void ParameterChanged(int32_t Index) override;
    void Process() override;
    void DeclareParameters() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    std::string GetWaveParameterDisplay(int32_t Index, int32_t Value) const override;
    void Randomize(const TRandomizeSettings& Settings) override;

    // The "Cmd" menu, built afresh each time it opens.
    void FillCommandMenu(TMenuItemModel& Menu);
    // Adds the "Cmd" button on "Main" after the bases' update.
    void UpdatePanels() override;
    TSPThemeGUIPopupButton* CommandButton = nullptr;
    // Every level to Value (the tag of the amplitude commands).
    void ResetOscAmplitudes(int32_t Value);
    // The tuning command of Tag on the card's generator as it stands; the menu reseeds it first.
    void ApplyTuning(int32_t Tag);
    void SetOscTuning(int32_t N, int32_t Coarse, int32_t Fine);
    void SetAllWaves(int32_t Bank, int32_t Wave);

    const VelmoraLayout Layout;
    std::array<float, 20> OscPitchOffsets{};
    // The Gain level (1000 is 0 dB) a new card starts at.
    int32_t GainDefault = 1000;
};

class TVelmora : public TVelmoraBase {
public:
    TVelmora();
    void UpgradeProgram(int32_t Program, int32_t Version) override;
};

class TVelmora20 : public TVelmoraBase {
public:
    TVelmora20();
    void UpgradeProgram(int32_t Program, int32_t Version) override;
};

} // namespace mono
