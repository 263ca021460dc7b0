#pragma once

// Checks where the descriptors put parameters' controls: panel, top, left and label.

#include <gtest/gtest.h>

#include <initializer_list>

#include "plugins/dsp_plugin_x.h"

namespace zrp_test {

struct ControlPlace {
    int32_t Index, Panel, Top, Left;
    const char* Label;
};

inline void ExpectControls(const TDSPPLuginX& Card, std::initializer_list<ControlPlace> Places)
{
    for (const ControlPlace& k : Places) {
        const TParamInfo& d = Card.ParamInfo(k.Index);
        SCOPED_TRACE(d.Name);
        EXPECT_EQ(d.ControlPanel, k.Panel);
        EXPECT_EQ(d.ControlTop, k.Top);
        EXPECT_EQ(d.ControlLeft, k.Left);
        EXPECT_EQ(d.ControlLabel, k.Label);
    }
}

} // namespace zrp_test
