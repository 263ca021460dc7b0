/*
 * Builds the test synth into Card, which must be a TRizudUdivDesignHost.
 */
#include "support/one_voice_design.h"

#include "../structure/support/design_card_fixture.h"

void rack_test::LoadOneVoiceDesign(TDSPPLuginX& Card)
{
    InitSignalBlocks();
    sct_test::BuildSynth(static_cast<TRizudUdivDesignHost&>(Card));
}
