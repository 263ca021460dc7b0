// The sampler window itself: construction, the edit bracket and refresh, window events and installation.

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

constexpr int32_t kFormWidth = 804, kFormHeight = 552;
// A sample's scale is shown as this over the track bar's position.
constexpr double kSampleScaleFull = 32768;

// The text is cut at 63 characters, since snprintf never writes past the buffer.
std::string Formatted(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Without an application object the answer is true, so the window stays an MDI child.
bool MdiMainWindows() { return !TheApplication || TheApplication->Settings.MDIMainWindows; }

// Keyed by the sampler's address. The QPointer turns null by itself when its window is destroyed,
// so readers must test it even when the key is found.
std::unordered_map<const TSampler*, QPointer<TAForm_Sampler>>& OpenWindows()
{
    static std::unordered_map<const TSampler*, QPointer<TAForm_Sampler>> windows;
    return windows;
}

} // namespace

// ---- construction ----

TAForm_Sampler::TAForm_Sampler(QWidget* owner, TSampler& sampler) : TSequencerMDIForm(owner), FSampler(sampler)
{
    setObjectName("AForm_Sampler");
    setWindowTitle("Sampler");
    // The pages do not cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    resize(kFormWidth, kFormHeight);
    auto* main = new QVBoxLayout(this);
    // Creates pnlSampler, so it has to run before the next line puts that panel into the layout.
    BuildNoBankNotice();
    main->addWidget(pnlSampler);
    Panel13 = new QWidget(this);
    Panel13->setObjectName("Panel13");
    BuildBankBar(Panel13);
    main->addWidget(Panel13);
    PC_Banks = new QTabWidget(this);
    PC_Banks->setObjectName("PC_Banks");
    PC_Banks->addTab(BuildInfoPage(), "Bank");
    PC_Banks->addTab(BuildSamplesPage(), "Samples");
    PC_Banks->addTab(BuildInstrumentsPage(), "Instruments And Presets");
    // RefreshBank shows the pages once there is a current bank.
    PC_Banks->hide();
    main->addWidget(PC_Banks, 1);
    if (!MdiMainWindows()) {
        // A window of its own, hidden until shown; the main window still owns it.
        QWidget* top = owner ? owner->window() : nullptr;
        // The form is taken out of its MDI frame before the frame is deleted; a frame still
        // holding it would delete this form along with itself.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            sub->setWidget(nullptr);
            delete sub;
        }
        setParent(top, Qt::Window);
        hide();
    }
    // One entry per sampler: a second window for the same sampler would take over the slot, which
    // is why the destructor compares before it erases.
    OpenWindows()[&FSampler] = this;
    // These are filled before OpenRefresh below, because a button or menu entry whose command is
    // empty is kept disabled by the refresh.
    Commands.Export = [](TAForm_Sampler& w) { w.btnExportSampleClick(); };
    Commands.Purge = [](TAForm_Sampler& w) { w.btnPurgeSamplesClick(); };
    Commands.Edit = [](TAForm_Sampler& w) { w.btnEditSampleClick(); };
    Commands.New = [](TAForm_Sampler& w) { w.btnNewSampleClick(); };
    // Both audition callbacks capture this window, so the destructor has to clear them.
    FSampler.AuditionNote = [this](int32_t key, int32_t velocity, int32_t on) { SendAuditionNote(key, velocity, on); };
    FSampler.AuditionEvent = [this](int32_t kind, int32_t number, int32_t value) {
        SendAuditionEvent(kind, number, value);
    };
    connect(PC_Banks, &QTabWidget::currentChanged, this, [this] { SelectAuditionSource(); });
    FillReopenMenu();
    // Comes last, since the refresh touches widgets on every page as well as the commands set
    // above.
    OpenRefresh();
}

// The slot is erased only if it still points here, so a newer window of the same sampler stays
// registered. The callbacks are emptied before EditorClosed, so nothing can call into the dying
// window through them.
TAForm_Sampler::~TAForm_Sampler()
{
    auto& windows = OpenWindows();
    if (auto it = windows.find(&FSampler); it != windows.end() && it->second == this) windows.erase(it);
    FSampler.AuditionNote = nullptr;
    FSampler.AuditionEvent = nullptr;
    FSampler.EditorClosed();
}

