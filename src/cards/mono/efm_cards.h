#pragma once

// EFM3, EFM2 and EFM1: FM cards on the family's bases. Each voice owns an FM engine: EFM3 a
// sine carrier and three sine operators routed through a 4 x 4 matrix in its "Algo" modes,
// EFM2 and EFM1 a sine carrier and two or one wave-table modulators. The card turns its
// parameters into engine values and tunes the engine from the voice pitch every block, and
// again at the frame of a controller that moves it.

#include <array>

#include "cards/mono/mono_bases.h"
#include "foundation/application.h"

namespace mono {

inline constexpr int32_t kEFMModEnvToModFM = 61, kEFMModLFOToModFM = 62, kEFMVolEnvToModFM = 63, kEFMMasterModFM = 64,
                         kEFMMode = 65, kEFMCarrierCoarse = 66, kEFMCarrierFine = 67, kEFMCarrierAmp = 68;
// Offsets within a modulator's envelope group.
inline constexpr int32_t kEnvCurve = 0, kEnvDelay = 1, kEnvAttack = 2, kEnvHold = 3, kEnvDecay = 4, kEnvSustain = 5,
                         kEnvRelease = 6, kEnvSpeed = 7, kEnvToModFM = 8, kEnvToPitch = 9;

// Where a card keeps its modulator parameters (-1: the card has none).
// First of the four routing levels (from the carrier and the three modulators) into modulator n
// (1..3) of EFM3.
inline constexpr int32_t kEFMRouteSources = 4;
constexpr int32_t FirstRouteInto(int32_t N) { return 76 + 7 * (N - 1); }

struct EFMLayout {
    int32_t ParamCount;
    int32_t ModeMax;
    int32_t Modulators;
    std::array<int32_t, 3> Coarse, Fine, Amp, Wave, Bank, Env;
    int32_t FirstContinue;
    bool Routing;  // the 4 x 4 matrix of EFM3
    int32_t Modes; // named modes
    CardIdentity Identity;
    NrpnList Nrpns;
};

class TEFMCard : public TMonoSynthVEBase {
public:
    explicit TEFMCard(const EFMLayout& Layout);

    void ParameterChanged(int32_t Index) override;
    void Process() override;
    void DeclareParameters() override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    std::string GetWaveParameterDisplay(int32_t Index, int32_t Value) const override;
    void Randomize(const TRandomizeSettings& Settings) override;
    void DefaultControllerMap() override;

    // The display text of an FM Mode value.
    std::string ModeText(int32_t Mode) const;
    // Matrix entry of a routing parameter of EFM3 (4 s + d), or -1.
    static int32_t RouteEntry(int32_t Index);

    const EFMLayout Layout;
    float ModEnvToModFM = 0.0f, ModLFOToModFM = 0.0f, VolEnvToModFM = 0.0f, MasterModFM = 1.0f;
    float CarrierOffset = 0.0f;
    std::array<float, 3> ModulatorOffset{};

protected:
    virtual TDSPFMXBAse& Engine(TVORNVoice& Voice) = 0;
    virtual float& EnvSpeed(TVORNVoice& Voice, int32_t M) = 0;
    // The wave-table modulator m of EFM2 and EFM1.
    virtual TDSPOscillator* Modulator(TVORNVoice& Voice, int32_t M) { return nullptr; }
};

template <class VoiceT> class TEFMCardOf : public TEFMCard {
public:
    using TEFMCard::TEFMCard;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        auto v = std::make_unique<VoiceT>();
        v->SetFilterMode(0);
        v->FMX.SetBuffered(true);
        return v;
    }

protected:
    TDSPFMXBAse& Engine(TVORNVoice& V) override { return static_cast<VoiceT&>(V).FMX; }
    float& EnvSpeed(TVORNVoice& V, int32_t M) override { return static_cast<VoiceT&>(V).OperatorEnvSpeed[size_t(M)]; }
};

// Tags of the edit commands of EFM3's "Cmd" menu.
inline constexpr int32_t kCmdResetModulators = 0, kCmdResetModulatorEnvelopes = 1, kCmdResetAlgorithmLevels = 2,
                         kCmdRandomizeLevelsCoarse = 3, kCmdRandomizeLevelsFine = 4, kCmdAlterLevels = 5,
                         kCmdRandomizeModulatorsFine = 6, kCmdFullModulatorRandomize1 = 7,
                         kCmdFullModulatorRandomize2 = 8, kCmdRandomizeEnvelopes = 9, kCmdFullRandomizeLogical = 10,
                         kCmdRandomizeTuningLogical = 11;

class TEFM3 : public TEFMCardOf<TDSPMonoVoiceFM3> {
public:
    TEFM3();

    // The "Cmd" menu: twelve commands and two separators.
    void FillEditMenu(TMenuItemModel& Menu);
    // Adds the "Cmd" button on "Carrier" after the bases' update.
    void UpdatePanels() override;
    TSPThemeGUIPopupButton* CommandButton = nullptr;
    // A menu click: reseeds the generator from the clock and runs the item's command.
    void EditCommandClick(const TMenuItemModel& Item);
    // The command of Tag on the generator as it stands; other tags do nothing.
    void RunEditCommand(int32_t Tag);
    void RandomizeAlgorithmLevelsFine();
    void RandomizeModulatorsFine();
    void RandomizeTuningLogical();
    int32_t RandomCoarseTune();
    int32_t LogicalCoarseTune();

private:
    void RandomizeEnvelopeTimes();
    void RandomizeSustains();
};

class TEFM2 : public TEFMCardOf<TDSPMonoVoiceFM2> {
public:
    TEFM2();

protected:
    TDSPOscillator* Modulator(TVORNVoice& Voice, int32_t M) override;
};

class TEFM1 : public TEFMCardOf<TDSPMonoVoiceFM1> {
public:
    TEFM1();

protected:
    TDSPOscillator* Modulator(TVORNVoice& Voice, int32_t M) override;
};

} // namespace mono
