/*
 * Keeps the export dialog's choices between runs and turns them into what the export needs.
 * LoadExportDialogState and SaveExportDialogState walk the same two key tables, so a setting added
 * to a table is both read and written. On Ok, CheckExport judges the state against the chosen
 * format and times, and FillExportOptions converts list indexes, percent and seconds into the
 * export's own units. The audio format is stored apart from the settings, in a file of its own.
 */
#include "seqtools/export_audio_settings.h"

#include <algorithm>
#include <filesystem>

#include "audiofiles/wave_dialog_settings.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/text_conversions.h"

namespace tools {
namespace {

constexpr const char* kPathsSection = "PATHS";
constexpr const char* kWaveKey = "WAVE";
constexpr const char* kUntitled = "untitled.wav";
constexpr int32_t kMsPerSecond = 1000;

// The stored keys of the state: one row each, read and written by the same loop.
struct BoolKey {
    const char* key;
    bool ExportDialogState::*field;
};
constexpr BoolKey kBoolKeys[] = {
    {"NORMALIZE", &ExportDialogState::Normalize},         {"PREPLAY", &ExportDialogState::PrePlay},
    {"AUTOIMPORTFILE", &ExportDialogState::AutoImport},   {"AUTOEDITFILE", &ExportDialogState::AutoEdit},
    {"FORCEALLDATA", &ExportDialogState::ForceAllData},   {"USEPROJECTFN", &ExportDialogState::UseProjectFileName},
    {"SAMPLERDELETE", &ExportDialogState::SamplerDelete},
};
// The limits apply on loading only; saving writes the field as it stands.
struct IntKey {
    const char* key;
    int32_t ExportDialogState::*field;
    int32_t low, high;
};
constexpr IntKey kIntKeys[] = {
    {"EXPORTWHAT", &ExportDialogState::ExportWhat, kExportWholeSong, kExportSampleSelection},
    {"PREPLAYPCT", &ExportDialogState::PrePlayPercent, 0, 100},
    {"KEYMIN", &ExportDialogState::KeyMin, kKeyLowest, kKeyHighest},
    {"KEYMAX", &ExportDialogState::KeyMax, kKeyLowest, kKeyHighest},
    {"SAMPLERBANK", &ExportDialogState::SamplerBankIndex, 0, kSamplerBankItems - 1},
    {"SAMPLERSPACING", &ExportDialogState::SpacingIndex, 0, kSpacingItems - 1},
    {"TRANSPOSE", &ExportDialogState::TransposeIndex, 0, kTransposeItems - 1},
};

} // namespace

std::string ExportWaveFolder() { return fnd::IncludeSlash(IniReadStr(kPathsSection, kWaveKey, WavesFolder)); }

// The state's member initializers double as the defaults: each read passes the field's present
// value for a key that is not stored.
ExportDialogState LoadExportDialogState()
{
    ExportDialogState s;
    for (const BoolKey& k : kBoolKeys)
        s.*k.field = IniReadBool(kExportAudioSection, k.key, s.*k.field);
    // A damaged value falls back into the control's range instead of past its items.
    for (const IntKey& k : kIntKeys)
        s.*k.field = std::clamp(IniReadInt(kExportAudioSection, k.key, s.*k.field), k.low, k.high);
    // The tail is stored as a number but edited as text, so the default "15" goes through
    // TailSeconds to 15 and the result back to text.
    s.TailText = std::to_string(IniReadInt(kExportAudioSection, "EXPORTTAILSIZE", TailSeconds(s.TailText)));
    s.FileName = IniReadStr(kExportAudioSection, "EXPORTFN", ExportWaveFolder() + kUntitled);
    return s;
}

// A tail text that is not a number is stored as 0, so the next load shows "0" and not what was
// typed.
void SaveExportDialogState(const ExportDialogState& s)
{
    for (const BoolKey& k : kBoolKeys)
        IniWriteBool(kExportAudioSection, k.key, s.*k.field);
    for (const IntKey& k : kIntKeys)
        IniWriteInt(kExportAudioSection, k.key, s.*k.field);
    IniWriteInt(kExportAudioSection, "EXPORTTAILSIZE", TailSeconds(s.TailText));
    IniWriteStr(kExportAudioSection, "EXPORTFN", s.FileName);
}

std::string ExportFormatPath() { return fnd::ConfigPath(kExportFormatFile); }

// The size is compared before reading, and the record is read into a local first, so the caller's
// format changes only after a successful load.
void LoadExportFormat(TAudioFormat& format)
{
    const std::string path = ExportFormatPath();
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != kFormatsFileBytes || ec) return;
    // The reader puts a damaged record's defaults in its place.
    TAudioFormat stored;
    if (stored.LoadFromFile(path)) format = stored;
}

