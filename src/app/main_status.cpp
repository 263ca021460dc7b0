/*
 * Supplies the main window's logic as small functions: display texts, menu captions, the layout
 * value's two-byte file and the sorting of file names handed in. Only AutosaveClock keeps state,
 * its times and flags, between calls. Its Tick saves on a fixed interval and Follow saves a while
 * after a change; both take the clock's reading and the save action from the caller.
 */
#include "app/main_status.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"
#include "platform/process.h"
#include "platform/user_interface.h"

namespace app {

namespace {

constexpr uint32_t kMsPerMinute = 60000;
constexpr int32_t kFirstColumnItems = 24;

std::string Format(const char* format, auto... values)
{
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, values...);
    return text.data();
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A dot before the last slash belongs to a folder: "/a.b/song" has no extension. The result is
// lower case with its dot, as the comparisons below expect.
std::string Extension(const std::string& name)
{
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return fnd::LowerCase(name.substr(dot));
}

} // namespace

// ---- status tick and autosave ----

void AutosaveClock::Reset(uint32_t Now)
{
    elapsed_ = 0;
    last_ = Now;
}

bool AutosaveClock::Tick(uint32_t Now, const fnd::MirelSettings& Settings, bool SongBusy,
                         const std::function<bool()>& Prompt, const std::function<void()>& Save)
{
    // busy_ turns away a call that arrives while Prompt or Save is still running inside Tick.
    if (!Settings.Autosave || busy_) return false;
    busy_ = true;
    // Unsigned difference: the millisecond count may wrap.
    elapsed_ += Now - last_;
    last_ = Now;
    bool saved = false;
    // A busy song only delays the save: elapsed_ goes on growing, and the first free tick past the
    // interval saves.
    if (elapsed_ > uint32_t(Settings.AutoSaveTime) * kMsPerMinute && !SongBusy) {
        // Cleared before the prompt, so a refusal waits a whole new interval instead of asking
        // again at the next tick.
        elapsed_ = 0;
        if (!Settings.AutoSavePrompt || !Prompt || Prompt()) {
            if (Save) Save();
            saved = true;
        }
    }
    busy_ = false;
    return saved;
}

bool AutosaveClock::Follow(uint32_t Now, const fnd::MirelSettings& Settings, bool SongBusy, uint32_t Changes,
                           const std::function<void()>& Save)
{
    if (!Settings.Autosave || busy_) return false;
    if (Changes == written_) {
        pending_ = false;
        return false;
    }
    // The wait runs from the first call that sees unsaved changes; further changes do not restart
    // it, so steady editing is still saved.
    if (!pending_) {
        pending_ = true;
        pendingSince_ = Now;
    }
    if (Now - pendingSince_ < kFollowMs || SongBusy) return false;
    if (Save) Save();
    Wrote(Changes);
    return true;
}

void AutosaveClock::Wrote(uint32_t Changes)
{
    written_ = Changes;
    pending_ = false;
}

// ---- transport bar texts ----

int32_t TempoEventValue(double Bpm) { return int32_t(std::nearbyint(Bpm * 100.0)); }

std::string TimeText(double Ms)
{
    // Negative times show as zero, and hundredths are cut, not rounded: 3725678 ms gives
    // "0001:02:05.67".
    const int64_t total = std::max<int64_t>(0, std::llround(Ms));
    const int64_t hundredths = total / 10 % 100;
    const int64_t seconds = total / 1000;
    return Trim(Format("%04d:%02.2d:%02.2d.%02.2d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60),
                       int(hundredths)));
}

std::string RateText(int32_t SampleRate) { return "32bit " + Format("%.1f", SampleRate / 1000.0) + "K"; }

std::string CpuText(float Percent) { return Format("%.1f", double(Percent)) + "%"; }

std::string VolumeText(int32_t Percent)
{
    // Zero has no finite level in decibels, so it gets a fixed text.
    if (Percent <= 0) return "-inf dB";
    return Format("%.1f dB", double(LinToDb(float(Percent) * 0.01f)));
}

UndoCaptions MakeUndoCaptions(const std::string& UndoNext, const std::string& RedoNext, int32_t Steps)
{
    UndoCaptions c;
    c.CanUndo = !UndoNext.empty();
    c.Undo = c.CanUndo ? "Undo " + UndoNext : "Nothing to undo";
    c.CanRedo = !RedoNext.empty();
    c.Redo = c.CanRedo ? "Redo " + RedoNext : "Redo";
    c.CanClear = Steps > 0;
    c.Clear = "Clear Undos ( " + std::to_string(Steps) + " )";
    return c;
}

// ---- level meter ----

int32_t LevelBarTop(float Level, int32_t H)
{
    // Three quarters of the height stand for half of full scale; 2/3 and above fill the bar.
    const int32_t top = H - RoundF(0.75f * float(H) * 2.0f * Level);
    // Above 2/3 the top would turn negative: for H = 100 and Level 0.8 it is 100 - 120 = -20, held
    // at 0.
    return std::max(top, 0);
}

// ---- engine notices ----

bool ShowProjectInfoAfterLoad(bool Imported, bool Untitled, bool SongAsks, bool NeverShow)
{
    return !Imported && !Untitled && SongAsks && !NeverShow;
}

// ---- window layout value ----

int16_t ReadLayoutValue(const std::string& FileName)
{
    std::ifstream in(FileName, std::ios::binary);
    std::array<uint8_t, 2> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), b.size())) return kDefaultLayoutValue;
    // Low byte first, as WriteLayoutValue stores it; the cast restores the sign, so the bytes FE
    // FF read as -2.
    return int16_t(b[0] | b[1] << 8);
}

