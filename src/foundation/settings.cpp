/*
 * Keeps the one open settings file and moves values between it and callers or a MirelSettings
 * record. The Ini functions handle single keys through GlobalConfigFile, while LoadSettings and
 * SaveSettings walk kMirelSettingKeys and let std::visit pick the reader or writer that matches
 * each field's type. Loading resets the record first, because the readers use the field's current
 * value as the default. OpenGlobalConfig has to run before anything reaches the disk; until then
 * reads give defaults and writes report success.
 */
#include "foundation/settings.h"

#include <type_traits>

#include "platform/log.h"

std::unique_ptr<plat::IniFile> GlobalConfigFile;

namespace {

constexpr size_t kMaxShortText = 255;

// Passes the result through so a write can be wrapped in an expression; a failure is logged with
// its section and key.
bool Written(bool ok, const std::string& section, const std::string& key)
{
    if (!ok) plat::LogLine("settings: could not write " + section + "/" + key);
    return ok;
}

} // namespace

void OpenGlobalConfig(const std::string& fileName)
{
    // Lets go of the old file before the new one is constructed; the assignment below would
    // otherwise build the new object while the old one still existed.
    CloseGlobalConfig();
    GlobalConfigFile = std::make_unique<plat::IniFile>(fileName);
}

// Every write already reached the disk, so closing only lets go.
void CloseGlobalConfig() { GlobalConfigFile.reset(); }

std::string IniReadStr(const std::string& section, const std::string& key, const std::string& def)
{
    if (!GlobalConfigFile) return def;
    // An over-long text is cut by bytes, so a 300-byte value comes back as its first 255. The
    // default goes through the same cut here, but not on the path without a file.
    return GlobalConfigFile->ReadString(section, key, def).substr(0, kMaxShortText);
}

bool IniReadBool(const std::string& section, const std::string& key, bool def)
{
    return GlobalConfigFile ? GlobalConfigFile->ReadBool(section, key, def) : def;
}

int32_t IniReadInt(const std::string& section, const std::string& key, int32_t def)
{
    return GlobalConfigFile ? GlobalConfigFile->ReadInteger(section, key, def) : def;
}

bool IniWriteStr(const std::string& section, const std::string& key, const std::string& value)
{
    // With no file open the left side is true and nothing is written, so true means "no write
    // failed", not "the value is stored".
    return !GlobalConfigFile || Written(GlobalConfigFile->WriteString(section, key, value), section, key);
}

bool IniWriteBool(const std::string& section, const std::string& key, bool value)
{
    return !GlobalConfigFile || Written(GlobalConfigFile->WriteBool(section, key, value), section, key);
}

bool IniWriteInt(const std::string& section, const std::string& key, int32_t value)
{
    return !GlobalConfigFile || Written(GlobalConfigFile->WriteInteger(section, key, value), section, key);
}

int32_t IniFileReadInt(const std::string& fileName, const std::string& section, const std::string& key, int32_t def)
{
    return plat::IniFile(fileName).ReadInteger(section, key, def);
}

bool IniFileWriteInt(const std::string& fileName, const std::string& section, const std::string& key, int32_t value)
{
    // The file object lives only for this expression, and GlobalConfigFile is neither used nor
    // changed. The log line names the section and key, not the file.
    return Written(plat::IniFile(fileName).WriteInteger(section, key, value), section, key);
}

