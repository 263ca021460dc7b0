// The sampler window's audition and wave view.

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

// ---- audition and wave view ----

TMirageBase* TAForm_Sampler::AuditionCard() const
{
    return smp::Hooks().AuditionCard ? smp::Hooks().AuditionCard(FSampler) : nullptr;
}

void TAForm_Sampler::SelectAuditionSource()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    const auto dest = [](int32_t d) {
        if (smp::Hooks().SetKeyboardDest) smp::Hooks().SetKeyboardDest(d);
    };
    TMirageBase* card = AuditionCard();
    if (PC_Banks->currentWidget() && PC_Banks->currentWidget()->objectName() == "PG_Samples") {
        dest(smp::kKeyboardDestSample);
        smp::SelectAuditionSource(card, bank->RootBank, smp::AuditionSource::Sample, lbSamples->currentRow());
    } else if (CurrentPreset()) {
        dest(smp::kKeyboardDestPreset);
        smp::SelectAuditionSource(card, bank->RootBank, smp::AuditionSource::Preset, cbInstr->currentIndex());
    } else if (CurrentInstrument()) {
        dest(smp::kKeyboardDestInstrument);
        smp::SelectAuditionSource(card, bank->RootBank, smp::AuditionSource::Instrument, cbInstr->currentIndex());
    }
}

void TAForm_Sampler::StopAudition() { smp::StopAudition(AuditionCard()); }

void TAForm_Sampler::SendAuditionNote(int32_t Key, int32_t Velocity, int32_t On)
{
    if (CurrentBank()) smp::SendAuditionNote(AuditionCard(), Key, Velocity, On);
}

void TAForm_Sampler::SendAuditionEvent(int32_t Kind, int32_t Number, int32_t Value)
{
    if (CurrentBank()) smp::SendAuditionEvent(AuditionCard(), Kind, Number, Value);
}

void TAForm_Sampler::btnPlaySampleClick()
{
    if (!CurrentBank() || !CurrentSample()) return;
    SelectAuditionSource();
    SendAuditionNote(int32_t(std::lround(aeWavePitch->Value())), smp::kAuditionVelocity, 1);
}

void TAForm_Sampler::RepaintWave()
{
    if (pbwave1) pbwave1->update();
}
