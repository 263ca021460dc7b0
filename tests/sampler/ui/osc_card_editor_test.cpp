// The sampler cards' editors (Melodrum, Sampler2, WaveSynth, Kestrel2) opened as the rack opens them: the card asks for
// its window, which shows the whole drawn body, and a drag on a control sets that control's parameter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QMouseEvent>

#include "../sine_bank.h"
#include "plugins/card_hooks.h"
#include "plugins/ui/dsp_editor_window.h"
#include "restore_hooks.h"
#include "sampler/kestrel2_card.h"
#include "sampler/melodrum.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "sampler/sampler_osc_cards.h"
#include "themes/gui_control.h"

namespace {

using Factory = TDSPPLuginX** (*)();

void Drag(QWidget& Widget, QPoint From, QPoint To)
{
    auto send = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
        QMouseEvent e(Type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(&Widget, &e);
    };
    send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, From + (To - From) * step / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
}

class SamplerCardEditor : public testing::Test {
protected:
    void SetUp() override { cards::InstallEditorWindows(); }
    void TearDown() override { cards::CloseEditorWindows(); }
    tlv_test::RestoreHooks<cards::CardHooks> restoreCards_{cards::Hooks()};
    tlv_test::RestoreHooks<cards::EditorWindowHooks> restoreEditors_{cards::EditorHooks()};
};

TEST_F(SamplerCardEditor, OpensAsTheRackOpensItAndADragSetsTheControlsParameter)
{
    struct Case {
        const char* Name;
        Factory Make;
        int32_t Parameter; // a control on the first page
    };
    const Case cases[] = {
        {"Melodrum", smp::MelodrumRizudUdivMain, smp::ChannelParam(0, 0)}, // the first channel's volume
        {"Sampler2", smp::Sampler2RizudUdivMain, smp::kOcAmount},
        {"WaveSynth", smp::WaveSynthRizudUdivMain, smp::kOcAmount},
        {"Kestrel2", smp::Kestrel2RizudUdivMain, smp::kPlayerParams[1].Amount}, // on the second player's panel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSampler sampler;
        tlv_test::AddSineBank(sampler);
        std::unique_ptr<TDSPPLuginX> card(*c.Make());
        if (auto* k = dynamic_cast<TKestrel2*>(card.get())) k->OwnBankMode = 0;
        if (auto* s = dynamic_cast<TSCSamplerBase*>(card.get())) s->Sampler = &sampler;
        if (auto* m = dynamic_cast<TMIDIMultiChannelSynth*>(card.get())) m->Sampler = &sampler;
        card->Initialize();
        card->ShowEditor();
        auto* window = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle().toStdString().rfind("Native : ", 0), 0u);
        EXPECT_NE(window->windowTitle().toStdString().find(card->EffectName), std::string::npos);
        EXPECT_EQ(window->Panel()->width(), card->EditorWidth);
        EXPECT_EQ(window->Panel()->height(), card->EditorHeight);

        TSPThemeGUIControl* control = card->Body->FindControl(c.Parameter);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->IsShowing());
        const float before = card->GetParameter(c.Parameter);
        const QPoint centre(control->AbsLeft + control->Width / 2, control->AbsTop + control->Height / 2);
        Drag(*window->Panel(), centre, centre - QPoint(0, 40));
        EXPECT_NE(card->GetParameter(c.Parameter), before);
        card->Editor.reset();
    }
}

} // namespace
