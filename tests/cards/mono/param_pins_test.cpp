// Every parameter's descriptor and what a change of each does to the sound stay as pinned: a
// card's tables may be reshaped, its parameter numbers and renders may not.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "param_pins.h"
#include "plugins/param_info.h"
#include "support/card_rig.h"

namespace {

using tlv_test::DescriptorPin;
using tlv_test::Fnv;

// Each parameter moved in turn to its own place in its range, a note held 40 ms and let go after each.
uint64_t ChangePin(std::string_view Library, int32_t Rate)
{
    mono_test::PlayRig<TDSPPLuginX> rig(Library, Rate);
    Fnv h;
    if (!rig.Card) return 0;
    TDSPPLuginX& c = *rig.Card;
    for (int32_t i = 0; i < c.ParameterCount; ++i) {
        if (c.ParamInfo(i).Name.empty()) continue;
        c.SetParameterNormalized(i, std::fmod(0.31f + 0.618f * float(i), 1.0f));
        rig.On(60);
        for (float s : rig.Render(40))
            h.AddReal(s);
        rig.Off(60);
        for (float s : rig.Render(10))
            h.AddReal(s);
    }
    return h.Value();
}

struct Pin {
    const char* Library;
    uint64_t Descriptors;
    uint64_t Changes[3];
};

TEST(MonoParamPins, DescriptorsAndChangesStayAsPinned)
{
    const Pin pins[] = {
        {"ZRPMONOKICK1LIB.DLL", 12879788393091717700ull,
         {10569771157117642418ull, 13805407513425415884ull, 9593215608692067292ull}},
        {"SPLAUREL1LIB_XVXCC.DLL", 13849756790535051213ull,
         {17643321789331542682ull, 13646424135083949558ull, 18035329441941315402ull}},
        {"ZRPMONOFMSYNTH1LIB.DLL", 1959551868412575325ull,
         {12733311210969548706ull, 10622294560253220335ull, 2891488697538147172ull}},
        {"SPSUPERFM1LIB.DLL", 13355754255645202951ull,
         {4087107471182709350ull, 9517308464753515370ull, 1480683615261932101ull}},
        {"SPPULSEDRUMSYNTH1LIB.DLL", 17115591858894169646ull,
         {1776786302288461505ull, 16109061985003435393ull, 4010834171498498619ull}},
    };
    const int32_t rates[] = {44100, 48000, 96000};
    for (const Pin& p : pins) {
        mono_test::PlayRig<TDSPPLuginX> rig(p.Library, 44100);
        ASSERT_TRUE(rig.Card) << p.Library;
        EXPECT_EQ(DescriptorPin(*rig.Card), p.Descriptors) << p.Library;
        for (size_t r = 0; r < 3; ++r)
            EXPECT_EQ(ChangePin(p.Library, rates[r]), p.Changes[r]) << p.Library << " at " << rates[r];
    }
}

} // namespace
