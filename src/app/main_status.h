#pragma once

// The main window's rules that need no window: the status tick with its autosave, the texts of
// the transport bar, the level meter's bars, the engine notices that reset, and the file hand-over
// by name and extension. The window calls these; tests call them directly.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fnd {
struct MirelSettings;
}

namespace app {

// ---- status tick and autosave ----

// The autosave's count: milliseconds of running status ticks since the last autosave.
class AutosaveClock {
public:
    // Starts the count at Now (the tick source's milliseconds).
    void Reset(uint32_t Now);
    // One status tick. With autosave on, the time since the last tick is counted; once it exceeds
    // the setting's minutes and the song is not busy the count restarts and, unless the user
    // answers No to the prompt, Save runs. True when Save ran. SongBusy: the song is being
    // rebuilt or written; the autosave comes at the first tick after. A playing song is no
    // reason to wait: the copy is written beside the sound.
    bool Tick(uint32_t Now, const fnd::MirelSettings& Settings, bool SongBusy, const std::function<bool()>& Prompt,
              const std::function<void()>& Save);
    // The status tick while a card that may take the studio down is in the rack: with autosave
    // on, a change of the song (Changes counts them) is written at the first tick kFollowMs after
    // it, whatever the interval and without the prompt; the changes in that time (the steps of a
    // knob drag) go into one copy. True when Save ran.
    bool Follow(uint32_t Now, const fnd::MirelSettings& Settings, bool SongBusy, uint32_t Changes,
                const std::function<void()>& Save);
    // The song was autosaved with its changes up to this count.
    void Wrote(uint32_t Changes);
    uint32_t Elapsed() const { return elapsed_; }
    bool Busy() const { return busy_; }
    static constexpr uint32_t kFollowMs = 2000;

private:
    uint32_t elapsed_ = 0;
    uint32_t last_ = 0;
    bool busy_ = false;
    uint32_t written_ = 0;
    bool pending_ = false;
    uint32_t pendingSince_ = 0;
};
inline constexpr const char* kAutosavePrompt = "Autosave timeout . Proceed ?";

// ---- MIDI-in lamp ----

// The lamp's look: lit by a message, out at the status tick. Each true answer is one restyle,
// so a stream of messages (MIDI clock alone sends 48 a second) restyles it once, not per message.
class MidiLampLook {
public:
    // A message arrived: true when the lamp was out and must be shown lit.
    bool Light() { return !std::exchange(lit_, true); }
    // The status tick: true when the lamp was lit and must be shown out.
    bool PutOut() { return std::exchange(lit_, false); }
    bool Lit() const { return lit_; }

private:
    bool lit_ = false;
};

// ---- transport bar texts ----

// The tempo event's value of a typed tempo in BPM (hundredths, rounded).
int32_t TempoEventValue(double Bpm);
// Hours, minutes, seconds and hundredths of a play time in milliseconds.
std::string TimeText(double Ms);
// "32bit 44.1K" for the rack's sample rate.
std::string RateText(int32_t SampleRate);
// "12.5%" of a CPU load in percent.
std::string CpuText(float Percent);
// "-14.0 dB" of the output volume in percent of full gain; "-inf dB" at 0.
std::string VolumeText(int32_t Percent);

struct UndoCaptions {
    std::string Undo, Redo, Clear;
    bool CanUndo = false, CanRedo = false, CanClear = false;
};
// Next is the caption of the step an undo (redo) would apply; empty when there is none.
UndoCaptions MakeUndoCaptions(const std::string& UndoNext, const std::string& RedoNext, int32_t Steps);

// ---- level meter ----

// The top row of a level bar in a meter of usable height H (1.0 = full scale); 0 = full.
int32_t LevelBarTop(float Level, int32_t H);
// Rows above this one are drawn red (levels above 0.5).
inline int32_t LevelRedLimit(int32_t H) { return H / 4; }

// ---- engine notices ----

// Whether a song is loaded since the engine last stopped: a restart after a load resets
// the song's audio and MIDI, a restart after a stop does not.
class EngineRestartWatch {
public:
    void SongLoaded() { loaded_ = true; }
    void EngineStopped() { loaded_ = false; }
    // True when this restart must reset.
    bool EngineRestarted() const { return loaded_; }

private:
    bool loaded_ = false;
};

// The project-information prompt after a load: only for a titled, not imported song whose
// settings ask for it, unless the user switched it off for good.
bool ShowProjectInfoAfterLoad(bool Imported, bool Untitled, bool SongAsks, bool NeverShow);

// ---- window layout value ----

// The main window's layout value ("Config/envLayout.env", 2 bytes): read and written back
// unchanged. A missing or short file gives the default.
inline constexpr int16_t kDefaultLayoutValue = 250;
int16_t ReadLayoutValue(const std::string& FileName);
bool WriteLayoutValue(const std::string& FileName, int16_t Value);

// ---- wave editor ----

inline constexpr const char* kWaveEditorMissing = "Ferrolyn.exe must be in the same folder as this program.";
// Starts the wave editor of the program's folder without waiting for it; its files reach it
// later through its file service. A missing editor is reported. True when it started.
bool LaunchWaveEditor(const std::string& ProgramFolder);

// ---- files handed over ----

// The program's parameters from the first on, joined with one blank and trimmed: a path the
// shell split at its blanks comes back whole.
std::string JoinCommandLine(const std::vector<std::string>& Parameters);

enum class HandedFileKind { None, Song, Midi, Audio, SamplerBank, Design };
HandedFileKind ClassifyHandedFile(const std::string& Name);

struct DdeCommand {
    bool Play = false;
    std::string FileName;
};
// An "[open("file")]" or "[play("file")]" command; nothing for any other.
std::optional<DdeCommand> ParseDdeCommand(const std::string& Command);

// The song-history entries the "Reopen" menu lists: files that exist and are songs.
std::vector<std::string> ReopenEntries(const std::vector<std::string>& History);

// From the 25th item of a menu on, every item at a multiple of 24 starts a new column.
bool StartsMenuColumn(int32_t Index);

} // namespace app
