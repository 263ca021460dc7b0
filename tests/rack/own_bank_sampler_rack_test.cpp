// Mirage in the rack: made by its stored library name, a bank of its own loaded from a General
// MIDI SoundFont, a piano and a bass note played offline through the master at their pitch,
// and the bank's file name kept with the card's data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "../sampler/peak_frequency.h"
#include "foundation/streams.h"
#include "rack/card_registry.h"
#include "render_scope.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "sampler/kestrel2_card.h"
#include "sampler/mirage_card.h"
#include "sampler/sampler.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// Puts a General MIDI SoundFont into Mirage and Kestrel2 as a bank of their own and judges the
// sound by level, pitch and a second synthesizer. The tests open a GlobalSamplerScope before they
// make a card, because the cards work through the one sampler that GlobalSampler() returns. The
// pitch test wires the card to a rack's master and reads the mix there; the later ones drive
// Mirage directly, with ReceiveMidi before ProcessBlock and OutputBlock after it. A bank is loaded
// before the patch number is set and before the note starts.
constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// 88 floats are 44 stereo frames, about 1 ms at 44100 Hz; the left channel is every second float.
constexpr int32_t kFloats44 = 88;

// Ties the shared sampler to a scope, so that it is freed even when an ASSERT leaves the test
// early. Declare it before the card: locals die in reverse order, and the card must go first
// because it points at the sampler.
struct GlobalSamplerScope {
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

TEST(OwnBankSamplerCardsInTheRack, TheRegistryRowMakesMirage)
{
    GlobalSamplerScope global;
    const rack::RegistryRow* row = rack::FindRegistryRow("SPMIRAGECVV1LIB.DLL");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Factory, nullptr);
    // The factory returns a handle, a pointer to the card's pointer. Dereferencing it gives the
    // card itself, which the unique_ptr then owns.
    std::unique_ptr<TDSPPLuginX> card(*row->Factory());
    auto* mirage = dynamic_cast<TMirage*>(card.get());
    ASSERT_NE(mirage, nullptr);
    EXPECT_EQ(card->EffectName, "Mirage");
    EXPECT_EQ(card->ProductString, "Mirage");
    EXPECT_EQ(card->VendorString, "Brenmoor");
    EXPECT_EQ(card->Description, "Sampler synthesizer. Plays Tolvane Samplerbanks and Soundfont instruments.");
    // The four characters are compared with an explicit length, so the check needs no terminating
    // zero after them.
    EXPECT_EQ(std::string(card->UniqueIDChars, 4), "miRg");
    EXPECT_EQ(card->HelpContext, 4109);
    EXPECT_EQ(card->Version, 1);
    EXPECT_EQ(card->ParameterCount, 363);
    EXPECT_EQ(card->Kind, cards::kKindInstrument);
    EXPECT_EQ(card->EditorWidth, 774);
    EXPECT_EQ(card->EditorHeight, 368);
    EXPECT_TRUE(mirage->OwnBankMode);
    EXPECT_TRUE(mirage->NamesFromOwnBank);
    // A bank of its own does not mean a sampler of its own: the card uses the shared one.
    EXPECT_EQ(mirage->Sampler, GlobalSampler());
}

TEST(OwnBankSamplerCardsInTheRack, TheRegistryRowMakesKestrel2)
{
    GlobalSamplerScope global;
    const rack::RegistryRow* row = rack::FindRegistryRow("SPKESTREL2CVV1LIB.DLL");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Factory, nullptr);
    std::unique_ptr<TDSPPLuginX> card(*row->Factory());
    auto* k = dynamic_cast<TKestrel2*>(card.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(card->EffectName, "Kestrel2");
    EXPECT_EQ(std::string(card->UniqueIDChars, 4), "Ke2C");
    EXPECT_EQ(card->ParameterCount, 1616);
    EXPECT_TRUE(k->OwnBankMode);
    EXPECT_TRUE(k->NamesFromOwnBank);
}