// ---- edit bracket and refresh ----

void TAForm_Sampler::BeginModelEdit(bool Suspend)
{
    (void)Suspend;
    // Audition is stopped before the model changes, so no preview note is left running across the
    // edit.
    StopAudition();
}

void TAForm_Sampler::EndModelEdit(bool Suspend)
{
    (void)Suspend;
    // Notes that start from now on play the edit; sounding ones finish on what they started on.
    FSampler.PublishBanks();
}

// Returns a runner instead of doing the edit: the caller hands it the change, which then runs
// between begin and end. ModelChanged comes before EndModelEdit, so the refreshed model is what
// gets published. The runner captures this window and must not outlive it.
smp::ModelEdit TAForm_Sampler::Bracket(bool RebuildSampleList, bool MarkModified)
{
    return [this, RebuildSampleList, MarkModified](const std::function<void()>& change) {
        BeginModelEdit(true);
        change();
        ModelChanged(false, RebuildSampleList, MarkModified);
        EndModelEdit(true);
    };
}

// Like Bracket, but the change reports whether it did anything. On false the refresh and the
// modified mark are skipped, while EndModelEdit still runs to close the bracket.
smp::ModelEditIf TAForm_Sampler::BracketIf(bool RebuildSampleList)
{
    return [this, RebuildSampleList](const std::function<bool()>& change) {
        BeginModelEdit(true);
        const bool changed = change();
        if (changed) ModelChanged(false, RebuildSampleList, true);
        EndModelEdit(true);
        return changed;
    };
}

void TAForm_Sampler::ModelChanged(bool RebuildBankList, bool RebuildSampleList, bool MarkModified)
{
    ShowModel(RebuildBankList, RebuildSampleList, MarkModified, true);
}

// The common refresh behind ModelChanged and OpenRefresh. The bank and the global bank map are
// brought up to date first, then the lists are drawn from them, then the sampler is told, and
// audition and wave view follow last because they depend on the selection the lists now hold.
void TAForm_Sampler::ShowModel(bool RebuildBankList, bool RebuildSampleList, bool MarkModified, bool TellCards)
{
    // Only a flag here: RefreshBank refills the sample list when it is set and otherwise keeps the
    // rows as they are.
    FSampleListStale = RebuildSampleList;
    if (TSamplerBank* bank = CurrentBank()) {
        bank->Refresh();
        FSampler.Banks.RebuildGlobalMap();
    }
    if (RebuildBankList) FillBankList();
    RefreshBank();
    if (TSamplerBank* bank = CurrentBank(); bank && MarkModified) bank->SetModified(true);
    if (TellCards)
        FSampler.BanksChanged();
    else
        FSampler.BanksShown();
    SelectAuditionSource();
    RepaintWave();
}

void TAForm_Sampler::FullRefresh()
{
    BeginModelEdit(true);
    ModelChanged(true, true, false);
    EndModelEdit(true);
}

void TAForm_Sampler::OpenRefresh()
{
    BeginModelEdit(true);
    ShowModel(true, true, false, false);
    EndModelEdit(true);
}

void TAForm_Sampler::FillBankList()
{
    // clear() and setCurrentIndex() emit change signals; FUpdating is held for the whole scope to
    // mark them as the form's own work.
    const Updating updating(FUpdating);
    const int32_t keep = cbBanks->currentIndex();
    cbBanks->clear();
    for (int32_t i = 0; i < FSampler.Banks.Count(); ++i) {
        const TSamplerBank* bank = FSampler.Banks.Get(i);
        // Root bank 2 with file "strings.sf2" reads "2-strings"; folder and extension are dropped.
        std::string text = std::to_string(bank->RootBank) + "-" + std::filesystem::path(bank->FileName).stem().string();
        if (bank->IsReadOnly()) text += " [Read Only]";
        cbBanks->addItem(Q(text));
    }
    // The selection is kept by position, not by bank. With row 2 kept and only two banks left it
    // falls back to row 0; with no banks it is -1.
    cbBanks->setCurrentIndex(keep >= 0 && keep < cbBanks->count() ? keep : cbBanks->count() > 0 ? 0 : -1);
}

void TAForm_Sampler::RefreshBanks()
{
    FillBankList();
    RefreshAll();
    cbBanks->update();
}