namespace fnd {

using S = MirelSettings;

// Section and key are the names stored in users' files, so changing one makes the old value
// unreachable and the default return. The member pointer's type selects the variant alternative
// and with it the text form in the file. The row count must match here and in the header: too many
// rows fail to compile, but too few compile and leave entries with null names at the end.
const std::array<SettingKey, 85> kMirelSettingKeys = {{
    {"SEQ", "CTRLPRECISION", &S::CtrlPrecision},
    {"SEQ", "TEMPOPRECISION", &S::TempoPrecision},
    {"SEQ", "XZoomValue", &S::XZoomValue},
    {"SEQ", "YZoomValue", &S::YZoomValue},
    {"SEQ", "CtrlXZoomValue", &S::CtrlXZoomValue},
    {"SEQ", "CtrlYZoomValue", &S::CtrlYZoomValue},
    {"SEQ", "TempoXZoomValue", &S::TempoXZoomValue},
    {"SEQ", "TempoYZoomValue", &S::TempoYZoomValue},
    {"SEQ", "WaveXZoomValue", &S::WaveXZoomValue},
    {"SEQ", "WaveYZoomValue", &S::WaveYZoomValue},
    {"SEQ", "NSScrollBy", &S::NSScrollBy},
    {"SEQ", "CtrlScrollBy", &S::CtrlScrollBy},
    {"SEQ", "TempoScrollBy", &S::TempoScrollBy},
    {"SEQ", "Autosave", &S::Autosave},
    {"SEQ", "AutoSaveTime", &S::AutoSaveTime},
    {"SEQ", "AutoSavePowerSafe", &S::AutoSavePowerSafe},
    {"SEQ", "NumUndos", &S::NumUndos},
    {"SEQ", "TrackHeights", &S::TrackHeights},
    {"SEQ", "BarWidths", &S::BarWidths},
    {"SEQ", "RememberEditParams", &S::RememberEditParams},
    {"SEQ", "xmidiadjust", &S::MidiAdjust},
    {"SEQ", "xClearSynthOnNewSong", &S::ClearSynthOnNewSong},
    {"SEQ", "xClearWTOnNewSong", &S::ClearWTOnNewSong},
    {"SEQ", "xAlternateParamFonts", &S::AlternateParamFonts},
    {"SEQ", "xAutoSavePrompt", &S::AutoSavePrompt},
    {"CPU", "cpuDlgUpdatePeriod", &S::CpuDlgUpdatePeriod},
    {"CPU", "cpuKnownSpeed", &S::CpuKnownSpeed},
    {"CPU", "cpuUseKnownSpeed", &S::CpuUseKnownSpeed},
    {"CPU", "cpuRunTimedTest", &S::CpuRunTimedTest},
    {"CPU", "CPUOverloadRatio", &S::CPUOverloadRatio},
    {"CPU", "MaxCPUOverloadedTime", &S::MaxCPUOverloadedTime},
    {"CPU", "CPUOverloadPercent", &S::CPUOverloadPercent},
    {"CPU", "CPUGuardEnabled", &S::CPUGuardEnabled},
    {"CPU", "CPUOverloadsBeforeArming", &S::CPUOverloadsBeforeArming},
    {"FPU", "xNoErrMsg", &S::NoErrMsg},
    {"FPU", "xNoFPUException", &S::NoFPUException},
    {"GDI", "AllowDoubleBuffering", &S::AllowDoubleBuffering},
    {"GDI", "xAllowFade", &S::AllowFade},
    {"GDI", "xFadeDirection", &S::FadeDirection},
    {"GDI", "xFadeNotes", &S::FadeNotes},
    {"GDI", "xFadeNotesDirection", &S::FadeNotesDirection},
    {"GDI", "xDrawNotesBorder", &S::DrawNotesBorder},
    {"SCD", "GridSize", &S::GridSize},
    {"SCD", "fKeepSCDOnTop", &S::KeepSCDOnTop},
    {"SCD", "IOSIZE", &S::IOSize},
    {"SCD", "SCDUSEWINDOWSCOLORS", &S::SCDUseWindowsColors},
    {"APP", "xTonekeepQuickBar", &S::TonekeepQuickBar},
    {"APP", "SHOWHINTS", &S::ShowHints},
    {"APP", "fForceDirs", &S::ForceDirs},
    {"APP", "xSuspendOnLoad", &S::SuspendOnLoad},
    {"VST", "SCANVSTDLLS", &S::ScanVSTDlls},
    {"VST", "XVSTPROCESSOPTS", &S::VSTProcessOpts, SettingUse::ReadOnly},
    {"VOICES", "fxOverrideVoiceCount", &S::FxOverrideVoiceCount},
    {"ASSOCIATE", "xATCMC", &S::ATCMC},
    {"ASSOCIATE", "xATCMW", &S::ATCMW},
    {"ASSOCIATE", "xATWBF", &S::ATWBF},
    {"ASSOCIATE", "xATSCD", &S::ATSCD},
    {"ASSOCIATE", "xATWAV", &S::ATWAV},
    {"ASSOCIATE", "xATOTHER", &S::ATOTHER},
    {"ASSOCIATE", "xATMID", &S::ATMID},
    {"ASSOCIATE", "xATMP3", &S::ATMP3},
    {"ASSOCIATE", "xATOGG", &S::ATOGG},
    {"ASSOCIATE", "xATAIFF", &S::ATAIFF},
    {"ASSOCIATE", "xATAU", &S::ATAU},
    {"ASSOCIATE", "xATSF2", &S::ATSF2},
    {"WINDOW", "MDIMainWindows", &S::MDIMainWindows},
    {"DEBUG", "DEBUGLOG", &S::DebugLog},
    {"SCDCOLORS", "BKGND", &S::SCDBkgnd},
    {"SCDCOLORS", "FGND", &S::SCDFgnd},
    {"SCDCOLORS", "WIRE", &S::SCDWire},
    {"SCDCOLORS", "FBKWIRE", &S::SCDFbkWire},
    {"SCDCOLORS", "CRITICALWIRE", &S::SCDCriticalWire},
    {"SCDCOLORS", "LIVEWIRE", &S::SCDLiveWire},
    {"SCDCOLORS", "SELECTED", &S::SCDSelected},
    {"SCDCOLORS", "UNSELECTED", &S::SCDUnselected},
    {"SCDCOLORS", "SELECTEDTEXT", &S::SCDSelectedText},
    {"SCDCOLORS", "UNSELECTEDTEXT", &S::SCDUnselectedText},
    {"SCDCOLORS", "IO", &S::SCDIO},
    {"SCDFONT", "NAME", &S::SCDFontName},
    {"SCDFONT", "COLOR", &S::SCDFontColor},
    {"SCDFONT", "SIZE", &S::SCDFontSize},
    {"SCDFONT", "STYLE", &S::SCDFontStyle},
    {"AUDIOX", "AudioBlockSize", &S::AudioBlockSize, SettingUse::WriteOnly},
    {"XDIALOGS", "ChooseVstLeft", &S::ChooseVstLeft},
    {"XDIALOGS", "ChooseVstTop", &S::ChooseVstTop},
}};

namespace {

// One field from the file, its current value being the default. Integers keep the low
// bits of their field; floats are kept as text and a non-number keeps the default.
struct ReadField {
    const plat::IniFile& ini;
    const SettingKey& k;
    MirelSettings& s;

