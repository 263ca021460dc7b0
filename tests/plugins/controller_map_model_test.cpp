// The controller-map window's model on a card: rows by filter, cell texts, target edits, the
// buttons' map operations and their questions.
#include <gtest/gtest.h>

#include "plugins/controller_map_model.h"
#include "scripted_user_interface.h"
#include "support/test_rack_cards.h"

using cards::ControllerMapModel;
using cards::MapFilter;
using cards::MapTargetEditorModel;

namespace {

// Gives each test a card whose controller map has been emptied after Initialize. Tests that change
// the map directly must call UpdateView, or Select, which ends with it, before they rely on the
// model's rows or view.
struct MapModel : testing::Test {
    void SetUp() override
    {
        card.Initialize();
        card.CtrlMap->Clear();
        model.UpdateView();
    }
    // Selects the row of (Kind, Number) in the current rows.
    void Select(int32_t Kind, int32_t Number)
    {
        // Searches only the rows the current filter produced at the last update. If none matches,
        // SelectedRow keeps its former value, so the mapping or filter has to be in place first.
        const auto& rows = model.Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Kind == Kind && rows[i].Number == Number) model.SelectedRow = int32_t(i);
        model.UpdateView();
    }
    // Must stay declared before the model, which is constructed from it and works on this same
    // card.
    cards_test::TestEffect card;
    ControllerMapModel model{card};
    tlv_test::ScriptedUserInterface ui;
    const int32_t gain = cards_test::kEffectGain;
};

} // namespace

TEST_F(MapModel, RowsByFilter)
{
    model.SetFilter(MapFilter::Standard);
    // Three channel-wide rows come before the 128 numbered controllers, 3 + 128 = 131, so
    // controller 7 sits in row 3 + 7 = 10.
    ASSERT_EQ(model.Rows().size(), 131u);
    EXPECT_EQ(model.ControllerCell(0, 0), "ChanAft");
    EXPECT_EQ(model.ControllerCell(2, 0), "PitchWheel");
    EXPECT_EQ(model.ControllerCell(3 + 7, 0), "7");
    model.SetFilter(MapFilter::AllMappings);
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_FALSE(model.View().Targets); // the "no targets" text shows

    // Added in the order NRPN, CC, pitch bend, but expected back as pitch bend, CC, NRPN: the rows
    // follow the controller kind and not the order of insertion.
    card.CtrlMap->AddMapping(cards::kKindNRPN, cards::kTargetParameter, 3, gain);
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetAlias, 9, -1);
    card.CtrlMap->AddMapping(cards::kKindPitchBend, cards::kTargetParameter, 0, gain);
    model.UpdateView();
    ASSERT_EQ(model.Rows().size(), 3u);
    EXPECT_EQ(model.ControllerCell(0, 0), "PitchWheel");
    EXPECT_EQ(model.ControllerCell(1, 0), "9");
    EXPECT_EQ(model.ControllerCell(1, 1), "Alias(Set The Label)");
    EXPECT_EQ(model.ControllerCell(2, 0), "NRPN-3");
    EXPECT_EQ(model.ControllerCell(2, 1), card.ParamInfo(gain).Name);
    // Under its own filter an NRPN row shows the bare number, while the mixed list above needs the
    // "NRPN-" prefix to tell it from a CC.
    model.SetFilter(MapFilter::NRPN);
    EXPECT_EQ(model.Rows().size(), card.CtrlMap->NRPNs.size());
    EXPECT_EQ(model.ControllerCell(3, 0), "3");
}

