#pragma once

// The small MIDI toolbox: 14-bit values, RPN/NRPN messages, song positions, display names
// of event kinds and controllers, the step sequencers' clock and the initialisers of records
// that cards keep per MIDI channel.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

// Status, data 1, data 2, 0 as a little-endian word.
using TShortMidiMessage = uint32_t;

inline constexpr int32_t kControllerNameCount = 134;
inline constexpr int32_t kMidiValueTableCount = 16;
inline constexpr int32_t kChannelParamCount = 30;

// The card's MIDI state (one per card, or per channel in multi-channel cards). Controllers are
// indexed like the controller-name table: 0..127 MIDI controllers, then channel pressure, key
// pressure, pitch bend, pitch-bend range, fine tune and coarse tune.
struct PluginStateRecord {
    float KeyPressure[128] = {};
    float Raw[kControllerNameCount] = {};              // values 0..1
    uint8_t ConversionKind[kControllerNameCount] = {}; // curve of each controller
    float Converted[kControllerNameCount] = {};        // values after the curve
    float Extra[12] = {};                              // pitch values of the instrument layers
};

using TChannelParamsRecord = std::array<float, kChannelParamCount>;

// The card framework's view of the song transport.
struct THostTransport {
    double Position = 0.0; // quarter notes
    float TickRate = 0.0f; // ticks per unit of elapsed time
    bool Valid = false;
    float MsPerTick = 0.0f; // milliseconds per tick (60000 / tempo / 120)
};

struct SeqClock {
    double StartPosition = 0.0;
    double LastPosition = 0.0;
    float Fraction = 0.0f;
    int32_t Ticks = 0;
    bool FollowHost = false;
};

// The five-word request of CallValuePair and the record holding the procedure to call.
struct TValuePairRequest {
    int32_t Words[5];
};
struct TValuePairTarget {
    intptr_t Words[4];
    void (*Procedure)(TValuePairRequest* request);
};

extern std::array<std::array<float, 128>, kMidiValueTableCount> MidiValueTables;
extern const std::array<float, 4> UnityGainRecord;
extern TChannelParamsRecord DefaultChannelParams;

void Split14(int16_t value, uint8_t& lsb, uint8_t& msb);
// Kept for its callers: the readers of 14-bit values join them where they decode.
uint16_t Join14(uint8_t lsb, uint8_t msb);
// A signed bend as (LSB, MSB); values past -8192..8191 (the bend lane's top is stored as 8192) give
// the nearest end, never a byte above 127.
void PitchBendToBytes(int32_t value, uint8_t& lsb, uint8_t& msb);
TShortMidiMessage MakeShortMessage(uint8_t status, uint8_t data1, uint8_t data2);
void MakeControllerPair(uint8_t msbController, uint8_t lsbController, uint8_t channel, int32_t value,
                        TShortMidiMessage& msgMsb, TShortMidiMessage& msgLsb);
// The four messages of a parameter number (an RPN or NRPN event's data 1) and its value
// (data 2): number MSB, number LSB, data entry MSB (6), data entry LSB (38).
void MakeRpnMessages(int32_t number, int32_t value, uint8_t channel, TShortMidiMessage& m0, TShortMidiMessage& m1,
                     TShortMidiMessage& m2, TShortMidiMessage& m3);
void MakeNrpnMessages(int32_t number, int32_t value, uint8_t channel, TShortMidiMessage& m0, TShortMidiMessage& m1,
                      TShortMidiMessage& m2, TShortMidiMessage& m3);
// Kept for their callers: the transport converts the song position it follows in place.
int32_t SongPositionToTicks(int32_t position, int32_t ppq);
int32_t TicksToSongPosition(int32_t ticks, int32_t ppq);
void MidiEventKindName(uint8_t style, int32_t kind, std::string& name);
void FillControllerNames();
void ControllerName(int32_t index, std::string& name);
void InitPluginStateRecord(PluginStateRecord& state);
void InitChannelParamsRecord(TChannelParamsRecord& params);
float TrackingFactor(float amount, float value);
void ClearSeqClock(SeqClock& clock);
void InitSeqClock(SeqClock& clock, const THostTransport& host);
// A clock following the host takes the host's position; false, with following ended, once the
// host stops or jumps back.
bool FollowHostClock(SeqClock& clock, const THostTransport& host);
// Every voice sequencer steps its clock at every control tick: inline, the host part aside.
inline void AdvanceSeqClock(SeqClock& clock, const THostTransport& host, bool running, float elapsed)
{
    if (!running) {
        ++clock.Ticks;
        clock.Fraction = 0.0f;
        return;
    }
    if (clock.FollowHost && FollowHostClock(clock, host)) return;
    clock.Fraction = host.TickRate * elapsed + clock.Fraction;
    // Exact truncation: the fast one would hold a whole tick back a step.
    const int32_t n = int32_t(std::trunc(clock.Fraction));
    clock.Fraction -= float(n);
    clock.Ticks += n;
}
float TriangleStep(int32_t value, int32_t period);
void CallValuePair(TValuePairTarget* target, int32_t a, int32_t b);

namespace fnd {
// Fills the process-wide tables and default records once, before any window exists.
void InitMidiUtils();
} // namespace fnd
