/*
 * Builds a menu of tagged items and works out, for a given tag, which envelope parameters to reset
 * or set. The two halves share nothing but the tag numbers, so a tag changed in the menu must also
 * change in the table or branch that answers it. OEMenuAction tries the two reset tags, then the
 * fixed values, then the two loop draws, then the random table; a tag found nowhere gives an empty
 * action. Both tables are built on first use and only read afterwards. Stage times are written in
 * milliseconds and converted to timecents before they are returned.
 */
#include "cards/zrp/zrp_oe_menu.h"

#include <array>
#include <string>

#include "cards/zrp/zrp_roles.h"
#include "foundation/application.h"
#include "foundation/conversions.h"
#include "themes/editor_support.h"

namespace zrp {

namespace {

float Tc(float Ms) { return MsToTimecents(Ms); }

// Attack, hold, decay, release (ms) and sustain of a preset, from one draw each.
struct Preset {
    // A value is Scale * draw + Offset, so the offset is the lowest result: the Short E attack
    // lies between 1 and 17 ms. No offset is below 1, which keeps a draw of 0 from passing 0 ms to
    // the conversion.
    std::array<float, 5> Scale, Offset;
};
constexpr std::array<Preset, 6> kPresets = {{
    {{16, 16, 256, 128, 64}, {1, 1, 64, 128, 60}},       // Short E
    {{128, 64, 640, 512, 84}, {1, 1, 64, 128, 40}},      // Medium E
    {{1024, 512, 2048, 4096, 114}, {1, 1, 64, 128, 10}}, // Long E
    {{16, 32, 4096, 1024, 70}, {1, 1, 1024, 128, 10}},   // Decay E
    {{16, 16, 256, 8192, 64}, {1, 1, 64, 1024, 60}},     // Release E
    {{2048, 256, 512, 512, 122}, {1, 1, 1, 1, 1}},       // Attack E
}};

std::vector<OEChange> PresetChanges(const Preset& P, const std::function<float()>& R)
{
    std::vector<OEChange> c;
    // Must keep the order of the Scale and Offset columns, because index i picks from all three.
    const int32_t offsets[] = {kOEAttack, kOEHold, kOEDecay, kOERelease, kOESustain};
    for (size_t i = 0; i < 5; ++i) {
        const float v = P.Scale[i] * R() + P.Offset[i];
        // Sustain, the last column, is a level and stays as drawn; the four times are converted.
        // For Short E a draw of 0.5 gives an attack of 9 ms and a sustain of 92.
        c.push_back({offsets[i], i == 4 ? v : Tc(v)});
    }
    return c;
}

// Value is already in the unit that the parameter takes, so times have been through Tc before they
// are stored here.
struct Fixed {
    int32_t Tag;
    int32_t Offset;
    float Value;
};

// The items that set one fixed value on every envelope.
const std::vector<Fixed>& FixedItems()
{
    static const std::vector<Fixed> items = [] {
        std::vector<Fixed> f = {{44, kOEType, 1}, {43, kOEType, 0}};
        const float amps[] = {1.0f, 0.5f, 0.0f, 2.0f, 1.5f}; // tags 10..14
        // The array follows the tags, not the menu: tag 13 is a gain of 2 and tag 14 one of 1.5,
        // though the menu shows 1.5 first.
        for (int32_t t = 10; t <= 14; ++t)
            f.push_back({t, kOEToAmp, float(LinToLevel(amps[t - 10]))});
        for (auto [t, v] : {std::pair{9, 0.0f}, {8, 50.0f}, {7, 100.0f}})
            f.push_back({t, kOEToPan, v});
        // Values are ten times the number in the caption: "7x0", tag 2, sets 70. The tags do not
        // rise with the value, so they are paired by hand.
        for (auto [t, v] :
             {std::pair{6, 0.0f}, {5, 5.0f}, {0, 10.0f}, {1, 20.0f}, {2, 70.0f}, {3, 120.0f}, {4, 240.0f}})
            f.push_back({t, kOEToPitch, v});
        const float attack[] = {1, 16, 64, 128, 256, 512, 1024, 2048, 4096};
        // The tag is the base plus the array index. A time inserted in the middle shifts the tags
        // after it, and a tenth would collide with the decay tags that start at 24.
        for (int32_t i = 0; i < 9; ++i)
            f.push_back({15 + i, kOEAttack, Tc(attack[i])});
        const float decay[] = {128, 256, 512, 1024, 2048, 4096};
        for (int32_t i = 0; i < 6; ++i)
            f.push_back({24 + i, kOEDecay, Tc(decay[i])});
        // Quarters of 127: tag 31, "0x25", sets 31.75.
        const float sustain[] = {0, 31.75f, 63.5f, 95.25f, 127};
        for (int32_t i = 0; i < 5; ++i)
            f.push_back({30 + i, kOESustain, sustain[i]});
        const float release[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};
        for (int32_t i = 0; i < 8; ++i)
            f.push_back({35 + i, kOERelease, Tc(release[i])});
        // The captions "Loop 1" and "Loop 2" set 26 and 27, while the value 1 belongs to "Loop
        // Inf".
        for (auto [t, v] : {std::pair{73, 0.0f}, {74, 1.0f}, {75, 26.0f}, {76, 27.0f}})
            f.push_back({t, kOELoop, v});
        return f;
    }();
    return items;
}

// The random items: (all tag, each tag) and how one envelope's values are drawn.
struct RandomItem {
    // Both tags share one Draw, which runs once for All and once per envelope for Each.
    int32_t All, Each;
    std::function<std::vector<OEChange>(const std::function<float()>&)> Draw;
};

const std::vector<RandomItem>& RandomItems()
{
    static const std::vector<RandomItem> items = [] {
        std::vector<RandomItem> r;
        // The draw is a linear gain up to 2, so 0.5 means unity before the conversion to a level.
        r.push_back({61, 64, [](auto& R) { return std::vector<OEChange>{{kOEToAmp, float(LinToLevel(2 * R()))}}; }});
        r.push_back({62, 65, [](auto& R) { return std::vector<OEChange>{{kOEToPan, 100 * R()}}; }});
        r.push_back({63, 66, [](auto& R) { return std::vector<OEChange>{{kOEToPitch, 240 * R()}}; }});
        r.push_back({45, 49, [](auto& R) { return std::vector<OEChange>{{kOEAttack, Tc(4096 * R())}}; }});
        r.push_back({47, 51, [](auto& R) { return std::vector<OEChange>{{kOEDecay, Tc(4096 * R())}}; }});
        r.push_back({46, 50, [](auto& R) { return std::vector<OEChange>{{kOESustain, 127 * R()}}; }});
        r.push_back({48, 52, [](auto& R) { return std::vector<OEChange>{{kOERelease, Tc(4096 * R())}}; }});
        r.push_back({79, 80, [](auto& R) {
                         const float amp = float(LinToLevel(2 * R()));
                         const float pan = 100 * R();
                         return std::vector<OEChange>{{kOEToAmp, amp}, {kOEToPan, pan}, {kOEToPitch, 240 * R()}};
                     }});
        // Preset p answers to tags 53 + p and 67 + p, so kPresets must keep the order of the
        // captions in FillOEMenu. The index is captured by value because the stored function
        // outlives the loop.
        for (int32_t p = 0; p < 6; ++p)
            r.push_back({53 + p, 67 + p, [p](auto& R) { return PresetChanges(kPresets[size_t(p)], R); }});
        return r;
    }();
    return items;
}

} // namespace

OEAction OEMenuAction(int32_t Tag, int32_t Envelopes, const std::function<float()>& Random)
{
    OEAction a;
    if (Tag == 59) {
        a.Reset = {kOEAttack, kOEDelay, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        return a;
    }
    if (Tag == 60) {
        // Shorter than the full reset: apart from the release, offsets above 6 keep their values.
        a.Reset = {kOEAttack, kOEDelay, 2, 3, 4, 5, 6, kOERelease};
        return a;
    }
    for (const Fixed& f : FixedItems())
        if (f.Tag == Tag) {
            // One list with one change; Each stays false, so it goes to every envelope.
            a.Changes = {{{f.Offset, f.Value}}};
            return a;
        }
    if (Tag == 77 || Tag == 78) {
        // The loop items differ in where the "+ 1" of the times goes.
        auto draw = [&] {
            const float loop = 50 * Random() + 1;
            const float d2 = Tag == 77 ? Tc(1024 * Random()) + 1 : Tc(1024 * Random() + 1);
            const float a2 = Tag == 77 ? Tc(1024 * Random()) + 1 : Tc(1024 * Random() + 1);
            return std::vector<OEChange>{{kOELoop, loop}, {kOEDecay2, d2}, {kOEAttack2, a2}};
        };
        a.Each = Tag == 78;
        // Each list takes three random numbers: tag 78 with 4 envelopes draws 12, tag 77 just 3.
        // With no envelopes tag 78 leaves Changes empty.
        for (int32_t n = 0; n < (a.Each ? Envelopes : 1); ++n)
            a.Changes.push_back(draw());
        return a;
    }
    for (const RandomItem& r : RandomItems()) {
        if (r.All != Tag && r.Each != Tag) continue;
        // Tag 68 with 4 envelopes runs the Medium E draw four times and takes 20 random numbers;
        // tag 54 runs it once for them all.
        a.Each = r.Each == Tag;
        for (int32_t n = 0; n < (a.Each ? Envelopes : 1); ++n)
            a.Changes.push_back(r.Draw(Random));
        return a;
    }
    return a;
}

void FillOEMenu(TMenuItemModel& Menu, const std::function<void(int32_t Tag)>& Click)
{
    auto add = [&](TMenuItemModel& To, const std::string& Caption, int32_t Tag) {
        // The handler holds its own copy of Click, so it can run after this function has returned.
        return themes::AddMenuItem(To, Caption, Tag, false, [Click](const TMenuItemModel& I) { Click(I.Tag); });
    };
    auto sub = [&](const std::string& Caption, std::initializer_list<std::pair<const char*, int32_t>> Items) {
        // The new item is the parent of its entries. Its pointer is used only while Menu itself
        // gets no further item.
        TMenuItemModel* s = themes::AddMenuItem(Menu, Caption);
        for (auto [c, t] : Items)
            add(*s, c, t);
    };
    add(Menu, "Reset OE", 59);
    add(Menu, "Reset Stages", 60);
    add(Menu, "DB Mode", 44);
    add(Menu, "Linear Mode", 43);
    const char* presets[] = {"Short E", "Medium E", "Long E", "Decay E", "Release E", "Attack E"};
    for (int32_t i = 0; i < 6; ++i)
        add(Menu, presets[i], 53 + i);
    for (int32_t i = 0; i < 6; ++i)
        add(Menu, std::string(presets[i]) + " Rnd", 67 + i);
    add(Menu, "X Rnd", 79)->Break = true;
    add(Menu, "X RndX", 80);
    // Captions write the decimal point as an x: "0x5" is 0.5, tag 11.
    sub("To Osc Amp", {{"Rnd", 61}, {"RndX", 64}, {"0x0", 12}, {"0x5", 11}, {"1x0", 10}, {"1x5", 14}, {"2x0", 13}});
    sub("To Osc Pan", {{"Rnd", 62}, {"RndX", 65}, {"0x0", 9}, {"0x5", 8}, {"1x0", 7}});
    sub("To Osc Pitch", {{"Rnd", 63},
                         {"RndX", 66},
                         {"0x0", 6},
                         {"0x5", 5},
                         {"1x0", 0},
                         {"2x0", 1},
                         {"7x0", 2},
                         {"12x0", 3},
                         {"24x0", 4}});
    sub("Attack", {{"Rnd", 45},
                   {"RndX", 49},
                   {"1", 15},
                   {"16", 16},
                   {"64", 17},
                   {"128", 18},
                   {"256", 19},
                   {"512", 20},
                   {"1024", 21},
                   {"2048", 22},
                   {"4096", 23}});
    sub("Decay",
        {{"Rnd", 47}, {"RndX", 51}, {"128", 24}, {"256", 25}, {"512", 26}, {"1024", 27}, {"2048", 28}, {"4096", 29}});
    sub("Sustain", {{"Rnd", 46}, {"RndX", 50}, {"0x00", 30}, {"0x25", 31}, {"0x50", 32}, {"0x75", 33}, {"1x00", 34}});
    sub("Release", {{"Rnd", 48},
                    {"RndX", 52},
                    {"32", 35},
                    {"64", 36},
                    {"128", 37},
                    {"256", 38},
                    {"512", 39},
                    {"1024", 40},
                    {"2048", 41},
                    {"4096", 42}});
    add(Menu, "Loop Off", 73);
    add(Menu, "Loop Inf", 74);
    add(Menu, "Loop 1", 75);
    add(Menu, "Loop 2", 76);
    add(Menu, "Loop Rnd", 77);
    add(Menu, "Loop RndX", 78);
}

} // namespace zrp
