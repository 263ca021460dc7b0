// Shakers: two particle shakers per voice; the key chooses the kind of shaker. The settings
// reach a voice's models only when a note triggers it.

#include <algorithm>

#include "cards/physical/model_card.h"
#include "cards/physical/physical_family.h"
#include "cards/physical/shakers.h"
#include "plugins/param_kind.h"

namespace {

using namespace physical;

// The shakers sound near -40 dBFS at a gain of 500: the default gives a plain note the family's level.
constexpr int32_t kGainDefault = 900;
constexpr float kShakeHz = 440.0f;

constexpr CardParam kBlock[] = {
    Param(0, "Osc1Energy", 20, "Energy", KnobAt(0), 2, Conv::Stored).Second(21),
    Param(1, "Osc1Decay", 40, "Decay", KnobAt(1), 11, Conv::Stored).Second(42).WithHint(kNoiseLevelHint),
    Param(2, "Osc1XCount", 64, "Count", KnobAt(2), 4, Conv::Stored).WithHint(kNoiseAdjustHint),
    Param(3, "Osc1Res", 20, "Res", KnobAt(3), 1, Conv::Stored),
    Param(4, "Osc1Energy2", 0, "Egy2", KnobAt(4), 128, Conv::Stored).WithHint("N/A"),
    CardParam{7, "Inst"}.Typed(ParamKind::RangePercent, 0, 127, 0).WithHint("Inst"),
    CardParam{8, "Rsvd"}.Typed(ParamKind::RangePercent, 0, 1, 0),
};

constexpr CardIdentity kIdentity{"Shakers",
                                 {'S', 'h', 'K', 's'},
                                 1230,
                                 "Various stochastic event models of shaker instruments. Valid note range is C3-C5."};

class TRizudUdivInstrument final : public TModelCard<Variant::Static, TDSPSTK_Shakers> {
public:
    TRizudUdivInstrument() : TModelCard(kIdentity, kBlock, kGainDefault) {}

    // The card starts the models itself: the stored settings, a shake at 440 Hz, and then the
    // voice's note start picks the kind by key.
    void TriggerVoice(VoiceTriggerRecord& Record) override
    {
        if (auto* v = dynamic_cast<VoiceT*>(Record.Voice)) {
            v->OwnNoteOn = false;
            SendStored(*v);
            const float level = std::min(float(Record.Velocity) / 127.0f, 1.0f);
            for (auto& m : v->Models)
                if (m) m->NoteOn(kShakeHz, level);
        }
        TModelCard::TriggerVoice(Record);
    }
};

} // namespace

TDSPPLuginX** physical::ShakersRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
