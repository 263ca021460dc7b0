// Mesh2D: two waveguide meshes per voice. The mesh size sets the pitch; every voice start
// clears both meshes, sends them the stored settings and strikes them.

#include "cards/physical/mesh2d.h"
#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

// The mesh ignores the frequency passed to NoteOn, so this value does not affect the pitch.
constexpr float kStrikeHz = 440.0f;

// The numbers 2, 4, 11 and 1 are the mesh's own control numbers: width, height, decay and strike
// position.
constexpr CardParam kBlock[] = {
    Param(0, "Osc1X", 20, "X", KnobAt(0), 2, Conv::Stored),
    Param(1, "Osc1Y", 64, "Y", KnobAt(1), 4, Conv::Stored),
    Param(2, "Osc1Decay", 110, "Dcy", KnobAt(2), 11, Conv::Stored).WithHint(kEnvTargetHint),
    Param(3, "Osc1Pos", 20, "Pos", KnobAt(3), 1, Conv::Stored),
    Reserved(7),
    Reserved(8, ParamKind::RangePercent),
};

constexpr CardIdentity kIdentity{
    "Mesh2D", {'M', 'e', 'S', 'h'}, 1229, "Two-dimensional, rectilinear digital waveguide mesh."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_Mesh2D> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock) {}

    void StartVoice(int16_t Index) override
    {
        TModelCard::StartVoice(Index);
        auto* v = dynamic_cast<VoiceT*>(Voices[size_t(Index)].get());
        if (!v) return;
        // The order matters: the reset silences the waves but also drops the strike position and
        // decay, so the stored settings follow it, and the strike comes last to land on the
        // junction they select.
        for (auto& m : v->Models)
            if (m) m->ResetState();
        SendStored(*v);
        for (auto& m : v->Models)
            if (m) m->NoteOn(kStrikeHz, v->Velocity);
    }
};

} // namespace

// The new card is not deleted here and stays alive behind its handle.
TDSPPLuginX** physical::Mesh2DRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