void TAForm_Sampler::RefreshAll()
{
    // Set before RefreshBank, which reads and clears it, so the sample list is rebuilt as well.
    FSampleListStale = true;
    RefreshBank();
    if (CurrentBank()) {
        if (cbInstr->currentIndex() < 0 && cbInstr->count() > 0) {
            const Updating updating(FUpdating);
            cbInstr->setCurrentIndex(0);
        }
        cbInstrChange();
    }
}

// Redraws all three pages from the current bank. It may return early, with no bank or with no
// instrument or preset, so each exit must leave the controls below it hidden or disabled.
// FUpdating is held throughout, as nearly every line moves a widget the user could also move.
void TAForm_Sampler::RefreshBank()
{
    const Updating updating(FUpdating);
    const bool anyBank = FSampler.Banks.Count() > 0;
    pnlSampler->setVisible(!anyBank);
    Panel13->setVisible(anyBank);
    TSamplerBank* bank = CurrentBank();
    if (!bank) {
        PC_Banks->hide();
        return;
    }
    const bool readOnly = bank->IsReadOnly();
    // Both rows are read before the lists are cleared, since clearing loses them.
    const int32_t sampleIndex = lbSamples->currentRow();
    const int32_t zoneIndex = lbISamples->currentRow();
    EnableBankInfo(true);
    EnableSampleList(true);
    // Emptied this early so that the return for a missing instrument or preset leaves no zones of
    // the previous one on screen.
    lbISamples->clear();
    cbInstr->setEnabled(true);
    for (QPushButton* b : {btnAddSample, btnRemoveSample, btnDuplicateISample})
        b->setEnabled(!readOnly);
    lbISamples->setEnabled(!readOnly);

    moComments->setPlainText(Q(bank->Comment));
    lblSoundFontAuthor->setText(Q("Author - " + bank->Author));
    lblSoundFontName->setText(Q("Name - " + bank->BankName));
    lblCopyright->setText(Q("Copyright - " + bank->Copyright));
    lblDateCreated->setText(Q("Date Created - " + bank->CreationDate));
    lblEditor->setText(Q("Editor - " + bank->Software));
    lblFileVersion->setText(Q("File Version - " + bank->VersionText()));
    lblSoundEngine->setText(Q("Sound Engine - " + bank->Engine));

    if (FSampleListStale) {
        lbSamples->clear();
        for (int32_t i = 0; i < bank->Samples.Count(); ++i)
            lbSamples->addItem(Q(bank->Samples.Get(i)->Name()));
        FSampleListStale = false;
    }
    // A row past the end moves to the last one: row 5 of a list now holding 3 samples becomes row
    // 2. No earlier selection gives row 0.
    if (const int32_t n = lbSamples->count(); n > 0)
        lbSamples->setCurrentRow(sampleIndex < 0 ? 0 : std::min(sampleIndex, n - 1));

    const TSBSample* sample = CurrentSample();
    if (!sample || bank->Samples.Count() == 0) {
        EnableSampleControls(false);
    } else {
        EnableSampleControls(true);
        const TSBSampleHeader& h = sample->Header;
        const TSBWaveHeader& w = sample->Wave.Header;
        edtSampleName->setText(Q(sample->Name()));
        aeRootKey->SetValue(h.RootKey);
        // A loop mode the list has no entry for shows as blank instead of a wrong name.
        cbxLoopType->setCurrentIndex(h.LoopMode < cbxLoopType->count() ? h.LoopMode : -1);
        // Loop points count frames, as the players and the sample import do.
        const double frames = double(h.Length) / std::max(1, sample->Channels());
        // Length counts the values of all channels: 88200 in a stereo sample allow loop points up
        // to 44100. The limits are set before the values, so these are not held to the previous
        // sample's range.
        for (TAudioEdit* e : {aeLoopStart, aeLoopEnd}) {
            e->SetMinValue(0);
            e->SetMaxValue(frames);
        }
        aeLoopStart->SetValue(h.LoopStart);
        aeLoopEnd->SetValue(h.LoopEnd);
        // The bar holds the inverse of the scale: a scale of 1/16384 puts it at 16384, and the
        // label reads 32768 / 16384 = "2.00". A zero scale has no inverse and goes to the bar's
        // minimum.
        const int32_t position =
            h.Scale == 0 ? tbsSampleScale->minimum() : int32_t(std::nearbyint(1.0 / double(h.Scale)));
        tbsSampleScale->setValue(position);
        // Computed from the bar's own value, which Qt has already limited to its range, so label
        // and bar agree.
        lblSampleScale->setText(
            Q("Scale - " + Formatted("%.2f", kSampleScaleFull / std::max(1, tbsSampleScale->value()))));
        lblSamplerate->setText(Q("Samplerate: " + std::to_string(w.SampleRate) + "Hz"));
        lblBitSize->setText(Q("Bits: " + std::to_string(w.BitsPerSample)));
        lblChannels->setText(Q("Channels: " + std::to_string(w.Channels)));
        lblAlign->setText(Q("Align: " + std::to_string(w.BlockAlign)));
        // Two bytes per value, so a length of 44100 shows 88200 bytes. The widening comes before
        // the multiplication to keep long samples from overflowing 32 bits.
        lblSize->setText(Q("Size: " + std::to_string(uint64_t(h.Length) * 2) + " bytes"));
        lblLength->setText(Q("Length: " + std::to_string(h.Length) + " samples"));
    }

    const bool presets = Level() == ZoneLevel::Presets;
    cbInstr->clear();
    if (presets) {
        for (int32_t i = 0; i < bank->Presets.Count(); ++i) {
            const TSBPreset* p = bank->Presets.Get(i);
            char number[16];
            // Both numbers are padded to three digits: MIDI bank 0, program 5 reads "000-005".
            std::snprintf(number, sizeof number, "%.3d-%.3d", int(p->MidiBank), int(p->Program));
            cbInstr->addItem(Q(std::string(number) + " " + p->Name));
        }
    } else {
        for (int32_t i = 0; i < bank->Instruments.Count(); ++i)
            cbInstr->addItem(Q(std::to_string(i) + "-" + bank->Instruments.Get(i)->Name));
    }
    // Each bank remembers its own instrument and its own preset. A remembered index that no longer
    // fits falls back to the first entry, or to -1 in an empty list.
    const int32_t remembered = presets ? bank->SelectedPreset : bank->SelectedInstrument;
    const int32_t choice = remembered >= 0 && remembered < cbInstr->count() ? remembered
                           : cbInstr->count() > 0                           ? 0
                                                                            : -1;
    cbInstr->setCurrentIndex(choice);

    const int32_t listCount = presets ? bank->Presets.Count() : bank->Instruments.Count();
    if (cbInstr->currentIndex() < 0 || listCount == 0) {
        for (QPushButton* b : {btnAddSample, btnRemoveSample, btnDuplicateISample})
            b->setEnabled(false);
        EnableZoneControls(false);
        return;
    }
    // With no samples in the bank the zone buttons go off even when the bank is writable.
    if (!readOnly && bank->Samples.Count() == 0)
        for (QPushButton* b : {btnAddSample, btnRemoveSample, btnDuplicateISample})
            b->setEnabled(false);
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const int32_t zones = ZoneCount(instrument, preset);
    if (zones > 0) {
        EnableZoneControls(true);
        // Rows are added in zone order, so a list row is also the zone's index.
        for (int32_t i = 0; i < zones; ++i) {
            const std::string& name = ZoneAt(instrument, preset, i)->Name;
            lbISamples->addItem(Q(name.empty() ? "Untitled Zone" : name));
        }
        lbISamples->setEnabled(!readOnly);
        // ClearAndSelect leaves exactly one row selected, so a selection of several zones shrinks
        // to the focused one. If no row was current before, none is chosen now.
        if (zoneIndex >= 0) {
            const int32_t focused = std::min(zoneIndex, zones - 1);
            lbISamples->setCurrentRow(focused, QItemSelectionModel::ClearAndSelect);
        }
        // Runs after the row is restored, since the zone to show follows from the selection.
        ShowZone();
    } else {
        btnRemoveSample->setEnabled(false);
        btnDuplicateISample->setEnabled(false);
        lbISamples->setEnabled(false);
        EnableZoneControls(false);
    }
    cbInstr->setCurrentIndex(choice < 0 ? 0 : choice);
}

