// The controller-map window driven offscreen: opened from the card's menu, edits land in the
// card's map chunk, a damaged map file changes nothing, the window's place is kept.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

#include "foundation/conversions.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "fuzz_files.h"
#include "modal_answerer.h"
#include "platform/canvas.h"
#include "plugins/card_hooks.h"
#include "plugins/menu_items.h"
#include "plugins/ui/controller_map_window.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "support/test_rack_cards.h"
#include "test_files.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

std::vector<uint8_t> Chunk(const TParamCtrlMap& Map)
{
    TMemoryStream s;
    Map.Write(s);
    return s.Bytes();
}

struct MapWindow : testing::Test {
    void SetUp() override
    {
        OpenGlobalConfig(dir.File("KVSCONFIG.INI"));
        cards::InstallControllerMapWindow();
        card.Initialize();
        card.ProductString = "Test Effect";
        card.CtrlMap->Clear();
    }
    void TearDown() override
    {
        if (TParamMapInfoDlg* w = cards::ControllerMapWindowOf(card)) delete w;
    }
    TParamMapInfoDlg* Open()
    {
        TMenuItemModel menu;
        card.FillOptionsMenu(menu);
        for (const auto& i : menu.Items)
            if (i->Caption == "Controllers" && i->Enabled) i->OnClick(*i);
        return cards::ControllerMapWindowOf(card);
    }
    tlv_test::TempDir dir;
    tlv_test::RestoreHooks<cards::CardHooks> restore{cards::Hooks()};
    cards_test::TestEffect card;
};

} // namespace

TEST_F(MapWindow, ANewTargetLandsInTheCardsMapChunk)
{
    TParamMapInfoDlg* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Test Effect:- Controller Map");
    EXPECT_EQ(w->xGrid->rowCount(), 131);
    EXPECT_TRUE(w->findChild<QWidget*>("lblNoTargets")->isVisible());

    w->xGrid->setCurrentCell(3 + 7, 0); // controller 7
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        auto* editor = dynamic_cast<TfrmMapController*>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->cmbxType->currentText(), "Controller");
        EXPECT_EQ(editor->cmbxNumber->currentIndex(), 7);
        editor->dgParams->setCurrentCell(cards_test::kEffectGain, 1);
        ClickChild(modal, "btnOk");
    });
    ClickChild(w, "QuickButton2"); // "New"
    const TCCMapping* e = card.CtrlMap->GetController(cards::kKindCC, 7);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Targets.size(), 1u);
    EXPECT_EQ(e->Targets[0].Target, cards_test::kEffectGain);
    EXPECT_EQ(w->xGrid->item(3 + 7, 1)->text().toStdString(), card.ParamInfo(cards_test::kEffectGain).Name);

    // A curve edit through the slider, then the chunk round-trips byte for byte.
    w->xGrid->setCurrentCell(3 + 7, 0);
    ASSERT_TRUE(w->tbMax->isVisible());
    w->tbMax->setValue(3000);
    EXPECT_EQ(card.CtrlMap->GetMapping(cards::kKindCC, 7, 0)->RangeMax, 3000);
    const std::vector<uint8_t> bytes = Chunk(*card.CtrlMap);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PcMp");
    cards_test::TestEffect other;
    other.Initialize();
    TMemoryStream in;
    in.Write(bytes.data(), int64_t(bytes.size()));
    in.SetPosition(0);
    ASSERT_GT(other.CtrlMap->Read(in), 0);
    EXPECT_EQ(Chunk(*other.CtrlMap), bytes);
}

