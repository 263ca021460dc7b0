// The MultiPlexer card: its input port already sums every connected source; the card passes
// that sum on unchanged, and only in blocks in which a source produced signal.

#include <algorithm>

#include "cards/effects/card_identity.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/single_panel_card.h"

namespace {
namespace multiplexer {

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivFX> {
    using Base = efx::SinglePanelCard<TRizududivFX>;

public:
    TRizudUdivEffect() : Base({"Multiplexer", 80, {}, {}})
    {
        efx::SetIdentity(*this, {"MultiPlexer", "Combine multiple signals.", 1217, 467, 116, {'M', 'p', 'l', 'X'}, 0});
    }
    // No timeout: processed only while a source sounds.
    bool ProcessBlock() override { return ProcessBlockWhileSounding(); }
    void Process() override
    {
        if (!ProducedSignal) {
            OutputSounding = false;
            return;
        }
        float* out = OutputBlock(0);
        std::copy_n(InputBlock(0), 2 * Frames(), out);
        // An all-zero block reports no output, so no gain is applied to it.
        DetectSignal(out);
    }
};

} // namespace multiplexer
} // namespace

namespace efx {
TDSPPLuginX** MultiplexerRizudUdivMain() { return (new multiplexer::TRizudUdivEffect)->GetHandle(); }
} // namespace efx