void TAForm_Sampler::SetBankModified(bool Flag)
{
    if (TSamplerBank* bank = CurrentBank()) bank->SetModified(Flag);
}

// Button and entry may each be null, for commands that have only one of them. An empty command
// keeps both disabled whatever enable says.
void TAForm_Sampler::SetSampleCommandEnabled(QPushButton* button, QAction* entry, bool enable,
                                             const std::function<void(TAForm_Sampler&)>& command)
{
    const bool on = enable && command != nullptr;
    if (button) button->setEnabled(on);
    if (entry) entry->setEnabled(on);
}

void TAForm_Sampler::EnableBankInfo(bool Enable)
{
    const Updating updating(FUpdating);
    moComments->setEnabled(Enable);
    if (!Enable) {
        for (QLabel* l : {lblFileVersion, lblSoundEngine, lblDateCreated, lblEditor})
            l->clear();
        moComments->clear();
    }
    for (QAction* a : {miClearBank, miSaveBank, miSaveBankAs})
        a->setEnabled(Enable);
    PC_Banks->setVisible(Enable);
    // Only Save is withdrawn for a read-only bank; Save As stays available as the way to keep a
    // copy.
    if (const TSamplerBank* bank = CurrentBank(); bank && miSaveBank->isEnabled())
        miSaveBank->setEnabled(!bank->IsReadOnly());
}

