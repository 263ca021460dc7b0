// A rack card's names as the track lists ask for them: the program it plays now.
#include <gtest/gtest.h>

#include "rack/card_registry.h"
#include "rack/synth.h"
#include "seqtools/track_params.h"

TEST(RackCardNames, ThePresetNameIsTheProgramTheCardPlays)
{
    TSynth rack;
    rack.NewRack();
    ASSERT_TRUE(rack.CreateCard("SPFREEVERB1LIB.DLL", 0, false, rack.NextFreeCardId(), 0));
    TDSPPLuginX& card = *rack.LastAdded->Card();
    card.SetProgramName(3, "Wide Hall");
    card.SetProgram(3);
    const tools::RackCardNames names(card);
    EXPECT_EQ(names.PresetName(0), "Wide Hall");
    card.SetProgramName(4, "Small Room");
    card.SetProgram(4);
    EXPECT_EQ(names.PresetName(5), "Small Room") << "one program for every channel";
}
