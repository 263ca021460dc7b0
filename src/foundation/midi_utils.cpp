/*
 * Builds and splits MIDI messages, converts song positions, names events and controllers, and
 * supplies default records and lookup tables. Most functions are independent and write to their
 * reference arguments. The exceptions are the shared tables and default channel parameters, which
 * stay zero until InitMidiUtils fills them, so it has to run before they are read. The sequencer
 * clock functions also form a sequence: InitSeqClock records where the host starts, and
 * FollowHostClock then measures from there.
 */
#include "foundation/midi_utils.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"

// The first index picks the scaling, the second is the MIDI value from 0 to 127.
std::array<std::array<float, 128>, kMidiValueTableCount> MidiValueTables{};
const std::array<float, 4> UnityGainRecord = {1.0f, 0.0f, 0.0f, 0.0f};
TChannelParamsRecord DefaultChannelParams{};

namespace {

constexpr uint8_t kControlChange = 176;

// The range includes both ends, and the first matching row wins.
struct KindName {
    int32_t first, last;
    const char* shortName;
    const char* longName;
};

// Channel message kinds are listed without their channel bits, so 144 is found but 145 is not.
constexpr KindName kKindNames[] = {
    {0, 0, "SeqNo", "Sequence Number"},
    {1, 1, "Text", "Text"},
    {2, 2, "Copyright", "Copyright Notice"},
    {3, 3, "TrackName", "Track Name"},
    {4, 4, "InstrName", "Instrument Name"},
    {5, 5, "Lyric", "Lyric"},
    {8, 15, "MiscText", "Miscellaneous Text"},
    {20, 20, "RPN", "RPN"},
    {21, 21, "NRPN", "NRPN"},
    {33, 33, "TrkStart", "Track Start"},
    {47, 47, "TrkEnd", "Track End"},
    {81, 81, "Tempo", "Tempo Change"},
    {84, 84, "SMPTE", "SMPTE"},
    {88, 88, "TimeSig", "Time Signature"},
    {89, 89, "KeySig", "Key Signature"},
    {127, 127, "Seq", "Sequencer Specific"},
    {128, 128, "Note Off", "Note Off"},
    {144, 144, "Note On", "Note On"},
    {160, 160, "KeyAft", "Key Aftertouch"},
    {176, 176, "Ctrl", "Controller"},
    {192, 192, "ProgChange", "Program Change"},
    {208, 208, "ChanAft", "Channel Aftertouch"},
    {224, 224, "PitchBend", "Pitch Bend"},
    {240, 240, "SysX", "System Exclusive"},
    {247, 247, "SysXCont", "System Exclusive Continuous"},
    {255, 255, "Meta", "Meta Event"},
};

struct ControllerEntry {
    int32_t index;
    const char* name;
};

// The list is sparse, and a number left out gets an empty name. Entries from 128 up lie beyond the
// MIDI controller range and name values that arrive by other messages. Each index is used
// unchecked to fill the array, so it must stay below kControllerNameCount.
constexpr ControllerEntry kControllerNames[] = {
    {0, "Bank Select"},
    {1, "Mod Wheel Coarse"},
    {2, "Breath Coarse"},
    {4, "Foot Pedal Coarse"},
    {5, "Portamento Coarse"},
    {6, "Data Entry Coarse"},
    {7, "Volume Coarse"},
    {8, "Balance Coarse"},
    {10, "Pan Coarse"},
    {11, "Expression Coarse"},
    {12, "Effect1 Coarse"},
    {13, "Effect2 Coarse"},
    {16, "Slider1"},
    {17, "Slider2"},
    {18, "Slider3"},
    {19, "Slider4"},
    {32, "Bank Select Fine"},
    {33, "Mod Wheel Fine"},
    {34, "Breath Fine"},
    {36, "Foot Fine"},
    {37, "Portamento Fine"},
    {38, "Data Fine"},
    {39, "Volume Fine"},
    {40, "Balance Fine"},
    {42, "Pan Fine"},
    {43, "Expression Fine"},
    {44, "Effect1 Fine"},
    {45, "Effect2 Fine"},
    {64, "Hold On/Off"},
    {65, "Portamento On/Off"},
    {66, "Sustenento On/Off"},
    {67, "Soft Pedal On/Off"},
    {68, "Legato Pedal On/Off"},
    {69, "Hold2 On/Off"},
    {70, "Sound Variation"},
    {71, "Sound Timbre"},
    {72, "Sound Release"},
    {73, "Sound Attack"},
    {74, "Sound Brightness"},
    {75, "Sound Control6"},
    {76, "Sound Control7"},
    {77, "Sound Control8"},
    {78, "Sound Control9"},
    {79, "Sound Control10"},
    {80, "Button1"},
    {81, "Button2"},
    {82, "Button3"},
    {83, "Button4"},
    {91, "Effects Level"},
    {92, "Tremelo Level"},
    {93, "Chorus Level"},
    {94, "Celeste/Detune"},
    {95, "Phaser Level"},
    {96, "Data Button Inc"},
    {97, "Data Button Dec"},
    {98, "NRPN Fine"},
    {99, "NRPN Coarse"},
    {100, "RPN Fine"},
    {101, "RPN Coarse"},
    {120, "All Sound Off"},
    {121, "All Controllers Off"},
    {122, "Local Keyboard On"},
    {123, "All Notes Off"},
    {124, "Omni Mode Off"},
    {125, "Omni Mode On"},
    {126, "Mono Operation"},
    {127, "Poly Operation"},
    {128, "ChanAft"},
    {129, "KeyAft"},
    {130, "PitchBend"},
    {131, "RPN PitchBend Range"},
    {132, "RPN Fine Tune"},
    {133, "RPN Coarse Tune"},
};

// Built once, on the first call (start-up calls FillControllerNames), read-only after.
const std::array<std::string, kControllerNameCount>& ControllerNames()
{
    static const auto names = [] {
        std::array<std::string, kControllerNameCount> n;
        for (const ControllerEntry& c : kControllerNames)
            n[size_t(c.index)] = c.name;
        return n;
    }();
    return names;
}

void MakeParameterMessages(uint8_t numberMsb, uint8_t numberLsb, int32_t number, int32_t value, uint8_t channel,
                           TShortMidiMessage& m0, TShortMidiMessage& m1, TShortMidiMessage& m2, TShortMidiMessage& m3)
{
    constexpr uint8_t kDataEntryMsb = 6, kDataEntryLsb = 38;
    // The parameter number has to reach the receiver before its value, so the four messages must
    // be sent in the order m0 to m3. TMidiMessageHandler relies on the same order when it folds
    // them back into one event.
    MakeControllerPair(numberMsb, numberLsb, channel, number, m0, m1);
    MakeControllerPair(kDataEntryMsb, kDataEntryLsb, channel, value, m2, m3);
}

} // namespace

