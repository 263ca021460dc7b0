// The rack's generic parameter list: wire-level rows before the parameters, bar drags that
// keep their row, steps that stay inside the level range, and "All" leaving the framework alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cards/instruments/instruments_family.h"
#include "../cards/instruments/support/random_button.h"
#include "rack/card_parameter_list.h"
#include "support/rack_fixture.h"

using namespace rack_test;
using rack::CardParameterList;

namespace {

// Two instruments wired into one effect, with the list attached to the effect: rows 0 and 1 are
// the wires from Alpha and Beta, and the effect's own parameters start at row 2. The names are set
// before Attach, so they are in place whenever the list reads them.
struct WiredEffect {
    WiredEffect()
    {
        first = rig.Add(MakeInstrument, false)->Card();
        second = rig.Add(MakeInstrument, false)->Card();
        effect = rig.Add(MakeEffect, false)->Card();
        first->ProductString = "Alpha";
        second->ProductString = "Beta";
        rig.Wire(*first, *effect);
        rig.Wire(*second, *effect);
        list.Attach(rig.Rack.get(), effect);
    }
    // Rows start at y = 0 without a header, and the 5 puts the pointer inside the row instead of
    // on its edge, so row 2 is hit at 2 * kRowHeight + 5.
    static int32_t RowY(int32_t Row) { return Row * CardParameterList::kRowHeight + 5; }

    // Declared before the list, so it is destroyed after it: the list is attached to this rack and
    // to a card that the rig added.
    RackFixture rig;
    TDSPPLuginX* first = nullptr;
    TDSPPLuginX* second = nullptr;
    TDSPPLuginX* effect = nullptr;
    CardParameterList list;
};

} // namespace

TEST(CardParameterList, ConnectedInputsComeFirstWithTheirLevels)
{
    WiredEffect w;
    // The row indices below all build on this count, so a wrong one ends the test here.
    ASSERT_EQ(w.list.ConnectionRows(), 2);
    EXPECT_EQ(w.list.RowCount(), 2 + w.effect->ParameterCount);
    EXPECT_EQ(w.list.RowAt(0).Name, "Alpha - Inp. Vol");
    EXPECT_EQ(w.list.RowAt(1).Name, "Beta - Inp. Vol");
    // A wire's level runs from 0 to 2 and starts at 1, which is half of the bar and reads as 50 %.
    EXPECT_EQ(w.list.RowAt(0).ValueText, "50 %");
    EXPECT_EQ(w.list.RowAt(2 + cards_test::kEffectGain).Name, "Gain");

    // Level 2 on the input side and on the source's output record.
    w.list.SetValue(1, 1.0f);
    EXPECT_EQ(w.list.RowAt(1).ValueText, "100 %");
    EXPECT_FLOAT_EQ(w.list.RowAt(1).BarValue, 1.0f);
    EXPECT_FLOAT_EQ(w.effect->FindInputConnection(0, 0, false, int16_t(w.second->PortNumber))->Gain, 2.0f);
    EXPECT_FLOAT_EQ(w.second->FindOutputConnection(0, 0, false, int16_t(w.effect->PortNumber))->Gain, 2.0f);
}

