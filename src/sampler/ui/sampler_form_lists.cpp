// The sampler window's selection and the instrument, preset and zone list commands.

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

// ---- selection ----

TSamplerBank* TAForm_Sampler::CurrentBank() const { return FSampler.Banks.Get(cbBanks->currentIndex()); }

ZoneLevel TAForm_Sampler::Level() const
{
    return cbZoneLevel->currentIndex() == 1 ? ZoneLevel::Presets : ZoneLevel::Instruments;
}

TSBInstrument* TAForm_Sampler::CurrentInstrument() const
{
    const TSamplerBank* bank = CurrentBank();
    return bank && Level() == ZoneLevel::Instruments ? bank->Instruments.Get(cbInstr->currentIndex()) : nullptr;
}

TSBPreset* TAForm_Sampler::CurrentPreset() const
{
    const TSamplerBank* bank = CurrentBank();
    return bank && Level() == ZoneLevel::Presets ? bank->Presets.Get(cbInstr->currentIndex()) : nullptr;
}

TSBSample* TAForm_Sampler::CurrentSample() const
{
    const TSamplerBank* bank = CurrentBank();
    return bank ? bank->Samples.Get(lbSamples->currentRow()) : nullptr;
}

std::vector<int32_t> TAForm_Sampler::SelectedZones() const
{
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < lbISamples->count(); ++i)
        if (lbISamples->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

void TAForm_Sampler::cbBanksChange() { RefreshAll(); }

void TAForm_Sampler::cbInstrChange() { ListChoiceChanged(true); }

void TAForm_Sampler::cbZoneLevelChange() { ListChoiceChanged(false); }

void TAForm_Sampler::ListChoiceChanged(bool Remember)
{
    BeginModelEdit(true);
    if (TSamplerBank* bank = CurrentBank(); Remember && bank && cbInstr->currentIndex() >= 0) {
        if (Level() == ZoneLevel::Presets)
            bank->SelectedPreset = cbInstr->currentIndex();
        else
            bank->SelectedInstrument = cbInstr->currentIndex();
    }
    RefreshBank();
    if (lbISamples->count() > 0) {
        if (lbISamples->currentRow() < 0) {
            const Updating updating(FUpdating);
            lbISamples->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        }
        ShowZone();
    }
    SelectAuditionSource();
    EndModelEdit(true);
}

void TAForm_Sampler::lbSamplesClick()
{
    SelectAuditionSource();
    RepaintWave();
    if (CurrentSample()) {
        // The list keeps its scroll position through the refresh.
        QScrollBar* scroll = lbSamples->verticalScrollBar();
        const int top = scroll->value();
        RefreshBank();
        if (isVisible()) lbSamples->setFocus();
        scroll->setValue(top);
    }
    lbSamples->update();
}

void TAForm_Sampler::lbISamplesClick()
{
    ShowZone();
    if (!PG_InstrSample->isHidden() && lbISamples->isEnabled()) lbISamples->setFocus();
}

// ---- instrument, preset and zone commands ----

void TAForm_Sampler::NewInstrumentOrPreset()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    SelectInstrumentOrPreset(smp::NewInstrumentOrPreset(*bank, Level(), Bracket()));
}

void TAForm_Sampler::SelectInstrumentOrPreset(int32_t Index)
{
    if (Index < 0 || Index >= cbInstr->count()) return;
    {
        const Updating updating(FUpdating);
        cbInstr->setCurrentIndex(Index);
    }
    cbInstrChange();
}

void TAForm_Sampler::DeleteInstrumentOrPreset()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank || !EditAllowed()) return;
    smp::DeleteInstrumentOrPreset(*bank, Level(), cbInstr->currentIndex(), Bracket());
}

void TAForm_Sampler::RenameInstrumentOrPreset()
{
    if (TSamplerBank* bank = CurrentBank())
        smp::RenameInstrumentOrPreset(*bank, Level(), cbInstr->currentIndex(), Bracket());
}

void TAForm_Sampler::btnAddSampleClick()
{
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    TSamplerBank* bank = CurrentBank();
    if (!bank || (!instrument && !preset)) return;
    const auto dialog = std::make_unique<TAForm_Samples>(this);
    if (lbSamples->count() == 0) return;
    dialog->SetNames(preset ? InstrumentNames(*bank) : SampleNames(*bank));
    const int32_t focused = lbISamples->currentRow();
    if (dialog->List()->count() > 0) dialog->List()->setCurrentRow(0);
    if (dialog->ShowModal() != mrOk) return;
    const std::vector<int32_t> chosen = dialog->Selected();
    if (chosen.empty()) return;
    Bracket()([&] {
        if (preset)
            smp::AddInstrumentZones(*preset, chosen);
        else
            smp::AddSampleZones(*instrument, chosen);
    });
    if (lbISamples->count() > 0) {
        {
            const Updating updating(FUpdating);
            lbISamples->setCurrentRow(std::clamp(focused, 0, lbISamples->count() - 1),
                                      QItemSelectionModel::ClearAndSelect);
        }
        ShowZone();
    }
}

void TAForm_Sampler::btnRemoveSampleClick()
{
    if (!EditAllowed()) return;
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    if ((!instrument && !preset) || !ConfirmYesNo("Delete zone/s?")) return;
    const std::vector<int32_t> selected = SelectedZones();
    Bracket()([&] {
        if (preset)
            smp::RemoveZones(*preset, selected);
        else
            smp::RemoveZones(*instrument, selected);
    });
}

void TAForm_Sampler::btnDuplicateISampleClick()
{
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const std::vector<int32_t> selected = SelectedZones();
    if (!CurrentBank() || (!instrument && !preset) || lbISamples->currentRow() < 0 || selected.empty()) return;
    Bracket()([&] {
        if (preset)
            smp::DuplicateZones(*preset, selected);
        else
            smp::DuplicateZones(*instrument, selected);
    });
}

void TAForm_Sampler::NumberZonesSequentially()
{
    if (TSBInstrument* i = CurrentInstrument()) smp::AskNumberZonesSequentially(*i, SelectedZones(), Bracket());
}

void TAForm_Sampler::TuneZonesSequentially()
{
    if (TSBInstrument* i = CurrentInstrument()) smp::AskTuneZonesSequentially(*i, SelectedZones(), Bracket());
}

void TAForm_Sampler::TuneZones()
{
    if (TSBInstrument* i = CurrentInstrument()) smp::AskTuneZones(*i, SelectedZones(), Bracket());
}

void TAForm_Sampler::ScaleZoneVolumes()
{
    TSamplerBank* bank = CurrentBank();
    if (TSBInstrument* i = CurrentInstrument(); bank && i)
        smp::AskScaleZoneVolumes(*i, SelectedZones(), bank->FileKind() == 1, Bracket());
}

void TAForm_Sampler::AdjustZoneFinetune()
{
    if (TSBInstrument* i = CurrentInstrument()) smp::AskAdjustZoneFinetune(*i, SelectedZones(), Bracket());
}

void TAForm_Sampler::SetZoneDefaults()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    const std::vector<int32_t> selected = SelectedZones();
    if (TSBPreset* p = CurrentPreset())
        Bracket()([&] { smp::SetDefaults(*p, selected); });
    else if (TSBInstrument* i = CurrentInstrument())
        Bracket()([&] { smp::SetDefaults(*i, selected, bank->FileKind() == 1); });
}
