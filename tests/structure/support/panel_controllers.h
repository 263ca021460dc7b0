#pragma once

// Panel controllers for designer tests, until the factory builds faders and switches: a
// controller of the given type id attached to the root as the factory attaches modules.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "spmodules/gui_control.h"
#include "support/test_host.h"

namespace sct_test {

inline TSPGuiControl& AddController(Design& D, int32_t Type, int32_t Order)
{
    auto c = std::make_unique<TSPGuiController>();
    c->ModuleType = Type;
    c->PanelControl = true;
    c->InPresets = true;
    c->Caption = "c" + std::to_string(Order);
    TSPGuiControl& ref = *c;
    TProcessorInfo info;
    info.TypeId = Type;
    EXPECT_TRUE(D.Master.Root().AttachProcessor(std::move(c), info));
    ref.SetControlIndex(Order);
    return ref;
}

} // namespace sct_test
