#pragma once

// The General MIDI phrase of gm_phrase.py played on a Sampler1 card and compared with
// fluidsynth's render of the same file by compare_renders.py. The caller renders; this plays
// the events and judges the result. Everything is kept in a folder beside the test program.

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
        midi_ = (out_ / "phrase.mid").string();
        EXPECT_EQ(RunProgram({kSystemPython, SourcePath("tests/sampler/gm_phrase.py"), "write", midi_}), 0);
        std::string text;
        EXPECT_EQ(RunProgram({kSystemPython, SourcePath("tests/sampler/gm_phrase.py"), "events", midi_}, &text), 0);
        std::istringstream in(text);
        PhraseEvent e;
        std::string kept;
        while (in >> e.ms >> e.kind >> e.channel >> e.number >> e.value) {
            events_.push_back(e);
            kept += std::to_string(e.ms) + " " + e.kind + " " + std::to_string(e.channel) + " " +
                    std::to_string(e.number) + " " + std::to_string(e.value) + "\n";
        }
        WriteFileText((out_ / "events.txt").string(), kept);
    }

    const std::vector<PhraseEvent>& Events() const { return events_; }
    int32_t LengthMs() const { return events_.empty() ? 0 : events_.back().ms + 2000; }

    // Plays the phrase a block at a time: the events due by the frames rendered so far, then
    // renderBlock, which adds one block of the left channel to the output. A block is a whole
    // number of frames near a millisecond (44 at 44.1 kHz), so the clock counts frames, not blocks.
    std::vector<float> Play(TMirageBase& card, const std::function<void(std::vector<float>&)>& renderBlock)
    {
        std::array<int16_t, 16> programs{};
        std::vector<float> left;
        const int64_t rate = card.Info->SampleRate;
        const int64_t length = int64_t(LengthMs()) * rate / 1000;
        size_t next = 0;
        while (int64_t(left.size()) < length) {
            const int64_t ms = int64_t(left.size()) * 1000 / rate;
            while (next < events_.size() && events_[next].ms <= ms)
                PlayEvent(card, events_[next++], programs);
            const size_t before = left.size();
            renderBlock(left);
            if (left.size() == before) break;
        }
        return left;
    }

    // fluidsynth renders the phrase and compare_renders.py judges the two note by note.
    void ExpectLikeFluidsynth(const std::vector<float>& left, int32_t rate)
    {
        const std::string raw = (out_ / "card.f32").string();
        WriteFileBytes(raw, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(left.data()),
                                                 reinterpret_cast<const uint8_t*>(left.data() + left.size())));
        const std::string fluid = (out_ / "fluidsynth.wav").string();
        ASSERT_EQ(RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", std::to_string(rate), "-F", fluid,
                              kTimGM6mb, midi_}),
                  0);
        std::string report;
        const int rc =
            RunProgram({kSystemPython, SourcePath("tests/sampler/compare_renders.py"), raw, std::to_string(rate), fluid,
                        (out_ / "events.txt").string(), (out_ / "card.wav").string()},
                       &report);
        std::filesystem::copy_file(SourcePath("tests/sampler/compare_renders.py"), out_ / "compare_renders.py",
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(rc == 0 || rc == 1) << report;
        // The string patch layers two zones at nearly one pitch, and how their sum's release
        // crosses a level hangs on the phase between them that the one zone's pitch-envelope
        // spike leaves. fluidsynth steps that envelope in blocks of 64 frames, so the phase it
        // leaves moves with the rate: its own release of that note to -20 dB takes 740 ms at
        // 44.1 kHz and 400 ms at 48 kHz, where ours stays near 720. Those two checks may fail;
        // every other must pass.
        const std::vector<std::string> unsteady = {"channel 1 key 57 release to -20 dB",
                                                   "channel 1 key 57 release to -40 dB"};
        std::istringstream lines(report);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("FAIL ", 0) != 0) continue;
            if (std::none_of(unsteady.begin(), unsteady.end(),
                             [&](const std::string& k) { return line.find(k) != std::string::npos; }))
                ADD_FAILURE() << line;
        }
        EXPECT_GE(std::count(report.begin(), report.end(), '\n'), 16) << report;
    }

private:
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
    std::string midi_;
    std::vector<PhraseEvent> events_;
};

} // namespace tlv_test
