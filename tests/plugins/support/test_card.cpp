#include "test_card.h"

namespace cards_test {

TestCard::TestCard()
{
    EffectName = "Test Card";
    ProductString = EffectName;
    VendorString = "Brenmoor";
    Version = 3;
    SetUniqueId('s', 'T', 'k', 'S');
    SetParameterCount(kTestParamCount);
}

void TestCard::Initialize()
{
    SetParamInfoCount(ParameterCount);
    if (!ParamInfos->Declared) Declare();
    ResetValuesToDefaults();
    InitPrograms(true);
}

void TestCard::Declare()
{
    for (auto& d : ParamInfos->Items) {
        d.Randomizable = 0;
        d.ControlTop = d.ControlLeft = d.ControlKind = d.ControlPanel = -1;
        d.ControlFlags = 0;
        d.ProgramIndependent = 0;
        d.Step = 1.0f;
    }
    auto& p = ParamInfos->Items;
    InitParamInfo(10, p[kVolume], "Volume", 0, 100, 0, 127, "Output volume");
    InitParamInfo(30, p[1], "Pan", 0, 64, 0, 127, "Output pan");
    InitParamInfo(11, p[kMute], "Mute", 0, 0, 0, 1, "Mute");
    InitParamInfo(11, p[kSolo], "Solo", 0, 0, 0, 1, "Solo");
    InitParamInfo(11, p[4], "Bypass", 0, 0, 0, 1, "Bypass");
    for (int i = 5; i < cards::kFirstOwnParameter; ++i)
        InitParamInfo(54, p[size_t(i)], "Reserved", 0, 0, 0, 1, "");
    InitParamInfo(10, p[kLevel], "Level", 1, 90, 0, 127, "Level of the tone");
    SetParamControl(p[kLevel], 1, 0, 20, 30, 2, "Lvl", 2);
    InitParamInfoReal(45, p[kCutoff], "Cutoff", 1, 1000, 10, 16384, 10.0f, 16384.0f, 1.0f, 2, "Filter cutoff");
    SetParamControl(p[kCutoff], 1, 0, 60, 30, 2, "Cut", 0);
    InitParamInfoStep(25, p[kDepth], "Depth", 1, 50, 0, 100, 0.5f, "Modulation depth");
    InitParamInfo(11, p[kMode], "Mode", 0, 1, 0, 1, "Mode switch, one for all programs");
    p[kMode].ProgramIndependent = 1;
    SetParamControl(p[kMode], 3, 1, 5, 5, 0, "Mode", 128);
    InitParamInfoReal(21, p[kAttack], "Attack", 1, 10, 0, 20000, 0.0f, 20000.0f, 1.0f, 1, "Attack time");
    InitParamInfoReal(75, p[kGain], "Gain", 1, 1000, 0, 1502, 0.0f, 1502.0f, 1.0f, 3, "Output gain");
    InitParamInfoReal(34, p[kWidth], "Width", 1, 50, 0, 100, 0.0f, 100.0f, 1.0f, 2, "Stereo width");
    InitParamInfo(30, p[kBalance], "Balance", 1, 64, 0, 127, "Balance");
    InitParamInfo(16, p[kTimeUnit], "Unit", 0, 0, 0, 1, "Milliseconds or ticks");
    InitParamInfo(10, p[kDelayTime], "Delay", 1, 250, 0, 2000, "Delay time");
    ParamInfos->Declared = true;
}

} // namespace cards_test
