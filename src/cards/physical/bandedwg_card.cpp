// BandedWG: two banded waveguides per voice (bowed bars, bowls), pitched at note start.

#include "cards/physical/banded_wg.h"
#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

// A switch 0..1 over the integer range 0..127, sent as value x 127.
constexpr CardParam Switch(int8_t Slot, const char* Name, const char* Label, int16_t Left, int16_t Control)
{
    CardParam p = Param(Slot, Name, 0, Label, Spot{cards::ControlKind::ChoiceBox, 26, Left}, Control, Conv::X127)
                      .Typed(ParamKind::OffOn, 0, 1, 1);
    p.Real = true;
    p.IntMax = 127;
    return p;
}

constexpr CardParam Mode()
{
    CardParam p = Param(7, "Osc1Mode", 0, "Mode", Spot{cards::ControlKind::ChoiceBox, 26, 550}, 16)
                      .Typed(ParamKind::Number, 0, 64, 0);
    p.Real = true;
    p.IntMax = 3;
    p.Byte = 2;
    return p;
}

// The pressure (which switches plucking off when not 0) comes before the sustain switch, so in
// ascending order a sustain of 0 plucks.
constexpr CardParam kBlock[] = {
    Param(0, "Osc1BowPressure", 64, "Press", KnobAt(0), 2),
    Param(1, "Osc1BowMotion", 64, "Motion", KnobAt(1), 4),
    Param(2, "Osc1BowVelocity", 64, "Bow", KnobAt(2), 128),
    Param(3, "Osc1Gain", 64, "Gain", KnobAt(3), 1),
    Param(4, "Osc1VibFrq", 64, "Vib", KnobAt(4), 11),
    Switch(5, "Osc1Sustain", "Sus", 450, 64),
    Switch(6, "Osc1VelTrck", "VTrk", 500, 65),
    Mode(),
    CardParam{8, "Rsvd"}.Typed(ParamKind::Number, 0, 1, 0),
};

constexpr CardIdentity kIdentity{
    "BandedWG", {'B', 'd', 'W', 'g'}, 1228, "Banded waveguide meta-object for bowed bars, tibetan bowls, etc."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_BandedWG> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}
};

} // namespace

TDSPPLuginX** physical::BandedWGRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
