// Deleting a module of a design while its card plays: what it fed hears silence, not the last
// block it made, and nothing runs the deleted module afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render_scope.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "structure/design_card.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/structure_files.h"
#include "support/design_card_fixture.h"
#include "test_files.h"

namespace {

using namespace sct_test;

float Peak(const std::vector<float>& V)
{
    float p = 0;
    for (const float x : V)
        p = std::max(p, std::fabs(x));
    return p;
}

bool Delete(TRizudUdivDesignHost& C, int32_t Type)
{
    TSPBAse* m = OfType(C.Master().Root(), Type);
    if (!m) return false;
    TProcessorInfo info;
    info.ID = m->ProcessorID;
    return C.Master().Root().DeleteProcessor(info, true);
}

struct Case {
    const char* Name;
    bool Playing;   // a note held while the multiplier goes
    bool Reloaded;  // the design read back from its file into a card that had one
};

class DeletedMultiplier : public ::testing::TestWithParam<int32_t> {};

TEST_P(DeletedMultiplier, LeavesTheCombinerAndTheCardSilent)
{
    const Case cases[] = {
        {"fresh, playing", true, false},
        {"fresh, not playing", false, false},
        {"reloaded, playing", true, true},
        {"reloaded, not playing", false, true},
    };
    tlv_test::TempDir dir;
    const std::string file = dir.File("synth.scd");
    {
        Card saved(GetParam());
        BuildSynth(*saved.C);
        ASSERT_TRUE(sct::SaveStructureFile(saved->Master().Root(), file, 1)) << saved->Master().Root().LastError;
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        Card c(GetParam());
        BuildSynth(*c.C);
        if (k.Reloaded) {
            Note(*c.C, true);
            Render(*c.C, 20);
            Note(*c.C, false);
            ASSERT_TRUE(c->Master().LoadDesignFile(file)) << c->Master().Root().LastError;
        }
        Note(*c.C, true);
        ASSERT_GT(Peak(Render(*c.C, 30)), 0.05f) << "the design does not play";
        if (!k.Playing) {
            Note(*c.C, false);
            Render(*c.C, 60);
        }
        ASSERT_TRUE(Delete(*c.C, kMultiplierType));
        ASSERT_EQ(OfType(c->Master().Root(), kMultiplierType), nullptr);
        EXPECT_EQ(Peak(Render(*c.C, 20)), 0.0f) << "the card still sounds with nothing reaching its combiner";
        Note(*c.C, false);
        Note(*c.C, true);
        EXPECT_EQ(Peak(Render(*c.C, 20)), 0.0f) << "a new note sounds through a deleted module";
    }
}

// The combiner fed again, now by a value a note pushes, after the compile that silenced it: its
// voices run nothing of the deleted module, and the card plays the pushed value.
TEST_P(DeletedMultiplier, ACombinerFedAnewByAPushedValueRunsNothingDeleted)
{
    Card c(GetParam());
    BuildSynth(*c.C);
    Note(*c.C, true);
    ASSERT_GT(Peak(Render(*c.C, 30)), 0.05f);
    ASSERT_TRUE(Delete(*c.C, kMultiplierType));
    TSPMaster& m = c->Master();
    m.BeginUpdate();
    TSPBAse& velocity = Add(m.Root(), kNoteVelocityType);
    ASSERT_TRUE(OfType(m.Root(), kVoiceCombinerType)->ConnectInput(0, 0, &velocity));
    m.Compile();
    m.EndUpdate();
    // The pushed value plays as it is: half the velocity, half the level, and flat.
    std::vector<float> level;
    for (const uint8_t velocity : {100, 50}) {
        Note(*c.C, false);
        TCardMidiEvent e;
        e.Kind = 0x90;
        e.Number = 60;
        e.Value = velocity;
        c->NoteOn(e);
        {
            tlv_test::RenderScope scope;
            for (int b = 0; b < 20; ++b)
                c->ProcessBlock();
        }
        const std::vector<float> v = Render(*c.C, 1);
        ASSERT_GT(v.front(), 0.0f);
        EXPECT_EQ(Peak(v), v.front());
        EXPECT_EQ(*std::min_element(v.begin(), v.end()), v.front());
        level.push_back(v.front());
    }
    EXPECT_NEAR(level[1] / level[0], 0.5, 1e-4);
}

constexpr int32_t kRates[] = {44100, 48000, 96000};
INSTANTIATE_TEST_SUITE_P(Rates, DeletedMultiplier, ::testing::ValuesIn(kRates));

} // namespace
