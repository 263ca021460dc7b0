/*
 * Lists a voice's active shaper and filter stages in running order.
 */
#include "cards/zrp/zrp_filters.h"

namespace zrp {

int32_t VoiceChain(const ShaperSettings& Shaper, bool Filter1On, bool Filter2On, std::array<Stage, 6>& Out)
{
    int32_t n = 0;
    const int32_t routeL = Shaper.RouteL;
    const int32_t routeR = Shaper.ChannelMode == 0 ? Shaper.RouteR : Shaper.RouteL;
    // A route other than 0 or 1 matches neither call, leaving that side unshaped; each side is
    // added at most once, so six entries suffice even with both filters on.
    auto shape = [&](int32_t Route) {
        if (!Shaper.On) return;
        if (routeL == Route) Out[size_t(n++)] = Stage::ShapeL;
        if (routeR == Route) Out[size_t(n++)] = Stage::ShapeR;
    };
    shape(0);
    if (Filter1On) {
        Out[size_t(n++)] = Stage::Filter1L;
        Out[size_t(n++)] = Stage::Filter1R;
    }
    shape(1);
    if (Filter2On) {
        Out[size_t(n++)] = Stage::Filter2L;
        Out[size_t(n++)] = Stage::Filter2R;
    }
    return n;
}

} // namespace zrp
