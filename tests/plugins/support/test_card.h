#pragma once

// A tiny card type for the framework's tests: ten framework placeholders and one own
// parameter of each sort the framework treats differently. Later card tests extend it.

#include <utility>
#include <vector>

#include "plugins/dsp_base_plugin.h"

namespace cards_test {

enum TestParam : int32_t {
    kVolume = 0,
    kMute = 2,
    kSolo = 3,
    kLevel = cards::kFirstOwnParameter, // integer 0..127, default 90
    kCutoff,                            // real 10..16384 Hz
    kDepth,                             // stepped 0..100 by 0.5
    kMode,                              // program-independent switch
    kAttack,                            // old banks: milliseconds
    kGain,                              // old banks: percent gain
    kWidth,                             // old banks: plain range
    kBalance,                           // old banks: integer range
    kTimeUnit,                          // 0 ms, 1 ticks
    kDelayTime,                         // 0..2000 ms or ticks
    kTestParamCount
};

class TestCard : public TDSPBasePlugin {
public:
    TestCard();
    // What the card base's initialisation does: descriptors, defaults and programs.
    void Initialize();
    void Declare();

    void ParameterChanged(int32_t Index) override { Changed.push_back(Index); }
    void UpgradeProgram(int32_t Program, int32_t Version) override { Upgrades.emplace_back(Program, Version); }
    void ResetModulation(int32_t Channel) override
    {
        ++Resets;
        TDSPBasePlugin::ResetModulation(Channel);
    }
    void RefreshHook() override { ++Refreshes; }
    void ProgramsChangedHook() override { ++ProgramListRefreshes; }

    std::vector<int32_t> Changed;
    std::vector<std::pair<int32_t, int32_t>> Upgrades;
    int Resets = 0;
    int Refreshes = 0;
    int ProgramListRefreshes = 0;
};

} // namespace cards_test
