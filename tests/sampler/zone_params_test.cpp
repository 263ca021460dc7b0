/*
 * Checks how a preset zone's parameters modify those of the instrument zone it plays, and the
 * defaults, cache, bank copies and time scaling behind that. A preset field either holds a "not
 * set" marker, which leaves the instrument's value alone, or acts on it as a limit, factor or
 * offset. Refresh sets up the preset zone's cache, and CombinedParams then fills one entry with
 * the merged block. That block is kept until a change is reported through the bank, so a test
 * writes its parameters before asking for the result.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "sampler/sampler_bank.h"

namespace {

// The smallest linked setup: one preset zone playing an instrument with a single zone, so its
// cache has just the entry 0.
struct Rig {
    TSamplerBank bank;
    TSBInstrument* instrument;
    TSBInstrumentZone* zone;
    TSBPreset* preset;
    TSBPresetZone* presetZone;
    Rig()
    {
        // Has to come before the zones are added, since they take their starting values from these
        // defaults.
        InitZoneDefaults();
        instrument = bank.Instruments.AddInstrument();
        zone = instrument->AddZone();
        preset = bank.Presets.AddPreset();
        presetZone = preset->AddZone();
        presetZone->SetInstrument(instrument);
    }
    // Refresh must come first, because without a cache entry CombinedParams does nothing. The
    // reference points into the preset zone's cache, so the rig has to outlive it.
    const TSBZoneParams& Combined()
    {
        presetZone->Refresh();
        presetZone->CombinedParams(0);
        return *presetZone->Cache[0].Block;
    }
};

TEST(ZoneParams, PresetDefaultsHoldTheNotSetMarkers)
{
    InitZoneDefaults();
    const TSBZoneParams& p = PresetZoneDefaults;
    // The float markers are compared bit by bit, so that a nearby value cannot pass for the
    // marker.
    EXPECT_EQ(std::bit_cast<uint32_t>(p.Volume), 0x584CA2E5u);
    EXPECT_EQ(std::bit_cast<uint32_t>(p.Env1ToPitch), 0x584CA2E5u);
    EXPECT_EQ(p.Env1Attack, 2147483647);
    EXPECT_EQ(p.SampleEndOffset, 2147483647);
    EXPECT_EQ(p.LoopStart, -1);
    EXPECT_EQ(p.LoopEnd, -1);
    EXPECT_EQ(p.SampleId, 0);
    EXPECT_EQ(p.Shape1Type, 255);
    EXPECT_EQ(p.ScaleTune, -128);
    EXPECT_EQ(p.Tune, -128);
    // Markers lie outside the field's usable values: keys end at 127, so 255 cannot be meant as
    // one.
    EXPECT_EQ(p.KeyLow, 255);
    EXPECT_EQ(p.Flt1ModMode, 0);
    EXPECT_EQ(p.LFO3PitchMode, 0);
    EXPECT_EQ(p.RootKey, 255);
}

TEST(ZoneParams, CombinedParamsApplyThePresetRules)
{
    struct Case {
        const char* name;
        bool legacy;
        std::function<void(TSBZoneParams& instrument, TSBZoneParams& preset)> set;
        // The check also gets the instrument's own block, so a case can demand that the merged one
        // equals it byte for byte.
        std::function<void(const TSBZoneParams& combined, const TSBZoneParams& instrument)> check;
    };
    // Time factors are in thousandths: 300 x 500 gives 150, and 100 x 1 gives 0.1, which is raised
    // to 1. Cutoff offsets are in cents: 1200 is an octave, so 440 becomes 880, while 15000 would
    // become 30000 and stops at 20000.
    const Case cases[] = {
        {"all unset", false, [](TSBZoneParams&, TSBZoneParams&) {},
         [](const TSBZoneParams& c, const TSBZoneParams& i) { EXPECT_EQ(std::memcmp(&c, &i, sizeof c), 0); }},
        {"all unset, legacy level doubles the volume", true, [](TSBZoneParams& i, TSBZoneParams&) { i.Volume = 0.7f; },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_FLOAT_EQ(c.Volume, 1.4f); }},
        {"key range inside", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // The result is the overlap: 0 to 64 and 60 to 72 share 60 to 64.
             i.KeyLow = 0;
             i.KeyHigh = 64;
             p.KeyLow = 60;
             p.KeyHigh = 72;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) {
             EXPECT_EQ(c.KeyLow, 60);
             EXPECT_EQ(c.KeyHigh, 64);
         }},
        {"key range apart is silent", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // These ranges share no key. Both ends become 255, which no key can reach, so the
             // zone stays silent.
             i.KeyLow = 80;
             i.KeyHigh = 100;
             p.KeyLow = 60;
             p.KeyHigh = 72;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) {
             EXPECT_EQ(c.KeyLow, 255);
             EXPECT_EQ(c.KeyHigh, 255);
         }},
        {"only a low velocity set", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // The preset's upper limit is still unset, so the instrument's 127 stands; the higher
             // of 10 and 40 becomes the lower one.
             i.VelLow = 10;
             p.VelLow = 40;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) {
             EXPECT_EQ(c.VelLow, 40);
             EXPECT_EQ(c.VelHigh, 127);
         }},
        {"time factor 500 halves", false,
         [](TSBZoneParams& i, TSBZoneParams& p) { i.Env1Attack = 300, p.Env1Attack = 500; },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_EQ(c.Env1Attack, 150); }},
        {"time factor 1 never gives 0", false,
         [](TSBZoneParams& i, TSBZoneParams& p) { i.Env1Attack = 100, p.Env1Attack = 1; },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_EQ(c.Env1Attack, 1); }},
        {"rounded time on a real field", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // 101 x 0.5 is 50.5, and the half goes to the even 50 even though the field is a
             // float.
             i.PitchGlideLength = 101;
             p.PitchGlideLength = 500;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_EQ(c.PitchGlideLength, 50.0f); }},
        {"cutoff limited", false,
         [](TSBZoneParams& i, TSBZoneParams& p) { i.Filter1Cutoff = 15000, p.Filter1Cutoff = 1200; },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_FLOAT_EQ(c.Filter1Cutoff, 20000); }},
        {"cutoff octave", false,
         [](TSBZoneParams& i, TSBZoneParams& p) { i.Filter2Cutoff = 440, p.Filter2Cutoff = 1200; },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_NEAR(c.Filter2Cutoff, 880, 0.5); }},
        {"tune limited", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // 50 + 100 would be 150; the merged tuning is held at 120.
             i.Tune = 50;
             p.Tune = 100;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_EQ(c.Tune, 120); }},
        {"pan added and limited", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // The sum 1.3 is held at 1.0.
             i.Pan = 0.8f;
             p.Pan = 0.5f;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_FLOAT_EQ(c.Pan, 1.0f); }},
        {"volume offset 0 keeps the gain", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // Zero is a real offset, not the marker, so the volume still passes through the gain
             // table and may come out slightly higher.
             i.Volume = 0.5f;
             p.Volume = 0;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) {
             // The next table point up: within one step of 60 dB / 16384.
             EXPECT_GE(c.Volume, 0.5f);
             // One table step is about 0.0037 dB; the factor 1.01 leaves room for float rounding.
             EXPECT_LT(20 * std::log10(c.Volume / 0.5f), 60.0 / 16384 * 1.01);
         }},
        {"volume offset of the whole curve", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // 0.001 is -60 dB, and an offset of 1 spans the whole 60 dB, which lifts it to full
             // level.
             i.Volume = 0.001f;
             p.Volume = 1;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_NEAR(c.Volume, 1.0f, 1e-3); }},
        {"kept fields ignore the preset", false,
         [](TSBZoneParams& i, TSBZoneParams& p) {
             // 70 is a set value, yet the root key still comes from the instrument.
             i.RootKey = 48;
             p.RootKey = 70;
         },
         [](const TSBZoneParams& c, const TSBZoneParams&) { EXPECT_EQ(c.RootKey, 48); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps values and cached blocks from carrying over.
        Rig rig;
        rig.bank.LegacyLevel = c.legacy;
        c.set(rig.zone->Params, rig.presetZone->Params);
        c.check(rig.Combined(), rig.zone->Params);
    }
}

TEST(ZoneParams, CombinedParamsIgnoresBadIndexesAndKeepsFreshBlocks)
{
    Rig rig;
    rig.presetZone->CombinedParams(0); // no cache yet
    EXPECT_TRUE(rig.presetZone->Cache.empty());
    rig.presetZone->Refresh();
    // The cache has one entry, so 5 and -1 are both out of range and must leave entry 0 unfilled.
    rig.presetZone->CombinedParams(5);
    rig.presetZone->CombinedParams(-1);
    EXPECT_FALSE(rig.presetZone->Cache[0].Block);
    rig.presetZone->CombinedParams(0);
    // Writing to the zone directly tells the cache nothing, so the block keeps the default pan of
    // 0.5.
    rig.zone->Params.Pan = 0.1f;
    rig.presetZone->CombinedParams(0); // not stale: the old block stays
    EXPECT_FLOAT_EQ(rig.presetZone->Cache[0].Block->Pan, 0.5f);
    // Reporting the change marks the block stale; the next CombinedParams call then picks up 0.1.
    rig.bank.InstrumentChanged(rig.instrument);
    rig.presetZone->CombinedParams(0);
    EXPECT_FLOAT_EQ(rig.presetZone->Cache[0].Block->Pan, 0.1f);
}

TEST(ZoneParams, ZonesCopiedIntoASoundFontBankTakeItsSwitches)
{
    InitZoneDefaults();
    TSamplerBank own, font;
    // The file name is what makes this a sound-font bank, and upper case and a trailing space must
    // not hide the extension.
    font.FileName = "/banks/Piano.SF2 ";
    TSBInstrument* source = own.Instruments.AddInstrument();
    TSBInstrumentZone* z = source->AddZone();
    z->Params.LFO3On = z->Params.DistOn = z->Params.Shape1On = z->Params.Shape2On = 1;
    z->Params.PitchAttackOn = z->Params.PitchReleaseOn = z->Params.PitchGlideOn = 1;
    z->Params.Env1LFO2 = 0.5f;
    z->Params.Volume = 0.25f;
    // Copying into the font bank adapts the zone: the switches set above go off and Env1LFO2
    // becomes 0, while the volume is carried over.
    TSBInstrument* copy = font.Instruments.AddCopy(source);
    ASSERT_TRUE(copy);
    const TSBZoneParams& p = copy->Get(0)->Params;
    for (uint8_t off : {p.LFO3On, p.DistOn, p.Shape1On, p.Shape2On, p.PitchAttackOn, p.PitchReleaseOn, p.PitchGlideOn})
        EXPECT_EQ(off, 0);
    EXPECT_EQ(p.Filter1On, 1);
    EXPECT_EQ(p.Env2On, 1);
    EXPECT_EQ(p.Env1LFO2, 0.0f);
    EXPECT_EQ(p.Volume, 0.25f);

    // A new zone in a sound-font bank starts from the sound-font defaults.
    EXPECT_EQ(font.Instruments.AddInstrument()->AddZone()->Params.LFO1Wave, 3);
    EXPECT_EQ(own.Instruments.AddInstrument()->AddZone()->Params.LFO1Wave, 6);
}

TEST(ZoneParams, ScaleTimeRoundsHalvesToEvenAndLimits)
{
    struct Case {
        int32_t factor, time, expected;
    };
    // The product is divided by 1000, rounded, then held within 1 and 1024000. 15 x 100 gives 1.5
    // and 25 x 100 gives 2.5, and both round to 2; 5 x 100 gives 0.5, which rounds to 0 and is
    // raised to 1. The first product, 5000000000, does not fit in 32 bits.
    const Case cases[] = {
        {1000, 5000000, 1024000}, {-5, 100, 1}, {5, 100, 1}, {15, 100, 2}, {25, 100, 2}, {1000, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.factor) + " x " + std::to_string(c.time));
        EXPECT_EQ(ScaleTime(c.factor, c.time), c.expected);
    }
    // The float version keeps the same two limits.
    EXPECT_EQ(ScaleTimeF(0.5f, 1.0f), 1.0f);
    EXPECT_EQ(ScaleTimeF(1e9f, 1e9f), 1024000.0f);
}

} // namespace