TEST(CardParameterList, StepsMoveLevelsInsideTheirRangeAndParametersByHalfASteps)
{
    WiredEffect w;
    // The cases share one list and run in order: the second wire starts at the top for the first
    // case, which must leave it there for the second. The first wire stays at level 1.
    w.list.SetValue(1, 1.0f);
    const int32_t gainRow = 2 + cards_test::kEffectGain;
    struct Case {
        const char* What;
        int32_t Row, X;
        float Level; // of the row's wire, or the gain parameter's value
    };
    // Levels step on a grid of 255 parts over the range 0 to 2. Level 2 is part 255, so one step
    // down gives 254 / 255 * 2, about 1.992. Level 1 lies at 127.5, and the expected part 126 is
    // one below 127, not 127.5. The last case presses exactly on kStepUpRight, so the button's
    // right edge still counts as a hit.
    const Case cases[] = {
        {">> at level 2 does nothing", 1, CardParameterList::kStepUpLeft + 2, 2.0f},
        {"<< at level 2", 1, CardParameterList::kStepDownLeft + 2, 254.0f / 255.0f * 2.0f},
        {"<< at level 1", 0, CardParameterList::kStepDownLeft + 2, 126.0f / 255.0f * 2.0f},
        {">> on the gain", gainRow, CardParameterList::kStepUpRight, 1.005f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        w.list.MouseDown(true, c.X, WiredEffect::RowY(c.Row));
        w.list.MouseUp();
        // Rows 0 and 1 are read back from the wire itself, any other row from the gain parameter,
        // so the result doesn't depend on what the list displays.
        const float level =
            c.Row < 2
                ? w.effect->FindInputConnection(0, 0, false, int16_t((c.Row ? w.second : w.first)->PortNumber))->Gain
                : w.effect->GetParameter(cards_test::kEffectGain);
        EXPECT_NEAR(level, c.Level, 1e-5);
    }
}

TEST(CardParameterList, DragAcrossTheBarKeepsItsRowAndTellsTheHost)
{
    WiredEffect w;
    cards_test::RecordingHost host;
    // The recorder is a local declared after the fixture and dies first, so the rack's own host is
    // kept here and put back at the end. Otherwise the effect would be torn down holding a
    // dangling host.
    cards::CardHost* rackHost = w.effect->Host;
    w.effect->Host = &host;
    const int32_t gainRow = 2 + cards_test::kEffectGain;
    w.list.MouseDown(true, CardParameterList::kBarLeft, WiredEffect::RowY(gainRow));
    EXPECT_FLOAT_EQ(w.effect->GetParameterNormalized(cards_test::kEffectGain), 0.0f);
    // Far off the row it started on: still the gain.
    w.list.MouseMove(CardParameterList::kBarRight, WiredEffect::RowY(0));
    EXPECT_FLOAT_EQ(w.effect->GetParameterNormalized(cards_test::kEffectGain), 1.0f);
    EXPECT_EQ(w.list.PressRow(), gainRow);
    // The pointer ended over row 0, yet that wire keeps its starting level.
    EXPECT_FLOAT_EQ(w.effect->FindInputConnection(0, 0, false, int16_t(w.first->PortNumber))->Gain, 1.0f);
    w.list.MouseUp();
    EXPECT_EQ(w.list.PressRow(), -1);
    // After the release a move sets nothing.
    w.list.MouseMove(CardParameterList::kBarLeft + 60, WiredEffect::RowY(gainRow));
    EXPECT_FLOAT_EQ(w.effect->GetParameterNormalized(cards_test::kEffectGain), 1.0f);
    // One call for the press and one for the drag; the move after the release adds none.
    EXPECT_EQ(host.Count(cards::kHostParameter), 2);
    w.effect->Host = rackHost;
}

TEST(CardParameterList, ThumbStaysInsideTheBar)
{
    // The value places the thumb's left edge. At 1 it stops a thumb's width short of kBarRight, so
    // the right edge just touches the bar's end; at 0.5 it is 183.
    EXPECT_EQ(CardParameterList::ThumbLeft(0.0f), CardParameterList::kBarLeft);
    EXPECT_EQ(CardParameterList::ThumbLeft(0.5f), 128 + 60 - 2 - 3);
    EXPECT_EQ(CardParameterList::ThumbLeft(1.0f), CardParameterList::kBarRight - CardParameterList::kThumbWidth);
}

TEST(CardParameterList, AllRandomisesOnlyTheCardsOwnParameters)
{
    RackFixture rig;
    TDSPPLuginX* card = rig.Add(MakeInstrument, false)->Card();
    CardParameterList list;
    list.Attach(rig.Rack.get(), card);
    std::vector<float> framework;
    for (int32_t i = 0; i < CardParameterList::kFirstOwnParameter; ++i)
        framework.push_back(card->GetParameterNormalized(i));
    bool changed = false;
    // A single draw may land on the old value, so one change in eight runs is enough, while the
    // framework values must hold after every run.
    for (int run = 0; run < 8; ++run) {
        const float before = card->GetParameterNormalized(cards_test::kVoicesParameter);
        list.Randomize(true);
        changed = changed || card->GetParameterNormalized(cards_test::kVoicesParameter) != before;
        for (int32_t i = 0; i < CardParameterList::kFirstOwnParameter; ++i)
            ASSERT_EQ(card->GetParameterNormalized(i), framework[size_t(i)]) << i;
    }
    EXPECT_TRUE(changed);
}

TEST(CardParameterList, RandomDrawsFromTheCardsOwnSeededGenerator)
{
    for (auto* factory : {inst::SPSynth2RizudUdivMain, inst::QVFMSynth2RizudUdivMain}) {
        // A factory returns a pointer to the card pointer, hence the dereference; each unique_ptr
        // then owns a separate card.
        std::unique_ptr<TDSPPLuginX> card(*factory()), twin(*factory()), model(*factory());
        for (auto* c : {card.get(), twin.get(), model.get()})
            c->Initialize();
        const std::vector<float> before = inst_test::NormalizedValues(*card);
        CardParameterList list;
        // No rack is given here, so pressing Random must work on a card alone.
        list.Attach(nullptr, card.get());
        card->ParameterRandom.SetSeed(42);
        list.Randomize(false);
        const std::vector<float> pressed = inst_test::NormalizedValues(*card);
        EXPECT_NE(pressed, before);
        // The model is pressed by the support helper instead of the list, so equal values mean
        // that both draw the same numbers for the same parameters from seed 42.
        EXPECT_EQ(pressed, inst_test::PressRandom(*model, 42));
        // Another card seeded alike gives the same sound; the next press draws on.
        list.Attach(nullptr, twin.get());
        twin->ParameterRandom.SetSeed(42);
        list.Randomize(false);
        EXPECT_EQ(inst_test::NormalizedValues(*twin), pressed);
        list.Randomize(false);
        EXPECT_NE(inst_test::NormalizedValues(*twin), pressed);
    }
}
