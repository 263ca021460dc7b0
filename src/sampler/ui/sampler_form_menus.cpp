// The sampler window's menu commands and sample properties.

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

namespace {

// Settings the window reads and writes itself.
constexpr const char* kSamplerSection = "SAMPLER";
constexpr const char* kAllowSaveSF2 = "ALLOWSAVESF2";
constexpr const char* kWarnSaveSF2 = "WARNSAVESF2";

} // namespace

// ---- window commands ----

smp::SamplerSelection TAForm_Sampler::Selection() const
{
    return {CurrentBank(), Level(), CurrentInstrument(), CurrentPreset()};
}

void TAForm_Sampler::UpdateMenus()
{
    miAllowSaveSF2->setChecked(!IniReadBool(kSamplerSection, kAllowSaveSF2, true));
    miWarnSaveSF2->setChecked(IniReadBool(kSamplerSection, kWarnSaveSF2, true));
    const smp::CommandMenuState m = smp::MenuState(Selection());
    for (QAction* a : FBankCommands)
        a->setEnabled(m.BankCommands);
    miRetunePI->setVisible(m.RetuneVisible);
    miRenamePI->setVisible(m.RenameVisible);
    miDeletePI->setVisible(m.DeleteVisible);
    miNewPI->setVisible(m.NewVisible);
    miCopyPI->setEnabled(m.CopyEnabled);
    miPasteIntoReplace->setVisible(m.PasteIntoVisible);
    miPasteInto->setVisible(m.PasteIntoVisible);
    miPasteNew->setVisible(m.PasteNewVisible);
    miPasteInsert->setVisible(m.PasteNewVisible);
    miCopyPI->setText(Q(m.CopyCaption));
    miNewPI->setText(Q(m.NewCaption));
    miDeletePI->setText(Q(m.DeleteCaption));
    miRenamePI->setText(Q(m.RenameCaption));
    miRetunePI->setText(Q(m.RetuneCaption));
    if (m.PasteNewVisible) {
        miPasteIntoReplace->setText("Paste Replace");
        miPasteInto->setText("Paste Mix");
        miPasteNew->setText("Paste New");
        miPasteInsert->setText("Paste Insert");
    }
}

void TAForm_Sampler::btnExportSampleClick()
{
    if (const TSamplerBank* bank = CurrentBank()) smp::ExportSamples(bank->Samples, lbSamples->currentRow());
}

void TAForm_Sampler::btnPurgeSamplesClick()
{
    if (TSamplerBank* bank = CurrentBank()) smp::PurgeUnusedSamples(*bank, BracketIf(true));
}

void TAForm_Sampler::SetScaleForAllSamples()
{
    if (TSamplerBank* bank = CurrentBank())
        smp::SetScaleForAll(bank->Samples, [this](const std::function<void()>& write) {
            write();
            FSampler.PublishBanks();
        });
}

void TAForm_Sampler::NameZonesFromSamples()
{
    if (TSamplerBank* bank = CurrentBank()) bank->Instruments.NameZonesFromSamples(Bracket(true, false));
}

void TAForm_Sampler::SortSamplesByName()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket(true)([&] { bank->Samples.SortByName(); });
}

void TAForm_Sampler::MoveZones(int32_t Direction)
{
    if (!EditAllowed() || !CurrentBank()) return;
    int32_t focus = lbISamples->currentRow();
    // The focus moves with its zone before the refresh, which keeps it.
    const smp::ModelEditIf edit = [&](const std::function<bool()>& change) {
        BeginModelEdit(true);
        const bool moved = change();
        if (moved) {
            {
                const Updating updating(FUpdating);
                lbISamples->setCurrentRow(focus, QItemSelectionModel::ClearAndSelect);
            }
            ModelChanged(false, false, true);
        }
        EndModelEdit(true);
        return moved;
    };
    if (smp::MoveZones(CurrentInstrument(), CurrentPreset(), SelectedZones(), Direction, focus, edit)) ShowZone();
}

void TAForm_Sampler::PutGlobalZone()
{
    if (CurrentBank()) smp::PutGlobalZone(CurrentInstrument(), CurrentPreset(), Bracket());
}

