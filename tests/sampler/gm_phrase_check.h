#pragma once

// The General MIDI phrase of gm_phrase.py played on a Sampler1 card and compared with
// fluidsynth's render of the same file by compare_renders.py. The caller renders the phrase and
// its held twin (every note held through its release window, against which a release is
// measured); this plays the events and judges the result. Everything is kept in a folder beside
// the test program.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "require_tools.h"
#include "sampler/mirage_base.h"
#include "soundfont_fixtures.h"
#include "test_files.h"

namespace tlv_test {

struct PhraseEvent {
    int32_t ms;
    std::string kind;
    int32_t channel, number, value;
};

class GMPhrase {
public:
    explicit GMPhrase(const std::string& folder)
        : out_(std::filesystem::read_symlink("/proc/self/exe").parent_path() / folder)
    {
        std::filesystem::create_directories(out_);
        midi_ = Write("write", "phrase", events_);
        heldMidi_ = Write("held", "held", heldEvents_);
    }

    const std::vector<PhraseEvent>& Events() const { return events_; }

    // Plays the phrase a block at a time: the events due by the frames rendered so far, then
    // renderBlock, which adds one block of the left channel to the output. A block is a whole
    // number of frames near a millisecond (44 at 44.1 kHz), so the clock counts frames, not blocks.
    std::vector<float> Play(TMirageBase& card, const std::function<void(std::vector<float>&)>& renderBlock)
    {
        return PlayEvents(card, renderBlock, events_);
    }
    // The held twin, on a card in the state the phrase found its card in.
    std::vector<float> PlayHeld(TMirageBase& card, const std::function<void(std::vector<float>&)>& renderBlock)
    {
        return PlayEvents(card, renderBlock, heldEvents_);
    }

    // fluidsynth renders the phrase and its twin, and compare_renders.py judges the two note by note.
    void ExpectLikeFluidsynth(const std::vector<float>& left, const std::vector<float>& heldLeft, int32_t rate)
    {
        const std::string raw = WriteRaw("card.f32", left), heldRaw = WriteRaw("card_held.f32", heldLeft);
        const std::string fluid = Fluidsynth(midi_, "fluidsynth.wav", rate);
        const std::string heldFluid = Fluidsynth(heldMidi_, "fluidsynth_held.wav", rate);
        std::string report;
        const int rc = RunProgram({kSystemPython, SourcePath("tests/sampler/compare_renders.py"), raw,
                                   std::to_string(rate), fluid, (out_ / "phrase.txt").string(),
                                   (out_ / "card.wav").string(), heldRaw, heldFluid, (out_ / "held.txt").string()},
                                  &report);
        std::filesystem::copy_file(SourcePath("tests/sampler/compare_renders.py"), out_ / "compare_renders.py",
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(rc == 0 || rc == 1) << report;
        std::istringstream lines(report);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line;
        EXPECT_GE(std::count(report.begin(), report.end(), '\n'), 16) << report;
    }

private:
    // Writes the phrase of gm_phrase.py's command to NAME.mid and its events to NAME.txt;
    // returns the file's path.
    std::string Write(const char* command, const std::string& name, std::vector<PhraseEvent>& events)
    {
        const std::string midi = (out_ / (name + ".mid")).string();
        EXPECT_EQ(RunProgram({kSystemPython, SourcePath("tests/sampler/gm_phrase.py"), command, midi}), 0);
        std::string text;
        EXPECT_EQ(RunProgram({kSystemPython, SourcePath("tests/sampler/gm_phrase.py"), "events", midi}, &text), 0);
        std::istringstream in(text);
        PhraseEvent e;
        std::string kept;
        while (in >> e.ms >> e.kind >> e.channel >> e.number >> e.value) {
            events.push_back(e);
            kept += std::to_string(e.ms) + " " + e.kind + " " + std::to_string(e.channel) + " " +
                    std::to_string(e.number) + " " + std::to_string(e.value) + "\n";
        }
        WriteFileText((out_ / (name + ".txt")).string(), kept);
        return midi;
    }

    std::string WriteRaw(const std::string& name, const std::vector<float>& left)
    {
        const std::string raw = (out_ / name).string();
        WriteFileBytes(raw, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(left.data()),
                                                 reinterpret_cast<const uint8_t*>(left.data() + left.size())));
        return raw;
    }

    std::string Fluidsynth(const std::string& midi, const std::string& name, int32_t rate)
    {
        const std::string wav = (out_ / name).string();
        EXPECT_EQ(RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", std::to_string(rate), "-O", "float",
                              "-F", wav, kTimGM6mb, midi}),
                  0);
        return wav;
    }

    std::vector<float> PlayEvents(TMirageBase& card, const std::function<void(std::vector<float>&)>& renderBlock,
                                  const std::vector<PhraseEvent>& events)
    {
        std::array<int16_t, 16> programs{};
        std::vector<float> left;
        const int64_t rate = card.Info->SampleRate;
        const int64_t length = int64_t(events.empty() ? 0 : events.back().ms + 2000) * rate / 1000;
        size_t next = 0;
        while (int64_t(left.size()) < length) {
            const int64_t ms = int64_t(left.size()) * 1000 / rate;
            while (next < events.size() && events[next].ms <= ms)
                PlayEvent(card, events[next++], programs);
            const size_t before = left.size();
            renderBlock(left);
            if (left.size() == before) break;
        }
        return left;
    }

    // The card plays every channel as one: each note gets its channel's program first, drums
    // the percussion presets.
    static void PlayEvent(TMirageBase& card, const PhraseEvent& e, std::array<int16_t, 16>& programs)
    {
        constexpr int16_t kNoteOn = 144, kNoteOff = 128, kProgram = 192;
        if (e.kind == "program") {
            programs[size_t(e.channel)] = int16_t(e.number);
        } else if (e.kind == "on") {
            card.ReceiveMidi({kProgram, 0, programs[size_t(e.channel)], 0});
            card.SetParameter(TMirageBase::kPercussion, e.channel == 9 ? 1.0f : 0.0f);
            card.ReceiveMidi({kNoteOn, int16_t(e.number), int16_t(e.value), 0});
        } else if (e.kind == "off") {
            card.ReceiveMidi({kNoteOff, int16_t(e.number), 0, 0});
        }
    }

    std::filesystem::path out_;
    std::string midi_, heldMidi_;
    std::vector<PhraseEvent> events_, heldEvents_;
};

} // namespace tlv_test
