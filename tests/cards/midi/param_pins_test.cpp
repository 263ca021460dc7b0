// The step cards' parameter descriptors stay as pinned: their tables may be reshaped, their
// parameter numbers and texts may not.

#include <gtest/gtest.h>

#include "cards/midi/midi_family.h"
#include "param_pins.h"
#include "support/midi_card_rig.h"

namespace {

TEST(MidiParamPins, StepCardDescriptorsStayAsPinned)
{
    const struct {
        mcard_test::Factory Make;
        const char* Name;
        uint64_t Descriptors;
    } pins[] = {
        {mcard::MIDIArpRizudUdivMain, "MIDIArp", 11748815267521806913ull},
        {mcard::MIDIModRizudUdivMain, "MIDIMod", 12600416922546027719ull},
    };
    for (const auto& p : pins) {
        mcard_test::MidiRig rig(p.Make);
        EXPECT_EQ(tlv_test::DescriptorPin(*rig), p.Descriptors) << p.Name;
    }
}

} // namespace
