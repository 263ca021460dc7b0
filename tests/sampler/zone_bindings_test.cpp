/*
 * Checks the table that ties each zone control to a field of the zone parameters, and the rules
 * that convert between the two. A test finds a binding by its tag, stores a control position into
 * a copy of the default parameters, then reads back the field, the position shown or the label.
 * Many controls follow a different rule for a preset zone, whose values are relative, than for an
 * instrument zone, so the same flag has to go to storing, showing and labelling. The defaults are
 * shared globals that must be filled before any test copies them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sampler/zone_bindings.h"
#include "sampler/zone_params.h"
#include "zone_binding_of.h"

namespace {

using tlv_test::ZoneBindingOf;
using smp::ShowZoneControl;
using smp::StoreZoneControl;
using smp::ZoneBindings;
using smp::ZoneLabelText;

class ZoneBindings_ : public ::testing::Test {
protected:
    void SetUp() override { InitZoneDefaults(); }
};

TEST_F(ZoneBindings_, EveryTagIsOneControlOverOneField)
{
    std::set<int32_t> tags;
    std::set<std::string> names;
    for (const auto& b : ZoneBindings()) {
        SCOPED_TRACE(b.Control);
        // insert() reports false for a value already in the set, so a tag or control name used
        // twice fails at the second binding.
        EXPECT_TRUE(tags.insert(b.Tag).second);
        EXPECT_TRUE(names.insert(b.Control).second);
        EXPECT_LT(b.Min, b.Max);
        EXPECT_LT(b.Offset, kZoneParamsSize);
        // These three controls edit the name, bank and program, which are not zone parameters.
        // They must have the type None, and every other binding must have a real type.
        const bool fieldless =
            b.Tag == smp::kTagZoneName || b.Tag == smp::kTagPresetBank || b.Tag == smp::kTagPresetProgram;
        EXPECT_EQ(b.Type == smp::ZoneFieldType::None, fieldless);
    }
    // The count guards against a binding lost by accident; adding or removing a control means
    // changing it too.
    EXPECT_EQ(tags.size(), 137u);
}

TEST_F(ZoneBindings_, PositionsStoreAndShowAgainByTheRule)
{
    struct Case {
        int32_t tag;
        bool preset;
        double position;
        double stored;
        int32_t shown;
    };
    // Some rows traced: an instrument level is 750 / 1000 = 0.75, but a relative level counts from
    // the middle, (750 - 500) / 500 = 0.5. A time doubles every 1200, so a preset time at 1200 is
    // 1000 x 2 = 2000. Semitones are 1200 / 100 = 12 for an instrument and twice that for a
    // preset.
    const Case cases[] = {
        {51, false, 750, 0.75, 750},    // level
        {51, true, 750, 0.5, 750},      // relative level
        {54, false, 0, 1000, 0},        // time: 0 timecents is one second
        {54, false, -13160, 0, -13160}, // 0.5 ms rounds to 0 ms, which shows as the minimum
        {54, true, 1200, 2000, 1200},   // a preset time is a factor x 1000
        {90, false, 5000, 5000, 5000},  // cutoff in Hz
        {90, true, 22050, 7973, 22050}, // a preset's cutoff in cents
        {213, true, 1500, 1, 1500},     // centred
        {213, false, 1500, 1.5, 1500},
        {112, true, -500, -1, -500},  // amount
        {114, false, 1200, 12, 1200}, // semitones
        {114, true, 1200, 24, 1200},
        {53, false, 50, 0.5, 50},       // fine tune
        {242, true, -250, -0.25, -250}, // key to volume
        {160, false, -100, -100, -100}, // tune, signed byte
        {161, false, 100, 100, 100},
        {161, false, -24, 0, 0}, // a byte is clamped, not cut to its low bits
        {253, false, 2147483647, 2147483647, 2147483647},
        {58, false, 1, 1, 1}, // check box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << (c.preset ? " preset" : " instrument") << " at "
                                        << c.position);
        const auto* b = ZoneBindingOf(c.tag);
        ASSERT_NE(b, nullptr);
        // Each row gets a fresh copy, so no row depends on another and the shared defaults stay as
        // they are.
        TSBZoneParams p = c.preset ? PresetZoneDefaults : InstrumentZoneDefaults;
        StoreZoneControl(*b, p, c.position, c.preset);
        EXPECT_NEAR(smp::ZoneFieldValue(*b, p), c.stored, 1e-4);
        const auto shown = ShowZoneControl(*b, p, c.preset);
        EXPECT_EQ(shown.Position, c.shown);
        // A stored value counts as set even when it is 0, so the control no longer looks
        // indeterminate.
        EXPECT_FALSE(shown.Indeterminate);
    }
}

TEST_F(ZoneBindings_, LFORateRoundTripsAtBothScales)
{
    const auto* b = ZoneBindingOf(101);
    for (bool preset : {false, true}) {
        for (int32_t pos : {1, 250, 500, 1000}) {
            TSBZoneParams p = InstrumentZoneDefaults;
            StoreZoneControl(*b, p, pos, preset);
            // Compares only positions, so the stored rate may differ between the scales.
            // Converting back must round to the nearest position, as a small float error cut off
            // downwards would show 249 for 250.
            EXPECT_EQ(ShowZoneControl(*b, p, preset).Position, pos) << pos << " " << preset;
        }
    }
}

TEST_F(ZoneBindings_, AFieldThatIsNotSetLooksIndeterminateUntilItGetsAValue)
{
    const auto* cutoff = ZoneBindingOf(90);
    TSBZoneParams p = PresetZoneDefaults;
    const auto shown = ShowZoneControl(*cutoff, p, true);
    // An unset field has no position of its own, so the control stands in the middle of its range:
    // 11025 is half of 22050.
    EXPECT_EQ(shown.Position, 11025);
    EXPECT_TRUE(shown.Indeterminate);
    EXPECT_EQ(ZoneLabelText(*cutoff, p, true), "...");

    StoreZoneControl(*cutoff, p, 22050, true);
    EXPECT_FLOAT_EQ(p.Filter1Cutoff, 7973.0f);
    EXPECT_FALSE(ShowZoneControl(*cutoff, p, true).Indeterminate);
    // The label turns the cents into a factor: 2 to the power of 7973 / 1200 is about 100.02.
    EXPECT_EQ(ZoneLabelText(*cutoff, p, true), "100.02 X");

    // Every field control of a fresh preset zone shows the indeterminate look.
    for (const auto& b : ZoneBindings()) {
        if (b.Type != smp::ZoneFieldType::None) {
            EXPECT_TRUE(ShowZoneControl(b, PresetZoneDefaults, true).Indeterminate) << b.Control;
        }
    }
}

TEST_F(ZoneBindings_, LabelsFormatTheStoredValue)
{
    struct Case {
        int32_t tag;
        bool preset;
        double position;
        std::string text;
    };
    // The decibels are 20 x log10 of the level, so 0.5 gives -6.02. A level of 0 has no logarithm
    // and shows the floor of -60.
    const Case cases[] = {
        {51, false, 500, "50.00% (-6.02 db)"},
        {51, true, 750, "+50.00%"},
        {51, true, 250, "-50.00%"},
        {51, false, 0, "0.00% (-60.00 db)"},
        {52, false, 750, "0.500"},
        {54, false, 0, "1.000 sec"},
        {54, true, 0, "1.000 X"},
        {90, false, 1000, "1000.00 hz"},
        {93, false, 1200, "1200.00 cents"}, // mode "Add"
        {238, false, 1200, "1200 cents"},
        {245, false, 100, "100 timecents/key"},
        {129, false, 500, "50%"},
        {259, false, 250, "25.00 %"},
        {137, false, 250, "25.00%"},
        {161, false, 60, "60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag);
        const auto* b = ZoneBindingOf(c.tag);
        TSBZoneParams p = c.preset ? PresetZoneDefaults : InstrumentZoneDefaults;
        // The label of tag 93 depends on this mode, so it is fixed here and does not rely on the
        // defaults.
        p.Flt1ModMode = 0;
        StoreZoneControl(*b, p, c.position, c.preset);
        EXPECT_EQ(ZoneLabelText(*b, p, c.preset), c.text);
    }
    // In the other mode the same control shows its stored 12 as a percentage instead of cents.
    TSBZoneParams p = InstrumentZoneDefaults;
    p.Flt1ModMode = 1;
    p.Filter1CToLFO1 = 12;
    EXPECT_EQ(ZoneLabelText(*ZoneBindingOf(93), p, false), "12.00 %");
}

} // namespace
