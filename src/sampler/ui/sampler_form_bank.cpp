// The sampler window's bank and sample file commands.

#include "sampler/ui/sampler_form.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <tuple>

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/settings.h"
#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"
#include "sampler/sample_io.h"
#include "sampler/sampler.h"
#include "foundation/help_topics.h"
#include "sampler/sampler_hooks.h"
#include "sampler/wave_view.h"
#include "sampler/ui/envelope_graph_view.h"
#include "sampler/ui/midi_bank_form.h"
#include "sampler/ui/sample_files_dialog.h"
#include "sampler/ui/sampler_form_helpers.h"
#include "sampler/ui/select_samples_form.h"
#include "sampler/ui/sound_font_info_form.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/song_hooks.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"

using namespace smpui::form;

// ---- bank and sample commands ----

bool TAForm_Sampler::EditAllowed()
{
    TSequencer* s = Sequencer();
    return !s || CheckStoppedEditAllowed(*s);
}

bool TAForm_Sampler::OpenBankFile(const std::string& FileName, int32_t BankNumber)
{
    if (!EditAllowed()) return false;
    TSamplerBank* bank = FSampler.Banks.OpenBank(FileName, BankNumber);
    if (!bank) return false;
    {
        FillBankList();
        FSampleListStale = true;
        RefreshBank();
        const Updating updating(FUpdating);
        cbBanks->setCurrentIndex(FSampler.Banks.IndexOf(bank));
    }
    RefreshAll();
    bank->SetUntitled(false);
    bank->SetModified(false);
    FillReopenMenu();
    return true;
}

void TAForm_Sampler::btnNewBankClick(int32_t Kind)
{
    if (!EditAllowed()) return;
    BeginModelEdit(true);
    TSamplerBank* bank = FSampler.Banks.NewBank(FSampler.Banks.FirstFreeNumber(0), Kind);
    if (bank) {
        FillBankList();
        {
            const Updating updating(FUpdating);
            cbBanks->setCurrentIndex(FSampler.Banks.IndexOf(bank));
        }
        ModelChanged(true, true, true);
        bank->SetUntitled(true);
        bank->SetModified(false);
    }
    EndModelEdit(true);
}

void TAForm_Sampler::SaveBank(bool SaveAs)
{
    TSamplerBank* bank = CurrentBank();
    if (!bank || !bank->Save(SaveAs)) return;
    // A save may split or rescale a SoundFont's samples, or load the bank again.
    FSampler.PublishBanks();
    FillBankList();
    RefreshBanks();
    RefreshBank();
    bank->SetUntitled(false);
    bank->SetModified(false);
    FillReopenMenu();
}

void TAForm_Sampler::btnDeleteBankClick()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    const char* question = bank->HasUnsavedChanges() ? "The bank has been edited. Changes will be lost. Continue?"
                                                     : "Clear Bank, continue?";
    if (ShowMessageDialog(question, mtConfirmation, mbYesNo) == mrNo) return;
    if (!EditAllowed() || CurrentBank() != bank) return;
    BeginModelEdit(true);
    if (FSampler.Banks.CloseBank(bank)) {
        FSampler.Banks.Rebuild();
        ModelChanged(true, true, false);
    }
    EndModelEdit(true);
}

void TAForm_Sampler::btnOpenWaveTableClick()
{
    if (EditAllowed() && FSampler.OpenConfiguration()) ConfigurationInStep();
}

void TAForm_Sampler::btnSaveWk()
{
    if (FSampler.SaveConfigurationAs()) ConfigurationInStep();
}

void TAForm_Sampler::ConfigurationInStep()
{
    BeginModelEdit(true);
    ModelChanged(true, true, true);
    if (TSamplerBank* bank = CurrentBank()) {
        bank->SetModified(false);
        bank->SetUntitled(false);
    }
    EndModelEdit(true);
}

void TAForm_Sampler::btnOpenSampleClick()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank || !smp::ImportSamples(*bank, nullptr)) return;
    SamplesChanged();
}

void TAForm_Sampler::SamplesChanged()
{
    BeginModelEdit(true);
    ModelChanged(false, true, true);
    lbSamplesClick();
    EndModelEdit(true);
}

void TAForm_Sampler::btnEditSampleClick()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    if (!bank || !CurrentSample() || !smp::EditSample(*bank, lbSamples->currentRow(), nullptr)) return;
    SamplesChanged();
}

void TAForm_Sampler::btnNewSampleClick()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    if (!bank || !smp::RecordSample(*bank, nullptr)) return;
    SamplesChanged();
}

void TAForm_Sampler::btnDeleteSampleClick()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    TSBSample* sample = CurrentSample();
    if (!bank || !sample || !ConfirmYesNo("Delete Sample?")) return;
    BeginModelEdit(true);
    if (bank->Samples.DeleteSample(sample)) ModelChanged(false, true, true);
    EndModelEdit(true);
}

void TAForm_Sampler::ReplaceSample1Click()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    TSBSample* sample = CurrentSample();
    if (!bank || !sample) return;
    BeginModelEdit(true);
    if (smp::ReplaceSample(*bank, *sample, nullptr)) ModelChanged(false, true, true);
    EndModelEdit(true);
}
