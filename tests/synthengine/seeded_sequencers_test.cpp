// The step sequencers' chance draws come from their own seeded source.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "support/transport_driver.h"
#include "synthengine/midi_step_sequencer.h"
#include "synthengine/step_sequencer64.h"

namespace {

using synth_test::HandTransport;

// Octave offsets a random-octave walk picks over 50 steps; Seed 0 keeps the engine's default.
// Each render plays twice from a restart, so a restart must repeat the walk too.
template <class Seq> std::vector<int32_t> OctaveWalk(uint64_t Seed)
{
    HandTransport t;
    Seq seq;
    seq.AttachTransport(&t.Record);
    seq.SetUnit(0);
    seq.SetOctaveMode(synth::kRandomOctaveMode);
    seq.SetOctaveRange(3);
    seq.SetArpChance(0.5f);
    if (Seed != 0) seq.SetSeed(Seed);
    std::vector<int32_t> walk;
    for (int pass = 0; pass < 2; ++pass) {
        seq.Restart();
        for (int32_t k = 0; k < 1500; ++k) {
            t.At(k);
            seq.Process();
            if (k % 30 == 15) walk.push_back(seq.OctaveOffset);
        }
    }
    return walk;
}

TEST(SeededSequencers, FreshEnginesRepeatAndAnotherSeedDiffers)
{
    const struct {
        const char* Name;
        std::function<std::vector<int32_t>(uint64_t)> Render;
    } cases[] = {
        {"MIDI step sequencer", OctaveWalk<TDSPMIDIStepSequencer>},
        {"shaping step sequencer", OctaveWalk<TDSPSequencer64>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<int32_t> first = c.Render(0);
        const size_t half = first.size() / 2;
        EXPECT_EQ(std::vector<int32_t>(first.begin(), first.begin() + half),
                  std::vector<int32_t>(first.begin() + half, first.end()));
        EXPECT_EQ(c.Render(0), first);
        EXPECT_NE(c.Render(99), first);
        int32_t lo = 99, hi = -99;
        for (int32_t o : first)
            lo = std::min(lo, o), hi = std::max(hi, o);
        EXPECT_EQ(lo, 0); // the walk really is random over the range
        EXPECT_EQ(hi, 36);
    }
}

} // namespace
