/*
 * Feeds packed short MIDI messages to the handler and checks the event record that
 * CopyToEventRecord fills from the decoded event.
 */
#include <vector>

#include <gtest/gtest.h>

#include "seqtools/midi_input.h"

TEST(MidiInput, ShortMessagesBecomeEventRecords)
{
    TMidiMessageHandler handler;
    std::vector<TEventRecord> got;
    handler.OnEvent = [&](const TMidiDecodedEvent& e, int32_t) {
        TEventRecord r;
        r.Data = {1, 2, 3}; // whatever the record held before goes
        r.Selected = 1;
        tools::CopyToEventRecord(e, r);
        got.push_back(r);
    };
    // The bytes are packed lowest first: 0x92 splits into kind 0x90 (144) and channel 2, 0x3C is
    // 60 and 0x64 is 100.
    tools::HandleShortMessage(handler, TSPMidiInMessage{0, 0, 0x643C92, 0, 0});
    tools::HandleShortMessage(handler, TSPMidiInMessage{1, 0, 0x643C92, 0, 0}); // not a short message
    ASSERT_EQ(got.size(), 1u);
    const TEventRecord& r = got[0];
    EXPECT_EQ(r.Kind, 144);
    EXPECT_EQ(r.Channel, 2);
    EXPECT_EQ(r.Data1, 60);
    EXPECT_EQ(r.Data2, 100);
    EXPECT_EQ(r.Duration, 29);
    EXPECT_EQ(r.Time, 0);
    EXPECT_TRUE(r.Data.empty());
    EXPECT_EQ(r.Selected, 0);
}
