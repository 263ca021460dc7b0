/*
 * Checks the MIDI helper functions: 14-bit values, message building, song positions, names,
 * modulation curves, the step sequencer clock and default records. Most tests run a table of
 * inputs with hand-computed results, and one compares the built messages with those of the Python
 * library mido. Controller names, default channel parameters and value tables are global, so the
 * tests call FillControllerNames or fnd::InitMidiUtils before they read them.
 */
#include <array>
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/midi_utils.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

TEST(MidiUtils, FourteenBitValuesAndPitchBend)
{
    const struct {
        int16_t value;
        uint8_t lsb, msb;
    } split[] = {{16383, 127, 127}, {128, 0, 1}, {0, 0, 0}, {8192, 0, 64}};
    for (const auto& c : split) {
        // No row expects 9, so an output that was never written shows up.
        uint8_t lsb = 9, msb = 9;
        // The low seven bits go to lsb and the next seven to msb: 128 gives 0 and 1, 8192 gives 0
        // and 64. Join14 must reverse this.
        Split14(c.value, lsb, msb);
        EXPECT_EQ(lsb, c.lsb) << c.value;
        EXPECT_EQ(msb, c.msb) << c.value;
        EXPECT_EQ(Join14(lsb, msb), uint16_t(c.value));
    }
    // The bend lane stores its top as 8192: it sends the highest bend, as a value past either end.
    const struct {
        int32_t value;
        uint8_t lsb, msb;
    } bend[] = {{-8192, 0, 0}, {8191, 127, 127}, {0, 0, 64}, {8192, 127, 127}, {20000, 127, 127}, {-9000, 0, 0}};
    for (const auto& c : bend) {
        uint8_t lsb = 9, msb = 9;
        // The bend is shifted by 8192 and held within 0 to 16383 before the split. So 0 becomes
        // 8192, bytes 0 and 64, and -9000 ends at 0 instead of wrapping round.
        PitchBendToBytes(c.value, lsb, msb);
        EXPECT_EQ(lsb, c.lsb) << c.value;
        EXPECT_EQ(msb, c.msb) << c.value;
    }
}

TEST(MidiUtils, ParameterNumberMessages)
{
    TShortMidiMessage m[4];
    // The number goes out before the value, as a receiver must know the parameter when the data
    // arrives. The value 256 is 2 * 128 + 0, hence data bytes 2 and 0.
    MakeRpnMessages(0, 256, 0, m[0], m[1], m[2], m[3]);
    EXPECT_EQ(m[0], MakeShortMessage(176, 101, 0));
    EXPECT_EQ(m[1], MakeShortMessage(176, 100, 0));
    EXPECT_EQ(m[2], MakeShortMessage(176, 6, 2));
    EXPECT_EQ(m[3], MakeShortMessage(176, 38, 0));
    EXPECT_EQ(m[2], 0x0206B0u); // status, data 1, data 2 from the low byte up

    // 300 is 2 * 128 + 44 and 129 is 1 * 128 + 1. Channel 15 makes the status 176 + 15 = 191.
    MakeNrpnMessages(300, 129, 15, m[0], m[1], m[2], m[3]);
    EXPECT_EQ(m[0], MakeShortMessage(191, 99, 2));
    EXPECT_EQ(m[1], MakeShortMessage(191, 98, 44));
    EXPECT_EQ(m[2], MakeShortMessage(191, 6, 1));
    EXPECT_EQ(m[3], MakeShortMessage(191, 38, 1));
}

std::string Bytes(TShortMidiMessage m)
{
    // The shift binds tighter than the mask, so each term moves its byte down first and then
    // isolates it.
    return std::to_string(m & 0xff) + " " + std::to_string(m >> 8 & 0xff) + " " + std::to_string(m >> 16 & 0xff);
}

TEST(MidiUtils, MessagesMatchAnIndependentEncoder)
{
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}, &probe) == 0, "python3-mido");
    const char* script = R"(import mido
msgs = [mido.Message('control_change', channel=3, control=c, value=v) for c, v in ((101, 0), (100, 5), (6, 2), (38, 1))]
msgs += [mido.Message('pitchwheel', channel=0, pitch=p) for p in (-8192, 8191, 0, 1000)]
msgs += [mido.Message('songpos', pos=300)]
print('|'.join(' '.join(str(b) for b in m.bytes()) for m in msgs))
)";
    std::string expected;
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script}, &expected), 0) << expected;

    std::string ours;
    TShortMidiMessage m[4];
    // Matches the script's first four messages: parameter 5 on channel 3, with 257 = 2 * 128 + 1
    // as its value.
    MakeRpnMessages(5, 257, 3, m[0], m[1], m[2], m[3]);
    for (TShortMidiMessage x : m)
        ours += Bytes(x) + "|";
    // The order has to follow the script, as the two outputs are compared as single strings.
    for (int16_t bend : {-8192, 8191, 0, 1000}) {
        uint8_t lsb, msb;
        PitchBendToBytes(bend, lsb, msb);
        ours += Bytes(MakeShortMessage(224, lsb, msb)) + "|";
    }
    uint8_t lsb, msb;
    Split14(300, lsb, msb);
    // The last message ends with a line break instead of the separator, because Python's print
    // adds one.
    ours += Bytes(MakeShortMessage(242, lsb, msb)) + "\n";
    EXPECT_EQ(ours, expected);
}

