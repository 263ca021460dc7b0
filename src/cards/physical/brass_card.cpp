// Brass: two lip-driven brass bores per voice, pitched at note start.

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/wind_models.h"

namespace {

using namespace physical;

// Programs before this data version had no slide length.
constexpr int32_t kSlideVersion = 5;
constexpr int32_t kSlideDefault = 64;
constexpr int32_t kLipTensionSlot = 0;

constexpr CardParam kBlock[] = {
    Param(kLipTensionSlot, "Osc1Liptension", 120, "Lip", KnobAt(0), 2).WithHint("Tesnion of players lips"),
    Param(1, "Osc1SlideLength", kSlideDefault, "Slide", KnobAt(1), 4)
        .WithHint("Amount slide is pulled or pushed by player"),
    Param(2, "Osc1Volume", 106, "Vol", KnobAt(2), 128),
    Param(3, "Osc1MouthPressure", 40, "Mouth", KnobAt(3), 5019).Second(41),
    Param(4, "Osc1BorePressure", 100, "Bore", KnobAt(4), 8),
    VibFrq(7, -13, KnobAt(5)),
    VibGain(8, "VinG", KnobAt(6)),
};

constexpr CardIdentity kIdentity{
    "Brass", {'B', 'r', 'S', 'r'}, 1317, "A digital brass instrument using two brass oscillators."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_Brass> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}

    // The lips' tension is set around the note: a note start pitches the lips at the note, so
    // the card's tension follows it, or the lips stay at the note and a low note never speaks.
    void StartVoice(int16_t Index) override
    {
        TModelCard::StartVoice(Index);
        for (int32_t m = 0; m < 2; ++m)
            SendCardParameter(P().CardBlock[size_t(m)] + kLipTensionSlot);
    }

    void UpgradeProgram(int32_t Program, int32_t Version) override
    {
        TModelCard::UpgradeProgram(Program, Version);
        if (Version >= kSlideVersion) return;
        for (int32_t m = 0; m < 2; ++m)
            SetProgramParameter(Program, P().CardBlock[size_t(m)] + 1, float(kSlideDefault));
    }
};

} // namespace

TDSPPLuginX** physical::BrassRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