TEST_F(MapModel, LabelsAreTrimmedAndCutOnACharacterBoundary)
{
    // The label belongs to the controller entry, and editing it requires a target, so one is
    // mapped before the row is selected.
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, gain);
    Select(cards::kKindCC, 7);
    ui.ExpectAskText("Enter new label:", true, "  Volume knob  ");
    model.EditLabel();
    EXPECT_EQ(card.CtrlMap->GetController(cards::kKindCC, 7)->Label, "Volume knob");
    EXPECT_EQ(model.ControllerCell(model.SelectedRow, 1), "Volume knob");
    // The limit is 64 bytes, so 70 plain characters lose their last 6.
    EXPECT_EQ(cards::ControllerLabelOf(std::string(70, 'x')), std::string(64, 'x'));
    // "é" is two bytes; byte 64 would split the last one.
    EXPECT_EQ(cards::ControllerLabelOf(std::string(63, 'x') + "\xC3\xA9" + "yy"), std::string(63, 'x'));

    // Controller 8 has a row but no target, so the model must answer with the message and not ask
    // for a label.
    Select(cards::kKindCC, 8);
    ui.ExpectMessage("Controller must have at least one target...", mrOk);
    model.EditLabel();
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(MapModel, DeleteTargetOnASingleTargetDeletesTheEntry)
{
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, gain);
    Select(cards::kKindCC, 7);
    // The view's flag is off with a single target, yet DeleteTarget still works: it offers to
    // remove the whole entry. Answering no keeps the entry, answering yes makes GetController
    // return null.
    EXPECT_FALSE(model.View().DeleteTarget);
    ui.ExpectMessage("Delete selected? This will clear all the controller targets...", mrNo);
    model.DeleteTarget();
    EXPECT_NE(card.CtrlMap->GetController(cards::kKindCC, 7), nullptr);
    ui.ExpectMessage("Delete selected? This will clear all the controller targets...", mrYes);
    model.DeleteTarget();
    EXPECT_EQ(card.CtrlMap->GetController(cards::kKindCC, 7), nullptr);

    // Two mappings on the same number share one controller entry as two targets. That turns the
    // flag on and changes the question to one about the selected target alone.
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, gain);
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetAlias, 7, -1);
    model.UpdateView();
    EXPECT_TRUE(model.View().DeleteTarget);
    model.SelectedTargetRow = 1;
    ui.ExpectMessage("Delete selected target?", mrYes);
    model.DeleteTarget();
    ASSERT_EQ(card.CtrlMap->GetController(cards::kKindCC, 7)->Targets.size(), 1u);
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(MapModel, MapParameterFallsBackToNrpnThenRpnThenController50)
{
    // Takes every controller number from 0 to 127, so the search for a free CC has to fail.
    for (int32_t n = 0; n < 128; ++n)
        card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetAlias, n, -1);
    std::vector<std::pair<int32_t, int32_t>> presets;
    // Stands in for the target dialog: it records the kind and number preset by the model, then
    // returns false as a cancelled dialog would. MapParameter passes that result on, and
    // PendingParam must be back at -1 afterwards.
    model.RunTargetEditor = [&](MapTargetEditorModel& e) {
        presets.emplace_back(e.SelectedKind(), e.SelectedNumber());
        EXPECT_EQ(e.SelectedTarget(), gain);
        return false;
    };
    ui.ExpectMessage("The type of controller is not available or all indexes used up. It will defer to NRPN or RPN.",
                     mrOk);
    EXPECT_FALSE(model.MapParameter(gain, cards::kKindCC));
    EXPECT_EQ(model.PendingParam, -1);

    card.CtrlMap->BeginUpdate(); // one rebuild for the lot
    // With the NRPN and RPN numbers that the search covers also taken, no free number is left for
    // the second call.
    for (int32_t n = 0; n < cards::kMaxFreeNumberSpace; ++n) {
        card.CtrlMap->AddMapping(cards::kKindNRPN, cards::kTargetAlias, n, -1);
        card.CtrlMap->AddMapping(cards::kKindRPN, cards::kTargetAlias, n, -1);
    }
    card.CtrlMap->EndUpdate();
    model.MapParameter(gain, -1);
    // The first call skips the full CC range and presets NRPN 0. The second finds all three kinds
    // full and presets CC 50, although that controller is already mapped.
    EXPECT_EQ(presets, (std::vector<std::pair<int32_t, int32_t>>{{cards::kKindNRPN, 0}, {cards::kKindCC, 50}}));
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(MapModel, MovingATargetToAnotherKindMovesTheEntryAndTheFilter)
{
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, gain);
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetAlias, 7, -1);
    Select(cards::kKindCC, 7);
    // Only target 0 is opened for editing, but the new kind and number apply to the controller
    // entry, so the alias beside it must move too and the old CC entry must vanish.
    model.RunTargetEditor = [](MapTargetEditorModel& e) {
        EXPECT_EQ(e.SelectedKind(), cards::kKindCC);
        EXPECT_EQ(e.SelectedNumber(), 7);
        EXPECT_EQ(e.SelectedTarget(), cards_test::kEffectGain);
        e.SetKind(cards::kKindRPN);
        e.SelectNumber(3);
        return e.Confirm();
    };
    EXPECT_TRUE(model.EditTarget(model.SelectedRow, 0));
    EXPECT_EQ(card.CtrlMap->GetController(cards::kKindCC, 7), nullptr);
    const TCCMapping* moved = card.CtrlMap->GetController(cards::kKindRPN, 3);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Targets.size(), 2u);
    // The filter follows the entry to its new kind, so that the moved row is still listed.
    EXPECT_EQ(model.Filter(), MapFilter::RPN);
}