TEST(MidiUtils, SongPositionsAndTicks)
{
    const struct {
        int32_t position, ppq, ticks;
    } cases[] = {{4, 96, 96}, {1, 96, 24}, {10, 480, 1200}, {0, 96, 0}};
    // A song position counts sixteenth notes, a quarter of a beat each: 10 * 480 / 4 = 1200 ticks.
    // The table holds exact multiples, so both directions agree.
    for (const auto& c : cases) {
        EXPECT_EQ(SongPositionToTicks(c.position, c.ppq), c.ticks) << c.position;
        EXPECT_EQ(TicksToSongPosition(c.ticks, c.ppq), c.position) << c.ticks;
    }
    // A resolution of 0 yields 0 instead of a division by zero.
    EXPECT_EQ(TicksToSongPosition(96, 0), 0);
}

TEST(MidiUtils, EventAndControllerNames)
{
    const struct {
        uint8_t style;
        int32_t kind;
        const char* name;
    } kinds[] = {
        {0, 144, "Note On"}, {1, 81, "Tempo Change"}, {0, 12, "MiscText"}, {1, 20, "RPN"},
        {0, 6, "Unknown"},   {1, 242, "Unknown"},     {2, 144, "Unknown"}, {1, 247, "System Exclusive Continuous"},
        {0, -1, "Unknown"},  {0, 255, "Meta"}};
    for (const auto& c : kinds) {
        // The placeholder shows that the function replaces the string even when the answer is
        // "Unknown".
        std::string name = "x";
        MidiEventKindName(c.style, c.kind, name);
        EXPECT_EQ(name, c.name) << int(c.style) << " " << c.kind;
    }
    // ControllerName reads the table filled here. An index with no name, or one outside the table
    // such as -1, gives an empty string.
    FillControllerNames();
    const struct {
        int32_t index;
        const char* name;
    } controllers[] = {{0, "Bank Select"},       {3, ""},   {66, "Sustenento On/Off"},
                       {133, "RPN Coarse Tune"}, {134, ""}, {-1, ""}};
    for (const auto& c : controllers) {
        std::string name = "x";
        ControllerName(c.index, name);
        EXPECT_EQ(name, c.name) << c.index;
    }
}

TEST(MidiUtils, TriangleStepsAndTrackingFactors)
{
    const struct {
        int32_t value, period;
        float expected;
    } steps[] = {{0, 3, 0.0f},     {1, 3, 2.0f / 3},  {2, 3, 4.0f / 3}, {3, 3, 1.0f},
                 {4, 3, 1.0f / 3}, {5, 3, -1.0f / 3}, {6, 3, 0.0f},     {0, 0, 0.0f}};
    // With period 3 the curve climbs to 4/3 at value 2 and falls to -1/3 at value 5, so callers
    // cannot count on a range of 0 to 1. Period 0 gives 0.
    for (const auto& c : steps)
        EXPECT_NEAR(TriangleStep(c.value, c.period), c.expected, 1e-6f) << c.value << "/" << c.period;

    const struct {
        float amount, value, expected;
    } tracking[] = {{0, 5, 1}, {12, 1, 0.5f}, {1, 1000, 1.0f / 12}, {-12, 1, 2}, {-1, 1000, 13}};
    // An amount of 0 leaves the factor at 1; positive amounts lower it and negative ones raise it.
    // Amounts 12 and -12 give the reciprocals 0.5 and 2, but at value 1000 the results are 1/12
    // and 13, so the two sides are not mirror images.
    for (const auto& c : tracking)
        EXPECT_NEAR(TrackingFactor(c.amount, c.value), c.expected, 1e-6f) << c.amount << " " << c.value;
}

