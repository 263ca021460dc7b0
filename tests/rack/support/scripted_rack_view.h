#pragma once

#include <functional>
#include <vector>

#include "rack/rack_view.h"

namespace rack_test {

// A rack's window as a test scripts it: counts repaints, keeps the level bar's changes and
// answers the "Select Plugin" dialog with Select. Sets itself on the rack while it lives.
struct ScriptedRackView : rack::RackView {
    TSynth& Rack;
    std::function<bool(TSynth& Rack)> Select;
    int32_t Repaints = 0;
    TPoint Scroll{};
    std::vector<rack::WireLevelBar> Bars;
    // The plug-in menus the last dialog was given.
    TSynth::PluginMenus Menus;

    explicit ScriptedRackView(TSynth& R) : Rack(R) { Rack.View = this; }
    ~ScriptedRackView()
    {
        if (Rack.View == this) Rack.View = nullptr;
    }
    void ActiveCardChanged() override {}
    void RepaintRack() override { ++Repaints; }
    TPoint ScrollOffset() const override { return Scroll; }
    void WireBarChanged(const rack::WireLevelBar& Bar) override { Bars.push_back(Bar); }
    bool SelectPlugin(TSynth& R, const rack::DialogPlace&, const TSynth::PluginMenus& Given) override
    {
        Menus = Given;
        return Select && Select(R);
    }
};

} // namespace rack_test