TEST_F(MapModel, CurveEditsResetAndTheRefreshGuard)
{
    TParamCtrl* t = card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, gain);
    t->Curve = 0;
    Select(cards::kKindCC, 7);
    EXPECT_EQ(model.View().CurveIndex, 0); // curve 0 shows "Linear"
    EXPECT_EQ(cards::CurveNames()[size_t(model.View().CurveIndex)], "Linear");

    // The curve control passes a list position and the mapping stores one more, so position 3
    // becomes curve 4. Stored curve 0 also shows as position 0.
    model.CurveChanged(ControllerMapModel::CurveControl::Curve, 3);
    model.CurveChanged(ControllerMapModel::CurveControl::Max, 2000);
    t = card.CtrlMap->GetMapping(cards::kKindCC, 7, 0);
    EXPECT_EQ(t->Curve, 4);
    EXPECT_EQ(t->RangeMax, 2000);
    // The integer bound 2000 is mirrored as the fraction 0.5, which is also the text shown for
    // that position.
    EXPECT_FLOAT_EQ(t->MaxF, 0.5f);
    EXPECT_EQ(model.View().Max, 2000);
    EXPECT_EQ(cards::CurvePositionText(model.View().Max), "0.500");

    // While the depth is nonzero, control changes are ignored, so filling the controls cannot
    // write back to the mapping. Each increment needs its matching decrement, or later edits would
    // be lost.
    ++model.UpdateDepth; // as while the view is rebuilt
    model.CurveChanged(ControllerMapModel::CurveControl::Min, 1000);
    model.MapAsIntegerClicked(true);
    --model.UpdateDepth;
    EXPECT_EQ(t->RangeMin, 0);
    EXPECT_EQ(t->MapAsInteger, 0);

    ui.ExpectMessage("Reset curve?", mrYes);
    model.ResetCurve();
    EXPECT_TRUE(t->DefaultCurve());
    EXPECT_EQ(t->Curve, 1);
    EXPECT_EQ(model.View().Speed, 1000);
}

TEST_F(MapModel, TargetEditorValidity)
{
    MapTargetEditorModel e(card);
    e.Init();
    // An alias needs no destination, so the editor is valid with a target of -1.
    e.SetMapTo(cards::kTargetAlias);
    EXPECT_TRUE(e.IsValid());
    EXPECT_EQ(e.SelectedTarget(), -1);
    e.SetMapTo(cards::kTargetSubTarget); // "Input Level" on a card without connections
    // With no rows there is nothing to select, which makes the editor invalid: Confirm shows the
    // message and returns false.
    EXPECT_EQ(e.TargetRows(), 0);
    ui.ExpectMessage("Please check that all selected indexes are valid before proceeding...", mrOk);
    EXPECT_FALSE(e.Confirm());
    e.SetMapTo(cards::kTargetController);
    EXPECT_EQ(e.TargetCell(0, 0), "");
    // Row -1 holds the column headings.
    EXPECT_EQ(e.TargetCell(-1, 1), "Internal CC");
    e.SelectTarget(7);
    EXPECT_EQ(e.SelectedTarget(), 7);
    e.SetKind(cards::kKindNRPN);
    // NRPN numbers have 14 bits, so they run from 0 to 16383. The 20000 selected next is out of
    // range and leaves 0 selected.
    EXPECT_EQ(e.NumberCount, 16384);
    e.SelectNumber(20000);
    EXPECT_EQ(e.SelectedNumber(), 0);

    // An alias added through the map window has no destination.
    model.SelectedRow = -1;
    model.RunTargetEditor = [](MapTargetEditorModel& ed) {
        ed.SetKind(cards::kKindCC);
        ed.SelectNumber(12);
        ed.SetMapTo(cards::kTargetAlias);
        return ed.Confirm();
    };
    // Row -1 and target -1 ask for a new mapping instead of an edit, so the entry comes from what
    // the callback chose.
    EXPECT_TRUE(model.EditTarget(-1, -1));
    const TParamCtrl* alias = card.CtrlMap->GetMapping(cards::kKindCC, 12, 0);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->TargetKind, cards::kTargetAlias);
    EXPECT_EQ(alias->Target, -1);
    EXPECT_TRUE(ui.AllAnswered());
}
