#pragma once

// fluidsynth's time for one millisecond of a MIDI file's sound, beside which the sampler
// benchmarks put their own engines.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "test_files.h"

namespace bench_sampler {

inline constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Seconds of one fast render of midi with the SoundFont; -1 when fluidsynth failed.
inline double FluidsynthSeconds(const tlv_test::TempDir& dir, const std::string& midi)
{
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = tlv_test::RunProgram(
        // Polyphony beyond its default 256: a chord of layered presets must not drop voices ours plays.
        {"fluidsynth", "-ni", "-R", "0", "-C", "0", "-o", "synth.polyphony=4096", "-r", "44100", "-F",
         dir.File("render.wav"), kTimGM6mb, midi});
    const auto t1 = std::chrono::steady_clock::now();
    return rc == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1.0;
}

using FileMaker = std::function<std::string(const tlv_test::TempDir&, int)>;

// Skips the benchmark when the SoundFont, or with fluidsynth also the program, is missing.
inline bool Have(benchmark::State& state, bool fluidsynth)
{
    if (std::filesystem::exists(kTimGM6mb) && (!fluidsynth || tlv_test::HaveProgram("fluidsynth"))) return true;
    state.SkipWithError(fluidsynth ? "fluidsynth or timgm6mb-soundfont is not installed"
                                   : "timgm6mb-soundfont is not installed");
    return false;
}

// Renders of one file that makeFile writes for a short and a long length in seconds: one
// millisecond's time is their difference, so fluidsynth's start-up and SoundFont loading
// cancel out.
class FluidsynthRenders {
public:
    FluidsynthRenders(const FileMaker& makeFile, int shortSeconds, int longSeconds)
        : short_(shortSeconds), long_(longSeconds), shortFile_(makeFile(dir_, short_)), longFile_(makeFile(dir_, long_))
    {
    }
    // Seconds of the two renders; false when fluidsynth failed.
    bool Run(double& shortRun, double& longRun) const
    {
        shortRun = FluidsynthSeconds(dir_, shortFile_);
        longRun = FluidsynthSeconds(dir_, longFile_);
        return shortRun >= 0 && longRun >= 0;
    }
    // Seconds of one millisecond from the seconds of the two renders.
    double Millisecond(double shortRun, double longRun) const
    {
        return (longRun - shortRun) / double((long_ - short_) * 1000);
    }

private:
    tlv_test::TempDir dir_;
    int short_, long_;
    std::string shortFile_, longFile_;
};

// Each iteration's time is one millisecond of the file; items voices are counted per millisecond.
inline void TimeFluidsynthMillisecond(benchmark::State& state, const FileMaker& makeFile, int64_t items)
{
    if (!Have(state, true)) return;
    const FluidsynthRenders renders(makeFile, 1, 9);
    for (auto _ : state) {
        double shortRun = 0, longRun = 0;
        if (!renders.Run(shortRun, longRun)) {
            state.SkipWithError("fluidsynth failed");
            return;
        }
        state.SetIterationTime(renders.Millisecond(shortRun, longRun));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

// fluidsynth's library in this process, reached through its C interface at run time (its
// program is what the set-up installs, without the development files): the same notes as
// ours, rendered a millisecond at a time with reverb and chorus off, as the renders above.
class InProcessFluidsynth {
public:
    // The events of midi at its first millisecond (program changes, controllers, bends, note-ons).
    explicit InProcessFluidsynth(const std::string& midi)
    {
        // Loaded once and kept: the libraries it brings set up their types once per process and
        // hang when loaded again after a close.
        static void* const library = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
        lib_ = library;
        if (!lib_ || !Resolve()) return;
        settings_ = newSettings_();
        setNum_(settings_, "synth.sample-rate", 44100.0);
        setInt_(settings_, "synth.polyphony", 4096);
        setInt_(settings_, "synth.reverb.active", 0);
        setInt_(settings_, "synth.chorus.active", 0);
        synth_ = newSynth_(settings_);
        if (!synth_ || sfload_(synth_, kTimGM6mb, 1) < 0) return;
        std::string text;
        tlv_test::RunProgram(
            {tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_channels.py"), "events", midi}, &text);
        std::istringstream in(text);
        int ms = 0, channel = 0, number = 0, value = 0;
        std::string kind;
        while (in >> ms >> kind >> channel >> number >> value) {
            if (ms > 0) break;
            if (kind == "program") programChange_(synth_, channel, number);
            if (kind == "cc") cc_(synth_, channel, number, value);
            if (kind == "bend") bend_(synth_, channel, value + 8192); // mido centres the wheel at 0
            if (kind == "on") noteOn_(synth_, channel, number, value);
        }
        ok_ = true;
    }
    ~InProcessFluidsynth()
    {
        if (synth_) deleteSynth_(synth_);
        if (settings_) deleteSettings_(settings_);
    }
    InProcessFluidsynth(const InProcessFluidsynth&) = delete;
    InProcessFluidsynth& operator=(const InProcessFluidsynth&) = delete;

    bool Ok() const { return ok_; }
    // One millisecond of both channels.
    void Block() { write_(synth_, kFrames, left_, 0, 1, right_, 0, 1); }
    // fluidsynth counts a voice per sample a note plays (a stereo zone is two).
    int ActiveVoices() const { return activeVoices_(synth_); }

private:
    static constexpr int kFrames = 44;
    template <class F> bool Find(F& Fn, const char* Name)
    {
        Fn = reinterpret_cast<F>(dlsym(lib_, Name));
        return Fn != nullptr;
    }
    bool Resolve()
    {
        return Find(newSettings_, "new_fluid_settings") && Find(setNum_, "fluid_settings_setnum") &&
               Find(setInt_, "fluid_settings_setint") && Find(newSynth_, "new_fluid_synth") &&
               Find(sfload_, "fluid_synth_sfload") && Find(programChange_, "fluid_synth_program_change") &&
               Find(cc_, "fluid_synth_cc") && Find(bend_, "fluid_synth_pitch_bend") &&
               Find(noteOn_, "fluid_synth_noteon") && Find(write_, "fluid_synth_write_float") &&
               Find(activeVoices_, "fluid_synth_get_active_voice_count") && Find(deleteSynth_, "delete_fluid_synth") &&
               Find(deleteSettings_, "delete_fluid_settings");
    }

    void* lib_ = nullptr;
    void* settings_ = nullptr;
    void* synth_ = nullptr;
    bool ok_ = false;
    float left_[kFrames] = {}, right_[kFrames] = {};
    void* (*newSettings_)() = nullptr;
    int (*setNum_)(void*, const char*, double) = nullptr;
    int (*setInt_)(void*, const char*, int) = nullptr;
    void* (*newSynth_)(void*) = nullptr;
    int (*sfload_)(void*, const char*, int) = nullptr;
    int (*programChange_)(void*, int, int) = nullptr;
    int (*cc_)(void*, int, int, int) = nullptr;
    int (*bend_)(void*, int, int) = nullptr;
    int (*noteOn_)(void*, int, int, int) = nullptr;
    int (*write_)(void*, int, void*, int, int, void*, int, int) = nullptr;
    int (*activeVoices_)(void*) = nullptr;
    void (*deleteSynth_)(void*) = nullptr;
    void (*deleteSettings_)(void*) = nullptr;
};

// Ours and fluidsynth in one process and in turns, each holding the same file's notes from their
// note-on: voices per core of both and their ratio (above 1: ours holds more). A turn is a run
// of 1 ms blocks of each side; the quickest turn of each counts, the one the machine's other load
// slowed least. Both sides age alike, so notes that decay fall silent in both over the same run;
// fluidsynth_active_voices says how many of its sample voices still sound at the end.
inline void TimeBesideFluidsynth(benchmark::State& state, const FileMaker& makeFile, int64_t voices,
                                 const std::function<void()>& renderBlock)
{
    if (!Have(state, false)) return;
    const tlv_test::TempDir dir;
    InProcessFluidsynth theirs(makeFile(dir, 2));
    if (!theirs.Ok()) {
        state.SkipWithError("libfluidsynth.so.3 could not be loaded or could not play the file");
        return;
    }
    constexpr int kBlocks = 250;
    using Clock = std::chrono::steady_clock;
    auto turn = [](const std::function<void()>& block) {
        const auto t0 = Clock::now();
        for (int b = 0; b < kBlocks; ++b)
            block();
        return std::chrono::duration<double>(Clock::now() - t0).count() / kBlocks;
    };
    double ours = 1e9, peer = 1e9;
    for (auto _ : state) {
        ours = std::min(ours, turn(renderBlock));
        peer = std::min(peer, turn([&theirs] { theirs.Block(); }));
    }
    state.counters["ours_voices_per_core"] = double(voices) * 1e-3 / ours;
    state.counters["fluidsynth_voices_per_core"] = double(voices) * 1e-3 / peer;
    state.counters["fluidsynth_active_voices"] = double(theirs.ActiveVoices());
    state.counters["ratio"] = peer / ours;
}

} // namespace bench_sampler
