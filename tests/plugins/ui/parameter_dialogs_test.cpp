// The card's small dialogs driven offscreen through the hooks the installer fills.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <gtest/gtest.h>

#include "modal_answerer.h"
#include "plugins/card_hooks.h"
#include "plugins/param_dialogs.h"
#include "plugins/ui/parameter_dialogs.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "support/test_rack_cards.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

struct ParameterDialogs : testing::Test {
    void SetUp() override
    {
        cards::InstallParameterDialogs();
        card.Initialize();
    }
    tlv_test::RestoreHooks<cards::CardHooks> restore{cards::Hooks()};
    cards_test::TestEffect card;
};

void Type(QWidget* modal, const char* edit, const char* text)
{
    auto* e = modal->findChild<QLineEdit*>(edit);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace

TEST_F(ParameterDialogs, ScaleRefusesABadPercentageThenScalesEveryProgram)
{
    const int32_t gain = cards_test::kEffectGain;
    for (int32_t p = 0; p < 128; ++p) {
        card.SetProgram(p);
        card.SetParameterNormalized(gain, float(p) / 127.0f);
    }
    card.SetProgram(5);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Select a parameter and check the percentage", mrOk);
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>("lbParam");
        ASSERT_EQ(list->count(), card.ParameterCount);
        EXPECT_EQ(list->currentRow(), 0);
        Type(modal, "edtPercent", "1000");
        ClickChild(modal, "btnOk");
        EXPECT_TRUE(modal->isVisible());
        list->setCurrentRow(gain);
        Type(modal, "edtPercent", "150");
        ClickChild(modal, "btnOk");
    });
    EXPECT_TRUE(card.ScaleParameter());
    EXPECT_TRUE(ui.AllAnswered());
    for (int32_t p = 0; p < 128; ++p)
        EXPECT_NEAR(card.GetProgramParameterNormalized(p, gain), std::min(1.0f, float(p) / 127.0f * 1.5f), 1e-5) << p;
    EXPECT_EQ(card.CurrentProgram, 5);

    answers.Then([](QWidget* modal) { ClickChild(modal, "QuickButtonX1"); });
    EXPECT_FALSE(card.ScaleParameter());
}

TEST_F(ParameterDialogs, DetailsShowTheMappedControllers)
{
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, cards_test::kEffectGain)->MapAsInteger = 1;
    card.CtrlMap->AddMapping(cards::kKindNRPN, cards::kTargetParameter, 3, cards_test::kEffectGain);
    card.CtrlMap->Changed();
    std::vector<std::string> lines;
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Parameter Details");
        auto* list = modal->findChild<QListWidget*>("lbMapped");
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    cards::Hooks().ShowParameterDetails(card, cards_test::kEffectGain);
    EXPECT_EQ(lines, (std::vector<std::string>{"Controller - 7 (Int)", "NRPN - 3"}));
}

TEST_F(ParameterDialogs, QuickHelpOpensTheAddressOrSaysWhyNot)
{
    card.QuickHelpAddress = "https://help.example/card";
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectOpenUrl("https://help.example/card", false).ExpectMessage("Could not open the web browser.", mrOk);
    ui.ExpectOpenUrl("https://help.example/card", true);
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        EXPECT_TRUE(modal->findChild<QPlainTextEdit*>("QuickMemo1")->toPlainText().startsWith("All knobs"));
        ClickChild(modal, "QuickButton1");
        EXPECT_TRUE(modal->isVisible());
        ClickChild(modal, "QuickButton1");
    });
    card.ShowQuickHelp();
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(ParameterDialogs, OldControllersQuestionWantsAChoice)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Please select how to handle the conversion.", mrOk);
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        EXPECT_TRUE(modal->isVisible());
        ClickChild(modal, "btnAsWas");
    });
    EXPECT_EQ(cards::Hooks().AskOldControllers(), cards::kOldMapAsItWas);
    EXPECT_TRUE(ui.AllAnswered());
    for (const auto& [button, choice] :
         {std::pair{"btnConvert", cards::kOldConvertUsed}, std::pair{"btnNoAct", cards::kOldTakeNoAction}}) {
        answers.Then([b = button](QWidget* modal) { ClickChild(modal, b); });
        EXPECT_EQ(cards::Hooks().AskOldControllers(), choice);
    }
}

TEST_F(ParameterDialogs, OneSharedCalculatorEncodesAndDecodes)
{
    TfrmRPNXCalculator& calc = cards::SharedCalculator();
    EXPECT_EQ(&calc, &cards::SharedCalculator());
    calc.show();
    Type(&calc, "edtCoarse", "200");
    Type(&calc, "edtFine", "1");
    ClickChild(&calc, "QuickButton2");
    EXPECT_EQ(calc.edtCoarse->text(), "127");
    EXPECT_EQ(calc.edtEncoded->text(), "16257");
    Type(&calc, "edtEncoded", "-5");
    ClickChild(&calc, "QuickButton1");
    EXPECT_EQ(calc.edtEncoded->text(), "0");
    EXPECT_EQ(calc.edtCoarse->text(), "0");
    cards::FreeSharedCalculator();
    EXPECT_FALSE(cards::SharedCalculatorExists());
}
