/*
 * Runs effect cards through saving and loading their programs as chunks and through the timeout
 * that stops them on silent input. The chunk tests move parameters off their defaults, write one
 * card's state and load it into another built the same way, then compare bytes or values. The
 * timeout tests feed a source and the card block by block, source first, and count how long the
 * card goes on processing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/effect_card_driver.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "plugins/dsp_base_plugin.h"
#include "plugins/param_info.h"
#include "platform/user_interface.h"

namespace {

using efx_test::CardDriver;

std::vector<uint8_t> Chunk(TDSPPLuginX& Card, bool SingleProgram)
{
    TMemoryStream s;
    Card.WriteChunk(s, SingleProgram);
    return s.Bytes();
}

// Every own parameter moved off its default, in the current and another program; only named
// programs keep their values in a chunk.
void MoveParameters(TDSPPLuginX& Card)
{
    // Both programs get the same values and differ in name. Program 3 is not the current one, so
    // its values show whether a whole-bank chunk carries more than the current program.
    for (int32_t p : {0, 3}) {
        Card.SetProgramName(p, "Moved " + std::to_string(p));
        for (int32_t i = 10; i < Card.ParameterCount; ++i) {
            const TParamInfo& info = Card.ParamInfo(i);
            // The place in the range runs from 0.2 to 0.8 with i % 7 and is rounded to a whole
            // value: index 10 gives 0.5, so a range of 0 to 200 is set to 100.
            Card.SetProgramParameter(p, i, std::round(info.Min + (info.Max - info.Min) * (0.2f + 0.1f * float(i % 7))));
        }
    }
}

// Damaged chunks report their error; the headless service answers.
struct QuietUserInterface {
    QuietUserInterface() : previous(plat::InstallUserInterface(&headless)) {}
    ~QuietUserInterface() { plat::InstallUserInterface(previous); }
    // Must stay declared before previous: members are built in this order, and the constructor
    // installs this object's address while initialising previous.
    plat::HeadlessUserInterface headless;
    plat::UserInterface* previous;
};

TEST(EffectCardChunks, RoundTripByteExactAndDamagedChunksChangeNothing)
{
    QuietUserInterface quiet;
    for (const efx::EffectCardRow& row : efx::kEffectCards) {
        SCOPED_TRACE(std::string(row.LibraryName));
        for (bool single : {false, true}) {
            // Seeding before each card is built gives them the same random numbers, so a
            // difference between two chunks comes from the parameters and not from the generator.
            fnd::RandSeed(7);
            CardDriver card(row.Factory);
            const std::vector<uint8_t> unmoved = Chunk(*card, single);
            MoveParameters(*card);
            const std::vector<uint8_t> chunk = Chunk(*card, single);
            ASSERT_NE(chunk, unmoved) << "the moved values are in the chunk";
            fnd::RandSeed(7);
            CardDriver other(row.Factory);
            TMemoryStream in(chunk);
            EXPECT_EQ(other->ReadChunk(in, in.Size(), single), int64_t(chunk.size()));
            EXPECT_EQ(Chunk(*other, single), chunk);

            fnd::RandSeed(7);
            CardDriver fresh(row.Factory);
            // The snapshot takes the whole bank even when the damaged chunk is a single program,
            // so a change to another program is noticed too.
            const std::vector<uint8_t> before = Chunk(*fresh, false);
            for (size_t cut : {size_t(0), size_t(3), size_t(20), chunk.size() / 2}) {
                TMemoryStream s(std::vector<uint8_t>(chunk.begin(), chunk.begin() + std::ptrdiff_t(cut)));
                EXPECT_LE(fresh->ReadChunk(s, s.Size(), single), 0) << cut;
                // The same card takes the cuts in turn, so a state changed by one would spoil the
                // comparison for the next; the assertion stops there.
                ASSERT_EQ(Chunk(*fresh, false), before) << cut;
            }
        }
    }
}

// After the input falls silent a card keeps processing, so a tail is heard, until the timeout;
// then it stops, and starts again with the next signal.
TEST(EffectCardTimeout, SilentInputStopsAfterTheTimeoutTailFirst)
{
    const efx_test::Factory cards[] = {
        efx::SurroundRizudUdivMain,     efx::ReverbRizudUdivMain,      efx::AmpModRizudUdivMain,
        efx::PanModRizudUdivMain,       efx::DistortionRizudUdivMain,  efx::Distortion2RizudUdivMain,
        efx::CDistortionRizudUdivMain,  efx::MultiFilterRizudUdivMain, efx::MultiShaperRizudUdivMain,
        efx::AnalogFilterRizudUdivMain, efx::ThreeBandEQRizudUdivMain, efx::FiveBandEQRizudUdivMain,
        efx::BWFilterRizudUdivMain,     efx::RezFilter1RizudUdivMain,  efx::RezFilter2RizudUdivMain,
        efx::RezFilter3RizudUdivMain};
    for (efx_test::Factory make : cards) {
        CardDriver card(make);
        SCOPED_TRACE(card->EffectName);
        efx_test::Source source(*card, card.Rate);
        auto step = [&](float Level) {
            source.Level = Level;
            source.ProcessBlock();
            return card->ProcessBlock();
        };
        EXPECT_TRUE(step(0.5f));
        int32_t processed = 0;
        // This feeds Timeout + 4 silent blocks. With a timeout of 10 that is 14 blocks, of which 9
        // may be processed and 5 must be refused.
        for (int32_t k = 1; k < card->Timeout + 5; ++k)
            if (step(0.0f)) ++processed;
        EXPECT_EQ(processed, card->Timeout - 1);
        EXPECT_FALSE(step(0.0f));
        const float* out = card->OutputBlock(0);
        EXPECT_TRUE(std::all_of(out, out + 2 * card.Frames(), [](float v) { return v == 0.0f; }));
        EXPECT_TRUE(step(0.5f));
    }
}

// The Reverb's line sounds on after its input stops.
TEST(EffectCardTimeout, ReverbTailIsHeardAfterTheInput)
{
    CardDriver card(efx::ReverbRizudUdivMain);
    card->SetParameter(10, 0);
    card->SetParameter(15, 0);
    efx_test::Source source(*card, card.Rate);
    source.Level = 0.5f;
    source.ProcessBlock();
    card->ProcessBlock();
    source.Level = 0;
    float tail = 0;
    // Counting starts after the block that held the signal, so only sound made during silent input
    // enters the peak. A card that stopped with its input would leave it at 0.
    for (int k = 0; k < 200; ++k) {
        source.ProcessBlock();
        card->ProcessBlock();
        for (int32_t i = 0; i < 2 * card.Frames(); ++i)
            tail = std::max(tail, std::fabs(card->OutputBlock(0)[i]));
    }
    EXPECT_GT(tail, 0.05f);
}

} // namespace

// Programs stored before chunk version 10 pass their tick lengths through the tick scaling,
// which keeps them: an old chunk with every unit on ticks loads the values as stored.
TEST(EffectCardChunks, ProgramsBeforeVersionTenLoadAsStored)
{
    QuietUserInterface quiet;
    for (const efx::EffectCardRow& row : efx::kEffectCards) {
        SCOPED_TRACE(std::string(row.LibraryName));
        CardDriver card(row.Factory);
        MoveParameters(*card);
        for (int32_t i = 10; i < card->ParameterCount; ++i)
            if (card->ParamInfo(i).Name.find("Unit") != std::string::npos) card->SetProgramParameter(0, i, 1);
        // A single-program chunk holds the current program, so program 0, whose units were just
        // set, has to be selected before writing.
        card->SetProgram(0);
        std::vector<uint8_t> chunk = Chunk(*card, true);
        ASSERT_GE(chunk.size(), size_t(6));
        ASSERT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "PgCn");
        TMemoryStream version;
        // The version is a 16-bit number right after the four letters. WriteInt16 puts it in the
        // stream's own byte order, and only bytes 4 and 5 change; the stored values stay as
        // written.
        WriteInt16(version, 9);
        std::copy(version.Bytes().begin(), version.Bytes().end(), chunk.begin() + 4);

        CardDriver old(row.Factory);
        TMemoryStream in(chunk);
        ASSERT_EQ(old->ReadChunk(in, in.Size(), true), int64_t(chunk.size()));
        for (int32_t i = 10; i < card->ParameterCount; ++i) {
            const std::string& name = card->ParamInfo(i).Name;
            // The FX rack's two roles added in version 12 start from their defaults in older programs.
            if (name == "DistVolTrackAmt" || name == "DistVolTrackType") {
                EXPECT_EQ(old->GetProgramParameter(0, i), CardDriver(row.Factory)->GetProgramParameter(0, i)) << name;
                continue;
            }
            EXPECT_EQ(old->GetProgramParameter(0, i), card->GetProgramParameter(0, i)) << name;
        }
    }
}