TEST_F(MapWindow, LoadingADamagedMapChangesNothing)
{
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, cards_test::kEffectGain);
    const std::vector<uint8_t> good = Chunk(*card.CtrlMap);
    TParamMapInfoDlg* w = Open();
    ASSERT_NE(w, nullptr);
    tlv_test::TempDir dir;
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> bad =
            round == 0 ? std::vector<uint8_t>(good.begin(), good.begin() + 9) : tlv_test::Damage(good, random);
        const std::string file = dir.File("bad" + std::to_string(round) + ".ccm");
        tlv_test::WriteFileBytes(file, bad);
        // A damaged map either reads as some valid map or is refused with the map as it was.
        struct Either : tlv_test::ScriptedUserInterface {
            std::string file;
            int errors = 0;
            bool ChooseOpenFile(const plat::FileDialogOptions&, std::string& f) override
            {
                f = file;
                return true;
            }
            TModalResult MessageDialog(const std::string& t, TMsgDlgType, TMsgDlgButtons, int32_t) override
            {
                errors += t.find("Could not read the controller map") != std::string::npos;
                return mrOk;
            }
        } ui;
        ui.file = file;
        ClickChild(w, "QuickButton5"); // "Load"
        if (ui.errors > 0) {
            EXPECT_EQ(Chunk(*card.CtrlMap), good) << "round " << round;
        }
        if (round == 0) {
            EXPECT_EQ(ui.errors, 1);
        }
        TMemoryStream s;
        s.Write(good.data(), int64_t(good.size()));
        s.SetPosition(0);
        card.CtrlMap->Read(s); // back to the good map for the next round
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MapWindow, ThePlaceIsSavedAndReused)
{
    TParamMapInfoDlg* w = Open();
    ASSERT_NE(w, nullptr);
    w->move(123, 77);
    QApplication::processEvents();
    ASSERT_EQ(w->pos(), QPoint(123, 77));
    EXPECT_EQ(IniReadInt("CCMAPPINGSDLG", "LEFT", -1), w->x());
    EXPECT_EQ(IniReadInt("CCMAPPINGSDLG", "TOP", -1), w->y());
    w->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cards::ControllerMapWindowOf(card), nullptr);
    TParamMapInfoDlg* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), QPoint(IniReadInt("CCMAPPINGSDLG", "LEFT", -1), IniReadInt("CCMAPPINGSDLG", "TOP", -1)));
}

TEST(CurveGraph, ResetShowsTheDiagonalAndEachColumnFollowsTheCurve)
{
    cards_test::TestEffect card;
    card.Initialize();
    card.CtrlMap->Clear();
    TParamCtrl* t = card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 7, cards_test::kEffectGain);
    t->Curve = 3;
    t->CurveAmount = 1200;
    cards::ControllerMapModel model(card);
    model.SelectedRow = 3 + 7;
    model.UpdateView();
    constexpr int32_t W = 200, H = 112;
    const auto lowest = [](const TBitmap& b, int32_t x) {
        for (int32_t y = b.Height() - 1; y >= 0; --y)
            if (b.Pixel(x, y) == TColor(0x00FF00)) return y;
        return -1;
    };
    const auto plotted = [](const TBitmap& b, int32_t x, int32_t y) {
        return y >= 0 && y < b.Height() && b.Pixel(x, y) == TColor(0x00FF00);
    };
    TBitmap bmp(W, H);
    model.PaintCurve(bmp.Canvas(), W, H);
    t->ComputeFloats();
    for (int32_t x = 1; x < W - 1; ++x) {
        const int32_t y = H - RoundF(t->Map(float(x) / float(W)) * float(H));
        if (y >= H) continue; // a zero lies on the row below the box
        EXPECT_TRUE(plotted(bmp, x, y) || plotted(bmp, x, y - 1) || plotted(bmp, x, y + 1)) << x;
    }
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Reset curve?", mrYes);
    model.ResetCurve();
    TBitmap diag(W, H);
    model.PaintCurve(diag.Canvas(), W, H);
    for (int32_t x = 10; x < W; x += 10)
        EXPECT_NEAR(lowest(diag, x), H - RoundF(float(x) / float(W) * float(H)), 1) << x;
    EXPECT_EQ(diag.Pixel(W / 2, 5), clBlack);
}
