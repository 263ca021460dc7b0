/*
 * Tests system exclusive banks and song markers: what their chunks keep when saved and loaded, and
 * how they are sent, found, moved, scaled and deleted. The send tests create a TestMidiSink first,
 * which fixes the number of ports and records what the banks send.
 */
#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "scripted_user_interface.h"
#include "song/markers.h"
#include "song/sysx_banks.h"
#include "soundengine/midi_driver.h"
#include "support/song_fixtures.h"

using song_test::ByteWriter;
using song_test::TestMidiSink;

namespace {

TSysXBank* Bank(const std::string& name, int16_t id, uint8_t port, TCharString bytes, uint8_t flag = 0)
{
    auto* b = new TSysXBank();
    b->Name = name;
    b->Id = id;
    b->Port = port;
    b->Bytes = std::move(bytes);
    b->Flag = flag;
    return b;
}

} // namespace

TEST(SysXBanks, ChunkReadsBackEveryField)
{
    TSysXBanks banks;
    banks.Add(Bank("Reset", 4, 1, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 1));
    // A negative id and an empty byte string check the sign and the zero length on the way through
    // the chunk.
    banks.Add(Bank("Empty", -2, 7, {}));
    TMemoryStream s;
    banks.SaveToStream(s);
    s.SetPosition(0);
    TSysXBanks back;
    EXPECT_EQ(back.LoadFromStream(s), s.Size());
    ASSERT_EQ(back.Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.GetBank(i)->Name, banks.GetBank(i)->Name);
        EXPECT_EQ(back.GetBank(i)->Id, banks.GetBank(i)->Id);
        EXPECT_EQ(back.GetBank(i)->Flag, banks.GetBank(i)->Flag);
        EXPECT_EQ(back.GetBank(i)->Port, banks.GetBank(i)->Port);
        EXPECT_EQ(back.GetBank(i)->Bytes, banks.GetBank(i)->Bytes);
    }
    TSysXBanks copy;
    copy.Assign(back);
    EXPECT_EQ(copy.FindById(-2)->Port, 7);
    // Assign makes banks of its own, so deleting from the copy leaves the source whole.
    EXPECT_NE(copy.FindById(-2), back.FindById(-2));
    copy.DeleteById(4);
    EXPECT_EQ(copy.FindById(4), nullptr);
}

TEST(SysXBanks, SendBankWrapsThePort)
{
    TestMidiSink sink(2);
    TSysXBanks banks;
    // Port 3 on a system with two ports wraps to 3 % 2 = 1.
    banks.Add(Bank("A", 1, 3, {0xF0, 1, 0xF7}));
    banks.Add(Bank("Empty", 2, 0, {}));
    banks.SendBank(1);
    banks.SendBank(2);  // nothing to send
    banks.SendBank(99); // no such bank
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].port, 1);
    EXPECT_EQ(sink.sent[0].bytes, (std::vector<uint8_t>{0xF0, 1, 0xF7}));
}

TEST(SysXBanks, RefusedSendShowsTheMidiErrorBox)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("MidiOutLongMsg: ", mrOk);
    TestMidiSink sink(1);
    // The sink still records the attempt, but reports failure, which must bring up the message box
    // scripted above.
    sink.error = kMidiLongSendFailed;
    TSysXBanks banks;
    banks.Add(Bank("A", 1, 0, {0xF0, 0xF7}));
    banks.SendAll();
    EXPECT_EQ(sink.sent.size(), 1u);
}

TEST(SysXBanks, NoPortsSendNothing)
{
    // With no ports there is nothing to wrap a port number to, so the send has to stop before
    // that.
    TestMidiSink sink(0);
    TSysXBanks banks;
    banks.Add(Bank("A", 1, 0, {0xF0, 0xF7}));
    banks.SendAll();
    EXPECT_TRUE(sink.sent.empty());
}

TEST(Markers, ChunkTrimsNamesAndFiltersByTime)
{
    TMarkers markers;
    AddMarker(0, "  Intro ", markers);
    AddMarker(960, "Verse", markers);
    AddMarker(1920, std::string(300, 'x'), markers);
    TMemoryStream s;
    // Keeps the markers at 960 and 1920. On the way the 300-character name is cut to 255.
    markers.SaveToStream(s, 500, 2000);
    s.SetPosition(0);
    TMarkers back;
    EXPECT_EQ(back.LoadFromStream(s), s.Size());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Marker(0)->Name, "Verse");
    EXPECT_EQ(back.Marker(1)->Name.size(), 255u);

    TMemoryStream all;
    markers.SaveToStream(all);
    all.SetPosition(0);
    // Loading replaces what the object held: three markers afterwards, not two plus three.
    back.LoadFromStream(all);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Marker(0)->Name, "Intro");
}

TEST(Markers, ShiftScaleAndDelete)
{
    TMarkers markers;
    AddMarker(480, "b", markers);
    AddMarker(0, "a", markers);
    AddMarker(960, "c", markers);
    SortMarkers(markers);
    EXPECT_EQ(markers.Marker(0)->Name, "a");
    // Moves only what lies after 480: 960 becomes 1080, while the marker at 480 itself stays and
    // is moved by the next call.
    ShiftMarkersAfter(markers, 480, 120);
    EXPECT_EQ(markers.Marker(2)->Time, 1080);
    ShiftMarkerTimes(0, 480, -240, markers); // 0 would go negative
    EXPECT_EQ(markers.Marker(0)->Time, 0);
    EXPECT_EQ(markers.Marker(1)->Time, 240);
    // Times are multiplied by 96 / 120: 240 becomes 192 and 1080 becomes 864. Both then fall into
    // the deleted range, which leaves the marker at 0.
    ScaleMarkerTimes(120, 96, markers);
    EXPECT_EQ(markers.Marker(1)->Time, 192);
    EXPECT_EQ(markers.Marker(2)->Time, 864);
    DeleteMarkersInRange(markers, 100, 900);
    ASSERT_EQ(markers.Count(), 1);
}
