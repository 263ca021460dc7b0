// The Melodrum card in the rack: made by its stored library name, then a General MIDI file on
// all sixteen channels played offline through the master and compared with fluidsynth's render.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/file_utils.h"
#include "rack/card_registry.h"
#include "render_scope.h"
#include "require_tools.h"
#include "sampler/melodrum.h"
#include "sampler/sampler.h"
#include "song/sequencer_track.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int32_t kFloats44 = 88; // one millisecond at 44.1 kHz

struct GlobalSamplerScope {
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

struct FileEvent {
    int32_t ms;
    std::string kind;
    int32_t channel, number, value;
};

TEST(MelodrumInTheRack, TheRegistryRowMakesMelodrum)
{
    const rack::RegistryRow* row = rack::FindRegistryRow("VORNSPMELODRUM_X5002.DLL");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Factory, nullptr);
    std::unique_ptr<TDSPPLuginX> card(*row->Factory());
    EXPECT_EQ(card->EffectName, "Melodrum");
    EXPECT_EQ(std::string(card->UniqueIDChars, 4), "Qd7m");
    EXPECT_EQ(card->ParameterCount, 1075);
    EXPECT_EQ(card->Kind, cards::kKindInstrument);
}

TEST(MelodrumInTheRack, ASixteenChannelFileSoundsLikeFluidsynth)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    TLV_NEED_TOOLS("fluidsynth");
    const std::filesystem::path out =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "melodrum_vs_fluidsynth";
    std::filesystem::create_directories(out);
    const std::string midi = (out / "channels.mid").string();
    const std::string script = tlv_test::SourcePath("tests/sampler/gm_channels.py");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, script, "write", midi}), 0);
    std::string text;
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, script, "events", midi}, &text), 0);
    tlv_test::WriteFileText((out / "events.txt").string(), text);
    std::vector<FileEvent> events;
    std::istringstream in(text);
    FileEvent e;
    while (in >> e.ms >> e.kind >> e.channel >> e.number >> e.value)
        events.push_back(e);
    ASSERT_FALSE(events.empty());

    GlobalSamplerScope global;
    ASSERT_EQ(GlobalSampler()->Banks.LoadBank(kTimGM6mb, 0, false), 0);
    RackFixture rig;
    ASSERT_TRUE(rig.Rack->CreateCard("VORNSPMELODRUM_X5002.DLL", 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    ASSERT_NE(card, nullptr);
    rig.Wire(*card, *rig.Rack->Master);
    rig.Render(20, kFloats44);
    // Blocks of 44 frames are a little shorter than a millisecond: events are due by frames.
    const int32_t rate = card->Info->SampleRate;
    std::vector<float> left, block(kFloats44);
    size_t next = 0;
    const int64_t length = int64_t(events.back().ms + 2000) * rate / 1000;
    for (int64_t frame = 0; frame < length; frame += kFloats44 / 2) {
        for (; next < events.size() && int64_t(events[next].ms) * rate / 1000 <= frame; ++next) {
            const FileEvent& x = events[next];
            const auto ch = int16_t(x.channel), n = int16_t(x.number), v = int16_t(x.value);
            if (x.kind == "on")
                card->ReceiveMidi({144, n, v, ch});
            else if (x.kind == "off")
                card->ReceiveMidi({128, n, 0, ch});
            else if (x.kind == "program")
                card->ReceiveMidi({192, 0, n, ch});
            else if (x.kind == "cc")
                card->ReceiveMidi({176, n, v, ch});
            else if (x.kind == "bend")
                card->ReceiveMidi({224, 0, v, ch});
        }
        rig.Rack->RenderBlock(block.data(), kFloats44);
        for (size_t i = 0; i < block.size(); i += 2)
            left.push_back(block[i]);
    }
    const std::string raw = (out / "card.f32").string();
    tlv_test::WriteFileBytes(raw, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(left.data()),
                                                       reinterpret_cast<const uint8_t*>(left.data() + left.size())));
    const std::string fluid = (out / "fluidsynth.wav").string();
    ASSERT_EQ(tlv_test::RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", std::to_string(rate), "-F", fluid,
                                    kTimGM6mb, midi}),
              0);
    std::string report;
    const int rc =
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/compare_renders.py"), raw,
                              std::to_string(rate), fluid, (out / "events.txt").string(), (out / "card.wav").string()},
                             &report);
    EXPECT_TRUE(rc == 0 || rc == 1) << report;
    // Judged: onset, fundamental, RMS envelope and the drums' spectra; releases only against a
    // held twin of each note, which the GM phrase checks play (gm_phrase_check.h). A known fault
    // of the instrument player must still fail (the violin's attack rises more slowly than
    // fluidsynth's); once it passes it comes off this list.
    const std::vector<std::string> known = {"channel 6 key 67 onset"};
    std::vector<std::string> knownSeen;
    std::istringstream lines(report);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        ++checked;
        if (line.rfind("FAIL ", 0) != 0) continue;
        const auto hit = std::find_if(known.begin(), known.end(),
                                      [&](const std::string& k) { return line.find(k) != std::string::npos; });
        if (hit == known.end())
            ADD_FAILURE() << line;
        else
            knownSeen.push_back(*hit);
    }
    for (const std::string& k : known)
        EXPECT_NE(std::find(knownSeen.begin(), knownSeen.end(), k), knownSeen.end()) << k << " passes now";
    EXPECT_GE(checked, 15 * 3 + 2 * 2) << report;
}

// A track of the card without a name of its own shows what its channel plays, beside the
// channel, as the track list draws it; its own name keeps the channel beside it.
TEST(MelodrumInTheRack, ATrackShowsWhatItsChannelPlays)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    GlobalSamplerScope global;
    ASSERT_EQ(GlobalSampler()->Banks.LoadBank(kTimGM6mb, 0, false), 0);
    RackFixture rig;
    ASSERT_TRUE(rig.Rack->CreateCard("VORNSPMELODRUM_X5002.DLL", 0, true, rig.Rack->NextFreeCardId(), 0));
    TRizudUdivRecord* record = rig.Rack->LastAdded;
    ASSERT_NE(record->Card(), nullptr);
    record->Card()->ReceiveMidi({192, 0, 24, 2});
    rig.Render(2, kFloats44);
    TSequencerTrack track(nullptr);
    track.TrackType = ttSynth;
    track.MIDIChannel = 2;
    track.Plugin = &record->View;
    const std::string program = fnd::TrimBlanks(GlobalSampler()->Banks.GlobalPresetName(0, 24, false));
    ASSERT_FALSE(program.empty());
    std::string name;
    track.GetName(name);
    EXPECT_EQ(name, program + "- 3");
    track.Name = " Guitar ";
    track.GetName(name);
    EXPECT_EQ(name, "Guitar- 3");
    track.Plugin = nullptr;
    track.GetName(name);
    EXPECT_EQ(name, "Guitar");
}

} // namespace
