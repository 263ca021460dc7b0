/*
 * Drives the riff composer dialog through its real widgets and checks the envelope, labels and
 * preset files that result. The fixture sends DataFolder to a temporary folder and installs the
 * dialog hook, so ComposeRiff opens the form as it does for an owner. Tests of the modal path
 * queue their clicks beforehand; the others build the form themselves and call Prepare before
 * touching it.
 */
#include "dsp/ui/riff_composer_dialog.h"

#include <string>

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include "dsp/dsp_hooks.h"
#include "dsp/mp_envelope_data.h"
#include "foundation/folders.h"
#include "modal_answerer.h"
#include "platform/path_lookup.h"
#include "test_files.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace {

struct RiffDialogTest : testing::Test {
    tlv_test::TempDir dir;
    // Taken when the fixture is built, before SetUp redirects the global, so TearDown can put it
    // back.
    std::string oldData = DataFolder;
    void SetUp() override
    {
        DataFolder = dir.Path() + "/";
        dsp::InstallRiffComposerDialog();
    }
    void TearDown() override
    {
        // The hook is process-wide; left set, it would reach later tests in this program.
        dsp::Hooks().RiffDialog = nullptr;
        DataFolder = oldData;
    }
};

std::string Label(TfrmMPERiff& form, const char* bar)
{
    auto* label = form.findChild<TQuickLabel*>(QString::fromLatin1(bar) + QStringLiteral("Value"));
    // A missing label yields text that no case expects, so the test fails with a readable mismatch
    // instead of a null access.
    return label ? label->Caption() : "<no label>";
}

std::vector<int32_t> Times(const TMPEnvelopeData& e)
{
    std::vector<int32_t> t;
    for (int i = 0; i < e.Count(); ++i)
        t.push_back(e.GetPoint(i)->Time);
    return t;
}

TEST_F(RiffDialogTest, CancelLeavesTheEnvelopeAndOkReplacesIt)
{
    TMPEnvelopeData e;
    const std::vector<int32_t> before = Times(e);
    tlv_test::ModalAnswerer answers;
    // Queued before ComposeRiff, which does not return until the dialog has closed.
    answers.Then([](QWidget* modal) {
        auto* form = static_cast<TfrmMPERiff*>(modal);
        form->tbBeats->setValue(4);
        form->QuickButton2->Click();
    });
    EXPECT_FALSE(e.ComposeRiff());
    EXPECT_EQ(Times(e), before);
    // Settings are stored on OK alone; a cancelled dialog must not change what the next one starts
    // from.
    EXPECT_FALSE(plat::FileExists(dsp::RiffPresetFolder() + "Current Settings.epc"));

    answers.Then([](QWidget* modal) {
        auto* form = static_cast<TfrmMPERiff*>(modal);
        form->tbBeats->setValue(4);
        form->cmbxRange->setCurrentIndex(3);
        form->QuickButton1->Click();
    });
    EXPECT_TRUE(e.ComposeRiff());
    // Four beats of 30 ticks end at 120. Each beat adds points 6, 24 and 30 ticks after its start,
    // so there are 1 + 4 x 3 = 13.
    EXPECT_EQ(Times(e), (std::vector<int32_t>{0, 6, 24, 30, 36, 54, 60, 66, 84, 90, 96, 114, 120}));
    // The list index counts from 0 and Range from 1, so index 3 means 4.
    EXPECT_EQ(e.Range, 4);

    // the next opening starts from the confirmed settings
    TfrmMPERiff form;
    form.Prepare();
    EXPECT_EQ(form.tbBeats->value(), 4);
    EXPECT_EQ(form.cmbxRange->currentIndex(), 3);
    EXPECT_EQ(form.cmbxPresets->count(), 0); // "Current Settings" is not listed
}

TEST_F(RiffDialogTest, LabelsFollowTheControls)
{
    TfrmMPERiff form;
    form.Prepare();
    EXPECT_EQ(form.cmbxFixed->currentText().toStdString(), "30 - Sixteenth");
    EXPECT_EQ(form.cmbxRange->count(), 32);
    struct Case {
        TQuickTrackBar* bar;
        const char* name;
        int value;
        std::string text;
    };
    const Case cases[] = {
        {form.tbBeats, "tbBeats", 16, "16"},
        {form.tbbeatLength, "tbbeatLength", 120, "120 ticks"},
        {form.tbAttack, "tbAttack", 37, "0.37"},
        {form.tbEmphasizeAmt, "tbEmphasizeAmt", -50, "-0.50"},
        {form.tbTieChance, "tbTieChance", 100, "1.00"},
        {form.tbEndLevelRnd, "tbEndLevelRnd", 5, "0.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.bar->setValue(c.value);
        EXPECT_EQ(Label(form, c.name), c.text);
    }
    form.cbxSynchTempo->setChecked(false);
    // Only the unit changes; the value stays 120.
    EXPECT_EQ(Label(form, "tbbeatLength"), "120 ms");

    form.cmbxFixed->setCurrentIndex(2);
    // Qt emits activated for a user's choice, not for setCurrentIndex, so the test sends it by
    // hand.
    emit form.cmbxFixed->activated(2);
    EXPECT_EQ(form.BeatLength(), 120);
    form.cmbxFixed->setCurrentIndex(8);
    emit form.cmbxFixed->activated(8);
    EXPECT_EQ(form.BeatLength(), 10);
    EXPECT_EQ(Label(form, "tbbeatLength"), "10 ms");

    form.QuickButton3->Click(); // Defaults
    EXPECT_EQ(form.Settings(), dsp::RiffSettings{});
    // "ticks" again shows that the defaults also switched tempo sync back on.
    EXPECT_EQ(Label(form, "tbbeatLength"), "30 ticks");
    EXPECT_EQ(Label(form, "tbAttack"), "0.20");
}

TEST_F(RiffDialogTest, PresetButtonsKeepNamesInsideTheFolder)
{
    TfrmMPERiff form;
    form.Prepare();
    form.tbBeats->setValue(9);
    form.cmbxPresets->setEditText(QStringLiteral("../Groove"));
    form.QuickButtonX1->Click(); // Save
    // The slash becomes an underscore, which keeps the file in the preset folder; unchanged, the
    // name would climb to the path checked next. The list still shows the name as typed.
    EXPECT_TRUE(plat::FileExists(dsp::RiffPresetFolder() + ".._Groove.epc"));
    EXPECT_FALSE(plat::FileExists(DataFolder + "presets/data/Groove.epc"));
    ASSERT_EQ(form.cmbxPresets->count(), 1);
    EXPECT_EQ(form.cmbxPresets->currentText().toStdString(), "../Groove");

    // Clears the 9 from the controls, so finding it again proves that it was read from the file.
    form.ResetControls();
    form.cmbxPresets->setCurrentIndex(0);
    emit form.cmbxPresets->activated(0);
    EXPECT_EQ(form.tbBeats->value(), 9);

    form.cmbxPresets->setEditText(QStringLiteral("../Groove"));
    form.QuickButtonX2->Click(); // Del
    EXPECT_FALSE(plat::FileExists(dsp::RiffPresetFolder() + ".._Groove.epc"));
    EXPECT_EQ(form.cmbxPresets->count(), 1); // the list keeps its entries
}

TEST_F(RiffDialogTest, PictureOfTheDialog)
{
    TfrmMPERiff form;
    form.Prepare();
    form.show();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screens");
    // Saving an image does not create folders, and mkpath also succeeds when the folder is already
    // there.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage shot = form.grab().toImage();
    EXPECT_GT(shot.width(), 400);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/riff_composer.png")));
}

} // namespace
