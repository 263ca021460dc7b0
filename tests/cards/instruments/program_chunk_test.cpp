// Program chunks of the light ZRPSynth, SPFMSynth6, QVFMSynth and Multistring cards: written and
// read back byte for byte, and a damaged chunk changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "fuzz_files.h"
#include "scripted_user_interface.h"
#include "support/light_rig.h"

namespace {

constexpr std::string_view kCards[] = {"ZRPSYNTH2LIB.DLL",  "ZRPSYNTH3LIB.DLL",       "ZRPSYNTH6LIB.DLL",
                                       "SPFMSYNTH6LIB.DLL", "SPQVFMSYNTH1LIBXVX.DLL", "SPMULTISTRING1LIB.DLL",
                                       "ZRPLITESYNTH1LIB.DLL", "SPSTRING1LIB.DLL",     "SPHSYNTH2LIB.DLL"};

// Answers every message box with mrOk, because a fuzzed chunk may or may not raise one and no
// script could list them ahead.
struct QuietUserInterface : tlv_test::ScriptedUserInterface {
    TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) override { return mrOk; }
};

// The card comes back initialized and owned by the caller.
std::unique_ptr<TDSPPLuginX> Make(std::string_view Library)
{
    std::unique_ptr<TDSPPLuginX> c(inst_test::MakeCard(Library));
    c->Initialize();
    return c;
}

std::vector<uint8_t> Chunk(TDSPPLuginX& C)
{
    TMemoryStream s;
    C.WriteProgramChunk(0, s);
    return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
}

// A program unlike the defaults: every third parameter somewhere in its range.
std::vector<uint8_t> Edited(TDSPPLuginX& C)
{
    C.SetProgramName(0, "Pluck");
    // The step of 3 walks through all seven values: index 10 gives 3/6 = 0.5, 13 gives 1 and 16
    // gives 2/6.
    for (int32_t i = 10; i < C.ParameterCount; i += 3)
        C.SetParameterNormalized(i, float(i % 7) / 6.0f);
    return Chunk(C);
}

TEST(InstrumentChunks, RoundTripByteForByte)
{
    for (std::string_view lib : kCards) {
        SCOPED_TRACE(lib);
        auto a = Make(lib), b = Make(lib);
        const std::vector<uint8_t> chunk = Edited(*a);
        TMemoryStream s(chunk);
        EXPECT_GT(b->ReadProgramChunk(0, s), 0);
        EXPECT_EQ(Chunk(*b), chunk);
        // Starts at 0, so the indexes below 10 that Edited leaves alone are compared too.
        for (int32_t i = 0; i < a->ParameterCount; ++i)
            EXPECT_EQ(b->GetParameterNormalized(i), a->GetParameterNormalized(i)) << i;
    }
}

TEST(InstrumentChunks, ADamagedChunkLeavesTheCardUnchanged)
{
    uint32_t seed = 960;
    for (std::string_view lib : kCards) {
        SCOPED_TRACE(lib);
        auto a = Make(lib), b = Make(lib);
        const std::vector<uint8_t> chunk = Edited(*a);
        const std::vector<uint8_t> before = Chunk(*b);
        // One card takes all four cuts in turn, so a value leaked by an early cut also shows in
        // the later comparisons. The last cut lacks a single byte: the load must not have applied
        // what it read before the end came.
        for (size_t cut : {size_t(3), size_t(10), chunk.size() / 2, chunk.size() - 1}) {
            SCOPED_TRACE(cut);
            tlv_test::ScriptedUserInterface ui;
            // A cut of 3 bytes cannot even hold the four-byte tag, and that is the case answered
            // with a message.
            if (cut < 4) ui.ExpectMessage("Invalid program for " + b->EffectName, mrOk);
            std::vector<uint8_t> damaged(chunk.begin(), chunk.begin() + ptrdiff_t(cut));
            TMemoryStream s(damaged);
            try {
                b->ReadProgramChunk(0, s);
            } catch (const EStreamError&) {
            }
            EXPECT_EQ(Chunk(*b), before);
        }
        const std::string name(lib);
        tlv_test::FuzzInChild(chunk, ++seed, tlv_test::FuzzRounds(60), [name](const std::vector<uint8_t>& Bytes) {
            // Made on the first call and kept for the later ones, so an input meets whatever state
            // earlier inputs left behind.
            static std::unique_ptr<TDSPPLuginX> card = Make(name);
            QuietUserInterface ui;
            TMemoryStream s(Bytes);
            try {
                card->ReadProgramChunk(0, s);
            } catch (const EStreamError&) {
            }
            for (int32_t i = 0; i < card->ParameterCount; ++i)
                if (!std::isfinite(card->GetParameterNormalized(i))) return false;
            // A chunk that loaded with finite parameters must still let the card start a note and
            // render three blocks.
            TCardMidiEvent on;
            on.Kind = 144;
            on.Number = 57;
            on.Value = 100;
            card->NoteOn(on);
            for (int32_t b = 0; b < 3; ++b)
                card->ProcessBlock();
            return true;
        });
    }
}

} // namespace
