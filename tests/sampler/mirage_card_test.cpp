// The one-channel sampler card over a General MIDI SoundFont: pitch and level of played notes,
// its parameter table, program changes, glide, the modulation record and its stored state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "message_log.h"
#include "peak_frequency.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "sampler/instrument_player.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "soundfont_fixtures.h"

namespace {

constexpr int16_t kNoteOn = 144, kNoteOff = 128, kCC = 176, kProgram = 192;

// Sampler1 on its own sampler; the GM SoundFont as root bank 0 when asked for.
struct Card : TMirageBase {
    explicit Card(TSampler& s)
    {
        Sampler = &s;
        Initialize();
        RequestPolyphony(GetVoiceCount(), ExtraVoices);
        ProcessBlock();
    }
    // Renders blocks; the left channel of each is appended to out.
    void Render(int blocks, std::vector<float>* out = nullptr)
    {
        for (int b = 0; b < blocks; ++b) {
            {
                tlv_test::RenderScope scope;
                ProcessBlock();
            }
            if (out) {
                const float* o = OutputBlock(0);
                for (int32_t i = 0; i < Frames(); ++i)
                    out->push_back(o[2 * i]);
            }
        }
    }
    TSamplerVoice* FirstSounding() const
    {
        for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
            if (TSamplerVoice* v = SamplerVoice(i); v && v->State != kVoiceFree) return v;
        return nullptr;
    }
    using TSCSamplerBase::SamplerVoice;
};

struct GMSampler {
    TSampler sampler;
    GMSampler()
    {
        if (std::filesystem::exists(tlv_test::kTimGM6mb))
            loaded = sampler.Banks.LoadBank(tlv_test::kTimGM6mb, 0, false);
    }
    int32_t loaded = -1;
};

double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

TEST(MirageCard, PlaysAGeneralMidiPresetAtItsPitchAndReleasesIt)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    GMSampler gm;
    ASSERT_EQ(gm.loaded, 0);
    Card card(gm.sampler);
    struct Case {
        int16_t program;
        int16_t key;
    };
    for (const Case c : {Case{0, 69}, Case{48, 57}, Case{33, 45}}) {
        SCOPED_TRACE(c.program);
        card.ReceiveMidi({kProgram, 0, c.program, 0});
        card.ReceiveMidi({kNoteOn, c.key, 100, 0});
        std::vector<float> out;
        card.Render(400, &out);
        const double hz = 440.0 * std::exp2((c.key - 69) / 12.0);
        const size_t skip = out.size() / 4;
        const double measured =
            tlv_test::PeakFrequency(std::vector<float>(out.begin() + int64_t(skip), out.end()), card.Info->SampleRate);
        // The strongest partial of a low bass may be an overtone.
        const double ratio = measured / hz;
        EXPECT_NEAR(ratio, std::round(ratio), 0.01 * std::round(ratio)) << measured;
        EXPECT_GE(std::round(ratio), 1.0);
        const double level = Rms(out, skip, out.size());
        EXPECT_GT(level, 0.01);
        EXPECT_LT(level, 1.0);
        card.ReceiveMidi({kNoteOff, c.key, 0, 0});
        std::vector<float> tail;
        card.Render(4500, &tail); // strings release over three seconds
        EXPECT_LT(Rms(tail, tail.size() - 500, tail.size()), level * 0.01);
        EXPECT_EQ(card.FirstSounding(), nullptr);
    }
}

} // namespace

namespace {

TEST(MirageCard, NamesBanksAndProgramsForDisplaysAndHosts)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    GMSampler gm;
    ASSERT_EQ(gm.loaded, 0);
    Card card(gm.sampler);
    const std::string piano = gm.sampler.Banks.GlobalPresetName(0, 0, false);
    ASSERT_FALSE(piano.empty());
    std::string text;
    card.GetParameterDisplay(2, TMirageBase::kInstrument, text, 0.0f);
    EXPECT_EQ(text, piano.substr(0, 20));
    card.GetParameterDisplay(2, TMirageBase::kBank, text, 0.0f);
    EXPECT_EQ(text.rfind("0-", 0), 0u) << text;
    constexpr int32_t kAskPresetName = 8043, kAskBankList = 8044;
    text.clear();
    EXPECT_EQ(card.Perform(kAskPresetName, &text, 0, 0, 0), 1);
    EXPECT_EQ(text, piano);
    std::vector<std::string> banks;
    EXPECT_EQ(card.Perform(kAskBankList, &banks, 0, 0, 0), 1);
    EXPECT_FALSE(banks.empty());
}

} // namespace

