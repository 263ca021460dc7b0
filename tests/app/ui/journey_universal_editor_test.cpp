// The Universal card's editor opened from the rack: a filter knob and an envelope knob turned
// with the mouse reach the engine the render reads, and the editor closed and opened again
// shows the same values, with the sound still following them.
#include <gtest/gtest.h>

#include <string>

#include <QtCore/QPoint>

#include "app/ui/main_window.h"
#include "cards/pam/pam_synth.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/synth.h"
#include "themes/gui_control.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/rack_steps.h"
#include "ui/journey/song_steps.h"

namespace {

// The control on the card's panel that shows parameter Index, or null.
TSPThemeGUIControl* ControlOf(TSPThemeGUIControl* control, int32_t Index)
{
    if (!control) return nullptr;
    if (auto* panel = control->AsPanel()) {
        for (int32_t i = 0; i < panel->Children.Count(); ++i)
            if (TSPThemeGUIControl* found = ControlOf(panel->Children[i], Index)) return found;
        return nullptr;
    }
    return control->ParamIndex == Index && control->Layer == 2 ? control : nullptr;
}

// A drag up over the knob of parameter Index, as a knob is turned; the knob's value after it.
float TurnUp(TDSPEditorWindow& window, pam::TPAMSynth& card, int32_t Index)
{
    TSPThemeGUIControl* knob = ControlOf(card.Body.get(), Index);
    if (!knob || !knob->IsShowing()) return ADD_FAILURE() << "no knob of parameter " << Index << " shown", 0.0f;
    const float before = card.GetParameter(Index);
    const QPoint centre(knob->AbsLeft + knob->Width / 2, knob->AbsTop + knob->Height / 2);
    for (int step = 1; step <= 4; ++step)
        journey::Drag(window.Panel(), centre + QPoint(0, (step - 1) * -10), centre + QPoint(0, step * -10));
    journey::Pump(100);
    EXPECT_NE(card.GetParameter(Index), before) << "the drag did not move parameter " << Index;
    return knob->GetValue();
}

constexpr int32_t kFilter1Cutoff = 36, kEnv1Attack = 17;

TEST(JourneyUniversalEditor, KnobsTurnedInTheEditorAreThereWhenItOpensAgainAndTheSoundFollows)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::ShowRack(main));
        TRizudUdivRecord* record = journey::AddCard(main, QStringLiteral("Universal"));
        ASSERT_TRUE(record && journey::IsUniversal(record->Card()));
        auto& card = static_cast<pam::TPAMSynth&>(*record->Card());
        TDSPEditorWindow* window = journey::OpenCardEditor(main, *record);
        ASSERT_TRUE(window);

        JOURNEY_STEP("filter 1's cutoff and envelope 1's attack turned up");
        const float attackBefore = card.State->Envs[0].Attack;
        const float cutoffKnob = TurnUp(*window, card, kFilter1Cutoff);
        const float attackKnob = TurnUp(*window, card, kEnv1Attack);
        const float cutoff = card.GetParameter(kFilter1Cutoff), attack = card.GetParameter(kEnv1Attack);
        EXPECT_FLOAT_EQ(card.State->Filters[0].Left.Cutoff, cutoff) << "the filter did not follow its knob";
        EXPECT_GT(card.State->Envs[0].Attack, attackBefore) << "the envelope did not follow its knob";
        const float attackMs = card.State->Envs[0].Attack;

        JOURNEY_STEP("the editor closed and opened again");
        window->close();
        journey::Pump();
        window = journey::OpenCardEditor(main, *record);
        ASSERT_TRUE(window);
        journey::Pump(100);
        EXPECT_FLOAT_EQ(card.GetParameter(kFilter1Cutoff), cutoff);
        EXPECT_FLOAT_EQ(card.GetParameter(kEnv1Attack), attack);
        TSPThemeGUIControl* cutoffControl = ControlOf(card.Body.get(), kFilter1Cutoff);
        TSPThemeGUIControl* attackControl = ControlOf(card.Body.get(), kEnv1Attack);
        ASSERT_TRUE(cutoffControl && attackControl);
        EXPECT_FLOAT_EQ(cutoffControl->GetValue(), cutoffKnob) << "the cutoff knob shows another value";
        EXPECT_FLOAT_EQ(attackControl->GetValue(), attackKnob) << "the attack knob shows another value";
        EXPECT_FLOAT_EQ(card.State->Filters[0].Left.Cutoff, cutoff);
        EXPECT_FLOAT_EQ(card.State->Envs[0].Attack, attackMs);

        JOURNEY_STEP("turned again in the editor opened a second time");
        TurnUp(*window, card, kFilter1Cutoff);
        EXPECT_FLOAT_EQ(card.State->Filters[0].Left.Cutoff, card.GetParameter(kFilter1Cutoff));
        window->close();
        journey::Pump();
        // The card changed the project; the quit asks about it.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
