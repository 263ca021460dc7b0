// File > Export Audio with "Sample Selection" into a sampler bank, driven in the real dialog:
// each rendered key becomes a zone of the "ExportInstr" instrument in the song's own sampler.
#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "playback/audio_export.h"
#include "sampler/bank_model.h"
#include "sampler/sampler.h"
#include "sampler/sampler_bank.h"
#include "seqtools/ui/export_audio_dialog.h"

namespace {

// Exports two sampled keys through the real dialog and then inspects the sampler bank that
// results. The lookup helper fails the test by name when a widget is missing, but still returns
// the null pointer. The dialog's answers are queued first and run while the export action is being
// triggered.
template <typename W> W* Child(QWidget* root, const char* name)
{
    W* w = root->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

struct SampleExport : MainWindow {
    SampleExport() { tools::InstallExportAudioDialog(); }
    // Clears the hook before the main window fixture is torn down, so the dialog does not stay
    // installed for later tests.
    ~SampleExport() override { song::ExportAudioHooks().ExportDialog = nullptr; }
};

TEST_F(SampleExport, TheExportedKeysBecomeZonesOfAnInstrumentInTheChosenSamplerBank)
{
    main->Action("Put_RX451")->trigger();
    seq().LoopStart = 0;
    seq().LoopEnd = 480;
    const std::string file = home.File("keys.wav");
    tlv_test::ModalAnswerer answers;
    answers.Then([&](QWidget* dialog) {
        Child<QComboBox>(dialog, "cmbExportWhat")->setCurrentIndex(2); // Sample Selection
        Child<QComboBox>(dialog, "cmbSamplerBank")->setCurrentIndex(3); // MIDI bank 2
        Child<QSpinBox>(dialog, "spnKeyMin")->setValue(60);
        Child<QSpinBox>(dialog, "spnKeyMax")->setValue(62);
        // From 60 to 62 in steps of two gives keys 60 and 62; 61 is skipped, hence two zones.
        Child<QComboBox>(dialog, "cmbSpacing")->setCurrentIndex(1); // every second key
        auto* name = Child<QLineEdit>(dialog, "edtFileName");
        name->setText(QString::fromStdString(file));
        // Qt does not emit this signal for setText, so it is sent by hand, as if the user had left
        // the field.
        emit name->editingFinished();
        tlv_test::ClickChild(dialog, "btnOk");
    });
    main->Action("ExportAudio1")->trigger();
    EXPECT_EQ(answers.Answered(), 1);
    TSamplerBank* bank = project().Sampler()->Banks.BankByNumber(2);
    ASSERT_NE(bank, nullptr) << "the bank of MIDI bank 2 was made";
    ASSERT_EQ(bank->Instruments.Count(), 1);
    const TSBInstrument& instrument = *bank->Instruments.Get(0);
    EXPECT_EQ(instrument.Name, song::kExportInstrumentName);
    ASSERT_EQ(instrument.Count(), 2) << "keys 60 and 62";
    EXPECT_EQ(instrument.Get(0)->Sample()->Header.RootKey, 60);
    EXPECT_EQ(instrument.Get(1)->Sample()->Header.RootKey, 62);
    // The outer zones reach beyond the exported keys: the one rooted at 60 starts at key 0, and
    // the one rooted at 62 ends at 127.
    EXPECT_EQ(instrument.Get(0)->Params.KeyLow, 0);
    EXPECT_EQ(instrument.Get(1)->Params.KeyHigh, 127);
    EXPECT_TRUE(bank->Modified);
}

} // namespace