namespace {

struct PhraseEvent {
    int32_t ms;
    std::string kind;
    int32_t channel, number, value;
};

std::vector<PhraseEvent> PhraseEvents(const std::string& midi)
{
    std::string text;
    EXPECT_EQ(tlv_test::RunProgram(
                  {tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_phrase.py"), "events", midi}, &text),
              0);
    std::vector<PhraseEvent> events;
    std::istringstream in(text);
    PhraseEvent e;
    while (in >> e.ms >> e.kind >> e.channel >> e.number >> e.value)
        events.push_back(e);
    return events;
}

// The card plays every channel as one: each note gets its channel's program first, drums the
// percussion presets.
void PlayEvent(Card& card, const PhraseEvent& e, std::array<int16_t, 16>& programs)
{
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

TEST(MirageCard, AGeneralMidiPhraseSoundsLikeFluidsynthNoteByNote)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    TLV_NEED_TOOLS("fluidsynth");
    // Kept beside the test program for listening: both renders, the phrase and the comparison.
    const std::filesystem::path out =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sampler_vs_fluidsynth";
    std::filesystem::create_directories(out);
    const std::string midi = (out / "phrase.mid").string();
    ASSERT_EQ(tlv_test::RunProgram(
                  {tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_phrase.py"), "write", midi}),
              0);
    const std::vector<PhraseEvent> events = PhraseEvents(midi);
    ASSERT_GT(events.size(), 10u);
    tlv_test::WriteFileText((out / "events.txt").string(), [&] {
        std::string t;
        for (const auto& e : events)
            t += std::to_string(e.ms) + " " + e.kind + " " + std::to_string(e.channel) + " " +
                 std::to_string(e.number) + " " + std::to_string(e.value) + "\n";
        return t;
    }());

    GMSampler gm;
    ASSERT_EQ(gm.loaded, 0);
    Card card(gm.sampler);
    const int32_t rate = card.Info->SampleRate;
    std::array<int16_t, 16> programs{};
    std::vector<float> left;
    size_t next = 0;
    const int32_t total = events.back().ms + 2000;
    for (int32_t ms = 0; ms < total; ++ms) {
        while (next < events.size() && events[next].ms <= ms)
            PlayEvent(card, events[next++], programs);
        card.Render(1, &left);
    }
    const std::string raw = (out / "card.f32").string();
    tlv_test::WriteFileBytes(raw, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(left.data()),
                                                       reinterpret_cast<const uint8_t*>(left.data() + left.size())));
    const std::string fluid = (out / "fluidsynth.wav").string();
    ASSERT_EQ(tlv_test::RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", std::to_string(rate), "-F", fluid,
                                    tlv_test::kTimGM6mb, midi}),
              0);
    std::string report;
    const int rc =
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/compare_renders.py"), raw,
                              std::to_string(rate), fluid, (out / "events.txt").string(), (out / "card.wav").string()},
                             &report);
    std::filesystem::copy_file(tlv_test::SourcePath("tests/sampler/compare_renders.py"), out / "compare_renders.py",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(rc == 0 || rc == 1) << report;
    // Checks that fail for a known reason: the players' volume envelopes do not work on the
    // decibel scale yet, so releases and the string patch's swell run linear in level. Each
    // must still fail; one that passes is taken off this list.
    const std::vector<std::string> known = {"channel 0 key 60 release", "channel 1 key 57 release",
                                            "channel 2 key 40 release", "channel 1 key 57 onset",
                                            "channel 1 key 57 RMS envelope"};
    std::istringstream lines(report);
    std::string line;
    std::vector<std::string> knownSeen;
    while (std::getline(lines, line)) {
        if (line.rfind("FAIL ", 0) != 0) continue;
        const auto hit = std::find_if(known.begin(), known.end(),
                                      [&](const std::string& k) { return line.find(k) != std::string::npos; });
        if (hit == known.end())
            ADD_FAILURE() << line;
        else
            knownSeen.push_back(*hit);
    }
    for (const auto& k : known)
        EXPECT_NE(std::find(knownSeen.begin(), knownSeen.end(), k), knownSeen.end()) << k << " passes now";
    EXPECT_GE(std::count(report.begin(), report.end(), '\n'), 16) << report;
}

} // namespace