// The own-bank cards by library name, with the parameters that pick their patch.
struct OwnBankCard {
    const char* library;
    // Each index listed here is set to the same program number, so that Kestrel2, with two
    // entries, has both parts on one patch.
    std::vector<int32_t> patchParams;
};
const OwnBankCard kOwnBankCards[] = {{"SPMIRAGECVV1LIB.DLL", {TMirageBase::kInstrument}},
                                     {"SPKESTREL2CVV1LIB.DLL", {32, 53}}};

TEST(OwnBankSamplerCardsInTheRack, EachPlaysItsOwnBanksPianoAndBassAtTheirPitch)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    GlobalSamplerScope global;
    struct Case {
        // Programs count from 0: 0 is the General MIDI grand piano and 33 the fingered bass. Key
        // 69 is the A at 440 Hz, key 45 the A two octaves below.
        int32_t program, key;
    };
    for (const OwnBankCard& made : kOwnBankCards)
        for (const Case c : {Case{0, 69}, Case{33, 45}}) {
            SCOPED_TRACE(std::string(made.library) + " program " + std::to_string(c.program));
            // A new rack for every card and program, so that no held note of the case before is
            // mixed into this one.
            RackFixture rig;
            ASSERT_TRUE(rig.Rack->CreateCard(made.library, 0, true, rig.Rack->NextFreeCardId(), 0));
            auto* card = dynamic_cast<TSCSamplerBase*>(rig.Rack->LastAdded->Card());
            ASSERT_NE(card, nullptr);
            card->LoadBankFile(kTimGM6mb);
            // Number 0 means that no own bank is loaded, so the rest of the case would only test
            // the default bank.
            ASSERT_GT(card->OwnBankNumber, 0);
            EXPECT_EQ(card->BankFileName, kTimGM6mb);
            for (int32_t p : made.patchParams)
                card->SetParameter(p, float(c.program));
            rig.Wire(*card, *rig.Rack->Master);
            // Twenty blocks pass before the note, so the new wiring and patch have been through
            // the renderer when it starts.
            rig.Render(20, kFloats44);
            // 144 is note-on for the first MIDI channel, here with velocity 100.
            card->ReceiveMidi({144, int16_t(c.key), 100, 0});
            // 400 blocks of 88 floats are 35200 floats. The buffer is made before the render scope
            // opens, or its own allocation would be counted.
            std::vector<float> out(400 * kFloats44);
            {
                tlv_test::RenderScope render;
                for (int b = 0; b < 400; ++b)
                    rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
                EXPECT_EQ(render.Allocations(), 0u);
            }
            std::vector<float> left;
            // Skips the first quarter, the attack. 35200 / 4 = 8800 is even, so the index starts
            // on a left sample and steps of two stay there; 13200 samples remain.
            for (size_t i = out.size() / 4; i < out.size(); i += 2)
                left.push_back(out[i]);
            double sum = 0;
            for (float v : left) {
                ASSERT_TRUE(std::isfinite(v));
                sum += double(v) * v;
            }
            // The root mean square must show a real signal, since a pitch measured on near silence
            // would mean nothing.
            EXPECT_GT(std::sqrt(sum / double(left.size())), 0.005);
            // Equal temperament from key 69: key 45 is 24 semitones lower, so 440 / 4 = 110 Hz.
            const double want = 440.0 * std::exp2((c.key - 69) / 12.0);
            // The strongest partial of a low bass may be an overtone.
            const double ratio = tlv_test::PeakFrequency(left, card->Info->SampleRate) / want;
            // The peak may sit on a whole multiple of the wanted pitch but not below it. The
            // tolerance of the next check grows with the multiple: 1 % at the fundamental, 0.03
            // around the third partial.
            EXPECT_GE(std::round(ratio), 1.0);
            EXPECT_NEAR(ratio, std::round(ratio), 0.01 * std::round(ratio));
        }
}