    void operator()(bool S::*f) const { s.*f = ini.ReadBool(k.section, k.key, s.*f); }
    // The default travels as text as well: a missing key returns the formatted current value,
    // which is parsed back. The field is assigned only when parsing succeeds.
    void operator()(float S::*f) const
    {
        double v;
        if (plat::IniFile::ParseFloat(ini.ReadString(k.section, k.key, plat::IniFile::FormatFloat(s.*f)), v))
            s.*f = float(v);
    }
    void operator()(std::string S::*f) const { s.*f = ini.ReadString(k.section, k.key, s.*f).substr(0, kMaxShortText); }
    // Takes the integer fields only, since bool, float and std::string match the overloads above
    // exactly. A uint8_t field given 300 from the file ends up as 44 (300 - 256).
    template <typename T> void operator()(T S::*f) const
    {
        s.*f = static_cast<T>(ini.ReadInteger(k.section, k.key, static_cast<int32_t>(s.*f)));
    }
};

// The counterpart of ReadField: each overload must write the form that ReadField's overload for
// the same type reads. Returns whether the write succeeded.
struct WriteField {
    plat::IniFile& ini;
    const SettingKey& k;
    const MirelSettings& s;

    bool operator()(bool S::*f) const { return ini.WriteBool(k.section, k.key, s.*f); }
    bool operator()(float S::*f) const { return ini.WriteFloat(k.section, k.key, s.*f); }
    bool operator()(std::string S::*f) const { return ini.WriteString(k.section, k.key, s.*f); }
    template <typename T> bool operator()(T S::*f) const
    {
        // A uint32_t above 2147483647 is stored as a negative number, for example 4294967295 as
        // -1. The cast in ReadField turns it back into the same value.
        return ini.WriteInteger(k.section, k.key, static_cast<int32_t>(s.*f));
    }
};

} // namespace

// Everything previously in the record is lost, even with no file open. Without the reset, a key
// missing from the file would keep the value of an earlier load.
void LoadSettings(MirelSettings& settings)
{
    settings = MirelSettings{};
    if (!GlobalConfigFile) return;
    for (const SettingKey& k : kMirelSettingKeys)
        if (k.use != SettingUse::WriteOnly) std::visit(ReadField{*GlobalConfigFile, k, settings}, k.field);
    // The key is write-only, so the loop skips it and whatever the file holds for it has no
    // effect.
    settings.AudioBlockSize = 1;
}

bool SaveSettings(const MirelSettings& settings)
{
    if (!GlobalConfigFile) return true;
    // Groups the writes of the whole table on the one file object; its End() result counts towards
    // the return value.
    plat::IniFile::Batch batch(*GlobalConfigFile);
    // Each write stands to the left of "&& ok", so one failed key does not stop the rest from
    // being tried, yet ok stays false afterwards.
    bool ok = true;
    for (const SettingKey& k : kMirelSettingKeys)
        if (k.use != SettingUse::ReadOnly)
            ok = Written(std::visit(WriteField{*GlobalConfigFile, k, settings}, k.field), k.section, k.key) && ok;
    // End() stands first so that it runs even when ok is already false; the other order would skip
    // it after a failed key.
    return batch.End() && ok;
}

// Resets the record in memory but does not store its fields; only the note and the folder entries
// go to the file. SaveSettings is what writes the fields.
void WriteDefaultPaths(MirelSettings& settings, const std::string& dataFolder)
{
    settings = MirelSettings{};
    if (!GlobalConfigFile) return;
    // The IniWriteStr calls below go through the same GlobalConfigFile object that this batch was
    // opened on.
    plat::IniFile::Batch batch(*GlobalConfigFile);
    IniWriteStr("PLEASE NOTE", "THESE SETTINGS", "Can be modified by hand , but it is better to delete this file ,");
    IniWriteStr("PLEASE NOTE", "AND RESTART", "the application . This will reset everything to default state .");
    // Folder names are appended directly, so dataFolder must end with a separator: "D:/Data/"
    // gives "D:/Data/Projects", while "D:/Data" would give "D:/DataProjects".
    IniWriteStr("PATHS", "PROJECTPATH", dataFolder + "Projects");
    IniWriteStr("PATHS", "SYNTHCONFIGPATH", dataFolder + "SynthConfig");
    IniWriteStr("PATHS", "SAMPLERCONFIGPATH", dataFolder + "WavetableConfig");
    IniWriteStr("PATHS", "MIDIPATH", dataFolder + "Midi");
    IniWriteStr("PATHS", "WAVEPATH", dataFolder + "Waves");
    IniWriteStr("PATHS", "SAMPLERPATH", dataFolder + "Wavebanks");
}

} // namespace fnd