// Expects 0 to 16383, where both halves fit in seven bits: 8192 gives lsb 0 and msb 64.
void Split14(int16_t value, uint8_t& lsb, uint8_t& msb)
{
    lsb = uint8_t(value % 128);
    msb = uint8_t(value / 128);
}

// The OR equals an addition only while lsb is below 128: lsb 5 and msb 64 give 8197.
uint16_t Join14(uint8_t lsb, uint8_t msb) { return uint16_t(msb * 128 | lsb); }

void PitchBendToBytes(int32_t value, uint8_t& lsb, uint8_t& msb)
{
    constexpr int32_t kCentre = 8192, kHighest = 16383;
    // Bends outside -8192 to 8191 stick at the ends instead of wrapping: 10000 becomes 16383,
    // which is 127 in both bytes.
    Split14(int16_t(std::clamp(value + kCentre, 0, kHighest)), lsb, msb);
}

TShortMidiMessage MakeShortMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    // This is the byte order that DecodeShortMessage reads. The data bytes are not masked, so
    // callers keep them below 128.
    return TShortMidiMessage(status) | TShortMidiMessage(data1) << 8 | TShortMidiMessage(data2) << 16;
}

void MakeControllerPair(uint8_t msbController, uint8_t lsbController, uint8_t channel, int32_t value,
                        TShortMidiMessage& msgMsb, TShortMidiMessage& msgLsb)
{
    // The channel must be 0 to 15; 16 would turn the status into 192, a program change.
    const uint8_t status = uint8_t(kControlChange + channel);
    // The value must lie in 0 to 16383: 300 is sent as 2 and 44.
    msgMsb = MakeShortMessage(status, msbController, uint8_t(value / 128));
    msgLsb = MakeShortMessage(status, lsbController, uint8_t(value % 128));
}

