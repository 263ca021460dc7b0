/*
 * Feeds packed MIDI messages to a TMidiMessageHandler and compares the decoded events it reports
 * through OnEvent. The handler keeps state per channel, namely the selected parameter number, its
 * data value and the bank, so what a message yields depends on those before it. One test walks a
 * table of short sequences, one covers tracking switched off and the two resets, and one compares
 * stateless messages with the Python library mido.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/event_record.h"
#include "foundation/midi_message_handler.h"
#include "require_tools.h"

namespace {

// The status goes into the lowest byte, then the data bytes: Msg(0x95, 60, 100) is 0x643C95.
uint32_t Msg(int status, int b1 = 0, int b2 = 0) { return uint32_t(status | b1 << 8 | b2 << 16); }
uint32_t CC(int ch, int number, int value) { return Msg(176 + ch, number, value); }

struct Out {
    int kind, channel, data1, data2, duration;
    bool operator==(const Out&) const = default;
};

// Lets a failed comparison print its fields. It has to share the namespace of Out, as gtest finds
// it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Out& o)
{
    return os << "{" << o.kind << "," << o.channel << "," << o.data1 << "," << o.data2 << "," << o.duration << "}";
}

// State in the handler outlives the call, so consecutive feeds to one handler continue the same
// stream.
std::vector<Out> Feed(TMidiMessageHandler& h, const std::vector<uint32_t>& messages)
{
    std::vector<Out> out;
    // The callback writes to the local vector, so no message may reach the handler between two
    // Feed calls. Each call installs a new callback before it sends anything.
    h.OnEvent = [&](const TMidiDecodedEvent& e, int32_t arg) {
        EXPECT_EQ(arg, 0);
        EXPECT_EQ(e.Time, 0);
        out.push_back({e.Kind, e.Channel, e.Data1, e.Data2, e.Duration});
    };
    for (uint32_t m : messages)
        h.HandleMessage(m);
    return out;
}

} // namespace

TEST(MidiMessageHandler, FoldsControllerProtocolsIntoEvents)
{
    // Data entry 127 gives 127 * 128 = 16256, and its low byte adds 127 to reach 16383, where the
    // increment by controller 96 stays.
    std::vector<uint32_t> up = {CC(0, 101, 0), CC(0, 100, 0), CC(0, 6, 127), CC(0, 38, 127), CC(0, 96, 0)};
    std::vector<uint32_t> down = {CC(0, 101, 0), CC(0, 100, 5), CC(0, 6, 0), CC(0, 97, 0)};
    // In the expected events, kind 20 is a registered and 21 a non-registered parameter, with the
    // number in data1 and the 14-bit value in data2. Selecting a number with 101/100 or 99/98
    // reports nothing; each data message reports the whole value so far. A low byte alone builds
    // on the starting value: 8192 + 10 = 8202 for number 1, but 0 + 10 for number 5. Selecting
    // NRPN 2 after 1 drops the old 9 * 128, so the low byte 4 gives 4, not 1156.
    const struct {
        const char* what;
        std::vector<uint32_t> in;
        std::vector<Out> out;
    } cases[] = {
        {"rpn 0 by 101/100/6", {CC(3, 101, 0), CC(3, 100, 0), CC(3, 6, 12)}, {{20, 3, 0, 1536, 0}}},
        {"rpn 1, lsb only starts from the tuning centre",
         {CC(0, 101, 0), CC(0, 100, 1), CC(0, 38, 10)},
         {{20, 0, 1, 8202, 0}}},
        {"rpn 5, lsb only starts from 0", {CC(0, 101, 0), CC(0, 100, 5), CC(0, 38, 10)}, {{20, 0, 5, 10, 0}}},
        {"increment stops at 16383", up, {{20, 0, 0, 16256, 0}, {20, 0, 0, 16383, 0}, {20, 0, 0, 16383, 0}}},
        {"decrement stops at 0", down, {{20, 0, 5, 0, 0}, {20, 0, 5, 0, 0}}},
        {"data entry before any selection is a controller",
         {CC(2, 6, 40), CC(2, 96, 0)},
         {{176, 2, 6, 40, 0}, {176, 2, 96, 0, 0}}},
        {"nrpn 2*128+3",
         {CC(1, 99, 2), CC(1, 98, 3), CC(1, 6, 1), CC(1, 38, 2)},
         {{21, 1, 259, 128, 0}, {21, 1, 259, 130, 0}}},
        {"a new number restarts the data registers",
         {CC(1, 99, 0), CC(1, 98, 1), CC(1, 6, 9), CC(1, 98, 2), CC(1, 38, 4)},
         {{21, 1, 1, 1152, 0}, {21, 1, 2, 4, 0}}},
        {"bank msb + program", {CC(0, 0, 1), Msg(192, 5)}, {{176, 0, 0, 1, 0}, {192, 0, 1, 5, 0}}},
        {"bank msb and lsb + program",
         {CC(0, 0, 1), CC(0, 32, 3), Msg(192, 5)},
         {{176, 0, 0, 1, 0}, {176, 0, 32, 3, 0}, {192, 0, 131, 5, 0}}},
        {"bank lsb only", {CC(4, 32, 7), Msg(196, 9)}, {{176, 4, 32, 7, 0}, {192, 4, 7, 9, 0}}},
        {"program without bank", {Msg(192, 9)}, {{192, 0, 0, 9, 0}}},
        {"bank of another channel", {CC(1, 0, 3), Msg(192, 9)}, {{176, 1, 0, 3, 0}, {192, 0, 0, 9, 0}}},
        {"note on velocity 0 is a note off",
         {Msg(0x95, 60, 0), Msg(0x95, 60, 100), Msg(0x85, 61, 30)},
         {{128, 5, 60, 0, 29}, {144, 5, 60, 100, 29}, {128, 5, 61, 30, 29}}},
        {"bend ends and centre",
         {Msg(224, 0, 0), Msg(224, 0, 64), Msg(224, 127, 127)},
         {{224, 0, 0, -8192, 0}, {224, 0, 0, 0, 0}, {224, 0, 0, 8191, 0}}},
        {"pressures", {Msg(0xA1, 60, 33), Msg(0xD2, 44)}, {{160, 1, 60, 33, 0}, {208, 2, 44, 0, 0}}},
        {"song position and clock",
         {Msg(242, 5, 2), Msg(248), Msg(250), Msg(252)},
         {{242, 0, 0, 261, 0}, {248, 0, 0, 0, 0}, {250, 0, 0, 0, 0}, {252, 0, 0, 0, 0}}},
        {"other system messages", {Msg(0xF1, 5, 6), Msg(0xF6)}, {{240, 1, 0, 0, 0}, {240, 6, 0, 0, 0}}},
    };
    // A program change carries the bank in data1, made from controllers 0 and 32: 1 * 128 + 3 =
    // 131. The bank messages themselves are still reported, and the bank of one channel does not
    // affect another. Bends are centred by subtracting 8192, and song position bytes 5 and 2 join
    // to 2 * 128 + 5 = 261. Notes carry a duration of 29, other kinds 0. For the remaining system
    // messages the low nibble of the status lands in the channel, so 0xF6 gives 6, and data bytes
    // are dropped.
    for (const auto& c : cases) {
        // A new handler for each case, because a selected parameter or bank would leak into the
        // next sequence.
        TMidiMessageHandler h;
        EXPECT_EQ(Feed(h, c.in), c.out) << c.what;
    }
}

TEST(MidiMessageHandler, TrackingOffAndResetsForgetTheState)
{
    TMidiMessageHandler h;
    // Only parameter folding is switched off: 101, 100 and 6 come through as plain controllers,
    // while the program change still picks up bank 3.
    h.SetParameterTracking(false);
    EXPECT_EQ(Feed(h, {CC(0, 101, 0), CC(0, 100, 0), CC(0, 6, 2), CC(0, 0, 3), Msg(192, 1)}),
              (std::vector<Out>{
                  {176, 0, 101, 0, 0}, {176, 0, 100, 0, 0}, {176, 0, 6, 2, 0}, {176, 0, 0, 3, 0}, {192, 0, 3, 1, 0}}));

    TMidiMessageHandler r;
    Feed(r, {CC(0, 0, 3), CC(0, 101, 0), CC(0, 100, 0), CC(9, 0, 2), CC(9, 99, 0), CC(9, 98, 0)});
    // Channel 0 loses both its bank and its selected parameter, so controller 6 is plain again.
    // Channel 9 keeps bank 2 and NRPN 0, where data entry 2 gives 2 * 128 = 256.
    r.ResetChannel(0);
    EXPECT_EQ(Feed(r, {Msg(192, 1), CC(0, 6, 2), Msg(201, 1), CC(9, 6, 2)}),
              (std::vector<Out>{{192, 0, 0, 1, 0}, {176, 0, 6, 2, 0}, {192, 9, 2, 1, 0}, {21, 9, 0, 256, 0}}));
    r.ResetAllChannels();
    EXPECT_EQ(Feed(r, {Msg(201, 1), CC(9, 6, 2)}), (std::vector<Out>{{192, 9, 0, 1, 0}, {176, 9, 6, 2, 0}}));
}

TEST(MidiMessageHandler, DecodesAStreamWrittenByMidoToMidosValues)
{
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}, &probe) == 0, "python3-mido");
    // Each line: the message's bytes, then kind channel data1 data2 as mido reads them.
    const char* script = R"(import mido, random
random.seed(7)
out = []
for i in range(300):
    ch = random.randrange(16)
    t = random.choice(['note_on', 'note_off', 'polytouch', 'control_change', 'program_change', 'aftertouch', 'pitchwheel'])
    if t == 'note_on': m = mido.Message(t, channel=ch, note=random.randrange(128), velocity=random.randrange(128))
    elif t == 'note_off': m = mido.Message(t, channel=ch, note=random.randrange(128), velocity=random.randrange(128))
    elif t == 'polytouch': m = mido.Message(t, channel=ch, note=random.randrange(128), value=random.randrange(128))
    elif t == 'control_change': m = mido.Message(t, channel=ch, control=random.choice([1, 7, 10, 64, 74, 91, 121]), value=random.randrange(128))
    elif t == 'program_change': m = mido.Message(t, channel=ch, program=random.randrange(128))
    elif t == 'aftertouch': m = mido.Message(t, channel=ch, value=random.randrange(128))
    else: m = mido.Message(t, channel=ch, pitch=random.randrange(-8192, 8192))
    back = mido.parse(m.bytes())
    if back.type == 'note_on' and back.velocity == 0: exp = (128, ch, back.note, 0)
    elif back.type == 'note_on': exp = (144, ch, back.note, back.velocity)
    elif back.type == 'note_off': exp = (128, ch, back.note, back.velocity)
    elif back.type == 'polytouch': exp = (160, ch, back.note, back.value)
    elif back.type == 'control_change': exp = (176, ch, back.control, back.value)
    elif back.type == 'program_change': exp = (192, ch, 0, back.program)
    elif back.type == 'aftertouch': exp = (208, ch, back.value, 0)
    else: exp = (224, ch, 0, back.pitch)
    b = m.bytes() + [0] * (3 - len(m.bytes()))
    out.append(' '.join(map(str, b + list(exp))))
print('\n'.join(out))
)";
    std::string text;
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script}, &text), 0) << text;
    std::istringstream lines(text);
    int s, b1, b2, kind, ch, d1, d2, n = 0;
    TMidiMessageHandler h;
    std::vector<Out> got;
    // Duration is recorded as 0, since mido has no counterpart for the 29 that notes carry.
    h.OnEvent = [&](const TMidiDecodedEvent& e, int32_t) { got.push_back({e.Kind, e.Channel, e.Data1, e.Data2, 0}); };
    while (lines >> s >> b1 >> b2 >> kind >> ch >> d1 >> d2) {
        got.clear();
        h.HandleMessage(Msg(s, b1, b2));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], (Out{kind, ch, d1, d2, 0})) << s << " " << b1 << " " << b2;
        ++n;
    }
    // The loop ends quietly at the first line it cannot parse, so the count proves that every
    // message was compared.
    EXPECT_EQ(n, 300);
}
