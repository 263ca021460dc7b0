#pragma once

// The controls of the project-settings dialog and the record fields behind them.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/stream_helpers.h"

namespace tools {

enum class PsetWidth : uint8_t { Flag, U8, S8, U16, S16, S32 };

struct PsetControl {
    const char* Name; // the control's object name
    int Offset;
    PsetWidth Width;
    int32_t Min, Max;
};

enum PsetIndex : int {
    psInputMode,
    psSendSync,
    psAlwaysStart,
    psSongPositionDelay,
    psDelay,
    psSyncPort,
    psChaseAll,
    psChaseMidi,
    psMidiVolume,
    psMidiPan,
    psMidiProgram,
    psChaseSynth,
    psSynthVolume,
    psSynthPan,
    psSynthProgram,
    psResetControllers,
    psBroadcastMmc,
    psMmcUnit,
    psClockSource,
    psSmpteFormat,
    psSmpteOffset,
    psSppOffset,
    psThruPort,
    psThruMode,
    psThruChannel,
    psThruTranspose,
    psThruVelocity,
    psCount
};

inline constexpr std::array<PsetControl, psCount> kPsetControls{{
    {"cmbInputMode", kPsMidiInMode, PsetWidth::U8, 0, 3},
    {"chkSendSync", kPsSendSync, PsetWidth::Flag, 0, 1},
    {"chkAlwaysStart", kPsStartInsteadOfContinue, PsetWidth::Flag, 0, 1},
    {"chkSongPositionDelay", kPsSongPositionWithDelay, PsetWidth::Flag, 0, 1},
    {"edtDelay", kPsLocalDelay, PsetWidth::U16, 0, 1024},
    {"edtSyncPort", kPsSyncPort, PsetWidth::U16, 1, 16},
    {"chkChaseAll", kPsChaseEverything, PsetWidth::Flag, 0, 1},
    {"chkChaseMidi", kPsChaseMidi, PsetWidth::Flag, 0, 1},
    {"chkMidiVolume", kPsMidiVolume, PsetWidth::Flag, 0, 1},
    {"chkMidiPan", kPsMidiPan, PsetWidth::Flag, 0, 1},
    {"chkMidiProgram", kPsMidiProgram, PsetWidth::Flag, 0, 1},
    {"chkChaseSynth", kPsChaseSynth, PsetWidth::Flag, 0, 1},
    {"chkSynthVolume", kPsSynthVolume, PsetWidth::Flag, 0, 1},
    {"chkSynthPan", kPsSynthPan, PsetWidth::Flag, 0, 1},
    {"chkSynthProgram", kPsSynthProgram, PsetWidth::Flag, 0, 1},
    {"chkResetControllers", kPsResetControllers, PsetWidth::Flag, 0, 1},
    {"chkBroadcastMmc", kPsBroadcastMmc, PsetWidth::Flag, 0, 1},
    {"edtMmcUnit", kPsMmcUnit, PsetWidth::U16, 0, 32768},
    {"cmbClockSource", kPsClockSource, PsetWidth::U8, 0, 1},
    {"cmbSmpteFormat", kPsSmpteFormat, PsetWidth::U8, 0, 3},
    {"edtSmpteOffset", kPsSmpteOffset, PsetWidth::S32, INT32_MIN, INT32_MAX},
    {"edtSppOffset", kPsSongPositionOffset, PsetWidth::S16, INT16_MIN, INT16_MAX},
    {"edtThruPort", kPsEchoPort, PsetWidth::U16, 1, 16},
    {"cmbThruMode", kPsMidiThru, PsetWidth::U8, 0, 2},
    {"edtThruChannel", kPsEchoChannel, PsetWidth::U8, 1, 16},
    {"edtThruTranspose", kPsEchoTranspose, PsetWidth::S8, -127, 127},
    {"edtThruVelocity", kPsEchoVelocity, PsetWidth::U8, 0, 255},
}};

using PsetValues = std::array<int32_t, psCount>;

PsetValues LoadPsetControls(const TProjectSettings& record);
// Each value cut to its field's width; a clock source above 1 is stored as 0.
void StorePsetControls(const PsetValues& values, TProjectSettings& record);

// What the dialog's buttons do, without the widgets: the shown values, and the song's record
// written only by Ok.
class ProjectSettingsModel {
public:
    ProjectSettingsModel(TProjectSettings& record, std::string defaultFile);
    void Ok() { StorePsetControls(Values, record_); }
    // The record saved as default takes the song's bytes the dialog does not show.
    bool SetAsDefault() const;
    void LoadDefault();
    void Original();

    PsetValues Values;

private:
    TProjectSettings& record_;
    std::string defaultFile_;
};

} // namespace tools