TEST(MidiUtils, StepSequencerClock)
{
    THostTransport host{10.0, 2.0f, true};
    SeqClock clock;
    InitSeqClock(clock, host);
    EXPECT_TRUE(clock.FollowHost);
    host.Position = 12.5;
    AdvanceSeqClock(clock, host, true, 1.0f);
    // While following the host, ticks come from the distance to the start position, 120 to the
    // unit: (12.5 - 10.0) * 120 = 300. The elapsed amount of 1.0 plays no part.
    EXPECT_EQ(clock.Ticks, 300);

    host.Position = 12.0; // the host went back: the clock runs free from here
    // Running free, each unit of the last argument counts two ticks here: 1.25 adds 2.5, giving
    // 302 and a fraction of 0.5. The next 0.25 adds 0.5, which completes tick 303. Without the
    // kept fraction, slow steps would lose time.
    AdvanceSeqClock(clock, host, true, 1.25f);
    EXPECT_FALSE(clock.FollowHost);
    EXPECT_EQ(clock.Ticks, 302);
    EXPECT_FLOAT_EQ(clock.Fraction, 0.5f);
    AdvanceSeqClock(clock, host, true, 0.25f);
    EXPECT_EQ(clock.Ticks, 303);
    EXPECT_FLOAT_EQ(clock.Fraction, 0.0f);

    // With the flag false, the call adds exactly one tick, although 5.0 at the rate above would
    // make ten.
    AdvanceSeqClock(clock, host, false, 5.0f);
    EXPECT_EQ(clock.Ticks, 304);

    InitSeqClock(clock, THostTransport{});
    EXPECT_FALSE(clock.FollowHost);
    EXPECT_EQ(clock.StartPosition, 0.0);
    ClearSeqClock(clock);
    EXPECT_EQ(clock.Ticks, 0);
}

TEST(MidiUtils, RecordDefaults)
{
    PluginStateRecord state;
    // A stray value that the initializer has to reset to 0.
    state.Raw[1] = 0.3f;
    InitPluginStateRecord(state);
    EXPECT_EQ(state.Raw[1], 0.0f);
    EXPECT_EQ(state.Raw[7], 1.0f);
    EXPECT_EQ(state.Raw[10], 0.5f);
    EXPECT_EQ(state.Raw[131], 0.015625f);
    EXPECT_EQ(state.ConversionKind[70], 1);
    EXPECT_EQ(state.ConversionKind[73], 2);
    EXPECT_EQ(state.Converted[73], 1.0f);
    EXPECT_EQ(state.Converted[70], 0.0f);
    EXPECT_EQ(state.Extra[8], 2.0f);

    fnd::InitMidiUtils();
    // The total guards against extra ones in slots the single checks do not look at.
    int ones = 0;
    for (float v : DefaultChannelParams)
        ones += v == 1.0f;
    EXPECT_EQ(ones, 14);
    EXPECT_EQ(DefaultChannelParams[28], 1.0f);
    EXPECT_EQ(DefaultChannelParams[0], 0.0f);

    const struct {
        int table, index;
        float expected;
    } tables[] = {{0, 0, -1.0f},       {0, 127, 63.0f / 64}, {1, 127, 1.0f},   {4, 50, 0.0f},
                  {4, 48, -1.0f / 11}, {5, 127, 10.0f / 11}, {6, 4, 1.0f / 3}, {10, 4, -1.0f / 3},
                  {14, 13, 1.0f / 11}, {15, 47, 1.0f}};
    // Table 0 fits (index - 64) / 64, so index 0 gives -1 and 127 only 63/64, while table 1
    // reaches a full 1 at 127.
    for (const auto& c : tables)
        EXPECT_NEAR(MidiValueTables[size_t(c.table)][size_t(c.index)], c.expected, 1e-6f) << c.table << " " << c.index;
}

TEST(MidiUtils, ChannelParamsDefaultsOverwriteAnyOldValues)
{
    TChannelParamsRecord params;
    // A value that is no default, so any slot the initializer skipped fails the loop below.
    params.fill(-7.5f);
    InitChannelParamsRecord(params);
    const std::set<size_t> ones = {4, 5, 7, 9, 10, 11, 12, 14, 15, 16, 18, 20, 21, 28};
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_EQ(params[i], ones.count(i) ? 1.0f : 0.0f) << i;
    fnd::InitMidiUtils();
    // The global defaults must be the same record, so both ways of getting them stay
    // interchangeable.
    EXPECT_EQ(DefaultChannelParams, params);
    EXPECT_EQ(UnityGainRecord, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(MidiUtils, ValuePairs)
{
    // Static because the handler is a lambda without captures, and such a lambda can still use a
    // static local.
    static TValuePairRequest seen;
    TValuePairTarget target{{0, 0, 0, 0}, [](TValuePairRequest* r) { seen = *r; }};
    CallValuePair(&target, 5, 0x403C90);
    // The two arguments arrive in words 1 and 2 of the request, in call order.
    EXPECT_EQ(seen.Words[0], 0);
    EXPECT_EQ(seen.Words[1], 5);
    EXPECT_EQ(seen.Words[2], 0x403C90);
    // A null target is accepted and the call simply returns.
    CallValuePair(nullptr, 1, 2);
}

} // namespace