void MakeRpnMessages(int32_t number, int32_t value, uint8_t channel, TShortMidiMessage& m0, TShortMidiMessage& m1,
                     TShortMidiMessage& m2, TShortMidiMessage& m3)
{
    MakeParameterMessages(101, 100, number, value, channel, m0, m1, m2, m3);
}

void MakeNrpnMessages(int32_t number, int32_t value, uint8_t channel, TShortMidiMessage& m0, TShortMidiMessage& m1,
                      TShortMidiMessage& m2, TShortMidiMessage& m3)
{
    MakeParameterMessages(99, 98, number, value, channel, m0, m1, m2, m3);
}

int32_t SongPositionToTicks(int32_t position, int32_t ppq)
{
    constexpr float kQuarterPerClock = 0.041666668f; // 24 MIDI clocks per quarter note
    // One position unit is six MIDI clocks, a sixteenth note, so position 4 at 480 ppq is 480
    // ticks.
    return RoundF(float(position) * 6 * kQuarterPerClock * float(ppq));
}

int32_t TicksToSongPosition(int32_t ticks, int32_t ppq)
{
    // Guards the division; a missing resolution yields position 0.
    if (ppq <= 0) return 0;
    return RoundF(float(ticks) / float(ppq) * 24 / 6);
}

void MidiEventKindName(uint8_t style, int32_t kind, std::string& name)
{
    name = "Unknown";
    // Style 0 picks the short name and 1 the long one; a higher style leaves "Unknown", as does a
    // kind that no row covers.
    if (style > 1) return;
    for (const KindName& k : kKindNames)
        if (kind >= k.first && kind <= k.last) {
            name = style == 0 ? k.shortName : k.longName;
            return;
        }
}

void FillControllerNames() { ControllerNames(); }

void ControllerName(int32_t index, std::string& name)
{
    // An index out of range gives the same empty name as a gap in the table, such as 3.
    if (index < 0 || index >= kControllerNameCount)
        name.clear();
    else
        name = ControllerNames()[size_t(index)];
}

void InitPluginStateRecord(PluginStateRecord& state)
{
    // Everything not set below returns to the record's own defaults, so a used record can be
    // passed in again. Raw is indexed like the controller names, including the extra entries from
    // 130 to 133.
    state = PluginStateRecord();
    auto& v = state.Raw;
    v[7] = 1.0f;         // volume
    v[8] = 0.5f;         // balance
    v[10] = 0.5f;        // pan
    v[11] = 1.0f;        // expression
    v[130] = 0.5f;       // pitch bend centre
    v[131] = 2.0f / 128; // two semitones of bend range
    v[132] = 0.5f;
    v[133] = 0.5f;
    for (int32_t c : {70, 71, 76, 77})
        state.ConversionKind[c] = 1;
    for (int32_t c : {72, 73, 74, 75}) {
        state.ConversionKind[c] = 2;
        state.Converted[c] = 1.0f;
    }
    // Extra must have room for these twelve values, as the copy does not check it.
    constexpr float kExtraDefaults[12] = {1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f, 1.0f};
    std::copy(std::begin(kExtraDefaults), std::end(kExtraDefaults), state.Extra);
}

void InitChannelParamsRecord(TChannelParamsRecord& params)
{
    params.fill(0.0f);
    // The highest index is 28, so the record needs at least 29 entries.
    for (int32_t i : {4, 5, 7, 9, 10, 11, 12, 14, 15, 16, 18, 20, 21, 28})
        params[size_t(i)] = 1.0f;
}