bool WriteLayoutValue(const std::string& FileName, int16_t Value)
{
    plat::AtomicFileWriter out(FileName);
    const std::array<uint8_t, 2> b{uint8_t(Value), uint8_t(uint16_t(Value) >> 8)};
    out.Write(b.data(), int64_t(b.size()));
    return out.Commit();
}

// ---- wave editor ----

bool LaunchWaveEditor(const std::string& ProgramFolder)
{
    const std::string path = fnd::IncludeSlash(ProgramFolder) + "ferrolyn";
    if (!plat::FileExists(path)) {
        // The message covers only a missing program; a failed start just returns false.
        ShowInfoMessage(kWaveEditorMissing);
        return false;
    }
    return plat::SpawnDetached({path}) > 0;
}

// ---- files handed over ----

std::string JoinCommandLine(const std::vector<std::string>& Parameters)
{
    // Joining with spaces rebuilds a path that was split at them: "my" and "song.mid" become "my
    // song.mid".
    std::string line;
    for (const std::string& p : Parameters)
        line += (line.empty() ? "" : " ") + p;
    return Trim(line);
}

HandedFileKind ClassifyHandedFile(const std::string& Name)
{
    struct Row {
        const char* Ext;
        HandedFileKind Kind;
    };
    static constexpr std::array kRows{
        Row{".cmc", HandedFileKind::Song},   Row{".cmw", HandedFileKind::Song},
        Row{".mid", HandedFileKind::Midi},   Row{".rmi", HandedFileKind::Midi},
        Row{".wav", HandedFileKind::Audio},  Row{".ogg", HandedFileKind::Audio},
        Row{".mp3", HandedFileKind::Audio},  Row{".au", HandedFileKind::Audio},
        Row{".aiff", HandedFileKind::Audio}, Row{".voc", HandedFileKind::Audio},
        Row{".snd", HandedFileKind::Audio},  Row{".xi", HandedFileKind::Audio},
        Row{".paf", HandedFileKind::Audio},  Row{".mat4", HandedFileKind::Audio},
        Row{".mat5", HandedFileKind::Audio}, Row{".wbf", HandedFileKind::SamplerBank},
        Row{".scd", HandedFileKind::Design},
    };
    const std::string ext = Extension(Name);
    for (const Row& r : kRows)
        if (ext == r.Ext) return r.Kind;
    return HandedFileKind::None;
}

std::optional<DdeCommand> ParseDdeCommand(const std::string& Command)
{
    // "[open(" + quote, the name, quote + ")]": a shorter command holds no name.
    constexpr size_t kHead = 7, kTail = 3;
    // [open("a.cmc")] has 15 characters, which leaves 5 for the name once 7 and 3 are taken off.
    // The limit also keeps the unsigned subtraction below from wrapping.
    if (Command.size() <= kHead + kTail) return std::nullopt;
    const std::string verb = Command.substr(1, 4);
    if (verb != "open" && verb != "play") return std::nullopt;
    return DdeCommand{verb == "play", Command.substr(kHead, Command.size() - kHead - kTail)};
}

std::vector<std::string> ReopenEntries(const std::vector<std::string>& History)
{
    std::vector<std::string> entries;
    for (const std::string& name : History) {
        const std::string ext = Extension(name);
        // Only song files that still exist are listed, in the history's order.
        if ((ext == ".cmc" || ext == ".cmw") && plat::FileExists(name)) entries.push_back(name);
    }
    return entries;
}

// Items count from 0: 24 and 48 start a new column, while 0 does not, the first column being there
// already.
bool StartsMenuColumn(int32_t Index) { return Index >= kFirstColumnItems && Index % kFirstColumnItems == 0; }

} // namespace app
