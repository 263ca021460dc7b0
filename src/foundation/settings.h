#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/ini_file.h"

// The studio's settings file, "KVSCONFIG.INI" in the configuration folder.
inline constexpr const char* kSettingsFileName = "KVSCONFIG.INI";

// The process-wide settings file; empty until OpenGlobalConfig.
extern std::unique_ptr<plat::IniFile> GlobalConfigFile;

// Opening does not create the file; the first write does.
void OpenGlobalConfig(const std::string& fileName);
void CloseGlobalConfig();

// GUI thread only. Reads give the default when the file is not open, the key is missing or
// the value does not parse; texts are cut to 255 characters. Writes are on disk when they
// return; they do nothing when the file is not open and return false when the file could
// not be written.
std::string IniReadStr(const std::string& section, const std::string& key, const std::string& def);
bool IniReadBool(const std::string& section, const std::string& key, bool def);
int32_t IniReadInt(const std::string& section, const std::string& key, int32_t def);
bool IniWriteStr(const std::string& section, const std::string& key, const std::string& value);
bool IniWriteBool(const std::string& section, const std::string& key, bool value);
bool IniWriteInt(const std::string& section, const std::string& key, int32_t value);
// The same for one integer of another INI file, opened for the one call.
int32_t IniFileReadInt(const std::string& fileName, const std::string& section, const std::string& key, int32_t def);
bool IniFileWriteInt(const std::string& fileName, const std::string& section, const std::string& key, int32_t value);

namespace fnd {

// The settings the application object holds, each in the width its key has in the file (a
// larger number read keeps only the low bits of the field). Member initialisers are the
// defaults.
struct MirelSettings {
    // SEQ
    uint8_t CtrlPrecision = 4;
    uint8_t TempoPrecision = 4;
    uint8_t XZoomValue = 2;
    uint8_t YZoomValue = 11;
    uint8_t CtrlXZoomValue = 2;
    uint8_t CtrlYZoomValue = 11;
    uint8_t TempoXZoomValue = 2;
    uint8_t TempoYZoomValue = 3;
    float WaveXZoomValue = 1;
    float WaveYZoomValue = 1;
    uint8_t NSScrollBy = 4;
    uint8_t CtrlScrollBy = 4;
    uint8_t TempoScrollBy = 4;
    // On unless the user turns it off: a crash must not take the work with it.
    bool Autosave = true;
    uint16_t AutoSaveTime = 7;
    bool AutoSavePowerSafe = false;
    int16_t NumUndos = 50;
    uint8_t TrackHeights = 18;
    uint8_t BarWidths = 18;
    bool RememberEditParams = true;
    float MidiAdjust = 0;
    bool ClearSynthOnNewSong = true;
    bool ClearWTOnNewSong = true;
    bool AlternateParamFonts = false;
    // A question every few minutes would teach the user to answer No.
    bool AutoSavePrompt = false;
    // CPU
    int16_t CpuDlgUpdatePeriod = 250;
    int32_t CpuKnownSpeed = 1000;
    bool CpuUseKnownSpeed = false;
    bool CpuRunTimedTest = false;
    int32_t CPUOverloadRatio = 1500;
    int32_t MaxCPUOverloadedTime = 1000;
    int32_t CPUOverloadPercent = 90;
    bool CPUGuardEnabled = true;
    int32_t CPUOverloadsBeforeArming = 20;
    // FPU
    bool NoErrMsg = false;
    bool NoFPUException = true;
    // Drawing
    bool AllowDoubleBuffering = true;
    bool AllowFade = true;
    uint8_t FadeDirection = 0;
    bool FadeNotes = false;
    uint8_t FadeNotesDirection = 0;
    bool DrawNotesBorder = true;
    // SCD
    int32_t GridSize = 4;
    bool KeepSCDOnTop = true;
    int32_t IOSize = 8;
    bool SCDUseWindowsColors = false;
    // APP
    bool TonekeepQuickBar = true;
    bool ShowHints = true;
    bool ForceDirs = true;
    bool SuspendOnLoad = true;
    // VST
    bool ScanVSTDlls = false;
    std::string VSTProcessOpts = "0100010010";
    // VOICES
    int16_t FxOverrideVoiceCount = -1;
    // ASSOCIATE
    bool ATCMC = true;
    bool ATCMW = true;
    bool ATWBF = true;
    bool ATSCD = true;
    bool ATWAV = false;
    bool ATOTHER = false;
    bool ATMID = false;
    bool ATMP3 = false;
    bool ATOGG = false;
    bool ATAIFF = false;
    bool ATAU = false;
    bool ATSF2 = false;
    // WINDOW, DEBUG
    bool MDIMainWindows = true;
    bool DebugLog = false;
    // SCDCOLORS: background, foreground, wire, feedback wire, critical wire, live wire,
    // selected, unselected, selected text, unselected text, input/output
    uint32_t SCDBkgnd = 0;
    uint32_t SCDFgnd = 12632256;
    uint32_t SCDWire = 16777215;
    uint32_t SCDFbkWire = 255;
    uint32_t SCDCriticalWire = 65535;
    uint32_t SCDLiveWire = 16777215;
    uint32_t SCDSelected = 128;
    uint32_t SCDUnselected = 8421504;
    uint32_t SCDSelectedText = 16777215;
    uint32_t SCDUnselectedText = 16777215;
    uint32_t SCDIO = 0;
    // SCDFONT; style bits 1 bold, 2 italic, 4 underline, 8 strike-out
    std::string SCDFontName = "Arial";
    uint32_t SCDFontColor = 0;
    int32_t SCDFontSize = 8;
    uint8_t SCDFontStyle = 0;
    // AUDIOX: written only; 1 after every load
    int32_t AudioBlockSize = 1;
    // XDIALOGS: -10000 means not placed yet
    int32_t ChooseVstLeft = -10000;
    int32_t ChooseVstTop = -10000;
};

enum class SettingUse : uint8_t { ReadWrite, ReadOnly, WriteOnly };

using SettingField = std::variant<uint8_t MirelSettings::*, int16_t MirelSettings::*, uint16_t MirelSettings::*,
                                  int32_t MirelSettings::*, uint32_t MirelSettings::*, float MirelSettings::*,
                                  bool MirelSettings::*, std::string MirelSettings::*>;

struct SettingKey {
    const char* section;
    const char* key;
    SettingField field;
    SettingUse use = SettingUse::ReadWrite;
};

// Every key of the application object in file order (the order of loading and saving).
extern const std::array<SettingKey, 85> kMirelSettingKeys;

// Defaults, then every readable key with the field's current value as its default.
void LoadSettings(MirelSettings& settings);
// Every writable key; false when the file could not be written.
bool SaveSettings(const MirelSettings& settings);
// Defaults, then the explanatory note and the six default folder entries.
void WriteDefaultPaths(MirelSettings& settings, const std::string& dataFolder);

} // namespace fnd
