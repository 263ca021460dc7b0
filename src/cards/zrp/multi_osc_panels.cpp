/*
 * Turns the layout tables into editor positions for the multi-oscillator layers: one function
 * attaches a single parameter's control to its panel, another computes the panel rectangles, and
 * the last names the notebook pages. They share no state.
 */
#include "cards/zrp/multi_osc_panels.h"

#include "plugins/param_info.h"

namespace zrp {

void PlaceOscControl(TParamInfo& D, OscField F, const OscPanelSet& P, int32_t Lfo)
{
    const OscControlRow& c = OscControlOf(F);
    // Indexed by the row's Panel value, so this order must match that enumeration.
    const std::array<int32_t, 5> panels{P.Osc, P.PMod, P.AMod, P.PitchAttack, P.PitchRelease};
    const int32_t panel = panels[size_t(c.Panel)];
    if (panel < 0) return;
    const bool perLfo = F == OscField::PitchLfo || F == OscField::AmpLfo;
    const std::string label = perLfo ? c.Label + std::to_string(Lfo + 1) : std::string(c.Label);
    constexpr int32_t kLfoRow = 18;
    // LFOs count from 0: Lfo 2 sits 36 below the row's Top and its label ends in "3".
    SetParamControl(D, int32_t(c.Kind), panel, c.Left, c.Top + (perLfo ? kLfoRow * Lfo : 0), c.Flag, label,
                    int32_t(c.Look));
}

PanelRects OscLayerLayout(int32_t N, int32_t W)
{
    constexpr int32_t kMasterWidth = 390, kEnv1Width = 176, kOscHeight = 80, kGap = 21;
    const PanelBounds b = LayoutPanels(W);
    const PanelRect& t = b.Title;
    PanelRects r;
    r.Master = {t.Left, t.Bottom() + 1, kMasterWidth, b.Master.Height};
    r.Env1 = {r.Master.Right() + 1, r.Master.Top, kEnv1Width, r.Master.Height};
    r.Env2 = {r.Env1.Right() + 1, r.Master.Top, 0, r.Master.Height};
    r.Env2.Width = t.Width - r.Env2.Left;
    // Even n takes the upper place and odd n the one 81 lower, so panels 0, 2 and 4 coincide, each
    // on its own page.
    for (int32_t n = 0; n < N && n < 6; ++n)
        r.Osc[size_t(n)] = {r.Master.Left, b.Osc1.Top + (n % 2) * (kOscHeight + 1), t.Width, kOscHeight};
    // The effect pages follow "OE" (twice an oscillator's height), or "Osc2" with six oscillators.
    const int32_t shift = N == 6 ? r.Osc[1].Bottom() + kGap - b.Filters.Top : 0;
    r.Filters = b.Filters;
    r.VMod = b.VMod;
    r.Matrix = b.Matrix;
    // One common shift keeps the spacing between these three areas.
    for (PanelRect* p : {&r.Filters, &r.VMod, &r.Matrix})
        p->Top += shift;
    return r;
}

std::string OscPageCaption(int32_t N, int32_t Page)
{
    // With three oscillators page 1 holds only the third, "Osc3"; otherwise page 1 gives "Osc
    // 3+4".
    if (N == 3) return "Osc" + std::to_string(Page + 2);
    return "Osc " + std::to_string(2 * Page + 1) + "+" + std::to_string(2 * Page + 2);
}

} // namespace zrp
