#pragma once

// Where the Melodrum card keeps its parameters, and the commands of its "Cmd" menu. The card
// class itself stays in its source file; the rack makes it through MelodrumRizudUdivMain.

#include <cstdint>
#include <string>

#include "sampler/multi_channel_synth.h"

struct TMenuItemModel;

namespace smp {

inline constexpr int32_t kMelodrumParamCount = 1075;
inline constexpr int32_t kFirstChannelParam = 38;
inline constexpr int32_t kChannelParams = 42;
inline constexpr int32_t kFirstFXParam = 710;
// "OutIdx" of channels 1-16 from here, then "KeyAdd", then "GainEx".
inline constexpr int32_t kFirstExtraParam = 1025;
inline constexpr int32_t kDistVolTrackAmt = 1073;
inline constexpr int32_t kDrumChannel = 9;

// A channel's parameters by their offset in its group.
enum class ChannelOffset : int32_t {
    Vol = 0,
    Pan,
    Bank,
    IsPerc,
    Patch,
    Crs,
    Fn,
    VolEnvAtk,
    VolEnvDcy,
    VolEnvSus,
    VolEnvRls,
    ModEnvAtk,
    ModEnvDcy,
    ModEnvSus,
    ModEnvRls,
    FltC,
    FltQ,
    ModFltEnv,
    ModFrq,
    ModAmt,
    ModHold,
    ModModDepth,
    ModModPitch,
    ModModPan,
    ModModVol,
    ModModCutoff,
    StartSample,
    PortaTime,
    MaxVoices,
    Legato,
    KeyToVolume,
    KeyToSpeed,
    VelToSpeed,
    ReverbAmt,
    ChorusAmt,
    DelayAmt,
    DistAmt,
    PhaserAmt,
    XFilterAmt,
    FilterType,
    BendCrs,
    BendFine,
};
static_assert(int32_t(ChannelOffset::BendFine) + 1 == kChannelParams);

constexpr int32_t ChannelParam(int32_t Channel, int32_t Offset)
{
    return kFirstChannelParam + kChannelParams * Channel + Offset;
}
constexpr int32_t ChannelParam(int32_t Channel, ChannelOffset Offset) { return ChannelParam(Channel, int32_t(Offset)); }
// Kept for its callers: the index of a channel's output port parameter.
constexpr int32_t OutputPortParam(int32_t Channel) { return kFirstExtraParam + Channel; }
// Kept for its callers: the index of a channel's key offset parameter.
constexpr int32_t KeyAddParam(int32_t Channel) { return kFirstExtraParam + kMidiChannels + Channel; }
// Kept for its callers: the index of a channel's extra gain parameter.
constexpr int32_t GainExParam(int32_t Channel) { return kFirstExtraParam + 2 * kMidiChannels + Channel; }

// "Reset Channel" n: the channel's group and its three extra parameters back to their defaults.
void ResetMelodrumChannel(TMIDIMultiChannelSynth& Card, int32_t Channel);
// "Reset Globals": the global parameters back to their defaults.
void ResetMelodrumGlobals(TMIDIMultiChannelSynth& Card);
// The items of the "Cmd" menu: "Reset All Channels", "Reset Channel" with "1".."16", "Reset Globals".
void FillMelodrumCommands(TMIDIMultiChannelSynth& Card, TMenuItemModel& Menu);
// Shows the card's editor with the page of a channel (0-15) open.
void ShowMelodrumChannel(TMIDIMultiChannelSynth& Card, int32_t Channel);

} // namespace smp