// Enable says whether the list is usable at all; the commands that alter the bank also need it to
// be writable. With no current bank, Enable alone decides.
void TAForm_Sampler::EnableSampleList(bool Enable)
{
    const TSamplerBank* bank = CurrentBank();
    const bool writable = Enable && !(bank && bank->IsReadOnly());
    lbSamples->setEnabled(Enable);
    Panel10->setEnabled(writable);
    btnOpenSample->setEnabled(writable);
    btnDeleteSample->setEnabled(writable);
    for (QAction* a : {miImportSamples, miDeleteSample, miReplaceSample})
        a->setEnabled(writable);
    // Button and menu entry are set apart here: the button works on a read-only bank too, the
    // entry needs a writable one.
    SetSampleCommandEnabled(btnExportSample, nullptr, Enable, Commands.Export);
    SetSampleCommandEnabled(nullptr, miExportSamples, writable, Commands.Export);
    SetSampleCommandEnabled(btnPurgeSamples, miPurgeSamples, writable, Commands.Purge);
    SetSampleCommandEnabled(btnEditSample, miEditSample, writable, Commands.Edit);
    SetSampleCommandEnabled(btnNewSample, miNewSample, writable, Commands.New);
}

// RefreshBank calls this after EnableSampleList, so it has the last word on the buttons both of
// them set. Export and delete go off here when no sample is selected.
void TAForm_Sampler::EnableSampleControls(bool Enable)
{
    const Updating updating(FUpdating);
    if (!Enable) {
        edtSampleName->clear();
        for (QLabel* l : {lblSamplerate, lblBitSize, lblChannels, lblAlign, lblSize, lblLength})
            l->clear();
        aeRootKey->SetValue(0);
        cbxLoopType->setCurrentIndex(-1);
        aeLoopStart->SetValue(0);
        aeLoopEnd->SetValue(0);
        tbsSampleScale->setValue(0);
    }
    SetSampleCommandEnabled(btnExportSample, nullptr, Enable, Commands.Export);
    btnDeleteSample->setEnabled(Enable);
    edtSampleName->setEnabled(Enable);
    aeRootKey->SetEnabled(Enable);
    cbxLoopType->setEnabled(Enable);
    aeLoopStart->SetEnabled(Enable);
    aeLoopEnd->SetEnabled(Enable);
    tbsSampleScale->setEnabled(Enable);
    const TSamplerBank* bank = CurrentBank();
    // From here on the bank decides, not the sample: opening and making samples stay possible in a
    // writable bank that has none yet.
    if (!bank) return;
    const bool writable = !bank->IsReadOnly();
    Panel10->setEnabled(writable);
    btnOpenSample->setEnabled(writable);
    if (!writable) btnDeleteSample->setEnabled(false);
    SetSampleCommandEnabled(btnPurgeSamples, nullptr, writable, Commands.Purge);
    SetSampleCommandEnabled(btnEditSample, nullptr, writable, Commands.Edit);
    SetSampleCommandEnabled(btnNewSample, nullptr, writable, Commands.New);
}

