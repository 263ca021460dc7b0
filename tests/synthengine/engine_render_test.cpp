/*
 * Steps three sequencers through 3000 hand-set transport positions each and checks that their
 * processing allocates no memory. Busy and Shaping first switch on the features that give a step
 * more work, then AllocationsOver attaches the transport, restarts the engine and counts. One
 * transport serves all three in turn, since each run sets its positions again from 0.
 */
#include <gtest/gtest.h>

#include "render_scope.h"
#include "support/transport_driver.h"
#include "synthengine/gate_sequencer.h"
#include "synthengine/midi_step_sequencer.h"
#include "synthengine/step_sequencer64.h"

namespace {

// A busy set-up: arpeggio, swing, a cycling space envelope and modulation inputs that
// recalculate at every pair.
template <class Seq> void Busy(Seq& S)
{
    S.SetSteps(7);
    S.SetSwing(0.62f);
    S.SetArpChord(1);
    S.SetArpMode(26);
    S.SetOctaveMode(8);
    S.SetOctaveRange(2);
    S.SetDiatonic(true);
    S.SetPitchSource(2);
    S.LengthMod = 1.1f;
}

template <class Seq> void Shaping(Seq& S)
{
    S.EnvAttack = 10.0f;
    S.EnvPeak = 20.0f;
    S.EnvRelease = 10.0f;
    S.EnvSpace = 15.0f;
    S.EnvDelay = 5.0f;
    S.SpaceRandom = true;
}

template <class Seq> size_t AllocationsOver(Seq& S, synth_test::HandTransport& T)
{
    S.AttachTransport(&T.Record);
    S.Restart();
    // The scope opens after attaching and restarting, so only allocations made while stepping are
    // counted.
    tlv_test::RenderScope scope;
    for (int32_t k = 0; k < 3000; ++k) {
        T.At(k);
        S.Process();
    }
    return scope.Allocations();
}

TEST(StepEngines, ProcessAllocatesNothing)
{
    synth_test::HandTransport t(133.0);
    TDSPSequencer gate;
    Busy(gate);
    Shaping(gate);
    EXPECT_EQ(AllocationsOver(gate, t), 0u);
    TDSPSequencer64 seq64;
    Busy(seq64);
    Shaping(seq64);
    seq64.SetUnit(3);
    seq64.SetStepEnvToPitch(0.5f);
    EXPECT_EQ(AllocationsOver(seq64, t), 0u);
    TDSPMIDIStepSequencer midi;
    Busy(midi);
    midi.SetOverlapMode(9);
    EXPECT_EQ(AllocationsOver(midi, t), 0u);
}

} // namespace
