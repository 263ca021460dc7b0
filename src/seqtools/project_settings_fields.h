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
    {"cmbInputMode", 0, PsetWidth::U8, 0, 3},
    {"chkSendSync", 1, PsetWidth::Flag, 0, 1},
    {"chkAlwaysStart", 2, PsetWidth::Flag, 0, 1},
    {"chkSongPositionDelay", 3, PsetWidth::Flag, 0, 1},
    {"edtDelay", 4, PsetWidth::U16, 0, 1024},
    {"edtSyncPort", 6, PsetWidth::U16, 1, 16},
    {"chkChaseAll", 8, PsetWidth::Flag, 0, 1},
    {"chkChaseMidi", 9, PsetWidth::Flag, 0, 1},
    {"chkMidiVolume", 10, PsetWidth::Flag, 0, 1},
    {"chkMidiPan", 11, PsetWidth::Flag, 0, 1},
    {"chkMidiProgram", 12, PsetWidth::Flag, 0, 1},
    {"chkChaseSynth", 13, PsetWidth::Flag, 0, 1},
    {"chkSynthVolume", 14, PsetWidth::Flag, 0, 1},
    {"chkSynthPan", 15, PsetWidth::Flag, 0, 1},
    {"chkSynthProgram", 16, PsetWidth::Flag, 0, 1},
    {"chkResetControllers", 17, PsetWidth::Flag, 0, 1},
    {"chkBroadcastMmc", 18, PsetWidth::Flag, 0, 1},
    {"edtMmcUnit", 20, PsetWidth::U16, 0, 32768},
    {"cmbClockSource", 30, PsetWidth::U8, 0, 1},
    {"cmbSmpteFormat", 31, PsetWidth::U8, 0, 3},
    {"edtSmpteOffset", 32, PsetWidth::S32, INT32_MIN, INT32_MAX},
    {"edtSppOffset", 36, PsetWidth::S16, INT16_MIN, INT16_MAX},
    {"edtThruPort", 38, PsetWidth::U16, 1, 16},
    {"cmbThruMode", 40, PsetWidth::U8, 0, 2},
    {"edtThruChannel", 41, PsetWidth::U8, 1, 16},
    {"edtThruTranspose", 42, PsetWidth::S8, -127, 127},
    {"edtThruVelocity", 43, PsetWidth::U8, 0, 255},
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