TEST(OwnBankSamplerCardsInTheRack, MirageKeepsItsOwnBankFileWithItsData)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    GlobalSamplerScope global;
    std::unique_ptr<TDSPPLuginX> first(*smp::MirageRizudUdivMain());
    auto& a = dynamic_cast<TMirage&>(*first);
    a.Initialize();
    a.LoadBankFile(kTimGM6mb);
    TMemoryStream stream;
    a.WriteChunk(stream, false);
    std::unique_ptr<TDSPPLuginX> second(*smp::MirageRizudUdivMain());
    auto& b = dynamic_cast<TMirage&>(*second);
    b.Initialize();
    // Writing left the position at the end of the stream, so it must go back to the start before
    // the second card reads.
    stream.SetPosition(0);
    b.ReadChunk(stream, stream.Size(), false);
    EXPECT_EQ(b.BankFileName, kTimGM6mb);
}

TEST(OwnBankSamplerCardsInTheRack, AMissingOwnBankFileLeavesMirageOnTheDefaultBank)
{
    GlobalSamplerScope global;
    std::unique_ptr<TDSPPLuginX> made(*smp::MirageRizudUdivMain());
    auto& card = dynamic_cast<TMirage&>(*made);
    card.Initialize();
    // Counted after Initialize, so that only a bank left behind by the failed load could change
    // the number.
    const int32_t banks = GlobalSampler()->Banks.Count();
    tlv_test::ScriptedUserInterface ui;
    // The load asks about the missing file, and No is the answer that gives up on it.
    ui.ExpectMessage("cannot be found", mrNo);
    card.LoadBankFile("/nowhere/Gone.sf2");
    EXPECT_EQ(card.OwnBankNumber, 0);
    EXPECT_TRUE(card.BankFileName.empty());
    EXPECT_EQ(GlobalSampler()->Banks.Count(), banks);
    card.ProcessBlock();
    card.ReceiveMidi({144, 60, 100, 0});
    bool finite = true;
    for (int b = 0; b < 50; ++b) {
        card.ProcessBlock();
        const float* o = card.OutputBlock(0);
        // A block holds two interleaved channels, hence twice the frame count.
        for (int32_t i = 0; i < 2 * card.Frames(); ++i)
            finite = finite && std::isfinite(o[i]);
    }
    EXPECT_TRUE(finite);
}

// A one-track MIDI file at one tick a millisecond: a program change at 0, then Key held from
// 100 ms to 600 ms.
std::vector<uint8_t> OneNoteFile(int32_t Program, int32_t Key)
{
    // Delta times of 128 and more take two bytes with seven bits each: 0x83 0x74 is 3 * 128 + 116
    // = 500, and 0x87 0x68 is 7 * 128 + 104 = 1000. The tempo bytes 07 53 00 are 480000, which
    // over 480 ticks gives 1000 us a tick.
    const std::vector<uint8_t> track = {0x00,         0xFF, 0x51,
                                        0x03,         0x07, 0x53,
                                        0x00,                                 // 480000 us a quarter of 480 ticks
                                        0x00,         0xC0, uint8_t(Program), // program change
                                        0x64,         0x90, uint8_t(Key),
                                        100, // 100 ticks later: note on
                                        0x83,         0x74, 0x80,
                                        uint8_t(Key), 0, // 500 ticks later: note off
                                        0x87,         0x68, 0xFF,
                                        0x2F,         0x00}; // 1000 ticks later: end
    // Format 0, one track, 0x01E0 = 480 ticks a quarter. Only the lowest byte of the track length
    // is filled in, so the track must stay below 256 bytes; it has 24.
    std::vector<uint8_t> f = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                              1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())};
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