void TAForm_Sampler::ChangeSample()
{
    TSamplerBank* bank = CurrentBank();
    TSBInstrument* instrument = CurrentInstrument();
    if (!bank || !instrument) {
        ShowInfoMessage(smp::kNotForPresets);
        return;
    }
    const auto dialog = std::make_unique<TAForm_Samples>(this);
    dialog->setWindowTitle("Choose Replacement Sample");
    dialog->SetNames(SampleNames(*bank));
    if (dialog->List()->count() > 0) dialog->List()->setCurrentRow(0);
    if (dialog->ShowModal() != mrOk) return;
    const std::vector<int32_t> chosen = dialog->Selected();
    TSBSample* sample = chosen.empty() ? nullptr : bank->Samples.Get(chosen.front());
    if (!sample) return;
    smp::ChangeSample(*instrument, SelectedZones(), *sample, Bracket(true));
}

void TAForm_Sampler::RetuneInstrument() { smp::RetuneInstrument(CurrentInstrument(), Bracket()); }

void TAForm_Sampler::CopyItem()
{
    if (TSBInstrument* i = CurrentInstrument())
        smp::CopyToClipboard(i);
    else if (TSBPreset* p = CurrentPreset())
        smp::CopyToClipboard(p);
}

void TAForm_Sampler::PasteIntoCurrent(bool Replace)
{
    const smp::SamplerSelection s = Selection();
    if (!s.Bank || !s.HasCurrentItem() || smp::Clipboard().Empty() || !EditAllowed()) return;
    smp::PasteIntoCurrent(s, Replace, Bracket(true));
}

void TAForm_Sampler::PasteAsNew(bool Insert)
{
    const smp::SamplerSelection s = Selection();
    if (!s.Bank || smp::Clipboard().Empty() || !EditAllowed()) return;
    const int32_t made = smp::PasteAsNew(s, Insert ? cbInstr->currentIndex() : -1, Bracket(true));
    SelectInstrumentOrPreset(made);
}

void TAForm_Sampler::SortPresetsByBankAndPatch()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket()([&] { bank->Presets.SortByBankAndProgram(); });
}

void TAForm_Sampler::SortPresetsByName()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket()([&] { bank->Presets.SortByName(); });
}

void TAForm_Sampler::SortInstrumentsByName()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket()([&] { bank->Instruments.SortByName(); });
}

void TAForm_Sampler::NormalizeVolumes()
{
    if (TSamplerBank* bank = CurrentBank()) smp::NormalizeVolumes(*bank, Bracket(true));
}

void TAForm_Sampler::RenumberPresets()
{
    if (TSamplerBank* bank = CurrentBank()) smp::RenumberPresets(*bank, Bracket());
}

void TAForm_Sampler::BuildPresetsFromInstruments()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket()([&] { bank->BuildPresetsFromInstruments(); });
}

void TAForm_Sampler::CreatePresetsForInstruments()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) {
        ShowInfoMessage(smp::kNoSoundfont);
        return;
    }
    if (Level() == ZoneLevel::Instruments) {
        const std::vector<int32_t> chosen =
            smpui::SelectSamples(TSBInstruments::kCreateForSamplesCaption, SampleNames(*bank), -1, this);
        if (!chosen.empty()) smp::CreateInstrumentsForSamples(*bank, chosen, BracketIf(true));
        return;
    }
    if (!CurrentPreset()) return;
    const auto dialog = std::make_unique<TAForm_Samples>(this);
    if (lbSamples->count() == 0) return;
    dialog->SetNames(InstrumentNames(*bank));
    if (dialog->List()->count() > 0) dialog->List()->setCurrentRow(0);
    if (dialog->ShowModal() != mrOk) return;
    const std::vector<int32_t> chosen = dialog->Selected();
    if (chosen.empty()) return;
    Bracket()([&] {
        for (int32_t i : chosen) {
            TSBInstrument* instrument = bank->Instruments.Get(i);
            TSBPreset* p = instrument ? bank->Presets.AddPreset() : nullptr;
            if (!p) continue;
            TSBPresetZone* z = p->AddZone();
            z->SetInstrument(instrument);
            z->SetName(instrument->Name);
            p->SetName(instrument->Name);
        }
    });
    if (lbISamples->count() > 0) ShowZone();
}