// Blanks around the number are allowed and a negative one counts as 0: " 12 " gives 12, "-3" gives
// 0.
int32_t TailSeconds(const std::string& text)
{
    const std::string t = fnd::TrimBlanks(text);
    return IsIntegerText(t) ? std::max(SafeStrToInt(t), 0) : 0;
}

std::string FixExtension(const std::string& fileName, const TAudioFormat& format)
{
    std::string ext;
    format.FileExtension(ext);
    return files::AdjustFileExtension(fileName, ext);
}

std::string StyleLine(const TAudioFormat& format) { return "Export style :- " + TAudioFormat::StyleName(format.Style); }

// The first check that fails decides, so the order matters. Bank index 0 means no sampler import
// and needs no PCM. With 480 ticks per quarter the limit is 32 * 480 = 15360 ticks: a range of
// exactly 15360 is accepted, 15361 asks.
ExportCheck CheckExport(const ExportDialogState& state, const TAudioFormat& format, bool fileExists,
                        bool overwriteAgreed, int32_t startTick, int32_t endTick, int32_t ticksPerQuarter)
{
    if (fnd::TrimBlanks(state.FileName).empty()) return ExportCheck::NeedName;
    if (fileExists) return overwriteAgreed ? ExportCheck::Accept : ExportCheck::KeepOpen;
    if (state.ExportWhat != kExportSampleSelection) return ExportCheck::Accept;
    if (state.SamplerBankIndex > 0 && format.Style != STYLE_PCM) return ExportCheck::NeedPcmForSampler;
    if (endTick - startTick > kSamplingQuarters * ticksPerQuarter) return ExportCheck::AskLongRange;
    return ExportCheck::Accept;
}

void FillExportOptions(const ExportDialogState& s, int32_t startTick, int32_t endTick, int32_t songEnd,
                       int32_t ticksPerQuarter, ExportAudioOptions& o)
{
    o.Normalize = s.Normalize;
    o.FileName = s.FileName;
    o.StartTick = startTick;
    o.EndTick = endTick;
    o.WholeSong = s.ExportWhat == kExportWholeSong;
    o.PrePlay = s.PrePlay;
    // Seconds become milliseconds: "15" gives 15000.
    o.TailMs = TailSeconds(s.TailText) * kMsPerSecond;
    o.PrePlayFraction = float(s.PrePlayPercent) / 100.0f;
    o.AutoImport = s.AutoImport;
    o.AutoEdit = s.AutoEdit;
    o.ForceAllData = s.ForceAllData;
    o.SampleSelection = s.ExportWhat == kExportSampleSelection;
    // Index 0 gives -48, 48 gives 0 and 60 gives 12.
    o.Transpose = s.TransposeIndex - kTransposeZeroIndex;
    o.Spacing = s.SpacingIndex + 1;
    o.SamplerBank = s.SamplerBankIndex;
    // The dialog's keys may go down to -24, but the export gets none below 0, and the upper key
    // never lies under the lower: -5 and -10 become 0 and 0.
    o.KeyMin = std::max(s.KeyMin, 0);
    o.KeyMax = std::max(s.KeyMax, o.KeyMin);
    o.DeleteAfterImport = s.SamplerDelete;
    // A whole-song export ignores the two times passed in. A song end of 1920 at 480 ticks per
    // quarter gives 0 to 1920 + 16 * 480 = 9600.
    if (o.WholeSong) {
        o.StartTick = 0;
        o.EndTick = songEnd + kWholeSongTailQuarters * ticksPerQuarter;
    }
    // Keeps the range at least one tick long, whichever way it was set: 960 to 960 becomes 960 to
    // 961.
    if (o.StartTick >= o.EndTick) o.EndTick = o.StartTick + 1;
}

} // namespace tools