// Plays the same note on the card and in fluidsynth, then lets compare_renders.py measure both.
// The MIDI file, the loop below and the event list must keep the same times: on at 100 ms, off at
// 600 ms, end at 1600 ms.
TEST(OwnBankSamplerCardsInTheRack, MiragesPianoAndBassStartAndSoundLikeFluidsynths)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    TLV_NEED_TOOLS("fluidsynth");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy, scipy"}) == 0, "python3-scipy");
    GlobalSamplerScope global;
    struct Case {
        int32_t program, key;
    };
    for (const Case c : {Case{0, 60}, Case{33, 40}}) {
        SCOPED_TRACE(c.program);
        std::unique_ptr<TDSPPLuginX> made(*smp::MirageRizudUdivMain());
        auto& card = dynamic_cast<TMirage&>(*made);
        card.Initialize();
        card.LoadBankFile(kTimGM6mb);
        ASSERT_GT(card.OwnBankNumber, 0);
        card.SetParameter(TMirageBase::kInstrument, float(c.program));
        card.ProcessBlock();
        const int32_t rate = card.Info->SampleRate;
        std::vector<float> left;
        const int32_t blocks = int32_t(1600.0 * rate / 1000.0 / card.Frames());
        for (int32_t b = 0; b < blocks; ++b) {
            const int32_t ms = int32_t(int64_t(left.size()) * 1000 / rate);
            // Sends the note once, in the first block that starts within millisecond 100. With 44
            // frames at 44100 Hz block 100 starts at 99.8 ms and block 101 at 100.8 ms, so 101
            // gets it. Blocks must not be much longer than a millisecond, or the count could step
            // over 100.
            if (ms == 100 && b > 0 && int32_t(int64_t(left.size() - size_t(card.Frames())) * 1000 / rate) < 100)
                card.ReceiveMidi({144, int16_t(c.key), 100, 0});
            if (ms == 600 && int32_t(int64_t(left.size() - size_t(card.Frames())) * 1000 / rate) < 600)
                card.ReceiveMidi({128, int16_t(c.key), 0, 0});
            card.ProcessBlock();
            const float* o = card.OutputBlock(0);
            for (int32_t i = 0; i < card.Frames(); ++i)
                left.push_back(o[2 * i]);
        }
        tlv_test::TempDir dir;
        const std::string midi = dir.File("note.mid"), fluid = dir.File("fluid.wav"), raw = dir.File("card.f32"),
                          events = dir.File("events.txt");
        tlv_test::WriteFileBytes(midi, OneNoteFile(c.program, c.key));
        std::vector<uint8_t> bytes(left.size() * sizeof(float));
        std::memcpy(bytes.data(), left.data(), bytes.size());
        tlv_test::WriteFileBytes(raw, bytes);
        const std::string text =
            "100 on 0 " + std::to_string(c.key) + " 100\n600 off 0 " + std::to_string(c.key) + " 0\n1600 end 0 0 0\n";
        tlv_test::WriteFileBytes(events, std::vector<uint8_t>(text.begin(), text.end()));
        // Reverb and chorus are turned off and the card's rate is used, so that the two renders
        // differ by the synthesizers alone.
        ASSERT_EQ(tlv_test::RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", std::to_string(rate), "-F",
                                        fluid, kTimGM6mb, midi}),
                  0);
        std::string report;
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/compare_renders.py"), raw,
                              std::to_string(rate), fluid, events, dir.File("card.wav")},
                             &report);
        // Loose, as for the one-channel card: the onset and the fundamental must agree.
        std::istringstream lines(report);
        std::string line;
        int32_t checked = 0;
        while (std::getline(lines, line)) {
            if (line.find(" onset ") == std::string::npos && line.find(" fundamental ") == std::string::npos) continue;
            ++checked;
            // A search limited to position 0 makes this a test for lines that begin with "ok".
            EXPECT_EQ(line.rfind("ok", 0), 0u) << line;
        }
        // Without the count an empty report, as from a script that failed to run, would pass.
        EXPECT_EQ(checked, 2) << report;
    }
}

} // namespace