void TAForm_Sampler::SetSequencer(TSequencer* sequencer)
{
    // The base class takes the sequencer first, so the refresh already runs with the new one.
    TSequencerMDIForm::SetSequencer(sequencer);
    OpenRefresh();
}

void TAForm_Sampler::RefreshView()
{
    UpdateMenus();
    aeWavePitch->SetValue(kWavePitch);
    OpenRefresh();
}

void TAForm_Sampler::closeEvent(QCloseEvent* event)
{
    // The event is refused in both modes. A window of its own is hidden instead of closed, so the
    // object and its slot in OpenWindows survive and ShowEditor brings the same window back.
    if (MdiMainWindows()) {
        event->ignore();
        return;
    }
    event->ignore();
    hide();
    FSampler.EditorClosed();
}

bool TAForm_Sampler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSampleName && event->type() == QEvent::MouseButtonPress) {
        edtSampleNameClick();
        // The click is used up here, so the line edit itself never sees it.
        return true;
    }
    if (watched == lbSamples && event->type() == QEvent::KeyPress) {
        // Typed characters never move the selection; arrows and paging keys are no characters.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Pressing "a" is swallowed. The Down key carries no text and reaches the list, and so do
        // "&" and "(".
        if (!text.isEmpty() && text.at(0).isPrint() && text != "&" && text != "(") return true;
    }
    // Whatever was not handled above, from any watched widget, goes on to the base class.
    return TSequencerMDIForm::eventFilter(watched, event);
}

// ---- installation ----

namespace smpui {

// Connects the sampler's and the song's global hooks to this user interface. Calling it again
// replaces the earlier hooks and host.
void InstallSamplerWindow(SamplerWindowHost host)
{
    smp::Hooks().EditBankInfo = [](smp::BankInfoTexts& texts) {
        // The active window is looked up when the hook runs, not when it is installed, so the
        // dialog opens over the window in use at that moment.
        return EditBankInfo(texts, QApplication::activeWindow());
    };
    smp::Hooks().SelectSamples = [](const std::string& caption, const std::vector<std::string>& names,
                                    int32_t preselect) {
        return SelectSamples(caption, names, preselect, QApplication::activeWindow());
    };
    smp::Hooks().ChooseSampleFiles = [](const std::string& title, const std::string& folder) {
        return ChooseSampleFiles(title, folder, QApplication::activeWindow());
    };
    smp::Hooks().SelectBankNumber = [](const TSBGlobalMIDIBanks& banks) {
        return SelectBankNumber(banks, QApplication::activeWindow());
    };
    // The song's "sampler refresh" shows every open window's model again.
    song::Hooks().SamplerRefresh = [] {
        // Opening or closing a sampler window changes the map being walked here, so a refresh must
        // do neither.
        for (auto& [sampler, window] : OpenWindows())
            if (window) window->FullRefresh();
    };
    // The host moves into the hook and lives as long as the hook does. An existing window is
    // reused; otherwise one is made, which needs an owner, so without one the call ends quietly.
    smp::Hooks().ShowEditor = [host = std::move(host)](TSampler& sampler) {
        TAForm_Sampler* window = SamplerWindowOf(sampler);
        if (!window) {
            QWidget* owner = host.MdiOwner ? host.MdiOwner(sampler) : nullptr;
            if (!owner) return;
            try {
                window = new TAForm_Sampler(owner, sampler);
            } catch (const EInvalidOperation& e) {
                // A constructor that throws leaves no window, so the message is shown and there is
                // nothing to clean up.
                ShowErrorMessage(e.what());
                return;
            }
            // A null sequencer is passed on as it is; the window then works without one.
            window->SetSequencer(host.SequencerOf ? host.SequencerOf(sampler) : nullptr);
        }
        window->ShowWindow();
        // Needed for a reused window, whose contents may date from before it was hidden.
        window->OpenRefresh();
    };
}

TAForm_Sampler* SamplerWindowOf(const TSampler& sampler)
{
    auto& windows = OpenWindows();
    // Uses find because operator[] would add an empty slot for every sampler asked about. A slot
    // whose window is gone also yields null.
    const auto it = windows.find(&sampler);
    return it == windows.end() ? nullptr : it->second.data();
}

} // namespace smpui
