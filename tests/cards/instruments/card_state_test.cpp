/*
 * Compares the parameters and stored chunks of the light synth cards before and after each way
 * their state can change. A Rig loads one library and serializes the current program through
 * Chunk(), while PressRandom draws new values from a seed. Round trips go from card a to a second,
 * fresh card b, so nothing can match merely because it was never altered. The damage cases read
 * cut chunks into b and expect its bytes and gain to stay put.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/instruments/qvfm_card.h"
#include "foundation/streams.h"
#include "scripted_user_interface.h"
#include "support/light_rig.h"
#include "support/random_button.h"

namespace {

using inst_test::Rig;

constexpr std::string_view kAll[] = {"SPSYNTH1LIB.DLL", "SPSYNTH2LIB.DLL", "SPSYNTH3LIB.DLL", "SPSYNTH6LIB.DLL",
                                     "SPQVFMSYNTH2LIBXVX.DLL"};

using inst_test::PressRandom;

TEST(LightCardState, TheRandomButtonChangesOnlyAmountPanAndWaveform)
{
    for (std::string_view lib : kAll) {
        SCOPED_TRACE(lib);
        Rig<> r(lib);
        auto& c = *r.C;
        const auto& L = c.Layout;
        std::vector<float> before;
        for (int32_t i = 0; i < c.ParameterCount; ++i)
            before.push_back(c.GetParameterNormalized(i));
        const std::vector<float> after = PressRandom(c, 42);
        int32_t changed = 0;
        for (int32_t i = 0; i < c.ParameterCount; ++i) {
            bool own = false;
            // A parameter counts as drawable when it is the amount, pan or waveform of one of the
            // L.N oscillators.
            for (int32_t k = 0; k < L.N; ++k)
                own = own || i == L.Amount(k) || i == L.Pan(k) || i == L.Waveform(k);
            EXPECT_EQ(c.ParamInfo(i).Randomizable != 0, own) << i;
            if (!own) {
                EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << i;
            }
            changed += after[size_t(i)] != before[size_t(i)];
        }
        // Three parameters per oscillator are drawn, and a draw may land on the old value. With
        // six oscillators, 18 are drawn and at least 7 must differ.
        EXPECT_GT(changed, L.N);
        // The same seed draws the same sound.
        Rig<> again(lib);
        EXPECT_EQ(PressRandom(*again.C, 42), after);
    }
}

TEST(LightCardState, ProgramChunksRoundTripByteForByte)
{
    for (std::string_view lib : kAll) {
        SCOPED_TRACE(lib);
        Rig<> a(lib), b(lib);
        a.C->SetProgramName(0, "Warm");
        PressRandom(*a.C, 7);
        // Moves parameters the random press leaves alone off their defaults too: index 10 gets
        // 1.0, 15 gets 0.4 and 20 gets 0.9.
        for (int32_t i = 10; i < a.C->ParameterCount; i += 5)
            a.C->SetParameterNormalized(i, float(i % 11) / 10.0f);
        const std::vector<uint8_t> chunk = a.Chunk();
        TMemoryStream s(chunk);
        EXPECT_GT(b.C->ReadProgramChunk(0, s), 0);
        EXPECT_EQ(b.Chunk(), chunk);
        for (int32_t i = 0; i < a.C->ParameterCount; ++i)
            EXPECT_EQ(b.C->GetParameterNormalized(i), a.C->GetParameterNormalized(i)) << i;
    }
}

TEST(LightCardState, ADamagedChunkLeavesTheCardUnchanged)
{
    for (std::string_view lib : {"SPSYNTH6LIB.DLL", "SPQVFMSYNTH2LIBXVX.DLL"}) {
        SCOPED_TRACE(lib);
        Rig<> a(lib), b(lib);
        a.C->SetProgramName(0, "Lead");
        PressRandom(*a.C, 9);
        const std::vector<uint8_t> chunk = a.Chunk();
        const std::vector<uint8_t> before = b.Chunk();
        const float gain = b.C->OutputGain;
        // The same b takes every cut in turn, so a partial load from one cut would still show at
        // the next.
        for (size_t cut : {size_t(3), size_t(10), chunk.size() / 2, chunk.size() - 1}) {
            SCOPED_TRACE(cut);
            tlv_test::ScriptedUserInterface ui;
            if (cut < 4) ui.ExpectMessage("Invalid program for " + b.C->EffectName, mrOk);
            std::vector<uint8_t> damaged(chunk.begin(), chunk.begin() + ptrdiff_t(cut));
            TMemoryStream s(damaged);
            // Throwing is allowed but not required; the checks after it decide.
            try {
                b.C->ReadProgramChunk(0, s);
            } catch (const EStreamError&) {
            }
            EXPECT_EQ(b.Chunk(), before);
            EXPECT_EQ(b.C->OutputGain, gain);
        }
    }
}

} // namespace