float TrackingFactor(float amount, float value)
{
    constexpr float kTwelfth = 0.083333336f;
    constexpr float kLimit = 12.0f;
    if (amount == 0) return 1.0f;
    // A product of 12 makes r equal to 1. Amount 1 with value 12 gives 0.5, and with value -12
    // gives 2; the two branches meet at 1 when r is 0.
    const float r = amount * kTwelfth * value;
    // The limit applies to the whole divisor here, but only to the added part below, so results
    // run from 1/12 to 13.
    if (r > 0) return 1.0f / std::min(1 + r, kLimit);
    return 1 + std::min(-r, kLimit);
}

void ClearSeqClock(SeqClock& clock) { clock = SeqClock(); }

void InitSeqClock(SeqClock& clock, const THostTransport& host)
{
    clock.Fraction = 0.0f;
    clock.Ticks = 0;
    clock.FollowHost = host.Valid;
    clock.StartPosition = host.Valid ? host.Position : 0.0;
    // Without a valid host position the previous LastPosition is kept.
    if (host.Valid) clock.LastPosition = host.Position;
}

bool FollowHostClock(SeqClock& clock, const THostTransport& host)
{
    constexpr double kTicksPerQuarter = 120.0;
    // A host that stops being valid or jumps backwards ends the following; Ticks keeps its last
    // value, and the caller learns of it from the false result.
    if (host.Valid && host.Position >= clock.LastPosition) {
        // Counting from the start position each time keeps rounding errors from adding up. Start
        // 4.0 and position 4.5 give 60 ticks.
        clock.Ticks = RoundD((host.Position - clock.StartPosition) * kTicksPerQuarter);
        clock.LastPosition = host.Position;
        clock.Fraction = 0.0f;
        return true;
    }
    clock.FollowHost = false;
    return false;
}

float TriangleStep(int32_t value, int32_t period)
{
    // Also keeps the modulo below from dividing by zero.
    if (period <= 0) return 0.0f;
    const int32_t a = value % (2 * period);
    if (a < period) return 2 * float(a) / float(period);
    return 2 * (0.5f - float(a - period) / float(period));
}

void CallValuePair(TValuePairTarget* target, int32_t a, int32_t b)
{
    if (!target || !target->Procedure) return;
    // The request lives on the stack, so the procedure may use the pointer only during the call.
    // Anything it writes there is not read back.
    TValuePairRequest request = {{0, a, b, 0, 0}};
    target->Procedure(&request);
}

namespace fnd {

// Meant for start-up, before other code reads the shared tables, as nothing here locks them.
void InitMidiUtils()
{
    FillControllerNames();
    InitChannelParamsRecord(DefaultChannelParams);
    auto& t = MidiValueTables;
    constexpr float k64 = 1.0f / 64, k127 = 1.0f / 127, k60 = 1.0f / 60, k120 = 1.0f / 120, k11 = 1.0f / 11,
                    k23 = 1.0f / 23;
    constexpr int32_t kPeriods[] = {3, 6, 9, 12};
    for (int32_t i = 0; i < 128; ++i) {
        const size_t n = size_t(i);
        // Centred on 64, this runs from -1 to 63/64, so the top value falls just short of 1.
        t[0][n] = float(i - 64) * k64;
        t[1][n] = float(i) * k127;
        // The divisor is 120, not 127, so values above 120 exceed 1.
        t[2][n] = float(i - 60) * k60;
        t[3][n] = float(i) * k120;
        // Integer division truncates towards zero, so 49 to 71 all give 0; the ends are -5/11 and
        // 5/11.
        t[4][n] = float((i - 60) / 12) * k11;
        // Whole octaves from 0 to 10, so the highest entry is 10/11.
        t[5][n] = float(i / 12) * k11;
        for (size_t p = 0; p < 4; ++p) {
            // The four periods fill tables 6 to 9, and tables 10 to 13 hold the same curves
            // doubled and lowered by 1. Adding a period would run into table 14.
            t[6 + p][n] = TriangleStep(i, kPeriods[p]);
            t[10 + p][n] = t[6 + p][n] * 2 - 1;
        }
        // The position within the octave, from 0 for each C to 1 for each B; the next table does
        // the same over two octaves.
        t[14][n] = float(i % 12) * k11;
        t[15][n] = float(i % 24) * k23;
    }
}

} // namespace fnd