void TAForm_Sampler::EditBankDetails()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) {
        ShowInfoMessage(smp::kNoSoundfont);
        return;
    }
    if (!bank->EditInfo()) return;
    Bracket()([] {});
}

void TAForm_Sampler::PurgeUnusedInstruments() { smp::PurgeUnusedInstruments(CurrentBank(), BracketIf(true)); }

void TAForm_Sampler::ClearAllBanks()
{
    if (!EditAllowed() || !CurrentBank()) return;
    smp::ClearAllBanks(FSampler.Banks, [this](const std::function<void()>& change) {
        BeginModelEdit(true);
        change();
        ModelChanged(true, true, false);
        EndModelEdit(true);
    });
}

void TAForm_Sampler::FillReopenMenu()
{
    miReOpenMenu->clear();
    for (const files::HistoryMenuItem& item : FillFileHistoryMenu(SamplerHistoryFile)) {
        QAction* a = miReOpenMenu->addAction(Q(item.Caption));
        a->setToolTip(Q(item.Hint));
        connect(a, &QAction::triggered, this, [this, path = item.Hint] { OpenBankFile(path, -1); });
    }
    miReOpen->setVisible(!miReOpenMenu->isEmpty());
}

void TAForm_Sampler::ToggleAllowSaveSF2() { ToggleSetting(kAllowSaveSF2); }

void TAForm_Sampler::ToggleWarnSaveSF2() { ToggleSetting(kWarnSaveSF2); }

void TAForm_Sampler::ToggleSetting(const char* Key)
{
    // Both settings are on by default.
    IniWriteBool(kSamplerSection, Key, !IniReadBool(kSamplerSection, Key, true));
    UpdateMenus();
    // The bank list's read-only marks and the zone editor follow at once.
    BeginModelEdit(true);
    ModelChanged(true, true, false);
    EndModelEdit(true);
}

void TAForm_Sampler::edtSampleNameClick()
{
    if (FUpdating > 0 || !CurrentBank()) return;
    const std::optional<std::string> name = smp::AskSampleName(edtSampleName->text().toStdString());
    if (!name) return;
    {
        const Updating updating(FUpdating);
        edtSampleName->setText(Q(*name));
    }
    if (TSBSample* sample = CurrentSample()) {
        sample->SetName(name->substr(0, smp::kMaxSampleName));
        const int32_t row = lbSamples->currentRow();
        if (QListWidgetItem* item = lbSamples->item(row)) item->setText(Q(sample->Name()));
        CurrentBank()->SetModified(true);
    }
    FSampler.PublishBanks();
}

void TAForm_Sampler::SamplePropertyChange(int32_t Tag)
{
    TSamplerBank* bank = CurrentBank();
    if (FUpdating > 0 || !bank) return;
    const Updating updating(FUpdating);
    if (TSBSample* sample = CurrentSample()) {
        TSBSampleHeader& h = sample->Header;
        const auto start = int32_t(std::lround(aeLoopStart->Value()));
        const auto end = int32_t(std::lround(aeLoopEnd->Value()));
        switch (Tag) {
        case kTagRootKey:
            h.RootKey = uint8_t(std::clamp(int32_t(std::lround(aeRootKey->Value())), 0, kNoteEditMax));
            break;
        case kTagLoopType:
            h.LoopMode = uint8_t(std::max(0, cbxLoopType->currentIndex()));
            break;
        case kTagLoopStart:
            aeLoopStart->SetValue(smp::CheckedLoopStart(start, end));
            h.LoopStart = uint32_t(std::max(0, int32_t(std::lround(aeLoopStart->Value()))));
            RepaintWave();
            break;
        case kTagLoopEnd:
            aeLoopEnd->SetValue(smp::CheckedLoopEnd(start, end));
            h.LoopEnd = uint32_t(std::max(0, int32_t(std::lround(aeLoopEnd->Value()))));
            RepaintWave();
            break;
        case kTagScale:
            smp::SetSampleScale(*sample, tbsSampleScale->value());
            lblSampleScale->setText(Q(smp::SampleScaleText(tbsSampleScale->value())));
            break;
        default:
            break;
        }
        bank->SetModified(true);
    }
    FSampler.PublishBanks();
}
